/*
 * Computes the magnitude spectrum of audio mixed to mono, using a complex FFT of half the size.
 * The constructor builds the tables; analyze windows and packs the samples into work_, has fftHalf
 * transform them in place and then separates the spectrum. Since work_ is shared scratch, an
 * analyzer can run only one analysis at a time.
 */
#include "platform/audiolib/dsp_fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vc::dsp {

FftAnalyzer::FftAnalyzer(int size) : size_(size), half_(size / 2)
{
    if (size < 16 || size > 65536 || (size & (size - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two from 16 to 65536");
    window_.resize(size_);
    double sum = 0;
    for (int n = 0; n < size_; ++n) {
        window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / size_));
        sum += window_[n];
    }
    // Makes a full-scale sine centred on a bin read 1. For size 1024 the window sums to 512, and
    // the sine's bin has magnitude 256 before scaling.
    scale_ = 2.0 / sum;

    int bits = 0;
    while ((1 << bits) < half_)
        ++bits;
    bitReverse_.resize(half_);
    for (int i = 0; i < half_; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        // With half_ at 8, index 1 (001) maps to 4 (100).
        bitReverse_[i] = r;
    }
    twiddle_.resize(half_ / 2);
    for (int k = 0; k < half_ / 2; ++k)
        twiddle_[k] = std::polar(1.0, -2 * std::numbers::pi * k / half_);
    split_.resize(half_);
    for (int k = 0; k < half_; ++k)
        split_[k] = std::polar(1.0, -2 * std::numbers::pi * k / size_);
    work_.resize(half_);
}

void FftAnalyzer::fftHalf() noexcept
{
    for (int i = 0; i < half_; ++i) {
        // Swapping only when r is larger handles each pair once; a second swap would undo the
        // first.
        const int r = bitReverse_[i];
        if (r > i)
            std::swap(work_[i], work_[r]);
    }
    for (int len = 2; len <= half_; len <<= 1) {
        const int step = half_ / len;
        const int m = len / 2;
        for (int start = 0; start < half_; start += len) {
            for (int j = 0; j < m; ++j) {
                const std::complex<double> t = twiddle_[j * step] * work_[start + j + m];
                const std::complex<double> u = work_[start + j];
                work_[start + j] = u + t;
                work_[start + j + m] = u - t;
            }
        }
    }
}

void FftAnalyzer::analyze(const float *samples, int frames, int channels, float *out) noexcept
{
    if (channels <= 0)
        frames = 0;
    // Missing frames count as silence and frames beyond size_ are ignored.
    const int avail = std::max(0, std::min(frames, size_));
    auto mono = [&](int n) -> double {
        if (n >= avail)
            return 0;
        const float *frame = samples + static_cast<size_t>(n) * channels;
        double s = 0;
        for (int ch = 0; ch < channels; ++ch)
            s += frame[ch];
        return s / channels * window_[n];
    };
    // Pack the even samples as real parts and the odd ones as imaginary parts.
    for (int n = 0; n < half_; ++n)
        work_[n] = std::complex<double>(mono(2 * n), mono(2 * n + 1));
    fftHalf();
    for (int k = 0; k < half_; ++k) {
        const std::complex<double> z = work_[k];
        // The mirrored bin separates the spectra of even and odd samples; bin 0 is its own mirror.
        const std::complex<double> zc = std::conj(work_[k == 0 ? 0 : half_ - k]);
        const std::complex<double> even = (z + zc) * 0.5;
        const std::complex<double> odd = (z - zc) * std::complex<double>(0, -0.5);
        const std::complex<double> x = even + split_[k] * odd;
        // Bin 0 has no mirrored partner whose energy needs adding, so it gets half the scale.
        const double s = k == 0 ? scale_ / 2 : scale_;
        out[k] = static_cast<float>(std::abs(x) * s);
    }
}

} // namespace vc::dsp
