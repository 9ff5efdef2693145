// The watchdog: its counting rule as a table, and the real vellacast_guard against a
// stand-in player started here (a process with a "TForm1" window that answers the ping as
// its control file says). A sampler looks at the processes every 50 ms throughout: there
// must never be two players at once.
#include "guard/watchdog.h"
#include "platform/winapi/ipc_common.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <atomic>
#include <signal.h>
#include <thread>

using namespace vc::guard;

namespace {

// Feeds each sequence through NextFailureCount the way WatchPlayer does: the count returned for
// one ping goes into the call for the next. The function keeps no state of its own, so the rule
// can be checked without a process or a clock.
TEST(GuardCounting, AnswerSequences)
{
    using O = TPingOutcome;
    struct TCase
    {
        const char *Name;
        std::vector<O> Pings;
        std::vector<int> RestartsAt; // 1-based ping numbers that restart the player
    };
    const std::vector<O> twentyNone(20, O::NoAnswer);
    std::vector<O> twentyOneNone(21, O::NoAnswer);
    // Twenty silent pings bring the count to 20, the Alive at ping 21 puts it back to 0, and the
    // 21 silent ones after it are pings 22 to 42. The restart is therefore due at 42, not at 22.
    std::vector<O> resetInBetween(20, O::NoAnswer);
    resetInBetween.push_back(O::Alive);
    resetInBetween.insert(resetInBetween.end(), 21, O::NoAnswer);
    std::vector<O> afterRestart(21, O::NoAnswer);
    afterRestart.insert(afterRestart.end(), 21, O::NoAnswer);
    // The count stands at 10 when the other answer comes. That answer lifts it to MaxFailures
    // before the increment, so ping 11 restarts without the remaining silent pings.
    std::vector<O> zeroAfterSilence(10, O::NoAnswer);
    zeroAfterSilence.push_back(O::OtherAnswer);
    const std::vector<TCase> cases = {
        {"always alive", std::vector<O>(100, O::Alive), {}},
        {"answer 0 restarts at once", {O::Alive, O::OtherAnswer}, {2}},
        {"window gone restarts at once", {O::InvalidWindow}, {1}},
        {"20 unanswered are tolerated", twentyNone, {}},
        {"the 21st unanswered restarts", twentyOneNone, {21}},
        {"an answer of 1 starts the count again", resetInBetween, {42}},
        {"counting starts again after a restart", afterRestart, {21, 42}},
        {"answer 0 after silence", zeroAfterSilence, {11}},
        {"every bad answer restarts", {O::OtherAnswer, O::OtherAnswer, O::InvalidWindow}, {1, 2, 3}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        int counter = 0;
        std::vector<int> restarts;
        for (size_t i = 0; i < c.Pings.size(); ++i) {
            bool restart = false;
            counter = NextFailureCount(counter, c.Pings[i], &restart);
            // The count handed back stays within 0 to MaxFailures, because the step that would
            // pass the limit is turned into a restart and a 0 in the same call.
            EXPECT_GE(counter, 0);
            EXPECT_LE(counter, MaxFailures);
            if (restart) {
                EXPECT_EQ(counter, 0);
                restarts.push_back(int(i + 1));
            }
        }
        EXPECT_EQ(restarts, c.RestartsAt);
    }
}

// Three failed starts give the first wait of 30000 ms and each further one doubles it: 6 gives
// 240000, and 7 would give 480000 but is cut to 300000. The doubling loop stops once the cap is
// reached, so a count of 50 cannot overflow.
TEST(GuardCounting, FailedStartsBackOff)
{
    const struct
    {
        int FailedStarts, WaitMs;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 30000}, {4, 60000}, {5, 120000}, {6, 240000}, {7, 300000}, {50, 300000}};
    for (const auto &c : cases)
        EXPECT_EQ(BackOffMs(c.FailedStarts), c.WaitMs) << c.FailedStarts;
    // Without a known exit code the text is empty, and RestartPlayer then leaves the "ended by"
    // part out of its messages.
    EXPECT_EQ(EndText(std::nullopt), QString());
    EXPECT_EQ(EndText(0), QStringLiteral("exit code 0"));
    // Only codes above 128 are read as signals, so 128 itself is still an exit code while 134 is
    // signal 6.
    EXPECT_EQ(EndText(128), QStringLiteral("exit code 128"));
    EXPECT_EQ(EndText(128 + 6), QStringLiteral("signal 6"));
}

TEST(GuardCounting, AStartCountsAsFinishedOnceItsLogSaysAllDone)
{
    QTemporaryDir d;
    const QString log = d.filePath(QStringLiteral("startup.log"));
    // For a missing file the mark is a default one, and the check itself says "not done" because
    // the file cannot be opened.
    EXPECT_FALSE(StartupLogDoneSince(log, MarkStartupLog(log))); // no log at all
    ASSERT_TRUE(vctest::writeFile(log, "[ 0.01] Init P audio\n[ 2.50] All done\n"));
    const TLogMark mark = MarkStartupLog(log);
    // The two lines are 21 and 17 bytes long with their line ends. Reading for the next start
    // begins at this offset, which is also the end of a line.
    EXPECT_EQ(mark.Size, 38);
    // The last start's "All done" does not count for this one.
    EXPECT_FALSE(StartupLogDoneSince(log, mark));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The second line contains "All done" but must not count: what follows "] " has to equal the
    // whole phrase.
    f.write("[ 0.01] Init P audio\n[ 0.20] Watchdog: All done soon\n");
    // StartupLogDoneSince opens the file by itself and sees only what has left this QFile's
    // buffer. Without the flush the next check would pass without having read these lines.
    f.flush();
    EXPECT_FALSE(StartupLogDoneSince(log, mark));
    f.write("[ 3.10] All done\n");
    f.close();
    EXPECT_TRUE(StartupLogDoneSince(log, mark));
    // A log begun anew (its old one moved aside): read whole.
    ASSERT_TRUE(QFile::rename(log, log + QStringLiteral(".old")));
    ASSERT_TRUE(vctest::writeFile(log, "[ 0.01] Init P audio\n"));
    EXPECT_FALSE(StartupLogDoneSince(log, mark));
    // This new log is 38 bytes long, exactly the size in the mark, so size alone could not tell it
    // from the old one. The inode does: the renamed log still holds the old number, so this file
    // is read from its beginning.
    ASSERT_TRUE(vctest::writeFile(log, "[ 0.01] Init P audio\n[ 9.99] All done\n"));
    EXPECT_TRUE(StartupLogDoneSince(log, mark));
}

TEST(GuardCounting, ProcessIds)
{
    // Zero parses on purpose. The callers decide about it: watch mode refuses it, while the
    // restart modes take it as "no old player to wait for".
    EXPECT_EQ(ParseProcessId("1234"), 1234);
    EXPECT_EQ(ParseProcessId("0"), 0);
    // Only the digits 0 to 9 are let through, which rules out signs and blanks. The last text is
    // refused for its length, over 18 characters, before a conversion could overflow.
    for (const char *bad : {"", "abc", "12a", "-5", " 12", "+3", "99999999999999999999"})
        EXPECT_FALSE(ParseProcessId(bad).has_value()) << bad;
}

// Every running (not yet ended) stand-in player of this test: the built one, or a copy in
// the test's own folder AOwnDir. Other test runs on the machine have players of their own.
QList<qint64> RunningPlayers(const QString &AOwnDir)
{
    QList<qint64> out;
    // The links under /proc name resolved paths, so both sides of the comparison are made
    // canonical. With a symbolic link in the build or temporary path a running player would
    // otherwise be missed.
    const QString exe = QFileInfo(QStringLiteral(VC_STANDIN_PATH)).canonicalFilePath();
    const QString ownDir = QFileInfo(AOwnDir).canonicalFilePath();
    for (const QString &d : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok)
            continue;
        QString target = QFile::symLinkTarget("/proc/" + d + "/exe");
        // One test deletes the copied program while its player runs. The kernel then adds this
        // suffix to the link, and the player must still be counted.
        target.remove(QStringLiteral(" (deleted)"));
        const QFileInfo t(target);
        if (t.fileName() != QFileInfo(exe).fileName())
            continue;
        if (target != exe && QFileInfo(t.absolutePath()).canonicalFilePath() != ownDir)
            continue;
        // A process may end between the listing and this open; it is then simply no longer
        // running.
        QFile stat("/proc/" + d + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The program name stands in parentheses and may itself contain blanks or a ')'. After the
        // last ')' comes a blank and then the state letter, hence the offset of 2.
        const qsizetype close = s.lastIndexOf(')');
        if (close < 0 || s.mid(close + 2, 1) == "Z")
            continue;
        out << pid;
    }
    return out;
}

// Whether APid still runs (has not ended and become a zombie).
bool StillRunning(qint64 APid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) != "Z";
}

class Guard : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QTemporaryDir dir;
    QByteArray oldRuntime;
    QString logPath, answerPath, standin;
    QList<QProcess *> processes;
    std::atomic<bool> sampling{true};
    std::atomic<int> mostPlayers{0};
    std::thread sampler;

    void SetUp() override
    {
        // The environment is set before any process is started, because children take it over at
        // their start.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        logPath = dir.filePath("players.log");
        answerPath = dir.filePath("answer");
        qputenv("VC_STANDIN_LOG", QFile::encodeName(logPath));
        qputenv("VC_STANDIN_ANSWER", QFile::encodeName(answerPath));
        standin = QStringLiteral(VC_STANDIN_PATH);
        SetAnswer("1");
        sampler = std::thread([this] {
            while (sampling) {
                // One pass over /proc is not one instant: a player that ended after it was
                // read and its successor read later are both in it. Two players ran at once
                // only when both still run at a second look.
                QList<qint64> seen = RunningPlayers(dir.path());
                if (seen.size() > 1)
                    seen.removeIf([](qint64 APid) { return !StillRunning(APid); });
                const int n = int(seen.size());
                // The sampler is the only writer of mostPlayers, so a separate load and store
                // cannot lose a higher value.
                if (n > mostPlayers)
                    mostPlayers = n;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    void TearDown() override
    {
        // The sampler must be told to stop before the join, or the join would never return. After
        // it, mostPlayers no longer changes and can be judged.
        sampling = false;
        sampler.join();
        EXPECT_LE(mostPlayers.load(), 1) << "two players ran at once";
        // The guards in this list go before EndPlayers: a guard still alive would answer the
        // killing of its player by starting another one.
        for (QProcess *p : processes) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        EndPlayers();
        qunsetenv("VC_STANDIN_LOG");
        qunsetenv("VC_STANDIN_ANSWER");
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }

    // Kills every player still running and waits for their end: a killed process takes a
    // while to go on a loaded machine, and the next test's count of players must not meet it.
    void EndPlayers()
    {
        for (qint64 pid : RunningPlayers(dir.path()))
            kill(pid_t(pid), SIGKILL);
        vctest::waitUntil([this] { return RunningPlayers(dir.path()).isEmpty(); }, 20000);
    }

    void SetAnswer(const QByteArray &A) { ASSERT_TRUE(vctest::writeFile(answerPath, A)); }

    QProcess *Start(const QString &AProgram, const QStringList &AArgs)
    {
        auto *p = new QProcess;
        // Listed before it is started, so that TearDown frees it even when the start fails.
        processes << p;
        p->start(AProgram, AArgs);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // A stand-in player whose window is up.
    QProcess *StartPlayer(const QString &AProgram = {})
    {
        QProcess *p = Start(AProgram.isEmpty() ? standin : AProgram, {});
        const qint64 pid = p->processId();
        // WatchPlayer looks for the window once before its first ping. A guard started earlier
        // than the window would find none, take the player for gone and restart it at that ping.
        EXPECT_TRUE(vctest::waitUntil(
            [&] {
                for (HWND w : EnumWindows())
                    if (GetWindowProcessId(w) == pid && GetClassName(w) == "TForm1")
                        return true;
                return false;
            },
            10000));
        return p;
    }

    static bool Ended(QProcess *AProcess)
    {
        // The state is asked first because waitForFinished returns false for a process that has
        // already finished.
        return AProcess->state() == QProcess::NotRunning || AProcess->waitForFinished(5000);
    }

    QProcess *StartGuard(const QStringList &AArgs) { return Start(QStringLiteral(VC_GUARD_PATH), AArgs); }

    // The log's lines split in words.
    QList<QStringList> Log() const
    {
        // A line such as "start 1234 +?wdog_resume 99" becomes four words: the process id is word
        // 1 and the player's arguments begin at word 2, which is why the tests compare mid(2).
        QList<QStringList> out;
        for (const QString &l : QString::fromUtf8(vctest::readFile(logPath)).split('\n', Qt::SkipEmptyParts))
            out << l.split(' ');
        return out;
    }
    QList<QStringList> Starts() const
    {
        QList<QStringList> out;
        for (const QStringList &l : Log())
            if (l.value(0) == "start")
                out << l;
        return out;
    }
    int PingsOf(qint64 APid) const
    {
        int n = 0;
        for (const QStringList &l : Log())
            if (l.value(0) == "ping" && l.value(1).toLongLong() == APid)
                ++n;
        return n;
    }
    bool WaitForStarts(int ACount, int ABoundMs)
    {
        // Counts all starts in the log, the first player's included, so waiting for 2 means
        // waiting for one restart.
        return vctest::waitUntil([&] { return Starts().size() >= ACount; }, ABoundMs);
    }
};

TEST_F(Guard, APlayerThatAnswersIsNeverTouched)
{
    QProcess *player = StartPlayer();
    QProcess *guard = StartGuard({QString::number(player->processId()), standin});
    // The condition is never true, so this just lets 30 s pass. At about 1.5 s per ping far more
    // than the 5 pings asked for below fit in, which leaves room for a loaded machine.
    vctest::waitUntil([] { return false; }, 30000);
    EXPECT_EQ(player->state(), QProcess::Running);
    EXPECT_EQ(guard->state(), QProcess::Running);
    EXPECT_EQ(Starts().size(), 1);
    EXPECT_GE(PingsOf(player->processId()), 5);
}

TEST_F(Guard, AnAnswerOfZeroRestartsThePlayerAtTheFirstPing)
{
    SetAnswer("0");
    QProcess *player = StartPlayer();
    const qint64 oldPid = player->processId();
    QElapsedTimer t;
    t.start();
    QProcess *guard = StartGuard({QString::number(oldPid), standin});
    ASSERT_TRUE(WaitForStarts(2, 20000));
    const qint64 elapsed = t.elapsed();
    std::printf("answer 0: restarted %lld ms after the guard started\n", static_cast<long long>(elapsed));
    // Set back before the guard pings the new player, which would otherwise answer 0 as well and
    // be restarted in turn.
    SetAnswer("1");
    EXPECT_GE(elapsed, PingIntervalMs); // never before the first ping
    EXPECT_EQ(PingsOf(oldPid), 1);
    const QStringList second = Starts().value(1);
    EXPECT_EQ(second.mid(2), (QStringList{"+?wdog_resume", QString::number(guard->processId())}));
    // The old one was ended before the new one came.
    EXPECT_TRUE(Ended(player));
    EXPECT_EQ(guard->state(), QProcess::Running);
}

TEST_F(Guard, AKilledPlayerIsRestartedAsItEnds)
{
    QProcess *player = StartPlayer();
    QProcess *guard = StartGuard({QString::number(player->processId()), standin});
    ASSERT_TRUE(vctest::waitUntil([&] { return PingsOf(player->processId()) >= 2; }, 20000));
    QElapsedTimer t;
    t.start();
    player->kill();
    ASSERT_TRUE(WaitForStarts(2, 20000)); // far less than the 21 pings of a hung player
    std::printf("killed: restarted %lld ms later\n", static_cast<long long>(t.elapsed()));
    EXPECT_EQ(Starts().value(1).mid(2), (QStringList{"+?wdog_resume", QString::number(guard->processId())}));
}

TEST_F(Guard, AHungPlayerIsRestartedAfterTheTwentyFirstUnansweredPing)
{
    QProcess *player = StartPlayer();
    const qint64 pid = player->processId();
    StartGuard({QString::number(pid), standin});
    ASSERT_TRUE(vctest::waitUntil([&] { return PingsOf(pid) >= 2; }, 20000));
    QElapsedTimer t;
    t.start();
    // A stopped process still exists and keeps its window, so its pings count as NoAnswer and not
    // as InvalidWindow. That is what makes the guard go through all 21 of them.
    kill(pid_t(pid), SIGSTOP);
    ASSERT_TRUE(WaitForStarts(2, 150000));
    // With the 1.5 s and 1 s named below, the least time is 20 * 2.5 s + 1 s = 51 s. The stop may
    // fall just before a ping, so the first interval is not counted.
    const qint64 elapsed = t.elapsed();
    std::printf("stopped: restarted %lld ms later\n", static_cast<long long>(elapsed));
    // 21 pings that each wait 1.5 s and then 1 s for an answer; the first may come at once.
    EXPECT_GE(elapsed, 20 * (PingIntervalMs + PingTimeoutMs) + PingTimeoutMs);
    EXPECT_TRUE(Ended(player)); // killed although stopped
}

TEST_F(Guard, AMissingPlayerProgramIsTriedAgainAtEachPing)
{
    const QString copy = dir.filePath(QFileInfo(standin).fileName());
    ASSERT_TRUE(QFile::copy(standin, copy));
    QProcess *player = StartPlayer(copy);
    SetAnswer("0");
    // The guard must still know the running player by its path. ProcessRunsExecutable drops the "
    // (deleted)" suffix and, as the missing file has no canonical path, compares with the cleaned
    // absolute one.
    ASSERT_TRUE(QFile::remove(copy));
    QProcess *guard = StartGuard({QString::number(player->processId()), copy});
    QByteArray err;
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            err += guard->readAllStandardError();
            // Two reports show that a failed start does not end the watch: no player is held and
            // no window known, so the next ping yields InvalidWindow and tries again. Such
            // failures do not add to the back-off, because the start time is set to 0.
            return err.count("Unable to restart Vellacast. Error: ") >= 2;
        },
        30000))
        << err.constData();
    EXPECT_TRUE(err.contains("Vellacast Watchdog"));
    EXPECT_EQ(guard->state(), QProcess::Running);
    SetAnswer("1");
    ASSERT_TRUE(QFile::copy(standin, copy));
    ASSERT_TRUE(WaitForStarts(2, 20000));
    EXPECT_EQ(Starts().value(1).mid(2), (QStringList{"+?wdog_resume", QString::number(guard->processId())}));
}

TEST_F(Guard, RestartEndsAPlayerThatDoesNotEndByItself)
{
    QProcess *player = StartPlayer();
    QProcess *guard = StartGuard({"--restart", QString::number(player->processId()), standin});
    ASSERT_TRUE(guard->waitForFinished(30000));
    EXPECT_EQ(guard->exitCode(), ExitOk);
    EXPECT_TRUE(Ended(player));
    // The guard exits as soon as the new process is started, which can be before that process has
    // written its line, so the log is waited for.
    ASSERT_TRUE(WaitForStarts(2, 10000));
    EXPECT_EQ(Starts().value(1).mid(2), QStringList{}); // started without arguments
}

TEST_F(Guard, OtherRestartModesNeverStartOverARunningPlayer)
{
    QProcess *player = StartPlayer();
    // RunGuard looks at the first nine characters only, so this word reaches RunRestartMode too.
    // There it is not the plain restart mode, and the old player is waited for but never
    // terminated.
    QProcess *guard = StartGuard({"--restartX", QString::number(player->processId()), standin});
    ASSERT_TRUE(guard->waitForFinished(30000));
    EXPECT_EQ(guard->exitCode(), ExitFailed);
    EXPECT_TRUE(guard->readAllStandardError().contains("Unable to restart"));
    EXPECT_EQ(player->state(), QProcess::Running);
    EXPECT_EQ(Starts().size(), 1);
}

TEST_F(Guard, RestartModesStartThePlayerOnceTheOldOneHasEnded)
{
    for (const QString mode : {"--restart_reinstall", "--restart_other"}) {
        SCOPED_TRACE(qPrintable(mode));
        QProcess *player = StartPlayer();
        // The log is kept from one mode to the next: 1 start is there in the first round, 3 in the
        // second. The expected number is therefore relative.
        const int before = int(Starts().size());
        QProcess *guard = StartGuard({mode, QString::number(player->processId()), standin, dir.path() + "/"});
        // It does not matter whether the guard has opened the player by now. If the process is
        // already gone, it gets no handle, skips the wait and starts the new player directly.
        player->terminate(); // the player closes by itself
        ASSERT_TRUE(player->waitForFinished(10000));
        ASSERT_TRUE(guard->waitForFinished(30000));
        EXPECT_EQ(guard->exitCode(), ExitOk);
        ASSERT_TRUE(WaitForStarts(before + 1, 10000));
        // The new player outlives the guard that started it. Left running, it would be a second
        // player beside the next round's.
        EndPlayers();
    }
}

TEST_F(Guard, AReusedProcessIdIsNeitherWaitedForNorEnded)
{
    QProcess *stranger = Start("sleep", {"60"});
    QProcess *guard = StartGuard({"--restart", QString::number(stranger->processId()), standin});
    ASSERT_TRUE(guard->waitForFinished(30000));
    EXPECT_EQ(guard->exitCode(), ExitOk);
    EXPECT_EQ(stranger->state(), QProcess::Running);
    EXPECT_TRUE(WaitForStarts(1, 10000));
}

// The back-off is for players that never finish their start. One that got to "All done"
// and is then killed (15 s after each start here) comes back at the next ping, every time;
// one that ends before it waits after its third failed start.
TEST_F(Guard, OnlyStartsThatNeverFinishedCountTowardsTheBackOff)
{
    const struct
    {
        const char *Done;
        int Kills;
        int KillAfterMs;
    } cases[] = {{"1", 6, 15000}, {"0", 3, 500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Done);
        QFile::remove(logPath);
        QFile::remove(dir.filePath(QStringLiteral("startup.log")));
        // Set before the guard starts, because TWatchdog works out the path of the start-up log
        // once, in its constructor.
        qputenv("VC_STANDIN_DONE", c.Done);
        qputenv("VELLACAST_DATA_FOLDER", QFile::encodeName(dir.path()));
        QProcess *player = StartPlayer();
        QProcess *guard = StartGuard({QString::number(player->processId()), standin});
        ASSERT_TRUE(vctest::waitUntil([&] { return PingsOf(player->processId()) >= 1; }, 20000));
        // This first end is not measured. The guard did not start that player itself, so it is no
        // failed start and the count stays at 0.
        player->kill();
        std::vector<qint64> gaps;
        for (int k = 0; k < c.Kills; ++k) {
            // The log holds the first player's start and the restart after the kill above, so
            // round 0 waits for 2 starts and reads the newest at index 1.
            ASSERT_TRUE(WaitForStarts(k + 2, 200000)) << k;
            const qint64 pid = Starts().value(k + 1).value(1).toLongLong();
            QThread::msleep(c.KillAfterMs);
            QElapsedTimer t;
            t.start();
            ::kill(pid_t(pid), SIGKILL);
            if (!WaitForStarts(k + 3, 200000))
                FAIL() << "no start after kill " << k + 1;
            gaps.push_back(t.elapsed());
            std::printf("row %s, kill %d: started again %lld ms later\n", c.Done, k + 1, static_cast<long long>(gaps.back()));
        }
        const QString said = QString::fromUtf8(guard->readAllStandardError());
        if (QByteArray(c.Done) == "1") {
            for (qint64 g : gaps)
                EXPECT_LT(g, 10000) << "a player that played waited for its start";
            EXPECT_FALSE(said.contains(QStringLiteral("starts it again in"))) << said.toStdString();
        } else {
            EXPECT_LT(gaps[0], 10000);
            EXPECT_LT(gaps[1], 10000);
            // The three kills make the failed starts 1, 2 and 3, and only the third has a wait.
            // The guard sleeps before it starts the player, so the whole back-off lies within the
            // measured gap.
            EXPECT_GE(gaps[2], BackOffFirstMs);
            EXPECT_TRUE(said.contains(QStringLiteral("3 times in a row"))) << said.toStdString();
        }
        // The guard goes first, or it would replace the player that EndPlayers kills and bring a
        // second one into the next row.
        guard->kill();
        ASSERT_TRUE(guard->waitForFinished(10000));
        EndPlayers();
    }
    qunsetenv("VC_STANDIN_DONE");
    qunsetenv("VELLACAST_DATA_FOLDER");
}

TEST_F(Guard, BadArgumentsEndTheGuardWithAnError)
{
    // The cases fail at different checks: too few arguments, process id 0 in watch mode, text that
    // is no number in either mode, and a restart mode with an id but no program, which passes the
    // count of two and is refused later.
    const QList<QStringList> cases = {
        {}, {"123"}, {"0", standin}, {"abc", standin}, {"--restart", "abc", standin}, {"--restart", "12"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        QProcess *guard = StartGuard(args);
        ASSERT_TRUE(guard->waitForFinished(10000));
        EXPECT_EQ(guard->exitCode(), ExitUsage);
        EXPECT_FALSE(guard->readAllStandardError().isEmpty());
    }
    // Every refusal must come before a process is started, so the log has no start at all.
    EXPECT_TRUE(Starts().isEmpty());
}

} // namespace
