// The data module started on the no-sound device with the process's own settings: the
// start-up log, the second stage, the teardown and its guards.
#include "audio/audio_main.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/startuplog.h"
#include "core/systemini.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using playouttest::TKeptMainLog;

// The main window's side the module reaches.
struct TPlainWindow : vc::IPlayerWindow
{
    QStringList Calls;
    bool Minimized = false;
    void CloseMainWindow() override { Calls << QStringLiteral("close %1").arg(CloseReason); }
    bool IsMainWindowMinimized() const override { return Minimized; }
    void MinimizeApplication() override { Calls << QStringLiteral("minimize"); }
    void RestoreApplication() override { Calls << QStringLiteral("restore"); }
};

class DataModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        ASSERT_NE(SystemIni(), nullptr);
        playouttest::UseDecodingOutputs();
        SetStartupLogWriter([this](const QString &S) { Startup << S; });
        vc::SetMainLogService(&MainLog);
        QFile::remove(UsrDir() + QStringLiteral("playbacklog"));
    }
    void TearDown() override
    {
        if (Dm) {
            Dm->Deinit();
            Dm->Destroy();
        }
        vc::SetMainLogService(nullptr);
        SetStartupLogWriter(nullptr);
        TPlayback::DisableDebugLog();
        vc::SetPlaybackShutdown(false);
        vc::audiolib::SetManualClock(false);
        SetPlayerForm(nullptr);
    }
    void Create() { Dm = new TdmPlayer; }

    QStringList Startup;
    TKeptMainLog MainLog;
    TdmPlayer *Dm = nullptr;
};

} // namespace

TEST_F(DataModule, StartsOnTheNoSoundDeviceLoggingEveryStageInOrder)
{
    Create();
    // The units started along the way add lines of their own between these.
    const QStringList stages{"Init P audio",    "Init P input",          "Init P audio mixer",
                             "Init P stream reader", "Init P playback", "Audio Init done",
                             "Loading plugins", "Done loading plugins",   "Loading played tracks",
                             "TrackList state"};
    qsizetype at = 0;
    for (const QString &line : Startup)
        if (at < stages.size() && line == stages[at])
            ++at;
    EXPECT_EQ(at, stages.size()) << Startup.join(" | ").toStdString();
    EXPECT_EQ(Startup.first(), "Init P audio");
    ASSERT_NE(Audio, nullptr);
    ASSERT_NE(MainPlayback, nullptr);
    EXPECT_EQ(MainPlayback->Name, "Main");
    // No output has a sound device: the engine's own reader pulls the graph.
    EXPECT_TRUE(Audio->StreamReaderRunning());
    EXPECT_NE(TdmPlayer::VcWndHandle(), 0u);
    EXPECT_FALSE(Dm->tmrEqInit.isActive());
    EXPECT_TRUE(Dm->tmrDeviceChecker.isActive());
    EXPECT_EQ(Dm->tmrDeviceChecker.interval(), 45000);

    Dm->Init();
    EXPECT_EQ(Startup.last(), "Init stats database");
    EXPECT_TRUE(Dm->tmrEqInit.isActive());
    EXPECT_TRUE(MainLog.Lines.isEmpty()) << MainLog.Lines.join('\n').toStdString();
    // The hidden window is the report window now: reports reach the main log.
    ReportPlaybackError(QStringLiteral("'Main' Device init error"));
    ReportPlayback(QStringLiteral("Playlist loaded"), rkPlayback);
    EXPECT_EQ(MainLog.Lines, (QStringList{"0 'Main' Device init error", "1 Playlist loaded"}));

    Dm->Deinit();
    EXPECT_EQ(Audio, nullptr);
    EXPECT_EQ(MainPlayback, nullptr);
    const HWND wnd = TdmPlayer::VcWndHandle();
    EXPECT_TRUE(IsWindow(wnd));
    Dm->Destroy();
    Dm = nullptr;
    EXPECT_EQ(TdmPlayer::VcWndHandle(), 0u);
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(DataModule, TheMicrophoneLivesWithTheMainPlaybackAndTellsTheHiddenWindow)
{
    Create();
    ASSERT_NE(Microphone, nullptr);
    EXPECT_EQ(Microphone->Wnd(), 0u);
    Dm->Init();
    EXPECT_EQ(Microphone->Wnd(), TdmPlayer::VcWndHandle());
    Dm->Deinit();
    EXPECT_EQ(Microphone, nullptr);
}

TEST_F(DataModule, PlaybacklogFileSwitchesOnTheDebugLogWithTheSettingOff)
{
    const QString log = UsrDir() + QStringLiteral("Log/playbackdebug.log");
    QFile::remove(log);
    PlayerIni()->PlaybackDebugLog = false;
    Create();
    Dm->Deinit();
    Dm->Destroy();
    Dm = nullptr;
    EXPECT_FALSE(QFile::exists(log));

    ASSERT_TRUE(vctest::writeFile(UsrDir() + QStringLiteral("playbacklog"), QByteArray()));
    Create();
    EXPECT_TRUE(vctest::waitUntil([&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("PlaybackInit");
    }));
}

TEST_F(DataModule, SettingsThatFailedToLoadStandInTheMainLog)
{
    PlayerIni()->ReadSuccessful = false;
    PlayerIni()->ReadErrorText = QStringLiteral("line 3: bad value");
    SystemIni()->ReadSuccessful = false;
    SystemIni()->ReadErrorText = QStringLiteral("file is empty");
    Create();
    Dm->Init();
    PlayerIni()->ReadSuccessful = true;
    SystemIni()->ReadSuccessful = true;
    EXPECT_EQ(MainLog.Lines,
              (QStringList{"0 Unable to load player settings: line 3: bad value. Please restart Vellacast.",
                           "0 Unable to load system settings: file is empty. Please restart Vellacast."}));
    // Playout goes on: the chain is there.
    EXPECT_NE(MainPlayback, nullptr);
}

TEST_F(DataModule, DestroyBeforeDeinitRaisesAndKeepsTheHiddenWindow)
{
    Create();
    const HWND wnd = TdmPlayer::VcWndHandle();
    try {
        Dm->Destroy();
        FAIL() << "no exception";
    } catch (const EFinalizationError &e) {
        EXPECT_EQ(e.Message(), "Finalization not performed.");
    }
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_EQ(TdmPlayer::VcWndHandle(), wnd);
    EXPECT_NE(Audio, nullptr);
}

TEST_F(DataModule, StatsDatabaseErrorsAreReportedOnceAMinute)
{
    Create();
    int64_t now = 0;
    Dm->TickCount = [&now] { return now; };
    Dm->Init();
    QStringList reports;
    VcWndProc->SetHandler([&reports](HWND, UINT AMsg, WPARAM, LPARAM ALParam) -> LRESULT {
        if (AMsg == WM_REPORT_PLAYBACK)
            reports << vc::ReportMessageText(ALParam);
        return 0;
    });
    const struct
    {
        int64_t At;
        const char *Message;
    } cases[] = {{0, "first"}, {30000, "second"}, {61000, "third"}, {62000, "fourth"}, {121001, "fifth"}};
    for (const auto &c : cases) {
        now = c.At;
        Dm->ReportStatsDatabaseError(QString::fromLatin1(c.Message));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, (QStringList{"Stats database error: first", "Stats database error: third",
                                    "Stats database error: fifth"}));
}

TEST_F(DataModule, CommandsWithoutAnExecutorAnswerAnError)
{
    Create();
    TdmPlayer::SetExecCmdHook(nullptr);
    EXPECT_FALSE(Dm->ExecCmd(QStringLiteral("play"), -1).ErrMsg.isEmpty());
    // The main playback's commands reach the module's executor.
    QStringList seen;
    TdmPlayer::SetExecCmdHook([&seen](TdmPlayer &, const QString &ACmd, int32_t AIdx) {
        if (ACmd == QLatin1String("bad"))
            throw Exception(QStringLiteral("no such command"));
        seen << QStringLiteral("%1 %2").arg(ACmd).arg(AIdx);
        TScheduleCmdRes r;
        r.StrRes = QStringLiteral("done");
        return r;
    });
    EXPECT_EQ(MainPlayback->ExternalProcs().ExecCmd(QStringLiteral("stop"), 4).StrRes, "done");
    EXPECT_EQ(Dm->ExecCmd(QStringLiteral("bad"), 0).ErrMsg, "no such command");
    TdmPlayer::SetExecCmdHook(nullptr);
    EXPECT_EQ(seen, QStringList{"stop 4"});
}

TEST_F(DataModule, ExitAndShowReachTheMainWindowOnlyWhenOneIsRegistered)
{
    Create();
    CloseReason = 0;
    EXPECT_FALSE(Dm->ExitProgram());
    EXPECT_EQ(CloseReason, 0);
    EXPECT_FALSE(Dm->ShowMainWindow());

    TPlainWindow w;
    SetPlayerForm(&w);
    EXPECT_EQ(GetPlayerForm(), &w);
    EXPECT_TRUE(Dm->ExitProgram());
    w.Minimized = true;
    EXPECT_TRUE(Dm->ShowMainWindow());
    EXPECT_EQ(w.Calls, (QStringList{"close 1", "minimize", "restore"}));
    CloseReason = 0;
}

// The guard is terminated only when the process handed over runs the guard program;
// another program's id is refused, and with no guard nothing happens.
TEST(Watchdog, KillsOnlyTheGuardItWasHandedOver)
{
    ASSERT_TRUE(SetWatchdogProcess(0));
    TdmPlayer::KillWatchdogProcess(); // no guard: nothing

    QTemporaryDir dir;
    const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepPath.isEmpty());
    const QString guard = dir.filePath(QStringLiteral("vellacast_guard"));
    ASSERT_TRUE(QFile::copy(sleepPath, guard));
    QFile::setPermissions(guard, QFile::permissions(guard) | QFileDevice::ExeOwner);

    QProcess other;
    other.start(sleepPath, {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_FALSE(SetWatchdogProcess(other.processId()));
    EXPECT_EQ(WatchdogProcessId(), 0);
    TdmPlayer::KillWatchdogProcess();
    EXPECT_EQ(other.state(), QProcess::Running);

    QProcess g;
    g.start(guard, {QStringLiteral("60")});
    ASSERT_TRUE(g.waitForStarted());
    ASSERT_TRUE(SetWatchdogProcess(g.processId()));
    EXPECT_EQ(WatchdogProcessId(), g.processId());
    TdmPlayer::KillWatchdogProcess();
    ASSERT_TRUE(g.waitForFinished(10000)); // a bound against hangs only
    EXPECT_EQ(g.exitStatus(), QProcess::CrashExit); // ended by the signal
    EXPECT_EQ(g.exitCode(), SIGTERM);
    EXPECT_EQ(WatchdogProcessId(), 0);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

// A timer handler that throws is reported; the event loop and the other timers go on.
TEST_F(DataModule, TimerExceptionsAreReportedNotPassedOn)
{
    Create();
    Dm->Init();
    int ticks = 0;
    Dm->SetTimerHandler(Dm->tmrMisc, [] { throw Exception(QStringLiteral("boom")); });
    Dm->SetTimerHandler(Dm->tmrTZSync, [&ticks] { ++ticks; });
    Dm->tmrMisc.start(0);
    Dm->tmrTZSync.start(0);
    EXPECT_TRUE(vctest::waitUntil([&] {
        QCoreApplication::processEvents();
        return MainLog.Lines.contains(QStringLiteral("0 Timer: boom")) && ticks > 0;
    }));
    Dm->tmrMisc.stop();
    Dm->tmrTZSync.stop();
}

// The wiring the player installs: the module makes its playback control and runs text
// commands with itself as their host.
TEST_F(DataModule, WiredModuleMakesItsControlAndRunsCommands)
{
    vc::InstallPlayoutWiring();
    Create();
    ASSERT_NE(PlaybackControl, nullptr);
    ASSERT_NE(Dm->PlaybackControlLink(), nullptr);
    EXPECT_EQ(PlaybackControl->MainPlayback(), MainPlayback);

    // A command on the main playback: "stop" goes through the playback control.
    TScheduleCmdRes res = Dm->ExecCmd(QStringLiteral("stop"), -1);
    EXPECT_TRUE(res.ErrMsg.isEmpty()) << res.ErrMsg.toStdString();
    // A command whose room is not built answers an error, never a silent success.
    res = Dm->ExecCmd(QStringLiteral("scheduler on"), -1);
    EXPECT_FALSE(res.ErrMsg.isEmpty());
    // The stream-title command sets the module's title; each start arms the module's
    // track-information timer.
    res = Dm->ExecCmd(QStringLiteral("setcasttitle Live from B"), -1);
    EXPECT_TRUE(res.ErrMsg.isEmpty()) << res.ErrMsg.toStdString();
    EXPECT_EQ(TdmPlayer::CurrentCastTitle(), QStringLiteral("Live from B"));
    EXPECT_EQ(PlaybackControl->TrackInfoTimer, &Dm->tmrUpdateTrackInfo);
    // The connect flag the broadcasting part reads.
    vc::SetPlaybackStartOnConnectArmed(false);

    // The jobs the commands reach are those registered, and none until then.
    struct TArchiveSeen : vc::ICmdArchive
    {
        QList<bool> ArchiveModes;
        void SetArchiveMode(vc::TArchiveRecorder, bool ARecord, bool, bool) override { ArchiveModes << ARecord; }
        void SetStreamArchiveParams(const QString &, int64_t) override {}
        bool GetArchiveState(vc::TArchiveRecorder) override { return false; }
        void RenderPlaylist(int32_t, int32_t, int32_t, int32_t, const QString &) override {}
    } jobs;
    const bool archiveWasOn = PlayerIni()->StreamArchiveOn;
    EXPECT_EQ(Dm->ExecCmd(QStringLiteral("streamarchive on"), -1).ErrMsg, QStringLiteral("streamarchive: not available"));
    vc::SetCommandArchive(&jobs);
    EXPECT_TRUE(Dm->ExecCmd(QStringLiteral("streamarchive on"), -1).ErrMsg.isEmpty());
    EXPECT_EQ(jobs.ArchiveModes, QList<bool>{true});
    vc::SetCommandArchive(nullptr);
    PlayerIni()->StreamArchiveOn = archiveWasOn;

    TdmPlayer::SetPlaybackControlFactory(nullptr);
    TdmPlayer::SetExecCmdHook(nullptr);
}
