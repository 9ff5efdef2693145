/*
 * Turns the profile's colours and font heights into the colours and sizes of the main window's
 * parts. The colour rules compare a luminance with a threshold and return a fixed, scaled or
 * unchanged colour. ApplyLevelMeterLook and AssignFontNameAndColor write to widgets; the rest just
 * compute, and nothing is kept between calls.
 */
#include "player/mainwindow/vc_appearance.h"
#include "controls/sulevelgraph.h"
#include "controls/sustatictext.h"
#include "core/exception.h"
#include "core/uihelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vc {

TColor FileInfoPanelColor(TColor AWindowColor)
{
    // Light means above 100 here, while the dark tests elsewhere ask for below 100. At exactly 100
    // the panel keeps the window colour and the field text keeps the font colour.
    return ColorLuminance(AWindowColor) > 100 ? clWhite : AWindowColor;
}

TColor FileInfoFieldColor(TColor AWindowColor, TColor AFontColor)
{
    if (ColorLuminance(AWindowColor) < 100 && ColorLuminance(ColorToRGB(AFontColor)) < 100)
        return clWhite;
    return AFontColor;
}

TColor ThisHourLabelColor(TColor AWindowColor, TColor ACurrent)
{
    return ColorLuminance(AWindowColor) < 100 ? ScaleColor(clTeal, 0.5) : ACurrent;
}

TColor StatusPanelBorderColor(TColor C)
{
    return ScaleColor(C, 0.5);
}

int LevelMeterIntensity(TColor AWindowColor)
{
    return ColorLuminance(AWindowColor) > 100 ? 140 : 90;
}

TColor LevelFrameColor(TColor ABackground)
{
    return ColorLuminance(ABackground) < 100 ? ScaleColor(ABackground, -0.2) : ScaleColor(ABackground, -0.75);
}

void ApplyLevelMeterLook(const QList<TSuLevelGraph2 *> &AMeters, TColor AWindowColor, TColor AFontColor,
                         bool ASmooth)
{
    // Resolved once up front, because the helpers below measure the colour as they are given it.
    const TColor back = ColorToRGB(AWindowColor);
    for (TSuLevelGraph2 *m : AMeters) {
        m->SetFrameColor(back);
        m->SetBackColor(back);
        m->SetFontColor(AFontColor);
        m->SetLevelFrameColor(LevelFrameColor(back));
        m->SetBackgroundLevelIntensity(LevelMeterIntensity(back));
        m->SetSmoothLevel(ASmooth);
    }
}

TColor ClockBarBackground(TColor AWindowColor)
{
    return ColorLuminance(AWindowColor) > 100 ? ScaleColor(AWindowColor, 0.075) : ScaleColor(AWindowColor, 0.5);
}

TColor ClockBarFrame(TColor AWindowColor, TColor AFrameColor)
{
    // On a dark window frame and background are equal, so no outline shows.
    return ColorLuminance(AWindowColor) > 100 ? AFrameColor : ClockBarBackground(AWindowColor);
}

int FontPoints(int AHeight)
{
    // The sign is dropped: -11 gives 8.25, rounded to 8 points, and -12 gives 9.
    return int(std::lround(std::abs(AHeight) * 72.0 / 96.0));
}

int TabFontHeight(int AWindowFontHeight)
{
    const int pt = FontPoints(AWindowFontHeight);
    if (pt > 8)
        return AWindowFontHeight;
    // Height -11 is 8 points, so 9 points are wanted: 9 * 96 / 72 = 12, returned as -12. Height
    // -12 is already 9 points and comes back unchanged above.
    return -int(std::lround((pt + 1) * 96.0 / 72.0));
}

bool NeedsTextShadow(TColor AFontColor)
{
    return ColorLuminance(ColorToRGB(AFontColor)) > 128;
}

TColor NowPlayingTextShadow(TColor AFontColor, TColor ADefault)
{
    return NeedsTextShadow(AFontColor) ? NowPlayingShadowColor : ADefault;
}

TColor ClockLabelColor(TColor AClockFontColor, TColor AStyleLabelColor)
{
    // Black is also 0, so it counts as not set and yields the style's colour.
    return AClockFontColor == 0 ? AStyleLabelColor : AClockFontColor;
}

TColor HourLabelColor(TColor AHourFontColor)
{
    return AHourFontColor == 0 ? clTeal : AHourFontColor;
}

bool TimeLeftLabelVisible(int ATracksRight, int ALabelLeft)
{
    // Strict: a count ending at 200 hides a label that starts at 200.
    return ATracksRight < ALabelLeft;
}

void AssignFontNameAndColor(QObject *AControl, const QString &AName, TColor AColor)
{
    auto *w = qobject_cast<QWidget *>(AControl);
    // A null object or one that is no widget leaves w null and ends in the same exception as an
    // unsupported control.
    const bool accepted = w && (qobject_cast<QLabel *>(w) || qobject_cast<QStatusBar *>(w) ||
                                qobject_cast<QCheckBox *>(w) || dynamic_cast<TSuCustomStaticText *>(w) ||
                                w->isWindow());
    if (!accepted)
        throw Exception(QStringLiteral("Font Assign error: Control type is not supported."));
    QFont f = w->font();
    f.setFamily(AName);
    w->setFont(f);
    QPalette pal = w->palette();
    // Both text roles are set, so the colour shows whichever of them the control draws with.
    pal.setColor(QPalette::WindowText, TColorToQColor(ColorToRGB(AColor)));
    pal.setColor(QPalette::Text, TColorToQColor(ColorToRGB(AColor)));
    w->setPalette(pal);
}

} // namespace vc
