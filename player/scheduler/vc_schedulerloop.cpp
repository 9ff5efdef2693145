/*
 * Runs the scheduler from a timer: a tick expires events, starts those due by the clock, then one
 * called by DTMF keys, and last clears old start flags. The steps work on the shared schedule list
 * and pass results through its events. RunDueEvents refreshes the countdown that StartEventsByDTMF
 * compares, and StartFlag keeps a started event from starting again until ResetEventStartFlags
 * clears it. CreateSchedulerTimer has to run before SetSchedulerTimerEnabled has any effect.
 */
#include "core/exception.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/scheduler/vc_scheduler.h"

#include <QFileInfo>
#include <memory>

namespace vc {

// Optional callback, run inside the tick after expiry and before due events start; an empty one is
// skipped.
std::function<void()> GSchedulerTickProbe;

namespace {
std::unique_ptr<QTimer> GSchedulerTimer;
// True while a tick runs, so a nested SchedulerTick call returns at once instead of walking the
// list a second time.
bool GInTick = false;

bool StartsWithScheduler(const QString &AText) { return AText.left(9).toLower() == QLatin1String("scheduler"); }

// Blank entries are dropped and the rest trimmed and lowercased: "5, A1,,b" gives "5", "a1", "b".
QStringList DtmfCodes(const QString &AText)
{
    QStringList res;
    for (const QString &c : AText.split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty())
            res << c.trimmed().toLower();
    return res;
}

// A code matches anywhere in the received keys, so "12" is found in "9123". Blank codes must not
// get here, because an empty string is contained in any text.
bool AnyCodeIn(const QString &ACodes, const QString &AKeys)
{
    for (const QString &c : DtmfCodes(ACodes))
        if (AKeys.contains(c))
            return true;
    return false;
}
} // namespace

void CreateSchedulerTimer()
{
    GSchedulerTimer = std::make_unique<QTimer>();
    GSchedulerTimer->setInterval(240);
    GSchedulerTimer->callOnTimeout([] {
        if (SchedulerMainPlayback())
            SchedulerTick();
    });
}

void FreeSchedulerTimer() { GSchedulerTimer.reset(); }

void SetSchedulerTimerEnabled(bool AOn)
{
    if (!GSchedulerTimer)
        return;
    if (AOn)
        GSchedulerTimer->start();
    else
        GSchedulerTimer->stop();
}

bool SchedulerTimerEnabled() { return GSchedulerTimer && GSchedulerTimer->isActive(); }

bool IsSchedulerManualMode() { return SchedulerState().ManualVisible() && SchedulerState().Manual(); }

void SchedulerTick()
{
    if (GInTick)
        return;
    GInTick = true;
    // The destructor clears the flag on any way out of the tick, even by an exception that the
    // handlers below do not catch.
    struct TClear
    {
        ~TClear() { GInTick = false; }
    } clear;
    // An exception ends the rest of this tick; it is logged and the next tick starts again from
    // the first step.
    try {
        const TDateTime now = GetSchedulerTime();
        ProcessEventExpiry(now, EventFrac(now));
        if (GSchedulerTickProbe)
            GSchedulerTickProbe();
        RunDueEvents();
        StartEventsByDTMF();
        ResetEventStartFlags(now);
    } catch (const Exception &ex) {
        WriteMainLog(QStringLiteral("Scheduler error: ") + ex.Message(), rtError);
    } catch (const std::exception &ex) {
        WriteMainLog(QStringLiteral("Scheduler error: ") + QString::fromUtf8(ex.what()), rtError);
    }
}

void ProcessEventExpiry(TDateTime ANow, TDateTime ATimeOfDay)
{
    bool deleted = false, disabled = false;
    // The index moves on only past an event that is kept, so the one that takes a deleted event's
    // place is checked too.
    for (int i = 0; i < ScheduleList().Count();) {
        TSchedule &e = *ScheduleList()[i];
        if (e.DelTaskAction == 1 || e.DelTaskAction == 2) {
            // With a date the full moment counts; without one only the time of day, so a limit of
            // 18:00 has expired at 18:30 on any day.
            const bool expired =
                e.DelTaskUseDate ? ANow > GetDelTaskTime(e) : ATimeOfDay > EventFrac(e.DelTaskTime);
            if (expired) {
                if (e.DelTaskAction == 1) {
                    DeleteEvent(i, true);
                    deleted = true;
                    continue;
                }
                // Only a real change counts, otherwise an already disabled event would rebuild the
                // frames and save the file on each tick.
                if (e.EnabledEvent) {
                    e.EnabledEvent = false;
                    disabled = true;
                }
            }
        }
        ++i;
    }
    if (!deleted && !disabled)
        return;
    // The lists show a disabled event differently only with their filter bar; they rebuild
    // themselves on this signal either way.
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
    if (Profile() && Profile()->AutoSavePrf)
        AutoSaveScheduleFile(ProfileScheduleFileName());
}

void RunDueEvents()
{
    // Events appended while the loop runs wait for the next tick; the second loop test covers a
    // list that shrinks.
    const int count = ScheduleList().Count();
    const bool grayed = SchedulerState().SchedulerOn() == TSchedulerOnState::cbGrayed;
    for (int i = 0; i < count && i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        if (e.StartFlag)
            continue;
        if (grayed && !StartsWithScheduler(e.FileName))
            continue;
        if (!CheckEventTime(e, 0))
            continue;
        // The skip works once. The event is marked as if it had just started, so it stays quiet
        // until ResetEventStartFlags releases it.
        if (e.SkipNextRun) {
            e.SkipNextRun = false;
            e.StartTime = GetSchedulerTime();
            e.StartFlag = true;
            e.Flashing = false;
            e.TimeToStart.clear();
            e.IntTimeToStart = NeverTimeToStart;
            WriteMainLog(QStringLiteral("Event was skipped because the \"skip next run\" option is enabled: %1")
                             .arg(QFileInfo(e.FileName).fileName()),
                         rtScheduler);
            continue;
        }
        // Tested after CheckEventTime, because StartEventsByDTMF needs the countdown which that
        // call stores.
        if (e.DTMFOn && e.DTMFOnly)
            continue;
        if (StartEvent(i, false) == 1)
            break; // the other due events start on the next ticks
    }
}

void StartEventsByDTMF()
{
    if (IsSchedulerManualMode() || !SchedulerHost().DetectedDTMFKeys)
        return;
    const QString keys = SchedulerHost().DetectedDTMFKeys().toLower();
    if (keys.isEmpty())
        return;
    // The window in days. CheckEventTime sets the clock of DTMF events back by the "after"
    // minutes, so with 5 and 5 a 12:00 event counts from 10 minutes at 11:55 down to 0 at 12:05.
    const double w = (DTMFPeriodSetting() + DTMFPeriodAfterSetting()) / 1440.0;
    int winner = -1;
    double best = 0;
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        if (e.DTMFExitOn && AnyCodeIn(e.DTMFExitString, keys)) {
            if (SchedulerHost().ProcessDTMFExit)
                SchedulerHost().ProcessDTMFExit(e.DTMFExitString);
            else if (PlaybackControl)
                PlaybackControl->ProcessDTMFExit(e.DTMFExitString);
            e.StartFlag = true;
            e.StartTime = GetSchedulerTime();
        }
        if (!e.StartFlag && e.EnabledEvent && e.IntTimeToStart != NeverTimeToStart && e.DTMFOn &&
            e.IntTimeToStart < w && AnyCodeIn(e.DTMFString, keys)) {
            // Time since the window opened; the most recently opened window wins. With a 10 minute
            // window, events with 3 and 8 minutes left give 7 and 2, so the second wins. On a tie
            // the earlier one in the list stays.
            const double dist = w - e.IntTimeToStart;
            if (dist > 0 && (winner < 0 || dist < best)) {
                winner = i;
                best = dist;
            }
        }
    }
    if (winner < 0)
        return;
    TSchedule &e = *ScheduleList()[winner];
    if (SchedulerState().SchedulerOn() == TSchedulerOnState::cbGrayed && !StartsWithScheduler(e.FileName))
        return;
    e.StartedByDtmf = true;
    // The rest of the window plus 5 seconds, so the same keys cannot start the event again before
    // its window closes.
    e.Cooldown = e.IntTimeToStart + 0.000057870370370370366;
    WriteMainLog(QStringLiteral("Starting event by DTMF [%1]").arg(e.DTMFString), rtScheduler);
    StartEvent(winner, false);
}

void ResetEventStartFlags(TDateTime ANow)
{
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        if (!e.StartFlag)
            continue;
        // After the clock was set back beyond the limit this is NeverTimeToStart, which counts as
        // long ago and releases the flag.
        const double since = ElapsedSinceMoment(ANow, e.StartTime);
        if (!e.StartedByDtmf) {
            if (since > 5.0 / 86400.0) {
                e.StartFlag = false;
                e.FillerData.FillerInserted = false;
            }
        } else if (since > e.Cooldown) {
            e.StartedByDtmf = false;
            e.StartFlag = false;
        }
    }
}

} // namespace vc
