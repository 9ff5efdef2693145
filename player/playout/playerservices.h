#pragma once
// What the player's data module asks of the subsystems that sit around playout: the main
// window, the main log, the listener statistics, the scheduler and the overlays. Each is a
// small interface that its subsystem fills at start-up through the setter below. Playout
// runs without any of them: a call whose service is absent does the documented "absent"
// thing (never a silent success where the caller expects a result).
//
//   vc::SetMainLogService(&reports);          // the reports subsystem, at start-up
//   vc::WriteMainLog("Unable to ...", vc::rtError);
#include "core/schedule.h"
#include "core/services.h"

#include <QString>
#include <functional>

class TPlayback;
struct TFXParams;

namespace vc {

// Kinds of main-log lines.
constexpr int rtError = 0;
constexpr int rtPlayback = 1;
constexpr int rtSystem = 2;
constexpr int rtNone = 3; // a plain line
constexpr int rtBroadcast = 4;
constexpr int rtScheduler = 5;

// What the data module does with the main window itself besides IPlayerForm: closing,
// minimising and restoring it (filled by the main window, registered with SetPlayerForm).
// Absent: the calls report that no main window is open and answer false.
class IPlayerWindow : public IPlayerForm
{
public:
    // Asks the window to close (it reads CloseReason).
    virtual void CloseMainWindow() = 0;
    virtual bool IsMainWindowMinimized() const = 0;
    virtual void MinimizeApplication() = 0;
    // Restores the application and brings the main window to the front.
    virtual void RestoreApplication() = 0;
};

// The main log of the reports subsystem. Absent: the line goes to the playback report
// (ReportPlayback), which keeps it for the report window or writes it to standard error.
// The main log notifies the staff of its new lines (SendNotification below): a line with
// " (output " as ntServer (not "Cannot start broadcasting" while NotifyFilterEncoderErrors
// is on), any other error line as ntError; never a line with "Warning! Title update
// failed". Right after writing each line it asks the publishing side's TakeDoNotNotify
// (player/broadcast/vc_publish.h) and notifies nothing for a line that answers true: those
// are the publishing workers' own failures, which would otherwise notify about themselves
// again and again.
class IMainLogService
{
public:
    virtual ~IMainLogService();
    virtual void WriteMainLog(const QString &AText, int AKind) = 0;
};

// The listener-statistics module. Absent: nothing starts or stops, and no error can come.
class IStatsService
{
public:
    virtual ~IStatsService();
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Where the module's database errors go.
    virtual void SetOnError(std::function<void(const QString &AMessage)> AHandler) = 0;
    // Removes the samples of a deleted output (main thread); returns when they are gone.
    virtual void DeleteDataForEncoder(const QString &AEncoderID) = 0;
};

// The scheduler's parts that start-up wires. Absent: no scheduler timer, played "getfile"
// entries stay as they are, no DTMF playback.
class ISchedulerService
{
public:
    virtual ~ISchedulerService();
    virtual void CreateSchedulerTimer() = 0;
    // A "getfile" item was played: it may now be deleted.
    virtual void MarkGetfileItemPlayed(const QString &AFileName) = 0;
    // After an engine stopped: handles the played "getfile" items.
    virtual void ProcessPlayedGetfileItems() = 0;
    virtual void SetDTMFPlayback(TPlayback *APlayback) = 0;
};

// The overlay players and auxiliary players the relay and the gain settings reach.
// Absent: no overlays (the relay plays without lowering the playlist), no auxiliary
// players.
class IOverlayService
{
public:
    virtual ~IOverlayService();
    virtual void *AddOverlay(int APlaylistVol) = 0;
    virtual void DelOverlay(void *AItem) = 0;
    virtual int PlaylistVolume() const = 0;
    virtual void SlideStreamVolume(int ATarget, int AMs) = 0;
    // Applies the automatic-gain parameters to every auxiliary player, in list order.
    virtual void UpdateAuxPlayersAutoAmp(const TFXParams &AParams) = 0;
    // Refreshes the overlay players' tabs after a relay event.
    virtual void UpdateOverlayTabs() = 0;
    // Closes the overlay players whose DTMF exit code is ADtmf (case ignored).
    virtual void CloseByDtmf(const QString &ADtmf) = 0;
    // Stops every overlay player ("stopoverlays"); the other sound sources' entries stay.
    virtual void CloseAll() = 0;
};

// Kinds of staff notifications.
constexpr int ntServer = 0;
constexpr int ntSilence = 1;
constexpr int ntError = 2;

// The staff notifications (e-mail and HTTP requests). Absent: nothing is sent.
class INotificationService
{
public:
    virtual ~INotificationService();
    virtual void SendNotification(int AType, const QString &AText) = 0;
};

// What the data module and the resume point use of the playback control (the tabs'
// playlists). The playback control's owner hands it over with the control itself.
class IPlaybackControlLink
{
public:
    virtual ~IPlaybackControlLink();
    // Wires the main playback's events to the tabs.
    virtual void SetMainPlayback(TPlayback *APlayback) = 0;
    // Index of the tab the main playback plays from; -1 when none.
    virtual int CurPlaylistIdx() const = 0;
    // Saves that tab's playlist with its state, as UTF-8 M3U, whole and at once; false
    // when there is no such tab or the file could not be written.
    virtual bool SaveCurPlaylist(const QString &AFileName) = 0;
    // Starts playback as the play button does.
    virtual void DoPlay() = 0;
};

// Setters: null unregisters. The caller keeps the object alive while it is registered.
void SetMainLogService(IMainLogService *AService);
void SetStatsService(IStatsService *AService);
void SetSchedulerService(ISchedulerService *AService);
void SetOverlayService(IOverlayService *AService);
void SetNotificationService(INotificationService *AService);
IMainLogService *MainLogService();
IStatsService *StatsService();
ISchedulerService *SchedulerService();
IOverlayService *OverlayService();
INotificationService *NotificationService();

// The main log, or the playback report when the reports subsystem is absent.
void WriteMainLog(const QString &AText, int AKind);
// To the notification service, when there is one.
void SendNotification(int AType, const QString &AText);

} // namespace vc
