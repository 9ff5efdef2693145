#pragma once
// The browse panels in the player's windows: the left panel's file explorer (its folder and
// quick-access folders kept in the profile), the frames of the explorer, notepad and web page tabs
// with the scheduler's "load text", and the folder trees' file extensions. UseExplorerTree chooses the tree or the list, for the fixed panel
// and every explorer tab alike. Main thread.
#include <QString>

class TForm1;

namespace vc {

// The zone tab frames of the browse panels and notepads, the scheduler's notepad hook, and
// the trees' extension list. Part of
// ComposePlayerLayers; LeaveBrowseTabFrames undoes it.
void RegisterBrowseTabFrames();
void LeaveBrowseTabFrames();
// "load text" for tab ATabIndex of command zone 2 or 3 (work zones 0 and 1): its frame
// shows AText; a tab whose page is not built yet keeps it for its frame.
void ShowNotepadText(int AZone, int ATabIndex, const QString &AText);
// The left panel's explorer on its page, and the window's hooks for it. Part of
// ComposeMainWindow.
void ComposeBrowsePanels(TForm1 &AForm);

} // namespace vc
