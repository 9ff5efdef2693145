#include "core/eventshandover.h"

#include <cstring>

namespace vc {

namespace {

void PutUtf16(QByteArray &ARecord, const QString &AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t u = AText.at(i).unicode();
        ARecord[2 * i] = char(u & 0xFF);
        ARecord[2 * i + 1] = char(u >> 8);
    }
}

QString GetUtf16(const unsigned char *AData, int AMaxUnits)
{
    QString r;
    for (int i = 0; i < AMaxUnits; ++i) {
        const char16_t u = char16_t(AData[2 * i] | (AData[2 * i + 1] << 8));
        if (u == 0)
            break;
        r.append(QChar(u));
    }
    return r;
}

} // namespace

std::optional<QByteArray> EncodeEventsHandOver(const TEventsHandOverData &AData)
{
    if (AData.Path.size() > kEventsHandOverMaxPath)
        return std::nullopt;
    QByteArray r(kEventsHandOverSize, '\0');
    PutUtf16(r, AData.Path);
    r[2050] = AData.Clear ? 1 : 0;
    return r;
}

std::optional<TEventsHandOverData> DecodeEventsHandOver(const void *AData, qsizetype ASize)
{
    if (ASize != kEventsHandOverSize || !AData)
        return std::nullopt;
    const auto *b = static_cast<const unsigned char *>(AData);
    TEventsHandOverData d;
    d.Path = GetUtf16(b, 1025);
    d.Clear = b[2050] != 0;
    return d;
}

std::optional<QByteArray> EncodeNewEventCommand(const QString &ACommand)
{
    if (ACommand.size() > kNewEventCommandMaxText)
        return std::nullopt;
    QByteArray r(kNewEventCommandSize, '\0');
    PutUtf16(r, ACommand);
    return r;
}

std::optional<QString> DecodeNewEventCommand(const void *AData, qsizetype ASize)
{
    if (ASize != kNewEventCommandSize || !AData)
        return std::nullopt;
    return GetUtf16(static_cast<const unsigned char *>(AData), kNewEventCommandMaxText);
}

} // namespace vc
