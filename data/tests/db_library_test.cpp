// Libraries, their members, temporary id tables and the library search.
#include "db_testsupport.h"

#include "testsupport/testutil.h"

#include <functional>
#include <map>
#include <set>

using namespace dbtest;

namespace {

// Checks the library side of TdmSQLite on each back end: creating and filling libraries, temporary
// id tables, the folder list and the search. The first group starts from an empty database and
// builds what it needs; the second fills one library from the Tracks table and compares the keys
// of the tracks found with the expected ones. LibraryBuildQuery makes the statement text and
// LibrarySelect runs it with the same parameters. Errors collect in FSink until TakeErrors empties
// it, so a test that provokes one has to take it before checking that no others came.
class DbLibraryTest : public DbTest
{
};

TEST_P(DbLibraryTest, LibrariesAreCreatedRenamedAndDeleted)
{
    TdmSQLite &m = Connected();
    int changed = 0;
    QObject::connect(&m, &TdmSQLite::LibraryChanged, [&] { ++changed; });
    int32_t rock = 0, jazz = 0, dup = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Rock"), rock));
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Джаз"), jazz));
    EXPECT_NE(rock, jazz);
    // An empty name is refused quietly, while the duplicate further down is refused with one
    // report. Both set the id to -1, so a caller cannot go on with the id of an earlier library.
    EXPECT_FALSE(m.LibraryCreate(QString(), dup));
    EXPECT_EQ(dup, -1);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // A name that exists: false, reported, and no table is left behind.
    const QStringList tablesBefore = Raw()->Tables();
    EXPECT_FALSE(m.LibraryCreate(QStringLiteral("Rock"), dup));
    EXPECT_EQ(dup, -1);
    EXPECT_EQ(FSink.TakeErrors().size(), 1);
    EXPECT_EQ(Raw()->Tables(), tablesBefore);

    QList<TLibraryListItem> list;
    m.LibraryGetList(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Name, QStringLiteral("Rock")); // in name order
    EXPECT_EQ(list[1].Name, QStringLiteral("Джаз"));
    // The lookup ignores case beyond ASCII: "джаз" has to find "Джаз", which a comparison that
    // folds A to Z alone would miss. An unknown name gives -1.
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("rOCK")), rock);
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("джаз")), jazz);
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("Pop")), -1);

    EXPECT_FALSE(m.LibraryRename(rock, QString()));
    EXPECT_TRUE(m.LibraryRename(rock, QStringLiteral("Classic Rock")));
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("Classic Rock")), rock);
    EXPECT_FALSE(m.LibraryRename(rock, QStringLiteral("Джаз")));
    EXPECT_EQ(FSink.TakeErrors().size(), 1);

    EXPECT_TRUE(m.LibraryDelete(jazz));
    EXPECT_FALSE(Raw()->Tables().contains(QStringLiteral("library_%1").arg(jazz)));
    EXPECT_EQ(m.LibraryGetIdByName(QStringLiteral("Джаз")), -1);

    // A burst of changes ends in one call of the hook.
    ASSERT_TRUE(vctest::waitUntil([&] { return changed >= 1; }));
    // One more round of events gives a second, late signal the chance to arrive; without it the
    // count of 1 could be read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 1);
}

// Five tracks get lengths of 1000 to 5000 in the entry, but the last one is not put in the cache.
// The counts that follow rest on this gap: five members, four with a cached length, and a total of
// 10000 instead of 15000.
TEST_P(DbLibraryTest, MembersAndTemporaryTables)
{
    TdmSQLite &m = Connected();
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("All"), lib));
    QList<int64_t> ids;
    for (int i = 0; i < 5; ++i) {
        const QString fn = QStringLiteral("/Music/Track %1.mp3").arg(i);
        ids << m.GetTrackId(fn, true);
        ASSERT_TRUE(m.LibraryAddTrack(lib, ids.last(), fn));
        TPlaylistEntry T;
        T.Duration = 1000 * (i + 1);
        if (i < 4)
            m.CacheSet(fn, ids.last(), T, TCacheMember::crLength);
    }
    ASSERT_TRUE(m.LibraryAddTrack(lib, ids[0], QStringLiteral("/Music/Track 0.mp3"))); // ignored
    QList<TLibraryTrack> members;
    ASSERT_TRUE(m.LibrarySelect(lib, members));
    EXPECT_EQ(members.size(), 5);
    EXPECT_EQ(m.LibraryCheckCache(QStringLiteral("library_%1").arg(lib)), 4);
    EXPECT_EQ(m.LibraryGetDuration(lib), 1000 + 2000 + 3000 + 4000);
    EXPECT_EQ(m.LibraryGetDuration(-1), -1);

    auto all = m.LibrarySelectAllTracks();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 5);

    ASSERT_TRUE(m.LibraryDeleteTrack(lib, ids[4]));
    // The id 999999 belongs to no member, and the call still succeeds and removes the others. With
    // ids[4] gone before, ids[2] and ids[3] remain.
    ASSERT_TRUE(m.LibraryDeleteTracks(lib, {ids[0], ids[1], 999999}));
    ASSERT_TRUE(m.LibrarySelect(lib, members));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].FN, QStringLiteral("/Music/Track 2.mp3")); // as the caller gave it

    // Temporary tables: created empty, duplicates ignored, counted against the cache.
    const QString temp = QStringLiteral("temp_ABCDEFGHIJKLMNOPQRST");
    ASSERT_TRUE(m.LibraryCreateTempTable(temp));
    ASSERT_TRUE(m.LibraryTempTableInsert(temp, {{ids[0], QStringLiteral("/Music/Track 0.mp3")},
                                                {ids[0], QStringLiteral("/Music/Track 0.mp3")},
                                                {ids[4], QStringLiteral("/Music/Track 4.mp3")}}));
    // ids[0] was inserted twice and ids[4] has no cached length, so the count is 1; a duplicate
    // that got in would make it 2. Removing ids[0] from the library above left its cached length
    // in place.
    EXPECT_EQ(m.LibraryCheckCache(temp), 1);
    ASSERT_TRUE(m.LibraryCreateTempTable(temp)); // emptied again
    EXPECT_EQ(m.LibraryCheckCache(temp), 0);

    ASSERT_TRUE(m.LibraryClear(lib));
    ASSERT_TRUE(m.LibrarySelect(lib, members));
    EXPECT_TRUE(members.isEmpty());
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbLibraryTest, LibraryFoldersAreTheTopMostFoldersOfLibraryTracks)
{
    TdmSQLite &m = Connected();
    EXPECT_TRUE(m.LibraryFolders().isEmpty()); // no library yet
    int32_t a = 0;
    int32_t b = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("A"), a));
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("B"), b));
    // A negative ALib makes the track record without a library member. A failing ASSERT_TRUE
    // leaves the lambda alone, so the test itself goes on.
    const auto add = [&](int32_t ALib, const QString &AFN) {
        const int64_t id = m.GetTrackId(AFN, true);
        if (ALib >= 0) {
            ASSERT_TRUE(m.LibraryAddTrack(ALib, id, AFN));
        }
    };
    // Sorted, "/m/a b" and "/m/a/x" come before "/m/y.mp3", whose folder holds them all.
    add(a, QStringLiteral("/m/a b/1.mp3"));
    add(a, QStringLiteral("/m/a/x/2.mp3"));
    add(b, QStringLiteral("/m/a/3.mp3"));
    add(b, QStringLiteral("/m/y.mp3"));
    add(a, QStringLiteral("/m2/4.mp3"));          // "/m2" is not inside "/m"
    add(b, QStringLiteral("/Radio/Jingles/j.mp3"));
    add(a, QStringLiteral("/root.mp3"));          // "/" itself is never a library folder
    add(a, QStringLiteral("\\Music\\rel.mp3"));  // no "/": no folder of its own
    add(-1, QStringLiteral("/home/op/Downloads/played.mp3")); // a track record in no library
    // "/m" comes from y.mp3 in library B and takes in "/m/a b" and "/m/a/x" of library A: the
    // folders of all libraries are reduced together. Capitals sort first, hence "/Radio" before
    // "/m".
    EXPECT_EQ(m.LibraryFolders(), QStringList({"/Radio/Jingles", "/m", "/m2"}));

    // Without B there is no track directly in "/m" or "/m/a" any more, so the folders below them
    // come up as top-most ones themselves, and "/Radio/Jingles" goes.
    ASSERT_TRUE(m.LibraryDelete(b));
    EXPECT_EQ(m.LibraryFolders(), QStringList({"/m/a b", "/m/a/x", "/m2"}));
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// A table name cannot be bound as a value, so the calls that take one have to check it. Five unfit
// names go through four calls, and each call reports once, hence four errors a name.
TEST_P(DbLibraryTest, TableNamesFromOutsideAreRefused)
{
    TdmSQLite &m = Connected();
    // A table without the prefix, the prefix followed by a second statement, the prefix with
    // nothing after it, another name without it, and the null string. A check of the prefix alone
    // would let the second and third pass.
    const QStringList bad = {QStringLiteral("tracks2"), QStringLiteral("temp_x; DROP TABLE tracks2"),
                             QStringLiteral("temp_"), QStringLiteral("libraries"), QString()};
    for (const QString &name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(m.LibraryCreateTempTable(name));
        EXPECT_FALSE(m.LibraryTempTableInsert(name, {{1, QStringLiteral("x")}}));
        EXPECT_EQ(m.LibraryCheckCache(name), 0);
        TLibraryBuildQueryParams p;
        p.LibraryId = -1;
        p.TempTableName = name;
        EXPECT_TRUE(m.LibraryBuildQuery(p).isEmpty());
        const QStringList errors = FSink.TakeErrors();
        EXPECT_EQ(errors.size(), 4);
        // Left without its first letter so that "Invalid" and "invalid" both match.
        for (const QString &e : errors)
            EXPECT_TRUE(e.contains(QStringLiteral("nvalid"))) << e.toStdString();
    }
    EXPECT_EQ(Raw()->Tables(), NewDatabaseTables());
}

TEST_P(DbLibraryTest, WalkingALibraryFillsTheEntries)
{
    TdmSQLite &m = Connected();
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("L"), lib));
    const int64_t a = m.GetTrackId(QStringLiteral("/m/a.mp3"), true);
    const int64_t b = m.GetTrackId(QStringLiteral("/m/b.mp3"), true);
    TPlaylistEntry P;
    P.CueIn = 500;
    P.CueOut = 90000;
    P.MixPoint = 85000;
    P.Rating = 4;
    P.VcField[2] = QStringLiteral("third");
    // SetTrackParams stores the points, the rating and VcField; the two CacheSet calls store the
    // tags and the length. The walk has to join both sources into one entry.
    ASSERT_TRUE(m.SetTrackParams(a, P));
    TPlaylistEntry tags;
    tags.Title = QStringLiteral("Title A");
    tags.Artist = QStringLiteral("Artist A");
    m.CacheSet(QStringLiteral("/m/a.mp3"), a, tags, TCacheMember::crTag);
    tags.Duration = 95000;
    m.CacheSet(QStringLiteral("/m/a.mp3"), a, tags, TCacheMember::crLength);
    ASSERT_TRUE(m.LibraryAddTrack(lib, a, QStringLiteral("/m/a.mp3")));
    ASSERT_TRUE(m.LibraryAddTrack(lib, b, QStringLiteral("/m/b.mp3")));

    std::map<QString, TPlaylistEntry> got;
    ASSERT_TRUE(m.LibrarySelect(lib, [&](const TPlaylistEntry &T) { got[T.Filename] = T; }));
    // Checked before the lookups below, because operator[] of the map adds an empty entry for a
    // missing name instead of failing. The map is keyed by file name, so the order of the walk
    // does not matter.
    ASSERT_EQ(got.size(), 2u);
    const TPlaylistEntry &ea = got[QStringLiteral("/m/a.mp3")];
    EXPECT_EQ(ea.TrackId, a);
    EXPECT_EQ(ea.Title, QStringLiteral("Title A"));
    EXPECT_EQ(ea.Artist, QStringLiteral("Artist A"));
    EXPECT_EQ(ea.Duration, 95000);
    EXPECT_EQ(ea.CueIn, 500);
    EXPECT_EQ(ea.CueOut, 90000);
    EXPECT_EQ(ea.MixPoint, 85000);
    EXPECT_EQ(ea.Rating, 4);
    EXPECT_EQ(ea.VcField[2], QStringLiteral("third"));
    // A track whose points were never stored plays from start to end.
    const TPlaylistEntry &eb = got[QStringLiteral("/m/b.mp3")];
    EXPECT_EQ(eb.TrackId, b);
    EXPECT_EQ(eb.CueIn, -1);
    EXPECT_EQ(eb.CueOut, -1);
    EXPECT_EQ(eb.MixPoint, -1);
    EXPECT_TRUE(eb.Title.isEmpty());
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DbLibraryTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);

// --- search ------------------------------------------------------------------------------

struct Track
{
    const char *Key;
    const char *Path;
    const char *Artist; // nullptr: no tag-cache row at all
    const char *Title;
    const char *Album = "";
    const char *Year = "";
    const char *Genre = "";
    const char *Comment = "";
    // Milliseconds: 205000 is 3:25.
    int Length = 0;
    const char *Tags = nullptr; // nullptr: no parameters stored
    bool Disabled = false;
    // Milliseconds, -1 for no intro; the cue points below likewise.
    int Intro = -1;
    const char *Bpm = "";
    const char *Language = "";
    int CueIn = -1;
    int CueOut = -1;
};

// Near misses stand side by side: "AC/DC", "AC|DC" and "ACDC" differ in one character, "100%" and
// "a_b" would also match "1000" and "axb" if the wildcards of LIKE were not escaped, and the
// lengths 204999, 205000, 206000 and 206001 lie on both sides of the edges of a one-second search.
// Changing a row can change the expected sets of several cases.
const Track Tracks[] = {
    {"highway", "/music/acdc/Highway.mp3", "AC/DC", "Highway to Hell", "Highway", "1979", "Hard Rock", "",
     208000, "Rock\tClassic", false, 10000, "116", "en"},
    {"pipe", "/music/AC|DC.mp3", "AC|DC", "Pipe"},
    {"plain", "/music/ACDC.mp3", "ACDC", "Plain"},
    {"percent", "/music/100%.mp3", "Percent", "100% Pure", "", "", "", "", 0, "Pop_Hits"},
    {"thousand", "/music/1000.mp3", "Thousand", "1000 Pure", "", "", "", "", 0, "PopXHits\tÉlectro"},
    {"underscore", "/music/a_b.mp3", "Under", "a_b"},
    {"axb", "/music/axb.mp3", "Other", "axb"},
    {"cafe", "/music/Café.mp3", "Café Tacvba", "Éléphant", "Re", "1994", "Latin", "Très bien", 205000,
     "Latin\tRock", false, -1, "", "es"},
    {"kino", "/music/Кино.mp3", "Кино", "Группа крови", "Группа крови", "1988", "Рок", "", 205500, "Rock", false,
     -1, "", "ru"},
    {"unknown", "/music/Unknown Band - Song.mp3", "", "", "", "", "", "", 206000},
    {"notags", "/music/NoTags.mp3", nullptr, nullptr},
    {"disabled", "/music/Disabled.mp3", "Disabled Artist", "Off", "", "", "", "", 204999, "", true},
    {"long", "/music/Long.mp3", "Long", "Long One", "", "", "", "", 206001, "", false, 10500, "", "", 1000, 150000},
};

// One filter setting and the keys it has to find. Set gets parameters in which just the library is
// chosen, so a case names the fields it tests. The optional sets replace Expect for their back
// end.
struct SearchCase
{
    const char *Name;
    std::function<void(TLibraryBuildQueryParams &)> Set;
    std::set<std::string> Expect;
    // Where a back end rightly differs (MySQL compares ignoring accents; the installed
    // accent-insensitive "like" matches tags ignoring accents).
    std::optional<std::set<std::string>> ExpectMySQL = std::nullopt;
    std::optional<std::set<std::string>> ExpectAccents = std::nullopt;
};

// Runs while SearchCases is being initialized, so Tracks has to stand above that table in the
// file.
std::set<std::string> AllKeys()
{
    std::set<std::string> s;
    for (const Track &t : Tracks)
        s.insert(t.Key);
    return s;
}

// A key that is not in the table is passed over without a word, so a misspelled one leaves its
// track in the expected set and shows up as a failing case.
std::set<std::string> AllBut(std::initializer_list<const char *> AKeys)
{
    std::set<std::string> s = AllKeys();
    for (const char *k : AKeys)
        s.erase(k);
    return s;
}

// Text filters match a part of the field and ignore case: "197" finds 1979. A duration means one
// second with both ends included: "3:25" is 3 * 60 + 25 = 205 seconds, so 205000 to 206000, which
// takes in cafe at 205000, kino at 205500 and unknown at 206000, but not disabled at 204999 or
// long at 206001. The intro "0:10" takes 10000 and 10500 in the same way.
const SearchCase SearchCases[] = {
    {"no filter", [](auto &) {}, AllKeys()},
    {"artist slash", [](auto &p) { p.Artist = "AC/DC"; }, {"highway"}},
    {"artist with the escape character", [](auto &p) { p.Artist = "ac|dc"; }, {"pipe"}},
    {"artist ignoring case", [](auto &p) { p.Artist = "acdc"; }, {"plain"}},
    {"artist prefix", [](auto &p) { p.Artist = "thou"; }, {"thousand"}},
    {"title with a literal percent", [](auto &p) { p.Title = "100%"; }, {"percent"}},
    {"title with a literal underscore", [](auto &p) { p.Title = "a_b"; }, {"underscore"}},
    {"accented artist in other case", [](auto &p) { p.Artist = "CAFÉ"; }, {"cafe"}},
    {"artist without its accent", [](auto &p) { p.Artist = "cafe"; }, {}, std::set<std::string>{"cafe"}},
    {"cyrillic artist", [](auto &p) { p.Artist = "кИНО"; }, {"kino"}},
    {"cyrillic title", [](auto &p) { p.Title = "ГРУППА"; }, {"kino"}},
    {"artist through the path when tags are empty", [](auto &p) { p.Artist = "unknown band"; }, {"unknown"}},
    {"no tag row never matches through the path", [](auto &p) { p.Title = "notags"; }, {}},
    {"artist or title", [](auto &p) { p.ArtistTitle = "pure"; }, {"percent", "thousand"}},
    {"artist, title or file", [](auto &p) { p.ArtistTitleFilename = "NOTAGS"; }, {"notags"}},
    {"file name ignoring case", [](auto &p) { p.Filename = "/MUSIC/ACDC/"; }, {"highway"}},
    {"file name with the escape character", [](auto &p) { p.Filename = "ac|dc"; }, {"pipe"}},
    {"album", [](auto &p) { p.Album = "группа"; }, {"kino"}},
    {"year", [](auto &p) { p.Year = "197"; }, {"highway"}},
    {"genre", [](auto &p) { p.Genre = "latin"; }, {"cafe"}},
    {"comment", [](auto &p) { p.Comment = "TRÈS"; }, {"cafe"}},
    {"language", [](auto &p) { p.Language = "RU"; }, {"kino"}},
    {"bpm", [](auto &p) { p.BPM = "116"; }, {"highway"}},
    {"bpm not a number", [](auto &p) { p.BPM = "fast"; }, {}},
    {"duration with a colon", [](auto &p) { p.Duration = "3:25"; }, {"cafe", "kino", "unknown"}},
    {"duration in seconds", [](auto &p) { p.Duration = "205"; }, {"cafe", "kino", "unknown"}},
    {"intro", [](auto &p) { p.Intro = "0:10"; }, {"highway", "long"}},
    {"only enabled tracks", [](auto &p) { p.Enabled = true; }, AllBut({"disabled"})},
    {"two tags both required", [](auto &p) { p.TagsString = "Rock\tClassic"; }, {"highway"}},
    {"one tag", [](auto &p) { p.TagsString = "Rock"; }, {"highway", "cafe", "kino"}},
    {"tag in other case", [](auto &p) { p.TagsString = "rock"; }, {"highway", "cafe", "kino"}},
    {"tag with an underscore is literal", [](auto &p) { p.TagsString = "Pop_Hits"; }, {"percent"}},
    {"tag without its accent", [](auto &p) { p.TagsString = "electro"; }, {}, std::set<std::string>{"thousand"},
     std::set<std::string>{"thousand"}},
    {"tags excluded", [](auto &p) { p.ExcludeTagsString = "Rock\tLatin"; }, AllBut({"highway", "cafe", "kino"})},
    {"include and exclude", [](auto &p) {
         p.TagsString = "Rock";
         p.ExcludeTagsString = "Latin";
     }, {"highway", "kino"}},
};

// Loads Tracks into one library and turns the ids found back into keys. The database hands out the
// ids, so they cannot be written into the expected sets; FKeys keeps the link.
class DbSearchTest : public DbLibraryFixture
{
protected:
    // T carries what goes into the tag cache and P the stored parameters. A null Artist or Tags
    // passes nullptr in place of the entry, which leaves the track without that row; an empty
    // string still passes one.
    void AddTracks() override
    {
        for (const Track &t : Tracks) {
            TPlaylistEntry T;
            // fromUtf8 turns a null pointer into a null string, so the rows without tags need no
            // check here.
            T.Artist = QString::fromUtf8(t.Artist);
            T.Title = QString::fromUtf8(t.Title);
            T.Album = QString::fromUtf8(t.Album);
            T.Year = QString::fromUtf8(t.Year);
            T.Genre = QString::fromUtf8(t.Genre);
            T.Comment = QString::fromUtf8(t.Comment);
            T.Duration = t.Length;
            TPlaylistEntry P;
            P.TagsList = QString::fromUtf8(t.Tags);
            P.DisableSong = t.Disabled;
            P.Intro = t.Intro;
            P.BPM = QString::fromUtf8(t.Bpm);
            P.Language = QString::fromUtf8(t.Language);
            P.CueIn = t.CueIn;
            P.CueOut = t.CueOut;
            const int64_t id = AddLibraryTrack(*M, FLib, QString::fromUtf8(t.Path), t.Artist ? &T : nullptr,
                                               t.Tags ? &P : nullptr);
            ASSERT_NE(id, -1);
            FKeys[id] = t.Key;
        }
    }

    // AParams is needed twice, since the text holds placeholders and LibrarySelect supplies the
    // values. The result is a set, so a track found twice looks like one found once; a test for
    // duplicates has to use the list itself.
    std::set<std::string> Search(const TLibraryBuildQueryParams &AParams, int64_t *ATotal = nullptr)
    {
        const QString sql = M->LibraryBuildQuery(AParams);
        QList<TLibraryTrack> found;
        int64_t total = -1;
        // The text after the macro is evaluated on failure alone, so on success TakeErrors is not
        // called and the reports stay in FSink for the test's own check.
        EXPECT_TRUE(M->LibrarySelect(sql, found, AParams, total))
            << sql.toStdString() << "\n" << FSink.TakeErrors().join(u'\n').toStdString();
        std::set<std::string> keys;
        // An id that no test recorded becomes "?", which makes the comparison fail visibly instead
        // of adding an empty key to FKeys.
        for (const TLibraryTrack &t : found)
            keys.insert(FKeys.count(t.TrackId) ? FKeys[t.TrackId] : "?");
        if (ATotal)
            *ATotal = total;
        return keys;
    }

};

TEST_P(DbSearchTest, EveryFilterFindsExactlyWhatItShould)
{
    for (const SearchCase &c : SearchCases) {
        SCOPED_TRACE(c.Name);
        TLibraryBuildQueryParams p;
        p.LibraryId = FLib;
        c.Set(p);
        std::set<std::string> expect = c.Expect;
        if (Param() == Backend::MySQL && c.ExpectMySQL)
            expect = *c.ExpectMySQL;
        if (Param() == Backend::SQLiteAccents && c.ExpectAccents)
            expect = *c.ExpectAccents;
        EXPECT_EQ(Search(p), expect);
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbSearchTest, StatementKeepsValuesOutOfTheText)
{
    TLibraryBuildQueryParams p;
    p.LibraryId = FLib;
    p.Artist = QStringLiteral("x' OR '1'='1");
    p.TagsString = QStringLiteral("a'b");
    p.Duration = QStringLiteral("1:00");
    const QString sql = M->LibraryBuildQuery(p);
    EXPECT_FALSE(sql.contains(QStringLiteral("OR '1'")));
    EXPECT_FALSE(sql.contains(QStringLiteral("a'b")));
    EXPECT_TRUE(sql.contains(QStringLiteral(":artist")));
    EXPECT_TRUE(sql.contains(QStringLiteral(":tag_include_0")));
    // A duration is worked out first and goes in as numbers: "1:00" is 60 seconds, hence 60000 to
    // 61000.
    EXPECT_TRUE(sql.contains(QStringLiteral("`length` BETWEEN 60000 AND 61000")));
    EXPECT_TRUE(sql.contains(QStringLiteral("FROM library_%1 L ").arg(FLib)));
    EXPECT_TRUE(Search(p).empty());
}

TEST_P(DbSearchTest, TotalsThePlayingLength)
{
    TLibraryBuildQueryParams p;
    p.LibraryId = FLib;
    p.Artist = QStringLiteral("long");
    int64_t total = 0;
    EXPECT_EQ(Search(p, &total), std::set<std::string>({"long"}));
    EXPECT_EQ(total, 150000 - 1000); // cue-out less cue-in
    p.Artist = QStringLiteral("café");
    EXPECT_EQ(Search(p, &total), std::set<std::string>({"cafe"}));
    EXPECT_EQ(total, 205000); // no points set: the cached length
    p.Artist.clear();
    p.ArtistTitleFilename = QStringLiteral("notags");
    EXPECT_EQ(Search(p, &total), std::set<std::string>({"notags"}));
    EXPECT_EQ(total, 0); // no length known
}

// A LibraryId of -2 searches all libraries together, -1 the table in TempTableName. First "pure"
// finds two tracks by title and the extra one by file name; later the same filter stays set, but
// the table holds the extra track alone.
TEST_P(DbSearchTest, AllLibrariesAndTemporaryTables)
{
    int32_t second = 0, third = 0;
    ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Second"), second));
    ASSERT_TRUE(M->LibraryCreate(QStringLiteral("Third"), third));
    const int64_t extra = M->GetTrackId(QStringLiteral("/elsewhere/Extra Pure.mp3"), true);
    ASSERT_TRUE(M->LibraryAddTrack(second, extra, QStringLiteral("/elsewhere/Extra Pure.mp3")));
    FKeys[extra] = "extra";
    // The same track in two libraries is found once.
    for (const auto &[id, key] : FKeys) {
        if (key == "percent") {
            ASSERT_TRUE(M->LibraryAddTrack(third, id, QStringLiteral("/music/100%.mp3")));
        }
    }

    TLibraryBuildQueryParams p;
    p.LibraryId = -2;
    p.ArtistTitleFilename = QStringLiteral("pure");
    const QString sql = M->LibraryBuildQuery(p);
    EXPECT_FALSE(sql.contains(QStringLiteral("__ALL_LIBRARIES_PLACEHOLDER__")));
    QList<TLibraryTrack> found;
    int64_t total = 0;
    ASSERT_TRUE(M->LibrarySelect(sql, found, p, total));
    // A multiset and not Search, whose set would hide "percent" coming back once for each of its
    // two libraries.
    std::multiset<std::string> keys;
    for (const TLibraryTrack &t : found)
        keys.insert(FKeys[t.TrackId]);
    EXPECT_EQ(keys, std::multiset<std::string>({"percent", "thousand", "extra"}));

    const QString temp = QStringLiteral("temp_SEARCHPANEL");
    ASSERT_TRUE(M->LibraryCreateTempTable(temp));
    ASSERT_TRUE(M->LibraryTempTableInsert(temp, {{extra, QStringLiteral("/elsewhere/Extra Pure.mp3")}}));
    p.LibraryId = -1;
    p.TempTableName = temp;
    EXPECT_EQ(Search(p), std::set<std::string>({"extra"}));
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbSearchTest, SortedWithTheAccentAndNumberAwareCollation)
{
    if (IsMySQL())
        GTEST_SKIP() << "the collation is SQLite's";
    TLibraryBuildQueryParams p;
    p.LibraryId = FLib;
    // The order is written out because LibraryOrderBy does not accept "fn", as the next test
    // shows.
    const QString sql = M->LibraryBuildQuery(p) + QStringLiteral(" ORDER BY L.fn COLLATE NOCASEACC ASC");
    QList<TLibraryTrack> found;
    int64_t total = 0;
    ASSERT_TRUE(M->LibrarySelect(sql, found, p, total));
    QStringList order;
    for (const TLibraryTrack &t : found)
        order << t.FN;
    // Numbers by value ("100%" before "1000"), letters ignoring case, "Café" as "cafe".
    EXPECT_EQ(order, QStringList({"/music/100%.mp3", "/music/1000.mp3", "/music/a_b.mp3", "/music/ACDC.mp3",
                                  "/music/acdc/Highway.mp3", "/music/AC|DC.mp3", "/music/axb.mp3",
                                  "/music/Café.mp3", "/music/Disabled.mp3", "/music/Long.mp3", "/music/NoTags.mp3",
                                  "/music/Unknown Band - Song.mp3", "/music/Кино.mp3"}));
}

// LibraryOrderBy puts column names into the text, so it takes them from a fixed set and refuses
// the whole list when one is unknown: "title" with "fn" gives an empty string, not a sort by
// title.
TEST_P(DbSearchTest, SortColumnsComeFromTheFixedSet)
{
    TLibraryBuildQueryParams p;
    p.LibraryId = FLib;
    p.Title = QStringLiteral("pure");
    const QString order = M->LibraryOrderBy({QStringLiteral("artist"), QStringLiteral("title")}, true);
    EXPECT_EQ(order, IsMySQL() ? QStringLiteral("ORDER BY artist DESC, title DESC")
                               : QStringLiteral("ORDER BY artist COLLATE NOCASEACC DESC, title COLLATE NOCASEACC DESC"));
    QList<TLibraryTrack> found;
    int64_t total = 0;
    ASSERT_TRUE(M->LibrarySelect(M->LibraryBuildQuery(p) + u' ' + order + QStringLiteral(" LIMIT 10"), found, p, total));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].FN, QStringLiteral("/music/1000.mp3")); // "Thousand" after "Percent", descending
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    EXPECT_TRUE(M->LibraryOrderBy({QStringLiteral("artist; DROP TABLE tracks2")}, false).isEmpty());
    EXPECT_TRUE(M->LibraryOrderBy({QStringLiteral("title"), QStringLiteral("fn")}, false).isEmpty());
    EXPECT_EQ(FSink.TakeErrors().size(), 2);
    EXPECT_TRUE(M->LibraryOrderBy({}, false).isEmpty());
}

TEST_P(DbSearchTest, EmptyOrBrokenStatementsAnswerFalse)
{
    TLibraryBuildQueryParams p;
    // The stale row and the 77 show what a refused statement leaves behind: the list is emptied,
    // the total stays as it was.
    QList<TLibraryTrack> found{{1, QStringLiteral("stale")}};
    int64_t total = 77;
    EXPECT_FALSE(M->LibrarySelect(QString(), found, p, total));
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(total, 77);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());

    // All libraries when there is none: the statement fails, is reported, and answers false.
    ASSERT_TRUE(M->LibraryDelete(FLib));
    p.LibraryId = -2;
    EXPECT_FALSE(M->LibrarySelect(M->LibraryBuildQuery(p), found, p, total));
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("/Exec/LibrarySelect/Q)"))) << errors[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, DbSearchTest,
                         ::testing::Values(Backend::SQLite, Backend::SQLiteAccents, Backend::MySQL), BackendName);

} // namespace
