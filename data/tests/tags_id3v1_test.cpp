// ID3v1 blocks of the line-input pseudo files.
#include "data/tags_id3v1.h"
#include "data/tests/tags_testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The block stores a genre as its position in this table, so an entry added, dropped or moved
// changes the name of each genre after it. The samples take both ends, 0 and 147, and places in
// between where such a shift would show.
TEST(ID3v1, GenreTable)
{
    const QStringList &g = ID3v1Genres();
    // ASSERT, not EXPECT: the loop below indexes up to 147, which is out of range in a shorter
    // list.
    ASSERT_EQ(g.size(), 148);
    struct
    {
        int index;
        const char *name;
    } cases[] = {{0, "Blues"}, {17, "Rock"}, {79, "Hard Rock"}, {80, "Folk"}, {92, "Progessive Rock"},
                 {123, "A capella"}, {144, "Trash Metal"}, {147, "Synthpop"}};
    for (const auto &c : cases)
        EXPECT_EQ(g.at(c.index), c.name) << c.index;
}

TEST(ID3v1, EntryToBlockFieldsAndGenres)
{
    // The genre text is trimmed and compared as a whole, whatever its case: "rock " and "ROCK"
    // both give 17. A text that is not in the table, or an empty one, gives 255.
    struct
    {
        QString genre;
        uint8_t index;
    } genres[] = {{"rock ", 17}, {"ROCK", 17}, {"Rock & Roll", 78}, {"Polka", 75}, {"Schlager", 255},
                  {"", 255}, {"Progressive Rock", 255}};
    for (const auto &c : genres) {
        TPlaylistEntry e;
        e.Genre = c.genre;
        TID3v1Block b;
        EntryToID3v1(e, b);
        EXPECT_EQ(b.Genre, c.index) << c.genre.toStdString();
    }

    const QString thirty = QString(30, 'T');
    struct
    {
        QString text;
        QByteArray field; // the 30 bytes written
        QString readBack;
    } titles[] = {
        {thirty, thirty.toLatin1(), thirty},                  // no terminator
        {thirty + "X", thirty.toLatin1(), thirty},            // cut to 30
        {"Café", QByteArray("Caf\xe9", 4) + QByteArray(26, 0), "Café"}, // Windows-1252
        {"Снег", QByteArray("????") + QByteArray(26, 0), "????"},     // not in the code page
    };
    for (const auto &c : titles) {
        TPlaylistEntry e;
        e.Title = c.text;
        // The year field holds 4 bytes, so "19999" is cut to "1999".
        e.Year = "19999";
        TID3v1Block b;
        EntryToID3v1(e, b);
        EXPECT_EQ(QByteArray(b.Header, 3), "TAG");
        EXPECT_EQ(QByteArray(b.Title, 30), c.field) << c.text.toStdString();
        EXPECT_EQ(QByteArray(b.Year, 4), "1999");
        TPlaylistEntry back;
        // e has no genre, so b carries 255; the preset text shows whether reading overwrites it.
        back.Genre = "kept";
        ID3v1ToEntry(b, back);
        EXPECT_EQ(back.Title, c.readBack);
        EXPECT_EQ(back.Year, "1999");
        EXPECT_EQ(back.Genre, "kept"); // 255 leaves the genre
    }
}

class ID3v1File : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    tagtest::TCaughtBoxes boxes;
    QString FN() const { return dir.filePath("line.in"); }
};

TEST_F(ID3v1File, WriteReadReplaceAndRemove)
{
    ASSERT_TRUE(vctest::writeFile(FN(), "short"));
    TID3v1Block b;
    EXPECT_FALSE(ReadID3v1Block(FN(), b)); // shorter than a block
    EXPECT_EQ(b.Genre, 0);

    TPlaylistEntry e;
    e.Title = " Live ";
    e.Artist = "Studio A";
    e.Genre = "speech";
    // Only the genre's number goes into the block, so "speech" comes back in the table's spelling,
    // "Speech". The blanks around the title do not survive the round trip either.
    EntryToID3v1(e, b);
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // appended
    EXPECT_EQ(QFile(FN()).size(), 5 + 128);
    TID3v1Block r;
    ASSERT_TRUE(ReadID3v1Block(FN(), r));
    TPlaylistEntry back;
    ID3v1ToEntry(r, back);
    EXPECT_EQ(back.Title, "Live");
    EXPECT_EQ(back.Artist, "Studio A");
    EXPECT_EQ(back.Genre, "Speech");

    e.Title = "Other";
    // The write has to recognise the block already at the end; appending again would give 5 + 256
    // bytes.
    EntryToID3v1(e, b);
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // replaced in place
    EXPECT_EQ(QFile(FN()).size(), 5 + 128);
    ASSERT_TRUE(ReadID3v1Block(FN(), r));
    ID3v1ToEntry(r, back);
    EXPECT_EQ(back.Title, "Other");

    std::memset(&b, 0, sizeof b);
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // a zero block removes the block
    EXPECT_EQ(vctest::readFile(FN()), "short");
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // and changes nothing when there is none
    EXPECT_EQ(vctest::readFile(FN()), "short");
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(ID3v1File, MissingAndReadOnlyFiles)
{
    TID3v1Block b;
    // Even an empty entry makes a block that is not all zero, since it starts with "TAG", so the
    // second write below adds it and does not count as a removal.
    EntryToID3v1(TPlaylistEntry(), b);
    EXPECT_FALSE(WriteID3v1Block(FN(), b));
    EXPECT_EQ(boxes.Boxes(), QStringList{"TagEdit: Error: file " + FN() + " not found!"});

    // An empty file, so that the block alone makes up the 128 bytes checked below.
    ASSERT_TRUE(vctest::writeFile(FN(), ""));
    QFile::setPermissions(FN(), QFileDevice::ReadOwner);
    boxes.Clear();
    EXPECT_TRUE(WriteID3v1Block(FN(), b)); // the read-only mark is taken off first
    EXPECT_TRUE(QFile::permissions(FN()) & QFileDevice::WriteOwner);
    EXPECT_EQ(QFile(FN()).size(), 128);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

} // namespace

// A file ending in a short APE tag holds "TAG" 128 bytes before its end (in the tag's own
// header): that is no block to read, replace or cut.
TEST_F(ID3v1File, AnApeTagEndingTheFileIsNoBlock)
{
    // The test needs mutagen: without it the script exits with an error and the ASSERT on its exit
    // code ends the test.
    const QString py = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The tag takes 32 bytes of header, 8 + 7 + 52 = 67 for the item and 32 of footer, 131 in all.
    // The "TAG" inside "APETAGEX" starts 3 bytes into the header, so exactly 128 bytes before the
    // end.
    ASSERT_TRUE(vctest::writeFile(FN(), QByteArray(40, 'x')));
    ASSERT_EQ(vctest::runProgram(py, {"-c",
                                      "import sys\nfrom mutagen.apev2 import APEv2\nt = APEv2()\n"
                                      "t['Artist'] = 'A' * 52\nt.save(sys.argv[1])\n",
                                      FN()}),
              0);
    const QByteArray before = vctest::readFile(FN());
    ASSERT_EQ(before.size(), 40 + 131);
    ASSERT_EQ(before.right(128).left(3), "TAG");
    TID3v1Block b;
    EXPECT_FALSE(ReadID3v1Block(FN(), b));
    TPlaylistEntry e;
    e.Title = "Live";
    EntryToID3v1(e, b);
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // appended after the APE tag
    const QByteArray after = vctest::readFile(FN());
    EXPECT_EQ(after.left(before.size()), before);
    EXPECT_EQ(after.size(), before.size() + 128);
    std::memset(&b, 0, sizeof b);
    ASSERT_TRUE(WriteID3v1Block(FN(), b)); // removing cuts only the block
    EXPECT_EQ(vctest::readFile(FN()), before);
}
