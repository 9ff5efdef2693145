#pragma once
// The track editor's Next and Prev: the editor posts kTrackFileRequest to the window of the
// program that started it (wParam +1 next, -1 previous; lParam the editor's window). That
// program answers with the record (WM_COPYDATA, dwData kTrackFileKind, kTrackFileSize bytes:
// the file name in UTF-16LE from byte 0, at most kTrackFileMaxName code units, zero-filled),
// or posts kTrackFileNone when it has no track that way. One codec for the player's main
// window, its search panel, the library, the advertisement dialog and the editor.
#include "platform/winapi/ipc_window.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

constexpr UINT kTrackFileRequest = WM_APP + 0xD4;
constexpr UINT kTrackFileNone = WM_APP + 0xE4;
constexpr uint64_t kTrackFileKind = 1;
constexpr int kTrackFileSize = 2050;
// The longest name that leaves its terminating zero in the record.
constexpr int kTrackFileMaxName = 1024;
constexpr int kTrackFileSendTimeoutMs = 1000;

// Empty when the name is longer than kTrackFileMaxName code units: a name cut to fit would
// name another file.
std::optional<QByteArray> EncodeTrackFile(const QString &AFileName);
// Empty unless the record has the kind and exactly kTrackFileSize bytes; the name ends at
// its first zero (or after 1025 units).
std::optional<QString> DecodeTrackFile(uint64_t AKind, const void *AData, qsizetype ASize);

// Both ends declare the two messages before their windows exist.
void AllowTrackFileMessages();
// Sends AFileName from the window AFrom to the editor's window, waiting at most
// kTrackFileSendTimeoutMs. A name that does not fit is not sent: AError says why and the
// result is false; the caller then answers with SendNoTrackFile.
bool SendTrackFile(HWND AEditor, HWND AFrom, const QString &AFileName, QString &AError);
void SendNoTrackFile(HWND AEditor);
// "The file name is too long for the track editor (N characters, at most 1024): <name>"
QString TrackFileTooLongText(const QString &AFileName);

} // namespace vc
