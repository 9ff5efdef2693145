#pragma once
// vellacast_guard: keeps the player running (watch mode) and restarts it on the player's
// request (the "--restart..." modes). No window, no settings, no log file: everything comes
// from the command line; its texts go to standard error and the system log. The player
// names its data folder in VELLACAST_DATA_FOLDER; there the guard leaves the report of a
// player that keeps ending at its start ("watchdog_report.txt"), which the next start shows.
#include "core/watchdogping.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vc::guard {

// The ping the player answers with its alive flag (core/watchdogping.h).
constexpr UINT WM_WATCHDOG_PING = kWatchdogPing;
constexpr int PingIntervalMs = 1500;
constexpr int PingTimeoutMs = 1000;
// Unanswered pings in a row before the player counts as hung (the 21st restarts it).
constexpr int MaxFailures = 20;
// After a restart: the new player's window is waited for, then the guard lets it settle.
constexpr int NewPlayerWindowWaitMs = 20000;
constexpr int NewPlayerSettleMs = 20000;
// How long an ended player may take to be gone before a new one may start.
constexpr int PlayerEndWaitMs = 10000;
constexpr int RestartGraceMs = 2000;
constexpr int RestartWaitMs = 10000;
// A player the guard started that ends (or has to be restarted) this soon, without having
// written "All done" to its start-up log, failed to start. One that got there played: its
// end is a crash or a kill, restarted at once.
constexpr int FailedStartMs = 60000;
// After this many failed starts in a row the guard waits before the next start: 30 s,
// doubled for each further one, at most 5 minutes.
constexpr int FailedStartsBeforeBackOff = 3;
constexpr int BackOffFirstMs = 30000;
constexpr int BackOffMaxMs = 300000;

// The environment variable with the player's data folder, and the report's file there.
inline constexpr char DataFolderVariable[] = "VELLACAST_DATA_FOLDER";
inline constexpr char ReportFileName[] = "watchdog_report.txt";
// The player's start-up log in its data folder; its last line at a finished start.
inline constexpr char StartupLogName[] = "startup.log";
inline constexpr char StartupDoneLine[] = "All done";

// Where a start-up log stood when a player was started.
struct TLogMark
{
    qint64 Size = 0;
    quint64 Inode = 0;
};
TLogMark MarkStartupLog(const QString &AFile);
// Whether the start-up log got "All done" since AMark (a log begun anew counts whole).
bool StartupLogDoneSince(const QString &AFile, const TLogMark &AMark);

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

enum class TPingOutcome {
    Alive,          // answered 1
    OtherAnswer,    // answered anything else: the player's crash handling has run
    InvalidWindow,  // no window to send to (none found, or its program is gone)
    NoAnswer,       // the window is there but did not answer in time
};

// The counting rule: the failure counter after one ping. ARestart is set when the player
// must be restarted now (the counter then starts again at 0).
int NextFailureCount(int ACounter, TPingOutcome AOutcome, bool *ARestart);

// How long to wait before the next start after AFailedStarts failed starts in a row
// (0: start at once).
int BackOffMs(int AFailedStarts);

// How a child ended, for the operator: "exit code 3", "signal 6"; empty when unknown.
QString EndText(const std::optional<int> &AExitCode);

// A process id as given on the command line: decimal digits only, else empty.
std::optional<qint64> ParseProcessId(const QString &AText);

// True when the running process APid runs the program AExecutable (so a reused process
// id never makes the guard end or wait for a stranger).
bool ProcessRunsExecutable(qint64 APid, const QString &AExecutable);

// A text for the operator: standard error and the system log.
void Report(const QString &AText, const QString &ACaption);

class TWatchdog
{
public:
    TWatchdog(qint64 APid, const QString &AExecutable);

    // Watch mode; returns only when there is nothing to watch (exit code).
    int WatchPlayer();

    // Looks up the "TForm1" window of the watched process.
    void FindPlayerWindow();
    // One ping to the player's window and what came of it.
    TPingOutcome Ping();
    // Ends the watched player and starts a new one; false (reported) when it could not.
    // AWhy says what was wrong with it, for the system log.
    bool RestartPlayer(const QString &AWhy = {});

    qint64 FWatchedPid = 0;
    QString FExecutable;
    HWND FPlayerWnd = 0;
    vc::ProcessHandle FPlayer;   // held on the watched player; invalid when it is not ours
    int FFailures = 0;
    int64_t FStartedAtMs = 0;    // when the guard started the watched player; 0 when it did not
    int FFailedStarts = 0;       // failed starts in a row
    QString FReportFile;         // empty without a data folder
    QString FStartupLog;         // empty without a data folder
    TLogMark FStartupLogMark;    // the start-up log when the guard started the player
};

// The restart modes; returns the exit code.
int RunRestartMode(const QString &AMode, const QString &APid, const QString &AExecutable,
                   const QString &ADataFolder);

// The whole program for its arguments (without the program name); returns the exit code.
int RunGuard(const QStringList &AArgs);

} // namespace vc::guard
