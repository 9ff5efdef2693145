// Recording devices over the PortAudio record streams (ALSA plug devices).
// The callers' procedures run on the record stream's consumer thread, never
// in the device callback.
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_padevices.h"
#include "platform/audiolib/pa_record.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace vc::al;

namespace vc::al {

namespace {

// ---------------- recording ----------------

struct RecDevice
{
    // Stays in the map as false after the device is freed, so a lookup has to check this flag as
    // well as the entry's presence.
    bool init = false;
    vc::PaDeviceEntry entry;
};
std::map<int, RecDevice> &RecDevices()
{
    // The map is never deleted, so it stays usable while static objects are being destroyed at
    // exit.
    static auto *m = new std::map<int, RecDevice>;
    return *m;
}
int &RecThreadDevice()
{
    thread_local int d = -1;
    return d;
}
std::atomic<int> g_lastRec{-1};
int RecCurrent()
{
    // The calling thread's own choice wins, then the device initialised last; -1 when there is
    // neither.
    return RecThreadDevice() >= 0 ? RecThreadDevice() : g_lastRec.load();
}

} // namespace

class RecordChannel : public Channel
{
public:
    RecordChannel(DWORD f, DWORD c, DWORD fl, RECORDPROC *p, void *u)
        : Channel(Kind::Record, f, c, fl, BASS_CTYPE_RECORD), proc(p), user(u)
    {
        // Room for kMaxBlock frames at 4 bytes a sample. Deliver converts at most that many at a
        // time, so the vector never grows on the consumer thread.
        raw.resize(size_t(kMaxBlock) * c * 4);
    }
    // The consumer thread calls into this object through a bare pointer, so the stream is stopped
    // before any member is destroyed.
    ~RecordChannel() override { Shutdown(); }
    int ReadSource(float *out, int frames, bool &) override
    {
        // Two sources of input: inside Deliver the frames come from block, otherwise straight from
        // the stream's ring, as when recording was started without a procedure.
        if (block) { // the captured block being handed on
            const int n = std::min(frames, blockFrames - blockOff);
            std::memcpy(out, block + size_t(blockOff) * chans, size_t(n) * chans * 4);
            blockOff += n;
            return n;
        }
        vc::PaRing *ring = stream.ring();
        if (!ring)
            return 0;
        // The ring counts samples, and only whole frames are taken: 7 samples of a stereo stream
        // give 3 frames.
        const size_t n = std::min<size_t>(ring->readAvailable() / chans, size_t(frames));
        ring->read(out, n * chans);
        return int(n);
    }
    int64_t Available() override
    {
        vc::PaRing *ring = stream.ring();
        return ring ? int64_t(ring->readAvailable() / chans) : 0;
    }
    void Shutdown() override
    {
        stream.stop();
        stream.close();
    }
    // consumer thread of the record stream
    bool Deliver(const float *samples, size_t frames)
    {
        // Held for the whole delivery, the caller's procedure included, so block and its offsets
        // belong to one delivery at a time.
        std::lock_guard g(lock);
        size_t done = 0;
        while (done < frames) {
            // A delivery longer than kMaxBlock reaches the procedure in several calls.
            const int n = int(std::min<size_t>(frames - done, kMaxBlock));
            block = samples + done * chans;
            blockFrames = n;
            blockOff = 0;
            float *buf = scratch.data();
            const int got = Process(buf, n, false);
            // Cleared at once, because samples belongs to the record stream and later reads must
            // go back to the ring.
            block = nullptr;
            FromFloat(buf, raw.data(), size_t(got) * chans, bytesPerSample);
            // A false from the procedure ends the delivery here, and the result goes back to the
            // record stream. The length passed is in bytes, not frames.
            if (proc && !proc(handle, raw.data(), DWORD(got) * DWORD(BytesPerFrame()), user))
                return false;
            done += size_t(n);
        }
        return true;
    }
    RECORDPROC *proc;
    void *user;
    vc::PaRecordStream stream;
    const float *block = nullptr;
    int blockFrames = 0, blockOff = 0;
    std::vector<uint8_t> raw;
};

bool StopRecordChannel(const ChannelPtr &ch)
{
    FreeChannel(ch); // a stopped recording channel is gone
    return Ok(true);
}

} // namespace vc::al

BOOL BASS_RecordInit(int device)
{
    if (!PaUp())
        return Fail(BASS_ERROR_DRIVER, FALSE);
    vc::PaHost::refreshIfChanged(); // a device that came since the lists were read (a JACK server started later)
    const auto list = vc::PaHost::devices(vc::PaList::Record);
    if (device < 0)
        device = 0;
    if (size_t(device) >= list.size())
        return Fail(BASS_ERROR_DEVICE, FALSE);
    std::lock_guard g(g_lock);
    RecDevice &d = RecDevices()[device];
    // Set before the check below, so a call that fails with BASS_ERROR_ALREADY still selects the
    // device for this thread.
    RecThreadDevice() = device;
    if (d.init)
        return Fail(BASS_ERROR_ALREADY, FALSE);
    d.init = true;
    // A copy, so a later refresh of the lists does not change which device BASS_RecordStart opens.
    d.entry = list[size_t(device)];
    g_lastRec.store(device);
    return Ok(TRUE);
}

BOOL BASS_RecordFree()
{
    const int dev = RecCurrent();
    {
        std::lock_guard g(g_lock);
        auto it = RecDevices().find(dev);
        if (it == RecDevices().end() || !it->second.init)
            return Fail(BASS_ERROR_INIT, FALSE);
        it->second.init = false;
    }
    // The table lock is released by now; it covers only the flag. Channels are found by the tag
    // BASS_RecordStart gives them: device 0 is -100, device 2 is -102.
    for (const ChannelPtr &ch : ChannelsOnDevice(-100 - dev))
        FreeChannel(ch);
    return Ok(TRUE);
}

BOOL BASS_RecordSetDevice(DWORD device)
{
    std::lock_guard g(g_lock);
    auto it = RecDevices().find(int(device));
    if (it == RecDevices().end() || !it->second.init)
        return Fail(BASS_ERROR_INIT, FALSE);
    RecThreadDevice() = int(device);
    return Ok(TRUE);
}

DWORD BASS_RecordGetDevice()
{
    const int d = RecCurrent();
    if (d < 0)
        return Fail(BASS_ERROR_INIT, DWORD(-1));
    return Ok(DWORD(d));
}

BOOL BASS_RecordGetDeviceInfo(DWORD device, BASS_DEVICEINFO *info)
{
    std::vector<vc::PaDeviceEntry> list;
    if (const int err = InfoDeviceList(info, device, vc::PaList::Record, list))
        return Fail(err, FALSE);
    const vc::PaDeviceEntry &e = list[device];
    // The list is local to this call, so the caller gets interned strings rather than pointers
    // into its entries.
    info->name = Intern(e.name);
    info->driver = Intern(e.id);
    std::lock_guard g(g_lock);
    auto it = RecDevices().find(int(device));
    info->flags = (e.enabled ? BASS_DEVICE_ENABLED : 0) | (e.isDefault ? BASS_DEVICE_DEFAULT : 0) |
                  ((it != RecDevices().end() && it->second.init) ? BASS_DEVICE_INIT : 0);
    return Ok(TRUE);
}

HRECORD BASS_RecordStart(DWORD freq, DWORD chans, DWORD flags, RECORDPROC *proc, void *user)
{
    const int dev = RecCurrent();
    vc::PaDeviceEntry entry;
    {
        std::lock_guard g(g_lock);
        auto it = RecDevices().find(dev);
        if (it == RecDevices().end() || !it->second.init)
            return Fail(BASS_ERROR_INIT, HRECORD(0));
        // Copied out so that the table lock is not held while the stream opens.
        entry = it->second.entry;
    }
    if (freq == 0)
        freq = DWORD(entry.defaultRate > 0 ? entry.defaultRate : 44100);
    // Without a request the device's own count is used, kept to mono or stereo: 8 inputs record as
    // 2 channels, 0 as 1.
    if (chans == 0)
        chans = DWORD(std::clamp(entry.inputChannels, 1, 2));
    auto ch = std::make_shared<RecordChannel>(freq, chans, flags & ~BASS_STREAM_DECODE, proc, user);
    vc::PaStreamSpec spec;
    spec.rate = int(freq);
    spec.channels = int(chans);
    spec.latency = 0.05;
    // Two seconds of audio, 96000 frames at 48000 Hz.
    spec.ringFrames = size_t(freq) * 2;
    vc::PaStatus st = ch->stream.open(entry, spec);
    if (st != vc::PaStatus::Ok)
        return Fail(ErrorOf(st), HRECORD(0));
    ch->device = -100 - dev; // recording channels belong to their recording device
    const DWORD h = Register(ch);
    RecordChannel *raw = ch.get();
    // Frames per call of the procedure, from the update period in milliseconds but at least 10: at
    // 44100 Hz a period of 5 gives 441 frames, a period of 100 gives 4410.
    const size_t block = size_t(freq) * std::max<DWORD>(Cfg().updatePeriod.load(), 10) / 1000;
    // The lambda holds a bare pointer because a shared one, kept by the channel's own stream,
    // would make the channel own itself and never be destroyed.
    st = proc ? ch->stream.start([raw](const float *s, size_t n) { return raw->Deliver(s, n); }, block)
              : ch->stream.start();
    if (st != vc::PaStatus::Ok) {
        // The channel is registered by now, so dropping the local pointer would not be enough to
        // remove it.
        FreeChannel(ch);
        return Fail(ErrorOf(st), HRECORD(0));
    }
    return Ok(h);
}

