#pragma once
// The parts of a profile load and save that do not need the whole window: the playlist tab
// every profile has, the left panel's least sizes, the window bounds, and the profile's
// playlist files (the profile's name without extension + "_<tab index>.m3u").
//
// A profile reload while the main playback plays from a playlist tab must not cut the
// track: the playing playlist leaves its page before the tabs are rebuilt and stays the
// playback's playlist (TRetiredPlaylists) until the playback hands over to another one.
// Main thread only.
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TPlayback;
class TPlaylist;
class TPlaylistTab;
class TProfile;
class TProfileStd;

namespace vc {

class TPlaylistZone;
class TSchedulerFr;

// Adds the tab "Playlist 0" when the profile has no playlist tab; true when it did.
bool EnsurePlaylistTab(TProfileStd &AProfile);
// Sz_Width at least 246, Sz_Height at least 305.
void RaiseLeftPanelSizes(TProfileStd &AProfile);
// The profile's playlist file of tab AIndex.
QString ProfilePlaylistFileName(const QString &AProfileFile, int AIndex);

// The window's rectangle from the profile: a negative FormWidth maximises it (the normal
// rectangle keeps |FormWidth| x FormHeight); a maximised window keeps its place.
void ApplyWindowBounds(QWidget &AWindow, const TProfileStd &AProfile);

// Loads the playlist file of every playlist tab that has one ("Loading playlist %d";
// "Failed loading profile playlist #%d" for a file that cannot be read); files of other
// tab types are not read. Without RememberPlaylistFilenames the tabs forget their files.
void LoadProfilePlaylists(TPlaylistZone &AZone, TProfileStd &AProfile, const QString &AProfileFile,
                          const std::function<void(const QString &)> &AStartupLog);
// Writes every playlist tab's playlist with its item states; false when one failed.
bool SaveProfilePlaylists(const TPlaylistZone &AZone, const QString &AProfileFile);

// ---- the scheduler panel's options ----
// A scheduler list's options as a scheduler tab keeps them: grouping, filter bar, "Enabled",
// the weekday boxes ("1" ticked), collapsed groups, sort column and direction (0..1).
void SaveSchedulerFrameState(const TSchedulerFr &AFrame, TPlaylistTab &ATab);
void RestoreSchedulerFrameState(TSchedulerFr &AFrame, const TPlaylistTab &ATab);
// The main scheduler panel keeps the same options in the profile (ShowSchedulerGroups,
// ScheduleShowFilters, ScheduleFilterEnabledEvents, ScheduleFilterDays, ScheduleSortColumn,
// ScheduleSortDirection, ScheduleMinGroups) and its columns in Col_Schedule.
void SaveSchedulerPanelOptions(const TSchedulerFr &AFrame, TProfile &AProfile);
// At a profile load: collapsed groups, grouping, filter bar, "Enabled" and the weekday
// boxes (only a stored text of exactly seven characters); the list is rebuilt once.
void LoadSchedulerPanelOptions(TSchedulerFr &AFrame, const TProfile &AProfile);
// The stored sort: a column the list does not have sorts by none, the direction is kept
// to 0..1.
void ApplySchedulerPanelSort(TSchedulerFr &AFrame, const TProfile &AProfile);

// Playlists that left their tab while the main playback still played from them. Each is
// kept, with the playback on it, until the playback has moved to another playlist and no
// longer plays; then it goes.
class TRetiredPlaylists
{
public:
    ~TRetiredPlaylists();
    // Before the tabs are rebuilt: when APlayback plays from a playlist of AZone, that
    // playlist leaves its page and is kept here.
    void TakePlaying(TPlaylistZone &AZone, TPlayback *APlayback);
    // Frees those the playback no longer needs.
    void Prune(TPlayback *APlayback);
    int Count() const { return int(FList.size()); }

private:
    std::vector<std::unique_ptr<TPlaylist>> FList;
};

} // namespace vc
