// The relay against real sources: an input relay over a generated channel, and a stream
// relay against a private Icecast 2 server fed by ffmpeg (skipped without icecast2).
#include "audio/relay_relay.h"
#include "core/playerini.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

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
std::atomic<float> GAmp{0.5f};
DWORD ToneProc(HSTREAM, void *buffer, DWORD length, void *)
{
    static int64_t frame = 0;
    float *d = static_cast<float *>(buffer);
    for (DWORD i = 0; i < length / 8; ++i, ++frame) {
        const float s = GAmp * float(std::sin(2 * M_PI * 440.0 * double(frame) / Rate));
        d[2 * i] = d[2 * i + 1] = s;
    }
    return length;
}

TEST_F(Relay, InputRelayAttachesStepsAsideOnSilenceAndComesBack)
{
    GAmp = 0.5f;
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
    GAmp = 0;
    ASSERT_TRUE(WaitState(rsDisconnected, 8000, mark));
    EXPECT_EQ(Host.Overlays, 0);
    EXPECT_EQ(Host.StreamVolume, 100);
    EXPECT_TRUE(Host.Reports.contains(QStringLiteral("Relay: silence detected")));
    EXPECT_FALSE(IsRelayActive());
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(src), Host.Mixer); // kept in the mixer, muted

    const size_t mark2 = States.size();
    GAmp = 0.5f;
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

class RelayIcecast : public Relay
{
protected:
    void SetUp() override
    {
        Relay::SetUp();
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        // a tone with a silent stretch from 8 s to 16 s of the source's own time
        std::string why;
        if (!Icecast.start(Feed(QStringLiteral("sine=f=440:d=600,volume=volume=0:enable='between(t,8,16)'")), &why,
                           16384))
            FAIL() << "icecast did not come up: " << why;
        Port = Icecast.port();
    }
    void TearDown() override
    {
        Relay::TearDown();
        Icecast.stop();
    }
    static vctest::IcecastFeed Feed(const QString &AFilter)
    {
        return vctest::IcecastFeed{AFilter, QStringLiteral("64k"), QString()};
    }
    // Feeds the mount from ffmpeg's lavfi source AFilter; true once the mount is listed.
    bool StartSource(const QString &AFilter) { return Icecast.feed(Feed(AFilter)); }
    vctest::IcecastServer Icecast;
    int Port = 0;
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
    Icecast.killSource();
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
