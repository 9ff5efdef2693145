// The print templates the program ships: each start copies the missing ones into the data
// folder (an edited one is kept), and Print... of the scheduler finds its template there and
// ends as a PDF whose text pdftotext reads back.
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "player/panels/fr_playlistfiles.h"
#include "player/panels/frm_print.h"
#include "player/panels/tests/webengine_testpath.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/vc_schedulerprint.h"
#include "player/scheduler/vc_schedulelist.h"
#include "playback/playlist.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path carries no trailing slash, so the uses that name a single file add the separator
// themselves.
const QString Shipped = QStringLiteral(VC_TEMPLATES_DIR);

// SetUp builds a program folder inside a temporary directory, points XDG_DATA_HOME there as well
// and runs the data folder setup once, so a test begins right after a first start. The folders,
// the environment, the event list and the scheduler's host are shared by the whole process, which
// is why TearDown has to give each of them back.
class PrintTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        playouttest::EnsureSettingsModule();
        // Read before SetupDataFolder gets the temporary program folder, because TearDown has to
        // pass the earlier one back.
        PrevProgramFolder = AppDir();
        // A null value records that the variable was not set, which TearDown tells apart from one
        // that was set.
        PrevXdg = qgetenv("XDG_DATA_HOME");
        // A program folder as the build makes it: the shipped templates beside a "uid.ini".
        Program = Tmp.filePath(QStringLiteral("program/"));
        ASSERT_TRUE(QDir().mkpath(Program + QStringLiteral("Templates")));
        ASSERT_TRUE(vctest::writeFile(Program + QStringLiteral("uid.ini"), "[Settings]\nUID=printtest\n"));
        // QFile::copy refuses to overwrite, so a copy succeeds only because the target folder is
        // new.
        for (const QString &f : QDir(Shipped).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(Shipped + QLatin1Char('/') + f, Program + QStringLiteral("Templates/") + f));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Tmp.filePath(QStringLiteral("xdg"))));
        // Has to come after the change of XDG_DATA_HOME, since the user folder is expected below
        // that path.
        vc::SetupDataFolder(Program, {});
        vc::ClearAllEvents(false);
    }
    void TearDown() override
    {
        vc::ClearAllEvents(false);
        // A test may have installed a lambda that refers to its own local variables. A fresh host
        // drops it before anything can call it again.
        vc::SchedulerFrameHost() = vc::TSchedulerFrameHost();
        if (PrevXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", PrevXdg);
        // Runs once the environment is restored, so that the folders are worked out from the old
        // values.
        vc::SetupDataFolder(PrevProgramFolder, {});
    }
    QTemporaryDir Tmp;
    QString Program, PrevProgramFolder;
    QByteArray PrevXdg;
};

TEST_F(PrintTemplates, EachStartCopiesTheMissingTemplatesAndKeepsAnEditedOne)
{
    // Stops the test before it edits or deletes anything if the user folder is not the temporary
    // one.
    ASSERT_TRUE(UsrDir().startsWith(Tmp.filePath(QStringLiteral("xdg/"))));
    for (const char *name : {"PrintScheduler.htm", "PrintPlaylist.htm"}) {
        SCOPED_TRACE(name);
        const QString mine = UsrDir() + QStringLiteral("Templates/") + QLatin1String(name);
        EXPECT_EQ(vctest::readFile(mine), vctest::readFile(Shipped + QLatin1Char('/') + QLatin1String(name)));
    }
    EXPECT_EQ(vc::SchedulerPrintTemplateFileName(), UsrDir() + QStringLiteral("Templates/PrintScheduler.htm"));
    const QString edited = UsrDir() + QStringLiteral("Templates/PrintPlaylist.htm");
    ASSERT_TRUE(vctest::writeFile(edited, "<html><!--PLAYLISTITEMSTART-->%title<!--PLAYLISTITEMEND--></html>"));
    // One template is now edited and the other gone, so a single further start has to show both
    // halves of the rule: keep the first, copy the second again.
    QFile::remove(vc::SchedulerPrintTemplateFileName());
    vc::SetupDataFolder(Program, {});
    EXPECT_EQ(vctest::readFile(edited), "<html><!--PLAYLISTITEMSTART-->%title<!--PLAYLISTITEMEND--></html>");
    EXPECT_TRUE(QFile::exists(vc::SchedulerPrintTemplateFileName()));

    // The shipped playlist template has its item block.
    TPlaylist empty;
    QString page;
    // An empty playlist is enough here, because the result then depends on the template and not on
    // tracks.
    EXPECT_TRUE(vc::BuildPrintPage(empty, QString::fromUtf8(vctest::readFile(Shipped + QStringLiteral("/PrintPlaylist.htm"))),
                               page));
    EXPECT_TRUE(page.contains(QLatin1String("</table>")));
}

TEST_F(PrintTemplates, SchedulePrintFindsTheShippedTemplateAndPrintsToPdf)
{
    if (!vctest::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps)";
    auto e = std::make_unique<TSchedule>();
    e->TaskName = QStringLiteral("Morning news");
    e->FileName = QStringLiteral("/music/news intro.mp3");
    e->UseDaysOfWeek = false;
    vc::ScheduleList().Add(std::move(e));

    const QString pdf = Tmp.filePath(QStringLiteral("schedule.pdf"));
    bool printed = false;
    // Stands in for the dialog and runs inside PrintSchedulerList. A failed ASSERT_TRUE in here
    // leaves only the lambda, so "printed" stays false and the check after the call ends the test.
    vc::SchedulerFrameHost().ShowPrintDialog = [&](const QString &AUrl, const QString &ATemplate) {
        EXPECT_EQ(ATemplate, vc::SchedulerPrintTemplateFileName());
        TPrintFrm f;
        f.FN = AUrl;
        f.TemplateFN = ATemplate;
        ASSERT_TRUE(f.LoadReport());
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printed = f.PrintTo(&printer);
    };
    QStringList boxes;
    // Message boxes are collected instead of shown, so an error becomes part of the failure text
    // and does not wait for a click.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        boxes << C + QStringLiteral(": ") + T;
        return IDOK;
    });
    EXPECT_TRUE(vc::PrintSchedulerList());
    // Put back before the first assertion that can leave the test, as the presenter refers to the
    // local "boxes".
    vc::SetMessageBoxPresenter(old);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    ASSERT_TRUE(printed);
    QByteArray text;
    // With "-" as its output file pdftotext writes to standard output, which is read into "text".
    ASSERT_EQ(vctest::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text), 0);
    const QString s = QString::fromUtf8(text);
    EXPECT_TRUE(s.contains(QLatin1String("Scheduled events"))) << text.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("Morning news"))) << text.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("news intro.mp3"))) << text.toStdString();
}

} // namespace
