#pragma once
// "Normalize": the target loudness of the editor's level measurement and whether to ask
// for it before each one.
#include <QDialog>

class QCheckBox;
class QPushButton;
class TSuNumberBox;

class TNormalizeFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TNormalizeFrm(QWidget *AParent = nullptr);

    TSuNumberBox *nbTarget;
    QCheckBox *cbNoAsk;
    QPushButton *btnOK, *btnCancel;
};

// Shows the dialog modally with the settings NormalizeTarget and NormalizeNoAsk; OK stores
// both. The dialog's result (QDialog::Accepted for OK).
int ShowNormalizeDialog(QWidget *AOwner);
