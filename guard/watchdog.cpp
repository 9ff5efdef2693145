#include "guard/watchdog.h"

#include "platform/winapi/oserror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <thread>

namespace vc::guard {

namespace {

void Sleep(int AMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The "TForm1" window of APid, 0 when it has none.
HWND FindFormOf(qint64 APid)
{
    if (APid <= 0)
        return 0;
    for (HWND w : EnumWindows()) {
        if (GetWindowProcessId(w) != APid)
            continue;
        const QString cls = GetClassName(w).left(240);
        if (cls.isEmpty())
            continue;
        if (cls.compare(QStringLiteral("TForm1"), Qt::CaseInsensitive) == 0)
            return w;
    }
    return 0;
}

// Opens the player by id, but only when that id really is the player: an id that was
// reused by another program is never held, waited for or ended.
vc::ProcessHandle OpenPlayer(qint64 APid, const QString &AExecutable)
{
    vc::ProcessHandle h = vc::ProcessHandle::Open(APid);
    if (!h.IsValid())
        return {};
    if (!ProcessRunsExecutable(APid, AExecutable)) {
        Report(QStringLiteral("Process %1 does not run %2; it is left alone.").arg(APid).arg(AExecutable),
               QStringLiteral("Vellacast Watchdog"));
        return {};
    }
    return h;
}

// A line for the system log that is no fault of the guard's (a restart as such).
void Notice(const QString &AText)
{
    const QByteArray line = AText.toUtf8();
    std::fprintf(stderr, "vellacast_guard: %s\n", line.constData());
    std::fflush(stderr);
    openlog("vellacast_guard", LOG_PID, LOG_USER);
    syslog(LOG_WARNING, "%s", line.constData());
    closelog();
}

// The report the player's next start shows, written whole or not at all.
void WriteReportFile(const QString &AFile, const QString &AText)
{
    if (AFile.isEmpty())
        return;
    QSaveFile f(AFile);
    const QByteArray b = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + AText +
                          QLatin1Char('\n'))
                             .toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        Report(QStringLiteral("Unable to write %1: %2").arg(AFile, f.errorString()), QStringLiteral("Vellacast Watchdog"));
}

} // namespace

TLogMark MarkStartupLog(const QString &AFile)
{
    struct stat st{};
    if (AFile.isEmpty() || ::stat(QFile::encodeName(AFile).constData(), &st) != 0)
        return {};
    return {qint64(st.st_size), quint64(st.st_ino)};
}

bool StartupLogDoneSince(const QString &AFile, const TLogMark &AMark)
{
    QFile f(AFile);
    struct stat st{};
    if (AFile.isEmpty() || ::stat(QFile::encodeName(AFile).constData(), &st) != 0 || !f.open(QIODevice::ReadOnly))
        return false;
    // The same file, grown: only what this start wrote. Another or a shorter one: a new log.
    const bool same = quint64(st.st_ino) == AMark.Inode && qint64(st.st_size) >= AMark.Size;
    if (same && !f.seek(AMark.Size))
        return false;
    for (const QByteArray &l : f.readAll().split('\n')) {
        // "[ 1.23] All done"
        const qsizetype close = l.indexOf("] ");
        if (l.startsWith('[') && close > 0 && l.mid(close + 2).trimmed() == StartupDoneLine)
            return true;
    }
    return false;
}

int BackOffMs(int AFailedStarts)
{
    if (AFailedStarts < FailedStartsBeforeBackOff)
        return 0;
    int64_t ms = BackOffFirstMs;
    for (int i = FailedStartsBeforeBackOff; i < AFailedStarts && ms < BackOffMaxMs; ++i)
        ms *= 2;
    return int(std::min<int64_t>(ms, BackOffMaxMs));
}

QString EndText(const std::optional<int> &AExitCode)
{
    if (!AExitCode)
        return {};
    if (*AExitCode > 128)
        return QStringLiteral("signal %1").arg(*AExitCode - 128);
    return QStringLiteral("exit code %1").arg(*AExitCode);
}

int NextFailureCount(int ACounter, TPingOutcome AOutcome, bool *ARestart)
{
    *ARestart = false;
    switch (AOutcome) {
    case TPingOutcome::Alive:
        return 0;
    case TPingOutcome::OtherAnswer:
    case TPingOutcome::InvalidWindow:
        ACounter = MaxFailures;
        break;
    case TPingOutcome::NoAnswer:
        break;
    }
    ++ACounter;
    if (ACounter > MaxFailures) {
        *ARestart = true;
        return 0;
    }
    return ACounter;
}

std::optional<qint64> ParseProcessId(const QString &AText)
{
    if (AText.isEmpty() || AText.size() > 18)
        return std::nullopt;
    for (QChar c : AText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return AText.toLongLong();
}

bool ProcessRunsExecutable(qint64 APid, const QString &AExecutable)
{
    QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(APid));
    if (running.isEmpty())
        return false;
    // A program replaced on disk (an update) while it runs still counts as itself.
    const QString deleted = QStringLiteral(" (deleted)");
    if (running.endsWith(deleted))
        running.chop(deleted.size());
    const QString wanted = QFileInfo(AExecutable).canonicalFilePath();
    return running == (wanted.isEmpty() ? QDir::cleanPath(QFileInfo(AExecutable).absoluteFilePath()) : wanted);
}

void Report(const QString &AText, const QString &ACaption)
{
    const QByteArray line = (ACaption + QStringLiteral(": ") + AText).toUtf8();
    std::fprintf(stderr, "vellacast_guard: %s\n", line.constData());
    std::fflush(stderr);
    openlog("vellacast_guard", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", line.constData());
    closelog();
}

// --- watch mode ------------------------------------------------------------------------------

TWatchdog::TWatchdog(qint64 APid, const QString &AExecutable) : FWatchedPid(APid), FExecutable(AExecutable)
{
    AllowMessageBetweenPrograms(WM_WATCHDOG_PING);
    if (FWatchedPid > 0 && !FExecutable.isEmpty())
        FPlayer = OpenPlayer(FWatchedPid, FExecutable);
    const QString data = qEnvironmentVariable(DataFolderVariable);
    if (QDir::isAbsolutePath(data)) {
        FReportFile = QDir(data).filePath(QLatin1String(ReportFileName));
        FStartupLog = QDir(data).filePath(QLatin1String(StartupLogName));
    }
}

void TWatchdog::FindPlayerWindow()
{
    // A process that is not our player has no window of ours to ping.
    FPlayerWnd = FPlayer.IsValid() ? FindFormOf(FWatchedPid) : 0;
}

TPingOutcome TWatchdog::Ping()
{
    if (!FPlayerWnd || !IsWindow(FPlayerWnd) || (FPlayer.IsValid() && !FPlayer.IsRunning()))
        return TPingOutcome::InvalidWindow;
    LRESULT r = 0;
    if (SendMessageTimeout(FPlayerWnd, WM_WATCHDOG_PING, 0, 0, SMTO_BLOCK, PingTimeoutMs, &r))
        return r == kWatchdogAlive ? TPingOutcome::Alive : TPingOutcome::OtherAnswer;
    // Not delivered: a window that went away in the meantime, or no answer in time.
    if (!IsWindow(FPlayerWnd) || (FPlayer.IsValid() && !FPlayer.IsRunning()))
        return TPingOutcome::InvalidWindow;
    return TPingOutcome::NoAnswer;
}

bool TWatchdog::RestartPlayer(const QString &AWhy)
{
    const QString caption = QStringLiteral("Vellacast Watchdog");
    const QString failed = QStringLiteral("Unable to restart Vellacast. Error: ");
    // A player this guard started that is already being restarted again failed to start,
    // unless it finished its start-up: then it played, and its next start comes at once.
    const bool failedStart = FStartedAtMs != 0 && NowMs() - FStartedAtMs < FailedStartMs &&
                             !StartupLogDoneSince(FStartupLog, FStartupLogMark);
    FFailedStarts = failedStart ? FFailedStarts + 1 : 0;
    // The old player must be gone before the new one starts: it may still hold the
    // single-instance lock, and two players must never run at once.
    QString ended;
    if (FPlayer.IsValid()) {
        // Only how it ended by itself tells anything; our own kill does not.
        const bool endedItself = !FPlayer.IsRunning();
        FPlayer.Terminate(true);
        if (FPlayer.Wait(PlayerEndWaitMs) != vc::ProcessHandle::WaitResult::Ended) {
            Report(failed + QStringLiteral("the old player (process %1) did not end.").arg(FWatchedPid), caption);
            return false;
        }
        if (endedItself)
            ended = EndText(FPlayer.ExitCode());
        FPlayer.Close();
    }
    FPlayerWnd = 0;
    Notice(QStringLiteral("Restarting Vellacast (process %1%2%3).")
               .arg(FWatchedPid)
               .arg(AWhy.isEmpty() ? QString() : QStringLiteral(": ") + AWhy)
               .arg(ended.isEmpty() || !failedStart ? QString() : QStringLiteral(", ended by ") + ended));
    // A player that ends at every start is not started again and again at once: after a
    // few tries the operator is told, and the tries come further apart.
    if (const int wait = BackOffMs(FFailedStarts); wait > 0) {
        const QString text = QStringLiteral("Vellacast ended within %1 s of its start %2 times in a row%3. "
                                            "The watchdog starts it again in %4 s.")
                                 .arg(FailedStartMs / 1000)
                                 .arg(FFailedStarts)
                                 .arg(ended.isEmpty() ? QString() : QStringLiteral(" (the last: ") + ended + u')')
                                 .arg(wait / 1000);
        Report(text, caption);
        WriteReportFile(FReportFile, text);
        Sleep(wait);
    }
    FStartupLogMark = MarkStartupLog(FStartupLog);
    vc::ProcessHandle child;
    vc::ProcessOptions options;
    options.WorkDir = QFileInfo(FExecutable).absolutePath();
    const int rc = vc::StartProcessArgv(FExecutable,
                                        {QStringLiteral("+?wdog_resume"), QString::number(vc::CurrentProcessId())},
                                        &child, options);
    if (rc != 0) {
        Report(failed + vc::SysErrorMessage(rc), caption);
        FStartedAtMs = 0;
        return false;
    }
    FPlayer = child;
    FWatchedPid = child.Pid();
    FStartedAtMs = NowMs();
    // Ready once its window is there (or it has ended), then time to settle; a player that
    // ends meanwhile is seen at the next ping.
    const int64_t deadline = NowMs() + NewPlayerWindowWaitMs;
    while (NowMs() < deadline && child.IsRunning() && !FindFormOf(FWatchedPid))
        Sleep(50);
    child.Wait(NewPlayerSettleMs);
    FindPlayerWindow();
    return true;
}

int TWatchdog::WatchPlayer()
{
    if (FWatchedPid == 0 || FExecutable.isEmpty())
        return ExitUsage;
    FindPlayerWindow();
    FFailures = 0;
    for (;;) {
        // A player that ends is seen at once through its process, not at the next ping:
        // every second of that wait is dead air.
        if (FPlayer.IsValid())
            FPlayer.Wait(PingIntervalMs);
        else
            Sleep(PingIntervalMs);
        bool restart = false;
        const TPingOutcome outcome = Ping();
        FFailures = NextFailureCount(FFailures, outcome, &restart);
        if (restart)
            RestartPlayer(outcome == TPingOutcome::OtherAnswer   ? QStringLiteral("it reported a fatal error")
                          : outcome == TPingOutcome::InvalidWindow ? QStringLiteral("its window is gone")
                                                                   : QStringLiteral("it no longer answers"));
        // A failure was reported; the next ping tries again.
    }
}

// --- restart modes ---------------------------------------------------------------------------

int RunRestartMode(const QString &AMode, const QString &APid, const QString &AExecutable,
                   const QString &ADataFolder)
{
    const QString caption = QStringLiteral("Error");
    const auto pid = ParseProcessId(APid);
    if (!pid) {
        Report(QStringLiteral("\"%1\" is not a process id.").arg(APid), caption);
        return ExitUsage;
    }
    if (AExecutable.isEmpty()) {
        Report(QStringLiteral("No program to restart."), caption);
        return ExitUsage;
    }
    vc::ProcessHandle player = *pid > 0 ? OpenPlayer(*pid, AExecutable) : vc::ProcessHandle();
    if (player.IsValid()) {
        bool ended;
        if (AMode == kGuardRestartMode) {
            ended = player.Wait(RestartGraceMs) == vc::ProcessHandle::WaitResult::Ended;
            if (!ended && player.Terminate(true))
                ended = player.Wait(RestartWaitMs) == vc::ProcessHandle::WaitResult::Ended;
        } else {
            ended = player.Wait(RestartWaitMs) == vc::ProcessHandle::WaitResult::Ended;
        }
        player.Close();
        if (!ended) {
            Report(QStringLiteral("Unable to restart %1 (%2)")
                       .arg(AExecutable, QStringLiteral("the running player did not end")),
                   caption);
            return ExitFailed;
        }
    }
    Sleep(100);
    if (AMode == QLatin1String("--restart_reinstall")) {
        // Updates come as system packages here; there is no installer to run.
        Report(QStringLiteral("No installer is run from %1: updates are installed as packages.")
                   .arg(QDir(ADataFolder).filePath(QStringLiteral("Temp"))),
               QStringLiteral("Update"));
    }
    const int rc = vc::StartProcessArgv(AExecutable, {});
    if (rc != 0) {
        Report(QStringLiteral("Unable to restart %1 (%2)").arg(AExecutable, vc::SysErrorMessage(rc)), caption);
        return ExitFailed;
    }
    return ExitOk;
}

int RunGuard(const QStringList &AArgs)
{
    if (AArgs.size() < 2) {
        Report(QStringLiteral("Usage: vellacast_guard <process id> <player executable>"),
               QStringLiteral("Vellacast Watchdog"));
        return ExitUsage;
    }
    if (AArgs[0].left(9) == QLatin1String("--restart"))
        return RunRestartMode(AArgs[0], AArgs.value(1), AArgs.value(2), AArgs.value(3));
    const auto pid = ParseProcessId(AArgs[0]);
    if (!pid || *pid == 0) {
        // Not a number would mean process 1 (init): never watched, never ended.
        Report(QStringLiteral("\"%1\" is not a player's process id.").arg(AArgs[0]), QStringLiteral("Vellacast Watchdog"));
        return ExitUsage;
    }
    TWatchdog dog(*pid, AArgs[1]);
    return dog.WatchPlayer();
}

} // namespace vc::guard
