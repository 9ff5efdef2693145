// The main window's broadcast switch, relay strip and cast title against a private icecast2:
// three stream outputs of the player settings behind the real broadcaster, the real users
// module and the real relay.
#include "audio/relay_relay.h"
#include "core/broadcastsettings.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/tests/broadcast_testutil.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/tests/onair_testutil.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QScopeGuard>
#include <memory>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Only the initialiser's side effect counts: it runs at namespace scope, before main, so the null
// sound device is defined before a fixture opens audio.
const bool GNullDevice = vctest::defineNullSoundDevice();

// Broadcasting state lives in the process-wide PlayerIni(), so a test that changes it would leak
// into the next one without the resets in TearDown(). B and Src exist only after StartRig(), and
// tests that need no server leave them null.
class BroadcastSwitch : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        // Boxes are answered on the spot, so none blocks the test. Answer is read when the box
        // appears, which lets a test change it between two clicks. Captions grows in step with
        // Boxes, so the same index means the same box until one list is cleared alone.
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << T;
            Captions << C;
            return Answer;
        });
        vc::SetMainLogService(&Log);
        vc::JoinBroadcastToPlayout();
        onairtest::StartOnAirTicked(*Form);
    }
    void TearDown() override
    {
        // The order matters: the relay and the broadcaster are stopped first, then the source
        // whose channel the broadcaster was given is freed, and only then are the outputs cleared,
        // because InitBroadcast() received the settings that hold them. B is null when the test
        // was skipped or never called StartRig().
        StopRelay(false);
        if (B)
            B->Shutdown();
        Src.reset();
        B.reset();
        PlayerIni()->BOutputs->Clear();
        PlayerIni()->bEnableBroadcast = false;
        vc::LeaveBroadcast();
        // Log is a member of the fixture, so the service must let go of it before the fixture is
        // destroyed.
        vc::SetMainLogService(nullptr);
        UserWindowTest::TearDown();
    }
    static bool Available()
    {
        // curl is what Mounts() runs to read the server's status. The relay test does not call
        // Mounts() and therefore asks for icecast2 alone.
        return vctest::IcecastServer::available() && vctest::haveProgram("lame") && vctest::haveProgram("curl");
    }
    // The server and three outputs on /a, /b and /c; /c disabled.
    void StartRig()
    {
        std::string why;
        ASSERT_TRUE(Ice.start({}, &why)) << why;
        Ice.killSource(); // the server takes two sources: the outputs' own
        TPlayerIni &ini = *PlayerIni();
        ini.BOutputs->Clear();
        for (const char *mount : {"/a", "/b", "/c"}) {
            TBroadcastOutput *o = ini.BOutputs->Add();
            o->bEnabled = QLatin1String(mount) != QLatin1String("/c");
            // Port and mount are joined without a separator because the mount brings its own
            // slash: port 8000 and "/a" end the text in ":8000/a".
            o->sServer = QStringLiteral("127.0.0.1:%1%2").arg(Ice.port()).arg(QLatin1String(mount));
            o->sPassword = QStringLiteral("srcpw");
        }
        B = std::make_unique<vc::TBroadcaster>();
        B->InitBroadcast(&ini, [](const QString &) {}, Dir, Dir, [] { return false; });
        Src = std::make_unique<broadcasttest::TSilentSource>();
        B->SetBroadcastSource(Src->Chan(), 0);
    }
    // Items count from 0 while the log counts outputs from 1, so Out(0) on /a is the output that
    // Connected(1) looks for.
    TBroadcastOutput *Out(int I) const { return PlayerIni()->BOutputs->Items(I); }
    // The mounts the server lists.
    QStringList Mounts()
    {
        // The exit code is not looked at: if curl fails, the output does not parse and the list
        // comes back empty. An empty result can therefore mean no mounts or no reply.
        QByteArray out;
        vctest::runProgram("curl", {"-s", "-m", "5", QString::fromUtf8(Ice.url("/status-json.xsl"))}, &out, 10000);
        const QJsonValue src = QJsonDocument::fromJson(out).object().value("icestats").toObject().value("source");
        QStringList r;
        // The status holds an array for several sources, a bare object for one and nothing for
        // none. A bare value is wrapped to share the loop; a missing one turns into an empty
        // object, whose empty listenurl is skipped below.
        for (const QJsonValue &v : src.isArray() ? src.toArray() : QJsonArray{src})
            if (const QString u = v.toObject().value("listenurl").toString(); !u.isEmpty())
                r << u.mid(u.lastIndexOf(u'/'));
        return r;
    }
    int Connected(int AOutput) const
    {
        // The count covers the whole test and never falls, so a reconnect shows as 1 becoming 2.
        // The closing bracket in the pattern keeps output 1 from matching output 10.
        return int(Log.Lines.filter(QStringLiteral("Connected to server! (output %1)").arg(AOutput)).size());
    }
    // Output 1 on air with broadcasting switched on.
    void FirstOutputOnAir()
    {
        // The setting is written directly and one output started by hand, so the window's button
        // plays no part. The wait ends when the server lists the mount; tests that count
        // connections wait for the log line separately.
        PlayerIni()->bEnableBroadcast = true;
        B->StartBroadcastOutput(0);
        ASSERT_TRUE(vctest::waitUntil([this] { return Mounts().contains(QStringLiteral("/a")); }, 30000));
    }
    // Answers the next one-line entry with AText (null: cancelled).
    static void AnswerEntry(const QString &AText, bool AOk = true)
    {
        // Call this before triggering the action: the entry is modal and blocks the caller, and
        // the zero timer fires inside its event loop. The values are captured by copy because this
        // function has returned by then. AOk alone decides between accepting and cancelling, so a
        // null text with the default AOk is accepted as an empty title.
        QTimer::singleShot(0, [AText, AOk] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Set cast title"));
            d->findChild<QLineEdit *>()->setText(AText);
            AOk ? d->accept() : d->reject();
        });
    }
    // Just the broadcast bit is taken from the usual new-user rights, so a refusal points to that
    // right and no other.
    void LoginWithoutBroadcast() { LoginWith(UACNewUserPerms & ~UACPermBit(ucBroadcast)); }

    playouttest::TKeptMainLog Log;
    QTemporaryDir TmpDir;
    vctest::IcecastServer Ice;
    std::unique_ptr<vc::TBroadcaster> B;
    std::unique_ptr<broadcasttest::TSilentSource> Src;
    QStringList Captions;
    int Answer = IDYES;
};

const QString NoRight = QStringLiteral("You don't have permission to perform this action.");

TEST_F(BroadcastSwitch, OnStartsOnlyTheStoppedEnabledOutputsAndOffAnsweredNoKeepsStreaming)
{
    if (!Available())
        GTEST_SKIP() << "icecast2, lame or curl missing";
    StartRig();
    FirstOutputOnAir();
    // Still running though the switch says off (an output left over).
    PlayerIni()->bEnableBroadcast = false;
    // A non-zero hEncoder marks a running output. Keeping the value lets the check after the click
    // tell an untouched encoder from one that was stopped and started again.
    const uint32_t first = Out(0)->hEncoder;
    ASSERT_NE(first, 0u);
    Form->tbBroadcastOn->click();
    EXPECT_TRUE(PlayerIni()->bEnableBroadcast);
    EXPECT_EQ(Out(0)->hEncoder, first) << "the running output is not started again";
    EXPECT_NE(Out(1)->hEncoder, 0u);
    EXPECT_EQ(Out(2)->hEncoder, 0u) << "a disabled output stays off";
    ASSERT_TRUE(vctest::waitUntil([this] { return Mounts().contains(QStringLiteral("/b")); }, 30000))
        << Log.Lines.join(u'\n').toStdString();
    EXPECT_FALSE(Mounts().contains(QStringLiteral("/c")));
    EXPECT_TRUE(Boxes.isEmpty()) << "BroadcastOnConfirm is off";

    // Off, answered No: nothing stops, and the button shows the state again.
    PlayerIni()->BroadcastOffConfirm = true;
    Answer = IDNO;
    // The button is first set to on, so that the click is sure to mean off whatever the button
    // showed before. The click unchecks it before the question is answered, which is why the state
    // has to come back after No.
    Form->tbBroadcastOn->setChecked(true);
    Form->tbBroadcastOn->click();
    // An assertion rather than an expectation, because the next lines index the first box and
    // caption.
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], InterfaceString(63));
    EXPECT_EQ(Captions[0], QStringLiteral("Broadcast"));
    EXPECT_TRUE(PlayerIni()->bEnableBroadcast);
    EXPECT_NE(Out(0)->hEncoder, 0u);
    EXPECT_NE(Out(1)->hEncoder, 0u);
    EXPECT_TRUE(vctest::waitUntil([this] { return Form->tbBroadcastOn->isChecked(); }, 20000));

    // Yes: every output stops and the switch is logged.
    Answer = IDYES;
    Form->tbBroadcastOn->click();
    EXPECT_FALSE(PlayerIni()->bEnableBroadcast);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Out(i)->hEncoder, 0u) << i;
    // Exactly one line, although off was clicked twice: the attempt answered No must not be
    // logged.
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("Broadcasting turned off")).size(), 1);
    EXPECT_TRUE(vc::PlaybackStartOnConnectArmed());
    // The encoders are gone as soon as the click returns, but the server drops its mounts in its
    // own time, so this check has to wait.
    EXPECT_TRUE(vctest::waitUntil([this] { return Mounts().isEmpty(); }, 30000)) << Mounts().join(' ').toStdString();
    EXPECT_FALSE(Form->tbBroadcastOn->isChecked());
}

TEST_F(BroadcastSwitch, TheSwitchFollowsTheSettingWhoeverChangedIt)
{
    Form->tmrRelayStatus.start();
    // The button is not clicked here; the timer started above has to carry the setting over. The
    // three values cover a change in each direction.
    for (bool on : {true, false, true}) {
        PlayerIni()->bEnableBroadcast = on; // as a command or the scheduler sets it
        EXPECT_TRUE(vctest::waitUntil([&] { return Form->tbBroadcastOn->isChecked() == on; }, 3000)) << on;
    }
    PlayerIni()->bEnableBroadcast = false;
}

TEST_F(BroadcastSwitch, BackOnWithStartPlaybackOnConnectPlaysOnce)
{
    if (!Available())
        GTEST_SKIP() << "icecast2, lame or curl missing";
    StartRig();
    // With /b off as well, /a is the only output the switch can start, so the connection counts
    // and the playback start belong to it alone.
    Out(1)->bEnabled = false;
    // The main playback keeps pointing at its current playlist after the test: the one it
    // had comes back, else this one stays alive for it (a later stop notice reads it).
    TPlaylist *const before = MainPlayback->CurrentPlaylist();
    auto owned = std::make_unique<TPlaylist>();
    TPlaylist &pl = *owned;
    const QString track = onairtest::ToneTrack(TmpDir, QStringLiteral("t"), 60000);
    pl.AddTrack(track, TPlaylistAddParams());
    playouttest::TPlainListFrame frame(&pl);
    playouttest::TOneTab tabs(&frame);
    // Undone before the frame and its tab go.
    auto restore = qScopeGuard([&] {
        MainPlayback->Stop(0);
        onairtest::Pump();
        // The tabs are a local of this test, so the global control must drop its pointer before
        // they are destroyed.
        PlaybackControl->SetPageControl(nullptr);
        PlayerIni()->StartPlaybackOnConnect = false;
        if (before)
            MainPlayback->SetCurrentPlaylist(before);
        else
            (void)owned.release();
    });
    PlaybackControl->SetPageControl(&tabs);
    PlaybackControl->InitPage(&frame);
    MainPlayback->SetCurrentPlaylist(&pl);
    PlayerIni()->StartPlaybackOnConnect = true;
    FirstOutputOnAir();
    ASSERT_TRUE(vctest::waitUntil([this] { return Connected(1) == 1; }, 30000));
    onairtest::Pump();
    // The first connection may already have started playback, since the setting was on. Handling
    // its events, disarming and stopping give a known start, from which only the off click can
    // arm.
    vc::SetPlaybackStartOnConnectArmed(false);
    MainPlayback->Stop(0);
    onairtest::Pump();

    Form->tbBroadcastOn->click(); // off: arms the start
    Form->tbBroadcastOn->click(); // on again
    ASSERT_TRUE(vctest::waitUntil([this] { return Connected(1) == 2; }, 30000));
    EXPECT_TRUE(vctest::waitUntil([] { return MainPlayback->PlaybackState() == TPlaybackState::psPlay; }, 20000));
    EXPECT_FALSE(vc::PlaybackStartOnConnectArmed());

    // A later connection starts nothing.
    MainPlayback->Stop(0);
    onairtest::Pump();
    // Stopping through the broadcaster bypasses the switch, so the start is not armed again. The
    // stop threads must finish before the same output is restarted.
    B->StopBroadcastOutput(0);
    vc::TBroadcaster::WaitBroadcastStopThreads(15000);
    B->StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([this] { return Connected(1) == 3; }, 30000));
    // The connection's pending events are handled first; otherwise the check could pass merely
    // because a start had not been processed yet.
    onairtest::Pump();
    EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
}

TEST_F(BroadcastSwitch, CastTitlesReachTheServerAndNeedTheBroadcastRight)
{
    if (!Available())
        GTEST_SKIP() << "icecast2, lame or curl missing";
    StartRig();
    FirstOutputOnAir();
    ASSERT_TRUE(vctest::waitUntil([this] { return Connected(1) == 1; }, 30000));
    // This asks the server what listeners would see, whereas GetBroadcastTitle() gives the
    // program's own value.
    const auto title = [this] { return broadcasttest::ServerTitle(Ice, QStringLiteral("/a")); };

    AnswerEntry(QStringLiteral("Morning show"));
    Form->Setcasttitle1->trigger();
    EXPECT_TRUE(vctest::waitUntil([&] { return title() == QStringLiteral("Morning show"); }, 20000))
        << title().toStdString();
    // Cancelled: nothing is sent.
    AnswerEntry(QStringLiteral("Not this"), false);
    Form->Setcasttitle1->trigger();
    // The local title is checked because it shows at once that cancelling changed nothing; the
    // server's old title could simply be late.
    EXPECT_EQ(vc::GetBroadcastTitle(), QStringLiteral("Morning show"));
    // An empty title is a title too.
    AnswerEntry(QString());
    Form->Setcasttitle1->trigger();
    EXPECT_EQ(vc::GetBroadcastTitle(), QString());
    EXPECT_TRUE(vctest::waitUntil([&] { return title().isEmpty(); }, 20000)) << title().toStdString();

    // Without the right: the box says so, no title goes out, the switch stays.
    LoginWithoutBroadcast();
    Boxes.clear();
    Form->Setcasttitle1->trigger();
    Form->tbBroadcastOn->click();
    // One box for each command and no more. No entry was prepared with AnswerEntry(), so the
    // refusal has to come before the title dialog opens.
    EXPECT_EQ(Boxes, (QStringList{NoRight, NoRight}));
    EXPECT_TRUE(PlayerIni()->bEnableBroadcast);
    EXPECT_NE(Out(0)->hEncoder, 0u);
    EXPECT_TRUE(vctest::waitUntil([this] { return Form->tbBroadcastOn->isChecked(); }, 20000));
}

TEST_F(BroadcastSwitch, TheRelayStripShowsTheRelayWithoutCredentialsAndStopRelayingEndsIt)
{
    if (!vctest::IcecastServer::available())
        GTEST_SKIP() << "icecast2 missing";
    Form->tmrRelayStatusTimer();
    // isHidden() reports the label's own state, so the check does not depend on the main window
    // being shown.
    EXPECT_TRUE(Form->lbRelayStatus->isHidden()) << "no relay";
    std::string why;
    // Unlike StartRig(), this leaves the server's own source running, which gives the relay a
    // stream to play on /test.
    ASSERT_TRUE(Ice.start({}, &why)) << why;
    QString url = QString::fromUtf8(Ice.url("/test"));
    // A user and password are put in front of the host so that the later checks can prove neither
    // reaches the strip.
    url.replace(QStringLiteral("://"), QStringLiteral("://dj:secret@"));
    StartRelay(0, url);
    Form->tmrRelayStatusTimer();
    EXPECT_FALSE(Form->lbRelayStatus->isHidden());
    const QString shown = Form->lbRelayStatus->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Relaying "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" - connecting..."))) << shown.toStdString();
    ASSERT_TRUE(vctest::waitUntil([this] {
        // The test moves the audio clock itself. Each round advances it, handles events and then
        // refreshes the strip, so the text read is up to date.
        vc::audiolib::AdvanceClock(4410);
        onairtest::Pump();
        Form->tmrRelayStatusTimer();
        return !Form->lbRelayStatus->text().endsWith(QStringLiteral("connecting..."));
    }, 30000)) << Form->lbRelayStatus->text().toStdString();
    EXPECT_FALSE(Form->lbRelayStatus->text().contains(QStringLiteral("secret")));
    EXPECT_FALSE(Form->lbRelayStatus->text().contains(QStringLiteral("dj:")));
    Form->UpdateRelayTitle(QStringLiteral("Relayed title"));
    EXPECT_EQ(Form->lbRelayStatus->toolTip(), QStringLiteral("Relayed title"));

    Form->Stoprelaying1->trigger();
    // The relay does not end within the trigger call, so clock and events are driven on until the
    // strip hides; only then is the relay expected to be gone.
    EXPECT_TRUE(vctest::waitUntil([this] {
        vc::audiolib::AdvanceClock(4410);
        onairtest::Pump();
        Form->tmrRelayStatusTimer();
        return Form->lbRelayStatus->isHidden();
    }, 30000)) << Form->lbRelayStatus->text().toStdString();
    EXPECT_FALSE(RelayExists());
}

} // namespace
