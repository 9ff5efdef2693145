#pragma once
// What a playlist frame hands to the transition editor (Fadecraft) and the track editor
// (Cuebench), and what it takes back.
//
//   TPlaylistHandoff handoff(frame);          // frame: the IPlaylistHandoffFrame
//   // in the frame's window procedure:
//   LRESULT r;  if (handoff.HandleMessage(msg, wp, lp, r)) return r;
//   handoff.Segueeditor1Click(0);             // "Fadecraft"; 1 for "Fadecraft 3"
//   handoff.Cuebench1Click();
//
// Both programs lie beside the running executable and are started with argument lists.
// Fadecraft is not tracked after its start: it asks the frame's window for the next or
// previous transition (0x8163, answered by a WM_COPYDATA files record), reports its
// pre-listen (0x80E7, passed on to the main window) and sends the edited transition
// (WM_COPYDATA 0x8087). Cuebench is watched until it ends; then the file goes to the
// refresh list and 0x8085 is posted to the window given. Main thread.
#include "core/crossfaderecords.h"
#include "platform/winapi/ipc_window.h"

#include <QString>
#include <QStringList>

class TPlaylist;
class TPlayback;
class TTrackListBase;

constexpr UINT WM_CROSSFADE_NAVIGATE = WM_APP + 0x163;
constexpr UINT WM_PRELISTEN_MUTE = WM_APP + 0xE7;
constexpr UINT WM_CUEBENCH_ENDED = WM_APP + 0x85;
constexpr UINT WM_TRANSITION_CHANGED = WM_APP + 0xE6;

// The frame as the hand-offs see it.
class IPlaylistHandoffFrame
{
public:
    virtual ~IPlaylistHandoffFrame();
    virtual TPlaylist *Playlist() const = 0;
    // The playback whose skip rules and current track apply; may be null.
    virtual TPlayback *Playback() const = 0;
    // The playlist's track lists (for a track-list row); may be null.
    virtual TTrackListBase *TrackList() const = 0;
    // Index of the first selected row, -1 when none.
    virtual int FirstSelectedIndex() const = 0;
    // Clears the selection, selects and focuses the row, repaints.
    virtual void SelectRow(int AIndex) = 0;
    // Repaints the rows after their values changed.
    virtual void RefreshRows() = 0;
    // Whether the user may change the playlist (asking for a login when needed).
    virtual bool CheckEditRight() = 0;
    // The frame's own endpoint (-handle= of Fadecraft) and the main window's.
    virtual HWND FrameWnd() const = 0;
    virtual HWND MainWnd() const = 0;
};

class TPlaylistHandoff
{
public:
    explicit TPlaylistHandoff(IPlaylistHandoffFrame &AFrame);

    // "Fadecraft" (ATag 0) and "Fadecraft 3" (ATag 1) on the selected row.
    void Segueeditor1Click(int ATag);
    // "Cuebench..." on the selected row.
    void Cuebench1Click();
    // The files of the selected row's transition and the parameter text; AParams stays
    // empty when no playable row follows the selection.
    void BuildCrossfadeParams(QString &AParams, QString &AFile0, QString &AFile1, QString &AFile2);
    // The arguments of Fadecraft for the selected row; empty when there is no transition.
    QStringList FadecraftArguments(bool AThreeTracks);

    // WM_COPYDATA (0x8087), 0x8163 and 0x80E7; false for any other message.
    bool HandleMessage(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT &AResult);
    void WMCopyData(const COPYDATASTRUCT &AData);
    void WMCrossfadeNavigate(WPARAM AWParam, LPARAM ALParam);
    void WMPrelistenMute(WPARAM AWParam, LPARAM ALParam);
    // Gives every non-overlapping occurrence of the record's files (in playlist order,
    // rows that do not play skipped) the edited values.
    void ApplyCrossfadeResult(const vc::TCrossfadeResultData &AData);

private:
    int NextPlayable(int AIndex, int ADelta) const;
    IPlaylistHandoffFrame &FFrame;
};

// Starts Cuebench on AFN and returns at once; when it ends and AWnd is not 0, AFN joins
// the refresh list and 0x8085 is posted to AWnd. Main thread.
void LaunchCuebench(const QString &AFN, HWND AWnd);
// Adds AFN once (an empty name is not added).
void AddCuebenchRefreshFile(const QString &AFN);
// The files of the refresh list, which is empty afterwards.
QStringList TakeCuebenchRefreshList();

namespace vc {
// The folder the companion programs are started from: the running program's folder
// unless a test put its stand-ins elsewhere. Ends with "/".
QString CompanionFolder();
void SetCompanionFolder(const QString &AFolder);
} // namespace vc
