/*
 * Pulls sound through a channel, maps handles to channels and runs the service thread that
 * delivers callbacks and deferred frees. Process reads a piece from the source, runs the DSP
 * chain, feeds splitters, on request applies volume and pan, then moves the position, firing syncs
 * along the way under the channel lock. A MIXTIME sync calls its proc at once; other syncs are
 * copied into a ring and called by the service thread, or by DrainService in manual mode.
 * FreeChannel takes a channel out of the handle table before detaching it and shutting it down.
 */
#include "platform/audiolib/al_channel.h"

#include "platform/audiolib/al_split.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <unordered_map>

namespace vc::al {

// ---- errors, config, thread flags ----
int &LastError()
{
    thread_local int code = BASS_OK;
    return code;
}

Config &Cfg()
{
    // never destroyed: threads may read it while the process exits
    static Config *c = new Config;
    return *c;
}

bool &RealtimeThread()
{
    thread_local bool rt = false;
    return rt;
}

HeardAt &CurrentHeardAt()
{
    thread_local HeardAt h;
    return h;
}

float CurveVolume(float v)
{
    if (Cfg().curveVol.load(std::memory_order_relaxed) == 0)
        return v;
    // Zero and below is silence rather than the -100 dB the formula gives for 0. With the curve
    // on, 0.8 is -20 dB, a factor of 0.1.
    if (v <= 0)
        return 0;
    // 1.0 is 0 dB, every 0.01 below it 1 dB less
    return std::pow(10.0f, (v * 100.0f - 100.0f) / 20.0f);
}

int BytesPerSampleOf(DWORD flags)
{
    if (flags & BASS_SAMPLE_FLOAT)
        return 4;
    if (flags & BASS_SAMPLE_8BITS)
        return 1;
    return 2;
}

// Integers are divided by their negative full scale, so -32768 gives -1.0 and 32767 just under
// 1.0; 8-bit samples are unsigned with silence at 128. Only the float case may have dst equal to
// src, since widening in place would overwrite samples not yet read.
void ToFloat(const void *src, float *dst, size_t samples, int bps)
{
    if (bps == 4) {
        if (src != dst)
            std::memmove(dst, src, samples * 4);
    } else if (bps == 2) {
        const int16_t *s = static_cast<const int16_t *>(src);
        for (size_t i = 0; i < samples; ++i)
            dst[i] = float(s[i]) * (1.0f / 32768.0f);
    } else {
        const uint8_t *s = static_cast<const uint8_t *>(src);
        for (size_t i = 0; i < samples; ++i)
            dst[i] = float(int(s[i]) - 128) * (1.0f / 128.0f);
    }
}

void FromFloat(const float *src, void *dst, size_t samples, int bps)
{
    if (bps == 4) {
        if (src != dst)
            std::memmove(dst, src, samples * 4);
    } else if (bps == 2) {
        int16_t *d = static_cast<int16_t *>(dst);
        for (size_t i = 0; i < samples; ++i) {
            float v = std::lrintf(src[i] * 32768.0f);
            d[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
        }
    } else {
        uint8_t *d = static_cast<uint8_t *>(dst);
        for (size_t i = 0; i < samples; ++i) {
            float v = std::lrintf(src[i] * 128.0f) + 128.0f;
            d[i] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
    }
}

// ---- channel base ----
Channel::Channel(Kind k, DWORD f, DWORD c, DWORD fl, DWORD ct)
    : kind(k), freq(f), chans(c), flags(fl), ctype(ct), bytesPerSample(BytesPerSampleOf(fl))
{
    scratch.resize(size_t(kMaxBlock) * std::max<DWORD>(c, 1));
    syncs.reserve(16);
    dsps.reserve(8);
}

Channel::~Channel() = default;

bool Channel::SeekFrames(int64_t, DWORD)
{
    SetError(BASS_ERROR_NOTAVAIL);
    return false;
}

void Channel::SortDsps()
{
    std::stable_sort(dsps.begin(), dsps.end(), [](const DspEntry &a, const DspEntry &b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return a.order < b.order;
    });
}

void Channel::FireSync(SyncEntry &s, DWORD data)
{
    if (s.removed)
        return;
    // Marked before the proc runs, so a callback that fires the same sync again finds it spent.
    // The entry is not touched after the proc either, because the callback may grow syncs and move
    // the entries.
    if (s.flags & BASS_SYNC_ONETIME)
        s.removed = true;
    if (s.flags & BASS_SYNC_MIXTIME) {
        if (s.proc)
            s.proc(s.handle, handle, data, s.user);
    } else {
        SyncEvent ev;
        ev.proc = s.proc;
        ev.user = s.user;
        ev.sync = s.handle;
        ev.channel = handle;
        ev.data = data;
        ev.heard = CurrentHeardAt();
        QueueSync(ev);
    }
}

void Channel::FireSyncs(DWORD type, DWORD data)
{
    // index loop: a MIXTIME callback may add syncs
    for (size_t i = 0; i < syncs.size(); ++i) {
        if (syncs[i].type == type && !syncs[i].removed)
            FireSync(syncs[i], data);
    }
}

void Channel::FirePosSyncs()
{
    // Process may come back at an unmoved position, for instance after a stall; this keeps the
    // same syncs from firing twice there.
    if (lastSyncPos == pos)
        return;
    lastSyncPos = pos;
    for (size_t i = 0; i < syncs.size(); ++i) {
        if (syncs[i].type == BASS_SYNC_POS && !syncs[i].removed && syncs[i].posFrame == pos)
            FireSync(syncs[i], 0);
    }
}

// Erasing shifts the entries, so this must not run inside a sync callback, where FireSyncs or
// FirePosSyncs still holds an index. Firing itself only marks a sync removed.
void Channel::CompactSyncs()
{
    syncs.erase(std::remove_if(syncs.begin(), syncs.end(), [](const SyncEntry &s) { return s.removed; }),
                syncs.end());
}

static void Advance(Slide &s, float &value, int frames)
{
    s.done += frames;
    if (s.done >= s.total) {
        s.active = false;
        value = s.to;
    }
}

static inline float SlideValue(const Slide &s, int64_t at)
{
    if (s.total <= 0)
        return s.to;
    double t = double(std::min(at, s.total)) / double(s.total);
    return float(s.from + (s.to - s.from) * t);
}

void Channel::ApplyVolume(float *buf, int frames)
{
    const int c = int(chans);
    if (volSlide.active) {
        const float target = volSlide.stopAtEnd ? 0.0f : volSlide.to;
        for (int i = 0; i < frames; ++i) {
            // The gain is worked out per frame: a slide from 1.0 to 0.0 over 1000 frames that has
            // done 500 starts this block at 0.5. Frames past its end hold the target, and the
            // curve is applied to the slid value, not to the end points.
            int64_t at = volSlide.done + i;
            float v;
            if (volSlide.total <= 0 || at >= volSlide.total)
                v = target;
            else
                v = float(volSlide.from + (target - volSlide.from) * (double(at) / double(volSlide.total)));
            v = CurveVolume(v);
            for (int k = 0; k < c; ++k)
                buf[i * c + k] *= v;
        }
        volSlide.done += frames;
        if (volSlide.done >= volSlide.total) {
            volSlide.active = false;
            vol = volSlide.stopAtEnd ? 0.0f : volSlide.to;
            if (volSlide.stopAtEnd)
                slideStop = true;
            FireSyncs(BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        }
    } else if (vol != 1.0f || Cfg().curveVol.load(std::memory_order_relaxed)) {
        const float v = CurveVolume(vol);
        if (v != 1.0f)
            for (int i = 0; i < frames * c; ++i)
                buf[i] *= v;
    }
    // Pan turns one side down and never raises the other: 0.25 leaves the left at 0.75 and the
    // right untouched. Only stereo is panned.
    if (c == 2 && (pan != 0.0f || panSlide.active)) {
        for (int i = 0; i < frames; ++i) {
            float p = panSlide.active ? SlideValue(panSlide, panSlide.done + i) : pan;
            if (p > 0)
                buf[i * 2] *= 1.0f - p;
            else if (p < 0)
                buf[i * 2 + 1] *= 1.0f + p;
        }
        if (panSlide.active) {
            Advance(panSlide, pan, frames);
            if (!panSlide.active)
                FireSyncs(BASS_SYNC_SLIDE, BASS_ATTRIB_PAN);
        }
    }
}

int Channel::Process(float *out, int frames, bool applyVolume)
{
    std::lock_guard g(lock);
    int done = 0;
    stalled = false;
    const int c = int(chans);
    while (done < frames) {
        if (slideStop)
            break;
        if (ended) {
            if (!endFired) {
                endFired = true;
                FireSyncs(BASS_SYNC_END, 0);
            }
            break;
        }
        FirePosSyncs();
        // cut the piece at the next POS sync ahead
        int n = frames - done;
        for (const SyncEntry &s : syncs) {
            if (s.type == BASS_SYNC_POS && !s.removed && s.posFrame > pos) {
                // A sync at 1000 with pos at 900 and 512 frames wanted gives a piece of 100, and
                // the next turn fires it at exactly 1000. At least 1 frame is asked for, or a
                // FramesUntil of 0 would leave the loop without progress.
                const int64_t until = std::max<int64_t>(1, FramesUntil(s.posFrame));
                if (until < n)
                    n = int(until);
            }
        }
        bool srcEnded = false;
        float *piece = out + size_t(done) * c;
        int got = ReadSource(piece, n, srcEnded);
        if (got > 0) {
            for (size_t i = 0; i < dsps.size(); ++i) {
                DspEntry &d = dsps[i];
                if (d.removed)
                    continue;
                if (d.fx)
                    d.fx->Process(piece, got);
                else if (d.proc)
                    d.proc(d.handle, handle, piece, DWORD(got) * c * 4, d.user);
            }
            // Splitters get the sound after the DSPs but before volume and pan, so this channel's
            // volume does not reach them.
            if (splitGroup)
                splitGroup->Append(piece, got);
            if (applyVolume)
                ApplyVolume(piece, got);
            AdvancePos(got);
            done += got;
        }
        // An end reported with a full piece is left alone, so the source has to report it again on
        // the next read. A source that gives nothing at position 0 is not looped, as it could spin
        // here for ever.
        if (srcEnded && got < n && (flags.load() & BASS_SAMPLE_LOOP) && CanSeek() && (pos > 0 || got > 0)) {
            // a looping channel starts over (END syncs fire at every loop)
            FireSyncs(BASS_SYNC_END, 0);
            if (SeekFrames(0, BASS_POS_BYTE))
                continue;
        }
        if (srcEnded && got < n) {
            ended = true;
            if (splitGroup)
                splitGroup->sourceEnded = true;
            continue; // fires END above
        }
        if (got < n) {
            stalled = true;
            break;
        }
    }
    return done;
}

// ---- handle table ----
namespace {
struct Table
{
    std::mutex lock;
    std::unordered_map<DWORD, ChannelPtr> map;
    DWORD next = 0x10000;
};
Table &Tab()
{
    static Table *t = new Table; // lives until the process ends (see StopAll)
    return *t;
}
std::atomic<DWORD> g_subHandle{0x100000};
} // namespace

DWORD NewSubHandle()
{
    DWORD h = g_subHandle.fetch_add(1);
    if (h == 0)
        h = g_subHandle.fetch_add(1);
    return h;
}

DWORD Register(const ChannelPtr &ch)
{
    Table &t = Tab();
    std::lock_guard g(t.lock);
    DWORD h;
    do {
        h = t.next++;
        if (t.next >= 0x7fffffff)
            t.next = 0x10000;
    } while (h == 0 || t.map.count(h));
    // Set under the table lock before the channel can be found, so a lookup never returns one
    // without its handle.
    ch->handle = h;
    t.map.emplace(h, ch);
    return h;
}

ChannelPtr FindQuiet(DWORD handle)
{
    Table &t = Tab();
    std::lock_guard g(t.lock);
    auto it = t.map.find(handle);
    if (it == t.map.end())
        return nullptr;
    return it->second;
}

ChannelPtr Find(DWORD handle)
{
    ChannelPtr p = FindQuiet(handle);
    if (!p)
        SetError(BASS_ERROR_HANDLE);
    return p;
}

size_t HandleCount()
{
    Table &t = Tab();
    std::lock_guard g(t.lock);
    return t.map.size();
}

// Returns a snapshot holding a reference to each channel, so a caller can free them in a loop;
// FreeChannel takes the table lock again, which is not recursive.
std::vector<ChannelPtr> AllChannels()
{
    Table &t = Tab();
    std::lock_guard g(t.lock);
    std::vector<ChannelPtr> out;
    out.reserve(t.map.size());
    for (auto &kv : t.map)
        out.push_back(kv.second);
    return out;
}

static bool Unregister(DWORD handle)
{
    Table &t = Tab();
    std::lock_guard g(t.lock);
    return t.map.erase(handle) > 0;
}

// implemented with the mixer and devices
void DetachFromMixer(const ChannelPtr &ch);
void DetachFromDevice(const ChannelPtr &ch);

bool FreeChannel(const ChannelPtr &ch)
{
    if (!ch || ch->freed.exchange(true))
        return false;
    // Out of the table first, so no new lookup finds the channel while it is taken apart. The
    // detaching is done before the channel lock is taken, since a consumer locks before its
    // sources.
    Unregister(ch->handle);
    DetachFromDevice(ch);
    DetachFromMixer(ch);
    {
        std::lock_guard g(ch->lock);
        if (ch->splitGroup) {
            ch->splitGroup->sourceEnded = true;
            ch->splitGroup->sourceGone = true;
        }
        ch->FireSyncs(BASS_SYNC_FREE, 0);
    }
    // Called outside the lock, since ending worker threads may mean waiting for them.
    ch->Shutdown();
    return true;
}

// ---- service thread ----
void StopAll();
namespace {
struct Service
{
    std::mutex lock;
    std::condition_variable cv;
    std::condition_variable idleCv;
    // fixed capacity: the processing threads push without allocating
    static constexpr size_t kCap = 8192;
    std::vector<SyncEvent> events = std::vector<SyncEvent>(kCap);
    // The oldest entry is at head and the next free slot at (head + count) % kCap; with head 8190
    // and count 3 that is slot 1.
    size_t head = 0, count = 0;
    std::vector<ChannelPtr> frees = std::vector<ChannelPtr>(1024);
    size_t fHead = 0, fCount = 0;
    int64_t dropped = 0;
    bool busy = false;
    std::atomic<bool> manual{false};
    std::thread thread;
    bool stop = false;

    Service()
    {
        thread = std::thread([this] { Run(); });
        std::atexit([] { StopAll(); });
    }
    void Stop()
    {
        {
            std::lock_guard g(lock);
            stop = true;
        }
        cv.notify_all();
        if (thread.joinable())
            thread.join();
    }

    bool PopOne(SyncEvent &ev, ChannelPtr &fr, bool &isFree)
    {
        // Frees go ahead of syncs, even older ones, so a sync may be delivered after its channel's
        // handle has left the table.
        if (fCount) {
            fr = std::move(frees[fHead]);
            fHead = (fHead + 1) % frees.size();
            --fCount;
            isFree = true;
            return true;
        }
        if (count) {
            ev = events[head];
            head = (head + 1) % kCap;
            --count;
            isFree = false;
            return true;
        }
        return false;
    }

    void Deliver(const SyncEvent &ev)
    {
        if (ev.proc)
            ev.proc(ev.sync, ev.channel, ev.data, ev.user);
    }

    void Run()
    {
        std::unique_lock l(lock);
        while (true) {
            cv.wait(l, [&] { return stop || (!manual.load() && (count || fCount)); });
            if (stop)
                return;
            SyncEvent ev;
            ChannelPtr fr;
            bool isFree = false;
            // a sync waits until its sample is heard on its device
            if (!fCount && count) {
                // Only the oldest event is tested: one due at frame 48000 with 47500 played holds
                // back the ones behind it, which keeps their order. The timed wait lets go of the
                // lock and looks again after 2 ms at the latest.
                const SyncEvent &head0 = events[head];
                if (head0.heard.device >= 0 && DevicePlayedFrames(head0.heard.device) < head0.heard.frame) {
                    cv.wait_for(l, std::chrono::milliseconds(2));
                    continue;
                }
            }
            if (!PopOne(ev, fr, isFree))
                continue;
            // Set before the lock is let go, so DrainService does not take an empty queue for
            // finished work while a proc still runs.
            busy = true;
            l.unlock();
            if (isFree)
                FreeChannel(fr);
            else
                Deliver(ev);
            // Dropped without the lock and before busy clears, as this may be the last reference
            // and run the channel's destructor.
            fr.reset();
            l.lock();
            busy = false;
            if (!count && !fCount)
                idleCv.notify_all();
        }
    }
};
Service &Svc()
{
    static Service *s = new Service;
    return *s;
}
} // namespace

void StopDevices();

// At exit: stop the device threads, free every channel (joining their
// workers), then stop the service thread, so no library thread outlives main.
void StopAll()
{
    StopDevices();
    for (const ChannelPtr &ch : AllChannels())
        FreeChannel(ch);
    Svc().Stop();
}

void QueueSync(const SyncEvent &ev)
{
    Service &s = Svc();
    {
        std::lock_guard g(s.lock);
        if (s.count == Service::kCap) {
            ++s.dropped;
            return;
        }
        s.events[(s.head + s.count) % Service::kCap] = ev;
        ++s.count;
    }
    s.cv.notify_one();
}

void FreeDeferred(const ChannelPtr &ch)
{
    Service &s = Svc();
    {
        std::lock_guard g(s.lock);
        if (s.fCount == s.frees.size()) {
            // never expected; freeing here is better than leaking the channel
            s.lock.unlock();
            // Freeing can fire FREE syncs through QueueSync, which takes this same mutex, so it
            // must be open here. It is locked again afterwards because the guard unlocks it on
            // return.
            FreeChannel(ch);
            s.lock.lock();
            return;
        }
        s.frees[(s.fHead + s.fCount) % s.frees.size()] = ch; // copy: no allocation
        ++s.fCount;
    }
    s.cv.notify_one();
}

bool ManualMode() { return Svc().manual.load(); }

void SetManualMode(bool on)
{
    Service &s = Svc();
    s.manual.store(on);
    s.cv.notify_all();
}

void DrainService()
{
    Service &s = Svc();
    if (s.manual.load()) {
        // The queue is emptied without regard to when a sync is heard, and events that the procs
        // queue meanwhile are delivered too.
        std::unique_lock l(s.lock);
        SyncEvent ev;
        ChannelPtr fr;
        bool isFree = false;
        while (s.PopOne(ev, fr, isFree)) {
            l.unlock();
            if (isFree)
                FreeChannel(fr);
            else
                s.Deliver(ev);
            fr.reset();
            l.lock();
        }
        return;
    }
    std::unique_lock l(s.lock);
    s.cv.notify_all();
    // busy covers an entry popped but still being handled. Syncs waiting to be heard count as
    // queued, and after 10 seconds this returns even if some are left.
    s.idleCv.wait_for(l, std::chrono::seconds(10), [&] { return !s.count && !s.fCount && !s.busy; });
}

} // namespace vc::al
