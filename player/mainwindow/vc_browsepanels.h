#pragma once
// The browse panels in the player's windows: the left panel's file explorer (its folder and
// quick-access folders kept in the profile), the frames of the explorer, notepad and web page tabs
// with the scheduler's "load text", and the folder trees' file extensions. UseExplorerTree chooses the tree or the list, for the fixed panel
// and every explorer tab alike. Main thread.
class TForm1;

namespace vc {

// The zone tab frames of the browse panels and notepads, the scheduler's notepad hook, and
// the trees' extension list. Part of
// ComposePlayerLayers; LeaveBrowseTabFrames undoes it.
void RegisterBrowseTabFrames();
void LeaveBrowseTabFrames();
// The left panel's explorer on its page, and the window's hooks for it. Part of
// ComposeMainWindow.
void ComposeBrowsePanels(TForm1 &AForm);

} // namespace vc
