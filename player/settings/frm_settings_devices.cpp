/*
 * Builds the captions for the stored output and input devices and runs the dialogs that change
 * them, one slot at a time. A click handler checks the slot number, hands the stored item to a
 * dialog, notes what the change affects, and then refreshes the captions. The refresh passes each
 * item to a label function, which looks up the item's index in the current device lists through a
 * callback. Building a caption also writes DisplayName into the item, so it is not a read-only
 * step.
 */
#include "player/settings/frm_settings_devices.h"

#include "player/settings/frm_devices.h"
#include "player/settings/frm_settings.h"

#include "audio/funcs_bass.h"
#include "core/systemini.h"

#include <QLabel>
#include <QRadioButton>

namespace vc {

QString OutputMethodShortName(int AMethod)
{
    switch (AMethod) {
    case DeviceMethodDirectSound: return QStringLiteral("ALSA");
    case DeviceMethodWasapi: return QStringLiteral("ALSA hw");
    case DeviceMethodAsio: return QStringLiteral("JACK");
    default: return QString();
    }
}

QString InputMethodShortName(int AMethod)
{
    // Value 3 has a name of its own on the input side; other values share the output names, so an
    // unknown method gives an empty string.
    return AMethod == 3 ? QStringLiteral("Mixer") : OutputMethodShortName(AMethod);
}

namespace {

// The name at AIndex of a list, or false when the list does not hold it.
bool ListName(const TSoundDeviceListsFunction &ALists, TSoundDeviceListKind AKind, int AIndex, QString &AName)
{
    // An unset callback counts as an empty list, so the lookup fails and AName keeps its old
    // value.
    const TSoundDeviceList list = ALists ? ALists(AKind) : TSoundDeviceList();
    if (AIndex < 0 || AIndex >= list.size())
        return false;
    AName = list[AIndex].Name;
    return true;
}

// The label of a device the library's list does not hold: the stored name stays beside
// "Error!", so that it does not read as the name of a device.
QString MissingDeviceLabel(const QString &AMethod, const TSoundDevice &AD)
{
    // The first name available wins: DeviceName2, then "Default" for a default device, then the
    // raw DeviceID.
    const QString name = !AD.DeviceName2.isEmpty() ? AD.DeviceName2
                         : AD.IsDefault()          ? QStringLiteral("Default")
                                                   : AD.DeviceID;
    // The three-argument form of arg() replaces all markers in one pass, so a "%1" inside a device
    // name is left as it is.
    return QStringLiteral("[%1] %2 \"%3\" is not present").arg(AMethod, AD.DisplayName, name);
}

} // namespace

QString OutputDeviceLabel(TOutputDevice &AD, int ASlot, const QString &ANoDevice, const TSoundDeviceListsFunction &ALists)
{
    const int idx = AD.GetDeviceIdx(ALists);
    // Index 0 of the main list is the library's no-sound device, whichever method reads it.
    bool noSound = false, missing = false;
    if (AD.Method == DeviceMethodDirectSound || AD.Method == DeviceMethodWasapi) {
        // The Wasapi list is read only for a mixer-type output with the Wasapi method and a
        // non-default device. Other combinations in this branch index the main output list.
        const bool mainList = AD.DevType != TOutputDevType::odMixer || AD.Method == DeviceMethodDirectSound
                              || AD.IsDefault();
        missing = !ListName(ALists, mainList ? TSoundDeviceListKind::Output : TSoundDeviceListKind::Wasapi, idx,
                            AD.DisplayName);
        if (missing)
            AD.DisplayName = QStringLiteral("Error!");
        noSound = mainList && idx == 0;
    } else if (AD.Method == DeviceMethodAsio) {
        ListName(ALists, TSoundDeviceListKind::Asio, idx, AD.DisplayName); // the name stays when it fails
    }
    // This test comes before the one for a missing device: with index 0 of the main list, slot 3
    // and up show the "no device" caption even if the list is empty, while slots 0 to 2 go on to
    // name the device or report it missing.
    if (AD.Method == DeviceMethodNone || (ASlot >= 3 && noSound))
        return ANoDevice;
    if (missing)
        return MissingDeviceLabel(OutputMethodShortName(AD.Method), AD);
    return QStringLiteral("[%1] %2").arg(OutputMethodShortName(AD.Method), AD.DisplayName);
}

QString InputDeviceLabel(TInputDevice &AD, const QString &ANoDevice, const TSoundDeviceListsFunction &ALists)
{
    // Returns before the index lookup, so an unused input keeps its DisplayName.
    if (AD.Method == DeviceMethodNone)
        return ANoDevice;
    const int idx = AD.GetDeviceIdx(ALists);
    if (AD.Method == DeviceMethodAsio) {
        ListName(ALists, TSoundDeviceListKind::Asio, idx, AD.DisplayName);
    } else {
        // Methods other than Asio and Wasapi, the "Mixer" one included, are looked up in the
        // recording list.
        const TSoundDeviceListKind kind =
            AD.Method == DeviceMethodWasapi ? TSoundDeviceListKind::Wasapi : TSoundDeviceListKind::Record;
        if (!ListName(ALists, kind, idx, AD.DisplayName)) {
            AD.DisplayName = QStringLiteral("Error!");
            return MissingDeviceLabel(InputMethodShortName(AD.Method), AD);
        }
    }
    return QStringLiteral("[%1] %2").arg(InputMethodShortName(AD.Method), AD.DisplayName);
}

} // namespace vc

namespace {

// The position in this array is the slot number, so the order must match that of the stored output
// list.
const char *const OutputLabels[] = {"lbMixerDev", "lbMonitorDev", "lbPrelistenDev", "lbJingleDev",
                                    "lbCartDev",  "lbAUX1Dev",    "lbAUX2Dev"};
const char *const InputLabels[] = {"lbMicBtnDev", "lbInput1Dev", "lbInput2Dev", "lbInput3Dev"};

} // namespace

void TfrmSettings::UpdateOutputDeviceLabels()
{
    TOutputDevicesList *l = FTargets.System ? FTargets.System->OutputDevice : nullptr;
    for (int i = 0; l && i < l->Count(); ++i) {
        // The label is built even for a slot without a widget, because the call also refreshes the
        // item's DisplayName.
        const QString text = vc::OutputDeviceLabel(*l->Items(i), i, sNoDevice->text(), DeviceLists);
        if (i < int(std::size(OutputLabels)))
            if (auto *label = Control<QLabel>(OutputLabels[i]))
                label->setText(text);
    }
}

void TfrmSettings::UpdateInputDeviceLabels()
{
    TInputDevicesList *l = FTargets.System ? FTargets.System->Inputs : nullptr;
    for (int i = 0; l && i < l->Count() && i < int(std::size(InputLabels)); ++i)
        if (auto *label = Control<QLabel>(InputLabels[i]))
            label->setText(vc::InputDeviceLabel(*l->Items(i), sNoDevice->text(), DeviceLists));
}

void TfrmSettings::btJinDevClick(int ASlot)
{
    TOutputDevicesList *l = FTargets.System ? FTargets.System->OutputDevice : nullptr;
    if (!l || ASlot < 0 || ASlot >= l->Count())
        return;
    TOutputDevice *d = l->Items(ASlot);
    // The pre-listen and AUX players play on a device of their own, never through a mixer.
    if (ASlot == 2 || ASlot == 5 || ASlot == 6)
        d->DevType = TOutputDevType::odRegular;
    {
        TDevicesFrm f(this);
        // Only slots 0 and 1 may be set to no device, and only they keep the Asio choice below.
        f.rbNoDevice->setEnabled(ASlot <= 1);
        // Its caption speaks of computers without a sound card: say what these slots take there.
        if (ASlot >= 2)
            f.rbNoDevice->setToolTip(QStringLiteral("This output always plays on a device. On a computer without a "
                                                    "sound card choose \"No sound\" in the device list."));
        if (ASlot >= 2)
            f.rbAsio->setEnabled(false);
        f.SetD(d);
        // The comparison binds tighter than the conditional, so OnDeviceDialog's own result
        // decides when it is set; otherwise the dialog has to be accepted.
        if (OnDeviceDialog ? OnDeviceDialog(f) : f.exec() == QDialog::Accepted) {
            if (ASlot != 2)
                RestartDevicesIdx.append(ASlot);
            // Slot 0 also sets the mixer's frequency, so the two must change together.
            if (ASlot == 0)
                FTargets.System->MixerFreq = d->SampleFreq;
        }
    }
    // Runs after a cancelled dialog too, since the item's type may have been changed above.
    UpdateOutputDeviceLabels();
}

void TfrmSettings::btMicInputClick(int ASlot)
{
    TInputDevicesList *l = FTargets.System ? FTargets.System->Inputs : nullptr;
    if (!l || ASlot < 0 || ASlot >= l->Count())
        return;
    {
        TInputDevicesFrm f(this);
        f.rbNotUsed->setEnabled(true);
        f.SetD(l->Items(ASlot));
        // Accepting the dialog marks the inputs as changed, whichever slot was edited.
        if (f.exec() == QDialog::Accepted)
            FInputChanged = true;
    }
    UpdateInputDeviceLabels();
}
