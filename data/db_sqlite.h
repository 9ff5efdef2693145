#pragma once
// The track database module: per-track parameters, the tag and length cache and the
// track libraries, kept in an SQLite file or in a MySQL/MariaDB database.
//
// One module object per program (the global dmSQLite). Every statement runs while the
// calling thread holds the module lock, inside a transaction. The module never raises to
// its caller: a failed operation answers false, -1, 0 or an empty value and the text goes
// to the error sink (OnError), which the owner points at "Log/database.log".
#include "core/exception.h"
#include "core/playlistentry.h"
#include "core/services.h" // TErrorNotificationEvent: the error and information sink
#include "data/tags_dbaccess.h" // TTrackRecord

#include <QFlags>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;
struct sqlite3;
class QTimer;
namespace vc {
class TSearchReaders;
struct TWeights;
}

// A failed statement or connection step. Carries the statement and the engine's code.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(QString AMessage, QString ASQL = {}, int ANativeCode = 0)
        : Exception(std::move(AMessage)), FSQL(std::move(ASQL)), FNativeCode(ANativeCode)
    {
    }
    const QString &SQL() const noexcept { return FSQL; }
    int NativeCode() const noexcept { return FNativeCode; }

private:
    QString FSQL;
    int FNativeCode;
};
// The database is not used at all: its file is damaged, or a newer version made it.
class EDatabaseRefused : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// Which parts of a tag-cache row are meant or were found valid.
enum class TCacheMember : unsigned { crTag = 1, crLength = 2 };
Q_DECLARE_FLAGS(TCacheItem, TCacheMember)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCacheItem)

// Search filters of LibraryBuildQuery; empty texts filter nothing.
struct TLibraryBuildQueryParams
{
    int32_t LibraryId = -1; // a library; -1 the temporary table TempTableName; -2 all libraries
    QString TempTableName;
    QString Artist;
    QString Title;
    QString ArtistTitle;
    QString ArtistTitleFilename;
    QString Album;
    QString Genre;
    QString Year;
    QString Comment;
    QString Duration; // "m:ss" or seconds
    QString Filename;
    QString TagsString;        // all of these tags, TAB-separated
    QString ExcludeTagsString; // none of these tags, TAB-separated
    QString Intro;             // "m:ss" or seconds
    QString BPM;
    QString Language;
    bool Enabled = false; // only tracks that are not disabled

    // LibraryId -1 and the per-search texts emptied; TempTableName, ExcludeTagsString,
    // BPM, Language and Enabled stay.
    void Init();
};

using TLibrarySelectCallback = std::function<void(const TPlaylistEntry &T)>;
using TCleanupCallback = std::function<void(float APercent)>;

// What the missing-file clean-up found; nothing is removed until it is confirmed.
struct TCleanupPlan
{
    QList<TLibraryTrack> Missing;  // tracks whose file is gone from a reachable folder
    QStringList SkippedFolders;    // folders that could not be reached, sorted
    int32_t SkippedTracks = 0;     // tracks kept because their folder was not reachable
    int32_t Checked = 0;           // rows looked at
    bool Complete = false;         // the list of rows could be read
};

// Answers whether the listed tracks may be removed.
using TCleanupConfirm = std::function<bool(const TCleanupPlan &APlan)>;

class TdmSQLite : public QObject
{
    Q_OBJECT
public:
    static constexpr int CurrentSchemaVersion = 11;
    static constexpr int DefaultMySQLPort = 3306;

    explicit TdmSQLite(QObject *AOwner = nullptr);
    ~TdmSQLite() override;

    // --- set by the owner before connecting ----------------------------------------------
    void SetOnError(TErrorNotificationEvent AOnError);
    void SetUserDir(const QString &AUserDir); // the data folder
    void SetSkipCacheValidation(bool AValue);
    void SetSQLiteIgnoreAccents(bool AValue);
    // A CA bundle to verify a remote MySQL server with; empty: the system's CA store.
    void SetMySQLCAFile(const QString &AFile);

    // Whether searches narrow their rows down through the search index (on by default).
    // Either way they answer the same; the index is kept up to date regardless.
    void SetUseSearchIndex(bool AValue);
    // Whether the search index is being built in the background, a batch at a time between
    // the events of the module's thread (after a connect found many tracks not in it):
    // searches answer by a plain scan meanwhile.
    bool SearchIndexBuilding() const { return FIndexBuilding.load(); }
    // Whether a long search by tags on an SQLite file is read in parts on several
    // connections at once (on by default). Either way it answers the same.
    void SetParallelSearch(bool AValue);
    // How the last search on SQLite was read: in that many parts at once, or 0 (one
    // statement on the module's own connection).
    int LastSearchParts() const;

    // --- connection ---------------------------------------------------------------------
    // Opens (creating it when missing) the SQLite file and brings its schema up to date.
    // Failures are reported, never raised; the module is then unusable until the next
    // successful Connect.
    void Connect(const QString &ADBPath);
    // Connects to a MySQL/MariaDB server (AHost: a host name or address, or the full path
    // of the server's socket), creates the database when missing and brings its schema up
    // to date; starts the 15 s ping. A server that is not on this machine is reached only
    // over TLS with its certificate verified.
    void Connect(const QString &AHost, const QString &AUser, const QString &APass,
                 const QString &ADBName, int APort = DefaultMySQLPort);
    void Disconnect();
    // Server login test on a connection of its own; Err receives the driver's message.
    bool TestConnect(const QString &AHost, const QString &AUser, const QString &APass,
                     const QString &ADBName, QString &Err, int APort = DefaultMySQLPort);
    bool IsMySQL() const;
    // Runs AProc under the lock in a transaction; false when the database is unusable or
    // a statement failed (reported as "Exec/" + AName). Calls may nest.
    bool Exec(const std::function<void()> &AProc, const QString &AName, bool AWrite = true);
    // Closes and reopens the connection and checks the schema (used by the ping).
    void ConnectDatabase();
    // Probes the server; on failure marks the database unusable and reconnects on a worker.
    void PingDatabase();

    int32_t ConnectId() const { return FConnectId.load(); }
    bool PingResult() const { return FPingResult.load(); }
    QString PingLastError() const;
    // Why the last connect refused the database (damaged, or of a newer version); empty when
    // it did not.
    QString OpenRefusal() const;
    // The same without waiting: false while a statement holds the module (a window's
    // refresh never blocks on a busy database).
    bool TryPingLastError(QString &AError) const;
    QString DBPath() const;
    QString DBName() const;

    // --- track parameters and tag cache -------------------------------------------------------
    int64_t GetTrackId(const QString &AFN, bool ACreateIfNotExists);
    QString GetTrackFN(int64_t AId);
    bool GetTrackParams(int64_t ATrackId, TPlaylistEntry &T, bool &AValid);
    bool SetTrackParams(int64_t ATrackId, const TPlaylistEntry &T);
    bool DelTrackParams(const QString &FN);
    void RenameTrack(const QString &FN, const QString &NewFN);
    void CopyTrack(const QString &FN, const QString &NewFN);
    TCacheItem CacheGet(const QString &FN, int64_t TrackID, TPlaylistEntry &T);
    // GetTrackParams and CacheGet of many tracks at once, one statement a chunk of ids (the
    // reads of a list's screen). False when a statement failed; records read before stay.
    // ARuleFields: only the columns a playlist's rules look at (the tags title to genre and
    // the length; the parameters but the marks other than cue and mix points, the level,
    // identifier, custom fields, voice inserts and play history); the rest stays empty.
    bool GetTrackRecords(std::vector<TTrackRecord> &ARecords, bool ARuleFields = false);
    void CacheSet(const QString &FN, int64_t TrackId, const TPlaylistEntry &T, TCacheItem Item);
    void CachePurge();

    // --- libraries ------------------------------------------------------------------------
    bool LibraryCreate(const QString &AName, int32_t &AId);
    bool LibraryRename(int32_t AId, const QString &ANewName);
    bool LibraryDelete(int32_t AId);
    void LibraryGetList(QList<TLibraryListItem> &ALibraryList);
    int32_t LibraryGetIdByName(const QString &AName);
    bool LibraryAddTrack(int32_t ALibraryId, int64_t ATrackId, const QString &AFN);
    bool LibraryDeleteTrack(int32_t ALibraryId, int64_t ATrack);
    bool LibraryDeleteTracks(int32_t ALibraryId, const QList<int64_t> &ATracks);
    bool LibraryClear(int32_t ALibraryId);
    bool LibrarySelect(int32_t ALibraryId, QList<TLibraryTrack> &AList);
    bool LibrarySelect(const QString &AQuery, QList<TLibraryTrack> &AList,
                       const TLibraryBuildQueryParams &AParams, int64_t &ATotalLen);
    bool LibrarySelect(int32_t ALibraryId, const TLibrarySelectCallback &ACallback);
    // The same on a read-only connection of its own when the database is an SQLite file, so
    // a slow reader never holds the module's lock (under it on MySQL or when that fails).
    bool LibrarySelectOwnConnection(int32_t ALibraryId, const TLibrarySelectCallback &ACallback);
    std::unique_ptr<QList<TLibraryTrack>> LibrarySelectAllTracks();
    // Temporary tables are the module's ("delete_temp_ids", "cleanup_table") or the
    // program's, named "temp_" followed by letters, digits or "_"; others are refused.
    bool LibraryCreateTempTable(const QString &AName);
    bool LibraryTempTableInsert(const QString &ATable, const QList<TLibraryTrack> &AValues);
    int32_t LibraryCheckCache(const QString &ATable); // a temporary table or "library_<id>"
    int64_t LibraryGetDuration(int32_t ALibraryId);
    int64_t LibraryGetLastModified();
    // The folders the libraries' tracks lie in, each the top-most one (a folder inside
    // another of the list is left out), sorted. A track directly in "/" names no folder.
    QStringList LibraryFolders();
    // The search statement for AParams; values stay parameters, bound by LibrarySelect.
    // Empty when the source cannot be named (an invalid temporary table).
    QString LibraryBuildQuery(const TLibraryBuildQueryParams &AParams);
    // "ORDER BY" for the search statement over the given sort keys, which must be among
    // the search's own columns (artist, title, len2, `T`.`fn`, playcount, lastplayed,
    // year, genre, album, comment, intro, outro, bpm, dateadded, tagslist, language, and the
    // library list's startdate, enddate, level, disablesong, hookin, hookout, voiceins,
    // rating, field1 to field5, gender, publisher, albumartist, composer, copyright, lyrics
    // and tracknumber, which sorts as a number), each
    // in the given direction and, on SQLite, with NOCASEACC. Empty (and reported) for any
    // other key.
    QString LibraryOrderBy(const QStringList &ASortKeys, bool ADescending);

    // --- maintenance (SQLite) -------------------------------------------------------------
    bool DatabaseBackup(const QString &ADestFilename);
    bool DatabaseRestore(const QString &ASrcFilename);
    bool DatabaseCheck();
    // Lists the tracks whose file is missing (folders that cannot be reached are skipped
    // and listed), asks AConfirm, and removes them from the tracks, the tag cache and
    // every library only when it answers true. Without AConfirm nothing is removed.
    // Answers the number of missing files found.
    int32_t TracksCleanup(const TCleanupCallback &CB, int32_t ALibraryId,
                          const TCleanupConfirm &AConfirm);
    // For a caller that has asked the user before: removes what it finds (files in folders
    // that cannot be reached are still kept).
    int32_t TracksCleanup(const TCleanupCallback &CB, int32_t ALibraryId);
    // The two halves of TracksCleanup, for callers that confirm in between.
    TCleanupPlan TracksCleanupFind(const TCleanupCallback &CB);
    int32_t TracksCleanupRemove(const TCleanupPlan &APlan, int32_t ALibraryId);
    QString CheckDBParams();
    QString GetSQLiteVersion();

signals:
    // One call after a burst of changes to the libraries or their members.
    void LibraryChanged();

private:
    friend class TDbTransaction;

    struct TBind
    {
        QString Name;
        QVariant Value;
    };

    // statements; the lock is held by the caller
    QSqlQuery Prepare(const QString &ASQL);
    void Run(QSqlQuery &AQuery);
    void ExecSQL(const QString &ASQL, const QList<TBind> &ABinds = {});
    QSqlQuery OpenSQL(const QString &ASQL, const QList<TBind> &ABinds = {});
    int64_t ScalarInt(const QString &ASQL, const QList<TBind> &ABinds = {}, int64_t ADefault = -1, bool AKeep = false);
    // The statement kept prepared on this connection for ASQL (another one while it is in
    // use): statements a loop runs are parsed once a connection. Its user finishes it
    // (TKeptUse) when done with its rows.
    QSqlQuery &Kept(const QString &ASQL);
    // Kept(ASQL) bound with ABinds and run; the rows are read before it is finished.
    QSqlQuery &OpenKept(const QString &ASQL, const QList<TBind> &ABinds);
    void ExecKept(const QString &ASQL, const QList<TBind> &ABinds);
    [[noreturn]] void RaiseQueryError(const QSqlQuery &AQuery, const QString &ASQL);

    void ReportDatabaseError(const QString &AName, const std::exception &E);
    void Info(const QString &AText);
    void Report(const QString &AText, TErrorNotificationEventType AType);

    bool IsOpen() const;
    void OpenConnection();
    void CloseConnection();
    void RebuildConnection(const QString &ADriver);
    void SetupSQLiteConnection();
    void SetupMySQLConnection();
    void CreateAndUseMySQLDatabase();
    void ConnectMySQLImpl();
    bool IsLocalMySQLHost() const;
    QString MySQLConnectOptions() const;

    // schema
    void CheckSchemaVersion();
    // At open, before anything is written: SQLite's quick check, and the schema version.
    void CheckSQLiteFile();
    QString NewerSchemaText(int AVersion) const;
    void MigrateSchema(int AVersion);
    bool TableExists(const QString &ATable);
    bool ColumnExists(const QString &ATable, const QString &AColumn);
    void AddColumn(const QString &ATable, const QString &AColumn, const QString &AType);
    void WriteVersion(int AVersion);
    void CreateCurrentTables();
    QString TableOptions() const;

    // tracks
    int64_t LookupTrackId(const QString &AFN, bool ACreate);

    // libraries
    void SignalLibraryChange();
    void CreateTempTable(const QString &AName);
    void TempTableInsert(const QString &ATable, const QList<TLibraryTrack> &AValues);
    bool TagLikeEscaped() const;
    QString LikeCondition(const QString &AColumn, const QString &AParam = {}) const;

    // the substring index of searches
    void PrepareSearchIndex();
    void PrepareMySQLSearchIndex();
    // Fills up to ARanges ranges of ids into MySQL's index (all when negative); true once it
    // is complete and in use.
    bool FillMySQLSearchIndex(int ARanges);
    // The triggers that give every row of library table ATable (MySQL) its track's order
    // keys; whether they were there already.
    bool CreateMySQLLibraryTriggers(const QString &ATable);
    // Whether the server's kept order holds for the tag columns' collation.
    bool MySQLOrderUsable();
    void CreateOrderIndexes();
    // Folds queued tracks into the index (ALimit: about that many at most, -1 all); true
    // when none is left waiting.
    bool FlushSearchQueue(int64_t ALimit, int ABatch = -1);
    bool SearchIndexReady();
    // One batch of the background build, the next one queued after the events waiting.
    void BuildSearchIndexStep();
    void QueueSearchIndexStep();
    // The integrity pass over MySQL's index: tracks whose rows are missing, differ or are
    // left over get them made again; how many did.
    int64_t CheckMySQLSearchIndex();
    // How MySQL's index looks a searched text (or with ATag, any tag) up.
    vc::TWeights WeightLookup(const QString &AText, bool ATag = false);
    QList<int> ChooseMySQLTrigrams(const QString &AText, int AWeights);
    QString SearchIndexConditions(const TLibraryBuildQueryParams &AParams);
    // The index's query for AParams (SQLite), its texts of common trigrams looked up by
    // their rarest ones as the index counts them now, and about which share of the index's
    // rows it finds at most (negative when not counted).
    struct TIndexMatch
    {
        QString Match;
        double Share = -1;
    };
    TIndexMatch NarrowSearchIndexMatch(const TLibraryBuildQueryParams &AParams);
    // Whether a text's search condition tells accented letters apart (SQLite).
    bool TextLikeKeepsAccents() const;
    QString SearchIndexClause(const TLibraryBuildQueryParams &AParams);
    // AQuery as it can run now: without the index condition when the index cannot answer.
    QString UsableSearchQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams);
    // For the first page of a sorted search (AQuery as usable now, ending in the list's own
    // order and a limit) the same page read by walking the kept order (ties by track id):
    // Probe walks its first entries, Rest (a limit still to add) the entries after them up
    // to the walk's bound; Probe empty when the walk does not apply. Candidates, for a
    // search the index narrows, lists its first condition's candidates up to one more than
    // SortRows: with no more, the candidates sorted by their kept keys cost less than the
    // walk, and give the page too where the walk falls short: SortedIds lists them in the
    // kept order, and SortedRows (its " AND K.track_id IN (...)", SortedOrder and a limit
    // still to add) reads the page's rows of a run of them.
    // AShare: about which share of the index's rows its text lookup finds (negative: not
    // known); a large share walks the order as a search the index does not narrow.
    struct TOrderedPage
    {
        QString Probe;
        QString Rest;
        QString Candidates;
        QString SortedIds;
        QString SortedRows;
        QString SortedOrder;
        int Page = 0;
        int Scale = 1; // the whole walk's entries over the probe's
        int SortRows = 0;
    };
    TOrderedPage OrderedPageQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams, double AShare = -1);
    // Whether every row of library ALibraryId has its key in the kept order now (nothing
    // queued), so a search the index does not narrow can walk it too.
    bool LibraryRowsKeyed(int32_t ALibraryId);
    // MySQL: the first page of a sorted search (AQuery ending in the list's own order and a
    // limit) read by walking the kept order, where the text is common enough for the walk
    // to fill the page soon; false (and nothing in AList) where it does not apply or the
    // walk fell short, and the caller sorts the whole answer.
    bool ReadMySQLOrderedPage(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                              const std::function<QVariant(const QString &)> &AValue, QList<TLibraryTrack> &AList,
                              int64_t &ATotal);
    // A search by tags alone (AQuery as usable now) read from the tag rows of its first tag,
    // which hold what it reads of each track; empty when that does not apply.
    // ACondition (" AND ...") is added to its conditions; ADrivingTag gets the number of the
    // tag whose rows are read.
    QString TagRowsQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                         const QString &ACondition = {}, int *ADrivingTag = nullptr);
    // The search by tags alone of AQuery read in parts on the reading connections at once,
    // each part a range of track ids, joined in track id order; false (and nothing in AList)
    // where it cannot be, and the caller reads it as one statement.
    bool ReadTagRowsInParts(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                            const std::function<QVariant(const QString &)> &AValue, QList<TLibraryTrack> &AList,
                            int64_t &ATotal);
    void CloseSearchReaders();
    // The native statement for a search on SQLite, kept prepared while the text stays the
    // same (typing into the search box repeats it with other values); reset, unbound.
    sqlite3_stmt *SearchStatement(const QString &ASQL);
    void FinalizeSearchStatement();

    void StartReconnectWorker();
    void JoinReconnectWorker();

    // The module's lock, recursive. A standard mutex: the thread sanitizer sees its
    // hand-overs, which it cannot inside Qt's recursive mutex (built without it).
    class TModuleLock
    {
    public:
        void lock() { FLock.lock(); }
        void unlock() { FLock.unlock(); }
        bool tryLock() { return FLock.try_lock(); }

    private:
        std::recursive_mutex FLock;
    };
    mutable TModuleLock CS;
    TErrorNotificationEvent FOnError;
    std::atomic<int32_t> FConnectId{0};
    QString FDBName;
    QString FDBPath;
    std::atomic<bool> FPingResult{false};
    QString FPingLastError;
    QString FOpenRefusal;
    std::atomic<bool> FInPingTimer{false};
    QString FUserDir;
    bool FSkipCacheValidation = false;
    bool FSQLiteIgnoreAccents = false;

    // the connection and what it was built from
    QString FConnName;
    QSqlDatabase FDB;
    QString FDriver; // "QSQLITE" or "QMYSQL"; empty before the first Connect
    QString FHost;
    QString FUser;
    QString FPass;
    int FPort = DefaultMySQLPort;
    QString FMySQLCAFile;
    bool FLikeInstalled = false;
    bool FUseSearchIndex = true;
    bool FSearchIndex = false; // the index is there on this connection
    std::atomic<bool> FIndexBuilding{false};
    int64_t FIndexBuildConnect = 0; // the connection the background build belongs to
    // MySQL's fill: done up to this id, of ids up to FMySQLFillLast; its ranges so far.
    int64_t FMySQLFillUpto = -1;
    int64_t FMySQLFillLast = -1;
    int FMySQLFillRanges = 0;
    bool FMySQLOrder = false; // MySQL's kept order can be walked on this connection
    QStringList FMySQLLibraryTables; // as the connect found them
    // MySQL: the trigrams a text is looked up by (their offsets in its weights), chosen by
    // how many tracks hold each; only a matter of speed, so kept while connected.
    std::unordered_map<QString, QList<int>> FMySQLTrigramChoice;
    sqlite3_stmt *FSearchStmt = nullptr;
    QString FSearchStmtSQL;
    sqlite3_stmt *FRuleFieldsStmt = nullptr; // GetTrackRecords with ARuleFields, on SQLite
    std::unordered_map<QString, std::vector<std::unique_ptr<QSqlQuery>>> FKept;
    bool FParallelSearch = true;
    int FLastSearchParts = 0;
    // LibraryRowsKeyed's last answer, and the state of the file it holds for (this
    // connection's changes, other connections' commits).
    struct TKeyedRows
    {
        sqlite3 *Handle = nullptr;
        int32_t Library = -1;
        int64_t Changes = -1;
        int64_t Version = -1;
        bool All = false;
    } FKeyedRows;
    // The file the connection opened (device and inode), so a reader never opens another
    // file put in its place; unset for a database that is not a file.
    std::optional<std::pair<uint64_t, uint64_t>> FDBFileId;
    std::unique_ptr<vc::TSearchReaders> FSearchReaders;
    int FTxDepth = 0;

    QTimer *tmrPing = nullptr;
    QTimer *tmrLibraryChange = nullptr;
    std::thread FReconnectThread;
    std::atomic<bool> FReconnecting{false};
};

// The one module of the program; created and connected by the track storage set-up.
extern TdmSQLite *dmSQLite;
// Frees dmSQLite (the program's shutdown calls it).
void FreeDmSQLite();

// The length cache handed to the media-duration lookup.
bool DurationCacheLookup(const QString &AFileName, int64_t &ADuration, int64_t ATrackId);
void DurationCacheStore(const QString &AFileName, int64_t ADuration, int64_t ATrackId);
// The same in the form the media-duration lookup's callbacks take (SetDurationCacheCallbacks).
bool DurationCacheLookupCallback(const QString &AFileName, uint64_t &ADuration, int64_t ATrackId);
void DurationCacheStoreCallback(const QString &AFileName, uint64_t &ADuration, int64_t ATrackId);

namespace vc {

// "%" and "_" made literal for LIKE ... ESCAPE '|' ("|" itself doubled first), then lower
// case (Unicode, locale-independent, the same as the LCASE function the module installs).
QString EscapeLikeValue(const QString &AValue);
// "m:ss" or whole seconds to seconds; each part 0 when it is not a number.
int ParseSeconds(const QString &AValue);
// A temporary table name the module accepts.
bool IsValidTempTableName(const QString &AName);

// A server reached without leaving this machine: a socket path, "localhost" or a
// loopback address. Any other server is only used over verified TLS.
bool IsLocalDatabaseHost(const QString &AHost);
// The MySQL driver's connect options for a server (time-outs, socket, TLS).
QString MySQLConnectOptions(const QString &AHost, const QString &ACAFile);

// Called before every statement of a schema migration step with the step's starting
// version and the statement's number in it (from 0). Tests use it to stop a migration
// part way by raising EDatabaseError; unset in normal use.
using TMigrationHook = std::function<void(int AFromVersion, int AStatement)>;
void SetMigrationHook(TMigrationHook AHook);

// Called on a reading thread before (ARead false) and after (ARead true) it reads part APart
// (from 0) of a search read in parts. Tests use it to hold a part back while the database
// changes; unset in normal use.
using TSearchPartHook = std::function<void(int APart, bool ARead)>;
void SetSearchPartHook(TSearchPartHook AHook);

} // namespace vc
