#pragma once
// The playout controller: plays the items of a playlist one after another through
// playback engines with cue, fade and mix points, preloading and a play queue. It works
// out the next item ahead of time, expands folder, playlist and command items when they
// come up, and reports to its owner through events; it never touches a window.
//
//   TPlayback pb(mixer, 0, nullptr, [] { return QDateTime::currentDateTime(); });
//   pb.SetCurrentPlaylist(&playlist);
//   playlist.SetCurrentTrack(playlist.GetPlaylistItem(0));
//   pb.Play(-1, true);
//
// Main thread only. Engines report through their message thread; network streams and
// track-list picks through the hidden window (Wnd).
#include "audio/engine_base.h"
#include "core/services.h"
#include "core/settingbases.h"
#include "core/signal.h"
#include "playback/playbackqueue.h"
#include "playback/playlist.h"
#include "playback/streammanager.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QTimer;
class TFileTypesArray;
class TPlFileType;
class TPlayback;
struct TFXParams;

constexpr uint32_t WM_PLAYBACK_NETSTATUS = 0x8000 + 0x82; // WM_APP+0x82
constexpr uint32_t WM_PLAYBACK_NEXTTRACK = 0x8000 + 0xD5; // WM_APP+0xD5
constexpr uint32_t WM_PLAYBACK_TLREADY = 0x8000 + 0xD6;   // WM_APP+0xD6

using TPlaybackBeforePlayEvent = std::function<void(TPlayback *ASender, bool ASkipped)>;
using TPlaybackAfterPlayEvent = std::function<void(TPlayback *ASender, bool AError)>;
using TPlaybackStopEvent = std::function<void(TPlayback *ASender, bool ABreak)>;
using TPlayerCreatedEvent = std::function<void(TPlayback *ASender, TPlaybackEngine *APlayer)>;
using TPlaylistChangeEvent = std::function<void(TPlayback *ASender, TPlaylist *APlaylist)>;
using TReportEvent = std::function<void(const QString &AMsg, int AType)>;
using TPlaybackCustomSliderEvent = std::function<void(TPlayback *ASender, double APosition)>;
using TPlaybackAllowPlaycountEvent = std::function<void(TPlayback *ASender, bool &AllowUpdatePlaycount)>;
using TNotifyEvent = std::function<void(TPlayback *Sender)>;


class TPlaybackEngineBass;

struct TTimeMarkValues
{
    int32_t FadeIn = 0, Mix = 0, FadeOut = 0, FadeOutDuration = 0, CueIn = 0, CueOut = 0, Len = 0;
    bool FadeOutOnMix = false;
    bool VTHandled = false;
};

class TPlayback : public IPlaybackController, public TPlaybackEngineHost
{
public:
    TPlayback(uint32_t AMixer, uint32_t AMixerNoDSP, TTrackListBase *ATrackList, TGetCurrentTime AGetTimeFunc);
    TPlayback(uint32_t AMixer, TTrackListBase *ATrackList, TGetCurrentTime AGetTimeFunc)
        : TPlayback(AMixer, 0, ATrackList, std::move(AGetTimeFunc))
    {
    }
    ~TPlayback() override;
    TPlayback(const TPlayback &) = delete;
    TPlayback &operator=(const TPlayback &) = delete;

    // ---- class-wide ----
    static void EnableDebugLog(const QString &ADir);
    static void DisableDebugLog();
    // A line of the debug log under ASource ("{ASource} S"), while the log is enabled.
    static void WriteDebugLine(const QString &ASource, const QString &S);
    // Program exit: sets the shutdown flag and stops every playlist's information loading.
    static void Shutdown();
    static bool IsShutdown();

    // ---- transport ----
    void Play(int AFadeLen, bool AManual);
    void Stop(int AFadeOutMs);
    void Pause(int AFadeLen);
    void Unpause(int AFadeLen);
    void Next(int AFadeLen);
    void Prev(int AFadeLen);
    void PlayNextTrack();
    void FadeOutAll(int AFadeLen, bool AAll);

    // ---- next item ----
    void EvaluateNextTrack(int ADepth);
    void PeekNextTrack(TPlaylistItem *&AItem, TPlaylist *&APlaylist);
    TPlaylistItem *NextTrack2();
    void InvalidateNextTrack() override;
    void SetNextTrack();
    void DoOnNextTrackUpdate();
    int SelectRandomTrack();
    // The 100 ms deferred evaluation (also a deterministic hook for tests).
    void OnEvalNextTrackTimer();
    bool EvaluationPending() const;

    // ---- engine events ----
    void MixEvent(TPlaybackEngine *AEngine);
    void EndEvent(TPlaybackEngine *AEngine);
    void PreloadEvent(TPlaybackEngine *AEngine);
    void DurationLimitEvent(TPlaybackEngine *AEngine);
    void ProcessNextTrackTimer();
    void NetStreamMessage(uint64_t ACode, int64_t AItemId);

    // Asked for the automatic intro of an item set up ahead of its start, with its engine
    // (marks set) and the file type it will start with: fills AParams as the listeners of
    // its start's OnPlayerCreated would, so the intro is laid with the item. One owner.
    std::function<void(TPlayback &APlayback, const TPlaylistItem &AItem, TPlaybackEngine &AEngine, int AFileType,
                       TAJParams &AParams)>
        AutoIntroAhead;
    // True while the start of an item set up ahead fires OnPlayerCreated: its engine got its
    // automatic intro when it was set up.
    bool StartingSetUpAhead() const { return FStartingSetUpAhead; }

    // Sets the current item up to start ahead, before anything plays, from a preload made
    // for its file elsewhere (its scan, tags and artwork are taken; the engine is opened
    // again on this playback's mixer), playing in that mixer at once: for a playback whose
    // mixer itself waits to be started. False where it cannot be.
    bool PrepareCurrentStart(TPreloadedTrack &APreloaded);

    // ---- items expanded at play time ----
    static bool IsListEntry(const QString &AFN);
    int InsertListItem(TPlaylist *APlaylist, int AIndex, const QString &AFN);
    void ExpandPlaylistItem(TPlaylist *APlaylist, int AIndex);
    // 0 play (AFN the file), 1 stop, 2 next.
    int HandleSpecialItem(QString &AFN);
    QString ResolveEntryFile(const QString &AFN, bool ALookAhead);
    static bool IsPlainAudioFile(const QString &AFN);

    // ---- start times ----
    int GetItemDuration(TPlaylist *APlaylist, int AIndex);
    void UpdateStartTime(TPlaylist *APlaylist, int AStartTrack, bool AUpdateCurrent);
    void ResetStartTime(TPlaylist *APlaylist, bool AResetAll);
    void SubtractNextOverlap(TPlaylist *APlaylist, TPlaylistItem *AItem, int AIndex, double &ADuration);

    // ---- marks ----
    // AEngine: the engine the marks are for (null: the main stream).
    void CalcTimeMarks(TPlaylistItem *AItem, const TPlFileType *AFileType, TTimeMarkValues &AMarks,
                       TPlaybackEngine *AEngine = nullptr);
    void UpdateCurrentTrackMixFade(bool ARescan);
    void AdjustVoiceTrackMix(TTimeMarkValues &AMarks, TPlaylistItem *AItem, TPlaybackEngine *AEngine);
    void ApplyVoiceTrackBed(TTimeMarkValues &AMarks, TPlaybackEngine *AEngine);
    // The start delay the next voice track gets (ms), worked out while the item before it plays.
    int DelayTrackStart() const { return FDelayTrackStart; }
    int GetIntroTime(TPlaylistItem *AItem, bool &AKnown);
    int GetOutroTime(TPlaylistItem *AItem, bool &AKnown);
    // -1 when the item gets no mix-point detection.
    double GetMixDetectThreshold(TPlaylistItem *AItem, const QString &AFN, const TPlFileType *AFileType) const;
    // Sets ATrackData's ReplayGain (0 when the tags carry none); true when they carry one.
    bool GetReplayGain(TPlaylistEntry &AEntry, TTrackData *ATrackData) const;
    // The same for an engine's own files (auto intros, inner files).
    bool GetReplayGain(const TPlaylistEntry &AEntry, double &AValue) const override;
    // The current artwork becomes a copy of the picture file; unreadable, it stays as it was.
    void LoadArtworkFile(const QString &AFN);
    // Scans AFN for silence at its ends and (AMixThreshold != -1) a mix point.
    // AKeepStream: the scan's stream stays in ATrackData for the engine that plays AFN next.
    void ScanTrackData(const QString &AFN, TPlaylistItem *AItem, double AMixThreshold, TTrackData *ATrackData,
                       bool AKeepStream = false);
    const TTrackData *TrackData() const { return FTrackData.get(); }
    static void PushPlayedHistory(TPlaylistEntry &AEntry);
    // The station time as stored: "yyyy-mm-dd hh:nn:ss" whatever the locale.
    static QString FormatStoredTime(const QDateTime &ATime);
    // The station time (the clock given at construction).
    TDateTime StationTime() const;

    // ---- services ----
    void DoReportEvent(const QString &AMsg, int AType) override;
    void ResetPlaylists();
    void UpdateMicBedState(bool AMusic) override;
    void UpdateAutoAmp(const TFXParams &AValue);
    void WriteDebugLog(const QString &S) override;
    void DebugLog(const QString &AText) override { WriteDebugLog(AText); }

    // ---- IPlaylistPlayback ----
    TPlaylist *CurrentPlaylist() const override { return FCurrentPlaylist; }
    int32_t LastStartedIndex() const override { return FLastStarted.Index; }
    void SetLastStartedIndex(int32_t AIndex) override
    {
        FLastStarted.Index = AIndex;
        FLastStarted.Aired = false;
    }
    // Playout goes on after AIndex of the current playlist, an item that aired before the
    // player started again.
    void ContinueAfter(int32_t AIndex);
    void PlaylistChanged(TPlaylist *APlaylist) override;
    void QueueCleanup() override { FPlaybackQueue.Cleanup(); }
    TPlaylistItem *NextTrack() const override { return FNextTrack; }
    void NextTrackInfoUpdated() override;
    TTrackListBase *TrackList() const override { return FTrackList; }

    // ---- IPlaybackController ----
    std::function<int64_t()> TickCounter() const override { return TickCount; }
    TPlaybackEngineHost *EngineHost() override { return this; }
    void PlayingTitleUpdated() override
    {
        OnPlayingTitleUpdate(this);
    }

    // ---- TPlaybackEngineHost ----
    void OnPlaybackStateChange(TPlaybackEngine *ASender) override;
    uint64_t Wnd() const override { return FWnd; }
    const TPlayerSettings *PlayerSettings() const override { return FPlayerSettings; }
    bool MixDown() const override { return FMixDown; }
    bool VoicetrackNow() const override;
    void ReportPlaybackError(const QString &AText) override { DoReportEvent(AText, 0); }
    QDateTime CurrentTime() const override;
    bool GetItemInfo(const TPlaylistItem &AItem, TEngineItemInfo &AInfo) const override
    {
        AInfo.ItemId = AItem.ItemId;
        AInfo.VoiceIns = AItem.T.VoiceIns;
        AInfo.VoiceInsParams = AItem.T.VoiceInsParams;
        return true;
    }

    // ---- properties ----
    void SetCurrentPlaylist(TPlaylist *V);
    TPlaylist *NextPlaylist() const { return FNextPlaylist; }
    void SetNextPlaylist(TPlaylist *V) { FNextPlaylist = V; }
    TPlaylistItem *CurrentTrack() const;
    // The teaser's upcoming tracks in the current playlist, after the current track (or
    // from the track started last): see vc::BuildTeaserUpcomingList.
    QString BuildUpcomingList(const TTeaser &ATeaser) const;
    TPlaybackEngine *MainStream() const { return FStreamManager->MainStream(); }
    TStreamManager *StreamManager() const { return FStreamManager.get(); }
    TPlaybackQueue &PlaybackQueue() { return FPlaybackQueue; }
    TPlaybackOptions &Options() { return FOptions; }
    const TPlaybackStartedTrack &LastStarted() const { return FLastStarted; }
    const TPlaybackStartedTrack &PrevTrack() const { return FPrevTrack; }
    const TPlaybackStartedTrack &PrevTrack2() const { return FPrevTrack2; }
    TPlaybackExternalProcs &ExternalProcs() { return FExternalProcs; }
    TPlaybackState PlaybackState() const;
    int32_t PlaybackPos() const;
    void SetPlaybackPos(int32_t AValue);
    int32_t PlaybackLen() const;
    bool StopFlag() const { return FStopFlag; }
    bool ExpectedPlaying() const { return FExpectedPlaying; }
    int CurrentFileType() const { return FCurrentFileType; }
    const QByteArray *CurrentArtwork() const { return FCurrentArtwork.get(); }
    const TPlayerSettings &PlayerSettingsRef() const override;
    const TProfileSettings &ProfileSettingsRef() const override;
    void SetPlayerSettings(const TPlayerSettings *AValue) { FPlayerSettings = AValue; }
    void SetProfileSettings(const TProfileSettings *AValue) { FProfileSettings = AValue; }
    const TFileTypesArray *FileTypes() const override { return FFileTypes; }
    void SetFileTypes(const TFileTypesArray *AValue) { FFileTypes = AValue; }
    const TPlFileType *FileType(int AIndex) const;
    void SetOnGetStreamType(TStreamEngineGetStreamTypeEvent AValue);
    bool HasOnGetStreamType() const;
    void SetMicrophone(TMicrophoneBase *AValue) { FMicrophone = AValue; }
    // Reset whenever a network stream reports, so that connecting is not taken for dead air.
    void SetSilenceDetector(TSilenceDetectorBase *AValue) { FSilenceDetector = AValue; }
    TSilenceDetectorBase *SilenceDetector() const { return FSilenceDetector; }
    void SetMixDown(bool AValue) { FMixDown = AValue; }
    bool MarkAsPlayed = true;
    bool UseProfileBreak1 = true;
    bool PlaycountUpdate = true;
    // The broadcast setting: every track's artwork goes to the stream.
    bool SendTrackArtwork = false;
    QString Name;
    // The millisecond tick the rapid-transition guard counts with (tests give the audio
    // clock so a day of playout runs in seconds).
    std::function<int64_t()> TickCount;

    // ---- relay item and track information (playback_relayinfo.cpp) ----
    // The item that stands for a running relay: its title is the relayed title.
    TPlaylistItem *RelayInfo() const { return FRelayInfo.get(); }
    // Puts a new empty item in the relay item's place.
    void ResetRelayInfo();
    // Every item of this playback's playlists whose entry is exactly AFN is read again.
    void UpdateTrackInfoByFilename(const QString &AFN);

    // ---- levels ----
    double StreamVolume() const override { return FStreamVolume; }
    void SetStreamVolume(double AValue);
    double StreamMicAtt() const override { return FStreamMicAtt; }
    void SetStreamMicAtt(double AValue);
    double StreamGain() const override { return FStreamGain; }
    void SetStreamGain(double AValue);
    double StreamGainVT() const override { return FStreamGain2; }
    void SetStreamGainVT(double AValue) { FStreamGain2 = AValue; }
    bool StreamMute() const override { return FStreamMute; }
    void SetStreamMute(bool AValue);
    TVolumeSlider *VolSliderStream() const { return FSliders[0].get(); }
    TVolumeSlider *VolSliderMic() const { return FSliders[1].get(); }
    TVolumeSlider *VolSliderVT() const override { return FSliders[2].get(); }
    TVolumeSlider *VolSliderCustom() const { return FSliders[3].get(); }

    // ---- events ----
    vc::SignalOf<TPlaybackBeforePlayEvent> OnBeforePlay;
    vc::SignalOf<TPlaybackAfterPlayEvent> OnAfterPlay;
    vc::SignalOf<TPlaybackStopEvent> OnStop;
    vc::SignalOf<TPlaybackEvent> OnTrackEnd;
    vc::SignalOf<TNotifyEvent> OnBeforeCreateStream;
    vc::SignalOf<TPlayerCreatedEvent> OnPlayerCreated;
    vc::SignalOf<TNotifyEvent> OnNextTrackUpdate;
    vc::SignalOf<TNotifyEvent> OnPlayingTitleUpdate;
    vc::SignalOf<TPlaylistChangeEvent> OnPlaylistChange;
    vc::SignalOf<TNotifyEvent> OnCurrentPlaylistChange;
    vc::SignalOf<TNotifyEvent> OnNetStreamReady;
    vc::SignalOf<TNotifyEvent> OnOutroMark;
    vc::SignalOf<TNotifyEvent> OnStreamInfoUpdate;
    vc::SignalOf<TReportEvent> OnReportEvent;
    vc::SignalOf<TPlaybackCustomSliderEvent> OnCustomSlider;
    TPlaybackAllowPlaycountEvent OnAllowUpdatePlaycount;
    vc::SignalOf<TNotifyEvent> OnDurationLimit;
    vc::SignalOf<TPlaybackEvent> OnFadeOutPoint;
    vc::SignalOf<TPlaybackEvent> OnMixPoint;
    vc::SignalOf<TPlaybackEvent> OnPlaybackStateChangeEvent;
    vc::SignalOf<void()> OnPlaybackQueueChange;

private:
    void WndProc(uint32_t AMsg, uint64_t AWParam, int64_t ALParam);
    void PostNextTrack(uint64_t AWParam);
    void OnNextTrackTimer();
    void OnPlaybackQueueChangeHandler();
    void RemoveLastPlayed();
    void StartCurrent(QString F, bool AManual);
    void DoStartPlayback(const QString &AFN, const TPlFileType *AFileType);
    void WireEngine(TPlaybackEngine *E);
    // The item's marks and levels onto its engine, as its start sets them.
    void SetEngineMarksAndLevels(TPlaybackEngine *E, const TPlaylistItem *AItem, const TPlFileType *AFileType,
                                 const TTrackData &AData, const TTimeMarkValues &AMarks);
    void SetFileTypeBed(TPlaybackEngine *E, const TPlFileType *AFileType);
    // The preloaded next item, set up as its start would set it up, waits paused in the
    // mixer, and the playing item's mix point (or end) starts it from the mixing thread;
    // the start on the main thread then finds it playing. Only for plain files that
    // start without further decisions; anything else starts on the main thread.
    void ArmPreparedStart();
    // The preloaded engine set up and waiting paused, or null where it may not start
    // without the main thread.
    TPlaybackEngineBass *PrepareNextStart();
    // The preloaded engine of AItem's file set up as its start would (waiting paused, or
    // playing with AStarted); null where it cannot be.
    TPlaybackEngineBass *PrepareItemStart(TPlaylistItem *AItem, bool AStarted);
    // A container as the next item: its engine, with its first file playing in it, waits
    // paused; null where it cannot.
    TPlaybackEngineBass *PrepareContainerStart(TPlaylistItem *AItem);
    // The file type (index) an item started ahead gets; 0 where the type's rules leave the
    // start to decide or skip it.
    int PreparableFileType(const QString &AFN, const TPlaylistItem &AItem);
    // Which of its file type's rules skips AItem after APrev.
    enum class TSkipAfter { None, Scheduled, FileTypes };
    TSkipAfter SkipAfterRule(const TPlFileType *AFileType, const TPlaylistItem *AItem,
                             const TPlaybackStartedTrack &APrev) const;
    void SetUpPreparedEngine(TPlaybackEngineBass *E, TPlaylistItem *AItem, int AFileType, const TTrackData &AData,
                             bool AVoiceTrack);
    // A voice track set up ahead: its bed, fade-in, mix and the delay worked out while the
    // item before it plays, as its start would set them.
    void SetUpVoiceTrackAhead(TPlaybackEngineBass *E, const TPlaylistItem *AItem, TTimeMarkValues &AMarks);
    // Whether a voice track set up ahead still has the delay and bed its start would give it.
    bool VoiceTrackSetUpHolds(const TPlaybackEngineBass *E, const TPlaylistItem *AItem) const;
    // ms over which a prepared voice track's silent bed comes in where APrev ends; -1: not there.
    int32_t VoiceTrackBedInMs(const TPlaybackEngine *APrev, const TPlaybackEngine *ANext) const;
    // The bed file drawn from the voice-track bed list, onto the engine's bed.
    void PickVoiceTrackBed(TPlaybackEngine *AEngine);
    // Takes the link off the playing engines; the prepared item stays prepared.
    void DisarmPreparedStart();
    // A prepared item that the mixing thread already started, but that the main thread
    // does not start after all, is stopped.
    void DropStartedPreparedStart();
    void SliderUpdate(TVolumeSlider *ASlider);
    void ApplyToEngines(int AIndex, double AValue);
    void RetireDurationLimitItems(int32_t AEventId);
    bool RandomTrackValid() const;
    bool VoiceTrackRulesApply(const TPlaylistItem *AItem) const;
    int64_t Tick() const;

    int64_t FPrevMixEventTS = 0;
    int FNextTrackCount = 0;
    TPlaylist *FCurrentPlaylist = nullptr;
    TPlaylist *FNextPlaylist = nullptr;
    std::unique_ptr<TStreamManager> FStreamManager;
    const TFileTypesArray *FFileTypes = nullptr;
    TPlaylistItem *FNextTrack = nullptr;
    bool FStopFlag = false;
    bool FExpectedPlaying = false;
    TGetCurrentTime FGetCurrentTime;
    int FCurrentFileType = 1;
    std::unique_ptr<QByteArray> FCurrentArtwork;
    std::unique_ptr<QTimer> FNextTrackTimer;
    bool FInNextTrackTimer = false, FInEvalNextTrackTimer = false;
    TPlaybackQueue FPlaybackQueue;
    std::unique_ptr<QTimer> FEvalNextTrackTimer;
    TPlaybackOptions FOptions;
    std::unique_ptr<TTrackData> FTrackData;
    TPlaybackStartedTrack FLastStarted, FPrevTrack, FPrevTrack2;
    std::array<std::unique_ptr<TVolumeSlider>, 4> FSliders;
    double FStreamVolume = 100.0, FStreamMicAtt = 0, FStreamGain2 = 0, FStreamGain = 0;
    bool FStreamMute = false;
    const TPlayerSettings *FPlayerSettings = nullptr;
    const TProfileSettings *FProfileSettings = nullptr;
    int FDelayTrackStart = 0;
    // Whether the voice track set up ahead got the voice-track rules.
    bool FPreparedVoiceTrackRules = false;
    bool FStartingSetUpAhead = false;
    TPlaybackExternalProcs FExternalProcs;
    TPreloadedTrack FPreloaded;
    TSelectedRandomTrack FRandomTrack;
    int FMixEventRepeatState = -1, FMixEventBreakState = -1;
    uint64_t FWnd = 0;
    TTrackListBase *FTrackList = nullptr;
    bool FMixDown = false;
    TMicrophoneBase *FMicrophone = nullptr;
    TSilenceDetectorBase *FSilenceDetector = nullptr;
    std::unique_ptr<TPlaylistItem> FRelayInfo = std::make_unique<TPlaylistItem>();
    uint32_t FSliderDSPChan = 0, FSliderDSP = 0;
    std::unique_ptr<QObject> FContext; // queued calls die with the playback
};
