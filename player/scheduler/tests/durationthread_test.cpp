#include "core/playlistentry.h"
#include "data/tags_manager.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace vc;

namespace {

class DurationThreadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Storage.Start(); }
    static void TearDownTestSuite() { Storage.Stop(); }
    void SetUp() override { ClearAllEvents(false); }
    void TearDown() override
    {
        StopDurationThread();
        GDurationMeasuredProbe = nullptr;
        ClearAllEvents(false);
    }
    QString ThreeMinutes()
    {
        const QString f = Dir.filePath("three.wav");
        EXPECT_TRUE(vctest::WriteWav(f, 180 * vctest::Rate, 440));
        return f;
    }
    TSchedule *Add(const QString &AAction)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        e->StartEarlier = true;
        return ScheduleList().Add(std::move(e));
    }
    QTemporaryDir Dir;
    static playouttest::TTagStorage Storage;
};
playouttest::TTagStorage DurationThreadTest::Storage;

} // namespace

TEST_F(DurationThreadTest, MeasuresTheItemLessItsCues)
{
    const QString f = ThreeMinutes();
    TPlaylistEntry t;
    t.Filename = f;
    t.CueIn = 2000;
    t.CueOut = 170000;
    t.MixPoint = 13000; // 3 s of overlap before the cut end
    ASSERT_TRUE(SaveTrackInfo(f, t, rfAddInfo));
    TSchedule *e = Add(f);
    TSchedule *cmd = Add("setvol 10");
    TSchedule *other = Add(f);
    other->StartEarlier = false;
    UpdateDurationThread();
    ASSERT_NE(DurationThread(), nullptr);
    ASSERT_TRUE(vctest::waitUntil([&] { return e->ItemDuration >= 0 && cmd->ItemDuration >= 0; }, 20000));
    EXPECT_EQ(e->ItemDuration, 180000 - 2000 - 10000 - 3000);
    EXPECT_EQ(cmd->ItemDuration, 0); // not a playable file
    EXPECT_EQ(other->ItemDuration, -1);
    EXPECT_GT(e->ItemDurationTS, 0);
    // No event wants it: the thread goes; one again: a new one.
    e->StartEarlier = cmd->StartEarlier = false;
    UpdateDurationThread();
    EXPECT_EQ(DurationThread(), nullptr);
    other->StartEarlier = true;
    UpdateDurationThread();
    EXPECT_NE(DurationThread(), nullptr);
}

TEST_F(DurationThreadTest, EventsMovedMidPassGetNothing)
{
    Add(ThreeMinutes());
    std::atomic<bool> moved{false}, swapped{false};
    // The worker has measured the file; it waits until the list has changed before storing.
    GDurationMeasuredProbe = [&] {
        if (moved.exchange(true))
            return;
        while (!swapped.load())
            QThread::msleep(1);
    };
    UpdateDurationThread();
    ASSERT_TRUE(vctest::waitUntil([&] { return moved.load(); }, 20000));
    auto replacement = std::make_unique<TSchedule>();
    replacement->FileName = "none";
    TSchedule *r = replacement.get();
    DeleteEvent(0, false); // the measured event goes
    ScheduleList().Insert(0, std::move(replacement));
    swapped = true;
    // The store runs on the main thread: let it; the event now at that index is as it was.
    vctest::waitUntil([] { return false; }, 300);
    EXPECT_EQ(r->ItemDuration, -1);
    EXPECT_EQ(r->ItemDurationTS, 0);
}
