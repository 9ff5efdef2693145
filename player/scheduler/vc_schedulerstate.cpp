/*
 * Holds the scheduler's switches and passes each change on to the registered frames and, depending
 * on the switch, to the timer, the player form, the profile or the status callback. A setter
 * stores the value before it calls the frames, so a frame that reads the state back sees the new
 * one. UpdateRunIn turns the countdowns left by CheckEventTime into the texts and flashing marks
 * that the frames draw.
 */
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_songrequest.h"
#include "player/scheduler/vc_scheduler.h"

#include <cmath>

namespace vc {

ISchedulerFrame::~ISchedulerFrame() = default;

TSchedulerState &SchedulerState()
{
    static TSchedulerState s;
    return s;
}

// Walks a copy of the list, so a frame may register or unregister from inside the callback without
// upsetting the loop.
template <class F> void TSchedulerState::ForFrames(F AFn)
{
    const QList<ISchedulerFrame *> frames = FFrames;
    for (ISchedulerFrame *f : frames)
        AFn(*f);
}

// Null and repeated registrations are ignored, so a frame is told of a change once.
void TSchedulerState::RegisterFrame(ISchedulerFrame *AFrame)
{
    if (AFrame && !FFrames.contains(AFrame))
        FFrames.append(AFrame);
}

void TSchedulerState::UnregisterFrame(ISchedulerFrame *AFrame) { FFrames.removeAll(AFrame); }

static void StopSchedulerOnTimer()
{
    if (SchedulerHost().StopSchedulerOnTimer)
        SchedulerHost().StopSchedulerOnTimer();
}

void TSchedulerState::SetSchedulerOn(TSchedulerOnState AValue)
{
    FUpdating = true;
    FSchedulerOn = AValue;
    // Each frame recolours itself and updates the status (it sees Updating()).
    ForFrames([&](ISchedulerFrame &f) { f.ShowSchedulerOn(AValue); });
    FUpdating = false;
    // The grayed state keeps the timer running; RunDueEvents then lets through only events whose
    // name starts with "scheduler".
    SetSchedulerTimerEnabled(AValue != TSchedulerOnState::cbUnchecked);
    if (IPlayerForm *l = GetPlayerForm())
        l->SchedulerStateChanged();
    StopSchedulerOnTimer();
}

void TSchedulerState::SetManual(bool AValue)
{
    FUpdating = true;
    FManual = AValue;
    ForFrames([&](ISchedulerFrame &f) { f.ShowManual(AValue); });
    // Switching manual mode on clears the manual start marks of all events; switching it off
    // leaves them alone.
    if (AValue)
        for (int i = 0; i < ScheduleList().Count(); ++i)
            ScheduleList()[i]->ManualStart = 0;
    // Lowered before the status callback, which therefore runs with the updating flag off.
    FUpdating = false;
    DoUpdateStatus();
    StopSchedulerOnTimer();
    if (IPlayerForm *l = GetPlayerForm())
        l->SchedulerManualChanged();
}

void TSchedulerState::SetManualVisible(bool AValue)
{
    FManualVisible = AValue;
    ForFrames([&](ISchedulerFrame &f) { f.ShowManualVisible(AValue); });
}

void TSchedulerState::SetUACAllowed(bool AValue)
{
    FUACAllowed = AValue;
    // The first argument is for the on switch and needs both permissions, the second depends on
    // FUACAllowed alone.
    ForFrames([&](ISchedulerFrame &f) { f.EnableSwitches(AValue && FAllowOnSwitch, AValue); });
    DoUpdateStatus();
}

void TSchedulerState::SetAllowOnSwitch(bool AValue)
{
    FUpdating = true;
    FAllowOnSwitch = AValue;
    ForFrames([&](ISchedulerFrame &f) { f.EnableSwitches(AValue && FUACAllowed, FUACAllowed); });
    FUpdating = false;
    DoUpdateStatus();
}

void TSchedulerState::SetSkipNextRun(bool AValue)
{
    FSkipNextRun = AValue;
    FUpdating = true;
    ForFrames([&](ISchedulerFrame &f) { f.ShowSkipNextRun(AValue); });
    if (Profile())
        Profile()->SkipNextRunChecked = AValue;
    FUpdating = false;
}

void TSchedulerState::DoUpdateStatus()
{
    if (CbUpdateStatus)
        CbUpdateStatus();
}

// Sends the stored values through their setters again to bring the listeners back in step. The
// side effects come along: the timer is started or stopped, and ManualStart is cleared if manual
// mode is on.
void TSchedulerState::StatusUpdate()
{
    SetSchedulerOn(FSchedulerOn);
    SetManual(FManual);
    SetManualVisible(FManualVisible);
    SetUACAllowed(FUACAllowed);
    SetSkipNextRun(FSkipNextRun);
}

void TSchedulerState::InvalidateAll()
{
    ForFrames([](ISchedulerFrame &f) { f.Invalidate(); });
}

QString FormatTimeToStart(double ADays)
{
    // These values mean there is no countdown to show; UpdateRunIn relies on the empty text to
    // detect that.
    if (ADays == NeverTimeToStart || ADays == 0 || !std::isfinite(ADays) || ADays < 0 || ADays > 1e7)
        return QString();
    // The half millisecond keeps a rounding error from showing one second less. Hours do not wrap
    // at a day: 1.5 days give 129600 seconds and "36:00:00".
    const qint64 totalSec = qint64(std::floor(ADays * 86400.0 + 0.0005));
    return QString::asprintf("%.2lld:%.2lld:%.2lld", totalSec / 3600, (totalSec / 60) % 60, totalSec % 60);
}

void TSchedulerState::UpdateRunIn()
{
    if (FSchedulerOn == TSchedulerOnState::cbUnchecked)
        return;
    const int announce = Profile() ? Profile()->ScheduleAnnounceTime : 0;
    const TDateTime now = GetSchedulerTime();
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        e.NextRunStr.clear();
        const QString tts = FormatTimeToStart(e.IntTimeToStart);
        if (tts.isEmpty()) {
            e.TimeToStart.clear();
            e.Flashing = false;
            continue;
        }
        e.TimeToStart = tts;
        const bool dtmfOnly = e.DTMFOn && e.DTMFOnly;
        // With an announce time of 30 the event flashes from 31 seconds before its start.
        e.Flashing = e.IntTimeToStart * 86400.0 <= announce + 1 && !IsNonPlaybackCommandList(e.FileName) &&
                     !e.StartFlag && e.IntTimeToStart > 0 && !dtmfOnly && RequestedSongAvailable(e.FileName);
        // The countdown was measured on a clock set back by EventClockShift, so the same shift is
        // taken off here. The fraction wraps past midnight: 23:50 plus 20 minutes shows 00:10:00.
        const double next = EventFrac(now + e.IntTimeToStart - EventClockShift);
        // The remainder turns a time that rounds up to 86400 seconds into 00:00:00.
        const int sec = int(std::floor(next * 86400.0 + 0.0005)) % 86400;
        e.NextRunStr = QString::asprintf("%.2d:%.2d:%.2d", sec / 3600, (sec / 60) % 60, sec % 60);
        if (dtmfOnly)
            e.NextRunStr += QLatin1Char('*');
    }
    InvalidateAll();
}

} // namespace vc
