#pragma once
// Signals and level measurement for the audio engine's tests.
#include <cmath>
#include <vector>

namespace vc::audiotest {

// Interleaved stereo sine, peak amplitude APeak.
inline std::vector<float> Sine(double AFreq, double APeak, int ARate, int AFrames, int AStart = 0)
{
    std::vector<float> v(size_t(AFrames) * 2);
    for (int i = 0; i < AFrames; ++i) {
        const float s = float(APeak * std::sin(2 * M_PI * AFreq * double(AStart + i) / ARate));
        v[2 * size_t(i)] = s;
        v[2 * size_t(i) + 1] = s;
    }
    return v;
}

// RMS in dBFS of the samples from AFrom (frames) on.
inline double RmsDb(const std::vector<float> &AData, int AFrom = 0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(AFrom) * 2; i < AData.size(); ++i, ++n)
        sum += double(AData[i]) * AData[i];
    return n ? 10 * std::log10(sum / double(n) + 1e-30) : -300;
}

} // namespace vc::audiotest
