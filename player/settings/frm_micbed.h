#pragma once
// The music bed under the open microphone: its file, whether it plays only when no music
// does, and its level (-30..30 dB). OK stores the three values.
#include "controls/formbase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class TSystemIni;

class TMicBedFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TMicBedFrm(TSystemIni *ASystem, QWidget *AParent = nullptr);

    QLineEdit *edBed;
    QPushButton *btBrowse, *btOK, *btCancel;
    QCheckBox *chNoMusicOnly;
    QSlider *tbLevel;

    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TSystemIni *FSystem;
    bool FShown = false;
};
