#pragma once
// The live microphone: microphone input 0 of the audio engine into its microphone mixer,
// with an optional voice gate (the channel opens while the presenter speaks and the music
// is ducked meanwhile) and an optional looping music bed under it.
//
//   Microphone->SetWnd(VcWndProc->Handle());     // gets WM_APP+0xD7, wParam 1 open / 0 closed
//   if (!Microphone->Start()) ...                // no microphone input
//   Microphone->StartAsync([](bool AOk) { ... }); // the window's way: never waits for the input
//   Microphone->Stop();
//
// Start, StartAsync, Stop and UpdateBedState run on the main thread; StartAsync opens the
// input on the microphone's own opener thread and finishes queued on the main thread. The gate and the bed's gain run on
// the audio library's mixing thread: they share only atomics with the main thread and hand
// the gate's decision over through an eventfd, so that thread never allocates, locks or
// waits for the main thread.
#include "audio/suinput.h"
#include "core/services.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_wndproc.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TAudio;
class TSystemIni;
class TPlayback;
class QSocketNotifier;
class QThreadPool;

using TMicStateCallback = std::function<void(bool AOn)>;

class TMicrophone : public TMicrophoneBase
{
public:
    // AAudio nil: the player's engine (Audio) at each call; AMainPlayback nil: the player's
    // main playback. Main thread.
    explicit TMicrophone(TAudio *AAudio = nullptr, TPlayback *AMainPlayback = nullptr);
    ~TMicrophone() override;
    TMicrophone(const TMicrophone &) = delete;
    TMicrophone &operator=(const TMicrophone &) = delete;

    // Opens the microphone; false when there is no microphone input or its channel could
    // not be made.
    bool Start();
    // Start without waiting for the input: it opens on the opener thread, and once it has,
    // the microphone is switched on the main thread and ADone runs there with the result.
    // A Stop or another start before that cancels it: ADone never runs and the channel is
    // closed as it arrives.
    void StartAsync(std::function<void(bool AStarted)> ADone);
    // A StartAsync is waiting for its input.
    bool Starting() const { return FStarting; }
    // Opens not yet come back, those given up included (tests wait for them).
    int OpensPending() const { return FOpensPending; }
    // Tests: runs on the opener thread just before the input opens (a slow device).
    static void SetOpenHook(std::function<void()> AHook);
    // Closes the microphone and fades its bed out.
    void Stop();
    void UpdateBedState(bool AMusicPlaying) override;

    HWND Wnd() const { return FWnd; }
    void SetWnd(HWND AValue) { FWnd = AValue; }
    const TMicStateCallback &StateCallback() const { return FStateCallback; }
    void SetStateCallback(TMicStateCallback AValue) { FStateCallback = std::move(AValue); }

    // The microphone is on; with the voice gate, whether the gate is open.
    bool Active() const { return FActive.load(std::memory_order_acquire); }
    uint32_t MicChan() const { return FMicChan; }
    uint32_t BedChan() const { return FBedChan; }
    bool BedState() const { return FBedState; }

    // The gate's millisecond clock: monotonic, counting through suspend. Tests drive it.
    using TTickFunc = int64_t (*)();
    void SetClock(TTickFunc AClock) { FClock.store(AClock ? AClock : DefaultClock()); }
    static TTickFunc DefaultClock();

    // The gain (a factor) of a bed level in dB: clamped to -50 .. 50 dB.
    static float BedGain(double ALevelDb);

private:
    TAudio *Engine() const;
    // The engine's settings (the player's system settings).
    const TSystemIni *Settings() const;
    void StopMic();
    // Start's halves around the opening of the input.
    TSuInput *PrepareStart();
    bool FinishStart(TSuInput *AInput, uint32_t AChan);
    void StartBed();
    void StopBed();
    void DeliverGate();
    // One block of the microphone channel (mixing thread).
    void Gate(uint32_t AChannel, const float *ASamples, size_t ACount);
    friend struct TMicrophoneDSP;

    TAudio *FAudio = nullptr;
    TPlayback *FMainPlayback = nullptr;
    std::atomic<bool> FActive{false};
    uint32_t FMicChan = 0;
    uint32_t FBedChan = 0;
    // Written by the gate on the mixing thread, reset by Start while no gate runs.
    int64_t FSilenceStart = 0;
    int64_t FSoundStart = 0;
    HWND FWnd = 0;
    TMicStateCallback FStateCallback;
    bool FBedState = true;
    std::atomic<TTickFunc> FClock;

    // Gate settings, copied on Start so the mixing thread reads no settings object.
    std::atomic<float> FThreshold{1.0f};
    std::atomic<int32_t> FAttackMs{50};
    std::atomic<int32_t> FReleaseMs{300};
    std::atomic<int32_t> FFadeInMs{50};
    std::atomic<int32_t> FFadeOutMs{75};
    // The gate's last decision not yet handed to the window: 0 none, 2 closed, 3 open.
    std::atomic<int> FGateEvent{0};
    int FEventFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    // One opener at a time, so an open given up is closed before the next one starts.
    std::unique_ptr<QThreadPool> FOpener;
    // Which start a queued result belongs to; Start and Stop move it on.
    uint64_t FStartGen = 0;
    bool FStarting = false;
    int FOpensPending = 0;
    // Channels opened whose result the main thread has not taken yet (the opener thread adds).
    struct TUnclaimed
    {
        TSuInputRef Input;
        uint32_t Chan = 0;
    };
    std::mutex FUnclaimedLock;
    std::vector<TUnclaimed> FUnclaimed;
    void Claim(uint32_t AChan);
    // Guards results queued to the main thread after the microphone is gone.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The player's microphone; made and freed by the program with the data module.
extern TMicrophone *Microphone;
