#pragma once
// The family a stored font is drawn in on this system.
#include <QString>

namespace vc {

// AFamily when this system has it, else the desktop's default font family (a profile
// written elsewhere names "Segoe UI", which a Linux desktop rarely has). Without a window
// application the name is kept.
QString AvailableFontFamily(const QString &AFamily);

} // namespace vc
