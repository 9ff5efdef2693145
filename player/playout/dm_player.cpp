#include "player/playout/dm_player.h"

#include "player/playout/vc_artworkupdate.h"

#include "audio/audio_main.h"
#include "audio/autogain_autoamp.h"
#include "audio/engine_bass.h"
#include "audio/vc_dspmanager.h"
#include "audio/engine_linein.h"
#include "audio/relay_relay.h"
#include "audio/suinput.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/startuplog.h"
#include "core/suthreadutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/reporting.h"
#include "platform/winapi/process.h"
#include "player/playout/playerrelayhost.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_tracklist.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFileInfo>


TPlaybackControl *PlaybackControl = nullptr;
TVcWndProc *VcWndProc = nullptr;
TAudio *Audio = nullptr;
TPlayback *MainPlayback = nullptr;
int CloseReason = 0;

namespace {

TdmPlayer::TPlaybackControlFactory GControlFactory;
TdmPlayer::TExecCmdHook GExecCmdHook;
// Keeps the playback control alive between creation and Deinit.
std::shared_ptr<TPlaybackControl> GControlHolder;
IPlayerForm *GPlayerForm = nullptr;

// The guard, held by a process descriptor taken when it was handed over, so that a pid
// reused by another program is never signalled.
vc::ProcessHandle GWatchdog;

constexpr auto kGuardProgram = "vellacast_guard";

bool RunsGuardProgram(qint64 APid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(APid)).symLinkTarget();
    return !exe.isEmpty() && QFileInfo(exe).fileName() == QLatin1String(kGuardProgram);
}

TFXParams GAutoAmpParams;

QString ExceptionText(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

vc::IPlayerWindow *PlayerWindow()
{
    return dynamic_cast<vc::IPlayerWindow *>(GPlayerForm);
}

} // namespace

// ---------------------------------------------------------------- module

void TdmPlayer::SetPlaybackControlFactory(TPlaybackControlFactory AFactory)
{
    GControlFactory = std::move(AFactory);
}

void TdmPlayer::SetExecCmdHook(TExecCmdHook AHook)
{
    GExecCmdHook = std::move(AHook);
}

bool TdmPlayer::HasPlaybackControlFactory() { return bool(GControlFactory); }
bool TdmPlayer::HasExecCmdHook() { return bool(GExecCmdHook); }

TdmPlayer::TdmPlayer(QObject *AOwner) : QObject(AOwner)
{
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("dmPlayer"));
    TickCount = [] {
        QElapsedTimer t;
        t.start();
        return t.msecsSinceReference();
    };

    // 1. The station clock of the main playback.
    TGetCurrentTime stationClock = [] { return NowInTimeZone(); };

    // 2. Components.
    tmrDeviceChecker.setInterval(45000);
    tmrTZSync.setInterval(5000);
    const TPlayerIni *pi = PlayerIni();
    tmrEncoderTitleUpdate.setInterval(1000 * qMax(1, pi ? pi->BroadcastTitleUpdatePeriod : 30));
    tmrEncoderSetTitle.setInterval(5000);
    tmrUpdateTrackInfo.setInterval(500);
    tmrEqInit.setInterval(1000);
    tmrSchedulerOn.setInterval(1000);
    tmrMisc.setInterval(10000);
    tmrResumePoint.setInterval(1000);
    tmrDeviceChecker.start();
    tmrMisc.start();
    tmrResumePoint.start();

    // 3. The playback control.
    if (GControlFactory) {
        TPlaybackControlParts parts = GControlFactory(*this);
        GControlHolder = parts.Control;
        PlaybackControl = parts.Control.get();
        FControlLink = parts.Link;
    }

    // 4. The hidden window.
    VcWndProc = new TVcWndProc(this);

    WriteStartupLog(QStringLiteral("Init P audio"));
    Audio = new TAudio(SystemIni(), [](const QString &S) { ReportPlaybackError(S); }, PlayerIni());

    WriteStartupLog(QStringLiteral("Init P input"));
    Audio->InitInputs();

    WriteStartupLog(QStringLiteral("Init P audio mixer"));
    Audio->InitMixer();

    // TAudio runs its own stream reader whenever no output has a sound device.
    WriteStartupLog(QStringLiteral("Init P stream reader"));

    WriteStartupLog(QStringLiteral("Init P playback"));
    if ((pi && pi->PlaybackDebugLog) || QFileInfo::exists(UsrDir() + QStringLiteral("playbacklog")))
        TPlayback::EnableDebugLog(UsrDir() + QStringLiteral("Log"));

    MainPlayback = new TPlayback(Audio->MusicMixer(), Audio->MainMixer(), &CommonTrackList(), stationClock);
    MainPlayback->Name = QStringLiteral("Main");
    Microphone = new TMicrophone;
    MainPlayback->SetMicrophone(Microphone);
    MainPlayback->SetPlayerSettings(pi);
    TPlaybackEngineLineIn::SetInputManager(Audio);
    FConnections.emplace_back(
        MainPlayback->OnReportEvent.connect([](const QString &AMsg, int AKind) { ReportPlayback(AMsg, AKind); }));
    if (FControlLink)
        FControlLink->SetMainPlayback(MainPlayback);

    MainPlayback->ExternalProcs().ExecCmd = [this](const QString &ACmd, int32_t AIdx) { return ExecCmd(ACmd, AIdx); };
    MainPlayback->ExternalProcs().GetFileAllowDelete = [](const QString &S) {
        if (vc::ISchedulerService *s = vc::SchedulerService())
            s->MarkGetfileItemPlayed(S);
    };
    MainPlayback->ExternalProcs().IsSecondary = false;
    FConnections.emplace_back(OnEngineStopped.connect([](TPlaybackEngine *) {
        if (vc::ISchedulerService *s = vc::SchedulerService())
            s->ProcessPlayedGetfileItems();
    }));
    if (vc::ISchedulerService *s = vc::SchedulerService())
        s->SetDTMFPlayback(MainPlayback);
    // A paused track is still on air: the last played one is the track before it.
    SetPlayedHistoryOnAir([] {
        const TPlaybackState s = MainPlayback ? MainPlayback->PlaybackState() : TPlaybackState::psNone;
        return s == TPlaybackState::psPlay || s == TPlaybackState::psPause;
    });
    FRelayHost = std::make_unique<TPlayerRelayHost>();
    SetRelayHost(FRelayHost.get());

    Audio->InitMainOutputs(-1);
    WriteStartupLog(QStringLiteral("Audio Init done"));

    // Format plug-ins cannot be loaded here: the decoder reads every format itself.
    WriteStartupLog(QStringLiteral("Loading plugins"));
    WriteStartupLog(QStringLiteral("Done loading plugins"));

    WriteStartupLog(QStringLiteral("Loading played tracks"));
    LoadPlayedTracks();

    WriteStartupLog(QStringLiteral("TrackList state"));
    CommonTrackList().LoadState();

    InstallHousekeeping();
}

TdmPlayer::~TdmPlayer()
{
    if (!FDeinit) {
        // Freed by its owner without Deinit: the chain may still be in use, so it stays.
        ReportPlaybackError(QStringLiteral("Finalization not performed."));
        return;
    }
    if (VcWndProc) {
        TVcWndProc *w = VcWndProc;
        VcWndProc = nullptr;
        delete w;
    }
}

void TdmPlayer::Destroy()
{
    if (!FDeinit)
        throw EFinalizationError(QStringLiteral("Finalization not performed."));
    delete this;
}

void TdmPlayer::Init()
{
    VC_ASSERT_MAIN_THREAD();
    // Runs from the main window's show handler: nothing may escape into the event loop.
    try {
        const TSystemIni *sys = SystemIni();
        const TPlayerIni *pi = PlayerIni();
        if (sys && sys->DisableScreensaver) {
            StartScreenSaverInhibit();
            StartNoSleepThread(1);
        }
        SetReportWindow(GetVcWndHandle());
        if (Microphone)
            Microphone->SetWnd(GetVcWndHandle());
        SetRelayTitleCallback([this](const QString &ATitle) { OnRelayTitle(ATitle); });
        SetRelayStateCallback([this](int ACode) { OnRelayStateChanged(ACode); });
        FConnections.emplace_back(OnRelayTitle.connect([](const QString &ATitle) { RelayTitleReceived(ATitle); }));
        FConnections.emplace_back(OnRelayStateChanged.connect([](int AState) { RelayStateReceived(AState); }));
        if (QFileInfo::exists(UsrDir() + QStringLiteral("enablestreamwatchdog")))
            StreamWatchdogEnabled = true;
        if (vc::IStatsService *s = vc::StatsService())
            s->SetOnError([this](const QString &AMessage) { ReportStatsDatabaseError(AMessage); });
        TSuInput::SetErrorReportCallback([](const QString &S) { ReportPlaybackError(S); });
        if (vc::ISchedulerService *s = vc::SchedulerService())
            s->CreateSchedulerTimer();
        if (pi && !pi->ReadSuccessful)
            vc::WriteMainLog(QStringLiteral("Unable to load player settings: %1. Please restart Vellacast.")
                                 .arg(pi->ReadErrorText),
                             vc::rtError);
        if (sys && !sys->ReadSuccessful)
            vc::WriteMainLog(QStringLiteral("Unable to load system settings: %1. Please restart Vellacast.")
                                 .arg(sys->ReadErrorText),
                             vc::rtError);
        const QString initError = GetSettingsInitError();
        if (!initError.isEmpty())
            vc::WriteMainLog(initError, vc::rtError);
        CommonTrackList().SetSerialNumberCallback([](int32_t &ASerial) { ASerial = GetPlayedTracksAddCount(); });
        tmrEqInit.start();
        WriteStartupLog(QStringLiteral("Init stats database"));
        if (vc::IStatsService *s = vc::StatsService())
            s->Start();
    } catch (const std::exception &e) {
        ReportPlaybackError(QStringLiteral("Start-up: %1").arg(ExceptionText(e)));
    }
}

void TdmPlayer::Deinit()
{
    VC_ASSERT_MAIN_THREAD();
    if (FDeinit)
        return;
    try {
        StopNoSleepThread();
        StopScreenSaverInhibit();
        if (vc::IStatsService *s = vc::StatsService()) {
            s->SetOnError(nullptr);
            s->Stop();
        }
        CommonTrackList().SaveState(false);
        // Artwork reads still running finish here; their pictures are dropped.
        vc::FinishArtworkUpdates();
        SetRelayTitleCallback(nullptr);
        SetRelayStateCallback(nullptr);
        SetRelayHost(nullptr);
        if (MainPlayback)
            TPlayback::Shutdown();
        FConnections.clear();
        // The silence detector watches the main playback and the main mixer: it goes first.
        FreeSilenceDetector();
        SetPlayedHistoryOnAir(nullptr);
        if (vc::ISchedulerService *s = vc::SchedulerService())
            s->SetDTMFPlayback(nullptr);
        FControlLink = nullptr;
        // The window's tabs outlive the control: they must not reach it afterwards.
        if (PlaybackControl && PlaybackControl->PageControl())
            PlaybackControl->PageControl()->PlaybackControlGone();
        PlaybackControl = nullptr;
        GControlHolder.reset();
        if (MainPlayback)
            MainPlayback->SetMicrophone(nullptr);
        if (Microphone) {
            // before the engine: it gives its channel back to the engine's input
            TMicrophone *m = Microphone;
            Microphone = nullptr;
            delete m;
        }
        if (MainPlayback) {
            TPlayback *p = MainPlayback;
            MainPlayback = nullptr;
            delete p;
        }
        TPlaybackEngineLineIn::SetInputManager(nullptr);
        // The chains' processors sit on the engine's channels: they go first. Their
        // items keep their states for the next start.
        for (TDSPManager *m : TDSPManager::Managers()) {
            const bool muted = m->ChangeMuted();
            m->SetChangeMuted(true);
            for (int i = 0; m->DSPList() && i < m->DSPList()->Count(); ++i)
                m->StopDSP(i);
            m->SetChangeMuted(muted);
        }
        if (Audio) {
            TAudio *a = Audio;
            Audio = nullptr;
            delete a;
        }
        SavePlayedTracks();
    } catch (const std::exception &e) {
        ReportPlaybackError(QStringLiteral("Shutdown: %1").arg(ExceptionText(e)));
    }
    SetReportWindow(0);
    FDeinit = true;
}

uint64_t TdmPlayer::GetVcWndHandle()
{
    return VcWndProc ? VcWndProc->Handle() : 0;
}

void TdmPlayer::DoUpdateAutoAmp()
{
    if (!MainPlayback)
        return;
    MainPlayback->UpdateAutoAmp(GAutoAmpParams);
    if (vc::IOverlayService *s = vc::OverlayService())
        s->UpdateAuxPlayersAutoAmp(GAutoAmpParams);
}

TScheduleCmdRes TdmPlayer::ExecCmd(const QString &ACmd, int32_t AIdx)
{
    TScheduleCmdRes res;
    if (!GExecCmdHook) {
        res.ErrMsg = QStringLiteral("Command execution is not available");
        return res;
    }
    try {
        return GExecCmdHook(*this, ACmd, AIdx);
    } catch (const std::exception &e) {
        res.ErrMsg = ExceptionText(e);
    }
    return res;
}

void TdmPlayer::SetPlaylistResumePoint(bool bEmpty)
{
    vc::SetPlaylistResumePoint(MainPlayback, FControlLink, bEmpty);
}

void TdmPlayer::ResumeLastPlayback()
{
    vc::ResumeLastPlayback(MainPlayback);
}

void TdmPlayer::ContinueAfterAiredRows()
{
    vc::ContinueAfterAiredRows(MainPlayback);
}

void TdmPlayer::ProcessAutoexecFile(const std::function<void()> &AResumeProc, bool AAfterGuardRestart)
{
    vc::ProcessAutoexecFile(MainPlayback, FControlLink, AResumeProc, AAfterGuardRestart);
}

bool TdmPlayer::ExitProgram()
{
    vc::IPlayerWindow *w = PlayerWindow();
    if (!w) {
        vc::WriteMainLog(QStringLiteral("Exit: no main window is open"), vc::rtError);
        return false;
    }
    CloseReason = 1;
    w->CloseMainWindow();
    return true;
}

bool TdmPlayer::ShowMainWindow()
{
    vc::IPlayerWindow *w = PlayerWindow();
    if (!w)
        return false;
    if (w->IsMainWindowMinimized())
        w->MinimizeApplication();
    w->RestoreApplication();
    return true;
}

void TdmPlayer::KillWatchdogProcess()
{
    if (!GWatchdog.IsValid())
        return;
    // The handle pins the process; the program is checked again in case it exec'd since.
    if (RunsGuardProgram(GWatchdog.Pid()))
        GWatchdog.Terminate(false);
    GWatchdog.Close();
}

void TdmPlayer::ReportStatsDatabaseError(const QString &AMessage)
{
    const int64_t now = TickCount ? TickCount() : 0;
    const bool first = !FStatsErrorSeen.exchange(true);
    if (!first && now - FStatsErrorLastTick.load() <= 60000)
        return;
    FStatsErrorLastTick = now;
    ReportPlaybackError(QStringLiteral("Stats database error: ") + AMessage);
}

void TdmPlayer::SetTimerHandler(QTimer &ATimer, std::function<void()> AHandler)
{
    QObject::disconnect(&ATimer, &QTimer::timeout, nullptr, nullptr);
    if (!AHandler)
        return;
    QObject::connect(&ATimer, &QTimer::timeout, this, [AHandler] {
        try {
            AHandler();
        } catch (const std::exception &e) {
            ReportPlaybackError(QStringLiteral("Timer: %1").arg(ExceptionText(e)));
        }
    });
}

void TdmPlayer::StartScreenSaverInhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    call << QStringLiteral("Vellacast") << QStringLiteral("Keeping the station on air");
    auto cookie = std::make_shared<std::atomic<uint32_t>>(0);
    FScreenSaverCookie = cookie;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [cookie](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid())
            *cookie = reply.value();
        w->deleteLater();
    });
}

void TdmPlayer::StopScreenSaverInhibit()
{
    if (!FScreenSaverCookie)
        return;
    const uint32_t cookie = FScreenSaverCookie->load();
    FScreenSaverCookie.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!cookie || !bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::NoBlock);
}

// ---------------------------------------------------------------- unit-level

TFXParams &AutoAmpParams()
{
    return GAutoAmpParams;
}

void UpdateAutoAmpAfterStart(TPlayback *APlayback)
{
    if (!APlayback)
        return;
    APlayback->UpdateAutoAmp(GAutoAmpParams);
    TPlaybackEngine *s = APlayback->MainStream();
    if (!s)
        return;
    const QString fn = s->FN();
    if (GAutoAmpParams.AutoAmpOn && vc::ProfileOrDefaults().AutoAmpUsePrescan && s->AutoAmp() &&
        s->Kind() == TPlayerKind::pkDefault && !fn.endsWith(QLatin1String(".cda"), Qt::CaseInsensitive) &&
        QFileInfo::exists(fn))
        s->AutoAmp()->Prescan(fn);
}

void SetPlayerForm(IPlayerForm *AForm)
{
    GPlayerForm = AForm;
}

IPlayerForm *GetPlayerForm()
{
    return GPlayerForm;
}

bool SetWatchdogProcess(const vc::ProcessHandle &AGuard)
{
    GWatchdog.Close();
    if (!AGuard.IsValid())
        return true;
    // Checked once the handle is held: from here on the id cannot name another process.
    if (!AGuard.IsRunning() || !RunsGuardProgram(AGuard.Pid()))
        return false;
    GWatchdog = AGuard;
    return true;
}

bool SetWatchdogProcess(qint64 APid)
{
    return SetWatchdogProcess(APid > 0 ? vc::ProcessHandle::Open(APid) : vc::ProcessHandle());
}

qint64 WatchdogProcessId()
{
    return GWatchdog.IsValid() ? GWatchdog.Pid() : 0;
}

bool WatchdogProcessRunning()
{
    return GWatchdog.IsValid() && GWatchdog.IsRunning();
}
