#pragma once
// "Tasks in progress": the background jobs events started that still run, refreshed every
// second. Main thread only.
#include <QDialog>
#include <QTimer>

class QListWidget;

namespace vc {

class TRunningTasksFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRunningTasksFrm(QWidget *AParent = nullptr);
    // The lines again; the selected line keeps its position, not its job.
    void Refresh();

    QListWidget *ListBox1;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *AEvent) override;
};

// Shows the window modally (without owner).
void ShowRunningTasks();

} // namespace vc
