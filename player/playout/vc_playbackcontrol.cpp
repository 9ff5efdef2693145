/*
 * Turns user actions and playlist frame events into calls on the main playback, and finds which
 * tab and frame show a given playlist. A double click or play-column click goes through
 * PlaySelected, which makes the active tab's playlist the current one before DoPlay starts the
 * focused row; the other transport calls act on the playback's current playlist directly. The
 * playback and the page control are borrowed pointers that may be null, so lookups test them and
 * answer -1 or null. Nothing plays before SetMainPlayback, and a frame's events arrive only after
 * InitPage. Outcomes go out through the controller's signals.
 */
#include "player/playout/vc_playbackcontrol.h"

#include "audio/engine_select.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/playout/vc_settingsdefaults.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

IPlaylistFrame::~IPlaylistFrame() = default;
IPlaylistTabs::~IPlaylistTabs() = default;

namespace {

// The profile's PlaylistDoubleClickFunction.
enum : int {
    dcfNothing = 0,
    dcfPlay = 1,
    dcfPrelisten = 2,
    dcfPlayIfPlayingElsePrelisten = 3,
    dcfTrackEditor = 4,
};

// For reading settings, with defaults when no profile is loaded. Code that stores a value uses
// Profile() instead, which may be null.
const TProfileStd &Prof() { return vc::ProfileOrDefaults(); }
const TPlayerIni &Ini() { return vc::PlayerIniOrDefaults(); }

} // namespace

// A frame handed to InitPage and the controller's connections to its events. The frame
// is never touched through this record: a frame that went took its events with it.
struct TPlaybackControl::TFrameLink
{
    // Only compared by address, so it may outlast the frame it names.
    const IPlaylistFrame *Frame = nullptr;
    vc::ScopedConnection Links[4];

    // The first link stands for all four: InitPage makes them together, and a destroyed frame
    // drops them together.
    bool Gone() const { return !Links[0].connected(); }
};

TPlaybackControl::TPlaybackControl() = default;

TPlaybackControl::~TPlaybackControl()
{
    // The playback outlives the controller, so its callbacks are taken back here while both still
    // exist.
    SetMainPlayback(nullptr);
    FFrames.clear(); // disconnects every frame event still connected
}

// ---- wiring --------------------------------------------------------------------------------

void TPlaybackControl::SetMainPlayback(TPlayback *Value)
{
    VC_ASSERT_MAIN_THREAD();
    // Setting the same playback again leaves the existing wiring alone, so no handler is connected
    // twice.
    if (Value == FMainPlayback)
        return;
    // Dropping the scoped links disconnects the signal handlers. The plain callbacks below are not
    // covered by that and are reset one by one.
    FPlaybackLinks.clear();
    if (FMainPlayback) {
        FMainPlayback->PlaybackQueue().OnGetPlaylistList = nullptr;
        FMainPlayback->OnAllowUpdatePlaycount = nullptr;
        // The playback keeps choosing engines the standard way without the controller.
        FMainPlayback->SetOnGetStreamType(
            [](const QString &AFN, TPlaybackEngineClass &AType) { SelectPlaybackEngine(AFN, AType); });
        RegisterTitleVariables(false);
    }
    // The old playback is fully unwired by now. WirePlayback takes no argument, so the new pointer
    // has to be stored before it runs.
    FMainPlayback = Value;
    if (FMainPlayback)
        WirePlayback();
}

bool TPlaybackControl::HandlesFrame(const IPlaylistFrame *AFrame) const
{
    // Gone() is tested as well because a new frame can be created at the address of a destroyed
    // one; the address alone would then report a frame whose events are not connected.
    return std::any_of(FFrames.begin(), FFrames.end(),
                       [AFrame](const std::unique_ptr<TFrameLink> &l) { return l->Frame == AFrame && !l->Gone(); });
}

void TPlaybackControl::InitPage(IPlaylistFrame *AFrame)
{
    VC_ASSERT_MAIN_THREAD();
    if (!AFrame)
        return;
    // A frame handed over again keeps one set of handlers; frames that went leave the list.
    std::erase_if(FFrames, [AFrame](const std::unique_ptr<TFrameLink> &l) { return l->Frame == AFrame || l->Gone(); });
    auto link = std::make_unique<TFrameLink>();
    link->Frame = AFrame;
    // The handlers capture this. That holds because the scoped links belong to FFrames, which the
    // destructor clears.
    link->Links[0] = AFrame->OnPlaylistDoubleClick.connect(
        [this](IPlaylistFrame *s) { vc::GuardedHandler("OnPlaylistDoubleClick", [&] { PlaylistDoubleClick(s); }); });
    link->Links[1] = AFrame->OnSelectionChange.connect(
        [this](IPlaylistFrame *s) { vc::GuardedHandler("OnSelectionChange", [&] { SelectionChange(s); }); });
    link->Links[2] = AFrame->OnColumnsChange.connect([this](IPlaylistFrame *) {
        vc::GuardedHandler("OnColumnsChange", [&] { Notify(TPlaybackNotifyType::plnColumnsChange); });
    });
    link->Links[3] = AFrame->OnPlayColumnClick.connect(
        [this](IPlaylistFrame *) { vc::GuardedHandler("OnPlayColumnClick", [&] { PlaySelected(); }); });
    FFrames.push_back(std::move(link));
}

void TPlaybackControl::Notify(TPlaybackNotifyType AType) { OnPlaybackEvent(this, AType); }

void TPlaybackControl::Report(const QString &AText) { OnPlaybackReport(AText); }

TPlaylistItem *TPlaybackControl::CurrentItem() const
{
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    return pl ? pl->CurrentTrack() : nullptr;
}

// ---- user actions --------------------------------------------------------------------------

void TPlaybackControl::DoPlay()
{
    VC_ASSERT_MAIN_THREAD();
    ResetTimeStretch();
    // Announces the request, not a started track: it is sent even when a check below returns.
    Notify(TPlaybackNotifyType::plnPlay);
    // A frame here also proves that the main playback and its current playlist are set, since
    // CurPlaylistFr tests both. The calls at the end rely on that.
    IPlaylistFrame *fr = CurPlaylistFr();
    if (!fr)
        return;
    TPlaylist *pl = fr->Playlist();
    int row = fr->FocusedRow();
    TPlaylistItem *item = nullptr;
    if (row >= 0) {
        // A focused item that cannot be played ends the action; no other row is tried.
        item = pl->GetPlaylistItem(row);
        if (!item->Playable())
            return;
    } else {
        row = fr->FirstRow();
        if (row < 0)
            return;
        item = pl->GetPlaylistItem(row);
    }
    FMainPlayback->CurrentPlaylist()->SetCurrentTrack(item);
    FMainPlayback->Play(Prof().NextTrackFadeOut, true);
}

void TPlaybackControl::DoStartPlayback(int AIndex, int AFadeLen)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    if (!pl || AIndex < 0 || AIndex >= pl->Count())
        return;
    // Searches forward only. With five items of which 2 and 3 are not playable, AIndex 2 starts
    // item 4; if 4 is not playable either, AIndex reaches 5 and nothing starts.
    while (AIndex < pl->Count() && !pl->GetPlaylistItem(AIndex)->Playable())
        ++AIndex;
    if (AIndex >= pl->Count())
        return;
    pl->SetCurrentTrack(pl->GetPlaylistItem(AIndex));
    FMainPlayback->Play(AFadeLen, true);
}

void TPlaybackControl::DoStop(TMoveSelectionKind AMoveSelection, int AFadeDuration)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FMainPlayback)
        return;
    // A repeated stop writes no second line while the flag is set, but it still reaches Stop below
    // with its own fade length.
    if (!FMainPlayback->StopFlag())
        Report(QStringLiteral("Stop"));
    // The stop never waits on the window: without a frame for the playing playlist only
    // the selection stays where it is.
    IPlaylistFrame *fr = CurPlaylistFr();
    // The current item's row and the playback state are read before Stop, so the decision to move
    // rests on what was playing when the request came in.
    const TPlaylistItem *cur = CurrentItem();
    const int curRow = fr && cur ? fr->FindNodeByPlaylistItem(cur) : -1;
    bool move = false;
    switch (AMoveSelection) {
    case TMoveSelectionKind::msAlways:
        move = true;
        break;
    case TMoveSelectionKind::msWhenPlaying: {
        const TPlaybackState st = FMainPlayback->PlaybackState();
        // Needs both a visible row for the current item and a playing or paused state. msAlways
        // needs neither and can fall back to the last started item below.
        move = curRow >= 0 && (st == TPlaybackState::psPlay || st == TPlaybackState::psPause);
        break;
    }
    case TMoveSelectionKind::msNone:
        break;
    }

    ResetTimeStretch();
    if (AFadeDuration == -1)
        AFadeDuration = Prof().StopFadeDuration;
    FMainPlayback->Stop(AFadeDuration);
    FMainPlayback->ResetStartTime(nullptr, false);

    if (!move || !fr)
        return;
    // With the current item at row 4 the target is NextRow(4). Without a row for it, the original
    // index of the last started item is looked up instead. A negative result leaves the selection
    // untouched.
    const int target =
        curRow >= 0 ? fr->NextRow(curRow) : fr->FindNodeByIndex(FMainPlayback->LastStarted().OriginalIndex);
    if (target < 0)
        return;
    // Cleared first, so that the target ends up as the only selected row.
    fr->ClearSelection();
    fr->SelectRow(target);
    fr->SetFocusedRow(target);
}

void TPlaybackControl::DoPause(int AFadeDuration)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FMainPlayback)
        return;
    if (AFadeDuration == -1)
        AFadeDuration = Ini().PauseFadeOut;
    // In any state but playing or paused there is nothing to toggle, and neither a report line nor
    // a notification goes out.
    const TPlaybackState st = FMainPlayback->PlaybackState();
    if (st != TPlaybackState::psPlay && st != TPlaybackState::psPause)
        return;
    // Decided once, before the state changes, so the call, the report line and the notification
    // all agree.
    const bool pause = st == TPlaybackState::psPlay;
    if (pause)
        FMainPlayback->Pause(AFadeDuration);
    else
        FMainPlayback->Unpause(AFadeDuration);
    FMainPlayback->UpdateStartTime(nullptr, -1, false);
    Report(pause ? QStringLiteral("Pause") : QStringLiteral("Unpause"));
    Notify(pause ? TPlaybackNotifyType::plnPause : TPlaybackNotifyType::plnUnpause);
}

void TPlaybackControl::DoNextTrack(int AFadeOutDuration)
{
    VC_ASSERT_MAIN_THREAD();
    // Listeners hear of the request before the track changes, and also when no playback is set.
    Notify(TPlaybackNotifyType::plnPlay);
    if (FMainPlayback)
        FMainPlayback->Next(AFadeOutDuration == -1 ? Prof().NextTrackFadeOut : AFadeOutDuration);
}

void TPlaybackControl::DoPrevTrack()
{
    VC_ASSERT_MAIN_THREAD();
    Notify(TPlaybackNotifyType::plnPlay);
    // There is no length to pass here, unlike DoNextTrack: going back uses the profile's
    // next-track fade.
    if (FMainPlayback)
        FMainPlayback->Prev(Prof().NextTrackFadeOut);
}

void TPlaybackControl::ScrollToTrack(TTrackScrollType AType, bool ASelect, bool ASwitchTab)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FMainPlayback)
        return;
    // Each case below fills both variables or returns, so the scroll at the end can use them
    // unchecked.
    IPlaylistFrame *fr = nullptr;
    int row = -1;
    // The tab and row of an item in APlaylist, activated and selected.
    const auto selectIn = [&](TPlaylist *APlaylist, const TPlaylistItem *AItem) {
        // Both are remembered pointers: use them only while they still name a live
        // playlist and one of its items.
        if (!APlaylist || !AItem || !TPlaylist::Exists(APlaylist) || APlaylist->IndexOf(AItem) < 0)
            return false;
        int tab = -1;
        fr = GetPlaylistFrByPlaylist(APlaylist, tab);
        if (!fr)
            return false;
        row = fr->FindNodeByPlaylistItem(AItem);
        if (row < 0)
            return false;
        // The tab is switched only once the row is known; a failed lookup leaves the active tab
        // and its selection as they were.
        SetPlaylistIdx(tab);
        fr->ClearSelection();
        fr->SelectRow(row);
        return true;
    };
    switch (AType) {
    case TTrackScrollType::tscPrev:
        // ASelect and ASwitchTab apply to tscCurrent only. The previous and the next track switch
        // the tab and select the row regardless.
        if (!selectIn(FMainPlayback->PrevTrack2().Playlist, FMainPlayback->PrevTrack2().OriginalItem))
            return;
        break;
    case TTrackScrollType::tscCurrent: {
        fr = CurPlaylistFr();
        // Without ASwitchTab this goes on only when the playing playlist's frame is already the
        // active one.
        if (!fr || (!ASwitchTab && PlaylistFr() != fr))
            return;
        const TPlaylistItem *cur = CurrentItem();
        row = cur ? fr->FindNodeByPlaylistItem(cur) : -1;
        if (row < 0)
            return;
        SetPlaylistIdx(GetCurPlaylistIdx());
        if (ASelect) {
            fr->ClearSelection();
            fr->SelectRow(row);
        }
        break;
    }
    case TTrackScrollType::tscNext:
        if (!selectIn(FMainPlayback->NextPlaylist(), FMainPlayback->NextTrack()))
            return;
        break;
    }
    // During a drag inside the list the view is not moved under the pointer; the tab and selection
    // changes made above remain.
    if (!fr->InInternalDrag())
        fr->ScrollIntoView(row, true, false);
}

void TPlaybackControl::PlaySelected()
{
    if (!FPageControl)
        return;
    const int active = FPageControl->ActivePageIndex();
    // A null tab passes this test, but SetCurPlaylistIdx refuses it and the index check after that
    // ends the action.
    const TPlaylistTab *tab = PlaylistTab(active);
    if (tab && tab->NonPlayable)
        return;
    // Asked after the tab check, so a non-playable tab never brings up the refusal message.
    if (!HasPlaybackPerm || !HasPlaybackPerm(true))
        return;
    SetCurPlaylistIdx(active);
    // SetCurPlaylistIdx returns no result, so the index is read back. Without this check a refused
    // switch would let DoPlay start the previously current playlist.
    if (active < 0 || GetCurPlaylistIdx() != active)
        return;
    if (IPlaylistFrame *fr = CurPlaylistFr())
        fr->SetCurrentTrack();
    DoPlay();
}

// ---- frame events --------------------------------------------------------------------------

void TPlaybackControl::PlaylistDoubleClick(IPlaylistFrame *ASender)
{
    int fn = Prof().PlaylistDoubleClickFunction;
    // Resolved to one of the two plain functions by sender: a double click in the playing
    // playlist's frame plays, one in another frame prelistens.
    if (fn == dcfPlayIfPlayingElsePrelisten)
        fn = ASender && ASender == CurPlaylistFr() ? dcfPlay : dcfPrelisten;
    switch (fn) {
    case dcfPlay:
        if (ASender && ASender->SelectedCount() > 0)
            PlaySelected();
        break;
    case dcfPrelisten:
        if (IPlaylistFrame *fr = PlaylistFr())
            fr->mPrelistenClick();
        break;
    case dcfTrackEditor:
        if (IPlaylistFrame *fr = PlaylistFr())
            fr->Cuebench1Click();
        break;
    // dcfNothing and values outside the enum end here.
    default:
        break;
    }
}

void TPlaybackControl::SelectionChange(IPlaylistFrame *ASender)
{
    // Changes in a frame that is not on the active tab are not passed on.
    if (GetPlaylistIdx() != -1 && ASender && ASender == PlaylistFr())
        Notify(TPlaybackNotifyType::plnSelectionChange);
}

// ---- tabs and playlists --------------------------------------------------------------------

int TPlaybackControl::TabCount() const
{
    const TProfileStd *p = Profile();
    return p ? p->PlaylistTabs->Count() : 0;
}

const TPlaylistTab *TPlaybackControl::PlaylistTab(int AIndex) const
{
    // TabCount is 0 without a profile, so any index that passes this test also proves that
    // Profile() is not null.
    if (AIndex < 0 || AIndex >= TabCount())
        return nullptr;
    return Profile()->PlaylistTabs->GetItem(AIndex);
}

bool TPlaybackControl::IsPlaylistTab(int AIndex) const
{
    const TPlaylistTab *t = PlaylistTab(AIndex);
    return t && t->TabType == 0;
}

int TPlaybackControl::GetPlaylistIdx() const
{
    if (!FPageControl)
        return -1;
    const int i = FPageControl->ActivePageIndex();
    // IsPlaylistTab comes first because it also rejects an index outside the profile's tabs, -1
    // included, before PageFrame sees it.
    return IsPlaylistTab(i) && FPageControl->PageFrame(i) ? i : -1;
}

void TPlaybackControl::SetPlaylistIdx(int Value)
{
    // Values out of range are ignored, so a caller can pass on the -1 of a failed lookup.
    if (FPageControl && Value >= 0 && Value < FPageControl->PageCount() && Value != FPageControl->ActivePageIndex())
        FPageControl->SetActivePageIndex(Value);
}

IPlaylistFrame *TPlaybackControl::GetPlaylistFrByIdx(int AIndex) const
{
    if (!FPageControl)
        return nullptr;
    if (AIndex == -1)
        AIndex = FPageControl->ActivePageIndex();
    if (AIndex < 0 || AIndex >= FPageControl->PageCount() || !IsPlaylistTab(AIndex))
        return nullptr;
    return FPageControl->PageFrame(AIndex);
}

IPlaylistFrame *TPlaybackControl::GetPlaylistFrByPlaylist(const TPlaylist *APlaylist, int &AIndex) const
{
    AIndex = -1;
    if (!FPageControl || !APlaylist)
        return nullptr;
    // The profile's tab list and the window's pages may differ in length. With 5 tabs and 3 pages,
    // only indexes 0 to 2 are searched.
    const int n = std::min(TabCount(), FPageControl->PageCount());
    for (int i = 0; i < n; ++i) {
        if (!IsPlaylistTab(i))
            continue;
        IPlaylistFrame *fr = FPageControl->PageFrame(i);
        if (fr && fr->Playlist() == APlaylist) {
            AIndex = i;
            return fr;
        }
    }
    return nullptr;
}

bool TPlaybackControl::CheckPlaylistPlayable(const TPlaylist *APlaylist) const
{
    int i = -1;
    // A frame is found only at an index IsPlaylistTab accepted, so PlaylistTab(i) is not null on
    // the right side, and && keeps it from running with i at -1.
    return GetPlaylistFrByPlaylist(APlaylist, i) && !PlaylistTab(i)->NonPlayable;
}

int TPlaybackControl::GetCurPlaylistIdx() const
{
    // The same search as GetPlaylistFrByPlaylist, for the current playlist: when several tabs show
    // it, the lowest index wins.
    const TPlaylist *cur = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    if (!cur || !FPageControl)
        return -1;
    const int n = std::min(TabCount(), FPageControl->PageCount());
    for (int i = 0; i < n; ++i) {
        if (!IsPlaylistTab(i))
            continue;
        const IPlaylistFrame *fr = FPageControl->PageFrame(i);
        if (fr && fr->Playlist() == cur)
            return i;
    }
    return -1;
}

void TPlaybackControl::SetCurPlaylistIdx(int Index)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FMainPlayback || !FPageControl || Index >= FPageControl->PageCount())
        return;
    // A negative Index passes the test above and is caught here, as PlaylistTab answers null for
    // it.
    const TPlaylistTab *tab = PlaylistTab(Index);
    if (!tab || tab->TabType != 0 || tab->NonPlayable)
        return;
    IPlaylistFrame *fr = FPageControl->PageFrame(Index);
    if (!fr || !fr->Playlist())
        return;
    // The playback and the profile are updated before the signal, so a listener that asks for the
    // current playlist already gets the new one.
    FMainPlayback->SetCurrentPlaylist(fr->Playlist());
    Profile()->LastPlaylistTabIndex = Index;
    OnCurPlaylistChange(Index);
}

IPlaylistFrame *TPlaybackControl::CurPlaylistFr() const
{
    if (!FMainPlayback || !FPageControl || !FMainPlayback->CurrentPlaylist())
        return nullptr;
    return FPageControl->GetFrame(FMainPlayback->CurrentPlaylist());
}

void TPlaybackControl::UpdateActiveListIdx()
{
    TProfileStd *p = Profile();
    IPlaylistFrame *cur = CurPlaylistFr();
    if (!p || !cur)
        return;
    // FPageControl is not null here, since CurPlaylistFr found its frame through it. Frames are
    // compared, not playlists, and without a match the stored index stays as it was.
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->PageFrame(i) == cur) {
            p->LastPlaylistTabIndex = i;
            return;
        }
}

// ---- next item -----------------------------------------------------------------------------

QString TPlaybackControl::NextTitle(bool ACast) const
{
    const TPlaylistItem *next = FMainPlayback ? FMainPlayback->NextTrack() : nullptr;
    if (!next)
        return {};
    // A track list plays again as the next item: its look-ahead pick is what comes.
    if (next == CurrentItem() && next->NextTrackT)
        return FormatTrackTitle(*next->NextTrackT, QString(), false);
    // An item without a broadcast title falls back to its track title.
    if (ACast && !next->BroadcastTitle.isEmpty())
        return next->BroadcastTitle;
    return next->TrackTitle;
}

QString TPlaybackControl::NextTrackTitle() const { return NextTitle(false); }

QString TPlaybackControl::NextTrackCastTitle() const { return NextTitle(true); }
