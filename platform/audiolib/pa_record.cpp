/*
 * Runs a recording in which an optional consumer thread drains the ring in fixed blocks and passes
 * them to a handler. Starting sets up the semaphore, block buffer and thread before the device
 * runs, so the first wake-up finds them ready. Stopping goes the other way: the device halts
 * first, then the consumer is told to quit, empties the ring and is joined.
 */
#include "platform/audiolib/pa_record.h"

#include <algorithm>
#include <cerrno>

namespace vc {

PaStatus PaRecordStream::start(BlockHandler handler, std::size_t blockFrames)
{
    if (!isOpen())
        return PaStatus::NotOpen;
    if (isRunning())
        return PaStatus::Ok;
    joinConsumer();  // a consumer whose handler ended
    const std::size_t ch = static_cast<std::size_t>(m_state->channels);
    const std::size_t ringFrames = m_state->ring.capacity() / ch;
    // A ring of 2048 frames gives blocks of 409 frames; the lower bound keeps a ring under five
    // frames from giving 0.
    if (blockFrames == 0)
        blockFrames = std::max<std::size_t>(1, ringFrames / 5);
    // consume() waits until a whole block is in the ring, which could never happen with a block
    // larger than the ring.
    if (handler && blockFrames > ringFrames)
        return PaStatus::Format;

    m_handlerEnded.store(false, std::memory_order_release);
    if (handler) {
        if (sem_init(&m_state->wake, 0, 0) != 0)
            return PaStatus::DeviceFailed;
        m_state->wakeEnabled = true;
        m_handler = std::move(handler);
        m_blockFrames = blockFrames;
        m_block.assign(blockFrames * ch, 0.0f);
        m_quit.store(false, std::memory_order_release);
        m_state->wakePending.store(false, std::memory_order_release);
        m_consumer = std::thread([this] { consume(); });
    }
    const PaStatus status = startStream();
    if (status != PaStatus::Ok)
        joinConsumer();
    return status;
}

PaStatus PaRecordStream::stop()
{
    if (!isOpen())
        return PaStatus::NotOpen;
    const PaStatus status = stopStream();
    joinConsumer();
    return status;
}

void PaRecordStream::close()
{
    if (!isOpen())
        return;
    stopStream();
    joinConsumer();
    closeStream();
}

void PaRecordStream::joinConsumer()
{
    if (!m_consumer.joinable())
        return;
    m_quit.store(true, std::memory_order_release);
    sem_post(&m_state->wake);
    m_consumer.join();
    // Destroyed only after the join, as the consumer may be waiting on it until then.
    sem_destroy(&m_state->wake);
    m_state->wakeEnabled = false;
    m_handler = nullptr;
}

void PaRecordStream::consume()
{
    PaStreamState &s = *m_state;
    const std::size_t ch = static_cast<std::size_t>(s.channels);
    const std::size_t blockSamples = m_blockFrames * ch;
    for (;;) {
        // Cleared before the ring is checked: a callback that writes after the check finds the
        // flag false and posts, so the wait below returns. Clearing it after the check could lose
        // that wake-up.
        s.wakePending.exchange(false, std::memory_order_acq_rel);
        while (s.ring.readAvailable() >= blockSamples) {
            s.ring.read(m_block.data(), blockSamples);
            if (!m_handler(m_block.data(), m_blockFrames)) {
                m_handlerEnded.store(true, std::memory_order_release);
                s.endRequested.store(true, std::memory_order_release);
                return;
            }
        }
        if (m_quit.load(std::memory_order_acquire)) {
            // The device has stopped: hand over the rest, shorter than a block.
            const std::size_t rest = s.ring.readAvailable() / ch * ch;
            if (rest > 0) {
                s.ring.read(m_block.data(), rest);
                if (!m_handler(m_block.data(), rest / ch))
                    m_handlerEnded.store(true, std::memory_order_release);
            }
            return;
        }
        while (sem_wait(&s.wake) != 0 && errno == EINTR) {
        }
    }
}

} // namespace vc
