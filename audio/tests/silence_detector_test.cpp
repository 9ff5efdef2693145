// The silence detector on device 0's manual clock: the test advances the audio and the
// detector's millisecond clock together, one timer tick per second.
#include "audio/silence_detector.h"
#include "core/exception.h"
#include "platform/audiolib/audiolib_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// A generated stereo tone feeds a real silence detector, and a fake millisecond clock decides how
// much time it believes has passed. The fixture's Seconds sets the two channel peaks, then moves
// the audio, the clock and the detector forward in that order. The detector's signals only bump
// two counters, which the tests compare with the expected number of alarms and returns. The clock
// and the tone position are globals that carry on from test to test, so the checks rely on elapsed
// time, not on absolute values.
constexpr int Rate = 44100;
// Starts above zero because the tests read a SilenceStarted of 0 as "not counting".
std::atomic<int64_t> GNow{1000000};
int64_t FakeNow() { return GNow.load(); }

// A stereo tone whose left and right peaks the test sets.
std::atomic<float> GLeft{0}, GRight{0};
std::atomic<int64_t> GFrame{0};
DWORD ToneProc(HSTREAM, void *buffer, DWORD length, void *)
{
    float *d = static_cast<float *>(buffer);
    // A frame is two 4-byte floats, so 8 bytes.
    const DWORD frames = length / 8;
    for (DWORD i = 0; i < frames; ++i) {
        // The frame counter runs on across calls, which keeps the sine continuous from one buffer
        // to the next.
        const float s = float(std::sin(2 * M_PI * 440.0 * double(GFrame++) / Rate));
        d[2 * i] = GLeft * s;
        d[2 * i + 1] = GRight * s;
    }
    return frames * 8;
}

// Amplitude ratio: -20 dB gives 0.1 and -60 dB gives 0.001.
float FromDb(double ADb) { return float(std::pow(10.0, ADb / 20)); }

struct TPlaybackFlags : TSilenceDetectorPlayback
{
    bool Expected = true, Break = false, Pause = false;
    bool ExpectedPlaying() const override { return Expected; }
    bool BreakOn() const override { return Break; }
    bool PauseEntryPlaying() const override { return Pause; }
};

class SilenceDetector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BASS_Init(0, Rate, 0);
        vc::audiolib::SetManualClock(true);
        TSilenceDetector::SetTickSource(&FakeNow);
        Chan = BASS_StreamCreate(Rate, 2, BASS_SAMPLE_FLOAT, &ToneProc, nullptr);
        ASSERT_NE(Chan, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(Chan, FALSE));
        // The detector gets a pointer to Playback, so a test can change the flags later and the
        // next tick sees them.
        Det = std::make_unique<TSilenceDetector>(Chan, &Playback);
        Det->SetThreshold(-45);
        Det->SetDuration(10000);
        Det->OnSilence.connect([this](TSilenceDetector *) { ++Alarms; });
        Det->OnReturn.connect([this](TSilenceDetector *) { ++Returns; });
    }
    void TearDown() override
    {
        // The detector goes first, while the channel it was built on still exists.
        Det.reset();
        BASS_StreamFree(Chan);
        vc::audiolib::SetManualClock(false);
        TSilenceDetector::SetTickSource(nullptr);
    }
    // One second of audio, then one timer tick.
    void Seconds(int AN, double ALeftDb, double ARightDb)
    {
        // -200 or lower means exact digital zero, not merely a very small amplitude.
        GLeft = ALeftDb <= -200 ? 0.0f : FromDb(ALeftDb);
        GRight = ARightDb <= -200 ? 0.0f : FromDb(ARightDb);
        for (int i = 0; i < AN; ++i) {
            // Audio advances before the tick, so the tick judges the second just played.
            vc::audiolib::AdvanceClock(Rate);
            GNow += 1000;
            Det->Tick();
        }
    }

    DWORD Chan = 0;
    TPlaybackFlags Playback;
    std::unique_ptr<TSilenceDetector> Det;
    int Alarms = 0, Returns = 0;
};

TEST_F(SilenceDetector, AlarmOnceAfterTheDurationAndReturnOnce)
{
    Seconds(3, -10, -10);
    Seconds(10, -60, -60); // counting starts at the first quiet tick
    EXPECT_EQ(Alarms, 0);
    EXPECT_TRUE(Det->State().SilenceStarted != 0);
    // The first quiet tick only stores the start. The tenth is 9000 ms after it, and this eleventh
    // one reaches the 10000 ms duration.
    Seconds(1, -60, -60);
    EXPECT_EQ(Alarms, 1);
    EXPECT_TRUE(Det->IsSilence());
    Seconds(20, -60, -60);
    EXPECT_EQ(Alarms, 1);
    EXPECT_EQ(Returns, 0);
    Seconds(1, -200, -20); // sound on the right channel alone is enough
    EXPECT_EQ(Returns, 1);
    EXPECT_FALSE(Det->IsSilence());
    EXPECT_EQ(Det->State().SilenceStarted, 0);
    Seconds(5, -10, -10);
    EXPECT_EQ(Returns, 1);
    EXPECT_EQ(Alarms, 1);
}

TEST_F(SilenceDetector, OneLoudChannelPreventsTheAlarm)
{
    Seconds(30, -20, -200);
    EXPECT_EQ(Alarms, 0);
    EXPECT_FALSE(Det->IsSilence());
}

TEST_F(SilenceDetector, ResetRestartsCountingButKeepsTheAlarm)
{
    Seconds(8, -60, -60);
    Det->Reset();
    Seconds(10, -60, -60);
    EXPECT_EQ(Alarms, 0); // 10 s since the reset, counted from the next tick
    Seconds(1, -60, -60);
    EXPECT_EQ(Alarms, 1);
    Det->Reset();
    EXPECT_TRUE(Det->IsSilence());
    // The alarm is still on after Reset, so even 15 more quiet seconds must not raise it a second
    // time.
    Seconds(15, -60, -60);
    EXPECT_EQ(Alarms, 1);
}

TEST_F(SilenceDetector, SuppressedWhileThePlaybackShouldNotSound)
{
    struct TCase
    {
        const char *Name;
        bool Expected, Break, Pause, Abort;
    };
    const TCase cases[] = {{"stopped by the station", false, false, false, false},
                           {"break option", true, true, false, false},
                           {"pause entry playing", true, false, true, false},
                           {"before-check aborts", true, false, false, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Seconds(1, -10, -10);
        Playback.Expected = c.Expected;
        Playback.Break = c.Break;
        Playback.Pause = c.Pause;
        int checks = 0;
        // The lambda holds references to this iteration's locals, so it is cleared before the loop
        // body ends.
        Det->OnBeforeCheck = [&](bool &AAbort) {
            ++checks;
            AAbort = c.Abort;
        };
        Seconds(30, -60, -60);
        EXPECT_EQ(Alarms, 0);
        EXPECT_EQ(Det->State().SilenceStarted, 0); // the state did not change
        // The callback runs on each of the 30 ticks only when no playback flag has already ended
        // the check.
        EXPECT_EQ(checks, c.Abort ? 30 : 0);
        Playback = TPlaybackFlags();
        Det->OnBeforeCheck = nullptr;
    }
}

TEST_F(SilenceDetector, AudioThatStopsFlowingCountsAsSilence)
{
    GLeft = GRight = 1.0f;
    Seconds(2, -3, -3);
    // -3 dB is about 0.708 of full scale, roughly 23200 of 32768 in the low word.
    EXPECT_GT(Det->LevelThread()->Level() & 0xFFFF, 20000u);
    ASSERT_TRUE(BASS_ChannelPause(Chan));
    GNow += 1500;
    Det->Tick(); // the last measured level still stands
    EXPECT_EQ(Det->State().SilenceStarted, 0);
    Det->LevelThread()->CheckLevelAge(); // the thread's periodic check
    EXPECT_EQ(Det->LevelThread()->Level(), 0u);
    // Eleven ticks again: one to start counting, ten more to span 10000 ms.
    for (int i = 0; i < 11; ++i) {
        GNow += 1000;
        Det->Tick();
    }
    EXPECT_EQ(Alarms, 1);
}

TEST_F(SilenceDetector, MissingParametersRaise)
{
    TSilenceDetector d(Chan, nullptr);
    try {
        d.Tick();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Required parameter not set."));
    }
    d.SetDuration(1000);
    // The duration alone is not enough; the untouched threshold still counts as not set.
    EXPECT_THROW(d.Tick(), Exception); // threshold still 100.0
    d.SetThreshold(-50);
    EXPECT_NO_THROW(d.Tick());
}

} // namespace
