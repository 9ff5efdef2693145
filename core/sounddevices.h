#pragma once
// The sound devices of the output slots and inputs, as the system settings store them.
// Device numbers change when hardware comes and goes, so a slot keeps how its device was
// chosen (method, type), the device's identifier and its name; GetDeviceIdx finds the
// device's current number in the audio library's list for that method.
//
// The stored method numbers stay as the files have them; on this system they mean:
//   0 (DirectSound)  the library's own lists: ALSA "default" and plug devices, which
//                    include PulseAudio and PipeWire; output 0 is the no-sound device
//   1 (WASAPI)       ALSA hardware devices of both directions in one list
//   2 (ASIO)         JACK clients
//  -1 none; -2 (the first input) and 3 (inputs) have no device list.
//
// Core does not know the audio library: the library's users hand the current lists in as
// plain data (TSoundDeviceInfo), once for the process or per call.
#include "core/settingsstore.h"

#include <QList>
#include <QString>
#include <functional>

namespace vc {

// Stored method numbers.
constexpr int DeviceMethodNone = -1;
constexpr int DeviceMethodDirectSound = 0;
constexpr int DeviceMethodWasapi = 1;
constexpr int DeviceMethodAsio = 2;

// Flags of a listed device: the same bits as the audio library's device information.
constexpr quint32 SoundDeviceEnabled = 0x01;
constexpr quint32 SoundDeviceDefault = 0x02;
constexpr quint32 SoundDeviceLoopback = 0x08;
constexpr quint32 SoundDeviceInput = 0x10;
constexpr quint32 SoundDeviceDisabled = 0x40;

// One device of a list, at its current number (its index in the list).
struct TSoundDeviceInfo
{
    QString Name;
    QString Id; // the library's driver or identifier text
    quint32 Flags = SoundDeviceEnabled;
};
using TSoundDeviceList = QList<TSoundDeviceInfo>;

// The lists of the library's device-info calls.
enum class TSoundDeviceListKind {
    Output, // outputs of method 0; index 0 is the no-sound device
    Record, // inputs of method 0
    Wasapi, // devices of method 1, both directions
    Asio    // drivers of method 2
};

// Gives the current list of a kind; called only for the list a lookup needs.
using TSoundDeviceListsFunction = std::function<TSoundDeviceList(TSoundDeviceListKind)>;

// The lists GetDeviceIdx() uses when none are passed (set by the audio engine at start-up;
// without it every list is empty).
void SetSoundDeviceListsFunction(TSoundDeviceListsFunction AFunction);
bool HasSoundDeviceListsFunction();

// 3 when both the identifier and the name match (without regard to case), 2 the name
// only, 1 the identifier only, 0 neither. An empty stored text matches nothing.
int DeviceMatchScore(const TSoundDeviceInfo &ADevice, const QString &ADeviceID, const QString &ADeviceName);

// The first device scoring 3; else the last scoring 2; else the first scoring 1; else
// ANotFound. ASkip leaves devices out without changing the numbers of the others.
int ScanDeviceList(const TSoundDeviceList &AList, const QString &ADeviceID, const QString &ADeviceName,
                   int ANotFound, const std::function<bool(const TSoundDeviceInfo &)> &ASkip = {});

} // namespace vc

// One device of an output slot or an input (the base of both).
class TSoundDevice : public TCollectionItem
{
    Q_OBJECT
public:
    // How an output slot is served: through the player's mixer, as a plain output, or not.
    enum class TOutputDevType { odMixer, odRegular, odNotUsed };
    Q_ENUM(TOutputDevType)

    // GetDeviceIdx results for a device that is not in its list.
    static constexpr int NotFoundOutput = -1;
    static constexpr int NotFoundDirectSoundInput = -2;
    static constexpr int NotFoundWasapiInput = -3;

private:
    Q_CLASSINFO("default:Chan1", "0")
    Q_CLASSINFO("default:Chan2", "0")
    Q_CLASSINFO("default:EventDriven", "False")
    Q_PROPERTY(TOutputDevType DevType MEMBER DevType)
    Q_PROPERTY(int Method MEMBER Method)
    Q_PROPERTY(QString DeviceID MEMBER DeviceID)
    Q_PROPERTY(QString DeviceName2 MEMBER DeviceName2)
    Q_PROPERTY(int Chan1 MEMBER Chan1)
    Q_PROPERTY(int Chan2 MEMBER Chan2)
    Q_PROPERTY(QString Chan1Name MEMBER Chan1Name)
    Q_PROPERTY(QString Chan2Name MEMBER Chan2Name)
    Q_PROPERTY(bool EventDriven MEMBER EventDriven)

public:
    static inline const QString DefaultDeviceID = QStringLiteral(":default");
    static inline const QString DecodeDeviceID = QStringLiteral(":decode");

    explicit TSoundDevice(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    TOutputDevType DevType = TOutputDevType::odMixer;
    int Method = 0; // see the top of this file
    QString DeviceID;    // identifier, ":default" (system default) or ":decode" (no sound card)
    QString DeviceName2; // device name
    int Chan1 = 0;
    int Chan2 = 0;
    QString Chan1Name;
    QString Chan2Name;
    bool EventDriven = false;
    QString DisplayName; // not stored

    // Outputs and inputs look in different lists.
    virtual bool IsInput() const { return false; }

    bool IsDefault() const { return DeviceID == DefaultDeviceID; }
    bool GetIsDefault() const { return IsDefault(); }
    // Makes the item use the system's default device.
    void SetIsDefault() { DeviceID = DefaultDeviceID; }
    bool IsNoSound() const;
    bool GetIsNoSound() const { return IsNoSound(); }

    // The device's current number in the list of its method (see GetDeviceIdx below), from
    // the process-wide lists.
    int GetDeviceIdx() const;
    int DeviceIdx() const { return GetDeviceIdx(); }
    // The same from the lists given: DirectSound outputs ":default" 1 and ":decode" 0,
    // inputs ":default" 0; not found -1 (outputs, ASIO), -2 (inputs of method 0) or -3
    // (inputs of method 1); -1 for methods without a list.
    int GetDeviceIdx(const vc::TSoundDeviceListsFunction &ALists) const;

private:
    int DirectSoundLookup(const vc::TSoundDeviceListsFunction &ALists) const;
    int WasapiLookup(const vc::TSoundDeviceListsFunction &ALists) const;
};
using TOutputDevType = TSoundDevice::TOutputDevType;

// An output slot.
class TOutputDevice : public TSoundDevice
{
    Q_OBJECT
    Q_CLASSINFO("default:Speakers", "0")
    Q_CLASSINFO("default:Exclusive", "False")
    Q_PROPERTY(int SampleFreq MEMBER SampleFreq)
    Q_PROPERTY(uint Speakers MEMBER Speakers)
    Q_PROPERTY(int BufSize MEMBER BufSize)
    Q_PROPERTY(bool Exclusive MEMBER Exclusive)

public:
    explicit TOutputDevice(TCollection *ACollection = nullptr) : TSoundDevice(ACollection) {}

    int SampleFreq = 48000; // Hz
    uint Speakers = 0;      // speaker assignment flags of the library
    int BufSize = 500;      // ms
    bool Exclusive = false; // WASAPI exclusive mode

    // The device in use before the last change (written by the audio engine; closing a
    // slot uses these, not what the settings say now).
    int PrvMethod = -1;
    int PrvDeviceIdx = -1;
    TOutputDevType PrvDevType = TOutputDevType::odMixer;
    QString PrvDeviceID;
    int PrvChan1 = -1;
    int PrvChan2 = -1;

    bool IsInput() const override { return false; }
};

// An input slot.
class TInputDevice : public TSoundDevice
{
    Q_OBJECT
    Q_PROPERTY(int MixerSrc MEMBER MixerSrc)
    Q_PROPERTY(bool Stereo MEMBER Stereo)
    Q_PROPERTY(bool KeepAlive MEMBER KeepAlive)

public:
    explicit TInputDevice(TCollection *ACollection = nullptr) : TSoundDevice(ACollection) { Method = -1; }

    int MixerSrc = 0; // mixer source index of the input
    bool Stereo = false;
    bool KeepAlive = false;

    bool IsInput() const override { return true; }
};

class TOutputDevicesList : public TCollectionOf<TOutputDevice>
{
    Q_OBJECT
public:
    using TCollectionOf<TOutputDevice>::TCollectionOf;
};

class TInputDevicesList : public TCollectionOf<TInputDevice>
{
    Q_OBJECT
public:
    using TCollectionOf<TInputDevice>::TCollectionOf;
};
