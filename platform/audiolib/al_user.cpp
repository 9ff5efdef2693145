/*
 * Supplies channel audio from data the caller provides, either by calling its procedure or from a
 * queue it fills. In both cases ReadSource gathers raw bytes in the channel's own sample format,
 * converts whole frames to float and reports the end. The queue is a byte ring shared by the
 * putting and the reading thread, with qLock guarding its storage, head, size and end mark.
 */
#include "platform/audiolib/al_user.h"

#include <algorithm>
#include <cstring>

namespace vc::al {

UserStream::UserStream(DWORD f, DWORD c, DWORD fl, STREAMPROC *p, void *u)
    : Channel(Kind::User, f, c, fl, BASS_CTYPE_STREAM), proc(p), user(u)
{
    // Room for the largest block at 4 bytes a sample, the widest format.
    raw.resize(size_t(kMaxBlock) * c * 4);
}

int UserStream::ReadSource(float *out, int frames, bool &isEnded)
{
    if (procEnded) {
        isEnded = true;
        return 0;
    }
    const DWORD bpf = DWORD(BytesPerFrame());
    DWORD r = proc(handle, raw.data(), DWORD(frames) * bpf, user);
    // Taken as a count, -1 would be clipped to a full block of stale data; as a bare end flag it
    // yields 0 bytes.
    if (r == DWORD(-1)) // an error ends the stream
        r = BASS_STREAMPROC_END;
    DWORD bytes = r & ~BASS_STREAMPROC_END;
    bytes = std::min<DWORD>(bytes, DWORD(frames) * bpf);
    // A trailing partial frame is dropped: 20 bytes at 8 per frame give 2 frames.
    const int got = int(bytes / bpf);
    ToFloat(raw.data(), out, size_t(got) * chans, bytesPerSample);
    if (r & BASS_STREAMPROC_END) {
        procEnded = true;
        isEnded = true;
    }
    return got;
}

PushStream::PushStream(DWORD f, DWORD c, DWORD fl) : Channel(Kind::Push, f, c, fl, BASS_CTYPE_STREAM)
{
    raw.resize(size_t(kMaxBlock) * c * 4);
    q.resize(size_t(f) * c * bytesPerSample); // a second to start with; grows on the putting side
}

DWORD PushStream::Put(const void *data, DWORD length)
{
    const bool end = (length & BASS_STREAMPROC_END) != 0;
    length &= ~BASS_STREAMPROC_END;
    std::lock_guard g(qLock);
    // Once the end is marked, a call with neither data nor an end flag still works as a query.
    if (endMarked && (length || end)) {
        SetError(BASS_ERROR_ENDED);
        return DWORD(-1);
    }
    if (data && length) {
        if (size + length > q.size()) {
            std::vector<uint8_t> nq(std::max(q.size() * 2, size + length));
            // Growing also unwraps the ring. With capacity 8, head 6 and size 5, 2 bytes come from
            // the tail and 3 from the front, and head restarts at 0.
            const size_t first = std::min(size, q.size() - head);
            std::memcpy(nq.data(), q.data() + head, first);
            std::memcpy(nq.data() + first, q.data(), size - first);
            q.swap(nq);
            head = 0;
        }
        size_t at = (head + size) % q.size();
        const size_t first = std::min<size_t>(length, q.size() - at);
        std::memcpy(q.data() + at, data, first);
        std::memcpy(q.data(), static_cast<const uint8_t *>(data) + first, length - first);
        size += length;
    }
    if (end)
        endMarked = true;
    SetError(BASS_OK);
    return DWORD(size);
}

int64_t PushStream::Available()
{
    std::lock_guard g(qLock);
    return int64_t(size / size_t(BytesPerFrame()));
}

int64_t PushStream::BufferBytes()
{
    std::lock_guard g(qLock);
    return int64_t(q.capacity());
}

bool PushStream::SeekFrames(int64_t, DWORD)
{
    // any position empties the queue
    {
        std::lock_guard g(qLock);
        head = size = 0;
    }
    // Taken only after qLock is released, so the two locks are never held together here.
    std::lock_guard g(lock);
    pos = 0;
    lastSyncPos = -1;
    return true;
}

int PushStream::ReadSource(float *out, int frames, bool &isEnded)
{
    const size_t bpf = size_t(BytesPerFrame());
    size_t bytes;
    {
        std::lock_guard g(qLock);
        // Only whole frames leave the queue; a partial one waits for its remaining bytes. After
        // the end mark, such a remainder no longer holds the stream open.
        bytes = std::min(size / bpf, size_t(frames)) * bpf;
        const size_t first = std::min(bytes, q.size() - head);
        std::memcpy(raw.data(), q.data() + head, first);
        std::memcpy(raw.data() + first, q.data(), bytes - first);
        if (bytes) {
            head = (head + bytes) % q.size();
            size -= bytes;
        }
        isEnded = endMarked && size < bpf;
    }
    const int got = int(bytes / bpf);
    ToFloat(raw.data(), out, size_t(got) * chans, bytesPerSample);
    return got;
}

DummyStream::DummyStream(DWORD f, DWORD c, DWORD fl) : Channel(Kind::Dummy, f, c, fl, BASS_CTYPE_STREAM_DUMMY) {}

} // namespace vc::al
