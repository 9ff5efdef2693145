#pragma once
// Dynamics and gain effects: a compressor and a volume effect.
#include "platform/audiolib/dsp_effect.h"

#include <array>

namespace vc::dsp {

// Compressor parameters as callers set them.
struct CompressorParams {
    float gain = 0;        // output (make-up) gain, dB
    float threshold = 0;   // dBFS
    float ratio = 1;       // >= 1; 4 means 4 dB over the threshold come out as 1 dB
    float attack = 10;     // ms (>= 0), time to build up gain reduction
    float release = 200;   // ms (>= 0), time to let it go
    int channelMask = -1;  // see channelSelected()
};

// Feed-forward compressor with a peak detector. The selected channels are linked:
// the loudest of them sets one gain reduction for all, so the stereo image stays.
// The level is the largest absolute sample of the last 12.5 to 25 ms (a peak hold,
// so a steady tone down to 40 Hz reads its true peak without ripple).
// Gain reduction (dB) = (level - threshold) x (1 - 1/ratio) above the threshold,
// approached exponentially with the attack time constant when it grows and the
// release time constant when it shrinks (release starts once the hold has passed);
// the make-up gain glides (~10 ms).
class CompressorEffect final : public Effect {
public:
    CompressorEffect(int sampleRate, int channels);

    // False, with nothing changed, for a ratio below 1, negative times or
    // non-finite values.
    bool setParameters(const CompressorParams &params);
    CompressorParams parameters() const;

    // Current gain reduction in dB (>= 0), for meters and tests. Any thread.
    float gainReduction() const noexcept { return reduction_.load(std::memory_order_relaxed); }

    void process(float *samples, int frameCount) noexcept override;

private:
    void apply(const CompressorParams &p) noexcept;

    mutable std::mutex readMutex_;
    CompressorParams last_;
    ParamExchange<CompressorParams> exchange_;
    std::atomic<float> reduction_{0};
    // processing thread
    CompressorParams p_;
    double attackCoef_ = 0;
    double releaseCoef_ = 0;
    double gainCoef_ = 0;
    double slope_ = 0;      // 1 - 1/ratio
    double gr_ = 0;         // dB
    int holdFrames_ = 1;
    int holdPos_ = 0;
    float holdCurrent_ = 0; // peak of the running hold segment
    float holdPrevious_ = 0; // peak of the segment before
    double makeup_ = 0;     // current make-up gain, dB
    bool processed_ = false;
};

// Volume parameters: the linear volume (1 = unchanged, >= 0) of the selected channels.
struct VolumeParams {
    int channelMask = -1;  // 0 and -1: every channel
    float volume = 1;
};

// Per-channel volume. A change ramps linearly over 10 ms so it never clicks.
class VolumeEffect final : public Effect {
public:
    static constexpr int kMaxChannels = 32;

    VolumeEffect(int sampleRate, int channels);

    // Sets the volume of the selected channels. False for a negative or non-finite
    // volume or a mask that selects no existing channel.
    bool setParameters(const VolumeParams &params);
    // The volume of the first channel the mask selects; false when it selects none.
    bool parameters(int channelMask, VolumeParams *out) const;

    void process(float *samples, int frameCount) noexcept override;

private:
    using Volumes = std::array<float, kMaxChannels>;
    mutable std::mutex readMutex_;
    Volumes last_{};
    ParamExchange<Volumes> exchange_;
    // processing thread
    Volumes current_{};
    Volumes step_{};
    std::array<int, kMaxChannels> remaining_{};
    Volumes target_{};
    int rampFrames_ = 1;
    bool processed_ = false;
};

} // namespace vc::dsp
