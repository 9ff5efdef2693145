#pragma once
// The browse panels in the player's windows: the left panel's file explorer (its folder and
// quick-access folders kept in the profile), the frames of the explorer, notepad and web page tabs
// with the scheduler's "load text", and the folder trees' file extensions. UseExplorerTree chooses the tree or the list, for the fixed panel
// and every explorer tab alike. Main thread.
#include <QString>

class QWidget;
class TForm1;
class TProfileStd;

namespace vc {

class IProgramSettings;

// The zone tab frames of the browse panels and notepads, the scheduler's notepad hook, and
// the trees' extension list. Part of
// ComposePlayerLayers; LeaveBrowseTabFrames undoes it.
void RegisterBrowseTabFrames(IProgramSettings &ASettings);
void LeaveBrowseTabFrames();
// "load text" for tab ATabIndex of command zone 2 or 3 (work zones 0 and 1): its frame
// shows AText; a tab whose page is not built yet keeps it for its frame.
void ShowNotepadText(int AZone, int ATabIndex, const QString &AText);
// The left panel's explorer on its page. Part of ComposeMainWindow.
void ComposeBrowsePanels(TForm1 &AForm);
// That explorer's list or tree (F1 focuses it), and its folder and quick-access folders in
// the profile; without it, none and nothing.
QWidget *MainExplorerFocusWidget();
void SaveMainExplorerOptions(TProfileStd &AProf);
void RestoreMainExplorerOptions(const TProfileStd &AProf);

} // namespace vc
