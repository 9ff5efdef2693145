#pragma once
// The cart wall tabs of the main window: each cart tab (type 2) shows a cart machine frame
// whose panel the zones save into and restore from the profile's cart panel sets. The quick-jingle list dialog opens from the
// Jingles menu. Main thread.
class TForm1;

namespace vc {

class IProgramSettings;

// Cart tabs show a cart machine frame over ASettings. Part of ComposePlayerLayers.
void RegisterCartWallTabFrames(IProgramSettings &ASettings);
void LeaveCartWallTabFrames();
// The quick-jingle list ("Assign..." under the Jingles menu). Part of ComposeMainWindow.
void ComposeCartWall(TForm1 &AForm);

} // namespace vc
