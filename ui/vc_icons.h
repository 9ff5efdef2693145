#pragma once
// The program's own icons, shipped inside the program as resources (":/icons/<size>/<name>.png",
// taken from Debian's free Adwaita set at build time, its licence at ":/icons/COPYING"), so
// the windows look the same on a desktop with any icon theme or none.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace vc {

// The icon of that freedesktop name in every size shipped; a name the program does not ship
// comes from the desktop's theme (a null icon when that has none either).
QIcon ProgramIcon(const QString &AName);
// The names the program ships.
QStringList ProgramIconNames();

} // namespace vc
