#pragma once
// The record by which the advertisement scheduler hands its events file to the player
// (WM_COPYDATA, dwData 0x8089, 2052 bytes): the path in UTF-16LE from byte 0, zero-filled
// to byte 2049 (1025 code units), the clear flag at byte 2050, a zero at 2051. One codec for
// the sender and the player.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

constexpr uint64_t kEventsHandOverKind = 0x8089;
constexpr int kEventsHandOverSize = 2052;
// Code units of the longest path that still leaves its terminating zero in the record.
constexpr int kEventsHandOverMaxPath = 1024;

struct TEventsHandOverData
{
    QString Path;
    bool Clear = false; // the player first drops the advertisement events it had
};

// Empty when the path is longer than kEventsHandOverMaxPath code units.
std::optional<QByteArray> EncodeEventsHandOver(const TEventsHandOverData &AData);
// Empty unless the block is exactly kEventsHandOverSize bytes; the path ends at its first
// zero (or after 1025 units).
std::optional<TEventsHandOverData> DecodeEventsHandOver(const void *AData, qsizetype ASize);

// The record by which a companion asks the player to create a scheduler event for a
// command (WM_COPYDATA, dwData 0x80DF, 2052 bytes): the command in UTF-16LE from byte 0,
// at most 1025 code units, zero-filled to the end.
constexpr uint64_t kNewEventCommandKind = 0x80DF;
constexpr int kNewEventCommandSize = 2052;
constexpr int kNewEventCommandMaxText = 1025;
// Empty when the command is longer than kNewEventCommandMaxText code units: it is never cut.
std::optional<QByteArray> EncodeNewEventCommand(const QString &ACommand);
// Empty unless the block is exactly kNewEventCommandSize bytes; the text ends at its first
// zero (or after 1025 units).
std::optional<QString> DecodeNewEventCommand(const void *AData, qsizetype ASize);

} // namespace vc
