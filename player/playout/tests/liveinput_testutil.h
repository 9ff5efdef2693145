#pragma once
// A generated capture source behind a microphone input (there is no capture device to speak
// into here) and a peak meter of the blocks a mixer renders, for tests of the live
// microphone and the windows that switch it.
#include "audio/suinput.h"
#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The input's friend: puts the test's source behind it.
class TSuInputTestAccess
{
public:
    static void SetSource(TSuInput *AInput, TInputSrcBase *ASource) { AInput->FInput = ASource; }
};

namespace playouttest {

// Hands out push channels the test fills, as a capture device would.
class TGeneratedSource : public TInputSrcBase
{
public:
    explicit TGeneratedSource(uint32_t ARate = 48000) : Rate(ARate) {}
    uint32_t Rate;
    std::vector<uint32_t> Made;
    uint32_t GetNewChan(TSuInput *, uint32_t Flags, bool) override
    {
        BASS_SetDevice(0);
        const uint32_t c = BASS_StreamCreate(Rate, 2, Flags | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
        Made.push_back(c);
        return c;
    }
    void StopChan(uint32_t C, bool) override { BASS_StreamFree(C); }
    void StopChanDelayed(uint32_t C) override { BASS_StreamFree(C); }
    void StopAllChans(TSuInput *) override {}
};

// The peak of every float block a channel's DSP sees.
struct TPeaks
{
    std::vector<float> Peaks;
    static void Proc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
    {
        const float *s = static_cast<const float *>(ABuffer);
        float p = 0;
        for (DWORD i = 0; i < ALength / 4; ++i)
            p = std::max(p, std::fabs(s[i]));
        static_cast<TPeaks *>(AUser)->Peaks.push_back(p);
    }
    // The highest peak of blocks AFrom .. ATo (exclusive).
    float MaxOf(size_t AFrom, size_t ATo) const
    {
        float p = 0;
        for (size_t i = AFrom; i < std::min(ATo, Peaks.size()); ++i)
            p = std::max(p, Peaks[i]);
        return p;
    }
};

} // namespace playouttest
