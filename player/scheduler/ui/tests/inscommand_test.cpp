/*
 * Tests the dialog that inserts a command as a playlist entry: what it offers, what OK makes of
 * the typed text and what Cancel leaves behind. ShowInsertCommandDialog blocks in its own event
 * loop, so TypeAndPress queues the user's part beforehand and that loop runs it.
 */
#include "player/scheduler/ui/frm_inscommand.h"
#include "player/scheduler/vc_commandtemplates.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vc;

namespace {

// Types AText into the open dialog and presses OK (or Cancel).
void TypeAndPress(const QString &AText, bool AOk)
{
    // The zero timer fires once the dialog's event loop runs, so this must be called before the
    // dialog is opened. The text is captured by value because the function has returned by then.
    QTimer::singleShot(0, [AText, AOk] {
        auto *f = qobject_cast<TInsCommandFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->ComboBox1->setEditText(AText);
        (AOk ? f->btOK : f->btCancel)->click();
    });
}

} // namespace

TEST(InsertCommandDialog, OffersTheTemplatesAndStartsWithStop)
{
    TInsCommandFrm f;
    QStringList items;
    for (int i = 0; i < f.ComboBox1->count(); ++i)
        items << f.ComboBox1->itemText(i);
    EXPECT_EQ(items, CommandTemplates());
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("stop"));
    EXPECT_EQ(f.ComboBox1->maxVisibleItems(), 15);
}

TEST(InsertCommandDialog, OkTurnsCommandsIntoEntriesAndKeepsFilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file on disk and the bare name "play list.mp3" share their text but not their path, so
    // the rows below can tell an existing file from mere words.
    const QString file = dir.filePath(QStringLiteral("play list.mp3"));
    const QString folder = dir.filePath(QStringLiteral("play"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A real folder named exactly like a command word; its full path must come back unchanged.
    ASSERT_TRUE(QDir().mkpath(folder));

    struct TRow
    {
        QString Typed, Expected;
    } rows[] = {
        {QStringLiteral("stop"), QStringLiteral("stop.command")},
        {QStringLiteral("setvol 50 2000"), QStringLiteral("setvol 50 2000.command")},
        {QStringLiteral("Morning jingle.mp3"), QStringLiteral("Morning jingle.mp3")},
        // A name that merely starts with a command word and names nothing on disk.
        {QStringLiteral("play list.mp3"), QStringLiteral("play list.mp3.command")},
        {file, file},
        {folder, folder},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.Typed.toStdString());
        // Starts with a foreign value, so a dialog that leaves the name untouched fails the
        // comparison.
        QString name = QStringLiteral("old");
        TypeAndPress(r.Typed, true);
        ASSERT_TRUE(ShowInsertCommandDialog(name, nullptr));
        EXPECT_EQ(name, r.Expected);
    }
}

TEST(InsertCommandDialog, CancelGivesNothing)
{
    QString name = QStringLiteral("unchanged");
    TypeAndPress(QStringLiteral("next"), false);
    EXPECT_FALSE(ShowInsertCommandDialog(name, nullptr));
    EXPECT_EQ(name, QStringLiteral("unchanged"));

    TInsCommandFrm f;
    // open() returns at once, unlike the blocking call above, so the button can be clicked
    // directly without a timer.
    f.open();
    f.btCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.FName.isEmpty());
}
