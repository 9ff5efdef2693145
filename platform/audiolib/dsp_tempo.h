#pragma once
// Tempo, pitch and rate change of interleaved float audio through SoundTouch.
//
// Values as callers set them:
// - tempo: percent change of speed without changing pitch, -95 .. +5000
//   (0 = unchanged, +100 = twice as fast, -50 = half speed);
// - pitch: semitones, -60 .. +60 (0 = unchanged), without changing speed;
// - rate: the source's playback rate in Hz (speed and pitch together, like playing
//   a record faster); 0 means the source's own rate. The resulting ratio
//   rate / sampleRate must lie within 1/100 .. 100.
// Setters may be called from any thread; the processing thread applies them at
// its next call. Everything else belongs to the processing thread.
//
// Real-time use: the constructor pre-grows SoundTouch's internal buffers for
// blocks up to maxBlockFrames over the whole tempo range, so steady processing in
// blocks of that size does not allocate. (A jump of pitch or rate to far extremes
// may still grow a buffer once.)
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace vc::dsp {

class TempoProcessor {
public:
    // Throws std::invalid_argument for a non-positive rate, a channel count outside
    // 1 .. 16 or a non-positive block size.
    TempoProcessor(int sampleRate, int channels, int maxBlockFrames = 4096);
    ~TempoProcessor();
    TempoProcessor(const TempoProcessor &) = delete;
    TempoProcessor &operator=(const TempoProcessor &) = delete;

    int sampleRate() const noexcept { return sampleRate_; }
    int channels() const noexcept { return channels_; }
    int maxBlockFrames() const noexcept { return maxBlock_; }

    // False (value unchanged) when out of range or not finite.
    bool setTempo(float percent) noexcept;
    bool setPitch(float semitones) noexcept;
    bool setRate(float hz) noexcept;
    float tempo() const noexcept { return tempo_.load(std::memory_order_relaxed); }
    float pitch() const noexcept { return pitch_.load(std::memory_order_relaxed); }
    float rate() const noexcept { return rate_.load(std::memory_order_relaxed); }

    // Source frames consumed per output frame with the current settings
    // (2.0 at tempo +100 %), for mapping positions.
    double sourceFramesPerOutputFrame() const noexcept;

    // --- push style ---
    // Feeds frames (at most maxBlockFrames per call for allocation-free operation).
    void putSamples(const float *samples, int frames) noexcept;
    // Takes up to maxFrames processed frames; returns how many were written.
    int receiveSamples(float *out, int maxFrames) noexcept;
    // End of input: pushes the remaining audio through (receive it afterwards).
    // SoundTouch takes a small scratch buffer from the heap here, once per stream end.
    void flush() noexcept;
    // Frames ready to receive.
    int availableFrames() const noexcept;

    // --- pull style ---
    // Source callback: fill up to `frames` frames; return the frames written, or
    // 0 (or less) at the end of the source.
    using PullFn = int (*)(void *user, float *buffer, int frames);
    // Produces up to `frames` frames, pulling source blocks of maxBlockFrames as
    // needed. Returns fewer than `frames` only when the source has ended and
    // everything has come out; 0 then means the end.
    int read(float *out, int frames, PullFn pull, void *user) noexcept;
    // True once the source ended (read()) or flush() was called.
    bool inputEnded() const noexcept { return inputEnded_; }

    // Drops everything buffered and starts over (after a seek of the source).
    void clear() noexcept;

    // Totals since construction or clear().
    int64_t framesIn() const noexcept { return framesIn_; }
    int64_t framesOut() const noexcept { return framesOut_; }

private:
    void applySettings() noexcept;

    const int sampleRate_;
    const int channels_;
    const int maxBlock_;
    std::unique_ptr<soundtouch::SoundTouch> st_;
    std::vector<float> scratch_;
    std::atomic<float> tempo_{0};
    std::atomic<float> pitch_{0};
    std::atomic<float> rate_{0};
    std::atomic<bool> dirty_{false};
    bool inputEnded_ = false;
    int64_t framesIn_ = 0;
    int64_t framesOut_ = 0;
};

} // namespace vc::dsp
