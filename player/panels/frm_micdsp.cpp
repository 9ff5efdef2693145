/*
 * Keeps a DSP chain and the dialog that edits it behind one global pointer, which the free
 * functions at the end create, show and delete. Creating the window binds the chain to the mixer
 * channel and starts it, while showing it only opens the editor. Closing the dialog sets the main
 * DSP again and saves the settings.
 */
#include "player/panels/frm_micdsp.h"

#include "audio/audio_main.h"
#include "audio/vc_dspmanager.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "player/panels/fr_dspmanager.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_uac.h"
#include "ui/interfacestrings_widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null when the window is destroyed by any route, so the functions below can test
// it.
QPointer<TMicDSPFrm> GMicDSP;

} // namespace

TMicDSPFrm::TMicDSPFrm(TPlayerIni *AIni, QWidget *AParent) : TFormEx(AParent), FIni(AIni)
{
    setObjectName(QStringLiteral("MicDSPFrm"));
    setWindowTitle(QStringLiteral("DSP"));
    setMinimumSize(250, 200);
    auto *top = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(Panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    top->addWidget(Panel1, 1);
    auto *buttons = new QHBoxLayout;
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    top->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    DSPManager = std::make_unique<TDSPManager>(QStringLiteral("Mic"));
    DSPManager->SetDSPList(AIni ? AIni->GetMicDSPList() : nullptr);
    DSPManagerFr = new TDSPManagerFr(Panel1);
    DSPManagerFr->setObjectName(QStringLiteral("MicDSPManagerFrame"));
    pl->addWidget(DSPManagerFr);
    DSPManagerFr->UACCallback = [](QObject *) { return UAC::DSPPermissionCallback(); };
    const TSystemIni *sys = SystemIni();
    DSPManagerFr->FVSTUseTextUI = sys && sys->ScreenReaderMode && sys->ScreenReaderVSTTextUI;
    DSPManagerFr->SetDSPManager(DSPManager.get());
}

// Members are destroyed before the base class deletes child widgets, so the frame outlives
// DSPManager and must let go of it first.
TMicDSPFrm::~TMicDSPFrm() { DSPManagerFr->SetDSPManager(nullptr); }

void TMicDSPFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    ApplyFormSettings(this);
    TranslateForm(this, QStringLiteral("MicDSP.Captions"), false);
}

// QDialog calls this for both accept and reject, so edits are saved however the dialog is closed.
void TMicDSPFrm::done(int AResult)
{
    TFormEx::done(AResult);
    // The chains are attached anew and the changed list is kept.
    if (Audio)
        Audio->SetMainDSP();
    if (FIni)
        FIni->Save(true);
}

TMicDSPFrm *MicDSPFrm() { return GMicDSP.data(); }

// A second call returns the existing window and ignores its arguments. The channel is set before
// the chain starts.
TMicDSPFrm *CreateMicDSPWindow(TPlayerIni *AIni, uint32_t AMicMixer)
{
    VC_ASSERT_MAIN_THREAD();
    if (!GMicDSP) {
        GMicDSP = new TMicDSPFrm(AIni);
        GMicDSP->DSPManager->SetWorkChannel(AMicMixer);
        GMicDSP->DSPManager->StartAllDSPs();
    }
    return GMicDSP.data();
}

// Deleting null does nothing, so calling this without a window or twice is harmless.
void FreeMicDSPWindow() { delete GMicDSP.data(); }

bool ShowMicDSPDialog()
{
    if (!GMicDSP)
        return false;
    GMicDSP->exec();
    return true;
}
