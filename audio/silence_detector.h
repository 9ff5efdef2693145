#pragma once
// Silence detector: raises an alarm when both channels of the watched channel stay below
// a threshold for a set time, and a second event when sound returns. Levels are measured
// by a sample stage on the mixing thread; the decision runs on a one-second timer.
#include "core/suthread.h"
#include "core/services.h"
#include "core/signal.h"
#include "platform/audiolib/audiolib.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

// What the detector asks of the playback it guards.
class TSilenceDetectorPlayback
{
public:
    virtual ~TSilenceDetectorPlayback() = default;
    // The station expects the playback to be playing (it was not stopped on purpose).
    virtual bool ExpectedPlaying() const = 0;
    // The break option (stop after the current track) is on.
    virtual bool BreakOn() const = 0;
    // The current track of the current playlist is a pause entry and the playback state
    // is playing.
    virtual bool PauseEntryPlaying() const = 0;
};

// Measures the watched channel's peaks; clears them when no audio has come for a second.
class TSilenceDetectorThrd : public TSuThread
{
public:
    explicit TSilenceDetectorThrd(DWORD AChannel);
    ~TSilenceDetectorThrd() override;
    void Stop();
    // Left peak in the low 16 bits, right peak in the high 16 bits, each 0 ... 32768.
    uint32_t Level() const { return FLev.load(); }
    // Sets the level to 0 when more than 1000 ms passed since the last measured block.
    void CheckLevelAge();

protected:
    void Execute() override;

private:
    static void LevelStage(HDSP AHandle, DWORD AChannel, void *ABuffer, DWORD ALength, void *AUser);
    DWORD FChannel;
    std::atomic<uint32_t> FLev{0};
    std::atomic<int64_t> FLastUpdate{0};
    HDSP FLevDSP = 0;
    TEvent FEvent;
};

class TSilenceDetector : public QObject, public TSilenceDetectorBase
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TSilenceDetector *Sender)>;
    using TSilenceDetectorBeforeCheckEvent = std::function<void(bool &AAbort)>;
    struct TState
    {
        int64_t SilenceStarted = 0; // tick (ms) when the current silence began; 0 when none
        bool IsSilence = false;     // the alarm is raised
    };

    // APlayback may be null (no alarm is then suppressed).
    TSilenceDetector(DWORD AChannel, TSilenceDetectorPlayback *APlayback, QObject *AParent = nullptr);
    ~TSilenceDetector() override;

    void Reset() override;
    // One decision; raises Exception "Required parameter not set." while the threshold
    // or the duration is missing. The 1000 ms timer calls it.
    void Tick();

    double Threshold() const { return FThreshold; }
    void SetThreshold(double Value) { FThreshold = Value; }
    int32_t Duration() const { return FDuration; }
    void SetDuration(int32_t Value) { FDuration = Value; }
    bool IsSilence() const { return FState.IsSilence; }
    const TState &State() const { return FState; }
    TSilenceDetectorThrd *LevelThread() const { return FThread; }

    vc::SignalOf<TNotifyEvent> OnSilence;
    TSilenceDetectorBeforeCheckEvent OnBeforeCheck;
    vc::SignalOf<TNotifyEvent> OnReturn;

    // The millisecond clock of every detector (GetTickCountMS unless a test sets one).
    static void SetTickSource(int64_t (*ASource)());
    static int64_t Now();

private:
    TState FState;
    QTimer FTimer;
    TSilenceDetectorThrd *FThread = nullptr;
    TSilenceDetectorPlayback *FPlayback;
    double FThreshold = 100.0;
    int32_t FDuration = -1;
};
