// The live microphone on the real mixer graph (manual audio clock): the voice gate's
// attack and release on a test-driven millisecond clock, the music bed and its level, and
// inputs that give no channel.
#include "audio/audio_main.h"
#include "core/playerini.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/liveinput_testutil.h"
#include "player/playout/vc_microphone.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int BlockMs = 10;
constexpr int BlockFrames = Rate * BlockMs / 1000;

// The gate's clock: the position of the block the microphone channel is processing, so
// the times the gate sees do not depend on how far ahead the graph reads.
std::atomic<uint32_t> GChan{0};
std::atomic<int64_t> GSeen{-1};
int64_t TestClock()
{
    const QWORD bytes = BASS_ChannelGetPosition(GChan.load(), BASS_POS_BYTE);
    GSeen = int64_t(bytes / (Rate * 2 * 4 / 1000));
    return 100000 + GSeen; // a tick of 0 means "not counting"

}

using playouttest::TGeneratedSource;
using playouttest::TPeaks;

// The engine with a generated microphone input, the microphone and a window for its gate.
struct TMicRig
{
    void RigUp()
    {
        vc::audiolib::SetManualClock(true);
        Ini.PadDevices();
        Ini.MixerFreq = Rate;
        for (int i = 0; i < Ini.OutputDevice->Count(); ++i) {
            TOutputDevice *d = Ini.OutputDevice->Items(i);
            d->Method = 0;
            d->DeviceID = TSoundDevice::DecodeDeviceID;
            d->SampleFreq = Rate;
        }
        for (int i = 0; i < Ini.Inputs->Count(); ++i) {
            TInputDevice *d = Ini.Inputs->Items(i);
            d->Method = 0;
            d->SetIsDefault();
            d->Stereo = true;
        }
        Ini.MicSidechain = true;
        TSuInput::SetSettings(&Ini, &Player);
        TSuInput::SetErrorReportCallback([this](const QString &S) { Reports << S; });
        Wnd = AllocateHWnd([this](HWND, UINT AMsg, WPARAM AW, LPARAM) -> LRESULT {
            if (AMsg == WM_MIC_VOICE)
                Posted.push_back(int(AW));
            return 0;
        });
    }
    void RigDown()
    {
        Mic.reset();
        Audio.reset();
        DeallocateHWnd(Wnd);
        vc::audiolib::SetManualClock(false);
        TSuInput::SetSettings(nullptr, nullptr);
        TSuInput::SetErrorReportCallback({});
    }
    // The graph, with the test's source behind microphone input 0 unless AReal.
    void Make(bool AReal = false, TPlayback *AMainPlayback = nullptr)
    {
        Audio = std::make_unique<TAudio>(&Ini, [this](const QString &S) { Reports << S; }, &Player);
        Audio->InitInputs();
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
        if (!AReal)
            TSuInputTestAccess::SetSource(Audio->GetMic(0), &Source);
        ASSERT_NE(BASS_ChannelSetDSP(Audio->MicMixer(), TPeaks::Proc, &Peaks, -100), 0u);
        Mic = std::make_unique<TMicrophone>(Audio.get(), AMainPlayback);
        Mic->SetClock(&TestClock);
        Mic->SetWnd(Wnd);
        Mic->SetStateCallback([this](bool AOn) { States.push_back(AOn); });
    }
    bool StartMic()
    {
        const bool ok = Mic->Start();
        GChan = Mic->MicChan();
        Pushed = 0;
        return ok;
    }
    // One block of the input with every sample at ALevel, pulled through the graph; the
    // block's time on the channel (ms).
    int64_t Block(float ALevel)
    {
        std::vector<float> s(size_t(BlockFrames) * 2, ALevel);
        BASS_StreamPutData(Mic->MicChan(), s.data(), DWORD(s.size() * 4));
        vc::audiolib::AdvanceClock(BlockFrames);
        return BlockMs * Pushed++;
    }
    // Up to AMs of blocks at ALevel; the time of the block on which the gate changed, -1
    // when it did not.
    int64_t Feed(float ALevel, int AMs = 1000)
    {
        const bool was = Mic->Active();
        for (int t = 0; t < AMs; t += BlockMs) {
            Block(ALevel);
            if (Mic->Active() != was)
                return GSeen;
        }
        return -1;
    }
    // A looping bed of AFrames frames at AAmp under the microphone, without the gate.
    void UseBed(float AAmp, size_t AFrames)
    {
        const QString bed = BedDir.filePath(QStringLiteral("bed.wav"));
        ASSERT_TRUE(vctest::writeFloatWav(bed, std::vector<float>(AFrames * 2, AAmp), 2, Rate));
        Ini.MicSidechain = false;
        Ini.MicUseBed = true;
        Ini.MicBedFN = bed;
    }
    // Until every open StartAsync began has come back to the main thread.
    void WaitOpens()
    {
        ASSERT_TRUE(vctest::waitUntil([this] { return Mic->OpensPending() == 0; }, 20000));
    }
    std::vector<int> TakePosted()
    {
        for (int i = 0; i < 20 && Posted.empty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return std::exchange(Posted, {});
    }

    TSystemIni Ini;
    TPlayerIni Player;
    QStringList Reports;
    QTemporaryDir BedDir;
    TGeneratedSource Source{Rate}; // outlives the engine that uses it
    std::unique_ptr<TAudio> Audio;
    std::unique_ptr<TMicrophone> Mic;
    TPeaks Peaks;
    HWND Wnd = 0;
    std::vector<int> Posted;
    std::vector<bool> States;
    int64_t Pushed = 0;
};

class LiveMicrophone : public ::testing::Test, public TMicRig
{
protected:
    void SetUp() override { RigUp(); }
    void TearDown() override { RigDown(); }
};

// The microphone beside a main playback of generated tracks.
class LiveMicrophoneUnderMusic : public vctest::PlayoutFixture, public TMicRig
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        RigUp();
    }
    void TearDown() override
    {
        Pb->SetMicrophone(nullptr);
        RigDown();
        PlayoutFixture::TearDown();
    }
};

const float Loud = 0.5f, Quiet = 0.05f;

} // namespace

TEST_F(LiveMicrophone, StartOpensInputZeroIntoTheMicMixerAndStopClosesIt)
{
    Make();
    ASSERT_TRUE(StartMic());
    EXPECT_TRUE(Mic->Active());
    ASSERT_NE(Mic->MicChan(), 0u);
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(Mic->MicChan()), Audio->MicMixer());
    EXPECT_EQ(States, (std::vector<bool>{false, true}));
    for (int i = 0; i < 3; ++i)
        Block(Loud);
    ASSERT_FALSE(Peaks.Peaks.empty());
    EXPECT_FLOAT_EQ(Peaks.Peaks.back(), Loud); // the input reaches the mixer unchanged
    const uint32_t chan = Mic->MicChan();
    Mic->Stop();
    EXPECT_FALSE(Mic->Active());
    EXPECT_EQ(Mic->MicChan(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(chan), BASS_ACTIVE_STOPPED); // freed
    EXPECT_EQ(States.back(), false);
}

TEST_F(LiveMicrophone, TheGateClosesAfterTheReleaseAndOpensAfterTheAttack)
{
    Ini.MicSidechainThreshold = -10.0;
    Ini.MicSidechainAttack = 50;
    Ini.MicSidechainRelease = 300;
    Make();
    ASSERT_TRUE(StartMic());

    // open: silence from 0 ms closes it on the first block more than 300 ms later
    EXPECT_EQ(Feed(Quiet), 310);
    EXPECT_EQ(TakePosted(), std::vector<int>{0});

    // closed: one loud block, then quiet; it opens on the first block past 50 ms
    const int64_t loud = Block(Loud);
    EXPECT_FALSE(Mic->Active());
    EXPECT_EQ(Feed(Quiet), loud + 60);
    EXPECT_EQ(TakePosted(), std::vector<int>{1});

    // open again: a pause shorter than the release keeps it open, a loud block restarts
    // the count
    Block(Loud);
    Block(Loud);
    EXPECT_EQ(Feed(Quiet, 250), -1);
    const int64_t restart = Block(Loud);
    EXPECT_EQ(Feed(Quiet), restart + 10 + 310);
    EXPECT_EQ(TakePosted(), std::vector<int>{0});
}

TEST_F(LiveMicrophone, APeakEqualToTheThresholdNeitherStartsNorStopsACount)
{
    Ini.MicSidechainThreshold = -6.0;
    Make();
    ASSERT_TRUE(StartMic());
    const float equal = float(std::pow(10.0, -6.0 / 20.0));
    // open: an equal peak starts no silence count ...
    EXPECT_EQ(Feed(equal), -1);
    // ... and does not stop one that runs
    const int64_t quiet = Block(Quiet);
    EXPECT_EQ(Feed(equal), quiet + 310);
    TakePosted();
    // closed: an equal peak starts no sound count
    EXPECT_EQ(Feed(equal), -1);
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(LiveMicrophone, TheGateFadesTheMicrophoneChannel)
{
    Ini.MicSidechainFadeOut = 20;
    Ini.MicSidechainFadeIn = 20;
    Make();
    ASSERT_TRUE(StartMic());
    EXPECT_EQ(Feed(Loud, 100), -1);
    EXPECT_FLOAT_EQ(Peaks.Peaks.back(), Loud);
    EXPECT_NE(Feed(Quiet), -1);
    for (int i = 0; i < 5; ++i)
        Block(Quiet);
    EXPECT_FLOAT_EQ(Peaks.Peaks.back(), 0.0f); // faded out
    EXPECT_NE(Feed(Loud), -1);
    for (int i = 0; i < 5; ++i)
        Block(Loud);
    EXPECT_FLOAT_EQ(Peaks.Peaks.back(), Loud); // faded in
}

TEST_F(LiveMicrophone, TheBedLevelIsClampedToFiftyDecibels)
{
    const float amp = 0.001f;
    UseBed(amp, size_t(Rate) * 2);
    Ini.MicBedFadeIn = 0;
    Ini.MicBedFadeOut = 0;
    Make();
    const struct
    {
        int Level;
        double Db;
    } cases[] = {{0, 0}, {20, 20}, {50, 50}, {60, 50}, {-80, -50}};
    for (const auto &c : cases) {
        Ini.MicBedLevel = c.Level;
        ASSERT_TRUE(StartMic());
        ASSERT_NE(Mic->BedChan(), 0u) << c.Level;
        for (int i = 0; i < 3; ++i)
            Block(0.0f);
        const float expected = amp * float(std::pow(10.0, c.Db / 20.0));
        EXPECT_NEAR(Peaks.Peaks.back(), expected, expected * 1e-3) << c.Level;
        Mic->Stop();
        for (int i = 0; i < 3; ++i)
            vc::audiolib::AdvanceClock(BlockFrames);
    }
}

TEST_F(LiveMicrophone, TheBedFollowsTheMusic)
{
    UseBed(0.1f, size_t(Rate) / 2);
    Ini.MicBedFadeIn = 400;
    Ini.MicBedFadeOut = 200;
    Make();

    // no music: the bed comes with the microphone and loops past its file's end
    ASSERT_TRUE(StartMic());
    const uint32_t first = Mic->BedChan();
    ASSERT_NE(first, 0u);
    for (int t = 0; t < 1000; t += BlockMs)
        Block(0.0f);
    EXPECT_NEAR(Peaks.Peaks.back(), 0.1f, 1e-4); // faded in, still playing after 1 s
    EXPECT_NE(BASS_ChannelIsActive(first), BASS_ACTIVE_STOPPED);

    // music starts: the bed fades out over its fade-out time and is gone
    Mic->UpdateBedState(true);
    EXPECT_EQ(Mic->BedChan(), 0u);
    EXPECT_FALSE(Mic->BedState());
    Block(0.0f);
    Block(0.0f);
    EXPECT_GT(Peaks.Peaks.back(), 0.0f);
    for (int t = 0; t < 300; t += BlockMs)
        Block(0.0f);
    EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_STOPPED);
    EXPECT_FLOAT_EQ(Peaks.Peaks.back(), 0.0f);

    // music ends: a new bed fades in
    Mic->UpdateBedState(false);
    EXPECT_NE(Mic->BedChan(), 0u);
    EXPECT_NE(Mic->BedChan(), first);

    // the bed may play under music when the setting says so
    Ini.MicBedWhenNoMusicOnly = false;
    const uint32_t second = Mic->BedChan();
    Mic->UpdateBedState(true);
    EXPECT_TRUE(Mic->BedState());
    EXPECT_NE(Mic->BedChan(), 0u);
    EXPECT_NE(Mic->BedChan(), second); // started over

    // Stop fades it out; the next Start fades a new one in while the old one fades out
    const uint32_t third = Mic->BedChan();
    Mic->Stop();
    EXPECT_EQ(Mic->BedChan(), 0u);
    ASSERT_TRUE(StartMic());
    EXPECT_NE(Mic->BedChan(), 0u);
    EXPECT_NE(BASS_ChannelIsActive(third), BASS_ACTIVE_STOPPED);

    // a bed file that cannot be opened: no bed and no message
    Mic->Stop();
    Ini.MicBedFN = BedDir.filePath(QStringLiteral("missing.wav"));
    ASSERT_TRUE(StartMic());
    EXPECT_EQ(Mic->BedChan(), 0u);
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join("; ").toStdString();
}

TEST_F(LiveMicrophone, AnInputWithoutAChannelLeavesTheMicrophoneOff)
{
    UseBed(0.1f, size_t(Rate));
    // a capture device that cannot be opened
    Ini.Inputs->Items(0)->DeviceID = QStringLiteral("no-such-input");
    Ini.Inputs->Items(0)->DeviceName2 = QStringLiteral("No such input");
    Make(true);
    EXPECT_FALSE(Mic->Start());
    EXPECT_FALSE(Mic->Active());
    EXPECT_EQ(Mic->MicChan(), 0u);
    EXPECT_EQ(Mic->BedChan(), 0u); // no bed as for an open microphone
    EXPECT_EQ(States, std::vector<bool>{false}); // never told "on"
    Mic->UpdateBedState(false);
    EXPECT_EQ(Mic->BedChan(), 0u);
    EXPECT_FALSE(Reports.isEmpty());

    // no microphone input at all
    Audio->FreeMic(0);
    EXPECT_FALSE(Mic->Start());
    EXPECT_FALSE(Mic->Active());
}

TEST_F(LiveMicrophone, StartAsyncOpensOffTheMainThreadAndSwitchesOnQueued)
{
    Make();
    std::atomic<bool> onMain{true};
    TMicrophone::SetOpenHook([&onMain] { onMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    std::vector<bool> done;
    Mic->StartAsync([&done](bool AOk) { done.push_back(AOk); });
    EXPECT_TRUE(Mic->Starting());
    EXPECT_FALSE(Mic->Active());
    EXPECT_TRUE(done.empty());
    WaitOpens();
    TMicrophone::SetOpenHook(nullptr);
    EXPECT_FALSE(onMain.load());
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_FALSE(Mic->Starting());
    EXPECT_TRUE(Mic->Active());
    ASSERT_EQ(Source.Made.size(), 1u);
    EXPECT_EQ(Mic->MicChan(), Source.Made[0]);
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(Mic->MicChan()), Audio->MicMixer());
    EXPECT_EQ(States, (std::vector<bool>{false, true}));
}

TEST_F(LiveMicrophone, AStartGivenUpWhileOpeningClosesTheInputAndNeverAnswers)
{
    Make();
    std::atomic<bool> released{false};
    TMicrophone::SetOpenHook([&released] {
        while (!released.load())
            QThread::msleep(1);
    });
    int answers = 0;
    Mic->StartAsync([&answers](bool) { ++answers; });
    Mic->Stop();
    EXPECT_FALSE(Mic->Starting());
    released = true;
    WaitOpens();
    TMicrophone::SetOpenHook(nullptr);
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(Mic->Active());
    EXPECT_EQ(Mic->MicChan(), 0u);
    ASSERT_EQ(Source.Made.size(), 1u);
    EXPECT_EQ(BASS_ChannelIsActive(Source.Made[0]), BASS_ACTIVE_STOPPED); // freed
    EXPECT_EQ(States, (std::vector<bool>{false, false}));
}

TEST_F(LiveMicrophone, AMicrophoneFreedWhileOpeningClosesWhatOpened)
{
    Make();
    int answers = 0;
    Mic->StartAsync([&answers](bool) { ++answers; });
    Mic.reset(); // waits for the opener; its result finds the microphone gone
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
    ASSERT_EQ(Source.Made.size(), 1u);
    EXPECT_EQ(BASS_ChannelIsActive(Source.Made[0]), BASS_ACTIVE_STOPPED);
}

TEST_F(LiveMicrophone, AnInputFreedWhileItOpensIsNeverTouchedAndTheMicrophoneStaysOff)
{
    Make(true); // the real capture side behind input 0
    std::atomic<bool> released{false};
    TMicrophone::SetOpenHook([&released] {
        QElapsedTimer watchdog;
        watchdog.start();
        while (!released.load() && watchdog.elapsed() < 20000)
            QThread::msleep(1);
    });
    const int sources = TSuInput::SourceCount();
    std::vector<bool> done;
    Mic->StartAsync([&done](bool AOk) { done.push_back(AOk); });
    Audio->FreeMic(0); // the main thread goes on while the opener waits for the device
    EXPECT_EQ(TSuInput::SourceCount(), sources - 1);
    Audio->InitMic(0, 0); // made again, as the window does on its next press
    released = true;
    WaitOpens();
    TMicrophone::SetOpenHook(nullptr);
    EXPECT_EQ(done, std::vector<bool>{false});
    EXPECT_FALSE(Mic->Active());
    EXPECT_EQ(Mic->MicChan(), 0u);
    // The new input opens as any other.
    done.clear();
    Mic->StartAsync([&done](bool AOk) { done.push_back(AOk); });
    WaitOpens();
    if (done == std::vector<bool>{false})
        GTEST_SKIP() << "no capture device: " << Reports.join("; ").toStdString();
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_TRUE(Mic->Active());
}

TEST_F(LiveMicrophone, StartAsyncWithoutAnInputAnswersFalseQueued)
{
    Make();
    Audio->FreeMic(0);
    std::vector<bool> done;
    Mic->StartAsync([&done](bool AOk) { done.push_back(AOk); });
    EXPECT_TRUE(done.empty());
    WaitOpens();
    EXPECT_EQ(done, std::vector<bool>{false});
    EXPECT_FALSE(Mic->Starting());
    EXPECT_FALSE(Mic->Active());
}

TEST_F(LiveMicrophoneUnderMusic, TheBedFollowsTheMainPlaybacksMusic)
{
    UseBed(0.1f, size_t(Rate));
    Make(false, Pb.get());
    Pb->SetMicrophone(Mic.get());
    Add(Track(QStringLiteral("a.wav"), 1.0, 440));

    ASSERT_TRUE(StartMic());
    EXPECT_NE(Mic->BedChan(), 0u); // no music yet

    Start();
    Run(vctest::Rate / 10);
    EXPECT_TRUE(Engaged());
    EXPECT_EQ(Mic->BedChan(), 0u); // the music took the bed away

    // a microphone switched on during the music brings no bed
    Mic->Stop();
    ASSERT_TRUE(StartMic());
    EXPECT_EQ(Mic->BedChan(), 0u);

    // the music ends: the bed comes back
    Run(vctest::Rate * 2);
    EXPECT_FALSE(Engaged());
    EXPECT_NE(Mic->BedChan(), 0u);
}
