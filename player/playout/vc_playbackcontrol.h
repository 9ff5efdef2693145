#pragma once
// The playback control: stands between the user (buttons, hot keys, commands, the
// scheduler) and the main playback. It maps play, stop, pause, next, previous, play from
// a row, "make this tab's playlist the playing one" and "scroll to the playing track" onto
// the main playback, keeps the link between tab indexes and playlists, and tells the main
// window what happened through OnPlaybackEvent.
//
//   TPlaybackControl pc;
//   pc.SetMainPlayback(&mainPlayback);     // wires the playback's events
//   pc.SetPageControl(&tabs);              // the window's tabs; none without a window
//   pc.InitPage(frame);                    // for every playlist frame the window makes
//   pc.OnPlaybackEvent.connect([](TPlaybackControl *, TPlaybackNotifyType t) { ... });
//   pc.DoNextTrack(-1);
//
// Tabs and frames are reached only through IPlaylistTabs/IPlaylistFrame; without a page
// control every tab operation finds no tab and does nothing, while the transport (start
// from an index, stop, pause, next, previous) works on the main playback alone.
// Settings come from the program's profile and player settings (their defaults while
// there are none). Main thread only. The controller goes before its main playback.
#include "audio/engine_base.h"
#include "core/signal.h"
#include "playback/titlemacros.h"
#include "player/playout/playlisttabs.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TLog;
class TPlayback;
class TPlaylist;
class TPlaylistItem;
class TPlaylistTab;
namespace vc {
class IPlaybackControlLink;
}

enum class TPlaybackNotifyType {
    plnPlay,
    plnAfterPlay,
    plnStop,
    plnPause,
    plnUnpause,
    plnColumnsChange,
    plnSelectionChange,
    plnNextTrackUpdated,
    plnPlayingTitleUpdate,
    plnPlaylistChanged,
    plnOutro,
    plnCurrentPlaylistChange,
    plnTrackEnd,
    plnBreak,
    plnStreamInfoUpdate,
    plnDurationLimit, // for the listener; the controller never raises it
};

enum class TTrackScrollType { tscPrev, tscCurrent, tscNext };
enum class TMoveSelectionKind { msAlways, msWhenPlaying, msNone };

class TPlaybackControl
{
public:
    TPlaybackControl();
    ~TPlaybackControl();
    TPlaybackControl(const TPlaybackControl &) = delete;
    TPlaybackControl &operator=(const TPlaybackControl &) = delete;

    // ---- wiring ----
    TPlayback *MainPlayback() const { return FMainPlayback; }
    // Connects the controller's handlers to the playback's events and gives its play queue
    // the playable playlists of the tabs; null unwires.
    void SetMainPlayback(TPlayback *Value);
    IPlaylistTabs *PageControl() const { return FPageControl; }
    void SetPageControl(IPlaylistTabs *Value) { FPageControl = Value; }
    // Handles the frame's four events from now on (once, however often it is called).
    void InitPage(IPlaylistFrame *AFrame);
    // True when InitPage took this frame's events.
    bool HandlesFrame(const IPlaylistFrame *AFrame) const;

    // ---- user actions ----
    // Plays the focused row of the playing playlist (the first row when none is focused).
    void DoPlay();
    // Plays the current playlist from item AIndex (the first playable item from there).
    void DoStartPlayback(int AIndex, int AFadeLen);
    // AFadeDuration -1: the profile's stop fade.
    void DoStop(TMoveSelectionKind AMoveSelection, int AFadeDuration);
    // Toggles pause; AFadeDuration -1: the player settings' pause fade.
    void DoPause(int AFadeDuration);
    // AFadeOutDuration -1: the profile's next-track fade.
    void DoNextTrack(int AFadeOutDuration);
    void DoPrevTrack();
    void ScrollToTrack(TTrackScrollType AType, bool ASelect, bool ASwitchTab);

    // ---- tabs and playlists ----
    // The active tab's index when it is a playlist tab with a frame; else -1.
    int GetPlaylistIdx() const;
    void SetPlaylistIdx(int Value);
    // AIndex -1: the active tab.
    IPlaylistFrame *GetPlaylistFrByIdx(int AIndex) const;
    IPlaylistFrame *PlaylistFr() const { return GetPlaylistFrByIdx(-1); }
    // The first playlist tab showing APlaylist (its frame, AIndex its index); null and -1
    // when none.
    IPlaylistFrame *GetPlaylistFrByPlaylist(const TPlaylist *APlaylist, int &AIndex) const;
    bool CheckPlaylistPlayable(const TPlaylist *APlaylist) const;
    // The tab showing the main playback's current playlist; -1 when none.
    int GetCurPlaylistIdx() const;
    void SetCurPlaylistIdx(int Index);
    // The frame showing the main playback's current playlist; null when no frame shows it.
    IPlaylistFrame *CurPlaylistFr() const;
    // Stores the playing tab's index in the profile.
    void UpdateActiveListIdx();

    // ---- next item ----
    QString NextTrackTitle() const;
    QString NextTrackCastTitle() const;

    // ---- hour time-stretch (vc_timestretch.cpp) ----
    // Removes any hour time-stretch from the items of the current playlist.
    void ResetTimeStretch();
    // Re-plans the rest of the playing item's hour so that the next hour's first item
    // starts one second past the hour; run after each start (the OnAfterPlay handling).
    void UpdateTimeStretch();
    // A playable item never stretched: a non-music file type or a generated entry.
    bool IsFixedLengthItem(const TPlaylistItem *AItem) const;
    // Seconds from item AIndex of the current playlist to the next playable item's start;
    // the item's duration when none follows.
    double GetItemLengthSec(int AIndex) const;

    // ---- silence, DTMF exit, duration limit (vc_silenceaction.cpp) ----
    // The silence detector's handler: the profile's silence action on the current playlist.
    void OnSilence(void *Sender);
    // Ends the scheduled event whose DTMF exit code is DE (called by the scheduler).
    void ProcessDTMFExit(const QString &DE);
    // Removes PL's items of exit code DE except those of the kept file types; returns the
    // number removed (Found set when a kept item was released from the event).
    int ProcessDTMFExitSkip(TPlaylist *PL, const QString &DE, bool &Found);
    bool ItemTypeInDTMFSkipList(const TPlaylistItem *AItem) const;
    // The main playback's duration-limit handler (connected by SetMainPlayback).
    void OnDurationLimit(TPlayback *Sender);

    // ---- playback events, play report, title variables, statistics (vc_playbackevents.cpp) ----
    // Writes APlayback's current item to the main log and the play report.
    void AddTrackToReport(TPlayback *APlayback, bool ATrackSkipped, const QString &APrefix);
    // Recomputes the active tab's statistics text and sends it through OnStatsUpdate; limits
    // its own rate, so the window may call it whenever it is idle.
    void UpdatePlaylistStats();
    void ResetStatsData();
    const QString &TracksCntString() const { return FTracksCntString; }
    // The engine class for a file.
    void OnGetStreamType(const QString &AFN, TPlaybackEngineClass &AType);
    // The player's title variables in AText ("%nextsong", "%playbackpos", ...). Any thread:
    // the playback is read on the main thread, which a worker waits for unless shutdown
    // has begun (then AText comes back as it is).
    QString AdditionalVarsCallback(const QString &AText, const TTitleEscapeFunc &AEscape);
    // The data module's one-shot track-information timer, armed after each start.
    QTimer *TrackInfoTimer = nullptr;
    // The link handed to the resume point on stop (the tabs' side); null: no tabs.
    vc::IPlaybackControlLink *ResumeLink = nullptr;
    // The millisecond tick of the statistics rate limit (GetTickCountMS when empty).
    std::function<int64_t()> StatsTickCount;
    // ---- end of playback events ----

    // ---- notifications ----
    vc::SignalOf<void(const QString &AStats)> OnStatsUpdate;
    vc::SignalOf<void(int ANewIndex)> OnCurPlaylistChange;
    vc::SignalOf<void(TPlaybackControl *ASender, TPlaybackNotifyType AEventType)> OnPlaybackEvent;
    // A line for the main log, of the playback kind ("Stop", "Pause", "Unpause").
    vc::SignalOf<void(const QString &AText)> OnPlaybackReport;

    // ---- services ----
    // True when the local user may control playback; with AShowMessage a refusal is told
    // to the user. Unset, nobody may (play from a row is refused).
    std::function<bool(bool AShowMessage)> HasPlaybackPerm;

private:
    struct TFrameLink;

    void Notify(TPlaybackNotifyType AType);
    void Report(const QString &AText);
    void PlaySelected();
    const TPlaylistTab *PlaylistTab(int AIndex) const;
    bool IsPlaylistTab(int AIndex) const;
    int TabCount() const;
    QString NextTitle(bool ACast) const;
    TPlaylistItem *CurrentItem() const;

    // frame events
    void PlaylistDoubleClick(IPlaylistFrame *ASender);
    void SelectionChange(IPlaylistFrame *ASender);

    // main playback events
    void WirePlayback();
    void DebugLog(const QString &S);

    std::vector<std::unique_ptr<TFrameLink>> FFrames;
    TPlayback *FMainPlayback = nullptr;
    IPlaylistTabs *FPageControl = nullptr;
    bool FTimeStretch = false;
    std::unique_ptr<TLog> FLogger; // "Log/mainplayer.log", made on first use
    std::vector<vc::ScopedConnection> FPlaybackLinks;

    // ---- playback events (vc_playbackevents.cpp) ----
    struct TVarsState;
    void BeforePlay(TPlayback *ASender, bool ASkipped);
    void PlayerCreated(TPlayback *ASender, TPlaybackEngine *APlayer);
    void AfterPlay(TPlayback *ASender, bool AError);
    void PlaybackStopped(bool ABreak);
    void NextTrackUpdate();
    void PlayingTitleUpdate();
    void StreamInfoUpdate();
    void SendCurrentTrackInfo();
    void UpdateSelectionStats();
    QString ReplaceTitleVariables(const QString &AText, const TTitleEscapeFunc &AEscape);
    static QString VarsVia(const std::shared_ptr<TVarsState> &AState, const QString &AText,
                           const TTitleEscapeFunc &AEscape);
    void RegisterTitleVariables(bool AOn);
    bool FNeedToSendCurrentTrackInfo = false;
    int FStatsUpdatePos = 0;
    int64_t FStatsUpdateTotal = 0;
    QString FStatsUpdatePlus;
    int64_t FStatsUpdateTS = -1000000;
    QString FTracksCntString;
    std::shared_ptr<TVarsState> FVarsState;
    // ---- end of playback events ----
};
