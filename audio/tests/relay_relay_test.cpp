// The relay against real sources: an input relay over a generated channel, and a stream
// relay against a private Icecast 2 server fed by ffmpeg (skipped without icecast2).
#include "audio/relay_relay.h"
#include "core/playerini.h"
#include "platform/audiolib/net_reader.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;

// The player's side: a programme mixer the test pulls in real time, and a record of the
// overlay and volume calls.
class TTestHost : public TRelayHost
{
public:
    TTestHost()
    {
        Ini.RelayFadeIn = 50;
        Ini.RelayFadeOut = 200;
        Ini.RelayPlaylistVolume = 30;
        Ini.RelaySilenceThreshold = -50;
        Ini.RelaySilenceDuration = 2000;
        Ini.StreamStallTimeout = 2000;
        Ini.NetBuffer = 1000;
        Mixer = BASS_Mixer_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        QObject::connect(&Pump, &QTimer::timeout, [this] { Pull(); });
        Pump.start(20);
        Clock.start();
    }
    ~TTestHost() override { BASS_StreamFree(Mixer); }

    const TPlayerIni *Settings() const override { return &Ini; }
    HSTREAM TargetMixer() const override { return Mixer; }
    void *AddOverlay(int AVol) override
    {
        ++Overlays;
        OverlayVol = AVol;
        return &OverlayVol;
    }
    void DelOverlay(void *AItem) override
    {
        if (AItem)
            --Overlays;
    }
    int PlaylistVolume() const override { return Overlays ? OverlayVol : 100; }
    void SlideStreamVolume(int ATarget, int) override { StreamVolume = ATarget; }
    void WriteReport(const QString &AText) override { Reports << AText; }

    // Reads what real time says is due; keeps the last 100 ms for level checks.
    void Pull()
    {
        const int64_t due = Clock.elapsed() * Rate / 1000 - Pulled;
        if (due <= 0)
            return;
        std::vector<float> buf(size_t(due) * 2);
        const DWORD got = BASS_ChannelGetData(Mixer, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
        Pulled += due;
        if (got == DWORD(-1))
            return;
        for (size_t i = 0; i < got / 4; ++i)
            Recent.push_back(buf[i]);
        if (Recent.size() > size_t(Rate) / 5)
            Recent.erase(Recent.begin(), Recent.end() - Rate / 5);
    }
    double LevelDb() const
    {
        double s = 0;
        for (float f : Recent)
            s += double(f) * f;
        return Recent.empty() ? -300 : 10 * std::log10(s / double(Recent.size()) + 1e-30);
    }

    TPlayerIni Ini;
    HSTREAM Mixer = 0;
    QTimer Pump;
    QElapsedTimer Clock;
    int64_t Pulled = 0;
    std::vector<float> Recent;
    int Overlays = 0;
    int OverlayVol = 100;
    int StreamVolume = 100;
    QStringList Reports;
};

class Relay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRelayHost(&Host);
        SetRelayStateCallback([this](int ACode) { States.push_back(ACode); });
    }
    void TearDown() override
    {
        StopRelay(false);
        SetRelayHost(nullptr);
        SetRelayStateCallback(nullptr);
    }
    bool WaitState(int ACode, int ATimeoutMs, size_t AFrom = 0)
    {
        return vctest::waitUntil(
            [&] {
                for (size_t i = AFrom; i < States.size(); ++i)
                    if (States[i] == ACode)
                        return true;
                return false;
            },
            ATimeoutMs);
    }
    TTestHost Host;
    std::vector<int> States;
};

// A tone whose loudness the test switches.
std::atomic<float> g_amp{0.5f};
DWORD ToneProc(HSTREAM, void *buffer, DWORD length, void *)
{
    static int64_t frame = 0;
    float *d = static_cast<float *>(buffer);
    for (DWORD i = 0; i < length / 8; ++i, ++frame) {
        const float s = g_amp * float(std::sin(2 * M_PI * 440.0 * double(frame) / Rate));
        d[2 * i] = d[2 * i + 1] = s;
    }
    return length;
}

TEST_F(Relay, InputRelayAttachesStepsAsideOnSilenceAndComesBack)
{
    g_amp = 0.5f;
    const DWORD src = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &ToneProc, nullptr);
    ASSERT_NE(src, 0u);
    StartRelay(src, QString());
    ASSERT_FALSE(States.empty());
    EXPECT_EQ(States[0], rsStarted);
    ASSERT_TRUE(WaitState(rsConnected, 5000));
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(src), Host.Mixer);
    EXPECT_EQ(Host.Overlays, 1);
    EXPECT_EQ(Host.StreamVolume, 30); // the playlist ducks to the relay's volume
    ASSERT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -12; }, 3000)) << Host.LevelDb();
    EXPECT_TRUE(IsRelayActive());
    EXPECT_EQ(GetRelayStatusText(), QStringLiteral("Relaying - active"));

    // ducking under an overlay event, and back
    SetRelayMuted(true);
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() < -80; }, 2000)) << Host.LevelDb();
    SetRelayMuted(false);
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -12; }, 2000)) << Host.LevelDb();

    // silence for the set duration: the relay steps aside, the playlist comes back up
    const size_t mark = States.size();
    g_amp = 0;
    ASSERT_TRUE(WaitState(rsDisconnected, 8000, mark));
    EXPECT_EQ(Host.Overlays, 0);
    EXPECT_EQ(Host.StreamVolume, 100);
    EXPECT_TRUE(Host.Reports.contains(QStringLiteral("Relay: silence detected")));
    EXPECT_FALSE(IsRelayActive());
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(src), Host.Mixer); // kept in the mixer, muted

    const size_t mark2 = States.size();
    g_amp = 0.5f;
    ASSERT_TRUE(WaitState(rsConnected, 8000, mark2));
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -12; }, 3000)) << Host.LevelDb();
    EXPECT_EQ(Host.Overlays, 1);

    // a fade-out reports "stopped" at once and frees the relay after the fade
    FadeOutAndStopRelay();
    EXPECT_EQ(States.back(), rsStopped);
    EXPECT_TRUE(vctest::waitUntil([&] { return !RelayExists(); }, 3000));
    EXPECT_EQ(Host.Overlays, 0);
    BASS_CHANNELINFO info;
    EXPECT_FALSE(BASS_ChannelGetInfo(src, &info)); // the caller's channel was freed
}

TEST_F(Relay, StartingAnotherStopsTheFirstWithoutStoppedState)
{
    StartRelay(0, QStringLiteral("http://127.0.0.1:9/none"));
    StartRelay(0, QStringLiteral("http://127.0.0.1:9/other"));
    EXPECT_EQ(States, (std::vector<int>{rsStarted, rsStarted}));
    StopRelay(true);
    EXPECT_EQ(States.back(), rsStopped);
    EXPECT_FALSE(RelayExists());
    EXPECT_EQ(GetRelayStatusText(), QString());
}

TEST_F(Relay, DelayedStopDoesNotStopALaterRelay)
{
    FadeOutAndStopRelay(); // without a relay: nothing to report, the delayed stop finds nothing
    EXPECT_TRUE(States.empty());
    StartRelay(0, QStringLiteral("http://127.0.0.1:9/a"));
    FadeOutAndStopRelay();
    StartRelay(0, QStringLiteral("http://127.0.0.1:9/b"));
    vctest::waitUntil([] { return false; }, 600); // beyond the 200 ms fade
    ASSERT_TRUE(RelayExists());
    EXPECT_TRUE(GetRelayStatusText().contains(QStringLiteral("/b")));
}

TEST_F(Relay, LocalFilesAreNotRelayed)
{
    StartRelay(0, QStringLiteral("/etc/passwd"));
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentRelay()->NetReader()->StreamError(); }, 3000));
    EXPECT_FALSE(IsRelayActive());
}

// ---- against Icecast -------------------------------------------------------------------

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool Accepts(int APort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(APort));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (ok && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && local.sin_port == addr.sin_port)
        ok = false;
    ::close(fd);
    return ok;
}

class RelayIcecast : public Relay
{
protected:
    void SetUp() override
    {
        Relay::SetUp();
        if (!vctest::haveProgram("icecast2") || !vctest::haveProgram("ffmpeg"))
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (Launch())
                return;
            StopProcesses();
        }
        FAIL() << "icecast did not come up";
    }
    void TearDown() override
    {
        Relay::TearDown();
        StopProcesses();
    }
    void StopProcesses()
    {
        for (QProcess *p : {&Source, &Server})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }
    bool Launch()
    {
        Port = FreePort();
        const QString d = Dir.path();
        QDir().mkpath(d + "/log");
        const QString xml =
            QStringLiteral(
                "<icecast><location>test</location><admin>test@localhost</admin>"
                "<limits><clients>10</clients><sources>2</sources><queue-size>524288</queue-size>"
                "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
                "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
                "<burst-size>16384</burst-size></limits>"
                "<authentication><source-password>srcpw</source-password><relay-password>relpw</relay-password>"
                "<admin-user>admin</admin-user><admin-password>admpw</admin-password></authentication>"
                "<hostname>127.0.0.1</hostname>"
                "<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address></listen-socket>"
                "<fileserve>1</fileserve>"
                "<paths><basedir>%2</basedir><logdir>%2/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
                "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>%2/icecast.pid</pidfile></paths>"
                "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>"
                "</logging><security><chroot>0</chroot></security></icecast>")
                .arg(Port)
                .arg(d);
        if (!vctest::writeFile(d + "/icecast.xml", xml.toUtf8()))
            return false;
        if (::geteuid() == 0) {
            vctest::runProgram("chown", {"-R", "nobody", d});
            QFile::setPermissions(d, QFile::permissions(d) | QFileDevice::ExeOther | QFileDevice::ReadOther);
            Server.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "icecast2", "-c",
                                     d + "/icecast.xml"});
        } else {
            Server.start("icecast2", {"-c", d + "/icecast.xml"});
        }
        if (!Server.waitForStarted() || !vctest::waitUntil([&] { return Accepts(Port); }, 15000))
            return false;
        // a tone with a silent stretch from 8 s to 16 s of the source's own time
        return StartSource(QStringLiteral("sine=f=440:d=600,volume=volume=0:enable='between(t,8,16)'"));
    }
    // Feeds the mount from ffmpeg's lavfi source AFilter; true once the mount is listed.
    bool StartSource(const QString &AFilter)
    {
        Source.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", AFilter, "-c:a",
                                "libmp3lame", "-b:a", "64k", "-content_type", "audio/mpeg", "-f", "mp3",
                                QStringLiteral("icecast://source:srcpw@127.0.0.1:%1/test").arg(Port)});
        return vctest::waitUntil([&] { return MountListed(); }, 20000);
    }
    bool MountListed()
    {
        vc::net::NetReader status("http://127.0.0.1:" + QByteArray::number(Port) + "/status-json.xsl");
        if (!status.open())
            return false;
        QByteArray json;
        char b[4096];
        for (int64_t n; (n = status.read(b, sizeof b)) > 0;)
            json.append(b, n);
        return json.contains("/test\"");
    }
    QTemporaryDir Dir;
    int Port = 0;
    QProcess Server, Source;
};

TEST_F(RelayIcecast, RelaysDucksStopsOnSilenceAndReconnects)
{
    Host.Ini.RelayStreamCheckSilence = true;
    // credentials in the address must never reach the status text
    const QString url = QStringLiteral("http://listener:s3cret@127.0.0.1:%1/test").arg(Port);
    StartRelay(0, url);
    ASSERT_TRUE(WaitState(rsConnected, 25000));
    ASSERT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -30; }, 8000)) << Host.LevelDb();
    EXPECT_EQ(Host.Overlays, 1);
    EXPECT_EQ(Host.StreamVolume, 30);
    const QString status = GetRelayStatusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Relaying http://127.0.0.1:%1/test - ").arg(Port))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("s3cret")));

    SetRelayMuted(true);
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() < -80; }, 2000)) << Host.LevelDb();
    SetRelayMuted(false);
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -30; }, 2000)) << Host.LevelDb();

    // the source goes silent: the relay is muted but kept in the mixer (its sound is
    // still watched), the playlist comes back; then the sound returns by itself
    size_t mark = States.size();
    ASSERT_TRUE(WaitState(rsDisconnected, 20000, mark));
    EXPECT_TRUE(Host.Reports.contains(QStringLiteral("Relay: silence detected")));
    EXPECT_EQ(Host.Overlays, 0);
    EXPECT_EQ(Host.StreamVolume, 100);
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(CurrentRelay()->NetReader()->Chan()), Host.Mixer);
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() < -80; }, 2000)) << Host.LevelDb();
    mark = States.size();
    ASSERT_TRUE(WaitState(rsConnected, 20000, mark));
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -30; }, 8000)) << Host.LevelDb();
    EXPECT_EQ(Host.Overlays, 1);

    // the server drops the source: disconnected, then connected again once it is back
    mark = States.size();
    Source.kill();
    Source.waitForFinished();
    ASSERT_TRUE(WaitState(rsDisconnected, 20000, mark));
    mark = States.size();
    ASSERT_TRUE(StartSource(QStringLiteral("sine=f=440:d=600")));
    ASSERT_TRUE(WaitState(rsConnected, 30000, mark));
    EXPECT_TRUE(vctest::waitUntil([&] { return Host.LevelDb() > -30; }, 8000)) << Host.LevelDb();
    StopRelay(true);
    EXPECT_EQ(States.back(), rsStopped);
    EXPECT_EQ(Host.Overlays, 0);
}

} // namespace
