/*
 * Tests how worker threads hand work to the main thread, and the helper threads for forced exit,
 * the trash and keeping the system awake. The test body runs on the main thread, so queued work is
 * done only while waitUntil or processEvents serves its events, and not during a plain join. The
 * keep-awake tests start a private message bus and answer from the main thread as the login
 * service, while a worker makes the calls.
 */
#include "core/exception.h"
#include "core/mainthread.h"
#include "core/suthreadutils.h"
#include "platform/winapi/thread.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// ------------------------------------------------------------------ hand-over

TEST(MainThread, RunOnTheMainThreadRunsAtOnce)
{
    ASSERT_TRUE(IsMainThread());
    bool ran = false;
    RunInMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    ran = false;
    // On the main thread the queueing call also runs its work before returning: no events are
    // served between the call and the check.
    QueueInMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainThread, WorkerWaitsUntilTheMainThreadHasRunTheWork)
{
    QThread *const mainThread = QThread::currentThread();
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> workerSawIt{false};
    std::atomic<bool> workerDone{false};
    bool workerOnMain = true;
    std::thread worker([&] {
        workerOnMain = IsMainThread();
        RunInMainThread([&] { ranOnMain = QThread::currentThread() == mainThread; });
        workerSawIt = ranOnMain.load(); // already run when RunInMainThread returns
        workerDone = true;
    });
    // A join at this point would block the thread that has to do the work, and both would wait for
    // ever. Events are served until the worker has set its last flag, and only then is it joined.
    ASSERT_TRUE(vctest::waitUntil([&] { return workerDone.load(); }, 10000));
    worker.join();
    EXPECT_FALSE(workerOnMain);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(workerSawIt);
}

// A main thread that stops a worker and waits for it, while the worker asks for a
// main-thread call: the call is given up instead of both threads waiting for ever.
TEST(MainThread, CallGivenUpWhenTheMainThreadStopsTheWorker)
{
    // result stays -1 until a call returns, then holds 0 for given up or 1 for run.
    std::atomic<bool> stop{false}, ran{false}, asked{false};
    std::atomic<int> result{-1};
    std::thread worker([&] {
        asked = true;
        result = RunInMainThreadUnless([&] { ran = true; }, [&] { return stop.load(); }) ? 1 : 0;
    });
    // Spins without serving events, so the work cannot slip through before stop is set.
    while (!asked)
        std::this_thread::yield();
    stop = true;
    worker.join(); // the main thread waits without serving its events
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents(); // the queued call now finds itself given up
    EXPECT_FALSE(ran);

    // The same call with a condition that never holds has to run; ran is still false from the
    // first part.
    std::thread worker2([&] { result = RunInMainThreadUnless([&] { ran = true; }, [] { return false; }) ? 1 : 0; });
    EXPECT_TRUE(vctest::waitUntil([&] { return result == 1; }, 5000));
    worker2.join();
    EXPECT_TRUE(ran);
}

TEST(MainThread, ExceptionOnTheMainThreadIsRaisedInTheWorker)
{
    // A plain string is enough: the worker writes it, and it is read only after the join.
    QString caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            RunInMainThread([] { throw Exception(QStringLiteral("no such device")); });
        } catch (const Exception &e) {
            caught = e.Message();
        }
        done = true;
    });
    ASSERT_TRUE(vctest::waitUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(caught, "no such device");
}

TEST(MainThread, QueueReturnsBeforeTheWorkRuns)
{
    std::atomic<bool> ran{false};
    // The work runs after this worker has ended, so it may refer only to things that outlive the
    // thread, as ran does.
    std::thread worker([&] { QueueInMainThread([&] { ran = true; }); });
    worker.join(); // the main thread has not run its event loop meanwhile
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(vctest::waitUntil([&] { return ran.load(); }, 10000));
}

TEST(MainThread, MethodIsRunOnTheMainThread)
{
    // The fields need no atomics, because Bump runs on the main thread, which also reads them.
    struct TCounter
    {
        int Calls = 0;
        QThread *On = nullptr;
        void Bump()
        {
            ++Calls;
            On = QThread::currentThread();
        }
    } counter;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RunMethodInMainThread(&counter, &TCounter::Bump);
        done = true;
    });
    ASSERT_TRUE(vctest::waitUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(counter.Calls, 1);
    EXPECT_EQ(counter.On, QThread::currentThread());
}

// ------------------------------------------------------------------ forced exit

TEST(ForcedExitDeathTest, HungShutdownEndsWithANonZeroCode)
{
    // In this style the child process starts the test program afresh instead of going on from a
    // fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartForcedExitTimer(50);
            for (;;)
                pause(); // a shutdown that hangs
        },
        ::testing::ExitedWithCode(FORCED_EXIT_CODE), "Shutdown did not finish");
    // With 0 a hung shutdown would look like a normal end to whoever started the program.
    EXPECT_NE(FORCED_EXIT_CODE, 0);
}

// ------------------------------------------------------------------ recycle bin

TEST(DeleteFileToRecycleBinThrd, MovesTheFileToTheTrash)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // The trash lies below this folder, so the test leaves the user's own trash alone.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    const QString file = home.filePath("take me.mp3");
    ASSERT_TRUE(vctest::writeFile(file, "abc"));

    TDeleteFileToRecycleBinThrd t(file);
    t.Start();
    t.WaitFor();
    EXPECT_EQ(t.Result(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("data/Trash/files/take me.mp3")));

    // The same path again, now that the file is gone: the thread has to hand back the system's
    // error number.
    TDeleteFileToRecycleBinThrd missing(file);
    missing.Start();
    missing.WaitFor();
    EXPECT_EQ(missing.Result(), ENOENT);
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed rather than set to nothing.
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
}

// ------------------------------------------------------------------ keep-awake

TEST(NoSleepThread, StopEndsAnHourLongWaitAtOnce)
{
    StartNoSleepThread(60);
    StartNoSleepThread(60); // replaces the first
    StopNoSleepThread();    // returns only after the thread ended
    StopNoSleepThread();    // nothing running: nothing to do

    TNoSleepThread t(3600);
    t.Start();
    t.Stop();
    // Read straight after Stop without waiting, so Stop must itself have waited for the thread to
    // end.
    EXPECT_TRUE(t.Finished());
}

// A stand-in for logind on a private message bus: answers Inhibit with the write end of
// a pipe, so the test sees the lock released when the read end reaches end of file.
class TFakeLogin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~TFakeLogin() override
    {
        if (ReadEnd >= 0)
            close(ReadEnd);
    }
    QStringList Request;
    int ReadEnd = -1;

    // The read end does not block: while a copy of the write end is open, read gives -1, and only
    // when the last copy is closed does it give 0.
    bool Released() const
    {
        char c;
        return read(ReadEnd, &c, 1) == 0;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &What, const QString &Who, const QString &Why,
                                    const QString &Mode)
    {
        Request = QStringList{What, Who, Why, Mode};
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0)
            return {};
        fcntl(p[0], F_SETFL, O_NONBLOCK);
        ReadEnd = p[0];
        QDBusUnixFileDescriptor fd(p[1]); // keeps its own copy
        // If this copy stayed open, end of file would never come and the lock would seem held for
        // ever.
        close(p[1]);
        return fd;
    }
};

class KeepAwakeLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!vctest::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed";
        Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(Daemon.waitForStarted());
        ASSERT_TRUE(vctest::waitUntil([&] { return Daemon.canReadLine(); }, 10000));
        // The daemon prints its address as a line on standard output, as asked for by
        // --print-address=1.
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
        // Two named connections make the service and the client separate peers on the bus, though
        // both live in this process.
        Service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, "vc-login"));
        Client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, "vc-client"));
        ASSERT_TRUE(Service->isConnected());
        ASSERT_TRUE(Client->isConnected());
    }
    void TearDown() override
    {
        // Qt closes a connection only when no QDBusConnection object refers to it any more, so
        // these go before the disconnects by name.
        Service.reset();
        Client.reset();
        QDBusConnection::disconnectFromBus("vc-login");
        QDBusConnection::disconnectFromBus("vc-client");
        // TearDown also runs after a skipped SetUp, when the daemon was never started.
        if (Daemon.state() != QProcess::NotRunning) {
            Daemon.terminate();
            Daemon.waitForFinished();
        }
    }
    // Kept out of SetUp so that a test can also have a bus on which no login service answers.
    void OfferLogin()
    {
        ASSERT_TRUE(Service->registerService("org.freedesktop.login1"));
        ASSERT_TRUE(Service->registerObject("/org/freedesktop/login1", &Login, QDBusConnection::ExportAllSlots));
    }

    QProcess Daemon;
    QString Address;
    std::unique_ptr<QDBusConnection> Service;
    std::unique_ptr<QDBusConnection> Client;
    TFakeLogin Login;
};

TEST_F(KeepAwakeLock, HeldUntilClearedAndAgainUntilTheThreadEnds)
{
    OfferLogin();
    const EXECUTION_STATE awake = ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS;
    std::atomic<EXECUTION_STATE> first{1}, cleared{1}, second{1};
    std::atomic<int> step{0};
    // Each SetEvent must let the worker pass one wait only; if the event stayed set, the worker
    // would run through all steps before they could be checked.
    TEvent go(false, false);
    std::thread worker([&] {
        first = vc::SetThreadExecutionState(awake, *Client);
        step = 1;
        go.WaitFor();
        cleared = vc::SetThreadExecutionState(ES_CONTINUOUS, *Client);
        step = 2;
        go.WaitFor();
        second = vc::SetThreadExecutionState(awake, *Client);
        step = 3;
        go.WaitFor();
    }); // ends without clearing
    ASSERT_TRUE(vctest::waitUntil([&] { return step.load() == 1; }, 10000));
    EXPECT_EQ(first.load(), ES_CONTINUOUS); // nothing was held before
    EXPECT_EQ(Login.Request, (QStringList{"idle:sleep", "Vellacast", "Keeping the station on air", "block"}));

    go.SetEvent();
    ASSERT_TRUE(vctest::waitUntil([&] { return step.load() == 2; }, 10000));
    // The call returns the state that was in force before it, here the one set in the first step.
    EXPECT_EQ(cleared.load(), awake);
    EXPECT_TRUE(vctest::waitUntil([&] { return Login.Released(); }, 10000));

    // The next Inhibit overwrites ReadEnd, so the first pipe is closed here. With -1 in place, the
    // check below shows that a second request really arrived.
    close(Login.ReadEnd);
    Login.ReadEnd = -1;
    go.SetEvent();
    ASSERT_TRUE(vctest::waitUntil([&] { return step.load() == 3; }, 10000));
    EXPECT_EQ(second.load(), ES_CONTINUOUS);
    ASSERT_GE(Login.ReadEnd, 0);
    go.SetEvent();
    worker.join();
    EXPECT_TRUE(vctest::waitUntil([&] { return Login.Released(); }, 10000));
}

TEST_F(KeepAwakeLock, RefusedWhenNoLoginServiceAnswers)
{
    // Starts at 1 so that the 0 expected below must come from the call.
    EXECUTION_STATE result = 1;
    std::thread worker([&] {
        result = vc::SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_CONTINUOUS, *Client);
    });
    // A plain join will do: no service lives on the main thread here, so the call does not depend
    // on its events.
    worker.join();
    EXPECT_EQ(result, 0u);
}

} // namespace

#include "mainthread_test.moc"
