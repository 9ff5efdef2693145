// Page commands of the options dialog: the remote password box never shows the stored
// password, "Generate" makes one from the system's random source; picked files inside the
// data folder are stored relative to it.
#include "player/settings/frm_devices.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_settings_devices.h"
#include "player/settings/settings_apply.h"
#include "player/settings/settings_values.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/systemini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The private null ALSA devices, known before the sound library first lists them.
const bool GNullDevices = settingstest::DefineNullAlsaDevices();

class PageCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
    }
    std::unique_ptr<TfrmSettings> Open()
    {
        auto f = std::make_unique<TfrmSettings>(nullptr, settingstest::TargetsIn(Dir, Player, System, Prof));
        f->FormShow();
        return f;
    }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    settingstest::BoxRecorder Boxes;
};

} // namespace

TEST_F(PageCommands, GeneratedPasswordsAreTenLettersOrDigitsAndDiffer)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{10}$"));
    QSet<QString> seen;
    QSet<QChar> chars;
    for (int i = 0; i < 200; ++i) {
        const QString p = vc::GeneratePassword();
        EXPECT_TRUE(shape.match(p).hasMatch()) << p.toStdString();
        seen.insert(p);
        for (QChar c : p)
            chars.insert(c);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_GT(chars.size(), 55); // all 62 kinds are drawn, not a few
}

// The stored password is never in the box, so "Show password" cannot show it; a generated
// one is shown and stored by OK; an untouched box keeps the stored one.
TEST_F(PageCommands, RemotePasswordShowsOnlyWhatWasMadeNow)
{
    for (bool generate : {false, true}) {
        SCOPED_TRACE(generate);
        Player.RemotePassword = QStringLiteral("stored-secret");
        auto f = Open();
        auto *box = f->Control<QLineEdit>("edRemotePassword");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().isEmpty());
        f->Control<QCheckBox>("chShowPassword")->setChecked(true);
        EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
        EXPECT_TRUE(box->text().isEmpty());
        if (generate)
            f->Control<QPushButton>("btRemoteGenerate")->click();
        const QString shown = box->text();
        ASSERT_TRUE(f->Button1Click());
        if (generate) {
            EXPECT_EQ(shown.size(), 10);
            EXPECT_EQ(Player.RemotePassword, shown);
        } else {
            EXPECT_EQ(Player.RemotePassword, QStringLiteral("stored-secret"));
        }
    }
}

TEST_F(PageCommands, PickedFilesInTheDataFolderAreStoredRelativeToIt)
{
    struct Case
    {
        const char *Path, *Folder, *Stored;
    } cases[] = {
        {"/data/art.png", "/data/", "\\art.png"},
        {"/data/Temp/a.jpg", "/data", "\\Temp/a.jpg"},
        {"/data2/x.png", "/data/", "/data2/x.png"},
        {"/DATA/x.png", "/data/", "/DATA/x.png"},
        {"/data/", "/data/", "/data/"},
        {"/other/x.png", "", "/other/x.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::DataFolderName(QLatin1String(c.Path), QLatin1String(c.Folder)), QLatin1String(c.Stored))
            << c.Path << " in " << c.Folder;
}

// JACK labels, from a list standing for a running server (the ALSA ones are read from the
// private null devices below): the driver's name, kept as it was when the list lacks it.
TEST_F(PageCommands, JackDeviceLabels)
{
    const vc::TSoundDeviceList jack = {{QStringLiteral("system"), QStringLiteral("system")}};
    auto lists = [&](vc::TSoundDeviceListKind AKind) {
        return AKind == vc::TSoundDeviceListKind::Asio ? jack : vc::TSoundDeviceList();
    };
    TOutputDevice d;
    d.Method = 2;
    d.DeviceID = QStringLiteral("system");
    d.DeviceName2 = QStringLiteral("system");
    d.DevType = TOutputDevType::odRegular;
    EXPECT_EQ(vc::OutputDeviceLabel(d, 6, QStringLiteral("No device"), lists), QStringLiteral("[JACK] system"));
    d.DeviceID = d.DeviceName2 = QStringLiteral("gone");
    EXPECT_EQ(vc::OutputDeviceLabel(d, 6, QStringLiteral("No device"), lists), QStringLiteral("[JACK] system"));
    TInputDevice in;
    in.Method = 2;
    in.DeviceID = in.DeviceName2 = QStringLiteral("system");
    EXPECT_EQ(vc::InputDeviceLabel(in, QStringLiteral("No device"), lists), QStringLiteral("[JACK] system"));
}

// A jingle, cart or AUX slot on the library's no-sound device (index 0 of the main list)
// reads "No device" whichever method reaches it; the main slots name the device.
TEST_F(PageCommands, SlotsOnTheNoSoundDeviceReadNoDevice)
{
    const vc::TSoundDeviceList main = {{QStringLiteral("No sound"), QStringLiteral("nosound")},
                                       {QStringLiteral("Card"), QStringLiteral("card")}};
    auto lists = [&](vc::TSoundDeviceListKind AKind) {
        return AKind == vc::TSoundDeviceListKind::Output ? main : vc::TSoundDeviceList();
    };
    struct Case
    {
        int Slot, Method;
        const char *Device;
        const char *Label;
    } cases[] = {
        {3, 0, "nosound", "No device"},
        {3, 1, "nosound", "No device"},
        {6, 1, "nosound", "No device"},
        {0, 1, "nosound", "[%1] No sound"},
        {2, 0, "nosound", "[%1] No sound"},
        {4, 1, "card", "[%1] Card"},
    };
    for (const Case &c : cases) {
        TOutputDevice d;
        d.Method = c.Method;
        d.DeviceID = d.DeviceName2 = QLatin1String(c.Device);
        d.DevType = TOutputDevType::odRegular;
        const QString want = QString::fromLatin1(c.Label).contains(u'%')
                                 ? QString::fromLatin1(c.Label).arg(vc::OutputMethodShortName(c.Method))
                                 : QString::fromLatin1(c.Label);
        EXPECT_EQ(vc::OutputDeviceLabel(d, c.Slot, QStringLiteral("No device"), lists), want)
            << "slot " << c.Slot << " method " << c.Method << " " << c.Device;
    }
}

// "Change...": the main card confirmed twice is re-opened twice, the pre-listen never; the
// AUX 1 dialog opens with its slot on a device of its own and without the JACK choice.
TEST_F(PageCommands, OutputDeviceButtons)
{
    auto f = Open();
    QStringList seen;
    f->OnDeviceDialog = [&](TDevicesFrm &D) {
        seen << QStringLiteral("%1 nodev=%2 jack=%3 type=%4 tip=%5")
                    .arg(D.D() == System.OutputDevice->Items(0) ? 0 : System.OutputDevice->Items(5) == D.D() ? 5 : 2)
                    .arg(D.rbNoDevice->isEnabled())
                    .arg(D.rbAsio->isEnabled())
                    .arg(int(D.D()->DevType))
                    .arg(D.rbNoDevice->toolTip().contains(QLatin1String("choose \"No sound\"")));
        return true;
    };
    System.OutputDevice->Items(0)->SampleFreq = 44100;
    System.OutputDevice->Items(5)->DevType = TOutputDevType::odMixer;
    f->Control<QPushButton>("Button16")->click();
    f->Control<QPushButton>("Button16")->click();
    f->Control<QPushButton>("Button22")->click(); // the third row: pre-listen
    f->Control<QPushButton>("btAUX1")->click();
    EXPECT_EQ(f->RestartDevicesIdx, (QList<int>{0, 0, 5}));
    EXPECT_EQ(System.MixerFreq, 44100);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("0 nodev=1 jack=1 type=%1 tip=0").arg(int(System.OutputDevice->Items(0)->DevType)));
    // a disabled "No Device" says what a computer without a sound card takes instead
    EXPECT_EQ(seen[2], QStringLiteral("2 nodev=0 jack=0 type=%1 tip=1").arg(int(TOutputDevType::odRegular)));
    EXPECT_EQ(seen[3], QStringLiteral("5 nodev=0 jack=0 type=%1 tip=1").arg(int(TOutputDevType::odRegular)));
}

TEST_F(PageCommands, SilenceIntervalText)
{
    EXPECT_EQ(vc::SilenceIntervalText(125), QStringLiteral("2 m 05 s"));
    EXPECT_EQ(vc::SilenceIntervalText(59), QStringLiteral("0 m 59 s"));
    auto f = Open();
    f->Control<QSlider>("tbTime")->setValue(61);
    EXPECT_EQ(f->Control<QLabel>("tbTimeValue")->text(), QStringLiteral("1 m 01 s"));
}

// "Start playlist" and "Resume playback" exclude each other by mouse, not by keyboard; the
// restart marks; the amplifier acts at once.
TEST_F(PageCommands, StartupPairRestartMarksAndAmplifier)
{
    auto f = Open();
    f->show();
    auto *start = f->Control<QCheckBox>("cbStartPlay"), *resume = f->Control<QCheckBox>("cbResumePlay");
    ASSERT_TRUE(start && resume);
    f->TreeView1->setCurrentItem(f->RowNode(0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    resume->setChecked(true);
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(5, start->height() / 2));
    EXPECT_TRUE(start->isChecked());
    EXPECT_FALSE(resume->isChecked());
    resume->setFocus();
    QTest::keyClick(resume, Qt::Key_Space);
    EXPECT_TRUE(resume->isChecked());
    EXPECT_TRUE(start->isChecked());

    EXPECT_FALSE(f->NeedRestart);
    f->Control<QCheckBox>("chWatchdog")->click();
    EXPECT_TRUE(f->NeedRestart);

    QList<int> amps;
    f->MicAmpTarget = [&amps](int ADb) { amps << ADb; };
    f->Control<QSlider>("tbMicAmp2")->setValue(7);
    EXPECT_EQ(amps, QList<int>{7});
    EXPECT_NE(System.MicPreamp, 7); // stored by OK only
}

// Controls that depend on a box follow it from the start and on every change.
TEST_F(PageCommands, DependentControlsFollowTheirBoxes)
{
    Player.bEnableExport = false;
    Player.BroadcastTitleUpdateType = 0;
    auto f = Open();
    auto *exportTitle = f->Control<QCheckBox>("chExportTitle");
    ASSERT_NE(exportTitle, nullptr);
    for (const char *n : {"edExportFile", "edArtworkFN", "btExportArtworkSelect", "cbFTPOn"})
        EXPECT_FALSE(f->Control<QWidget>(n)->isEnabled()) << n;
    exportTitle->setChecked(true);
    for (const char *n : {"edExportFile", "edArtworkFN", "btExportArtworkSelect", "cbFTPOn"})
        EXPECT_TRUE(f->Control<QWidget>(n)->isEnabled()) << n;
    auto *grid = f->Control<QCheckBox>("chPlaylistGrid");
    grid->setChecked(false);
    EXPECT_FALSE(f->Control<QWidget>("chPlaylistGridHorizontal")->isEnabled());
    grid->setChecked(true);
    EXPECT_TRUE(f->Control<QWidget>("chPlaylistGridHorizontal")->isEnabled());
    auto *period = f->Control<QWidget>("nbMetaUpdatePeriod");
    EXPECT_TRUE(period->isHidden());
    f->Control<QComboBox>("cbTitleUpdatePeriod")->setCurrentIndex(1);
    EXPECT_FALSE(period->isHidden());
}

// Each "..." sits beside its edit and is named; the no-video image's follows its box.
TEST_F(PageCommands, PickerButtonsSitBesideTheirEdits)
{
    Player.VideoShowImageNoVideo = false;
    auto f = Open();
    for (auto [edit, button] : {std::pair{"edVTFolder", "btSelectVTfolder"}, std::pair{"edList", "Button4"},
                                std::pair{"edBroadcastIntro", "btSelectIntro"}, std::pair{"edStationLogo", "btStationLogo"},
                                std::pair{"edSaveLogTo", "Button10"}, std::pair{"edExportFile", "Button11"},
                                std::pair{"edImageNoVideoPath", "Button6"}, std::pair{"mVTBed", "Button5"}}) {
        SCOPED_TRACE(button);
        auto *b = f->Control<QPushButton>(button);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isHidden());
        EXPECT_FALSE(b->accessibleName().isEmpty());
        EXPECT_EQ(b->parentWidget(), f->Control<QWidget>(edit)->parentWidget());
    }
    EXPECT_FALSE(f->Control<QWidget>("Button6")->isEnabled());
    f->Control<QCheckBox>("chImageNoVideo")->setChecked(true);
    EXPECT_TRUE(f->Control<QWidget>("Button6")->isEnabled());
}

// Buttons that show or hide a part of their card: hidden at first, each click flips it.
TEST_F(PageCommands, AdvancedAndSettingsButtonsShowTheirControlsOnDemand)
{
    struct TCase
    {
        const char *Button;
        QList<const char *> Shown;
        const char *Inside; // a control that lies in the shown part
    };
    const QList<TCase> cases{
        {"Button7", {"pnInputAdvanced"}, "btLine1Input"},
        {"btBrAdvanced", {"Panel10"}, "edBroadcastProxy"},
        {"btWeatherSettings", {"edOwmApiKey", "lb_edOwmApiKey", "edAccuKey", "lb_edAccuKey"}, "edOwmApiKey"},
    };
    auto f = Open();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Button);
        auto *b = f->Control<QPushButton>(c.Button);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isHidden());
        EXPECT_FALSE(b->accessibleName().isEmpty());
        QWidget *inside = f->Control<QWidget>(c.Inside);
        ASSERT_NE(inside, nullptr);
        QWidget *part = f->Control<QWidget>(c.Shown.front());
        EXPECT_TRUE(part == inside || part->isAncestorOf(inside));
        for (bool shown : {false, true, false}) {
            for (const char *n : c.Shown) {
                QWidget *w = f->Control<QWidget>(n);
                ASSERT_NE(w, nullptr) << n;
                EXPECT_EQ(!w->isHidden(), shown) << n;
            }
            b->click();
        }
    }
}

// Every change of the detector's source, level, frame or channel mode marks it for a
// restart; the exit rule's box does not.
TEST_F(PageCommands, DtmfChangesMarkTheDetectorForARestart)
{
    struct TCase
    {
        const char *Name;
        std::function<void(QWidget *)> Change;
        bool Marks;
    };
    const auto click = [](QWidget *w) { static_cast<QAbstractButton *>(w)->click(); };
    const QList<TCase> cases{
        {"chDTMFLineIn", click, true},
        {"chDtmfInput2", click, true},
        {"chDtmfInput3", click, true},
        {"chDTMFUrl", click, true},
        {"edDTMFUrl", [](QWidget *w) { QTest::keyClicks(w, QStringLiteral("http://x")); }, true},
        {"tbDTMFLev", [](QWidget *w) { auto *s = static_cast<QSlider *>(w); s->setValue(s->value() - 3); }, true},
        {"uDTMFFrame", [](QWidget *w) { static_cast<QSpinBox *>(w)->stepBy(1); }, true},
        {"uDTMFFrameAfter", [](QWidget *w) { static_cast<QSpinBox *>(w)->stepBy(-1); }, true},
        {"cbDTMFChannelMode", [](QWidget *w) { static_cast<QComboBox *>(w)->setCurrentIndex(2); }, true},
        {"chDTMFSkipExitFT", click, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto f = Open();
        EXPECT_FALSE(f->NeedReinitDtmf);
        QWidget *w = f->Control<QWidget>(c.Name);
        ASSERT_NE(w, nullptr);
        c.Change(w);
        EXPECT_EQ(f->NeedReinitDtmf, c.Marks);
    }
}

// The cart wall's playlist volume shows its bar's position from the start and as it moves.
TEST_F(PageCommands, CartPlaylistVolumeLabelFollowsItsBar)
{
    Prof.CPPlaylistVol = 40;
    auto f = Open();
    auto *label = f->Control<QLabel>("lbCPVolV");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("40 %"));
    f->Control<QSlider>("tbCPPlaylistVol")->setValue(73);
    EXPECT_EQ(label->text(), QStringLiteral("73 %"));
}

// "Preview" switches the main window's microphone and then shows its button's state;
// without a main window to reach it is disabled. The video plug-in is never offered.
TEST_F(PageCommands, MicPreviewFollowsTheMainMicrophoneAndNoPluginInstall)
{
    const auto saved = vc::SettingsApplyHooks().ToggleMicPreview;
    vc::SettingsApplyHooks().ToggleMicPreview = nullptr;
    {
        auto f = Open();
        EXPECT_FALSE(f->Control<QPushButton>("btMicPreview")->isEnabled());
        for (QAbstractButton *b : f->findChildren<QAbstractButton *>())
            EXPECT_FALSE(!b->isHidden() && b->text().contains(QStringLiteral("Install"))) << b->objectName().toStdString();
    }
    bool micDown = false;
    int toggles = 0;
    vc::SettingsApplyHooks().ToggleMicPreview = [&] {
        ++toggles;
        micDown = !micDown;
        return micDown;
    };
    {
        auto f = Open();
        auto *preview = f->Control<QPushButton>("btMicPreview");
        ASSERT_TRUE(preview->isEnabled());
        EXPECT_FALSE(preview->isChecked());
        preview->click();
        EXPECT_EQ(toggles, 1);
        EXPECT_TRUE(preview->isChecked());
        micDown = true; // switched meanwhile by its own button: the window's state wins
        preview->click();
        EXPECT_EQ(toggles, 2);
        EXPECT_FALSE(preview->isChecked());
    }
    vc::SettingsApplyHooks().ToggleMicPreview = saved;
}

// The labels the cards show on this process's private ALSA null devices, read through the
// sound library's own lists: the no-sound device names the main card and is "No device" on
// the jingles, a device the system no longer has reads "Error!".
TEST_F(PageCommands, DeviceLabelsOnPrivateNullDevices)
{
    ASSERT_TRUE(GNullDevices);
    struct TCase
    {
        int Slot, Method;
        const char *Id, *Name, *Label;
    };
    const QList<TCase> outputs{
        {0, 0, ":decode", "No sound", "[ALSA] No sound"},
        {1, 0, "vcstudio", "vcstudio", "[ALSA] vcstudio"},
        {2, 0, "default", "default", "[ALSA] default"},
        {3, 0, ":decode", "No sound", "No device"},
        {4, -1, "", "", "No device"},
        {5, 0, "gone", "Vanished card", "[ALSA] Error! \"Vanished card\" is not present"},
        {6, 0, "vcbooth", "vcbooth", "[ALSA] vcbooth"},
    };
    static const char *const outputLabels[] = {"lbMixerDev", "lbMonitorDev", "lbPrelistenDev", "lbJingleDev",
                                               "lbCartDev",  "lbAUX1Dev",    "lbAUX2Dev"};
    for (const TCase &c : outputs) {
        TOutputDevice *d = System.OutputDevice->Items(c.Slot);
        d->Method = c.Method;
        d->DeviceID = QLatin1String(c.Id);
        d->DeviceName2 = QLatin1String(c.Name);
        d->DevType = c.Slot >= 3 ? TOutputDevType::odRegular : TOutputDevType::odMixer;
    }
    const QList<TCase> inputs{
        {0, 0, "vcbooth", "vcbooth", "[ALSA] vcbooth"},
        {1, -1, "", "", "No device"},
        {2, 0, "gone", "Vanished card", "[ALSA] Error! \"Vanished card\" is not present"},
        {3, 0, "vcstudio", "vcstudio", "[ALSA] vcstudio"},
    };
    static const char *const inputLabels[] = {"lbMicBtnDev", "lbInput1Dev", "lbInput2Dev", "lbInput3Dev"};
    while (System.Inputs->Count() < 4)
        System.Inputs->Add();
    for (const TCase &c : inputs) {
        TInputDevice *d = System.Inputs->Items(c.Slot);
        d->Method = c.Method;
        d->DeviceID = QLatin1String(c.Id);
        d->DeviceName2 = QLatin1String(c.Name);
    }
    auto f = Open();
    for (const TCase &c : outputs)
        EXPECT_EQ(f->Control<QLabel>(outputLabels[c.Slot])->text(), QLatin1String(c.Label)) << "output " << c.Slot;
    for (const TCase &c : inputs)
        EXPECT_EQ(f->Control<QLabel>(inputLabels[c.Slot])->text(), QLatin1String(c.Label)) << "input " << c.Slot;
    EXPECT_EQ(System.OutputDevice->Items(1)->DisplayName, QStringLiteral("vcstudio"));
}
