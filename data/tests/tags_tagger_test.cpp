// TTagger over the tag library loaded into this process.
#include "data/tags_helperlink.h"
#include "data/tags_tagger.h"
#include "data/tests/tags_testsupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives TTagLibTagger against real audio files, with the tag library loaded in the test process
// instead of behind the helper. Several tests make a file with ffmpeg, save tags through one
// tagger and read them back through another, so a matching value must have come from the file. The
// loader and the artist separator outlive a single tagger, so the fixture sets both before each
// test and frees the loader after it. The tests on a missing loader and on the message blocks run
// without the fixture and set up what they need themselves.
class TaggerDirect : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts with an empty directory,
    // deleted with the fixture.
    QTemporaryDir dir;
    // Constructed before SetUp runs, so a box raised while the loader is created is recorded here
    // instead of shown.
    tagtest::TCaughtBoxes boxes;

    void SetUp() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        // Set again for each test, because one of them leaves " & " behind.
        SetMultipleArtistSeparator(", ");
        // A library that fails to load reports it in a message box, so no box is the sign of
        // success. A failed ASSERT here makes gtest skip the test body.
        ASSERT_TRUE(boxes.Boxes().isEmpty()) << boxes.Boxes().join('\n').toStdString();
    }
    void TearDown() override { FreeTagLibLoader(); }
};

// The tagger applies the separator in both directions: saving splits "A, B" at ", " into two
// values, reading joins them again. Blanks around the title must survive the trip.
TEST_F(TaggerDirect, SeveralArtistsTravelAsSeparateValues)
{
    const QString f = dir.filePath("a.ogg");
    ASSERT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor("ogg")));
    TTagLibTagger w;
    w.FArtist = "A, B";
    w.FTitle = " Title ";
    w.FTrackNumber = "4";
    w.FYear = "2020";
    ASSERT_TRUE(w.SaveToFile(f));
    // Vorbis comments hold two ARTIST values; ffprobe joins them with ";".
    EXPECT_EQ(tagtest::ProbeTags(f).value("artist").toString(), "A;B");
    TTagLibTagger r;
    ASSERT_TRUE(r.ReadFromFile(f));
    EXPECT_EQ(r.FArtist, "A, B");
    EXPECT_EQ(r.FTitle, " Title ");
    EXPECT_EQ(r.FTrackNumber, "4");
    // The file stays as it is; only the joining text changes. The second read into the same tagger
    // must replace the artist, not add to it.
    SetMultipleArtistSeparator(" & ");
    ASSERT_TRUE(r.ReadFromFile(f));
    EXPECT_EQ(r.FArtist, "A & B");
}

// A WAV tagged by another program carries its texts only in the RIFF INFO list: every one
// of them is read, not only the artist.
TEST_F(TaggerDirect, RiffInfoOfAWavTaggedElsewhereIsRead)
{
    // ffmpeg is called directly because MakeAudio passes -map_metadata -1 to produce untagged
    // files.
    const QString f = dir.filePath("info.wav");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
                                            "-metadata", "artist=A", "-metadata", "title=T", "-metadata", "album=L",
                                            "-metadata", "genre=G", "-metadata", "comment=C", "-metadata",
                                            "date=1999", "-metadata", "track=3", f}),
              0);
    // ffprobe reads the same list.
    ASSERT_EQ(tagtest::ProbeTags(f).value("title").toString(), "T");
    TTagLibTagger r;
    ASSERT_TRUE(r.ReadFromFile(f));
    EXPECT_EQ(r.FArtist, "A");
    EXPECT_EQ(r.FTitle, "T");
    EXPECT_EQ(r.FAlbum, "L");
    EXPECT_EQ(r.FGenre, "G");
    EXPECT_EQ(r.FComment, "C");
    EXPECT_EQ(r.FYear, "1999");
    EXPECT_EQ(r.FTrackNumber, "3");
}

// The rows share one file and run in order, so each starts from the year the row before it left.
// "abc" reads back the 1999 of the first row, and "-5" the 2001 that " 2001 " stored after
// trimming. Moving a row changes what a refused text reads back.
TEST_F(TaggerDirect, YearTexts)
{
    const QString f = dir.filePath("y.mp3");
    ASSERT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor("mp3")));
    struct
    {
        QString write;
        QString readBack;
        // Whether SaveNotice has text after the save. A refused year still lets SaveToFile return
        // true, so the notice is the only sign of it here.
        bool notice;
    } cases[] = {
        {"1999", "1999", false},
        {"abc", "1999", true},   // not a number: the file keeps its year, and we are told
        {" 2001 ", "2001", false},
        {"-5", "2001", true},
        {"", "", false},         // empty: no year
        {"0", "", false},        // a year of 0 reads as empty
    };
    for (const auto &c : cases) {
        // A new tagger for each row keeps the fields and notice of one row out of the next.
        TTagLibTagger w;
        w.FTitle = "x";
        w.FYear = c.write;
        ASSERT_TRUE(w.SaveToFile(f)) << c.write.toStdString();
        EXPECT_EQ(!w.SaveNotice().isEmpty(), c.notice) << c.write.toStdString();
        TTagLibTagger r;
        ASSERT_TRUE(r.ReadFromFile(f));
        EXPECT_EQ(r.FYear, c.readBack) << c.write.toStdString();
    }
}

TEST_F(TaggerDirect, PictureIsCopiedAndWritten)
{
    const QString f = dir.filePath("p.flac");
    const QString jpg = dir.filePath("c.jpg");
    ASSERT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor("flac")));
    ASSERT_TRUE(tagtest::MakePicture(jpg));
    TTagLibTagger w;
    EXPECT_FALSE(w.SaveArtwork(f)); // no picture held
    QByteArray bytes = vctest::readFile(jpg);
    QBuffer src(&bytes);
    src.open(QIODevice::ReadOnly);
    src.seek(5);
    w.SetPicture(&src); // the whole stream, whatever its position
    EXPECT_EQ(w.Picture(), bytes);
    EXPECT_EQ(src.pos(), 5);
    ASSERT_TRUE(w.SaveArtwork(f));
    TTagLibTagger r;
    r.FNeedPicture = true;
    ASSERT_TRUE(r.ReadFromFile(f));
    // Byte for byte the same, so the picture is stored as given and not encoded again.
    EXPECT_EQ(r.Picture(), bytes);
    // A null stream drops the picture held so far.
    w.SetPicture(static_cast<QIODevice *>(nullptr));
    EXPECT_TRUE(w.Picture().isEmpty());
}

TEST_F(TaggerDirect, FileNameReaderWhenTagsAreSwitchedOff)
{
    const QString f = dir.filePath("The Band - The Song.mp3");
    ASSERT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor("mp3")));
    TTagLibTagger w;
    // These tags differ from the file name on purpose: if the read still used them, the title
    // would be "Real title" and the album would not be empty.
    w.FAlbum = "An album";
    w.FTitle = "Real title";
    ASSERT_TRUE(w.SaveToFile(f));
    UseFileNameTagReader();
    TTagLibTagger r;
    ASSERT_TRUE(r.ReadFromFile(f));
    EXPECT_EQ(r.FArtist, "The Band");
    EXPECT_EQ(r.FTitle, "The Song");
    EXPECT_EQ(r.FAlbum, "");
    EXPECT_EQ(r.FYear, "");
    // Even a file that does not exist "reads": the library is never asked.
    EXPECT_TRUE(r.ReadFromFile(dir.filePath("X - Y.mp3")));
}

TEST_F(TaggerDirect, AudioInfoText)
{
    const QString mono = dir.filePath("m.wav"), multi = dir.filePath("s.wav");
    ASSERT_TRUE(tagtest::MakeAudio(mono, {"-ar", "22050", "-c:a", "pcm_s16le"}));
    ASSERT_TRUE(tagtest::MakeAudio(multi, {"-ac", "6", "-ar", "48000", "-c:a", "pcm_s16le"}));
    // PCM bit rate is rate x 16 bits x channels: 22050 x 16 = 352800, rounded to 353 kbps, and
    // 48000 x 16 x 6 = 4608000. One channel is worded "Mono", six are given as a number.
    EXPECT_EQ(GetAudioInfoText(mono), "Mono 353kbps 22.1kHz");
    EXPECT_EQ(GetAudioInfoText(multi), "6 ch 4608kbps 48.0kHz");
}

TEST(TaggerLoader, NoLoaderAndAMissingLibrary)
{
    FreeTagLibLoader();
    try {
        GetTagLibLoader();
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), "Tag loader not initialized.");
    }
    TTagLibTagger t;
    EXPECT_THROW(t.ReadFromFile("/x.mp3"), Exception);

    // Must exist before the loader is installed, since the load error arrives as a box during that
    // statement.
    tagtest::TCaughtBoxes boxes;
    SetTagLibLoader(std::make_unique<TTagLibLoader>("/nonexistent/libvellacast_taglib.so"));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes().first().startsWith(
        "Error: /nonexistent/libvellacast_taglib.so loading error: "))
        << boxes.Boxes().first().toStdString();
    // The loader is installed even though its library failed to load, so asking for it no longer
    // throws; its function pointers are simply null.
    TTagLibLoaderBase *l = GetTagLibLoader();
    EXPECT_EQ(l->ReadTag, nullptr);
    EXPECT_EQ(l->SetCodePage, nullptr);
    // The tagger that threw above now returns false: it looks up the loader at each call and does
    // not keep the state it was created under.
    EXPECT_FALSE(t.ReadFromFile("/x.mp3"));
    EXPECT_FALSE(t.SaveToFile("/x.mp3"));
    EXPECT_EQ(GetAudioInfoText("/x.mp3"), "0 ch 0kbps 0.0kHz");

    // A file that is not a module: the same message, nothing bound.
    QTemporaryDir dir;
    // This path exists, so the failure comes from loading the content and not from finding the
    // file.
    const QString bogus = dir.filePath("libvellacast_taglib.so");
    vctest::writeFile(bogus, "not a library");
    // Drops the box of the first loader, so that the count of 1 below belongs to the second.
    boxes.Clear();
    SetTagLibLoader(std::make_unique<TTagLibLoader>(bogus));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes().first().contains(" loading error: "));
    FreeTagLibLoader();
}

// The block messages of the helper protocol.
TEST(HelperBlocks, CountsAndTexts)
{
    const QString odd = QStringLiteral("Ä") + QChar(7) + QStringLiteral("Снег 😀");
    // Texts come first, then byte blocks, giving the order "", odd, empty, two bytes. The explicit
    // size 2 is needed because the data begins with a zero byte, which would end a C string.
    const QByteArray m = MakeBlocks({"", odd}, {QByteArray(), QByteArray("\x00\x01", 2)});
    QList<QByteArray> blocks;
    ASSERT_TRUE(SplitBlocks(m, blocks));
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(BlockText(blocks[1]), odd);
    // Texts travel as UTF-16, two bytes a unit. The emoji takes two units, so odd has 9 units and
    // its block 18 bytes.
    EXPECT_EQ(blocks[1].size(), odd.size() * 2);
    EXPECT_EQ(blocks[3], QByteArray("\x00\x01", 2));
    EXPECT_EQ(m.left(4), QByteArray(4, '\0')); // an empty block is a zero length, nothing else

    struct
    {
        QByteArray data;
        // The count must match exactly: a message with blocks left over is refused just like one
        // with too few.
        int count;
        bool ok;
    } cases[] = {
        {QByteArray(), 0, true},
        {m, 4, true},
        {m, 3, false},
        {m, 5, false},
        {m.left(m.size() - 1), 4, false},                // last block cut short
        {QByteArray("\xff\xff\xff\xff", 4), 1, false},   // a negative length
        {QByteArray("\x02\x00\x00", 3), 1, false},       // a length cut short
        {MakeBlocks(QStringList(15, "x")), 16, false},   // a read answer of 15 blocks
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckBlockCount(c.data, c.count), c.ok) << c.data.toHex().toStdString() << " " << c.count;
}

} // namespace
