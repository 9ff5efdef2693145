/*
 * Converts a library update event to its fixed-size record and back, placing each byte by offset
 * and shift, so neither side relies on struct padding or host byte order. Both directions answer
 * with an empty optional for input they refuse.
 */
#include "core/libraryupdate.h"

#include <cstring>

namespace vc {

namespace {

constexpr int kCommandOffset = 16;

bool ValidDays(const QString &ADays)
{
    if (ADays.size() != 7)
        return false;
    for (const QChar c : ADays)
        if (c != u'0' && c != u'1')
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> EncodeLibraryUpdateEvent(const TLibraryUpdateEvent &AEvent)
{
    if (!ValidDays(AEvent.Days) || AEvent.Command.size() > kLibraryUpdateMaxCommand)
        return std::nullopt;
    // Zero-filling also ends a short command, since decoding stops at the first zero unit.
    QByteArray r(kLibraryUpdateSize, '\0');
    for (int i = 0; i < 7; ++i)
        r[i] = char(AEvent.Days.at(i).unicode());
    // The record is little-endian; so is every machine the suite runs on, but say it.
    uint64_t bits;
    static_assert(sizeof bits == sizeof AEvent.Time);
    // Copies the double's bit pattern, not its value: 0.5 is 0x3FE0000000000000, so byte 15
    // becomes 0x3F and byte 14 becomes 0xE0.
    std::memcpy(&bits, &AEvent.Time, sizeof bits);
    for (int i = 0; i < 8; ++i)
        r[8 + i] = char((bits >> (8 * i)) & 0xFF);
    for (qsizetype i = 0; i < AEvent.Command.size(); ++i) {
        const char16_t u = AEvent.Command.at(i).unicode();
        r[kCommandOffset + 2 * i] = char(u & 0xFF);
        r[kCommandOffset + 2 * i + 1] = char(u >> 8);
    }
    return r;
}

std::optional<TLibraryUpdateEvent> DecodeLibraryUpdateEvent(const void *AData, qsizetype ASize)
{
    // The exact size keeps the fixed offsets below in range; the last byte read is 16 + 2 * 2048 +
    // 1 = 4113.
    if (ASize != kLibraryUpdateSize || !AData)
        return std::nullopt;
    const auto *b = static_cast<const unsigned char *>(AData);
    TLibraryUpdateEvent e;
    e.Days = QString::fromLatin1(reinterpret_cast<const char *>(b), 7);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(b[8 + i]) << (8 * i);
    std::memcpy(&e.Time, &bits, sizeof bits);
    for (int i = 0; i < kLibraryUpdateMaxCommand; ++i) {
        const char16_t u = char16_t(b[kCommandOffset + 2 * i] | (b[kCommandOffset + 2 * i + 1] << 8));
        if (u == 0)
            break;
        e.Command.append(QChar(u));
    }
    return e;
}

} // namespace vc
