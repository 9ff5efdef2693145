// Automatic intros on the process's profile: rule choice, conditions, draws, cooldown,
// positions, and jingles picked from real folders, playlists and files made here.
#include "core/carts.h"
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_autointro.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Field = TAJConditionField;
using Rule = TAJConditionRule;

// Run passes a hand-filled track and playback state to vc::GetAutoIntro, so no audio is played.
// The rules and their check order live in the process's profile, which outlasts a test; SetUp and
// TearDown therefore clear the rules.
class AutoIntro : public ::testing::Test
{
protected:
    static inline playouttest::TTagStorage Store;
    QTemporaryDir Dir;
    // Each report is kept as its type number, a space and the message, such as "3 Inserting
    // auto-intro ...".
    QStringList Lines;
    vc::TAutoIntroPlayback Pb;
    TPlaylistEntry Music;
    QString Jingle; // a 1 s jingle

    static void SetUpTestSuite() { Store.Start(); }
    static void TearDownTestSuite() { Store.Stop(); }
    // The table tests also call this by hand before each row, so it must put back whatever a row
    // changes: the rules, the log lines and the whole Music entry. Of Pb it sets only the report
    // callback; a test that changes other fields of Pb has to handle them itself.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Rules().Clear();
        // 0 asks the rules in list order, so a test with several rules knows which comes first; 1
        // shuffles them.
        Profile()->AutoJingleCheckOrder = 0;
        Pb.Report = [this](const QString &AMsg, int AType) { Lines << QStringLiteral("%1 %2").arg(AType).arg(AMsg); };
        Music = TPlaylistEntry();
        Lines.clear();
        Music.Filename = QStringLiteral("/music/The Song.mp3");
        Music.Artist = QStringLiteral("The Beatles");
        // Times in an entry are milliseconds, so this is a track of 3 minutes.
        Music.Duration = 180000;
        Music.CueIn = 0;
        Jingle = Wav(QStringLiteral("jingle.wav"), 1.0);
    }
    void TearDown() override { Rules().Clear(); }

    static TAutoJingles &Rules() { return *Profile()->GetAutoJingles(); }
    // A rule placing its jingle 5 s after the cue-in.
    TAutoJingle *AddRule(const QString &AName, const QString &APath = {})
    {
        TAutoJingle *r = Rules().Add();
        r->Name = AName;
        r->Path = APath.isEmpty() ? Jingle : APath;
        r->PosSpecial = TAJPosSpecial::psNone;
        // Milliseconds after the music's cue-in, as no special point is chosen.
        r->PosValue = 5000;
        return r;
    }
    QString Wav(const QString &AName, double ASeconds, const QString &AFolder = {})
    {
        const QString folder = AFolder.isEmpty() ? Dir.path() : AFolder;
        QDir().mkpath(folder);
        const QString f = folder + QLatin1Char('/') + AName;
        // The length is passed in samples: seconds times the rate.
        EXPECT_TRUE(vctest::WriteWav(f, int(ASeconds * vctest::Rate), 440));
        return f;
    }
    TAJParams Run()
    {
        // New params for each call, so that nothing from an earlier answer can pass for a result
        // of this one.
        TAJParams p;
        vc::GetAutoIntro(p, Music, Pb);
        return p;
    }
    // The name of the rule that inserted, from the log line; empty when none did.
    QString Inserted()
    {
        const TAJParams p = Run();
        // Enabled with an empty file name means that a rule was chosen but found no jingle, which
        // counts as not inserted.
        if (!p.Enabled || p.FN.isEmpty())
            return {};
        // The name is what stands between the first two quotes of the last line: 3 Inserting
        // auto-intro "R" (jingle.wav) gives R.
        const QString l = Lines.last();
        const qsizetype a = l.indexOf(QLatin1Char('"'));
        return l.mid(a + 1, l.indexOf(QLatin1Char('"'), a + 1) - a - 1);
    }
};

struct TRangeCase
{
    const char *Value, *Range;
    bool In;
};

TEST_F(AutoIntro, ValueInRange)
{
    // Both ends belong to the range and spaces around the numbers are ignored. A range without an
    // upper end matches neither value tried, and one with an extra dash, such as "-5-3" or "0-5-",
    // is refused. A lower end that is no number counts as 0, so "x-5" takes 0 but not -1, while a
    // value that is no number is refused even where 0 would fit.
    const TRangeCase cases[] = {
        {"10", "10-20", true},   {"15", "10-20", true},     {"20", "10-20", true},    {"9", "10-20", false},
        {"21", "10-20", false},  {"10", " 10 - 20 ", true}, {"15", " 10 - 20 ", true}, {"20", " 10 - 20 ", true},
        {"0", "10-", false},     {"15", "10-", false},      {"0", "-5-3", false},     {"2", "-5-3", false},
        {"abc", "0-5", false},   {"-1", "x-5", false},      {"0", "x-5", true},       {"3", "0-5-", false},
    };
    for (const TRangeCase &c : cases)
        EXPECT_EQ(vc::IsValueInRange(QString::fromLatin1(c.Value), QString::fromLatin1(c.Range)), c.In)
            << c.Value << " in '" << c.Range << "'";
}

// One row of the condition table: Arrange changes the default track after SetUp has made it, and
// Applies tells whether the single rule should then insert its jingle.
struct TCondCase
{
    const char *Name;
    Field F;
    Rule R;
    const char *Text;
    std::function<void(TPlaylistEntry &)> Arrange;
    bool Applies;
};

const auto GNoChange = [](TPlaylistEntry &) {};

QString DaysAgo(int ADays)
{
    // Starts from NowInTimeZone rather than the system clock's own zone, and is written as an ISO
    // string, the form in which the rows fill DateAdded.
    return DateTimeToISOStr(NowInTimeZone().addDays(-ADays));
}

TEST_F(AutoIntro, ConditionRules)
{
    // Text is compared without regard to case and with outer spaces trimmed. Durations are
    // compared in whole seconds, with halves going to the even number: 2500 ms gives 2 and 3500 ms
    // gives 4. Dates are compared as an age in days, so "more than 30" means added more than 30
    // days ago.
    const TCondCase cases[] = {
        {"starts, case-insensitive", Field::cfArtist, Rule::crStarts, "the", GNoChange, true},
        {"ends, trimmed", Field::cfArtist, Rule::crEnds, " TLES ", GNoChange, true},
        {"starts, no", Field::cfArtist, Rule::crStarts, "beat", GNoChange, false},
        {"contains", Field::cfArtist, Rule::crContains, "beat", GNoChange, true},
        {"empty text is never contained", Field::cfArtist, Rule::crContains, "", GNoChange, false},
        {"empty text is not contained", Field::cfArtist, Rule::crNotContains, "", GNoChange, true},
        {"not contains", Field::cfArtist, Rule::crNotContains, "stones", GNoChange, true},
        {"genre equals", Field::cfGenre, Rule::crEquals, "rock", [](auto &e) { e.Genre = QStringLiteral(" Rock"); },
         true},
        {"genre not equals", Field::cfGenre, Rule::crNotEquals, "rock", [](auto &e) { e.Genre = QStringLiteral("Rock"); },
         false},
        {"comment", Field::cfComment, Rule::crContains, "live", [](auto &e) { e.Comment = QStringLiteral("Live 1999"); },
         true},
        {"file name without folder and extension", Field::cfPath, Rule::crEquals, "the song", GNoChange, true},
        {"folder with its delimiter", Field::cfFullPath, Rule::crEquals, "/music/", GNoChange, true},
        {"year in range", Field::cfYear, Rule::crRange, "1990-2000", [](auto &e) { e.Year = QStringLiteral("1995"); },
         true},
        {"year out of range", Field::cfYear, Rule::crRange, "1990-2000", [](auto &e) { e.Year = QStringLiteral("2001"); },
         false},
        {"bpm not a number counts 0", Field::cfBpm, Rule::crLessThan, "100", [](auto &e) { e.BPM = QStringLiteral("fast"); },
         true},
        {"bpm more than", Field::cfBpm, Rule::crMoreThan, "100", [](auto &e) { e.BPM = QStringLiteral("128"); }, true},
        {"rating", Field::cfRating, Rule::crMoreThan, "3", [](auto &e) { e.Rating = 4; }, true},
        {"duration 2.5 s rounds to 2", Field::cfDuration, Rule::crEquals, "2", [](auto &e) { e.Duration = 2500; }, true},
        {"duration 3.5 s rounds to 4", Field::cfDuration, Rule::crEquals, "4", [](auto &e) { e.Duration = 3500; }, true},
        {"duration between the cue points", Field::cfDuration, Rule::crEquals, "170",
         [](auto &e) {
             // 174000 - 4000 = 170000 ms, so the rule sees 170 s and not the 180 s of the whole
             // file.
             e.CueIn = 4000;
             e.CueOut = 174000;
         },
         true},
        {"intro length from the cue-in", Field::cfIntro, Rule::crEquals, "6",
         [](auto &e) {
             // 8000 - 2000 = 6000 ms, so the intro counts as 6 s although its mark stands at 8 s.
             e.CueIn = 2000;
             e.Intro = 8000;
         },
         true},
        {"date added empty counts as very old", Field::cfDateAdded, Rule::crMoreThan, "30", GNoChange, true},
        {"date added unparsable counts as very old", Field::cfDateAdded, Rule::crMoreThan, "30",
         [](auto &e) { e.DateAdded = QStringLiteral("last week"); }, true},
        {"date added 10 days ago", Field::cfDateAdded, Rule::crLessThan, "30",
         [](auto &e) { e.DateAdded = DaysAgo(10); }, true},
        {"date added 10 days ago is not older than 30", Field::cfDateAdded, Rule::crMoreThan, "30",
         [](auto &e) { e.DateAdded = DaysAgo(10); }, false},
        {"date added 40 days ago", Field::cfDateAdded, Rule::crRange, "40-40",
         [](auto &e) { e.DateAdded = DaysAgo(40); }, true},
    };
    for (const TCondCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Needed for each row: a rule left from the row before would be asked first, and its
        // changes to Music would still be there.
        SetUp();
        TAutoJingle *r = AddRule(QStringLiteral("R"));
        r->Condition = true;
        r->CondField = c.F;
        r->CondRule = c.R;
        r->CondText = QString::fromLatin1(c.Text);
        // Has to come after SetUp, which replaces Music with the default track.
        c.Arrange(Music);
        EXPECT_EQ(Inserted(), c.Applies ? QStringLiteral("R") : QString());
        // A rule turned down by its condition is passed over without a report, unlike a rule that
        // was chosen and found no jingle.
        if (!c.Applies) {
            EXPECT_TRUE(Lines.isEmpty()) << Lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(AutoIntro, BothConditionsMustHold)
{
    TAutoJingle *r = AddRule(QStringLiteral("R"));
    r->Condition = true;
    r->CondField = Field::cfArtist;
    r->CondRule = Rule::crContains;
    r->CondText = QStringLiteral("beatles");
    r->Condition2 = true;
    r->CondField2 = Field::cfGenre;
    r->CondRule2 = Rule::crEquals;
    r->CondText2 = QStringLiteral("pop");
    // The artist condition holds and only the genre fails, so a rule that accepted either
    // condition would show up here.
    Music.Genre = QStringLiteral("Rock");
    EXPECT_EQ(Inserted(), QString());
    Music.Genre = QStringLiteral("Pop");
    EXPECT_EQ(Inserted(), QStringLiteral("R"));
    r->Condition = false; // the second alone still counts
    Music.Genre = QStringLiteral("Rock");
    EXPECT_EQ(Inserted(), QString());
}

// A row for either tag filter: Not picks the filter that refuses, Type 0 looks for all the listed
// tags and 1 for any one of them. Tags are separated by tabs.
struct TTagCase
{
    const char *Name;
    bool Not;
    const char *List;
    int Type;
    const char *Track;
    bool Applies;
};

TEST_F(AutoIntro, TagFilters)
{
    // Neither the order nor the case of tags matters. A blank list or a type other than 0 and 1
    // switches the filter off in both directions: the last row applies although the track has the
    // refused tag.
    const TTagCase cases[] = {
        {"all present", false, "Rock\tPop", 0, "pop\trock\tlive", true},
        {"one missing of all", false, "Rock\tPop", 0, "rock", false},
        {"any present", false, "Rock\tPop", 1, "rock", true},
        {"none present of any", false, "Rock\tPop", 1, "jazz", false},
        {"blank list asks nothing", false, "  ", 0, "", true},
        {"unknown type asks nothing", false, "Rock", 2, "", true},
        {"not: all present refuses", true, "Live\tRock", 0, "rock\tlive", false},
        {"not: only some present", true, "Live\tRock", 0, "rock", true},
        {"not: any present refuses", true, "Live\tRock", 1, "Live", false},
        {"not: none present", true, "Live\tRock", 1, "pop", true},
        {"not: unknown type asks nothing", true, "Live", 5, "live", true},
    };
    for (const TTagCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        // In the assignments that follow, the conditional yields the member itself and not a copy,
        // so Not decides which of the rule's two filters is filled in while the other stays off.
        TAutoJingle *r = AddRule(QStringLiteral("R"));
        (c.Not ? r->NotTagsFilter : r->TagsFilter) = true;
        (c.Not ? r->NotTagsList : r->TagsList) = QString::fromLatin1(c.List);
        (c.Not ? r->NotTagsType : r->TagsType) = c.Type;
        Music.TagsList = QString::fromLatin1(c.Track);
        EXPECT_EQ(Inserted(), c.Applies ? QStringLiteral("R") : QString());
    }
}

TEST_F(AutoIntro, NoRulesOrNoneApplyLeavesItOff)
{
    TAJParams p = Run();
    EXPECT_FALSE(p.Enabled);
    // A rule that is switched off gives the same answer as an empty list: not enabled, no file and
    // no report.
    AddRule(QStringLiteral("off"))->Enabled = false;
    p = Run();
    EXPECT_FALSE(p.Enabled);
    EXPECT_TRUE(p.FN.isEmpty());
    EXPECT_TRUE(Lines.isEmpty());
}

TEST_F(AutoIntro, ProbabilityHundredAlwaysZeroNever)
{
    TAutoJingle *r = AddRule(QStringLiteral("R"));
    // A new rule has a probability of 100 and no rest between uses, so 50 runs in a row must all
    // insert. The second loop needs the repeats as well, since a single draw could miss a wrong
    // chance above zero.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Inserted(), QStringLiteral("R"));
    r->Probability = 0;
    Lines.clear();
    // Remembered after the inserting runs, to show that a lost draw does not restart the rule's
    // rest.
    const qint64 last = r->RunLastStarted;
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(Run().Enabled);
    EXPECT_TRUE(Lines.isEmpty());
    EXPECT_EQ(r->RunLastStarted, last);
}

TEST_F(AutoIntro, RuleOrderInListOrShuffled)
{
    AddRule(QStringLiteral("A"));
    AddRule(QStringLiteral("B"));
    QSet<QString> seen;
    // Both rules could insert, so seeing A alone in 100 runs shows that the first one in the list
    // wins each time.
    for (int i = 0; i < 100; ++i)
        seen << Inserted();
    EXPECT_EQ(seen, QSet<QString>{QStringLiteral("A")});
    Profile()->AutoJingleCheckOrder = 1;
    seen.clear();
    // With a shuffle that puts either rule first equally often, the chance that one of them is
    // missing after 200 runs is about 2 in 2^200.
    for (int i = 0; i < 200; ++i)
        seen << Inserted();
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(AutoIntro, CooldownSkipsToTheNextRuleUnlessRendering)
{
    TAutoJingle *a = AddRule(QStringLiteral("A"));
    AddRule(QStringLiteral("B"));
    // Cooldown is in seconds while RunLastStarted is a tick count in milliseconds. Started 30000
    // ms ago, the rule still has 30 s of its 60 s to rest, so the next rule is taken and A's time
    // stays as it was.
    a->Cooldown = 60;
    const qint64 thirtyAgo = GetTickCountMS() - 30000;
    a->RunLastStarted = thirtyAgo;
    EXPECT_EQ(Inserted(), QStringLiteral("B"));
    EXPECT_EQ(a->RunLastStarted, thirtyAgo);

    // Rendering: the rest does not block, and is not restarted.
    Pb.MixDown = true;
    EXPECT_EQ(Inserted(), QStringLiteral("A"));
    EXPECT_EQ(a->RunLastStarted, thirtyAgo);

    // The rest over: the rule fires and rests again from now.
    Pb.MixDown = false;
    // 61000 ms is just over the 60 s rest.
    a->RunLastStarted = GetTickCountMS() - 61000;
    const qint64 before = GetTickCountMS();
    EXPECT_EQ(Inserted(), QStringLiteral("A"));
    EXPECT_GE(a->RunLastStarted, before);
    // The run before has restarted A's rest, so B gets its turn again.
    EXPECT_EQ(Inserted(), QStringLiteral("B"));
}

TEST_F(AutoIntro, SkipByFileTypes)
{
    TFileTypesArray &types = *Profile()->GetFileTypes();
    // The tests index the types directly, so the list is filled up until index 3 exists.
    while (types.Count() < 4)
        types.Add();
    types.Items(3)->Name = QStringLiteral("Jingle");
    TAutoJingle *r = AddRule(QStringLiteral("R"));
    r->SkipFileTypes = true;
    // With SkipFileTypes on, a last started type of 2 holds the rule back, while 1 does not.
    Pb.LastStartedFileType = 2; // a user type
    EXPECT_EQ(Inserted(), QString());
    Pb.LastStartedFileType = 1;
    EXPECT_EQ(Inserted(), QStringLiteral("R"));

    r->SkipAfterFileTypes = true;
    // Types are listed by name and matched without regard to case: "JINGLE" finds the type called
    // "Jingle" at index 3, the one the previous track has.
    r->SkipFTList = {QStringLiteral("JINGLE")};
    Pb.PrevTrackFileType = 3;
    EXPECT_EQ(Inserted(), QString());
    // Valid indexes end at Count() - 1. An index past them matches no listed name, so the rule is
    // not held back. LastStartedFileType is still 1 here, which keeps the first filter out of the
    // result.
    Pb.PrevTrackFileType = types.Count(); // no such type
    EXPECT_EQ(Inserted(), QStringLiteral("R"));
}

// Intro and FadeIn are the music's marks in milliseconds, with -1 for a mark that is not set. Pos
// is the expected place of the jingle in the music file, and counts only when Enabled is true.
struct TPosCase
{
    const char *Name;
    TAJPosSpecial Special;
    TAJPosType Type;
    int Intro, FadeIn;
    bool Enabled;
    int64_t Pos;
};

TEST_F(AutoIntro, Positions)
{
    // The cue-in is 1200 in each row. A plain value and a fade-in are counted from it, giving 5000
    // + 1200 = 6200 and 300 + 1200 = 1500, while the intro mark is already a place in the file and
    // stays 8000. A rule that needs a missing mark does not apply.
    const TPosCase cases[] = {
        {"after the cue-in", TAJPosSpecial::psNone, TAJPosType::ptEndAt, -1, -1, true, 5000 + 1200},
        {"at the intro", TAJPosSpecial::psIntro, TAJPosType::ptStartAt, 8000, -1, true, 8000},
        {"no intro point", TAJPosSpecial::psIntro, TAJPosType::ptEndAt, -1, 300, false, 0},
        {"fade-in after the cue-in", TAJPosSpecial::psFadeIn, TAJPosType::ptEndAt, -1, 300, true, 1500},
        {"no fade-in point", TAJPosSpecial::psFadeIn, TAJPosType::ptEndAt, 8000, -1, false, 0},
    };
    for (const TPosCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        TAutoJingle *r = AddRule(QStringLiteral("R"));
        r->PosSpecial = c.Special;
        r->PosType = c.Type;
        Music.CueIn = 1200;
        Music.Intro = c.Intro;
        Music.FadeIn = c.FadeIn;
        const TAJParams p = Run();
        EXPECT_EQ(p.Enabled, c.Enabled);
        if (!c.Enabled) {
            EXPECT_TRUE(Lines.isEmpty());
            // Still 0, the value of a rule that has not been used: without a position there is no
            // insertion and no rest to start.
            EXPECT_EQ(r->RunLastStarted, 0);
            continue;
        }
        EXPECT_EQ(p.Pos, c.Pos);
        EXPECT_EQ(p.StartAt, c.Type == TAJPosType::ptStartAt);
        EXPECT_EQ(p.FN, Jingle);
        EXPECT_EQ(p.T.Filename, Jingle);
        // The rule keeps the position and the music's cue-in of its last use, besides handing the
        // position back in the params.
        EXPECT_EQ(r->RunPosition, c.Pos);
        EXPECT_EQ(r->RunMusicCueIn, 1200);
        EXPECT_EQ(Lines, QStringList{QStringLiteral("3 Inserting auto-intro \"R\" (jingle.wav)")});
    }
}

TEST_F(AutoIntro, JingleFromAFolderByDuration)
{
    const QString folder = Dir.filePath(QStringLiteral("ids"));
    Wav(QStringLiteral("one.wav"), 1.0, folder);
    const QString two = Wav(QStringLiteral("two.wav"), 2.0, folder);
    Wav(QStringLiteral("four.wav"), 4.0, folder);
    Wav(QStringLiteral("two-b.wav"), 2.0, folder + QStringLiteral("/sub")); // not searched
    ASSERT_TRUE(vctest::writeFile(folder + QStringLiteral("/notes.txt"), "2 s")); // not supported
    TAutoJingle *r = AddRule(QStringLiteral("R"), folder);
    // The limits are in seconds and include their ends: of 1, 2 and 4 s only the 2 s file lies
    // within 2 to 3.
    r->IntroFilterMinDuration = true;
    r->IntroFilterMinDurationValue = 2;
    r->IntroFilterMaxDuration = true;
    r->IntroFilterMaxDurationValue = 3;
    // Files are drawn from the folder, so one run could find the right one by luck; ten make a
    // wrong choice likely to show.
    for (int i = 0; i < 10; ++i) {
        const TAJParams p = Run();
        ASSERT_TRUE(p.Enabled);
        ASSERT_EQ(p.FN, two);
        // The entry that comes back carries the jingle's length, read from the file, in
        // milliseconds.
        EXPECT_NEAR(p.T.RealDuration(), 2000, 50);
    }
}

TEST_F(AutoIntro, FitMusicRefusesLongJinglesOnlyWhenEndingAtThePosition)
{
    const QString folder = Dir.filePath(QStringLiteral("ids"));
    const QString one = Wav(QStringLiteral("one.wav"), 1.0, folder);
    Wav(QStringLiteral("four.wav"), 4.0, folder);
    TAutoJingle *r = AddRule(QStringLiteral("Fit"), folder);
    r->IntroFilterFitMusic = true;
    // A jingle that ends at the position has to start at or after the cue-in, so 1500 ms leaves
    // room for the 1 s file but not for the 4 s one.
    r->PosValue = 1500; // room: 1.5 s after the cue-in
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Run().FN, one);

    r->PosValue = 500; // nothing fits
    Lines.clear();
    const qint64 last = r->RunLastStarted;
    TAJParams p = Run();
    // The rule did apply, so the answer is enabled with an empty file name and one report. Callers
    // must look at the file name as well as Enabled.
    EXPECT_TRUE(p.Enabled);
    EXPECT_TRUE(p.FN.isEmpty());
    EXPECT_EQ(Lines, QStringList{QStringLiteral("3 Auto-intro rule \"Fit\": no track inserted")});
    // A rule that found no jingle has not been used, so its rest does not begin.
    EXPECT_EQ(r->RunLastStarted, last);

    r->PosType = TAJPosType::ptStartAt; // the jingle starts there: any length will do
    p = Run();
    EXPECT_FALSE(p.FN.isEmpty());
    EXPECT_TRUE(p.StartAt);
}

TEST_F(AutoIntro, JingleFromAPlaylistOrAMissingPath)
{
    const QString a = Wav(QStringLiteral("a.wav"), 1.0);
    const QString b = Wav(QStringLiteral("b.wav"), 1.0);
    const QString m3u = Dir.filePath(QStringLiteral("ids.m3u8"));
    // The entries are relative names, and the expected results are full paths: they are resolved
    // against the playlist's own folder.
    ASSERT_TRUE(vctest::writeFile(m3u, "#EXTM3U\n#EXTINF:1,A\na.wav\n#EXTINF:1,B\nb.wav\n"));
    AddRule(QStringLiteral("List"), m3u);
    QSet<QString> seen;
    // With even draws the chance of missing one of two files in 60 runs is about 2 in 2^60.
    for (int i = 0; i < 60; ++i)
        seen << Run().FN;
    EXPECT_EQ(seen, (QSet<QString>{a, b}));

    // A missing file, with or without a filter that needs its length, inserts nothing.
    for (const bool filter : {true, false}) {
        SCOPED_TRACE(filter);
        // Each pass needs a clean list, because the rule from the playlist part, or from the pass
        // before, would be asked first.
        Rules().Clear();
        TAutoJingle *r = AddRule(QStringLiteral("Gone"), Dir.filePath(QStringLiteral("gone.wav")));
        // With the filter the length has to be read from the file; without it nothing but the
        // missing file itself can stop the insertion. Both ways must end in the same report.
        r->IntroFilterMinDuration = filter;
        r->IntroFilterMinDurationValue = 1;
        Lines.clear();
        const TAJParams p = Run();
        EXPECT_TRUE(p.Enabled);
        EXPECT_TRUE(p.FN.isEmpty());
        EXPECT_EQ(Lines, QStringList{QStringLiteral("3 Auto-intro rule \"Gone\": no track inserted")});
        EXPECT_EQ(r->RunLastStarted, 0);
    }
}

TEST_F(AutoIntro, ManyUnreadableFilesEndTheSearch)
{
    const QString folder = Dir.filePath(QStringLiteral("broken"));
    QDir().mkpath(folder);
    const QByteArray junk(64 * 1024, 'x');
    // A filter on length forces the search to open each candidate it draws, and none of these has
    // a readable length. At 64 KiB each, 3000 files make about 188 MB, too much to read through
    // while a track is being prepared.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(vctest::writeFile(folder + QStringLiteral("/j%1.mp3").arg(i), junk));
    TAutoJingle *r = AddRule(QStringLiteral("Broken"), folder);
    r->IntroFilterMinDuration = true;
    r->IntroFilterMinDurationValue = 1;
    QElapsedTimer watchdog;
    watchdog.start();
    const TAJParams p = Run();
    // Only a bound against reading the whole folder (about 30 s here), far above the budget.
    EXPECT_LT(watchdog.elapsed(), 20000);
    EXPECT_TRUE(p.Enabled);
    // Giving up early looks the same to the caller as finding nothing: enabled, no file and one
    // report.
    EXPECT_TRUE(p.FN.isEmpty());
    EXPECT_EQ(Lines, QStringList{QStringLiteral("3 Auto-intro rule \"Broken\": no track inserted")});
}

// The playback's own report event, or the main log when nobody listens to it.
class AutoIntroPlayback : public vctest::PlayoutFixture
{
protected:
    static inline playouttest::TTagStorage Store;
    playouttest::TKeptMainLog Log;
    static void SetUpTestSuite() { Store.Start(); }
    static void TearDownTestSuite() { Store.Stop(); }
    // Runs in place of AutoIntro's SetUp: this fixture has a real playback, but the rules still
    // come from the shared profile and must not carry over from other tests.
    void ConfigurePlayback() override
    {
        Profile()->GetAutoJingles()->Clear();
        Profile()->AutoJingleCheckOrder = 0;
        vc::SetMainLogService(&Log);
    }
    void TearDown() override
    {
        // The log service is a plain pointer to Log, a member of this fixture, so it is withdrawn
        // before the fixture goes away.
        vc::SetMainLogService(nullptr);
        Profile()->GetAutoJingles()->Clear();
        PlayoutFixture::TearDown();
    }
};

TEST_F(AutoIntroPlayback, LinesGoToTheReportEventOrTheMainLog)
{
    TAutoJingle *r = Profile()->GetAutoJingles()->Add();
    r->Name = QStringLiteral("R");
    r->Path = Track(QStringLiteral("id.wav"), 1, 400);
    r->PosSpecial = TAJPosSpecial::psNone;
    QStringList events;
    // The slot keeps a reference to a local list, so it has to be disconnected before the list
    // goes out of scope.
    Pb->OnReportEvent.connect([&](const QString &m, int k) { events << QStringLiteral("%1 %2").arg(k).arg(m); });
    TPlaylistEntry music;
    music.CueIn = 0;
    TAJParams p;
    vc::GetAutoIntro(p, music, *Pb);
    EXPECT_EQ(p.FN, r->Path);
    EXPECT_EQ(events, QStringList{QStringLiteral("3 Inserting auto-intro \"R\" (id.wav)")});
    EXPECT_GT(r->RunLastStarted, 0);
    // A line goes to one place only: while the event has a listener, the main log gets nothing.
    EXPECT_TRUE(Log.Lines.isEmpty());

    // With no listener left, the same report must turn up in the main log.
    Pb->OnReportEvent.disconnectAll();
    // The first call used the rule a moment ago; a rest of 0 lets it insert again at once.
    r->Cooldown = 0;
    TAJParams q;
    vc::GetAutoIntro(q, music, *Pb);
    EXPECT_EQ(Log.Lines, QStringList{QStringLiteral("3 Inserting auto-intro \"R\" (id.wav)")});
}

} // namespace

namespace {

// The rules asked as the player asks them when a track's engine is made (the entry with the
// engine's marks), and the engine given the answer.
class AutoIntroAhead : public AutoIntroPlayback
{
protected:
    // The base version clears the rules and sets the log. The slots added here then connect the
    // rules to the playback, since in this fixture nothing else asks them when an engine is made.
    void ConfigurePlayback() override
    {
        AutoIntroPlayback::ConfigurePlayback();
        Pb->OnPlayerCreated.connect([](TPlayback *APb, TPlaybackEngine *E) {
            // A copy, so that the engine's marks do not change the playlist item. The rules count
            // positions from these marks, and the test's condition reads this entry's file name,
            // so it relies on CurrentTrack() naming the track the engine is made for.
            TPlaylistEntry entry = APb->CurrentTrack()->T;
            entry.FadeIn = E->GetTimeMark(TTimeMarkType::tmFadeIn);
            entry.CueIn = E->GetTimeMark(TTimeMarkType::tmCueIn);
            TAJParams p;
            vc::GetAutoIntro(p, entry, *APb);
            // Given to the engine even when no rule applied, in which case the params say that it
            // is off.
            E->SetAutoIntro(p);
        });
        // Starts and reports go into the same list, which lets the test check their order against
        // each other.
        Pb->OnAfterPlay.connect([this](TPlayback *, bool) { Events << QStringLiteral("start ") + QFileInfo(Pb->CurrentTrack()->FN).fileName(); });
        Pb->OnReportEvent.connect([this](const QString &m, int k) { Events << QStringLiteral("%1 %2").arg(k).arg(m); });
    }
    QString Level(const QString &AName, double ASec, float AValue)
    {
        const QString f = Dir.filePath(AName);
        // Each sample has the same value, so a change in the output can be placed to the sample; a
        // tone would hide it in its own movement.
        EXPECT_TRUE(vctest::writeFloatWav(f, std::vector<float>(size_t(ASec * vctest::Rate), AValue), 1, vctest::Rate));
        return f;
    }
    QStringList Events;
};

} // namespace

// The next track is set up ahead with its intro: while the main thread is held, the track
// starts on the point and its intro 2 s into it, on their samples; afterwards the intro's
// line comes with the track's start, as it would have without the set-up.
TEST_F(AutoIntroAhead, TheIntroOfATrackSetUpAheadStartsOnItsSampleWhileTheMainThreadIsHeld)
{
    using vctest::Rate;
    TAutoJingle *r = Profile()->GetAutoJingles()->Add();
    r->Name = QStringLiteral("B");
    r->Path = Level(QStringLiteral("id.wav"), 1, 0.1f);
    r->PosSpecial = TAJPosSpecial::psNone;
    r->PosValue = 3000; // ends 3 s in: starts 2 s in
    r->Condition = true;
    // Matches the file name without its extension, so b.wav gets the intro and a.wav does not.
    r->CondField = TAJConditionField::cfPath;
    r->CondRule = TAJConditionRule::crEquals;
    r->CondText = QStringLiteral("b");
    Add(Track(QStringLiteral("a.wav"), 2.5, 440));
    Add(Level(QStringLiteral("b.wav"), 6, 0.2f));
    Start();
    Run(Rate / 2);
    // A pending evaluation would wait for its timer on the main thread. Running it now makes b
    // known as the next track before that thread is held.
    if (Pb->EvaluationPending())
        Pb->OnEvalNextTrackTimer();
    Run(vctest::Chunk);
    // Five seconds are produced here, enough for b's start at 1.5 s and its whole intro from 3.5 s
    // to 4.5 s, without the main thread's help.
    HoldMainThread(int64_t(5) * Rate, 441);
    // b from 1.5 s, alone after a's end at 2.5 s, ducked from its intro's sample (3.5 s).
    int64_t first = -1;
    // The search begins at 2.5 s, where a has ended and b's constant 0.2 is all there is to hear.
    // The first sample that differs is the intro's effect; if there is none, first stays -1 and
    // the check fails.
    for (int64_t i = 5 * Rate / 2; i < int64_t(Out.size()) && first < 0; ++i)
        if (std::fabs(Out[size_t(i)] - 0.2) > 1e-6)
            first = i;
    // b starts at 1.5 s and its intro 2 s later, at 3.5 s or 7 * Rate / 2. The fades begin there
    // with no change yet, so the first sample that differs is the next one.
    EXPECT_EQ(first, 7 * Rate / 2 + 1);
    // The intro fades in as b goes down, and b comes back up from 600 ms before the
    // intro's end (4.5 s): the lowest point is that sample.
    const int64_t up = 9 * Rate / 2 - int64_t(Pb->PlayerSettingsRef().MusicAttForAutoIntoFade) * Rate / 1000;
    // The window from 3.625 s to 4.25 s lies around the expected turn at 4.5 - 0.6 = 3.9 s. The
    // strict comparison keeps the earliest of equal samples.
    int64_t lowest = 29 * Rate / 8;
    for (int64_t i = lowest; i < 17 * Rate / 4; ++i)
        if (Out[size_t(i)] < Out[size_t(lowest)])
            lowest = i;
    EXPECT_NEAR(double(lowest), double(up), 1);
    // Ten samples after the intro's end b is alone again and back at its full level.
    EXPECT_NEAR(Out[size_t(9 * Rate / 2 + 10)], 0.2, 1e-6);
    // One more chunk with the main thread free, so that the events held back until now are
    // delivered before they are checked.
    Run(vctest::Chunk);
    // The report comes between the two starts and only once, although the rule was asked when b's
    // engine was made, well before b was heard.
    EXPECT_EQ(Events, (QStringList{QStringLiteral("start a.wav"), QStringLiteral("3 Inserting auto-intro \"B\" (id.wav)"),
                                   QStringLiteral("start b.wav")}));
    // The main stream must be the music and not the jingle, which is reached through the stream's
    // own intro params.
    ASSERT_EQ(QFileInfo(Pb->MainStream()->FN()).fileName(), QStringLiteral("b.wav"));
    EXPECT_EQ(Pb->MainStream()->AutoIntro().FN, r->Path);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}
