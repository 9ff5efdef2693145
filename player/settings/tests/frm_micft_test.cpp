// The microphone bed, sidechain and DSP dialogs, the file-type bed and selection and the
// now-playing colours on real settings objects, saved through the store and read back by
// Python; the microphone chain on the running engine's no-sound outputs.
#include "player/settings/frm_ft_bed.h"
#include "player/settings/frm_ftselect.h"
#include "player/settings/frm_micbed.h"
#include "player/settings/frm_np_colors.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_sidechain.h"
#include "player/settings/tests/settings_testutil.h"

#include "audio/audio_main.h"
#include "audio/vc_dspmanager.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "player/panels/fr_dspmanager.h"
#include "player/panels/frm_dsplist.h"
#include "player/panels/frm_micdsp.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::SavedKeys;
using settingstest::WhenModal;

// The settings objects are real ones, one set per test, and the files go to a temporary folder
// that disappears with the fixture.
class MicFt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Tops the list up to seven devices and adds nothing if they are already there.
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
    }
    // The options dialog gets the fixture's own objects, so a test can look at them directly after
    // OK or Cancel.
    TSettingsTargets Targets() { return settingstest::TargetsIn(Dir, Player, System, Prof); }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    settingstest::BoxRecorder Boxes;
};

} // namespace

TEST_F(MicFt, MicBedStoresOnOkOnly)
{
    System.MicBedFN = QStringLiteral("/beds/old.wav");
    System.MicBedLevel = -5;
    // Cancel runs first, so the OK pass finds the old values again and the same opening checks
    // hold for both.
    for (bool ok : {false, true}) {
        TMicBedFrm f(&System);
        EXPECT_EQ(f.edBed->text(), QStringLiteral("/beds/old.wav"));
        EXPECT_EQ(f.tbLevel->value(), -5);
        f.edBed->setText(QStringLiteral("/beds/new bed.mp3"));
        f.chNoMusicOnly->setChecked(true);
        f.tbLevel->setValue(40); // held at the top of the range
        (ok ? f.btOK : f.btCancel)->click();
        // The typed 40 is cut to the slider's maximum of 30 before OK stores it; after Cancel the
        // -5 is untouched.
        EXPECT_EQ(System.MicBedLevel, ok ? 30 : -5);
    }
    const QString path = Dir.filePath(QStringLiteral("system.ini"));
    vc::SaveSettingsFile(&System, path, false);
    const auto keys = SavedKeys(path);
    // SavedKeys gives the value as it is written in the file, so strings keep their quotes and
    // numbers are compared as text.
    EXPECT_EQ(keys.at(QStringLiteral("MicBedFN")), QStringLiteral("'/beds/new bed.mp3'"));
    EXPECT_EQ(keys.at(QStringLiteral("MicBedWhenNoMusicOnly")), QStringLiteral("True"));
    EXPECT_EQ(keys.at(QStringLiteral("MicBedLevel")), QStringLiteral("30"));
}

TEST_F(MicFt, SidechainValuesReachTheSettingsWithTheOptionsOkOnly)
{
    System.MicSidechainThreshold = -20.5;
    System.MicSidechainAttack = 5;
    // One run of the options dialog with the sidechain dialog inside it. The sidechain dialog is
    // closed with OK in both cases; what differs is whether the options are accepted afterwards.
    struct Case
    {
        const char *Name;
        bool Reset;
        double Attack; // typed after the reset (0: none)
        bool OptionsOk;
        double Threshold;
        int StoredAttack, Release;
    };
    // The cancelled case has to come first, since both expect to open with -20.5. Reset brings
    // -10.0 and a release of 300. The typed 50.7 is stored as the whole number 50, not rounded up
    // to 51.
    const Case cases[] = {{"reset then cancel", true, 0, false, -20.5, 5, System.MicSidechainRelease},
                          {"reset, 50.7, ok", true, 50.7, true, -10.0, 50, 300}};
    for (const Case &c : cases) {
        TfrmSettings f(nullptr, Targets());
        f.FormShow();
        // Arranged before the click below, because that click does not return until the sidechain
        // dialog has closed.
        WhenModal<TSidechainFrm>([c](TSidechainFrm *d) {
            EXPECT_DOUBLE_EQ(d->tbThreshold->value(), -20.5);
            // Reset goes before the typed attack; the other way round it would overwrite the 50.7.
            if (c.Reset)
                d->btReset->click();
            if (c.Attack > 0)
                d->tbAttack->setValue(c.Attack);
            d->btOK->click();
        });
        f.Control<QPushButton>("btSidechain")->click();
        // The sidechain dialog still exists after it was closed: its values wait there until the
        // options are accepted.
        ASSERT_NE(f.SidechainFrm, nullptr) << c.Name;
        if (c.OptionsOk) {
            ASSERT_TRUE(f.Button1Click()) << c.Name;
        }
        EXPECT_DOUBLE_EQ(System.MicSidechainThreshold, c.Threshold) << c.Name;
        EXPECT_EQ(System.MicSidechainAttack, c.StoredAttack) << c.Name;
        EXPECT_EQ(System.MicSidechainRelease, c.Release) << c.Name;
    }
    // The file was written by the accepted options dialog in the second case; the test does not
    // save it itself.
    const auto keys = SavedKeys(Dir.filePath(QStringLiteral("system.ini")));
    EXPECT_EQ(keys.at(QStringLiteral("MicSidechainAttack")), QStringLiteral("50"));
    EXPECT_EQ(keys.at(QStringLiteral("MicSidechainFadeOut")), QStringLiteral("75"));
    // Compared as a number, because the number of decimals written in the file does not matter.
    EXPECT_DOUBLE_EQ(keys.at(QStringLiteral("MicSidechainThreshold")).toDouble(), -10.0);
    // The threshold keeps its decimal.
    TSidechainFrm d(&System);
    d.tbThreshold->setValue(-12.3);
    // Called directly, this writes the dialog's values to the settings without going through the
    // options dialog.
    d.UpdateSettings();
    EXPECT_DOUBLE_EQ(System.MicSidechainThreshold, -12.3);
}

TEST_F(MicFt, FileTypeBedListAndLevel)
{
    TFileTypesArray *types = Prof.GetFileTypes();
    ASSERT_GT(types->Count(), 2);
    TPlFileType *t = types->Items(2);
    // The bed list is one string with a file on each line, separated by CR LF; the dialog splits
    // it into two rows.
    t->BedFilename = QStringLiteral("/beds/a.wav\r\n/beds/b.wav");
    t->BedLevel = 3;
    // The cancelled pass must leave the file type unchanged, or the second pass would not find two
    // files and +3 dB again.
    for (bool ok : {false, true}) {
        WhenModal<TFileTypeBedFrm>([ok](TFileTypeBedFrm *f) {
            EXPECT_EQ(f->lbLevelCaption->text(), QStringLiteral("Level of the bed:"));
            EXPECT_EQ(f->lbBedFilename->count(), 2);
            EXPECT_EQ(f->lbLevelValue->text(), QStringLiteral("+3 dB"));
            // Deletes the current row, a.wav. The added files go behind what is left, which gives
            // the order b, "c d", e.
            f->lbBedFilename->setCurrentRow(0);
            f->btDeleteClick();
            f->AddFiles({QStringLiteral("/beds/c d.mp3"), QStringLiteral("/beds/e.flac")});
            // Positive levels are shown with a plus sign, as in "+3 dB" above; the slider takes
            // the signed number itself.
            f->tbFTBedLevel->setValue(-7);
            (ok ? f->btOK : f->btCancel)->click();
        });
        // The call blocks until the handler above has closed the dialog, and its result tells OK
        // from Cancel.
        EXPECT_EQ(EditFileTypeBed(nullptr, t, QStringLiteral("Level of the bed:")), ok);
    }
    EXPECT_EQ(t->BedFilename, QStringLiteral("/beds/b.wav\r\n/beds/c d.mp3\r\n/beds/e.flac"));
    EXPECT_EQ(t->BedLevel, -7);
    const QString path = Dir.filePath(QStringLiteral("test.prf"));
    vc::SaveSettingsFile(&Prof, path, false);
    TProfileStd back;
    vc::LoadSettingsFile(&back, path);
    // The line breaks inside the string have to survive the text form, or the three files would
    // come back as something else.
    EXPECT_EQ(back.GetFileTypes()->Items(2)->BedFilename, t->BedFilename);
    EXPECT_EQ(back.GetFileTypes()->Items(2)->BedLevel, -7);
}

TEST_F(MicFt, FileTypeSelectionDropsVanishedTypes)
{
    TFileTypesArray *types = Prof.GetFileTypes();
    ASSERT_GT(types->Count(), 4);
    const QString second = types->Items(1)->Name, third = types->Items(2)->Name, fifth = types->Items(4)->Name;
    struct Case
    {
        const char *Name;
        bool Ok;
        QStringList Expected;
    };
    // Three kinds of entry: a known type in other letter case, a name that no type has, and a type
    // that the dialog does not list.
    const QStringList start = {fifth.toUpper(), QStringLiteral("No such type"), second};
    const Case cases[] = {{"cancel keeps", false, start}, {"ok drops the vanished", true, {third, fifth}}};
    for (const Case &c : cases) {
        // A fresh copy for each case, since the dialog writes through the pointer when OK is
        // clicked.
        QStringList list = start;
        TSelectFTFrm f(types, &list);
        f.show();
        // The first two types have no row, so row n stands for type n + 2: row 0 is the third type
        // and row 2 the fifth.
        ASSERT_EQ(f.clbTypes->count(), types->Count() - 2) << c.Name;
        EXPECT_EQ(f.clbTypes->item(0)->text(), third);
        EXPECT_EQ(f.clbTypes->item(2)->checkState(), Qt::Checked) << c.Name; // letter case aside
        f.clbTypes->item(0)->setCheckState(Qt::Checked);
        (c.Ok ? f.btOK : f.btCancel)->click();
        // OK rebuilds the list from the ticked rows in row order and with the types' own spelling,
        // so the upper-case name is replaced. Cancel leaves the list as it was, unknown name
        // included.
        EXPECT_EQ(list, c.Expected) << c.Name;
    }
}

TEST_F(MicFt, NowPlayingColoursComeBackHoweverTheDialogCloses)
{
    Prof.NPWFColor = clBlue;
    // A TColor holds its bytes as blue, green, red from the top: 0x123456 is red 56, green 34,
    // blue 12, which the box shows as "#563412".
    Prof.NPSpectrumColor = 0x00123456;
    Prof.NPHidePlayedFill = false;
    TfrmSettings f(nullptr, Targets());
    f.FormShow();
    WhenModal<TNpColorsFrm>([](TNpColorsFrm *d) {
        EXPECT_EQ(d->cbWF->Selected(), clBlue);
        EXPECT_EQ(d->cbSpectrum->Selected(), TColor(0x00123456));
        EXPECT_EQ(d->cbSpectrum->currentText(), QStringLiteral("#563412"));
        d->cbWF->setCurrentIndex(d->cbWF->findText(QStringLiteral("Red")));
        // "Custom..." picks a colour of its own.
        d->cbPlayedPos->PickColor = [](QColor &AColor) {
            AColor = QColor(1, 2, 3);
            return true;
        };
        d->cbPlayedPos->setCurrentIndex(0);
        // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit d->cbPlayedPos->activated(0);
        d->chHidePlayed->setChecked(true);
        d->close(); // the close box, not OK
    });
    f.Control<QPushButton>("Button12")->click();
    EXPECT_EQ(f.FNPWFColor, clRed);
    // QColor(1, 2, 3) has red in the lowest byte, which gives 0x00030201.
    EXPECT_EQ(f.FNPPlayedPosColor, TColor(0x00030201));
    EXPECT_EQ(f.FNPHidePlayedFill, 1);
    EXPECT_EQ(Prof.NPWFColor, clBlue); // held until OK
    // Accepting the options is the step that moves the held colours into the profile.
    ASSERT_TRUE(f.Button1Click());
    EXPECT_EQ(Prof.NPWFColor, clRed);
    EXPECT_EQ(Prof.NPPlayedPosColor, TColor(0x00030201));
    EXPECT_TRUE(Prof.NPHidePlayedFill);
}

TEST(MicDSP, AGainAddedOnTheNoSoundDeviceIsInTheSavedPlayerIni)
{
    playouttest::EnsureSettingsModule();
    playouttest::TKeptMainLog log;
    TdmPlayer *dm = playouttest::StartWiredModule(log);
    ASSERT_NE(Audio, nullptr);
    TPlayerIni *P = PlayerIni();
    // Emptied first, so that a count of 1 further down can come from this run alone.
    P->GetMicDSPList()->Clear();
    TMicDSPFrm *mic = CreateMicDSPWindow(P, Audio->MicMixer());
    ASSERT_NE(mic, nullptr);
    // Two handlers, one inside the other. The inner one is arranged while the microphone dialog is
    // already modal and just before the button that opens the effect list, as that call blocks
    // until the list closes.
    WhenModal<TMicDSPFrm>([](TMicDSPFrm *m) {
        WhenModal<TDSPListFrm>([](TDSPListFrm *l) {
            for (int i = 0; i < l->ListView1->count(); ++i)
                if (l->ListView1->item(i)->text().contains(QStringLiteral("Gain"), Qt::CaseInsensitive)) {
                    // The row is made both current and selected, so the result does not hang on
                    // which of the two the list dialog reads.
                    l->ListView1->setCurrentRow(i);
                    l->ListView1->item(i)->setSelected(true);
                    break;
                }
            l->accept();
        });
        m->DSPManagerFr->btDSPAddClick();
        m->btOK->click();
    });
    EXPECT_TRUE(ShowMicDSPDialog());
    ASSERT_EQ(P->GetMicDSPList()->Count(), 1);
    EXPECT_EQ(P->GetMicDSPList()->Items(0)->IntDSPKind, TIntDSPKind::dspGain);
    // Read straight from disk without a save in the test, which shows that OK in the dialog wrote
    // the file.
    const QByteArray saved = vctest::readFile(TPlayerIni::FileName());
    const qsizetype at = saved.indexOf("MicDSPList = <");
    ASSERT_GE(at, 0);
    // The search covers 400 bytes from the start of the list, so a "dspGain" far away in the file
    // does not count.
    EXPECT_TRUE(saved.mid(at, 400).contains("dspGain")) << saved.mid(at, 400).constData();
    FreeMicDSPWindow();
    // With the window freed the call reports false and shows nothing. The window goes before the
    // module is stopped because it was created on that module's microphone mixer.
    EXPECT_FALSE(ShowMicDSPDialog());
    playouttest::StopWiredModule(dm);
}

TEST_F(MicFt, EveryDialogWorksByKeyboardWithSpokenNames)
{
    // Declared before the forms, so it is destroyed after the selection dialog that holds a
    // pointer to it.
    QStringList list;
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.emplace_back(new TMicBedFrm(&System));
    forms.emplace_back(new TSidechainFrm(&System));
    forms.emplace_back(new TFileTypeBedFrm);
    forms.emplace_back(new TSelectFTFrm(Prof.GetFileTypes(), &list));
    forms.emplace_back(new TNpColorsFrm);
    for (auto &f : forms) {
        // The helper returns a list of faults; comparing it with an empty list prints them when
        // the check fails.
        EXPECT_EQ(settingstest::KeyboardFaults(f.get()), QStringList()) << f->objectName().toStdString();
        f->close();
    }
}
