// The week overview and the media plan, written as their files and read back by Python's
// html.parser: tables, totals, the warning class, names shown as they are, and the
// airings at the edges of an advertisement's period.
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"
#include "spotwright/ui/sw_grid.h"
#include "spotwright/ui/sw_reports.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

using swtest::SpotwrightTest;
using namespace vc::sw;

namespace {

// Reads an HTML file (UTF-8 with BOM) and prints its tables' rows of cell texts and the
// texts of elements with class "warn", as JSON.
const char *kParse = R"(
import sys, json
from html.parser import HTMLParser
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf'), 'no BOM'
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables, self.warn, self.row, self.cell, self.inwarn, self.text = [], [], None, None, 0, []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'table': self.tables.append([])
        elif tag == 'tr': self.flush(); self.row = []
        elif tag in ('td', 'th'): self.cell = ''
        if a.get('class') == 'warn': self.inwarn += 1; self.warn.append('')
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.row is not None: self.row.append(self.cell.strip()); self.cell = None
        elif tag in ('tr', 'table'): self.flush()
        elif tag == 'span' and self.inwarn: self.inwarn -= 1
    def flush(self):
        # a row's end tag may be left out
        if self.row is not None and self.tables: self.tables[-1].append(self.row)
        self.row = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        if self.inwarn: self.warn[-1] += data
        self.text.append(data)
p = P()
p.feed(raw[3:].decode('utf-8'))
print(json.dumps({'tables': p.tables, 'warn': p.warn, 'text': ''.join(p.text)}))
)";

// Builds reports from marks and real tones, then checks them as a reader would see them. Parse
// writes the HTML to a file, runs the Python script over it and returns the tables, the warning
// texts and the whole text, with entities already resolved, so expected names are written
// unescaped. Window tests skip the parser and look at the widgets and the files they write.
class Reports : public SpotwrightTest
{
protected:
    QJsonObject Parse(const QString &AHtml)
    {
        const QString file = Path(QStringLiteral("report.htm"));
        QString error;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. If the script fails, for instance on a missing byte order mark, the
        // result is an empty object and the caller's checks fail too.
        EXPECT_TRUE(SaveHtmlFile(file, AHtml, &error)) << error.toStdString();
        int rc = -1;
        const QString out = swtest::RunPython(QString::fromUtf8(kParse), {file}, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }
};

TEST_F(Reports, OverviewListsBlocksWithTotalsAndWarnings)
{
    S()->SetHours(8, true);
    S()->SetMinutes(0, true);
    S()->WarnAdsCnt = 1;
    // The file name doubles as the displayed title and contains markup characters, so a report
    // that did not escape them would lose part of the name.
    const QString two = swuitest::Tone(Tmp.path(), QStringLiteral("<b>&.wav"), 2.0);
    TAdTrackPar *a = S()->GetAdTracks()->AddNew();
    a->AltTracks << two;
    TAdTrackPar *b = S()->GetAdTracks()->AddNew(); // no track: counted, not listed
    TScheduleGridModel grid;
    // The false puts Sunday first: cols[1] is Monday, day 2 in the marks, and cols[2] is Tuesday,
    // day 3.
    grid.Build({QStringLiteral("8")}, {QStringLiteral("0")}, false, QLocale());
    a->GetMarks()->Add(8, 0, 2);
    b->GetMarks()->Add(8, 0, 2);
    b->GetMarks()->Add(8, 0, 3);
    // The marks above were added directly, so the cache must be dropped before the overview counts
    // them.
    ClearLoadedAdsCache();
    std::vector<std::vector<TOverviewBlock>> cols;
    const QJsonObject r = Parse(BuildOverview(grid, cols));
    const QJsonArray tables = r.value("tables").toArray();
    ASSERT_EQ(tables.size(), 2); // Monday and Tuesday listed advertisements
    const QJsonArray monday = tables.at(0).toArray();
    // Header, the one listed advertisement and the total. The advertisement without a track gets
    // no row, yet it counts towards the warning below.
    ASSERT_EQ(monday.size(), 3);
    EXPECT_EQ(monday.at(1).toArray().at(0).toString(), QStringLiteral("<b>&"));
    EXPECT_EQ(monday.at(1).toArray().at(1).toString(), QStringLiteral("00:02"));
    EXPECT_EQ(monday.at(2).toArray().at(0).toString(), QStringLiteral("Total: 00:02"));
    const QJsonArray tuesday = tables.at(1).toArray();
    ASSERT_EQ(tuesday.size(), 2); // the header and the total only
    // No listed track means a total of zero, which is shown as dashes.
    EXPECT_EQ(tuesday.at(1).toArray().at(0).toString(), QStringLiteral("Total: ––:––"));
    EXPECT_EQ(r.value("warn").toArray().size(), 1); // two listed on Monday, one allowed
    EXPECT_FALSE(r.value("text").toString().contains(QStringLiteral("Profile:")));
    // the trees leave out blocks without a listed track
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[1].front().Items, QStringList{QStringLiteral("<b>& (00:02)")});
    EXPECT_TRUE(cols[1].front().Warn);
    EXPECT_TRUE(cols[2].front().Items.isEmpty());
    // The window builds its own trees from the same grid; a day whose blocks list nothing gets no
    // top-level item.
    TAdsOverviewFrm f(grid);
    EXPECT_EQ(f.Trees[1]->topLevelItemCount(), 1);
    EXPECT_EQ(f.Trees[2]->topLevelItemCount(), 0);
}

TEST_F(Reports, MediaPlanCountsAiringsWithinThePeriod)
{
    const QString one = swuitest::Tone(Tmp.path(), QStringLiteral("spot.wav"), 1.0);
    TAdTrackPar ad;
    ad.AltTracks << one;
    const QDate end(2026, 12, 19); // a Saturday
    ad.IsEnd = true;
    ad.End2 = DayNumber(end);
    // The end hour is inclusive: with 23 the airing at 23:30 still belongs to the period, while
    // midnight of the next day does not.
    ad.EndH = 23;
    ad.GetMarks()->Add(23, 30, 7);
    ad.GetMarks()->Add(6, 0, 7);
    ad.GetMarks()->Add(0, 0, 1); // Sunday midnight: after the end
    // Ordered by time, although 23:30 was added before 6:00.
    EXPECT_EQ(AiringsOn(ad, end), (QList<QPair<int, int>>{{6, 0}, {23, 30}}));
    EXPECT_TRUE(AiringsOn(ad, end.addDays(1)).isEmpty());
    S()->ProfileReportName = QStringLiteral("A & B");
    // Asks for Friday to Sunday. Friday has no mark and Sunday's lies past the end, so Saturday is
    // the only row.
    const QJsonObject r = Parse(BuildMediaPlan(ad, end.addDays(-1), end.addDays(1)));
    const QJsonArray table = r.value("tables").toArray().at(0).toArray();
    ASSERT_EQ(table.size(), 2); // the header and the Saturday; Sunday's midnight is past the end
    const QJsonArray last = table.at(1).toArray();
    EXPECT_EQ(last.at(2).toString(), QStringLiteral("2"));
    // Two airings of a one-second file.
    EXPECT_EQ(last.at(3).toString(), QStringLiteral("00:02"));
    EXPECT_EQ(last.at(4).toString(), QStringLiteral("06:00 23:30"));
    const QString text = r.value("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Profile: A & B")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 2 (00:02)")));
    // An inactive advertisement has no airings, even on a day inside its period that has marks.
    ad.Active = false;
    EXPECT_TRUE(AiringsOn(ad, end).isEmpty());
}

} // namespace

namespace {

// The media plan window lives in an inner block because its place is written when it is destroyed;
// the settings file is read only after that.
TEST_F(Reports, WindowsWriteTheirPagesAndKeepTheirPlace)
{
    TAdTrackPar ad;
    ad.GetMarks()->Add(8, 0, 2);
    {
        TMediaPlanFrm f(&ad);
        const QDate today = NowInTimeZone().date();
        EXPECT_EQ(f.dtStart->date(), QDate(today.year(), today.month(), 1)); // no period: this month
        // One day after the end date is the first of a month, so the end is the last day of a
        // month whatever its length.
        EXPECT_EQ(f.dtEnd->date().addDays(1).day(), 1);
        // The argument is an offset in months from the current one, so 1 selects the next month.
        f.ThisMonth(1);
        EXPECT_EQ(f.dtStart->date(), QDate(today.year(), today.month(), 1).addMonths(1));
        f.GenerateReport();
        const QByteArray page = vctest::readFile(GetDataFolder() + QStringLiteral("Temp/ads1.htm"));
        EXPECT_TRUE(page.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
        // Skips the three bytes of the byte order mark, which the file has and the string kept in
        // the window does not.
        EXPECT_EQ(QString::fromUtf8(page.mid(3)), f.FReportHtml);
        EXPECT_TRUE(f.Browser->toPlainText().contains(QStringLiteral("Impressions")));
        f.move(40, 50);
    }
    EXPECT_TRUE(vctest::readFile(GetDataFolder() + QStringLiteral("windowpos.ini")).contains("[Ads.AdsMediaplan]"));

    TScheduleGridModel grid;
    grid.Build({QStringLiteral("8")}, {QStringLiteral("0")}, false, QLocale());
    TAdsOverviewFrm o(grid);
    o.show();
    // Switching to the second page writes its file before the call returns, as the test reads it
    // straight away.
    o.Pages->setCurrentIndex(1);
    EXPECT_TRUE(vctest::readFile(SettingsFolder() + QStringLiteral("Temp/ads2_tmp.htm")).startsWith("\xEF\xBB\xBF"));
}

} // namespace
