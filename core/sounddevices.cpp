/*
 * Turns the method, identifier and name stored in a slot into the device's present index.
 * GetDeviceIdx without arguments copies the process-wide list function and passes it to the
 * overload, which chooses a lookup by method, slot type and default identifier. The lookups settle
 * the fixed numbers themselves and leave the rest to ScanDeviceList, each with its own not-found
 * value.
 */
#include "core/sounddevices.h"

#include <QMutex>

namespace {

QMutex gListsLock;
// Built on first use, so it is ready even for a caller that runs during static initialisation.
// Callers hold gListsLock while they use the reference.
vc::TSoundDeviceListsFunction &Lists()
{
    static vc::TSoundDeviceListsFunction f;
    return f;
}

vc::TSoundDeviceList ListOf(const vc::TSoundDeviceListsFunction &ALists, vc::TSoundDeviceListKind AKind)
{
    return ALists ? ALists(AKind) : vc::TSoundDeviceList();
}

} // namespace

namespace vc {

void SetSoundDeviceListsFunction(TSoundDeviceListsFunction AFunction)
{
    QMutexLocker l(&gListsLock);
    Lists() = std::move(AFunction);
}

bool HasSoundDeviceListsFunction()
{
    QMutexLocker l(&gListsLock);
    return bool(Lists());
}

int DeviceMatchScore(const TSoundDeviceInfo &ADevice, const QString &ADeviceID, const QString &ADeviceName)
{
    // Two empty texts are no evidence that a device is the one stored.
    const bool id = !ADeviceID.isEmpty() && ADeviceID.compare(ADevice.Id, Qt::CaseInsensitive) == 0;
    const bool name = !ADeviceName.isEmpty() && ADeviceName.compare(ADevice.Name, Qt::CaseInsensitive) == 0;
    // The weights keep the four outcomes distinct and rank a name match (2) above an identifier
    // match (1).
    return (name ? 2 : 0) + (id ? 1 : 0);
}

int ScanDeviceList(const TSoundDeviceList &AList, const QString &ADeviceID, const QString &ADeviceName,
                   int ANotFound, const std::function<bool(const TSoundDeviceInfo &)> &ASkip)
{
    // The name outweighs the identifier: identifiers of hardware can move to another
    // device when cards are added, names say what the user chose.
    int candidate = -1;
    int candidateScore = 0;
    for (int i = 0; i < AList.size(); ++i) {
        const TSoundDeviceInfo &d = AList[i];
        if (ASkip && ASkip(d))
            continue;
        const int score = DeviceMatchScore(d, ADeviceID, ADeviceName);
        if (score == 3)
            return i;
        // A later name match replaces an earlier candidate: scores 1, 2, 0, 2 give index 3. An
        // identifier match counts just while there is no candidate, so 1, 0, 1 gives index 0.
        if (score == 2) {
            candidate = i;
            candidateScore = 2;
        } else if (score == 1 && candidate < 0) {
            candidate = i;
            candidateScore = 1;
        }
    }
    return candidateScore > 0 ? candidate : ANotFound;
}

} // namespace vc

bool TSoundDevice::IsNoSound() const
{
    // The ":decode" identifier means no sound under method 0 alone.
    return Method == vc::DeviceMethodNone || (Method == vc::DeviceMethodDirectSound && DeviceID == DecodeDeviceID);
}

int TSoundDevice::GetDeviceIdx() const
{
    // Copied under the lock and called after it, so a list function that is slow or sets a new one
    // does not block on gListsLock.
    vc::TSoundDeviceListsFunction f;
    {
        QMutexLocker l(&gListsLock);
        f = Lists();
    }
    return GetDeviceIdx(f);
}

int TSoundDevice::GetDeviceIdx(const vc::TSoundDeviceListsFunction &ALists) const
{
    // Checked before the default test, so here ":default" is matched like any other identifier.
    if (Method == vc::DeviceMethodAsio)
        return vc::ScanDeviceList(ListOf(ALists, vc::TSoundDeviceListKind::Asio), DeviceID, DeviceName2,
                                  NotFoundOutput);
    if (Method != vc::DeviceMethodDirectSound && Method != vc::DeviceMethodWasapi)
        return -1;
    // Regular and unused slots, and the system default, always go through the library's
    // own device list; only mixer slots of method 1 open hardware devices directly.
    if (DevType == TOutputDevType::odRegular || DevType == TOutputDevType::odNotUsed ||
        Method == vc::DeviceMethodDirectSound || IsDefault())
        return DirectSoundLookup(ALists);
    // Left are mixer-type items of method 1 with a chosen device. DevType starts as odMixer, so
    // inputs come here too unless it was changed.
    return WasapiLookup(ALists);
}

int TSoundDevice::DirectSoundLookup(const vc::TSoundDeviceListsFunction &ALists) const
{
    if (IsInput()) {
        if (IsDefault())
            return 0;
        return vc::ScanDeviceList(ListOf(ALists, vc::TSoundDeviceListKind::Record), DeviceID, DeviceName2,
                                  NotFoundDirectSoundInput);
    }
    if (IsDefault())
        return 1; // the first real output; 0 is the no-sound device
    if (DeviceID == DecodeDeviceID)
        return 0;
    return vc::ScanDeviceList(ListOf(ALists, vc::TSoundDeviceListKind::Output), DeviceID, DeviceName2,
                              NotFoundOutput);
}

int TSoundDevice::WasapiLookup(const vc::TSoundDeviceListsFunction &ALists) const
{
    const bool input = IsInput();
    const auto skip = [input](const vc::TSoundDeviceInfo &d) {
        const bool disabled = !(d.Flags & vc::SoundDeviceEnabled) || (d.Flags & vc::SoundDeviceDisabled);
        const bool isInput = (d.Flags & vc::SoundDeviceInput) != 0;
        // Flags 0x11 (enabled, input) pass for an input and are skipped for an output; 0x19 adds
        // loopback and 0x41 has the disabled bit beside the enabled one, so both are skipped
        // either way.
        return disabled || (d.Flags & vc::SoundDeviceLoopback) || isInput != input;
    };
    return vc::ScanDeviceList(ListOf(ALists, vc::TSoundDeviceListKind::Wasapi), DeviceID, DeviceName2,
                              input ? NotFoundWasapiInput : NotFoundOutput, skip);
}
