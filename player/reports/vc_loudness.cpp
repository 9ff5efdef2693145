/*
 * Decodes audio files through BASS to work out the gain that brings them to a target level, by
 * loudness or by peak, and to detect their tempo. The normalize queue runs the gain calculation
 * for many files on one low-priority worker and stores the result in each track's Level. The
 * waiting list, the current file name and the stop flag are shared with the callers under FLock,
 * and FWake wakes the worker for new items or the stop. Stopping is final: later additions are
 * ignored.
 */
#include "player/reports/vc_loudness.h"

#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <BPMDetect.h>
#include <ebur128.h>

#include <atomic>
#include <cmath>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vc {

namespace {

// Atomic because the queue's worker sets it for each item while other threads may be measuring.
std::atomic<bool> GPreventClipping{false};

constexpr DWORD BlockBytes = 131072; // 32768 float samples, channels interleaved

// A decoding float stream, freed on every path.
class TDecodeStream
{
public:
    // The decode flag means the data are only read, never played; the float flag makes every
    // sample a float, as Read assumes.
    explicit TDecodeStream(const QString &AFileName)
        : FHandle(BASS_StreamCreateFile(FALSE, AFileName.utf16(), 0, 0,
                                        BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT))
    {
    }
    ~TDecodeStream()
    {
        if (FHandle)
            BASS_StreamFree(FHandle);
    }
    TDecodeStream(const TDecodeStream &) = delete;
    TDecodeStream &operator=(const TDecodeStream &) = delete;
    DWORD Handle() const { return FHandle; }
    explicit operator bool() const { return FHandle != 0; }

    // Samples read into ABuf; 0 at the end of the data or on a read error.
    size_t Read(std::vector<float> &ABuf)
    {
        const DWORD got = BASS_ChannelGetData(FHandle, ABuf.data(), BlockBytes);
        // The error value is the largest DWORD and would otherwise pass as a huge sample count.
        if (got == 0 || got == DWORD(-1))
            return 0;
        return got / sizeof(float);
    }

private:
    DWORD FHandle;
};

// Carries the highest absolute sample on from block to block: the caller passes in the peak so far
// and gets the new one back.
float BlockPeak(const std::vector<float> &ABuf, size_t ACount, float APeak)
{
    for (size_t i = 0; i < ACount; ++i)
        APeak = std::max(APeak, std::fabs(ABuf[i]));
    return APeak;
}

} // namespace

void SetPreventClipping(bool AValue) { GPreventClipping = AValue; }
bool PreventClipping() { return GPreventClipping; }

// Gives the gain in dB as target minus integrated loudness: target -18 and a file at -23 give +5.
// AGain is written only on success, so a caller's value survives failure and abort.
bool MeasureLoudnessGain(const QString &AFileName, double ATarget, double &AGain, const TAbortTest &AAbort)
{
    TDecodeStream s(AFileName);
    if (!s)
        return false;
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(s.Handle(), &info) || info.chans == 0 || info.freq == 0)
        return false;
    ebur128_state *st = ebur128_init(info.chans, info.freq, EBUR128_MODE_I);
    if (!st)
        return false;
    const bool guard = GPreventClipping;
    std::vector<float> buf(BlockBytes / sizeof(float));
    float peak = 0;
    bool ok = true;
    bool aborted = false;
    for (;;) {
        const size_t n = s.Read(buf);
        if (n == 0)
            break;
        if (guard)
            peak = BlockPeak(buf, n, peak);
        // The library counts frames, one sample for each channel: a full block of 32768 samples is
        // 16384 stereo frames.
        if (ebur128_add_frames_float(st, buf.data(), n / info.chans) != EBUR128_SUCCESS) {
            ok = false;
            break;
        }
        if (AAbort && AAbort()) {
            aborted = true;
            break;
        }
    }
    double loudness = 0;
    // A measurement cut short by the abort test is no measurement.
    if (ok && !aborted && ebur128_loudness_global(st, &loudness) != EBUR128_SUCCESS)
        ok = false;
    ebur128_destroy(&st);
    // A silent file has a loudness of minus infinity and ends here without a gain.
    if (!ok || aborted || !std::isfinite(loudness))
        return false;
    double gain = ATarget - loudness;
    // Limits the gain so the loudest sample lands at 1.0. With a gain of +6 dB and a peak of 0.8
    // the result would be about 1.6, so the gain becomes -20*log10(0.8), about +1.9 dB.
    if (guard && peak > 0 && std::pow(10.0, gain / 20.0) * peak > 1.0)
        gain = -20.0 * std::log10(double(peak));
    AGain = gain;
    return true;
}

bool MeasurePeakGain(const QString &AFileName, double ATarget, double &AGain, const TAbortTest &AAbort)
{
    TDecodeStream s(AFileName);
    if (!s)
        return false;
    std::vector<float> buf(BlockBytes / sizeof(float));
    float peak = 0;
    for (;;) {
        const size_t n = s.Read(buf);
        if (n == 0)
            break;
        peak = BlockPeak(buf, n, peak);
        if (AAbort && AAbort())
            return false; // partial: the gain stays as it was
    }
    // Target -1 and a peak of 0.5 (-6.02 dB) give about +5.02 dB. Silence has no peak to relate to
    // and gets 0, still a success.
    AGain = peak > 0 ? ATarget - 20.0 * std::log10(double(peak)) : 0.0;
    return true;
}

bool CalcNormalizeGain(const QString &AFileName, double ATarget, int AMode, double &AGain, const TAbortTest &AAbort)
{
    switch (AMode) {
    case 0:
        return MeasureLoudnessGain(AFileName, ATarget, AGain, AAbort);
    case 1:
        return MeasurePeakGain(AFileName, ATarget, AGain, AAbort);
    default:
        return false;
    }
}

// Needs a known length of at least 60 seconds. A file of 240 seconds or more is analysed from
// second 30 to 240, a shorter one from its start to its end. ATempo changes only on success.
bool DetectBPM(const QString &AFileName, int &ATempo, const TAbortTest &AAbort)
{
    TDecodeStream s(AFileName);
    if (!s)
        return false;
    const DWORD h = s.Handle();
    const QWORD len = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    if (len == QWORD(-1) || len < BASS_ChannelSeconds2Bytes(h, 60.0))
        return false;
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(h, &info) || info.chans == 0 || info.freq == 0)
        return false;
    soundtouch::BPMDetect bpm(int(info.chans), int(info.freq));
    const QWORD end = BASS_ChannelSeconds2Bytes(h, 240.0);
    if (len >= end)
        BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 30.0), BASS_POS_BYTE);
    std::vector<float> buf(BlockBytes / sizeof(float));
    for (;;) {
        const size_t n = s.Read(buf);
        if (n == 0)
            break;
        bpm.inputSamples(buf.data(), int(n / info.chans));
        if (AAbort && AAbort())
            return false;
        // Tested after the block was used, so the analysis may run slightly past the end mark.
        if (BASS_ChannelGetPosition(h, BASS_POS_BYTE) >= end)
            break;
    }
    const float v = bpm.getBpm();
    // Written as a negation so that NaN is rejected too.
    if (!(v > 0) || !std::isfinite(v))
        return false;
    ATempo = int(std::lround(v));
    return true;
}

// ---- the queue ----

TNormalizeQueue::~TNormalizeQueue() { Stop(); }

void TNormalizeQueue::EnsureThread()
{
    // Under FLock: at most one worker, and none once stopped.
    if (!FThrd.joinable() && !FTerminated)
        FThrd = std::thread([this] { Execute(); });
}

// The worker is created on the first addition, while the lock is held; it cannot look at the list
// before all files are in. An empty list still starts the thread.
void TNormalizeQueue::AddToQueue(const QStringList &AList, double ATarget, bool ASkip, bool ARemove)
{
    {
        std::lock_guard l(FLock);
        if (FTerminated)
            return;
        EnsureThread();
        for (const QString &f : AList)
            FList.push_back({f, ATarget, ASkip, ARemove});
    }
    FWake.notify_one();
}

void TNormalizeQueue::AddFile(const QString &AFN, double ANormalizeTarget, bool ASkip, bool ARemove)
{
    AddToQueue({AFN}, ANormalizeTarget, ASkip, ARemove);
}

// Takes the files directly in the folder, without its sub-folders and without looking at their
// type; ProcessItem drops those whose track info cannot be had. A readable folder with no files
// returns true.
bool TNormalizeQueue::AddFolder(const QString &AFolder, double ANormalizeTarget, bool ASkip, bool ARemove)
{
    const QFileInfo fi(AFolder);
    if (AFolder.trimmed().isEmpty() || !fi.isDir() || !fi.isReadable())
        return false;
    const QDir d(AFolder);
    QStringList files;
    const QFileInfoList list = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : list)
        files.append(f.absoluteFilePath());
    if (!files.isEmpty())
        AddToQueue(files, ANormalizeTarget, ASkip, ARemove);
    return true;
}

// Drops only what is waiting; the file being measured is finished.
bool TNormalizeQueue::ClearQueue()
{
    std::lock_guard l(FLock);
    FList.clear();
    return true;
}

int TNormalizeQueue::GetQueueSize()
{
    std::lock_guard l(FLock);
    return int(FList.size());
}

QString TNormalizeQueue::Current()
{
    std::lock_guard l(FLock);
    return FCurrent;
}

// The flag is set under the lock so the worker cannot miss it between its test and its wait.
// Joining happens outside the lock, which the worker needs to see the flag, and is left out when
// the worker itself calls, as a thread cannot join itself.
void TNormalizeQueue::Stop()
{
    {
        std::lock_guard l(FLock);
        FTerminated = true;
        FList.clear();
    }
    FWake.notify_all();
    if (FThrd.joinable() && FThrd.get_id() != std::this_thread::get_id())
        FThrd.join();
}

// Tells whether to stop and also slows the worker: once more than 300 ms have passed since the
// last pause began, it sleeps 50 ms, so roughly a sixth of the time is idle. The wait releases
// FLock, so callers can use the queue meanwhile.
bool TNormalizeQueue::ThrottledIsTerminated()
{
    static QElapsedTimer clock;
    static std::once_flag started;
    std::call_once(started, [] { clock.start(); });
    const int64_t now = clock.elapsed();
    if (now - FLastSleep > 300) {
        FLastSleep = now;
        std::unique_lock l(FLock);
        // The pause ends at once when the queue is stopped.
        FWake.wait_for(l, std::chrono::milliseconds(50), [this] { return FTerminated; });
        return FTerminated;
    }
    std::lock_guard l(FLock);
    return FTerminated;
}

// Returns whether the track info was saved. A Level of 0 counts as not yet normalized: Skip leaves
// files with another value alone, and Remove writes only if there is something to reset.
bool TNormalizeQueue::ProcessItem(const TNormalizeQueueItem &AItem)
{
    TPlaylistEntry e;
    const TTagEditResult r = GetTrackInfo(AItem.FN, e, rfAddInfoOnly, nullptr);
    if (!r.testFlag(TTagEditResultItem::trAdd))
        return false;
    bool stored = false;
    if (AItem.Remove) {
        if (e.Level != 0) {
            e.Level = 0;
            SaveTrackInfo(AItem.FN, e, sfInfoOnly);
            stored = true;
        }
    } else if (!AItem.Skip || e.Level == 0) {
        TSystemIni *sys = SystemIni();
        SetPreventClipping(sys && sys->NormalizePreventClipping);
        double gain = e.Level;
        // The same test serves as the abort check for each block, so a stop ends even a long file
        // early and saves nothing.
        if (!ThrottledIsTerminated() &&
            CalcNormalizeGain(AItem.FN, AItem.Target, sys ? sys->NormalizeType : 0, gain,
                              [this] { return ThrottledIsTerminated(); })) {
            e.Level = gain;
            SaveTrackInfo(AItem.FN, e, sfInfoOnly);
            stored = true;
        }
    }
    return stored;
}

void TNormalizeQueue::Execute()
{
    SetThreadName(QStringLiteral("TNormalizeQueueThrd"));
    // The lowest priority: measuring never takes time from playout.
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 19);
    for (;;) {
        TNormalizeQueueItem item;
        {
            std::unique_lock l(FLock);
            // Cleared before waiting, so an idle queue reports no current file.
            FCurrent.clear();
            FWake.wait(l, [this] { return FTerminated || !FList.empty(); });
            if (FTerminated)
                return;
            item = FList.front();
            FList.pop_front();
            FCurrent = item.FN;
        }
        bool stored = false;
        try {
            stored = ProcessItem(item);
        } catch (...) {
            // A file that cannot be read is skipped; the queue goes on.
        }
        // Called on the worker thread without the lock, so the handler may call the queue; it also
        // runs after a failed file, with stored false.
        if (OnProcessed)
            OnProcessed(item.FN, stored);
    }
}

TNormalizeQueue &NormalizeQueue()
{
    static TNormalizeQueue q;
    return q;
}

void StopNormalizeQueue() { NormalizeQueue().Stop(); }

} // namespace vc
