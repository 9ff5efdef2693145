/*
 * Drives the analysis jobs as a chain: starting a batch runs the first job if it is ticked, and a
 * 200 ms timer then watches the current frame's Done flag and starts the next ticked one. FItem
 * holds the job whose turn it is, or -1 once the last one has ended. The frames read one shared
 * track list, FTracks, through a pointer, so they must be joined before it goes. Settings are
 * loaded at the first show and written back once on the way out, after a running batch was
 * stopped.
 */
#include "trackvault/frm_batch.h"

#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vc::tv {

namespace {
// These three arrays and FFrames share one index, the job number that is also cast to TBatchJob,
// so their order must change together. It is also the position in the stored tick string.
const char *const JobNames[BatchJobCount] = {"Normalize", "Trim silence", "Mix point", "BPM", "Mix Start"};
const char *const JobLabelNames[BatchJobCount] = {"gbNormalize", "gbSilence", "gbMixPoint", "gbBPM", "gbMixStart"};
const char *const FrameNames[BatchJobCount] = {"FrNormalize", "FrSilence", "FrMix", "FrBpm", "FrMixStart"};
} // namespace

TBatchFrm::TBatchFrm(TBaseIni *AIni, TGetTracksCallback ACallback, QWidget *AParent)
    : TFormEx(AParent), FIni(AIni), FTracksCb(std::move(ACallback))
{
    setObjectName(QStringLiteral("TBatchFrm"));
    setWindowTitle(QStringLiteral("Process Tracks"));
    resize(738, 265);
    cbTracks = new QComboBox(this);
    cbTracks->setObjectName(QStringLiteral("cbTracks"));
    cbTracks->addItems({QStringLiteral("Process all tracks"), QStringLiteral("Process selected tracks")});
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    for (int j = 0; j < BatchJobCount; ++j) {
        auto *f = new TJobFr(TBatchJob(j), AIni, PC);
        f->setObjectName(QString::fromLatin1(FrameNames[j]));
        f->SetTracks(&FTracks);
        PC->addTab(f, QString::fromLatin1(JobNames[j]));
        FFrames[size_t(j)] = f;
        // The translatable job names.
        auto *name = new QLabel(QString::fromLatin1(JobNames[j]), this);
        name->setObjectName(QString::fromLatin1(JobLabelNames[j]));
        name->hide();
    }
    // Hidden labels hold the combo box texts for translation; FormShow finds them by object name
    // and copies the translated text out.
    for (const auto &[n, text] : {std::pair{"sProcessAll", "Process all tracks"}, {"sProcessSel", "Process selected tracks"}}) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(n));
        l->hide();
    }
    clbProcess = new QListWidget(this);
    clbProcess->setObjectName(QStringLiteral("clbProcess"));
    clbProcess->setFlow(QListView::TopToBottom);
    clbProcess->setWrapping(true);
    clbProcess->setResizeMode(QListView::Adjust);
    clbProcess->setMaximumHeight(80);
    Button1 = new QPushButton(QStringLiteral("Start all"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Stop"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setEnabled(false);
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("Help"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);

    auto *v = new QVBoxLayout(this);
    v->addWidget(cbTracks);
    v->addWidget(PC, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(clbProcess, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button1, Button2, Button3, Button4})
        buttons->addWidget(b);
    bottom->addLayout(buttons);
    v->addLayout(bottom);

    // activated comes from the user's choice and not from setCurrentIndex, so FormShow has to load
    // the list itself.
    connect(cbTracks, &QComboBox::activated, this, [this] { LoadTracks(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/process-tracks.htm")); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// The explicit join is needed because FTracks is destroyed right after this body, while the
// frames, being child widgets, are deleted later by the base class.
TBatchFrm::~TBatchFrm()
{
    // The frames join their workers as they go; the shared list must outlive them.
    for (TJobFr *f : FFrames)
        f->JoinThreads();
}

void TBatchFrm::showEvent(QShowEvent *AEvent)
{
    // A window can be shown again after being hidden; repeating FormShow would overwrite the
    // user's ticks with the stored ones.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

void TBatchFrm::FormShow()
{
    // Translation has to come first: the item, list and tab texts below are read from the
    // translated labels.
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("ProcessTracks.Captions"),
                       QStringLiteral("Caption"), false);
    auto text = [this](const char *AName) {
        auto *l = findChild<QLabel *>(QString::fromLatin1(AName));
        return l ? l->text() : QString();
    };
    cbTracks->setItemText(0, text("sProcessAll"));
    cbTracks->setItemText(1, text("sProcessSel"));
    SetDefaultFormFont(this);
    for (TJobFr *f : FFrames) {
        f->Init();
        f->SetSilent(true);
    }
    cbTracks->setCurrentIndex(FIni && FIni->BatchProcessSelectedOnly ? 1 : 0);
    LoadTracks();
    clbProcess->clear();
    // One character per job, '1' for ticked: the default 11101 ticks all but BPM at index 3. A
    // shorter string leaves the remaining jobs unticked, so 11 ticks Normalize and Trim silence.
    const QString checked = FIni ? FIni->BatchProcessChecked : QStringLiteral("11101");
    for (int j = 0; j < BatchJobCount; ++j) {
        auto *item = new QListWidgetItem(text(JobLabelNames[j]), clbProcess);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(j < checked.size() && checked[j] == u'1' ? Qt::Checked : Qt::Unchecked);
        PC->setTabText(j, text(JobLabelNames[j]));
    }
    if (FIni)
        PC->setCurrentIndex(std::clamp(FIni->BatchPageIndex, 0, PC->count() - 1));
}

void TBatchFrm::LoadTracks()
{
    // The running job keeps its own copy of the list in its workers; the next ones take
    // this one.
    FTracks.clear();
    if (FTracksCb)
        FTracksCb(FTracks, cbTracks->currentIndex() == 1);
}

bool TBatchFrm::JobChecked(int AJob) const
{
    const QListWidgetItem *i = clbProcess->item(AJob);
    return i && i->checkState() == Qt::Checked;
}

void TBatchFrm::SetJobChecked(int AJob, bool AChecked)
{
    if (QListWidgetItem *i = clbProcess->item(AJob))
        i->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

// The check list and the track choice are left enabled during a batch, so a changed tick still
// counts for a job whose turn has yet to come.
void TBatchFrm::SetFramesEnabled(bool AEnabled)
{
    QList<QWidget *> w;
    for (TJobFr *f : FFrames)
        w << f;
    w << Button1;
    SetControlsEnabled(w, AEnabled);
}

void TBatchFrm::Button1Click()
{
    for (TJobFr *f : FFrames)
        f->Reset();
    // If the first job is unticked, FItem still starts at 0 and the first timer tick moves past
    // it.
    if (JobChecked(0))
        FFrames[0]->Button1Click();
    FItem = 0;
    PC->setCurrentIndex(0);
    Timer1->start();
    // The enabled Stop button also serves as the mark of a running batch; Button3Click and done
    // test it.
    Button2->setEnabled(true);
    SetFramesEnabled(false);
}

void TBatchFrm::Timer1Timer()
{
    // Guards against a tick delivered while an earlier one is still inside a job's start, which
    // could advance FItem twice.
    if (FInTimer)
        return;
    FInTimer = true;
    // FItem moves inside the ascending loop, so one tick can pass several unticked jobs. With
    // 11101, when job 2 is done, k = 2 sets FItem to 3 and starts nothing, then k = 3 finds job 3
    // unticked, sets FItem to 4 and starts Mix Start.
    for (int k = 0; k < BatchJobCount - 1; ++k) {
        if (FItem == k && (FFrames[size_t(k)]->Done() || !JobChecked(k))) {
            FItem = k + 1;
            // The frames are disabled during the batch: their start is called, not clicked.
            if (JobChecked(k + 1))
                FFrames[size_t(k + 1)]->Button1Click();
        }
    }
    if (FItem == BatchJobCount - 1 && (FFrames[BatchJobCount - 1]->Done() || !JobChecked(BatchJobCount - 1))) {
        FItem = -1;
        FinishBatch();
    }
    if (FItem >= 0 && FItem < PC->count())
        PC->setCurrentIndex(FItem);
    FInTimer = false;
}

void TBatchFrm::FinishBatch()
{
    SetFramesEnabled(true);
    Button2->setEnabled(false);
    Timer1->stop();
}

void TBatchFrm::Button2Click()
{
    for (TJobFr *f : FFrames)
        if (f->Button2->isEnabled())
            f->Button2Click();
    FinishBatch();
}

void TBatchFrm::Button3Click()
{
    if (Button2->isEnabled())
        Button2Click();
    close();
}

void TBatchFrm::done(int AResult)
{
    // Close has already stopped the batch by now; Escape and the title bar can arrive here with it
    // still running.
    if (Button2->isEnabled())
        Button2Click();
    FormClose();
    TFormEx::done(AResult);
}

void TBatchFrm::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    Timer1->stop();
    // The frames are finished before FIni is tested, so their workers are stopped even without
    // settings to write.
    for (TJobFr *f : FFrames)
        f->Finish();
    if (!FIni)
        return;
    QString checked;
    for (int j = 0; j < BatchJobCount; ++j)
        checked += JobChecked(j) ? u'1' : u'0';
    FIni->BatchProcessChecked = checked;
    FIni->BatchProcessSelectedOnly = cbTracks->currentIndex() == 1;
    FIni->BatchPageIndex = PC->currentIndex();
}

void ShowBatchFrm(TBaseIni *AIni, const TGetTracksCallback &ACallback, QWidget *AParent)
{
    TBatchFrm f(AIni, ACallback, AParent);
    f.exec();
}

} // namespace vc::tv
