/*
 * Drives a batch scan of a track list from a frame with start and stop buttons, a progress bar and
 * an error log. StartThreads hands the tracks and a worker factory to FWorkers and keeps the
 * result in FRun; from then on a one-second timer polls FRun and carries its counts and errors
 * into the widgets. A tick does nothing once FRun is empty, so both ways of ending a run clear it
 * first. The job frame on top gets its texts and value range from a table, loads its controls from
 * the settings in Init and writes them back in Finish.
 */
#include "trackvault/fr_process.h"

#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/translations.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vc::tv {

TErrorLogFrm::TErrorLogFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TErrorLogFrm"));
    setWindowTitle(QStringLiteral("Error Log"));
    resize(624, 441);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(8, 8, 8, 8);
    l->addWidget(Memo1);
}

void TErrorLogFrm::SetErrors(const std::vector<TErrorItem> &AErrors)
{
    // Three lines for each error: file name, message and an empty line as separator. Two errors
    // thus give six entries.
    QStringList lines;
    for (const TErrorItem &e : AErrors)
        lines << e.FN << e.Err << QString();
    Memo1->setPlainText(lines.join(u'\n'));
}

// Creates the shared widgets without a layout; TJobFr places them in its own.
TProcessFr::TProcessFr(QWidget *AParent) : QFrame(AParent)
{
    resize(710, 128);
    Label2 = new QLabel(QStringLiteral("Starting..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->hide();
    Button1 = new QPushButton(QStringLiteral("Start"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Stop"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setEnabled(false);
    btViewErrors = new QPushButton(QStringLiteral("View errors"), this);
    btViewErrors->setObjectName(QStringLiteral("btViewErrors"));
    btViewErrors->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btViewErrors, &QPushButton::clicked, this, [this] { btViewErrorsClick(); });
    // The default blocks until the dialog is closed. A replacement must also be finished with the
    // dialog when it returns, because btViewErrorsClick keeps it on the stack.
    ShowErrorLog = [](TErrorLogFrm &F) { F.exec(); };
}

TProcessFr::~TProcessFr() { JoinThreads(); }

// The timer doubles as the running flag: it is started last in StartThreads and stopped on every
// way out of a run.
bool TProcessFr::Running() const { return Timer1->isActive(); }

// Only hides the way to the old errors; the list itself stays until StartThreads clears it.
void TProcessFr::Reset()
{
    FDone = false;
    Label2->clear();
    btViewErrors->hide();
}

// The buttons are always opposites, and mouseReleaseEvent relies on Button1 being enabled only
// while idle.
void TProcessFr::SetIdle(bool AIdle)
{
    Button1->setEnabled(AIdle);
    Button2->setEnabled(!AIdle);
}

void TProcessFr::StartThreads(const TScanThreadFactory &AFactory)
{
    StopThreads();
    FErrors.clear();
    Label2->show();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->show();
    // Without a track list the run gets an empty one. It starts all the same, and the timer
    // reports its end.
    const QStringList tracks = FTracks ? *FTracks : QStringList();
    SetIdle(false);
    FRun = FWorkers.Start(tracks, BatchWorkerCount(int(tracks.size())), AFactory);
    Timer1->start();
}

// Leaves the buttons alone: StartThreads sets them to busy afterwards, Button2Click to idle.
void TProcessFr::StopThreads()
{
    pbProgress->hide();
    // A stopped run is dropped whole: its workers' last reports reach nobody.
    FRun.reset();
    FWorkers.StopAll();
    Timer1->stop();
}

// For closing the frame: ends the run without touching any widget, so the destructor can use it
// too.
void TProcessFr::JoinThreads()
{
    FRun.reset();
    FWorkers.JoinAll();
    Timer1->stop();
}

void TProcessFr::TakeErrors()
{
    if (!FRun)
        return;
    // Errors pile up in FErrors from tick to tick, so the log covers the whole run.
    for (TErrorItem &e : FRun->TakeErrors())
        FErrors.push_back(std::move(e));
}

void TProcessFr::Timer1Timer()
{
    if (!FRun)
        return;
    TakeErrors();
    const int total = FRun->Total();
    const int done = FRun->Processed();
    // Guards the division: with no tracks there is no percentage, and 0 of 0 goes straight on to
    // the completion below.
    if (total != 0) {
        // Rounded to the nearest whole number: 1 of 3 gives 33, 2 of 3 gives 67. 399 of 400
        // already shows 100, which is why the end is judged by the counts and not by the
        // percentage.
        const int percent = int(std::nearbyint(double(done) / total * 100));
        Label2->setText(QStringLiteral("Scanning file %1 of %2 (%3%)").arg(done).arg(total).arg(percent));
        pbProgress->setValue(percent);
    }
    if (done != total)
        return;
    // The state is settled before the message box at the end, so Running() is already false and
    // Start is enabled while it is open.
    FDone = true;
    pbProgress->hide();
    SetIdle(true);
    Timer1->stop();
    // The workers have ended their lists: what they reported last is in the run.
    FWorkers.JoinAll();
    // Needed a second time: a worker may have added an error after the first take of this tick but
    // before its file was counted.
    TakeErrors();
    FRun.reset();
    QString errors;
    if (!FErrors.empty()) {
        errors = QStringLiteral("%1 errors.").arg(FErrors.size());
        btViewErrors->show();
    }
    const QString text = QStringLiteral("Operation completed. %1 files processed. %2").arg(total).arg(errors);
    // A silent run leaves its result in the label and waits for nobody.
    if (FSilent) {
        Label2->setText(text);
    } else {
        Label2->hide();
        MyMessageBox(text, QStringLiteral("Finished"), MB_OK | MB_ICONINFORMATION);
    }
}

void TProcessFr::Button2Click()
{
    StopThreads();
    SetIdle(true);
    Label2->hide();
}

void TProcessFr::btViewErrorsClick()
{
    TErrorLogFrm f(this);
    f.SetErrors(FErrors);
    ShowErrorLog(f);
}

namespace {

struct TJobTexts
{
    const char *Section, *Description, *Skip, *Remove, *Question, *QuestionCaption;
    const char *ValueLabel, *Unit; // null: no number box
    double Min, Max;
};

// The rows are picked by the enum's value, so their order must follow TBatchJob. A new job without
// a row would get null texts, because the array is sized by BatchJobCount.
const TJobTexts &Texts(TBatchJob AJob)
{
    static const TJobTexts t[BatchJobCount] = {
        {"Normalize.Captions",
         "Determine selected tracks loudness using the EBU R128 standard and set the \"Playback level\" tag",
         "Skip tracks with non-zero Playback level tag", "Set Playback level tag to zero",
         "This operation will set Playback Level to zero for all selected files. Continue?", "Reset playback level",
         "Target level", "LUFS", -60, 100},
        {"Silence.Captions", "Scan selected music tracks and set Cue In (Start) and Cue Out (End) marks",
         "Skip tracks with Start and/or End set", "Remove Start and End marks",
         "This operation will delete Start and End markers from all selected files. Continue?", "Delete", nullptr,
         nullptr, 0, 0},
        {"Mixpoint.Captions", "Scan selected music tracks and set Mix point", "Skip tracks with Mix set",
         "Remove Mix point", "This operation will delete Mix markers from all selected files. Continue?", "Delete",
         "Threshold", "dB", -90, 100},
        {"BPM.Captions", "Scan selected music tracks and set BPM value in tags", "Skip tracks with BPM tag set",
         "Remove BPM tag", "This operation will delete BPM tag from all selected files. Continue?", "Delete BPM",
         nullptr, nullptr, 0, 0},
        {"MixStart.Captions", "Scan music tracks and set Mix Start point", "Skip tracks with Mix Start set",
         "Remove Mix Start point", "This operation will delete Mix Start markers from all selected files. Continue?",
         "Delete", "Threshold", "dB", -90, 100},
    };
    return t[int(AJob)];
}

} // namespace

TJobFr::TJobFr(TBatchJob AJob, TBaseIni *AIni, QWidget *AParent) : TProcessFr(AParent), FJob(AJob), FIni(AIni)
{
    const TJobTexts &t = Texts(AJob);
    // The part before the dot names the frame: "Normalize.Captions" gives "NormalizeFr".
    setObjectName(QString::fromLatin1(t.Section).section(u'.', 0, 0) + QStringLiteral("Fr"));
    Label1 = new QLabel(QString::fromUtf8(t.Description), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    chSkip = new QCheckBox(QString::fromUtf8(t.Skip), this);
    chSkip->setObjectName(QStringLiteral("chSkip"));
    // These defaults, like the -14 below, hold only until Init loads the settings, or for good
    // when there are none.
    chSkip->setChecked(AJob != TBatchJob::Normalize);
    chRemove = new QCheckBox(QString::fromUtf8(t.Remove), this);
    chRemove->setObjectName(QStringLiteral("chRemove"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    auto *opts = new QHBoxLayout;
    opts->addWidget(chSkip);
    opts->addWidget(chRemove);
    if (t.ValueLabel) {
        Label3 = new QLabel(QString::fromUtf8(t.ValueLabel), this);
        Label3->setObjectName(QStringLiteral("Label3"));
        uValue = new QDoubleSpinBox(this);
        uValue->setObjectName(AJob == TBatchJob::Normalize ? QStringLiteral("uTarget") : QStringLiteral("uMixThreshold"));
        uValue->setDecimals(1);
        uValue->setSingleStep(0.1);
        // Must come before setValue: the spin box starts with a range from 0, which would turn -14
        // into 0.
        uValue->setRange(t.Min, t.Max);
        uValue->setValue(-14);
        lbUnit = new QLabel(QString::fromUtf8(t.Unit), this);
        lbUnit->setObjectName(AJob == TBatchJob::Normalize ? QStringLiteral("Label257") : QStringLiteral("lbMixDb"));
        Label3->setBuddy(uValue);
        opts->addWidget(Label3);
        opts->addWidget(uValue);
        opts->addWidget(lbUnit);
    }
    opts->addStretch();
    v->addLayout(opts);
    auto *row = new QHBoxLayout;
    auto *progress = new QVBoxLayout;
    progress->addWidget(Label2);
    progress->addWidget(pbProgress);
    row->addLayout(progress, 1);
    row->addWidget(btViewErrors);
    row->addWidget(Button1);
    row->addWidget(Button2);
    v->addLayout(row);
}

void TJobFr::Init()
{
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QString::fromLatin1(Texts(FJob).Section),
                       QStringLiteral("Caption"), false);
    // The captions are translated even without settings.
    if (!FIni)
        return;
    // The cases that use uValue must be the ones whose row in Texts has a ValueLabel, as the box
    // exists only for those. Finish has to mirror this list. The box keeps one decimal, so a
    // stored -14.26 is shown, and later written back, as -14.3.
    switch (FJob) {
    case TBatchJob::Normalize:
        uValue->setValue(FIni->TargetLufs);
        chSkip->setChecked(FIni->NormalizeSkipNonZero);
        break;
    case TBatchJob::Silence:
        // The thresholds as the player has them now.
        if (TPlayerIni *p = PlayerIni())
            p->Read();
        chSkip->setChecked(FIni->SilenceSkipNonZero);
        break;
    case TBatchJob::MixPoint:
        uValue->setValue(FIni->MixThreshold);
        chSkip->setChecked(FIni->MixSkipNonZero);
        break;
    case TBatchJob::Bpm:
        chSkip->setChecked(FIni->BpmSkip);
        break;
    case TBatchJob::MixStart:
        uValue->setValue(FIni->MixStartThreshold);
        chSkip->setChecked(FIni->MixStartSkipNonZero);
        break;
    }
}

void TJobFr::Finish()
{
    if (FIni) {
        switch (FJob) {
        case TBatchJob::Normalize:
            FIni->TargetLufs = uValue->value();
            FIni->NormalizeSkipNonZero = chSkip->isChecked();
            break;
        case TBatchJob::Silence:
            FIni->SilenceSkipNonZero = chSkip->isChecked();
            break;
        case TBatchJob::MixPoint:
            FIni->MixThreshold = uValue->value();
            FIni->MixSkipNonZero = chSkip->isChecked();
            break;
        case TBatchJob::Bpm:
            FIni->BpmSkip = chSkip->isChecked();
            break;
        case TBatchJob::MixStart:
            FIni->MixStartThreshold = uValue->value();
            FIni->MixStartSkipNonZero = chSkip->isChecked();
            break;
        }
    }
    // Reached without settings too: the workers must be ended in any case.
    JoinThreads();
}

void TJobFr::Button1Click()
{
    Reset();
    if (chRemove->isChecked()) {
        const TJobTexts &t = Texts(FJob);
        if (MyMessageBox(QString::fromUtf8(t.Question), QString::fromUtf8(t.QuestionCaption), MB_YESNO | MB_ICONWARNING) !=
            IDYES) {
            // Answering no marks the job done although no worker ran; Reset had just cleared that
            // state.
            SetDone(true);
            return;
        }
    }
    // The values the controls have now; a change during the run is for the next one.
    StartThreads([this] { return CreateWorker(); });
}

// For the silence job a left click on the frame itself acts as Start. The check of Button1 keeps a
// click during a run from starting it over.
void TJobFr::mouseReleaseEvent(QMouseEvent *AEvent)
{
    TProcessFr::mouseReleaseEvent(AEvent);
    if (FJob == TBatchJob::Silence && AEvent->button() == Qt::LeftButton && Button1->isEnabled() && isEnabled())
        Button1Click();
}

// Reads the controls, so it has to be called on the GUI thread. Jobs without a number box pass 0
// as their value.
TScanThreadBase *TJobFr::CreateWorker()
{
    return new TBatchJobThread(
        CurrentBatchJobOptions(FJob, chSkip->isChecked(), chRemove->isChecked(), uValue ? uValue->value() : 0));
}

} // namespace vc::tv
