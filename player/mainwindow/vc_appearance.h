#pragma once
// The main window's appearance rules that follow from the profile's colours and fonts:
// which colour a panel takes on a dark or light window, the level meters' intensity, the
// tab captions' size and the controls a font's name and colour may be handed to.
#include "core/settingsstore.h"

#include <QList>

class QObject;
class TSuLevelGraph2;

namespace vc {

// The file-information panel: white on a light window (luminance above 100), else the
// window colour.
TColor FileInfoPanelColor(TColor AWindowColor);
// Its field text: the window font's colour, white when window and font are both dark.
TColor FileInfoFieldColor(TColor AWindowColor, TColor AFontColor);
// The "Remaining this hour" label on a dark window (luminance below 100) takes a lighter
// teal; otherwise it keeps ACurrent.
TColor ThisHourLabelColor(TColor AWindowColor, TColor ACurrent);
// The flat border of a status panel on the background C.
TColor StatusPanelBorderColor(TColor C);
// The level meters' background intensity: 140 on a light window, else 90.
int LevelMeterIntensity(TColor AWindowColor);
// The level frame colour on the meter background.
TColor LevelFrameColor(TColor ABackground);
// The level meters on a window of AWindowColor: window-coloured frame and background,
// scale numbers in AFontColor, LevelFrameColor lines, LevelMeterIntensity, smoothing.
void ApplyLevelMeterLook(const QList<TSuLevelGraph2 *> &AMeters, TColor AWindowColor, TColor AFontColor,
                         bool ASmooth);
// The clock bar's background (and, on a dark window, its frame).
TColor ClockBarBackground(TColor AWindowColor);
// Its frame: the profile's frame colour on a light window, the background on a dark one.
TColor ClockBarFrame(TColor AWindowColor, TColor AFrameColor);
// The point size a font height (negative pixels at 96 dpi) stands for, rounded.
int FontPoints(int AHeight);
// The tab captions' font height from the window font's: one point larger at 8 points or
// smaller.
int TabFontHeight(int AWindowFontHeight);
// A now-playing text whose colour has a luminance above 128 gets this text shadow.
constexpr TColor NowPlayingShadowColor = 6579300;
bool NeedsTextShadow(TColor AFontColor);
// The shadow a now-playing text of AFontColor gets (ADefault on a dark text).
TColor NowPlayingTextShadow(TColor AFontColor, TColor ADefault);
// The clock takes ClockFontColor, the style's label colour when that is 0; the hour label
// HourFontColor, teal when that is 0.
TColor ClockLabelColor(TColor AClockFontColor, TColor AStyleLabelColor);
TColor HourLabelColor(TColor AHourFontColor);
// "Playing time left" stays visible only while the track count ends left of it.
bool TimeLeftLabelVisible(int ATracksRight, int ALabelLeft);

// The window font's name and colour (size and style stay) for a label, status bar, check
// box, window or static text; any other control raises "Font Assign error: Control type is
// not supported.".
void AssignFontNameAndColor(QObject *AControl, const QString &AName, TColor AColor);

} // namespace vc
