#include "platform/winapi/process.h"
#include "platform/winapi/oserror.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vc {

namespace {

// Process descriptors through the system calls themselves: the C library of the oldest
// supported system does not wrap them. -1 with ENOSYS where the kernel lacks them.
int PidFdOpen(pid_t APid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, APid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int PidFdSendSignal(int APidFd, int ASignal)
{
#ifdef SYS_pidfd_send_signal
    return int(syscall(SYS_pidfd_send_signal, APidFd, ASignal, nullptr, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int StatusToExitCode(int AStatus)
{
    if (WIFEXITED(AStatus))
        return WEXITSTATUS(AStatus);
    if (WIFSIGNALED(AStatus))
        return 128 + WTERMSIG(AStatus);
    return -1;
}

// A child nobody waits for any more is reaped when it ends, so it leaves no zombie.
void ReapInBackground(pid_t APid)
{
    try {
        std::thread([APid] {
            int status = 0;
            while (waitpid(APid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the zombie stays until this process ends.
    }
}

} // namespace

struct ProcessHandle::State
{
    pid_t Pid = 0;
    int PidFd = -1;       // -1 where the kernel offers no process descriptors
    bool Child = false;   // started here, so its status is ours to collect
    std::mutex Lock;
    bool Ended = false;
    std::optional<int> Code;

    ~State()
    {
        if (Child && !Ended)
            ReapInBackground(Pid);
        if (PidFd >= 0)
            close(PidFd);
    }

    // Collects the child's status without blocking; true once the process has ended.
    bool CheckEnded()
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Ended)
            return true;
        if (Child) {
            int status = 0;
            pid_t r;
            do {
                r = waitpid(Pid, &status, WNOHANG);
            } while (r < 0 && errno == EINTR);
            if (r == Pid) {
                Ended = true;
                Code = StatusToExitCode(status);
            } else if (r < 0 && errno == ECHILD) {
                // Someone else collected it; it has ended, the code is lost.
                Ended = true;
            }
            return Ended;
        }
        if (PidFd >= 0) {
            pollfd p{PidFd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0)
                Ended = true;
        } else if (kill(Pid, 0) < 0 && errno == ESRCH) {
            Ended = true;
        }
        return Ended;
    }
};

qint64 ProcessHandle::Pid() const
{
    return FState ? FState->Pid : 0;
}

ProcessHandle::WaitResult ProcessHandle::Wait(int ATimeoutMs) const
{
    if (!FState)
        return WaitResult::Failed;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ATimeoutMs < 0 ? 0 : ATimeoutMs);
    for (;;) {
        if (FState->CheckEnded())
            return WaitResult::Ended;
        int remaining = -1;
        if (ATimeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WaitResult::TimedOut;
            remaining = int(left);
        }
        if (FState->PidFd >= 0) {
            pollfd p{FState->PidFd, POLLIN, 0};
            const int r = poll(&p, 1, remaining);
            if (r < 0 && errno != EINTR)
                return WaitResult::Failed;
        } else {
            // No process descriptor: look again shortly.
            const int step = remaining < 0 ? 10 : std::min(remaining, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        }
    }
}

bool ProcessHandle::IsRunning() const
{
    return FState && !FState->CheckEnded();
}

std::optional<int> ProcessHandle::ExitCode() const
{
    if (!FState || !FState->CheckEnded())
        return std::nullopt;
    std::lock_guard<std::mutex> guard(FState->Lock);
    return FState->Code;
}

bool ProcessHandle::Terminate(bool AForce) const
{
    if (!FState) {
        SetLastOSError(EINVAL);
        return false;
    }
    if (FState->CheckEnded())
        return true;
    const int sig = AForce ? SIGKILL : SIGTERM;
    // The descriptor names exactly this process even if its id were reused; an uncollected
    // child's id cannot be reused, so kill() is safe for it too.
    const int r = FState->PidFd >= 0 ? PidFdSendSignal(FState->PidFd, sig)
                                     : kill(FState->Pid, sig);
    if (r == 0)
        return true;
    if (errno == ESRCH)
        return true;   // ended meanwhile
    return false;
}

ProcessHandle ProcessHandle::Open(qint64 APid)
{
    if (APid <= 0 || pid_t(APid) != APid) {
        SetLastOSError(ESRCH);
        return {};
    }
    auto state = std::make_shared<State>();
    state->Pid = pid_t(APid);
    state->PidFd = PidFdOpen(state->Pid);
    if (state->PidFd < 0) {
        const int err = errno;
        if (err != ENOSYS && err != EPERM) {
            SetLastOSError(err);
            return {};
        }
        if (kill(state->Pid, 0) < 0 && errno == ESRCH) {
            SetLastOSError(ESRCH);
            return {};
        }
    }
    return ProcessHandle(std::move(state));
}

int StartProcessArgv(const QString &AProgram, const QStringList &AArgs, ProcessHandle *AHandle,
                     const ProcessOptions &AOptions)
{
    if (AHandle)
        AHandle->Close();
    if (AProgram.isEmpty()) {
        SetLastOSError(ENOENT);
        return ENOENT;
    }
    std::vector<QByteArray> store;
    store.reserve(AArgs.size() + 1);
    store.push_back(QFile::encodeName(AProgram));
    for (const QString &a : AArgs)
        store.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (AOptions.DiscardOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (AOptions.StdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, AOptions.StdinFd, 0);
    if (AOptions.StdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, AOptions.StdoutFd, 1);
    if (AOptions.StderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, AOptions.StderrFd, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const QByteArray workDir = QFile::encodeName(AOptions.WorkDir);
    if (!workDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Our ignored signals (SIGPIPE) and blocked ones must not carry over into the program.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The caller's environment, with the options' entries in place of equal names.
    std::vector<QByteArray> extra;
    for (const QString &e : AOptions.Environment)
        if (e.indexOf(QLatin1Char('=')) > 0)
            extra.push_back(QFile::encodeName(e));
    std::vector<char *> envp;
    if (!extra.empty()) {
        for (char **e = environ; *e; ++e) {
            const char *eq = std::strchr(*e, '=');
            const size_t len = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
            bool replaced = false;
            for (const QByteArray &x : extra)
                if (size_t(x.size()) >= len && std::strncmp(x.constData(), *e, len) == 0 && eq) {
                    replaced = true;
                    break;
                }
            if (!replaced)
                envp.push_back(*e);
        }
        for (QByteArray &x : extra)
            envp.push_back(x.data());
        envp.push_back(nullptr);
    }
    char **env = extra.empty() ? environ : envp.data();

    pid_t pid = 0;
    const bool search = !AProgram.contains(QLatin1Char('/'));
    const int err = search ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), env)
                           : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        SetLastOSError(err);
        return err;
    }

    auto state = std::make_shared<ProcessHandle::State>();
    state->Pid = pid;
    state->Child = true;
    state->PidFd = PidFdOpen(pid);
    if (AHandle)
        *AHandle = ProcessHandle(std::move(state));
    // Without a handle the state goes now and the child is reaped in the background.
    return 0;
}

qint64 CurrentProcessId()
{
    return getpid();
}

} // namespace vc
