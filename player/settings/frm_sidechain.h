#pragma once
// The voice-activated compressor that lowers the music while the microphone is used. The
// options dialog makes it on first use, fills it once (UpdateControls) and takes its values
// with its own OK (UpdateSettings): "Reset" then the options' Cancel changes nothing.
#include "controls/formbase.h"

class QDoubleSpinBox;
class QPushButton;

class TSystemIni;

class TSidechainFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TSidechainFrm(TSystemIni *ASystem, QWidget *AParent = nullptr);

    QDoubleSpinBox *tbThreshold; // dB, one decimal
    QDoubleSpinBox *tbAttack, *tbRelease, *tbFadeIn, *tbFadeOut; // ms
    QPushButton *btReset, *btOK;

    void UpdateControls();
    void UpdateSettings();
    void btResetClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TSystemIni *FSystem;
};
