// The main window's level controls: the volume slider to every open output with the
// global, monitor and pre-listen mutes, the timed volume ramp, the gain slider and its
// label, and the level meters' menu. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_overlays.h"
#include "player/mainwindow/vc_appearance.h"
#include "audio/audio_main.h"
#include "controls/sulevelgraph.h"
#include "controls/sutrack.h"
#include "controls/valuebars.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/streammanager.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_vismeter.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The slider's volume: positions 0 .. 999 give 0 .. 100.
int SliderVolume(int APosition) { return (APosition + 1) / 10; }

} // namespace

// Builds the row's level controls and wires the slider, which must exist already because tbVol is
// used without a check. The order matters near the end: the scale items come before the first
// meter, as CreateLevelMeter reads which of them is checked.
void TForm1::CreateVolumeControls(QWidget *AParent, QBoxLayout *ARow)
{
    imgVolume = new QLabel(QStringLiteral("Vol"), AParent);
    imgVolume->setObjectName(QStringLiteral("imgVolume"));
    imgVolume->setProperty("ImageIndex", 3);
    ARow->addWidget(imgVolume);
    // The loudspeaker is the global mute's switch: a left click on it toggles the mute.
    new vc::TEventHook(imgVolume, QEvent::MouseButtonRelease, [this](QEvent *AEvent) {
        const auto *e = static_cast<QMouseEvent *>(AEvent);
        // A press that is dragged off the label and released outside does not toggle. The position
        // is in the label's own coordinates, so its rect is the right area to test.
        if (e->button() != Qt::LeftButton || !imgVolume->rect().contains(e->position().toPoint()))
            return false;
        ToggleMute();
        return true;
    });
    // Not added to the row: it floats above the slider, and tbVolMouseMove places it by hand.
    pnVolHint = new QLabel(AParent);
    pnVolHint->setObjectName(QStringLiteral("pnVolHint"));
    pnVolHint->hide();
    btMute = new QToolButton(AParent);
    btMute->setObjectName(QStringLiteral("btMute"));
    btMute->setText(QStringLiteral("Mute monitor"));
    btMute->setToolTip(QStringLiteral("Mute monitor"));
    btMute->setCheckable(true);
    vc::ClickOnAccessibleToggle(btMute);
    ARow->addWidget(btMute);
    // Tied to clicked, not toggled, so setChecked from code (the profile's state at start, a
    // refused click put back) does not run the handler again.
    connect(btMute, &QToolButton::clicked, this, [this] { btMuteClick(); });
    tbVol->OnPosChange.connect([this](QObject *) { tbVolPosChange(); });
    tbVol->OnMouseDown.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { tbVolMouseDown(); });
    tbVol->OnMouseMove.connect([this](QObject *, Qt::KeyboardModifiers, int X, int) { tbVolMouseMove(X); });
    tbVol->OnMouseUp.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { tbVolMouseUp(); });

    Gain = new TTBar(AParent);
    Gain->setObjectName(QStringLiteral("Gain"));
    Gain->setAccessibleName(QStringLiteral("Gain")); // no caption of its own: its value label stands beside
    Gain->SetMin(-31);
    Gain->SetMax(31);
    // Set before the handler is connected, so building the control does not send a gain to the
    // playback.
    Gain->SetPosition(0);
    Gain->OnChange.connect([this](QObject *) { GainChange(); });
    Gain->OnMouseRight.connect([this](QObject *) { GainMouseRight(); });
    ARow->addWidget(Gain);
    lbcmgain = new QLabel(QStringLiteral("0 dB"), AParent);
    lbcmgain->setObjectName(QStringLiteral("lbcmgain"));
    ARow->addWidget(lbcmgain);
    connect(&tmrSliders, &QTimer::timeout, this, [this] { tmrSlidersTimer(); });

    LevelPopup = new QMenu(this);
    LevelPopup->setObjectName(QStringLiteral("LevelPopup"));
    // The tag is kept as the action's data and read back by the handlers: a dB value for the
    // scale, a source number for the source. Without a group the item is freely checkable, and its
    // handler has to keep the pair exclusive.
    const auto radio = [](QMenu *AMenu, QActionGroup *AGroup, const char *AName, const QString &AText, int ATag) {
        QAction *a = AMenu->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        a->setCheckable(true);
        a->setData(ATag);
        if (AGroup)
            AGroup->addAction(a);
        return a;
    };
    QMenu *mx = LevelPopup->addMenu(QStringLiteral("Max"));
    N0dB1 = radio(mx, nullptr, "N0dB1", QStringLiteral("0 dB"), 0);
    N3dB1 = radio(mx, nullptr, "N3dB1", QStringLiteral("3 dB"), 3);
    N0dB1->setChecked(true);
    QMenu *ty = LevelPopup->addMenu(QStringLiteral("Type"));
    Peak1 = radio(ty, nullptr, "Peak1", QStringLiteral("Peak"), 0);
    RMS1 = radio(ty, nullptr, "RMS1", QStringLiteral("RMS"), 1);
    Peak1->setChecked(true);
    QMenu *src = LevelPopup->addMenu(QStringLiteral("Source"));
    auto *gSrc = new QActionGroup(src);
    AudioMix1 = radio(src, gSrc, "AudioMix1", QStringLiteral("Audio Mix"), 0);
    Input11 = radio(src, gSrc, "Input11", QStringLiteral("Input 1"), 1);
    Input12 = radio(src, gSrc, "Input12", QStringLiteral("Input 2"), 2);
    Input13 = radio(src, gSrc, "Input13", QStringLiteral("Input 3"), 3);
    // setChecked does not emit triggered, so this marks the default without running
    // AudioMix1Click.
    AudioMix1->setChecked(true);
    // The scale and type items are checked by their handlers, the source items by the click.
    for (QAction *a : {N0dB1, N3dB1})
        connect(a, &QAction::triggered, this, [this, a] { N0dB1Click(a); });
    for (QAction *a : {Peak1, RMS1})
        connect(a, &QAction::triggered, this, [this, a] { Peak1Click(a); });
    for (QAction *a : {AudioMix1, Input11, Input12, Input13})
        connect(a, &QAction::triggered, this, [this, a] { AudioMix1Click(a); });
    // The gain's meter; the others join beside the microphone button and near the playlist.
    SuLevelGraph21 = CreateLevelMeter(AParent, "SuLevelGraph21");
    ARow->insertWidget(ARow->indexOf(lbcmgain) + 1, SuLevelGraph21);
    FLevelsLink = vc::ScopedConnection(vc::VisValues().OnLevels.connect([this] { UpdateLevelMeters(); }));

    Sidechaincompressor1 = new QAction(QStringLiteral("Sidechain compression"), this);
    Sidechaincompressor1->setObjectName(QStringLiteral("Sidechaincompressor1"));
    Sidechaincompressor1->setCheckable(true);
    if (const TSystemIni *sys = SystemIni())
        Sidechaincompressor1->setChecked(sys->MicSidechain);
    connect(Sidechaincompressor1, &QAction::triggered, this, [this] { Sidechaincompressor1Click(); });
}

// ---- volume ----------------------------------------------------------------------------------

void TForm1::tbVolPosChange()
{
    // The central place where the slider reaches the outputs. It runs on slider moves, on the
    // global mute and at start, and recomputes each volume from the current state instead of
    // keeping a copy.
    VC_ASSERT_MAIN_THREAD();
    // Any move but the ramp's own ends a running ramp.
    if (UserVolumeMove && MainPlayback && MainPlayback->VolSliderCustom()) {
        MainPlayback->VolSliderCustom()->Stop();
        FVolRampStopped = true; // steps already queued must not move the slider back
    }
    // Position 0 gives 0, 499 gives 50 and 999 gives 100. A muted main output counts as 0,
    // whatever the slider shows.
    const int v = IsMainMuted() ? 0 : SliderVolume(tbVol->Position());
    const TPlayerIni *ini = PlayerIni();
    const bool mainOnly = ini && ini->VolumeSliderMainOnly;
    if (Audio) {
        const int n = int(Audio->Outputs().size());
        for (int i = 0; i < n; ++i) {
            // Output 1 is the monitor and has rules of its own. If the slider drives the main
            // output only, the monitor stays at full volume or at its button's mute; with the
            // button hidden ApplyMonitorVolume would return at once, so 100 is set directly.
            if (i == 1) {
                if (mainOnly) {
                    if (btMute && !btMute->isHidden())
                        ApplyMonitorVolume();
                    else
                        Audio->SetVolume(1, 100);
                } else if (!IsMonitorMuted()) {
                    // While the monitor is muted it is not written at all, so moving the slider
                    // cannot make it audible again.
                    Audio->SetVolume(1, v);
                }
                continue;
            }
            Audio->SetVolume(i, v);
        }
    }
    if (StatusPanels[0])
        StatusPanels[0]->SetPanelText(QStringLiteral("%1: %2").arg(InterfaceString(74)).arg(v));
}

void TForm1::tbVolMouseDown()
{
    if (UAC::HasPerm(ucPlayback, false))
        pnVolHint->show();
}

void TForm1::tbVolMouseMove(int AX)
{
    // The slider's 0 .. 999 shown as 0 .. 100: 999 / 10 is 99.9 and reads 100.
    pnVolHint->setText(QString::number(int(std::nearbyint(tbVol->Position() / 10.0))));
    pnVolHint->adjustSize();
    const int w = pnVolHint->width();
    const int h = w / 2;
    // Keeps the hint within the slider's ends. With a hint 30 wide on a slider 200 wide, x stays
    // between 15 and 185. On a slider narrower than the hint the upper bound would fall below the
    // lower one, which std::clamp does not allow, hence the max.
    const int x = std::clamp(AX, h, std::max(h, tbVol->width() - h));
    pnVolHint->move(tbVol->x() + x - int(std::lround(w / 2.0)) - 1, tbVol->y() - pnVolHint->height());
    pnVolHint->raise();
}

void TForm1::tbVolMouseUp() { pnVolHint->hide(); }

void TForm1::SlideMainVol(int APosition, int AMs)
{
    // Clamped to the slider's own range before either path uses it.
    APosition = std::clamp(APosition, 0, 999);
    TVolumeSlider *s = MainPlayback ? MainPlayback->VolSliderCustom() : nullptr;
    // With no time to spend or no ramp object the slider jumps to the target. UserVolumeMove is
    // left alone, so this counts as a user's move.
    if (AMs <= 0 || !s) {
        tbVol->SetPosition(APosition);
        return;
    }
    // The ramp runs on the sliders' thread; its steps come back queued (CustomSliderChanged).
    FCustomSliderLink = vc::ScopedConnection(
        MainPlayback->OnCustomSlider.connect([this](TPlayback *, double p) { CustomSliderChanged(p); }));
    // The ramp starts from where the slider stands now. The handler is connected first, so no step
    // can be missed.
    s->StartSlider(tbVol->Position(), APosition, AMs);
    // CustomSliderChanged ignores steps while this flag is set, so a ramp started after a stopped
    // one needs it cleared. Steps arrive queued on this thread, so none is handled between the
    // start and this line.
    FVolRampStopped = false;
}

bool TForm1::IsMonitorMuted() const
{
    // A hidden button does not count even if it is still checked, since there is no monitor device
    // for it then. The pre-listen's mute counts by itself.
    return (btMute && !btMute->isHidden() && btMute->isChecked()) || FPrelistenMuteMonitor;
}

void TForm1::ToggleMute()
{
    FMuting = !FMuting;
    imgVolume->setProperty("ImageIndex", FMuting ? 4 : 3);
    imgVolume->setText(FMuting ? QStringLiteral("Muted") : QStringLiteral("Vol"));
    // Applies the mute to the outputs. It passes as a user's move there, so toggling the mute also
    // ends a running volume ramp.
    tbVolPosChange();
}

void TForm1::TogglePrelistenMute()
{
    FPrelistenMute = !FPrelistenMute;
    // Sets output 0 directly instead of going through tbVolPosChange, so a running ramp goes on
    // and the other outputs keep their volume.
    if (Audio)
        Audio->SetVolume(0, IsMainMuted() ? 0 : SliderVolume(tbVol->Position()));
}

void TForm1::TogglePrelistenMuteMonitor()
{
    FPrelistenMuteMonitor = !FPrelistenMuteMonitor;
    if (Audio)
        Audio->SetVolume(1, IsMonitorMuted() ? 0 : SliderVolume(tbVol->Position()));
}

void TForm1::btMuteClick()
{
    if (!UAC::HasPerm(ucPlayback, true)) {
        // The click already flipped the button: a refused click leaves it as it was.
        btMute->setChecked(!btMute->isChecked());
        return;
    }
    // Kept in the profile, from which StartTransport restores the button.
    if (TProfileStd *p = Profile())
        p->MutePressed = btMute->isChecked();
    ApplyMonitorVolume();
}

void TForm1::ApplyMonitorVolume()
{
    // Without a visible monitor button output 1 is left as it is.
    if (!btMute || btMute->isHidden() || !Audio)
        return;
    const TPlayerIni *ini = PlayerIni();
    int v = SliderVolume(tbVol->Position());
    // The button's mute wins over the main-only setting. Unmuted, the monitor gets 100 with that
    // setting and the slider's volume without it.
    if (btMute->isChecked())
        v = 0;
    else if (ini && ini->VolumeSliderMainOnly)
        v = 100;
    Audio->SetVolume(1, v);
}

void TForm1::UpdateDeviceControls()
{
    UpdateLineInputItem();
    const TSystemIni *sys = SystemIni();
    if (!sys || !btMute)
        return;
    // The second output device is the monitor; the count is checked before the item is read.
    const TOutputDevice *d = sys->OutputDevice->Count() > 1 ? sys->OutputDevice->Items(1) : nullptr;
    // More than looks: IsMonitorMuted, ApplyMonitorVolume and tbVolPosChange all take a hidden
    // button to mean that there is no monitor.
    btMute->setVisible(d && !d->IsNoSound());
}

// ---- gain ------------------------------------------------------------------------------------

void TForm1::GainChange()
{
    const int g = Gain->Position();
    if (MainPlayback)
        MainPlayback->SetStreamGain(g);
    // The slider's lowest position stands for silence: -31 reads "-Inf dB", -30 reads "-30 dB".
    lbcmgain->setText(g == -31 ? QStringLiteral("-Inf dB") : QStringLiteral("%1 dB").arg(g));
    vc::SetPlayersGain(g);
}

void TForm1::GainMouseRight() { Gain->SetPosition(0); }

// Gives 0 while the slider does not exist yet; SetGain then does nothing.
double TForm1::GetGain() const { return Gain ? double(Gain->Position()) : 0.0; }

void TForm1::SetGain(double AValue)
{
    if (Gain)
        Gain->SetPosition(int(std::lround(AValue)));
}

void TForm1::tmrSlidersTimer()
{
    if (!MainPlayback || !lbcmgain)
        return;
    // The effective music gain, the microphone's attenuation included.
    const int a = int(MainPlayback->StreamMicAtt());
    // Both parts are cut to whole dB before they are added, so an attenuation of less than 1 dB
    // neither colours the label nor changes its number.
    const int b = int(MainPlayback->StreamGain());
    // A style sheet set again, even the same one, polishes and repaints the label.
    const QString sheet = a != 0 ? QStringLiteral("QLabel { color: red; }") : QString();
    if (lbcmgain->styleSheet() != sheet)
        lbcmgain->setStyleSheet(sheet);
    // An attenuation of -12 with a gain of 3 reads "-9 dB" in red; -20 with -11 makes -31 and
    // reads "-Inf dB".
    lbcmgain->setText(a + b < -30 ? QStringLiteral("-Inf dB") : QStringLiteral("%1 dB").arg(a + b));
}

// ---- level meters ----------------------------------------------------------------------------

void TForm1::N0dB1Click(QAction *AItem)
{
    // The trigger flipped the item: unchecked now means it was the checked one already.
    if (!AItem->isChecked()) {
        // Checks it again, so one of the pair stays chosen. setChecked emits no triggered, so the
        // handler is not entered twice, and the meters and the profile need no update.
        AItem->setChecked(true);
        return;
    }
    (AItem == N0dB1 ? N3dB1 : N0dB1)->setChecked(false);
    const int tag = AItem->data().toInt();
    for (TSuLevelGraph2 *m : LevelMeters())
        m->SetMax_dB(tag);
    if (TProfileStd *p = Profile())
        p->LevelMeterMax = tag;
}

TSuLevelGraph2 *TForm1::CreateLevelMeter(QWidget *AParent, const char *AName)
{
    auto *m = new TSuLevelGraph2(AParent);
    m->setObjectName(QLatin1String(AName));
    m->SetBottom_dB(-30);
    // A meter made later starts with the scale already chosen in the menu; before the items exist
    // it gets 0.
    m->SetMax_dB(N0dB1 && N3dB1 && N3dB1->isChecked() ? N3dB1->data().toInt() : 0);
    m->setFixedWidth(ScaleByDPI(50));
    m->setMinimumHeight(ScaleByDPI(30));
    m->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m, &QWidget::customContextMenuRequested, this,
            [this, m](const QPoint &APos) { LevelPopup->popup(m->mapToGlobal(APos)); });
    m->OnClick.connect(this, [this](QObject *AMeter) { SuLevelGraph21Click(AMeter); });
    return m;
}

QList<TSuLevelGraph2 *> TForm1::LevelMeters() const
{
    QList<TSuLevelGraph2 *> list;
    // The meters are made at different times, so those still null are left out and callers can use
    // the list without checks.
    for (TSuLevelGraph2 *m : {SuLevelGraph21, SuLevelGraph22, SuLevelGraph23})
        if (m)
            list << m;
    return list;
}

void TForm1::UpdateLevelMeters()
{
    VC_ASSERT_MAIN_THREAD();
    vc::TVisValues &v = vc::VisValues();
    // As the last paints left them; a meter that is not painted never moves.
    bool rest = true;
    // Must be read before the new levels are set below, or it would describe the coming movement
    // instead of what was painted. A hidden meter counts as settled, since otherwise it would keep
    // the result false for good.
    for (TSuLevelGraph2 *m : LevelMeters())
        rest = rest && (!m->isVisible() || m->Settled());
    v.LevelsAtRest = rest;
    for (TSuLevelGraph2 *m : LevelMeters()) {
        m->SetLevelL(v.LevelL);
        m->SetLevelR(v.LevelR);
    }
}

void TForm1::ResetLevelMeters()
{
    VC_ASSERT_MAIN_THREAD();
    // The shared values go first, so a later update does not feed the old levels back into meters
    // that were just reset.
    vc::VisValues().Reset();
    for (TSuLevelGraph2 *m : LevelMeters())
        m->Reset();
}

void TForm1::ApplyLevelMeterLook()
{
    VC_ASSERT_MAIN_THREAD();
    const TProfileStd *p = Profile();
    // Waits for both the profile, which gives the window colour, and the second meter.
    if (!p || !SuLevelGraph22)
        return;
    const TColor window = ColorToRGB(p->WindowColor);
    const TColor text = vc::QColorToTColor(QApplication::palette().color(QPalette::WindowText));
    vc::ApplyLevelMeterLook(LevelMeters(), window, text, vc::PlayerIniOrDefaults().SmoothLevelGraph);
}

void TForm1::ApplyLevelMeterMenu(int AMax_dB, bool ARMS)
{
    // Through the items' own handlers, unless the item is the chosen one already.
    QAction *scale = AMax_dB == 3 ? N3dB1 : N0dB1;
    // trigger() checks the item and runs N0dB1Click, which sets the meters and the profile. On an
    // item already checked it would only flip it and the handler would return early, so in that
    // case the meters are set directly.
    if (!scale->isChecked())
        scale->trigger();
    else
        for (TSuLevelGraph2 *m : LevelMeters())
            m->SetMax_dB(scale->data().toInt());
    QAction *mode = ARMS ? RMS1 : Peak1;
    // The same choice as for the scale: trigger() only when the mode changes, otherwise the mode
    // is passed on directly.
    if (!mode->isChecked())
        mode->trigger();
    else
        vc::SetVisRMSMode(ARMS);
}

void TForm1::Peak1Click(QAction *AItem)
{
    // As in N0dB1Click, choosing the checked item again changes nothing.
    if (!AItem->isChecked()) {
        AItem->setChecked(true);
        return;
    }
    (AItem == Peak1 ? RMS1 : Peak1)->setChecked(false);
    if (TProfileStd *p = Profile())
        p->LevelMeterRMS = RMS1->isChecked();
    // Read from RMS1 after its partner was cleared, so one test serves whichever of the two was
    // clicked.
    vc::SetVisRMSMode(RMS1->isChecked());
}

void TForm1::AudioMix1Click(QAction *AItem)
{
    const int tag = AItem->data().toInt();
    TPlayerIni *ini = PlayerIni();
    // The tag is checked against 0 .. 3 before it is cast, so no value without a menu item gets
    // into the setting.
    if (ini && tag >= 0 && tag <= 3)
        ini->VisSource = TNPVisSource(tag);
    vc::StartVisUpdate();
}

void TForm1::Sidechaincompressor1Click()
{
    // Changes the setting only; CreateVolumeControls reads the same one for the item's first
    // state.
    if (TSystemIni *sys = SystemIni())
        sys->MicSidechain = Sidechaincompressor1->isChecked();
}
