// The data module's housekeeping: the maximum-wait queue of the playing playlist, the main
// device's stall check, the stream-title timers, the track-information refresh, the
// equalizers' restart, the scheduler switch-on and the song-request clean-up. Main thread.
#include "player/playout/dm_player.h"

#include "audio/audio_main.h"
#include "audio/engine_url.h"
#include "audio/relay_relay.h"
#include "audio/vc_dspmanager.h"
#include "core/dspitems.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/settingsstartup.h"
#include "core/settingscollections.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/scheduling.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_songrequest.h"

#include <algorithm>

// Runs the periodic upkeep of playback from timers, in short passes that give up quietly when
// playback, audio or settings are not there. InstallHousekeeping has to run before the timers can
// do anything, since it binds their handlers. The handlers work on the shared MainPlayback, Audio
// and MainDSPManager. The queue check carries its position and a busy flag from call to call, so a
// long playlist is spread over several passes. The periodic title handler decides whether a title
// may go out and leaves building and sending it to UpdateCastTitle.
TDSPManager *MainDSPManager = nullptr;

namespace {

// Number of items by which one SchedulerCheckQueue call moves on. A playlist of 20000 items takes
// three calls, starting at 0, 7500 and 15000.
constexpr int kQueueWindow = 7500;
// Longest silence accepted from the device, in milliseconds. The test uses <=, so exactly 30000 is
// still no stall and 30001 is one.
constexpr int64_t kStallMs = 30000;
constexpr int kEqRestartMs = 21600000; // six hours

} // namespace

// Binds timers and clocks but starts nothing and sets no interval. The handlers hold a bare this,
// so no timer may fire after the object is gone.
void TdmPlayer::InstallHousekeeping()
{
    QueueClock = [] { return NowInTimeZone(); };
    DeviceCheckTickCount = [] { return GetTickCountMS(); };
    // A timer without a row here gets no handler from this function, so a new housekeeping timer
    // needs its own pair.
    const std::pair<QTimer *, void (TdmPlayer::*)()> handlers[] = {
        {&tmrDeviceChecker, &TdmPlayer::tmrDeviceCheckerTimer},
        {&tmrTZSync, &TdmPlayer::tmrTZSyncTimer},
        {&tmrEncoderTitleUpdate, &TdmPlayer::tmrEncoderTitleUpdateTimer},
        {&tmrEncoderSetTitle, &TdmPlayer::tmrEncoderSetTitleTimer},
        {&tmrUpdateTrackInfo, &TdmPlayer::tmrUpdateTrackInfoTimer},
        {&tmrEqInit, &TdmPlayer::tmrEqInitTimer},
        {&tmrSchedulerOn, &TdmPlayer::tmrSchedulerOnTimer},
        {&tmrMisc, &TdmPlayer::tmrMiscTimer},
        {&tmrResumePoint, &TdmPlayer::tmrResumePointTimer},
    };
    // The init-capture copies the member pointer: the binding refers into a local array that is
    // gone when this function returns.
    for (const auto &[timer, handler] : handlers)
        SetTimerHandler(*timer, [this, h = handler] { (this->*h)(); });
}

// ---- the maximum-wait queue ----------------------------------------------------------------

void TdmPlayer::SchedulerCheckQueue()
{
    VC_ASSERT_MAIN_THREAD();
    // A call that arrives while an earlier one is still running returns at once. A nested pass
    // could delete rows and shift the indexes the outer loop is using.
    if (!MainPlayback || FInCheckQueueTimer)
        return;
    TPlaylist *P = MainPlayback->CurrentPlaylist();
    if (!P)
        return;
    FInCheckQueueTimer = true;
    // Clears the flag on every way out, early returns and exceptions included. A flag left set
    // would turn the queue check off for good.
    struct TLeave
    {
        bool &Flag;
        ~TLeave() { Flag = false; }
    } leave{FInCheckQueueTimer};

    vc::CheckHasUnplayedScheduledTracks(P);
    if (!P->ScheduleCheckData().HasExpirationTracks)
        return;

    // A long playlist is covered over several calls; neighbouring windows share one item.
    const int S = std::max(0, FScheduleCheckPos);
    // E is inclusive: with 10000 items the windows are 0 to 7500 and 7500 to 9999. An empty
    // playlist gives E = -1, so the loop does not run.
    const int E = std::min(S + kQueueWindow, P->Count() - 1);
    // The position moves on before any item is handled, so an exception cannot pin the check to
    // one window. If deletions leave it beyond the end, the next pass that gets this far checks
    // nothing and wraps to 0.
    FScheduleCheckPos += kQueueWindow;
    if (FScheduleCheckPos >= P->Count())
        FScheduleCheckPos = 0;

    // Taken once, so that every item of the pass is compared with the same moment.
    const TDateTime T = vc::ToTDateTime(QueueClock ? QueueClock() : NowInTimeZone());
    // Expires of 0 means the item has no time limit, and an item whose limit equals T has not
    // expired yet.
    const auto expired = [T](const TPlaylistItem *AItem) { return AItem->Expires != 0 && T > AItem->Expires; };
    bool changed = false;
    bool deleted = false;
    // An expired item on the window's first row sends the scan back to the top while E stays put:
    // with S = 7500 and a long enough playlist, this pass covers 0 to 15000.
    int i = S < P->Count() && expired(P->GetPlaylistItem(S)) ? 0 : S;

    P->BeginUpdate();
    try {
        // E is not lowered after a deletion, so items from beyond the window slide into it. The
        // Count() test is what stops the loop at the real end of a shrinking list.
        for (; i <= E && i < P->Count();) {
            TPlaylistItem *item = P->GetPlaylistItem(i);
            if (!expired(item)) {
                ++i;
                continue;
            }
            if (item->ExpireAction == 0) {
                P->DelTrack(i); // the next item moves into i
                changed = true;
                deleted = true;
                continue;
            }
            // Called while i still points at the expired item, before playback is started and may
            // alter the list.
            vc::ResetSchedulerExpires(P, i);
            if (PlaybackControl)
                PlaybackControl->DoStartPlayback(i, vc::ProfileOrDefaults().NextTrackFadeOut);
            vc::WriteMainLog(QStringLiteral("Starting event playback according to the \"maximum time wait\" option."),
                             vc::rtScheduler);
            changed = true;
            // One pass starts at most one item; other expired items wait for a later call.
            break;
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failure path too. The flag passes on whatever was
        // changed before the exception.
        P->EndUpdate(11, changed);
        throw;
    }
    P->EndUpdate(11, changed);
    if (deleted)
        vc::WriteMainLog(QStringLiteral("Deleting event from the playlist according to the \"maximum time wait\" option."),
                         vc::rtScheduler);
}

// ---- the main device's stall check -----------------------------------------------------------

void TdmPlayer::tmrDeviceCheckerTimer()
{
    VC_ASSERT_MAIN_THREAD();
    const TSystemIni *sys = SystemIni();
    TPlaybackEngine *stream = MainPlayback ? MainPlayback->MainStream() : nullptr;
    if (!Audio || !stream || !sys || !sys->DeviceStallCheck)
        return;
    // A paused or stopped player has no reason to draw data, so the age of the last data says
    // nothing about the device then.
    if (MainPlayback->PlaybackState() != TPlaybackState::psPlay)
        return;
    // A network stream that is itself stalled leaves the device without data: not the
    // device's fault.
    if (stream->GetKind() == TPlayerKind::pkNetworkStream)
        if (auto *url = dynamic_cast<TPlaybackEngineURL *>(stream); url && !url->CheckStream())
            return;
    const int64_t now = DeviceCheckTickCount ? DeviceCheckTickCount() : GetTickCountMS();
    if (now - GetLastDeviceDataTick() <= kStallMs)
        return;
    ReportPlaybackError(QStringLiteral("Main device appears to be stalled. Reinitializing."));
    Audio->InitMainOutputs(0);
    // Read after the reinitialization, so that InitResult tells how this attempt went. Only the
    // first output is judged, and 0 means success.
    const TSplitterArray outs = Audio->Outputs();
    if (outs.empty())
        return;
    if (outs[0].InitResult != 0) {
        ReportPlaybackError(QStringLiteral("Unable to reinit main device, error %1").arg(outs[0].InitResult));
        return;
    }
    vc::WriteMainLog(QStringLiteral("Main device started successfully."), vc::rtNone);
    Audio->SetVolume(0, outs[0].Volume);
}

// Remote time sync arrives here and does nothing: no action may rely on it.
void TdmPlayer::tmrTZSyncTimer() {}

// ---- stream titles ---------------------------------------------------------------------------

void TdmPlayer::SetEncoderTitleUpdateTimer()
{
    VC_ASSERT_MAIN_THREAD();
    const TPlayerIni &ini = vc::PlayerIniOrDefaults();
    const int period = std::max(0, ini.BroadcastTitleUpdatePeriod);
    // The product is formed in 64 bits and then capped, because a period of 3000000 would give
    // 3000000000 ms, more than an int holds.
    tmrEncoderTitleUpdate.setInterval(int(std::min<int64_t>(int64_t(period) * 1000, INT_MAX)));
    // A timer of 0 ms would fire on every pass of the event loop: period 0 means never.
    if (ini.BroadcastTitleUpdateType == 1 && period > 0)
        tmrEncoderTitleUpdate.start();
    else
        tmrEncoderTitleUpdate.stop();
}

// Sends the title again on each tick. Where the title comes from the format lines, UpdateCastTitle
// also steps to the next line, so a format of several lines rotates with this timer.
void TdmPlayer::tmrEncoderTitleUpdateTimer()
{
    if (!MainPlayback)
        return;
    // A relay plays under its own title.
    if (IsRelayActive()) {
        if (TPlaylistItem *relay = MainPlayback->RelayInfo())
            UpdateCastTitle(relay, MainPlayback, false);
        return;
    }
    if (!CanSendCurrentTitle(MainPlayback))
        return;
    if (TPlaylistItem *cur = MainPlayback->CurrentTrack())
        UpdateCastTitle(cur, MainPlayback, false);
}

// Stops itself first, so each start of the timer leads to a single resend.
void TdmPlayer::tmrEncoderSetTitleTimer()
{
    tmrEncoderSetTitle.stop();
    // A server that just connected gets the title the others have.
    if (vc::INowPlayingService *np = vc::NowPlayingService())
        np->ResendLastCastTitle();
}

// Runs once per start. The file name is read when the timer fires, so a stream that changed in the
// meantime is looked up under its new name.
void TdmPlayer::tmrUpdateTrackInfoTimer()
{
    tmrUpdateTrackInfo.stop();
    TPlaybackEngine *stream = MainPlayback ? MainPlayback->MainStream() : nullptr;
    if (stream)
        MainPlayback->UpdateTrackInfoByFilename(stream->FN());
}

// ---- equalizers, scheduler, song requests ----------------------------------------------------

void TdmPlayer::tmrEqInitTimer()
{
    // Set on every firing, so whatever the first delay was, later restarts come six hours apart,
    // even when no manager exists yet.
    tmrEqInit.setInterval(kEqRestartMs);
    TDSPManager *m = MainDSPManager;
    TDSPItemsC *list = m ? m->DSPList() : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        const TDSPItemC *d = list->Items(i);
        if (d->T != TDSPType::dspIntegrated || d->IntDSPKind != TIntDSPKind::dspEqualizer ||
            d->State != TPluginState::psActive)
            continue;
        // The chain's channel holds still and its owners hear nothing while the equalizer
        // is rebuilt; both come back whatever the restart does.
        const uint32_t chan = m->WorkChannel();
        // The last argument is the mask of flags to change. Passing 0 under the same mask later
        // lifts the pause and leaves the channel's other flags alone.
        BASS_Mixer_ChannelFlags(chan, BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
        const bool wasMuted = m->ChangeMuted();
        m->SetChangeMuted(true);
        // Lives inside the loop body, so the channel is released before the next equalizer is
        // looked at. It puts back the saved mute state, so a manager that was already muted stays
        // muted.
        struct TRestore
        {
            TDSPManager *M;
            uint32_t Chan;
            bool Muted;
            ~TRestore()
            {
                BASS_Mixer_ChannelFlags(Chan, 0, BASS_MIXER_CHAN_PAUSE);
                M->SetChangeMuted(Muted);
            }
        } restore{m, chan, wasMuted};
        m->StopDSP(i);
        m->StartDSP(i);
    }
}

void TdmPlayer::tmrSchedulerOnTimer()
{
    SwitchSchedulerOn();
}

void TdmPlayer::tmrMiscTimer()
{
    // The counter is raised before the test, so the first clean-up comes on the tenth tick, not at
    // once.
    if (++FMiscTicks % 10 == 0)
        SongRequests().CleanupPlayedRequests();
}

void TdmPlayer::tmrResumePointTimer()
{
    if (!Deinitialized())
        vc::StoreResumePosition(MainPlayback);
}

// ---- options the main window hands over ------------------------------------------------------

void TdmPlayer::SyncPlaylistOptions()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *prof = Profile();
    if (!prof || !PlaybackControl)
        return;
    // Tabs and playlist frames are paired by index alone, so both must keep the same order. A tab
    // whose frame or playlist does not exist is skipped.
    for (int i = 0; i < prof->PlaylistTabs->Count(); ++i) {
        IPlaylistFrame *fr = PlaybackControl->GetPlaylistFrByIdx(i);
        TPlaylist *pl = fr ? fr->Playlist() : nullptr;
        if (!pl)
            continue;
        const TPlaylistTab *tab = prof->PlaylistTabs->GetItem(i);
        pl->SetQueueMode(tab->QueueMode);
        pl->SetHourMarkers(tab->HourMarkers);
    }
}
