#pragma once
// The device labels of the options dialog's Playback and Recording cards: "[method] name"
// from the audio library's current lists, "Error!" for a device the list does not hold,
// the "No device" caption for none (and, on the jingles, cart wall and AUX slots, for the
// no-sound device).
#include "core/sounddevices.h"

#include <QString>

namespace vc {

// Short names of the stored methods on this system.
QString OutputMethodShortName(int AMethod);
QString InputMethodShortName(int AMethod);
// The label of output slot ASlot; the display name is kept in the item.
QString OutputDeviceLabel(TOutputDevice &AD, int ASlot, const QString &ANoDevice, const TSoundDeviceListsFunction &ALists);
QString InputDeviceLabel(TInputDevice &AD, const QString &ANoDevice, const TSoundDeviceListsFunction &ALists);

} // namespace vc
