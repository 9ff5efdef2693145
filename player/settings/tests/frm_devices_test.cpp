// The device dialogs on the audio library's real lists: ALSA gets a private configuration
// of null PCMs (set before the library first looks), and the chosen devices go through the
// settings store into system.ini and back.
#include "player/settings/frm_devices.h"
#include "player/settings/frm_settings_devices.h"
#include "player/settings/tests/settings_testutil.h"

#include "audio/funcs_bass.h"
#include "controls/suaccessible.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "testsupport/testutil.h"

#include "platform/audiolib/audiolib.h"

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Evaluated while namespace-scope objects are initialised, so it has run before a test body builds
// a dialog. The result is kept because a static initialiser cannot fail a test; SetUp turns false
// into a failure.
const bool GAlsa = settingstest::DefineNullAlsaDevices();

// Counts instead of asking contains(), so that a device listed twice fails as well as one that is
// not listed.
int CountOf(const QStringList &AList, const QString &AValue)
{
    return int(AList.count(AValue));
}

// sendEvent delivers the key press straight to the widget and returns after it was handled. The
// widget therefore needs neither focus nor a visible window, and the next statement already sees
// the effect.
void PressDelete(QWidget *AWidget)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &down);
}

// gtest builds a new fixture for each test, so devices added in one test are never seen by
// another. Output and Input append in call order: the first Output call of a test becomes Items(0)
// of the collection and of the saved file.
class Devices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GAlsa);
        System.OutputDevice->Clear(); // the test's own devices from the first
        System.Inputs->Clear();
    }
    // The device stays in System.OutputDevice and the tests never delete it. A dialog given this
    // pointer writes into the same object that SaveSettingsFile later reads through System.
    TOutputDevice *Output(int AMethod, const QString &AId, const QString &AName = QString())
    {
        TOutputDevice *d = System.OutputDevice->Add();
        d->Method = AMethod;
        d->DeviceID = AId;
        d->DeviceName2 = AName;
        return d;
    }
    TInputDevice *Input(int AMethod, const QString &AId, const QString &AName = QString())
    {
        TInputDevice *d = System.Inputs->Add();
        d->Method = AMethod;
        d->DeviceID = AId;
        d->DeviceName2 = AName;
        return d;
    }

    TSystemIni System;
    settingstest::BoxRecorder Boxes;
};

} // namespace

TEST_F(Devices, EachDefinedDeviceIsListedOnceUnderItsMethodWithItsId)
{
    TDevicesFrm f;
    f.SetD(Output(0, QStringLiteral("vcbooth")));
    // A lower bound, since the library may list more than the no-sound device and the three names
    // checked below.
    ASSERT_GE(f.DeviceIds.size(), 4);
    EXPECT_EQ(f.DeviceIds[0], TSoundDevice::DecodeDeviceID); // the no-sound device comes first
    for (const char *id : {"default", "vcstudio", "vcbooth"})
        EXPECT_EQ(CountOf(f.DeviceIds, QLatin1String(id)), 1) << id;
    // DeviceIds runs parallel to the items of cbDevice: the identifier at index i belongs to item
    // i. With nothing selected the index is -1 and value() gives an empty string, so the
    // comparison fails instead of reading out of range.
    EXPECT_EQ(f.DeviceIds.value(f.cbDevice->currentIndex()), "vcbooth");
    EXPECT_EQ(f.cbDevice->count(), f.DeviceIds.size());

    // method 1 lists hardware only (there is none here) after its "Default"
    f.SetMethod(vc::DeviceMethodWasapi);
    // SetMethod has refilled DeviceIds, so index 0 is now the default entry and no longer the
    // no-sound device.
    EXPECT_EQ(f.DeviceIds.value(0), TSoundDevice::DefaultDeviceID);
    EXPECT_EQ(f.cbDevice->itemText(0), "Default");
    for (const QString &id : f.DeviceIds)
        EXPECT_FALSE(id.startsWith(QLatin1String("vc"))) << id.toStdString();

    TInputDevicesFrm in;
    in.SetD(Input(0, QStringLiteral("vcstudio")));
    for (const char *id : {"vcstudio", "vcbooth"})
        EXPECT_EQ(CountOf(in.DeviceIds, QLatin1String(id)), 1) << id;
    EXPECT_EQ(in.DeviceIds.value(in.cbDevice->currentIndex()), "vcstudio");
}

// Three outputs and one input are edited by four dialogs, each destroyed before the save, so a
// choice counts only if it reached the device object. Expected for main: method 0, "vcbooth",
// 44100, a buffer of 750.
TEST_F(Devices, ChosenDevicesReachSystemIniAndAFreshObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("system.ini"));
    TOutputDevice *main = Output(0, QString());
    TOutputDevice *monitor = Output(1, QString());
    TOutputDevice *none = Output(0, QStringLiteral("vcstudio"));
    TInputDevice *mic = Input(-1, QString());
    {
        TDevicesFrm f;
        f.SetD(main);
        // indexOf gives -1 for an identifier that is not listed. That would clear the selection,
        // and the DeviceID comparison after loading would then fail.
        f.cbDevice->setCurrentIndex(int(f.DeviceIds.indexOf(QStringLiteral("vcbooth"))));
        f.cbRate->setCurrentText(QStringLiteral("44100"));
        f.rbSpeakers[2]->setChecked(true);
        f.nbBuffer->SetValueInt(750);
        // This block goes through the OK button and so covers the accept path; the later blocks
        // call StoreDevice directly.
        QTest::mouseClick(f.btOK, Qt::LeftButton);
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    {
        TDevicesFrm f;
        // The type is set before SetD because it decides what the dialog offers: an odRegular slot
        // of method 1 lists method 0's devices and hides the two mode boxes ticked below.
        monitor->DevType = TOutputDevType::odMixer;
        f.SetD(monitor);
        f.cbDevice->setCurrentIndex(0); // "Default"
        f.cbEventDriven->setChecked(true);
        f.cbExclusive->setChecked(true);
        ASSERT_TRUE(f.StoreDevice());
    }
    {
        TDevicesFrm f;
        // click() does nothing on a disabled button. Without this the method would stay 0 and the
        // device would keep "vcstudio" instead of ending at -1 with an empty identifier.
        f.rbNoDevice->setEnabled(true);
        f.SetD(none);
        f.rbNoDevice->click();
        ASSERT_TRUE(f.StoreDevice());
    }
    {
        TInputDevicesFrm f;
        f.SetD(mic);
        // The input starts at method -1, so method 0 has to be chosen before "vcstudio" is looked
        // up in DeviceIds.
        f.rbDirectSound->click();
        f.cbDevice->setCurrentIndex(int(f.DeviceIds.indexOf(QStringLiteral("vcstudio"))));
        f.cbStereo->setChecked(true);
        f.StoreDevice();
    }
    vc::SaveSettingsFile(&System, path, false);

    // Loading into a second object keeps the values still held by System out of the comparison.
    TSystemIni fresh;
    vc::LoadSettingsFile(&fresh, path);
    ASSERT_GE(fresh.OutputDevice->Count(), 3);
    const TOutputDevice *o = fresh.OutputDevice->Items(0);
    EXPECT_EQ(o->Method, 0);
    EXPECT_EQ(o->DeviceID, "vcbooth");
    EXPECT_EQ(o->DeviceName2, main->DeviceName2);
    // main began with an empty name, so the equality above would also hold if no name had been
    // stored at all. This check rules that out.
    EXPECT_FALSE(o->DeviceName2.isEmpty());
    EXPECT_EQ(o->SampleFreq, 44100);
    EXPECT_EQ(o->Speakers, 0x2000000u);
    EXPECT_EQ(o->BufSize, 750);
    const TOutputDevice *m = fresh.OutputDevice->Items(1);
    EXPECT_EQ(m->Method, 1);
    EXPECT_EQ(m->DeviceID, TSoundDevice::DefaultDeviceID);
    EXPECT_TRUE(m->EventDriven);
    EXPECT_TRUE(m->Exclusive);
    // Nothing set a buffer for this device. Clicking the method 1 button would put 50 in the box,
    // but SetD on a device already at method 1 shows what the device holds, and 500 comes back
    // from the file.
    EXPECT_EQ(m->BufSize, 500); // the stored buffer, not the method's default
    EXPECT_EQ(fresh.OutputDevice->Items(2)->Method, -1);
    EXPECT_EQ(fresh.OutputDevice->Items(2)->DeviceID, QString());
    ASSERT_GE(fresh.Inputs->Count(), 1);
    EXPECT_EQ(fresh.Inputs->Items(0)->Method, 0);
    EXPECT_EQ(fresh.Inputs->Items(0)->DeviceID, "vcstudio");
    EXPECT_TRUE(fresh.Inputs->Items(0)->Stereo);

    // Python finds the identifiers in the saved text
    QByteArray out;
    // A reader independent of LoadSettingsFile: a mistake made alike in saving and loading would
    // cancel out in the round trip above, but not here.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import re,sys\nt=open(sys.argv[1],encoding='utf-8').read()\n"
                                                 "print(' '.join(re.findall(r\"DeviceID = '([^']*)'\",t)))"),
                                  path},
                                 &out),
              0);
    EXPECT_TRUE(out.contains("vcbooth")) << out.constData();
    EXPECT_TRUE(out.contains("vcstudio")) << out.constData();
    EXPECT_TRUE(out.contains(":default")) << out.constData();
}

// The cases run in table order on one fixture, so devices added by earlier cases stay in System.
// They look at the pointers they hold and not at positions in the collection.
TEST_F(Devices, TheDialogsRules)
{
    struct Case
    {
        const char *Name;
        // Returning void lets a case use ASSERT macros. A failed ASSERT leaves just that lambda,
        // so the cases after it still run.
        std::function<void()> Run;
    };
    TOutputDevice *out = Output(1, QStringLiteral(":default"));
    TInputDevice *in = Input(0, QString());
    const Case cases[] = {
        {"method 1 to method 0 and back: buffer 500, then 50",
         [&] {
             TDevicesFrm f;
             f.SetD(out);
             f.rbDirectSound->click();
             EXPECT_EQ(f.nbBuffer->ValueInt(), 500);
             // isHidden is asked because this dialog is never shown: isVisible would be false for
             // its controls whatever the method.
             EXPECT_TRUE(f.cbEventDriven->isHidden());
             f.rbWasapi->click();
             EXPECT_EQ(f.nbBuffer->ValueInt(), 50);
             EXPECT_FALSE(f.cbEventDriven->isHidden());
             EXPECT_FALSE(f.cbExclusive->isHidden());
         }},
        {"a regular slot of method 1 lists method 0's devices without its mode boxes",
         [&] {
             TDevicesFrm plain;
             TOutputDevice *d = Output(0, QString());
             plain.SetD(d);
             const QStringList method0 = plain.DeviceIds;
             TDevicesFrm f;
             TOutputDevice *r = Output(1, QStringLiteral("vcbooth"));
             r->DevType = TOutputDevType::odRegular;
             f.SetD(r);
             // The identifiers must equal those of a dialog opened on a plain method 0 device, in
             // the same order. The device itself has method 1, yet "vcbooth" is found and selected
             // in that list.
             EXPECT_EQ(f.DeviceIds, method0);
             EXPECT_TRUE(f.cbEventDriven->isHidden());
             EXPECT_TRUE(f.cbExclusive->isHidden());
             EXPECT_EQ(f.DeviceIds.value(f.cbDevice->currentIndex()), "vcbooth");
         }},
        {"left channel 2 puts the right on 3; 3 leaves it",
         [&] {
             TInputDevicesFrm f;
             f.SetD(in);
             for (QComboBox *c : {static_cast<QComboBox *>(f.cbLeft), static_cast<QComboBox *>(f.cbRight)})
                 c->addItems({"[0]: a", "[1]: b", "[2]: c", "[3]: d"});
             // The right box is put back to 0 before each move of the left one, so a change can be
             // told from a leftover. Left 2 moves it from 0 to 3; with left on 3, the last of four
             // items, it stays at 0.
             f.cbRight->setCurrentIndex(0);
             f.cbLeft->setCurrentIndex(2);
             EXPECT_EQ(f.cbRight->currentIndex(), 3);
             f.cbRight->setCurrentIndex(0);
             f.cbLeft->setCurrentIndex(3);
             EXPECT_EQ(f.cbRight->currentIndex(), 0);
         }},
        {"Delete in the right box stores Chan2 -1",
         [&] {
             TDevicesFrm f;
             TOutputDevice *j = Output(2, QString());
             f.SetD(j);
             EXPECT_FALSE(f.btAsioCP->isHidden()); // the JACK method has its control panel
             f.rbDirectSound->click();
             EXPECT_TRUE(f.btAsioCP->isHidden());
             f.rbAsio->click();
             EXPECT_FALSE(f.btAsioCP->isHidden());
             f.cbLeft->addItems({"[0]: a", "[1]: b"});
             f.cbRight->addItems({"[0]: a", "[1]: b"});
             f.cbLeft->setCurrentIndex(0);
             f.cbRight->setCurrentIndex(1);
             // Delete takes the right box from index 1 to no selection. The store then gives Chan2
             // -1 and an empty Chan2Name, while the left box at index 0 still gives Chan1 0.
             PressDelete(f.cbRight);
             ASSERT_TRUE(f.StoreDevice());
             EXPECT_EQ(j->Method, 2);
             EXPECT_EQ(j->Chan1, 0);
             EXPECT_EQ(j->Chan2, -1);
             EXPECT_EQ(j->Chan2Name, QString());
             TInputDevicesFrm g;
             TInputDevice *ji = Input(2, QString());
             g.SetD(ji);
             g.cbRight->addItems({"[0]: a", "[1]: b"});
             g.cbRight->setCurrentIndex(1);
             PressDelete(g.cbRight);
             g.StoreDevice();
             EXPECT_EQ(ji->Chan2, -1);
         }},
        {"storing method 0 leaves the mode flags alone",
         [&] {
             TDevicesFrm f;
             TOutputDevice *d = Output(0, QStringLiteral("vcstudio"));
             d->EventDriven = true;
             d->Exclusive = true;
             f.SetD(d);
             // The boxes now disagree with the device. A store that copied them whatever the
             // method would turn both flags false.
             f.cbEventDriven->setChecked(false);
             f.cbExclusive->setChecked(false);
             ASSERT_TRUE(f.StoreDevice());
             EXPECT_TRUE(d->EventDriven);
             EXPECT_TRUE(d->Exclusive);
         }},
        {"\"Not used\" stores method -1 and no identifier",
         [&] {
             TInputDevicesFrm f;
             TInputDevice *d = Input(0, QStringLiteral("vcbooth"));
             f.SetD(d);
             f.rbNotUsed->setEnabled(true);
             f.rbNotUsed->click();
             QTest::mouseClick(f.btOK, Qt::LeftButton);
             EXPECT_EQ(d->Method, -1);
             EXPECT_EQ(d->DeviceID, QString());
         }},
        {"a device that is not there keeps its identifier and name through OK",
         [&] {
             TDevicesFrm f;
             TOutputDevice *d = Output(0, QStringLiteral("vcgone"), QStringLiteral("Gone card"));
             f.SetD(d);
             // An unlisted identifier selects nothing, and the stored name appears as placeholder.
             // DeviceIds.value(-1) is an empty string, so a store that took it unchecked would
             // wipe "vcgone" from the device.
             EXPECT_EQ(f.cbDevice->currentIndex(), -1);
             EXPECT_EQ(f.cbDevice->placeholderText(), "Gone card (not present)");
             QTest::mouseClick(f.btOK, Qt::LeftButton);
             EXPECT_EQ(f.result(), QDialog::Accepted);
             EXPECT_EQ(d->DeviceID, "vcgone");
             EXPECT_EQ(d->DeviceName2, "Gone card");
             TInputDevicesFrm g;
             TInputDevice *i = Input(0, QStringLiteral("vcgone"), QStringLiteral("Gone mic"));
             g.SetD(i);
             EXPECT_EQ(g.cbDevice->currentIndex(), -1);
             g.StoreDevice();
             EXPECT_EQ(i->DeviceID, "vcgone");
             EXPECT_EQ(i->DeviceName2, "Gone mic");
         }},
        {"a sample rate that is not a whole number is refused",
         [&] {
             // Four ways to be no usable whole number: letters, a fraction, nothing at all and a
             // negative value. Clearing the recorded texts in each round makes the size check
             // below count this round's message alone.
             for (const char *rate : {"abc", "44100.5", "", "-48000"}) {
                 Boxes.Texts.clear();
                 TDevicesFrm f;
                 TOutputDevice *d = Output(0, QStringLiteral("vcstudio"));
                 d->SampleFreq = 44100;
                 f.SetD(d);
                 // The dialog has to be shown here: isVisible below proves that OK left it open,
                 // and for a dialog never shown it would be false in any case.
                 f.show();
                 f.cbRate->setCurrentText(QLatin1String(rate));
                 QTest::mouseClick(f.btOK, Qt::LeftButton);
                 EXPECT_TRUE(f.isVisible()) << rate;
                 EXPECT_EQ(d->SampleFreq, 44100) << rate;
                 ASSERT_EQ(Boxes.Texts.size(), 1) << rate;
                 EXPECT_TRUE(Boxes.Texts[0].startsWith(QLatin1String("Error: "))) << rate;
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Run();
    }
}

TEST_F(Devices, TheJackControlPanelSaysWhyItCannotOpen)
{
    if (vctest::haveProgram(QStringLiteral("qjackctl")))
        GTEST_SKIP() << "qjackctl is installed: the button would open it";
    QStringList told;
    const auto old = vc::SetMessageBoxPresenter([&](const QString &AText, const QString &, int) {
        told << AText;
        return IDOK;
    });
    // The guard is declared after told, so it runs first on leaving the test. The presenter that
    // refers to told is gone before the list is destroyed.
    auto restore = qScopeGuard([&] { vc::SetMessageBoxPresenter(old); });
    TDevicesFrm f;
    f.SetD(Output(2, QString()));
    f.btAsioCP->click();
    EXPECT_TRUE(told.isEmpty()); // no driver chosen: nothing to open
    // A driver is put in by hand so that the second click gets past the empty selection and on to
    // looking for the program. The final comparison also shows that exactly one message appeared
    // over both clicks.
    f.cbDevice->addItem(QStringLiteral("system"));
    f.cbDevice->setCurrentIndex(0);
    f.btAsioCP->click();
    EXPECT_EQ(told, QStringList{"The JACK control panel cannot be opened: qjackctl is not installed."});
}

TEST_F(Devices, TheMethodButtonsSayWhatTheNumbersMeanHere)
{
    TDevicesFrm f;
    EXPECT_EQ(f.rbDirectSound->text(), "ALSA (default and plug devices)");
    EXPECT_EQ(f.rbWasapi->text(), "ALSA hardware devices");
    EXPECT_EQ(f.rbAsio->text(), "JACK");
    TInputDevicesFrm g;
    EXPECT_EQ(g.rbDirectSound->text(), f.rbDirectSound->text());
    EXPECT_EQ(g.rbAsio->text(), "JACK");
}

TEST_F(Devices, EveryInputIsNamedAndReachedByTab)
{
    {
        TDevicesFrm f;
        f.SetD(Output(0, QStringLiteral("vcstudio")));
        // Comparing with an empty list, and not just its size, makes a failure print the faults
        // that were found.
        EXPECT_EQ(settingstest::KeyboardFaults(&f), QStringList());
    }
    {
        TInputDevicesFrm f;
        f.SetD(Input(0, QStringLiteral("vcstudio")));
        EXPECT_EQ(settingstest::KeyboardFaults(&f), QStringList());
    }
}

// ---- JACK: a private server with its dummy driver (4 capture, 6 playback ports) --------

namespace {

// _exit ends the child at once, without exit handlers or static destructors. Code 1 differs from
// the 0 that the parent expects, so the parent's test fails.
[[noreturn]] void ChildFailed(const char *AWhat, int ALine)
{
    std::fprintf(stderr, "check failed at line %d: %s\n", ALine, AWhat);
    std::fflush(stderr);
    _exit(1);
}
// gtest's own EXPECT and ASSERT would record a failure in the child's memory, where the parent
// never sees it. The exit code and stderr carry the result instead.
#define CHILD_CHECK(cond) \
    do { \
        if (!(cond)) \
            ChildFailed(#cond, __LINE__); \
    } while (0)

// Runs in a child process: a JACK server that goes away leaves the sound library unable to
// shut down in the process that talked to it, and no other test may see that.
[[noreturn]] void JackChecks(const QByteArray &AServer, const QString &AIniPath)
{
    // Must come before the first call into the sound library, because JACK takes the server name
    // from this variable when a client connects. The last argument replaces a value that is
    // already set.
    setenv("JACK_DEFAULT_SERVER", AServer.constData(), 1);
    BASS_ASIO_DEVICEINFO info{};
    CHILD_CHECK(vctest::waitUntil([&] { return BASS_ASIO_GetDeviceInfo(0, &info) == TRUE; }, 60000));
    TSystemIni system;
    system.OutputDevice->Clear();
    system.Inputs->Clear();
    TOutputDevice *out = system.OutputDevice->Add();
    // The output starts at method 0 and the input at -1, so the 2 found in both after loading can
    // only come from the dialogs.
    out->Method = 0;
    TInputDevice *in = system.Inputs->Add();
    in->Method = -1;
    {
        TDevicesFrm f;
        f.SetD(out);
        f.rbAsio->click();
        CHILD_CHECK(f.DeviceIds.count(QStringLiteral("jack:system")) == 1);
        f.cbDevice->setCurrentIndex(int(f.DeviceIds.indexOf(QStringLiteral("jack:system"))));
        // The 6 playback ports are the output's channels; the input dialog below lists the 4
        // capture ports. Both numbers are set by the arguments that start jackd.
        CHILD_CHECK(f.cbLeft->count() == 6 && f.cbRight->count() == 6);
        CHILD_CHECK(f.cbLeft->currentIndex() == 0 && f.cbRight->currentIndex() == 1);
        CHILD_CHECK(f.cbLeft->itemText(4).startsWith(QLatin1String("[4]: ")));
        f.cbLeft->setCurrentIndex(4);
        f.cbRight->setCurrentIndex(5);
        CHILD_CHECK(f.StoreDevice());
    }
    {
        TInputDevicesFrm f;
        f.SetD(in);
        f.rbAsio->click();
        CHILD_CHECK(f.DeviceIds.count(QStringLiteral("jack:system")) == 1);
        f.cbDevice->setCurrentIndex(int(f.DeviceIds.indexOf(QStringLiteral("jack:system"))));
        CHILD_CHECK(f.cbLeft->count() == 4 && f.cbRight->count() == 4);
        // Only the left channel is chosen: the right follows from there to 3, and the pair 2 and 3
        // is what the file must give back.
        f.cbLeft->setCurrentIndex(2);
        CHILD_CHECK(f.cbRight->currentIndex() == 3);
        f.StoreDevice();
    }
    vc::SaveSettingsFile(&system, AIniPath, false);
    TSystemIni fresh;
    vc::LoadSettingsFile(&fresh, AIniPath);
    const TOutputDevice *o = fresh.OutputDevice->Items(0);
    CHILD_CHECK(o->Method == 2 && o->DeviceID == QLatin1String("jack:system"));
    CHILD_CHECK(o->Chan1 == 4 && o->Chan2 == 5 && o->Chan1Name.startsWith(QLatin1String("[4]: ")));
    const TInputDevice *i = fresh.Inputs->Items(0);
    CHILD_CHECK(i->Method == 2 && i->DeviceID == QLatin1String("jack:system"));
    CHILD_CHECK(i->Chan1 == 2 && i->Chan2 == 3);
    // the options dialog's labels read the stored JACK client from the server's own list
    const vc::TSoundDeviceListsFunction lists = [](vc::TSoundDeviceListKind AKind) { return GetSoundDeviceList(AKind); };
    const QString outLabel = vc::OutputDeviceLabel(*fresh.OutputDevice->Items(0), 0, QStringLiteral("No device"), lists);
    const QString inLabel = vc::InputDeviceLabel(*fresh.Inputs->Items(0), QStringLiteral("No device"), lists);
    // CHILD_CHECK prints the text of a condition but not its values, so the two labels are written
    // out before the checks end the process.
    if (outLabel != QLatin1String("[JACK] system") || inLabel != QLatin1String("[JACK] system"))
        std::fprintf(stderr, "labels: %s | %s\n", qPrintable(outLabel), qPrintable(inLabel));
    CHILD_CHECK(outLabel == QLatin1String("[JACK] system"));
    CHILD_CHECK(inLabel == QLatin1String("[JACK] system"));
    // the stored device is found again when the dialog opens
    TDevicesFrm again;
    again.SetD(fresh.OutputDevice->Items(0));
    CHILD_CHECK(again.DeviceIds.value(again.cbDevice->currentIndex()) == QLatin1String("jack:system"));
    CHILD_CHECK(again.cbLeft->currentIndex() == 4 && again.cbRight->currentIndex() == 5);
    // Leaving by _exit also keeps the forked copies of the parent's objects from being destroyed
    // here; the parent's guard would otherwise stop the server from within the child.
    _exit(0);
}

} // namespace

TEST(DevicesJack, DriversAndPortsAreListedStoredAndFoundAgain)
{
    if (!vctest::haveProgram(QStringLiteral("jackd")))
        GTEST_SKIP() << "jackd is not installed";
    QTemporaryDir dir;
    // The process id in the name keeps test runs going on at the same time on servers of their
    // own.
    const QByteArray server = "vcsettings" + QByteArray::number(QCoreApplication::applicationPid());
    QProcess jackd;
    // The variable goes into the environment of the started programs alone; this process keeps its
    // own environment unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QString::fromLatin1(server));
    jackd.setProcessEnvironment(env);
    jackd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    jackd.start(QStringLiteral("jackd"), {"--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256", "-C", "4", "-P", "6"});
    ASSERT_TRUE(jackd.waitForStarted());
    // Set up directly after the start, so a failed ASSERT further down also stops the server. It
    // gets ten seconds to end by itself before it is killed.
    auto stop = qScopeGuard([&] {
        jackd.terminate();
        if (!jackd.waitForFinished(10000)) {
            jackd.kill();
            jackd.waitForFinished();
        }
        // the semaphores of the child's client, which never got to close
        QDir shm(QStringLiteral("/dev/shm"));
        // The pattern contains this run's server name, for example jack_sem.*_vcsettings1234_* for
        // process 1234, so semaphores of other JACK servers stay.
        for (const QString &name : shm.entryList({QStringLiteral("jack_sem.*_%1_*").arg(QString::fromLatin1(server))}))
            shm.remove(name);
    });
    // up and taking clients before the child first looks (jack_wait is a client of its own)
    QProcess wait;
    wait.setProcessEnvironment(env);
    wait.start(QStringLiteral("jack_wait"), {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60")});
    // The 90 seconds here are longer than the 60 given to jack_wait, so its own timeout comes
    // first and shows up in the exit code.
    ASSERT_TRUE(wait.waitForFinished(90000));
    ASSERT_EQ(wait.exitCode(), 0) << "the private JACK server did not come up";
    // The "fast" style forks at this point, and the child works with the server and directory that
    // exist now. The "threadsafe" style would run the test again from its top in a new process,
    // with another process id and so another server.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The empty pattern matches whatever the child printed; the exit code alone decides.
    EXPECT_EXIT(JackChecks(server, dir.filePath(QStringLiteral("system.ini"))), ::testing::ExitedWithCode(0), "");
}
