#include "player/station/vc_station.h"

#include "audio/audio_main.h"
#include "audio/relay_relay.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "data/tags_dbaccess.h"
#include "platform/winapi/oserror.h"
#include "platform/winapi/process.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlist_infoloader.h"
#include "playback/reporting.h"
#include "playback/scheduling.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/remote/vc_remotehost.h"
#include "player/reports/dm_stats.h"
#include "player/reports/vc_commandjobs.h"
#include "player/reports/vc_loudness.h"
#include "player/reports/vc_makelibrary.h"
#include "player/reports/vc_mainlog.h"
#include "player/reports/vc_streamarchive.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/scheduler/vc_sweepers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace vc {

namespace {

// A measurement still running when the audio engine goes would read through freed streams.
constexpr int DurationThreadStopWaitMs = 5000;
constexpr int TrackListLockWaitMs = 2000;

// A worker holding a track list's lock may be waiting for a hand-over to this thread: the
// hand-overs are served until every lock is free, for at most 2 s.
void WaitForTrackListLocks()
{
    QElapsedTimer t;
    t.start();
    while (CommonTrackList().TLCSLockCount() > 0 && t.elapsed() < TrackListLockWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace

TStation::TStation(TParts AParts) : FParts(AParts)
{
    FGuardCheckTimer.setInterval(2000);
    connect(&FGuardCheckTimer, &QTimer::timeout, this, [this] { CheckGuardProcess(); });
}

TStation::~TStation() { Stop(); }

void TStation::Start()
{
    VC_ASSERT_MAIN_THREAD();
    if (FDm)
        return;
    InstallPlayoutWiring();
    if (FParts == TParts::Whole) {
        // Both recorders; they record once the mixer graph exists and they are switched on.
        InstallStreamArchive();
    }
    FDm = new TdmPlayer;
    if (FParts == TParts::DataModuleOnly)
        return;
    // The listener statistics, sampled on the station clock; the data module starts them.
    FStats = new Tdm_stats;
    FStats->Init(PlayerIni(), [] { return NowInTimeZone(); }, UsrDir());
    SetStatsService(FStats);
    InstallSchedulerWiring(*FDm);
    // The commands' background jobs (library building, downloads, backups).
    InstallCommandJobs();
}

Tdm_stats *TStation::Stats() const { return FStats; }

void TStation::StartPlayout() { FDm->Init(); }

void TStation::StartPlugins(const std::function<void(QObject *)> &AShowForm, const QString &AConfirmText)
{
    InitPlugins(SystemIni(), UsrDir(), AppDir() + QStringLiteral("Plugins/"), nullptr, AShowForm, AConfirmText,
                uint64_t(FDm->GetVcWndHandle()));
}

TDSPManager *TStation::StartMainDSPChain()
{
    // The main output's chain lives as long as the program; its items start with the
    // profile. A later window of the same process binds it to that window's settings.
    if (!MainDSPManager)
        MainDSPManager = new TDSPManager(QStringLiteral("Main"));
    MainDSPManager->SetDSPList(PlayerIni() ? PlayerIni()->GetDSPList() : nullptr);
    MainDSPManager->SetWorkChannel(Audio ? Audio->MainMixerDSPChan() : 0);
    return MainDSPManager;
}

void TStation::StartBroadcaster()
{
    // The one set of stream outputs; from here the text commands and the remote API reach
    // them. Their source is the main mix or a line input.
    FBroadcaster = std::make_unique<TBroadcaster>();
    FBroadcaster->SetAudio(Audio, [] {
        const TPlayerIni *pl = PlayerIni();
        return pl ? pl->BroadcastSource : 0;
    });
    FBroadcaster->UpdateEncoderSource();
    // An output whose device did not open says so in the event log.
    ReportDeviceInitErrors(-1);
}

// Shown: the server runs when enabled, before the autorun file's commands may switch it.
void TStation::StartRemoteServer() { InstallRemoteWiring(*FDm); }

void TStation::StartBroadcastOutputs()
{
    // No output starts here: the window's finish starts those that were on. A locally muted
    // microphone is not in the main mix, so each output takes it separately.
    FBroadcaster->InitBroadcast(
        PlayerIni(), [](const QString &S) { ReportPlaybackError(S); }, AppDir(), UsrDir(), [] {
            const TSystemIni *sys = SystemIni();
            return sys && sys->MicLocalMute;
        });
    // The archive as it was left, unless it records only with the microphone on.
    if (const TPlayerIni *pl = PlayerIni(); pl && pl->SAKeepState && StreamArchive)
        StreamArchive->SetArchiveMode(pl->StreamArchiveOn && !pl->StreamArchiveMicOnly, true, false);
}

void TStation::StartWatchdogLink(const std::function<void()> &AResume)
{
    TSystemIni *sys = SystemIni();
    const bool on = sys && sys->IsWatchdog;
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("+?wdog_resume")) {
        // The guard that started us keeps watching; we only end it at our exit.
        FRestartedByGuard = true;
        bool ok = false;
        const qint64 pid = args.value(2).toLongLong(&ok);
        const bool held = SetWatchdogProcess(ok && pid > 0 ? pid : 0) && WatchdogProcessId() != 0;
        WriteRestartLog(QStringLiteral("Restarted by the watchdog (process %1)").arg(args.value(2)), rtSystem);
        if (AResume)
            AResume();
        if (held) {
            FGuardCheckTimer.start();
        } else if (on && ok && pid > 0) {
            // Gone before we could hold it: nothing would watch us.
            WriteRestartLog(QStringLiteral("The watchdog (process %1) is not running; it is started again").arg(pid),
                            rtError);
            StartGuardProcess();
        }
        return;
    }
    if (on)
        StartGuardProcess();
}

bool TStation::StartGuardProcess()
{
    ProcessHandle guard;
    ProcessOptions opt;
    opt.WorkDir = AppDir();
    opt.Environment = {QLatin1String(GuardDataFolderVariable) + QLatin1Char('=') + UsrDir()};
    const int err = StartProcessArgv(AppDir() + QStringLiteral("vellacast_guard"),
                                     {QString::number(CurrentProcessId()), QCoreApplication::applicationFilePath()},
                                     &guard, opt);
    if (err != 0) {
        WriteMainLog(QStringLiteral("Watchdog error: ") + SysErrorMessage(err), rtError);
        return false;
    }
    SetWatchdogProcess(guard);
    FGuardStartedMs = QDateTime::currentMSecsSinceEpoch();
    FGuardCheckTimer.start();
    return true;
}

void TStation::CheckGuardProcess()
{
    // None held: ended at the exit or for a restart, or never started.
    const qint64 pid = WatchdogProcessId();
    if (pid == 0) {
        FGuardCheckTimer.stop();
        return;
    }
    if (WatchdogProcessRunning())
        return;
    SetWatchdogProcess(0);
    TSystemIni *sys = SystemIni();
    if (!sys || !sys->IsWatchdog) {
        FGuardCheckTimer.stop();
        WriteMainLog(QStringLiteral("The watchdog (process %1) has ended; the player runs on unwatched "
                                    "(the watchdog is switched off)")
                         .arg(pid),
                     rtError);
        return;
    }
    // A guard that cannot stay up is not started again and again.
    constexpr int64_t QuickEndMs = 30000;
    constexpr int MaxQuickEnds = 3;
    const bool quick = FGuardStartedMs != 0 && QDateTime::currentMSecsSinceEpoch() - FGuardStartedMs < QuickEndMs;
    FGuardQuickEnds = quick ? FGuardQuickEnds + 1 : 0;
    if (FGuardQuickEnds >= MaxQuickEnds) {
        FGuardCheckTimer.stop();
        WriteMainLog(QStringLiteral("The watchdog (process %1) has ended %2 times soon after its start; "
                                    "the player runs on unwatched")
                         .arg(pid)
                         .arg(FGuardQuickEnds),
                     rtError);
        return;
    }
    WriteMainLog(QStringLiteral("The watchdog (process %1) has ended; it is started again").arg(pid), rtError);
    if (!StartGuardProcess())
        FGuardCheckTimer.stop();
}

void TStation::StartStatsReader()
{
    if (TPlayerIni *pl = PlayerIni())
        vc::StartStatsReader(pl);
}

void TStation::RunAutoexec(const std::function<void()> &AResume) { FDm->ProcessAutoexecFile(AResume, FRestartedByGuard); }

void TStation::StopInputs()
{
    if (Microphone)
        Microphone->Stop();
    StopDurationThread(DurationThreadStopWaitMs);
    StopRelay(true);
    if (!FDm->Deinitialized())
        FDm->SetPlaylistResumePoint(!MainPlayback || !MainPlayback->CurrentPlaylist() ||
                                    !MainPlayback->CurrentPlaylist()->CurrentTrack());
}

void TStation::StopOutputs()
{
    StopStatsReader();
    StopSweeperPreloadThreads();
    // No remote request reaches the player from here on.
    LeaveRemoteWiring();
    // The stream outputs stop (waiting at most 15 s for them) before the guard goes.
    TBroadcaster *b = TBroadcaster::Instance();
    if (b)
        b->StopAllOutputs();
    FGuardCheckTimer.stop();
    TdmPlayer::KillWatchdogProcess();
    if (b)
        b->FinishShutdown();
    // The recorders close their files (and sheets) while the mixers they read still exist.
    for (TStreamArchive *a : {StreamArchive, PushArchive})
        if (a)
            a->SetArchiveMode(false, true, false);
    FBroadcaster.reset(); // before the audio engine its source belongs to
    StopVisUpdate();
    SetProgramClosing();
    // A library job decodes with the audio engine: it sees the stop and ends here, long
    // before the engine goes.
    WaitForLibraryUpdates();
}

void TStation::StopSchedulerAndSave()
{
    FreeSchedulerTimer();
    if (TPlayerIni *pl = PlayerIni()) {
        TBroadcastLock lock;
        pl->Save(false);
    }
    UAC::WriteUsers();
    UAC::Finish();
    if (TSystemIni *sys = SystemIni())
        sys->Save();
    if (TPlayerIni *pl = PlayerIni(); pl && !pl->StoreScheduledTracks && MainPlayback && MainPlayback->CurrentPlaylist())
        ClearScheduledTracks(MainPlayback->CurrentPlaylist(), MainPlayback, TPlaylistScheduledTrackType::stAll);
}

void TStation::StopPlayout(const std::function<void()> &AWindowPlayers)
{
    if (MainPlayback)
        MainPlayback->ExternalProcs().Init({}, {});
    // The detector reads a line input of the audio engine.
    StopDTMFChecker();
    TdmPlayer::FreeSilenceDetector();
    if (AWindowPlayers)
        AWindowPlayers();
    if (!FDm->Deinitialized())
        FDm->Deinit(); // the main playback goes before the playlist it plays
    WriteMainLog(QStringLiteral("Exit"), rtSystem);
    WaitForTrackListLocks();
}

void TStation::DropBroadcaster()
{
    if (FBroadcaster)
        FBroadcaster->Shutdown();
    FBroadcaster.reset();
}

void TStation::Stop()
{
    if (!FDm)
        return;
    DropBroadcaster();
    FGuardCheckTimer.stop();
    if (FParts == TParts::Whole) {
        // The remote server and the commands are done: the library jobs, downloads and the
        // normalisation queue stop and are joined while the database is still open.
        RemoveCommandJobs();
        StopNormalizeQueue();
        RemoveSchedulerWiring();
        RemoveStreamArchive();
    }
    if (!FDm->Deinitialized())
        FDm->Deinit();
    FDm->Destroy();
    FDm = nullptr;
    if (FStats) {
        SetStatsService(nullptr);
        delete FStats;
        FStats = nullptr;
    }
    if (FParts == TParts::Whole) {
        // The playlists' loaders were stopped with the playback; they read the database.
        WaitForPlaylistInfoLoaders(5000);
        tagdb::SetConnectionNotice({});
    }
}

} // namespace vc
