#include "core/crashreport.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the signal handler needs is made before a signal can come: it may not allocate.
char GReportPrefix[4096];
char GStyleLine[512];
std::atomic<bool> GInCrash{false};
std::atomic<vc::TFatalSignalHook> GOnFatal{nullptr};

void WriteAll(int AFd, const char *AText, size_t ALen)
{
    while (ALen > 0) {
        const ssize_t n = ::write(AFd, AText, ALen);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        AText += n;
        ALen -= size_t(n);
    }
}

void WriteText(int AFd, const char *AText)
{
    WriteAll(AFd, AText, std::strlen(AText));
}

const char *SignalName(int ASignal)
{
    switch (ASignal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "fatal signal";
    }
}

void FatalSignalHandler(int ASignal)
{
    if (GInCrash.exchange(true))
        _exit(128 + ASignal); // a second fault while reporting: end at once
    if (vc::TFatalSignalHook hook = GOnFatal.load())
        hook(ASignal);

    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    char path[4200];
    snprintf(path, sizeof path, "%s%s.txt", GReportPrefix, stamp);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char line[256];
    char when[64];
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
    for (int out : {fd, int(STDERR_FILENO)}) {
        if (out < 0)
            continue;
        snprintf(line, sizeof line, "date/time          : %s\n", when);
        WriteText(out, line);
        snprintf(line, sizeof line, "exception          : %s\n", SignalName(ASignal));
        WriteText(out, line);
        WriteText(out, GStyleLine);
        WriteText(out, "\ncall stack:\n");
        void *frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, out);
    }
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    _exit(128 + ASignal);
}

void CopyToBuffer(char *ABuffer, size_t ASize, const QString &AText)
{
    const QByteArray b = AText.toUtf8();
    const size_t n = std::min(ASize - 1, size_t(b.size()));
    std::memcpy(ABuffer, b.constData(), n);
    ABuffer[n] = 0;
}

} // namespace

namespace vc {

QString CrashReportStyleLine(const QString &AStyleName)
{
    return QString::asprintf("%-19s", "style name ") + QStringLiteral(": ") + AStyleName;
}

QStringList CrashReportHead(int ASignal, const QString &AStyleName)
{
    return {QStringLiteral("date/time          : ") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("exception          : ") + QString::fromLatin1(SignalName(ASignal)),
            CrashReportStyleLine(AStyleName)};
}

void SetCrashReportStyleName(const QString &AName)
{
    CopyToBuffer(GStyleLine, sizeof GStyleLine, CrashReportStyleLine(AName) + u'\n');
}

TFatalSignalHook CrashReportFatalHook() { return GOnFatal.load(); }

void InstallCrashReport(const QString &APrefix, TFatalSignalHook AOnFatal)
{
    CopyToBuffer(GReportPrefix, sizeof GReportPrefix, APrefix);
    SetCrashReportStyleName(QString());
    GOnFatal = AOnFatal;
    // The unwinder is loaded now: loading it inside the handler could allocate.
    void *frames[2];
    backtrace(frames, 2);

    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr); // a stack overflow still gets its report
    struct sigaction sa{};
    sa.sa_handler = FatalSignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(sig, &sa, nullptr);
}

} // namespace vc
