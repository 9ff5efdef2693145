/*
 * Maps each channel to an output slot and accumulates, per slot, either a running maximum or a sum
 * of squares with its sample count. levelCount() fixes how many values the caller's array must
 * hold, and measureLevels() writes exactly that many. packLevels() stands apart and turns two
 * finished levels into one integer.
 */
#include "platform/audiolib/dsp_level.h"

#include <algorithm>
#include <cmath>

namespace vc::dsp {

int levelCount(int channels, LevelLayout layout) noexcept
{
    if (channels <= 0)
        return 0;
    switch (layout) {
    case LevelLayout::Mono:
        return 1;
    case LevelLayout::Stereo:
        return 2;
    case LevelLayout::PerChannel:
    default:
        return channels;
    }
}

int measureLevels(const float *samples, int frames, int channels, LevelLayout layout, bool rms,
                  float *levels) noexcept
{
    const int count = levelCount(channels, layout);
    if (count == 0)
        return 0;
    // Which output each channel feeds.
    auto target = [&](int ch) {
        switch (layout) {
        case LevelLayout::Mono:
            return 0;
        case LevelLayout::Stereo:
            return channels == 1 ? 0 : ch % 2;
        case LevelLayout::PerChannel:
        default:
            return ch;
        }
    };
    // The accumulators live on the stack so that nothing is allocated, hence the fixed cap on
    // slots.
    constexpr int kMaxOut = 64;
    double acc[kMaxOut] = {};
    long long n[kMaxOut] = {};
    const int used = std::min(count, kMaxOut);
    for (int f = 0; f < std::max(frames, 0); ++f) {
        const float *frame = samples + static_cast<size_t>(f) * channels;
        for (int ch = 0; ch < channels; ++ch) {
            const int t = target(ch);
            if (t >= used)
                continue;
            const double v = frame[ch];
            if (rms)
                acc[t] += v * v;
            else
                acc[t] = std::max(acc[t], std::abs(v));
            ++n[t];
        }
    }
    for (int i = 0; i < count; ++i) {
        // A slot that received no sample takes 0 here, which also keeps the RMS from dividing by
        // zero.
        if (i >= used || n[i] == 0)
            levels[i] = 0;
        else
            levels[i] = static_cast<float>(rms ? std::sqrt(acc[i] / n[i]) : acc[i]);
    }
    if (layout == LevelLayout::Stereo && channels == 1)
        levels[1] = levels[0];
    return count;
}

uint32_t packLevels(float left, float right) noexcept
{
    auto scale = [](float v) -> uint32_t {
        // Written as a negation so that NaN, like negative values, gives 0.
        if (!(v > 0))
            return 0;
        // 0.5 gives 16384; the largest result, 32768, still fits in 16 bits and cannot spill into
        // the other side.
        return static_cast<uint32_t>(std::min(32768.0f, std::round(v * 32768.0f)));
    };
    return scale(left) | (scale(right) << 16);
}

} // namespace vc::dsp
