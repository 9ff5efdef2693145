// The engine's pieces without a library: random draws, distances, repeat lists,
// priorities, constraints and orders, on hand-worked values.
#include "generator/gen.h"
#include "generator/gen_filter.h"
#include "generator/gen_order.h"
#include "playback/trackselector.h"

#include <QDate>
#include <gtest/gtest.h>
#include <random>

namespace {

// Builds an entry with just the texts the matching code reads; everything else keeps its default.
// The file name comes from both texts, so two calls with the same arguments give the same path.
std::unique_ptr<TPlaylistEntryEx> Track(const QString &AArtist, const QString &ATitle = QString())
{
    auto e = std::make_unique<TPlaylistEntryEx>();
    e->T->Artist = AArtist;
    e->T->Title = ATitle;
    e->T->Filename = "/m/" + AArtist + " - " + ATitle + ".mp3";
    return e;
}

} // namespace

TEST(GenRandom, TwisterMatchesTheReferenceAndDrawsHave53Bits)
{
    // 5489 is the default seed of std::mt19937, so the known first output can be checked as a
    // literal before the two generators are compared.
    vc::TMersenneTwister mt(5489);
    std::mt19937 ref(5489);
    EXPECT_EQ(mt.Next(), 3499211612u);
    // The first value was taken from mt alone, so ref drops one as well; without this the loop
    // would compare streams that are one step apart.
    ref();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(mt.Next(), ref()) << i;

    // a draw over 2^53 is exactly the two outputs the real is made of
    SeedGeneratorRandom(77);
    std::mt19937 r2(77);
    for (int i = 0; i < 50; ++i) {
        // The shifts keep the top 27 and the top 26 bits of two outputs. The order matters: a
        // takes the first output and b the second.
        const uint64_t a = r2() >> 5, b = r2() >> 6;
        // 67108864 is 2^26, so a moves above the 26 bits of b and together they form a 53-bit
        // integer. With a range of 2^53 nothing is scaled or rounded away, so the draw shows the
        // raw bits.
        ASSERT_EQ(MTRandomRange(int64_t(1) << 53), int64_t(a * 67108864u + b)) << i;
    }
    for (int i = 0; i < 200; ++i) {
        // Ranges of 1 and 0 both give 0, so a caller may pass an empty range without a check of
        // its own.
        ASSERT_EQ(MTRandomRange(1), 0);
        ASSERT_EQ(MTRandomRange(0), 0);
        const int64_t v = MTRandomRange(7);
        ASSERT_TRUE(v >= 0 && v < 7);
    }
}

TEST(GenText, DistancesSimilarityAndBracketStrip)
{
    // Sim is 100 * (1 - distance / longer length) with the fraction cut off: "The Band" gives 1 -
    // 1/8 = 87.5, so 87, and "kitten" gives 1 - 3/7 = 57.1, so 57. Two empty texts are the
    // exception, with 1 instead of 100.
    struct Case { const char *A, *B; int Dist, Sim; };
    const Case cases[] = {
        {"abcd", "abdc", 1, 75},            // one swap of neighbours
        {"The Band", "TheBand", 1, 87},     // 8 against 7 characters
        {"", "", 0, 1},                     // two empty texts
        {"kitten", "sitting", 3, 57},
        {"same", "SAME", 4, 100},           // the distance is exact, the similarity lower-cases
        {"abc", "", 3, 0},
        {"prefix-x-suffix", "prefix-yy-suffix", 2, 87},
    };
    // The first case tells this distance from the plain one: "abcd" to "abdc" would cost 2 by
    // single replacements, but a swap of neighbours counts as one edit.
    for (const Case &c : cases) {
        EXPECT_EQ(LevenshteinDistance(c.A, c.B), c.Dist) << c.A << " / " << c.B;
        EXPECT_EQ(SimilarityPercent(c.A, c.B), c.Sim) << c.A << " / " << c.B;
    }
    EXPECT_EQ(StripBracketSuffix(" Song (Radio Edit) (2019) "), "Song");
    // Brackets go wherever they stand, not just at the end. The spaces around each one stay, hence
    // the double spaces, and only the ends of the text are trimmed.
    EXPECT_EQ(StripBracketSuffix("A (x) B (y) C"), "A  B  C");
    EXPECT_EQ(StripBracketSuffix("  Plain  "), "Plain");
    // An empty pair of brackets is not taken as a suffix and stays.
    EXPECT_EQ(StripBracketSuffix("Keep ()"), "Keep ()");
    EXPECT_EQ(GenTimeText(0), "00:00");
    // The argument is in milliseconds and is cut to whole seconds: 61999 gives 61 s, not 62. Hours
    // appear once there are any, without a leading zero.
    EXPECT_EQ(GenTimeText(61999), "01:01");
    EXPECT_EQ(GenTimeText(3723000), "1:02:03");
}

// rep is built on pointers to gs, com and c2, so a test can change a setting between two calls and
// the next call follows it. rep is declared last and so destroyed first, while the objects it
// points to still exist.
class GenRepeatsTest : public ::testing::Test
{
protected:
    TGenSettings gs;
    TComGenSettings com;
    TCategory cat;
    TCategory2 c2;
    std::unique_ptr<TGenRepeats> rep;

    void SetUp() override
    {
        // Just the switches are set; the windows keep their defaults. The tests below rely on
        // these: an artist is free again after 3600 seconds, a track after 7200.
        gs.DontRepeatArtist = gs.DontRepeatTrack = gs.DontRepeatAlbum = gs.DontRepeatTitle = true;
        c2.Cat = &cat;
        rep = std::make_unique<TGenRepeats>(&gs, &com);
        // The current category has to be known before the checks, since its own overrides can
        // replace the general window, as the end of the artist test shows.
        rep->SetCurP(&c2);
    }
};

// Times are seconds on the playlist's time line. A candidate is refused while it lies less than
// the window after a recorded use, so the end of the window is already free.
TEST_F(GenRepeatsTest, ArtistWindowAccentsSimilarityAndRelatedArtists)
{
    rep->AddArtistToUsed("Beyoncé", 0);
    EXPECT_FALSE(rep->AcceptArtist("BEYONCE", 60)); // case and accents
    EXPECT_TRUE(rep->AcceptArtist("BEYONCE", 3600)); // the hour has passed
    EXPECT_TRUE(rep->AcceptArtist("Beyonce", -1));   // entries later than the candidate never block
    // An empty artist is nobody's repeat and passes at any distance.
    EXPECT_TRUE(rep->AcceptArtist("", 60));
    rep->AddArtistToUsed("BEYONCE", 30); // the same artist: refreshed in place
    ASSERT_EQ(rep->ArtistList().size(), 1u);
    EXPECT_EQ(rep->ArtistList()[0].TS, 30);

    // From here names need only be alike: "The Band" against "TheBand" gives 87, which reaches 80.
    // The limit goes back to 100 below, so that the related artists are tested without help from
    // similarity.
    gs.DontRepeatArtistComparePercent = 80;
    rep->AddArtistToUsed("The Band", 0);
    EXPECT_FALSE(rep->AcceptArtist("TheBand", 10)); // 87 %
    EXPECT_TRUE(rep->AcceptArtist("Other Act", 10));

    auto *r = com.GetRelatedArtists()->Add();
    r->Artist = "Solo Singer";
    r->Related = QStringList{"The Group", "Duo Pair"};
    gs.DontRepeatArtistComparePercent = 100;
    rep->AddArtistToUsed("Duo Pair", 100);
    // "Solo Singer" was never used, but "Duo Pair" from its related list was, 100 seconds earlier,
    // and that is enough to refuse it.
    EXPECT_FALSE(rep->AcceptArtist("Solo Singer", 200));
    EXPECT_FALSE(rep->AcceptArtist("the group", 200)); // a name of the related list concerns the item
    EXPECT_TRUE(rep->AcceptArtist("Unrelated", 200));

    // "Duo Pair" itself was used at 100, so at 200 the general window would still refuse it;
    // acceptance here shows that the category's value wins over the general one.
    cat.OverrideArtistRpt = true;
    cat.DontRepeatArtistMin = 0; // the category's window of 0 minutes switches the check off
    EXPECT_TRUE(rep->AcceptArtist("Duo Pair", 200));
}

TEST_F(GenRepeatsTest, MultipleArtistsAlbumsTitlesFilesAndOlderUses)
{
    gs.DontRepeatArtistUseMultiple = true;
    com.ArtistSeparator = QStringList{"feat."};
    // The separators were set after SetUp had built rep, so they are prepared before the first
    // name is split.
    rep->PrepareArtistSeparators();
    // The text is recorded as two names. The separator carries no spaces here, yet "Beta" alone
    // still matches, so spaces around a part do not count.
    rep->AddArtistToUsed("Alpha feat. Beta", 0);
    EXPECT_FALSE(rep->AcceptArtist("Beta", 10));
    // One name in common is enough: "Gamma" is free, but "Alpha" blocks the pair.
    EXPECT_FALSE(rep->AcceptArtist("Gamma feat. Alpha", 10));
    EXPECT_TRUE(rep->AcceptArtist("Gamma", 10));

    rep->AddAlbumToUsed("Greatest", "Alpha", 0);
    EXPECT_FALSE(rep->AcceptAlbum("greatest", "ALPHA", 10));
    EXPECT_TRUE(rep->AcceptAlbum("Greatest", "Beta", 10)); // same name, other artist
    // With this off the album name alone decides: "Greatest" by "Beta" at 10, accepted just above,
    // is refused below.
    gs.DontRepeatAlbumSameArtist = false;
    rep->AddAlbumToUsed("Greatest", "Alpha", 0);
    EXPECT_FALSE(rep->AcceptAlbum("Greatest", "Beta", 10));
    // An empty album name is never a repeat, or all untagged tracks would block each other.
    EXPECT_TRUE(rep->AcceptAlbum("", "Beta", 10));

    rep->AddTitleToUsed("Song", 100);
    rep->AddTitleToUsed("song", 50); // an older use beside a later one stays
    // The titles match without regard to case, yet there are two entries: replacing 100 by 50
    // would move the end of the window 50 seconds forward and free the title too early.
    ASSERT_EQ(rep->TitleList().size(), 2u);
    EXPECT_FALSE(rep->AcceptTitle("SONG", 120));
    rep->AddTitleToUsed("Song", 200); // refreshes the first entry in place
    EXPECT_EQ(rep->TitleList().size(), 2u);
    EXPECT_EQ(rep->TitleList()[0].TS, 200);

    rep->AddTrackToUsed("/M/A.mp3", 0);
    // Paths are compared without regard to case, and the last second of the two-hour window still
    // refuses.
    EXPECT_FALSE(rep->AcceptTrackRpt("/m/a.mp3", 7199));
    EXPECT_TRUE(rep->AcceptTrackRpt("/m/a.mp3", 7200));
}

// A rule's Period is in minutes while the times are seconds: 10 minutes still refuse at 300 and
// are over at 600.
TEST_F(GenRepeatsTest, SeparationFields)
{
    auto *r = cat.GetSeparationRules()->Add();
    r->Field = 4;
    r->Period = 10;
    // Tags are separated by tabs. This list names the tags to be watched; other tags of a track,
    // such as "slow" below, may repeat freely.
    r->TagsString = "Xmas\tSummer";
    auto *g = cat.GetSeparationRules()->Add();
    g->Field = 0;
    g->Period = 0; // never refuses
    TGenTrack t;
    t.Genre = "Rock";
    t.SetRare().TagsList = "xmas\tslow";
    rep->AddFieldToUsed(t, 0);
    TGenTrack c;
    c.Genre = "rock";
    c.SetRare().TagsList = "XMAS";
    EXPECT_FALSE(rep->AcceptField(c, 4, 300));
    EXPECT_TRUE(rep->AcceptField(c, 4, 600));
    EXPECT_TRUE(rep->AcceptField(c, 0, 300));
    c.SetRare().TagsList = "slow"; // not a watched tag
    EXPECT_TRUE(rep->AcceptField(c, 4, 300));
}

// A track starts at 50, the rules add or subtract, the result is capped at 100 and then squared.
// So no rule gives 50 * 50 = 2500, +10 gives 3600, and 50 + 80 = 130 is capped to 100 and gives
// 10000.
TEST(GenPriorities, HandWorkedRules)
{
    // Taken at run time, so that "current-10" and the tracks' years move together whatever the
    // year.
    const int year = QDate::currentDate().year();
    struct Case
    {
        const char *Name;
        TPriorityRuleCond Cond;
        TPriorityRuleCmp Cmp;
        QString Val;
        TPriorityRuleAction Act;
        int ActVal;
        std::vector<int> Expected; // per track, before squaring (negative: left out)
    };
    // tracks: play counts 1, 2, 9 (avg 4, max 9); years year-20, year, empty; last played: never, today, never
    const std::vector<Case> cases = {
        {"none", TPriorityRuleCond::prPlaycount, TPriorityRuleCmp::rcLess, "0", TPriorityRuleAction::rcDec, 0,
         {2500, 2500, 2500}},
        {"avg", TPriorityRuleCond::prPlaycount, TPriorityRuleCmp::rcGreater, "AVG", TPriorityRuleAction::rcDec, 60,
         {2500, 2500, -10}},
        {"max", TPriorityRuleCond::prPlaycount, TPriorityRuleCmp::rcEquals, "max", TPriorityRuleAction::rcInc, 80,
         {2500, 2500, 10000}},
        {"year", TPriorityRuleCond::prYear, TPriorityRuleCmp::rcLess, "current-10", TPriorityRuleAction::rcInc, 10,
         {3600, 2500, 3600}},
        {"never", TPriorityRuleCond::prLastplayed, TPriorityRuleCmp::rcGreater, "30", TPriorityRuleAction::rcDec, 55,
         {-5, 2500, -5}},
        {"invalid", TPriorityRuleCond::prPlaycount, TPriorityRuleCmp::rcLess, "lots", TPriorityRuleAction::rcDec, 90,
         {2500, 2500, 2500}},
    };
    for (const Case &c : cases) {
        TCategory cat;
        // The "none" case has an ActVal of 0 and so adds no rule at all, showing the plain
        // starting value.
        if (c.ActVal) {
            auto *r = cat.GetPriorityRules()->Add();
            r->Cond = c.Cond;
            r->CondLE = c.Cmp;
            r->CondVal = c.Val;
            r->Actn = c.Act;
            r->ActnVal = c.ActVal;
        }
        TCategory2 c2;
        c2.Cat = &cat;
        const int plays[] = {1, 2, 9};
        const QString years[] = {QString::number(year - 20), QString::number(year), QString()};
        for (int i = 0; i < 3; ++i) {
            auto e = Track(QStringLiteral("a%1").arg(i));
            e->T->PlayCount = plays[i];
            e->T->Year = years[i];
            if (i == 1)
                e->T->DateLastPlayed = QDate::currentDate().toString("yyyy-MM-dd") + " 10:00:00";
            c2.Tracks.push_back(std::move(e));
        }
        // SetPriorities reads these figures for "avg" and "max", and nothing else fills them here.
        // They have to agree with plays: (1 + 2 + 9) / 3 = 4.
        c2.PlaycountAvg = 4, c2.PlaycountMax = 9, c2.PlaycountMin = 1;
        QStringList reports;
        std::mutex lock;
        TGenPriorities p;
        p.OnReport = [&](const QString &S) {
            // Reports can come from several pool threads at once, and QStringList does not allow
            // unguarded appends.
            std::lock_guard g(lock);
            reports << S;
        };
        p.SetPriorities(&c2);
        std::vector<int> got;
        size_t k = 0;
        // Left-out tracks are gone from c2.Tracks, so k advances over the kept ones only. For a
        // negative expectation the expected value itself is entered; that the track is really gone
        // is checked by the size below.
        for (int i = 0; i < 3; ++i)
            got.push_back(c.Expected[size_t(i)] < 0 ? c.Expected[size_t(i)] : c2.Tracks[k++]->Priority);
        EXPECT_EQ(got, c.Expected) << c.Name;
        const size_t dropped = size_t(std::count_if(c.Expected.begin(), c.Expected.end(), [](int v) { return v < 0; }));
        EXPECT_EQ(c2.Tracks.size(), 3 - dropped) << c.Name;
        if (dropped) {
            EXPECT_TRUE(reports.contains(QStringLiteral("Tracks excluded (priority less than zero): %1").arg(dropped)));
        }
        if (QString(c.Name) == "invalid") {
            // An invalid rule is reported once per track, so three times here, and the priorities
            // stay at 2500.
            EXPECT_EQ(reports.count("Priority rule #1 is invalid; ignored."), 3);
        }
    }
}

TEST(GenPriorities, CapRatingTagsAndManyTracksOnThePool)
{
    TCategory cat;
    cat.UsePriorityRating = true;
    ASSERT_EQ(cat.GetPriorityRating()->Count(), 10);
    for (int i = 0; i < 9; ++i)
        cat.GetPriorityRating()->Items(i)->Value = 0;
    cat.GetPriorityRating()->Items(9)->Value = 80; // rating 10: 130, capped at 100
    auto *tags = cat.GetPriorityRules()->Add();
    // A tag rule applies when the track has all the listed tags, whatever their case:
    // "Gold\tLive\tx" gets the +5, "gold" alone does not.
    tags->Kind = TPriorityRuleKind::rkTags;
    tags->HasTagsEnabled = true;
    tags->HasTagsString = "gold\tlive";
    tags->Actn = TPriorityRuleAction::rcInc;
    tags->ActnVal = 5;
    auto *bad = cat.GetPriorityRules()->Add();
    // No tag condition is switched on, so this rule can never apply; it has to be reported and
    // skipped without changing a priority.
    bad->Kind = TPriorityRuleKind::rkTags;
    TCategory2 c2;
    c2.Cat = &cat;
    for (int i = 0; i < 1234; ++i) {
        auto e = Track(QStringLiteral("a%1").arg(i));
        e->T->Rating = i % 2 ? 10 : 0;
        e->T->SetRare().TagsList = i % 3 ? "Gold\tLive\tx" : "gold";
        c2.Tracks.push_back(std::move(e));
    }
    // Counted from the pool's threads, hence atomic.
    std::atomic<int> invalid{0};
    TGenPriorities p;
    p.OnReport = [&](const QString &S) {
        if (S == "Priority (tags) rule #2 is invalid - no condition defined; ignored.")
            ++invalid;
    };
    p.SetPriorities(&c2);
    ASSERT_EQ(c2.Tracks.size(), 1234u);
    EXPECT_EQ(invalid.load(), 1234);
    for (int i = 0; i < 1234; ++i) {
        // Track 0 has rating 0 and only "gold": 50. Track 2 has both tags: 55, squared 3025. Track
        // 1 has rating 10 and passes the cap: 100. Checking by index also proves that the work on
        // several threads keeps the order of the tracks.
        const int want = i % 2 ? 100 : (i % 3 ? 55 : 50);
        ASSERT_EQ(c2.Tracks[size_t(i)]->Priority, want * want) << i;
    }
    TGenPriorities none;
    // The same category without an OnReport handler throws, so the handler must be set before the
    // call.
    EXPECT_THROW(none.SetPriorities(&c2), std::runtime_error);
}

// The rule forbids "Rock" directly after "Rock". CheckTrack gets the index of the last entry, -1
// for an empty list, and walks back to the nearest entry whose Constraints flag is set.
TEST(GenConstraints, PreviousTrackOfCheckedCategories)
{
    TCategory cat;
    auto *r = cat.GetConstraintRules()->Add();
    r->GetPrv()->Field = TConstraintRuleType::crGenre;
    r->GetPrv()->SetValue("Rock");
    r->GetCur()->Field = TConstraintRuleType::crGenre;
    r->GetCur()->SetValue("Rock");
    TCategory2 c2;
    c2.Cat = &cat;
    TGenConstraints k;
    k.SetCurP(&c2);
    TPlaylistEntryExList res;
    auto cand = Track("x");
    cand->T->Genre = "ROCK";
    EXPECT_TRUE(k.CheckTrack(*cand, res, -1)); // empty result
    auto rock = Track("r");
    rock->T->Genre = "rock";
    res.push_back(std::move(rock));
    EXPECT_TRUE(k.CheckTrack(*cand, res, 0)); // an unchecked track is invisible
    res.back()->Constraints = true;
    auto jingle = Track("j"); // unchecked in between
    jingle->T->Genre = "Pop";
    res.push_back(std::move(jingle));
    // The jingle is "Pop", so if it counted as the previous track the candidate would pass. The
    // refusal shows that it was skipped and the rock track behind it was used.
    EXPECT_FALSE(k.CheckTrack(*cand, res, 1));
    cand->T->Genre = "Pop";
    EXPECT_TRUE(k.CheckTrack(*cand, res, 1));

    TConstraintRuleSet side;
    side.Field = TConstraintRuleType::crBPM;
    side.Cmp = TConstraintRuleCmp::ccLessThan;
    side.SetValue("100");
    TGenTrack t;
    // As a number 120.5 would not be below 100; read as an integer it fails, becomes 0 and
    // matches.
    t.SetRare().BPM = "120.5"; // no integer: counts as 0
    EXPECT_TRUE(TGenConstraints::SideMatches(t, side));
    t.SetRare().BPM = "120";
    EXPECT_FALSE(TGenConstraints::SideMatches(t, side));
    TConstraintRuleSet tag;
    tag.Field = TConstraintRuleType::crTag;
    EXPECT_TRUE(TGenConstraints::SideMatches(t, tag)); // an empty tag list matches every track
    tag.SetTags("Live");
    t.SetRare().TagsList = "studio\tLIVE";
    EXPECT_TRUE(TGenConstraints::SideMatches(t, tag));
}

TEST(GenOrder, InOrderShuffleAndPriorityDraws)
{
    TCategory cat;
    TCategory2 c2;
    c2.Cat = &cat;
    for (int i = 0; i < 10; ++i) {
        auto e = Track(QStringLiteral("a%1").arg(i));
        e->Priority = 2500;
        c2.Tracks.push_back(std::move(e));
    }
    // Type 1 keeps the order of the source. Type 0 below, without priorities, gives a shuffle in
    // which each index still occurs exactly once.
    cat.SrcInsertType = 1;
    PrepareOrder(&c2);
    EXPECT_EQ(c2.Tracks2, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    cat.SrcInsertType = 0;
    SeedGeneratorRandom(3);
    PrepareOrder(&c2);
    std::vector<int> sorted = c2.Tracks2;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    cat.UsePriorityRating = true; // priorities weigh the draw: four draws a track
    PrepareOrder(&c2);
    ASSERT_EQ(c2.Tracks2.size(), 40u);
    int cnt = 0;
    for (const auto &t : c2.Tracks)
        cnt += t->Cnt;
    // Cnt holds how often a track was drawn, so the counts add up to the length of the order.
    EXPECT_EQ(cnt, 40);

    // balancing keeps every track below 1.25 times its share (and one draw): 40 draws,
    // shares 10000/32500 and 2500/32500
    c2.Tracks[0]->Priority = 10000;
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SeedGeneratorRandom(seed);
        // The same tracks go through 29 runs, and the limits can hold only because each run starts
        // its counts afresh.
        PrepareOrder(&c2);
        EXPECT_LE(c2.Tracks[0]->Cnt, 16) << seed;
        for (size_t i = 1; i < c2.Tracks.size(); ++i)
            EXPECT_LE(c2.Tracks[i]->Cnt, 5) << seed << " " << i;
    }

    // all priorities 0: still an order of valid indexes
    for (auto &t : c2.Tracks)
        t->Priority = 0;
    PrepareOrder(&c2);
    ASSERT_EQ(c2.Tracks2.size(), 40u);
    for (int v : c2.Tracks2)
        ASSERT_TRUE(v >= 0 && v < 10);

    // Each element is the sum of the priorities before that index, so these stand for priorities
    // 10, 0 and 20, with the last track starting at 30. Index 1 has no width, and a draw beyond
    // the last start belongs to the last index.
    const std::vector<int64_t> c = {0, 10, 10, 30};
    EXPECT_EQ(FindCumulativeIndex(c, 3, 0), 0);
    EXPECT_EQ(FindCumulativeIndex(c, 3, 9), 0);
    EXPECT_EQ(FindCumulativeIndex(c, 3, 29), 2);
    EXPECT_EQ(FindCumulativeIndex(c, 3, 35), 3);
}

TEST(GenOrder, TheCachedSearchAnswersAsTheWalk)
{
    std::mt19937 pick(5);
    struct Case
    {
        // ZeroEvery makes about one priority in that many zero; 0 means none. For scale, 70000
        // entries need about 17 halvings, so 14 levels leave some of them uncached and 20 are more
        // than enough.
        int N, Levels, ZeroEvery;
    };
    // fewer levels than halvings, as many, and more; runs of equal sums (zero priorities)
    for (const Case &k : std::vector<Case>{{1, 14, 0}, {2, 1, 0}, {3, 2, 2}, {7, 3, 3}, {100, 14, 4}, {1000, 4, 0},
                                           {5000, 6, 2}, {70000, 14, 5}, {70000, 20, 3}}) {
        std::vector<int64_t> c(size_t(k.N));
        int64_t sum = 0;
        for (int i = 0; i < k.N; ++i) {
            // Stored before the track's own priority is added, so c[0] is 0 and sum ends as the
            // total. The first test in the next line also keeps the modulo away from a ZeroEvery
            // of 0.
            c[size_t(i)] = sum;
            sum += k.ZeroEvery && pick() % k.ZeroEvery == 0 ? 0 : int64_t(pick() % 10000);
        }
        const TCumulativeSearch search(c, k.Levels);
        // The lowest and the highest value a draw can give, as draws lie below sum. A sum of 0 is
        // caught here and in the loop, where it would be a division by zero.
        std::vector<int64_t> xs = {0, sum > 0 ? sum - 1 : 0};
        for (int i = 0; i < 3000; ++i) {
            xs.push_back(sum > 0 ? int64_t(pick() % uint64_t(sum)) : 0);
            // Values equal to a stored sum are where a wrong < or <= would show, above all in runs
            // of equal sums.
            xs.push_back(c[size_t(pick() % uint32_t(k.N))]); // on a boundary
        }
        for (int64_t x : xs)
            ASSERT_EQ(search.Find(x), FindCumulativeIndex(c, k.N - 1, x)) << k.N << " " << k.Levels << " " << x;
    }
}

TEST(GenModel, CloneAndFindCategoryById)
{
    TPlaylistEntryEx e;
    e.T->Title = "t";
    e.Priority = 4, e.Overlap = 5, e.Cnt = 6, e.Constraints = true;
    auto c = e.Clone();
    EXPECT_EQ(c->T->Title, "t");
    EXPECT_EQ(c->Priority + c->Overlap + c->Cnt, 15);
    // A clone takes over the numbers, 4 + 5 + 6 = 15, but starts without the Constraints flag, so
    // whoever places it has to set the flag again.
    EXPECT_FALSE(c->Constraints);

    TGenSettings preset, global;
    auto add = [](TGenSettings &S, const QString &Id, const QString &Name) {
        auto *k = S.GetCategories()->Add();
        k->CategoryID = Id;
        k->Name = Name;
    };
    add(preset, "{1}", "first");
    add(preset, "{1}", "second");
    add(global, "{1}", "global");
    add(global, "{2}", "only global");
    // The preset goes before the global categories, and among equal ids in one list the last one
    // wins. An id found in neither gives nullptr, which callers have to expect.
    EXPECT_EQ(FindCategoryById("{1}", &preset, &global)->Name, "second");
    EXPECT_EQ(FindCategoryById("{2}", &preset, &global)->Name, "only global");
    EXPECT_EQ(FindCategoryById("{3}", &preset, &global), nullptr);
}

// PriorityOrder has to return exactly what the simple PriorityOrderPlain returns and to use up the
// random stream in the same way, so that a given seed keeps giving the same playlist.
TEST(GenOrder, BalancedDrawsMatchThePlainWalkDrawForDraw)
{
    std::mt19937 pick(9);
    for (int n : {1, 2, 3, 7, 10, 64, 301, 1000, 2600}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            TCategory cat;
            cat.SrcInsertType = 0;
            TCategory2 a, b;
            a.Cat = b.Cat = &cat;
            for (int i = 0; i < n; ++i) {
                // squared priorities as the rules give them, zeros and one dominant track included
                const int base = int(pick() % 12) * 10;
                // Drawn once per index and given to both lists, so that the two functions work on
                // equal input.
                const int p = i == 0 ? 10000 : (pick() % 5 == 0 ? 0 : base * base);
                a.Tracks.push_back(Track("x"));
                a.Tracks.back()->Priority = p;
                b.Tracks.push_back(Track("x"));
                b.Tracks.back()->Priority = p;
            }
            SeedGeneratorRandom(seed);
            PriorityOrderPlain(&a);
            // One more draw after the order shows where the generator stands. Over a range of 2^40
            // two equal values practically prove that both functions took the same number of
            // draws, even where the orders alone would agree.
            const int64_t nextA = MTRandomRange(int64_t(1) << 40);
            SeedGeneratorRandom(seed);
            PriorityOrder(&b);
            const int64_t nextB = MTRandomRange(int64_t(1) << 40);
            ASSERT_EQ(a.Tracks2, b.Tracks2) << n << " " << seed;
            EXPECT_EQ(nextA, nextB) << n << " " << seed; // the same number of draws taken
        }
    }
}

TEST(GenFilter, RangesRatingsTagsDatesAndLists)
{
    struct Row { const char *Title, *BPM; int Rating; const char *Tags, *Lang; int Gender; QString Start, End; bool Disabled; };
    const QDate today = QDate::currentDate();
    // The dates are relative to today, so "season" is always within its period and "over" always
    // past it.
    const QString from = today.addDays(-3).toString("yyyy-MM-dd"), to = today.addDays(3).toString("yyyy-MM-dd");
    const QString gone = today.addMonths(-3).toString("yyyy-MM-dd"), gone2 = today.addMonths(-2).toString("yyyy-MM-dd");
    const std::vector<Row> tracks = {
        {"slow", "80.5", 3, "chill\tlive", "English", 1, "", "", false},
        {"fast", "128", 9, "dance", "german", 2, "", "", false},
        {"nobpm", "", 0, "", "", 0, "", "", false},
        {"off", "120", 5, "dance", "English", 1, "", "", true},
        {"season", "100", 5, "", "English", 3, from, to, false},
        {"over", "100", 5, "", "English", 3, gone, gone2, false},
    };
    struct Case { const char *Name; std::function<void(TCategory &)> Set; QStringList Kept; };
    // Two tracks drop out even with no filter set: "off" is disabled and "over" has ended. An
    // empty BPM or a rating of 0 passes a range unless the matching exclude switch is on, which is
    // why "nobpm" survives "rating 4..8".
    const std::vector<Case> cases = {
        {"none", [](TCategory &) {}, {"slow", "fast", "nobpm", "season"}},
        {"bpm from 100", [](TCategory &c) { c.FBPMFrom = "100"; }, {"fast", "nobpm", "season"}},
        {"bpm from 100, exclude empty", [](TCategory &c) { c.FBPMFrom = "100", c.FBPMExclude = true; }, {"fast", "season"}},
        {"bpm to 99.9", [](TCategory &c) { c.FBPMTo = "99.9"; }, {"slow", "nobpm"}},
        {"rating 4..8", [](TCategory &c) { c.FRatingFrom = 4, c.FRatingTo = 8; }, {"nobpm", "season"}},
        {"rated only", [](TCategory &c) { c.FRatingExclude = true; }, {"slow", "fast", "season"}},
        {"include tags", [](TCategory &c) {
             auto *r = c.GetTagRules()->Add();
             r->Kind = TTagRuleKind::tkInclude;
             // One of the tags is enough, unlike in the priority rules: "slow" has only "live" and
             // "fast" only "dance". Tracks without tags are dropped.
             r->Tags = QStringList{"Live", "Dance"};
         }, {"slow", "fast"}},
        {"exclude tags", [](TCategory &c) {
             auto *r = c.GetTagRules()->Add();
             r->Kind = TTagRuleKind::tkExclude;
             r->Tags = QStringList{"DANCE"};
         }, {"slow", "nobpm", "season"}},
        {"language", [](TCategory &c) { c.FLanguageFilter = true, c.FLanguageFilterString = " german , French"; }, {"fast"}},
        {"gender", [](TCategory &c) { c.FGenderFilter = true, c.FGenderFilterString = "Group"; }, {"season"}},
    };
    for (const Case &k : cases) {
        TGenSettings gs;
        TCategory cat;
        k.Set(cat);
        // Filtering removes tracks from the list, so each case builds its own category and tracks.
        TCategory2 c2;
        c2.Cat = &cat;
        for (const Row &s : tracks) {
            auto e = Track("a", s.Title);
            e->T->SetRare().BPM = s.BPM;
            e->T->Rating = s.Rating;
            e->T->SetRare().TagsList = s.Tags;
            e->T->SetRare().Language = s.Lang;
            e->T->Gender = s.Gender;
            e->T->SetRare().StartDate = s.Start;
            e->T->SetRare().EndDate = s.End;
            e->T->DisableSong = s.Disabled;
            c2.Tracks.push_back(std::move(e));
        }
        TGenFilter f(&gs);
        f.FilterTracks(&c2);
        QStringList kept;
        for (const auto &t : c2.Tracks)
            kept << t->T->Title;
        EXPECT_EQ(kept, k.Kept) << k.Name;
        // The count covers the disabled and the expired track as well: 6 - 4 = 2 with no filter, 6
        // - 1 = 5 for the language case.
        EXPECT_EQ(f.ExcludedAll(), int(tracks.size()) - kept.size()) << k.Name;
    }
}
