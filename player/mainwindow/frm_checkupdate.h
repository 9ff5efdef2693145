#pragma once
// The update check: a worker asks the update service (the player setting UpdateURL; empty:
// no request) whether a newer version exists. A silent check every 12 hours only shows a
// menu item; the "Check for Updates" dialog shows both versions. Installing is not offered
// here: the player comes from the system's packages.
#include "core/suthread.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace vc {

struct TUpdateCheckResult
{
    QString InstalledVer;
    QString LatestVer;
    QString LatestDate;
};
// A copy of the last check's result (main thread).
TUpdateCheckResult GetLastUpdateCheckResult();

// "a.b.c.d", each part a decimal number; false for anything else.
bool ParseVersion(const QString &AText, std::array<quint64, 4> &AParts);
// Compared number by number; false when either is not a version.
bool IsNewerVersion(const QString &ALatest, const QString &AInstalled);
// The service's answer: version and date from the first two lines; "n/a" and empty with
// fewer than 3 lines.
void ParseUpdateAnswer(const QString &AText, QString &AVersion, QString &ADate);
// The form-data body with the fields p and v.
QByteArray UpdateCheckBody(const QString &ASoftware, const QString &AVersion, const QByteArray &ABoundary);

// A certificate authority (PEM) for the update service; empty: the system's store.
void SetUpdateCheckCAFile(const QString &APath);

} // namespace vc

class TCheckLatestThrd : public TSuThread
{
public:
    // Made suspended; frees itself when it ends. The callback runs on the main thread.
    TCheckLatestThrd(const QString &ASoftware, bool ASilent, std::function<void()> ATerminateCallback);
    // The dialog that waits for the result: once it is gone the transfer is aborted and the
    // callback dropped. Main thread, before Start.
    void SetForm(QObject *AForm);

protected:
    void Execute() override;

private:
    QString FSoftware;
    bool FSilent;
    std::function<void()> FTerminateCallback;
    bool CheckFormExists = false;
    QPointer<QObject> FForm; // read on the main thread only
    std::shared_ptr<std::atomic<bool>> FFormGone = std::make_shared<std::atomic<bool>>(false);
};

// The silent check: its result shows only through ACallback.
void StartUpdateCheck(std::function<void()> ACallback, const QString &ASoftware);

class TCheckUpdateFrm : public QDialog
{
public:
    explicit TCheckUpdateFrm(QWidget *AParent = nullptr);

    QString Software;
    QString UsrDir;
    QString LangFilePath;

    QLabel *Label1, *Label2, *Label3, *Label4, *lbRes;
    QWidget *Panel1;
    QPushButton *btInstall, *SuUrlLabel2, *Button1;
    QLabel *sLatest, *Label5, *SuURLLabel1;

    void FormShow();
    // The result display (the thread's callback).
    void ShowResult();
    // How many results reached this dialog (tests).
    int ResultsShown = 0;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ErrorDisplay();
    bool FShown = false;
};

// Modal; the unit's dialog reference is set while it exists.
void ShowCheckUpdateDialog(const QString &ASoftware, const QString &AUsrDir, const QString &ALangFile);
TCheckUpdateFrm *CheckUpdateDialog();

namespace vc {

// The main window's part: "Check for Updates", the silent 12-hour check ("• A new version is
// available! •") and "Automatically check for updates".
class TUpdateChecker : public QObject
{
public:
    TUpdateChecker(QMenuBar *AMenuBar, std::function<bool()> AMayClose, QObject *AParent);
    // AutoCheckUpdates of a loaded profile or the menu item: first check after 4 s.
    void SetEnabled(bool AOn);
    QTimer tmrUpdateChecker;
    QAction *NewVersion = nullptr;  // hidden until a newer version is found
    QAction *CheckNow = nullptr;
    QAction *AutoCheck = nullptr;

private:
    void Tick();
    std::function<bool()> FMayClose;
};

} // namespace vc
