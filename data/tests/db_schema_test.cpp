// Schema creation, migration from every older version, and the connection's own rules.
#include "db_testsupport.h"

#include "testsupport/testutil.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

using namespace dbtest;

namespace {

// Both schema tests compare this list in order, so a migrated table must end with the same column
// order as a new one. That is why lastplayedhistory and mixstart stand after tagslist: older
// databases gain them at the end. A new column belongs at the end here too.
const QStringList Tracks2Columns = QStringLiteral(
    "track_id fn valid bpm rating gender language lastplayed playcount intro outro cuein cueout fadein fadeout "
    "mixpoint level identifier disablesong startdate enddate hookin hookout voiceins voiceinsparams field1 "
    "field2 field3 field4 field5 dateadded tagslist lastplayedhistory mixstart").split(u' ');
// The first twelve names are the columns BuildLegacy gives taginfo from version 7 on. The last
// six, publisher to lyrics, are the ones the step from version 10 adds, in the order it adds them.
const QStringList TaginfoColumns = QStringLiteral(
    "track_id modified_tag title artist album year comment genre replaygain_t replaygain_a modified_len length "
    "publisher albumartist composer copyright tracknumber lyrics").split(u' ');

// The tests write old or broken databases through a raw connection, let a module open them, and
// then read the result through a raw connection again. What they check is therefore what is
// stored, not what the module believes.
class DbSchemaTest : public DbTest
{
protected:
    // A database as a release of schema version AVersion left it, with a little data.
    void BuildLegacy(int AVersion)
    {
        // Held only inside this function, so the raw connection is given up on return, before a
        // module opens the database.
        auto raw = Raw();
        const bool my = IsMySQL();
        raw->Exec(QStringLiteral("CREATE TABLE version (ver INT)"));
        raw->Exec(QStringLiteral("INSERT INTO version (ver) VALUES (%1)").arg(AVersion));
        // Up to version 6 the tables are keyed by the path itself; from 7 on by a track_id. The
        // optional columns follow the version: a database of version 5 gets dateadded, the
        // replaygain pair and modified_len, but no tagslist.
        if (AVersion <= 6) {
            // MySQL cannot put a UNIQUE key on a TEXT column without a prefix length, so the path
            // is a VARCHAR there, of a length that depends on the version. SQLite has no such
            // limit.
            const QString fn = !my ? QStringLiteral("TEXT")
                                   : (AVersion < 3 ? QStringLiteral("VARCHAR(255)") : QStringLiteral("VARCHAR(768)"));
            const QString opts = my && AVersion < 3 ? QStringLiteral(" DEFAULT CHARSET=utf8") : QString();
            raw->Exec(QStringLiteral(
                          "CREATE TABLE tracks (fn %1 UNIQUE NOT NULL, bpm TEXT, rating INT, gender INT, language TEXT, "
                          "lastplayed TEXT, playcount INT, intro INT, outro INT, cuein INT, cueout INT, fadein INT, "
                          "fadeout INT, mixpoint INT, tracklen INT, level DOUBLE, identifier TEXT, disablesong INT, "
                          "startdate TEXT, enddate TEXT, rgtrack TEXT, rgalbum TEXT, hookin TEXT, hookout TEXT, "
                          "voiceins INT, voiceinsparams TEXT, field1 TEXT, field2 TEXT, field3 TEXT, field4 TEXT, "
                          "field5 TEXT%2%3)%4")
                          .arg(fn, AVersion >= 2 ? QStringLiteral(", dateadded TEXT") : QString(),
                               AVersion >= 6 ? QStringLiteral(", tagslist TEXT") : QString(), opts));
            raw->Exec(QStringLiteral("CREATE TABLE cache2 (fn %1 UNIQUE NOT NULL, modified DOUBLE NOT NULL, title TEXT, "
                                     "artist TEXT, album TEXT, year TEXT, comment TEXT, genre TEXT, length INT%2%3)%4")
                          .arg(fn, AVersion >= 4 ? QStringLiteral(", replaygain_t TEXT, replaygain_a TEXT") : QString(),
                               AVersion >= 5 ? QStringLiteral(", modified_len DOUBLE") : QString(), opts));
            // Holds no rows and is there only to be dropped: the migration test checks that
            // neither cache table is left.
            raw->Exec(QStringLiteral("CREATE TABLE cache (fn TEXT, data TEXT)"));
            // The three rows differ in playcount: 5, 0 and NULL. The migration test expects the
            // first two in tracks2 and the third gone, so what counts is that a play count exists,
            // not that it is above zero.
            raw->Exec(QStringLiteral("INSERT INTO tracks (fn, playcount, cuein, cueout, field1, rating) VALUES "
                                     "('/m/One.mp3', 5, 100, 200000, 'Кино', 4)"));
            raw->Exec(QStringLiteral("INSERT INTO tracks (fn, playcount, cuein) VALUES ('/m/Two.mp3', 0, -1)"));
            raw->Exec(QStringLiteral("INSERT INTO tracks (fn, playcount, cuein) VALUES ('/m/Never.mp3', NULL, 7)"));
            // One cached row is enough: after the migration taginfo must count 0 rows, which would
            // be 1 if the old cache were copied.
            raw->Exec(QStringLiteral("INSERT INTO cache2 (fn, modified, title, length) VALUES ('/m/One.mp3', 1.5, 'T', 1000)"));
            return;
        }
        // WITHOUT ROWID is SQLite syntax that MySQL would reject, so it is added for SQLite alone.
        raw->Exec(QStringLiteral("CREATE TABLE taginfo (track_id INTEGER PRIMARY KEY, modified_tag DOUBLE, title TEXT, "
                                 "artist TEXT, album TEXT, year TEXT, comment TEXT, genre TEXT, replaygain_t TEXT, "
                                 "replaygain_a TEXT, modified_len DOUBLE, length INT)%1")
                      .arg(my ? QString() : QStringLiteral(" WITHOUT ROWID")));
        // SQLite numbers an INTEGER PRIMARY KEY by itself, while MySQL needs AUTO_INCREMENT for
        // it. Version 7 has neither of the two late columns, 8 and 9 have lastplayedhistory, and
        // 10 has mixstart as well.
        raw->Exec(QStringLiteral("CREATE TABLE tracks2 (track_id INTEGER PRIMARY KEY%1, fn %2 UNIQUE NOT NULL, valid INT, "
                                 "bpm TEXT, rating INT, gender INT, language TEXT, lastplayed TEXT, playcount INT, "
                                 "intro INT, outro INT, cuein INT, cueout INT, fadein INT, fadeout INT, mixpoint INT, "
                                 "level DOUBLE, identifier TEXT, disablesong INT, startdate TEXT, enddate TEXT, "
                                 "hookin TEXT, hookout TEXT, voiceins TEXT, voiceinsparams TEXT, field1 TEXT, "
                                 "field2 TEXT, field3 TEXT, field4 TEXT, field5 TEXT, dateadded TEXT, tagslist TEXT%3%4)")
                      .arg(my ? QStringLiteral(" AUTO_INCREMENT") : QString(),
                           my ? QStringLiteral("VARCHAR(768)") : QStringLiteral("TEXT"),
                           AVersion >= 8 ? QStringLiteral(", lastplayedhistory TEXT") : QString(),
                           AVersion >= 10 ? QStringLiteral(", mixstart INT") : QString()));
        raw->Exec(QStringLiteral("CREATE TABLE libraries (id INTEGER PRIMARY KEY%1, name %2 UNIQUE NOT NULL)")
                      .arg(my ? QStringLiteral(" AUTO_INCREMENT") : QString(),
                           my ? QStringLiteral("VARCHAR(255)") : QStringLiteral("TEXT")));
        // The id is 7 rather than 1, so a migration that numbered the tracks anew would show up in
        // the tests that look for 7.
        raw->Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid, cuein, playcount, field1) VALUES "
                                 "(7, '/m/One.mp3', 1, 100, 5, 'Кино')"));
        // modified_tag starts at a value other than zero, so the 0 expected after the migration
        // can only come from the migration.
        raw->Exec(QStringLiteral("INSERT INTO taginfo (track_id, modified_tag, title, length) VALUES (7, 12345.5, 'T', 1000)"));
    }

    // Asks the database through a raw connection, so it also works while the module is unusable
    // after a failed or refused open.
    int StoredVersion() { return Raw()->Scalar(QStringLiteral("SELECT ver FROM version")).toInt(); }
};

TEST_P(DbSchemaTest, NewDatabaseGetsTheCurrentTables)
{
    TdmSQLite &m = Connected();
    // The id counts successful connects: it is 0 before the first one and 1 after it.
    EXPECT_EQ(m.ConnectId(), 1);
    auto raw = Raw();
    EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT ver FROM version")).toInt(), 11);
    // The table must hold a single row, since the version is read without any condition and a
    // second row would make the answer depend on row order.
    EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT count(*) FROM version")).toInt(), 1);
    EXPECT_EQ(raw->Tables(), NewDatabaseTables());
    EXPECT_EQ(raw->Columns(QStringLiteral("tracks2")), Tracks2Columns);
    EXPECT_EQ(raw->Columns(QStringLiteral("taginfo")), TaginfoColumns);
    EXPECT_EQ(raw->Columns(QStringLiteral("libraries")), QStringList({"id", "name"}));
    EXPECT_EQ(raw->Columns(QStringLiteral("version")), QStringList({"ver"}));
    // DISTINCT folds the three tables into one row only if they share the collation. The path
    // column departs from it with a binary one: under utf8mb4_unicode_ci, Song.mp3 and song.mp3
    // would be equal and collide on the unique key.
    if (IsMySQL()) {
        EXPECT_EQ(raw->Column(QStringLiteral("SELECT DISTINCT table_collation FROM information_schema.tables WHERE "
                                             "table_schema = DATABASE() AND table_name IN ('tracks2','taginfo','libraries')")),
                  QStringList({"utf8mb4_unicode_ci"}));
        EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT collation_name FROM information_schema.columns WHERE table_schema = "
                                             "DATABASE() AND table_name = 'tracks2' AND column_name = 'fn'"))
                      .toString(),
                  QStringLiteral("utf8mb4_bin"));
        EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT default_character_set_name FROM information_schema.schemata "
                                             "WHERE schema_name = DATABASE()"))
                      .toString(),
                  QStringLiteral("utf8mb4"));
    } else {
        // WAL mode is stored in the file, so a separate connection sees it too. The page size is
        // relied on below, where the damaged-file test works out byte offsets from 4096.
        EXPECT_EQ(raw->Scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(raw->Scalar(QStringLiteral("PRAGMA page_size")).toInt(), 4096);
        // sqlite_master keeps the text of the CREATE statement, which makes the table option
        // visible at its end.
        EXPECT_TRUE(raw->Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='taginfo'"))
                        .toString()
                        .endsWith(QStringLiteral("WITHOUT ROWID")));
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// Each round starts from an empty database, builds one old version in it and connects, which runs
// every step from there up to 11.
TEST_P(DbSchemaTest, EveryOlderVersionMigratesToTheCurrentOne)
{
    for (int from = 1; from <= 10; ++from) {
        SCOPED_TRACE("from version " + std::to_string(from));
        // The modules of the previous round go first, so that none still holds the database that
        // is removed next. For SQLite the -wal and -shm files must go with the main file, or
        // SQLite could take them as belonging to the new one.
        FModules.clear();
        if (IsMySQL())
            DropDatabase();
        else
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(FDBFile + QLatin1String(suffix));
        BuildLegacy(from);
        Connected();
        auto raw = Raw();
        EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT ver FROM version")).toInt(), 11);
        EXPECT_EQ(raw->Columns(QStringLiteral("tracks2")), Tracks2Columns);
        EXPECT_EQ(raw->Columns(QStringLiteral("taginfo")), TaginfoColumns);
        const QStringList tables = raw->Tables();
        // Tells something for versions up to 6 only, as BuildLegacy makes these tables for no
        // later one. For those same versions libraries has to be created by the migration.
        EXPECT_FALSE(tables.contains(QStringLiteral("cache2")));
        EXPECT_FALSE(tables.contains(QStringLiteral("cache")));
        EXPECT_TRUE(tables.contains(QStringLiteral("libraries")));
        if (from <= 6) {
            // Rows with a play count are copied, valid; the old cache is dropped, not copied.
            EXPECT_EQ(raw->Rows(QStringLiteral("SELECT fn, valid, cuein, cueout, playcount, field1, rating FROM tracks2 ORDER BY fn")),
                      QList<QStringList>({{"/m/One.mp3", "1", "100", "200000", "5", "Кино", "4"},
                                          {"/m/Two.mp3", "1", "-1", "NULL", "0", "NULL", "NULL"}}));
            EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT count(*) FROM taginfo")).toInt(), 0);
            // The old tracks table is left in place beside tracks2, unlike the two caches.
            EXPECT_TRUE(tables.contains(QStringLiteral("tracks")));
        } else {
            // The id 7 must survive, because taginfo refers to its track by that number.
            EXPECT_EQ(raw->Rows(QStringLiteral("SELECT track_id, fn, valid, cuein, field1 FROM tracks2")),
                      QList<QStringList>({{"7", "/m/One.mp3", "1", "100", "Кино"}}));
            // The tag cache becomes stale (read again from the files); the length stays.
            EXPECT_EQ(raw->Rows(QStringLiteral("SELECT modified_tag, title, length FROM taginfo")),
                      QList<QStringList>({{"0", "T", "1000"}}));
        }
        EXPECT_TRUE(FSink.TakeErrors().isEmpty());
    }
}

TEST_P(DbSchemaTest, MigrationStoppedPartWayCompletesOnTheNextConnect)
{
    BuildLegacy(10);
    // The fourth statement of the step from 10 fails: the stale-marking update and two of
    // the six new columns ran before it.
    vc::SetMigrationHook([](int AFrom, int AStatement) {
        // Statements count from 0, so 3 is the fourth: 0 is the update, 1 adds publisher and 2
        // adds albumartist. The hook runs before its statement, so composer is never added.
        if (AFrom == 10 && AStatement == 3)
            throw EDatabaseError(QStringLiteral("simulated failure"));
    });
    TdmSQLite &first = NewModule();
    ConnectModule(first);
    // Cleared before the second connect, which would otherwise fail at the same statement.
    vc::SetMigrationHook({});
    EXPECT_FALSE(first.PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("simulated failure"));
    // The version is raised only once its step is complete. Still reading 10, the next connect
    // runs the same step again from its start.
    EXPECT_EQ(StoredVersion(), 10);
    {
        auto raw = Raw();
        // MySQL commits implicitly at each ALTER TABLE, so a rollback cannot take the added
        // columns back. SQLite's schema changes are part of the transaction.
        const QStringList cols = raw->Columns(QStringLiteral("taginfo"));
        // SQLite rolls the step back; on MySQL the columns added before the failure stay.
        EXPECT_EQ(cols.contains(QStringLiteral("albumartist")), IsMySQL());
        EXPECT_FALSE(cols.contains(QStringLiteral("composer")));
    }
    // The module refuses work while unusable, without touching the database.
    EXPECT_EQ(first.GetTrackId(QStringLiteral("/m/One.mp3"), false), -1);
    // The errors were taken above, so an empty list here shows that the refused call reported
    // nothing of its own.
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // On MySQL the repeated step meets publisher and albumartist already there and has to get past
    // them. The ordered column list below shows that it ends with the same table on both back
    // ends.
    ConnectModule(first);
    EXPECT_TRUE(first.PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    EXPECT_EQ(StoredVersion(), 11);
    EXPECT_EQ(Raw()->Columns(QStringLiteral("taginfo")), TaginfoColumns);
    EXPECT_EQ(first.GetTrackId(QStringLiteral("/m/One.mp3"), false), 7);
}

// A database a newer version made is refused with a text that says so, and nothing in it
// is written (an SQLite file stays byte for byte as it was).
TEST_P(DbSchemaTest, NewerSchemaIsRefusedAndLeftAlone)
{
    {
        // In a block of its own, so the raw connection is gone before the file's bytes are taken
        // for the comparison.
        auto raw = Raw();
        raw->Exec(QStringLiteral("CREATE TABLE version (ver INT)"));
        raw->Exec(QStringLiteral("INSERT INTO version (ver) VALUES (12)"));
    }
    const QByteArray bytes = IsMySQL() ? QByteArray() : vctest::readFile(FDBFile);
    TdmSQLite &m = NewModule();
    ConnectModule(m);
    EXPECT_FALSE(m.PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("was made by a newer version of Vellacast (schema version 12; this "
                                                  "version knows up to 11)")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(IsMySQL() ? FDBName : FDBFile)) << errors[0].toStdString();
    // The module keeps the reason for the refusal, in the same words it reported.
    EXPECT_EQ(m.OpenRefusal(), errors[0]);
    EXPECT_EQ(StoredVersion(), 12);
    // No other table may appear: the version has to be checked before any table is created. For
    // SQLite it must also come before the switch to WAL, which rewrites bytes in the file header
    // and would fail the comparison below.
    EXPECT_EQ(Raw()->Tables(), QStringList({"version"}));
    if (!IsMySQL())
        EXPECT_EQ(vctest::readFile(FDBFile), bytes);
    // Nothing works on it, and nothing is written by a later call either.
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/m/a.mp3"), true), -1);
    // The call above asked for the track to be created, so an unrefused one would have had to make
    // tables first.
    EXPECT_EQ(Raw()->Tables(), QStringList({"version"}));
}

// A file with a garbled page is found at the open by SQLite's quick check: refused with a
// text that names the file and says it is damaged, and left as it is.
TEST_P(DbSchemaTest, ADamagedFileIsRefusedAtTheOpen)
{
    if (IsMySQL())
        GTEST_SKIP() << "SQLite files only";
    {
        TdmSQLite &m = Connected();
        // Each path has at least 44 characters, so 400 of them come to more than 17,000 bytes.
        // They cannot fit one 4096-byte page, and the root page has to lead to others.
        for (int i = 0; i < 400; ++i)
            ASSERT_NE(m.GetTrackId(QStringLiteral("/music/a rather long folder name/track %1.mp3").arg(i), true), -1);
        // When the last connection to a WAL database closes, SQLite moves the log into the main
        // file, so the pages edited below are the current ones.
        m.Disconnect();
    }
    const qint64 root = Raw()->Scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'tracks2'")).toLongLong();
    // Page 1 holds the file header and the schema table, so any other table has its root further
    // on. Garbling page 1 would test a different failure.
    ASSERT_GT(root, 1);
    // A remaining log could hold a good copy of the page and hide the damage.
    QFile::remove(FDBFile + QStringLiteral("-wal"));
    QFile::remove(FDBFile + QStringLiteral("-shm"));
    QByteArray bytes = vctest::readFile(FDBFile);
    // Pages count from 1, so page n covers the bytes from (n - 1) * 4096 up to n * 4096. With root
    // 3 that is 8192 to 12287, and the loop starts 12 bytes in, at 8204. The size check keeps it
    // inside the array.
    ASSERT_GE(bytes.size(), root * 4096);
    // The table's root page garbled past its first bytes.
    for (qsizetype i = (root - 1) * 4096 + 12; i < root * 4096; ++i)
        bytes[i] = char((i * 7) & 0xFF);
    ASSERT_TRUE(vctest::writeFile(FDBFile, bytes));
    FSink.TakeErrors();
    TdmSQLite &m = NewModule();
    ConnectModule(m);
    EXPECT_FALSE(m.PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // Compared only up to the bracket, so the detail given inside it may vary.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The track database %1 is damaged (").arg(FDBFile)))
        << errors[0].toStdString();
    EXPECT_EQ(m.OpenRefusal(), errors[0]);
    EXPECT_EQ(vctest::readFile(FDBFile), bytes);
}

TEST_P(DbSchemaTest, ConnectionLogLines)
{
    TdmSQLite &m = Connected();
    EXPECT_EQ(FSink.AllInfos(), QStringList({"Connecting [cid=0]", "Connected [cid=1]"}));
    FSink.Clear();
    // Connecting a connected module closes the old connection first. The "Connecting" line still
    // shows the last id, because the count goes up only on success: 1 while connecting, 2 once
    // connected.
    m.ConnectDatabase();
    EXPECT_EQ(FSink.AllInfos(), QStringList({"Disconnect [cid=1]", "Disconnected [cid=1]", "Connecting [cid=1]",
                                             "Connected [cid=2]"}));
    EXPECT_EQ(m.ConnectId(), 2);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbSchemaTest, TextKeepsEveryCharacterAndPathsKeepTheirCase)
{
    TdmSQLite &m = Connected();
    // The guitar takes four bytes in UTF-8, which MySQL's utf8mb4 can store and its older
    // three-byte utf8 cannot.
    const QString emoji = QStringLiteral("/music/Кино – Группа крови 🎸 Ünïcødé.mp3");
    const int64_t id = m.GetTrackId(emoji, true);
    ASSERT_NE(id, -1);
    EXPECT_EQ(m.GetTrackFN(id), emoji);
    // Looked up without permission to create, so the stored path itself must match the one asked
    // for.
    EXPECT_EQ(m.GetTrackId(emoji, false), id);

    // Case and accents make different files.
    const int64_t upper = m.GetTrackId(QStringLiteral("/music/Song.mp3"), true);
    const int64_t lower = m.GetTrackId(QStringLiteral("/music/song.mp3"), true);
    const int64_t accent = m.GetTrackId(QStringLiteral("/music/Söng.mp3"), true);
    // Rules out a failed insert first; a -1 would also differ from the other ids and let the next
    // two checks pass.
    EXPECT_NE(upper, -1);
    EXPECT_NE(upper, lower);
    EXPECT_NE(upper, accent);
    EXPECT_EQ(m.GetTrackFN(lower), QStringLiteral("/music/song.mp3"));
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/MUSIC/SONG.MP3"), false), -1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// Each test runs once per back end, so one that concerns a single back end has to skip itself, as
// the damaged-file test does.
INSTANTIATE_TEST_SUITE_P(Backends, DbSchemaTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);

// --- connection rules that differ by back end -----------------------------------------------

class DbConnectTest : public DbTest
{
};

TEST_P(DbConnectTest, FailedConnectLeavesTheModuleUnusableAndSilent)
{
    TdmSQLite &m = NewModule();
    // SQLite creates a missing file but not a missing folder, so this path cannot be opened. On
    // MySQL the server is reachable and only the login fails.
    if (IsMySQL())
        m.Connect(FEnv.Socket, FEnv.User, FEnv.Pass + QStringLiteral("x"), FDBName);
    else
        m.Connect(FDir.filePath(QStringLiteral("no-such-folder/tracks.db")));
    EXPECT_FALSE(m.PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    if (IsMySQL()) {
        EXPECT_TRUE(errors[0].contains(QStringLiteral("Access denied"))) << errors[0].toStdString();
        // The password tried is the real one with a letter added, so a message quoting it would
        // contain the real one and be caught here.
        EXPECT_FALSE(errors[0].contains(FEnv.Pass)) << "the password must never be reported";
    }
    // libId and valid start with values other than those expected, so the refused calls must set
    // them to -1 and false themselves.
    int32_t libId = 0;
    TPlaylistEntry T;
    bool valid = true;
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/m/a.mp3"), true), -1);
    EXPECT_FALSE(m.LibraryCreate(QStringLiteral("Rock"), libId));
    EXPECT_EQ(libId, -1);
    EXPECT_FALSE(m.GetTrackParams(1, T, valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(m.CacheGet(QStringLiteral("/m/a.mp3"), -1, T), TCacheItem());
    EXPECT_EQ(m.LibraryGetDuration(1), -1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbConnectTest, PingErrorIsReadWithoutWaitingForABusyModule)
{
    TdmSQLite &m = NewModule();
    if (IsMySQL())
        m.Connect(FEnv.Socket, FEnv.User, FEnv.Pass, FDBName);
    else
        m.Connect(FDBFile);
    ASSERT_TRUE(m.PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    // Filled beforehand, so the comparison below fails if the call returns true without writing
    // the text.
    QString err = QStringLiteral("x");
    EXPECT_TRUE(m.TryPingLastError(err));
    EXPECT_EQ(err, m.PingLastError());
    // A statement running on another thread holds the module: the answer is "not now".
    std::atomic<bool> inside{false}, release{false};
    std::thread worker([&] {
        m.Exec(
            [&] {
                inside = true;
                // Keeps Exec, and with it the module, busy until the main thread lets go.
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            QStringLiteral("hold"), false);
    });
    // Without this wait the main thread could ask before the worker holds the module, and get an
    // answer after all.
    ASSERT_TRUE(vctest::waitUntil([&] { return inside.load(); }, 5000));
    // release is set only on the next line, so a call that waited for the module here would never
    // return.
    EXPECT_FALSE(m.TryPingLastError(err));
    release = true;
    // Joined before the last check, because the module is free only after Exec has returned, not
    // as soon as release is set.
    worker.join();
    EXPECT_TRUE(m.TryPingLastError(err));
}

TEST_P(DbConnectTest, ChangedConnectionSettingsTakeEffectAtOnce)
{
    TdmSQLite &m = NewModule();
    if (IsMySQL()) {
        // A wrong password first, then the right one: the new credentials are used.
        m.Connect(FEnv.Socket, FEnv.User, QStringLiteral("wrong"), FDBName);
        EXPECT_FALSE(m.PingResult());
        FSink.TakeErrors();
        // No Disconnect in between: Connect itself has to drop the earlier attempt and use the new
        // password.
        m.Connect(FEnv.Socket, FEnv.User, FEnv.Pass, FDBName);
        EXPECT_TRUE(m.PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    } else {
        const QString other = FDir.filePath(QStringLiteral("other.db"));
        m.Connect(FDBFile);
        int32_t id = 0;
        ASSERT_TRUE(m.LibraryCreate(QStringLiteral("First"), id));
        m.Connect(other);
        EXPECT_TRUE(m.PingResult());
        EXPECT_EQ(m.DBPath(), other);
        // The library made in the first file must be unknown in the second and found again after
        // going back, so each Connect really switches files.
        EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("First")), -1);
        m.Connect(FDBFile);
        EXPECT_NE(m.LibraryGetIdByName(QStringLiteral("First")), -1);
    }
}

TEST_P(DbConnectTest, AFileThatIsNoDatabaseIsReportedAndKept)
{
    if (IsMySQL())
        GTEST_SKIP() << "SQLite files only";
    // The file must not be empty: SQLite takes an empty file for a new database and would open it
    // without complaint.
    const QByteArray text = "These are my notes, not a database.\n";
    ASSERT_TRUE(vctest::writeFile(FDBFile, text));
    TdmSQLite &m = NewModule();
    m.Connect(FDBFile);
    EXPECT_FALSE(m.PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not a database"))) << errors[0].toStdString();
    EXPECT_EQ(vctest::readFile(FDBFile), text);
}

TEST_P(DbConnectTest, LoginTest)
{
    if (!IsMySQL())
        GTEST_SKIP() << "a MySQL server login";
    TdmSQLite &m = NewModule();
    // Filled beforehand to show that a successful login test clears the text.
    QString err = QStringLiteral("stale");
    EXPECT_TRUE(m.TestConnect(FEnv.Socket, FEnv.User, FEnv.Pass, FDBName, err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_FALSE(m.TestConnect(FEnv.Socket, FEnv.User, QStringLiteral("wrong"), FDBName, err));
    EXPECT_TRUE(err.contains(QStringLiteral("Access denied"))) << err.toStdString();
    // The login test neither connects the module nor reports anything.
    EXPECT_FALSE(m.PingResult());
    // The module logs its own connects, so an empty log shows that the login was tried apart from
    // the module's connection.
    EXPECT_TRUE(FSink.AllInfos().isEmpty());
}

TEST_P(DbConnectTest, PingNoticesALostConnectionAndReconnects)
{
    if (!IsMySQL())
        GTEST_SKIP() << "only MySQL connections are pinged";
    TdmSQLite &m = Connected();
    m.PingDatabase();
    EXPECT_TRUE(m.PingResult());
    {
        // The server ends the module's session, as a restart or a network cut would.
        RawDb admin(Backend::MySQL, QString());
        const QStringList ids = admin.Column(QStringLiteral("SELECT id FROM information_schema.processlist WHERE "
                                                            "user = '%1' AND db = '%2'")
                                                 .arg(FEnv.User, FDBName));
        // Exactly one session must match, as the one ended has to be the module's.
        ASSERT_EQ(ids.size(), 1);
        admin.Exec(QStringLiteral("KILL %1").arg(ids[0]));
    }
    // Drops the lines of the first connect, so those awaited below can only come from the
    // reconnect.
    FSink.Clear();
    m.PingDatabase();
    // The ping that finds the connection dead reports failure at once; the reconnect goes on by
    // itself and is followed through the log.
    EXPECT_FALSE(m.PingResult());
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/m/a.mp3"), true), -1); // refused while reconnecting
    ASSERT_TRUE(vctest::waitUntil([&] { return FSink.AllInfos().contains(QStringLiteral("Connected [cid=2]")); }, 20000))
        << FSink.AllInfos().join(u'\n').toStdString();
    EXPECT_TRUE(FSink.AllInfos().contains(QStringLiteral("Ping failed; reconnecting [cid=1]")));
    // The next ping that finds the module free (the reconnect may still hold it) succeeds.
    EXPECT_TRUE(vctest::waitUntil([&] {
        m.PingDatabase();
        return m.PingResult();
    }, 20000));
    // Creating a track proves that the new connection takes writes, where the same call was
    // refused above.
    EXPECT_NE(m.GetTrackId(QStringLiteral("/m/a.mp3"), true), -1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbConnectTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);

} // namespace
