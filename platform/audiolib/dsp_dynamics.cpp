/*
 * Applies gain that varies over time: a compressor driven by the signal's peak level and a volume
 * per channel. In both effects, setParameters validates, stores a copy for reading back and
 * publishes it; process first handles a reset, then fetches new parameters, then works through the
 * frames. Until a non-empty buffer has been processed, a new make-up gain or volume applies at
 * once instead of gliding.
 */
#include "platform/audiolib/dsp_dynamics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vc::dsp {

namespace {

// Factor by which the distance to a target shrinks per frame; after ms milliseconds about 37% is
// left. 10 ms at 44100 Hz gives about 0.9977, and 0 ms gives 0, an instant jump.
double timeCoefficient(double ms, int sampleRate)
{
    if (ms <= 0)
        return 0;
    return std::exp(-1.0 / (ms * 0.001 * sampleRate));
}

} // namespace

CompressorEffect::CompressorEffect(int sampleRate, int channels) : Effect(sampleRate, channels)
{
    gainCoef_ = timeCoefficient(10, sampleRate);
    holdFrames_ = std::max(1, sampleRate / 80);
    apply(p_);
}

bool CompressorEffect::setParameters(const CompressorParams &params)
{
    if (!std::isfinite(params.gain) || !std::isfinite(params.threshold) || !std::isfinite(params.ratio)
        || !std::isfinite(params.attack) || !std::isfinite(params.release))
        return false;
    // A ratio of at least 1 keeps slope_ from 0 up to just below 1, so gain reduction is never
    // negative.
    if (params.ratio < 1 || params.attack < 0 || params.release < 0)
        return false;
    // Publishing under the same lock keeps last_ and the exchange in step when several threads set
    // parameters.
    std::lock_guard lock(readMutex_);
    last_ = params;
    exchange_.publish(params);
    return true;
}

CompressorParams CompressorEffect::parameters() const
{
    std::lock_guard lock(readMutex_);
    return last_;
}

void CompressorEffect::apply(const CompressorParams &p) noexcept
{
    p_ = p;
    attackCoef_ = timeCoefficient(p.attack, sampleRate());
    releaseCoef_ = timeCoefficient(p.release, sampleRate());
    slope_ = 1 - 1 / static_cast<double>(p.ratio);
}

void CompressorEffect::process(float *samples, int frameCount) noexcept
{
    if (takeReset()) {
        gr_ = 0;
        holdPos_ = 0;
        holdCurrent_ = holdPrevious_ = 0;
    }
    if (const CompressorParams *p = exchange_.fetch()) {
        apply(*p);
        if (!processed_)
            makeup_ = p->gain;
    }
    if (frameCount <= 0)
        return;
    processed_ = true;
    const int channels = this->channels();
    const int mask = p_.channelMask;
    const double threshold = p_.threshold;
    const double targetMakeup = p_.gain;
    for (int i = 0; i < frameCount; ++i) {
        float *frame = samples + static_cast<size_t>(i) * channels;
        float peak = 0;
        for (int ch = 0; ch < channels; ++ch)
            if (channelSelected(mask, ch))
                peak = std::max(peak, std::abs(frame[ch]));
        holdCurrent_ = std::max(holdCurrent_, peak);
        const float level = std::max(holdCurrent_, holdPrevious_);
        // Two segments make up the hold. At 44100 Hz a segment is 551 frames, so a lone peak
        // counts for 552 frames if it falls on a segment's last frame and 1102 if on its first.
        if (++holdPos_ >= holdFrames_) {
            holdPrevious_ = holdCurrent_;
            holdCurrent_ = 0;
            holdPos_ = 0;
        }
        double target = 0;
        if (level > 0) {
            // A level of 0.5 is about -6 dB; with a threshold of -18 dB and a ratio of 4, it is 12
            // dB over and the target reduction is 9 dB.
            const double over = 20 * std::log10(static_cast<double>(level)) - threshold;
            if (over > 0)
                target = over * slope_;
        }
        const double coef = target > gr_ ? attackCoef_ : releaseCoef_;
        gr_ = target + (gr_ - target) * coef;
        makeup_ = targetMakeup + (makeup_ - targetMakeup) * gainCoef_;
        const double db = makeup_ - gr_;
        const float g = db == 0 ? 1.0f : static_cast<float>(std::pow(10.0, db / 20));
        if (g == 1.0f)
            continue;
        for (int ch = 0; ch < channels; ++ch)
            if (channelSelected(mask, ch))
                frame[ch] *= g;
    }
    // The exponential decay leaves a tiny remainder; clearing it lets the gain become exactly 1,
    // which skips the multiplication.
    if (gr_ < 1e-9)
        gr_ = 0;
    if (std::abs(makeup_ - targetMakeup) < 1e-6)
        makeup_ = targetMakeup;
    // Meters see the reduction at the end of each non-empty buffer, not its maximum.
    reduction_.store(static_cast<float>(gr_), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------

VolumeEffect::VolumeEffect(int sampleRate, int channels) : Effect(sampleRate, channels)
{
    if (channels > kMaxChannels)
        throw std::invalid_argument("volume effect: too many channels");
    // Value-initialised arrays hold 0, which would be silence; 1 passes audio unchanged.
    last_.fill(1);
    current_.fill(1);
    target_.fill(1);
    rampFrames_ = std::max(1, sampleRate / 100);
}

bool VolumeEffect::setParameters(const VolumeParams &params)
{
    if (!std::isfinite(params.volume) || params.volume < 0)
        return false;
    std::lock_guard lock(readMutex_);
    bool any = false;
    for (int ch = 0; ch < channels(); ++ch)
        if (channelSelected(params.channelMask, ch)) {
            last_[ch] = params.volume;
            any = true;
        }
    if (!any)
        return false;
    // All channels are published together because the exchange keeps only the newest value: a
    // change to one channel must not drop an unfetched change to another.
    exchange_.publish(last_);
    return true;
}

bool VolumeEffect::parameters(int channelMask, VolumeParams *out) const
{
    std::lock_guard lock(readMutex_);
    for (int ch = 0; ch < channels(); ++ch)
        if (channelSelected(channelMask, ch)) {
            if (out)
                *out = VolumeParams{channelMask, last_[ch]};
            return true;
        }
    return false;
}

void VolumeEffect::process(float *samples, int frameCount) noexcept
{
    const int channels = this->channels();
    if (takeReset()) {
        // Nothing to forget but a ramp in progress: land on the target.
        for (int ch = 0; ch < channels; ++ch) {
            current_[ch] = target_[ch];
            remaining_[ch] = 0;
        }
    }
    if (const Volumes *v = exchange_.fetch()) {
        for (int ch = 0; ch < channels; ++ch) {
            target_[ch] = (*v)[ch];
            if (!processed_) {
                current_[ch] = target_[ch];
                remaining_[ch] = 0;
            } else if (target_[ch] != current_[ch]) {
                // From 1 to 0.5 at 44100 Hz this is -0.5 / 441 per frame. A channel still ramping
                // starts a new full-length ramp from its present volume, so the output does not
                // jump.
                step_[ch] = (target_[ch] - current_[ch]) / rampFrames_;
                remaining_[ch] = rampFrames_;
            }
        }
    }
    if (frameCount <= 0)
        return;
    processed_ = true;
    for (int ch = 0; ch < channels; ++ch) {
        float *p = samples + ch;
        int i = 0;
        for (; i < frameCount && remaining_[ch] > 0; ++i, p += channels) {
            current_[ch] += step_[ch];
            // Landing exactly on the target removes the rounding error of the summed steps.
            if (--remaining_[ch] == 0)
                current_[ch] = target_[ch];
            *p *= current_[ch];
        }
        // The loop below continues from the frame where the ramp ended.
        const float g = current_[ch];
        if (g == 1.0f)
            continue;
        for (; i < frameCount; ++i, p += channels)
            *p *= g;
    }
}

} // namespace vc::dsp
