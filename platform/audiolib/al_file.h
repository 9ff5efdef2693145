#pragma once
// Decoding streams whose samples come from a Decoder through a read-ahead
// worker: the worker decodes into a bounded SPSC ring, the channel's
// processing reads from it. The ring is the only decoded audio held, so a
// three-hour file needs the same memory as a three-minute one.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_decoder.h"
#include "platform/audiolib/pa_ring.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vc::al {

class DecodedStream : public Channel
{
public:
    // The decoder must be open. readAheadSeconds sizes the ring.
    DecodedStream(Kind kind, std::unique_ptr<Decoder> dec, DWORD flags, double readAheadSeconds);
    ~DecodedStream() override;

    void Start(); // starts the worker (after the handle is known)
    int ReadSource(float *out, int frames, bool &ended) override;
    int64_t Available() override;
    int64_t LengthFrames() override;
    bool SeekFrames(int64_t frame, DWORD mode) override;
    bool CanSeek() const override { return m_seekable; }
    // Back to the first frame as a fresh open would start, with the flags of such an open
    // (read-ahead from now on with BASS_ASYNCFILE); false when that cannot be made sure.
    bool Restart(DWORD flags);
    void Shutdown() override;
    int64_t BufferBytes() override;
    const char *Tags(DWORD type) override;
    void Attached() override { ReadAheadFully(); }
    int64_t DecodedFrames() const { return m_decoded.load(); }
    bool LengthCounted()
    {
        std::lock_guard g(m_decLock);
        return m_dec->LengthCounted();
    }

protected:
    void Worker();
    // Decodes piece by piece until the ring is full (read-ahead) or a waiting
    // reader has what it asked for.
    void Fill();
    void ReadAheadFully();
    int ReadDirect(float *out, int frames, bool &isEnded);
    // The decoder has nothing more: takes its exact length (under m_decLock).
    void DecoderEnded();
    // Wakes a waiting reader once the ring holds what it waits for.
    void TellReader();
    // Wakes the worker if it sleeps.
    void WakeWorker();
    // Syncs for what the decoder found meanwhile (under the channel's lock).
    void FireFound();
    std::unique_ptr<Decoder> m_dec; // used by the worker, or under m_decLock
    std::mutex m_decLock;
    PaRing m_ring;
    std::atomic<uint32_t> m_produced{0}; // bumped after each write (consumers wait on it)
    std::atomic<uint32_t> m_consumed{0}; // bumped when the ring has room (the worker waits on it)
    std::atomic<bool> m_decEnd{false};   // the decoder has nothing more (until a seek)
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_seeking{0};
    std::atomic<int64_t> m_length{-1};
    std::atomic<bool> m_lengthExact{false};
    std::atomic<bool> m_tagsChanged{false};
    std::atomic<bool> m_lengthChanged{false}; // BASS_SYNC_LENGTH is due
    std::atomic<bool> m_idle{false};          // the worker sleeps or is about to
    // Decoding ahead to the ring's size, for consumers that must never wait:
    // from the start with BASS_ASYNCFILE and for network streams, else from
    // when the stream becomes a source of another channel or a real-time
    // thread reads it. Until then the worker decodes only for a reader that
    // waits, so a stream read in places and moved about (a scanner's) does
    // not decode seconds that a seek throws away.
    std::atomic<bool> m_readAhead{false};
    std::atomic<int> m_demand{0}; // frames a waiting reader waits for in the ring
    std::atomic<int64_t> m_decoded{0}; // frames the worker has decoded (tests)
    bool m_seekable = true;
    std::thread m_thread;
    std::string m_oggTags; // BASS_TAG_OGG as last asked
};

} // namespace vc::al
