// The picture button's order of events by mouse and keyboard, its pictures and caption
// placement, the colour button's layout, and the toolbar button's link to its action.
#include "controls/subutton.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every handler appends a word to Events, and the tests compare the complete list. That checks the
// order of the events and also that no further one was fired.
class PictureButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Button.resize(40, 30);
        Button.OnClick.connect([this](QObject *) { Events << "click"; });
        // Reads Down() at the moment of the event, so the word logged is the state that a handler
        // would see.
        Button.OnDownChange.connect([this](QObject *) { Events << (Button.Down() ? "down" : "up"); });
        Button.OnMouseDown.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            Events << "mousedown";
        });
        Button.OnMouseUp.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            Events << "mouseup";
        });
    }
    void Press(const QPoint &APos) { QTest::mousePress(&Button, Qt::LeftButton, Qt::NoModifier, APos); }
    void Release(const QPoint &APos) { QTest::mouseRelease(&Button, Qt::LeftButton, Qt::NoModifier, APos); }
    // Sends one half of a keystroke directly to the button, which needs no focus for it. Press and
    // release are separate calls so that Pressed() can be checked in between.
    void Key(bool APress)
    {
        QKeyEvent ev(APress ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&Button, &ev);
    }

    TSuButton Button;
    QStringList Events;
};

// By mouse OnClick runs before OnDownChange and OnMouseUp, and the toggle comes with the release,
// not with the press. The keyboard test below expects another order, so a click handler must not
// rely on OnDownChange having run already.
TEST_F(PictureButton, MouseClickRunsClickBeforeTheRelease)
{
    Button.SetCheckButton(true);
    Press({5, 5});
    EXPECT_TRUE(Button.Pressed());
    Release({5, 5});
    EXPECT_EQ(Events, QStringList({"mousedown", "click", "down", "mouseup"}));
    EXPECT_TRUE(Button.Down());
    EXPECT_FALSE(Button.Pressed());
}

// By keyboard the toggle and OnMouseUp both come first and OnClick closes the sequence.
TEST_F(PictureButton, KeyboardClickRunsTheReleaseBeforeClick)
{
    Button.SetCheckButton(true);
    Key(true);
    EXPECT_TRUE(Button.Pressed());
    Key(false);
    EXPECT_EQ(Events, QStringList({"mousedown", "down", "mouseup", "click"}));
}

TEST_F(PictureButton, ReleaseOutsideTogglesButDoesNotClick)
{
    Button.SetCheckButton(true);
    Press({5, 5});
    // The button is 40 pixels wide, so x = 100 is well outside. The check state still flips there;
    // OnClick alone is left out.
    Release({100, 5});
    EXPECT_EQ(Events, QStringList({"mousedown", "down", "mouseup"}));
    EXPECT_TRUE(Button.Down());
}

TEST_F(PictureButton, WithoutUserClicksOnlyClickRuns)
{
    Button.SetCheckButton(true);
    // Switches off the pressed look, the toggling and the mouse events, but not OnClick, which
    // runs once for the mouse and once for the key.
    Button.SetAllowUserClick(false);
    Press({5, 5});
    EXPECT_FALSE(Button.Pressed());
    Release({5, 5});
    Key(true);
    Key(false);
    EXPECT_EQ(Events, QStringList({"click", "click"}));
    EXPECT_FALSE(Button.Down());
}

TEST_F(PictureButton, DownChangeFiresOnEverySetButNotWhileLoading)
{
    Button.SetCheckButton(true);
    Button.SetDown(true);
    // Setting the value it already has fires the event again, so a handler cannot take
    // OnDownChange as proof of a change.
    Button.SetDown(true);
    EXPECT_EQ(Events, QStringList({"down", "down"}));
    Button.SetLoading(true);
    // Loading silences the event but not the setter: Down() does become false.
    Button.SetDown(false);
    EXPECT_EQ(Events.size(), 2);
    EXPECT_FALSE(Button.Down());
}

TEST_F(PictureButton, ClickRunsTheActionWithoutAHandler)
{
    QAction action;
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    // Removes the handler connected in SetUp, so that the action is all that is left for the click
    // to run.
    Button.OnClick.disconnectAll();
    Button.SetAction(&action);
    Press({5, 5});
    Release({5, 5});
    EXPECT_EQ(runs, 1);
}

// A picture of a single colour, so that one pixel tells which of the pictures was chosen.
QPixmap Filled(QColor AColor)
{
    QPixmap p(4, 4);
    p.fill(AColor);
    return p;
}

TEST_F(PictureButton, PictureRowsFallBackInOrder)
{
    // Img_Normal is set from the start, yet a pressed button must not fall back to it.
    Button.SetImg_Normal(Filled(Qt::white));
    Button.SetImg_Over(Filled(Qt::green));
    Button.SetCheckButton(true);
    Button.SetDown(true);
    // Pressed, not hovered, no Img_Down: no picture at all.
    EXPECT_TRUE(Button.CurrentPicture().isNull());
    // Pressed and hovered with neither Img_DownAndOver nor Img_Down: Img_Over.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The enter event sets the hover state without moving the real pointer.
    QApplication::sendEvent(&Button, &enter);
    ASSERT_TRUE(Button.MouseOver());
    EXPECT_EQ(Button.CurrentPicture().toImage().pixelColor(0, 0), QColor(Qt::green));
    Button.SetImg_Down(Filled(Qt::red));
    EXPECT_EQ(Button.CurrentPicture().toImage().pixelColor(0, 0), QColor(Qt::red));
    Button.SetImg_DownAndOver(Filled(Qt::blue));
    EXPECT_EQ(Button.CurrentPicture().toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Still hovered but no longer down, so Img_Over is due again; after the leave event it is
    // Img_Normal.
    Button.SetDown(false);
    EXPECT_EQ(Button.CurrentPicture().toImage().pixelColor(0, 0), QColor(Qt::green));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&Button, &leave);
    EXPECT_EQ(Button.CurrentPicture().toImage().pixelColor(0, 0), QColor(Qt::white));
}

TEST(PictureButtonGeometry, CaptionIsRightAlignedAndShiftsWhilePressed)
{
    // The caption ends two pixels before the right edge: 100 - 40 - 2 = 58. Vertically 30 / 2 - 13
    // / 2 - 1 = 7.5 is cut to 7; halving in whole numbers would give 8, so this case tells the two
    // apart. The pressed shift of one pixel each way needs the last argument as well.
    EXPECT_EQ(vc::SuButtonCaptionPos({100, 30}, {40, 13}, false, true), QPoint(58, 7));
    EXPECT_EQ(vc::SuButtonCaptionPos({100, 30}, {40, 13}, true, true), QPoint(59, 8));
    EXPECT_EQ(vc::SuButtonCaptionPos({100, 30}, {40, 13}, true, false), QPoint(58, 7));
    // 31 / 2 - 13 / 2 = 9.0, less one.
    EXPECT_EQ(vc::SuButtonCaptionPos({100, 31}, {40, 13}, false, true), QPoint(58, 8));
}

TEST(PictureButtonGeometry, ImageIsCentredAndShiftsWhilePressedRegardlessOfShiftCaption)
{
    // Across, (41 - 16) / 2 = 12.5 gives 12. Down, the centred 7 becomes 6, one pixel higher.
    // Being pressed adds one to both.
    EXPECT_EQ(vc::SuButtonImagePos({41, 30}, {16, 16}, false), QPoint(12, 6));
    EXPECT_EQ(vc::SuButtonImagePos({41, 30}, {16, 16}, true), QPoint(13, 7));
}

TEST(PictureButtonState, UpdateStateFollowsThePointer)
{
    TSuButton b;
    b.resize(40, 20);
    b.move(100, 100);
    // UpdateState is tested with the real pointer and no mouse events, so the button has to be on
    // screen before the pointer is placed relative to it.
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QCursor::setPos(b.mapToGlobal(QPoint(0, 0)));
    b.UpdateState();
    EXPECT_TRUE(b.MouseOver());
    QCursor::setPos(b.mapToGlobal(QPoint(40, 0))); // first pixel right of the button
    b.UpdateState();
    EXPECT_FALSE(b.MouseOver());
}

TEST(ColourButton, FaceColourFollowsHoverAndDown)
{
    TSuButton2 b;
    // The numbers serve merely as four distinguishable colours. Hovered and down together have a
    // colour of their own, 4, and neither of the single states wins.
    b.SetColorNormal(1);
    b.SetColorDown(2);
    b.SetColorHover(3);
    b.SetColorHoverDown(4);
    EXPECT_EQ(b.FaceColor(), 1u);
    b.SetDown(true);
    EXPECT_EQ(b.FaceColor(), 2u);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.FaceColor(), 4u);
    b.SetDown(false);
    EXPECT_EQ(b.FaceColor(), 3u);
}

TEST(ColourButton, ClickNeverChangesDown)
{
    TSuButton2 b;
    b.resize(60, 24);
    int clicks = 0;
    b.OnClick.connect([&](QObject *) { ++clicks; });
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A release without a press before it counts as a click too, which makes two clicks in total.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&b, &release);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b.Down());
}

TEST(ColourButton, LayoutAt144Dpi)
{
    const auto scale144 = [](int v) { return v * 144 / 96; };
    // At 144 dpi sizes grow by 1.5, so the picture of 16 becomes 24 and is centred at (40 - 24) /
    // 2 = 8. The caption starts at 6 + 24 + 6 = 36; its y is (40 - 15) / 2, cut to 12, with the 15
    // used unscaled.
    const vc::TSuButton2Layout lay = vc::SuButton2Layout({120, 40}, {16, 16}, 15, scale144);
    EXPECT_EQ(lay.ImageRect, QRect(6, 8, 24, 24));
    EXPECT_EQ(lay.CaptionPos, QPoint(36, 12));
    // Without a picture the caption still starts behind its room.
    const vc::TSuButton2Layout empty = vc::SuButton2Layout({120, 40}, {0, 0}, 15, scale144);
    EXPECT_EQ(empty.CaptionPos.x(), 6 + 6);
}

TEST(SpeedButton, FollowsItsAction)
{
    TSuSpeedButton b;
    b.UpdateState(); // without an action: nothing
    EXPECT_TRUE(b.isEnabled());
    QAction action("Cut");
    action.setToolTip("Cut (Ctrl+X)");
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    b.SetBaseAction(&action);
    // Copies the action's values to the button; the tool tip is expected after this call.
    b.UpdateBaseActionValues();
    EXPECT_EQ(b.toolTip(), "Cut (Ctrl+X)");
    b.click();
    EXPECT_EQ(runs, 1);
    action.setEnabled(false);
    // Disabling the action does not reach the button by itself; UpdateState has to be called to
    // take it over.
    EXPECT_TRUE(b.isEnabled()); // taken over only when asked
    b.UpdateState();
    EXPECT_FALSE(b.isEnabled());
}

} // namespace
