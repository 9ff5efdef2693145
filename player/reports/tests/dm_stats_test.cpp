// The listener-statistics database on real SQLite files, read back with the sqlite3 program.
#include "core/broadcastsettings.h"
#include "core/formatting.h"
#include "player/reports/dm_stats.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

// The fixed time the module is given as its clock. Collected rows therefore carry hour 14 and
// minute 20, and the ranges built from it end inside hour 14.
const QDateTime GNow(QDate(2026, 3, 7), QTime(14, 20, 10));

// Day number as stored in the date column, counted from 30 December 1899; 7 March 2026 gives
// 46088.
qint64 Day(const QDate &ADate) { return QDate(1899, 12, 30).daysTo(ADate); }

// Runs the statistics module on a database file in a temporary folder, with a clock the tests
// control. Init is done in SetUp but Start is left to each test, so a test can first prepare the
// file with Cli. Rows get in either through the module's own collection from Settings or through
// Insert, which bypasses the module. Results are read through GetStats or by the sqlite3 program,
// and whatever the module reports collects in Errors.
class StatsDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vctest::haveProgram(QStringLiteral("sqlite3")));
        ASSERT_TRUE(Dir.isValid());
        // The trailing slash is needed because file names are appended to Folder directly.
        Folder = Dir.path() + QLatin1Char('/');
        File = Folder + QStringLiteral("EncoderStats.db");
        // The clock reads Now at each call, so a test moves the module's time by assigning to Now.
        Stats.Init(&Settings, [this] { return Now; }, Folder);
        Stats.OnError = [this](QObject *, const QString &AError, TErrorNotificationEventType AType) {
            EXPECT_EQ(AType, TErrorNotificationEventType::ntError);
            Errors << AError;
        };
    }

    // Runs SQL in the sqlite3 program on the file; its output without the last line break.
    QString Cli(const QString &ASQL)
    {
        QByteArray out;
        // The program opens the file over a connection of its own, so it sees only what the module
        // has committed. SQL that fails gives a non-zero exit code and fails the test here.
        EXPECT_EQ(vctest::runProgram(QStringLiteral("sqlite3"), {File, ASQL}, &out), 0) << ASQL.toStdString();
        return QString::fromUtf8(out).trimmed();
    }

    // The module was given a pointer to Settings, so outputs added after Init, and even after
    // Start, take part in the next collection.
    TBroadcastOutput *AddOutput(const QString &AID, bool AEnabled, int AListeners)
    {
        TBroadcastOutput *o = Settings.BOutputs->Add();
        o->EncoderID = AID;
        o->bEnabled = AEnabled;
        o->SetListeners(AListeners);
        return o;
    }

    void Insert(const QString &AID, int AListeners, qint64 ADay, int AHour, int AMinute = 0)
    {
        // The values follow the column order eid, listeners, date, hour, minute. AID is pasted
        // into the text before the other markers are filled, so it must contain neither an
        // apostrophe nor a marker such as %2.
        Cli(QStringLiteral("INSERT INTO stats VALUES ('%1', %2, %3, %4, %5)").arg(AID).arg(AListeners).arg(ADay).arg(AHour).arg(AMinute));
    }

    // Members are destroyed in reverse order: Stats goes before the Now and Settings it refers to,
    // and Dir goes last, so the folder is removed only after the module is gone.
    QTemporaryDir Dir;
    QString Folder, File;
    TBroadcastSettings Settings;
    QDateTime Now = GNow;
    Tdm_stats Stats;
    QStringList Errors;
};

// A version 1 file: the same table as version 2 but without the index, and with one sample whose
// survival is checked after the upgrade.
const char *const GSchemaV1 = "CREATE TABLE stats (eid TEXT NOT NULL, listeners INT,date INT, hour INT, minute INT);"
                              "CREATE TABLE version (ver INT); INSERT INTO version VALUES (1);"
                              "INSERT INTO stats VALUES ('OLD1', 7, 46000, 10, 5);";

TEST_F(StatsDb, SchemaOfNewOldAndCurrentFiles)
{
    struct Case
    {
        const char *Name;
        const char *Before; // SQL run on the file first; null: no file
        const char *Objects; // tables and indexes afterwards
        const char *Version;
    };
    const Case cases[] = {
        {"new file", nullptr, "idx_stats_eid_date_hour|stats|version", "2"},
        {"version 1", GSchemaV1, "idx_stats_eid_date_hour|stats|version", "2"},
        // Version 2 is taken as it stands: nothing is added to it.
        {"version 2", "CREATE TABLE stats (eid TEXT NOT NULL, listeners INT,date INT, hour INT, minute INT);"
                      "CREATE TABLE version (ver INT); INSERT INTO version VALUES (2);",
         "stats|version", "2"},
        // An upgrade that stopped after making the tables is completed.
        {"cut-short upgrade", "CREATE TABLE stats (eid TEXT NOT NULL, listeners INT,date INT, hour INT, minute INT);"
                              "CREATE TABLE version (ver INT);",
         "idx_stats_eid_date_hour|stats|version", "2"},
        {"index already made", "CREATE TABLE stats (eid TEXT NOT NULL, listeners INT,date INT, hour INT, minute INT);"
                               "CREATE INDEX idx_stats_eid_date_hour ON stats (eid, date, hour);"
                               "CREATE TABLE version (ver INT); INSERT INTO version VALUES (1);",
         "idx_stats_eid_date_hour|stats|version", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case needs a fresh file. Deleting the database file is enough because Stop has
        // closed the previous one, which also removes its write-ahead log.
        QFile::remove(File);
        if (c.Before)
            Cli(QString::fromLatin1(c.Before));
        Stats.Start();
        EXPECT_TRUE(Stats.Connected());
        EXPECT_EQ(Stats.DBPath(), File);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        // The inner query sorts the names before group_concat joins them, so the expected text
        // lists them alphabetically.
        EXPECT_EQ(Cli(QStringLiteral("SELECT group_concat(name, '|') FROM (SELECT name FROM sqlite_master "
                                     "WHERE type IN ('table','index') ORDER BY name)")),
                  QString::fromLatin1(c.Objects));
        // Joining all rows also shows that the version is replaced and not added to: a leftover
        // row would give "1,2".
        EXPECT_EQ(Cli(QStringLiteral("SELECT group_concat(ver) FROM version")), QString::fromLatin1(c.Version));
        // WAL mode is recorded in the database file itself, so a separate program can see what the
        // module has set.
        EXPECT_EQ(Cli(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        Stats.Stop();
        EXPECT_FALSE(Stats.Connected());
    }
    // The old file's samples are kept through the upgrade.
    QFile::remove(File);
    Cli(QString::fromLatin1(GSchemaV1));
    Stats.Start();
    EXPECT_EQ(Cli(QStringLiteral("SELECT eid, listeners FROM stats")), QStringLiteral("OLD1|7"));
    Stats.Stop();
    EXPECT_EQ(Cli(QStringLiteral("PRAGMA page_size")), QStringLiteral("4096"));
}

TEST_F(StatsDb, CollectionStoresOneRowPerEnabledOutputWithAnId)
{
    AddOutput(QStringLiteral("AAAA"), true, 3);
    AddOutput(QStringLiteral("BBBB"), true, 0);
    AddOutput(QStringLiteral("CCCC"), false, 9);
    AddOutput(QStringLiteral("DDDD"), true, 12);
    AddOutput(QString(), true, 4); // no id: nothing to file it under
    Stats.Start();
    // 300000 ms is five minutes. The test checks the timer's setting and calls the collection
    // directly instead of waiting for it.
    EXPECT_EQ(Stats.tmrCollectStats.interval(), 300000);
    EXPECT_TRUE(Stats.tmrCollectStats.isActive());
    Stats.DoCollectStats();
    // BBBB has no listeners and still gets its row with 0; only the disabled CCCC and the output
    // without an id are missing. The single arg() fills all three %1.
    EXPECT_EQ(Cli(QStringLiteral("SELECT eid, listeners, date, hour, minute FROM stats ORDER BY eid")),
              QStringLiteral("AAAA|3|%1|14|20\nBBBB|0|%1|14|20\nDDDD|12|%1|14|20").arg(Day(GNow.date())));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(StatsDb, HourSumsOfRoundedAveragesAndMaxima)
{
    Stats.Start();
    const qint64 d = Day(GNow.date());
    for (int v : {10, 10, 10, 10, 12}) // average 10.4, maximum 12
        Insert(QStringLiteral("AAAA"), v, d, 9);
    for (int v : {20, 20, 19, 19, 25}) // average 20.6, maximum 25
        Insert(QStringLiteral("BBBB"), v, d, 9);
    Insert(QStringLiteral("AAAA"), 5, d, 11);
    const QString sql = Stats.CreateStatsSQL(GNow.addSecs(-24 * 3600), GNow, TStatsResolution::srHour);
    const TStatsData r = Stats.GetStats(sql);
    // 52 / 5 = 10.4 rounds to 10 and 103 / 5 = 20.6 rounds to 21, which makes 31 for hour 9;
    // cutting off the fractions would give 30.
    ASSERT_EQ(r.size(), 2); // hour 10 has no samples and no row
    EXPECT_EQ(r[0].Date, QStringLiteral("2026-03-07"));
    EXPECT_EQ(r[0].Hour, 9);
    EXPECT_EQ(r[0].L, 31);
    EXPECT_EQ(r[1].Hour, 11);
    EXPECT_EQ(r[1].L, 5);
    // The same text in the sqlite3 program: the maxima add up too.
    EXPECT_EQ(Cli(sql), QStringLiteral("%1|9|31.0|37\n%1|11|5.0|5").arg(d));
}

TEST_F(StatsDb, RangeCoversWholeHoursFromFirstToLast)
{
    Stats.Start();
    const qint64 today = Day(GNow.date());
    Insert(QStringLiteral("AAAA"), 1, today - 2, 20);       // the day before: out
    Insert(QStringLiteral("AAAA"), 2, today - 1, 13, 55);   // before 14:00 yesterday: out
    Insert(QStringLiteral("AAAA"), 3, today - 1, 14, 0);    // in
    Insert(QStringLiteral("AAAA"), 4, today - 1, 23, 55);   // in
    Insert(QStringLiteral("AAAA"), 5, today, 0, 0);         // in
    Insert(QStringLiteral("AAAA"), 6, today, 14, 55);       // after 14:20 but in its hour: in
    Insert(QStringLiteral("AAAA"), 7, today, 15, 0);        // out
    // Both ends lie inside an hour and are widened to whole hours: 14:30 takes in the sample of
    // 14:00, and 14:20 takes in the one of 14:55.
    const QDateTime from(GNow.date().addDays(-1), QTime(14, 30));
    const QDateTime to(GNow.date(), QTime(14, 20));
    TStatsData r = Stats.GetStats(Stats.CreateStatsSQL(from, to, TStatsResolution::srHour));
    QStringList got;
    for (const TStatsDataItem &i : r)
        got << QStringLiteral("%1 %2 %3").arg(i.Date).arg(i.Hour).arg(i.L);
    EXPECT_EQ(got, (QStringList{"2026-03-06 14 3", "2026-03-06 23 4", "2026-03-07 0 5", "2026-03-07 14 6"}));
    // By day: one row a day with samples, in date order (the first day from its 14:00).
    r = Stats.GetStats(Stats.CreateStatsSQL(from.addDays(-1), to, TStatsResolution::srDay));
    got.clear();
    for (const TStatsDataItem &i : r)
        got << QStringLiteral("%1 %2").arg(i.Date).arg(i.L);
    // The range now starts on 5 March at 14:00, so that day's 20:00 sample counts, and so does the
    // 13:55 one of the 6th: (2 + 3 + 4) / 3 = 3. On the 7th 5 and 6 average 5.5, which rounds to
    // 6, with the 15:00 sample left out.
    EXPECT_EQ(got, (QStringList{"2026-03-05 1", "2026-03-06 3", "2026-03-07 6"}));
}

TEST_F(StatsDb, QueryRunsWithDoubleQuotedStringsOff)
{
    Stats.Start();
    Insert(QStringLiteral("AAAA"), 8, Day(GNow.date()), 14);
    // Fetches the module's own connection by name; false keeps Qt from opening it here, so the
    // next check shows that the module has opened it.
    QSqlDatabase db = QSqlDatabase::database(Tdm_stats::ConnectionName, false);
    ASSERT_TRUE(db.isOpen());
    const QVariant h = db.driver()->handle();
    // The variant holds a raw pointer to the SQLite handle. The type name is checked first because
    // the cast below is valid only for that type.
    ASSERT_STREQ(h.typeName(), "sqlite3*");
    sqlite3 *native = *static_cast<sqlite3 *const *>(h.constData());
    // The switch belongs to one connection, so it has to be set on the module's own handle to
    // affect the module's queries. With it off, SQLite takes double-quoted text in a query only as
    // a name and no longer falls back to a string.
    ASSERT_EQ(sqlite3_db_config(native, SQLITE_DBCONFIG_DQS_DML, 0, nullptr), SQLITE_OK);
    // The quoted form would name a column here.
    QSqlQuery quoted(db);
    EXPECT_FALSE(quoted.exec(QStringLiteral("SELECT count(*) FROM stats WHERE hour >= \"14\"")));
    quoted.finish();
    // The range runs from 13:20 to 14:20 and so covers hours 13 and 14. The single sample at hour
    // 14 must come back although quoted strings are refused.
    const TStatsData r = Stats.GetStats(Stats.CreateStatsSQL(GNow.addSecs(-3600), GNow, TStatsResolution::srHour));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].L, 8);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

TEST_F(StatsDb, DeleteRemovesOneOutputEverywhere)
{
    Stats.Start();
    const qint64 d = Day(GNow.date());
    for (int hour : {10, 11}) {
        Insert(QStringLiteral("AAAA"), 4, d, hour);
        Insert(QStringLiteral("BBBB"), 6, d, hour);
    }
    Stats.DeleteDataForEncoder(QStringLiteral("AAAA"));
    EXPECT_EQ(Cli(QStringLiteral("SELECT eid, count(*) FROM stats GROUP BY eid")), QStringLiteral("BBBB|2"));
    const TStatsData r = Stats.GetStats(Stats.CreateStatsSQL(GNow.addSecs(-24 * 3600), GNow, TStatsResolution::srHour));
    // Both hours remain, each with BBBB's value alone: 6 where the sum was 4 + 6 = 10.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].L, 6);
    EXPECT_EQ(r[1].L, 6);
    // From another thread the call waits for the main thread to have done it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Stats.DeleteDataForEncoder(QStringLiteral("BBBB"));
        done = true;
    });
    // The wait has to come before join(): joining first would block the main thread, which the
    // worker's call depends on.
    EXPECT_TRUE(vctest::waitUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(Cli(QStringLiteral("SELECT count(*) FROM stats")), QStringLiteral("0"));
}

TEST_F(StatsDb, StoppedModuleLeavesFileClosedUntilStarted)
{
    AddOutput(QStringLiteral("AAAA"), true, 2);
    Stats.Start();
    Stats.DoCollectStats();
    Stats.Stop();
    // A closed WAL database has folded its log back and removed it.
    EXPECT_FALSE(QFile::exists(File + QStringLiteral("-wal")));
    // After Stop, collecting, querying and deleting must all do nothing and report nothing. The
    // absent log file shows that none of them left the database open, and the count of 1 that
    // nothing was added or deleted.
    Stats.DoCollectStats();
    EXPECT_TRUE(Stats.GetStats(Stats.CreateStatsSQL(GNow.addSecs(-3600), GNow, TStatsResolution::srHour)).isEmpty());
    Stats.DeleteDataForEncoder(QStringLiteral("AAAA"));
    EXPECT_FALSE(QFile::exists(File + QStringLiteral("-wal")));
    EXPECT_EQ(Cli(QStringLiteral("SELECT count(*) FROM stats")), QStringLiteral("1"));
    Stats.Start();
    // 300 seconds later is 14:25:10, so the second row gets minute 25, and "20,25" shows that the
    // row from before the stop is still there.
    Now = GNow.addSecs(300);
    Stats.DoCollectStats();
    EXPECT_EQ(Cli(QStringLiteral("SELECT group_concat(minute) FROM stats")), QStringLiteral("20,25"));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(StatsDb, DroppedConnectionIsReopenedBeforeTheNextJob)
{
    AddOutput(QStringLiteral("AAAA"), true, 2);
    Stats.Start();
    // Closes the connection without the module being told. Unlike after Stop, the module still
    // counts as started, so the next collection must reopen the file and store its row.
    QSqlDatabase::database(Tdm_stats::ConnectionName, false).close();
    Stats.DoCollectStats();
    EXPECT_EQ(Cli(QStringLiteral("SELECT count(*) FROM stats")), QStringLiteral("1"));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(StatsDb, FailedCollectionIsRolledBackAndReported)
{
    // The second output's row breaks a rule of this file: the first must not stay alone.
    Cli(QStringLiteral("CREATE TABLE stats (eid TEXT NOT NULL CHECK (eid <> 'BBBB'), listeners INT,date INT, hour INT, "
                       "minute INT); CREATE TABLE version (ver INT); INSERT INTO version VALUES (2);"));
    AddOutput(QStringLiteral("AAAA"), true, 2);
    AddOutput(QStringLiteral("BBBB"), true, 3);
    Stats.Start();
    Stats.DoCollectStats();
    // AAAA's row is valid by itself. A count of 1 would mean that the rows of one collection are
    // not written as a single transaction.
    EXPECT_EQ(Cli(QStringLiteral("SELECT count(*) FROM stats")), QStringLiteral("0"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QLatin1String("CHECK constraint failed"))) << Errors[0].toStdString();
    // The message ends with SQLite's result code: 19 is the general constraint error, and 275 = 19
    // + 256 is its extended form for a CHECK rule. Either may be reported, so both are accepted.
    EXPECT_TRUE(Errors[0].endsWith(QLatin1String(" (19)")) || Errors[0].endsWith(QLatin1String(" (275)")))
        << Errors[0].toStdString();
}

TEST_F(StatsDb, FileThatCannotBeOpenedIsReported)
{
    // A second Init points the module at a folder that does not exist. SQLite creates a missing
    // file but not a missing folder, so opening fails.
    Stats.Init(&Settings, [this] { return Now; }, Folder + QStringLiteral("missing/"));
    Stats.Start();
    EXPECT_TRUE(Stats.Connected()); // still started: the next job tries again
    EXPECT_FALSE(Errors.isEmpty());
    // The count is remembered because only the growth matters: the query must report its own
    // failure in addition to those of Start.
    const int errors = Errors.size();
    EXPECT_TRUE(Stats.GetStats(Stats.CreateStatsSQL(GNow.addSecs(-3600), GNow, TStatsResolution::srHour)).isEmpty());
    EXPECT_GT(Errors.size(), errors);
    // Without a handler the module goes on quietly.
    Stats.OnError = nullptr;
    Stats.DoCollectStats();
    // Once the folder exists the next job opens the file.
    ASSERT_TRUE(QDir().mkpath(Folder + QStringLiteral("missing")));
    AddOutput(QStringLiteral("AAAA"), true, 2);
    Stats.DoCollectStats();
    // Cli works on File, which has to follow the module to the new folder.
    File = Folder + QStringLiteral("missing/EncoderStats.db");
    EXPECT_EQ(Cli(QStringLiteral("SELECT eid FROM stats")), QStringLiteral("AAAA"));
}

TEST_F(StatsDb, ErrorsReachTheServiceHandler)
{
    // Goes through the service interface, so the handler gets only the message and not the sender
    // and type that OnError passes.
    vc::IStatsService &service = Stats;
    QStringList got;
    service.SetOnError([&](const QString &AMessage) { got << AMessage; });
    Stats.Init(&Settings, [this] { return Now; }, Folder + QStringLiteral("missing/"));
    service.Start();
    // Exactly one message is expected for the failed opening, not one for each step of Start.
    EXPECT_EQ(got.size(), 1);
    // The handler refers to the local list got, while Stats lives on until the fixture is
    // destroyed, so it is cleared before the test returns.
    service.SetOnError(nullptr);
    service.Stop();
}

TEST_F(StatsDb, TestDataCoversEveryOutputFor1500Days)
{
    AddOutput(QStringLiteral("AAAA"), true, 0);
    AddOutput(QStringLiteral("BBBB"), false, 0); // disabled outputs get data too
    Stats.Start();
    Stats.CreateTestData();
    const qint64 today = Day(GNow.date());
    // 1500 days back plus today make 1501 days of 24 hours with 12 samples each, 432288 rows for
    // each output.
    EXPECT_EQ(Cli(QStringLiteral("SELECT eid, count(*), min(date), max(date) FROM stats GROUP BY eid")),
              QStringLiteral("AAAA|%1|%2|%3\nBBBB|%1|%2|%3").arg(1501 * 24 * 12).arg(today - 1500).arg(today));
    // 2 x |12 - hour| + 0..9 + 100 x the output's index.
    EXPECT_EQ(Cli(QStringLiteral("SELECT min(listeners) >= 24 AND max(listeners) <= 33 FROM stats WHERE eid='AAAA' AND hour=0;"
                                 "SELECT min(listeners) >= 100 AND max(listeners) <= 109 FROM stats WHERE eid='BBBB' AND hour=12;"
                                 "SELECT group_concat(DISTINCT minute) FROM (SELECT minute FROM stats ORDER BY minute)")),
              QStringLiteral("1\n1\n0,5,10,15,20,25,30,35,40,45,50,55"));
}

} // namespace
