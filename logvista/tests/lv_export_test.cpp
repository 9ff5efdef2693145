// The report's files, each read back by another program.
#include "logvista/lv_export.h"
#include "logvista/lv_report.h"
#include "logvista/tests/lv_testutil.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vc::lv;
using lvtest::TPlay;

namespace {

// All plays fall on this one day, which is also the whole period of the request.
const QDate D31(2024, 1, 31);
const char *LongTitle = "Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliett Kilo Lima";

QString Tool(const QString &AProgram, const QStringList &AArgs)
{
    // A non-zero exit is recorded as a failure but does not stop the test, so the checks that
    // follow still run on whatever was printed.
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(AProgram, AArgs, &out), 0) << AProgram.toStdString();
    return QString::fromUtf8(out);
}

class Exports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<TPlay> plays;
        QTime t(0, 0);
        // 120 plays of 180 seconds, one starting as the other ends, make 21600 seconds, the
        // "6:00:00" the tests look for. The last starts at 05:57, so none crosses midnight.
        for (int i = 0; i < 120; ++i, t = t.addSecs(180)) {
            // The first five titles are the awkward ones: one too long for its column, one with
            // markup, quotes and a comma, and three that a spreadsheet could take for a formula or
            // a number. The tests find them by position, so their order matters.
            const QByteArray title = i == 0   ? QByteArray(LongTitle)
                                     : i == 1 ? QByteArray("<&> \"quoted\", with comma")
                                     : i == 2 ? QByteArray("=SUM(1)")
                                     : i == 3 ? QByteArray("-5")
                                     : i == 4 ? QByteArray("@x")
                                              : "Song " + QByteArray::number(i);
            plays.emplace_back(D31, t, title.constData(), ("/m/s" + QByteArray::number(i) + ".mp3").constData(), 180000);
        }
        lvtest::WritePlays(Dir.path(), plays);
        // The request reads the folder just written, not the program's own report folder.
        Req.Folder = Dir.path();
        Req.FirstDay = Req.LastDay = D31;
        Req.ListReport = true;
        Req.Fields = {0, 1, 7, 9}; // title, artist, length, start date
    }
    QString Out(const char *AName) const { return Dir.filePath(QString::fromLatin1(AName)); }

    QTemporaryDir Dir;
    TReportRequest Req;
};

TEST_F(Exports, PdfPagesSizeAndTexts)
{
    // Empty track sources are enough here, as the rows' texts and lengths come from the play lines
    // written in SetUp.
    const TReport rep = BuildReport(Req, {});
    ASSERT_EQ(rep.Rows.size(), 120u);
    const TReportPages pages(rep, true);
    // The page count is checked on the layout and again in the PDF below, so the two must agree.
    ASSERT_EQ(pages.PageCount(), 3);
    QString err;
    ASSERT_TRUE(ExportReport(rep, TExportKind::ekPdf, Out("r.pdf"), &err)) << err.toStdString();
    const QString info = Tool("pdfinfo", {Out("r.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.toStdString();
    // A4 is about 595.28 x 841.89 points; the pattern allows the height to be cut to 841 or
    // rounded to 842, with or without decimals.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("PDF version:\\s+1\\.6")));
    const QString text = Tool("pdftotext", {"-layout", Out("r.pdf"), "-"});
    for (const char *s : {"Title", "Artist", "Length", "Start Date", "Total duration: 6:00:00", "Page 1 of 3",
                          "Page 2 of 3", "Page 3 of 3", "Song 119"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    EXPECT_TRUE(text.contains(rep.DateText)) << rep.DateText.toStdString();
    // The long title wraps: its first and last words are on different lines.
    const QString raw = Tool("pdftotext", {Out("r.pdf"), "-"});
    EXPECT_FALSE(raw.contains(QString::fromLatin1(LongTitle)));
    EXPECT_TRUE(raw.contains("Lima"));

    // The request is changed in place, so each report from here on keeps the settings not reset.
    // Landscape must swap the two page measures, and without page numbers the footer text must be
    // gone.
    Req.Landscape = true;
    Req.PageNumbers = false;
    ASSERT_TRUE(ExportReport(BuildReport(Req, {}), TExportKind::ekPdf, Out("l.pdf"), &err));
    const QString linfo = Tool("pdfinfo", {Out("l.pdf")});
    EXPECT_TRUE(linfo.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))) << linfo.toStdString();
    EXPECT_FALSE(Tool("pdftotext", {Out("l.pdf"), "-"}).contains("Page 1 of"));

    // Back in portrait, the 120 rows that took three pages must now fit on a single one.
    Req.Landscape = false;
    Req.SplitPages = false;
    ASSERT_TRUE(ExportReport(BuildReport(Req, {}), TExportKind::ekPdf, Out("e.pdf"), &err));
    EXPECT_TRUE(Tool("pdfinfo", {Out("e.pdf")}).contains(QRegularExpression("Pages:\\s+1\\b")));
}

TEST_F(Exports, CsvReadByPythonWithNeutralisedCells)
{
    QString err;
    ASSERT_TRUE(ExportReport(BuildReport(Req, {}), TExportKind::ekCsv, Out("r.csv"), &err));
    // Python's csv module parses the file, and the header, the five special rows and the last row
    // are printed as JSON, which makes quotes, commas and cell borders visible.
    const QString rows = Tool("python3", {"-c",
                                         "import csv,sys,json\n"
                                         "r=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
                                         "print(json.dumps(r[:6]+[r[-1]]))",
                                         Out("r.csv")});
    // Texts starting with "=" or "@" get an apostrophe in front, while "-5" is a number and stays
    // as it is. %2 is the day in the default locale's short format, so the expected text follows
    // the locale the test runs in.
    const QString expected = QStringLiteral(
        "[[\"Title\", \"Artist\", \"Length\", \"Start Date\"], "
        "[\"%1\", \"Artist\", \"03:00\", \"%2\"], "
        "[\"<&> \\\"quoted\\\", with comma\", \"Artist\", \"03:00\", \"%2\"], "
        "[\"'=SUM(1)\", \"Artist\", \"03:00\", \"%2\"], "
        "[\"-5\", \"Artist\", \"03:00\", \"%2\"], "
        "[\"'@x\", \"Artist\", \"03:00\", \"%2\"], "
        "[\"Total duration: 6:00:00\"]]\n")
                                 .arg(QString::fromLatin1(LongTitle), QLocale().toString(D31, QLocale::ShortFormat));
    EXPECT_EQ(rows, expected);
    // A leading sign alone does not decide: "-1.5" reads as a number and is kept, "+x" does not
    // and is prefixed.
    EXPECT_EQ(NeutralisedCell("-1.5"), "-1.5");
    EXPECT_EQ(NeutralisedCell("+x"), "'+x");
}

TEST_F(Exports, TextRtfAndHtml)
{
    const TReport rep = BuildReport(Req, {});
    QString err;
    ASSERT_TRUE(ExportReport(rep, TExportKind::ekText, Out("r.txt"), &err));
    const QStringList lines = QString::fromUtf8(vctest::readFile(Out("r.txt"))).split("\r\n", Qt::SkipEmptyParts);
    // One header, 120 rows and one summary make 122; an empty line would already have been dropped
    // by the split.
    ASSERT_EQ(lines.size(), 122); // header, rows, summary: no empty lines
    EXPECT_TRUE(lines[0].startsWith("Title"));
    EXPECT_TRUE(lines[1].startsWith(QString::fromLatin1(LongTitle))); // one line
    EXPECT_EQ(lines.last(), "Total duration: 6:00:00");

    ASSERT_TRUE(ExportReport(rep, TExportKind::ekRtf, Out("r.rtf"), &err));
    const QString rtf = Tool("unrtf", {"--text", Out("r.rtf")});
    for (const char *s : {"Title", "Length", "Song 119", "<&> \"quoted\", with comma", "Total duration: 6:00:00"})
        EXPECT_TRUE(rtf.contains(QString::fromUtf8(s))) << s;

    ASSERT_TRUE(ExportReport(rep, TExportKind::ekHtml, Out("r.html"), &err));
    // The raw bytes must hold the escaped form; the parser below then has to give back the plain
    // title.
    EXPECT_TRUE(vctest::readFile(Out("r.html")).contains("&lt;&amp;&gt;"));
    const QString cells = Tool("python3", {"-c",
                                          "import sys,html.parser\n"
                                          "class P(html.parser.HTMLParser):\n"
                                          "  cells=[];cur=None\n"
                                          "  def handle_starttag(s,t,a):\n"
                                          "    if t in('td','th'): s.cur=''\n"
                                          "  def handle_endtag(s,t):\n"
                                          "    if t in('td','th'): s.cells.append(s.cur); s.cur=None\n"
                                          "  def handle_data(s,d):\n"
                                          "    if s.cur is not None: s.cur+=d\n"
                                          "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read())\n"
                                          "print(len(p.cells)); print(p.cells[0]); print(p.cells[8])",
                                          Out("r.html")});
    // The header and 120 rows of four columns make 121 x 4 = 484 cells, so the summary is not in a
    // cell. Cells 0 to 3 are the header and 4 to 7 the first play, which makes cell 8 the title of
    // the second.
    EXPECT_EQ(cells, "484\nTitle\n<&> \"quoted\", with comma\n");
}

TEST_F(Exports, AFileThatCannotBeWrittenIsAnError)
{
    QString err;
    // The parent folders do not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(ExportReport(BuildReport(Req, {}), TExportKind::ekCsv, Out("missing/folder/r.csv"), &err));
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
