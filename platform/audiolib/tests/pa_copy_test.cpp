// The device callbacks' copy routines, driven directly with made-up buffers.
#include "platform/audiolib/pa_stream.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

using vc::PaStreamState;

namespace {

// Builds a state whose ring holds ringFrames whole frames. Without a map, ring channel i is device
// channel i; a map must have at least one entry for each ring channel.
std::unique_ptr<PaStreamState> makeState(std::size_t ringFrames, int channels,
                                         std::vector<int> map = {})
{
    auto s = std::make_unique<PaStreamState>(ringFrames * static_cast<std::size_t>(channels));
    s->channels = channels;
    s->deviceChannels = channels;
    for (int i = 0; i < channels; ++i)
        s->map[i] = i;
    if (!map.empty()) {
        s->mapped = true;
        // Starts from 0 so that the map alone decides the width: the highest channel named plus
        // one. {3, 1} gives 4 device channels, {2, 0} gives 3.
        s->deviceChannels = 0;
        for (int i = 0; i < channels; ++i) {
            s->map[i] = map[static_cast<std::size_t>(i)];
            s->deviceChannels = std::max(s->deviceChannels, s->map[i] + 1);
        }
    }
    return s;
}

// Counting up from 1 makes every sample different and none of them zero, so a swapped, shifted or
// silenced sample shows. Whole numbers this small are exact in a float, so the tests can compare
// for equality.
std::vector<float> seq(std::size_t n, float from = 1)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

} // namespace

TEST(PaRenderOutput, CopiesWholeFramesAndZeroFillsAnUnderrun)
{
    auto s = makeState(16, 2);
    const auto in = seq(7);  // three whole frames and half of a fourth
    s->ring.write(in.data(), in.size());

    // The -1 fill tells samples the routine set to zero from samples it never touched.
    std::vector<float> out(10, -1);
    vc::paRenderOutput(*s, out.data(), 5, 0);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(s->shortCalls.load(), 1u);
    // Five frames were asked for and three were whole, so two are short. The frame count below
    // still rises by all five, silence included.
    EXPECT_EQ(s->shortFrames.load(), 2u);
    EXPECT_EQ(s->frames.load(), 5u);
    // The half frame waits for its other half instead of shifting the channels.
    EXPECT_EQ(s->ring.readAvailable(), 1u);
    // Sample 8 completes the frame begun by the 7 left in the ring, so the next call is not short
    // and shortCalls stays at 1.
    const float rest = 8;
    s->ring.write(&rest, 1);
    vc::paRenderOutput(*s, out.data(), 1, 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(s->shortCalls.load(), 1u);
    EXPECT_EQ(s->callbacks.load(), 2u);
}

TEST(PaRenderOutput, RoutesRingChannelsToChosenDeviceChannels)
{
    // Stereo ring on device channels 3 and 1 of a four-channel device (across chunk borders).
    auto s = makeState(4096, 2, {3, 1});
    ASSERT_EQ(s->deviceChannels, 4);
    const std::size_t frames = 3000;
    const auto in = seq(frames * 2);
    s->ring.write(in.data(), in.size());
    std::vector<float> out(frames * 4, -1);
    vc::paRenderOutput(*s, out.data(), frames, 0);
    for (std::size_t f = 0; f < frames; ++f) {
        // Device channels the map doesn't name must be written as silence. Input frame 0 is {1, 2}
        // and comes out as {0, 2, 0, 1}.
        ASSERT_EQ(out[f * 4 + 0], 0) << f;
        ASSERT_EQ(out[f * 4 + 1], in[f * 2 + 1]) << f;
        ASSERT_EQ(out[f * 4 + 2], 0) << f;
        ASSERT_EQ(out[f * 4 + 3], in[f * 2 + 0]) << f;
    }
    EXPECT_EQ(s->shortCalls.load(), 0u);
}

TEST(PaRenderOutput, FlushDropsOnlyWhatWasWrittenBeforeIt)
{
    auto s = makeState(16, 1);
    const auto old = seq(5, 100);
    s->ring.write(old.data(), old.size());
    // The mark is a position in the stream, here 5, taken between the two writes. Taken after the
    // second write it would cover the fresh samples too.
    s->flushMark.store(s->ring.totalWritten());
    const auto fresh = seq(3, 1);
    s->ring.write(fresh.data(), fresh.size());
    std::vector<float> out(3);
    vc::paRenderOutput(*s, out.data(), 3, 0);
    EXPECT_EQ(out, fresh);
    // A mark already passed drops nothing more.
    s->ring.write(fresh.data(), fresh.size());
    // Reading has reached position 8 by now, past the mark at 5, so the second batch is heard in
    // full.
    vc::paRenderOutput(*s, out.data(), 3, 0);
    EXPECT_EQ(out, fresh);
}

TEST(PaRenderOutput, CountsDeviceUnderflowsReportedByPortAudio)
{
    auto s = makeState(16, 1);
    float out[4];
    vc::paRenderOutput(*s, out, 4, paOutputUnderflow);
    // Priming is a normal part of starting a stream, so this flag must not raise xruns.
    vc::paRenderOutput(*s, out, 4, paPrimingOutput);
    EXPECT_EQ(s->xruns.load(), 1u);
}

TEST(PaCaptureInput, KeepsWholeFramesAndDropsWhatDoesNotFit)
{
    auto s = makeState(4, 2);  // room for four frames
    const auto in = seq(6 * 2);
    vc::paCaptureInput(*s, in.data(), 3, 0);
    // Starts at the fourth stereo frame. The ring has room for one more, so two of these three are
    // dropped, yet frames still counts all six offered.
    vc::paCaptureInput(*s, in.data() + 6, 3, paInputOverflow);
    EXPECT_EQ(s->shortCalls.load(), 1u);
    EXPECT_EQ(s->shortFrames.load(), 2u);
    EXPECT_EQ(s->frames.load(), 6u);
    // This comes from the overflow flag PortAudio passed in, counted apart from the frames that
    // found the ring full.
    EXPECT_EQ(s->xruns.load(), 1u);
    std::vector<float> got(8);
    ASSERT_EQ(s->ring.read(got.data(), 8), 8u);
    EXPECT_EQ(got, seq(8));  // the oldest frames stay, the newest were dropped
}

TEST(PaCaptureInput, PicksChosenDeviceChannelsAndTakesMissingInputAsSilence)
{
    auto s = makeState(4096, 2, {2, 0});
    const std::size_t frames = 2000;
    const auto in = seq(frames * 3);
    vc::paCaptureInput(*s, in.data(), frames, 0);
    std::vector<float> got(frames * 2);
    // Reading everything back also empties the ring, so the later read can only return what the
    // null input put there.
    ASSERT_EQ(s->ring.read(got.data(), got.size()), got.size());
    for (std::size_t f = 0; f < frames; ++f) {
        // Device frame 0 is {1, 2, 3} and arrives in the ring as {3, 1}; the middle channel is
        // left out.
        ASSERT_EQ(got[f * 2], in[f * 3 + 2]) << f;
        ASSERT_EQ(got[f * 2 + 1], in[f * 3]) << f;
    }
    // Null input still adds three frames of zeros, six samples, so the recording keeps its length.
    vc::paCaptureInput(*s, nullptr, 3, 0);
    std::vector<float> silence(6, -1);
    ASSERT_EQ(s->ring.read(silence.data(), 6), 6u);
    EXPECT_EQ(silence, std::vector<float>(6, 0));
}
