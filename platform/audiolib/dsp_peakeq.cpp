/*
 * Passes equalizer settings from control threads to the processing thread and runs the active
 * bands one after another in place, each on the output of the one before. Setters change last_
 * under readMutex_ and publish the whole table; process() fetches it, compares it with what each
 * band has applied, and retargets only the filters that differ. The filters and the applied values
 * are touched only by process() once construction is over.
 */
#include "platform/audiolib/dsp_peakeq.h"

#include <cmath>

namespace vc::dsp {

PeakEqEffect::PeakEqEffect(int sampleRate, int channels) : Effect(sampleRate, channels)
{
    for (Band &b : bands_)
        b.filter.init(sampleRate, channels);
}

bool PeakEqEffect::setParameters(const PeakEqParams &params)
{
    if (params.band < 0 || params.band >= kMaxBands)
        return false;
    if (!std::isfinite(params.center) || !std::isfinite(params.gain) || !std::isfinite(params.bandwidth)
        || !std::isfinite(params.q))
        return false;
    if (params.center <= 0 || params.bandwidth < 0 || params.q < 0)
        return false;
    std::lock_guard lock(readMutex_);
    // The lock also covers the publish, so concurrent setters publish in the order they changed
    // last_. As the full table goes out each time, a later one still carries the earlier changes
    // to other bands.
    last_[params.band] = BandSetting{params, true};
    exchange_.publish(last_);
    return true;
}

bool PeakEqEffect::parameters(int band, PeakEqParams *out) const
{
    if (band < 0 || band >= kMaxBands)
        return false;
    std::lock_guard lock(readMutex_);
    if (!last_[band].active)
        return false;
    if (out)
        *out = last_[band].params;
    return true;
}

int PeakEqEffect::bandCount() const
{
    std::lock_guard lock(readMutex_);
    // Bands need not be set in order: with only 0 and 5 set, the result is 6.
    for (int i = kMaxBands - 1; i >= 0; --i)
        if (last_[i].active)
            return i + 1;
    return 0;
}

void PeakEqEffect::process(float *samples, int frameCount) noexcept
{
    if (takeReset())
        for (Band &b : bands_)
            b.filter.clearState();
    if (const Settings *s = exchange_.fetch()) {
        for (int i = 0; i < kMaxBands; ++i) {
            const BandSetting &set = (*s)[i];
            Band &band = bands_[i];
            if (!set.active)
                continue;
            const PeakEqParams &p = set.params;
            // The table holds all bands, so unchanged ones are skipped here rather than given
            // their target again.
            if (band.active && p.center == band.applied.center && p.gain == band.applied.gain
                && p.bandwidth == band.applied.bandwidth && p.q == band.applied.q
                && p.channelMask == band.applied.channelMask)
                continue;
            BiquadShape shape;
            shape.type = BiquadType::Peaking;
            shape.center = p.center;
            shape.gain = p.gain;
            shape.bandwidth = p.bandwidth;
            shape.q = p.q;
            // A new band starts transparent and glides in; before any audio passed,
            // everything applies at once.
            if (!band.active) {
                BiquadShape flat = shape;
                flat.gain = 0;
                band.filter.setTarget(flat, true);
            }
            band.filter.setTarget(shape, !processed_);
            // Filter history built under another channel selection does not fit the newly selected
            // channels.
            if (band.mask != p.channelMask)
                band.filter.clearState();
            band.mask = p.channelMask;
            band.applied = p;
            band.active = true;
        }
    }
    if (frameCount <= 0)
        return;
    // Set only once there are frames, so settings fetched by an empty call do not end the initial
    // phase in which targets apply at once.
    processed_ = true;
    for (Band &band : bands_) {
        if (!band.active)
            continue;
        if (band.filter.transparent()) {
            // What is left of the state at 0 dB is a vanishing tail of the last glide.
            band.filter.clearState();
            continue;
        }
        band.filter.process(samples, frameCount, band.mask);
    }
}

} // namespace vc::dsp
