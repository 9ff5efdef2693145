#pragma once
// The rights view: the logged-in user's rights applied to the main window's controls, and
// the playlists brought up to date after the track editor changed tracks. Main thread only.
#include "player/panels/fr_playlisthandoff.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QAction;
class QObject;
class QWidget;
class TPlayback;
class TSuTrack;
class TZoneFrm;

namespace vc {

class TPlaylistZone;

// A playlist view whose header and rows follow the user's rights.
class IPlaylistRightsFrame
{
public:
    virtual ~IPlaylistRightsFrame();
    // AllowLayoutModify: column drag and resize; AllowDragTracks: row reordering.
    virtual void SetPlaylistRights(bool AAllowLayoutModify, bool AAllowDragTracks) = 0;
};

// The controls that follow the rights; any may be missing (null or empty).
struct TRightsView
{
    QAction *User2 = nullptr;   // "%s [%s]": the label's caption and the user's name
    QString User1Caption = QStringLiteral("User");
    QList<QObject *> AdminItems;    // ucAdmin: the settings and reports folders, backup
    QList<QObject *> SettingsItems; // ucSettings: the profile menu items
    TSuTrack *tbVol = nullptr;      // ucPlayback: locked without it
    QList<QAbstractButton *> OptionButtons; // ucPlayback: Repeat, Break, Shuffle, Repeat list
    TPlaylistZone *Playlists = nullptr;     // ucPlaylistLayout, ucEditPlaylist
    QList<QObject *> DSPItems;              // ucDSP: the gain control and the DSP lists
    TZoneFrm *AdditionalZone = nullptr;
};

// Every listed control from the current user's rights, in the order they are applied;
// the scheduler panels' on/off and Manual boxes through the scheduler state. No state is
// kept: it may run any time.
void UpdateVisibleControlsUAC(const TRightsView &AView);

// Whether a button takes the user's clicks (a refused button still shows its state).
bool AcceptsUserClicks(const QAbstractButton &AButton);

// The track editor's refresh list is the editor hand-offs' one (`AddCuebenchRefreshFile`,
// `TakeCuebenchRefreshList`, player/panels/fr_playlisthandoff.h): files the playlist frames
// and other programs (WM_APP+0xD4) hand to the editor.

// After the editor ended (WM_APP+0x85): every item of the zone's playlists whose file was
// handed to it reloads its information; the main playback's playing track takes its new
// level, marks and intro/outro at once (AMarksChanged afterwards, for the now-playing bar).
// File names match exactly.
void UpdateTrackFromCuebench(TPlaylistZone &AZone, TPlayback *AMainPlayback,
                             const std::function<void()> &AMarksChanged = {});

} // namespace vc
