#pragma once
// The volume ramps the engines put on their streams: a DSP per ramp that scales the audio
// along a fade curve and tells the engine's window once when it reaches its end.
#include "audio/engine_msgthread.h"
#include "core/settingbases.h"
#include "platform/audiolib/audiolib.h"

#include <atomic>
#include <cstdint>

// A volume ramp run as a DSP on a channel. It counts single float samples across all
// channels. When it reaches its end value it multiplies that buffer by the end value and
// queues WM_ENGINE_RAMPEND (WParam = Id) for Wnd once; later buffers are left alone.
class TSliderDSPData
{
public:
    // AHeld: made ahead, the ramp leaves the audio at its start value until Release.
    // AElapsed: samples (across channels) of its course already behind it: a start inside
    // the fade goes on from the value the whole ramp has there.
    TSliderDSPData(double AStart, int ADuration, bool AReverse, uint64_t AWnd, uint32_t AChan,
                   const BASS_CHANNELINFO &AChanInfo, TCrossfadeCurveShape ACurve, bool AHeld = false,
                   int64_t AElapsed = 0);
    ~TSliderDSPData();
    TSliderDSPData(const TSliderDSPData &) = delete;
    TSliderDSPData &operator=(const TSliderDSPData &) = delete;

    bool Active() const { return FChan != 0 && FDSPHandle != 0; }
    // Takes the DSP off its channel.
    void Stop();
    // Any thread (a MIXTIME sync at the ramp's point): the ramp runs from the next sample.
    void Release() { FHeld.store(false, std::memory_order_relaxed); }
    bool Held() const { return FHeld.load(std::memory_order_relaxed); }
    // Forgets the channel (it was freed); the ramp no longer counts as active.
    void Detach();

    double Value() const { return FValue.load(std::memory_order_relaxed); }
    bool Done() const { return FDone.load(std::memory_order_relaxed); }
    bool Reverse() const { return FReverse; }
    int64_t Frames() const { return FFrames; }
    double Step() const { return FStep; }
    uint32_t Chan() const { return FChan; }
    // Unique for the life of the process; the ramp-end message carries it.
    uint64_t Id() const { return FId; }

    // A finished falling ramp ends the item (true) or pauses its channel (false).
    bool StopOnFadeOutEnd = true;

    static void CALLBACK_DSP(HDSP handle, DWORD channel, void *buffer, DWORD length, void *user);

private:
    void Process(float *ABuf, int ACount);
    // The value after AFrame samples of the course.
    double ValueAt(int64_t AFrame) const;
    template <TCrossfadeCurveShape C, bool R> double CurveAt(double AFrame) const;
    // Samples 1 ... ACount-1 of a block, sample 1 at frame AFrame of the course.
    template <TCrossfadeCurveShape C, bool R> void ApplyCurve(float *ABuf, int ACount, double AFrame) const;

    double FStep = 0;
    HDSP FDSPHandle = 0;
    uint32_t FChan = 0;
    int64_t FCurFrame = 0;
    int64_t FFrames = 1;
    double FStartValue = 0;
    TCrossfadeCurveShape FCurve = TCrossfadeCurveShape::csLine;
    std::atomic<bool> FDone{false};
    std::atomic<bool> FHeld{false};
    std::atomic<double> FValue{0};
    bool FReverse = false;
    uint64_t FWnd = 0;
    uint64_t FId = 0;
};
