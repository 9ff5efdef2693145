/*
 * Checks how child processes are started, waited for and ended, using real commands such as sh,
 * touch and sleep. A test fills a ProcessHandle through StartProcessArgv, which returns 0 or an
 * errno value, then calls Wait and reads the exit code after Ended. Results come back through exit
 * codes, files in a temporary folder or entries under /proc. Tests that change the environment or
 * a signal handler of the test process put that state back, because later tests share it.
 */
#include "platform/winapi/oserror.h"
#include "platform/winapi/process.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using vc::ProcessHandle;
using vc::StartProcessArgv;
using WR = ProcessHandle::WaitResult;

// A normal exit gives the shell's own code; death by a signal gives 128 plus the signal number, so
// SIGTERM (15) is expected as 143. In the third script $$ is the shell's own process id, so the
// shell kills itself.
TEST(Process, ExitCodes)
{
    struct Case
    {
        QStringList Args;
        int Code;
    };
    const Case cases[] = {
        {{QStringLiteral("-c"), QStringLiteral("exit 0")}, 0},
        {{QStringLiteral("-c"), QStringLiteral("exit 3")}, 3},
        {{QStringLiteral("-c"), QStringLiteral("kill -TERM $$")}, 128 + SIGTERM},
    };
    for (const auto &c : cases) {
        ProcessHandle h;
        ASSERT_EQ(StartProcessArgv(QStringLiteral("sh"), c.Args, &h), 0);
        ASSERT_TRUE(h.IsValid());
        EXPECT_GT(h.Pid(), 0);
        ASSERT_EQ(h.Wait(30000), WR::Ended);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(h.ExitCode(), c.Code) << c.Args.join(QLatin1Char(' ')).toStdString();
    }
}

// A failed start must show in the return value, not later as an exit code of 127 from a child that
// could not exec.
TEST(Process, StartErrorsAreReportedAtOnce)
{
    QTemporaryDir dir;
    ProcessHandle h;
    EXPECT_EQ(StartProcessArgv(QStringLiteral("/nonexistent/program"), {}, &h), ENOENT);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(vc::GetLastOSError(), ENOENT);
    EXPECT_EQ(StartProcessArgv(QStringLiteral("vellacast-no-such-program-xyz"), {}, &h), ENOENT);
    EXPECT_EQ(StartProcessArgv(QString(), {}, &h), ENOENT);
    // This file exists but is not executable, so the expected error changes from ENOENT to EACCES.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    vctest::writeFile(plain, "text");
    EXPECT_EQ(StartProcessArgv(plain, {}, &h), EACCES);
    // The program itself can be found here; the missing working folder alone makes the start fail.
    vc::ProcessOptions inMissing;
    inMissing.WorkDir = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(StartProcessArgv(QStringLiteral("true"), {}, &h, inMissing), ENOENT);
    EXPECT_EQ(vc::SysErrorMessage(ENOENT), QStringLiteral("No such file or directory"));
}

// touch creates one file per argument, relative to its working folder, so the folder listing shows
// both what arrived and where the child ran. A shell in between would turn "two words" into two
// files and expand $(id) and *.
TEST(Process, ArgumentsAndFolderArePassedLiterally)
{
    QTemporaryDir dir;
    vc::ProcessOptions options;
    options.WorkDir = dir.path();
    const QStringList names = {QStringLiteral("two words"), QStringLiteral("$(id)"), QStringLiteral("a;b"),
                               QStringLiteral("*"), QStringLiteral("\"q\""), QStringLiteral("Ünï")};
    ProcessHandle h;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("touch"), names, &h, options), 0);
    ASSERT_EQ(h.Wait(30000), WR::Ended);
    EXPECT_EQ(h.ExitCode(), 0);
    QStringList expected = names;
    // The listing is sorted by name, so the expected names are sorted too before the two are
    // compared.
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

TEST(Process, EnvironmentEntriesAddToTheCallersOrReplaceThem)
{
    QTemporaryDir dir;
    // Set in the test process itself, so the child can get them only by inheritance.
    qputenv("VC_PROCESS_TEST_KEPT", "kept");
    qputenv("VC_PROCESS_TEST_SWAPPED", "old");
    // Seen holds the three variables as kept|swapped|new, and an unset one prints as nothing. An
    // entry splits at its first equals sign, so "a b=c" survives whole; an empty value replaces
    // "old" with nothing; entries without a name or without an equals sign change nothing.
    const struct
    {
        QStringList Entries;
        const char *Seen;
    } cases[] = {
        {{}, "kept|old|"},
        {{QStringLiteral("VC_PROCESS_TEST_NEW=a b=c")}, "kept|old|a b=c"},
        {{QStringLiteral("VC_PROCESS_TEST_SWAPPED=new")}, "kept|new|"},
        {{QStringLiteral("VC_PROCESS_TEST_SWAPPED=")}, "kept||"},
        {{QStringLiteral("=x"), QStringLiteral("no equals sign")}, "kept|old|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Entries.join(u',').toStdString());
        vc::ProcessOptions options;
        options.Environment = c.Entries;
        const QString out = dir.filePath(QStringLiteral("env.txt"));
        ProcessHandle h;
        // The argument after a -c script becomes $0, which passes the output path without quoting
        // it into the script. The > truncates the file, so one case leaves nothing behind for the
        // next.
        ASSERT_EQ(StartProcessArgv(QStringLiteral("sh"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("printf '%s|%s|%s' \"$VC_PROCESS_TEST_KEPT\" \"$VC_PROCESS_TEST_SWAPPED\" "
                                                   "\"$VC_PROCESS_TEST_NEW\" > \"$0\""),
                                    out},
                                   &h, options),
                  0);
        ASSERT_EQ(h.Wait(30000), WR::Ended);
        EXPECT_EQ(vctest::readFile(out), QByteArray(c.Seen));
    }
    qunsetenv("VC_PROCESS_TEST_KEPT");
    qunsetenv("VC_PROCESS_TEST_SWAPPED");
}

TEST(Process, ChildInheritsNoOtherDescriptors)
{
    const int fd = ::open("/dev/null", O_RDONLY);   // deliberately without close-on-exec
    // Descriptors 0 to 2 are the standard streams, which the child has anyway; a lower number
    // would make the check below meaningless.
    ASSERT_GE(fd, 3);
    ProcessHandle h;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("test -e /proc/self/fd/%1").arg(fd)}, &h),
              0);
    ASSERT_EQ(h.Wait(30000), WR::Ended);
    // test -e exits with 1 when the path is absent, which means the descriptor did not reach the
    // child.
    EXPECT_EQ(h.ExitCode(), 1);
    ::close(fd);
}

// An ignored signal stays ignored across exec, so without a reset in the child the kill would have
// no effect and sh would exit with 0 instead of 141 (128 + 13).
TEST(Process, IgnoredSignalsDoNotCarryOver)
{
    struct sigaction old{};
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    ProcessHandle h;
    const int err = StartProcessArgv(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -PIPE $$")}, &h);
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // SIGPIPE ignored for the rest of the run.
    sigaction(SIGPIPE, &old, nullptr);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(h.Wait(30000), WR::Ended);
    EXPECT_EQ(h.ExitCode(), 128 + SIGPIPE);
}

TEST(Process, WaitTimesOutAndTerminateEnds)
{
    ProcessHandle h;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sleep"), {QStringLiteral("60")}, &h), 0);
    // A timeout of 0 only polls; a running process gives TimedOut and has no exit code yet.
    EXPECT_EQ(h.Wait(0), WR::TimedOut);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_FALSE(h.ExitCode().has_value());
    ASSERT_TRUE(h.Terminate(false));
    ASSERT_EQ(h.Wait(30000), WR::Ended);
    EXPECT_EQ(h.ExitCode(), 128 + SIGTERM);
    EXPECT_TRUE(h.Terminate());   // already ended: nothing to do

    // The same handle is filled again after its first process ended. Terminate without an argument
    // kills with SIGKILL (128 + 9 = 137), where Terminate(false) above sent SIGTERM.
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sleep"), {QStringLiteral("60")}, &h), 0);
    ASSERT_TRUE(h.Terminate());
    ASSERT_EQ(h.Wait(-1), WR::Ended);
    EXPECT_EQ(h.ExitCode(), 128 + SIGKILL);
}

// The system hands out a child's exit status once, so both copies can report 137 only if they
// share the collected result.
TEST(Process, CopiesShareOneHandleAcrossThreads)
{
    ProcessHandle h;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sleep"), {QStringLiteral("60")}, &h), 0);
    const ProcessHandle copy = h;
    std::atomic<int> ended{0};
    std::thread a([&] { ended += h.Wait(60000) == WR::Ended; });
    std::thread b([&] { ended += copy.Wait(60000) == WR::Ended; });
    copy.Terminate();
    a.join();
    b.join();
    EXPECT_EQ(ended.load(), 2);
    EXPECT_EQ(h.ExitCode(), 128 + SIGKILL);
    EXPECT_EQ(copy.ExitCode(), 128 + SIGKILL);
}

TEST(Process, ClosedHandleLeavesNoZombie)
{
    ProcessHandle h;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sleep"), {QStringLiteral("0.2")}, &h), 0);
    // Built before Close, while the handle still knows the id. A zombie keeps its /proc entry, so
    // the entry vanishing proves that the ended child was collected.
    const QString proc = QStringLiteral("/proc/%1").arg(h.Pid());
    h.Close();   // the process runs on unattended
    EXPECT_TRUE(vctest::waitUntil([&] { return !QFileInfo::exists(proc); }, 30000));
}

TEST(Process, OpenByIdWaitsForAnotherProcess)
{
    ProcessHandle child;
    ASSERT_EQ(StartProcessArgv(QStringLiteral("sleep"), {QStringLiteral("60")}, &child), 0);
    const ProcessHandle other = ProcessHandle::Open(child.Pid());
    ASSERT_TRUE(other.IsValid());
    EXPECT_EQ(other.Pid(), child.Pid());
    EXPECT_EQ(other.Wait(0), WR::TimedOut);
    ASSERT_TRUE(other.Terminate());
    EXPECT_EQ(child.Wait(30000), WR::Ended);
    EXPECT_EQ(other.Wait(30000), WR::Ended);
    EXPECT_FALSE(other.ExitCode().has_value());   // not ours to collect

    EXPECT_FALSE(ProcessHandle::Open(0).IsValid());
    // 0x3FFFFFF0 is 1073741808, far above Linux's highest possible process id limit of 4194304, so
    // no process can have it.
    EXPECT_FALSE(ProcessHandle::Open(0x3FFFFFF0).IsValid());
    EXPECT_EQ(vc::GetLastOSError(), ESRCH);
    EXPECT_EQ(ProcessHandle::Open(vc::CurrentProcessId()).Wait(0), WR::TimedOut);
}

// A default-constructed handle answers Failed rather than TimedOut, so a caller polling with 0 can
// tell "no process" from "still running".
TEST(Process, InvalidHandle)
{
    const ProcessHandle h;
    EXPECT_EQ(h.Wait(0), WR::Failed);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(h.Terminate());
    EXPECT_EQ(h.Pid(), 0);
}

} // namespace
