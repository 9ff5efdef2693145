#pragma once
// Spectrum magnitudes of a block of audio: channels mixed down to mono, a Hann
// window, a real FFT (radix 2), and |X[k]| for k = 0 .. size/2 - 1.
//
// Scaling: a sine of amplitude A centred on bin k reads A at bin k (the window's
// coherent gain is taken out); DC reads its mean value. A 512-point analyzer thus
// gives 256 values, 1024 gives 512, 2048 gives 1024.
#include <complex>
#include <vector>

namespace vc::dsp {

class FftAnalyzer {
public:
    // size: a power of two from 16 to 65536; anything else throws std::invalid_argument.
    // Allocates all tables; analyze() never allocates.
    explicit FftAnalyzer(int size);

    int size() const noexcept { return size_; }
    int binCount() const noexcept { return size_ / 2; }
    // Centre frequency of bin k at a sample rate.
    double binFrequency(int bin, double sampleRate) const noexcept { return bin * sampleRate / size_; }

    // Reads up to size() frames of interleaved samples (missing frames count as
    // silence, extra frames are ignored) and writes binCount() magnitudes to `out`.
    // Not for concurrent use of one analyzer (it has scratch space).
    void analyze(const float *samples, int frames, int channels, float *out) noexcept;

private:
    void fftHalf() noexcept; // in-place complex FFT of size_/2 points on work_

    int size_;
    int half_;
    std::vector<float> window_;
    std::vector<int> bitReverse_;                // half_ entries
    std::vector<std::complex<double>> twiddle_;  // e^{-2 pi i k / half_}, k < half_/2
    std::vector<std::complex<double>> split_;    // e^{-2 pi i k / size_}, k < half_
    std::vector<std::complex<double>> work_;
    double scale_ = 0;
};

} // namespace vc::dsp
