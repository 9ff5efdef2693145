#pragma once
// A private X server (Xvfb) for tests that need a real display, and xdotool to type on it.
//
//   vctest::TXvfb x;
//   if (!x.Start()) GTEST_SKIP() << x.Error;
//   x.Xdotool({"key", "alt+p"});
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <unistd.h>

namespace vctest {

class TXvfb
{
public:
    ~TXvfb() { Stop(); }

    // Starts Xvfb on a free display number; false with Error set when it cannot.
    bool Start(const QString &AScreen = QStringLiteral("640x480x24"))
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            Error = QStringLiteral("Xvfb is not installed (scripts/install-deps)");
            return false;
        }
        const int first = 200 + int(getpid() % 500);
        for (int n = first; n < first + 40; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            FServer.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp"), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), AScreen});
            if (!FServer.waitForStarted(5000))
                continue;
            // Ready once its socket is there; it ends at once when another server won the number.
            for (int i = 0; i < 100 && FServer.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    Display = QStringLiteral(":%1").arg(n);
                    return true;
                }
                QThread::msleep(50);
            }
            Stop();
        }
        Error = QStringLiteral("no display number was free for Xvfb");
        return false;
    }

    void Stop()
    {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.terminate();
            if (!FServer.waitForFinished(5000)) {
                FServer.kill();
                FServer.waitForFinished(2000);
            }
        }
        Display.clear();
    }

    // Runs xdotool on this display; its exit code, -1 when it did not run.
    int Xdotool(const QStringList &AArgs) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), Display);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("xdotool"), AArgs);
        if (!p.waitForStarted(5000))
            return -1;
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString Display;
    QString Error;

private:
    QProcess FServer;
};

} // namespace vctest
