#pragma once
// The players that sound over the main playlist in the main window: the auxiliary player
// tabs, the overlay manager on the log strip's overlay pages, the scheduler's overlay events, the overlay service the
// relay and the data module reach, and the window's gain for the overlay players.
// Main thread.
class TForm1;

namespace vc {

class IProgramSettings;

// Auxiliary player tabs (type 6) show an auxiliary player kept in the tab, over ASettings.
// Part of ComposePlayerLayers.
void RegisterAuxPlayerTabFrames(IProgramSettings &ASettings);
// A quick jingle (the profile's slot AIndex) plays as an overlay player; a press while it
// plays stops it (or restarts it with the setting), with "only one" every other playing
// jingle too.
void PlayQuickJingleOverlay(int AIndex);
// The "-" key: every quick jingle that plays stops.
void StopQuickJingleOverlays();
// The window's gain for every overlay player and every cart engine, fading ones included.
void SetPlayersGain(int AGain);
// Makes the one overlay manager for AForm (freed with it) and connects its hooks; undone
// when the window goes. Part of ComposeMainWindow.
void ComposeOverlayPlayers(TForm1 &AForm);

} // namespace vc
