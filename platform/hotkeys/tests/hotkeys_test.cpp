// Global keys on a private X server, typed with xdotool through XTEST.
#include "platform/hotkeys/hotkeys.h"
#include "testsupport/testutil.h"
#include "testsupport/xvfb.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own X server and one hot-key object on it, and Got collects the activated ids
// in order of arrival.
class X11HotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A missing tool or server skips the test, while a server that runs but cannot be used by
        // the hot keys fails it.
        if (!vctest::haveProgram(QStringLiteral("xdotool")))
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
        if (!X.Start())
            GTEST_SKIP() << X.Error.toStdString();
        Keys = vc::TGlobalHotKeys::ForX11Display(X.Display);
        ASSERT_TRUE(Keys->Available()) << Keys->UnavailableReason().toStdString();
        QObject::connect(Keys.get(), &vc::TGlobalHotKeys::Activated, [this](int AId) { Got << AId; });
    }
    // Types the keys and waits for the events they cause (or a short while when none).
    void Type(const char *AKeys, qsizetype AExpect)
    {
        ASSERT_EQ(X.Xdotool({QStringLiteral("key"), QString::fromLatin1(AKeys)}), 0);
        // AExpect is the total in Got since the test began, not the number this call adds. A total
        // already reached means "nothing new": the wait then runs its full 300 ms to give a wrong
        // event time to show up.
        if (AExpect > Got.size())
            vctest::waitUntil([&] { return Got.size() >= AExpect; });
        else
            vctest::waitUntil([] { return false; }, 300);
    }

    // Declared before Keys so that it is destroyed after it, and the X connection closes while the
    // server still runs.
    vctest::TXvfb X;
    std::unique_ptr<vc::TGlobalHotKeys> Keys;
    QList<int> Got;
};

} // namespace

TEST_F(X11HotKeys, GrabbedKeysReachTheirIdWithAndWithoutLockKeys)
{
    Keys->SetHotKeys({{1, Qt::Key_F1, Qt::ControlModifier}, {3, Qt::Key_P, Qt::AltModifier}});
    EXPECT_EQ(Keys->ActiveIds(), (QList<int>{1, 3}));
    EXPECT_EQ(Keys->BackendName(), "x11");

    Type("alt+p", 1);
    Type("ctrl+F1", 2);
    Type("p", 2);        // without its modifier the key is not ours
    // Control adds a bit to the state, 0x0C instead of 0x08, and no grab has that mask.
    Type("ctrl+alt+p", 2); // nor with one more
    EXPECT_EQ(Got, (QList<int>{3, 1}));

    // Caps Lock and Num Lock switched on leave the keys working.
    Type("Caps_Lock", 2);
    // Caps Lock is on here, so this press arrives with the lock bit set and needs the second of
    // the four grabs.
    Type("alt+p", 3);
    Type("Num_Lock", 3);
    // Both locks are on now, which tests the grab with the two lock bits combined.
    Type("ctrl+F1", 4);
    Type("Caps_Lock", 4);
    Type("alt+p", 5);
    Type("Num_Lock", 5);
    EXPECT_EQ(Got, (QList<int>{3, 1, 3, 1, 3}));
}

TEST_F(X11HotKeys, ANewListDropsEveryOldKey)
{
    Keys->SetHotKeys({{1, Qt::Key_F1, Qt::ControlModifier}, {3, Qt::Key_P, Qt::AltModifier}});
    // Replaces the list at once, with no event handling in between. Id 0 also checks that zero
    // counts as a real id.
    Keys->SetHotKeys({{0, Qt::Key_F2, Qt::ShiftModifier}});
    EXPECT_EQ(Keys->ActiveIds(), (QList<int>{0}));
    Type("alt+p", 0);
    Type("ctrl+F1", 0);
    Type("shift+F2", 1);
    EXPECT_EQ(Got, (QList<int>{0}));

    // The old keys are free for another program again.
    auto other = vc::TGlobalHotKeys::ForX11Display(X.Display);
    // A second client could not get Alt+P if any of the four lock variants were still grabbed, so
    // this shows the release was complete.
    other->SetHotKeys({{7, Qt::Key_P, Qt::AltModifier}});
    EXPECT_EQ(other->ActiveIds(), (QList<int>{7}));

    Keys->Clear();
    EXPECT_TRUE(Keys->ActiveIds().isEmpty());
    // One activation was already there, so this expects no further one after Clear().
    Type("shift+F2", 1);
    EXPECT_EQ(Got, (QList<int>{0}));
}

TEST_F(X11HotKeys, AKeyAnotherProgramHoldsIsLeftOutAndTheRestWork)
{
    auto other = vc::TGlobalHotKeys::ForX11Display(X.Display);
    other->SetHotKeys({{9, Qt::Key_P, Qt::AltModifier}});
    ASSERT_EQ(other->ActiveIds(), (QList<int>{9}));

    // Id 3 is refused because the other client holds it, and id 6 because the key has no symbol.
    // Id 5 is the number-pad 5, which must be kept apart from the plain digit.
    Keys->SetHotKeys({{3, Qt::Key_P, Qt::AltModifier}, {4, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier},
                      {5, (Qt::Key_5 | Qt::KeypadModifier).toCombined(), Qt::AltModifier}, {6, Qt::Key_unknown, {}}});
    EXPECT_EQ(Keys->ActiveIds(), (QList<int>{4, 5}));
    Type("ctrl+shift+Home", 1);
    Type("alt+KP_5", 2);
    EXPECT_EQ(Got, (QList<int>{4, 5}));
}

TEST(HotKeySession, NoDisplayIsReportedAsUnavailable)
{
    auto keys = vc::TGlobalHotKeys::ForX11Display(QStringLiteral(":4999"));
    EXPECT_FALSE(keys->Available());
    EXPECT_EQ(keys->UnavailableReason(), "cannot connect to the X display :4999");
    // With no connection the call returns early, so the list is ignored and no id becomes active.
    keys->SetHotKeys({{1, Qt::Key_F1, {}}});
    EXPECT_TRUE(keys->ActiveIds().isEmpty());
}

TEST(HotKeySession, KeysymsOfStoredKeys)
{
    // Takes at least one key from each path: letter, digit, function key, table, number pad, and a
    // key without a symbol. F24 checks the offset, 0xFFBE + 23 = 0xFFD5.
    const struct
    {
        int Key;
        uint32_t Sym;
    } cases[] = {{Qt::Key_P, 'p'},         {Qt::Key_7, '7'},        {Qt::Key_F1, 0xFFBE},
                 {Qt::Key_F24, 0xFFD5},    {Qt::Key_Escape, 0xFF1B}, {Qt::Key_Delete, 0xFFFF},
                 {(Qt::Key_0 | Qt::KeypadModifier).toCombined(), 0xFFB0}, {(Qt::Key_Plus | Qt::KeypadModifier).toCombined(), 0xFFAB},
                 {Qt::Key_VolumeUp, 0x1008FF13}, {Qt::Key_unknown, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::QtKeyToKeysym(c.Key), c.Sym) << std::hex << c.Key;
}
