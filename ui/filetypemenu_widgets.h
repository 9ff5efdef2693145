#pragma once
// The "Set File Type" submenu shared by the playlist and the log view: "All" (optional),
// "Music", a separator, then every user file type of the profile drawn in its colours.
// Each item's data is its tag: -1 All, 0 Music, else the file-type index. Main thread only.
#include "core/uihelpers.h" // TColor

#include <functional>

class QMenu;

namespace vc {

void CreateFileTypeSubmenu(QMenu *AParent, const std::function<void(int ATag)> &AOnClick, bool AAddAll);
// The outline of a highlighted file-type item: the background halved when it is light,
// else tripled (capped).
TColor GetFrameColor(TColor ABackground);

} // namespace vc
