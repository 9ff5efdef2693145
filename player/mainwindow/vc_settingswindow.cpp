/*
 * Opens the options, crossfade and automatic-intro dialogs for the main window and leads the
 * changes made in the options back into the running player. OpenSettingsWindow lets the dialog
 * work on the live settings objects, and after OK ApplySettingsAfterOk turns the dialog's flags
 * into the input of RunSettingsApplySteps. ConnectSettingsWindow installs the callbacks through
 * which the settings code and the pre-listen window reach the main window.
 */
#include "player/mainwindow/vc_settingswindow.h"

#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/exception.h"
#include "core/sysutils.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_settingsapply.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/vc_uac.h"
#include "player/settings/frm_autointro.h"
#include "player/settings/frm_crossfades.h"
#include "player/settings/frm_settings.h"
#include "player/settings/settings_apply.h"
#include "player/station/vc_station.h"

#include <QPointer>
#include <QToolButton>
#include <memory>

namespace vc {

bool OpenSettingsWindow(TForm1 &AForm, int ACatIdx, int ACatSubIdx)
{
    if (!UAC::HasPerm(ucSettings, true))
        return false;
    IProgramSettings &settings = AForm.Station().Settings();
    TSettingsTargets targets;
    targets.Player = &settings.Player();
    targets.System = &settings.System();
    targets.Profile = settings.LoadedProfile();
    std::unique_ptr<TfrmSettings> dialog;
    try {
        // Creating the form can throw; the user then sees the message and the caller gets false,
        // as after a cancel.
        dialog.reset(CreateSettingsForm(&AForm, targets));
    } catch (const Exception &e) {
        MyMessageBox(e.Message(), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    dialog->ItemSel = ACatIdx;
    dialog->ItemSelSub = ACatSubIdx;
    // A copy taken before the dialog runs, because the dialog is given the profile itself.
    // Comparing after OK shows whether the style differs, which the dialog has no flag for.
    const QString buttonStyle = targets.Profile->PlaybackButtonStyle;
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // The dialog must still exist here, since its change flags are read from it.
    ApplySettingsAfterOk(AForm, *dialog, targets.Profile->PlaybackButtonStyle != buttonStyle);
    return true;
}

void ApplySettingsAfterOk(TForm1 &AForm, TfrmSettings &ADialog, bool AButtonStyleChanged)
{
    TSettingsChangeFlags flags;
    flags.NeedReinitDtmf = ADialog.NeedReinitDtmf;
    flags.EncoderSrcChanged = ADialog.EncoderSrcChanged;
    flags.FInputChanged = ADialog.FInputChanged;
    flags.EncoderTitleFormatChanged = ADialog.EncoderTitleFormatChanged;
    flags.PlaylistTitleFormatChanged = ADialog.PlaylistTitleFormatChanged;
    flags.PlaybackButtonStyleChanged = AButtonStyleChanged;
    // The temporary target lives until the end of this full expression, so it outlasts all the
    // steps.
    RunSettingsApplySteps(*MakeWindowSettingsTarget(AForm), flags);
}

void ShowCrossfadesWindow(TForm1 &AForm)
{
    TCrossfadeHooks h;
    // The crossfade dialog is modeless, so its callback holds a guarded pointer and does nothing
    // once the main window is gone.
    h.OpenSettings = [form = QPointer<TForm1>(&AForm)](int ACat, int ASub) {
        if (form)
            OpenSettingsWindow(*form, ACat, ASub);
    };
    h.ProfileChanged = [] { MarkProfileChanged(); };
    ShowCrossfadesDialog(&AForm, Profile(), std::move(h));
}

void ShowAutoIntroWindow(TForm1 &AForm) { ShowAutoIntroDialog(&AForm, Profile(), ProfileFileName()); }

void ConnectSettingsWindow(TForm1 &AForm)
{
    // The outputs the options' OK re-opened take the slider's volume again; the taskbar
    // button follows the option at once.
    SettingsApplyHooks().SetOutputVolumes = [form = QPointer<TForm1>(&AForm)] {
        if (form)
            form->tbVolPosChange();
    };
    SettingsApplyHooks().ApplyTaskbarButton = [form = QPointer<TForm1>(&AForm)] {
        if (form)
            form->ApplyTaskbarButton();
    };
    // Clicks the microphone button and returns the state it has afterwards, which need not be the
    // opposite of the one before; false when the window no longer exists.
    SettingsApplyHooks().ToggleMicPreview = [form = QPointer<TForm1>(&AForm)] {
        if (!form)
            return false;
        form->MicBtnClick();
        return form->MicBtn->isChecked();
    };
    // Opens row 2 of the settings tree; -1 selects the row itself rather than a sub-category.
    SetPrelistenOpenSettingsHandler([form = QPointer<TForm1>(&AForm)] {
        if (form)
            OpenSettingsWindow(*form, 2, -1);
    });
}

} // namespace vc
