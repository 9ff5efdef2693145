#include "core/formatting.h"
#include "core/uihelpers.h"
#include "core/utils.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "testsupport/testutil.h"

namespace {

using vc::RGBToColor;

TEST(Colours, ScaleColor)
{
    struct Case
    {
        TColor In;
        double Factor;
        TColor Out;
    };
    const Case cases[] = {
        {0x808080, 0.5, 0xC0C0C0},
        {0x808080, 1.5, 0xFFFFFF},
        {0x804020, -0.5, 0x402010},
        {0x808080, -2.0, 0x000000},
        {0x000000, 3.0, 0x000000},
        {RGBToColor(1, 3, 5), 0.5, RGBToColor(2, 4, 8)},   // 1.5 -> 2, 4.5 -> 4, 7.5 -> 8
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScaleColor(c.In, c.Factor), c.Out) << std::hex << c.In << " x " << c.Factor;
}

TEST(Colours, HueLuminanceSaturation)
{
    struct Case
    {
        TColor Color;
        int H, L, S;
    };
    const Case cases[] = {
        {RGBToColor(255, 0, 0), 0, 120, 240},
        {RGBToColor(0, 255, 0), 80, 120, 240},
        {RGBToColor(0, 0, 255), 160, 120, 240},
        {RGBToColor(255, 255, 255), 160, 240, 0},
        {RGBToColor(0, 0, 0), 160, 0, 0},
    };
    for (const auto &c : cases) {
        int h, l, s;
        vc::ColorRGBToHLS(c.Color, h, l, s);
        EXPECT_EQ(h, c.H) << std::hex << c.Color;
        EXPECT_EQ(l, c.L) << std::hex << c.Color;
        EXPECT_EQ(s, c.S) << std::hex << c.Color;
        EXPECT_EQ(vc::ColorHLSToRGB(h, l, s), c.Color) << std::hex << c.Color;
    }
    // Greys lose a little on the 240 scale: 128 reads as 120 and comes back as 127.
    int h, l, s;
    vc::ColorRGBToHLS(RGBToColor(128, 128, 128), h, l, s);
    EXPECT_EQ(l, 120);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(vc::ColorHLSToRGB(h, l, s), RGBToColor(127, 127, 127));
}

TEST(Colours, ContrastColor)
{
    // Black: luminance 0 + 90; white: 240 - 70. Greys stay grey.
    EXPECT_EQ(ContrastColor(0x000000), vc::ColorHLSToRGB(160, 90, 0));
    EXPECT_EQ(ContrastColor(0x000000), RGBToColor(95, 95, 95));
    EXPECT_EQ(ContrastColor(0xFFFFFF), RGBToColor(180, 180, 180));
    EXPECT_EQ(ContrastColor(RGBToColor(255, 0, 0)), RGBToColor(106, 0, 0));   // 120 -> 50
    int h, l, s;
    vc::ColorRGBToHLS(ContrastColor(RGBToColor(0, 0, 40)), h, l, s);
    EXPECT_EQ(h, 160);
    EXPECT_NEAR(l, 19 + 90, 1);
}

TEST(Colours, LuminanceAndSystemColours)
{
    EXPECT_DOUBLE_EQ(ColorLuminance(0xFFFFFF), 255.0);
    EXPECT_DOUBLE_EQ(ColorLuminance(0), 0.0);
    EXPECT_NEAR(ColorLuminance(RGBToColor(255, 0, 0)), 54.213, 1e-9);
    EXPECT_NEAR(ColorLuminance(RGBToColor(0, 255, 0)), 182.376, 1e-9);
    const QColor hl = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(ColorToRGB(clHighlight), RGBToColor(hl.red(), hl.green(), hl.blue()));
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    EXPECT_EQ(vc::QColorToTColor(QColor(0x12, 0x34, 0x56)), 0x00563412u);
    EXPECT_EQ(vc::TColorToQColor(0x00563412), QColor(0x12, 0x34, 0x56));
}

TEST(Resolution, ScaleByDPI)
{
    const int dpi = GetMonitorDPI();
    ASSERT_GT(dpi, 0);
    EXPECT_EQ(ScaleByDPI(96), dpi);
    EXPECT_EQ(ScaleByDPI(0), 0);
    EXPECT_EQ(ScaleByDPI(25), vc::MulDiv(25, dpi, 96));
    EXPECT_EQ(ScaleByDPIFactor(10, 1.5), int(vc::RoundHalfEven(ScaleByDPI(10) * 1.5)));
}

TEST(Resolution, ScaleFontsFollowsTheSavedResolution)
{
    const int dpi = GetMonitorDPI();
    QFont pixels, points, untouched;
    pixels.setPixelSize(20);
    points.setPointSize(10);
    untouched.setPixelSize(20);
    ScaleFonts({&pixels, &points, nullptr}, dpi * 2);
    EXPECT_EQ(pixels.pixelSize(), 10);
    EXPECT_EQ(points.pointSize(), 10);
    ScaleFonts({&untouched}, dpi);
    EXPECT_EQ(untouched.pixelSize(), 20);
    ScaleFonts({&untouched}, 0);   // no saved resolution: nothing to follow
    EXPECT_EQ(untouched.pixelSize(), 20);
}

TEST(MinutesLabel, Texts)
{
    SetDurationUnitNames(QStringLiteral("days"), QStringLiteral("hours"), QStringLiteral("minutes"));
    struct Case
    {
        int Minutes;
        const char *Text;
    };
    const Case cases[] = {
        {0, ""},
        {45, ""},
        {59, ""},
        {60, "(1 hours)"},
        {125, "(2 hours 5 minutes)"},
        {1440, "(1 days)"},
        {1441, "(1 days 1 minutes)"},
        {1500, "(1 days 1 hours)"},
        {1565, "(1 days 2 hours 5 minutes)"},
        {-90, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::MinutesLabelText(c.Minutes), QString::fromLatin1(c.Text)) << c.Minutes;
}

TEST(MinutesLabel, ShowsAndHidesTheLabel)
{
    SetDurationUnitNames(QStringLiteral("d"), QStringLiteral("h"), QStringLiteral("min"));
    QWidget parent;
    QLabel label(&parent);
    FormatMinutesLabel(60, &label);
    EXPECT_TRUE(label.isVisibleTo(&parent));
    EXPECT_EQ(label.text(), QStringLiteral("(1 h)"));
    FormatMinutesLabel(45, &label);
    EXPECT_FALSE(label.isVisibleTo(&parent));
    EXPECT_EQ(label.text(), QString());
    QSpinBox box(&parent);
    box.setRange(0, 100000);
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

    MoveControlsHorz(row, 30);
    EXPECT_EQ(a.x(), 30);
    EXPECT_EQ(b.x(), 90);
    EXPECT_EQ(c.x(), 180);
    EXPECT_EQ(b.y(), 6);

    EXPECT_EQ(GetMaxControlWidth(row, 0), 80);
    EXPECT_EQ(GetMaxControlWidth(row, 60), 60);
    EXPECT_EQ(GetMaxControlWidth(row, 100), 80);

    SetControlsEnabled(row, false);
    EXPECT_FALSE(b.isEnabled());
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
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    // Let any earlier popup of this process age beyond the guard first.
    const int64_t t0 = GetTickCountMS();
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
    EXPECT_NEAR(unfocused.lightnessF(), QColor(0, 0, 128).lightnessF() + 0.2, 0.01);

    ApplyTreeSelectionStyle(&view, false, 0xFFFFFF, state);   // lightness is capped at 1
    EXPECT_EQ(view.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 255, 255));

    ApplyTreeSelectionStyle(&view, true, RGBToColor(0, 0, 128), state);
    EXPECT_TRUE(state);
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::Highlight),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

TEST(HelpFile, Targets)
{
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    vctest::writeFile(chm, "x");
    QDir(dir.path()).mkpath(QStringLiteral("help"));
    vctest::writeFile(dir.filePath(QStringLiteral("help/settings2.htm")), "<html/>");
    vctest::writeFile(dir.filePath(QStringLiteral("secret.htm")), "<html/>");

    QUrl url = vc::HelpFileTarget(chm + QStringLiteral("::/settings2.htm#multiple_artists"));
    EXPECT_EQ(url.toLocalFile(), dir.filePath(QStringLiteral("help/settings2.htm")));
    EXPECT_EQ(url.fragment(), QStringLiteral("multiple_artists"));
    EXPECT_EQ(vc::HelpFileTarget(chm + QStringLiteral("::/missing.htm")).toLocalFile(), chm);
    EXPECT_EQ(vc::HelpFileTarget(chm).toLocalFile(), chm);
    EXPECT_EQ(vc::HelpFileTarget(chm + QStringLiteral("::/../secret.htm")).toLocalFile(), chm);
    EXPECT_TRUE(vc::HelpFileTarget(QString()).isEmpty());
}

} // namespace
