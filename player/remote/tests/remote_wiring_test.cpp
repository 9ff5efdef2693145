// The player composed without windows: the data module on the manual clock, a broadcaster,
// the remote host over both, the server started from the settings and switched by the text
// command. Requests by curl change the real main playback.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/broadcast/broadcast_main.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remotehost.h"
#include "player/reports/dm_stats.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"
#include "audio/audio_main.h"
#include "testsupport/testutil.h"

#include <QUrl>

#include <cmath>

namespace {

using namespace remotetest;
using playouttest::TKeptMainLog;

// Serves both the generated files and the clock steps: at 8000 a two-second tone has 16000
// samples, and one step of kRate / 20 is 400.
constexpr int kRate = 8000;

// SetUp prepares the settings but does not start the server. Each test calls InstallRemoteWiring
// itself, so it can still change the settings the server is started from, as the text command test
// does with RemoteEnable.
class RemoteWiring : public ::testing::Test
{
protected:
    // SetUp writes through PlayerIni() without a null check, so the settings module has to be
    // there before the first test.
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // MainPlayback and PlaybackControl are globals that are expected to be set once the module
        // has started. The checks below stop the test before anything goes through a null pointer.
        Dm = playouttest::StartWiredModule(MainLog);
        ASSERT_NE(MainPlayback, nullptr);
        ASSERT_NE(PlaybackControl, nullptr);
        B = std::make_unique<vc::TBroadcaster>();
        // The broadcaster works on this fixture's own Settings object, so a test can add outputs
        // to it and compare the host's pointer with its address.
        B->InitBroadcast(&Settings, [](const QString &) {}, Dir.path(), Dir.path(), [] { return false; });
        // Gives t1, t2 and t3 as two-second tones of 200, 400 and 600 Hz, in that order.
        for (int i = 1; i <= 3; ++i)
            Pl.AddTrack(Track(QStringLiteral("t%1.wav").arg(i), 2.0, 200.0 * i), Params);
        MainPlayback->SetCurrentPlaylist(&Pl);
        // The temporary folder is the one folder named for file access, and the tracks the
        // requests insert are written there. The lambda holds this, so TearDown replaces it before
        // the fixture goes.
        vc::SetFileAccessFoldersFunction([this] { return QStringList{Dir.path()}; });
        TPlayerIni &ini = *PlayerIni();
        // The settings object outlives the test, so the old values are kept and TearDown writes
        // them back for the tests that follow.
        Saved = {ini.RemoteEnable, ini.RemotePort, ini.RemotePassword, ini.RemoteLocalhostOnly};
        ini.RemoteEnable = true;
        // Ask reads the port back from the settings, so no port number is fixed in the tests.
        ini.RemotePort = FreePort();
        ini.RemotePassword = QStringLiteral("pw");
        ini.RemoteLocalhostOnly = true;
    }
    void TearDown() override
    {
        // Taken down in reverse order of use: the wiring first, because its host reads the
        // broadcaster and the module, then the broadcaster, then the module. The text command test
        // has already left the wiring by now, so a second call has to be harmless.
        vc::LeaveRemoteWiring();
        vc::SetFileAccessFoldersFunction({});
        B.reset();
        // The wait comes after the broadcaster is gone and before the module stops, so that its
        // stop threads get time to finish while the rest still stands.
        vc::TBroadcaster::WaitBroadcastStopThreads(15000);
        playouttest::StopWiredModule(Dm);
        TPlayerIni &ini = *PlayerIni();
        ini.RemoteEnable = Saved.Enable;
        ini.RemotePort = Saved.Port;
        ini.RemotePassword = Saved.Password;
        ini.RemoteLocalhostOnly = Saved.LocalOnly;
    }
    // Writes a mono sine of amplitude 0.3 into the temporary folder and returns its full path. A
    // failed write is recorded as a test failure, but the path is still returned.
    QString Track(const QString &AName, double ASec, double AFreq)
    {
        const QString f = Dir.filePath(AName);
        std::vector<float> s(size_t(ASec * kRate));
        for (size_t j = 0; j < s.size(); ++j)
            s[j] = float(0.3 * std::sin(2 * M_PI * AFreq * double(j) / kRate));
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, kRate));
        return f;
    }
    // Logs in with the main password and no user name, which CheckRemoteUser answers with full
    // rights. AQuery is put into the address as it is, so the caller must percent-encode names and
    // spaces beforehand.
    TReply Ask(const QString &AQuery) const
    {
        return Curl(QStringLiteral("http://127.0.0.1:%1/?pass=pw&%2").arg(PlayerIni()->RemotePort).arg(AQuery));
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Pl.Count(); ++i)
            names << QFileInfo(Pl.GetPlaylistItem(i)->FN).completeBaseName();
        return names;
    }
    // Empty when no track is current, so a comparison with a track name is simply false then.
    QString Playing() const
    {
        const TPlaylistItem *cur = MainPlayback->CurrentTrack();
        return cur ? QFileInfo(cur->FN).completeBaseName() : QString();
    }
    // The manual clock runs until APred holds (a watchdog bound against hangs).
    bool RunUntil(const std::function<bool()> &APred)
    {
        // Ends after at most 2000 steps of 400, 800000 in all, which is 100 seconds at 8000 a
        // second. Events are processed after each step so that work queued for the main thread
        // gets its turn.
        for (int i = 0; i < 2000 && !APred(); ++i) {
            vc::audiolib::AdvanceClock(kRate / 20);
            QCoreApplication::processEvents();
        }
        return APred();
    }

    QTemporaryDir Dir;
    TKeptMainLog MainLog;
    TdmPlayer *Dm = nullptr;
    TBroadcastSettings Settings;
    std::unique_ptr<vc::TBroadcaster> B;
    TPlaylist Pl;
    TPlaylistAddParams Params;
    struct
    {
        bool Enable = false;
        int Port = 0;
        QString Password;
        bool LocalOnly = false;
    } Saved;
};

} // namespace

TEST_F(RemoteWiring, RequestsDriveTheRealPlayback)
{
    vc::InstallRemoteWiring(*Dm);
    ASSERT_TRUE(vc::RemoteControl().IsRunning()) << MainLog.Lines.join('\n').toStdString();

    TReply r = Ask(QStringLiteral("action=status"));
    EXPECT_EQ(r.Status, 200);

    r = Ask(QStringLiteral("action=getplaylist"));
    EXPECT_EQ(r.Status, 200);
    // The space after the tag name keeps longer names that begin the same way out of the count.
    EXPECT_EQ(r.Body.count("<TRACK "), 3);
    EXPECT_TRUE(r.Body.contains("t2.wav")) << r.Body.constData();
    EXPECT_TRUE(WellFormed(r.Body));

    // A track inserted at the top, then chosen to follow the playing one.
    const QString added = Track(QStringLiteral("new.wav"), 2.0, 900);
    // The path is percent-encoded so that characters such as an ampersand cannot end the parameter
    // early. Positions in requests count from one: pos=1 puts the track before t1.
    r = Ask(QStringLiteral("action=inserttrack&pos=1&filename=") + QString::fromLatin1(QUrl::toPercentEncoding(added)));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    EXPECT_EQ(Names(), QStringList({"new", "t1", "t2", "t3"}));

    // The index here counts from zero, unlike the request positions. After the insertion the list
    // is new, t1, t2, t3, so index 1 is t1.
    PlaybackControl->DoStartPlayback(1, 0);
    ASSERT_TRUE(RunUntil([&] { return Playing() == QLatin1String("t1"); }));
    r = Ask(QStringLiteral("action=playbackinfo"));
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(WellFormed(r.Body));
    EXPECT_TRUE(r.Body.contains("t1.wav")) << r.Body.constData();

    // Position 4, counted from one, is t3 in the list new, t1, t2, t3.
    r = Ask(QStringLiteral("action=setnexttrack&pos=4"));
    EXPECT_EQ(r.Status, 200);
    ASSERT_EQ(MainPlayback->PlaybackQueue().Count(), 1);
    // The queued track follows t1 instead of t2.
    EXPECT_TRUE(RunUntil([&] { return Playing() == QLatin1String("t3"); }));
    // The queued entry is used up when its track starts, so it is not played a second time.
    EXPECT_EQ(MainPlayback->PlaybackQueue().Count(), 0);

    // The host's other parts read the composed player.
    vc::IRemoteHost *host = vc::RemoteControl().Host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->MainPlayback(), MainPlayback);
    EXPECT_EQ(host->BroadcastSettings(), &Settings);
    EXPECT_EQ(host->MainDSP(), MainDSPManager);
    EXPECT_EQ(host->TotalListeners(), 0);
    EXPECT_FALSE(host->IsRelayRunning());
}

// The status reads the player's own state: the first output's volume, the scheduler switch
// and the overlay players the window lends.
TEST_F(RemoteWiring, PlaybackInfoReportsVolumeSchedulerAndOverlays)
{
    vc::InstallRemoteWiring(*Dm);
    // Waits until the server really answers, so that a slow start does not fail the checks that
    // follow.
    ASSERT_TRUE(vctest::waitUntil([this] { return Ask(QStringLiteral("action=status")).Status == 200; }, 30000));
    ASSERT_NE(Audio, nullptr);
    // With no output open there is no volume to read, and 100 stands in for it.
    const int oldVolume = Audio->Outputs().empty() ? 100 : Audio->Outputs().front().Volume;
    const vc::TSchedulerOnState oldOn = vc::SchedulerState().SchedulerOn();
    Audio->SetVolume(0, 37);
    vc::SchedulerState().SetSchedulerOn(vc::TSchedulerOnState::cbChecked);
    // The ampersand in the file name checks the escaping in the XML, and the numbers 4000 and 1200
    // must come back as len and pos.
    vc::TRemoteOverlay playing{QStringLiteral("Jingle"), QStringLiteral("/j/a & b.wav"), true,
                               QStringLiteral("/j/a & b.wav"), 4000, 1200};
    // Just the title and file are set. The answer must then leave out playing_file, len and pos,
    // which is why the expected element below has two spaces before its end.
    vc::TRemoteOverlay waiting;
    waiting.Title = QStringLiteral("Schedule: news");
    waiting.File = QStringLiteral("/n/news.mp3");
    // The lambda refers to the two local overlays, so the source is cleared below, before a
    // failing ASSERT could leave the test.
    vc::SetRemoteOverlaySource([&] { return QList<vc::TRemoteOverlay>{playing, waiting}; });

    TReply r = Ask(QStringLiteral("action=playbackinfo"));
    vc::SetRemoteOverlaySource({});
    // The scheduler switch and the volume are put back before the first ASSERT, so a failure there
    // does not carry them into other tests.
    vc::SchedulerState().SetSchedulerOn(oldOn);
    Audio->SetVolume(0, oldVolume);
    ASSERT_EQ(r.Status, 200);
    EXPECT_TRUE(WellFormed(r.Body)) << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("volume=\"37\"")) << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("<Features scheduler=\"1\" />")) << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("<Overlay title=\"Jingle\" file=\"/j/a &amp; b.wav\" playing_file=\"/j/a &amp; b.wav\" "
                                "len=\"4000\" pos=\"1200\" />"))
        << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("<Overlay title=\"Schedule: news\" file=\"/n/news.mp3\"  />")) << r.Body.constData();

    // Without the window's source, and with the scheduler off, there is nothing to list.
    r = Ask(QStringLiteral("action=playbackinfo"));
    EXPECT_FALSE(r.Body.contains("<Overlay")) << r.Body.constData();
    EXPECT_TRUE(r.Body.contains(QStringLiteral("volume=\"%1\"").arg(oldVolume).toUtf8())) << r.Body.constData();
}

TEST_F(RemoteWiring, NormalizeReachesThePlayersQueue)
{
    vc::InstallRemoteWiring(*Dm);
    ASSERT_TRUE(vctest::waitUntil([this] { return Ask(QStringLiteral("action=status")).Status == 200; }, 30000));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=status")).Body, QByteArray("0"));
    // The player's queue cannot list a folder that is not there: an error, nothing queued.
    const QString gone = QString::fromLatin1(QUrl::toPercentEncoding(Dir.filePath(QStringLiteral("gone"))));
    const TReply r = Ask(QStringLiteral("action=normalize&type=add&folder=") + gone);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Body, QByteArray("E009: Invalid value"));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=status")).Body, QByteArray("0"));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=clear")).Body, QByteArray("OK"));
}

TEST_F(RemoteWiring, TextCommandSwitchesTheServer)
{
    // Switched off before the wiring is installed, so the server that runs later can only come
    // from the text command.
    PlayerIni()->RemoteEnable = false;
    vc::InstallRemoteWiring(*Dm);
    EXPECT_FALSE(vc::RemoteControl().IsRunning());

    // The command has to change both the saved setting and the running server, and each is checked
    // on its own.
    TScheduleCmdRes res = Dm->ExecCmd(QStringLiteral("set api on"), -1);
    EXPECT_TRUE(res.ErrMsg.isEmpty()) << res.ErrMsg.toStdString();
    EXPECT_TRUE(PlayerIni()->RemoteEnable);
    ASSERT_TRUE(vc::RemoteControl().IsRunning());
    EXPECT_EQ(Ask(QStringLiteral("action=status")).Status, 200);
    // A text command through the server reaches the module's commands.
    EXPECT_EQ(Ask(QStringLiteral("cmd=setcasttitle%20Over%20the%20wire")).Body, QByteArray("OK"));
    EXPECT_EQ(TdmPlayer::CurrentCastTitle(), QStringLiteral("Over the wire"));
    // A command that fails answers its error, not "OK".
    for (const char *failing : {"cmd=load%20Missing.m3u", "cmd=connect%209"}) {
        // Both commands are known but cannot be carried out. HandleQuery gives such a result
        // status 500 with E011, while an unknown command would get 400 with E002.
        const TReply r = Ask(QLatin1String(failing));
        EXPECT_EQ(r.Status, 500) << failing;
        EXPECT_TRUE(r.Body.startsWith("E011: ")) << failing << ": " << r.Body.constData();
    }

    res = Dm->ExecCmd(QStringLiteral("set api off"), -1);
    EXPECT_TRUE(res.ErrMsg.isEmpty()) << res.ErrMsg.toStdString();
    EXPECT_FALSE(PlayerIni()->RemoteEnable);
    EXPECT_FALSE(vc::RemoteControl().IsRunning());
    EXPECT_EQ(Ask(QStringLiteral("action=status")).Status, 0); // nobody listens
    EXPECT_FALSE(MainLog.Lines.join('\n').contains(QStringLiteral("not available")));

    // Without the wiring the command answers so and nothing starts.
    vc::LeaveRemoteWiring();
    res = Dm->ExecCmd(QStringLiteral("set api on"), -1);
    EXPECT_FALSE(vc::RemoteControl().IsRunning());
    EXPECT_EQ(res.ErrMsg, QStringLiteral("set api: not available"));
}

TEST_F(RemoteWiring, ScheduleChangesSaveTheProfilesEvents)
{
    const QString oldProfile = ProfileFileName();
    SetProfileFileName(UsrDir() + QStringLiteral("Presets/remote-wiring.prf"));
    // Asked after the profile was switched, so the path belongs to the test's profile and not to
    // the one in use before.
    const QString events = vc::ProfileScheduleFileName();
    // A file left by an earlier run would make the check below pass without the request having
    // saved anything.
    QFile::remove(events);
    vc::InstallRemoteWiring(*Dm);
    const QString event = QStringLiteral("<item TaskName=\"Remote news\" FileName=\"next\" />");
    TReply r = Ask(QStringLiteral("action=schedule&type=add&event=") + QString::fromLatin1(QUrl::toPercentEncoding(event)));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    QFile f(events);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << events.toStdString();
    EXPECT_TRUE(f.readAll().contains("Remote news"));
    f.close();
    // A listing saves nothing.
    QFile::remove(events);
    r = Ask(QStringLiteral("action=schedule&type=list"));
    EXPECT_TRUE(r.Body.contains("Remote news"));
    EXPECT_FALSE(QFile::exists(events));
    // The event list outlives the test, so the added event is taken out again before the old
    // profile returns.
    vc::ClearAllEvents(false);
    SetProfileFileName(oldProfile);
}

// Deleting an output through the API removes its listener statistics from the database.
TEST_F(RemoteWiring, DeletedOutputTakesItsStatisticsAlong)
{
    // The rows are written and read with the sqlite3 program, so the test needs it installed.
    ASSERT_TRUE(vctest::haveProgram(QStringLiteral("sqlite3")));
    Tdm_stats stats;
    stats.Init(&Settings, {}, Dir.path() + QLatin1Char('/'));
    stats.Start();
    vc::SetStatsService(&stats);
    // AAAA becomes output 0 and BBBB output 1.
    for (const char *id : {"AAAA", "BBBB"})
        Settings.BOutputs->Add()->EncoderID = QString::fromLatin1(id);
    const QString db = Dir.filePath(QStringLiteral("EncoderStats.db"));
    // Two rows for AAAA and one for BBBB: after the deletion the joined ids must read BBBB instead
    // of holding all three rows.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sqlite3"),
                                 {db, QStringLiteral("INSERT INTO stats VALUES ('AAAA', 1, 46000, 1, 0), ('AAAA', 2, 46000, 2, 0),"
                                                     " ('BBBB', 3, 46000, 1, 0);")}),
              0);
    vc::InstallRemoteWiring(*Dm);
    // Outputs are addressed from zero here, unlike playlist positions, so id=0 is AAAA.
    const TReply r = Ask(QStringLiteral("action=deleteencoder&id=0"));
    EXPECT_EQ(r.Status, 200) << r.Body.constData();
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sqlite3"), {db, QStringLiteral("SELECT group_concat(eid) FROM stats")}, &out), 0);
    EXPECT_EQ(out.trimmed(), QByteArray("BBBB"));
    ASSERT_EQ(Settings.BOutputs->Count(), 1);
    EXPECT_EQ(Settings.BOutputs->Items(0)->EncoderID, QStringLiteral("BBBB"));
    vc::SetStatsService(nullptr);
}
