#pragma once
// Real HTTP requests by curl against the remote-control server, the main thread turning
// its event loop meanwhile (the server hands player work to it).
#include "core/playerini.h"
#include "player/remote/vc_remote.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remotetest {

struct TReply
{
    int Status = 0;
    QByteArray Headers;
    QByteArray Body;
};

// Runs a program while the main thread keeps serving the server's hand-overs.
inline QByteArray RunTool(const QString &AProgram, const QStringList &AArgs, int *AExit = nullptr)
{
    QProcess p;
    p.start(AProgram, AArgs);
    p.closeWriteChannel();
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        p.waitForFinished(5);
    }
    if (AExit)
        *AExit = p.exitCode();
    return p.readAllStandardOutput();
}

// Debian's Python, where mutagen is installed.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

inline TReply Curl(const QString &AUrl, const QStringList &AExtra = {})
{
    const QByteArray out = RunTool(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-k"),
                                                                        QStringLiteral("-i"), QStringLiteral("--http1.1")} +
                                                               AExtra + QStringList{AUrl});
    TReply r;
    const qsizetype split = out.indexOf("\r\n\r\n");
    r.Headers = out.left(split);
    r.Body = split < 0 ? QByteArray() : out.mid(split + 4);
    const QList<QByteArray> first = r.Headers.split('\n').value(0).split(' ');
    r.Status = first.value(1).toInt();
    return r;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline long ProcessStatusKiB(const char *AKey)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(AKey))
            return line.mid(qsizetype(qstrlen(AKey))).trimmed().split(' ').value(0).toLong();
    return 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VC_REMOTE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VC_REMOTE_TEST_SANITIZED 1
#endif
#endif

#ifdef VC_REMOTE_TEST_SANITIZED
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*AMalloc)(const volatile void *, size_t),
                                              void (*AFree)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *APtr);
int __sanitizer_get_ownership(const volatile void *APtr);
}
#endif

// How far this process's memory rose above where it stood at construction, in KiB, at
// its highest. Normally the resident peak. Under the address or thread sanitizer the
// resident size also carries the sanitizer's shadow and its quarantine of freed blocks,
// many times what the code holds, so there it is the live heap's own peak, counted by
// the sanitizer's allocation hooks.
class TPeakGrowth
{
public:
    TPeakGrowth()
    {
#ifdef VC_REMOTE_TEST_SANITIZED
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        FHooked = installed;
        Live() = 0;
        Peak() = 0;
#endif
        if (!FHooked)
            FBefore = ProcessStatusKiB("VmHWM:");
    }
    long KiB() const
    {
        if (FHooked)
            return long(Peak().load() / 1024);
        return ProcessStatusKiB("VmHWM:") - FBefore;
    }

private:
    bool FHooked = false;
    long FBefore = 0;
    static std::atomic<long long> &Live()
    {
        static std::atomic<long long> v{0};
        return v;
    }
    static std::atomic<long long> &Peak()
    {
        static std::atomic<long long> v{0};
        return v;
    }
#ifdef VC_REMOTE_TEST_SANITIZED
    static void OnMalloc(const volatile void *, size_t ASize)
    {
        const long long now = Live() += (long long)ASize;
        long long peak = Peak().load();
        while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
        }
    }
    static void OnFree(const volatile void *APtr)
    {
        if (APtr && __sanitizer_get_ownership(APtr))
            Live() -= (long long)__sanitizer_get_allocated_size(APtr);
    }
#endif
};

// A port nobody listens on now (the system's pick), so parallel runs do not collide.
inline int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// True when xmllint reads the document without complaint.
inline bool WellFormed(const QByteArray &ADocument)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("d.xml")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ADocument);
    f.close();
    int exitCode = -1;
    RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), f.fileName()}, &exitCode);
    return exitCode == 0;
}

// A server for the tests on a port of its own, local only, password "pw".
struct TRemoteClient
{
    TPlayerIni Ini;
    vc::TRemoteControl Remote;

    void Start(vc::IRemoteHost *AHost)
    {
        Ini.RemotePassword = QStringLiteral("pw");
        Ini.RemotePort = FreePort();
        Ini.RemoteLocalhostOnly = true;
        Remote.SetHost(AHost);
        Remote.Start(Ini);
    }
    TReply Ask(const QString &AQuery) const
    {
        return Curl(QStringLiteral("http://127.0.0.1:%1/?pass=pw&%2").arg(Ini.RemotePort).arg(AQuery));
    }
};

} // namespace remotetest
