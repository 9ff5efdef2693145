/*
 * Moves a profile's playlists, window bounds and scheduler options between the stored profile and
 * the running window. Loading playlists needs the tab pages to exist already, because each file is
 * read into the page at its tab's index; saving walks those same pages and writes the same file
 * names. Scheduler options pass through a tab record in both the tab and the panel save, so the
 * two store identical values. On a reload, the playing playlist must be taken out before the tabs
 * are rebuilt, and pruning later frees it.
 */
#include "player/mainwindow/vc_profileload.h"

#include "core/profile.h"
#include "core/settingscollections.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlistfile.h"
#include "playback/reporting.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/playout/dm_player.h"

#include <QFile>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

namespace vc {

// The new tab goes behind the existing ones, so its caption need not match its index: after two
// cart walls, "Playlist 0" sits at index 2 and its file ends in _2.m3u.
bool EnsurePlaylistTab(TProfileStd &AProfile)
{
    TPlaylistTabs *tabs = AProfile.PlaylistTabs;
    for (int i = 0; i < tabs->Count(); ++i)
        if (tabs->GetItem(i)->TabType == ttPlaylist)
            return false;
    TPlaylistTab *t = tabs->Add();
    t->Caption = QStringLiteral("Playlist 0");
    t->TabType = ttPlaylist;
    return true;
}

void RaiseLeftPanelSizes(TProfileStd &AProfile)
{
    AProfile.Sz_Width = std::max(AProfile.Sz_Width, 246);
    AProfile.Sz_Height = std::max(AProfile.Sz_Height, 305);
}

// Only the last extension is dropped: "My.Show.prf" with index 2 gives "My.Show_2.m3u" in the same
// folder. The index is filled into the suffix alone, so a "%1" in the profile's name stays as it
// is.
QString ProfilePlaylistFileName(const QString &AProfileFile, int AIndex)
{
    const QFileInfo fi(AProfileFile);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.m3u").arg(AIndex);
}

void ApplyWindowBounds(QWidget &AWindow, const TProfileStd &AProfile)
{
    if (AWindow.isMaximized())
        return;
    // The sign of FormWidth carries the maximised state: -799 with a FormHeight of 573 gives a
    // normal rectangle of 799 x 573, then maximises. A width of 0 or a height below 1 leaves the
    // geometry alone.
    const int w = std::abs(AProfile.FormWidth);
    if (w > 0 && AProfile.FormHeight > 0)
        AWindow.setGeometry(AProfile.FormLeft, AProfile.FormTop, w, AProfile.FormHeight);
    // Comes after setGeometry, so the window has its normal rectangle before it is maximised. The
    // minimised bit is cleared so that the window does not stay in the task bar.
    if (AProfile.FormWidth < 0)
        AWindow.setWindowState((AWindow.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void LoadProfilePlaylists(TPlaylistZone &AZone, TProfileStd &AProfile, const QString &AProfileFile,
                          const std::function<void(const QString &)> &AStartupLog)
{
    auto log = [&](const QString &AText) {
        if (AStartupLog)
            AStartupLog(AText);
    };
    log(QStringLiteral("Loading playlists"));
    // SaveProfilePlaylists forces UTF-8, so the reading default is switched for this loop only. A
    // new early return inside the loop would leave it switched on.
    EnableM3UUtf8Default();
    TPlaylistTabs *tabs = AProfile.PlaylistTabs;
    for (int i = 0; i < tabs->Count(); ++i) {
        TPlaylistTab *tab = tabs->GetItem(i);
        if (tab->TabType != ttPlaylist)
            continue;
        log(QStringLiteral("Loading playlist %1").arg(i));
        const QString fn = ProfilePlaylistFileName(AProfileFile, i);
        IPlaylistFrame *fr = AZone.PageFrame(i);
        // A tab without a page or a file is passed over silently, as a new playlist tab has no
        // file yet; only a failed read is reported, and the loop goes on.
        if (fr && !AProfileFile.isEmpty() && QFile::exists(fn)) {
            if (!fr->LoadFromPlaylist(fn, TPlaylistStateLoadFlags(lfLoadScheduled) | lfLoadPlayed, false, false, false))
                ReportPlaybackError(QStringLiteral("Failed loading profile playlist #%1").arg(i));
        }
        if (!AProfile.RememberPlaylistFilenames)
            tab->FileName.clear();
    }
    DisableM3UUtf8Default();
    log(QStringLiteral("Done loading playlists"));
}

bool SaveProfilePlaylists(const TPlaylistZone &AZone, const QString &AProfileFile)
{
    bool ok = true;
    for (int i = 0; i < AZone.PageCount(); ++i) {
        const TPlaylist *pl = AZone.TabPlaylist(i);
        if (!pl)
            continue;
        // The save stands before "&& ok" so that it runs even after an earlier failure; swapped,
        // the first failure would skip all later playlists. Other tab types leave gaps in the
        // numbering: playlist, cart wall, playlist writes _0 and _2.
        ok = SavePlaylistFile(*pl, ProfilePlaylistFileName(AProfileFile, i),
                              TPlaylistSaveFlags(psSaveState) | psForceUTF8) && ok;
    }
    return ok;
}

// ---- the scheduler panel's options ------------------------------------------------------------

void SaveSchedulerFrameState(const TSchedulerFr &AFrame, TPlaylistTab &ATab)
{
    // Must come first: the two assignments below then set the day text and the clamped direction
    // on top of whatever it stored.
    AFrame.SaveTabState(ATab);
    ATab.ScheduleFilterDays = ScheduleFilterDaysText(AFrame.FilterDays());
    ATab.ScheduleSortDirection = ClampScheduleSortDirection(AFrame.SortDirection());
}

void RestoreSchedulerFrameState(TSchedulerFr &AFrame, const TPlaylistTab &ATab)
{
    // When the stored text yields no day ticks, the frame keeps the ones it has.
    if (const auto days = ScheduleFilterDayTicks(ATab.ScheduleFilterDays))
        AFrame.SetFilterDays(*days);
    AFrame.RestoreTabState(ATab);
    // The column is read back from the frame, so this has to follow RestoreTabState; only the
    // direction is replaced, by its clamped value.
    AFrame.SetSortState(AFrame.SortColumn(), ClampScheduleSortDirection(ATab.ScheduleSortDirection));
}

void SaveSchedulerPanelOptions(const TSchedulerFr &AFrame, TProfile &AProfile)
{
    // A temporary tab serves as carrier, so a new option has to be added to the copies below as
    // well to reach the profile.
    TPlaylistTab t;
    SaveSchedulerFrameState(AFrame, t);
    AProfile.ShowSchedulerGroups = t.ScheduleShowGroups;
    AProfile.ScheduleShowFilters = t.ScheduleShowFilters;
    AProfile.ScheduleFilterEnabledEvents = t.ScheduleFilterEnabledEvents;
    AProfile.ScheduleFilterDays = t.ScheduleFilterDays;
    AProfile.ScheduleSortColumn = t.ScheduleSortColumn;
    AProfile.ScheduleSortDirection = t.ScheduleSortDirection;
    AProfile.SetScheduleMinGroups(t.GetScheduleMinGroups());
}

void LoadSchedulerPanelOptions(TSchedulerFr &AFrame, const TProfile &AProfile)
{
    // Every step would rebuild the list: each skips it, and it is rebuilt once at the end.
    AFrame.PushSkipListUpdate();
    AFrame.SetMinimizedGroups(AProfile.GetScheduleMinGroups());
    AFrame.PushSkipListUpdate();
    AFrame.mShowGroups->setChecked(AProfile.ShowSchedulerGroups);
    AFrame.SetShowGroups(AProfile.ShowSchedulerGroups);
    AFrame.PushSkipListUpdate();
    AFrame.SetFilterVisible(AProfile.ScheduleShowFilters);
    AFrame.PushSkipListUpdate();
    AFrame.chFilterEnabled->setChecked(AProfile.ScheduleFilterEnabledEvents);
    if (const auto days = ScheduleFilterDayTicks(AProfile.ScheduleFilterDays)) {
        // Pushed only together with the call it covers, so unusable day text adds no skip.
        AFrame.PushSkipListUpdate();
        AFrame.SetFilterDays(*days);
    }
    // Ends the skipping before the one intended rebuild, which would otherwise be skipped too.
    AFrame.CancelSkipListUpdate();
    SetSchedulerActiveFrame(&AFrame);
    UpdateSchedulerFrames(true);
}

void ApplySchedulerPanelSort(TSchedulerFr &AFrame, const TProfile &AProfile)
{
    // Valid columns run from 0 to SchedulerColumnCount - 1; anything else becomes -1, no sort
    // column.
    const int col = AProfile.ScheduleSortColumn;
    AFrame.SetSortState(col >= 0 && col < SchedulerColumnCount ? col : -1,
                        ClampScheduleSortDirection(AProfile.ScheduleSortDirection));
    AFrame.DoSortScheduleList();
}

// ---- TRetiredPlaylists ---------------------------------------------------------------------

TRetiredPlaylists::~TRetiredPlaylists()
{
    // The playback never keeps a playlist that goes.
    if (MainPlayback)
        for (const auto &pl : FList)
            if (MainPlayback->CurrentPlaylist() == pl.get())
                MainPlayback->SetCurrentPlaylist(&IdlePlaylist());
}

void TRetiredPlaylists::TakePlaying(TPlaylistZone &AZone, TPlayback *APlayback)
{
    if (!APlayback || APlayback->PlaybackState() == TPlaybackState::psNone ||
        APlayback->PlaybackState() == TPlaybackState::psEnd)
        return;
    TPlaylist *cur = APlayback->CurrentPlaylist();
    auto *frame = dynamic_cast<IPlaylistReleaseFrame *>(cur ? AZone.GetFrame(cur) : nullptr);
    if (!frame)
        return;
    // Only ownership moves, not the playlist itself, so the playback's pointer to it stays valid
    // while the page goes on with an empty one.
    FList.push_back(frame->ReleasePlaylist());
}

void TRetiredPlaylists::Prune(TPlayback *APlayback)
{
    const bool playing = APlayback && (APlayback->PlaybackState() == TPlaybackState::psPlay ||
                                       APlayback->PlaybackState() == TPlaybackState::psPause);
    // Without a playback everything goes. Otherwise the current and the next playlist stay, and
    // the rest wait until the playback neither plays nor pauses: after a switch from A to B during
    // play, A is kept until play ends.
    std::erase_if(FList, [&](const std::unique_ptr<TPlaylist> &pl) {
        if (!APlayback)
            return true;
        if (APlayback->CurrentPlaylist() == pl.get() || APlayback->NextPlaylist() == pl.get())
            return false;
        // A stream may still fade out an item of it.
        return !playing;
    });
}

} // namespace vc
