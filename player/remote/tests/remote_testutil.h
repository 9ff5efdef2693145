#pragma once
// Real HTTP requests by curl against the remote-control server, the main thread turning
// its event loop meanwhile (the server hands player work to it).
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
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

inline int FreePort()
{
    return 20000 + int(getpid() % 20000);
}

} // namespace remotetest
