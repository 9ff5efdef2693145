// The playout and the broadcasting side joined as the player joins them, without windows:
// a title the playout sets reaches a real icecast2, a connection reaches the hidden
// window's handler, a silence notice of the playout reaches the staff's HTTP request and
// the weather command keeps its rate limit.
#include "player/mainwindow/player_composition.h"

#include "core/broadcastsettings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/startuplog.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/tests/playout_fixture.h"
#include "platform/audiolib/audiolib.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_services.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/tests/broadcast_testutil.h"
#include "player/broadcast/tests/publish_testutil.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/broadcast/vc_weather.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_wndproc.h"
#include "player/scheduler/vc_commandservices.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using broadcasttest::ServerTitle;

// A sound device without a sound card ("vcnull"), known before the sound library starts.
const bool GNullDevice = vctest::defineNullSoundDevice();

class BroadcastJoin : public publishtest::PublishFixture
{
protected:
    void SetUp() override
    {
        PublishFixture::SetUp();
        vc::JoinBroadcastToPlayout();
    }
    void TearDown() override
    {
        vc::LeaveBroadcast();
        PublishFixture::TearDown();
    }
    bool StartHttp()
    {
        if (!vctest::haveProgram("python3") || Certs().isEmpty())
            return false;
        return Http.Start(publishtest::HTTPServerScript, {Http.Dir.filePath("log"), Http.Dir.path(),
                                                          Certs() + "/server.pem", Certs() + "/server.key"});
    }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(Http.Port); }
    QList<QJsonObject> Requests() { return publishtest::RecordedRequests(Http.Dir.filePath("log")); }
    publishtest::TPyServer Http;
};

TEST_F(BroadcastJoin, EveryJoinIsSetAndLeavingClearsIt)
{
    EXPECT_EQ(vc::NowPlayingService(), &vc::BroadcastNowPlaying());
    EXPECT_EQ(vc::NotificationService(), &vc::BroadcastNotifications());
    EXPECT_EQ(vc::NextArtworkExport(), &vc::BroadcastNextArtwork());

    // No export yet: nothing to hand back. The process's own object may have exported in
    // an earlier test, so a new one stands for the start.
    vc::TBroadcastNowPlaying unused;
    EXPECT_FALSE(unused.GetLastExportData().has_value());
    TPlaylistEntry cur;
    cur.Artist = QStringLiteral("Artist");
    cur.Title = QStringLiteral("Now");
    TPlaylistEntry prev;
    prev.Title = QStringLiteral("Before");
    vc::NowPlayingService()->ExportNowPlaying(cur, nullptr, &prev);
    const auto last = vc::NowPlayingService()->GetLastExportData();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Current.Title, "Now");
    EXPECT_FALSE(last->Next.has_value()) << "no next track was exported";
    ASSERT_TRUE(last->Prev.has_value());
    EXPECT_EQ(last->Prev->Title, "Before");

    vc::LeaveBroadcast();
    EXPECT_EQ(vc::NowPlayingService(), nullptr);
    EXPECT_EQ(vc::NotificationService(), nullptr);
    EXPECT_EQ(vc::NextArtworkExport(), nullptr);
}

TEST_F(BroadcastJoin, SilenceAndErrorNoticesOfThePlayoutReachTheStaffsRequests)
{
    if (!StartHttp())
        GTEST_SKIP() << "python3 or openssl missing";
    P->bHTTPOn = true;
    const auto add = [this](const QString &APath) {
        THTTPRequest *r = P->HTTPReq->Add();
        r->URL = Base() + APath;
        r->NotifyPlayback = false;
        return r;
    };
    add(QStringLiteral("/silence?k=%msgtype&t=%msgtext"))->NotifySilence = true;
    add(QStringLiteral("/error?k=%msgtype"))->NotifyErrors = true;

    // The playout's own call, as the silence action makes it.
    vc::SendNotification(vc::ntSilence, QStringLiteral("Silence detected"));
    // From a worker thread: carried out on the main thread.
    std::thread worker([] { vc::SendNotification(vc::ntError, QStringLiteral("Disk full")); });
    worker.join();
    ASSERT_TRUE(vctest::waitUntil([this] { return Requests().size() >= 2; }, 30000)) << Log.join('\n').toStdString();
    ASSERT_TRUE(Settle());
    const QList<QJsonObject> reqs = Requests();
    ASSERT_EQ(reqs.size(), 2);
    QStringList paths;
    for (const QJsonObject &r : reqs)
        paths << r["path"].toString();
    paths.sort();
    EXPECT_EQ(paths[0], "/error?k=error");
    ASSERT_TRUE(paths[1].startsWith("/silence?k=silence&t=")) << paths[1].toStdString();
    const QUrlQuery q(paths[1].mid(paths[1].indexOf('?') + 1));
    EXPECT_TRUE(q.queryItemValue("t", QUrl::FullyDecoded).startsWith("Silence detected")) << paths[1].toStdString();
}

TEST_F(BroadcastJoin, WeatherCommandWithoutAnOwnKeyRunsOnceInHalfAnHourUntilItFails)
{
    // A weather host that refuses every connection: each update fails after its retry.
    P->WeatherDataSource = 1;
    P->AccuWeatherApiKey.clear();
    const QString keptHost = P->WeatherProxyHost;
    const QString keptAccu = P->AccuWeatherHost;
    P->WeatherProxyHost = P->AccuWeatherHost = QStringLiteral("127.0.0.1:1");
    vc::SetWeatherRetryDelayMS(10);
    // The command services as the player has them, joined to the weather update.
    vc::TSchedulerCommandServices svc;
    svc.ReportError = [](const QString &AText) { ReportPlaybackError(AText); };
    svc.Weather = [](const QString &ACmd, std::function<void()> AOnFail) {
        if (!vc::StartWeatherUpdate(ACmd, AOnFail))
            AOnFail();
    };
    const auto failed = [this] { return Reports.filter(QStringLiteral("Weather update failed.")).size(); };

    svc.RunWeatherCommand(QStringLiteral("weather london"));
    svc.RunWeatherCommand(QStringLiteral("weather london"));
    EXPECT_EQ(Log.filter(QStringLiteral("Weather command skipped: rate limitation.")).size(), 1) << Log.join('\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return failed() == 1; }, 30000)) << Reports.join('\n').toStdString();
    // The failure lifted the limit.
    svc.RunWeatherCommand(QStringLiteral("weather london"));
    EXPECT_EQ(Log.filter(QStringLiteral("Weather command skipped")).size(), 1);
    ASSERT_TRUE(vctest::waitUntil([&] { return failed() == 2; }, 30000)) << Reports.join('\n').toStdString();
    ASSERT_TRUE(Settle());

    // With a key of the station's own there is no limit (the key is wrong; nothing is fetched).
    P->AccuWeatherApiKey = QStringLiteral("own-key");
    svc.RunWeatherCommand(QStringLiteral("weather london"));
    svc.RunWeatherCommand(QStringLiteral("weather london"));
    EXPECT_EQ(Log.filter(QStringLiteral("Weather command skipped")).size(), 1);
    ASSERT_TRUE(vctest::waitUntil([&] { return failed() == 4; }, 30000)) << Reports.join('\n').toStdString();
    ASSERT_TRUE(Settle());
    P->AccuWeatherApiKey.clear();
    P->WeatherProxyHost = keptHost;
    P->AccuWeatherHost = keptAccu;
    vc::SetWeatherRetryDelayMS(10000);
}

// A real icecast2 with one stream output on AMount, fed with silence.
class TStreamRig
{
public:
    static bool Available()
    {
        return vctest::IcecastServer::available() && vctest::haveProgram("lame") && vctest::haveProgram("curl");
    }
    bool Start(const QString &AMount, std::string *AWhy)
    {
        BASS_Init(0, 44100, 0);
        if (!Ice.start({}, AWhy))
            return false;
        FMount = AMount;
        Settings.bEnableBroadcast = true;
        B = std::make_unique<vc::TBroadcaster>();
        B->InitBroadcast(&Settings, [](const QString &) {}, Dir.path(), Dir.path(), [] { return false; });
        Src = std::make_unique<broadcasttest::TSilentSource>();
        B->SetBroadcastSource(Src->Chan(), 0);
        Out = Settings.BOutputs->Add();
        Out->bEnabled = true;
        Out->sServer = QStringLiteral("127.0.0.1:%1%2").arg(Ice.port()).arg(AMount);
        Out->sPassword = QStringLiteral("srcpw");
        return true;
    }
    ~TStreamRig()
    {
        if (B)
            B->Shutdown();
        Src.reset();
        B.reset();
    }
    void Reconnect()
    {
        B->StopBroadcastOutput(0);
        vc::TBroadcaster::WaitBroadcastStopThreads(15000);
        B->StartBroadcastOutput(0);
    }
    QString Title() { return ServerTitle(Ice, FMount); }

    vctest::IcecastServer Ice;
    QTemporaryDir Dir;
    TBroadcastSettings Settings;
    std::unique_ptr<vc::TBroadcaster> B;
    std::unique_ptr<broadcasttest::TSilentSource> Src;
    TBroadcastOutput *Out = nullptr;

private:
    QString FMount;
};

TEST_F(BroadcastJoin, PlayoutTitleReachesIcecastAndAConnectionReachesTheHiddenWindow)
{
    if (!TStreamRig::Available())
        GTEST_SKIP() << "icecast2, lame or curl missing";
    // The hidden window of the playout, with its own table of messages.
    TVcWndProc wnd;
    VcWndProc = &wnd;
    {
        TStreamRig rig;
        std::string why;
        ASSERT_TRUE(rig.Start(QStringLiteral("/join"), &why)) << why;
        const QString connected = QStringLiteral("Connected to server! (output 1) ");
        rig.B->StartBroadcastOutput(0);
        // The hidden window's handler writes the connection to the main log.
        ASSERT_TRUE(vctest::waitUntil([&] { return Log.filter(connected).size() == 1; }, 20000))
            << Log.join('\n').toStdString();

        // A title set on the playout goes out through the broadcasting side.
        TdmPlayer::DoSetCastTitle(QStringLiteral("Join title"));
        EXPECT_TRUE(vctest::waitUntil([&] { return rig.Title() == "Join title"; }, 10000)) << rig.Title().toStdString();
        EXPECT_EQ(vc::GetBroadcastTitle(), "Join title");
        // ... and into the now-playing export.
        const auto last = vc::NowPlayingService()->GetLastExportData();
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->Current.Title, "Join title");

        // An output with its own format gets its form again when the last title is re-sent
        // after a new connection.
        TPlaylistEntry e;
        e.Artist = QStringLiteral("Artist");
        e.Title = QStringLiteral("Song");
        vc::NowPlayingService()->SetCastTitle(QStringLiteral("plain"), &e);
        EXPECT_TRUE(vctest::waitUntil([&] { return rig.Title() == "plain"; }, 10000));
        {
            TBroadcastLock l;
            rig.Out->bUseCustomTitleFormat = true;
            rig.Out->sCustomTitleFormat = QStringLiteral("%artist / %title");
        }
        rig.Reconnect();
        ASSERT_TRUE(vctest::waitUntil([&] { return Log.filter(connected).size() == 2; }, 20000))
            << Log.join('\n').toStdString();
        vc::NowPlayingService()->ResendLastCastTitle();
        EXPECT_TRUE(vctest::waitUntil([&] { return rig.Title() == "Artist / Song"; }, 10000)) << rig.Title().toStdString();
    }
    VcWndProc = nullptr;
}

// The whole way: the data module plays a track, its start sends the title to the stream
// output; a new connection reaches the module's hidden window and gets the title again.
TEST_F(BroadcastJoin, ATrackStartOfTheDataModuleReachesIcecast)
{
    if (!TStreamRig::Available())
        GTEST_SKIP() << "icecast2, lame or curl missing";
    TStreamRig rig;
    std::string why;
    ASSERT_TRUE(rig.Start(QStringLiteral("/module"), &why)) << why;
    playouttest::UseNoSoundOutputs();
    SetStartupLogWriter([](const QString &) {});
    TProfileStd prof;
    prof.NextTrackFadeOut = 0;
    SetProfile(&prof);
    vc::InstallPlayoutWiring();
    auto *dm = new TdmPlayer;
    dm->Init();
    TPlaylist pl;
    MainPlayback->SetCurrentPlaylist(&pl);
    const QString file = rig.Dir.filePath(QStringLiteral("Join Artist - Join Song.wav"));
    ASSERT_TRUE(vctest::WriteWav(file, 20 * vctest::Rate, 440));
    pl.AddTrack(file, TPlaylistAddParams());

    const QString connected = QStringLiteral("Connected to server!");
    rig.B->StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return Log.filter(connected).size() == 1; }, 20000)) << Log.join('\n').toStdString();
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));
    MainPlayback->Play(0, true);
    EXPECT_TRUE(vctest::waitUntil([&] { return rig.Title().contains(QStringLiteral("Join Song")); }, 15000))
        << rig.Title().toStdString() << " / " << vc::GetBroadcastTitle().toStdString();
    const QString sent = rig.Title();
    EXPECT_EQ(sent, vc::GetBroadcastTitle());

    // A new connection gets the title again, and the hidden window arms the module's re-send
    // for it.
    rig.Reconnect();
    ASSERT_TRUE(vctest::waitUntil([&] { return Log.filter(connected).size() == 2; }, 20000));
    EXPECT_TRUE(dm->tmrEncoderSetTitle.isActive());
    EXPECT_TRUE(vctest::waitUntil([&] { return rig.Title() == sent; }, 15000)) << rig.Title().toStdString();

    MainPlayback->Stop(0);
    rig.B->Shutdown();
    dm->Deinit();
    dm->Destroy();
    TdmPlayer::SetPlaybackControlFactory(nullptr);
    TdmPlayer::SetExecCmdHook(nullptr);
    SetProfile(nullptr);
    SetStartupLogWriter(nullptr);
    vc::SetPlaybackShutdown(false);
}

} // namespace
