#pragma once
// How the engines' audio callbacks reach the main thread, and the shared duration limit
// of a scheduler event. The volume ramps that report through it: audio/engine_ramps.h.
//
// A sync or DSP callback never calls the player: it queues a message for the engine's
// hidden window (QueueEngineMessage). The one message thread "AE_MsgThread" hands the
// messages over one at a time, in the order they were queued, and waits each time until
// the window procedure has run on the window's (main) thread. Queuing never blocks and,
// within a generous preallocated capacity, never allocates.
#include "core/suthread.h"
#include "platform/audiolib/audiolib.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Engine messages (WM_APP based).
constexpr uint32_t WM_ENGINE_MIX = 0x8000;
constexpr uint32_t WM_ENGINE_END = 0x8001;
constexpr uint32_t WM_ENGINE_FADEOUT = 0x8002;
constexpr uint32_t WM_ENGINE_RAMPEND = 0x8003;
constexpr uint32_t WM_ENGINE_VOSTART = 0x8004;
constexpr uint32_t WM_ENGINE_VOEND = 0x8005;
constexpr uint32_t WM_ENGINE_AJSTART = 0x8006;
constexpr uint32_t WM_ENGINE_AJEND = 0x8007;
constexpr uint32_t WM_ENGINE_OUTRO = 0x8008;
constexpr uint32_t WM_ENGINE_SILENCEEND = 0x8009;
constexpr uint32_t WM_ENGINE_PRELOAD = 0x800A;
constexpr uint32_t WM_ENGINE_DURATIONLIMIT = 0x800B;
constexpr uint32_t WM_ENGINE_TIMER = 0x0113; // the watchdog tick

// ---- hidden engine windows ------------------------------------------------------------
// An engine window is a procedure bound to the thread that made it (which runs a Qt event
// loop). Handles are never reused, so a message for a window that is gone is dropped.
using TEngineWndProc = std::function<void(uint32_t AMsg, uint64_t AWParam, int64_t ALParam)>;
uint64_t AllocateEngineWindow(TEngineWndProc AProc);
void DeallocateEngineWindow(uint64_t AWnd);
// Runs the window's procedure on its thread and waits until it has run. On the window's
// own thread it runs at once. False when the window does not exist (or went away before
// the message was handled), or AAbort became true while waiting.
bool SendEngineMessage(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam,
                       const std::atomic<bool> *AAbort = nullptr);

// ---- the message thread -------------------------------------------------------------
struct TMessageItem
{
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    uint64_t Wnd = 0;
};

class TMsgThread : public TSuThread
{
public:
    TMsgThread(); // made suspended
    ~TMsgThread() override;

    // Any thread. Ignored once the thread is terminated.
    void Send(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam);
    // Messages queued or taken and not yet handled.
    int Count() const { return FCount.load() + FCount2.load(); }

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    std::vector<TMessageItem> FList;
    TEvent FEvent;
    std::mutex FSync;
    std::atomic<int> FCount{0};
    std::atomic<int> FCount2{0};
    std::atomic<bool> FStopping{false};
};

// The engines' one message thread (made and started on first use).
TMsgThread *EngineMsgThread();
// Stops and frees the message thread; messages still queued are dropped. Called at exit.
void FinalizeEngineMsgThread();
void QueueEngineMessage(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam);

// ---- duration limit -----------------------------------------------------------------
class TDurationLimitData
{
public:
    TDurationLimitData(int32_t ALimit, int32_t AEventID, uint64_t AWnd);
    int32_t FLimit;   // seconds
    int32_t FEventID;
    uint64_t FWnd;
    std::atomic<bool> FDone{false};
};

// Counts the buffer's duration towards the event's total; past the limit, reports
// WM_ENGINE_DURATIONLIMIT once and starts the total again from 0. user = TDurationLimitData.
void DurationLimitDSP(HDSP handle, DWORD channel, void *buffer, DWORD length, void *user);
// Makes sure the event has a total (so the DSP never allocates). Main thread.
void RegisterDurationEvent(int32_t AEventID);
// Seconds counted for the event so far.
double GetDurationTotal(int32_t AEventID);
void ResetDurationTotals();
