#include "generator/gen_loader.h"

#include "audio/funcs_bass.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/libraryutils.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "generator/gen_filter.h"
#include "generator/gen_order.h"
#include "platform/audiolib/audiolib.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "playback/titlemacros.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <stdexcept>

QString GenTimeText(int64_t AMs)
{
    const int64_t h = AMs / 3600000, m = AMs / 60000 - 60 * h, s = AMs / 1000 - 60 * (AMs / 60000);
    if (h < 1)
        return QString::asprintf("%.2d:%.2d", int(m), int(s));
    return QString::asprintf("%d:%.2d:%.2d", int(h), int(m), int(s));
}

bool HasDynamicMacro(const QString &X)
{
    static const char *const macros[] = {"?yyyy", "?yy", "?mm", "?wd", "?dw", "?any",
                                         "?dd",   "?hh", "?hp", "?nn", "?wk", "?noeval"};
    const QString x = X.toLower();
    return std::any_of(std::begin(macros), std::end(macros), [&](const char *m) { return x.contains(QLatin1String(m)); });
}

TGenLoader::TGenLoader(const TGenSettings *APreset, bool APreview, int ACategoriesInPlaylist, int ACategoriesCount,
                       TGenRepeats *ARepeats)
    : FPreset(APreset), FPreview(APreview), FCategoriesInPlaylist(ACategoriesInPlaylist),
      FCategoriesCount(ACategoriesCount), FRepeats(ARepeats)
{
}

void TGenLoader::Report(const QString &S)
{
    if (!OnReport)
        throw std::runtime_error("Report handler not set");
    OnReport(S);
}

static std::unique_ptr<TPlaylistEntryEx> EntryFor(const QString &AFN, int64_t ATrackId = -1)
{
    auto e = std::make_unique<TPlaylistEntryEx>();
    e->T.Filename = AFN;
    e->T.TrackId = ATrackId;
    return e;
}

void TGenLoader::LoadLibrarySource(const QString &AName, TPlaylistEntryExList &AList)
{
    if (!dmSQLite)
        return;
    const int32_t id = dmSQLite->LibraryGetIdByName(AName);
    if (id == -1)
        return;
    QList<TLibraryTrack> tracks;
    if (!dmSQLite->LibrarySelect(id, tracks))
        return;
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const TLibraryTrack &A, const TLibraryTrack &B) { return A.TrackId < B.TrackId; });
    for (const TLibraryTrack &t : tracks) {
        if (GenAborted())
            return;
        AList.push_back(EntryFor(t.FN, t.TrackId));
    }
}

void LoadFolderSource(const QString &AFolder, TPlaylistEntryExList &AList, bool ASub)
{
    QString folder = AFolder;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    ASub ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext() && !GenAborted())
        paths << it.next();
    std::sort(paths.begin(), paths.end(), [](const QString &A, const QString &B) { return CompareStrLogical(A, B) < 0; });
    const QStringList &audio = AudioFileExtensions();
    for (const QString &p : paths) {
        if (GenAborted())
            return;
        if (audio.contains(QFileInfo(p).suffix().toLower()))
            AList.push_back(EntryFor(p));
    }
}

void TGenLoader::LoadXmlSource(const QString &APath, TPlaylistEntryExList &AList)
{
    QList<TPlaylistEntry> read;
    LoadXmlTrackList(APath, read);
    for (const TPlaylistEntry &t : read) {
        if (GenAborted())
            return;
        auto e = std::make_unique<TPlaylistEntryEx>();
        e->T = t;
        AList.push_back(std::move(e));
    }
}

void TGenLoader::ReadOneTrack(TPlaylistEntryEx &E, int AFlags)
{
    if (FPreview)
        AFlags &= ~3;
    TTagEditResult info;
    TPlaylistEntry &T = E.T;
    if (AFlags & 1) {
        const QString fn = T.Filename;
        info = GetTrackInfoById(T.TrackId, T, rfAddInfo, nullptr);
        if (T.Filename.isEmpty())
            T.Filename = fn;
    }
    if ((T.Title.trimmed() + T.Artist.trimmed()).isEmpty())
        SplitArtistTitle(T.Filename, T.Artist, T.Title);
    if (AFlags & 4)
        T.Title = StripBracketSuffix(T.Title);
    if (IsURL(T.Filename))
        T.Duration = GetPauseDuration(QStringLiteral("pause ") + T.Filename.section(u' ', -1));
    else if (!info.testFlag(TTagEditResultItem::trLength) && !IsCommand(T.Filename))
        T.Duration = int32_t(GetMediaDuration(T.Filename, T.TrackId));
    if (AFlags & 2) {
        QDateTime then;
        if (!T.DateLastPlayed.trimmed().isEmpty() && TryISOStrToDateTime(T.DateLastPlayed.trimmed(), then)) {
            const int64_t ts = -then.secsTo(NowInTimeZone());
            FRepeats->AddTrackKeys(T, ts);
        }
    }
}

void TGenLoader::ReadTrackDetails(TCategory2 *C, size_t AFrom)
{
    const int flags = 1 | (FPreset->UseLastPlayed ? 2 : 0) | (FPreset->DetectRemixes ? 4 : 0);
    for (size_t i = AFrom; i < C->Tracks.size(); ++i) {
        if (GenAborted())
            return;
        ReadOneTrack(*C->Tracks[i], flags);
        if ((i + 1) % 10 == 0 && OnProgress && FCategoriesInPlaylist != 0) {
            const double f = 500.0 * (double(FCategoriesCount) / FCategoriesInPlaylist +
                                      double(i) / (double(C->Tracks.size() + 1) * FCategoriesInPlaylist));
            OnProgress(0, int(f));
        }
    }
}

void TGenLoader::LoadTracks(TCategory2 *C)
{
    C->Tracks.clear();
    const TCategory *cat = C->Cat;
    Report(QStringLiteral("Loading category \"%1\"").arg(cat->Name));
    QElapsedTimer watch;
    watch.start();
    for (QString x : cat->SrcPlaylists.split(u'\n')) {
        if (GenAborted())
            break;
        x = x.trimmed();
        if (x.isEmpty())
            continue;
        const size_t k = C->Tracks.size();
        x = ExpandDateMacros(x, true, false, 0);
        const bool playlist = IsM3UFile(x);
        const QString ext = QFileInfo(x).suffix().toLower();
        if (!playlist && x.startsWith(QLatin1String("Library: "), Qt::CaseInsensitive))
            LoadLibrarySource(x.mid(9), C->Tracks);
        else if (!playlist && ext != u"xml") {
            if (QFileInfo(x).isDir())
                LoadFolderSource(x, C->Tracks, cat->SrcIncludeSubfolders);
            else {
                if (IsCommand(x) && !x.endsWith(QLatin1String(".command"), Qt::CaseInsensitive))
                    x += QStringLiteral(".command");
                C->Tracks.push_back(EntryFor(x));
            }
        } else if (!playlist)
            LoadXmlSource(x, C->Tracks);
        else if (HasDynamicMacro(x)) {
            auto e = std::make_unique<TPlaylistEntryEx>();
            e->T.Filename = x;
            e->T.Duration = 1;
            C->Tracks.push_back(std::move(e));
            continue; // goes into the result as it is
        } else {
            TPlaylistEntryArr read;
            if (LoadM3UFile(x, read) == M3U_OK)
                for (const TPlaylistEntry &t : read) {
                    auto e = std::make_unique<TPlaylistEntryEx>();
                    e->T = t;
                    C->Tracks.push_back(std::move(e));
                }
        }
        ReadTrackDetails(C, k);
    }
    Report(QStringLiteral("Category \"%1\": loaded %2 tracks [time spent: %3]")
               .arg(cat->Name)
               .arg(C->Tracks.size())
               .arg(GenTimeText(watch.elapsed())));
    watch.restart();

    TGenFilter filter(FPreset);
    filter.FilterTracks(C);
    if (filter.ExcludedNonPlayable() > 0)
        Report(QStringLiteral("Tracks excluded (non playable): %1").arg(filter.ExcludedNonPlayable()));
    if (filter.ExcludedAll() - filter.ExcludedNonPlayable() > 0)
        Report(QStringLiteral("Tracks excluded (filters): %1").arg(filter.ExcludedAll() - filter.ExcludedNonPlayable()));

    C->PlaycountMax = 0;
    C->PlaycountMin = 2147483647;
    int64_t sum = 0;
    for (const auto &t : C->Tracks) {
        if (GenAborted())
            break;
        C->PlaycountMax = std::max<int64_t>(C->PlaycountMax, t->T.PlayCount);
        C->PlaycountMin = std::min<int64_t>(C->PlaycountMin, t->T.PlayCount);
        sum += t->T.PlayCount;
    }
    C->PlaycountAvg = C->Tracks.empty() ? 0 : sum / int64_t(C->Tracks.size());

    TGenPriorities pri;
    pri.OnReport = OnReport;
    pri.OnLog = OnLog;
    pri.PriorityLog = SystemIni() && SystemIni()->ListsmithPriorityLog;
    pri.SetPriorities(C);
    Report(QStringLiteral("Tracks in category: %1 [time spent: %2]").arg(C->Tracks.size()).arg(GenTimeText(watch.elapsed())));
    PrepareOrder(C);
}

bool InitGeneratorAudio()
{
    SeedGeneratorRandom();
    BASS_SetConfig(BASS_CONFIG_DEV_DEFAULT, 1);
    return BASS_Init(0, 44100, 0);
}
