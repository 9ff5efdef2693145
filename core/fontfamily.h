#pragma once
// The family a stored font is drawn in on this system.
#include <QString>

namespace vc {

// AFamily when this system has it, else the desktop's default font family (a profile
// written elsewhere names "Segoe UI", which a Linux desktop rarely has). Without a window
// application the name is kept.
QString AvailableFontFamily(const QString &AFamily);
// Fonts were added to the program (its stand-in fonts): families are looked up again.
void ForgetFontFamilies();

} // namespace vc
