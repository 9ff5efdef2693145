#include "player/mainwindow/vc_overlays.h"

#include "controls/supagecontrol.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_auxplayer.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/overlay_manager.h"
#include "player/scheduler/vc_scheduler.h"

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
    QPointer<TrkSmartTabs> FStrip;
};

// An auxiliary player tab keeps its player's state in its tab.
class TAuxTabFrame : public TAuxPlayerFr, public IZoneTabFrame, public IQueueModeFrame
{
public:
    using TAuxPlayerFr::TAuxPlayerFr;
    void SaveTabState(TPlaylistTab &ATab) override
    {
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
    if (R.WaitTimer && !fr->StopCalled())
        fr->tmrWait->start();
}

} // namespace

void RegisterAuxPlayerTabFrames()
{
    RegisterZoneFrame(ttAuxPlayer, [](TMyTabSheet2 *APage, TPlaylistTab &ATab, bool) -> QWidget * {
        auto *fr = new TAuxTabFrame(APage);
        fr->Tab = &ATab;
        fr->Init();
        return fr;
    });
}

void ComposeOverlayPlayers(TForm1 &AForm)
{
    TMainLayout *l = AForm.Layout();
    if (!l || !l->pcOverlay || OverlayManager())
        return;
    auto *m = new TOverlayManager(l->pcOverlay, std::make_unique<TLogStripTabs>(l->rkSmartTabs5));
    m->setParent(&AForm);
    SetOverlayService(m);
    SchedulerHost().OpenOverlay = OpenScheduledOverlay;
    AForm.OnGainToPlayers.connect(m, [m](int AGain) { m->SetPlayersGain(AGain); });
    QObject::connect(m, &QObject::destroyed, [] {
        SetOverlayService(nullptr);
        SchedulerHost().OpenOverlay = nullptr;
    });
}

} // namespace vc
