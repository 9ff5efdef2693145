/*
 * Moves the state of zone tabs between their frames and the profile, and converts the schedule
 * filter's days to and from text. SaveTabStates and RestoreTabStates go through the tab types in a
 * fixed order, and for most types ForTabFrames finds the page of each tab and calls its frame.
 * Cart walls differ: their entries lie in a separate set matched to the tabs by index, and an
 * entry whose wall does not exist yet waits on the page. Both functions need the main thread and
 * do nothing without a profile.
 */
#include "player/mainwindow/vc_tabstates.h"

#include "controls/supagecontrol.h"
#include "core/carts.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "player/mainwindow/vc_zones.h"

namespace vc {

// Finds the page that shows a tab, since pages and tabs need not be in the same order. The page
// with the same index is tried first, then all are searched; if tab 2 is shown on page 0, the
// result is 0. Returns -1 when no page shows the tab, so callers that index pages must check for
// it.
int PageOfTab(const TPlaylistTabs &ATabs, const TSuPageControl2 &APages, int AIndex)
{
    const TPlaylistTab *tab = ATabs.GetItem(AIndex);
    if (ZonePageTab(APages, AIndex) == tab)
        return AIndex;
    for (int i = 0; i < APages.PageCount(); ++i)
        if (ZonePageTab(APages, i) == tab)
            return i;
    return -1;
}

namespace {

constexpr char GKeptCartEntry[] = "vcKeptCartEntry";

// Visits the tabs of one type whose page holds a frame that keeps tab state.
template <class F> void ForTabFrames(TPlaylistTabs &ATabs, TSuPageControl2 &APages, int ATabType, F AFn)
{
    for (int i = 0; i < ATabs.Count(); ++i) {
        TPlaylistTab *tab = ATabs.GetItem(i);
        if (tab->TabType != ATabType)
            continue;
        // A page whose frame is missing or keeps no tab state fails the cast, and its tab is left
        // as it was.
        if (auto *fr = dynamic_cast<IZoneTabFrame *>(ZonePageFrame(APages, PageOfTab(ATabs, APages, i))))
            AFn(*fr, *tab);
    }
}

void SaveStates(TPlaylistTabs &ATabs, TSuPageControl2 &APages, int ATabType)
{
    ForTabFrames(ATabs, APages, ATabType, [](IZoneTabFrame &AFr, TPlaylistTab &ATab) { AFr.SaveTabState(ATab); });
}

void RestoreStates(TPlaylistTabs &ATabs, TSuPageControl2 &APages, int ATabType)
{
    ForTabFrames(ATabs, APages, ATabType, [](IZoneTabFrame &AFr, TPlaylistTab &ATab) { AFr.RestoreTabState(ATab); });
}

// The stored entry of a cart tab whose page has no cart wall yet: kept on the page, so it
// moves and goes with its tab.
TCartPanelSet *KeptCartEntry(TMyTabSheet2 *APage, bool ACreate)
{
    if (!APage)
        return nullptr;
    // Only direct children are searched, so a set of the same name deeper inside the page's
    // widgets is not mistaken for this one.
    auto *set = APage->findChild<TCartPanelSet *>(QLatin1String(GKeptCartEntry), Qt::FindDirectChildrenOnly);
    if (!set && ACreate) {
        // The page as parent owns the set and deletes it with itself; the object name is what
        // later calls find it by.
        set = new TCartPanelSet(APage);
        set->setObjectName(QLatin1String(GKeptCartEntry));
    }
    return set;
}

// A work zone paired with its cart set. Set is borrowed from the profile, so the pair must not
// outlive the loaded profile.
struct TWorkZoneSet
{
    TZone Zone;
    TCartPanelSet *Set;
};

// The registered work zones in order 0..3 with their cart panel sets.
std::vector<TWorkZoneSet> WorkZonesWithSets()
{
    std::vector<TWorkZoneSet> l;
    TProfileStd *p = Profile();
    if (!p)
        return l;
    // The order must match the work zone numbers, because the zone number picks the set. If zone 1
    // is not valid, the list holds zones 0, 2 and 3, still with the sets Z2, ZD and ZL.
    TCartPanelSet *sets[] = {p->CartPanelSetZ2, p->CartPanelSetZ3, p->CartPanelSetZD, p->CartPanelSetZL};
    for (int i = 0; i < 4; ++i)
        if (TZone z = WorkZone(i); z.Valid())
            l.push_back({z, sets[i]});
    return l;
}

// Looks the zones up again on each call, so it follows the profile and the zones registered at
// that moment. Without a profile AFn is not called.
template <class F> void ForWorkZones(F AFn)
{
    for (TWorkZoneSet &w : WorkZonesWithSets())
        AFn(*w.Zone.Tabs, *w.Zone.PageCtrl);
}

void Log(void (*AStartupLog)(const QString &), const char *AText)
{
    if (AStartupLog)
        AStartupLog(QLatin1String(AText));
}

} // namespace

void SaveZoneWebPages(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttWeb);
}

// Appends one entry for each tab, also for tabs that are not cart walls, so that an entry's index
// equals its tab's index. ASet must therefore be empty on entry, and AStored must be a separate
// copy of its former content. With a playlist tab and then a cart tab, entry 0 stays blank and
// entry 1 holds the carts.
void SaveZoneCartPanels(TPlaylistTabs &ATabs, TSuPageControl2 &APages, TCartPanelSet &ASet,
                        const TCartPanelSet *AStored)
{
    for (int i = 0; i < ATabs.Count(); ++i) {
        TCartPanelSetItem *entry = ASet.Add();
        if (ATabs.GetItem(i)->TabType == ttCartWall) {
            const int page = PageOfTab(ATabs, APages, i);
            // The live wall comes first, then the entry waiting on the page, which moves with its
            // tab, and last the former entry at the same index. If none is there, the entry stays
            // as Add made it.
            if (auto *cart = dynamic_cast<ICartWallFrame *>(ZonePageFrame(APages, page)))
                cart->SaveToEntry(*entry);
            else if (TCartPanelSet *kept = KeptCartEntry(APages.GetPage(page), false); kept && kept->Count() > 0)
                entry->Assign(kept->GetItem(0));
            else if (AStored && i < AStored->Count())
                entry->Assign(AStored->GetItem(i));
        }
        // Cleared after the Assign calls, which could have brought a caption along.
        entry->Caption.clear();
    }
}

void SaveZoneSearches(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttSearch);
}

void SaveZoneFileExplorers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttFileExplorer);
}

void SaveZoneAuxPlayers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttAuxPlayer);
}

void SaveZoneNotepads(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttNotepad);
}

void SaveZoneStats(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttStats);
}

void SaveZoneSchedulers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttScheduler);
}

void SaveZoneLogs(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    SaveStates(ATabs, APages, ttLog);
}

void CreateZoneWebPages(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    for (int i = 0; i < ATabs.Count(); ++i) {
        TPlaylistTab *tab = ATabs.GetItem(i);
        const int page = PageOfTab(ATabs, APages, i);
        if (tab->TabType != ttWeb || page < 0)
            continue;
        // An existing frame is kept, so a repeated call only restores its state. The frame is
        // looked up again afterwards because it may just have been created.
        if (!ZonePageFrame(APages, page))
            CreateZoneFrame(APages.GetPage(page), *tab, true, true);
        if (auto *fr = dynamic_cast<IZoneTabFrame *>(ZonePageFrame(APages, page)))
            fr->RestoreTabState(*tab);
    }
}

// Entries are matched by tab index while the wall is found through the tab's page: tab 1 shown on
// page 3 takes entry 1 and gives it to the frame on page 3.
void RestoreZoneCartPanels(TPlaylistTabs &ATabs, TSuPageControl2 &APages, const TCartPanelSet &ASet)
{
    for (int i = 0; i < ATabs.Count(); ++i) {
        const int page = PageOfTab(ATabs, APages, i);
        // A set written by hand may be shorter than the tabs: nothing is read past its end.
        if (ATabs.GetItem(i)->TabType != ttCartWall || page < 0 || i >= ASet.Count())
            continue;
        const TCartPanelSetItem *entry = ASet.GetItem(i);
        if (auto *cart = dynamic_cast<ICartWallFrame *>(ZonePageFrame(APages, page))) {
            cart->RestoreFromEntry(*entry);
        } else {
            // No wall exists yet, so a copy of the entry waits on the page, and SaveZoneCartPanels
            // can write it back even if the wall is never created. Clearing first keeps it at one
            // entry when a profile is restored again.
            TCartPanelSet *kept = KeptCartEntry(APages.GetPage(page), true);
            kept->Clear();
            kept->Add()->Assign(entry);
        }
    }
}

void RestoreZoneSearches(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttSearch);
}

void RestoreZoneFileExplorers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttFileExplorer);
}

void RestoreZoneAuxPlayers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttAuxPlayer);
}

void RestoreZoneNotepads(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttNotepad);
}

void RestoreZoneStats(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttStats);
}

void RestoreZoneSchedulers(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttScheduler);
}

void RestoreZoneLogs(TPlaylistTabs &ATabs, TSuPageControl2 &APages)
{
    RestoreStates(ATabs, APages, ttLog);
}

void SaveTabStates(const TZonePages &AZones)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    const std::vector<TWorkZoneSet> zones = WorkZonesWithSets();
    // The main playlist zone takes part only in the web pages and the cart sets; the other tab
    // types are saved for the work zones alone.
    if (AZones.Playlist)
        SaveZoneWebPages(*p->PlaylistTabs, *AZones.Playlist);
    ForWorkZones(SaveZoneWebPages);
    // Each set is rebuilt from its zone; a cart tab without its wall keeps its stored entry.
    auto saveCarts = [](TPlaylistTabs &ATabs, TSuPageControl2 &APages, TCartPanelSet &ASet) {
        // The copy has to be made before Clear, which would otherwise lose the entries of cart
        // tabs whose wall has not been created.
        TCartPanelSet stored;
        stored.Assign(&ASet);
        ASet.Clear();
        SaveZoneCartPanels(ATabs, APages, ASet, &stored);
    };
    if (AZones.Playlist)
        saveCarts(*p->PlaylistTabs, *AZones.Playlist, *p->CartPanelSet);
    for (const TWorkZoneSet &w : zones)
        saveCarts(*w.Zone.Tabs, *w.Zone.PageCtrl, *w.Set);
    ForWorkZones(SaveZoneSearches);
    ForWorkZones(SaveZoneFileExplorers);
    ForWorkZones(SaveZoneAuxPlayers);
    ForWorkZones(SaveZoneNotepads);
    ForWorkZones(SaveZoneStats);
    ForWorkZones(SaveZoneSchedulers);
    ForWorkZones(SaveZoneLogs);
}

// Restores the tab types one after another, with the file explorers and then the web pages last.
// Web frames that do not exist yet are created on the way, whereas the other types are restored
// only into frames already there. Notepads are left to RestoreNotepads. AStartupLog may be null;
// the progress lines are then dropped.
void RestoreTabStates(const TZonePages &AZones, void (*AStartupLog)(const QString &))
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    ForWorkZones(RestoreZoneSearches);
    ForWorkZones(RestoreZoneLogs);
    Log(AStartupLog, "Loading AUX playlists");
    ForWorkZones(RestoreZoneAuxPlayers);
    Log(AStartupLog, "Done loading AUX playlists");
    if (AZones.Playlist)
        RestoreZoneCartPanels(*p->PlaylistTabs, *AZones.Playlist, *p->CartPanelSet);
    for (TWorkZoneSet &w : WorkZonesWithSets())
        RestoreZoneCartPanels(*w.Zone.Tabs, *w.Zone.PageCtrl, *w.Set);
    ForWorkZones(RestoreZoneStats);
    ForWorkZones(RestoreZoneSchedulers);
    Log(AStartupLog, "Shell objects init");
    ForWorkZones(RestoreZoneFileExplorers);
    if (AZones.Playlist)
        CreateZoneWebPages(*p->PlaylistTabs, *AZones.Playlist);
    ForWorkZones(CreateZoneWebPages);
}

void RestoreNotepads(void (*AStartupLog)(const QString &))
{
    Log(AStartupLog, "Loading notepad contents");
    for (int i = 0; i < 3; ++i)
        if (TZone z = WorkZone(i); z.Valid())
            RestoreZoneNotepads(*z.Tabs, *z.PageCtrl);
    Log(AStartupLog, "Done loading notepad contents");
}

// Reads seven day flags from text, where only '1' counts as ticked: "1100000" ticks the first two
// days, and any other character reads as not ticked. Text of another length, such as an empty one,
// gives nullopt, so a caller can tell it from seven unticked days.
std::optional<std::array<bool, 7>> ScheduleFilterDayTicks(const QString &ADays)
{
    if (ADays.size() != 7)
        return std::nullopt;
    std::array<bool, 7> t{};
    for (int k = 0; k < 7; ++k)
        t[size_t(k)] = ADays[k] == QLatin1Char('1');
    return t;
}

// The reverse of ScheduleFilterDayTicks: the result has seven characters, so it can be read back
// unchanged.
QString ScheduleFilterDaysText(const std::array<bool, 7> &ATicks)
{
    QString s;
    for (bool b : ATicks)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Brings a value from outside the range to the nearer end: -3 becomes 0 and 5 becomes 1.
int ClampScheduleSortDirection(int ADirection)
{
    return std::clamp(ADirection, 0, 1);
}

} // namespace vc
