#pragma once
// The record TLibraryUpdateEventData by which the library program hands a scheduled
// library update to the player (WM_COPYDATA, dwData 0x80D0, 4120 bytes, little-endian):
// bytes 0-6 the weekday flags "0"/"1" from Sunday to Saturday, byte 7 unused, bytes 8-15
// the time of day as a fraction of a day (a double), bytes 16-4113 the "makelibrary"
// command in UTF-16LE, at most 2049 code units, zero-filled; bytes 4114-4119 unused. One
// codec for the sender and the player; TLibraryUpdateEvent is the record read.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

constexpr uint64_t kLibraryUpdateKind = 0x80D0;
constexpr int kLibraryUpdateSize = 4120;
constexpr int kLibraryUpdateMaxCommand = 2049;

struct TLibraryUpdateEvent
{
    QString Days;     // seven "0"/"1", Sunday first
    double Time = 0;  // fraction of a day
    QString Command;
    bool operator==(const TLibraryUpdateEvent &) const = default;
};

// Empty when Days is not seven "0"/"1" characters or the command is longer than
// kLibraryUpdateMaxCommand code units (the player would read it cut).
std::optional<QByteArray> EncodeLibraryUpdateEvent(const TLibraryUpdateEvent &AEvent);
// Empty unless the block is exactly kLibraryUpdateSize bytes; the command ends at its
// first zero (or after kLibraryUpdateMaxCommand units).
std::optional<TLibraryUpdateEvent> DecodeLibraryUpdateEvent(const void *AData, qsizetype ASize);

} // namespace vc
