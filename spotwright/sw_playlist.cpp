// Block playlists, the events file and the export run.
#include "spotwright/sw_export.h"

#include "audio/funcs_bass.h"
#include "audio/scanner_trackscan.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "playback/containers.h"
#include "playback/m3u.h"
#include "player/playout/vc_tracklistcommon.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace vc::sw {

namespace {

// ---- the duration cache ------------------------------------------------------------------

QMutex gDurationLock;
// Read and written only with gDurationLock held.
QHash<QString, int64_t> &DurationCache()
{
    static QHash<QString, int64_t> c;
    return c;
}
// A length of 0 counts as a failure too and becomes -1, so GetCachedDuration does not keep it and
// the file is measured again next time.
int64_t MeasureWithAudioLibrary(const QString &AFile)
{
    QString err;
    const int64_t d = GetMediaDuration(AFile, -1, &err);
    return d > 0 ? d : -1;
}
std::function<int64_t(const QString &)> &DurationMeasure()
{
    static std::function<int64_t(const QString &)> m = MeasureWithAudioLibrary;
    return m;
}

TTrackListCommon &TrackLists()
{
    static TTrackListCommon tl;
    return tl;
}

QString B(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

// 1899-12-30 is day zero of the OLE date, so the value carries a time of day only: 9, 5, 0 gives
// "1899-12-30 09:05:00".
QString ZeroDayTime(int AHour, int AMinute, int ASecond)
{
    return QStringLiteral("1899-12-30 %1:%2:%3")
        .arg(AHour, 2, 10, QLatin1Char('0'))
        .arg(AMinute, 2, 10, QLatin1Char('0'))
        .arg(ASecond, 2, 10, QLatin1Char('0'));
}

// The manifest of the files the last export wrote, so the next one removes those and no
// other file of the folder.
QString ManifestFileName(const QString &AWorkFolder) { return AWorkFolder + QStringLiteral(".spotwright-export.lst"); }

QStringList SupportedFilesOf(const QString &AFolder)
{
    if (AFolder.trimmed().isEmpty())
        return {};
    return GetFolderFiles(AFolder, true, [](const QString &P) { return IsSupportedEntryFile(P); });
}

// ---- one block's playlist --------------------------------------------------------------------

class TPlaylistCreator
{
public:
    // A creator serves one block, so its lines, separators and lengths start empty. What goes on
    // from block to block lives outside it: the intro and outro queues and the sweeper list in
    // FExport, the files still to be dealt in each advertisement's FAdsList.
    TPlaylistCreator(const TBlock &ABlock, TExport &AExport) : FBlock(ABlock), FExport(AExport) {}

    bool CreatePlaylist(QList<TExportFile> &AFiles)
    {
        TSpotwrightIni *s = Settings();
        FExport.LogLine(QStringLiteral("Creating playlist"));
        FTracks = {QStringLiteral("#EXTM3U")};
        const bool hasAds = !FBlock.Ads.isEmpty();
        // hasAds tells of assigned advertisements, even if none of them has a file. A block
        // without advertisements gets an intro only when both settings allow it; outro and
        // sweepers follow the same rule with their own switch.
        if (hasAds || (s->EmptyIntro && s->GenerateEmpty)) {
            const int n = AddIntroOutro(s->BlockIntro, FExport.IntroTL, s->BlockIntroProcessTL || FExport.ForceTrackLists);
            FExport.LogLine(QStringLiteral("Added %1 intro tracks").arg(n));
        }
        int placed = 0;
        for (int i = 0; i < FBlock.Ads.size(); ++i) {
            TAdTrackPar *ad = FBlock.Ads.at(i);
            // Alternative files are dealt like a pack of cards: with three of them, the next three
            // blocks of this advertisement get each file once before the list is refilled and
            // shuffled again.
            if (ad->FAdsList.isEmpty()) {
                ad->FAdsList = ad->AltTracks;
                ShuffleList(ad->FAdsList);
            }
            if (ad->FAdsList.isEmpty())
                continue;
            const QString file = ad->FAdsList.takeFirst();
            // A separator goes only between two placed advertisements.
            if (placed > 0)
                AddSeparator();
            FTracks.append(file);
            // A file that cannot be measured gives -1; it counts as 0 rather than shortening the
            // sum.
            FAdsLen += std::max<int64_t>(0, GetCachedDuration(file));
            ++placed;
        }
        FExport.LogLine(QStringLiteral("Added %1 ads").arg(placed));
        if (hasAds || (s->EmptyOutro && s->GenerateEmpty)) {
            const int n = AddIntroOutro(s->BlockOutro, FExport.OutroTL, s->BlockOutroProcessTL || FExport.ForceTrackLists);
            FExport.LogLine(QStringLiteral("Added %1 outro tracks").arg(n));
        }
        if (hasAds || (s->EmptySweeper && s->GenerateEmpty))
            AddSweeper();
        bool saved = false;
        // placed decides here, not hasAds: if no advertisement had a file, the block gets a
        // playlist only with GenerateEmpty, and the lines gathered so far are dropped otherwise.
        if (placed > 0 || s->GenerateEmpty) {
            SavePlaylist(AFiles);
            saved = true;
        }
        FExport.LogLine(QStringLiteral("Done creating playlist"));
        return saved;
    }

private:
    const TBlock &FBlock;
    TExport &FExport;
    QStringList FTracks;
    QStringList FSeparators;
    int64_t FSeparatorLen = 0;
    int64_t FAdsLen = 0;

    int AddIntroOutro(const QString &AEntry, QStringList &ACache, bool AProcessTL)
    {
        const QString entry = AEntry.trimmed();
        if (entry.isEmpty())
            return 0;
        if (AProcessTL && IsTrackListEntry(entry)) {
            // ACache is the export's queue: it is filled when empty and gives one file to each
            // block, so the track list runs on through the week.
            if (ACache.isEmpty()) {
                TrackLists().LoadTrackList(entry, ACache);
                if (GetTrackListFlags(entry) & 1)
                    ShuffleList(ACache);
            }
            if (ACache.isEmpty())
                return 0;
            FTracks.append(ACache.takeFirst());
            return 1;
        }
        if (IsM3UFile(entry)) {
            TPlaylistEntryArr entries;
            if (LoadM3UFile(entry, entries) < 0)
                return 0;
            for (const TPlaylistEntry &e : entries)
                FTracks.append(e.Filename);
            return int(entries.size());
        }
        FTracks.append(AEntry);
        return 1;
    }

    void AddSeparator()
    {
        TSpotwrightIni *s = Settings();
        if (!s->UseSeparators)
            return;
        // The draw is 1 .. 100, so a probability of 30 lets 1 .. 30 pass; 100 lets every draw pass
        // and 0 none.
        if (RandomInt(100) + 1 > s->SeparatorProbability)
            return;
        if (FSeparators.isEmpty())
            FSeparators = SupportedFilesOf(s->SeparatorsFolder);
        if (FSeparators.isEmpty())
            return;
        // Taken out of the list, so a separator does not come again in this block until the
        // folder's files are used up.
        const QString file = FSeparators.takeAt(RandomInt(int(FSeparators.size())));
        FTracks.append(file);
        if (s->UseSweepers)
            FSeparatorLen += std::max<int64_t>(0, GetCachedDuration(file));
    }

    static int64_t ScanSweeperLength(const QString &AFile)
    {
        TPlaylistEntry rec;
        try {
            GetTrackInfo(AFile, rec, rfAddInfo, nullptr);
        } catch (const Exception &) {
            rec.Reset(); // no record: measured without cue points
        }
        const TPlayerIni *p = PlayerIni();
        const double startThr = p ? p->Threshold : TTrackScanner::DefaultThresholdStart;
        const double endThr = p ? p->ThresholdEnd : TTrackScanner::DefaultThresholdEnd;
        TTrackScanner sc(startThr, endThr, 0, 0, true, 0, 0);
        // Cue points are in milliseconds and the scanner takes seconds; 0 is a real cue point, so
        // only negative values turn into -1, for none.
        sc.FStartSec = rec.CueIn >= 0 ? rec.CueIn / 1000.0 : -1;
        sc.FEndSec = rec.CueOut >= 0 ? rec.CueOut / 1000.0 : -1;
        sc.ApplyLevelDb(rec.Level);
        const TTrackScanData d = sc.Scan(AFile, stSilence);
        return int64_t((d.length_sec - d.end_sec) * 1000.0);
    }

    void AddSweeper()
    {
        TSpotwrightIni *s = Settings();
        if (!s->UseSweepers)
            return;
        FExport.LogLine(QStringLiteral("Adding sweepers"));
        if (!FExport.SweepersLoaded) {
            FExport.SweepersLoaded = true;
            FExport.SweeperList = SupportedFilesOf(s->SweeperFolder);
            // SweeperLen runs parallel to SweeperList: entry i of both describes the same file,
            // and FindSweeper indexes them together.
            for (const QString &f : std::as_const(FExport.SweeperList))
                FExport.SweeperLen.append(s->SweeperUseGapKiller ? ScanSweeperLength(f) : std::max<int64_t>(0, GetCachedDuration(f)));
            if (!FExport.SweeperList.isEmpty())
                FExport.LogLine(QStringLiteral("Loaded %1 sweepers").arg(FExport.SweeperList.size()));
        }
        if (FExport.SweeperList.isEmpty()) {
            FExport.LogLine(QStringLiteral("Sweeper source is empty"));
            return;
        }
        if (FExport.SweeperList.size() != FExport.SweeperLen.size()) {
            FExport.LogLine(QStringLiteral("Error sweeper len/count mismatch"));
            return;
        }
        // What is left to fill: a desired 120 s with 90000 ms of advertisements and 5000 ms of
        // separators leaves 25000 ms. A remainder of one second or less, or a negative one, is
        // left alone.
        const int64_t amount = int64_t(s->DesiredBlockLength) * 1000 - FAdsLen - FSeparatorLen;
        FExport.LogLine(QStringLiteral("Sweep amount %1 ms").arg(amount));
        if (amount <= 1000)
            return;
        if (s->SweeperSelection == 0) {
            TSweeperSearch search;
            const int64_t added = search.FindSweeper(FExport.SweeperList, FExport.SweeperLen, FTracks, amount,
                                                     std::clamp(s->MaxSweepers, 1, 5), s->SweeperMargin);
            FExport.LogLine(QStringLiteral("Added %1 ms of sweepers").arg(added));
        } else {
            FTracks.append(FExport.SweeperList.at(RandomInt(int(FExport.SweeperList.size()))));
            FExport.LogLine(QStringLiteral("Added 1 sweeper (random)"));
        }
    }

    void SavePlaylist(QList<TExportFile> &AFiles)
    {
        TSpotwrightIni *s = Settings();
        if (s->PackIntoContainer)
            FTracks = WriteContainerPlaylist(FTracks, s->ContainerName);
        const QString path = FExport.BuildPlaylistFileName(FBlock);
        const QString text = FTracks.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // Kept in memory only; a failure in a later block thus leaves the files of the previous
        // export untouched.
        AFiles.append({path, EncodeM3UText(path, text, s->PlaylistFormat == 1)});
    }
};

// Writes every file beside its target, and renames them in only when all were written.
void CommitFiles(const QList<TExportFile> &AFiles)
{
    // temps[i] belongs to AFiles[i]; the rename loop below relies on that.
    QStringList temps, madeDirs;
    const auto dropTemps = [&] {
        for (const QString &t : std::as_const(temps))
            QFile::remove(t);
        for (auto it = madeDirs.crbegin(); it != madeDirs.crend(); ++it)
            QDir().rmdir(*it);
    };
    for (const TExportFile &f : AFiles) {
        const QString dir = QFileInfo(f.Path).absolutePath();
        if (!QFileInfo(dir).isDir() && QDir().mkpath(dir))
            madeDirs.append(dir);
        if (!QFileInfo(dir).isDir()) {
            dropTemps();
            throw Exception(QStringLiteral("Unable to create folder %1").arg(dir));
        }
        // In the target's own folder, so the later rename stays within one file system and
        // replaces the old file in one step.
        QTemporaryFile tmp(dir + QStringLiteral("/.~sw-XXXXXX"));
        // The file must outlive tmp, which would otherwise delete it at the end of this pass.
        tmp.setAutoRemove(false);
        bool ok = tmp.open();
        if (ok) {
            // Noted before writing, so dropTemps also removes a file whose write failed.
            temps.append(tmp.fileName());
            // fsync puts the data on disk before the rename; without it a power cut could leave an
            // empty file under the final name.
            ok = tmp.write(f.Data) == f.Data.size() && tmp.flush() && ::fsync(tmp.handle()) == 0;
        }
        const QString why = tmp.errorString();
        tmp.close();
        if (!ok) {
            dropTemps();
            throw Exception(QStringLiteral("Unable to write %1 (%2)").arg(f.Path, why));
        }
        tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    for (qsizetype i = 0; i < AFiles.size(); ++i) {
        std::error_code ec;
        // Renamed in list order, which has the playlists first, then the events file, then the
        // manifest, so the events file does not arrive before the playlists it names.
        std::filesystem::rename(temps.at(i).toStdString(), AFiles.at(i).Path.toStdString(), ec);
        if (ec) {
            for (qsizetype j = i; j < temps.size(); ++j)
                QFile::remove(temps.at(j));
            throw Exception(QStringLiteral("Unable to write %1 (%2)").arg(AFiles.at(i).Path, QString::fromStdString(ec.message())));
        }
    }
}

} // namespace

void SetDurationMeasure(std::function<int64_t(const QString &)> AMeasure)
{
    QMutexLocker l(&gDurationLock);
    DurationMeasure() = AMeasure ? std::move(AMeasure) : MeasureWithAudioLibrary;
    DurationCache().clear();
}

int64_t GetCachedDuration(const QString &AFileName)
{
    std::function<int64_t(const QString &)> measure;
    {
        // The measurer is copied under the lock but called outside it: reading a file is slow, and
        // other threads can use the cache meanwhile. Two threads may then measure the same file,
        // and the later insert simply replaces the earlier one.
        QMutexLocker l(&gDurationLock);
        const auto it = DurationCache().constFind(AFileName);
        if (it != DurationCache().constEnd())
            return it.value();
        measure = DurationMeasure();
    }
    const int64_t d = measure ? measure(AFileName) : -1;
    if (d >= 0) {
        QMutexLocker l(&gDurationLock);
        DurationCache().insert(AFileName, d);
    }
    return d;
}

QStringList WriteContainerPlaylist(const QStringList &ALines, const QString &AContainerName)
{
    // mid(1) drops the #EXTM3U line, which is written again in front of the container item.
    QString c = MakeContainerText(ALines.mid(1));
    SetContainerProp(c, 0, AContainerName);
    return {QStringLiteral("#EXTM3U"), c};
}

// ---- sweepers ----------------------------------------------------------------------------------

int64_t TSweeperSearch::FindSweeper(const QStringList &AFiles, const QList<int64_t> &ALengths, QStringList &ATarget,
                                    int64_t AAmount, int AMaxSweepers, int AMargin)
{
    QList<int> order;
    for (int i = 0; i < AFiles.size(); ++i)
        order.append(i);
    // Ascending lengths let the loop below stop at the first one that is too long; stable, so
    // equal lengths keep the order of AFiles.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ALengths.at(a) < ALengths.at(b); });
    Lst.clear();
    Len.clear();
    P.clear();
    for (int i : std::as_const(order)) {
        Lst.append(AFiles.at(i));
        Len.append(ALengths.at(i));
    }
    // The target is raised by a quarter of the margin for each allowed sweeper: 25000 ms, 3
    // sweepers and a margin of 2000 give 25000 + 6000 / 4 = 26500.
    const int64_t T = AAmount + (int64_t(AMaxSweepers) * AMargin) / 4;
    const int n = int(Lst.size());
    // Deeper levels: positions below the previous one, downwards.
    std::function<void(QList<int> &, int64_t, int)> deeper = [&](QList<int> &AChosen, int64_t R, int APrev) {
        // R is the length still missing, which a fit may exceed by up to AMargin. Positions only
        // go down, so no combination is found twice and no sweeper is used twice in one.
        for (int j = APrev - 1; j >= 0; --j) {
            const int64_t l = Len.at(j);
            if (R <= l && l <= R + AMargin) {
                P.append(AChosen + QList<int>{j});
            } else if (AChosen.size() + 1 < AMaxSweepers && l < R) {
                // AChosen is shared by all levels: each takes its own entry off again before
                // trying the next.
                AChosen.append(j);
                deeper(AChosen, R - l, j);
                AChosen.removeLast();
            }
        }
    };
    for (int i = 0; i < n; ++i) {
        const int64_t l = Len.at(i);
        if (T <= l && l <= T + AMargin) {
            P.append(QList<int>{i});
        } else if (AMaxSweepers > 1) {
            // The list is sorted, so all later ones are too long as well. With T = 26500, a margin
            // of 2000 and lengths 10000, 17000 and 30000, the pair 17000 + 10000 is found and
            // 30000 ends the loop.
            if (l > T + AMargin)
                break;
            QList<int> chosen{i};
            deeper(chosen, T - l, i);
        }
    }
    if (P.isEmpty())
        return 0;
    QList<int> pick = P.at(RandomInt(int(P.size())));
    // The search builds combinations from longest to shortest; shuffling keeps the playlist from
    // following that pattern.
    ShuffleIndices(pick);
    int64_t sum = 0;
    for (int p : std::as_const(pick)) {
        ATarget.append(Lst.at(p));
        sum += Len.at(p);
    }
    return sum;
}

// ---- file names and events ------------------------------------------------------------------------

QString TExport::BuildPlaylistFileName(const TBlock &ABlock) const
{
    TSpotwrightIni *s = Settings();
    // Turns Sunday-first into Monday-first numbers: Sunday 1 gives 7, Monday 2 gives 1, Saturday 7
    // gives 6.
    const int weekday = (ABlock.Day + 5) % 7 + 1;
    // Day 1 is Sunday; Qt counts Monday 1 .. Sunday 7.
    const QString dayName = QLocale().dayName(ABlock.Day == 1 ? 7 : ABlock.Day - 1, QLocale::ShortFormat);
    // Replaced literally: a "%" of any other kind stays as it is.
    QString name;
    const QString &t = s->FileNameTemplate;
    // One pass over the template, so text put in is not searched for "%" again. For Tuesday 9:05,
    // "%n_%h%m" gives "2_0905". Blocks that the template does not tell apart get the same path,
    // and the last one renamed wins.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('%') && i + 1 < t.size()) {
            const QChar c = t.at(i + 1);
            if (c == QLatin1Char('n')) {
                name += QString::number(weekday);
                ++i;
                continue;
            }
            if (c == QLatin1Char('d')) {
                name += dayName;
                ++i;
                continue;
            }
            if (c == QLatin1Char('h')) {
                name += QStringLiteral("%1").arg(ABlock.Hour, 2, 10, QLatin1Char('0'));
                ++i;
                continue;
            }
            if (c == QLatin1Char('m')) {
                name += QStringLiteral("%1").arg(ABlock.Minute, 2, 10, QLatin1Char('0'));
                ++i;
                continue;
            }
        }
        name += t.at(i);
    }
    name += s->PlaylistFormat == 0 ? QStringLiteral(".m3u") : QStringLiteral(".m3u8");
    return WithSlash(s->WorkFolder) + name;
}

bool TExport::CreatePlaylistFromBlock(const TBlock &ABlock, QList<TExportFile> &AFiles)
{
    TPlaylistCreator pc(ABlock, *this);
    return pc.CreatePlaylist(AFiles);
}

QString TExport::CreateEventFromBlock(const TBlock &ABlock, int AIndex) const
{
    TSpotwrightIni *s = Settings();
    if (ABlock.Hour < 0 || ABlock.Hour > 23 || ABlock.Minute < 0 || ABlock.Minute > 59 || s->Second < 0 || s->Second > 59)
        throw Exception(QStringLiteral("Invalid block time %1:%2:%3").arg(ABlock.Hour).arg(ABlock.Minute).arg(s->Second));
    // One digit per day from Sunday on: Day 3, Tuesday, gives 0010000.
    QString days(7, QLatin1Char('0'));
    if (ABlock.Day >= 1 && ABlock.Day <= 7)
        days[ABlock.Day - 1] = QLatin1Char('1');
    // FileName comes from the same function that named the playlist, so event and file match. The
    // zero date goes with UseDate=0: the day is given by Days instead.
    const QList<QPair<const char *, QString>> keys = {
        {"FileName", BuildPlaylistFileName(ABlock)},
        {"DateTime", ZeroDayTime(ABlock.Hour, ABlock.Minute, s->Second)},
        {"UseDate", QStringLiteral("0")},
        {"UseDaysOfWeek", QStringLiteral("1")},
        {"Days", days},
        {"TaskName", QStringLiteral("[Spotwright]")},
        {"Enqueue", B(s->EvQueue)},
        {"Immediately", B(s->EvImmediately)},
        {"DelPrev", B(s->EvDelPrev)},
        {"AddToPlaylistEnd", B(s->EvAddToPlaylistEnd)},
        {"ClearPlaylist", B(s->EvClearMainPlaylist)},
        {"DoNotMarkAsScheduled", B(s->EvDoNotDel)},
        {"Above", B(s->EvOverlay)},
        {"StartEarlier", B(s->EvStartEarlier)},
        {"OverrideRelay", B(s->EvOverrideRelay)},
        {"PausePlaylist", B(s->EvPause)},
        {"MuteLev", QString::number(s->EvMusicLev)},
        {"FontColor", QString::number(s->EvFontColor)},
        {"BackColor", QString::number(s->EvBackColor)},
        {"GroupName", s->EvGroup},
        {"DoNotRunIfStopped", B(s->EvDoNotRunIfStopped)},
        {"UseFillers", B(s->EvUseFillers)},
        {"FillersRecurse", B(s->EvFillersRecurse)},
        {"FillersSource", s->EvFillersSource},
        {"FillerMaxAmount", QString::number(s->EvFillerMaxAmount)},
        {"FillerAllowMax", B(s->EvFillerAllowMax)},
        {"DTMFOn", B(s->EvIsDTMF)},
        {"DTMFString", s->EvDTMFString},
        {"DTMFExitOn", B(s->EvIsExitDTMF)},
        {"DTMFExitString", s->EvDTMFExitString},
        {"DTMFOnly", B(s->EvDTMFOnly)},
        {"MaxTimeWaitOn", B(s->EvMaxTimeWaitOn)},
        {"MaxTimeWaitSec", QString::number(s->EvMaxTimeWaitSec)},
        {"WaitAction", QString::number(s->EvMaxTimeWaitAction)},
    };
    QString text = QStringLiteral("[event%1]\r\n").arg(AIndex);
    for (const auto &kv : keys)
        text += QLatin1String(kv.first) + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
    return text + QStringLiteral("\r\n");
}

namespace {

QString UpdateEventSection()
{
    TSpotwrightIni *s = Settings();
    // At 1440, the minutes of a day, the event stands at 03:00 and has no repeat lines; a period
    // of 60 gives 00:55 with RepeatPeriod=60 and Repeat=1.
    const bool daily = s->UpdateEventPeriod == 1440;
    QString text = QStringLiteral("[event_ads_update]\r\n");
    text += QStringLiteral("FileName=adsupdate\r\n");
    text += QStringLiteral("DateTime=") + (daily ? ZeroDayTime(3, 0, 0) : ZeroDayTime(0, 55, 0)) + QStringLiteral("\r\n");
    text += QStringLiteral("UseDate=0\r\nUseDaysOfWeek=0\r\nTaskName=[Spotwright]\r\n");
    text += QStringLiteral("GroupName=") + s->UpdateEventGroup + QStringLiteral("\r\n");
    if (!daily)
        text += QStringLiteral("RepeatPeriod=%1\r\nRepeat=1\r\n").arg(s->UpdateEventPeriod);
    return text + QStringLiteral("\r\n");
}

} // namespace

int TExport::CreatePlaylists(bool AUpdateEvent)
{
    LogLine(QStringLiteral("Creating playlists and events"));
    TSpotwrightIni *s = Settings();
    // Written back to the settings because BuildPlaylistFileName reads it there; the paths in the
    // list and in the manifest must begin with the same folder text for the comparison at the end.
    s->WorkFolder = WithSlash(s->WorkFolder);
    const QString folder = s->WorkFolder;
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Unable to create folder %1").arg(folder));

    QList<TExportFile> files;
    QString events;
    int count = 0;
    for (size_t i = 0; i < BL.size(); ++i) {
        const TBlock &b = *BL[i];
        LogLine(QStringLiteral("Block %1 %2 %3").arg(b.Day).arg(b.Hour).arg(b.Minute));
        if (CreatePlaylistFromBlock(b, files)) {
            // The number is the block's position in BL, so blocks without a playlist leave gaps in
            // the numbering.
            events += CreateEventFromBlock(b, int(i));
            LogLine(QStringLiteral("Scheduled event created"));
            ++count;
        }
    }
    if (AUpdateEvent)
        events += UpdateEventSection();
    const QString eventsFile = folder + QStringLiteral("Events.sdl");
    files.append({eventsFile, QByteArray("\xEF\xBB\xBF") + events.toUtf8()});

    // What the previous export wrote and this one does not write again goes; any other
    // file of the folder stays.
    QStringList previous;
    {
        // Read before CommitFiles, which replaces it. On the first export there is none, previous
        // stays empty and nothing is removed.
        QFile m(ManifestFileName(folder));
        if (m.open(QIODevice::ReadOnly))
            previous = QString::fromUtf8(m.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QSet<QString> now;
    QStringList manifest;
    for (const TExportFile &f : std::as_const(files)) {
        now.insert(f.Path);
        manifest.append(f.Path);
    }
    files.append({ManifestFileName(folder), manifest.join(QLatin1Char('\n')).toUtf8() + '\n'});
    CommitFiles(files);
    // Reached only when the new files are in place, since CommitFiles throws otherwise. An entry
    // is deleted if this export did not write it, its cleaned path still lies under the folder
    // (one with ".." may not) and it is a playlist or .sdl file.
    for (const QString &old : std::as_const(previous))
        if (!now.contains(old) && QDir::cleanPath(old).startsWith(folder) &&
            (IsM3UFile(old) || old.endsWith(QStringLiteral(".sdl"), Qt::CaseInsensitive)))
            QFile::remove(old);
    LogLine(QStringLiteral("Done creating playlists and events"));
    return count;
}

// Must name the same file that CreatePlaylists writes; WithSlash makes both paths agree.
QString GetEventsFileName() { return WithSlash(Settings()->WorkFolder) + QStringLiteral("Events.sdl"); }

int RunAdsExport(bool AAudioReady, bool ANoUpdateEvent, bool AForceTrackLists)
{
    bool ownAudio = false;
    // Device 0 is the library's no-sound device: enough to measure files without an output.
    // ownAudio remembers that it was started here, so BASS_Free below does not shut down audio
    // that the caller set up.
    if (!AAudioReady)
        ownAudio = BASS_Init(0, 44100, 0) != 0;
    int result = -1;
    try {
        TExport e;
        e.EnableLog = true;
        e.ForceTrackLists = AForceTrackLists;
        e.LogLine(QStringLiteral("================== Export start =================="));
        e.LoadAds();
        e.CreateBlocks();
        e.AssignTracks();
        result = e.CreatePlaylists(Settings()->CreateUpdateEvent && !ANoUpdateEvent);
        e.LogLine(QStringLiteral("==================  Export end  ================="));
    } catch (const std::exception &ex) {
        const auto *vcEx = dynamic_cast<const Exception *>(&ex);
        ReportError(QStringLiteral("Export error: ") + (vcEx ? vcEx->Message() : QString::fromLocal8Bit(ex.what())));
        // Needed if the last log line throws: result already holds the playlist count by then.
        result = -1;
    }
    if (ownAudio)
        BASS_Free();
    return result;
}

} // namespace vc::sw
