/*
 * Fills the gap before a scheduled event with up to two short files from the event's FillerData.D.
 * A preload thread lists, measures, trims and shuffles the files and hands the list to the event
 * on the main thread. When the sweeper trigger later asks through the hooks, TSweeperInsert
 * searches that list for combinations a little longer than the gap, picks one at random and puts
 * it right after the current track. GPreloads, guarded by GPreloadLock, holds the running preloads
 * so that a newer one or the program's end can stop them.
 */
#include "player/scheduler/vc_sweepers.h"

#include "core/datafolder.h"
#include "core/log.h"
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "audio/engine_base.h"
#include "audio/scanner_trackscan.h"
#include "core/profile.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_repeatcheck.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_scheduletiming.h"

#include "core/formatting.h"
#include "core/mainthread.h"
#include "core/suthread.h"
#include "data/tags_manager.h"
#include "audio/funcs_bass.h"
#include "playback/m3u.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <mutex>
#include <QFileInfo>
#include <QRandomGenerator>
#include <climits>

namespace vc {

namespace {

constexpr int MaxCombinations = 40;
constexpr int64_t SearchTimeoutMs = 2000;

// The excess over the gap, in ms, at which a combination stops counting as a match; 30000 applies
// without a settings object.
int SweeperDelta() { return PlayerIni() ? PlayerIni()->SweeperDelta : 30000; }

// Length in ms that counts against the gap: the trimmed Duration less what SubtractMixOverlap
// takes off. It works on a local copy, so the entry in D keeps its Duration.
int64_t EffectiveLength(const TPlaylistEntry &AE)
{
    int d = int(AE.Duration);
    SubtractMixOverlap(AE, d);
    return d;
}

} // namespace

QString SweeperLogFileName() { return GetDataFolder() + QStringLiteral("Log/sweeper.log"); }

TSweeperInsert::TSweeperInsert(TSchedule &AQ, int64_t AAmt)
    : FQ(AQ), FAmt(AAmt), FScheduled(!AQ.DoNotMarkAsScheduled)
{
    FLogLevel = PlayerIni() && PlayerIni()->SweeperDebugLog ? 1 : 0;
    // The log shows the last insertion only.
    QFile::remove(SweeperLogFileName());
    FLogger = std::make_unique<TLog>(SweeperLogFileName(), 3, QStringConverter::Utf8);
    FRepeat = std::make_unique<TRepeatProtection>();
    if (PlayerIni())
        FRepeat->Init(PlayerIni()->SwDoNotRepeatArtist, PlayerIni()->SwDoNotRepeatArtistTime,
                      PlayerIni()->SwDoNotRepeatTrack, PlayerIni()->SwDoNotRepeatTrackTime, false, 0, false, 0, false,
                      nullptr, false);
    else
        FRepeat->Init(false, 0, true, 360, false, 0, false, 0, false, nullptr, false);
    QStringList seps;
    AddDefaultArtistSeparator(seps);
    FRepeat->ArtistSeparator = seps;
    // The checker gets a bare pointer to FRepeat, which is declared before it in the class, so the
    // checker is destroyed first.
    FRepeatChecker = std::make_unique<TRepeatChecker>(FRepeat.get(), &PlayedTracks());
}

// Defaulted here because the header only forward-declares the types that the unique_ptr members
// free.
TSweeperInsert::~TSweeperInsert() = default;

void TSweeperInsert::Write(const QString &S) { FLogger->Log(S, true); }

bool TSweeperInsert::CheckRepeat(const TPlaylistEntry &AE)
{
    const bool ok = RepeatCheck ? RepeatCheck(AE) : FRepeatChecker->Check(AE, GetSchedulerTime());
    if (!ok) {
        ++FRptSkip;
        if (FLogLevel > 0)
            Write(QStringLiteral("Exclude: Repeat protection"));
    }
    return ok;
}

// Sweepers are tried in list order as the first of a combination, with diff as the length minus
// the gap. Only a diff above 0 can match, so an exact fit does not count. Matches with an excess
// under SweeperDelta go to FSwpList, while best keeps the smallest excess seen as a fallback.
void TSweeperInsert::FindSweeperCombinations()
{
    const TPlaylistEntryArr &d = FQ.FillerData.D;
    const int64_t delta = SweeperDelta();
    QList<int> best{-1};
    int64_t bestDiff = INT_MAX;
    FRptSkip = 0;
    const int64_t start = GetTickCountMS();
    for (int i = 0; i < d.size(); ++i) {
        if (FLogLevel > 0)
            Write(QString::asprintf("SW %d. %.2fs  ", i, double(d[i].Duration) / 1000.0) + d[i].Filename);
        if (!CheckRepeat(d[i]))
            continue;
        int64_t diff = EffectiveLength(d[i]) - FAmt;
        QList<int> comb{i};
        // A sweeper that falls short may take a partner. With a gap of 20000 and lengths 12000 and
        // 10000, diff is -8000 and the second brings it to 2000, which is over 0 and under a delta
        // of 30000, so {i, j} matches. The first partner that fits ends the loop, so a sweeper
        // starts at most one combination.
        if (FQ.FillerMultiple && diff <= 0) {
            for (int j = 0; j < d.size(); ++j) {
                if (j == i || !CheckRepeat(d[j]))
                    continue;
                const int64_t f = EffectiveLength(d[j]);
                if (diff + f > 0 && diff + f < delta) {
                    comb = {i, j};
                    diff += f;
                    break;
                }
            }
        }
        if (diff > 0) {
            if (diff < bestDiff) {
                best = comb;
                bestDiff = diff;
                if (FLogLevel > 0)
                    Write(QStringLiteral("+D"));
            }
            if (diff < delta) {
                FSwpList.append(comb);
                if (FLogLevel > 0)
                    Write(QStringLiteral("+M"));
            }
        }
        if (FSwpList.size() >= MaxCombinations)
            break;
        if (GetTickCountMS() - start > SearchTimeoutMs) {
            Write(QStringLiteral("Timeout"));
            break;
        }
    }
    Write(QString::asprintf("M = %d, MFc = %d, MT = %d, RptSkip = %d", best.first(), int(FSwpList.size()),
                            int(bestDiff), FRptSkip));
    // With no match the fallback is used: a single sweeper whose excess is delta or more, or -1 if
    // none was long enough. FSwpList is therefore never empty after the search, which the random
    // pick in Insert relies on.
    if (FSwpList.isEmpty())
        FSwpList.append(best);
}

void TSweeperInsert::InsertSweeperEntry(int AIndex)
{
    TPlayback *pb = SchedulerMainPlayback();
    TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
    if (!pl)
        return;
    const int cur = pl->CurrentTrackIndex();
    if (cur < 0)
        return;
    const QString fn = FQ.FillerData.D[AIndex].Filename;
    TPlaylistAddParams p;
    p.Position = cur + 1;
    p.Scheduled = FScheduled;
    pl->AddTrack(fn, p);
    WriteMainLog(QStringLiteral("Inserted sweeper: ") + QFileInfo(fn).fileName(), rtPlayback);
    FQ.FillerData.FillerInserted = true;
}

void TSweeperInsert::Insert()
{
    Write(QStringLiteral("S----------------------------"));
    Write(QString::asprintf("F = %.2f", double(FAmt) / 1000.0));
    FindSweeperCombinations();
    const QList<int> comb = FSwpList.at(int(QRandomGenerator::global()->bounded(qsizetype(FSwpList.size()))));
    // Backwards, because each entry goes in right after the current track: for {4, 7} sweeper 7
    // goes in first, then 4 pushes it back, so 4 comes before 7. The range check drops the -1 of
    // an unsuccessful search.
    for (int k = int(comb.size()) - 1; k >= 0; --k)
        if (comb[k] >= 0 && comb[k] < FQ.FillerData.D.size())
            InsertSweeperEntry(comb[k]);
    Write(QStringLiteral("E----------------------------"));
}

void RemoveSweepers()
{
    // The hooks are cleared before the wait, so the trigger cannot start a new preload while the
    // old ones are ending.
    SweeperHooks().PlaybackInfo = nullptr;
    SweeperHooks().StartSweeperPreload = nullptr;
    SweeperHooks().InsertSweepers = nullptr;
    StopSweeperPreloadThreads();
}

void InsertSweepers(TSchedule &AQ, int64_t AAmt)
{
    TSweeperInsert ins(AQ, AAmt);
    ins.Insert();
}

void TrimSweeperEntry(TPlaylistEntry &AE, int AMonth, int ADay, bool ACutSilence)
{
    if (AE.DisableSong || !IsDayInDateRange(AE.StartDate, AE.EndDate, AMonth, ADay)) {
        AE.Duration = -1;
        return;
    }
    double lead = 0, tail = 0;
    // Cue points win over scanned silence, each side on its own, so the scan is needed only if one
    // of them is unset (negative).
    if (ACutSilence && (AE.CueIn < 0 || AE.CueOut < 0)) {
        const TPlayerSettings defaults;
        const TPlayerSettings &s = PlayerIni() ? *PlayerIni() : defaults;
        TTrackScanner scanner(s.Threshold, s.ThresholdEnd, 0, 0, s.PrescanMP3, AE.Level, 0);
        const TTrackScanData d = scanner.Scan(AE.Filename, stSilence);
        lead = d.start_sec;
        tail = d.end_sec;
    }
    if (AE.CueIn >= 0)
        lead = AE.CueIn / 1000.0;
    // CueOut comes in as a position and leaves as a length. With Duration 10000, CueIn 500 and
    // CueOut 9000, lead is 0.5 s and tail 1 s, so Duration becomes 8500 and CueOut 1000. An entry
    // must therefore be trimmed only once.
    if (AE.CueOut >= 0)
        tail = std::max(0.0, AE.Duration / 1000.0 - AE.CueOut / 1000.0);
    AE.Duration -= int32_t(std::trunc((lead + tail) * 1000));
    AE.CueIn = int32_t(std::trunc(lead * 1000));
    AE.CueOut = int32_t(std::trunc(tail * 1000));
}

TPlaylistEntryArr LoadSweeperEntries(const QString &ASource, bool ARecurse, const std::function<bool()> &AStop)
{
    QStringList names;
    const QString ext = QFileInfo(ASource).suffix().toLower();
    if (ext == QLatin1String("m3u") || ext == QLatin1String("m3u8")) {
        TPlaylistEntryArr list;
        if (LoadM3UFile(ASource, list) >= 0)
            for (const TPlaylistEntry &e : list)
                names << e.Filename;
    } else if (!QFileInfo(ASource).isDir()) {
        WriteMainLog(QStringLiteral("Error loading sweepers (Path=%1): %2")
                         .arg(ASource, QStringLiteral("the folder does not exist")),
                     rtError);
    } else {
        QDirIterator it(ASource, QDir::Files, ARecurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString fn = it.next();
            if (IsSupportedExtension(QLatin1Char('.') + QFileInfo(fn).suffix()))
                names << fn;
        }
        // Directory order depends on the file system, so the names are sorted; a playlist keeps
        // its own order.
        names.sort();
    }
    const QDate today = FromTDateTime(GetSchedulerTime()).date();
    const bool cut = Profile() && Profile()->CutSilence;
    TPlaylistEntryArr out;
    int n = 0;
    for (const QString &fn : names) {
        if (AStop())
            break;
        TPlaylistEntry e;
        e.Filename = fn;
        GetTrackInfo(fn, e, rfAddInfo, nullptr);
        e.Filename = fn;
        e.Duration = int32_t(GetMediaDuration(fn, 0));
        TrimSweeperEntry(e, today.month(), today.day(), cut);
        // Drops entries marked -1 by TrimSweeperEntry and those with nothing left after the cuts.
        if (e.Duration > 0)
            out.append(e);
        if (++n % 20 == 0)
            QThread::msleep(1);
    }
    return out;
}

namespace {

struct TPreload
{
    // Compared as an address only; the thread never reads the event through it.
    const TSchedule *Q;
    std::atomic<bool> Stop{false};
};

std::mutex GPreloadLock;
QList<std::shared_ptr<TPreload>> GPreloads;

} // namespace

void StartSweeperPreload(TSchedule &AQ)
{
    auto job = std::make_shared<TPreload>();
    job->Q = &AQ;
    {
        std::lock_guard<std::mutex> g(GPreloadLock);
        for (const auto &p : GPreloads)
            if (p->Q == &AQ)
                p->Stop = true;
        GPreloads.append(job);
    }
    // Copied now, since the event may be gone by the time the thread runs.
    const QString source = AQ.FillersSource;
    const bool recurse = AQ.FillersRecurse;
    const auto id = AQ.Id;
    TThread *t = TSuThread::CreateAnonymousThread(
        [job, source, recurse, id] {
            try {
                TPlaylistEntryArr list = LoadSweeperEntries(source, recurse, [&] { return job->Stop.load(); });
                if (!job->Stop) {
                    // Shuffled from the end down, each place swapped with one at or before it.
                    for (qsizetype n = list.size(); n >= 2; --n)
                        list.swapItemsAt(n - 1, QRandomGenerator::global()->bounded(n));
                    RunInMainThreadUnless(
                        [&] {
                            // The event may have been deleted (or replaced) meanwhile.
                            const int i = ScheduleList().IndexOf(job->Q);
                            // The address alone is not enough: a new event may stand where a
                            // deleted one was, so the Id has to match as well.
                            if (i >= 0 && ScheduleList().At(i)->Id == id) {
                                TSchedule *e = ScheduleList().At(i);
                                e->FillerData.D = list;
                                e->FillerData.TS = GetSchedulerTime();
                            }
                        },
                        [&] { return job->Stop.load(); });
                }
            } catch (...) {
            }
            // Reached after a stop or an exception too, so the job leaves GPreloads and the wait
            // at program end no longer counts it.
            std::lock_guard<std::mutex> g(GPreloadLock);
            GPreloads.removeOne(job);
        },
        QStringLiteral("Sweeper preload"), false);
    t->Start();
}

void StopSweeperPreloadThreads()
{
    {
        // The lock ends with this block. Held into the wait it would deadlock, as
        // RunningSweeperPreloads takes it too, and the threads need it to remove their jobs.
        std::lock_guard<std::mutex> g(GPreloadLock);
        for (qsizetype i = GPreloads.size() - 1; i >= 0; --i)
            GPreloads[i]->Stop = true;
    }
    const int64_t start = GetTickCountMS();
    while (RunningSweeperPreloads() > 0 && GetTickCountMS() - start < 2000)
        QThread::msleep(50);
}

int RunningSweeperPreloads()
{
    std::lock_guard<std::mutex> g(GPreloadLock);
    return int(GPreloads.size());
}

// Without a main playback the defaults go back. The buffer needs both a current track and a
// stream, while the next track is reported without a stream as well.
TFillerPlaybackInfo SweeperPlaybackInfo()
{
    TFillerPlaybackInfo r;
    TPlayback *pb = SchedulerMainPlayback();
    if (!pb)
        return r;
    r.Playing = pb->PlaybackState() == TPlaybackState::psPlay;
    TPlaybackEngine *ms = pb->MainStream();
    if (TPlaylistItem *cur = pb->CurrentTrack(); cur && ms) {
        r.HasCurrent = true;
        r.BufferedMs = double(ms->GetPlaybackMixPos() - ms->GetPlaybackPos()) * (1 - cur->TimeStretchPercent / 100);
    }
    if (TPlaylistItem *next = pb->NextTrack()) {
        r.HasNext = true;
        r.NextTrackMs = int64_t(std::trunc(next->GetDuration() * (1 - next->TimeStretchPercent / 100)));
    }
    if (ms) {
        r.HasMainStream = true;
        r.MixOutMarkMs =
            std::llround(ms->GetTimeMark(TTimeMarkType::tmMix) * (1 - ms->TimeStretchPercent() / 100));
    }
    return r;
}

void InstallSweepers()
{
    SweeperHooks().PlaybackInfo = SweeperPlaybackInfo;
    SweeperHooks().StartSweeperPreload = StartSweeperPreload;
    SweeperHooks().InsertSweepers = InsertSweepers;
}

} // namespace vc
