#pragma once
// The search panels (the left panel's Search page and the zones' search tabs) and the
// track-information frame in pnFileInfo, joined to the main window.
class QWidget;
class TForm1;
class TProfileStd;

namespace vc {

class IProgramSettings;
class TSearchFr;
class TFileInfoFr;

// The search tabs' frames (type 3).
void RegisterSearchTabFrames(IProgramSettings &ASettings);
void LeaveSearchTabFrames();
// The fixed search panel and the track-information frame of AForm.
void ComposeSearchAndInfoPanels(TForm1 &AForm);
// The frames made there (null before or without a window).
TSearchFr *MainSearchPanel();
TFileInfoFr *TrackInfoFrame();
// The fixed panel's search box (F2 focuses it), and its field, direction, library and
// columns in the profile; without the panel, none and nothing.
QWidget *MainSearchFocusWidget();
void SaveMainSearchOptions(TProfileStd &AProfile);
void RestoreMainSearchOptions(const TProfileStd &AProfile);

} // namespace vc
