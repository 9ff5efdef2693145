#pragma once
// Starting, waiting for and ending processes. Programs are always started with a path and
// an argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vc {

struct ProcessOptions
{
    QString WorkDir;             // empty: the caller's current folder
    bool DiscardOutput = false;  // standard output and error to /dev/null
    // Descriptors that become the child's standard input, output and error (-1: the
    // caller's own). Ours stay open; the caller closes them after the start.
    int StdinFd = -1;
    int StdoutFd = -1;
    int StderrFd = -1;
    // "NAME=value" entries the child gets on top of the caller's environment (an entry
    // replaces a variable of the same name).
    QStringList Environment;
};

// An open handle to a process: a child started here, or any process opened by its id.
// Closing or destroying the handle never ends the process; a child that is still running
// is then reaped in the background when it ends, so no zombie stays behind.
// Copies share one handle. Safe to use from any thread.
class ProcessHandle
{
public:
    enum class WaitResult { Ended, TimedOut, Failed };

    ProcessHandle() = default;
    bool IsValid() const { return FState != nullptr; }
    // The process id (0 for an invalid handle).
    qint64 Pid() const;
    // Waits up to ATimeoutMs (negative: without limit) for the process to end.
    WaitResult Wait(int ATimeoutMs) const;
    bool IsRunning() const;
    // The exit code once a child has ended: its exit status, or 128 + the signal number
    // when a signal ended it. Empty while it runs, and for processes that are not our
    // children (the system keeps their status from us).
    std::optional<int> ExitCode() const;
    // Ends the process at once (SIGKILL), or asks it to end (SIGTERM) when AForce is false.
    // False with the OS error set when the signal could not be sent.
    bool Terminate(bool AForce = true) const;
    void Close() { FState.reset(); }

    // Opens a running process by id (for a watchdog waiting on another program).
    // Invalid, with the OS error set, when there is no such process.
    static ProcessHandle Open(qint64 APid);

    struct State;

private:
    explicit ProcessHandle(std::shared_ptr<State> AState) : FState(std::move(AState)) {}
    friend int StartProcessArgv(const QString &, const QStringList &, ProcessHandle *,
                                const ProcessOptions &);
    std::shared_ptr<State> FState;
};

// Starts AProgram with AArgs (AArgs excludes the program itself). A program without "/"
// is searched on PATH. The child runs with the caller's environment (and the options'
// entries) and standard input,
// output and error; no other descriptor is inherited, and signal dispositions start at
// their defaults. Returns 0 on success, else the error number (also left as the OS
// error); a program that is missing or not executable is reported here, not later.
int StartProcessArgv(const QString &AProgram, const QStringList &AArgs,
                     ProcessHandle *AHandle = nullptr, const ProcessOptions &AOptions = {});

// The current process's id.
qint64 CurrentProcessId();

} // namespace vc
