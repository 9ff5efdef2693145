#pragma once
// Start minimised and the start-up delay. The options dialog makes it on first use, fills
// it once (UpdateControls) and takes its values over with its own OK (UpdateSettings).
#include "controls/formbase.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class TPlayerIni;

class TStartupOptionsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TStartupOptionsFrm(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    QCheckBox *chStartMinimized;
    QSpinBox *udDelay; // seconds, 0..100
    QPushButton *btOK;

    void UpdateControls();
    void UpdateSettings();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};
