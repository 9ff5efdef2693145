/*
 * Runs the makelibrary command: a background job goes through folders, playlists and single files,
 * brings each track's stored data up to date and puts it into a named library.
 * RunMakeLibraryCommand parses the command, calls Prepare to read the settings on the calling
 * thread and hands the job to GJobs. On the worker, Execute notes the ids the library holds, the
 * scan methods pass files to ProcessFile, which strikes off the ids it meets, and the ids left
 * over are removed at the end. A stop or a failure skips that removal. ThreadDone writes the
 * closing line.
 */
#include "player/reports/vc_makelibrary.h"

#include "audio/funcs_bass.h"
#include "audio/scanner_trackscan.h"
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "platform/winapi/thread.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_execcmd.h"
#include "player/reports/vc_jobregistry.h"
#include "player/reports/vc_loudness.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <atomic>
#include <cmath>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace vc {

namespace {

// Sorted without regard to case, no duplicates, no empty items.
bool MergeTags(TPlaylistEntry &AEntry, const QString &ATags)
{
    // True says that there were tags to merge, not that the list differs from before. The entry's
    // own tags come first, so their spelling wins: Rock, Jazz merged with rock, Blues gives Blues,
    // Jazz, Rock.
    if (ATags.isEmpty())
        return false;
    QStringList all = AEntry.TagsList.split(u'\t') + ATags.split(u'\t');
    QStringList out;
    QSet<QString> seen;
    for (const QString &t : all) {
        if (t.isEmpty() || seen.contains(t.toLower()))
            continue;
        seen.insert(t.toLower());
        out.append(t);
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    AEntry.TagsList = out.join(u'\t');
    return true;
}

QString PlaylistErrorText(int ACode)
{
    switch (ACode) {
    case -3:
        return QStringLiteral("read error");
    case -2:
        return QStringLiteral("file not found");
    case -1:
        return QStringLiteral("playlist too large");
    default:
        return QString::number(ACode);
    }
}

// A refusal of the command itself is its answer; a job's end is logged.
void ReportError(const QString &AText)
{
    if (!AnswerCommandError(AText))
        WriteMainLog(AText, rtError);
}

// Raised and lowered by the workers in Run and read through LibraryUpdateCount, hence atomic.
std::atomic<int> GLibraryUpdateCount{0};

// One job and its thread. Prepare fills the settings before the thread exists, and the worker then
// uses them without a lock; FTerminated is atomic because Stop sets it while the worker reads it.
class TBaseUpdateThrd
{
public:
    TBaseUpdateThrd(const QString &ALibraryName, const QStringList &ADirs, const TMakeLibraryParams &AParams)
        : FLibraryName(ALibraryName), FSources(ADirs), FParams(AParams)
    {
    }

    bool Prepare(QString &AError);
    // The thread works on this object, so the job must stay alive until Join has returned.
    void Start(int AJobId) { FThrd = std::thread([this, AJobId] { Run(AJobId); }); }
    void Stop() { FTerminated = true; }
    void Join()
    {
        // A job that was never started, or has been joined already, has nothing to wait for.
        if (FThrd.joinable())
            FThrd.join();
    }
    // The end on the main thread: the running event goes and the one log line is written.
    void ThreadDone()
    {
        RemoveRunningEvent(FRunningEventId);
        if (FFailure.isEmpty())
            WriteMainLog(QStringLiteral("makelibrary \"%1\" complete.").arg(FLibraryName), rtSystem);
        else
            ReportError(QStringLiteral("makelibrary \"%1\" failed: %2").arg(FLibraryName, FFailure));
    }

    int FRunningEventId = -1;

private:
    void Run(int AJobId);
    void Execute();
    void ScanSourceFolder(const QString &APath);
    void ScanFolder(const QString &APath);
    void ScanPlaylist(const QString &APath);
    void ProcessFile(const QString &AFN);
    bool AnalyzeTrack(TPlaylistEntry &AEntry);
    // Tested between sources, files and measurements, so both a stop of this job and the program's
    // closing end the scan early.
    bool IsTerminated() const { return FTerminated || ProgramClosing(); }
    bool HasExt(const QString &AFN) const
    {
        const QString ext = QFileInfo(AFN).suffix().toLower();
        return !ext.isEmpty() && FExt.contains(ext);
    }

    int32_t FLibraryId = -1;
    QString FLibraryName;
    bool FIncludeAudio = true, FIncludeVideo = false;
    QStringList FSources;
    TMakeLibraryParams FParams;
    QSet<QString> FExt; // lower case, without the dot
    // Ids the library held at the start and the scan has not met yet. Execute deletes what is
    // left, so emptying the set means that nothing is removed.
    QSet<int64_t> FIds;
    // In milliseconds, taken from the file type's mix time; 0 when that type has none.
    int32_t FMixPoint = 0;
    double FThreshold = TTrackScanner::DefaultThresholdStart, FThresholdEnd = TTrackScanner::DefaultThresholdEnd;
    int FNormalizeType = 0;
    bool FPreventClipping = false;
    int FProcessed = 0;
    QSet<QString> FVisited; // folders already listed (links back to a parent)
    std::atomic<bool> FTerminated{false};
    // Empty means success. Run sets it before it reports the end, and ThreadDone picks the closing
    // line by it.
    QString FFailure;
    std::thread FThrd;
};

TJobRegistry<TBaseUpdateThrd> GJobs;

bool TBaseUpdateThrd::Prepare(QString &AError)
{
    if (!dmSQLite) {
        AError = QStringLiteral("no track database");
        return false;
    }
    // -1 means that there is no library of this name yet; it is then created and its id filled in.
    FLibraryId = dmSQLite->LibraryGetIdByName(FLibraryName);
    if (FLibraryId == -1 && !dmSQLite->LibraryCreate(FLibraryName, FLibraryId)) {
        AError = QStringLiteral("unable to create the library: ") + GetLastDatabaseError();
        return false;
    }
    // A base.ini that cannot be read does not end the job: the message goes out and the defaults
    // stay, audio included and video left out.
    try {
        TBaseIni ini(nullptr, [] { return 96; });
        ini.Read(true);
        FIncludeAudio = ini.IncludeAudio;
        FIncludeVideo = ini.IncludeVideo;
    } catch (const std::exception &e) {
        ReportError(QStringLiteral("makelibrary: unable to open base.ini settings file: ") + QString::fromUtf8(e.what()));
    }
    for (const QString &e : SupportedExtensions())
        FExt.insert(e.toLower());
    if (TProfileStd *p = Profile(); p && p->FileTypes && p->FileTypes->Count() > 1) {
        const TPlFileType *t = p->FileTypes->Items(1);
        // Turns seconds into whole milliseconds: 2.5 becomes 2500.
        if (t && t->IsMix)
            FMixPoint = int32_t(std::lround(double(t->Mix) * 1000.0));
    }
    if (TPlayerIni *pl = PlayerIni()) {
        FThreshold = pl->Threshold;
        FThresholdEnd = pl->ThresholdEnd;
    }
    if (TSystemIni *sys = SystemIni()) {
        FNormalizeType = sys->NormalizeType;
        FPreventClipping = sys->NormalizePreventClipping;
    }
    return true;
}

// On Linux the nice value belongs to a single thread, so setting it with the thread's own id slows
// this worker and leaves the others alone.
void TBaseUpdateThrd::Run(int AJobId)
{
    SetThreadName(QStringLiteral("TBaseUpdateThrd"));
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 10); // lower than playout
    ++GLibraryUpdateCount;
    // An exception that left the thread function would end the whole program, so each kind is
    // turned into the text of FFailure.
    try {
        Execute();
    } catch (const Exception &e) {
        FFailure = e.Message();
    } catch (const std::exception &e) {
        FFailure = QString::fromUtf8(e.what());
    } catch (...) {
        FFailure = QStringLiteral("unknown error");
    }
    --GLibraryUpdateCount;
    // Comes last, so that the failure text and the count are settled before the registry hears of
    // the end.
    GJobs.Finished(AJobId);
}

void TBaseUpdateThrd::Execute()
{
    QList<TLibraryTrack> tracks;
    if (!dmSQLite->LibrarySelect(FLibraryId, tracks))
        throw Exception(QStringLiteral("unable to read the library: ") + GetLastDatabaseError());
    // With 1, 2 and 3 in the library and 1, 3 and a new track 4 met in the scan, only 2 is left
    // here at the end and gets deleted. FIds is filled just this once, so a source that clears it
    // stops the removal for the whole job.
    for (const TLibraryTrack &t : tracks)
        FIds.insert(t.TrackId);
    for (const QString &src : FSources) {
        if (IsTerminated())
            break;
        if (IsM3UFile(src))
            ScanPlaylist(src);
        else
            ScanSourceFolder(src);
    }
    // A job that was stopped has not met every track: it removes none.
    if (IsTerminated() || FIds.isEmpty())
        return;
    if (!dmSQLite->LibraryDeleteTracks(FLibraryId, QList<int64_t>(FIds.begin(), FIds.end())))
        throw Exception(QStringLiteral("unable to remove tracks: ") + GetLastDatabaseError());
}

void TBaseUpdateThrd::ScanSourceFolder(const QString &APath)
{
    if (IsTerminated())
        return;
    const QFileInfo fi(APath);
    // A path that is not a folder but has a known extension is handled as a file, even if it does
    // not exist. A folder whose name ends like a media file is still scanned as a folder.
    if ((fi.isFile() || !fi.isDir()) && HasExt(APath)) {
        ProcessFile(APath);
        FIds.clear(); // a single file: nothing is removed at the end
        return;
    }
    if (!fi.isDir()) {
        // A folder that is not there (a share that is down) has not lost its tracks.
        ReportError(QStringLiteral("makelibrary: source not found, no track is removed: %1").arg(APath));
        FIds.clear();
        return;
    }
    ScanFolder(APath);
}

void TBaseUpdateThrd::ScanFolder(const QString &APath)
{
    // The canonical path resolves links, so a link back to a parent is recognised and the
    // recursion ends. It is empty for a path that does not exist. FVisited serves the whole job,
    // so a folder reached from two sources is read once.
    const QString canon = QFileInfo(APath).canonicalFilePath();
    if (canon.isEmpty() || FVisited.contains(canon))
        return;
    FVisited.insert(canon);
    const QFileInfoList list = QDir(APath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &e : list) {
        if (IsTerminated())
            return;
        if (e.isDir())
            ScanFolder(e.filePath());
        else if (HasExt(e.filePath()))
            ProcessFile(e.filePath());
    }
}

void TBaseUpdateThrd::ScanPlaylist(const QString &APath)
{
    TPlaylistEntryArr entries;
    // Below zero the result is an error code for PlaylistErrorText; otherwise the entries can be
    // used.
    const int r = LoadM3UFile(APath, entries);
    if (r < 0) {
        ReportError(QStringLiteral("makelibrary: unable to read playlist (%1) playlist: \"%2\"")
                        .arg(PlaylistErrorText(r), APath));
        return;
    }
    for (const TPlaylistEntry &e : entries) {
        if (IsTerminated())
            return;
        if (HasExt(e.Filename))
            ProcessFile(e.Filename);
    }
}

void TBaseUpdateThrd::ProcessFile(const QString &AFN)
{
    // The base settings decide whether audio and video files are taken; a file of a kind left out
    // is not even opened for its tags.
    const bool video = IsVideoFile(AFN);
    if (!IsSupportedExtension(QStringLiteral(".") + QFileInfo(AFN).suffix()) || (video && !FIncludeVideo) ||
        (!video && !FIncludeAudio) || IsTerminated())
        return;
    try {
        TPlaylistEntry e;
        const TTagEditResult r = GetTrackInfo(AFN, e, rfAddInfo, nullptr);
        // The id is struck off before the slower steps, so a track whose measurement fails with a
        // stream error stays in the library.
        FIds.remove(e.TrackId);
        if (!r.testFlag(TTagEditResultItem::trLength))
            e.Duration = int32_t(GetMediaDuration(AFN, e.TrackId));
        // Without valid parameters nothing is measured; the date, tempo and tag steps below still
        // apply.
        bool changed = FParams.Valid && AnalyzeTrack(e);
        // A measurement the stop cut short is no result: nothing is written.
        if (IsTerminated())
            return;
        // Only a blank date is filled, so a later run over the same files keeps the day on which a
        // track was first added.
        if (e.DateAdded.trimmed().isEmpty()) {
            e.DateAdded = NowInTimeZone().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            changed = true;
        }
        // Follows the analysis, so a tempo it has stored stands and the tag's value only fills a
        // gap.
        if (e.BPM.isEmpty() && !e.BPM_Tag.isEmpty()) {
            e.BPM = RoundBPMText(e.BPM_Tag);
            changed = true;
        }
        if (MergeTags(e, FParams.AddTags))
            changed = true;
        // Looks at the list after AddTags has been merged: these tags go only to a track that
        // still has none at that point.
        if (e.TagsList.trimmed().isEmpty() && MergeTags(e, FParams.AddTagsOnlyNew))
            changed = true;
        if (changed)
            SaveTrackInfo(AFN, e, sfInfoOnly);
        // A short pause after every 50 files lets other threads in.
        if (++FProcessed % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A track without a database id cannot be linked to the library and is passed over.
        if (!IsTerminated() && e.TrackId >= 0 && !dmSQLite->LibraryAddTrack(FLibraryId, e.TrackId, AFN))
            throw Exception(QStringLiteral("unable to add %1: %2").arg(AFN, GetLastDatabaseError()));
    } catch (const EStreamError &e) {
        // A file that cannot be read is left out; the scan goes on.
        ReportError(QStringLiteral("makelibrary error: ") + e.Message());
    } catch (const Exception &e) {
        ReportError(QStringLiteral("makelibrary error: ") + e.Message());
        // Anything but a stream error ends the job: Run keeps the text as the failure, and Execute
        // never reaches its removal step.
        throw;
    }
}

// The order of the steps matters: the level is settled first because the scanners below are given
// it, and the cue points come before the mix point, which is worked out from CueOut. Each Skip
// option leaves a value alone that is already set.
bool TBaseUpdateThrd::AnalyzeTrack(TPlaylistEntry &AEntry)
{
    bool changed = false;
    const TAbortTest abort = [this] { return IsTerminated(); };
    // A level of exactly 0 counts as not yet normalised.
    if (FParams.Normalize && (!FParams.NormalizeSkip || AEntry.Level == 0)) {
        // The guard is shared and not a parameter of the measurement, so it is set anew before
        // each one.
        SetPreventClipping(FPreventClipping);
        double gain = AEntry.Level;
        if (CalcNormalizeGain(AEntry.Filename, FParams.NormalizeTarget, FNormalizeType, gain, abort)) {
            AEntry.Level = gain;
            changed = true;
        }
    }
    if (IsTerminated())
        return false;
    if (FParams.Silence && (!FParams.SilenceSkip || AEntry.CueIn < 0 || AEntry.CueOut < 0)) {
        TTrackScanner s(FThreshold, FThresholdEnd, 0, 0, true, AEntry.Level, 0);
        const TTrackScanData d = s.Scan(AEntry.Filename, stSilence);
        // end_sec counts back from the end of the file. For 200 seconds with a start of 0.5 and an
        // end of 3, CueIn is 500 and CueOut 197000 milliseconds.
        AEntry.CueIn = int32_t(d.start_sec * 1000);
        AEntry.CueOut = int32_t((d.length_sec - d.end_sec) * 1000);
        changed = true;
    }
    if (FParams.Mixpoint && (!FParams.MixpointSkip || AEntry.MixPoint < 0)) {
        // Turns decibels into a linear factor: -20 gives 0.1.
        TTrackScanner s(FThreshold, FThresholdEnd, 0, std::pow(10.0, FParams.MixpointThreshold / 20.0), true,
                        AEntry.Level, 0);
        const TTrackScanData d = s.Scan(AEntry.Filename, stMix);
        const int64_t l = int64_t(d.length_sec * 1000);
        const int64_t c = AEntry.CueOut;
        int64_t v = FMixPoint;
        // The mix point counts from the file's end, so the part behind CueOut is added to the
        // standard value: 2500 with a length of 200000 and a CueOut of 197000 gives 5500. The
        // scanner's own point is used if it is larger.
        if (c > 0 && l > 0 && c < l)
            v += l - c;
        AEntry.MixPoint = int32_t(std::max(v, d.DetectedMixPoint));
        changed = true;
    }
    if (FParams.MixStart && (!FParams.MixStartSkip || AEntry.MixStart < 0)) {
        TTrackScanner s(FThreshold, FThresholdEnd, 0, 0, true, AEntry.Level,
                        std::pow(10.0, FParams.MixStartThreshold / 20.0));
        const TTrackScanData d = s.Scan(AEntry.Filename, stMixStart);
        // Capped at 60000, so the mix start lies at most one minute into the track.
        AEntry.MixStart = int32_t(std::min<int64_t>(d.DetectedMixStartPoint, 60000));
        changed = true;
    }
    if (FParams.Bpm && (!FParams.BpmSkip || AEntry.BPM.isEmpty())) {
        int tempo = 0;
        // False covers a stop as well, but ProcessFile then drops the entry before "-1" could be
        // saved. The stored "-1" is not empty, so BpmSkip passes over such a track next time.
        if (DetectBPM(AEntry.Filename, tempo, abort))
            AEntry.BPM = QString::number(tempo);
        else
            AEntry.BPM = QStringLiteral("-1");
        changed = true;
    }
    return changed;
}

} // namespace

// True means only that the job was handed over; its outcome comes later in the log. False is a
// refusal, silent when the program is closing.
bool RunMakeLibraryCommand(const QString &AArgs)
{
    QString name;
    QStringList sources;
    TMakeLibraryParams params;
    ParseMakeLibraryCommand(AArgs, name, sources, params);
    if (sources.isEmpty()) {
        ReportError(QStringLiteral("[W1] makelibrary command: no source specified"));
        return false;
    }
    if (ProgramClosing())
        return false;
    auto job = std::make_unique<TBaseUpdateThrd>(name, sources, params);
    QString err;
    if (!job->Prepare(err)) {
        ReportError(QStringLiteral("makelibrary \"%1\" failed: %2").arg(name, err));
        return false;
    }
    // The event's id must be in the job before Add: the move leaves the local pointer empty, and
    // ThreadDone needs the id to take the event away again.
    job->FRunningEventId = AddRunningEvent(QStringLiteral("makelibrary ") + AArgs);
    GJobs.Add(std::move(job));
    return true;
}

int LibraryUpdateCount() { return GLibraryUpdateCount.load(); }

void WaitForLibraryUpdates() { GJobs.StopAll(); }

} // namespace vc
