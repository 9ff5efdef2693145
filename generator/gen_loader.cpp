/*
 * Turns the source lines of a category into a filtered and weighted track list. For each line
 * LoadTracks gathers seeds, which are file names, library ids or pointers to playlist records, and
 * ReadTrackDetails makes them into compact tracks. Sources that several categories use are kept in
 * TGenSources, whose Count must have seen the categories before they load. After the last line
 * come the filters, the play count figures, the priorities and PrepareOrder, each building on the
 * one before. The abort flag is tested between steps, so a stopped run can leave a partial list.
 */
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
    // For 3725000 ms this gives h = 1, m = 62 - 60 = 2 and s = 3725 - 3720 = 5, shown as
    // "1:02:05"; 65000 ms is shown as "01:05".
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
    // A match anywhere in the text is enough, in any case. LoadTracks asks this after
    // ExpandDateMacros, so it finds the macros that are still in the name.
    return std::any_of(std::begin(macros), std::end(macros), [&](const char *m) { return x.contains(QLatin1String(m)); });
}

TGenLoader::TGenLoader(const TGenSettings *APreset, bool APreview, int ACategoriesInPlaylist, int ACategoriesCount,
                       TGenRepeats *ARepeats, TGenSources *ASources)
    : FPreset(APreset), FPreview(APreview), FCategoriesInPlaylist(ACategoriesInPlaylist),
      FCategoriesCount(ACategoriesCount), FRepeats(ARepeats), FSources(ASources)
{
}

// Gives equal sources equal keys, so that Count and LoadTracks find the same entry. The prefix
// keeps a folder read with its subfolders apart from the same folder read without them. An empty
// key means the source is not shared, as with playlists, XML lists and single files.
QString TGenLoader::SourceKey(const QString &ALine, bool ASubfolders)
{
    const QString x = ExpandDateMacros(ALine.trimmed(), true, false, 0);
    if (x.isEmpty() || IsM3UFile(x))
        return {};
    if (x.startsWith(QLatin1String("Library: "), Qt::CaseInsensitive))
        return QStringLiteral("library\n") + x.mid(9);
    if (QFileInfo(x).suffix().toLower() != u"xml" && QFileInfo(x).isDir())
        return (ASubfolders ? QStringLiteral("tree\n") : QStringLiteral("folder\n")) + x;
    return {};
}

void TGenSources::Count(const TCategory *ACat)
{
    for (const QString &x : ACat->SrcPlaylists.split(u'\n'))
        if (const QString key = TGenLoader::SourceKey(x, ACat->SrcIncludeSubfolders); !key.isEmpty())
            ++Sources[key].Uses;
}

void TGenLoader::Report(const QString &S)
{
    if (!OnReport)
        throw std::runtime_error("Report handler not set");
    OnReport(S);
}

void TGenLoader::LoadLibrarySource(const QString &AName, std::vector<TSeed> &ASeeds)
{
    if (!dmSQLite)
        return;
    const int32_t id = dmSQLite->LibraryGetIdByName(AName);
    if (id == -1)
        return;
    QList<TLibraryTrack> tracks;
    if (!dmSQLite->LibrarySelect(id, tracks))
        return;
    // Puts the seeds in TrackId order whatever order the query returned. The early returns above
    // leave ASeeds as it was.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const TLibraryTrack &A, const TLibraryTrack &B) { return A.TrackId < B.TrackId; });
    ASeeds.reserve(ASeeds.size() + size_t(tracks.size()));
    for (const TLibraryTrack &t : std::as_const(tracks))
        ASeeds.push_back({t.FN, t.TrackId, nullptr});
}

QStringList LoadFolderSource(const QString &AFolder, bool ASub)
{
    QString folder = AFolder;
    // Trailing slashes go, but a lone "/" stays: "/music//" becomes "/music".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    ASub ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext() && !GenAborted())
        paths << it.next();
    // QDirIterator promises no order, so the paths are sorted. After an abort the list may be
    // incomplete, and LoadTracks tests the flag again before using it.
    std::sort(paths.begin(), paths.end(), [](const QString &A, const QString &B) { return CompareStrLogical(A, B) < 0; });
    const QStringList &audio = AudioFileExtensions();
    QStringList files;
    for (const QString &p : std::as_const(paths))
        if (audio.contains(QFileInfo(p).suffix().toLower()))
            files << p;
    return files;
}

void TGenLoader::ReadOneTrack(TPlaylistEntry &T, int AFlags, const TTagEditResult &AInfo)
{
    // The name is split only when both fields are blank; one that is filled in keeps the pair as
    // it is.
    if ((T.Title.trimmed() + T.Artist.trimmed()).isEmpty())
        SplitArtistTitle(T.Filename, T.Artist, T.Title);
    if (AFlags & 4)
        T.Title = StripBracketSuffix(T.Title);
    // The text after the last space of a URL entry is read as its length: an entry that ends in "
    // 5:00" is measured as "pause 5:00".
    if (IsURL(T.Filename))
        T.Duration = GetPauseDuration(QStringLiteral("pause ") + T.Filename.section(u' ', -1));
    else if (!AInfo.testFlag(TTagEditResultItem::trLength) && !IsCommand(T.Filename))
        T.Duration = int32_t(GetMediaDuration(T.Filename, T.TrackId));
}

const QString &TGenLoader::SharedText(const QString &S)
{
    if (S.isEmpty())
        return S;
    // Equal texts end up sharing one buffer, since QString copies share their data, so thousands
    // of tracks of one genre hold its name once. With FSources the pool also spans loaders. The
    // returned reference may not outlive the next insert, so Keep copies it at once.
    QSet<QString> &texts = FSources ? FSources->Texts : FTexts;
    auto i = texts.constFind(S);
    if (i == texts.cend())
        i = texts.insert(S);
    return *i;
}

TGenTrackPtr TGenLoader::Keep(const TPlaylistEntry &T)
{
    TGenTrackPtr t(new TGenTrack(T));
    for (QString *x : {&t->Artist, &t->Album, &t->Year, &t->Genre, &t->DateAdded, &t->DateLastPlayed})
        *x = SharedText(*x);
    if (t->HasRare()) {
        TGenTrackRare &w = t->SetRare();
        for (QString *x : {&w.Comment, &w.Language, &w.BPM, &w.TagsList, &w.StartDate, &w.EndDate})
            *x = SharedText(*x);
    }
    return t;
}

void TGenLoader::AddLastPlayed(const TGenTrack &T)
{
    QDateTime then;
    if (!T.DateLastPlayed.trimmed().isEmpty() && TryISOStrToDateTime(T.DateLastPlayed.trimmed(), then)) {
        // The time is stored as seconds before now: a track played an hour ago gets -3600. Empty
        // or unreadable dates add nothing.
        const int64_t ts = -then.secsTo(NowInTimeZone());
        FRepeats->AddTrackKeys(T, ts);
    }
}

// The flag bits are 1 for reading the database, 2 for noting last plays and 4 for cutting remix
// suffixes. A full run with both options has 7; a preview has 4 at most.
void TGenLoader::ReadTrackDetails(TCategory2 *C, const std::vector<TSeed> &ASeeds)
{
    // a preview reads nothing and counts no plays
    const int flags = (FPreview ? 0 : 1 | (FPreset->UseLastPlayed ? 2 : 0)) | (FPreset->DetectRemixes ? 4 : 0);
    // The records are read from the database a batch at a time, each as GetTrackInfoById
    // reads it; only what the generator keeps of them stays.
    constexpr size_t Batch = 1000;
    const size_t first = C->Tracks.size(), total = first + ASeeds.size();
    C->Tracks.reserve(total);
    std::vector<TPlaylistEntry> batch;
    std::vector<TTagEditResult> read;
    for (size_t from = 0; from < ASeeds.size(); from += Batch) {
        const size_t n = std::min(Batch, ASeeds.size() - from);
        // Fresh entries keep values of the previous batch from leaking in. The pointers in entries
        // lead into this vector, so it must not be resized until the batch is done.
        batch.assign(n, TPlaylistEntry::Empty());
        std::vector<int64_t> ids(n);
        std::vector<TPlaylistEntry *> entries(n);
        for (size_t k = 0; k < n; ++k) {
            const TSeed &s = ASeeds[from + k];
            TPlaylistEntry &t = batch[k];
            if (s.Entry)
                t = *s.Entry;
            else
                t.Filename = s.Filename, t.TrackId = s.TrackId;
            ids[k] = t.TrackId;
            entries[k] = &t;
        }
        if (flags & 1) {
            read = GetTrackInfoByIds(ids, entries, rfAddInfo | rfRuleFields);
            // An entry that comes back without a file name gets its seed's name again, because
            // ReadOneTrack works from it.
            for (size_t k = 0; k < n; ++k)
                if (batch[k].Filename.isEmpty())
                    batch[k].Filename = ASeeds[from + k].Entry ? ASeeds[from + k].Entry->Filename : ASeeds[from + k].Filename;
        } else
            read.assign(n, TTagEditResult());
        for (size_t k = 0; k < n; ++k) {
            if (GenAborted())
                return;
            // Must precede Keep, which copies the entry: a title or duration set later would be
            // lost.
            ReadOneTrack(batch[k], flags, read[k]);
            C->Tracks.push_back(std::make_unique<TPlaylistEntryEx>(Keep(batch[k])));
            if (flags & 2)
                AddLastPlayed(*C->Tracks.back()->T);
            const size_t i = first + from + k;
            if ((i + 1) % 10 == 0 && OnProgress && FCategoriesInPlaylist != 0) {
                // Loading fills a scale up to 500, split evenly among the categories. With 4
                // categories, FCategoriesCount 1, i = 49 and total = 99 it is 500 * (0.25 +
                // 0.1225), reported as 186.
                const double f = 500.0 * (double(FCategoriesCount) / FCategoriesInPlaylist +
                                          double(i) / (double(total + 1) * FCategoriesInPlaylist));
                OnProgress(0, int(f));
            }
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
    const int flags = FPreview ? 0 : (FPreset->UseLastPlayed ? 2 : 0);
    for (QString x : cat->SrcPlaylists.split(u'\n')) {
        if (GenAborted())
            break;
        const size_t k = C->Tracks.size();
        auto source = FSources ? FSources->Sources.end() : decltype(FSources->Sources.end())();
        if (FSources) {
            const QString key = SourceKey(x, cat->SrcIncludeSubfolders);
            source = key.isEmpty() ? FSources->Sources.end() : FSources->Sources.find(key);
            // A source with a single use is not worth a second copy in memory, so its entry goes
            // and the line is read in the plain way.
            if (source != FSources->Sources.end() && source->second.Uses < 2 && !source->second.Loaded) {
                FSources->Sources.erase(source);
                source = FSources->Sources.end();
            }
        }
        if (FSources && source != FSources->Sources.end() && source->second.Loaded) {
            TPlaylistEntryExList &kept = source->second.Tracks;
            // With 3 uses the loading below leaves 2, the second reader clones and leaves 1, and
            // the third moves the tracks out and erases the entry.
            const bool last = --source->second.Uses <= 0;
            for (auto &t : kept)
                C->Tracks.push_back(last ? std::move(t) : t->Clone());
            if (last)
                FSources->Sources.erase(source);
            // Stored tracks bypass ReadTrackDetails, so their last plays have to be noted here.
            for (size_t i = k; i < C->Tracks.size() && (flags & 2); ++i)
                AddLastPlayed(*C->Tracks[i]->T);
            continue;
        }
        x = x.trimmed();
        if (x.isEmpty())
            continue;
        x = ExpandDateMacros(x, true, false, 0);
        const bool playlist = IsM3UFile(x);
        const QString ext = QFileInfo(x).suffix().toLower();
        std::vector<TSeed> seeds;
        TPlaylistEntryArr held; // the records a playlist or XML list holds
        if (!playlist && x.startsWith(QLatin1String("Library: "), Qt::CaseInsensitive))
            LoadLibrarySource(x.mid(9), seeds);
        else if (!playlist && ext != u"xml") {
            if (QFileInfo(x).isDir())
                for (const QString &f : LoadFolderSource(x, cat->SrcIncludeSubfolders))
                    seeds.push_back({f, -1, nullptr});
            else {
                if (IsCommand(x) && !x.endsWith(QLatin1String(".command"), Qt::CaseInsensitive))
                    x += QStringLiteral(".command");
                seeds.push_back({x, -1, nullptr});
            }
        } else if (!playlist)
            LoadXmlTrackList(x, held);
        else if (HasDynamicMacro(x)) {
            // The list is not opened: its name, macros included, becomes a single entry.
            auto e = std::make_unique<TPlaylistEntryEx>();
            e->T->Filename = x;
            e->T->Duration = 1;
            C->Tracks.push_back(std::move(e));
            continue; // goes into the result as it is
        } else if (LoadM3UFile(x, held) != M3U_OK)
            held.clear();
        // The seeds point into held, which must stay unchanged until ReadTrackDetails returns.
        for (const TPlaylistEntry &t : std::as_const(held))
            seeds.push_back({QString(), -1, &t});
        if (GenAborted())
            break;
        ReadTrackDetails(C, seeds);
        // Cloned before the filters run, as those follow this category's own rules. After an abort
        // nothing is stored, or a partial list would pass for the whole source.
        if (FSources && source != FSources->Sources.end() && !GenAborted()) {
            for (size_t i = k; i < C->Tracks.size(); ++i)
                source->second.Tracks.push_back(C->Tracks[i]->Clone());
            source->second.Loaded = true;
            --source->second.Uses;
        }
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
    // ExcludedAll includes the non-playable tracks: 12 in all with 5 non-playable reports 7 here.
    if (filter.ExcludedAll() - filter.ExcludedNonPlayable() > 0)
        Report(QStringLiteral("Tracks excluded (filters): %1").arg(filter.ExcludedAll() - filter.ExcludedNonPlayable()));

    C->PlaycountMax = 0;
    // Starts at the largest 32-bit value so that the first track lowers it; in an empty category
    // it stays there.
    C->PlaycountMin = 2147483647;
    int64_t sum = 0;
    for (const auto &t : C->Tracks) {
        if (GenAborted())
            break;
        C->PlaycountMax = std::max<int64_t>(C->PlaycountMax, t->T->PlayCount);
        C->PlaycountMin = std::min<int64_t>(C->PlaycountMin, t->T->PlayCount);
        sum += t->T->PlayCount;
    }
    // Whole-number division: 7 plays over 2 tracks give 3. The test avoids dividing by zero.
    C->PlaycountAvg = C->Tracks.empty() ? 0 : sum / int64_t(C->Tracks.size());

    TGenPriorities pri;
    pri.OnReport = OnReport;
    pri.OnLog = OnLog;
    pri.PriorityLog = SystemIni() && SystemIni()->ListsmithPriorityLog;
    // Needs the three play count figures above, and may erase tracks, so PrepareOrder has to wait
    // for it.
    pri.SetPriorities(C);
    Report(QStringLiteral("Tracks in category: %1 [time spent: %2]").arg(C->Tracks.size()).arg(GenTimeText(watch.elapsed())));
    PrepareOrder(C);
}

bool InitGeneratorAudio()
{
    SeedGeneratorRandom();
    BASS_SetConfig(BASS_CONFIG_DEV_DEFAULT, 1);
    // Device 0 is the no-sound device of BASS, so media can be opened and measured without an
    // audio output. The result is false when BASS could not start.
    return BASS_Init(0, 44100, 0);
}
