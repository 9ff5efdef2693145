#pragma once
// Second-order (biquad) filters in the usual audio-EQ cookbook forms, and the
// low-pass/high-pass channel effect built on them.
//
// Width of a filter: `bandwidth` in octaves when above 0, else `q` when above 0,
// else a Q of 1/sqrt(2) (Butterworth). For low- and high-pass the cookbook's
// bandwidth form applies as well (a bandwidth of 2 octaves gives Q ~ 0.67 at low
// frequencies). Centre frequencies are limited to 0.49 x the sample rate.
//
// Parameter changes glide: centre (on an octave scale), gain and width move to the
// new values with a ~20 ms time constant, the coefficients recomputed every 32
// frames, so sweeping a cut-off or an EQ gain does not click. A change of filter
// type cannot glide: it restarts the filter.
#include "platform/audiolib/dsp_effect.h"

#include <vector>

namespace vc::dsp {

enum class BiquadType { LowPass, HighPass, Peaking };

struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised: a0 == 1
};

struct BiquadShape {
    BiquadType type = BiquadType::LowPass;
    double center = 1000; // Hz
    double gain = 0;      // dB, peaking only
    double bandwidth = 0; // octaves
    double q = 0;
};

// Cookbook coefficients for a shape at a sample rate. The shape's centre is
// limited to (0, 0.49 * sampleRate].
BiquadCoefficients designBiquad(const BiquadShape &shape, double sampleRate) noexcept;

// Magnitude response in dB of coefficients at a frequency (for checks and displays).
double biquadResponseDb(const BiquadCoefficients &c, double frequency, double sampleRate) noexcept;

// One second-order filter with per-channel state and gliding parameters; the
// building block of the filter and equalizer effects. It has the cookbook responses
// above but runs as a trapezoidal state-variable filter, whose state stays
// continuous when the coefficients move, so a glide does not step the output.
// Not thread-safe: used by the processing thread.
class SmoothedBiquad {
public:
    SmoothedBiquad() = default;
    void init(int sampleRate, int channels); // allocates; set-up only

    // New target shape. `immediate` jumps there (used before any audio passed).
    void setTarget(const BiquadShape &shape, bool immediate) noexcept;
    // True when the filter is exactly transparent now and will stay so (a peaking
    // band at 0 dB): processing can be skipped.
    bool transparent() const noexcept;
    void clearState() noexcept;

    // Filters the selected channels of interleaved frames in place.
    void process(float *samples, int frameCount, int channelMask) noexcept;

private:
    void glide() noexcept;
    void updateCoefficients() noexcept;

    struct State {
        double ic1 = 0, ic2 = 0;
    };
    struct Coefficients {
        double a1 = 0, a2 = 0, a3 = 0; // state update
        double m0 = 1, m1 = 0, m2 = 0; // output mix of input, band and low outputs
    };
    int sampleRate_ = 44100;
    int channels_ = 0;
    std::vector<State> state_;
    BiquadShape target_;
    BiquadShape current_;
    double currentLogCenter_ = 0; // log2 of the current centre
    bool gliding_ = false;
    double glideFactor_ = 0;
    Coefficients coef_;
};

// Parameters of the low/high-pass filter effect, field for field as callers set them.
struct BiquadFilterParams {
    int filter = 0;           // 0 low-pass, 1 high-pass; other values are refused
    float center = 1000;      // cut-off, Hz (> 0)
    float gain = 0;           // dB (not used by low/high-pass; kept for read-back)
    float bandwidth = 0;      // octaves (>= 0)
    float q = 0;              // (>= 0)
    float s = 0;              // shelf slope (not used by low/high-pass; kept for read-back)
    int channelMask = -1;     // see channelSelected()
};

// Low-pass / high-pass filter effect. Starts as a transparent pass-through until its
// first setParameters(); the first parameters apply at once, later ones glide.
class BiquadFilterEffect final : public Effect {
public:
    BiquadFilterEffect(int sampleRate, int channels);

    // False (and nothing changes) for an unknown filter type, a centre that is not
    // above 0, a negative width, or non-finite values.
    bool setParameters(const BiquadFilterParams &params);
    BiquadFilterParams parameters() const;

    void process(float *samples, int frameCount) noexcept override;

private:
    struct Pending {
        BiquadFilterParams params;
        bool active = false;
    };
    ParamExchange<Pending> exchange_;
    mutable std::mutex readMutex_;
    BiquadFilterParams last_;
    // processing thread
    SmoothedBiquad filter_;
    bool active_ = false;
    int type_ = -1;
    int mask_ = -1;
    bool processed_ = false;
};

} // namespace vc::dsp
