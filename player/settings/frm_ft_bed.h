#pragma once
// The bed files and bed level of one file type. The caller fills the list and the level and
// stores them after OK (EditFileTypeBed does both).
#include "controls/formbase.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TPlFileType;

class TFileTypeBedFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TFileTypeBedFrm(QWidget *AParent = nullptr);

    QListWidget *lbBedFilename;
    QPushButton *btAdd, *btDelete, *btOK, *btCancel;
    QLabel *lbLevelCaption, *lbLevelValue;
    QSlider *tbFTBedLevel; // -30..30 dB

    // The list as text, one file a line, and back.
    QString Files() const;
    void SetFiles(const QString &AText);
    void AddFiles(const QStringList &AFiles);
    void btDeleteClick();
};

// Shows the dialog for one file type (the level captioned ALevelCaption); on OK its bed
// files and level are stored. True on OK.
bool EditFileTypeBed(QWidget *AOwner, TPlFileType *AType, const QString &ALevelCaption);
