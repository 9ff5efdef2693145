#pragma once
// A playlist tab's frame over a plain playlist (one row per item, in playlist order; the
// focused row and the selection kept here) and a page control of one tab, for tests of the
// playback control and the windows that listen to it.
#include "playback/playlist.h"
#include "player/playout/playlisttabs.h"

#include <set>
#include <vector>

namespace playouttest {

class TPlainListFrame : public IPlaylistFrame
{
public:
    explicit TPlainListFrame(TPlaylist *APlaylist) : Pl(APlaylist) {}
    TPlaylist *Playlist() const override { return Pl; }
    int FocusedRow() const override { return Focused; }
    void SetFocusedRow(int ARow) override { Focused = ARow; }
    int FirstRow() const override { return Pl->Count() > 0 ? 0 : -1; }
    int NextRow(int ARow) const override { return ARow >= 0 && ARow + 1 < Pl->Count() ? ARow + 1 : -1; }
    int SelectedCount() const override { return int(Selected.size()); }
    void ClearSelection() override { Selected.clear(); }
    void SelectRow(int ARow) override { Selected.insert(ARow); }
    int FindNodeByPlaylistItem(const TPlaylistItem *AItem) const override { return Pl->IndexOf(AItem); }
    int FindNodeByIndex(int AIndex) const override { return AIndex >= 0 && AIndex < Pl->Count() ? AIndex : -1; }
    void ScrollIntoView(int, bool, bool) override {}
    bool InInternalDrag() const override { return false; }
    void SetCurrentTrack() override {}
    void mPrelistenClick() override {}
    void Cuebench1Click() override {}
    std::vector<int> SelectedRows(int) const override { return {Selected.begin(), Selected.end()}; }
    void InvalidateRows() override {}
    TPlaylist *Pl;
    int Focused = -1;
    std::set<int> Selected;
};

class TOneTab : public IPlaylistTabs
{
public:
    explicit TOneTab(IPlaylistFrame *AFrame) : Frame(AFrame) {}
    int PageCount() const override { return 1; }
    int ActivePageIndex() const override { return 0; }
    void SetActivePageIndex(int) override {}
    IPlaylistFrame *PageFrame(int AIndex) const override { return AIndex == 0 ? Frame : nullptr; }
    IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const override
    {
        return Frame->Playlist() == APlaylist ? Frame : nullptr;
    }
    IPlaylistFrame *Frame;
};

} // namespace playouttest
