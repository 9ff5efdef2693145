#pragma once
// The search panels (the left panel's Search page and the zones' search tabs) and the
// track-information frame in pnFileInfo, joined to the main window.
class TForm1;

namespace vc {

class TSearchFr;
class TFileInfoFr;

// The search tabs' frames (type 3).
void RegisterSearchTabFrames();
void LeaveSearchTabFrames();
// The fixed search panel (with its hooks) and the track-information frame of AForm.
void ComposeSearchAndInfoPanels(TForm1 &AForm);
// The frames made there (null before or without a window).
TSearchFr *MainSearchPanel();
TFileInfoFr *TrackInfoFrame();

} // namespace vc
