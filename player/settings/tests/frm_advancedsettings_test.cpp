// The advanced settings on real settings objects saved through the settings store; the
// saved text is read back by Python.
#include "player/settings/frm_advancedsettings.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "testsupport/testutil.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using settingstest::FirstDifference;
using settingstest::SavedKeys;

// Gives each test fresh settings objects and its own temporary folder. A typical test saves both
// objects, works the dialog, saves again and compares the two texts, so a change to any saved
// property shows, not only to the one edited.
class Advanced : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // values away from the defaults, a string that reads "True" among them
        Player.MicPrebuffer = 0.1234567891;
        Player.StrTeaser = QStringLiteral("True");
        Player.PreloadTime = 7000;
        System.AnsiCodePage = 1250;
        ASSERT_TRUE(Dir.isValid());
    }
    // The suffix keeps saves of one test apart, as in "player_before.ini" and "player_after.ini".
    void Save(const QString &ASuffix)
    {
        vc::SaveSettingsFile(&Player, Dir.filePath(QStringLiteral("player%1.ini").arg(ASuffix)), false);
        vc::SaveSettingsFile(&System, Dir.filePath(QStringLiteral("system%1.ini").arg(ASuffix)), false);
    }
    // The saved text; secrets are sealed anew at each save, so their sealed text (over as
    // many continued lines as it takes) is left out.
    QByteArray Read(const QString &AName) { return settingstest::WithoutSealed(vctest::readFile(Dir.filePath(AName))); }
    // Looks rows up by internal name, so the tests do not depend on the order of the options; -1
    // when the name is unknown.
    static int Row(const TAdvancedSettingsFrm &AForm, const char *AInternalName)
    {
        for (int i = 0; i < AForm.Settings.Count(); ++i)
            if (AForm.Settings.GetInternalName(i) == QLatin1String(AInternalName))
                return i;
        return -1;
    }
    static void SetCell(TAdvancedSettingsFrm &AForm, const char *AInternalName, const QString &AText)
    {
        // The index in Settings is used as the table row as well, so the table must list the
        // options in that same order.
        const int r = Row(AForm, AInternalName);
        // Ends this helper only, before an invalid row is used; the calling test carries on with
        // its next line.
        ASSERT_GE(r, 0) << AInternalName;
        // Column 1 holds the value. Setting the item's text bypasses the cell editor, so tests of
        // the editors open one themselves.
        AForm.VL->item(r, 1)->setText(AText);
    }

    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    settingstest::BoxRecorder Boxes;
};

} // namespace

// Checks the option table against the Qt properties it names. A name that is misspelt, or a type
// that differs from the property's, would otherwise surface only when the dialog reads or writes
// that row.
TEST(AdvancedOptions, EveryRowNamesAPropertyOfItsType)
{
    TPlayerIni player;
    TSystemIni system;
    const auto &rows = vc::AdvancedOptions();
    ASSERT_EQ(rows.size(), 94);
    std::map<TAdvancedType, int> counts;
    QSet<QString> seen;
    for (const TAdvancedOption &o : rows) {
        const QString name = QLatin1String(o.InternalName);
        EXPECT_FALSE(seen.contains(name)) << o.InternalName;
        seen.insert(name);
        // The prefix chooses the object; a name with neither prefix gives a null target and stops
        // the test.
        QObject *target = name.startsWith(QLatin1String("PlayerIni.")) ? static_cast<QObject *>(&player)
                          : name.startsWith(QLatin1String("SystemIni.")) ? static_cast<QObject *>(&system)
                                                                          : nullptr;
        ASSERT_NE(target, nullptr) << o.InternalName;
        const QByteArray prop = name.mid(name.indexOf(QLatin1Char('.')) + 1).toLatin1();
        // Gives -1 for a name the class does not declare as a property.
        const int pi = target->metaObject()->indexOfProperty(prop.constData());
        ASSERT_GE(pi, 0) << o.InternalName;
        const int type = target->metaObject()->property(pi).metaType().id();
        // The type in the table must be the property's own, signed and unsigned integers kept
        // apart; whatever is none of the first four types must be a string.
        const int expected = o.Type == TAdvancedType::atBool       ? QMetaType::Bool
                             : o.Type == TAdvancedType::atInt      ? QMetaType::Int
                             : o.Type == TAdvancedType::atCardinal ? QMetaType::UInt
                             : o.Type == TAdvancedType::atDouble   ? QMetaType::Double
                                                                   : QMetaType::QString;
        EXPECT_EQ(type, expected) << o.InternalName;
        ++counts[o.Type];
    }
    // The five counts add up to the 94 rows checked above, so adding or removing an option means
    // changing both the total and the count of its type.
    EXPECT_EQ(counts[TAdvancedType::atBool], 54);
    EXPECT_EQ(counts[TAdvancedType::atInt], 27);
    EXPECT_EQ(counts[TAdvancedType::atString], 11);
    EXPECT_EQ(counts[TAdvancedType::atCardinal], 1);
    EXPECT_EQ(counts[TAdvancedType::atDouble], 1);
    // Pins one display name to its place, the last but one, which a shifted row would break.
    EXPECT_EQ(QString::fromUtf8(rows[92].DisplayName), "Listsmith - Priority rules log");
}

// German writes the decimal sign as a comma and English as a point, so showing a number in one
// form and reading it in the other would change the files.
TEST_F(Advanced, OkWithoutEditsLeavesBothFilesByteIdenticalInEachLocale)
{
    // Copies the present default, to be put back after the loop.
    const QLocale old;
    for (const QLocale &loc : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(loc);
        // Saved anew for each locale, so a difference belongs to the pass that caused it.
        Save(QStringLiteral("_before"));
        {
            TAdvancedSettingsFrm f(nullptr, Player, System);
            ASSERT_EQ(f.VL->rowCount(), 94);
            f.show();
            QTest::mouseClick(f.Button1, Qt::LeftButton);
            EXPECT_EQ(f.result(), QDialog::Accepted) << loc.name().toStdString();
        }
        Save(QStringLiteral("_after"));
        EXPECT_EQ(FirstDifference(Read(QStringLiteral("player_before.ini")), Read(QStringLiteral("player_after.ini"))), std::string()) << loc.name().toStdString();
        EXPECT_EQ(FirstDifference(Read(QStringLiteral("system_before.ini")), Read(QStringLiteral("system_after.ini"))), std::string()) << loc.name().toStdString();
    }
    QLocale::setDefault(old);
    // One notice for each of the two passes: OK shows it even when nothing was edited.
    EXPECT_EQ(Boxes.Texts.size(), 2);
    // value() gives an empty string when no box was shown, so the comparison fails instead of
    // reading past the list.
    EXPECT_EQ(Boxes.Texts.value(0),
              "Information: Some configuration changes will only take effect after Vellacast is restarted");
}

// Covers the way from the cell to the saved file for a boolean, integers, a double and strings,
// with German as the locale in which they are typed.
TEST_F(Advanced, OneEditOfEachTypeReachesTheSavedText)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TAdvancedSettingsFrm f(nullptr, Player, System);
    f.show();
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    // The window must be active, because the cell's editor is found below through the
    // application's focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // the double shows in the user's locale
    EXPECT_EQ(f.VL->item(Row(f, "PlayerIni.MicPrebuffer"), 1)->text(), "0,1234567891");
    SetCell(f, "PlayerIni.SmoothLevelGraph", QStringLiteral("True"));
    SetCell(f, "SystemIni.AnsiCodePage", QStringLiteral("65001"));
    SetCell(f, "PlayerIni.MicPrebuffer", QStringLiteral("0,25"));
    SetCell(f, "PlayerIni.StrTrackList", QStringLiteral("Songs"));
    // An empty text is a valid value and must be saved as such, not replaced by the default.
    SetCell(f, "PlayerIni.StrHourMarker", QString());

    // the integer is typed into its cell
    const int r = Row(f, "PlayerIni.PreloadTime");
    f.VL->setFocus();
    f.VL->setCurrentCell(r, 1);
    // Opens the editor as a user would, so that the click on OK meets a cell still being edited.
    f.VL->editItem(f.VL->item(r, 1));
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12000"));
    QTest::mouseClick(f.Button1, Qt::LeftButton); // the open editor's text counts
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Put back before saving and reading, so the checks below do not run under the German locale.
    QLocale::setDefault(old);

    Save(QString());
    const auto player = SavedKeys(Dir.filePath(QStringLiteral("player.ini")));
    const auto system = SavedKeys(Dir.filePath(QStringLiteral("system.ini")));
    EXPECT_EQ(player.at(QStringLiteral("PreloadTime")), "12000");
    EXPECT_EQ(player.at(QStringLiteral("SmoothLevelGraph")), "True");
    // Strings are saved within quotes, numbers and booleans without.
    EXPECT_EQ(player.at(QStringLiteral("StrTrackList")), "'Songs'");
    EXPECT_EQ(player.at(QStringLiteral("StrHourMarker")), "''");
    EXPECT_EQ(system.at(QStringLiteral("AnsiCodePage")), "65001");
    EXPECT_DOUBLE_EQ(player.at(QStringLiteral("MicPrebuffer")).toDouble(), 0.25);
    // Checks the raw line as well: two blanks of indent and a CR LF end.
    EXPECT_TRUE(Read(QStringLiteral("player.ini")).contains("\n  PreloadTime = 12000\r\n"));
}

// All rows must be checked before the first is stored; otherwise a good row ahead of the bad one
// would already have changed the settings.
TEST_F(Advanced, ABadValueWritesNothingNamesItsRowAndKeepsTheDialogOpen)
{
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds, and -1
    // lies below its range; both must be refused, not wrapped round to another value.
    struct Case
    {
        const char *Row;
        const char *Text;
    } cases[] = {
        {"PlayerIni.PreloadTime", "12 000x"},
        {"SystemIni.AnsiCodePage", "4294967296"},
        {"SystemIni.AnsiCodePage", "-1"},
        {"PlayerIni.MicPrebuffer", "abc"},
        {"PlayerIni.Preload", "maybe"},
    };
    Save(QStringLiteral("_before"));
    for (const Case &c : cases) {
        // The recorder lives as long as the test, so it is emptied for each case to make the count
        // of one below hold.
        Boxes.Texts.clear();
        TAdvancedSettingsFrm f(nullptr, Player, System);
        f.show();
        SetCell(f, "PlayerIni.CountStartTimeFor", QStringLiteral("5")); // a good row before it
        SetCell(f, "PlayerIni.StrStreamHideURL", QStringLiteral("hidden")); // and after it
        SetCell(f, c.Row, QString::fromLatin1(c.Text));
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible()) << c.Text;
        // The bad row becomes the current one, so the user lands where the correction is needed.
        EXPECT_EQ(f.VL->currentRow(), Row(f, c.Row)) << c.Text;
        ASSERT_EQ(Boxes.Texts.size(), 1) << c.Text;
        EXPECT_TRUE(Boxes.Texts[0].startsWith(QLatin1String("Error: "))) << Boxes.Texts[0].toStdString();
        EXPECT_TRUE(Boxes.Texts[0].contains(f.Settings.Names(Row(f, c.Row)))) << Boxes.Texts[0].toStdString();
    }
    // Saved once after all five cases, so a value let through by any one of them shows as a
    // difference.
    Save(QStringLiteral("_after"));
    EXPECT_EQ(FirstDifference(Read(QStringLiteral("player_before.ini")), Read(QStringLiteral("player_after.ini"))), std::string());
    EXPECT_EQ(FirstDifference(Read(QStringLiteral("system_before.ini")), Read(QStringLiteral("system_after.ini"))), std::string());
}

TEST_F(Advanced, CancelChangesNothing)
{
    Save(QStringLiteral("_before"));
    {
        TAdvancedSettingsFrm f(nullptr, Player, System);
        f.show();
        SetCell(f, "PlayerIni.PreloadTime", QStringLiteral("1"));
        SetCell(f, "PlayerIni.Preload", QStringLiteral("False"));
        // Button2 is the cancelling button, Button1 in the other tests the accepting one.
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        EXPECT_EQ(f.result(), QDialog::Rejected);
    }
    Save(QStringLiteral("_after"));
    // Both edits above are to PlayerIni rows, so the player file is the one compared.
    EXPECT_EQ(FirstDifference(Read(QStringLiteral("player_before.ini")), Read(QStringLiteral("player_after.ini"))), std::string());
    // The restart notice belongs to OK and must not appear on Cancel.
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}

// The kind of editor must follow the option's type, not the text in the cell: StrTeaser holds
// "True" from SetUp and must still open as a text box.
TEST_F(Advanced, BooleanRowsPickFromAListAndAStringReadingTrueStaysText)
{
    TAdvancedSettingsFrm f(nullptr, Player, System);
    f.show();
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    const int b = Row(f, "PlayerIni.Preload");
    f.VL->setCurrentCell(b, 1);
    f.VL->editItem(f.VL->item(b, 1));
    // The list exists only while its cell is being edited, so it is looked up after editItem.
    auto *combo = f.VL->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    // Not editable, so no word other than the two entries can be typed.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "True");
    EXPECT_EQ(combo->itemText(1), "False");
    // Picks the opposite of the present value: index 0 is "True" and 1 is "False", so a true
    // Preload chooses 1.
    combo->setCurrentIndex(Player.Preload ? 1 : 0);
    // Taken now, because OK changes Player.Preload and the check at the end needs the value from
    // before.
    const bool wanted = !Player.Preload;
    f.VL->setCurrentCell(Row(f, "PlayerIni.StrTeaser"), 1); // leaving the cell commits

    const int s = Row(f, "PlayerIni.StrTeaser");
    EXPECT_EQ(f.VL->item(s, 1)->text(), "True");
    f.VL->editItem(f.VL->item(s, 1));
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // A null here would mean that the cell opened another kind of editor, such as the list.
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Teaser"));
    // The label follows the current row and shows its display name.
    EXPECT_EQ(f.Label1->text(), f.Settings.Names(s));
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Player.Preload, wanted);
    EXPECT_EQ(Player.StrTeaser, "Teaser");
}

TEST_F(Advanced, EveryInputIsNamedAndReachedByTab)
{
    TAdvancedSettingsFrm f(nullptr, Player, System);
    // The helper returns the faults as texts, so a failure prints them; an empty list means none
    // were found.
    EXPECT_EQ(settingstest::KeyboardFaults(&f), QStringList());
}
