/*
 * Connects the overlay players, quick jingles and auxiliary player tabs to the main window.
 * ComposeOverlayPlayers makes the manager and publishes it as the overlay service; the functions
 * that need it fetch it through OverlayManager() on every call and leave the overlays alone while
 * there is none. A scheduled overlay arrives through the scheduler host's OpenOverlay hook, a
 * jingle button through PlayQuickJingleOverlay, and both end in the manager's NewPlaybackWnd. When
 * the manager is destroyed, the service and the hooks are cleared, so nothing is left pointing at
 * it.
 */
#include "player/mainwindow/vc_overlays.h"

#include "controls/supagecontrol.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_auxplayer.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/overlay_manager.h"
#include "player/panels/sucartpanel.h"
#include "player/remote/vc_remotehost.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/station/vc_station.h"

#include <QPointer>
#include <QTimer>

namespace vc {

namespace {

// The log strip above the overlay pages.
class TLogStripTabs : public IOverlayTabStrip
{
public:
    explicit TLogStripTabs(TrkSmartTabs *AStrip) : FStrip(AStrip) {}
    void AddTab(const QString &ACaption) override
    {
        if (FStrip)
            FStrip->AddTab(ACaption);
    }
    void DeleteTab(int AIndex) override
    {
        if (FStrip)
            FStrip->DeleteTab(AIndex);
    }
    void SetActiveTab(int AIndex) override
    {
        if (FStrip)
            FStrip->SetActiveTab(AIndex);
    }
    void Repaint() override
    {
        if (FStrip)
            FStrip->Invalidate();
    }

private:
    // Turns null when the strip widget is destroyed, so the manager, which is given this adapter,
    // may outlive the strip: the calls above then do nothing.
    QPointer<TrkSmartTabs> FStrip;
};

// An auxiliary player tab keeps its player's state in its tab.
class TAuxTabFrame : public TAuxPlayerFr, public IZoneTabFrame, public IQueueModeFrame
{
public:
    using TAuxPlayerFr::TAuxPlayerFr;
    void SaveTabState(TPlaylistTab &ATab) override
    {
        // Set before SaveSettings so that the state goes to the tab passed in. The frame keeps
        // pointing at that tab afterwards.
        Tab = &ATab;
        SaveSettings();
    }
    void RestoreTabState(TPlaylistTab &ATab) override
    {
        Tab = &ATab;
        LoadSettings();
    }
    void SetQueueMode(bool AValue) override { TAuxPlayerFr::SetQueueMode(AValue); }
};

void OpenScheduledOverlay(const TOverlayRequest &R)
{
    TOverlayManager *m = OverlayManager();
    if (!m)
        return;
    TOverlayPlaybackFr *fr =
        m->NewPlaybackWnd(R.FileName, R.Caption, R.MuteLev, R.FadeTime, TOverlayStreamType::stSchedule, R.EventIndex);
    if (!fr)
        return;
    fr->SetDtmfOut(R.DtmfOut);
    fr->SetExpires(R.Expires);
    fr->SetExpireAction(R.ExpireAction);
    // Started last, once the expiry settings are in place, and not for a player that was already
    // told to stop.
    if (R.WaitTimer && !fr->StopCalled())
        fr->tmrWait->start();
}

} // namespace

// Quick jingles are overlay players, found again by their file. A press stops the pressed
// jingle when it plays (or restarts it with the setting), with "only one" every other
// playing jingle too; a jingle that was not playing starts.
void PlayQuickJingleOverlay(int AIndex)
{
    TOverlayManager *m = OverlayManager();
    const TProfileStd *p = Profile();
    if (!m || !p || AIndex < 0 || AIndex >= p->Jingles->Count())
        return;
    const bool restart = PlayerIni() && PlayerIni()->RestartJingleOnButtonPress;
    bool pressedWasPlaying = false;
    for (int i = 0; i < p->Jingles->Count(); ++i) {
        // Without "only one" just the pressed slot is looked at. With it, a press on slot 2 while
        // 1 and 2 play stops 1, stops or restarts 2, and starts nothing new.
        if (i != AIndex && !p->JingleOnlyOne)
            continue;
        const QString fn = p->Jingles->GetItem(i)->Value;
        TOverlayItem *e = fn.isEmpty() ? nullptr : m->CheckIsPlaying(fn);
        if (!e || !e->Frame)
            continue;
        if (i == AIndex && restart)
            e->Frame->Restart();
        else
            e->Frame->Stop();
        if (i == AIndex)
            pressedWasPlaying = true;
    }
    // The press has done its work as a stop or a restart; going on would open a second player for
    // the same jingle.
    if (pressedWasPlaying)
        return;
    m->NewPlaybackWnd(p->Jingles->GetItem(AIndex)->Value, QStringLiteral("Jingle"), p->JVol, p->ScheduleFadeTime,
                      TOverlayStreamType::stJingle, -1);
}

// The "-" key: every quick jingle that plays is stopped.
void StopQuickJingleOverlays()
{
    TOverlayManager *m = OverlayManager();
    const TProfileStd *p = Profile();
    if (!m || !p)
        return;
    for (int i = 0; i < p->Jingles->Count(); ++i) {
        const QString fn = p->Jingles->GetItem(i)->Value;
        if (TOverlayItem *e = fn.isEmpty() ? nullptr : m->CheckIsPlaying(fn); e && e->Frame)
            e->Frame->Stop();
    }
}

void RegisterAuxPlayerTabFrames(IProgramSettings &ASettings)
{
    // The settings are captured by address, so they must live as long as tabs can be made through
    // this registration.
    RegisterZoneFrame(ttAuxPlayer, [settings = &ASettings](TMyTabSheet2 *APage, TPlaylistTab &ATab, bool) -> QWidget * {
        auto *fr = new TAuxTabFrame(*settings, APage);
        fr->Tab = &ATab;
        fr->Init();
        return fr;
    });
}

void SetPlayersGain(int AGain)
{
    // The cart engines get the gain even when there is no overlay manager.
    if (TOverlayManager *m = OverlayManager())
        m->SetPlayersGain(AGain);
    SetCartPlayersGain(AGain);
}

void ComposeOverlayPlayers(TForm1 &AForm)
{
    TMainLayout *l = AForm.Layout();
    // A second call finds the manager already published and returns, which keeps it to one at a
    // time.
    if (!l || !l->pcOverlay || OverlayManager())
        return;
    auto *m = new TOverlayManager(AForm.Station().Settings(), l->pcOverlay, std::make_unique<TLogStripTabs>(l->rkSmartTabs5));
    m->setParent(&AForm);
    SetOverlayService(m);
    SchedulerHost().OpenOverlay = OpenScheduledOverlay;
    SetRemoteOverlaySource([m] { return m->RemoteOverlays(); });
    // Runs from the QObject destructor, when the manager's own part is already gone, so it clears
    // the hooks without touching m.
    QObject::connect(m, &QObject::destroyed, [] {
        SetOverlayService(nullptr);
        SchedulerHost().OpenOverlay = nullptr;
        SetRemoteOverlaySource({});
    });
}

} // namespace vc
