/*
 * Settles on a private folder for the endpoints and moves bytes over non-blocking local sockets
 * under absolute deadlines. The folder is worked out once and cached under a mutex until it is
 * reset. A connection is handed out only after the user at its other end has been checked. The
 * transfer loops try the call first and poll only when it would block, so one deadline covers all
 * their retries.
 */
#include "platform/winapi/ipc_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vc::ipc {

namespace {

// Guards GFolder and is held through the whole lookup, so two threads cannot make and check the
// folder at the same time.
std::mutex GFolderLock;
QString GFolder;

QString ErrText(int AErr)
{
    return QString::fromLocal8Bit(std::strerror(AErr));
}

// Makes APath a private folder of ours: created 0700, or an existing real folder that we
// own, with group and other access taken away.
bool MakePrivateFolder(const QString &APath, QString &AError)
{
    const QByteArray p = QFile::encodeName(APath);
    // An existing entry is no error here, but it may be anything of anyone's, so the checks below
    // run in both cases.
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        AError = QStringLiteral("Cannot create %1: %2").arg(APath, ErrText(errno));
        return false;
    }
    struct stat st;
    // lstat looks at the entry itself, so a link to a folder fails the folder test below.
    if (lstat(p.constData(), &st) != 0) {
        AError = QStringLiteral("Cannot check %1: %2").arg(APath, ErrText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        AError = QStringLiteral("%1 is not a folder.").arg(APath);
        return false;
    }
    if (st.st_uid != geteuid()) {
        AError = QStringLiteral("%1 belongs to another user.").arg(APath);
        return false;
    }
    // An existing folder may be wider, say 0755, and the umask can take bits from a new one; chmod
    // runs only when the mode differs.
    if ((st.st_mode & 0777) != 0700 && chmod(p.constData(), 0700) != 0) {
        AError = QStringLiteral("Cannot make %1 private: %2").arg(APath, ErrText(errno));
        return false;
    }
    return true;
}

// A folder the fallback may go in: an absolute path to a folder that is there, never "/"
// (Qt's temp path of a missing $TMPDIR is empty, which put the folder in "/").
QString UsableBase(const QString &APath)
{
    if (APath.isEmpty() || !QDir::isAbsolutePath(APath))
        return {};
    const QFileInfo fi(APath);
    // Resolving links catches a path that merely leads to "/", and gives an empty string when
    // nothing is there. The caller still gets the path as given, only tidied.
    const QString canonical = fi.canonicalFilePath();
    if (canonical.isEmpty() || canonical == QLatin1String("/") || !QFileInfo(canonical).isDir())
        return {};
    return QDir::cleanPath(APath);
}

} // namespace

QString EndpointFolder(QString *AError)
{
    std::lock_guard lock(GFolderLock);
    if (!GFolder.isEmpty())
        return GFolder;
    QString error;
    QString folder;
    // A usable runtime folder settles the choice: if the private folder cannot be made in it, the
    // call fails and does not go on to the temp folder.
    if (const QString runtime = UsableBase(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))); !runtime.isEmpty()) {
        folder = runtime + QStringLiteral("/vellacast");
    } else {
        // A private folder of ours in the temp folder: $TMPDIR when it is there, else /tmp.
        QString base = UsableBase(QFile::decodeName(qgetenv("TMPDIR")));
        if (base.isEmpty())
            base = UsableBase(QStringLiteral("/tmp"));
        if (base.isEmpty()) {
            if (AError)
                *AError = QStringLiteral("There is no runtime or temporary folder for the program's endpoints.");
            return {};
        }
        // The temp folder may be shared between users, so the user id keeps their folders apart.
        folder = base + QStringLiteral("/vellacast-%1").arg(geteuid());
    }
    if (!MakePrivateFolder(folder, error)) {
        if (AError)
            *AError = error;
        return {};
    }
    // Only a success is remembered; after a failure the next call tries again.
    GFolder = folder;
    return GFolder;
}

void ResetEndpointFolder()
{
    std::lock_guard lock(GFolderLock);
    GFolder.clear();
}

bool PeerIsSameUser(int AFd)
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    // Credentials that cannot be read in full count as another user's, so a failed lookup refuses
    // the peer.
    if (getsockopt(AFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

qint64 PeerProcessId(int AFd)
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(AFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return 0;
    return cred.pid;
}

int64_t NowMs()
{
    timespec ts;
    // The monotonic clock does not jump when the system time is set, so deadlines hold. The value
    // only means something next to others from this function.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t DeadlineAfter(int64_t ATimeoutMs)
{
    // The largest value stands for no limit, and PollTimeout turns it into -1. A time-out of 0
    // gives a deadline that is due at once.
    return ATimeoutMs < 0 ? std::numeric_limits<int64_t>::max() : NowMs() + ATimeoutMs;
}

namespace {

// Milliseconds left for poll(); -1 without a limit.
int PollTimeout(int64_t ADeadlineMs)
{
    if (ADeadlineMs == std::numeric_limits<int64_t>::max())
        return -1;
    // A deadline already past must give 0, since poll takes a negative number as waiting for ever.
    const int64_t left = ADeadlineMs - NowMs();
    if (left <= 0)
        return 0;
    return int(std::min<int64_t>(left, std::numeric_limits<int>::max()));
}

// The time left is worked out anew each round, so signals do not lengthen the wait. Errors and
// hang-ups also count as ready; the caller's next send or recv reports them.
bool WaitFd(int AFd, short AEvents, int64_t ADeadlineMs)
{
    for (;;) {
        pollfd p{AFd, AEvents, 0};
        const int timeout = PollTimeout(ADeadlineMs);
        const int r = poll(&p, 1, timeout);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

int ConnectLocal(const QString &APath, int64_t ADeadlineMs, QString *AError)
{
    const QByteArray p = QFile::encodeName(APath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path that just fills sun_path is refused too, which leaves room for the closing zero from
    // the cleared structure.
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        if (AError)
            *AError = QStringLiteral("Socket path too long: %1").arg(APath);
        return -1;
    }
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (AError)
            *AError = ErrText(errno);
        return -1;
    }
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A full backlog: the listener is busy; try again until the deadline.
        if (errno == EAGAIN && NowMs() < ADeadlineMs) {
            // The pause is at most 10 ms and never runs past the deadline.
            WaitFd(fd, POLLOUT, std::min(ADeadlineMs, NowMs() + 10));
            continue;
        }
        if (AError)
            *AError = ErrText(errno);
        close(fd);
        return -1;
    }
    // Checked before a single byte is exchanged. The caller owns the returned descriptor, which
    // stays non-blocking.
    if (!PeerIsSameUser(fd)) {
        if (AError)
            *AError = QStringLiteral("The endpoint %1 is not served by this user.").arg(APath);
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int AFd, const char *AData, size_t ASize, int64_t ADeadlineMs)
{
    while (ASize > 0) {
        // MSG_NOSIGNAL makes a closed peer an ordinary error instead of a SIGPIPE that could end
        // the process. A short send just moves the pointer on; after a failure part of the data
        // may already be sent.
        const ssize_t n = send(AFd, AData, ASize, MSG_NOSIGNAL);
        if (n > 0) {
            AData += n;
            ASize -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFd(AFd, POLLOUT, ADeadlineMs))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool ReadAll(int AFd, char *AData, size_t ASize, int64_t ADeadlineMs, bool *AEof)
{
    if (AEof)
        *AEof = false;
    size_t got = 0;
    while (got < ASize) {
        // The deadline counts only when recv would block, so bytes already waiting are still read
        // after it has passed.
        const ssize_t n = recv(AFd, AData + got, ASize - got, 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n == 0) {
            // An end after some bytes is a cut-off record, so AEof stays false and the caller can
            // tell the two apart.
            if (AEof && got == 0)
                *AEof = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFd(AFd, POLLIN, ADeadlineMs))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void PutU32(QByteArray &ABuf, uint32_t AValue)
{
    char b[4];
    // The lowest byte goes first whatever the machine's own order: 258 is stored as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        b[i] = char((AValue >> (8 * i)) & 0xFF);
    ABuf.append(b, 4);
}

void PutU64(QByteArray &ABuf, uint64_t AValue)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char((AValue >> (8 * i)) & 0xFF);
    ABuf.append(b, 8);
}

uint32_t GetU32(const char *AData)
{
    // Goes from the highest byte down, undoing PutU32. The uint8_t cast stops a byte of 0x80 or
    // more from being sign-extended over the others. AData must hold four bytes.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(AData[i]);
    return v;
}

uint64_t GetU64(const char *AData)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uint8_t(AData[i]);
    return v;
}

} // namespace vc::ipc
