/*
 * Checks the PaRing sample queue through its public calls, mostly by writing rising float
 * sequences so that a lost, repeated or reordered sample shows up as a wrong value.
 * Single-threaded cases cover the full and empty limits, wrapping, silence, discarding and filling
 * the storage in place. One case runs a writer and a reader thread against a small ring and
 * compares the received stream after both have joined.
 */
#include "platform/audiolib/pa_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

using vc::PaRing;

namespace {

std::vector<float> seq(std::size_t n, float from = 1)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

} // namespace

TEST(PaRing, FillsToCapacityAndRefusesMore)
{
    PaRing ring(8);
    const auto in = seq(10);
    EXPECT_EQ(ring.write(in.data(), 10), 8u);
    EXPECT_EQ(ring.writeAvailable(), 0u);
    EXPECT_EQ(ring.write(in.data(), 1), 0u);
    // The -1 fill cannot occur in the input, which starts at 1, so an untouched slot stays
    // recognisable.
    std::vector<float> out(10, -1);
    EXPECT_EQ(ring.read(out.data(), 10), 8u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 8), seq(8));
    EXPECT_EQ(out[8], -1);  // nothing written past what was there
    EXPECT_EQ(ring.read(out.data(), 1), 0u);
}

TEST(PaRing, WrapsAroundTheEndInOrder)
{
    // Capacity 7 so that every wrap lands at a different place.
    PaRing ring(7);
    float next = 1, expect = 1;
    std::vector<float> out(7);
    for (int round = 0; round < 50; ++round) {
        // Sizes cycle through 1 to 7. Counting positions modulo 7, the 4-sample round starts at 6
        // and splits 1 + 3, and the 5-sample round starts at 3 and splits 4 + 1.
        const std::size_t n = 1 + static_cast<std::size_t>(round % 7);
        const auto in = seq(n, next);
        ASSERT_EQ(ring.write(in.data(), n), n);
        next += static_cast<float>(n);
        ASSERT_EQ(ring.read(out.data(), n), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], expect++) << "round " << round;
    }
    EXPECT_EQ(ring.totalWritten(), ring.totalRead());
}

TEST(PaRing, SilenceDiscardAndCounters)
{
    PaRing ring(6);
    const auto in = seq(4);
    ring.write(in.data(), 4);
    EXPECT_EQ(ring.discard(3), 3u);
    EXPECT_EQ(ring.writeSilence(10), 5u);  // only what fits
    std::vector<float> out(6, -1);
    EXPECT_EQ(ring.read(out.data(), 6), 6u);
    EXPECT_EQ(out, (std::vector<float>{4, 0, 0, 0, 0, 0}));
    ring.write(in.data(), 4);
    EXPECT_EQ(ring.discardAll(), 4u);
    EXPECT_EQ(ring.readAvailable(), 0u);
    // Silence counts as written and discarded samples count as read: 4 + 5 + 4 written, 3 + 6 + 4
    // read.
    EXPECT_EQ(ring.totalWritten(), 13u);
    EXPECT_EQ(ring.totalRead(), 13u);
    ring.reset();
    EXPECT_EQ(ring.totalWritten(), 0u);
    EXPECT_EQ(ring.writeAvailable(), 6u);
}

// One producer, one consumer, odd chunk sizes on both sides and a ring far
// smaller than the stream: every sample must arrive once, in order.
TEST(PaRing, ProducerConsumerThreadsLoseAndReorderNothing)
{
    constexpr std::size_t kTotal = 4'000'000;  // below 2^24: every counter value is an exact float
    PaRing ring(1021);
    std::vector<float> received;
    received.reserve(kTotal);

    std::thread producer([&] {
        std::vector<float> chunk(613);
        std::size_t sent = 0, step = 0;
        while (sent < kTotal) {
            // Gives sizes from 1 to 613, the length of chunk; the min trims the last one so that
            // exactly kTotal samples are sent.
            const std::size_t want = std::min<std::size_t>(1 + (step++ * 37) % 613, kTotal - sent);
            for (std::size_t i = 0; i < want; ++i)
                chunk[i] = static_cast<float>(sent + i);
            std::size_t done = 0;
            while (done < want) {
                // A nearly full ring may take only part of the chunk, so the next attempt resumes
                // after the samples already accepted.
                done += ring.write(chunk.data() + done, want - done);
                if (done < want)
                    std::this_thread::yield();
            }
            sent += want;
        }
    });
    std::thread consumer([&] {
        std::vector<float> chunk(509);
        std::size_t step = 0;
        while (received.size() < kTotal) {
            const std::size_t n = ring.read(chunk.data(), 1 + (step++ * 53) % 509);
            if (n == 0)
                std::this_thread::yield();
            received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        }
    });
    producer.join();
    consumer.join();

    // Only the consumer thread touches received until the joins, which make its contents visible
    // here.
    ASSERT_EQ(received.size(), kTotal);
    for (std::size_t i = 0; i < kTotal; ++i)
        ASSERT_EQ(received[i], static_cast<float>(i)) << "at sample " << i;
    EXPECT_EQ(ring.readAvailable(), 0u);
    EXPECT_EQ(ring.totalRead(), kTotal);
}

TEST(PaRing, FillingInPlaceStopsAtTheWrapAndKeepsTheOrder)
{
    PaRing ring(8);
    std::vector<float> out(8);
    ASSERT_EQ(ring.write(seq(6).data(), 6), 6u);
    ASSERT_EQ(ring.read(out.data(), 5), 5u); // one left, at index 5
    float *dst = nullptr;
    // free: 7 samples, but only 2 before the end of the storage
    ASSERT_EQ(ring.writeRegion(dst), 2u);
    dst[0] = 7;
    dst[1] = 8;
    // The samples written through dst count as readable only once committed; the next region then
    // starts at index 0.
    ring.commit(2);
    ASSERT_EQ(ring.writeRegion(dst), 5u); // then from the start, up to the unread sample
    for (int i = 0; i < 5; ++i)
        dst[i] = float(9 + i);
    ring.commit(5);
    EXPECT_EQ(ring.writeRegion(dst), 0u);
    EXPECT_EQ(ring.readAvailable(), 8u);
    ASSERT_EQ(ring.read(out.data(), 8), 8u);
    // The unread 6, then 7 and 8 at the end of the storage, then 9 to 13 from its start.
    EXPECT_EQ(out, seq(8, 6));
}
