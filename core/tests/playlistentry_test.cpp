/*
 * Checks the defaults, resets and copies of the playlist record and of two smaller parameter
 * records, and the duration and intro that the playlist record derives from its marks. The derived
 * values are tested from a table: each row fills a new entry and states both results. The other
 * tests build local objects, change them and read them back. Throughout, -1 means that a mark is
 * not set, while 0 is a real position.
 */
#include "core/playlistentry.h"

#include <gtest/gtest.h>

#include <limits>

// Readable failure output for texts (internal linkage: other test files may print their own way).
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct MarksCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char *name;
    int32_t duration, cueIn, cueOut, intro;
    // The expected results; the four marks above are the input.
    int32_t realDuration, realIntro;
};

class PlaylistEntryMarks : public ::testing::TestWithParam<MarksCase>
{
};

TEST_P(PlaylistEntryMarks, RealDurationAndIntro)
{
    const MarksCase &c = GetParam();
    TPlaylistEntry e;
    e.Duration = c.duration;
    e.CueIn = c.cueIn;
    e.CueOut = c.cueOut;
    e.Intro = c.intro;
    // The span runs from CueIn, or the start, to CueOut, or the end: 150000 - 1000 = 149000. A
    // CueOut before CueIn gives 0 and not a negative length.
    EXPECT_EQ(e.RealDuration(), c.realDuration);
    // The intro is counted from CueIn: 8000 - 3000 = 5000. An intro exactly at CueIn gives 0, and
    // one before it counts as not set, -1.
    EXPECT_EQ(e.RealIntro(), c.realIntro);
}

// Subtracting an unset CueIn of -1 from this duration would overflow, so an unset mark must not
// enter the calculation as a number.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Used as an intro with CueIn 10, where a plain 32-bit subtraction would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistEntryMarks,
    ::testing::Values(
        MarksCase{"empty", 0, -1, -1, -1, 0, -1},
        MarksCase{"cueInOnly", 200000, 1500, -1, -1, 198500, -1},
        MarksCase{"cueOutOnly", 200000, -1, 150000, -1, 150000, -1},
        MarksCase{"bothCues", 200000, 1000, 150000, -1, 149000, -1},
        MarksCase{"cueOutBeforeCueIn", 200000, 5000, 1000, -1, 0, -1},
        MarksCase{"introAfterCueIn", 200000, 3000, -1, 8000, 197000, 5000},
        MarksCase{"introBeforeCueIn", 200000, 3000, -1, 2000, 197000, -1},
        MarksCase{"introAtCueIn", 200000, 3000, -1, 3000, 197000, 0},
        MarksCase{"introNoCue", 200000, -1, -1, 8000, 200000, 8000},
        MarksCase{"introOtherNegative", 0, -1, -1, -2, 0, -1},
        MarksCase{"cueInZero", 1000, 0, -1, 0, 1000, 0},
        // Extreme marks must not wrap around.
        MarksCase{"hugeSpan", kMax, -1, -1, kMax, kMax, kMax},
        MarksCase{"hugeNegativeIntro", 1000, 10, -1, kMin, 990, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlaylistEntry, FreshEntryIsTheEmptyEntry)
{
    const TPlaylistEntry e{};
    EXPECT_TRUE(e.Title.isEmpty());
    EXPECT_TRUE(e.Filename.isEmpty());
    EXPECT_EQ(e.Duration, 0);
    EXPECT_EQ(e.Bitrate, 0);
    EXPECT_EQ(e.PlayCount, 0);
    EXPECT_EQ(e.FileSize, 0);
    EXPECT_EQ(e.Listeners, 0);
    EXPECT_EQ(e.Level, 0.0);
    EXPECT_FALSE(e.DisableSong);
    EXPECT_FALSE(e.SkipReport);
    EXPECT_EQ(e.TrackId, -1);
    for (int32_t mark : {e.Intro, e.Outro, e.CueIn, e.CueOut, e.FadeIn, e.FadeOut, e.MixPoint,
                         e.HookIn, e.HookOut, e.VoiceIns, e.MixStart})
        EXPECT_EQ(mark, -1);
    for (const QString &f : e.VcField)
        EXPECT_TRUE(f.isEmpty());
}

TEST(PlaylistEntry, ResetClearsEveryField)
{
    TPlaylistEntry e;
    e.Title = QStringLiteral("T");
    e.Artist = QStringLiteral("A");
    e.Filename = QStringLiteral("/m/a.mp3");
    e.Duration = 1000;
    // 5 is neither 0 nor -1, so a mark that Reset forgets cannot look like a cleared one.
    e.Intro = e.Outro = e.CueIn = e.CueOut = e.FadeIn = e.FadeOut = 5;
    e.MixPoint = e.HookIn = e.HookOut = e.VoiceIns = e.MixStart = 5;
    e.Level = -3.5;
    e.DisableSong = e.SkipReport = true;
    e.TrackId = 42;
    // Larger than 32 bits can hold, so a narrower field would already lose part of it.
    e.FileSize = 123456789012LL;
    e.Listeners = 7;
    for (int i = 0; i < 5; ++i)
        e.VcField[i] = QString::number(i);

    e.Reset();

    EXPECT_TRUE(e.Title.isEmpty());
    EXPECT_TRUE(e.Artist.isEmpty());
    EXPECT_TRUE(e.Filename.isEmpty());
    EXPECT_EQ(e.Duration, 0);
    EXPECT_EQ(e.Intro, -1);
    EXPECT_EQ(e.MixStart, -1);
    EXPECT_EQ(e.Level, 0.0);
    EXPECT_FALSE(e.DisableSong);
    EXPECT_FALSE(e.SkipReport);
    EXPECT_EQ(e.TrackId, -1);
    EXPECT_EQ(e.FileSize, 0);
    // Set to 7 above under its other name, Listeners.
    EXPECT_EQ(e.IsNext, 0);
    for (const QString &f : e.VcField)
        EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(e.RealDuration(), 0);
    EXPECT_EQ(e.RealIntro(), -1);
    // The shared empty entry is untouched by resets of other records.
    EXPECT_EQ(TPlaylistEntry::Empty().TrackId, -1);
    EXPECT_TRUE(TPlaylistEntry::Empty().Title.isEmpty());
}

// Both names refer to the same storage, so writing one changes the other. An entry cannot hold a
// listener count and a separate IsNext value at once.
TEST(PlaylistEntry, ListenersAndIsNextAreOneValue)
{
    TPlaylistEntry e;
    e.Listeners = 12;
    EXPECT_EQ(e.IsNext, 12);
    e.IsNext = -3;
    EXPECT_EQ(e.Listeners, -3);
    // The shared value travels with copies.
    const TPlaylistEntry copy = e;
    EXPECT_EQ(copy.Listeners, -3);
    EXPECT_EQ(copy.IsNext, -3);
}

TEST(PlaylistEntry, CopiesAreIndependent)
{
    TPlaylistEntry a;
    a.Title = QStringLiteral("One");
    a.VcField[2] = QStringLiteral("x");
    TPlaylistEntry b = a;
    b.Title = QStringLiteral("Two");
    // The array elements belong to each record, so changing one in the copy leaves the original
    // alone.
    b.VcField[2] = QStringLiteral("y");
    EXPECT_EQ(a.Title, QStringLiteral("One"));
    EXPECT_EQ(a.VcField[2], QStringLiteral("x"));
}

TEST(VIParams, InitSetsDefaultsAndNow)
{
    TVIParams p;
    p.Path = QStringLiteral("/v.mp3");
    p.Position = 5;
    p.Probability = 10;
    p.Level = 3;
    p.Expiration = true;
    // Init takes the current time, so the clock is read before and after it. Equal times are
    // allowed, as the three readings can fall in the same millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    p.Init();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(p.Path.isEmpty());
    EXPECT_EQ(p.Position, 0);
    // The default is 100 and not 0, unlike the other numbers.
    EXPECT_EQ(p.Probability, 100);
    EXPECT_EQ(p.Level, 0.0);
    EXPECT_FALSE(p.Expiration);
    EXPECT_LE(before, p.Expires);
    EXPECT_LE(p.Expires, after);
}

// Init is only a partial reset. It clears the file name, the position and StartAt but leaves
// Enabled and the entry T, so code that reuses a record must replace T itself.
TEST(AJParams, InitKeepsEnabledAndEntry)
{
    TAJParams p;
    p.Enabled = true;
    p.FN = QStringLiteral("/intro.mp3");
    p.SetPos(2500);
    p.StartAt = true;
    p.T.Title = QStringLiteral("Intro");
    EXPECT_EQ(p.Pos, 2500);
    p.Init();
    EXPECT_TRUE(p.FN.isEmpty());
    EXPECT_EQ(p.Pos, 0);
    EXPECT_FALSE(p.StartAt);
    EXPECT_TRUE(p.Enabled);
    EXPECT_EQ(p.T.Title, QStringLiteral("Intro"));
}

} // namespace
