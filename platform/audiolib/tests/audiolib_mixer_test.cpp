// Mixers, splitters, push and user streams, syncs, DSP hooks, slides and the
// no-sound device's manual clock: sample accuracy with generated signals.
#include "audiolib_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

using namespace altest;

namespace {

// One full-scale frame in silence, which marks a position to the exact sample. The index at must
// lie below frames, as it is not checked.
std::vector<float> Impulse(int frames, int at, int chans = 1)
{
    std::vector<float> v(size_t(frames) * chans, 0.0f);
    for (int c = 0; c < chans; ++c)
        v[size_t(at) * chans + c] = 1.0f;
    return v;
}

// User stream giving a constant value forever.
DWORD CALLBACK_Const(HSTREAM, void *buffer, DWORD length, void *user)
{
    // user points to a float that is read anew on each call, so it must stay alive while the
    // stream is pulled. The buffer is filled as floats, so the stream has to be created with
    // BASS_SAMPLE_FLOAT. The end flag is never returned.
    const float v = *static_cast<float *>(user);
    float *b = static_cast<float *>(buffer);
    for (DWORD i = 0; i < length / 4; ++i)
        b[i] = v;
    return length;
}

struct SyncLog
{
    std::mutex m;
    std::vector<std::pair<DWORD, int64_t>> fired; // data, position when fired
};

// Returns a frame index, not a sample index, or -1 when all is silent. The comparison with zero is
// exact, so it suits signals whose silence is true zero and not the faint ringing a resampler
// leaves.
int FirstNonZero(const std::vector<float> &v, int chans = 1)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return int(i / chans);
    return -1;
}

class Mixing : public AudioTest
{
};

} // namespace

TEST_F(Mixing, StartOffsetAndLengthLandOnTheExactSample)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    // Neither source here is registered with Own: BASS_STREAM_AUTOFREE lets the mixer free them
    // once they end.
    HSTREAM src = PushOf(Impulse(1000, 0), 44100, 1);
    // starts after 1234 frames, plays 500 of its frames
    ASSERT_TRUE(BASS_Mixer_StreamAddChannelEx(mixer, src, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE, 1234 * 4, 500 * 4));
    HSTREAM constSrc;
    float one = 0.25f;
    constSrc = BASS_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one);
    // Start and length are given in bytes of the mixer's mono float format, 4 to a frame: frames
    // 3000 to 3699 carry the constant. The source itself never ends, so only the length can stop
    // it.
    ASSERT_TRUE(BASS_Mixer_StreamAddChannelEx(mixer, constSrc, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE, 3000 * 4, 700 * 4));
    std::vector<float> out = ReadFrames(mixer, 5000, 1);
    ASSERT_EQ(out.size(), 5000u);
    EXPECT_EQ(FirstNonZero(out), 1234);
    EXPECT_FLOAT_EQ(out[1234], 1.0f);
    // The impulse source still plays until frame 1733, but the rest of it is zero, so the output
    // must be exactly silent up to the second source.
    for (int i = 1235; i < 3000; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (int i = 3000; i < 3700; ++i)
        ASSERT_FLOAT_EQ(out[i], 0.25f) << i;
    EXPECT_EQ(out[3700], 0.0f); // its length ended exactly there
    vc::audiolib::DeliverSyncs();
    EXPECT_EQ(BASS_Mixer_StreamGetChannels(mixer, nullptr, 0), 0u); // both ended and were freed
    EXPECT_FALSE(BASS_ChannelIsActive(src) == BASS_ACTIVE_PLAYING);
    // The query above failed because the handle is gone, which tells a freed source from one that
    // merely stopped.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(Mixing, VolumeEnvelopeIsEvaluatedPerSample)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    float one = 1.0f;
    HSTREAM src = Own(BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, src, BASS_MIXER_CHAN_NORAMPIN));
    ReadFrames(mixer, 100, 2); // the envelope counts from the source's start, not from when it is set
    // Node positions are in bytes, 8 to a stereo float frame. The gain rises from 0 to 1 by frame
    // 1000, holds until 3000 and is back at 0 at 3400, where the last node's value stays.
    const BASS_MIXER_NODE nodes[] = {{0, 0.0f}, {1000 * 8, 1.0f}, {3000 * 8, 1.0f}, {3400 * 8, 0.0f}};
    ASSERT_TRUE(BASS_Mixer_ChannelSetEnvelope(src, BASS_MIXER_ENV_VOL, nodes, 4));
    std::vector<float> out = ReadFrames(mixer, 4000, 2);
    for (int i = 0; i < 4000; ++i) {
        // 100 frames were read before the envelope was set, so output frame i is source frame i +
        // 100: i = 400 gives t = 500 and a gain of 0.5, and i = 3100 gives t = 3200 and again 0.5.
        const int t = i + 100;
        float want = t < 1000 ? t / 1000.0f : t < 3000 ? 1.0f : t < 3400 ? 1.0f - (t - 3000) / 400.0f : 0.0f;
        ASSERT_NEAR(out[size_t(i) * 2], want, 1e-6f) << i;
        ASSERT_EQ(out[size_t(i) * 2], out[size_t(i) * 2 + 1]);
    }
}

TEST_F(Mixing, EnvelopeSetOnAPlayingSourceCountsFromItsStart)
{
    // both kinds of envelope, set 3 s into a constant source (after a start
    // offset, which does not count), against the gain the nodes describe
    constexpr int r = 8000;
    // gain restates each envelope as a plain formula in seconds, computed apart from the nodes, so
    // a wrong interpolation or a wrong origin cannot cancel out.
    struct Case
    {
        const char *name;
        DWORD type;
        std::vector<BASS_MIXER_NODE> nodes;
        std::function<double(double)> gain; // of seconds since the source started
    };
    const std::vector<Case> cases{
        {"plain", BASS_MIXER_ENV_VOL, {{3 * r * 4, 1.0f}, {5 * r * 4, 0.0f}},
         [](double t) { return t <= 3 ? 1.0 : t >= 5 ? 0.0 : 1.0 - (t - 3) / 2; }},
        {"looping", BASS_MIXER_ENV_VOL | BASS_MIXER_ENV_LOOP, {{0, 0.0f}, {r * 4, 1.0f}},
         [](double t) { return std::fmod(t, 1.0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HSTREAM mixer = Own(BASS_Mixer_StreamCreate(r, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        float one = 1.0f;
        HSTREAM src = Own(BASS_StreamCreate(r, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
        // The 500 frames of delay belong to the mixer's timeline only. If the envelope counted
        // them, all the gains below would be shifted by 500 / 8000 s.
        ASSERT_TRUE(BASS_Mixer_StreamAddChannelEx(mixer, src, BASS_MIXER_CHAN_NORAMPIN, 500 * 4, 0));
        // Passes the delay and then exactly 3 s of the source, so the first sample read after the
        // envelope is set is the source's at 3 s.
        ReadFrames(mixer, 500 + 3 * r, 1);
        ASSERT_TRUE(BASS_Mixer_ChannelSetEnvelope(src, c.type, c.nodes.data(), DWORD(c.nodes.size())));
        const std::vector<float> out = ReadFrames(mixer, 3 * r, 1);
        ASSERT_EQ(out.size(), size_t(3 * r));
        for (int i = 0; i < 3 * r; ++i) {
            // Covers seconds 3 to 6 of the source. The plain envelope is at 1 - 0.25 / 2 = 0.875
            // at 3.25 s; the looping one, a second long, is at 0.25 there and falls back to 0 at
            // each whole second.
            const double t = double(3 * r + i) / r;
            ASSERT_NEAR(out[size_t(i)], c.gain(t), 1e-6) << "at " << t << " s";
        }
        // True for the plain case alone, as the looping one carries a further flag in its type.
        if (c.type == BASS_MIXER_ENV_VOL) {
            EXPECT_NEAR(out[size_t(r)], 0.5f, 1e-6f); // 4 s
        }
    }
}

TEST_F(Mixing, ResamplesToTheMixerRateKeepingPitchAndLevel)
{
    // 1 kHz at 48 kHz into a 44.1 kHz mixer
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END));
    HSTREAM src = PushOf(Sine(48000, 1, 1000, 48000, 0.5f), 48000, 1);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, src, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    // BASS_MIXER_END makes the mixer end with its last source, which lets a read to the end stop
    // by itself.
    std::vector<float> out = ReadAll(mixer);
    EXPECT_NEAR(double(out.size()), 44100.0, 2.0); // one second in, one second out
    // compare with the ideal sine at the mixer rate, away from the edges
    double maxErr = 0;
    // Sample i is compared with the ideal sine at the same i, without any search for a best shift,
    // so a delay added by the resampler would show as an error just like a wrong level. The edges
    // are left out because the filter reaches past the signal there.
    for (int i = 200; i < 43900; ++i)
        maxErr = std::max(maxErr, std::fabs(out[i] - 0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0)));
    EXPECT_LT(maxErr, 2e-3);
    EXPECT_EQ(BASS_ChannelIsActive(mixer), BASS_ACTIVE_STOPPED); // END: ended with its source
}

// A mixer fed to a mixer at another rate must give all of its audio: the outer
// resampler asks the inner mixer for blocks of any size.
TEST_F(Mixing, MixerInsideAMixerAtAnotherRateKeepsLengthAndPitch)
{
    // 0.5 s silence, 2 s of 1 kHz, 0.5 s silence, in a 48 kHz file
    std::vector<float> samples(size_t(48000) * 3, 0.0f);
    const std::vector<float> tone = Sine(96000, 1, 1000, 48000, 0.5f);
    // The tone takes samples 24000 to 119999 of 144000, that is 0.5 s to 2.5 s.
    std::copy(tone.begin(), tone.end(), samples.begin() + 24000);
    const QString path = Path("tone48k.wav");
    ASSERT_TRUE(WriteWav(path, samples, 1, 48000));
    for (const DWORD outerRate : {8000u, 44100u}) {
        SCOPED_TRACE(outerRate);
        HSTREAM file = OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_TRUE(file);
        // Not registered for freeing, and neither is the file: the outer mixer frees the inner one
        // when it ends, and the inner one frees the file.
        HSTREAM inner = BASS_Mixer_StreamCreate(48000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END);
        ASSERT_TRUE(BASS_Mixer_StreamAddChannel(inner, file, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
        HSTREAM outer = Own(BASS_Mixer_StreamCreate(outerRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END));
        ASSERT_TRUE(BASS_Mixer_StreamAddChannel(outer, inner, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
        // after 1 s out the inner mixer has given 1 s, not a block more
        std::vector<float> out = ReadFrames(outer, int(outerRate), 1);
        ASSERT_EQ(out.size(), size_t(outerRate));
        // The position is in bytes of the inner mixer's mono float output, so dividing by 4 gives
        // frames at 48 kHz. The 64 frames of tolerance are room for the resampler's reading ahead;
        // an inner mixer that rounded requests up to blocks would run further than that.
        EXPECT_NEAR(double(BASS_ChannelGetPosition(inner, BASS_POS_BYTE) / 4), 48000.0, 64.0);
        const std::vector<float> rest = ReadAll(outer);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_NEAR(double(out.size()), 3.0 * outerRate, 64.0);
        // the tone spans 2 s of output, give or take the resampler's filter length
        int first = -1, last = -1;
        for (int i = 0; i < int(out.size()); ++i)
            if (std::fabs(out[i]) > 0.05f) {
                if (first < 0)
                    first = i;
                last = i;
            }
        ASSERT_GE(first, 0);
        EXPECT_NEAR(double(last - first + 1), 2.0 * outerRate, 64.0);
        EXPECT_NEAR(double(first), 0.5 * outerRate, 32.0);
        // pitch: rising zero crossings inside the tone, 1000 per second
        const int a = first + int(outerRate / 10), b = last - int(outerRate / 10);
        int rising = 0;
        for (int i = a + 1; i <= b; ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
                ++rising;
        EXPECT_NEAR(rising / (double(b - a) / outerRate), 1000.0, 5.0);
    }
}

TEST_F(Mixing, ChannelMappingDownmixAndMatrix)
{
    HSTREAM mono = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    // Two stereo frames, (0.2, 0.6) and (-0.4, 0.0). A downmix averages each pair, giving 0.4 and
    // -0.2.
    std::vector<float> st = {0.2f, 0.6f, -0.4f, 0.0f};
    HSTREAM s1 = PushOf(st, 8000, 2);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mono, s1, BASS_MIXER_CHAN_DOWNMIX | BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    std::vector<float> out = ReadFrames(mono, 2, 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], -0.2f);

    HSTREAM stereo = Own(BASS_Mixer_StreamCreate(8000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    HSTREAM s2 = PushOf({0.5f, -0.5f}, 8000, 1); // mono plays on both sides
    HSTREAM s3 = PushOf(st, 8000, 2);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(stereo, s2, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(stereo, s3, BASS_MIXER_CHAN_MATRIX | BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    // Rows are the outputs and columns the source's channels, so row 0 builds the left side, here
    // from the right input alone.
    const float swap[2][2] = {{0, 1}, {1, 0}}; // left gets right, right gets left
    ASSERT_TRUE(BASS_Mixer_ChannelSetMatrix(s3, swap));
    out = ReadFrames(stereo, 2, 2);
    ASSERT_EQ(out.size(), 4u);
    // The mono source adds 0.5 to both sides, on top of the swapped stereo pair. The sum of 1.1 is
    // above full scale and must come through unclipped, as the mixer's samples are floats.
    EXPECT_FLOAT_EQ(out[0], 0.5f + 0.6f);
    EXPECT_FLOAT_EQ(out[1], 0.5f + 0.2f);
    EXPECT_FLOAT_EQ(out[2], -0.5f + 0.0f);
    EXPECT_FLOAT_EQ(out[3], -0.5f - 0.4f);
}

TEST_F(Mixing, NonstopEndPauseAndEmptyMixers)
{
    HSTREAM plain = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    float buf[100];
    // Without BASS_MIXER_NONSTOP or BASS_MIXER_END an empty mixer returns zero bytes. That differs
    // from the -1 an ended one gives further down, so a source could still be added.
    EXPECT_EQ(BASS_ChannelGetData(plain, buf, sizeof buf), 0u); // nothing, but not ended
    HSTREAM nonstop = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    EXPECT_EQ(BASS_ChannelGetData(nonstop, buf, sizeof buf), sizeof buf); // silence
    HSTREAM ending = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END));
    HSTREAM s = PushOf(std::vector<float>(10, 0.5f), 8000, 1);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(ending, s, BASS_MIXER_CHAN_NORAMPIN | BASS_MIXER_CHAN_PAUSE));
    EXPECT_EQ(BASS_ChannelGetData(ending, buf, sizeof buf), 0u); // paused source: nothing yet
    EXPECT_EQ(BASS_ChannelIsActive(s), BASS_ACTIVE_PAUSED);
    // The last argument is the mask of bits to change and the middle one their new values, so this
    // clears the pause flag and leaves the others alone.
    BASS_Mixer_ChannelFlags(s, 0, BASS_MIXER_CHAN_PAUSE);
    // The source has 10 frames, so 40 of the 400 bytes asked for come back. The end is reported by
    // the next read, not by this short one.
    EXPECT_EQ(BASS_ChannelGetData(ending, buf, sizeof buf), 40u);
    EXPECT_FLOAT_EQ(buf[9], 0.5f);
    EXPECT_EQ(BASS_ChannelGetData(ending, buf, sizeof buf), DWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    // an ended source without AUTOFREE stays; seeking it back starts it again
    EXPECT_EQ(BASS_Mixer_StreamGetChannels(ending, nullptr, 0), 1u);
    // Registered because the source was added without BASS_STREAM_AUTOFREE, so nothing else frees
    // it.
    Own(s);
}

// Every sample of a block is the sum of what its sources give there and silence where
// none gives anything, whichever source comes first: one ending inside the block, one
// starting inside it, one paused, one ramping in. The caller's buffer starts out as
// garbage, so a sample nobody wrote shows.
TEST_F(Mixing, EveryBlockIsTheSumOfItsSourcesAndSilenceElsewhere)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    float half = 0.5f, one = 1.0f;
    HSTREAM a = Own(PushOf(std::vector<float>(30, 0.25f), 8000, 1));
    HSTREAM d = Own(PushOf(std::vector<float>(20, 0.125f), 8000, 1));
    HSTREAM b = Own(BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &half));
    HSTREAM c = Own(BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
    // Added first though paused, so that the first source in the list is one that writes nothing.
    // A mixer that left clearing the buffer to its first source would show it here.
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, c, BASS_MIXER_CHAN_NORAMPIN | BASS_MIXER_CHAN_PAUSE));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, a, BASS_MIXER_CHAN_NORAMPIN));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannelEx(mixer, b, BASS_MIXER_CHAN_NORAMPIN, 50 * 4, 0));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, d, BASS_MIXER_CHAN_NORAMPIN));
    std::vector<float> buf(100);
    // NaN equals nothing, not even itself, so a sample the mixer leaves unwritten fails any later
    // comparison. The buffer is filled anew before each block and a copy is returned.
    auto block = [&] {
        std::fill(buf.begin(), buf.end(), std::nanf(""));
        EXPECT_EQ(BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4));
        return buf;
    };
    // Each run is an end position and a value, and starts where the one before it ended.
    // Comparison is exact, which works because all levels used here and their sums are exact
    // binary fractions.
    auto expectRuns = [](const std::vector<float> &v, const std::vector<std::pair<int, float>> &runs) {
        int at = 0;
        for (const auto &[until, value] : runs) {
            for (; at < until; ++at)
                ASSERT_EQ(v[size_t(at)], value) << "sample " << at;
        }
    };
    // a first, ending at 30; d ending at 20; b from 50
    expectRuns(block(), {{20, 0.375f}, {30, 0.25f}, {50, 0.0f}, {100, 0.5f}});
    expectRuns(block(), {{100, 0.5f}});
    // the first source in the list paused, the one after it plays alone
    BASS_Mixer_ChannelFlags(c, 0, BASS_MIXER_CHAN_PAUSE);
    // Both endless sources now play: 1.0 + 0.5.
    expectRuns(block(), {{100, 1.5f}});
    BASS_Mixer_ChannelFlags(b, BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
    BASS_Mixer_ChannelFlags(c, BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
    // With both paused, the nonstop mixer still fills the whole block, and each sample must be
    // written as zero.
    expectRuns(block(), {{100, 0.0f}});
    // a source ramping in alone: its ramp over the silence, then its level
    HSTREAM e = Own(BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
    // Flags of 0 leave out BASS_MIXER_CHAN_NORAMPIN, so this source, unlike the others, fades in.
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, e, 0));
    const std::vector<float> r = block();
    EXPECT_EQ(r[0], 0.0f);
    // The ramp is linear over 64 samples, so sample 40 is at 40 / 64 = 0.625. From sample 64 on
    // the source is at its full level, which the next check covers for the remaining 36.
    EXPECT_EQ(r[40], 0.625f);
    expectRuns(std::vector<float>(r.begin() + 64, r.end()), {{36, 1.0f}});
    BASS_Mixer_ChannelFlags(b, 0, BASS_MIXER_CHAN_PAUSE);
    expectRuns(block(), {{100, 1.5f}});
}

TEST_F(Mixing, LimitStopsTheMixerWhereTheSourceRunsOutOfData)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    HSTREAM push = Own(BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, push, BASS_MIXER_CHAN_NORAMPIN));
    std::vector<float> data(30, 0.1f);
    // 30 frames of 4 bytes. The call returns the amount now queued, which equals the amount just
    // added as the queue was empty.
    EXPECT_EQ(BASS_StreamPutData(push, data.data(), 120), 120u);
    EXPECT_EQ(BASS_StreamPutData(push, nullptr, 0), 120u); // asks the queued amount
    float buf[100];
    // The stream was not told that its data ends, so running dry leaves it in the mixer, waiting
    // for more. That is why it can be fed again below without being added anew.
    EXPECT_EQ(BASS_ChannelGetData(mixer, buf, sizeof buf), sizeof buf); // without LIMIT: silence after the data
    BASS_StreamPutData(push, data.data(), 120);
    BASS_Mixer_ChannelFlags(push, BASS_MIXER_CHAN_LIMIT, BASS_MIXER_CHAN_LIMIT);
    // With the limit flag the short source sets the length of the block even for a nonstop mixer:
    // 120 bytes, then none while the queue is empty, where before there were 400 bytes with
    // silence.
    EXPECT_EQ(BASS_ChannelGetData(mixer, buf, sizeof buf), 120u);
    EXPECT_EQ(BASS_ChannelGetData(mixer, buf, sizeof buf), 0u);
    // emptying the queue
    BASS_StreamPutData(push, data.data(), 120);
    // For a push stream, setting position 0 drops what is queued; the query below confirms that
    // nothing is left.
    EXPECT_TRUE(BASS_ChannelSetPosition(push, 0, BASS_POS_BYTE));
    EXPECT_EQ(BASS_StreamPutData(push, nullptr, 0), 0u);
}

TEST_F(Mixing, PositionSyncFiresAtItsExactSampleInMixingTime)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    float one = 1.0f;
    HSTREAM src = Own(BASS_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, src, BASS_MIXER_CHAN_NORAMPIN));
    // Carries the source into the callback, which has to convert to a plain function pointer and
    // so cannot capture. The two other members bring back what it saw.
    struct Ctx
    {
        HSTREAM src;
        QWORD posInCallback = 0;
        int calls = 0;
    } ctx{src};
    // at frame 3001 the source is silenced from that very sample on
    HSYNC s = BASS_ChannelSetSync(src, BASS_SYNC_POS | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, 3001 * 4,
                                  [](HSYNC, DWORD, DWORD, void *user) {
                                      auto *c = static_cast<Ctx *>(user);
                                      c->posInCallback = BASS_ChannelGetPosition(c->src, BASS_POS_BYTE | BASS_POS_DECODE);
                                      ++c->calls;
                                      // With BASS_SYNC_MIXTIME this runs in the middle of the
                                      // mixer's read, when the output has been made exactly up to
                                      // the sync's position. The change therefore takes effect
                                      // from frame 3001 and not from the next block, and frame
                                      // 3000 keeps its full level.
                                      BASS_ChannelSetAttribute(c->src, BASS_ATTRIB_VOL, 0.0f);
                                  },
                                  &ctx);
    ASSERT_NE(s, 0u);
    std::vector<float> out = ReadFrames(mixer, 8000, 1);
    EXPECT_EQ(ctx.calls, 1);
    EXPECT_EQ(ctx.posInCallback, 3001u * 4);
    EXPECT_EQ(out[3000], 1.0f);
    EXPECT_EQ(out[3001], 0.0f);
    ReadFrames(mixer, 8000, 1);
    EXPECT_EQ(ctx.calls, 1); // one-time
}

TEST_F(Mixing, MixtimeSyncCanAddASourceExactlyThere)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_END));
    HSTREAM first = PushOf(std::vector<float>(1000, 0.5f), 8000, 1);
    HSTREAM second = PushOf(Impulse(100, 0), 8000, 1);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, first, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    // Holds both handles for the callback and must outlive the read below, during which the
    // callback runs.
    struct Ctx
    {
        HSTREAM mixer, second;
    } ctx{mixer, second};
    BASS_ChannelSetSync(first, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 600 * 4,
                        [](HSYNC, DWORD, DWORD, void *user) {
                            // Called from within the mixer's own read, so adding a source here
                            // must neither lock up nor upset the list of sources being mixed.
                            auto *c = static_cast<Ctx *>(user);
                            BASS_Mixer_StreamAddChannel(c->mixer, c->second, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE);
                        },
                        &ctx);
    std::vector<float> out = ReadAll(mixer);
    // The added source ends after 100 frames, at frame 700, so the first one still sets the total
    // length: the mixer ends at 1000.
    ASSERT_EQ(out.size(), 1000u);
    EXPECT_FLOAT_EQ(out[599], 0.5f);
    EXPECT_FLOAT_EQ(out[600], 1.5f); // the new source's first sample lands on the sync's sample
    EXPECT_FLOAT_EQ(out[601], 0.5f);
}

TEST_F(Mixing, VolumeSlideEndsOnTheComputedSampleAndMinusOneStopsAndFrees)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(10000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    float one = 1.0f;
    HSTREAM src = BASS_StreamCreate(10000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, src, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    std::atomic<int> freed{0};
    BASS_ChannelSetSync(src, BASS_SYNC_FREE, 0, [](HSYNC, DWORD, DWORD, void *u) { ++*static_cast<std::atomic<int> *>(u); }, &freed);
    // At 10000 Hz a millisecond is 10 frames, so the 100 ms slide spans 1000 frames and is at 0.75
    // on frame 500. From frame 1000 the level must be exactly 0.5, with no rounding left over from
    // the steps.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(src, BASS_ATTRIB_VOL, 0.5f, 100)); // 1000 frames
    EXPECT_TRUE(BASS_ChannelIsSliding(src, BASS_ATTRIB_VOL));
    std::vector<float> out = ReadFrames(mixer, 1500, 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[i], 1.0f - 0.5f * i / 1000.0f, 1e-6f) << i;
    for (int i = 1000; i < 1500; ++i)
        ASSERT_EQ(out[i], 0.5f) << i;
    EXPECT_FALSE(BASS_ChannelIsSliding(src, BASS_ATTRIB_VOL));
    // a slide to -1 fades out over 20 ms, then the source stops and (AUTOFREE) is freed
    ASSERT_TRUE(BASS_ChannelSlideAttribute(src, BASS_ATTRIB_VOL, -1.0f, 20));
    out = ReadFrames(mixer, 400, 1);
    // The 20 ms slide spans 200 frames and starts from the 0.5 reached before, so halfway the
    // level is 0.25. The target of -1 fades to silence and not below, and after frame 200 the
    // source is stopped.
    EXPECT_NEAR(out[100], 0.5f * 0.5f, 1e-6f);
    for (int i = 200; i < 400; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // The free sync is delivered from here, so the count is read after it.
    vc::audiolib::DeliverSyncs();
    EXPECT_EQ(freed.load(), 1);
    EXPECT_EQ(BASS_Mixer_StreamGetChannels(mixer, nullptr, 0), 0u);
}

TEST_F(Mixing, DspHooksAndEffectsRunByPriority)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    // Static, because the hook is passed as a plain function pointer and can capture nothing. It
    // is cleared first so that a repeated run in the same process starts empty.
    static std::vector<int> order;
    order.clear();
    auto dsp = [](HDSP, DWORD, void *buffer, DWORD length, void *user) {
        const int id = int(reinterpret_cast<intptr_t>(user));
        // Calls in a row with the same id count once. A block processed in several passes over all
        // hooks would still show, as 2, 3, 1, 2, 3, 1.
        if (order.empty() || order.back() != id)
            order.push_back(id);
        float *b = static_cast<float *>(buffer);
        for (DWORD i = 0; i < length / 4; ++i)
            b[i] = b[i] * 2 + float(id); // order matters to the result
    };
    BASS_ChannelSetDSP(mixer, dsp, reinterpret_cast<void *>(1), 0);
    // Higher priorities run first: 1000 for hook 2, 2 for hook 3, 1 for the volume effect and 0
    // for hook 1. The order in which they are added is different on purpose, so it cannot pass for
    // the priority order.
    HDSP d2 = BASS_ChannelSetDSP(mixer, dsp, reinterpret_cast<void *>(2), 1000);
    BASS_ChannelSetDSP(mixer, dsp, reinterpret_cast<void *>(3), 2);
    HFX vol = BASS_ChannelSetFX(mixer, BASS_FX_BFX_VOLUME, 1);
    ASSERT_NE(vol, 0u);
    BASS_BFX_VOLUME v{0, 0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(vol, &v));
    BASS_BFX_VOLUME back{0, 0};
    ASSERT_TRUE(BASS_FXGetParameters(vol, &back));
    EXPECT_FLOAT_EQ(back.fVolume, 0.5f);
    float buf[2000];
    ReadFrames(mixer, 200, 1); // let the volume effect's ramp settle
    // The settling read has called the hooks too, so its entries are removed before the order is
    // recorded.
    order.clear();
    ASSERT_EQ(BASS_ChannelGetData(mixer, buf, sizeof buf), sizeof buf);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    // silence → (0*2+2)=2 → 2*2+3=7 → volume 0.5 → 3.5 → 3.5*2+1 = 8
    EXPECT_FLOAT_EQ(buf[1999], 8.0f);
    EXPECT_TRUE(BASS_ChannelRemoveDSP(mixer, d2));
    // Removing the same hook twice must fail with the handle error, and the removed effect further
    // down must refuse new parameters in the same way.
    EXPECT_FALSE(BASS_ChannelRemoveDSP(mixer, d2));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_TRUE(BASS_ChannelRemoveFX(mixer, vol));
    EXPECT_FALSE(BASS_FXSetParameters(vol, &v));
}

TEST_F(Mixing, SlaveSplitterReadsOnlyWhatOthersPulled)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    // Each sample's value is its own frame number, so what a splitter returns tells which part of
    // the source it came from.
    std::vector<float> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    HSTREAM src = PushOf(ramp, 8000, 1);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, src, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    HSTREAM puller = Own(BASS_Split_StreamCreate(mixer, BASS_STREAM_DECODE, nullptr));
    HSTREAM slave = Own(BASS_Split_StreamCreate(mixer, BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr));
    ASSERT_NE(puller, 0u);
    ASSERT_NE(slave, 0u);
    EXPECT_EQ(BASS_Split_StreamGetSource(slave), mixer);
    float buf[1000];
    EXPECT_EQ(BASS_ChannelGetData(slave, buf, sizeof buf), 0u); // nothing pulled yet
    // The puller draws 400 frames from the mixer, and these now wait for the slave. The slave asks
    // for 1000 frames below and gets just those 400, as it never makes the mixer produce more.
    EXPECT_EQ(BASS_ChannelGetData(puller, buf, 400 * 4), 400u * 4);
    EXPECT_EQ(BASS_Split_StreamGetAvailable(slave), 400u * 4);
    EXPECT_EQ(BASS_ChannelGetData(slave, buf, sizeof buf), 400u * 4);
    EXPECT_EQ(buf[0], 0.0f);
    EXPECT_EQ(buf[399], 399.0f);
    // a reset drops what the slave has not read
    BASS_ChannelGetData(puller, buf, 100 * 4);
    // Drops frames 400 to 499, which were pulled but not read by the slave. The next 10 frames
    // pulled therefore reach it as 500 to 509, which the last check confirms.
    ASSERT_TRUE(BASS_Split_StreamReset(slave));
    EXPECT_EQ(BASS_ChannelGetData(slave, buf, sizeof buf), 0u);
    BASS_ChannelGetData(puller, buf, 10 * 4);
    EXPECT_EQ(BASS_ChannelGetData(slave, buf, sizeof buf), 40u);
    EXPECT_EQ(buf[0], 500.0f);
}

TEST_F(Mixing, DummyStreamRunsItsDspOverTheCallersBuffer)
{
    HSTREAM dummy = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr));
    BASS_ChannelSetDSP(dummy, [](HDSP, DWORD, void *b, DWORD l, void *) {
        for (DWORD i = 0; i < l / 4; ++i)
            static_cast<float *>(b)[i] *= 3;
    }, nullptr, 0);
    // Goes in as input and comes back as output: a dummy stream has no data of its own, so the
    // hook works on what the caller passes. The last value shows it: 8 * 3 = 24.
    float buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(BASS_ChannelGetData(dummy, buf, sizeof buf), sizeof buf);
    EXPECT_EQ(buf[7], 24.0f);
}

TEST_F(Mixing, UserStreamEndAndSixteenBitMixer)
{
    struct Gen
    {
        int left = 300; // frames
    } gen;
    HSTREAM user = BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE, [](HSTREAM, void *buffer, DWORD length, void *u) -> DWORD {
        auto *g = static_cast<Gen *>(u);
        // The stream is 16-bit mono, so a frame is 2 bytes. Limiting to what is left gives a short
        // last call.
        const int n = std::min<int>(g->left, int(length / 2));
        auto *b = static_cast<int16_t *>(buffer);
        for (int i = 0; i < n; ++i)
            b[i] = 16384;
        g->left -= n;
        // The end flag is or-ed into the byte count and sent along with the last data, so those
        // frames must still be played.
        return DWORD(n * 2) | (g->left == 0 ? BASS_STREAMPROC_END : 0);
    }, &gen);
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_MIXER_END)); // 16-bit samples
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, user, BASS_MIXER_CHAN_NORAMPIN | BASS_STREAM_AUTOFREE));
    std::vector<int16_t> out(1000);
    // All 300 frames come out, 600 bytes of the 2000 asked for, and the mixer ends with its
    // source. The constant 16384 must pass through unchanged, although the mixer's output is
    // 16-bit.
    EXPECT_EQ(BASS_ChannelGetData(mixer, out.data(), 2000), 600u);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(BASS_ChannelGetData(mixer, out.data(), 2000), DWORD(-1));
    EXPECT_EQ(BASS_ChannelGetLength(mixer, BASS_POS_BYTE), QWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

class NoSoundDevice : public AudioTest
{
};

TEST_F(NoSoundDevice, ManualClockPlaysSyncsAndEndsDeterministically)
{
    // An earlier test, or the fixture's choice of device 0, may have started the device already;
    // that counts as success.
    ASSERT_TRUE(BASS_Init(0, 44100, 0) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
    HSTREAM push = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_AUTOFREE, STREAMPROC_PUSH, nullptr);
    ASSERT_NE(push, 0u);
    std::vector<float> data(44100 * 2, 0.25f);
    // The end flag travels with the data, so the stream ends after exactly one second, 44100
    // frames.
    BASS_StreamPutData(push, data.data(), DWORD(data.size() * 4) | BASS_STREAMPROC_END);
    static SyncLog log;
    log.fired.clear();
    struct Ctx
    {
        HSTREAM h;
    } ctx{push};
    // The callback asks for the position itself, which shows where playback stood when the sync
    // was delivered. A stereo float frame is 8 bytes, so the division turns bytes into frames.
    auto rec = [](HSYNC, DWORD ch, DWORD data, void *) {
        std::lock_guard g(log.m);
        log.fired.push_back({data, int64_t(BASS_ChannelGetPosition(ch, BASS_POS_BYTE)) / 8});
    };
    BASS_ChannelSetSync(push, BASS_SYNC_POS, 10000 * 8, rec, &ctx);
    BASS_ChannelSetSync(push, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void *) {
        std::lock_guard g(log.m);
        // A marker that cannot be mistaken for a position entry, as no position is negative.
        log.fired.push_back({999, -1});
    }, nullptr);
    ASSERT_TRUE(BASS_ChannelPlay(push, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(push), BASS_ACTIVE_PLAYING);
    // The clock is counted in frames and moves only here, so the position after each step is
    // exact. One frame short of the sync, nothing may have fired; two frames further, at 10001, it
    // must have.
    vc::audiolib::AdvanceClock(9999);
    EXPECT_TRUE(log.fired.empty());
    EXPECT_EQ(BASS_ChannelGetPosition(push, BASS_POS_BYTE), 9999u * 8);
    vc::audiolib::AdvanceClock(2);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_GE(log.fired[0].second, 10000);
    ASSERT_TRUE(BASS_ChannelPause(push));
    EXPECT_EQ(BASS_ChannelIsActive(push), BASS_ACTIVE_PAUSED);
    // The clock runs on while the stream is paused, but the stream must not consume anything: it
    // stays at frame 10001.
    vc::audiolib::AdvanceClock(5000);
    EXPECT_EQ(BASS_ChannelGetPosition(push, BASS_POS_BYTE), 10001u * 8);
    ASSERT_TRUE(BASS_ChannelPlay(push, FALSE));
    // 34099 frames are left, so this passes the end and fires the end sync. The position sync does
    // not fire again.
    vc::audiolib::AdvanceClock(44100);
    ASSERT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(log.fired[1].first, 999u);
    // AUTOFREE: freed once it ended
    EXPECT_EQ(BASS_ChannelIsActive(push), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // decoding channels cannot be played
    HSTREAM dec = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr));
    EXPECT_FALSE(BASS_ChannelPlay(dec, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
}

TEST_F(NoSoundDevice, PlayingSplitterOfAMixerWithSlidesAndStop)
{
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    // Created without BASS_STREAM_DECODE, so the device plays it; the mixer underneath is a
    // decoding channel and is pulled through this splitter.
    HSTREAM out = BASS_Split_StreamCreate(mixer, BASS_SAMPLE_FLOAT, nullptr);
    ASSERT_NE(out, 0u);
    // Made before playback starts, so that its count of available data begins at zero together
    // with the device's pulls.
    HSTREAM meter = Own(BASS_Split_StreamCreate(mixer, BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr));
    float one = 0.5f;
    HSTREAM tone = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &one));
    BASS_Mixer_StreamAddChannel(mixer, tone, BASS_MIXER_CHAN_NORAMPIN);
    ASSERT_TRUE(BASS_ChannelPlay(out, TRUE));
    vc::audiolib::AdvanceClock(4410);
    // the meter's slave splitter sees exactly what the device pulled
    EXPECT_EQ(BASS_Split_StreamGetAvailable(meter), 4410u * 8);
    float lv[2];
    // Reads 0.05 s, half of the 0.1 s that the clock has made available to the slave.
    ASSERT_TRUE(BASS_ChannelGetLevelEx(meter, lv, 0.05f, BASS_LEVEL_STEREO));
    EXPECT_FLOAT_EQ(lv[0], 0.5f);
    EXPECT_TRUE(BASS_ChannelStop(out));
    EXPECT_EQ(BASS_ChannelIsActive(out), BASS_ACTIVE_STOPPED);
    // After the stop the clock may move on, but the position stays where the device left it at
    // 4410 frames.
    vc::audiolib::AdvanceClock(4410);
    EXPECT_EQ(BASS_ChannelGetPosition(out, BASS_POS_BYTE), 4410u * 8);
    // Freed here, as this handle was not registered with the fixture.
    BASS_StreamFree(out);
}

TEST_F(NoSoundDevice, SteadyMixingAllocatesNothing)
{
    // eight file sources at two rates with envelopes, a DSP, an effect and a
    // slave splitter, pulled by the device clock
    const QString a = Path("a.wav"), b = Path("b.wav");
    ASSERT_TRUE(WriteWav(a, Sine(44100 * 20, 2, 440, 44100), 2, 44100));
    ASSERT_TRUE(WriteWav(b, Sine(48000 * 20, 2, 660, 48000), 2, 48000, 16));
    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP));
    for (int i = 0; i < 8; ++i) {
        // Alternates between a float file at the mixer's own rate and a 16-bit file at 48 kHz, so
        // that both the direct path and the one through sample conversion and resampling are
        // measured.
        HSTREAM f = OpenFile(i % 2 ? b : a, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(f, 0u);
        ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, f, BASS_STREAM_AUTOFREE));
        const BASS_MIXER_NODE env[] = {{0, 0.0f}, {44100 * 8, 1.0f}, {44100 * 8 * 3, 0.2f}};
        BASS_Mixer_ChannelSetEnvelope(f, BASS_MIXER_ENV_VOL, env, 3);
        // 2000 ms long, so the slide is still running when counting starts after the first second
        // and ends within the measured part. Both states are covered.
        BASS_ChannelSlideAttribute(f, BASS_ATTRIB_VOL, 0.3f, 2000);
    }
    BASS_ChannelSetDSP(mixer, [](HDSP, DWORD, void *b, DWORD l, void *) {
        for (DWORD i = 0; i < l / 4; ++i)
            static_cast<float *>(b)[i] *= 0.9f;
    }, nullptr, 5);
    HFX eq = BASS_ChannelSetFX(mixer, BASS_FX_BFX_PEAKEQ, 3);
    BASS_BFX_PEAKEQ band{0, 1.0f, 0, 1000, 3, BASS_BFX_CHANALL};
    BASS_FXSetParameters(eq, &band);
    HSTREAM out = BASS_Split_StreamCreate(mixer, BASS_SAMPLE_FLOAT, nullptr);
    HSTREAM meter = Own(BASS_Split_StreamCreate(mixer, BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr));
    ASSERT_TRUE(BASS_ChannelPlay(out, FALSE));
    vc::audiolib::AdvanceClock(44100); // warm up: first blocks may size things
    float lv[2];
    // Counting starts only after the warm-up. The files last 20 s and the test plays 3 s in all,
    // so no source ends, and no stream is freed, while it is on.
    vctest::countAllocationsOnThisThread(true);
    for (int i = 0; i < 200; ++i) {
        vc::audiolib::AdvanceClock(441);
        // Reads 0.01 s, the same 441 frames that were just pulled, so the slave's backlog stays
        // level. If it grew with each step, its buffer could have to grow too.
        BASS_ChannelGetLevelEx(meter, lv, 0.01f, BASS_LEVEL_STEREO);
    }
    // Switched off before the check, so that what the test framework allocates is not counted. The
    // clock is advanced on this thread, so the mixing it drives falls under this count.
    vctest::countAllocationsOnThisThread(false);
    EXPECT_EQ(vctest::allocationsOnThisThread(), 0);
    BASS_StreamFree(out);
}

TEST_F(NoSoundDevice, DevicePullAndSourceStateQueriesOnTwoThreadsNeverDeadlock)
{
    // the device thread locks mixer then source; a state query on a source
    // from another thread must not take them the other way round
    ASSERT_TRUE(BASS_Init(0, 44100, 0) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
    // This mixer is itself the playing channel, so the device's pull goes straight into it and
    // from there into its sources.
    HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    ASSERT_NE(mixer, 0u);
    // Static, so that it outlives the streams that read it from the device thread, whichever way
    // the test ends.
    static float level = 0.1f;
    std::vector<HSTREAM> srcs;
    for (int i = 0; i < 4; ++i) {
        HSTREAM s = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, CALLBACK_Const, &level);
        ASSERT_NE(s, 0u);
        // Every other source starts paused, so the queries below meet both states a mixer source
        // can have.
        ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, s, i % 2 ? BASS_MIXER_CHAN_PAUSE : 0));
        srcs.push_back(s);
    }
    ASSERT_TRUE(BASS_ChannelPlay(mixer, FALSE));

    std::atomic<bool> stop{false};
    std::atomic<int> pulls{0}, queries{0};
    // Takes the part of the device: each step pulls 64 frames through the mixer and its sources.
    // Small steps mean the locks are taken often, which makes a clash in their order more likely
    // to show.
    std::thread device([&] {
        while (!stop.load()) {
            vc::audiolib::AdvanceClock(64);
            pulls.fetch_add(1);
        }
    });
    std::thread control([&] {
        while (!stop.load()) {
            // Playing and paused both count as correct, while stopped would mean the source had
            // ended or left the mixer. The constant sources never end, so neither may happen.
            for (HSTREAM s : srcs)
                EXPECT_NE(BASS_ChannelIsActive(s), DWORD(BASS_ACTIVE_STOPPED));
            // A mask of 0 changes nothing; the call serves only to go through the mixer's flag
            // handling while the mixer is being pulled.
            BASS_Mixer_ChannelFlags(srcs[1], 0, 0);
            queries.fetch_add(1);
        }
    });
    // watchdog against a hang, not a speed target
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both counters must reach 20000, so a thread that hangs is noticed even while the other still
    // runs. The loop also ends at the deadline, which is why the counters are looked at once more
    // below.
    while ((pulls.load() < 20000 || queries.load() < 20000) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finished = pulls.load() >= 20000 && queries.load() >= 20000;
    if (!finished) {
        std::fprintf(stderr, "deadlock: %d pulls, %d queries, then nothing\n", pulls.load(), queries.load());
        std::_Exit(1); // the locked threads cannot be joined
    }
    stop.store(true);
    // Both threads are joined before anything is freed, since they use the mixer and source
    // handles until they see the stop flag.
    device.join();
    control.join();
    BASS_StreamFree(mixer);
    for (HSTREAM s : srcs)
        BASS_StreamFree(s);
}
