// The "Send Bug Reports" window: the sender starts once the window shows and its lines
// appear in order; closing at once stops it without waiting and sends nothing.
#include "player/reports/ui/frm_sendbugreports.h"

#include "player/reports/vc_bugreport.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SendBugReports, ShowsTheSendersLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("bugreport_1.txt")), "x"));
    TSendBugReportsFrm f(dir.path(), QString());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Send Bug Reports"));
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&f] { return f.Lines().size() == 3; }, 60000)) << f.Lines().join('|').toStdString();
    EXPECT_EQ(f.Lines(), QStringList({"1 bugreports found", "bugreport_1.txt", "No bug-report service is set."}));
    f.Button1->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.T, nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("bugreport_1.txt"))));
}

TEST(SendBugReports, ClosingAtOnceStopsTheSender)
{
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("bugreport_%1.txt").arg(i)), "x"));
    {
        TSendBugReportsFrm f(dir.path(), QStringLiteral("https://127.0.0.1:9/upload"));
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&f] { return f.T != nullptr; }, 60000));
        f.reject();
        EXPECT_EQ(f.T, nullptr);
    }
    // The window is gone; whatever the sender still does, it keeps the reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("bugreport*.txt")}, QDir::Files).size(), 20);
}
