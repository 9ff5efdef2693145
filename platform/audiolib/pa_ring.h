#pragma once
// Lock-free single-producer/single-consumer ring of float samples.
//
// It sits between a thread that computes audio and a device callback that
// must never wait: the update thread writes, the output callback reads; for
// recording the capture callback writes and a consumer thread reads.
//
// Rules:
// - Exactly one thread writes (write, writeSilence) and exactly one thread
//   reads (read, discard, discardAll) at any time. Which thread plays which
//   role may change only while neither side is active.
// - No call allocates, locks or blocks except the constructor (which
//   allocates the storage once).
// - Counts are in samples. Callers that move interleaved frames keep them
//   whole (they read and write multiples of the channel count); the ring
//   itself knows nothing of channels.
// - totalWritten()/totalRead() are monotonic sample counters that any thread
//   may read; they tell the position being heard (what has left the ring).
// - reset() is only for when neither side is running.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace vc {

class PaRing
{
public:
    // capacity in samples, at least 1. Throws std::bad_alloc when it cannot be had.
    explicit PaRing(std::size_t capacity)
        : m_capacity(capacity == 0 ? 1 : capacity), m_data(new float[m_capacity]())
    {
    }
    PaRing(const PaRing &) = delete;
    PaRing &operator=(const PaRing &) = delete;

    std::size_t capacity() const noexcept { return m_capacity; }

    // ---- producer side ----
    std::size_t writeAvailable() const noexcept
    {
        const std::uint64_t w = m_write.load(std::memory_order_relaxed);
        const std::uint64_t r = m_read.load(std::memory_order_acquire);
        return m_capacity - static_cast<std::size_t>(w - r);
    }

    // Copies up to count samples; returns how many were taken.
    std::size_t write(const float *src, std::size_t count) noexcept
    {
        return put(src, count);
    }

    // Appends up to count zero samples; returns how many.
    std::size_t writeSilence(std::size_t count) noexcept { return put(nullptr, count); }

    // The free space that follows the last write without wrapping, to be
    // filled in place and then published with commit (a producer that decodes
    // straight into the ring saves a copy). Returns its size in samples.
    std::size_t writeRegion(float *&dst) const noexcept
    {
        const std::uint64_t w = m_write.load(std::memory_order_relaxed);
        const std::size_t at = static_cast<std::size_t>(w % m_capacity);
        dst = m_data.get() + at;
        return std::min(writeAvailable(), m_capacity - at);
    }

    // Publishes count samples written into the region writeRegion gave.
    void commit(std::size_t count) noexcept
    {
        m_write.store(m_write.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

    // ---- consumer side ----
    std::size_t readAvailable() const noexcept
    {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        const std::uint64_t w = m_write.load(std::memory_order_acquire);
        return static_cast<std::size_t>(w - r);
    }

    // Copies up to count samples out; returns how many.
    std::size_t read(float *dst, std::size_t count) noexcept { return take(dst, count); }

    // Drops up to count samples; returns how many.
    std::size_t discard(std::size_t count) noexcept { return take(nullptr, count); }

    // Drops everything written so far; returns how many samples.
    std::size_t discardAll() noexcept { return take(nullptr, readAvailable()); }

    // ---- any thread ----
    std::uint64_t totalWritten() const noexcept { return m_write.load(std::memory_order_acquire); }
    std::uint64_t totalRead() const noexcept { return m_read.load(std::memory_order_acquire); }

    // Empties the ring and zeroes the counters; neither side may be active.
    void reset() noexcept
    {
        m_read.store(0, std::memory_order_relaxed);
        m_write.store(0, std::memory_order_release);
    }

private:
    std::size_t put(const float *src, std::size_t count) noexcept
    {
        const std::uint64_t w = m_write.load(std::memory_order_relaxed);
        const std::uint64_t r = m_read.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, m_capacity - static_cast<std::size_t>(w - r));
        if (n == 0)
            return 0;
        const std::size_t at = static_cast<std::size_t>(w % m_capacity);
        const std::size_t first = std::min(n, m_capacity - at);
        if (src) {
            std::memcpy(m_data.get() + at, src, first * sizeof(float));
            std::memcpy(m_data.get(), src + first, (n - first) * sizeof(float));
        } else {
            std::memset(m_data.get() + at, 0, first * sizeof(float));
            std::memset(m_data.get(), 0, (n - first) * sizeof(float));
        }
        m_write.store(w + n, std::memory_order_release);
        return n;
    }

    std::size_t take(float *dst, std::size_t count) noexcept
    {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        const std::uint64_t w = m_write.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, static_cast<std::size_t>(w - r));
        if (n == 0)
            return 0;
        if (dst) {
            const std::size_t at = static_cast<std::size_t>(r % m_capacity);
            const std::size_t first = std::min(n, m_capacity - at);
            std::memcpy(dst, m_data.get() + at, first * sizeof(float));
            std::memcpy(dst + first, m_data.get(), (n - first) * sizeof(float));
        }
        m_read.store(r + n, std::memory_order_release);
        return n;
    }

    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

    const std::size_t m_capacity;
    const std::unique_ptr<float[]> m_data;
    // Each index on its own cache line, so the two sides do not fight over one.
    alignas(64) std::atomic<std::uint64_t> m_write{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

} // namespace vc
