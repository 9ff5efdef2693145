// The processing path of running plug-ins allocates nothing: malloc, calloc and realloc of
// the whole executable (C++ allocations and the plug-ins' own C code included) are counted
// on the reading thread while a decoding channel with two plug-ins is read block by block
// and a parameter changes between blocks.
#include "platform/lv2host/lv2host.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

namespace {
thread_local bool t_counting = false;
thread_local long t_count = 0;
void Note()
{
    if (t_counting)
        ++t_count;
}
} // namespace

extern "C" {
void *malloc(size_t ASize)
{
    Note();
    return __libc_malloc(ASize);
}
void *calloc(size_t AN, size_t ASize)
{
    Note();
    return __libc_calloc(AN, ASize);
}
void *realloc(void *APtr, size_t ASize)
{
    Note();
    return __libc_realloc(APtr, ASize);
}
}

namespace {

DWORD Noise(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *seed = static_cast<uint32_t *>(AUser);
    float *s = static_cast<float *>(ABuffer);
    for (DWORD i = 0; i < ALength / 4; ++i) {
        *seed = *seed * 1664525u + 1013904223u;
        s[i] = float(int32_t(*seed)) / 4.3e9f;
    }
    return ALength;
}

TEST(Lv2Alloc, ProcessingAllocatesNothing)
{
    BASS_Init(0, 48000, 0);
    uint32_t seed = 1;
    const HSTREAM chan = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Noise, &seed);
    ASSERT_NE(chan, 0u);
    const DWORD amp = BASS_VST_ChannelSetDSP(chan, "http://lv2plug.in/plugins/eg-amp", 0, 0);
    const DWORD limiter = BASS_VST_ChannelSetDSP(chan, "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter", 0, 0);
    ASSERT_NE(amp, 0u);
    ASSERT_NE(limiter, 0u);
    std::vector<float> block(size_t(6000) * 2);
    for (int i = 0; i < 10; ++i) // warm up: first blocks may size things
        BASS_ChannelGetData(chan, block.data(), DWORD(block.size() * 4));
    t_count = 0;
    t_counting = true;
    for (int i = 0; i < 100; ++i) {
        BASS_VST_SetParam(amp, 0, float(i % 10) / 10.f);
        BASS_ChannelGetData(chan, block.data(), DWORD(block.size() * 4));
    }
    t_counting = false;
    EXPECT_EQ(t_count, 0);
    BASS_VST_ChannelRemoveDSP(chan, limiter);
    BASS_VST_ChannelRemoveDSP(chan, amp);
    BASS_StreamFree(chan);
}

} // namespace
