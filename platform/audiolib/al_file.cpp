#include "platform/audiolib/al_file.h"

#include "platform/audiolib/al_split.h"

#include <algorithm>

namespace vc::al {

namespace {
constexpr int kMinPieceFrames = 8192;
}

DecodedStream::DecodedStream(Kind k, std::unique_ptr<Decoder> dec, DWORD fl, double readAhead)
    : Channel(k, DWORD(dec->rate), DWORD(dec->chans), fl, dec->ctype), m_dec(std::move(dec)),
      m_ring(size_t(std::max<double>(readAhead * m_dec->rate, 4.0 * kMinPieceFrames)) * size_t(m_dec->chans))
{
    origres = DWORD(m_dec->origBits);
    m_length.store(m_dec->lengthFrames);
    m_lengthExact.store(m_dec->lengthExact);
    m_seekable = m_dec->seekable;
    m_readAhead.store(k != Kind::File || (fl & BASS_ASYNCFILE) != 0);
}

DecodedStream::~DecodedStream() { Shutdown(); }

void DecodedStream::Start()
{
    m_thread = std::thread([this] { Worker(); });
}

void DecodedStream::Shutdown()
{
    m_quit.store(true);
    m_consumed.fetch_add(1);
    m_consumed.notify_all();
    m_produced.fetch_add(1);
    m_produced.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void DecodedStream::ReadAheadFully()
{
    if (m_readAhead.exchange(true))
        return;
    m_consumed.fetch_add(1, std::memory_order_release);
    m_consumed.notify_all();
}

// Hand-offs are what cost here, not decoding: the worker sleeps until half the
// ring is free (or a reader waits) and then decodes to the top in one go, and
// a waiting reader is woken once, when what it waits for is there. So a file
// played in real time wakes the worker about once a second of audio, and a
// reader faster than the decoder waits for half a ring at a time.
void DecodedStream::Worker()
{
    const size_t c = chans;
    const size_t cap = m_ring.capacity() / c;
    while (!m_quit.load()) {
        const uint32_t seq = m_consumed.load(std::memory_order_acquire);
        m_idle.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Shutdown may have bumped the counter after the loop's check: waiting on the
        // bumped value would never wake.
        if (m_quit.load())
            break;
        const size_t freeFrames = m_ring.writeAvailable() / c;
        const size_t have = cap - freeFrames;
        const bool wanted = have < size_t(m_demand.load()) || (m_readAhead.load() && freeFrames >= cap / 2);
        if (m_decEnd.load() || freeFrames == 0 || !wanted || m_seeking.load()) {
            TellReader();
            m_consumed.wait(seq);
            continue;
        }
        m_idle.store(false);
        Fill();
    }
}

void DecodedStream::Fill()
{
    const size_t c = chans;
    // a quarter of the ring per decoder call: few calls, and a seek waits for one piece at most
    const int piece = int(m_ring.capacity() / 4 / c);
    while (!m_quit.load() && !m_seeking.load()) {
        {
            std::lock_guard g(m_decLock);
            const size_t freeFrames = m_ring.writeAvailable() / c;
            const size_t have = m_ring.readAvailable() / c;
            if (m_decEnd.load() || freeFrames == 0 || (!m_readAhead.load() && have >= size_t(m_demand.load())))
                break;
            // straight into the ring, up to where it wraps (writes are whole frames,
            // so that is a whole number of frames)
            float *dst = nullptr;
            const size_t room = m_ring.writeRegion(dst) / c;
            const int got = m_dec->Decode(dst, int(std::min<size_t>(room, size_t(piece))));
            if (got > 0) {
                m_ring.commit(size_t(got) * c);
                m_decoded.fetch_add(got, std::memory_order_relaxed);
                if (m_dec->TakeTagsChanged())
                    m_tagsChanged.store(true); // told by the reader: the worker never takes the channel's lock
            } else {
                DecoderEnded();
            }
        }
        TellReader();
    }
}

void DecodedStream::TellReader()
{
    // pairs with the fence in ReadSource: either the reader sees what was
    // written, or this sees what it waits for
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int want = m_demand.load();
    if (want > 0 && (m_ring.readAvailable() / chans >= size_t(want) || m_decEnd.load())) {
        m_produced.fetch_add(1, std::memory_order_release);
        m_produced.notify_all();
    }
}

void DecodedStream::WakeWorker()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_idle.load() && m_idle.exchange(false)) {
        m_consumed.fetch_add(1, std::memory_order_release);
        m_consumed.notify_one();
    }
}

void DecodedStream::DecoderEnded()
{
    if (m_dec->lengthExact) {
        if (m_length.exchange(m_dec->lengthFrames) != m_dec->lengthFrames)
            m_lengthChanged.store(true);
        m_lengthExact.store(true);
    }
    m_decEnd.store(true);
}

void DecodedStream::FireFound()
{
    if (m_tagsChanged.exchange(false))
        FireSyncs(BASS_SYNC_OGG_CHANGE, 0); // a chained Ogg stream began its next part
    if (m_lengthChanged.exchange(false))
        FireSyncs(BASS_SYNC_LENGTH, 0);
}

int DecodedStream::ReadSource(float *out, int frames, bool &isEnded)
{
    const size_t c = chans;
    const size_t cap = m_ring.capacity() / c;
    if (RealtimeThread())
        ReadAheadFully();
    if (!m_readAhead.load() && !RealtimeThread() && !m_decEnd.load())
        return ReadDirect(out, frames, isEnded);
    if (m_ring.readAvailable() / c < size_t(frames) && !m_decEnd.load() && !RealtimeThread()) {
        // An ordinary reader waits for the worker (a device thread never does);
        // on a file, for half a ring: it is faster than the decoder, and waking
        // for every block would cost a hand-off each. A network stream comes in
        // real time: its reader waits for what it asked for only.
        const size_t want =
            std::min(cap, kind == Kind::File ? std::max(size_t(frames), cap / 2) : size_t(frames));
        m_demand.store(int(want));
        while (true) {
            const uint32_t seq = m_produced.load(std::memory_order_acquire);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (m_ring.readAvailable() / c >= want || m_decEnd.load() || m_quit.load() || m_seeking.load())
                break;
            WakeWorker();
            m_produced.wait(seq);
        }
        m_demand.store(0);
    }
    const bool decEnd = m_decEnd.load(std::memory_order_acquire);
    FireFound();
    const size_t avail = m_ring.readAvailable() / c;
    const int n = int(std::min<size_t>(avail, size_t(frames)));
    if (n > 0)
        m_ring.read(out, size_t(n) * c);
    if (m_readAhead.load() && m_ring.readAvailable() / c <= cap / 2)
        WakeWorker();
    isEnded = decEnd && m_ring.readAvailable() == 0;
    return n;
}

int DecodedStream::ReadDirect(float *out, int frames, bool &isEnded)
{
    // Nobody wants read-ahead: the reader decodes for itself, straight into
    // its buffer, instead of waking the worker and waiting for each chunk.
    // Under the decoder's lock the worker cannot put anything into the ring
    // meanwhile, so what the ring still holds comes first.
    const size_t c = chans;
    int n;
    {
        std::lock_guard g(m_decLock);
        n = int(std::min<size_t>(m_ring.readAvailable() / c, size_t(frames)));
        if (n > 0)
            m_ring.read(out, size_t(n) * c);
        while (n < frames && !m_decEnd.load() && !m_quit.load()) {
            const int got = m_dec->Decode(out + size_t(n) * c, frames - n);
            if (got <= 0) {
                DecoderEnded();
                break;
            }
            n += got;
            m_decoded.fetch_add(got, std::memory_order_relaxed);
        }
        if (m_dec->TakeTagsChanged())
            m_tagsChanged.store(true);
    }
    FireFound();
    isEnded = m_decEnd.load() && m_ring.readAvailable() == 0;
    return n;
}

int64_t DecodedStream::Available()
{
    if (m_decEnd.load())
        return int64_t(m_ring.readAvailable() / chans);
    return -1;
}

int64_t DecodedStream::LengthFrames() { return m_length.load(); }

bool DecodedStream::SeekFrames(int64_t frame, DWORD)
{
    if (!m_seekable) {
        SetError(BASS_ERROR_NOTAVAIL);
        return false;
    }
    m_seeking.fetch_add(1);
    m_produced.fetch_add(1);
    m_produced.notify_all(); // a reader waiting for data lets go of the channel
    bool ok;
    {
        // the channel before the decoder, as a reader decoding for itself takes them
        std::lock_guard cg(lock);
        std::lock_guard g(m_decLock);
        ok = m_dec->Seek(frame);
        if (ok) {
            m_ring.discardAll();
            pos = m_dec->Position();
            ended = false;
            endFired = false;
            lastSyncPos = -1;
            stalled = false;
            m_decEnd.store(false);
            if (splitGroup)
                splitGroup->sourceEnded = false;
        }
    }
    m_seeking.fetch_sub(1);
    m_consumed.fetch_add(1);
    m_consumed.notify_all();
    if (!ok)
        SetError(BASS_ERROR_POSITION);
    return ok;
}

bool DecodedStream::Restart(DWORD fl)
{
    if (!m_seekable)
        return false;
    m_seeking.fetch_add(1);
    m_produced.fetch_add(1);
    m_produced.notify_all();
    bool ok;
    {
        std::lock_guard cg(lock);
        std::lock_guard g(m_decLock);
        ok = m_dec->Restart();
        if (ok) {
            m_ring.discardAll();
            pos = 0;
            ended = false;
            endFired = false;
            lastSyncPos = -1;
            stalled = false;
            m_decEnd.store(false);
            flags.store(fl);
        }
    }
    m_seeking.fetch_sub(1);
    if (ok && (fl & BASS_ASYNCFILE))
        ReadAheadFully();
    m_consumed.fetch_add(1);
    m_consumed.notify_all();
    return ok;
}

const char *DecodedStream::Tags(DWORD type)
{
    if (type != BASS_TAG_OGG || (ctype != BASS_CTYPE_STREAM_OGG && ctype != BASS_CTYPE_STREAM_OPUS &&
                                 ctype != BASS_CTYPE_STREAM_FLAC_OGG && ctype != BASS_CTYPE_STREAM_FLAC))
        return nullptr;
    std::lock_guard g(m_decLock);
    const std::vector<std::string> c = m_dec->Comments();
    if (c.empty())
        return nullptr;
    m_oggTags.clear();
    for (const std::string &s : c) {
        m_oggTags += s;
        m_oggTags.push_back('\0');
    }
    m_oggTags.push_back('\0');
    return m_oggTags.c_str();
}

int64_t DecodedStream::BufferBytes()
{
    std::lock_guard g(m_decLock);
    return int64_t(m_ring.capacity() * sizeof(float)) + m_dec->ScratchBytes();
}

} // namespace vc::al
