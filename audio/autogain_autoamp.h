#pragma once
// Automatic gain for tracks without ReplayGain: raises quiet passages toward a target
// level and pulls the gain down as soon as the output reaches it. A sample stage on the
// engine's stream.
#include "core/settingscollections.h"
#include "platform/audiolib/audiolib.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <shared_mutex>

class TPlaybackEngineBass;

// The stage's state; the preset fields are linear amplitudes (delay in seconds).
struct AUTOAMPSTUFF
{
    float multiplier = 0; // current gain factor
    int32_t delay_b = 0;  // adjustment window in bytes of the decoded stream
    int32_t count = 0;    // bytes counted in the current window
    int32_t quiet = 0;    // consecutive sample values below quiet_lev
    float high = 0;       // highest output magnitude in the current window
    float target_lev = 0;
    float quiet_lev = 0;
    float rate = 0;
    float delay = 0;
};
using FX_AUTOAMPPRESET = TAutoAmpPreset;

class TAutoAmp
{
public:
    // One loud value lowers the factor to no less than this share of what it was...
    static constexpr float MaxStepFactor = 0.5f;
    // ...and never below this floor (-20 dB, the pre-scan's lowest gain), so a single
    // click or a preset with a steep rate can never silence a track.
    static constexpr float MultiplierFloor = 0.1f;

    explicit TAutoAmp(TPlaybackEngineBass *AEngine);
    ~TAutoAmp();
    TAutoAmp(const TAutoAmp &) = delete;
    TAutoAmp &operator=(const TAutoAmp &) = delete;

    // Copies the preset into the running state.
    void Update();
    // Attaches the stage (priority 100) unless attached already or the track carries
    // ReplayGain; starts from a gain of 1.0 unless a pre-scan set one.
    void Add();
    void Delete();
    // Sets the starting gain from a quick look at the file (see PrescanGain).
    void Prescan(const QString &AFileName);

    // 1 / (peak of 10 s of audio from 20 s into the file's first 2 MiB), limited to
    // 0.1 ... 14; 1.0 for video files and on any failure.
    static float PrescanGain(const QString &AFileName);
    // Runs the stage over AData (ACount interleaved float values) with AState.
    static void Process(AUTOAMPSTUFF &AState, float *AData, size_t ACount);

    AUTOAMPSTUFF StateData() const;
    bool IsAutoAmp() const { return FIsAutoAmp; }
    FX_AUTOAMPPRESET FPreset{1.0f, 0.035481339f, 0.1f, 1.0f};

private:
    static void Stage(HDSP AHandle, DWORD AChannel, void *ABuffer, DWORD ALength, void *AUser);
    void ResetState();

    std::unique_ptr<AUTOAMPSTUFF> FStateData;
    mutable std::shared_mutex FDataLock;
    TPlaybackEngineBass *FEngine;
    HDSP FhAutoAmp = 0;
    DWORD FStageChan = 0;
    bool FIsAutoAmp = false;
};
