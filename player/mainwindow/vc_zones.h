#pragma once
// Tab zones: a strip, a page control with one page per tab and the profile's collection
// of tabs. For a zone with F fixed captions and n tabs, caption F + i, page i and tab i
// are the same tab; a zone without fixed captions and without tabs shows one blank
// caption with no page behind it.
//
// Each page holds one frame of its tab's type, made by the creator registered for that
// type (RegisterZoneFrame); until a type has one its pages stay empty and the tab's
// stored state passes through the profile untouched.
//
// TZoneHandler carries out the tab commands of the four work zones: 0 and 1 the right
// column of the main window, 2 the additional window, 3 the left panel (4 fixed tabs).
// Main thread only.
#include "core/exception.h"
#include "core/signal.h"
#include "player/panels/overlay_manager.h" // IOverlayFrame: a player of the log strip's overlay tabs

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QFont;
class QMenu;
class QWidget;
class TCartPanelSet;
class TCartPanelSetItem;
class TFont;
class TMyTabSheet2;
class TPlaylistTab;
class TPlaylistTabs;
class TrkSmartTabs;
class TSuPageControl2;

namespace vc {

enum TZoneTabType : int {
    ttPlaylist = 0,
    ttWeb = 1,
    ttCartWall = 2,
    ttSearch = 3,
    ttScheduler = 4,
    ttFileExplorer = 5,
    ttAuxPlayer = 6,
    ttNotepad = 7,
    ttStats = 8,
    ttSongRequests = 9,
    ttPlaybackQueue = 10,
    ttLog = 11,
};

// The start of a new tab's proposed caption; empty outside the known types.
QString TabTypePrefix(int ATabType);
// The prefix followed by the number of tabs the zone holds ("CART3").
QString ProposedTabCaption(int ATabType, int ATabCount);
// The work zones' add menu: the menu text and tab type of each item in order; type -1 is
// a separator. The playlist item (type 0) is listed but hidden.
struct TAddMenuItem
{
    QString Caption;
    int TabType;
};
const QList<TAddMenuItem> &WorkZoneAddMenu();

// ---- frames ----

// A frame that keeps state in its tab (search, explorer, scheduler, log, ...).
class IZoneTabFrame
{
public:
    virtual ~IZoneTabFrame();
    virtual void SaveTabState(TPlaylistTab &ATab) = 0;
    virtual void RestoreTabState(TPlaylistTab &ATab) = 0;
};

// A cart wall's frame: its panel and the panel's state in a cart-set entry.
class ICartWallFrame
{
public:
    virtual ~ICartWallFrame();
    virtual bool LoadCartWall(const QString &AFileName) = 0;
    virtual bool SaveCartWall(const QString &AFileName) = 0;
    virtual void ResizeGrid() = 0;
    virtual int HotKeyBase() const = 0;
    // Clears the same base on every other cart panel.
    virtual void SetHotKeyBase(int ABase) = 0;
    virtual bool OneAtATime() const = 0;
    virtual void SetOneAtATime(bool AValue) = 0;
    virtual void SaveToEntry(TCartPanelSetItem &AEntry) const = 0;
    virtual void RestoreFromEntry(const TCartPanelSetItem &AEntry) = 0;
    // Takes the font and lays its buttons out again.
    virtual void SetCartFont(const TFont &AFont) = 0;
};

// An AUX player's frame: its playlist follows the tab's queue mode.
class IQueueModeFrame
{
public:
    virtual ~IQueueModeFrame();
    virtual void SetQueueMode(bool AValue) = 0;
};

// Makes the frame of ATab on APage (its owner and parent); null leaves the page empty.
using TZoneFrameCreator = std::function<QWidget *(TMyTabSheet2 *APage, TPlaylistTab &ATab, bool ARestoring)>;
// The creator of a tab type's frames (an empty function removes it).
void RegisterZoneFrame(int ATabType, TZoneFrameCreator ACreator);
bool HasZoneFrame(int ATabType);
// The frame on page AIndex; null for an empty page or no page.
QWidget *ZonePageFrame(const TSuPageControl2 &APages, int AIndex);
// The tab page AIndex was made for; null once that tab is gone.
TPlaylistTab *ZonePageTab(const TSuPageControl2 &APages, int AIndex);
// Records the tab APage is made for.
void SetZonePageTab(TMyTabSheet2 *APage, TPlaylistTab *ATab);

// ---- zones ----

// What the zones ask of the window they belong to, and the dialogs they open; given to each
// zone when it is made. The dialogs are the widget ones unless a host answers them itself.
class IZoneHost
{
public:
    // Web pages get their frames only once start-up is done.
    virtual bool ZoneStartupDone() const = 0;
    // A new tab's frame takes the profile's fonts and colours.
    virtual void ZoneFrameAdded() = 0;
    // After the add command, done or cancelled: the button skins again.
    virtual void ZoneReloadButtonStyles() = 0;
    // A tab is about to go: the pre-listen may play from it.
    virtual void ZoneTabClosing() = 0;
    // The tabs changed: the profile has changes to save.
    virtual void ZoneChanged() = 0;
    // The one-line entry dialog; true on OK.
    virtual bool ZoneInputQuery(const QString &ACaption, const QString &APrompt, QString &AValue);
    // The colour dialog with the custom colours; true on OK.
    virtual bool ZonePickColor(QColor &AColor, QStringList &ACustomColors);
    // The cart-wall file dialog ("Cart wall (*.cart)") starting in ADir; true and the chosen
    // file on OK.
    virtual bool ZoneCartFileDialog(bool ASave, const QString &ADir, QString &AFileName);

protected:
    ~IZoneHost() = default;
};

struct TZone
{
    TrkSmartTabs *TabCtrl = nullptr;
    TPlaylistTabs *Tabs = nullptr;
    TSuPageControl2 *PageCtrl = nullptr;
    IZoneHost *Host = nullptr; // the window it belongs to
    bool Valid() const { return TabCtrl && Tabs && PageCtrl && Host; }
};

// Where work zone AIndex (0..3) lives and whose it is; the windows register their zones when
// they make them and clear them when they go. A zone not registered is empty and its
// commands do nothing.
void SetWorkZone(int AIndex, const TZone &AZone, IZoneHost &AHost);
void ClearWorkZone(int AIndex);
TZone WorkZone(int AIndex);

// Adds caption, page and frame for tab AIndex of ATabs.
void CreateZoneTabPage(TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl, TSuPageControl2 &APageCtrl, int AIndex,
                       bool ACreateWeb, bool ARestoring);
// Rebuilds a zone from its collection.
void RebuildZoneTabs(TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl, TSuPageControl2 &APageCtrl, bool ACreateWeb);
// Makes the frame for ATab's type on APage; null when the type has none (or a web tab
// before ACreateWeb).
QWidget *CreateZoneFrame(TMyTabSheet2 *APage, TPlaylistTab &ATab, bool ACreateWeb, bool ARestoring);
// Moves tab AFrom to ATo in the collection and the pages, and shows page ATo (the strip
// has moved its caption already).
void MoveTab(TSuPageControl2 &P, TPlaylistTabs &Z, int AFrom, int ATo);
// Every cart wall on APages takes the profile's CartWallFont.
void ApplyCartWallFont(TSuPageControl2 &APages);
// The blank caption of an empty zone without fixed captions.
void AddPlaceholderIfEmpty(const TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl);
// A cart-wall file name with its extension made ".cart".
QString CartWallFileName(const QString &AChosen);

// The events of a work zone's strip: the pages follow the strip (and the strip its pages,
// without a change event of its own), a dragged tab moves its tab and page, colours and
// fonts come from the tabs, the add button and tab menu bind the handler to the zone. With
// fixed tabs (the left panel) the fixed captions show the pages of AFixedPages, the user
// tabs follow them, only one of the two page controls shows, and the active caption is the
// profile's LeftTabIdx.
class TWorkZoneEvents
{
public:
    TWorkZoneEvents(IZoneHost &AHost, int AZone, TrkSmartTabs &AStrip, TSuPageControl2 &APages,
                    QWidget *AFixedPages = nullptr, std::function<void(int)> AShowFixedPage = {});
    void TabChange();
    void TabMove(int AFrom, int ATo);
    void PageChange();
    QColor TabBgColor(int AStripIndex) const;
    void TabFont(int AStripIndex, QFont &AFont, QColor &AColor) const;
    // A caption gets a hint only when it does not fit; the fixed captions are named after
    // their View menu items ("&" marks removed).
    void TabHint(int AStripIndex, QString &AHint) const;
    // A press on a fixed caption opens no tab menu (in screen-reader mode it always does).
    void MouseDown(int AStripIndex);
    // The add menu and the tab menu are bound to the zone before they open.
    QMenu *AddMenu = nullptr;
    QMenu *TabMenu = nullptr;
    // The View menu captions of the fixed tabs.
    QStringList FixedTabHints{QStringLiteral("File Explorer"), QStringLiteral("Search"), QStringLiteral("Schedule"),
                              QStringLiteral("FX")};

private:
    TPlaylistTab *Tab(int AStripIndex) const;
    IZoneHost &FHost;
    int FZone;
    TrkSmartTabs &FStrip;
    TSuPageControl2 &FPages;
    QWidget *FFixedPages;
    std::function<void(int)> FShowFixedPage;
    std::vector<ScopedConnection> FLinks;
};

// ---- the tab menus' common items ----
// An item named AName (language files find items by name) that calls AFn with its tick.
QAction *AddZoneMenuItem(QMenu *AMenu, const char *AName, const char *AText, bool ACheckable,
                         std::function<void(bool)> AFn);
// "Color" with "Background Color" and "Font Color", each "Default" and "Custom..."; the
// four items are named ANames in that order (background default, custom, font default,
// custom). AFn gets (font, reset).
void AddTabColorMenu(QMenu *AMenu, const std::array<const char *, 4> &ANames, std::function<void(bool, bool)> AFn);
// "Hot key modifier": "Turn off", "Ctrl", "Shift", "Caps Lock" (bases 0, 1, 3, 4) as radio
// items; its own item is named AName. AFn gets the base.
void AddHotKeyModifierMenu(QMenu *AMenu, const char *AName, std::function<void(int)> AFn);
// Ticks the hot-key item of ABase in AMenu.
void TickHotKeyModifier(QMenu *AMenu, int ABase);

// Whether a caption fits its tab: only captions that do not fit get a hint (bold for the
// strip's second highlight).
bool TabCaptionFits(const TrkSmartTabs &AStrip, int AIndex, const QString &ACaption);

// The log strip (rkSmartTabs5): tab 0 the main log, further tabs the overlay players on
// the pages of pcOverlay. The strip never closes a tab itself; closing an overlay tab
// stops its player, whose own code then removes the tab.
class TLogStripEvents
{
public:
    TLogStripEvents(TrkSmartTabs &AStrip, TSuPageControl2 &AOverlay, QWidget &AMainLog);
    void TabChange();
    void CloseTab(int AIndex, bool &AClose);

private:
    TrkSmartTabs &FStrip;
    TSuPageControl2 &FOverlay;
    QWidget &FMainLog;
    std::vector<ScopedConnection> FLinks;
};

// The work zones' add menu (pmAddPlaylist2) and tab menu (pmZone2Control). Each binds the
// handler to its "Tag" property (the zone) when it opens; AFixedZone >= 0 always binds that
// zone (the additional window's menus).
class TWorkZoneMenus
{
public:
    TWorkZoneMenus(IZoneHost &AHost, QWidget *AOwner, int AFixedZone = -1);
    QMenu *pmAddPlaylist2 = nullptr;
    QMenu *pmZone2Control = nullptr;
    QAction *Action(const char *AName) const;
    // Binds the handler, then shows, hides and ticks the items for the clicked tab.
    void pmZone2ControlPopup();

private:
    void Bind(QMenu *AMenu);
    IZoneHost &FHost;
    int FFixedZone;
};

} // namespace vc

// The commands of the work zones' menus; bound to one zone at a time.
class TZoneHandler
{
public:
    // Binds work zone I; raises EZoneIndex ("Invalid zone index (%d).") outside 0..3 and
    // keeps the binding.
    void UpdateTabVars(int I);
    int BoundZone() const { return FZoneIndex; }
    const vc::TZone &Zone() const { return FZone; }

    void CmdAddTab(int InTabType);
    void CmdDelete();
    void CmdRename();
    void CmdSetBgColor();
    void CmdResetBgColor();
    void CmdSetFontColor();
    void CmdResetFontColor();
    void CmdLoad();
    void CmdSave();
    void CmdGridResize();
    void CmdHotKeyModifier(int M);
    void CmdOneCartAtTime(bool B);
    void CmdQueueMode(bool B);
    void CmdNoUAC(bool B);

    int ClickedTabIndex() const;
    int ClickedPageIndex() const;
    // The cart wall on the clicked page; null when it is none.
    vc::ICartWallFrame *ClickedCartPanel() const;

    // ---- shared with the main playlist zone (AZone, the clicked page AIndex) ----
    // True when AIndex names a caption and a tab.
    static bool ValidClicked(const vc::TZone &AZone, int ATabIndex);
    static bool Rename(const vc::TZone &AZone, int ATabIndex);
    static void SetColor(const vc::TZone &AZone, int APageIndex, bool AFont, bool AReset);
    static void LoadOrSaveCartWall(const vc::TZone &AZone, int ATabIndex, bool ASave);

private:
    vc::TZone FZone;
    int FZoneIndex = -1;
};

class EZoneIndex : public Exception
{
public:
    using Exception::Exception;
};

// The one handler of the work zones' menus.
TZoneHandler &ZoneHandler();
