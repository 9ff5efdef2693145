/*
 * Builds the recorder window and turns its buttons, menu and keys into calls on the recorder and
 * the take. Recording, editing and saving share FTake; RefreshWaveform redraws the picture from
 * it. A 10 ms timer drives the level meter and the play cursor, a 100 ms timer the recorded time,
 * the waveform and the limit. FRecordingSaved is cleared by a new recording, an edit or a gain
 * change, and Insert then saves before it hands the file to the receiver. Audio is started after
 * the first show, and its errors come back as window messages.
 */
#include "voxtaker/ui/frm_voxtaker.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "controls/audiopaint.h"
#include "controls/centerform.h"
#include "controls/sulevelgraph.h"
#include "controls/valuebars.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/uihelpers.h"
#include "platform/audiolib/audiolib.h"
#include "playback/reporting.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vc::voxtaker {

TForm6::TForm6(const QStringList &AArgs, QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Voice tracking - Vellacast"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FPlayerWnd = ReceiverFromArgs(AArgs);
    auto *root = new QVBoxLayout(this);
    auto *wave = new QHBoxLayout;
    root->addLayout(wave, 1);
    AP = new TAudioPaint(this);
    AP->setObjectName(QStringLiteral("AP"));
    AP->ColorBack = 0xFFFFFF;
    AP->SetShowCursor(true);
    AP->SetShowIntro(false);
    AP->SetShowZeroLevel(false);
    AP->AllowLabelDrag = true;
    AP->setMinimumSize(ScaleByDPI(420), ScaleByDPI(120));
    wave->addWidget(AP, 1);
    LV = new TSuLevelGraph2(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->SetBottom_dB(-20);
    LV->SetMax_dB(0);
    LV->SetBackColor(0x000000);
    LV->SetGradLow(0x00FF00);
    LV->SetGradHigh(0x0000FF);
    LV->SetSmoothLevel(false);
    LV->SetFontColor(0xFFFFFF); // the scale stays readable on the black
    LV->setFixedWidth(ScaleByDPI(56));
    wave->addWidget(LV);
    Label1 = new QLabel(QStringLiteral("[rec] 0:00.0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->hide();
    root->addWidget(Label1);

    auto *row = new QHBoxLayout;
    root->addLayout(row);
    // Creates a button, stores it in the member passed by reference and appends it to the row, so
    // the order of the calls below is the order on screen.
    const auto button = [&](QPushButton *&AB, const char *AName, const char *AText) {
        AB = new QPushButton(QLatin1String(AText), this);
        AB->setObjectName(QLatin1String(AName));
        row->addWidget(AB);
    };
    button(bRec, "bRec", "Record");
    button(bStop, "bStop", "Stop");
    button(bPlay, "bPlay", "Play");
    button(Button5, "Button5", "Edit");
    button(Button4, "Button4", "Save");
    button(Button1, "Button1", "Insert");
    Gain = new TTBar(this);
    Gain->setObjectName(QStringLiteral("Gain"));
    Gain->setOrientation(Qt::Horizontal);
    // The same range that SetGain clamps to; change both together.
    Gain->SetMin(-15);
    Gain->SetMax(15);
    Gain->setAccessibleName(QStringLiteral("Level"));
    Gain->setFixedWidth(ScaleByDPI(120));
    row->addWidget(Gain);
    lbcmgain = new QLabel(QStringLiteral("0 dB"), this);
    lbcmgain->setObjectName(QStringLiteral("lbcmgain"));
    row->addWidget(lbcmgain);
    row->addStretch(1);
    button(Button2, "Button2", "?");
    button(Button6, "Button6", "Close");
    for (QPushButton *b : {bRec, bStop, bPlay, Button5, Button4, Button1, Button2, Button6})
        b->setFocusPolicy(Qt::NoFocus); // the window takes the keys

    PopupMenu1 = new QMenu(this);
    // The numbers passed to Edit are the cases of its switch.
    QAction *undo = PopupMenu1->addAction(QStringLiteral("Undo"), this, [this] { Edit(0); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Delete before cursor"), this, [this] { Edit(1); });
    PopupMenu1->addAction(QStringLiteral("Delete after cursor"), this, [this] { Edit(2); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Normalize"), this, [this] { Edit(3); });
    // The take changes while the menu is closed, so Undo is enabled or greyed each time the menu
    // opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this, undo] { undo->setEnabled(FTake.CanUndo()); });

    connect(bRec, &QPushButton::clicked, this, [this] { bRecClick(); });
    connect(bStop, &QPushButton::clicked, this, [this] { bStopClick(); });
    connect(bPlay, &QPushButton::clicked, this, [this] { bPlayClick(); });
    connect(Button5, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(Button5->mapToGlobal(QPoint(0, Button5->height()))); });
    connect(Button4, &QPushButton::clicked, this, [this] { Save(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Insert(); });
    connect(Button2, &QPushButton::clicked, this, [] {
        MyMessageBox(QStringLiteral("Voice Track recorder keyboard shortcuts:\n\nESC - close\nR - start/stop recording\n"
                                    "I or T - insert voice track into playlist"),
                     QStringLiteral("Keyboard Shortcuts"), MB_OK | MB_ICONINFORMATION);
    });
    connect(Button6, &QPushButton::clicked, this, [this] { close(); });
    Gain->OnChange.connect(this, [this](QObject *) { SetGain(Gain->Position()); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // Held as a callable, so the way a file is chosen can be exchanged without touching Save. An
    // empty answer means the user cancelled.
    ChooseFile = [this](const QString &AProposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save"), AProposed, QStringLiteral("FLAC (*.flac)"));
    };
    FRecorder = std::make_unique<TRecorder>(FTake);
    // A message window beside the Qt one, through which reports reach WndProc. The callback holds
    // this, so the destructor has to release the handle.
    FWnd = AllocateHWnd([this](HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL) { return WndProc(AWnd, AMsg, AW, AL); },
                        QStringLiteral("TForm6"), windowTitle());
    // Without a receiver there is nowhere to insert.
    Button1->setVisible(FPlayerWnd != 0);
    resize(ScaleByDPI(720), ScaleByDPI(240));
}

// Order matters: error reports are cut off first, then the recorder goes before the audio object
// it was given in InitOutput, and the report window is cleared before its handle is released, so
// no report is sent to a dead handle.
TForm6::~TForm6()
{
    TSuInput::SetErrorReportCallback(nullptr);
    FRecorder.reset();
    FAudio.reset();
    SetReportWindow(0);
    DeallocateHWnd(FWnd);
}

LRESULT TForm6::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    if (AMsg == WM_REPORT_PLAYBACK) {
        OnErrorMsg(vc::ReportMessageText(ALParam));
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

void TForm6::OnErrorMsg(const QString &AText)
{
    // At once, so a take that is starting sees it; the box after the report's call, which
    // may come while the input holds its lock.
    FRecorder->InputFailed.store(true);
    // With this as context the box is dropped if the window is destroyed before the event loop
    // gets to it; the text is captured by value because AText may be gone by then.
    QTimer::singleShot(0, this, [AText] { MyMessageBox(AText, QStringLiteral("Error"), MB_OK | MB_ICONERROR); });
}

void TForm6::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // A window can be shown more than once, but the set-up must run once. The zero timer lets
    // showEvent return first, so a message box from FirstShow does not open inside the event.
    if (!FShown) {
        FShown = true;
        QTimer::singleShot(0, this, [this] { FirstShow(); });
    }
}

void TForm6::FirstShow()
{
    CenterFormOnMonitor(this, nullptr);
    // A single zero sample gives the view valid data until there is a take to draw.
    AP->FileData.assign(1, 0);
    AP->FileLen = 1;
    AP->DataReady = true;
    // The audio's and the inputs' errors reach this window as reports (OnErrorMsg), from
    // any thread.
    SetReportWindow(FWnd);
    // Created after SetReportWindow, so errors while the audio starts already have a window to go
    // to.
    FAudio = std::make_unique<TAudio>(SystemIni(), ReportPlaybackError, PlayerIni());
    TSuInput::SetErrorReportCallback(ReportPlaybackError);
    // A result other than 0 is an error code. It is shown as a warning and the window stays open,
    // since recording can be tried without the preview output.
    const uint32_t res = FRecorder->InitOutput(FAudio.get());
    // The text asks for the Help button: it opens the pre-listen set-up topic.
    if (res != 0)
        MyMessageBoxWithHelp(InterfaceString(35) + QStringLiteral(" Code: ") + QString::number(res),
                             QStringLiteral("Preview device"), MB_OK | MB_ICONWARNING,
                             [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/setting_up_pfl.htm")); });
    TranslateForm(this, QStringLiteral("Voicetrack.Captions"), false);
    SetDefaultFormFont(this);
    Timer1->start();
}

void TForm6::bRecClick()
{
    // The visible "[rec]" label serves as the recording flag, so the Record button also stops.
    if (Label1->isVisible()) {
        bStopClick();
        return;
    }
    // Ends a playback that may be running before the input is started.
    bStopClick();
    QString err;
    // An empty error text means the start was given up without anything to tell, so the method
    // leaves quietly.
    if (!FRecorder->StartRecording(err)) {
        if (!err.isEmpty())
            MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    FRecordingSaved = false;
    Label1->setText(RecTimeText(0, FTake.BytesPerSecond()));
    Label1->show();
    // Counting from 0 puts the first redraw of the waveform one second after the start.
    FTimer2Ticks = 0;
    Timer2->start();
}

// Used before a new recording or playback, at the limit and on close. The first part is skipped
// when nothing is being recorded; playback is stopped either way.
void TForm6::bStopClick()
{
    if (FRecorder->Recording()) {
        // Recording ends before the waveform is rebuilt, so the picture includes the last samples.
        FRecorder->StopRecording();
        ShowLevels(0, 0);
        RefreshWaveform();
        Label1->hide();
        Timer2->stop();
    }
    FRecorder->StopPlayback();
}

void TForm6::bPlayClick()
{
    bStopClick();
    QString err;
    if (!FRecorder->StartPlayback(err))
        MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TForm6::Timer1Timer()
{
    if (FRecorder->Recording()) {
        // Left peak in the low 16 bits, right peak in the high 16 bits; dividing by 32767 maps
        // them to about 0..1, so 16384 shows as 0.5.
        const uint32_t p = FRecorder->InputPeaks();
        ShowLevels((p & 0xFFFF) / 32767.0, (p >> 16) / 32767.0);
    } else if (const uint32_t s = FRecorder->PlayStream()) {
        const DWORD level = BASS_ChannelGetLevel(s);
        // DWORD(-1) is the library's error value. Split like a level it would give 65535 / 32767 =
        // 2.0 on both channels, so it is shown as silence.
        if (level == DWORD(-1))
            ShowLevels(0, 0);
        else
            ShowLevels((level & 0xFFFF) / 32767.0, (level >> 16) / 32767.0);
        if (BASS_ChannelIsActive(s) != BASS_ACTIVE_STOPPED) {
            AP->SetCursorPos(int64_t(BASS_ChannelGetPosition(s, BASS_POS_BYTE)));
        } else {
            // A stream that has ended is shown with the cursor at the very end of the waveform.
            AP->SetCursorPos(AP->FileLen);
            FRecorder->StopPlayback();
        }
    } else {
        ShowLevels(0, 0);
    }
}

void TForm6::ShowLevels(double ALeft, double ARight)
{
    LV->SetLevelL(float(ALeft));
    LV->SetLevelR(float(ARight));
}

void TForm6::Timer2Timer()
{
    Label1->setText(RecTimeText(FTake.RecSampleCount(), FTake.BytesPerSecond()));
    // The text changes ten times a second, but the waveform is rebuilt from the whole take and is
    // therefore redrawn only on every tenth tick, once a second.
    if (++FTimer2Ticks % 10 == 0)
        RefreshWaveform();
    // The limit is polled here, so a take can run slightly over it, by about one 100 ms tick.
    if (FTake.LimitReached())
        bStopClick();
}

void TForm6::RefreshWaveform()
{
    // DataReady is off while the samples, maximum, length and rate are replaced, and goes on again
    // once they belong together.
    AP->DataReady = false;
    float max = 0;
    int64_t len = 0;
    BuildWaveform(FTake.Samples(), FRecorder->GainDb.load(), AP->FileData, max, len);
    AP->MaxFileData = max;
    AP->FileLen = len;
    AP->BytesInSecond = FTake.BytesPerSecond();
    AP->DataReady = true;
    AP->NeedRepaint();
}

void TForm6::Edit(int AOp)
{
    // Read before the edit, because the cursor is moved to 0 afterwards: the old position may lie
    // beyond the end of a shortened take.
    const int64_t cursor = AP->CursorPos();
    switch (AOp) {
    case 0: FTake.Undo(); break;
    case 1: FTake.DeleteBeforeCursor(cursor); break;
    case 2: FTake.DeleteAfterCursor(cursor); break;
    default: FTake.Normalize(); break;
    }
    AP->SetCursorPos(0);
    RefreshWaveform();
    FRecordingSaved = false;
}

// The gain is kept beside the take and not multiplied into its samples, so it can be moved back
// and forth without loss. It goes into the drawn waveform and the saved file, which is why the
// file counts as out of date after a change.
void TForm6::SetGain(int ADb)
{
    FRecorder->GainDb.store(std::clamp(ADb, -15, 15));
    lbcmgain->setText(QStringLiteral("%1 dB").arg(ADb));
    RefreshWaveform();
    FRecordingSaved = false;
}

// Returns true only when a file was written; a cancelled dialog, an empty take and a failed write
// all give false.
bool TForm6::Save()
{
    const QString folder = GetVoiceTracksFolder();
    // Creates missing parent folders too, so the dialog can open there on first use.
    QDir().mkpath(folder);
    const QString file = ChooseFile(QDir(folder).filePath(ProposedFileName(QDateTime::currentDateTime())));
    if (file.isEmpty())
        return false;
    FSavedFile = file;
    const TRecData take = FTake.Samples();
    if (take.empty())
        return false; // nothing to write: an earlier file of that name stays
    QString err;
    if (!SaveTakeFlac(take, FTake.Freq(), FTake.Chans(), FRecorder->GainDb.load(), file, err)) {
        MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    FRecordingSaved = true;
    return true;
}

void TForm6::Insert()
{
    if (!FRecordingSaved)
        Save();
    // Checks the flag again, as Save sets it only on success; after a cancel or a reported error
    // nothing is sent.
    if (!FRecordingSaved)
        return;
    QString err;
    // The playlist has to be written before the receiver is told to read it; when writing fails,
    // || keeps InsertIntoReceiver from being called.
    if (!WriteInsertPlaylist(FSavedFile, err) || !InsertIntoReceiver(FPlayerWnd))
        MyMessageBox(QStringLiteral("Unable to insert the voice track into playlist."), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
}

void TForm6::keyReleaseEvent(QKeyEvent *AEvent)
{
    // The shortcuts work because the buttons take no focus. Escape and R go through click(), so
    // they run the same handlers as the mouse.
    switch (AEvent->key()) {
    case Qt::Key_Escape: Button6->click(); return;
    case Qt::Key_I:
    case Qt::Key_T: Insert(); return;
    case Qt::Key_R: bRec->click(); return;
    default: QWidget::keyReleaseEvent(AEvent);
    }
}

void TForm6::closeEvent(QCloseEvent *AEvent)
{
    // Stops recording and playback while the recorder and the controls still exist; the timers
    // follow, so no tick works on a closed window.
    bStopClick();
    Timer1->stop();
    Timer2->stop();
    QWidget::closeEvent(AEvent);
}

} // namespace vc::voxtaker
