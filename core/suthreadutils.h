#pragma once
// Ready-made small threads: moving a file to the trash, keeping the computer awake, and
// the forced exit that guards a hanging shutdown.
#include "core/suthread.h"

#include <QString>

#include <cstdint>

class QDBusConnection;

// Moves one file to the desktop's trash on a worker ("DeleteWorkerThread"), silently.
// Made suspended; the caller starts it, waits for it, reads Result and deletes it.
class TDeleteFileToRecycleBinThrd : public TSuThread
{
public:
    explicit TDeleteFileToRecycleBinThrd(const QString &AFileName);
    // 0 when the file went to the trash, else the error number (ENOENT when missing).
    int Result() const { return FResult.load(); }

protected:
    void Execute() override;

private:
    const QString FFileName;
    std::atomic<int> FResult{-1};
};

// Execution-state flags.
using EXECUTION_STATE = uint32_t;
constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_AWAYMODE_REQUIRED = 0x00000040;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;

// Tells the system what the calling thread needs. With ES_CONTINUOUS and
// ES_SYSTEM_REQUIRED or ES_AWAYMODE_REQUIRED the thread takes a logind inhibitor lock
// ("idle:sleep", block) that it holds until it calls again with ES_CONTINUOUS alone or
// ends; the lock is a file descriptor, so it also ends with the process. Answers the
// previous state, or 0 when the system refused (reported once per thread on the error
// output). The overload without a bus uses the system bus.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags);
namespace vc {
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags, const QDBusConnection &ABus);
}

// Keeps the computer awake while it runs: every APeriodSec seconds it asks again for the
// system-required and away-mode state. Made suspended.
class TNoSleepThread : public TSuThread
{
public:
    explicit TNoSleepThread(int APeriodSec);
    ~TNoSleepThread() override;
    // Ends the thread at once (the wait is cut short) and waits for it.
    void Stop();

protected:
    void Execute() override;
    void TerminatedSet() override { FEvent.SetEvent(); }

private:
    const int FPeriodSec;
    TEvent FEvent{false, false};
};

// Replaces the process's keep-awake thread by one with a period of AMinutes minutes.
void StartNoSleepThread(int AMinutes);
// Stops and frees the keep-awake thread when one runs.
void StopNoSleepThread();

// The exit code of a forced exit: not 0, so a watchdog sees the shutdown failed.
constexpr int FORCED_EXIT_CODE = 124;
// Ends the process with FORCED_EXIT_CODE after ADelayMs unless it has ended by then; a
// guard against a shutdown that hangs, started when the main window closes.
void StartForcedExitTimer(int ADelayMs = 25000);
