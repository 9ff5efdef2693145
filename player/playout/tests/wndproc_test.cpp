// The hidden message window on a data module started on the no-sound device: its
// message table, the encoder connection cases, music ducking and the global hot keys
// on a private X server.
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "playback/streammanager.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_wndproc.h"
#include "testsupport/testutil.h"
#include "testsupport/xvfb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using playouttest::TKeptMainLog;

struct TMicWindow : vc::IPlayerWindow
{
    bool MicDown = false;
    void CloseMainWindow() override {}
    bool IsMainWindowMinimized() const override { return false; }
    void MinimizeApplication() override {}
    void RestoreApplication() override {}
    bool GetMicButtonState() const override { return MicDown; }
};

// The stream outputs stand in the broadcasting room, above this one: what was asked of them.
struct TOutputsSeen : vc::ICmdBroadcast
{
    QList<int> Stopped;
    void StartBroadcastOutput(int32_t) override {}
    void StopBroadcastOutput(int32_t AIndex) override { Stopped << AIndex; }
    void UpdateEncoderSource() override {}
    void ResetOutputSplitChannel(int32_t) override {}
};

struct TOverlaysSeen : vc::IOverlayService
{
    int TabUpdates = 0;
    void *AddOverlay(int) override { return nullptr; }
    void DelOverlay(void *) override {}
    int PlaylistVolume() const override { return 100; }
    void SlideStreamVolume(int, int) override {}
    void UpdateAuxPlayersAutoAmp(const TFXParams &) override {}
    void UpdateOverlayTabs() override { ++TabUpdates; }
    void CloseByDtmf(const QString &) override {}
    void CloseAll() override {}
};

class HiddenWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Dm = playouttest::StartWiredModule(MainLog);
        MainLog.Lines.clear();
        ASSERT_NE(PlaybackControl, nullptr);
        Wnd = TdmPlayer::VcWndHandle();
        ASSERT_NE(Wnd, 0u);
    }
    void TearDown() override
    {
        playouttest::StopWiredModule(Dm);
        vc::SetCommandBroadcast(nullptr);
        vc::SetOverlayService(nullptr);
        vc::SetPlaybackStartOnConnectArmed(true);
        SetPlayerForm(nullptr);
        PlayerIni()->StartPlaybackOnConnect = false;
    }
    // A playlist of two generated tracks as the main playback's current one.
    void LoadTracks()
    {
        for (int i = 0; i < 2; ++i) {
            const QString f = Dir.filePath(QStringLiteral("t%1.wav").arg(i));
            std::vector<float> s(8000 * 20);
            for (size_t j = 0; j < s.size(); ++j)
                s[j] = float(0.3 * std::sin(2 * M_PI * 440 * double(j) / 8000));
            ASSERT_TRUE(vctest::writeFloatWav(f, s, 1, 8000));
            TPlaylistAddParams p;
            Pl.AddTrack(f, p);
        }
        MainPlayback->SetCurrentPlaylist(&Pl);
    }
    TPlaybackState State() const { return MainPlayback->PlaybackState(); }
    // Posted as the encoder's start thread does; handled once the event loop runs.
    void Connect(int AOutput, bool AFailed = false)
    {
        ASSERT_TRUE(PostMessage(Wnd, WM_ENCODER_START_NOTICE, WPARAM(AOutput), AFailed ? 1 : 0));
        QCoreApplication::processEvents();
    }

    QTemporaryDir Dir;
    TKeptMainLog MainLog;
    TdmPlayer *Dm = nullptr;
    HWND Wnd = 0;
    TPlaylist Pl;
};

} // namespace

TEST_F(HiddenWindow, IsAWindowOfThisProcessOnly)
{
    EXPECT_TRUE(IsWindow(Wnd));
    EXPECT_EQ(VcWndProc->Wnd(), Wnd);
    EXPECT_EQ(FindWindow(QStringLiteral("TVcWndProc"), QString()), 0u);
    EXPECT_FALSE(QFile::exists(vc::ipc::WindowSocketPath(Wnd)));
    EXPECT_EQ(SendMessage(Wnd, WM_APP + 0x7777, 1, 2), 0); // not in the table: the default answer
}

TEST_F(HiddenWindow, ReportKindsGoToTheMainLogAsTheirLineTypes)
{
    const struct
    {
        int Kind;
        const char *Line; // nullptr: dropped
    } cases[] = {{0, "0 text"}, {1, "1 text"}, {2, "2 text"}, {3, "3 text"}, {4, nullptr}, {-1, nullptr}};
    for (const auto &c : cases) {
        MainLog.Lines.clear();
        ReportPlayback(QStringLiteral("text"), c.Kind);
        if (c.Line)
            EXPECT_EQ(MainLog.Lines, QStringList{QString::fromLatin1(c.Line)}) << c.Kind;
        else
            EXPECT_TRUE(MainLog.Lines.isEmpty()) << c.Kind;
    }
    EXPECT_EQ(vc::rtNone, 3);
}

TEST_F(HiddenWindow, EncoderConnectionsStartPlaybackOnlyOnceArmed)
{
    LoadTracks();
    TOutputsSeen outputs;
    vc::SetCommandBroadcast(&outputs);
    PlayerIni()->StartPlaybackOnConnect = true;
    vc::SetPlaybackStartOnConnectArmed(true);
    Dm->tmrEncoderSetTitle.stop();
    const QString connected1 = QStringLiteral("4 Connected to server! (output 1) ");

    // A failed start stops that output and nothing else: no line, no start, still armed.
    Connect(2, true);
    EXPECT_EQ(outputs.Stopped, QList<int>{2});
    EXPECT_TRUE(MainLog.Lines.isEmpty());
    EXPECT_EQ(State(), TPlaybackState::psNone);
    EXPECT_TRUE(vc::PlaybackStartOnConnectArmed());
    EXPECT_FALSE(Dm->tmrEncoderSetTitle.isActive());

    // The first connection starts playback from the first track and re-sends the title soon.
    Connect(0);
    EXPECT_EQ(MainLog.Lines, QStringList{connected1});
    EXPECT_EQ(State(), TPlaybackState::psPlay);
    EXPECT_EQ(Pl.CurrentTrackIndex(), 0);
    EXPECT_TRUE(Dm->tmrEncoderSetTitle.isActive());
    EXPECT_FALSE(vc::PlaybackStartOnConnectArmed());

    // A second output after it: logged, nothing started (playback stopped meanwhile).
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    QCoreApplication::processEvents();
    ASSERT_NE(State(), TPlaybackState::psPlay);
    Connect(1);
    EXPECT_EQ(MainLog.Lines.last(), "4 Connected to server! (output 2) ");
    EXPECT_NE(State(), TPlaybackState::psPlay);

    // After a "disconnect" of all outputs the next connection may start again; a paused
    // playback is unpaused.
    PlaybackControl->DoStartPlayback(0, 0);
    MainPlayback->Pause(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(State(), TPlaybackState::psPause);
    vc::SetPlaybackStartOnConnectArmed(true);
    Connect(0);
    EXPECT_EQ(State(), TPlaybackState::psPlay);
    EXPECT_FALSE(vc::PlaybackStartOnConnectArmed());

    // Already playing: nothing starts, yet the start is disarmed.
    vc::SetPlaybackStartOnConnectArmed(true);
    Connect(3);
    EXPECT_EQ(State(), TPlaybackState::psPlay);
    EXPECT_FALSE(vc::PlaybackStartOnConnectArmed());

    // With the option off an armed connection starts nothing and disarms too.
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    QCoreApplication::processEvents();
    PlayerIni()->StartPlaybackOnConnect = false;
    vc::SetPlaybackStartOnConnectArmed(true);
    Connect(0);
    EXPECT_NE(State(), TPlaybackState::psPlay);
    EXPECT_FALSE(vc::PlaybackStartOnConnectArmed());
    EXPECT_EQ(outputs.Stopped, QList<int>{2});
}

TEST_F(HiddenWindow, VoiceDucksTheMusicOnlyWithTheMicrophoneButtonDown)
{
    TSystemIni &sys = *SystemIni();
    const int oldFadeOut = sys.MicMusicFadeOut, oldFade = sys.MicMusicFade, oldVol = sys.MicMusicVol;
    sys.MicMusicFadeOut = 0; // whole ramps in one step, so one step shows the target
    sys.MicMusicFade = 0;
    sys.MicMusicVol = -15;
    TVolumeSlider *slider = MainPlayback->VolSliderMic();
    ASSERT_NE(slider, nullptr);
    TMicWindow form;

    // No main window, then the button up: nothing moves.
    for (bool registered : {false, true}) {
        SetPlayerForm(registered ? &form : nullptr);
        SendMessage(Wnd, WM_MIC_VOICE, 1, 0);
        EXPECT_FALSE(slider->Active());
        EXPECT_EQ(slider->Position(), 0);
    }

    form.MicDown = true;
    SendMessage(Wnd, WM_MIC_VOICE, 1, 0);
    slider->DoAdvanceSlider();
    EXPECT_EQ(slider->Position(), -15);
    ASSERT_TRUE(vctest::waitUntil([] { return MainPlayback->StreamMicAtt() == -15; }));
    SendMessage(Wnd, WM_MIC_VOICE, 0, 0);
    slider->DoAdvanceSlider();
    EXPECT_EQ(slider->Position(), 0);
    ASSERT_TRUE(vctest::waitUntil([] { return MainPlayback->StreamMicAtt() == 0; }));

    sys.MicMusicFadeOut = oldFadeOut;
    sys.MicMusicFade = oldFade;
    sys.MicMusicVol = oldVol;
}

TEST_F(HiddenWindow, WorkPostedForTheMainThread)
{
    TOverlaysSeen overlays;
    vc::SetOverlayService(&overlays);
    ASSERT_TRUE(PostMessage(Wnd, WM_UPDATE_OVERLAY_TABS, 0, 0));
    EXPECT_TRUE(vctest::waitUntil([&] { return overlays.TabUpdates == 1; }));

    // The next track after a relay ended: from the first track to the second, at once.
    LoadTracks();
    PlaybackControl->DoStartPlayback(0, 0);
    ASSERT_EQ(Pl.CurrentTrackIndex(), 0);
    ASSERT_TRUE(PostMessage(Wnd, WM_NEXT_TRACK_AFTER_RELAY, 0, 0));
    EXPECT_TRUE(vctest::waitUntil([&] { return Pl.CurrentTrackIndex() == 1; }));

    // The resume point is stored: the playing track.
    SystemIni()->IsWatchdog = true;
    QFile::remove(vc::ResumePlaybackIniFile());
    ASSERT_TRUE(PostMessage(Wnd, WM_STORE_RESUME_POINT, 0, 0));
    EXPECT_TRUE(vctest::waitUntil([&] { return QFile::exists(vc::ResumePlaybackIniFile()); }));
    SystemIni()->IsWatchdog = false;
    const vc::TResumePoint stored = vc::ReadResumePoint(vc::ResumePlaybackIniFile());
    EXPECT_EQ(stored.LastFileIdx, 1);
    EXPECT_TRUE(stored.LastFileName.endsWith(QStringLiteral("t1.wav"))) << stored.LastFileName.toStdString();

    // The played-tracks history is saved.
    const QString file = GetPlayedTracksFileName();
    QFile::remove(file);
    ASSERT_TRUE(PostMessage(Wnd, WM_SAVE_PLAYED_TRACKS, 0, 0));
    EXPECT_TRUE(vctest::waitUntil([&] { return QFile::exists(file); }));
}

// The entries as the hot-key dialog stores them: index 1 Ctrl+F1, index 3 Alt+P.
TEST(HiddenWindowHotKeys, StoredKeysAreGrabbedByIndexAndReplacedWhole)
{
    if (!vctest::haveProgram(QStringLiteral("xdotool")))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
    vctest::TXvfb x;
    if (!x.Start())
        GTEST_SKIP() << x.Error.toStdString();
    // The session seen by the window: X11 on our private server.
    const QByteArray display = qgetenv("DISPLAY"), session = qgetenv("XDG_SESSION_TYPE"),
                     wayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", x.Display.toLocal8Bit());
    qunsetenv("XDG_SESSION_TYPE");
    qunsetenv("WAYLAND_DISPLAY");
    {
        TVcWndProc w;
        QList<int> got;
        vc::ScopedConnection c = w.GlobalHotKeyCallback.connect([&got](int AId) { got << AId; });
        w.RegisterGlobalHotKeys(QList<int>{0, HotKeyCtrl | 0x70, 0, HotKeyAlt | 0x50});
        EXPECT_EQ(w.HotKeys(), (QList<int>{0, HotKeyCtrl | 0x70, 0, HotKeyAlt | 0x50}));
        EXPECT_EQ(w.ActiveHotKeyIds(), (QList<int>{1, 3}));
        ASSERT_EQ(x.Xdotool({QStringLiteral("key"), QStringLiteral("alt+p")}), 0);
        EXPECT_TRUE(vctest::waitUntil([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got, QList<int>{3});

        // A new list: every old key is gone, the new one works.
        w.RegisterGlobalHotKeys(QList<int>{HotKeyShift | HotKeyCtrl | 0x71});
        EXPECT_EQ(w.ActiveHotKeyIds(), QList<int>{0});
        ASSERT_EQ(x.Xdotool({QStringLiteral("key"), QStringLiteral("alt+p")}), 0);
        ASSERT_EQ(x.Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F1")}), 0);
        ASSERT_EQ(x.Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+F2")}), 0);
        EXPECT_TRUE(vctest::waitUntil([&] { return got.size() >= 2; }));
        vctest::waitUntil([] { return false; }, 200);
        EXPECT_EQ(got, (QList<int>{3, 0}));
    }
    qputenv("DISPLAY", display);
    if (!session.isEmpty())
        qputenv("XDG_SESSION_TYPE", session);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
}

TEST(HiddenWindowHotKeys, WithoutADesktopTheyAreReportedUnavailableOnce)
{
    TKeptMainLog log;
    vc::SetMainLogService(&log);
    const QByteArray display = qgetenv("DISPLAY"), session = qgetenv("XDG_SESSION_TYPE"),
                     wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    qunsetenv("WAYLAND_DISPLAY");
    {
        TVcWndProc w;
        w.RegisterGlobalHotKeys(QList<int>{0, 0}); // no key: nothing asked, nothing told
        EXPECT_TRUE(log.Lines.isEmpty());
        w.RegisterGlobalHotKeys(QList<int>{HotKeyAlt | 0x50});
        w.RegisterGlobalHotKeys(QList<int>{HotKeyAlt | 0x51});
        EXPECT_EQ(log.Lines, QStringList{"2 Global hot keys are not available: no graphical session."});
        EXPECT_EQ(w.HotKeys(), QList<int>{HotKeyAlt | 0x51});
        EXPECT_TRUE(w.ActiveHotKeyIds().isEmpty());
    }
    vc::SetMainLogService(nullptr);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!session.isEmpty())
        qputenv("XDG_SESSION_TYPE", session);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
}
