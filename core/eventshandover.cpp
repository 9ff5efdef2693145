/*
 * Packs a path with its flag, or a command text, into a fixed 2052-byte block and unpacks it
 * again. Text that does not fit is refused, and so is a null pointer or a block of another size,
 * before a byte of it is read.
 */
#include "core/eventshandover.h"

#include "core/utf16record.h"

namespace vc {

std::optional<QByteArray> EncodeEventsHandOver(const TEventsHandOverData &AData)
{
    if (AData.Path.size() > kEventsHandOverMaxPath)
        return std::nullopt;
    QByteArray r(kEventsHandOverSize, '\0');
    PutUtf16Field(r, 0, AData.Path);
    // The 1025 units before it fill bytes 0 to 2049, so a 1024-unit path keeps its terminating
    // zero.
    r[2050] = AData.Clear ? 1 : 0;
    return r;
}

std::optional<TEventsHandOverData> DecodeEventsHandOver(const void *AData, qsizetype ASize)
{
    if (ASize != kEventsHandOverSize || !AData)
        return std::nullopt;
    const auto *b = static_cast<const unsigned char *>(AData);
    TEventsHandOverData d;
    d.Path = GetUtf16Field(b, 1025);
    d.Clear = b[2050] != 0;
    return d;
}

std::optional<QByteArray> EncodeNewEventCommand(const QString &ACommand)
{
    if (ACommand.size() > kNewEventCommandMaxText)
        return std::nullopt;
    QByteArray r(kNewEventCommandSize, '\0');
    PutUtf16Field(r, 0, ACommand);
    return r;
}

std::optional<QString> DecodeNewEventCommand(const void *AData, qsizetype ASize)
{
    if (ASize != kNewEventCommandSize || !AData)
        return std::nullopt;
    return GetUtf16Field(AData, kNewEventCommandMaxText);
}

} // namespace vc
