// Recording devices and the WASAPI/ASIO stand-ins, over the PortAudio
// streams: ALSA plug devices for recording, ALSA hardware devices for
// WASAPI, JACK clients for ASIO. The callers' procedures run on the
// library's threads (the record stream's consumer thread, or an update
// thread that fills an output ring), never in the device callback.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_resample.h"
#include "platform/audiolib/pa_devices.h"
#include "platform/audiolib/pa_output.h"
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

bool PaUp()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = vc::PaHost::acquire() == vc::PaStatus::Ok; });
    return ok;
}

int ErrorOf(vc::PaStatus s)
{
    switch (s) {
    case vc::PaStatus::Ok: return BASS_OK;
    case vc::PaStatus::Format: return BASS_ERROR_FORMAT;
    case vc::PaStatus::DeviceFailed: return BASS_ERROR_BUSY;
    case vc::PaStatus::AlreadyOpen: return BASS_ERROR_ALREADY;
    case vc::PaStatus::InitFailed: return BASS_ERROR_DRIVER;
    default: return BASS_ERROR_DEVICE;
    }
}

// Reads the device list for a device-info query; the error the query fails with, or BASS_OK.
int InfoDeviceList(const void *info, DWORD device, vc::PaList kind, std::vector<vc::PaDeviceEntry> &list)
{
    if (!info)
        return BASS_ERROR_ILLPARAM;
    if (!PaUp())
        return BASS_ERROR_DEVICE;
    if (device == 0)
        vc::PaHost::refreshIfChanged(); // a caller starts to read the list: devices may have come or gone
    list = vc::PaHost::devices(kind);
    return device < list.size() ? BASS_OK : BASS_ERROR_DEVICE;
}

std::mutex g_lock; // the device tables below; control threads only

// ---------------- recording ----------------

struct RecDevice
{
    bool init = false;
    vc::PaDeviceEntry entry;
};
std::map<int, RecDevice> &RecDevices()
{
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
    return RecThreadDevice() >= 0 ? RecThreadDevice() : g_lastRec.load();
}

} // namespace

class RecordChannel : public Channel
{
public:
    RecordChannel(DWORD f, DWORD c, DWORD fl, RECORDPROC *p, void *u)
        : Channel(Kind::Record, f, c, fl, BASS_CTYPE_RECORD), proc(p), user(u)
    {
        raw.resize(size_t(kMaxBlock) * c * 4);
    }
    ~RecordChannel() override { Shutdown(); }
    int ReadSource(float *out, int frames, bool &) override
    {
        if (block) { // the captured block being handed on
            const int n = std::min(frames, blockFrames - blockOff);
            std::memcpy(out, block + size_t(blockOff) * chans, size_t(n) * chans * 4);
            blockOff += n;
            return n;
        }
        vc::PaRing *ring = stream.ring();
        if (!ring)
            return 0;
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
        std::lock_guard g(lock);
        size_t done = 0;
        while (done < frames) {
            const int n = int(std::min<size_t>(frames - done, kMaxBlock));
            block = samples + done * chans;
            blockFrames = n;
            blockOff = 0;
            float *buf = scratch.data();
            const int got = Process(buf, n, false);
            block = nullptr;
            FromFloat(buf, raw.data(), size_t(got) * chans, bytesPerSample);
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
    RecThreadDevice() = device;
    if (d.init)
        return Fail(BASS_ERROR_ALREADY, FALSE);
    d.init = true;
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
        entry = it->second.entry;
    }
    if (freq == 0)
        freq = DWORD(entry.defaultRate > 0 ? entry.defaultRate : 44100);
    if (chans == 0)
        chans = DWORD(std::clamp(entry.inputChannels, 1, 2));
    auto ch = std::make_shared<RecordChannel>(freq, chans, flags & ~BASS_STREAM_DECODE, proc, user);
    vc::PaStreamSpec spec;
    spec.rate = int(freq);
    spec.channels = int(chans);
    spec.latency = 0.05;
    spec.ringFrames = size_t(freq) * 2;
    vc::PaStatus st = ch->stream.open(entry, spec);
    if (st != vc::PaStatus::Ok)
        return Fail(ErrorOf(st), HRECORD(0));
    ch->device = -100 - dev; // recording channels belong to their recording device
    const DWORD h = Register(ch);
    RecordChannel *raw = ch.get();
    const size_t block = size_t(freq) * std::max<DWORD>(Cfg().updatePeriod.load(), 10) / 1000;
    st = proc ? ch->stream.start([raw](const float *s, size_t n) { return raw->Deliver(s, n); }, block)
              : ch->stream.start();
    if (st != vc::PaStatus::Ok) {
        FreeChannel(ch);
        return Fail(ErrorOf(st), HRECORD(0));
    }
    return Ok(h);
}

// ======================================================================
// WASAPI stand-in: ALSA hardware devices
// ======================================================================

namespace vc::al {
namespace {

// The devices a driver stand-in has opened, by index. A thread works on the device it
// last chose; one that never chose works on the one opened last.
template <class Dev> std::map<int, std::unique_ptr<Dev>> &DeviceTable()
{
    static auto *m = new std::map<int, std::unique_ptr<Dev>>;
    return *m;
}
template <class Dev> int &ThreadDevice()
{
    thread_local int d = -1;
    return d;
}
template <class Dev> std::atomic<int> &LastDevice()
{
    static std::atomic<int> d{-1};
    return d;
}
template <class Dev> Dev *OpenedDevice(int index)
{
    auto it = DeviceTable<Dev>().find(index);
    return it == DeviceTable<Dev>().end() || !it->second->init ? nullptr : it->second.get();
}
template <class Dev> Dev *CurrentDevice()
{
    return OpenedDevice<Dev>(ThreadDevice<Dev>() >= 0 ? ThreadDevice<Dev>() : LastDevice<Dev>().load());
}
// The device's entry, made on first use.
template <class Dev> Dev &DeviceSlot(int index)
{
    auto &slot = DeviceTable<Dev>()[index];
    if (!slot)
        slot = std::make_unique<Dev>();
    return *slot;
}
template <class Dev> int IndexOf(const Dev *d)
{
    for (auto &kv : DeviceTable<Dev>())
        if (kv.second.get() == d)
            return kv.first;
    return -1;
}
// Stops the device's feeding thread and leaves it ready to start again.
template <class Dev> void JoinUpdateThread(Dev *d)
{
    d->quit.store(true);
    if (d->update.joinable())
        d->update.join();
    d->quit.store(false);
}

struct WasapiDev
{
    bool init = false;
    bool started = false;
    vc::PaDeviceEntry entry;
    DWORD freq = 0, chans = 0, flags = 0;
    WASAPIPROC *proc = nullptr;
    void *user = nullptr;
    std::unique_ptr<vc::PaOutputStream> out;
    std::unique_ptr<vc::PaRecordStream> in;
    std::thread update;
    std::atomic<bool> quit{false};
    std::atomic<bool> lostTold{false};
    std::vector<float> buf;
};
std::atomic<WASAPINOTIFYPROC *> g_wasapiNotify{nullptr};
std::atomic<void *> g_wasapiNotifyUser{nullptr};

void WasapiUpdate(WasapiDev *w, int index)
{
    vc::PaRing *ring = w->out->ring();
    const size_t c = w->chans;
    while (!w->quit.load()) {
        const size_t free = ring->writeAvailable() / c;
        const size_t period = std::max<size_t>(w->freq / 100, 64);
        if (free >= period) {
            const size_t n = std::min<size_t>(free, size_t(kMaxBlock));
            DWORD got = w->proc(w->buf.data(), DWORD(n * c * 4), w->user);
            if (got == DWORD(-1))
                got = 0;
            const size_t frames = std::min<size_t>(got / (c * 4), n);
            // what the procedure could not give is silence, so the device keeps time
            std::fill(w->buf.begin() + frames * c, w->buf.begin() + n * c, 0.0f);
            ring->write(w->buf.data(), n * c);
            continue;
        }
        if (w->out->lost() && !w->lostTold.exchange(true)) {
            if (WASAPINOTIFYPROC *p = g_wasapiNotify.load())
                p(BASS_WASAPI_NOTIFY_FAIL, DWORD(index), g_wasapiNotifyUser.load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void WasapiStopThreads(WasapiDev *w)
{
    JoinUpdateThread(w);
    if (w->out)
        w->out->stop();
    if (w->in)
        w->in->stop();
    w->started = false;
}

} // namespace
} // namespace vc::al

BOOL BASS_WASAPI_GetDeviceInfo(DWORD device, BASS_WASAPI_DEVICEINFO *info)
{
    std::vector<vc::PaDeviceEntry> list;
    if (const int err = InfoDeviceList(info, device, vc::PaList::Wasapi, list))
        return Fail(err, FALSE);
    const vc::PaDeviceEntry &e = list[device];
    std::lock_guard g(g_lock);
    const bool init = OpenedDevice<WasapiDev>(int(device)) != nullptr;
    info->name = Intern(e.name);
    info->id = Intern(e.id);
    info->type = e.isInput ? BASS_WASAPI_TYPE_MICROPHONE : BASS_WASAPI_TYPE_SPEAKERS;
    info->flags = (e.enabled ? BASS_DEVICE_ENABLED : 0) | (e.isDefault ? BASS_DEVICE_DEFAULT : 0) |
                  (init ? BASS_DEVICE_INIT : 0) | (e.isInput ? BASS_DEVICE_INPUT : 0) |
                  (e.isLoopback ? BASS_DEVICE_LOOPBACK : 0);
    info->minperiod = float(e.lowLatency);
    info->defperiod = float(e.highLatency);
    info->mixfreq = DWORD(e.defaultRate);
    info->mixchans = DWORD(e.isInput ? e.inputChannels : e.outputChannels);
    return Ok(TRUE);
}

BOOL BASS_WASAPI_Init(int device, DWORD freq, DWORD chans, DWORD flags, float buffer, float, WASAPIPROC *proc,
                      void *user)
{
    if (!PaUp())
        return Fail(BASS_ERROR_DRIVER, FALSE);
    vc::PaHost::refreshIfChanged(); // a device that came since the lists were read (a JACK server started later)
    const auto list = vc::PaHost::devices(vc::PaList::Wasapi);
    if (device < 0) { // -1 default output, -2 default input
        const bool input = device == -2;
        device = -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].isInput == input && (list[i].isDefault || device < 0))
                device = int(i);
    }
    if (device < 0 || size_t(device) >= list.size())
        return Fail(BASS_ERROR_DEVICE, FALSE);
    if (!proc)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard g(g_lock);
    WasapiDev *w = &DeviceSlot<WasapiDev>(device);
    ThreadDevice<WasapiDev>() = device;
    if (w->init)
        return Fail(BASS_ERROR_ALREADY, FALSE);
    const vc::PaDeviceEntry &e = list[size_t(device)];
    w->entry = e;
    w->freq = freq ? freq : DWORD(e.defaultRate > 0 ? e.defaultRate : 48000);
    w->chans = chans ? chans : DWORD(std::max(1, e.isInput ? e.inputChannels : e.outputChannels));
    w->flags = flags;
    w->proc = proc;
    w->user = user;
    vc::PaStreamSpec spec;
    spec.rate = int(w->freq);
    spec.channels = int(w->chans);
    spec.latency = std::max(0.005, double(buffer) / 2);
    spec.ringFrames = std::max<size_t>(2048, size_t(double(buffer > 0 ? buffer : 0.1f) * w->freq));
    vc::PaStatus st;
    if (e.isInput) {
        w->in = std::make_unique<vc::PaRecordStream>();
        st = w->in->open(e, spec);
    } else {
        w->out = std::make_unique<vc::PaOutputStream>();
        st = w->out->open(e, spec);
    }
    if (st != vc::PaStatus::Ok) {
        w->in.reset();
        w->out.reset();
        return Fail(ErrorOf(st), FALSE);
    }
    w->buf.assign(size_t(kMaxBlock) * w->chans, 0.0f);
    w->init = true;
    w->lostTold.store(false);
    LastDevice<WasapiDev>().store(device);
    return Ok(TRUE);
}

BOOL BASS_WASAPI_Start()
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, FALSE);
    if (w->started)
        return Ok(TRUE);
    vc::PaStatus st;
    if (w->in) {
        WASAPIPROC *proc = w->proc;
        void *user = w->user;
        const DWORD bpf = w->chans * 4;
        st = w->in->start([proc, user, bpf](const float *s, size_t n) {
            return proc(const_cast<float *>(s), DWORD(n) * bpf, user) != 0;
        });
    } else {
        // fill the ring once before the device starts pulling
        if (vc::PaRing *ring = w->out->ring())
            ring->writeSilence(std::min<size_t>(ring->capacity() / w->chans / 2, w->freq / 20) * w->chans);
        st = w->out->start();
        if (st == vc::PaStatus::Ok)
            w->update = std::thread(WasapiUpdate, w, IndexOf(w));
    }
    if (st != vc::PaStatus::Ok)
        return Fail(ErrorOf(st), FALSE);
    w->started = true;
    return Ok(TRUE);
}

BOOL BASS_WASAPI_Stop(BOOL)
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, FALSE);
    WasapiStopThreads(w);
    return Ok(TRUE);
}

BOOL BASS_WASAPI_IsStarted()
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    SetError(w ? BASS_OK : BASS_ERROR_INIT);
    return w && w->started ? TRUE : FALSE;
}

BOOL BASS_WASAPI_Free()
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, FALSE);
    WasapiStopThreads(w);
    if (w->out)
        w->out->close();
    if (w->in)
        w->in->close();
    w->out.reset();
    w->in.reset();
    w->init = false;
    return Ok(TRUE);
}

BOOL BASS_WASAPI_SetDevice(DWORD device)
{
    std::lock_guard g(g_lock);
    if (!OpenedDevice<WasapiDev>(int(device)))
        return Fail(PaUp() && device < vc::PaHost::devices(vc::PaList::Wasapi).size() ? BASS_ERROR_INIT
                                                                                       : BASS_ERROR_DEVICE,
                    FALSE);
    ThreadDevice<WasapiDev>() = int(device);
    return Ok(TRUE);
}

DWORD BASS_WASAPI_GetDevice()
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, DWORD(-1));
    return Ok(DWORD(IndexOf(w)));
}

BOOL BASS_WASAPI_GetInfo(BASS_WASAPI_INFO *info)
{
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, FALSE);
    std::memset(info, 0, sizeof(*info));
    info->initflags = w->flags;
    info->freq = w->freq;
    info->chans = w->chans;
    info->format = BASS_WASAPI_FORMAT_FLOAT;
    vc::PaRing *ring = w->out ? w->out->ring() : w->in->ring();
    info->buflen = DWORD(ring ? ring->capacity() * 4 : 0);
    info->volmax = 0;
    info->volmin = -100;
    info->volstep = 0.5f;
    return Ok(TRUE);
}

BOOL BASS_WASAPI_SetNotify(WASAPINOTIFYPROC *proc, void *user)
{
    g_wasapiNotifyUser.store(user);
    g_wasapiNotify.store(proc);
    return Ok(TRUE);
}

// ======================================================================
// ASIO stand-in: JACK clients
// ======================================================================

namespace vc::al {
namespace {

thread_local int t_asioError = BASS_OK;
template <class T> T AsioFail(int code, T v)
{
    t_asioError = code;
    return v;
}
template <class T> T AsioOk(T v)
{
    t_asioError = BASS_OK;
    return v;
}

struct AsioChan
{
    bool enabled = false;
    ASIOPROC *proc = nullptr;
    void *user = nullptr;
    int joinedTo = -1; // master channel of its group
    bool paused = false;
    double rate = 0;
};

struct AsioDev
{
    bool init = false;
    bool started = false;
    vc::PaDeviceEntry entry;
    double rate = 48000;
    std::vector<AsioChan> in, out;
    std::unique_ptr<vc::PaOutputStream> outStream;
    std::unique_ptr<vc::PaRecordStream> inStream;
    std::thread update;
    std::atomic<bool> quit{false};
    // output groups: master channel and its members in ring order
    struct Group
    {
        int master;
        std::vector<int> members;
        std::unique_ptr<Resampler> rs;
        std::vector<float> buf;
        double srcRate = 0;
    };
    std::vector<Group> outGroups, inGroups;
    std::vector<float> mix;
};
std::atomic<ASIONOTIFYPROC *> g_asioNotify{nullptr};

std::vector<AsioDev::Group> Groups(std::vector<AsioChan> &chs)
{
    std::vector<AsioDev::Group> groups;
    for (int i = 0; i < int(chs.size()); ++i) {
        if (!chs[size_t(i)].enabled || !chs[size_t(i)].proc || chs[size_t(i)].joinedTo >= 0)
            continue;
        AsioDev::Group g;
        g.master = i;
        g.members.push_back(i);
        for (int j = 0; j < int(chs.size()); ++j)
            if (chs[size_t(j)].joinedTo == i)
                g.members.push_back(j);
        groups.push_back(std::move(g));
    }
    return groups;
}

struct PullCtxAsio
{
    AsioDev *d;
    AsioDev::Group *g;
};

int PullAsio(void *vctx, float *buf, int n, bool &ended)
{
    auto *ctx = static_cast<PullCtxAsio *>(vctx);
    AsioChan &m = ctx->d->out[size_t(ctx->g->master)];
    const DWORD bytes = DWORD(n) * DWORD(ctx->g->members.size()) * 4;
    DWORD got = m.proc(FALSE, DWORD(ctx->g->master), buf, bytes, m.user);
    ended = false;
    const int frames = int(std::min<DWORD>(got, bytes) / (ctx->g->members.size() * 4));
    // a short answer is silence: the device keeps its time
    std::fill(buf + size_t(frames) * ctx->g->members.size(), buf + size_t(n) * ctx->g->members.size(), 0.0f);
    return n;
}

void AsioUpdate(AsioDev *d)
{
    vc::PaRing *ring = d->outStream->ring();
    const size_t c = size_t(d->outStream->channels());
    while (!d->quit.load()) {
        const size_t free = ring->writeAvailable() / c;
        const size_t period = std::max<size_t>(size_t(d->rate) / 200, 64);
        if (free < period) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const int n = int(std::min<size_t>(free, 1024));
        std::fill(d->mix.begin(), d->mix.begin() + size_t(n) * c, 0.0f);
        size_t col = 0;
        for (auto &g : d->outGroups) {
            const size_t gc = g.members.size();
            if (!d->out[size_t(g.master)].paused) {
                if (g.rs) {
                    PullCtxAsio ctx{d, &g};
                    bool done = false;
                    g.rs->Produce(g.buf.data(), n, &PullAsio, &ctx, done);
                } else {
                    bool ended = false;
                    PullCtxAsio ctx{d, &g};
                    PullAsio(&ctx, g.buf.data(), n, ended);
                }
                for (int f = 0; f < n; ++f)
                    for (size_t k = 0; k < gc; ++k)
                        d->mix[size_t(f) * c + col + k] = g.buf[size_t(f) * gc + k];
            }
            col += gc;
        }
        ring->write(d->mix.data(), size_t(n) * c);
    }
}

void AsioStopAll(AsioDev *d)
{
    JoinUpdateThread(d);
    if (d->outStream) {
        d->outStream->stop();
        d->outStream->close();
        d->outStream.reset();
    }
    if (d->inStream) {
        d->inStream->stop();
        d->inStream->close();
        d->inStream.reset();
    }
    d->started = false;
}

} // namespace
} // namespace vc::al

int BASS_ASIO_ErrorGetCode() { return t_asioError; }

BOOL BASS_ASIO_GetDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info)
{
    std::vector<vc::PaDeviceEntry> list;
    if (const int err = InfoDeviceList(info, device, vc::PaList::Asio, list))
        return AsioFail(err, FALSE);
    info->name = Intern(list[device].name);
    info->driver = Intern(list[device].id);
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_Init(int device, DWORD)
{
    if (!PaUp())
        return AsioFail(BASS_ERROR_DRIVER, FALSE);
    vc::PaHost::refreshIfChanged(); // a device that came since the lists were read (a JACK server started later)
    const auto list = vc::PaHost::devices(vc::PaList::Asio);
    if (device < 0)
        device = 0;
    if (size_t(device) >= list.size())
        return AsioFail(BASS_ERROR_DEVICE, FALSE);
    std::lock_guard g(g_lock);
    AsioDev *slot = &DeviceSlot<AsioDev>(device);
    ThreadDevice<AsioDev>() = device;
    if (slot->init)
        return AsioFail(BASS_ERROR_ALREADY, FALSE);
    slot->entry = list[size_t(device)];
    slot->rate = slot->entry.defaultRate > 0 ? slot->entry.defaultRate : 48000;
    slot->in.assign(size_t(std::max(0, slot->entry.inputChannels)), AsioChan{});
    slot->out.assign(size_t(std::max(0, slot->entry.outputChannels)), AsioChan{});
    slot->init = true;
    LastDevice<AsioDev>().store(device);
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_Free()
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    AsioStopAll(d);
    d->init = false;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_SetDevice(DWORD device)
{
    std::lock_guard g(g_lock);
    if (!OpenedDevice<AsioDev>(int(device)))
        return AsioFail(BASS_ERROR_INIT, FALSE);
    ThreadDevice<AsioDev>() = int(device);
    return AsioOk(TRUE);
}

DWORD BASS_ASIO_GetDevice()
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, DWORD(-1));
    const int index = IndexOf(d);
    return index < 0 ? AsioFail(BASS_ERROR_INIT, DWORD(-1)) : AsioOk(DWORD(index));
}

BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info)
{
    if (!info)
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->name, d->entry.name.c_str(), sizeof(info->name) - 1);
    info->version = 2;
    info->inputs = DWORD(d->in.size());
    info->outputs = DWORD(d->out.size());
    info->bufmin = 64;
    info->bufmax = 8192;
    info->bufpref = DWORD(std::max(64.0, d->entry.lowLatency * d->rate));
    info->bufgran = -1;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_SetRate(double rate)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    // the JACK server's rate is its own; channels may run at others (resampled)
    if (std::fabs(rate - d->rate) > 0.5)
        return AsioFail(BASS_ERROR_FORMAT, FALSE);
    return AsioOk(TRUE);
}

double BASS_ASIO_GetRate()
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, -1.0);
    return AsioOk(d->rate);
}

static std::vector<AsioChan> *AsioChans(AsioDev *d, BOOL input) { return input ? &d->in : &d->out; }

BOOL BASS_ASIO_ChannelGetInfo(BOOL input, DWORD channel, BASS_ASIO_CHANNELINFO *info)
{
    if (!info)
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    if (channel >= AsioChans(d, input)->size())
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    std::memset(info, 0, sizeof(*info));
    info->format = BASS_ASIO_FORMAT_FLOAT;
    std::snprintf(info->name, sizeof(info->name), "%s %u", input ? "capture" : "playback", channel + 1);
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc, void *user)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    auto *chs = AsioChans(d, input);
    if (channel >= chs->size())
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    if (d->started)
        return AsioFail(BASS_ERROR_START, FALSE);
    AsioChan &c = (*chs)[channel];
    c.enabled = proc != nullptr;
    c.proc = proc;
    c.user = user;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    auto *chs = AsioChans(d, input);
    if (channel >= chs->size() || channel2 >= int(chs->size()) || int(channel) == channel2)
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    (*chs)[channel].joinedTo = channel2;
    (*chs)[channel].enabled = channel2 >= 0;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_ChannelReset(BOOL input, int channel, DWORD flags)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    auto *chs = AsioChans(d, input);
    for (int i = 0; i < int(chs->size()); ++i) {
        if (channel >= 0 && i != channel)
            continue;
        AsioChan &c = (*chs)[size_t(i)];
        if (flags & BASS_ASIO_RESET_ENABLE) {
            c.enabled = false;
            c.proc = nullptr;
        }
        if (flags & BASS_ASIO_RESET_JOIN)
            c.joinedTo = -1;
        if (flags & BASS_ASIO_RESET_PAUSE)
            c.paused = false;
        if (flags & BASS_ASIO_RESET_RATE)
            c.rate = 0;
    }
    if (channel >= int(chs->size()))
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    if (channel >= AsioChans(d, input)->size())
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    if (format != BASS_ASIO_FORMAT_FLOAT)
        return AsioFail(BASS_ERROR_FORMAT, FALSE); // JACK carries float samples only
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_ChannelSetRate(BOOL input, DWORD channel, double rate)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    auto *chs = AsioChans(d, input);
    if (channel >= chs->size() || rate < 0)
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    if (input && rate > 0 && std::fabs(rate - d->rate) > 0.5)
        return AsioFail(BASS_ERROR_FORMAT, FALSE); // inputs deliver at the server's rate
    (*chs)[channel].rate = rate;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_Start(DWORD buflen, DWORD)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    if (d->started)
        return AsioFail(BASS_ERROR_ALREADY, FALSE);
    d->outGroups = Groups(d->out);
    d->inGroups = Groups(d->in);
    if (d->outGroups.empty() && d->inGroups.empty())
        return AsioFail(BASS_ERROR_NOCHAN, FALSE);
    const double latency = buflen ? double(buflen) / d->rate : std::max(0.005, d->entry.lowLatency);
    if (!d->outGroups.empty()) {
        vc::PaStreamSpec spec;
        spec.rate = int(d->rate);
        spec.latency = latency;
        for (auto &gr : d->outGroups) {
            for (int m : gr.members)
                spec.deviceChannels.push_back(m);
            gr.srcRate = d->out[size_t(gr.master)].rate > 0 ? d->out[size_t(gr.master)].rate : d->rate;
            gr.buf.assign(size_t(kMaxBlock) * gr.members.size(), 0.0f);
            if (std::fabs(gr.srcRate - d->rate) > 0.5)
                gr.rs = std::make_unique<Resampler>(int(gr.members.size()), gr.srcRate, d->rate,
                                                    int(Cfg().src.load()), kMaxBlock);
        }
        spec.channels = int(spec.deviceChannels.size());
        spec.ringFrames = std::max<size_t>(2048, size_t(latency * 4 * d->rate));
        d->outStream = std::make_unique<vc::PaOutputStream>();
        vc::PaStatus st = d->outStream->open(d->entry, spec);
        if (st != vc::PaStatus::Ok) {
            d->outStream.reset();
            return AsioFail(ErrorOf(st), FALSE);
        }
        d->mix.assign(size_t(kMaxBlock) * size_t(spec.channels), 0.0f);
    }
    if (!d->inGroups.empty()) {
        vc::PaStreamSpec spec;
        spec.rate = int(d->rate);
        spec.latency = latency;
        for (auto &gr : d->inGroups)
            for (int m : gr.members)
                spec.deviceChannels.push_back(m);
        spec.channels = int(spec.deviceChannels.size());
        spec.ringFrames = std::max<size_t>(4096, size_t(latency * 8 * d->rate));
        d->inStream = std::make_unique<vc::PaRecordStream>();
        vc::PaStatus st = d->inStream->open(d->entry, spec);
        if (st != vc::PaStatus::Ok) {
            AsioStopAll(d);
            return AsioFail(ErrorOf(st), FALSE);
        }
        AsioDev *dev = d;
        const size_t total = size_t(spec.channels);
        st = d->inStream->start([dev, total](const float *s, size_t n) {
            // hand each group its own interleaved channels
            size_t col = 0;
            std::vector<float> tmp; // the consumer thread's own buffer (not the device callback)
            for (auto &gr : dev->inGroups) {
                const size_t gc = gr.members.size();
                tmp.resize(n * gc);
                for (size_t f = 0; f < n; ++f)
                    for (size_t k = 0; k < gc; ++k)
                        tmp[f * gc + k] = s[f * total + col + k];
                AsioChan &m = dev->in[size_t(gr.master)];
                if (!m.paused && m.proc)
                    m.proc(TRUE, DWORD(gr.master), tmp.data(), DWORD(n * gc * 4), m.user);
                col += gc;
            }
            return true;
        });
        if (st != vc::PaStatus::Ok) {
            AsioStopAll(d);
            return AsioFail(ErrorOf(st), FALSE);
        }
    }
    if (d->outStream) {
        if (vc::PaRing *ring = d->outStream->ring())
            ring->writeSilence(std::min(ring->capacity() / 2, size_t(latency * d->rate) * size_t(d->outStream->channels())));
        if (d->outStream->start() != vc::PaStatus::Ok) {
            AsioStopAll(d);
            return AsioFail(BASS_ERROR_START, FALSE);
        }
        d->update = std::thread(AsioUpdate, d);
    }
    d->started = true;
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_Stop()
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    if (!d->started)
        return AsioFail(BASS_ERROR_START, FALSE);
    AsioStopAll(d);
    return AsioOk(TRUE);
}

BOOL BASS_ASIO_IsStarted()
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    t_asioError = d ? BASS_OK : BASS_ERROR_INIT;
    return d && d->started ? TRUE : FALSE;
}

BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC *proc, void *)
{
    g_asioNotify.store(proc); // the JACK server's rate never changes under a client
    return AsioOk(TRUE);
}
