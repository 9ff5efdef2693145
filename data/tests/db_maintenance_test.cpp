// Backup and restore, the database check, the missing-file clean-up and the engine reports.
#include "db_testsupport.h"

#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

using namespace dbtest;

namespace {

// Tests backup and restore, the database check, the engine reports, and the clean-up of tracks
// whose files are gone. The clean-up tests make real files, enter them with AddTrack, delete some
// and compare the tables with what should be left. A missing file counts only while its folder is
// there and not empty; otherwise the folder passes for an unmounted share and its tracks stay.
// Finding and removing can also be called as separate steps, with a plan handed from one to the
// other.
class DbMaintenanceTest : public DbTest
{
protected:
    QString Path(const QString &ARelative) { return FDir.filePath(ARelative); }
    QString MakeFile(const QString &ARelative)
    {
        const QString p = Path(ARelative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(vctest::writeFile(p, "audio"));
        return p;
    }
    // Leaves a row in each table the clean-up has to deal with: the track itself, one taginfo row
    // from CacheSet, and a member row for each library given. Checks use EXPECT, since the ASSERT
    // macros cannot return from a function with a result.
    int64_t AddTrack(TdmSQLite &M, const QString &AFN, std::initializer_list<int32_t> ALibraries)
    {
        const int64_t id = M.GetTrackId(AFN, true);
        EXPECT_NE(id, -1);
        TPlaylistEntry T;
        T.CueIn = 1;
        EXPECT_TRUE(M.SetTrackParams(id, T));
        T.Title = QStringLiteral("t");
        M.CacheSet(AFN, id, T, TCacheMember::crTag);
        for (int32_t lib : ALibraries)
            EXPECT_TRUE(M.LibraryAddTrack(lib, id, AFN));
        return id;
    }
    QStringList Paths(const QString &ATable)
    {
        QStringList p = Raw()->Column(ATable == u"tracks2" ? QStringLiteral("SELECT fn FROM tracks2")
                                                           : QStringLiteral("SELECT fn FROM %1").arg(ATable));
        p.sort();
        return p;
    }
    int TaginfoRows() { return Raw()->Scalar(QStringLiteral("SELECT count(*) FROM taginfo")).toInt(); }
};

TEST_P(DbMaintenanceTest, CleanupListsFirstSkipsUnreachableFoldersAndRemovesOnlyWhenConfirmed)
{
    TdmSQLite &m = Connected();
    int32_t libA = 0, libB = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("A"), libA));
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("B"), libB));
    const QString present = MakeFile(QStringLiteral("music/present.mp3"));
    const QString gone = MakeFile(QStringLiteral("music/gone.mp3"));
    MakeFile(QStringLiteral("music/cover.jpg")); // the folder is there and not empty
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("mnt")))); // a mount point with nothing mounted
    const QString onShare = Path(QStringLiteral("share/album/x.mp3")); // the share is not there
    const QString onMount = Path(QStringLiteral("mnt/y.mp3"));
    const QString windows = QStringLiteral("C:\\Music\\old.mp3"); // a path from another system
    for (const QString &fn : {present, gone, onShare, onMount, windows})
        AddTrack(m, fn, {libA, libB});
    ASSERT_TRUE(QFile::remove(gone));
    const QStringList all = Paths(QStringLiteral("tracks2"));

    // Declined: the list is shown, nothing changes.
    TCleanupPlan shown;
    QList<float> progress;
    // The callback answers false, yet the call returns 1: the result counts the file found,
    // although it was not removed.
    const int32_t found = m.TracksCleanup([&](float p) { progress << p; }, libA, [&](const TCleanupPlan &APlan) {
        shown = APlan;
        return false;
    });
    EXPECT_EQ(found, 1);
    ASSERT_EQ(shown.Missing.size(), 1);
    EXPECT_EQ(shown.Missing[0].FN, gone);
    // Of the five tracks checked, one is present, one is missing and three are in folders that are
    // absent or empty. The Windows path has no "/", so it stands in the list of folders as a
    // whole.
    EXPECT_EQ(shown.SkippedTracks, 3);
    EXPECT_EQ(shown.Checked, 5);
    QStringList skipped = {Path(QStringLiteral("mnt")), Path(QStringLiteral("share/album")), windows};
    skipped.sort();
    EXPECT_EQ(shown.SkippedFolders, skipped);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 101.0f);
    EXPECT_EQ(Paths(QStringLiteral("tracks2")), all);
    EXPECT_EQ(TaginfoRows(), 5);

    // Confirmed: only the missing file of a reachable folder goes, from the tracks, the
    // cache and every library it belonged to, not only the one shown.
    EXPECT_EQ(m.TracksCleanup({}, libA, [](const TCleanupPlan &) { return true; }), 1);
    QStringList left = all;
    left.removeAll(gone);
    EXPECT_EQ(Paths(QStringLiteral("tracks2")), left);
    EXPECT_EQ(TaginfoRows(), 4);
    EXPECT_EQ(Paths(QStringLiteral("library_%1").arg(libA)), left);
    EXPECT_EQ(Paths(QStringLiteral("library_%1").arg(libB)), left);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // Without a confirmation nothing is ever removed.
    ASSERT_TRUE(QFile::remove(present));
    // cover.jpg is what still keeps the folder from being empty, so present.mp3 counts as missing
    // and not as skipped. With an empty callback the call finds it, returns 1 and removes nothing.
    EXPECT_EQ(m.TracksCleanup({}, libA, {}), 1);
    EXPECT_EQ(Paths(QStringLiteral("tracks2")), left);
}

// The caller that asked the user before the clean-up calls it with two arguments: the
// missing files of reachable folders go; an unreachable share keeps its tracks.
TEST_P(DbMaintenanceTest, CleanupWithTwoArgumentsRemovesWhatItFinds)
{
    TdmSQLite &m = Connected();
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("L"), lib));
    const QString present = MakeFile(QStringLiteral("music/present.mp3"));
    const QString gone = MakeFile(QStringLiteral("music/gone.mp3"));
    const QString onShare = Path(QStringLiteral("share/album/x.mp3"));
    for (const QString &fn : {present, gone, onShare})
        AddTrack(m, fn, {lib});
    ASSERT_TRUE(QFile::remove(gone));
    QList<float> progress;
    // Leaving the callback out differs from passing an empty one: here the missing file is removed
    // at once, where {} in the test above kept it. A caller that has not asked the user must
    // therefore pass the third argument.
    EXPECT_EQ(m.TracksCleanup([&](float p) { progress << p; }, lib), 1);
    QStringList left = {present, onShare};
    left.sort();
    QStringList tracks = Paths(QStringLiteral("tracks2"));
    tracks.sort();
    EXPECT_EQ(tracks, left);
    QStringList members = Paths(QStringLiteral("library_%1").arg(lib));
    members.sort();
    EXPECT_EQ(members, left);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 101.0f);
}

TEST_P(DbMaintenanceTest, CleanupOfAnUnreachableFolderRemovesNothing)
{
    TdmSQLite &m = Connected();
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Share"), lib));
    // A whole share with its tracks, unmounted: none of its files can be seen.
    for (int i = 0; i < 3; ++i)
        AddTrack(m, Path(QStringLiteral("nas/music/%1.mp3").arg(i)), {lib});
    bool asked = false;
    // The callback would agree to the removal, so the tracks are kept by the folder check alone.
    // It is not called when nothing is missing.
    EXPECT_EQ(m.TracksCleanup({}, lib, [&](const TCleanupPlan &) { return asked = true; }), 0);
    EXPECT_FALSE(asked); // nothing to confirm
    EXPECT_EQ(Paths(QStringLiteral("tracks2")).size(), 3);
    EXPECT_EQ(Paths(QStringLiteral("library_%1").arg(lib)).size(), 3);
    EXPECT_EQ(TaginfoRows(), 3);

    // A plan made while the files were missing removes nothing once they are back.
    const QString fn = MakeFile(QStringLiteral("music/back.mp3"));
    MakeFile(QStringLiteral("music/other.mp3"));
    AddTrack(m, fn, {lib});
    ASSERT_TRUE(QFile::remove(fn));
    // other.mp3 keeps the folder from being empty, so back.mp3 gets into the plan. Removal has to
    // look at the file again, because time can pass after the plan is made; here the file returns
    // in between and the result is 0.
    const TCleanupPlan plan = m.TracksCleanupFind({});
    ASSERT_EQ(plan.Missing.size(), 1);
    MakeFile(QStringLiteral("music/back.mp3"));
    EXPECT_EQ(m.TracksCleanupRemove(plan, lib), 0);
    EXPECT_EQ(Paths(QStringLiteral("tracks2")).size(), 4);
}

TEST_P(DbMaintenanceTest, CleanupReportsItsProgress)
{
    TdmSQLite &m = Connected();
    for (int i = 0; i < 4; ++i)
        AddTrack(m, MakeFile(QStringLiteral("music/%1.mp3").arg(i)), {});
    QList<float> progress;
    EXPECT_EQ(m.TracksCleanup([&](float p) { progress << p; }, -1, [](const TCleanupPlan &) { return true; }), 0);
    // With four tracks each step is 75 / 4 = 18.75, starting from 0, and 101 is the closing value.
    // These fractions are exact in a float, so a plain comparison works.
    EXPECT_EQ(progress, QList<float>({0.0f, 18.75f, 37.5f, 56.25f, 101.0f}));
}

TEST_P(DbMaintenanceTest, BackupAndRestore)
{
    TdmSQLite &m = Connected();
    const QString backup = Path(QStringLiteral("backup/tracks-backup.db"));
    QDir().mkpath(Path(QStringLiteral("backup")));
    // On MySQL both calls are refused without a report, unlike the failures on SQLite below; the
    // caller sees just false.
    if (IsMySQL()) {
        EXPECT_FALSE(m.DatabaseBackup(backup));
        EXPECT_FALSE(m.DatabaseRestore(backup));
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_TRUE(FSink.TakeErrors().isEmpty());
        return;
    }
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Kept"), lib));
    // The older file shows that an existing backup is replaced, and the folder listing after it
    // that no working file stays beside the new one.
    ASSERT_TRUE(vctest::writeFile(backup, "an older backup"));
    ASSERT_TRUE(m.DatabaseBackup(backup));
    EXPECT_EQ(QDir(Path(QStringLiteral("backup"))).entryList(QDir::Files), QStringList({"tracks-backup.db"}));
    // Both changes come after the backup, so the restore has to bring back "Kept" and drop
    // "Later"; checking "Kept" alone would not tell a replaced database from a merged one.
    ASSERT_TRUE(m.LibraryDelete(lib));
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Later"), lib));

    ASSERT_TRUE(m.DatabaseRestore(backup));
    EXPECT_NE(m.LibraryGetIdByName(QStringLiteral("Kept")), -1);
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("Later")), -1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // A file that is no track database is refused; nothing is lost.
    const QString notes = Path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(vctest::writeFile(notes, "not a database"));
    EXPECT_FALSE(m.DatabaseRestore(notes));
    EXPECT_FALSE(m.DatabaseRestore(Path(QStringLiteral("missing.db"))));
    EXPECT_EQ(FSink.TakeErrors().size(), 2);
    EXPECT_NE(m.LibraryGetIdByName(QStringLiteral("Kept")), -1);
    // Backing up onto the database itself is refused.
    EXPECT_FALSE(m.DatabaseBackup(FDBFile));
    EXPECT_EQ(FSink.TakeErrors().size(), 1);
    EXPECT_NE(m.LibraryGetIdByName(QStringLiteral("Kept")), -1);
}

TEST_P(DbMaintenanceTest, CheckLeavesTheConnectionClosed)
{
    TdmSQLite &m = Connected();
    ASSERT_NE(m.GetTrackId(QStringLiteral("/m/a.mp3"), true), -1);
    if (IsMySQL()) {
        QStringList boxes;
        // Catches the text of the error box. The lambda refers to the local list, so the old
        // presenter has to be back before the block ends.
        const auto previous = vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int AFlags) {
            boxes << ACaption + u'|' + AText + u'|' + QString::number(AFlags);
            return IDOK;
        });
        EXPECT_FALSE(m.DatabaseCheck());
        vc::SetMessageBoxPresenter(previous);
        EXPECT_EQ(FSink.TakeErrors().size(), 1);
        EXPECT_EQ(boxes, QStringList({"Error|Unable to optimize database. Please ensure that all programs using the "
                                      "database are closed. Error: only an SQLite database can be checked "
                                      "(EDatabaseError)|48"}));
    } else {
        EXPECT_TRUE(m.DatabaseCheck()) << FSink.TakeErrors().join(u'\n').toStdString();
        // ANALYZE fills sqlite_stat1, so rows in it show that the statistics were gathered.
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_stat1")).toInt() > 0, true);
    }
    // The track exists, but with the connection closed the lookup gives -1 and reports nothing.
    // Code that runs a check has to connect again before it uses the database.
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/m/a.mp3"), false), -1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbMaintenanceTest, EngineReports)
{
    TdmSQLite &m = Connected();
    if (IsMySQL()) {
        EXPECT_TRUE(m.CheckDBParams().isEmpty());
        const QStringList errors = FSink.TakeErrors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral("/CheckDBParams)"))) << errors[0].toStdString();
        return;
    }
    EXPECT_EQ(m.CheckDBParams(), QStringLiteral("read_uncommitted=0\nsynchronous=1\nlocking_mode=normal\njournal=wal\n"
                                                "page_size=4096\nencoding=UTF-8\nauto_vacuum=0\nbusy_timeout=10000\n"));
    // Compared with the SQLite library the test itself runs with, so an update of that library
    // needs no change here.
    EXPECT_EQ(m.GetSQLiteVersion(), QString::fromLatin1(sqlite3_libversion()));
}

INSTANTIATE_TEST_SUITE_P(Backends, DbMaintenanceTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);

} // namespace
