/*
 * Pins the text grammar of playout commands: the kind a text gets, its argument, how a command is
 * named as a playlist item, and how the makelibrary options are parsed. The larger groups are
 * tables run through one set of checks, so a new rule can be added as a row. Two tests change
 * process-wide state, the default QLocale and the C numeric locale, and set it again before they
 * end because later tests share the process.
 */
#include "playback/commands.h"

#include <QLocale>
#include <QStringList>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The text is read as UTF-8 and printed when its row fails, since the row number alone would say
// little.
struct KindCase
{
    const char *text;
    int kind;
};

class CommandKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(CommandKind, Classifies)
{
    const KindCase &c = GetParam();
    EXPECT_EQ(GetCommandKind(QString::fromUtf8(c.text)), c.kind) << c.text;
}

// Neighbouring rows mark the borders between rules. "playlist 2" is ckPlaylist because a blank
// follows the word, while a bare "playlist" only matches as something beginning with "play" and
// gives ckPlay. "pausefoo" is still a pause, but "pause 10" is a timed entry and gives ckNone.
// Quotes count only as a matching pair, and outer blanks are not trimmed, so "stop " is no
// command.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandKind,
    ::testing::Values(
        // Quotes, case, blanks.
        KindCase{"STOP", ckStop}, KindCase{"'stop'", ckStop}, KindCase{"\"stop\"", ckStop},
        KindCase{"stop ", ckNone}, KindCase{" stop", ckNone}, KindCase{"'stop\"", ckNone},
        KindCase{"stopoverlays", ckStopOverlays},
        // Order: longer words before the words they begin with.
        KindCase{"next 2000", ckNext}, KindCase{"nextfoo", ckNext}, KindCase{"playlist", ckPlay},
        KindCase{"playlist 2", ckPlaylist}, KindCase{"play 3", ckPlay},
        KindCase{"playrequestedsong 30", ckPlayRequestedSong}, KindCase{"setvol 50", ckSetVol},
        KindCase{"set shuffle on", ckSetClr}, KindCase{"clr shuffle", ckSetClr}, KindCase{"settings", ckNone},
        // Pause command against timed pause entries.
        KindCase{"pause", ckPause}, KindCase{"pausefoo", ckPause}, KindCase{"pause 10", ckNone},
        KindCase{"Pause #5", ckNone},
        KindCase{"run notepad", ckRun}, KindCase{"run", ckNone}, KindCase{"runevent News", ckRunEvent},
        KindCase{"dsp", ckNone}, KindCase{"dsp 1 on", ckDSP},
        KindCase{"resetplayedstate", ckResetPlayedState}, KindCase{"resetplayedstate now", ckNone},
        KindCase{"adsremote", ckAdsRemote}, KindCase{"adsremote ", ckNone},
        KindCase{"fadeout 3000", ckFadeOut}, KindCase{"getfile /news", ckGetFile},
        KindCase{"getrandomplaylist /lists", ckGetRandomPlaylist}, KindCase{"clearplaylist up", ckClearPlaylist},
        KindCase{"renderplaylist x.wav", ckRenderPlaylist}, KindCase{"songrequestclear 2", ckSongRequestClear},
        // Commands that stop something for good take no argument and match only whole.
        KindCase{"reboot", ckReboot}, KindCase{"REBOOT", ckReboot}, KindCase{"'poweroff'", ckPowerOff},
        KindCase{"Reboot FM", ckNone}, KindCase{"rebooted", ckNone}, KindCase{"reboot ", ckNone},
        KindCase{"Poweroff Radio", ckNone}, KindCase{"relaystop", ckRelayStop},
        KindCase{"relaystop now", ckNone}, KindCase{"stopoverlays all", ckNone},
        KindCase{"", ckNone}, KindCase{"'", ckNone}, KindCase{"''", ckNone}));

// Both texts hold a capital "I" inside the command word, the letter whose lower case depends on
// the language. With the wrong lower case neither word would match its command.
TEST(CommandKind, LowerCasingIgnoresTheLocale)
{
    // The checks below are EXPECT, not ASSERT, so the line that restores this locale is reached
    // even when one fails.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // A Turkish lower case would turn "I" into a dotless "ı".
    EXPECT_EQ(GetCommandKind(QStringLiteral("DISABLEVO")), ckDisableVO);
    EXPECT_EQ(GetCommandKind(QStringLiteral("PLAYLIST Morning")), ckPlaylist);
    QLocale::setDefault(saved);
}

// The argument is what follows the command's own word and one blank, whatever the word's
// length or case: further blanks and the argument's case stay.
TEST(CommandArgument, FollowsTheWordAndOneBlank)
{
    // The word is given in lower case while the text may have any case. The separator is optional
    // and may be a tab: "next500" and "next\t500" both give "500". Only one is taken, so "Next
    // 500" keeps its second blank. A leading quote means the text does not begin with the word,
    // hence the empty argument for "'next 5'".
    const struct
    {
        const char *Text, *Word, *Argument;
    } cases[] = {
        {"next 500", "next", "500"},
        {"NEXT 500", "next", "500"},
        {"Next  500", "next", " 500"},
        {"next", "next", ""},
        {"next ", "next", ""},
        {"next\t500", "next", "500"},
        {"next500", "next", "500"},
        {"setcasttitle Live From Studio B", "setcasttitle", "Live From Studio B"},
        {"SetCastTitle  Two  Blanks ", "setcasttitle", " Two  Blanks "},
        {"playrequestedsong 10", "playrequestedsong", "10"},
        {"playlist Morning", "playlist", "Morning"},
        {"enableevent Top", "enableevent", "Top"},
        {"scheduler off 30", "scheduler", "off 30"},
        // a text that does not begin with the word has no argument for it
        {"play 3", "playlist", ""},
        {"'next 5'", "next", ""},
        {"", "next", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::CommandArgument(QString::fromUtf8(c.Text), QString::fromUtf8(c.Word)), QString::fromUtf8(c.Argument))
            << c.Text;
}

// The kinds are written as plain numbers. 12, 14 and 31 pin the edges next to the accepted values,
// and -1, 55 and 1000 show that far-off numbers simply give false.
TEST(CommandKind, TrackCommandKinds)
{
    for (int k : {13, 29, 30})
        EXPECT_TRUE(IsTrackCommandKind(k)) << k;
    for (int k : {0, 12, 14, 31, -1, 55, 1000})
        EXPECT_FALSE(IsTrackCommandKind(k)) << k;
    EXPECT_TRUE(IsTrackCommand(QStringLiteral("getfile /news")));
    EXPECT_FALSE(IsTrackCommand(QStringLiteral("stop")));
}

// The extension matches in any case, but only at the end of the name, so a folder called
// "a.command" does not make its files commands. A container entry is refused even though its text
// ends in the extension. IsCommand accepts the bare command text, which IsCommandFile does not.
TEST(CommandItem, RecognisedByItsExtension)
{
    EXPECT_TRUE(IsCommandFile(QStringLiteral("Stop.COMMAND")));
    EXPECT_TRUE(IsCommandFile(QStringLiteral("fadeout 3000.command")));
    EXPECT_FALSE(IsCommandFile(QStringLiteral("container=x.command")));
    EXPECT_FALSE(IsCommandFile(QStringLiteral("stop")));
    EXPECT_TRUE(IsCommand(QStringLiteral("stop")));
    EXPECT_FALSE(IsCommandFile(QStringLiteral("/music/a.command/b.mp3")));
}

// Goes from item name to text, kind and back to the name. The argument "3000" must survive the
// trip, as it is part of the text that GetCommandKind reads.
TEST(CommandItem, CommandTextIsTheNameWithoutItsExtension)
{
    const QString text = vc::GetCommandItemText(QStringLiteral("fadeout 3000.command"));
    EXPECT_EQ(text, QStringLiteral("fadeout 3000"));
    EXPECT_EQ(GetCommandKind(text), ckFadeOut);
    EXPECT_EQ(vc::MakeCommandItemName(text), QStringLiteral("fadeout 3000.command"));
}

// The name ends at the first "|" after the closed option block. In the first row the block itself
// holds three "|", and "Rock" is what stands between ">" and the next one. Blanks are trimmed
// outside the quotes and inside them, so \" Pop \" gives "Pop". An unclosed block loses only its
// "<".
TEST(MakeLibraryCommand, LibraryNameAfterTheOptionBlock)
{
    const struct
    {
        const char *Command, *Name;
    } cases[] = {
        {"makelibrary <normalize:-16;skip|silence|bpm:skip|tags:rock;live>Rock|D:/Music/Rock|D:/Lists/best.m3u8", "Rock"},
        {"makelibrary Rock", "Rock"},
        {"makelibrary  'Jazz Club' |/music", "Jazz Club"},
        {"makelibrary <bpm> \" Pop \" |/music", "Pop"},
        {"makelibrary <silence Rock|/music", "silence Rock"}, // nothing closes the block
        {"makelibrary \"Mixed'|/music", "\"Mixed'"},       // quotes that do not match stay
        {"makelibrary |/music", ""},
        {"makelibrary ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::GetMakeLibraryName(QString::fromUtf8(c.Command)), QString::fromUtf8(c.Name)) << c.Command;
}

TEST(MakeLibraryCommand, GrammarTable)
{
    struct TCase
    {
        const char *Text;
        const char *Name;
        QStringList Sources;
        // Edits a default-constructed value into the expected one, so a row names just the fields
        // it sets, and a stray change to another field still fails the comparison.
        std::function<void(vc::TMakeLibraryParams &)> Expect;
    };
    // An unreadable number still switches the option on with a fallback: "normalize:abc" gives -9
    // and "mixstart:x" gives -14. With nothing after the colon, normalizing stays off.
    // "silence;skip" does not set SilenceSkip, because that option takes its skip after a colon.
    // Unknown options such as "other" are ignored, and tags come out joined by tabs. "<>" counts
    // as a valid block; an unclosed or absent one leaves Valid at its default.
    const std::vector<TCase> cases = {
        {"<normalize:-16;skip|silence|bpm:skip|tags:rock;live>Rock|D:\\Music\\Rock|D:\\Lists\\best.m3u8", "Rock",
         {"D:\\Music\\Rock", "D:\\Lists\\best.m3u8"},
         [](vc::TMakeLibraryParams &p) {
             p.Valid = p.Normalize = p.NormalizeSkip = p.Silence = p.Bpm = p.BpmSkip = true;
             p.NormalizeTarget = -16;
             p.AddTags = QStringLiteral("rock\tlive");
         }},
        {"<>Lib|/a", "Lib", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = true; }},
        {"<normalize:abc>L|/a", "L", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = p.Normalize = true; p.NormalizeTarget = -9; }},
        {"<normalize:>L|/a", "L", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = true; }},
        // "." is the decimal point whatever the locale says.
        {"<NORMALIZE:-16.5|mixpoint:-20.25;skip|mixstart:x>L", "L", {},
         [](vc::TMakeLibraryParams &p) {
             p.Valid = p.Normalize = p.Mixpoint = p.MixpointSkip = p.MixStart = true;
             p.NormalizeTarget = -16.5;
             p.MixpointThreshold = -20.25;
             p.MixStartThreshold = -14;
         }},
        {"<silence;skip>L|/a", "L", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = p.Silence = true; }},
        {"<silence:skip|bpm>L|/a", "L", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = p.Silence = p.SilenceSkip = p.Bpm = true; }},
        {"<tags_new:a;b|other>L|/a", "L", {"/a"}, [](vc::TMakeLibraryParams &p) { p.Valid = true; p.AddTagsOnlyNew = QStringLiteral("a\tb"); }},
        {"<Lib|/a", "Lib", {"/a"}, [](vc::TMakeLibraryParams &) {}},
        {"  \"My Lib\" | ' /a b ' |\"/c\"", "My Lib", {"/a b", "/c"}, [](vc::TMakeLibraryParams &) {}},
        {"OnlyName", "OnlyName", {}, [](vc::TMakeLibraryParams &) {}},
    };
    // German uses a decimal comma, so a number reader tied to the C locale would stop at the point
    // and take -16.5 as -16. If this locale is not installed, setlocale changes nothing and the
    // rows run under the earlier one.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        QString name;
        QStringList sources;
        // Declared inside the loop so that options parsed for one row cannot carry over into the
        // next.
        vc::TMakeLibraryParams got, want;
        vc::ParseMakeLibraryCommand(QString::fromUtf8(c.Text), name, sources, got);
        c.Expect(want);
        EXPECT_EQ(name, QString::fromUtf8(c.Name));
        EXPECT_EQ(sources, c.Sources);
        EXPECT_TRUE(got == want);
        // Two functions read the same grammar and must agree on the name. This one takes the whole
        // command, the parser above only what follows the command word.
        EXPECT_EQ(vc::GetMakeLibraryName(QStringLiteral("makelibrary ") + QString::fromUtf8(c.Text)), name);
    }
    setlocale(LC_NUMERIC, "C");
}

// The text is changed in place. The inner pair of "''stop''" stays, and so do quotes that differ.
// A lone quote is kept as well: one character cannot be both the opening and the closing quote.
TEST(StripQuotes, RemovesOnePairOnly)
{
    QString s = QStringLiteral("''stop''");
    StripQuotes(s);
    EXPECT_EQ(s, QStringLiteral("'stop'"));
    s = QStringLiteral("\"x'");
    StripQuotes(s);
    EXPECT_EQ(s, QStringLiteral("\"x'"));
    s = QStringLiteral("\"");
    StripQuotes(s);
    EXPECT_EQ(s, QStringLiteral("\""));
}

} // namespace
