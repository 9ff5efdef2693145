#pragma once
// "Select scheduler columns": which columns of a list frame's tree show, listed by column
// index (not display position). Main thread only.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace vc {

class TSchedulerFr;

class TSchedulerColumnsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSchedulerColumnsFrm(TSchedulerFr *AFrame, QWidget *AParent = nullptr);
    // Ticked items show their column; nothing else of the columns changes.
    void ApplyColumns();

    // Creates the dialog for the frame, shows it modally, applies on OK.
    static void ShowForm(TSchedulerFr *AFrame);

    QListWidget *CL;
    QPushButton *Button1, *Button2;

private:
    TSchedulerFr *FFrame;
};

} // namespace vc
