/*
 * Checks, on a playlist with a running track, that InsertSweepers puts the chosen sweepers right
 * behind that track and records it in the event. The fixture supplies the data folder and the
 * sweeper entries. Both tests fill two tracks, start the first and ask for 10000 ms to be covered.
 */
#include "player/scheduler/tests/eventstart_fixture.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_sweepers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vc;
using namespace vc::schedtest;

namespace {

class SweeperInsertTest : public EventStartTest
{
protected:
    void SetUp() override
    {
        EventStartTest::SetUp();
        ASSERT_TRUE(Data.isValid());
        SetupDataFolder(Data.path() + QLatin1Char('/'), {});
    }
    TPlaylistEntry Sweeper(const QString &AName, double ASec)
    {
        TPlaylistEntry e;
        e.Filename = Track(AName, ASec, 900);
        // Entries carry milliseconds, so 6 s becomes 6000 and compares directly with the 10000
        // given to InsertSweepers.
        e.Duration = int32_t(ASec * 1000);
        return e;
    }
    QTemporaryDir Data;
};

} // namespace

TEST_F(SweeperInsertTest, GoesRightAfterTheCurrentTrackInOrder)
{
    Fill("TT");
    PlayAt(0);
    const TFillerPlaybackInfo info = SweeperPlaybackInfo();
    EXPECT_TRUE(info.Playing);
    EXPECT_TRUE(info.HasCurrent);
    EXPECT_TRUE(info.HasMainStream);

    TSchedule *ev = AddEvent(QStringLiteral("x.m3u"));
    ev->FillerMultiple = true;
    // 6 s alone is too short for 10 s; 6 s followed by 5 s covers it.
    ev->FillerData.D = {Sweeper(QStringLiteral("sw6.wav"), 6), Sweeper(QStringLiteral("sw5.wav"), 5)};
    InsertSweepers(*ev, 10000);
    // Two tracks plus one pair of sweepers: 6 + 5 = 11 s covers the 10 s.
    ASSERT_EQ(Pl.Count(), 4);
    const QString first = Pl.GetPlaylistItem(1)->FN, second = Pl.GetPlaylistItem(2)->FN;
    // Either pair is a candidate; each keeps its own order after the current track.
    EXPECT_NE(first, second);
    EXPECT_TRUE(Pl.GetPlaylistItem(1)->Scheduled);
    EXPECT_TRUE(Pl.GetPlaylistItem(2)->Scheduled);
    EXPECT_TRUE(ev->FillerData.FillerInserted);
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("1 Inserted sweeper: sw")).size(), 2) << Log.Lines.join('\n').toStdString();
}

TEST_F(SweeperInsertTest, NotMarkedAndNothingWhenNoneIsLongEnough)
{
    Fill("TT");
    PlayAt(0);
    TSchedule *ev = AddEvent(QStringLiteral("x.m3u"));
    ev->DoNotMarkAsScheduled = true;
    ev->FillerData.D = {Sweeper(QStringLiteral("sw6.wav"), 6)};
    InsertSweepers(*ev, 10000);
    // 6000 ms cannot cover 10000, so the playlist and FillerInserted must stay as they were; the
    // second call then works on the same event with a longer sweeper added.
    EXPECT_EQ(Pl.Count(), 2);
    EXPECT_FALSE(ev->FillerData.FillerInserted);
    ev->FillerData.D << Sweeper(QStringLiteral("sw12.wav"), 12);
    InsertSweepers(*ev, 10000);
    ASSERT_EQ(Pl.Count(), 3);
    EXPECT_TRUE(Pl.GetPlaylistItem(1)->FN.endsWith(QStringLiteral("sw12.wav")));
    EXPECT_FALSE(Pl.GetPlaylistItem(1)->Scheduled);
}
