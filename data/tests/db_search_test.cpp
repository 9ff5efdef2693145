// Library searches through the substring index answer exactly what the plain search
// answers: the same rows, in the same order when sorted, on every back end, right after
// any change to a track, and on a database that had no index before.
#include "db_testsupport.h"

#include "data/db_internal.h"
#include "data/db_text.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace dbtest;

namespace {

struct IndexedTrack
{
    const char *Key;
    const char *Path;
    const char *Artist; // nullptr: no tag-cache row
    const char *Title;
    const char *Album = "";
    const char *Comment = "";
    const char *Tags = nullptr; // nullptr: no parameters stored
    const char *Language = "";
    int Length = 180000;
};

// Longer than the MariaDB index keeps: such a text is always checked by the search itself.
const std::string LongComment = std::string(3000, 'x') + " needle";
const std::string LongTitle = std::string(4100, 'y') + " haystack";

const IndexedTrack IndexedTracks[] = {
    {"acdc", "/music/acdc/Highway.mp3", "AC/DC", "Highway to Hell", "Highway", "", "Rock\tClassic"},
    {"pipe", "/music/AC|DC.mp3", "AC|DC", "Pipe Dream", "", "", "Rock|Roll"},
    {"plain", "/music/ACDC.mp3", "ACDC", "Plain Song", "", "", "rock"},
    {"percent", "/music/100%.mp3", "Percent", "100% Pure", "", "", "Pop_Hits\t50%"},
    {"thousand", "/music/1000.mp3", "Thousand", "1000 Pure", "", "", "PopXHits\t500"},
    {"underscore", "/music/a_b.mp3", "Under", "a_b"},
    {"axb", "/music/axb.mp3", "Other", "axb"},
    {"cafe", "/music/Café.mp3", "Café Tacvba", "Éléphant", "Re", "Très bien", "Latin\tÉlectro", "es"},
    {"decomposed", "/music/Cafe\u0301 2.mp3", "Cafe\u0301 Noir", "Cre\u0300me", "", "", "Electro"},
    {"kino", "/music/Кино.mp3", "Кино", "Группа крови", "Группа крови", "", "Рок", "ru"},
    {"strasse", "/music/Strasse.mp3", "STRASSE", "Straße", "", "", "Deutsch"},
    {"aether", "/music/Aether.mp3", "Æther", "ﬁnal ﬂight", "", "", "ÆON"},
    {"istanbul", "/music/Istanbul.mp3", "İstanbul Band", "Istanbul", "", "", "Türk"},
    {"quote", "/music/Quote.mp3", "The \"Quoted\"", "Say {col} : \"x\" AND y*", "", "", "a\"b"},
    {"unknown", "/music/Unknown Band - Song.mp3", "", ""},
    {"notags", "/music/NoTags.mp3", nullptr, nullptr},
    {"short", "/music/ab.mp3", "A", "ab", "", "", "x"},
    {"longcomment", "/music/Long Comment.mp3", "Long", "Comment", "", LongComment.c_str()},
    {"longtitle", "/music/Long Title.mp3", "Long Title", LongTitle.c_str()},
    {"sakura", "/music/Sakura.mp3", "さくら", "ｻｸﾗ ２０００", "", "", "Ｊポップ"},
};

struct IndexCase
{
    const char *Name;
    std::function<void(TLibraryBuildQueryParams &)> Set;
    bool Indexed; // on SQLite the index narrows the rows down
    // MySQL's index takes patterns of any length, no empty tag and no plain empty text.
    std::optional<bool> IndexedMySQL = std::nullopt;
};

const IndexCase IndexCases[] = {
    {"empty", [](auto &) {}, false},
    {"empty texts", [](auto &p) { p.Artist = ""; p.TagsString = "\t"; }, false},
    {"plain word", [](auto &p) { p.Title = "pure"; }, true},
    {"artist", [](auto &p) { p.Artist = "highway"; }, true},
    {"case", [](auto &p) { p.Artist = "aC/dC"; }, true},
    {"accent in the text and the pattern", [](auto &p) { p.Artist = "CAFÉ"; }, true},
    {"accent in the text only", [](auto &p) { p.Artist = "cafe"; }, true},
    {"accent in the pattern only", [](auto &p) { p.Title = "crème"; }, true},
    {"accent in the title", [](auto &p) { p.ArtistTitle = "éLÉ"; }, true},
    {"cyrillic", [](auto &p) { p.ArtistTitle = "гРУППА"; }, true},
    {"sharp s", [](auto &p) { p.Title = "strasse"; }, true},
    {"sharp s in the pattern", [](auto &p) { p.ArtistTitle = "STRAßE"; }, true},
    {"ligature", [](auto &p) { p.Artist = "æther"; }, true},
    {"compatibility ligature", [](auto &p) { p.Title = "final"; }, true},
    {"dotted capital I", [](auto &p) { p.Artist = "istanbul"; }, true},
    {"katakana for hiragana", [](auto &p) { p.Artist = "サクラ"; }, true},
    {"full width for half width", [](auto &p) { p.Title = "サクラ"; }, true},
    {"full-width digits", [](auto &p) { p.Title = "2000"; }, true},
    {"full-width tag", [](auto &p) { p.TagsString = "jポップ"; }, true},
    {"escape character", [](auto &p) { p.Artist = "ac|dc"; }, true},
    {"escape character alone", [](auto &p) { p.Filename = "|"; }, false, true},
    {"literal percent", [](auto &p) { p.Title = "100%"; }, true},
    {"percent alone", [](auto &p) { p.Title = "%"; }, true},
    {"literal underscore", [](auto &p) { p.Title = "a_b"; }, true},
    {"underscore alone", [](auto &p) { p.ArtistTitleFilename = "_"; }, false, true},
    {"quotes and query syntax", [](auto &p) { p.Title = "{col} : \"x\" AND y*"; }, true},
    {"double quote", [](auto &p) { p.Artist = "\"quoted\""; }, true},
    {"one character", [](auto &p) { p.Artist = "a"; }, true},
    {"two characters", [](auto &p) { p.Title = "ab"; }, true},
    {"two characters once folded", [](auto &p) { p.Title = "e\u0301x"; }, true},
    {"three characters", [](auto &p) { p.Title = "ab"; p.Artist = "acd"; }, true},
    {"one character through the path", [](auto &p) { p.Artist = "K"; }, true},
    {"two characters without their accent", [](auto &p) { p.ArtistTitle = "ÉL"; }, true},
    {"one character folded to two", [](auto &p) { p.Title = "ß"; }, true},
    {"two cyrillic characters", [](auto &p) { p.Artist = "ки"; }, true},
    {"one wide character", [](auto &p) { p.Artist = "ｻ"; }, true},
    {"one accented character", [](auto &p) { p.Title = "É"; }, true},
    {"an accent no text has", [](auto &p) { p.Artist = "àc/dc"; }, true},
    {"a combining accent", [](auto &p) { p.ArtistTitle = "e\u0301"; }, true},
    {"two characters found nowhere", [](auto &p) { p.Title = "qz"; }, true},
    {"through the path when the tags are empty", [](auto &p) { p.Artist = "unknown band"; }, true},
    {"no tag row", [](auto &p) { p.Title = "notags"; }, true},
    {"artist, title or file", [](auto &p) { p.ArtistTitleFilename = "NOTAGS"; }, true},
    {"file name", [](auto &p) { p.Filename = "/MUSIC/ACDC/"; }, true},
    {"file name with an accent", [](auto &p) { p.Filename = "café"; }, true},
    {"album", [](auto &p) { p.Album = "группа"; }, true},
    {"comment", [](auto &p) { p.Comment = "TRÈS"; }, true},
    {"end of a long comment", [](auto &p) { p.Comment = "NEEDLE"; }, true},
    {"end of a long title", [](auto &p) { p.Title = "HAYSTACK"; }, true},
    {"language", [](auto &p) { p.Language = "ES"; }, false, true},
    {"two filters", [](auto &p) { p.Artist = "ac"; p.Title = "highway"; }, true},
    {"tag", [](auto &p) { p.TagsString = "Rock"; }, true},
    {"tag in other case", [](auto &p) { p.TagsString = "ROCK"; }, true},
    {"two tags", [](auto &p) { p.TagsString = "Rock\tClassic"; }, true},
    {"tag with the escape character", [](auto &p) { p.TagsString = "Rock|Roll"; }, true},
    {"tag with an underscore", [](auto &p) { p.TagsString = "Pop_Hits"; }, true},
    {"tag with a percent", [](auto &p) { p.TagsString = "50%"; }, true},
    {"tag with a quote", [](auto &p) { p.TagsString = "a\"b"; }, true},
    {"tag without its accent", [](auto &p) { p.TagsString = "electro"; }, true},
    {"tag with an accent", [](auto &p) { p.TagsString = "ÉLECTRO"; }, true},
    {"one-character tag", [](auto &p) { p.TagsString = "x"; }, true},
    {"tag excluded", [](auto &p) { p.ExcludeTagsString = "Rock"; }, false},
    {"tag and an excluded one", [](auto &p) { p.TagsString = "Rock"; p.ExcludeTagsString = "Classic"; }, true},
};

class DbSearchIndexTest : public DbLibraryFixture
{
protected:
    void AddTracks() override
    {
        for (const IndexedTrack &t : IndexedTracks)
            AddTrack(t);
    }

    int64_t AddTrack(const IndexedTrack &t)
    {
        TPlaylistEntry T;
        T.Artist = QString::fromUtf8(t.Artist);
        T.Title = QString::fromUtf8(t.Title);
        T.Album = QString::fromUtf8(t.Album);
        T.Comment = QString::fromUtf8(t.Comment);
        T.Duration = t.Length;
        TPlaylistEntry P;
        P.TagsList = QString::fromUtf8(t.Tags);
        P.Language = QString::fromUtf8(t.Language);
        const int64_t id =
            AddLibraryTrack(*M, FLib, QString::fromUtf8(t.Path), t.Artist ? &T : nullptr, t.Tags ? &P : nullptr);
        FKeys[id] = t.Key;
        return id;
    }

    int64_t IdOf(const std::string &AKey) const
    {
        for (const auto &[id, key] : FKeys)
            if (key == AKey)
                return id;
        return -1;
    }

    struct Answer
    {
        QList<std::pair<int64_t, QString>> Rows;
        int64_t Total = -1;
        bool Indexed = false;
        bool operator==(const Answer &A) const { return Rows == A.Rows && Total == A.Total; }
    };

    // One search, sorted so both answers can be compared row by row.
    Answer Search(TLibraryBuildQueryParams p, bool AUseIndex, const QString &AOrder = QStringLiteral("ORDER BY L.track_id"))
    {
        if (p.LibraryId == -1 && p.TempTableName.isEmpty())
            p.LibraryId = FLib;
        M->SetUseSearchIndex(AUseIndex);
        const QString sql = M->LibraryBuildQuery(p);
        Answer a;
        a.Indexed = sql.contains(QStringLiteral("tracksearch"));
        QList<TLibraryTrack> found;
        EXPECT_TRUE(M->LibrarySelect(sql + u' ' + AOrder, found, p, a.Total))
            << sql.toStdString() << "\n" << FSink.TakeErrors().join(u'\n').toStdString();
        for (const TLibraryTrack &t : found)
            a.Rows.append({t.TrackId, t.FN});
        M->SetUseSearchIndex(true);
        return a;
    }

    // A search by one tag answers as the same statement read through the Qt driver.
    Answer ExpectAsElsewhere(const QString &ATag, bool AUseIndex)
    {
        SCOPED_TRACE(ATag.toStdString());
        TLibraryBuildQueryParams p;
        p.LibraryId = FLib;
        p.TagsString = ATag;
        const Answer a = Search(p, AUseIndex);
        M->SetUseSearchIndex(AUseIndex);
        QString sql = M->LibraryBuildQuery(p) + QStringLiteral(" ORDER BY L.track_id");
        M->SetUseSearchIndex(true);
        QString literal = ATag;
        literal.replace(u'\'', QStringLiteral("''"));
        sql.replace(QStringLiteral(":tag_include_0"), u'\'' + literal + u'\'');
        sql.replace(QStringLiteral(":search_tag_0"), u'\'' + (IsMySQL() ? literal : literal.toLower()) + u'\'');
        Answer expected;
        expected.Total = 0;
        for (const QStringList &r : Raw()->Rows(sql)) {
            expected.Rows.append({r.value(0).toLongLong(), r.value(1) == u"NULL" ? QString() : r.value(1)});
            bool ok = false;
            const qlonglong len = r.value(2).toLongLong(&ok);
            if (ok)
                expected.Total += len;
        }
        EXPECT_FALSE(expected.Rows.isEmpty());
        EXPECT_TRUE(a == expected) << "found " << ::testing::PrintToString(Keys(a)) << " total " << a.Total
                                   << ", elsewhere " << ::testing::PrintToString(Keys(expected)) << " total "
                                   << expected.Total;
        return a;
    }

    std::set<std::string> Keys(const Answer &A)
    {
        std::set<std::string> keys;
        for (const auto &r : A.Rows)
            keys.insert(FKeys.count(r.first) ? FKeys[r.first] : "?");
        return keys;
    }

    // Every case of the table, with and without the index: the same answer.
    void ExpectEveryCaseAnswersAsThePlainSearch(bool ACheckIndexUse = true)
    {
        for (const IndexCase &c : IndexCases) {
            SCOPED_TRACE(c.Name);
            TLibraryBuildQueryParams p;
            c.Set(p);
            const Answer plain = Search(p, false);
            const Answer indexed = Search(p, true);
            EXPECT_FALSE(plain.Indexed);
            if (ACheckIndexUse) {
                EXPECT_EQ(indexed.Indexed, IsMySQL() ? c.IndexedMySQL.value_or(c.Indexed) : c.Indexed);
            }
            EXPECT_TRUE(indexed == plain) << "plain: " << ::testing::PrintToString(Keys(plain))
                                          << " indexed: " << ::testing::PrintToString(Keys(indexed));
        }
        const QStringList errors = FSink.TakeErrors();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    // The list's order of a row as the database compares it (on MySQL padded with spaces,
    // as far as the server sorts).
    QByteArray OrderOf(int64_t AId, const QStringList &AKeys)
    {
        // Read once per row and order while the rows stay as they are (each read is a query
        // of its own on another connection).
        const auto memo = std::make_pair(AId, AKeys.join(u','));
        if (const auto it = FOrderOf.find(memo); it != FOrderOf.end())
            return it->second;
        QByteArray &key = FOrderOf[memo];
        for (const QString &k : AKeys) {
            const QVariant v =
                IsMySQL() ? Raw()->Scalar(QStringLiteral("SELECT (SELECT WEIGHT_STRING(%1 AS CHAR(512)) FROM taginfo WHERE track_id = %2)")
                                              .arg(k)
                                              .arg(AId))
                          : Raw()->Scalar(QStringLiteral("SELECT (SELECT %1 FROM taginfo WHERE track_id = %2)").arg(k).arg(AId));
            const QByteArray part = IsMySQL() ? v.toByteArray() : vc::NoCaseAccKey(v);
            key += (part.isNull() ? QByteArray("N") : QByteArray("V") + part.toHex()) + '|';
        }
        return key;
    }
    // APage against the whole sorted answer AAll: the same orders position by position,
    // and every row of the page one of the answer's rows of that order.
    void ExpectPage(const Answer &APage, const Answer &AAll, int ALimit, const QStringList &AKeys)
    {
        ASSERT_EQ(APage.Rows.size(), std::min<qsizetype>(ALimit, AAll.Rows.size()));
        FOrderOf.clear();
        // The answer is sorted: the page's orders are those of its first rows, up to the
        // end of the ties with its last.
        std::map<QByteArray, std::set<std::pair<int64_t, QString>>> groups;
        const QByteArray last = APage.Rows.isEmpty() ? QByteArray() : OrderOf(AAll.Rows[APage.Rows.size() - 1].first, AKeys);
        for (qsizetype i = 0; i < AAll.Rows.size(); ++i) {
            const QByteArray key = OrderOf(AAll.Rows[i].first, AKeys);
            groups[key].insert(AAll.Rows[i]);
            if (i >= APage.Rows.size() && key != last)
                break;
        }
        std::set<std::pair<int64_t, QString>> seen;
        for (qsizetype i = 0; i < APage.Rows.size(); ++i) {
            const QByteArray key = OrderOf(APage.Rows[i].first, AKeys);
            EXPECT_EQ(key, OrderOf(AAll.Rows[i].first, AKeys)) << "row " << i;
            EXPECT_TRUE(groups[key].count(APage.Rows[i])) << "row " << i;
            EXPECT_TRUE(seen.insert(APage.Rows[i]).second) << "row " << i;
        }
    }

    std::map<std::pair<int64_t, QString>, QByteArray> FOrderOf;

    // The first pages (of each length in ALimits) of AParams in both kept orders, either way,
    // against the whole sorted answer.
    void ExpectPagesInEveryKeptOrder(const TLibraryBuildQueryParams &AParams, const char *AName,
                                     std::initializer_list<int> ALimits)
    {
        for (const QStringList &keys : {QStringList{QStringLiteral("artist"), QStringLiteral("title")},
                                        QStringList{QStringLiteral("title")}})
            for (bool desc : {false, true}) {
                const QString order = M->LibraryOrderBy(keys, desc);
                const Answer all = Search(AParams, false, order);
                // As the module writes the clause and as the search panel spaces it.
                QString panelOrder = order;
                panelOrder.replace(QStringLiteral(" COLLATE"), QStringLiteral("  COLLATE"));
                for (int limit : ALimits)
                    for (const QString &o : {order, panelOrder}) {
                        SCOPED_TRACE(QStringLiteral("%1, %2 %3, %4 rows, %5")
                                         .arg(QLatin1String(AName), keys.join(u','))
                                         .arg(desc ? "descending" : "ascending")
                                         .arg(limit)
                                         .arg(o)
                                         .toStdString());
                        ExpectPage(Search(AParams, true, o + QStringLiteral(" LIMIT %1").arg(limit)), all, limit, keys);
                    }
            }
    }

    // The integrity pass on SQLite finds ATracks tracks out of date; connected again after it.
    void ExpectIntegrityPassQueues(int ATracks)
    {
        FSink.Clear();
        EXPECT_TRUE(M->DatabaseCheck());
        const QString infos = FSink.AllInfos().join(u'\n');
        EXPECT_TRUE(infos.contains(QStringLiteral("Search index: %1 tracks").arg(ATracks))) << infos.toStdString();
        ConnectModule(*M);
        ASSERT_TRUE(M->PingResult());
    }

    TLibraryBuildQueryParams ArtistSearch(const QString &AText)
    {
        TLibraryBuildQueryParams p;
        p.Artist = AText;
        return p;
    }

    // Whether the search statement for AParams looks its rows up by trigrams.
    bool ByTrigrams(TLibraryBuildQueryParams AParams)
    {
        AParams.LibraryId = FLib;
        return M->LibraryBuildQuery(AParams).contains(QStringLiteral("tracksearch_tri"));
    }

};

TEST_P(DbSearchIndexTest, EverySearchAnswersAsThePlainSearch)
{
    ExpectEveryCaseAnswersAsThePlainSearch();
    // Sanity of the reference itself on a few cases.
    TLibraryBuildQueryParams p;
    p.Title = QStringLiteral("100%");
    EXPECT_EQ(Keys(Search(p, true)), std::set<std::string>({"percent"}));
    p.Title = QStringLiteral("a_b");
    EXPECT_EQ(Keys(Search(p, true)), std::set<std::string>({"underscore"}));
    p.Title.clear();
    p.Artist = QStringLiteral("ac|dc");
    EXPECT_EQ(Keys(Search(p, true)), std::set<std::string>({"pipe"}));
    if (IsMySQL()) {
        // Texts of three weights or more are looked up by trigrams, shorter ones scan.
        for (const auto &[text, trigrams] : std::initializer_list<std::pair<const char *, bool>>{
                 {"acd", true}, {"Стр", true}, {"ab", false}, {"e\u0301x", false}, {"ß", false}, {"ßa", true}}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(ByTrigrams(ArtistSearch(QString::fromUtf8(text))), trigrams);
        }
    }
}

TEST_P(DbSearchIndexTest, OtherSourcesAndSortedPages)
{
    int32_t second = 0;
    ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Second"), second));
    const int64_t extra = M->GetTrackId(QStringLiteral("/elsewhere/Extra Pure.mp3"), true);
    ASSERT_TRUE(M->LibraryAddTrack(second, extra, QStringLiteral("/elsewhere/Extra Pure.mp3")));
    ASSERT_TRUE(M->LibraryAddTrack(second, IdOf("percent"), QStringLiteral("/music/100%.mp3")));
    FKeys[extra] = "extra";
    const QString temp = QStringLiteral("temp_SEARCHINDEX");
    ASSERT_TRUE(M->LibraryCreateTempTable(temp));
    ASSERT_TRUE(M->LibraryTempTableInsert(temp, {{extra, QStringLiteral("/elsewhere/Extra Pure.mp3")},
                                                 {IdOf("thousand"), QStringLiteral("/music/1000.mp3")}}));

    TLibraryBuildQueryParams p;
    p.ArtistTitleFilename = QStringLiteral("pure");
    for (int32_t source : {-2, -1}) {
        SCOPED_TRACE(source);
        p.LibraryId = source;
        p.TempTableName = source == -1 ? temp : QString();
        const Answer indexed = Search(p, true);
        EXPECT_TRUE(indexed.Indexed);
        EXPECT_TRUE(indexed == Search(p, false));
    }
    EXPECT_EQ(Keys(Search(p, true)), std::set<std::string>({"extra", "thousand"}));

    // The first screen sorted the way the list shows it: the same rows in the same order.
    p.LibraryId = FLib;
    p.TempTableName.clear();
    p.ArtistTitleFilename.clear();
    p.Filename = QStringLiteral("music");
    for (const QStringList &keys : {QStringList{QStringLiteral("artist"), QStringLiteral("title")},
                                    QStringList{QStringLiteral("`T`.`fn`")}, QStringList{QStringLiteral("len2")}}) {
        for (bool desc : {false, true}) {
            const QString order = M->LibraryOrderBy(keys, desc) + QStringLiteral(", L.track_id LIMIT 5");
            const Answer indexed = Search(p, true, order);
            EXPECT_EQ(indexed.Rows.size(), 5);
            EXPECT_TRUE(indexed == Search(p, false, order)) << order.toStdString();
        }
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// The kept order keys compare byte by byte as the list's collation compares the texts.
TEST(DbSearchOrderKeys, KeysSortAsTheCollation)
{
    QStringList texts = {"",      "a",      "A",     "b",      "B2",     "b10",    "b9",    "b09",  "b009x",
                         "Éa",    "ea",     "eb",    "ß",      "ss",     "st",     "Straße", "Strasse", "2",
                         "10",    "02",     "0",     "00",     "!",      "/",      ":",     "~",    "Кино",
                         "кино",  "ｻｸﾗ",    "さくら", "Æther",  "aether", "x1y2",   "x01y02", "x1y3", "a 1",
                         "a1",    "9z",     "9",     "0a",     "z",      "Ｚ２",   "z2",     "\U0001F600", "\uFFFD"};
    // And a few hundred drawn from letters that fold, digits and others.
    const QString alphabet = QStringLiteral("aAé0019 ßЖ:");
    QRandomGenerator rng(26);
    for (int i = 0; i < 300; ++i) {
        QString t;
        for (int n = int(rng.bounded(7)); n > 0; --n)
            t += alphabet[int(rng.bounded(int(alphabet.size())))];
        texts << t;
    }
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString &a : texts)
        for (const QString &b : texts) {
            const QByteArray ka = vc::NoCaseAccKey(a), kb = vc::NoCaseAccKey(b);
            ASSERT_EQ(sign(ka.compare(kb)), sign(vc::CompareNoCaseAcc(a, b)))
                << a.toStdString() << " / " << b.toStdString();
        }
    // NULL before every text, blobs after them, numbers marked apart.
    EXPECT_TRUE(vc::NoCaseAccKey(QVariant()).isEmpty());
    EXPECT_LT(vc::NoCaseAccKey(QVariant()), vc::NoCaseAccKey(QString()));
    EXPECT_LT(vc::NoCaseAccKey(QString()), vc::NoCaseAccKey(QByteArray("")));
    EXPECT_LT(vc::NoCaseAccKey(QStringLiteral("\uFFFF\uFFFF")), vc::NoCaseAccKey(QByteArray("\x01")));
    EXPECT_LT(vc::NoCaseAccKey(QByteArray("a")), vc::NoCaseAccKey(QByteArray("b")));
    EXPECT_EQ(vc::NoCaseAccKey(qlonglong(5)), QByteArray(1, '\0'));
}

// The first page of a sorted search is read by walking the kept order: the rows and order
// the sorted search gives, rows that tie on the list's order coming in any order.
TEST_P(DbSearchIndexTest, FirstPagesOfSortedSearches)
{
    // Ties: "song 2" and "Song 02" are the same to the collation, as are "Tie Band" and
    // "tie band"; "Song 10" comes after "Song 9".
    const IndexedTrack ties[] = {
        {"tie1", "/music/tie/1.mp3", "Tie Band", "Song 2", "", "", "Rock"},
        {"tie2", "/music/tie/2.mp3", "tie band", "song 02", "", "", "Rock"},
        {"tie3", "/music/tie/3.mp3", "Tie Band", "Song 10", "", "", "Rock"},
        {"tie4", "/music/tie/4.mp3", "TIE BAND", "Song 9"},
        {"tie5", "/music/tie/5.mp3", "Tie Bänd", "SONG 2", "", "", "Rock"},
        {"tie6", "/music/tie/6.mp3", "", "Song 2"},
    };
    for (const IndexedTrack &t : ties)
        AddTrack(t);
    if (!IsMySQL()) // a blob sorts after every text
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET artist = CAST('Tie Blob' AS BLOB) WHERE track_id = %1")
                        .arg(IdOf("tie6")));

    const std::pair<const char *, std::function<void(TLibraryBuildQueryParams &)>> searches[] = {
        {"title", [](auto &p) { p.Title = "song"; }},
        {"artist", [](auto &p) { p.Artist = "tie"; }},
        {"tag", [](auto &p) { p.TagsString = "Rock"; }},
        {"file name", [](auto &p) { p.Filename = "music"; }},
        {"short text", [](auto &p) { p.Title = "g"; }},
        {"one character", [](auto &p) { p.Artist = "t"; }},
        {"two characters", [](auto &p) { p.ArtistTitle = "On"; }},
        {"two characters found nowhere", [](auto &p) { p.Title = "qz"; }},
        {"everything", [](auto &) {}},
        {"long text", [](auto &p) { p.Title = "SONG 2"; }},
        {"thirty characters", [](auto &p) { p.ArtistTitle = "highway to hell and back again"; }},
    };
    auto expectEveryPage = [&] {
        for (const auto &[name, set] : searches) {
            TLibraryBuildQueryParams p;
            set(p);
            ExpectPagesInEveryKeptOrder(p, name, {1, 2, 3, 7, 50});
        }
    };
    expectEveryPage();
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // A library row of a track no table knows has no title: it sorts first (on SQLite it
    // has no key either, so a search the index does not narrow sorts its whole answer).
    Raw()->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) VALUES (987654, '/music/elsewhere.mp3')").arg(FLib));
    {
        TLibraryBuildQueryParams all;
        const Answer first = Search(all, true, M->LibraryOrderBy({QStringLiteral("title")}, false) + QStringLiteral(" LIMIT 2"));
        ASSERT_EQ(first.Rows.size(), 2); // with the track of no tag row, tying with it
        EXPECT_TRUE(first.Rows[0].first == 987654 || first.Rows[1].first == 987654);
    }
    expectEveryPage();
    Raw()->Exec(QStringLiteral("DELETE FROM library_%1 WHERE track_id = 987654").arg(FLib));
    // The page does come from the kept order: a wrong key moves its row.
    TLibraryBuildQueryParams p;
    p.Artist = QStringLiteral("tie");
    const QString order = M->LibraryOrderBy({QStringLiteral("artist"), QStringLiteral("title")}, false);
    auto firstOfPage = [&] {
        const Answer a = Search(p, true, order + QStringLiteral(" LIMIT 1"));
        return a.Rows.isEmpty() ? std::string() : FKeys[a.Rows.first().first];
    };
    EXPECT_NE(firstOfPage(), "tie3");
    Raw()->Exec(QStringLiteral("UPDATE tracksearch_order SET artist_key = X'01' WHERE track_id = %1").arg(IdOf("tie3")));
    EXPECT_EQ(firstOfPage(), "tie3");
    if (IsMySQL()) {
        // On the server until the track's tags change.
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Tie Band 3' WHERE track_id = %1").arg(IdOf("tie3")));
        EXPECT_NE(firstOfPage(), "tie3");
        // Texts whose keys cannot be kept (a tab sorts below the spaces the collation pads
        // with; too long for a key) leave the order unwalked while they are there.
        for (const QString &title : {QStringLiteral("Song 9\t"), QString(1200, u'z')}) {
            Raw()->Exec(QStringLiteral("UPDATE taginfo SET title = '%1' WHERE track_id = %2").arg(title).arg(IdOf("tie4")));
            EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT title_key IS NULL FROM tracksearch_order WHERE track_id = %1")
                                        .arg(IdOf("tie4")))
                          .toInt(),
                      1);
            expectEveryPage();
        }
        // Trailing spaces are padding to the collation, and line breaks too.
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET title = 'Song 2   ' WHERE track_id = %1").arg(IdOf("tie4")));
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET title = 'Song 2 \n' WHERE track_id = %1").arg(IdOf("tie3")));
        expectEveryPage();
        EXPECT_TRUE(FSink.TakeErrors().isEmpty());
        return;
    }

    // On SQLite until the integrity pass finds it and the next connect keys it again.
    // A key that cannot be kept (a number) sorts the whole answer instead.
    Raw()->Exec(QStringLiteral("UPDATE tracksearch_order SET title_key = X'00' WHERE track_id = %1").arg(IdOf("tie4")));
    EXPECT_NE(firstOfPage(), "tie3");
    Raw()->Exec(QStringLiteral("UPDATE tracksearch_order SET title_key = X'01' WHERE track_id = %1").arg(IdOf("tie4")));
    ExpectIntegrityPassQueues(2);
    EXPECT_NE(firstOfPage(), "tie3");
    expectEveryPage();
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A library larger than one walk (25 000 entries) and one build batch: pages found inside
// the walk's first part, pages going on past it, pages only partly inside the walk (the
// whole answer sorted instead), and the order's indexes made after a large build.
TEST_P(DbSearchIndexTest, FirstPagesOfALargeLibrary)
{
    if (IsMySQL())
        GTEST_SKIP() << "SQLite's kept order";
    constexpr int Tracks = 30000;
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("BEGIN"));
        // Artists tie in groups of 100; "rare" titles sort both inside and beyond the walk,
        // "some" titles are one in ten, a few "other" ones have an accent.
        raw->Exec(QStringLiteral(
            "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO taginfo (track_id, title, artist, length) SELECT 100000 + i, CASE WHEN i % 500 = 0 THEN "
            "'Rare ' || i WHEN i % 10 = 0 THEN 'Some ' || (i % 7) WHEN i % 97 = 0 THEN 'Öther ' || i ELSE 'Other ' "
            "|| i END, 'Band ' || (i % 300), 1000 + i FROM n").arg(Tracks));
        raw->Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid, tagslist) SELECT track_id, '/big/' || "
                                 "track_id || '.mp3', 1, 'Big' FROM taginfo WHERE track_id > 100000"));
        raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) SELECT track_id, fn FROM tracks2 WHERE "
                                 "track_id > 100000")
                      .arg(FLib));
        raw->Exec(QStringLiteral("COMMIT"));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    // The connect does not wait for the index: it is built in the background, and searches
    // meanwhile answer as the plain scan does.
    EXPECT_TRUE(M->SearchIndexBuilding());
    auto queued = [&] { return Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toLongLong(); };
    const int64_t before = queued();
    EXPECT_GE(before, Tracks);
    auto expectPlain = [&](const char *AWhen) {
        for (const char *title : {"rare", "some", "other 12", "r", ""}) {
            TLibraryBuildQueryParams p;
            p.Title = QString::fromUtf8(title);
            EXPECT_TRUE(Search(p, true) == Search(p, false)) << AWhen << " " << title;
            TLibraryBuildQueryParams t;
            t.TagsString = QStringLiteral("Big");
            EXPECT_TRUE(Search(t, true) == Search(t, false)) << AWhen;
        }
    };
    expectPlain("before a step");
    ASSERT_TRUE(vctest::waitUntil([&] { return queued() < before; }, 60000));
    expectPlain("part built");
    // Cut short, the build goes on from what it did with the next connect.
    M->Disconnect();
    const int64_t left = queued();
    EXPECT_LT(left, before);
    EXPECT_GT(left, 20000); // more than a connect folds at once
    ConnectModule(*M);
    EXPECT_TRUE(M->SearchIndexBuilding());
    EXPECT_LE(queued(), left);
    ASSERT_TRUE(vctest::waitUntil([&] { return !M->SearchIndexBuilding(); }, 300000));
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                           "('tracksearch_order_artist', 'tracksearch_order_title')"))
                  .toInt(),
              2);
    // Long texts too: of common trigrams and a rare one (looked up by the rare one alone),
    // with an accent the index does not keep, and one no title holds.
    for (const char *title : {"rare", "some", "other 12", "öther 12", "OTHER 129", "band 12 other", "other 12x"}) {
        TLibraryBuildQueryParams p;
        p.Title = QString::fromUtf8(title);
        ExpectPagesInEveryKeptOrder(p, title, {10, 50, 1000});
    }
    {
        TLibraryBuildQueryParams p;
        p.ArtistTitle = QStringLiteral("ther 29");
        p.Artist = QStringLiteral("band 2");
        ExpectPagesInEveryKeptOrder(p, "two texts", {10, 1000});
    }
    // Texts the index does not narrow, and no text: the panel's first 1000 rows, sorted by
    // title.
    for (const char *title : {"", "r"}) {
        SCOPED_TRACE(title);
        TLibraryBuildQueryParams p;
        p.Title = QString::fromLatin1(title);
        ExpectPage(Search(p, true, QStringLiteral("ORDER BY title  COLLATE NOCASEACC ASC LIMIT 1000")),
                   Search(p, false, M->LibraryOrderBy({QStringLiteral("title")}, false)), 1000, {QStringLiteral("title")});
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// The server's kept order on a library larger than one walk, filled in the background
// after a bulk import: common texts walk it, texts of a few thousand tracks and walks that
// fall short read the first of their candidates by their keys, and every page is the
// plain search's.
TEST_P(DbSearchIndexTest, FirstPagesOfALargeLibraryOnTheServer)
{
    if (!IsMySQL())
        GTEST_SKIP() << "the server's kept order";
    M->Disconnect();
    {
        auto raw = Raw();
        // An import by a program that rebuilt the tables: no triggers while the rows went in.
        for (const QString &t : {QStringLiteral("tracks_ins"), QStringLiteral("taginfo_ins"),
                                 QStringLiteral("library_%1_ins").arg(FLib)})
            raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_%1").arg(t));
        raw->Exec(QStringLiteral(
            "INSERT INTO taginfo (track_id, title, artist, length) SELECT 100000 + seq, CASE WHEN seq % 500 = 0 THEN "
            "CONCAT('Rare ', seq) WHEN seq % 10 = 0 THEN CONCAT('Some ', seq % 7) WHEN seq % 97 = 0 THEN "
            "CONCAT('Öther ', seq) ELSE CONCAT('Other ', seq) END, CONCAT('Band ', seq % 300), 1000 + seq FROM "
            "seq_1_to_30000"));
        raw->Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid, tagslist) SELECT track_id, CONCAT('/big/', "
                                 "track_id, '.mp3'), 1, 'Big' FROM taginfo WHERE track_id > 100000"));
        raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) SELECT track_id, fn FROM tracks2 WHERE track_id > "
                                 "100000")
                      .arg(FLib));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    // The connect does not wait for the fill; searches meanwhile scan.
    EXPECT_TRUE(M->SearchIndexBuilding());
    TLibraryBuildQueryParams some;
    some.Title = QStringLiteral("some");
    EXPECT_FALSE(Search(some, true).Indexed);
    EXPECT_TRUE(Search(some, true) == Search(some, false));
    ASSERT_TRUE(vctest::waitUntil([&] { return !M->SearchIndexBuilding(); }, 300000));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT done FROM tracksearch_built")).toInt(), 1);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_order")).toInt(),
              Raw()->Scalar(QStringLiteral("SELECT count(*) FROM library_%1").arg(FLib)).toInt());
    EXPECT_TRUE(Search(some, true).Indexed);
    for (const char *title : {"some", "other 12", "rare", "öther 12", "band 12 other", "r"}) {
        TLibraryBuildQueryParams p;
        p.Title = QString::fromUtf8(title);
        ExpectPagesInEveryKeptOrder(p, title, {10, 1000});
    }
    TLibraryBuildQueryParams p;
    ExpectPage(Search(p, true, QStringLiteral("ORDER BY title ASC LIMIT 1000")),
               Search(p, false, M->LibraryOrderBy({QStringLiteral("title")}, false)), 1000, {QStringLiteral("title")});
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// The texts bench_database_search types letter by letter, on a library made the way it
// makes its own (and a few titles with an accent): every prefix, in each field, answers
// as the plain search, whole and as the panel's first page.
TEST_P(DbSearchIndexTest, EveryPrefixOfTheBenchTextsAnswersAsThePlainSearch)
{
    constexpr int Tracks = 3000;
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("BEGIN"));
        QStringList tracks, tags, members;
        auto flush = [&] {
            if (tracks.isEmpty())
                return;
            raw->Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid, tagslist) VALUES ") + tracks.join(u','));
            raw->Exec(QStringLiteral("INSERT INTO taginfo (track_id, title, artist, length) VALUES ") + tags.join(u','));
            raw->Exec(QStringLiteral("INSERT INTO library_%1 (track_id, fn) VALUES ").arg(FLib) + members.join(u','));
            tracks.clear();
            tags.clear();
            members.clear();
        };
        for (int i = 0; i < Tracks; ++i) {
            const int id = 200000 + i;
            const QString artist = QStringLiteral("Band %1").arg(i % 2000, 4, 10, QLatin1Char('0'));
            const QString word = QStringLiteral("%1%2").arg(i % 97 == 0 ? QStringLiteral("wörd") : QStringLiteral("word"))
                                     .arg(i * 7 % 500, 3, 10, QLatin1Char('0'));
            const QString title = QStringLiteral("Title %1 %2").arg(word).arg(i);
            const QString fn = QStringLiteral("/music/%1/%1 - %2.mp3").arg(artist, title);
            tracks << QStringLiteral("(%1, '%2', 1, 'Tag%3%4Tag%5')")
                          .arg(id)
                          .arg(fn)
                          .arg(i % 50, 2, 10, QLatin1Char('0'))
                          .arg(IsMySQL() ? QStringLiteral("\t") : QStringLiteral("' || char(9) || '"))
                          .arg((i * 3 + 1) % 50, 2, 10, QLatin1Char('0'));
            tags << QStringLiteral("(%1, '%2', '%3', %4)").arg(id).arg(title, artist).arg(120000 + i);
            members << QStringLiteral("(%1, '%2')").arg(id).arg(fn);
            if (tracks.size() == 500)
                flush();
        }
        flush();
        raw->Exec(QStringLiteral("COMMIT"));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return !M->SearchIndexBuilding(); }, 300000));
    // As in bench/database_search.cpp (LetterTexts).
    const std::pair<const char *, QString TLibraryBuildQueryParams::*> texts[] = {
        {"Title word123 45", &TLibraryBuildQueryParams::Title},
        {"word499 9", &TLibraryBuildQueryParams::Title},
        {"zq rare", &TLibraryBuildQueryParams::Title},
        {"9 title", &TLibraryBuildQueryParams::Title},
        {"wörd12", &TLibraryBuildQueryParams::Title},
        {"Band 0123", &TLibraryBuildQueryParams::Artist},
        {"01 band", &TLibraryBuildQueryParams::Artist},
        {"d 0012 title word", &TLibraryBuildQueryParams::ArtistTitle},
        {"a text thirty characters long", &TLibraryBuildQueryParams::ArtistTitle},
        {"c", &TLibraryBuildQueryParams::ArtistTitle},
        {"Tag07", &TLibraryBuildQueryParams::TagsString},
    };
    const QString panelOrder = IsMySQL() ? QStringLiteral("ORDER BY title ASC") : QStringLiteral("ORDER BY title  COLLATE NOCASEACC ASC");
    for (const auto &[text, member] : texts) {
        const QString whole = QString::fromUtf8(text);
        for (qsizetype n = 1; n <= whole.size(); ++n) {
            SCOPED_TRACE(whole.left(n).toStdString());
            TLibraryBuildQueryParams p;
            p.*member = whole.left(n);
            const Answer plain = Search(p, false);
            EXPECT_TRUE(Search(p, true) == plain) << "plain " << plain.Rows.size() << " rows";
            ExpectPage(Search(p, true, panelOrder + QStringLiteral(" LIMIT 1000")),
                       Search(p, false, M->LibraryOrderBy({QStringLiteral("title")}, false)), 1000,
                       {QStringLiteral("title")});
        }
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A search by tags alone reads each track's length, cue points and tag list from its tag
// rows: they follow every change of those, by the module or by another program, and the
// integrity pass finds a copy that went wrong.
TEST_P(DbSearchIndexTest, SearchesByTagsFollowLengthsAndCuePoints)
{
    TLibraryBuildQueryParams rock;
    rock.TagsString = QStringLiteral("Rock");
    TLibraryBuildQueryParams rockNotClassic = rock;
    rockNotClassic.ExcludeTagsString = QStringLiteral("Classic");
    const int64_t acdc = IdOf("acdc"), plain = IdOf("plain");
    auto expectSame = [&](const char *AWhat) {
        SCOPED_TRACE(AWhat);
        for (const TLibraryBuildQueryParams &p : {rock, rockNotClassic}) {
            const Answer indexed = Search(p, true), unindexed = Search(p, false);
            EXPECT_TRUE(indexed == unindexed) << indexed.Total << " / " << unindexed.Total;
            EXPECT_FALSE(indexed.Rows.isEmpty());
        }
    };
    expectSame("as added");

    // Through the module.
    TPlaylistEntry P;
    P.TagsList = QStringLiteral("Rock");
    P.CueIn = 1500;
    P.CueOut = 90000;
    ASSERT_TRUE(M->SetTrackParams(plain, P));
    expectSame("cue points set");
    TPlaylistEntry T;
    T.Artist = QStringLiteral("ACDC");
    T.Title = QStringLiteral("Plain Song");
    T.Duration = 250000;
    M->CacheSet(QStringLiteral("/music/ACDC.mp3"), plain, T, TCacheMember::crLength);
    expectSame("new length");

    // By another program, values of other types included.
    Raw()->Exec(QStringLiteral("UPDATE taginfo SET length = 123456 WHERE track_id = %1").arg(acdc));
    expectSame("length written elsewhere");
    Raw()->Exec(QStringLiteral("UPDATE tracks2 SET cuein = NULL, cueout = NULL WHERE track_id = %1").arg(acdc));
    expectSame("cue points cleared");
    Raw()->Exec(QStringLiteral("DELETE FROM taginfo WHERE track_id = %1").arg(acdc));
    expectSame("tag cache row gone");
    // (kept for the integrity pass below: the copies keep the stored types)
    Raw()->Exec(QStringLiteral("UPDATE tracks2 SET cuein = 1000.5, cueout = '60000' WHERE track_id = %1").arg(acdc));
    expectSame("cue points written elsewhere");

    if (IsMySQL())
        return;
    // The copy is what is read: a wrong one shows, and the integrity pass finds it.
    Raw()->Exec(QStringLiteral("UPDATE tracksearch_tags SET length = 1, cuein = NULL, cueout = NULL WHERE track_id = %1")
                    .arg(plain));
    EXPECT_FALSE(Search(rock, true) == Search(rock, false));
    ExpectIntegrityPassQueues(1);
    expectSame("after the integrity pass");
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A database whose index came before the kept order and the tag rows' copies gets them on
// the next connect, changes its old triggers missed included.
TEST_P(DbSearchIndexTest, IndexWithoutOrderOrCopiesIsCompletedOnOpen)
{
    if (IsMySQL())
        GTEST_SKIP() << "SQLite's index";
    TLibraryBuildQueryParams rock;
    rock.TagsString = QStringLiteral("rock");
    Search(rock, true); // nothing left waiting
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("DROP TABLE tracksearch_order"));
        raw->Exec(QStringLiteral("DROP TABLE tracksearch_short"));
        raw->Exec(QStringLiteral("DROP TABLE tracksearch_tags"));
        raw->Exec(QStringLiteral("CREATE TABLE tracksearch_tags (tag TEXT NOT NULL, track_id INTEGER NOT NULL, PRIMARY "
                                 "KEY (tag, track_id)) WITHOUT ROWID"));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tags (tag, track_id) VALUES ('rock', %1)").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_tracks_upd"));
        raw->Exec(QStringLiteral("CREATE TRIGGER tracksearch_tracks_upd AFTER UPDATE OF track_id, fn, language, tagslist "
                                 "ON tracks2 BEGIN INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES "
                                 "(OLD.track_id); INSERT OR IGNORE INTO tracksearch_queue (track_id) VALUES "
                                 "(NEW.track_id); END"));
        raw->Exec(QStringLiteral("UPDATE tracks2 SET cuein = 2000 WHERE track_id = %1").arg(IdOf("plain")));
        EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_order")).toInt(), int(std::size(IndexedTracks)));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(DISTINCT track_id) FROM tracksearch_short")).toInt(),
              int(std::size(IndexedTracks)));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_tags WHERE length IS NULL AND track_id IN "
                                           "(SELECT track_id FROM taginfo)"))
                  .toInt(),
              0);
    EXPECT_TRUE(Search(rock, true) == Search(rock, false));
    // The triggers now note what the copies hold.
    Raw()->Exec(QStringLiteral("UPDATE tracks2 SET cueout = 70000 WHERE track_id = %1").arg(IdOf("plain")));
    EXPECT_TRUE(Search(rock, true) == Search(rock, false));
    ExpectEveryCaseAnswersAsThePlainSearch();
    // Opening it again changes nothing.
    ConnectModule(*M);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// An index on the server from before its short texts and whole tags gets them on the next
// connect (filled again whole, as after a bulk import), and searches by one or two
// characters of an artist or a title, and by a tag, then read them.
TEST_P(DbSearchIndexTest, ServerIndexWithoutShortTextsOrTagsIsCompletedOnOpen)
{
    if (!IsMySQL())
        GTEST_SKIP() << "the server's index";
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("DROP TABLE tracksearch_short"));
        raw->Exec(QStringLiteral("DROP TABLE tracksearch_tags"));
        // The older triggers wrote neither.
        for (const char *t : {"tracks_ins", "tracks_upd", "tracks_del", "taginfo_ins", "taginfo_upd", "taginfo_del"})
            raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_%1").arg(QLatin1String(t)));
        raw->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Qz' WHERE track_id = %1").arg(IdOf("kino")));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return !M->SearchIndexBuilding(); }, 60000));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT done FROM tracksearch_built")).toInt(), 1);
    EXPECT_GT(Raw()->Scalar(QStringLiteral("SELECT COUNT(DISTINCT track_id) FROM tracksearch_short")).toInt(), 0);
    EXPECT_GT(Raw()->Scalar(QStringLiteral("SELECT COUNT(DISTINCT track_id) FROM tracksearch_tags")).toInt(), 0);
    for (const char *text : {"q", "QZ", "é", "ö"}) {
        SCOPED_TRACE(text);
        for (QString TLibraryBuildQueryParams::*field :
             {&TLibraryBuildQueryParams::Artist, &TLibraryBuildQueryParams::Title, &TLibraryBuildQueryParams::ArtistTitle}) {
            TLibraryBuildQueryParams p;
            p.LibraryId = FLib;
            p.*field = QString::fromUtf8(text);
            EXPECT_TRUE(M->LibraryBuildQuery(p).contains(QStringLiteral("tracksearch_short")));
            EXPECT_TRUE(Search(p, true) == Search(p, false));
        }
    }
    EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("qz")), true)), std::set<std::string>({"kino"}));
    TLibraryBuildQueryParams rock;
    rock.LibraryId = FLib;
    rock.TagsString = QStringLiteral("ROCK");
    EXPECT_TRUE(M->LibraryBuildQuery(rock).contains(QStringLiteral("tracksearch_tags")));
    EXPECT_TRUE(Search(rock, true) == Search(rock, false));
    EXPECT_FALSE(Search(rock, true).Rows.isEmpty());
    // The new triggers keep both.
    Raw()->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Xw' WHERE track_id = %1").arg(IdOf("kino")));
    Raw()->Exec(QStringLiteral("UPDATE tracks2 SET tagslist = 'Polka' WHERE track_id = %1").arg(IdOf("kino")));
    EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("xw")), true)), std::set<std::string>({"kino"}));
    EXPECT_TRUE(Keys(Search(ArtistSearch(QStringLiteral("qz")), true)).empty());
    TLibraryBuildQueryParams polka;
    polka.TagsString = QStringLiteral("polka");
    EXPECT_EQ(Keys(Search(polka, true)), std::set<std::string>({"kino"}));
    ExpectEveryCaseAnswersAsThePlainSearch();
}

TEST_P(DbSearchIndexTest, ChangedTracksAreFoundAtOnce)
{
    const auto found = [&](const TLibraryBuildQueryParams &p) {
        const Answer indexed = Search(p, true);
        EXPECT_TRUE(indexed == Search(p, false));
        return Keys(indexed);
    };
    const int64_t kino = IdOf("kino");

    // Retagged through the tag cache.
    TPlaylistEntry T;
    T.Artist = QStringLiteral("Виктор Цой");
    T.Title = QStringLiteral("Звезда по имени Солнце");
    M->CacheSet(QStringLiteral("/music/Кино.mp3"), kino, T, TCacheMember::crTag);
    EXPECT_TRUE(found(ArtistSearch(QStringLiteral("кино"))).empty());
    EXPECT_EQ(found(ArtistSearch(QStringLiteral("цой"))), std::set<std::string>({"kino"}));

    // New tags in the parameters.
    TPlaylistEntry P;
    P.TagsList = QStringLiteral("Legend");
    ASSERT_TRUE(M->SetTrackParams(kino, P));
    TLibraryBuildQueryParams tag;
    tag.TagsString = QStringLiteral("legend");
    EXPECT_EQ(found(tag), std::set<std::string>({"kino"}));
    tag.TagsString = QStringLiteral("Рок");
    EXPECT_TRUE(found(tag).empty());

    // Renamed: a track without artist and title is found through its new path.
    M->RenameTrack(QStringLiteral("/music/Unknown Band - Song.mp3"), QStringLiteral("/music/Other Group - Song.mp3"));
    EXPECT_TRUE(found(ArtistSearch(QStringLiteral("unknown band"))).empty());
    EXPECT_EQ(found(ArtistSearch(QStringLiteral("other group"))), std::set<std::string>({"unknown"}));

    // Moved to another library.
    int32_t other = 0;
    ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Other"), other));
    const int64_t cafe = IdOf("cafe");
    ASSERT_TRUE(M->LibraryDeleteTrack(FLib, cafe));
    ASSERT_TRUE(M->LibraryAddTrack(other, cafe, QStringLiteral("/music/Café.mp3")));
    EXPECT_EQ(found(ArtistSearch(QStringLiteral("tacvba"))), std::set<std::string>());
    TLibraryBuildQueryParams moved = ArtistSearch(QStringLiteral("tacvba"));
    moved.LibraryId = other;
    EXPECT_EQ(found(moved), std::set<std::string>({"cafe"}));

    // Deleted as the missing-file clean-up removes tracks.
    {
        QFile kept(FDir.filePath(QStringLiteral("Kept.mp3"))); // the folder is reachable, not empty
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    }
    const QByteArray gonePath = FDir.filePath(QStringLiteral("Gone.mp3")).toUtf8();
    const int64_t gone = AddTrack({"gone", gonePath.constData(), "Vanished Artist", "Gone"});
    EXPECT_EQ(found(ArtistSearch(QStringLiteral("vanished"))), std::set<std::string>({"gone"}));
    TCleanupPlan plan;
    plan.Complete = true;
    plan.Missing = {{gone, QString::fromUtf8(gonePath)}};
    EXPECT_EQ(M->TracksCleanupRemove(plan, -1), 1);
    EXPECT_TRUE(found(ArtistSearch(QStringLiteral("vanished"))).empty());

    // Changed by another program writing the database directly.
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Nouvelle Vague' WHERE track_id = %1").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("UPDATE tracks2 SET tagslist = 'Bossa' WHERE track_id = %1").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("DELETE FROM taginfo WHERE track_id = %1").arg(IdOf("thousand")));
    }
    EXPECT_EQ(found(ArtistSearch(QStringLiteral("vague"))), std::set<std::string>({"plain"}));
    tag.TagsString = QStringLiteral("bossa");
    EXPECT_EQ(found(tag), std::set<std::string>({"plain"}));
    EXPECT_TRUE(found(ArtistSearch(QStringLiteral("thousand"))).empty());

    // A track whose tags are known but whose parameters are gone is still found by its tags.
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("DELETE FROM tracks2 WHERE track_id = %1").arg(IdOf("axb")));
    }
    TLibraryBuildQueryParams orphan;
    orphan.Title = QStringLiteral("axb");
    EXPECT_EQ(found(orphan), std::set<std::string>({"axb"}));

    // A title longer than MariaDB's trigram table counts: searches scan while it is there.
    const std::string huge = std::string(20100, 'z') + " tail";
    const int64_t hugeId = AddTrack({"huge", "/music/Huge.mp3", "Huge", huge.c_str()});
    TLibraryBuildQueryParams tail;
    tail.Title = QStringLiteral("TAIL");
    EXPECT_EQ(found(tail), std::set<std::string>({"huge"}));
    if (IsMySQL()) {
        EXPECT_FALSE(ByTrigrams(tail));
    }
    ExpectEveryCaseAnswersAsThePlainSearch();
    ASSERT_TRUE(M->LibraryDeleteTrack(FLib, hugeId));
    Raw()->Exec(QStringLiteral("DELETE FROM taginfo WHERE track_id = %1").arg(hugeId));
    Raw()->Exec(QStringLiteral("DELETE FROM tracks2 WHERE track_id = %1").arg(hugeId));
    if (IsMySQL()) {
        EXPECT_TRUE(ByTrigrams(tail));
    }

    ExpectEveryCaseAnswersAsThePlainSearch();
}

TEST_P(DbSearchIndexTest, DatabaseFromBeforeTheIndexIsMigratedOnOpen)
{
    // As a database written before the index existed: none of its tables or triggers, and
    // changes made since by a program that knew nothing of it.
    M->Disconnect();
    {
        auto raw = Raw();
        for (const char *t : {"tracks_ins", "tracks_upd", "tracks_del", "taginfo_ins", "taginfo_upd", "taginfo_del"})
            raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_%1").arg(QLatin1String(t)));
        raw->Exec(QStringLiteral("DROP TABLE tracksearch"));
        const QStringList own = IsMySQL() ? QStringList{"tracksearch_built", "tracksearch_tri", "tracksearch_seq", "tracksearch_order",
                                                         "tracksearch_short", "tracksearch_tags"}
                                          : QStringList{"tracksearch_queue", "tracksearch_tags", "tracksearch_order", "tracksearch_short"};
        for (const QString &t : own)
            raw->Exec(QStringLiteral("DROP TABLE %1").arg(t));
        if (IsMySQL())
            for (const char *e : {"ins", "upd"})
                raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_library_%1_%2").arg(FLib).arg(QLatin1String(e)));
        if (!IsMySQL()) {
            raw->Exec(QStringLiteral("DROP INDEX tracks2_searchrows"));
            raw->Exec(QStringLiteral("DROP INDEX library_%1_searchrows").arg(FLib));
        }
        raw->Exec(QStringLiteral("UPDATE taginfo SET title = 'Olfeld Ölberg' WHERE track_id = %1").arg(IdOf("axb")));
        EXPECT_EQ(raw->Tables(), QStringList({QStringLiteral("libraries"), QStringLiteral("library_%1").arg(FLib), QStringLiteral("taginfo"),
                                           QStringLiteral("tracks2"), QStringLiteral("version")}));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    if (!IsMySQL()) {
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                               "('tracks2_searchrows', 'library_%1_searchrows')")
                                    .arg(FLib))
                      .toInt(),
                  2);
    }
    TLibraryBuildQueryParams p;
    p.Title = QStringLiteral("ÖLBERG");
    EXPECT_EQ(Keys(Search(p, true)), std::set<std::string>({"axb"}));
    ExpectEveryCaseAnswersAsThePlainSearch();

    // A program that rebuilds a table drops its triggers; what it changed is found all the same.
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_taginfo_upd"));
        raw->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Renamed Meanwhile' WHERE track_id = %1").arg(IdOf("acdc")));
    }
    ConnectModule(*M);
    EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("meanwhile")), true)), std::set<std::string>({"acdc"}));
    ExpectEveryCaseAnswersAsThePlainSearch();

    if (IsMySQL()) {
        // A database whose index was made before the trigram table: its triggers knew
        // nothing of it. The next connect makes both and fills the index again.
        M->Disconnect();
        {
            auto raw = Raw();
            for (const char *t : {"tracks_ins", "tracks_upd", "tracks_del", "taginfo_ins", "taginfo_upd", "taginfo_del"})
                raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_%1").arg(QLatin1String(t)));
            raw->Exec(QStringLiteral("DROP TABLE tracksearch_tri"));
            raw->Exec(QStringLiteral("UPDATE taginfo SET artist = 'Before Trigrams' WHERE track_id = %1").arg(IdOf("axb")));
        }
        ConnectModule(*M);
        EXPECT_GT(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_tri")).toInt(), 0);
        EXPECT_TRUE(ByTrigrams(ArtistSearch(QStringLiteral("trigrams"))));
        EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("trigrams")), true)), std::set<std::string>({"axb"}));
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET artist = 'After Trigrams' WHERE track_id = %1").arg(IdOf("axb")));
        EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("after tri")), true)), std::set<std::string>({"axb"}));
        ExpectEveryCaseAnswersAsThePlainSearch();

        // Made before the order keys: the next connect keys every track and library row,
        // and the keys follow changes made after it.
        M->Disconnect();
        {
            auto raw = Raw();
            for (const char *t : {"tracks_ins", "tracks_upd", "tracks_del", "taginfo_ins", "taginfo_upd", "taginfo_del"})
                raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_%1").arg(QLatin1String(t)));
            for (const char *e : {"ins", "upd"})
                raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_library_%1_%2").arg(FLib).arg(QLatin1String(e)));
            raw->Exec(QStringLiteral("DROP TABLE tracksearch_order"));
            raw->Exec(QStringLiteral("UPDATE taginfo SET title = 'Aaa Before Keys' WHERE track_id = %1").arg(IdOf("axb")));
        }
        ConnectModule(*M);
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_order")).toInt(),
                  Raw()->Scalar(QStringLiteral("SELECT count(*) FROM library_%1").arg(FLib)).toInt());
        Raw()->Exec(QStringLiteral("UPDATE taginfo SET title = 'Zzz After Keys' WHERE track_id = %1").arg(IdOf("axb")));
        ExpectPagesInEveryKeptOrder(TLibraryBuildQueryParams(), "everything", {1, 3, 50});
    }

    // Opening it again changes nothing.
    ConnectModule(*M);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch")).toInt(), int(std::size(IndexedTracks)));
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A refill replaces the index range by range: rows of tracks deleted while no trigger ran
// go, those past the last track included, and no table is emptied at once.
TEST_P(DbSearchIndexTest, RefillDropsRowsOfTracksDeletedMeanwhile)
{
    if (!IsMySQL())
        GTEST_SKIP() << "MariaDB's index";
    M->Disconnect();
    const int64_t middle = IdOf("kino");
    int64_t last = -1;
    {
        auto raw = Raw();
        last = raw->Scalar(QStringLiteral("SELECT MAX(track_id) FROM tracks2")).toLongLong();
        ASSERT_NE(last, middle);
        raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_tracks_del"));
        raw->Exec(QStringLiteral("DROP TRIGGER tracksearch_taginfo_del"));
        for (const int64_t id : {middle, last})
            for (const char *t : {"tracks2", "taginfo"})
                raw->Exec(QStringLiteral("DELETE FROM %1 WHERE track_id = %2").arg(QLatin1String(t)).arg(id));
        EXPECT_EQ(raw->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch WHERE track_id IN (%1, %2)").arg(middle).arg(last))
                      .toInt(),
                  2);
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    for (const char *t : {"tracksearch", "tracksearch_tri"})
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE track_id IN (%2, %3)")
                                    .arg(QLatin1String(t))
                                    .arg(middle)
                                    .arg(last))
                      .toInt(),
                  0)
            << t;
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch")).toInt(), int(std::size(IndexedTracks)) - 2);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT done FROM tracksearch_built")).toInt(), 1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbSearchIndexTest, IndexBuildCutShortIsTakenUpAgain)
{
    M->Disconnect();
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("DROP TABLE tracksearch"));
        if (IsMySQL())
            raw->Exec(QStringLiteral("DELETE FROM tracksearch_built"));
    }
    // The build stops before its first batch: the connection stays usable.
    vc::SetMigrationHook([](int AFrom, int AStatement) {
        if (AFrom == TdmSQLite::CurrentSchemaVersion && AStatement == 0)
            throw EDatabaseError(QStringLiteral("simulated failure"));
    });
    ConnectModule(*M);
    vc::SetMigrationHook({});
    EXPECT_TRUE(M->PingResult());
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("simulated failure"))) << errors[0].toStdString();
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch")).toInt(), 0);
    if (IsMySQL()) {
        // An index never filled is not used.
        ExpectEveryCaseAnswersAsThePlainSearch(false);
        EXPECT_FALSE(Search(ArtistSearch(QStringLiteral("highway")), true).Indexed);
    } else {
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(),
                  int(std::size(IndexedTracks)));
        // Searches still answer right: they fold what is waiting first.
        ExpectEveryCaseAnswersAsThePlainSearch();
    }
    ConnectModule(*M);
    if (!IsMySQL()) {
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
    }
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch")).toInt(), int(std::size(IndexedTracks)));
    ExpectEveryCaseAnswersAsThePlainSearch();
}

// A library filled since the last connect: the next connect lets the planner read the
// answers' cue points and tag lists from the narrow index, and it answers as the wide rows
// do, changed tags and tracks without rows included.
TEST_P(DbSearchIndexTest, AnswersFromTheNarrowIndexAsFromTheRows)
{
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("UPDATE tracks2 SET cuein = 1000, cueout = 61000 WHERE track_id = %1").arg(IdOf("acdc")));
        raw->Exec(QStringLiteral("UPDATE tracks2 SET cuein = 5000 WHERE track_id = %1").arg(IdOf("pipe")));
        raw->Exec(QStringLiteral("UPDATE tracks2 SET cueout = 90000 WHERE track_id = %1").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("DELETE FROM taginfo WHERE track_id = %1").arg(IdOf("percent")));
        if (!IsMySQL()) {
            // A library large enough for the planner to look its answers up, none of them
            // known to the track tables.
            raw->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                     "INSERT INTO library_%1 (track_id, fn) SELECT 100000 + i, '/more/' || i || '.mp3' FROM n")
                          .arg(FLib));
        }
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    TLibraryBuildQueryParams rock;
    rock.LibraryId = FLib;
    rock.TagsString = QStringLiteral("Rock");
    if (!IsMySQL()) {
        M->SetUseSearchIndex(true);
        const auto plan = [&](const TLibraryBuildQueryParams &p, const QString &AOrder) {
            QString sql = M->LibraryBuildQuery(p) + AOrder;
            sql.replace(QStringLiteral(":tag_include_0"), QStringLiteral("'Rock'"));
            sql.replace(QStringLiteral(":search_tag_0"), QStringLiteral("'rock'"));
            QStringList lines;
            for (const QStringList &r : Raw()->Rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                lines << r.value(3);
            return lines.join(u'\n');
        };
        const QString tagPlan = plan(rock, QString());
        EXPECT_TRUE(tagPlan.contains(QStringLiteral("COVERING INDEX tracks2_searchrows"))) << tagPlan.toStdString();
        EXPECT_TRUE(tagPlan.contains(QStringLiteral("COVERING INDEX library_%1_searchrows").arg(FLib)))
            << tagPlan.toStdString();
        // The plain listing has no order of its own: it still reads the library in its rows' order.
        TLibraryBuildQueryParams all;
        all.LibraryId = FLib;
        const QString listPlan = plan(all, QString());
        EXPECT_TRUE(listPlan.contains(QStringLiteral("SCAN L"))) << listPlan.toStdString();
        EXPECT_FALSE(listPlan.contains(QStringLiteral("library_%1_searchrows").arg(FLib))) << listPlan.toStdString();
        // A search that reads more of the rows looks each up once, by the table's own key.
        TLibraryBuildQueryParams enabled;
        enabled.LibraryId = FLib;
        enabled.Enabled = true;
        const QString widePlan = plan(enabled, QStringLiteral(" ORDER BY I.title"));
        EXPECT_FALSE(widePlan.contains(QStringLiteral("searchrows"))) << widePlan.toStdString();
    }
    // 60 s between the cue points, 90 s up to the cue-out; 175 s after the cue-in; the
    // length of a track whose tag row is gone is unknown.
    const Answer a = Search(rock, true);
    EXPECT_EQ(Keys(a), std::set<std::string>({"acdc", "plain"}));
    EXPECT_EQ(a.Total, 60000 + 90000);
    TLibraryBuildQueryParams pipe;
    pipe.TagsString = QStringLiteral("Rock|Roll");
    EXPECT_EQ(Search(pipe, true).Total, 175000);
    TLibraryBuildQueryParams pop;
    pop.TagsString = QStringLiteral("Pop_Hits");
    EXPECT_EQ(Search(pop, true).Total, 0);
    EXPECT_TRUE(Search(pop, true) == Search(pop, false));

    // Changes after the connect reach the narrow indexes with the rows.
    TPlaylistEntry P;
    P.TagsList = QStringLiteral("Jazz");
    ASSERT_TRUE(M->SetTrackParams(IdOf("plain"), P));
    Raw()->Exec(QStringLiteral("UPDATE tracks2 SET cuein = 0, cueout = 30000 WHERE track_id = %1").arg(IdOf("acdc")));
    EXPECT_EQ(Keys(Search(rock, true)), std::set<std::string>({"acdc"}));
    EXPECT_EQ(Search(rock, true).Total, 30000);
    ExpectEveryCaseAnswersAsThePlainSearch();
}

// MariaDB/MySQL: the integrity pass checks the server's database no further, but makes
// the rows of tracks the index holds wrongly again at once.
TEST_P(DbSearchIndexTest, IntegrityPassRepairsTheServersIndex)
{
    if (!IsMySQL())
        GTEST_SKIP() << "the server's index";
    QStringList boxes;
    const auto previous = vc::SetMessageBoxPresenter([&](const QString &, const QString &ACaption, int) {
        boxes << ACaption;
        return IDOK;
    });
    const auto guard = qScopeGuard([&] { vc::SetMessageBoxPresenter(previous); });
    auto check = [&] {
        FSink.Clear();
        EXPECT_FALSE(M->DatabaseCheck()); // only an SQLite file is checked
        const QStringList errors = FSink.TakeErrors();
        EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        const QString infos = FSink.AllInfos().join(u'\n');
        ConnectModule(*M);
        EXPECT_TRUE(M->PingResult());
        return infos;
    };
    EXPECT_FALSE(check().contains(QStringLiteral("Search index")));

    const int64_t acdc = IdOf("acdc"), kino = IdOf("kino");
    {
        // Damage as a program writing the index itself would: wrong weights, a lost row, a
        // row of no track, lost trigrams, a trigram too many, trigrams of no track, a short
        // text lost, one in the wrong texts, one of no track, a tag lost and a tag too many.
        auto raw = Raw();
        raw->Exec(QStringLiteral("UPDATE tracksearch SET artist = 'zzz' WHERE track_id = %1").arg(acdc));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch WHERE track_id = %1").arg(IdOf("cafe")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch (track_id) VALUES (99999)"));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch_tri WHERE track_id = %1").arg(kino));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tri (tri, track_id) VALUES ('zzzzzz', %1)").arg(IdOf("axb")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tri (tri, track_id) VALUES ('zzzzzz', 88888)"));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch_short WHERE track_id = %1 AND gram = WEIGHT_STRING(CONVERT('к' "
                                 "USING utf8mb4) COLLATE utf8mb4_unicode_ci)")
                      .arg(kino));
        raw->Exec(QStringLiteral("UPDATE tracksearch_short SET cols = 2 WHERE track_id = %1 AND cols = 1 LIMIT 1").arg(acdc));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_short (gram, track_id, cols) VALUES ('zz', 77777, 1)"));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch_tags WHERE track_id = %1").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tags (tag, track_id) VALUES ('zz', %1)").arg(IdOf("axb")));
    }
    TLibraryBuildQueryParams byK = ArtistSearch(QStringLiteral("к"));
    byK.LibraryId = FLib;
    ASSERT_TRUE(M->LibraryBuildQuery(byK).contains(QStringLiteral("tracksearch_short")));
    EXPECT_TRUE(Keys(Search(byK, true)).empty());
    TLibraryBuildQueryParams byKino = ArtistSearch(QStringLiteral("кино"));
    ASSERT_TRUE(ByTrigrams(byKino));
    EXPECT_TRUE(Keys(Search(byKino, true)).empty()); // the damage shows

    const QString infos = check();
    EXPECT_TRUE(infos.contains(QStringLiteral("Search index: 8 tracks out of date"))) << infos.toStdString();
    EXPECT_EQ(Keys(Search(byKino, true)), std::set<std::string>({"kino"}));
    EXPECT_EQ(Keys(Search(byK, true)), std::set<std::string>({"kino"}));
    for (const auto &[table, column] : {std::pair{"tracksearch_short", "gram"}, std::pair{"tracksearch_tags", "tag"}})
        EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE track_id = 77777 OR %2 = 'zz'")
                                    .arg(QLatin1String(table), QLatin1String(column)))
                      .toInt(),
                  0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT COUNT(*) FROM tracksearch WHERE track_id = 99999")).toInt(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT COUNT(*) FROM tracksearch_tri WHERE tri = 'zzzzzz'")).toInt(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT COUNT(*) FROM tracksearch WHERE artist = 'zzz'")).toInt(), 0);
    ExpectEveryCaseAnswersAsThePlainSearch();

    // A sound index is left as it is.
    EXPECT_FALSE(check().contains(QStringLiteral("Search index")));
    EXPECT_EQ(boxes.size(), 3);
}

TEST_P(DbSearchIndexTest, IntegrityPassRepairsTheIndex)
{
    if (IsMySQL())
        GTEST_SKIP() << "the server's index is checked above";
    const int64_t acdc = IdOf("acdc");
    EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("tacvba")), true)), std::set<std::string>({"cafe"}));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);
    M->Disconnect();
    {
        // Damage as a program writing the index itself would: a wrong text, a lost row,
        // a row of no track.
        auto raw = Raw();
        raw->Exec(QStringLiteral("UPDATE tracksearch SET artist = 'zzz' WHERE rowid = %1").arg(acdc));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch WHERE rowid = %1").arg(IdOf("cafe")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch (rowid, artist) VALUES (99999, 'ghost')"));
        raw->Exec(QStringLiteral("DELETE FROM tracksearch_tags WHERE track_id = %1").arg(IdOf("kino")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tags (tag, track_id) VALUES ('pop', %1)").arg(IdOf("axb")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_tags (tag, track_id) VALUES ('pop', 88888)"));
        // The short texts' rows: one lost, one with the wrong texts, one of no track.
        raw->Exec(QStringLiteral("DELETE FROM tracksearch_short WHERE track_id = %1 AND gram = 'p'").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("UPDATE tracksearch_short SET cols = 7 WHERE track_id = %1 AND gram = 'a'").arg(IdOf("pipe")));
        raw->Exec(QStringLiteral("INSERT INTO tracksearch_short (gram, track_id, cols) VALUES ('q', 77777, 1)"));
    }
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult());
    FSink.Clear();
    EXPECT_TRUE(M->DatabaseCheck());
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
    EXPECT_TRUE(FSink.AllInfos().join(u'\n').contains(QStringLiteral("Search index: 9 tracks")))
        << FSink.AllInfos().join(u'\n').toStdString();
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 9);

    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult());
    EXPECT_TRUE(Keys(Search(ArtistSearch(QStringLiteral("zzz")), true)).empty());
    EXPECT_EQ(Keys(Search(ArtistSearch(QStringLiteral("tacvba")), true)), std::set<std::string>({"cafe"}));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch WHERE rowid = 99999")).toInt(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_tags WHERE tag = 'pop'")).toInt(), 0);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_short WHERE track_id = 77777")).toInt(), 0);
    TLibraryBuildQueryParams p;
    p.Title = QStringLiteral("p");
    EXPECT_TRUE(Keys(Search(p, true)).count("plain"));
    TLibraryBuildQueryParams rock;
    rock.TagsString = QStringLiteral("Рок");
    EXPECT_EQ(Keys(Search(rock, true)), std::set<std::string>({"kino"}));
    ExpectEveryCaseAnswersAsThePlainSearch();

    // A sound index is left as it is.
    FSink.Clear();
    EXPECT_TRUE(M->DatabaseCheck());
    EXPECT_FALSE(FSink.AllInfos().join(u'\n').contains(QStringLiteral("Search index")));
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch_queue")).toInt(), 0);

    // A damaged one is dropped and built again on the next connect.
    Raw()->Exec(QStringLiteral("DELETE FROM tracksearch_data WHERE id > 10"));
    FSink.Clear();
    EXPECT_TRUE(M->DatabaseCheck());
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
    EXPECT_TRUE(FSink.AllInfos().join(u'\n').contains(QStringLiteral("Search index: damaged")));
    EXPECT_FALSE(Raw()->Tables().contains(QStringLiteral("tracksearch")));
    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult());
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracksearch")).toInt(), int(std::size(IndexedTracks)));
    ExpectEveryCaseAnswersAsThePlainSearch();
}

// Searches read their rows straight from the database and keep the statement prepared
// between searches: the answer is what the same statement gives on a connection of its
// own, whatever the stored values' types, for every value searched, across a change of
// the schema, after a failed search and after a new connect.
TEST_P(DbSearchIndexTest, RepeatedSearchesAnswerAsAnotherConnection)
{
    if (!IsMySQL()) {
        // Values other programs may have stored: a text cue point, a fractional length,
        // a library row without its path.
        auto raw = Raw();
        raw->Exec(QStringLiteral("UPDATE tracks2 SET cueout = '90 s' WHERE track_id = %1").arg(IdOf("pipe")));
        raw->Exec(QStringLiteral("UPDATE taginfo SET length = 1234.5 WHERE track_id = %1").arg(IdOf("plain")));
        raw->Exec(QStringLiteral("UPDATE library_%1 SET fn = NULL WHERE track_id = %2").arg(FLib).arg(IdOf("acdc")));
        // Paths outside ASCII, bytes that are no UTF-8, an empty path; a whole length as a
        // float and one as a text.
        raw->Exec(QStringLiteral("UPDATE library_%1 SET fn = '/music/Motörhead ♫ \U0001D11E.mp3' WHERE track_id = %2")
                      .arg(FLib)
                      .arg(IdOf("cafe")));
        raw->Exec(QStringLiteral("UPDATE library_%1 SET fn = CAST(x'2f6dff41c32e6d7033' AS TEXT) WHERE track_id = %2")
                      .arg(FLib)
                      .arg(IdOf("kino")));
        raw->Exec(QStringLiteral("UPDATE library_%1 SET fn = '' WHERE track_id = %2").arg(FLib).arg(IdOf("strasse")));
        raw->Exec(QStringLiteral("UPDATE taginfo SET length = 1000.0 WHERE track_id = %1").arg(IdOf("cafe")));
        raw->Exec(QStringLiteral("UPDATE taginfo SET length = '75000' WHERE track_id = %1").arg(IdOf("kino")));
    }

    for (const QString &tag : {QStringLiteral("Rock"), QStringLiteral("Classic"), QStringLiteral("Rock"),
                               QStringLiteral("Latin"), QStringLiteral("Рок"), QStringLiteral("Deutsch")})
        for (bool index : {true, false})
            ExpectAsElsewhere(tag, index);
    const Answer rock = ExpectAsElsewhere(QStringLiteral("Rock"), true);
    EXPECT_EQ(Keys(rock), std::set<std::string>({"acdc", "plain"}));

    // The schema changes under the kept statement.
    Raw()->Exec(QStringLiteral("CREATE INDEX repeated_search_test ON taginfo (title)"));
    ExpectAsElsewhere(QStringLiteral("Rock"), true);
    Raw()->Exec(IsMySQL() ? QStringLiteral("DROP INDEX repeated_search_test ON taginfo")
                          : QStringLiteral("DROP INDEX repeated_search_test"));
    ExpectAsElsewhere(QStringLiteral("Rock"), true);

    // A search that fails reports it and leaves the next one unharmed.
    TLibraryBuildQueryParams gone;
    gone.LibraryId = FLib + 1000;
    gone.TagsString = QStringLiteral("Rock");
    QList<TLibraryTrack> found;
    int64_t total = 0;
    EXPECT_FALSE(M->LibrarySelect(M->LibraryBuildQuery(gone), found, gone, total));
    EXPECT_FALSE(FSink.TakeErrors().isEmpty());
    ExpectAsElsewhere(QStringLiteral("Rock"), true);
    // A second statement behind the search is refused, not run and not dropped unseen.
    TLibraryBuildQueryParams rockParams;
    rockParams.LibraryId = FLib;
    rockParams.TagsString = QStringLiteral("Rock");
    const int tagRows = Raw()->Scalar(QStringLiteral("SELECT count(*) FROM taginfo")).toInt();
    EXPECT_FALSE(M->LibrarySelect(M->LibraryBuildQuery(rockParams) + QStringLiteral("; DELETE FROM taginfo"), found,
                                  rockParams, total));
    EXPECT_FALSE(FSink.TakeErrors().isEmpty());
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM taginfo")).toInt(), tagRows);
    ExpectAsElsewhere(QStringLiteral("Rock"), true);

    ConnectModule(*M);
    ASSERT_TRUE(M->PingResult()) << FSink.TakeErrors().join(u'\n').toStdString();
    ExpectAsElsewhere(QStringLiteral("Rock"), true);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A database another program made as UTF-16: paths read as the Qt driver reads them, an
// unpaired surrogate included.
TEST_P(DbSearchIndexTest, SearchesOfAUtf16DatabaseAnswerAsAnotherConnection)
{
    if (IsMySQL())
        GTEST_SKIP() << "the text encoding of an SQLite file";
    FDBFile = FDir.filePath(QStringLiteral("utf16.db"));
    {
        auto raw = Raw();
        raw->Exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
        raw->Exec(QStringLiteral("CREATE TABLE made_elsewhere (a)"));
    }
    M = &Connected();
    ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Main"), FLib));
    FKeys.clear();
    AddTracks();
    {
        auto raw = Raw();
        EXPECT_EQ(raw->Scalar(QStringLiteral("PRAGMA encoding")).toString(), QStringLiteral("UTF-16le"));
        QSqlQuery q(raw->Db());
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE library_%1 SET fn = ? WHERE track_id = ?").arg(FLib)));
        q.addBindValue(QStringLiteral("/music/lone ") + QChar(0xD800) + QStringLiteral("x.mp3"));
        q.addBindValue(qlonglong(IdOf("acdc")));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    for (const QString &tag : {QStringLiteral("Rock"), QStringLiteral("Рок"), QStringLiteral("Deutsch")})
        for (bool index : {true, false})
            ExpectAsElsewhere(tag, index);
    const Answer rock = ExpectAsElsewhere(QStringLiteral("Rock"), true);
    ASSERT_FALSE(rock.Rows.isEmpty());
    EXPECT_EQ(rock.Rows.front().second.size(), 18);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DbSearchIndexTest,
                         ::testing::Values(Backend::SQLite, Backend::SQLiteAccents, Backend::MySQL), BackendName);

} // namespace
