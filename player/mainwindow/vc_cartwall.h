#pragma once
// The cart wall tabs of the main window: each cart tab (type 2) shows a cart machine frame
// whose panel the zones save into and restore from the profile's cart panel sets. The quick-jingle list dialog opens from the
// Jingles menu. Main thread.
class TForm1;

namespace vc {

// Cart tabs show a cart machine frame. Part of ComposePlayerLayers.
void RegisterCartWallTabFrames();
void LeaveCartWallTabFrames();
// The quick-jingle list ("Assign..." under the Jingles menu). Part of ComposeMainWindow.
void ComposeCartWall(TForm1 &AForm);

} // namespace vc
