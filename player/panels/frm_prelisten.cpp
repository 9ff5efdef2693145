/*
 * Runs a small window that plays one file at a time on output slot 2, and builds or frees the
 * audio chain a companion program needs for it. ShowPrelisten closes the old window, constructs a
 * new one, which takes over the slot, applies the stored mutes and shows it; the first show event
 * checks the device and starts the track. From then on timers drive the progress display, the
 * timed step to the next track and the closing. Closing and destruction both end in Finish, which
 * must run before another window takes the slot. The current window, the playback, the mute
 * handlers and the mute states from before opening are kept at file scope, so they outlive a
 * single window.
 */
#include "player/panels/frm_prelisten.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_url.h"
#include "audio/netstream_stream.h"
#include "controls/suaccessible.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/translations.h"
#include "core/urlsafety.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"
#include "playback/playback.h"
#include "playback/playback_detail.h"
#include "playback/streammanager.h"
#include "playback/titlemacros.h"
#include "player/playout/dm_player.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Counted from 0, so a device list needs at least three entries to have this slot. That is why
// Items(PrelistenSlot) is reached only after a Count() check.
constexpr int PrelistenSlot = 2;

// A QPointer turns null by itself when the window is destroyed, so a deleted window is never
// handed out by CurrentPrelisten().
QPointer<TPrelistenFrm> GCurrent;
TPlayback *GPlayback = nullptr;
// Written when a window closes and read when the next one first shows. 0,0 means no position is
// remembered yet.
int GLastLeft = 0, GLastTop = 0;
TPrelistenMuteGetter GGetMainMuted, GGetMonitorMuted;
TPrelistenMuteToggle GToggleMainMute, GToggleMonitorMute;
std::function<void()> GOpenSettings;
// Before the first window: -1 not known, 0 not muted, 1 muted.
int GMainBefore = -1, GMonitorBefore = -1;

TProfileStd *Prof() { return Profile(); }

vc::TSoundDeviceListsFunction ProcessLists()
{
    return {}; // GetDeviceIdx() without lists uses the process-wide ones
}

int DeviceIdxOf(const TOutputDevice &D, const vc::TSoundDeviceListsFunction &ALists)
{
    return ALists ? D.GetDeviceIdx(ALists) : D.GetDeviceIdx();
}

// Compares by method and resolved device index first, then treats the default device as one device
// even when it is reached through two methods. Example: a DirectSound slot with index 1 and a
// WASAPI slot whose DeviceID is DefaultDeviceID match, in either order.
bool SameDevice(const TOutputDevice &A, const TOutputDevice &B, const vc::TSoundDeviceListsFunction &ALists)
{
    const int ia = DeviceIdxOf(A, ALists), ib = DeviceIdxOf(B, ALists);
    if (A.Method == B.Method && ia == ib)
        return true;
    const auto dsDefault = [](const TOutputDevice &D, int AIdx) {
        return D.Method == vc::DeviceMethodDirectSound && AIdx == 1;
    };
    const auto wasapiDefault = [](const TOutputDevice &D) {
        return D.Method == vc::DeviceMethodWasapi && D.DeviceID == TSoundDevice::DefaultDeviceID;
    };
    return (dsDefault(A, ia) && wasapiDefault(B)) || (dsDefault(B, ib) && wasapiDefault(A));
}

// Slots the library plays as plain channels on its own device (each slot a splitter).
bool PlaysAsChannel(const TOutputDevice &D)
{
    return D.DevType == TOutputDevType::odRegular || D.Method == vc::DeviceMethodDirectSound
           || (D.Method == vc::DeviceMethodWasapi && D.IsDefault());
}

// Calls AFn(pre, other) for the used slots that sit on slot 2's device and stops at the first
// true. A list of two entries or fewer gives false, as there is no slot 2 to share with. Slot 2's
// own type is not tested here, so callers that care must look at it themselves.
template <class F> bool AnySharing(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists, F AFn)
{
    if (ADevices.Count() <= PrelistenSlot)
        return false;
    const TOutputDevice &pre = *ADevices.Items(PrelistenSlot);
    for (int i = 0; i < ADevices.Count(); ++i) {
        const TOutputDevice &o = *ADevices.Items(i);
        // Skips slot 2 itself, which would match its own device, and the slots that play nowhere.
        if (i == PrelistenSlot || o.DevType == TOutputDevType::odNotUsed || o.Method == vc::DeviceMethodNone)
            continue;
        if (SameDevice(pre, o, ALists) && AFn(pre, o))
            return true;
    }
    return false;
}

} // namespace

// ---- unit functions ----------------------------------------------------------------------

void SetPrelistenPlayback(TPlayback *APlayback) { GPlayback = APlayback; }
TPlayback *PrelistenPlayback() { return GPlayback; }

// Both references should be null on entry: if the TAudio constructor throws, the catch block
// deletes whatever they hold. InitMixer() comes before MusicMixer() is handed to the playback, and
// SetPrelistenPlayback comes last, so a half-built playback is never published.
void CreatePrelistenEngine(TProfileStd *AProfile, TAudio *&AAudio, TPlayback *&APlayback)
{
    try {
        AAudio = new TAudio(SystemIni(), [](const QString &S) { MyMessageBox(S, QStringLiteral("Error"), MB_OK | MB_ICONERROR); },
                            PlayerIni());
        AAudio->InitMixer();
        // An audio chain that is already there stays in place. FreePrelistenEngine compares
        // pointers for the same reason and clears the global only if it is this chain.
        if (!::Audio)
            ::Audio = AAudio;
        APlayback = new TPlayback(AAudio->MusicMixer(), nullptr, [] { return NowInTimeZone(); });
        APlayback->SetPlayerSettings(PlayerIni());
        APlayback->SetProfileSettings(AProfile);
        SetPrelistenPlayback(APlayback);
    } catch (const std::exception &E) {
        // Cleans up before the message box, whose event loop could otherwise run while the globals
        // still point to a partly built chain.
        FreePrelistenEngine(AAudio, APlayback);
        ShowErrorMessage(QStringLiteral("An error has occurred: ") + QString::fromUtf8(E.what()));
    }
}

// The globals are cleared before the objects they point to are deleted, and the playback goes
// before the audio chain because it was built on that chain's mixer. Null pointers are fine, and
// since both end up null a second call does nothing.
void FreePrelistenEngine(TAudio *&AAudio, TPlayback *&APlayback)
{
    if (APlayback && PrelistenPlayback() == APlayback)
        SetPrelistenPlayback(nullptr);
    delete APlayback;
    APlayback = nullptr;
    if (AAudio && ::Audio == AAudio)
        ::Audio = nullptr;
    delete AAudio;
    AAudio = nullptr;
}
TPrelistenFrm *CurrentPrelisten() { return GCurrent.data(); }

void SetPrelistenMuteHandlers(TPrelistenMuteGetter AGetMainMuted, TPrelistenMuteGetter AGetMonitorMuted,
                              TPrelistenMuteToggle AToggleMainMute, TPrelistenMuteToggle AToggleMonitorMute)
{
    GGetMainMuted = std::move(AGetMainMuted);
    GGetMonitorMuted = std::move(AGetMonitorMuted);
    GToggleMainMute = std::move(AToggleMainMute);
    GToggleMonitorMute = std::move(AToggleMonitorMute);
}

void SetPrelistenOpenSettingsHandler(std::function<void()> AHandler) { GOpenSettings = std::move(AHandler); }
// One handler out of the four is enough for true, so this does not tell that both the main and the
// monitor mute can be used.
bool HasPrelistenMuteHandlers() { return GGetMainMuted || GGetMonitorMuted || GToggleMainMute || GToggleMonitorMute; }
bool HasPrelistenOpenSettingsHandler() { return bool(GOpenSettings); }

bool IsPrelistenDeviceShared(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists)
{
    // The callback accepts any pair, so the first used slot on the same device settles the answer.
    return AnySharing(ADevices, ALists, [](const TOutputDevice &, const TOutputDevice &) { return true; });
}

bool IsPrelistenDeviceShared()
{
    TSystemIni *ini = SystemIni();
    // Without system settings the answer is false, that is, not shared.
    return ini && IsPrelistenDeviceShared(*ini->OutputDevice, ProcessLists());
}

// Also true when nothing is shared, because AnySharing then finds no pair to object to. In the
// callback, true means that the pair is an obstacle.
bool PrelistenDeviceSharingWorks(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists)
{
    // Is there a slot on the same device that the library cannot drive beside slot 2?
    return !AnySharing(ADevices, ALists, [](const TOutputDevice &APre, const TOutputDevice &AOther) {
        if (PlaysAsChannel(APre) && PlaysAsChannel(AOther))
            return false;
        // Two ASIO slots can use one device as long as their channels differ. Channels 0/1 beside
        // 2/3 work, while 0/1 beside 1/2 collide on channel 1.
        if (APre.Method == vc::DeviceMethodAsio && AOther.Method == vc::DeviceMethodAsio)
            return APre.Chan1 == AOther.Chan1 || APre.Chan1 == AOther.Chan2 || APre.Chan2 == AOther.Chan1
                   || APre.Chan2 == AOther.Chan2;
        // What remains cannot be driven together, for example two WASAPI slots on the same
        // non-default device when neither is of type odRegular.
        return true;
    });
}

// Only words the reason and does not decide whether there is a problem. With AInitResult 0 and a
// shared device it reports the sharing without asking PrelistenDeviceSharingWorks, so call it only
// after that check has failed, as CheckDevice does.
QString PrelistenDeviceProblem(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists,
                               uint32_t AInitResult)
{
    const TOutputDevice *pre = ADevices.Count() > PrelistenSlot ? ADevices.Items(PrelistenSlot) : nullptr;
    if (!pre || pre->Method < 0 || pre->DevType == TOutputDevType::odNotUsed)
        return QStringLiteral("No sound device is chosen for pre-listen: the \"Prelisten\" output is not set up.");
    const QString name = pre->DeviceName2.isEmpty() ? pre->DeviceID : pre->DeviceName2;
    if (AInitResult == 0 && IsPrelistenDeviceShared(ADevices, ALists))
        return QStringLiteral("The \"Prelisten\" output uses the device \"%1\" of another output, and that device "
                              "cannot be shared this way.")
            .arg(name);
    // uint32_t(-1) is the value CheckDevice starts from and keeps when the audio chain has no
    // output at index 2, so it gets its own words instead of a library error text.
    const QString reason = AInitResult == uint32_t(-1) ? QStringLiteral("it was not opened")
                                                       : GetAudioErrorText(int32_t(AInitResult), false);
    return QStringLiteral("The \"Prelisten\" sound device \"%1\" could not be opened: %2.").arg(name, reason);
}

// The order matters. The playback is tested first, so a throw leaves the current window open. The
// old window is closed before the new one is constructed, because its Finish() frees slot 2, which
// the new constructor takes, and resets the remembered mute states to -1.
void ShowPrelisten(const QString &AFN, IPrelistenTrackEnum *AEnum)
{
    VC_ASSERT_MAIN_THREAD();
    if (!GPlayback)
        throw Exception(QStringLiteral("Playback is not configured."));
    ClosePrelisten();
    auto *f = new TPrelistenFrm(AFN, AEnum);
    GCurrent = f;
    // Without a track source there is nothing to step to, so the step buttons and the timed-next
    // controls are hidden.
    const bool withSource = AEnum != nullptr;
    for (QWidget *w : {static_cast<QWidget *>(f->Button5), static_cast<QWidget *>(f->Button6),
                       static_cast<QWidget *>(f->CheckBox1), static_cast<QWidget *>(f->nbNext),
                       static_cast<QWidget *>(f->Label4)})
        w->setVisible(withSource);
    f->chMutePlaylist->setVisible(bool(GGetMainMuted));
    f->chMuteMonitor->setVisible(bool(GGetMonitorMuted));
    if (AEnum) {
        f->FIdx = AEnum->PrelistenGetInitialIndex();
        f->UpdateCaption();
    }
    TProfileStd *prof = Prof();
    TPlayerIni *pini = PlayerIni();
    const bool allow = prof ? prof->AllowPrelistenMutePlaylist : true;
    // Records the state from before the window, then applies the stored choice. The state must be
    // read before AClick, or the window's own mute would be taken for the earlier one. Example:
    // output not muted, box stored as checked: ABefore becomes 0, the click mutes, and Finish()
    // unmutes again. Had it been muted already, ABefore would be 1 and Finish() would leave it
    // muted.
    const auto setUp = [&](const TPrelistenMuteGetter &AGet, int &ABefore, QCheckBox *ABox, bool AStored,
                           void (TPrelistenFrm::*AClick)()) {
        if (ABefore == -1 && AGet)
            ABefore = AGet() ? 1 : 0;
        ABox->setEnabled(allow);
        // setChecked() does not emit clicked, so the handler is called by hand below. When the
        // profile forbids muting, the box is cleared without that call, and the stored choice in
        // the player settings stays as it was.
        ABox->setChecked(AStored && allow);
        if (ABox->isChecked())
            (f->*AClick)();
    };
    setUp(GGetMainMuted, GMainBefore, f->chMutePlaylist, pini && pini->MutePlaybackOnPrelisten,
          &TPrelistenFrm::MutePlaylistClicked);
    setUp(GGetMonitorMuted, GMonitorBefore, f->chMuteMonitor, pini && pini->MuteMonitorOnPrelisten,
          &TPrelistenFrm::MuteMonitorClicked);
    // Shown last: the show event starts the sound, and by then the mutes are in place.
    f->show();
}

void ClosePrelisten()
{
    // close() runs closeEvent() at once, so the slot and the engine are released when this
    // returns. The object itself is deleted later through WA_DeleteOnClose.
    if (TPrelistenFrm *f = GCurrent.data())
        f->close();
}

// ---- the window --------------------------------------------------------------------------

void TPrelistenSeekBar::mousePressEvent(QMouseEvent *AEvent)
{
    if (OnSeek)
        OnSeek(int(AEvent->position().x()));
    AEvent->accept();
}

// Builds the controls, connects them and attaches a mixer to slot 2, but plays nothing and reports
// nothing. Errors are kept until showEvent(), which can show them and close the window.
TPrelistenFrm::TPrelistenFrm(const QString &AFN, IPrelistenTrackEnum *AEnum)
    : TFormEx(nullptr), FFN(AFN), FEnum(AEnum)
{
    setObjectName(QStringLiteral("PrelistenFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Monitor"));

    Label1 = new QLabel(QStringLiteral("100"), this);
    lbTrackTitle = new QLabel(this);
    lbTrackTitle->setTextFormat(Qt::PlainText); // "&" shown as it is
    lbTrackTitle->setMaximumWidth(DPISize(341));
    Label3 = new QLabel(QStringLiteral("00:00"), this);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4 = new QLabel(QStringLiteral("sec"), this);
    Button1 = new TSuButtonAcc(QStringLiteral("Stop"), this);
    pb = new TPrelistenSeekBar(this);
    // The bar counts in thousandths of the track length, the unit that PlaybackTick() and SeekAt()
    // compute.
    pb->setRange(0, 1000);
    pb->setTextVisible(false);
    tbVolume = new TSuTrackBar(this);
    tbVolume->setOrientation(Qt::Horizontal);
    tbVolume->SetMin(0);
    tbVolume->SetMax(200);
    // Set before valueChanged is connected below. Afterwards, it would run VolumeChanged() and
    // overwrite the volume stored in the profile with 100.
    tbVolume->SetPosition(100);
    CheckBox1 = new QCheckBox(QStringLiteral("Next track after:"), this);
    nbNext = new TSuNumberBox(this);
    nbNext->SetMaxValue(1000);
    chMutePlaylist = new QCheckBox(QStringLiteral("Mute playlist"), this);
    chMuteMonitor = new QCheckBox(QStringLiteral("Mute monitor"), this);
    Button6 = new TSuButtonAcc(QStringLiteral("Rewind"), this);
    Button6->setProperty("tag", -1);
    Button5 = new TSuButtonAcc(QStringLiteral("Fast Forward"), this);
    Button5->setProperty("tag", 1);
    Label1->setObjectName(QStringLiteral("Label1"));
    lbTrackTitle->setObjectName(QStringLiteral("lbTrackTitle"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Button1->setObjectName(QStringLiteral("Button1"));
    pb->setObjectName(QStringLiteral("pb"));
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    nbNext->setObjectName(QStringLiteral("nbNext"));
    chMutePlaylist->setObjectName(QStringLiteral("chMutePlaylist"));
    chMuteMonitor->setObjectName(QStringLiteral("chMuteMonitor"));
    Button5->setObjectName(QStringLiteral("Button5"));
    Button6->setObjectName(QStringLiteral("Button6"));

    tmrPlayback = new QTimer(this);
    tmrPlayback->setInterval(250);
    tmrNextTrack = new QTimer(this);
    tmrClose = new QTimer(this);

    auto *top = new QVBoxLayout(this);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(lbTrackTitle, 1);
    r1->addWidget(Label3);
    top->addLayout(r1);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(Button6);
    r2->addWidget(Button1);
    r2->addWidget(Button5);
    r2->addWidget(pb, 1);
    top->addLayout(r2);
    auto *r3 = new QHBoxLayout;
    r3->addWidget(tbVolume, 1);
    r3->addWidget(Label1);
    top->addLayout(r3);
    auto *r4 = new QHBoxLayout;
    r4->addWidget(CheckBox1);
    r4->addWidget(nbNext);
    r4->addWidget(Label4);
    r4->addStretch(1);
    top->addLayout(r4);
    auto *r5 = new QHBoxLayout;
    r5->addWidget(chMutePlaylist);
    r5->addWidget(chMuteMonitor);
    r5->addStretch(1);
    top->addLayout(r5);

    connect(Button1, &QPushButton::clicked, this, [this] { close(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Step(1); });
    connect(Button6, &QPushButton::clicked, this, [this] { Step(-1); });
    pb->OnSeek = [this](int AX) { SeekAt(AX); };
    connect(tbVolume, &QSlider::valueChanged, this, [this](int v) { VolumeChanged(v); });
    tbVolume->installEventFilter(this);
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { RestartNextTimer(); });
    connect(nbNext, &QDoubleSpinBox::valueChanged, this, [this] {
        if (TProfileStd *p = Prof())
            p->RearNextSec = nbNext->ValueInt();
        RestartNextTimer();
    });
    connect(chMutePlaylist, &QCheckBox::clicked, this, [this] { MutePlaylistClicked(); });
    connect(chMuteMonitor, &QCheckBox::clicked, this, [this] { MuteMonitorClicked(); });
    connect(tmrPlayback, &QTimer::timeout, this, [this] { PlaybackTick(); });
    // The timer repeats, so it is stopped before the step; StartTrack() starts it again for the
    // next track if the box is still checked. The flags keep it idle until the device check is
    // over and after closing has begun.
    connect(tmrNextTrack, &QTimer::timeout, this, [this] {
        if (!FInitDone || FClosed)
            return;
        tmrNextTrack->stop();
        Button5->click();
    });
    connect(tmrClose, &QTimer::timeout, this, [this] {
        if (!FInitDone || FClosed)
            return;
        tmrClose->stop();
        close();
    });

    // The hidden window through which network stream engines report: StartTrack() passes FWnd to
    // the engine, and the message's WPARAM carries the kind of notice.
    FWnd = AllocateLocalHWnd([this](HWND, UINT AMsg, WPARAM AWParam, LPARAM) -> LRESULT {
        if (AMsg == WM_NETSTREAM_NOTICE)
            NetStreamNotice(int(AWParam));
        return 0;
    });

    // The window's own mixer on the no-sound device, at slot 2's rate. It keeps running
    // between tracks so the slot does not end while the next one is made.
    BASS_SetDevice(0);
    TSystemIni *ini = SystemIni();
    int freq = 48000;
    // The settings of the running audio chain win over the program's own. 48000 stays in force if
    // neither has a slot 2.
    if (TAudio *a = TAudio::Instance())
        ini = a->SystemIni();
    if (ini && ini->OutputDevice->Count() > PrelistenSlot)
        freq = ini->OutputDevice->Items(PrelistenSlot)->SampleFreq;
    // A decoding channel makes no sound by itself; the output slot pulls the data from it.
    PlaybackMixer = BASS_Mixer_StreamCreate(DWORD(freq), 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    // The error code is read right after the failed call, since a later library call on this
    // thread would replace it. CheckDevice() reports it.
    if (!PlaybackMixer)
        FMixerErrCode = uint32_t(BASS_ErrorGetCode());
    else if (TAudio *a = TAudio::Instance()) {
        a->FreeOutput(PrelistenSlot); // whatever the slot played before
        // The outcome is not looked at here; CheckDevice() reads it from the slot's InitResult.
        a->InitOutput(PrelistenSlot, PlaybackMixer);
    }
}

// Finish() has usually run from closeEvent() and then returns at once; this call covers a window
// deleted without being closed. The notice window goes after it, because the engine freed there
// was given its handle.
TPrelistenFrm::~TPrelistenFrm()
{
    Finish();
    if (FWnd)
        DeallocateHWnd(FWnd);
}

// Rounds down to whole seconds. 3725000 ms gives 1:02:05, and 59999 ms gives 00:59. A position of
// 500 ms already shows 00:00 and not the dashes.
QString TPrelistenFrm::FormatTime(int64_t AMs)
{
    if (AMs <= 0)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    const int64_t s = AMs / 1000;
    if (s >= 3600)
        return QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60));
}

void TPrelistenFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // A window can be shown more than once, for example after being hidden, and that must not
    // start the track again.
    if (FStarted)
        return;
    FStarted = true;
    ApplyFormSettings(this);
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("Prelisten.Captions"),
                       QStringLiteral("Caption"), false);
    // Measured after the translation, so that the width fits the text in the chosen language.
    CheckBox1->setFixedWidth(QFontMetrics(CheckBox1->font()).horizontalAdvance(CheckBox1->text()) + DPISize(20)
                             + CheckBox1->iconSize().width());
    nbNext->setAccessibleName(CheckBox1->text());
    if (GLastLeft > 0 || GLastTop > 0) {
        move(GLastLeft, GLastTop);
    } else if (QWidget *main = QApplication::activeWindow(); main && main != this) {
        move(main->geometry().center() - rect().center());
    }
    if (TProfileStd *p = Prof()) {
        // Without the blocker, loading the value would emit valueChanged, which writes the profile
        // and restarts the next-track timer before any track plays.
        const QSignalBlocker b(nbNext);
        nbNext->SetValueInt(p->RearNextSec);
    }
    // If the device check fails, StartTrack() is not tried. Closing is put off by a timer because
    // this still runs inside the show event.
    if (!CheckDevice() || !StartTrack())
        CloseSoon();
}

// Returns true only if the mixer exists, slot 2 opened with result 0 on a chosen device, and any
// sharing of that device works. Otherwise it has already told the user why, and the caller only
// has to close the window.
bool TPrelistenFrm::CheckDevice()
{
    if (FMixerErrCode != 0) {
        MyMessageBox(QStringLiteral("Init error: %1").arg(GetAudioErrorText(int32_t(FMixerErrCode), true)),
                     QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    TAudio *a = TAudio::Instance();
    uint32_t result = uint32_t(-1);
    if (a) {
        const TSplitterArray outs = a->Outputs();
        if (outs.size() > size_t(PrelistenSlot))
            result = outs[PrelistenSlot].InitResult;
    }
    TSystemIni *ini = a ? a->SystemIni() : nullptr;
    // The "No sound" device is one: a computer without a sound card pre-listens there in
    // silence, with the time running.
    const TOutputDevice *pre = ini && ini->OutputDevice->Count() > PrelistenSlot
                                   ? ini->OutputDevice->Items(PrelistenSlot) : nullptr;
    const bool none = pre && (pre->Method < 0 || pre->DevType == TOutputDevType::odNotUsed);
    if (result == 0 && ini && !none) {
        if (!IsPrelistenDeviceShared(*ini->OutputDevice, ProcessLists())
            || PrelistenDeviceSharingWorks(*ini->OutputDevice, ProcessLists())) {
            FInitDone = true;
            return true;
        }
    }
    const QString problem = ini ? PrelistenDeviceProblem(*ini->OutputDevice, ProcessLists(), result)
                                : QStringLiteral("Pre-listen cannot start: the audio engine is not running.");
    // The settings are offered only where a window can open them.
    if (GOpenSettings) {
        // The handler is queued, not called, so it runs once the show event has returned and the
        // closing timer is set.
        if (MyMessageBox(problem + QStringLiteral("\n\nOpen the settings to choose the \"Prelisten\" device now?"),
                         QStringLiteral("Preview device"), MB_YESNO | MB_ICONWARNING)
            == IDYES)
            QTimer::singleShot(0, GOpenSettings);
    } else {
        MyMessageBox(problem + QStringLiteral("\n\nChoose the \"Prelisten\" device in the settings."),
                     QStringLiteral("Preview device"), MB_ICONWARNING);
    }
    return false;
}

// Replaces the engine with one for FFN, both for the first track and after a step. False means the
// engine could not be created properly and the user has been told. A failing Play() still gives
// true: the next PlaybackTick() finds nothing playing and closes the window.
bool TPrelistenFrm::StartTrack()
{
    tmrPlayback->stop();
    TPlaylistEntry entry;
    vc::playback_detail::SafeGetTrackInfo(FFN, entry);
    // The title may come from a stream address, so a user name and password in it are removed
    // before it is displayed.
    const QString title = StripUrlCredentials(FormatTrackTitle(entry, QString(), false));
    lbTrackTitle->setText(title);
    lbTrackTitle->setToolTip(title);

    // Frees the old engine first; a plain assignment would keep it alive on the same mixer while
    // the new one is being created.
    Player.reset();
    Player = GPlayback->StreamManager()->NewSimpleStream(FFN, PlaybackMixer, FWnd);
    Player->SetIsPrelisten(true);
    TProfileStd *prof = Prof();
    if (Player->ErrorCode() == 0) {
        Player->ScanTrack(entry, prof ? prof->CutSilence : true);
        if (Player->Preamp())
            Player->Preamp()->SetByIndex(TPreampValues::piTagLevel, entry.Level);
        if (TSystemIni *ini = SystemIni()) {
            Player->SetTimeMark(TTimeMarkType::tmFadeIn, ini->PrelistenFadeIn);
            Player->SetTimeMark(TTimeMarkType::tmFadeOut, ini->PrelistenFadeOut);
        }
        // A network stream has to connect first, so its Play() waits for nsNoticeConnected in
        // NetStreamNotice().
        if (Player->Kind() != TPlayerKind::pkNetworkStream) {
            try {
                Player->Play();
            } catch (const EAudioException &e) {
                MyMessageBox(QStringLiteral("Unable to play: ") + e.Message(), QStringLiteral("Error"), MB_ICONERROR);
            }
        }
    } else {
        const int code = int(Player->ErrorCode());
        const QString what = QStringLiteral("Error playing file (code %1: \"%2\"). Please check \"Prelisten\" device settings.")
                                 .arg(code)
                                 .arg(GetAudioErrorText(code, false));
        // The question only when there is a settings window to open.
        if (!GOpenSettings) {
            MyMessageBox(what, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return false;
        }
        if (MyMessageBox(what + QStringLiteral(" Do you want to open Settings window now?"), QStringLiteral("Error"),
                         MB_YESNO | MB_ICONERROR) == IDYES)
            QTimer::singleShot(0, GOpenSettings);
        return false;
    }
    tbVolume->SetPosition(prof ? std::clamp(prof->RearVolume, 0, 200) : 100);
    // Called directly because the slider emits no change when it already stands at this position,
    // and the new engine still has to get its volume.
    VolumeChanged(tbVolume->Position());
    // For a network stream the timer starts with the connection. Started here, its first tick
    // would see a stream not yet playing and close the window.
    if (Player->Kind() != TPlayerKind::pkNetworkStream)
        tmrPlayback->start();
    RestartNextTimer();
    return true;
}

// FIdx counts from 0 and the title from 1: row 4 of the source shows as [5]. An existing file is
// shown without its folder, anything else as an address without credentials.
void TPrelistenFrm::UpdateCaption()
{
    const QFileInfo fi(FFN);
    const QString name = fi.exists() ? fi.fileName() : StripUrlCredentials(FFN);
    setWindowTitle(QStringLiteral("[%1] %2").arg(FIdx + 1).arg(name));
}

// Asks the source for the row at FIdx + ATag. With no source, an index of -1 or no further track,
// the file name is empty and the window closes. FIdx changes only once a name has come back.
void TPrelistenFrm::Step(int ATag)
{
    int32_t idx = FIdx + ATag;
    QString fn;
    if (FEnum && FIdx != -1 && !FEnum->PrelistenGetNextTrack(idx, ATag < 0, fn))
        fn.clear();
    FFN = fn;
    if (FFN.isEmpty()) {
        CloseSoon();
        return;
    }
    FIdx = idx;
    UpdateCaption();
    if (!StartTrack())
        CloseSoon();
}

// Starts the countdown from zero on a new track, a toggled box or a changed number. The box counts
// seconds: 15 gives an interval of 15000 ms.
void TPrelistenFrm::RestartNextTimer()
{
    tmrNextTrack->stop();
    tmrNextTrack->setInterval(nbNext->ValueInt() * 1000);
    if (CheckBox1->isChecked())
        tmrNextTrack->start();
}

// Updates the display and notices the end of the track. A length of 0 leaves the bar alone and
// avoids a division by zero; otherwise 30000 ms of 120000 ms puts it at 250.
void TPrelistenFrm::PlaybackTick()
{
    if (!FInitDone || FClosed || !Player)
        return;
    const int64_t len = Player->GetPlaybackLen();
    const int64_t pos = Player->GetPlaybackPos();
    if (len != 0)
        pb->setValue(int(pos * 1000 / len));
    Label3->setText(FormatTime(pos) + QStringLiteral(" / ") + FormatTime(len));
    // The device may still be playing its buffer when the engine stops, so closing waits for the
    // buffer size, held between 50 and 500 ms: 20 becomes 50 and 2000 becomes 500. The isActive()
    // test matters because a tick every 250 ms would restart a longer wait and the window would
    // never close.
    if (Player->PlaybackState() != TPlaybackState::psPlay && !tmrClose->isActive()) {
        int buf = 500;
        if (TAudio *a = TAudio::Instance(); a && a->SystemIni()->OutputDevice->Count() > PrelistenSlot)
            buf = a->SystemIni()->OutputDevice->Items(PrelistenSlot)->BufSize;
        tmrClose->setInterval(std::clamp(buf, 50, 500));
        tmrClose->start();
    }
}

void TPrelistenFrm::CloseSoon()
{
    // The closing timer's handler ignores its tick until FInitDone is set, and after a failed
    // CheckDevice() it is not set yet.
    FInitDone = true;
    tmrClose->setInterval(100);
    tmrClose->start();
}

// Turns pixels into thousandths and then into a position. In a bar 200 pixels wide, a press at 50
// gives 250, which is 60000 ms in a track of 240000 ms. Nothing happens without an engine, width
// or length.
void TPrelistenFrm::SeekAt(int AX)
{
    if (!Player || pb->width() <= 0)
        return;
    const int64_t len = Player->GetPlaybackLen();
    if (len == 0)
        return;
    const int64_t permille = int64_t(AX) * 1000 / pb->width();
    Player->SetPlaybackPos(int32_t(permille * len / 1000));
    if (TAudio *a = TAudio::Instance())
        a->ResetDeviceBuffer(PrelistenSlot);
    pb->setValue(int(permille));
}

// The profile keeps the value, and StartTrack() reads it back, so a volume set during one track
// also holds for the next.
void TPrelistenFrm::VolumeChanged(int AValue)
{
    Label1->setText(QString::number(AValue));
    if (TProfileStd *p = Prof())
        p->RearVolume = AValue;
    if (Player && Player->Preamp())
        Player->Preamp()->SetByIndex(TPreampValues::piVolume, AValue);
}

// A right click on the slider returns it to 100, and the wheel moves it by single steps. Returning
// true keeps the slider from handling the same event a second time.
bool TPrelistenFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == tbVolume) {
        if (AEvent->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(AEvent)->button() == Qt::RightButton) {
            tbVolume->SetPosition(100);
            return true;
        }
        if (AEvent->type() == QEvent::Wheel) {
            const int d = static_cast<QWheelEvent *>(AEvent)->angleDelta().y();
            // One wheel notch is 120 units, so 240 gives 2. Fine-grained devices send less than a
            // notch, which the division would turn into 0; 30 therefore counts as 1 and -30 as -1.
            const int notches = d / 120 != 0 ? d / 120 : (d > 0 ? 1 : d < 0 ? -1 : 0);
            tbVolume->SetPosition(tbVolume->Position() + notches * tbVolume->singleStep());
            return true;
        }
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

// The handler can only flip the mute, so it is called just when the box and the real state differ.
// Flipping without the comparison would unmute an output that was muted already.
void TPrelistenFrm::MutePlaylistClicked()
{
    if (GGetMainMuted && GToggleMainMute && chMutePlaylist->isChecked() != GGetMainMuted())
        GToggleMainMute();
    if (TPlayerIni *p = PlayerIni())
        p->MutePlaybackOnPrelisten = chMutePlaylist->isChecked();
}

// Works like MutePlaylistClicked(), with the monitor's handlers and its own stored setting.
void TPrelistenFrm::MuteMonitorClicked()
{
    if (GGetMonitorMuted && GToggleMonitorMute && chMuteMonitor->isChecked() != GGetMonitorMuted())
        GToggleMonitorMute();
    if (TPlayerIni *p = PlayerIni())
        p->MuteMonitorOnPrelisten = chMuteMonitor->isChecked();
}

void TPrelistenFrm::NetStreamNotice(int AKind)
{
    // The cast gives null for a missing engine and for a file engine, so a notice that arrives
    // after a step or after Finish() is ignored.
    auto *url = dynamic_cast<TPlaybackEngineURL *>(Player.get());
    if (!url)
        return;
    switch (AKind) {
    case nsNoticeStatus: {
        const QString fn = StripUrlCredentials(FFN);
        const QString s = url->NSStatus().isEmpty() ? fn : QStringLiteral("[%1] %2").arg(url->NSStatus(), fn);
        lbTrackTitle->setText(s);
        lbTrackTitle->setToolTip(s);
        break;
    }
    case nsNoticeConnected:
        try {
            Player->Play();
        } catch (const EAudioException &e) {
            MyMessageBox(QStringLiteral("Unable to play: ") + e.Message(), QStringLiteral("Error"), MB_ICONERROR);
        }
        // Started even if Play() failed; the tick then finds nothing playing and closes the
        // window.
        tmrPlayback->start();
        break;
    case nsNoticeTitle: {
        const QString name = url->NetworkStream() ? url->NetworkStream()->StreamName() : QString();
        const QString s = QStringLiteral("%1 (%2)").arg(url->NSSongTitle(), name);
        lbTrackTitle->setText(s);
        lbTrackTitle->setToolTip(s);
        break;
    }
    case nsNoticeError: {
        const int code = url->NetworkStream() ? url->NetworkStream()->ErrCode() : 0;
        MyMessageBox(QStringLiteral("Unable to play! Error code %1 (%2).").arg(code).arg(GetAudioErrorText(code, false)),
                     QStringLiteral("Error playing network stream"), MB_ICONERROR);
        // Queued so that the engine is not destroyed while its own notice is being handled. With
        // this as the context, the call is dropped if the window is gone by then.
        QTimer::singleShot(0, this, [this] { close(); });
        break;
    }
    default:
        break;
    }
}

// Sends a dialog's cancel, such as the Esc key, through closeEvent(), so the position is saved and
// Finish() runs.
void TPrelistenFrm::reject() { close(); }

void TPrelistenFrm::closeEvent(QCloseEvent *AEvent)
{
    FClosed = true;
    GLastLeft = x();
    GLastTop = y();
    Finish();
    AEvent->accept(); // not the dialog's own handler: it would reject, which closes again

}

// The order is the point: timers stop first so that no tick meets a freed engine, then the mutes
// are restored while the boxes can still be read, then engine, slot and mixer go in turn.
void TPrelistenFrm::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    FClosed = true;
    tmrPlayback->stop();
    tmrNextTrack->stop();
    tmrClose->stop();
    // Unmutes only what this window muted: muted now, not muted before, and the box still checked.
    // If the output has been unmuted elsewhere in the meantime, the getter returns false and
    // nothing is flipped.
    if (GGetMainMuted && GToggleMainMute && GGetMainMuted() && GMainBefore == 0 && chMutePlaylist->isChecked())
        GToggleMainMute();
    if (GGetMonitorMuted && GToggleMonitorMute && GGetMonitorMuted() && GMonitorBefore == 0
        && chMuteMonitor->isChecked())
        GToggleMonitorMute();
    // Remembered before GCurrent is cleared, because it also decides about the slot below. A
    // window that is no longer the current one must not free a slot that may belong to its
    // successor.
    const bool current = GCurrent.data() == this;
    if (current)
        GCurrent = nullptr;
    // The engine feeds the mixer, so it goes before the mixer is freed.
    Player.reset();
    // The slot goes before its mixer. Closing it is safe on a shared device too: the
    // engine keeps a device open while another slot plays on it.
    if (TAudio *a = TAudio::Instance(); a && current)
        a->FreeOutput(PrelistenSlot);
    if (PlaybackMixer)
        BASS_StreamFree(PlaybackMixer);
    PlaybackMixer = 0;
    // Back to not known, so that the next window records the state afresh.
    GMainBefore = -1;
    GMonitorBefore = -1;
}
