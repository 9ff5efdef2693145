// The ASIO stand-in over JACK clients. The callers' procedures run on an
// update thread that fills the output ring, never in the device callback.
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_padevices.h"
#include "platform/audiolib/al_resample.h"
#include "platform/audiolib/pa_output.h"
#include "platform/audiolib/pa_record.h"

#include <QProcess>
#include <QStandardPaths>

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
// ASIO stand-in: JACK clients
// ======================================================================

namespace vc::al {
namespace {

// Kept per thread, so a failure in one caller's thread can't overwrite the code another thread is
// about to read through BASS_ASIO_ErrorGetCode.
thread_local int t_asioError = BASS_OK;
// Records the code and hands back v, so an entry point can fail in one return statement with
// whatever its own type uses for failure: FALSE, DWORD(-1) or -1.0.
template <class T> T AsioFail(int code, T v)
{
    t_asioError = code;
    return v;
}
// Success also writes the code, which clears an error left by an earlier call on the same thread.
template <class T> T AsioOk(T v)
{
    t_asioError = BASS_OK;
    return v;
}

// Settings for one device channel. They are only stored by the Channel calls; Start turns them
// into groups and streams.
struct AsioChan
{
    bool enabled = false;
    // In a group only the master's procedure is called, and it handles the interleaved samples of
    // all members.
    ASIOPROC *proc = nullptr;
    void *user = nullptr;
    int joinedTo = -1; // master channel of its group
    bool paused = false;
    // Zero means the device's own rate. Start reads the master's value for the whole output group.
    double rate = 0;
};

// State of one opened device. Output runs from the procedures through AsioUpdate into outStream's
// ring; input runs from inStream's consumer callback to the procedures. The entry points work on
// it under g_lock, while AsioUpdate and the input callback read it without that lock.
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
        // Set only when the group's rate differs from the device's; null means the procedure fills
        // buf directly.
        std::unique_ptr<Resampler> rs;
        // Interleaved samples of this group alone, at the device rate, before they are spread into
        // mix.
        std::vector<float> buf;
        double srcRate = 0;
    };
    std::vector<Group> outGroups, inGroups;
    // One block for all output groups, with as many columns as the stream has channels.
    std::vector<float> mix;
};
std::atomic<ASIONOTIFYPROC *> g_asioNotify{nullptr};

// Builds one group per enabled master that has a procedure. The master comes first, then its
// joined channels by rising index: with 0 and 3 joined to 2, the members are {2, 0, 3}. Channels
// joined to a master that is disabled or has no procedure land in no group. Start uses this order
// for the stream's channels, so it also fixes the sample order the procedure sees.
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

// Asks the master's procedure for n frames of the group, in the callback shape that
// Resampler::Produce takes; AsioUpdate also calls it directly when no resampling is needed. It
// reports n frames and never an end, so a procedure that runs dry gives silence instead of
// finishing the stream.
int PullAsio(void *vctx, float *buf, int n, bool &ended)
{
    auto *ctx = static_cast<PullCtxAsio *>(vctx);
    AsioChan &m = ctx->d->out[size_t(ctx->g->master)];
    // Four bytes per float sample: 256 frames for two members are 2048 bytes.
    const DWORD bytes = DWORD(n) * DWORD(ctx->g->members.size()) * 4;
    DWORD got = m.proc(FALSE, DWORD(ctx->g->master), buf, bytes, m.user);
    ended = false;
    // The minimum keeps an answer larger than the request inside the buffer, and the division
    // drops a partial frame. For two members, 1004 bytes give 125 whole frames, and the rest of
    // the block is zeroed.
    const int frames = int(std::min<DWORD>(got, bytes) / (ctx->g->members.size() * 4));
    // a short answer is silence: the device keeps its time
    std::fill(buf + size_t(frames) * ctx->g->members.size(), buf + size_t(n) * ctx->g->members.size(), 0.0f);
    return n;
}

// Body of the update thread: waits for room in the ring, pulls a block from each group, lays the
// groups side by side in mix and writes it. It must not take g_lock, because Stop and Free hold
// that lock while they shut the thread down.
void AsioUpdate(AsioDev *d)
{
    vc::PaRing *ring = d->outStream->ring();
    const size_t c = size_t(d->outStream->channels());
    while (!d->quit.load()) {
        // The ring counts samples, so dividing by the channel count gives frames.
        const size_t free = ring->writeAvailable() / c;
        // A period is 5 ms, but at least 64 frames: 240 frames at 48000. Waiting for that much
        // room avoids calling the procedures for tiny blocks.
        const size_t period = std::max<size_t>(size_t(d->rate) / 200, 64);
        if (free < period) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const int n = int(std::min<size_t>(free, 1024));
        // Cleared first because a paused group writes nothing below, and its columns would
        // otherwise repeat the previous block.
        std::fill(d->mix.begin(), d->mix.begin() + size_t(n) * c, 0.0f);
        // First column of the current group. Groups {0, 1} and {4} take columns 0-1 and 2,
        // matching the deviceChannels list {0, 1, 4} built in Start.
        size_t col = 0;
        for (auto &g : d->outGroups) {
            const size_t gc = g.members.size();
            if (!d->out[size_t(g.master)].paused) {
                if (g.rs) {
                    PullCtxAsio ctx{d, &g};
                    bool done = false;
                    // Produces n frames at the device rate, calling PullAsio for source frames at
                    // the group's own rate.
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
            // Advances for a paused group too, or the groups after it would play on the wrong
            // channels.
            col += gc;
        }
        ring->write(d->mix.data(), size_t(n) * c);
    }
}

// Also cleans up after a Start that failed halfway, so each stream may be missing. Called with
// g_lock held.
void AsioStopAll(AsioDev *d)
{
    // The thread must be gone before outStream is reset, since AsioUpdate holds a pointer to that
    // stream's ring.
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
    // The list dies on return, so the pointers given to the caller can't point into its strings.
    info->name = Intern(list[device].name);
    info->driver = Intern(list[device].id);
    return AsioOk(TRUE);
}

// Claims the slot and copies the device's description; no stream is opened until Start. A negative
// index picks device 0.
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
    // Set before the check for an open device, so a thread that gets BASS_ERROR_ALREADY has still
    // switched to this device.
    ThreadDevice<AsioDev>() = device;
    if (slot->init)
        return AsioFail(BASS_ERROR_ALREADY, FALSE);
    slot->entry = list[size_t(device)];
    slot->rate = slot->entry.defaultRate > 0 ? slot->entry.defaultRate : 48000;
    // Fresh channels each time, so nothing set before an earlier Free carries over.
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

// Selects the device for the calling thread only, and only if it has been opened.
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
    // One byte short of the field: with the memset above, a long name still ends in a zero.
    std::strncpy(info->name, d->entry.name.c_str(), sizeof(info->name) - 1);
    info->version = 2;
    info->inputs = DWORD(d->in.size());
    info->outputs = DWORD(d->out.size());
    info->bufmin = 64;
    info->bufmax = 8192;
    // The device's low latency in frames, no lower than bufmin: 0.01 s at 48000 gives 480, while
    // 0.001 s gives 48 and is raised to 64.
    info->bufpref = DWORD(std::max(64.0, d->entry.lowLatency * d->rate));
    info->bufgran = -1;
    return AsioOk(TRUE);
}

// Only checks the request and never changes d->rate. Anything within half a hertz passes, so
// 48000.4 is accepted on a 48000 device.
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
    // Names count from 1: input channel 0 is "capture 1".
    std::snprintf(info->name, sizeof(info->name), "%s %u", input ? "capture" : "playback", channel + 1);
    return AsioOk(TRUE);
}

// Turns a channel on with its procedure, or off when proc is null. A join made earlier stays as it
// is.
BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc, void *user)
{
    std::lock_guard g(g_lock);
    AsioDev *d = CurrentDevice<AsioDev>();
    if (!d)
        return AsioFail(BASS_ERROR_INIT, FALSE);
    auto *chs = AsioChans(d, input);
    if (channel >= chs->size())
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    // The running threads read proc and user without g_lock, so they may not be swapped here while
    // the device runs.
    if (d->started)
        return AsioFail(BASS_ERROR_START, FALSE);
    AsioChan &c = (*chs)[channel];
    c.enabled = proc != nullptr;
    c.proc = proc;
    c.user = user;
    return AsioOk(TRUE);
}

// Makes channel a member of channel2's group, where the master's procedure serves it. A negative
// channel2 undoes the join and also leaves the channel disabled.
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

// Puts the settings named in flags back to their defaults, for one channel or, with a negative
// index, for all of them.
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
    // An index past the end matched nothing in the loop, so this failure has changed no channel.
    if (channel >= int(chs->size()))
        return AsioFail(BASS_ERROR_ILLPARAM, FALSE);
    return AsioOk(TRUE);
}

// Stores nothing: float is the only format, so the call just confirms it.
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

// Groups the channels, opens the output, opens and starts the input, then starts the output and
// its update thread. The groups must be complete first, because both streams take their channel
// lists from them.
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
    // buflen is in frames: 480 at 48000 is 10 ms. With zero the device's low latency is used, but
    // not less than 5 ms.
    const double latency = buflen ? double(buflen) / d->rate : std::max(0.005, d->entry.lowLatency);
    if (!d->outGroups.empty()) {
        vc::PaStreamSpec spec;
        spec.rate = int(d->rate);
        spec.latency = latency;
        for (auto &gr : d->outGroups) {
            // Concatenated in group order; AsioUpdate relies on the same order when it counts
            // columns.
            for (int m : gr.members)
                spec.deviceChannels.push_back(m);
            gr.srcRate = d->out[size_t(gr.master)].rate > 0 ? d->out[size_t(gr.master)].rate : d->rate;
            gr.buf.assign(size_t(kMaxBlock) * gr.members.size(), 0.0f);
            if (std::fabs(gr.srcRate - d->rate) > 0.5)
                gr.rs = std::make_unique<Resampler>(int(gr.members.size()), gr.srcRate, d->rate,
                                                    int(Cfg().src.load()), kMaxBlock);
        }
        spec.channels = int(spec.deviceChannels.size());
        // Four latencies of room, at least 2048 frames: 10 ms at 48000 would need only about 1920,
        // so 2048 applies.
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
            // The output stream may already be open here, so the full teardown is needed, not just
            // a reset of inStream.
            AsioStopAll(d);
            return AsioFail(ErrorOf(st), FALSE);
        }
        AsioDev *dev = d;
        const size_t total = size_t(spec.channels);
        // The callback splits each captured block by group. With groups {0, 1} and {3}, total is
        // 3; the first gets columns 0-1 and the second column 2. A paused group is not called, but
        // its columns are still skipped.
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
        // Queues about one latency of silence, at most half the ring, so the device has something
        // to play before AsioUpdate delivers its first block.
        if (vc::PaRing *ring = d->outStream->ring())
            ring->writeSilence(std::min(ring->capacity() / 2, size_t(latency * d->rate) * size_t(d->outStream->channels())));
        if (d->outStream->start() != vc::PaStatus::Ok) {
            AsioStopAll(d);
            return AsioFail(BASS_ERROR_START, FALSE);
        }
        // Started last, once the ring, the groups and mix are all in place.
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
    // Set by hand because FALSE is also a valid answer: the code tells a stopped device from one
    // that isn't open.
    t_asioError = d ? BASS_OK : BASS_ERROR_INIT;
    return d && d->started ? TRUE : FALSE;
}

// Starts qjackctl as a separate process and doesn't wait for it. No device has to be open; a
// missing program or a failed launch gives BASS_ERROR_NOTAVAIL.
BOOL BASS_ASIO_ControlPanel()
{
    const QString panel = QStandardPaths::findExecutable(QStringLiteral("qjackctl"));
    if (panel.isEmpty() || !QProcess::startDetached(panel, {}))
        return AsioFail(BASS_ERROR_NOTAVAIL, FALSE);
    return AsioOk(TRUE);
}

// Works without an open device and without g_lock, as the pointer is atomic.
BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC *proc, void *)
{
    g_asioNotify.store(proc); // the JACK server's rate never changes under a client
    return AsioOk(TRUE);
}
