/*
 * Designs second-order filters and runs them with smoothly moving parameters. designBiquad gives
 * direct-form coefficients and SmoothedBiquad::updateCoefficients state-variable ones; both go
 * through clampCenter and shapeQ, so changing either helper moves both responses. In
 * BiquadFilterEffect, setParameters hands values over through the exchange, and process picks them
 * up, sets the target and filters in place. A SmoothedBiquad needs init first, because that sizes
 * its per-channel state.
 */
#include "platform/audiolib/dsp_biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vc::dsp {

namespace {

constexpr int kGlideBlock = 32;           // frames between coefficient updates while gliding
constexpr double kGlideTimeConstant = 0.02; // seconds
constexpr double kDefaultQ = std::numbers::sqrt2 / 2;

// Keeps w0 strictly between 0 and pi: shapeQ divides by sin(w0), the glide takes log2 of the
// centre, and tan(w0 / 2) grows without bound near half the sample rate. At 44100 Hz the upper
// limit is 21609 Hz.
double clampCenter(double center, double sampleRate)
{
    return std::clamp(center, 1e-3, 0.49 * sampleRate);
}

bool finite(float v) { return std::isfinite(v); }

// The cookbook's Q of a shape at w0: from the bandwidth (with its digital-domain
// correction w0/sin w0), or as given, or Butterworth.
double shapeQ(const BiquadShape &shape, double w0)
{
    // Bandwidth wins over q. One octave at a low frequency, where w0 / sin(w0) is about 1, gives a
    // Q of about 1.41.
    if (shape.bandwidth > 0)
        return 1 / (2 * std::sinh(std::numbers::ln2 / 2 * shape.bandwidth * w0 / std::sin(w0)));
    return shape.q > 0 ? shape.q : kDefaultQ;
}

} // namespace

BiquadCoefficients designBiquad(const BiquadShape &shape, double sampleRate) noexcept
{
    const double w0 = 2 * std::numbers::pi * clampCenter(shape.center, sampleRate) / sampleRate;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    const double alpha = sn / (2 * shapeQ(shape, w0));

    double b0, b1, b2, a0, a1, a2;
    switch (shape.type) {
    case BiquadType::LowPass:
        b0 = (1 - cs) / 2;
        b1 = 1 - cs;
        b2 = (1 - cs) / 2;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    case BiquadType::HighPass:
        b0 = (1 + cs) / 2;
        b1 = -(1 + cs);
        b2 = (1 + cs) / 2;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    case BiquadType::Peaking:
    default: {
        // The square root of the linear gain: the numerator carries alpha * a and the denominator
        // alpha / a, so the centre gain is a * a. For +6 dB, a is about 1.41 and the peak about 2.
        const double a = std::pow(10.0, shape.gain / 40);
        b0 = 1 + alpha * a;
        b1 = -2 * cs;
        b2 = 1 - alpha * a;
        a0 = 1 + alpha / a;
        a1 = -2 * cs;
        a2 = 1 - alpha / a;
        break;
    }
    }
    BiquadCoefficients c;
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = a1 / a0;
    c.a2 = a2 / a0;
    return c;
}

double biquadResponseDb(const BiquadCoefficients &c, double frequency, double sampleRate) noexcept
{
    // One sample of delay at this frequency, a point on the unit circle. Where the response is
    // zero, such as a high-pass at 0 Hz, the result is minus infinity.
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    return 20 * std::log10(std::abs(h));
}

// ---------------------------------------------------------------------------

void SmoothedBiquad::init(int sampleRate, int channels)
{
    sampleRate_ = sampleRate;
    channels_ = channels;
    state_.assign(channels, State{});
    // Share of the remaining distance covered per glide block, about 0.036 at 44100 Hz.
    glideFactor_ = 1 - std::exp(-kGlideBlock / (kGlideTimeConstant * sampleRate));
    target_ = BiquadShape{BiquadType::Peaking, 1000, 0, 0, 0};
    current_ = target_;
    currentLogCenter_ = std::log2(current_.center);
    gliding_ = false;
    updateCoefficients();
}

void SmoothedBiquad::setTarget(const BiquadShape &shape, bool immediate) noexcept
{
    const bool typeChanged = shape.type != current_.type;
    target_ = shape;
    target_.center = clampCenter(shape.center, sampleRate_);
    if (immediate || typeChanged) {
        current_ = target_;
        currentLogCenter_ = std::log2(current_.center);
        gliding_ = false;
        // An immediate jump keeps the state; BiquadFilterEffect::process clears it separately when
        // the filter type changes.
        if (typeChanged && !immediate)
            clearState();
        updateCoefficients();
        return;
    }
    // Bandwidth and Q are different scales: switching between them cannot glide.
    if ((target_.bandwidth > 0) != (current_.bandwidth > 0)) {
        // Both width fields jump while centre and gain still glide. A bandwidth gliding up from 0
        // would begin as an extremely narrow band.
        current_.bandwidth = target_.bandwidth;
        current_.q = target_.q;
    }
    gliding_ = true;
}

bool SmoothedBiquad::transparent() const noexcept
{
    // The exact comparison with 0 works because glide() ends by copying the target over.
    return !gliding_ && current_.type == BiquadType::Peaking && current_.gain == 0;
}

void SmoothedBiquad::clearState() noexcept
{
    std::fill(state_.begin(), state_.end(), State{});
}

void SmoothedBiquad::glide() noexcept
{
    const double k = glideFactor_;
    const double targetLog = std::log2(target_.center);
    // Moves in octaves, so equal ratios take equal time. From 1000 to 4000 Hz at 44100 Hz, the
    // first block covers 0.036 of 2 octaves and reaches about 1051 Hz.
    currentLogCenter_ += (targetLog - currentLogCenter_) * k;
    current_.gain += (target_.gain - current_.gain) * k;
    current_.bandwidth += (target_.bandwidth - current_.bandwidth) * k;
    current_.q += (target_.q - current_.q) * k;
    if (std::abs(targetLog - currentLogCenter_) < 1e-4 && std::abs(target_.gain - current_.gain) < 1e-4
        && std::abs(target_.bandwidth - current_.bandwidth) < 1e-5
        && std::abs(target_.q - current_.q) < 1e-5) {
        // The exponential approach only gets ever closer, so the last tiny distance is jumped to
        // end the glide.
        current_ = target_;
        currentLogCenter_ = targetLog;
        gliding_ = false;
    } else {
        current_.center = std::exp2(currentLogCenter_);
    }
    updateCoefficients();
}

void SmoothedBiquad::updateCoefficients() noexcept
{
    const double w0 = 2 * std::numbers::pi * clampCenter(current_.center, sampleRate_) / sampleRate_;
    const double q = shapeQ(current_, w0);
    // The tangent cancels the frequency warping of trapezoidal integration, so the centre lands
    // where the shape asks.
    const double g = std::tan(w0 / 2);
    Coefficients c;
    double k = 1 / q;
    switch (current_.type) {
    case BiquadType::LowPass:
        c.m0 = 0;
        c.m1 = 0;
        c.m2 = 1;
        break;
    case BiquadType::HighPass:
        c.m0 = 1;
        c.m1 = -k;
        c.m2 = -1;
        break;
    case BiquadType::Peaking:
    default: {
        const double a = std::pow(10.0, current_.gain / 40);
        // At the centre the band output is the input divided by k, so m1 adds a * a - 1 times the
        // input and the total is a * a, as in designBiquad.
        k = 1 / (q * a);
        c.m0 = 1;
        c.m1 = k * (a * a - 1);
        c.m2 = 0;
        break;
    }
    }
    c.a1 = 1 / (1 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    coef_ = c;
}

void SmoothedBiquad::process(float *samples, int frameCount, int channelMask) noexcept
{
    int done = 0;
    while (done < frameCount) {
        int n = frameCount - done;
        // Coefficients are fixed within a block. Once the glide has ended, the rest of the buffer
        // runs as one block.
        if (gliding_) {
            n = std::min(n, kGlideBlock);
            glide();
        }
        const Coefficients c = coef_;
        for (int ch = 0; ch < channels_; ++ch) {
            if (!channelSelected(channelMask, ch))
                continue;
            State &st = state_[ch];
            double ic1 = st.ic1, ic2 = st.ic2;
            float *p = samples + static_cast<size_t>(done) * channels_ + ch;
            for (int i = 0; i < n; ++i, p += channels_) {
                const double v0 = *p;
                const double v3 = v0 - ic2;
                const double v1 = c.a1 * ic1 + c.a2 * v3;
                const double v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
                ic1 = 2 * v1 - ic1;
                ic2 = 2 * v2 - ic2;
                *p = static_cast<float>(c.m0 * v0 + c.m1 * v1 + c.m2 * v2);
            }
            st.ic1 = ic1;
            st.ic2 = ic2;
        }
        done += n;
    }
    // Keep decaying state out of the denormal range after silence.
    for (State &st : state_) {
        if (std::abs(st.ic1) < 1e-30)
            st.ic1 = 0;
        if (std::abs(st.ic2) < 1e-30)
            st.ic2 = 0;
    }
}

// ---------------------------------------------------------------------------

BiquadFilterEffect::BiquadFilterEffect(int sampleRate, int channels) : Effect(sampleRate, channels)
{
    filter_.init(sampleRate, channels);
}

bool BiquadFilterEffect::setParameters(const BiquadFilterParams &params)
{
    if (params.filter != 0 && params.filter != 1)
        return false;
    // Checked before the ranges, because a NaN makes every comparison below false and would pass
    // them.
    if (!finite(params.center) || !finite(params.gain) || !finite(params.bandwidth) || !finite(params.q)
        || !finite(params.s))
        return false;
    if (params.center <= 0 || params.bandwidth < 0 || params.q < 0)
        return false;
    {
        std::lock_guard lock(readMutex_);
        last_ = params;
    }
    exchange_.publish(Pending{params, true});
    return true;
}

BiquadFilterParams BiquadFilterEffect::parameters() const
{
    std::lock_guard lock(readMutex_);
    return last_;
}

void BiquadFilterEffect::process(float *samples, int frameCount) noexcept
{
    if (takeReset())
        filter_.clearState();
    if (const Pending *p = exchange_.fetch()) {
        BiquadShape shape;
        shape.type = p->params.filter == 1 ? BiquadType::HighPass : BiquadType::LowPass;
        shape.center = p->params.center;
        shape.bandwidth = p->params.bandwidth;
        shape.q = p->params.q;
        // The first parameters and a type change jump and start from cleared state. Later values
        // of the same type glide, unless no audio has passed yet.
        const bool firstOrTypeChange = !active_ || type_ != p->params.filter;
        filter_.setTarget(shape, !processed_ || firstOrTypeChange);
        if (firstOrTypeChange)
            filter_.clearState();
        active_ = true;
        type_ = p->params.filter;
        mask_ = p->params.channelMask;
    }
    // An empty call still takes parameters but does not count as processed audio, so the next ones
    // may still jump.
    if (frameCount <= 0)
        return;
    processed_ = true;
    if (active_)
        filter_.process(samples, frameCount, mask_);
}

} // namespace vc::dsp
