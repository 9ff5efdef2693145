#pragma once
// The scheduler's run loop, its shared state and the start of events.
//
//   vc::CreateSchedulerTimer();                         // the data module's second stage
//   vc::SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);   // timer runs
//   ... every 240 ms: expiry, due starts, DTMF starts, release of started events
//
// What the scheduler reaches of the player goes through SchedulerHost(): the defaults are
// the data module's objects; tests and neighbours that are not built yet set their own.
// Main thread only.
#include "core/schedule.h"
#include "core/services.h"
#include "core/signal.h"
#include "player/playout/commandhost.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TPlayback;

namespace vc {

// An overlay player an event opens.
struct TOverlayRequest
{
    QString FileName;
    QString Caption;
    int MuteLev = 50;
    int FadeTime = 0;
    int EventIndex = -1;
    QString DtmfOut;
    TDateTime Expires = 0;
    int ExpireAction = 0;
    bool WaitTimer = false;
};

struct TSchedulerHost
{
    // Unset: the data module's main playback.
    std::function<TPlayback *()> MainPlayback;
    // The command executor; unset: every command answers an error.
    std::function<TScheduleCmdRes(const QString &ACmd, int32_t AIdx)> ExecCmd;
    // Unset: the data module's playback control.
    std::function<void(int32_t AIndex, int32_t AFadeLen)> DoStartPlayback;
    std::function<void(const QString &ADtmf)> ProcessDTMFExit;
    // The DTMF keys of the last 1500 ms (the detector); unset: none.
    std::function<QString()> DetectedDTMFKeys;
    // Unset: the main window's microphone button.
    std::function<bool()> MicButtonDown;
    // The overlay players; unset: the event is logged as skipped.
    std::function<void(const TOverlayRequest &)> OpenOverlay;
    // A getfile file was inserted (the getfile bookkeeping); unset: nothing.
    std::function<void(const QString &)> MarkGetfileItemPlayed;
    // The data module's delayed switch-on timer is stopped by every switch.
    std::function<void()> StopSchedulerOnTimer;
    // Whether the play queue is active, and whether every entry in it is scheduled;
    // unset: the main playback's own queue decides.
    std::function<bool()> PlayQueueActive;
};
TSchedulerHost &SchedulerHost();
TPlayback *SchedulerMainPlayback();

// A list frame as the state pushes into it. ShowSchedulerOn recolours the frame and calls
// SchedulerState().DoUpdateStatus(); the frame's own handlers call the state's setters
// only while SchedulerState().Updating() is false.
class ISchedulerFrame
{
public:
    virtual ~ISchedulerFrame();
    virtual void ShowSchedulerOn(TSchedulerOnState AState) = 0;
    virtual void ShowManual(bool AValue) = 0;
    virtual void ShowManualVisible(bool AValue) = 0;
    virtual void EnableSwitches(bool AOnSwitch, bool AManual) = 0;
    virtual void ShowSkipNextRun(bool AValue) = 0;
    virtual void Invalidate() = 0;
};

class TSchedulerState
{
public:
    TSchedulerState() = default;
    TSchedulerOnState SchedulerOn() const { return FSchedulerOn; }
    void SetSchedulerOn(TSchedulerOnState AValue);
    bool Manual() const { return FManual; }
    void SetManual(bool AValue);
    bool ManualVisible() const { return FManualVisible; }
    void SetManualVisible(bool AValue);
    bool UACAllowed() const { return FUACAllowed; }
    void SetUACAllowed(bool AValue);
    bool AllowOnSwitch() const { return FAllowOnSwitch; }
    void SetAllowOnSwitch(bool AValue);
    bool SkipNextRun() const { return FSkipNextRun; }
    void SetSkipNextRun(bool AValue);
    bool Updating() const { return FUpdating; }
    std::function<void()> CbUpdateStatus;
    void DoUpdateStatus();
    void StatusUpdate();
    void InvalidateAll();
    void UpdateRunIn();

    void RegisterFrame(ISchedulerFrame *AFrame);
    void UnregisterFrame(ISchedulerFrame *AFrame);

private:
    template <class F> void ForFrames(F AFn);
    TSchedulerOnState FSchedulerOn = TSchedulerOnState::cbUnchecked;
    bool FUpdating = false;
    bool FUACAllowed = true;
    bool FManual = false;
    bool FManualVisible = false;
    bool FSkipNextRun = false;
    bool FAllowOnSwitch = false;
    QList<ISchedulerFrame *> FFrames;
};
TSchedulerState &SchedulerState();

// The time to start as "hh:nn:ss" with the hours counted past 24; empty for never or 0.
QString FormatTimeToStart(double ADays);

// ---- run loop ----
void CreateSchedulerTimer();
void FreeSchedulerTimer();
void SetSchedulerTimerEnabled(bool AOn);
bool SchedulerTimerEnabled();
bool IsSchedulerManualMode();
// One tick; an error inside is reported to the main log, never raised.
void SchedulerTick();
void ProcessEventExpiry(TDateTime ANow, TDateTime ATimeOfDay);
void RunDueEvents();
void StartEventsByDTMF();
void ResetEventStartFlags(TDateTime ANow);
// Raised inside a tick (tests hook it to see the tick survive an error).
extern std::function<void()> GSchedulerTickProbe;

// ---- event start ----
int StartEvent(int AIndex, bool AManual);
int InsertEventItems(TSchedule *AEvent, const QString &APath, int AIndex, bool ANoStart);
void RunEventNow(int AIndex);
void RunEventByName(const QString &AName);
bool IsAllowedInManualMode(const TSchedule &AEvent);
bool IsNonPlaybackCommandList(const QString &AText);
int NewEventId();
QString GetTempEventPlaylistFileName();
QString LastEventName();
// The name the window's caption gives an event whose items were inserted from APath: its
// task name, else the file's name without extension; a speech item gives its words.
QString EventCaptionName(const QString &ATaskName, const QString &APath);
// An action as the lists show it: a file path as "name (path)", anything else unchanged.
QString FormatEventItemPath(const QString &APath);
void UpdateSpotwrightEvents(const QString &AFileName, bool AClearPrevious);
// The library program's update event: on the weekdays flagged "1" in ADays (seven flags in
// the events' day order) at ATime (a fraction of a day), running the "makelibrary "
// command, named "LibraryUpdate-<library>". Appended and shown in the lists; null (and
// logged) when the time is no time of day.
TSchedule *AddLibraryUpdateEvent(const QString &ADays, TDateTime ATime, const QString &ACommand);

} // namespace vc
