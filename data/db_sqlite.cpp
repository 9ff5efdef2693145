/*
 * Holds one connection to a track database, an SQLite file or a MySQL server, and runs statements
 * on it in transactions that can nest. Connect opens the connection, sets it up for its driver and
 * checks the schema; Exec then runs a caller's work under the mutex CS. A timer pings a MySQL
 * connection and hands a lost one to a worker thread, which reopens it. SQLite searches bypass Qt
 * for the native handle, on one cached statement or on reader threads with connections of their
 * own. Cached statements and readers belong to one opening, so CloseConnection drops them first.
 */
#include "data/db_sqlite.h"

#include "data/db_internal.h"
#include "data/db_text.h"
#include "platform/winapi/thread.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

TdmSQLite *dmSQLite = nullptr;

// Deleting a null pointer does nothing, so a second call is harmless as long as the pointer is
// reset here.
void FreeDmSQLite()
{
    delete dmSQLite;
    dmSQLite = nullptr;
}

namespace {

// Qt keeps connection names for the whole process; a number from this counter goes into each name
// made here, including those of TestConnect, so that two modules or tests do not take over each
// other's connection.
QAtomicInteger<quint64> GConnectionSerial;

constexpr int PingIntervalMs = 15000;
constexpr int LibraryChangeDelayMs = 100;
// Given to connecting, reading and writing separately, so one operation can take longer than this
// when it waits in more than one of them.
constexpr int MySQLTimeoutSeconds = 5;
// How long a statement waits for another connection's lock before it fails as busy. The driver
// gets it as a connect option, and the native handles of the module and the readers get it again
// in PrepareSearchConnection.
constexpr int SQLiteBusyTimeoutMs = 10000;

// SQLite's allocation figures take one lock of the whole process for every allocation (this
// build of it has no per-connection allocator either): searches read on several threads at
// once would spend most of their time waiting on each other. Nothing here reads the
// figures. SQLite takes this only before its first use, hence at load time.
[[maybe_unused]] const bool GNoMemoryFigures = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// MySQL client errors that mean the connection is gone.
bool IsConnectionLost(int ACode) { return ACode == 2006 || ACode == 2013 || ACode == 2055; }

} // namespace

bool vc::IsLocalDatabaseHost(const QString &AHost)
{
    static const QRegularExpression loopback(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const QString h = AHost.trimmed();
    return h.isEmpty() || h.startsWith(u'/') || h.compare(u"localhost", Qt::CaseInsensitive) == 0
        || h == u"::1" || loopback.match(h).hasMatch();
}

namespace {

bool IsLocalHost(const QString &AHost) { return vc::IsLocalDatabaseHost(AHost); }

// Identifiers cannot be bound as parameters, so the name goes into the statement text. Doubling
// the backquotes keeps it one identifier: a`b becomes `a``b`.
QString QuoteMySQLIdentifier(const QString &AName)
{
    QString n = AName;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

} // namespace

// Builds the option string for the Qt driver, its entries joined by semicolons. A local host gets
// the timeouts and the row counting only, a socket path adds UNIX_SOCKET, and a remote host adds
// the certificate options.
QString vc::MySQLConnectOptions(const QString &AHost, const QString &ACAFile)
{
    QStringList o{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(MySQLTimeoutSeconds),
                  QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(MySQLTimeoutSeconds),
                  QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(MySQLTimeoutSeconds),
                  // affected rows count rows matched, as SQLite does
                  QStringLiteral("CLIENT_FOUND_ROWS=1")};
    const QString h = AHost.trimmed();
    if (h.startsWith(u'/'))
        o << QStringLiteral("UNIX_SOCKET=") + h;
    if (!IsLocalHost(h)) {
        // A server on another machine: encrypted, its certificate checked against the
        // given CA or the system's store.
        if (!ACAFile.isEmpty())
            o << QStringLiteral("SSL_CA=") + ACAFile;
        else
            o << QStringLiteral("SSL_CAPATH=/etc/ssl/certs");
        // The host name check needs a driver that passes the option on (Qt 6.5 and later);
        // the driver of Qt 6.4 verifies the certificate chain only.
        if (QLibraryInfo::version() >= QVersionNumber(6, 5))
            o << QStringLiteral("MYSQL_OPT_SSL_VERIFY_SERVER_CERT=TRUE");
    }
    return o.join(u';');
}

namespace {

// Shared by Connect and TestConnect, so that a test uses the same options as the real connection.
// For an empty host or a socket path the host name becomes localhost; the path itself travels in
// the connect options. A port of 0 or less means the default one.
void ApplyMySQLTarget(QSqlDatabase &ADB, const QString &AHost, int APort, const QString &AUser,
                      const QString &APass, const QString &ACAFile)
{
    const QString h = AHost.trimmed();
    ADB.setHostName(h.isEmpty() || h.startsWith(u'/') ? QStringLiteral("localhost") : h);
    ADB.setPort(APort > 0 ? APort : TdmSQLite::DefaultMySQLPort);
    ADB.setUserName(AUser);
    ADB.setPassword(APass);
    ADB.setConnectOptions(vc::MySQLConnectOptions(h, ACAFile));
}

} // namespace

// --- helpers shared by the module's files ---------------------------------------------------

namespace vc {

// Tries the variant's own conversion first and then its trimmed text. Null, invalid and
// non-numeric values give ADefault, so a caller cannot tell them from a stored value equal to the
// default.
int32_t FieldAsIntegerDef(const QVariant &V, int32_t ADefault)
{
    if (V.isNull() || !V.isValid())
        return ADefault;
    bool ok = false;
    const qlonglong n = V.toLongLong(&ok);
    if (ok)
        return int32_t(n);
    const QString s = V.toString().trimmed();
    const qlonglong m = s.toLongLong(&ok);
    return ok ? int32_t(m) : ADefault;
}

double FieldAsFloatDef(const QVariant &V, double ADefault)
{
    if (V.isNull() || !V.isValid())
        return ADefault;
    bool ok = false;
    const double d = V.toDouble(&ok);
    return ok ? d : ADefault;
}

QString FieldAsText(const QVariant &V)
{
    if (V.isNull() || !V.isValid())
        return QString();
    return V.toString();
}

// Checks the type name before reading the pointer, because the handle of another driver holds a
// different type and would be misread. The driver still owns the handle: use it for statements,
// but never close it, and drop it when the connection closes.
sqlite3 *NativeSQLiteHandle(const QSqlDatabase &ADB)
{
    if (!ADB.isValid() || !ADB.driver())
        return nullptr;
    const QVariant v = ADB.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// Copies the value out, since SQLite's pointers last only until the next step, reset or conversion
// of the column. The pointer is fetched before the byte count because fetching text may convert
// it, and the count must be that of the converted form.
QVariant ColumnValue(sqlite3_stmt *AStmt, int AColumn)
{
    switch (sqlite3_column_type(AStmt, AColumn)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(AStmt, AColumn));
    case SQLITE_FLOAT:
        return sqlite3_column_double(AStmt, AColumn);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(AStmt, AColumn));
        return QByteArray(p, sqlite3_column_bytes(AStmt, AColumn));
    }
    default: {
        const void *p = sqlite3_column_text16(AStmt, AColumn);
        return QString(static_cast<const QChar *>(p), sqlite3_column_bytes16(AStmt, AColumn) / int(sizeof(QChar)));
    }
    }
}

namespace {

// Whether the database keeps its texts as UTF-8 (one made as UTF-16 is read as UTF-16).
bool TextIsUtf8(sqlite3 *ADB)
{
    // If the encoding cannot be read the answer is false. That costs speed only: ColumnText then
    // takes the UTF-16 route, which works for either encoding.
    sqlite3_stmt *st = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(ADB, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto *e = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        utf8 = e && qstrcmp(e, "UTF-8") == 0;
    }
    sqlite3_finalize(st);
    return utf8;
}

// A text column as ColumnValue gives it. In a UTF-8 database an ASCII text reads the same
// from its stored form, with no converted copy made by SQLite; anything else goes through
// SQLite's own UTF-16 conversion, so invalid bytes come out as they always did.
QString ColumnText(sqlite3_stmt *AStmt, int AColumn, bool AUtf8)
{
    // Combining all bytes with OR finds a non-ASCII one without a branch for each byte. "abc"
    // stays below 0x80 and is copied as Latin-1; "é" is stored as C3 A9, so the high bit is set
    // and the text goes through the UTF-16 conversion. An empty text takes the short way too.
    if (AUtf8) {
        const auto *p = sqlite3_column_text(AStmt, AColumn);
        const int n = sqlite3_column_bytes(AStmt, AColumn);
        unsigned char high = 0;
        for (int i = 0; i < n; ++i)
            high |= p[i];
        if (p && high < 0x80)
            return QString::fromLatin1(reinterpret_cast<const char *>(p), n);
    }
    const void *w = sqlite3_column_text16(AStmt, AColumn);
    return QString(static_cast<const QChar *>(w), sqlite3_column_bytes16(AStmt, AColumn) / int(sizeof(QChar)));
}

} // namespace

// The row is listed even when its length is unusable; such a length is just left out of the total.
// A text "215" or a real 215.0 adds 215, while 215.5, "abc" and null add nothing.
void AddSearchRow(QList<TLibraryTrack> &AList, int64_t &ATotal, const QVariant &AId, const QVariant &AFileName,
                  const QVariant &ALength)
{
    AList.append({AId.toLongLong(), FieldAsText(AFileName)});
    // Whole numbers as they are; anything else only when its text is one.
    bool okLen = false;
    const qlonglong len = ALength.typeId() == QMetaType::LongLong || ALength.typeId() == QMetaType::Int
                              ? (okLen = true, ALength.toLongLong())
                              : ALength.toString().toLongLong(&okLen);
    if (okLen)
        ATotal += len;
}

// Binds the named parameters through AValue, steps through all rows and appends them to AList,
// adding the lengths to ATotal. Neither is cleared first, and after an exception both may hold
// part of the result, which the caller has to discard.
void RunSQLiteSearch(sqlite3_stmt *AStmt, const QString &ASQL, const std::function<QVariant(const QString &)> &AValue,
                     QList<TLibraryTrack> &AList, int64_t &ATotal)
{
    // Runs on every way out, exceptions included. The statement is cached by the callers: without
    // the reset it would keep its read transaction open, and a reset alone leaves the old values
    // bound.
    const auto done = qScopeGuard([&] {
        sqlite3_reset(AStmt);
        sqlite3_clear_bindings(AStmt);
    });
    sqlite3 *db = sqlite3_db_handle(AStmt);
    // The message and code are copied into the exception before the guard above resets the
    // statement, while they still describe the failure.
    auto fail = [&] {
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), ASQL, sqlite3_extended_errcode(db));
    };
    const int params = sqlite3_bind_parameter_count(AStmt);
    for (int i = 1; i <= params; ++i) {
        // SQLite numbers parameters from 1 and returns a name with its prefix, so ":artist" is
        // looked up as "artist". A parameter without a name has nothing to look up and is bound as
        // null.
        const char *name = sqlite3_bind_parameter_name(AStmt, i);
        const QVariant v = name && name[0] ? AValue(QString::fromUtf8(name + 1)) : QVariant();
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(AStmt, i);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(AStmt, i, v.toLongLong());
        } else {
            const QString text = v.toString();
            // SQLITE_TRANSIENT makes SQLite take its own copy; the local text is gone at the end
            // of this branch, before the first step. The length is in bytes, two for each QChar.
            rc = sqlite3_bind_text16(AStmt, i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail();
    }
    const bool three = sqlite3_column_count(AStmt) >= 3;
    const bool utf8 = TextIsUtf8(db);
    int rc;
    while ((rc = sqlite3_step(AStmt)) == SQLITE_ROW) {
        // Checked per row, so a statement with too few columns is refused only once it returns
        // something. Columns after the third are ignored.
        if (!three)
            throw EDatabaseError(QStringLiteral("A search lists fewer than three columns"), ASQL);
        // The usual column types straight from SQLite; the others as AddSearchRow takes them.
        const int idType = sqlite3_column_type(AStmt, 0);
        const int fnType = sqlite3_column_type(AStmt, 1);
        const int lenType = sqlite3_column_type(AStmt, 2);
        // Both routes must give the same row and the same total for the same data; this one only
        // avoids building three variants for each track. The types are read before any value is
        // fetched, since a conversion can make a column's reported type meaningless.
        if (idType != SQLITE_INTEGER || (fnType != SQLITE_TEXT && fnType != SQLITE_NULL)
            || (lenType != SQLITE_INTEGER && lenType != SQLITE_NULL)) {
            AddSearchRow(AList, ATotal, ColumnValue(AStmt, 0), ColumnValue(AStmt, 1), ColumnValue(AStmt, 2));
            continue;
        }
        AList.append({sqlite3_column_int64(AStmt, 0), fnType == SQLITE_NULL ? QString() : ColumnText(AStmt, 1, utf8)});
        if (lenType == SQLITE_INTEGER)
            ATotal += sqlite3_column_int64(AStmt, 2);
    }
    if (rc != SQLITE_DONE)
        fail();
}

// Returns a statement the caller owns and must finalize. It throws for text that does not compile,
// text that holds no statement and text that holds more than one, so the result is never null.
sqlite3_stmt *PrepareSearchStatement(sqlite3 *ADB, const QString &ASQL)
{
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    // The length counts bytes, not characters. The persistent flag tells SQLite that the statement
    // will be kept for a long time, which suits the caching in SearchStatement and in the readers.
    if (sqlite3_prepare16_v3(ADB, ASQL.utf16(), int(ASQL.size() * sizeof(QChar)), SQLITE_PREPARE_PERSISTENT, &st,
                             &tail)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(ADB)), ASQL, sqlite3_extended_errcode(ADB));
    }
    if (!st) // only a comment
        throw EDatabaseError(QStringLiteral("The statement is empty"), ASQL);
    // One statement only, as through the driver: nothing after it runs unseen or is dropped.
    const qsizetype used = tail ? static_cast<const QChar *>(tail) - ASQL.constData() : ASQL.size();
    // The tail points just behind the first statement. For "SELECT 1; " it leaves one space, which
    // trims to nothing; for "SELECT 1; SELECT 2" it leaves the second statement and the text is
    // refused. A comment after the semicolon is refused as well.
    if (!QStringView(ASQL).mid(used).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        throw EDatabaseError(QStringLiteral("Unable to execute multiple statements at a time"), ASQL);
    }
    return st;
}

// Prepares the module's connection and those of the readers alike, so that a search gives the same
// matches on either. Returns an error text, empty on success. A negative cache_size counts KiB: a
// share of 1 gives 262144 KiB, or 256 MiB, and a share of 4 gives 65536 KiB to each connection. A
// share below 1 counts as 1.
QString PrepareSearchConnection(sqlite3 *ADB, bool AAccentLike, int ACacheShare)
{
    sqlite3_busy_timeout(ADB, SQLiteBusyTimeoutMs);
    // Searches walk whole libraries; keep a large one in memory between them. A search
    // answering 4 % of a million tracks reads about 200 MB of pages: with less, every
    // search reads most of them from the file again (twice the time). The cache only
    // grows with the pages read, so a smaller database never takes that much.
    const QByteArray cache = QByteArray("PRAGMA cache_size=-") + QByteArray::number(262144 / std::max(ACacheShare, 1));
    if (sqlite3_exec(ADB, cache.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(ADB));
    return InstallSQLiteTextFunctions(ADB, AAccentLike);
}

namespace {

QMutex GSearchPartHookLock;
TSearchPartHook GSearchPartHook;

} // namespace

// Device and inode together identify a file whatever path leads to it, so a file put in place of
// another under the same name is noticed. There is no value for an empty path or when stat fails.
std::optional<std::pair<uint64_t, uint64_t>> FileId(const QByteArray &APath)
{
    struct stat st;
    if (APath.isEmpty() || ::stat(APath.constData(), &st) != 0)
        return std::nullopt;
    return std::pair<uint64_t, uint64_t>(uint64_t(st.st_dev), uint64_t(st.st_ino));
}

void SetSearchPartHook(TSearchPartHook AHook)
{
    QMutexLocker lock(&GSearchPartHookLock);
    GSearchPartHook = std::move(AHook);
}

// Returns a copy, so the hook is called without the lock held and may itself be replaced during a
// search.
TSearchPartHook CurrentSearchPartHook()
{
    QMutexLocker lock(&GSearchPartHookLock);
    return GSearchPartHook;
}

// --- readers of a search in parts -------------------------------------------------------------

TSearchReaders::TSearchReaders(const QByteArray &APath, std::pair<uint64_t, uint64_t> AFileId, bool AAccentLike,
                               int ACount)
    : FPath(APath), FFileId(AFileId), FAccentLike(AAccentLike), FReaders(size_t(std::max(ACount, 0)))
{
    // The threads start in the body, after the members they use have been constructed, and
    // FReaders is not resized afterwards, so references into it stay valid. If a thread cannot
    // start, the destructor will not run for this object, and destroying a joinable std::thread
    // ends the process; hence the Stop before the exception goes on.
    try {
        for (size_t i = 0; i < FReaders.size(); ++i)
            FReaders[i].Thread = std::thread([this, i] { Loop(int(i)); });
    } catch (...) {
        Stop(); // the ones that started
        throw;
    }
}

TSearchReaders::~TSearchReaders()
{
    Stop();
}

// The flag is set under the lock so that a reader between testing its condition and going to sleep
// cannot miss it. A reader at work finishes its part first, so this can take as long as that part
// does.
void TSearchReaders::Stop()
{
    {
        std::lock_guard l(FLock);
        FStop = true;
    }
    FWake.notify_all();
    for (TReader &r : FReaders)
        if (r.Thread.joinable())
            r.Thread.join();
}

// Hands part i to reader i and waits until all parts are done. One call at a time: the wait
// releases FLock, and a second call would overwrite the job. The parts should come in fresh,
// because rows are appended to them and Read is only ever set, not cleared. False means that the
// result is incomplete or that the parts did not fit the readers; the caller then has to search
// another way.
bool TSearchReaders::Run(const QString &ASQL, const QHash<QString, QVariant> &AValues, std::vector<TPart> &AParts)
{
    if (AParts.empty() || AParts.size() > FReaders.size())
        return false;
    TSearchPartHook hook = CurrentSearchPartHook();
    std::unique_lock l(FLock);
    // The job is passed as pointers to the caller's objects. The readers use them without the
    // lock, which works because nothing changes them, or returns from here, until FPending reaches
    // zero.
    FSQL = &ASQL;
    FValues = &AValues;
    FParts = &AParts;
    FHook = std::move(hook);
    FPending = int(AParts.size());
    // A new number, rather than a flag, lets each reader tell by itself whether it has seen this
    // job.
    ++FJob;
    FWake.notify_all();
    FDone.wait(l, [this] { return FPending == 0; });
    FSQL = nullptr;
    FValues = nullptr;
    FParts = nullptr;
    FHook = nullptr;
    return std::all_of(AParts.begin(), AParts.end(), [](const TPart &P) { return P.Read; });
}

void TSearchReaders::Loop(int AIndex)
{
    SetThreadName(QStringLiteral("SearchRead"));
    uint64_t done = 0;
    for (;;) {
        {
            std::unique_lock l(FLock);
            FWake.wait(l, [&] { return FStop || FJob != done; });
            if (FStop)
                break;
            // With four readers and two parts, readers 2 and 3 note the job number here and wait
            // again; FPending counts the two parts only, so they must not touch it. A reader that
            // sleeps through such a job misses nothing, as it had no part in it.
            done = FJob;
            // A job of fewer parts has none for this reader (and may be over already).
            if (!FParts || AIndex >= int(FParts->size()))
                continue;
        }
        // Read without the lock, or the parts would be read one after another. Each reader touches
        // its own part and its own TReader only.
        ReadPart(FReaders[size_t(AIndex)], AIndex);
        std::lock_guard l(FLock);
        if (--FPending == 0)
            FDone.notify_all();
    }
    // The connection is closed by the thread that used it, before Stop's join returns.
    Close(FReaders[size_t(AIndex)]);
}

// Reads one part and lets no exception out: one that left the thread function would end the
// process. Failure shows only in part.Read staying false.
void TSearchReaders::ReadPart(TReader &AReader, int AIndex)
{
    TPart &part = (*FParts)[size_t(AIndex)];
    // Declared before the try block, so it runs after the catch below as well as after a plain
    // return, and the second hook call comes whether or not the part was read. An exception from
    // the hook is swallowed, as it must not leave a destructor.
    const auto read = qScopeGuard([&] {
        try {
            if (FHook)
                FHook(AIndex, true);
        } catch (...) {
        }
    });
    try {
        if (FHook)
            FHook(AIndex, false);
        if (!Open(AReader))
            return;
        if (!AReader.Stmt || AReader.StmtSQL != *FSQL) {
            // The pointer is cleared before the next statement is prepared. Preparing may throw,
            // and Close in the handler would otherwise finalize the old statement a second time.
            sqlite3_finalize(AReader.Stmt);
            AReader.Stmt = nullptr;
            AReader.Stmt = PrepareSearchStatement(AReader.DB, *FSQL);
            AReader.StmtSQL = *FSQL;
        }
        RunSQLiteSearch(
            AReader.Stmt, *FSQL,
            [&](const QString &AName) -> QVariant {
                if (AName == u"search_part_first")
                    return qlonglong(part.First);
                if (AName == u"search_part_last")
                    return qlonglong(part.Last);
                // The two range bounds come from the part and are matched exactly; all other names
                // are looked up in lower case, so the keys of the values have to be lower case.
                return FValues->value(AName.toLower());
            },
            part.Rows, part.Total);
        part.Read = true;
    } catch (...) {
        // Whatever went wrong, the search is read as one statement; this connection is
        // opened afresh next time.
        part.Rows.clear();
        Close(AReader);
    }
}

// Opens on first use and keeps the connection for later jobs. A file that has gone or been
// replaced has another FileId, or none, and is refused; so is a connection that could not be
// prepared, since its matches might differ from the module's.
bool TSearchReaders::Open(TReader &AReader)
{
    if (AReader.DB)
        return true;
    // Read-only, so a file made or changed here can never come from a reader; and only
    // the file the module's connection has open, not another one put in its place.
    const int rc = sqlite3_open_v2(FPath.constData(), &AReader.DB, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The readers read disjoint ranges: together they keep as many pages as one connection.
    if (rc != SQLITE_OK || FileId(FPath) != FFileId
        || !PrepareSearchConnection(AReader.DB, FAccentLike, Count()).isEmpty()) {
        Close(AReader);
        return false;
    }
    return true;
}

// Works in any state, also for a reader that was never opened: finalizing a null statement and
// closing a null handle do nothing. The statement goes first, because close_v2 keeps the
// connection alive until its last statement is finalized.
void TSearchReaders::Close(TReader &AReader)
{
    sqlite3_finalize(AReader.Stmt);
    AReader.Stmt = nullptr;
    AReader.StmtSQL.clear();
    sqlite3_close_v2(AReader.DB); // also after a failed open
    AReader.DB = nullptr;
}

// Gives the local time as a day count in which 1970-01-01 is 25569; 0 means no file or no usable
// time.
double FileDateTime(const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    if (!fi.exists())
        return 0;
    const QDateTime t = fi.lastModified(); // local time
    if (!t.isValid())
        return 0;
    // Adds the zone's offset so that the count follows the local clock. With 43200000 ms (noon
    // UTC) and an offset of 3600 s, localMs is 46800000 and the result about 25569.5417, which is
    // 13:00 local time.
    const qint64 localMs = t.toMSecsSinceEpoch() + qint64(t.offsetFromUtc()) * 1000;
    return 25569.0 + double(localMs) / 86400000.0;
}

} // namespace vc

// --- transactions -------------------------------------------------------------------------

TDbTransaction::TDbTransaction(TdmSQLite &AModule, bool AWrite) : M(AModule), FLevel(AModule.FTxDepth)
{
    // The first level opens a real transaction and deeper ones a savepoint named by their depth,
    // vc_sp1, vc_sp2 and so on. BEGIN IMMEDIATE takes SQLite's write lock at once, so a writer
    // waits here instead of failing halfway when a read has to turn into a write. AWrite makes no
    // difference on MySQL or for a savepoint.
    if (FLevel == 0)
        RawExec(M.IsMySQL() ? QStringLiteral("START TRANSACTION")
                            : (AWrite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")),
                false);
    else
        RawExec(QStringLiteral("SAVEPOINT vc_sp%1").arg(FLevel), false);
    // Counted only after the statement succeeded. If it throws, the destructor does not run and
    // the depth is still right.
    ++M.FTxDepth;
}

// Without a Commit the work is undone. Errors are ignored here, since this often runs while
// another exception is on its way and a second one would end the process.
TDbTransaction::~TDbTransaction()
{
    if (FDone)
        return;
    --M.FTxDepth;
    if (!M.IsOpen())
        return;
    if (FLevel == 0) {
        RawExec(QStringLiteral("ROLLBACK"), true);
    } else {
        RawExec(QStringLiteral("ROLLBACK TO SAVEPOINT vc_sp%1").arg(FLevel), true);
        // Rolling back to a savepoint leaves the savepoint itself in place; releasing it removes
        // it, so the next transaction at this depth can use the name again.
        RawExec(QStringLiteral("RELEASE SAVEPOINT vc_sp%1").arg(FLevel), true);
    }
}

void TDbTransaction::Commit()
{
    if (FLevel == 0)
        RawExec(QStringLiteral("COMMIT"), false);
    else
        // On MySQL a table change inside the transaction has committed it already and
        // taken the savepoint with it; the work is in the database either way.
        RawExec(QStringLiteral("RELEASE SAVEPOINT vc_sp%1").arg(FLevel), M.IsMySQL());
    // Reached only when the statement succeeded. If a COMMIT fails, FDone stays false and the
    // destructor rolls back and lowers the depth instead.
    FDone = true;
    --M.FTxDepth;
}

void TDbTransaction::RawExec(const QString &ASQL, bool AIgnoreError)
{
    QSqlQuery q(M.FDB);
    if (!q.exec(ASQL) && !AIgnoreError)
        M.RaiseQueryError(q, ASQL);
}

// --- the module ---------------------------------------------------------------------------

void TLibraryBuildQueryParams::Init()
{
    LibraryId = -1;
    Artist.clear();
    Title.clear();
    ArtistTitle.clear();
    ArtistTitleFilename.clear();
    Album.clear();
    Genre.clear();
    Year.clear();
    Comment.clear();
    Duration.clear();
    Filename.clear();
    TagsString.clear();
    Intro.clear();
}

// Sets up the timers but starts neither and opens nothing. The MySQL form of Connect starts the
// ping, and the form for a file stops it.
TdmSQLite::TdmSQLite(QObject *AOwner) : QObject(AOwner)
{
    FConnName = QStringLiteral("vc_tracks_%1").arg(GConnectionSerial.fetchAndAddRelaxed(1));
    tmrPing = new QTimer(this);
    tmrPing->setInterval(PingIntervalMs);
    connect(tmrPing, &QTimer::timeout, this, [this] {
        // Skips a timeout that arrives while an earlier ping is still being handled, for instance
        // through an event loop run by an error callback.
        if (FInPingTimer.exchange(true))
            return;
        PingDatabase();
        FInPingTimer = false;
    });
    tmrLibraryChange = new QTimer(this);
    tmrLibraryChange->setSingleShot(true);
    tmrLibraryChange->setInterval(LibraryChangeDelayMs);
    connect(tmrLibraryChange, &QTimer::timeout, this, [this] {
        tmrLibraryChange->stop();
        emit LibraryChanged();
    });
}

// The order matters. Stopping the timer prevents a new reconnect, and the running one is joined
// before CS is taken, because ConnectDatabase needs CS to finish.
TdmSQLite::~TdmSQLite()
{
    tmrPing->stop();
    JoinReconnectWorker();
    {
        QMutexLocker lock(&CS);
        CloseConnection();
        // Qt wants no QSqlDatabase copy left when a connection is removed, so the member lets go
        // of it first.
        FDB = QSqlDatabase();
    }
    if (!FDriver.isEmpty())
        QSqlDatabase::removeDatabase(FConnName);
}

void TdmSQLite::SetOnError(TErrorNotificationEvent AOnError)
{
    QMutexLocker lock(&CS);
    FOnError = std::move(AOnError);
}

void TdmSQLite::SetUserDir(const QString &AUserDir)
{
    QMutexLocker lock(&CS);
    FUserDir = AUserDir;
    if (!FUserDir.isEmpty() && !FUserDir.endsWith(u'/'))
        FUserDir += u'/';
}

void TdmSQLite::SetSkipCacheValidation(bool AValue)
{
    QMutexLocker lock(&CS);
    FSkipCacheValidation = AValue;
}

// Takes effect at the next opening. Connect compares the value with FLikeInstalled and reopens the
// same file if they differ.
void TdmSQLite::SetSQLiteIgnoreAccents(bool AValue)
{
    QMutexLocker lock(&CS);
    FSQLiteIgnoreAccents = AValue;
}

// Read when Connect builds a MySQL connection and when TestConnect makes its own; an open
// connection keeps the options it was opened with.
void TdmSQLite::SetMySQLCAFile(const QString &AFile)
{
    QMutexLocker lock(&CS);
    FMySQLCAFile = AFile;
}

QString TdmSQLite::PingLastError() const
{
    QMutexLocker lock(&CS);
    return FPingLastError;
}

QString TdmSQLite::OpenRefusal() const
{
    QMutexLocker lock(&CS);
    return FOpenRefusal;
}

// For callers that must not wait while a query or a reconnect holds CS. On false, AError is left
// as it was.
bool TdmSQLite::TryPingLastError(QString &AError) const
{
    if (!CS.tryLock())
        return false;
    AError = FPingLastError;
    CS.unlock();
    return true;
}

QString TdmSQLite::DBPath() const
{
    QMutexLocker lock(&CS);
    return FDBPath;
}

QString TdmSQLite::DBName() const
{
    QMutexLocker lock(&CS);
    return FDBName;
}

bool TdmSQLite::IsMySQL() const
{
    QMutexLocker lock(&CS);
    return FDriver == u"QMYSQL";
}

// Takes no lock, although RebuildConnection can replace FDB; callers are to hold CS.
bool TdmSQLite::IsOpen() const
{
    return FDB.isValid() && FDB.isOpen();
}

// The callback is copied so that it can be replaced while it runs. This method's own lock is
// released before the call, but callers such as Connect still hold CS, which therefore has to be a
// recursive mutex, and the callback may run with it held.
void TdmSQLite::Report(const QString &AText, TErrorNotificationEventType AType)
{
    TErrorNotificationEvent sink;
    {
        QMutexLocker lock(&CS);
        sink = FOnError;
    }
    if (sink)
        sink(this, AText, AType);
}

void TdmSQLite::Info(const QString &AText)
{
    Report(AText, TErrorNotificationEventType::ntInfo);
}

// The low byte of an extended SQLite code is its primary code: 778, a failed write, gives 10, an
// I/O error, and 13 is a full disk. The four texts go into a single arg call, which fills all
// places in one pass, so a "%1" inside the SQL is not taken for a place.
void TdmSQLite::ReportDatabaseError(const QString &AName, const std::exception &E)
{
    if (const auto *d = dynamic_cast<const EDatabaseError *>(&E)) {
        QString msg = d->Message();
        // SQLite says "disk I/O error" for a disk that is full as well as for one that fails,
        // and "database or disk is full" without naming the disk.
        const int code = d->NativeCode() & 0xFF;
        if (FDriver == u"QSQLITE" && (code == 10 || code == 13))
            msg += QStringLiteral(" (check that the disk holding %1 has free space and can be written)").arg(FDBPath);
        if (d->SQL().isEmpty())
            Report(msg, TErrorNotificationEventType::ntError);
        else
            Report(QStringLiteral("SQL: %1; %2 (%3/%4)").arg(d->SQL(), msg, QString::number(d->NativeCode()), AName),
                   TErrorNotificationEventType::ntError);
        return;
    }
    if (const auto *x = dynamic_cast<const Exception *>(&E)) {
        Report(x->Message(), TErrorNotificationEventType::ntError);
        return;
    }
    Report(QString::fromUtf8(E.what()), TErrorNotificationEventType::ntError);
}

// Always throws. It prefers the database's own text, then Qt's, then a fixed one, so the message
// is never blank. On a lost MySQL connection it also clears FPingResult, and Exec turns work away
// until a ping succeeds again.
void TdmSQLite::RaiseQueryError(const QSqlQuery &AQuery, const QString &ASQL)
{
    const QSqlError e = AQuery.lastError();
    QString msg = e.databaseText();
    if (msg.isEmpty())
        msg = e.text();
    if (msg.trimmed().isEmpty())
        msg = QStringLiteral("The statement failed");
    const int code = e.nativeErrorCode().toInt();
    if (FDriver == u"QMYSQL" && IsConnectionLost(code)) {
        Info(QStringLiteral("Lost [cid=%1]").arg(FConnectId.load()));
        FPingResult = false; // the ping reconnects
    }
    throw EDatabaseError(msg, ASQL, code);
}

// Forward-only is set before the statement runs, so that the driver need not keep rows already
// passed. Callers can therefore read a result only once, from front to back.
QSqlQuery TdmSQLite::Prepare(const QString &ASQL)
{
    QSqlQuery q(FDB);
    q.setForwardOnly(true);
    if (!q.prepare(ASQL))
        RaiseQueryError(q, ASQL);
    return q;
}

// Keeps one statement, that of the last search text, so repeating a search skips the compiling.
// Returns null if the driver is not SQLite. The module owns the statement; the pointer is good
// until another text is asked for or the connection closes.
sqlite3_stmt *TdmSQLite::SearchStatement(const QString &ASQL)
{
    if (FSearchStmt && FSearchStmtSQL == ASQL)
        return FSearchStmt;
    FinalizeSearchStatement();
    sqlite3 *h = vc::NativeSQLiteHandle(FDB);
    if (!h)
        return nullptr;
    FSearchStmt = vc::PrepareSearchStatement(h, ASQL);
    FSearchStmtSQL = ASQL;
    return FSearchStmt;
}

void TdmSQLite::FinalizeSearchStatement()
{
    sqlite3_finalize(FSearchStmt);
    FSearchStmt = nullptr;
    FSearchStmtSQL.clear();
}

void TdmSQLite::Run(QSqlQuery &AQuery)
{
    if (!AQuery.exec())
        RaiseQueryError(AQuery, AQuery.lastQuery());
}

// Without values the text is executed directly instead of being prepared. USE and similar commands
// depend on this, as MySQL does not accept them in prepared form. Bind names are given without the
// colon.
void TdmSQLite::ExecSQL(const QString &ASQL, const QList<TBind> &ABinds)
{
    if (ABinds.isEmpty()) {
        QSqlQuery q(FDB);
        q.setForwardOnly(true);
        if (!q.exec(ASQL))
            RaiseQueryError(q, ASQL);
        return;
    }
    QSqlQuery q = Prepare(ASQL);
    for (const TBind &b : ABinds)
        q.bindValue(u':' + b.Name, b.Value);
    Run(q);
}

QSqlQuery TdmSQLite::OpenSQL(const QString &ASQL, const QList<TBind> &ABinds)
{
    QSqlQuery q = Prepare(ASQL);
    for (const TBind &b : ABinds)
        q.bindValue(u':' + b.Name, b.Value);
    Run(q);
    return q;
}

// No row, a null and a value that is not a number all give ADefault. AKeep takes the query from
// the kept ones, which pays for statements that run often.
int64_t TdmSQLite::ScalarInt(const QString &ASQL, const QList<TBind> &ABinds, int64_t ADefault, bool AKeep)
{
    auto value = [&](QSqlQuery &q) -> int64_t {
        if (!q.next() || q.value(0).isNull())
            return ADefault;
        bool ok = false;
        const qlonglong v = q.value(0).toLongLong(&ok);
        return ok ? v : ADefault;
    };
    if (AKeep) {
        QSqlQuery &q = OpenKept(ASQL, ABinds);
        const TKeptUse use{q};
        return value(q);
    }
    QSqlQuery q = OpenSQL(ASQL, ABinds);
    return value(q);
}

// Finds a prepared query for this text that nobody is reading, or prepares another. An active
// query is still in use further up the call chain, and running it again would destroy that
// caller's result. The queries are held by pointer, so a returned reference stays valid when the
// list grows; CloseConnection ends it.
QSqlQuery &TdmSQLite::Kept(const QString &ASQL)
{
    std::vector<std::unique_ptr<QSqlQuery>> &list = FKept[ASQL];
    for (const auto &q : list)
        if (!q->isActive())
            return *q;
    list.push_back(std::make_unique<QSqlQuery>(Prepare(ASQL)));
    return *list.back();
}

QSqlQuery &TdmSQLite::OpenKept(const QString &ASQL, const QList<TBind> &ABinds)
{
    QSqlQuery &q = Kept(ASQL);
    for (const TBind &b : ABinds)
        q.bindValue(u':' + b.Name, b.Value);
    Run(q);
    return q;
}

void TdmSQLite::ExecKept(const QString &ASQL, const QList<TBind> &ABinds)
{
    const TKeptUse use{OpenKept(ASQL, ABinds)};
}

// Runs AProc in a transaction and returns whether it was committed. Called from inside another
// Exec it works on a savepoint, so a failed inner call undoes its own work only and the outer one
// has to look at the result. Exceptions other than EDatabaseError also roll back, but go on to the
// caller.
bool TdmSQLite::Exec(const std::function<void()> &AProc, const QString &AName, bool AWrite)
{
    // Tested before the lock, so that callers are turned away at once during a reconnect instead
    // of waiting for CS.
    if (!FPingResult)
        return false;
    QMutexLocker lock(&CS);
    if (!IsOpen())
        return false;
    try {
        TDbTransaction tr(*this, AWrite);
        AProc();
        tr.Commit();
        return true;
    } catch (const EDatabaseError &E) {
        // The transaction object is already gone here, so the rollback is done before the error
        // callback runs.
        ReportDatabaseError(QStringLiteral("Exec/") + AName, E);
        return false;
    }
}

// --- connecting ---------------------------------------------------------------------------

void TdmSQLite::RebuildConnection(const QString &ADriver)
{
    // Everything that uses the old connection has to go before its name is removed: cached
    // statements first, then the QSqlDatabase copy in FDB.
    CloseConnection();
    FTxDepth = 0;
    FDB = QSqlDatabase();
    if (!FDriver.isEmpty())
        QSqlDatabase::removeDatabase(FConnName);
    // A fresh name each time, so nothing of the old connection is reused.
    FConnName = QStringLiteral("vc_tracks_%1").arg(GConnectionSerial.fetchAndAddRelaxed(1));
    FDB = QSqlDatabase::addDatabase(ADriver, FConnName);
    // Set before the check below, so that the name just added is also removed later if the driver
    // turns out to be missing.
    FDriver = ADriver;
    if (!FDB.isValid())
        throw EDatabaseError(QStringLiteral("The database driver %1 is not available").arg(ADriver));
}

void TdmSQLite::OpenConnection()
{
    Info(QStringLiteral("Connecting [cid=%1]").arg(FConnectId.load()));
    if (!FDB.open()) {
        const QSqlError e = FDB.lastError();
        QString msg = e.text().trimmed();
        if (msg.isEmpty())
            msg = QStringLiteral("The database could not be opened");
        throw EDatabaseError(msg, QString(), e.nativeErrorCode().toInt());
    }
    // Each successful opening gets a new number. The "Connecting" line above therefore still shows
    // the previous one, and "Connected" shows the new one.
    ++FConnectId;
    Info(QStringLiteral("Connected [cid=%1]").arg(FConnectId.load()));
    FTxDepth = 0;
    try {
        if (FDriver == u"QSQLITE")
            SetupSQLiteConnection();
        else
            SetupMySQLConnection();
    } catch (...) {
        // A connection that is only partly set up must not count as open: later code would use it
        // without its text functions or without the encryption check.
        CloseConnection();
        throw;
    }
}

// Drops everything tied to the handle, then closes. FDriver and the target stay, so OpenConnection
// can open the same database again. The caches are cleared even if the connection is not open.
void TdmSQLite::CloseConnection()
{
    FKept.clear();
    FIndexBuilding = false;
    // These statements were prepared on the native handle, so Qt does not know of them. SQLite
    // refuses a plain close while any statement is left, hence they are finalized before
    // FDB.close().
    FinalizeSearchStatement();
    sqlite3_finalize(FRuleFieldsStmt);
    FRuleFieldsStmt = nullptr;
    CloseSearchReaders();
    if (!IsOpen())
        return;
    Info(QStringLiteral("Disconnect [cid=%1]").arg(FConnectId.load()));
    FDB.close();
    FTxDepth = 0;
    FLikeInstalled = false;
    Info(QStringLiteral("Disconnected [cid=%1]").arg(FConnectId.load()));
}

void TdmSQLite::SetupSQLiteConnection()
{
    sqlite3 *h = vc::NativeSQLiteHandle(FDB);
    if (!h)
        throw EDatabaseError(QStringLiteral("The SQLite driver gives no native handle"));
    // Comes before the statements below, of which journal_mode can write to the file.
    CheckSQLiteFile();
    // The text functions go through this program's SQLite library; it must be the one
    // the driver uses, or the handle would be handed to a foreign library.
    {
        QSqlQuery q(FDB);
        if (!q.exec(QStringLiteral("SELECT sqlite_source_id()")) || !q.next())
            RaiseQueryError(q, QStringLiteral("SELECT sqlite_source_id()"));
        if (q.value(0).toString() != QString::fromLatin1(sqlite3_sourceid()))
            throw EDatabaseError(QStringLiteral("The SQLite library of the database driver (%1) is not the one "
                                                "this program uses (%2)")
                                     .arg(q.value(0).toString(), QString::fromLatin1(sqlite3_sourceid())));
    }
    const QString err = vc::PrepareSearchConnection(h, FSQLiteIgnoreAccents);
    if (!err.isEmpty())
        throw EDatabaseError(err);
    // page_size only takes effect on a new file, before the first table.
    ExecSQL(QStringLiteral("PRAGMA page_size=4096"));
    {
        QSqlQuery q(FDB);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            RaiseQueryError(q, QStringLiteral("PRAGMA journal_mode=WAL"));
        // The statement answers with the mode now in force and does not fail if WAL is impossible,
        // so the answer has to be read. Another mode is only reported, as the database works with
        // it too.
        if (q.next() && q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
            Info(QStringLiteral("Journal mode is %1, not WAL").arg(q.value(0).toString()));
    }
    ExecSQL(QStringLiteral("PRAGMA synchronous=NORMAL"));
    ExecSQL(QStringLiteral("PRAGMA locking_mode=NORMAL"));
    // No memory-mapped reads (mmap_size stays 0): an I/O error on a mapped page ends the
    // process (SIGBUS) instead of failing the query, and the track database is shared with
    // other programs.
    FLikeInstalled = FSQLiteIgnoreAccents;
    // A database in memory or a temporary one has no file name: nothing else can read it.
    const char *file = sqlite3_db_filename(h, "main");
    FDBFileId = file && *file ? vc::FileId(QByteArray(file)) : std::nullopt;
}

void TdmSQLite::CloseSearchReaders()
{
    FSearchReaders.reset();
    FDBFileId.reset();
}

void TdmSQLite::SetupMySQLConnection()
{
    ExecSQL(QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci"));
    ExecSQL(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    if (!IsLocalHost(FHost)) {
        QSqlQuery q(FDB);
        const QString sql = QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        if (!q.exec(sql))
            RaiseQueryError(q, sql);
        // The status row holds the variable's name and then its value. An empty cipher means plain
        // text, and the connection is given up: OpenConnection closes it when this throws.
        if (!q.next() || q.value(1).toString().trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("The connection to the database server %1 is not encrypted").arg(FHost));
    }
    CreateAndUseMySQLDatabase();
}

// Runs at every opening, since a new MySQL session has no database selected. IF NOT EXISTS makes
// the repeated creation harmless.
void TdmSQLite::CreateAndUseMySQLDatabase()
{
    if (FDBName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No database name is set"));
    const QString name = QuoteMySQLIdentifier(FDBName);
    ExecSQL(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
    ExecSQL(QStringLiteral("USE %1").arg(name));
}

// An open connection to the same file is kept and only its schema is checked again. Failures do
// not throw: they go to the error callback, and FPingResult becomes false, which makes Exec refuse
// work.
void TdmSQLite::Connect(const QString &ADBPath)
{
    // A timer may only be stopped in its own thread; AutoConnection calls directly there and
    // queues the call from any other thread.
    QMetaObject::invokeMethod(tmrPing, &QTimer::stop, Qt::AutoConnection);
    // Must come before CS is taken. The worker needs CS to finish, so joining it with the lock
    // held would block both for good.
    JoinReconnectWorker();
    QMutexLocker lock(&CS);
    try {
        FDBPath = ADBPath;
        FDBName.clear();
        if (ADBPath.trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("No database file is set"));
        // Another file than the open one: a new connection, never the old one reused.
        if (FDriver != u"QSQLITE" || FDB.databaseName() != ADBPath) {
            RebuildConnection(QStringLiteral("QSQLITE"));
            FDB.setDatabaseName(ADBPath);
            FDB.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SQLiteBusyTimeoutMs));
        } else if (IsOpen() && FLikeInstalled != FSQLiteIgnoreAccents) {
            CloseConnection(); // reopen to install or drop the accent-insensitive like
        }
        FOpenRefusal.clear();
        if (!IsOpen())
            OpenConnection();
        if (!IsOpen())
            throw EDatabaseError(QStringLiteral("Database not connected(1)"));
        CheckSchemaVersion();
        FPingResult = true;
        FPingLastError.clear();
    } catch (const EDatabaseError &E) {
        FPingResult = false;
        if (dynamic_cast<const EDatabaseRefused *>(&E))
            FOpenRefusal = E.Message();
        ReportDatabaseError(QStringLiteral("Connect"), E);
    }
}

void TdmSQLite::Connect(const QString &AHost, const QString &AUser, const QString &APass,
                        const QString &ADBName, int APort)
{
    JoinReconnectWorker();
    QMetaObject::invokeMethod(tmrPing, qOverload<>(&QTimer::start), Qt::AutoConnection);
    QMutexLocker lock(&CS);
    try {
        FDBPath.clear();
        const int port = APort > 0 ? APort : DefaultMySQLPort;
        // Changed credentials or another server take effect now, on a new connection.
        const bool changed = FDriver != u"QMYSQL" || FHost != AHost || FUser != AUser || FPass != APass
                             || FPort != port || FDBName != ADBName;
        // Stored only after the comparison above, which would otherwise compare the new name with
        // itself and miss a change of database.
        FDBName = ADBName;
        if (changed) {
            FHost = AHost;
            FUser = AUser;
            FPass = APass;
            FPort = port;
            RebuildConnection(QStringLiteral("QMYSQL"));
            ApplyMySQLTarget(FDB, FHost, FPort, FUser, FPass, FMySQLCAFile);
        }
        if (!IsOpen())
            OpenConnection();
        if (!IsOpen())
            throw EDatabaseError(QStringLiteral("Database not connected(2)"));
        FOpenRefusal.clear();
        CheckSchemaVersion();
        FPingResult = true;
        FPingLastError.clear();
    } catch (const EDatabaseError &E) {
        FPingResult = false;
        if (dynamic_cast<const EDatabaseRefused *>(&E)) {
            FOpenRefusal = E.Message();
            // A refused database is not left open, so IsOpen is false and nothing can run on it.
            CloseConnection();
        }
        ReportDatabaseError(QStringLiteral("Connect"), E);
    }
}

void TdmSQLite::Disconnect()
{
    QMutexLocker lock(&CS);
    CloseConnection();
}

// Tries the login on a connection of its own, leaving the module's alone. CS is held only while
// the CA path is copied, so a server that does not answer does not hold up other users of the
// module.
bool TdmSQLite::TestConnect(const QString &AHost, const QString &AUser, const QString &APass,
                            const QString &ADBName, QString &Err, int APort)
{
    Q_UNUSED(ADBName) // a server login only; the database is made by the real connect
    Err.clear();
    QString ca;
    {
        QMutexLocker lock(&CS);
        ca = FMySQLCAFile;
    }
    const QString name = FConnName + QStringLiteral("_test_%1").arg(GConnectionSerial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The inner block makes the query and the connection object go out of scope before
        // removeDatabase, which must not find them in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        if (!db.isValid()) {
            Err = QStringLiteral("The database driver QMYSQL is not available");
        } else {
            ApplyMySQLTarget(db, AHost, APort, AUser, APass, ca);
            if (db.open()) {
                ok = true;
                if (!IsLocalHost(AHost)) {
                    QSqlQuery q(db);
                    if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) || !q.next()
                        || q.value(1).toString().trimmed().isEmpty()) {
                        ok = false;
                        Err = QStringLiteral("The connection to the database server %1 is not encrypted").arg(AHost);
                    }
                }
                db.close();
            } else {
                Err = db.lastError().text().trimmed();
                if (Err.isEmpty())
                    Err = QStringLiteral("Unable to connect");
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Closes and reopens with the stored driver and target; it runs on the reconnect worker. It does
// not set FPingResult itself, so after a success Exec stays refused until the next ping gets
// through.
void TdmSQLite::ConnectDatabase()
{
    QMutexLocker lock(&CS);
    try {
        if (FDriver.isEmpty())
            throw EDatabaseError(QStringLiteral("Database not connected(3)"));
        CloseConnection();
        OpenConnection();
        if (!IsOpen())
            throw EDatabaseError(QStringLiteral("Database not connected(3)"));
        CheckSchemaVersion();
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("ConnectDatabase"), E);
    }
}

// Asks for one small row and, if that fails or nothing is open, starts the worker. The reconnect
// runs there because the timeouts could stop the calling thread for seconds.
void TdmSQLite::PingDatabase()
{
    // The main thread must not wait here: a busy module is a live one.
    if (!CS.tryLock())
        return;
    const auto unlock = qScopeGuard([this] { CS.unlock(); });
    bool probed = false;
    try {
        if (IsOpen()) {
            QSqlQuery q = OpenSQL(QStringLiteral("SELECT ver FROM version"));
            if (q.next())
                (void)q.value(0).toInt();
            // Set only when the query ran; an exception skips it. An empty version table still
            // counts as a live connection.
            probed = true;
        }
    } catch (const EDatabaseError &E) {
        FPingLastError = E.Message();
    }
    if (probed && IsOpen()) {
        FPingResult = true;
        return;
    }
    Info(QStringLiteral("Ping failed; reconnecting [cid=%1]").arg(FConnectId.load()));
    FPingResult = false;
    StartReconnectWorker();
}

// The exchange lets one caller through while a reconnect is running; further pings return at once.
void TdmSQLite::StartReconnectWorker()
{
    if (FReconnecting.exchange(true))
        return;
    // A finished std::thread still has to be joined before another is assigned to it, or the
    // process ends. The ping holds CS here, which is harmless: the old worker clears FReconnecting
    // only after ConnectDatabase has released CS.
    if (FReconnectThread.joinable())
        FReconnectThread.join(); // the previous one has finished (FReconnecting was false)
    FReconnectThread = std::thread([this] {
        ConnectDatabase();
        FReconnecting = false;
    });
}

// Call it without holding CS. The test of the thread id keeps the worker from waiting for itself,
// should an error callback on it lead back here.
void TdmSQLite::JoinReconnectWorker()
{
    if (FReconnectThread.joinable() && FReconnectThread.get_id() != std::this_thread::get_id())
        FReconnectThread.join();
}

// Starting a running timer begins its delay again, so a burst of changes gives one LibraryChanged,
// 100 ms after the last of them. The invoke makes it usable from any thread.
void TdmSQLite::SignalLibraryChange()
{
    QMetaObject::invokeMethod(tmrLibraryChange, qOverload<>(&QTimer::start), Qt::AutoConnection);
}
