#pragma once
// Which file a track-list item plays now: in order (wrapping), series (the same file until
// the list is advanced) or random (a weighted pick in which every candidate must pass its
// own date limits and the repeat protection). A pick may be made ahead on a "SelectTL"
// thread; it stays selected and the later take (Del true) gets the same file.
//
//   TTrackList &tl = CommonTrackList();
//   tl.GetNextTrackThrd(wnd, "/music/rock*1", false, true); // WM_APP+0xD6 to wnd when picked
//   QString next = tl.PeekNextTrack("/music/rock*1");
//   QString now = tl.GetNextTrack("/music/rock*1", true, false); // the take
#include "core/playedtracks.h"
#include "core/services.h"
#include "player/playout/vc_repeatcheck.h"
#include "player/playout/vc_tracklistcommon.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// WM_APP+0xD6: a background pick is done (both parameters 0).
constexpr uint32_t WM_TRACKLIST_SELECTED = 0x8000 + 0xD6;

// The data one random selection hands to its selector's callbacks.
class TSelectorUserData
{
public:
    TSelectorUserData();

    QString Warning;
    bool IgnoreRepeat = false;
    TPlaylistEntryArr *Tracks = nullptr;   // the working copy; tags read land in it
    std::vector<uint8_t> *InfoRead = nullptr; // beside Tracks
    std::unique_ptr<TRepeatProtection> Preset;
    TPlayedTracks *Played = nullptr;
    TGetCurrentTime GetTimeFunc;

    // The named track-list preset, or with an empty name the player's own repeat rules.
    // A preset that cannot be used is reported; the rules then stay as they were.
    void LoadPreset(const QString &APreset);
};

// The test of one candidate.
class TTrackChecker
{
public:
    TTrackChecker(int32_t AIndex, TSelectorUserData *AUD, TDateTime ACurTime, TPlayedTracks *APlayed);
    // Refuses a disabled track and one outside its yearly date range; otherwise the
    // repeat protection decides, unless the list ignores it.
    bool AcceptTrack();

    TGetCurrentTime FGetTimeFunc;

private:
    TSelectorUserData *FUD;
    TDateTime FCurTime;
    TPlaylistEntry FT;
    TPlayedTracks *FPlayed;
    std::unique_ptr<TRepeatChecker> FRepeatChecker;
};

class TTrackList : public TTrackListCommon
{
public:
    TTrackList();
    // Waits for its background picks and its background save to end.
    ~TTrackList() override;

    // The file to play for FN; empty for text that is no track-list entry, an empty list,
    // or after the shut-down save. Del: the caller takes the track now (the list moves on).
    QString GetNextTrack(const QString &FN, bool Del, bool NoMsg) override;
    // The selected track for FN, or FN itself when none is selected.
    QString PeekNextTrack(const QString &FN) override;
    // The first file of the list (loading it when needed); FN when there is none.
    QString GetAnyTrack(const QString &FN) override;
    // Picks on a "SelectTL" thread and posts WM_APP+0xD6 to AWndHandle when done, also
    // when the pick failed.
    void GetNextTrackThrd(uint64_t AWndHandle, const QString &AFN, bool ARemoveFromList, bool ANoErrMsg) override;

    // Moves the list one place on. Never waits: while the list is busy the advance is kept
    // and applied as soon as the list is free.
    void AdvanceSeries(const QString &FN);
    // The index of the current file; 0 when unknown.
    int32_t GetPositionInList(const QString &FN);
    // False for a negative position, a list not cached, busy or empty.
    bool SetPositionInList(const QString &FN, int32_t APosition);
    // Drops the cached list unless it is busy.
    void PurgeTrackList(const QString &FN);

    // The played-tracks list for repeat protection; unset: the player's history.
    TPlayedTracks *Played();
    void SetPlayed(TPlayedTracks *APlayed);
    // The clock; unset: the station clock.
    TGetCurrentTime GetTimeFunc();
    void SetGetTimeFunc(TGetCurrentTime AFunc);

    // Background picks running now.
    int32_t SelectThreadCount();

protected:
    QDateTime Now() override;

private:
    friend class TTrackListSelectThrd;
    // Makes sure the list is loaded and current; called with its per-list lock held.
    void NeedTL(const QString &FN, bool NoMsg);
    void SelectThreadDone();

    std::mutex FPropLock;
    TPlayedTracks *FPlayed = nullptr;
    TGetCurrentTime FGetTimeFunc;

    std::mutex FThrdLock;
    std::condition_variable FThrdCond;
    int32_t FThrdRunning = 0;
};

// The player's one track list (the playback, the auxiliary players and the containers use
// it), made on first use.
TTrackList &CommonTrackList();
// One file for a track-list entry (taken from the common list); other texts unchanged.
QString ResolveTrackListItem(const QString &S);

namespace vc {
// Reads a track-list preset into APreset. On any failure (a refused name, a missing or
// damaged file) raises Exception and leaves APreset as it was.
void LoadTrackListPreset(const QString &AName, TRepeatProtection &APreset);
} // namespace vc
