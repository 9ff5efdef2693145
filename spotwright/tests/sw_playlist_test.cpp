/*
 * Checks the playlists written for single blocks: separators, rotating tracks, sweepers, intros,
 * containers, file names and encodings. Most tests fill a TBlock by hand and send it through
 * Lines(), which calls CreatePlaylistFromBlock, takes the last file it returns and splits the text
 * into lines. A TExport carries state from block to block, such as the position in a track-list
 * intro, so a test reuses one export where it checks that progress and makes a new one where it
 * needs a fresh start. Tests that depend on durations first have sox make real audio.
 */
#include "core/eventshandover.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "platform/audiolib/audiolib.h"
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"

#include <QDir>
#include <QLocale>

using swtest::SpotwrightTest;
using vc::sw::TBlock;
using vc::sw::TExport;

namespace {

// A tone of ASeconds, then ASilence seconds of silence, made by sox.
bool Tone(const QString &APath, double ASeconds, double ASilence = 0)
{
    // sox does not create missing folders, so the parent folder is made first.
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QStringList args = {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", APath, "synth", QString::number(ASeconds),
                        "sine", "440", "vol", "0.5"};
    // The two pad values are the silence before and after the tone; only the end is padded.
    if (ASilence > 0)
        args << "pad" << "0" << QString::number(ASilence);
    return vctest::runProgram(QStringLiteral("sox"), args) == 0;
}

} // namespace

class Playlists : public SpotwrightTest
{
protected:
    void SetUp() override
    {
        SpotwrightTest::SetUp();
        // Device 0 is the BASS "no sound" device, so no sound card is needed. An earlier test in
        // the same process may have initialised it already, which counts as success.
        ASSERT_TRUE(BASS_Init(0, 44100, 0) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
        // File names contain day names such as Mon, so the locale is fixed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        S()->WorkFolder = Path(QStringLiteral("out"));
        S()->SetHours(8, true);
        S()->SetMinutes(30, true);
        vc::sw::SeedRandom(7);
    }
    // Gives the ad no marks, because these tests put ads into blocks with AddTrack instead of
    // having them assigned.
    TAdTrackPar *Ad(const QStringList &AFiles, int APriority = 49)
    {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->Priority = APriority;
        ad->AltTracks = AFiles;
        return ad;
    }
    // The lines of one block's playlist.
    QStringList Lines(TExport &AExport, const TBlock &ABlock)
    {
        QList<vc::sw::TExportFile> files;
        // A failed call and a block that yields no file both come back as an empty list, so
        // callers cannot tell them apart here.
        if (!AExport.CreatePlaylistFromBlock(ABlock, files) || files.isEmpty())
            return {};
        QString text = QString::fromUtf8(files.last().Data);
        // A byte-order mark left in place would make the first line differ from #EXTM3U.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Splits only on CR LF, so a playlist with bare line feeds would come back as one line and
        // fail the comparison. Skipping empty parts drops the piece after the final line end.
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QString Audio(const QString &AName, double ASeconds, double ASilence = 0)
    {
        const QString p = Path(QStringLiteral("audio/") + AName);
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(Tone(p, ASeconds, ASilence));
        return p;
    }
};

TEST_F(Playlists, SeparatorsGoOnlyBetweenPlacedAdvertisements)
{
    const QString x = Audio(QStringLiteral("x.wav"), 1), y = Audio(QStringLiteral("y.wav"), 1);
    const QString sep = Path(QStringLiteral("seps/sep.wav"));
    ASSERT_TRUE(Tone(sep, 0.5));
    S()->UseSeparators = true;
    S()->SeparatorsFolder = Path(QStringLiteral("seps"));
    TExport e;
    TBlock b(8, 30, 2);
    // Placed last in the block, so a separator written before the ad is known to have a file would
    // show up at the end of the playlist.
    TAdTrackPar *silent = Ad({}); // no files: skipped, and no separator for it
    b.AddTrack(Ad({x}));
    b.AddTrack(Ad({y}));
    b.AddTrack(silent);
    EXPECT_EQ(Lines(e, b), (QStringList{"#EXTM3U", x, sep, y}));
}

TEST_F(Playlists, AlternativeTracksRotateOverTheBlocks)
{
    const QStringList abc = {Path("a.wav"), Path("b.wav"), Path("c.wav")};
    TAdTrackPar *ad = Ad(abc);
    // One export serves the four blocks, so the rotation can carry on from one to the next.
    TExport e;
    QStringList played;
    for (int d = 1; d <= 4; ++d) {
        TBlock b(8, 30, d);
        b.AddTrack(ad);
        const QStringList l = Lines(e, b);
        ASSERT_EQ(l.size(), 2);
        played << l.at(1);
    }
    // The starting track is open, so the first three are sorted before comparing: each must have
    // played exactly once. The fourth begins a new round and may be any of them.
    QStringList firstThree = played.mid(0, 3);
    firstThree.sort();
    EXPECT_EQ(firstThree, abc);
    EXPECT_TRUE(abc.contains(played.at(3)));
}

TEST_F(Playlists, SweeperWindow)
{
    // Amount 10000 ms, margin 2000, two sweepers: the window is 11000 to 13000 ms.
    struct Case
    {
        QList<int64_t> Lengths;
        int64_t Want;
    };
    // Both ends of the window count: 11000 and 13000 are accepted, 13001 is not. 5000 + 6500 =
    // 11500 lands inside. With 4000 each, two reach only 8000, which is too short.
    const Case cases[] = {
        {{12000}, 12000}, {{5000, 6500}, 11500}, {{14000}, 0}, {{11000}, 11000}, {{13000}, 13000}, {{13001}, 0},
        {{4000, 4000, 4000}, 0}, // three would fit, but at most two go in
    };
    for (const Case &c : cases) {
        QStringList files;
        for (int i = 0; i < c.Lengths.size(); ++i)
            files << QStringLiteral("s%1").arg(i);
        QStringList target;
        vc::sw::TSweeperSearch s;
        EXPECT_EQ(s.FindSweeper(files, c.Lengths, target, 10000, 2, 2000), c.Want);
        // A result of 0 goes with an untouched target list, so either one tells the caller that
        // nothing fits.
        EXPECT_EQ(target.isEmpty(), c.Want == 0);
    }
}

TEST_F(Playlists, SweepersFillTheBlockFromRealFiles)
{
    const QString ad = Audio(QStringLiteral("ad.wav"), 50);
    ASSERT_TRUE(Tone(Path("sweep/s12.wav"), 12));
    ASSERT_TRUE(Tone(Path("sweep/s14.wav"), 14));
    S()->UseSweepers = true;
    S()->SweeperFolder = Path(QStringLiteral("sweep"));
    // 60 s wanted less the 50 s ad leaves 10 s to fill. With the default margin of 2000 the window
    // is 11 to 13 s, so the 12 s file fits and the 14 s file does not.
    S()->DesiredBlockLength = 60;
    TExport e;
    TBlock b(8, 30, 2);
    b.AddTrack(Ad({ad}));
    EXPECT_EQ(Lines(e, b), (QStringList{"#EXTM3U", ad, Path("sweep/s12.wav")}));

    // An amount of exactly 1000 ms adds none.
    S()->DesiredBlockLength = 51;
    TExport e2;
    EXPECT_EQ(Lines(e2, b), (QStringList{"#EXTM3U", ad}));
}

TEST_F(Playlists, GapKillerMeasuresToTheEndOfSound)
{
    const QString ad = Audio(QStringLiteral("ad.wav"), 50);
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    TDatabaseParams p;
    p.DBPath = Path(QStringLiteral("tracks.db"));
    p.UsrDir = Tmp.path() + QLatin1Char('/');
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    // A failed ASSERT returns from the test at once, so the shutdown sits in a destructor. Locals
    // are destroyed in reverse order, so the exports declared below are gone before the storage
    // closes, and the storage closes before the tag loader is freed.
    struct Done
    {
        ~Done()
        {
            DoneAdditionalInfoStorage();
            FreeTagLibLoader();
        }
    } done;
    // 12 s of sound and 6 s of silence: 18 s long, 12 s to the end of its sound.
    ASSERT_TRUE(Tone(Path("sweep/s.wav"), 12, 6));
    S()->UseSweepers = true;
    S()->SweeperFolder = Path(QStringLiteral("sweep"));
    S()->DesiredBlockLength = 60;
    S()->SweeperUseGapKiller = true;
    TBlock b(8, 30, 2);
    b.AddTrack(Ad({ad}));
    TExport e;
    // The window is again 11 to 13 s: 12 s to the end of the sound fits, the full 18 s would not.
    EXPECT_EQ(Lines(e, b), (QStringList{"#EXTM3U", ad, Path("sweep/s.wav")}));
    S()->SweeperUseGapKiller = false; // by its file length it does not fit
    TExport e2;
    EXPECT_EQ(Lines(e2, b), (QStringList{"#EXTM3U", ad}));

    // A sweeper with a cue-out counts to it; the next one is measured to the end of its
    // own sound, not with the first one's points.
    S()->SweeperUseGapKiller = true;
    const QString cut = Path(QStringLiteral("sweep/a_cut.wav"));
    ASSERT_TRUE(Tone(cut, 12));
    TPlaylistEntry rec;
    // The stored data is read first, so that saving the record changes nothing but the cue-out.
    GetTrackInfo(cut, rec, rfAddInfo, nullptr);
    // The file now counts as 5 s. Alone that is too short, and with the other sweeper it makes 17
    // s, beyond 13 s, so only s.wav can be chosen. Were the cue-out ignored, this 12 s file would
    // fit as well.
    rec.CueOut = 5000;
    SaveTrackInfo(cut, rec, rfAddInfoOnly);
    // The search may try the files in a different order from draw to draw; the answer must not
    // depend on it.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        vc::sw::SeedRandom(seed);
        TExport e3;
        EXPECT_EQ(Lines(e3, b), (QStringList{"#EXTM3U", ad, Path("sweep/s.wav")})) << "seed " << seed;
    }
}

TEST_F(Playlists, ContainerLineDecodesWithPythonsUrlParse)
{
    // The names hold a space, an ampersand, a non-ASCII letter and the bar that separates tracks
    // in a container line.
    const QString a = Path(QStringLiteral("a b&c.wav")), c = Path(QStringLiteral("ü|x.wav"));
    S()->PackIntoContainer = true;
    S()->ContainerName = QStringLiteral("Ads");
    TExport e;
    TBlock b(8, 30, 2);
    b.AddTrack(Ad({a}));
    b.AddTrack(Ad({c}));
    const QStringList l = Lines(e, b);
    ASSERT_EQ(l.size(), 2);
    ASSERT_TRUE(l.at(1).startsWith(QStringLiteral("container=<")));
    // The script splits at the bars before it decodes, so a bar inside a file name survives only
    // if it was percent-encoded.
    const QString decoded = swtest::RunPython(QStringLiteral(R"(
import sys, urllib.parse, json
t = sys.argv[1][len('container='):]
props, rest = t[1:].split('>', 1)
print(json.dumps([urllib.parse.unquote_plus(props)] + [urllib.parse.unquote_plus(p) for p in rest.split('|')]))
)"),
                                              {l.at(1)});
    // The two-argument arg() fills both places in one pass, so a percent sign in the first path is
    // not taken for a placeholder. json.dumps writes non-ASCII letters as escapes, hence the
    // replacement of ü.
    EXPECT_EQ(decoded, QStringLiteral("[\"name=Ads\", \"%1\", \"%2\"]").arg(a, c.toHtmlEscaped()).replace(QStringLiteral("ü"), QStringLiteral("\\u00fc")));

    // An empty block, no name: "container=" alone.
    S()->ContainerName.clear();
    S()->GenerateEmpty = true;
    TBlock empty(8, 30, 3);
    EXPECT_EQ(Lines(e, empty), (QStringList{"#EXTM3U", "container="}));
}

TEST_F(Playlists, FileNamesUnderAFixedLocaleAndLiteralPlaceholders)
{
    TExport e;
    // TBlock counts days from Sunday = 1, while the number in the file name counts from Monday =
    // 1: day 2 becomes "1 Mon" and day 1 becomes "7 Sun".
    EXPECT_EQ(e.BuildPlaylistFileName(TBlock(8, 30, 2)), Path(QStringLiteral("out/1 Mon_08-30.m3u8")));
    EXPECT_EQ(e.BuildPlaylistFileName(TBlock(23, 5, 1)), Path(QStringLiteral("out/7 Sun_23-05.m3u8")));
    // Unknown placeholders such as %s and %x stay as written. In %%d the first percent sign stays
    // and %d becomes Sat. The slash makes a subfolder, and day 7 gives the number 6.
    S()->FileNameTemplate = QStringLiteral("%h%m 100%s %x%%d/%n");
    S()->PlaylistFormat = 0;
    EXPECT_EQ(e.BuildPlaylistFileName(TBlock(6, 0, 7)), Path(QStringLiteral("out/0600 100%s %x%Sat/6.m3u")));
}

TEST_F(Playlists, BytesOfBothFormats)
{
    // Windows-1252 has é as the single byte E9 but has no Ω, so the second name forces the old
    // format to fall back to UTF-8.
    const QString plain = Path(QStringLiteral("plain é.wav")), greek = Path(QStringLiteral("Ωmega.wav"));
    struct Case
    {
        int Format;
        QString File;
        QByteArray Start;
    };
    const Case cases[] = {
        {1, plain, QByteArray("\xEF\xBB\xBF#EXTM3U\r\n")},
        {0, plain, QByteArray("#EXTM3U\r\n")},                 // Windows-1252, no mark
        {0, greek, QByteArray("\xEF\xBB\xBF#EXTM3U\r\n")},     // not in the code page: UTF-8
    };
    for (const Case &c : cases) {
        S()->PlaylistFormat = c.Format;
        TExport e;
        TBlock b(8, 30, 2);
        TAdTrackPar *ad = Ad({c.File});
        b.AddTrack(ad);
        QList<vc::sw::TExportFile> files;
        ASSERT_TRUE(e.CreatePlaylistFromBlock(b, files));
        const QByteArray bytes = files.last().Data;
        EXPECT_TRUE(bytes.startsWith(c.Start)) << bytes.toHex().toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        if (c.Format == 0 && c.File == plain)
            EXPECT_TRUE(bytes.contains(QByteArray("plain \xE9.wav")));
        else
            EXPECT_TRUE(bytes.contains(c.File.toUtf8()));
        S()->GetAdTracks()->Clear();
    }
}

TEST_F(Playlists, EmptyBlocks)
{
    TExport e;
    TBlock b(8, 30, 2);
    // Set from the start, yet it must not appear until EmptyIntro is on as well.
    S()->BlockIntro = Path(QStringLiteral("intro.wav"));
    EXPECT_TRUE(Lines(e, b).isEmpty()); // GenerateEmpty off: none
    S()->GenerateEmpty = true;
    EXPECT_EQ(Lines(e, b), (QStringList{"#EXTM3U"}));
    S()->EmptyIntro = true;
    EXPECT_EQ(Lines(e, b), (QStringList{"#EXTM3U", Path(QStringLiteral("intro.wav"))}));
}

TEST_F(Playlists, DurationCacheKeepsExactPathsAndForgetsFailures)
{
    int calls = 0;
    QHash<QString, int64_t> known = {{"/A.wav", 1000}, {"/a.wav", 2000}};
    vc::sw::SetDurationMeasure([&](const QString &f) {
        ++calls;
        return known.value(f, -1);
    });
    EXPECT_EQ(vc::sw::GetCachedDuration("/A.wav"), 1000);
    EXPECT_EQ(vc::sw::GetCachedDuration("/a.wav"), 2000);
    EXPECT_EQ(vc::sw::GetCachedDuration("/A.wav"), 1000);
    // Two measurements for three requests: paths differing only in case are separate entries, and
    // the repeated one came from the cache.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(vc::sw::GetCachedDuration("/later.wav"), -1);
    known.insert("/later.wav", 3000); // appears later: measured then
    EXPECT_EQ(vc::sw::GetCachedDuration("/later.wav"), 3000);
    // The failure was not kept, so the same path was measured twice, adding two calls to the
    // earlier two.
    EXPECT_EQ(calls, 4);
    // The measuring function refers to this test's local variables, so it must be removed before
    // they go out of scope.
    vc::sw::SetDurationMeasure(nullptr);
}

TEST_F(Playlists, IntrosFromPlaylistsAndTrackLists)
{
    const QString x = Path(QStringLiteral("x.wav"));
    const QString i1 = Path(QStringLiteral("intro/i1.wav")), i2 = Path(QStringLiteral("intro/i2.wav"));
    ASSERT_TRUE(Tone(i1, 0.2));
    ASSERT_TRUE(Tone(i2, 0.2));
    ASSERT_TRUE(vctest::writeFile(Path("intro.m3u8"), ("#EXTM3U\r\n" + i1 + "\r\n" + i2 + "\r\n").toUtf8()));
    TAdTrackPar *ad = Ad({x});
    // Builds a new block per call around the same ad; whatever carries over between calls is held
    // by the export passed in.
    const auto blockLines = [&](TExport &AExport, int ADay) {
        TBlock b(8, 30, ADay);
        b.AddTrack(ad);
        return Lines(AExport, b);
    };
    // A playlist intro: all its entries, in every block.
    S()->BlockIntro = Path(QStringLiteral("intro.m3u8"));
    TExport e;
    EXPECT_EQ(blockLines(e, 1), (QStringList{"#EXTM3U", i1, i2, x}));
    EXPECT_EQ(blockLines(e, 2), (QStringList{"#EXTM3U", i1, i2, x}));

    // A track-list intro left to the player, then resolved block by block until used up.
    const QString tl = Path(QStringLiteral("intro")) + QStringLiteral("*00");
    S()->BlockIntro = tl;
    // With processing off, the track-list entry goes into the playlist as it stands, for the
    // player to resolve.
    TExport plain;
    EXPECT_EQ(blockLines(plain, 1), (QStringList{"#EXTM3U", tl, x}));
    S()->BlockIntroProcessTL = true;
    // The position in the track list belongs to the export, so this new one starts at i1. Two
    // files last for two blocks, and the third block wraps round.
    TExport walk;
    EXPECT_EQ(blockLines(walk, 1), (QStringList{"#EXTM3U", i1, x}));
    EXPECT_EQ(blockLines(walk, 2), (QStringList{"#EXTM3U", i2, x}));
    EXPECT_EQ(blockLines(walk, 3), (QStringList{"#EXTM3U", i1, x})); // starts again
    // The upload's forced resolution does the same without the setting.
    S()->BlockIntroProcessTL = false;
    TExport forced;
    forced.ForceTrackLists = true;
    EXPECT_EQ(blockLines(forced, 1), (QStringList{"#EXTM3U", i1, x}));
}
