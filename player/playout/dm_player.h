#pragma once
// The player's core without a window: it builds the audio chain (engine, inputs, mixer,
// main playback) in a fixed order, one start-up log line per stage; Init runs the second
// stage once the main window shows, Deinit tears the chain down when it closes, and the
// module may only be destroyed after Deinit. It owns the housekeeping timers and the
// hidden message window; the tray icon is added by the window side (ui/dm_player_tray.h).
//
//   auto *dm = new TdmPlayer;            // before the statistics module and main window
//   vc::ComposePlayerLayers({Audio, MainPlayback});
//   SetPlayerForm(&mainWindow);         // the main window's show handler
//   dm->Init();
//   ...
//   dm->Deinit();                       // the main window's close path
//   dm->Destroy();
//
// Creation, Init, Deinit and destruction run on the main thread.
#include "core/exception.h"
#include "core/services.h"
#include "core/signal.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_wndproc.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TAudio;
class TDSPManager;
class TPlayback;
class TPlaylistItem;
class TPlaybackControl;
class TRelayHost;
class TPlaylist;
class TPlaylistItem;
class TSilenceDetector;
struct TFXParams;
class IPlayerForm;

namespace vc {
class IPlaybackControlLink;
class IPlayerWindow;
class ProcessHandle;
} // namespace vc

// Raised by TdmPlayer::Destroy before Deinit.
class EFinalizationError : public Exception
{
public:
    using Exception::Exception;
};

// The playback control as its maker hands it over: the object and its link.
struct TPlaybackControlParts
{
    std::shared_ptr<TPlaybackControl> Control;
    vc::IPlaybackControlLink *Link = nullptr;
};

class TdmPlayer : public QObject
{
    Q_OBJECT

public:
    // Makes the playback control; unset, the module runs without one (no tabs).
    using TPlaybackControlFactory = std::function<TPlaybackControlParts(TdmPlayer &)>;
    static void SetPlaybackControlFactory(TPlaybackControlFactory AFactory);
    // Runs a text command (the executor is set by its owner). Unset: the command answers
    // an error.
    using TExecCmdHook = std::function<TScheduleCmdRes(TdmPlayer &, const QString &Cmd, int32_t Idx)>;
    static void SetExecCmdHook(TExecCmdHook AHook);
    static bool HasPlaybackControlFactory();
    static bool HasExecCmdHook();

    explicit TdmPlayer(QObject *AOwner = nullptr);
    // Destroy is the way to free the module. Reaching the destructor without Deinit (a
    // parent freeing it) frees nothing the chain uses and reports the error.
    ~TdmPlayer() override;

    void Init();
    void Deinit();
    // Frees the module; EFinalizationError "Finalization not performed." before Deinit
    // (nothing freed).
    void Destroy();
    bool Deinitialized() const { return FDeinit; }

    void DoUpdateAutoAmp();
    TScheduleCmdRes ExecCmd(const QString &ACmd, int32_t AIdx);
    void SetPlaylistResumePoint(bool bEmpty);
    // Runs the resume procedure on the main playback.
    void ResumeLastPlayback();
    // A stopped main playback goes on after the last played row of its playlist.
    void ContinueAfterAiredRows();
    // "autoexec.ini": AResumeProc runs for "resumeplaylist", and for "startplaylist" after
    // the guard restarted the player.
    void ProcessAutoexecFile(const std::function<void()> &AResumeProc, bool AAfterGuardRestart = false);

    // False (and the reason in the main log) when no main window is registered.
    bool ExitProgram();
    bool ShowMainWindow();
    // Terminates the guard handed over by SetWatchdogProcess; nothing without one.
    static void KillWatchdogProcess();

    // Statistics-database errors: one report a minute, the first always. Any thread.
    void ReportStatsDatabaseError(const QString &AMessage);

    // The hidden window's handle; 0 once it is freed.
    static uint64_t VcWndHandle() { return GetVcWndHandle(); }
    static uint64_t GetVcWndHandle();

    vc::IPlaybackControlLink *PlaybackControlLink() const { return FControlLink; }

    // The millisecond tick (the system's monotonic clock unless a test sets its own).
    std::function<int64_t()> TickCount;

    // Timers; their handlers are set with SetTimerHandler by the parts that own them.
    QTimer tmrDeviceChecker;
    QTimer tmrTZSync;
    QTimer tmrEncoderTitleUpdate;
    QTimer tmrEncoderSetTitle;
    QTimer tmrUpdateTrackInfo;
    QTimer tmrEqInit;
    QTimer tmrSchedulerOn;
    QTimer tmrMisc;
    QTimer tmrResumePoint; // the main playback's resume point, each second it plays
    // An exception in AHandler is reported, not passed to the event loop.
    void SetTimerHandler(QTimer &ATimer, std::function<void()> AHandler);

    // ---- housekeeping (dm_player_housekeeping.cpp) -------------------------------------
    // The title timers send through the stream titles below (vc::NowPlayingService; absent,
    // nothing is sent); the track-information refresh reloads the main playback's item.

    // Plays or deletes the scheduled items of the main playback's current playlist whose
    // maximum wait has run out; at most 7501 items a call. The main window calls it every
    // 600 ms.
    void SchedulerCheckQueue();
    int32_t ScheduleCheckPos() const { return FScheduleCheckPos; }
    // The title-update timer from the player settings: periodic titles only (type 1) and
    // only with a period above 0.
    void SetEncoderTitleUpdateTimer();
    // Each playlist tab's queue mode and hour markers onto its frame's playlist.
    void SyncPlaylistOptions();
    // Scheduler on, manual off (the commands' host does it; see playout_wiring.cpp).
    void SwitchSchedulerOn();
    // The timers' handlers, connected at creation.
    void tmrDeviceCheckerTimer();
    void tmrTZSyncTimer();
    void tmrEncoderTitleUpdateTimer();
    void tmrEncoderSetTitleTimer();
    void tmrUpdateTrackInfoTimer();
    void tmrEqInitTimer();
    void tmrSchedulerOnTimer();
    void tmrMiscTimer();
    void tmrResumePointTimer();
    // The station clock of the queue check and the clock of the stall check (counting as
    // GetLastDeviceDataTick does); tests set their own.
    TGetCurrentTime QueueClock;
    std::function<int64_t()> DeviceCheckTickCount;
    // ---- end of housekeeping -----------------------------------------------------------

    // Tray clicks, for the window handlers that own them.
    vc::Signal<> OnTrayClick;
    // The relay's titles and state changes (0 activated, 1 deactivated, 2 connected,
    // 3 disconnected), installed by Init for the handlers that own them.
    vc::SignalOf<void(const QString &ATitle)> OnRelayTitle;
    vc::SignalOf<void(int AState)> OnRelayStateChanged;

    // ---- stream titles, now playing, relay events (dm_player_titles.cpp) ----
    // Main thread unless said otherwise. The title state lives for the program run.
    // Sets and sends a manual title; from another thread it is queued to the main thread.
    static void DoSetCastTitle(const QString &ATitle);
    static bool CanSendCurrentTitle(TPlayback *APlayback);
    static bool CanSendItemTitle(const TPlaylistItem *AItem);
    // The title AItem would get; sends nothing and keeps the format rotation.
    static QString GetItemCastTitle(const TPlaylistItem *AItem);
    static void UpdateCastTitle(TPlaylistItem *AItem, TPlayback *APlayback, bool AStoreOnly);
    // AFlags bit 0: a relay is active (store only); bit 1: even when the title may not be sent.
    static void UpdateTitleAndExportNowPlaying(TPlaylistItem *AItem, int AFlags);
    static void RefreshCurrentCastTitle();
    static void UpdateCurrentArtwork();
    static void AddCurrentTrackToPlayedTracks();
    // The relay's title and state handlers (connected to OnRelayTitle/OnRelayStateChanged by
    // Init). A state change off the main thread raises.
    static void RelayTitleReceived(const QString &ATitle);
    static void RelayStateReceived(int AState);
    static QString CurrentCastTitle();
    // The stream title set by hand (DoSetCastTitle); the playback control clears it when a
    // track starts.
    static QString ManualCastTitle();
    static void SetManualCastTitle(const QString &ATitle);
    static int CastTitleFormatIndex();
    // ---- display texts, extra outputs, silence detector, listeners (dm_player_outputs.cpp) ----
    static QString GetItemDisplayTitle(const TPlaylistItem *AItem, const TPlaylist *APlaylist, TPlayback *APlayback);
    static int CountChar(const QString &S, QChar C);
    // Opens output device slot AIndex for an extra player: AChannel becomes its mixer stream
    // (kept when given), 0 for a slot fed from the main mixer, or the invalid handle on an
    // error (reported; with ARaise the message box is left out).
    static void InitPlayerOutputDevice(uint32_t &AChannel, uint64_t AWnd, int AIndex, bool ARaise);
    // Makes or frees the silence detector on the main mixer as the profile says.
    static void UpdateSilenceDetector();
    static TSilenceDetector *SilenceDetector();
    // Frees the detector whatever the profile says (Deinit, before the main playback goes).
    static void FreeSilenceDetector();
    static void UpdateCurrentTrackListeners();
    // ---- end of titles and outputs ----

private:
    void InstallHousekeeping(); // dm_player_housekeeping.cpp
    void StartScreenSaverInhibit();
    void StopScreenSaverInhibit();

    bool FDeinit = false;
    bool FInCheckQueueTimer = false;
    int32_t FScheduleCheckPos = 0;
    int32_t FMiscTicks = 0; // tmrMisc's ticks, for the every-tenth-tick clean-up
    // The tick of the last reported statistics error; FStatsErrorSeen false until the first.
    std::atomic<int64_t> FStatsErrorLastTick{0};
    std::atomic<bool> FStatsErrorSeen{false};
    vc::IPlaybackControlLink *FControlLink = nullptr;
    std::unique_ptr<TRelayHost> FRelayHost;
    std::shared_ptr<std::atomic<uint32_t>> FScreenSaverCookie;
    std::vector<vc::ScopedConnection> FConnections;
};

// The objects the module makes, reached by the rest of the player; null when absent.
extern TPlaybackControl *PlaybackControl;
extern TVcWndProc *VcWndProc;
extern TAudio *Audio;
extern TPlayback *MainPlayback;
// The main output's DSP chain; set by the main window's start-up (null until then).
extern TDSPManager *MainDSPManager;
// 0 a user's request, 1 ExitProgram, 2 the tray menu's "Exit".
extern int CloseReason;
// The automatic-gain parameters DoUpdateAutoAmp applies.
TFXParams &AutoAmpParams();
// After a start: APlayback takes the automatic-gain parameters, and a local file its
// engine plays gets the gain's prescan when the profile asks for one (never a stream,
// line input, video or CD track).
void UpdateAutoAmpAfterStart(TPlayback *APlayback);

void SetPlayerForm(IPlayerForm *AForm);
IPlayerForm *GetPlayerForm();

// The guard process the main window started (its handle) or was handed (its id): taken
// only when the process runs the guard program ("vellacast_guard"); false (and nothing
// kept) otherwise. An invalid handle or 0 forgets it.
bool SetWatchdogProcess(const vc::ProcessHandle &AGuard);
bool SetWatchdogProcess(qint64 APid);
// Its process id, 0 when none.
qint64 WatchdogProcessId();
// True while the guard handed over runs; false when none is held or it has ended.
bool WatchdogProcessRunning();
// The guard learns the data folder from this variable, and leaves in that folder the report
// of a player that keeps ending at its start (the guard's own header names the same two).
inline constexpr char GuardDataFolderVariable[] = "VELLACAST_DATA_FOLDER";
inline constexpr char GuardReportFileName[] = "watchdog_report.txt";
