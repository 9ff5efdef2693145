#pragma once
// Pieces shared by the track database module's source files.
#include "data/db_sqlite.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A transaction, or a savepoint inside an outer one; rolled back unless committed.
class TDbTransaction
{
public:
    TDbTransaction(TdmSQLite &AModule, bool AWrite);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;
    void Commit();

private:
    void RawExec(const QString &ASQL, bool AIgnoreError);
    TdmSQLite &M;
    int FLevel;
    bool FDone = false;
};

// Finishes a kept statement (TdmSQLite::Kept) when its user is done with it, so the next
// user finds it free.
struct TKeptUse
{
    QSqlQuery &Q;
    ~TKeptUse() { Q.finish(); }
};

namespace vc {

// A text value as the database should get it: never NULL, "" for an empty text.
inline QVariant TextValue(const QString &S)
{
    return S.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(S);
}

// The field's integer value; ADefault when it is NULL or does not convert.
int32_t FieldAsIntegerDef(const QVariant &V, int32_t ADefault);
// The field's floating-point value; ADefault when it is NULL or does not convert.
double FieldAsFloatDef(const QVariant &V, double ADefault);
QString FieldAsText(const QVariant &V);

// Device and inode of a file; none when it cannot be read.
std::optional<std::pair<uint64_t, uint64_t>> FileId(const QByteArray &APath);

// The native handle of an open QSQLITE connection; nullptr for any other.
sqlite3 *NativeSQLiteHandle(const QSqlDatabase &ADB);

// A column's value as the Qt driver gives it (NULL, whole number, double, blob, text).
QVariant ColumnValue(sqlite3_stmt *AStmt, int AColumn);

// Adds a search's answer row (track id, path, playing length, as the Qt driver gives them)
// to AList, and its length to ATotal where it is a whole number or a text that is one.
void AddSearchRow(QList<TLibraryTrack> &AList, int64_t &ATotal, const QVariant &AId, const QVariant &AFileName,
                  const QVariant &ALength);

// The native statement of ASQL on ADB, kept prepared (SQLite prepares it again after a
// schema change); raises when ASQL is not exactly one statement.
sqlite3_stmt *PrepareSearchStatement(sqlite3 *ADB, const QString &ASQL);

// What every connection that searches needs besides the file: the busy timeout, the page
// cache (the ACacheShare-th part of the module's) and the text functions (with the
// accent-insensitive like when AAccentLike). Empty text on success.
QString PrepareSearchConnection(sqlite3 *ADB, bool AAccentLike, int ACacheShare = 1);

// The names of ASQL's ":name" parameters (without the colon), outside quotes, each once.
QStringList PlaceholderNames(const QString &ASQL);

// Runs AStmt (prepared from ASQL, reset and unbound) to its end: each parameter bound to
// AValue(its name, without the colon), a whole number, text or NULL, and each row's first three columns
// added as AddSearchRow adds them, read without going through QVariant where the column
// types allow. Leaves the statement reset and unbound, also on an error.
void RunSQLiteSearch(sqlite3_stmt *AStmt, const QString &ASQL, const std::function<QVariant(const QString &)> &AValue,
                     QList<TLibraryTrack> &AList, int64_t &ATotal);

// The search part hook as set now (empty in normal use).
TSearchPartHook CurrentSearchPartHook();

// Read-only connections to one database file, each on a thread "SearchRead" of its own,
// that read the parts of one search at once. A connection is opened when first needed
// and kept; one that fails is closed and opened again for the next search.
class TSearchReaders
{
public:
    struct TPart
    {
        int64_t First = 0; // track ids, both included
        int64_t Last = 0;
        QList<TLibraryTrack> Rows;
        int64_t Total = 0;
        bool Read = false;
    };

    // APath: the file as SQLite names it; AFileId its device and inode.
    TSearchReaders(const QByteArray &APath, std::pair<uint64_t, uint64_t> AFileId, bool AAccentLike, int ACount);
    ~TSearchReaders();
    TSearchReaders(const TSearchReaders &) = delete;
    TSearchReaders &operator=(const TSearchReaders &) = delete;

    int Count() const { return int(FReaders.size()); }
    // Runs ASQL once for each part (at most Count()), each on a connection of its own and
    // all at once, with ":search_part_first" and ":search_part_last" bound to the part's
    // range and every other parameter to AValues' value of its name in lower case. Waits
    // for all; true when every part
    // was read. AValues and the parts are only read and written while this runs.
    bool Run(const QString &ASQL, const QHash<QString, QVariant> &AValues, std::vector<TPart> &AParts);

private:
    struct TReader
    {
        std::thread Thread;
        sqlite3 *DB = nullptr;
        sqlite3_stmt *Stmt = nullptr;
        QString StmtSQL;
    };
    void Stop();
    void Loop(int AIndex);
    void ReadPart(TReader &AReader, int AIndex);
    bool Open(TReader &AReader);
    static void Close(TReader &AReader);

    const QByteArray FPath;
    const std::pair<uint64_t, uint64_t> FFileId;
    const bool FAccentLike;
    std::vector<TReader> FReaders;

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    uint64_t FJob = 0; // which job the readers are told to do
    int FPending = 0;  // parts of the job not yet read
    bool FStop = false;
    // the job, set while Run waits
    const QString *FSQL = nullptr;
    const QHash<QString, QVariant> *FValues = nullptr;
    std::vector<TPart> *FParts = nullptr;
    TSearchPartHook FHook;
};

// A file's last-write time as a day number in local time; 0 when it does not exist.
double FileDateTime(const QString &AFileName);

// The program's own temporary table names, and "library_<n>".
bool IsLibraryTableName(const QString &AName);

// The migration hook as set now (empty in normal use).
TMigrationHook CurrentMigrationHook();

// The index a library table of SQLite gets for the searches' answer rows.
QString LibrarySearchIndexSQL(const QString &ALibraryTable);

// How many index rows a query of the search index finds, about; negative when unknown.
using TSearchIndexRows = std::function<double(const QString &AMatch)>;
// The search index's query for the texts of AParams that are long enough for it (three
// characters once folded); empty when no text is. With ARows (and AAll, the index's
// rows), a text of common trigrams is looked up by its rarest ones alone (its own
// conditions decide the rest), and AShare gets about which share of the index's rows the
// query finds at most (negative when not counted).
QString SearchIndexMatch(const TLibraryBuildQueryParams &AParams, const TSearchIndexRows &ARows = {},
                         double AAll = 0, double *AShare = nullptr);
// The character of AText the index looks a search up by while accents count (lowered, the
// first one the folding drops); empty when it has none.
QString SearchIndexAccent(const QString &AText);
// The value for tag number AIndex of AParams' tags: folded on SQLite, as it is on MySQL.
QString SearchIndexTag(const TLibraryBuildQueryParams &AParams, int AIndex, bool AMySQL);
// How MySQL's index looks a searched text up, by its collation weights: scanning the
// weight table, in the short texts' table (one or two weights), by its trigrams, or (a
// tag) in the table of whole tags.
enum class TWeightLookup { Scan, Short, Trigrams, Tags };
struct TWeights
{
    TWeightLookup Lookup = TWeightLookup::Scan;
    int Count = 0; // the text's weights
    QList<int> Trigrams; // the offsets in them of the trigrams looked up (empty: spread)
};
// The conditions that narrow a search down through the index; empty when none can. On
// MySQL, each text as ALookup says (called with the text, or with ATag for any tag); on
// SQLite, with AAccentsCount, texts with a character the folding drops by that character too.
QString SearchIndexConditions(const TLibraryBuildQueryParams &AParams, bool AMySQL,
                              const std::function<TWeights(const QString &AText, bool ATag)> &ALookup = {},
                              bool AAccentsCount = false);

// A key whose byte order is the NOCASEACC order of AValue as SQLite sorts it (NULL first,
// then texts folded, then blobs); an empty key for NULL. A number gets a one-byte key
// that no text or blob has: its order is not kept.
QByteArray NoCaseAccKey(const QVariant &AValue);

// The integrity pass over the search index on a native connection: a damaged index is
// dropped (ARebuild), tracks whose folded texts differ from the index are queued to be
// folded again on the next connect (AStale of them). Empty text on success.
QString SearchIndexCheck(sqlite3 *ADB, int64_t &AStale, bool &ARebuild);

} // namespace vc
