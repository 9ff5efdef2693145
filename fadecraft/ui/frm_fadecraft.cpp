/*
 * Shows the tracks of a transition as waveform lanes above a time ruler, lets the user shift
 * tracks, points and levels, previews the mix and sends the result to the player's window. Loading
 * runs in two halves: OpenTrackSet starts the readers, and a message to a hidden window later
 * leads to WaveformsReady, which builds the lanes and sets FLoaded. FLanes holds positions in
 * pixels at FZoom pixels per second. In each track, T gives the first layout and ST takes the
 * edits. Changes made inside a lane control must go through LaneFromControl and StorePoints before
 * they are played, sent or rezoomed.
 */
#include "fadecraft/ui/frm_fadecraft.h"

#include "controls/audiopaint.h"
#include "controls/formbase.h"
#include "controls/valuebars.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "audio/audio_main.h"
#include "audio/vc_plugins.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "fadecraft/fc_exchange.h"
#include "fadecraft/fc_preview.h"
#include "platform/audiolib/audiolib.h"
#include "fadecraft/fc_settings.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vc::fadecraft {

namespace {

// PaintRuler draws down to 20 scaled units, so a change of this height has to be made there too.
constexpr int kRulerHeight = 20;
constexpr int kDividerHeight = 4;

// The ruler under the lanes paints itself through the window.
class TRuler : public QWidget
{
public:
    TRuler(QWidget *AParent, std::function<void()> APaint) : QWidget(AParent), FPaint(std::move(APaint)) {}

protected:
    // The callback opens a QPainter on this widget, which Qt permits only during the widget's own
    // paint event.
    void paintEvent(QPaintEvent *) override { FPaint(); }

private:
    std::function<void()> FPaint;
};

QWidget *Line(QWidget *AParent, const QColor &AColor, const char *AName)
{
    auto *w = new QWidget(AParent);
    w->setObjectName(QLatin1String(AName));
    // A child widget does not fill itself with its palette colour unless this is on, so the line
    // would stay invisible.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, AColor);
    w->setPalette(p);
    return w;
}

} // namespace

// Builds the controls, the timers and the message window, but opens no audio and no files;
// FirstShow does that. AIni may be null, and its uses check for it.
TForm4::TForm4(const QStringList &AArgs, TFadecraftIni *AIni, QWidget *AParent)
    : QWidget(AParent), FArgs(AArgs), FIni(AIni)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Crossfade Editor"));
    auto *root = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // ---- the level strip
    Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setFixedWidth(ScaleByDPI(34));
    middle->addWidget(Panel6);
    // Controls for the largest set are made once and then shown or hidden per set, so an index
    // means the same track in lev, AudioPaint, StaticText and FSet->Tracks.
    for (int i = 0; i < kMaxTracks; ++i) {
        TTBar *b = new TTBar(Panel6);
        b->setObjectName(QStringLiteral("lev%1").arg(i));
        b->setOrientation(Qt::Vertical);
        b->setInvertedAppearance(true); // the top end is +15 dB (position -150)
        // A position is minus ten times the level in dB: 25 stands for -2.5 dB and -150 for +15
        // dB.
        b->SetMin(-150);
        b->SetMax(150);
        b->setAccessibleName(QStringLiteral("Level %1").arg(i + 1));
        b->OnChange.connect(this, [this, i](QObject *) { LevelChanged(i); });
        b->OnMouseRight.connect(this, [b](QObject *) { b->SetPosition(0); });
        b->OnMouseDown.connect(this, [this, i](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            pnVolHint->setText(QString::asprintf("%.1f dB", -lev[size_t(i)]->Position() / 10.0));
            pnVolHint->adjustSize();
            pnVolHint->move(lev[size_t(i)]->geometry().right() + 2, lev[size_t(i)]->y());
            pnVolHint->show();
            pnVolHint->raise();
        });
        b->OnMouseUp.connect(this, [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            pnVolHint->hide();
        });
        b->hide();
        lev[size_t(i)] = b;
    }

    // ---- the lanes in the scroll box, the ruler under them
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // UpdateLaneWidth and VerticalLayout size the content themselves; a resizable widget would be
    // stretched to the viewport instead.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    middle->addWidget(ScrollBox1, 1);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("Content"));
    Panel3 = new QWidget(content);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->installEventFilter(this);
    for (int i = 0; i < kMaxTracks; ++i) {
        auto *ap = new TAudioPaint(Panel3);
        ap->setObjectName(QStringLiteral("AudioPaint%1").arg(i));
        ap->ColorBack = 15132390;
        ap->ColorLine = 0x008000;      // green
        ap->SetColorFade(0x000080);    // maroon
        ap->ColorHighLevel = 0xFF00FF; // fuchsia
        ap->SetShowZeroLevel(true);
        ap->SetShowIntro(true);
        ap->SetShowCursor(false);
        ap->AllowLabelDrag = false;
        // The order matters: LanesToControls writes the intro to Labels[0] and the outro to
        // Labels[1].
        for (const char *cap : {"INTRO", "OUTRO"}) {
            auto l = std::make_unique<TAPLabel>();
            l->Caption = QLatin1String(cap);
            l->YPos = 49;
            l->BackColor = 13387839;
            l->Pos = -1;
            ap->Labels.push_back(std::move(l));
        }
        ap->SetBounds(0, 0, ScaleByDPI(600), ScaleByDPI(100));
        ap->OnMouseDown.connect(this, [this, i](QObject *, Qt::MouseButton AB, Qt::KeyboardModifiers, int AX, int) {
            if (AB == Qt::LeftButton)
                LaneMouseDown(i, AX);
        });
        ap->OnMouseMove.connect(this, [this, i](QObject *, Qt::KeyboardModifiers, int AX, int) { LaneMouseMove(i, AX); });
        ap->OnMouseUp.connect(this, [this, i](QObject *, Qt::MouseButton AB, Qt::KeyboardModifiers, int AX, int) {
            if (AB == Qt::LeftButton)
                LaneMouseUp(i, AX);
        });
        AudioPaint[size_t(i)] = ap;
        auto *cap = new QLabel(Panel3);
        cap->setObjectName(QStringLiteral("StaticText%1").arg(i + 1));
        cap->setAutoFillBackground(true);
        cap->hide();
        StaticText[size_t(i)] = cap;
    }
    for (int i = 0; i < 2; ++i)
        pnSplit[size_t(i)] = Line(Panel3, QColor(Qt::darkGray), i == 0 ? "pnSplit0" : "pnSplit1");
    // The edit cursor, placed by SetCursorPos. Panel2 below is the moving play position, placed by
    // UpdatePlayCursor.
    Panel1 = Line(Panel3, QColor(0, 0, 139), "Panel1");
    Panel2 = Line(Panel3, QColor(139, 0, 0), "Panel2");
    Panel2->hide();
    Panel1->installEventFilter(this);
    pbTimescale = new TRuler(content, [this] { PaintRuler(); });
    pbTimescale->setObjectName(QStringLiteral("pbTimescale"));
    pbTimescale->setFixedHeight(ScaleByDPI(kRulerHeight));
    pbTimescale->installEventFilter(this);
    Panel3->hide();
    pbTimescale->hide();
    // The scroll area takes ownership of the content, which was created without a parent.
    ScrollBox1->setWidget(content);
    content->resize(ScaleByDPI(600), ScaleByDPI(300));

    // Sits on the viewport outside any layout, so it can float over the middle of the lanes;
    // OpenTrackSet places it.
    pbLoading = new QProgressBar(ScrollBox1->viewport());
    pbLoading->setObjectName(QStringLiteral("pbLoading"));
    pbLoading->setRange(0, 1000);
    pbLoading->setTextVisible(false);
    pbLoading->hide();
    pnVolHint = new QLabel(this);
    pnVolHint->setObjectName(QStringLiteral("pnVolHint"));
    pnVolHint->setAutoFillBackground(true);
    pnVolHint->setFrameShape(QFrame::Box);
    pnVolHint->hide();

    // ---- the buttons
    auto *bottom = new QHBoxLayout;
    root->addLayout(bottom);
    Button1 = new QPushButton(QStringLiteral("Play"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Stop"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Both stay off until WaveformsReady knows that there are lanes to play and whether the
    // preview device works.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    TrackBar1->setAccessibleName(QStringLiteral("Volume"));
    TrackBar1->setFixedWidth(ScaleByDPI(100));
    Label2 = new QLabel(QStringLiteral("100"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *zoomLabel = new QLabel(QStringLiteral("Zoom"), this);
    zoomLabel->setObjectName(QStringLiteral("lbZoom"));
    tbZoom = new QSlider(Qt::Horizontal, this);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // In pixels per second; FirstShow clamps the stored zoom to the same range.
    tbZoom->setRange(2, 40);
    tbZoom->setAccessibleName(QStringLiteral("Zoom"));
    tbZoom->setFixedWidth(ScaleByDPI(140));
    btPrev = new QPushButton(QStringLiteral("Prev"), this);
    btPrev->setObjectName(QStringLiteral("btPrev"));
    btNext = new QPushButton(QStringLiteral("Next"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, Button2, TrackBar1, Label2})
        bottom->addWidget(w);
    bottom->addSpacing(ScaleByDPI(16));
    bottom->addWidget(zoomLabel);
    bottom->addWidget(tbZoom);
    bottom->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{btPrev, btNext, btOK, btCancel})
        bottom->addWidget(w);

    connect(Button1, &QPushButton::clicked, this, [this] { Play(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Stop(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int AV) {
        Label2->setText(QString::number(AV));
        // There is no preview before InitAudio, nor after closing or a failed mixer. Play passes
        // the slider's value again.
        if (FPreview)
            FPreview->SetVolume(AV);
    });
    connect(tbZoom, &QSlider::valueChanged, this, [this](int AV) { SetZoom(AV); });
    connect(btOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { WMHelp(); });
    connect(btNext, &QPushButton::clicked, this, [this] { NextPrevClick(true); });
    connect(btPrev, &QPushButton::clicked, this, [this] { NextPrevClick(false); });

    // ---- timers
    TimeLabelsUpdate = new QTimer(this);
    TimeLabelsUpdate->setInterval(100);
    connect(TimeLabelsUpdate, &QTimer::timeout, this, [this] { UpdatePlayCursor(); });
    // Each LevelChanged restarts this timer, so during a drag the waveform is rescaled once the
    // bar has rested for 100 ms, not at each step. It remembers just the last track touched.
    tmrLevChange = new QTimer(this);
    tmrLevChange->setSingleShot(true);
    tmrLevChange->setInterval(100);
    connect(tmrLevChange, &QTimer::timeout, this, [this] {
        if (FLevelTrack < 0 || FLevelTrack >= kMaxTracks)
            return;
        const TTrack &t = FSet->Tracks[size_t(FLevelTrack)];
        AudioPaint[size_t(FLevelTrack)]->SetLevelChange(t.ST.Level + t.TagLevel);
    });
    tmrVolHint = new QTimer(this);
    tmrVolHint->setSingleShot(true);
    tmrVolHint->setInterval(1000);
    connect(tmrVolHint, &QTimer::timeout, pnVolHint, &QWidget::hide);
    // Gives Prev and Next back when the player does not answer in time.
    FReplyTimer = new QTimer(this);
    FReplyTimer->setSingleShot(true);
    FReplyTimer->setInterval(kReplyWaitMs);
    connect(FReplyTimer, &QTimer::timeout, this, &TForm4::EnableNextPrev);
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(100);
    connect(FProgressTimer, &QTimer::timeout, this, [this] {
        pbLoading->setValue(int(FSet->Readers.Progress() * 1000));
    });

    // ---- the window other programs message
    AllowExchangeMessages();
    // Made before the track set, which needs the handle for its messages.
    FWnd = AllocateHWnd([this](HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL) { return WndProc(AWnd, AMsg, AW, AL); },
                        QStringLiteral("TForm4"), windowTitle());
    FSet = std::make_unique<TTrackSet>(FWnd);
    // Known from the start, so a window closed before its set loaded still tells the player.
    FSet->PlayerWnd = HWND(ParseParams(AArgs).Handle);
    resize(ScaleByDPI(1000), ScaleByDPI(520));
}

TForm4::~TForm4()
{
    if (FSet)
        FSet->Readers.Stop(500); // the readers end before the window they post to
    // The track set goes before the window whose handle it was given.
    FSet.reset();
    FreeAudio();
    if (FWnd)
        DeallocateHWnd(FWnd);
}

void TForm4::InitAudio()
{
    TSystemIni *sys = SystemIni();
    FAudio = std::make_unique<TAudio>(
        sys, [](const QString &AText) { MyMessageBox(AText, QStringLiteral("Error"), MB_OK | MB_ICONERROR); },
        PlayerIni());
    // Device 0 is the BASS no-sound device. The mixer is a decoding channel that does not play by
    // itself, so it needs no real device of its own.
    BASS_SetDevice(0);
    int rate = sys ? sys->MixerFreq : 48000;
    // The preview is output 2. Its own sample rate wins over the general mixer rate, and 48000 is
    // the fallback without settings.
    if (sys && sys->OutputDevice->Count() > 2)
        rate = sys->OutputDevice->Items(2)->SampleFreq;
    FPreviewMixer = BASS_Mixer_StreamCreate(DWORD(rate), 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    if (!FPreviewMixer) {
        NoPreviewDevice = true;
        FNoPreviewReason = InterfaceString(35) + QStringLiteral(" Code: ") + QString::number(BASS_ErrorGetCode());
        // FPreview stays null on this path, so Play returns at once.
        return;
    }
    FAudio->InitOutput(2, FPreviewMixer);
    BASS_SetConfig(BASS_CONFIG_DEV_NONSTOP, 1);
    BASS_INFO info{};
    FLatency = BASS_GetInfo(&info) ? int(info.latency) : -1;
    // Covers a failed query, marked by -1, as well as an implausible figure. UpdatePlayCursor
    // subtracts this delay in milliseconds.
    if (FLatency < 0 || FLatency > 10000)
        FLatency = 100;
    // Zero means success; a list without an output 2 also counts as zero here and raises no
    // warning.
    const uint32_t result = FAudio->Outputs().size() > 2 ? FAudio->Outputs().at(2).InitResult : 0;
    // The no-sound device is a preview device too: without a sound card the preview runs
    // in silence with its cursor moving.
    NoPreviewDevice = false;
    FNoPreviewReason.clear();
    if (result != 0) {
        FNoPreviewReason = InterfaceString(35) + QStringLiteral(" Code: ") + QString::number(result);
        // The box stays until it is answered; its Help button opens the pre-listen topic.
        MyMessageBoxWithHelp(FNoPreviewReason, QStringLiteral("Preview device"), MB_OK | MB_ICONWARNING,
                             [this] { WMHelp(); }, [this] { return FClosing; });
        NoPreviewDevice = true;
    }
    LoadBassPlugins(AppDir() + QStringLiteral("plugins"), false);
    FPreview = std::make_unique<TPreview>(FPreviewMixer);
}

// Takes things down in reverse: the preview that uses the mixer, the output fed by it, the stream,
// then the audio object. It also copes with an InitAudio that never ran or stopped halfway.
void TForm4::FreeAudio()
{
    FPreview.reset();
    if (FPreviewMixer) {
        if (FAudio)
            FAudio->FreeOutput(2);
        BASS_StreamFree(FPreviewMixer);
        FPreviewMixer = 0;
    }
    FAudio.reset();
}

bool TForm4::PreviewPlaying() const
{
    return FPreview && FPreview->Playing();
}

void TForm4::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // A window can get several show events, for instance when it is shown again after being
    // hidden, but the start-up work must run once.
    if (!FShown) {
        FShown = true;
        // After the show, inside the event loop: a box it raises must not hold off a stop
        // signal.
        QTimer::singleShot(0, this, [this] { FirstShow(); });
    }
}

void TForm4::FirstShow()
{
    InitAudio();
    if (FClosing)
        return; // closed while the preview device's warning was up
    TranslateForm(this, QStringLiteral("SegueEditor"), false);
    SetDefaultFormFont(this);
    // Created after the warning box, so a window closed while that box is up has no FPosSave and
    // stores no position.
    FPosSave = new TSuPosSave(this);
    FPosSave->SetKey(QStringLiteral("Cfade.Main"));
    FPosSave->SetIniFileName(UsrDir() + QStringLiteral("windowpos.ini"));
    FPosSave->RestorePos();
    EnsureFormOnScreen(this);

    const TFadecraftParams p = ParseParams(FArgs);
    // The first two names go in even when empty, so that CheckFilesExist reports them; the third
    // is optional.
    QStringList files{p.Files[0], p.Files[1]};
    if (!p.Files[2].isEmpty())
        files << p.Files[2];
    if (!CheckFilesExist(files))
        return;
    OpenTrackSet(files, FArgs);
    if (FPreview)
        FPreview->Fill(QStringList(files.begin(), files.begin() + FSet->Count));
    const int zoom = FIni ? FIni->ZoomValue : 10;
    FZoom = std::clamp(zoom, 2, 40);
    {
        // Blocked so that showing the stored zoom does not run SetZoom; FZoom is already set.
        const QSignalBlocker b(tbZoom);
        tbZoom->setValue(FZoom);
    }
    FPlayCursorPos = -1;
    Panel2->hide();
    TrackBar1->setValue(FIni ? std::clamp(FIni->Volume, 0, 100) : 100);
}

// Stops at the first missing file with one message and asks the window to close with exit code 1.
// This holds for files named in a player's reply too, so callers must return on false.
bool TForm4::CheckFilesExist(const QStringList &AFiles)
{
    pbLoading->setValue(0);
    pbLoading->show();
    for (int i = 0; i < AFiles.size(); ++i) {
        const QString &f = AFiles[i];
        // The first two are required; an empty name is as missing as a vanished file.
        if (!QFileInfo(f).isFile()) {
            MyMessageBox(QStringLiteral("File \"%1\" not found").arg(f), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            EndProgram(1);
            return false;
        }
    }
    return true;
}

void TForm4::EndProgram(int ACode)
{
    FExitCode = ACode;
    // The close waits for the event loop, so the calling method can finish its work on a window
    // that still exists.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Returns true once reading has started, not when it has finished. The lanes are filled later by
// WaveformsReady, which also stops the progress timer started here.
bool TForm4::OpenTrackSet(const QStringList &AFiles, const QStringList &AParams)
{
    QString err;
    if (!FSet->ReadFiles(AFiles, AParams, err)) {
        pbLoading->hide();
        MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    for (int i = 0; i < kMaxTracks; ++i)
        StaticText[size_t(i)]->setText(FSet->Captions[size_t(i)]);
    TimeLabelsUpdate->start();
    pbLoading->setGeometry(ScrollBox1->viewport()->width() / 4, ScrollBox1->viewport()->height() / 2 - 8,
                           ScrollBox1->viewport()->width() / 2, 16);
    pbLoading->show();
    pbLoading->raise();
    FProgressTimer->start();
    return true;
}

LRESULT TForm4::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_COPYDATA:
        // The data belongs to the sender and is valid just while this message is handled, so the
        // reply is read here and not put off.
        if (const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam))
            ReplyReceived(*cds);
        return 1;
    case WM_SET_READ:
        WaveformsReady(uint64_t(AWParam));
        return 0;
    case WM_LANES_RESIZED:
        for (TAudioPaint *ap : AudioPaint)
            ap->NeedRepaint();
        return 0;
    default:
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    }
}

// Turns the peaks into lanes, then positions, cursor and scroll offset. The generation number
// guards against late messages: with ReadNumber at 2, a message from read 1 is dropped.
void TForm4::WaveformsReady(uint64_t AGeneration)
{
    if (FClosing)
        return;
    std::vector<TPeakPart> parts;
    if (AGeneration != FSet->ReadNumber || !FSet->Readers.Take(AGeneration, parts))
        return; // a set that a newer one replaced
    const int n = FSet->Count;
    for (int k = 0; k < n && k < int(parts.size()); ++k) {
        TAudioPaint *ap = AudioPaint[size_t(k)];
        TLane &l = FLanes[size_t(k)];
        ap->FileData = std::move(parts[size_t(k)].FileData);
        ap->FileLen = parts[size_t(k)].Len;
        ap->BytesInSecond = parts[size_t(k)].BytesInSecond;
        ap->MaxFileData = parts[size_t(k)].MaxFileData;
        // Zero bytes per second marks a track without usable data; the mouse handlers then ignore
        // its lane.
        ap->DataReady = ap->BytesInSecond != 0;
        // Clears the positions left over from the previous set before the new length goes in.
        l = TLane{};
        l.FileLen = ap->FileLen;
        l.BytesInSecond = ap->BytesInSecond;
        l.WidthF = ap->WidthF();
    }
    // The limit depends on the lengths of the whole set, so it comes after the loop above, and the
    // widths are worked out from the limited zoom.
    FZoom = LimitZoom(FLanes, n, FZoom);
    for (int k = 0; k < n; ++k)
        FLanes[size_t(k)].WidthF = FLanes[size_t(k)].WidthAt(FZoom);
    ScrollBox1->setFocus();
    Panel3->show();
    for (int k = 0; k < n; ++k)
        ApplyTrackPoints(FLanes[size_t(k)], FSet->Tracks[size_t(k)].T);
    LayoutTracks(FLanes, FSet->Tracks, n, FZoom);
    LanesToControls();
    // Must be set before VerticalLayout is called below, which does nothing without it.
    FLoaded = true;
    SetCursorPos(StartCursor(FLanes, FSet->Tracks, FZoom));
    // Comes after LanesToControls, because the content width set there bounds the scroll range.
    ScrollBox1->horizontalScrollBar()->setValue(
        ScrollToTransition(FLanes, FSet->Tracks, ScrollBox1->viewport()->width(), FZoom));
    for (int k = 0; k < n; ++k) {
        const QSignalBlocker b(lev[size_t(k)]);
        lev[size_t(k)]->SetPosition(-int(vc::RoundHalfEven(FSet->Tracks[size_t(k)].T.Level * 10)));
        // Called directly so that ST.Level is written even if the bar already stood at this
        // position. Levels are rounded to tenths on the way: -2.56 gives position 26 and is stored
        // as -2.6.
        LevelChanged(k);
        const TTrack &t = FSet->Tracks[size_t(k)];
        // Set at once for each lane, since the timer behind LevelChanged would refresh just the
        // last track.
        AudioPaint[size_t(k)]->SetLevelChange(t.TagLevel + t.T.Level);
    }
    for (int k = 0; k < kMaxTracks; ++k) {
        StaticText[size_t(k)]->setVisible(k < n);
        AudioPaint[size_t(k)]->setVisible(k < n);
    }
    pnSplit[1]->setVisible(n == 3);
    lev[2]->setVisible(n == 3);
    // Greyed buttons say why (a disabled button still shows its tip).
    for (QPushButton *b : {Button1, Button2}) {
        b->setEnabled(!NoPreviewDevice);
        b->setToolTip(NoPreviewDevice ? FNoPreviewReason : QString());
    }
    FProgressTimer->stop();
    pbLoading->hide();
    VerticalLayout();
    pbTimescale->update();
}

void TForm4::LanesToControls()
{
    for (int k = 0; k < FSet->Count; ++k) {
        TAudioPaint *ap = AudioPaint[size_t(k)];
        const TLane &l = FLanes[size_t(k)];
        ap->SetLeftF(l.LeftF);
        ap->SetWidthF(l.WidthF);
        ap->SetPosStart(l.PosStart);
        ap->SetPosFadeIn(l.PosFadeIn);
        ap->SetPosFadeOut(l.PosFadeOut);
        ap->SetPosEnd(l.PosEnd);
        // The labels take milliseconds, while the positions above are pixels.
        ap->Labels[0]->Pos = l.IntroMs;
        ap->Labels[1]->Pos = l.OutroMs;
        ap->NeedRepaint();
    }
    UpdateLaneWidth();
}

// Reads back the four points a user can drag inside a lane. The left edge is not among them,
// because DragLane changes that in FLanes first.
void TForm4::LaneFromControl(int AIndex)
{
    const TAudioPaint *ap = AudioPaint[size_t(AIndex)];
    TLane &l = FLanes[size_t(AIndex)];
    l.PosStart = ap->PosStart();
    l.PosFadeIn = ap->PosFadeIn();
    l.PosFadeOut = ap->PosFadeOut();
    l.PosEnd = ap->PosEnd();
}

void TForm4::UpdateLaneWidth()
{
    // Rounded up so that a last part of a pixel is not cut off.
    const int w = int(std::ceil(LanesWidth(FLanes, FSet->Count)));
    Panel3->resize(w, Panel3->height());
    pbTimescale->setGeometry(0, Panel3->height(), w, pbTimescale->height());
    for (QWidget *d : pnSplit)
        d->resize(w, d->height());
    ScrollBox1->widget()->resize(w, Panel3->height() + pbTimescale->height());
}

void TForm4::VerticalLayout()
{
    // Without a loaded set the count can be zero, and the lane height is divided by it.
    if (!FLoaded)
        return;
    const int n = FSet->Count;
    const int panelH = ScrollBox1->viewport()->height() - pbTimescale->height();
    const int d = kDividerHeight;
    // Shares the height left after the dividers. With 300 pixels, three lanes and dividers of 4,
    // each lane gets 292 / 3 = 97, and they start at 0, 101 and 202.
    const int h = std::max(10, (panelH - (n - 1) * d) / n);
    Panel3->resize(Panel3->width(), panelH);
    Panel1->setGeometry(Panel1->x(), 0, 2, panelH);
    Panel2->setGeometry(Panel2->x(), 0, 2, panelH);
    const int stripTop = ScrollBox1->geometry().top();
    for (int i = 0; i < n; ++i) {
        TAudioPaint *ap = AudioPaint[size_t(i)];
        ap->setGeometry(ap->x(), i * (h + d), ap->width(), h);
        int top = i * (h + d), height = h;
        // Later bars also cover the divider above them. With lanes of 97, the second bar starts at
        // 97 and is 101 high; the last one starts at 198 and is cut to 96.
        if (i > 0) {
            top -= 4;
            height += 4;
        }
        if (i == n - 1)
            height -= 5;
        lev[size_t(i)]->setGeometry(4, stripTop + top, Panel6->width() - 8, height);
        lev[size_t(i)]->show();
        StaticText[size_t(i)]->adjustSize();
        // Adding the scroll offset puts the caption at the left edge of the visible part, not at
        // the start of the content.
        StaticText[size_t(i)]->move(ScrollBox1->horizontalScrollBar()->value() + 4,
                                     i * (h + d) + h - StaticText[size_t(i)]->height());
        StaticText[size_t(i)]->raise();
    }
    pnSplit[0]->setGeometry(0, h, Panel3->width(), d);
    pnSplit[1]->setGeometry(0, 2 * h + d, Panel3->width(), d);
    // Raised after the captions, so that both cursor lines stay on top.
    Panel1->raise();
    Panel2->raise();
    pbTimescale->setGeometry(0, panelH, Panel3->width(), pbTimescale->height());
    pbTimescale->show();
    ScrollBox1->widget()->resize(Panel3->width(), panelH + pbTimescale->height());
}

void TForm4::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    VerticalLayout();
    // Posted, so the lanes repaint from WndProc after this resize has been handled.
    if (FWnd)
        PostMessage(FWnd, WM_LANES_RESIZED, 0, 0);
}

// Keeps the exact position in FCursorPos and cuts just the drawn line to whole pixels. A running
// preview starts again from the new place.
void TForm4::SetCursorPos(double AValue)
{
    FCursorPos = AValue;
    Panel1->move(int(std::trunc(AValue)), 0);
    Panel1->show();
    Panel1->raise();
    pbTimescale->update();
    if (PreviewPlaying())
        Play();
}

void TForm4::SetZoom(int AZoom)
{
    int z = LimitZoom(FLanes, FSet->Count, AZoom);
    if (!FLoaded || z <= 0 || z >= 100 || z == FZoom)
        return;
    ScrollBox1->setUpdatesEnabled(false);
    QScrollBar *sb = ScrollBox1->horizontalScrollBar();
    const int p = sb->value();
    // The bar goes to zero while the lanes change size. The old offset is scaled back in below:
    // 500 at zoom 10 becomes 1000 at zoom 20.
    sb->setValue(0);
    const int old = FZoom;
    // Rezoom works from FLanes, and LanesToControls then overwrites the controls, so points
    // changed there must be fetched first.
    for (int k = 0; k < FSet->Count; ++k)
        LaneFromControl(k);
    Rezoom(FLanes, FSet->Tracks, FSet->Count, old, z);
    FZoom = z;
    LanesToControls();
    VerticalLayout();
    sb->setValue(int(std::trunc(double(p) / old * z)));
    // Scaling keeps the cursor on the same moment: pixel 250 at zoom 10 is second 25, which is
    // pixel 500 at zoom 20.
    SetCursorPos(FCursorPos / old * z);
    ScrollBox1->setUpdatesEnabled(true);
}

void TForm4::LevelChanged(int AIndex)
{
    // A bar can report a change before the track set exists or for a slot the set does not use.
    if (!FSet || AIndex >= FSet->Count)
        return;
    FSet->Tracks[size_t(AIndex)].ST.Level = -lev[size_t(AIndex)]->Position() / 10.0;
    FLevelTrack = AIndex;
    // A running preview follows the bar at once, while the waveform waits for the timer.
    if (FPreview)
        FPreview->ApplyLevel(AIndex, FSet->Tracks[size_t(AIndex)].ST.Level);
    tmrLevChange->start();
    if (pnVolHint->isVisible())
        pnVolHint->setText(QString::asprintf("%.1f dB", -lev[size_t(AIndex)]->Position() / 10.0));
}

void TForm4::LaneMouseDown(int AIndex, int AX)
{
    TAudioPaint *ap = AudioPaint[size_t(AIndex)];
    ScrollBox1->setFocus();
    if (!ap->DataReady || ap->BytesInSecond == 0)
        return;
    // A value of -1 means no point is under the mouse, so the press may start a drag of the whole
    // track.
    FPointDrag = ap->HoverPoint() != -1;
    if (FPointDrag)
        return; // the lane drags its own point
    FTrackDrag = true;
    FTrackWasDragged = false;
    FDeltaX = AX;
}

void TForm4::LaneMouseMove(int AIndex, int AX)
{
    // The first lane stays put; the others are dragged against it.
    if (!FTrackDrag || AIndex == 0)
        return;
    const TAudioPaint *ap = AudioPaint[size_t(AIndex)];
    // AX is relative to a lane that itself moves, so its x is added. Grabbed at 30 with the lane
    // at 200, a mouse at 45 gives 200 + 45 - 30 = 215.
    DragLaneTo(AIndex, ap->x() + AX - FDeltaX);
}

void TForm4::DragLaneTo(int AIndex, double ALeft)
{
    const double before = FLanes[size_t(AIndex)].LeftF;
    if (!DragLane(FLanes, FSet->Count, AIndex, ALeft))
        return;
    // A shift that rounds to the same pixel does not count as a drag, so a slightly shaky click
    // still places the cursor in LaneMouseUp.
    if (std::lround(before) == std::lround(FLanes[size_t(AIndex)].LeftF))
        return;
    FTrackWasDragged = true;
    if (PreviewPlaying())
        Play();
    // DragLane works on the whole set, so each lane after the first is copied out, not just the
    // dragged one.
    for (int k = 1; k < FSet->Count; ++k)
        AudioPaint[size_t(k)]->SetLeftF(FLanes[size_t(k)].LeftF);
}

void TForm4::LaneMouseUp(int AIndex, int AX)
{
    TAudioPaint *ap = AudioPaint[size_t(AIndex)];
    if (!ap->DataReady || ap->BytesInSecond == 0)
        return;
    if (!FPointDrag && !FTrackWasDragged) {
        // A plain click. Adding the lane's x turns the mouse position into the panel coordinates
        // that the cursor uses.
        SetCursorPos(ap->x() + AX);
    } else {
        LaneFromControl(AIndex);
        StoreLanePoints(FLanes[size_t(AIndex)], FSet->Tracks[size_t(AIndex)].ST);
        if (FPreview)
            FPreview->ApplyPoints(AIndex, FSet->Tracks[size_t(AIndex)].ST);
        if (FTrackWasDragged)
            UpdateLaneWidth();
    }
    FTrackDrag = FTrackWasDragged = FPointDrag = false;
}

void TForm4::StorePoints()
{
    for (int k = 0; k < FSet->Count; ++k)
        LaneFromControl(k);
    // Qualified because the member of the same name hides the free function. The zoom is passed
    // along because the lanes are in pixels.
    vc::fadecraft::StorePoints(FLanes, FSet->Tracks, FSet->Count, FZoom);
}

bool TForm4::SendResult()
{
    // Before the waveforms are in, FLanes does not describe this set, so the track data goes out
    // without lane positions.
    if (FLoaded)
        StorePoints();
    TCrossfadeResultData r;
    QString err;
    // Nothing is sent when the result cannot be built; either step leaves its message in err.
    if (!BuildResult(FSet->Tracks, FSet->Count, r, err) || !SendTransition(FSet->PlayerWnd, FWnd, r, err)) {
        MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TForm4::OKClick()
{
    // A result the player did not get keeps the window, so the edit is not lost.
    if (SendResult())
        close();
}

void TForm4::NextPrevClick(bool ANext)
{
    Stop();
    // The current edit must reach the player before another set is asked for. On failure the
    // buttons stay enabled and the set stays open.
    if (!SendResult())
        return;
    btNext->setEnabled(false);
    btPrev->setEnabled(false);
    AskForSet(FSet->PlayerWnd, FWnd, FSet->Count, ANext);
    FReplyTimer->start();
}

void TForm4::EnableNextPrev()
{
    FReplyTimer->stop();
    btNext->setEnabled(true);
    btPrev->setEnabled(true);
}

void TForm4::ReplyReceived(const COPYDATASTRUCT &AData)
{
    // Kind and exact size are checked before ReadReply looks at the contents; other data is
    // ignored and leaves the wait for a reply running.
    if (AData.dwData != kCrossfadeFilesKind || AData.cbData != DWORD(kCrossfadeFilesSize))
        return;
    EnableNextPrev();
    const std::optional<TReplySet> set = ReadReply(AData);
    if (!set)
        return; // no further set: the current one stays
    if (!CheckFilesExist(set->Files))
        return;
    Stop();
    // Blocks playing, zooming and layout until WaveformsReady has built the lanes of the new set.
    FLoaded = false;
    if (OpenTrackSet(set->Files, set->Params) && FPreview)
        FPreview->Fill(set->Files);
    FPlayCursorPos = -1;
    Panel2->hide();
}

// Also serves as a restart: moving the cursor or a track during the preview calls it again, and
// the edits are stored first so that they are heard.
void TForm4::Play()
{
    if (!FPreview || NoPreviewDevice || !FLoaded)
        return;
    StorePoints();
    FPreview->SetVolume(TrackBar1->value());
    std::array<int64_t, kMaxTracks> cursor{};
    // One cursor gives a different time in each track, because the lanes start at different
    // places.
    for (int k = 0; k < FSet->Count; ++k)
        cursor[size_t(k)] = CursorToMs(FLanes[size_t(k)], FCursorPos);
    FPreview->Play(cursor, FSet->Tracks, FSet->Count);
    // Elapsed time is measured from this mixer position, not from zero.
    FStartMixerPos = int64_t(BASS_ChannelGetPosition(FPreviewMixer, BASS_POS_BYTE));
    SendPreviewState(FSet->PlayerWnd, false);
}

void TForm4::Stop()
{
    if (FPreview)
        FPreview->Stop();
    // Sent even without a preview, so the player is also told when the window closes early.
    SendPreviewState(FSet->PlayerWnd, true);
}

void TForm4::UpdatePlayCursor()
{
    if (PreviewPlaying()) {
        const double secs =
            BASS_ChannelBytes2Seconds(FPreviewMixer, QWORD(int64_t(BASS_ChannelGetPosition(FPreviewMixer, BASS_POS_BYTE)) -
                                                           FStartMixerPos));
        // With the cursor at 200, zoom 10, 3 s mixed and a latency of 100 ms, the line stands at
        // 200 + 2.9 * 10 = 229. A negative result hides it.
        FPlayCursorPos = int(std::trunc(FCursorPos + (secs - FLatency / 1000.0) * FZoom));
    } else {
        FPlayCursorPos = -1;
    }
    Panel2->setVisible(FPlayCursorPos >= 0);
    if (FPlayCursorPos >= 0)
        Panel2->move(FPlayCursorPos, 0);
}

void TForm4::PaintRuler()
{
    QPainter p(pbTimescale);
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    p.setPen(QPen(Qt::black, 1));
    const int w = pbTimescale->width();
    const int bottom = ScaleByDPI(20);
    // At zoom zero the tick position would never reach the width and the loop would not end.
    if (FZoom > 0) {
        int lastLabelEnd = -1000;
        for (int k = 1;; ++k) {
            const double xf = double(k) * FZoom;
            if (xf >= w)
                break;
            const int x = int(std::trunc(xf));
            // One tick per second, longer at each fifth and longest at each tenth.
            const int len = k % 10 == 0 ? 10 : k % 5 == 0 ? 6 : 3;
            p.drawLine(x, 0, x, ScaleByDPI(len));
            // Labels stand at full tens of seconds. At zoom 2 those are 20 pixels apart, so one
            // that would crowd the label before it is left out.
            if (k % 10 == 0 && x > lastLabelEnd + ScaleByDPI(5)) {
                const QString t = RulerTimeText(int64_t(std::trunc(xf * 1000 / FZoom)) + 1);
                const int tw = p.fontMetrics().horizontalAdvance(t);
                if (x + tw <= w) {
                    p.drawText(x, bottom - p.fontMetrics().descent(), t);
                    lastLabelEnd = x + tw;
                }
            }
        }
        // The cursor's time.
        f.setPointSize(8);
        f.setBold(true);
        p.setFont(f);
        const int x = int(vc::RoundHalfEven(FCursorPos + 1));
        const int64_t t = int64_t(std::trunc(x * 1000.0 / FZoom + 1));
        const QString text = QLatin1Char(' ') + RulerTimeText(t <= 0 ? -1 : t) + QLatin1Char(' ');
        p.setPen(QPen(QColor(0, 0, 128), 2));
        p.drawLine(x, 0, x, bottom);
        const int tw = p.fontMetrics().horizontalAdvance(text);
        // The time moves to the left of the cursor when it would run past the right edge.
        const int tx = x + 2 + tw > w ? x - tw - 2 : x + 2;
        p.fillRect(QRect(tx, bottom - p.fontMetrics().height(), tw, p.fontMetrics().height()), Qt::white);
        p.setPen(Qt::black);
        p.drawText(tx, bottom - p.fontMetrics().descent(), text);
    }
}

bool TForm4::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease && (AObject == Panel3 || AObject == pbTimescale)) {
        const auto *me = static_cast<QMouseEvent *>(AEvent);
        // The panel and the ruler both start at the left edge of the content, so x means the same
        // in either.
        SetCursorPos(me->position().x());
        FTrackDrag = FTrackWasDragged = FPointDrag = false;
        ScrollBox1->setFocus();
    } else if (AEvent->type() == QEvent::MouseButtonDblClick && AObject == Panel1) {
        Play();
        return true;
    }
    return QWidget::eventFilter(AObject, AEvent);
}

void TForm4::WMHelp()
{
    ShowHelpFile(GetHelpFileName() + QStringLiteral("::/setting_up_pfl.htm"));
}

void TForm4::keyPressEvent(QKeyEvent *AEvent)
{
    // Auto-repeat is left out, otherwise a held key would keep switching between play and stop.
    if (AEvent->key() == Qt::Key_Space && !AEvent->isAutoRepeat()) {
        if (PreviewPlaying())
            Stop();
        else
            Play();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TForm4::wheelEvent(QWheelEvent *AEvent)
{
    QWidget *f = QApplication::focusWidget();
    // With a slider focused, the wheel does not change the zoom from here.
    if (qobject_cast<QSlider *>(f)) {
        QWidget::wheelEvent(AEvent);
        return;
    }
    const int d = AEvent->angleDelta().y();
    // Going through the slider keeps the zoom within its range and runs SetZoom by its signal.
    // Each event is one step, whatever the size of the turn.
    if (d != 0)
        tbZoom->setValue(tbZoom->value() + (d > 0 ? 1 : -1));
    AEvent->accept();
}

void TForm4::closeEvent(QCloseEvent *AEvent)
{
    // Set first, so that a late waveform message is ignored and an open device warning can see
    // that the window is closing.
    FClosing = true;
    if (FIni)
        FIni->StoreOnClose(FZoom, TrackBar1->value());
    FSet->Readers.Stop(500);
    // Comes before the preview is released, since it stops the sound and tells the player.
    Stop();
    TimeLabelsUpdate->stop();
    FPreview.reset();
    if (FPosSave)
        FPosSave->SavePos();
    QWidget::closeEvent(AEvent);
}

} // namespace vc::fadecraft
