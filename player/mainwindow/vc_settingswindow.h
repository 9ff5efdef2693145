#pragma once
// The main window opens the options dialog: from its menu and buttons, the microphone
// menu, the gap killer button and the pre-listen window's device question; and the
// crossfade and automatic-intro dialogs.
class TForm1;
class TfrmSettings;

namespace vc {

// Opens the dialog at a tree row (ACatIdx) or one of its sub-categories (ACatSubIdx, -1 for
// the row itself) when the user holds the settings right; after OK the changed settings
// are taken over (ApplySettingsAfterOk). False when it was not opened or cancelled.
bool OpenSettingsWindow(TForm1 &AForm, int ACatIdx, int ACatSubIdx);
// What the main window does after OK: the running player takes the settings over in the
// order of RunSettingsApplySteps, led by the dialog's change flags.
void ApplySettingsAfterOk(TForm1 &AForm, TfrmSettings &ADialog, bool AButtonStyleChanged);
// The one modeless crossfade dialog on the profile: its buttons open the options dialog,
// its close marks the profile changed.
void ShowCrossfadesWindow(TForm1 &AForm);
// The modal automatic-intro rule list; its close writes the current profile file.
void ShowAutoIntroWindow(TForm1 &AForm);
// What the options' OK and the pre-listen window reach of the main window (part of
// ComposeMainWindow).
void ConnectSettingsWindow(TForm1 &AForm);

} // namespace vc
