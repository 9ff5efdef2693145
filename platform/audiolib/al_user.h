#pragma once
// Streams fed by the caller: user streams (a STREAMPROC asked for data),
// push streams (BASS_StreamPutData queues data) and dummy streams (the
// caller's buffer passes through the channel's DSPs and effects).
#include "platform/audiolib/al_channel.h"

#include <mutex>
#include <vector>

namespace vc::al {

class UserStream : public Channel
{
public:
    UserStream(DWORD freq, DWORD chans, DWORD flags, STREAMPROC *proc, void *user);
    int ReadSource(float *out, int frames, bool &ended) override;
    STREAMPROC *proc;
    void *user;
    bool procEnded = false;
    std::vector<uint8_t> raw;
};

class PushStream : public Channel
{
public:
    PushStream(DWORD freq, DWORD chans, DWORD flags);
    int ReadSource(float *out, int frames, bool &ended) override;
    int64_t Available() override;
    bool SeekFrames(int64_t frame, DWORD mode) override;
    bool CanSeek() const override { return true; }
    int64_t BufferBytes() override;
    // returns the bytes queued afterwards, or -1 with the error set
    DWORD Put(const void *data, DWORD length);

    std::mutex qLock; // held only to copy bytes in or out
    std::vector<uint8_t> q;
    size_t head = 0, size = 0;
    bool endMarked = false;
    std::vector<uint8_t> raw;
};

class DummyStream : public Channel
{
public:
    DummyStream(DWORD freq, DWORD chans, DWORD flags);
    int ReadSource(float *, int frames, bool &) override { return frames; }
};

} // namespace vc::al
