// Per-track parameters, renames and copies, and the tag and length cache.
#include "db_testsupport.h"

#include "testsupport/testutil.h"

#include <QDateTime>
#include <QFile>
#include <thread>

using namespace dbtest;

namespace {

// Adds real files to the database fixture, because the cache judges a row by the modification time
// of the file it was made from.
class DbTrackTest : public DbTest
{
protected:
    // The content is no real audio; the cache tests depend on the file's existence and time only.
    // The returned path is also the name the track is stored under.
    QString MakeFile(const QString &AName)
    {
        const QString path = FDir.filePath(AName);
        EXPECT_TRUE(vctest::writeFile(path, "audio"));
        return path;
    }
    // The ASSERT macros need a function returning void, and a failure leaves only this helper, so
    // the calling test goes on. Qt needs the file open to set its time, and ReadWrite opens it
    // without cutting its content.
    static void SetFileTime(const QString &APath, const QDateTime &ATime)
    {
        QFile f(APath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(ATime, QFileDevice::FileModificationTime));
    }
    // A new QFileInfo is made for each call because an existing one may answer from what it has
    // cached.
    static QDateTime FileTime(const QString &APath)
    {
        return QFileInfo(APath).lastModified();
    }
    // Fills the text tags only. Duration stays at its default, as the length is a cache part of
    // its own that a test sets when it needs it.
    static TPlaylistEntry Tagged(const QString &ATitle)
    {
        TPlaylistEntry T;
        T.Title = ATitle;
        T.Artist = QStringLiteral("Кино");
        T.Album = QStringLiteral("Album");
        T.Year = QStringLiteral("1988");
        T.Comment = QStringLiteral("Comment");
        T.Genre = QStringLiteral("Rock");
        T.ReplayGain_T = QStringLiteral("-6.1 dB");
        T.ReplayGain_A = QStringLiteral("-5.9 dB");
        T.Publisher = QStringLiteral("Publisher");
        T.AlbumArtist = QStringLiteral("Album Artist");
        T.Composer = QStringLiteral("Composer");
        T.Copyright = QStringLiteral("©");
        T.TrackNumber = QStringLiteral("7/12");
        T.Lyrics = QStringLiteral("Lyrics");
        return T;
    }
};

// The time and mix values run from 1001 to 1011, each used once, so two swapped columns show up as
// a wrong number and not as an accidental match.
TPlaylistEntry FullParams()
{
    TPlaylistEntry T;
    T.BPM = QStringLiteral("128");
    T.Rating = 3;
    T.Gender = 2;
    T.Language = QStringLiteral("de");
    T.DateLastPlayed = QStringLiteral("2024-01-31 13:05:09");
    T.PlayCount = 17;
    T.Intro = 1001;
    T.Outro = 1002;
    T.CueIn = 1003;
    T.CueOut = 1004;
    T.FadeIn = 1005;
    T.FadeOut = 1006;
    T.MixPoint = 1007;
    T.HookIn = 1008;
    T.HookOut = 1009;
    // This value has an exact binary form, so it reads back as the text "-3.5" on both backends.
    T.Level = -3.5;
    T.Identifier = QStringLiteral("ID-1");
    T.DisableSong = true;
    T.StartDate = QStringLiteral("2024-01-01");
    T.EndDate = QStringLiteral("2024-12-31");
    // The last field mixes Latin and Cyrillic letters, which a connection or column limited to one
    // 8-bit character set would damage.
    T.VcField = {QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("f4"),
                 QStringLiteral("Füнф")};
    T.VoiceIns = 1010;
    T.VoiceInsParams = QStringLiteral("vi");
    T.DateAdded = QStringLiteral("2023-05-06");
    T.TagsList = QStringLiteral("Rock\tPop");
    T.LastPlayedHistory = QStringLiteral("h1;h2");
    T.MixStart = 1011;
    return T;
}

TEST_P(DbTrackTest, EveryParameterLandsInItsColumnAndComesBack)
{
    TdmSQLite &m = Connected();
    const QString fn = QStringLiteral("/music/Track.mp3");
    const int64_t id = m.GetTrackId(fn, true);
    ASSERT_NE(id, -1);
    const TPlaylistEntry in = FullParams();
    // The repeated write below must answer true as well. MySQL leaves unchanged rows out of its
    // affected count unless the client asks for matched rows, so a count of 0 need not mean that
    // the row is missing.
    ASSERT_TRUE(m.SetTrackParams(id, in));
    // Writing the same values again still counts the row.
    EXPECT_TRUE(m.SetTrackParams(id, in));

    // The check reads through a separate connection, so it sees only what the module has
    // committed.
    auto raw = Raw();
    // The columns are listed in the order of the expected values below; a change to one list needs
    // the same change in the other.
    const QList<QStringList> rows = raw->Rows(QStringLiteral(
        "SELECT valid, bpm, rating, gender, language, lastplayed, playcount, intro, outro, cuein, cueout, fadein, "
        "fadeout, mixpoint, hookin, hookout, level, identifier, disablesong, startdate, enddate, field1, field2, "
        "field3, field4, field5, voiceins, voiceinsparams, dateadded, tagslist, lastplayedhistory, mixstart "
        "FROM tracks2 WHERE fn = '/music/Track.mp3'"));
    // This must stop the test on failure, as rows[0] is read next.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], QStringList({"1",    "128",  "3",    "2",    "de",   "2024-01-31 13:05:09",
                                    "17",   "1001", "1002", "1003", "1004", "1005",
                                    "1006", "1007", "1008", "1009", "-3.5", "ID-1",
                                    "1",    "2024-01-01", "2024-12-31", "f1", "f2", "f3",
                                    "f4",   "Füнф", "1010", "vi",   "2023-05-06", "Rock\tPop",
                                    "h1;h2", "1011"}));

    TPlaylistEntry out;
    // Set beforehand to show that reading parameters fills only their own fields of the entry and
    // leaves the rest alone.
    out.Title = QStringLiteral("kept");
    bool valid = false;
    ASSERT_TRUE(m.GetTrackParams(id, out, valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(out.TrackId, id);
    EXPECT_EQ(out.Title, QStringLiteral("kept")); // tags are not parameters
    EXPECT_EQ(out.BPM, in.BPM);
    EXPECT_EQ(out.Rating, in.Rating);
    EXPECT_EQ(out.Gender, in.Gender);
    EXPECT_EQ(out.Language, in.Language);
    EXPECT_EQ(out.DateLastPlayed, in.DateLastPlayed);
    EXPECT_EQ(out.PlayCount, in.PlayCount);
    EXPECT_EQ(out.Intro, in.Intro);
    EXPECT_EQ(out.Outro, in.Outro);
    EXPECT_EQ(out.CueIn, in.CueIn);
    EXPECT_EQ(out.CueOut, in.CueOut);
    EXPECT_EQ(out.FadeIn, in.FadeIn);
    EXPECT_EQ(out.FadeOut, in.FadeOut);
    EXPECT_EQ(out.MixPoint, in.MixPoint);
    EXPECT_EQ(out.HookIn, in.HookIn);
    EXPECT_EQ(out.HookOut, in.HookOut);
    EXPECT_DOUBLE_EQ(out.Level, in.Level);
    EXPECT_EQ(out.Identifier, in.Identifier);
    EXPECT_EQ(out.DisableSong, in.DisableSong);
    EXPECT_EQ(out.StartDate, in.StartDate);
    EXPECT_EQ(out.EndDate, in.EndDate);
    EXPECT_EQ(out.VcField, in.VcField);
    EXPECT_EQ(out.VoiceIns, in.VoiceIns);
    EXPECT_EQ(out.VoiceInsParams, in.VoiceInsParams);
    EXPECT_EQ(out.DateAdded, in.DateAdded);
    EXPECT_EQ(out.TagsList, in.TagsList);
    EXPECT_EQ(out.LastPlayedHistory, in.LastPlayedHistory);
    EXPECT_EQ(out.MixStart, in.MixStart);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbTrackTest, ValidityOfTheParameterRow)
{
    TdmSQLite &m = Connected();
    const QString fn = QStringLiteral("/music/a.mp3");
    const int64_t id = m.GetTrackId(fn, true);
    ASSERT_NE(id, -1);
    EXPECT_EQ(m.GetTrackId(fn, true), id); // created once
    // GetTrackId creates the row with "valid" still NULL, which separates a track that merely has
    // an id from one with stored parameters.
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT valid FROM tracks2")).isNull(), true);

    // CueIn gets a value the module would not produce by itself, and "valid" starts as true, so
    // the checks below fail if the call writes into the entry or leaves the flag alone.
    TPlaylistEntry untouched;
    untouched.CueIn = 4242;
    bool valid = true;
    EXPECT_TRUE(m.GetTrackParams(id, untouched, valid)); // the row exists but holds no parameters
    EXPECT_FALSE(valid);
    EXPECT_EQ(untouched.CueIn, 4242);

    // An id without a row gets nothing inserted.
    EXPECT_FALSE(m.SetTrackParams(id + 1000, FullParams()));
    // -1 is what GetTrackId answers for an unknown name, so a caller that passes such a result on
    // gets a plain false.
    EXPECT_FALSE(m.SetTrackParams(-1, FullParams()));
    // Still one row: neither refused write has added one.
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM tracks2")).toInt(), 1);

    ASSERT_TRUE(m.SetTrackParams(id, FullParams()));
    ASSERT_TRUE(m.DelTrackParams(fn));
    EXPECT_TRUE(m.DelTrackParams(QStringLiteral("/music/unknown.mp3"))); // ran, matched nothing
    // The return value tells that the read worked, and "valid" whether there were parameters.
    // After the deletion the first is true and the second false, as for a new track.
    EXPECT_TRUE(m.GetTrackParams(id, untouched, valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(untouched.CueIn, 4242);
    EXPECT_EQ(m.GetTrackId(fn, false), id); // the id stays for libraries and the cache
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbTrackTest, RenameMovesTheTrackEverywhereOrNowhere)
{
    TdmSQLite &m = Connected();
    const QString a = QStringLiteral("/music/Old Name.mp3");
    const QString b = QStringLiteral("/music/New Name.mp3");
    const QString taken = QStringLiteral("/music/Taken.mp3");
    // The id is noted before the rename because it must outlive it: libraries and cache rows refer
    // to the track by this id.
    const int64_t id = m.GetTrackId(a, true);
    const int64_t takenId = m.GetTrackId(taken, true);
    int32_t lib1 = 0, lib2 = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("One"), lib1));
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("Two"), lib2));
    // The track joins two libraries, each told the old name, so the rename has to show in both and
    // not only in the track table.
    ASSERT_TRUE(m.LibraryAddTrack(lib1, id, a));
    ASSERT_TRUE(m.LibraryAddTrack(lib2, id, a));

    m.RenameTrack(a, b);
    EXPECT_EQ(m.GetTrackId(b, false), id);
    EXPECT_EQ(m.GetTrackId(a, false), -1);
    QList<TLibraryTrack> members;
    ASSERT_TRUE(m.LibrarySelect(lib2, members));
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].FN, b);

    // A name that is already a track: nothing changes, and the error is reported.
    m.RenameTrack(b, taken);
    // The failed rename must leave no half-done change: both names keep their ids, and the library
    // still shows the name from before the attempt.
    EXPECT_EQ(m.GetTrackId(b, false), id);
    EXPECT_EQ(m.GetTrackId(taken, false), takenId);
    ASSERT_TRUE(m.LibrarySelect(lib1, members));
    EXPECT_EQ(members[0].FN, b);
    const QStringList errors = FSink.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    // Only the start and the end are compared, because the text between them holds the driver's
    // own message, which differs between SQLite and MySQL. The statement is reported with its
    // placeholders, not with the bound values.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("SQL: UPDATE tracks2 SET fn=:p1 WHERE track_id=:p2; ")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("/Exec/RenameTrack)"))) << errors[0].toStdString();
}

TEST_P(DbTrackTest, CopyTakesOnlyValidParameters)
{
    TdmSQLite &m = Connected();
    const QString src = QStringLiteral("/music/src.mp3");
    const int64_t id = m.GetTrackId(src, true);
    ASSERT_TRUE(m.SetTrackParams(id, FullParams()));
    m.CopyTrack(src, QStringLiteral("/backup/src.mp3"));
    TPlaylistEntry copy;
    bool valid = false;
    // The lookup passes false so that it does not create the row it is looking for. The checks for
    // missing copies below depend on this too.
    const int64_t copyId = m.GetTrackId(QStringLiteral("/backup/src.mp3"), false);
    ASSERT_NE(copyId, -1);
    ASSERT_TRUE(m.GetTrackParams(copyId, copy, valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(copy.CueOut, 1004);
    EXPECT_EQ(copy.TagsList, QStringLiteral("Rock\tPop"));

    // The source keeps its row and id but no longer has valid parameters, so the copy must not
    // even create a row for the target name.
    ASSERT_TRUE(m.DelTrackParams(src));
    m.CopyTrack(src, QStringLiteral("/other/src.mp3"));
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/other/src.mp3"), false), -1);
    m.CopyTrack(QStringLiteral("/music/unknown.mp3"), QStringLiteral("/other/unknown.mp3"));
    EXPECT_EQ(m.GetTrackId(QStringLiteral("/other/unknown.mp3"), false), -1);
}

// What happens to the file after its tags were cached, and whether the cache still holds.
struct CacheCase
{
    // Shown with a failure through SCOPED_TRACE, as all cases run in one loop.
    const char *Name;
    int ShiftSeconds; // moves the file's time; 0 leaves it
    bool Remove;      // the file disappears
    bool Skip;        // the owner trusts the cache without looking at files
    // True expects both cache parts back with their values, false expects no part and an entry
    // left empty.
    bool Fresh;
};

// Adds nothing to its base; it gives the cache rule a suite name of its own, which then needs its
// own instantiation at the end.
class DbCacheRuleTest : public DbTrackTest
{
};

TEST_P(DbCacheRuleTest, AnyChangeOfTheFileTimeMakesTheCacheStale)
{
    // The time has to be equal, not merely no newer: a check for "newer than cached" would accept
    // the file set 5 seconds back. The last two cases differ only in the skip switch, which alone
    // decides about a missing file.
    const CacheCase cases[] = {
        {"unchanged", 0, false, false, true},
        {"touched 5 s later", 5, false, false, false},
        {"touched 11 s later", 11, false, false, false},
        {"set 5 s back (restored from a backup)", -5, false, false, false},
        {"file missing", 0, true, false, false},
        {"file missing, validation skipped", 0, true, true, true},
    };
    TdmSQLite &m = Connected();
    int n = 0;
    for (const CacheCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The counter gives each case a new file, so no case can find a cache row left by the one
        // before.
        const QString fn = MakeFile(QStringLiteral("cache%1.mp3").arg(++n));
        // The time is set before caching, because the cache holds its row against the file time at
        // that moment. An hour back also keeps the shifted times in the past.
        SetFileTime(fn, QDateTime::currentDateTime().addSecs(-3600));
        TPlaylistEntry T = Tagged(QStringLiteral("Title %1").arg(n));
        T.Duration = 123456;
        // With -1 for the id the module finds or creates the track by its file name. Tags and
        // length take two calls, since a call naming both parts writes nothing.
        m.CacheSet(fn, -1, T, TCacheMember::crTag);
        m.CacheSet(fn, -1, T, TCacheMember::crLength);
        if (c.ShiftSeconds) {
            // Shifts from the time read back from the file, so rounding by the file system does
            // not blur the difference.
            SetFileTime(fn, FileTime(fn).addSecs(c.ShiftSeconds));
        }
        if (c.Remove) {
            ASSERT_TRUE(QFile::remove(fn));
        }
        m.SetSkipCacheValidation(c.Skip);
        TPlaylistEntry got;
        const TCacheItem r = m.CacheGet(fn, -1, got);
        // Switched back at once because all cases share this module; otherwise a later case would
        // run without looking at its file.
        m.SetSkipCacheValidation(false);
        if (c.Fresh) {
            EXPECT_EQ(r, TCacheMember::crTag | TCacheMember::crLength);
            EXPECT_EQ(got.Title, T.Title);
            EXPECT_EQ(got.Artist, T.Artist);
            EXPECT_EQ(got.Album, T.Album);
            EXPECT_EQ(got.Year, T.Year);
            EXPECT_EQ(got.Comment, T.Comment);
            EXPECT_EQ(got.Genre, T.Genre);
            EXPECT_EQ(got.ReplayGain_T, T.ReplayGain_T);
            EXPECT_EQ(got.ReplayGain_A, T.ReplayGain_A);
            EXPECT_EQ(got.Publisher, T.Publisher);
            EXPECT_EQ(got.AlbumArtist, T.AlbumArtist);
            EXPECT_EQ(got.Composer, T.Composer);
            EXPECT_EQ(got.Copyright, T.Copyright);
            EXPECT_EQ(got.TrackNumber, T.TrackNumber);
            EXPECT_EQ(got.Lyrics, T.Lyrics);
            EXPECT_EQ(got.Duration, 123456);
        } else {
            // An outdated row yields neither flags nor data, so a caller cannot pick up old tags
            // by ignoring the result.
            EXPECT_EQ(r, TCacheItem());
            EXPECT_TRUE(got.Title.isEmpty());
        }
    }
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbTrackTest, LengthAndTagsAreCachedIndependently)
{
    TdmSQLite &m = Connected();
    const QString fn = MakeFile(QStringLiteral("len.mp3"));
    TPlaylistEntry T;
    T.Duration = 0;
    m.CacheSet(fn, -1, T, TCacheMember::crLength); // nothing to cache, but the file gets an id
    // Looking up without creating proves that the CacheSet above made the id, although it stored
    // no row in the cache table.
    const int64_t id = m.GetTrackId(fn, false);
    EXPECT_NE(id, -1);
    EXPECT_EQ(Raw()->Scalar(QStringLiteral("SELECT count(*) FROM taginfo")).toInt(), 0);

    T.Duration = 200000;
    m.CacheSet(fn, id, T, TCacheMember::crLength);
    TPlaylistEntry got;
    // The cache row exists now, but its tag part was never written, and the result must tell these
    // two states apart.
    EXPECT_EQ(m.CacheGet(fn, id, got), TCacheItem(TCacheMember::crLength)); // no tags were ever cached
    EXPECT_EQ(got.Duration, 200000);

    // Both at once is no single part: nothing is written.
    T.Duration = 5;
    m.CacheSet(fn, id, Tagged(QStringLiteral("x")), TCacheMember::crTag | TCacheMember::crLength);
    EXPECT_EQ(m.CacheGet(fn, id, got), TCacheItem(TCacheMember::crLength));

    // Empty tags are cached as empty, not as "never read".
    m.CacheSet(fn, id, TPlaylistEntry(), TCacheMember::crTag);
    EXPECT_EQ(m.CacheGet(fn, id, got), TCacheMember::crTag | TCacheMember::crLength);

    m.CachePurge();
    // Purging takes the tags and the length away together, although the file itself has not
    // changed.
    EXPECT_EQ(m.CacheGet(fn, id, got), TCacheItem());
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

// What a record read shows of a track, field by field.
QStringList RecordFields(const TPlaylistEntry &T)
{
    // Takes samples from the tags, the length and the parameters. As one list of texts they are
    // compared in a single check, and a mismatch prints the values.
    return {QString::number(T.TrackId), T.Title,     T.Artist,        T.Album,      T.TrackNumber,
            T.Lyrics,                   QString::number(T.Duration), T.BPM, QString::number(T.CueIn),
            QString::number(T.Rating),  T.TagsList,  T.VcField[4],    T.DateAdded,  QString::number(T.DisableSong),
            T.Filename};
}

// What a playlist's rules read of a track (GetTrackRecords with ARuleFields), and what
// such a read leaves out.
QStringList RuleFields(const TPlaylistEntry &T)
{
    return {QString::number(T.TrackId),  T.Title,      T.Artist,   T.Album,     T.Year,
            T.Genre,                     T.Comment,    T.BPM,      T.Language,  T.TagsList,
            T.DateAdded,                 T.DateLastPlayed,         T.StartDate, T.EndDate,
            QString::number(T.Duration), QString::number(T.CueIn), QString::number(T.CueOut),
            QString::number(T.MixPoint), QString::number(T.MixStart), QString::number(T.Rating),
            QString::number(T.Gender),   QString::number(T.PlayCount), QString::number(T.DisableSong),
            T.Filename};
}
// Picks fields from both the tags and the parameters, so the check covers what a rules read leaves
// out of either source.
QStringList LeftOutFields(const TPlaylistEntry &T)
{
    return {T.TrackNumber, T.Lyrics, T.Publisher, T.VcField[0], T.VcField[4], T.Identifier,
            QString::number(T.Intro), QString::number(T.FadeOut), QString::number(T.Level)};
}

// The single reads, GetTrackParams followed by CacheGet, serve as the reference: reading many
// tracks in one call must give the same flags and fields for each of them.
TEST_P(DbTrackTest, ManyTracksReadTogetherAsEachAlone)
{
    TdmSQLite &m = Connected();
    // Every state a track can be in, across more than two chunks of ids.
    enum { Full, TagsNoParams, ParamsNoCache, LengthOnly, Stale, States };
    // States comes last in the enum and is therefore the number of states, 5; it serves as the
    // divisor and the array size below.
    std::vector<TTrackRecord> records;
    for (int i = 0; i < 450; ++i) {
        const QString fn = MakeFile(QStringLiteral("many%1.mp3").arg(i));
        SetFileTime(fn, QDateTime::currentDateTime().addSecs(-3600));
        const int64_t id = m.GetTrackId(fn, true);
        ASSERT_NE(id, -1);
        // The 450 tracks go through the five states in turn, 90 of each, so every state is spread
        // over all chunks. Track 7, for example, is 7 % 5 = 2, ParamsNoCache.
        const int state = i % States;
        TPlaylistEntry tags = Tagged(QStringLiteral("Title %1").arg(i));
        // Title, length and cue point depend on i, so data handed to the wrong record of a chunk
        // is noticed.
        tags.Duration = 1000 + i;
        if (state == Full || state == ParamsNoCache) {
            TPlaylistEntry p = FullParams();
            p.CueIn = i;
            ASSERT_TRUE(m.SetTrackParams(id, p));
        }
        if (state == Full || state == TagsNoParams || state == Stale)
            m.CacheSet(fn, id, tags, TCacheMember::crTag);
        if (state == Full || state == LengthOnly || state == Stale)
            m.CacheSet(fn, id, tags, TCacheMember::crLength);
        // Must follow the caching above: shifted earlier, the new time would be the one cached and
        // the row would still hold.
        if (state == Stale)
            SetFileTime(fn, FileTime(fn).addSecs(5));
        TTrackRecord r;
        r.TrackId = id;
        r.Entry.Filename = fn;
        // This title must survive wherever the cache has no valid tags to put in its place.
        r.Entry.Title = QStringLiteral("kept");
        records.push_back(r);
    }
    // The same track twice, a track that does not exist and no id at all.
    records.push_back(records[7]);
    // No such row exists; the read must still succeed as a whole and only leave this record marked
    // as not found.
    records.push_back(TTrackRecord{123456789, {}});
    records.push_back(TTrackRecord{-1, {}});
    // a known track asked for without its file name: a stale cache row is still seen
    records.push_back(records[Stale]);
    records.back().Entry.Filename.clear();
    // Both reads work on copies and fill them in place. The original list stays untouched as the
    // starting point of the single reads.
    std::vector<TTrackRecord> together = records, rules = records;
    ASSERT_TRUE(m.GetTrackRecords(together));
    ASSERT_TRUE(m.GetTrackRecords(rules, true));
    // No record had these fields set before the reads, so the last one can stand for all of them.
    const QStringList none = LeftOutFields(records.back().Entry);

    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        TPlaylistEntry alone = records[i].Entry;
        bool valid = false;
        // A null and an empty QString compare equal, so either answer of GetTrackFN means an
        // unknown track.
        const bool known = records[i].TrackId >= 0 && m.GetTrackFN(records[i].TrackId) != QString();
        // Expected to succeed for the unknown id and for -1 too: finding nothing is no error and
        // only leaves "valid" false.
        ASSERT_TRUE(m.GetTrackParams(records[i].TrackId, alone, valid));
        const TCacheItem c = m.CacheGet(alone.Filename, records[i].TrackId, alone);
        EXPECT_EQ(together[i].Found, known);
        EXPECT_EQ(together[i].Params, valid);
        EXPECT_EQ(together[i].Tag, c.testFlag(TCacheMember::crTag));
        EXPECT_EQ(together[i].Length, c.testFlag(TCacheMember::crLength));
        EXPECT_EQ(RecordFields(together[i].Entry), RecordFields(alone));
        EXPECT_EQ(rules[i].Found, known);
        EXPECT_EQ(rules[i].Params, valid);
        EXPECT_EQ(rules[i].Tag, together[i].Tag);
        EXPECT_EQ(rules[i].Length, together[i].Length);
        EXPECT_EQ(RuleFields(rules[i].Entry), RuleFields(alone));
        EXPECT_EQ(LeftOutFields(rules[i].Entry), none);
    }
    // Each state as it should read.
    const bool tag[States] = {true, true, false, false, false}, params[States] = {true, false, true, false, false};
    // The first five records hold one track of each state, as i % 5 equals i there. Fixed
    // expectations are needed besides the comparison above, which would also pass if both ways of
    // reading were wrong alike.
    for (int s = 0; s < States; ++s) {
        EXPECT_EQ(together[size_t(s)].Tag, tag[s]) << s;
        EXPECT_EQ(together[size_t(s)].Params, params[s]) << s;
    }
    // The tables above cover tags and parameters only, so the length flag is checked here for the
    // two states where it matters most: cached alone, and cached but outdated.
    EXPECT_FALSE(together[LengthOnly].Tag);
    EXPECT_TRUE(together[LengthOnly].Length);
    EXPECT_FALSE(together[Stale].Length);
    EXPECT_TRUE(FSink.TakeErrors().isEmpty());
}

TEST_P(DbTrackTest, CacheNeverWaitsForABusyModule)
{
    TdmSQLite &m = Connected();
    const QString fn = MakeFile(QStringLiteral("busy.mp3"));
    m.CacheSet(fn, -1, Tagged(QStringLiteral("Busy")), TCacheMember::crTag);
    const int64_t id = m.GetTrackId(fn, false);
    int32_t lib = 0;
    ASSERT_TRUE(m.LibraryCreate(QStringLiteral("L"), lib));
    ASSERT_TRUE(m.LibraryAddTrack(lib, id, fn));

    // The callback of a library walk runs with the module lock held; another thread's
    // cache read answers at once with nothing, the same thread's read works.
    TCacheItem otherThread = TCacheMember::crLength;
    // Starts empty while the other one starts with a flag set, so neither expected result can come
    // from a call that never ran.
    TCacheItem sameThread;
    ASSERT_TRUE(m.LibrarySelect(lib, [&](const TPlaylistEntry &) {
        // The thread is joined inside the callback, so a cache call that waited for the lock would
        // never return: the walk holds the lock until the join ends. Such a change would hang the
        // test, not just fail it.
        std::thread t([&] {
            TPlaylistEntry T;
            otherThread = m.CacheGet(fn, id, T);
            m.CacheSet(fn, id, Tagged(QStringLiteral("Lost")), TCacheMember::crTag);
        });
        t.join();
        TPlaylistEntry T;
        // The lock must let its own thread in again, or this read would get nothing or block.
        sameThread = m.CacheGet(fn, id, T);
    }));
    EXPECT_EQ(otherThread, TCacheItem());
    EXPECT_EQ(sameThread, TCacheItem(TCacheMember::crTag));
    TPlaylistEntry T;
    m.CacheGet(fn, id, T);
    // The other thread's write was dropped and not kept for later, so the first title is still
    // there.
    EXPECT_EQ(T.Title, QStringLiteral("Busy"));
}

TEST_P(DbTrackTest, DurationCacheCallbacks)
{
    TdmSQLite &m = Connected();
    // The two callbacks take no module argument and reach the database through this global
    // pointer.
    dmSQLite = &m;
    const QString fn = MakeFile(QStringLiteral("dur.mp3"));
    // A negative start value shows that a failed lookup leaves the caller's variable alone.
    int64_t d = -7;
    EXPECT_FALSE(DurationCacheLookup(fn, d, -1));
    EXPECT_EQ(d, -7);
    DurationCacheStore(fn, 0, -1); // 0 is no length
    EXPECT_FALSE(DurationCacheLookup(fn, d, -1));
    DurationCacheStore(fn, 183500, -1);
    EXPECT_TRUE(DurationCacheLookup(fn, d, -1));
    EXPECT_EQ(d, 183500);
    // Must be cleared before the fixture destroys the module in TearDown, or the pointer would
    // dangle into later tests. The checks above do not end the test on failure, so this line is
    // still reached.
    dmSQLite = nullptr;
}

// The accent-ignoring SQLite variant is left out here. The MySQL runs skip themselves in SetUp
// when no server socket is configured.
INSTANTIATE_TEST_SUITE_P(Backends, DbTrackTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);
// A derived fixture does not inherit the instantiation of its base, so the cache rule would not
// run without this line.
INSTANTIATE_TEST_SUITE_P(Backends, DbCacheRuleTest, ::testing::Values(Backend::SQLite, Backend::MySQL), BackendName);

} // namespace
