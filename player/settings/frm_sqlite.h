#pragma once
// Where the SQLite track database lies: the file shared by the installations of this
// user, or the one in this data folder. OK sets SQLitePathDedicated; the change takes
// effect after a restart.
#include "controls/formbase.h"

class QLineEdit;
class QRadioButton;
class QPushButton;
class TSystemIni;

class TSQLiteFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TSQLiteFrm(TSystemIni *ASystem, QWidget *AParent = nullptr);

    QRadioButton *rbShared, *rbDedicated;
    QLineEdit *edShared, *edDedicated;
    QPushButton *btOK, *btCancel;

    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TSystemIni *FSystem;
    bool FShown = false;
};
