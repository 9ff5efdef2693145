/*
 * Carries whole messages from write-only clients to a server over a stream socket, each sent as a
 * four-byte little-endian length and then its bytes. The server is used in the order Create,
 * Connect, then ReadMessage until the client closes, and Connect again for the next one. Its waits
 * poll the socket together with an eventfd, so Interrupt can end them from another thread. The
 * client retries its connection until the server answers or its wait is over.
 */
#include "platform/winapi/ipc_pipe.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vc::ipc {

namespace {

QString ErrText(int AErr)
{
    return QString::fromLocal8Bit(std::strerror(AErr));
}

int PollTimeout(int64_t ADeadlineMs)
{
    if (ADeadlineMs == std::numeric_limits<int64_t>::max())
        return -1;
    // A deadline already past gives 0, so poll still looks once without waiting.
    const int64_t left = ADeadlineMs - NowMs();
    return left <= 0 ? 0 : int(std::min<int64_t>(left, std::numeric_limits<int>::max()));
}

} // namespace

QString PipeSocketPath(const QString &APipeName, QString *AError)
{
    QString name = APipeName;
    const QString prefix = QStringLiteral("\\\\.\\pipe\\");
    if (name.startsWith(prefix))
        name = name.mid(prefix.size());
    // The pattern admits no slash, so a name cannot lead out of the endpoint folder; refusing a
    // leading dot also rules out "." and "..". For example, \\.\pipe\abc becomes abc in that
    // folder.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_.-]{1,80}$"));
    if (!valid.match(name).hasMatch() || name.startsWith('.')) {
        if (AError)
            *AError = QStringLiteral("Invalid pipe name: %1").arg(APipeName);
        return {};
    }
    const QString folder = EndpointFolder(AError);
    return folder.isEmpty() ? QString() : folder + '/' + name;
}

TNamedPipeServer::TNamedPipeServer()
{
    // Stays -1 on failure; the other methods test for that and then rely on the flag alone.
    FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TNamedPipeServer::~TNamedPipeServer()
{
    Close();
    if (FWake >= 0)
        ::close(FWake);
}

bool TNamedPipeServer::Create(const QString &APipeName)
{
    // Must come before FPath changes, because Close unlinks the socket file FPath names.
    Close();
    FPath = PipeSocketPath(APipeName, &FError);
    if (FPath.isEmpty())
        return false;
    const QByteArray p = QFile::encodeName(FPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        FError = QStringLiteral("Socket path too long: %1").arg(FPath);
        return false;
    }
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    FListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FListen < 0) {
        FError = ErrText(errno);
        return false;
    }
    // Only a socket may be replaced: anything else of that name stays and the pipe fails.
    struct stat st;
    // A socket file outlives the process that made it, and bind fails on a name that exists, so a
    // leftover has to go first.
    if (lstat(p.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(p.constData());
    if (bind(FListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(FListen, 16) != 0) {
        FError = QStringLiteral("Cannot make pipe %1: %2").arg(FPath, ErrText(errno));
        ::close(FListen);
        // With FListen back at -1, a later Close will not unlink FPath, which may be a file this
        // server did not make.
        FListen = -1;
        return false;
    }
    // The mode bind gives the file depends on the umask, so it is set outright.
    chmod(p.constData(), 0600);
    return true;
}

int TNamedPipeServer::WaitReadable(int AFd, int64_t ADeadlineMs)
{
    for (;;) {
        // Tested before polling as well, so an interruption made before the call is honoured. The
        // second test after poll lets it win over data that is ready.
        if (FInterrupted.load())
            return -1;
        pollfd fds[2] = {{AFd, POLLIN, 0}, {FWake, POLLIN, 0}};
        const int r = poll(fds, FWake >= 0 ? 2 : 1, PollTimeout(ADeadlineMs));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            FError = ErrText(errno);
            return -2;
        }
        if (FInterrupted.load())
            return -1;
        if (r == 0)
            return 0;
        // Any event counts, hang-ups and errors included; the accept or recv that follows finds
        // out which.
        if (fds[0].revents)
            return 1;
        // A wake-up without the flag: drain it and wait on.
        uint64_t v;
        // Reading sets the eventfd's count back to zero; left as it is, poll would return at once
        // in every round. EAGAIN means it was drained already.
        if (read(FWake, &v, sizeof v) < 0 && errno != EAGAIN)
            return -2;
    }
}

TNamedPipeServer::TWait TNamedPipeServer::Connect(int ATimeoutMs)
{
    if (FListen < 0) {
        FError = QStringLiteral("The pipe is not open.");
        return TWait::Failed;
    }
    // The previous client is dropped before the wait begins, so it is gone even when this call
    // times out.
    Disconnect();
    // One deadline for the whole loop: clients that are turned away do not lengthen the wait.
    const int64_t deadline = DeadlineAfter(ATimeoutMs);
    for (;;) {
        const int w = WaitReadable(FListen, deadline);
        if (w == 0)
            return TWait::TimedOut;
        if (w == -1)
            return TWait::Interrupted;
        if (w < -1)
            return TWait::Failed;
        const int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // The client may have gone between poll and accept4. As the listener is non-blocking,
            // this shows up as an error to retry and not as a hang.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
                continue;
            FError = ErrText(errno);
            return TWait::Failed;
        }
        if (!PeerIsSameUser(fd)) {
            qWarning("Refused a pipe connection from another user (process %lld).",
                     static_cast<long long>(PeerProcessId(fd)));
            ::close(fd);
            continue;
        }
        FConn = fd;
        return TWait::Ready;
    }
}

TNamedPipeServer::TRead TNamedPipeServer::ReadMessage(QByteArray &AMessage, int ATimeoutMs,
                                                       uint32_t AMaxSize)
{
    AMessage.clear();
    if (FConn < 0) {
        FError = QStringLiteral("No client is connected.");
        return TRead::Failed;
    }
    // Covers the length and the body together.
    const int64_t deadline = DeadlineAfter(ATimeoutMs);
    // Reads exactly n bytes, waking for interruption; 1 done, 0 closed before the first
    // byte, negative as WaitReadable (-3 closed mid-way).
    auto readExact = [&](char *ABuf, size_t AN) -> int {
        size_t got = 0;
        while (got < AN) {
            const ssize_t n = recv(FConn, ABuf + got, AN - got, 0);
            if (n > 0) {
                got += size_t(n);
                continue;
            }
            if (n == 0)
                return got == 0 ? 0 : -3;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // A reset is treated like an ordinary close: between messages it is a plain end,
                // within one it is a failure.
                if (errno == ECONNRESET)
                    return got == 0 ? 0 : -3;
                FError = ErrText(errno);
                return -2;
            }
            const int w = WaitReadable(FConn, deadline);
            // 0 already means closed here, so a time-out becomes -4; -1 and -2 pass through.
            if (w <= 0)
                return w == 0 ? -4 : w;
        }
        return 1;
    };
    char head[4];
    int r = readExact(head, 4);
    if (r == 0)
        return TRead::Closed;
    if (r == 1) {
        const uint32_t len = GetU32(head);
        // Tested before the buffer is resized. The unread body would be taken for the next length,
        // so the connection is dropped too.
        if (len > AMaxSize) {
            FError = QStringLiteral("A pipe message of %1 bytes is more than the %2 allowed.").arg(len).arg(AMaxSize);
            Disconnect();
            return TRead::TooLarge;
        }
        AMessage.resize(len);
        // A length of 0 is a valid message and gives an empty AMessage.
        r = len ? readExact(AMessage.data(), len) : 1;
        if (r == 1)
            return TRead::Message;
        // The buffer already has its full size, so it is cleared to keep a partly filled body from
        // the caller.
        AMessage.clear();
    }
    // A 0 that gets here means the client closed after the length but before the body; it ends as
    // Failed, not Closed, because a message was announced.
    switch (r) {
    case -1: return TRead::Interrupted;
    case -4: return TRead::TimedOut;
    case -3: FError = QStringLiteral("The client closed the pipe in the middle of a message."); return TRead::Failed;
    default: return TRead::Failed;
    }
}

void TNamedPipeServer::Disconnect()
{
    if (FConn >= 0) {
        ::close(FConn);
        FConn = -1;
    }
}

void TNamedPipeServer::Interrupt()
{
    // The flag is set before the eventfd is written. The other way round, the waiter could wake,
    // find no flag, drain the count and go back to waiting.
    FInterrupted = true;
    const uint64_t one = 1;
    if (FWake >= 0)
        (void)!write(FWake, &one, sizeof one);
}

void TNamedPipeServer::ResetInterrupt()
{
    FInterrupted = false;
    uint64_t v;
    // Takes away the count Interrupt left; the descriptor is non-blocking, so this does not hang
    // when there is none.
    if (FWake >= 0)
        (void)!read(FWake, &v, sizeof v);
}

void TNamedPipeServer::Close()
{
    Disconnect();
    if (FListen >= 0) {
        ::close(FListen);
        FListen = -1;
        // Reached only when this server was listening, so a Create that failed leaves the file
        // alone. FPath keeps its value for Path().
        if (!FPath.isEmpty())
            unlink(QFile::encodeName(FPath).constData());
    }
}

TNamedPipeClient::~TNamedPipeClient()
{
    Close();
}

bool TNamedPipeClient::Open(const QString &APipeName, int AWaitMs)
{
    Close();
    const QString path = PipeSocketPath(APipeName, &FError);
    if (path.isEmpty())
        return false;
    const int64_t deadline = DeadlineAfter(AWaitMs);
    for (;;) {
        // Tried at least once, even with a wait of 0. Every kind of failure is retried, and FError
        // keeps the text of the last one.
        FFd = ConnectLocal(path, deadline, &FError);
        if (FFd >= 0)
            return true;
        // The server may not have made its pipe yet: try again until the wait is over.
        if (NowMs() >= deadline)
            return false;
        usleep(5000);
    }
}

bool TNamedPipeClient::WriteMessage(const QByteArray &AMessage, int ATimeoutMs)
{
    if (FFd < 0) {
        FError = QStringLiteral("The pipe is not open.");
        return false;
    }
    // The same bound as the server's default, checked before anything is sent; it also keeps the
    // size within the four-byte length.
    if (uint64_t(AMessage.size()) > MaxRecordSize) {
        FError = QStringLiteral("A pipe message may hold at most %1 bytes.").arg(MaxRecordSize);
        return false;
    }
    QByteArray frame;
    frame.reserve(AMessage.size() + 4);
    // Length and body share one buffer and so one deadline. A message of three bytes goes out as
    // seven: 3, 0, 0, 0 and the three.
    PutU32(frame, uint32_t(AMessage.size()));
    frame.append(AMessage);
    if (!WriteAll(FFd, frame.constData(), size_t(frame.size()), DeadlineAfter(ATimeoutMs))) {
        FError = QStringLiteral("Fewer bytes were written to the pipe than the message holds.");
        return false;
    }
    return true;
}

void TNamedPipeClient::Close()
{
    if (FFd >= 0) {
        ::close(FFd);
        // Makes a second Close harmless, such as the destructor's after an explicit one.
        FFd = -1;
    }
}

} // namespace vc::ipc
