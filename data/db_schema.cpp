// Schema version check and the steps that bring any stored version to the current one.
// Every step can run again after it failed part way: a column or table it adds is only
// added when missing (on MySQL a table change commits at once, so a failed step may have
// done some of its work already).
#include "data/db_internal.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Guards GHook, which is copied in and out under this lock, so it can be replaced while another
// thread migrates.
QMutex GHookLock;
vc::TMigrationHook GHook;

// The two column lists must keep the same order, since values are matched by position. track_id is
// not copied, so each track gets a new one, and rows whose playcount is NULL stay behind.
const char *const CopyLegacyTracksSQL =
    "INSERT INTO tracks2 (fn, bpm, rating, gender, language, lastplayed, playcount, intro, outro, cuein, "
    "cueout, fadein, fadeout, mixpoint, hookin, hookout, level, identifier, disablesong, startdate, enddate, "
    "field1, field2, field3, field4, field5, voiceins, voiceinsparams, dateadded, tagslist) SELECT fn, bpm, "
    "rating, gender, language, lastplayed, playcount, intro, outro, cuein, cueout, fadein, fadeout, mixpoint, "
    "hookin, hookout, level, identifier, disablesong, startdate, enddate, field1, field2, field3, field4, "
    "field5, voiceins, voiceinsparams, dateadded, tagslist FROM tracks WHERE playcount IS NOT NULL";

} // namespace

namespace vc {

void SetMigrationHook(TMigrationHook AHook)
{
    QMutexLocker lock(&GHookLock);
    GHook = std::move(AHook);
}

// Hands out a copy, so MigrateSchema runs the hook without holding the lock, and one set meanwhile
// takes effect with the next migration.
TMigrationHook CurrentMigrationHook()
{
    QMutexLocker lock(&GHookLock);
    return GHook;
}

} // namespace vc

QString TdmSQLite::TableOptions() const
{
    return IsMySQL() ? QStringLiteral(" DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci") : QString();
}

bool TdmSQLite::TableExists(const QString &ATable)
{
    // DATABASE() keeps the count to the connected database; a table of the same name elsewhere on
    // the server would otherwise count.
    if (IsMySQL())
        return ScalarInt(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                        "WHERE table_schema = DATABASE() AND table_name = :t"),
                         {{QStringLiteral("t"), ATable}}, 0) > 0;
    return ScalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=:t"),
                     {{QStringLiteral("t"), ATable}}, 0) == 1;
}

bool TdmSQLite::ColumnExists(const QString &ATable, const QString &AColumn)
{
    if (IsMySQL())
        return ScalarInt(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE "
                                        "table_schema = DATABASE() AND table_name = :t AND column_name = :c"),
                         {{QStringLiteral("t"), ATable}, {QStringLiteral("c"), AColumn}}, 0) > 0;
    return ScalarInt(QStringLiteral("SELECT count(*) FROM pragma_table_info(:t) WHERE name = :c"),
                     {{QStringLiteral("t"), ATable}, {QStringLiteral("c"), AColumn}}, 0) > 0;
}

void TdmSQLite::AddColumn(const QString &ATable, const QString &AColumn, const QString &AType)
{
    // Identifiers cannot be bound, so the names go in as text; the calls in MigrateSchema pass
    // literals. The check lets a repeated step pass over a column it added before.
    if (!ColumnExists(ATable, AColumn))
        ExecSQL(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(ATable, AColumn, AType));
}

void TdmSQLite::WriteVersion(int AVersion)
{
    // Keeps the table at one row, as readers take the first they get. Between the two statements
    // it is empty, which would read as a new database, so a migration runs them inside its
    // transaction.
    ExecSQL(QStringLiteral("DELETE FROM version"));
    ExecSQL(QStringLiteral("INSERT INTO version (ver) VALUES (:v)"), {{QStringLiteral("v"), AVersion}});
}

QString TdmSQLite::NewerSchemaText(int AVersion) const
{
    const QString what = IsMySQL() ? QStringLiteral("The track database \"%1\" on %2").arg(FDBName, FHost)
                                   : QStringLiteral("The track database %1").arg(FDBPath);
    return QStringLiteral("%1 was made by a newer version of Vellacast (schema version %2; this version knows up to "
                          "%3). It is not used, so that nothing in it is changed: use the newer version with it.")
        .arg(what)
        .arg(AVersion)
        .arg(CurrentSchemaVersion);
}

void TdmSQLite::CheckSQLiteFile()
{
    const QString damaged = QStringLiteral("The track database %1 is damaged (%2). It is not used, so that nothing more "
                                           "in it is lost: restore it from a backup copy, or move it away to start a "
                                           "new one.");
    QString problem;
    {
        QSqlQuery q(FDB);
        // The argument 1 stops the check at the first problem, which is enough to refuse. A file
        // that is not a database fails in exec itself, so the driver's text stands in for a row.
        if (!q.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
            problem = q.lastError().databaseText();
            if (problem.isEmpty())
                problem = q.lastError().text();
        } else if (q.next() && q.value(0).toString() != u"ok") {
            problem = q.value(0).toString();
        }
    }
    if (!problem.isEmpty())
        throw EDatabaseRefused(damaged.arg(FDBPath, problem.trimmed()));
    // A version newer than ours is read before anything, the journal mode included, is written.
    int ver = 0;
    {
        QSqlQuery q(FDB);
        // A new database has no version table; the query then fails and ver stays 0, which passes
        // the test below.
        if (q.exec(QStringLiteral("SELECT ver FROM version")) && q.next())
            ver = vc::FieldAsIntegerDef(q.value(0), 0);
    }
    if (ver > CurrentSchemaVersion)
        throw EDatabaseRefused(NewerSchemaText(ver));
}

void TdmSQLite::CheckSchemaVersion()
{
    ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS version (ver INT)"));
    int ver = 0;
    {
        QSqlQuery q = OpenSQL(QStringLiteral("SELECT ver FROM version"));
        if (q.next()) {
            ver = vc::FieldAsIntegerDef(q.value(0), 0);
        } else {
            q.finish();
            // An empty table means a new database: ver stays 0, and MigrateSchema starts such a
            // one at its step 6.
            WriteVersion(0);
        }
    }
    if (ver > CurrentSchemaVersion)
        throw EDatabaseRefused(NewerSchemaText(ver));
    if (ver < CurrentSchemaVersion)
        MigrateSchema(ver);
    if (IsMySQL() && ver <= CurrentSchemaVersion && TableExists(QStringLiteral("tracks2"))) {
        // Paths are compared exactly; a database made with a case-insensitive path column
        // gets the binary one.
        QSqlQuery q = OpenSQL(QStringLiteral("SELECT collation_name FROM information_schema.columns WHERE "
                                             "table_schema = DATABASE() AND table_name = 'tracks2' AND "
                                             "column_name = 'fn'"));
        const bool binary = q.next() && q.value(0).toString() == u"utf8mb4_bin";
        q.finish();
        if (!binary)
            ExecSQL(QStringLiteral("ALTER TABLE tracks2 MODIFY fn VARCHAR(768) CHARACTER SET utf8mb4 "
                                   "COLLATE utf8mb4_bin NOT NULL"));
    }
    if (ver <= CurrentSchemaVersion) {
        // Searches answer without the index when it cannot be made.
        try {
            PrepareSearchIndex();
        } catch (const EDatabaseError &E) {
            // A build cut short goes on with the next search or connect.
            ReportDatabaseError(QStringLiteral("SearchIndex"), E);
        }
    }
}

void TdmSQLite::MigrateSchema(int AVersion)
{
    const bool mysql = IsMySQL();
    const vc::TMigrationHook hook = vc::CurrentMigrationHook();
    // Step 6 creates the tables whole, so 0 can skip the column changes of the earlier ones. A new
    // database passes through 6, 7, 8 and 10, as far as CurrentSchemaVersion asks; a stored 9
    // enters at the step it shares with 8.
    int ver = AVersion <= 0 ? 6 : AVersion; // a new database goes straight to the current tables
    while (ver < CurrentSchemaVersion) {
        // Each step has its own transaction, so steps already committed stay when a later one
        // fails, and the next run goes on from there.
        TDbTransaction tr(*this, true);
        int index = 0;
        // Calls the hook ahead of a statement with the step's version and a position that starts
        // at 0 again for each step.
        auto before = [&] {
            if (hook)
                hook(ver, index);
            ++index;
        };
        auto S = [&](const QString &ASQL) {
            before();
            ExecSQL(ASQL);
        };
        // Counted even when the column is there already, so a repeated step gives its statements
        // the same positions.
        auto Add = [&](const char *ATable, const char *AColumn, const char *AType) {
            before();
            AddColumn(QLatin1String(ATable), QLatin1String(AColumn), QLatin1String(AType));
        };
        int next = 0;
        switch (ver) {
        case 1:
            Add("tracks", "dateadded", "TEXT");
            next = 2;
            break;
        case 2:
            // On SQLite this step changes nothing but the version number.
            if (mysql) {
                S(QStringLiteral("ALTER TABLE cache2 MODIFY fn VARCHAR(768);"));
                S(QStringLiteral("ALTER TABLE tracks MODIFY fn VARCHAR(768);"));
                S(QStringLiteral("alter table cache2 convert to character set utf8mb4 collate utf8mb4_unicode_ci"));
                S(QStringLiteral("alter table tracks convert to character set utf8mb4 collate utf8mb4_unicode_ci"));
            }
            next = 3;
            break;
        case 3:
            Add("cache2", "replaygain_t", "TEXT");
            Add("cache2", "replaygain_a", "TEXT");
            next = 4;
            break;
        case 4:
            Add("cache2", "modified_len", "DOUBLE");
            next = 5;
            break;
        case 5:
            Add("tracks", "tagslist", "TEXT");
            next = 6;
            break;
        case 6: {
            // Cached tags are dropped, not carried over; a new taginfo starts out empty.
            S(QStringLiteral("DROP TABLE IF EXISTS cache"));
            S(QStringLiteral("DROP TABLE IF EXISTS cache2"));
            S(QStringLiteral("CREATE TABLE IF NOT EXISTS taginfo (track_id INTEGER PRIMARY KEY, modified_tag DOUBLE, "
                             "title TEXT, artist TEXT, album TEXT, year TEXT, comment TEXT, genre TEXT, "
                             "replaygain_t TEXT, replaygain_a TEXT, modified_len DOUBLE, length INT)%1")
                  .arg(mysql ? QString() : QStringLiteral(" WITHOUT ROWID")));
            if (mysql)
                S(QStringLiteral("ALTER TABLE taginfo convert to character set utf8mb4 collate utf8mb4_unicode_ci"));
            // fn is UNIQUE, and MySQL cannot index a TEXT column without a prefix length, so it is
            // VARCHAR there; the library name below follows the same rule.
            S(QStringLiteral("CREATE TABLE IF NOT EXISTS tracks2 (track_id INTEGER PRIMARY KEY%1, fn %2 UNIQUE NOT NULL, "
                             "valid INT, bpm TEXT, rating INT, gender INT, language TEXT, lastplayed TEXT, "
                             "playcount INT, intro INT, outro INT, cuein INT, cueout INT, fadein INT, fadeout INT, "
                             "mixpoint INT, level DOUBLE, identifier TEXT, disablesong INT, startdate TEXT, "
                             "enddate TEXT, hookin TEXT, hookout TEXT, voiceins TEXT, voiceinsparams TEXT, "
                             "field1 TEXT, field2 TEXT, field3 TEXT, field4 TEXT, field5 TEXT, dateadded TEXT, "
                             "tagslist TEXT)")
                  .arg(mysql ? QStringLiteral(" AUTO_INCREMENT") : QString(),
                       mysql ? QStringLiteral("VARCHAR(768)") : QStringLiteral("TEXT")));
            if (mysql) {
                // The conversion resets the collation of the text columns, fn included, so the
                // binary one must be set after it.
                S(QStringLiteral("ALTER TABLE tracks2 convert to character set utf8mb4 collate utf8mb4_unicode_ci"));
                // Paths are kept and compared exactly, letter case and accents included.
                S(QStringLiteral("ALTER TABLE tracks2 MODIFY fn VARCHAR(768) CHARACTER SET utf8mb4 "
                                 "COLLATE utf8mb4_bin NOT NULL"));
            }
            before();
            if (TableExists(QStringLiteral("tracks"))) {
                // Empties what an earlier, broken run may have copied; the same fn again would
                // break its UNIQUE rule. taginfo goes too, because the copy hands out new track_id
                // values.
                S(QStringLiteral("DELETE FROM tracks2"));
                S(QStringLiteral("DELETE FROM taginfo"));
                S(QLatin1String(CopyLegacyTracksSQL));
                // valid is not among the copied columns and would stay NULL.
                S(QStringLiteral("UPDATE tracks2 SET valid=1"));
            }
            S(QStringLiteral("CREATE TABLE IF NOT EXISTS libraries (id INTEGER PRIMARY KEY%1, name %2 UNIQUE NOT NULL)")
                  .arg(mysql ? QStringLiteral(" AUTO_INCREMENT") : QString(),
                       mysql ? QStringLiteral("VARCHAR(255)") : QStringLiteral("TEXT")));
            if (mysql)
                S(QStringLiteral("ALTER TABLE libraries convert to character set utf8mb4 collate utf8mb4_unicode_ci"));
            next = 7;
            break;
        }
        case 7:
            Add("tracks2", "lastplayedhistory", "TEXT");
            next = 8;
            break;
        // Both versions take the same step; a database at 9 that has the column already just moves
        // on to 10.
        case 8:
        case 9:
            Add("tracks2", "mixstart", "INT");
            next = 10;
            break;
        case 10:
            // Every cached tag set is read again from its file.
            S(QStringLiteral("UPDATE taginfo SET modified_tag = 0"));
            // Rows cached before this step hold NULL in the new columns until their files are read
            // again.
            Add("taginfo", "publisher", "TEXT");
            Add("taginfo", "albumartist", "TEXT");
            Add("taginfo", "composer", "TEXT");
            Add("taginfo", "copyright", "TEXT");
            Add("taginfo", "tracknumber", "TEXT");
            Add("taginfo", "lyrics", "TEXT");
            next = 11;
            break;
        // A gap in the steps ends here: if CurrentSchemaVersion were 12, a database at 11 would
        // find no case and throw before this step writes anything.
        default:
            throw EDatabaseError(QStringLiteral("Unknown schema version %1").arg(ver));
        }
        // The new number is written last and in the step's transaction, so a step cut short keeps
        // the old one and runs again on the next check.
        WriteVersion(next);
        tr.Commit();
        ver = next;
    }
}
