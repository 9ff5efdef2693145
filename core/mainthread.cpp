/*
 * Runs a callable on the thread that owns the Qt application object by posting it to that object.
 * The three entry points first ask IsMainThread and, if already there, run the callable directly.
 * Elsewhere they differ in how they wait: until it has run, until it has run or a stop is
 * signalled, or not at all. Waiting callers get the callable's exception rethrown. A separate
 * process-wide flag records that shutdown has begun.
 */
#include "core/mainthread.h"

#include "core/exception.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

QCoreApplication *RequireApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        throw Exception(QStringLiteral("There is no main thread to hand the work to: the application object does not exist."));
    return app;
}

std::atomic<bool> GProgramClosing{false};

} // namespace

void SetProgramClosing()
{
    GProgramClosing.store(true);
}

bool ProgramClosing()
{
    return GProgramClosing.load();
}

bool IsMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    // On Linux the first thread's id equals the process id.
    return gettid() == getpid();
}

void RunInMainThread(const std::function<void()> &AProc)
{
    // A blocking queued call to one's own thread would deadlock, so the work runs here.
    if (IsMainThread()) {
        AProc();
        return;
    }
    QCoreApplication *app = RequireApplication();
    // Capturing locals by reference works because the blocking connection keeps this frame alive
    // until the lambda has run. The exception travels in error, as it must not unwind through the
    // event loop.
    std::exception_ptr error;
    const bool ok = QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                AProc();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
    if (error)
        std::rethrow_exception(error);
}

bool RunInMainThreadUnless(const std::function<void()> &AProc, const std::function<bool()> &AStop)
{
    if (IsMainThread()) {
        AProc();
        return true;
    }
    QCoreApplication *app = RequireApplication();
    // Shared with the queued call, which may run after this function has given up.
    struct TCall {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool Abandoned = false;
        std::exception_ptr Error;
        const std::function<void()> *Proc = nullptr;
    };
    auto call = std::make_shared<TCall>();
    // Points at the caller's function, which may be gone once this call returns; the lambda reads
    // it only after finding Abandoned false.
    call->Proc = &AProc;
    const bool ok = QMetaObject::invokeMethod(
        app,
        [call] {
            // Held while the work runs, so the caller cannot give up half-way through it.
            std::lock_guard lock(call->Lock);
            if (call->Abandoned)
                return;
            try {
                (*call->Proc)();
            } catch (...) {
                call->Error = std::current_exception();
            }
            call->Finished = true;
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
    // AStop is asked with the lock held, so giving up and starting the work exclude each other.
    // Only wait_for releases the lock and lets the queued call in; its 5 ms limit brings AStop
    // round again.
    std::unique_lock lock(call->Lock);
    while (!call->Finished) {
        if (AStop()) {
            call->Abandoned = true;
            return false;
        }
        call->Done.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (call->Error)
        std::rethrow_exception(call->Error);
    return true;
}

void QueueInMainThread(std::function<void()> AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    QCoreApplication *app = RequireApplication();
    const bool ok = QMetaObject::invokeMethod(
        app,
        [proc = std::move(AProc)] {
            // No caller is left to receive an exception, so it is reported here and goes no
            // further.
            try {
                proc();
            } catch (...) {
                qCritical("Unhandled exception in work queued for the main thread: %s",
                          qUtf8Printable(DescribeException(std::current_exception())));
            }
        },
        Qt::QueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
}
