#pragma once
// An output device stream: PortAudio pulls interleaved float frames from a
// ring that the library's update thread fills.
//
// The device callback only copies from the ring into the device buffer
// (routing ring channels to device channels when a channel map is given).
// When the ring holds less than the device asks for, the rest is silence and
// the underrun is counted. It never allocates, locks or calls other code.
//
// Use (control thread = the thread that owns the device in the library):
//   PaOutputStream out;
//   out.open(entry, spec);              // entry from PaHost::devices(PaList::Output/Wasapi/Asio)
//   out.ring()->write(...)              // update thread, whole frames; prefill before start
//   out.start();
//   ... poll() now and then (the update thread may): true means the device is gone
//   ... requestFlush() from the update thread: drop what is queued (a restart)
//   out.stop(); out.close();            // close() only after the update thread stopped writing
#include "platform/audiolib/pa_stream.h"

namespace vc {

class PaOutputStream : public PaStreamBase
{
public:
    PaOutputStream() : PaStreamBase(false) {}
    ~PaOutputStream() { close(); }

    // NoDevice (gone, never listed, or the no-sound placeholder), WrongDirection
    // (an input entry), Format, DeviceFailed, AlreadyOpen, InitFailed.
    PaStatus open(const PaDeviceEntry &device, const PaStreamSpec &spec) { return openStream(device, spec); }
    PaStatus start() { return startStream(); }
    // Stops at once; what the ring holds stays for the next start.
    PaStatus stop() { return stopStream(); }
    void close() { closeStream(); }

    // From the producer (update) thread: everything written so far is
    // dropped before the device takes more; what is written afterwards plays.
    void requestFlush() noexcept
    {
        if (m_state)
            m_state->flushMark.store(m_state->ring.totalWritten(), std::memory_order_release);
    }

    // Callbacks that found the ring short, and the frames filled with silence.
    std::uint64_t underruns() const noexcept { return load(&PaStreamState::shortCalls); }
    std::uint64_t silentFrames() const noexcept { return load(&PaStreamState::shortFrames); }
    // Frames taken from the ring (what has gone to the device).
    std::uint64_t framesPlayed() const noexcept
    {
        return m_state ? m_state->ring.totalRead() / static_cast<std::uint64_t>(m_state->channels) : 0;
    }
};

} // namespace vc
