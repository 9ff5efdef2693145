#pragma once
#include <QString>

namespace vc {
// The tone of a "beep." entry: the text after "beep." up to a "#" (a blank before it is
// dropped); 200 Hz when that is not a number. "beep.1000#5" and "beep.1000 #5" are 1000 Hz.
int BeepFrequency(const QString &AEntry);
} // namespace vc
