#pragma once
// The crash report every program of the suite writes: a fatal signal (segmentation fault,
// bus error, illegal instruction, arithmetic error, abort) writes "<prefix>yyyymmdd-hhnnss.txt"
// (the time, the signal, the style line, the call stack) and the same text to standard
// error, runs the program's fatal hook and ends the process with 128 + the signal number.
// Nothing the handler needs is allocated inside it; failures while writing are swallowed.
#include <QString>
#include <QStringList>

namespace vc {

using TFatalSignalHook = void (*)(int ASignal);

// APrefix: the report's path up to the time stamp (the data folder + "bugreport_" for the
// player). AOnFatal runs first inside the handler; it must be async-signal-safe.
void InstallCrashReport(const QString &APrefix, TFatalSignalHook AOnFatal = nullptr);
// The fatal hook installed; null before InstallCrashReport or without one.
TFatalSignalHook CrashReportFatalHook();
// The active style's name for the report's third line.
void SetCrashReportStyleName(const QString &AName);
// The lines of a crash report: the time, the signal, the style line, then the caller's.
QStringList CrashReportHead(int ASignal, const QString &AStyleName);
// "style name " in a 19-character field, ": " and the name.
QString CrashReportStyleLine(const QString &AStyleName);

} // namespace vc
