#pragma once
// The frames' state in the profile: before a profile is saved the save routines copy each
// frame's state into its tab (cart walls into the zone's cart panel set, one entry per tab
// in tab order); after a profile is loaded the restore routines give it back to the new
// frames. A tab whose type has no frame yet keeps what the profile stored: its fields are
// not touched and its cart entry goes back as it came. Main thread only.
#include <QString>

#include <array>
#include <optional>

class TCartPanelSet;
class TPlaylistTabs;
class TSuPageControl2;

namespace vc {

// The page made for tab AIndex: page AIndex while the zone holds together, else the page
// that remembers the tab; -1 when the tab has none (tabs added but not built yet).
int PageOfTab(const TPlaylistTabs &ATabs, const TSuPageControl2 &APages, int AIndex);

// ---- one zone ----
void SaveZoneWebPages(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
// Appends one entry per tab to ASet (which the caller has cleared). A cart tab whose page
// has neither a wall nor a kept entry (saved before the restore ran) takes entry i of
// AStored, the set as it was, when given.
void SaveZoneCartPanels(TPlaylistTabs &ATabs, TSuPageControl2 &APages, TCartPanelSet &ASet,
                        const TCartPanelSet *AStored = nullptr);
void SaveZoneSearches(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneFileExplorers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneAuxPlayers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneNotepads(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneStats(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneSchedulers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void SaveZoneLogs(TPlaylistTabs &ATabs, TSuPageControl2 &APages);

// Web tabs get their frame (when the type has one) and their stored address.
void CreateZoneWebPages(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
// Entry i goes to cart tab i; a set shorter than the tabs is not read past its end (those
// panels keep their grid).
void RestoreZoneCartPanels(TPlaylistTabs &ATabs, TSuPageControl2 &APages, const TCartPanelSet &ASet);
void RestoreZoneSearches(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneFileExplorers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneAuxPlayers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneNotepads(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneStats(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneSchedulers(TPlaylistTabs &ATabs, TSuPageControl2 &APages);
void RestoreZoneLogs(TPlaylistTabs &ATabs, TSuPageControl2 &APages);

// ---- every zone, in order ----
// The main playlist zone (tabs, pages and cart set; any may be null) and the four work
// zones as registered (SetWorkZone) with the current profile's collections and sets.
struct TZonePages
{
    TSuPageControl2 *Playlist = nullptr;
};
// Before the profile is written.
void SaveTabStates(const TZonePages &AZones);
// The second phase of a profile load (AStartupLog gets its progress lines).
void RestoreTabStates(const TZonePages &AZones, void (*AStartupLog)(const QString &) = nullptr);
// After the playlists of a loaded profile: zones 0, 1 and 2.
void RestoreNotepads(void (*AStartupLog)(const QString &) = nullptr);

// ---- what the scheduler frame applies ----
// The seven weekday boxes of a stored filter ("1" ticked); none unless exactly seven
// characters.
std::optional<std::array<bool, 7>> ScheduleFilterDayTicks(const QString &ADays);
QString ScheduleFilterDaysText(const std::array<bool, 7> &ATicks);
// The stored sort direction kept to 0..1.
int ClampScheduleSortDirection(int ADirection);

} // namespace vc
