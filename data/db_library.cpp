// Track libraries, temporary id tables and the library search statement.
// No text from outside ever becomes part of a statement: table names are "library_<id>"
// or temporary names the module accepts, and every searched value is a bound parameter.
#include "data/db_internal.h"
#include "data/db_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <sqlite3.h>
#include <malloc.h>
#include <optional>

namespace {

// Stands in the FROM part for library id -2 while the conditions are added. LibraryBuildQuery
// swaps it for the union of the library tables as its last step, so the text must not turn up
// anywhere else in a statement.
const QString AllLibrariesPlaceholder = QStringLiteral("__ALL_LIBRARIES_PLACEHOLDER__");
// The unbalanced shape is intended: LikeCondition puts a backtick on either side, which gives
// `T`.`fn`. The qualifier is needed because the library table joined as L has a column fn too.
const QString PathColumn = QStringLiteral("T`.`fn");

// A negative id would give a name such as "library_-1", which IsLibraryTableName refuses, so
// callers sort out the special ids -1 and -2 before they come here.
QString LibraryTable(int32_t AId) { return QStringLiteral("library_%1").arg(AId); }

// A tag made literal for LIKE ... ESCAPE '|'.
QString EscapeLikeTag(QString ATag)
{
    // The escape character has to be doubled before the wildcards are escaped, or the bars added
    // for them would be doubled as well. "50%_a|b" becomes "50|%|_a||b". Unlike
    // vc::EscapeLikeValue, this keeps the letter case of the tag.
    ATag.replace(u'|', QStringLiteral("||"));
    ATag.replace(u'%', QStringLiteral("|%"));
    ATag.replace(u'_', QStringLiteral("|_"));
    return ATag;
}

// The searched text a statement parameter of that name stands for; nullptr for others.
const QString *SearchedText(const TLibraryBuildQueryParams &AParams, const QString &AName)
{
    // The names are lower case and compared exactly, so the caller lowers the parameter name
    // first. The result points into AParams and is valid only as long as that object lives. A new
    // text criterion needs an entry here, or its parameter is bound as NULL.
    static const std::pair<const char16_t *, QString TLibraryBuildQueryParams::*> texts[] = {
        {u"artist", &TLibraryBuildQueryParams::Artist},
        {u"title", &TLibraryBuildQueryParams::Title},
        {u"artisttitle", &TLibraryBuildQueryParams::ArtistTitle},
        {u"artisttitlefilename", &TLibraryBuildQueryParams::ArtistTitleFilename},
        {u"album", &TLibraryBuildQueryParams::Album},
        {u"year", &TLibraryBuildQueryParams::Year},
        {u"genre", &TLibraryBuildQueryParams::Genre},
        {u"comment", &TLibraryBuildQueryParams::Comment},
        {u"fn", &TLibraryBuildQueryParams::Filename},
        {u"language", &TLibraryBuildQueryParams::Language}};
    for (const auto &[name, member] : texts)
        if (AName == QStringView(name))
            return &(AParams.*member);
    return nullptr;
}

} // namespace

namespace vc {

// Finds the named parameters of a statement in one pass, in the order they first appear. Text in
// single quotes, double quotes or backticks is passed over, so from "a = ':x' AND b = :p0 OR c =
// :p0" only "p0" comes back, and once.
QStringList PlaceholderNames(const QString &ASQL)
{
    QStringList names;
    QChar quote;
    const qsizetype n = ASQL.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = ASQL[i];
        // Inside a quoted part nothing but the same quote character counts. A doubled quote inside
        // a literal closes the part and opens it again at the next character, so the state is
        // right after it without a special case.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            continue;
        }
        // A name starts with a letter or an underscore, so a colon before a digit, as in a time
        // like 12:30, is no parameter. The test of i + 1 keeps a colon at the very end from
        // reading past the string.
        if (c == u':' && i + 1 < n && (ASQL[i + 1].isLetter() || ASQL[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (ASQL[j].isLetterOrNumber() || ASQL[j] == u'_'))
                ++j;
            const QString name = ASQL.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // The loop adds one itself, so this resumes at the first character after the name.
            // That character may open a quoted part and must not be skipped.
            i = j - 1;
        }
    }
    return names;
}

QString EscapeLikeValue(const QString &AValue)
{
    QString s = AValue;
    // The escape character first, or "AC|DC" would search for "ACDC".
    s.replace(u'|', QStringLiteral("||"));
    s.replace(u'%', QStringLiteral("|%"));
    s.replace(u'_', QStringLiteral("|_"));
    // The SQLite condition from LikeCondition compares with LCASE of the column, so the pattern
    // has to be lower case too. Lowering leaves the bars and the escaped wildcards as they are:
    // "50%_A" ends as "50|%|_a".
    return s.toLower();
}

// Reads "minutes:seconds" or plain seconds: "3:25" gives 3 * 60 + 25 = 205 and "90" gives 90. A
// part that is not a number counts as 0, so "x:30" gives 30 and an unreadable text gives 0, with
// no separate sign of failure.
int ParseSeconds(const QString &AValue)
{
    const qsizetype colon = AValue.indexOf(u':');
    bool ok = false;
    if (colon < 0) {
        const int s = AValue.trimmed().toInt(&ok);
        return ok ? s : 0;
    }
    int m = AValue.left(colon).trimmed().toInt(&ok);
    if (!ok)
        m = 0;
    int s = AValue.mid(colon + 1).trimmed().toInt(&ok);
    if (!ok)
        s = 0;
    return m * 60 + s;
}

// A table name cannot be a bound parameter and is put into the statement text, so it is checked
// against this list of forms first. Apart from the two fixed names it needs "temp_" and 1 to 48
// letters, digits or underscores; "delete_temp_ids" is the table LibraryDeleteTracks uses.
bool IsValidTempTableName(const QString &AName)
{
    static const QRegularExpression re(QStringLiteral("^temp_[A-Za-z0-9_]{1,48}$"));
    return AName == u"delete_temp_ids" || AName == u"cleanup_table" || re.match(AName).hasMatch();
}

bool IsLibraryTableName(const QString &AName)
{
    // Ten digits are enough for the largest 32-bit id, 2147483647. The pattern has no room for a
    // minus sign, so the special ids of the search do not pass as tables.
    static const QRegularExpression re(QStringLiteral("^library_[0-9]{1,10}$"));
    return re.match(AName).hasMatch();
}

} // namespace vc

// --- library list -------------------------------------------------------------------------

bool TdmSQLite::LibraryCreate(const QString &AName, int32_t &AId)
{
    // The caller sees -1 unless the whole creation succeeds. The new id is kept in a local
    // variable meanwhile, because the row behind it may be taken back when the table cannot be
    // made.
    AId = -1;
    if (AName.isEmpty())
        return false;
    int32_t id = -1;
    const bool ok = Exec(
        [&] {
            ExecSQL(QStringLiteral("INSERT INTO libraries (name) VALUES (:p0)"), {{QStringLiteral("p0"), AName}});
            // The id is read back by name, which works the same on both databases. It is needed
            // before the next step because the table name is made from it.
            id = int32_t(ScalarInt(QStringLiteral("SELECT id FROM libraries WHERE name=:p0"),
                                   {{QStringLiteral("p0"), AName}}, -1));
            if (id == -1)
                throw EDatabaseError(QStringLiteral("Not inserted"));
            try {
                ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY%2, track_id INT UNIQUE, fn TEXT)%3")
                            .arg(LibraryTable(id), IsMySQL() ? QStringLiteral(" AUTO_INCREMENT") : QString(),
                                 TableOptions()));
                if (!IsMySQL()) {
                    // SQLite gets the search index of the new table here. On MySQL the triggers
                    // are made instead, and only where tracksearch_order exists.
                    ExecSQL(vc::LibrarySearchIndexSQL(LibraryTable(id)));
                } else if (TableExists(QStringLiteral("tracksearch_order"))) {
                    // Its rows' tracks get their order keys.
                    CreateMySQLLibraryTriggers(LibraryTable(id));
                    // Noted only after the triggers were made: if making them throws, the table is
                    // not in this list.
                    FMySQLLibraryTables << LibraryTable(id);
                }
            } catch (const EDatabaseError &) {
                // On MySQL the table change has committed the new row already; take it
                // back so no library is left without its table.
                if (IsMySQL()) {
                    // A plain query whose result is not looked at, so a failure here cannot
                    // replace the error that is thrown on below and tells why the creation failed.
                    QSqlQuery q(FDB);
                    q.prepare(QStringLiteral("DELETE FROM libraries WHERE id=:p0"));
                    q.bindValue(QStringLiteral(":p0"), id);
                    q.exec();
                }
                throw;
            }
        },
        QStringLiteral("LibraryCreate"));
    // Sent after a failure too, so a listener has to read the libraries again and not take the
    // signal as proof of a change.
    SignalLibraryChange();
    if (ok)
        AId = id;
    return ok;
}

bool TdmSQLite::LibraryRename(int32_t AId, const QString &ANewName)
{
    if (ANewName.isEmpty())
        return false;
    const bool ok = Exec(
        [&] {
            ExecSQL(QStringLiteral("UPDATE libraries SET name=:p1 WHERE id=:p0"),
                    {{QStringLiteral("p0"), AId}, {QStringLiteral("p1"), ANewName}});
        },
        QStringLiteral("LibraryRename"));
    SignalLibraryChange();
    return ok;
}

bool TdmSQLite::LibraryDelete(int32_t AId)
{
    const bool ok = Exec(
        [&] {
            // IF EXISTS: a library whose table is already gone can still be deleted.
            ExecSQL(QStringLiteral("DROP TABLE IF EXISTS %1").arg(LibraryTable(AId)));
            // The row goes last. On MySQL dropping a table commits by itself, so if this statement
            // fails the library is still listed, and the deletion can simply be repeated.
            ExecSQL(QStringLiteral("DELETE FROM libraries WHERE id=:p0"), {{QStringLiteral("p0"), AId}});
        },
        QStringLiteral("LibraryDelete"));
    SignalLibraryChange();
    return ok;
}

void TdmSQLite::LibraryGetList(QList<TLibraryListItem> &ALibraryList)
{
    ALibraryList.clear();
    // Rows are gathered in a local list and handed over only on success, so a read that breaks off
    // halfway leaves the caller with an empty list and not with part of the libraries.
    QList<TLibraryListItem> list;
    if (Exec(
            [&] {
                QSqlQuery q = OpenSQL(QStringLiteral("SELECT id, name FROM libraries ORDER BY name ASC"));
                while (q.next())
                    list.append({vc::FieldAsIntegerDef(q.value(0), -1), vc::FieldAsText(q.value(1))});
            },
            QStringLiteral("LibraryGetList"), false))
        ALibraryList = list;
}

// Compares without regard to case. If several names differ only in case, the first in the order of
// the list wins. The result -1 means no such library, or that the list could not be read.
int32_t TdmSQLite::LibraryGetIdByName(const QString &AName)
{
    QList<TLibraryListItem> list;
    LibraryGetList(list);
    for (const TLibraryListItem &l : list)
        if (l.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return l.Id;
    return -1;
}

// --- members ------------------------------------------------------------------------------

bool TdmSQLite::LibraryAddTrack(int32_t ALibraryId, int64_t ATrackId, const QString &AFN)
{
    // track_id is unique in a library table, so adding a track a second time is ignored and still
    // counts as success. The row already there keeps its old fn; this call cannot be used to
    // update a path.
    const bool ok = Exec(
        [&] {
            ExecSQL((IsMySQL() ? QStringLiteral("INSERT IGNORE ") : QStringLiteral("INSERT OR IGNORE "))
                        + QStringLiteral("INTO %1 (track_id, fn) VALUES (:p0, :p1)").arg(LibraryTable(ALibraryId)),
                    {{QStringLiteral("p0"), qlonglong(ATrackId)}, {QStringLiteral("p1"), vc::TextValue(AFN)}});
        },
        QStringLiteral("LibraryAddTrack"));
    SignalLibraryChange();
    return ok;
}

bool TdmSQLite::LibraryDeleteTrack(int32_t ALibraryId, int64_t ATrack)
{
    const bool ok = Exec(
        [&] {
            ExecSQL(QStringLiteral("DELETE FROM %1 WHERE track_id=:p0").arg(LibraryTable(ALibraryId)),
                    {{QStringLiteral("p0"), qlonglong(ATrack)}});
        },
        QStringLiteral("LibraryDeleteTrack"));
    SignalLibraryChange();
    return ok;
}

// The ids go through a temporary table so that a single DELETE removes them, whatever their
// number, with no long list of values in the statement. This method takes the lock and opens the
// transaction itself instead of going through Exec.
bool TdmSQLite::LibraryDeleteTracks(int32_t ALibraryId, const QList<int64_t> &ATracks)
{
    if (!FPingResult)
        return false;
    bool ok = false;
    {
        QMutexLocker lock(&CS);
        if (IsOpen()) {
            try {
                // Filling the temporary table and deleting the members belong together. An
                // exception from any step goes past Commit, and ok stays false.
                TDbTransaction tr(*this, true);
                const QString temp = QStringLiteral("delete_temp_ids");
                // The table may still exist on this connection from an earlier call.
                // CreateTempTable empties it, without which the ids of that call would be deleted
                // from this library as well.
                CreateTempTable(temp);
                QList<TLibraryTrack> ids;
                ids.reserve(ATracks.size());
                for (int64_t id : ATracks)
                    ids.append({id, QString()});
                // An id that appears twice in ATracks is ignored the second time, so the caller
                // need not remove duplicates.
                TempTableInsert(temp, ids);
                ExecSQL(QStringLiteral("DELETE FROM %1 WHERE track_id IN (SELECT t.track_id FROM %2 t)")
                            .arg(LibraryTable(ALibraryId), temp));
                tr.Commit();
                ok = true;
            } catch (const EDatabaseError &E) {
                ReportDatabaseError(QStringLiteral("LibraryDeleteTracks"), E);
            }
        }
    }
    // Outside the block, so the lock taken above is released before listeners are told.
    SignalLibraryChange();
    return ok;
}

bool TdmSQLite::LibraryClear(int32_t ALibraryId)
{
    // Removes the rows and not the table, so the library stays in the list and can take tracks
    // again at once.
    const bool ok = Exec([&] { ExecSQL(QStringLiteral("DELETE FROM %1").arg(LibraryTable(ALibraryId))); },
                         QStringLiteral("LibraryClear"));
    SignalLibraryChange();
    return ok;
}

// --- selections ---------------------------------------------------------------------------

bool TdmSQLite::LibrarySelect(int32_t ALibraryId, QList<TLibraryTrack> &AList)
{
    AList.clear();
    // Filled apart from AList, which therefore stays empty when the read fails. An empty AList
    // together with true means a library without tracks.
    QList<TLibraryTrack> list;
    const bool ok = Exec(
        [&] {
            QSqlQuery q = OpenSQL(QStringLiteral("SELECT track_id, fn FROM %1 L").arg(LibraryTable(ALibraryId)));
            while (q.next())
                list.append({q.value(0).toLongLong(), vc::FieldAsText(q.value(1))});
        },
        QStringLiteral("LibrarySelect/Id"), false);
    if (ok)
        AList = list;
    return ok;
}

// The returned pointer is never null and belongs to the caller. An empty list stands both for no
// tracks and for a failed read.
std::unique_ptr<QList<TLibraryTrack>> TdmSQLite::LibrarySelectAllTracks()
{
    auto list = std::make_unique<QList<TLibraryTrack>>();
    QList<TLibraryTrack> rows;
    if (Exec(
            [&] {
                QSqlQuery q = OpenSQL(QStringLiteral("SELECT track_id, fn FROM tracks2"));
                while (q.next())
                    rows.append({q.value(0).toLongLong(), vc::FieldAsText(q.value(1))});
            },
            QStringLiteral("LibrarySelAll"), false))
        *list = rows;
    return list;
}

namespace {

QString LibraryExportSQL(int32_t ALibraryId)
{
    // The left joins keep a member whose track or tags are gone; it then comes with NULL columns.
    // lfn and tid are aliases because the joined tables repeat fn and track_id, and the reader
    // must get the library's own path and the id from tracks2.
    return QStringLiteral("SELECT L.fn lfn, T.track_id tid, T.*, I.* FROM %1 L "
                          "LEFT JOIN tracks2 T ON T.track_id = L.track_id "
                          "LEFT JOIN taginfo I ON I.track_id = L.track_id")
        .arg(LibraryTable(ALibraryId));
}

// Each row of an export statement as an entry.
void ReadLibraryRows(QSqlQuery &q, const TLibrarySelectCallback &ACallback)
{
    const QSqlRecord r = q.record();
    // Positions are looked up once, before the loop, since searching the names for each row would
    // be slow in a large library. For a name that both joined tables carry, the first match
    // counts, which is the tracks2 column.
    auto Col = [&](const char *AName) { return r.indexOf(QLatin1String(AName)); };
    const int cFn = Col("lfn"), cTid = Col("tid"), cTitle = Col("title"), cArtist = Col("artist"),
              cAlbum = Col("album"), cYear = Col("year"), cComment = Col("comment"), cGenre = Col("genre"),
              cLength = Col("length"), cDateAdded = Col("dateadded"), cBpm = Col("bpm"),
              cRating = Col("rating"), cLanguage = Col("language"), cGender = Col("gender"),
              cPlayCount = Col("playcount"), cLastPlayed = Col("lastplayed"), cIdent = Col("identifier"),
              cStart = Col("startdate"), cEnd = Col("enddate"), cTags = Col("tagslist"),
              cCueIn = Col("cuein"), cCueOut = Col("cueout"), cFadeIn = Col("fadein"),
              cFadeOut = Col("fadeout"), cMix = Col("mixpoint"), cHookIn = Col("hookin"),
              cHookOut = Col("hookout");
    const int cField[5] = {Col("field1"), Col("field2"), Col("field3"), Col("field4"), Col("field5")};
    // One entry is used again for each row. A field added to the type must be set in the loop on
    // every pass, even when its column is NULL, or the value of an earlier track would show up in
    // the next one.
    TPlaylistEntry T;
    while (q.next()) {
        auto Text = [&](int c) { return vc::FieldAsText(q.value(c)); };
        auto Int = [&](int c, int32_t d) { return vc::FieldAsIntegerDef(q.value(c), d); };
        // Taken from the library row, so the path is there even when the track no longer exists in
        // tracks2.
        T.Filename = Text(cFn);
        T.Title = Text(cTitle);
        T.Artist = Text(cArtist);
        T.Album = Text(cAlbum);
        T.Year = Text(cYear);
        T.Comment = Text(cComment);
        T.Genre = Text(cGenre);
        T.Duration = Int(cLength, 0);
        T.DateAdded = Text(cDateAdded);
        T.BPM = Text(cBpm);
        T.Rating = Int(cRating, 0);
        T.Language = Text(cLanguage);
        T.Gender = Int(cGender, 0);
        T.PlayCount = Int(cPlayCount, 0);
        T.DateLastPlayed = Text(cLastPlayed);
        T.Identifier = Text(cIdent);
        T.StartDate = Text(cStart);
        T.EndDate = Text(cEnd);
        T.TagsList = Text(cTags);
        // A track without stored points plays from start to end, not to 0 ms.
        T.CueIn = Int(cCueIn, -1);
        T.CueOut = Int(cCueOut, -1);
        T.FadeIn = Int(cFadeIn, -1);
        T.FadeOut = Int(cFadeOut, -1);
        T.MixPoint = Int(cMix, -1);
        T.HookIn = Int(cHookIn, -1);
        T.HookOut = Int(cHookOut, -1);
        for (int i = 0; i < 5; ++i)
            T.VcField[size_t(i)] = Text(cField[i]);
        // NULL means the library lists a track that tracks2 does not hold. The entry is still
        // passed on, with -1 as its id.
        T.TrackId = q.value(cTid).isNull() ? -1 : q.value(cTid).toLongLong();
        ACallback(T);
    }
}

} // namespace

bool TdmSQLite::LibrarySelect(int32_t ALibraryId, const TLibrarySelectCallback &ACallback)
{
    // Rows reach the callback while they are being read. If the read fails later, the rows before
    // that were already delivered, so on false the caller has to discard what it collected.
    return Exec(
        [&] {
            QSqlQuery q = OpenSQL(LibraryExportSQL(ALibraryId));
            ReadLibraryRows(q, ACallback);
        },
        QStringLiteral("LibrarySelect/Cb"), false);
}

bool TdmSQLite::LibrarySelectOwnConnection(int32_t ALibraryId, const TLibrarySelectCallback &ACallback)
{
    // What the second connection needs is copied under the lock, and the long read then runs
    // without it. The path in particular must be copied, as the text from sqlite3_db_filename
    // belongs to the connection, which may be closed once the lock is released.
    QByteArray path;
    std::optional<std::pair<uint64_t, uint64_t>> fileId;
    bool accentLike = false;
    {
        QMutexLocker lock(&CS);
        if (IsOpen() && !IsMySQL() && FDBFileId) {
            if (sqlite3 *h = vc::NativeSQLiteHandle(FDB))
                if (const char *f = sqlite3_db_filename(h, "main"))
                    path = QByteArray(f);
            fileId = FDBFileId;
            accentLike = FLikeInstalled;
        }
    }
    // Empty for MySQL, for a closed module, for one without a known file id, and for an SQLite
    // database that has no file, such as one in memory. A second connection cannot reach the data
    // there, so the module's own is used.
    if (path.isEmpty())
        return LibrarySelect(ALibraryId, ACallback);
    // Each export needs a connection name of its own: addDatabase replaces a connection that
    // already has the name, which would break an export still running on another thread.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("vc_export_%1").arg(serial.fetch_add(1));
    // Two answers are kept apart. When the file could not be opened the rows are read through the
    // module's connection instead. When it was opened and the read failed, the result is false
    // with no second attempt, since the callback may have had rows already and would get them
    // twice.
    bool ok = false;
    bool opened = false;
    {
        // The block matters: removeDatabase needs the connection object and its queries to be
        // gone, so both are declared inside and end before it is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only: the export never makes or changes a file; and only the file the
        // module has open, not another one put in its place.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(QFile::decodeName(path));
        sqlite3 *h = db.open() ? vc::NativeSQLiteHandle(db) : nullptr;
        // One pass over the rows reads each page once: a small page cache does, where the
        // searches' large one would stay with the thread's heap after every export.
        opened = h && vc::FileId(path) == fileId && vc::PrepareSearchConnection(h, accentLike, 128).isEmpty();
        if (opened) {
            QSqlQuery q(db);
            // Lets Qt drop each row after it was read instead of keeping the whole result in
            // memory.
            q.setForwardOnly(true);
            if (q.exec(LibraryExportSQL(ALibraryId))) {
                ReadLibraryRows(q, ACallback);
                // next() returns false at the end of the rows and also on an error, so only the
                // last error tells a complete export from one that broke off.
                ok = q.lastError().type() == QSqlError::NoError;
            } else {
                Info(QStringLiteral("Library export: %1").arg(q.lastError().text()));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // What the export's connection and rows took goes back to the system, not to the
    // worker thread's heap, which would keep it for good.
    ::malloc_trim(0);
    // A file that cannot be opened for reading alone is read under the module's lock.
    return opened ? ok : LibrarySelect(ALibraryId, ACallback);
}

// --- temporary tables ---------------------------------------------------------------------

void TdmSQLite::CreateTempTable(const QString &AName)
{
    if (!vc::IsValidTempTableName(AName))
        throw EDatabaseError(QStringLiteral("Invalid temporary table name \"%1\"").arg(AName));
    // A temporary table lives as long as the connection, so a second call with the same name finds
    // it there. IF NOT EXISTS accepts that, and the DELETE that follows removes its old rows;
    // callers thus get an empty table either way.
    ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (track_id INTEGER PRIMARY KEY, fn TEXT)%2")
                .arg(AName, TableOptions()));
    ExecSQL(QStringLiteral("DELETE FROM %1").arg(AName));
}

// Adds to what the table holds, and the table must exist already. An id that is there, from this
// list or an earlier call, is ignored and keeps its first fn.
void TdmSQLite::TempTableInsert(const QString &ATable, const QList<TLibraryTrack> &AValues)
{
    if (!vc::IsValidTempTableName(ATable))
        throw EDatabaseError(QStringLiteral("Invalid temporary table name \"%1\"").arg(ATable));
    // Prepared once and run again with new values for each row, so the statement is not parsed for
    // every track.
    QSqlQuery q = Prepare((IsMySQL() ? QStringLiteral("INSERT IGNORE INTO %1 (track_id, fn) VALUES (:p0, :p1)")
                                     : QStringLiteral("INSERT OR IGNORE INTO %1 (track_id, fn) VALUES (:p0, :p1)"))
                              .arg(ATable));
    for (const TLibraryTrack &t : AValues) {
        q.bindValue(QStringLiteral(":p0"), qlonglong(t.TrackId));
        q.bindValue(QStringLiteral(":p1"), vc::TextValue(t.FN));
        Run(q);
    }
}

bool TdmSQLite::LibraryCreateTempTable(const QString &AName)
{
    // The inner method throws and takes no lock of its own, so that LibraryDeleteTracks can use it
    // inside its transaction. This wrapper is for callers outside and turns the outcome into a
    // bool.
    return Exec([&] { CreateTempTable(AName); }, QStringLiteral("LibraryCrtTmp"));
}

bool TdmSQLite::LibraryTempTableInsert(const QString &ATable, const QList<TLibraryTrack> &AValues)
{
    return Exec([&] { TempTableInsert(ATable, AValues); }, QStringLiteral("LibraryTempIns"));
}

int32_t TdmSQLite::LibraryCheckCache(const QString &ATable)
{
    int32_t count = 0;
    Exec(
        [&] {
            // Both kinds of table are accepted because either can be the source of a search. A
            // refused name is thrown as a database error inside Exec, and the count stays 0.
            if (!vc::IsValidTempTableName(ATable) && !vc::IsLibraryTableName(ATable))
                throw EDatabaseError(QStringLiteral("Invalid table name \"%1\"").arg(ATable));
            // The join is an inner one, so only tracks that have a taginfo row are counted.
            // Compared with the size of the table this shows how many still lack their tags.
            count = int32_t(ScalarInt(
                QStringLiteral("SELECT count(*) FROM %1 T, taginfo I WHERE T.track_id = I.track_id").arg(ATable), {}, 0));
        },
        QStringLiteral("LibraryCheckCache"), false);
    return count;
}

int64_t TdmSQLite::LibraryGetDuration(int32_t ALibraryId)
{
    // Negative ids stand for a temporary table or for all libraries in LibraryBuildQuery and have
    // no table of their own here.
    if (ALibraryId < 0)
        return -1;
    int64_t total = -1;
    Exec(
        [&] {
            // Adds the full cached lengths. Cue points are not taken off, so the sum can be larger
            // than the total of len2 that a search over the same library returns.
            total = ScalarInt(QStringLiteral("SELECT SUM(T.length) FROM taginfo T INNER JOIN %1 L ON "
                                             "T.track_id=L.track_id WHERE 1=1")
                                  .arg(LibraryTable(ALibraryId)),
                              {}, 0);
        },
        QStringLiteral("LibraryGetDuration"), false);
    return total;
}

// Finds the topmost folders that hold library tracks. It builds a membership test over the library
// tables, scans the paths folder by folder, and then drops folders inside other found folders.
// Without any library the result is empty.
QStringList TdmSQLite::LibraryFolders()
{
    QStringList tables;
    Exec(
        [&] {
            QSqlQuery q = OpenSQL(QStringLiteral("SELECT id FROM libraries ORDER BY id"));
            while (q.next())
                tables << LibraryTable(vc::FieldAsIntegerDef(q.value(0), -1));
        },
        QStringLiteral("LibraryFolders"), false);
    if (tables.isEmpty())
        return {};
    QStringList member;
    for (const QString &t : tables)
        member << QStringLiteral("EXISTS (SELECT 1 FROM %1 l WHERE l.track_id=t.track_id)").arg(t);
    // A skip scan over the path index: each step finds the first library track at or after
    // the bound, takes its folder and jumps past everything below that folder ("/" + 1 is
    // "0"), so a library of a million tracks costs a statement per folder, not per track.
    const QString sql = QStringLiteral("SELECT t.fn FROM tracks2 t WHERE t.fn %2 :p0 AND (%1) ORDER BY t.fn LIMIT 1")
                            .arg(member.join(QStringLiteral(" OR ")));
    // The arg call above filled %1, the lowest marker, with the membership test. %2 is what
    // remains, and it takes the operator here.
    const QString atOrAfter = sql.arg(QStringLiteral(">=")), after = sql.arg(QStringLiteral(">"));
    QStringList found;
    QString from;
    bool past = false; // the next step goes past `from` itself
    // Example with /m/a/1, /m/a/2 and /m/b/3: the empty bound finds /m/a/1, the folder is /m/a and
    // the next bound "/m/a0". That skips /m/a/2 and finds /m/b/3, and the bound "/m/b0" finds
    // nothing more. The step limit makes sure the loop ends.
    for (int step = 0; step < 200000; ++step) {
        // Reset for each step. A statement that fails ends the scan just as the last path does,
        // and the folders found until then are still worked up and returned.
        QString fn;
        bool more = false;
        // One statement at a time, so the lock is never held for the whole scan.
        if (!Exec(
                [&] {
                    QSqlQuery q = OpenSQL(past ? after : atOrAfter, {{QStringLiteral("p0"), vc::TextValue(from)}});
                    if ((more = q.next()))
                        fn = vc::FieldAsText(q.value(0));
                },
                QStringLiteral("LibraryFolders"), false) ||
            !more)
            break;
        const qsizetype slash = fn.lastIndexOf(u'/');
        if (slash <= 0) {
            // No folder of its own (a relative or root entry): step past this one path. A
            // bound made longer would not do: a collation that pads with blanks sorts
            // "a" after "a" + U+0001, and the scan would find the same path again.
            from = fn;
            past = true;
            continue;
        }
        const QString folder = fn.left(slash);
        found << folder;
        from = folder + QLatin1Char('0');
        past = false;
    }
    // Sorted, an ancestor may still follow its descendants ("/m/a/x" before "/m/y"), so
    // drop every folder that lies inside another of the list.
    const QSet<QString> all(found.cbegin(), found.cend());
    QStringList roots;
    for (const QString &f : std::as_const(found)) {
        bool inside = false;
        // Goes up through the parents of the folder: "/m/a/x" is checked as "/m/a" and then "/m",
        // and the loop stops at the leading slash. Whole names are looked up, so "/m/ab" is not
        // taken to lie inside "/m/a".
        for (qsizetype i = f.lastIndexOf(u'/'); i > 0 && !inside; i = f.lastIndexOf(u'/', i - 1))
            inside = all.contains(f.left(i));
        if (!inside)
            roots << f;
    }
    roots.sort();
    roots.removeDuplicates();
    return roots;
}

// Reads the number under Value in the [Modified] section of a small ini-style file. 0 stands for
// no known time, which covers a missing directory setting, file, entry or readable number; -1
// means the file is there but cannot be opened.
int64_t TdmSQLite::LibraryGetLastModified()
{
    QString dir;
    {
        QMutexLocker lock(&CS);
        // Copied under the lock so that the file work below does not hold it. The value is used as
        // a prefix and has to end with a slash.
        dir = FUserDir;
    }
    if (dir.isEmpty())
        return 0;
    QDir().mkpath(dir + QStringLiteral("Temp"));
    QFile f(dir + QStringLiteral("Temp/library.tmp"));
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    bool inSection = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Every header line decides anew, so a Value entry under another section is not picked
            // up. Section and key names are compared without regard to case.
            inSection = line.compare(u"[Modified]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The first matching entry decides: "value = 42" gives 42, and later ones are not looked
        // at. An equals sign at the start of the line has no key before it and is passed over.
        if (eq > 0 && line.left(eq).trimmed().compare(u"Value", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 v = line.mid(eq + 1).trimmed().toLongLong(&ok);
            return ok ? v : 0;
        }
    }
    return 0;
}

// --- the search statement -----------------------------------------------------------------

bool TdmSQLite::TagLikeEscaped() const
{
    // SQLite's LIKE replaced by the accent-insensitive one knows no wildcards inside the
    // pattern, so tags are literal there already; elsewhere "%" and "_" are escaped.
    return IsMySQL() || !FLikeInstalled;
}

QString TdmSQLite::LikeCondition(const QString &AColumn, const QString &AParam) const
{
    // With no parameter name given, the column name serves as one, as for album or genre.
    // PathColumn needs a name passed in, because its backticks and dot cannot be part of a
    // parameter.
    const QString param = AParam.isEmpty() ? AColumn : AParam;
    if (IsMySQL()) {
        if (AColumn == PathColumn) // paths are kept with a binary collation; search ignores case
            return QStringLiteral("`%1` COLLATE utf8mb4_unicode_ci LIKE CONCAT('%', :%2, '%') ESCAPE '|'")
                .arg(AColumn, param);
        return QStringLiteral("`%1` LIKE CONCAT('%', :%2, '%') ESCAPE '|'").arg(AColumn, param);
    }
    // The pattern is put together in SQL around the parameter, so the wildcards at the ends work
    // while those in the searched text were escaped by EscapeLikeValue. The escape character here
    // and the one used there must stay the same.
    return QStringLiteral("LCASE(`%1`) LIKE '%' || :%2 || '%' ESCAPE '|'").arg(AColumn, param);
}

// Returns only text with parameter names in it. The values come from the same AParams in
// LibrarySelect, so both calls must get equal parameters, or conditions and values no longer fit
// together. An empty result means a refused table name, and LibrarySelect answers that with false.
QString TdmSQLite::LibraryBuildQuery(const TLibraryBuildQueryParams &AParams)
{
    const bool mysql = IsMySQL();
    QString source;
    if (AParams.LibraryId == -1) {
        if (!vc::IsValidTempTableName(AParams.TempTableName)) {
            Report(QStringLiteral("Invalid temporary table name \"%1\" (LibraryBuildQuery)").arg(AParams.TempTableName),
                   TErrorNotificationEventType::ntError);
            return QString();
        }
        source = AParams.TempTableName;
    } else if (AParams.LibraryId == -2) {
        source = AllLibrariesPlaceholder;
    } else {
        source = LibraryTable(AParams.LibraryId);
    }

    // The playing length: cue-out or the cached length, less the cue-in. A track whose
    // points were never stored (NULL) counts as having none set.
    QString sql = QStringLiteral(
                      "SELECT L.track_id, L.fn, CASE COALESCE(T.CueOut, -1) WHEN -1 THEN   CASE COALESCE(T.CueIn, -1) "
                      "WHEN -1     THEN I.length     ELSE I.length - T.CueIn   END   ELSE   CASE COALESCE(T.CueIn, -1) "
                      "WHEN -1     THEN T.CueOut     ELSE T.CueOut - T.CueIn   END END len2 FROM %1 L LEFT JOIN "
                      "tracks2 T ON T.track_id = L.track_id LEFT JOIN taginfo I ON I.track_id = L.track_id WHERE TRUE ")
                      .arg(source);

    QStringList conds;
    // Lets a search for an artist or title reach tracks without tags through their path. For
    // "abba" an untagged "/m/ABBA - SOS.mp3" is found, while a track tagged with another artist is
    // not, even if its folder is called ABBA.
    const QString emptyTags = QStringLiteral("((`artist` = '') AND (`title` = '') AND (%1))");
    if (!AParams.Artist.isEmpty())
        conds << QStringLiteral("( %1 OR %2 )")
                     .arg(LikeCondition(QStringLiteral("artist"), QStringLiteral("artist")),
                          emptyTags.arg(LikeCondition(PathColumn, QStringLiteral("artist"))));
    if (!AParams.Title.isEmpty())
        conds << QStringLiteral("( %1 OR %2 )")
                     .arg(LikeCondition(QStringLiteral("title"), QStringLiteral("title")),
                          emptyTags.arg(LikeCondition(PathColumn, QStringLiteral("title"))));
    if (!AParams.ArtistTitle.isEmpty()) {
        const QString p = QStringLiteral("artisttitle");
        conds << QStringLiteral("( %1 OR %2 OR %3 )")
                     .arg(LikeCondition(QStringLiteral("title"), p), LikeCondition(QStringLiteral("artist"), p),
                          emptyTags.arg(LikeCondition(PathColumn, p)));
    }
    // Differs from the block above in the last term: here the path counts for tagged tracks too.
    // One parameter serves the three places, so the value is given once.
    if (!AParams.ArtistTitleFilename.isEmpty()) {
        const QString p = QStringLiteral("artisttitlefilename");
        conds << QStringLiteral("( %1 OR %2 OR %3 )")
                     .arg(LikeCondition(QStringLiteral("title"), p), LikeCondition(QStringLiteral("artist"), p),
                          LikeCondition(PathColumn, p));
    }
    if (AParams.Enabled)
        conds << QStringLiteral("COALESCE(`disablesong`, 0) = 0"); // no stored value: not disabled
    // Each column name is used as the parameter name as well, so it must also be known to
    // SearchedText.
    const std::pair<const QString *, const char *> plain[] = {{&AParams.Album, "album"},
                                                              {&AParams.Year, "year"},
                                                              {&AParams.Genre, "genre"},
                                                              {&AParams.Comment, "comment"},
                                                              {&AParams.Language, "language"}};
    for (const auto &[value, column] : plain)
        if (!value->isEmpty())
            conds << LikeCondition(QLatin1String(column));
    if (!AParams.BPM.isEmpty()) {
        bool ok = false;
        const int bpm = AParams.BPM.trimmed().toInt(&ok);
        // The number goes into the text as a converted integer and never as the typed text. Input
        // that is no number becomes -2 and keeps the condition in place; leaving it out would
        // widen the search to all tempos.
        conds << QStringLiteral("`bpm` = %1").arg(ok ? bpm : -2);
    }
    if (!AParams.Filename.isEmpty())
        conds << LikeCondition(PathColumn, QStringLiteral("fn"));
    if (!AParams.Duration.isEmpty()) {
        // Lengths are in milliseconds while the input is in seconds: "3:25" gives 205 and the
        // range 205000 to 206000, with both ends included. The conversion to 64 bits comes before
        // the multiplication, which would overflow an int from about 2.1 million seconds on.
        const qint64 low = qint64(vc::ParseSeconds(AParams.Duration)) * 1000;
        conds << QStringLiteral("`length` BETWEEN %1 AND %2").arg(low).arg(low + 1000);
    }
    if (!AParams.Intro.isEmpty()) {
        const qint64 low = qint64(vc::ParseSeconds(AParams.Intro)) * 1000;
        conds << QStringLiteral("`intro` BETWEEN %1 AND %2").arg(low).arg(low + 1000);
    }

    // A tag matches whole, between the TAB characters around every tag of the list.
    // A track without a tag list holds none of the excluded tags.
    const QString tagsColumn = mysql ? QStringLiteral("CONCAT(CHAR(9), COALESCE(T.tagslist, ''), CHAR(9))")
                                     : QStringLiteral("CHAR(9) || COALESCE(T.tagslist, '') || CHAR(9)");
    const QString escape = TagLikeEscaped() ? QStringLiteral(" ESCAPE '|'") : QString();
    // The stored list "Rock", TAB, "Pop Rock" gets a TAB at both ends as well. The pattern for
    // "Rock" asks for a TAB on either side and matches the first tag; the pattern for "Pop"
    // matches nothing, as a blank follows it there.
    auto tagPattern = [&](const QString &AParam) {
        return mysql ? QStringLiteral("CONCAT('%', CHAR(9), :%1, CHAR(9), '%')").arg(AParam)
                     : QStringLiteral("'%' || CHAR(9) || :%1 || CHAR(9) || '%'").arg(AParam);
    };
    if (!AParams.TagsString.trimmed().isEmpty()) {
        // The number in the parameter name is the position in this split. LibrarySelect splits the
        // same string at the same character, so tag_include_1 is the second tag in both places.
        // Conditions are joined with AND, so a track needs all of the tags.
        const QStringList tags = AParams.TagsString.split(u'\t');
        for (int i = 0; i < tags.size(); ++i)
            conds << QStringLiteral("%1 LIKE %2%3").arg(tagsColumn, tagPattern(QStringLiteral("tag_include_%1").arg(i)), escape);
    }
    if (!AParams.ExcludeTagsString.trimmed().isEmpty()) {
        const QStringList tags = AParams.ExcludeTagsString.split(u'\t');
        for (int i = 0; i < tags.size(); ++i)
            conds << QStringLiteral("%1 NOT LIKE %2%3").arg(tagsColumn, tagPattern(QStringLiteral("tag_exclude_%1").arg(i)), escape);
    }
    // The statement so far ends in WHERE TRUE, so each condition can be added in the same way and
    // a search without criteria is still valid.
    for (const QString &c : conds)
        sql += QStringLiteral(" AND ") + c;
    sql += SearchIndexClause(AParams);

    // UNION drops equal rows, so a track that is in two libraries under the same path is listed
    // once. With different paths it appears once for each path.
    if (AParams.LibraryId == -2) {
        QList<TLibraryListItem> libs;
        LibraryGetList(libs);
        QStringList parts;
        for (const TLibraryListItem &l : libs)
            parts << QStringLiteral("SELECT track_id, fn FROM %1 ").arg(LibraryTable(l.Id));
        sql.replace(AllLibrariesPlaceholder, QStringLiteral(" (") + parts.join(QStringLiteral(" UNION ")) + QStringLiteral(") "));
    }
    return sql;
}

QString TdmSQLite::LibraryOrderBy(const QStringList &ASortKeys, bool ADescending)
{
    // Column names cannot be bound, so only these exact spellings get into the statement. The path
    // is listed with its table because the statement has two columns called fn.
    static const QStringList keys = {QStringLiteral("artist"),     QStringLiteral("title"),
                                     QStringLiteral("len2"),       QStringLiteral("`T`.`fn`"),
                                     QStringLiteral("playcount"),  QStringLiteral("lastplayed"),
                                     QStringLiteral("year"),       QStringLiteral("genre"),
                                     QStringLiteral("album"),      QStringLiteral("comment"),
                                     QStringLiteral("intro"),      QStringLiteral("outro"),
                                     QStringLiteral("bpm"),        QStringLiteral("dateadded"),
                                     QStringLiteral("tagslist"),   QStringLiteral("language"),
                                     QStringLiteral("startdate"),  QStringLiteral("enddate"),
                                     QStringLiteral("level"),      QStringLiteral("disablesong"),
                                     QStringLiteral("hookin"),     QStringLiteral("hookout"),
                                     QStringLiteral("voiceins"),   QStringLiteral("rating"),
                                     QStringLiteral("field1"),     QStringLiteral("field2"),
                                     QStringLiteral("field3"),     QStringLiteral("field4"),
                                     QStringLiteral("field5"),     QStringLiteral("gender"),
                                     QStringLiteral("publisher"),  QStringLiteral("albumartist"),
                                     QStringLiteral("composer"),   QStringLiteral("copyright"),
                                     QStringLiteral("lyrics"),     QStringLiteral("tracknumber")};
    if (ASortKeys.isEmpty())
        return QString();
    // One unknown key gives up the whole order and not just that key; the caller gets an empty
    // string and the error is reported.
    for (const QString &k : ASortKeys)
        if (!keys.contains(k)) {
            Report(QStringLiteral("Invalid sort column \"%1\" (LibraryOrderBy)").arg(k), TErrorNotificationEventType::ntError);
            return QString();
        }
    // Every term sorts the same way: "artist, title" descending is by artist descending.
    const QString suffix = (IsMySQL() ? QStringLiteral(" ") : QStringLiteral(" COLLATE NOCASEACC "))
                           + (ADescending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    QStringList terms;
    for (const QString &k : ASortKeys)
        // The track number is text in the tags; it sorts as a number (2 before 10).
        terms << (k == u"tracknumber" ? (IsMySQL() ? QStringLiteral("CAST(tracknumber AS SIGNED)")
                                                   : QStringLiteral("CAST(tracknumber AS INTEGER)"))
                                      : k)
                     + suffix;
    // For artist and tracknumber, descending, on SQLite this gives "ORDER BY artist COLLATE
    // NOCASEACC DESC, CAST(tracknumber AS INTEGER) COLLATE NOCASEACC DESC".
    return QStringLiteral("ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool TdmSQLite::LibrarySelect(const QString &AQuery, QList<TLibraryTrack> &AList,
                              const TLibraryBuildQueryParams &AParams, int64_t &ATotalLen)
{
    // After a failure AList is empty and ATotalLen is as the caller passed it, so the total may be
    // used only when the result is true.
    AList.clear();
    if (AQuery.isEmpty())
        return false;
    const QString query = UsableSearchQuery(AQuery, AParams);
    QList<TLibraryTrack> list;
    int64_t total = 0;
    // Has to split exactly as LibraryBuildQuery does, since the tag parameters are numbered by
    // position.
    const QStringList includeTags = AParams.TagsString.split(u'\t');
    const QStringList excludeTags = AParams.ExcludeTagsString.split(u'\t');
    const bool escapeTags = TagLikeEscaped();
    auto tagValue = [&](const QStringList &ATags, const QString &ANumber) -> QVariant {
        bool okNum = false;
        const int i = ANumber.toInt(&okNum);
        if (!okNum || i < 0 || i >= ATags.size())
            return QVariant(); // unbound: NULL, matches nothing
        return vc::TextValue(escapeTags ? EscapeLikeTag(ATags[i]) : ATags[i]);
    };
    // Worked out once, on the module's thread, where first needed: every statement of the
    // search narrows by the same trigrams.
    std::optional<TIndexMatch> indexMatchFound;
    auto indexMatch = [&]() -> const TIndexMatch & {
        if (!indexMatchFound)
            indexMatchFound = NarrowSearchIndexMatch(AParams);
        return *indexMatchFound;
    };
    // The value of the statement's parameter of that name; NULL for names it does not know.
    auto paramValue = [&](const QString &AName) {
        // SearchedText knows lower case names only, so the name is lowered before any comparison.
        const QString n = AName.toLower();
        QVariant v;
        const QString *text = SearchedText(AParams, n);
        // The plain names come first, then the prefixed ones by cutting the prefix off.
        // "search_short_title" without its first 7 characters is "short_title", which is no text,
        // so the next branch cuts 13 and finds "title". The numbers are the lengths of the
        // prefixes and must change with them.
        if (text) {
            v = vc::EscapeLikeValue(*text);
        } else if (n.startsWith(u"search_")) {
            // the index's values; a text lowered as the search's own pattern is
            if ((text = SearchedText(AParams, n.mid(7))))
                v = text->toLower();
            else if (n.startsWith(u"search_short_") && (text = SearchedText(AParams, n.mid(13))))
                v = vc::FoldAccentsAndCase(*text);
            else if (n.startsWith(u"search_accent_") && (text = SearchedText(AParams, n.mid(14))))
                v = vc::SearchIndexAccent(*text);
            else if (n == u"search_index")
                v = indexMatch().Match;
            else if (n.startsWith(u"search_tag_"))
                v = vc::SearchIndexTag(AParams, n.mid(11).toInt(), IsMySQL());
        } else if (n.startsWith(u"tag_include_")) {
            v = tagValue(includeTags, n.mid(12));
        } else if (n.startsWith(u"tag_exclude_")) {
            v = tagValue(excludeTags, n.mid(12));
        }
        // Text takes the same way through TextValue as the paths written to the tables. A value
        // that was never set is no string and stays NULL.
        if (v.typeId() == QMetaType::QString)
            v = vc::TextValue(v.toString());
        return v;
    };
    {
        // Held for this attempt only; the block ends before Exec is called for the other ways to
        // read.
        QMutexLocker lock(&CS);
        FLastSearchParts = 0;
        // A long answer by tags alone: read in parts at once where it can be.
        if (ReadTagRowsInParts(query, AParams, paramValue, list, total)) {
            AList = list;
            ATotalLen = total;
            return true;
        }
    }
    // Several ways to the same answer are tried, the cheapest first, and the last one runs the
    // full statement. Each writes to the shared list and total, so a way that gives up must clear
    // both before the next begins, or its rows would be listed and counted twice.
    const bool ok = Exec(
        [&] {
            if (!IsMySQL()) {
                // The first page of a sorted search: walked in order where it can be.
                const TOrderedPage walk = OrderedPageQuery(
                    query, AParams,
                    query.contains(QStringLiteral(":search_index")) || query.contains(QStringLiteral(":search_short_"))
                            || query.contains(QStringLiteral(":search_accent_"))
                        ? indexMatch().Share
                        : -1);
                bool walkable = !walk.Probe.isEmpty();
                // A trial run that serves only to count candidates. Walking in sort order pays
                // when matches are frequent; with no more than SortRows of them the walk is
                // skipped and the candidates are sorted instead. The rows read here are thrown
                // away.
                if (sqlite3_stmt *c = walkable && !walk.Candidates.isEmpty() ? SearchStatement(walk.Candidates) : nullptr) {
                    vc::RunSQLiteSearch(c, walk.Candidates, paramValue, list, total);
                    walkable = list.size() > walk.SortRows;
                    list.clear();
                    total = 0;
                }
                if (sqlite3_stmt *st = walkable ? SearchStatement(walk.Probe) : nullptr) {
                    vc::RunSQLiteSearch(st, walk.Probe, paramValue, list, total);
                    // The rest of the walk only where the probe's share of the answer
                    // promises the page within it; it goes on from where the probe ended.
                    const qsizetype found = list.size();
                    // found * Scale estimates what the full walk would give, and it must reach
                    // three quarters of the page. With a page of 100 and a scale of 8, 10 rows
                    // promise 80 and the walk goes on (320 >= 300); 9 rows do not (288).
                    if (found < walk.Page && !walk.Rest.isEmpty()
                        && found * walk.Scale * 4 >= qsizetype(walk.Page) * 3) {
                        // Asks only for the rows still missing, which are appended after those of
                        // the probe, so the order holds and the page is not overrun.
                        const QString rest = walk.Rest + QStringLiteral(" LIMIT %1").arg(walk.Page - found);
                        if (sqlite3_stmt *more = SearchStatement(rest))
                            vc::RunSQLiteSearch(more, rest, paramValue, list, total);
                    }
                    if (list.size() == walk.Page)
                        return;
                    // Fewer there than the page: the whole answer is sorted.
                    list.clear();
                    total = 0;
                }
                // The candidates in the kept order: first the first SortRows of them alone
                // (the sorter keeps no more), and all of them only where those do not fill
                // the page; the rows found among the first stay, as they come first in either.
                qsizetype tested = 0;
                list.clear();
                total = 0;
                for (const bool whole : {false, true}) {
                    // Without a statement for sorted ids this way is not open, and the code goes
                    // on to the full statement below.
                    if (walk.SortedIds.isEmpty())
                        break;
                    const QString sorted =
                        whole ? walk.SortedIds : walk.SortedIds + QStringLiteral(" LIMIT %1").arg(walk.SortRows);
                    QList<TLibraryTrack> ids;
                    // This pass fetches ids, not answer rows, so its playing time must not get
                    // into the total.
                    int64_t unused = 0;
                    sqlite3_stmt *st = SearchStatement(sorted);
                    if (!st)
                        break;
                    vc::RunSQLiteSearch(st, sorted, paramValue, ids, unused);
                    // The first page's worth of the sorted candidates, then, where they did
                    // not fill it (a thin answer), all the rest at once.
                    qsizetype run = 0;
                    bool read = true;
                    // The second round reads the ids from the start again, so it begins at tested.
                    // With a page of 100 and SortRows 500, the first round takes ids 0 to 99 and
                    // then 100 to 499. If the page is still short and the second round has 3000
                    // ids, it takes 500 to 599 and then 600 to 2999.
                    for (qsizetype at = tested; read && at < ids.size() && list.size() < walk.Page; at += run) {
                        run = at == tested ? std::min<qsizetype>(ids.size() - at, walk.Page) : ids.size() - at;
                        QStringList some;
                        some.reserve(run);
                        for (qsizetype i = at; i < at + run; ++i)
                            some << QString::number(ids[i].TrackId);
                        // The ids are 64-bit integers written as digits, so they can stand in the
                        // text. Each part is sorted by itself, and since the parts follow the
                        // order of the ids, the joined rows are in order too.
                        const QString rows = walk.SortedRows
                                             + QStringLiteral(" AND K.track_id IN (%1)").arg(some.join(u','))
                                             + walk.SortedOrder
                                             + QStringLiteral(" LIMIT %1").arg(walk.Page - list.size());
                        if (sqlite3_stmt *part = SearchStatement(rows))
                            vc::RunSQLiteSearch(part, rows, paramValue, list, total);
                        else
                            read = false;
                    }
                    if (!read)
                        break;
                    // Fewer ids than the limit means the first round has already seen every
                    // candidate, so a short page is the true answer. With 120 ids at a limit of
                    // 500 a second round would test nothing new.
                    if (list.size() == walk.Page || whole || ids.size() < walk.SortRows)
                        return;
                    tested = ids.size();
                }
                // Reached when a statement was not available, perhaps after some rows were read.
                // They are dropped because the statements below deliver the answer from the start.
                list.clear();
                total = 0;
            }
            // The first page of a sorted search on the server: walked in its kept order where
            // the text is common.
            if (IsMySQL() && ReadMySQLOrderedPage(query, AParams, paramValue, list, total))
                return;
            // Where a narrower statement for tags exists it replaces the full one, but only for
            // the direct SQLite read. The fallback through Qt below prepares the original query.
            const QString byTags = IsMySQL() ? QString() : TagRowsQuery(query, AParams);
            const QString &plain = byTags.isEmpty() ? query : byTags;
            if (sqlite3_stmt *st = IsMySQL() ? nullptr : SearchStatement(plain)) {
                // Read straight from SQLite: a search can list a large part of the library.
                vc::RunSQLiteSearch(st, plain, paramValue, list, total);
                return;
            }
            QSqlQuery q = Prepare(query);
            // Each name is bound once, however often the statement repeats it. Names come from the
            // statement itself, so parameters added after LibraryBuildQuery are covered too.
            for (const QString &name : vc::PlaceholderNames(query))
                q.bindValue(u':' + name, paramValue(name));
            Run(q);
            // Columns are read by position: track id, path and playing length, as
            // LibraryBuildQuery selects them. Changing the order there changes the meaning here.
            while (q.next())
                vc::AddSearchRow(list, total, q.value(0), q.value(1), q.value(2));
        },
        QStringLiteral("LibrarySelect/Q"), false);
    if (!ok)
        return false;
    AList = list;
    ATotalLen = total;
    return true;
}
