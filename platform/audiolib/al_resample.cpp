/*
 * Converts interleaved float audio from one sample rate to another by sliding a filter window over
 * buffered source frames. The constructor fills a table with filter rows for evenly spaced
 * fractional positions, and Produce blends two neighbouring rows for each output frame. Source
 * frames come in through the pull callback only when the window lacks them. The read position,
 * buffer and end state live in members, so consecutive Produce calls continue one stream until
 * Reset starts a new one.
 */
#include "platform/audiolib/al_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vc::al {

Resampler::Resampler(int chans, double srcRate, double dstRate, int quality, int maxBlock)
    : m_chans(chans), m_step(srcRate / dstRate)
{
    quality = std::clamp(quality, 0, 4);
    m_half = quality == 0 ? 1 : (4 << (quality - 1)); // 1, 4, 8, 16, 32 per side
    // The cutoff is relative to the source's Nyquist frequency and drops when the rate goes down,
    // to hold back aliasing: 96000 to 48000 has a step of 2, so 0.5 * 0.95 = 0.475.
    m_cutoff = std::min(1.0, 1.0 / m_step) * (quality == 0 ? 1.0 : 0.95);
    const int taps = 2 * m_half;
    // The extra row lets Produce read row p0 + 1 even when p0 is the last phase, 511.
    m_table.assign(size_t(kPhases + 1) * taps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = double(p) / kPhases;
        double sum = 0;
        for (int j = 0; j < taps; ++j) {
            const int k = j - m_half + 1;
            const double v = Tap(k - frac);
            m_table[size_t(p) * taps + j] = float(v);
            sum += v;
        }
        if (sum != 0) // unity gain at DC for every phase
            for (int j = 0; j < taps; ++j)
                m_table[size_t(p) * taps + j] = float(m_table[size_t(p) * taps + j] / sum);
    }
    m_cap = 2 * m_half + 2 * maxBlock + 64;
    m_in.assign(size_t(m_cap) * chans, 0.0f);
    Reset();
}

float Resampler::Tap(double t) const
{
    // At a fraction of 0.25 the two taps weigh 0.75 and 0.25.
    if (m_half == 1) // linear
        return float(std::max(0.0, 1.0 - std::fabs(t)));
    const double x = t / m_half;
    if (std::fabs(x) >= 1.0)
        return 0;
    // A Blackman window, which fades the sinc to zero at m_half frames from the centre.
    const double w = 0.42 + 0.5 * std::cos(M_PI * x) + 0.08 * std::cos(2 * M_PI * x);
    const double a = M_PI * t * m_cutoff;
    const double s = std::fabs(a) < 1e-9 ? 1.0 : std::sin(a) / a;
    return float(m_cutoff * s * w);
}

void Resampler::Reset()
{
    std::fill(m_in.begin(), m_in.end(), 0.0f);
    m_fill = m_half; // history of silence before the first frame
    m_readIdx = m_half;
    m_frac = 0;
    m_srcEnded = false;
    m_tail = 0;
}

int Resampler::Produce(float *out, int frames, Pull pull, void *ctx, bool &sourceDone)
{
    const int c = m_chans;
    const int taps = 2 * m_half;
    sourceDone = false;
    int produced = 0;
    // Index just past the last real source frame, worked out again on each call because the buffer
    // may hold padding after it; -1 while the source runs.
    int64_t endIdx = m_srcEnded ? m_fill - m_tail : -1;
    while (produced < frames) {
        if (m_srcEnded && m_readIdx >= endIdx) {
            sourceDone = true;
            break;
        }
        // need frames up to m_readIdx + m_half
        if (m_fill < m_readIdx + m_half + 1) {
            // Moving pays only when space runs short and there are frames before the window to
            // drop. The window then starts at index 0, and every index into the buffer shifts by
            // the same amount.
            if (m_cap - m_fill < 1024 && m_readIdx - m_half + 1 > 0) {
                // move what is still needed to the front
                const int64_t keep0 = m_readIdx - m_half + 1;
                const int64_t n = m_fill - keep0;
                std::memmove(m_in.data(), m_in.data() + keep0 * c, size_t(n) * c * 4);
                m_fill = n;
                m_readIdx -= keep0;
                if (endIdx >= 0)
                    endIdx -= keep0;
            }
            if (!m_srcEnded) {
                // only what the frames still asked for need: reading further
                // ahead would run the source's position and syncs early
                const double last = m_frac + double(frames - produced - 1) * m_step;
                const int64_t need = m_readIdx + int64_t(std::ceil(last)) + m_half + 1 - m_fill;
                int want = int(std::clamp<int64_t>(need, 1, std::min<int64_t>(m_cap - m_fill, 4096)));
                bool ended = false;
                int got = pull(ctx, m_in.data() + m_fill * c, want, ended);
                m_fill += got;
                if (ended) {
                    m_srcEnded = true;
                    // The last pull may deliver frames and report the end together, so this comes
                    // after got is added.
                    endIdx = m_fill;
                } else if (got == 0) {
                    break; // nothing now
                }
                continue;
            }
            // after the end: pad with silence so the last frames can be centred
            int64_t pad = std::min<int64_t>(m_readIdx + m_half + 1 - m_fill, m_cap - m_fill);
            std::memset(m_in.data() + m_fill * c, 0, size_t(pad) * c * 4);
            m_fill += pad;
            m_tail += pad;
            continue;
        }
        // one output frame
        const double ph = m_frac * kPhases;
        // A fraction of 0.3 gives 153.6: row 153 blended with 60 percent of the way to row 154.
        const int p0 = int(ph);
        const float w = float(ph - p0);
        const float *t0 = m_table.data() + size_t(p0) * taps;
        const float *t1 = t0 + taps;
        const float *x = m_in.data() + (m_readIdx - m_half + 1) * c;
        float *o = out + size_t(produced) * c;
        for (int ch = 0; ch < c; ++ch) {
            float acc = 0;
            for (int j = 0; j < taps; ++j) {
                const float h = t0[j] + (t1[j] - t0[j]) * w;
                acc += x[j * c + ch] * h;
            }
            o[ch] = acc;
        }
        ++produced;
        m_frac += m_step;
        // Whole frames move to m_readIdx and the fraction stays below 1, which keeps p0 inside the
        // table: 0.75 + 1.5 = 2.25 advances 2 frames and leaves 0.25.
        const double fl = std::floor(m_frac);
        m_readIdx += int64_t(fl);
        m_frac -= fl;
    }
    return produced;
}

} // namespace vc::al
