/*
 * Fills the hooks of AdsWindowHooks with functions that open the export, settings and pre-listen
 * windows, so that code holding just the hooks can open them.
 */
#include "spotwright/ui/sw_composition.h"

#include "spotwright/ui/frm_adsexport.h"
#include "spotwright/ui/frm_adsmain.h"
#include "spotwright/ui/frm_adssettings.h"
#include "spotwright/ui/frm_prelistenblock.h"
#include "spotwright/ui/sw_windowhooks.h"

#include <QDialog>
#include <QPointer>

namespace vc::sw {

namespace {

// The export's way back to the main window: a completed export leaves nothing to ask
// about at close.
class TMainWindowExportHost : public IAdsExportHost
{
public:
    explicit TMainWindowExportHost(QWidget *AOwner) : FForm(qobject_cast<TAdsMainFrm *>(AOwner)) {}
    void ResetChanged() override
    {
        // Null when the owner was of another class or the window has since been destroyed.
        if (FForm)
            FForm->ResetChanged();
    }

private:
    QPointer<TAdsMainFrm> FForm;
};

} // namespace

void ComposeAdsWindows()
{
    TAdsWindowHooks &h = AdsWindowHooks();
    h.ShowExportDialog = [](QWidget *AOwner) {
        // Lives in this call, so the dialog may use it until ShowExportDialog returns and no
        // longer.
        TMainWindowExportHost host(AOwner);
        ::ShowExportDialog(AOwner, &host);
    };
    h.ShowSettingsDialog = [](QWidget *AOwner, int APage) {
        return ShowAdsSettingsDialog(AOwner, APage) == QDialog::Accepted;
    };
    h.ShowBlockPrelisten = [](QWidget *AOwner, const QStringList &AFiles) {
        // With an owner of another class, null is passed on as the audio engine.
        auto *form = qobject_cast<TAdsMainFrm *>(AOwner);
        ::ShowPrelistenBlock(AFiles, form ? form->Audio() : nullptr, AOwner);
    };
}

} // namespace vc::sw
