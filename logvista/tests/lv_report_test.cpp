// The reports over the daily play reports: what is read, kept, timed, counted and shown.
#include "logvista/lv_report.h"
#include "logvista/lv_settings.h"
#include "logvista/tests/lv_testutil.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vc::lv;
using lvtest::TPlay;

namespace {

// Two days in a row over a month's end, so a period from D31 to D01 crosses midnight, a month and
// two day files.
const QDate D31(2024, 1, 31);
const QDate D01(2024, 2, 1);
QTime T(int h, int m, int s = 0) { return QTime(h, m, s); }

// The default hours 0 to 23 keep whole days. The order of Fields fixes the columns: file name is
// column 0 and length column 1, which Lengths relies on.
TReportRequest ListRequest(const QString &AFolder, QDate AFirst, QDate ALast, int AStartHour = 0, int AEndHour = 23)
{
    TReportRequest r;
    r.Folder = AFolder;
    r.FirstDay = AFirst;
    r.LastDay = ALast;
    r.StartHour = AStartHour;
    r.EndHour = AEndHour;
    r.ListReport = true;
    r.Fields = {12, 7}; // file name, length
    return r;
}

// "file=length" of every row, in order.
QStringList Lengths(const TReport &ARep)
{
    // Value takes the column's position in the request, not the field's number, so this helper
    // suits only requests that start with file name and length.
    QStringList out;
    for (size_t i = 0; i < ARep.Rows.size(); ++i)
        out << ARep.Value(i, 0) + u'=' + ARep.Value(i, 1);
    return out;
}

// Expected holds every row in order, so a play that should have been left out fails the case just
// as a wrong length does.
struct TCase
{
    const char *Name;
    std::vector<TPlay> Plays;
    QDate First, Last;
    int StartHour, EndHour;
    QStringList Expected;
};

class PlayedTimes : public ::testing::TestWithParam<bool>
{
};

// Each case under a 24-hour locale with "hh:nn:ss" and a 12-hour locale with AM/PM.
TEST_P(PlayedTimes, EdgeCasesOfTheDailyFiles)
{
    // The one flag picks both the locale and the time format WritePlays uses. The locale stays set
    // to the end of the test, so writing and reading both happen under it.
    const bool h24 = GetParam();
    lvtest::TLocaleScope loc(h24 ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates));
    const int m4 = 240000, m3 = 180000, m6 = 360000;
    // Lengths are in milliseconds. In the first case A lasts 4:00 but B starts after 3:30, so A
    // counts 03:30; the last play has nothing after it and keeps its full length. In the cart case
    // A's 6:00 is cut to 05:00 by B, not to 01:00 by the jingle. In the midnight case 23:00:00 and
    // 0:59:59 are in while 22:59:59 and 1:00:00 are out, and C, being outside the period, doesn't
    // cut B to one second. Where no length is known, dashes are shown.
    const std::vector<TCase> cases = {
        {"next play cuts a longer track",
         {{D31, T(10, 0), "A", "/m/a.mp3", m4}, {D31, T(10, 3, 30), "B", "/m/b.mp3", m3}, {D31, T(10, 8, 30), "C", "/m/c.mp3", m3}},
         D31, D31, 0, 23, {"/m/a.mp3=03:30", "/m/b.mp3=03:00", "/m/c.mp3=03:00"}},
        {"cart play between does not shorten",
         {{D31, T(10, 0), "A", "/m/a.mp3", m6}, {D31, T(10, 1), "[Cart] Jingle", "/j/j.mp3", 5000},
          {D31, T(10, 5), "B", "/m/b.mp3", m3}},
         D31, D31, 0, 23, {"/m/a.mp3=05:00", "/j/j.mp3=00:05", "/m/b.mp3=03:00"}},
        {"skipped play is in no report",
         {{D31, T(9, 0), "A", "/m/a.mp3", m3}, {D31, T(9, 1), "S", "/m/s.mp3", m3, true}},
         D31, D31, 0, 23, {"/m/a.mp3=03:00"}}, // nor is it the next play
        {"period over midnight counts both hours whole",
         {{D31, T(22, 59, 59), "X", "/m/x.mp3", m3}, {D31, T(23, 0), "A", "/m/a.mp3", m3},
          {D01, T(0, 59, 59), "B", "/m/b.mp3", m3}, {D01, T(1, 0), "C", "/m/c.mp3", m3}},
         D31, D01, 23, 0, {"/m/a.mp3=03:00", "/m/b.mp3=03:00"}},
        {"lines without element and non-play lines",
         {{D31, T(8, 0), "Started", "", 0, false, "", "system"}, {D31, T(8, 1), "Stream", "http://s/x", 0},
          {D31, T(8, 2), "Error", "/m/e.mp3", 0, false, "", "error"}, {D31, T(8, 4), "A", "/m/a.mp3", m3}},
         D31, D31, 0, 23, {"http://s/x=\u2013\u2013:\u2013\u2013", "/m/a.mp3=03:00"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh folder for each case: the cases share dates, so their plays would otherwise end
        // up in the same day files.
        QTemporaryDir dir;
        lvtest::WritePlays(dir.path(), c.Plays, h24);
        const TReport rep = BuildReport(ListRequest(dir.path(), c.First, c.Last, c.StartHour, c.EndHour), {});
        EXPECT_EQ(Lengths(rep), c.Expected);
        // Rows missing from the report were left out on purpose and not because their lines could
        // not be read.
        EXPECT_EQ(rep.Unreadable, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, PlayedTimes, ::testing::Values(true, false));

TEST(ReportFiles, AreTakenInDateOrderWhateverTheyWereWrittenIn)
{
    QTemporaryDir dir;
    // Later day first on disk; a file named otherwise and one outside the period too.
    lvtest::WritePlays(dir.path(), {{D01, T(0, 0, 30), "B", "/m/b.mp3", 180000}});
    // A starts at 23:58:00 and B at 0:00:30 the next day, so A's 3:00 is cut to 02:30. That only
    // works if the files are read in date order and the cut reaches from one file into the next.
    lvtest::WritePlays(dir.path(), {{D31, T(23, 58), "A", "/m/a.mp3", 180000}});
    lvtest::WritePlays(dir.path(), {{QDate(2024, 2, 2), T(0, 0), "C", "/m/c.mp3", 180000}});
    // The line has the shape of a play, but the file's name is no date, so it must not turn up as
    // another row.
    ASSERT_TRUE(vctest::writeFile(dir.filePath("notes.csv"), "\"10:00:00\";;\"Z\";\"/m/z.mp3\"\r\n"));
    const TReport rep = BuildReport(ListRequest(dir.path(), D31, D01), {});
    EXPECT_EQ(Lengths(rep), QStringList({"/m/a.mp3=02:30", "/m/b.mp3=03:00"}));
}

// Another program's file: UTF-16 with BOM from Python, one line with a time nobody can read.
TEST(ReportFiles, PythonUtf16AndAnUnreadableTime)
{
    QTemporaryDir dir;
    const QString script = QStringLiteral(
        "import sys\n"
        "lines=['\"10:00:00\";;\"Caf\\u00e9 \\u266b\";\"/m/a.mp3\";\"<TRACK TITLE=\"\"Caf\\u00e9\"\" DURATION=\"\"04:00\"\" "
        "ARTIST=\"\"X &amp; Y\"\" LISTENERS=\"\"12\"\" F2=\"\"two\"\" />\"',\n"
        "       'garbage;;\"Lost\";\"/m/lost.mp3\"',\n"
        "       '\"10:02:00\";;\"B\";\"/m/b.mp3\"']\n"
        "open(sys.argv[1],'w',encoding='utf-16',newline='').write('\\r\\n'.join(lines)+'\\r\\n')\n");
    ASSERT_EQ(vctest::runProgram("python3", {"-c", script, dir.filePath("2024-01-31.csv")}), 0);
    TReportRequest r = ListRequest(dir.path(), D31, D31);
    // Title, artist, file name, length, listeners and, as -2, the second custom field. Its value
    // comes from F2 in the element and its heading from CustomNames.
    r.Fields = {0, 1, 12, 7, 11, -2};
    r.CustomNames = {"One", "Two"};
    const TReport rep = BuildReport(r, {});
    ASSERT_EQ(rep.Rows.size(), 2u);
    // The garbage line is counted here but gives no row.
    EXPECT_EQ(rep.Unreadable, 1);
    EXPECT_EQ(rep.Value(0, 0), QString::fromUtf8("Café"));
    EXPECT_EQ(rep.Value(0, 1), "X & Y");
    // The element says 04:00, but the next readable play starts two minutes later.
    EXPECT_EQ(rep.Value(0, 3), "02:00");
    EXPECT_EQ(rep.Value(0, 4), "12");
    EXPECT_EQ(rep.Value(0, 5), "two");
    EXPECT_EQ(rep.Columns[5].Field.Caption, "Two");
    // No element: the displayed title stands in for the missing tags.
    EXPECT_EQ(rep.Value(1, 0), "B");
}

TEST(PlayCounts, ListAndPlaycountReportsCountExactNames)
{
    QTemporaryDir dir;
    // Three plays of a.mp3, one of b.mp3 and one of A.mp3. The last differs from the first only in
    // case and has to be counted on its own.
    lvtest::WritePlays(dir.path(), {{D31, T(9, 0), "A", "/m/a.mp3", 60000},
                                    {D31, T(9, 1), "B", "/m/b.mp3", 60000},
                                    {D31, T(9, 2), "A", "/m/a.mp3", 60000},
                                    {D31, T(9, 3), "A2", "/m/A.mp3", 60000},
                                    {D31, T(9, 4), "A", "/m/a.mp3", 60000}});
    TReportRequest r = ListRequest(dir.path(), D31, D31);
    r.Fields = {12, 6, 13};
    TReport list = BuildReport(r, {});
    QStringList counts;
    for (size_t i = 0; i < list.Rows.size(); ++i)
        counts << list.Value(i, 0) + u'=' + list.Value(i, 1);
    // A list report keeps a row for each play and repeats the file's total count in each of them.
    EXPECT_EQ(counts, QStringList({"/m/a.mp3=3", "/m/b.mp3=1", "/m/a.mp3=3", "/m/A.mp3=1", "/m/a.mp3=3"}));
    // Three plays of one minute each: this column is the file's total length, not that of the
    // single play.
    EXPECT_EQ(list.Value(0, 2), "03:00");
    EXPECT_TRUE(list.SummaryText.startsWith("Total duration: "));

    // The same request as a playcount report gives one row per file name, with A.mp3 ahead of
    // a.mp3, and no summary.
    r.ListReport = false;
    const TReport pc = BuildReport(r, {});
    counts.clear();
    for (size_t i = 0; i < pc.Rows.size(); ++i)
        counts << pc.Value(i, 0) + u'=' + pc.Value(i, 1);
    EXPECT_EQ(counts, QStringList({"/m/A.mp3=1", "/m/a.mp3=3", "/m/b.mp3=1"}));
    EXPECT_TRUE(pc.SummaryText.isEmpty());
}

TEST(Columns, SixteenFieldsLayOutFifteenAndHintsAreNineUnitsAChar)
{
    // The index wraps round, so the list reaches 16 entries however many fields there are.
    QList<TReportField> f;
    const auto all = AvailableReportFields({});
    for (int i = 0; i < 16; ++i)
        f << all[i % all.size()];
    EXPECT_EQ(LayoutReportColumns(f, false).size(), 15u);

    TReportRequest r;
    // A folder that does not exist gives no rows and no exception, yet the columns are still laid
    // out and the excess field is still flagged.
    r.Folder = QStringLiteral("/nonexistent");
    r.FirstDay = r.LastDay = D31;
    for (int i = 0; i < 16; ++i)
        r.Fields << i;
    const TReport rep = BuildReport(r, {});
    EXPECT_TRUE(rep.TooManyFields);
    EXPECT_EQ(rep.Columns.size(), 15u);
    EXPECT_TRUE(rep.Rows.empty());

    // Four characters at nine units make the year 36 wide; the two columns without a fixed width
    // share the rest equally. The third column starts where the first two end.
    const auto cols = LayoutReportColumns({all[0], all[3], all[1]}, true); // title, year(4), artist
    EXPECT_DOUBLE_EQ(cols[1].Width, 36);
    EXPECT_DOUBLE_EQ(cols[0].Width, (UsableWidth(true) - 36) / 2);
    EXPECT_DOUBLE_EQ(cols[2].Left, cols[0].Width + 36);
}

TEST(Fields, StoredNumbersOfCustomFieldsAndValues)
{
    const auto avail = AvailableReportFields({"Mood", "Tempo"});
    // The two custom fields come last, at positions 19 and 20. They are stored as -1 and -2, while
    // standard fields are stored as their own position.
    ASSERT_EQ(avail.size(), 21);
    EXPECT_EQ(avail[20].Key, "vcfield2");
    EXPECT_EQ(StoredFieldNumber(20), -2);
    EXPECT_EQ(StoredFieldNumber(7), 7);
    EXPECT_EQ(FieldPosition(-2, 21), 20);
    EXPECT_EQ(FieldPosition(-3, 21), -1); // the station removed it

    // 3723000 ms is 1 h, 2 min and 3 s. A play count of 0 shows as empty text, and the total
    // length then equals the single length.
    TSongInfo s;
    s.PlayCount = 0;
    s.Len = 3723000;
    EXPECT_EQ(FieldValue(s, "playcount"), "");
    EXPECT_EQ(FieldValue(s, "len"), "1:02:03");
    EXPECT_EQ(FieldValue(s, "totallen"), "1:02:03");
    // Two plays of 61 s make 122 s, shown as 02:02.
    s.PlayCount = 2;
    s.Len = 61000;
    EXPECT_EQ(FieldValue(s, "totallen"), "02:02");
    // A key that is not known comes back as its own text, but a custom field number beyond the
    // range throws.
    EXPECT_EQ(FieldValue(s, "unknownkey"), "unknownkey");
    EXPECT_THROW(FieldValue(s, "vcfield6"), Exception);
    EXPECT_EQ(ReportDurationText(0), "\u2013\u2013:\u2013\u2013");
    EXPECT_EQ(ParseDurationText("1:02:03"), 3723000);
    // A part that is no number counts as zero, so only the five seconds remain; more than three
    // parts give 0 for the whole text.
    EXPECT_EQ(ParseDurationText("x:05"), 5000);
    EXPECT_EQ(ParseDurationText("1:2:3:4"), 0);
}

TEST(Filters, FileNameTitleAndTypes)
{
    // The title filter is tested through Rep_title; T.Title stays empty here. Both filters ignore
    // case, so "ROCK" finds Rock and rock, and the rows that pass keep their order.
    std::vector<TSongInfo> rows(3);
    rows[0].FN = "/m/Rock/a.mp3";
    rows[0].Rep_title = "Morning Show";
    rows[1].FN = "/m/pop/b.mp3";
    rows[1].Rep_title = "Evening";
    rows[2].FN = "/m/rock/c.mp3";
    rows[2].Rep_title = "Late show";
    auto keep = rows;
    TReportFilters f;
    f.FileName = true;
    f.FileNameText = "ROCK";
    f.Title = true;
    f.TitleText = "show";
    ApplyFilters(keep, f);
    ASSERT_EQ(keep.size(), 2u);
    EXPECT_EQ(keep[1].FN, "/m/rock/c.mp3");

    // Types chosen with nothing ticked: no row passes; "Music" alone: rows of no type.
    keep = rows;
    TReportFilters t;
    t.FileTypes = true;
    ApplyFilters(keep, t);
    EXPECT_TRUE(keep.empty());
    keep = rows;
    // A lone line break is the stored form of "Music" ticked by itself. It has to differ from the
    // empty text, which means nothing is ticked.
    t.FileTypeIds = "\n";
    ApplyFilters(keep, t);
    EXPECT_EQ(keep.size(), 3u);
}

TEST(Sorting, ByTextNumbersAndTimeBothWays)
{
    // Title, length, date and time of day each put these rows in a different order or tell them
    // apart differently, so a wrong key shows. Sort numbers are one above the field numbers, since
    // 0 means no sort: length is field 7 and sort 8.
    std::vector<TSongInfo> rows(3);
    rows[0].T.Title = "beta";
    rows[0].Len = 5;
    rows[0].StTimeF = QDateTime(D31, T(12, 0));
    rows[1].T.Title = "Alpha";
    rows[1].Len = 50;
    rows[1].StTimeF = QDateTime(D01, T(8, 0));
    rows[2].T.Title = "gamma";
    rows[2].Len = 10;
    rows[2].StTimeF = QDateTime(D01, T(20, 0));
    const auto titles = [](const std::vector<TSongInfo> &R) {
        QStringList o;
        for (const auto &x : R)
            o << x.T.Title;
        return o;
    };
    auto r = rows;
    SortSongList(r, 1, false);
    EXPECT_EQ(titles(r), QStringList({"Alpha", "beta", "gamma"}));
    SortSongList(r, 8, true); // length, descending
    EXPECT_EQ(titles(r), QStringList({"Alpha", "gamma", "beta"}));
    // 8:00, 12:00 and 20:00 decide. If the date counted too, beta would come first, being from the
    // day before.
    SortSongList(r, 11, false); // time of day only
    EXPECT_EQ(titles(r), QStringList({"Alpha", "beta", "gamma"}));
    // This sorts the result of the sort above. Alpha and gamma share a date and stay in the order
    // they already had.
    SortSongList(r, 10, false); // date only, the order of equal days kept
    EXPECT_EQ(titles(r), QStringList({"beta", "Alpha", "gamma"}));
    auto same = r;
    SortSongList(same, 0, false);
    EXPECT_EQ(titles(same), titles(r));
}

} // namespace

namespace {

// The scanner of the TRACK element against Python's own XML reader, on the player's
// element and on hand-made ones.
TEST(TrackElement, ReadsAsAnXmlParserDoes)
{
    // The title holds the characters XML must escape and one outside the 16-bit range, which takes
    // two QChars. The tab matters because an XML parser turns a literal tab in an attribute into a
    // space.
    TPlaylistEntry e;
    e.Title = QString::fromUtf8("It's <5> & \"six\" \xF0\x9F\x8E\xB5");
    e.Artist = "A\tB";
    e.Duration = 3723000;
    e.VcField[4] = "five";
    e.SkipReport = true;
    const QString el = vc::ReportTrackElement(e, 42);
    QByteArray py;
    ASSERT_EQ(vctest::runProgram("python3", {"-c", "import sys,xml.dom.minidom as m\n"
                                                   "a=m.parseString(sys.argv[1]).documentElement\n"
                                                   "sys.stdout.buffer.write(a.getAttribute('TITLE').encode('utf-8'))",
                                             el}, &py), 0);
    TPlaylistEntry r;
    ASSERT_TRUE(ParseTrackAttributes(el, r));
    // First against what Python's parser read, then against the original text, so writer and
    // scanner can't agree on a shared mistake.
    EXPECT_EQ(r.Title, QString::fromUtf8(py));
    EXPECT_EQ(r.Title, e.Title);
    EXPECT_EQ(r.Artist, "A\tB"); // written as a character reference
    EXPECT_EQ(r.Duration, 3723000);
    EXPECT_EQ(r.Listeners, 42);
    EXPECT_EQ(r.VcField[4], "five");
    EXPECT_TRUE(r.SkipReport);

    TPlaylistEntry h;
    // Spaces round the equals sign and single quotes are accepted. &#x41; is A and &#66; is B,
    // while an unknown entity and one without its semicolon stay as written.
    EXPECT_TRUE(ParseTrackAttributes("<TRACK TITLE = 'a&#x41;&#66;&bogus;&amp' F2=\"x\"/>", h));
    EXPECT_EQ(h.Title, "aAB&bogus;&amp");
    EXPECT_EQ(h.VcField[1], "x");
    // The element's name has to match as a whole: neither a longer name nor one that merely ends
    // in TRACK will do.
    EXPECT_FALSE(ParseTrackAttributes("<TRACKS TITLE=\"a\" />", h));
    EXPECT_FALSE(ParseTrackAttributes("<NEXTTRACK TITLE=\"a\" />", h));
    // h was filled by an earlier call, so a title left over from it would show up here.
    EXPECT_TRUE(ParseTrackAttributes("<TRACK TITLE=\"broken", h)); // nothing readable: empty
    EXPECT_TRUE(h.Title.isEmpty());
}

} // namespace
