// The backup progress window and the interactive restore's answers, offscreen.
#include "core/sysutils.h"
#include "player/reports/ui/frm_backupprogress.h"
#include "testsupport/testutil.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    const auto old = vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        return 1;
    });
    QTemporaryDir dir;
    bool restarted = false;
    vc::RunSettingsRestore(nullptr, dir.filePath(QStringLiteral("missing.zip")), [&] { restarted = true; });
    vc::SetMessageBoxPresenter(old);
    EXPECT_FALSE(restarted);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Settings backup/restore: Unable to restore from backup. Error: ")))
        << boxes[0].toStdString();
}

} // namespace
