#pragma once
// The main playlist zone: the playlists the main playback can play, plus cart walls and
// web pages, on the strip rkSmartTabs1 over the page control pcPlaylist, kept in the
// profile's PlaylistTabs. It is the playback control's page control: a playlist tab holds
// its playlist from the moment its page exists (its view plugs in through the frame
// registry), so profile playlists load, save and play with or without a view.
// Main thread only.
#include "player/mainwindow/vc_zones.h"
#include "player/playout/playlisttabs.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QAction;
class QTimer;
class TMyColumns;
class TPlaybackControl;
class TPlaylist;
class TPlaylistTab;

namespace vc {

// The empty playlist the main playback holds when the playlist it played from went with
// its tab and no other took over (the playback always has one).
TPlaylist &IdlePlaylist();
// Before a tab's playlist goes: the main playback lets go of it (queue entries, prepared
// next item, and the playlist itself when it plays from it).
void ReleaseTabPlaylist(TPlaylist &APlaylist);

// A playlist tab's frame that can hand its playlist over, so a playlist on air keeps
// playing while its tab is rebuilt.
class IPlaylistReleaseFrame
{
public:
    virtual std::unique_ptr<TPlaylist> ReleasePlaylist() = 0;

protected:
    ~IPlaylistReleaseFrame() = default;
};

// A playlist tab's frame before its view exists: its rows are the playlist's items in
// order. It owns the playlist; when it goes while the main playback plays from it, the
// playback lets go first.
class TPlaylistHolderFr : public QWidget, public IPlaylistFrame, public IPlaylistReleaseFrame
{
public:
    explicit TPlaylistHolderFr(QWidget *AParent);
    ~TPlaylistHolderFr() override;

    TPlaylist *Playlist() const override { return FPlaylist.get(); }
    int FocusedRow() const override { return FFocused; }
    void SetFocusedRow(int ARow) override { FFocused = ARow; }
    int FirstRow() const override;
    int NextRow(int ARow) const override;
    int SelectedCount() const override { return int(FSelected.size()); }
    void ClearSelection() override;
    void SelectRow(int ARow) override;
    int FindNodeByPlaylistItem(const TPlaylistItem *AItem) const override;
    int FindNodeByIndex(int AIndex) const override;
    void ScrollIntoView(int, bool, bool) override {}
    bool InInternalDrag() const override { return false; }
    void SetCurrentTrack() override;
    void mPrelistenClick() override {}
    void Cuebench1Click() override {}
    std::vector<int> SelectedRows(int AMax) const override;
    // Hands the playlist over to the caller (the playback keeps playing from it) and holds
    // a new empty one.
    std::unique_ptr<TPlaylist> ReleasePlaylist() override;

private:
    std::unique_ptr<TPlaylist> FPlaylist;
    int FFocused = -1;
    std::vector<int> FSelected;
};

// A playlist view that shares its column layout with the other playlist pages.
class IPlaylistColumnsFrame
{
public:
    virtual ~IPlaylistColumnsFrame();
    virtual void SaveColumns(TMyColumns &AColumns) const = 0;
    virtual void RestoreColumns(const TMyColumns &AColumns) = 0;
};

class TPlaylistZone : public IPlaylistTabs
{
public:
    TPlaylistZone(IZoneHost &AHost, TrkSmartTabs &AStrip, TSuPageControl2 &APages);
    ~TPlaylistZone() override;

    TrkSmartTabs &rkSmartTabs1;
    TSuPageControl2 &pcPlaylist;
    // The zone as the shared tab commands see it (the profile's PlaylistTabs).
    TZone Zone() const;

    // The playback control plays from these tabs; null unlinks.
    void SetPlaybackControl(TPlaybackControl *AControl);
    TPlaybackControl *Control() const { return FControl; }

    // ---- IPlaylistTabs ----
    int PageCount() const override;
    int ActivePageIndex() const override;
    void SetActivePageIndex(int AIndex) override;
    IPlaylistFrame *PageFrame(int AIndex) const override;
    IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const override;
    void PlaybackControlGone() override;
    // The playlist of tab AIndex; null for another type or no page.
    TPlaylist *TabPlaylist(int AIndex) const;

    // ---- building ----
    void AddPlaylistTabPage(int Index);
    void RebuildPlaylistTabs();

    // ---- commands (the clicked tab is the strip's RightClickTabIdx) ----
    // An add-menu item: 0 playlist, 1 web page, 2 cart wall.
    void Addplaylistplayable1Click(int ATabType);
    void Rename1Click();
    void Delete2Click();
    void SetTabColor(bool AFont, bool AReset);
    void cbDelPlayedTracksClick(bool ATick);
    void Showhourseparationmarkers1Click(bool ATick);
    void Nonplayableplaylist1Click(bool ATick);
    void SetActiveplaylist1Click();
    // The first playlist tab with that caption (case ignored) plays from now on; false when
    // no tab has it.
    bool SetActivePlaylistByName(const QString &AName);
    // The playback control's current playlist changed.
    void PlaybackCurPlaylistChanged(int Value);
    // The profile's master layout: saved from the playing playlist's view (else the first
    // view), given to every playlist view without syncing between them.
    void SaveMasterColumns(TMyColumns &AColumns) const;
    void RestoreMasterColumns(const TMyColumns &AColumns);
    // Copies ATree's column layout to every other playlist page.
    void SyncPlaylistColumns(IPlaylistFrame *ATree);
    // 100 ms after a frame's columns changed (the playback control's event), the visible
    // playlist's layout goes to the others.
    QTimer *tmrColSync = nullptr;

    // ---- menus ----
    QMenu *pmAddPlaylist = nullptr;
    QMenu *pmPlaylistControl = nullptr;
    // Shows, hides and ticks the tab menu's items for the clicked tab.
    void pmPlaylistControlPopup();
    QAction *Action(const char *AName) const;

    // ---- strip and page-control events ----
    void TabChange();
    void TabMove(int AFrom, int ATo);
    QColor TabBgColor(int AIndex) const;
    void TabFont(int AIndex, QFont &AFont, QColor &AColor) const;
    void TabHint(int AIndex, QString &AHint) const;
    void PageChange();
    // The other playlist tabs the "Move to" and "Copy to" menus offer: caption and index.
    QList<std::pair<QString, int>> MoveTargets() const;

    // ---- what the window adds ----
    std::function<void()> SyncPlaylistOptions;     // every playlist takes its tab's options
    std::function<void()> UpdateActivePlaylistTab;
    std::function<void()> PageShown;               // information panel and status after a page change

private:
    int ClickedTab() const;
    ICartWallFrame *ClickedCart() const;
    void SetPlaylistOption(bool TPlaylistTab::*AField, bool ATick);
    int PlaylistTabCount() const;
    void Changed();
    void BuildMenus();

    IZoneHost &FHost;
    TPlaybackControl *FControl = nullptr;
    std::vector<vc::ScopedConnection> FLinks;
    int FSkipPlaylistColumnSync = 0;
};

// A text's letters compared without regard to case, as the locale sees them.
bool SameTextLocale(const QString &A, const QString &B);

} // namespace vc
