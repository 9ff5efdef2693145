#pragma once
// Common ground of the channel effects: a base class for in-place processors of
// interleaved 32-bit float audio, and the lock-free hand-over of parameters from
// the thread that sets them to the thread that processes.
//
// Threading contract shared by every effect:
// - Construct (and destroy) off the real-time path: construction allocates.
// - setParameters()/parameters() may be called from any thread at any time; the
//   processing thread picks new values up at the start of its next process() call.
// - process() and reset() never allocate, never lock, never wait.
// - process() is called by one thread at a time (the channel's processing thread).
#include <atomic>
#include <mutex>

namespace vc::dsp {

// Channel selection as callers pass it: -1 (and 0) select every channel; any other
// value is a bit mask where bit i selects channel i (bit 0 = first channel).
inline bool channelSelected(int mask, int channel) noexcept
{
    if (mask == -1 || mask == 0)
        return true;
    return channel < 31 && ((mask >> channel) & 1) != 0;
}

// Three-slot exchange: the writer never waits for the reader and the reader never
// waits for the writer. Several writers are serialised by a mutex on their side only.
template <typename T>
class ParamExchange {
public:
    // Any thread. The latest published value wins.
    void publish(const T &value)
    {
        std::lock_guard lock(writeMutex_);
        slots_[back_] = value;
        const int previous = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
        back_ = previous & kIndex;
    }

    // Processing thread only. Returns the newest value when one arrived since the
    // last call, else nullptr.
    const T *fetch() noexcept
    {
        if ((middle_.load(std::memory_order_acquire) & kFresh) == 0)
            return nullptr;
        const int previous = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = previous & kIndex;
        return &slots_[front_];
    }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;
    T slots_[3]{};
    std::atomic<int> middle_{1};
    std::mutex writeMutex_;
    int back_ = 0;  // writer's slot (guarded by writeMutex_)
    int front_ = 2; // reader's slot
};

class Effect {
public:
    Effect(int sampleRate, int channels);
    virtual ~Effect() = default;
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    int sampleRate() const noexcept { return sampleRate_; }
    int channels() const noexcept { return channels_; }

    // Processes frameCount frames of interleaved samples in place. Real-time safe.
    virtual void process(float *samples, int frameCount) noexcept = 0;

    // Forgets the effect's history (filter state, envelopes) before the next
    // process() call, e.g. after a seek. Any thread; the parameters stay.
    void reset() noexcept { resetRequested_.store(true, std::memory_order_release); }

protected:
    bool takeReset() noexcept { return resetRequested_.exchange(false, std::memory_order_acq_rel); }

private:
    const int sampleRate_;
    const int channels_;
    std::atomic<bool> resetRequested_{false};
};

} // namespace vc::dsp
