/*
 * Runs a library clean-up on a worker thread while the dialog polls its progress every 200 ms. The
 * missing-file job takes two workers: the first lists into a plan, ConfirmRemoval shows the result
 * and asks, and a second one removes what the plan names. The tag job is one pass over the
 * library's tracks that rewrites those with tags outside the master list. The worker's Finished
 * state, not its progress number, moves the dialog on, and results are read from a worker before
 * it is released.
 */
#include "trackvault/frm_cleanup.h"

#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "data/tags_manager.h"
#include "data/tags_vctags.h"
#include "trackvault/tv_utils.h"
#include "ui/sysutils_widgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

constexpr int MaxFoldersShown = 20;

// Returns an empty text when no folder was skipped, so callers can append it unconditionally. With
// 23 folders it lists 20 and adds "... (3 more)".
QString SkippedText(const TCleanupPlan &APlan)
{
    if (APlan.SkippedFolders.isEmpty())
        return {};
    QStringList shown = APlan.SkippedFolders.mid(0, MaxFoldersShown);
    if (APlan.SkippedFolders.size() > MaxFoldersShown)
        shown << QStringLiteral("... (%1 more)").arg(APlan.SkippedFolders.size() - MaxFoldersShown);
    return QStringLiteral("\n\nThese folders could not be reached, so their %1 tracks were kept:\n")
               .arg(APlan.SkippedTracks) +
           shown.join(u'\n');
}

} // namespace

// ---- the workers ----------------------------------------------------------------------------

TCleanupThread::TCleanupThread() : TSuThread(true) {}

TCleanupThread::~TCleanupThread()
{
    TerminateAndWait();
}

float TCleanupThread::GetProgress()
{
    QMutexLocker lock(&CS);
    return FProgress;
}

void TCleanupThread::SetProgress(float AValue)
{
    QMutexLocker lock(&CS);
    FProgress = AValue;
}

// Has to be called before Start: Execute reads the plan and FRemove without a lock.
void TCleanupThread::SetPlan(const TCleanupPlan &APlan)
{
    FPlan = APlan;
    FRemove = true;
}

void TCleanupThread::Execute()
{
    TdmSQLite *db = dmSQLite;
    if (!db) {
        // 101 marks an end without a listing; the dialog clamps it to 100 for display.
        SetProgress(101);
        return;
    }
    if (FRemove) {
        FRemoved = db->TracksCleanupRemove(FPlan, FLibraryId);
        SetProgress(101);
        return;
    }
    FPlan = db->TracksCleanupFind([this](float P) { SetProgress(P); });
    SetProgress(100);
}

TCleanupTagsThread::TCleanupTagsThread(const QStringList &AMasterTags)
{
    for (const QString &t : AMasterTags)
        FTagsList.insert(t.toLower());
}

TCleanupTagsThread::~TCleanupTagsThread()
{
    // The base destructor's wait would come too late: by then FTagsList and this class's Execute
    // are already gone.
    TerminateAndWait();
}

// Both sides are compared in lower case but the track's own spelling is kept: the tags Rock, OLD
// and jazz against a master list of rock and Jazz give Rock and jazz.
QStringList TCleanupTagsThread::FilterTags(const QString &ATagsList) const
{
    QStringList kept;
    for (const QString &t : ATagsList.split(u'\t'))
        if (FTagsList.contains(t.toLower()))
            kept << t;
    return kept;
}

void TCleanupTagsThread::CleanupTrackTags(int64_t ATrackId, const QString &AFileName)
{
    TPlaylistEntry e;
    e.Filename = AFileName;
    if (!GetTrackInfoById(ATrackId, e, rfAddInfoOnly, nullptr).testFlag(TTagEditResultItem::trAdd))
        return; // unread: left as it is
    if (e.TagsList.isEmpty())
        return;
    const QStringList kept = FilterTags(e.TagsList);
    // Filtering can only drop tags, so equal counts mean nothing changed and the track is not
    // saved. Three tags with two kept go on to the save.
    if (kept.size() == e.TagsList.split(u'\t').size())
        return;
    e.Filename = AFileName;
    e.TagsList = kept.join(u'\t');
    if (vc::tv::SaveTrackInfoById(ATrackId, e, sfInfoOnly) & 2)
        ++FChanged;
}

void TCleanupTagsThread::Execute()
{
    // Without a database the list stays empty, the loop is skipped and the progress goes straight
    // to 100, with no division by zero.
    QList<TLibraryTrack> tracks;
    if (dmSQLite)
        dmSQLite->LibrarySelect(FLibraryId, tracks);
    const qsizetype n = tracks.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Stop is honoured between tracks: a long library need not be finished first.
        if (Terminated())
            return;
        CleanupTrackTags(tracks[i].TrackId, tracks[i].FN);
        // i counts from 0, so four tracks report 0, 25, 50 and 75; 100 follows after the loop.
        SetProgress(float(double(i) / double(n) * 100.0));
    }
    SetProgress(100);
}

// ---- the dialog ----------------------------------------------------------------------------

TCleanupFrm::TCleanupFrm(int32_t ALibraryId, TCleanupType AType, QWidget *AParent)
    : TFormEx(AParent), FLibraryId(ALibraryId), FCleanupType(AType)
{
    setObjectName(QStringLiteral("TCleanupFrm"));
    setWindowTitle(QStringLiteral("Cleanup"));
    setFixedSize(DPISize(440), DPISize(85));
    auto *lay = new QVBoxLayout(this);
    Label1 = Named(new QLabel(QStringLiteral("Delete entries for non-existent files from the cache database")), "Label1");
    Label2 = Named(new QLabel(QStringLiteral("Cleanup tags that no longer exist from the music files")), "Label2");
    Label1->hide();
    Label2->hide();
    lay->addWidget(Label1);
    lay->addWidget(Label2);
    auto *row = new QHBoxLayout;
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lbProgress = Named(new QLabel, "lbProgress");
    btStart = Named(new QPushButton(QStringLiteral("Start")), "btStart");
    btStop = Named(new QPushButton(QStringLiteral("Stop")), "btStop");
    btStop->setEnabled(false);
    Button1 = Named(new QPushButton(QStringLiteral("Close")), "Button1");
    row->addWidget(ProgressBar1, 1);
    row->addWidget(lbProgress);
    row->addWidget(btStart);
    row->addWidget(btStop);
    row->addWidget(Button1);
    lay->addLayout(row);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TCleanupFrm::~TCleanupFrm()
{
    StopThread();
}

void TCleanupFrm::showEvent(QShowEvent *AEvent)
{
    SetDefaultFormFont(this);
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("RemoveNonExistent.Captions"),
                       QStringLiteral("Caption"), false);
    Label1->setVisible(FCleanupType == TCleanupType::ctNonExistent);
    Label2->setVisible(FCleanupType == TCleanupType::ctTags);
    lbProgress->clear();
    TFormEx::showEvent(AEvent);
}

// Blocks until the worker has ended; the tag job notices the request before its next track.
// Clearing FRemoving makes the next start begin with a listing again. A call without a worker does
// no harm, which the destructor relies on after done.
void TCleanupFrm::StopThread()
{
    Timer1->stop();
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        FThread.reset();
    }
    FRemoving = false;
}

void TCleanupFrm::Idle()
{
    btStop->setEnabled(false);
    btStart->setEnabled(true);
    Timer1->stop();
}

void TCleanupFrm::btStartClick()
{
    // Without the database the job could never report: say so now, not never.
    if (!dmSQLite || !dmSQLite->PingResult()) {
        MyMessageBox(QStringLiteral("The track database is not connected; nothing can be cleaned up."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    StopThread();
    if (FCleanupType == TCleanupType::ctTags) {
        QStringList names;
        QString error;
        // The names are loaded before a worker exists, so a failure here leaves Start enabled for
        // another try.
        if (!vc::tv::LoadMasterTagNames(GetTagsListFileName(), names, error)) {
            MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        FThread = std::make_unique<TCleanupTagsThread>(names);
    } else {
        FThread = std::make_unique<TCleanupThread>();
    }
    btStop->setEnabled(true);
    btStart->setEnabled(false);
    ProgressBar1->setValue(0);
    // The thread is created suspended and reads FLibraryId without a lock, so the field is set
    // before Start.
    FThread->FLibraryId = FLibraryId;
    FThread->Start();
    Timer1->start();
}

void TCleanupFrm::btStopClick()
{
    Idle();
    StopThread();
}

void TCleanupFrm::Timer1Timer()
{
    if (!FThread) {
        Idle();
        return;
    }
    const float p = FThread->GetProgress();
    // Clamping hides the 101 end value. A progress of 45.67 appears as 45.7% in the label and as
    // 46 on the bar.
    lbProgress->setText(QStringLiteral("%1%").arg(double(std::clamp(p, 0.0f, 100.0f)), 0, 'f', 1));
    ProgressBar1->setValue(int(std::lround(std::clamp(p, 0.0f, 100.0f))));
    // Progress can reach 100 shortly before the thread has ended, and the plan and the count are
    // to be read after the end, so the test is on Finished.
    if (!FThread->Finished())
        return;
    if (FCleanupType == TCleanupType::ctNonExistent && !FRemoving) {
        ConfirmRemoval();
        return;
    }
    // Read first, because btStopClick releases the worker; that call also stops the timer before
    // the message box can let further ticks in.
    const int32_t removed = FThread->Removed();
    btStopClick();
    ProgressBar1->setValue(0);
    if (FCleanupType == TCleanupType::ctNonExistent)
        MyMessageBox(QStringLiteral("Complete. %1 records removed.").arg(removed), QStringLiteral("Done"),
                     MB_OK | MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("Complete."), QStringLiteral("Done"), MB_OK | MB_ICONINFORMATION);
}

void TCleanupFrm::ConfirmRemoval()
{
    // With the timer left on, a tick during the question would find no worker and enable Start
    // through Idle. The plan is copied since its owner is released next.
    Timer1->stop();
    const TCleanupPlan plan = FThread->Plan();
    FThread.reset();
    if (!plan.Complete) {
        Idle();
        MyMessageBox(QStringLiteral("The list of tracks could not be read from the track database. Nothing was removed."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    if (plan.Missing.isEmpty()) {
        Idle();
        ProgressBar1->setValue(0);
        MyMessageBox(QStringLiteral("Complete. 0 records removed.") + SkippedText(plan), QStringLiteral("Done"),
                     MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString ask = QStringLiteral("%1 entries for files that no longer exist were found. Remove them from the "
                                       "track database and from every library?")
                            .arg(plan.Missing.size()) +
                        SkippedText(plan);
    if (MyMessageBox(ask, QStringLiteral("Cleanup"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        Idle();
        ProgressBar1->setValue(0);
        return;
    }
    FThread = std::make_unique<TCleanupThread>();
    FThread->FLibraryId = FLibraryId;
    // Removal uses the very plan the user was asked about, with no second listing. FRemoving tells
    // the timer that the next end belongs to the removal, so it reports the count instead of
    // asking again.
    FThread->SetPlan(plan);
    FRemoving = true;
    FThread->Start();
    Timer1->start();
}

void TCleanupFrm::done(int AResult)
{
    // Closing waits for the worker, so exec returns with none left running.
    StopThread();
    TFormEx::done(AResult);
}

namespace vc::tv {

bool LoadMasterTagNames(const QString &AFileName, QStringList &ANames, QString &AError)
{
    ANames.clear();
    // The bytes are read to prove the file is readable and then dropped; the names come from
    // LoadVcTrackTags, which is given the file name again. An empty reason means success, and the
    // general text is used when the reader gave no reason of its own.
    QByteArray bytes;
    QString reason;
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        reason = QStringLiteral("the file does not exist");
    else if (!vc::ReadRegularFileOk(AFileName, vc::MaxIniFileBytes, bytes, &reason) && reason.isEmpty())
        reason = QStringLiteral("the file cannot be read");
    if (!reason.isEmpty()) {
        AError = QStringLiteral("The tags list \"%1\" cannot be read (%2). Tags cleanup was not started, so no tag "
                                "was removed.")
                     .arg(AFileName, reason);
        return false;
    }
    for (const TVcTrackTag &t : TVcTags::LoadVcTrackTags(AFileName))
        ANames << t.Name;
    return true;
}

void ShowCleanup(int32_t ALibraryId, TCleanupType AType, QWidget *AParent)
{
    TCleanupFrm f(ALibraryId, AType, AParent);
    f.exec();
}

} // namespace vc::tv
