/*
 * Wraps a SoundTouch instance whose settings arrive through atomics and whose audio is handled by
 * one processing thread. Setters validate, store a value and raise dirty_; the next put, receive
 * or flush hands all three values to SoundTouch before touching audio. read() builds on these
 * calls: it drains finished frames, pulls source blocks into scratch_ when short, and flushes once
 * the source ends. clear() must come before feeding new audio after an end.
 */
#include "platform/audiolib/dsp_tempo.h"

#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <stdexcept>

// Buffers go to SoundTouch as plain float pointers without conversion.
static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>, "SoundTouch must be built for float samples");

namespace vc::dsp {

TempoProcessor::TempoProcessor(int sampleRate, int channels, int maxBlockFrames)
    : sampleRate_(sampleRate), channels_(channels), maxBlock_(maxBlockFrames)
{
    if (sampleRate <= 0)
        throw std::invalid_argument("tempo: sample rate must be positive");
    if (channels < 1 || channels > 16)
        throw std::invalid_argument("tempo: channel count must be 1 to 16");
    if (maxBlockFrames <= 0)
        throw std::invalid_argument("tempo: block size must be positive");
    st_ = std::make_unique<soundtouch::SoundTouch>();
    st_->setSampleRate(static_cast<uint>(sampleRate));
    st_->setChannels(static_cast<uint>(channels));
    scratch_.assign(static_cast<size_t>(maxBlockFrames) * channels, 0.0f);

    // Let the internal FIFOs grow to their working size now, at both ends of the
    // tempo range, instead of on the processing thread later.
    for (double t : {0.05, 1.0, 51.0}) {
        // 0.05 and 51.0 are the factors for -95 % and +5000 %. At 51 a block of input yields only
        // about a fiftieth of a block, so many rounds are needed; the cap of 400 ends the loop in
        // any case.
        st_->setTempo(t);
        int produced = 0;
        for (int i = 0; i < 400 && produced < 2 * maxBlockFrames; ++i) {
            st_->putSamples(scratch_.data(), static_cast<uint>(maxBlockFrames));
            while (const uint got = st_->receiveSamples(scratch_.data(), static_cast<uint>(maxBlockFrames)))
                produced += static_cast<int>(got);
        }
        std::fill(scratch_.begin(), scratch_.end(), 0.0f);
    }
    // Drops the silence used for warming up, so that it does not precede the first real audio.
    st_->clear();
    st_->setTempo(1.0);
}

// Defined here because the unique_ptr needs the complete SoundTouch type, which the header only
// forward-declares.
TempoProcessor::~TempoProcessor() = default;

bool TempoProcessor::setTempo(float percent) noexcept
{
    if (!std::isfinite(percent) || percent < -95 || percent > 5000)
        return false;
    // The value is stored before the flag is released, so a thread that sees the flag also sees
    // the value.
    tempo_.store(percent, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
    return true;
}

bool TempoProcessor::setPitch(float semitones) noexcept
{
    if (!std::isfinite(semitones) || semitones < -60 || semitones > 60)
        return false;
    pitch_.store(semitones, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
    return true;
}

bool TempoProcessor::setRate(float hz) noexcept
{
    if (!std::isfinite(hz) || hz < 0)
        return false;
    if (hz > 0) {
        const double ratio = hz / sampleRate_;
        if (ratio < 0.01 || ratio > 100)
            return false;
    }
    rate_.store(hz, std::memory_order_relaxed);
    dirty_.store(true, std::memory_order_release);
    return true;
}

double TempoProcessor::sourceFramesPerOutputFrame() const noexcept
{
    // At +100 % and a rate of 88200 on a 44100 Hz source this gives 2.0 * 2.0 = 4.0. Pitch is left
    // out because it does not change the duration.
    const double t = 1.0 + tempo() / 100.0;
    const float hz = rate();
    const double r = hz > 0 ? hz / sampleRate_ : 1.0;
    return t * r;
}

void TempoProcessor::applySettings() noexcept
{
    // The flag is cleared before the values are read: a setter running meanwhile raises it again
    // and is picked up at the next call. Clearing it afterwards could lose that change.
    if (!dirty_.exchange(false, std::memory_order_acq_rel))
        return;
    st_->setTempo(1.0 + tempo() / 100.0);
    st_->setPitchSemiTones(static_cast<double>(pitch()));
    const float hz = rate();
    st_->setRate(hz > 0 ? hz / sampleRate_ : 1.0);
}

void TempoProcessor::putSamples(const float *samples, int frames) noexcept
{
    applySettings();
    if (frames <= 0)
        return;
    st_->putSamples(samples, static_cast<uint>(frames));
    framesIn_ += frames;
}

int TempoProcessor::receiveSamples(float *out, int maxFrames) noexcept
{
    applySettings();
    if (maxFrames <= 0)
        return 0;
    const int got = static_cast<int>(st_->receiveSamples(out, static_cast<uint>(maxFrames)));
    framesOut_ += got;
    return got;
}

void TempoProcessor::flush() noexcept
{
    applySettings();
    // Flushing again would push more padding through, so only the first call reaches SoundTouch.
    if (!inputEnded_)
        st_->flush();
    inputEnded_ = true;
}

int TempoProcessor::availableFrames() const noexcept
{
    // SoundTouch counts one sample per channel set, so its number is already in frames.
    return static_cast<int>(st_->numSamples());
}

int TempoProcessor::read(float *out, int frames, PullFn pull, void *user) noexcept
{
    int done = 0;
    while (done < frames) {
        done += receiveSamples(out + static_cast<size_t>(done) * channels_, frames - done);
        // Checked after receiving, so that the pass following flush() still collects the tail
        // before the loop ends.
        if (done >= frames || inputEnded_)
            break;
        const int n = pull(user, scratch_.data(), maxBlock_);
        // The clamp keeps a callback that reports too many frames from causing a read past
        // scratch_.
        if (n > 0)
            putSamples(scratch_.data(), std::min(n, maxBlock_));
        else
            flush();
    }
    return done;
}

void TempoProcessor::clear() noexcept
{
    // The tempo, pitch and rate settings survive; resetting inputEnded_ lets read() pull from the
    // source again.
    st_->clear();
    inputEnded_ = false;
    framesIn_ = 0;
    framesOut_ = 0;
}

} // namespace vc::dsp
