#pragma once
// What the window-message and pipe endpoints share: the private folder their sockets live
// in, the same-user check of every peer, and the bounds on what a peer may send.
//
// The folder is $XDG_RUNTIME_DIR/vellacast (mode 0700), or, without a runtime folder,
// "vellacast-<uid>" in $TMPDIR when that folder is there, else in /tmp (never in "/"). A folder that exists must belong to us and be a
// real folder (no link); it is set to 0700. Only processes of the same user are served,
// checked with SO_PEERCRED on every connection, in both directions.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vc::ipc {

// Largest WM_COPYDATA payload and largest pipe message (64 MiB): a peer announcing more is
// refused before anything is allocated.
constexpr uint32_t MaxRecordSize = 64u * 1024u * 1024u;
// Largest total of one pipe answer (many messages on one connection).
constexpr uint64_t MaxPipeAnswerSize = 128ull * 1024u * 1024u;

// The folder (made and checked on first use), without a trailing "/"; empty with AError
// set when no safe folder can be had.
QString EndpointFolder(QString *AError = nullptr);
// Forgets the folder found so far, so the next call looks again (tests change
// $XDG_RUNTIME_DIR).
void ResetEndpointFolder();

// True when the process at the other end of a connected local socket runs as our user.
bool PeerIsSameUser(int AFd);
// The peer's process id; 0 when unknown.
qint64 PeerProcessId(int AFd);

// A connected local socket to APath (a socket file in the endpoint folder), checked to be
// served by our own user; -1 with AError set when that fails before ADeadlineMs (a
// GetTickCount-style millisecond time).
int ConnectLocal(const QString &APath, int64_t ADeadlineMs, QString *AError);
// Writes all bytes before the deadline; false on error, time-out or a closed peer.
bool WriteAll(int AFd, const char *AData, size_t ASize, int64_t ADeadlineMs);
// Reads exactly ASize bytes before the deadline; false on error, time-out or end of data
// (AEof is set for a clean end before the first byte).
bool ReadAll(int AFd, char *AData, size_t ASize, int64_t ADeadlineMs, bool *AEof = nullptr);
// Milliseconds of a monotonic clock.
int64_t NowMs();
// A deadline ATimeoutMs from now; a negative time-out never expires.
int64_t DeadlineAfter(int64_t ATimeoutMs);

// Little-endian numbers in a byte buffer.
void PutU32(QByteArray &ABuf, uint32_t AValue);
void PutU64(QByteArray &ABuf, uint64_t AValue);
uint32_t GetU32(const char *AData);
uint64_t GetU64(const char *AData);

} // namespace vc::ipc
