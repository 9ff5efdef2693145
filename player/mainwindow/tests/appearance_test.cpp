// The appearance rules of the main window: colours on dark and light windows, level meters,
// tab caption sizes and the controls a font may be handed to.
#include "core/exception.h"
#include "core/uihelpers.h"
#include "player/mainwindow/vc_appearance.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using vc::RGBToColor;

// The rows pin what happens at a luminance of exactly 100, where the rules do not all fall on the
// same side. The hour label keeps its given colour there, as on a light window, while the level
// meter takes 90, as on a dark one.
TEST(WindowColours, LuminanceRulesAroundTheBoundary)
{
    const TColor grey100 = RGBToColor(100, 100, 100);
    // Fatal on purpose: if this grey were not exactly 100, the first row would no longer test the
    // boundary.
    ASSERT_EQ(ColorLuminance(grey100), 100.0);
    const TColor dark = RGBToColor(40, 40, 40);
    const TColor light = RGBToColor(230, 230, 230);
    // A colour unlike the others in the table, so getting it back shows that the rule returned its
    // argument.
    const TColor keep = RGBToColor(1, 2, 3);

    struct Case { TColor Window; TColor Panel; TColor Hour; int Intensity; };
    const Case cases[] = {
        {grey100, grey100, keep, 90},  // exactly 100: panel takes the window colour, label kept
        {dark, dark, ScaleColor(clTeal, 0.5), 90},
        {light, clWhite, keep, 140},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vc::FileInfoPanelColor(c.Window), c.Panel);
        EXPECT_EQ(vc::ThisHourLabelColor(c.Window, keep), c.Hour);
        EXPECT_EQ(vc::LevelMeterIntensity(c.Window), c.Intensity);
    }
    // The given field colour gives way to white on the dark window and comes back unchanged on the
    // light one.
    EXPECT_EQ(vc::FileInfoFieldColor(dark, RGBToColor(10, 10, 10)), clWhite);
    EXPECT_EQ(vc::FileInfoFieldColor(light, RGBToColor(10, 10, 10)), RGBToColor(10, 10, 10));
    // Both frame factors are negative, with the larger step on the light window. The clock bar
    // below uses positive ones, with the larger step on the dark window.
    EXPECT_EQ(vc::LevelFrameColor(dark), ScaleColor(dark, -0.2));
    EXPECT_EQ(vc::LevelFrameColor(light), ScaleColor(light, -0.75));
    EXPECT_EQ(vc::ClockBarBackground(light), ScaleColor(light, 0.075));
    EXPECT_EQ(vc::ClockBarBackground(dark), ScaleColor(dark, 0.5));
    EXPECT_TRUE(vc::NeedsTextShadow(clWhite));
    EXPECT_FALSE(vc::NeedsTextShadow(RGBToColor(128, 128, 128)));
}

TEST(WindowFonts, TabCaptionsOnePointLargerUpToEightPoints)
{
    struct Case { int Height; int Points; };
    // Taking 96 pixels per inch, -11 is 8.25 points, rounds to 8 and grows to 9, and -9 goes from
    // 7 to 8. -12 is already 9 points and -16 is 12, so both stay.
    const Case cases[] = {{-11, 9}, {-12, 9}, {-9, 8}, {-16, 12}};
    for (const Case &c : cases)
        EXPECT_EQ(vc::FontPoints(vc::TabFontHeight(c.Height)), c.Points) << c.Height;
}

TEST(WindowFonts, NameAndColourOnlyForTextControls)
{
    // Declared before its children, so they are destroyed first and detach themselves. In the
    // other order the form would try to delete objects on the stack.
    QWidget form;
    QLabel label(&form);
    QStatusBar bar(&form);
    QCheckBox box(&form);
    QLineEdit edit(&form);
    // The form comes last because Qt passes a parent's font down to its children, whose checks
    // could then pass by inheritance.
    for (QWidget *w : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&bar), static_cast<QWidget *>(&box),
                       &form}) {
        // Qt reports -1 here for a font sized in points, so the later comparison also notices a
        // switch to a pixel size.
        const int size = w->font().pixelSize();
        vc::AssignFontNameAndColor(w, QStringLiteral("DejaVu Serif"), RGBToColor(200, 0, 0));
        EXPECT_EQ(w->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(w->font().pixelSize(), size);
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    }
    try {
        vc::AssignFontNameAndColor(&edit, QStringLiteral("DejaVu Serif"), clBlack);
        FAIL() << "an edit box took the font";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Font Assign error: Control type is not supported."));
    }
}

TEST(WindowColours, ClockAndHourColoursOnDarkAndLightWindows)
{
    const TColor styleText = RGBToColor(20, 20, 20);
    // The first three fields are inputs, the last three the colours expected from them.
    struct Case
    {
        TColor Window, ClockFont, HourFont, Clock, Hour, Bar;
    };
    const TColor dark = RGBToColor(40, 40, 40), light = RGBToColor(230, 230, 230), grey100 = RGBToColor(100, 100, 100);
    const Case cases[] = {
        // 0 takes the style's label colour and teal; a stored colour is kept on any window.
        {dark, 0, 0, styleText, clTeal, ScaleColor(dark, 0.5)},
        {light, 0, 0, styleText, clTeal, ScaleColor(light, 0.075)},
        {grey100, clRed, clYellow, clRed, clYellow, ScaleColor(grey100, 0.5)}, // exactly 100 counts as dark
        {light, clNavy, clMaroon, clNavy, clMaroon, ScaleColor(light, 0.075)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Window);
        // The window colour is no argument here: only the stored value decides between itself and
        // the style's colour.
        EXPECT_EQ(vc::ClockLabelColor(c.ClockFont, styleText), c.Clock);
        EXPECT_EQ(vc::HourLabelColor(c.HourFont), c.Hour);
        EXPECT_EQ(vc::ClockBarBackground(c.Window), c.Bar);
    }
}

// Visible means the first number is below the second: 99 of 100 shows the label, 100 and 140 hide
// it.
TEST(WindowColours, TimeLeftHidesWhenTheTrackCountReachesIt)
{
    EXPECT_TRUE(vc::TimeLeftLabelVisible(99, 100));
    EXPECT_FALSE(vc::TimeLeftLabelVisible(100, 100));
    EXPECT_FALSE(vc::TimeLeftLabelVisible(140, 100));
}

} // namespace
