#pragma once
// Waiting on another process of a test: whether it has taken over a signal yet, read from
// its /proc status, so a test sends SIGTERM only once the program handles it.
#include <QFile>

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

} // namespace vctest
