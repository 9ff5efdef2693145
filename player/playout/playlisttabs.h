#pragma once
// The main window's playlist tabs as playout sees them: a page control whose pages hold
// playlist frames, each frame a tree of rows over one playlist. The panels implement these
// interfaces over their frames; the playback control reaches tabs and frames only through
// them, so playout runs, and is tested, without a window.
//
// A row is named by the index, in the frame's playlist, of the item it shows; -1 is no
// row. Rows keep the tree's order, which may leave items out (a filtered view).
#include "core/signal.h"
#include "playback/playlist.h"

#include <QString>

#include <vector>

class TPlaylist;
class TPlaylistItem;

class IPlaylistFrame
{
public:
    virtual ~IPlaylistFrame();

    // The playlist the frame shows.
    virtual TPlaylist *Playlist() const = 0;

    // ---- the tree ----
    virtual int FocusedRow() const = 0;
    virtual void SetFocusedRow(int ARow) = 0;
    // The first row in tree order; -1 for an empty tree.
    virtual int FirstRow() const = 0;
    // The row after ARow in tree order; -1 when ARow is the last or no row.
    virtual int NextRow(int ARow) const = 0;
    virtual int SelectedCount() const = 0;
    virtual void ClearSelection() = 0;
    // Adds ARow to the selection.
    virtual void SelectRow(int ARow) = 0;
    // The row showing AItem; -1 when the tree has none.
    virtual int FindNodeByPlaylistItem(const TPlaylistItem *AItem) const = 0;
    // The row showing item AIndex; -1 for -1 or when the tree has none.
    virtual int FindNodeByIndex(int AIndex) const = 0;
    virtual void ScrollIntoView(int ARow, bool ACenter, bool AHorizontally) = 0;
    // True while the user drags rows within the tree.
    virtual bool InInternalDrag() const = 0;

    // ---- the frame's commands ----
    // The first selected playable row becomes the current item, when the frame's playlist
    // is the playing one.
    virtual void SetCurrentTrack() = 0;
    // Pre-listens the focused playable row.
    virtual void mPrelistenClick() = 0;
    // Opens the first selected row's file in the track editor (the editor checks the
    // user's right to edit).
    virtual void Cuebench1Click() = 0;
    // Replaces the frame's playlist by the entries of the playlist file AFN, applying the
    // saved item states of AFlags; AReport logs "Open playlist: ". False when the file
    // could not be read. The frame that remembers the last loaded file overrides it; this
    // one loads with vc::LoadPlaylistFile.
    virtual bool LoadFromPlaylist(const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport, bool AShuffle,
                                  bool ADirectInput);
    // The selected rows in the tree's order, at most AMax of them (a frame that does not
    // list its selection answers none).
    virtual std::vector<int> SelectedRows(int AMax) const
    {
        (void)AMax;
        return {};
    }
    // Repaints the rows (a changed listener count).
    virtual void InvalidateRows() {}
    // The playlist file last loaded into the frame; empty: none, or a frame that keeps none.
    virtual QString LastLoadedPlaylist() const { return QString(); }
    // While set, focus changes do not start the selection-change timer (items inserted by
    // the scheduler move the focus); a mouse-down in the list clears it.
    virtual bool PauseSelChange() const { return false; }
    virtual void SetPauseSelChange(bool AValue) { (void)AValue; }

    // ---- events; the frame passes itself (its tree) ----
    vc::SignalOf<void(IPlaylistFrame *ASender)> OnPlaylistDoubleClick;
    vc::SignalOf<void(IPlaylistFrame *ASender)> OnSelectionChange;
    vc::SignalOf<void(IPlaylistFrame *ASender)> OnColumnsChange;
    vc::SignalOf<void(IPlaylistFrame *ASender)> OnPlayColumnClick;
};

// The page control of the playlist tabs. Page N belongs to tab N of the profile's
// `PlaylistTabs`.
class IPlaylistTabs
{
public:
    virtual ~IPlaylistTabs();

    virtual int PageCount() const = 0;
    // -1 when no page is active.
    virtual int ActivePageIndex() const = 0;
    virtual void SetActivePageIndex(int AIndex) = 0;
    // The page's first component as a playlist frame; null when the page has no component
    // or AIndex is no page.
    virtual IPlaylistFrame *PageFrame(int AIndex) const = 0;
    // The open frame that shows APlaylist (on a page or elsewhere); null when none.
    virtual IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const = 0;
    // The playback control that plays from these tabs is about to be freed: forget it.
    virtual void PlaybackControlGone() {}
};

namespace vc {

// Replaces APlaylist's items by the entries of the playlist file AFN (a file that cannot
// be read changes nothing: the station keeps what it had); AReport logs "Open playlist: "
// and the file. False when the file could not be read.
bool LoadPlaylistFile(TPlaylist &APlaylist, const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport,
                      bool AShuffle, bool ADirectInput);

} // namespace vc
