#include "audio/beep_frequency.h"

namespace vc {

int BeepFrequency(const QString &AEntry)
{
    QString s = AEntry.mid(5);
    const int k = s.indexOf(u'#');
    if (k >= 0)
        s = s.left(k); // from the "#" only: no digit of the tone is lost
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 200;
}

} // namespace vc
