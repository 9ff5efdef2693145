// Allocation counting for the audio library's test executable, and the check
// that the device callbacks' copy path allocates nothing.
//
// Global operator new/delete are replaced here, once for the whole
// executable. Other tests use the counters through these declarations:
//   namespace vctest {
//   void countAllocationsOnThisThread(bool on);  // count this thread's allocations
//   long allocationsOnThisThread();
//   void countForeignAllocations(bool on);       // count every other thread's (this one exempt)
//   long foreignAllocations();
//   }
#include "platform/audiolib/pa_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace vctest {

namespace {
// These per-thread variables and the two atomics are touched inside operator new, so they start
// from constants and using them never allocates, which would call noteAllocation again.
thread_local bool t_counting = false;
thread_local long t_count = 0;
thread_local bool t_exempt = false;
std::atomic<bool> g_foreignOn{false};
std::atomic<long> g_foreign{0};

void noteAllocation() noexcept
{
    // A thread that counts its own allocations takes the first branch, so they never reach
    // g_foreign, even while foreign counting is on. Relaxed ordering is enough for a plain tally
    // that guards no other data.
    if (t_counting)
        ++t_count;
    else if (g_foreignOn.load(std::memory_order_relaxed) && !t_exempt)
        g_foreign.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void countAllocationsOnThisThread(bool on)
{
    // Only switching on clears the count, so the result can still be read after counting has been
    // switched off.
    if (on)
        t_count = 0;
    t_counting = on;
}

long allocationsOnThisThread()
{
    return t_count;
}

void countForeignAllocations(bool on)
{
    if (on)
        g_foreign.store(0);
    // The exemption belongs to the calling thread, so the same thread must switch counting on and
    // off. On the way in, the total is zeroed before g_foreignOn is set; the other order could
    // wipe out an allocation another thread had already counted.
    t_exempt = on;
    g_foreignOn.store(on);
}

long foreignAllocations()
{
    return g_foreign.load();
}

} // namespace vctest

namespace {

void *allocate(std::size_t size)
{
    vctest::noteAllocation();
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // asks for one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t al)
{
    vctest::noteAllocation();
    const std::size_t a = static_cast<std::size_t>(al);
    // aligned_alloc wants a size that is a multiple of the alignment. For 100 bytes aligned to 64,
    // (100 + 63) / 64 * 64 gives 128; for 0 bytes it gives 64.
    const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
    if (void *p = std::aligned_alloc(a, rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // The nothrow forms go through the same counting helper and turn its bad_alloc into null,
    // since an exception leaving a noexcept function would end the program.
    try { return allocate(size); } catch (...) { return nullptr; }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void *operator new(std::size_t size, std::align_val_t al) { return allocateAligned(size, al); }
void *operator new[](std::size_t size, std::align_val_t al) { return allocateAligned(size, al); }
void *operator new(std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept
{
    try { return allocateAligned(size, al); } catch (...) { return nullptr; }
}
void *operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept
{
    try { return allocateAligned(size, al); } catch (...) { return nullptr; }
}
// Memory from malloc and from aligned_alloc is both released with free, so the delete forms need
// neither the size nor the alignment. They have to be replaced together with the new forms to keep
// each pair matched.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }

// Where allocations escape to, so the compiler cannot leave them out.
std::vector<float> *volatile g_escape = nullptr;

TEST(PaAllocCounter, SeesAllocationsOnThisThreadAndOnOthers)
{
    vctest::countAllocationsOnThisThread(true);
    g_escape = new std::vector<float>(100);
    vctest::countAllocationsOnThisThread(false);
    delete g_escape;
    // One allocation is the vector object, the other its buffer of 100 floats.
    EXPECT_EQ(vctest::allocationsOnThisThread(), 2);

    vctest::countForeignAllocations(true);
    // What std::thread allocates to start is charged to this exempt thread. The lambda runs on a
    // new thread whose t_exempt is still false, so its allocations are counted, and join() makes
    // sure they are in before counting stops.
    std::thread([] {
        g_escape = new std::vector<float>(1);
        delete g_escape;
    }).join();
    vctest::countForeignAllocations(false);
    EXPECT_GE(vctest::foreignAllocations(), 1);
}

// Every branch of both copy routines: plain, short, channel-mapped, flushed,
// full ring, no input, with the consumer wake-up.
TEST(PaAllocCounter, CallbackCopyPathAllocatesNothing)
{
    vc::PaStreamState out(4096 * 2), mapped(4096 * 2), in(1024 * 2);
    out.channels = mapped.channels = in.channels = 2;
    out.deviceChannels = in.deviceChannels = 2;
    out.map[1] = in.map[1] = 1;
    mapped.mapped = true;
    mapped.deviceChannels = 6;
    // Ring channel 0 goes to device channel 5 and ring channel 1 to device channel 2, leaving the
    // other four of the six without a source.
    mapped.map[0] = 5;
    mapped.map[1] = 2;
    in.wakeEnabled = true;
    ASSERT_EQ(sem_init(&in.wake, 0, 0), 0);
    // Both buffers are made before counting starts and are sized for the largest call, 3000 frames
    // on six device channels.
    std::vector<float> device(3000 * 6, 0.25f), source(3000 * 2, 0.5f);

    vctest::countAllocationsOnThisThread(true);
    for (int round = 0; round < 50; ++round) {
        out.ring.write(source.data(), 1500 * 2);
        vc::paRenderOutput(out, device.data(), 1000, 0);  // enough
        // 1500 frames were written and the call above took 1000, so 500 are left for this request
        // of 1000.
        vc::paRenderOutput(out, device.data(), 1000, 0);  // runs short
        out.flushMark.store(out.ring.totalWritten());
        vc::paRenderOutput(out, device.data(), 10, 0);
        mapped.ring.write(source.data(), 3000 * 2);
        vc::paRenderOutput(mapped, device.data(), 3000, 0);
        vc::paCaptureInput(in, source.data(), 800, 0);
        // The ring holds 1024 frames and 800 are already in it, so only 224 of these fit.
        vc::paCaptureInput(in, source.data(), 800, 0);  // overflows
        vc::paCaptureInput(in, nullptr, 16, 0);
        // Emptying the ring lets the next round start with room for its first 800 frames again.
        in.ring.discardAll();
    }
    // Counting ends before the checks, so that nothing the test framework allocates is included.
    vctest::countAllocationsOnThisThread(false);
    EXPECT_EQ(vctest::allocationsOnThisThread(), 0);
    // These two checks show that the short and overflowing calls really happened, so the zero
    // above also covers them.
    EXPECT_GT(out.shortCalls.load(), 0u);
    EXPECT_GT(in.shortCalls.load(), 0u);
    sem_destroy(&in.wake);
}
