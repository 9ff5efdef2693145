/*
 * Runs a settings backup or restore on a worker thread while a window shows its progress.
 * RunSettingsBackup and RunSettingsRestore both go through RunWithProgress, which opens the
 * window, stops the statistics service, and waits in a nested event loop until the worker posts
 * its end. It then joins the thread, starts the service again and returns the result with the
 * window still open. The caller shows its message first and closes the window afterwards through
 * Finish, which sets the flag B that the window's close handlers check.
 */
#include "player/reports/ui/frm_backupprogress.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/sysutils.h"
#include "player/playout/playerservices.h"
#include "player/reports/vc_backup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

TBackupProgressFrm::TBackupProgressFrm(bool ANormalProgress, QWidget *AParent)
    : QDialog(AParent), NormalProgress(ANormalProgress)
{
    setWindowTitle(QStringLiteral("Settings backup and restore"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto *l = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Please wait..."), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(320);
    // Range 0-0 is the style's own moving bar.
    ProgressBar1->setRange(0, NormalProgress ? 100 : 0);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setVisible(false);
    l->addWidget(Label1);
    l->addWidget(ProgressBar1);
    l->addWidget(Button1, 0, Qt::AlignHCenter);
}

void TBackupProgressFrm::SetPosition(int APercent)
{
    // A moving bar has a maximum of 0, so percentages are dropped there and it keeps moving.
    if (ProgressBar1->maximum() > 0)
        ProgressBar1->setValue(APercent);
}

void TBackupProgressFrm::Complete()
{
    Button1->setEnabled(false);
    // Sets the range again because a moving bar (0-0) could not be shown as full.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(100);
}

void TBackupProgressFrm::Finish()
{
    // Must come before close(), since closeEvent refuses as long as B is false.
    B = true;
    close();
}

void TBackupProgressFrm::closeEvent(QCloseEvent *AEvent)
{
    if (B)
        AEvent->accept();
    else
        AEvent->ignore();
}

void TBackupProgressFrm::reject()
{
    // Escape reaches a QDialog through reject() and not closeEvent, so the same check is needed
    // here.
    if (B)
        QDialog::reject();
}

namespace vc {

namespace {

// Runs AJob on a worker while the window shows its progress; the main thread's loop goes on.
TBackupResult RunWithProgress(QWidget *AParent, bool ANormal, QPointer<TBackupProgressFrm> &AWindow,
                              const std::function<TBackupResult(const TBackupProgress &)> &AJob)
{
    auto *w = new TBackupProgressFrm(ANormal, AParent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The window can be deleted together with its parent during the job; the guard then turns null
    // and the later calls skip it.
    QPointer<TBackupProgressFrm> guard(w);
    AWindow = guard;
    w->show();
    IStatsService *stats = StatsService();
    if (stats)
        stats->Stop();
    TBackupResult result;
    QEventLoop loop;
    // Captures result and loop by reference: both are declared before the thread and outlive it,
    // as it is joined below. The worker alone writes result until then, so no lock is needed.
    std::thread worker([&] {
        try {
            result = AJob([&](int APercent) {
                // The loop lives in the main thread, so a call made from the worker is queued and
                // the bar is touched only in the main thread.
                QMetaObject::invokeMethod(&loop, [guard, APercent] {
                    if (guard)
                        guard->SetPosition(APercent);
                });
            });
        } catch (const std::exception &e) {
            // An exception leaving the thread function would end the whole program, so its text is
            // handed to the caller as Fatal.
            result.Fatal = QString::fromUtf8(e.what());
        }
        // Queued, so it comes after the progress calls already posted. It also works when the job
        // ends before exec() has started; a direct quit() at that point would be lost and the loop
        // would not end.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker may still be returning from its last call when the loop ends, and destroying an
    // unjoined std::thread terminates the program.
    worker.join();
    if (stats)
        stats->Start();
    if (guard)
        guard->Complete();
    return result;
}

void CloseProgress(const QPointer<TBackupProgressFrm> &AWindow)
{
    if (AWindow)
        AWindow->Finish();
}

} // namespace

void RunSettingsBackup(QWidget *AParent, const QString &AFileName)
{
    QPointer<TBackupProgressFrm> w;
    const TBackupResult r = RunWithProgress(
        AParent, true, w, [&](const TBackupProgress &P) { return SettingsBackupWrite(UsrDir(), AFileName, P); });
    // A fatal error is reported alone; single files that failed are listed only when there is
    // none.
    if (!r.Fatal.isEmpty()) {
        MyMessageBox(BackupErrorText(r.Fatal, false), QStringLiteral("Backup"), MB_OK);
    } else if (!r.Errors.isEmpty()) {
        QString list;
        for (const QString &e : r.Errors)
            list += e + QStringLiteral("\r\n\r\n");
        MyMessageBox(BackupErrorText(QStringLiteral("Some files can not be included in a backup. \r\n\r\n") + list, false),
                     QStringLiteral("Backup"), MB_OK | MB_ICONWARNING);
    } else {
        MyMessageBox(QStringLiteral("Backup successfully created!\r\n\r\nThe archive holds the station's stored passwords "
                                    "and the key that opens them: keep it where only you can read it.\r\n\r\nNote: %1.")
                         .arg(BackupSizeRule()),
                     QStringLiteral("Settings backup/restore"), MB_OK | MB_ICONINFORMATION);
    }
    CloseProgress(w);
}

void RunSettingsRestore(QWidget *AParent, const QString &AFileName, const std::function<void()> &ARestart)
{
    // Decides the bar: "Old.7Z" gets the moving one, other names the 0-100 one.
    const bool sevenZip = AFileName.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive);
    QPointer<TBackupProgressFrm> w;
    const TBackupResult r = RunWithProgress(
        AParent, !sevenZip, w, [&](const TBackupProgress &P) { return SettingsRestore(UsrDir(), AFileName, {}, P); });
    QString list;
    for (const QString &e : r.Errors)
        list += e + QStringLiteral("\r\n\r\n");
    // The station's records that stayed as they were go to the log, and to the message.
    QString kept;
    for (const QString &k : r.Kept) {
        WriteMainLog(QStringLiteral("Settings restore: ") + k, rtSystem);
        kept += QStringLiteral("\r\n\r\n") + k;
    }
    // Restored decides, not Fatal: a job that replaced nothing and gave no reason still ends here,
    // with a general text.
    if (!r.Restored) {
        // Nothing was replaced: the player goes on as it was.
        MyMessageBox(QStringLiteral("Unable to restore from backup. Error: %1")
                             .arg(r.Fatal.isEmpty() ? QStringLiteral("no file could be restored") : r.Fatal) +
                         (list.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + list) + kept,
                     QStringLiteral("Settings backup/restore"), MB_OK | MB_ICONERROR);
        CloseProgress(w);
        return;
    }
    // A partial restore is followed by a restart too, because some files have already been
    // replaced.
    if (!r.Errors.isEmpty())
        MyMessageBox(QStringLiteral("Some files can not be restored: ") + list + kept + QStringLiteral("\r\n\r\nClick OK to restart Vellacast."),
                     QStringLiteral("Backup"), MB_OK | MB_ICONERROR);
    else
        MyMessageBox(QStringLiteral("Settings backup restored successfully! Click OK to restart Vellacast.") + kept,
                     QStringLiteral("Settings backup/restore"), MB_OK | MB_ICONINFORMATION);
    if (ARestart) {
        ARestart();
        return;
    }
    // The progress window stays open across the restart; it is closed here only when the restart
    // throws an Exception.
    try {
        RestartThroughWatchdog(QCoreApplication::applicationDirPath() + u'/', QCoreApplication::applicationFilePath());
    } catch (const Exception &e) {
        MyMessageBox(QStringLiteral("Unable to restore from backup. Error: %1").arg(e.Message()),
                     QStringLiteral("Settings backup/restore"), MB_OK | MB_ICONERROR);
        CloseProgress(w);
    }
}

} // namespace vc
