// The main window's microphone: the two MIC buttons sharing one state, the push-to-talk
// overlays, the MIC menu, and switching the microphone with the music ducked under it.
// Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "player/panels/frm_micdsp.h"
#include "player/reports/ui/frm_autoamp.h"
#include "player/reports/vc_streamarchive.h"
#include "audio/audio_main.h"
#include "controls/sulevelgraph.h"
#include "controls/sutrack.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/streammanager.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {
// The duck, archive mode and monitor mute of a microphone that came on are in force, so
// switching it off undoes them; an input given up while opening left nothing to undo.
bool GMicApplied = false;
} // namespace

void TForm1::CreateMicrophoneControls(QWidget *AParent, QBoxLayout *ARow)
{
    GMicApplied = false;
    MICPopup = new QMenu(this);
    MICPopup->setObjectName(QStringLiteral("MICPopup"));
    const auto item = [this](const char *AName, const QString &AText, bool ACheckable) {
        QAction *a = MICPopup->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        a->setCheckable(ACheckable);
        return a;
    };
    DSP1 = item("DSP1", QStringLiteral("DSP..."), false);
    Settings1 = item("Settings1", QStringLiteral("Settings..."), false);
    MICPopup->addSeparator();
    Prelisten1 = item("Prelisten1", QStringLiteral("Prelisten"), false);
    MICPopup->addSeparator();
    UseBed1 = item("UseBed1", QStringLiteral("Use Bed"), true);
    MICPopup->addAction(Sidechaincompressor1);
    NextAfterMicOff = item("NextAfterMicOff", QStringLiteral("Play next track after MIC is turned off"), true);
    connect(MICPopup, &QMenu::aboutToShow, this, [this] { MICPopupPopup(); });
    connect(DSP1, &QAction::triggered, this, [this] { DSP1Click(); });
    connect(Settings1, &QAction::triggered, this, [this] { OpenSettingsWindow(6, -1); }); // Recording
    connect(Prelisten1, &QAction::triggered, this, [this] { Prelisten1Click(); });
    connect(UseBed1, &QAction::triggered, this, [this] { UseBed1Click(); });
    connect(NextAfterMicOff, &QAction::triggered, this, [this] { NextAfterMicOffClick(); });

    pnlCenterLevel = new QWidget(AParent);
    pnlCenterLevel->setObjectName(QStringLiteral("pnlCenterLevel"));
    auto *centre = new QHBoxLayout(pnlCenterLevel);
    centre->setContentsMargins(0, 0, 0, 0);
    pnlCenterLevel->hide();
    const auto mic = [this](QWidget *AOwner, const char *AName, const char *APtt, QLabel *&APttLabel) {
        auto *b = new QToolButton(AOwner);
        b->setObjectName(QLatin1String(AName));
        b->setText(QStringLiteral("MIC"));
        b->setCheckable(true);
        vc::ClickOnAccessibleToggle(b);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        // The click toggled the button already; the state is MicBtnClick's to change.
        connect(b, &QToolButton::clicked, this, [this, b] {
            b->setChecked(!b->isChecked());
            MicBtnClick();
        });
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, b](const QPoint &p) { MICPopup->popup(b->mapToGlobal(p)); });
        // The push-to-talk overlay: any button held switches the microphone on.
        APttLabel = new QLabel(b);
        APttLabel->setObjectName(QLatin1String(APtt));
        APttLabel->setAttribute(Qt::WA_TranslucentBackground);
        APttLabel->hide();
        new vc::TEventHook(APttLabel, QEvent::MouseButtonPress, [this](QEvent *) {
            lbPTTMouseDown();
            return true;
        });
        new vc::TEventHook(APttLabel, QEvent::MouseButtonRelease, [this, b](QEvent *e) {
            lbPTTMouseUp();
            if (static_cast<QMouseEvent *>(e)->button() == Qt::RightButton)
                MICPopup->popup(b->mapToGlobal(static_cast<QMouseEvent *>(e)->position().toPoint()));
            return true;
        });
        new vc::TEventHook(b, QEvent::Resize, [b, APttLabel](QEvent *) {
            APttLabel->setGeometry(b->rect());
            return false;
        });
        return b;
    };
    MicBtn = mic(AParent, "MicBtn", "lbPTT1", lbPTT1);
    MicBtn2 = mic(pnlCenterLevel, "MicBtn2", "lbPTT2", lbPTT2);
    centre->addWidget(MicBtn2);
    SuLevelGraph22 = CreateLevelMeter(pnlCenterLevel, "SuLevelGraph22");
    centre->addWidget(SuLevelGraph22);
    ARow->addWidget(MicBtn);
    // pnlCenterLevel: the window places it at the right of the left panel's pages.
    btnAutoAmp = new QToolButton(AParent);
    btnAutoAmp->setObjectName(QStringLiteral("btnAutoAmp"));
    btnAutoAmp->setText(QStringLiteral("AutoAmp:"));
    connect(btnAutoAmp, &QToolButton::clicked, this, [this] { btnAutoAmpClick(); });
    ARow->addWidget(btnAutoAmp);
    UpdateMicButtonDisplay();
}

void TForm1::SetMicDown(bool ADown)
{
    for (QToolButton *b : {MicBtn, MicBtn2}) {
        b->setChecked(ADown);
        b->setStyleSheet(ADown ? QStringLiteral("QToolButton { background: red; color: white; }") : QString());
    }
}

void TForm1::MicBtnClick() { ToggleMic(true); }

void TForm1::ToggleMic(bool ANextAfterOff)
{
    VC_ASSERT_MAIN_THREAD();
    if (MicBtn->isHidden() && MicBtn2->isHidden())
        return; // no microphone configured
    const bool on = !MicBtn->isChecked();
    if (Audio && !Audio->GetMic(0))
        Audio->InitMic(0, 0);
    // What switching takes effect on, once the microphone is really on or off.
    const auto apply = [this](bool AOn, bool ANextAfterOff) {
        GMicApplied = AOn;
        const TSystemIni *sys = SystemIni();
        const TPlayerIni *ini = PlayerIni();
        const TProfileStd *prof = Profile();
        if (ini && ini->StreamArchiveOn && ini->StreamArchiveMicOnly)
            if (StreamArchive)
                StreamArchive->SetArchiveMode(AOn, true, false);
        const bool sidechain = sys && sys->MicSidechain;
        if (TVolumeSlider *s = MainPlayback ? MainPlayback->VolSliderMic() : nullptr) {
            if (AOn && !sidechain) {
                s->StartSlider(MainPlayback->StreamMicAtt(), sys ? sys->MicMusicVol : -15,
                               sys ? sys->MicMusicFadeOut : 400);
            } else {
                s->StartSlider(MainPlayback->StreamMicAtt(), 0, sys ? sys->MicMusicFade : 400);
                if (!AOn && ANextAfterOff && prof && prof->NextTrackAfterMicOff && !sidechain && PlaybackControl &&
                    (MainPlayback->PlaybackState() == TPlaybackState::psPlay || MainPlayback->Options().Break()) &&
                    UAC::HasPerm(ucPlayback, false)) {
                    vc::WriteMainLog(QStringLiteral("Next track after mic off"), vc::rtPlayback);
                    PlaybackControl->DoNextTrack(-1);
                }
            }
        }
        if (prof && prof->MuteMonitorWhenMicOn && Audio)
            Audio->SetVolume(1, AOn ? 0 : (tbVol->Position() + 1) / 10);
    };
    const auto failed = [this, apply] {
        // Shown as off: nothing ducked, recorded or muted for a microphone that is silent.
        SetMicDown(false);
        if (GMicApplied)
            apply(false, false); // a restart whose input failed: the earlier duck ends, no skip
        vc::WriteMainLog(QStringLiteral("The microphone could not be started: its input did not open"), vc::rtError);
    };
    if (!on) {
        if (Microphone)
            Microphone->Stop(); // also gives up an input still opening
        SetMicDown(false);
        if (GMicApplied)
            apply(false, ANextAfterOff);
        return;
    }
    if (!Microphone) {
        failed();
        return;
    }
    // Pressed while the input opens; the window goes on meanwhile and the rest follows
    // when the result arrives.
    SetMicDown(true);
    Microphone->StartAsync([apply, failed](bool AStarted) {
        if (AStarted)
            apply(true, false);
        else
            failed();
    });
}

void TForm1::lbPTTMouseDown()
{
    SetMicDown(false);
    MicBtnClick();
}

void TForm1::lbPTTMouseUp()
{
    SetMicDown(true);
    MicBtnClick();
}

// False while the input is still opening: only a microphone that is on counts.
bool TForm1::GetMicButtonState() const
{
    return MicBtn && MicBtn->isChecked() && !(Microphone && Microphone->Starting());
}

void TForm1::SetMicButtonState(bool AState)
{
    SetMicDown(!AState);
    MicBtnClick();
}

void TForm1::MICPopupPopup()
{
    if (const TSystemIni *sys = SystemIni())
        UseBed1->setChecked(sys->MicUseBed);
}

void TForm1::UseBed1Click()
{
    // The item toggled itself on the trigger.
    if (TSystemIni *sys = SystemIni())
        sys->MicUseBed = UseBed1->isChecked();
}

void TForm1::NextAfterMicOffClick()
{
    if (TProfileStd *p = Profile())
        p->NextTrackAfterMicOff = NextAfterMicOff->isChecked();
}

void TForm1::Prelisten1Click() { ShowPrelisten(QStringLiteral("mic.in"), nullptr); }

// The microphone's chain window is made when the window is shown; before that the command
// has nothing to show.
void TForm1::DSP1Click()
{
    if (TMicDSPFrm *f = MicDSPFrm()) {
        f->show();
        f->raise();
    }
}

void TForm1::btnAutoAmpClick()
{
    if (UAC::HasPerm(ucDSP, true))
        ShowAutoAmpWindow(&FDm);
}

void TForm1::UpdateMicButtonDisplay()
{
    const TSystemIni *sys = SystemIni();
    const bool configured = sys && sys->Inputs->Count() > 0 && sys->Inputs->Items(0)->Method >= 0;
    MicBtn->setVisible(configured && pnlCenterLevel->isHidden());
    MicBtn2->setVisible(configured);
    UpdatePTTLabels();
}

void TForm1::UpdatePTTLabels()
{
    const TProfileStd *p = Profile();
    if (!p)
        return;
    for (QLabel *l : {lbPTT1, lbPTT2}) {
        l->setGeometry(static_cast<QWidget *>(l->parent())->rect());
        l->setVisible(p->MicPushToTalk);
        l->raise();
    }
}
