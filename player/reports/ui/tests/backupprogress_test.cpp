// The backup progress window and the interactive restore's answers, offscreen.
#include "core/sysutils.h"
#include "core/datafolder.h"
#include "player/reports/tests/reports_testutil.h"
#include "player/reports/ui/frm_backupprogress.h"
#include "player/reports/vc_backup.h"
#include "testsupport/testutil.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window made with true shows a percentage and can't be closed by the user's means: close()
// leaves it visible, Complete() only fills the bar to 100, and Finish() is what takes it off the
// screen.
TEST(BackupProgress, ClosesOnlyWhenTheJobSaysSo)
{
    TBackupProgressFrm w(true);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Settings backup and restore"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Please wait..."));
    EXPECT_FALSE(w.Button1->isVisible());
    w.SetPosition(42);
    EXPECT_EQ(w.ProgressBar1->value(), 42);
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.Complete();
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    EXPECT_FALSE(w.Button1->isEnabled());
    w.Finish();
    EXPECT_FALSE(w.isVisible());

    TBackupProgressFrm busy(false);
    EXPECT_EQ(busy.ProgressBar1->maximum(), 0); // the moving bar
}

TEST(BackupProgress, ARestoreThatReplacesNothingDoesNotRestart)
{
    QStringList boxes;
    // The presenter stands in for the modal box, which would otherwise wait for an answer. It
    // records caption and text and answers 1.
    const auto old = vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        return 1;
    });
    QTemporaryDir dir;
    bool restarted = false;
    vc::RunSettingsRestore(nullptr, dir.filePath(QStringLiteral("missing.zip")), [&] { restarted = true; });
    // Put back before the assertions: a failing ASSERT leaves the test at once, and the lambda
    // refers to the local list.
    vc::SetMessageBoxPresenter(old);
    EXPECT_FALSE(restarted);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Settings backup/restore: Unable to restore from backup. Error: ")))
        << boxes[0].toStdString();
}

// The station's records a restore kept are said in its message and in the main log.
TEST(BackupProgress, ARestoreSaysWhichRecordsItKept)
{
    reportstest::EnsurePlayerSettings();
    const QString data = UsrDir();
    QTemporaryDir src, out;
    const QString day = QStringLiteral("Reports/2026-12-28.csv");
    QDir().mkpath(src.filePath(QStringLiteral("Reports")));
    ASSERT_TRUE(vctest::writeFile(src.filePath(day), "one line\n"));
    // A second entry besides the day file gives the restore something to write, so the restart is
    // still asked for although the day file is kept.
    ASSERT_TRUE(vctest::writeFile(src.filePath(QStringLiteral("restored.ini")), "[a]\n"));
    const QString zip = out.filePath(QStringLiteral("b.zip"));
    // The archive goes to a folder of its own, so it doesn't lie inside the tree being packed.
    ASSERT_TRUE(vc::SettingsBackupWrite(src.path() + u'/', zip).Fatal.isEmpty());
    QDir().mkpath(data + QStringLiteral("Reports"));
    // The current file begins with the archived text but has 29 bytes against 9, which makes the
    // archive's copy the shorter one.
    ASSERT_TRUE(vctest::writeFile(data + day, "one line\nand the day went on\n"));
    QStringList boxes;
    const auto old = vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        return 1;
    });
    reportstest::TLogSink log;
    vc::SetMainLogService(&log);
    bool restarted = false;
    vc::RunSettingsRestore(nullptr, zip, [&] { restarted = true; });
    // The sink is a local object, so it is detached before the test can end.
    vc::SetMainLogService(nullptr);
    vc::SetMessageBoxPresenter(old);
    EXPECT_TRUE(restarted);
    const QString kept = day + QStringLiteral(" (kept the current file: the archive's copy is shorter)");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Settings backup/restore: Settings backup restored successfully!")));
    EXPECT_TRUE(boxes[0].contains(kept)) << boxes[0].toStdString();
    // The same sentence must appear in the message box and as the single log entry.
    EXPECT_EQ(log.Take(), QStringList{QStringLiteral("2 Settings restore: ") + kept});
    EXPECT_EQ(vctest::readFile(data + day), QByteArray("one line\nand the day went on\n"));
    // These two were written to the player's data folder, not to a temporary one, so the test
    // removes them itself.
    QFile::remove(data + day);
    QFile::remove(data + QStringLiteral("restored.ini"));
}

} // namespace
