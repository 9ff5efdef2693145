/*
 * Two dialogs for choosing a sound device, one for outputs and one for inputs, over a shared base
 * that handles missing devices and channel pairs. SetD takes the device record and loads it: the
 * method fills the device list, the device fills the JACK channel lists, and the stored values go
 * in last, because each earlier step resets what comes after it. Nothing is written to the record
 * until OK calls StoreDevice. The combo box rows and DeviceIds run in parallel, and in the output
 * dialog DeviceObjects does too, holding each row's index in the library's list.
 */
#include "player/settings/frm_devices.h"

#include "audio/funcs_bass.h"
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "core/sounddevices.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "player/settings/frm_vac.h"
#include "platform/audiolib/audiolib.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString GDeviceSection = QStringLiteral("Device.Captions");

// The method buttons' captions: what the stored numbers mean here.
const QString GCapDefault = QStringLiteral("ALSA (default and plug devices)");
const QString GCapHardware = QStringLiteral("ALSA hardware devices");
const QString GCapJack = QStringLiteral("JACK");

// Suggestions only: the box is editable, and StoreDevice takes any positive whole number.
const QStringList GRates = {QStringLiteral("22050"), QStringLiteral("44100"), QStringLiteral("48000"),
                            QStringLiteral("88200"), QStringLiteral("96000"), QStringLiteral("176400"),
                            QStringLiteral("192000")};

QRadioButton *Radio(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *r = new QRadioButton(AText, AParent);
    r->setObjectName(QLatin1String(AName));
    return r;
}

QCheckBox *Check(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *c = new QCheckBox(AText, AParent);
    c->setObjectName(QLatin1String(AName));
    return c;
}

QLabel *Label(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *l = new QLabel(AText, AParent);
    l->setObjectName(QLatin1String(AName));
    return l;
}

// A combo box named by its label.
TSuComboBox *Combo(QWidget *AParent, const char *AName, QLabel *ALabel)
{
    auto *c = new TSuComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->SetAssociateLabel(ALabel);
    // Makes the label's shortcut key move the focus to the box.
    ALabel->setBuddy(c);
    return c;
}

QPushButton *Button(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *b = new QPushButton(AText, AParent);
    b->setObjectName(QLatin1String(AName));
    return b;
}

} // namespace

namespace vc {

// Lists a driver's channels as "[0]: name", counted from 0. The callers put the result into the
// left and right boxes, whose positions are then stored as the channels. A negative driver, or one
// that cannot be opened, gives an empty list.
QStringList JackChannelEntries(int ADriver, bool AInput)
{
    QStringList r;
    if (ADriver < 0)
        return r;
    // The driver may be open already (the running engine plays on it): then it is only read.
    const bool opened = BASS_ASIO_Init(ADriver, 0) == TRUE;
    // Any error other than "already open" means there is nothing to read.
    if (!opened && BASS_ASIO_ErrorGetCode() != BASS_ERROR_ALREADY)
        return r;
    BASS_ASIO_INFO info{};
    if (BASS_ASIO_GetInfo(&info)) {
        const DWORD count = AInput ? info.inputs : info.outputs;
        for (DWORD i = 0; i < count; ++i) {
            BASS_ASIO_CHANNELINFO ci{};
            if (BASS_ASIO_ChannelGetInfo(AInput ? TRUE : FALSE, i, &ci))
                r << QStringLiteral("[%1]: %2").arg(i).arg(QString::fromUtf8(ci.name));
        }
    }
    // Only a driver opened here is closed again; freeing one that was open before would cut off
    // the engine playing on it.
    if (opened)
        BASS_ASIO_Free();
    return r;
}

} // namespace vc

// ---- shared ---------------------------------------------------------------------------

namespace vc {

TDeviceFormBase::TDeviceFormBase(QWidget *AParent) : TFormEx(AParent) {}

bool TDeviceFormBase::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // the Delete key empties the right channel box (no right channel)
    if (AWatched == cbRight && AEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        cbRight->setCurrentIndex(-1);
        // The key is used up here, so the box does not handle it as well.
        return true;
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

// Translation and form settings are applied at the first show only, when the derived constructors
// have made all the controls.
void TDeviceFormBase::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, GDeviceSection, false);
    ApplyFormSettings(this);
}

// With no row selected the combo box shows its placeholder, so the user sees which device is
// stored although it is not in the list. The ID stands in when no name was stored. A record
// without an ID leaves the box blank.
void TDeviceFormBase::ShowMissing(const TSoundDevice &AD)
{
    cbDevice->setCurrentIndex(-1);
    if (!AD.DeviceID.isEmpty())
        cbDevice->setPlaceholderText(
            QStringLiteral("%1 (not present)").arg(AD.DeviceName2.isEmpty() ? AD.DeviceID : AD.DeviceName2));
}

// Without a selected row the result depends on the method. If it is the one the record was loaded
// with, an unplugged card keeps its ID and name, even if the user looked at another method in
// between. Under a different method the old ID would mean nothing, so all three fields are
// emptied. The comparison uses FLoadedMethod, so it does not matter whether the caller has set the
// record's Method yet.
void TDeviceFormBase::StoreEntry(TSoundDevice &AD, int AMethod) const
{
    const int entry = cbDevice->currentIndex();
    if (entry >= 0) {
        AD.DeviceID = DeviceIds.value(entry);
        AD.DisplayName = AD.DeviceName2 = cbDevice->currentText();
    } else if (AMethod == FLoadedMethod) {
        AD.DisplayName = AD.DeviceName2; // the stored device is not present now: kept
    } else {
        AD.DeviceID.clear();
        AD.DisplayName.clear();
        AD.DeviceName2.clear();
    }
}

// The channels are positions in the boxes counted from 0, with -1 for none, which is what the
// Delete key gives on the right.
void TDeviceFormBase::StoreChannels(TSoundDevice &AD) const
{
    AD.Chan1 = cbLeft->currentIndex();
    AD.Chan2 = cbRight->currentIndex();
    AD.Chan1Name = cbLeft->currentText();
    AD.Chan2Name = cbRight->currentText();
}

// Expects the channel lists to be filled for the device already. A stored channel past the end of
// the list, such as 6 with four entries, selects nothing. Blocking the left box keeps the input
// dialog's LeftChanged from picking a right channel; the right one comes from the record.
void TDeviceFormBase::LoadChannels(const TSoundDevice &AD)
{
    const QSignalBlocker b(cbLeft); // the stored pair as it is
    cbLeft->setCurrentIndex(AD.Chan1 < cbLeft->count() ? AD.Chan1 : -1);
    cbRight->setCurrentIndex(AD.Chan2 < cbRight->count() ? AD.Chan2 : -1);
}

} // namespace vc

// ---- output device ---------------------------------------------------------------------

TDevicesFrm::TDevicesFrm(QWidget *AParent) : TDeviceFormBase(AParent)
{
    setObjectName(QStringLiteral("DevicesFrm"));
    setWindowTitle(QStringLiteral("Device"));

    auto *methods = new QGroupBox(QStringLiteral("Method"), this);
    methods->setObjectName(QStringLiteral("gbMethod"));
    rbDirectSound = Radio(methods, "rbDirectSound", GCapDefault);
    rbWasapi = Radio(methods, "rbWasapi", GCapHardware);
    rbAsio = Radio(methods, "rbAsio", GCapJack);
    rbNoDevice = Radio(methods, "rbNoDevice", QStringLiteral("No Device (may be used on computers with no sound card)"));
    rbNoDevice->setEnabled(false); // the caller enables it for the slots that may go without
    auto *ml = new QVBoxLayout(methods);
    auto *methodGroup = new QButtonGroup(this);
    for (QRadioButton *r : {rbDirectSound, rbWasapi, rbAsio, rbNoDevice}) {
        ml->addWidget(r);
        methodGroup->addButton(r);
        // The clicked signal comes from the user only, not from setChecked, which is why SetMethod
        // calls MethodClicked itself.
        connect(r, &QRadioButton::clicked, this, [this] { MethodClicked(); });
    }

    lbDevice = Label(this, "lbDevice", QStringLiteral("Device:"));
    cbDevice = Combo(this, "cbDevice", lbDevice);
    // Unlike clicked, this signal also comes when code changes the row; LoadDevice relies on it to
    // fill the channel lists.
    connect(cbDevice, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(); });
    lbRate = Label(this, "lbRate", QStringLiteral("Sample rate:"));
    cbRate = Combo(this, "cbRate", lbRate);
    cbRate->setEditable(true);
    cbRate->addItems(GRates);

    pcCards = new QStackedWidget(this);
    pcCards->setObjectName(QStringLiteral("pcCards"));
    tsBuffer = new QWidget(pcCards);
    tsBuffer->setObjectName(QStringLiteral("tsBuffer"));
    tsChannels = new QWidget(pcCards);
    tsChannels->setObjectName(QStringLiteral("tsChannels"));
    tsEmpty = new QWidget(pcCards);
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    pcCards->addWidget(tsBuffer);
    pcCards->addWidget(tsChannels);
    pcCards->addWidget(tsEmpty);

    lbBuffer = Label(tsBuffer, "lbBuffer", QStringLiteral("Buffer (ms):"));
    nbBuffer = new TSuNumberBox(tsBuffer);
    nbBuffer->setObjectName(QStringLiteral("nbBuffer"));
    nbBuffer->SetMinValue(0);
    nbBuffer->SetMaxValue(10000);
    nbBuffer->SetAssociateLabel(lbBuffer);
    lbBuffer->setBuddy(nbBuffer);
    gbSpeakers = new QGroupBox(QStringLiteral("Speakers"), tsBuffer);
    gbSpeakers->setObjectName(QStringLiteral("gbSpeakers"));
    // The order must be that of vc::SpeakerValues: loading and storing match button and value by
    // position.
    const char *speakerNames[] = {"rbSpkDefault", "rbSpkFront", "rbSpkRear", "rbSpkRear2", "rbSpkCenter"};
    const QString speakerTexts[] = {QStringLiteral("Default"), QStringLiteral("Front"),
                                    QStringLiteral("Rear (5.1) / Side (7.1)"), QStringLiteral("Rear (7.1)"),
                                    QStringLiteral("Center / LFE")};
    auto *sl = new QVBoxLayout(gbSpeakers);
    for (size_t i = 0; i < rbSpeakers.size(); ++i) {
        rbSpeakers[i] = Radio(gbSpeakers, speakerNames[i], speakerTexts[i]);
        sl->addWidget(rbSpeakers[i]);
    }
    rbSpeakers[0]->setChecked(true);
    cbEventDriven = Check(tsBuffer, "cbEventDriven", QStringLiteral("Event-driven mode"));
    cbExclusive = Check(tsBuffer, "cbExclusive", QStringLiteral("Exclusive"));
    auto *bl = new QFormLayout(tsBuffer);
    bl->addRow(lbBuffer, nbBuffer);
    bl->addRow(gbSpeakers);
    bl->addRow(cbEventDriven);
    bl->addRow(cbExclusive);

    lbLeft = Label(tsChannels, "lbLeft", QStringLiteral("Left:"));
    cbLeft = Combo(tsChannels, "cbLeft", lbLeft);
    lbRight = Label(tsChannels, "lbRight", QStringLiteral("Right:"));
    cbRight = Combo(tsChannels, "cbRight", lbRight);
    // Sends the box's key presses to the base's eventFilter, which handles Delete.
    cbRight->installEventFilter(this);
    auto *cl = new QFormLayout(tsChannels);
    cl->addRow(lbLeft, cbLeft);
    cl->addRow(lbRight, cbRight);

    // The driver's control panel: for JACK, the JACK server's control program.
    btAsioCP = Button(this, "btAsioCP", QStringLiteral("ASIO CP"));
    btAsioCP->setToolTip(QStringLiteral("JACK control panel (qjackctl)"));
    btAsioCP->hide();
    connect(btAsioCP, &QPushButton::clicked, this, [this] {
        if (cbDevice->currentIndex() < 0)
            return; // no driver chosen
        if (!BASS_ASIO_ControlPanel())
            MyMessageBox(QStringLiteral("The JACK control panel cannot be opened: qjackctl is not installed."),
                         QStringLiteral("ASIO CP"), MB_ICONINFORMATION);
    });
    btVac = Button(this, "btVac", QStringLiteral("Virtual sound cards..."));
    connect(btVac, &QPushButton::clicked, this, [this] {
        TVacFrm vac(this);
        vac.exec();
        // Cards may have come or gone in that dialog.
        MethodClicked(); // the list is read anew
    });
    btOK = Button(this, "btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    btCancel = Button(this, "btCancel", QStringLiteral("Cancel"));
    // StoreDevice returns false after reporting a bad sample rate, and the dialog then stays open
    // for a correction.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (StoreDevice())
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QFormLayout;
    top->addRow(lbDevice, cbDevice);
    top->addRow(lbRate, cbRate);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btVac);
    buttons->addWidget(btAsioCP);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(methods);
    main->addLayout(top);
    main->addWidget(pcCards);
    main->addLayout(buttons);
}

// Anything but the first three buttons, including none checked at all, counts as no device.
int TDevicesFrm::Method() const
{
    if (rbDirectSound->isChecked())
        return vc::DeviceMethodDirectSound;
    if (rbWasapi->isChecked())
        return vc::DeviceMethodWasapi;
    if (rbAsio->isChecked())
        return vc::DeviceMethodAsio;
    return vc::DeviceMethodNone;
}

// A method number not known here selects "No Device", which works although that button may be
// disabled for the user. The button has to be checked first, because MethodClicked reads the
// method back from the buttons.
void TDevicesFrm::SetMethod(int AMethod)
{
    QRadioButton *r = AMethod == vc::DeviceMethodDirectSound ? rbDirectSound
                      : AMethod == vc::DeviceMethodWasapi    ? rbWasapi
                      : AMethod == vc::DeviceMethodAsio      ? rbAsio
                                                             : rbNoDevice;
    r->setChecked(true);
    MethodClicked();
}

// Replaces the rows and both parallel lists in one go. Signals are blocked because DeviceChanged
// would otherwise run while the rows are new and DeviceObjects still old. Filling an empty combo
// box selects its first row, so the selection is taken back at the end. An earlier "not present"
// text is removed too. The caller has to run DeviceChanged afterwards.
void TDevicesFrm::FillList(const QStringList &ANames, const QStringList &AIds, const QList<int> &AObjects)
{
    const QSignalBlocker b(cbDevice);
    cbDevice->clear();
    cbDevice->setPlaceholderText(QString());
    cbDevice->addItems(ANames);
    DeviceIds = AIds;
    DeviceObjects = AObjects;
    cbDevice->setCurrentIndex(-1);
}

// Rebuilds the device list for the chosen method, shows the matching page and puts in that
// method's default buffer. It leaves no device selected, so LoadDevice must set the device and the
// stored values after it.
void TDevicesFrm::MethodClicked()
{
    const int method = Method();
    // A regular output uses the plain output list for the hardware method too; the mixer type, or
    // a dialog without a record, uses the Wasapi list with "Default" on top.
    const bool regular = FD && FD->DevType != TOutputDevType::odMixer;
    auto libraryList = [this](vc::TSoundDeviceListKind AKind, bool AWasapiOutputs) {
        QStringList names, ids;
        QList<int> objects;
        if (AWasapiOutputs) {
            names << QStringLiteral("Default");
            ids << TSoundDevice::DefaultDeviceID;
            // "Default" has no index in the library's list.
            objects << -1;
        }
        const vc::TSoundDeviceList list = GetSoundDeviceList(AKind);
        for (int i = 0; i < list.size(); ++i) {
            const vc::TSoundDeviceInfo &d = list[i];
            // Disabled devices and inputs are left out, so from here on rows and library indexes
            // may differ.
            if (AWasapiOutputs && (!(d.Flags & vc::SoundDeviceEnabled) || (d.Flags & vc::SoundDeviceInput)))
                continue;
            names << d.Name;
            // the library's device 0 of method 0 is the no-sound device
            ids << (AKind == vc::TSoundDeviceListKind::Output && i == 0 && d.Id.isEmpty() ? TSoundDevice::DecodeDeviceID
                                                                                          : d.Id);
            // The index in the unfiltered list. If library entries 0 and 1 are skipped and 2 is
            // shown, the rows are "Default" with -1 and then the device with 2.
            objects << i;
        }
        FillList(names, ids, objects);
    };
    // Hidden for every method first; the JACK case shows it again.
    btAsioCP->hide();
    switch (method) {
    case vc::DeviceMethodDirectSound:
        libraryList(vc::TSoundDeviceListKind::Output, false);
        pcCards->setCurrentWidget(tsBuffer);
        // A starting value for a newly chosen method; when a record is loaded, its BufSize
        // replaces it.
        nbBuffer->SetValueInt(500);
        cbEventDriven->hide();
        cbExclusive->hide();
        break;
    case vc::DeviceMethodWasapi:
        if (regular) {
            libraryList(vc::TSoundDeviceListKind::Output, false);
            cbEventDriven->hide();
            cbExclusive->hide();
        } else {
            libraryList(vc::TSoundDeviceListKind::Wasapi, true);
            cbEventDriven->show();
            cbExclusive->show();
        }
        pcCards->setCurrentWidget(tsBuffer);
        nbBuffer->SetValueInt(50);
        break;
    case vc::DeviceMethodAsio:
        libraryList(vc::TSoundDeviceListKind::Asio, false);
        pcCards->setCurrentWidget(tsChannels);
        btAsioCP->show();
        cbEventDriven->hide();
        cbExclusive->hide();
        break;
    default:
        FillList({}, {}, {});
        cbEventDriven->hide();
        cbExclusive->hide();
        pcCards->setCurrentWidget(tsEmpty);
        break;
    }
    // FillList kept the signal back, so the channel lists of the previous driver are cleared here.
    DeviceChanged();
}

// Only JACK has channel lists. They are emptied before the row is checked, so that no channels of
// an earlier driver remain when nothing is selected. A new driver starts with its first two
// channels as left and right; if it has just one, the right stays at -1.
void TDevicesFrm::DeviceChanged()
{
    if (Method() != vc::DeviceMethodAsio)
        return;
    cbLeft->clear();
    cbRight->clear();
    const int i = cbDevice->currentIndex();
    if (i < 0)
        return;
    const QStringList channels = vc::JackChannelEntries(DeviceObjects.value(i, i), false);
    cbLeft->addItems(channels);
    cbRight->addItems(channels);
    cbLeft->setCurrentIndex(channels.isEmpty() ? -1 : 0);
    cbRight->setCurrentIndex(channels.size() > 1 ? 1 : -1);
}

// The record stays the caller's: the dialog keeps the pointer and writes through it on OK, so it
// must live as long as the dialog may store. FD is set before loading because MethodClicked asks
// it for the output type.
void TDevicesFrm::SetD(TOutputDevice *AValue)
{
    FD = AValue;
    if (FD)
        LoadDevice();
}

// The order matters: SetMethod fills the list and resets the buffer, selecting the device fills
// the channels and picks a default pair, and only then can the stored buffer, speakers and
// channels go in without being overwritten.
void TDevicesFrm::LoadDevice()
{
    FLoadedMethod = FD->Method;
    SetMethod(FD->Method);
    const int method = Method();
    if (method != vc::DeviceMethodNone) {
        const int idx = FD->GetDeviceIdx(&GetSoundDeviceList);
        int entry = -1;
        // The mixer's list is filtered and begins with "Default", so the library index is looked
        // up in DeviceObjects: index 2 may be row 1. A negative index is caught first, because
        // searching for -1 would find the "Default" row and show a missing device as the default
        // one. In the other lists row and index are the same.
        if (method == vc::DeviceMethodWasapi && FD->DevType == TOutputDevType::odMixer)
            entry = FD->IsDefault() ? 0 : (idx < 0 ? -1 : int(DeviceObjects.indexOf(idx)));
        else
            entry = idx >= 0 && idx < cbDevice->count() ? idx : -1;
        if (entry >= 0)
            cbDevice->setCurrentIndex(entry); // runs the device change
        else
            ShowMissing(*FD);
    }
    cbRate->setCurrentText(QString::number(FD->SampleFreq));
    if (method == vc::DeviceMethodDirectSound || method == vc::DeviceMethodWasapi) {
        // A speaker value that is not in the table shows as the first button, "Default".
        const auto it = std::find(vc::SpeakerValues.begin(), vc::SpeakerValues.end(), FD->Speakers);
        const size_t s = it == vc::SpeakerValues.end() ? 0 : size_t(it - vc::SpeakerValues.begin());
        rbSpeakers[s]->setChecked(true);
        nbBuffer->SetValueInt(FD->BufSize);
        if (method == vc::DeviceMethodWasapi) {
            cbEventDriven->setChecked(FD->EventDriven);
            cbExclusive->setChecked(FD->Exclusive);
        }
    } else if (method == vc::DeviceMethodAsio) {
        // Has to follow the device selection, which set the pair to the first two channels.
        LoadChannels(*FD);
    }
}

// The sample rate is checked before anything is written, so a refused OK leaves the record
// untouched. "48000" with spaces around it passes; "44.1", "0" and an empty box do not. The check
// applies to "No Device" as well. Without a record there is nothing to store, and the dialog may
// close.
bool TDevicesFrm::StoreDevice()
{
    if (!FD)
        return true;
    bool ok = false;
    const int rate = cbRate->currentText().trimmed().toInt(&ok);
    if (!ok || rate <= 0) {
        MyMessageBox(QStringLiteral("The sample rate \"%1\" is not a whole number of hertz.").arg(cbRate->currentText()),
                     QStringLiteral("Error"), MB_ICONERROR);
        cbRate->setFocus();
        return false;
    }
    FD->SampleFreq = rate;
    const int method = Method();
    StoreEntry(*FD, method);
    switch (method) {
    case vc::DeviceMethodDirectSound:
    case vc::DeviceMethodWasapi:
        FD->Method = method;
        for (size_t i = 0; i < rbSpeakers.size(); ++i)
            if (rbSpeakers[i]->isChecked())
                FD->Speakers = vc::SpeakerValues[i];
        // The same limits as the box's own range.
        FD->BufSize = std::clamp(nbBuffer->ValueInt(), 0, 10000);
        // Stored for the hardware method only; under the others the record keeps its two flags.
        if (method == vc::DeviceMethodWasapi) {
            FD->EventDriven = cbEventDriven->isChecked();
            FD->Exclusive = cbExclusive->isChecked();
        }
        break;
    case vc::DeviceMethodAsio:
        FD->Method = method;
        StoreChannels(*FD);
        break;
    default:
        FD->Method = vc::DeviceMethodNone;
        // StoreEntry keeps the ID if the record was loaded with this method, so it is emptied here
        // in any case.
        FD->DeviceID.clear();
        break;
    }
    return true;
}

// ---- input device ----------------------------------------------------------------------

TInputDevicesFrm::TInputDevicesFrm(QWidget *AParent) : TDeviceFormBase(AParent)
{
    setObjectName(QStringLiteral("InputDevicesFrm"));
    setWindowTitle(QStringLiteral("Input device"));

    auto *methods = new QGroupBox(QStringLiteral("Method"), this);
    methods->setObjectName(QStringLiteral("gbMethod"));
    rbAsio = Radio(methods, "rbAsio", GCapJack);
    rbWasapi = Radio(methods, "rbWasapi", GCapHardware);
    rbDirectSound = Radio(methods, "rbDirectSound", GCapDefault);
    rbNotUsed = Radio(methods, "rbNotUsed", QStringLiteral("Not used"));
    rbNotUsed->setEnabled(false); // the caller enables it
    auto *ml = new QVBoxLayout(methods);
    auto *group = new QButtonGroup(this);
    // Each button is paired with its method number, which the click handler passes on; this dialog
    // keeps the current method in API instead of reading the buttons.
    const std::pair<QRadioButton *, int> buttons[] = {{rbAsio, vc::DeviceMethodAsio},
                                                      {rbWasapi, vc::DeviceMethodWasapi},
                                                      {rbDirectSound, vc::DeviceMethodDirectSound},
                                                      {rbNotUsed, vc::DeviceMethodNone}};
    for (auto [r, api] : buttons) {
        ml->addWidget(r);
        group->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, api] { MethodClicked(api); });
    }

    lbDevice = Label(this, "lbDevice", QStringLiteral("Device:"));
    cbDevice = Combo(this, "cbDevice", lbDevice);
    connect(cbDevice, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(); });

    pcCards = new QStackedWidget(this);
    pcCards->setObjectName(QStringLiteral("pcCards"));
    tsOptions = new QWidget(pcCards);
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    tsChannels = new QWidget(pcCards);
    tsChannels->setObjectName(QStringLiteral("tsChannels"));
    tsEmpty = new QWidget(pcCards);
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    pcCards->addWidget(tsOptions);
    pcCards->addWidget(tsChannels);
    pcCards->addWidget(tsEmpty);

    cbStereo = Check(tsOptions, "cbStereo", QStringLiteral("Stereo"));
    cbEventDriven = Check(tsOptions, "cbEventDriven", QStringLiteral("Event-driven mode"));
    auto *ol = new QVBoxLayout(tsOptions);
    ol->addWidget(cbStereo);
    ol->addWidget(cbEventDriven);
    ol->addStretch();

    lbLeft = Label(tsChannels, "lbLeft", QStringLiteral("Left:"));
    cbLeft = Combo(tsChannels, "cbLeft", lbLeft);
    lbRight = Label(tsChannels, "lbRight", QStringLiteral("Right:"));
    cbRight = Combo(tsChannels, "cbRight", lbRight);
    cbRight->installEventFilter(this);
    cbKeepAlive = Check(tsChannels, "cbKeepAlive", QStringLiteral("Keep channels initialized"));
    // Choosing a left channel may move the right one along; the output dialog has no such link.
    connect(cbLeft, &QComboBox::currentIndexChanged, this, [this] { LeftChanged(); });
    auto *cl = new QFormLayout(tsChannels);
    cl->addRow(lbLeft, cbLeft);
    cl->addRow(lbRight, cbRight);
    cl->addRow(cbKeepAlive);

    btOK = Button(this, "btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    btCancel = Button(this, "btCancel", QStringLiteral("Cancel"));
    // Storing cannot fail here, as there is no typed value to check, so OK always closes the
    // dialog.
    connect(btOK, &QPushButton::clicked, this, [this] {
        StoreDevice();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QFormLayout;
    top->addRow(lbDevice, cbDevice);
    auto *bl = new QHBoxLayout;
    bl->addStretch();
    bl->addWidget(btOK);
    bl->addWidget(btCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(methods);
    main->addLayout(top);
    main->addWidget(pcCards);
    main->addLayout(bl);
    pcCards->setCurrentWidget(tsEmpty);
}

// Fills the list for a method and leaves no device selected. The calls that read the devices fill
// names and DeviceIds together, so both stay in step with the rows. API must be set before
// DeviceChanged runs, as that goes by it.
void TInputDevicesFrm::MethodClicked(int AApi)
{
    {
        const QSignalBlocker b(cbDevice);
        cbDevice->clear();
        cbDevice->setPlaceholderText(QString());
    }
    API = AApi;
    QStringList names;
    switch (AApi) {
    case vc::DeviceMethodDirectSound:
        GetRecordingDevices(names, DeviceIds);
        pcCards->setCurrentWidget(tsOptions);
        cbStereo->show();
        cbEventDriven->hide();
        break;
    case vc::DeviceMethodWasapi:
        GetWASAPIInputDevices(names, DeviceIds);
        pcCards->setCurrentWidget(tsOptions);
        cbStereo->show();
        cbEventDriven->show();
        break;
    case vc::DeviceMethodAsio:
        GetASIODevices(names, DeviceIds);
        pcCards->setCurrentWidget(tsChannels);
        break;
    default:
        DeviceIds.clear();
        pcCards->setCurrentWidget(tsEmpty);
        cbStereo->hide();
        cbEventDriven->hide();
        break;
    }
    // Adding to an empty box selects the first row; the block hides that and the reset to -1, and
    // DeviceChanged is then run once by hand.
    const QSignalBlocker b(cbDevice);
    cbDevice->addItems(names);
    cbDevice->setCurrentIndex(-1);
    DeviceChanged();
}

// Fills both channel boxes for the selected JACK driver but, unlike the output dialog, chooses no
// pair: the user or LoadChannels does. The block keeps LeftChanged quiet while the boxes are being
// filled.
void TInputDevicesFrm::DeviceChanged()
{
    if (API != vc::DeviceMethodAsio)
        return;
    const QSignalBlocker bl(cbLeft);
    cbLeft->clear();
    cbRight->clear();
    const int i = cbDevice->currentIndex();
    if (i < 0)
        return;
    // The row itself is the driver number, so the rows must stay in the order of the drivers.
    const QStringList channels = vc::JackChannelEntries(i, true);
    cbLeft->addItems(channels);
    cbRight->addItems(channels);
    cbLeft->setCurrentIndex(-1);
    cbRight->setCurrentIndex(-1);
}

// Picks the partner of a stereo pair. Positions count from 0: left 2 sets right 3, while left 3 is
// the second half of a pair and changes nothing. Left 4 of five entries has no partner, so the
// right box stays as it is. The user can still choose another right channel afterwards.
void TInputDevicesFrm::LeftChanged()
{
    const int i = cbLeft->currentIndex();
    if (i >= 0 && i % 2 == 0 && i + 1 < cbRight->count())
        cbRight->setCurrentIndex(i + 1);
}

void TInputDevicesFrm::SetD(TInputDevice *AValue)
{
    FD = AValue;
    if (FD)
        LoadDevice();
}

// Follows the order of the output dialog: method, device, channels, then the check boxes. A method
// number not known here is loaded as "Not used".
void TInputDevicesFrm::LoadDevice()
{
    FLoadedMethod = FD->Method;
    QRadioButton *r = FD->Method == vc::DeviceMethodAsio          ? rbAsio
                      : FD->Method == vc::DeviceMethodWasapi      ? rbWasapi
                      : FD->Method == vc::DeviceMethodDirectSound ? rbDirectSound
                                                                  : rbNotUsed;
    r->setChecked(true);
    MethodClicked(r == rbNotUsed ? vc::DeviceMethodNone : FD->Method);
    if (API != vc::DeviceMethodNone) {
        // A default device is shown as the first row if there is one; others are found by their
        // ID. If the record has no ID or the ID is not listed, no row is selected.
        const int entry = FD->IsDefault() ? (cbDevice->count() > 0 ? 0 : -1) : int(DeviceIds.indexOf(FD->DeviceID));
        if (entry >= 0 && !FD->DeviceID.isEmpty())
            cbDevice->setCurrentIndex(entry);
        else
            ShowMissing(*FD);
        // A missing device leaves the row at -1, where no change signal comes. This call makes
        // sure the channel boxes fit the selection before LoadChannels uses them.
        DeviceChanged();
        if (API == vc::DeviceMethodAsio)
            LoadChannels(*FD);
    }
    cbStereo->setChecked(FD->Stereo);
    cbEventDriven->setChecked(FD->EventDriven);
    cbKeepAlive->setChecked(FD->KeepAlive);
}

// Writes the controls into the record. The three check boxes are stored under every method, even
// when hidden; they were loaded from the record, so a change of method does not lose their values.
void TInputDevicesFrm::StoreDevice()
{
    if (!FD)
        return;
    StoreEntry(*FD, API);
    FD->Method = API;
    if (API == vc::DeviceMethodAsio)
        StoreChannels(*FD);
    else if (API == vc::DeviceMethodNone) {
        // StoreEntry may have kept the ID of a record that was unused before.
        FD->DeviceID.clear();
    }
    FD->Stereo = cbStereo->isChecked();
    FD->EventDriven = cbEventDriven->isChecked();
    FD->KeepAlive = cbKeepAlive->isChecked();
}

// Sets the font only; translation waits for the first show.
void TInputDevicesFrm::DoInitSecondaryForm()
{
    ApplyDefaultFormFont(this);
}
