/*
 * Checks moving files to the trash and the refusal to open an empty target. The trash tests run in
 * a fixture that points HOME and XDG_DATA_HOME at a temporary folder, so results can be read
 * straight from the folders below it. Both variables belong to the whole process and are put back
 * after each test.
 */
#include "platform/winapi/shell.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The trash lives under the home folder; a private home keeps the user's own trash untouched.
class TrashTest : public ::testing::Test
{
protected:
    // XDG_DATA_HOME takes precedence over HOME when the trash folder is located, so changing HOME
    // alone would not be enough where it is set.
    void SetUp() override
    {
        OldHome = qgetenv("HOME");
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", Home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (Home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("HOME", OldHome);
        // A null value means the variable was not set, which differs from set but empty; restoring
        // it as empty would change what later tests see.
        if (OldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", OldData);
    }
    QTemporaryDir Home;
    QByteArray OldHome, OldData;
};

TEST_F(TrashTest, MovesTheFileWhereItCanBeRestored)
{
    const QString file = Home.filePath(QStringLiteral("old show.mp3"));
    ASSERT_TRUE(vctest::writeFile(file, "audio"));
    QString error;
    ASSERT_TRUE(vc::MoveToTrash(file, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    const QString trashed = Home.filePath(QStringLiteral(".local/share/Trash/files/old show.mp3"));
    EXPECT_EQ(vctest::readFile(trashed), QByteArray("audio"));
    EXPECT_TRUE(QFileInfo::exists(Home.filePath(QStringLiteral(".local/share/Trash/info/old show.mp3.trashinfo"))));
}

TEST_F(TrashTest, MissingFileIsAnError)
{
    QString error;
    const QString missing = Home.filePath(QStringLiteral("missing.mp3"));
    EXPECT_FALSE(vc::MoveToTrash(missing, &error));
    EXPECT_EQ(error, QStringLiteral("File not found: \"%1\"").arg(missing));
    EXPECT_FALSE(vc::MoveToTrash(QString()));
}

TEST_F(TrashTest, ATrashThatCannotBeMadeRefusesAndKeepsTheFile)
{
    // Something else in the trash's place: the file stays where it is, and nothing lands
    // in the working folder.
    ASSERT_TRUE(QDir().mkpath(Home.filePath(QStringLiteral(".local/share"))));
    // A plain file named Trash prevents a folder of that name from being created.
    ASSERT_TRUE(vctest::writeFile(Home.filePath(QStringLiteral(".local/share/Trash")), "not a folder"));
    const QString file = Home.filePath(QStringLiteral("show.mp3"));
    ASSERT_TRUE(vctest::writeFile(file, "audio"));
    const QString oldCwd = QDir::currentPath();
    // With the private home as working folder, a move to a relative "files/show.mp3" would land
    // where the last check looks.
    ASSERT_TRUE(QDir::setCurrent(Home.path()));
    QString error;
    EXPECT_FALSE(vc::MoveToTrash(file, &error));
    QDir::setCurrent(oldCwd);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot move \"%1\" to the trash").arg(file))) << error.toStdString();
    EXPECT_EQ(vctest::readFile(file), QByteArray("audio"));
    EXPECT_FALSE(QFileInfo::exists(Home.filePath(QStringLiteral("files/show.mp3"))));
}

TEST(Shell, OpenWithDefaultApplicationNeedsATarget)
{
    EXPECT_FALSE(vc::OpenWithDefaultApplication(QString()));
}

} // namespace
