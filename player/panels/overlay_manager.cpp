/*
 * Keeps one list entry for each overlay that bears on the main playlist, and a tab page for each
 * overlay player. The list decides what lives: closing removes entries, and UpdateOverlayTabs then
 * deletes the pages whose player has no entry left, which frees those players. Entries added
 * through AddOverlay have no player and only weigh in the volume and pause queries. Pages and the
 * optional tab strip are matched by index, so they must grow and shrink together. The list is
 * changed on the main thread.
 */
#include "player/panels/overlay_manager.h"

#include "audio/engine_select.h"
#include "audio/relay_relay.h"
#include "controls/supagecontrol.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/streammanager.h"
#include "player/panels/fr_auxplayer.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace vc {

IOverlayFrame::~IOverlayFrame() = default;
IOverlayTabStrip::~IOverlayTabStrip() = default;

namespace {
TOverlayManager *GManager = nullptr;
} // namespace

TOverlayServices &OverlayServices()
{
    static TOverlayServices s;
    return s;
}

// A MainPlayback function set in the services wins over the global; the result can be null, so
// callers test it.
TPlayback *OverlayMainPlayback()
{
    const TOverlayServices &s = OverlayServices();
    return s.MainPlayback ? s.MainPlayback() : ::MainPlayback;
}

void SetSidePlaybackStreamTypes(TPlayback &APlayback)
{
    // PlaybackControl is looked up at each call, not when the handler is set, so a player set up
    // before it exists uses it once it is there.
    APlayback.SetOnGetStreamType([](const QString &AFN, TPlaybackEngineClass &AType) {
        if (::PlaybackControl)
            ::PlaybackControl->OnGetStreamType(AFN, AType);
        else
            SelectPlaybackEngine(AFN, AType);
    });
}

void SlideMainVolume(int ATarget, int AMs)
{
    TPlayback *pb = OverlayMainPlayback();
    if (!pb)
        return;
    pb->VolSliderStream()->StartSlider(pb->StreamVolume(), ATarget, AMs);
}

TOverlayManager *OverlayManager() { return GManager; }

void CloseOverlayPlayers()
{
    if (GManager)
        GManager->CloseAll();
}

void CloseAuxPlayers()
{
    const QList<TAuxPlayerFr *> frames = GetAuxPlayerFrames();
    for (TAuxPlayerFr *f : frames)
        delete f;
}

TOverlayManager::TOverlayManager(const IProgramSettings &ASettings, TSuPageControl2 *APages,
                                 std::unique_ptr<IOverlayTabStrip> ATabs)
    : FSettings(ASettings), FPageControl(APages), FTabControl(std::move(ATabs))
{
    // Single shot and restarted by each request, so a burst of requests ends in one refresh, 50 ms
    // after the last.
    FUpdateTimer.setSingleShot(true);
    FUpdateTimer.setInterval(50);
    connect(&FUpdateTimer, &QTimer::timeout, this, [this] { UpdateOverlayTabs(); });
    // Page 0 must exist before any player is added: UpdateOverlayTabs never looks at it, so a
    // player placed there would never be removed.
    if (FPageControl && FPageControl->PageCount() == 0)
        FPageControl->AddTab();
    GManager = this;
}

TOverlayManager::~TOverlayManager()
{
    // A manager created later may have taken the global over; it must stay registered when this
    // one goes.
    if (GManager == this)
        GManager = nullptr;
    FUpdateTimer.stop();
    // Players still on their pages keep no reference into the freed list.
    for (const auto &e : FWinList)
        if (e->Frame)
            e->Frame->SetRefOverlay(nullptr);
}

// The returned pointer stays valid while the list grows, since the vector moves only the owning
// pointers; it ends when the entry is erased.
TOverlayItem *TOverlayManager::AddToList(int32_t APlaylistVol, bool APlaylistPause, TOverlayPlaybackFr *AFrame)
{
    VC_ASSERT_MAIN_THREAD();
    auto e = std::make_unique<TOverlayItem>();
    e->PlaylistVol = APlaylistVol;
    e->PlaylistPause = APlaylistPause;
    e->Frame = AFrame;
    FWinList.push_back(std::move(e));
    return FWinList.back().get();
}

// With AUpdateTabs the entry's player is freed before this returns, so a player removing its own
// entry must pass false and ask for the delayed refresh. An entry no longer in the list is only
// compared, never read.
void TOverlayManager::DelFromList(TOverlayItem *AItem, bool AUpdateTabs)
{
    VC_ASSERT_MAIN_THREAD();
    if (!AItem)
        return;
    const auto it = std::find_if(FWinList.begin(), FWinList.end(), [AItem](const auto &e) { return e.get() == AItem; });
    if (it != FWinList.end())
        FWinList.erase(it);
    if (AUpdateTabs)
        UpdateOverlayTabs();
}

namespace {
bool Counts(const TOverlayItem &AItem, const TOverlayPlaybackFr *AExclude)
{
    // The null test is needed: entries without a player have a null Frame, and comparing alone
    // would drop them when nothing is to be excluded.
    return !AExclude || AItem.Frame != AExclude;
}
} // namespace

// The lowest volume wins: entries of 30 and 60 give 30, and excluding the player of the first
// gives 60. An empty list gives 100.
int32_t TOverlayManager::GetPlaylistVolume(const TOverlayPlaybackFr *AExclude) const
{
    int32_t r = 100;
    for (const auto &e : FWinList)
        if (Counts(*e, AExclude))
            r = std::min(r, e->PlaylistVol);
    return r;
}

bool TOverlayManager::GetPlaylistPause(const TOverlayPlaybackFr *AExclude) const
{
    return std::any_of(FWinList.begin(), FWinList.end(),
                       [AExclude](const auto &e) { return Counts(*e, AExclude) && e->PlaylistPause; });
}

bool TOverlayManager::GetOverrideRelayState(const TOverlayPlaybackFr *AExclude) const
{
    return std::any_of(FWinList.begin(), FWinList.end(),
                       [AExclude](const auto &e) { return Counts(*e, AExclude) && e->OverrideRelay; });
}

QList<TRemoteOverlay> TOverlayManager::RemoteOverlays() const
{
    QList<TRemoteOverlay> list;
    for (const auto &e : FWinList) {
        const TOverlayPlaybackFr *f = e->Frame;
        if (!f)
            continue;
        TRemoteOverlay o;
        o.Title = f->TabName();
        o.File = f->FN();
        if (TPlaybackEngine *engine = f->Playback() ? f->Playback()->StreamManager()->MainStream() : nullptr) {
            o.HasEngine = true;
            o.PlayingFile = engine->Item() ? engine->Item()->GetFilename() : QString();
            o.Len = engine->GetPlaybackEndPos();
            o.Pos = engine->GetPlaybackPos();
        }
        list << o;
    }
    return list;
}

TOverlayItem *TOverlayManager::CheckIsPlaying(const QString &AFN) const
{
    // Exact: two jingle files that differ only in case are two jingles.
    for (const auto &e : FWinList)
        if (e->Frame && e->Frame->FN() == AFN)
            return e.get();
    return nullptr;
}

TOverlayPlaybackFr *TOverlayManager::NewPlaybackWnd(const QString &AFN, const QString &ACaption, int AVolume,
                                                     int AFadeTime, TOverlayStreamType AStreamType, int AIdx)
{
    VC_ASSERT_MAIN_THREAD();
    TMyTabSheet2 *page = FPageControl->AddTab();
    auto *fr = new TOverlayPlaybackFr(FSettings, page);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(fr);

    QString caption = QFileInfo(AFN).completeBaseName();
    // An index of -1 means no scheduled event; a null result from the list is treated the same
    // way, and the player then starts at once.
    const TSchedule *ev = AIdx != -1 ? ScheduleList().At(AIdx) : nullptr;
    bool pause = false, overrideRelay = false;
    int32_t durationLimit = 0;
    if (ev) {
        pause = ev->PausePlaylist;
        durationLimit = ev->IsDurationLimit ? ev->DurationLimit : 0;
        if (!ev->TaskName.isEmpty())
            caption = ev->TaskName;
        overrideRelay = ev->OverrideRelay;
    }
    fr->SetPauseFlag(pause);
    fr->SetDurationLimit(durationLimit);
    if (FTabControl) {
        FTabControl->AddTab(caption);
        FTabControl->Repaint();
    }
    FPageControl->update();

    // A pausing overlay enters 100, which leaves the minimum in GetPlaylistVolume alone; it acts
    // through GetPlaylistPause instead.
    TOverlayItem *entry = AddToList(pause ? 100 : AVolume, pause, fr);
    fr->SetRefOverlay(entry);
    // Must be set before MutedByRelay reads it below, or an event that overrides the relay would
    // start out muted.
    entry->OverrideRelay = overrideRelay;
    fr->SetTabName(caption);
    fr->SetFN(AFN);
    fr->SetMute(MutedByRelay(entry));
    fr->SetSlideTime(AFadeTime);
    fr->SetStreamType(AStreamType);
    fr->Init();

    const int kind = AStreamType == TOverlayStreamType::stJingle ? rtPlayback : rtScheduler;
    const QString name = QFileInfo(AFN).completeBaseName();
    if (IsM3UFile(AFN))
        WriteMainLog(QStringLiteral("[A] ") + ACaption + QLatin1Char(' ') + name +
                         QStringLiteral(" - %1 tracks").arg(fr->Playlist()->Count()),
                     kind);
    else if (AStreamType == TOverlayStreamType::stJingle)
        WriteMainLog(QStringLiteral("[A] ") + ACaption + QLatin1Char(' ') + name, kind);

    if (ev) {
        TPlayback *main = OverlayMainPlayback();
        fr->SetMainPlCurrentTrack(main ? main->CurrentTrack() : nullptr);
        // With MaxTimeWaitOn the player is prepared and shown but not started here.
        if (!ev->MaxTimeWaitOn)
            fr->StartPlayback();
    } else {
        fr->StartPlayback();
    }

    // May delete orphaned pages, so the new page's index is taken afterwards: with four pages and
    // one orphan, the new one moves from 3 to 2.
    UpdateOverlayTabs();
    if (FTabControl)
        FTabControl->SetActiveTab(FPageControl->PageCount() - 1);
    return fr;
}

void TOverlayManager::CloseAll()
{
    VC_ASSERT_MAIN_THREAD();
    // Backwards, so that erasing leaves the indexes still to come unchanged. Custom entries stay,
    // as their owners give them back through DelOverlay.
    for (int i = int(FWinList.size()) - 1; i >= 0; --i) {
        TOverlayItem *e = FWinList[size_t(i)].get();
        if (e->IsCustomItem)
            continue;
        // The player outlives its entry until the refresh below deletes its page, so its reference
        // is cleared first.
        if (e->Frame)
            e->Frame->SetRefOverlay(nullptr);
        FWinList.erase(FWinList.begin() + i);
    }
    UpdateOverlayTabs();
}

void TOverlayManager::CloseByDtmf(const QString &ADtmf)
{
    VC_ASSERT_MAIN_THREAD();
    // A player's stop may free entries: walk a copy of the list's frames.
    std::vector<TOverlayItem *> hits;
    for (const auto &e : FWinList)
        if (e->Frame && !e->IsCustomItem && e->Frame->DtmfOut().compare(ADtmf, Qt::CaseInsensitive) == 0)
            hits.push_back(e.get());
    const TPlayerIni &pi = FSettings.Player();
    for (TOverlayItem *e : hits) {
        // The flag is set whether the tone led to a skip or a stop, so a repeated tone passes this
        // entry by.
        if (e->WMCloseSent)
            continue;
        bool found = false;
        TOverlayPlaybackFr *fr = e->Frame;
        TPlaylist *pl = fr->Playlist();
        TPlaylistItem *cur = pl ? pl->CurrentTrack() : nullptr;
        if (cur && pi.DTMFSkipExitFT && ::PlaybackControl && ::PlaybackControl->ItemTypeInDTMFSkipList(cur))
            ::PlaybackControl->ProcessDTMFExitSkip(pl, QString(), found);
        e->WMCloseSent = true;
        if (!found)
            fr->PostStop();
        WriteMainLog(QStringLiteral("Event stopped by DTMF [%1]").arg(ADtmf), rtScheduler);
    }
}

// All three conditions must hold; a relay playlist volume of 1 already leaves overlays audible. A
// null entry counts as one without an override.
bool TOverlayManager::MutedByRelay(const TOverlayItem *AItem) const
{
    return IsRelayActive() && !(AItem && AItem->OverrideRelay) && FSettings.Player().RelayPlaylistVolume == 0;
}

void TOverlayManager::UpdateOverlayTabs()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FPageControl)
        return;
    int active = FPageControl->ActivePageIndex();
    bool deleted = false;
    // Downwards, so a deleted page shifts only indexes already visited.
    for (int i = FPageControl->PageCount() - 1; i >= 1; --i) {
        TMyTabSheet2 *page = FPageControl->GetPage(i);
        TOverlayPlaybackFr *fr = page ? page->findChild<TOverlayPlaybackFr *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!fr)
            continue;
        const auto it =
            std::find_if(FWinList.begin(), FWinList.end(), [fr](const auto &e) { return e->Frame == fr; });
        if (it == FWinList.end()) {
            FPageControl->DeleteTab(i); // frees the player
            if (FTabControl)
                FTabControl->DeleteTab(i);
            // Keeps the selection on the same page: with page 4 active, deleting 2 and then 1
            // gives 3, then 2. If the active page itself goes, page 0 is selected.
            if (i == active)
                active = 0;
            else if (i < active)
                --active;
            deleted = true;
        } else {
            // Surviving players get their mute state renewed on each refresh, which is how a relay
            // starting or ending reaches them.
            fr->SetMute(MutedByRelay(it->get()));
        }
    }
    if (deleted && FTabControl) {
        FTabControl->SetActiveTab(active);
        FTabControl->Repaint();
    }
}

// No page is deleted during this call, so a player can request it from its own code.
void TOverlayManager::DelayedUpdateOverlayTabs() { FUpdateTimer.start(); }

// Reaches the players listed at this moment; one opened later is not covered by this call.
void TOverlayManager::SetPlayersGain(double AGain)
{
    for (const auto &e : FWinList)
        if (e->Frame && e->Frame->Playback())
            e->Frame->Playback()->SetStreamGain(AGain);
}

// The result is a handle to give back to DelOverlay. Until then the entry holds the playlist
// volume down, even across CloseAll.
void *TOverlayManager::AddOverlay(int APlaylistVol)
{
    TOverlayItem *e = AddToList(APlaylistVol, false, nullptr);
    e->IsCustomItem = true;
    return e;
}

void TOverlayManager::DelOverlay(void *AItem)
{
    // Refreshed even without an entry: a relay faded out has already given its entry back
    // when it finally goes, and only then may the overlays it muted be heard again.
    DelFromList(static_cast<TOverlayItem *>(AItem), false);
    UpdateOverlayTabs();
}

void TOverlayManager::UpdateAuxPlayersAutoAmp(const TFXParams &AParams)
{
    for (TAuxPlayerFr *f : GetAuxPlayerFrames())
        f->UpdateAutoAmp(AParams);
}

} // namespace vc
