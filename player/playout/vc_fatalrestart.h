#pragma once
// The restart after a fatal error. When the player runs out of memory or resources, or
// meets an access violation or an invalid pointer, and its watchdog is on, it says why,
// answers the watchdog's next ping with 0 and ends, so the watchdog starts it again.
//
// The crash layer of the program's start-up calls these:
//   vc::InstallFatalRestart();               // once, early: the uncaught-exception hook
//   vc::OnFatalSignal(sig);                  // from its fatal-signal handler, before its report
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>

// What the main window answers the watchdog's ping with: 1 alive, 0 restart me.
extern std::atomic<int32_t> WatchdogAlive;

namespace vc {

enum class TFatalErrorKind { feOther, feAccessViolation, feOutOfMemory, feOutOfResources, feInvalidPointer };

// The exit code of a process that ends to be restarted.
constexpr int FatalRestartExitCode = 3;

// The kind of an exception (bad_alloc: out of memory; a system error for memory: out of
// memory; for descriptors, processes or threads: out of resources).
TFatalErrorKind ClassifyFatalException(std::exception_ptr AException);

// For the four fatal kinds: writes AMessage to the main log and standard error; with the
// watchdog on also sets WatchdogAlive to 0, writes "Program will be restarted because of
// fatal error." and sets AHandled (the process is to end without a crash report);
// otherwise clears AHandled. Any other kind leaves everything as it was.
void FatalExceptionHandler(TFatalErrorKind AKind, const QString &AMessage, bool &AHandled);

// Sets the uncaught-exception hook: a fatal kind handled above ends the process with
// FatalRestartExitCode; anything else goes on to the hook that was set before (the crash
// layer's report), or aborts. Also puts aside the memory the out-of-memory path needs.
void InstallFatalRestart();
bool FatalRestartInstalled();

// From a fatal signal's handler (async-signal-safe): marks the player as no longer alive.
// Nothing runs on after such a signal, so no report is written here: the crash layer
// writes its own and ends the process.
void OnFatalSignal(int ASignal) noexcept;

} // namespace vc
