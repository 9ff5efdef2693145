#pragma once
// The playback engine: the object that plays one playlist item. The playback controller
// hands an engine the item's time marks, levels and event handlers, starts it, and learns
// of the mix point, fade-out, outro, end and duration limit only through its events,
// which always fire on the main thread.
//
// Calling order for a playlist item: construct (entry text, mixer) -> set levels and
// SetPlayback -> InitPlayback -> [SetDurationLimit] -> check ErrorCode -> SetTimeMark for
// tmFadeIn .. tmOutro -> events -> Play. Later: SetTimeMark (mix, fade, cue-out), then
// ProcessTimeMarks, then UpdateSyncPoints.
#include "audio/engine_levels.h"
#include "core/playlistentry.h"
#include "audio/engine_timemarks.h"
#include "audio/scanner_trackscan.h"
#include "core/signal.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TAutoAmp;
class TPlayerSettings;
class TPlaybackEngine;
// The playlist item an engine plays. The engine only holds it; what it reads from it comes
// through TPlaybackEngineHost::GetItemInfo.
class TPlaylistItem;

enum class TPlayerKind { pkDefault = 0, pkNetworkStream = 1, pkLineInput = 2, pkVideo = 3 };
enum class TPlaybackState { psNone, psPlay, psPause, psEnd };
using TPlaybackEvent = std::function<void(TPlaybackEngine *ASender)>;

// What an engine reads from the item it plays.
struct TEngineItemInfo
{
    int32_t ItemId = 0;
    int32_t VoiceIns = -1; // voice-over position in ms; below 0 none
    QString VoiceInsParams; // text form of TVIParams
};

// What an engine needs from the playback that owns it. The playback controller
// implements it; every method has a harmless default so a caller outside the playlist
// logic can pass a small host (or none).
class TPlaybackEngineHost
{
public:
    virtual ~TPlaybackEngineHost();
    virtual void OnPlaybackStateChange(TPlaybackEngine *ASender);
    // The playback's debug log.
    virtual void WriteDebugLog(const QString &S);
    // The playback's window (network-stream notices go there).
    virtual uint64_t Wnd() const;
    // Null: the defaults of TPlayerSettings.
    virtual const TPlayerSettings *PlayerSettings() const;
    // Rendering to a file rather than playing.
    virtual bool MixDown() const;
    virtual bool VoicetrackNow() const;
    virtual void ReportPlaybackError(const QString &AText);
    // The station clock.
    virtual QDateTime CurrentTime() const;
    // Voice-insert parameters from their text form; false when they do not parse.
    virtual bool ParseVIParams(const QString &S, TVIParams &AParams) const;
    // The entry's ReplayGain with the player's ReplayGain settings; false when none.
    virtual bool GetReplayGain(const TPlaylistEntry &AEntry, double &AValue) const;
    virtual bool IsSupportedEntryFile(const QString &APath) const;
    // The item's id and voice-insert fields; false (the default) when the host cannot
    // tell, and the engine then lays no voice-over and keeps its item id.
    virtual bool GetItemInfo(const TPlaylistItem &AItem, TEngineItemInfo &AInfo) const;
};

// A class reference: how the stream manager makes an engine of a chosen class.
struct TPlaybackEngineClassRec
{
    const char *ClassName;
    TPlaybackEngine *(*Create)(const QString &AFN, uint32_t AMixer);
};
using TPlaybackEngineClass = const TPlaybackEngineClassRec *;

// Voice-overs are laid over tracks only while this is on ("enablevo"/"disablevo").
extern bool VoiceOverEnabled;
// Each new engine watches its stream every 200 ms while this is on.
extern bool StreamWatchdogEnabled;

class TPlaybackEngine
{
public:
    TPlaybackEngine(const QString &AFN, uint32_t AMixer);
    virtual ~TPlaybackEngine();
    TPlaybackEngine(const TPlaybackEngine &) = delete;
    TPlaybackEngine &operator=(const TPlaybackEngine &) = delete;

    // ---- virtual operations ----
    virtual int32_t GetTimeMark(TTimeMarkType AIndex) const;
    // tmEndSilence raises Exception "Assign to a read only property (tmEndSilence)".
    virtual void SetTimeMark(TTimeMarkType AIndex, int32_t Value);
    virtual TPlayerKind GetKind() const;
    // ms until the automatic intro starts, -1 when none is active.
    virtual int64_t GetAJBeforeStart() = 0;
    // ms of the automatic intro still to play, -1 when none plays.
    virtual int64_t GetAJRemain() = 0;
    virtual void SetPlaybackState(TPlaybackState Value);
    virtual void UpdateSyncPoints() = 0;
    // A decoding stream of this engine's file that a scan opened moments ago, given before
    // InitPlayback so that the file is opened once: true when the engine took it (and frees
    // it), false when the caller still owns it.
    virtual bool TakeScanStream(uint32_t) { return false; }
    // On failure ErrorCode is set and the state is psEnd.
    virtual void InitPlayback() = 0;
    // Raises EAudioException when the stream cannot go into the output mixer.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void FadeIn() = 0;
    virtual void FadeOut() = 0;
    virtual void Pause(int32_t AFadeLen) = 0;
    virtual void Unpause(int32_t AFadeLen) = 0;
    virtual int32_t GetPlaybackPos() = 0;
    virtual void SetPlaybackPos(int32_t Value) = 0;
    virtual int32_t GetPlaybackLen() = 0;
    virtual int32_t GetPlaybackEndPos();
    virtual int32_t GetPlaybackMixPos();
    // Current ramp factor 0..1, -1 when no ramp runs.
    virtual double GetVolume() = 0;
    // Fires at once what the marks put behind the current position.
    virtual void ProcessTimeMarks() = 0;
    // The item counts towards event AEventID's limit of ADurationLimit seconds.
    virtual void SetDurationLimit(int32_t AEventID, int32_t ADurationLimit) = 0;

    // ---- non-virtual operations ----
    // "%p %s" to the owning playback's debug log; nothing without one.
    void EngineDebugLog(const QString &S) const;
    // FWnd, or the owning playback's window.
    uint64_t GetMsgWindow() const;
    // Only for simple streams; Exception "Attempt to change item for regular engine."
    // otherwise. The engine keeps Value; its ItemId is copied when it is set.
    void SetItem(std::shared_ptr<TPlaylistItem> Value);
    void SetAutoIntro(const TAJParams &Value) { FAutoIntro = Value; }
    // Measures AT's silences (when ACutSilence and a cue point is not given) and moves
    // tmCueIn and tmCueOut past them. For simple streams after InitPlayback.
    void ScanTrack(const TPlaylistEntry &AT, bool ACutSilence);
    void SetLoop(bool Value) { FLoop = Value; }

    // ---- written by the controller and the stream manager ----
    void SetPlayback(TPlaybackEngineHost *Value) { FPlayback = Value; }
    void SetItemId(int32_t Value) { FItemId = Value; }
    void SetWnd(uint64_t Value) { FWnd = Value; }
    // The controller's own copy of the item (no simple-stream check).
    void AssignItem(std::shared_ptr<TPlaylistItem> Value) { FItem = std::move(Value); }
    void SetIsVoicetrack(bool Value) { FIsVoicetrack = Value; }
    void SetIsSimpleStream(bool Value) { FIsSimpleStream = Value; }

    // ---- properties ----
    TTimeMarkTypes TimeMarkFixed;
    vc::SignalOf<TPlaybackEvent> OnMixEvent, OnEndEvent, OnFadeOutEvent, OnOutroEvent, OnStartSilenceEnd,
        OnPreloadEvent, OnUpdate, OnDurationLimit;

    int32_t DurationLimitEventId() const { return FDurationLimitEventId; }
    bool MixSyncCalled() const { return FMixSyncCalled; }
    bool FadeOutSyncCalled() const { return FFadeOutSyncCalled; }
    TPlaybackState PlaybackState() const { return FPlaybackState; }
    TPreampValues *Preamp() const { return FPreamp.get(); }
    // The engine's automatic gain; none for engines that do not play through the library.
    TAutoAmp *AutoAmp() const { return FAutoAmp.get(); }
    // The result of the last ScanTrack.
    const TTrackScanData &ScanData() const { return FScanData; }
    TPreampValues *BedPreamp() const { return FBedPreamp.get(); }
    uint32_t ErrorCode() const { return FErrorCode; }
    const QString &FN() const { return FFN; }
    int32_t ItemId() const { return FItemId; }
    TPlaybackBed *Bed() const { return FBed.get(); }
    int64_t VOPos() const { return FVOPos; }
    int32_t VOLen() const { return FVOLen; }
    int64_t AJPosStart() const { return FAJPosStart; }
    bool IsVoicetrack() const { return FIsVoicetrack; }
    bool SilenceNow() const { return FSilenceNow; }
    bool IsSimpleStream() const { return FIsSimpleStream; }
    TPlaybackEngineHost *Playback() const { return FPlayback; }
    TPlayerKind Kind() const { return GetKind(); }
    int64_t AJBeforeStart() { return GetAJBeforeStart(); }
    int64_t AJRemain() { return GetAJRemain(); }
    TPlaylistItem *Item() const { return FItem.get(); }
    const TAJParams &AutoIntro() const { return FAutoIntro; }
    bool Loop() const { return FLoop; }
    int32_t StartDelay() const { return FStartDelay; }
    void SetStartDelay(int32_t Value) { FStartDelay = Value; }
    // Where the fade-in begins (ms of the file) when the item starts past that place, inside
    // the fade; -1: at the cue-in.
    int32_t FadeInFrom() const { return FFadeInFrom; }
    void SetFadeInFrom(int32_t Value) { FFadeInFrom = Value; }
    double TimeStretchPercent() const { return FTimeStretchPercent; }
    void SetTimeStretchPercent(double Value) { FTimeStretchPercent = Value; }
    bool IsPrelisten() const { return FIsPrelisten; }
    void SetIsPrelisten(bool Value) { FIsPrelisten = Value; }
    // Whether the item's track has a ReplayGain value (set by the controller).
    bool HasReplayGain() const { return FHasReplayGain; }
    void SetHasReplayGain(bool Value) { FHasReplayGain = Value; }

protected:
    // The playback's settings, or the defaults.
    const TPlayerSettings &Settings() const;
    static void Fire(const vc::SignalOf<TPlaybackEvent> &AEvent, TPlaybackEngine *ASender) { AEvent(ASender); }

    std::array<int32_t, TimeMarkTypeCount> FTimeMarks{};
    std::unique_ptr<TAutoAmp> FAutoAmp;
    std::unique_ptr<TPlaybackBed> FBed;
    std::unique_ptr<TPreampValues> FPreamp;
    int32_t FStartDelay = 0;
    int32_t FFadeInFrom = -1;
    uint64_t FWnd = 0;
    int32_t FItemId = 0;
    TPlaybackEngineHost *FPlayback = nullptr;
    TTrackScanData FScanData;
    TAJParams FAutoIntro;
    std::shared_ptr<TPlaylistItem> FItem;
    bool FLoop = false;
    bool FIsVoicetrack = false;
    bool FIsPrelisten = false;
    bool FIsSimpleStream = false;
    double FTimeStretchPercent = 0;
    int32_t FDurationLimitEventId = 0;
    int64_t FVOPos = 0;
    int32_t FVOLen = 0;
    QString FFN;
    uint32_t FPlaybackMixer = 0;
    uint32_t FErrorCode = 0;
    TPlaybackState FPlaybackState = TPlaybackState::psNone;
    std::unique_ptr<TPreampValues> FBedPreamp;
    bool FSilenceNow = false;
    int64_t FAJPosStart = 0;
    bool FMixSyncCalled = false;
    bool FFadeOutSyncCalled = false;
    bool FHasReplayGain = false;
};
