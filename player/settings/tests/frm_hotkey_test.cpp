// The hot-key dialog on a real profile: keys typed with QTest, the profile saved through
// the settings store and read back by Python.
#include "player/settings/frm_hotkey.h"
#include "player/settings/tests/settings_testutil.h"
#include "testsupport/accessibilitycheck.h"

#include <QAccessible>

#include "controls/suaccessible.h"
#include "core/profile.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_wndproc.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A key typed on the widget (QTest's own clicks know no text for media keys).
void Press(QWidget *AWidget, Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
    QString text;
    // Qt's codes from 0x20 to 0x7e equal the ASCII character, with letters in upper case, so Key_P
    // (0x50) becomes "p". Media, function and modifier keys lie far above that range and go out
    // without text, as do keys held with Ctrl or Alt.
    if (AKey >= 0x20 && AKey < 0x7f && !(AMods & (Qt::ControlModifier | Qt::AltModifier)))
        text = QString(QChar(AKey)).toLower();
    QKeyEvent down(QEvent::KeyPress, AKey, AMods, text);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effect is there when Press returns.
    QApplication::sendEvent(AWidget, &down);
    QKeyEvent up(QEvent::KeyRelease, AKey, AMods, text);
    QApplication::sendEvent(AWidget, &up);
}

// The sign of a stored value carries the on/off state: 80 is "P" switched on, -80 the same key
// switched off, and 0 is a slot without a key.
int Value(const TProfile &AProfile, int ASlot)
{
    return AProfile.HotKeys->Items(ASlot)->Value;
}

class HotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vc::InstallAccessibleControls(); // as the program does before its first window
        // Built here and not in a member initialiser, because members are constructed before SetUp
        // runs and the controls have to be installed first.
        F = std::make_unique<TfrmHK>(Prof);
    }
    // Clicks the slot's box and types the key.
    void Capture(int ASlot, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::mouseClick(F->SuHotKey[size_t(ASlot)], Qt::LeftButton);
        // An ASSERT in a helper returns from the helper alone; the test that called it carries on
        // with its next line.
        ASSERT_TRUE(F->Capturing());
        // The key goes to the widget that has the focus, as a real one would. Where nothing has
        // the focus the panel gets it directly.
        Press(QApplication::focusWidget() ? QApplication::focusWidget() : F->HKPanel, AKey, AModifiers);
    }
    // Tests that depend on the keyboard focus call this first: a window has to be active before
    // its widgets can hold the focus, and activation comes asynchronously, hence the wait.
    void Show()
    {
        F->show();
        F->activateWindow();
        QApplication::setActiveWindow(F.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(F.get()));
    }

    // Declared before the dialog, so it is destroyed after it; the dialog works on this very
    // profile.
    TProfileStd Prof;
    std::unique_ptr<TfrmHK> F;
};

} // namespace

TEST(HotKeyNames, CodesToTexts)
{
    // Names are not unique: 41 and 181 both read "Select", so a code cannot be recovered from its
    // text. The digit 0 of the main row is 48, while 101 is the 5 of the number pad.
    const std::pair<int, const char *> cases[] = {
        {13, "Enter"}, {32, "Space"}, {80, "P"}, {48, "0"}, {101, "NUM 5"}, {106, "NUM *"}, {112, "F1"},
        {123, "F12"},  {135, "F24"},  {179, "Pl/Pau"}, {188, ","}, {190, "."}, {220, "\\"}, {41, "Select"},
        {181, "Select"}, {251, "Zoom"},
    };
    for (auto [code, text] : cases)
        EXPECT_EQ(HotKeyName(code), QString::fromUtf8(text)) << code;
}

TEST(HotKeyNames, GlobalValuesRoundTrip)
{
    // The low byte is the virtual key code; 0x2000 is Shift, 0x4000 Ctrl and 0x8000 Alt. 0x65 is
    // the number pad's 5 and has to come back as that, not as the main row's 0x35.
    const int values[] = {0x70 | 0x4000, 0x50 | 0x8000, 0x71 | 0x2000 | 0x4000, 0x65 | 0x4000, 0x20};
    for (int v : values)
        EXPECT_EQ(vc::ShortcutToHotKeyValue(vc::HotKeyValueToShortcut(v)), v) << v;
    // A round trip would also pass if both directions shared one mistake, so this ties a value to
    // a known Qt combination: Ctrl+F1 is 0x70 + 0x4000 = 0x4070.
    EXPECT_EQ(vc::ShortcutToHotKeyValue(QKeyCombination(Qt::ControlModifier, Qt::Key_F1)), 0x70 | 0x4000);
    // "No key" is 0 on the stored side and an empty combination on Qt's side, checked in both
    // directions.
    EXPECT_EQ(vc::ShortcutToHotKeyValue(QKeyCombination()), 0);
    EXPECT_TRUE(vc::IsNoShortcut(vc::HotKeyValueToShortcut(0)));
}

// A reader hears each key field as a hot-key field named after its row, with the key it holds.
TEST_F(HotKeys, KeyFieldsAreReadWithTheirRowAndKey)
{
    const std::vector<vctest::TAccFinding> found = vctest::AccessibilityFindings(F.get());
    // The findings are joined into the failure message, so a failing run tells which control is at
    // fault.
    EXPECT_TRUE(found.empty()) << vctest::FindingLines(found).join(QLatin1Char('\n')).toStdString();
    int fields = 0;
    for (TSuHotKey *k : F->findChildren<TSuHotKey *>()) {
        if (!(k->focusPolicy() & Qt::TabFocus))
            continue;
        SCOPED_TRACE(k->objectName().toStdString());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(k);
        EXPECT_EQ(a->role(), QAccessible::HotkeyField);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        ASSERT_NE(a->textInterface(), nullptr);
        // The text a reader gets through the text interface has to match the caption drawn on the
        // box.
        EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), k->Caption());
        ++fields;
    }
    // The lower bound keeps the test from passing on an empty loop, should the fields no longer be
    // found or lose their tab stop.
    EXPECT_GE(fields, 15); // the sixteenth, "Alt+Click", is fixed and no tab stop
}

TEST_F(HotKeys, TypedKeysAreStoredAsVirtualKeyCodesWithTheirNames)
{
    Show();
    // The rows run one after another on slot 3, each overwriting the last, so the slot ends at 55.
    // The keypad modifier is what separates 101 ("NUM 5") from a main-row digit such as 55 ("7").
    struct Case
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Code;
        const char *Name;
    } cases[] = {
        {Qt::Key_P, Qt::NoModifier, 80, "P"},
        {Qt::Key_Return, Qt::NoModifier, 13, "Enter"},
        {Qt::Key_5, Qt::KeypadModifier, 101, "NUM 5"},
        {Qt::Key_F12, Qt::NoModifier, 123, "F12"},
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, 179, "Pl/Pau"},
        {Qt::Key_Comma, Qt::NoModifier, 188, ","},
        {Qt::Key_7, Qt::NoModifier, 55, "7"},
    };
    for (const Case &c : cases) {
        Capture(3, c.Key, c.Mods);
        EXPECT_FALSE(F->Capturing()) << c.Name;
        EXPECT_EQ(Value(Prof, 3), c.Code) << c.Name;
        EXPECT_EQ(F->SuHotKey[3]->Caption(), QString::fromUtf8(c.Name));
    }
    // a modifier alone, and a key without a name, change nothing and keep the capture open
    Capture(3, Qt::Key_Shift);
    // Sent straight to the panel without a new click, because the capture begun with Shift is
    // still open.
    Press(F->HKPanel, Qt::Key_Control);
    Press(F->HKPanel, Qt::Key_Semicolon);
    EXPECT_TRUE(F->Capturing());
    // 55 is the "7" left by the last row of the table.
    EXPECT_EQ(Value(Prof, 3), 55);
    Press(F->HKPanel, Qt::Key_Q, Qt::ShiftModifier); // Shift is not part of a local key
    // The same capture that passed over Shift, Ctrl and the semicolon ends here with Q, code 81,
    // stored without a trace of Shift.
    EXPECT_EQ(Value(Prof, 3), 81);
}

TEST_F(HotKeys, ACapturedKeyLeavesItsOtherSlotAndAnOffSlotStaysOff)
{
    Show();
    // "S" is slot 2's: it moves to slot 5, and slot 2 has no key
    Capture(5, Qt::Key_S);
    EXPECT_EQ(Value(Prof, 5), 83);
    // A key belongs to one slot at a time. The former owner gets 0, not a negative value, since a
    // negative value would still name the key.
    EXPECT_EQ(Value(Prof, 2), 0);
    EXPECT_EQ(F->SuHotKey[2]->Caption(), QString());
    // Zero has no sign to mark a slot as off, so the emptied slot still shows as switched on.
    EXPECT_TRUE(F->CheckBox[2]->isChecked());

    // slot 17 is off by default ("D", -68): a new key keeps it off
    EXPECT_FALSE(F->CheckBox[17]->isChecked());
    Capture(17, Qt::Key_K);
    // K is 75, and the slot held -68, so the new code takes over the minus sign.
    EXPECT_EQ(Value(Prof, 17), -75);
    EXPECT_FALSE(F->CheckBox[17]->isChecked());
    // its own key again keeps it off too
    Capture(17, Qt::Key_K);
    // Typing the slot's own key must not count as taking it from another slot, which would leave 0
    // here.
    EXPECT_EQ(Value(Prof, 17), -75);
}

TEST_F(HotKeys, SpaceStartsACaptureAndEscapeTwiceCancelsThenCloses)
{
    Show();
    F->SuHotKey[4]->setFocus();
    QTest::keyClick(F->SuHotKey[4], Qt::Key_Space);
    ASSERT_TRUE(F->Capturing());
    EXPECT_EQ(F->H, F->SuHotKey[4]);
    // The first Escape goes to the capture and leaves the dialog open; 66, the "B" of slot 4,
    // stays as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(F->Capturing());
    EXPECT_TRUE(F->isVisible());
    EXPECT_EQ(Value(Prof, 4), 66);
    // The focus widget is asked for again, because the end of a capture may move the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(F->isVisible());
}

TEST_F(HotKeys, CheckBoxesSwitchSlotsAndTheFirstAlsoSlotNine)
{
    F->CheckBox[1]->setChecked(false);
    // Switching off negates the code and keeps the key: 80 becomes -80. Slot 9 follows the first
    // box, so its 13 turns to -13 and comes back with it.
    EXPECT_EQ(Value(Prof, 1), -80);
    EXPECT_EQ(Value(Prof, 9), -13);
    F->CheckBox[1]->setChecked(true);
    EXPECT_EQ(Value(Prof, 1), 80);
    EXPECT_EQ(Value(Prof, 9), 13);

    F->CheckBox[6]->setChecked(false);
    EXPECT_EQ(Value(Prof, 6), -77);
    // "All" on switches every box on, slot 17 included; off switches them off, 13 too
    F->CheckBox0->setChecked(true);
    // Slot 6 was switched off just above and slot 17 is off by default, so positive values here
    // show that "All" really sets the slots and does not merely keep them.
    for (int n : {2, 6, 13, 17})
        EXPECT_GT(Value(Prof, n), 0) << n;
    F->CheckBox0->setChecked(false);
    for (int n : {1, 2, 6, 9, 13, 17})
        EXPECT_LT(Value(Prof, n), 0) << n;
    EXPECT_EQ(Value(Prof, 12), 1); // no control
}

TEST(HotKeysOpening, SlotOneOnAndNineOffOpensWithBothOnAndAShortListIsCompleted)
{
    TProfileStd prof;
    prof.HotKeys->Clear();
    // Ten values for slots 0 to 9, with slot 1 on (80) and slot 9 off (-13), a state that the
    // shared check box cannot show.
    for (int v : {0, 80, 83, 78, 66, 82, 77, 84, 32, -13})
        prof.HotKeys->Add()->Value = v;
    // The constructor itself repairs the profile: the list grows from 10 to 18 entries and slot 9
    // takes its state from slot 1, before a control is touched.
    TfrmHK f(prof);
    ASSERT_EQ(prof.HotKeys->Count(), 18);
    EXPECT_EQ(prof.HotKeys->Items(9)->Value, 13);
    EXPECT_TRUE(f.CheckBox[1]->isChecked());
    for (int i = 10; i < 18; ++i)
        EXPECT_EQ(prof.HotKeys->Items(i)->Value, TProfile::DefaultHotKeys[i]) << i;
    EXPECT_EQ(f.SuHotKey[17]->Caption(), "D");
    EXPECT_FALSE(f.CheckBox[17]->isChecked());
}

TEST_F(HotKeys, GlobalBoxesStoreKeyAndModifiersAndClearEmpties)
{
    Show();
    TSuStdHotKey *g = F->HotKey[8];
    ASSERT_NE(g, nullptr);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    // the box takes the shortcut once the keys have been let go for a moment
    EXPECT_TRUE(vctest::waitUntil([&] { return Prof.HotKeysGlobal->Items(8)->Value != 0; }, 30000));
    // F5 is 0x74; with Shift (0x2000) and Ctrl (0x4000) the stored value is 0x6074.
    EXPECT_EQ(Prof.HotKeysGlobal->Items(8)->Value, 0x74 | 0x2000 | 0x4000);
    F->HotKey[14]->setFocus();
    QTest::keyClick(F->HotKey[14], Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(vctest::waitUntil([&] { return Prof.HotKeysGlobal->Items(14)->Value != 0; }, 30000));
    EXPECT_EQ(Prof.HotKeysGlobal->Items(14)->Value, 0x4D | 0x8000);

    // The clear action works on the box that has the focus, so the focus has to return to slot 8
    // first. Slot 14 keeping Alt+M below shows that the other box is left alone.
    g->setFocus();
    F->Clear1->trigger();
    EXPECT_EQ(Prof.HotKeysGlobal->Items(8)->Value, 0);
    EXPECT_TRUE(vc::IsNoShortcut(g->HotKey()));
    EXPECT_EQ(Prof.HotKeysGlobal->Items(14)->Value, 0x4D | 0x8000);

    // a new dialog shows what is stored
    TfrmHK again(Prof);
    EXPECT_EQ(vc::ShortcutToHotKeyValue(again.HotKey[14]->HotKey()), 0x4D | 0x8000);
}

TEST_F(HotKeys, TheSavedProfileHoldsTheCodes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.prf"));
    Show();
    Capture(3, Qt::Key_5, Qt::KeypadModifier);
    F->CheckBox[6]->setChecked(false);
    vc::SaveSettingsFile(&Prof, path, false);

    // Python reads the HotKeys collection of the text form
    const QString script = QStringLiteral(
        "import re,sys\n"
        "t=open(sys.argv[1],encoding='utf-8').read()\n"
        "m=re.search(r'\\n\\s*HotKeys = <(.*?)>',t,re.S)\n"
        "print(','.join(re.findall(r'Value = (-?\\d+)',m.group(1))))\n");
    QByteArray out;
    // Without a HotKeys collection in the file the search yields None and the script fails, so the
    // exit code alone already reports a missing block.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}, &out), 0);
    // The default table but for the two changes: slot 3 holds 101 in place of 78, and slot 6 is
    // -77 in place of 77.
    EXPECT_EQ(out.trimmed(), "0,80,83,101,66,82,-77,84,32,13,188,190,1,1,119,117,88,-68");

    TProfileStd fresh;
    vc::LoadSettingsFile(&fresh, path);
    // Loading has to replace the list. Appending to entries already there would give more than 18.
    ASSERT_EQ(fresh.HotKeys->Count(), 18);
    EXPECT_EQ(fresh.HotKeys->Items(3)->Value, 101);
    EXPECT_EQ(fresh.HotKeys->Items(6)->Value, -77);
}

TEST(HotKeyDefaults, AFreshProfileSavesTheDefaultTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.prf"));
    // The dialog is built on this profile and destroyed untouched; doing so must not alter a
    // value.
    TProfileStd prof;
    { TfrmHK f(prof); }
    vc::SaveSettingsFile(&prof, path, false);
    TProfileStd fresh;
    vc::LoadSettingsFile(&fresh, path);
    QList<int> got;
    for (int i = 0; i < fresh.HotKeys->Count(); ++i)
        got << fresh.HotKeys->Items(i)->Value;
    // The numbers are written out and not taken from the default table, so an unintended change to
    // that table fails here.
    EXPECT_EQ(got, QList<int>({0, 80, 83, 78, 66, 82, 77, 84, 32, 13, 188, 190, 1, 1, 119, 117, 88, -68}));
}

TEST_F(HotKeys, EveryInputIsNamedAndReachedByTab)
{
    EXPECT_EQ(settingstest::KeyboardFaults(F.get()), QStringList());
}

TEST(HotKeysDialog, ClosingRegistersTheGlobalKeysAgain)
{
    TProfileStd prof;
    TfrmHK probe(prof); // completes the lists
    // Set after the probe has filled the lists, since entry 2 need not exist before that.
    prof.HotKeysGlobal->Items(2)->Value = 0x70 | 0x4000;
    // The global pointer is swapped for a local object, so it has to be put back before that
    // object goes out of scope.
    auto *old = VcWndProc;
    TVcWndProc wnd;
    VcWndProc = &wnd;
    QTimer closer; // clicks "OK" once the modal dialog shows
    QObject::connect(&closer, &QTimer::timeout, [] {
        // The probe dialog is a top-level widget too, but it was never shown; the visibility test
        // is what picks the modal one.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfrmHK *>(w); f && f->isVisible())
                f->Button1->click();
    });
    // The call below blocks until the dialog closes, so the click has to come from a timer inside
    // its event loop. The timer repeats, and a tick that comes too early finds nothing and does no
    // harm.
    closer.start(20);
    ShowHotKeysDialog(nullptr, prof);
    // Restored ahead of the ASSERT, which would leave the function early on failure.
    VcWndProc = old;
    // One entry per slot is handed over, those without a key included, so the index stays the slot
    // number.
    ASSERT_EQ(wnd.HotKeys().size(), 18);
    EXPECT_EQ(wnd.HotKeys()[2], 0x70 | 0x4000);
}
