/*
 * Checks how advertisements are chosen for a block and in what order they play. The fixture writes
 * hours, minutes and ads into the settings behind S(); Filled() then runs LoadAds, CreateBlocks
 * and AssignTracks in that order on a new TExport and hands back the 8:00 Monday block, whose
 * display names the tests compare. Tests that depend on random draws reseed the program's
 * generator inside their loop, so a failing seed can be run again alone. The block tester keeps
 * loaded ads in a cache that outlives a single call, so its tests drop that cache by hand around
 * their changes.
 */
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"

#include <QDateTime>

using swtest::SpotwrightTest;
using vc::sw::TBlock;
using vc::sw::TExport;
using vc::sw::TResolveTypeConflict;

class Filling : public SpotwrightTest
{
protected:
    TAdTrackPar *Ad(int APriority, const QString &AType = QString(), bool AMark = true)
    {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->Priority = APriority;
        ad->AType = AType;
        // Count() already includes the new item, so names begin at ad1 and begin there again once
        // the list has been cleared.
        ad->DisplayName = QStringLiteral("ad%1").arg(S()->GetAdTracks()->Count());
        if (AMark)
            ad->GetMarks()->Add(8, 0, 2);
        return ad;
    }
    void Block8()
    {
        S()->SetHours(8, true);
        S()->SetMinutes(0, true);
    }
    QStringList Names(const QList<TAdTrackPar *> &AAds)
    {
        QStringList n;
        for (const TAdTrackPar *a : AAds)
            n << a->DisplayName;
        return n;
    }
    // The block (8:00, Monday) after a full assignment.
    QList<TAdTrackPar *> Filled()
    {
        // The export dies on return, but the ads belong to the settings list, so the returned
        // pointers stay usable until that list is cleared or the settings are replaced.
        TExport e;
        e.LoadAds();
        e.CreateBlocks();
        e.AssignTracks();
        for (auto &b : e.BL)
            if (b->Hour == 8 && b->Minute == 0 && b->Day == 2)
                return b->Ads;
        // Also the result when 8:00 is not a checked slot, so an empty list does not tell a
        // missing block from one without ads.
        return {};
    }
};

TEST_F(Filling, BlocksComeInHourMinuteDayOrder)
{
    // Hours and minutes are checked in descending order, so the ascending result cannot come from
    // the order of the calls.
    for (int h : {9, 8})
        S()->SetHours(h, true);
    for (int m : {30, 0})
        S()->SetMinutes(m, true);
    TExport e;
    e.CreateBlocks();
    // 2 hours x 2 minutes x 7 days. It has to stop the test on failure, because the loop below
    // indexes the list up to 27.
    ASSERT_EQ(e.BL.size(), 28u);
    // Runs on through all three loops: 9:00 on day 3 is expected at 14 + 2 = 16.
    int i = 0;
    for (int h : {8, 9})
        for (int m : {0, 30})
            for (int d = 1; d <= 7; ++d, ++i) {
                EXPECT_EQ(e.BL[i]->Hour, h);
                EXPECT_EQ(e.BL[i]->Minute, m);
                EXPECT_EQ(e.BL[i]->Day, d);
            }
}

TEST_F(Filling, DateRangeOnTheStationClock)
{
    const QDate today(2026, 12, 19);
    TAdTrackPar ends, starts, inactive;
    ends.IsEnd = true;
    ends.End2 = vc::sw::DayNumber(today);
    ends.EndH = 14;
    starts.IsStart = true;
    starts.Start = vc::sw::DayNumber(today);
    starts.StartH = 6;
    inactive.Active = false;
    struct Case
    {
        const TAdTrackPar *Ad;
        QTime At;
        bool Taken;
    };
    // EndH is the last hour still played, so 14 lasts through 14:59:59.9 and ends at 15:00:00,
    // while StartH 6 opens exactly at 6:00:00.
    const Case cases[] = {
        {&ends, QTime(14, 59, 59), true},   {&ends, QTime(14, 59, 59, 900), true}, {&ends, QTime(15, 0, 0), false},
        {&starts, QTime(5, 59, 59), false}, {&starts, QTime(6, 0, 0), true},
        {&inactive, QTime(12, 0, 0), false},
    };
    TExport e;
    for (const Case &c : cases) {
        // Setting FNow by hand keeps the result independent of the machine's clock.
        e.FNow = vc::sw::DateTimeValue(QDateTime(today, c.At));
        EXPECT_EQ(e.IsAdInDateRange(*c.Ad), c.Taken) << c.At.toString().toStdString();
    }
}

TEST_F(Filling, OnlyActiveAdvertisementsWithMarksAreLoaded)
{
    Block8();
    Ad(49);
    Ad(49, QString(), false);  // no marks
    Ad(49)->Active = false;    // inactive
    TExport e;
    e.LoadAds();
    ASSERT_EQ(e.AL.size(), 1);
    EXPECT_EQ(e.AL.front()->FItemIndex, 0);
    // The third ad is inactive and absent from AL, yet it carries its index: FItemIndex is the
    // position in the settings list, not in AL.
    EXPECT_EQ(S()->GetAdTracks()->GetItem(2)->GetValue()->FItemIndex, 2);
}

TEST_F(Filling, PriorityOrderIsStableAndShuffleOrdersEqualOnes)
{
    Block8();
    // With the resolver off, only priority and list order can decide the sequence.
    S()->ResolveTypeConflicts = false;
    Ad(98);
    Ad(49);
    Ad(9);
    Ad(49);
    // Lower numbers play first: 9, 49, 49, 98. The two 49s keep the order in which they were
    // added.
    EXPECT_EQ(Names(Filled()), (QStringList{"ad3", "ad2", "ad4", "ad1"}));
    S()->EvShuffle = true;
    QSet<QString> middles;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        vc::sw::SeedRandom(seed);
        const QStringList n = Names(Filled());
        EXPECT_EQ(n.first(), QStringLiteral("ad3"));
        EXPECT_EQ(n.last(), QStringLiteral("ad1"));
        middles.insert(n.at(1));
    }
    EXPECT_EQ(middles.size(), 2); // both 49s come first in some draws
}

TEST_F(Filling, GreedyMovesOnlyAmongEqualPriorities)
{
    Block8();
    // Value 1 selects the greedy resolver that this test is about.
    S()->ResolveTypeConflictAlgo = 1;
    Ad(49, QStringLiteral("A"));
    Ad(49, QStringLiteral("A"));
    Ad(49, QStringLiteral("B"));
    EXPECT_EQ(Names(Filled()), (QStringList{"ad3", "ad1", "ad2"})); // A,A,B -> B,A,A

    S()->GetAdTracks()->Clear();
    // Three different priorities leave no equal ones to swap, so the two A ads stay side by side.
    Ad(9, QStringLiteral("A"));
    Ad(19, QStringLiteral("A"));
    Ad(29, QStringLiteral("B"));
    EXPECT_EQ(Names(Filled()), (QStringList{"ad1", "ad2", "ad3"}));
}

TEST_F(Filling, SmallOrHopelessBlocksKeepTheirOrder)
{
    Block8();
    Ad(49, QStringLiteral("A"));
    Ad(49, QStringLiteral("A"));
    for (uint32_t seed = 1; seed < 10; ++seed) {
        vc::sw::SeedRandom(seed);
        EXPECT_EQ(Names(Filled()), (QStringList{"ad1", "ad2"})); // two: never reordered
    }
    S()->GetAdTracks()->Clear();
    Ad(49);
    Ad(49);
    Ad(49);
    TBlock b(8, 0, 2);
    for (int i = 0; i < 3; ++i)
        b.AddTrack(S()->GetAdTracks()->GetItem(i)->GetValue());
    TResolveTypeConflict r(b);
    // Three equal types make two equal neighbours in whatever order they stand, so no reordering
    // can help.
    EXPECT_EQ(r.CountTypeConflicts(r.CreateRandomSolution()), 2); // empty types are equal
    EXPECT_EQ(Names(Filled()), (QStringList{"ad1", "ad2", "ad3"}));
}

TEST_F(Filling, LocalSearchNeverAddsConflictsNorCrossesPriorities)
{
    Block8();
    const QStringList types = {"A", "B", "C"};
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        vc::sw::SeedRandom(seed);
        S()->GetAdTracks()->Clear();
        // Gives 3 to 11 ads: seed 9 makes 3 and seed 8 makes 11. The priorities drawn below are 9,
        // 19 or 29, so ties are frequent.
        const int n = 3 + int(seed % 9);
        for (int i = 0; i < n; ++i)
            Ad(10 * vc::sw::RandomInt(3) + 9, types.at(vc::sw::RandomInt(int(types.size()))));
        // The priority order and its conflicts.
        TExport plain;
        // The baseline run uses the same ads with the resolver off; it must be switched on again
        // before the second export.
        S()->ResolveTypeConflicts = false;
        plain.LoadAds();
        plain.AddBlock(std::make_unique<TBlock>(8, 0, 2));
        plain.AssignTracks();
        TResolveTypeConflict before(*plain.BL.front());
        const int conflictsBefore = before.CountTypeConflicts(before.CreateRandomSolution());
        S()->ResolveTypeConflicts = true;
        TExport e;
        e.LoadAds();
        e.AddBlock(std::make_unique<TBlock>(8, 0, 2));
        e.AssignTracks();
        const TBlock &b = *e.BL.front();
        ASSERT_EQ(b.Ads.size(), n);
        TResolveTypeConflict after(b);
        // Equality has to pass too, since a draw with a single type has no better order.
        EXPECT_LE(after.CountTypeConflicts(after.CreateRandomSolution()), conflictsBefore) << "seed " << seed;
        for (int i = 1; i < n; ++i)
            EXPECT_LE(b.Ads.at(i - 1)->Priority, b.Ads.at(i)->Priority) << "seed " << seed;
    }
}

TEST_F(Filling, BlockTesterCountsMarksEvenOutsideTheCheckedHours)
{
    // Block8() is not called here, so no hour is checked. The first ad has a mark at 8:00 only,
    // the second at 8:00 and 5:00.
    Ad(49);
    Ad(49)->GetMarks()->Add(5, 0, 2);
    vc::sw::ClearLoadedAdsCache();
    EXPECT_EQ(vc::sw::CreateBlockTester(8, 0, 2)->GetTrackCount(), 2); // hour 8 not checked
    EXPECT_EQ(vc::sw::CreateBlockTester(5, 0, 2)->GetTrackCount(), 1);
    EXPECT_EQ(Names(vc::sw::CreateBlockTester(8, 0, 2)->GetAds()), (QStringList{"ad1", "ad2"}));
    // The cache serves until it is dropped.
    Ad(49);
    EXPECT_EQ(vc::sw::CreateBlockTester(8, 0, 2)->GetTrackCount(), 2);
    vc::sw::ClearLoadedAdsCache();
    EXPECT_EQ(vc::sw::CreateBlockTester(8, 0, 2)->GetTrackCount(), 3);
    vc::sw::ClearLoadedAdsCache();
}

TEST_F(Filling, TheTestersCacheIsNotTakenFromReplacedSettings)
{
    Block8();
    Ad(10);
    vc::sw::ClearLoadedAdsCache();
    EXPECT_EQ(vc::sw::CreateBlockTester(8, 0, 2)->GetTrackCount(), 1); // cached now
    vc::sw::ReplaceSettings(std::make_unique<TSpotwrightIni>());      // frees the cached ads
    // The new settings start with no checked hours, and S() now refers to them, so the slot is set
    // up again.
    Block8();
    EXPECT_EQ(vc::sw::CreateBlockTester(8, 0, 2)->GetTrackCount(), 0);
    EXPECT_TRUE(vc::sw::CreateBlockTester(8, 0, 2)->GetAds().isEmpty());
}
