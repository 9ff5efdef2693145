#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_repeatcheck.h"

#include <gtest/gtest.h>

namespace {

using playouttest::Played;

constexpr TDateTime Now = 46000.5;
constexpr double Minute = 1.0 / 1440;

// A small history, newest first.
class RepeatCheck : public ::testing::Test
{
protected:
    TPlayedTracks History;
    TRepeatProtection Rules;
    void SetUp() override
    {
        std::unique_lock lock(History.FTracksCS);
        auto add = [&](std::unique_ptr<TPlayedTrack> p) { History.FTracks.push_back(std::move(p)); };
        add(Played(QStringLiteral("Alpha & Beta"), QStringLiteral("Café"), Now - 10 * Minute,
                   QStringLiteral("/m/One.mp3"), QStringLiteral("First")));
        add(Played(QStringLiteral("Delta"), QStringLiteral("Song"), Now - 60 * Minute, QStringLiteral("/m/two.mp3")));
        add(Played(QString(), QStringLiteral("Untitled"), Now - 120 * Minute, QStringLiteral("/m/three.mp3"),
                   QStringLiteral("Lonely")));
        add(Played(QStringLiteral("Old Artist"), QStringLiteral("Ancient"), Now - 3 * 1440 * Minute,
                   QStringLiteral("/m/old.mp3")));
    }
    bool Check(const TPlaylistEntry &T)
    {
        TRepeatChecker c(&Rules, &History);
        return c.Check(T, Now);
    }
    static TPlaylistEntry Entry(const QString &AArtist, const QString &ATitle = {}, const QString &AFile = {},
                                const QString &AAlbum = {})
    {
        TPlaylistEntry t;
        t.Artist = AArtist;
        t.Title = ATitle;
        t.Filename = AFile;
        t.Album = AAlbum;
        return t;
    }
};

TEST_F(RepeatCheck, RulesAgainstASmallHistory)
{
    enum Rule { Artist, File, Album, Title };
    struct Case
    {
        const char *Name;
        Rule R;
        int Window;
        bool Separate;
        TPlaylistEntry T;
        bool Expected;
    };
    const Case cases[] = {
        {"artist inside its window", Artist, 60, false, Entry("Delta"), false},
        {"artist exactly at the window's edge", Artist, 60, false, Entry("delta "), false},
        {"artist just outside the window", Artist, 59, false, Entry("Delta"), true},
        {"multi-artist text, not split", Artist, 60, false, Entry("Beta"), true},
        {"multi-artist text, split", Artist, 60, true, Entry("Beta"), false},
        {"feat. in any case splits", Artist, 60, true, Entry("Gamma Ft. Delta"), false},
        {"ft glued to a word does not split", Artist, 60, true, Entry("Deltaft Omega"), true},
        {"parentheses trimmed", Artist, 60, true, Entry("(Delta)"), false},
        {"blank artist passes", Artist, 60000, true, Entry("   "), true},
        {"old artist outside a day's window", Artist, 1440, false, Entry("Old Artist"), true},
        {"old artist inside a week's window", Artist, 10080, false, Entry("old artist"), false},
        {"same file", File, 60, false, Entry({}, {}, "/m/two.mp3"), false},
        {"file names are case-sensitive here", File, 60, false, Entry({}, {}, "/m/one.mp3"), true},
        {"album with artist", Album, 60, false, Entry("alpha & beta", {}, {}, "FIRST"), false},
        {"album without artist does not apply", Album, 600, false, Entry({}, {}, {}, "Lonely"), true},
        {"title ignoring accents and case", Title, 60, false, Entry({}, "cafe"), false},
        {"title outside its window", Title, 5, false, Entry({}, "Café"), true},
        {"blank title passes", Title, 600, false, Entry({}, " "), true},
    };
    for (const Case &c : cases) {
        Rules.Init(c.R == Artist, c.Window, c.R == File, c.Window, c.R == Album, c.Window, c.R == Title, c.Window,
                   c.Separate, nullptr, false);
        EXPECT_EQ(Check(c.T), c.Expected) << c.Name;
    }
}

TEST_F(RepeatCheck, TitlesEqualIgnoringAccentsAndCase)
{
    Rules.Init(false, 0, false, 0, false, 0, true, 60, false, nullptr, false);
    const std::pair<const char *, bool> cases[] = {
        {"cafe", false}, {"CAFÉ", false}, {"cafè", false}, {" Cafe ", false}, {"caff", true}, {"cafes", true}};
    for (const auto &[title, passes] : cases)
        EXPECT_EQ(Check(Entry({}, QString::fromUtf8(title))), passes) << title;
}

// The history's compared forms are kept between checks: a played entry whose fields change
// afterwards (a stream's title arriving), or other separator words, are seen by the next check.
TEST_F(RepeatCheck, LaterChangesToTheHistoryAndTheSeparatorsAreSeen)
{
    Rules.Init(true, 60, false, 0, false, 0, true, 60, true, nullptr, false);
    EXPECT_TRUE(Check(Entry("Zeta")));
    EXPECT_TRUE(Check(Entry({}, "News")));
    {
        std::unique_lock lock(History.FTracksCS);
        History.FTracks[1]->T.Artist = QStringLiteral("Zeta");
        History.FTracks[1]->T.Title = QStringLiteral("News");
    }
    EXPECT_FALSE(Check(Entry("zeta")));
    EXPECT_FALSE(Check(Entry({}, "news")));
    // "Alpha & Beta" splits at "&" by default; with only "with" as a separator it does not.
    EXPECT_FALSE(Check(Entry("Beta")));
    Rules.ArtistSeparator = QStringList{QStringLiteral("with")};
    EXPECT_TRUE(Check(Entry("Beta")));
    EXPECT_FALSE(Check(Entry("Alpha & Beta")));
}

// Entries folded as they enter the history (split by the default separators) answer as
// entries a check folds itself, whatever the rules and separators; the rules share one walk,
// yet each still stops at the first entry older than its own window.
TEST_F(RepeatCheck, EntriesFoldedOnEntryAnswerAsFoldedByTheCheck)
{
    TPlayedTracks added;
    {
        std::shared_lock lock(History.FTracksCS);
        for (auto i = History.FTracks.rbegin(); i != History.FTracks.rend(); ++i)
            added.Add((*i)->Clone(), 0);
    }
    const TPlaylistEntry candidates[] = {Entry("Beta"), Entry("delta "), Entry("Gamma Ft. Delta"),
                                         Entry({}, "cafe"), Entry({}, {}, "/m/two.mp3"),
                                         Entry("alpha & beta", {}, {}, "FIRST"), Entry("Old Artist"),
                                         Entry("Alpha with Beta"), Entry("Nobody", "Nothing", "/m/no.mp3", "None")};
    const QStringList seps[] = {Rules.ArtistSeparator, QStringList{QStringLiteral("with")}};
    for (int rules = 1; rules < 16; ++rules)
        for (int window : {5, 60, 10080})
            for (bool separate : {false, true})
                for (const QStringList &sep : seps) {
                    Rules.Init(rules & 1, window, rules & 2, window, rules & 4, window, rules & 8, window, separate,
                               &sep, false);
                    for (const TPlaylistEntry &t : candidates) {
                        TRepeatChecker a(&Rules, &added);
                        EXPECT_EQ(a.Check(t, Now), Check(t))
                            << rules << " " << window << " " << separate << " " << t.Artist.toStdString();
                    }
                }

    // out of time order: a rule's walk ends at its first entry beyond its window
    TPlayedTracks unordered;
    unordered.Add(Played(QStringLiteral("Late"), QStringLiteral("Late song"), Now - 30 * Minute), 0);
    unordered.Add(Played(QStringLiteral("Old"), QStringLiteral("Old song"), Now - 3 * 1440 * Minute), 0);
    unordered.Add(Played(QStringLiteral("New"), QStringLiteral("New song"), Now - 10 * Minute), 0);
    Rules.Init(true, 60, false, 0, false, 0, true, 10080, false, nullptr, false);
    TRepeatChecker c(&Rules, &unordered);
    EXPECT_TRUE(c.Check(Entry("Late"), Now));                // the artist walk ended at "Old"
    EXPECT_FALSE(c.Check(Entry("Other", "late song"), Now)); // the title walk goes on
    EXPECT_FALSE(c.Check(Entry("new"), Now));
}

TEST_F(RepeatCheck, AllRulesOffPassWithoutTheHistory)
{
    std::unique_lock lock(History.FTracksCS); // a writer holds the history: a check that looked would wait
    EXPECT_TRUE(Check(Entry("Delta", "Song", "/m/two.mp3")));
}

TEST_F(RepeatCheck, LastPlayedTimeCountsForTheCandidateNotForTheHistory)
{
    Rules.Init(true, 60, true, 60, false, 0, false, 0, false, nullptr, true);
    // played 10 minutes ago by its own record: refused even though the history lacks it
    TPlaylistEntry t = Entry("Nobody", {}, "/m/new.mp3");
    t.DateLastPlayed = QStringLiteral("2025-12-09 11:50:00");
    TRepeatChecker c(&Rules, &History);
    const TDateTime now = vc::ToTDateTime(QDateTime(QDate(2025, 12, 9), QTime(12, 0)));
    EXPECT_FALSE(c.Check(t, now));
    // its record says three days ago: only the history counts, with its own times
    t.DateLastPlayed = QStringLiteral("2025-12-06 12:00");
    std::unique_lock lock(History.FTracksCS);
    History.FTracks.push_front(Played(QStringLiteral("Someone"), {}, now - 30 * Minute, QStringLiteral("/m/x.mp3")));
    History.FTracks.push_back(Played(QStringLiteral("Nobody"), {}, now - 3 * 1440 * Minute, QStringLiteral("/m/y.mp3")));
    lock.unlock();
    EXPECT_TRUE(c.Check(t, now)); // the artist's 3-day-old play no longer looks recent
    t.DateLastPlayed = QStringLiteral("not a date");
    EXPECT_TRUE(c.Check(t, now));
}

TEST(ArtistSeparators, PatternsLongestFirstAndSplitting)
{
    QStringList seps;
    AddDefaultArtistSeparator(seps);
    QStringList patterns;
    ExpandArtistSeparators(seps, patterns);
    ASSERT_GE(patterns.size(), 4);
    EXPECT_EQ(patterns[0], QStringLiteral(" feat. "));
    EXPECT_EQ(patterns[1], QStringLiteral("(feat. "));
    EXPECT_EQ(patterns.mid(patterns.size() - 2), (QStringList{QStringLiteral("&"), QStringLiteral(",")}));
    for (qsizetype i = 1; i < patterns.size(); ++i)
        EXPECT_GE(patterns[i - 1].size(), patterns[i].size());

    struct Case
    {
        const char *Artist;
        QStringList Pieces;
    };
    const Case cases[] = {
        {"Alpha feat. Beta & Gamma", {"Alpha", "Beta", "Gamma"}},
        {"Alpha Ft. Beta", {"Alpha", "Beta"}},
        {"Alphaft Beta", {"Alphaft Beta"}},
        {"(Beta)", {"Beta"}},
        {", Alpha ,, Beta &", {"Alpha", "Beta"}}, // empty pieces are dropped
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitArtistNames(QString::fromUtf8(c.Artist), patterns), c.Pieces) << c.Artist;

    // a blank separator line adds no pattern
    ExpandArtistSeparators({QStringLiteral("  "), QStringLiteral("x")}, patterns);
    EXPECT_EQ(patterns, (QStringList{QStringLiteral(" x "), QStringLiteral("(x ")}));
    EXPECT_EQ(TrimArtistName(QStringLiteral(" ((Beta) ")), QStringLiteral("Beta"));
}

} // namespace
