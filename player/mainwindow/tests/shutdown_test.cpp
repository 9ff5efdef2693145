// The player's last closing on the real main window over the data module: a running relay
// is stopped and reported, the background work that reads through the audio engine ends
// before the engine goes, and a track list's lock held by a worker is waited for, within
// bounds. Each shutdown runs in a child process (it arms the forced exit).
#include "audio/audio_main.h"
#include "audio/relay_relay.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_tracklist.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/scheduler/vc_sweepers.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vc;

// The names of the process's threads, as the system keeps them.
QStringList ThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(t) + QStringLiteral("/comm"));
        if (f.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(f.readAll()).trimmed();
    }
    return names;
}

// Nothing listens there: the relay's reader keeps trying to connect.
const QString DeadStream = QStringLiteral("http://127.0.0.1:9/stream");

class PlayerShutdown : public mainwindowtest::WindowTest
{
protected:
    static void SetUpTestSuite()
    {
        WindowTest::SetUpTestSuite();
        Storage.Start();
    }
    static void TearDownTestSuite() { Storage.Stop(); }
    void SetUp() override
    {
        WindowTest::SetUp();
        InstallSchedulerWiring(*Dm);
        SetMainLogService(&Log);
        ClearAllEvents(false);
    }
    void TearDown() override
    {
        StopRelay(false);
        RemoveSchedulerWiring();
        ClearAllEvents(false);
        PlayerIni()->DTMFSource = 0;
        PlayerIni()->DTMFUrl.clear();
        SetMainLogService(nullptr);
        WindowTest::TearDown();
    }
    TSchedule *AddEvent()
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = Dir.filePath(QStringLiteral("item.wav"));
        return ScheduleList().Add(std::move(e));
    }
    int LineIndex(const QString &AText) const
    {
        return int(Log.Lines.indexOf(QStringLiteral("%1 %2").arg(rtSystem).arg(AText)));
    }

    playouttest::TKeptMainLog Log;
    QTemporaryDir Dir;
    static inline playouttest::TTagStorage Storage;
};

TEST_F(PlayerShutdown, RunningRelayIsStoppedAndReportedDeactivated)
{
    StartRelay(0, DeadStream);
    ASSERT_TRUE(RelayExists());
    ASSERT_TRUE(vctest::waitUntil([] { return ThreadNames().contains(QStringLiteral("RelayReader")); }, 10000));
    mainwindowtest::InChildProcess([&] {
        Form->Shutdown();
        if (RelayExists())
            return QStringLiteral("the relay is still there");
        const int deactivated = LineIndex(QStringLiteral("Relay deactivated"));
        if (deactivated < 0 || LineIndex(QStringLiteral("Exit")) < deactivated)
            return QStringLiteral("main log: ") + Log.Lines.join(QStringLiteral(" | "));
        if (!vctest::waitUntil([] { return !ThreadNames().contains(QStringLiteral("RelayReader")); }, 10000))
            return QStringLiteral("a relay thread is left");
        return QString();
    });
}

TEST_F(PlayerShutdown, BackgroundWorkEndsBeforeTheAudioEngineGoes)
{
    ASSERT_TRUE(vctest::WriteWav(Dir.filePath(QStringLiteral("item.wav")), 3 * vctest::Rate, 440));
    // A "start earlier" event: the duration thread measures its item.
    AddEvent()->StartEarlier = true;
    RestartDurationThread();
    ASSERT_NE(DurationThread(), nullptr);
    const TThreadWaitHandle measuring = DurationThread()->WaitHandle();
    // An event with sweepers: their preload reads the folder.
    TSchedule *sweepers = AddEvent();
    sweepers->FillersSource = Dir.path();
    StartSweeperPreload(*sweepers);
    // The DTMF detector on a network source.
    PlayerIni()->DTMFSource = 1;
    PlayerIni()->DTMFUrl = DeadStream;
    ASSERT_TRUE(DTMFCheckerHooks().Start);
    DTMFCheckerHooks().Start(1);
    StartRelay(0, DeadStream);

    mainwindowtest::InChildProcess([&] {
        // Their results wait for this thread, which has served none yet: all still run.
        if (measuring->WaitFor(0) || RunningSweeperPreloads() != 1 || !DTMFCheckerRunning() || !RelayExists())
            return QStringLiteral("the background work was not running before the shutdown");
        // The engine frees its inputs first: what still runs then is noted.
        QObject *input = Audio->GetMicInput(0) ? Audio->GetMicInput(0) : Audio->GetLineInput(0);
        if (!input)
            return QStringLiteral("the audio engine has no input to watch");
        bool engineGone = false;
        QStringList running;
        QObject::connect(input, &QObject::destroyed, [&] {
            engineGone = true;
            if (!measuring->WaitFor(0))
                running << QStringLiteral("duration thread");
            if (RunningSweeperPreloads() > 0)
                running << QStringLiteral("sweeper preload");
            if (DTMFCheckerRunning())
                running << QStringLiteral("DTMF detector");
            if (RelayExists())
                running << QStringLiteral("relay");
        });
        Form->Shutdown();
        if (!engineGone)
            return QStringLiteral("the audio engine was not freed");
        if (!running.isEmpty())
            return QStringLiteral("still running when the audio engine went: ") + running.join(QStringLiteral(", "));
        return QString();
    });
}

TEST_F(PlayerShutdown, TrackListLockIsWaitedForWithinBounds)
{
    struct Case
    {
        const char *Name;
        bool Forever; // the worker never lets go while the shutdown runs
    };
    for (const Case c : {Case{"released after a hand-over and about 500 ms", false}, Case{"held forever", true}}) {
        SCOPED_TRACE(c.Name);
        mainwindowtest::InChildProcess([&] {
            const QString list = QStringLiteral("?tl_shutdown_test");
            std::atomic<bool> locked{false}, handedOver{false}, released{false}, stop{false};
            std::thread worker([&] {
                CommonTrackList().EnterTLCS(list);
                locked = true;
                if (c.Forever) {
                    while (!stop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                } else {
                    // The worker's result goes to the main thread while it holds the list.
                    RunInMainThreadUnless([&] { handedOver = true; }, [&] { return stop.load(); });
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                CommonTrackList().LeaveTLCS(list);
                released = true;
            });
            while (!locked)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QElapsedTimer t;
            t.start();
            Form->Shutdown();
            const qint64 took = t.elapsed();
            const bool wasReleased = released;
            stop = true;
            worker.join();
            if (c.Forever)
                return wasReleased ? QStringLiteral("the worker let go before it was allowed to")
                       : took > 20000 ? QStringLiteral("the shutdown hung: %1 ms").arg(took)
                                      : QString();
            return wasReleased && handedOver ? QString() : QStringLiteral("the shutdown did not wait for the lock");
        });
    }
}

} // namespace
