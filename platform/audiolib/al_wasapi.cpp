// The WASAPI stand-in over ALSA hardware devices. The callers' procedures run
// on an update thread that fills the output ring, never in the device callback.
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_padevices.h"
#include "platform/audiolib/al_resample.h"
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

// ======================================================================
// WASAPI stand-in: ALSA hardware devices
// ======================================================================

namespace vc::al {
namespace {

// State of one device slot. An initialised device has exactly one of out and in; the update thread
// and buf serve output only, while capture calls the procedure from the record stream's callback.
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
    // Limits the failure notice to one per BASS_WASAPI_Init, which clears it again.
    std::atomic<bool> lostTold{false};
    std::vector<float> buf;
};
// Atomic because the update thread reads them without taking g_lock.
std::atomic<WASAPINOTIFYPROC *> g_wasapiNotify{nullptr};
std::atomic<void *> g_wasapiNotifyUser{nullptr};

// Keeps the output ring topped up until quit is set. The ring counts samples, hence the divisions
// by the channel count. The loop takes no g_lock itself, so Stop and Free can join the thread
// while holding it.
void WasapiUpdate(WasapiDev *w, int index)
{
    vc::PaRing *ring = w->out->ring();
    const size_t c = w->chans;
    while (!w->quit.load()) {
        const size_t free = ring->writeAvailable() / c;
        // About 10 ms, but at least 64 frames: 480 at 48000 Hz. Smaller gaps are left to grow, so
        // the procedure is not called for tiny pieces.
        const size_t period = std::max<size_t>(w->freq / 100, 64);
        if (free >= period) {
            // buf holds kMaxBlock frames, so a larger gap is filled over several rounds.
            const size_t n = std::min<size_t>(free, size_t(kMaxBlock));
            DWORD got = w->proc(w->buf.data(), DWORD(n * c * 4), w->user);
            // As a byte count, -1 would pass for a full block; it counts as no data and the block
            // becomes silence.
            if (got == DWORD(-1))
                got = 0;
            // The limit n keeps an overstated return value from pushing the fill below past the
            // requested block.
            const size_t frames = std::min<size_t>(got / (c * 4), n);
            // what the procedure could not give is silence, so the device keeps time
            std::fill(w->buf.begin() + frames * c, w->buf.begin() + n * c, 0.0f);
            ring->write(w->buf.data(), n * c);
            continue;
        }
        // Looked at only when the ring has too little room, which is where the loop ends up once a
        // lost device stops draining it.
        if (w->out->lost() && !w->lostTold.exchange(true)) {
            if (WASAPINOTIFYPROC *p = g_wasapiNotify.load())
                p(BASS_WASAPI_NOTIFY_FAIL, DWORD(index), g_wasapiNotifyUser.load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The update thread is joined before the output stops, since it uses w->out and its ring on every
// round.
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
    // The list is local and dies on return, so the strings handed to the caller go through Intern.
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
    // The first entry of the wanted direction serves as a fallback and a default entry replaces
    // it: with inputs 2 and 3, and 3 the default, device goes from 2 to 3. With no match it stays
    // -1 and the call fails below.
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
    // Zero for the rate or channel count means the device's own value. The channel count ends up
    // at least 1, which the later divisions by it rely on.
    w->freq = freq ? freq : DWORD(e.defaultRate > 0 ? e.defaultRate : 48000);
    w->chans = chans ? chans : DWORD(std::max(1, e.isInput ? e.inputChannels : e.outputChannels));
    w->flags = flags;
    w->proc = proc;
    w->user = user;
    vc::PaStreamSpec spec;
    spec.rate = int(w->freq);
    spec.channels = int(w->chans);
    // Half the requested buffer in seconds, but no less than 5 ms.
    spec.latency = std::max(0.005, double(buffer) / 2);
    // The ring holds the whole buffer: 0.1 s at 48000 Hz is 4800 frames, while 0.02 s would be 960
    // and is raised to 2048. A buffer of zero or less counts as 0.1 s.
    spec.ringFrames = std::max<size_t>(2048, size_t(double(buffer > 0 ? buffer : 0.1f) * w->freq));
    vc::PaStatus st;
    if (e.isInput) {
        w->in = std::make_unique<vc::PaRecordStream>();
        st = w->in->open(e, spec);
    } else {
        w->out = std::make_unique<vc::PaOutputStream>();
        st = w->out->open(e, spec);
    }
    // Dropping both streams keeps the rule that a slot without init owns none; init is set only
    // further down.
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

// Starts capture, or primes the output ring and then starts the device and its update thread. The
// priming silence is the smaller of half the ring and 50 ms: a stereo ring of 4096 samples at
// 48000 Hz gets 1024 frames. Starting a running device succeeds and changes nothing.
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
        // Copied into the callback by value, so the capture side needs neither w nor g_lock.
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
        // Started only after the device did, so a failed start leaves no thread to join.
        if (st == vc::PaStatus::Ok)
            w->update = std::thread(WasapiUpdate, w, IndexOf(w));
    }
    if (st != vc::PaStatus::Ok)
        return Fail(ErrorOf(st), FALSE);
    w->started = true;
    return Ok(TRUE);
}

// Leaves the streams and init in place, so BASS_WASAPI_Start can follow without another Init.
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
    // FALSE can mean stopped or not initialised; the error code tells the two apart.
    SetError(w ? BASS_OK : BASS_ERROR_INIT);
    return w && w->started ? TRUE : FALSE;
}

BOOL BASS_WASAPI_Free()
{
    std::lock_guard g(g_lock);
    WasapiDev *w = CurrentDevice<WasapiDev>();
    if (!w)
        return Fail(BASS_ERROR_INIT, FALSE);
    // Nothing may still be using the streams when they are closed and destroyed below.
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
    // A listed device that was not initialised gives BASS_ERROR_INIT; an index outside the list,
    // or PortAudio not running, gives BASS_ERROR_DEVICE.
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
    // Failure is DWORD(-1), since 0 is a valid device index.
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
    // One of the two streams exists on an initialised device, so in can be used when out is null.
    vc::PaRing *ring = w->out ? w->out->ring() : w->in->ring();
    // Capacity counts float samples: 9600 of them are 38400 bytes.
    info->buflen = DWORD(ring ? ring->capacity() * 4 : 0);
    info->volmax = 0;
    info->volmin = -100;
    info->volstep = 0.5f;
    return Ok(TRUE);
}

BOOL BASS_WASAPI_SetNotify(WASAPINOTIFYPROC *proc, void *user)
{
    // Stored before the procedure, so a thread that loads the new procedure does not pair it with
    // the previous user pointer.
    g_wasapiNotifyUser.store(user);
    g_wasapiNotify.store(proc);
    return Ok(TRUE);
}
