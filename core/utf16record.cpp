/*
 * Packs text into byte records as UTF-16 units split byte by byte, so the layout does not depend
 * on the host's byte order.
 */
#include "core/utf16record.h"

namespace vc {

void PutUtf16Field(QByteArray &ARecord, int AOffset, const QString &AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t u = AText.at(i).unicode();
        // U+20AC is stored as AC, then 20.
        ARecord[AOffset + 2 * i] = char(u & 0xFF);
        ARecord[AOffset + 2 * i + 1] = char(u >> 8);
    }
}

QString GetUtf16Field(const void *AData, int AMaxUnits)
{
    const auto *b = static_cast<const unsigned char *>(AData);
    QString r;
    for (int i = 0; i < AMaxUnits; ++i) {
        const char16_t u = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
        if (u == 0)
            break;
        r.append(QChar(u));
    }
    return r;
}

} // namespace vc
