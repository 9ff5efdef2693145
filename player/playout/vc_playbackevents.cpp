// The playback control's handling of the main playback's events: the play report, the
// played history and titles on each start, the auto intros of new engines, the title
// variables of the title formats and the statistics line of the active tab.
#include "player/playout/vc_playbackcontrol.h"

#include "audio/engine_select.h"
#include "audio/relay_relay.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingscollections.h"
#include "core/utils.h"
#include "audio/autogain_autoamp.h"
#include "audio/engine_timemarks.h"
#include "audio/teaser_entry.h"
#include "playback/commands.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_artworkupdate.h"
#include "player/playout/vc_autointro.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_settingsdefaults.h"

#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

// The hidden window's messages posted here.
constexpr UINT WM_VC_AFTERPLAY = WM_APP + 0xE1;

namespace {

const TProfileStd &EvProf() { return vc::ProfileOrDefaults(); }
const TPlayerIni &EvIni() { return vc::PlayerIniOrDefaults(); }

TPlaylistItem *CurrentOf(const TPlayback *APlayback)
{
    TPlaylist *pl = APlayback ? APlayback->CurrentPlaylist() : nullptr;
    return pl ? pl->CurrentTrack() : nullptr;
}

// Prefers the profile's file type table and falls back to the playback's own when no profile is
// loaded. An index outside the chosen table gives null, which AddTrackToReport treats as a type
// not excluded from the report.
const TPlFileType *UserFileType(const TPlayback *APlayback)
{
    const TFileTypesArray *types = Profile() ? Profile()->FileTypes : APlayback->FileTypes();
    const int k = APlayback->CurrentFileType();
    if (!types || k < 0 || k >= types->Count())
        return nullptr;
    return types->GetItem(k);
}

// Banker's rounding of a millisecond value to whole seconds.
int64_t RoundSec(double AMs) { return int64_t(std::nearbyint(AMs / 1000.0)); }

} // namespace

// The title-variables handler reaches the controller only through this record: a worker
// that asks after the controller went finds it cleared.
struct TPlaybackControl::TVarsState
{
    // Guards Control. ReplaceTitleVariables runs with it held, so clearing Control waits for a
    // replacement in progress to finish.
    std::mutex Lock;
    TPlaybackControl *Control = nullptr;
    // Atomic because VarsVia reads it without taking Lock, while a worker decides whether to go on
    // waiting.
    std::atomic<bool> Closing{false};
};

// ---- wiring --------------------------------------------------------------------------------

void TPlaybackControl::WirePlayback()
{
    TPlayback *pb = FMainPlayback;
    const auto notifyOn = [this](const char *AWhere, TPlaybackNotifyType AType) {
        return [this, AWhere, AType](TPlayback *) { vc::GuardedHandler(AWhere, [&] { Notify(AType); }); };
    };
    FPlaybackLinks.emplace_back(pb->OnBeforePlay.connect(
        [this](TPlayback *s, bool k) { vc::GuardedHandler("OnBeforePlay", [&] { BeforePlay(s, k); }); }));
    FPlaybackLinks.emplace_back(pb->OnPlayerCreated.connect(
        [this](TPlayback *s, TPlaybackEngine *e) { vc::GuardedHandler("OnPlayerCreated", [&] { PlayerCreated(s, e); }); }));
    FPlaybackLinks.emplace_back(
        pb->OnAfterPlay.connect([this](TPlayback *s, bool e) { vc::GuardedHandler("OnAfterPlay", [&] { AfterPlay(s, e); }); }));
    FPlaybackLinks.emplace_back(
        pb->OnStop.connect([this](TPlayback *, bool b) { vc::GuardedHandler("OnStop", [&] { PlaybackStopped(b); }); }));
    FPlaybackLinks.emplace_back(
        pb->OnNextTrackUpdate.connect([this](TPlayback *) { vc::GuardedHandler("OnNextTrackUpdate", [&] { NextTrackUpdate(); }); }));
    FPlaybackLinks.emplace_back(pb->OnPlayingTitleUpdate.connect(
        [this](TPlayback *) { vc::GuardedHandler("OnPlayingTitleUpdate", [&] { PlayingTitleUpdate(); }); }));
    FPlaybackLinks.emplace_back(pb->OnPlaylistChange.connect([this](TPlayback *, TPlaylist *) {
        vc::GuardedHandler("OnPlaylistChange", [&] {
            // The running totals belong to the old contents. Without the reset the next batch
            // would resume at a stale position, say 751, and keep the old sum for the items before
            // it.
            ResetStatsData();
            UpdatePlaylistStats();
            UpdateActiveListIdx();
            Notify(TPlaybackNotifyType::plnPlaylistChanged);
        });
    }));
    pb->SetOnGetStreamType([this](const QString &AFN, TPlaybackEngineClass &AType) { OnGetStreamType(AFN, AType); });
    FPlaybackLinks.emplace_back(pb->OnOutroMark.connect(notifyOn("OnOutroMark", TPlaybackNotifyType::plnOutro)));
    FPlaybackLinks.emplace_back(
        pb->OnStreamInfoUpdate.connect([this](TPlayback *) { vc::GuardedHandler("OnStreamInfoUpdate", [&] { StreamInfoUpdate(); }); }));
    FPlaybackLinks.emplace_back(pb->OnReportEvent.connect([](const QString &AMsg, int AType) { ReportPlayback(AMsg, AType); }));
    FPlaybackLinks.emplace_back(pb->OnCurrentPlaylistChange.connect([this](TPlayback *) {
        vc::GuardedHandler("OnCurrentPlaylistChange", [&] {
            UpdateActiveListIdx();
            Notify(TPlaybackNotifyType::plnCurrentPlaylistChange);
        });
    }));
    FPlaybackLinks.emplace_back(pb->OnTrackEnd.connect([this](TPlaybackEngine *) {
        vc::GuardedHandler("OnTrackEnd", [&] { Notify(TPlaybackNotifyType::plnTrackEnd); });
    }));
    pb->OnAllowUpdatePlaycount = [](TPlayback *, bool &AAllow) {
        AAllow = !IsRelayActive() && !EvIni().DoNotUpdatePlaycount;
    };
    FPlaybackLinks.emplace_back(
        pb->OnDurationLimit.connect([this](TPlayback *s) { vc::GuardedHandler("OnDurationLimit", [&] { OnDurationLimit(s); }); }));
    // The play queue takes its entries from the playable playlists, in tab order.
    pb->PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &AList) {
        AList.clear();
        if (!FPageControl)
            return;
        const int n = std::min(TabCount(), FPageControl->PageCount());
        for (int i = 0; i < n; ++i)
            if (IPlaylistFrame *fr = GetPlaylistFrByIdx(i))
                if (fr->Playlist() && CheckPlaylistPlayable(fr->Playlist()))
                    AList << fr->Playlist();
    };
    RegisterTitleVariables(true);
}

// Detaches the current record, then installs a new one or, with AOn false, an empty handler. Each
// registration gets its own TVarsState, so a worker still holding the old one gets its text back
// unchanged. It must be called with false before the controller is destroyed, as Control is a
// plain pointer.
void TPlaybackControl::RegisterTitleVariables(bool AOn)
{
    if (FVarsState) {
        std::lock_guard<std::mutex> l(FVarsState->Lock);
        FVarsState->Control = nullptr;
        FVarsState->Closing = true;
    }
    FVarsState.reset();
    if (!AOn) {
        SetTitleVariablesHandler({});
        return;
    }
    FVarsState = std::make_shared<TVarsState>();
    FVarsState->Control = this;
    // The handler holds the record by shared pointer instead of capturing this, so the record
    // lives as long as a call that uses it.
    SetTitleVariablesHandler([state = FVarsState](const QString &AText, const TTitleEscapeFunc &AEscape) {
        return VarsVia(state, AText, AEscape);
    });
}

// ---- events --------------------------------------------------------------------------------

void TPlaybackControl::BeforePlay(TPlayback *ASender, bool ASkipped)
{
    Q_UNUSED(ASender);
    const TPlaylistItem *cur = CurrentItem();
    if (cur && IsCommandFile(cur->FN)) {
        // Of the command items only the ones that bring a track are reported.
        const TCommandKind k = GetCommandKind(vc::GetCommandItemText(cur->FN));
        if (k != ckPlayRequestedSong && k != ckGetFile)
            return;
    }
    AddTrackToReport(FMainPlayback, ASkipped, QString());
}

// Builds one report line for the current item in stages, where a later one overrides an earlier:
// track title, teaser or command text, container text, text to speech, then the number and APrefix
// in front. Without a current item nothing is written.
void TPlaybackControl::AddTrackToReport(TPlayback *APlayback, bool ATrackSkipped, const QString &APrefix)
{
    TPlaylistItem *item = CurrentOf(APlayback);
    if (!item)
        return;
    const TPlaylistEntry &E = item->T;
    const QString FN = E.Filename.isEmpty() ? item->FN : E.Filename;
    QString text = item->TrackTitle;

    // Stays null when the setting is off or the track was skipped; WriteReport then gets no track
    // details. Otherwise it is a copy, so the artist and title filled in below do not reach the
    // playlist's entry.
    std::unique_ptr<TPlaylistEntry> info;
    if (EvIni().StoreTrackInfoInReport && !ATrackSkipped) {
        info = std::make_unique<TPlaylistEntry>(E);
        info->Duration = item->GetDuration();
    }

    TTeaser teaser;
    if (IsTeaserEntry(FN) && ParseTeaser(FN, teaser)) {
        text = GetTeaserTitle(teaser, EvIni().StrTeaser);
    } else if (IsCommandFile(FN)) {
        const QString cmd = vc::GetCommandItemText(FN);
        const TCommandKind k = GetCommandKind(cmd);
        if (k != ckNone && k != ckPlayRequestedSong && k != ckGetFile)
            text = QStringLiteral("(Command) ") + cmd;
    }

    vc::TReportType type = ATrackSkipped ? vc::TReportType::rtPlayback : vc::TReportType::rtNone;
    if (IsContainerEntry(FN)) {
        text = QStringLiteral("Starting container");
        type = vc::TReportType::rtPlayback;
    }

    if (info) {
        if (info->Artist.trimmed().isEmpty() && info->Title.trimmed().isEmpty()) {
            info->Title = ExtractFileNameNoExt(info->Filename, false);
            QString artist, title;
            SplitArtistTitle(info->Filename, artist, title);
            if (!artist.isEmpty()) {
                info->Artist = artist;
                info->Title = title;
            }
        }
        const TPlFileType *ft = UserFileType(APlayback);
        // A file type that is not in the table does not set the flag; a type with IncludeInReport
        // off or an active relay does. WriteReport is called either way and receives the flag
        // inside info.
        info->SkipReport = (ft && !ft->IncludeInReport) || IsRelayActive();
    }

    if (IsTTSEntry(FN))
        text = QStringLiteral("TextToSpeech: ") + GetTTSText(FN, true, NowInTimeZone());

    // IndexOf counts from 0 and the report from 1, so the item at index 4 gets "[5]" before its
    // text.
    if (EvIni().ShowTrackNumberInReport)
        text = QStringLiteral("[%1]  ").arg(APlayback->CurrentPlaylist()->IndexOf(item) + 1) + text;

    vc::WriteReport(APrefix + text, type, FN, info.get(), item->ItemId);
}

// Leaves the engine without an auto intro when the feature is off, no item is current, a
// voicetrack is running or the entry is virtual, track lists excepted. An item with its own
// crossfade is passed over too if the ini setting asks for it.
void TPlaybackControl::PlayerCreated(TPlayback *ASender, TPlaybackEngine *APlayer)
{
    TPlaylistItem *cur = CurrentOf(ASender);
    if (!APlayer || !EvProf().AutoJinglesEnabled || !cur || ASender->VoicetrackNow())
        return;
    if (IsVirtualEntry(APlayer->FN()) && !IsTrackListEntry(APlayer->FN()))
        return;
    if (EvIni().AutoIntroSkipWhenCustomCrossfade && cur->HasCustomCrossfade())
        return;
    // The two marks come from the engine, not from the playlist entry, and go into a copy, so the
    // item itself stays unchanged.
    TPlaylistEntry e = cur->T;
    e.FadeIn = APlayer->GetTimeMark(TTimeMarkType::tmFadeIn);
    e.CueIn = APlayer->GetTimeMark(TTimeMarkType::tmCueIn);
    TAJParams p;
    vc::GetAutoIntro(p, e, *ASender);
    APlayer->SetAutoIntro(p);
}

// Runs for failed starts too: an error just keeps the track out of the played history. The track's
// info is not sent from here; the flag makes the following NextTrackUpdate send it once.
void TPlaybackControl::AfterPlay(TPlayback *ASender, bool AError)
{
    Q_UNUSED(ASender);
    FNeedToSendCurrentTrackInfo = true;
    // A title set by hand lasts until the next track starts.
    if (CurrentItem())
        TdmPlayer::SetManualCastTitle(QString());
    if (!AError)
        TdmPlayer::AddCurrentTrackToPlayedTracks();
    UpdateAutoAmpAfterStart(FMainPlayback);
    if (const uint64_t w = TdmPlayer::GetVcWndHandle())
        PostMessage(HWND(w), WM_VC_AFTERPLAY, 0, 0);
    if (TrackInfoTimer)
        TrackInfoTimer->start();
    UpdateTimeStretch();
    Notify(TPlaybackNotifyType::plnAfterPlay);
}

void TPlaybackControl::PlaybackStopped(bool ABreak)
{
    // Cancels a send still pending from AfterPlay, so a next-track update that arrives after the
    // stop does not announce the ended track.
    FNeedToSendCurrentTrackInfo = false;
    Notify(TPlaybackNotifyType::plnStop);
    if (ABreak)
        Notify(TPlaybackNotifyType::plnBreak);
    vc::SetPlaylistResumePoint(FMainPlayback, ResumeLink, true);
}

void TPlaybackControl::SendCurrentTrackInfo()
{
    TdmPlayer::UpdateCurrentArtwork();
    // The start's title goes out once the next item is known: a title set by hand since
    // the start is newer and is given back to the outputs after it.
    const QString manual = TdmPlayer::ManualCastTitle();
    TdmPlayer::RefreshCurrentCastTitle();
    if (!manual.isEmpty())
        TdmPlayer::DoSetCastTitle(manual);
    if (const TPlaylistItem *cur = CurrentItem())
        if (vc::INowPlayingService *np = vc::NowPlayingService())
            np->UpdateArchiveTrackTitle(cur->T.Title, cur->T.Artist, np->GetBroadcastTitle());
}

void TPlaybackControl::NextTrackUpdate()
{
    if (FNeedToSendCurrentTrackInfo) {
        // Cleared before the send, so an update raised while the info goes out does not send it
        // again.
        FNeedToSendCurrentTrackInfo = false;
        SendCurrentTrackInfo();
    }
    if (const TPlaylistItem *next = FMainPlayback->NextTrack(); next && next->InfoLoaded)
        vc::StartNextArtworkUpdate(FMainPlayback);
    Notify(TPlaybackNotifyType::plnNextTrackUpdated);
}

void TPlaybackControl::PlayingTitleUpdate()
{
    const TPlaylistItem *cur = CurrentItem();
    if (cur) {
        TdmPlayer::RefreshCurrentCastTitle();
        const TPlaybackEngine *s = FMainPlayback->MainStream();
        if (EvIni().NetworkStreamTitlesInReport && s && s->Kind() == TPlayerKind::pkNetworkStream)
            AddTrackToReport(FMainPlayback, false, QString());
    }
    Notify(TPlaybackNotifyType::plnPlayingTitleUpdate);
    // Fetched again because listeners of the notification may have changed the playlist, which
    // could leave the earlier pointer dangling.
    cur = CurrentItem();
    if (cur)
        if (vc::INowPlayingService *np = vc::NowPlayingService())
            np->UpdateArchiveTrackTitle(cur->TrackTitle, QString(), np->GetBroadcastTitle());
}

void TPlaybackControl::StreamInfoUpdate()
{
    TPlaylistItem *cur = CurrentItem();
    if (cur && FMainPlayback->MainStream()) {
        // The item takes the stream's length first, so that the start times are updated with the
        // new value.
        cur->T.Duration = FMainPlayback->MainStream()->GetPlaybackLen();
        FMainPlayback->UpdateStartTime(nullptr, -1, false);
    }
    Notify(TPlaybackNotifyType::plnStreamInfoUpdate);
}

void TPlaybackControl::OnGetStreamType(const QString &AFN, TPlaybackEngineClass &AType)
{
    SelectPlaybackEngine(AFN, AType);
}

// ---- title variables -----------------------------------------------------------------------

QString TPlaybackControl::AdditionalVarsCallback(const QString &AText, const TTitleEscapeFunc &AEscape)
{
    return VarsVia(FVarsState, AText, AEscape);
}

// Does the replacing on the main thread, whichever thread asks; a call already on it runs the work
// directly instead of waiting for itself. The text comes back unchanged if it holds none of the
// names, the record is missing or detached, or shutdown has begun.
QString TPlaybackControl::VarsVia(const std::shared_ptr<TVarsState> &state, const QString &AText,
                                  const TTitleEscapeFunc &AEscape)
{
    // Must match the names ReplaceTitleVariables handles: a name left out here would stay
    // unreplaced in a text that contains no other.
    static const char *const GNames[] = {"%nextsong", "%playbackpos", "%playbackpossec",
                                         "%startsec", "%endsec",      "%filetype"};
    bool any = false;
    for (const char *n : GNames)
        any = any || AText.contains(QLatin1String(n));
    if (!any || !state)
        return AText;
    // A worker never waits for a main thread that is shutting down: it may be waiting for
    // this very worker.
    const auto closing = [state] { return state->Closing.load() || vc::IsPlaybackShutdown(); };
    if (closing())
        return AText;
    QString result = AText;
    // Captures result and both arguments by reference, so it must not run after VarsVia has
    // returned. Control is tested under Lock because it may have been cleared between queueing and
    // running.
    const auto work = [state, &result, &AText, &AEscape] {
        std::lock_guard<std::mutex> l(state->Lock);
        if (state->Control && state->Control->FMainPlayback)
            result = state->Control->ReplaceTitleVariables(AText, AEscape);
    };
    if (IsMainThread()) {
        work();
        return result;
    }
    RunInMainThreadUnless(work, closing);
    return result;
}

QString TPlaybackControl::ReplaceTitleVariables(const QString &AText, const TTitleEscapeFunc &AEscape)
{
    const auto esc = [&AEscape](const QString &S) { return AEscape ? AEscape(S) : S; };
    QString s = AText;
    TPlayback *pb = FMainPlayback;
    TPlaybackEngine *stream = pb->MainStream();
    const TPlaybackState st = pb->PlaybackState();
    // The position needs play or pause, while %startsec and %endsec need just a stream. Without a
    // value these turn into -1, whereas %nextsong and %filetype turn into empty text.
    const bool running = stream && (st == TPlaybackState::psPlay || st == TPlaybackState::psPause);
    const QString minus = QStringLiteral("-1");

    const TPlaylistItem *next = pb->NextTrack();
    s.replace(QLatin1String("%nextsong"), esc(next ? next->TrackTitle : QString()));
    const int32_t pos = running ? pb->PlaybackPos() : 0;
    // %playbackpossec has to go before %playbackpos, which is its prefix: the other way round it
    // would become "01:05sec" at 65 seconds.
    s.replace(QLatin1String("%playbackpossec"), esc(running ? QString::number(pos / 1000) : minus));
    QString posText = minus;
    if (running) {
        if (pos <= 0) {
            posText = QStringLiteral("\u2013\u2013:\u2013\u2013");
        } else {
            const int sec = pos / 1000;
            // Hours appear from 3600 seconds on: 3,725,000 ms is 3725 s and gives "1:02:05", while
            // 65,000 ms gives "01:05".
            posText = sec >= 3600 ? QString::asprintf("%d:%.2d:%.2d", sec / 3600, sec / 60 % 60, sec % 60)
                                  : QString::asprintf("%.2d:%.2d", sec / 60, sec % 60);
        }
    }
    s.replace(QLatin1String("%playbackpos"), esc(posText));
    // In the default rounding mode halves go to the even second: 2500 ms gives 2 and 3500 ms gives
    // 4. The position above is cut off instead, so 2900 ms counts as 2.
    s.replace(QLatin1String("%startsec"),
              esc(stream ? QString::number(RoundSec(stream->GetTimeMark(TTimeMarkType::tmCueIn))) : minus));
    s.replace(QLatin1String("%endsec"), esc(stream ? QString::number(RoundSec(stream->GetPlaybackEndPos())) : minus));
    QString ft;
    const TFileTypesArray *types = Profile() ? Profile()->FileTypes : nullptr;
    const int k = pb->CurrentFileType();
    if (stream && types && k >= 2 && k < types->Count())
        ft = types->GetItem(k)->Name;
    s.replace(QLatin1String("%filetype"), esc(ft));
    return s;
}

// ---- statistics ----------------------------------------------------------------------------

void TPlaybackControl::ResetStatsData()
{
    FStatsUpdatePos = 0;
    FStatsUpdateTotal = 0;
    FStatsUpdatePlus.clear();
}

// Advances the active tab's statistics by one step per call, so no call sums a long playlist in
// one go. It has to be called repeatedly until the pass is complete; FStatsUpdatePos,
// FStatsUpdateTotal and FStatsUpdatePlus carry the pass from call to call.
void TPlaybackControl::UpdatePlaylistStats()
{
    if (!FPageControl || !Profile())
        return;
    IPlaylistFrame *fr = PlaylistFr();
    if (!fr || !fr->Playlist()) {
        OnStatsUpdate(QString());
        return;
    }
    TPlaylist *pl = fr->Playlist();
    using S = TPlaylistInfoLoadState;
    const S state = pl->InfoLoadState();
    // In lsDone the string finished by the last batch is kept, as nothing below would add the
    // duration again.
    if (state != S::lsDone)
        FTracksCntString = QStringLiteral("%1: %2").arg(InterfaceString(3)).arg(pl->Count());

    const int64_t now = StatsTickCount ? StatsTickCount() : GetTickCountMS();
    // Summing may continue every 50 ms, the other states every 250 ms. Calls that come sooner
    // return without publishing or advancing the pass.
    const int64_t minGap = state == S::lsLoaded || state == S::lsNeedUpdate ? 50 : 250;
    if (now - FStatsUpdateTS < minGap)
        return;
    FStatsUpdateTS = now;

    switch (state) {
    case S::lsLoading: {
        ResetStatsData();
        const int n = pl->Count();
        // An empty list counts as 0 percent, which avoids a division by zero. Index 50 of 200
        // gives 25, and the clamp keeps 100 from showing while loading still runs.
        const int p = n > 0 ? int(std::lround(double(pl->LastUpdatedTrackIdx()) * 100.0 / n)) : 0;
        FTracksCntString += QStringLiteral(" [...%1%]").arg(std::clamp(p, 0, 99));
        break;
    }
    case S::lsLoaded:
        // A fresh pass starts from zero here. Marking the list as needing an update lets later
        // calls resume the pass instead of restarting it, and the first batch follows in this same
        // call.
        ResetStatsData();
        pl->SetInfoLoadStateNeedUpdate(true);
        [[fallthrough]];
    case S::lsNeedUpdate: {
        const int n = pl->Count();
        const int from = std::max(0, FStatsUpdatePos);
        // Both ends are included, so a batch holds up to 751 items: 2000 items go as 0 to 750, 751
        // to 1501 and 1502 to 1999.
        const int to = std::min(n - 1, from + 750);
        bool allLoaded = true;
        for (int i = from; i <= to; ++i) {
            const TPlaylistItem *it = pl->GetPlaylistItem(i);
            if (!it->Playable())
                continue;
            if (!it->InfoLoaded)
                allLoaded = false;
            const int d = FMainPlayback ? FMainPlayback->GetItemDuration(pl, i) : it->GetDuration();
            // A negative duration is left out of the sum and marked by a plus, so the total reads
            // as a minimum.
            if (d < 0)
                FStatsUpdatePlus = QStringLiteral("+");
            else
                FStatsUpdateTotal += d;
        }
        // The max keeps the position from moving back if the list has shrunk: with from at 751 and
        // 100 items left, to is 99, the loop does nothing and the pass ends. An empty list ends at
        // once with a total of 0.
        FStatsUpdatePos = std::max(from, to + 1);
        if (FStatsUpdatePos < n) {
            FTracksCntString += QStringLiteral(" [...]");
        } else {
            FTracksCntString += QStringLiteral(" [%1%2]")
                                    .arg(FormatDurationMS(FStatsUpdateTotal, InterfaceString(51), true), FStatsUpdatePlus);
            pl->SetInfoLoadStateDone(allLoaded);
        }
        break;
    }
    case S::lsDone:
        UpdateSelectionStats();
        return;
    }
    OnStatsUpdate(FTracksCntString);
    UpdateSelectionStats();
}

// Publishes FTracksCntString alone below two selected rows, otherwise with the selection's count
// and duration added. The string itself is not changed, so dropping the selection brings the plain
// text back.
void TPlaybackControl::UpdateSelectionStats()
{
    IPlaylistFrame *fr = PlaylistFr();
    if (!fr)
        return;
    constexpr int MaxRows = 10001;
    if (fr->SelectedCount() < 2) {
        OnStatsUpdate(FTracksCntString);
        return;
    }
    const std::vector<int> rows = fr->SelectedRows(MaxRows);
    int64_t total = 0;
    QString plus;
    TPlaylist *pl = fr->Playlist();
    for (int r : rows) {
        const int d = FMainPlayback ? FMainPlayback->GetItemDuration(pl, r) : pl->GetPlaylistItem(r)->GetDuration();
        if (d < 0)
            plus = QStringLiteral("+");
        else
            total += d;
    }
    // A result that fills the limit may be cut short, so the sum gets a plus, while SelectedCount
    // still supplies the number shown.
    if (int(rows.size()) >= MaxRows)
        plus += QStringLiteral("+");
    OnStatsUpdate(FTracksCntString + QStringLiteral("  |  %1 [%2%3]")
                                         .arg(fr->SelectedCount())
                                         .arg(FormatDurationMS(total, InterfaceString(51), true), plus));
}
