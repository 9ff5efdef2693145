#pragma once
// The microphone's DSP chain window: the chain "Mic" (the player settings' microphone
// list) on the microphone mixer, edited in a DSP chain frame. Created once; the chain runs
// whether the window shows or not. Main thread only.
#include "controls/formbase.h"

#include <memory>

class QPushButton;
class TDSPManager;
class TDSPManagerFr;
class TPlayerIni;

class TMicDSPFrm : public TFormEx
{
    Q_OBJECT
public:
    // AIni: the settings whose microphone list the chain uses (nil: no items).
    explicit TMicDSPFrm(TPlayerIni *AIni, QWidget *AParent = nullptr);
    ~TMicDSPFrm() override;

    std::unique_ptr<TDSPManager> DSPManager;
    TDSPManagerFr *DSPManagerFr;
    QWidget *Panel1;
    QPushButton *btOK;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    TPlayerIni *FIni;
};

// The program's microphone DSP window, made at start-up; nil before.
TMicDSPFrm *MicDSPFrm();
// Makes it (once) on the microphone mixer and starts the chain's active items.
TMicDSPFrm *CreateMicDSPWindow(TPlayerIni *AIni, uint32_t AMicMixer);
void FreeMicDSPWindow();
// Shows the window modally when it exists; false when it does not (yet).
bool ShowMicDSPDialog();
