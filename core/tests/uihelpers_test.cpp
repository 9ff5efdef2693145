/*
 * Checks helpers for colours, screen scaling, duration labels, help page lookup and font fallback.
 * Colour and duration cases sit in tables that a loop runs through, with the input printed on
 * failure. The expected values for scaling, system colours and fonts are taken from the running
 * desktop, so those tests need a live GUI application and hold on differing screens. The help
 * lookup works on a temporary folder tree built by the test itself.
 */
#include "core/formatting.h"
#include "core/uihelpers.h"
#include "core/fontfamily.h"
#include "core/settingsstore.h"
#include "core/utils.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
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
    // Each channel becomes channel * (1 + factor), limited to 0..255. 128 at 0.5 gives 192 (C0),
    // at 1.5 it gives 320 and is cut to 255, and at -2 it gives -128 and is raised to 0. Black
    // stays black at any factor, and halves round to the even neighbour.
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
    // Hue, luminance and saturation all use a scale up to 240. Greys have no hue of their own and
    // report 160 with saturation 0.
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
        // These extreme colours survive the round trip exactly, which does not hold for all
        // colours.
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
    // Luminance 90 converts back as 90 * 255 / 240 = 95.6, cut to 95; for white, 170 gives 180.6,
    // cut to 180.
    EXPECT_EQ(ContrastColor(0x000000), RGBToColor(95, 95, 95));
    EXPECT_EQ(ContrastColor(0xFFFFFF), RGBToColor(180, 180, 180));
    EXPECT_EQ(ContrastColor(RGBToColor(255, 0, 0)), RGBToColor(106, 0, 0));   // 120 -> 50
    int h, l, s;
    // Blue 40 has luminance 19, dark enough to be raised by 90 rather than lowered by 70. The
    // tolerance of 1 allows for the rounding on the way through RGB, while the hue must stay.
    vc::ColorRGBToHLS(ContrastColor(RGBToColor(0, 0, 40)), h, l, s);
    EXPECT_EQ(h, 160);
    EXPECT_NEAR(l, 19 + 90, 1);
}

TEST(Colours, LuminanceAndSystemColours)
{
    EXPECT_DOUBLE_EQ(ColorLuminance(0xFFFFFF), 255.0);
    EXPECT_DOUBLE_EQ(ColorLuminance(0), 0.0);
    // The channels are weighted: 255 * 0.2126 = 54.213 for red and 255 * 0.7152 = 182.376 for
    // green.
    EXPECT_NEAR(ColorLuminance(RGBToColor(255, 0, 0)), 54.213, 1e-9);
    EXPECT_NEAR(ColorLuminance(RGBToColor(0, 255, 0)), 182.376, 1e-9);
    const QColor hl = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // A system colour is resolved through the active palette, whereas a plain RGB value passes
    // through unchanged.
    EXPECT_EQ(ColorToRGB(clHighlight), RGBToColor(hl.red(), hl.green(), hl.blue()));
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    // A TColor keeps red in its lowest byte, so red 12, green 34 and blue 56 read as 563412.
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
    // The factor applies to the value already scaled and rounded for the screen. At 144 DPI, 10
    // becomes 15, then 22.5, which rounds to the even 22.
    EXPECT_EQ(ScaleByDPIFactor(10, 1.5), int(vc::RoundHalfEven(ScaleByDPI(10) * 1.5)));
}

TEST(Resolution, ScaleFontsFollowsTheSavedResolution)
{
    const int dpi = GetMonitorDPI();
    QFont pixels, points, untouched;
    pixels.setPixelSize(20);
    points.setPointSize(10);
    untouched.setPixelSize(20);
    // The saved resolution is twice the current one, so 20 pixels shrink to 10. Point sizes do not
    // depend on the resolution and stay, and a null entry in the list is skipped.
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
    // The unit names are process-wide, so the test sets them itself instead of relying on what ran
    // before.
    SetDurationUnitNames(QStringLiteral("days"), QStringLiteral("hours"), QStringLiteral("minutes"));
    struct Case
    {
        int Minutes;
        const char *Text;
    };
    // Anything under an hour, negative values included, gives no text. Otherwise parts that are
    // zero are left out: 1565 = 1440 + 120 + 5 shows all three, while 1441 skips the hours. The
    // unit names are used as given, even for 1.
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

// The help's pages beside the help file's name: a topic's page, the index for a missing
// one, the English pages for a language without its own, nothing without any index.
TEST(HelpFile, Targets)
{
    // English has an index and one topic page, German has no help folder, and French has only an
    // index. The help.chm files are never created: the name merely leads to the help folder beside
    // it.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("En/help"));
    QDir(dir.path()).mkpath(QStringLiteral("De"));
    QDir(dir.path()).mkpath(QStringLiteral("Fr/help"));
    vctest::writeFile(dir.filePath(QStringLiteral("En/help/index.htm")), "<html/>");
    vctest::writeFile(dir.filePath(QStringLiteral("En/help/settings2.htm")), "<html/>");
    vctest::writeFile(dir.filePath(QStringLiteral("En/secret.htm")), "<html/>");
    vctest::writeFile(dir.filePath(QStringLiteral("Fr/help/index.htm")), "<html/>");
    const QString en = dir.filePath(QStringLiteral("En/help.chm"));
    const QString enIndex = dir.filePath(QStringLiteral("En/help/index.htm"));

    QUrl url = vc::HelpFileTarget(en + QStringLiteral("::/settings2.htm#multiple_artists"));
    EXPECT_EQ(url.toLocalFile(), dir.filePath(QStringLiteral("En/help/settings2.htm")));
    EXPECT_EQ(url.fragment(), QStringLiteral("multiple_artists"));
    EXPECT_EQ(vc::HelpFileTarget(en + QStringLiteral("::/missing.htm")).toLocalFile(), enIndex);
    EXPECT_EQ(vc::HelpFileTarget(en).toLocalFile(), enIndex);
    // The page exists, but outside the help folder, so the index is returned instead.
    EXPECT_EQ(vc::HelpFileTarget(en + QStringLiteral("::/../secret.htm")).toLocalFile(), enIndex);
    EXPECT_EQ(vc::HelpFileTarget(en + QStringLiteral("::/")).toLocalFile(), enIndex);
    // German has no pages: the English ones; French has its own index only.
    EXPECT_EQ(vc::HelpFileTarget(dir.filePath(QStringLiteral("De/help.chm")) + QStringLiteral("::/settings2.htm"))
                  .toLocalFile(),
              dir.filePath(QStringLiteral("En/help/settings2.htm")));
    // A language with an index of its own keeps to it: the missing topic leads to the French
    // index, not to the English topic page.
    EXPECT_EQ(vc::HelpFileTarget(dir.filePath(QStringLiteral("Fr/help.chm")) + QStringLiteral("::/settings2.htm"))
                  .toLocalFile(),
              dir.filePath(QStringLiteral("Fr/help/index.htm")));
    // Neither this folder nor an English one beside it exists, so the address is empty.
    EXPECT_TRUE(vc::HelpFileTarget(dir.filePath(QStringLiteral("none/x/help.chm"))).isEmpty());
    EXPECT_TRUE(vc::HelpFileTarget(QString()).isEmpty());
}

} // namespace

namespace {

// A profile's font this system lacks ("Segoe UI" of a profile written elsewhere) is drawn
// in the desktop's default font; a font it has is kept, and so is the stored name.
TEST(Fonts, AMissingFamilyFallsBackToTheDesktopsFont)
{
    // Takes whichever family the system lists first, so the test does not depend on a particular
    // font being installed.
    const QString have = QFontDatabase::families().value(0);
    ASSERT_FALSE(have.isEmpty()) << "no fonts installed";
    EXPECT_EQ(vc::AvailableFontFamily(have), have);
    const QString missing = QStringLiteral("No Such Font Family 7f3a");
    EXPECT_EQ(vc::AvailableFontFamily(missing), QGuiApplication::font().family());
    TFont f;
    f.Name = missing;
    f.Height = -12;
    EXPECT_EQ(f.ToQFont().family(), QGuiApplication::font().family());
    // The replacement happens only in the converted QFont; the stored name stays, so saving the
    // font again does not lose it.
    EXPECT_EQ(f.Name, missing);
}

} // namespace
