#pragma once
// The players that sound over the main playlist in the main window: the auxiliary player
// tabs, the overlay manager on the log strip's overlay pages, the scheduler's overlay events, the overlay service the
// relay and the data module reach, and the window's gain for the overlay players.
// Main thread.
class TForm1;

namespace vc {

// Auxiliary player tabs (type 6) show an auxiliary player kept in the tab. Part of
// ComposePlayerLayers.
void RegisterAuxPlayerTabFrames();
// Makes the one overlay manager for AForm (freed with it) and connects its hooks; undone
// when the window goes. Part of ComposeMainWindow.
void ComposeOverlayPlayers(TForm1 &AForm);

} // namespace vc
