#pragma once
// Joins the player's layers: a lower layer reaches up only through hooks, and these are
// set here once at start-up, before anything plays (docs/architecture.md lists every hook
// and who sets it). Nothing here makes a window.
class QWidget;
class TAudio;
class TForm1;
class TLogFr;
class TPlayback;

namespace vc {

class IProgramSettings;

struct TPlayerLayers
{
    IProgramSettings &Settings; // what the tab frames it registers read
    TAudio *Audio = nullptr; // the input manager that line and microphone entries play from
    // The data module's main playback, composed like every playback the player makes.
    // The program calls ComposePlayerLayers right after creating the data module, before
    // anything plays.
    TPlayback *MainPlayback = nullptr;
};

void ComposePlayerLayers(const TPlayerLayers &ALayers);
// Clears what ComposePlayerLayers set (the presenters and the playback settings too), for a
// process that composes again; the player itself composes once.
void LeavePlayerLayers();
// What the main window's rooms need beside the window itself: the browse, search and
// information panels, the overlay players, the settings requests, the cart wall
// and the DSP windows. The program calls it right after making the window.
void ComposeMainWindow(TForm1 &AForm);
// The Help menu's "Send bug reports" (part of ComposeMainWindow).
void ComposeDSPWindows(TForm1 &AForm);
// Teasers take their settings, track lists, track information, ReplayGain, durations and
// random draws from the player. Part of ComposePlayerLayers.
void ConnectTeaserServices();
// Playlist tabs show their playlist in a playlist frame (over the main playback).
void RegisterPlaylistTabFrames();
// The broadcasting side and the playout reach each other: stream titles, the now-playing
// export and its pictures, the listener count, staff notifications and the weather command
// for the playout; the next track's title, the playing entry and the last song request for
// the export. Part of ComposePlayerLayers; LeaveBroadcast undoes it.
void JoinBroadcastToPlayout();
void LeaveBroadcast();
// A playback the player makes (main, pre-listen) plays every kind of entry with its engine.
void ComposePlayback(TPlayback &APlayback);
// The scheduler tab's list frames and their print window. Part of ComposePlayerLayers.
void ComposeSchedulerLists();
// A new-event command another program handed over: its action goes into the editor that the
// main window's scheduler panel opens ("Add...", queued so that the hand-over returns
// first); without that panel, the first list's.
void OpenHandedOverEvent();
void LeaveSchedulerLists();
// Log tabs show the main log; the log views' pre-listen, track editor and "Show in playlist"
// reach the panels and the playlist tabs. Part of ComposePlayerLayers.
void ConnectLogViews();
// The main log view on the left panel's log page APage; the main window makes it with its
// layout.
TLogFr *MakeMainLogView(QWidget &APage);

} // namespace vc
