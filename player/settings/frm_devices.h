#pragma once
// The output and input device dialogs: one device item of the system settings, chosen from
// the audio library's current lists and changed only by "OK". The stored method numbers
// keep their places with this system's meanings (0 ALSA default and plug devices, 1 ALSA
// hardware devices, 2 JACK, -1 none); the buttons are captioned so.
//
// A stored device that is not in the current list shows no entry; "OK" then keeps its
// identifier and name, so a device unplugged for a moment is not forgotten.
#include "controls/formbase.h"

#include <QList>
#include <QStringList>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TInputDevice;
class TOutputDevice;
class TSoundDevice;
class TSuComboBox;
class TSuNumberBox;

namespace vc {
// The channel entries of a JACK driver ("[n]: name"), outputs or inputs; empty when the
// driver cannot be opened.
QStringList JackChannelEntries(int ADriver, bool AInput);
// The speaker values of the speaker buttons, in button order (Default first).
constexpr std::array<unsigned, 5> SpeakerValues = {0, 0x1000000, 0x2000000, 0x4000000, 0x3000000};
} // namespace vc

namespace vc {
// What the output and the input dialog share: the device box with its identifiers, the
// channel boxes (Delete empties the right one), storing the chosen entry, the translation.
class TDeviceFormBase : public TFormEx
{
    Q_OBJECT
public:
    explicit TDeviceFormBase(QWidget *AParent = nullptr);

    QStringList DeviceIds; // parallel to cbDevice: the identifier of each entry
    TSuComboBox *cbDevice = nullptr, *cbLeft = nullptr, *cbRight = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    // The stored device shown as not present (no entry chosen).
    void ShowMissing(const TSoundDevice &AD);
    // The chosen entry into the device; with none chosen and the method as loaded, the
    // stored identifier and name are kept.
    void StoreEntry(TSoundDevice &AD, int AMethod) const;
    void StoreChannels(TSoundDevice &AD) const;
    // The stored channel pair into the boxes.
    void LoadChannels(const TSoundDevice &AD);

    int FLoadedMethod = -2;

private:
    bool FShown = false;
};
} // namespace vc

class TDevicesFrm : public vc::TDeviceFormBase
{
    Q_OBJECT
public:
    explicit TDevicesFrm(QWidget *AParent = nullptr);

    TOutputDevice *D() const { return FD; }
    // Loads the controls from the device (the method's list is read anew).
    void SetD(TOutputDevice *AValue);
    // Stores the controls into the device; false (nothing stored, the box named) when the
    // sample rate is not a whole number of hertz.
    bool StoreDevice();
    // The method whose button is down (-1 none).
    int Method() const;
    void SetMethod(int AMethod);

    QList<int> DeviceObjects;    // parallel to cbDevice: the device number (-1 "Default")

    QRadioButton *rbDirectSound, *rbWasapi, *rbAsio, *rbNoDevice;
    QLabel *lbDevice;
    QStackedWidget *pcCards;
    QWidget *tsBuffer, *tsChannels, *tsEmpty;
    QLabel *lbBuffer, *lbRate, *lbLeft, *lbRight;
    TSuNumberBox *nbBuffer;
    TSuComboBox *cbRate;
    QGroupBox *gbSpeakers;
    std::array<QRadioButton *, 5> rbSpeakers{};
    QCheckBox *cbEventDriven, *cbExclusive;
    QPushButton *btAsioCP, *btVac, *btOK, *btCancel;

private:
    void MethodClicked();
    void DeviceChanged();
    void LoadDevice();
    void FillList(const QStringList &ANames, const QStringList &AIds, const QList<int> &AObjects);

    TOutputDevice *FD = nullptr;
};

class TInputDevicesFrm : public vc::TDeviceFormBase
{
    Q_OBJECT
public:
    explicit TInputDevicesFrm(QWidget *AParent = nullptr);

    TInputDevice *D() const { return FD; }
    void SetD(TInputDevice *AValue);
    void StoreDevice();
    // The form's default interface font.
    void DoInitSecondaryForm();

    int API = -1; // the chosen method

    QRadioButton *rbAsio, *rbWasapi, *rbDirectSound, *rbNotUsed;
    QLabel *lbDevice, *lbLeft, *lbRight;
    QStackedWidget *pcCards;
    QWidget *tsOptions, *tsChannels, *tsEmpty;
    QCheckBox *cbStereo, *cbEventDriven, *cbKeepAlive;
    QPushButton *btOK, *btCancel;

    // The left channel's rule: an even entry puts the right box on the next one.
    void LeftChanged();

private:
    void MethodClicked(int AApi);
    void DeviceChanged();
    void LoadDevice();

    TInputDevice *FD = nullptr;
};
