/*
 * Names the calling thread, reads that name back and gives its kernel id.
 */
#include "platform/winapi/thread.h"

#include <QByteArray>

#include <pthread.h>
#include <unistd.h>

void SetThreadName(const QString &AName)
{
    // The kernel keeps 15 bytes and a terminator.
    QByteArray name = AName.toUtf8();
    if (name.size() > 15) {
        // name[15] is the first byte dropped. If it continues a character, the cut moves back:
        // eight two-byte letters are cut at 14.
        qsizetype n = 15;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
        name.truncate(n);
    }
    pthread_setname_np(pthread_self(), name.constData());
}

QString GetThreadName()
{
    char buf[32] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0)
        return QString();
    return QString::fromUtf8(buf);
}

uint32_t GetCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}
