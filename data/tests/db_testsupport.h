#pragma once
// Shared fixture of the track database tests: the same cases run on a real SQLite file in
// a temp folder and on a real MariaDB server (the one scripts/test starts; its settings
// come from VC_TEST_MYSQL_*). Raw connections of their own check what the module wrote.
#include "data/db_sqlite.h"
#include "data/tags_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

namespace dbtest {

enum class Backend { SQLite, SQLiteAccents, MySQL };

inline std::string BackendName(const ::testing::TestParamInfo<Backend> &AInfo)
{
    switch (AInfo.param) {
    case Backend::SQLite:
        return "SQLite";
    case Backend::SQLiteAccents:
        return "SQLiteAccents";
    case Backend::MySQL:
        return "MySQL";
    }
    return "Unknown";
}

struct MySQLEnv
{
    QString Socket = qEnvironmentVariable("VC_TEST_MYSQL_SOCKET");
    QString User = qEnvironmentVariable("VC_TEST_MYSQL_USER");
    QString Pass = qEnvironmentVariable("VC_TEST_MYSQL_PASS");
    QString DB = qEnvironmentVariable("VC_TEST_MYSQL_DB");
    bool Available() const { return !Socket.isEmpty(); }
};

// What the module sent to its error sink.
struct Sink
{
    QMutex Lock;
    QStringList Infos;
    QStringList Errors;

    TErrorNotificationEvent Event()
    {
        return [this](QObject *, const QString &AText, TErrorNotificationEventType AType) {
            QMutexLocker l(&Lock);
            (AType == TErrorNotificationEventType::ntError ? Errors : Infos).append(AText);
        };
    }
    QStringList TakeErrors()
    {
        QMutexLocker l(&Lock);
        QStringList e = Errors;
        Errors.clear();
        return e;
    }
    QStringList AllInfos()
    {
        QMutexLocker l(&Lock);
        return Infos;
    }
    void Clear()
    {
        QMutexLocker l(&Lock);
        Infos.clear();
        Errors.clear();
    }
};

// An independent connection to the database under test.
class RawDb
{
public:
    RawDb(Backend ABackend, const QString &ATarget)
    {
        static int serial = 0;
        FName = QStringLiteral("raw_%1").arg(++serial);
        if (ABackend == Backend::MySQL) {
            const MySQLEnv env;
            FDB = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FName);
            FDB.setHostName(QStringLiteral("localhost"));
            FDB.setUserName(env.User);
            FDB.setPassword(env.Pass);
            FDB.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + env.Socket);
            if (!ATarget.isEmpty())
                FDB.setDatabaseName(ATarget);
        } else {
            FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
            FDB.setDatabaseName(ATarget);
        }
        FOpen = FDB.open();
        FMySQL = ABackend == Backend::MySQL;
    }
    ~RawDb()
    {
        FDB.close();
        FDB = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    bool IsOpen() const { return FOpen; }
    QString OpenError() const { return FDB.lastError().text(); }

    // Runs a statement; a failure fails the test with the statement and the error.
    void Exec(const QString &ASQL)
    {
        QSqlQuery q(FDB);
        EXPECT_TRUE(q.exec(ASQL)) << ASQL.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QVariant Scalar(const QString &ASQL)
    {
        QSqlQuery q(FDB);
        if (!q.exec(ASQL) || !q.next()) {
            ADD_FAILURE() << ASQL.toStdString() << ": " << q.lastError().text().toStdString();
            return QVariant();
        }
        return q.value(0);
    }
    QList<QStringList> Rows(const QString &ASQL)
    {
        QList<QStringList> rows;
        QSqlQuery q(FDB);
        if (!q.exec(ASQL)) {
            ADD_FAILURE() << ASQL.toStdString() << ": " << q.lastError().text().toStdString();
            return rows;
        }
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << r;
        }
        return rows;
    }
    QStringList Column(const QString &ASQL)
    {
        QStringList c;
        for (const QStringList &r : Rows(ASQL))
            c << r.value(0);
        return c;
    }
    QStringList Tables()
    {
        QStringList t = FMySQL ? Column(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                       "WHERE table_schema = DATABASE()"))
                               // SQLite's own tables (the planner's figures) are no part of the schema
                               : Column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                                       "AND name NOT LIKE 'sqlite|_%' ESCAPE '|'"));
        t.sort();
        return t;
    }
    QStringList Columns(const QString &ATable)
    {
        return FMySQL ? Column(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                              "table_schema = DATABASE() AND table_name = '%1' ORDER BY "
                                              "ordinal_position")
                                   .arg(ATable))
                      : Column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(ATable));
    }
    QSqlDatabase &Db() { return FDB; }

private:
    QString FName;
    QSqlDatabase FDB;
    bool FOpen = false;
    bool FMySQL = false;
};

// Adds a track to library ALib through the module: its tag-cache row (tags and length) when
// ATags is given, its parameters when AParams is. Answers the track's id.
inline int64_t AddLibraryTrack(TdmSQLite &M, int32_t ALib, const QString &AFN, const TPlaylistEntry *ATags,
                               const TPlaylistEntry *AParams)
{
    const int64_t id = M.GetTrackId(AFN, true);
    EXPECT_NE(id, -1);
    EXPECT_TRUE(M.LibraryAddTrack(ALib, id, AFN));
    if (ATags) {
        M.SetSkipCacheValidation(true);
        M.CacheSet(AFN, id, *ATags, TCacheMember::crTag);
        M.CacheSet(AFN, id, *ATags, TCacheMember::crLength);
    }
    if (AParams) {
        EXPECT_TRUE(M.SetTrackParams(id, *AParams));
    }
    return id;
}

class DbTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (IsMySQL() && !FEnv.Available())
            GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/services/mariadb.sh starts a server)";
        ASSERT_TRUE(FDir.isValid());
        static int serial = 0;
        FDBFile = FDir.filePath(QStringLiteral("tracks.db"));
        FDBName = QStringLiteral("%1_%2_%3").arg(FEnv.DB).arg(QCoreApplication::applicationPid()).arg(++serial);
        if (IsMySQL())
            DropDatabase();
    }
    void TearDown() override
    {
        FModules.clear();
        if (IsMySQL() && FEnv.Available())
            DropDatabase();
    }

    bool IsMySQL() const { return GetParam() == Backend::MySQL; }
    // The tables of a new database; on SQLite with the search index and its own tables.
    QStringList NewDatabaseTables() const
    {
        if (IsMySQL())
            return {"libraries",         "taginfo",         "tracks2",           "tracksearch",
                    "tracksearch_built", "tracksearch_order", "tracksearch_seq", "tracksearch_short",
                    "tracksearch_tags",  "tracksearch_tri",   "version"};
        return {"libraries",           "taginfo",           "tracks2",
                "tracksearch",         "tracksearch_config", "tracksearch_content",
                "tracksearch_data",    "tracksearch_docsize", "tracksearch_idx",
                "tracksearch_order",   "tracksearch_queue",   "tracksearch_short",
                "tracksearch_tags",    "version"};
    }
    Backend Param() const { return GetParam(); }

    // A module reporting into FSink; not connected yet.
    TdmSQLite &NewModule()
    {
        auto m = std::make_unique<TdmSQLite>();
        m->SetOnError(FSink.Event());
        m->SetUserDir(FDir.path());
        m->SetSQLiteIgnoreAccents(GetParam() == Backend::SQLiteAccents);
        FModules.push_back(std::move(m));
        return *FModules.back();
    }
    void ConnectModule(TdmSQLite &M)
    {
        if (IsMySQL())
            M.Connect(FEnv.Socket, FEnv.User, FEnv.Pass, FDBName);
        else
            M.Connect(FDBFile);
    }
    // A connected module; fails the test when the connect failed.
    TdmSQLite &Connected()
    {
        TdmSQLite &m = NewModule();
        ConnectModule(m);
        EXPECT_TRUE(m.PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
        return m;
    }
    // An independent connection to the same database (created empty on MySQL when missing).
    std::unique_ptr<RawDb> Raw()
    {
        if (IsMySQL()) {
            RawDb admin(Backend::MySQL, QString());
            admin.Exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4 COLLATE "
                                      "utf8mb4_unicode_ci")
                           .arg(FDBName));
        }
        auto r = std::make_unique<RawDb>(GetParam(), IsMySQL() ? FDBName : FDBFile);
        EXPECT_TRUE(r->IsOpen()) << r->OpenError().toStdString();
        return r;
    }
    void DropDatabase()
    {
        RawDb admin(Backend::MySQL, QString());
        ASSERT_TRUE(admin.IsOpen()) << admin.OpenError().toStdString();
        admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(FDBName));
    }

    MySQLEnv FEnv;
    QTemporaryDir FDir;
    QString FDBFile;
    QString FDBName;
    Sink FSink;
    std::vector<std::unique_ptr<TdmSQLite>> FModules;
};

// A connected module with one library "Main" (FLib) that AddTracks fills; FKeys names the
// tracks by id.
class DbLibraryFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        M = &Connected();
        ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Main"), FLib));
        AddTracks();
        const QStringList errors = FSink.TakeErrors();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    virtual void AddTracks() = 0;

    TdmSQLite *M = nullptr;
    int32_t FLib = -1;
    std::map<int64_t, std::string> FKeys;
};

// Opens the track-information storage on a real database: the SQLite file "tracks.db" in
// AUsrDir (ending in "/"), or database ADBName on the test's MariaDB server.
inline void OpenTrackStorage(Backend ABackend, const QString &AUsrDir, const QString &ADBName)
{
    TDatabaseParams p;
    p.UsrDir = AUsrDir;
    if (ABackend == Backend::MySQL) {
        const MySQLEnv env;
        p.Host = env.Socket;
        p.User = env.User;
        p.Pass = env.Pass;
        p.Database = ADBName;
        InitAdditionalInfoStorage(TAddInfoStorageType::aiMySQL, p);
    } else {
        p.DBPath = AUsrDir + QStringLiteral("tracks.db");
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    }
}

} // namespace dbtest
