#pragma once
// Helpers every window uses to look right: the monitor resolution and scaling by it,
// colour shades and the text of a number of minutes as days, hours and minutes. Their
// widget side (selection colours of list views, batch changes to groups of controls, the
// minutes label) is in ui/uihelpers_widgets.h.
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

class QFont;
class QScreen;

// A colour as stored in settings: 0x00BBGGRR; 0xFF0000nn is system colour nn.
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clGrayText = clSystemColor | 17;

// --- Resolution --------------------------------------------------------------------------
// Dots per inch of the main window's monitor (as vc::SetMainScreenProvider tells; the
// primary screen without a main window; 96 without any screen). Cached per monitor; asked
// again after 30 s. Main thread only.
int32_t GetMonitorDPI();
// AValue * GetMonitorDPI() / 96, rounded.
int32_t ScaleByDPI(int32_t AValue);
// ScaleByDPI(AValue) * AFactor, rounded.
int32_t ScaleByDPIFactor(int32_t AValue, double AFactor);
// Fonts sized in pixels follow a change of resolution from ASavedDPI to the current one;
// fonts sized in points already are resolution-independent and stay as they are.
void ScaleFonts(const QList<QFont *> &AFonts, int32_t ASavedDPI);

// --- Colours -----------------------------------------------------------------------------
// System colours turned into their RGB values from the application palette.
TColor ColorToRGB(TColor AColor);
// Each channel c becomes c + c * AFactor, rounded and kept within 0..255.
TColor ScaleColor(TColor AColor, double AFactor);
// Luminance (hue-luminance-saturation scale 0..240) raised by 90 below 100, else lowered by 70.
TColor ContrastColor(TColor AColor);
// 0.2126 R + 0.7152 G + 0.0722 B on the 0..255 scale: dark or light text on this colour.
double ColorLuminance(TColor AColor);

// --- Help and texts ------------------------------------------------------------------------
// (Helpers for controls and windows live in ui/uihelpers_widgets.h.)
// Opens the help in the desktop's browser: a help file name, optionally followed by "::/" and a
// topic (see HelpFileTarget); tells the user when there is no help to open.
void ShowHelpFile(const QString &AFileAndTopic);
// The words for days, hours and minutes of FormatMinutesLabel (empty until set).
void SetDurationUnitNames(const QString &ADays, const QString &AHours, const QString &AMinutes);

namespace vc {

// The screen of the program's main window, or null when there is none (then the primary
// screen counts). Set by the ui library; this layer knows no windows.
using TMainScreenProvider = std::function<QScreen *()>;
// Returns the previous provider.
TMainScreenProvider SetMainScreenProvider(TMainScreenProvider AProvider);
bool HasMainScreenProvider();

constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int ColorRed(TColor c) { return int(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return int((c >> 16) & 0xFF); }
QColor TColorToQColor(TColor AColor);
TColor QColorToTColor(const QColor &AColor);
// Hue, luminance and saturation on the 0..240 scale, and back.
void ColorRGBToHLS(TColor AColor, int &AHue, int &ALuminance, int &ASaturation);
TColor ColorHLSToRGB(int AHue, int ALuminance, int ASaturation);

// The text FormatMinutesLabel shows; empty when the label is hidden.
QString MinutesLabelText(int32_t AMinutes);
// What ShowHelpFile opens: the topic's page in the help folder beside the file (the file's
// name without extension; the English folder's when the language has no pages) when it
// exists, else that folder's "index.htm"; empty when there is no index either.
QUrl HelpFileTarget(const QString &AFileAndTopic);

} // namespace vc
