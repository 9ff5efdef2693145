#pragma once
// vellacast_guard: keeps the player running (watch mode) and restarts it on the player's
// request (the "--restart..." modes). No window, no settings, no log file: everything comes
// from the command line; its texts go to standard error and the system log.
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vc::guard {

// The ping the player answers with its alive flag (1: alive).
constexpr UINT WM_WATCHDOG_PING = WM_APP + 0x259;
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
    bool RestartPlayer();

    qint64 FWatchedPid = 0;
    QString FExecutable;
    HWND FPlayerWnd = 0;
    vc::ProcessHandle FPlayer;   // held on the watched player; invalid when it is not ours
    int FFailures = 0;
};

// The restart modes; returns the exit code.
int RunRestartMode(const QString &AMode, const QString &APid, const QString &AExecutable,
                   const QString &ADataFolder);

// The whole program for its arguments (without the program name); returns the exit code.
int RunGuard(const QStringList &AArgs);

} // namespace vc::guard
