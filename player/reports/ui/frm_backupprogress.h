#pragma once
// The window of a settings backup or restore while it runs, and the interactive backup
// and restore around it.
//
//   vc::RunSettingsBackup(mainWindow, "/backups/2026-12-19.zip");
//   vc::RunSettingsRestore(mainWindow, "/backups/2026-12-19.zip");   // restarts the player
//
// The job runs on a worker; the window shows its progress and the main window stays
// responsive but cannot be used (the window is application-modal). The window cannot be
// closed by the user; it closes when the job is done.
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TBackupProgressFrm : public QDialog
{
    Q_OBJECT
public:
    // ANormalProgress: a 0-100 bar; otherwise a bar that only shows that work goes on.
    explicit TBackupProgressFrm(bool ANormalProgress, QWidget *AParent = nullptr);

    void SetPosition(int APercent);
    // The job is done: the bar full, the button disabled.
    void Complete();
    // The window may close, and closes.
    void Finish();

    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    bool B = false;
    bool NormalProgress = false;

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;
};

namespace vc {

// Both return when the job ended and its message was shown. A restore that replaced files
// then restarts the player through the guard (ARestart stands in for that in tests).
void RunSettingsBackup(QWidget *AParent, const QString &AFileName);
void RunSettingsRestore(QWidget *AParent, const QString &AFileName, const std::function<void()> &ARestart = {});

} // namespace vc
