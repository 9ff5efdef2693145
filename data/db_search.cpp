// The substring index behind library searches.
//
// Every track's searched texts are kept folded (case and accents, as FoldAccentsAndCase
// folds them) in an FTS5 table with the trigram tokenizer, and its tags, folded, one row
// each in a table of their own (a tag matches whole). A search uses them only to
// narrow the rows down: the search's own conditions still decide, so the answer is the
// same as without the index. Folding is a per-character map, so a text that holds the
// pattern ignoring case (and accents) always holds it once both are folded: the index
// never drops a row the conditions would keep.
//
// Writes reach the index through a queue: triggers on tracks2 and taginfo note the
// track's id in plain SQL (so other programs writing the file need nothing of ours), and
// the module folds the queued tracks before a search and on connect. A queue left part
// way (a crash, a program closed during the first build) is simply taken up again.
//
// The list's usual orders (artist and title, title) are kept as byte keys in
// tracksearch_order, so the first page of a large sorted search walks an index in order
// instead of sorting every match (see OrderedPageQuery).
//
// MariaDB/MySQL keep the collation's weights of the same texts instead (the server folds
// them), scanned for short texts, and the weights' trigrams in a table of their own,
// looked up for texts of three weights or more; both are kept by triggers on the server.
#include "data/db_internal.h"
#include "data/db_text.h"

#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

namespace {

// Large batches keep the number of index segments to merge down.
constexpr int FlushBatch = 20000;
// A search folds at most this many queued tracks first; with more waiting it scans, and
// the rest is folded on the next connect.
constexpr int64_t SearchFlushLimit = 20000;
// Tracks folded by one step of the background build: the module's thread goes on with its
// events between steps.
constexpr int BuildStep = 2000;
// Track ids filled into the MariaDB/MySQL index by one statement: each statement has to
// finish well inside the client's 5 s read timeout, also on a loaded server (20 000 did
// not, some 700 000 trigram rows).
constexpr int64_t MySQLFillIds = 5000;

const QString TextClause = QStringLiteral(
    " AND L.track_id IN (SELECT rowid FROM tracksearch WHERE tracksearch MATCH :search_index)");
// Tags are whole words of the list: one row per folded tag, looked up exactly.
const QString TagClause =
    QStringLiteral(" AND L.track_id IN (SELECT track_id FROM tracksearch_tags WHERE tag = :search_tag_%1)");

// Texts of one or two characters are too short for trigrams: every character and every
// pair of neighbouring characters of a track's folded artist and title (and of its path
// where both are empty, as the search reads the path then) is kept, one row each with the
// texts it is in, so such a search reads the tracks that hold it instead of every row.
enum : int { ShortArtist = 1, ShortTitle = 2, ShortPath = 4 };
constexpr int ShortMaxChars = 2;
struct TShortText
{
    QString TLibraryBuildQueryParams::*Field;
    const char *Param; // as SearchedText names it
    int Columns;
};
const TShortText ShortTexts[] = {{&TLibraryBuildQueryParams::Artist, "artist", ShortArtist | ShortPath},
                                 {&TLibraryBuildQueryParams::Title, "title", ShortTitle | ShortPath},
                                 {&TLibraryBuildQueryParams::ArtistTitle, "artisttitle",
                                  ShortArtist | ShortTitle | ShortPath}};

// The folded text when it is one or two characters long, else empty.
QString ShortGram(const QString &AText)
{
    const QString folded = vc::FoldAccentsAndCase(AText);
    const qsizetype n = folded.toUcs4().size();
    return n >= 1 && n <= ShortMaxChars ? folded : QString();
}

// A character the folded texts do not keep (an accented letter, a combining mark), lowered
// as the search lowers: while accents count, a text the search finds holds each such
// character of the search's text as it is.
bool KeepsAccent(char32_t AUnit)
{
    if (AUnit < 0x80)
        return false;
    const QString one = QString::fromUcs4(&AUnit, 1);
    return vc::FoldAccentsAndCase(one) != one;
}

// The first character of the search's text (lowered) that the folded texts do not keep;
// empty when there is none.
QString AccentGram(const QString &AText)
{
    for (uint u : AText.toLower().toUcs4())
        if (KeepsAccent(char32_t(u)))
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(&u), 1);
    return QString();
}

QString ShortClause(const TShortText &AText, const char *AKind = "short")
{
    return QStringLiteral(" AND L.track_id IN (SELECT track_id FROM tracksearch_short WHERE gram = "
                          ":search_%1_%2 AND cols & %3)")
        .arg(QLatin1String(AKind), QLatin1String(AText.Param))
        .arg(AText.Columns);
}

// A search by tags is read in parts at once on at most this many connections, and only
// when its tag has at least PartsMinRows rows: with fewer, the threads cost more than
// they save.
constexpr int MaxSearchParts = 4;
constexpr int64_t PartsMinRows = 5000;
// Each part's range of track ids, bound per part.
const QString PartCondition = QStringLiteral(" AND T.track_id BETWEEN :search_part_first AND :search_part_last");
// The first and last track id of a tag's rows and their number up to PartsMinRows, each
// from the table's key.
const char *const TagBoundsSQL =
    "SELECT (SELECT min(track_id) FROM tracksearch_tags WHERE tag = ?1), (SELECT max(track_id) FROM "
    "tracksearch_tags WHERE tag = ?1), (SELECT count(*) FROM (SELECT 1 FROM tracksearch_tags WHERE tag = ?1 "
    "LIMIT 5000))";
static_assert(PartsMinRows == 5000, "TagBoundsSQL counts up to PartsMinRows");

// One row of whole numbers read on ADB from ASQL, with ?1 bound to AText when given; false
// when it fails or a value is not a whole number.
bool NativeIntegers(sqlite3 *ADB, const char *ASQL, const QString *AText, int64_t *AValues, int ACount)
{
    sqlite3_stmt *st = nullptr;
    bool ok = sqlite3_prepare_v2(ADB, ASQL, -1, &st, nullptr) == SQLITE_OK && st
              && (!AText
                  || sqlite3_bind_text16(st, 1, AText->utf16(), int(AText->size() * sizeof(QChar)), SQLITE_TRANSIENT)
                         == SQLITE_OK)
              && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_count(st) >= ACount;
    for (int i = 0; ok && i < ACount; ++i) {
        ok = sqlite3_column_type(st, i) == SQLITE_INTEGER;
        AValues[i] = ok ? sqlite3_column_int64(st, i) : 0;
    }
    sqlite3_finalize(st);
    return ok;
}

// The index's columns, in the order of SourceColumns.
constexpr int TextCount = 8;
const char *const IndexColumns = "artist, title, fn, album, year, genre, comment, language";
// The same texts and the tag list from their tables (T tracks2, I taginfo).
const char *const SourceColumns =
    "I.artist, I.title, T.fn, I.album, I.year, I.genre, I.comment, T.language, T.tagslist";

const char *const QueueTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS tracksearch_tracks_ins AFTER INSERT ON tracks2 BEGIN "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (NEW.track_id); END",
    "CREATE TRIGGER IF NOT EXISTS tracksearch_tracks_upd AFTER UPDATE OF track_id, fn, language, tagslist, cuein, "
    "cueout ON tracks2 BEGIN INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (OLD.track_id); "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (NEW.track_id); END",
    "CREATE TRIGGER IF NOT EXISTS tracksearch_tracks_del AFTER DELETE ON tracks2 BEGIN "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (OLD.track_id); END",
    "CREATE TRIGGER IF NOT EXISTS tracksearch_taginfo_ins AFTER INSERT ON taginfo BEGIN "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (NEW.track_id); END",
    "CREATE TRIGGER IF NOT EXISTS tracksearch_taginfo_upd AFTER UPDATE OF track_id, artist, title, album, year, "
    "genre, comment, length ON taginfo BEGIN INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (OLD.track_id); "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (NEW.track_id); END",
    "CREATE TRIGGER IF NOT EXISTS tracksearch_taginfo_del AFTER DELETE ON taginfo BEGIN "
    "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (OLD.track_id); END",
};

// What a search by tags alone reads of a track, copied into each of its tag rows, and
// where from (T tracks2, I taginfo).
constexpr int TagRowCount = 4;
const char *const TagRowColumns = "cuein, cueout, length, tagslist";
const char *const TagRowSources = "T.cuein, T.cueout, I.length, T.tagslist";

// What a search answer reads of each track's parameters (the cue points of its playing
// length and the tag list its conditions test), kept narrow: the answer's rows are looked
// up there rather than in the wide rows. It lists the tracks in the table's own order.
// (The tag rows get none: the planner would read them through it, and then the row, even
// where a search needs the whole row.)
struct TAnswerIndex
{
    QString Table;
    QString Name;
    QString Create;
};

// The same for each library: its row of a track (the path) read from the index the
// track is found by. The row's own key is in it, so it is never narrower than the table
// and a plain listing, which has no order, still reads the table in its own order.
TAnswerIndex LibraryAnswerIndex(const QString &ATable)
{
    return {ATable, ATable + QStringLiteral("_searchrows"), vc::LibrarySearchIndexSQL(ATable)};
}

// Every track any search can name: the ones with parameters and the ones with tags.
const char *const AllTrackIds = "SELECT track_id FROM tracks2 UNION SELECT track_id FROM taginfo";

// MariaDB/MySQL: the collation's own weights of every searched text, worked out by the
// server (WEIGHT_STRING) and kept by triggers. Its LIKE compares character by character,
// two characters being equal when their weights are, so a text the pattern matches holds
// the pattern's weights as a run of bytes: a byte search over one narrow table narrows
// the rows down without a collation comparison per row.
// Short binary columns are scanned twice as fast as blobs. A text whose weights do not fit
// is kept as NULL, which every search lets through to its own conditions.
struct TWeightColumn
{
    const char *Name;
    const char *Source;
    int Bytes;
};
const TWeightColumn WeightColumnList[] = {
    {"artist", "I.artist", 2000},   {"title", "I.title", 2000},     {"fn", "T.fn COLLATE utf8mb4_unicode_ci", 4000},
    {"album", "I.album", 2000},     {"year", "I.year", 200},        {"genre", "I.genre", 1000},
    {"comment", "I.comment", 4000}, {"language", "T.language", 200}, {"tags", "COALESCE(T.tagslist, '')", 4000}};
const char *const WeightColumns = "artist, title, fn, album, year, genre, comment, language, tags";

// MariaDB/MySQL: every run of three weights (six bytes) of a track's artist, title and tag
// list, and of its path when artist and title are empty, one row each, so a search for a
// text of three weights or more reads only the tracks that hold its first, middle and last
// trigram. A text the pattern matches holds the pattern's weights as a run, so those
// trigrams too: the table never drops a row the search's own conditions keep. A text
// longer than the positions counted marks its track with an empty trigram; while any
// track is marked, searches scan the weight table instead.
constexpr int TrigramPositions = 20000;

// Fills the trigrams of the tracks AId names in the tables of AFrom (joined as T and I)
// into ATable.
QString TrigramInsert(const QString &AId, const QString &AFrom, const QString &ATable = QStringLiteral("tracksearch_tri"))
{
    return QStringLiteral(
               "INSERT IGNORE INTO %4 (tri, track_id) SELECT IF(S.n < 0, '', SUBSTRING(W.w, 2 * S.n + 1, "
               "6)), W.id FROM (SELECT X.id, CASE C.c WHEN 0 THEN X.a WHEN 1 THEN X.t WHEN 2 THEN X.f ELSE X.g END AS "
               "w FROM (SELECT %1 AS id, WEIGHT_STRING(I.artist) AS a, WEIGHT_STRING(I.title) AS t, "
               "IF(COALESCE(I.artist, '') = '' AND COALESCE(I.title, '') = '', WEIGHT_STRING(T.fn COLLATE "
               "utf8mb4_unicode_ci), NULL) AS f, WEIGHT_STRING(T.tagslist) AS g FROM %2 WHERE T.track_id IS NOT NULL "
               "OR I.track_id IS NOT NULL) X JOIN (SELECT 0 AS c UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL "
               "SELECT 3) C) W JOIN tracksearch_seq S ON S.n >= IF(LENGTH(W.w) > %3, -1, 0) AND S.n <= LENGTH(W.w) "
               "DIV 2 - 3")
        .arg(AId, AFrom)
        .arg(2 * (TrigramPositions + 2))
        .arg(ATable);
}

// MariaDB/MySQL: every run of one and of two weights of a track's artist and title (and of
// its path when both are empty, as the search reads it then), one row each with the texts
// it is in (ShortArtist, ShortTitle, ShortPath), so a search for a text of one or two
// weights reads the tracks holding it instead of scanning the weight table. A text
// longer than the positions counted marks its track with an empty gram, as above.
QString ShortGramInsert(const QString &AId, const QString &AFrom,
                        const QString &ATable = QStringLiteral("tracksearch_short"))
{
    return QStringLiteral(
               "INSERT IGNORE INTO %4 (gram, track_id, cols) SELECT IF(S.n < 0, '', SUBSTRING(W.w, 2 * S.n + 1, 2 * "
               "K.k)) AS g, W.id, BIT_OR(W.c) FROM (SELECT X.id, C.c, CASE C.c WHEN %5 THEN X.a WHEN %6 THEN X.t ELSE "
               "X.f END AS w FROM (SELECT %1 AS id, WEIGHT_STRING(I.artist) AS a, WEIGHT_STRING(I.title) AS t, "
               "IF(COALESCE(I.artist, '') = '' AND COALESCE(I.title, '') = '', WEIGHT_STRING(T.fn COLLATE "
               "utf8mb4_unicode_ci), NULL) AS f FROM %2 WHERE T.track_id IS NOT NULL OR I.track_id IS NOT NULL) X "
               "JOIN (SELECT %5 AS c UNION ALL SELECT %6 UNION ALL SELECT %7) C) W JOIN (SELECT 1 AS k UNION ALL "
               "SELECT 2) K JOIN tracksearch_seq S ON S.n >= IF(LENGTH(W.w) > %3, -1, 0) AND S.n <= LENGTH(W.w) DIV "
               "2 - K.k GROUP BY g, W.id")
        .arg(AId, AFrom)
        .arg(2 * TrigramPositions)
        .arg(ATable)
        .arg(ShortArtist)
        .arg(ShortTitle)
        .arg(ShortPath);
}

// MariaDB/MySQL: the weights of each tag of a track's list (as far as MySQLTagBytes), one
// row each, so a search by a tag, which matches a whole tag of the list, reads the tracks
// holding it. A list of more than MySQLTagsPerTrack tags marks its track with a tag no
// weights make (one byte); while any track is marked, tags are looked up by trigrams.
// (The positions are bounded by a constant too: bounded by the list alone, the server
// joins every position with every track.)
constexpr int MySQLTagBytes = 1000;
constexpr int MySQLTagsPerTrack = 64;
QString TagWeightInsert(const QString &AId, const QString &AFrom,
                        const QString &ATable = QStringLiteral("tracksearch_tags"))
{
    const QString tabs = QStringLiteral("(LENGTH(X.g) - LENGTH(REPLACE(X.g, CHAR(9), '')))");
    return QStringLiteral(
               "INSERT IGNORE INTO %3 (tag, track_id) SELECT IF(P.n < 0, X'00', LEFT(WEIGHT_STRING(P.p), %4)), P.id "
               "FROM (SELECT X.id, S.n, SUBSTRING_INDEX(SUBSTRING_INDEX(X.g, CHAR(9), S.n + 1), CHAR(9), -1) AS p FROM "
               "(SELECT %1 AS id, T.tagslist AS g FROM %2 WHERE T.track_id IS NOT NULL) X JOIN tracksearch_seq S ON "
               "S.n BETWEEN -1 AND %7 AND S.n >= IF(%5 >= %6, -1, 0) AND S.n <= %5) P WHERE P.n < 0 OR LENGTH(P.p) > 0")
        .arg(AId, AFrom, ATable)
        .arg(MySQLTagBytes)
        .arg(tabs)
        .arg(MySQLTagsPerTrack)
        .arg(MySQLTagsPerTrack - 1);
}

// The tables of grams kept beside the weights, each filled for a set of tracks by its
// insert and checked by its key (and by Same, where a row holds more than its key).
struct TGramTable
{
    const char *Name;
    const char *Key;
    const char *Same;
    QString (*Insert)(const QString &AId, const QString &AFrom, const QString &ATable);
};
const TGramTable GramTables[] = {{"tracksearch_tri", "tri", "TRUE", TrigramInsert},
                                 {"tracksearch_short", "gram", "G.cols = E.cols", ShortGramInsert},
                                 {"tracksearch_tags", "tag", "TRUE", TagWeightInsert}};

// The statements that make the gram rows of the tracks AId names in AFrom again, those
// AWhere selects deleted first.
QStringList GramRefill(const QString &AWhere, const QString &AId, const QString &AFrom)
{
    QStringList sql;
    for (const TGramTable &g : GramTables)
        sql << QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(g.Name), AWhere)
            << g.Insert(AId, AFrom, QLatin1String(g.Name));
    return sql;
}

// The rows of a table of grams that one searched text reads: a trigram, a short text of
// weights AWeights in the texts AColumns names, a tag of weights AWeights.
QString MySQLTrigramRows(const QString &ATrigram) { return QStringLiteral("tracksearch_tri WHERE tri = ") + ATrigram; }
QString MySQLShortRows(const QString &AWeights, int AColumns)
{
    return QStringLiteral("tracksearch_short WHERE gram = %1 AND cols & %2").arg(AWeights).arg(AColumns);
}
QString MySQLTagRows(const QString &AWeights)
{
    return QStringLiteral("tracksearch_tags WHERE tag = LEFT(%1, %2)").arg(AWeights).arg(MySQLTagBytes);
}

// The tracks the rows ARows name.
QString MySQLTracksIn(const QString &ARows)
{
    return QStringLiteral(" AND L.track_id IN (SELECT track_id FROM %1)").arg(ARows);
}

// How many ARows there are, counted no further than AUpTo.
QString MySQLCountedRows(const QString &ARows, int AUpTo)
{
    return QStringLiteral("(SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT %2) X)").arg(ARows).arg(AUpTo);
}

// The byte offsets (from 1) in the weights of a text of AWeights weights of its first,
// middle and last trigram: the ones a text is looked up by where every trigram of it is
// common.
QList<int> TrigramOffsets(int AWeights)
{
    const int all = AWeights - 2;
    QList<int> at{1, 2 * ((all - 1) / 2) + 1, 2 * (all - 1) + 1};
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

QString TrigramAt(const QString &AWeights, int AOffset)
{
    return QStringLiteral("SUBSTRING(%1, %2, 6)").arg(AWeights).arg(AOffset);
}

// The tracks that may hold the text whose weights AWeights gives (three or more), by the
// trigrams chosen for it.
QString TrigramClause(const QString &AWeights, const vc::TWeights &AText)
{
    const QList<int> at = AText.Trigrams.isEmpty() ? TrigramOffsets(AText.Count) : AText.Trigrams;
    QStringList joins, where;
    for (qsizetype i = 0; i < at.size(); ++i) {
        if (i > 0)
            joins << QStringLiteral(" JOIN tracksearch_tri G%1 ON G%1.track_id = G0.track_id").arg(i);
        where << QStringLiteral("G%1.tri = %2").arg(i).arg(TrigramAt(AWeights, at[i]));
    }
    return QStringLiteral(" AND L.track_id IN (SELECT G0.track_id FROM tracksearch_tri G0%1 WHERE %2)")
        .arg(joins.join(QString()), where.join(QStringLiteral(" AND ")));
}

// The weights of track AId from the tables named in AFrom (joined as T and I).
QString WeightSelect(const QString &AId, const QString &AFrom)
{
    QStringList values{AId};
    for (const TWeightColumn &c : WeightColumnList)
        values << QStringLiteral("IF(LENGTH(WEIGHT_STRING(%1)) > %2, NULL, WEIGHT_STRING(%1))")
                      .arg(QLatin1String(c.Source))
                      .arg(c.Bytes);
    return QStringLiteral("SELECT %1 FROM %2 WHERE T.track_id IS NOT NULL OR I.track_id IS NOT NULL")
        .arg(values.join(QStringLiteral(", ")), AFrom);
}

// MariaDB/MySQL: the list's usual orders kept as byte keys the server works out from the
// collation's weights (tracksearch_order), so the first page of a sorted search walks an
// index in order instead of sorting every match. The collation pads with spaces: weights
// less the trailing spaces' compare byte by byte as the padded texts do while no weight
// lies below the space's (a tab or line break: such a text gets no key, as does one too
// long, and no page walks while one is kept). 0x00 is no text (NULL or no tag row), which
// the server sorts before every text. A track keeps its row when its tables lose it, and
// every library row's track gets one (triggers on the library tables), so every row of a
// library is in the order.
constexpr int MySQLOrderKeyBytes = 1000;
const char *const MySQLOrderCollation = "utf8mb4_unicode_ci"; // whose space weighs 0x0209
QString MySQLOrderKey(const QString &AColumn)
{
    const QString w = QStringLiteral("WEIGHT_STRING(%1)").arg(AColumn);
    return QStringLiteral("IF(%1 IS NULL, 0x00, IF(LENGTH(%2) > %3 OR HEX(%2) REGEXP '^(....)*020[1-8]', NULL, "
                          "CONCAT(0x01, UNHEX(TRIM(TRAILING '0209' FROM HEX(%2))))))")
        .arg(AColumn, w)
        .arg(MySQLOrderKeyBytes);
}

// Keys the tracks AId names in AFrom (with taginfo joined as I); AVerb REPLACE or INSERT IGNORE.
QString MySQLOrderInsert(const QString &AId, const QString &AFrom, const QString &AVerb = QStringLiteral("REPLACE"))
{
    return QStringLiteral("%1 INTO tracksearch_order (track_id, artist_key, title_key) SELECT %2, %3, %4 FROM %5")
        .arg(AVerb, AId, MySQLOrderKey(QStringLiteral("I.artist")), MySQLOrderKey(QStringLiteral("I.title")), AFrom);
}

// The server's kept orders: index and key columns, as TKeptOrder names them below.
struct TMySQLOrder
{
    const char *Index;
    const char *Columns;
};
const TMySQLOrder MySQLOrders[] = {{"tracksearch_order_artist", "artist_key, title_key"},
                                   {"tracksearch_order_title", "title_key"}};

const char *const MySQLSearchTriggers = "'tracksearch_tracks_ins', 'tracksearch_tracks_upd', 'tracksearch_tracks_del', "
                                        "'tracksearch_taginfo_ins', 'tracksearch_taginfo_upd', 'tracksearch_taginfo_del'";

// Statements that bring the row of track AId (NEW.track_id or OLD.track_id) up to date.
QString WeightRefresh(const QString &AId)
{
    const QString from =
        QStringLiteral("(SELECT 1 AS one) A LEFT JOIN tracks2 T ON T.track_id = %1 LEFT JOIN taginfo I ON I.track_id = %1")
            .arg(AId);
    return QStringLiteral("DELETE FROM tracksearch WHERE track_id = %1; INSERT INTO tracksearch (track_id, %2) %3; ")
               .arg(AId, QLatin1String(WeightColumns), WeightSelect(AId, from))
           + GramRefill(QStringLiteral("track_id = ") + AId, AId, from).join(QStringLiteral("; ")) + QStringLiteral("; ")
           + MySQLOrderInsert(AId, from) + u';';
}

QString WeightOf(const QString &AParam)
{
    return QStringLiteral("WEIGHT_STRING(CONVERT(:%1 USING utf8mb4) COLLATE utf8mb4_unicode_ci)").arg(AParam);
}

using TTexts = std::array<QString, TextCount>;
using TRaw = std::array<QString, TextCount + 1>; // the texts and the tag list

struct TFolded
{
    TTexts Texts;
    QStringList Tags; // sorted, each once, none empty
};

QStringList FoldTags(const QString &ATagsList)
{
    QStringList tags;
    for (const QString &t : ATagsList.split(u'\t'))
        if (!t.isEmpty())
            tags << vc::FoldAccentsAndCase(t);
    tags.sort();
    tags.removeDuplicates();
    return tags;
}

// The texts as the index keeps them.
TFolded FoldTexts(const TRaw &ARaw)
{
    TFolded r;
    for (int i = 0; i < TextCount; ++i)
        r.Texts[size_t(i)] = vc::FoldAccentsAndCase(ARaw[size_t(i)]);
    r.Tags = FoldTags(ARaw[TextCount]);
    return r;
}

// The short texts' rows of a track (ARaw its texts as stored, AFolded folded): each gram
// with the texts holding it, and each character the folding drops as it is, lowered.
std::map<QString, int> ShortGrams(const TRaw &ARaw, const TTexts &AFolded)
{
    std::map<QString, int> grams;
    auto add = [&](int AText, int AColumn) {
        const QList<uint> units = AFolded[size_t(AText)].toUcs4();
        for (qsizetype i = 0; i < units.size(); ++i)
            for (qsizetype n = 1; n <= ShortMaxChars && i + n <= units.size(); ++n)
                grams[QString::fromUcs4(reinterpret_cast<const char32_t *>(units.constData() + i), n)] |= AColumn;
        for (uint u : ARaw[size_t(AText)].toLower().toUcs4())
            if (KeepsAccent(char32_t(u)))
                grams[QString::fromUcs4(reinterpret_cast<const char32_t *>(&u), 1)] |= AColumn;
    };
    add(0, ShortArtist);
    add(1, ShortTitle);
    if (AFolded[0].isEmpty() && AFolded[1].isEmpty())
        add(2, ShortPath);
    return grams;
}

QString QuotedPhrase(const QString &AColumns, QString AText)
{
    AText.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("{%1} : \"%2\"").arg(AColumns, AText);
}

// A trigram this many times as common as the rarest one, or on more than a TrigramShare
// of the index's rows, is left out of the lookup beside the rarest (its rows cost more
// to read than the candidates it would drop), and at most TrigramsUsed are looked up;
// rows are only told apart as far as TrigramRareRows, below it as rare.
constexpr double TrigramSpread = 8;
constexpr double TrigramShare = 1.0 / 16;
constexpr int TrigramsUsed = 3;
constexpr double TrigramRareRows = 64;

// A phrase of an FTS5 query for the folded text; empty when it is too short for trigrams.
// With ARows (and AAll, the index's rows), a text whose trigrams are not all about as
// rare as its rarest gets only the rarest ones: a text the pattern matches holds every
// trigram of it, so any of them narrows the rows down as far as its own conditions need.
// ARarest gets about how many rows the rarest has (negative when not counted).
QString Phrase(const QString &AColumns, const QString &AText, const vc::TSearchIndexRows &ARows, double AAll,
               double *ARarest = nullptr)
{
    if (ARarest)
        *ARarest = -1;
    const QString folded = vc::FoldAccentsAndCase(AText);
    const QList<uint> units = folded.toUcs4();
    if (units.size() < 3)
        return QString();
    const QString whole = QuotedPhrase(AColumns, folded);
    if (!ARows)
        return whole;
    QList<QPair<double, QString>> trigrams;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= units.size(); ++i) {
        const QString t = QString::fromUcs4(reinterpret_cast<const char32_t *>(units.constData() + i), 3);
        if (seen.contains(t))
            continue;
        seen.insert(t);
        const double rows = ARows(QuotedPhrase(AColumns, t));
        if (rows < 0)
            return whole;
        trigrams.append({std::max(rows, TrigramRareRows), t});
    }
    std::stable_sort(trigrams.begin(), trigrams.end(),
                     [](const auto &A, const auto &B) { return A.first < B.first; });
    if (ARarest)
        *ARarest = trigrams.first().first;
    QStringList used;
    for (const auto &[rows, t] : trigrams)
        if (used.isEmpty()
            || (used.size() < TrigramsUsed && rows <= trigrams.first().first * TrigramSpread
                && rows <= AAll * TrigramShare))
            used << QuotedPhrase(AColumns, t);
    if (used.size() == trigrams.size())
        return whole; // all about as rare: the phrase is exact and costs no more
    return used.join(QStringLiteral(" AND "));
}

QString NativeText(sqlite3_stmt *AStmt, int AColumn)
{
    const void *p = sqlite3_column_text16(AStmt, AColumn);
    if (!p)
        return QString();
    return QString(static_cast<const QChar *>(p), sqlite3_column_bytes16(AStmt, AColumn) / int(sizeof(QChar)));
}

// The sorted pages: the orders kept, each with its key columns and index.
struct TKeptOrder
{
    QStringList Keys; // as LibraryOrderBy takes them
    const char *Index;
    const char *Columns;
};
const TKeptOrder KeptOrders[] = {
    {{QStringLiteral("artist"), QStringLiteral("title")}, "tracksearch_order_artist", "artist_key, title_key"},
    {{QStringLiteral("title")}, "tracksearch_order_title", "title_key"}};

// A sorted page walks at most this many entries of the order in search of its rows; a
// search that finds fewer there sorts its whole answer as before.
constexpr int OrderWalk = 25000;
// Its first this many entries are walked on their own first: an answer found there too
// thin to fill the page within OrderWalk is sorted without walking the rest.
constexpr int OrderProbe = 1000;
// Pages longer than this sort the whole answer.
constexpr int OrderPageLimit = 1000;
// A search the index narrows to at most this many candidates per row of the page sorts
// them by their kept keys rather than walk the order: each candidate costs a few lookups,
// while the walk may pass many entries for a thin answer and then sort it all the same.
constexpr int OrderSortRows = 2;
// A text whose rarest trigram is on this share of the index's rows or more walks the
// order unnarrowed where it can: its candidates cost more to list than the walk's
// entries to test.
constexpr double OrderThickShare = 0.25;
// MySQL: a text whose rarest trigram is on this many tracks or more walks the order.
constexpr int MySQLWalkRows = 5000;
// MySQL: the first part of a walk, in entries.
constexpr int MySQLOrderProbe = 250;

} // namespace

namespace vc {

QByteArray NoCaseAccKey(const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QByteArray(""); // empty, not NULL: bound and compared as a blob
    if (AValue.typeId() == QMetaType::QByteArray)
        return '\x02' + AValue.toByteArray(); // after every text, compared byte by byte
    if (AValue.typeId() != QMetaType::QString)
        return QByteArray(1, '\x00'); // numbers sort by value: no key, the order is not walked
    // Each folded UTF-16 unit big-endian, so bytes compare as the units do; a run of ASCII
    // digits as a '0' unit (every other unit is below or above all digits, whichever digit
    // the run starts with), its length without leading zeros, then those digits: runs
    // compare by value, as the collation compares them.
    const QString folded = FoldAccentsAndCase(AValue.toString());
    QByteArray key;
    key.reserve(1 + 2 * folded.size() + 4);
    key.append('\x01');
    auto unit = [&](char16_t u) {
        key.append(char(u >> 8));
        key.append(char(u & 0xFF));
    };
    auto isDigit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = folded[i].unicode();
        if (!isDigit(c)) {
            unit(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isDigit(folded[end].unicode()))
            ++end;
        qsizetype start = i;
        while (start < end - 1 && folded[start] == u'0')
            ++start;
        const quint32 digits = quint32(end - start);
        unit(u'0');
        unit(char16_t(digits >> 16));
        unit(char16_t(digits & 0xFFFF));
        for (qsizetype k = start; k < end; ++k)
            unit(folded[k].unicode());
        i = end;
    }
    return key;
}

QString LibrarySearchIndexSQL(const QString &ALibraryTable)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1_searchrows ON %1 (track_id, fn, id)").arg(ALibraryTable);
}

QString SearchIndexMatch(const TLibraryBuildQueryParams &AParams, const TSearchIndexRows &ARows, double AAll,
                         double *AShare)
{
    QStringList terms;
    double share = -1;
    auto add = [&](const QString &AColumns, const QString &AText) {
        if (AText.isEmpty())
            return;
        double rarest = -1;
        const QString p = Phrase(AColumns, AText, ARows, AAll, &rarest);
        if (p.isEmpty())
            return;
        terms << p;
        // Terms are all looked up: the rows found are at most the rarest term's.
        if (rarest >= 0 && AAll > 0 && (share < 0 || rarest / AAll < share))
            share = rarest / AAll;
    };
    // A track without artist and title is found through its path by these.
    add(QStringLiteral("artist fn"), AParams.Artist);
    add(QStringLiteral("title fn"), AParams.Title);
    add(QStringLiteral("artist title fn"), AParams.ArtistTitle);
    add(QStringLiteral("artist title fn"), AParams.ArtistTitleFilename);
    add(QStringLiteral("album"), AParams.Album);
    add(QStringLiteral("year"), AParams.Year);
    add(QStringLiteral("genre"), AParams.Genre);
    add(QStringLiteral("comment"), AParams.Comment);
    add(QStringLiteral("language"), AParams.Language);
    add(QStringLiteral("fn"), AParams.Filename);
    if (AShare)
        *AShare = share;
    return terms.join(QStringLiteral(" AND "));
}

QString SearchIndexAccent(const QString &AText)
{
    return AccentGram(AText);
}

QString SearchIndexTag(const TLibraryBuildQueryParams &AParams, int AIndex, bool AMySQL)
{
    if (AParams.TagsString.trimmed().isEmpty())
        return QString();
    const QStringList tags = AParams.TagsString.split(u'\t');
    if (AIndex < 0 || AIndex >= tags.size())
        return QString();
    return AMySQL ? tags[AIndex] : vc::FoldAccentsAndCase(tags[AIndex]);
}

QString SearchIndexConditions(const TLibraryBuildQueryParams &AParams, bool AMySQL,
                              const std::function<TWeights(const QString &, bool)> &ALookup, bool AAccentsCount)
{
    if (AMySQL) {
        QStringList parts;
        QString narrowed;
        // Tags are looked up whole, texts of three weights or more by their trigrams, artists
        // and titles of one or two in the short texts' table; others, and texts the tables
        // do not hold, scan the weight table.
        auto lookup = [&](const QString &AText) { return ALookup ? ALookup(AText, false) : TWeights(); };
        // Narrows by the lookup AWeights says for the text of AParam; false where it has none.
        auto narrow = [&](const TWeights &AWeights, const QString &AParam, int AShortColumns) {
            if (AWeights.Lookup == TWeightLookup::Trigrams)
                narrowed += TrigramClause(WeightOf(AParam), AWeights);
            else if (AWeights.Lookup == TWeightLookup::Short && AShortColumns)
                narrowed += MySQLTracksIn(MySQLShortRows(WeightOf(AParam), AShortColumns));
            else
                return false;
            return true;
        };
        auto add = [&](const QString &AText, const char *AParam, std::initializer_list<const char *> AColumns,
                       int AShortColumns = 0) {
            if (AText.isEmpty())
                return;
            if (AShortColumns && narrow(lookup(AText), QLatin1String(AParam), AShortColumns))
                return;
            QStringList any;
            for (const char *c : AColumns)
                any << QStringLiteral("%1 IS NULL OR INSTR(%1, %2) > 0").arg(QLatin1String(c), WeightOf(QLatin1String(AParam)));
            parts << u'(' + any.join(QStringLiteral(" OR ")) + u')';
        };
        add(AParams.Artist, "search_artist", {"artist", "fn"}, ShortArtist | ShortPath);
        add(AParams.Title, "search_title", {"title", "fn"}, ShortTitle | ShortPath);
        add(AParams.ArtistTitle, "search_artisttitle", {"artist", "title", "fn"}, ShortArtist | ShortTitle | ShortPath);
        add(AParams.ArtistTitleFilename, "search_artisttitlefilename", {"artist", "title", "fn"});
        add(AParams.Album, "search_album", {"album"});
        add(AParams.Year, "search_year", {"year"});
        add(AParams.Genre, "search_genre", {"genre"});
        add(AParams.Comment, "search_comment", {"comment"});
        add(AParams.Language, "search_language", {"language"});
        add(AParams.Filename, "search_fn", {"fn"});
        if (!AParams.TagsString.trimmed().isEmpty()) {
            const QStringList tags = AParams.TagsString.split(u'\t');
            const bool whole = ALookup && ALookup(QString(), true).Lookup == TWeightLookup::Tags;
            for (int i = 0; i < tags.size(); ++i) {
                const QString param = QStringLiteral("search_tag_%1").arg(i);
                if (tags[i].isEmpty())
                    continue;
                if (whole)
                    narrowed += MySQLTracksIn(MySQLTagRows(WeightOf(param)));
                else if (!narrow(lookup(tags[i]), param, 0))
                    parts << QStringLiteral("(tags IS NULL OR INSTR(tags, %1) > 0)").arg(WeightOf(param));
            }
        }
        if (parts.isEmpty())
            return narrowed;
        return narrowed + QStringLiteral(" AND L.track_id IN (SELECT track_id FROM tracksearch WHERE %1)")
                              .arg(parts.join(QStringLiteral(" AND ")));
    }
    // An accented letter first: mostly the rarest, and a sorted page counts the first
    // condition's candidates.
    QString c;
    for (const TShortText &t : ShortTexts)
        if (AAccentsCount && !AccentGram(AParams.*t.Field).isEmpty())
            c += ShortClause(t, "accent");
    if (!SearchIndexMatch(AParams).isEmpty())
        c += TextClause;
    for (const TShortText &t : ShortTexts)
        if (!ShortGram(AParams.*t.Field).isEmpty())
            c += ShortClause(t);
    if (!AParams.TagsString.trimmed().isEmpty()) {
        const QStringList tags = AParams.TagsString.split(u'\t');
        for (int i = 0; i < tags.size(); ++i)
            if (!tags[i].isEmpty())
                c += TagClause.arg(i);
    }
    return c;
}

QString SearchIndexCheck(sqlite3 *ADB, int64_t &AStale, bool &ARebuild)
{
    AStale = 0;
    ARebuild = false;
    auto error = [&] { return QString::fromUtf8(sqlite3_errmsg(ADB)); };
    auto scalar = [&](const char *ASQL, int64_t &AValue) -> bool {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(ADB, ASQL, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(st);
        AValue = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };
    int64_t present = 0;
    if (!scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('tracksearch', 'tracksearch_queue', "
                "'tracksearch_tags')",
                present))
        return error();
    if (present < 3)
        return QString(); // not built yet: the next connect builds it
    if (sqlite3_exec(ADB, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return error();
    auto rollback = [&](const QString &AError) {
        sqlite3_exec(ADB, "ROLLBACK", nullptr, nullptr, nullptr);
        return AError;
    };
    if (sqlite3_exec(ADB, "INSERT INTO tracksearch(tracksearch) VALUES('integrity-check')", nullptr, nullptr,
                     nullptr)
        != SQLITE_OK) {
        // A damaged index is dropped; the next connect builds it again from the tracks.
        ARebuild = true;
        if (sqlite3_exec(ADB, "DROP TABLE tracksearch; DELETE FROM tracksearch_tags", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return rollback(error());
        return sqlite3_exec(ADB, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? QString() : rollback(error());
    }
    // Every track's folded texts against the index; a row that differs, is missing or is
    // left over is queued, and the next connect folds it again.
    // (The order keys came later: a database without them gets them on the next connect.)
    int64_t orderKept = 0;
    if (!scalar("SELECT count(*) FROM sqlite_master WHERE name = 'tracksearch_order'", orderKept))
        return rollback(error());
    const QString order = orderKept ? QStringLiteral("tracksearch_order") : QStringLiteral("(SELECT NULL AS track_id, "
                                                                                          "NULL AS artist_key, NULL AS "
                                                                                          "title_key WHERE 0)");
    // The tag rows' copies, the same values of the same types (they came later too).
    int64_t copies = 0;
    if (!scalar("SELECT count(*) FROM pragma_table_info('tracksearch_tags') WHERE name = 'length'", copies))
        return rollback(error());
    QStringList sameCopy;
    const QStringList copyColumns = QString::fromLatin1(TagRowColumns).split(QStringLiteral(", "));
    const QStringList copySources = QString::fromLatin1(TagRowSources).split(QStringLiteral(", "));
    for (qsizetype i = 0; i < copyColumns.size(); ++i)
        sameCopy << QStringLiteral("G.%1 IS %2 AND typeof(G.%1) = typeof(%2)").arg(copyColumns[i], copySources[i]);
    const QString wrongCopies =
        copies ? QStringLiteral("(SELECT count(*) FROM tracksearch_tags G WHERE G.track_id = A.track_id AND NOT (%1))")
                     .arg(sameCopy.join(QStringLiteral(" AND ")))
               : QStringLiteral("0");
    // The short texts' rows, each track's as JSON (a gram may hold any character).
    int64_t shortKept = 0;
    if (!scalar("SELECT count(*) FROM sqlite_master WHERE name = 'tracksearch_short'", shortKept))
        return rollback(error());
    const QString shortRows = shortKept ? QStringLiteral("tracksearch_short")
                                        : QStringLiteral("(SELECT NULL AS track_id, NULL AS gram, NULL AS cols WHERE 0)");
    const QByteArray sql =
        QStringLiteral("SELECT A.track_id, %1, S.rowid, %2, (SELECT group_concat(G.tag, char(9)) FROM "
                       "tracksearch_tags G WHERE G.track_id = A.track_id), K.track_id, K.artist_key, K.title_key, %7, "
                       "(SELECT json_group_array(json_array(H.gram, H.cols)) FROM %8 H WHERE H.track_id = A.track_id) "
                       "FROM (%3) A "
                       "LEFT JOIN tracks2 T ON T.track_id = A.track_id "
                       "LEFT JOIN taginfo I ON I.track_id = A.track_id "
                       "LEFT JOIN tracksearch S ON S.rowid = A.track_id "
                       "LEFT JOIN %6 K ON K.track_id = A.track_id "
                       "UNION ALL SELECT rowid, %4, %5, NULL, NULL, NULL, NULL, 0, NULL FROM tracksearch WHERE rowid NOT IN (%3) "
                       "UNION ALL SELECT DISTINCT track_id, %4, %5, NULL, NULL, NULL, NULL, 0, NULL FROM tracksearch_tags WHERE "
                       "track_id NOT IN (%3) "
                       "UNION ALL SELECT track_id, %4, %5, NULL, NULL, NULL, NULL, 0, NULL FROM %6 WHERE track_id NOT IN (%3) "
                       "UNION ALL SELECT DISTINCT track_id, %4, %5, NULL, NULL, NULL, NULL, 0, NULL FROM %8 WHERE track_id "
                       "NOT IN (%3)")
            .arg(QLatin1String(SourceColumns),
                 QStringLiteral("S.artist, S.title, S.fn, S.album, S.year, S.genre, S.comment, S.language"),
                 QLatin1String(AllTrackIds),
                 QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, -1"),
                 QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"), order)
            .arg(wrongCopies, shortRows)
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_stmt *queue = nullptr;
    if (sqlite3_prepare_v2(ADB, sql.constData(), -1, &st, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(ADB, "INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES (?)", -1, &queue,
                              nullptr)
               != SQLITE_OK) {
        const QString e = error();
        sqlite3_finalize(st);
        return rollback(e);
    }
    QList<int64_t> stale;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st, 0);
        constexpr int rowidColumn = TextCount + 2;
        const bool leftOver = sqlite3_column_type(st, rowidColumn) == SQLITE_INTEGER
                              && sqlite3_column_int64(st, rowidColumn) == -1;
        bool same = !leftOver && sqlite3_column_type(st, rowidColumn) != SQLITE_NULL;
        // The raw artist and title before any of it is read as text (reading converts it).
        const QByteArray artistKey = vc::NoCaseAccKey(vc::ColumnValue(st, 1));
        const QByteArray titleKey = vc::NoCaseAccKey(vc::ColumnValue(st, 2));
        if (same) {
            TRaw raw;
            for (int i = 0; i <= TextCount; ++i)
                raw[size_t(i)] = NativeText(st, 1 + i);
            const TFolded folded = FoldTexts(raw);
            for (int i = 0; i < TextCount && same; ++i)
                same = folded.Texts[size_t(i)] == NativeText(st, rowidColumn + 1 + i);
            QStringList tags = NativeText(st, rowidColumn + 1 + TextCount).split(u'\t', Qt::SkipEmptyParts);
            tags.sort();
            same = same && tags == folded.Tags;
            // The order keys (from the raw artist and title: a blob or a number keys apart).
            constexpr int keyColumn = rowidColumn + TextCount + 2;
            auto keyIs = [&](int AColumn, const QByteArray &AKey) {
                return sqlite3_column_type(st, AColumn) == SQLITE_BLOB && vc::ColumnValue(st, AColumn).toByteArray() == AKey;
            };
            same = same && (!orderKept
                            || (sqlite3_column_type(st, keyColumn) != SQLITE_NULL
                                && keyIs(keyColumn + 1, artistKey) && keyIs(keyColumn + 2, titleKey)))
                   && sqlite3_column_int64(st, keyColumn + 3) == 0;
            if (same && shortKept) {
                std::map<QString, int> stored;
                const QJsonArray rows =
                    QJsonDocument::fromJson(NativeText(st, keyColumn + 4).toUtf8()).array();
                for (const QJsonValue &r : rows)
                    stored[r.toArray().at(0).toString()] = r.toArray().at(1).toInt();
                same = qsizetype(stored.size()) == rows.size() && stored == ShortGrams(raw, folded.Texts);
            }
        }
        if (!same)
            stale.append(id);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        sqlite3_finalize(queue);
        return rollback(error());
    }
    for (int64_t id : stale) {
        sqlite3_bind_int64(queue, 1, id);
        if (sqlite3_step(queue) != SQLITE_DONE) {
            const QString e = error();
            sqlite3_finalize(queue);
            return rollback(e);
        }
        sqlite3_reset(queue);
    }
    sqlite3_finalize(queue);
    AStale = stale.size();
    return sqlite3_exec(ADB, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? QString() : rollback(error());
}

} // namespace vc

bool TdmSQLite::TextLikeKeepsAccents() const
{
    // The texts' conditions are LIKE ... ESCAPE: the accent-insensitive like replaces only
    // the two-argument one, so accents count there either way.
    return true;
}

void TdmSQLite::SetUseSearchIndex(bool AValue)
{
    QMutexLocker lock(&CS);
    FUseSearchIndex = AValue;
}

void TdmSQLite::PrepareSearchIndex()
{
    FSearchIndex = false;
    FIndexBuilding = false;
    FKeyedRows = {};
    if (IsMySQL()) {
        PrepareMySQLSearchIndex();
        return;
    }
    QList<TAnswerIndex> answerIndexes;
    {
        TDbTransaction tr(*this, true);
        // Triggers gone (a program that rebuilt a table drops them) may have missed changes:
        // every track is folded again.
        const bool missedChanges =
            ScalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                     "'tracksearch|_%' ESCAPE '|'"),
                      {}, 0)
            < int64_t(std::size(QueueTriggers));
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_queue (track_id INTEGER PRIMARY KEY)"));
        // Each tag's row holds what a search by tags reads of its track, as stored (the
        // columns have no type, so nothing is converted): such a search reads one range.
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_tags (tag TEXT NOT NULL, track_id INTEGER "
                               "NOT NULL, %1, PRIMARY KEY (tag, track_id)) WITHOUT ROWID")
                    .arg(QLatin1String(TagRowColumns)));
        ExecSQL(QStringLiteral("CREATE INDEX IF NOT EXISTS tracksearch_tags_track ON tracksearch_tags (track_id)"));
        // The tag rows' copies came later, with triggers that note changes of what they copy:
        // where they are new, the triggers are made again and every track is folded again.
        const bool hasCopies = ColumnExists(QStringLiteral("tracksearch_tags"), QStringLiteral("length"));
        const bool tagRowsAdded =
            !hasCopies
            || ScalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND ((name = "
                                        "'tracksearch_tracks_upd' AND sql LIKE '%cueout%') OR (name = "
                                        "'tracksearch_taginfo_upd' AND sql LIKE '%length%'))"),
                         {}, 0)
                   < 2;
        if (tagRowsAdded) {
            if (!hasCopies)
                for (const QString &c : QString::fromLatin1(TagRowColumns).split(QStringLiteral(", ")))
                    ExecSQL(QStringLiteral("ALTER TABLE tracksearch_tags ADD COLUMN %1").arg(c));
            ExecSQL(QStringLiteral("DROP TRIGGER IF EXISTS tracksearch_tracks_upd"));
            ExecSQL(QStringLiteral("DROP TRIGGER IF EXISTS tracksearch_taginfo_upd"));
        }
        for (const char *t : QueueTriggers)
            ExecSQL(QLatin1String(t));
        answerIndexes = {{QStringLiteral("tracks2"), QStringLiteral("tracks2_searchrows"),
                          QStringLiteral("CREATE INDEX IF NOT EXISTS tracks2_searchrows ON tracks2 (track_id, cuein, "
                                         "cueout, tagslist)")}};
        QSqlQuery libs = OpenSQL(QStringLiteral("SELECT id FROM libraries ORDER BY id"));
        QStringList tables;
        while (libs.next())
            tables << QStringLiteral("library_%1").arg(libs.value(0).toLongLong());
        libs.finish();
        for (const QString &t : tables)
            if (TableExists(t))
                answerIndexes.append(LibraryAnswerIndex(t));
        for (const TAnswerIndex &i : answerIndexes)
            ExecSQL(i.Create);
        // The order keys came after the texts: where they are new, every track is folded again.
        const bool orderCreated = !TableExists(QStringLiteral("tracksearch_order"));
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_order (track_id INTEGER PRIMARY KEY, "
                               "artist_key BLOB NOT NULL, title_key BLOB NOT NULL)"));
        CreateOrderIndexes();
        // The short texts' rows came later as well.
        const bool shortCreated = !TableExists(QStringLiteral("tracksearch_short"));
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_short (gram TEXT NOT NULL, track_id INTEGER NOT "
                               "NULL, cols INTEGER NOT NULL, PRIMARY KEY (gram, track_id)) WITHOUT ROWID"));
        ExecSQL(QStringLiteral("CREATE INDEX IF NOT EXISTS tracksearch_short_track ON tracksearch_short (track_id)"));
        const bool created = !TableExists(QStringLiteral("tracksearch"));
        if (created) {
            // Tables other programs never read.
            ExecSQL(QStringLiteral("CREATE VIRTUAL TABLE tracksearch USING fts5(%1, tokenize=\"trigram "
                                   "case_sensitive 1\")")
                        .arg(QLatin1String(IndexColumns)));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_tags"));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_order"));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_short"));
        }
        if (missedChanges && !created) {
            // Tracks gone meanwhile are in neither list; their rows go with a full build.
            ExecSQL(QStringLiteral("DELETE FROM tracksearch"));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_tags"));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_order"));
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_short"));
        }
        if (created || missedChanges || orderCreated || tagRowsAdded || shortCreated)
            ExecSQL(QStringLiteral("INSERT OR IGNORE INTO tracksearch_queue (track_id) %1")
                        .arg(QLatin1String(AllTrackIds)));
        tr.Commit();
    }
    // The planner takes the narrow index only once it knows a track id names one row there,
    // and picks well between it and the table's own key only when it has the same figures
    // of both: the whole table is measured, once, when it has rows (the figures hold as it
    // grows).
    for (const TAnswerIndex &i : answerIndexes) {
        const bool measured =
            TableExists(QStringLiteral("sqlite_stat1"))
            && ScalarInt(QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE idx = :p0"),
                         {{QStringLiteral("p0"), i.Name}}, 0)
                   > 0;
        if (!measured && ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(i.Table), {}, 0))
            ExecSQL(QStringLiteral("ANALYZE %1").arg(i.Table));
    }
    FSearchIndex = true;
    const int64_t waiting = ScalarInt(QStringLiteral("SELECT count(*) FROM tracksearch_queue"), {}, 0);
    if (waiting <= FlushBatch) {
        FlushSearchQueue(-1);
        return;
    }
    Info(QStringLiteral("Building the search index: %1 tracks").arg(waiting));
    // Keys come in no order: kept up to date in batches, the order's indexes would be
    // rewritten nearly whole by every batch. They are made once at the end instead (a build
    // cut short gets them back on the next connect; no search walks them meanwhile, as the
    // queue is not empty).
    for (const TKeptOrder &o : KeptOrders)
        ExecSQL(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(o.Index)));
    // The connect does not wait for it: each batch commits on its own, so a build cut short
    // goes on from the queue with the next connect.
    FIndexBuilding = true;
    FIndexBuildConnect = FConnectId.load();
    QueueSearchIndexStep();
}

void TdmSQLite::QueueSearchIndexStep()
{
    QMetaObject::invokeMethod(this, [this] { BuildSearchIndexStep(); }, Qt::QueuedConnection);
}

void TdmSQLite::BuildSearchIndexStep()
{
    bool done = false, stale = false;
    const bool ran = Exec(
        [&] {
            stale = !FIndexBuilding || FIndexBuildConnect != FConnectId.load();
            if (stale)
                return;
            if (IsMySQL()) {
                done = FillMySQLSearchIndex(1);
                return;
            }
            done = FlushSearchQueue(BuildStep, BuildStep);
            if (done)
                CreateOrderIndexes();
        },
        QStringLiteral("SearchIndex"));
    if (stale)
        return;
    if (!ran || done) {
        // A failed step leaves the rest queued for the next connect; searches scan.
        FIndexBuilding = false;
        if (done)
            Info(QStringLiteral("Search index built"));
        return;
    }
    QueueSearchIndexStep();
}

void TdmSQLite::CreateOrderIndexes()
{
    for (const TKeptOrder &o : KeptOrders)
        ExecSQL(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON tracksearch_order (%2)")
                    .arg(QLatin1String(o.Index), QLatin1String(o.Columns)));
}

void TdmSQLite::PrepareMySQLSearchIndex()
{
    FMySQLOrder = false;
    FMySQLTrigramChoice.clear();
    FMySQLLibraryTables.clear();
    // Table changes commit at once here: every step can run again, and the index is only
    // used once a fill has completed (tracksearch_built), the triggers keeping it current
    // from before the fill began.
    QStringList columns;
    for (const TWeightColumn &c : WeightColumnList)
        columns << QStringLiteral("%1 VARBINARY(%2)").arg(QLatin1String(c.Name)).arg(c.Bytes);
    ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch (track_id BIGINT NOT NULL PRIMARY KEY, %1)")
                .arg(columns.join(QStringLiteral(", "))));
    ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_built (done INT, upto BIGINT)"));
    // The trigram table, the order keys and the short texts came later than the weights:
    // where one is new, the triggers are made again to keep it and the whole index is
    // filled again (in the background when it is large).
    const bool triNew = !TableExists(QStringLiteral("tracksearch_tri"));
    const bool orderNew = !TableExists(QStringLiteral("tracksearch_order"));
    const bool shortNew = !TableExists(QStringLiteral("tracksearch_short"));
    const bool tagsNew = !TableExists(QStringLiteral("tracksearch_tags"));
    if (triNew || orderNew || shortNew || tagsNew) {
        for (const char *t : {"tracks_ins", "tracks_upd", "tracks_del", "taginfo_ins", "taginfo_upd", "taginfo_del"})
            ExecSQL(QStringLiteral("DROP TRIGGER IF EXISTS tracksearch_%1").arg(QLatin1String(t)));
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_built"));
    }
    if (triNew)
        ExecSQL(QStringLiteral("CREATE TABLE tracksearch_tri (tri VARBINARY(6) NOT NULL, track_id BIGINT NOT NULL, "
                               "PRIMARY KEY (tri, track_id), KEY tracksearch_tri_track (track_id))"));
    if (shortNew)
        ExecSQL(QStringLiteral("CREATE TABLE tracksearch_short (gram VARBINARY(4) NOT NULL, track_id BIGINT NOT NULL, "
                               "cols TINYINT NOT NULL, PRIMARY KEY (gram, track_id), KEY tracksearch_short_track "
                               "(track_id))"));
    if (tagsNew)
        ExecSQL(QStringLiteral("CREATE TABLE tracksearch_tags (tag VARBINARY(%1) NOT NULL, track_id BIGINT NOT NULL, "
                               "PRIMARY KEY (tag, track_id), KEY tracksearch_tags_track (track_id))")
                    .arg(MySQLTagBytes));
    if (orderNew) {
        QStringList keys;
        for (const TMySQLOrder &o : MySQLOrders)
            keys << QStringLiteral("KEY %1 (%2, track_id)").arg(QLatin1String(o.Index), QLatin1String(o.Columns));
        ExecSQL(QStringLiteral("CREATE TABLE tracksearch_order (track_id BIGINT NOT NULL PRIMARY KEY, artist_key "
                               "VARBINARY(%1), title_key VARBINARY(%1), %2)")
                    .arg(MySQLOrderKeyBytes + 1)
                    .arg(keys.join(QStringLiteral(", "))));
    }
    // The positions of trigrams in a text (-1: the mark of a text longer than they reach).
    if (!TableExists(QStringLiteral("tracksearch_seq"))
        || ScalarInt(QStringLiteral("SELECT count(*) FROM tracksearch_seq WHERE n BETWEEN -1 AND %1")
                         .arg(TrigramPositions - 1),
                     {}, -1)
               != TrigramPositions + 1) {
        ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tracksearch_seq (n INT NOT NULL PRIMARY KEY)"));
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_seq"));
        // Digits crossed (the server caps recursive queries at 1000 rounds).
        ExecSQL(QStringLiteral("INSERT INTO tracksearch_seq (n) WITH d (n) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL "
                               "SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 "
                               "UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9), p (n) AS (SELECT a.n + 10 * "
                               "b.n + 100 * c.n + 1000 * e.n + 10000 * f.n FROM d a, d b, d c, d e, d f) SELECT n - 1 "
                               "FROM p WHERE n <= %1")
                    .arg(TrigramPositions));
    }
    // Triggers gone (a program that rebuilt a table drops them) may have missed changes:
    // the index is filled again.
    if (ScalarInt(QStringLiteral("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema = "
                                 "DATABASE() AND trigger_name IN (%1)")
                      .arg(QLatin1String(MySQLSearchTriggers)),
                  {}, 0)
        < 6)
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_built"));
    struct TSource
    {
        const char *Name;
        const char *Table;
        QStringList Searched; // the columns whose change matters
    };
    const TSource sources[] = {
        {"tracks", "tracks2", {"track_id", "fn", "language", "tagslist"}},
        {"taginfo", "taginfo", {"track_id", "artist", "title", "album", "year", "genre", "comment"}}};
    for (const auto &[name, table, searched] : sources) {
        const QString head = QStringLiteral("CREATE TRIGGER IF NOT EXISTS tracksearch_%1_%2 AFTER %3 ON %4 FOR EACH ROW BEGIN ");
        ExecSQL(head.arg(QLatin1String(name), QStringLiteral("ins"), QStringLiteral("INSERT"), QLatin1String(table))
                + WeightRefresh(QStringLiteral("NEW.track_id")) + QStringLiteral(" END"));
        // Play counts and the like change often and are not searched: those updates cost
        // nothing more. Compared byte for byte, as the collation would call "a" and "a "
        // the same while their weights differ.
        QStringList same;
        for (const QString &c : searched)
            same << QStringLiteral("BINARY OLD.%1 <=> BINARY NEW.%1").arg(c);
        ExecSQL(head.arg(QLatin1String(name), QStringLiteral("upd"), QStringLiteral("UPDATE"), QLatin1String(table))
                + QStringLiteral("IF NOT (%1) THEN ").arg(same.join(QStringLiteral(" AND ")))
                + WeightRefresh(QStringLiteral("OLD.track_id")) + WeightRefresh(QStringLiteral("NEW.track_id"))
                + QStringLiteral(" END IF; END"));
        ExecSQL(head.arg(QLatin1String(name), QStringLiteral("del"), QStringLiteral("DELETE"), QLatin1String(table))
                + WeightRefresh(QStringLiteral("OLD.track_id")) + QStringLiteral(" END"));
    }
    {
        QSqlQuery libs = OpenSQL(QStringLiteral("SELECT id FROM libraries ORDER BY id"));
        QStringList tables;
        while (libs.next())
            tables << QStringLiteral("library_%1").arg(libs.value(0).toLongLong());
        libs.finish();
        bool missed = false;
        for (const QString &t : tables)
            if (TableExists(t)) {
                FMySQLLibraryTables << t;
                missed = !CreateMySQLLibraryTriggers(t) || missed;
            }
        if (missed && !orderNew)
            ExecSQL(QStringLiteral("DELETE FROM tracksearch_built"));
    }
    // Filled in ranges of ids, each committed with how far it got: a fill cut short goes on
    // where it stopped, and no statement runs long enough for the client to give up on it.
    FMySQLFillUpto = -1;
    FMySQLFillRanges = 0;
    {
        QSqlQuery q = OpenSQL(QStringLiteral("SELECT done, upto FROM tracksearch_built"));
        if (q.next()) {
            if (q.value(0).toInt() == 1) {
                FSearchIndex = true;
                FMySQLOrder = MySQLOrderUsable();
                return;
            }
            FMySQLFillUpto = q.value(1).toLongLong();
        } else {
            q.finish();
            // No TRUNCATE: on a large index it can outlast the client's read timeout and
            // take the connection down. Each range below replaces its own rows instead.
            ExecSQL(QStringLiteral("INSERT INTO tracksearch_built (done, upto) VALUES (0, -1)"));
        }
    }
    QStringList lasts{QStringLiteral("(SELECT MAX(track_id) FROM tracks2)"), QStringLiteral("(SELECT MAX(track_id) FROM taginfo)")};
    for (const QString &t : std::as_const(FMySQLLibraryTables))
        lasts << QStringLiteral("(SELECT MAX(track_id) FROM %1)").arg(t);
    for (QString &l : lasts)
        l = QStringLiteral("COALESCE(%1, -1)").arg(l);
    FMySQLFillLast = ScalarInt(QStringLiteral("SELECT GREATEST(%1)").arg(lasts.join(QStringLiteral(", "))), {}, -1);
    // A few ranges are filled at once; more in the background, a range a step, while
    // searches scan the rows.
    if (FMySQLFillLast - FMySQLFillUpto <= FlushBatch) {
        FillMySQLSearchIndex(-1);
        return;
    }
    Info(QStringLiteral("Building the search index"));
    FIndexBuilding = true;
    FIndexBuildConnect = FConnectId.load();
    QueueSearchIndexStep();
}

bool TdmSQLite::MySQLOrderUsable()
{
    // The keys follow the space weight of one collation.
    return ScalarInt(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = DATABASE() "
                                    "AND table_name = 'taginfo' AND column_name IN ('artist', 'title') AND "
                                    "collation_name = :p0"),
                     {{QStringLiteral("p0"), QLatin1String(MySQLOrderCollation)}}, 0)
           == 2;
}

bool TdmSQLite::CreateMySQLLibraryTriggers(const QString &ATable)
{
    const bool had =
        ScalarInt(QStringLiteral("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema = DATABASE() "
                                 "AND trigger_name IN (:p0, :p1)"),
                  {{QStringLiteral("p0"), QStringLiteral("tracksearch_%1_ins").arg(ATable)},
                   {QStringLiteral("p1"), QStringLiteral("tracksearch_%1_upd").arg(ATable)}},
                  0)
        == 2;
    for (const char *e : {"ins", "upd"})
        ExecSQL(QStringLiteral("CREATE TRIGGER IF NOT EXISTS tracksearch_%1_%2 AFTER %3 ON %1 FOR EACH ROW %4")
                    .arg(ATable, QLatin1String(e), QLatin1String(e[0] == 'i' ? "INSERT" : "UPDATE"),
                         MySQLOrderInsert(QStringLiteral("NEW.track_id"),
                                          QStringLiteral("(SELECT 1 AS one) A LEFT JOIN taginfo I ON I.track_id = "
                                                         "NEW.track_id WHERE NEW.track_id IS NOT NULL"),
                                          QStringLiteral("INSERT IGNORE"))));
    return had;
}

bool TdmSQLite::FillMySQLSearchIndex(int ARanges)
{
    const vc::TMigrationHook hook = vc::CurrentMigrationHook();
    // A library deleted since (its rows went with its table).
    FMySQLLibraryTables.removeIf([this](const QString &ATable) { return !TableExists(ATable); });
    for (int n = 0; FMySQLFillUpto < FMySQLFillLast; ++n) {
        if (ARanges >= 0 && n >= ARanges)
            return false;
        if (hook)
            hook(CurrentSchemaVersion, FMySQLFillRanges);
        ++FMySQLFillRanges;
        const int64_t to = FMySQLFillUpto + MySQLFillIds;
        const QString range = QStringLiteral("track_id > %1 AND track_id <= %2").arg(FMySQLFillUpto).arg(to);
        const QString tracks = QStringLiteral("(SELECT track_id AS id FROM tracks2 WHERE %1 UNION SELECT track_id FROM "
                                              "taginfo WHERE %1) A LEFT JOIN tracks2 T ON T.track_id = A.id LEFT JOIN "
                                              "taginfo I ON I.track_id = A.id")
                                   .arg(range);
        QString keyed = QStringLiteral("SELECT track_id AS id FROM tracks2 WHERE %1 UNION SELECT track_id FROM taginfo "
                                       "WHERE %1")
                            .arg(range);
        for (const QString &t : std::as_const(FMySQLLibraryTables))
            keyed += QStringLiteral(" UNION SELECT track_id FROM %1 WHERE %2").arg(t, range);
        TDbTransaction tr(*this, true);
        ExecSQL(QStringLiteral("DELETE FROM tracksearch WHERE %1").arg(range));
        ExecSQL(QStringLiteral("REPLACE INTO tracksearch (track_id, %1) %2")
                    .arg(QLatin1String(WeightColumns), WeightSelect(QStringLiteral("A.id"), tracks)));
        for (const QString &sql : GramRefill(range, QStringLiteral("A.id"), tracks))
            ExecSQL(sql);
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_order WHERE %1").arg(range));
        ExecSQL(MySQLOrderInsert(QStringLiteral("A.id"),
                                 QStringLiteral("(%1) A LEFT JOIN taginfo I ON I.track_id = A.id").arg(keyed)));
        ExecSQL(QStringLiteral("UPDATE tracksearch_built SET upto = %1").arg(to));
        tr.Commit();
        FMySQLFillUpto = to;
    }
    // Rows of ids past the last track (tracks deleted while no trigger ran), a batch at a time.
    QStringList kept{QStringLiteral("tracksearch")};
    for (const TGramTable &g : GramTables)
        kept << QLatin1String(g.Name);
    kept << QStringLiteral("tracksearch_order");
    for (const QString &t : std::as_const(kept))
        while (ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE track_id > %2)")
                             .arg(t)
                             .arg(FMySQLFillUpto),
                         {}, 0)) {
            TDbTransaction tr(*this, true);
            ExecSQL(QStringLiteral("DELETE FROM %1 WHERE track_id > %2 LIMIT %3")
                        .arg(t)
                        .arg(FMySQLFillUpto)
                        .arg(MySQLFillIds * 20));
            tr.Commit();
        }
    ExecSQL(QStringLiteral("UPDATE tracksearch_built SET done = 1"));
    FSearchIndex = true;
    FMySQLOrder = MySQLOrderUsable();
    return true;
}

bool TdmSQLite::FlushSearchQueue(int64_t ALimit, int ABatch)
{
    const int batchRows = ABatch > 0 ? ABatch : FlushBatch;
    const vc::TMigrationHook hook = vc::CurrentMigrationHook();
    int64_t done = 0;
    int batch = 0;
    for (;;) {
        if (ALimit >= 0 && done >= ALimit)
            return ScalarInt(QStringLiteral("SELECT count(*) FROM tracksearch_queue"), {}, 0) == 0;
        // Each batch commits on its own: a build cut short keeps what it did.
        if (hook)
            hook(CurrentSchemaVersion, batch);
        ++batch;
        TDbTransaction tr(*this, true);
        struct TRow
        {
            int64_t Id;
            bool Exists;
            bool Indexed;
            TRaw Texts;
            QByteArray ArtistKey, TitleKey;
            TTexts Stored; // the index's texts of it now
            std::array<QVariant, TagRowCount> Copies; // for its tag rows, as stored
        };
        QList<TRow> rows;
        {
            QSqlQuery q = OpenSQL(QStringLiteral("SELECT Q.track_id, COALESCE(T.track_id, I.track_id), S.rowid, %1, "
                                                 "S.artist, S.title, S.fn, S.album, S.year, S.genre, S.comment, "
                                                 "S.language, %3 "
                                                 "FROM (SELECT track_id FROM tracksearch_queue ORDER BY track_id LIMIT %2) Q "
                                                 "LEFT JOIN tracks2 T ON T.track_id = Q.track_id "
                                                 "LEFT JOIN taginfo I ON I.track_id = Q.track_id "
                                                 "LEFT JOIN tracksearch S ON S.rowid = Q.track_id")
                                      .arg(QLatin1String(SourceColumns))
                                      .arg(batchRows)
                                      .arg(QLatin1String(TagRowSources)));
            while (q.next()) {
                TRow r{q.value(0).toLongLong(), !q.value(1).isNull(), !q.value(2).isNull(), {}, {}, {}, {}, {}};
                for (int i = 0; i <= TextCount; ++i)
                    r.Texts[size_t(i)] = vc::FieldAsText(q.value(3 + i));
                for (int i = 0; i < TextCount; ++i)
                    r.Stored[size_t(i)] = vc::FieldAsText(q.value(4 + TextCount + i));
                for (int i = 0; i < TagRowCount; ++i)
                    r.Copies[size_t(i)] = q.value(4 + 2 * TextCount + i);
                r.ArtistKey = vc::NoCaseAccKey(q.value(3));
                r.TitleKey = vc::NoCaseAccKey(q.value(4));
                rows.append(r);
            }
        }
        if (rows.isEmpty()) {
            tr.Commit();
            return true;
        }
        // Bound by position: a build binds millions of values.
        QSqlQuery del = Prepare(QStringLiteral("DELETE FROM tracksearch WHERE rowid = ?"));
        QSqlQuery ins = Prepare(QStringLiteral("INSERT INTO tracksearch (rowid, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(QLatin1String(IndexColumns)));
        QSqlQuery delTags = Prepare(QStringLiteral("DELETE FROM tracksearch_tags WHERE track_id = ?"));
        // Only statements that write one row or cannot stop half way: any other opens a
        // statement savepoint, which makes the text index write out what it holds in memory
        // (thousands of tiny segments over a build).
        QSqlQuery insTag = Prepare(QStringLiteral("INSERT INTO tracksearch_tags (tag, track_id, %1) VALUES (?, ?, ?, ?, ?, ?)")
                                       .arg(QLatin1String(TagRowColumns)));
        QSqlQuery delOrder = Prepare(QStringLiteral("DELETE FROM tracksearch_order WHERE track_id = ?"));
        QSqlQuery insOrder = Prepare(QStringLiteral("INSERT INTO tracksearch_order (track_id, artist_key, title_key) VALUES (?, ?, ?)"));
        QSqlQuery delShort = Prepare(QStringLiteral("DELETE FROM tracksearch_short WHERE track_id = ?"));
        QSqlQuery insShort = Prepare(QStringLiteral("INSERT INTO tracksearch_short (gram, track_id, cols) VALUES (?, ?, ?)"));
        int64_t last = rows.first().Id;
        for (const TRow &r : rows) {
            const QVariant id = qlonglong(r.Id);
            last = std::max(last, r.Id);
            const TFolded folded = r.Exists ? FoldTexts(r.Texts) : TFolded();
            // Texts unchanged (a new length, new cue points) stay in the index as they are:
            // rewriting them only grows its segments.
            const bool textsKept = r.Exists && r.Indexed && folded.Texts == r.Stored;
            if (r.Indexed && !textsKept) {
                del.bindValue(0, id);
                Run(del);
            }
            delTags.bindValue(0, id);
            Run(delTags);
            delOrder.bindValue(0, id);
            Run(delOrder);
            delShort.bindValue(0, id);
            Run(delShort);
            if (r.Exists) {
                if (!textsKept) {
                    ins.bindValue(0, id);
                    for (int i = 0; i < TextCount; ++i)
                        ins.bindValue(1 + i, folded.Texts[size_t(i)]);
                    Run(ins);
                }
                for (const QString &tag : folded.Tags) {
                    insTag.bindValue(0, tag);
                    insTag.bindValue(1, id);
                    for (int i = 0; i < TagRowCount; ++i)
                        insTag.bindValue(2 + i, r.Copies[size_t(i)]);
                    Run(insTag);
                }
                insOrder.bindValue(0, id);
                insOrder.bindValue(1, r.ArtistKey);
                insOrder.bindValue(2, r.TitleKey);
                Run(insOrder);
                for (const auto &[gram, columns] : ShortGrams(r.Texts, folded.Texts)) {
                    insShort.bindValue(0, gram);
                    insShort.bindValue(1, id);
                    insShort.bindValue(2, columns);
                    Run(insShort);
                }
            }
        }
        // The batch was the lowest ids waiting.
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_queue WHERE track_id <= %1").arg(last));
        tr.Commit();
        done += rows.size();
    }
}

bool TdmSQLite::SearchIndexReady()
{
    if (!FSearchIndex || IsMySQL())
        return FSearchIndex;
    // The background build answers no search: it would wait for a whole batch.
    if (FIndexBuilding)
        return false;
    // Most searches find nothing waiting and need no write.
    bool waiting = true;
    if (!Exec([&] { waiting = ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracksearch_queue)"), {}, 1) != 0; },
              QStringLiteral("SearchIndex"), false))
        return false;
    if (!waiting)
        return true;
    bool ready = false;
    Exec([&] { ready = FlushSearchQueue(SearchFlushLimit); }, QStringLiteral("SearchIndex"));
    return ready;
}

vc::TWeights TdmSQLite::WeightLookup(const QString &AText, bool ATag)
{
    // The server's own weights: a character may have none or several.
    vc::TWeights w;
    Exec(
        [&] {
            if (ATag) {
                if (ScalarInt(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM tracksearch_tags WHERE tag = X'00')"), {}, 0) == 1)
                    w.Lookup = vc::TWeightLookup::Tags;
                return;
            }
            QSqlQuery q = Prepare(QStringLiteral("SELECT LENGTH(%1) DIV 2, NOT EXISTS (SELECT 1 FROM tracksearch_tri WHERE "
                                                 "tri = ''), NOT EXISTS (SELECT 1 FROM tracksearch_short WHERE gram = '')")
                                      .arg(WeightOf(QStringLiteral("p0"))));
            q.bindValue(QStringLiteral(":p0"), vc::TextValue(AText));
            Run(q);
            if (!q.next())
                return;
            w.Count = q.value(0).toInt();
            if (w.Count >= 3 && q.value(1).toInt() == 1) {
                w.Lookup = vc::TWeightLookup::Trigrams;
                w.Trigrams = ChooseMySQLTrigrams(AText, w.Count);
            }
            else if ((w.Count == 1 || w.Count == 2) && q.value(2).toInt() == 1)
                w.Lookup = vc::TWeightLookup::Short;
        },
        QStringLiteral("SearchIndex"), false);
    return w;
}

QList<int> TdmSQLite::ChooseMySQLTrigrams(const QString &AText, int AWeights)
{
    // Each trigram's tracks are counted up to MySQLWalkRows (of at most Counted trigrams
    // spread over the text). The rarest under that, with those at most TrigramSpread times
    // as common, TrigramsUsed in all: each one more costs a lookup per candidate, which a
    // common one hardly repays. Where every one is that common, the first, middle and
    // last. Any trigram of the text narrows soundly, so the choice may lag behind the tracks.
    if (const auto it = FMySQLTrigramChoice.find(AText); it != FMySQLTrigramChoice.end())
        return it->second;
    const int all = AWeights - 2;
    constexpr int Counted = 32;
    QList<int> offsets;
    for (int i = 0, n = std::min(all, Counted); i < n; ++i)
        offsets << 2 * (n == 1 ? 0 : int(int64_t(i) * (all - 1) / (n - 1))) + 1;
    QStringList counts;
    const QString weights = WeightOf(QStringLiteral("p0"));
    for (int at : std::as_const(offsets))
        counts << MySQLCountedRows(MySQLTrigramRows(TrigramAt(weights, at)), MySQLWalkRows);
    QSqlQuery q = Prepare(QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")));
    q.bindValue(QStringLiteral(":p0"), vc::TextValue(AText));
    Run(q);
    QList<QPair<int64_t, int>> found;
    if (q.next())
        for (qsizetype i = 0; i < offsets.size(); ++i)
            found.append({q.value(int(i)).toLongLong(), offsets[i]});
    std::stable_sort(found.begin(), found.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
    QList<int> chosen;
    if (!found.isEmpty() && found.first().first < MySQLWalkRows)
        for (const auto &[rows, at] : std::as_const(found))
            if (chosen.size() < TrigramsUsed && rows < MySQLWalkRows
                && double(rows) <= std::max<double>(found.first().first, TrigramRareRows) * TrigramSpread)
                chosen << at;
    if (chosen.isEmpty())
        chosen = TrigramOffsets(AWeights);
    std::sort(chosen.begin(), chosen.end());
    if (FMySQLTrigramChoice.size() >= 1024)
        FMySQLTrigramChoice.clear();
    FMySQLTrigramChoice[AText] = chosen;
    return chosen;
}

TdmSQLite::TIndexMatch TdmSQLite::NarrowSearchIndexMatch(const TLibraryBuildQueryParams &AParams)
{
    sqlite3 *h = IsMySQL() ? nullptr : vc::NativeSQLiteHandle(FDB);
    // A trigram's rows are counted as far as Probed; past that, the share of the index's
    // rows they are among the ids the first Probed of them span tells how thick they lie
    // (ids need not be dense), counted up to Spanned rows.
    constexpr int64_t Probed = 256;
    constexpr int64_t Spanned = 8192;
    static_assert(Probed == 256 && Spanned == 8192, "the statements below count as far");
    sqlite3_stmt *probe = nullptr;
    sqlite3_stmt *span = nullptr;
    int64_t ids[2] = {};
    if (!h
        || sqlite3_prepare_v2(h,
                              "SELECT count(*), min(rowid), max(rowid) FROM (SELECT rowid FROM tracksearch WHERE "
                              "tracksearch MATCH ?1 LIMIT 256)",
                              -1, &probe, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(h,
                              "SELECT count(*) FROM (SELECT 1 FROM tracksearch_docsize WHERE id BETWEEN ?1 AND ?2 "
                              "LIMIT 8192)",
                              -1, &span, nullptr)
               != SQLITE_OK
        || !NativeIntegers(h,
                           "SELECT (SELECT id FROM tracksearch_docsize ORDER BY id LIMIT 1), (SELECT id FROM "
                           "tracksearch_docsize ORDER BY id DESC LIMIT 1)",
                           nullptr, ids, 2)) {
        sqlite3_finalize(probe);
        sqlite3_finalize(span);
        return {vc::SearchIndexMatch(AParams), -1};
    }
    // The index's rows, at most: its span of ids.
    const double all = double(ids[1]) - double(ids[0]) + 1;
    auto rows = [&](const QString &AMatch) -> double {
        sqlite3_reset(probe);
        if (sqlite3_bind_text16(probe, 1, AMatch.utf16(), int(AMatch.size() * sizeof(QChar)), SQLITE_TRANSIENT)
                != SQLITE_OK
            || sqlite3_step(probe) != SQLITE_ROW)
            return -1;
        const int64_t count = sqlite3_column_int64(probe, 0);
        if (count < Probed)
            return double(count);
        sqlite3_reset(span);
        sqlite3_bind_int64(span, 1, sqlite3_column_int64(probe, 1));
        sqlite3_bind_int64(span, 2, sqlite3_column_int64(probe, 2));
        if (sqlite3_step(span) != SQLITE_ROW)
            return -1;
        return double(count) / double(std::max<int64_t>(count, sqlite3_column_int64(span, 0))) * all;
    };
    TIndexMatch match;
    match.Match = vc::SearchIndexMatch(AParams, rows, all, &match.Share);
    // A short text's rows, counted the same way (a gram's rows lie in track id order).
    sqlite3_stmt *shortProbe = nullptr;
    bool counted = true;
    QList<std::pair<QString, int>> grams;
    for (const TShortText &t : ShortTexts) {
        if (const QString g = ShortGram(AParams.*t.Field); !g.isEmpty())
            grams.append({g, t.Columns});
        if (const QString g = AccentGram(AParams.*t.Field); TextLikeKeepsAccents() && !g.isEmpty())
            grams.append({g, t.Columns});
    }
    for (const auto &[gram, columns] : grams) {
        if (!shortProbe
            && sqlite3_prepare_v2(h,
                                  "SELECT count(*), min(track_id), max(track_id) FROM (SELECT track_id FROM "
                                  "tracksearch_short WHERE gram = ?1 AND cols & ?2 LIMIT 256)",
                                  -1, &shortProbe, nullptr)
                   != SQLITE_OK) {
            counted = false;
            break;
        }
        sqlite3_reset(shortProbe);
        double found = -1;
        if (sqlite3_bind_text16(shortProbe, 1, gram.utf16(), int(gram.size() * sizeof(QChar)), SQLITE_TRANSIENT)
                == SQLITE_OK
            && sqlite3_bind_int(shortProbe, 2, columns) == SQLITE_OK && sqlite3_step(shortProbe) == SQLITE_ROW) {
            const int64_t count = sqlite3_column_int64(shortProbe, 0);
            found = double(count);
            if (count >= Probed) {
                sqlite3_reset(span);
                sqlite3_bind_int64(span, 1, sqlite3_column_int64(shortProbe, 1));
                sqlite3_bind_int64(span, 2, sqlite3_column_int64(shortProbe, 2));
                found = sqlite3_step(span) == SQLITE_ROW
                            ? double(count) / double(std::max<int64_t>(count, sqlite3_column_int64(span, 0))) * all
                            : -1;
            }
        }
        if (found < 0) {
            counted = false;
            break;
        }
        if (all > 0 && (match.Share < 0 || found / all < match.Share))
            match.Share = found / all;
    }
    if (!counted)
        match.Share = -1;
    sqlite3_finalize(shortProbe);
    sqlite3_finalize(probe);
    sqlite3_finalize(span);
    return match;
}

QString TdmSQLite::SearchIndexConditions(const TLibraryBuildQueryParams &AParams)
{
    if (!IsMySQL())
        return vc::SearchIndexConditions(AParams, false, {}, TextLikeKeepsAccents());
    return vc::SearchIndexConditions(AParams, true,
                                     [this](const QString &AText, bool ATag) { return WeightLookup(AText, ATag); });
}

QString TdmSQLite::SearchIndexClause(const TLibraryBuildQueryParams &AParams)
{
    if (!FUseSearchIndex || !FSearchIndex)
        return QString();
    return SearchIndexConditions(AParams);
}

QString TdmSQLite::UsableSearchQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams)
{
    if (IsMySQL() && FSearchIndex)
        return AQuery; // filled once, kept by the server's triggers
    const QString conditions = SearchIndexConditions(AParams);
    if (conditions.isEmpty()) {
        // A sorted page may still walk the kept order, once the waiting tracks are in it.
        if (FUseSearchIndex && FSearchIndex && !IsMySQL())
            SearchIndexReady();
        return AQuery;
    }
    if (!AQuery.contains(conditions) || SearchIndexReady())
        return AQuery;
    // Not usable now: the search's own conditions alone give the same rows.
    QString q = AQuery;
    q.remove(conditions);
    return q;
}

TdmSQLite::TOrderedPage TdmSQLite::OrderedPageQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                                                    double AShare)
{
    if (IsMySQL() || !FUseSearchIndex || !FSearchIndex || AParams.LibraryId < 0)
        return {};
    // An answer the index narrows lies wholly in the kept order (a track the index does not
    // know has no key); any other only while every row of the library has its key.
    QString clause = SearchIndexClause(AParams);
    QString built = LibraryBuildQuery(AParams);
    if (built.isEmpty() || !built.endsWith(clause) || !AQuery.startsWith(built))
        return {};
    static const QRegularExpression pageRe(QStringLiteral("^ (ORDER BY .*) LIMIT ([0-9]{1,9})$"));
    const QRegularExpressionMatch m = pageRe.match(QStringView(AQuery).mid(built.size()));
    if (!m.hasMatch())
        return {};
    const int limit = m.captured(2).toInt();
    if (limit <= 0 || limit > OrderPageLimit)
        return {};
    const TKeptOrder *kept = nullptr;
    bool desc = false;
    // The search panel spaces its clause its own way.
    const QString orderBy = m.captured(1).simplified();
    for (const TKeptOrder &o : KeptOrders)
        for (bool d : {false, true})
            if (orderBy == LibraryOrderBy(o.Keys, d)) {
                kept = &o;
                desc = d;
            }
    if (!kept)
        return {};
    const QString table = QStringLiteral(" FROM library_%1 L LEFT JOIN ").arg(AParams.LibraryId);
    if (built.count(table) != 1 || (!clause.isEmpty() && built.count(QStringLiteral(" AND L.track_id IN (SELECT ")) == 0))
        return {};
    // Texts alone whose candidates are a large share of the index: walked as if the index
    // did not narrow them (their own conditions decide each row all the same).
    if (AShare >= OrderThickShare && !clause.contains(QStringLiteral("tracksearch_tags")) && LibraryRowsKeyed(AParams.LibraryId)) {
        built.chop(clause.size());
        clause.clear();
    }
    if (clause.isEmpty() && !LibraryRowsKeyed(AParams.LibraryId))
        return {};
    if (ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracksearch_order WHERE artist_key = X'00') OR "
                                 "EXISTS (SELECT 1 FROM tracksearch_order WHERE title_key = X'00')"),
                  {}, 1)
        != 0)
        return {}; // a number among the keys
    // Rows tying on the list's order come in track id order: one of the orders the sorted
    // search itself may give them in.
    const QString dir = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const QStringList columns = QString::fromLatin1(kept->Columns).split(QStringLiteral(", ")) << QStringLiteral("track_id");
    QStringList order, qualified;
    for (const QString &c : columns) {
        order << c + dir;
        qualified << QStringLiteral("K.") + c;
    }
    // The keys of the entry AOffset places on in the order (found by walking the index
    // alone), to compare the walked keys with; empty past the end.
    auto entryAt = [&](int AOffset) -> QString {
        QSqlQuery b = OpenSQL(QStringLiteral("SELECT %1 FROM tracksearch_order INDEXED BY %2 ORDER BY %3 LIMIT 1 OFFSET %4")
                                  .arg(columns.join(QStringLiteral(", ")), QLatin1String(kept->Index),
                                       order.join(QStringLiteral(", ")))
                                  .arg(AOffset));
        if (!b.next())
            return QString();
        QStringList values;
        for (int i = 0; i + 1 < columns.size(); ++i)
            values << QStringLiteral("X'%1'").arg(QString::fromLatin1(b.value(i).toByteArray().toHex()));
        values << QString::number(b.value(int(columns.size()) - 1).toLongLong());
        return values.join(QStringLiteral(", "));
    };
    const QString keys = qualified.join(QStringLiteral(", "));
    const QString upTo = desc ? QStringLiteral(">=") : QStringLiteral("<=");
    const QString past = desc ? QStringLiteral("<") : QStringLiteral(">");
    QString q = built;
    q.replace(table, QStringLiteral(" FROM tracksearch_order K INDEXED BY %1 CROSS JOIN library_%2 L ON L.track_id = "
                                    "K.track_id LEFT JOIN ")
                         .arg(QLatin1String(kept->Index))
                         .arg(AParams.LibraryId));
    // The index's conditions test the walked ids before their rows are read.
    q.replace(QStringLiteral(" AND L.track_id IN (SELECT "), QStringLiteral(" AND K.track_id IN (SELECT "));
    QStringList outer;
    for (const QString &o : order)
        outer << QStringLiteral("K.") + o;
    const QString walkOrder = QStringLiteral(" ORDER BY %1").arg(outer.join(QStringLiteral(", ")));
    // The walk stops at the page, or at the entry OrderWalk places on, whichever comes
    // first; it is taken in two parts, the first OrderProbe entries and the rest, so an
    // answer too thin to fill the page there goes to the sort after the probe alone.
    TOrderedPage page;
    page.Page = limit;
    page.Scale = OrderWalk / OrderProbe;
    if (!clause.isEmpty()) {
        // A narrowed walk tests each entry against the index's candidates, built once per
        // statement: it walks in one part, once its first condition's candidates, counted
        // as far as the page, show the page can be filled at all.
        const QString in = QStringLiteral(" AND L.track_id IN (");
        const qsizetype from = clause.indexOf(in) + in.size();
        qsizetype to = from;
        for (int depth = 1; to < clause.size() && depth > 0; ++to)
            depth += clause[to] == u'(' ? 1 : clause[to] == u')' ? -1 : 0;
        if (from < in.size() || to > clause.size() || clause[to - 1] != u')')
            return {};
        const QString walkEnd = entryAt(OrderWalk - 1);
        page.Probe = q + (walkEnd.isEmpty() ? QString() : QStringLiteral(" AND (%1) %2 (%3)").arg(keys, upTo, walkEnd))
                     + walkOrder + QStringLiteral(" LIMIT %1").arg(limit);
        page.Candidates = QStringLiteral("SELECT 0, NULL, NULL FROM (%1) LIMIT %2")
                              .arg(clause.mid(from, to - 1 - from))
                              .arg(OrderSortRows * limit + 1);
        page.SortRows = OrderSortRows * limit;
        // The candidates in the kept order: their keys alone looked up and sorted (bytes,
        // not the collation) first, then their rows read in that order, part by part, each
        // tested by the search's own conditions, until the page is full.
        QString candidates = clause;
        candidates.replace(QStringLiteral(" AND L.track_id IN (SELECT "), QStringLiteral(" AND K.track_id IN (SELECT "));
        page.SortedIds = QStringLiteral("SELECT K.track_id, NULL, NULL FROM tracksearch_order K WHERE TRUE%1%2")
                             .arg(candidates, walkOrder);
        page.SortedRows = built.chopped(clause.size());
        page.SortedRows.replace(table, QStringLiteral(" FROM tracksearch_order K CROSS JOIN library_%1 L ON L.track_id = "
                                                      "K.track_id LEFT JOIN ")
                                           .arg(AParams.LibraryId));
        page.SortedOrder = walkOrder;
        return page;
    }
    const QString probeEnd = entryAt(OrderProbe - 1);
    if (probeEnd.isEmpty()) {
        page.Probe = q + walkOrder + QStringLiteral(" LIMIT %1").arg(limit);
        return page;
    }
    page.Probe = q + QStringLiteral(" AND (%1) %2 (%3)").arg(keys, upTo, probeEnd) + walkOrder
                 + QStringLiteral(" LIMIT %1").arg(limit);
    const QString walkEnd = entryAt(OrderWalk - 1);
    page.Rest = q + QStringLiteral(" AND (%1) %2 (%3)").arg(keys, past, probeEnd)
                + (walkEnd.isEmpty() ? QString() : QStringLiteral(" AND (%1) %2 (%3)").arg(keys, upTo, walkEnd)) + walkOrder;
    return page;
}

bool TdmSQLite::LibraryRowsKeyed(int32_t ALibraryId)
{
    sqlite3 *h = vc::NativeSQLiteHandle(FDB);
    if (!h || ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracksearch_queue)"), {}, 1) != 0)
        return false;
    // Looking through the whole library costs a scan: the answer holds while neither this
    // connection nor another one changed the file.
    int64_t version = 0;
    if (!NativeIntegers(h, "PRAGMA data_version", nullptr, &version, 1))
        return false;
    const int64_t changes = sqlite3_total_changes64(h);
    if (FKeyedRows.Handle == h && FKeyedRows.Library == ALibraryId && FKeyedRows.Changes == changes
        && FKeyedRows.Version == version)
        return FKeyedRows.All;
    const bool all =
        ScalarInt(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM library_%1 L WHERE NOT EXISTS (SELECT 1 FROM "
                                 "tracksearch_order K WHERE K.track_id = L.track_id))")
                      .arg(ALibraryId),
                  {}, 0)
        == 1;
    FKeyedRows = {h, ALibraryId, changes, version, all};
    return all;
}

bool TdmSQLite::ReadMySQLOrderedPage(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                                     const std::function<QVariant(const QString &)> &AValue,
                                     QList<TLibraryTrack> &AList, int64_t &ATotal)
{
    if (!IsMySQL() || !FUseSearchIndex || !FSearchIndex || !FMySQLOrder || AParams.LibraryId < 0)
        return false;
    const QString clause = SearchIndexClause(AParams);
    QString built = LibraryBuildQuery(AParams);
    if (built.isEmpty() || !built.endsWith(clause) || !AQuery.startsWith(built))
        return false;
    static const QRegularExpression pageRe(QStringLiteral("^ (ORDER BY .*) LIMIT ([0-9]{1,9})$"));
    const QRegularExpressionMatch m = pageRe.match(QStringView(AQuery).mid(built.size()));
    if (!m.hasMatch())
        return false;
    const int limit = m.captured(2).toInt();
    if (limit <= 0 || limit > OrderPageLimit)
        return false;
    const TMySQLOrder *kept = nullptr;
    bool desc = false;
    const QString orderBy = m.captured(1).simplified();
    static_assert(std::size(KeptOrders) == std::size(MySQLOrders), "the same orders kept on both back ends");
    for (size_t i = 0; i < std::size(KeptOrders); ++i)
        for (bool d : {false, true})
            if (orderBy == LibraryOrderBy(KeptOrders[i].Keys, d)) {
                kept = &MySQLOrders[i];
                desc = d;
            }
    const QString table = QStringLiteral(" FROM library_%1 L LEFT JOIN ").arg(AParams.LibraryId);
    if (!kept || built.count(table) != 1)
        return false;
    auto bind = [&](QSqlQuery &AQ, const QString &ASQL) {
        for (const QString &name : vc::PlaceholderNames(ASQL))
            AQ.bindValue(u':' + name, AValue(name));
    };
    const QString dir = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const QStringList columns = QString::fromLatin1(kept->Columns).split(QStringLiteral(", ")) << QStringLiteral("track_id");
    QStringList order;
    for (const QString &c : columns)
        order << QStringLiteral("K.") + c + dir;
    const QString walkOrder = QStringLiteral(" ORDER BY %1").arg(order.join(QStringLiteral(", ")));
    // The first key of the entry AOffset places on in the order, as a literal; empty past
    // the end. The walk is bounded by it alone: ties on it fall wholly on one side.
    const QString first = columns.first();
    auto entryAt = [&](int AOffset) -> QString {
        QSqlQuery b = OpenSQL(QStringLiteral("SELECT K.%1 FROM tracksearch_order K FORCE INDEX (%2)%3 LIMIT 1 OFFSET %4")
                                  .arg(first, QLatin1String(kept->Index), walkOrder)
                                  .arg(AOffset));
        if (!b.next())
            return QString();
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(b.value(0).toByteArray().toHex()));
    };
    std::optional<QString> walkEnd;
    auto walkEndAt = [&]() -> const QString & {
        if (!walkEnd)
            walkEnd = entryAt(OrderWalk - 1);
        return *walkEnd;
    };
    // A text the trigrams narrow to fewer tracks than the page is sorted whole (its answer
    // is small); to fewer than MySQLWalkRows (unless the whole order fits in the walk), and
    // where the walk falls short, the candidates' keys are sorted and the page read from
    // the first of them. A common text, a short one and none walk the order, each row
    // tested by the search's own conditions alone.
    bool walkIt = true, sortCandidates = false;
    if (!clause.isEmpty()) {
        QStringList lookups; // the rows each lookup of the clause reads
        // A table's rows where the clause narrows by them.
        auto lookedUp = [&](const QString &ARows) {
            if (clause.contains(MySQLTracksIn(ARows)))
                lookups << ARows;
        };
        // The trigrams the clause looks up, each by its offset in the text's weights.
        auto trigrams = [&](const QString &AParam) {
            const QString weights = WeightOf(AParam);
            const QRegularExpression at(QStringLiteral("G[0-9]+\\.tri = ")
                                        + QRegularExpression::escape(TrigramAt(weights, 0).chopped(5))
                                        + QStringLiteral("([0-9]+), 6\\)"));
            for (const QRegularExpressionMatch &m : at.globalMatch(clause))
                lookups << MySQLTrigramRows(TrigramAt(weights, m.captured(1).toInt()));
        };
        for (const TShortText &t : ShortTexts) {
            const QString param = QStringLiteral("search_") + QLatin1String(t.Param);
            trigrams(param);
            lookedUp(MySQLShortRows(WeightOf(param), t.Columns));
        }
        const QStringList tags = AParams.TagsString.split(u'\t');
        for (int i = 0; i < tags.size(); ++i) {
            const QString param = QStringLiteral("search_tag_%1").arg(i);
            trigrams(param);
            lookedUp(MySQLTagRows(WeightOf(param)));
        }
        // Counted as far as the page first (a rare text's common trigrams cost no more),
        // then as far as MySQLWalkRows where the order is longer than the walk.
        auto fewest = [&](int AUpTo) -> int64_t {
            QStringList counts;
            for (const QString &rows : std::as_const(lookups))
                counts << MySQLCountedRows(rows, AUpTo);
            const QString sql = QStringLiteral("SELECT LEAST(%1, %2)").arg(counts.join(QStringLiteral(", "))).arg(AUpTo);
            QSqlQuery q = Prepare(sql);
            bind(q, sql);
            Run(q);
            return q.next() ? q.value(0).toLongLong() : -1;
        };
        if (!lookups.isEmpty()) {
            if (fewest(limit) < limit)
                return false;
            // Too few to promise the page within the walk: their keys are sorted instead.
            walkIt = walkEndAt().isEmpty() || fewest(MySQLWalkRows) >= MySQLWalkRows;
            sortCandidates = true;
        }
        built.chop(clause.size());
    }
    // Every row of the library has its track's keys (the triggers see to it) unless its
    // track id is NULL.
    if (ScalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM library_%1 WHERE track_id IS NULL)").arg(AParams.LibraryId),
                  {}, 1)
        != 0)
        return false;
    // Tracks whose keys could not be made are left out of the walk and sorted in with its
    // page by the server; a page of many such is sorted whole.
    QStringList keyless, notNull;
    for (qsizetype i = 0; i + 1 < columns.size(); ++i) {
        QSqlQuery k = OpenSQL(QStringLiteral("SELECT track_id FROM tracksearch_order WHERE %1 IS NULL LIMIT %2")
                                  .arg(columns[i])
                                  .arg(OrderPageLimit + 1));
        while (k.next())
            keyless << QString::number(k.value(0).toLongLong());
        notNull << QStringLiteral(" AND K.%1 IS NOT NULL").arg(columns[i]);
    }
    if (keyless.size() > OrderPageLimit)
        return false;
    const QString upTo = desc ? QStringLiteral(">=") : QStringLiteral("<=");
    const QString past = desc ? QStringLiteral("<") : QStringLiteral(">");
    QString q = built;
    q.replace(table, QStringLiteral(" FROM tracksearch_order K FORCE INDEX (%1) STRAIGHT_JOIN library_%2 L ON L.track_id "
                                    "= K.track_id LEFT JOIN ")
                         .arg(QLatin1String(kept->Index))
                         .arg(AParams.LibraryId));
    q += notNull.join(QString());
    QList<TLibraryTrack> list;
    int64_t total = 0;
    auto walk = [&](const QString &ABounds, int ALimit) {
        const QString sql = q + ABounds + walkOrder + QStringLiteral(" LIMIT %1").arg(ALimit);
        QSqlQuery w = Prepare(sql);
        bind(w, sql);
        Run(w);
        while (w.next())
            vc::AddSearchRow(list, total, w.value(0), w.value(1), w.value(2));
    };
    // The first MySQLOrderProbe entries, and the rest up to OrderWalk only where a quarter
    // of those is in the answer: each entry walked costs about what a row of the answer
    // does, so a thinner answer costs less as its candidates' keys or the whole sort.
    const QString probeEnd = walkIt ? entryAt(MySQLOrderProbe - 1) : QString();
    if (!walkIt) {
        // the candidates' keys below
    } else if (probeEnd.isEmpty()) {
        walk(QString(), limit);
    } else {
        walk(QStringLiteral(" AND K.%1 %2 %3").arg(first, upTo, probeEnd), limit);
        const qsizetype found = list.size();
        if (found < limit && found * 4 >= MySQLOrderProbe) {
            walk(QStringLiteral(" AND K.%1 %2 %3").arg(first, past, probeEnd)
                     + (walkEndAt().isEmpty() ? QString() : QStringLiteral(" AND K.%1 %2 %3").arg(first, upTo, walkEndAt())),
                 int(limit - found));
        }
    }
    QStringList ids = keyless;
    if (list.size() < limit) {
        // Fewer there than the page: the whole answer is sorted, or the first of the
        // candidates by their keys.
        if (!sortCandidates)
            return false;
        list.clear();
        total = 0;
        QString candidates = clause;
        candidates.replace(QStringLiteral(" AND L.track_id IN (SELECT "), QStringLiteral(" AND K.track_id IN (SELECT "));
        const QString sql = QStringLiteral("SELECT K.track_id FROM tracksearch_order K WHERE TRUE") + candidates
                            + notNull.join(QString()) + walkOrder
                            + QStringLiteral(" LIMIT %1").arg(OrderSortRows * limit);
        QSqlQuery c = Prepare(sql);
        bind(c, sql);
        Run(c);
        qsizetype found = 0;
        for (; c.next(); ++found)
            ids << QString::number(c.value(0).toLongLong());
        sortCandidates = found == OrderSortRows * limit; // there may be more
    } else if (keyless.isEmpty()) {
        ids.clear();
    }
    if (!ids.isEmpty()) {
        for (const TLibraryTrack &t : std::as_const(list))
            ids << QString::number(t.TrackId);
        // The keyless tracks with the first page's worth of the rest, sorted by the server;
        // where those do not fill the page, with all of them. Without keyless tracks the
        // ids are in the kept order, so the rows of the first part come before all others
        // and only the rest is read after them.
        qsizetype from = 0;
        for (qsizetype run : {keyless.size() + limit, ids.size()}) {
            if (!keyless.isEmpty() || from == 0) {
                list.clear();
                total = 0;
                from = 0;
            }
            const QString sql = built + QStringLiteral(" AND L.track_id IN (%1) ").arg(ids.mid(from, run - from).join(u','))
                                + QStringLiteral("%1 LIMIT %2").arg(m.captured(1)).arg(limit - list.size());
            QSqlQuery w = Prepare(sql);
            bind(w, sql);
            Run(w);
            while (w.next())
                vc::AddSearchRow(list, total, w.value(0), w.value(1), w.value(2));
            if (list.size() == limit || run >= ids.size())
                break;
            from = keyless.isEmpty() ? run : 0;
        }
        if (list.size() < limit && sortCandidates)
            return false; // the candidates read did not fill the page; more may
    }
    AList = list;
    ATotal = total;
    return true;
}

int64_t TdmSQLite::CheckMySQLSearchIndex()
{
    // The index's tables: the weights and the tables of grams, whose rows are worked out
    // again into temporary tables of their shape.
    QStringList tables{QStringLiteral("tracksearch")};
    for (const TGramTable &g : GramTables)
        tables << QLatin1String(g.Name);
    auto expected = [](const TGramTable &AGrams) { return QLatin1String(AGrams.Name) + QStringLiteral("_expected"); };
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
                                 "table_name IN ('%1', 'tracksearch_built')")
                      .arg(tables.join(QStringLiteral("', '"))),
                  {}, 0)
            < tables.size() + 1
        || ScalarInt(QStringLiteral("SELECT COALESCE(MAX(done), 0) FROM tracksearch_built"), {}, 0) != 1)
        return 0; // not built yet: the next connect fills it
    // Every track's weights and trigrams worked out again and compared with the index, in
    // the fill's ranges of ids, each range in one transaction; a track that differs, is
    // missing or is left over gets its rows made again at once.
    QStringList same;
    for (const TWeightColumn &c : WeightColumnList)
        same << QStringLiteral("S.%1 <=> IF(LENGTH(WEIGHT_STRING(%2)) > %3, NULL, WEIGHT_STRING(%2))")
                    .arg(QLatin1String(c.Name), QLatin1String(c.Source))
                    .arg(c.Bytes);
    for (const TGramTable &g : GramTables)
        ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 LIKE %2").arg(expected(g), QLatin1String(g.Name)));
    ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS tracksearch_stale (id BIGINT NOT NULL PRIMARY KEY)"));
    // The ids of the tracks and of every table of the index.
    auto ends = [&](const char *AEnd, const char *AOf, int ANone) {
        QStringList of;
        for (const QString &t : QStringList{QStringLiteral("tracks2"), QStringLiteral("taginfo")} + tables)
            of << QStringLiteral("COALESCE((SELECT %1(track_id) FROM %2), %3)").arg(QLatin1String(AOf), t).arg(ANone);
        return ScalarInt(QStringLiteral("SELECT %1(%2)").arg(QLatin1String(AEnd), of.join(QStringLiteral(", "))), {}, ANone);
    };
    const int64_t last = ends("GREATEST", "MAX", -1);
    const int64_t first = ends("LEAST", "MIN", 0);
    int64_t stale = 0;
    for (int64_t upto = first - 1; upto < last; upto += MySQLFillIds) {
        auto rangeOf = [&](const QString &AColumn) {
            return QStringLiteral("%1 > %2 AND %1 <= %3").arg(AColumn).arg(upto).arg(upto + MySQLFillIds);
        };
        const QString range = rangeOf(QStringLiteral("track_id"));
        const QString tracks = QStringLiteral("(SELECT track_id AS id FROM tracks2 WHERE %1 UNION SELECT track_id FROM "
                                              "taginfo WHERE %1) A LEFT JOIN tracks2 T ON T.track_id = A.id LEFT JOIN "
                                              "taginfo I ON I.track_id = A.id")
                                   .arg(range);
        TDbTransaction tr(*this, true);
        ExecSQL(QStringLiteral("DELETE FROM tracksearch_stale"));
        for (const TGramTable &g : GramTables)
            ExecSQL(QStringLiteral("DELETE FROM %1").arg(expected(g)));
        // Weights missing or different, and rows of no track.
        ExecSQL(QStringLiteral("INSERT IGNORE INTO tracksearch_stale (id) SELECT A.id FROM %1 LEFT JOIN tracksearch S ON "
                               "S.track_id = A.id WHERE S.track_id IS NULL OR NOT (%2)")
                    .arg(tracks, same.join(QStringLiteral(" AND "))));
        ExecSQL(QStringLiteral("INSERT IGNORE INTO tracksearch_stale (id) SELECT S.track_id FROM tracksearch S WHERE "
                               "%1 AND NOT EXISTS (SELECT 1 FROM tracks2 T WHERE T.track_id = S.track_id) AND NOT "
                               "EXISTS (SELECT 1 FROM taginfo I WHERE I.track_id = S.track_id)")
                    .arg(rangeOf(QStringLiteral("S.track_id"))));
        // Rows of a table of grams missing (or with other columns), and rows left over.
        for (const TGramTable &g : GramTables) {
            const QString name = QLatin1String(g.Name), key = QLatin1String(g.Key);
            ExecSQL(g.Insert(QStringLiteral("A.id"), tracks, expected(g)));
            ExecSQL(QStringLiteral("INSERT IGNORE INTO tracksearch_stale (id) SELECT E.track_id FROM %1 E LEFT JOIN %2 G "
                                   "ON G.%3 = E.%3 AND G.track_id = E.track_id WHERE G.track_id IS NULL OR NOT (%4)")
                        .arg(expected(g), name, key, QLatin1String(g.Same)));
            ExecSQL(QStringLiteral("INSERT IGNORE INTO tracksearch_stale (id) SELECT G.track_id FROM %2 G LEFT JOIN %1 E "
                                   "ON E.%3 = G.%3 AND E.track_id = G.track_id WHERE %4 AND E.track_id IS NULL")
                        .arg(expected(g), name, key, rangeOf(QStringLiteral("G.track_id"))));
        }
        const int64_t found = ScalarInt(QStringLiteral("SELECT COUNT(*) FROM tracksearch_stale"), {}, 0);
        if (found > 0) {
            const QString fix = QStringLiteral("tracksearch_stale A LEFT JOIN tracks2 T ON T.track_id = A.id LEFT JOIN "
                                               "taginfo I ON I.track_id = A.id");
            ExecSQL(QStringLiteral("DELETE FROM tracksearch WHERE track_id IN (SELECT id FROM tracksearch_stale)"));
            ExecSQL(QStringLiteral("INSERT INTO tracksearch (track_id, %1) %2")
                        .arg(QLatin1String(WeightColumns), WeightSelect(QStringLiteral("A.id"), fix)));
            for (const QString &sql :
                 GramRefill(QStringLiteral("track_id IN (SELECT id FROM tracksearch_stale)"), QStringLiteral("A.id"), fix))
                ExecSQL(sql);
        }
        tr.Commit();
        stale += found;
    }
    for (const TGramTable &g : GramTables)
        ExecSQL(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS %1").arg(expected(g)));
    ExecSQL(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS tracksearch_stale"));
    return stale;
}

QString TdmSQLite::TagRowsQuery(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                                const QString &ACondition, int *ADrivingTag)
{
    if (IsMySQL() || !FUseSearchIndex || !FSearchIndex || FIndexBuilding || AParams.LibraryId < 0 || AParams.Enabled)
        return QString();
    // Tags alone (to have and not to have): the tag rows hold all such a search reads.
    for (const QString *other : {&AParams.Artist, &AParams.Title, &AParams.ArtistTitle, &AParams.ArtistTitleFilename,
                                 &AParams.Album, &AParams.Genre, &AParams.Year, &AParams.Comment, &AParams.Duration,
                                 &AParams.Filename, &AParams.Intro, &AParams.BPM, &AParams.Language})
        if (!other->isEmpty())
            return QString();
    const QStringList tags = AParams.TagsString.split(u'\t');
    qsizetype first = 0;
    while (first < tags.size() && tags[first].isEmpty())
        ++first;
    if (AParams.TagsString.trimmed().isEmpty() || first == tags.size())
        return QString();
    const QString clause = SearchIndexClause(AParams);
    const QString driving = TagClause.arg(first);
    const QString built = LibraryBuildQuery(AParams);
    if (!clause.startsWith(driving) || built.isEmpty() || !built.endsWith(clause) || !AQuery.startsWith(built))
        return QString();
    // As it is, or in track id order (which the tag rows give).
    const QStringView rest = QStringView(AQuery).mid(built.size());
    if (!rest.isEmpty() && rest != u" ORDER BY L.track_id")
        return QString();
    const QString from = QStringLiteral(" FROM library_%1 L LEFT JOIN tracks2 T ON T.track_id = L.track_id LEFT JOIN "
                                        "taginfo I ON I.track_id = L.track_id ")
                             .arg(AParams.LibraryId);
    if (built.count(from) != 1)
        return QString();
    QString q = built;
    q.replace(from, QStringLiteral(" FROM tracksearch_tags T CROSS JOIN library_%1 L ON L.track_id = T.track_id ")
                        .arg(AParams.LibraryId));
    if (q.count(QStringLiteral("I.")) != q.count(QStringLiteral("I.length")))
        return QString(); // reads more of the tag cache than the length
    q.replace(QStringLiteral("I.length"), QStringLiteral("T.length"));
    q.replace(driving, QStringLiteral(" AND T.tag = :search_tag_%1").arg(first));
    if (ADrivingTag)
        *ADrivingTag = int(first);
    return q + ACondition + rest.toString();
}

void TdmSQLite::SetParallelSearch(bool AValue)
{
    QMutexLocker lock(&CS);
    FParallelSearch = AValue;
}

int TdmSQLite::LastSearchParts() const
{
    QMutexLocker lock(&CS);
    return FLastSearchParts;
}

bool TdmSQLite::ReadTagRowsInParts(const QString &AQuery, const TLibraryBuildQueryParams &AParams,
                                   const std::function<QVariant(const QString &)> &AValue,
                                   QList<TLibraryTrack> &AList, int64_t &ATotal)
{
    QMutexLocker lock(&CS);
    if (!FParallelSearch || !FPingResult || !FDBFileId || IsMySQL() || !IsOpen() || FTxDepth != 0)
        return false;
    const int count = std::min(MaxSearchParts, QThread::idealThreadCount());
    sqlite3 *h = vc::NativeSQLiteHandle(FDB);
    // Outside any transaction only: inside one this connection may see changes of its own
    // that no other connection sees yet, and a statement left running would hold a read
    // open, so the data version below would not move.
    if (count < 2 || !sqlite3_threadsafe() || !h || !sqlite3_get_autocommit(h))
        return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st))
            return false;
    int driving = -1;
    const QString sql = TagRowsQuery(AQuery, AParams, PartCondition, &driving);
    if (sql.isEmpty())
        return false;
    const QString tag = AValue(QStringLiteral("search_tag_%1").arg(driving)).toString();

    // The parts are read in transactions of their own, after the data version is read
    // here and before it is read again. This connection writes nothing meanwhile (it holds
    // the module's lock), so a version that moved means another connection committed while
    // the parts were read: they may not fit together, and the search is read again as one
    // statement.
    int64_t before = 0;
    int64_t after = 0;
    int64_t bounds[3] = {}; // first and last track id, rows up to PartsMinRows
    if (!NativeIntegers(h, "PRAGMA data_version", nullptr, &before, 1)
        || !NativeIntegers(h, TagBoundsSQL, &tag, bounds, 3) || bounds[2] < PartsMinRows)
        return false;
    const __int128 first = bounds[0];
    const __int128 span = __int128(bounds[1]) - first + 1;
    const int parts = int(std::min<__int128>(count, span));
    if (parts < 2)
        return false;
    if (!FSearchReaders) {
        try {
            FSearchReaders = std::make_unique<vc::TSearchReaders>(QByteArray(sqlite3_db_filename(h, "main")),
                                                                  *FDBFileId, FLikeInstalled, count);
        } catch (const std::system_error &) {
            return false; // no threads to be had now
        }
    }
    std::vector<vc::TSearchReaders::TPart> ranges(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        // Even ranges; the outer ones open, so no row lies outside all of them.
        ranges[size_t(i)].First =
            i == 0 ? std::numeric_limits<int64_t>::min() : int64_t(first + span * i / parts);
        ranges[size_t(i)].Last =
            i == parts - 1 ? std::numeric_limits<int64_t>::max() : int64_t(first + span * (i + 1) / parts - 1);
    }
    QHash<QString, QVariant> values;
    for (const QString &name : vc::PlaceholderNames(sql))
        values.insert(name.toLower(), AValue(name));
    if (!FSearchReaders->Run(sql, values, ranges) || !NativeIntegers(h, "PRAGMA data_version", nullptr, &after, 1)
        || after != before)
        return false;
    qsizetype rows = 0;
    for (const vc::TSearchReaders::TPart &r : ranges)
        rows += r.Rows.size();
    AList.clear();
    AList.reserve(rows);
    ATotal = 0;
    for (vc::TSearchReaders::TPart &r : ranges) {
        AList.append(std::move(r.Rows));
        ATotal += r.Total;
    }
    FLastSearchParts = parts;
    return true;
}
