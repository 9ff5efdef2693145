// Whole-database work: online backup and restore, the optimisation and integrity check,
// the missing-file clean-up and two diagnostic reads.
#include "data/db_internal.h"

#include "core/sysutils.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {

// An SQLite connection of the module's own, closed on scope exit.
struct TNativeDB
{
    sqlite3 *H = nullptr;
    // sqlite3_open_v2 can hand out a handle even when it fails, and that handle needs closing too,
    // so H alone decides and not the result of the open.
    ~TNativeDB()
    {
        if (H)
            sqlite3_close_v2(H);
    }
    QString Error() const { return H ? QString::fromUtf8(sqlite3_errmsg(H)) : QStringLiteral("out of memory"); }
};

// Runs a statement on a native connection; the first column of each row goes to ARows.
bool NativeExec(sqlite3 *H, const char *ASQL, QString &AError, QStringList *ARows = nullptr)
{
    // Only the first statement of ASQL is compiled and run. ARows is appended to and not cleared
    // here, and AError is written only on failure.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(H, ASQL, -1, &st, nullptr) != SQLITE_OK) {
        AError = QString::fromUtf8(sqlite3_errmsg(H));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (ARows)
            ARows->append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    if (rc != SQLITE_DONE)
        AError = QString::fromUtf8(sqlite3_errmsg(H));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Copies all pages of the main database of ASrc into ADst.
bool CopyPages(sqlite3 *ADst, sqlite3 *ASrc, QString &AError)
{
    sqlite3_backup *b = sqlite3_backup_init(ADst, "main", ASrc, "main");
    if (!b) {
        AError = QString::fromUtf8(sqlite3_errmsg(ADst));
        return false;
    }
    int rc;
    int busyRounds = 0;
    // A step of -1 copies everything left in one call. Busy and locked are worth another try:
    // after each the loop sleeps 100 ms, and the 101st such result ends it, about 10 seconds in.
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++busyRounds > 100)
            break;
        sqlite3_sleep(100);
    }
    // Needed after success and failure alike: it frees the backup object and ends the transaction
    // still open on the destination.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(ADst);
        AError = code != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(ADst)) : QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

// A folder counts as reachable when it exists, can be listed and is not empty; an
// unmounted disk or share leaves its mount point missing or empty.
bool FolderReachable(const QString &AFolder)
{
    if (!AFolder.startsWith(u'/'))
        return false;
    const QDir d(AFolder);
    if (!d.exists() || !QFileInfo(AFolder).isReadable())
        return false;
    // Hidden and system entries count as content too, so a folder with just a dot file is
    // reachable. A folder whose last file was deleted is empty and counts as unreachable, so its
    // tracks are kept.
    return !d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Cuts at the last slash: "/music/a.mp3" gives "/music" and "/a.mp3" gives "/". A name without a
// slash comes back whole, and FolderReachable then turns it down.
QString ParentFolder(const QString &AFN)
{
    const qsizetype slash = AFN.lastIndexOf(u'/');
    if (slash < 0)
        return AFN;
    return slash == 0 ? QStringLiteral("/") : AFN.left(slash);
}

} // namespace

bool TdmSQLite::DatabaseBackup(const QString &ADestFilename)
{
    QMutexLocker lock(&CS);
    if (FDBPath.isEmpty() || IsMySQL())
        return false;
    sqlite3 *src = vc::NativeSQLiteHandle(FDB);
    QString err;
    if (!IsOpen() || !src) {
        err = QStringLiteral("the database is not open");
    } else if (ADestFilename.isEmpty()) {
        err = QStringLiteral("no backup file given");
    } else if (QFileInfo(ADestFilename).absoluteFilePath() == QFileInfo(FDBPath).absoluteFilePath()) {
        err = QStringLiteral("the backup file is the database itself");
    } else {
        // Written beside the destination and renamed over it: an existing backup is only
        // replaced by a complete one.
        const QString tmp = ADestFilename + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        bool ok = false;
        {
            // The inner scope closes this handle before the file is renamed or removed. The error
            // text is taken while it is still open.
            TNativeDB dst;
            if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst.H,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
                err = dst.Error();
            else
                ok = CopyPages(dst.H, src, err);
        }
        // POSIX rename replaces an existing file in one step, where QFile::rename would refuse
        // one. Both names lie in the same folder, so no move across file systems is involved.
        if (ok && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(ADestFilename).constData()) != 0) {
            ok = false;
            err = QStringLiteral("the backup could not be moved to %1").arg(ADestFilename);
        }
        if (ok)
            return true;
        QFile::remove(tmp);
    }
    Report(QStringLiteral("Backup to %1 failed: %2").arg(ADestFilename, err), TErrorNotificationEventType::ntError);
    return false;
}

bool TdmSQLite::DatabaseRestore(const QString &ASrcFilename)
{
    QMutexLocker lock(&CS);
    if (FDBPath.isEmpty() || IsMySQL())
        return false;
    // The pages go straight into the database of the open connection, so the checks on the source
    // have to come before CopyPages.
    sqlite3 *dst = vc::NativeSQLiteHandle(FDB);
    QString err;
    if (!IsOpen() || !dst) {
        err = QStringLiteral("the database is not open");
    } else if (!QFileInfo(ASrcFilename).isFile()) {
        err = QStringLiteral("the file does not exist");
    } else {
        TNativeDB src;
        // NativeExec appends, so rows is emptied between the two queries; otherwise row 0 would
        // still be the "ok" of the first when the count is looked at.
        QStringList rows;
        if (sqlite3_open_v2(QFile::encodeName(ASrcFilename).constData(), &src.H, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            err = src.Error();
        } else if (!NativeExec(src.H, "PRAGMA quick_check", err, &rows)) {
            // not a database, or unreadable
        } else if (rows.value(0) != u"ok") {
            err = QStringLiteral("the file is damaged (%1)").arg(rows.join(QStringLiteral("; ")));
        } else if (rows.clear(), !NativeExec(src.H, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='version'", err, &rows)) {
            // unreadable
        } else if (rows.value(0) != u"1") {
            // An empty file gets this far: SQLite takes it as an empty database, quick_check
            // answers "ok" and the count is 0.
            err = QStringLiteral("the file is not a track database");
        } else if (CopyPages(dst, src.H, err)) {
            try {
                // The journal mode belongs to the database file, whose content was just replaced,
                // so it is asked for again.
                ExecSQL(QStringLiteral("PRAGMA journal_mode=WAL"));
                CheckSchemaVersion(); // a backup of an older release is brought up to date
            } catch (const EDatabaseError &E) {
                ReportDatabaseError(QStringLiteral("Restore"), E);
            }
            SignalLibraryChange();
            return true;
        }
    }
    Report(QStringLiteral("Restore from %1 failed: %2").arg(ASrcFilename, err), TErrorNotificationEventType::ntError);
    return false;
}

bool TdmSQLite::DatabaseCheck()
{
    QMutexLocker lock(&CS);
    // The server's own tables are not this check's, but the search index kept beside them is.
    // Each range of it commits on its own.
    if (IsMySQL() && FPingResult && IsOpen()) {
        try {
            if (const int64_t stale = CheckMySQLSearchIndex())
                Info(QStringLiteral("Search index: %1 tracks out of date, indexed again").arg(stale));
        } catch (const EDatabaseError &E) {
            ReportDatabaseError(QStringLiteral("SearchIndex"), E);
        }
    }
    // VACUUM can fail while another connection is at work on the file, so the module lets go of
    // its own before it opens a private one below.
    CloseConnection(); // stays closed; the program connects again after a restart
    QString err;
    bool ok = false;
    if (FDBPath.isEmpty() || IsMySQL()) {
        err = QStringLiteral("only an SQLite database can be checked");
    } else {
        TNativeDB db;
        QStringList rows;
        // Without SQLITE_OPEN_CREATE a missing file is an error here and not a new, empty database
        // that would pass the check.
        if (sqlite3_open_v2(QFile::encodeName(FDBPath).constData(), &db.H, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            err = db.Error();
        } else {
            sqlite3_busy_timeout(db.H, 10000);
            // The order matters: VACUUM rewrites the file, ANALYZE then gathers statistics, and
            // the integrity check looks at the result of both. The first failure stops the chain
            // with its text in err, which goes into the message at the end.
            if (NativeExec(db.H, "VACUUM", err) && NativeExec(db.H, "ANALYZE", err)
                && NativeExec(db.H, "PRAGMA integrity_check", err, &rows)) {
                ok = rows.value(0) == u"ok";
                if (!ok) {
                    Report(QStringLiteral("Integrity check: %1").arg(rows.join(QStringLiteral("; "))),
                           TErrorNotificationEventType::ntError);
                    // Returns here, since the message below about closing other programs fits a
                    // statement that could not run, not damage that was found.
                    return ok;
                }
                int64_t stale = 0;
                bool rebuild = false;
                // Works on the native handle because the module's connection is closed by now. It
                // fills stale and rebuild, which are only reported here.
                const QString indexErr = vc::SearchIndexCheck(db.H, stale, rebuild);
                if (!indexErr.isEmpty()) {
                    Report(QStringLiteral("Search index check: %1").arg(indexErr), TErrorNotificationEventType::ntError);
                    return false;
                }
                if (rebuild)
                    Info(QStringLiteral("Search index: damaged, built again on the next connect"));
                else if (stale > 0)
                    Info(QStringLiteral("Search index: %1 tracks out of date, indexed again on the next connect")
                             .arg(stale));
                return ok;
            }
        }
    }
    const QString text = QStringLiteral("Unable to optimize database. Please ensure that all programs using the "
                                        "database are closed. Error: %1 (%2)")
                             .arg(err, QStringLiteral("EDatabaseError"));
    Report(text, TErrorNotificationEventType::ntError);
    MyMessageBox(text, QStringLiteral("Error"), MB_ICONWARNING);
    return false;
}

TCleanupPlan TdmSQLite::TracksCleanupFind(const TCleanupCallback &CB)
{
    TCleanupPlan plan;
    if (!FPingResult)
        return plan;
    QList<TLibraryTrack> rows;
    {
        QMutexLocker lock(&CS);
        if (!IsOpen())
            return plan;
        try {
            TDbTransaction tr(*this, false);
            QSqlQuery q = OpenSQL(QStringLiteral("SELECT fn, track_id FROM tracks2"));
            while (q.next())
                rows.append({q.value(1).toLongLong(), vc::FieldAsText(q.value(0))});
            q.finish();
            tr.Commit();
            // Set once the whole list was read and committed. TracksCleanupRemove does nothing
            // with a plan that lacks it, so a broken read cannot lead to deletions.
            plan.Complete = true;
        } catch (const EDatabaseError &E) {
            ReportDatabaseError(QStringLiteral("Cleanup"), E);
            return plan;
        }
    }
    // The files are looked at without the lock: on a slow share this takes a while.
    QHash<QString, bool> reachable;
    // A set, as many tracks can share a folder: three tracks missing from one unreachable folder
    // add 3 to SkippedTracks and a single entry here.
    QSet<QString> skipped;
    const qsizetype total = rows.size();
    for (qsizetype i = 0; i < total; ++i) {
        const TLibraryTrack &t = rows[i];
        if (!QFileInfo::exists(t.FN)) {
            const QString folder = ParentFolder(t.FN);
            auto it = reachable.find(folder);
            if (it == reachable.end())
                it = reachable.insert(folder, FolderReachable(folder));
            // A missing file counts as gone only when its folder answers; otherwise a share that
            // is not mounted would put its whole content on the delete list.
            if (it.value()) {
                plan.Missing.append(t);
            } else {
                ++plan.SkippedTracks;
                skipped.insert(folder);
            }
        }
        // Progress stays below 75 here: with 4 tracks the values are 0, 18.75, 37.5 and 56.25. An
        // empty list skips the loop, so total is not zero in the division.
        if (CB)
            CB(float(double(i) / double(total) * 75.0));
    }
    plan.Checked = int32_t(total);
    plan.SkippedFolders = QStringList(skipped.begin(), skipped.end());
    plan.SkippedFolders.sort();
    return plan;
}

int32_t TdmSQLite::TracksCleanupRemove(const TCleanupPlan &APlan, int32_t ALibraryId)
{
    if (!FPingResult || !APlan.Complete || APlan.Missing.isEmpty())
        return 0;
    QMutexLocker lock(&CS);
    if (!IsOpen())
        return 0;
    // A file may have come back since the list was made (a share mounted again).
    QList<TLibraryTrack> gone;
    // The folder is examined afresh for each track, not taken from the plan, as it may have gone
    // since. Names are left empty because the deletes below go by track_id alone.
    for (const TLibraryTrack &t : APlan.Missing)
        if (!QFileInfo::exists(t.FN) && FolderReachable(ParentFolder(t.FN)))
            gone.append({t.TrackId, QString()});
    if (gone.isEmpty())
        return 0;
    try {
        {
            TDbTransaction tr(*this, true);
            const QString temp = QStringLiteral("cleanup_table");
            CreateTempTable(temp);
            TempTableInsert(temp, gone);
            ExecSQL(QStringLiteral("DELETE FROM tracks2 WHERE track_id IN (SELECT t.track_id FROM %1 t)").arg(temp));
            ExecSQL(QStringLiteral("DELETE FROM taginfo WHERE track_id IN (SELECT t.track_id FROM %1 t)").arg(temp));
            // A track of any library may be gone, not only of the one shown: a row left
            // behind would name a track the database no longer has.
            QList<int32_t> libraries;
            {
                QSqlQuery q = OpenSQL(QStringLiteral("SELECT id FROM libraries"));
                while (q.next())
                    libraries.append(vc::FieldAsIntegerDef(q.value(0), -1));
            }
            if (ALibraryId >= 0 && !libraries.contains(ALibraryId))
                libraries.append(ALibraryId);
            for (const int32_t id : libraries)
                if (id >= 0)
                    ExecSQL(QStringLiteral("DELETE FROM library_%1 WHERE track_id IN (SELECT t.track_id FROM %2 t)")
                                .arg(id)
                                .arg(temp));
            tr.Commit();
        }
        // SQLite refuses VACUUM inside a transaction, so it waits until the block above has ended.
        if (!IsMySQL()) // MySQL knows no VACUUM; its tables reclaim space themselves
            ExecSQL(QStringLiteral("VACUUM"));
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("Cleanup"), E);
    }
    return int32_t(gone.size());
}

int32_t TdmSQLite::TracksCleanup(const TCleanupCallback &CB, int32_t ALibraryId, const TCleanupConfirm &AConfirm)
{
    if (!FPingResult)
        return 0;
    const TCleanupPlan plan = TracksCleanupFind(CB);
    // An empty AConfirm counts as a no: the plan is then made and counted, but nothing is deleted.
    if (plan.Complete && !plan.Missing.isEmpty() && AConfirm && AConfirm(plan))
        TracksCleanupRemove(plan, ALibraryId);
    // The last call, made also when nothing was removed; TracksCleanupFind itself stays below 75.
    if (CB)
        CB(101);
    SignalLibraryChange();
    return int32_t(plan.Missing.size());
}

// Goes without a question: the confirmation is answered with yes, so tracks the search lists as
// missing are removed in the same call.
int32_t TdmSQLite::TracksCleanup(const TCleanupCallback &CB, int32_t ALibraryId)
{
    return TracksCleanup(CB, ALibraryId, [](const TCleanupPlan &) { return true; });
}

QString TdmSQLite::CheckDBParams()
{
    static const std::pair<const char *, const char *> pragmas[] = {
        {"PRAGMA read_uncommitted", "read_uncommitted="}, {"PRAGMA synchronous", "synchronous="},
        {"PRAGMA locking_mode", "locking_mode="},         {"PRAGMA journal_mode", "journal="},
        {"PRAGMA page_size", "page_size="},               {"PRAGMA encoding", "encoding="},
        {"PRAGMA auto_vacuum", "auto_vacuum="},           {"PRAGMA busy_timeout", "busy_timeout="}};
    QMutexLocker lock(&CS);
    QString result;
    try {
        if (!IsOpen())
            throw EDatabaseError(QStringLiteral("Database not connected"));
        for (const auto &[sql, line] : pragmas) {
            QSqlQuery q = OpenSQL(QLatin1String(sql));
            result += QLatin1String(line) + (q.next() ? q.value(0).toString() : QString()) + u'\n';
        }
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("CheckDBParams"), E);
        return QString();
    }
    return result;
}

QString TdmSQLite::GetSQLiteVersion()
{
    QMutexLocker lock(&CS);
    try {
        if (!IsOpen())
            throw EDatabaseError(QStringLiteral("Database not connected"));
        QSqlQuery q = OpenSQL(QStringLiteral("SELECT sqlite_version() as V;"));
        if (q.next())
            return q.value(q.record().indexOf(QStringLiteral("V"))).toString();
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("GetSQLiteVersion"), E);
    }
    // Reached with no row or after a reported error; an empty text stands for unknown.
    return QString();
}
