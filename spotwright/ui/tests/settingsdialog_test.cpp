// The profile settings dialog, opened alone on the current settings.
#include "controls/suaccessible.h"
#include "controls/valuebars.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "spotwright/ui/frm_adsblockdialogs.h"
#include "spotwright/ui/frm_adssettings.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using swtest::SpotwrightTest;
using swuitest::WhenShown;

// Runs the settings dialog against real profile files, without the main window around it. A test
// puts values into the current settings S() or into a file, then builds the dialog, changes its
// controls directly and calls OkClicked. Results are checked in two places: S() holds the settings
// in memory, while Saved() reads the profile file again from disk. S() is filled before the dialog
// is built, because the controls are expected to show those values as soon as it opens.
// Sub-dialogs are answered by a callback that is armed before the call that opens them.
class SettingsDialog : public SpotwrightTest
{
protected:
    // The settings read back from the current profile file.
    std::unique_ptr<TSpotwrightIni> Saved()
    {
        // A new object is read from disk on purpose: a value that had reached S() but not the file
        // would fail here. The check is an EXPECT because gtest's ASSERT macros need a function
        // returning void.
        auto s = std::make_unique<TSpotwrightIni>();
        EXPECT_TRUE(s->Read(vc::sw::GetCurrentSettingsFileName()));
        return s;
    }
    // An empty AName stands for the default profile. A failed ASSERT leaves this helper but not
    // the calling test, which then runs on.
    void SaveProfile(const QString &AName, const QString &AWork)
    {
        TSpotwrightIni s;
        s.WorkFolder = AWork;
        // mkpath also succeeds when the folder is already there, so the helper can be called
        // repeatedly in one test.
        ASSERT_TRUE(QDir().mkpath(vc::sw::GetProfileFolder()));
        ASSERT_TRUE(s.Save(AName.isEmpty() ? vc::sw::GetDefaultSettingsFileName() : vc::sw::GetProfileFileName(AName)));
    }
};

TEST_F(SettingsDialog, InsertPositionsBothWays)
{
    // One row per entry of the box: the five positions are stored as four flags, with index 0
    // meaning that none is set and indexes 1 to 4 setting exactly one.
    struct Case
    {
        int Index;
        bool Clear, DelPrev, Queue, End;
    };
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
        {3, false, false, true, false},  {4, false, false, false, true},
    };
    // The cases run on from each other without a reset. Case 2 starts with the "clear" flag left
    // by case 1, so its expected false also proves that OK clears the old flag as well as setting
    // the new one.
    for (const Case &c : cases) {
        {
            TSettingsFrm f;
            f.show();
            f.cbInsertPosition->setCurrentIndex(c.Index);
            f.OkClicked();
            EXPECT_EQ(f.result(), QDialog::Accepted);
        }
        const auto s = Saved();
        EXPECT_EQ(s->EvClearMainPlaylist, c.Clear) << c.Index;
        EXPECT_EQ(s->EvDelPrev, c.DelPrev) << c.Index;
        EXPECT_EQ(s->EvQueue, c.Queue) << c.Index;
        EXPECT_EQ(s->EvAddToPlaylistEnd, c.End) << c.Index;
        // The way back: a second dialog must turn the stored flags into the same index. It is left
        // without OK and so adds nothing to the next case.
        TSettingsFrm again;
        again.show();
        EXPECT_EQ(again.cbInsertPosition->currentIndex(), c.Index);
    }

    // A file with two flags shows the first; OK keeps only that one.
    {
        TSpotwrightIni s;
        s.EvClearMainPlaylist = true;
        s.EvQueue = true;
        ASSERT_TRUE(s.Save(vc::sw::GetCurrentSettingsFileName()));
    }
    // The two flags were written to the file alone. Reading them into a new object and handing
    // that to ReplaceSettings makes them current; fresh is empty after the move and must not be
    // used again.
    auto fresh = std::make_unique<TSpotwrightIni>();
    ASSERT_TRUE(fresh->Read(vc::sw::GetCurrentSettingsFileName()));
    vc::sw::ReplaceSettings(std::move(fresh));
    TSettingsFrm f;
    f.show();
    EXPECT_EQ(f.cbInsertPosition->currentText(), QStringLiteral("Replace playlist"));
    f.OkClicked();
    // OK derives all four flags from the one index in the box. The box showed the clear flag's
    // entry, so the queue flag is lost although nobody touched the box.
    EXPECT_TRUE(Saved()->EvClearMainPlaylist);
    EXPECT_FALSE(Saved()->EvQueue);
}

TEST_F(SettingsDialog, MinutesSecondsSelectionTextsAndOverlay)
{
    // Waiting time and warning limit are stored as seconds but edited as minutes and seconds: 150
    // splits into 2 and 30, 61 into 1 and 1.
    S()->EvMaxTimeWaitSec = 150;
    S()->WarnBlockSec = 61;
    S()->EvMusicLev = 35;
    S()->EvPause = true;
    S()->EvOverlay = true;
    TSettingsFrm f;
    f.show();
    EXPECT_EQ(f.uMaxTimeWaitMin->value(), 2);
    EXPECT_EQ(f.uMaxTimeWaitSec->value(), 30);
    EXPECT_EQ(f.UpDown1->value(), 1);
    EXPECT_EQ(f.UpDown2->value(), 1);
    EXPECT_EQ(f.lbGainValue->text(), QStringLiteral("35"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Selected"));
    // Merely opening the dialog must not count as a change to the blocks; the flag may turn true
    // only once a box is ticked.
    EXPECT_FALSE(f.BlocksChanged);
    // 17 is ticked before 8, yet the label reads "8, 17": the text follows the list and not the
    // order of the clicks. The row number equals the hour.
    f.clHours->item(17)->setCheckState(Qt::Checked);
    f.clHours->item(8)->setCheckState(Qt::Checked);
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Selected: 8, 17"));
    // The second label stays bare, since ticking hours must not touch its text.
    EXPECT_EQ(f.Label4->text(), QStringLiteral("Selected"));
    EXPECT_TRUE(f.BlocksChanged);

    // Overlay off greys out its four controls and keeps their values.
    f.chOverlay->setChecked(false);
    // The explicit list of QWidget pointers is needed because the four controls have different
    // classes, from which the compiler could not deduce a common type.
    for (QWidget *w : std::initializer_list<QWidget *>{f.lbGain, f.tbgain, f.chPause, f.chOverrideRelay})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The two boxes are joined again on OK: 3 * 60 + 5 = 185.
    f.uMaxTimeWaitMin->setValue(3);
    f.uMaxTimeWaitSec->setValue(5);
    f.OkClicked();
    const auto s = Saved();
    EXPECT_EQ(s->EvMaxTimeWaitSec, 185);
    // The limit was not edited and must survive being split and joined: 1 * 60 + 1 = 61.
    EXPECT_EQ(s->WarnBlockSec, 61);
    EXPECT_FALSE(s->EvOverlay);
    // A disabled control is still saved with its value, so switching the overlay on again brings
    // back 35 and the pause.
    EXPECT_EQ(s->EvMusicLev, 35);
    EXPECT_TRUE(s->EvPause);
    EXPECT_TRUE(s->GetHours(8));
    EXPECT_TRUE(s->GetHours(17));
    // The hour next to a ticked one has to stay off, which catches a shift by one between row and
    // hour.
    EXPECT_FALSE(s->GetHours(9));
    QStringList h, m;
    s->GetHoursAndMinutesList(h, m);
    // Hours come back ascending and without a leading zero, "8" and not "08". The outer
    // parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ(h, (QStringList{"8", "17"}));
}

TEST_F(SettingsDialog, ProfileNameRowOnlyForTheDefault)
{
    {
        // The inner scope ends the first dialog before the profile is switched below.
        TSettingsFrm f;
        f.show();
        EXPECT_TRUE(f.edProfileName->isVisible());
        EXPECT_EQ(f.edProfileName->text(), QStringLiteral("(Default)"));
        f.edProfileName->setText(QStringLiteral("Morning"));
        f.OkClicked();
    }
    EXPECT_EQ(Saved()->ProfileReportName, QStringLiteral("Morning"));
    // B gets its file first, then becomes the current profile, and then receives its own settings
    // object. From here on Saved() is expected to read B's file.
    SaveProfile(QStringLiteral("B"), Path("b"));
    vc::sw::SetCurrentProfile(QStringLiteral("B"));
    // A blank object replaces the default profile's settings, so "Morning" cannot linger in memory
    // and blur the last check.
    vc::sw::ReplaceSettings(std::make_unique<TSpotwrightIni>());
    // The blank object has lost the folder, so it is set to the one B's file already holds.
    S()->WorkFolder = Path("b");
    TSettingsFrm f;
    f.show();
    EXPECT_FALSE(f.edProfileName->isVisible());
    // setText works on a hidden field too. The text is therefore there to be saved, and OK must
    // leave it out because the row is not offered for a named profile.
    f.edProfileName->setText(QStringLiteral("ignored"));
    f.OkClicked();
    EXPECT_EQ(Saved()->ProfileReportName, QString());
}

TEST_F(SettingsDialog, AWorkFolderConflictIsRefusedBeforeAnythingIsSaved)
{
    // The folder really exists and the link points to it, so both names lead to one directory on
    // disk.
    ASSERT_TRUE(QDir().mkpath(Path("Ads")));
    ASSERT_TRUE(QFile::link(Path("Ads"), Path("AdsLink")));
    SaveProfile(QString(), Path("Default"));
    // B's folder is stored with a final slash, so comparing plain strings would miss even the
    // simplest conflict below.
    SaveProfile(QStringLiteral("B"), Path("Ads") + QLatin1Char('/'));
    S()->WorkFolder = Path("Default");
    ASSERT_TRUE(S()->Save(vc::sw::GetCurrentSettingsFileName()));
    QFile file(vc::sw::GetCurrentSettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A snapshot of the file's bytes. Comparing against it shows that a refused OK did not write
    // the file with other content, not even in a field this test does not name.
    const QByteArray before = file.readAll();
    file.close();

    struct Case
    {
        QString Folder;
        bool Conflict;
    };
    const Case cases[] = {
        {Path("Ads"), true},              // the same folder without the final "/"
        {Path("AdsLink"), true},          // a link to it
        {Path("x/../Ads"), true},         // the same folder spelt another way
        {Path("ads"), false},             // another folder: names differ in case
        {Path("Ads2"), false},
    };
    // The order of the cases matters. The accepted ones change S() and the file, so a conflict
    // placed after them would no longer find the folder "Default" or the bytes in before.
    for (const Case &c : cases) {
        Boxes.clear();
        TSettingsFrm f;
        f.show();
        f.Edit1->setText(c.Folder);
        // A second, unrelated change goes along with the folder. On a conflict it must not slip
        // through either, so the folder check has to come before any field is taken over.
        f.chGenerateEmpty->setChecked(true);
        f.OkClicked();
        const std::string what = c.Folder.toStdString();
        if (c.Conflict) {
            EXPECT_EQ(Boxes, QStringList{"Work folder conflict: One or more profiles use the same working folder. Please "
                                         "change the folder to avoid incorrect operation."})
                << what;
            EXPECT_TRUE(f.isVisible()) << what;
            EXPECT_EQ(S()->WorkFolder, Path("Default")) << what;
            EXPECT_FALSE(S()->GenerateEmpty) << what;
            // The same QFile object is opened again for each conflict, which works because it was
            // closed after the last read; opening starts at the beginning again.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << what;
            file.close();
        } else {
            EXPECT_TRUE(Boxes.isEmpty()) << what;
            EXPECT_EQ(f.result(), QDialog::Accepted) << what;
            EXPECT_EQ(Saved()->WorkFolder, c.Folder) << what;
            EXPECT_TRUE(Saved()->GenerateEmpty) << what;
        }
    }
    // true means no conflict. "Ads2" is by now the folder of the current profile itself, saved by
    // the last case, and one's own folder does not count. The doubled slash in the next line still
    // leads to B's folder.
    EXPECT_TRUE(vc::sw::CheckWorkFolders(Path("Ads2")));
    EXPECT_FALSE(vc::sw::CheckWorkFolders(Path("Ads") + QStringLiteral("//")));
}

TEST_F(SettingsDialog, EventSweepersWriteTheirFourValues)
{
    S()->EvFillersSource = QStringLiteral("/ads/fill");
    S()->EvFillerMaxAmount = 90;
    S()->EvFillersRecurse = true;
    S()->EvFillerAllowMax = false;
    TSettingsFrm f;
    f.show();
    // The button follows its check box: it is off while the sweepers are off and comes on with the
    // tick, without OK.
    EXPECT_FALSE(f.btFillers->isEnabled());
    f.chFillers->setChecked(true);
    EXPECT_TRUE(f.btFillers->isEnabled());
    bool repeatHidden = false;
    // The callback has to be armed before EventSweepersClicked, since that call comes back only
    // after the inner dialog has closed. The hidden state is copied out because d is not to be
    // used afterwards.
    auto done = WhenShown<vc::TFillersFrm>([&](vc::TFillersFrm *d) {
        repeatHidden = d->btRepeat->isHidden();
        EXPECT_EQ(d->edFillers->text(), QStringLiteral("/ads/fill"));
        EXPECT_EQ(d->uFillerAmt->value(), 90);
        d->edFillers->setText(QStringLiteral("/ads/fill2"));
        d->uFillerAmt->setValue(45);
        d->chSubfolders->setChecked(false);
        d->chAllowMax->setChecked(true);
        d->accept();
    });
    f.EventSweepersClicked();
    // Without this check a dialog that did not open would go unnoticed, because the expectations
    // inside the callback would simply not run.
    ASSERT_TRUE(*done);
    EXPECT_TRUE(repeatHidden);
    // The inner dialog's OK writes straight into S(). OkClicked of the settings dialog is not
    // called in this test.
    EXPECT_EQ(S()->EvFillersSource, QStringLiteral("/ads/fill2"));
    EXPECT_EQ(S()->EvFillerMaxAmount, 45);
    EXPECT_FALSE(S()->EvFillersRecurse);
    EXPECT_TRUE(S()->EvFillerAllowMax);

    // Cancel writes nothing.
    done = WhenShown<vc::TFillersFrm>([](vc::TFillersFrm *d) {
        d->edFillers->setText(QStringLiteral("/nowhere"));
        d->reject();
    });
    f.EventSweepersClicked();
    ASSERT_TRUE(*done);
    EXPECT_EQ(S()->EvFillersSource, QStringLiteral("/ads/fill2"));
}

TEST_F(SettingsDialog, ColourResetAndStoredColours)
{
    S()->ColorFontUnchecked = 0x0000FF;
    S()->EvFontColor = 0x00FF00;
    TSettingsFrm f;
    f.show();
    EXPECT_EQ(TSettingsFrm::PanelFont(f.pnColorUnchecked), TColor(0x0000FF));
    // ResetPanelColor works on the panel that FColorPanel points to, so the pointer is set before
    // each call.
    f.FColorPanel = f.pnColorUnchecked;
    f.ResetPanelColor();
    f.FColorPanel = f.Panel1;
    f.ResetPanelColor();
    f.OkClicked();
    const auto s = Saved();
    // The two panels have different default font colours: 0x808080 for the unchecked cells, the
    // window text colour for the event. Both share the window background.
    EXPECT_EQ(s->ColorFontUnchecked, TColor(0x808080));
    EXPECT_EQ(s->ColorUnchecked, clWindow);
    // The system colours come back from the file as the same constants, not as the shade they
    // happened to have when saved.
    EXPECT_EQ(TColor(s->EvFontColor), clWindowText);
    EXPECT_EQ(TColor(s->EvBackColor), clWindow);
}

TEST_F(SettingsDialog, IntroAndOutroAreWrittenWhenTheirDialogReturnsOK)
{
    // Only the outro has a path beforehand. The intro dialog must therefore open empty and the
    // outro dialog with this path, which shows that each button loads its own field.
    S()->BlockOutro = QStringLiteral("/ads/outro.wav");
    TSettingsFrm f;
    f.show();
    auto done = WhenShown<TSelectTrackFrm>([](TSelectTrackFrm *d) {
        EXPECT_EQ(d->Edit1->text(), QString());
        // The text is taken over letter for letter, including the "*D" at its end.
        d->Edit1->setText(QStringLiteral("/ads/intros*D"));
        d->chProcessTrackList->setChecked(true);
        d->OkClicked();
    });
    f.btIntro->click();
    ASSERT_TRUE(*done);
    EXPECT_EQ(S()->BlockIntro, QStringLiteral("/ads/intros*D"));
    EXPECT_TRUE(S()->BlockIntroProcessTL);

    done = WhenShown<TSelectTrackFrm>([](TSelectTrackFrm *d) {
        EXPECT_EQ(d->Edit1->text(), QStringLiteral("/ads/outro.wav"));
        // The field is emptied before Cancel, so a dialog that wrote back in spite of it would
        // show up as a lost path.
        d->Edit1->clear();
        d->reject();
    });
    f.btOutro->click();
    ASSERT_TRUE(*done);
    EXPECT_EQ(S()->BlockOutro, QStringLiteral("/ads/outro.wav")); // Cancel writes nothing
    // The same option was switched on for the intro just before; the outro has its own flag and
    // stays off.
    EXPECT_FALSE(S()->BlockOutroProcessTL);
}
