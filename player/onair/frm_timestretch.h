#pragma once
// "Time stretch...": the feature on or off and the speed change it may apply, -30..0 and
// 0..30 percent. The profile takes the values on OK only.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TTimeStretchFrm : public QDialog
{
public:
    explicit TTimeStretchFrm(QWidget *AOwner);

    QCheckBox *chEnable = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QSpinBox *nbMin = nullptr, *nbMax = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *btHelp = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// Shows the dialog over AOwner with the profile's values; true (and the values stored)
// on OK.
bool ShowTimeStretchDialog(QWidget *AOwner);
// The dialog ShowTimeStretchDialog is showing; null otherwise (tests).
TTimeStretchFrm *TimeStretchDialog();
