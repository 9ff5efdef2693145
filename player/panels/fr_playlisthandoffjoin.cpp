// The playlist frame's side of the editor hand-offs: its own endpoint, which Fadecraft and
// Cuebench answer to, and the frame as the hand-offs see it.
#include "player/panels/fr_playlist.h"

#include "playback/playback.h"
#include "player/playout/vc_uac.h"

namespace vc {

void TPlaylistFr::InitHandoff()
{
    FHandoff = std::make_unique<TPlaylistHandoff>(FHandoffSide);
    // Other programs message this endpoint, so it is a listed one (not the local-only kind).
    FHandoffWnd = AllocateHWnd(
        [this](HWND, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            LRESULT r = 0;
            if (FHandoff)
                FHandoff->HandleMessage(AMsg, AWParam, ALParam, r);
            return r;
        },
        QStringLiteral("TPlaylistFr"));
}

void TPlaylistFr::ReleaseHandoff()
{
    if (FHandoffWnd)
        DeallocateHWnd(FHandoffWnd);
    FHandoffWnd = 0;
    FHandoff.reset();
}

void TPlaylistFr::Cuebench1Click()
{
    if (FHandoff)
        FHandoff->Cuebench1Click();
}

void TPlaylistFr::Fadecraft1Click()
{
    if (FHandoff)
        FHandoff->Segueeditor1Click(0);
}

void TPlaylistFr::Fadecraft31Click()
{
    if (FHandoff)
        FHandoff->Segueeditor1Click(1);
}

TPlaylist *TPlaylistFr::THandoffSide::Playlist() const { return F.Playlist(); }
TPlayback *TPlaylistFr::THandoffSide::Playback() const { return F.Playback(); }
TTrackListBase *TPlaylistFr::THandoffSide::TrackList() const
{
    return F.Playback() ? F.Playback()->TrackList() : nullptr;
}
int TPlaylistFr::THandoffSide::FirstSelectedIndex() const
{
    const std::vector<int> rows = F.SelectedRows(1);
    return rows.empty() ? -1 : rows.front();
}
void TPlaylistFr::THandoffSide::SelectRow(int AIndex)
{
    F.SelectRow(AIndex, true);
    F.InvalidateRows();
}
void TPlaylistFr::THandoffSide::RefreshRows() { F.InvalidateRows(); }
bool TPlaylistFr::THandoffSide::CheckEditRight() { return UAC::HasPerm(ucEditPlaylist, true); }
HWND TPlaylistFr::THandoffSide::FrameWnd() const { return F.HandoffWnd(); }
HWND TPlaylistFr::THandoffSide::MainWnd() const { return FindOwnWindow(QStringLiteral("TForm1")); }

} // namespace vc
