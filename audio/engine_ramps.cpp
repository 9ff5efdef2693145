#include "audio/engine_ramps.h"

#include <algorithm>
#include <cmath>

namespace {
std::atomic<uint64_t> GNextRampId{1};
}

TSliderDSPData::TSliderDSPData(double AStart, int ADuration, bool AReverse, uint64_t AWnd, uint32_t AChan,
                               const BASS_CHANNELINFO &AChanInfo, TCrossfadeCurveShape ACurve, bool AHeld,
                               int64_t AElapsed)
    : FHeld(AHeld), FId(GNextRampId.fetch_add(1))
{
    if (AChanInfo.freq == 0)
        return; // inert: no DSP
    StopOnFadeOutEnd = true;
    FValue = AStart;
    FStartValue = AStart;
    FReverse = AReverse;
    const double fc = double(AChanInfo.freq) * 1000.0 * double(AChanInfo.chans);
    FFrames = fc != 0 ? int64_t(std::llround(ADuration / 1000.0 * AChanInfo.freq * AChanInfo.chans)) : 1;
    FFrames = std::max<int64_t>(FFrames, 1);
    FCurve = ACurve;
    if (FCurve == TCrossfadeCurveShape::csLine)
        FStep = AReverse ? -(AStart / double(FFrames)) : (1.0 - AStart) / double(FFrames);
    else
        FStep = 1.0 / double(FFrames);
    if (AElapsed > 0) {
        FCurFrame = AElapsed;
        FValue = ValueAt(FCurFrame);
    }
    FWnd = AWnd;
    FChan = AChan;
    FDSPHandle = BASS_ChannelSetDSP(AChan, &TSliderDSPData::CALLBACK_DSP, this, 1);
}

TSliderDSPData::~TSliderDSPData()
{
    Stop();
}

void TSliderDSPData::Stop()
{
    if (Active()) {
        BASS_ChannelRemoveDSP(FChan, FDSPHandle);
        FDSPHandle = 0;
    }
}

void TSliderDSPData::Detach()
{
    FChan = 0;
    FDSPHandle = 0;
}

void TSliderDSPData::CALLBACK_DSP(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    static_cast<TSliderDSPData *>(user)->Process(static_cast<float *>(buffer), int(length / sizeof(float)));
}

void TSliderDSPData::Process(float *ABuf, int ACount)
{
    if (FHeld.load(std::memory_order_relaxed)) {
        if (FStartValue != 1.0)
            for (int i = 0; i < ACount; ++i)
                ABuf[i] = float(ABuf[i] * FStartValue);
        return;
    }
    if (FDone.load(std::memory_order_relaxed)) {
        // A finished fade-out keeps its channel silent until the main thread has stopped
        // or paused it; a finished fade-in leaves the audio alone.
        const float v = float(FValue.load(std::memory_order_relaxed));
        if (v != 1.0f)
            for (int i = 0; i < ACount; ++i)
                ABuf[i] *= v;
        return;
    }
    double v = FValue.load(std::memory_order_relaxed);
    bool doneNow = false;
    if (!FReverse && v >= 1.0) {
        v = 1.0;
        doneNow = true;
    } else if (FReverse && v <= 0.0) {
        v = 0.0;
        doneNow = true;
    } else if (FCurFrame > FFrames) {
        v = FReverse ? 0.0 : 1.0;
        doneNow = true;
    }
    if (doneNow) {
        FValue.store(v, std::memory_order_relaxed);
        FDone.store(true, std::memory_order_relaxed);
        for (int i = 0; i < ACount; ++i)
            ABuf[i] = float(ABuf[i] * v);
        if (FWnd)
            QueueEngineMessage(FWnd, WM_ENGINE_RAMPEND, FId, 0);
        return;
    }
    if (ACount <= 0)
        return;
    // v is the value at FCurFrame; each later sample gets the value at its own frame, the
    // curve chosen once a block rather than once a sample
    ABuf[0] = float(ABuf[0] * v);
    const int64_t f0 = FCurFrame;
    const double fi = double(f0 + 1); // the frames as doubles, counted up exactly
    switch (FCurve) {
    case TCrossfadeCurveShape::csLine:
        ApplyCurve<TCrossfadeCurveShape::csLine, false>(ABuf, ACount, fi);
        break;
    case TCrossfadeCurveShape::csParabolaDown:
        if (FReverse)
            ApplyCurve<TCrossfadeCurveShape::csParabolaDown, true>(ABuf, ACount, fi);
        else
            ApplyCurve<TCrossfadeCurveShape::csParabolaDown, false>(ABuf, ACount, fi);
        break;
    case TCrossfadeCurveShape::csParabolaUp:
        if (FReverse)
            ApplyCurve<TCrossfadeCurveShape::csParabolaUp, true>(ABuf, ACount, fi);
        else
            ApplyCurve<TCrossfadeCurveShape::csParabolaUp, false>(ABuf, ACount, fi);
        break;
    }
    FCurFrame = f0 + ACount;
    v = ValueAt(FCurFrame);
    FValue.store(v, std::memory_order_relaxed);
}

template <TCrossfadeCurveShape C, bool R> inline double TSliderDSPData::CurveAt(double AFrame) const
{
    const double a = FStartValue;
    // Past its last sample the ramp holds its end value (a parabola would turn back).
    const double sn = std::min(FStep * AFrame, C == TCrossfadeCurveShape::csLine ? 1e300 : 1.0);
    double v = a;
    if constexpr (C == TCrossfadeCurveShape::csLine) {
        v = a + sn;
    } else if constexpr (C == TCrossfadeCurveShape::csParabolaDown) {
        v = R ? a - a * sn * sn : 1.0 - (1.0 - a) * (sn - 1.0) * (sn - 1.0);
    } else {
        if constexpr (R) {
            const double t = std::min(std::max(sn, 0.0), 1.0) - 1.0;
            v = a * t * t;
        } else {
            v = a + (1.0 - a) * sn * sn;
        }
    }
    return std::clamp(v, 0.0, 1.0);
}

template <TCrossfadeCurveShape C, bool R> void TSliderDSPData::ApplyCurve(float *ABuf, int ACount, double AFrame) const
{
    for (int i = 1; i < ACount; ++i)
        ABuf[i] = float(ABuf[i] * CurveAt<C, R>(AFrame + double(i - 1)));
}

double TSliderDSPData::ValueAt(int64_t AFrame) const
{
    const double f = double(AFrame);
    switch (FCurve) {
    case TCrossfadeCurveShape::csParabolaDown:
        return FReverse ? CurveAt<TCrossfadeCurveShape::csParabolaDown, true>(f)
                        : CurveAt<TCrossfadeCurveShape::csParabolaDown, false>(f);
    case TCrossfadeCurveShape::csParabolaUp:
        return FReverse ? CurveAt<TCrossfadeCurveShape::csParabolaUp, true>(f)
                        : CurveAt<TCrossfadeCurveShape::csParabolaUp, false>(f);
    default:
        return CurveAt<TCrossfadeCurveShape::csLine, false>(f);
    }
}
