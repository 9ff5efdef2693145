#pragma once
// "Generating playlist...": the modeless window shown while a playlist is generated
// interactively, and the task bar progress of a window. Kept apart by namespace from the
// library program's progress window.
#include "controls/formbase.h"

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class TSuButtonAcc;

namespace vc::ls {

class TProgressFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TProgressFrm(QWidget *AParent = nullptr);
    QProgressBar *pbProgress;
    QLabel *lbPercent, *lbElapsed;
    TSuButtonAcc *btStop;
    QTimer *Timer;
    // Milliseconds of a steady clock; tests set their own.
    std::function<qint64()> TickCount;
    qint64 ST = 0;
    // The window disabled while this one shows (not owned).
    QWidget *MainForm = nullptr;

    // The engine's progress in tenths of a percent (0 to 1000; more counts as 1000).
    void SetProgress(int ATenths);
    // What the timer does each second.
    void UpdateElapsed();
    // Closes for good (the user cannot).
    void CloseWindow();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;

private:
    bool FClosing = false;
};

// The task bar button's progress states.
constexpr int TBPF_NOPROGRESS = 0;
constexpr int TBPF_INDETERMINATE = 1;
constexpr int TBPF_NORMAL = 2;
constexpr int TBPF_ERROR = 4;
constexpr int TBPF_PAUSED = 8;

// Sets the progress the desktop shows on the program's launcher: AState and ACompleted
// of ATotal, each -1 to leave it. Sent as the launcher-entry signal on the session bus;
// with no session bus or no desktop listening nothing happens, and a failure is ignored.
void SetTaskbarProgress(QWidget *AWindow, int AState, int ACompleted, int ATotal);

// Creates and shows the program's one progress window (no owner), disables AMainForm and
// sets its task bar progress to indeterminate.
TProgressFrm *ShowGenerationProgress(QWidget *AMainForm);
// Closes it, when there is one, and clears the task bar progress.
void CloseGenerationProgress();
// The open progress window, or null.
TProgressFrm *GenerationProgress();

} // namespace vc::ls
