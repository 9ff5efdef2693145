/*
 * Copies the additional info of the selected tracks from one storage kind to another on a worker
 * thread. The worker opens the source, reads the records into memory, then opens the target and
 * writes them; a scope guard reopens the configured storage however the work ends. Counters in one
 * shared progress object feed the dialog's 300 ms timer, which reports the result once the worker
 * has finished. Releasing FThread stops and joins the worker, and start, stop and close rely on
 * that.
 */
#include "trackvault/frm_convertinfo.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "trackvault/tv_utils.h"
#include "ui/sysutils_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

namespace {

template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// One lock serves the error texts of all conversion threads: the worker writes FError, the
// dialog's thread reads it.
QMutex GErrorLock;

// The storage the system settings configure, opened again (the database too).
void RestoreConfiguredStorage()
{
    if (TSystemIni *sys = SystemIni())
        OpenTrackDatabaseFromSettings(vc::TrackDatabaseParams(*sys));
}

void OpenStorage(TAddInfoStorageType AKind)
{
    TSystemIni *sys = SystemIni();
    if (!sys)
        throw Exception(QStringLiteral("The system settings are not loaded"));
    // Starts from the configured parameters and replaces the storage kind alone, so the other
    // settings stay as configured.
    TTrackDatabaseParams p = vc::TrackDatabaseParams(*sys);
    p.Storage = AKind;
    OpenTrackDatabaseFromSettings(p);
}

} // namespace

void TConvertProgress::Reset(int ATracks)
{
    Steps = 0;
    ReadFailed = 0;
    WriteFailed = 0;
    Tracks = ATracks;
    // Each track is counted twice, once for reading and once for writing: 20 tracks make 40 steps.
    Total = 2 * ATracks;
}

TConvertProgress &ConvertProgress()
{
    static TConvertProgress GProgress;
    return GProgress;
}

TConvertThread::TConvertThread(const QStringList &ATracks, TAddInfoStorageType ASource, TAddInfoStorageType ATarget)
    : TSuThread(true), L(ATracks), Source(ASource), Target(ATarget)
{
    // A throw here leaves no thread object behind, so an unset kind is refused before work could
    // start.
    if (ATarget == TAddInfoStorageType::aiNotSet)
        throw Exception(QStringLiteral("Target conversion is not set"));
    if (ASource == TAddInfoStorageType::aiNotSet)
        throw Exception(QStringLiteral("Source conversion is not set"));
}

TConvertThread::~TConvertThread()
{
    TerminateAndWait();
}

QString TConvertThread::Error() const
{
    QMutexLocker lock(&GErrorLock);
    return FError;
}

bool TConvertThread::ReadRecord(const QString &AFileName, TPlaylistEntry &AEntry)
{
    return GetTrackInfo(AFileName, AEntry, rfAddInfoOnly, nullptr).testFlag(TTagEditResultItem::trAdd);
}

void TConvertThread::Execute()
{
    TConvertProgress &progress = ConvertProgress();
    // Buffer[i] belongs to L[i] throughout, so a failed read keeps its slot and the write loop
    // still counts a step for it.
    Buffer = TPlaylistEntryArr(L.size());
    // Whatever ends the work, the program goes on with the storage it is configured for.
    const auto restore = qScopeGuard([] { RestoreConfiguredStorage(); });
    try {
        OpenStorage(Source);
        // A stop during reading ends the write loop before its first pass as well, so nothing is
        // written from a partly filled buffer.
        for (qsizetype i = 0; i < L.size() && !Terminated(); ++i) {
            if (!ReadRecord(L[i], Buffer[i])) {
                Buffer[i].Filename.clear(); // not written
                ++progress.ReadFailed;
            } else {
                Buffer[i].Filename = L[i];
            }
            ++progress.Steps;
        }
        OpenStorage(Target);
        for (qsizetype i = 0; i < Buffer.size() && !Terminated(); ++i) {
            // Records that failed to read are passed over here and are not counted again as write
            // failures.
            if (!Buffer[i].Filename.isEmpty() && !(vc::tv::SaveTrackInfoById(-1, Buffer[i], sfInfoOnly) & 2))
                ++progress.WriteFailed;
            ++progress.Steps;
        }
    } catch (const std::exception &E) {
        // The exception has to end here, inside the thread; its text waits for the dialog to fetch
        // it. The scope guard runs after this block, since it was declared before the try.
        QMutexLocker lock(&GErrorLock);
        FError = QString::fromUtf8(E.what());
    }
}

TConvertAddInfoFrm::TConvertAddInfoFrm(const QStringList &ATracks, QWidget *AParent)
    : TFormEx(AParent), FTracks(ATracks)
{
    setObjectName(QStringLiteral("TConvertAddInfoFrm"));
    setWindowTitle(QStringLiteral("Convert Additional Info"));
    setFixedSize(DPISize(505), DPISize(110));
    MakeThread = [](const QStringList &T, TAddInfoStorageType S, TAddInfoStorageType D) {
        return std::make_unique<TConvertThread>(T, S, D);
    };
    auto *grid = new QGridLayout(this);
    Label1 = Named(new QLabel(QStringLiteral("Convert additional track information for selected tracks")), "Label1");
    grid->addWidget(Label1, 0, 0, 1, 6);
    lbFrom = Named(new QLabel(QStringLiteral("From")), "lbFrom");
    lbTo = Named(new QLabel(QStringLiteral("To")), "lbTo");
    cbFrom = Named(new QComboBox, "cbFrom");
    cbTo = Named(new QComboBox, "cbTo");
    // The order is fixed: an entry's index plus one is cast to TAddInfoStorageType, and showEvent
    // takes one off to preselect the configured kind.
    const QStringList kinds{QStringLiteral("Tag (APEv2)"), QStringLiteral("Database (SQLite)"),
                            QStringLiteral("Database (MySQL)"), QStringLiteral("File"),
                            QStringLiteral("File (subfolder)")};
    cbFrom->addItems(kinds);
    cbTo->addItems(kinds);
    cbFrom->setCurrentIndex(-1);
    cbTo->setCurrentIndex(-1);
    btStart = Named(new QPushButton(QStringLiteral("Start")), "btStart");
    btStop = Named(new QPushButton(QStringLiteral("Stop")), "btStop");
    btStop->setEnabled(false);
    lbProgress = Named(new QLabel, "lbProgress");
    lbProgress->hide();
    grid->addWidget(lbFrom, 1, 0);
    grid->addWidget(cbFrom, 1, 1);
    grid->addWidget(lbTo, 1, 2);
    grid->addWidget(cbTo, 1, 3);
    grid->addWidget(btStart, 1, 4);
    grid->addWidget(btStop, 1, 5);
    grid->addWidget(lbProgress, 2, 0, 1, 6);
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
}

TConvertAddInfoFrm::~TConvertAddInfoFrm()
{
    FThread.reset();
}

void TConvertAddInfoFrm::showEvent(QShowEvent *AEvent)
{
    const QString lang = GetLangFileName(QStringLiteral("lang_b.ini"));
    TranslateComponent(this, lang, QStringLiteral("Convertinfo.Captions"), QStringLiteral("Caption"), false);
    const vc::TIniFile ini(lang, vc::TIniFile::TQuotes::Raw);
    // The keys run from ai0 to ai4; a missing one leaves the item's present text, which is passed
    // as the default.
    for (QComboBox *c : {cbFrom, cbTo})
        for (int i = 0; i < c->count(); ++i)
            c->setItemText(i, ini.ReadString(QStringLiteral("Settings.Other"), QStringLiteral("ai%1").arg(i), c->itemText(i)));
    SetDefaultFormFont(this);
    if (const TSystemIni *sys = SystemIni())
        cbFrom->setCurrentIndex(int(sys->AdditionalInfoStorage) - 1);
    TFormEx::showEvent(AEvent);
}

void TConvertAddInfoFrm::btStartClick()
{
    if (cbFrom->currentIndex() < 0 || cbTo->currentIndex() < 0) {
        MyMessageBox(QStringLiteral("No source or destination selected."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Convert"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // An earlier worker would count into the same shared counters, so it is joined before they are
    // reset.
    FThread.reset();
    ConvertProgress().Reset(int(FTracks.size()));
    btStart->setEnabled(false);
    btStop->setEnabled(true);
    lbProgress->clear();
    lbProgress->show();
    Timer1->start();
    FThread = MakeThread(FTracks, TAddInfoStorageType(cbFrom->currentIndex() + 1),
                         TAddInfoStorageType(cbTo->currentIndex() + 1));
    FThread->Start();
}

void TConvertAddInfoFrm::Idle()
{
    btStart->setEnabled(true);
    btStop->setEnabled(false);
    lbProgress->hide();
    Timer1->stop();
}

void TConvertAddInfoFrm::Timer1Timer()
{
    TConvertProgress &p = ConvertProgress();
    // Total is 0 for an empty track list, which must not be divided by. 30 of 40 steps show as
    // 75%.
    if (p.Total != 0)
        lbProgress->setText(QStringLiteral("Working... (%1%)").arg(std::lround(double(p.Steps) / p.Total * 100.0)));
    // The worker's end, not the count, says it is over: a failure ends it early.
    if (FThread && !FThread->Finished())
        return;
    // The error is copied out before the worker is released, and both the release and Idle come
    // before a message box, so no tick arrives while it is open.
    const QString error = FThread ? FThread->Error() : QString();
    FThread.reset();
    Idle();
    const int failed = p.ReadFailed + p.WriteFailed;
    if (!error.isEmpty()) {
        MyMessageBox(QStringLiteral("The conversion stopped: %1. The configured storage is in use again.").arg(error),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // Of 10 tracks with 2 unreadable and 1 unwritten, failed is 3 and 7 are reported as processed.
    QString text = QStringLiteral("Operation completed. %1 files processed.").arg(p.Tracks - failed);
    if (failed > 0)
        text += QStringLiteral(" %1 failed: %2 could not be read from the source, %3 could not be written to the target.")
                    .arg(failed)
                    .arg(p.ReadFailed.load())
                    .arg(p.WriteFailed.load());
    MyMessageBox(text, QStringLiteral("Finished"), MB_OK | (failed > 0 ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void TConvertAddInfoFrm::btStopClick()
{
    // The wait includes the worker's reopening of the configured storage. No result message
    // follows, as Idle stops the timer that would show it.
    FThread.reset(); // told to stop and waited for
    Idle();
}

void TConvertAddInfoFrm::done(int AResult)
{
    // Closing in the middle of a run takes the same path as Stop before the dialog ends.
    FThread.reset();
    Idle();
    TFormEx::done(AResult);
}

namespace vc::tv {

void ShowConvertAddInfo(const QStringList &ATracks, QWidget *AParent)
{
    TConvertAddInfoFrm f(ATracks, AParent);
    f.exec();
}

} // namespace vc::tv
