#pragma once
// The main window's layout: the size rules of its regions (splitters, left panel, window
// position, now-playing row) as plain computations, and the regions that hold the work
// zones and the log strip. The View commands that change the layout check ucMoveUI; an
// auto-check item the user may not use keeps its new tick while the setting stays.
// Main thread only.
#include "player/mainwindow/vc_zones.h"
#include "player/playout/vc_uac.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

class QAction;
class QSplitter;
class QWidget;
class TrkSmartTabs;
class TSuPageControl2;

namespace vc {

// n design pixels for a screen of ADpi dots per inch.
int ScaleByDPI(int N, int ADpi);

// The work-zone splitter may widen the column only while the playlist area keeps more
// than AMinSize pixels: AMinSize < right area - new column width - splitter width.
bool CanMoveWorkZoneSplitter(int ARightAreaWidth, int AOldColumnWidth, int ANewColumnWidth, int ASplitterWidth,
                             int AMinSize = 300);

// The window's minimum size with and without the left panel.
QSize MainWindowMinimumSize(bool ALeftPanel, int ADpi = 96);

// Where the window goes for the stored FormLeft/FormTop: centred on the work area when
// both are negative (a negative result becomes 0), else at the stored place, and back at
// the work area's left edge when its left edge lies past the desktop width - 20.
QPoint RestoredWindowPosition(const QSize &AWindow, int AFormLeft, int AFormTop, const QRect &AWorkArea,
                              int ADesktopWidth);

// The left panel's new width: narrowed by the excess of the content over the client
// width, never below 200 px (unchanged when there is no excess or it is not wider).
int FitLeftPanelWidth(int AContentWidth, int AClientWidth, int ALeftWidth, int ADpi = 96);

// The now-playing row: the last-track and next-track widths from their proportions of the
// free width; the now-playing panel gets the rest.
struct TNowPlayingWidths
{
    int LastTrack = 0;
    int NowPlaying = 0;
    int NextTrack = 0;
};
TNowPlayingWidths NowPlayingWidths(int AFreeWidth, double AProp0, double AProp1);
// The proportions stored after a splitter moved (a free width of 0 counts as 1).
std::pair<double, double> NowPlayingProportions(int AFreeWidth, int ALastWidth, int ANextWidth);

// The top panel's geometry for a NowPlayingViewStyle (-2 hide, -1 minimal, 0 full,
// 1 large; other values keep the full layout's values). Sizes in pixels at ADpi.
struct TTopPanelStyle
{
    bool PanelShown = true;
    bool HideIntro = false; // the intro countdown is hidden (hide and minimal)
    bool LabelsShown = true;
    int BarHeight = 0, BarTop = 0, CaptionTop = -1, LogoWidth = 0, ClockTop = 0, HourTop = 0;
    int RemainingOffset = 0, IntroFontHeight = 0;
    int PanelHeight = -1; // -1: sized from the counters font
    bool SizeFromCounters = false;
};
TTopPanelStyle TopPanelStyle(int AStyle, int AIntroCountdownFont, int ADpi = 96);
// The counters' heights of the full (0) and large (1) styles from the text height of "0"
// in the counters font: the now-playing row's height and the two counters' height.
struct TCountersHeights
{
    int Panel = 0;
    int Counter = 0;
};
TCountersHeights CountersHeights(int ATextHeight, int AStyle, int ADpi = 96);
// The large style centres the clock in the upper and the hour in the lower half of the
// clock bar (AH its height, AC the clock label's).
std::pair<int, int> LargeClockTops(int AH, int AC, int ADpi = 96);

// The logo: the picture at ACustomPath, else (a file that cannot be opened; the path is
// then cleared) the built-in one. A file that opens but holds no picture leaves the
// built-in logo too and gives AError its reason.
QPixmap LoadLogoPicture(QString &ACustomPath, QString *AError = nullptr);
QPixmap BuiltInLogo();
// Copies the chosen picture into the data folder as "logo" + its extension (replacing an
// earlier copy) and gives the copy's path; false and the reason when it fails. Choosing
// the copy itself keeps it.
bool CopyLogoToDataFolder(const QString &AChosen, const QString &ADataFolder, QString &ACopy, QString &AError);

// The screen-reader switch's texts.
QString ScreenReaderQuestion();
QString ScreenReaderResult(bool AEnabled);

// An auto-check menu item whose handler needs ARight (asked with the message): AApply
// runs with the new tick only when the user holds it; a refusal keeps the toggled tick.
void ConnectRightsToggle(QAction *AItem, TUACPerm ARight, std::function<void(bool)> AApply);

// The main window's regions that hold zones: the left panel (4 fixed tabs over the fixed
// pages, user tabs in pcZoneL), the work-zone column (zone 0 over zone 1) and the log
// strip. Made once by the window; the zones are registered for the zone commands as AHost's.
class TMainLayout
{
public:
    TMainLayout(QWidget *AParent, IZoneHost &AHost);
    ~TMainLayout();

    QWidget *pnLeft = nullptr;
    QWidget *pnControl = nullptr;
    TrkSmartTabs *rkSmartTabs2 = nullptr;
    QWidget *PageControl1 = nullptr; // the fixed pages: explorer, search, scheduler, FX
    // The pages of the file explorer, the search panel and the scheduler panel; each has a
    // layout its panel goes into.
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet4 = nullptr;
    QWidget *pnDSP = nullptr; // the "FX" page: the main DSP chain
    TSuPageControl2 *pcZoneL = nullptr;
    TrkSmartTabs *rkSmartTabs5 = nullptr;
    TSuPageControl2 *pcOverlay = nullptr;
    QWidget *MainLogFr = nullptr;
    QWidget *pnlZ2 = nullptr;
    QWidget *pnlZ3 = nullptr;
    TrkSmartTabs *rkSmartTabs3 = nullptr;
    TSuPageControl2 *pcZone2 = nullptr;
    TrkSmartTabs *rkSmartTabs4 = nullptr;
    TSuPageControl2 *pcZone3 = nullptr;
    QSplitter *Splitter2 = nullptr; // left panel | right area
    QSplitter *splz12 = nullptr;    // playlist area | work-zone column
    QSplitter *splz23 = nullptr;    // zone 0 over zone 1
    QWidget *gpCenter = nullptr;    // first in splz12: the playlist area and the VU column
    QWidget *pnRight = nullptr;     // where the window puts its playlist area
    QWidget *pnVUColumn = nullptr;  // where the window puts its VU meter, right of the playlist area
    // The track-information region under the playlist pages (the window places it); its
    // frame goes into its layout. Empty, it takes no height.
    QWidget *pnFileInfo = nullptr;
    TWorkZoneMenus Menus;

    // The work-zone column and zone 1 follow the number of work zones (1, 2 or 3).
    void ApplyWorkZones(int AWorkZones);
    // Left panel and zone heights from the profile (Sz_Width, Sz_Height, WorkZone2Size...).
    void ApplySizes(int ALeftWidth, int AControlHeight);
    // The work-zone column's width and zone 1's height.
    void ApplyZoneSizes(int AColumnWidth, int AZone1Height);
    // Flat splitters: one colour, 3 px thick.
    void ApplySplitterLook(const QColor &AColor, int ADpi);
    // The VU column: 50 px (at 96 dpi) wide when shown, none when hidden.
    void ShowVUColumn(bool AShow, int ADpi);
    // The splitter rule for splz12 at its handle's new position.
    bool WorkZoneSplitterMoveAllowed(int ANewColumnWidth) const;

private:
    std::unique_ptr<TWorkZoneEvents> FEvents[4];
    std::unique_ptr<TLogStripEvents> FLogEvents;
};

} // namespace vc
