// Automatic gain: the stage on a real engine's stream, its window arithmetic, the bound
// that keeps one loud value from muting a track, and the pre-scan gain.
#include "audio/autogain_autoamp.h"
#include "audio/engine_simple.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;

// 16-bit mono or stereo WAV of the given samples (values in -1 ... 1).
bool WriteWav(const QString &APath, const std::vector<float> &AData, int ARate, int AChans)
{
    QByteArray data;
    for (float f : AData) {
        const int16_t v = int16_t(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        data.append(reinterpret_cast<const char *>(&v), 2);
    }
    return vctest::writeWavFile(APath, data, 1, AChans, ARate, 16);
}

std::vector<float> Sine(double APeak, double ASeconds, int ARate = Rate, int AChans = 2)
{
    std::vector<float> v;
    const int n = int(ASeconds * ARate);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < AChans; ++c)
            v.push_back(float(APeak * std::sin(2 * M_PI * 440.0 * i / ARate)));
    return v;
}

double Rms(const float *AData, size_t ACount)
{
    double s = 0;
    for (size_t i = 0; i < ACount; ++i)
        s += double(AData[i]) * AData[i];
    return std::sqrt(s / double(ACount));
}

// Reads ABytes of float data from the channel (DSPs applied).
std::vector<float> Pull(DWORD AChan, size_t AValues)
{
    std::vector<float> out(AValues);
    size_t done = 0;
    while (done < AValues) {
        const DWORD got =
            BASS_ChannelGetData(AChan, out.data() + done, DWORD((AValues - done) * 4) | BASS_DATA_FLOAT);
        if (got == DWORD(-1) || got == 0)
            break;
        done += got / 4;
    }
    out.resize(done);
    return out;
}

AUTOAMPSTUFF State(float AMultiplier, const TAutoAmpPreset &APreset, int32_t ADelayB)
{
    AUTOAMPSTUFF s;
    s.multiplier = AMultiplier;
    s.target_lev = APreset.target_lev;
    s.quiet_lev = APreset.quiet_lev;
    s.rate = APreset.rate;
    s.delay = APreset.delay;
    s.delay_b = ADelayB;
    return s;
}

const TAutoAmpPreset DefaultPreset{1.0f, float(std::pow(10.0, -1.45)), 0.1f, 1.0f};

class AutoAmp : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TPlaybackEngineFile> Engine(const QString &AName, const std::vector<float> &AData)
    {
        const QString f = Dir.filePath(AName + ".wav");
        EXPECT_TRUE(WriteWav(f, AData, Rate, 2));
        auto e = std::make_unique<TPlaybackEngineFile>(f, 0);
        e->InitPlayback();
        EXPECT_NE(e->SourceStream(), 0u);
        return e;
    }
};

TEST_F(AutoAmp, TrackWithReplayGainGetsNoStage)
{
    auto e = Engine("rg", Sine(0.25, 1));
    e->SetHasReplayGain(true);
    TAutoAmp a(e.get());
    a.Add();
    EXPECT_FALSE(a.IsAutoAmp());
    e->SetHasReplayGain(false);
    a.Add();
    EXPECT_TRUE(a.IsAutoAmp());
    a.Delete();
    EXPECT_FALSE(a.IsAutoAmp());
}

TEST_F(AutoAmp, QuietTrackIsRaisedWindowByWindow)
{
    auto e = Engine("quiet", Sine(0.25, 3.5));
    TAutoAmp a(e.get());
    a.FPreset = DefaultPreset;
    a.Add();
    ASSERT_TRUE(a.IsAutoAmp());
    EXPECT_EQ(a.StateData().delay_b, Rate * 2 * 4);
    // first window: 1 + 0.1 × 1.0 / 0.25
    Pull(e->SourceStream(), size_t(Rate) * 2 + 1000);
    EXPECT_NEAR(a.StateData().multiplier, 1.4, 0.01);
    // the output of the second second is louder by that factor
    const std::vector<float> out = Pull(e->SourceStream(), size_t(Rate) * 2 - 2000);
    double peak = 0;
    for (float f : out)
        peak = std::max(peak, double(std::fabs(f)));
    EXPECT_NEAR(peak, 0.25 * 1.4, 0.01);
    // second window adds 0.1 / 0.35
    Pull(e->SourceStream(), 4000);
    EXPECT_NEAR(a.StateData().multiplier, 1.4 + 0.1 / 0.35, 0.01);
}

TEST(AutoAmpStage, LoudValueLowersAtOnceAndIsLimited)
{
    AUTOAMPSTUFF s = State(1.2f, DefaultPreset, 1000);
    float v[1] = {0.9f}; // 1.08 after the gain
    TAutoAmp::Process(s, v, 1);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_NEAR(s.multiplier, 1.2 - 0.1 * 2 * 1.08, 1e-5);
    EXPECT_EQ(s.count, 0);
}

TEST(AutoAmpStage, OneHugeValueCannotMute)
{
    struct TCase
    {
        const char *Name;
        TAutoAmpPreset Preset;
        float Spike;
    };
    // rate × 2 / target ≥ 1 makes the unbounded formula reach 0 with one value
    const std::vector<TCase> cases{{"steep preset", {0.2f, 0.01f, 0.1f, 1.0f}, 1.0f},
                                   {"default preset, float overshoot", DefaultPreset, 40.0f},
                                   {"not a number", DefaultPreset, std::nanf("")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        AUTOAMPSTUFF s = State(1.0f, c.Preset, 1 << 30);
        float v[1] = {c.Spike};
        TAutoAmp::Process(s, v, 1);
        EXPECT_GE(s.multiplier, TAutoAmp::MaxStepFactor);
        // many loud values in a row still stop at the floor
        std::vector<float> loud(1000, 1000.0f);
        TAutoAmp::Process(s, loud.data(), loud.size());
        EXPECT_FLOAT_EQ(s.multiplier, TAutoAmp::MultiplierFloor);
    }
}

TEST_F(AutoAmp, SingleLoudSampleLeavesTheTrackAudible)
{
    // a -20 dB tone with one full-scale click; the preset has rate × 2 / target = 1
    std::vector<float> data = Sine(0.1, 3);
    const size_t click = size_t(Rate) * 2 + 2 * 500; // 0.5 s into the window after the first
    data[click] = 1.0f;
    auto e = Engine("click", data);
    TAutoAmp a(e.get());
    a.FPreset = {0.2f, 0.01f, 0.1f, 1.0f};
    a.Add();
    const std::vector<float> out = Pull(e->SourceStream(), data.size());
    ASSERT_EQ(out.size(), data.size());
    const size_t after = click + 2 * 100;
    const double before = Rms(out.data() + click - Rate, size_t(Rate) - 2);
    const double rest = Rms(out.data() + after, size_t(Rate) / 2);
    ASSERT_GT(before, 0.05);
    // at most the bounded step down (-6 dB), never silence
    EXPECT_GT(20 * std::log10(rest / before), -6.5);
    EXPECT_GT(20 * std::log10(rest), -30);
}

TEST(AutoAmpStage, QuietInputDriftsBackTowardOne)
{
    TAutoAmpPreset p = DefaultPreset;
    p.rate = 0.05f; // 10 × rate = half the distance per window
    AUTOAMPSTUFF s = State(3.0f, p, 400);
    std::vector<float> quiet(2000, 0.001f); // below the quiet level
    // 100 values per window; "quiet > delay_b" compares values with bytes, so only after
    // 400 values does the drift start, before that the window boosts
    TAutoAmp::Process(s, quiet.data(), 400);
    const float boosted = s.multiplier;
    EXPECT_GT(boosted, 3.0f);
    TAutoAmp::Process(s, quiet.data(), 100);
    EXPECT_NEAR(s.multiplier, boosted + 0.5f * (1 - boosted), 1e-4);
}

TEST(AutoAmpStage, WindowOfNonMultipleDelayStillCompletes)
{
    // 0.7 s at 44.1 kHz stereo: 246960 bytes; 61740 values end the window
    AUTOAMPSTUFF s = State(1.0f, DefaultPreset, int32_t(std::trunc(Rate * 2 * 4 * 0.7)) + 2);
    std::vector<float> v(61741, 0.5f);
    TAutoAmp::Process(s, v.data(), v.size());
    EXPECT_NEAR(s.multiplier, 1.0 + 0.1 / 0.5, 1e-4);
}

class AutoAmpPrescan : public AutoAmp
{
};

TEST_F(AutoAmpPrescan, GainFromTheFirstTwoMegabytes)
{
    struct TCase
    {
        const char *Name;
        std::vector<float> Data;
        int Rate;
        float Expected;
    };
    std::vector<float> loudLate = Sine(0.5, 40, 8000, 1);
    for (size_t i = 0; i < 8000 * 20; ++i)
        loudLate[i] *= 0.1f; // the first 20 s do not count
    std::vector<float> silentPart = Sine(0.5, 40, 8000, 1);
    std::fill(silentPart.begin() + 8000 * 20, silentPart.begin() + 8000 * 30, 0.0f);
    const std::vector<TCase> cases{
        {"peak half", loudLate, 8000, 2.0f},
        {"silent section", silentPart, 8000, 1.0f},
        {"very quiet", Sine(0.05, 40, 8000, 1), 8000, 14.0f},
        {"loud", Sine(1.0, 40, 8000, 1), 8000, 1.0f},
        // 40 s, but only about 12 s of it in the first 2 MiB
        {"short head", Sine(0.5, 40, 44100, 2), 44100, 1.0f},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString f = Dir.filePath(QString(c.Name).replace(' ', '_') + ".wav");
        ASSERT_TRUE(WriteWav(f, c.Data, c.Rate, c.Rate == 8000 ? 1 : 2));
        EXPECT_NEAR(TAutoAmp::PrescanGain(f), c.Expected, 0.01);
    }
    EXPECT_EQ(TAutoAmp::PrescanGain(Dir.filePath("missing.wav")), 1.0f);
    const QString video = Dir.filePath("clip.mp4");
    ASSERT_TRUE(WriteWav(video, Sine(0.05, 40, 8000, 1), 8000, 1));
    EXPECT_EQ(TAutoAmp::PrescanGain(video), 1.0f);
}

TEST_F(AutoAmp, PrescanGainIsTheStartingFactor)
{
    std::vector<float> d = Sine(0.25, 31, 8000, 1);
    const QString f = Dir.filePath("pre.wav");
    ASSERT_TRUE(WriteWav(f, d, 8000, 1));
    auto e = std::make_unique<TPlaybackEngineFile>(f, 0);
    e->InitPlayback();
    TAutoAmp a(e.get());
    // The playback attaches the stage, then pre-scans: the scan's gain is the start.
    a.Add();
    ASSERT_TRUE(a.IsAutoAmp());
    EXPECT_EQ(a.StateData().multiplier, 1.0f);
    a.Prescan(f);
    EXPECT_NEAR(a.StateData().multiplier, 4.0, 0.01);
    // Switched off and on again, the stage starts afresh at 1.0, not at the gain it had.
    a.Delete();
    a.Add();
    EXPECT_EQ(a.StateData().multiplier, 1.0f);
}

} // namespace
