#pragma once
// Multi-band peaking equalizer effect: each band is a cookbook peaking biquad with
// its own centre, width, gain and channels. Bands come into being when first set
// and stay until the effect is freed. A band at 0 dB is skipped (it is exactly
// transparent), so a flat equalizer costs next to nothing. A new band takes its
// centre and width at once and glides in from 0 dB; later changes of gain, centre
// and width glide as described in dsp_biquad.h. Before the first process() call
// everything applies at once.
#include "platform/audiolib/dsp_biquad.h"

#include <array>

namespace vc::dsp {

struct PeakEqParams {
    int band = 0;          // 0 .. PeakEqEffect::kMaxBands - 1
    float bandwidth = 1;   // octaves; used when above 0
    float q = 0;           // used when bandwidth is 0 (0 and 0 give Q 1/sqrt(2))
    float center = 1000;   // Hz (> 0)
    float gain = 0;        // dB
    int channelMask = -1;  // see channelSelected()
};

class PeakEqEffect final : public Effect {
public:
    static constexpr int kMaxBands = 64;

    PeakEqEffect(int sampleRate, int channels);

    // Sets (and creates) band params.band. False, with nothing changed, for a band
    // out of range, a centre not above 0, a negative width or non-finite values.
    bool setParameters(const PeakEqParams &params);
    // The last values set for a band; false for a band never set or out of range.
    bool parameters(int band, PeakEqParams *out) const;
    // Number of bands set so far (highest band index + 1).
    int bandCount() const;

    void process(float *samples, int frameCount) noexcept override;

private:
    struct BandSetting {
        PeakEqParams params;
        bool active = false;
    };
    using Settings = std::array<BandSetting, kMaxBands>;

    mutable std::mutex readMutex_;
    Settings last_{};
    ParamExchange<Settings> exchange_;
    // processing thread
    struct Band {
        SmoothedBiquad filter;
        bool active = false;
        int mask = -1;
        PeakEqParams applied;
    };
    std::array<Band, kMaxBands> bands_;
    bool processed_ = false;
};

} // namespace vc::dsp
