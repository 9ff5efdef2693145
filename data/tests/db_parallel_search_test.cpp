// A long search by tags on an SQLite file is read in parts on several connections at once:
// it answers exactly what the one statement answers (rows, order, total length), and
// falls back to that statement whenever the parts might not fit together or cannot be
// read at all.
#include "db_testsupport.h"

#include "data/db_internal.h"
#include "testsupport/testutil.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace dbtest;

namespace {

constexpr int Tracks = 24000;
// Far from the others, so some parts of a search over "Big" hold no row at all.
constexpr int64_t LowId = -5;
constexpr int64_t HighId = 200000;

struct PartsCase
{
    const char *Name;
    const char *Tags;
    const char *Excluded = "";
    bool Parts = true; // read in parts (the tag has enough rows)
    const char *Order = "";
};

const PartsCase PartsCases[] = {
    {"tag with rows in few parts", "Big"},
    {"tag in other case", "BIG"},
    {"tag and an excluded one", "Big", "Skip"},
    {"tag and two excluded ones", "Big", "Mid\tÉlectro"},
    {"evenly spread tag", "Mid"},
    {"two tags", "Mid\tBig"},
    {"first tag empty", "\tMid"},
    {"tag without its accent", "electro"},
    {"tag with its accent", "ÉLECTRO"},
    {"in track id order", "Big", "", true, "ORDER BY L.track_id"},
    {"few rows", "Rare", "", false},
    {"fewer rows than worth it", "Skip", "", false},
};

// Threads of this process with that name.
int ThreadsNamed(const QString &AName)
{
    int n = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).trimmed() == AName)
            ++n;
    }
    return n;
}

// Open descriptors of this process on AFile (its connections to that database).
int OpenDescriptors(const QString &AFile)
{
    const QString target = QFileInfo(AFile).canonicalFilePath();
    int n = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target)
            ++n;
    return n;
}

class DbParallelSearchTest : public DbLibraryFixture
{
protected:
    void SetUp() override
    {
        // A machine with one processor never reads a search in parts.
        if (QThread::idealThreadCount() < 2)
            GTEST_SKIP() << "one processor";
        DbLibraryFixture::SetUp();
    }
    void AddTracks() override
    {
        ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Other"), FOtherLib));
        M->Disconnect();
        Generate();
        ConnectModule(*M); // folds the generated tracks into the index, in the background
        ASSERT_TRUE(vctest::waitUntil([&] { return !M->SearchIndexBuilding(); }, 600000));
        ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    }
    void TearDown() override
    {
        vc::SetSearchPartHook({});
        DbLibraryFixture::TearDown();
    }

    // Tracks as other programs store them: paths outside ASCII, bytes that are no UTF-8,
    // empty and missing paths, lengths and cue points of every type, tracks without a
    // tag-cache row, tracks with the tags outside the library, and a library table made
    // without the unique track id, holding some tracks twice.
    void Generate()
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("BEGIN"));
        raw->Exec(QStringLiteral(
            "CREATE TEMP TABLE gen AS WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "SELECT i, CASE i WHEN 1 THEN %2 WHEN %1 THEN %3 ELSE 1000 + i * 3 END AS id FROM n")
                      .arg(Tracks)
                      .arg(LowId)
                      .arg(HighId));
        raw->Exec(QStringLiteral(
            "INSERT INTO tracks2 (track_id, fn, valid, cuein, cueout, tagslist) SELECT id, '/music/' || i || "
            "'.mp3', 1, CASE i % 10 WHEN 0 THEN 1500 WHEN 2 THEN 100.5 END, CASE i % 10 WHEN 1 THEN '90000' WHEN 3 "
            "THEN 80000 END, rtrim(CASE WHEN i % 3 <> 0 OR i IN (1, %1) THEN 'Big' || char(9) ELSE '' END || CASE "
            "WHEN i % 4 = 0 THEN 'Mid' || char(9) ELSE '' END || CASE WHEN i % 7 = 0 THEN 'Skip' || char(9) ELSE "
            "'' END || CASE WHEN i % 2 = 0 THEN 'Électro' || char(9) ELSE '' END || CASE WHEN i % 1000 = 0 THEN "
            "'Rare' || char(9) ELSE '' END, char(9)) FROM gen")
                      .arg(Tracks));
        raw->Exec(QStringLiteral(
            "INSERT INTO taginfo (track_id, title, artist, length) SELECT id, 'Title ' || i, 'Band ' || (i % 40), "
            "CASE i % 6 WHEN 0 THEN 120000 + i WHEN 1 THEN 1000.5 + i WHEN 2 THEN CAST(60000 + i AS TEXT) WHEN 3 "
            "THEN NULL WHEN 4 THEN 'abc' ELSE i * 1.0 END FROM gen WHERE i % 13 <> 0"));
        raw->Exec(QStringLiteral("DROP TABLE library_%1").arg(FLib));
        raw->Exec(QStringLiteral("CREATE TABLE library_%1 (id INTEGER PRIMARY KEY, track_id INT, fn TEXT)").arg(FLib));
        raw->Exec(QStringLiteral(
            "INSERT INTO library_%1 (track_id, fn) SELECT id, CASE WHEN i % 97 = 0 THEN NULL WHEN i % 89 = 0 THEN '' "
            "WHEN i % 83 = 0 THEN CAST(x'2f6dff41c32e6d7033' AS TEXT) WHEN i % 5 = 0 THEN '/music/Motörhead ♫ "
            "\U0001D11E ' || i || '.mp3' WHEN i % 5 = 1 THEN '/music/' || i || '.mp3' ELSE '/music/Café ' || i || "
            "'.mp3' END FROM gen WHERE i % 11 <> 0 OR i IN (1, %2)")
                      .arg(FLib)
                      .arg(Tracks));
        raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) SELECT track_id, 'second ' || fn FROM library_%1 "
                                 "WHERE track_id % 50 = 0")
                      .arg(FLib));
        raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) SELECT id, '/other/' || i || '.mp3' FROM gen "
                                 "WHERE i % 11 = 0")
                      .arg(FOtherLib));
        raw->Exec(QStringLiteral("COMMIT"));
    }

    // Where a search over ATag in AParts parts starts its parts: the tracks there are in
    // the library twice as well, so rows tying on the track id meet at the edges.
    void TiesAtPartEdges(const QString &ATag)
    {
        auto raw = Raw();
        const QStringList b =
            raw->Rows(QStringLiteral("SELECT min(track_id), max(track_id) FROM tracksearch_tags WHERE tag = '%1'").arg(ATag))
                .value(0);
        ASSERT_EQ(b.size(), 2);
        const int64_t first = b[0].toLongLong(), span = b[1].toLongLong() - first + 1;
        for (int parts = 2; parts <= 4; ++parts)
            for (int i = 1; i < parts; ++i)
                for (int64_t edge = first + span * i / parts - 3; edge <= first + span * i / parts + 3; ++edge)
                    raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) SELECT track_id, 'edge ' || "
                                             "COALESCE(fn, '') FROM library_%1 WHERE track_id = %2 AND id = (SELECT "
                                             "min(id) FROM library_%1 WHERE track_id = %2)")
                                  .arg(FLib)
                                  .arg(edge));
    }

    struct Answer
    {
        QList<std::pair<int64_t, QString>> Rows;
        int64_t Total = -1;
        int Parts = -1;
        bool operator==(const Answer &A) const { return Rows == A.Rows && Total == A.Total; }
    };

    Answer Search(const PartsCase &C, bool AParallel)
    {
        TLibraryBuildQueryParams p;
        p.LibraryId = FLib;
        p.TagsString = QString::fromUtf8(C.Tags);
        p.ExcludeTagsString = QString::fromUtf8(C.Excluded);
        M->SetParallelSearch(AParallel);
        QString sql = M->LibraryBuildQuery(p);
        if (*C.Order)
            sql += u' ' + QString::fromUtf8(C.Order);
        QList<TLibraryTrack> found;
        Answer a;
        EXPECT_TRUE(M->LibrarySelect(sql, found, p, a.Total)) << FSink.TakeErrors().join(u'\n').toStdString();
        a.Parts = M->LastSearchParts();
        M->SetParallelSearch(true);
        for (const TLibraryTrack &t : found)
            a.Rows.append({t.TrackId, t.FN});
        return a;
    }

    // The search read in parts and as one statement: the same answer.
    Answer ExpectAsOneStatement(const PartsCase &C)
    {
        SCOPED_TRACE(C.Name);
        const Answer parts = Search(C, true);
        const Answer one = Search(C, false);
        EXPECT_EQ(one.Parts, 0);
        if (C.Parts) {
            EXPECT_GE(parts.Parts, 2);
        } else {
            EXPECT_EQ(parts.Parts, 0);
        }
        EXPECT_TRUE(parts == one) << parts.Rows.size() << " rows, total " << parts.Total << " in parts; "
                                  << one.Rows.size() << " rows, total " << one.Total << " as one";
        return parts;
    }

    PartsCase BigCase() const { return PartsCases[0]; }

    int32_t FOtherLib = -1;
};

TEST_P(DbParallelSearchTest, AnswersAsTheOneStatement)
{
    TiesAtPartEdges(QStringLiteral("big"));
    TiesAtPartEdges(QStringLiteral("mid"));
    for (const PartsCase &c : PartsCases)
        ExpectAsOneStatement(c);
    // What the table is meant to hold.
    const Answer big = Search(BigCase(), true);
    ASSERT_GT(big.Rows.size(), 10000);
    EXPECT_EQ(big.Rows.front().first, LowId);
    EXPECT_EQ(big.Rows.back().first, HighId);
    int ties = 0;
    bool text = false;
    for (qsizetype i = 1; i < big.Rows.size(); ++i) {
        ties += big.Rows[i].first == big.Rows[i - 1].first;
        text = text || big.Rows[i].second.contains(QStringLiteral("Motörhead ♫ \U0001D11E"));
    }
    EXPECT_GT(ties, 100);
    EXPECT_TRUE(text);
    const Answer electro = Search(PartsCases[7], true);
    EXPECT_EQ(electro.Rows.isEmpty(), Param() == Backend::SQLite); // no accent folding by LIKE there
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// Another connection commits while the parts are read: part 0 reads only after the other
// parts have read and the change is in, so the parts saw two states of the database. The
// answer is the one statement's after the change.
TEST_P(DbParallelSearchTest, ChangeByAnotherConnectionMeanwhileReadsAsOneStatement)
{
    const Answer before = Search(BigCase(), true);
    ASSERT_GE(before.Parts, 2);
    const int parts = before.Parts;
    // A row of the last part and a path of the second go.
    const int64_t gone = before.Rows[before.Rows.size() - 2].first;
    const int64_t renamed = before.Rows[before.Rows.size() / 2].first;

    std::mutex lock;
    std::condition_variable cv;
    int read = 0;
    bool written = false;
    QString writeError;
    const QByteArray file = QFile::encodeName(FDBFile);
    vc::SetSearchPartHook([&](int APart, bool ARead) {
        std::unique_lock l(lock);
        if (ARead) {
            ++read;
            cv.notify_all();
            return;
        }
        if (APart != 0 || written)
            return;
        // a watchdog, not a timing: the other parts never take that long
        if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return read == parts - 1; }))
            writeError = QStringLiteral("the other parts did not read");
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 10000);
            const QByteArray sql = QStringLiteral("DELETE FROM library_%1 WHERE track_id = %2; UPDATE library_%1 SET "
                                                  "fn = 'renamed meanwhile' WHERE track_id = %3")
                                       .arg(FLib)
                                       .arg(gone)
                                       .arg(renamed)
                                       .toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                writeError = QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            writeError = QStringLiteral("cannot open");
        }
        sqlite3_close_v2(db);
        written = true;
    });
    const Answer during = Search(BigCase(), true);
    vc::SetSearchPartHook({});
    ASSERT_TRUE(written);
    EXPECT_TRUE(writeError.isEmpty()) << writeError.toStdString();
    EXPECT_EQ(during.Parts, 0);
    const Answer after = Search(BigCase(), false);
    EXPECT_TRUE(during == after);
    EXPECT_FALSE(during == before);
    EXPECT_TRUE(std::none_of(during.Rows.begin(), during.Rows.end(), [&](const auto &R) { return R.first == gone; }));
    EXPECT_TRUE(std::any_of(during.Rows.begin(), during.Rows.end(),
                            [&](const auto &R) { return R.first == renamed && R.second == u"renamed meanwhile"; }));
    // Nothing changes now: in parts again.
    EXPECT_GE(Search(BigCase(), true).Parts, 2);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// Inside a transaction of its own the module sees changes no other connection sees yet:
// such a search is read as one statement.
TEST_P(DbParallelSearchTest, SearchInsideATransactionSeesItsOwnChanges)
{
    const Answer before = Search(BigCase(), true);
    ASSERT_GE(before.Parts, 2);
    const int64_t gone = before.Rows[before.Rows.size() / 3].first;
    Answer inside;
    // The change is rolled back afterwards: the transaction fails on purpose.
    EXPECT_FALSE(M->Exec(
        [&] {
            EXPECT_TRUE(M->LibraryDeleteTrack(FLib, gone));
            inside = Search(BigCase(), true);
            throw EDatabaseError(QStringLiteral("undo"));
        },
        QStringLiteral("Test")));
    FSink.TakeErrors();
    EXPECT_EQ(inside.Parts, 0);
    EXPECT_TRUE(std::none_of(inside.Rows.begin(), inside.Rows.end(), [&](const auto &R) { return R.first == gone; }));
    EXPECT_TRUE(Search(BigCase(), true) == before);
}

// Readers that cannot open the file (gone, or another file in its place) leave the search
// to the one statement, with no error; so does a database in memory.
TEST_P(DbParallelSearchTest, UnreadableFileFallsBackWithoutError)
{
    const Answer expected = Search(BigCase(), false);
    for (const char *how : {"removed", "replaced"}) {
        SCOPED_TRACE(how);
        // connected again: the readers open with the next search
        M->Disconnect();
        ConnectModule(*M);
        ASSERT_TRUE(M->PingResult());
        const QString moved = FDBFile + QStringLiteral(".moved");
        QFile::remove(moved);
        if (qstrcmp(how, "removed") == 0) {
            ASSERT_TRUE(QFile::rename(FDBFile, moved));
        } else {
            ASSERT_TRUE(QFile::copy(FDBFile, moved));
            ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(FDBFile).constData()), 0);
        }
        const Answer a = Search(BigCase(), true);
        EXPECT_EQ(a.Parts, 0);
        EXPECT_TRUE(a == expected);
        EXPECT_TRUE(FSink.TakeErrors().isEmpty());
        if (qstrcmp(how, "removed") == 0) {
            ASSERT_TRUE(QFile::rename(moved, FDBFile));
        }
    }

    // In memory: nothing else can read it.
    TdmSQLite &mem = NewModule();
    mem.Connect(QStringLiteral(":memory:"));
    ASSERT_TRUE(mem.PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    int32_t lib = -1;
    ASSERT_TRUE(mem.LibraryCreate(QStringLiteral("Main"), lib));
    ASSERT_TRUE(mem.Exec(
        [&] {
            TPlaylistEntry P;
            P.TagsList = QStringLiteral("Big");
            for (int i = 0; i < 6000; ++i)
                AddLibraryTrack(mem, lib, QStringLiteral("/mem/%1.mp3").arg(i), nullptr, &P);
        },
        QStringLiteral("Test")));
    TLibraryBuildQueryParams p;
    p.LibraryId = lib;
    p.TagsString = QStringLiteral("Big");
    QList<TLibraryTrack> found;
    int64_t total = 0;
    ASSERT_TRUE(mem.LibrarySelect(mem.LibraryBuildQuery(p), found, p, total));
    EXPECT_EQ(found.size(), 6000);
    EXPECT_EQ(mem.LastSearchParts(), 0);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// The readers' connections and threads go with the module's connection: closed, connected
// to another file, or reconnected with other text functions.
TEST_P(DbParallelSearchTest, ReadersCloseWithTheConnection)
{
    const int before = ThreadsNamed(QStringLiteral("SearchRead"));
    ASSERT_EQ(OpenDescriptors(FDBFile), 1);
    const Answer a = Search(BigCase(), true);
    ASSERT_GE(a.Parts, 2);
    const int readers = ThreadsNamed(QStringLiteral("SearchRead")) - before;
    EXPECT_GE(readers, a.Parts);
    EXPECT_EQ(OpenDescriptors(FDBFile), 1 + a.Parts);

    M->Disconnect();
    EXPECT_EQ(ThreadsNamed(QStringLiteral("SearchRead")), before);
    EXPECT_EQ(OpenDescriptors(FDBFile), 0);

    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult());
    EXPECT_EQ(OpenDescriptors(FDBFile), 1);
    EXPECT_TRUE(Search(BigCase(), true) == a);
    EXPECT_EQ(OpenDescriptors(FDBFile), 1 + a.Parts);

    // The accent-insensitive like changes: a new connection, and new readers with it.
    M->SetSQLiteIgnoreAccents(Param() != Backend::SQLiteAccents);
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult());
    EXPECT_EQ(ThreadsNamed(QStringLiteral("SearchRead")), before);
    EXPECT_EQ(OpenDescriptors(FDBFile), 1);
    PartsCase electro = PartsCases[7];
    const Answer folded = ExpectAsOneStatement(electro);
    EXPECT_EQ(folded.Rows.isEmpty(), Param() != Backend::SQLite);
    M->SetSQLiteIgnoreAccents(Param() == Backend::SQLiteAccents);

    // Another file.
    const QString other = FDir.filePath(QStringLiteral("other.db"));
    M->Connect(other);
    ASSERT_TRUE(M->PingResult());
    EXPECT_EQ(ThreadsNamed(QStringLiteral("SearchRead")), before);
    EXPECT_EQ(OpenDescriptors(FDBFile), 0);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DbParallelSearchTest, ::testing::Values(Backend::SQLite, Backend::SQLiteAccents),
                         BackendName);

} // namespace
