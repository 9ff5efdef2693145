#pragma once
// Running a program of the suite from a test: offscreen, on a data folder of its own, and
// whether it has taken over a signal yet (read from its /proc status), so a test sends
// SIGTERM only once the program handles it.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

namespace vctest {

inline bool catchesSignal(qint64 APid, int ASignal = SIGTERM)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (ASignal - 1)) & 1;
    return false;
}

// Starts AProgram with AArgs offscreen, its data folder under AHome; its output goes to
// the test's.
inline void startOffscreen(QProcess &AProcess, const QString &AProgram, const QStringList &AArgs,
                           const QString &AHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), AHome + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    AProcess.setProcessEnvironment(env);
    AProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    AProcess.start(AProgram, AArgs);
}

} // namespace vctest
