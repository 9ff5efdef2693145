// The main window's reaction to the playback control's notifications, the now-playing
// title and marks, the window caption, the clicks on the three bars, the status bar and
// the upcoming-event indicator. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"

#include "audio/engine_base.h"
#include "audio/engine_timemarks.h"
#include "audio/relay_relay.h"
#include "audio/vc_dspmanager.h"
#include "controls/suprogressbar.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/onair/vc_onairtexts.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Prof() and Ini() fall back to defaults, so reads need no null check. Code that changes a setting
// calls Profile() or PlayerIni() instead and tests the result for null.
const TProfileStd &Prof() { return vc::ProfileOrDefaults(); }
const TPlayerIni &Ini() { return vc::PlayerIniOrDefaults(); }
// A non-null result also proves that MainPlayback exists. Code that has tested the engine uses
// MainPlayback without a second check.
TPlaybackEngine *Engine() { return MainPlayback ? MainPlayback->MainStream() : nullptr; }

TPlaylistItem *CurrentItem()
{
    TPlaylist *pl = MainPlayback ? MainPlayback->CurrentPlaylist() : nullptr;
    return pl ? pl->CurrentTrack() : nullptr;
}

// True implies that MainPlayback is not null; the seek in NPBarMouseUp relies on this and uses the
// pointer directly.
bool PlayingOrPaused()
{
    if (!MainPlayback)
        return false;
    const TPlaybackState st = MainPlayback->PlaybackState();
    return st == TPlaybackState::psPlay || st == TPlaybackState::psPause;
}

// Zero without an engine, so the countdown calculations get a neutral value instead of needing a
// branch of their own.
int64_t AJLead(const TPlaybackEngine *AEngine) { return AEngine ? AEngine->AJPosStart() : 0; }

// The bar's waveform follows the engine on air: read again for another item (or when the
// bar is switched to it), not for a new title of the same one.
void FollowWaveform(vc::TNowPlayingBar *ABar, TPlaybackEngine *AEngine, bool AForce)
{
    // One remembered item for the whole process, not one per bar: calls with a second bar would
    // compare against the first bar's item.
    static int32_t GItem = -1;
    static QString GFile;
    if (!ABar || !AEngine || ABar->VisMode() != TNPVisMode::visWave)
        return;
    // Id and file name must both match to count as the same item. An empty WF lets the call
    // through as well, so a bar that holds no waveform yet is read again even if the item did not
    // change.
    if (!AForce && AEngine->ItemId() == GItem && AEngine->FN() == GFile && !ABar->WF.empty())
        return;
    GItem = AEngine->ItemId();
    GFile = AEngine->FN();
    vc::StartWaveformThread(AEngine->FN(), ABar);
}

QString ScheduleCaption(const QWidget *AWindow)
{
    // The fixed word serves only when the window has no Schedule1 action. Otherwise the action's
    // own text is used, with its mnemonic ampersands removed because the caption goes to the
    // status bar and the log.
    QString s = QStringLiteral("Schedule");
    if (const QAction *a = AWindow->findChild<QAction *>(QStringLiteral("Schedule1")))
        s = a->text();
    return RemoveAmpersands(s);
}

} // namespace

// Takes each notification of the playback control and brings the window in line with it. A null
// ASender falls back to the main PlaybackControl, which can be null too, so the branches test pc
// before using it. Branches that need the current track or the engine fetch them again through
// CurrentItem() and Engine() and do nothing when these are null.
void TForm1::PlaybackEvent(TPlaybackControl *ASender, TPlaybackNotifyType AEventType)
{
    VC_ASSERT_MAIN_THREAD();
    using N = TPlaybackNotifyType;
    TPlaybackControl *pc = ASender ? ASender : PlaybackControl;
    // Done ahead of the switch because these five events share it, while their branches have
    // otherwise little in common.
    if (AEventType == N::plnPlay || AEventType == N::plnAfterPlay || AEventType == N::plnStop ||
        AEventType == N::plnPause || AEventType == N::plnUnpause)
        UpdatePauseButton();
    switch (AEventType) {
    case N::plnPlay:
        if (miDisableRptOnNext->isChecked()) {
            // Released, and the option with it: the button's own handler is not the only
            // way the option is switched off.
            btRepeat->setChecked(false);
            if (MainPlayback)
                MainPlayback->Options().SetRepeatTrack(false);
        }
        // While this flag is set, plnAfterPlay leaves the intro countdown alone and plnOutro does
        // not restart one that is still showing. The play, after-play and stop events clear it, so
        // that a capture does not carry over to a later track.
        FIntroCaptured = false;
        break;
    case N::plnAfterPlay: {
        TPlaylistItem *item = CurrentItem();
        if (item) {
            UpdateNowPlayingTitle(false); // the playback control cleared a manual title
            IPlaylistFrame *fr = pc ? pc->CurPlaylistFr() : nullptr;
            if (fr && Selectionfollowsplayback1->isChecked()) {
                // A negative row means that this list does not show the item; the user's selection
                // then stays as it is, since it is cleared only after a hit.
                const int row = fr->FindNodeByPlaylistItem(item);
                if (row >= 0) {
                    fr->ClearSelection();
                    fr->SelectRow(row);
                }
            }
            // With "selection follows playback" on, this branch is skipped even if the panel is
            // set to the current track. The second branch then refreshes the panel only if the
            // focused row holds the very item that started. The focused row is checked against
            // both ends of the list before it is used as an index.
            if (isVisible() && CurrentTrackInTI->isChecked() && !Selectionfollowsplayback1->isChecked()) {
                ShowFocusedTrackInfo(true);
            } else if (IPlaylistFrame *shown = pc ? pc->PlaylistFr() : nullptr;
                       shown && shown->Playlist() && shown->FocusedRow() >= 0
                       && shown->FocusedRow() < shown->Playlist()->Count()
                       && shown->Playlist()->GetPlaylistItem(shown->FocusedRow()) == item) {
                // The panel shows the track that started: its play count and date just changed.
                tmrUpdateTagInfo.start();
            }
            if (fr) {
                fr->InvalidateRows();
                if (Prof().CenterList && pc)
                    pc->ScrollToTrack(TTrackScrollType::tscCurrent, false, false);
            }
            if (TPlaybackEngine *e = Engine()) {
                // Time marks are in milliseconds. With a cue-in of 1500, a length of 200000 and a
                // cue-out of 198000 the label reads "start: 1.5s end: 2.0s": the end value is the
                // stretch cut off after the cue-out, not a position.
                const int32_t cueIn = e->GetTimeMark(TTimeMarkType::tmCueIn);
                Label10->setText(QString::asprintf("start: %.1fs end: %.1fs", cueIn / 1000.0,
                                                   (e->GetTimeMark(TTimeMarkType::tmLen) -
                                                    e->GetTimeMark(TTimeMarkType::tmCueOut)) /
                                                       1000.0));
                // A voice track playing now, or a captured countdown, keeps pbIntro as it is.
                // Otherwise the countdown is worked out from the item's intro, the cue-in and the
                // engine's lead.
                if (!FIntroCaptured && !MainPlayback->VoicetrackNow())
                    UpdateIntroCountdown(vc::AfterPlayCountdown(item->T.Intro, cueIn, AJLead(e)));
            }
        }
        // Outside the item test, so the request frames are refreshed even when no current track is
        // found.
        UpdateSongRequestFrames(false);
        FIntroCaptured = false;
        break;
    }
    case N::plnStop:
        ShowStoppedState();
        FIntroCaptured = false;
        UpdateIntroCountdown(0);
        break;
    case N::plnPause:
        pbIntro->Pause();
        break;
    case N::plnUnpause:
        pbIntro->Unpause();
        break;
    case N::plnColumnsChange:
        break; // the columns follow the header of each list
    case N::plnSelectionChange:
        // Without a valid focused row the panel keeps its last text, but the tag timer below is
        // started all the same. File names can be stream URLs, so a user name and password in them
        // are removed before display.
        if (IPlaylistFrame *fr = pc ? pc->PlaylistFr() : nullptr; fr && fr->Playlist() && fr->FocusedRow() >= 0 &&
                                                                   fr->FocusedRow() < fr->Playlist()->Count())
            StatusPanels[0]->SetPanelText(StripUrlCredentials(fr->Playlist()->GetPlaylistItem(fr->FocusedRow())->FN));
        tmrUpdateTagInfo.start();
        break;
    case N::plnNextTrackUpdated:
        UpdateNowPlayingMarks();
        if (pc) {
            const QString t = StripUrlCredentials(pc->NextTrackTitle());
            lNextTrack->SetTitle(t);
            lNextTrack->SetHint(t);
        }
        break;
    case N::plnPlayingTitleUpdate:
        if (CurrentItem()) {
            if (isVisible() && CurrentTrackInTI->isChecked() && !Selectionfollowsplayback1->isChecked()) {
                ShowFocusedTrackInfo(true);
            }
            // True limits the update to the bar's title and hint; the last-played line, marks,
            // waveform and window caption stay untouched.
            UpdateNowPlayingTitle(true);
        }
        break;
    case N::plnPlaylistChanged:
        MarkProfileChanged();
        break;
    case N::plnOutro: {
        TPlaylistItem *next = MainPlayback ? MainPlayback->NextTrack() : nullptr;
        // The countdown here runs towards the next track's intro while the current track is still
        // in its outro. It is pointless if playback will stop or break, if nothing follows, or if
        // a voice track follows. The null test on MainPlayback must stay first, because the later
        // conditions dereference it.
        if (!MainPlayback || MainPlayback->StopFlag() || MainPlayback->Options().Break() || !next ||
            (FIntroCaptured && pbIntro->isVisibleTo(this)) || IsVoiceTrackItem(next->FN, next))
            break;
        TPlaybackEngine *e = Engine();
        if (!e)
            break;
        // The first two marks belong to the track on air, the intro and start position to the next
        // one.
        UpdateIntroCountdown(vc::OutroCountdown(e->GetTimeMark(TTimeMarkType::tmOutro), e->GetTimeMark(TTimeMarkType::tmMix),
                                                next->T.Intro, next->GetTrackStartPos(), AJLead(e)));
        SetIntroCaptured();
        break;
    }
    case N::plnCurrentPlaylistChange:
        if (pc && pc->PageControl())
            pc->PageControl()->SetActivePageIndex(Prof().LastPlaylistTabIndex);
        break;
    case N::plnTrackEnd:
        // The option in the playback object is the authority and the button only copies it.
        if (MainPlayback && btBreak->isChecked() != MainPlayback->Options().Break())
            btBreak->setChecked(MainPlayback->Options().Break());
        break;
    case N::plnBreak: {
        if (!MainPlayback)
            break;
        TPlaylist *cur = MainPlayback->CurrentPlaylist();
        TPlaylist *nextPl = MainPlayback->NextPlaylist();
        // When playback would go on in another list, the row after the last started one says
        // nothing about what comes next, so the selection is left alone.
        if (nextPl && nextPl != cur)
            break;
        // Preselects the track after the break: last started index 4 gives row 5. In a list of
        // five tracks that is past the end and nothing is selected; an index of -1 gives row 0,
        // the first track.
        const int row = MainPlayback->LastStarted().Index + 1;
        if (cur && row >= 0 && row < cur->Count())
            if (IPlaylistFrame *fr = pc ? pc->CurPlaylistFr() : nullptr) {
                // A playlist index is not used as a list row directly; the frame translates it and
                // returns a negative value if it has no such row.
                const int node = fr->FindNodeByIndex(row);
                if (node >= 0) {
                    fr->ClearSelection();
                    fr->SelectRow(node);
                }
            }
        break;
    }
    case N::plnStreamInfoUpdate:
        UpdateNowPlayingMarks();
        break;
    case N::plnDurationLimit:
        break;
    }
}

// Picks the title to show. With NowPlayingBarTrackTitle at 0 it is the item's track title;
// otherwise a manual cast title wins, then the item's broadcast title, and the track title remains
// if both are empty. Without a current item the display is left unchanged.
void TForm1::UpdateNowPlayingTitle(bool ABarOnly)
{
    const TPlaylistItem *item = CurrentItem();
    if (!item)
        return;
    QString title = item->TrackTitle;
    if (Prof().NowPlayingBarTrackTitle != 0) {
        if (!TdmPlayer::ManualCastTitle().isEmpty())
            title = TdmPlayer::ManualCastTitle();
        else if (!item->BroadcastTitle.isEmpty())
            title = item->BroadcastTitle;
    }
    title = StripUrlCredentials(title);
    if (ABarOnly) {
        NPBar->SetTitle(title);
        NPBar->SetHint(vc::NowPlayingHint(title));
    } else {
        SetNowPlaying(title);
    }
}

// Full refresh for a new title, also used with the "nothing playing" text by ShowStoppedState. It
// passes the title to the DSP manager, the bar, the caption and the tray, and renews the marks and
// the waveform along the way.
void TForm1::SetNowPlaying(const QString &ATitle)
{
    const QString title = StripUrlCredentials(ATitle);
    if (MainDSPManager)
        MainDSPManager->SetSongTitle(title);
    lbLastPlayed->SetTitle(StripUrlCredentials(GetLastPlayedPlaylistTitle(false)));
    lbLastPlayed->SetHint(StripUrlCredentials(GetPlayedHistoryText(4)));
    NPBar->SetTitle(title);
    NPBar->SetHint(vc::NowPlayingHint(title));
    UpdateNowPlayingMarks();
    FollowWaveform(NPBar, Engine(), false);
    if (Ini().ShowNowplayingInTitle) {
        FFormCaptionData.Nowplaying = title;
        UpdateFormCaption();
    }
    // UpdateFormCaption sends the tray hint too, but it runs here only if the caption shows the
    // title, so the hint is sent separately for the other case.
    if (TrayHint)
        TrayHint(NPBar->Title());
}

// The order matters: SetNowPlaying fills the last-played line for the playing state and may put
// marks on the bar, so the stopped variant of that line and Clear() have to come after it.
void TForm1::ShowStoppedState()
{
    const QString empty = Ini().StrNowPlayingEmpty;
    SetNowPlaying(empty);
    lbLastPlayed->SetTitle(StripUrlCredentials(GetLastPlayedPlaylistTitle(true)));
    NPBar->Clear();
    // The empty title is held back while a relay is active, or if the user chose not to send it.
    // The export below happens in either case.
    if (!IsRelayActive() && !Ini().DoNotSendEmptyTitleWhenStopped)
        if (vc::INowPlayingService *np = vc::NowPlayingService())
            np->SetCastTitle(empty, nullptr);
    TPlaylistEntry entry;
    entry.Filename = empty;
    vc::ExportNowPlaying(entry, nullptr, nullptr, true);
}

void TForm1::UpdateNowPlayingMarks()
{
    TPlaybackEngine *e = Engine();
    const TPlaylistItem *track = CurrentItem();
    // The engine can still be playing a file that is no longer the current item of a playlist. The
    // last started item then supplies the intro and outro, but only if its file name matches the
    // engine's. The raw pointer is used only within this call.
    if (!track && e && MainPlayback->LastStarted().Item && MainPlayback->LastStarted().Item->T.Filename == e->FN())
        track = MainPlayback->LastStarted().Item.get();
    if (!track || !e)
        return;
    const int64_t endSilence = e->GetTimeMark(TTimeMarkType::tmEndSilence);
    NPBar->SetLen(e->GetTimeMark(TTimeMarkType::tmCueOut));
    // Mix and fade-out are shifted back by the end-silence mark and stop at zero: a mix of 180000
    // with 2000 gives 178000, while 1500 with 2000 gives 0 rather than -500.
    NPBar->MixPoint = std::max<int64_t>(0, e->GetTimeMark(TTimeMarkType::tmMix) - endSilence);
    NPBar->FadeOut = std::max<int64_t>(0, e->GetTimeMark(TTimeMarkType::tmFadeOut) - endSilence);
    NPBar->Intro = track->T.Intro;
    // An outro below 1 means that none is set. It must stay 0, as subtracting would turn it into a
    // negative position.
    NPBar->Outro = track->T.Outro < 1 ? 0 : track->T.Outro - endSilence;
    NPBar->VOPos = e->VOPos();
    NPBar->VOLen = e->VOLen();
}

// Builds the caption from stored parts, so that a caller changes its own part and leaves the
// others standing: SetNowPlaying writes the title, UpdateStatusPanels the playlist and the event.
void TForm1::UpdateFormCaption()
{
    setWindowTitle(StripUrlCredentials(vc::FormCaptionText(FFormCaptionData.Nowplaying, FFormCaptionData.Base,
                                                           FFormCaptionData.Playlist, FFormCaptionData.Event)));
    // Only the last extension is dropped: "studio.day.ini" shows as "studio.day".
    Label17->setText(QFileInfo(ProfileFileName()).completeBaseName());
    if (TrayHint)
        TrayHint(NPBar->Title());
}

void TForm1::NPBarClick()
{
    if (PlaybackControl)
        PlaybackControl->ScrollToTrack(TTrackScrollType::tscCurrent, true, true);
}

// Sets only the tooltip; the label's text and visibility are renewed by tmrRelayStatusTimer on
// each tick.
void TForm1::UpdateRelayTitle(const QString &ANewTitle)
{
    lbRelayStatus->setToolTip(ANewTitle);
}

void TForm1::lbLastPlayedClick()
{
    if (PlaybackControl)
        PlaybackControl->ScrollToTrack(TTrackScrollType::tscPrev, true, true);
}

void TForm1::lNextTrackClick()
{
    if (PlaybackControl)
        PlaybackControl->ScrollToTrack(TTrackScrollType::tscNext, true, true);
}

// Adds the remaining time and the listener count while the mouse is on the bar. An end position of
// 200000 and a playback position of 150000 leave 50000; when nothing plays, the extra text is
// cleared so that an old value does not linger.
void TForm1::NPBarEnter()
{
    if (!PlayingOrPaused()) {
        NPBar->SetAdditionalTitle(QString());
        return;
    }
    TPlaybackEngine *e = Engine();
    const int64_t d = (e ? e->GetPlaybackEndPos() : 0) - (e ? e->GetPlaybackPos() : 0);
    NPBar->SetAdditionalTitle(vc::RemainingFocusText(d, vc::GetTotalListeners()));
}

// The right button seeks and the middle button changes the bar's display mode. CanChangeTrackPos
// blocks both.
void TForm1::NPBarMouseUp(Qt::MouseButton AButton, int AX)
{
    if (!Prof().CanChangeTrackPos)
        return;
    if (AButton == Qt::RightButton) {
        if (!PlayingOrPaused() || !UAC::HasPerm(ucPlayback, true))
            return;
        const int64_t p = vc::SeekPosition(NPBar->Len(), AX, NPBar->width());
        NPBar->SetPos(p);
        TPlaybackEngine *e = Engine();
        // Has to be read before SetPlaybackPos, since the intro countdown below needs the distance
        // between the old and the new position.
        const int64_t old = e ? e->GetPlaybackPos() : 0;
        MainPlayback->SetPlaybackPos(int32_t(p));
        MainPlayback->UpdateStartTime(MainPlayback->CurrentPlaylist(), -1, false);
        // isHidden() reports only an explicit hide of pbIntro itself; isVisible() would also be
        // false whenever the window is hidden, and the countdown would miss the seek.
        if (!pbIntro->isHidden()) {
            // The countdown moves by the distance sought; a seek past the intro ends it.
            const int64_t left = pbIntro->Max() - pbIntro->Pos() - (p - old);
            // With Max 10000 and Pos 4000, 6000 are left. Seeking 2000 ahead leaves 4000 and
            // seeking 3000 back gives 9000. Seeking 7000 ahead gives -1000, which takes the branch
            // that ends the countdown.
            pbIntro->SetMax(left);
            if (left > 1) {
                pbIntro->GotoMax();
            } else {
                pbIntro->SetPos(pbIntro->Max());
                pbIntroPosChange();
            }
        }
    } else if (AButton == Qt::MiddleButton) {
        // The mode is held by the bar, by VisValues() and by the saved setting; all three must
        // change together.
        NPBar->SetVisMode(vc::NextVisMode(NPBar->VisMode()));
        vc::VisValues().BarMode = NPBar->VisMode();
        // Forced, because the item is unchanged and would otherwise be skipped if an old waveform
        // is still held. FollowWaveform itself returns unless the new mode is visWave.
        if (PlayingOrPaused())
            FollowWaveform(NPBar, Engine(), true);
        if (TPlayerIni *pi = PlayerIni()) {
            pi->NowPlayingVis = NPBar->VisMode();
            pi->Save(false);
        }
    }
}

// ---- status bar ----------------------------------------------------------------------------

void TForm1::UpdateStatusPanels()
{
    // -1 stands for no playlist, also when there is no playback control. The playlist part of the
    // caption then becomes empty instead of keeping an old name.
    const int idx = PlaybackControl ? PlaybackControl->GetPlaylistIdx() : -1;
    QString playlist;
    if (idx != -1 && Profile() && Profile()->PlaylistTabs && idx < Profile()->PlaylistTabs->Count())
        playlist = Profile()->PlaylistTabs->GetItem(idx)->FileName;
    FFormCaptionData.Playlist = playlist;
    FFormCaptionData.Event = vc::EventCaptionPart(vc::LastEventName(), vc::CurrentScheduleFile(), ProfileFileName());
    UpdateFormCaption();
    if (TProfileStd *p = Profile()) {
        StatusPanels[4]->SetPanelText(QStringLiteral("%1: %2").arg(InterfaceString(5), OnOffText(p->QOn)));
        StatusPanels[4]->SetImageIndex(p->QOn ? 1 : 0);
    }
    const vc::TSchedulerOnState st = vc::SchedulerState().SchedulerOn();
    StatusPanels[5]->SetPanelText(vc::SchedulePanelText(ScheduleCaption(this), st, vc::IsSchedulerManualMode(),
                                                        OnOffText(true), OnOffText(false)));
    // The scheduler state has three values; the grayed one gets the same image as the checked one.
    StatusPanels[5]->SetImageIndex(st != vc::TSchedulerOnState::cbUnchecked ? 1 : 0);
    StatusPanels[2]->setVisible(Ini().bEnableBroadcast);
}

void TForm1::StatusBar1Panels2DblClick() { ShowBroadStatsWindow(); }

void TForm1::StatusBar1Panels4DblClick()
{
    if (!UAC::HasPerm(ucSettings, true) || !Profile())
        return;
    // The setting changes first, because both the silence detector and the panels are updated from
    // it afterwards.
    Profile()->QOn = !Profile()->QOn;
    TdmPlayer::UpdateSilenceDetector();
    UpdateStatusPanels();
}

void TForm1::StatusBar1Panels5DblClick()
{
    if (!Prof().btnSchedulerOn || !UAC::HasPerm(ucScheduler, true))
        return;
    vc::TSchedulerState &s = vc::SchedulerState();
    // Only the checked state switches off: a grayed scheduler goes to checked, like an unchecked
    // one.
    s.SetSchedulerOn(s.SchedulerOn() == vc::TSchedulerOnState::cbChecked ? vc::TSchedulerOnState::cbUnchecked
                                                                     : vc::TSchedulerOnState::cbChecked);
    UpdateStatusPanels();
}

// ---- upcoming event ------------------------------------------------------------------------

void TForm1::ScheduleEventFlashTimer()
{
    vc::TScheduleList &list = vc::ScheduleList();
    TSchedule *shown = nullptr;
    // The first flashing entry in list order is shown and the others wait. With the scheduler off,
    // all flags are cleared, so old events do not reappear when it is switched on again.
    if (vc::SchedulerState().SchedulerOn() != vc::TSchedulerOnState::cbUnchecked) {
        for (int i = 0; i < list.Count() && !shown; ++i)
            if (list[i]->Flashing)
                shown = list[i];
    } else {
        for (int i = 0; i < list.Count(); ++i)
            list[i]->Flashing = false;
    }
    if (shown) {
        // The tag alternates between 0 and 1, and the title is visible only at 0, which makes it
        // blink at half the timer's rate. The time-to-start label does not blink; it depends on
        // the view style alone.
        ScheduleEventFlashTag = 1 - ScheduleEventFlashTag;
        const bool full = Prof().NowPlayingViewStyle == 0 || Prof().NowPlayingViewStyle == 1;
        const QString prefix = full ? QStringLiteral("Upcoming Event: ") : QString();
        lScheduleEvent->SetTitle(prefix + vc::GetEventDisplayName(*shown, true));
        lScheduleEventToStart->setVisible(full);
        // Points at the entry in the schedule list itself, not at a copy.
        lScheduleEventToStartTag = shown;
        lScheduleEvent->setVisible(ScheduleEventFlashTag == 0);
        return;
    }
    // Keeps idle ticks from repainting the panel when there is no event label to hide.
    if (lNextTrack->isHidden() || !lScheduleEvent->isHidden() || !lScheduleEventToStart->isHidden()) {
        lScheduleEvent->hide();
        lScheduleEventToStart->hide();
        lScheduleEventToStartTag = nullptr;
        pnNextTrack->update();
    }
}

void TForm1::SchedulerStateChanged()
{
    const vc::TSchedulerOnState st = vc::SchedulerState().SchedulerOn();
    // Changes made while maintimer is not running are not logged, nor is the intermediate grayed
    // state.
    if (!maintimer.isActive() || st == vc::TSchedulerOnState::cbGrayed)
        return;
    vc::WriteMainLog(QStringLiteral("%1: %2").arg(ScheduleCaption(this), OnOffText(st == vc::TSchedulerOnState::cbChecked)),
                     vc::rtScheduler);
}

void TForm1::SchedulerManualChanged()
{
    if (!maintimer.isActive())
        return;
    vc::WriteMainLog(QStringLiteral("%1: %2").arg(ScheduleCaption(this) + QStringLiteral(" Manual"),
                                                  OnOffText(vc::SchedulerState().Manual())),
                     vc::rtScheduler);
}

// The frames' classes live in the vc namespace; the name without it matches too.
static bool InheritsFrame(const QObject *AObj, const char *AName)
{
    return AObj->inherits(AName) || AObj->inherits((QByteArrayLiteral("vc::") + AName).constData());
}

// Finds the auxiliary player that holds the keyboard focus, by walking up from the focused
// control. Null means that the focus is elsewhere.
QWidget *GetActiveAuxPlayer()
{
    QWidget *wnd = QApplication::activeWindow();
    // Any active window other than a TZoneFrm, or none at all, leads to the main form. A window's
    // focusWidget() remembers its last focused child even while inactive, so a result is possible
    // with a dialog in front.
    if (!wnd || !wnd->inherits("TZoneFrm"))
        wnd = Form1;
    QWidget *ctl = wnd ? wnd->focusWidget() : nullptr;
    if (!ctl)
        return nullptr;
    QWidget *frame = ctl->parentWidget();
    // The focused control must be a direct child of the playlist frame. A frame without the FIsAux
    // property counts as not auxiliary, since an invalid QVariant converts to false.
    if (!frame || !InheritsFrame(frame, "TPlaylistFr") || !frame->property("FIsAux").toBool())
        return nullptr;
    // The player is expected exactly two levels above the frame; another container in between
    // would make this return null.
    QWidget *player = frame->parentWidget() ? frame->parentWidget()->parentWidget() : nullptr;
    return player && InheritsFrame(player, "TAuxPlayerFr") ? player : nullptr;
}
