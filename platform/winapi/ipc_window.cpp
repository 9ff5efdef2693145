#include "platform/winapi/ipc_window.h"

#include "platform/winapi/ipc_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace vc::ipc;

thread_local QString tLastError;
// The process that sent the message whose procedure runs on this thread now.
thread_local qint64 tSenderPid = 0;

void SetError(const QString &AText)
{
    tLastError = AText;
}

// Frame of one message (little-endian):
//   u32 magic, u32 kind (1 post, 2 send), u64 target, u32 message, u32 0, u64 wParam,
//   u64 lParam, u64 dwData, u32 payload size, u32 0       = 56 bytes, then the payload
// Reply to a send: u32 magic, u32 status (1 handled, 2 refused), u64 result = 16 bytes.
constexpr uint32_t FrameMagic = 0x314D4356; // "VCM1"
constexpr uint32_t KindPost = 1;
constexpr uint32_t KindSend = 2;
constexpr int HeaderSize = 56;
constexpr int ReplySize = 16;
constexpr uint32_t StatusHandled = 1;
constexpr uint32_t StatusRefused = 2;
// A peer that starts a message must finish it within this time.
constexpr int IncompleteFrameTimeoutMs = 30000;

std::mutex GAllowLock;
std::set<UINT> GAllowed;

// Start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat), so a
// window entry left by a dead process is not taken for a new process with the same id.
qint64 ProcessStartTime(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = s.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); the start time is field 22.
    return fields.size() > 19 ? fields.at(19).toLongLong() : -1;
}

bool ProcessAlive(qint64 APid, qint64 AStart)
{
    if (APid <= 0)
        return false;
    if (kill(pid_t(APid), 0) != 0 && errno != EPERM)
        return false;
    return AStart < 0 || ProcessStartTime(APid) == AStart;
}

QString SocketPath(const QString &AFolder, HWND AWnd)
{
    return AFolder + QStringLiteral("/w%1").arg(AWnd);
}

QString InfoPath(const QString &AFolder, HWND AWnd)
{
    return SocketPath(AFolder, AWnd) + QStringLiteral(".info");
}

struct TWindowInfo
{
    QString Class;
    QString Title;
    qint64 Pid = 0;
    qint64 Start = -1;
};

bool ReadInfo(const QString &AFile, TWindowInfo &AInfo)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 65536)
        return false;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty())
        return false;
    AInfo.Class = o.value("class").toString();
    AInfo.Title = o.value("title").toString();
    AInfo.Pid = o.value("pid").toInteger();
    AInfo.Start = o.value("start").toInteger(-1);
    return true;
}

bool WriteInfo(const QString &AFile, const TWindowInfo &AInfo)
{
    QJsonObject o;
    o.insert("class", AInfo.Class);
    o.insert("title", AInfo.Title);
    o.insert("pid", AInfo.Pid);
    o.insert("start", AInfo.Start);
    QSaveFile f(AFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}

// --- windows of this process ------------------------------------------------------------

class TWindowEndpoint;

std::mutex GWindowsLock;
std::map<HWND, TWindowEndpoint *> GWindows;
std::atomic<uint32_t> GNextWindow{0};

// One incoming connection: reads one frame, runs it, answers a send.
class TConnection : public QObject
{
public:
    TConnection(TWindowEndpoint *AOwner, QLocalSocket *ASocket);

private:
    void OnReadyRead();
    void Dispatch();
    void Finish(uint32_t AStatus, LRESULT AResult);

    TWindowEndpoint *FOwner;
    QLocalSocket *FSocket;
    QByteArray FHeader;
    QByteArray FPayload;
    qsizetype FPayloadGot = 0;
    uint32_t FPayloadSize = 0;
    bool FHeaderDone = false;
    bool FDone = false;
};

class TWindowEndpoint : public QObject
{
public:
    HWND Id = 0;
    TWindowInfo Info;
    TWndMethod Method;
    QString Folder;
    QLocalServer *Server = nullptr;
    bool Alive = true;

    LRESULT Call(UINT AMsg, WPARAM AWParam, LPARAM ALParam, qint64 ASenderPid = getpid())
    {
        if (!Alive || !Method)
            return 0;
        // Keep the procedure alive even if it destroys its own window.
        TWndMethod m = Method;
        const qint64 outer = tSenderPid;
        tSenderPid = ASenderPid;
        const LRESULT r = m(Id, AMsg, AWParam, ALParam);
        tSenderPid = outer;
        return r;
    }

    void OnNewConnection()
    {
        while (QLocalSocket *s = Server->nextPendingConnection()) {
            if (!PeerIsSameUser(int(s->socketDescriptor()))) {
                qWarning("Refused a message connection from another user (process %lld).",
                         static_cast<long long>(PeerProcessId(int(s->socketDescriptor()))));
                s->abort();
                s->deleteLater();
                continue;
            }
            new TConnection(this, s);
        }
    }
};

TConnection::TConnection(TWindowEndpoint *AOwner, QLocalSocket *ASocket)
    : QObject(ASocket), FOwner(AOwner), FSocket(ASocket)
{
    ASocket->setReadBufferSize(64 * 1024);
    connect(ASocket, &QLocalSocket::readyRead, this, &TConnection::OnReadyRead);
    connect(ASocket, &QLocalSocket::disconnected, ASocket, &QObject::deleteLater);
    QTimer::singleShot(IncompleteFrameTimeoutMs, this, [this] {
        if (!FDone) {
            FDone = true;
            FSocket->abort();
        }
    });
    QMetaObject::invokeMethod(this, &TConnection::OnReadyRead, Qt::QueuedConnection);
}

void TConnection::OnReadyRead()
{
    if (FDone)
        return;
    if (!FHeaderDone) {
        FHeader += FSocket->read(HeaderSize - FHeader.size());
        if (FHeader.size() < HeaderSize)
            return;
        const char *h = FHeader.constData();
        const uint32_t kind = GetU32(h + 4);
        FPayloadSize = GetU32(h + 48);
        // Checked before anything is allocated for the payload.
        if (GetU32(h) != FrameMagic || (kind != KindPost && kind != KindSend) ||
            GetU64(h + 8) != FOwner->Id || FPayloadSize > MaxRecordSize ||
            (GetU32(h + 16) != WM_COPYDATA && FPayloadSize != 0)) {
            FDone = true;
            FSocket->abort();
            return;
        }
        FHeaderDone = true;
        FPayload.resize(FPayloadSize);
    }
    while (FPayloadGot < FPayloadSize) {
        const qint64 n = FSocket->read(FPayload.data() + FPayloadGot, FPayloadSize - FPayloadGot);
        if (n <= 0)
            return;
        FPayloadGot += n;
    }
    Dispatch();
}

void TConnection::Dispatch()
{
    FDone = true;
    const char *h = FHeader.constData();
    const uint32_t kind = GetU32(h + 4);
    const UINT msg = GetU32(h + 16);
    const WPARAM wp = GetU64(h + 24);
    const LPARAM lp = LPARAM(GetU64(h + 32));
    const ULONG_PTR data = GetU64(h + 40);
    if (msg != WM_COPYDATA && !IsMessageAllowedBetweenPrograms(msg)) {
        Finish(StatusRefused, 0);
        return;
    }
    // The socket may be gone by the time the procedure returns (it can end the thread's
    // windows); keep it until then.
    QPointer<QLocalSocket> socket(FSocket);
    const qint64 sender = PeerProcessId(int(FSocket->socketDescriptor()));
    LRESULT result;
    if (msg == WM_COPYDATA) {
        COPYDATASTRUCT cds;
        cds.dwData = data;
        cds.cbData = FPayloadSize;
        cds.lpData = FPayload.constData();
        result = FOwner->Call(msg, wp, LPARAM(reinterpret_cast<intptr_t>(&cds)), sender);
    } else {
        result = FOwner->Call(msg, wp, lp, sender);
    }
    if (!socket)
        return;
    if (kind == KindSend)
        Finish(StatusHandled, result);
    else
        FSocket->disconnectFromServer();
}

void TConnection::Finish(uint32_t AStatus, LRESULT AResult)
{
    const uint32_t kind = GetU32(FHeader.constData() + 4);
    if (kind == KindSend) {
        QByteArray reply;
        PutU32(reply, FrameMagic);
        PutU32(reply, AStatus);
        PutU64(reply, uint64_t(AResult));
        FSocket->write(reply);
        FSocket->flush();
    }
    FSocket->disconnectFromServer();
}

// A window of this process, or null; the caller holds GWindowsLock.
TWindowEndpoint *LocalWindow(HWND AWnd)
{
    auto it = GWindows.find(AWnd);
    return it == GWindows.end() ? nullptr : it->second;
}

bool RemoteInfo(HWND AWnd, TWindowInfo &AInfo)
{
    const QString folder = EndpointFolder();
    if (folder.isEmpty())
        return false;
    if (!ReadInfo(InfoPath(folder, AWnd), AInfo))
        return false;
    return ProcessAlive(AInfo.Pid, AInfo.Start);
}

// Delivery to a window of this process. A send from the window's own thread calls the
// procedure at once; from another thread it waits for the window's thread.
bool DeliverLocal(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam, bool ASend, int ATimeoutMs,
                  LRESULT *AResult)
{
    struct TState
    {
        std::mutex M;
        std::condition_variable C;
        bool Done = false;
        LRESULT Result = 0;
    };
    auto state = std::make_shared<TState>();
    {
        std::unique_lock lock(GWindowsLock);
        TWindowEndpoint *ep = LocalWindow(AWnd);
        if (!ep) {
            SetError(QStringLiteral("Invalid window handle %1.").arg(AWnd));
            return false;
        }
        if (ASend && ep->thread() == QThread::currentThread()) {
            QPointer<TWindowEndpoint> p(ep);
            lock.unlock();
            const LRESULT r = p ? p->Call(AMsg, AWParam, ALParam) : 0;
            if (AResult)
                *AResult = r;
            return true;
        }
        // The receiving thread gets its own copy of WM_COPYDATA bytes: after a time-out
        // the sender's record is gone while the message may still be waiting.
        std::shared_ptr<QByteArray> bytes;
        ULONG_PTR dwData = 0;
        if (AMsg == WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam));
            if (!cds || (cds->cbData && !cds->lpData)) {
                SetError(QStringLiteral("Invalid WM_COPYDATA record."));
                return false;
            }
            bytes = std::make_shared<QByteArray>(static_cast<const char *>(cds->lpData), qsizetype(cds->cbData));
            dwData = cds->dwData;
        }
        QPointer<TWindowEndpoint> p(ep);
        QMetaObject::invokeMethod(
            ep,
            [p, AMsg, AWParam, ALParam, state, ASend, bytes, dwData] {
                LRESULT r = 0;
                if (p && bytes) {
                    COPYDATASTRUCT cds;
                    cds.dwData = dwData;
                    cds.cbData = DWORD(bytes->size());
                    cds.lpData = bytes->constData();
                    r = p->Call(AMsg, AWParam, LPARAM(reinterpret_cast<intptr_t>(&cds)));
                } else if (p) {
                    r = p->Call(AMsg, AWParam, ALParam);
                }
                if (ASend) {
                    std::lock_guard l(state->M);
                    state->Result = r;
                    state->Done = true;
                    state->C.notify_all();
                }
            },
            Qt::QueuedConnection);
    }
    if (!ASend)
        return true;
    std::unique_lock l(state->M);
    if (ATimeoutMs < 0)
        state->C.wait(l, [&] { return state->Done; });
    else if (!state->C.wait_for(l, std::chrono::milliseconds(ATimeoutMs), [&] { return state->Done; })) {
        SetError(QStringLiteral("The window did not answer in time."));
        return false;
    }
    if (AResult)
        *AResult = state->Result;
    return true;
}

bool DeliverRemote(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam, bool ASend, int ATimeoutMs,
                   LRESULT *AResult)
{
    if (AMsg != WM_COPYDATA && !IsMessageAllowedBetweenPrograms(AMsg)) {
        SetError(QStringLiteral("Message 0x%1 may not be sent to another program.").arg(AMsg, 0, 16));
        return false;
    }
    QString error;
    const QString folder = EndpointFolder(&error);
    if (folder.isEmpty()) {
        SetError(error);
        return false;
    }
    const int64_t deadline = DeadlineAfter(ATimeoutMs);
    const int fd = ConnectLocal(SocketPath(folder, AWnd), deadline, &error);
    if (fd < 0) {
        SetError(QStringLiteral("Invalid window handle %1: %2").arg(AWnd).arg(error));
        return false;
    }
    QByteArray frame;
    const COPYDATASTRUCT *cds = nullptr;
    if (AMsg == WM_COPYDATA) {
        cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam));
        if (!cds || cds->cbData > MaxRecordSize || (cds->cbData && !cds->lpData)) {
            SetError(QStringLiteral("Invalid WM_COPYDATA record."));
            ::close(fd);
            return false;
        }
    }
    PutU32(frame, FrameMagic);
    PutU32(frame, ASend ? KindSend : KindPost);
    PutU64(frame, AWnd);
    PutU32(frame, AMsg);
    PutU32(frame, 0);
    PutU64(frame, AWParam);
    // The address of a WM_COPYDATA record means nothing in another process.
    PutU64(frame, cds ? 0 : uint64_t(ALParam));
    PutU64(frame, cds ? cds->dwData : 0);
    PutU32(frame, cds ? cds->cbData : 0);
    PutU32(frame, 0);
    bool ok = WriteAll(fd, frame.constData(), size_t(frame.size()), deadline);
    if (ok && cds && cds->cbData)
        ok = WriteAll(fd, static_cast<const char *>(cds->lpData), cds->cbData, deadline);
    if (!ok) {
        SetError(QStringLiteral("The window's program did not take the message."));
        ::close(fd);
        return false;
    }
    if (!ASend) {
        ::close(fd);
        return true;
    }
    char reply[ReplySize];
    bool eof = false;
    ok = ReadAll(fd, reply, sizeof reply, deadline, &eof);
    ::close(fd);
    if (!ok) {
        SetError(eof ? QStringLiteral("The window's program ended or refused the message.")
                     : QStringLiteral("The window did not answer in time."));
        return false;
    }
    if (GetU32(reply) != FrameMagic || GetU32(reply + 4) != StatusHandled) {
        SetError(QStringLiteral("The window refused message 0x%1.").arg(AMsg, 0, 16));
        return false;
    }
    if (AResult)
        *AResult = LRESULT(GetU64(reply + 8));
    return true;
}

bool Deliver(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam, bool ASend, int ATimeoutMs,
             LRESULT *AResult)
{
    bool local;
    {
        std::lock_guard lock(GWindowsLock);
        local = LocalWindow(AWnd) != nullptr;
    }
    if (local)
        return DeliverLocal(AWnd, AMsg, AWParam, ALParam, ASend, ATimeoutMs, AResult);
    return DeliverRemote(AWnd, AMsg, AWParam, ALParam, ASend, ATimeoutMs, AResult);
}

} // namespace

HWND AllocateHWnd(TWndMethod AMethod, const QString &AClassName, const QString &ATitle)
{
    QString error;
    const QString folder = EndpointFolder(&error);
    if (folder.isEmpty()) {
        SetError(error);
        return 0;
    }
    const qint64 pid = getpid();
    const HWND id = (HWND(pid) << 32) | HWND(++GNextWindow);
    auto *ep = new TWindowEndpoint;
    ep->Id = id;
    ep->Method = std::move(AMethod);
    ep->Folder = folder;
    ep->Info.Class = AClassName;
    ep->Info.Title = ATitle;
    ep->Info.Pid = pid;
    ep->Info.Start = ProcessStartTime(pid);
    ep->Server = new QLocalServer(ep);
    ep->Server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = SocketPath(folder, id);
    QLocalServer::removeServer(path); // a leftover of a dead process with our number
    if (!ep->Server->listen(path)) {
        SetError(QStringLiteral("Cannot make the window's endpoint %1: %2").arg(path, ep->Server->errorString()));
        delete ep;
        return 0;
    }
    QObject::connect(ep->Server, &QLocalServer::newConnection, ep, [ep] { ep->OnNewConnection(); });
    if (!WriteInfo(InfoPath(folder, id), ep->Info)) {
        SetError(QStringLiteral("Cannot register the window in %1.").arg(folder));
        delete ep;
        QFile::remove(path);
        return 0;
    }
    std::lock_guard lock(GWindowsLock);
    GWindows[id] = ep;
    return id;
}

HWND AllocateLocalHWnd(TWndMethod AMethod, const QString &AClassName)
{
    const qint64 pid = getpid();
    const HWND id = (HWND(pid) << 32) | HWND(++GNextWindow);
    auto *ep = new TWindowEndpoint;
    ep->Id = id;
    ep->Method = std::move(AMethod);
    ep->Info.Class = AClassName;
    ep->Info.Pid = pid;
    std::lock_guard lock(GWindowsLock);
    GWindows[id] = ep;
    return id;
}

void DeallocateHWnd(HWND AWnd)
{
    TWindowEndpoint *ep;
    {
        std::lock_guard lock(GWindowsLock);
        ep = LocalWindow(AWnd);
        if (!ep)
            return;
        GWindows.erase(AWnd);
    }
    ep->Alive = false;
    ep->Method = nullptr;
    if (ep->Server) {
        QFile::remove(InfoPath(ep->Folder, AWnd));
        ep->Server->close();
    }
    // Deleted later: the window may be destroyed from inside its own procedure.
    ep->deleteLater();
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

bool IsWindow(HWND AWnd)
{
    {
        std::lock_guard lock(GWindowsLock);
        if (LocalWindow(AWnd))
            return true;
    }
    TWindowInfo info;
    return RemoteInfo(AWnd, info);
}

bool SetWindowText(HWND AWnd, const QString &ATitle)
{
    std::lock_guard lock(GWindowsLock);
    TWindowEndpoint *ep = LocalWindow(AWnd);
    if (!ep) {
        SetError(QStringLiteral("Only windows of this program can be renamed."));
        return false;
    }
    ep->Info.Title = ATitle;
    return !ep->Server || WriteInfo(InfoPath(ep->Folder, AWnd), ep->Info);
}

QString GetWindowText(HWND AWnd)
{
    {
        std::lock_guard lock(GWindowsLock);
        if (TWindowEndpoint *ep = LocalWindow(AWnd))
            return ep->Info.Title;
    }
    TWindowInfo info;
    return RemoteInfo(AWnd, info) ? info.Title : QString();
}

QString GetClassName(HWND AWnd)
{
    {
        std::lock_guard lock(GWindowsLock);
        if (TWindowEndpoint *ep = LocalWindow(AWnd))
            return ep->Info.Class;
    }
    TWindowInfo info;
    return RemoteInfo(AWnd, info) ? info.Class : QString();
}

qint64 GetWindowProcessId(HWND AWnd)
{
    {
        std::lock_guard lock(GWindowsLock);
        if (LocalWindow(AWnd))
            return getpid();
    }
    TWindowInfo info;
    return RemoteInfo(AWnd, info) ? info.Pid : 0;
}

QList<HWND> EnumWindows()
{
    QList<HWND> out;
    const QString folder = EndpointFolder();
    if (folder.isEmpty())
        return out;
    const QStringList names = QDir(folder).entryList({QStringLiteral("w*.info")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const HWND id = name.mid(1, name.size() - 6).toULongLong(&ok);
        if (!ok)
            continue;
        TWindowInfo info;
        if (!ReadInfo(folder + '/' + name, info))
            continue;
        if (!ProcessAlive(info.Pid, info.Start)) {
            // Left behind by a program that did not end cleanly.
            QFile::remove(folder + '/' + name);
            QFile::remove(SocketPath(folder, id));
            continue;
        }
        out.append(id);
    }
    std::sort(out.begin(), out.end());
    return out;
}

HWND FindOwnWindow(const QString &AClassName)
{
    const qint64 pid = QCoreApplication::applicationPid();
    for (HWND w : EnumWindows())
        if (GetWindowProcessId(w) == pid && GetClassName(w) == AClassName)
            return w;
    return 0;
}

HWND FindWindow(const QString &AClassName, const QString &ATitle)
{
    for (HWND w : EnumWindows()) {
        TWindowInfo info;
        if (!RemoteInfo(w, info))
            continue;
        if (!AClassName.isEmpty() && info.Class.compare(AClassName, Qt::CaseInsensitive) != 0)
            continue;
        if (!ATitle.isEmpty() && info.Title.compare(ATitle, Qt::CaseInsensitive) != 0)
            continue;
        return w;
    }
    return 0;
}

bool PostMessage(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    // A posted WM_COPYDATA would outlive the sender's bytes.
    if (AMsg == WM_COPYDATA) {
        SetError(QStringLiteral("WM_COPYDATA must be sent, not posted."));
        return false;
    }
    return Deliver(AWnd, AMsg, AWParam, ALParam, false, 5000, nullptr);
}

LRESULT SendMessageTimeout(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam, UINT AFlags,
                           int ATimeoutMs, LRESULT *AResult)
{
    (void)AFlags;
    LRESULT r = 0;
    if (!Deliver(AWnd, AMsg, AWParam, ALParam, true, ATimeoutMs, &r))
        return 0;
    if (AResult)
        *AResult = r;
    return 1;
}

LRESULT SendMessage(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    LRESULT r = 0;
    return Deliver(AWnd, AMsg, AWParam, ALParam, true, -1, &r) ? r : 0;
}

void AllowMessageBetweenPrograms(UINT AMsg)
{
    std::lock_guard lock(GAllowLock);
    GAllowed.insert(AMsg);
}

bool IsMessageAllowedBetweenPrograms(UINT AMsg)
{
    if (AMsg == WM_COPYDATA)
        return true;
    std::lock_guard lock(GAllowLock);
    return GAllowed.count(AMsg) != 0;
}

qint64 MessageSenderProcessId()
{
    return tSenderPid;
}

QString LastIPCError()
{
    return tLastError;
}

namespace vc::ipc {

QString WindowSocketPath(HWND AWnd)
{
    const QString folder = EndpointFolder();
    return folder.isEmpty() ? QString() : SocketPath(folder, AWnd);
}

} // namespace vc::ipc
