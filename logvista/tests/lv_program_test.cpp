// The real Logvista executable as the player starts it: silent reports, and the window
// stopped by the service manager.
#include "logvista/tests/lv_testutil.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <csignal>

namespace {

using lvtest::TPlay;

// Runs the built program as a separate process with its home, data, configuration and runtime
// folders in a temporary directory, so that each test starts from an empty state and leaves the
// user's own files alone.
class LogvistaProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The path ends in a slash because the tests append file and folder names to it directly.
        D = Home.filePath("data/vellacast/Vellacast_build/");
        ASSERT_TRUE(QDir().mkpath(D + "Report"));
        Env = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(Home.filePath("runtime"));
        // The XDG rules want the runtime folder accessible to its owner only.
        QFile::setPermissions(Home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Env.insert("XDG_RUNTIME_DIR", Home.filePath("runtime"));
        Env.insert("XDG_DATA_HOME", Home.filePath("data"));
        Env.insert("XDG_CONFIG_HOME", Home.filePath("config"));
        Env.insert("HOME", Home.path());
        // Lets the window test run without a display; the silent test below overrides it.
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        // A fixed locale keeps the output independent of the machine's language.
        Env.insert("LC_ALL", "C.UTF-8");
        Env.insert("LANG", "C.UTF-8");
    }
    int Run(const QStringList &AArgs, QString *AErr = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(Env);
        p.start(QStringLiteral(VC_LOGVISTA_PATH), AArgs);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (AErr)
            *AErr = QString::fromLocal8Bit(p.readAllStandardError());
        // A crash gives -1, which matches neither of the exit codes 0 and 1 that the tests expect.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir Home;
    QString D;
    QProcessEnvironment Env;
};

TEST_F(LogvistaProgram, SilentListOfAllOfMarchWithThreeColumns)
{
    // The plays sit on both edges of March: 29 February and midnight of 1 April must be left out,
    // the first instant of 1 March and the last second of 31 March kept.
    lvtest::WritePlays(D + "Report", {{QDate(2024, 2, 29), QTime(23, 0), "Feb", "/m/feb.mp3", 60000},
                                     {QDate(2024, 3, 1), QTime(0, 0), "First", "/m/first.mp3", 60000, false, "A1"},
                                     {QDate(2024, 3, 31), QTime(23, 59, 59), "Last", "/m/last.mp3", 125000, false, "A2"},
                                     {QDate(2024, 4, 1), QTime(0, 0), "Apr", "/m/apr.mp3", 60000}});
    const QString out = Home.filePath("march");
    QString err;
    // The "|" separator leaves commas free for the field list, and the last day "2024-03-00"
    // stands for 31 March.
    ASSERT_EQ(Run({"-userdir", Home.path(), "--create=" + out + "|csv|2024-03-01|2024-03-00|list|0,1,7"}, &err), 0)
        << err.toStdString();
    QByteArray csv;
    ASSERT_EQ(vctest::runProgram("python3", {"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1],encoding='utf-8')): print('|'.join(r))",
                                             out + ".csv"}, &csv), 0);
    // 01:00 and 02:05 add up to 03:05, so the summary counts only the two plays in the period.
    EXPECT_EQ(csv, "Title|Artist|Length\nFirst|A1|01:00\nLast|A2|02:05\nTotal duration: 03:05\n");

    // The default columns of the play-count report, as PDF.
    ASSERT_EQ(Run({"--silent=" + out + ",PDF,2024-03-01,2024-03-31,playcount"}, &err), 0) << err.toStdString();
    QByteArray text;
    // The extension is in lower case although the format was given as "PDF".
    ASSERT_EQ(vctest::runProgram("pdftotext", {"-layout", out + ".pdf", "-"}, &text), 0);
    // The first eight texts are the captions of the default play-count fields; the others are the
    // two titles and the footer of a single page.
    for (const char *s : {"Title", "Artist", "Album", "Year", "Playcount", "Length", "Total", "Listeners", "First",
                          "Last", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(s)) << s;
    EXPECT_FALSE(text.contains("Feb"));
}

// The player's server may name a desktop platform for its windows and have no display:
// the silent report is made all the same.
TEST_F(LogvistaProgram, SilentRunNeedsNoDisplayWhateverThePlatformVariableSays)
{
    lvtest::WritePlays(D + "Report", {{QDate(2024, 3, 1), QTime(10, 0), "Only", "/m/only.mp3", 60000, false, "A"}});
    const QString out = Home.filePath("nodisplay");
    // Two platforms that need a display and one name that does not exist.
    for (const char *platform : {"xcb", "wayland", "nosuchplatform"}) {
        SCOPED_TRACE(platform);
        Env.insert("QT_QPA_PLATFORM", QString::fromLatin1(platform));
        Env.remove("DISPLAY");
        Env.remove("WAYLAND_DISPLAY");
        // Without this, the file of the previous pass could satisfy the check below.
        QFile::remove(out + ".csv");
        QString err;
        EXPECT_EQ(Run({"--create=" + out + "|csv|2024-03-01|2024-03-31|list|0"}, &err), 0) << err.toStdString();
        EXPECT_TRUE(vctest::readFile(out + ".csv").contains("Only"));
    }
}

TEST_F(LogvistaProgram, SilentFailuresExitOneAndWriteNothing)
{
    const QString out = Home.filePath("bad");
    // An earlier report is put in place to show that wrong parameters are refused before the
    // output file is touched.
    ASSERT_TRUE(vctest::writeFile(out + ".csv", "old"));
    struct
    {
        const char *Arg;
        const char *Error;
    } cases[] = {
        {"--silent=%1,csv,2024-03-01", "Insufficient parameters."},
        {"--silent=%1,xls,2024-03-01,2024-03-02,list", "Unknown report format"},
        {"--create=%1|csv|2024-13-01|2024-03-02|list", "Invalid date"},
    };
    // The cases have, in turn, three parts where five are needed, a format that is not offered,
    // and a month 13. Each must end with code 1, its own message and the old file unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arg);
        QString err;
        EXPECT_EQ(Run({QString::fromLatin1(c.Arg).arg(out)}, &err), 1);
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.Error))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(out + ".xls"));
        EXPECT_EQ(vctest::readFile(out + ".csv"), "old");
    }
}

// Day reports that cannot be read are named; with none readable the run fails with 1 and
// writes nothing. The day files stay as they were.
TEST_F(LogvistaProgram, SilentRunsNameTheDaysThatCannotBeRead)
{
    // Kept in a variable so that the day file can be compared with it after the run.
    const QByteArray random = vctest::pseudoRandomBytes(3000, 7);
    const QString bad = D + "Report/2024-03-02.csv";
    const struct
    {
        const char *Name;
        bool GoodDay;
        int Exit;
        const char *Told;
    } cases[] = {
        {"one day of random bytes beside a good one", true, 0, "These day reports could not be read"},
        {"the only day of random bytes", false, 1, "No day report of the period could be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The folder is emptied for each case; otherwise the good day of the first would make the
        // second succeed.
        QDir(D + "Report").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(D + "Report"));
        if (c.GoodDay)
            lvtest::WritePlays(D + "Report", {{QDate(2024, 3, 1), QTime(10, 0), "Good", "/m/good.mp3", 60000, false, "A"}});
        ASSERT_TRUE(vctest::writeFile(bad, random));
        const QString out = Home.filePath("days");
        QFile::remove(out + ".csv");
        QString err;
        // With the good day one of two files is unreadable, which is a warning and code 0. Alone,
        // the bad file is one of one, which is an error and code 1.
        EXPECT_EQ(Run({"--silent=" + out + ",csv,2024-03-01,2024-03-02,list"}, &err), c.Exit) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.Told))) << err.toStdString();
        EXPECT_TRUE(err.contains(bad)) << err.toStdString();
        EXPECT_EQ(vctest::readFile(bad), random);
        // The output file must exist exactly when there was a readable day.
        EXPECT_EQ(QFile::exists(out + ".csv"), c.GoodDay);
        if (c.GoodDay)
            EXPECT_TRUE(vctest::readFile(out + ".csv").contains("Good"));
    }
}

// True once the process has a handler for SIGTERM (its stop signals are set up).
bool CatchesTerm(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(APid));
    // The status file cannot be opened once the process is gone, which counts as no handler.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // SigCgt is a hexadecimal mask of caught signals in which signal n has bit n-1. SIGTERM is 15
    // on Linux, so bit 14 (0x4000) is tested.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

TEST_F(LogvistaProgram, WindowStoppedBySigtermSavesItsSettings)
{
    // ReportType 1 differs from the default 0, so finding it afterwards shows that the file was
    // read and not replaced by defaults.
    ASSERT_TRUE(vctest::writeFile(D + "reports.ini", "object TReportsIni\r\n  ReportType = 1\r\n  Style = 'Nonesuch'\r\nend\r\n"));
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(QStringLiteral(VC_LOGVISTA_PATH), {"-profile=" + Home.filePath("missing.prf"), "--handle=12345"});
    ASSERT_TRUE(p.waitForStarted(30000));
    // A SIGTERM sent before the handler is set up would kill the process by default, and the
    // settings would not be saved.
    ASSERT_TRUE(vctest::waitUntil([&] { return CatchesTerm(p.processId()); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Death by the signal itself would be reported as a crash, so a normal exit shows that the
    // program handled the signal and closed in order.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray ini = vctest::readFile(D + "reports.ini");
    EXPECT_TRUE(ini.contains("ReportType = 1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Style = 'Windows'")) << ini.toStdString(); // the unknown style fell back
    // Only the main file was written above, so the backup must come from the program's own save.
    EXPECT_TRUE(QFile::exists(D + "reports.ini.bak"));
}

} // namespace
