// One random track-list pick from a 20,000-file folder tree with a full played-tracks
// history, as a figure to track against a reference measured in the same run:
//   BM_TrackListPick  TTrackList::GetNextTrack (take, quiet) of "<tree>*5": every pick lists
//                     the whole tree, sorts and hashes the listing to see whether it changed,
//                     and tests every candidate against the repeat rules (artist 60 min,
//                     track and title 180 min) over 10,000 history entries of 14 days; tags
//                     were read by the warm-up picks and stay in the cache;
//   BM_ListAndHash    the change check alone (listing, natural sort, hash);
//   BM_FindListing    the reference: `find <tree> -type f` listing the same tree.
// BM_TrackListPick / BM_FindListing is the ratio to track.
#include "bench/bench_util.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "player/playout/vc_tracklist.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int Artists = 20, Albums = 10, TracksPerAlbum = 100; // 20,000 files

struct TFixture
{
    QTemporaryDir Tmp;
    QString Tree;
    QString Entry;
    TPlayedTracks History;
    QDateTime Time = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    std::unique_ptr<TTrackList> TL;

    TFixture()
    {
        vc::SetupDataFolder(Tmp.path() + u'/', {});
        Tree = Tmp.path() + QStringLiteral("/music");
        for (int a = 0; a < Artists; ++a)
            for (int b = 0; b < Albums; ++b) {
                const QString dir = QStringLiteral("%1/Artist %2/Album %3").arg(Tree).arg(a).arg(b);
                QDir().mkpath(dir);
                for (int t = 0; t < TracksPerAlbum; ++t) {
                    QFile f(QStringLiteral("%1/Artist %2 - Song %3-%4.mp3").arg(dir).arg(a).arg(b).arg(t));
                    if (!f.open(QIODevice::WriteOnly))
                        qFatal("cannot create %s", qUtf8Printable(f.fileName()));
                }
            }
        // A full history: 10,000 plays over the last 14 days, newest first.
        const TDateTime now = vc::ToTDateTime(Time);
        for (int i = 0; i < TPlayedTracks::MaxTracks; ++i) {
            auto pt = std::make_unique<TPlayedTrack>();
            const int a = i % Artists, b = (i / Artists) % Albums, t = i % TracksPerAlbum;
            pt->T.Artist = QStringLiteral("Artist %1").arg(a);
            pt->T.Title = QStringLiteral("Song %1-%2").arg(b).arg(t);
            pt->T.Filename = QStringLiteral("%1/Artist %2/Album %3/Artist %2 - Song %3-%4.mp3").arg(Tree).arg(a).arg(b).arg(t);
            pt->TS = now - (i + 1) * (14.0 / TPlayedTracks::MaxTracks);
            History.FTracks.push_back(std::move(pt));
        }
        QDir().mkpath(UsrDir() + QStringLiteral("Presets/TrackList"));
        QFile preset(UsrDir() + QStringLiteral("Presets/TrackList/Bench.ttprs"));
        if (!preset.open(QIODevice::WriteOnly))
            qFatal("cannot write the preset");
        preset.write("object TTrackListPreset\r\n  DoNotRepeatArtist = True\r\n  DoNotRepeatArtistTime = 60\r\n"
                     "  DoNotRepeatTrack = True\r\n  DoNotRepeatTrackTime = 180\r\n  DoNotRepeatTrackTitle = True\r\n"
                     "  DoNotRepeatTrackTitleTime = 180\r\nend\r\n");
        preset.close();
        Entry = Tree + QStringLiteral("*5|Bench");
        TL = std::make_unique<TTrackList>();
        TL->SetPlayed(&History);
        TL->SetGetTimeFunc([this] { return Time; });
        // The first pick loads the list; the second tests (and reads) every candidate.
        TL->GetNextTrack(Entry, true, true);
        TL->GetNextTrack(Entry, true, true);
    }
};

TFixture &Fixture()
{
    static TFixture f;
    return f;
}

void BM_TrackListPick(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.TL->GetNextTrack(f.Entry, true, true));
}
BENCHMARK(BM_TrackListPick)->Unit(benchmark::kMillisecond);

void BM_ListAndHash(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.TL->GetTrackListSourceHash(f.Entry));
}
BENCHMARK(BM_ListAndHash)->Unit(benchmark::kMillisecond);

void BM_FindListing(benchmark::State &state)
{
    TFixture &f = Fixture();
    const std::string tree = f.Tree.toStdString();
    for (auto _ : state)
        if (vcbench::Run({"find", tree, "-type", "f"}) != 0)
            state.SkipWithError("find failed");
}
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vcbench::QtBenchmarkMain(argc, argv);
}
