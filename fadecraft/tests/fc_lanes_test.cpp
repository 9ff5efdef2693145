// The lanes' arithmetic with the figures a station sees: where lane 1 starts, the zoom a
// long track allows, the mix point a drag to the end gives, pushing and pulling lane 2.
#include "fadecraft/fc_lanes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vc::fadecraft;

constexpr int kBis = 352800; // 44.1 kHz stereo float

TLane LaneOfSeconds(double ASeconds, int AZoom)
{
    TLane l;
    l.BytesInSecond = kBis;
    l.FileLen = int64_t(ASeconds * kBis);
    l.WidthF = l.WidthAt(AZoom);
    return l;
}

struct TwoOf180 : ::testing::Test
{
    TLanes Lanes;
    TTracks Tracks;
    void SetUp() override
    {
        Lanes[0] = LaneOfSeconds(180, 10);
        Lanes[1] = LaneOfSeconds(180, 10);
        for (TTrack &t : Tracks)
            t.T.Duration = t.ST.Duration = 180000;
        Tracks[0].T.MixPoint = 5000;
        Tracks[1].T.CueIn = Tracks[1].ST.CueIn = 500;
        for (TTrack &t : Tracks)
            t.T.CueOut = 180000;
        LayoutTracks(Lanes, Tracks, 2, 10);
    }
};

TEST_F(TwoOf180, LaneOneStartsAtTheOverlapFromLaneZerosEnd)
{
    EXPECT_DOUBLE_EQ(Lanes[1].LeftF, 1745);
    EXPECT_DOUBLE_EQ(LanesWidth(Lanes, 2), 3545);
    ApplyTrackPoints(Lanes[0], Tracks[0].T);
    ApplyTrackPoints(Lanes[1], Tracks[1].T);
    StorePoints(Lanes, Tracks, 2, 10);
    EXPECT_EQ(Tracks[0].ST.MixPoint, 5000) << "the layout gives back the mix point it came from";
}

TEST_F(TwoOf180, LaneOneDraggedToLaneZerosEndGivesMinusItsCueIn)
{
    EXPECT_TRUE(DragLane(Lanes, 2, 1, 5000)); // far beyond: stops at lane 0's end
    EXPECT_DOUBLE_EQ(Lanes[1].LeftF, 1800);
    ApplyTrackPoints(Lanes[1], Tracks[1].T);
    StorePoints(Lanes, Tracks, 2, 10);
    EXPECT_NEAR(Tracks[0].ST.MixPoint, -Tracks[1].ST.CueIn, 100) << "within one pixel at zoom 10";
    EXPECT_FALSE(DragLane(Lanes, 2, 1, 1800)) << "no move, no change";
    EXPECT_TRUE(DragLane(Lanes, 2, 1, -300));
    EXPECT_DOUBLE_EQ(Lanes[1].LeftF, 0) << "a track does not start before the one it follows";
}

TEST_F(TwoOf180, ZoomKeepsTheTransitionAndTheTrackEndsStay)
{
    Rezoom(Lanes, Tracks, 2, 10, 20);
    EXPECT_DOUBLE_EQ(Lanes[0].WidthF, 3600);
    EXPECT_DOUBLE_EQ(Lanes[1].LeftF, 3490);
    EXPECT_EQ(Tracks[0].T.MixPoint, 5000);
}

TEST(FadecraftLanes, DraggingLaneOnePushesAndPullsLaneTwo)
{
    TLanes l;
    l[0] = LaneOfSeconds(100, 10);
    l[1] = LaneOfSeconds(30, 10);
    l[2] = LaneOfSeconds(100, 10);
    l[1].LeftF = 900;  // ends at 1200
    l[2].LeftF = 1150; // starts inside lane 1
    EXPECT_TRUE(DragLane(l, 3, 1, 990));
    EXPECT_DOUBLE_EQ(l[2].LeftF, 1150) << "still between lane 1's start and end";
    EXPECT_TRUE(DragLane(l, 3, 1, 1000)); // lane 1 ends at 1300: lane 2 may stay
    EXPECT_TRUE(DragLane(l, 3, 1, 500));  // ends at 800: lane 2 is pulled back
    EXPECT_DOUBLE_EQ(l[2].LeftF, 800);
    EXPECT_TRUE(DragLane(l, 3, 2, 790));
    EXPECT_DOUBLE_EQ(l[2].LeftF, 790);
    EXPECT_TRUE(DragLane(l, 3, 1, 960)); // lane 1 now starts right of lane 2: pushed along
    EXPECT_DOUBLE_EQ(l[2].LeftF, 960);
    EXPECT_FALSE(DragLane(l, 3, 0, 50)) << "lane 0 stays at the left edge";
}

TEST(FadecraftLanes, ZoomLimitAndRuler)
{
    TLanes l;
    l[0] = LaneOfSeconds(3600, 10);
    l[1] = LaneOfSeconds(60, 10);
    EXPECT_EQ(LimitZoom(l, 2, 10), 8) << "36000 px would be too wide";
    EXPECT_EQ(LimitZoom(l, 2, 8), 8);
    l[0] = TLane{}; // no data: no limit from it
    EXPECT_EQ(LimitZoom(l, 2, 40), 40);
    struct Case { int64_t ms; const char *text; };
    for (const Case &c : {Case{10001, "00:10"}, Case{754000, "12:34"}, Case{3725000, "1:02:05"},
                          Case{int64_t(1) << 32, "\u2013\u2013:\u2013\u2013"}})
        EXPECT_EQ(RulerTimeText(c.ms).toStdString(), c.text);
}

TEST(FadecraftLanes, PointsOnALaneAndBack)
{
    TLane l = LaneOfSeconds(60, 10);
    TPlaylistEntry e;
    e.Duration = 60000;
    e.CueIn = 1000;
    e.FadeIn = 500; // before the cue-in: raised to it
    e.CueOut = 58000;
    e.FadeOut = 5000;
    e.Intro = 7000;
    e.Outro = 12000;
    ApplyTrackPoints(l, e);
    EXPECT_EQ(l.PosStart, kBis);
    EXPECT_EQ(l.PosFadeIn, kBis);
    EXPECT_EQ(l.PosEnd, 58 * int64_t(kBis));
    EXPECT_EQ(l.PosFadeOut, 55 * int64_t(kBis));
    EXPECT_EQ(l.IntroMs, 7000);
    EXPECT_EQ(l.OutroMs, 48000);
    TPlaylistEntry back;
    StoreLanePoints(l, back);
    EXPECT_EQ(back.CueIn, 1000);
    EXPECT_EQ(back.FadeIn, 1000);
    EXPECT_EQ(back.FadeOut, 5000);
    EXPECT_EQ(back.CueOut, 58000);

    e.Duration = 0; // not known yet: the decoded length counts
    ApplyTrackPoints(l, e);
    EXPECT_EQ(l.PosFadeOut, 55 * int64_t(kBis));

    TLane none; // a file that could not be decoded
    StoreLanePoints(none, back);
    EXPECT_EQ(back.CueIn, -1);
    EXPECT_EQ(back.FadeIn, -1);
    EXPECT_EQ(back.CueOut, -1);
    EXPECT_EQ(back.FadeOut, 0);

    l.LeftF = 100;
    EXPECT_EQ(CursorToMs(l, 350.7), 25000);
    EXPECT_LT(CursorToMs(l, 50), 0) << "left of the lane";
}

} // namespace
