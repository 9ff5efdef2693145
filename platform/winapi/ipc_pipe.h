#pragma once
// Message-mode named pipes. A pipe "\\.\pipe\<name>" is a local socket named <name> in
// the private endpoint folder (ipc_common.h); every write of a client arrives at the server
// as one whole message. Peers of another user are refused in both directions, and a
// message longer than its bound is refused before anything is allocated for it.
#include "platform/winapi/ipc_common.h"

#include <QByteArray>
#include <QString>
#include <atomic>

namespace vc::ipc {

// The socket of a pipe ("\\.\pipe\x" or just "x"); empty with AError set when the name is
// not a plain name or there is no endpoint folder.
QString PipeSocketPath(const QString &APipeName, QString *AError = nullptr);

// The serving end: one client at a time.
class TNamedPipeServer
{
public:
    enum class TWait { Ready, Interrupted, TimedOut, Failed };
    enum class TRead { Message, Closed, Interrupted, TimedOut, Failed, TooLarge };

    TNamedPipeServer();
    ~TNamedPipeServer();
    TNamedPipeServer(const TNamedPipeServer &) = delete;
    TNamedPipeServer &operator=(const TNamedPipeServer &) = delete;

    // Makes the pipe (a stale socket of the same name is replaced); false with Error().
    bool Create(const QString &APipeName);
    // Waits for a client and takes its connection (negative time-out: no limit). Clients of
    // another user are turned away and the wait goes on.
    TWait Connect(int ATimeoutMs);
    // The next message of the connected client; Closed when the client closed its end.
    TRead ReadMessage(QByteArray &AMessage, int ATimeoutMs, uint32_t AMaxSize = MaxRecordSize);
    // Drops the current client.
    void Disconnect();
    // From any thread: a waiting or later Connect/ReadMessage answers Interrupted until
    // ResetInterrupt.
    void Interrupt();
    void ResetInterrupt();
    bool Interrupted() const { return FInterrupted.load(); }
    void Close();
    bool IsConnected() const { return FConn >= 0; }
    const QString &Error() const { return FError; }
    const QString &Path() const { return FPath; }

private:
    // Waits until AFd can be read or the server is interrupted; 1 ready, 0 timed out,
    // -1 interrupted, -2 failed.
    int WaitReadable(int AFd, int64_t ADeadlineMs);

    int FListen = -1;
    int FConn = -1;
    int FWake = -1;
    std::atomic<bool> FInterrupted{false};
    QString FPath;
    QString FError;
};

// The client end, write-only.
class TNamedPipeClient
{
public:
    TNamedPipeClient() = default;
    ~TNamedPipeClient();
    TNamedPipeClient(const TNamedPipeClient &) = delete;
    TNamedPipeClient &operator=(const TNamedPipeClient &) = delete;

    // Connects, waiting up to AWaitMs for the pipe to be served; false with Error().
    bool Open(const QString &APipeName, int AWaitMs);
    // Sends one message; false with Error() when not all of it was written.
    bool WriteMessage(const QByteArray &AMessage, int ATimeoutMs = -1);
    // Closes the connection: the server sees the end of the client's messages.
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const QString &Error() const { return FError; }

private:
    int FFd = -1;
    QString FError;
};

} // namespace vc::ipc
