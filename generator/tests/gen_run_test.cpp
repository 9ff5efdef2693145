// The engine on real files: tracks made by ffmpeg with their tags, a real SQLite track
// database with a library, and the written playlists read back by Python and ffprobe.
#include "core/datafolder.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "generator/gen.h"
#include "generator/gen_channel.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Reads an extended M3U as a station's tools do and checks every "#EXTINF" length against
// ffprobe's whole seconds. Prints the entry count, the sum of the probed lengths in ms and
// the encoding it found; exits 1 on a mismatch.
const char *const PyReader = R"PY(
import subprocess, sys
data = open(sys.argv[1], 'rb').read()
enc = 'utf-8-sig' if data.startswith(b'\xef\xbb\xbf') else 'cp1252'
lines = data.decode(enc).split('\r\n')
assert lines[0] == '#EXTM3U', lines[0]
body = [l for l in lines[1:] if l]
total, n = 0.0, 0
for inf, path in zip(body[0::2], body[1::2]):
    assert inf.startswith('#EXTINF:'), inf
    secs = int(inf[8:].split(',', 1)[0])
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', path],
                         capture_output=True, text=True, check=True).stdout.strip()
    d = float(out)
    if abs(int(d) - secs) > 0:
        print('mismatch', path, secs, d); sys.exit(1)
    total += d; n += 1
print(n, int(round(total * 1000)), enc)
)PY";

// What the PyReader script printed about one playlist, split into its three words.
struct TReadBack
{
    // Stays -1 when the script fails or prints something unexpected, so a comparison with a real
    // track count fails too and an unread file cannot pass for an empty one.
    int Count = -1;
    int64_t TotalMs = 0;
    QString Encoding;
};

// Runs PyReader over the file and parses its last line of output. A failed check inside the script
// becomes a test failure here, with the script's output as the message. It is a non-fatal one,
// because gtest's fatal assertions cannot be used in a function that returns a value.
TReadBack ReadBack(const QString &AFN)
{
    QByteArray out;
    TReadBack r;
    if (vctest::runProgram("python3", {"-c", PyReader, AFN}, &out, 120000) != 0) {
        ADD_FAILURE() << out.constData();
        return r;
    }
    // The script prints, for example, "5 61000 cp1252": count, milliseconds and encoding, parted
    // by single blanks.
    const QStringList f = QString::fromUtf8(out).trimmed().split(u' ');
    if (f.size() == 3)
        r = {f[0].toInt(), f[1].toLongLong(), f[2]};
    return r;
}

// What Make needs for one audio file. The constructor lets a test stop after the last field it
// cares about; a field left empty becomes a missing tag, not an empty one.
struct TTrackMake
{
    TTrackMake(const QString &AName, double ASeconds, const QString &AArtist = {}, const QString &ATitle = {},
               const QString &AGenre = {}, const QString &AYear = {}, const QString &AComment = {})
        : Name(AName), Seconds(ASeconds), Artist(AArtist), Title(ATitle), Genre(AGenre), Year(AYear), Comment(AComment)
    {
    }
    QString Name; // below the music folder
    double Seconds;
    QString Artist, Title, Genre, Year, Comment;
};

// The ground the tests stand on: gtest builds a new fixture for each test, so folders, database,
// settings and collected lines start fresh. The engines get pointers to these settings, so a test
// changes the preset between runs and makes a new engine. The lines of several engines pile up in
// one list until a test clears it.
class GenRun : public ::testing::Test
{
protected:
    QTemporaryDir data, music;
    TGenSettings preset, global;
    TComGenSettings com;
    QStringList lines;

    static void SetUpTestSuite()
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
    }

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(data.isValid() && music.isValid());
        vc::SetupDataFolder(data.path(), {});
        TDatabaseParams p;
        p.DBPath = data.filePath("tracks.db");
        p.UsrDir = data.path();
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        // The abort flag belongs to the process and not to an engine, so one left set by an
        // earlier test would end the runs of this one.
        SetGenAbort(false);
    }
    // Runs before the members are destroyed, so the storage is ended while the temporary folder
    // with its database file still exists.
    void TearDown() override { DoneAdditionalInfoStorage(); }

    // Makes a sine tone of the wanted length as FLAC through ffmpeg, creating the folders on the
    // way and replacing a file of the same name. The path comes back even when ffmpeg fails; the
    // failure is then recorded under the file's name and the test goes on.
    QString Make(const TTrackMake &S)
    {
        const QString f = music.filePath(S.Name);
        QDir().mkpath(QFileInfo(f).absolutePath());
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=f=440:d=%1").arg(S.Seconds)};
        // Skips empty values, so that a test can have a file with no year or no artist at all.
        auto meta = [&](const char *K, const QString &V) {
            if (!V.isEmpty())
                args << "-metadata" << QStringLiteral("%1=%2").arg(QLatin1String(K), V);
        };
        meta("artist", S.Artist);
        meta("title", S.Title);
        meta("genre", S.Genre);
        meta("date", S.Year);
        meta("comment", S.Comment);
        args << "-c:a" << "flac" << f;
        EXPECT_EQ(vctest::runProgram("ffmpeg", args), 0) << S.Name.toStdString();
        return f;
    }

    // Adds a category with the defaults the tests share; what a test needs otherwise it sets on
    // the returned pointer before the run. The ID is made from the name, so two categories of one
    // preset need different names, or a part could not tell them apart.
    TCategory *AddCategory(const QString &AName, const QString &ASources, int AInsert = 1)
    {
        TCategory *c = preset.GetCategories()->Add();
        c->CategoryID = "{" + AName + "}";
        c->Name = AName;
        c->SrcPlaylists = ASources;
        // With 1 the source is gone through in order, beginning at SrcPos, which counts from 1:
        // SrcPos 5 over t1 to t10 gives t5 first. The tests with 0 seed the random generator first
        // where the picks matter.
        c->SrcInsertType = AInsert;
        c->SrcPos = 1;
        // Type 0 takes Length0 tracks each time the category's turn comes; tests that want the
        // whole source in one pass set type 2 instead.
        c->LengthType = 0;
        c->Length0 = 1;
        return c;
    }
    // A part refers to its category by ID only, so one category can stand in the rotation several
    // times, and a test that clears the categories has to clear the parts with them.
    void AddPart(const TCategory *C) { preset.GetParts()->Add()->CatID = C->CategoryID; }

    // The handler captures the fixture, so an engine must not outlive the test. A test that needs
    // another handler replaces OnReportLine before it starts the run.
    std::unique_ptr<TGen> Engine()
    {
        auto g = std::make_unique<TGen>(&preset, &com, &global);
        g->OnReportLine = [this](const QString &S) { lines << S; };
        return g;
    }
    static QStringList Files(const TGen &G)
    {
        QStringList r;
        for (const auto &e : G.Result())
            r << QFileInfo(e->T->Filename).fileName();
        return r;
    }
    // The log is UTF-16, and the decoder takes the byte order from the mark at its start. A log
    // that cannot be opened gives an empty text, so the checks for a line in it fail.
    QString LogText()
    {
        QFile f(data.filePath("Log/listsmith.log"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QStringDecoder d(QStringDecoder::Utf16);
        return d(f.readAll());
    }
    // Ten tracks of 7 to 16 s, two artists each, in one folder.
    QString MakeTen()
    {
        // With i running from 0, t1 lasts 7 s and t10 16 s, and t1 and t6 share "Artist 0". No two
        // lengths are equal, so a test can tell which track fits a gap best.
        for (int i = 0; i < 10; ++i)
            Make({QStringLiteral("ten/t%1.flac").arg(i + 1), 7.0 + i, QStringLiteral("Artist %1").arg(i % 5),
                  QStringLiteral("Song %1").arg(i)});
        return music.filePath("ten");
    }
};

} // namespace

// One category draws from a folder, a library, an XML list and a dynamic entry, and the seven
// tracks must come in the order of the sources: two, two, two and one. "library: main" and
// "list.XML" also check that the case of the library name and of the extension does not matter.
TEST_F(GenRun, SourcesFoldersLibraryXmlDynamicAndPreview)
{
    const QString a = Make({"src/t2.flac", 1.0, "", ""}); // no tags: artist and title from the name
    const QString b = Make({"src/t10.flac", 2.0, "Band", "Ten"});
    const QString c = Make({"lib/c.flac", 1.5, "Cee", "C"});
    const QString d = Make({"lib/d.flac", 1.5, "Dee", "D"});
    ASSERT_TRUE(QFile::rename(a, music.filePath("src/Some Artist - t2.flac")));
    ASSERT_TRUE(dmSQLite);
    int32_t lib = 0;
    ASSERT_TRUE(dmSQLite->LibraryCreate("Main", lib));
    const int64_t idC = dmSQLite->GetTrackId(c, true), idD = dmSQLite->GetTrackId(d, true);
    // The order of the two IDs is what the next step relies on: d goes into the library first, yet
    // c is expected first in the result.
    ASSERT_LT(idC, idD);
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(lib, idD, d)); // added out of id order
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(lib, idC, c));
    const QString xml = music.filePath("list.XML");
    // The middle element has no filename and must add nothing, so this list gives two tracks and
    // not three.
    ASSERT_TRUE(vctest::writeFile(xml, QStringLiteral("<Tracks><Track filename=\"%1\"/><Track></Track>"
                                                      "<Track filename=\"%2\"></Track></Tracks>")
                                           .arg(c, d)
                                           .toUtf8()));
    // The file does not exist and need not. The "?noeval" mark is expected to vanish from the name
    // while "?yyyy" and "?mm" stay as they are, and the entry gets the length 1.
    const QString dyn = music.filePath("news-?yyyy-?mm-?noeval.m3u");
    TCategory *cat = AddCategory("All", QStringList{music.filePath("src"), "library: main", xml, dyn}.join('\n'));
    cat->LengthType = 2;
    AddPart(cat);

    auto g = Engine();
    g->GeneratePlaylist(QString(), true, true);
    ASSERT_EQ(g->Parts().size(), 1u);
    const TCategory2 *c2 = g->Parts()[0];
    QStringList names, artists;
    // The comma keeps both appends in the loop body without braces.
    for (const auto &e : c2->Tracks)
        names << QFileInfo(e->T->Filename).fileName(), artists << e->T->Artist;
    EXPECT_EQ(names, (QStringList{"Some Artist - t2.flac", "t10.flac", "c.flac", "d.flac", "c.flac", "d.flac",
                                  "news-?yyyy-?mm-.m3u"}));
    EXPECT_EQ(artists.mid(0, 4), (QStringList{"Some Artist", "Band", "Cee", "Dee"}));
    EXPECT_EQ(c2->Tracks[6]->T->Duration, 1);
    EXPECT_EQ(c2->Tracks[6]->T->Filename, music.filePath("news-?yyyy-?mm-.m3u"));
    EXPECT_NEAR(c2->Tracks[1]->T->Duration, 2000, 30);
    // The time spent may be more than 00:00 on a slow machine, so the second test accepts the line
    // with another time, as long as it came once.
    EXPECT_TRUE(lines.contains("Category \"All\": loaded 7 tracks [time spent: 00:00]") ||
                lines.filter("Category \"All\": loaded 7 tracks").size() == 1);
    EXPECT_EQ(g->Result().size(), 7u); // "all tracks of the category", one pass

    // a preview reads no tags but measures the files
    auto p = Engine();
    p->SetPreview(true);
    p->GeneratePlaylist(QString(), true, true);
    const TCategory2 *pc = p->Parts()[0];
    EXPECT_NE(pc->Tracks[1]->T->Artist, "Band"); // from the name, not the tag
    EXPECT_NE(pc->Tracks[1]->T->Title, "Ten");
    EXPECT_NEAR(pc->Tracks[1]->T->Duration, 2000, 30);
}

TEST_F(GenRun, FiltersOverTaggedTracks)
{
    // The filters know words such as "previous" and "current", so the years of the files are
    // reckoned from today's date; fixed years would make the expected lists wrong after a while.
    const int year = QDate::currentDate().year();
    Make({"f/1.flac", 1.0, "A", "old", "Rock", QString::number(year - 5), "fresh"});
    // The blank after the genre is meant: the filter "jazz, ROCK" must still match it, whatever
    // the case.
    Make({"f/2.flac", 1.0, "B", "last year", "rock ", QString::number(year - 1), "fresh; live"});
    Make({"f/3.flac", 1.0, "C", "this year", "Pop", QString::number(year), "fresh, live"});
    Make({"f/4.flac", 2.5, "D", "long", "Rock", QString::number(year), "Fresh"});
    Make({"f/5.flac", 1.0, "E", "no year", "Rock", "", " fresh"});
    struct Case
    {
        const char *Name;
        std::function<void(TCategory *)> Set;
        QStringList Kept;
    };
    // Each case sets one filter and lists the titles that remain, in file order. "previous" to
    // "current" drops the file five years old but keeps the one without a year, until FYearExclude
    // drops that too. FLengthTo is in minutes, so 2.0 / 60 is two seconds and only the file of 2.5
    // s goes; an enabled limit of 0 keeps nothing.
    const std::vector<Case> cases = {
        {"genre", [](TCategory *c) { c->FGenreFilter = true, c->FGenreFilterString = "jazz, ROCK"; },
         {"old", "last year", "long", "no year"}},
        {"years", [](TCategory *c) { c->FYearFrom = "previous", c->FYearTo = "current"; },
         {"last year", "this year", "long", "no year"}},
        {"years without empty", [](TCategory *c) { c->FYearFrom = "prev", c->FYearExclude = true; },
         {"last year", "this year", "long"}},
        {"comment", [](TCategory *c) { c->FComment = "fresh; not live"; }, {"old", "long", "no year"}},
        // a blank before "require " is trimmed first
        {"require", [](TCategory *c) { c->FComment = "fresh, require live"; }, {"last year", "this year"}},
        {"length", [](TCategory *c) { c->FLengthEnabled = true, c->FLengthTo = 2.0 / 60; }, {"old", "last year", "this year", "no year"}},
        {"length 0", [](TCategory *c) { c->FLengthEnabled = true, c->FLengthTo = 0; }, {}},
    };
    // Each round uses the ID "{F}" again, so both lists are emptied first; otherwise the new part
    // could meet the category of the round before with its filter.
    for (const Case &k : cases) {
        preset.GetCategories()->Clear();
        preset.GetParts()->Clear();
        TCategory *cat = AddCategory("F", music.filePath("f"));
        cat->LengthType = 2;
        k.Set(cat);
        AddPart(cat);
        auto g = Engine();
        g->GeneratePlaylist(QString(), true, true);
        QStringList kept;
        for (const auto &e : g->Parts()[0]->Tracks)
            kept << e->T->Title;
        EXPECT_EQ(kept, k.Kept) << k.Name;
    }

    // the non-playable filter drops missing files but keeps streams and commands
    preset.GetCategories()->Clear();
    preset.GetParts()->Clear();
    preset.FilterNonPlayable = true;
    // Of the three entries only the missing file is dropped, which gives two tracks and an
    // excluded count of 1. The " #30" behind the stream address is its length in seconds, seen
    // below as 30000 ms.
    TCategory *cat = AddCategory("N", QStringList{music.filePath("f/1.flac"), music.filePath("gone.flac"),
                                                  "http://radio.example/live #30"}
                                          .join('\n'));
    cat->LengthType = 2;
    AddPart(cat);
    auto g = Engine();
    g->GeneratePlaylist(QString(), true, true);
    ASSERT_EQ(g->Parts()[0]->Tracks.size(), 2u);
    EXPECT_EQ(g->Parts()[0]->Tracks[1]->T->Duration, 30000);
    EXPECT_TRUE(lines.contains("Tracks excluded (non playable): 1"));
}

TEST_F(GenRun, EmptyRotationOnePassAndReportCollapse)
{
    // No part has been added yet. Such a run is no error: it returns 0 and still writes a
    // playlist, made of the byte order mark and the header line only.
    auto g = Engine();
    const QString out = data.filePath("out/empty.m3u8");
    // The engine does not create the target folder; saving into a missing one fails, as the test
    // of save errors shows.
    QDir().mkpath(data.filePath("out"));
    EXPECT_EQ(g->GeneratePlaylist(out, true, true), 0);
    EXPECT_TRUE(lines.contains("Completed. Playlist duration: 00:00"));
    EXPECT_EQ(vctest::readFile(out), QByteArray("\xEF\xBB\xBF#EXTM3U\r\n"));
    EXPECT_TRUE(lines.contains("Saved file: " + out));
    EXPECT_TRUE(LogText().contains("Generation started."));
    EXPECT_TRUE(LogText().contains(QString(36, u'-')));

    // one pass through the rotation without a target length
    const QString ten = MakeTen();
    // The rotation is A, B, A. A takes two tracks, t1 and t2; B takes one from its position 5, t5;
    // A goes on where it stopped with t3 and t4. Both read the same folder, but each keeps its own
    // position.
    TCategory *a = AddCategory("A", ten), *b = AddCategory("B", ten);
    a->Length0 = 2;
    b->SrcPos = 5;
    AddPart(a);
    AddPart(b);
    AddPart(a); // the same category twice: its position runs on
    auto g2 = Engine();
    g2->GeneratePlaylist(QString(), true, true);
    EXPECT_EQ(Files(*g2), (QStringList{"t1.flac", "t2.flac", "t5.flac", "t3.flac", "t4.flac"}));

    // the same line five times goes out once, then "> 4 errors."
    lines.clear();
    auto g3 = Engine();
    for (int i = 0; i < 5; ++i)
        g3->Report("same");
    // A different line ends the repetition. The count is that of the lines held back, so five
    // calls give 4.
    g3->Report("other");
    EXPECT_EQ(lines, (QStringList{"same", "> 4 errors.", "other"}));
    // The name belongs to the slot with the highest count, and on a tie the earlier slot wins: 2
    // and 2 give the artist rule. In the next line the 3 in the last slot beats the 1 in the
    // second.
    EXPECT_EQ(TGen::TopRuleName({2, 2, 0, 0, 0, 0}), "norepeat-artist");
    EXPECT_EQ(TGen::TopRuleName({0, 1, 0, 0, 0, 3}), "constraints");
}

// Checks the target length twice: with an outro, where surplus tracks before it are taken out, and
// without one, where the last track is chosen to fit. The first result is also measured by ffprobe
// from the written file.
TEST_F(GenRun, TargetLengthTrimsAndFitsAndTheFileMatchesFfprobe)
{
    const QString ten = MakeTen();
    TCategory *a = AddCategory("R", ten, 0);
    a->LengthType = 0;
    a->Length0 = 3;
    AddPart(a);
    TCategory *o = AddCategory("Outro", music.filePath("ten/t1.flac"));
    o->Outro = true;
    AddPart(o);
    preset.UseLen = true;
    preset.Len = 1;
    // Without overlap the playlist lasts exactly as long as its tracks together, so the sums below
    // can be compared with the target of one minute, 60000 ms.
    preset.OverlapAmount = 0;
    SeedGeneratorRandom(11);
    auto g = Engine();
    const QString out = data.filePath("r.m3u");
    const int64_t secs = g->GeneratePlaylist(out, true, true);
    // Also guards the index two from the end used below, which would be out of range in a result
    // of fewer than two tracks.
    ASSERT_GE(g->Result().size(), 4u);
    EXPECT_EQ(QFileInfo(g->Result().back()->T->Filename).fileName(), "t1.flac"); // the outro stays last
    int64_t sum = 0;
    for (const auto &e : g->Result())
        sum += e->T->RealDuration();
    EXPECT_GE(sum, 60000);
    // trimmed: without the last track before the outro the target is not reached
    const auto &before = g->Result()[g->Result().size() - 2];
    EXPECT_LT(sum - before->T->RealDuration(), 60000);
    // The result is rounded to the nearest second: 60499 ms gives 60 and 60500 ms gives 61.
    EXPECT_EQ(secs, (sum + 500) / 1000);
    const TReadBack rb = ReadBack(out);
    EXPECT_EQ(rb.Count, int(g->Result().size()));
    // The engine and ffprobe measure the files separately, so a difference of 50 ms for each track
    // is allowed.
    EXPECT_NEAR(double(rb.TotalMs), double(sum), 50.0 * rb.Count);
    EXPECT_EQ(rb.Encoding, "cp1252");

    // without an outro the last track is replaced by the one that overshoots least
    preset.GetParts()->Delete(1);
    SeedGeneratorRandom(12);
    auto f = Engine();
    f->GeneratePlaylist(QString(), true, true);
    ASSERT_GE(f->Result().size(), 4u);
    int64_t base = 0;
    for (size_t i = 0; i + 1 < f->Result().size(); ++i)
        base += f->Result()[i]->T->RealDuration();
    ASSERT_LT(base, 60000);
    // Finds the smallest overshoot any track of the pool could give after the tracks before the
    // last. If these take 50 s, the tracks from 10 s up reach the minute, and the one of 10 s is
    // best with an overshoot of 0. If no track could reach it, the value stays at the maximum and
    // the check fails.
    int64_t best = INT64_MAX;
    for (const auto &t : f->Parts()[0]->Tracks)
        if (base + t->T->RealDuration() >= 60000)
            best = std::min<int64_t>(best, base + t->T->RealDuration() - 60000);
    EXPECT_EQ(base + f->Result().back()->T->RealDuration() - 60000, best);
}

// The only track may not repeat, so after one pick each further part fails although an hour was
// asked for. The run must end by itself instead of trying forever, and the error must name the
// rule that refused the track.
TEST_F(GenRun, FailingCategoryEndsTheRotationAndNamesTheRule)
{
    Make({"one/only.flac", 1.0, "Solo", "Only"});
    TCategory *a = AddCategory("One", music.filePath("one"));
    AddPart(a);
    preset.UseLen = true;
    preset.Len = 60;
    preset.DontRepeatTrack = true;
    preset.OverlapAmount = 0; // the one pick adds its second
    auto g = Engine();
    g->GeneratePlaylist(QString(), true, true);
    EXPECT_EQ(g->Result().size(), 1u);
    EXPECT_EQ(g->ExitCode(), 1);
    // The blank at the end belongs to the message: count() compares whole lines, so without it
    // nothing would match.
    const QString err = "Error: No suitable track found (rule: norepeat-track). Category: \"One\" ";
    EXPECT_EQ(lines.count(err), 1);
    // 21 failed parts: the first reported, twenty collapsed
    EXPECT_TRUE(lines.contains("> 20 errors.")) << lines.join('\n').toStdString();
    EXPECT_TRUE(LogText().contains("! Interrupted to prevent endless loop (global)"));

    preset.EmptyOnError = true;
    auto e = Engine();
    EXPECT_EQ(e->GeneratePlaylist(QString(), true, true), 0);
    EXPECT_TRUE(e->Result().empty());
}

TEST_F(GenRun, EncodingsAndSaveErrors)
{
    Make({"enc/c.flac", 1.0, "Café", "Crème"});
    Make({"enc/d.flac", 1.0, "Дмитрий", "Песня"});
    TCategory *a = AddCategory("E", music.filePath("enc/c.flac"));
    AddPart(a);
    auto g = Engine();
    // The upper-case extension must be treated like ".m3u", giving the ANSI encoding without a
    // byte order mark, while ".m3u8" gives UTF-8 with one.
    const QString upper = data.filePath("x.M3U"), u8 = data.filePath("x.m3u8");
    g->GeneratePlaylist(upper, true, true);
    const QByteArray ansi = vctest::readFile(upper);
    EXPECT_FALSE(ansi.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ansi.contains("#EXTINF:1,Caf\xE9 - Cr\xE8me\r\n"));
    EXPECT_EQ(ReadBack(upper).Encoding, "cp1252");
    // Saves the result of the run above a second time under another name, with no new generation,
    // so the encoding depends on the file name alone.
    ASSERT_TRUE(g->SaveM3UFile(u8));
    EXPECT_TRUE(vctest::readFile(u8).startsWith("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,Caf\xC3\xA9"));
    EXPECT_EQ(ReadBack(u8).Count, 1);

    lines.clear();
    const QString bad = data.filePath("no/such/folder/x.m3u");
    EXPECT_FALSE(g->SaveM3UFile(bad));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Unable to save playlist to: " + bad + ". Error: "));
}

TEST_F(GenRun, OneSeedRepeatsWhateverThePoolTwoSeedsDiffer)
{
    const QString ten = MakeTen();
    // The copies raise the pool from 10 to 50 files. The track rule goes by file name, so copies
    // count as different tracks and the two-minute window cannot use up the pool: even at 7 s a
    // track, about 17 fit into it.
    for (int i = 0; i < 40; ++i)
        QFile::copy(music.filePath(QStringLiteral("ten/t%1.flac").arg(i % 10 + 1)),
                    music.filePath(QStringLiteral("ten/x%1.flac").arg(i)));
    TCategory *r = AddCategory("R", ten, 0);
    r->UsePriorityRating = true;
    auto *rule = r->GetPriorityRules()->Add();
    rule->Kind = TPriorityRuleKind::rkConditional;
    rule->Cond = TPriorityRuleCond::prGenre;
    rule->CondVal = "";
    rule->Actn = TPriorityRuleAction::rcInc;
    rule->ActnVal = 30;
    TCategory *f = AddCategory("F", ten, 2);
    AddPart(r);
    AddPart(f);
    preset.UseLen = true;
    preset.Len = 5;
    preset.DontRepeatTrack = true;
    preset.DontRepeatTrackMin = 2;
    // The seed is set right before the engine is made, as the random generator is shared by the
    // whole process and any draw in between would shift the picks. Each run writes its own file,
    // and the bytes are compared.
    auto run = [&](uint32_t ASeed, int AThreads, const QString &AName) {
        QThreadPool::globalInstance()->setMaxThreadCount(AThreads);
        SeedGeneratorRandom(ASeed);
        auto g = Engine();
        const QString fn = data.filePath(AName);
        g->GeneratePlaylist(fn, true, true);
        return vctest::readFile(fn);
    };
    // The thread count belongs to the global pool, so it is remembered here and put back after the
    // runs for the tests that follow.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const QByteArray one = run(42, 1, "a.m3u8"), many = run(42, 8, "b.m3u8"), other = run(43, 4, "c.m3u8");
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    // Two empty playlists would be equal as well, so the comparison means something only with
    // enough entries in the file.
    EXPECT_GT(one.count("#EXTINF"), 20);
    EXPECT_EQ(one, many);
    EXPECT_NE(one, other);
}

// A library read in batches and shared by the categories that draw from it gives every
// category the tracks, and the playlist the picks, that the same files listed one by one in
// a playlist give (each track read on its own): cached tags, tags read from the file, stored
// parameters with last plays, tracks without them and files that are gone.
TEST_F(GenRun, ALibraryLoadsAsItsTracksReadOneByOne)
{
    // The only real audio file of this test. The library entries are hard links to it, which saves
    // running ffmpeg 1300 times; a track whose tags come from the file therefore shows "Linked" as
    // its artist.
    const QString one = Make({"one.flac", 1.0, "Linked", "One"});
    ASSERT_TRUE(dmSQLite);
    int32_t lib = 0;
    ASSERT_TRUE(dmSQLite->LibraryCreate("Main", lib));
    constexpr int Count = 1300; // more than a batch of the loader and of the database read
    QStringList listed;
    const QString now = QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-dd hh:mm:ss");
    ASSERT_TRUE(dmSQLite->Exec(
        [&] {
            for (int i = 0; i < Count; ++i) {
                // The conditions below use different divisors, so the cases also meet: track 135
                // is gone (135 % 13 is 5) and has no cached tags (135 % 11 is 3).
                const QString fn = music.filePath(QStringLiteral("lib/%1 - t%2.flac").arg(i % 37).arg(i));
                QDir().mkpath(QFileInfo(fn).absolutePath());
                // If a link cannot be made the filling stops early; the check of listed.size()
                // after it then fails, so a half-filled library is not compared.
                if (i % 13 != 5 && ::link(QFile::encodeName(one).constData(), QFile::encodeName(fn).constData()) != 0)
                    return; // else the file is gone
                // The IDs are given in the order of i, the same order as the list for the playlist
                // file. The library gives its tracks by ID, so both sources name them in one order
                // and can be compared by index.
                const int64_t id = dmSQLite->GetTrackId(fn, true);
                if (i % 11 != 3) { // else no cached tags: they are read from the file
                    TPlaylistEntry e;
                    e.Artist = i % 17 == 0 ? QString() : QStringLiteral("Artist %1").arg(i % 41);
                    e.Title = i % 17 == 0 ? QString() : QStringLiteral("Title %1 (Remix)").arg(i % 97);
                    e.Genre = i % 3 ? QStringLiteral("Pop") : QStringLiteral("Rock");
                    e.Year = QString::number(1970 + i % 50);
                    // Spreads the lengths from 120000 to 299999 ms, so that a track mixed up with
                    // another shows in the comparison; track 1 gets 127919.
                    e.Duration = 120000 + (i * 7919) % 180000;
                    dmSQLite->CacheSet(fn, id, e, TCacheMember::crTag);
                    if (i % 19 != 7) // else the length is measured
                        dmSQLite->CacheSet(fn, id, e, TCacheMember::crLength);
                }
                if (i % 5 == 0) {
                    TPlaylistEntry p;
                    p.Rating = i % 6;
                    p.PlayCount = i % 23;
                    p.DateLastPlayed = i % 10 == 0 ? now : QString();
                    dmSQLite->SetTrackParams(id, p);
                }
                dmSQLite->LibraryAddTrack(lib, id, fn);
                listed << fn;
            }
        },
        "fill"));
    ASSERT_EQ(listed.size(), Count);
    const QString m3u = data.filePath("same.m3u");
    ASSERT_TRUE(vctest::writeFile(m3u, (listed.join("\r\n") + "\r\n").toUtf8()));

    preset.UseLen = true;
    preset.Len = 180;
    preset.DontRepeatArtist = preset.DontRepeatTitle = true;
    preset.DontRepeatArtistMin = 30;
    preset.UseLastPlayed = true;
    preset.DetectRemixes = true;
    // Builds the same three categories over the given source and runs them with the same seed, so
    // the source is the only difference between two runs. The three draw from one source together,
    // and the first has the rule that changes priorities.
    auto run = [&](const QString &ASource, const QString &AName) {
        preset.GetCategories()->Clear();
        preset.GetParts()->Clear();
        for (int insert : {0, 2, 1}) {
            TCategory *c = AddCategory(QStringLiteral("C%1").arg(insert), ASource, insert);
            c->LengthType = 0;
            if (insert == 0) {
                auto *rule = c->GetPriorityRules()->Add();
                rule->Cond = TPriorityRuleCond::prGenre;
                rule->CondVal = "Rock";
                rule->Actn = TPriorityRuleAction::rcInc;
                rule->ActnVal = 30;
            }
            AddPart(c);
        }
        SeedGeneratorRandom(7);
        auto g = Engine();
        g->GeneratePlaylist(data.filePath(AName), true, true);
        return g;
    };
    const auto batched = run("Library: Main", "a.m3u8");
    const auto single = run(m3u, "b.m3u8");
    ASSERT_EQ(batched->Parts().size(), 3u);
    ASSERT_EQ(single->Parts().size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        const auto &a = batched->Parts()[c]->Tracks, &b = single->Parts()[c]->Tracks;
        ASSERT_EQ(a.size(), b.size());
        // The files that are gone count too: here they stay in the pool, as the filter for
        // non-playable tracks is not used.
        EXPECT_EQ(a.size(), size_t(Count));
        for (size_t i = 0; i < a.size(); ++i) {
            const TGenTrack &x = *a[i]->T, &y = *b[i]->T;
            const auto fields = [](const TGenTrack &T) {
                return QStringList{T.Filename, T.Artist, T.Title, T.Genre, T.Year, QString::number(T.Duration),
                                   QString::number(T.Rating), QString::number(T.PlayCount), T.DateLastPlayed,
                                   QString::number(T.TrackId), QString::number(T.CueIn)};
            };
            // Stops at the first difference, with the category and the track index, instead of
            // reporting thousands of them.
            ASSERT_EQ(fields(x), fields(y)) << c << " " << i;
            ASSERT_EQ(a[i]->Priority, b[i]->Priority) << c << " " << i;
        }
    }
    EXPECT_EQ(batched->Parts()[0]->Tracks[1]->T->Title, "Title 1"); // the remix mark is cut
    EXPECT_EQ(batched->Parts()[0]->Tracks[3]->T->Artist, "Linked"); // read from the file
    const QByteArray a = vctest::readFile(data.filePath("a.m3u8")), b = vctest::readFile(data.filePath("b.m3u8"));
    EXPECT_GT(a.count("#EXTINF"), 40);
    EXPECT_EQ(a, b);
}

// The tracks of the playlist window count as already used: of twelve files, 3 and 5 are refused by
// the track rule and ten remain. The window file is used once and is gone after the run.
TEST_F(GenRun, PlaylistWindowTracksAndProgress)
{
    for (int i = 1; i <= 12; ++i)
        Make({QStringLiteral("w/%1.flac").arg(i), 0.5, QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i)});
    TCategory *c = AddCategory("W", music.filePath("w"));
    c->LengthType = 2;
    AddPart(c);
    preset.DontRepeatTrack = true;
    preset.UsePlaylistWindowTracks = true;
    auto g = Engine();
    std::vector<std::pair<int, int>> progress;
    g->OnProgress = [&](int W, int L) { progress.emplace_back(W, L); };
    const QString window = g->PlaylistWindowFileName();
    QDir().mkpath(QFileInfo(window).absolutePath());
    ASSERT_TRUE(vctest::writeFile(window, QStringLiteral("#EXTM3U\r\n#EXTINF:1,A3 - T3\r\n%1\r\n#EXTINF:1,A5 - T5\r\n%2\r\n")
                                              .arg(music.filePath("w/3.flac"), music.filePath("w/5.flac"))
                                              .toUtf8()));
    const QString out = data.filePath("w.m3u8");
    g->GeneratePlaylist(out, true, true);
    EXPECT_TRUE(lines.contains("Loaded tracks from the playlist window: 2"));
    EXPECT_FALSE(QFile::exists(window));
    const QStringList files = Files(*g);
    EXPECT_EQ(files.size(), 10);
    EXPECT_FALSE(files.contains("3.flac"));
    EXPECT_FALSE(files.contains("5.flac"));
    // the loader's step after the tenth track, the end of the run, then the save
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().first, 0);
    EXPECT_GE(progress.front().second, 500);
    EXPECT_EQ(progress[progress.size() - 2], std::make_pair(1, 0));
    EXPECT_EQ(progress.back(), std::make_pair(2, 0));
    EXPECT_EQ(ReadBack(out).Count, 10);
}

// Three runs over one preset: a sub-category without tracks, one that fills, and a run that is
// aborted. The first must give up on the parent after reporting, since trying on would never add a
// track.
TEST_F(GenRun, SubCategoriesAreBoundedAndAbortEndsTheRun)
{
    Make({"s/1.flac", 1.0, "A", "One"});
    TCategory *full = AddCategory("Full", music.filePath("s"));
    ASSERT_TRUE(QDir().mkpath(music.filePath("nothing-here")));
    TCategory *empty = AddCategory("Empty", music.filePath("nothing-here")); // a folder without audio
    TCategory *parent = AddCategory("Parent", "");
    // Makes the parent draw from its list of sub-categories, each named by CatID, so it needs no
    // sources of its own.
    parent->SrcType = 1;
    parent->Length0 = 3;
    auto *item = parent->GetSrcCategories()->Add();
    item->CatID = empty->CategoryID;
    item->Weight = 1;
    AddPart(parent);
    (void)full;
    auto g = Engine();
    g->GeneratePlaylist(QString(), true, true);
    EXPECT_TRUE(g->Result().empty());
    EXPECT_TRUE(lines.contains("Warning: No appropriate tracks in category \"Empty\"."));
    EXPECT_TRUE(lines.contains("Error: no sub-category of category \"Parent\" adds a track; the category is left."));
    EXPECT_EQ(g->ExitCode(), 1);

    // a sub-category that fills: one track a pick, the parent's count reached
    item->CatID = full->CategoryID;
    preset.OverlapAmount = 0;
    lines.clear();
    auto f = Engine();
    f->GeneratePlaylist(QString(), true, true);
    EXPECT_EQ(f->Result().size(), 3u);
    // The engine counts the picks in the preset's own item, so the number can be read from the
    // settings after the run.
    EXPECT_EQ(parent->GetSrcCategories()->Items(0)->Cnt, 3);

    // the abort flag ends a run that would go on for a day
    preset.UseLen = true;
    preset.Len = 24 * 60;
    lines.clear();
    auto a = Engine();
    // Takes the place of the fixture's handler and raises the flag from inside the run, at a known
    // line. The abort thus comes at the same point each time, without a second thread or a delay.
    a->OnReportLine = [this](const QString &S) {
        lines << S;
        if (S == "Creating playlist...")
            SetGenAbort(true);
    };
    a->GeneratePlaylist(QString(), true, true);
    // Cleared before the checks, so that the flag does not stay set for later runs in this
    // process.
    SetGenAbort(false);
    EXPECT_LE(a->Result().size(), 3u);
    EXPECT_EQ(lines.filter("Aborted. Playlist duration: ").size(), 1);
}

TEST(GenLoader, InitGeneratorAudioOnTheNoSoundDevice)
{
    EXPECT_TRUE(InitGeneratorAudio());
    BASS_Free();
}

TEST_F(GenRun, AWorkerRunReportsOnTheWindowThread)
{
    Make({"k/1.flac", 1.0, "A", "One"});
    TCategory *c = AddCategory("K", music.filePath("k"));
    AddPart(c);
    QObject window; // lives on this (the main) thread
    QStringList got;
    std::vector<std::pair<int, int>> steps;
    bool offThread = false;
    // Made here and not by Engine(), whose handler would write to the fixture's list straight from
    // the worker thread. It is declared before the worker and so destroyed after it.
    TGen gen(&preset, &com, &global);
    gen.OnReportLine = ReportOnThreadOf(&window, [&](const QString &S) {
        // Once true it stays true, so a single call on the wrong thread fails the test. The flag
        // and the two lists need no lock as long as the calls arrive on this thread, which is what
        // is being checked.
        offThread = offThread || QThread::currentThread() != window.thread();
        got << S;
    });
    gen.OnProgress = ProgressOnThreadOf(&window, [&](int W, int L) {
        offThread = offThread || QThread::currentThread() != window.thread();
        steps.emplace_back(W, L);
    });
    // Written by the worker and read by this thread, hence atomic.
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        gen.GeneratePlaylist(data.filePath("k.m3u8"), true, true);
        done = true;
    }));
    worker->start();
    // The calls handed to the window's thread need this thread to run them, so it must not go
    // straight into wait(), which blocks without handling events.
    EXPECT_TRUE(vctest::waitUntil([&] { return done.load(); }, 60000));
    // The flag is set inside the thread's function, shortly before the thread itself ends. A
    // QThread must not be destroyed while it still runs, so its end is waited for as well.
    worker->wait();
    EXPECT_FALSE(offThread);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), "Generation started.");
    EXPECT_EQ(got.last(), "Saved file: " + data.filePath("k.m3u8"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(2, 0));
}
