/*
 * Checks the widget helpers on small hand-built widgets, most of them never shown. Positions,
 * widths, visibility and palettes are set up with known numbers, the helper is called, and the
 * result is read back from the widget. The popup test is the one that depends on time, because
 * PopupMenuBelow remembers when the last menu closed for the whole process.
 */
#include "ui/uihelpers_widgets.h"
#include "core/utils.h"
#include "testsupport/testutil.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using vc::RGBToColor;

TEST(MinutesLabel, ShowsAndHidesTheLabel)
{
    // The unit names are shared settings, so they are fixed here before any text is compared.
    SetDurationUnitNames(QStringLiteral("d"), QStringLiteral("h"), QStringLiteral("min"));
    QWidget parent;
    QLabel label(&parent);
    FormatMinutesLabel(60, &label);
    // isVisibleTo asks whether the label would show along with its parent; isVisible would be
    // false throughout, as the parent is never shown.
    EXPECT_TRUE(label.isVisibleTo(&parent));
    EXPECT_EQ(label.text(), QStringLiteral("(1 h)"));
    // Under an hour the text is empty, and the label is hidden rather than left blank.
    FormatMinutesLabel(45, &label);
    EXPECT_FALSE(label.isVisibleTo(&parent));
    EXPECT_EQ(label.text(), QString());
    QSpinBox box(&parent);
    box.setRange(0, 100000);
    // 1441 minutes is 24 * 60 + 1: one day, no hours and one minute, and the zero hours are left
    // out.
    box.setValue(1441);
    ShowUpDownMinutes(&box, &label);
    EXPECT_EQ(label.text(), QStringLiteral("(1 d 1 min)"));
}

TEST(Controls, GroupChanges)
{
    QWidget parent;
    QWidget a(&parent), b(&parent), c(&parent);
    a.setGeometry(10, 5, 50, 20);
    b.setGeometry(70, 6, 80, 20);
    c.setGeometry(160, 7, 30, 20);
    const QList<QWidget *> row = {&a, &b, &c};

    // The first control moves from 10 to 30, so all move by 20: 70 becomes 90 and 160 becomes 180.
    MoveControlsHorz(row, 30);
    EXPECT_EQ(a.x(), 30);
    EXPECT_EQ(b.x(), 90);
    EXPECT_EQ(c.x(), 180);
    EXPECT_EQ(b.y(), 6);

    // The widest is b with 80. A limit of 0 means none, 60 caps the result, and 100 is never
    // reached.
    EXPECT_EQ(GetMaxControlWidth(row, 0), 80);
    EXPECT_EQ(GetMaxControlWidth(row, 60), 60);
    EXPECT_EQ(GetMaxControlWidth(row, 100), 80);

    SetControlsEnabled(row, false);
    EXPECT_FALSE(b.isEnabled());
    // The null entry must be skipped, and b, which is not in the list, must stay visible.
    SetControlsVisible({&a, nullptr, &c}, false);
    EXPECT_FALSE(a.isVisibleTo(&parent));
    EXPECT_TRUE(b.isVisibleTo(&parent));
    SetControlsLeft(row, 3);
    SetControlsTop(row, 4);
    EXPECT_EQ(c.pos(), QPoint(3, 4));

    QAction x, y;
    SetMenuItemsEnabled({&x, &y}, false);
    SetMenuItemsVisible({&x, &y}, false);
    EXPECT_FALSE(y.isEnabled());
    EXPECT_FALSE(y.isVisible());
}

TEST(Controls, LabelRight)
{
    QWidget parent;
    QLabel label(QStringLiteral("Fade in:"), &parent);
    label.move(12, 0);
    // Only the gap is scaled; the position and the text width are already in real pixels.
    EXPECT_EQ(GetLabelRight(&label, 6),
              12 + label.fontMetrics().horizontalAdvance(label.text()) + ScaleByDPI(6));
}

TEST(Controls, PopupMenuBelowIgnoresTheClickThatClosedIt)
{
    QWidget button;
    button.resize(80, 24);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++shown;
        // Queued, so that it runs in the loop of the open menu; without it exec() would wait for a
        // user and never return.
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    // Let any earlier popup of this process age beyond the guard first.
    const int64_t t0 = GetTickCountMS();
    // 110 ms is just beyond the 100 ms during which PopupMenuBelow refuses to open a menu.
    vctest::waitUntil([&] { return GetTickCountMS() - t0 > 110; });
    PopupMenuBelow(&button, &menu);
    PopupMenuBelow(&button, &menu);   // at once after the menu closed
    EXPECT_EQ(shown, 1);
}

TEST(Controls, EnsureFormOnScreen)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    QWidget lost;
    lost.setGeometry(100000, 100000, 200, 100);
    EnsureFormOnScreen(&lost);
    EXPECT_TRUE(primary->geometry().intersects(lost.frameGeometry()));

    QWidget fine;
    const QPoint inside = primary->geometry().topLeft() + QPoint(10, 10);
    fine.setGeometry(QRect(inside, QSize(50, 50)));
    const QRect before = fine.frameGeometry();
    EnsureFormOnScreen(&fine);
    // A window that already touches a screen must not be moved at all.
    EXPECT_EQ(fine.frameGeometry(), before);
}

TEST(Controls, TreeSelectionStyle)
{
    QListView view;
    bool state = true;
    ApplyTreeSelectionStyle(&view, false, RGBToColor(0, 0, 128), state);
    EXPECT_FALSE(state);
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 128));
    const QColor unfocused = view.palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_NEAR(unfocused.hslHueF(), QColor(0, 0, 128).hslHueF(), 0.01);
    // (0, 0, 128) has a lightness of about 0.25, so the unfocused colour comes out near 0.45 with
    // the same hue.
    EXPECT_NEAR(unfocused.lightnessF(), QColor(0, 0, 128).lightnessF() + 0.2, 0.01);

    ApplyTreeSelectionStyle(&view, false, 0xFFFFFF, state);   // lightness is capped at 1
    EXPECT_EQ(view.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 255, 255));

    ApplyTreeSelectionStyle(&view, true, RGBToColor(0, 0, 128), state);
    EXPECT_TRUE(state);
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::Highlight),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

} // namespace
