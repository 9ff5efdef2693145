#pragma once
// Sample-rate conversion for mixer sources: windowed-sinc polyphase
// interpolation (or linear at quality 0). All memory is taken at
// construction; Produce allocates nothing.
#include <cstdint>
#include <functional>
#include <vector>

namespace vc::al {

class Resampler
{
public:
    // quality 0 linear, 1..4 → 8, 16, 32, 64 taps
    Resampler(int chans, double srcRate, double dstRate, int quality, int maxBlock);

    // Fills out with up to frames output frames. pull(buf, n) must deliver up
    // to n source frames into buf and return how many; it returns fewer only
    // at the source's end (ended) or when it has nothing now.
    // Returns the frames produced; sourceDone tells the source ended and all
    // of it came out.
    using Pull = int (*)(void *ctx, float *buf, int n, bool &ended);
    int Produce(float *out, int frames, Pull pull, void *ctx, bool &sourceDone);
    void Reset();
    int64_t BufferedInputFrames() const { return m_fill - m_readIdx; }

private:
    float Tap(double x) const;
    int m_chans;
    double m_step; // source frames per output frame
    int m_half;    // taps on each side
    double m_cutoff;
    static constexpr int kPhases = 512;
    std::vector<float> m_table; // (kPhases + 1) × (2*half)
    std::vector<float> m_in;    // source frames with history in front
    int64_t m_fill = 0;         // frames in m_in
    int64_t m_readIdx = 0;      // integer part of the read position within m_in
    double m_frac = 0;
    bool m_srcEnded = false;
    int64_t m_tail = 0; // zero frames appended after the end
    int m_cap;
};

} // namespace vc::al
