#pragma once
// What the output and recording device streams share: the state their
// PortAudio callback touches, and opening, starting, stopping and closing
// through PaHost. See pa_output.h and pa_record.h for the two kinds.
//
// Threads: open/start/stop/close are called from one control thread at a
// time (never from a callback). While the stream is open, poll(), lost(),
// isRunning() and the counters may be called from any thread (the update
// thread included: none of them locks or waits). The callback touches only
// PaStreamState: the ring and atomics.
#include "platform/audiolib/pa_devices.h"
#include "platform/audiolib/pa_ring.h"

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vc {

constexpr int kPaMaxChannels = 64;

// Everything a device callback touches. Made at open, freed at close once
// PortAudio has stopped calling.
struct PaStreamState
{
    explicit PaStreamState(std::size_t ringSamples) : ring(ringSamples) {}
    PaStreamState(const PaStreamState &) = delete;
    PaStreamState &operator=(const PaStreamState &) = delete;

    PaRing ring;
    int channels = 2;              // channels of the ring
    int deviceChannels = 2;        // channels of the device buffer
    bool mapped = false;           // device channels differ from ring channels
    int map[kPaMaxChannels] = {};  // ring channel -> device channel

    // JACK: the PortAudio stream runs from open to close and stop() only
    // pauses it, because PortAudio aborts the process when it closes a JACK
    // stream whose server went away; a running stream is how we can tell.
    bool holdOpen = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> inCallback{false};

    std::atomic<bool> stopping{false};      // we stop it: its end is no loss
    std::atomic<bool> endRequested{false};  // the callback ends the stream
    std::atomic<bool> finished{false};      // PortAudio ended the stream
    std::atomic<bool> lost{false};          // it ended without being asked to
    std::atomic<std::uint64_t> flushMark{0};  // output: drop samples written before this

    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> frames{0};       // frames given to / taken from the device
    std::atomic<std::uint64_t> shortCalls{0};   // output: underruns; input: overflows
    std::atomic<std::uint64_t> shortFrames{0};  // output: frames zero-filled; input: frames dropped
    std::atomic<std::uint64_t> xruns{0};        // under/overflows PortAudio reported

    // Wakes a recording consumer thread (sem_post never locks).
    bool wakeEnabled = false;
    std::atomic<bool> wakePending{false};
    sem_t wake{};
};

// The copy routines the callbacks run (public so tests can drive them).
// Output: ring -> device buffer (frames * deviceChannels samples); zero-fill
// what the ring cannot give and count it. Input: device buffer -> ring
// (in may be null: silence); what does not fit is dropped and counted.
void paRenderOutput(PaStreamState &s, float *out, unsigned long frames,
                    unsigned long statusFlags) noexcept;
void paCaptureInput(PaStreamState &s, const float *in, unsigned long frames,
                    unsigned long statusFlags) noexcept;

class PaStreamBase
{
public:
    PaStreamBase(const PaStreamBase &) = delete;
    PaStreamBase &operator=(const PaStreamBase &) = delete;

    bool isOpen() const noexcept { return m_stream != nullptr; }
    // Started, not stopped, and not ended by PortAudio.
    bool isRunning() const noexcept;
    // The device stopped without being asked (unplugged, server gone, error).
    // Atomic: the caller may poll it from any thread.
    bool lost() const noexcept { return m_state && m_state->lost.load(std::memory_order_acquire); }
    // Also asks PortAudio whether the stream still runs; returns lost().
    // Call it now and then instead of lost(): a JACK server that went away
    // shows only here. Takes no lock.
    bool poll();

    int rate() const noexcept { return m_rate; }
    int channels() const noexcept { return m_state ? m_state->channels : 0; }
    int deviceChannels() const noexcept { return m_state ? m_state->deviceChannels : 0; }
    // The device's own latency as PortAudio reports it, seconds.
    double latency() const noexcept { return m_latency; }

    std::uint64_t callbacks() const noexcept { return load(&PaStreamState::callbacks); }
    std::uint64_t frames() const noexcept { return load(&PaStreamState::frames); }
    std::uint64_t xruns() const noexcept { return load(&PaStreamState::xruns); }

    // The ring between the device and the library; null while closed.
    PaRing *ring() noexcept { return m_state ? &m_state->ring : nullptr; }

    // PortAudio's text for the last failure, for logs.
    const std::string &errorText() const noexcept { return m_error; }

protected:
    explicit PaStreamBase(bool input) : m_input(input) {}
    ~PaStreamBase();

    PaStatus openStream(const PaDeviceEntry &device, const PaStreamSpec &spec);
    PaStatus startStream();
    PaStatus stopStream();
    void closeStream();

    std::uint64_t load(std::atomic<std::uint64_t> PaStreamState::*m) const noexcept
    {
        return m_state ? (m_state.get()->*m).load(std::memory_order_relaxed) : 0;
    }

    std::unique_ptr<PaStreamState> m_state;

private:
    void abandon();

    void *m_stream = nullptr;  // PaStream *
    const bool m_input;
    std::atomic<bool> m_started{false};
    int m_rate = 0;
    double m_latency = 0;
    std::string m_error;
};

} // namespace vc
