/*
 * Pins down how track titles and file names are built from macro texts: "%" macros filled from
 * tags, clock, show name and weather, and "?" macros filled from dates, weather and matching
 * files. Most checks are table rows that pair a text with its exact result, and the moment is
 * handed in, so results do not hang on the real clock. The batch tests instead compare two ways of
 * making the same title. The further-variables handler, the show name and the default locale
 * outlast a test, so tests that set them reset them at the end. Settings act through a live
 * TTestSettings object that is never passed to a call.
 */
#include "playback/titlemacros.h"

#include "core/datafolder.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Five past one in the afternoon, not twelve. Hour 13 tells the 24-hour clock from the 12-hour
// one, and the one-digit month, day, minute and second show whether a macro pads with a zero.
const QDateTime kNoon(QDate(2024, 5, 1), QTime(13, 5, 9));

// Builds on Empty(), so a test sets just the fields it cares about. The fixed path gives the file
// name macros something to show: "file.mp3" with its extension, "file" without.
TPlaylistEntry Tagged(const char *artist, const char *title)
{
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.Artist = QString::fromUtf8(artist);
    e.Title = QString::fromUtf8(title);
    e.Filename = QStringLiteral("/music/file.mp3");
    return e;
}

// ---- title macros: format and tags -> title --------------------------------------------

struct TitleCase
{
    const char *format;
    const char *artist;
    const char *title;
    const char *expected;
    // Defaults to 0, so rows without escaping can leave it out.
    int flags = 0;
};

// The plain TEST cases below use the same suite name. They do not clash, because the table's tests
// are registered with the prefix "Table/".
class TitleMacros : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(TitleMacros, Expand)
{
    const TitleCase &c = GetParam();
    TPlaylistEntry e = Tagged(c.artist, c.title);
    e.Album = QStringLiteral("Album");
    e.AlbumArtist = QStringLiteral("Various");
    // The blanks are deliberate: the table expects "(1999)", so the year has to be trimmed on its
    // way into the title.
    e.Year = QStringLiteral(" 1999 ");
    // Milliseconds: 215000 is 215 s, or 3 * 60 + 35, which gives "215" for %seconds and "03:35"
    // for %len.
    e.Duration = 215000;
    // The array counts from 0 and the macros from 1, so index 2 is %user3.
    e.VcField[2] = QStringLiteral("third");
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QString::fromUtf8(c.format), e, c.flags, kNoon), QString::fromUtf8(c.expected))
        << c.format;
}

// Where one macro name begins another, the longer one has to win: "%filename%filename_ext" gives
// "file" and then "file.mp3", not "filefile_ext". The same holds for %album and %albumartist.
// %ampm changes the hour elsewhere in the format: at 13:05 "%hh:%nn" becomes "01:05" beside it and
// stays "13:05" without it.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleMacros,
    ::testing::Values(
        TitleCase{"%artist - %title", "Band", "Song", "Band - Song"},
        TitleCase{"%albumartist / %album (%year)", "Band", "Song", "Various / Album (1999)"},
        TitleCase{"%len %seconds", "Band", "Song", "03:35 215"},
        TitleCase{"%filename_ext|%filename|%path", "a", "b", "file.mp3|file|/music/file.mp3"},
        TitleCase{"%user3", "a", "b", "third"},
        TitleCase{"%filename%filename_ext %album%albumartist", "a", "b", "filefile.mp3 AlbumVarious"},
        TitleCase{"no macros", "a", "b", "no macros"},
        TitleCase{"%Title", "Band", "Song", "%Title"}, // macros are case-sensitive
        // A value is never expanded again: tags that look like macros stay as they are.
        TitleCase{"%artist (%year)", "%year", "x", "%year (1999)"},
        TitleCase{"%title", "x", "Live at %hh:%nn %title", "Live at %hh:%nn %title"},
        TitleCase{"%artist", "100%d", "x", "100%d"},
        // Date and time of the station clock.
        TitleCase{"%yyyy-%mm-%dd %hh:%nn:%ss", "a", "b", "2024-05-01 13:05:09"},
        TitleCase{"%yy %m %d %h %hp", "a", "b", "24 5 1 13 1"},
        TitleCase{"%hh:%nn %ampm", "a", "b", "01:05 PM"},
        // In the default format "%humidity" is the hour followed by "umidity".
        TitleCase{"%temp %humidity", "a", "b", "%temp 13umidity"},
        // Escaped values are URL form encoded; the rest of the format is not.
        TitleCase{"%artist & %title", "AC/DC & Co", "Hells Bells", "AC%2FDC+%26+Co & Hells+Bells", tfEscapeValues},
        // HTML-escaped values for pages; the format's own markup stays.
        TitleCase{"<b>%artist</b> %title", "Tom & <Jerry>", "%artist", "<b>Tom &amp; &lt;Jerry&gt;</b> %artist",
                  tfEscapeHTML}));

TEST(TitleMacros, Length)
{
    // 3725000 ms is 3600 + 120 + 5 seconds. From one hour on, the hour comes first without a
    // leading zero; below that, minutes take two digits, as in "01:05".
    EXPECT_EQ(vc::FormatTitleLength(3725000), QStringLiteral("1:02:05"));
    EXPECT_EQ(vc::FormatTitleLength(65000), QStringLiteral("01:05"));
    // A length of zero shows en dashes in place of digits, not "00:00".
    EXPECT_EQ(vc::FormatTitleLength(0), QStringLiteral("\u2013\u2013:\u2013\u2013"));
}

TEST(TitleMacros, TwelveHourClockOnlyWithAmPm)
{
    const TPlaylistEntry e = Tagged("a", "b");
    // The hour is 0 here, which the 12-hour clock has to write as 12 AM. The check without %ampm
    // keeps "00".
    const QDateTime halfPastMidnight(QDate(2024, 5, 1), QTime(0, 30));
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%hh:%nn %ampm"), e, 0, halfPastMidnight),
              QStringLiteral("12:30 AM"));
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%hh:%nn"), e, 0, halfPastMidnight), QStringLiteral("00:30"));
    // The other edge of the 12-hour clock: 12:00 is already PM, and its hour stays 12 rather than
    // turning into 0.
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0));
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%h %ampm"), e, 0, noon), QStringLiteral("12 PM"));
}

TEST(TitleMacros, FurtherVariablesSeeTheFormatOnly)
{
    // The handler gets the text as const, so it works on a copy. It passes its value through the
    // given escape function, which is how the value follows the flags of the current call.
    SetTitleVariablesHandler([](const QString &text, const TTitleEscapeFunc &escape) {
        QString r = text;
        return r.replace(QStringLiteral("%elapsed"), escape(QStringLiteral("1 min")));
    });
    // The artist tag holds the handler's own macro. It has to come out unchanged, which shows that
    // the handler sees the format before the tags are put in.
    const TPlaylistEntry e = Tagged("%elapsed", "Song");
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%artist %elapsed"), e, 0, kNoon),
              QStringLiteral("%elapsed 1 min"));
    // With tfEscapeValues the handler's escape function form-encodes, so the blank in "1 min"
    // becomes "+".
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%elapsed"), e, tfEscapeValues, kNoon), QStringLiteral("1+min"));
    // An empty handler switches the further variables off again; otherwise this lambda would keep
    // changing titles in later tests.
    SetTitleVariablesHandler({});
}

TEST(TitleMacros, DateMacrosAFurtherVariableWritesAreExpanded)
{
    // Only macros a text names are made: what a further variable puts into the format counts.
    SetTitleVariablesHandler([](const QString &text, const TTitleEscapeFunc &) {
        // "%clock" becomes "%hh:%nn", which must then become "13:05". That works only if the
        // search for date macros looks at the handler's result and not at the original format.
        QString r = text;
        return r.replace(QStringLiteral("%clock"), QStringLiteral("%hh:%nn"));
    });
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%title at %clock"), Tagged("a", "Song"), 0, kNoon),
              QStringLiteral("Song at 13:05"));
    SetTitleVariablesHandler({});
}

TEST(TitleMacros, ShowNameAndListeners)
{
    TTestSettings settings;
    settings.Listeners = 42;
    // The show name looks like it holds a macro, but it is a value like the tags, so "%artist"
    // inside it has to survive.
    SetShowName(QStringLiteral("Morning %artist"));
    EXPECT_EQ(vc::ExpandTitleMacrosAt(QStringLiteral("%showname/%listeners"), Tagged("a", "b"), 0, kNoon),
              QStringLiteral("Morning %artist/42"));
    // The name is global, so it is cleared for the tests that follow.
    SetShowName(QString());
}

// ---- display titles -----------------------------------------------------------------------

struct DisplayCase
{
    // Not necessarily a path: rows also hold stream addresses and special entries such as
    // "tts=..." or "saytime=1".
    const char *filename;
    const char *artist;
    const char *title;
    const char *expected;
};

class DisplayTitle : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(DisplayTitle, DefaultFormat)
{
    TTestSettings settings;
    // Needed for the stream row, which expects an address. With Hide on, the title could be a
    // fixed text instead.
    settings.Hide = false;
    const DisplayCase &c = GetParam();
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.Filename = QString::fromUtf8(c.filename);
    e.Artist = QString::fromUtf8(c.artist);
    e.Title = QString::fromUtf8(c.title);
    // The empty format together with false selects the default format; the custom format cases
    // pass their own text and true.
    EXPECT_EQ(vc::FormatTrackTitleAt(e, QString(), false, kNoon), QString::fromUtf8(c.expected)) << c.filename;
}

// The file name stands in only when both tags are empty: "x.mp3" with the artist "Band" gives
// "Band", not "x". A missing half also takes the " - " with it, so no loose separator is left.
// Special entries get a fixed or shortened text, and a stream address loses its user name and
// password.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTitle,
    ::testing::Values(DisplayCase{"/music/Band - Song.mp3", "", "", "Band - Song"},
                      DisplayCase{"/music/x.mp3", "Band", "", "Band"},
                      DisplayCase{"/music/Jingle.mp3", "", "", "Jingle"},
                      DisplayCase{"/music/x.mp3", "", "Song", "Song"},
                      DisplayCase{"Intro talk.comment", "", "", "Intro talk"},
                      DisplayCase{"Hour 9.hourmarker", "", "", "Hour 9"},
                      DisplayCase{"container=a.mp3|b.mp3", "", "", "(Container)"},
                      DisplayCase{"tts=Hello world", "", "", "(TTS) Hello world"},
                      DisplayCase{"saytime=1", "", "", "Time Announcement"},
                      DisplayCase{"teaser=a|b|c|F|1|x|2|R|0", "", "", "Teaser"},
                      DisplayCase{"http://user:pw@radio.example/live", "", "", "http://radio.example/live"}));

TEST(DisplayTitle, StreamsHiddenByTheProfileInCustomFormats)
{
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.Filename = QStringLiteral("http://user:pw@radio.example/live");
    {
        // The block ends the life of this object before the last check, which has to run with no
        // settings in place. The two fixed texts differ in brackets and capitals, so a mix-up of
        // the two situations would show.
        TTestSettings settings;
        settings.Hide = true;
        EXPECT_EQ(vc::FormatTrackTitleAt(e, QStringLiteral("%title"), true, kNoon), QStringLiteral("Network Stream"));
        // Changed on the live object: the next call has to follow the new value, not one kept from
        // the call before.
        settings.Hide = false;
        EXPECT_EQ(vc::FormatTrackTitleAt(e, QStringLiteral("%title"), true, kNoon),
                  QStringLiteral("http://radio.example/live"));
    }
    // Before the settings are read an address is never shown.
    EXPECT_EQ(vc::FormatTrackTitleAt(e, QStringLiteral("%title"), true, kNoon), QStringLiteral("(Network stream)"));
}

// ---- many titles at one moment ------------------------------------------------------------

// The formatter a playlist uses for a batch gives, for every entry, what FormatTrackTitleAt
// gives at the same moment: one format per case, every entry, with and without further
// variables.
class BatchTitles : public ::testing::TestWithParam<const char *>
{
protected:
    // Tags default to empty, so most entries make the formatter work from the file name.
    static TPlaylistEntry Entry(const char *AFilename, const char *AArtist = "", const char *ATitle = "")
    {
        TPlaylistEntry e = TPlaylistEntry::Empty();
        e.Filename = QString::fromUtf8(AFilename);
        e.Artist = QString::fromUtf8(AArtist);
        e.Title = QString::fromUtf8(ATitle);
        return e;
    }
    static QList<TPlaylistEntry> Entries()
    {
        // The mix covers underscores, percent signs, double blanks, names without an extension or
        // without text, Windows paths, several scripts, streams and special entries. The adjoining
        // "" inside one name ends a hex escape: without it the following "d" would be read as
        // another hex digit.
        QList<TPlaylistEntry> r = {
            Entry("/music/Band - Song.mp3"),
            Entry("/music/Band_-_Song_Name.flac"),
            Entry("/music/Only%20Title.mp3"),
            Entry("/m/Double  Space - x.mp3"),
            Entry("/m/no-ext"),
            Entry("/m/-.mp3"), // neither artist nor title in the name
            Entry("/m/ .mp3"),
            Entry("C:\\Music\\Win - Path.mp3"),
            Entry("relative/dir/Name.wav"),
            Entry("/m/\xC3\x9Cn\xC3\xAF c\xC3\xB6""d\xC3\xA9 \xE2\x80\x93 \xCE\x95\xCE\xBB\xCE\xBB.mp3"),
            Entry("/m/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0.mp3"),
            Entry("/m/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mp3"),
            Entry("/music/x.mp3", "Band", ""),
            Entry("/music/x.mp3", "", "Song"),
            Entry("/music/x.mp3", " Band ", " Song "),
            Entry("/music/x.mp3", "%year", "%hh %title"),
            Entry("http://user:pw@radio.example/live"),
            Entry("https://radio.example/live", "", "Now Playing"),
            Entry("pause 5"),
            Entry("line.in"),
            Entry("Intro talk.comment"),
            Entry("Hour 9.HOURMARKER"),
            Entry("container=a.mp3|b.mp3"),
            Entry("tts=Hello ?hh world"),
            Entry("saytime=1"),
            Entry("teaser=a|b|c|F|1|x|2|R|0"),
            Entry("*1"),
            Entry(""),
        };
        // The name in the path differs from the tags, so a title taken from the wrong source by
        // one of the two ways does not pass unnoticed.
        TPlaylistEntry full = Entry("/music/Full - Tags.mp3", "Artist", "Title");
        full.Album = QStringLiteral("Album");
        full.AlbumArtist = QStringLiteral("Various");
        full.Year = QStringLiteral(" 1999 ");
        // Above one hour, so %len takes its longer form, "1:02:05".
        full.Duration = 3725000;
        full.Rating = 7;
        full.PlayCount = 12;
        full.BPM = QStringLiteral("128");
        full.Comment = QStringLiteral("c");
        full.Genre = QStringLiteral("g");
        // The first field and the fifth, read by the format with %user1 and %user5.
        full.VcField[0] = QStringLiteral("u1");
        full.VcField[4] = QStringLiteral("u5");
        r.append(full);
        TPlaylistEntry nul = Entry("/music/x.mp3", "Band");
        nul.Title = QStringLiteral("Song") + QChar(0) + QStringLiteral("junk"); // a tag cut at its NUL
        r.append(nul);
        TPlaylistEntry unloaded = Entry("/music/Band - Song.mp3");
        unloaded.Duration = -1; // as a new playlist item holds it
        r.append(unloaded);
        return r;
    }
};

// No expected texts are written down here. The batch formatter is measured against
// FormatTrackTitleAt, whose own results the tables above fix.
TEST_P(BatchTitles, SameAsOneAtATime)
{
    TTestSettings settings;
    settings.Hide = false;
    settings.Listeners = 5;
    // The format under test goes in as the profile's default, because both ways of making the
    // title are called without a format of their own.
    settings.Format = QString::fromUtf8(GetParam());
    SetShowName(QStringLiteral("Morning"));
    // The handlers stand for different effects on the format: none at all, a copy without changes,
    // new date macros written into it, and a changed separator between artist and title. The last
    // two show only with formats that contain "%clock" or " - ".
    const QList<std::pair<const char *, TTitleVariablesHandler>> handlers = {
        {"none", {}},
        {"unchanged", [](const QString &AText, const TTitleEscapeFunc &) { return AText; }},
        {"clock", [](const QString &AText, const TTitleEscapeFunc &) {
             QString r = AText;
             return r.replace(QStringLiteral("%clock"), QStringLiteral("%hh:%nn"));
         }},
        {"dash", [](const QString &AText, const TTitleEscapeFunc &AEscape) {
             QString r = AText;
             return r.replace(QStringLiteral(" - "), AEscape(QStringLiteral(" / ")));
         }},
    };
    // An afternoon, half past midnight and the minute after noon cover the branches of the 12-hour
    // clock. The last moment also changes every date part.
    const QDateTime moments[] = {kNoon, QDateTime(QDate(2024, 5, 1), QTime(0, 30)),
                                 QDateTime(QDate(1999, 12, 31), QTime(12, 0, 59))};
    const QList<TPlaylistEntry> entries = Entries();
    for (const auto &[name, handler] : handlers) {
        // Set before the formatter is built, so that both ways work with the same handler from the
        // start.
        SetTitleVariablesHandler(handler);
        for (const QDateTime &at : moments) {
            // One formatter serves the whole list, so anything wrongly carried over from one entry
            // would show up in the title of the next.
            const vc::TTrackTitleFormatter titles(at);
            for (const TPlaylistEntry &e : entries)
                EXPECT_EQ(titles.Title(e), vc::FormatTrackTitleAt(e, QString(), false, at))
                    << "handler " << name << ", " << e.Filename.toStdString() << " at "
                    << at.toString(Qt::ISODate).toStdString();
        }
    }
    // The checks in the loops use EXPECT, which does not leave the test, so these resets are
    // reached even after a mismatch.
    SetTitleVariablesHandler({});
    SetShowName(QString());
}

// Besides common formats, these are hard to split: macros without a gap, doubled percent signs,
// unknown names, a lone "%" at the end, an empty format and separators at the edges. A new row
// needs no expected text.
INSTANTIATE_TEST_SUITE_P(
    Formats, BatchTitles,
    ::testing::Values("%artist - %title", "", "no macros", "%albumartist|%album|%year|%len|%seconds",
                      "%rating %playcount %bpm %comment%genre%lyrics%composer%publisher%copyright",
                      "%filename_ext %filename %path", "%title %yyyy-%mm-%dd %hh:%nn:%ss %ampm",
                      "%yy%m%d%h%hp", "%am%artistpm %h", "%%artist%%title%%", "%showname %listeners %user1 %user5",
                      "%Title %ARTIST %unknown %", "  - %artist -  ", "%title at %clock", "%artist%yyyy%title"));

// ---- date macros ----------------------------------------------------------------------------

struct DateCase
{
    const char *text;
    // Kept per row, because the offsets matter most near the end or start of a month.
    QDateTime at;
    const char *expected;
};

class DateMacros : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateMacros, Expand)
{
    const DateCase &c = GetParam();
    // The true lets "?noeval" take effect; the false leaves the preload time out, so the row's
    // moment is used as it is.
    EXPECT_EQ(vc::ExpandDateMacrosAt(QString::fromUtf8(c.text), true, false, c.at), QString::fromUtf8(c.expected))
        << c.text;
}

// The last day of a long month, so that adding a month lands on a day that does not exist. It is
// also a Sunday, which the day-of-week test relies on.
const QDateTime kMarch31(QDate(2024, 3, 31), QTime(7, 5));
// 2024 is a leap year, so one day back from here is 29 February.
const QDateTime kMarch1(QDate(2024, 3, 1), QTime(23, 59));

// An offset disappears from the text and moves the date for macros standing before it: 31 March
// "?+1m" gives 30 April, as April has no 31st. Several offsets add up: "?-1y?+13m" goes to March
// 2023 and then to April 2024, where the first alone would give 2023 and the second alone 2025. An
// offset with an unknown unit or none is removed without effect. Unlike title macros, these names
// ignore case.
INSTANTIATE_TEST_SUITE_P(
    Table, DateMacros,
    ::testing::Values(DateCase{"news-?yyyy-?mm-?dd?+1m.mp3", kMarch31, "news-2024-04-30.mp3"},
                      DateCase{"?yyyy-?mm-?dd?-1d", kMarch1, "2024-02-29"},
                      DateCase{"?hh?+2x", kMarch31, "07"},
                      DateCase{"?YYYY/?Yy ?HH:?NN ?hp", kMarch31, "2024/24 07:05 7"},
                      DateCase{"?hh:?nn?+90n", kMarch31, "08:35"},
                      DateCase{"?yyyy?-1y?+13m", kMarch31, "2024"},
                      DateCase{"?dd?+1d?+1d", kMarch31, "02"},
                      DateCase{"?wk", kMarch31, "13"},
                      DateCase{"end?+5", kMarch31, "end"},
                      DateCase{"?noevalshow-?yyyy.mp3", kMarch31, "show-?yyyy.mp3"}));

TEST(DateMacros, NoEvalOnlyWhenAllowed)
{
    // When not allowed, "?noeval" is ordinary text: it stays, and the date behind it is filled in.
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?noeval?yyyy"), false, false, kMarch31),
              QStringLiteral("?noeval2024"));
}

TEST(DateMacros, PreloadTimeShowsTheStart)
{
    TTestSettings settings; // preload on, 5000 ms before the start
    // Two seconds before the new year. Adding the 5 seconds of preload gives 00:00:03 on 1 January
    // 2025, so year, hour and minute all change; without the preload flag they stay.
    const QDateTime at(QDate(2024, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?yyyy ?hh:?nn"), false, true, at), QStringLiteral("2025 00:00"));
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?yyyy ?hh:?nn"), false, false, at), QStringLiteral("2024 23:59"));
}

TEST(DateMacros, DayOfWeekFollowsTheLocalesFirstDay)
{
    // A default-constructed QLocale takes on the current default, which is put back at the end
    // because it applies to the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // Monday first
    // 31 March 2024 is a Sunday: the seventh day when the week starts on Monday, and the first,
    // "01", when it starts on Sunday.
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?dw ?wd"), false, false, kMarch31), QStringLiteral("07 07"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // Sunday first
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?dw"), false, false, kMarch31), QStringLiteral("01"));
    QLocale::setDefault(saved);
}

TEST(DateMacros, TrimZ)
{
    EXPECT_EQ(TrimZ(QStringLiteral(" \tabc \n")), QStringLiteral("abc"));
    // The text ends at the first NUL, and the blank in front is still trimmed.
    EXPECT_EQ(TrimZ(QStringLiteral(" ab") + QChar(0) + QStringLiteral("cd")), QStringLiteral("ab"));
}

// ---- files: "?any" and weather --------------------------------------------------------------

class MacroFiles : public ::testing::Test
{
protected:
    // Points the data folder at a fresh directory before each test, so no weather file is left
    // over from another. "Temp" is made here because the tests write weather.ini into it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        vc::SetupDataFolder(dir.path(), {});
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Temp")));
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/news")));
    }
    QString Path(const QString &rel) const { return dir.path() + u'/' + rel; }
    // A failed ASSERT leaves only this helper; the calling test records the failure and carries
    // on.
    void Touch(const QString &rel) { ASSERT_TRUE(vctest::writeFile(Path(rel), "x")); }

    // Removes the directory and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(MacroFiles, AnyMatchesWholeNamesInSortedOrder)
{
    // Written before "news_a", so returning the files in the order of their creation would give
    // the wrong one.
    Touch(QStringLiteral("news/news_b.mp3"));
    Touch(QStringLiteral("news/news_a.mp3"));
    Touch(QStringLiteral("news/a_news_c.mp3")); // would match a search anywhere in the name
    // "news_0.mp3" sorts ahead of "news_a.mp3" and would be picked if folders counted.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("news/news_0.mp3")))); // a folder is no match
    EXPECT_EQ(ResolveAnyMacro(Path(QStringLiteral("news/news_?any.mp3"))), Path(QStringLiteral("news/news_a.mp3")));
    EXPECT_EQ(ResolveAnyMacro(Path(QStringLiteral("news/news_?ANY.mp3"))), Path(QStringLiteral("news/news_a.mp3")));
    // Without a match the macro is simply dropped, and the result names a file that need not
    // exist.
    EXPECT_EQ(ResolveAnyMacro(Path(QStringLiteral("news/none_?any.mp3"))), Path(QStringLiteral("news/none_.mp3")));
}

TEST_F(MacroFiles, AnyTakesTheRestOfTheNameLiterally)
{
    // Would match "a.b?any" if the dot stood for any character. The expected "a.b.mp3" is the
    // result for no match.
    Touch(QStringLiteral("news/aXb1.mp3"));
    Touch(QStringLiteral("news/(1).mp3"));
    // "." is a dot and "(" a bracket, not pattern syntax.
    EXPECT_EQ(ResolveAnyMacro(Path(QStringLiteral("news/a.b?any.mp3"))), Path(QStringLiteral("news/a.b.mp3")));
    EXPECT_EQ(ResolveAnyMacro(Path(QStringLiteral("news/(?any).mp3"))), Path(QStringLiteral("news/(1).mp3")));
    // Through the date macros, after the date is in the name.
    Touch(QStringLiteral("news/2024-03-31_0700.mp3"));
    // The date parts have to be filled in first: only then does the name begin with "2024-03-31_",
    // and "?any" can find "0700".
    EXPECT_EQ(vc::ExpandDateMacrosAt(Path(QStringLiteral("news/?yyyy-?mm-?dd_?any.mp3")), false, false, kMarch31),
              Path(QStringLiteral("news/2024-03-31_0700.mp3")));
}

TEST_F(MacroFiles, Weather)
{
    // No weather file exists yet, so the macro stays as written. The later calls find the new
    // file, so its absence must not be remembered.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?temp°C"), u'?'), QStringLiteral("?temp°C"));
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("Temp/weather.ini")),
                                  "?temp=21\r\n?TEMP_F=70\r\n?humidity=40\r\n?weather_text=Sunny ?yyyy\r\n"));
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?temp°C"), u'?'), QStringLiteral("21°C"));
    // The file spells this name in capitals and the text does not; the value is found all the
    // same.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?temp_f°F"), u'?'), QStringLiteral("70°F"));
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?temp and ?TEMP"), u'?'), QStringLiteral("21 and 21"));
    // On its own the macro in capitals stays, although beside a lower case "?temp" in the same
    // text it is replaced too.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?TEMP only"), u'?'), QStringLiteral("?TEMP only"));
    // The second argument picks the character that starts a macro. The names in the file keep
    // their "?" either way.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("%temp ?temp"), u'%'), QStringLiteral("21 ?temp"));
    // Once the file exists, a macro it has no value for becomes empty instead of staying in the
    // text.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?wind_name"), u'?'), QString());
    // A weather text is a value: the date macros do not touch it.
    EXPECT_EQ(vc::ExpandDateMacrosAt(QStringLiteral("?weather_text ?yyyy"), false, false, kMarch31),
              QStringLiteral("Sunny ?yyyy 2024"));
    // A stream title (custom format) has weather; the default format has not.
    TTestSettings settings;
    EXPECT_EQ(vc::FormatTrackTitleAt(Tagged("a", "b"), QStringLiteral("%artist %temp"), true, kMarch31),
              QStringLiteral("a 21"));
    EXPECT_EQ(vc::FormatTrackTitleAt(Tagged("a", "b"), QStringLiteral("%artist %temp"), false, kMarch31),
              QStringLiteral("a %temp"));
    // The unit has to be set before InitWeatherTemplate, which builds the text that
    // GetWeatherTemplate hands out.
    settings.Unit = 0;
    InitWeatherTemplate(false);
    // With false the values are filled in. The file has no wind speed, so "?wind_speed_m" becomes
    // empty and only the unit "m/s" is left; with true the macros stay in the text.
    EXPECT_EQ(GetWeatherTemplate(), QStringLiteral("21°C 40% m/s"));
    InitWeatherTemplate(true);
    EXPECT_EQ(GetWeatherTemplate(), QStringLiteral("?temp°C ?humidity% ?wind_speed_mm/s"));
    EXPECT_EQ(GetWeatherFileName(1), Path(QStringLiteral("Temp/weather-tomorrow.txt")));
    // A number without a weather file gives an empty name.
    EXPECT_EQ(GetWeatherFileName(3), QString());
}

// Weather values are values like the tags: encoded for a request, escaped for a page.
TEST_F(MacroFiles, WeatherValuesAreEscapedAsTheOtherValues)
{
    // The value itself contains "=", so a line has to be split at the first one only. "&", "?" and
    // "<" are there to tell the two kinds of escaping apart.
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("Temp/weather.ini")),
                                  "?temp=-3\r\n?weather_text=Rain & wind=5?x <b>\r\n"));
    const struct
    {
        // Weather needs tfWeather: the last row asks only for escaping and keeps its macro. In the
        // other rows the format's own "&w=" and "<p>" stay as they are while the same characters
        // inside the value are escaped.
        int Flags;
        const char *Format, *Expanded;
    } cases[] = {
        {tfWeather, "%weather_text", "Rain & wind=5?x <b>"},
        {tfWeather | tfEscapeValues, "t=%temp&w=%weather_text", "t=-3&w=Rain+%26+wind%3D5%3Fx+%3Cb%3E"},
        {tfWeather | tfEscapeHTML, "<p>%weather_text</p>", "<p>Rain &amp; wind=5?x &lt;b&gt;</p>"},
        {tfEscapeValues, "%weather_text", "%weather_text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::ExpandTitleMacrosAt(QString::fromUtf8(c.Format), Tagged("a", "b"), c.Flags, kMarch31),
                  QString::fromUtf8(c.Expanded))
            << c.Format << " " << c.Flags;
}

} // namespace
