// Per-track parameters (tracks2) and the tag and length cache (taginfo).
// Paths are stored and looked up exactly as given: file names on this system are
// case-sensitive, so "Song.mp3" and "song.mp3" are two tracks.
#include "data/db_internal.h"

#include <QHash>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <sqlite3.h>

namespace {

// Half a millisecond as a fraction of a day: two times closer than this are the same.
constexpr double SameFileTime = 0.5 / 86400000.0;

QString P(int N) { return QStringLiteral("p%1").arg(N); }

// A row of tracks2 into the record; false when its parameters are not valid. AField reads a
// column of the row by name.
template <class TField>
bool ParamsFromRow(const TField &F, TPlaylistEntry &e)
{
    // The test comes before the first assignment, so a row marked by DelTrackParams leaves the
    // record as it was.
    if (vc::FieldAsIntegerDef(F("valid"), 0) != 1)
        return false;
    e.TrackId = F("track_id").toLongLong();
    e.BPM = vc::FieldAsText(F("bpm"));
    e.Rating = vc::FieldAsIntegerDef(F("rating"), 0);
    e.Gender = vc::FieldAsIntegerDef(F("gender"), 0);
    e.Language = vc::FieldAsText(F("language"));
    e.DateLastPlayed = vc::FieldAsText(F("lastplayed"));
    e.PlayCount = vc::FieldAsIntegerDef(F("playcount"), 0);
    // Positions default to -1 and counts to 0. A column the query did not select arrives as an
    // empty QVariant, and its default then replaces what the record held. A record read with the
    // short column list of GetTrackRecords is therefore not fit to be stored back with
    // SetTrackParams.
    e.Intro = vc::FieldAsIntegerDef(F("intro"), -1);
    e.Outro = vc::FieldAsIntegerDef(F("outro"), -1);
    e.CueIn = vc::FieldAsIntegerDef(F("cuein"), -1);
    e.CueOut = vc::FieldAsIntegerDef(F("cueout"), -1);
    e.FadeIn = vc::FieldAsIntegerDef(F("fadein"), -1);
    e.FadeOut = vc::FieldAsIntegerDef(F("fadeout"), -1);
    e.MixPoint = vc::FieldAsIntegerDef(F("mixpoint"), -1);
    e.HookIn = vc::FieldAsIntegerDef(F("hookin"), -1);
    e.HookOut = vc::FieldAsIntegerDef(F("hookout"), -1);
    e.Level = vc::FieldAsFloatDef(F("level"), 0);
    e.Identifier = vc::FieldAsText(F("identifier"));
    e.DisableSong = vc::FieldAsIntegerDef(F("disablesong"), 0) != 0;
    e.StartDate = vc::FieldAsText(F("startdate"));
    e.EndDate = vc::FieldAsText(F("enddate"));
    e.VcField[0] = vc::FieldAsText(F("field1"));
    e.VcField[1] = vc::FieldAsText(F("field2"));
    e.VcField[2] = vc::FieldAsText(F("field3"));
    e.VcField[3] = vc::FieldAsText(F("field4"));
    e.VcField[4] = vc::FieldAsText(F("field5"));
    e.VoiceIns = vc::FieldAsIntegerDef(F("voiceins"), -1);
    e.VoiceInsParams = vc::FieldAsText(F("voiceinsparams"));
    e.DateAdded = vc::FieldAsText(F("dateadded"));
    e.TagsList = vc::FieldAsText(F("tagslist"));
    e.LastPlayedHistory = vc::FieldAsText(F("lastplayedhistory"));
    e.MixStart = vc::FieldAsIntegerDef(F("mixstart"), -1);
    return true;
}

// A row of taginfo into the record, each part only when it is still fresh: AFileTime is the
// file's time now (0 when it is gone), unused when ASkipValidation.
template <class TField>
TCacheItem CacheFromRow(const TField &F, bool ASkipValidation, double AFileTime, TPlaylistEntry &T)
{
    TCacheItem result;
    // Any change of the file's time makes the row stale, also a time before the one stored
    // (a file restored from a backup) and a missing file.
    auto fresh = [&](double AStored) {
        // Times are in days: the limit is about 5.8e-12, while a file written one second later
        // differs by about 1.2e-5, so its row is stale.
        return ASkipValidation || (AFileTime != 0 && std::fabs(AFileTime - AStored) < SameFileTime);
    };
    // CacheSet creates a row with just its track_id and fills one part at a time. The NULL test on
    // title tells that no tags were stored yet, also when ASkipValidation accepts every time.
    if (fresh(vc::FieldAsFloatDef(F("modified_tag"), 0)) && !F("title").isNull()) {
        T.Title = vc::FieldAsText(F("title"));
        T.Artist = vc::FieldAsText(F("artist"));
        T.Album = vc::FieldAsText(F("album"));
        T.Year = vc::FieldAsText(F("year"));
        T.Comment = vc::FieldAsText(F("comment"));
        T.Genre = vc::FieldAsText(F("genre"));
        T.ReplayGain_T = vc::FieldAsText(F("replaygain_t"));
        T.ReplayGain_A = vc::FieldAsText(F("replaygain_a"));
        T.Publisher = vc::FieldAsText(F("publisher"));
        T.AlbumArtist = vc::FieldAsText(F("albumartist"));
        T.Composer = vc::FieldAsText(F("composer"));
        T.Copyright = vc::FieldAsText(F("copyright"));
        T.TrackNumber = vc::FieldAsText(F("tracknumber"));
        T.Lyrics = vc::FieldAsText(F("lyrics"));
        result |= TCacheMember::crTag;
    }
    if (fresh(vc::FieldAsFloatDef(F("modified_len"), 0)) && !F("length").isNull()) {
        T.Duration = vc::FieldAsIntegerDef(F("length"), 0);
        // A stored 0 reaches the record but is not reported, so callers have to go by the flag and
        // not by Duration.
        if (T.Duration > 0)
            result |= TCacheMember::crLength;
    }
    return result;
}

// A row's column numbers by name, each name looked up once a query (the names are the
// callers' literals). The reads of a row ask in the same order every row, so the next
// name is tried first.
class TColumnsByName
{
public:
    template <typename TFind> int Column(const char *AName, const TFind &AFind) const
    {
        // Pointers are compared, not letters. The same name at another address gets an entry of
        // its own with the same column, so the answer stays right. The literals must outlive this
        // object, as it stores only their pointers.
        if (FNext < FAt.size() && FAt[FNext].first == AName)
            return FAt[FNext++].second;
        for (size_t i = 0; i < FAt.size(); ++i)
            if (FAt[i].first == AName) {
                // With names a, b and c, the first row appends all three and leaves FNext at 3.
                // The next row finds a by this scan and sets FNext to 1, after which b and c are
                // hit at once.
                FNext = i + 1;
                return FAt[i].second;
            }
        // A missing column is kept too, as -1, so it is not searched for again on every row.
        FAt.emplace_back(AName, AFind(AName));
        FNext = FAt.size();
        return FAt.back().second;
    }

private:
    mutable std::vector<std::pair<const char *, int>> FAt;
    mutable size_t FNext = 0;
};

// Reads the columns of a query's current row by name.
struct TRowFields
{
    // The query and its record must outlive this object. The record serves for column names only;
    // values come from the query's current row.
    const QSqlQuery &Q;
    const QSqlRecord &R;
    TColumnsByName At = {};
    QVariant operator()(const char *AName) const
    {
        // A name that occurs twice gives its first column: with "T.*, I.*", track_id is the one of
        // tracks2. TNativeFields searches in the same order.
        const int c = At.Column(AName, [this](const char *N) { return R.indexOf(QLatin1String(N)); });
        return c < 0 ? QVariant() : Q.value(c); // a column the query left out
    }
};

// The same over a native SQLite statement, each value as the Qt driver makes it; the rows
// of a large read cost a third of their time through QSqlQuery.
struct TNativeFields
{
    // Borrowed: the statement is neither reset nor finalized here.
    sqlite3_stmt *S;
    TColumnsByName At = {};
    QVariant operator()(const char *AName) const
    {
        const int c = At.Column(AName, [this](const char *N) {
            for (int k = 0; k < sqlite3_column_count(S); ++k)
                if (qstricmp(sqlite3_column_name(S, k), N) == 0)
                    return k;
            return -1;
        });
        return c < 0 ? QVariant() : vc::ColumnValue(S, c);
    }
};

} // namespace

// Returns the id of a file name, or -1 when it has none. It opens no transaction and catches no
// error itself, so callers run it inside Exec or under a TDbTransaction with a catch block.
int64_t TdmSQLite::LookupTrackId(const QString &AFN, bool ACreate)
{
    const int64_t id = ScalarInt(QStringLiteral("SELECT track_id FROM tracks2 WHERE fn=:p"),
                                 {{QStringLiteral("p"), vc::TextValue(AFN)}}, -1, true);
    if (id != -1 || !ACreate)
        return id;
    // The insert passes over a row that is already there, as another connection may have added the
    // name since the SELECT. The second look-up returns the id of whichever insert won, and passes
    // false so that it ends there.
    ExecKept((IsMySQL() ? QStringLiteral("INSERT IGNORE ") : QStringLiteral("INSERT OR IGNORE "))
                 + QStringLiteral("INTO tracks2 (fn) VALUES (:p0)"),
             {{QStringLiteral("p0"), vc::TextValue(AFN)}});
    return LookupTrackId(AFN, false);
}

int64_t TdmSQLite::GetTrackId(const QString &AFN, bool ACreateIfNotExists)
{
    int64_t id = -1;
    // A failed query gives -1 just like a missing row. The last argument is true only when a row
    // may be inserted; the plain reads below pass false.
    if (!Exec([&] { id = LookupTrackId(AFN, ACreateIfNotExists); }, QStringLiteral("GetTrackId"),
              ACreateIfNotExists))
        return -1;
    return id;
}

QString TdmSQLite::GetTrackFN(int64_t AId)
{
    QString fn;
    Exec(
        [&] {
            QSqlQuery &q = OpenKept(QStringLiteral("SELECT fn FROM tracks2 WHERE track_id=:p"),
                                    {{QStringLiteral("p"), qlonglong(AId)}});
            const TKeptUse use{q};
            if (q.next())
                fn = vc::FieldAsText(q.value(0));
        },
        QStringLiteral("GetTrackFN"), false);
    return fn;
}

// The result tells whether the query ran, AValid whether parameters were found. True with AValid
// false means that there is no row or that it is marked invalid.
bool TdmSQLite::GetTrackParams(int64_t ATrackId, TPlaylistEntry &T, bool &AValid)
{
    AValid = false;
    bool valid = false;
    // The row is read into a copy that replaces T only on success, so a failure halfway leaves T
    // whole. Starting from T keeps the fields that tracks2 does not fill, such as Title.
    TPlaylistEntry e = T;
    const bool ran = Exec(
        [&] {
            QSqlQuery &q = OpenKept(QStringLiteral("SELECT * FROM tracks2 WHERE track_id=:p"),
                                    {{QStringLiteral("p"), qlonglong(ATrackId)}});
            const TKeptUse use{q};
            if (!q.next())
                return;
            const QSqlRecord r = q.record();
            valid = ParamsFromRow(TRowFields{q, r}, e);
        },
        QStringLiteral("GetTrackParams"), false);
    if (ran && valid) {
        T = e;
        AValid = true;
    }
    return ran;
}

// Updates an existing row and never creates one, so the id has to exist already, for example from
// GetTrackId with creation on. Every parameter is overwritten, so T must be complete; valid=1 also
// brings back a row that DelTrackParams had marked.
bool TdmSQLite::SetTrackParams(int64_t ATrackId, const TPlaylistEntry &T)
{
    if (ATrackId == -1)
        return false;
    int rows = 0;
    const bool ran = Exec(
        [&] {
            QSqlQuery &q = Kept(QStringLiteral(
                "UPDATE tracks2 SET valid=1, bpm=:p1, rating=:p2, gender=:p3, language=:p4, lastplayed=:p5, "
                "playcount=:p6, intro=:p7, outro=:p8, cuein=:p9, cueout=:p10, fadein=:p11, fadeout=:p12, "
                "mixpoint=:p13, hookin=:p14, hookout=:p15, level=:p16, identifier=:p17, disablesong=:p18, "
                "startdate=:p19, enddate=:p20, field1=:p21, field2=:p22, field3=:p23, field4=:p24, "
                "field5=:p25, voiceins=:p26, voiceinsparams=:p27, dateadded=:p28, tagslist=:p29, "
                "lastplayedhistory=:p30, mixstart=:p31  WHERE track_id=:p0"));
            auto B = [&](int N, const QVariant &V) { q.bindValue(u':' + P(N), V); };
            B(0, qlonglong(ATrackId));
            B(1, vc::TextValue(T.BPM));
            B(2, T.Rating);
            B(3, T.Gender);
            B(4, vc::TextValue(T.Language));
            B(5, vc::TextValue(T.DateLastPlayed));
            B(6, T.PlayCount);
            B(7, T.Intro);
            B(8, T.Outro);
            B(9, T.CueIn);
            B(10, T.CueOut);
            B(11, T.FadeIn);
            B(12, T.FadeOut);
            B(13, T.MixPoint);
            B(14, T.HookIn);
            B(15, T.HookOut);
            B(16, T.Level);
            B(17, vc::TextValue(T.Identifier));
            B(18, T.DisableSong ? 1 : 0);
            B(19, vc::TextValue(T.StartDate));
            B(20, vc::TextValue(T.EndDate));
            // VcField[0] to VcField[4] go to :p21 to :p25, the columns field1 to field5.
            for (int i = 0; i < 5; ++i)
                B(21 + i, vc::TextValue(T.VcField[size_t(i)]));
            B(26, T.VoiceIns);
            B(27, vc::TextValue(T.VoiceInsParams));
            B(28, vc::TextValue(T.DateAdded));
            B(29, vc::TextValue(T.TagsList));
            B(30, vc::TextValue(T.LastPlayedHistory));
            B(31, T.MixStart);
            Run(q);
            const TKeptUse use{q};
            rows = q.numRowsAffected();
        },
        QStringLiteral("SetTrackParams"));
    // An id without a row is no SQL error but changes 0 rows, which counts as failure here.
    return ran && rows == 1;
}

// Only the mark is cleared. The row and its track_id stay, so library tables and taginfo that
// refer to the id still match, and SetTrackParams can fill the row again. A name without a row
// also gives true, since the UPDATE itself succeeds.
bool TdmSQLite::DelTrackParams(const QString &FN)
{
    return Exec([&] { ExecSQL(QStringLiteral("UPDATE tracks2 SET valid=0 WHERE fn=:p"), {{QStringLiteral("p"), vc::TextValue(FN)}}); },
                QStringLiteral("DelTrackParams"));
}

// The track keeps its id, so its parameters and its taginfo row follow it to the new name.
void TdmSQLite::RenameTrack(const QString &FN, const QString &NewFN)
{
    if (!FPingResult)
        return;
    const int64_t id = GetTrackId(FN, false);
    if (id == -1)
        return;
    QList<TLibraryListItem> libs;
    LibraryGetList(libs);
    Exec(
        [&] {
            ExecSQL(QStringLiteral("UPDATE tracks2 SET fn=:p1 WHERE track_id=:p2"),
                    {{QStringLiteral("p1"), vc::TextValue(NewFN)}, {QStringLiteral("p2"), qlonglong(id)}});
            // Each library table holds its own copy of the file name. The library's Id is part of
            // a table name, which SQL cannot bind, so it goes into the text while the values are
            // bound.
            for (const TLibraryListItem &l : libs)
                ExecSQL(QStringLiteral("UPDATE library_%1 SET fn=:p1 WHERE track_id=:p2").arg(l.Id),
                        {{QStringLiteral("p1"), vc::TextValue(NewFN)}, {QStringLiteral("p2"), qlonglong(id)}});
        },
        QStringLiteral("RenameTrack"));
}

// Copies the parameters only, play count and dates included, and overwrites those NewFN already
// had. The tag cache is not copied.
void TdmSQLite::CopyTrack(const QString &FN, const QString &NewFN)
{
    const int64_t id = GetTrackId(FN, false);
    if (id == -1)
        return;
    TPlaylistEntry T;
    bool valid = false;
    // Returning before the new id is made means that a source without valid parameters leaves no
    // empty row for NewFN.
    if (!GetTrackParams(id, T, valid) || !valid)
        return;
    const int64_t newId = GetTrackId(NewFN, true);
    if (newId != -1)
        SetTrackParams(newId, T);
}

// The flags returned tell which parts of T were filled. No flag can mean no row, a stale row, a
// busy module or a reported error; the result does not tell these apart.
TCacheItem TdmSQLite::CacheGet(const QString &FN, int64_t TrackID, TPlaylistEntry &T)
{
    TCacheItem result;
    if (!FPingResult)
        return result;
    // Never wait: the caller reads the file itself when the module is busy.
    if (!CS.tryLock())
        return result;
    // Declared before the transaction and so destroyed after it: the transaction ends while the
    // lock is still held, on early returns and exceptions as well.
    const auto unlock = qScopeGuard([this] { CS.unlock(); });
    if (!IsOpen())
        return result;
    try {
        TDbTransaction tr(*this, false);
        int64_t id = TrackID;
        if (id == -1)
            id = LookupTrackId(FN, false);
        if (id == -1)
            return result;
        QSqlQuery &q = OpenKept(QStringLiteral("SELECT * FROM taginfo WHERE track_id=:p0"),
                                {{QStringLiteral("p0"), qlonglong(id)}});
        const TKeptUse use{q};
        if (!q.next())
            return result;
        const QSqlRecord r = q.record();
        double fileTime = 0;
        // The file's time costs a disk access, so it is read only when it will be compared. With
        // an id but no name, the name stored in tracks2 is used.
        if (!FSkipCacheValidation)
            fileTime = vc::FileDateTime(FN.isEmpty() ? GetTrackFN(id) : FN);
        result = CacheFromRow(TRowFields{q, r}, FSkipCacheValidation, fileTime, T);
        // An unfinished SELECT would keep SQLite's read lock beyond the Commit.
        q.finish();
        tr.Commit();
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("CacheGet"), E);
    }
    return result;
}

// Fills the records by TrackId in blocks of 200. 450 records take up to three queries, for 0 to
// 199, 200 to 399 and 400 to 449, the last with at least 150 filler places. A failed block ends
// the loop with false; records of earlier blocks keep what they got.
bool TdmSQLite::GetTrackRecords(std::vector<TTrackRecord> &ARecords, bool ARuleFields)
{
    // One statement of Chunk places, kept prepared; places beyond the ids hold -1, which no
    // track has.
    constexpr int Chunk = 200;
    static const auto SQL = [](const char *AColumns) {
        QString marks;
        for (int i = 0; i < Chunk; ++i)
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        // Both tables have a track_id, and a look-up by name gives the first. The alias makes the
        // joined one readable: it is NULL for a track without a taginfo row, which the LEFT JOIN
        // still returns with its parameters.
        return QStringLiteral("SELECT %1, I.track_id AS cache_id FROM tracks2 T "
                              "LEFT JOIN taginfo I ON I.track_id=T.track_id WHERE T.track_id IN (%2)")
            .arg(QLatin1String(AColumns), marks);
    };
    // every column ParamsFromRow and CacheFromRow look for is named, or reads as NULL; the
    // file name only when a record comes without its own
    static const QString All = SQL("T.*, I.*");
    static const QString Rules = SQL(
        "T.track_id, T.valid, T.bpm, T.rating, T.gender, T.language, T.lastplayed, T.playcount, T.cuein, "
        "T.cueout, T.mixpoint, T.mixstart, T.disablesong, T.startdate, T.enddate, T.dateadded, T.tagslist, "
        "I.modified_tag, I.modified_len, I.title, I.artist, I.album, I.year, I.comment, I.genre, I.length");
    bool ok = true;
    for (size_t first = 0; first < ARecords.size() && ok; first += Chunk) {
        const size_t last = std::min(ARecords.size(), first + Chunk);
        // Several records may ask for one track. Ids 7, 9, 7 at places 0 to 2 give 7 the list 0, 2
        // and 9 the list 1: two ids are bound, and the one row for 7 fills both records. Records
        // with a negative id are passed over.
        QHash<int64_t, QList<size_t>> at;
        for (size_t i = first; i < last; ++i)
            if (ARecords[i].TrackId >= 0)
                at[ARecords[i].TrackId] << i;
        if (at.isEmpty())
            continue;
        // One row into the records that asked for its track.
        const auto take = [&](const auto &F) {
            const auto places = at.constFind(F("track_id").toLongLong());
            if (places == at.cend())
                return;
            for (size_t i : *places) {
                TTrackRecord &rec = ARecords[i];
                rec.Found = true;
                rec.Params = ParamsFromRow(F, rec.Entry);
                // Found and Params are already set; without a taginfo row, Tag and Length stay as
                // the caller gave them.
                if (F("cache_id").isNull())
                    continue;
                double fileTime = 0;
                if (!FSkipCacheValidation) {
                    const QString fn = rec.Entry.Filename;
                    fileTime = vc::FileDateTime(!fn.isEmpty()            ? fn
                                                : ARuleFields ? GetTrackFN(rec.TrackId)
                                                              : vc::FieldAsText(F("fn")));
                }
                const TCacheItem c = CacheFromRow(F, FSkipCacheValidation, fileTime, rec.Entry);
                rec.Tag = c.testFlag(TCacheMember::crTag);
                rec.Length = c.testFlag(TCacheMember::crLength);
            }
        };
        ok = Exec(
            [&] {
                // The native read serves only the short column list on SQLite. A null handle falls
                // through to the QSqlQuery path, and take works with either reader.
                sqlite3 *h = ARuleFields && !IsMySQL() ? vc::NativeSQLiteHandle(FDB) : nullptr;
                if (h) {
                    // Prepared on first use and kept for later calls. SQLite ties a statement to
                    // its connection, so it has to be finalized before that connection can close.
                    if (!FRuleFieldsStmt && sqlite3_prepare_v2(h, Rules.toUtf8().constData(), -1, &FRuleFieldsStmt,
                                                               nullptr) != SQLITE_OK) {
                        FRuleFieldsStmt = nullptr;
                        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(h)), Rules);
                    }
                    sqlite3_stmt *st = FRuleFieldsStmt;
                    // Runs also when a step or take throws. Without the reset, the statement would
                    // stay in mid-read, hold its read lock and refuse the next binds.
                    const auto reset = qScopeGuard([st] {
                        sqlite3_reset(st);
                        sqlite3_clear_bindings(st);
                    });
                    // SQLite numbers its places from 1; the Qt path below counts from 0.
                    int place = 1;
                    for (auto i = at.cbegin(); i != at.cend(); ++i)
                        sqlite3_bind_int64(st, place++, i.key());
                    while (place <= Chunk)
                        sqlite3_bind_int64(st, place++, -1);
                    const TNativeFields F{st};
                    int rc;
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                        take(F);
                    // SQLITE_DONE is the one good end. After any other code rows may be missing,
                    // so it must not pass for a short result.
                    if (rc != SQLITE_DONE)
                        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(h)), Rules, rc);
                    return;
                }
                QSqlQuery &q = Kept(ARuleFields ? Rules : All);
                int place = 0;
                for (auto i = at.cbegin(); i != at.cend(); ++i)
                    q.bindValue(place++, qlonglong(i.key()));
                // Qt reports a parameter mismatch when fewer values are bound than there are
                // places, so a short block has to be filled up as well.
                while (place < Chunk)
                    q.bindValue(place++, qlonglong(-1));
                Run(q);
                const TKeptUse use{q};
                const QSqlRecord r = q.record();
                const TRowFields F{q, r};
                while (q.next())
                    take(F);
            },
            QStringLiteral("GetTrackRecords"), false);
    }
    return ok;
}

// Stores one part a call: Item has to be exactly crTag or exactly crLength. Both flags together
// match neither test below and store nothing.
void TdmSQLite::CacheSet(const QString &FN, int64_t TrackId, const TPlaylistEntry &T, TCacheItem Item)
{
    if (!FPingResult)
        return;
    if (!CS.tryLock())
        return;
    const auto unlock = qScopeGuard([this] { CS.unlock(); });
    if (!IsOpen())
        return;
    try {
        TDbTransaction tr(*this, true);
        int64_t id = TrackId;
        // A file not yet in tracks2 gets its row here, because taginfo is keyed by track_id.
        if (id == -1)
            id = LookupTrackId(FN, true);
        if (id == -1)
            return;
        const bool tags = Item == TCacheItem(TCacheMember::crTag);
        const bool length = Item == TCacheItem(TCacheMember::crLength) && T.Duration > 0;
        if (tags || length) {
            // This is the file's time now, not when the caller read the file, so the call belongs
            // right after that read. CacheGet later compares the file against it.
            const double fileTime = vc::FileDateTime(FN);
            // The row exists before it is updated.
            ExecKept((IsMySQL() ? QStringLiteral("INSERT IGNORE ") : QStringLiteral("INSERT OR IGNORE "))
                         + QStringLiteral("INTO taginfo (track_id) VALUES (:p0)"),
                     {{QStringLiteral("p0"), qlonglong(id)}});
            // Each branch writes its own time column beside its values, so storing a length does
            // not make old tags look fresh.
            if (tags) {
                QSqlQuery &q = Kept(QStringLiteral(
                    "UPDATE taginfo SET modified_tag=:p1, title=:p2, artist=:p3, album=:p4, year=:p5, "
                    "comment=:p6, genre=:p7, replaygain_t=:p8, replaygain_a=:p9, publisher=:p10, "
                    "albumartist=:p11, composer=:p12, copyright=:p13, tracknumber=:p14, lyrics=:p15 "
                    "WHERE track_id=:p0"));
                // The order must follow the SET list: index 0 is title at :p2, index 13 is lyrics
                // at :p15.
                const QString values[] = {T.Title,   T.Artist,       T.Album,        T.Year,      T.Comment,
                                          T.Genre,   T.ReplayGain_T, T.ReplayGain_A, T.Publisher, T.AlbumArtist,
                                          T.Composer, T.Copyright,   T.TrackNumber,  T.Lyrics};
                q.bindValue(QStringLiteral(":p0"), qlonglong(id));
                q.bindValue(QStringLiteral(":p1"), fileTime);
                for (int i = 0; i < 14; ++i)
                    q.bindValue(u':' + P(2 + i), vc::TextValue(values[i]));
                Run(q);
                const TKeptUse use{q};
            } else {
                ExecKept(QStringLiteral("UPDATE taginfo SET length=:p1, modified_len=:p2 WHERE track_id=:p0"),
                        {{QStringLiteral("p0"), qlonglong(id)},
                         {QStringLiteral("p1"), T.Duration},
                         {QStringLiteral("p2"), fileTime}});
            }
        }
        tr.Commit();
    } catch (const EDatabaseError &E) {
        ReportDatabaseError(QStringLiteral("CacheSet"), E);
    }
}

// Ids and parameters in tracks2 stay, and CacheSet inserts the taginfo rows again as parts are
// stored.
void TdmSQLite::CachePurge()
{
    Exec([&] { ExecSQL(QStringLiteral("DELETE FROM taginfo")); }, QStringLiteral("CachePurge"));
}

// True only for an accepted length above 0; otherwise ADuration is not touched.
bool DurationCacheLookup(const QString &AFileName, int64_t &ADuration, int64_t ATrackId)
{
    if (!dmSQLite)
        return false;
    TPlaylistEntry T;
    if (!(dmSQLite->CacheGet(AFileName, ATrackId, T) & TCacheMember::crLength))
        return false;
    ADuration = T.Duration;
    return true;
}

void DurationCacheStore(const QString &AFileName, int64_t ADuration, int64_t ATrackId)
{
    // A length of 0 is turned away here and a negative one in CacheSet, so neither creates a
    // taginfo row.
    if (!dmSQLite || ADuration == 0)
        return;
    TPlaylistEntry T;
    T.Duration = int32_t(ADuration);
    dmSQLite->CacheSet(AFileName, ATrackId, T, TCacheMember::crLength);
}

bool DurationCacheLookupCallback(const QString &AFileName, uint64_t &ADuration, int64_t ATrackId)
{
    int64_t d = 0;
    if (!DurationCacheLookup(AFileName, d, ATrackId))
        return false;
    // The look-up succeeds only with a length above 0, so the cast to unsigned cannot wrap.
    ADuration = uint64_t(d);
    return true;
}

void DurationCacheStoreCallback(const QString &AFileName, uint64_t &ADuration, int64_t ATrackId)
{
    DurationCacheStore(AFileName, int64_t(ADuration), ATrackId);
}
