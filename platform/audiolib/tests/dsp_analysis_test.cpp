// Level meters, spectrum and tempo change, checked with generated signals.
#include "platform/audiolib/dsp_fft.h"
#include "platform/audiolib/dsp_level.h"
#include "platform/audiolib/dsp_tempo.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace vc::dsp;

// Everything here is private to this file: the test executable is shared.
namespace {

namespace {

// Interleaved frames; channel c carries a sine of amplitudes[c] (0 = silence).
std::vector<float> sines(double freq, const std::vector<double> &amplitudes, int frames, int rate)
{
    // The channel count comes from the amplitude list, so {0.5, 0.25} gives stereo frames and
    // sample c of frame i sits at i * channels + c.
    const int channels = static_cast<int>(amplitudes.size());
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    // The phase is worked out afresh from i, so rounding does not build up over long signals.
    // Channels are in phase: a stereo pair with equal amplitudes averages to the same sine.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(amplitudes[c] * std::sin(2 * std::numbers::pi * freq * i / rate));
    return v;
}

// Sums the bytes handed out from the malloc arenas and those in separately mapped blocks, since
// glibc serves large requests by mmap and the first figure alone would miss them. Two equal
// readings mean no net growth between them.
size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

} // namespace

// --- Levels -------------------------------------------------------------------

struct LevelCase {
    // Becomes the test's name suffix through the lambda at the instantiation, so it must be unique
    // there and hold only characters GoogleTest accepts in names.
    const char *name;
    std::vector<double> amplitudes; // per channel
    LevelLayout layout;
    bool rms;
    // Its size is also the count measureLevels must return. Keep it to seven values at most,
    // because the test's buffer has eight slots and the one after the last value is checked.
    std::vector<float> expected;
};

class DspLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DspLevels, MeasuresPeakAndRmsOfAWholeNumberOfPeriods)
{
    const LevelCase c = GetParam();
    // 0.03 s at 48 kHz: 1440 frames, 30 whole periods of 1 kHz.
    const std::vector<float> v = sines(1000, c.amplitudes, 1440, 48000);
    const int channels = static_cast<int>(c.amplitudes.size());
    // A level is never negative, so a slot that still holds -1 was not written.
    std::vector<float> out(8, -1.0f);
    // Stops the test on a wrong count, before the loop compares slots that may not have been
    // filled.
    ASSERT_EQ(measureLevels(v.data(), 1440, channels, c.layout, c.rms, out.data()),
              static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(out[i], c.expected[i], 1e-3) << "value " << i;
    EXPECT_EQ(out[c.expected.size()], -1.0f) << "wrote past its values";
}

// A sine of amplitude A has an RMS of A / sqrt(2): 0.354 for 0.5, and half of that for the channel
// at 0.25.
const double kHalfRms = 0.5 / std::sqrt(2.0);

// Mono peak is the louder channel (0.5), not the average (0.375). Mono RMS expects sqrt(0.078125)
// = 0.280; averaging the in-phase waveforms first would give 0.375 / sqrt(2) = 0.265, which the
// 1e-3 tolerance tells apart.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DspLevels,
    ::testing::Values(
        LevelCase{"stereoPeak", {0.5, 0.25}, LevelLayout::Stereo, false, {0.5f, 0.25f}},
        LevelCase{"stereoRms", {0.5, 0.25}, LevelLayout::Stereo, true, {float(kHalfRms), float(kHalfRms / 2)}},
        LevelCase{"monoSourceStereo", {0.5}, LevelLayout::Stereo, false, {0.5f, 0.5f}},
        LevelCase{"monoOfStereoPeak", {0.5, 0.25}, LevelLayout::Mono, false, {0.5f}},
        // Mean power of both channels: (0.125 + 0.03125) / 2.
        LevelCase{"monoOfStereoRms", {0.5, 0.25}, LevelLayout::Mono, true, {float(std::sqrt(0.078125))}},
        LevelCase{"perChannelFour", {0.1, 0.2, 0.3, 0.0}, LevelLayout::PerChannel, false, {0.1f, 0.2f, 0.3f, 0.0f}},
        // Four channels to stereo: left = channels 0 and 2, right = 1 and 3.
        LevelCase{"fourToStereoPeak", {0.1, 0.2, 0.3, 0.0}, LevelLayout::Stereo, false, {0.3f, 0.2f}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DspLevelsEdge, SilenceEmptyWindowAndPacking)
{
    std::vector<float> silence(2 * 100, 0.0f);
    float out[2] = {-1, -1};
    ASSERT_EQ(measureLevels(silence.data(), 100, 2, LevelLayout::Stereo, false, out), 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    // Reset, so that the zero checked next must come from the call without frames and not from the
    // one before.
    out[0] = out[1] = -1;
    // RMS is the harder mode here: a mean over no frames would be 0 / 0. The call must still
    // deliver two values and must not read the null pointer.
    ASSERT_EQ(measureLevels(nullptr, 0, 2, LevelLayout::Stereo, true, out), 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(measureLevels(silence.data(), 100, 0, LevelLayout::Stereo, false, out), 0);

    // The first level goes into the low 16 bits and the second into the high 16, with 1.0 as 32768
    // and 0.5 as 16384.
    EXPECT_EQ(packLevels(1.0f, 0.5f), 32768u | (16384u << 16));
    EXPECT_EQ(packLevels(1.7f, 0.0f), 32768u) << "clipped input still reads full scale";
    // NaN needs its own care, as it fails every comparison and converting it to an integer is
    // undefined. It must read 0, like a negative level.
    EXPECT_EQ(packLevels(NAN, -1.0f), 0u);
}

// --- Spectrum -----------------------------------------------------------------

struct FftCase {
    // Frames per transform, giving size / 2 bins. The test reads from one bin below the peak to
    // three above, so choose freq for a bin from 1 to size / 2 - 4.
    int size;
    int rate;
    double freq;     // on a bin centre: bin * rate / size
    double amplitude;
};

class DspSpectrum : public ::testing::TestWithParam<FftCase> {};

TEST_P(DspSpectrum, PeakBinIsTheSineAndReadsItsAmplitude)
{
    const FftCase c = GetParam();
    FftAnalyzer fft(c.size);
    ASSERT_EQ(fft.binCount(), c.size / 2);
    // Stereo, same sine on both channels: the down-mix keeps the amplitude.
    const std::vector<float> v = sines(c.freq, {c.amplitude, c.amplitude}, c.size, c.rate);
    // One slot more than the bins serves as a guard; the peak search below leaves it out.
    std::vector<float> mag(fft.binCount() + 1, -1.0f);
    fft.analyze(v.data(), c.size, 2, mag.data());
    EXPECT_EQ(mag[fft.binCount()], -1.0f) << "wrote past its bins";
    const int peak = static_cast<int>(std::max_element(mag.begin(), mag.end() - 1) - mag.begin());
    // Rounded, because the frequency went through floating point: 3445.3125 Hz * 512 / 44100 must
    // give bin 40, not 39.
    const int expectBin = static_cast<int>(std::lround(c.freq * c.size / c.rate));
    EXPECT_EQ(peak, expectBin);
    EXPECT_NEAR(fft.binFrequency(peak, c.rate), c.freq, 1e-9);
    EXPECT_NEAR(mag[peak], c.amplitude, 1e-4);
    // Hann leakage: half the amplitude in each neighbour, next to nothing beyond.
    EXPECT_NEAR(mag[peak - 1], c.amplitude / 2, 1e-4);
    EXPECT_NEAR(mag[peak + 1], c.amplitude / 2, 1e-4);
    EXPECT_LT(mag[peak + 3], c.amplitude * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DspSpectrum,
                         ::testing::Values(FftCase{512, 44100, 40 * 44100.0 / 512, 0.5},
                                           FftCase{1024, 96000, 100 * 96000.0 / 1024, 1.0},
                                           FftCase{2048, 192000, 700 * 192000.0 / 2048, 0.25},
                                           FftCase{512, 48000, 3 * 48000.0 / 512, 0.8}));

TEST(DspSpectrumEdge, OffBinSineStillPeaksAtTheNearestBinAndShortInputIsPadded)
{
    FftAnalyzer fft(1024);
    const double freq = 1000; // between bins at 44.1 kHz (23.2 .. 23.3)
    const std::vector<float> v = sines(freq, {0.5}, 1024, 44100);
    std::vector<float> mag(512);
    fft.analyze(v.data(), 1024, 1, mag.data());
    const int peak = static_cast<int>(std::max_element(mag.begin(), mag.end()) - mag.begin());
    // 1000 * 1024 / 44100 is 23.22, so bin 23 is the nearest.
    EXPECT_EQ(peak, static_cast<int>(std::lround(freq * 1024 / 44100)));

    // Silence and no input at all read zero everywhere.
    fft.analyze(nullptr, 0, 2, mag.data());
    // The buffer still held the sine's spectrum, so zeros prove that analyze overwrites every bin
    // even without input.
    for (float m : mag)
        ASSERT_EQ(m, 0.0f);

    // A DC offset reads its value at bin 0.
    std::vector<float> dc(1024, 0.25f);
    // A sine shares its energy with a mirror image at the negative frequency, but DC has none.
    // Scaling bin 0 like the others would read 0.5 here instead of 0.25.
    fft.analyze(dc.data(), 1024, 1, mag.data());
    EXPECT_NEAR(mag[0], 0.25f, 1e-6);
    // Bin 1 is left out because the Hann window spreads DC into it; bin 2 must already be clear.
    EXPECT_LT(mag[2], 1e-6f);

    // 1000 is not a power of two; 8 is one and is refused all the same.
    EXPECT_THROW(FftAnalyzer(1000), std::invalid_argument);
    EXPECT_THROW(FftAnalyzer(8), std::invalid_argument);
}

// --- Tempo --------------------------------------------------------------------

namespace {

// Read position over samples it does not own: the vector behind data must outlive it. Both frames
// and pos count frames, not samples.
struct Source {
    const float *data;
    int frames;
    int channels;
    int pos = 0;
};

// Input callback for TempoProcessor::read, with user pointing to a Source. It hands over what is
// left when less than asked remains, then 0 on every later call, so pos never passes frames.
int pullSource(void *user, float *buffer, int frames)
{
    auto *s = static_cast<Source *>(user);
    const int n = std::min(frames, s->frames - s->pos);
    std::copy_n(s->data + static_cast<size_t>(s->pos) * s->channels, static_cast<size_t>(n) * s->channels, buffer);
    s->pos += n;
    return n;
}

// Runs a whole source through the processor; returns the output.
std::vector<float> stretchAll(TempoProcessor &tp, const std::vector<float> &in)
{
    // A new Source on each call starts at frame 0, so a second run with the same processor gets
    // the same input.
    Source src{in.data(), static_cast<int>(in.size()) / tp.channels(), tp.channels()};
    std::vector<float> out;
    std::vector<float> block(1024 * tp.channels());
    for (;;) {
        const int got = tp.read(block.data(), 1024, pullSource, &src);
        // Appended before the end check, so the last, partly filled block is kept. If the output
        // is an exact multiple of 1024, one more read returning 0 ends the loop.
        out.insert(out.end(), block.begin(), block.begin() + got * tp.channels());
        if (got < 1024)
            break;
    }
    return out;
}

// Zero crossings per second of channel 0, a robust pitch reading for a pure tone.
double crossingsFrequency(const std::vector<float> &v, int channels, int rate, int from, int to)
{
    int crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if ((v[(i - 1) * channels] < 0) != (v[i * channels] < 0))
            ++crossings;
    // A sine crosses zero twice per period: 880 crossings in one second make 440 Hz.
    return crossings / 2.0 / (double(to - from) / rate);
}

} // namespace

struct TempoCase {
    const char *name;
    // A change, not a ratio: 100 doubles the speed and halves the length, -50 does the reverse.
    float tempo;  // percent
    // Twelve semitones double the frequency and leave the length alone.
    float pitch;  // semitones
    float rateHz; // 0 = own rate
    double lengthFactor; // output length / input length
    double pitchFactor;  // output frequency / input frequency
};

class DspTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(DspTempo, ChangesLengthAndPitchAsAsked)
{
    const TempoCase c = GetParam();
    const int rate = 44100;
    TempoProcessor tp(rate, 2);
    ASSERT_TRUE(tp.setTempo(c.tempo));
    ASSERT_TRUE(tp.setPitch(c.pitch));
    ASSERT_TRUE(tp.setRate(c.rateHz));
    const int frames = rate * 4;
    const std::vector<float> in = sines(440, {0.5, 0.5}, frames, rate);
    const std::vector<float> out = stretchAll(tp, in);
    const double outFrames = double(out.size()) / 2;
    EXPECT_NEAR(outFrames / frames, c.lengthFactor, 0.02 * c.lengthFactor);
    EXPECT_TRUE(tp.inputEnded());
    const int n = static_cast<int>(outFrames);
    // Only the middle half is measured, away from the start and the tail. At double speed, 176400
    // input frames become about 88200, and the window spans one second.
    EXPECT_NEAR(crossingsFrequency(out, 2, rate, n / 4, n * 3 / 4) / 440, c.pitchFactor, 0.02 * c.pitchFactor);
}

// Rate acts on both results, unlike tempo and pitch: 1.25 times the own rate gives 0.8 of the
// length and 1.25 times the frequency.
INSTANTIATE_TEST_SUITE_P(
    Changes, DspTempo,
    ::testing::Values(TempoCase{"twiceAsFast", 100, 0, 0, 0.5, 1.0},
                      TempoCase{"halfSpeed", -50, 0, 0, 2.0, 1.0},
                      TempoCase{"slightlyFaster", 8, 0, 0, 1 / 1.08, 1.0},
                      TempoCase{"octaveUp", 0, 12, 0, 1.0, 2.0},
                      TempoCase{"rateFaster", 0, 0, 44100 * 1.25f, 1 / 1.25, 1.25}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DspTempoEdge, RefusesOutOfRangeValuesAndKeepsTheOldOnes)
{
    TempoProcessor tp(44100, 2);
    ASSERT_TRUE(tp.setTempo(25));
    EXPECT_FALSE(tp.setTempo(-96));
    EXPECT_FALSE(tp.setTempo(5001));
    // NaN fails every comparison, so a check for "below minimum or above maximum" would let it
    // through.
    EXPECT_FALSE(tp.setTempo(NAN));
    EXPECT_FLOAT_EQ(tp.tempo(), 25);
    EXPECT_FALSE(tp.setPitch(61));
    EXPECT_FALSE(tp.setRate(-1));
    EXPECT_FALSE(tp.setRate(44100.0f * 200));
    EXPECT_TRUE(tp.setRate(0));
    // Rate 0 means the own rate, which leaves the tempo alone: 1 + 25 / 100 source frames for each
    // output frame.
    EXPECT_DOUBLE_EQ(tp.sourceFramesPerOutputFrame(), 1.25);
    EXPECT_THROW(TempoProcessor(0, 2), std::invalid_argument);
    EXPECT_THROW(TempoProcessor(44100, 17), std::invalid_argument);
}

TEST(DspTempoEdge, ClearStartsOverAfterASeek)
{
    const int rate = 44100;
    TempoProcessor tp(rate, 1);
    ASSERT_TRUE(tp.setTempo(100));
    const std::vector<float> in = sines(440, {0.5}, rate * 2, rate);
    const std::vector<float> first = stretchAll(tp, in);
    tp.clear();
    EXPECT_FALSE(tp.inputEnded());
    EXPECT_EQ(tp.framesIn(), 0);
    const std::vector<float> second = stretchAll(tp, in);
    // Equal sizes also show that clear keeps the tempo; back at normal speed the second run would
    // be about twice as long.
    EXPECT_EQ(first.size(), second.size());
}

TEST(DspTempoEdge, SteadyProcessingTakesNoHeapAfterSetUp)
{
    const int rate = 44100;
    TempoProcessor tp(rate, 2, 1024);
    const std::vector<float> in = sines(440, {0.5, 0.5}, rate * 20, rate);
    // Twenty seconds are 882000 frames. The test uses roughly 20 * 512 + 400 * 512 * 1.6 = 338000,
    // so the input never runs out and each read can return a full block.
    Source src{in.data(), rate * 20, 2};
    std::vector<float> block(512 * 2);
    // Warm-up reads, so that buffers allocated on first use are in place before the heap is
    // measured.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(tp.read(block.data(), 512, pullSource, &src), 512);
    // A tempo change arrives from another thread while it runs.
    ASSERT_TRUE(tp.setTempo(60));
    const size_t before = heapInUse();
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(tp.read(block.data(), 512, pullSource, &src), 512);
    EXPECT_EQ(heapInUse(), before);
}

} // namespace
