// "Settings backup and restore": the track database copied on a worker over a real SQLite
// file, a bad restore refused, "Reset to Default" writing the defaults, and the
// administrator right asked when each command runs.
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "data/db_sqlite.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_uac.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <sys/resource.h>

namespace {

class Backup : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            if (Answers.empty())
                return IDOK;
            const int a = Answers.front();
            Answers.pop_front();
            return a;
        });
        P = Tmp.path() + QLatin1Char('/');
        Db.SetUserDir(P);
        Db.Connect(P + QStringLiteral("tracks.db"));
        int32_t id = 0;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(Db.LibraryCreate(QStringLiteral("Library %1").arg(i), id));
        KeptDb = dmSQLite;
        dmSQLite = &Db;
        Form->BackupFileDialog = [this](int AKind, const QString &, const QString &AName) {
            Asked << AKind;
            Suggested = AName;
            return Chosen;
        };
    }
    void TearDown() override
    {
        // No events are handled here: the close "Reset to Default" queued goes with the window.
        TForm1::WaitForDatabaseCopy();
        dmSQLite = KeptDb;
        CloseReason = 0;
        UserWindowTest::TearDown();
    }
    // The answer box of the copy running now.
    bool WaitForAnswer()
    {
        const qsizetype n = Boxes.size();
        return vctest::waitUntil([&] { return Boxes.size() > n && !TForm1::DatabaseCopyRunning(); }, 60000);
    }
    QString Sql(const QString &AFile, const QString &AQuery)
    {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("sqlite3"), {AFile, AQuery}, &out), 0);
        return QString::fromUtf8(out).trimmed();
    }

    QTemporaryDir Tmp;
    QString P;
    TdmSQLite Db;
    TdmSQLite *KeptDb = nullptr;
    QList<int> Asked;
    QString Chosen, Suggested;
    std::deque<int> Answers;
};

// An old backup is replaced only by a whole copy: a copy that cannot be written whole
// (a file-size limit) leaves it as it was; a good one passes the integrity check.
TEST_F(Backup, TheDatabaseBackupReplacesAnOldOneOnlyWhole)
{
    Chosen = P + QStringLiteral("old backup.db");
    const QByteArray old = "an earlier backup, kept until a whole one replaces it";
    ASSERT_TRUE(vctest::writeFile(Chosen, old));
    {
        rlimit kept{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
        const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = kept;
        small.rlim_cur = 8192;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Form->Backupdatabase1->trigger();
        TForm1::WaitForDatabaseCopy();
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, keptSignal);
    }
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Boxes.last(), QStringLiteral("Unable to create backup."));
    EXPECT_EQ(vctest::readFile(Chosen), old);
    EXPECT_EQ(QDir(P).entryList({QStringLiteral("*.tmp-*")}, QDir::Files), QStringList());

    Form->Backupdatabase1->trigger();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Boxes.last(), QStringLiteral("Backup created successfully."));
    EXPECT_EQ(Sql(Chosen, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Sql(Chosen, QStringLiteral("SELECT count(*) FROM libraries")), QStringLiteral("40"));
    EXPECT_EQ(Asked, (QList<int>{2, 2}));
}

// A text file is no database: the error box, the database as it was; No asks nothing more.
TEST_F(Backup, ARestoreOfAnythingButADatabaseChangesNothing)
{
    Chosen = P + QStringLiteral("notes.db");
    ASSERT_TRUE(vctest::writeFile(Chosen, "not a database\n"));
    Answers = {IDNO};
    Form->Restoredatabase1->trigger();
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_FALSE(TForm1::DatabaseCopyRunning());
    Answers = {IDYES};
    Form->Restoredatabase1->trigger();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Boxes.last(), QStringLiteral("An error occurred. Backup can not be restored."));
    Db.Disconnect();
    EXPECT_EQ(Sql(P + QStringLiteral("tracks.db"), QStringLiteral("SELECT count(*) FROM libraries")), QStringLiteral("40"));
}

// Without the administrator right none of the commands asks for a file or writes anything.
TEST_F(Backup, EveryCommandAsksForTheAdministratorRight)
{
    const QString prf = ProfileFileName();
    ASSERT_TRUE(Profile()->Save(prf, true));
    const QByteArray before = vctest::readFile(prf);
    LoginWith(UACNewUserPerms);
    Answers = {IDYES, IDYES, IDYES, IDYES, IDYES, IDYES};
    for (QAction *a : {Form->Backupsettings1, Form->Restoresettingsfrombackup1, Form->Backupdatabase1,
                       Form->Restoredatabase1, Form->ResettoDefault1}) {
        Boxes.clear();
        a->trigger();
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")})
            << a->objectName().toStdString();
    }
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(vctest::readFile(prf), before);
    EXPECT_EQ(CloseReason, 0);
}

// Reset to Default writes the defaults over the profile file, auto-save or not, then
// closes the program; No leaves everything.
TEST_F(Backup, ResetToDefaultWritesTheDefaults)
{
    TProfileStd *p = Profile();
    const QString prf = ProfileFileName();
    p->TitleFormat = QStringLiteral("Custom %t of the morning show");
    p->AutoSavePrf = false;
    ASSERT_TRUE(p->Save(prf, true));
    Answers = {IDNO};
    Form->ResettoDefault1->trigger();
    EXPECT_TRUE(vctest::readFile(prf).contains("of the morning show"));
    EXPECT_EQ(CloseReason, 0);

    Boxes.clear();
    Answers = {IDYES};
    Form->ResettoDefault1->trigger();
    EXPECT_EQ(Boxes, (QStringList{QStringLiteral("Are you sure?"), QStringLiteral("Please restart Vellacast.")}));
    EXPECT_EQ(CloseReason, 1); // the close is on its way
    const QByteArray text = vctest::readFile(prf);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("of the morning show"));
    TProfileStd read;
    read.Read(prf);
    EXPECT_EQ(read.TitleFormat, TProfileStd().TitleFormat);
}

// The settings archive: the name of the station's day in the folder of the last one, and
// the folder of the chosen file remembered.
TEST_F(Backup, SettingsBackupSuggestsTheDayAndKeepsTheFolder)
{
    Chosen = QString(); // cancelled
    Profile()->SettingsBackupPath = P;
    Form->Backupsettings1->trigger();
    EXPECT_EQ(Suggested, NowInTimeZone().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(Profile()->SettingsBackupPath, P);
    // A file that is no archive: the restore reports it, and its folder is remembered.
    QDir().mkpath(P + QStringLiteral("elsewhere"));
    Chosen = P + QStringLiteral("elsewhere/broken.zip");
    ASSERT_TRUE(vctest::writeFile(Chosen, "no archive"));
    Boxes.clear();
    Form->Restoresettingsfrombackup1->trigger();
    EXPECT_FALSE(Boxes.isEmpty());
    EXPECT_EQ(Profile()->SettingsBackupPath, P + QStringLiteral("elsewhere/"));
    EXPECT_TRUE(Form->isEnabled());
}

} // namespace
