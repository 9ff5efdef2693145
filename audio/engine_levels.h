#pragma once
// The level set every playback engine carries (combined into one sample factor that the
// engine's gain DSP applies), and the music bed under an engine.
//
// The components are written on the main thread and read by the audio threads. The
// sample factor the DSP needs is kept ready in an atomic, so the audio thread never waits
// on the components' lock.
#include "core/signal.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>

class TPreampValues
{
public:
    // Index of each component.
    enum : int { piGain = 0, piMic = 1, piFileType = 2, piReplayGain = 3, piTagLevel = 4, piSegueLevel = 5,
                 piVolume = 6, piGain2 = 7 };

    TPreampValues();
    TPreampValues(const TPreampValues &) = delete;
    TPreampValues &operator=(const TPreampValues &) = delete;

    // 0 for an index outside 0..7.
    double GetByIndex(int AIndex) const;
    // Other indexes store nothing; OnChange fires in every case, outside the lock.
    void SetByIndex(int AIndex, double AValue);
    bool GetMute() const;
    // Does not fire OnChange.
    void SetMute(bool Value);

    double Gain() const { return GetByIndex(piGain); }
    double Mic() const { return GetByIndex(piMic); }
    double FileType() const { return GetByIndex(piFileType); }
    double ReplayGain() const { return GetByIndex(piReplayGain); }
    double TagLevel() const { return GetByIndex(piTagLevel); }
    double SegueLevel() const { return GetByIndex(piSegueLevel); }
    double Volume() const { return GetByIndex(piVolume); }
    double Gain2() const { return GetByIndex(piGain2); }

    // Sum of the dB components (volume and mute left out).
    double GetLevel() const;
    // -(ReplayGain + TagLevel + SegueLevel): what a stream mixed into the track must undo.
    double GetLevelForMixed() const;
    // "G%.0f/M%.0f/F%.0f/R%.0f/T%.0f/S%.0f/g%.0f/V%.0f"
    QString GetLevelStr() const;
    // The linear factor for every sample. Lock-free; safe on audio threads.
    double GetSampleMultiplier() const { return FMultiplier.load(std::memory_order_relaxed); }

    vc::SignalOf<void()> OnChange;

private:
    double ComputeMultiplier() const; // under the lock
    void Refresh();                   // under the write lock

    mutable std::shared_mutex FSync;
    double FGain = 0, FMic = 0, FFileType = 0, FReplayGain = 0, FTagLevel = 0, FSegueLevel = 0;
    bool FMute = false;
    double FVolume = 100.0;
    double FGain2 = 0;
    std::atomic<double> FMultiplier{1.0};
};

// The music bed of an engine: a second channel mixed under the item.
class TPlaybackBed
{
public:
    bool Enabled = false;
    QString FN;
    double Level = 0.0; // dB
    bool IsVTBed = false;
    bool IsMuted = false;
    uint32_t Chan = 0; // set by the engine once the bed plays
    // Set by the mixing thread when it brought the silent bed in already (where the item
    // before ended); whoever fades it in next takes the flag instead.
    std::shared_ptr<std::atomic<bool>> BroughtIn = std::make_shared<std::atomic<bool>>(false);

    // Slides the bed's volume to 1 (0) over AMs.
    void FadeIn(int AMs);
    void FadeOut(int AMs);
};
