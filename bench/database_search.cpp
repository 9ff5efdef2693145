// Track database figures on libraries of generated tracks (100 000 and 1 000 000 by
// default; VC_BENCH_TRACKS="100000" or any list to choose): search latency for a title
// word, an artist prefix and a tag, each through the search index and as the plain scan
// on the same rows in the same run (the tag search on SQLite also as one statement on one
// connection, "IndexOneConnection"), the time to build the index over the generated rows,
// and the rate of adding tracks through the module; on SQLite and (when
// VC_TEST_MYSQL_SOCKET names a server) on MariaDB. Figures to track, not pass/fail tests.
//
//   source scripts/services/mariadb.sh   # optional, with VC_TEST_SERVICES set
//   build/bench/bench_database_search
#include "data/db_sqlite.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The generated values wrap round at these counts. With 100 000 tracks each word is in the titles
// of 200 tracks and each artist has 50, so changing a count changes how many rows the searches
// below find.
constexpr int Artists = 2000; // 50 tracks each at 100 000
constexpr int Words = 500;
constexpr int Tags = 50;

// Wraps and pads to three digits, so Word(507) is "word007". The fixed width lets "word12" stand
// for exactly the ten words word120 to word129.
QString Word(int i) { return QStringLiteral("word%1").arg(i % Words, 3, 10, QLatin1Char('0')); }
QString Artist(int i) { return QStringLiteral("Band %1").arg(i % Artists, 4, 10, QLatin1Char('0')); }
QString Tag(int i) { return QStringLiteral("Tag%1").arg(i % Tags, 2, 10, QLatin1Char('0')); }

// Read from the environment anew each time one is made; an unset variable gives an empty string.
struct MySQLSettings
{
    QString Socket = qEnvironmentVariable("VC_TEST_MYSQL_SOCKET");
    QString User = qEnvironmentVariable("VC_TEST_MYSQL_USER");
    QString Pass = qEnvironmentVariable("VC_TEST_MYSQL_PASS");
    QString DB = qEnvironmentVariable("VC_TEST_MYSQL_DB");
};

// std::exit skips the destructors of locals but runs those of the two global maps, so the back
// ends held there still clean up after a failure.
void Fail(const QString &AWhat)
{
    std::fprintf(stderr, "database_search: %s\n", qPrintable(AWhat));
    std::exit(1);
}

// One back end with its generated library.
struct Backend
{
    // MySQL and LibrarySize must be set before Connect or Generate, because file names, database
    // names and the choice of driver are derived from them.
    bool MySQL = false;
    QTemporaryDir Dir;
    QString DBName;
    std::unique_ptr<TdmSQLite> M;
    // Stays -1 until Generate or the insert benchmark has a library; searches pass it on as their
    // LibraryId.
    int32_t Library = -1;
    // The next unused track number of the insert benchmark. It lives here and not in the benchmark
    // function, so that file names stay new across iterations and repeated calls.
    int InsertSerial = 0;
    int LibrarySize = 100000;

    // VC_BENCH_DIR keeps the generated libraries and uses them again in later runs (the
    // generation of a million tracks takes minutes): SQLite files there, and on MariaDB
    // databases of fixed names, kept by a server whose data folder is kept as well.
    bool Kept() const { return !qEnvironmentVariableIsEmpty("VC_BENCH_DIR"); }
    QString MySQLName(const QString &AName) const
    {
        // With the base name "t" and 100 000 tracks, a kept library is
        // "t_bench_kept_search_100000", and an unkept one in process 4321 is
        // "t_bench_4321_search". The size keeps kept libraries apart, and the process id does so
        // for runs at the same time.
        const MySQLSettings s;
        return Kept() ? s.DB + QStringLiteral("_bench_kept_%1_%2").arg(AName).arg(LibrarySize)
                      : s.DB + QStringLiteral("_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(AName);
    }

    // A statement on the server outside any of the bench's databases; a failure ends the
    // bench unless AMayFail.
    static QVariant ServerScalar(const QString &ASQL, bool AMayFail = false)
    {
        const QString conn = QStringLiteral("bench_server");
        // Stays invalid when the statement fails or returns no row, and toInt() then gives 0.
        // Otherwise it takes the first column of the first row.
        QVariant v;
        {
            const MySQLSettings s;
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn);
            db.setHostName(QStringLiteral("localhost"));
            db.setUserName(s.User);
            db.setPassword(s.Pass);
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + s.Socket);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(ASQL)) {
                if (!AMayFail)
                    Fail(db.lastError().text() + u' ' + q.lastError().text());
            } else if (q.next()) {
                v = q.value(0);
            }
            db.close();
        }
        // The block above ends first so that the query and the database handle are gone by now; Qt
        // complains about removing a connection that is still in use. Removing it lets the next
        // call add the same name again.
        QSqlDatabase::removeDatabase(conn);
        return v;
    }

    // A kept library whose generation was finished (the mark written after its rows).
    bool KeptLibraryThere(const QString &AName) const
    {
        if (!Kept())
            return false;
        if (!MySQL)
            return QFile::exists(DBPath(AName));
        // On the server the table bench_generated is the mark: a count of 1 means the rows were
        // committed. Any other count drops the database, so this question can also delete, and a
        // new generation under the same fixed name starts empty.
        const QString db = MySQLName(AName);
        if (ServerScalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '%1' AND "
                                        "table_name = 'bench_generated'")
                             .arg(db))
                .toInt()
            == 1)
            return true;
        ServerScalar(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(db)); // a generation cut short
        return false;
    }

    QString DBPath(const QString &AName) const
    {
        // For example "search" at 100 000 tracks becomes search_100000.db, in the kept folder or
        // else in this object's temporary one. The size in the name keeps libraries of different
        // sizes apart.
        const QString keep = qEnvironmentVariable("VC_BENCH_DIR");
        return (keep.isEmpty() ? Dir.path() : keep) + QStringLiteral("/%1_%2.db").arg(AName).arg(LibrarySize);
    }

    void Connect(const QString &AName)
    {
        // Each call makes a new module object, so settings made on the earlier one do not carry
        // over. Code that must keep a setting across a reconnect calls M->Connect directly, as
        // LetterByLetter does.
        M = std::make_unique<TdmSQLite>();
        // The handler only prints errors and drops other notifications; whether the connection
        // worked is decided by PingResult below.
        M->SetOnError([](QObject *, const QString &AText, TErrorNotificationEventType AType) {
            if (AType == TErrorNotificationEventType::ntError)
                std::fprintf(stderr, "database: %s\n", qPrintable(AText));
        });
        if (MySQL) {
            const MySQLSettings s;
            // DBName is filled only here and only for the server. RawConnection opens the database
            // by it and the destructor drops it, so Connect has to come first.
            DBName = MySQLName(AName);
            M->Connect(s.Socket, s.User, s.Pass, DBName);
        } else {
            M->Connect(DBPath(AName));
        }
        if (!M->PingResult())
            Fail(QStringLiteral("cannot connect"));
    }

    // A second connection that writes the generated rows in bulk.
    QSqlDatabase RawConnection(const QString &AConnName, const QString &AName)
    {
        // The caller gets an open handle or the bench ends. It must close the handle and let it go
        // out of scope before removing AConnName, as Generate does.
        QSqlDatabase db;
        if (MySQL) {
            const MySQLSettings s;
            db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), AConnName);
            db.setHostName(QStringLiteral("localhost"));
            db.setUserName(s.User);
            db.setPassword(s.Pass);
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + s.Socket);
            db.setDatabaseName(DBName);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), AConnName);
            db.setDatabaseName(DBPath(AName));
        }
        if (!db.open())
            Fail(db.lastError().text());
        return db;
    }

    void Generate()
    {
        // Leaves M connected to a filled library with its id in Library and the index complete. A
        // kept library is only opened and waited for. Otherwise the module creates the schema's
        // library, a raw connection writes the rows, and a second Connect makes the module index
        // them.
        const char *const backend = MySQL ? "MariaDB" : "SQLite";
        if (KeptLibraryThere(QStringLiteral("search"))) {
            const auto start = std::chrono::steady_clock::now();
            Connect(QStringLiteral("search"));
            QList<TLibraryListItem> libs;
            M->LibraryGetList(libs);
            if (libs.isEmpty())
                Fail(QStringLiteral("the kept library has no library"));
            // Generate creates just one library per database, so the first in the list is the
            // generated one.
            Library = libs.first().Id;
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "database_search: %s, %d tracks kept: connect took %.1f s%s\n", backend, LibrarySize, s,
                         M->SearchIndexBuilding() ? " (the index is being built)" : "");
            // A kept library whose index build was cut short goes on with it.
            while (M->SearchIndexBuilding())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::fprintf(stderr, "database_search: ready after %.1f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            return;
        }
        Connect(QStringLiteral("search"));
        if (!M->LibraryCreate(QStringLiteral("Generated"), Library))
            Fail(QStringLiteral("cannot create the library"));
        const QString conn = QStringLiteral("bench_raw_%1").arg(MySQL);
        {
            QSqlDatabase db = RawConnection(conn, QStringLiteral("search"));
            if (MySQL) {
                // The rows go in without the index's triggers, as from a program that rebuilt
                // the tables: the next connect finds them gone and fills the index whole.
                QStringList triggers;
                // The names are read into a list first, so that no trigger is dropped while the
                // result that names it is still being read.
                QSqlQuery t(db);
                t.exec(QStringLiteral("SELECT trigger_name FROM information_schema.triggers WHERE trigger_schema = "
                                      "DATABASE() AND trigger_name LIKE 'tracksearch%'"));
                while (t.next())
                    triggers << t.value(0).toString();
                for (const QString &name : triggers)
                    if (!QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER `%1`").arg(name)))
                        Fail(QStringLiteral("cannot drop the trigger %1").arg(name));
            }
            // One transaction holds all three tables. Without it every statement would commit by
            // itself, which is far slower, and a run that ends early would leave part of the rows
            // behind.
            QSqlQuery(db).exec(QStringLiteral("BEGIN"));
            // Rows per INSERT statement. The widest table has 9 columns, so a statement binds up
            // to 1800 values; a larger batch has to stay within the database's limit on bound
            // parameters.
            constexpr int Rows = 200;
            // Prepares one statement of the form "head (?,?),(?,?)..." and runs it again for each
            // batch, 500 times for 100 000 tracks. Binding is by position, so ABind must add
            // exactly AColumns values per row, in the order of the columns in AHead.
            auto insert = [&](const QString &AHead, int AColumns, const std::function<void(QSqlQuery &, int)> &ABind) {
                QStringList one;
                for (int c = 0; c < AColumns; ++c)
                    one << QStringLiteral("?");
                const QString row = u'(' + one.join(u',') + u')';
                QStringList rows;
                for (int r = 0; r < Rows; ++r)
                    rows << row;
                QSqlQuery q(db);
                if (!q.prepare(AHead + rows.join(u',')))
                    Fail(q.lastError().text());
                // Batches are written whole, so a size that is no multiple of 200 is rounded up:
                // 250 gives 400 rows.
                for (int base = 0; base < LibrarySize; base += Rows) {
                    for (int i = base; i < base + Rows; ++i)
                        ABind(q, i);
                    if (!q.exec())
                        Fail(q.lastError().text());
                }
            };
            insert(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid, cuein, cueout, disablesong, tagslist) VALUES "),
                   7, [](QSqlQuery &q, int i) {
                       // Row i has the id i + 1 in all three tables; that is what ties a track,
                       // its tags and its library membership together.
                       q.addBindValue(i + 1);
                       // Row 123 becomes "/music/Band 0123/Band 0123 - Title word361 123.mp3", as
                       // 123 * 7 = 861 wraps to 361. The library rows below build the same path
                       // and must be changed together with this one.
                       q.addBindValue(QStringLiteral("/music/%1/%2 - Title %3 %4.mp3").arg(Artist(i), Artist(i), Word(i * 7)).arg(i));
                       q.addBindValue(1);
                       q.addBindValue(-1);
                       q.addBindValue(-1);
                       q.addBindValue(0);
                       // Two tags joined by a tab. They always differ, since i and 3i + 1 have
                       // opposite parity and 50 is even. Tag07 falls on rows where i % 50 is 7 or
                       // 2 (2 * 3 + 1 = 7), so on 4000 of 100 000 tracks.
                       q.addBindValue(Tag(i) + u'\t' + Tag(i * 3 + 1));
                   });
            insert(QStringLiteral("INSERT INTO taginfo (track_id, modified_tag, title, artist, album, year, genre, length, modified_len) VALUES "),
                   9, [](QSqlQuery &q, int i) {
                       q.addBindValue(i + 1);
                       q.addBindValue(45000.5);
                       q.addBindValue(QStringLiteral("Title %1 %2").arg(Word(i * 7)).arg(i));
                       q.addBindValue(Artist(i));
                       // Twelve tracks in a row share an album, so row 25 is on "Album 2". The
                       // artist changes with every row, so the tracks of one album have different
                       // artists.
                       q.addBindValue(QStringLiteral("Album %1").arg(i / 12));
                       q.addBindValue(QString::number(1960 + i % 60));
                       q.addBindValue(QStringLiteral("Genre %1").arg(i % 30));
                       q.addBindValue(120000 + i % 240000);
                       q.addBindValue(45000.5);
                   });
            // The membership table is named after the library's id, so LibraryCreate has to have
            // set Library before this.
            insert(QStringLiteral("INSERT INTO library_%1 (track_id, fn) VALUES ").arg(Library), 2, [](QSqlQuery &q, int i) {
                q.addBindValue(i + 1);
                q.addBindValue(QStringLiteral("/music/%1/%2 - Title %3 %4.mp3").arg(Artist(i), Artist(i), Word(i * 7)).arg(i));
            });
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            if (!MySQL) {
                // Gives SQLite's query planner statistics that match the new rows; the checkpoint
                // after it moves the write-ahead log into the database file, so that the searches
                // do not start on a log full of inserts.
                QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
                QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } else if (Kept() && !QSqlQuery(db).exec(QStringLiteral("CREATE TABLE bench_generated (n INT)"))) {
                Fail(QStringLiteral("cannot mark the kept library"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        // The rows went in behind the module's back, as an import by another program
        // would: the next connect indexes them all.
        M->Disconnect();
        using TClock = std::chrono::steady_clock;
        const auto seconds = [](TClock::time_point A) { return std::chrono::duration<double>(TClock::now() - A).count(); };
        // Taken before Connect and used again for the last figure, so the time of the background
        // build includes the connect and the three searches made in between.
        const auto start = TClock::now();
        Connect(QStringLiteral("search"));
        const double s = seconds(start);
        std::fprintf(stderr, "database_search: %s, %d tracks: connect took %.2f s%s\n", backend, LibrarySize, s, M->SearchIndexBuilding() ? " (the index is being built)" : " (index built)");
        // When the index was finished within Connect there is no search during a build to measure.
        if (!M->SearchIndexBuilding())
            return;
        // The first search while the index is built, against the plain scan of the same search.
        TLibraryBuildQueryParams p;
        p.LibraryId = Library;
        p.Title = QStringLiteral("word123");
        auto timed = [&](bool AIndex) {
            const auto t = TClock::now();
            Search(p, AIndex);
            return seconds(t) * 1000;
        };
        // The three run from left to right, and the order matters: the first pays whatever a first
        // search on a new connection costs, and the repeat shows how much of that was paid only
        // once.
        const double first = timed(true), plain = timed(false), again = timed(true);
        std::fprintf(stderr, "database_search: first search while building %.1f ms, plain scan %.1f ms, the first "
                     "search again %.1f ms\n", first, plain, again);
        while (M->SearchIndexBuilding())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::fprintf(stderr, "database_search: the index built in the background in %.1f s\n", seconds(start));
    }

    int Search(const TLibraryBuildQueryParams &AParams, bool AUseIndex, bool AParallel = true)
    {
        // Both switches are set on every call, before the statement is built, so no search here
        // depends on what the last one chose. They stay set on M afterwards.
        M->SetUseSearchIndex(AUseIndex);
        M->SetParallelSearch(AParallel);
        QList<TLibraryTrack> found;
        int64_t total = 0;
        if (!M->LibrarySelect(M->LibraryBuildQuery(AParams), found, AParams, total))
            Fail(QStringLiteral("the search failed"));
        // The number of rows fetched, not the total the module reports beside them.
        return int(found.size());
    }

    ~Backend()
    {
        // The module's connection is closed before its database is dropped and before the
        // temporary folder goes.
        M.reset();
        // A kept search database stays on the server, while the insert benchmark's database is
        // dropped even when libraries are kept. Failure is allowed because this can run during
        // std::exit, where Fail must not call exit a second time.
        if (MySQL && !DBName.isEmpty() && !(Kept() && DBName == MySQLName(QStringLiteral("search"))))
            ServerScalar(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName), true);
    }
};

// Keyed by server or not and by size. Get keeps at most one entry, while the insert targets are
// separate and live until the end of main.
std::map<std::pair<bool, int>, std::unique_ptr<Backend>> GBackends;
std::map<bool, std::unique_ptr<Backend>> GInsertTargets;

Backend &Get(bool AMySQL, int ASize = 100000)
{
    auto &b = GBackends[{AMySQL, ASize}];
    // The lookup above has already added an empty entry for a new key.
    if (!b) {
        // One generated library in memory at a time.
        GBackends.clear();
        // Clearing the map destroyed the entry that b refers to, so it is looked up again and b
        // must not be used from here on. References returned by earlier calls end here too, so a
        // benchmark must not hold one across a Get with another key.
        auto &fresh = GBackends[{AMySQL, ASize}];
        fresh = std::make_unique<Backend>();
        fresh->MySQL = AMySQL;
        fresh->LibrarySize = ASize;
        fresh->Generate();
        return *fresh;
    }
    return *b;
}

struct TSearchRun
{
    bool MySQL;
    int Size;
    bool UseIndex;
    bool Parallel = true; // a long search by tags read in parts at once (SQLite)
};

void RunSearch(benchmark::State &state, TSearchRun ARun, const std::function<void(TLibraryBuildQueryParams &)> &ASet)
{
    // The first benchmark to ask for a library generates it here, outside the timed loop. Unlike
    // MeasureSelect, the loop below also times building the statement.
    Backend &b = Get(ARun.MySQL, ARun.Size);
    TLibraryBuildQueryParams p;
    p.LibraryId = b.Library;
    ASet(p);
    // Once untimed: the first search after the build reads its pages from the file.
    int rows = b.Search(p, ARun.UseIndex, ARun.Parallel);
    for (auto _ : state)
        rows = b.Search(p, ARun.UseIndex, ARun.Parallel);
    state.counters["rows"] = rows;
    state.counters["parts"] = b.M->LastSearchParts();
}

void TitleWord(benchmark::State &state, TSearchRun ARun)
{
    // Carried by rows 89, 589, 1089 and so on (89 * 7 = 623 wraps to 123), 200 of 100 000 tracks.
    RunSearch(state, ARun, [](TLibraryBuildQueryParams &p) { p.Title = QStringLiteral("word123"); });
}

void ArtistPrefix(benchmark::State &state, TSearchRun ARun)
{
    // Covers the artists Band 0120 to Band 0129, 500 of 100 000 tracks, and is in lower case while
    // the rows hold "Band".
    RunSearch(state, ARun, [](TLibraryBuildQueryParams &p) { p.Artist = QStringLiteral("band 012"); });
}

void OneTag(benchmark::State &state, TSearchRun ARun)
{
    RunSearch(state, ARun, [](TLibraryBuildQueryParams &p) { p.TagsString = QStringLiteral("Tag07"); });
}

// One statement of a search measured, once untimed first (as above).
void MeasureSelect(benchmark::State &state, Backend &b, const TLibraryBuildQueryParams &p, const QString &sql)
{
    int rows = 0;
    // The statement text is built once by the caller, so only LibrarySelect and the list it fills
    // are timed.
    auto search = [&] {
        QList<TLibraryTrack> found;
        int64_t total = 0;
        if (!b.M->LibrarySelect(sql, found, p, total))
            Fail(QStringLiteral("the search failed"));
        rows = int(found.size());
    };
    search();
    for (auto _ : state)
        search();
    state.counters["rows"] = rows;
}

// The first screen of a title search as the list shows it: sorted, 50 rows.
void TitleFirstScreen(benchmark::State &state, TSearchRun ARun)
{
    Backend &b = Get(ARun.MySQL, ARun.Size);
    TLibraryBuildQueryParams p;
    p.LibraryId = b.Library;
    // Ten words begin like this, so 2000 of 100 000 titles hold it, and the database has to choose
    // the 50 to return by the sort order.
    p.Title = QStringLiteral("word12");
    b.M->SetUseSearchIndex(ARun.UseIndex);
    const QString sql = b.M->LibraryBuildQuery(p) + u' '
                        + b.M->LibraryOrderBy({QStringLiteral("artist"), QStringLiteral("title")}, false)
                        + QStringLiteral(" LIMIT 50");
    MeasureSelect(state, b, p, sql);
}

// Searches as the search panel sends them: one field's text (or a tag), sorted by title as
// the panel sorts by default, its default first page of 1000 rows.
struct TTypedSearch
{
    const char *Name;
    const char *Text;
    // Which search field receives Text. A null one means no filter and is handled by TypedSearch
    // only; LetterByLetter dereferences it unchecked, so each row of LetterTexts needs a field.
    QString TLibraryBuildQueryParams::*Field;
};
// Names become part of the benchmark names and should differ. Generated titles look like "Title
// word361 123", so they hold no "z" or "q": the texts starting with z measure a search that finds
// nothing.
const TTypedSearch TypedSearches[] = {
    {"Title1Common", "w", &TLibraryBuildQueryParams::Title},
    {"Title1Rare", "z", &TLibraryBuildQueryParams::Title},
    {"Title2Common", "wo", &TLibraryBuildQueryParams::Title},
    {"Title2Rare", "zq", &TLibraryBuildQueryParams::Title},
    {"Title3Common", "wor", &TLibraryBuildQueryParams::Title},
    {"Title3Rare", "zqx", &TLibraryBuildQueryParams::Title},
    {"Title6Common", "word12", &TLibraryBuildQueryParams::Title},
    {"Title6Accents", "wörd12", &TLibraryBuildQueryParams::Title},
    {"Title6Rare", "rd123 ", &TLibraryBuildQueryParams::Title},
    {"Title12Common", "title word12", &TLibraryBuildQueryParams::Title},
    {"Title12Rare", "TITLE WORD123", &TLibraryBuildQueryParams::Title},
    {"Artist1", "b", &TLibraryBuildQueryParams::Artist},
    {"Artist2", "01", &TLibraryBuildQueryParams::Artist},
    {"Artist6", "band 0", &TLibraryBuildQueryParams::Artist},
    {"Artist12Rare", "band 0123", &TLibraryBuildQueryParams::Artist},
    {"AnyWord1", "9", &TLibraryBuildQueryParams::ArtistTitle},
    {"AnyWord3", "d 0", &TLibraryBuildQueryParams::ArtistTitle},
    {"AnyWord12", "word123 1234", &TLibraryBuildQueryParams::ArtistTitle},
    {"Tag", "Tag07", &TLibraryBuildQueryParams::TagsString},
    {"Unfiltered", "", nullptr},
};

// The statement of the panel's first page, its own clause, spacing included.
QString PanelQuery(Backend &b, const TLibraryBuildQueryParams &p)
{
    // The limit means that the rows counter of a common text stops at 1000, however many tracks
    // match.
    return b.M->LibraryBuildQuery(p)
           + (b.MySQL ? QStringLiteral(" ORDER BY title ASC") : QStringLiteral(" ORDER BY title  COLLATE NOCASEACC ASC"))
           + QStringLiteral(" LIMIT 1000");
}

void TypedSearch(benchmark::State &state, TSearchRun ARun, TTypedSearch AType)
{
    Backend &b = Get(ARun.MySQL, ARun.Size);
    TLibraryBuildQueryParams p;
    p.LibraryId = b.Library;
    if (AType.Field)
        p.*AType.Field = QString::fromUtf8(AType.Text);
    b.M->SetUseSearchIndex(ARun.UseIndex);
    MeasureSelect(state, b, p, PanelQuery(b, p));
}

// The letter-by-letter table: every prefix of each text as the panel sends it while the
// text is typed (default sort, first 1000 rows), common prefixes and rare ones, texts some
// rows hold and texts none does. Each search once untimed, then the best of three; the
// plain scan of the same search once beside it (VC_BENCH_LETTERS_PLAIN=0 leaves it out;
// left out by default above 100 000 tracks). On SQLite with accents counted and ignored.
const TTypedSearch LetterTexts[] = {
    {"title", "Title word123 45", &TLibraryBuildQueryParams::Title},
    {"title", "word499 9", &TLibraryBuildQueryParams::Title},
    {"title", "zq rare", &TLibraryBuildQueryParams::Title},
    {"title", "9 title", &TLibraryBuildQueryParams::Title},
    {"title", "wörd12", &TLibraryBuildQueryParams::Title},
    {"artist", "Band 0123", &TLibraryBuildQueryParams::Artist},
    {"artist", "01 band", &TLibraryBuildQueryParams::Artist},
    {"any word", "d 0012 title word", &TLibraryBuildQueryParams::ArtistTitle},
    {"any word", "a text thirty characters long", &TLibraryBuildQueryParams::ArtistTitle},
    {"any word", "c", &TLibraryBuildQueryParams::ArtistTitle},
    {"tag", "Tag07", &TLibraryBuildQueryParams::TagsString},
};

void LetterByLetter(benchmark::State &state, bool AMySQL, int ASize)
{
    Backend &b = Get(AMySQL, ASize);
    // When set, the variable decides for every size, and 0 or text that is no number turns the
    // scan off. When unset, the size decides.
    const bool plain = qEnvironmentVariableIsSet("VC_BENCH_LETTERS_PLAIN")
                           ? qEnvironmentVariableIntValue("VC_BENCH_LETTERS_PLAIN") != 0
                           : ASize <= 100000;
    using TClock = std::chrono::steady_clock;
    // Returns milliseconds for LibrarySelect alone; the statement is built before the clock
    // starts. It leaves the index switch as the caller asked, so the last call decides what stays
    // set.
    auto once = [&](const TLibraryBuildQueryParams &p, bool AIndex, int &ARows) {
        b.M->SetUseSearchIndex(AIndex);
        const QString sql = PanelQuery(b, p);
        QList<TLibraryTrack> found;
        int64_t total = 0;
        const auto t = TClock::now();
        if (!b.M->LibrarySelect(sql, found, p, total))
            Fail(QStringLiteral("the search failed"));
        ARows = int(found.size());
        return std::chrono::duration<double>(TClock::now() - t).count() * 1000;
    };
    double worst = 0;
    int searches = 0, over10 = 0, over50 = 0;
    QString worstText;
    for (auto _ : state) {
        for (bool ignoreAccents : AMySQL ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
            if (!AMySQL) {
                // Set on the existing module object and followed by a reconnect of that same
                // object. Backend's own Connect would replace the object and lose the setting.
                b.M->SetSQLiteIgnoreAccents(ignoreAccents);
                b.M->Connect(b.DBPath(QStringLiteral("search")));
            }
            std::fprintf(stderr, "database_search: letter by letter, %s, %d tracks%s\n", AMySQL ? "MariaDB" : "SQLite",
                         ASize, AMySQL ? "" : ignoreAccents ? ", accents ignored" : ", accents counted");
            std::fprintf(stderr, "  %-9s %-32s %6s %10s %10s\n", "field", "text", "rows", "index ms", "plain ms");
            for (const TTypedSearch &l : LetterTexts) {
                const QString text = QString::fromUtf8(l.Text);
                // "Band 0123" gives nine searches, from "B" up to the whole text.
                for (qsizetype n = 1; n <= text.size(); ++n) {
                    TLibraryBuildQueryParams p;
                    p.LibraryId = b.Library;
                    p.*l.Field = text.left(n);
                    int rows = 0;
                    once(p, true, rows);
                    double best = 1e9;
                    for (int i = 0; i < 3; ++i)
                        best = std::min(best, once(p, true, rows));
                    // Starts equal to rows, so the comparison below passes when the plain scan is
                    // left out.
                    int plainRows = rows;
                    const double scan = plain ? once(p, false, plainRows) : -1;
                    // This also checks the index: both ways must return the same number of rows,
                    // counted after the limit of 1000, or the bench ends.
                    if (plainRows != rows)
                        Fail(QStringLiteral("\"%1\": %2 rows through the index, %3 by the plain scan")
                                 .arg(p.*l.Field).arg(rows).arg(plainRows));
                    ++searches;
                    // The two counts overlap: a search of 60 ms is in both, one of exactly 10 ms
                    // in neither.
                    over10 += best > 10;
                    over50 += best > 50;
                    if (best > worst) {
                        worst = best;
                        worstText = QStringLiteral("%1 \"%2\"%3").arg(QLatin1String(l.Name), p.*l.Field,
                                                                      ignoreAccents ? QStringLiteral(", accents ignored") : QString());
                    }
                    std::fprintf(stderr, "  %-9s %-32s %6d %10.2f %10s\n", l.Name,
                                 qPrintable(QStringLiteral("\"%1\"").arg(p.*l.Field)), rows, best,
                                 scan < 0 ? "-" : qPrintable(QString::number(scan, 'f', 1)));
                }
            }
        }
        // Later benchmarks share this Backend through Get, so the accent setting and the index
        // switch, which a plain scan may have left off, are put back.
        if (!AMySQL) {
            b.M->SetSQLiteIgnoreAccents(false);
            b.M->Connect(b.DBPath(QStringLiteral("search")));
        }
        b.M->SetUseSearchIndex(true);
    }
    std::fprintf(stderr, "database_search: letter by letter, %d searches: %d over 10 ms, %d over 50 ms, worst %.2f ms (%s)\n",
                 searches, over10, over50, worst, qPrintable(worstText));
    state.counters["searches"] = searches;
    state.counters["over10ms"] = over10;
    state.counters["over50ms"] = over50;
    state.counters["worst_ms"] = worst;
}

// Adding tracks the way a library build does: an id, the tags, the length and the
// membership of each, 1000 tracks to a transaction.
void BulkInsert(benchmark::State &state, bool AMySQL)
{
    // Made at the first call and kept for later ones, so the library keeps growing; the set-up
    // stays outside the timed loop.
    auto &b = GInsertTargets[AMySQL];
    if (!b) {
        b = std::make_unique<Backend>();
        b->MySQL = AMySQL;
        b->Connect(QStringLiteral("insert"));
        b->M->LibraryCreate(QStringLiteral("Bulk"), b->Library);
    }
    constexpr int Batch = 1000;
    for (auto _ : state) {
        // The numbers are taken before the work, so each iteration adds 1000 file names not used
        // before.
        const int first = b->InsertSerial;
        b->InsertSerial += Batch;
        b->M->Exec(
            [&] {
                for (int i = first; i < first + Batch; ++i) {
                    const QString fn = QStringLiteral("/bulk/%1/Track %2.mp3").arg(Artist(i)).arg(i);
                    const int64_t id = b->M->GetTrackId(fn, true);
                    TPlaylistEntry T;
                    T.Title = QStringLiteral("Title %1").arg(i);
                    T.Artist = Artist(i);
                    // Tags and length are stored by two calls, with the duration filled in only
                    // between them.
                    b->M->CacheSet(fn, id, T, TCacheMember::crTag);
                    T.Duration = 180000;
                    b->M->CacheSet(fn, id, T, TCacheMember::crLength);
                    b->M->LibraryAddTrack(b->Library, id, fn);
                }
            },
            QStringLiteral("Bench"));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Batch);
}

// The prepared bulk path of the module: ids into a temporary table.
void TempTableInsert(benchmark::State &state, bool AMySQL)
{
    // Uses the default size, so a library of 100 000 tracks is generated for this if another size
    // was the last one in memory.
    Backend &b = Get(AMySQL);
    QList<TLibraryTrack> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({i + 1, QStringLiteral("/music/%1.mp3").arg(i)});
    // The rows are prepared once above; each iteration times creating the table as well as filling
    // it.
    for (auto _ : state) {
        b.M->LibraryCreateTempTable(QStringLiteral("temp_BENCH"));
        b.M->LibraryTempTableInsert(QStringLiteral("temp_BENCH"), rows);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<bool> backends{false};
    if (!qEnvironmentVariableIsEmpty("VC_TEST_MYSQL_SOCKET"))
        backends.push_back(true);
    std::vector<int> sizes;
    // Text that is no number converts to 0 and is skipped like zero and negative sizes:
    // "100000,abc" gives one size. An empty result leaves out the searches but not the insert
    // benchmarks.
    for (const QString &n : qEnvironmentVariable("VC_BENCH_TRACKS", QStringLiteral("100000,1000000")).split(u','))
        if (n.toInt() > 0)
            sizes.push_back(n.toInt());
    // Benchmarks run in the order of registration, and Get keeps one library at a time. Grouping
    // by back end and then size means each library is generated once for all its searches; mixing
    // the sizes would generate them again and again.
    for (bool mysql : backends) {
        const std::string suffix = mysql ? "/MariaDB" : "/SQLite";
        for (int size : sizes) {
            for (bool index : {true, false}) {
                // Gives names such as "Search/TitleWord/SQLite/100000/Index", which can be picked
                // with the benchmark library's filter. Since libraries are made on first use, a
                // filtered run generates only what it needs.
                const std::string tail = suffix + "/" + std::to_string(size) + (index ? "/Index" : "/Plain");
                const TSearchRun run{mysql, size, index};
                benchmark::RegisterBenchmark(("Search/TitleWord" + tail).c_str(), TitleWord, run)->Unit(benchmark::kMillisecond)->UseRealTime();
                benchmark::RegisterBenchmark(("Search/ArtistPrefix" + tail).c_str(), ArtistPrefix, run)->Unit(benchmark::kMillisecond)->UseRealTime();
                benchmark::RegisterBenchmark(("Search/Tag" + tail).c_str(), OneTag, run)->Unit(benchmark::kMillisecond)->UseRealTime();
                if (index && !mysql)
                    benchmark::RegisterBenchmark(("Search/Tag" + tail + "OneConnection").c_str(), OneTag,
                                                 TSearchRun{mysql, size, index, false})
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                benchmark::RegisterBenchmark(("Search/TitleFirstScreen" + tail).c_str(), TitleFirstScreen, run)->Unit(benchmark::kMillisecond)->UseRealTime();
                for (const TTypedSearch &t : TypedSearches)
                    benchmark::RegisterBenchmark(("Typed/" + std::string(t.Name) + tail).c_str(), TypedSearch, run, t)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
            }
            // A single iteration, because the function repeats each search itself and prints a
            // whole table per iteration.
            benchmark::RegisterBenchmark(("Letters" + suffix + "/" + std::to_string(size)).c_str(), LetterByLetter, mysql, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(("Insert/TempTable" + suffix).c_str(), TempTableInsert, mysql)->Unit(benchmark::kMillisecond)->UseRealTime();
        // A fixed count, since each iteration enlarges the library: 20 iterations of 1000 tracks
        // make 20 000.
        benchmark::RegisterBenchmark(("Insert/Tracks" + suffix).c_str(), BulkInsert, mysql)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    std::fprintf(stderr, "database_search: %d threads (a search by tags reads at most 4 parts at once)\n",
                 QThread::idealThreadCount());
    // Takes the benchmark library's own options out of argv, so whatever remains is unknown and
    // ends the program before a library is generated.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared while the application object still exists: the destructors close database
    // connections, remove temporary folders and may connect to the server once more to drop a
    // database.
    GBackends.clear();
    GInsertTargets.clear();
    return 0;
}
