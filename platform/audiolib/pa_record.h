#pragma once
// A recording device stream: the PortAudio callback copies device input into
// a ring (whole frames; what does not fit is dropped and counted); nothing
// else happens on the device thread.
//
// Two ways to take the data:
// - start(handler, blockFrames): a consumer thread of this object waits for
//   data and calls handler(samples, frames) with blocks of blockFrames frames
//   (interleaved float). stop() and close() deliver what is left as a last,
//   shorter block, so nothing captured is lost. When the handler returns
//   false, delivery ends and the device stops (not counted as lost).
// - start() without a handler: the caller reads ring() (consumer side).
//
// open/start/stop/close run on one control thread, never from the handler
// (stop and close wait for the consumer thread).
#include "platform/audiolib/pa_stream.h"

#include <functional>
#include <thread>
#include <vector>

namespace vc {

class PaRecordStream : public PaStreamBase
{
public:
    using BlockHandler = std::function<bool(const float *samples, std::size_t frames)>;

    PaRecordStream() : PaStreamBase(true) {}
    ~PaRecordStream() { close(); }

    // NoDevice, WrongDirection (an output entry), Format, DeviceFailed, AlreadyOpen, InitFailed.
    PaStatus open(const PaDeviceEntry &device, const PaStreamSpec &spec) { return openStream(device, spec); }
    // blockFrames 0: a fifth of the ring. Format when blockFrames exceeds the ring.
    PaStatus start(BlockHandler handler = {}, std::size_t blockFrames = 0);
    PaStatus stop();
    void close();

    // The handler asked to end.
    bool handlerEnded() const noexcept { return m_handlerEnded.load(std::memory_order_acquire); }
    // Callbacks that found the ring full, and the frames dropped.
    std::uint64_t overflows() const noexcept { return load(&PaStreamState::shortCalls); }
    std::uint64_t droppedFrames() const noexcept { return load(&PaStreamState::shortFrames); }

private:
    void consume();
    void joinConsumer();

    BlockHandler m_handler;
    std::size_t m_blockFrames = 0;
    std::vector<float> m_block;
    std::thread m_consumer;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_handlerEnded{false};
};

} // namespace vc
