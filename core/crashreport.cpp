#include "core/crashreport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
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

// A new report file "<prefix>yyyymmdd-hhnnss.txt"; its path in APath. -1 when it cannot be made.
int OpenReport(char *APath, size_t ASize)
{
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    snprintf(APath, ASize, "%s%s.txt", GReportPrefix, stamp);
    return ::open(APath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// The report's head: the time, the exception, the style line, then the stack's heading.
void WriteReportHead(int AFd, const char *AException, const char *AStackHeading)
{
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char when[64];
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
    char line[320];
    snprintf(line, sizeof line, "date/time          : %s\n", when);
    WriteText(AFd, line);
    snprintf(line, sizeof line, "exception          : %s\n", AException);
    WriteText(AFd, line);
    WriteText(AFd, GStyleLine);
    snprintf(line, sizeof line, "\n%s:\n", AStackHeading);
    WriteText(AFd, line);
}

void FatalSignalHandler(int ASignal)
{
    if (GInCrash.exchange(true))
        _exit(128 + ASignal); // a second fault while reporting: end at once
    if (vc::TFatalSignalHook hook = GOnFatal.load())
        hook(ASignal);

    char path[4200];
    const int fd = OpenReport(path, sizeof path);
    for (int out : {fd, int(STDERR_FILENO)}) {
        if (out < 0)
            continue;
        WriteReportHead(out, SignalName(ASignal), "call stack");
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


// ---- freeze check ----------------------------------------------------------------------------
// The main thread's event loop stamps GBeat; the watchdog thread compares it with the bound.
// Only plain atomics and fixed buffers: the watchdog thread is never joined and may still run
// while the process ends.
std::atomic<bool> GFreezeStarted{false};
std::atomic<bool> GFreezePaused{false};
std::atomic<int> GFreezeMs{60000};
std::atomic<int64_t> GBeat{0};
pthread_t GMainThread;
// The stack sampler: the watchdog sends the signal to the main thread, whose handler writes its
// own call stack to GStackFd and sets GStackDone.
std::atomic<int> GStackFd{-1};
std::atomic<bool> GStackDone{false};

int64_t NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int StackSignal()
{
    return SIGRTMIN + 4;
}

void StackSignalHandler(int)
{
    const int saved = errno;
    const int fd = GStackFd.load();
    if (fd >= 0) {
        void *frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, fd);
    }
    GStackDone = true;
    errno = saved;
}

void WriteFreezeReport(int AFreezeMs)
{
    char path[4200];
    const int fd = OpenReport(path, sizeof path);
    if (fd < 0)
        return;
    char exception[128];
    snprintf(exception, sizeof exception, "freeze (the main thread has not answered for %d s)", AFreezeMs / 1000);
    WriteReportHead(fd, exception, "main thread call stack");
    GStackDone = false;
    GStackFd = fd;
    if (pthread_kill(GMainThread, StackSignal()) == 0)
        for (int i = 0; i < 200 && !GStackDone; ++i)
            usleep(10000);
    GStackFd = -1;
    if (!GStackDone)
        WriteText(fd, "(the main thread did not give its call stack)\n");
    fsync(fd);
    ::close(fd);
    char told[4400];
    snprintf(told, sizeof told, "Freeze: the main thread has not answered for %d s; report %s\n", AFreezeMs / 1000, path);
    WriteText(STDERR_FILENO, told);
}

void FreezeWatch()
{
    int64_t reportedBeat = -1;
    for (;;) {
        const int bound = GFreezeMs.load();
        usleep(useconds_t(std::clamp(bound / 4, 20, 1000)) * 1000);
        if (GFreezePaused || GInCrash)
            continue;
        const int64_t beat = GBeat.load();
        // One report per freeze: the next comes only after the loop ran again.
        if (NowMs() - beat > bound && beat != reportedBeat) {
            reportedBeat = beat;
            WriteFreezeReport(bound);
        }
    }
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
    if (QCoreApplication::instance())
        InstallFreezeCheck();
}

void InstallFreezeCheck(int AFreezeMs)
{
    static QPointer<QTimer> beat;
    GFreezeMs = std::max(AFreezeMs, 100);
    GBeat = NowMs();
    if (GFreezeStarted.exchange(true)) {
        if (beat)
            beat->setInterval(std::clamp(AFreezeMs / 8, 10, 1000));
        return;
    }
    GMainThread = pthread_self();
    struct sigaction sa{};
    sa.sa_handler = StackSignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // a blocked call the sample interrupts goes on
    sigaction(StackSignal(), &sa, nullptr);
    // The stamp rides on the main thread's event loop: a modal box's loop stamps it too.
    beat = new QTimer(QCoreApplication::instance());
    beat->setInterval(std::clamp(AFreezeMs / 8, 10, 1000));
    QObject::connect(beat, &QTimer::timeout, [] { GBeat = NowMs(); });
    beat->start();
    // After the loop has ended the program tears down without one.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { PauseFreezeCheck(); });
    std::thread(FreezeWatch).detach();
}

void PauseFreezeCheck()
{
    GFreezePaused = true;
}

void ResumeFreezeCheck()
{
    GBeat = NowMs();
    GFreezePaused = false;
}

} // namespace vc
