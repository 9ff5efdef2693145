// The track editor's pre-listen from its points, the level and volume sliders.
#include "cuebench/ttmain.h"

#include "audio/audio_main.h"
#include "audio/engine_bass.h"
#include "audio/engine_simple.h"
#include "controls/audiopaint.h"
#include "controls/suaccessible.h"
#include "controls/sutrack.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/uihelpers.h"
#include "cuebench/cb_preview.h"
#include "cuebench/cb_ruler.h"
#include "cuebench/cb_widgets.h"
#include "cuebench/tt_normalize.h"
#include "cuebench/tt_settings.h"
#include "cuebench/tt_threads.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/streammanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using namespace vc::cuebench;

namespace {

// Gives 0 for a null engine as well as for one that is not a TPlaybackEngineBass, so callers test
// the handle instead of the engine's type.
HSTREAM EngineStream(TPlaybackEngine *AEngine)
{
    auto *b = dynamic_cast<TPlaybackEngineBass *>(AEngine);
    return b ? b->Stream() : 0;
}

} // namespace

void TForm2::ShowEditorHelp()
{
    ShowHelpFile(GetHelpFileName() + QStringLiteral("::/cuebench.htm"));
}

// Builds the chain the pre-listen plays through: a decoding mixer, the preview slot's output that
// takes its sound, and the TPlayback whose stream manager later makes the engines in Preview.
// FreeAudio takes it down in the opposite direction.
void TForm2::CreateAudio()
{
    FAudio = PreviewAudio();
    TSystemIni *sys = FAudio->SystemIni();
    // Stays null without settings or with too few devices listed; the code below then falls back
    // to defaults and shows no device warning here.
    const TOutputDevice *pre =
        sys && sys->OutputDevice->Count() > kPreviewSlot ? sys->OutputDevice->Items(kPreviewSlot) : nullptr;
    FBufSize = pre ? pre->BufSize : 0;
    // Makes BASS hand DSP callbacks 32-bit float samples whatever the channel's own format.
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
    // Device 0 is BASS's "no sound" device. The mixer only decodes, so it needs no real device of
    // its own.
    BASS_SetDevice(0);
    // The device's own rate comes first, then the general mixer rate, then 48000. A SampleFreq of
    // 0 with a MixerFreq of 44100 gives 44100.
    const int rate = pre && pre->SampleFreq > 0 ? pre->SampleFreq : (sys ? sys->MixerFreq : 48000);
    FPreviewMixer = BASS_Mixer_StreamCreate(DWORD(rate), 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (FPreviewMixer) {
        FAudio->FreeOutput(kPreviewSlot); // what an earlier window of the process opened
        FAudio->InitOutput(kPreviewSlot, FPreviewMixer);
    }
    FPlayback = std::make_unique<TPlayback>(FPreviewMixer, nullptr, [] { return NowInTimeZone(); });
    FPlayback->SetPlayerSettings(PlayerIni());
    // Preview refuses to start while this is not 0, so it is cleared before the slot's result is
    // read.
    FPreviewInitCode = 0;
    if (pre && PreviewDeviceSet(*pre)) {
        const TSplitterArray outs = FAudio->Outputs();
        FPreviewInitCode = outs.size() > size_t(kPreviewSlot) ? outs[kPreviewSlot].InitResult : 0;
        if (FPreviewInitCode != 0)
            ShowPreviewDeviceWarning();
    }
}

// Used both when the slot fails to open and when Preview finds no usable device. In the second
// case the code may be 0 and is then left out of the text.
void TForm2::ShowPreviewDeviceWarning()
{
    QString text = InterfaceString(35);
    if (FPreviewInitCode != 0)
        text += QStringLiteral(" Code: ") + QString::number(FPreviewInitCode);
    MyMessageBoxWithHelp(text, QStringLiteral("Preview device"), MB_OK | MB_ICONWARNING, &TForm2::ShowEditorHelp);
}

// The order matters: the timer stops before the engine it polls goes, the engine goes before the
// playback that made it, and the mixer is freed last because the engine and the output slot both
// use it.
void TForm2::FreeAudio()
{
    if (FPreviewTimer)
        FPreviewTimer->stop();
    FPreview.reset();
    FPlayback.reset();
    if (FAudio && FPreviewMixer) {
        // Only while the slot still plays this window's mixer.
        const TSplitterArray outs = FAudio->Outputs();
        // Another window's CreateAudio may have put its own mixer in the slot meanwhile. Comparing
        // the splitter's source keeps this window from cutting off that output.
        if (outs.size() > size_t(kPreviewSlot) && outs[kPreviewSlot].Handle &&
            BASS_Split_StreamGetSource(outs[kPreviewSlot].Handle) == FPreviewMixer)
            FAudio->FreeOutput(kPreviewSlot);
    }
    if (FPreviewMixer)
        BASS_StreamFree(FPreviewMixer);
    // A second call then finds no handle and frees nothing twice.
    FPreviewMixer = 0;
}

// btnDetectBPM is connected here but not created here, so it must exist before this is called.
QWidget *TForm2::CreatePreviewRow()
{
    auto *row = Named(new QWidget, "pnPreview");
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    btnPlay = NewButton(row, "btnPlay", QStringLiteral("Play"));
    btnStop = NewButton(row, "btnStop", QStringLiteral("Stop (F5)"));
    for (QPushButton *b : {btnPlay, btnStop})
        b->setFocusPolicy(Qt::NoFocus);
    lbTime = Named(new QLabel(row), "lbTime");
    tbLevel = Named(new TSuTrackBar(row), "tbLevel");
    tbLevel->setOrientation(Qt::Horizontal);
    // The slider counts tenths of a decibel: -300 to 300 is -30.0 to +30.0 dB, and LevelChanged
    // divides by 10.
    tbLevel->SetMin(-300);
    tbLevel->SetMax(300);
    tbLevel->setFixedWidth(ScaleByDPI(140));
    lbLevel = Named(new QLabel(QStringLiteral("0.0 dB"), row), "lbLevel");
    // Room for the widest text is reserved up front, so the row does not shift as the number
    // changes.
    lbLevel->setMinimumWidth(QFontMetrics(lbLevel->font()).horizontalAdvance(QStringLiteral("+99,9 dB")) + ScaleByDPI(3));
    tbVolume = Named(new TSuTrack(row), "tbVolume");
    tbVolume->setFixedSize(ScaleByDPI(100), ScaleByDPI(22));
    // A child of the form and not of the row, because it is placed above the slider, where the row
    // would clip it.
    lbVolumeTip = Named(new QLabel(this), "lbVolumeTip");
    lbVolumeTip->setAutoFillBackground(true);
    lbVolumeTip->setFrameShape(QFrame::Box);
    lbVolumeTip->setAlignment(Qt::AlignCenter);
    lbVolumeTip->setVisible(false);
    l->addWidget(btnPlay);
    l->addWidget(btnStop);
    l->addWidget(lbTime);
    l->addStretch();
    l->addWidget(tbLevel);
    l->addWidget(lbLevel);
    btnNormalize = NewButton(row, "btnNormalize", QStringLiteral("Normalize"));
    btnNormalizeMenu = Named(new QToolButton(row), "btnNormalizeMenu");
    btnNormalizeMenu->setArrowType(Qt::DownArrow);
    btnNormalizeMenu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btnNormalizeMenu);
    menu->addAction(QStringLiteral("Target level..."), this, [this] { ShowNormalizeDialog(this); });
    btnNormalizeMenu->setMenu(menu);
    l->addWidget(btnNormalize);
    l->addWidget(btnNormalizeMenu);
    l->addWidget(tbVolume);

    connect(btnNormalize, &QPushButton::clicked, this, &TForm2::NormalizeClicked);
    connect(btnDetectBPM, &QPushButton::clicked, this, &TForm2::DetectBPMClicked);
    connect(btnPlay, &QPushButton::clicked, this, [this] { Preview(kPreviewPlayButton, kPreviewFromCursor); });
    connect(btnStop, &QPushButton::clicked, this, &TForm2::StopPreview);
    connect(tbLevel, &QSlider::valueChanged, this, &TForm2::LevelChanged);
    tbVolume->OnPosChange.connect([this](QObject *) { VolumeChanged(); });
    auto tip = [this](int AX) {
        lbVolumeTip->setText(QString::number(std::lround(tbVolume->Position() / 10.0)));
        lbVolumeTip->adjustSize();
        // The mouse may be dragged past the slider's ends, so its x is clamped before the label is
        // centred on it. With a slider 100 wide and a label 30 wide, x = 150 becomes 100 and the
        // label starts at 85.
        const int x = std::clamp(AX, 0, tbVolume->width()) - lbVolumeTip->width() / 2;
        lbVolumeTip->move(tbVolume->mapTo(this, QPoint(x, -lbVolumeTip->height() - ScaleByDPI(2))));
    };
    tbVolume->OnMouseDown.connect([this, tip](QObject *, Qt::MouseButton AButton, Qt::KeyboardModifiers, int AX, int) {
        if (AButton != Qt::LeftButton)
            return;
        QTimer::singleShot(0, this, [this, tip, AX] { tip(AX); }); // after the knob moved
        lbVolumeTip->setVisible(true);
        lbVolumeTip->raise();
    });
    tbVolume->OnMouseMove.connect([this, tip](QObject *, Qt::KeyboardModifiers, int AX, int) {
        if (lbVolumeTip->isVisible())
            tip(AX);
    });
    tbVolume->OnMouseUp.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        lbVolumeTip->setVisible(false);
    });
    // Right clicks reset: the level to 0 dB, the volume to full.
    tbLevel->installEventFilter(this);
    tbVolume->installEventFilter(this);

    // Only created here: Preview starts it once playback runs, and StopPreview and FreeAudio stop
    // it.
    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setInterval(50);
    connect(FPreviewTimer, &QTimer::timeout, this, &TForm2::PreviewTick);
    return row;
}

bool TForm2::PointOn(int APoint) const
{
    return cbPoint[APoint]->isChecked();
}

// The position in milliseconds, or -1 when the waveform has no such label. Callers that test for >
// 0 therefore treat a missing label and one at 0 alike.
int64_t TForm2::LabelPos(int APoint) const
{
    return size_t(APoint) < Waveform->Labels.size() ? Waveform->Labels[size_t(APoint)]->Pos : -1;
}

bool TForm2::PreviewPlaying() const
{
    return FPreview && FPreview->PlaybackState() == TPlaybackState::psPlay;
}

// Without a preview the length comes from the waveform's byte counts: 31752000 bytes at 176400
// bytes a second are 180000 ms. It is 0 while no track gives a byte rate.
int64_t TForm2::PreviewLengthMs()
{
    if (FPreview)
        return FPreview->GetPlaybackLen();
    return Waveform->BytesInSecond > 0 ? Waveform->FileLen * 1000 / Waveform->BytesInSecond : 0;
}

// Posted and not sent, so the caller goes on without waiting for the receiver. Preview reports 0
// once playing has begun, StopPreview 1 when it has ended.
void TForm2::SendPreviewState(int AState)
{
    if (Wnd != 0)
        PostMessage(Wnd, WM_CB_PREVIEW, WPARAM(AState), 0);
}

// Starts a pre-listen. AIndex is a cue point or kPreviewPlayButton, APos a byte position in the
// waveform or kPreviewFromCursor. The new engine stays local until the stream and the device have
// passed their checks, so an early return releases it and leaves FPreview empty.
void TForm2::Preview(int AIndex, int64_t APos)
{
    if (FPreview)
        StopPreview();
    if (!FPlayback || FFN.isEmpty())
        return;
    // Must be set before the stream is created. Prescanning makes BASS read the whole file first,
    // which gives exact seeking and length for MP3 files of variable bit rate.
    TPlaybackEngineFile::ExtraStreamFlags = BASS_STREAM_PRESCAN;
    std::unique_ptr<TPlaybackEngine> e = FPlayback->StreamManager()->NewSimpleStream(FFN, FPreviewMixer, 0);
    const HSTREAM source = EngineStream(e.get());
    if (e->ErrorCode() != 0 || !source) {
        MyMessageBox(EAudioException(int32_t(e->ErrorCode())).Message(), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    auto item = std::make_shared<TPlaylistItem>();
    // The entry starts out empty and gets just the voice-insert cue and its parameters from the
    // editor's current controls, so unsaved changes are heard.
    item->T = TPlaylistEntry::Empty();
    item->T.VoiceIns = CueStored(PointOn(cpVoiceIns), sePoint[cpVoiceIns]->Value());
    item->T.VoiceInsParams = VIParams;
    e->SetItem(item);
    // BASS calls DSPs of higher priority first, so the gain at 1 works before the volume at 0.
    BASS_ChannelSetDSP(source, &PreviewGainDSP, nullptr, 1);
    // before the start: the device may pull the first block at once
    BASS_ChannelSetDSP(source, &PreviewVolumeDSP, nullptr, 0);
    // Both callbacks get their current values here, before the first block is pulled; otherwise it
    // could play with the settings of an earlier preview.
    SetPreviewGain(tbLevel->Position() / 10.0);
    VolumeChanged();

    const int64_t bps = Waveform->BytesInSecond;
    if (APos == kPreviewFromCursor)
        APos = Waveform->CursorPos();
    // The waveform counts in bytes, the engine in milliseconds: byte 441000 at 176400 bytes a
    // second is 2500 ms.
    if (APos >= 0 && bps > 0)
        e->SetPlaybackPos(int32_t(APos * 1000 / bps));

    TSystemIni *sys = FAudio ? FAudio->SystemIni() : nullptr;
    const TOutputDevice *pre =
        sys && sys->OutputDevice->Count() > kPreviewSlot ? sys->OutputDevice->Items(kPreviewSlot) : nullptr;
    // A device that did not open would take the track without a sound and without time.
    if (!pre || !PreviewDeviceSet(*pre) || FPreviewInitCode != 0) {
        ShowPreviewDeviceWarning();
        return;
    }

    FadedOut = false;
    // A cue point's own start overrides the position set above. The play button keeps that
    // position, and fade-in is left out because it seeks to the Start point further down.
    if (AIndex != cpFadeIn && AIndex != kPreviewPlayButton && AIndex >= 0 && AIndex < cpCount)
        e->SetPlaybackPos(int32_t(PreviewStartMs(AIndex, 0, LabelPos(AIndex))));
    PlayUntilHookout = AIndex == cpHookIn;
    // Starting at or behind an active End point must not stop at the first tick. With End at
    // 200000 ms and a start at 201000 this is true, and PreviewTick then ignores End.
    PlayAfterEnd = e->GetPlaybackPos() >= LabelPos(cpEnd) && LabelPos(cpEnd) > 0 && PointOn(cpEnd);
    FPreview = std::move(e);
    // Needs FPreview to be set already, because StartFadeOut takes the stream from it.
    if (AIndex == cpFadeOut) {
        StartFadeOut();
    } else if (AIndex == cpFadeIn) {
        const int64_t start = std::max<int64_t>(0, LabelPos(cpStart));
        FPreview->SetPlaybackPos(int32_t(start));
        // The ramp lasts from Start to the fade-in point: 1000 and 4000 ms give 3000 ms.
        TBassHelper::FadeIn(source, std::max<int64_t>(0, LabelPos(cpFadeIn)) - start);
    } else {
        BASS_ChannelSetAttribute(source, BASS_ATTRIB_VOL, 1);
    }

    if (FAudio)
        FAudio->ResetDeviceBuffer(kPreviewSlot);
    try {
        FPreview->Play();
    } catch (const EAudioException &ex) {
        // Neither the timer nor the "started" message has gone out yet, so dropping the engine is
        // enough to undo the start.
        FPreview.reset();
        MyMessageBox(QStringLiteral("Playback error: ") + ex.Message(), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    SendPreviewState(0);
    FPreviewTimer->start();
}

// FadedOut lets the fade begin once. PreviewTick calls this at every tick behind the fade-out
// point and would otherwise restart the ramp each time. Preview and a left click in the waveform
// clear the flag.
void TForm2::StartFadeOut()
{
    if (FadedOut || !FPreview)
        return;
    FadedOut = true;
    // -1 stands for no active End point, and the file's length is passed along as well.
    const int64_t end = PointOn(cpEnd) ? LabelPos(cpEnd) : -1;
    TBassHelper::FadeOut(EngineStream(FPreview.get()), PreviewFadeOutMs(end, LabelPos(cpFadeOut), FFileLenMs));
}

// Also runs from Preview before a new start and from PreviewTick at an end point, and may be
// called with nothing playing.
void TForm2::StopPreview()
{
    if (FPreviewTimer)
        FPreviewTimer->stop();
    // Taken before the reset, which would make it false.
    const bool had = bool(FPreview);
    FPreview.reset();
    if (FAudio)
        FAudio->ResetDeviceBuffer(kPreviewSlot);
    // Only a preview that ran is reported as ended.
    if (had)
        SendPreviewState(1);
    RefreshPointTexts();
}

// Runs every 50 ms while the timer is on, moves the cursor, ruler and time text along with the
// engine, and enforces the cue points. A point is therefore noticed up to about one tick late.
void TForm2::PreviewTick()
{
    if (!FPreview || !EngineStream(FPreview.get()))
        return;
    const int64_t len = FPreview->GetPlaybackLen();
    const int64_t pos = FPreview->GetPlaybackPos();
    if (!PreviewPlaying()) {
        // While not playing, the second time is the whole length; during play it is what remains.
        lbTime->setText(QStringLiteral("%1 - %2").arg(FormatTimeTenths(std::max<int64_t>(0, pos)),
                                                      FormatTimeTenths(len < 1 ? 0 : len)));
        return;
    }
    if (Waveform->BytesInSecond > 0) {
        // The reverse of the conversion in Preview: 2500 ms at 176400 bytes a second is byte
        // 441000.
        Waveform->SetCursorPos(pos * Waveform->BytesInSecond / 1000);
        Waveform->update();
        Ruler->update();
    }
    lbTime->setText(QStringLiteral("%1 - %2").arg(FormatTimeTenths(pos), FormatTimeTenths(len - pos)));
    // A point counts only when its box is checked and it lies above 0, so a missing label (-1)
    // does not trigger at the start.
    const auto reached = [&](int APoint) { return PointOn(APoint) && LabelPos(APoint) > 0 && pos >= LabelPos(APoint); };
    if (reached(cpFadeOut))
        StartFadeOut();
    // Hook-out ends just those previews started from the hook-in point. StopPreview destroys the
    // engine, so nothing may use FPreview after this.
    if ((!PlayAfterEnd && reached(cpEnd)) || (PlayUntilHookout && reached(cpHookOut)))
        StopPreview();
}

// Takes the target from the waveform's cursor and not from the mouse, so the cursor must already
// be at the clicked place.
void TForm2::WaveformMouseDown(Qt::MouseButton AButton)
{
    if (AButton != Qt::LeftButton)
        return;
    if (PreviewPlaying() && Waveform->BytesInSecond > 0) {
        const int32_t target = int32_t(Waveform->CursorPos() * 1000 / Waveform->BytesInSecond);
        FPreview->SetPlaybackPos(target);
        if (FAudio)
            FAudio->ResetDeviceBuffer(kPreviewSlot);
        // From where it was sent: the playing stream may still report the old place until
        // its mixer has taken the seek.
        PlayAfterEnd = target >= LabelPos(cpEnd) && LabelPos(cpEnd) > 0 && PointOn(cpEnd);
    }
    // Undoes what a fade left of the volume. With FadedOut cleared too, a click before the
    // fade-out point lets the fade happen again when play reaches it.
    if (const HSTREAM s = FPreview ? EngineStream(FPreview.get()) : 0)
        BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 1);
    FadedOut = false;
    Ruler->update();
}

void TForm2::LevelChanged()
{
    // While the flag is set or no labels exist, a slider change must not mark the track as
    // modified.
    if (FDisableSpinEditChangeEvent || Waveform->Labels.empty())
        return;
    const double db = tbLevel->Position() / 10.0;
    lbLevel->setText(QString::asprintf("%.1f dB", db));
    SetPreviewGain(db);
    Waveform->SetLevelChange(db);
    SetParamsModified();
}

// The slider counts tenths of a percent step, so 755 becomes 75. Preview calls this too, to pass
// the current value on to the volume DSP.
void TForm2::VolumeChanged()
{
    const int v = tbVolume->Position() / 10;
    SetPreviewVolume(v);
    if (TCuebenchIni *ini = CuebenchIni())
        ini->TTVolume = v;
}

// Finished threads stay in the list until the next StartMeasure, so each must be asked; a list
// that is not empty does not mean work is going on.
bool TForm2::Measuring() const
{
    for (const auto &t : FMeasureThreads)
        if (!t->Finished())
            return true;
    return false;
}

// Sets the wait cursor that MeasureDone takes back. Qt stacks override cursors, so each start
// needs exactly one MeasureDone, also when two measurements overlap.
void TForm2::StartMeasure(std::unique_ptr<TSuThread> AThread)
{
    std::erase_if(FMeasureThreads, [](const std::unique_ptr<TSuThread> &t) { return t->Finished(); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AThread->Start();
    FMeasureThreads.push_back(std::move(AThread));
}

void TForm2::MeasureDone(QPushButton *AButton)
{
    AButton->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TForm2::NormalizeClicked()
{
    TCuebenchIni *ini = CuebenchIni();
    // Cancelling the dialog leaves before the button is disabled. Without settings the dialog is
    // shown too, since nothing says to skip it.
    if (!(ini && ini->NormalizeNoAsk) && ShowNormalizeDialog(this) != QDialog::Accepted)
        return;
    btnNormalize->setEnabled(false);
    const uint64_t gen = FLoadGen;
    StartMeasure(std::make_unique<TGetLoudnessThrd>(
        FFN, ini ? ini->NormalizeTarget : -14.0, this, [this, gen](double ARes, int AError) {
            // Comes before the check of the track, because the button and cursor must be released
            // even when the result is thrown away.
            MeasureDone(btnNormalize);
            // A measurement of the track shown before is not this track's level.
            if (gen != FLoadGen)
                return;
            if (AError != 0) {
                MyMessageBox(QStringLiteral("The loudness of the file could not be measured; the level stays as it was."),
                             QStringLiteral("Normalize"), MB_OK | MB_ICONWARNING);
                return;
            }
            // The slider takes the negated result in tenths of a decibel: 2.34 gives -23, a level
            // of -2.3 dB.
            tbLevel->SetPosition(int(std::lround(-ARes * 10)));
            SetParamsModified();
        }));
}

void TForm2::DetectBPMClicked()
{
    btnDetectBPM->setEnabled(false);
    const uint64_t gen = FLoadGen;
    StartMeasure(std::make_unique<TGetBPMThrd>(FFN, this, [this, gen](double ARes, int) {
        // As in NormalizeClicked, released first, whatever becomes of the result.
        MeasureDone(btnDetectBPM);
        if (gen != FLoadGen)
            return;
        // A negative result is the sign of failure here; the error code is not looked at.
        if (ARes < 0) {
            MyMessageBox(QStringLiteral("No tempo could be detected in the file; the BPM stays as it was."),
                         QStringLiteral("Detect"), MB_OK | MB_ICONWARNING);
            return;
        }
        // Rounded to a whole number: 127.6 is shown as 128.
        edBPM->setText(QString::asprintf("%.0f", ARes));
        SetParamsModified();
    }));
}
