#pragma once
// Helpers every window uses to look right: the monitor resolution and scaling by it,
// colour shades, selection colours of list views, batch changes to groups of controls,
// and a label that shows a number of minutes as days, hours and minutes.
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>

class QAbstractItemView;
class QAction;
class QFont;
class QLabel;
class QMenu;
class QSpinBox;
class QWidget;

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
// Dots per inch of the main window's monitor (the primary screen without a main window;
// 96 without any screen). Cached per monitor; asked again after 30 s. Main thread only.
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
// The selection colours of a list or tree: with the system style the system highlight
// colour, else AColor. The view's palette gets the colour as the active highlight and, as
// the inactive highlight, the same hue and saturation 0.2 lighter (also the colour for the
// row under the mouse). ACurrentSystem remembers the style applied.
void ApplyTreeSelectionStyle(QAbstractItemView *ATree, bool ASystemStyle, TColor AColor,
                             bool &ACurrentSystem);

// --- Controls and windows ----------------------------------------------------------------
void SetControlsEnabled(const QList<QWidget *> &AControls, bool AEnabled);
void SetControlsVisible(const QList<QWidget *> &AControls, bool AVisible);
void SetControlsLeft(const QList<QWidget *> &AControls, int32_t ALeft);
void SetControlsTop(const QList<QWidget *> &AControls, int32_t ATop);
void SetMenuItemsEnabled(const QList<QAction *> &AItems, bool AEnabled);
void SetMenuItemsVisible(const QList<QAction *> &AItems, bool AVisible);
// Moves a row of controls so that the first starts at ALeft, the gaps kept.
void MoveControlsHorz(const QList<QWidget *> &AControls, int32_t ALeft);
// The largest width; ALimit instead when ALimit is above 0 and smaller.
int32_t GetMaxControlWidth(const QList<QWidget *> &AControls, int32_t ALimit);
// Label left + width of its text + ScaleByDPI(AGap): where controls behind the label start.
int32_t GetLabelRight(const QLabel *ALabel, int32_t AGap);
// Shows the menu below the control's bottom-left corner; a call within 100 ms of the end of
// the previous popup is ignored (the click that closed the menu must not reopen it).
void PopupMenuBelow(QWidget *AControl, QMenu *AMenu);
// A window that lies on no screen is centred on the primary screen.
void EnsureFormOnScreen(QWidget *AForm);
// Opens the help: a help file name, optionally followed by "::/" and a topic.
void ShowHelpFile(const QString &AFileAndTopic);
// The words for days, hours and minutes of FormatMinutesLabel (empty until set).
void SetDurationUnitNames(const QString &ADays, const QString &AHours, const QString &AMinutes);
// Shows "(1 day 2 hours 5 minutes)" for 1565 minutes; hides the label below 60 minutes.
void FormatMinutesLabel(int32_t AMinutes, QLabel *ALabel);
// FormatMinutesLabel with the value of a number box.
void ShowUpDownMinutes(const QSpinBox *AUpDown, QLabel *ALabel);

namespace vc {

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
// name without extension) when it exists, else the help file itself.
QUrl HelpFileTarget(const QString &AFileAndTopic);

} // namespace vc
