#pragma once
// The player's start-up before any window exists: the start-up log, the one-instance lock
// on the data folder, the start-up delay, the crash layer, the sound-card question and the
// tag library's set-up. Everything here runs on the main thread.
//
//   vc::InstallCrashLayer();
//   WriteStartupLog("Starting up");
//   if (!RunStartupChecks()) return 0;   // another player runs on this data folder
//   CheckSoundCard();
//   ... windows, event loop ...
//   ReleaseInstanceLock();
#include "core/crashreport.h" // SetCrashReportStyleName, CrashReportHead
#include "data/tags_init.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Lines of "startup.log" in the data folder, "[seconds since the first line] text"; the
// first line creates the file. After CloseStartupLog every line is dropped.
void InstallStartupLog();
void CloseStartupLog();

// The start-up routines in order; false when another player holds the data folder and
// this one must end now.
bool RunStartupChecks();
// True when this process must end because another player holds the lock on "~tmp".
bool CheckSingleInstance();
// Lets go of the lock (the file stays).
void ReleaseInstanceLock();
// The "--delay=" wait.
void ApplyStartupDelay();
void CheckSoundCard();
void InitDefaultInputDevice();

namespace vc {

// The seconds of the first "--delay=" argument (0 when absent or not a number).
int StartupDelaySeconds(const QStringList &AArguments);

// The window of the running player whose executable is AExecutable: a "TForm1" window whose
// process runs that file. 0 when there is none.
uint64_t FindRunningPlayerWindow(const QString &AExecutable);

// A fatal signal (segmentation fault, bus error, illegal instruction, arithmetic error,
// abort) writes "bugreport_yyyymmdd-hhnnss.txt" to the data folder, runs the fatal-error
// hook and ends the process with 128 + the signal number; nothing else runs on. Also the
// uncaught-exception hook. With "checkleaks" in the data folder a leak-checking build
// writes its leak report to "leakreport_yyyymmdd-hhnnss.txt".
void InstallCrashLayer();
} // namespace vc
