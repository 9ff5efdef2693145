/*
 * Provides small background jobs built on TSuThread, plus a per-thread sleep inhibitor and a
 * forced process exit. The inhibitor is a logind file descriptor kept in thread-local state, so
 * taking and releasing it must happen on the same thread. TNoSleepThread asks for it periodically
 * and gives it up as its loop ends. One global instance of that thread, guarded by a mutex, is
 * replaced or stopped through StartNoSleepThread and StopNoSleepThread.
 */
#include "core/suthreadutils.h"

#include "platform/winapi/shell.h"
#include "platform/winapi/thread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------- recycle bin

TDeleteFileToRecycleBinThrd::TDeleteFileToRecycleBinThrd(const QString &AFileName)
    : TSuThread(true), FFileName(AFileName)
{
}

void TDeleteFileToRecycleBinThrd::Execute()
{
    SetThreadName(QStringLiteral("DeleteWorkerThread"));
    const QFileInfo info(FFileName);
    // exists() follows links, so a link whose target is gone counts as missing; the isSymLink test
    // still lets it go to the trash.
    if (FFileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
        FResult = ENOENT;
        return;
    }
    // MoveToTrash answers just yes or no. Clearing errno first keeps an older error from being
    // reported as its cause, and EIO stands in when none was set, so a failure is not mistaken for
    // 0.
    errno = 0;
    if (vc::MoveToTrash(FFileName))
        FResult = 0;
    else
        FResult = errno != 0 ? errno : EIO;
}

// ---------------------------------------------------------------- execution state

namespace {

// The inhibitor lock of one thread: logind keeps it while the descriptor is open.
struct TThreadExecutionState
{
    QDBusUnixFileDescriptor Lock;
    EXECUTION_STATE State = 0;
    bool Warned = false;
};

// Destroyed when its thread ends, which closes the descriptor and so releases the lock.
thread_local TThreadExecutionState tExecutionState;

bool TakeInhibitorLock(const QDBusConnection &ABus, TThreadExecutionState &AState)
{
    QString error;
    if (!ABus.isConnected()) {
        error = QStringLiteral("the system message bus is not available");
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("idle:sleep") << QStringLiteral("Vellacast")
             << QStringLiteral("Keeping the station on air") << QStringLiteral("block");
        QDBusConnection bus(ABus);
        // Blocks for up to 10 seconds, and a TNoSleepThread being stopped meanwhile has to finish
        // this call first.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            if (fd.isValid()) {
                AState.Lock = fd;
                return true;
            }
            error = QStringLiteral("the answer carried no lock");
        } else {
            error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        }
    }
    if (!AState.Warned) {
        AState.Warned = true;
        qWarning("Keep-awake: the system refused the inhibitor lock (%s); the computer may sleep.",
                 qUtf8Printable(error));
    }
    return false;
}

} // namespace

namespace vc {

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags, const QDBusConnection &ABus)
{
    TThreadExecutionState &st = tExecutionState;
    // ES_CONTINUOUS is always included, so a previous state is not confused with the 0 of a
    // refusal. A first call with 0x80000041 answers 0x80000000 and stores 0x41; the next call
    // answers 0x80000041.
    const EXECUTION_STATE previous = st.State | ES_CONTINUOUS;
    if (!(esFlags & ES_CONTINUOUS))
        return previous; // a one-off request: what is held stays held
    const EXECUTION_STATE wanted = esFlags & ~ES_CONTINUOUS;
    // A request for the display alone also ends here: it is remembered, but any lock held is
    // dropped.
    if (!(wanted & (ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED))) {
        st.Lock = QDBusUnixFileDescriptor();
        st.State = wanted;
        return previous;
    }
    // A lock already held is kept without asking the bus again. After a refusal the state stays
    // unchanged, and the next call tries anew.
    if (!st.Lock.isValid() && !TakeInhibitorLock(ABus, st))
        return 0;
    st.State = wanted;
    return previous;
}

} // namespace vc

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags)
{
    return vc::SetThreadExecutionState(esFlags, QDBusConnection::systemBus());
}

// ---------------------------------------------------------------- keep-awake thread

TNoSleepThread::TNoSleepThread(int APeriodSec) : TSuThread(true), FPeriodSec(APeriodSec)
{
}

TNoSleepThread::~TNoSleepThread()
{
    // Must happen here, while FEvent still exists, because Execute waits on it. Stopping twice is
    // harmless, as the second WaitFor finds the thread joined.
    Stop();
}

void TNoSleepThread::Stop()
{
    Terminate(); // also signals the event
    WaitFor();
}

void TNoSleepThread::Execute()
{
    SetThreadName(QStringLiteral("NoSleepThread"));
    // Multiplied in 64 bits, since 3000000 seconds would overflow an int; the result is then cut
    // to 2147483647 ms.
    const int periodMs = static_cast<int>(std::clamp<qint64>(qint64(FPeriodSec) * 1000, 0, INT32_MAX));
    while (!Terminated()) {
        // The wait comes first, so the first request is made one full period after the start. The
        // event remembers a Stop that arrives before the wait.
        FEvent.WaitFor(periodMs);
        if (Terminated())
            break;
        SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS);
    }
    SetThreadExecutionState(ES_CONTINUOUS);
}

namespace {
std::mutex gNoSleepLock;
std::unique_ptr<TNoSleepThread> gNoSleepThread;
} // namespace

void StartNoSleepThread(int AMinutes)
{
    std::lock_guard<std::mutex> g(gNoSleepLock);
    // Joins the old thread before the new one is made. If Start then throws, the new object is
    // freed and no keep-awake thread remains.
    gNoSleepThread.reset();
    auto thread = std::make_unique<TNoSleepThread>(static_cast<int>(std::clamp<qint64>(qint64(AMinutes) * 60, 0, INT32_MAX / 1000)));
    thread->Start();
    gNoSleepThread = std::move(thread);
}

void StopNoSleepThread()
{
    std::lock_guard<std::mutex> g(gNoSleepLock);
    gNoSleepThread.reset();
}

// ---------------------------------------------------------------- forced exit

void StartForcedExitTimer(int ADelayMs)
{
    try {
        std::thread([ADelayMs] {
            SetThreadName(QStringLiteral("ForcedExit"));
            std::this_thread::sleep_for(std::chrono::milliseconds(ADelayMs));
            std::fprintf(stderr, "Shutdown did not finish within %d ms; ending the process (exit code %d).\n",
                         ADelayMs, FORCED_EXIT_CODE);
            std::fflush(stderr);
            // Skips static destructors and exit handlers, since one of those may be what hangs.
            std::_Exit(FORCED_EXIT_CODE);
        }).detach();
    } catch (const std::system_error &e) {
        qWarning("The forced-exit guard could not be started (%s).", e.what());
    }
}
