/*
 * Turns an uncaught exception into either a watchdog restart or the previous crash path. The
 * terminate hook classifies the exception in flight, hands fatal kinds to FatalExceptionHandler
 * and exits with the restart code if that reports them handled. Otherwise control passes to the
 * hook saved at installation, then to abort. WatchdogAlive is the state shared with the ping's
 * answer; the fatal-signal path touches nothing else.
 */
#include "player/playout/vc_fatalrestart.h"

#include "core/log.h"
#include "core/mainthread.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/reporting.h"
#include "player/playout/playerservices.h"

#include <QDateTime>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

std::atomic<int32_t> WatchdogAlive{1};

namespace {

// Room to write the lines once memory has run out.
constexpr size_t kReserveBytes = 1 << 20;
char *GReserve = nullptr;
std::terminate_handler GPrevious = nullptr;

void ReleaseReserve()
{
    delete[] GReserve;
    GReserve = nullptr;
}

// Written at once: the process may end right after, so nothing may wait in a queue.
void WriteFatalLine(const QString &AText)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(vc::FormatLogLine(AText, QDateTime::currentDateTime())));
    std::fflush(stderr);
    // Off the main thread the line goes to standard error only.
    if (IsMainThread())
        if (vc::IMainLogService *log = vc::MainLogService())
            log->WriteMainLog(AText, rkError);
}

[[noreturn]] void OnUncaughtException()
{
    const std::exception_ptr e = std::current_exception();
    const vc::TFatalErrorKind kind = vc::ClassifyFatalException(e);
    // Must come before the message text and log lines are built, since those allocate.
    if (kind == vc::TFatalErrorKind::feOutOfMemory)
        ReleaseReserve();
    bool handled = false;
    if (kind != vc::TFatalErrorKind::feOther) {
        QString text;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            text = QString::fromUtf8(x.what());
        } catch (...) {
        }
        vc::FatalExceptionHandler(kind, text, handled);
    }
    // _Exit runs no destructors or atexit handlers, which could fail again in this state.
    if (handled)
        std::_Exit(vc::FatalRestartExitCode);
    if (GPrevious)
        GPrevious();
    std::abort();
}

} // namespace

namespace vc {

TFatalErrorKind ClassifyFatalException(std::exception_ptr AException)
{
    // terminate can run with no exception in flight, and rethrowing a null pointer is undefined.
    if (!AException)
        return TFatalErrorKind::feOther;
    try {
        std::rethrow_exception(AException);
    } catch (const std::bad_alloc &) {
        return TFatalErrorKind::feOutOfMemory;
    } catch (const std::system_error &x) {
        // Values are errno numbers only in these two categories; a 12 from another category is not
        // ENOMEM.
        if (x.code().category() != std::generic_category() && x.code().category() != std::system_category())
            return TFatalErrorKind::feOther;
        switch (x.code().value()) {
        case ENOMEM:
            return TFatalErrorKind::feOutOfMemory;
        case EMFILE:
        case ENFILE:
        // std::thread reports EAGAIN when it cannot start a thread.
        case EAGAIN:
            return TFatalErrorKind::feOutOfResources;
        default:
            return TFatalErrorKind::feOther;
        }
    } catch (...) {
        return TFatalErrorKind::feOther;
    }
}

void FatalExceptionHandler(TFatalErrorKind AKind, const QString &AMessage, bool &AHandled)
{
    if (AKind == TFatalErrorKind::feOther)
        return;
    WriteFatalLine(AMessage);
    // Settings not loaded yet count as watchdog off.
    const TSystemIni *sys = SystemIni();
    if (sys && sys->IsWatchdog) {
        WatchdogAlive.store(0);
        WriteFatalLine(QStringLiteral("Program will be restarted because of fatal error."));
        AHandled = true;
    } else {
        AHandled = false;
    }
}

void InstallFatalRestart()
{
    if (!GReserve)
        GReserve = new char[kReserveBytes];
    const std::terminate_handler prev = std::set_terminate(&OnUncaughtException);
    // On a repeated call prev is this hook itself; saving it would make the hook call itself
    // endlessly.
    if (prev != &OnUncaughtException)
        GPrevious = prev;
}

bool FatalRestartInstalled() { return std::get_terminate() == &OnUncaughtException; }

void OnFatalSignal(int) noexcept
{
    WatchdogAlive.store(0);
}

} // namespace vc
