// Volume sliders: ramps driven by a clock the test sets, stepped on the shared update
// thread, with their notices on the main thread.
#include "playback/streammanager.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Threads of this process with the given name (as /proc shows them).
int ThreadsNamed(const QByteArray &AName)
{
    int n = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &t : tasks) {
        QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(t));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == AName)
            ++n;
    }
    return n;
}

// A slider on a clock the test moves, remembering the positions its notices carried.
struct TRamp
{
    std::atomic<double> Clock{0};
    std::unique_ptr<TVolumeSlider> S;
    std::vector<double> Notices;

    TRamp()
    {
        S = std::make_unique<TVolumeSlider>(nullptr, [this] { return Clock.load(); });
        S->OnSliderUpdate.connect([this](TVolumeSlider *ASender) { Notices.push_back(ASender->Position()); });
    }
    // One audio buffer at clock time ASeconds; waits until its notice has arrived.
    bool Step(double ASeconds)
    {
        const size_t before = Notices.size();
        Clock = ASeconds;
        S->Advance();
        return vctest::waitUntil([&] { return Notices.size() > before; });
    }
};

} // namespace

TEST(VolumeSlider, RampFollowsTheClockAndEndsExactlyOnTarget)
{
    TRamp r;
    r.Clock = 10;
    r.S->StartSlider(0, 100, 2000);
    ASSERT_TRUE(r.Step(11));
    EXPECT_DOUBLE_EQ(r.Notices.back(), 50);
    EXPECT_TRUE(r.S->Active());
    ASSERT_TRUE(r.Step(12.3));
    EXPECT_EQ(r.Notices.back(), 100); // exactly, not 115
    EXPECT_FALSE(r.S->Active());

    // Falling, and a zero duration ends at the first buffer.
    r.S->StartSlider(0, -12, 0);
    ASSERT_TRUE(r.Step(13));
    EXPECT_EQ(r.Notices.back(), -12);
    EXPECT_FALSE(r.S->Active());
}

TEST(VolumeSlider, EqualStartAndTargetStaysIdleAndSendsNothing)
{
    TRamp r;
    r.S->StartSlider(-10, -10, 500);
    EXPECT_FALSE(r.S->Active());
    EXPECT_EQ(r.S->Position(), -10);
    r.S->DoAdvanceSlider();
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.Notices.empty());
    r.S->StartSlider(0, 10, 1000);
    r.S->Stop();
    r.S->DoAdvanceSlider();
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.Notices.empty());
    EXPECT_EQ(r.S->Position(), 0);
}

TEST(VolumeSlider, AStepStillQueuedWhenTheRampStopsOrRestartsIsDropped)
{
    // A user's move stops the ramp: the step made just before must not undo it.
    TRamp r;
    r.Clock = 10;
    r.S->StartSlider(0, 100, 2000);
    r.Clock = 11;
    r.S->DoAdvanceSlider(); // its notice is queued, not yet delivered
    r.S->Stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.Notices.empty());

    // A new ramp started over a queued step: only the new ramp's notices arrive.
    r.S->StartSlider(0, 100, 2000);
    r.Clock = 12;
    r.S->DoAdvanceSlider();
    r.S->StartSlider(50, -10, 0);
    ASSERT_TRUE(r.Step(13));
    ASSERT_EQ(r.Notices.size(), 1u);
    EXPECT_EQ(r.Notices.back(), -10);
}

TEST(VolumeSlider, ManySlidersShareOneThreadAndEachGetsItsLastNotice)
{
    constexpr int N = 40;
    std::vector<std::unique_ptr<TRamp>> ramps;
    for (int i = 0; i < N; ++i) {
        ramps.push_back(std::make_unique<TRamp>());
        ramps.back()->S->StartSlider(0, -(i + 1), 1000);
    }
    // A thread joined by the previous test can still be listed for a moment after the join
    // (the kernel reaps it a little later): wait for the count to settle, which a thread per
    // slider never would.
    EXPECT_TRUE(vctest::waitUntil([] { return ThreadsNamed("VolSliders") == 1; }, 20000))
        << ThreadsNamed("VolSliders") << " threads";
    for (auto &r : ramps) {
        r->Clock = 5;
        r->S->Advance();
    }
    ASSERT_TRUE(vctest::waitUntil([&] {
        for (auto &r : ramps)
            if (r->Notices.empty())
                return false;
        return true;
    }));
    for (int i = 0; i < N; ++i) {
        EXPECT_EQ(ramps[i]->Notices.back(), -(i + 1)) << i;
        EXPECT_FALSE(ramps[i]->S->Active()) << i;
    }
    ramps.clear();
    // The thread ends with the last slider and comes back with the next.
    EXPECT_TRUE(vctest::waitUntil([] { return ThreadsNamed("VolSliders") == 0; }));
    TRamp again;
    again.S->StartSlider(1, 0, 100);
    ASSERT_TRUE(again.Step(1));
    EXPECT_EQ(again.Notices.back(), 0);
}

TEST(VolumeSlider, SliderFreedWhileBeingAdvancedNeverNotifiesAfterwards)
{
    // Sliders are freed while the audio side keeps advancing them and the others go on.
    auto keep = std::make_unique<TRamp>();
    keep->S->StartSlider(0, 1, 1e9);
    int freedNotices = 0;
    for (int round = 0; round < 50; ++round) {
        auto s = std::make_unique<TVolumeSlider>(nullptr, [] { return 1.0; });
        s->OnSliderUpdate.connect([&](TVolumeSlider *) { ++freedNotices; });
        s->StartSlider(0, 1, 1e9);
        for (int i = 0; i < 20; ++i) {
            s->Advance();
            keep->S->Advance();
        }
        s.reset(); // notices still queued for it are dropped
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(freedNotices, 0);
    keep->Clock = 2;
    ASSERT_TRUE(keep->Step(3));
    EXPECT_GT(keep->Notices.size(), 0u);
}
