// The schedule grid offscreen over a real profile: columns in both week orders, marks by
// every gesture, the idle counting, copy and paste, and the warnings of "Test all blocks"
// over real audio files.
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"
#include "spotwright/ui/sw_grid.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include <QItemSelectionModel>
#include <QTest>

using swtest::SpotwrightTest;
using vc::sw::TCellData;
using vc::sw::TScheduleGrid;

namespace {

// Drives the schedule grid through key presses, mouse events and direct calls, then compares three
// places that must agree: the marks stored in an advertisement, the cells of the grid's model, and
// the callbacks that report edits. Tests check hours and minutes in the profile first and call
// BuildGrid afterwards, since the rows come from those settings. Counts and warnings are read
// through a cache of loaded advertisements shared by the whole process. A test that adds marks
// directly to an advertisement therefore clears that cache before it expects them to be counted.
class Grid : public SpotwrightTest
{
protected:
    void SetUp() override
    {
        SpotwrightTest::SetUp();
        // The space mode is static and the cache is global, so both outlive a grid; without these
        // two resets a test would start from what the previous one left.
        TScheduleGrid::ResetSpaceMode();
        vc::sw::ClearLoadedAdsCache();
    }
    // Only adds checks and never removes one. The grid gets a block row for each pair, so {8, 9}
    // with {0, 30} makes four rows below the header.
    void Hours(std::initializer_list<int> AHours, std::initializer_list<int> AMinutes)
    {
        for (int h : AHours)
            S()->SetHours(h, true);
        for (int m : AMinutes)
            S()->SetMinutes(m, true);
    }
    // The advertisement belongs to the profile's list; tests keep the plain pointer and do not
    // delete it.
    TAdTrackPar *Ad(const QString &AName)
    {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->DisplayName = AName;
        return ad;
    }
};

// Cells are addressed as column, then row; column 0 holds the times and row 0 the day names. D
// counts from Sunday = 1 to Saturday = 7 in either week order, so only the column of a day moves.
TEST_F(Grid, ColumnsFollowTheWeekStartAndRowsTheBlockTimes)
{
    Hours({8, 9}, {0, 30});
    for (bool monday : {true, false}) {
        TScheduleGrid g;
        g.WeekStartsMonday = monday;
        g.BuildGrid();
        auto *m = g.Model();
        ASSERT_EQ(m->RowCount(), 5);
        EXPECT_EQ(m->Cell(1, 1)->D, monday ? 2 : 1);
        EXPECT_EQ(m->Cell(7, 1)->D, monday ? 1 : 7);
        // Qt numbers days from Monday = 1, hence the conversion: D = 2 gives 7 % 7 + 1 = 1,
        // Monday, and D = 1 gives 6 % 7 + 1 = 7, Sunday.
        for (int c = 1; c < 8; ++c)
            EXPECT_EQ(m->CellText(c, 0), QLocale().dayName(((m->Cell(c, 0)->D + 5) % 7) + 1, QLocale::ShortFormat).left(2));
        // row = hour index * minutes + minute index + 1
        EXPECT_EQ(m->Cell(3, 3)->H, 9);
        EXPECT_EQ(m->Cell(3, 3)->M, 0);
        EXPECT_EQ(m->CellText(0, 4), QStringLiteral("09:30"));
        EXPECT_TRUE(m->CellTitle(0, 2).isEmpty());
        EXPECT_TRUE(m->CellTitle(2, 2).endsWith(QStringLiteral(" 08:30")));
    }
}

TEST_F(Grid, NoCheckedHourLeavesTheHeaderRowAlone)
{
    S()->SetMinutes(0, true);
    TScheduleGrid g;
    g.BuildGrid();
    EXPECT_EQ(g.Model()->RowCount(), 1);
    EXPECT_EQ(g.Model()->rowCount(), 1);
    // With no block cells there is nothing to queue, so counting is finished at once, without an
    // idle turn.
    g.ResetCellCounts();
    EXPECT_TRUE(g.CountingDone());
}

TEST_F(Grid, SpaceSetsTogglesAndSetsAgainAndMarksTheProfileChanged)
{
    Hours({8}, {0, 30});
    TAdTrackPar *ad = Ad(QStringLiteral("a"));
    TScheduleGrid g;
    g.BuildGrid();
    g.SetCurrentAd(ad);
    int changed = 0, saves = 0;
    g.OnChanged = [&] { ++changed; };
    g.OnSaveSoon = [&] { ++saves; };
    // Two columns by two rows, hence four marks after the first key press, none after the second
    // and four again after the third.
    g.SelectCells(1, 1, 2, 2);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(ad->GetMarks()->Count(), 4);
    EXPECT_TRUE(g.Model()->Cell(2, 2)->C);
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(ad->GetMarks()->Count(), 0);
    EXPECT_FALSE(g.Model()->Cell(1, 1)->C);
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(ad->GetMarks()->Count(), 4);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(saves, 3);
    // Only the selection is touched.
    EXPECT_FALSE(g.Model()->Cell(3, 1)->C);
}

TEST_F(Grid, WithoutCurrentAdNoGestureMarks)
{
    Hours({8}, {0});
    TAdTrackPar *ad = Ad(QStringLiteral("a"));
    TScheduleGrid g;
    g.BuildGrid();
    int changed = 0;
    g.OnChanged = [&] { ++changed; };
    g.SelectCells(1, 1, 7, 1);
    g.SpaceMarks();
    g.CheckAll(1);
    g.ToggleCellAt(1, 1);
    g.PasteGrid();
    EXPECT_EQ(ad->GetMarks()->Count(), 0);
    for (int c = 1; c < 8; ++c)
        EXPECT_FALSE(g.Model()->Cell(c, 1)->C);
    // A lower bound, because the test leaves open whether ToggleCellAt reports an edit when there
    // is no advertisement to mark.
    EXPECT_GE(changed, 3); // Space, Check all and Paste still count as edits
}

TEST_F(Grid, DoubleClickAndRightPressToggleAndCountAsEdits)
{
    Hours({8}, {0});
    TAdTrackPar *ad = Ad(QStringLiteral("a"));
    ad->AltTracks << QStringLiteral("/x.mp3");
    TScheduleGrid g;
    g.resize(400, 300);
    g.BuildGrid();
    g.SetCurrentAd(ad);
    int changed = 0;
    g.OnChanged = [&] { ++changed; };
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // The Qt index takes row before column, the reverse of Cell(3, 1), which is the same cell. The
    // window must be exposed first so that the rectangle comes from a laid-out view.
    const QPoint p = g.visualRect(g.Model()->index(1, 3)).center();
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(ad->HasMark(8, 0, g.Model()->Cell(3, 1)->D));
    EXPECT_EQ(g.Model()->Cell(3, 1)->TrackCount, 1); // recounted at once
    QTest::mousePress(g.viewport(), Qt::RightButton, Qt::NoModifier, p);
    EXPECT_EQ(ad->GetMarks()->Count(), 0);
    EXPECT_EQ(changed, 2);
}

TEST_F(Grid, OnlyTheFirstMarkDropsTheCacheOfLoadedAds)
{
    Hours({8}, {0});
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    TAdTrackPar *b = Ad(QStringLiteral("b"));
    TAdTrackPar *late = Ad(QStringLiteral("late"));
    TScheduleGrid g;
    g.BuildGrid();
    const int day = g.Model()->Cell(1, 1)->D;
    // Added straight to the list, before anything is counted, so the first CountCell loads the
    // cache with this mark in it.
    b->GetMarks()->Add(8, 0, day);
    g.CountCell(1, 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->TrackCount, 1); // the cache holds b alone
    g.SetCurrentAd(a);
    g.SetCellMark(1, 1, 1); // a's first mark: the cache goes
    g.CountCell(1, 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->TrackCount, 2);
    // This mark bypasses SetCellMark, so the cache does not learn of it. The count stays at 2
    // until the explicit clear below and then becomes 3, which proves that the second mark of a
    // did not drop the cache.
    late->GetMarks()->Add(8, 0, day); // behind the cache's back
    g.SetCellMark(2, 1, 1);           // a's second mark keeps the cache
    g.CountCell(1, 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->TrackCount, 2);
    vc::sw::ClearLoadedAdsCache();
    g.CountCell(1, 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->TrackCount, 3);
}

TEST_F(Grid, CheckedCellShowsTickUntilCountedAndCountingRunsOnIdle)
{
    Hours({8, 9, 10}, {0});
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    TAdTrackPar *other = Ad(QStringLiteral("other"));
    TScheduleGrid g;
    g.BuildGrid();
    g.SetCurrentAd(a);
    g.SetCellMark(2, 1, 1);
    // Bypasses SetCellMark, so the cache has to be cleared before the count can include it.
    other->GetMarks()->Add(9, 0, g.Model()->Cell(2, 2)->D);
    vc::sw::ClearLoadedAdsCache();
    const auto text = [&](int c, int r) { return g.Model()->data(g.Model()->index(r, c), Qt::DisplayRole).toString(); };
    EXPECT_EQ(text(2, 1), QStringLiteral("✔"));
    EXPECT_EQ(text(2, 2), QString());
    // One turn counts at most three cells.
    g.ResetCellCounts();
    EXPECT_FALSE(g.CountingDone());
    // There are three block rows. If a turn takes three cells and goes down the columns, the first
    // turn fills column 1 and the second reaches cell (2, 1), so the tick survives exactly one
    // step.
    g.CountStep();
    EXPECT_EQ(text(2, 1), QStringLiteral("✔"));
    g.CountStep();
    EXPECT_EQ(text(2, 1), QStringLiteral("1"));
    // The remaining cells are counted by the event loop, with no further CountStep from the test.
    ASSERT_TRUE(vctest::waitUntil([&] { return g.CountingDone(); }, 30000));
    EXPECT_EQ(text(2, 2), QStringLiteral("1")); // unchecked cell with an advertisement
    EXPECT_FALSE(g.Model()->Cell(2, 2)->C);
    // Without counts the tick stays.
    S()->ShowAdCountInCells = false;
    g.ResetCellCounts();
    EXPECT_EQ(text(2, 1), QStringLiteral("✔"));
}

TEST_F(Grid, PasteAppliesOnlyToTheSameDimensions)
{
    Hours({8}, {0});
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    TAdTrackPar *b = Ad(QStringLiteral("b"));
    TScheduleGrid g;
    g.BuildGrid();
    g.SetCurrentAd(a);
    g.SetCellMark(1, 1, 1);
    g.SetCellMark(5, 1, 1);
    g.CopyGrid();
    g.SetCurrentAd(b);
    // Brings the cells in line with the marks of b; until then they were set for a.
    g.RefreshMarks();
    g.SetCellMark(3, 1, 1);
    g.PasteGrid();
    // Paste replaces the marks instead of merging them: the mark of b in column 3 is gone and the
    // two copied from a remain.
    EXPECT_EQ(b->GetMarks()->Count(), 2);
    EXPECT_TRUE(g.Model()->Cell(1, 1)->C && g.Model()->Cell(5, 1)->C && !g.Model()->Cell(3, 1)->C);
    // Another block layout: nothing changes.
    S()->SetMinutes(30, true);
    g.BuildGrid();
    g.RefreshMarks();
    int changed = 0;
    g.OnChanged = [&] { ++changed; };
    TAdTrackPar *c = Ad(QStringLiteral("c"));
    g.SetCurrentAd(c);
    g.PasteGrid();
    EXPECT_EQ(c->GetMarks()->Count(), 0);
    EXPECT_EQ(changed, 1);
}

// Zero and negative lengths show dashes. Others are cut down to whole seconds, so 999 ms reads
// 00:00, and the hour part appears only from 3600000 ms on.
TEST_F(Grid, DurationTexts)
{
    const struct
    {
        int64_t Ms;
        const char *Text;
    } cases[] = {{0, "––:––"},        {-5, "––:––"},         {999, "00:00"},     {61000, "01:01"},
                 {3599999, "59:59"}, {3600000, "1:00:00"}, {36061000, "10:01:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::sw::FormatAdDuration(c.Ms), QString::fromUtf8(c.Text)) << c.Ms;
}

// A limit warns only when it is exceeded, and a limit of 0 switches that check off. The total is
// in milliseconds but is compared in whole seconds: 10999 counts as 10 and passes a limit of 10.
// The same-type flag needs no limit.
TEST_F(Grid, WarningRules)
{
    using namespace vc::sw;
    const struct
    {
        int64_t Total;
        int Count;
        bool Same;
        int Sec, Cnt;
        TAdWarning Expect;
    } cases[] = {
        {10000, 3, false, 10, 3, 0},        // exactly at both limits
        {11000, 4, false, 10, 3, awDuration | awCount},
        {10999, 3, false, 10, 3, 0},        // whole seconds
        {99000, 9, false, 0, 0, 0},         // limits off
        {0, 0, true, 0, 0, awSameType},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlockWarnings(c.Total, c.Count, c.Same, c.Sec, c.Cnt), c.Expect) << c.Total << " " << c.Count;
}

TEST_F(Grid, TestAllBlocksMarksWarningsFromRealFiles)
{
    Hours({8}, {0});
    const QString two = swuitest::Tone(Tmp.path(), QStringLiteral("two.wav"), 2.0);
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    TAdTrackPar *b = Ad(QStringLiteral("b"));
    a->AltTracks << two;
    b->AltTracks << two;
    a->AType = b->AType = QStringLiteral("car");
    TScheduleGrid g;
    g.BuildGrid();
    const int d1 = g.Model()->Cell(1, 1)->D, d2 = g.Model()->Cell(2, 1)->D;
    a->GetMarks()->Add(8, 0, d1);
    b->GetMarks()->Add(8, 0, d1);
    a->GetMarks()->Add(8, 0, d2);
    vc::sw::ClearLoadedAdsCache();
    S()->WarnBlockSec = 2; // one file of exactly two seconds is no warning
    // The result is the number of blocks with a warning, not the number of warnings. The first
    // block holds two files of 2 s, so 4 s exceeds 2 and both types match; the second holds one
    // file and stays clear.
    EXPECT_EQ(g.TestAllBlocks(nullptr), 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->Warning, vc::sw::awDuration | vc::sw::awSameType);
    EXPECT_EQ(g.Model()->Cell(2, 1)->Warning, 0);
    b->AType = QStringLiteral("Car"); // types compare with case
    S()->WarnAdsCnt = 1;
    // The changed type is seen without clearing the cache. Two advertisements now exceed the limit
    // of one, while the second block with its single one does not.
    EXPECT_EQ(g.TestAllBlocks(nullptr), 1);
    EXPECT_EQ(g.Model()->Cell(1, 1)->Warning, vc::sw::awDuration | vc::sw::awCount);
}

} // namespace
