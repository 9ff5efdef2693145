/*
 * Runs the tabs of four work zones and keeps three things in step for each: the strip, the pages
 * and the profile's tab list. A window registers its strip and pages with SetWorkZone, frame
 * makers come in through RegisterZoneFrame, and CreateZoneTabPage builds a page per tab from them.
 * TWorkZoneEvents carries changes between strip and pages. TWorkZoneMenus binds the single
 * TZoneHandler to a zone before a menu shows, and the chosen command then acts on that binding and
 * the right-clicked tab. Strip indexes count the fixed tabs in front, page and list indexes do
 * not, so code crossing over adds or subtracts FixedTabs.
 */
#include "player/mainwindow/vc_zones.h"

#include "controls/supagecontrol.h"
#include "core/carts.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/playout/vc_uac.h"
#include "ui/uihelpers_widgets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <map>

namespace vc {

IZoneTabFrame::~IZoneTabFrame() = default;
ICartWallFrame::~ICartWallFrame() = default;
IQueueModeFrame::~IQueueModeFrame() = default;

namespace {

// Indexed by tab type, so the order must follow the type numbers that WorkZoneAddMenu uses: 2 is
// the cart machine and gives "CART".
const char *const GPrefixes[] = {"PL",  "WEB",  "CART", "SEARCH", "SCHEDULER", "FILE",
                                 "AUX", "NOTE", "STATS", "REQ",   "QUEUE",     "LOG"};
constexpr char GPageTabProperty[] = "vcZoneTab";

// The map is a local static, built on first use, so a frame can register before this file's own
// globals would be set up.
std::map<int, TZoneFrameCreator> &Creators()
{
    static std::map<int, TZoneFrameCreator> GCreators;
    return GCreators;
}

std::array<TZone, 4> &WorkZones()
{
    static std::array<TZone, 4> GZones;
    return GZones;
}

} // namespace

bool IZoneHost::ZoneInputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    // The flag tells Cancel from an empty name confirmed with OK: the first leaves AValue as it
    // was, the second clears it.
    bool ok = false;
    const QString s = QInputDialog::getText(nullptr, ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
    if (ok)
        AValue = s;
    return ok;
}

bool IZoneHost::ZonePickColor(QColor &AColor, QStringList &ACustomColors)
{
    return PickColorWithCustom(AColor, ACustomColors, nullptr);
}

bool IZoneHost::ZoneCartFileDialog(bool ASave, const QString &ADir, QString &AFileName)
{
    const QString filter = QStringLiteral("Cart wall (*.cart)");
    const QString fn = ASave ? QFileDialog::getSaveFileName(nullptr, {}, ADir, filter)
                             : QFileDialog::getOpenFileName(nullptr, {}, ADir, filter);
    // The file dialogs return an empty name on Cancel; AFileName is then left alone.
    if (fn.isEmpty())
        return false;
    AFileName = fn;
    return true;
}

QString TabTypePrefix(int ATabType)
{
    // A type outside the table, such as the -1 of a separator, gives an empty prefix.
    return ATabType >= 0 && ATabType < int(std::size(GPrefixes)) ? QLatin1String(GPrefixes[ATabType]) : QString();
}

QString ProposedTabCaption(int ATabType, int ATabCount)
{
    // A cart tab proposed while the zone holds 3 tabs is called "CART3". CmdAddTab passes the
    // count before adding, so numbering starts at 0, and deleting tabs can make a caption come up
    // again.
    return TabTypePrefix(ATabType) + QString::number(ATabCount);
}

const QList<TAddMenuItem> &WorkZoneAddMenu()
{
    // The second value is the tab type; -1 marks a separator.
    static const QList<TAddMenuItem> GMenu = {
        {QStringLiteral("Playlist"), 0},        {QStringLiteral("AUX Playlist"), 6},
        {QStringLiteral("Cart machine"), 2},    {QStringLiteral("Search"), 3},
        {QStringLiteral("Scheduler"), 4},       {QStringLiteral("File Explorer"), 5},
        {QStringLiteral("Notepad"), 7},         {QStringLiteral("Statistics"), 8},
        {QStringLiteral("Song Requests"), 9},   {QStringLiteral("Playback Queue"), 10},
        {QStringLiteral("Log"), 11},            {QString(), -1},
        {QStringLiteral("Web browser"), 1},
    };
    return GMenu;
}

void RegisterZoneFrame(int ATabType, TZoneFrameCreator ACreator)
{
    // Registering a type twice replaces its creator, and an empty creator removes the type, after
    // which CreateZoneFrame leaves its pages blank.
    if (ACreator)
        Creators()[ATabType] = std::move(ACreator);
    else
        Creators().erase(ATabType);
}

bool HasZoneFrame(int ATabType)
{
    return Creators().count(ATabType) > 0;
}

QWidget *ZonePageFrame(const TSuPageControl2 &APages, int AIndex)
{
    TMyTabSheet2 *page = APages.GetPage(AIndex);
    // The frame is the page's direct child. A recursive search could return a widget from inside a
    // frame instead.
    return page ? page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TPlaylistTab *ZonePageTab(const TSuPageControl2 &APages, int AIndex)
{
    TMyTabSheet2 *page = APages.GetPage(AIndex);
    // Held weakly: a profile load can free the tabs before the pages are rebuilt.
    return page ? qobject_cast<TPlaylistTab *>(page->property(GPageTabProperty).value<QPointer<QObject>>().data())
                : nullptr;
}

void SetZonePageTab(TMyTabSheet2 *APage, TPlaylistTab *ATab)
{
    APage->setProperty(GPageTabProperty, QVariant::fromValue(QPointer<QObject>(ATab)));
}

void SetWorkZone(int AIndex, const TZone &AZone, IZoneHost &AHost)
{
    if (AIndex < 0 || AIndex >= 4)
        return;
    TZone &z = WorkZones()[size_t(AIndex)];
    z = AZone;
    // The caller's Host field is overwritten, so the host passed here is the one that counts.
    z.Host = &AHost;
}

void ClearWorkZone(int AIndex)
{
    if (AIndex >= 0 && AIndex < 4)
        WorkZones()[size_t(AIndex)] = {};
}

TZone WorkZone(int AIndex)
{
    if (AIndex < 0 || AIndex >= 4)
        return {};
    // The list is filled into a copy and never stored in the registered zone. Each call therefore
    // sees the current profile, while a caller that keeps the result keeps the list of that
    // moment.
    TZone z = WorkZones()[size_t(AIndex)];
    // A window registers its strip and pages; the tabs are the current profile's.
    if (!z.Tabs)
        if (TProfileStd *p = Profile()) {
            // The order ties the zone numbers to the profile: 0 is Zone2Tabs, 1 Zone3Tabs, 2
            // ZoneDTabs and 3 ZoneLTabs.
            TPlaylistTabs *tabs[] = {p->Zone2Tabs, p->Zone3Tabs, p->ZoneDTabs, p->ZoneLTabs};
            z.Tabs = tabs[AIndex];
        }
    return z;
}

QWidget *CreateZoneFrame(TMyTabSheet2 *APage, TPlaylistTab &ATab, bool ACreateWeb, bool ARestoring)
{
    // A web tab still gets its page when ACreateWeb is false, just without a frame in it.
    if (ATab.TabType == ttWeb && !ACreateWeb)
        return nullptr;
    auto it = Creators().find(ATab.TabType);
    if (it == Creators().end())
        return nullptr;
    QWidget *fr = it->second(APage, ATab, ARestoring);
    if (!fr)
        return nullptr;
    // The page owns and lays out its frame: deleting the page frees it.
    fr->setParent(APage);
    // A widget takes only one layout, so a page that already has one keeps it.
    if (!APage->layout()) {
        auto *lay = new QVBoxLayout(APage);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    APage->layout()->addWidget(fr);
    fr->show();
    return fr;
}

void CreateZoneTabPage(TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl, TSuPageControl2 &APageCtrl, int AIndex,
                       bool ACreateWeb, bool ARestoring)
{
    VC_ASSERT_MAIN_THREAD();
    // The tab must already be in ATabs when this is called. That is also why a count of 1 below
    // means that the zone was empty before.
    if (AIndex < 0 || AIndex >= ATabs.Count())
        return;
    // The first tab of an empty zone takes the placeholder's place.
    if (ATabs.Count() == 1)
        while (ATabCtrl.TabCount() > ATabCtrl.FixedTabs)
            ATabCtrl.DeleteTab(ATabCtrl.TabCount() - 1);
    TPlaylistTab *tab = ATabs.GetItem(AIndex);
    TMyTabSheet2 *page = APageCtrl.AddTab();
    SetZonePageTab(page, tab);
    // The page exists before the strip announces the new active tab.
    ATabCtrl.AddTab(tab->Caption);
    // Playlists play only from the main playlist zone: here their page stays empty.
    if (tab->TabType != ttPlaylist)
        CreateZoneFrame(page, *tab, ACreateWeb, ARestoring);
}

void AddPlaceholderIfEmpty(const TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl)
{
    // The placeholder is a strip tab with no page and no list entry behind it. ValidClicked
    // rejects it because the list count is 0.
    if (ATabs.Count() == 0 && ATabCtrl.FixedTabs == 0 && ATabCtrl.TabCount() == 0)
        ATabCtrl.AddTab(QString());
}

void RebuildZoneTabs(TPlaylistTabs &ATabs, TrkSmartTabs &ATabCtrl, TSuPageControl2 &APageCtrl, bool ACreateWeb)
{
    VC_ASSERT_MAIN_THREAD();
    // Tabs go from the end down to the fixed ones, which stay. Both strip and pages are emptied
    // before the loop below, as CreateZoneTabPage appends to each and the indexes must match the
    // list again.
    while (ATabCtrl.TabCount() > ATabCtrl.FixedTabs)
        ATabCtrl.DeleteTab(ATabCtrl.TabCount() - 1);
    while (APageCtrl.PageCount() > 0)
        APageCtrl.DeleteTab(0);
    for (int i = 0; i < ATabs.Count(); ++i)
        CreateZoneTabPage(ATabs, ATabCtrl, APageCtrl, i, ACreateWeb, true);
    AddPlaceholderIfEmpty(ATabs, ATabCtrl);
}

void MoveTab(TSuPageControl2 &P, TPlaylistTabs &Z, int AFrom, int ATo)
{
    // These are page indexes. With 2 fixed tabs, a strip move from 1 arrives from TabMove as -1
    // and is turned down, so fixed tabs never touch the list.
    if (AFrom < 0 || AFrom >= Z.Count() || ATo < 0 || ATo >= Z.Count())
        return;
    Z.Move(AFrom, ATo);
    P.MovePage(AFrom, ATo);
    P.SetPageIndex(ATo);
}

void ApplyCartWallFont(TSuPageControl2 &APages)
{
    TProfileStd *p = Profile();
    if (!p)
        return;
    // A page without a frame gives null, which the cast passes on, so blank pages and other frame
    // types are skipped.
    for (int i = 0; i < APages.PageCount(); ++i)
        if (auto *cart = dynamic_cast<ICartWallFrame *>(ZonePageFrame(APages, i)))
            cart->SetCartFont(*p->CartWallFont);
}

QString CartWallFileName(const QString &AChosen)
{
    const QFileInfo fi(AChosen);
    const QString dir = fi.path();
    const QString base = fi.completeBaseName() + QStringLiteral(".cart");
    // Whatever suffix was typed is replaced: "walls/a.txt" becomes "walls/a.cart" and "a.b.cart"
    // stays as it is. QFileInfo reports "." as the path of a bare name, so "a" turns into
    // "a.cart", while a typed "./a" keeps its folder as "./a.cart".
    return dir == QLatin1String(".") && !AChosen.startsWith(QLatin1String("./")) ? base : dir + QLatin1Char('/') + base;
}

// ---- work-zone strip events ----------------------------------------------------------------

TWorkZoneEvents::TWorkZoneEvents(IZoneHost &AHost, int AZone, TrkSmartTabs &AStrip, TSuPageControl2 &APages,
                                 QWidget *AFixedPages, std::function<void(int)> AShowFixedPage)
    : FHost(AHost), FZone(AZone), FStrip(AStrip), FPages(APages), FFixedPages(AFixedPages),
      FShowFixedPage(std::move(AShowFixedPage))
{
    FLinks.push_back(FStrip.OnTabChange.connect([this] { TabChange(); }));
    FLinks.push_back(FStrip.OnTabMove.connect([this](int AFrom, int ATo) { TabMove(AFrom, ATo); }));
    FLinks.push_back(FPages.OnChange.connect([this](QObject *) { PageChange(); }));
    FLinks.push_back(FStrip.OnAddClick.connect([this] {
        if (!UAC::HasPerm(ucAddDelTabs, true) || !AddMenu)
            return;
        // The menu can be shared by several strips. The tag tells TWorkZoneMenus::Bind which zone
        // opened it, so it must be set before the popup, whose aboutToShow triggers the binding.
        AddMenu->setProperty("Tag", FZone);
        AddMenu->popup(FStrip.AddBtnPos());
    }));
    FLinks.push_back(FStrip.OnTabMenuPopup.connect([this] {
        if (TabMenu)
            TabMenu->setProperty("Tag", FZone);
    }));
    FStrip.OnGetTabBgColor = [this](int AIndex) { return TabBgColor(AIndex); };
    FStrip.OnGetTabFont = [this](int AIndex, QFont &AFont, QColor &AColor) { TabFont(AIndex, AFont, AColor); };
    FStrip.OnHint = [this](int AIndex, QString &AHint) { TabHint(AIndex, AHint); };
    // A strip with fixed tabs gets icons and picks its popup menu at each mouse press; one without
    // them handles drags instead.
    if (FStrip.FixedTabs > 0) {
        // A fixed tab's own index is its image index; -1 means no image.
        FStrip.OnGetImageIndex = [this](int AIndex) { return AIndex < FStrip.FixedTabs ? AIndex : -1; };
        FLinks.push_back(FStrip.OnMouseDown.connect([this](int AIndex, Qt::MouseButton) { MouseDown(AIndex); }));
    } else {
        FStrip.OnDragOver = [this](int AIndex, const QMimeData *, QObject *ASource) {
            // Whatever is dragged, the tab under the cursor comes to the front.
            if (AIndex >= 0 && AIndex != FStrip.ActiveTab())
                FStrip.SetActiveTab(AIndex);
            // The source is matched by class name, so a drop is accepted only from a tree of that
            // class or one derived from it. A drag from another program has no source object and
            // is refused, though it still switches tabs.
            return ASource && ASource->inherits("TSuVirtualTree");
        };
    }
}

void TWorkZoneEvents::TabHint(int AStripIndex, QString &AHint) const
{
    if (AStripIndex >= 0 && AStripIndex < FStrip.FixedTabs) {
        // A fixed tab without an entry in FixedTabHints gets an empty hint. The ampersand is a
        // shortcut mark in captions and would show up as a plain character.
        AHint = AStripIndex < FixedTabHints.size() ? FixedTabHints[AStripIndex] : QString();
        AHint.remove(QLatin1Char('&'));
        return;
    }
    // AHint comes in holding the caption; it is worth showing only when the strip cuts it off.
    if (TabCaptionFits(FStrip, AStripIndex, AHint))
        AHint.clear();
    if (FStrip.FixedTabs > 0)
        AHint.remove(QLatin1Char('&'));
}

void TWorkZoneEvents::MouseDown(int AStripIndex)
{
    const TSystemIni *sys = SystemIni();
    const bool fixed = AStripIndex >= 0 && AStripIndex < FStrip.FixedTabs;
    // Fixed tabs have no menu of their own, except in screen reader mode. The menu is set on each
    // press because the previous one may have cleared it for a fixed tab.
    FStrip.TabPopupMenu = fixed && !(sys && sys->ScreenReaderMode) ? nullptr : TabMenu;
}

TPlaylistTab *TWorkZoneEvents::Tab(int AStripIndex) const
{
    // The zone is read anew on each call, so colours and fonts follow a profile change without new
    // links.
    const TZone z = WorkZone(FZone);
    // With 2 fixed tabs, strip index 3 is list entry 1, and index 1 gives -1 and thus null.
    const int i = AStripIndex - FStrip.FixedTabs;
    return z.Tabs && i >= 0 && i < z.Tabs->Count() ? z.Tabs->GetItem(i) : nullptr;
}

void TWorkZoneEvents::TabChange()
{
    const int active = FStrip.ActiveTab();
    const int fixed = FStrip.FixedTabs;
    if (fixed == 0) {
        FPages.SetPageIndex(active);
        return;
    }
    // The stored value is a strip index, fixed tabs included, unlike the page index computed
    // below.
    if (TProfileStd *p = Profile())
        p->LeftTabIdx = active;
    const bool user = active >= fixed;
    if (user)
        FPages.SetPageIndex(active - fixed);
    else if (FShowFixedPage)
        FShowFixedPage(active);
    // Fixed and user pages share the space: exactly one of the two is visible after a change.
    FPages.setVisible(user);
    if (FFixedPages)
        FFixedPages->setVisible(!user);
}

void TWorkZoneEvents::TabMove(int AFrom, int ATo)
{
    const TZone z = WorkZone(FZone);
    // The strip has already moved its tab; this brings the list and the pages into the same order.
    if (z.Tabs)
        MoveTab(FPages, *z.Tabs, AFrom - FStrip.FixedTabs, ATo - FStrip.FixedTabs);
    FHost.ZoneChanged();
}

void TWorkZoneEvents::PageChange()
{
    const int i = FPages.ActivePageIndex();
    if (i < 0)
        return;
    // The page is already the active one here. The flag keeps the strip from reporting the change
    // back into TabChange, which is why the visibility is set by hand below.
    FStrip.SkipTabChangeEvent = true;
    FStrip.SetActiveTab(i + FStrip.FixedTabs);
    FStrip.SkipTabChangeEvent = false;
    if (FStrip.FixedTabs > 0) {
        FPages.setVisible(true);
        if (FFixedPages)
            FFixedPages->setVisible(false);
    }
}

QColor TWorkZoneEvents::TabBgColor(int AStripIndex) const
{
    const TPlaylistTab *t = Tab(AStripIndex);
    // An invalid QColor stands for "no colour of its own".
    return t && t->Color != clNone ? TColorToQColor(t->Color) : QColor();
}

void TWorkZoneEvents::TabFont(int AStripIndex, QFont &AFont, QColor &AColor) const
{
    (void)AFont;
    const TPlaylistTab *t = Tab(AStripIndex);
    // For fixed tabs and the placeholder there is no list entry, and AColor keeps the value it
    // came with.
    if (t)
        AColor = t->FontColor != clNone ? TColorToQColor(t->FontColor) : QColor();
}

bool TabCaptionFits(const TrkSmartTabs &AStrip, int AIndex, const QString &ACaption)
{
    QFont f = AStrip.font();
    // The active tab is measured in bold, which usually runs wider, so a caption may fit in the
    // background and be cut off once active.
    f.setBold(AIndex == AStrip.ActiveTab2());
    return AStrip.TabTextRoom(AIndex) >= QFontMetrics(f).horizontalAdvance(ACaption);
}

// ---- the log strip ---------------------------------------------------------------------------

TLogStripEvents::TLogStripEvents(TrkSmartTabs &AStrip, TSuPageControl2 &AOverlay, QWidget &AMainLog)
    : FStrip(AStrip), FOverlay(AOverlay), FMainLog(AMainLog)
{
    FLinks.push_back(FStrip.OnTabChange.connect([this] { TabChange(); }));
    FStrip.setTabsClosable(true);
    FStrip.OnCloseTab = [this](int AIndex, bool &AClose) { CloseTab(AIndex, AClose); };
}

void TLogStripEvents::TabChange()
{
    const int active = FStrip.ActiveTab();
    // Strip and overlay pages share their indexes. Index 0 is the main log, so the overlay is
    // hidden there and its page 0 is never on show.
    FOverlay.SetPageIndex(active);
    FOverlay.setVisible(active > 0);
    FMainLog.setVisible(active == 0);
}

void TLogStripEvents::CloseTab(int AIndex, bool &AClose)
{
    // The strip is always told not to close the tab itself. The request goes to the overlay frame,
    // and the main log at index 0 ignores it.
    AClose = false;
    if (AIndex > 0 && AIndex < FOverlay.PageCount())
        if (auto *fr = dynamic_cast<IOverlayFrame *>(ZonePageFrame(FOverlay, AIndex)))
            fr->StopOverlay();
}

// ---- the tab menus' common items ----

QAction *AddZoneMenuItem(QMenu *AMenu, const char *AName, const char *AText, bool ACheckable,
                         std::function<void(bool)> AFn)
{
    QAction *a = AMenu->addAction(QLatin1String(AText));
    a->setObjectName(QLatin1String(AName));
    a->setCheckable(ACheckable);
    // A checkable action has already toggled when triggered arrives, so AFn gets the new state;
    // for a plain item it is always false. With AMenu as context, the link ends with the menu.
    QObject::connect(a, &QAction::triggered, AMenu, [a, AFn = std::move(AFn)] { AFn(a->isChecked()); });
    return a;
}

void AddTabColorMenu(QMenu *AMenu, const std::array<const char *, 4> &ANames, std::function<void(bool, bool)> AFn)
{
    QMenu *color = AMenu->addMenu(QStringLiteral("Color"));
    // The names are used up in loop order: background default, background custom, font default,
    // font custom. For the zone menu, "Default4" therefore resets the background and "Custom3"
    // picks the font colour.
    int n = 0;
    for (bool font : {false, true}) {
        QMenu *sub = color->addMenu(font ? QStringLiteral("Font Color") : QStringLiteral("Background Color"));
        for (bool reset : {true, false})
            AddZoneMenuItem(sub, ANames[size_t(n++)], reset ? "Default" : "Custom...", false,
                            [AFn, font, reset](bool) { AFn(font, reset); });
    }
}

void AddHotKeyModifierMenu(QMenu *AMenu, const char *AName, std::function<void(int)> AFn)
{
    QMenu *hk = AMenu->addMenu(QStringLiteral("Hot key modifier"));
    // The name sits on the submenu's own action, so TWorkZoneMenus::Action can find it and hide or
    // disable the whole submenu.
    hk->menuAction()->setObjectName(QLatin1String(AName));
    // An action group is exclusive by default, so ticking one modifier clears the others.
    auto *group = new QActionGroup(hk);
    const std::pair<const char *, int> keys[] = {{"Turn off", 0}, {nullptr, -1}, {"Ctrl", 1}, {"Shift", 3}, {"Caps Lock", 4}};
    for (const auto &[text, base] : keys) {
        if (!text) {
            hk->addSeparator();
            continue;
        }
        QAction *a = AddZoneMenuItem(hk, text, text, true, [AFn, b = base](bool) { AFn(b); });
        a->setData(base);
        // TickHotKeyModifier walks through all actions below the menu. One without data reads as
        // 0, the value of "Turn off", and a checkable item such as "No UAC" would be ticked with
        // it if this mark did not single out the modifiers.
        a->setProperty("vcHotKeyBase", true);
        group->addAction(a);
    }
}

void TickHotKeyModifier(QMenu *AMenu, int ABase)
{
    for (QAction *a : AMenu->findChildren<QAction *>())
        if (a->property("vcHotKeyBase").toBool())
            a->setChecked(a->data().toInt() == ABase);
}

// ---- work-zone menus ------------------------------------------------------------------------

TWorkZoneMenus::TWorkZoneMenus(IZoneHost &AHost, QWidget *AOwner, int AFixedZone) : FHost(AHost), FFixedZone(AFixedZone)
{
    pmAddPlaylist2 = new QMenu(AOwner);
    pmAddPlaylist2->setObjectName(QStringLiteral("pmAddPlaylist2"));
    for (const TAddMenuItem &it : WorkZoneAddMenu()) {
        if (it.TabType < 0) {
            pmAddPlaylist2->addSeparator();
            continue;
        }
        QAction *a = pmAddPlaylist2->addAction(it.Caption);
        a->setData(it.TabType);
        // The item exists but is hidden, as work zones leave playlist pages blank.
        a->setVisible(it.TabType != ttPlaylist);
        QObject::connect(a, &QAction::triggered, pmAddPlaylist2, [this, t = it.TabType] {
            ZoneHandler().CmdAddTab(t);
            FHost.ZoneChanged();
        });
    }
    // The binding must be in place before an item is triggered, as CmdAddTab works on whatever
    // zone the handler holds.
    QObject::connect(pmAddPlaylist2, &QMenu::aboutToShow, pmAddPlaylist2, [this] { Bind(pmAddPlaylist2); });

    QMenu *m = pmZone2Control = new QMenu(AOwner);
    m->setObjectName(QStringLiteral("pmZone2Control"));
    // The handler is a static object, so the reference captured by the lambdas stays valid after
    // this constructor returns.
    TZoneHandler &h = ZoneHandler();
    AddZoneMenuItem(m, "MenuItem1", "Rename...", false, [this, &h](bool) {
        h.CmdRename();
        FHost.ZoneChanged();
    });
    AddZoneMenuItem(m, "MenuItem2", "Delete", false, [this, &h](bool) {
        // The host hears this before CmdDelete asks for confirmation, so it also comes when the
        // user then answers No.
        FHost.ZoneTabClosing();
        h.CmdDelete();
        FHost.ZoneChanged();
    });
    AddTabColorMenu(m, {"Default4", "Custom4", "Default3", "Custom3"}, [&h](bool AFont, bool AReset) {
        if (AFont)
            AReset ? h.CmdResetFontColor() : h.CmdSetFontColor();
        else
            AReset ? h.CmdResetBgColor() : h.CmdSetBgColor();
    });
    m->addSeparator();
    AddZoneMenuItem(m, "Deleteplayedtracksfromtheplaylist1", "Delete played tracks from the playlist", true,
                    [&h](bool b) { h.CmdQueueMode(b); });
    m->addSeparator();
    AddZoneMenuItem(m, "Load3", "Load...", false, [&h](bool) { h.CmdLoad(); });
    AddZoneMenuItem(m, "Save3", "Save...", false, [&h](bool) { h.CmdSave(); });
    AddZoneMenuItem(m, "Changegridsize1", "Change grid size...", false, [this, &h](bool) {
        h.CmdGridResize();
        FHost.ZoneChanged();
    });
    AddHotKeyModifierMenu(m, "Hotkeymodifier1", [&h](int ABase) { h.CmdHotKeyModifier(ABase); });
    AddZoneMenuItem(m, "Playonlyonecartatatime1", "Play only one cart at a time", true,
                    [&h](bool b) { h.CmdOneCartAtTime(b); });
    AddZoneMenuItem(m, "NoUAC2", "No UAC", true, [&h](bool b) { h.CmdNoUAC(b); });
    QObject::connect(m, &QMenu::aboutToShow, m, [this] { pmZone2ControlPopup(); });
}

QAction *TWorkZoneMenus::Action(const char *AName) const
{
    // The add menu is searched first, so names must differ between the two menus.
    // pmZone2ControlPopup uses the results without a null check: renaming an item in the
    // constructor means renaming it there too.
    for (QMenu *m : {pmAddPlaylist2, pmZone2Control})
        if (QAction *a = m->findChild<QAction *>(QLatin1String(AName)))
            return a;
    return nullptr;
}

void TWorkZoneMenus::Bind(QMenu *AMenu)
{
    // A fixed zone takes precedence over the tag. An unset tag reads as 0.
    const int zone = FFixedZone >= 0 ? FFixedZone : AMenu->property("Tag").toInt();
    try {
        ZoneHandler().UpdateTabVars(zone);
    } catch (const EZoneIndex &E) {
        // A menu of no zone: the previous binding stays; the commands find no tab.
        qWarning("%s", E.what());
    }
}

void TWorkZoneMenus::pmZone2ControlPopup()
{
    Bind(pmZone2Control);
    TZoneHandler &h = ZoneHandler();
    QAction *cartItems[] = {Action("Load3"), Action("Save3"), Action("Changegridsize1"), Action("Hotkeymodifier1"),
                            Action("Playonlyonecartatatime1"), Action("NoUAC2")};
    // Everything specific to a tab type is hidden first, so the early return below, taken for a
    // fixed tab or the placeholder, leaves just the common items.
    for (QAction *a : cartItems)
        a->setVisible(false);
    Action("Deleteplayedtracksfromtheplaylist1")->setVisible(false);
    if (!TZoneHandler::ValidClicked(h.Zone(), h.ClickedTabIndex()))
        return;
    const TPlaylistTab *t = h.Zone().Tabs->GetItem(h.ClickedPageIndex());
    // The tab's NoUAC flag opens the cart items to users who lack the cart wall right. It affects
    // only whether they are enabled; the tab type decides whether they are visible.
    const bool allowed = UAC::HasPerm(ucCartWall, false) || t->NoUAC;
    for (QAction *a : cartItems)
        a->setEnabled(allowed);
    if (t->TabType == ttCartWall) {
        for (QAction *a : cartItems)
            a->setVisible(true);
        // The page may hold no cart frame; the ticks then fall back to modifier 0 and unchecked.
        const ICartWallFrame *c = h.ClickedCartPanel();
        TickHotKeyModifier(pmZone2Control, c ? c->HotKeyBase() : 0);
        Action("Playonlyonecartatatime1")->setChecked(c && c->OneAtATime());
        Action("NoUAC2")->setChecked(t->NoUAC);
    } else if (t->TabType == ttAuxPlayer) {
        Action("Deleteplayedtracksfromtheplaylist1")->setVisible(true);
        Action("Deleteplayedtracksfromtheplaylist1")->setChecked(t->QueueMode);
    }
}

} // namespace vc

using namespace vc;

TZoneHandler &ZoneHandler()
{
    // One handler serves all menus, so a binding lasts until the next UpdateTabVars with a valid
    // index.
    static TZoneHandler GHandler;
    return GHandler;
}

void TZoneHandler::UpdateTabVars(int I)
{
    // The check comes before any assignment, so a throw leaves the old binding whole.
    if (I < 0 || I > 3)
        throw EZoneIndex(QStringLiteral("Invalid zone index (%1).").arg(I));
    FZone = WorkZone(I);
    FZoneIndex = I;
}

int TZoneHandler::ClickedTabIndex() const
{
    return FZone.TabCtrl ? FZone.TabCtrl->RightClickTabIdx : -1;
}

int TZoneHandler::ClickedPageIndex() const
{
    // With 2 fixed tabs and a right click on strip tab 3, this gives 1 while ClickedTabIndex gives
    // 3. A click on a fixed tab comes out negative.
    return FZone.TabCtrl ? FZone.TabCtrl->RightClickTabIdx - FZone.TabCtrl->FixedTabs : -1;
}

bool TZoneHandler::ValidClicked(const TZone &AZone, int ATabIndex)
{
    if (!AZone.Valid())
        return false;
    const int page = ATabIndex - AZone.TabCtrl->FixedTabs;
    // Both sides are checked because the strip can hold more than the list: with the placeholder
    // alone, page 0 is not below a list count of 0.
    return ATabIndex >= 0 && page >= 0 && ATabIndex < AZone.TabCtrl->TabCount() && page < AZone.Tabs->Count();
}

ICartWallFrame *TZoneHandler::ClickedCartPanel() const
{
    if (!FZone.Valid())
        return nullptr;
    return dynamic_cast<ICartWallFrame *>(ZonePageFrame(*FZone.PageCtrl, ClickedPageIndex()));
}

void TZoneHandler::CmdAddTab(int InTabType)
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucAddDelTabs, true) || !FZone.Valid())
        return;
    QString caption = ProposedTabCaption(InTabType, FZone.Tabs->Count());
    IZoneHost &host = *FZone.Host;
    if (host.ZoneInputQuery(QStringLiteral("New tab"), QStringLiteral("Enter name"), caption)) {
        // The tab joins the list first, since CreateZoneTabPage takes it from there by index.
        TPlaylistTab *tab = FZone.Tabs->Add();
        tab->Caption = caption;
        tab->TabType = InTabType;
        CreateZoneTabPage(*FZone.Tabs, *FZone.TabCtrl, *FZone.PageCtrl, FZone.Tabs->Count() - 1,
                          host.ZoneStartupDone(), false);
        host.ZoneFrameAdded();
        FZone.PageCtrl->SetPageIndex(FZone.Tabs->Count() - 1);
    }
    // This runs after Cancel as well.
    host.ZoneReloadButtonStyles();
}

void TZoneHandler::CmdDelete()
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucAddDelTabs, true) || !ValidClicked(FZone, ClickedTabIndex()))
        return;
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete tab"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The commands of the box may have changed the zone meanwhile.
    if (!ValidClicked(FZone, ClickedTabIndex()))
        return;
    // Both indexes are read before anything is removed and stay fixed through the three deletions
    // below.
    const int tabIdx = ClickedTabIndex();
    const int pageIdx = ClickedPageIndex();
    const int fixed = FZone.TabCtrl->FixedTabs;
    // The first remaining playlist comes to the front, or page 0 if there is none. Indexes behind
    // the deleted page drop by one: with the playlist at 2 and page 0 deleted, show is 1.
    int show = 0;
    for (int i = 0; i < FZone.Tabs->Count(); ++i)
        if (i != pageIdx && FZone.Tabs->GetItem(i)->TabType == ttPlaylist) {
            show = i > pageIdx ? i - 1 : i;
            break;
        }
    FZone.PageCtrl->DeleteTab(pageIdx);
    FZone.TabCtrl->DeleteTab(tabIdx);
    FZone.Tabs->Delete(pageIdx);
    // Without the reset, a later command would act on the neighbour that has moved into the
    // deleted tab's index.
    FZone.TabCtrl->RightClickTabIdx = -1;
    if (FZone.PageCtrl->PageCount() > 0) {
        FZone.PageCtrl->SetPageIndex(show);
        FZone.TabCtrl->SkipTabChangeEvent = true;
        FZone.TabCtrl->SetActiveTab(fixed + show);
        FZone.TabCtrl->SkipTabChangeEvent = false;
    } else if (fixed > 0) {
        // With no page left, the last fixed tab takes over. The skip flag is not set here, so
        // TabChange can swap the fixed pages in.
        FZone.TabCtrl->SetActiveTab(fixed - 1);
    }
    FZone.TabCtrl->Invalidate();
    AddPlaceholderIfEmpty(*FZone.Tabs, *FZone.TabCtrl);
}

bool TZoneHandler::Rename(const TZone &AZone, int ATabIndex)
{
    if (!UAC::HasPerm(ucAddDelTabs, true) || !ValidClicked(AZone, ATabIndex))
        return false;
    QString caption = AZone.TabCtrl->tabText(ATabIndex);
    // The input box runs an event loop in which tabs may go away, so the index is checked again
    // before it is used.
    if (!AZone.Host->ZoneInputQuery(QStringLiteral("Rename tab"), QStringLiteral("Enter name"), caption) ||
        !ValidClicked(AZone, ATabIndex))
        return false;
    AZone.TabCtrl->SetTabCaption(ATabIndex, caption);
    // The caption lives twice: the strip shows one copy, and the list entry supplies the other at
    // the next rebuild.
    AZone.Tabs->GetItem(ATabIndex - AZone.TabCtrl->FixedTabs)->Caption = caption;
    AZone.TabCtrl->Invalidate();
    return true;
}

void TZoneHandler::CmdRename()
{
    Rename(FZone, ClickedTabIndex());
}

void TZoneHandler::SetColor(const TZone &AZone, int APageIndex, bool AFont, bool AReset)
{
    // This takes a page index, so the fixed tabs are already subtracted, whereas Rename and
    // LoadOrSaveCartWall take a strip index.
    if (!UAC::HasPerm(ucAddDelTabs, true) || !AZone.Valid() || APageIndex < 0 || APageIndex >= AZone.Tabs->Count())
        return;
    TPlaylistTab *tab = AZone.Tabs->GetItem(APageIndex);
    TColor &c = AFont ? tab->FontColor : tab->Color;
    if (AReset) {
        c = clNone;
    } else {
        TProfileStd *p = Profile();
        QStringList custom = p ? p->CustomColors : QStringList();
        // Without a colour of its own, the tab starts the picker from an invalid QColor instead of
        // a converted clNone.
        QColor qc = c == clNone ? QColor() : TColorToQColor(c);
        if (!AZone.Host->ZonePickColor(qc, custom))
            return;
        c = QColorToTColor(qc);
        // The custom colours are shared through the profile and written back only after a
        // confirmed pick.
        if (p)
            p->CustomColors = custom;
    }
    AZone.TabCtrl->Invalidate();
}

void TZoneHandler::CmdSetBgColor()
{
    SetColor(FZone, ClickedPageIndex(), false, false);
}

void TZoneHandler::CmdResetBgColor()
{
    SetColor(FZone, ClickedPageIndex(), false, true);
}

void TZoneHandler::CmdSetFontColor()
{
    SetColor(FZone, ClickedPageIndex(), true, false);
}

void TZoneHandler::CmdResetFontColor()
{
    SetColor(FZone, ClickedPageIndex(), true, true);
}

void TZoneHandler::LoadOrSaveCartWall(const TZone &AZone, int ATabIndex, bool ASave)
{
    TProfileStd *p = Profile();
    if (!p || !ValidClicked(AZone, ATabIndex))
        return;
    const int page = ATabIndex - AZone.TabCtrl->FixedTabs;
    if (AZone.Tabs->GetItem(page)->TabType != ttCartWall)
        return;
    QString fn;
    if (!AZone.Host->ZoneCartFileDialog(ASave, p->GetCartWallSaveDir(), fn))
        return;
    // The suffix rule applies to loading as well, so both directions end up at the same file name.
    fn = CartWallFileName(fn);
    // The dialog may have run other commands: the tab is looked up again.
    if (ValidClicked(AZone, ATabIndex) && AZone.Tabs->GetItem(page)->TabType == ttCartWall)
        if (auto *cart = dynamic_cast<ICartWallFrame *>(ZonePageFrame(*AZone.PageCtrl, page)))
            ASave ? cart->SaveCartWall(fn) : cart->LoadCartWall(fn);
    // The folder is kept as the starting point for the next load or save dialog.
    p->CartWallSaveDir = QFileInfo(fn).absolutePath();
}

void TZoneHandler::CmdLoad()
{
    LoadOrSaveCartWall(FZone, ClickedTabIndex(), false);
}

void TZoneHandler::CmdSave()
{
    LoadOrSaveCartWall(FZone, ClickedTabIndex(), true);
}

void TZoneHandler::CmdGridResize()
{
    if (ValidClicked(FZone, ClickedTabIndex()) && FZone.Tabs->GetItem(ClickedPageIndex())->TabType == ttCartWall)
        if (ICartWallFrame *cart = ClickedCartPanel())
            cart->ResizeGrid();
}

void TZoneHandler::CmdHotKeyModifier(int M)
{
    // The index check must come first, as GetItem is called with the page index derived from it.
    if (ValidClicked(FZone, ClickedTabIndex()) && FZone.Tabs->GetItem(ClickedPageIndex())->TabType == ttCartWall)
        if (ICartWallFrame *cart = ClickedCartPanel())
            cart->SetHotKeyBase(M);
}

void TZoneHandler::CmdOneCartAtTime(bool B)
{
    if (ValidClicked(FZone, ClickedTabIndex()) && FZone.Tabs->GetItem(ClickedPageIndex())->TabType == ttCartWall)
        if (ICartWallFrame *cart = ClickedCartPanel())
            cart->SetOneAtATime(B);
}

void TZoneHandler::CmdQueueMode(bool B)
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    const int page = ClickedPageIndex();
    if (FZone.Valid() && page >= 0 && page < FZone.Tabs->Count()) {
        TPlaylistTab *tab = FZone.Tabs->GetItem(page);
        // The flag is stored on the tab whatever its type, but only an AUX player's frame is told
        // at once.
        tab->QueueMode = B;
        if (tab->TabType == ttAuxPlayer)
            if (auto *aux = dynamic_cast<IQueueModeFrame *>(ZonePageFrame(*FZone.PageCtrl, page)))
                aux->SetQueueMode(B);
    }
    // The host is notified even when no tab matched, as long as a zone is bound.
    if (FZone.Host)
        FZone.Host->ZoneChanged();
}

void TZoneHandler::CmdNoUAC(bool B)
{
    // Changing the flag takes the cart wall right itself. A user whose menu items are enabled only
    // through NoUAC is refused here.
    if (!UAC::HasPerm(ucCartWall, true))
        return;
    const int page = ClickedPageIndex();
    if (FZone.Valid() && page >= 0 && page < FZone.Tabs->Count())
        FZone.Tabs->GetItem(page)->NoUAC = B;
}
