/*
 * Loads a text file whole, up to a size limit, as decoded lines, and picks one INI section's pairs
 * out of lines already in memory.
 */
#include "playback/textfiles.h"

#include "core/boundedread.h"
#include "core/formatting.h"

#include <QFile>
#include <QStringDecoder>

namespace vc {

bool ReadTextFileLines(const QString &AFileName, QStringList &ALines, QString *AError)
{
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxTextSideFileBytes, data, AError))
        return false;
    ALines = SplitTextLines(DecodeTextBytes(data));
    return true;
}

QList<QPair<QString, QString>> IniSectionValues(const QStringList &ALines, const QString &ASection)
{
    QList<QPair<QString, QString>> r;
    bool inSection = false;
    for (const QString &raw : ALines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Each header sets the flag anew, so a section that appears twice contributes both
            // times.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(ASection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Zero is an empty name, as in "=5".
        if (eq <= 0)
            continue;
        // Blanks around the "=" stay: "a = 1" gives "a " and " 1". Repeated names are all kept.
        r.append({line.left(eq), line.mid(eq + 1)});
    }
    return r;
}

} // namespace vc
