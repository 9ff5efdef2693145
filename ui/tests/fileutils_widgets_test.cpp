/*
 * Checks that InitFileDialog sets the dialog's folder and file name from one path; with false the
 * last suffix is dropped, so show.tape.mp3 becomes show.tape, and with true it is kept.
 */
#include "ui/fileutils_widgets.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(InitFileDialog, FolderAndName)
{
    QTemporaryDir dir;
    QFileDialog dlg;
    // Qt's own dialog can be queried without being shown.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    InitFileDialog(&dlg, dir.filePath(QStringLiteral("show.tape.mp3")), false);
    EXPECT_EQ(dlg.directory().absolutePath(), QDir(dir.path()).absolutePath());
    ASSERT_FALSE(dlg.selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dlg.selectedFiles().first()).fileName(), QStringLiteral("show.tape"));
    InitFileDialog(&dlg, dir.filePath(QStringLiteral("show.tape.mp3")), true);
    EXPECT_EQ(QFileInfo(dlg.selectedFiles().first()).fileName(), QStringLiteral("show.tape.mp3"));
}

} // namespace
