#include "core/textlines.h"

namespace vc {

QStringList SplitTextLines(QString AText)
{
    if (AText.startsWith(QChar(0xFEFF)))
        AText.remove(0, 1);
    QStringList lines = AText.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace vc
