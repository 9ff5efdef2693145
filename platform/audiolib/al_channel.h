#pragma once
// Inside the audio library: the channel base every stream kind derives from,
// the handle table, per-thread errors and the library-wide configuration.
//
// Threads and locks (see README.md):
// - Each channel has one recursive lock, held while it is processed and for
//   short control changes; never across file or network I/O and never while
//   waiting for another thread. A consumer locks before its sources
//   (device → mixer → splitter → source), so the graph's order is the lock order.
// - Sample data between threads goes through SPSC rings (vc::PaRing);
//   single values are atomics.
// - The processing path allocates nothing once a channel is set up: scratch
//   buffers are made when channels are created or joined.
#include "platform/audiolib/audiolib.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vc::al {

class Channel;
class SplitGroup;
using ChannelPtr = std::shared_ptr<Channel>;

// Largest block a channel is asked to produce in one Process call.
constexpr int kMaxBlock = 4096;

// ---- errors ----
int &LastError();
inline void SetError(int code) { LastError() = code; }
template <class T> inline T Fail(int code, T value)
{
    LastError() = code;
    return value;
}
template <class T> inline T Ok(T value)
{
    LastError() = BASS_OK;
    return value;
}

// ---- configuration ----
struct Config
{
    std::atomic<DWORD> buffer{500};
    std::atomic<DWORD> updatePeriod{10};
    std::atomic<DWORD> updateThreads{1};
    std::atomic<DWORD> curveVol{0};
    std::atomic<DWORD> floatDsp{1};
    std::atomic<DWORD> netTimeout{5000};
    std::atomic<DWORD> netBuffer{5000};
    std::atomic<DWORD> netPrebuf{75};
    std::atomic<DWORD> netPlaylist{0};
    std::atomic<DWORD> netReadTimeout{0};
    std::atomic<DWORD> castTimeout{5000};
    std::atomic<DWORD> src{2};
    std::atomic<DWORD> splitBuffer{2000};
    std::atomic<DWORD> devDefault{0};
    std::atomic<DWORD> devNonstop{0};
    std::atomic<DWORD> asyncFileBuffer{65536};
    std::atomic<DWORD> recWasapi{0};
    std::atomic<DWORD> unicode{0};
    std::atomic<DWORD> mfDisable{0};
    std::atomic<DWORD> mfVideo{0};
    std::atomic<DWORD> noRamp{0};
    std::atomic<DWORD> devBuffer{30};
    std::atomic<DWORD> devPeriod{10};
    // pointer options, under their own lock
    std::mutex textLock;
    std::string agent;
    std::string proxy;
    bool proxySet = false;
    std::string midiFont;
    std::string castProxy;
    bool castProxySet = false;
};
Config &Cfg();

// ---- threads ----
// True on a device update thread: sources must not wait for worker threads
// there; a source without data stalls (gives silence, keeps its position).
bool &RealtimeThread();
// Where the data being processed will be heard (for syncs without MIXTIME):
// the device and its frame counter at the start of the block; -1 = now.
struct HeardAt
{
    int device = -1;
    int64_t frame = 0;
};
HeardAt &CurrentHeardAt();

// ---- syncs, DSPs ----
struct SyncEntry
{
    HSYNC handle = 0;
    DWORD type = 0;      // base type, without MIXTIME/ONETIME/THREAD
    DWORD flags = 0;     // MIXTIME/ONETIME
    int64_t posFrame = 0; // POS: the frame it fires at
    SYNCPROC *proc = nullptr;
    void *user = nullptr;
    bool removed = false;
};

// An effect processor behind BASS_ChannelSetFX.
class FxProcessor
{
public:
    virtual ~FxProcessor() = default;
    virtual void Process(float *buf, int frames) = 0;
    virtual bool SetParams(const void *params) = 0;
    virtual bool GetParams(void *params) = 0;
    virtual void Reset() = 0;
};

struct DspEntry
{
    DWORD handle = 0;
    int priority = 0;
    uint64_t order = 0; // insertion order among equal priorities
    DSPPROC *proc = nullptr; // a caller's DSP
    void *user = nullptr;
    std::shared_ptr<FxProcessor> fx; // or an effect
    DWORD fxType = 0;
    bool removed = false;
};

// ---- attribute slides ----
struct Slide
{
    bool active = false;
    float from = 0, to = 0;
    int64_t total = 0; // frames
    int64_t done = 0;
    bool stopAtEnd = false; // volume slide to -1
};

// ---- channels ----
enum class Kind { File, Url, User, Push, Dummy, Mixer, Split, Tempo, Record, DeviceOut };

class Mixer;
struct MixSource;

// The mixer a channel belongs to. Set by the mixer under its own lock but
// read from any thread before any channel lock is taken, so it has a leaf
// lock of its own (held for the pointer copy only).
class MixerLink
{
public:
    std::shared_ptr<Channel> lock() const
    {
        std::lock_guard g(m_lock);
        return m_ptr.lock();
    }
    bool expired() const
    {
        std::lock_guard g(m_lock);
        return m_ptr.expired();
    }
    void reset()
    {
        std::lock_guard g(m_lock);
        m_ptr.reset();
    }
    MixerLink &operator=(const std::shared_ptr<Channel> &p)
    {
        std::lock_guard g(m_lock);
        m_ptr = p;
        return *this;
    }

private:
    mutable std::mutex m_lock;
    std::weak_ptr<Channel> m_ptr;
};

class Channel : public std::enable_shared_from_this<Channel>
{
public:
    Channel(Kind kind, DWORD freq, DWORD chans, DWORD flags, DWORD ctype);
    virtual ~Channel();

    Kind kind;
    DWORD handle = 0;
    DWORD freq;
    DWORD chans;
    std::atomic<DWORD> flags;
    DWORD ctype;
    DWORD origres = 0;
    int device = 0;
    int bytesPerSample; // of the channel's own format: 4, 2 or 1
    std::string fileName; // as given, for BASS_CHANNELINFO (UTF-8 or raw UTF-16 bytes)

    std::recursive_mutex lock;

    // ---- provided by each kind (called under lock) ----
    // Produces up to frames float frames into out. Returns how many; sets
    // ended when the source has no more data ever. Fewer frames without
    // ended means "nothing more just now" (a stall).
    virtual int ReadSource(float *out, int frames, bool &ended) = 0;
    // Frames that can be produced now without waiting; -1 when unlimited.
    virtual int64_t Available() { return -1; }
    // Length in frames of the channel's own timeline; -1 when unknown.
    virtual int64_t LengthFrames() { return -1; }
    // Moves the source to frame (exact). Called without the lock held;
    // implementations lock as they need. Returns false with an error set.
    virtual bool SeekFrames(int64_t frame, DWORD mode);
    virtual bool CanSeek() const { return false; }
    // Releases worker threads and outside resources before the channel goes.
    virtual void Shutdown() {}
    // Extra bytes of stream buffers the channel holds (ring, decoder scratch).
    virtual int64_t BufferBytes() { return 0; }
    virtual const char *Tags(DWORD) { return nullptr; }
    // This channel became a source of another (a mixer, including a device's,
    // a splitter or a tempo stream): it may be pulled by a real-time thread.
    virtual void Attached() {}
    // How the position moves when frames came out (a tempo stream counts in
    // its source's frames), and how many output frames reach a position.
    virtual void AdvancePos(int produced) { pos += produced; }
    virtual int64_t FramesUntil(int64_t target) { return target - pos; }
    virtual QWORD FilePosition(DWORD) { return QWORD(-1); }

    // ---- the processing pipeline ----
    // Reads from the source in pieces cut at POS syncs, fires syncs, runs
    // DSPs and effects, feeds splitters and, with applyVolume, applies the
    // volume/pan attributes and their slides (what a mixer or device does).
    int Process(float *out, int frames, bool applyVolume);

    // position of the next sample to be produced, in frames
    int64_t pos = 0;
    // read without the lock by the mixer, splitter or tempo stream that pulls this one
    std::atomic<bool> ended{false};
    bool endFired = false;
    int64_t lastSyncPos = -1; // POS syncs at this frame have fired
    bool stalled = false;    // last Process produced less than asked without ending

    // syncs and DSPs, changed under lock
    std::vector<SyncEntry> syncs;
    std::vector<DspEntry> dsps;
    void SortDsps();
    void FireSyncs(DWORD type, DWORD data);
    void FirePosSyncs();
    void FireSync(SyncEntry &s, DWORD data);
    void CompactSyncs();

    // attributes
    float vol = 1.0f;
    float pan = 0.0f;
    Slide volSlide;
    Slide panSlide;
    float tempo = 0, tempoPitch = 0, tempoFreq = 0;
    // a volume slide to -1 finished: the consumer stops the channel (read without the lock)
    std::atomic<bool> slideStop{false};
    void ApplyVolume(float *buf, int frames);
    bool HasUnityVolume() const { return !volSlide.active && !panSlide.active && vol == 1.0f && pan == 0.0f; }

    // splitters reading this channel
    std::shared_ptr<SplitGroup> splitGroup;

    // the mixer this channel is a source of (weak: mixers own their sources)
    MixerLink mixer;
    // playing on a device (the device's output mixer holds it)
    std::atomic<bool> playing{false};

    std::atomic<bool> freed{false};

    // conversions between the channel's byte positions and frames
    int64_t BytesPerFrame() const { return int64_t(chans) * bytesPerSample; }
    int64_t BytesToFrames(QWORD bytes) const { return int64_t(bytes / QWORD(BytesPerFrame())); }
    QWORD FramesToBytes(int64_t frames) const { return QWORD(frames) * QWORD(BytesPerFrame()); }

    // scratch for format conversion and DSP (made at creation)
    std::vector<float> scratch;
};

// ---- handle table ----
DWORD Register(const ChannelPtr &ch);
ChannelPtr Find(DWORD handle); // sets BASS_ERROR_HANDLE when absent
ChannelPtr FindQuiet(DWORD handle);
size_t HandleCount();
DWORD NewSubHandle(); // handles of syncs, DSPs and effects
// Frees a channel now: leaves its mixer/device, fires FREE syncs, shuts it down.
bool FreeChannel(const ChannelPtr &ch);
// Frees a channel later on the service thread (from a processing thread).
void FreeDeferred(const ChannelPtr &ch);

// ---- service thread: sync delivery and deferred frees ----
struct SyncEvent
{
    SYNCPROC *proc = nullptr;
    void *user = nullptr;
    HSYNC sync = 0;
    DWORD channel = 0;
    DWORD data = 0;
    HeardAt heard;
};
void QueueSync(const SyncEvent &ev);
// Delivers every queued sync and deferred free now, on the calling thread
// (the manual clock does this so tests are deterministic); in automatic
// mode waits until the service thread has delivered what was queued.
void DrainService();
bool ManualMode();
void SetManualMode(bool on);

// Played frame counter of a device, for "when heard" sync delivery.
int64_t DevicePlayedFrames(int device);

// ---- sample format helpers ----
void ToFloat(const void *src, float *dst, size_t samples, int bytesPerSample);
void FromFloat(const float *src, void *dst, size_t samples, int bytesPerSample);
int BytesPerSampleOf(DWORD flags);

// Volume curve: BASS_CONFIG_CURVE_VOL makes attribute values logarithmic.
float CurveVolume(float v);

} // namespace vc::al
