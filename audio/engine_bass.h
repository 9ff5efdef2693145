#pragma once
// The engine every audio item plays through: a decoding source (opened by a descendant),
// an optional tempo stream, an optional engine mixer holding the overlays (bed,
// voice-over, automatic intro, start-delay silence), the gain DSP, the volume ramps, and
// the output mixer it plays into. Position syncs turn the time marks into engine
// messages; the hidden window's procedure handles them on the main thread and fires the
// events.
#include "audio/engine_base.h"
#include "audio/engine_msgthread.h"
#include "audio/engine_ramps.h"
#include "core/signal.h"
#include "platform/audiolib/audiolib.h"

#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Emitted after every stop of an engine; the player connects the scheduler's handling of
// played "getfile" entries.
extern vc::SignalOf<void(TPlaybackEngine *AEngine)> &OnEngineStopped;

class TPlaybackEngineBass : public TPlaybackEngine
{
public:
    TPlaybackEngineBass(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineBass() override;

    void SetTimeMark(TTimeMarkType AIndex, int32_t Value) override;
    int64_t GetAJBeforeStart() override;
    int64_t GetAJRemain() override;
    void UpdateSyncPoints() override;
    void InitPlayback() override;
    void Play() override;
    void Stop() override;
    void FadeIn() override;
    void FadeOut() override;
    void Pause(int32_t AFadeLen) override;
    void Unpause(int32_t AFadeLen) override;
    int32_t GetPlaybackPos() override;
    void SetPlaybackPos(int32_t Value) override;
    int32_t GetPlaybackLen() override;
    double GetVolume() override;
    void ProcessTimeMarks() override;
    void SetDurationLimit(int32_t AEventID, int32_t ADurationLimit) override;

    virtual int64_t GetPosAdjust();
    virtual void ProcessEndSync();
    virtual void ProcessMixSync();
    virtual void DoStop();
    // Opens FFN as a decoding stream into FStream and sets FLength (or FNoDuration).
    virtual void CreateStream() = 0;
    virtual int GetEngineErrorCode();
    virtual void CheckWatchdog();

    // True while the engines' message thread holds messages not yet handled.
    static bool CheckQueuedEvents();

    // ---- a start carried out by the mixing thread ----
    // Everything Play does, except that the stream waits paused in the output mixer (it
    // decodes ahead meanwhile). False, with the engine unchanged in the mixer, when it
    // cannot go in. With AStarted it plays in its mixer at once: for an engine inside
    // another engine's mixer, which itself waits.
    bool PrepareStart(bool AStarted = false);
    // Completes Play for a prepared engine (Play does the same): un-pauses it unless a
    // predecessor's link already did, then goes on as Play does (state, passed marks,
    // preload).
    void ConfirmStart();
    bool Prepared() const { return FPrepared; }
    // True once the prepared stream plays (un-paused by a link or by ConfirmStart).
    bool StartedInMixer() const;
    // Arms this engine's mix point (its end when there is none) to un-pause ANext, a
    // prepared engine on the same output mixer, from the mixing thread at that very
    // sample. False (nothing armed) where that sample cannot be told exactly: the stream
    // plays through a tempo stream, has no duration, or the point is already behind it.
    // With ANext null the link only notes when the point is reached (MsSincePoint).
    // ABedInMs >= 0: ANext's bed, waiting silent, comes in over that many ms where this
    // item ends (its cue-out or end), counted on ANext's own timeline from the link.
    bool LinkSuccessor(TPlaybackEngineBass *ANext, int32_t ABedInMs = -1);
    // Takes the link off; the successor stays as it is (started or still paused), and so
    // does its bed's coming in once the link has started it.
    void UnlinkSuccessor();
    // Brings the silent bed in over AFadeMs from ASeconds after this engine's start, from
    // the mixing thread (the engine plays through its engine mixer). The sync, or 0.
    HSYNC ArmBedIn(double ASeconds, int32_t AFadeMs);
    // Whether the link has un-paused its successor.
    bool LinkFired() const;
    // ms of output since the linked point was reached; -1 when it was not (or no link).
    int64_t MsSincePoint() const;
    bool Linked() const { return FStartLink != nullptr; }

    // The handle that goes into the output mixer: the engine mixer or the source.
    HSTREAM Stream() const { return FMixer ? FMixer : FStream; }
    HSTREAM SourceStream() const { return FStream; }
    HSTREAM EngineMixer() const { return FMixer; }
    uint64_t IntWnd() const { return FIntWnd; }
    int32_t SyncMixPos() const { return FSyncMixPos; }
    int32_t SyncFadeOutPos() const { return FSyncFadeOutPos; }
    const BASS_CHANNELINFO &ChanInfo() const { return FChanInfo; }
    // Preload position on the source timeline (ms), as last armed.
    int32_t SyncPreloadPos() const { return FSyncPreloadPos; }
    // Ramps on the stream, newest last.
    const std::vector<std::unique_ptr<TSliderDSPData>> &Sliders() const { return FSliders; }

protected:
    // ms on FStream in bytes; 0 for a negative result.
    QWORD MsToBytes(int64_t AMs) const;
    QWORD SmoothSeekTailBytes(const BASS_CHANNELINFO &AInfo) const;
    bool HasNoDuration() const;
    // Raises EAudioException with the library's error unless it is 0 or 14.
    static void CheckBassCall();

    void SetCueOutSync();
    void SetEndPointSync();
    void SetMixPointSync();
    void SetFadeOutSync();
    void SetOutroSync();
    // (Re)places the start link's sync where the mix point or the end now is, and the
    // fade-out due inside the item, made ahead and held until its own sync releases it.
    void PlaceStartLink();
    void PlaceLinkedFade();
    void DropBedIn();
    // Main thread: the fade made ahead is taken off its sync; released, it joins the
    // stream's ramps (true), still held, it is dropped (false).
    bool TakeLinkedFade();
    // The stream goes into the output mixer, paused or playing.
    void AddToOutput(bool APaused);
    void FinishStart();
    // Takes off the mix, cue-out, fade-out, outro and preload syncs (and the end sync
    // unless AKeepEnd) and marks the mix handled.
    void RemoveSyncs(bool AKeepEnd = false);

    void ApplyTempo();
    void ConvertToMixer();
    void ApplyOverlays();
    void ApplyBed();
    void ApplyVoiceover();
    void ApplyAutoIntro();
    void ApplyStartDelay();
    void SeekToCueIn();
    // Lays an overlay over the item from AStart ms on its timeline: started, ducking the
    // item and bringing it back up, by the item's own syncs on the mixing thread.
    void ScheduleOverlay(HSTREAM AChan, int64_t AStart, int32_t ALen, uint32_t AEndMsg, bool AVoiceOver);
    void SetAutoIntroEnvelope(HSTREAM AChan, HSTREAM AMixer, int32_t ALen, int32_t AFadeIn, int32_t AFadeOut);
    void PreampChanged();

    double GetRampValue(double ADefault) const;
    void DropPauseRamps();
    // AElapsed: samples of the ramp's course already behind (a start inside the fade).
    void StartFadeIn(int32_t ADuration, int64_t AElapsed = 0);
    void StartFadeOut(int32_t ADuration, bool AStopAtEnd, int64_t AElapsed = 0);
    // The item's fades as its first sample finds them.
    void StartFadesAtCueIn();
    // The ramp's samples between two places of the file (ms).
    int64_t RampSamplesBetween(int64_t AFromMs, int64_t AToMs) const;
    void ProcessFadeOutSync();
    void ProcessOutroSync();
    void ProcessPreloadSync();
    void ProcessStartSilenceEnd();
    void ProcessRampEnd(uint64_t ARampId);
    void EngineWndProc(uint32_t AMsg, uint64_t AWParam, int64_t ALParam);

    BASS_CHANNELINFO FChanInfo{};
    HSYNC FSyncMix = 0, FSyncPreload = 0, FSyncEnd = 0, FSyncCueOut = 0, FSyncFadeOut = 0, FSyncOutro = 0;
    bool FEndSyncCalled = false;
    bool FFadeOutJoined = false; // started inside its fade-out, which runs from there
    int32_t FSyncMixPos = 0, FSyncFadeOutPos = 0;
    int32_t FSyncPreloadPos = 0, FSyncOutroPos = 0, FSyncCueOutPos = 0;
    bool FOutroSyncCalled = false, FDurationEventCalled = false, FPreloadSyncCalled = false;
    uint64_t FIntWnd = 0;
    std::vector<std::unique_ptr<TSliderDSPData>> FSliders;
    HSTREAM FVOChan = 0;
    std::unique_ptr<TPreampValues> FVOPreamp;
    HSTREAM FAJChan = 0;
    int32_t FAJLen = 0;
    std::unique_ptr<TPreampValues> FAJPreamp;
    bool FRegularSeek = false;
    std::unique_ptr<TDurationLimitData> FDurationLimitData;
    HDSP FDurationLimitDSP = 0;
    HSTREAM FStream = 0;
    HSTREAM FMixer = 0;
    HSTREAM FSilenceChan = 0;
    int32_t FLength = 0;
    bool FNoDuration = false;
    std::unique_ptr<QTimer> FWatchdog;
    // Shared with the mixing thread by the link's sync; freed only after the sync is off.
    struct TStartLink
    {
        std::atomic<HSTREAM> Next{0};
        std::atomic<bool> Started{false};
        HSTREAM Output = 0;
        std::atomic<int64_t> ReachedAt{-1}; // output position in bytes
        // The successor's bed-in sync (main thread only), taken off with a link that
        // never fired: by handle, as the successor may be gone.
        HSTREAM BedInChan = 0;
        HSYNC BedInSync = 0;
    };
    std::unique_ptr<TStartLink> FStartLink;
    HSYNC FSyncStartLink = 0;
    // The bed brought in ahead (shared with the mixing thread by its sync on the engine
    // mixer; freed only after the sync is off).
    struct TBedIn
    {
        HSTREAM Bed = 0;
        DWORD Ms = 0;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    std::unique_ptr<TBedIn> FBedIn;
    HSYNC FSyncBedIn = 0;
    // An overlay started and ducked under by the item's own syncs (shared with the mixing
    // thread; freed once the streams carrying the syncs are).
    struct TOverlayStart
    {
        HSTREAM Chan = 0;
        HSTREAM Music = 0;
        float Duck = 1.0f;
        DWORD DuckMs = 0, UnduckMs = 0;
        std::atomic<bool> Started{false}, Unducked{false};
    };
    std::unique_ptr<TOverlayStart> FVOStart, FAJStart;
    std::unique_ptr<TSliderDSPData> FLinkedFade;
    HSYNC FSyncLinkedFade = 0;
    bool FPrepared = false;
};
