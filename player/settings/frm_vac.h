#pragma once
// Virtual sound cards: an outside installer beside the player ("vcinst") counts, adds and
// removes them. It is started directly (no shell, no elevation) with the dialog's window id
// and the operation (0 count, 1 add, 2 remove); the count is its exit code. The main thread
// never waits for it: the buttons are off while it runs and its end updates the status. What
// the installer says on standard error when it cannot count, add or remove stands under the count.
#include "controls/formbase.h"

#include <QPointer>
#include <QString>

class QLabel;
class QProcess;
class QPushButton;
class QTimer;

class TVacFrm : public TFormEx
{
    Q_OBJECT
public:
    enum TVacOperation { voQuery = 0, voAdd = 1, voRemove = 2 };

    explicit TVacFrm(QWidget *AParent = nullptr);
    ~TVacFrm() override;

    // The installer: "vcinst" in the player's folder unless set.
    QString InstallerPath;

    QLabel *lbStatus;
    QPushButton *btAdd, *btRemove, *btHelp, *btClose;

    // Starts the operation unless one runs; the status follows when it ends.
    void Run(TVacOperation AOperation);
    bool Running() const;
    // The last count shown (-1 before the first).
    int Count() const { return FCount; }

signals:
    // After each status update.
    void StatusShown(int ACount);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Finished(int ACount, const QString &AReason);
    void ShowCount(int ACount, const QString &AReason);

    QPointer<QProcess> FProcess;
    QTimer *FTimeout;
    TVacOperation FOperation = voQuery;
    int FCount = -1;
    QString FChangeReason; // why the last add or remove failed
    bool FShown = false;
};
