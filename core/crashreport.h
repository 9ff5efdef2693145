#pragma once
// The crash report every program of the suite writes: a fatal signal (segmentation fault,
// bus error, illegal instruction, arithmetic error, abort) writes "<prefix>yyyymmdd-hhnnss.txt"
// (the time, the signal, the style line, the call stack) and the same text to standard
// error, runs the program's fatal hook and ends the process with 128 + the signal number.
// Nothing the handler needs is allocated inside it; failures while writing are swallowed.
//
// It also watches for a frozen main thread: when the main thread's event loop has not run for
// the freeze bound (60 s), a watchdog thread writes the same kind of report, with the main
// thread's call stack, and the program goes on (the player's guard restarts a hung player).
// The check is paused where no event loop runs by design (headless runs, waits on another
// program) and resumed afterwards.
#include <QString>
#include <QStringList>

namespace vc {

using TFatalSignalHook = void (*)(int ASignal);

// APrefix: the report's path up to the time stamp (the data folder + "bugreport_" for the
// player). AOnFatal runs first inside the handler; it must be async-signal-safe.
void InstallCrashReport(const QString &APrefix, TFatalSignalHook AOnFatal = nullptr);
// Starts the freeze check on the calling (main) thread with the bound AFreezeMs, or changes
// the bound of a running one. InstallCrashReport starts it with the default bound when an
// application object exists; the check needs the main thread's event loop.
void InstallFreezeCheck(int AFreezeMs = 60000);
// Pause and resume: a paused check reports nothing; resuming starts the bound anew.
void PauseFreezeCheck();
void ResumeFreezeCheck();
// The active style's name for the report's third line.
void SetCrashReportStyleName(const QString &AName);
// The lines of a crash report: the time, the signal, the style line, then the caller's.
QStringList CrashReportHead(int ASignal, const QString &AStyleName);
// "style name " in a 19-character field, ": " and the name.
QString CrashReportStyleLine(const QString &AStyleName);

} // namespace vc
