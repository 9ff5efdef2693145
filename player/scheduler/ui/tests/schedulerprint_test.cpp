/*
 * Runs the scheduler print command from template file to finished HTML page and checks the written
 * bytes, the print dialog call and the error boxes. Each test gets its own data folder and an
 * empty global event list, fills both, calls PrintSchedulerList and reads the page back from disk.
 * The frame host's dialog hook is replaced by one that records its arguments, so no dialog opens.
 * Two helpers, the template decoder and the item filler, are also called directly for cases that
 * need no files.
 */
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/tests/editor_testutil.h"
#include "player/scheduler/ui/vc_schedulerprint.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vc;
using editortest::AnsweredBoxes;

namespace {

// Templates as a user writes them, the page read back from the file the command wrote.
class SchedulerPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder is shared by the tests of one run, and the counter gives each its
        // own subfolder (t1, t2, ...). A template written by one test therefore cannot turn up in
        // the test that needs it missing.
        static QTemporaryDir base(QDir::tempPath() + QStringLiteral("/vc-schedprint-XXXXXX"));
        static int n = 0;
        const QString dir = base.filePath(QStringLiteral("t%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        SetupDataFolder(dir + QLatin1Char('/'), {});
        ClearAllEvents(false);
        SchedulerFrameHost().ShowPrintDialog = [this](const QString &AUrl, const QString &ATemplate) {
            Shown << AUrl << ATemplate;
        };
    }
    void TearDown() override
    {
        ClearAllEvents(false);
        // The host outlives the fixture and its hook captures this, so it must be reset before the
        // fixture is destroyed.
        SchedulerFrameHost() = TSchedulerFrameHost();
    }
    void WriteTemplate(const QByteArray &ABytes)
    {
        // Opening a file for writing does not create its parent folders, and the data folder is
        // new for each test.
        QDir().mkpath(UsrDir() + QStringLiteral("Templates"));
        QFile f(SchedulerPrintTemplateFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    }
    QByteArray Output() const
    {
        QFile f(SchedulerPrintOutputFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The list takes ownership; the returned pointer is for setting further fields and must not be
    // used after the list is cleared.
    TSchedule *Add(const QString &AAction, const QString &AName)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        e->TaskName = AName;
        e->UseDaysOfWeek = false;
        return ScheduleList().Add(std::move(e));
    }
    // Each dialog call appends two entries, URL then template path, so a size of 2 means exactly
    // one call.
    QStringList Shown;
    AnsweredBoxes Boxes;
};

const QByteArray GTemplate = "<html><body><table>\n"
                             "<!--EVENTITEMSTART-->\n"
                             "  <tr><td>%name</td><td>%filename</td><td>%time</td><td>%repeats</td><td>%weekdays</td></tr>\n"
                             "<!--EVENTITEMEND-->\n"
                             "</table></body></html>\n";

} // namespace

TEST_F(SchedulerPrintTest, EmptyListGivesHeaderThenFooter)
{
    WriteTemplate(GTemplate);
    ASSERT_TRUE(PrintSchedulerList());
    // Of the three line breaks in the middle, two come from the template, before the start marker
    // and after the end marker; the third joins header and footer.
    EXPECT_EQ(Output(), QByteArray("\xEF\xBB\xBF<html><body><table>\r\n\r\n\r\n</table></body></html>\r\n"));
    ASSERT_EQ(Shown.size(), 2);
    EXPECT_EQ(QUrl(Shown[0]).toLocalFile(), SchedulerPrintOutputFileName());
    EXPECT_TRUE(Shown[0].startsWith("file:///"));
    EXPECT_EQ(Shown[1], SchedulerPrintTemplateFileName());
}

TEST_F(SchedulerPrintTest, EventsLineByLine)
{
    // Template in UTF-16 with its byte-order mark, Windows line ends.
    QString tpl = QString::fromUtf8(GTemplate);
    tpl.replace("\n", "\r\n");
    QByteArray utf16("\xFF\xFE");
    // The size is in 16-bit units, hence the doubling to bytes. The units are copied in machine
    // order, which matches the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(tpl.utf16()), tpl.size() * 2);
    WriteTemplate(utf16);

    TSchedule *grid = Add("/news/top.mp3", "Top of hour");
    grid->TimeType = 1;
    // One character per hour: the ones at positions 0 and 12 give "Hours: 0, 12".
    grid->Hours = "100000000000100000000000";
    grid->Minutes = "0";
    grid->Seconds = "5";
    grid->bRepeat = true; // no repeats text for an hour grid
    TSchedule *days = Add("setvol 5", "Weekdays");
    // Time is a fraction of a day: 27000 / 86400 = 0.3125, which is 07:30.
    days->Time = (7 * 3600 + 30 * 60) / 86400.0;
    days->UseDaysOfWeek = true;
    // Positions 1 and 3 are set and must print as Monday and Wednesday.
    days->Days = {'0', '1', '0', '1', '0', '0', '0'};
    days->bRepeat = true;
    days->nRepeatPer = 15;
    days->RepeatLimit = true;
    days->nRepeat = 3;
    TSchedule *all = Add("/b.mp3", "Every day");
    all->UseDaysOfWeek = true;
    all->TimeType = 2;
    // A value holding markup and another placeholder goes in as text, once.
    Add("/x<y>&z.mp3", "Tom & Jerry %name <script>alert(1)</script>");

    ASSERT_TRUE(PrintSchedulerList());
    // Skips the three bytes of the UTF-8 mark.
    const QString page = QString::fromUtf8(Output().mid(3));
    const QStringList lines = page.split("\r\n");
    const QLocale loc;
    // Monday and Wednesday come in this order whichever day the week starts on.
    const QString monWed = QStringLiteral(" %1 %2").arg(loc.dayName(1, QLocale::ShortFormat), loc.dayName(3, QLocale::ShortFormat));
    const QString seven30 = loc.toString(QTime(7, 30), LongTimeFormat(loc));
    const QStringList expected = {
        "<html><body><table>",
        "", // the header ends with the line break before the start marker
        "<tr><td>Top of hour</td><td>/news/top.mp3</td><td>Hours: 0, 12<br />Minutes: 0<br />Seconds: 5</td><td></td><td></td></tr>",
        "<tr><td>Weekdays</td><td>setvol 5</td><td>" + seven30 + "</td><td>Every 15 min 3 times</td><td>" + monWed +
            "</td></tr>",
        "<tr><td>Every day</td><td>/b.mp3</td><td></td><td></td><td>All</td></tr>",
        "<tr><td>Tom &amp; Jerry %name &lt;script&gt;alert(1)&lt;/script&gt;</td><td>/x&lt;y&gt;&amp;z.mp3</td><td>" +
            loc.toString(QTime(0, 0), LongTimeFormat(loc)) + "</td><td></td><td></td></tr>",
        "",
        "</table></body></html>",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SchedulerPrintTest, EightBitTemplateAndMissingMarkers)
{
    // Without a mark and not UTF-8: the 8-bit code page.
    EXPECT_EQ(ReadSchedulerPrintTemplate(QByteArray("caf\xE9\nx")), QString::fromUtf8("café\r\nx"));
    TSchedule e;
    e.TaskName = "n";
    const QStringList parts = BuildSchedulerPrintParts("<p>no markers %name</p>", {&e});
    EXPECT_EQ(parts, QStringList{"<p>no markers %name</p>"});
    // Leading blanks and the final line break are dropped. A placeholder needs no word end after
    // it, so "%names%" becomes "n" plus "s%", and the lone percent sign stays.
    EXPECT_EQ(FillSchedulerPrintItem(" \t%name%names%\r\n", e), "nns%");
}

TEST_F(SchedulerPrintTest, MissingTemplateIsReported)
{
    Add("/a.mp3", "a");
    EXPECT_FALSE(PrintSchedulerList());
    EXPECT_EQ(Boxes.Texts, QStringList{"Template file not found!"});
    EXPECT_FALSE(QFile::exists(SchedulerPrintOutputFileName()));
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_EQ(ScheduleList().Count(), 1);
}

TEST_F(SchedulerPrintTest, UnwritableOutputIsReported)
{
    // With a valid template in place, only the output step can fail.
    WriteTemplate(GTemplate);
    // A folder where the page should go.
    ASSERT_TRUE(QDir().mkpath(SchedulerPrintOutputFileName()));
    EXPECT_FALSE(PrintSchedulerList());
    ASSERT_EQ(Boxes.Texts.size(), 1);
    // Only the prefix is compared, which keeps the test independent of the error text that
    // follows.
    EXPECT_TRUE(Boxes.Texts[0].startsWith("Failed to create HTML file for scheduler. Error: "));
    EXPECT_TRUE(Shown.isEmpty());
}
