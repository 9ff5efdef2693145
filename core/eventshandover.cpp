#include "core/eventshandover.h"

#include <cstring>

namespace vc {

std::optional<QByteArray> EncodeEventsHandOver(const TEventsHandOverData &AData)
{
    if (AData.Path.size() > kEventsHandOverMaxPath)
        return std::nullopt;
    QByteArray r(kEventsHandOverSize, '\0');
    for (qsizetype i = 0; i < AData.Path.size(); ++i) {
        const char16_t u = AData.Path.at(i).unicode();
        r[2 * i] = char(u & 0xFF);
        r[2 * i + 1] = char(u >> 8);
    }
    r[2050] = AData.Clear ? 1 : 0;
    return r;
}

std::optional<TEventsHandOverData> DecodeEventsHandOver(const void *AData, qsizetype ASize)
{
    if (ASize != kEventsHandOverSize || !AData)
        return std::nullopt;
    const auto *b = static_cast<const unsigned char *>(AData);
    TEventsHandOverData d;
    QString path;
    for (int i = 0; i < 1025; ++i) {
        const char16_t u = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
        if (u == 0)
            break;
        path.append(QChar(u));
    }
    d.Path = path;
    d.Clear = b[2050] != 0;
    return d;
}

} // namespace vc
