/*
 * Keeps a table of output devices and gives each running one a thread that pulls its mixer: device
 * 0 is paced by a clock and its output is thrown away, while the others fill a ring that the
 * device stream plays from. A channel is heard by being added to the device's mixer as a source,
 * and play, pause, stop and state queries all work on that source. The counters written and played
 * hold frames at the device rate, and their difference is what has been mixed but not yet heard.
 * Locks are taken in the order g_startLock, mixer lock, channel lock.
 */
#include "platform/audiolib/al_device.h"

#include "platform/audiolib/al_split.h"
#include "platform/audiolib/pa_devices.h"
#include "platform/audiolib/pa_output.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace vc::al {

namespace {
// Held just for a lookup, an insert or a copy of the list. Device pointers are used after it is
// released, which works because entries are never erased: FreeDevice empties a device but leaves
// it in the table.
std::mutex g_devLock; // device table changes (control threads only)
// Starting and freeing a device, one thread at a time: two threads that first use the
// no-sound device at once would both start its clock.
std::recursive_mutex g_startLock;
// never destroyed: StopDevices() ends their threads at exit
std::map<int, std::unique_ptr<Device>> &g_devices = *new std::map<int, std::unique_ptr<Device>>;
// -1 when no device is initialised as the latest one; CurrentDevice then falls back to 0.
std::atomic<int> g_lastInit{-1};
std::atomic<bool> g_manual{false};
std::mutex g_manualLock; // serialises AdvanceClock callers

// Works out the frames due from the time since the thread started, not by adding up sleeps, so
// oversleeping does not build up as drift. At 44100 Hz, 0.1 s after the start 4410 frames are due
// in total; if 3969 were made, this pass makes 441.
void ClockThread(Device *d)
{
    RealtimeThread() = true;
    using clk = std::chrono::steady_clock;
    const auto t0 = clk::now();
    // Goes on from the count of an earlier run, since InitDevice does not reset it for device 0,
    // so positions on this device never step back.
    int64_t produced = d->written.load();
    const int64_t base = produced;
    while (!d->quit.load()) {
        const DWORD period = std::max<DWORD>(Cfg().updatePeriod.load(), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(period));
        if (g_manual.load() || !d->running.load())
            continue;
        const double secs = std::chrono::duration<double>(clk::now() - t0).count();
        int64_t due = base + int64_t(secs * d->freq) - produced;
        // after a long stall (suspend, debugger) do not race to catch up
        due = std::min<int64_t>(due, int64_t(d->freq));
        while (due > 0 && !d->quit.load()) {
            const int n = int(std::min<int64_t>(due, kMaxBlock));
            // Set before Process, so that code running inside it on this thread can tell at which
            // device frame the block begins.
            CurrentHeardAt() = HeardAt{d->index, produced};
            d->out->Process(d->buf.data(), n, false);
            produced += n;
            due -= n;
            // Nothing is buffered behind this device, so a block counts as played as soon as it is
            // made.
            d->written.store(produced);
            d->played.store(produced);
        }
    }
}

// Tops the ring up to a target level one block at a time and sleeps once it is full enough. The
// level is measured again on each pass, so changes to the buffer and period settings take effect
// while playing.
void UpdateThread(Device *d)
{
    RealtimeThread() = true;
    PaRing *ring = d->pa->ring();
    // The ring counts samples, not frames, so its sizes are divided by the channel count.
    const size_t c = d->chans;
    int pollCount = 0;
    while (!d->quit.load()) {
        const DWORD period = std::max<DWORD>(Cfg().updatePeriod.load(), 2);
        const size_t capFrames = ring->capacity() / c;
        size_t target = size_t(int64_t(Cfg().buffer.load()) * d->freq / 1000);
        // At least two update periods plus 256 frames, so the ring does not run dry during a
        // sleep. At 44100 Hz with a period of 100 ms the floor is 8820 + 256 = 9076 frames: a 100
        // ms buffer (4410) is raised to that, a 500 ms one (22050) stays.
        target = std::clamp<size_t>(target, size_t(d->freq) * period * 2 / 1000 + 256, capFrames);
        const size_t fill = ring->readAvailable() / c;
        d->played.store(int64_t(d->pa->framesPlayed()));
        if (d->running.load() && fill < target) {
            const int n = int(std::min<size_t>(target - fill, kMaxBlock));
            const int64_t w = d->written.load();
            CurrentHeardAt() = HeardAt{d->index, w};
            d->out->Process(d->buf.data(), n, false);
            ring->write(d->buf.data(), size_t(n) * c);
            d->written.store(w + n);
            // No sleep after a block, so a ring that is several blocks short is filled in one go.
            continue;
        }
        // The device is checked once in 50 sleeps, about every 5 s at a period of 100 ms. The lost
        // flag makes the failure syncs fire once until the device is initialised again.
        if (++pollCount >= 50) {
            pollCount = 0;
            if (!d->lost.load() && d->pa->lost()) {
                d->lost.store(true);
                // tell every channel playing here
                std::lock_guard g(d->out->lock);
                for (auto &s : d->out->sources)
                    if (!s->removed) {
                        // Mixer lock first, then the channel's, as in PlayChannel and
                        // ChannelActive; the opposite order could deadlock with them.
                        std::lock_guard cg(s->ch->lock);
                        s->ch->FireSyncs(BASS_SYNC_DEV_FAIL, 0);
                    }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(period));
    }
}

bool EnsurePa()
{
    // The result is kept for the life of the process: after a failure it is not tried again, and
    // only device 0 remains.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = vc::PaHost::acquire() == vc::PaStatus::Ok; });
    return ok;
}

void StopDeviceThreads(Device *d)
{
    // The thread is joined before the stream is closed because UpdateThread uses d->pa without a
    // lock. The quit flag is cleared at the end so the same Device can be started again.
    d->quit.store(true);
    if (d->thread.joinable())
        d->thread.join();
    if (d->pa) {
        d->pa->stop();
        d->pa->close();
        d->pa.reset();
    }
    d->quit.store(false);
}
} // namespace

void StopDevices()
{
    std::vector<Device *> all;
    {
        // The pointers are copied and the lock released before any join, so a device thread that
        // needs the table cannot block the wait for it.
        std::lock_guard g(g_devLock);
        for (auto &kv : g_devices)
            all.push_back(kv.second.get());
    }
    for (Device *d : all)
        if (d->init)
            StopDeviceThreads(d);
}

const char *Intern(const std::string &s)
{
    static std::mutex m;
    static std::set<std::string> pool;
    std::lock_guard g(m);
    // Insertion does not move the nodes of a std::set and nothing is erased, so the pointer stays
    // good, and equal texts share one pointer.
    return pool.insert(s).first->c_str();
}

int &ThreadDevice()
{
    // -1 until this thread picks a device; callers assign through the returned reference.
    thread_local int dev = -1;
    return dev;
}

int CurrentDevice()
{
    int d = ThreadDevice();
    if (d >= 0)
        return d;
    d = g_lastInit.load();
    return d >= 0 ? d : 0;
}

Device *GetDevice(int index, bool create)
{
    std::lock_guard g(g_devLock);
    auto it = g_devices.find(index);
    if (it != g_devices.end())
        return it->second.get();
    if (!create)
        return nullptr;
    auto d = std::make_unique<Device>();
    d->index = index;
    Device *p = d.get();
    g_devices.emplace(index, std::move(d));
    return p;
}

int DeviceCount()
{
    // The count includes device 0, so 1 means that there is no real output.
    if (!EnsurePa())
        return 1;
    return int(vc::PaHost::devices(vc::PaList::Output).size());
}

bool InitDevice(int index, DWORD freq, DWORD flags)
{
    std::lock_guard start(g_startLock);
    if (index < 0)
        index = DeviceCount() > 1 ? 1 : 0;
    if (index > 0) {
        if (EnsurePa())
            vc::PaHost::refreshIfChanged(); // a device that came back after it was lost
        if (!EnsurePa() || index >= DeviceCount())
            return Fail(BASS_ERROR_DEVICE, false);
    }
    Device *d = GetDevice(index, true);
    // The call fails, yet the device still becomes the calling thread's current one.
    if (d->init) {
        ThreadDevice() = index;
        return Fail(BASS_ERROR_ALREADY, false);
    }
    d->freq = freq ? freq : 44100;
    d->chans = (flags & BASS_DEVICE_MONO) ? 1 : 2;
    // Speaker assignment opens every channel of a multichannel card (up to 7.1), so each
    // stream can play on its own pair.
    if ((flags & BASS_DEVICE_SPEAKERS) && index > 0) {
        const auto list = vc::PaHost::devices(vc::PaList::Output);
        if (size_t(index) < list.size())
            d->chans = DWORD(std::clamp(list[size_t(index)].outputChannels, 2, 8));
    }
    d->initFlags = flags;
    d->out = std::make_shared<Mixer>(d->freq, d->chans, BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    d->out->internalDevice = true;
    d->out->device = index;
    // Room for the largest block; the callers of Process cap each request at kMaxBlock to stay
    // inside it.
    d->buf.assign(size_t(kMaxBlock) * d->chans, 0.0f);
    d->running.store(true);
    d->lost.store(false);
    if (index == 0) {
        d->thread = std::thread(ClockThread, d);
    } else {
        auto list = vc::PaHost::devices(vc::PaList::Output);
        auto pa = std::make_unique<vc::PaOutputStream>();
        vc::PaStreamSpec spec;
        spec.rate = int(d->freq);
        spec.channels = int(d->chans);
        spec.latency = std::max(0.005, Cfg().devBuffer.load() / 1000.0);
        spec.ringFrames = size_t(d->freq) * 2;
        vc::PaStatus st = pa->open(list[size_t(index)], spec);
        if (st == vc::PaStatus::Format)
            return Fail(BASS_ERROR_FORMAT, false);
        if (st != vc::PaStatus::Ok)
            return Fail(st == vc::PaStatus::DeviceFailed ? BASS_ERROR_BUSY : BASS_ERROR_DEVICE, false);
        // a little silence ahead so the device starts without an underrun
        pa->ring()->writeSilence(size_t(d->freq / 50) * d->chans);
        d->written.store(0);
        if (pa->start() != vc::PaStatus::Ok)
            return Fail(BASS_ERROR_START, false);
        // The device takes the stream over only once it runs; on the failures above the local
        // pointer destroys it and init stays false. This must come before the thread starts, which
        // reads d->pa at once.
        d->pa = std::move(pa);
        d->thread = std::thread(UpdateThread, d);
    }
    d->init = true;
    ThreadDevice() = index;
    g_lastInit.store(index);
    return Ok(true);
}

// implemented with the API: every channel created on a device
std::vector<ChannelPtr> ChannelsOnDevice(int device);

bool FreeDevice(int index)
{
    std::lock_guard start(g_startLock);
    Device *d = GetDevice(index, false);
    if (!d || !d->init)
        return Fail(BASS_ERROR_INIT, false);
    // Threads end first, so nothing pulls the mixer while channels are freed; the mixer itself is
    // dropped after them.
    StopDeviceThreads(d);
    d->init = false;
    for (const ChannelPtr &ch : ChannelsOnDevice(index))
        FreeChannel(ch);
    d->out.reset();
    if (g_lastInit.load() == index)
        g_lastInit.store(-1);
    return Ok(true);
}

static void ResetChannelForRestart(const ChannelPtr &ch)
{
    if (ch->kind == Kind::Split) {
        static_cast<Splitter *>(ch.get())->Reset();
        std::lock_guard g(ch->lock);
        ch->ended = false;
        ch->endFired = false;
        return;
    }
    // A source that cannot seek is left where it is and plays on from there.
    if (ch->CanSeek())
        ch->SeekFrames(0, BASS_POS_BYTE);
}

bool PlayChannel(const ChannelPtr &ch, bool restart)
{
    if (ch->flags.load() & BASS_STREAM_DECODE)
        return Fail(BASS_ERROR_DECODE, false);
    if (!ch->mixer.expired())
        return Fail(BASS_ERROR_NOTAVAIL, false);
    Device *d = GetDevice(ch->device, false);
    if (!d || !d->init || !d->out)
        return Fail(BASS_ERROR_INIT, false);
    if (restart)
        ResetChannelForRestart(ch);
    std::lock_guard g(d->out->lock);
    MixSource *s = d->out->FindSource(ch.get());
    if (s) {
        // A paused channel is still a source of the mixer, so resuming only clears the flag.
        s->flags &= ~BASS_MIXER_CHAN_PAUSE;
        if (restart && d->pa)
            d->pa->requestFlush();
        ch->playing.store(true);
        return Ok(true);
    }
    {
        std::lock_guard cg(ch->lock);
        ch->slideStop = false;
    }
    d->out->Add(ch, BASS_MIXER_CHAN_NORAMPIN, 0, 0);
    ch->playing.store(true);
    return Ok(true);
}

bool StopChannel(const ChannelPtr &ch)
{
    Device *d = GetDevice(ch->device, false);
    if (d && d->out) {
        bool wasThere = false;
        {
            std::lock_guard g(d->out->lock);
            MixSource *s = d->out->FindSource(ch.get());
            if (s) {
                d->out->Remove(s, false);
                wasThere = true;
            }
        }
        ch->playing.store(false);
        // Done outside the scope above, so the mixer lock is no longer held here, and only when
        // this call really removed the source.
        if (wasThere && (ch->flags.load() & BASS_STREAM_AUTOFREE))
            FreeChannel(ch);
    }
    return Ok(true);
}

bool PauseChannel(const ChannelPtr &ch)
{
    Device *d = GetDevice(ch->device, false);
    if (!d || !d->out)
        return Fail(BASS_ERROR_NOPLAY, false);
    std::lock_guard g(d->out->lock);
    MixSource *s = d->out->FindSource(ch.get());
    if (!s)
        return Fail(BASS_ERROR_NOPLAY, false);
    if (s->flags & BASS_MIXER_CHAN_PAUSE)
        return Fail(BASS_ERROR_ALREADY, false);
    // The source stays in the mixer and playing stays true; what is already in the ring is still
    // heard.
    s->flags |= BASS_MIXER_CHAN_PAUSE;
    return Ok(true);
}

DWORD ChannelActive(const ChannelPtr &ch)
{
    const DWORD fl = ch->flags.load();
    if (!(fl & BASS_STREAM_DECODE) && ch->kind != Kind::Record) {
        Device *d = GetDevice(ch->device, false);
        if (!d || !d->out)
            return BASS_ACTIVE_STOPPED;
        std::lock_guard g(d->out->lock);
        MixSource *s = d->out->FindSource(ch.get());
        if (!s || s->ended)
            return BASS_ACTIVE_STOPPED;
        if (s->flags & BASS_MIXER_CHAN_PAUSE)
            return BASS_ACTIVE_PAUSED;
        // Checked after the channel's own pause, so a paused channel on a stopped device reports
        // its own state.
        if (!d->running.load())
            return BASS_ACTIVE_PAUSED_DEVICE;
        std::lock_guard cg(ch->lock);
        return ch->stalled ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
    }
    // consumer before source, as the pulling threads lock them
    bool paused = false;
    std::unique_lock<std::recursive_mutex> mg;
    const ChannelPtr m = ch->mixer.lock();
    if (m) {
        mg = std::unique_lock(m->lock);
        if (MixSource *s = static_cast<Mixer *>(m.get())->FindSource(ch.get()))
            paused = s->flags & BASS_MIXER_CHAN_PAUSE;
    }
    std::lock_guard cg(ch->lock);
    if (ch->ended)
        return BASS_ACTIVE_STOPPED;
    if (paused)
        return BASS_ACTIVE_PAUSED;
    return ch->stalled ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
}

int64_t FramesInDeviceBuffer(const ChannelPtr &ch)
{
    if (!ch->playing.load())
        return 0;
    Device *d = GetDevice(ch->device, false);
    if (!d || !d->pa)
        return 0;
    const int64_t buffered = d->written.load() - d->played.load();
    if (buffered <= 0)
        return 0;
    // Converts device frames to the channel's rate: 4410 frames buffered at 44100 Hz are 2205
    // frames of a 22050 Hz channel.
    return int64_t(double(buffered) * ch->freq / d->freq);
}

void SetManualClock(bool on)
{
    // ClockThread keeps running but makes nothing while this is set; AdvanceClock then moves
    // device 0.
    g_manual.store(on);
    SetManualMode(on);
}

bool ManualClock() { return g_manual.load(); }

// Renders on the calling thread and returns when all the frames are made. The queue is drained
// after each block, so what one block queued is delivered before the next is mixed.
void AdvanceClock(int64_t frames)
{
    std::lock_guard mg(g_manualLock);
    Device *d = GetDevice(0, false);
    if (!d || !d->init || !d->out) {
        // device 0 not initialised: still deliver what is queued
        DrainService();
        return;
    }
    int64_t produced = d->written.load();
    while (frames > 0) {
        const int n = int(std::min<int64_t>(frames, kMaxBlock));
        CurrentHeardAt() = HeardAt{0, produced};
        d->out->Process(d->buf.data(), n, false);
        produced += n;
        frames -= n;
        d->written.store(produced);
        d->played.store(produced);
        DrainService();
    }
    // This thread goes on to other work, which must not seem to belong to the last block.
    CurrentHeardAt() = HeardAt{};
    DrainService();
}

int64_t DevicePlayedFrames(int device)
{
    Device *d = GetDevice(device, false);
    // For an unknown device every position counts as already played, so nothing waits on it.
    return d ? d->played.load() : INT64_MAX;
}

} // namespace vc::al
