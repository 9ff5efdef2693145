#pragma once
// What the text commands (vc::ExecCmd) reach of the player. The data module implements
// ICommandHost; the services of other rooms come back as small interfaces, nullptr while
// the room that fills one is not there (a command then answers an error, never a silent
// success). Everything here is called on the main thread.
#include "core/services.h" // TAddInfoStorageType

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QTimer;
class TAudio;
class TPlayback;
class TPlayerIni;
class TProfileStd;

namespace vc {

// Kinds of main-log lines.
enum class TCmdLogKind { rtSystem, rtError, rtScheduler, rtPlayback };

// Whether a stop moves the playlist selection on.
enum class TStopSelection { msAlways, msWhenPlaying, msNone };

// The playback control of the main window's playlists, without its widgets.
class ICmdPlaybackControl
{
public:
    virtual ~ICmdPlaybackControl();
    virtual void DoStop(TStopSelection AMoveSelection, int32_t AFadeLen) = 0;
    // Toggles pause; -1 is the pause fade of the settings.
    virtual void DoPause(int32_t AFadeLen) = 0;
    virtual void DoStartPlayback(int32_t AIndex, int32_t AFadeLen) = 0;
    // Loads the M3U file into the frame of the main playback's current playlist (report on,
    // no shuffle); false when it did not load.
    virtual bool LoadCurrentPlaylist(const QString &AFileName) = 0;
};

// The scheduler's state and event list.
enum class TSchedulerOnState { cbUnchecked, cbChecked, cbGrayed };

class ICmdScheduler
{
public:
    virtual ~ICmdScheduler();
    // Also stops the host's scheduler-on timer.
    virtual void SetSchedulerOn(TSchedulerOnState AValue) = 0;
    virtual void SetManual(bool AValue) = 0;
    // Comma lists of group or event names.
    virtual void SetEventGroupsEnabled(const QString &AList, bool AEnabled) = 0;
    virtual void SetEventsEnabledByName(const QString &AList, bool AEnabled) = 0;
    virtual void RunEventByName(const QString &AName) = 0;
};

// A program the commands start: the path and its arguments, never a shell line.
struct TCmdProgram
{
    QString Program;
    QStringList Args;
};

// The scheduler's command procedures; each takes the whole command text.
class ICmdCommandServices
{
public:
    virtual ~ICmdCommandServices();
    // Playlist picked from the command's folder; empty when none.
    virtual QString PickRandomPlaylist(const QString &ACmd, int32_t AEventIdx) = 0;
    // File chosen by a getfile command; empty when the folder has none.
    virtual QString ProcessGetfileCommand(const QString &ACmd) = 0;
    // Starts the program on a worker; AIsListsmith makes it wait for the generator and
    // report its exit code with the preset name.
    virtual void ProcessRunCommand(const TCmdProgram &AProgram, bool AIsListsmith, const QString &APresetName) = 0;
    virtual void ProcessSendCommand(const QString &ACmd) = 0;
    virtual void RunSeriesCommand(const QString &ACmd) = 0;
    virtual void RunWeatherCommand(const QString &ACmd) = 0;
    virtual void RunAutoIntroCommand(const QString &ACmd) = 0;
    virtual void RunEqPresetCommand(const QString &ACmd) = 0;
    virtual void RunDSPCommand(const QString &ACmd) = 0;
    // "com<N> dtr" / "com<N> txd".
    virtual void SetComPortLine(const QString &AText, bool AOn) = 0;
    // Stops the DTMF checker and starts it again on PlayerIni.DTMFSource when needed.
    virtual void RestartDTMFChecker() = 0;
    // Runs the playlist generator on a worker, waits for it and hands the playlist in
    // AOutFile over to the scheduler event at AEventIdx (-1: none).
    virtual void StartPlaylistGenerator(const TCmdProgram &AProgram, const QString &APreset,
                                        uint32_t ANumber, const QString &AOutFile, int32_t AEventIdx) = 0;
};

// Stream outputs; the caller holds the broadcast-settings lock.
class ICmdBroadcast
{
public:
    virtual ~ICmdBroadcast();
    virtual void StartBroadcastOutput(int32_t AIndex) = 0;
    virtual void StopBroadcastOutput(int32_t AIndex) = 0;
    virtual void UpdateEncoderSource() = 0;
    virtual void ResetOutputSplitChannel(int32_t AIndex) = 0;
};

// The stream archive recorders.
enum class TArchiveRecorder { StreamArchive, PushStreamArchive };

// The stream archive recorders and the playlist renderer.
class ICmdArchive
{
public:
    virtual ~ICmdArchive();
    virtual void SetArchiveMode(TArchiveRecorder ARecorder, bool ARecord, bool AResetErrCnt, bool ASplit) = 0;
    // ADurationMs -1: no limit.
    virtual void SetStreamArchiveParams(const QString &AFileName, int64_t ADurationMs) = 0;
    // True while the recorder records.
    virtual bool GetArchiveState(TArchiveRecorder ARecorder) = 0;
    // Renders the active tab's playlist in the background; its reports go to the main log
    // as "renderplaylist: " lines (the renderer outlives the command). May raise.
    virtual void RenderPlaylist(int32_t ARate, int32_t AChans, int32_t ABitrate, int32_t AFormatIndex,
                                const QString &AFileName) = 0;
};

// Logs, backups, rendering and background jobs.
class ICmdJobs
{
public:
    virtual ~ICmdJobs();
    virtual void RunMakeLibraryCommand(const QString &AArgs) = 0;
    virtual void StartDownload(const QString &ACmd) = 0;
    // The data folder zipped into AFileName, no progress window.
    virtual void SettingsBackupCreate(const QString &AFileName) = 0;
    // Online copy of the local track database.
    virtual void DatabaseBackup(const QString &AFileName) = 0;
};

// Cast title, silence detector, overlays and the remote-control server.
class ICmdPlayerServices
{
public:
    virtual ~ICmdPlayerServices();
    virtual void DoSetCastTitle(const QString &ATitle) = 0;
    virtual void UpdateSilenceDetector() = 0;
    // False when no overlay manager exists (nothing was stopped).
    virtual bool CloseAllOverlays() = 0;
    // False when the server's switch is not there.
    virtual bool SetRemoteControlEnabled(bool AOn) = 0;
};

class ICommandHost
{
public:
    virtual ~ICommandHost();

    virtual TPlayback *MainPlayback() = 0;
    virtual TAudio *Audio() = 0;
    virtual TProfileStd &Profile() = 0;
    virtual TPlayerIni &PlayerIni() = 0;
    // Where the track database is kept (the system settings).
    virtual TAddInfoStorageType TrackStorage() = 0;
    // The folder of the running program, ending with a "/"; the companion programs lie there.
    virtual QString ProgramFolder() = 0;
    // The main window's message endpoint id, handed to companion programs as -player=.
    virtual uint64_t PlayerEndpointId() = 0;

    // Sets AutoAmpParams.AutoAmpOn and applies it.
    virtual void SetAutoAmpOn(bool AOn) = 0;
    virtual void SetPlaybackStartOnConnectArmed(bool AArmed) = 0;
    // The timer that switches the scheduler on again.
    virtual QTimer &SchedulerOnTimer() = 0;

    // A line of the main log.
    virtual void WriteLog(const QString &AText, TCmdLogKind AKind) = 0;
    // An error for the operator's event log.
    virtual void ReportError(const QString &AText) = 0;
    // Tells the main window (when one is registered); it may set AErrMsg.
    virtual void AfterExecCmd(const QString &ACmd, int32_t ACode, QString &AErrMsg) = 0;

    virtual ICmdPlaybackControl *PlaybackControl() = 0;
    virtual ICmdScheduler *Scheduler() = 0;
    virtual ICmdCommandServices *CommandServices() = 0;
    virtual ICmdBroadcast *Broadcast() = 0;
    virtual ICmdJobs *Jobs() = 0;
    virtual ICmdArchive *Archive() = 0;
    virtual ICmdPlayerServices *PlayerServices() = 0;
};

} // namespace vc
