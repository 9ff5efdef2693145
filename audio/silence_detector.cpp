/*
 * Turns the sample peaks of a channel into a silence alarm and a return event. A DSP callback
 * measures each block and packs both peaks into one atomic value, together with the time of the
 * measurement. A helper thread clears that value once it is too old, and a timer on the detector's
 * own thread reads it and decides. The two sides share only atomics, so the audio callback never
 * waits for a decision. Threshold and duration must be set before the first timer tick.
 */
#include "audio/silence_detector.h"

#include "core/exception.h"
#include "core/utils.h"
#include "platform/winapi/thread.h"

#include <QDebug>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace {
// Atomic because the audio callback, the level thread and the timer all read the clock through it.
std::atomic<int64_t (*)()> GTickSource{&GetTickCountMS};
constexpr int TimerInterval = 1000;
constexpr int64_t StaleAfterMs = 1000;
} // namespace

// ---- level thread ----------------------------------------------------------------------

TSilenceDetectorThrd::TSilenceDetectorThrd(DWORD AChannel) : TSuThread(true), FChannel(AChannel)
{
    FLevDSP = BASS_ChannelSetDSP(FChannel, &TSilenceDetectorThrd::LevelStage, this, 0);
}

TSilenceDetectorThrd::~TSilenceDetectorThrd()
{
    if (Started() && !Finished())
        Stop();
    // The callback holds a bare pointer to this object, so it has to be unhooked before the memory
    // goes away.
    if (FLevDSP)
        BASS_ChannelRemoveDSP(FChannel, FLevDSP);
}

void TSilenceDetectorThrd::Stop()
{
    // The flag is set before the event, so the woken loop sees it at once instead of starting
    // another wait of up to a second.
    Terminate();
    FEvent.SetEvent();
    if (Started())
        WaitFor();
}

void TSilenceDetectorThrd::LevelStage(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *self = static_cast<TSilenceDetectorThrd *>(AUser);
    // Samples are read as interleaved 32-bit floats; an odd last sample counts towards the left
    // peak.
    const float *d = static_cast<const float *>(ABuffer);
    const size_t n = ALength / 4;
    float left = 0, right = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        left = std::max(left, std::fabs(d[i]));
        right = std::max(right, std::fabs(d[i + 1]));
    }
    if (n % 2)
        left = std::max(left, std::fabs(d[n - 1]));
    auto scale = [](float v) { return uint32_t(std::clamp(double(v) * 32768.0, 0.0, 32768.0)); };
    // Both peaks go out in one store, so a reader never mixes two blocks. Peaks of 0.5 left and
    // 1.0 right give 16384 and 32768, stored as 32768 * 65536 + 16384; the clamp keeps each within
    // its 16 bits.
    self->FLev.store(scale(right) * 65536u + scale(left));
    self->FLastUpdate.store(TSilenceDetector::Now());
}

void TSilenceDetectorThrd::CheckLevelAge()
{
    // no audio flowing counts as silence
    if (TSilenceDetector::Now() - FLastUpdate.load() > StaleAfterMs)
        FLev.store(0);
}

void TSilenceDetectorThrd::Execute()
{
    SetThreadName(QStringLiteral("SilenceDetThrd"));
    setpriority(PRIO_PROCESS, 0, 5);
    int pass = 0;
    while (!Terminated()) {
        if (pass % 10 == 0)
            CheckLevelAge();
        ++pass;
        FEvent.WaitFor(1000);
    }
}

// ---- detector ----------------------------------------------------------------------------

void TSilenceDetector::SetTickSource(int64_t (*ASource)())
{
    GTickSource.store(ASource ? ASource : &GetTickCountMS);
}

int64_t TSilenceDetector::Now()
{
    return GTickSource.load()();
}

TSilenceDetector::TSilenceDetector(DWORD AChannel, TSilenceDetectorPlayback *APlayback, QObject *AParent)
    : QObject(AParent), FPlayback(APlayback)
{
    FTimer.setInterval(TimerInterval);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // An exception must not unwind through the event loop; the owner sets both
        // parameters right after creation, so this only reports a programming error.
        try {
            Tick();
        } catch (const Exception &e) {
            qWarning().noquote() << "Silence detector:" << e.Message();
        }
    });
    // The timer can start before the thread object exists, because its timeout arrives through the
    // event loop and not inside this constructor.
    FTimer.start();
    FThread = new TSilenceDetectorThrd(AChannel);
    FThread->Start();
}

TSilenceDetector::~TSilenceDetector()
{
    FTimer.stop();
    // The timer is already stopped, so no tick can reach the thread object while it is shut down
    // and deleted.
    FThread->Stop();
    delete FThread;
}

void TSilenceDetector::Reset()
{
    // Only the running count restarts; a raised alarm stays raised until a tick finds sound.
    FState.SilenceStarted = 0;
}

void TSilenceDetector::Tick()
{
    // -1 and 100.0 are the initial values and stand for "not set", so neither can be used as a
    // real setting.
    if (FDuration == -1 || FThreshold == 100.0)
        throw Exception(QStringLiteral("Required parameter not set."));
    if (FPlayback &&
        (!FPlayback->ExpectedPlaying() || FPlayback->BreakOn() || FPlayback->PauseEntryPlaying()))
        return;
    if (OnBeforeCheck) {
        bool abort = false;
        OnBeforeCheck(abort);
        if (abort)
            return;
    }
    const uint32_t lev = FThread->Level();
    double l = AmplitudeToDB(double(lev & 0xFFFF) / 32768.0);
    double r = AmplitudeToDB(double(lev >> 16) / 32768.0);
    if (!std::isfinite(l) || !std::isfinite(r))
        l = r = 1.0;
    if (FThreshold > l && FThreshold > r) {
        const int64_t now = Now();
        if (FState.SilenceStarted == 0)
            FState.SilenceStarted = now;
        // With a duration of 3000, a first quiet tick at 10000 notes the start, those at 11000 and
        // 12000 return here, and the one at 13000 raises the alarm.
        if (now - FState.SilenceStarted < FDuration)
            return;
        const bool was = FState.IsSilence;
        // The state changes before the event fires, so handlers see the new value; the old one
        // limits the event to the first tick of an alarm.
        FState.IsSilence = true;
        if (!was)
            OnSilence(this);
    } else {
        // One tick that is not quiet is enough to drop the count, and the return event follows
        // only if the alarm had been raised.
        FState.SilenceStarted = 0;
        const bool was = FState.IsSilence;
        FState.IsSilence = false;
        if (was)
            OnReturn(this);
    }
}
