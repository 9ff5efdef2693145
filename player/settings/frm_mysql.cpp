/*
 * Edits the four MySQL login settings and lets the user try them before storing. The constructor
 * fills the boxes from the TSystemIni and accept() writes them back. A test works on what the
 * boxes hold at that moment: btTestClick copies the values to a worker thread, and the answer is
 * queued to the main thread, where ShowTestResult reports it. FTesting spans that whole trip and
 * is touched on the main thread alone.
 */
#include "player/settings/frm_mysql.h"

#include "player/settings/secretedit.h"
#include "player/settings/settings_dialog.h"

#include "core/sysutils.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

// Blocks its caller until the attempt succeeds or fails, which is why the dialog runs it on a
// worker.
bool vc::TestMySqlLogin(const QString &AHost, const QString &AUser, const QString &APass, const QString &ADatabase,
                        QString &AError)
{
    // A module of the thread's own: the program's module may go away while this waits.
    TdmSQLite module;
    return module.TestConnect(AHost, AUser, APass, ADatabase, AError);
}

TMySqlFrm::TMySqlFrm(TSystemIni *ASystem, QWidget *AParent) : TFormEx(AParent), FSystem(ASystem)
{
    setObjectName(QStringLiteral("MySqlFrm"));
    setWindowTitle(QStringLiteral("MySQL"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edHost = vc::SettingsRow(form, "edHost", QStringLiteral("Host"), new QLineEdit(FSystem->MySqlHost, this));
    edUser = vc::SettingsRow(form, "edUser", QStringLiteral("Username"), new QLineEdit(FSystem->MySqlUser, this));
    edPass = vc::SettingsRow(form, "edPass", QStringLiteral("Password"), new TSecretEdit(this));
    edPass->ShowStored(!FSystem->MySqlPass.isEmpty());
    edDatabase = vc::SettingsRow(form, "edDatabase", QStringLiteral("Database name"),
                                 new QLineEdit(FSystem->MySqlDatabase, this));
    btTest = vc::NamedButton(this, "btTest", QStringLiteral("Test"));
    form->addRow(btTest);
    connect(btTest, &QPushButton::clicked, this, &TMySqlFrm::btTestClick);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

void TMySqlFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        ApplyDefaultFormFont(this);
    }
}

void TMySqlFrm::btTestClick()
{
    if (FTesting)
        return;
    FTesting = true;
    btTest->setEnabled(false);
    // Widgets may be read on the main thread only, so the texts are copied before the worker
    // starts. Secret() is given the stored password for the case that nothing was typed.
    const QString host = edHost->text(), user = edUser->text(), pass = edPass->Secret(FSystem->MySqlPass),
                  db = edDatabase->text();
    // The dialog may be destroyed while the worker waits. The pointer is tested inside the queued
    // call, on the thread that also destroys the dialog, so it cannot vanish between the test and
    // the use.
    QPointer<TMySqlFrm> self(this);
    QThread *t = QThread::create([self, host, user, pass, db] {
        QString err;
        const bool ok = vc::TestMySqlLogin(host, user, pass, db, err);
        // The application object is the receiver because it outlives the dialog and lives on the
        // main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, err] {
                if (self)
                    self->ShowTestResult(ok, err);
            },
            Qt::QueuedConnection);
    });
    t->setObjectName(QStringLiteral("MySqlTest"));
    // The thread has no parent and deletes itself when done. Owned by the dialog, it could be
    // destroyed while still running, which Qt treats as fatal.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

void TMySqlFrm::ShowTestResult(bool AOk, const QString &AError)
{
    // Reset before the message, so TestRunning() is already false while the answer is on screen.
    FTesting = false;
    btTest->setEnabled(true);
    if (AOk)
        MyMessageBox(QStringLiteral("Connection successful."), QStringLiteral("MySQL"), MB_OK | MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("Error: ") + AError, QStringLiteral("MySQL"), MB_OK | MB_ICONERROR);
    emit TestFinished(AOk, AError);
}

void TMySqlFrm::accept()
{
    FSystem->MySqlHost = edHost->text();
    FSystem->MySqlUser = edUser->text();
    edPass->StoreInto(FSystem->MySqlPass);
    FSystem->MySqlDatabase = edDatabase->text();
    TFormEx::accept();
}
