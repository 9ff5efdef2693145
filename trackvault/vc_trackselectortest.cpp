/*
 * Simulates a long run of track picks over a folder's media files, on a clock that starts at 0 and
 * advances by the length of each pick. During a selection the selector calls back: CheckTestTrack
 * accepts or refuses a candidate against the plays recorded so far, and CheckTestTerminate passes
 * on the Stop flag. Run records each pick in FPlayed, which later checks search. Tags are read on
 * first need, so FLoaded must match FTracks index for index.
 */
#include "trackvault/vc_trackselectortest.h"

#include "audio/funcs_bass.h"
#include "core/entrykinds.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/m3u.h"
#include "playback/trackselector.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace vc::tv {

void CollectMediaFiles(const QString &AFolder, bool ARecursive, QStringList &AList)
{
    const QDir dir(AFolder);
    // Sorted by name: the same folder gives the same test on every file system.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QStringList folders;
    for (const QFileInfo &fi : entries) {
        if (fi.isDir()) {
            // A link to a folder lands in this branch too and is passed over, so one that points
            // back up the tree cannot make the recursion endless.
            if (ARecursive && !fi.isSymLink())
                folders << fi.filePath();
        } else if (IsSupportedExtension(u'.' + fi.suffix())) {
            AList << fi.filePath();
        }
    }
    for (const QString &f : folders)
        CollectMediaFiles(f, ARecursive, AList);
}

void TRepeatTest::LoadTestTracks(const QString &AFolder)
{
    FTracks.clear();
    QStringList files;
    CollectMediaFiles(AFolder, true, files);
    for (const QString &fn : files) {
        TPlaylistEntry t;
        t.Filename = fn;
        FTracks.append(t);
    }
    FLoaded.assign(size_t(FTracks.size()), false);
}

void TRepeatTest::AddPlayedTrack(std::unique_ptr<TPlayedTrack> ATrack)
{
    FPlayed.push_front(std::move(ATrack));
}

void TRepeatTest::EnsureLoaded(int32_t AIndex)
{
    if (FLoaded[size_t(AIndex)])
        return;
    // Set before the read, so a file whose tags give nothing is not read again at each later
    // check.
    FLoaded[size_t(AIndex)] = true;
    TPlaylistEntry &t = FTracks[AIndex];
    const QString fn = t.Filename; // the read starts by emptying the record, its name too
    const TTagEditResult r = GetTrackInfo(fn, t, 0, nullptr);
    t.Filename = fn;
    if (t.Title.trimmed().isEmpty() && t.Artist.trimmed().isEmpty())
        SplitArtistTitle(fn, t.Artist, t.Title);
    if (!r.testFlag(TTagEditResultItem::trLength))
        t.Duration = int32_t(GetMediaDuration(t.Filename, -1));
}

bool TRepeatTest::PlayedWithin(int AMinutes, TDateTime AClock,
                               const std::function<bool(const TPlaylistEntry &)> &AMatch) const
{
    for (const auto &p : FPlayed) {
        // Times are in days, 1440 minutes each: a play at 0 seen from clock 0.05 is 72 minutes old
        // and falls outside a limit of 60. The list runs from newest to oldest, so the first play
        // that is too old ends the search. Age counts from a play's start, and one exactly at the
        // limit still matches.
        if ((AClock - p->TS) * 1440.0 > AMinutes)
            break;
        if (AMatch(p->T))
            return true;
    }
    return false;
}

void TRepeatTest::CheckTestTrack(TTrackSelector *ASender, int32_t AIndex, bool &AResult)
{
    EnsureLoaded(AIndex);
    AResult = true;
    if (FUserData && FUserData->IgnoreRepeat)
        return;
    const TPlaylistEntry &t = FTracks[AIndex];
    const TDateTime clock = ASender->Timestamp();
    const QString artist = t.Artist.trimmed();
    // A track without an artist skips this rule; otherwise all untagged tracks would count as one
    // artist and block each other.
    if (ArtistSeparation != 0 && !artist.isEmpty() &&
        PlayedWithin(ArtistSeparation, clock,
                     [&](const TPlaylistEntry &P) { return SameTextIgnoreAccents(P.Artist.trimmed(), artist); })) {
        AResult = false;
        return;
    }
    // File names are compared exactly: two names differing in case are two files here.
    if (TrackSeparation != 0 && !t.Filename.isEmpty() &&
        PlayedWithin(TrackSeparation, clock, [&](const TPlaylistEntry &P) { return P.Filename == t.Filename; }))
        AResult = false;
}

void TRepeatTest::CheckTestTerminate(TTrackSelector *, bool &AAbort)
{
    // Comes before Stop is read, so that a click handled here already ends the current selection.
    if (ProcessMessages)
        ProcessMessages();
    AAbort = Stop;
}

void TRepeatTest::Add(const QString &ALine)
{
    FResults << ALine;
    if (OnLine)
        OnLine(ALine);
}

void TRepeatTest::Run(const QString &AFolder, int ACount)
{
    TTrackSelector selector(TTrackSelectorAlgo::stWeighted);
    TSelectorUserData data;
    selector.OnCheckTrack = [this](TTrackSelector *S, int32_t I, bool &R) { CheckTestTrack(S, I, R); };
    selector.OnCheckTerminate = [this](TTrackSelector *S, bool &A) { CheckTestTerminate(S, A); };
    auto warnings = selector.OnWarning.connect([&data](TTrackSelector *, const QString &M) { data.Warning = M; });
    selector.UserData = &data;
    FUserData = &data;
    FRunning = true;
    // The selector's data is a local of this method; the guard drops the pointer to it on every
    // way out, an exception included.
    const auto cleanUp = qScopeGuard([this] {
        FUserData = nullptr;
        FRunning = false;
    });

    FResults.clear();
    Add(QStringLiteral("Reading folder. Please wait..."));
    // The clock restarts at 0, and plays left from an earlier run would lie in its future: their
    // negative age is below any limit, so they would block tracks as just played.
    FPlayed.clear();
    if (ProcessMessages)
        ProcessMessages();
    LoadTestTracks(AFolder);
    selector.SetTrackCount(int32_t(FTracks.size()));
    data.Tracks = &FTracks;
    Add(QStringLiteral("Processing..."));
    TDateTime clock = 0;
    int errors = 0;
    for (int j = 0; j < ACount; ++j) {
        // A warning belongs to the selection that raised it, not to every one after it.
        data.Warning.clear();
        const int32_t index = selector.SelectTrack(clock);
        if (!data.Warning.isEmpty()) {
            Add(QStringLiteral("WARNING! ") + data.Warning);
            ++errors;
        }
        if (index == -1) {
            Add(QStringLiteral("ERROR! No track selected!"));
            ++errors;
        } else {
            // The first pick of a selector asks no rule, so the record may not be read yet.
            EnsureLoaded(index);
            TPlaylistEntry &t = FTracks[index];
            ++t.PlayCount;
            auto p = std::make_unique<TPlayedTrack>();
            p->T = t;
            p->TS = clock;
            AddPlayedTrack(std::move(p));
            // Milliseconds to days: a track of 180000 ms moves the clock by 3 minutes. A failed
            // selection leaves the clock where it was.
            clock += t.Duration / 86400000.0;
        }
        if (j % 100 == 0) {
            if (OnProgress)
                OnProgress(j);
            if (ProcessMessages)
                ProcessMessages();
        }
        // The eleventh error ends the run. A selection that both warns and finds no track counts
        // twice, so six of those in a row are enough (12). The totals below are still reported.
        if (errors > 10) {
            Add(QStringLiteral(" > Too many errors; aborting."));
            break;
        }
        if (Stop)
            break;
    }
    Add(QStringLiteral("Tracks total: %1").arg(FTracks.size()));
    Add(QStringLiteral("Tracks selected: %1").arg(FPlayed.size()));
    // Without tracks there is no first element to start from and the average would divide by zero.
    if (!FTracks.isEmpty()) {
        int64_t sum = 0;
        int32_t mn = FTracks.front().PlayCount, mx = mn;
        for (const TPlaylistEntry &t : FTracks) {
            sum += t.PlayCount;
            mn = std::min(mn, t.PlayCount);
            mx = std::max(mx, t.PlayCount);
        }
        Add(QStringLiteral("Average playcount: %1").arg(sum / FTracks.size()));
        Add(QStringLiteral("Min playcount: %1").arg(mn));
        Add(QStringLiteral("Max playcount: %1").arg(mx));
        Add(QStringLiteral("Done."));
    }
}

TRepeatTest &ProgramRepeatTest()
{
    static TRepeatTest GTest;
    return GTest;
}

} // namespace vc::tv
