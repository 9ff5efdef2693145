#pragma once
// The level meters and the spectrum: one worker thread taps the main mix (or a line input)
// through a decoding mixer of its own on the no-sound device, measures every 33 ms and hands
// the numbers that changed to the main thread, where the window's meters and now-playing bar read them.
// The audio path is never driven by it: the main and microphone mixers are read through
// slave splitters, which only see what the outputs already pulled.
#include "core/services.h" // TNPVisMode, TNPVisSource
#include "core/signal.h"
#include "core/suthread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TAudio;
class TSuInput;

namespace vc {

// What the meters and the spectrum show; main thread only. The hand-overs fill it while a
// window is attached and do nothing otherwise.
struct TVisValues
{
    bool WindowAttached = false;
    float LevelL = 0;
    float LevelR = 0;
    // At most 512 magnitudes, each capped at 5.0.
    std::vector<float> FFT;
    // The now-playing bar's display mode; the spectrum is measured only in visSpectrum.
    TNPVisMode BarMode = TNPVisMode::visNone;
    // Set by the window: its meters and its spectrum were at rest (no bar still falling)
    // when the last hand-over reached them. While they are, unchanged numbers are not
    // handed over; a falling bar needs the hand-overs that drive its fall.
    std::atomic<bool> LevelsAtRest{false};
    std::atomic<bool> SpectrumAtRest{false};
    vc::Signal<> OnLevels;   // after a level hand-over
    vc::Signal<> OnSpectrum; // after a complete spectrum hand-over: repaint

    // Levels and spectrum to zero (no stale level stays on screen).
    void Reset();
};
TVisValues &VisValues();

// The spectrum request for a main mixer's rate and the number of values it gives.
struct TVisFFTSize
{
    uint32_t Request;
    int Values;
};
TVisFFTSize VisFFTSize(uint32_t ARate);

// The most spectrum values the bar takes, and the most a magnitude shows.
constexpr int VisMaxBarValues = 512;
constexpr float VisMaxMagnitude = 5.0f;

class TVisTimer : public TSuThread
{
public:
    // Made suspended; binds a line input's channel when ASource names one.
    TVisTimer(TAudio *AAudio, TNPVisSource ASource);
    ~TVisTimer() override;

    // Written by the worker, read by the hand-overs while the worker waits for them.
    std::vector<float> Levels;
    std::vector<float> FFTData;
    // Copies refreshed by the level hand-over (the worker waits meanwhile).
    bool LocalMuteState = false;
    TNPVisMode VisModeState = TNPVisMode::visNone;

    // Waits for sound begun, and those that sound ended before their time.
    std::atomic<int> QuietWaits{0};
    std::atomic<int> SoundWakes{0};

    // The mixing thread's look at each block of the main mix: wakes a worker that waits
    // for sound.
    void SawBlock(const float *AData, size_t ACount);

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    // Between ticks: the tick's time, or, while nothing sounds and the meters and the
    // spectrum are at rest, until the mix has sound again (a state refresh still comes
    // every few ticks).
    void WaitTick(bool AQuiet);

    void LevelHandOver();
    void SpectrumHandOver();
    void BothHandOver();
    bool HandOver(void (TVisTimer::*AProc)());

    TAudio *FAudio;
    TSuInput *FLine = nullptr;
    uint32_t FSrcChan = 0;
    // Blocks of the main mix with sound in them, counted by SawBlock.
    std::atomic<uint64_t> FSoundBlocks{0};
    std::atomic<bool> FWaitingForSound{false};
    std::mutex FWakeLock;
    std::condition_variable FWake;
};

// Main thread. Start stops a running thread first; Stop never waits for the worker.
void StartVisUpdate();
void StopVisUpdate();
void SetVisRMSMode(bool ARMS);
// The running thread, or null.
TVisTimer *VisTimer();

// Paces the loop: the default sleeps 33 ms. Tests step the loop by hand through it. Set it
// only while no meter thread runs.
using TVisTickWait = std::function<void(const TVisTimer &)>;
void SetVisTickWait(TVisTickWait AWait);

} // namespace vc
