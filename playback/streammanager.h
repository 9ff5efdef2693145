#pragma once
// Between a playback and its engines: the stream manager owns the engines (the playing
// main stream first, older ones still fading or ended behind it), creates each with the
// playback's levels, throws finished ones away and keeps the voice-track levels and the
// microphone bed in step; the volume slider ramps one level over audio-clock time.
#include "audio/engine_base.h"
#include "core/signal.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class TTrackData;

class IPlaybackController;

using TStreamEngineGetStreamTypeEvent = std::function<void(const QString &AFN, TPlaybackEngineClass &AType)>;

class TStreamManager
{
public:
    // At most this many engines are kept; the oldest beyond it are faded out.
    static constexpr int MaxEngines = 10;

    TStreamManager(uint32_t AMixer, uint32_t AMixerNoDSP);
    ~TStreamManager();
    TStreamManager(const TStreamManager &) = delete;
    TStreamManager &operator=(const TStreamManager &) = delete;

    // The engine for the playback's next main stream, initialised and at the front.
    // AScanned: the scan of AFN just made, whose open stream the engine plays from.
    TPlaybackEngine *NewStream(const QString &AFN, bool ANoDSP, double ATimeStretch, TTrackData *AScanned = nullptr);
    // An engine outside the list for callers outside the playlist logic; the caller owns it.
    std::unique_ptr<TPlaybackEngine> NewSimpleStream(const QString &AFN, uint32_t AMixer, uint64_t AWnd);
    // A new engine of the right class with the playback's levels, not in the list.
    std::unique_ptr<TPlaybackEngine> CreateEngine(const QString &AFN, bool ANoDSP);
    // Puts an engine (a preloaded one) at the front, with the playback's levels.
    void InsertFront(std::unique_ptr<TPlaybackEngine> AEngine);
    void ApplyLevels(TPlaybackEngine *AEngine) const;

    TPlaybackEngine *GetStream(int AIndex) const;
    TPlaybackEngine *MainStream() const { return FList.empty() ? nullptr : FList.front().get(); }
    int Count() const { return int(FList.size()); }
    const std::vector<std::unique_ptr<TPlaybackEngine>> &List() const { return FList; }
    bool Contains(const TPlaybackEngine *AEngine) const;

    bool IsMusic() const;
    void UpdateMicBed();
    void UpdateVTLevels();
    // Queues the clean-up on the main thread (it always runs later).
    void CleanupStreams();
    // The clean-up itself: frees ended engines; beyond the limit, fades out the oldest
    // playing ones (they are freed once they have ended) instead of cutting them.
    void DoCleanupStreams();

    TPlaybackEngineClass ChooseEngineClass(const QString &AFN) const;

    IPlaybackController *FPlayback = nullptr;
    TStreamEngineGetStreamTypeEvent FOnGetStreamType;

private:
    uint32_t FMixer;
    uint32_t FMixerNoDSP;
    std::vector<std::unique_ptr<TPlaybackEngine>> FList;
    std::unique_ptr<QObject> FCleanupContext; // pending clean-ups die with it
    bool FCleanupQueued = false;
};

class TVolumeSlider;
using TVolumeSliderEvent = std::function<void(TVolumeSlider *ASender)>;

// Every slider of the process is stepped on one shared update thread ("VolSliders"),
// started with the first slider and ended with the last.
class TVolumeSlider
{
public:
    // AClock gives the audio clock in seconds.
    TVolumeSlider(IPlaybackController *APlayback, std::function<double()> AClock);
    ~TVolumeSlider();
    TVolumeSlider(const TVolumeSlider &) = delete;
    TVolumeSlider &operator=(const TVolumeSlider &) = delete;

    // ADuration in ms.
    void StartSlider(double AStart, double ATarget, double ADuration);
    void Stop();
    double Position() const;
    bool Active() const;
    // Called for every audio buffer (any thread): wakes the update thread while a ramp runs.
    void Advance();
    // One ramp step now, on the calling thread (what the update thread does).
    void DoAdvanceSlider();

    vc::SignalOf<TVolumeSliderEvent> OnSliderUpdate;

private:
    friend class TVolumeSliderThread;

    IPlaybackController *FPlayback;
    std::function<double()> FClock;
    mutable std::shared_mutex FSync;
    bool FActive = false;
    double FStart = 0, FTarget = 0, FDuration = 0, FPosition = 0, FStartTS = 0;
    // Bumped by StartSlider and Stop: a notice queued for an earlier ramp is dropped, so a
    // value set after a stop is never overwritten by a step that was still on its way.
    uint64_t FRampGen = 0;
    std::unique_ptr<QObject> FContext; // queued notifications die with it
    // Set by Advance; the update thread takes it and makes one step.
    std::atomic<bool> FSignalled{false};
    // FActive as the audio thread reads it without the lock: an idle slider wakes nobody.
    std::atomic<bool> FRunning{false};
};
