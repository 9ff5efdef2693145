// Channel effects measured on generated signals: sines of known frequency and level.
#include "platform/audiolib/dsp_biquad.h"
#include "platform/audiolib/dsp_dynamics.h"
#include "platform/audiolib/dsp_peakeq.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace vc::dsp;

// Everything here is private to this file: the test executable is shared.
namespace {

namespace {

constexpr int kRate = 44100;

// Interleaved sine on every channel.
std::vector<float> sine(double freq, double amplitude, int frames, int channels = 2, int rate = kRate)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * i / rate));
    return v;
}

// RMS level in dB of one channel over frames [from, to).
double rmsDb(const std::vector<float> &v, int channels, int channel, int from, int to)
{
    double acc = 0;
    for (int i = from; i < to; ++i) {
        const double x = v[static_cast<size_t>(i) * channels + channel];
        acc += x * x;
    }
    return 10 * std::log10(acc / (to - from));
}

double peakDb(const std::vector<float> &v, int channels, int channel, int from, int to)
{
    double peak = 0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(double(v[static_cast<size_t>(i) * channels + channel])));
    return 20 * std::log10(peak);
}

// Runs an effect over a signal in blocks of 512 frames, as a mixer would.
void run(Effect &fx, std::vector<float> &v, int from = 0, int to = -1)
{
    const int channels = fx.channels();
    if (to < 0)
        to = static_cast<int>(v.size()) / channels;
    for (int pos = from; pos < to; pos += 512)
        fx.process(v.data() + static_cast<size_t>(pos) * channels, std::min(512, to - pos));
}

// Gain in dB that an effect applies to a steady sine (measured after it settled).
template <typename Fx>
double sineGainDb(Fx &fx, double freq)
{
    fx.reset();
    std::vector<float> v = sine(freq, 0.25, kRate);
    const double in = rmsDb(v, 2, 0, kRate / 2, kRate);
    run(fx, v);
    return rmsDb(v, 2, 0, kRate / 2, kRate) - in;
}

// Heap bytes in use; a processing loop that grows anything shows up here.
size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

} // namespace

// --- Peaking equalizer ------------------------------------------------------

struct PeakCase {
    const char *name;
    float bandwidth;
    float q;
    double farFreq;     // a frequency well outside the band
    double farMaxDb;    // how much it may still be raised there
};

class DspPeakEqShape : public ::testing::TestWithParam<PeakCase> {};

TEST_P(DspPeakEqShape, RaisesCentreBySixDbAndLeavesFarFrequenciesAlone)
{
    const PeakCase c = GetParam();
    PeakEqEffect eq(kRate, 2);
    ASSERT_TRUE(eq.setParameters({0, c.bandwidth, c.q, 1000, 6, -1}));
    EXPECT_NEAR(sineGainDb(eq, 1000), 6.0, 0.1);
    const double far = sineGainDb(eq, c.farFreq);
    EXPECT_GE(far, -0.05);
    EXPECT_LE(far, c.farMaxDb);
}

INSTANTIATE_TEST_SUITE_P(Widths, DspPeakEqShape,
                         ::testing::Values(PeakCase{"oneOctave", 1, 0, 100, 0.5},
                                           PeakCase{"qTwo", 0, 2, 100, 0.5},
                                           PeakCase{"defaultQ", 0, 0, 100, 0.5},
                                           PeakCase{"oneOctaveHigh", 1, 0, 10000, 0.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DspPeakEq, CutLowersCentreAndBandsAddUp)
{
    PeakEqEffect eq(kRate, 2);
    ASSERT_TRUE(eq.setParameters({0, 1, 0, 1000, -6, -1}));
    EXPECT_NEAR(sineGainDb(eq, 1000), -6.0, 0.1);
    // A second band far away changes nothing at the first band's centre...
    ASSERT_TRUE(eq.setParameters({1, 1, 0, 8000, 10, -1}));
    EXPECT_NEAR(sineGainDb(eq, 1000), -6.0, 0.15);
    // ...and does its own work at its centre.
    EXPECT_NEAR(sineGainDb(eq, 8000), 10.0, 0.15);
}

TEST(DspPeakEq, FlatBandsLeaveTheSignalBitExact)
{
    // The equalizer as it is switched on: every default band set at 0 dB.
    PeakEqEffect eq(kRate, 2);
    const float centres[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 18000, 20000};
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(eq.setParameters({i, 2.5f, 0, centres[i], 0, -1}));
    std::vector<float> v = sine(440, 0.5, 8192);
    const std::vector<float> original = v;
    run(eq, v);
    EXPECT_EQ(v, original);
}

TEST(DspPeakEq, TopBandsNearNyquistStayFinite)
{
    PeakEqEffect eq(kRate, 2);
    ASSERT_TRUE(eq.setParameters({0, 2.5f, 0, 20000, 10, -1}));
    ASSERT_TRUE(eq.setParameters({1, 6.0f, 0, 25000, 10, -1})); // above Nyquist: limited
    std::vector<float> v = sine(15000, 0.25, 8192);
    run(eq, v);
    for (float x : v)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(DspPeakEq, GainChangeGlidesWithoutAClick)
{
    // +12 dB switched on under a running 1 kHz tone: the output grows to four times
    // the tone without any sample step larger than the louder tone's own.
    PeakEqEffect eq(kRate, 1);
    ASSERT_TRUE(eq.setParameters({0, 1, 0, 1000, 0, -1}));
    std::vector<float> v = sine(1000, 0.25, kRate, 1);
    run(eq, v, 0, kRate / 2 + 37);
    ASSERT_TRUE(eq.setParameters({0, 1, 0, 1000, 12, -1}));
    run(eq, v, kRate / 2 + 37, kRate);
    const double finalStep = 0.25 * std::pow(10.0, 12.0 / 20) * 2 * std::numbers::pi * 1000 / kRate;
    double maxStep = 0;
    for (int i = 1; i < kRate; ++i)
        maxStep = std::max(maxStep, double(std::abs(v[i] - v[i - 1])));
    EXPECT_LT(maxStep, 1.05 * finalStep);
    EXPECT_NEAR(rmsDb(v, 1, 0, kRate * 3 / 4, kRate) - rmsDb(sine(1000, 0.25, kRate, 1), 1, 0, kRate * 3 / 4, kRate),
                12.0, 0.1);
    // Part of the way after 5 ms, all of it well within 250 ms.
    const double early = rmsDb(v, 1, 0, kRate / 2 + 37 + 220, kRate / 2 + 37 + 441) - 20 * std::log10(0.25 / std::sqrt(2.0));
    EXPECT_GT(early, 0.5);
    EXPECT_LT(early, 6.0);
}

TEST(DspPeakEq, ParametersReadBackPerBand)
{
    PeakEqEffect eq(kRate, 2);
    PeakEqParams p;
    EXPECT_FALSE(eq.parameters(0, &p)) << "a band never set cannot be read";
    ASSERT_TRUE(eq.setParameters({3, 2.5f, 0, 250, -4, -1}));
    EXPECT_FALSE(eq.parameters(2, &p));
    ASSERT_TRUE(eq.parameters(3, &p));
    EXPECT_EQ(p.band, 3);
    EXPECT_FLOAT_EQ(p.center, 250);
    EXPECT_FLOAT_EQ(p.gain, -4);
    EXPECT_FLOAT_EQ(p.bandwidth, 2.5f);
    EXPECT_EQ(eq.bandCount(), 4);
}

TEST(DspPeakEq, RefusesBadParametersAndKeepsTheOldOnes)
{
    PeakEqEffect eq(kRate, 2);
    ASSERT_TRUE(eq.setParameters({0, 1, 0, 1000, 6, -1}));
    EXPECT_FALSE(eq.setParameters({-1, 1, 0, 1000, 6, -1}));
    EXPECT_FALSE(eq.setParameters({PeakEqEffect::kMaxBands, 1, 0, 1000, 6, -1}));
    EXPECT_FALSE(eq.setParameters({0, 1, 0, 0, 6, -1}));
    EXPECT_FALSE(eq.setParameters({0, -1, 0, 1000, 6, -1}));
    EXPECT_FALSE(eq.setParameters({0, 1, 0, 1000, NAN, -1}));
    PeakEqParams p;
    ASSERT_TRUE(eq.parameters(0, &p));
    EXPECT_FLOAT_EQ(p.gain, 6);
    EXPECT_NEAR(sineGainDb(eq, 1000), 6.0, 0.1);
}

TEST(DspPeakEq, ChannelMaskLeavesOtherChannelsUntouched)
{
    PeakEqEffect eq(kRate, 2);
    ASSERT_TRUE(eq.setParameters({0, 1, 0, 1000, 6, 2})); // second channel only
    std::vector<float> v = sine(1000, 0.25, kRate);
    const std::vector<float> original = v;
    run(eq, v);
    for (int i = 0; i < kRate; ++i)
        ASSERT_EQ(v[2 * i], original[2 * i]);
    EXPECT_NEAR(rmsDb(v, 2, 1, kRate / 2, kRate) - rmsDb(original, 2, 1, kRate / 2, kRate), 6.0, 0.1);
}

// --- Low-pass / high-pass ---------------------------------------------------

struct PassCase {
    const char *name;
    int filter;
    float cutoff;
    float bandwidth;
    double freq;
    double expectDb;
    double tolerance;
};

class DspBiquadPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(DspBiquadPass, AttenuatesAsExpected)
{
    const PassCase c = GetParam();
    BiquadFilterEffect f(kRate, 2);
    ASSERT_TRUE(f.setParameters({c.filter, c.cutoff, 0, c.bandwidth, 0, 0, -1}));
    EXPECT_NEAR(sineGainDb(f, c.freq), c.expectDb, c.tolerance);
}

// Butterworth (default Q): -3 dB at the cut-off, 12 dB per octave beyond it, flat
// in the pass band. With a 2-octave bandwidth (the mixer's filters) Q is
// 1/(2 sinh(ln2 * w0/sin w0)), about 0.664 at 1 kHz: the cut-off reads 20 log10 Q.
INSTANTIATE_TEST_SUITE_P(
    Cases, DspBiquadPass,
    ::testing::Values(PassCase{"lowPassAtCutoff", 0, 1000, 0, 1000, -3.01, 0.05},
                      PassCase{"lowPassPassBand", 0, 1000, 0, 100, 0.0, 0.05},
                      PassCase{"lowPassTwoOctavesUp", 0, 1000, 0, 4000, -24.1, 0.6},
                      PassCase{"highPassAtCutoff", 1, 100, 0, 100, -3.01, 0.05},
                      PassCase{"highPassPassBand", 1, 100, 0, 2000, 0.0, 0.05},
                      PassCase{"highPassTwoOctavesDown", 1, 100, 0, 25, -24.1, 0.6},
                      PassCase{"lowPassBandwidthTwo", 0, 1000, 2, 1000, -3.55, 0.05}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DspBiquadFilter, PassesThroughUntilSetAndRefusesBadValues)
{
    BiquadFilterEffect f(kRate, 2);
    std::vector<float> v = sine(5000, 0.5, 4096);
    const std::vector<float> original = v;
    run(f, v);
    EXPECT_EQ(v, original);

    EXPECT_FALSE(f.setParameters({2, 1000, 0, 0, 0, 0, -1})) << "only low- and high-pass";
    EXPECT_FALSE(f.setParameters({0, 0, 0, 0, 0, 0, -1}));
    EXPECT_FALSE(f.setParameters({0, 1000, 0, -2, 0, 0, -1}));
    EXPECT_FALSE(f.setParameters({0, INFINITY, 0, 0, 0, 0, -1}));
    ASSERT_TRUE(f.setParameters({1, 150, 0, 2, 0, 0, -1}));
    const BiquadFilterParams p = f.parameters();
    EXPECT_EQ(p.filter, 1);
    EXPECT_FLOAT_EQ(p.center, 150);
    EXPECT_FLOAT_EQ(p.bandwidth, 2);
}

TEST(DspBiquadFilter, CutoffChangeKeepsTheToneAndArrivesAtTheDesign)
{
    // A 100 Hz tone passes a low-pass at 10 kHz and at 300 Hz alike; moving the
    // cut-off between them mid-stream must not throw the output off the tone.
    BiquadFilterEffect f(kRate, 1);
    ASSERT_TRUE(f.setParameters({0, 10000, 0, 0, 0, 0, -1}));
    std::vector<float> v = sine(100, 0.5, kRate, 1);
    const double maxToneStep = 0.5 * 2 * std::numbers::pi * 100 / kRate;
    run(f, v, 0, kRate / 2);
    ASSERT_TRUE(f.setParameters({0, 300, 0, 0, 0, 0, -1}));
    run(f, v, kRate / 2, kRate);
    double maxStep = 0;
    for (int i = 1; i < kRate; ++i)
        maxStep = std::max(maxStep, double(std::abs(v[i] - v[i - 1])));
    EXPECT_LT(maxStep, 1.2 * maxToneStep);
    // And it did arrive: 100 Hz is ~0.6 dB down at a 300 Hz Butterworth cut-off
    // (bilinear warping), within 0.1 dB of the design.
    BiquadShape shape{BiquadType::LowPass, 300, 0, 0, 0};
    const double design = biquadResponseDb(designBiquad(shape, kRate), 100, kRate);
    EXPECT_NEAR(rmsDb(v, 1, 0, kRate * 3 / 4, kRate) - rmsDb(sine(100, 0.5, kRate, 1), 1, 0, kRate * 3 / 4, kRate),
                design, 0.1);
}

TEST(DspBiquadFilter, ResetClearsRingingState)
{
    BiquadFilterEffect f(kRate, 1);
    ASSERT_TRUE(f.setParameters({0, 200, 0, 0, 0.0f, 0, -1}));
    std::vector<float> loud = sine(150, 0.9, 2048, 1);
    run(f, loud);
    f.reset();
    std::vector<float> silence(256, 0.0f);
    run(f, silence);
    for (float x : silence)
        ASSERT_EQ(x, 0.0f);
}

// --- Compressor -------------------------------------------------------------

class DspCompressorRatio : public ::testing::TestWithParam<float> {};

TEST_P(DspCompressorRatio, GainReductionOnALoudSineMatchesTheRatio)
{
    const float ratio = GetParam();
    CompressorEffect comp(kRate, 2);
    ASSERT_TRUE(comp.setParameters({0, -20, ratio, 5, 200, -1}));
    std::vector<float> v = sine(1000, 0.5, kRate); // -6.02 dBFS peak
    run(comp, v);
    const double inDb = 20 * std::log10(0.5);
    const double expected = inDb - (inDb + 20) * (1 - 1 / ratio);
    EXPECT_NEAR(peakDb(v, 2, 0, kRate / 2, kRate), expected, 0.25);
    EXPECT_NEAR(peakDb(v, 2, 1, kRate / 2, kRate), expected, 0.25);
    EXPECT_NEAR(comp.gainReduction(), (inDb + 20) * (1 - 1 / ratio), 0.25);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DspCompressorRatio, ::testing::Values(1.0f, 2.0f, 4.0f, 10.0f));

TEST(DspCompressor, QuietSignalPassesWithMakeUpGain)
{
    CompressorEffect comp(kRate, 2);
    ASSERT_TRUE(comp.setParameters({3, -10, 4, 5, 200, -1}));
    std::vector<float> v = sine(1000, 0.1, kRate); // -20 dBFS peak, under -10
    const double in = rmsDb(v, 2, 0, kRate / 2, kRate);
    run(comp, v);
    EXPECT_NEAR(rmsDb(v, 2, 0, kRate / 2, kRate) - in, 3.0, 0.01);
    EXPECT_EQ(comp.gainReduction(), 0.0f);
}

TEST(DspCompressor, AttackAndReleaseFollowTheirTimeConstants)
{
    // A steady level (not a sine) makes the detector's path exact: after one
    // attack time 63 % of the reduction is there; one release time after the
    // 12.5 .. 25 ms peak hold, 37 % is left.
    CompressorEffect comp(kRate, 1);
    ASSERT_TRUE(comp.setParameters({0, -20, 4, 10, 100, -1}));
    const double target = (20 * std::log10(0.5) + 20) * 0.75;
    std::vector<float> loud(kRate / 100, 0.5f); // exactly 10 ms
    run(comp, loud);
    EXPECT_NEAR(comp.gainReduction() / target, 1 - std::exp(-1.0), 0.01);
    std::vector<float> settle(kRate, 0.5f);
    run(comp, settle);
    EXPECT_NEAR(comp.gainReduction(), target, 0.01);
    std::vector<float> quiet(kRate / 10 + kRate / 40, 0.01f); // 125 ms, under the threshold
    run(comp, quiet);
    const double left = comp.gainReduction() / target;
    EXPECT_GE(left, std::exp(-112.5 / 100) - 0.01);
    EXPECT_LE(left, std::exp(-100.0 / 100) + 0.01);
}

TEST(DspCompressor, LinkedChannelsKeepTheBalance)
{
    // Loud left, quiet right: both get the same reduction.
    CompressorEffect comp(kRate, 2);
    ASSERT_TRUE(comp.setParameters({0, -20, 4, 5, 200, -1}));
    std::vector<float> v = sine(1000, 0.5, kRate);
    for (int i = 0; i < kRate; ++i)
        v[2 * i + 1] *= 0.1f;
    const double balanceIn = rmsDb(v, 2, 0, kRate / 2, kRate) - rmsDb(v, 2, 1, kRate / 2, kRate);
    run(comp, v);
    EXPECT_NEAR(rmsDb(v, 2, 0, kRate / 2, kRate) - rmsDb(v, 2, 1, kRate / 2, kRate), balanceIn, 0.01);
}

TEST(DspCompressor, RefusesBadParametersAndKeepsTheOldOnes)
{
    CompressorEffect comp(kRate, 2);
    const CompressorParams good{2, -18, 3, 20, 300, -1};
    ASSERT_TRUE(comp.setParameters(good));
    EXPECT_FALSE(comp.setParameters({0, -18, 0, 20, 300, -1})) << "ratio 0 (an unreadable value)";
    EXPECT_FALSE(comp.setParameters({0, -18, 0.5f, 20, 300, -1}));
    EXPECT_FALSE(comp.setParameters({0, -18, 3, -1, 300, -1}));
    EXPECT_FALSE(comp.setParameters({0, NAN, 3, 20, 300, -1}));
    const CompressorParams p = comp.parameters();
    EXPECT_FLOAT_EQ(p.gain, 2);
    EXPECT_FLOAT_EQ(p.threshold, -18);
    EXPECT_FLOAT_EQ(p.ratio, 3);
    EXPECT_FLOAT_EQ(p.attack, 20);
    EXPECT_FLOAT_EQ(p.release, 300);
}

// --- Volume -----------------------------------------------------------------

TEST(DspVolume, FirstValueAppliesAtOnceLaterOnesRampOverTenMs)
{
    VolumeEffect vol(kRate, 1);
    ASSERT_TRUE(vol.setParameters({0, 0.5f}));
    std::vector<float> ones(1000, 1.0f);
    run(vol, ones);
    for (float x : ones)
        ASSERT_EQ(x, 0.5f);

    ASSERT_TRUE(vol.setParameters({-1, 0.0f}));
    std::vector<float> v(1000, 1.0f);
    run(vol, v);
    const int ramp = kRate / 100;
    EXPECT_GT(v[0], 0.49f);
    EXPECT_NEAR(v[ramp / 2 - 1], 0.25f, 0.01f);
    EXPECT_EQ(v[ramp - 1], 0.0f);
    EXPECT_EQ(v[999], 0.0f);
    for (int i = 1; i < 1000; ++i)
        ASSERT_LE(v[i], v[i - 1]);
}

TEST(DspVolume, ChannelMaskSelectsChannelsAndReadsBack)
{
    VolumeEffect vol(kRate, 2);
    ASSERT_TRUE(vol.setParameters({2, 0.25f})); // second channel
    std::vector<float> v(200, 1.0f);
    run(vol, v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 0.25f);
    VolumeParams p;
    ASSERT_TRUE(vol.parameters(2, &p));
    EXPECT_FLOAT_EQ(p.volume, 0.25f);
    ASSERT_TRUE(vol.parameters(1, &p));
    EXPECT_FLOAT_EQ(p.volume, 1.0f);
    EXPECT_FALSE(vol.parameters(4, &p)) << "a third channel does not exist";
    EXPECT_FALSE(vol.setParameters({4, 0.5f}));
    EXPECT_FALSE(vol.setParameters({-1, -0.5f}));
}

// --- Real-time rule -----------------------------------------------------------

TEST(DspEffects, SteadyProcessingTakesNoHeap)
{
    BiquadFilterEffect lp(kRate, 2);
    PeakEqEffect eq(kRate, 2);
    CompressorEffect comp(kRate, 2);
    VolumeEffect vol(kRate, 2);
    ASSERT_TRUE(lp.setParameters({0, 8000, 0, 2, 0, 0, -1}));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(eq.setParameters({i, 2.5f, 0, 100.0f * (i + 1), 3, -1}));
    ASSERT_TRUE(comp.setParameters({0, -20, 4, 5, 200, -1}));
    std::vector<float> v = sine(1000, 0.5, kRate);
    std::vector<Effect *> chain{&lp, &eq, &comp, &vol};
    for (Effect *fx : chain)
        run(*fx, v, 0, 4096);
    // New values handed over while running must not cost heap on the processing side.
    ASSERT_TRUE(lp.setParameters({0, 2000, 0, 2, 0, 0, -1}));
    ASSERT_TRUE(eq.setParameters({3, 2.5f, 0, 400, -6, -1}));
    ASSERT_TRUE(vol.setParameters({-1, 0.5f}));
    const size_t before = heapInUse();
    for (Effect *fx : chain)
        run(*fx, v, 4096, kRate);
    EXPECT_EQ(heapInUse(), before);
}

} // namespace
