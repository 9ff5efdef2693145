// The main window's transport row: Play, Pause, Stop, Next and Prev track under the
// playback right, the four playback-option toggles with their exclusions and menus, the
// volume ramp's steps and the playlist totals. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/vc_scheduler.h"
#include "controls/suaccessible.h"
#include "controls/supagecontrol.h"
#include "controls/sutrack.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_icons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

void TForm1::CreateTransportControls(QWidget *AParent, QBoxLayout *ALayout)
{
    auto *row = new QHBoxLayout;
    // The band of the nine buttons: no layout, a skin or the plain row places them.
    pnTransport = new QWidget(AParent);
    pnTransport->setObjectName(QStringLiteral("pnTransport"));
    row->addWidget(pnTransport, 1);
    const auto button = [&](const char *AName, const QString &AHint) {
        auto *b = new QToolButton(pnTransport);
        b->setObjectName(QLatin1String(AName));
        b->setText(AHint);
        b->setToolTip(AHint);
        // Its text is its hint: a translated hint is what the button reads too.
        new vc::TEventHook(b, QEvent::ToolTipChange, [b](QEvent *) {
            b->setText(b->toolTip());
            return false;
        });
        return b;
    };
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Play"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Pause"));
    SpeedButton3->setCheckable(true);
    SpeedButton4 = button("SpeedButton4", QStringLiteral("Stop"));
    SpeedButton8 = button("SpeedButton8", QStringLiteral("Next track"));
    btPrevTrack = button("btPrevTrack", QStringLiteral("Prev track"));
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    // A double-click cuts at once; the press it replaces must not also click.
    new vc::TEventHook(SpeedButton4, QEvent::MouseButtonDblClick, [this](QEvent *e) {
        if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        SpeedButton4DblClick();
        return true;
    });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(btPrevTrack, &QToolButton::clicked, this, [this] { btPrevTrackClick(); });

    // The option toggles the window made: hints, exclusions, menus, log line.
    const struct
    {
        QToolButton *B;
        const char *Hint;
        bool Repeat; // Repeat/Break pair, else Shuffle/Repeat list
    } opts[] = {{btRepeat, "Repeat", true},
                {btBreak, "Stop after playing track", true},
                {btShuffle, "Shuffle", false},
                {btRepeatList, "Repeat list", false}};
    for (const auto &o : opts) {
        QToolButton *b = o.B;
        b->setToolTip(QLatin1String(o.Hint));
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QToolButton::toggled, this, [this, b] { btBreakDownChange(b); });
        const bool rep = o.Repeat;
        connect(b, &QToolButton::clicked, this, [this, b, rep] {
            if (rep)
                btRepeatClick(b);
            else
                btShuffleClick(b);
            btBreakMouseUp(b, Qt::LeftButton);
        });
        connect(b, &QWidget::customContextMenuRequested, this, [this, b] { btBreakMouseUp(b, Qt::RightButton); });
    }
    btBreak->setText(QString());
    // Their handlers hang on the click: a reader's toggle (Pause ticked while the track
    // played on) must click too.
    for (QToolButton *b : {SpeedButton3, btRepeat, btBreak, btShuffle, btRepeatList})
        vc::ClickOnAccessibleToggle(b);
    for (QToolButton *b : {btRepeat, btBreak, btShuffle, btRepeatList}) {
        b->setParent(pnTransport);
        b->show();
    }
    // Pictures of the program's own until a skin gives its own: a toggle whose caption is
    // empty (Stop after playing track without "1") still shows what it is and whether it is down.
    const std::pair<QToolButton *, const char *> icons[] = {
        {SpeedButton2, "media-playback-start"}, {SpeedButton3, "media-playback-pause"},
        {SpeedButton4, "media-playback-stop"},  {SpeedButton8, "media-skip-forward"},
        {btPrevTrack, "media-skip-backward"},   {btRepeat, "media-playlist-repeat"},
        {btBreak, "process-stop"},              {btShuffle, "media-playlist-shuffle"},
        {btRepeatList, "view-refresh"},
    };
    for (const auto &[b, name] : icons) {
        b->setIcon(vc::ProgramIcon(QLatin1String(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    int tallest = 0;
    for (QToolButton *b : pnTransport->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        tallest = std::max(tallest, b->sizeHint().height());
    pnTransport->setMinimumHeight(tallest);
    new vc::TEventHook(pnTransport, QEvent::Resize, [this](QEvent *) {
        ArrangeTransportButtons();
        return false;
    });

    mRepeat = new QMenu(this);
    mRepeat->setObjectName(QStringLiteral("mRepeat"));
    // The same item the playback events read, offered below Repeat too.
    mRepeat->addAction(miDisableRptOnNext);
    connect(miDisableRptOnNext, &QAction::triggered, this, [this] { miDisableRptOnNextClick(); });
    mBreak = new QMenu(this);
    mBreak->setObjectName(QStringLiteral("mBreak"));
    brOneTrack = mBreak->addAction(QStringLiteral("One track only"));
    brOneTrack->setObjectName(QStringLiteral("brOneTrack"));
    brOneTrack->setCheckable(true);
    brOneTrack->setChecked(true);
    connect(brOneTrack, &QAction::triggered, this, [this] { brOneTrackClick(); });
    miSyncManualBreak = mBreak->addAction(QStringLiteral("Synchronize Manual scheduler state"));
    miSyncManualBreak->setObjectName(QStringLiteral("miSyncManualBreak"));
    miSyncManualBreak->setCheckable(true);
    connect(miSyncManualBreak, &QAction::triggered, this, [this] { miSyncManualBreakClick(); });

    edPlaylistStats = new QLineEdit(SuPanel1 ? SuPanel1 : AParent);
    edPlaylistStats->setObjectName(QStringLiteral("edPlaylistStats"));
    edPlaylistStats->setReadOnly(true);
    edPlaylistStats->setAccessibleName(QStringLiteral("Playlist totals"));
    const TSystemIni *sys = SystemIni();
    edPlaylistStats->setVisible(sys && sys->ScreenReaderMode);
    // In the place of the track count it stands in for: in the transport row it covered
    // "Repeat list", which has no room to spare.
    if (auto *below = SuPanel1 ? qobject_cast<QBoxLayout *>(SuPanel1->layout()) : nullptr)
        below->insertWidget(below->indexOf(lbTracks) + 1, edPlaylistStats, 1);
    else
        row->addWidget(edPlaylistStats);
    ALayout->addLayout(row);
    CreateVolumeControls(AParent, row);
    CreateMicrophoneControls(AParent, row);

    tbSettingsSep = new QFrame(AParent);
    tbSettingsSep->setObjectName(QStringLiteral("tbSettingsSep"));
    tbSettingsSep->setFrameShape(QFrame::VLine);
    row->insertWidget(row->indexOf(btMute), tbSettingsSep);
    tbSettingsSep->setHidden(btMute->isHidden());
    // Follows the monitor button whichever path shows or hides it.
    for (const QEvent::Type t : {QEvent::ShowToParent, QEvent::HideToParent})
        new vc::TEventHook(btMute, t, [this](QEvent *) {
            tbSettingsSep->setHidden(btMute->isHidden());
            return false;
        });
    N65 = new QAction(QStringLiteral("Add line input..."), this);
    N65->setObjectName(QStringLiteral("N65"));
    btnGapKiller = new QToolButton(AParent);
    btnGapKiller->setObjectName(QStringLiteral("btnGapKiller"));
    btnGapKiller->setText(QStringLiteral("Gap killer:"));
    connect(btnGapKiller, &QToolButton::clicked, this, [this] { btnGapKillerClick(); });
    // Each value right after its caption: "AutoAmp:" x1.00, "Gap killer:" start: … end: ….
    row->insertWidget(row->indexOf(btnAutoAmp) + 1, Label14);
    row->insertWidget(row->indexOf(Label14) + 1, btnGapKiller);
    row->insertWidget(row->indexOf(btnGapKiller) + 1, Label10);
    InstallKeyPreview();
    CreateBroadcastControls();
    CreateJingleMenu();
}

void TForm1::UpdateLineInputItem()
{
    const TSystemIni *sys = SystemIni();
    bool any = false;
    for (int i = 1; sys && i <= 3 && i < sys->Inputs->Count(); ++i)
        any = any || sys->Inputs->Items(i)->Method != -1;
    if (N65)
        N65->setVisible(any);
}

// The settings window checks the right itself.
void TForm1::btnGapKillerClick() { OpenSettingsWindow(2, 0); }

void TForm1::StartTransport()
{
    if (PlaybackControl)
        FStatsLink = vc::ScopedConnection(
            PlaybackControl->OnStatsUpdate.connect([this](const QString &s) { PlaylistStatsUpdated(s); }));
    SetPrelistenMuteHandlers([this] { return IsMainMuted(); }, [this] { return IsMonitorMuted(); },
                             [this] { TogglePrelistenMute(); }, [this] { TogglePrelistenMuteMonitor(); });
    UpdateDeviceControls();
    tbVolPosChange();
    // The monitor button as the profile left it, and its volume.
    if (const TProfileStd *p = Profile(); p && btMute)
        btMute->setChecked(p->MutePressed);
    ApplyMonitorVolume();
}

// ---- transport -------------------------------------------------------------------------------

void TForm1::SpeedButton2Click()
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucPlayback, true) || !PlaybackControl || !MainPlayback)
        return;
    const TProfileStd *p = Profile();
    if (MainPlayback->PlaybackState() == TPlaybackState::psPause && (!p || p->PlayButtonFunction == 0)) {
        PlaybackControl->DoPause(-1);
        return;
    }
    // Play only from the visible tab, and only when it became the current playlist.
    const IPlaylistTabs *tabs = PlaybackControl->PageControl();
    const int idx = tabs ? tabs->ActivePageIndex() : -1;
    PlaybackControl->SetCurPlaylistIdx(idx);
    if (idx >= 0 && PlaybackControl->GetCurPlaylistIdx() == idx)
        PlaybackControl->DoPlay();
}

void TForm1::SpeedButton3Click()
{
    if (UAC::HasPerm(ucPlayback, true) && PlaybackControl)
        PlaybackControl->DoPause(-1);
    UpdatePauseButton(); // a refused press leaves the button as the playback is
}

void TForm1::UpdatePauseButton()
{
    if (SpeedButton3)
        SpeedButton3->setChecked(MainPlayback && MainPlayback->PlaybackState() == TPlaybackState::psPause);
}

void TForm1::SpeedButton4Click()
{
    if (UAC::HasPerm(ucPlayback, true) && PlaybackControl)
        PlaybackControl->DoStop(TMoveSelectionKind::msWhenPlaying, -1);
}

void TForm1::SpeedButton4DblClick()
{
    if (UAC::HasPerm(ucPlayback, true) && PlaybackControl)
        PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
}

void TForm1::SpeedButton8Click()
{
    // Logged only when the skip is allowed: a refused press did nothing.
    if (!UAC::HasPerm(ucPlayback, true) || !PlaybackControl)
        return;
    vc::WriteMainLog(QStringLiteral("Next track"), vc::rtPlayback);
    PlaybackControl->DoNextTrack(-1);
}

void TForm1::GlobalHotKeyAction(int ASlot)
{
    // Each acts as a click does, with the click's own right check.
    switch (ASlot) {
    case 1: SpeedButton2Click(); break;
    case 2: SpeedButton4Click(); break;
    case 3: SpeedButton8Click(); break;
    case 8: SpeedButton3Click(); break;
    case 14:
        if (const TProfileStd *p = Profile(); !p || !p->MicPushToTalk)
            MicBtnClick();
        break;
    default: break;
    }
}

void TForm1::btPrevTrackClick()
{
    if (!UAC::HasPerm(ucPlayback, true) || !PlaybackControl)
        return;
    vc::WriteMainLog(QStringLiteral("Prev track"), vc::rtPlayback);
    PlaybackControl->DoPrevTrack();
}

// ---- playback options ------------------------------------------------------------------------

void TForm1::btRepeatClick(QToolButton *ASender)
{
    if (ASender == btRepeat && btBreak->isChecked())
        btBreak->setChecked(false);
    else if (ASender == btBreak && btRepeat->isChecked())
        btRepeat->setChecked(false);
}

void TForm1::btShuffleClick(QToolButton *ASender)
{
    if (ASender == btShuffle)
        SetDown(btRepeatList, false);
    else if (ASender == btRepeatList)
        SetDown(btShuffle, false);
}

void TForm1::SetDown(QToolButton *AButton, bool ADown)
{
    if (AButton->isChecked() != ADown)
        AButton->setChecked(ADown); // toggled re-applies
    else
        btBreakDownChange(AButton);
}

void TForm1::ApplyPlaybackOptions()
{
    if (FSkipUpdateOptions || !MainPlayback)
        return;
    MainPlayback->Options().SetOptions(btRepeat->isChecked(), btShuffle->isChecked(), btRepeatList->isChecked(),
                                       btBreak->isChecked());
}

void TForm1::btBreakDownChange(QToolButton *ASender)
{
    ApplyPlaybackOptions();
    const TProfileStd *p = Profile();
    if (ASender == btBreak && p && p->SyncManualWithBreak)
        vc::SchedulerState().SetManual(btBreak->isChecked());
}

void TForm1::btBreakMouseUp(QToolButton *ASender, Qt::MouseButton AButton)
{
    if (AButton == Qt::RightButton) {
        if (ASender == btRepeat)
            PopupMenuBelow(btRepeat, mRepeat);
        else if (ASender == btBreak)
            PopupMenuBelow(btBreak, mBreak);
    } else if (AButton == Qt::LeftButton) {
        vc::WriteMainLog(ASender->toolTip() + QStringLiteral(": ") + OnOffText(ASender->isChecked()), vc::rtNone);
    }
}

void TForm1::brOneTrackClick()
{
    if (TProfileStd *p = Profile())
        p->Break1 = brOneTrack->isChecked();
    btBreak->setText(brOneTrack->isChecked() ? QStringLiteral("1") : QString());
}

void TForm1::miSyncManualBreakClick()
{
    if (TProfileStd *p = Profile())
        p->SyncManualWithBreak = miSyncManualBreak->isChecked();
}

void TForm1::miDisableRptOnNextClick()
{
    if (TProfileStd *p = Profile())
        p->DisableRptOnNext = miDisableRptOnNext->isChecked();
}

// ---- callbacks -------------------------------------------------------------------------------

void TForm1::CustomSliderChanged(double APosition)
{
    if (FVolRampStopped)
        return;
    // The ramp's own steps must not stop the ramp.
    UserVolumeMove = false;
    tbVol->SetPosition(int(APosition));
    UserVolumeMove = true;
}

void TForm1::PlaylistStatsUpdated(const QString &AStats)
{
    const TSystemIni *sys = SystemIni();
    if (sys && sys->ScreenReaderMode) {
        lbTracks->hide();
        // The totals come several times a second: set again unchanged, the field would make a
        // reader re-read it or lose its place in it.
        if (edPlaylistStats->text() != AStats)
            edPlaylistStats->setText(AStats);
        return;
    }
    lbTracks->setText(AStats);
    lbTracks->setVisible(!AStats.isEmpty());
}
