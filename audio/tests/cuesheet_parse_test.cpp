#include "audio/cuesheet_parse.h"

#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

TEST(CueSheet, ParsesTracksAndIndexPositions)
{
    const QStringList lines = {
        "PERFORMER \"Whole Album\"", "TITLE \"The Album\"", "FILE \"mix.mp3\" MP3",
        "  TRACK 01 AUDIO", "    TITLE \"Intro\"", "    PERFORMER \"DJ One\"", "    INDEX 01 00:00:00",
        "  TRACK 02 AUDIO", "    TITLE Second", "    PERFORMER \"Band \"Two\"\"", "    INDEX 00 03:28:00",
        "    INDEX 01 03:30:37",
        "  TRACK 03 AUDIO", "    title \"lower case\"", "    INDEX 01 1:2",
        "  TRACK 04 AUDIO", "    INDEX 01 xx:10:00"};
    const auto list = ParseCueSheet(lines);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Title, "Intro");
    EXPECT_EQ(list[0].Artist, "DJ One");
    EXPECT_EQ(list[0].Pos, 0);
    EXPECT_EQ(list[1].Title, "Second");
    EXPECT_EQ(list[1].Artist, "Band \"Two\"");
    EXPECT_EQ(list[1].Pos, 210493); // (30 + 3*60 + 37/75) s
    EXPECT_EQ(list[2].Title, "lower case");
    EXPECT_EQ(list[2].Artist, "Whole Album"); // the album's performer
    EXPECT_EQ(list[2].Pos, 0); // two fields: not a position
    EXPECT_EQ(list[3].Pos, 10000); // a field that is not a number counts 0
    EXPECT_EQ(list[3].Title, "The Album");
    for (const TCueData &d : list)
        EXPECT_EQ(d.File, "mix.mp3");
}

// Sheets as rippers and editors write them: one image file with an album performer,
// lower-case keywords and tabs, one file per track with gaps at the end of the previous
// file, and files named with Windows folders.
TEST(CueSheet, SheetsAsRippersWriteThem)
{
    const QStringList oneImage = {
        "REM GENRE Rock", "REM DATE 1999", "PERFORMER \"The Band\"", "TITLE \"Live\"",
        "FILE \"The Band - Live.flac\" WAVE", "  TRACK 01 AUDIO", "    TITLE \"Opening\"",
        "    INDEX 01 00:00:00", "  TRACK 02 AUDIO", "    TITLE \"Encore\"", "    PERFORMER \"Guest\"",
        "    INDEX 00 04:10:00", "    INDEX 01 04:12:00"};
    auto list = CueTracksForFile(ParseCueSheet(oneImage), "/music/The Band - Live.flac");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Artist, "The Band");
    EXPECT_EQ(list[1].Artist, "Guest");
    EXPECT_EQ(list[1].Pos, 252000);

    const QStringList lower = {"performer Someone", "file a.wav wave", "\ttrack 01 audio", "\t\ttitle \"One\"",
                               "\t\tindex\t01\t00:01:00", "Track 02 Audio", "Title Two", "Index 01 00:02:00"};
    list = ParseCueSheet(lower);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Title, "One");
    EXPECT_EQ(list[0].Pos, 1000);
    EXPECT_EQ(list[1].Title, "Two");
    EXPECT_EQ(list[1].Artist, "Someone");
    EXPECT_EQ(list[1].File, "a.wav");

    // One file per track; track 02's pre-gap sits at the end of track 01's file.
    const QStringList perTrack = {"PERFORMER \"A\"",     "FILE \"Disc 1\\01 - One.wav\" WAVE",
                                  "  TRACK 01 AUDIO",       "    TITLE \"One\"",
                                  "    INDEX 01 00:00:00",   "  TRACK 02 AUDIO",
                                  "    TITLE \"Two\"",       "    INDEX 00 03:00:00",
                                  "FILE \"Disc 1\\02 - Two.wav\" WAVE", "    INDEX 01 00:00:00",
                                  "  TRACK 03 AUDIO",       "    TITLE \"Three\"",
                                  "    INDEX 01 02:00:00"};
    const auto all = ParseCueSheet(perTrack);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].File, "Disc 1\\02 - Two.wav");
    list = CueTracksForFile(all, "/music/02 - Two.wav");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Title, "Two");
    EXPECT_EQ(list[0].Pos, 0);
    EXPECT_EQ(list[1].Title, "Three");
    EXPECT_EQ(list[1].Pos, 120000);
    // Converted since the rip: the name without extension still matches.
    EXPECT_EQ(CueTracksForFile(all, "/music/01 - One.flac").size(), 1u);
    // A file the sheet does not name gets no marks rather than another file's.
    EXPECT_TRUE(CueTracksForFile(all, "/music/other.wav").empty());
}

TEST(CueSheet, IndexFollowsThePositionAndRestartsAfterABackwardSeek)
{
    std::vector<TCueData> l(3);
    l[0].Pos = 0;
    l[1].Pos = 60000;
    l[2].Pos = 120000;
    EXPECT_EQ(FindCueIndex(l, -1, 0), -1);
    EXPECT_EQ(FindCueIndex(l, -1, 100), 0);
    EXPECT_EQ(FindCueIndex(l, 0, 130000), 2);
    // Back to 30 s: searching from entry 2 finds nothing for one tick ...
    EXPECT_EQ(FindCueIndex(l, 2, 30000), -1);
    // ... and the next tick starts from the beginning.
    EXPECT_EQ(FindCueIndex(l, -1, 30000), 0);
}

TEST(CueSheet, EncodingFollowsTheByteOrderMark)
{
    QTemporaryDir dir;
    const QString utf8 = dir.filePath("a.cue"), ansi = dir.filePath("b.cue");
    {
        QFile f(utf8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBFTRACK 01 AUDIO\r\nTITLE \"Caf\xC3\xA9\"\r\n");
    }
    {
        QFile f(ansi);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TRACK 01 AUDIO\nTITLE \"Caf\xE9 \x80\"\n");
    }
    QStringList lines;
    ASSERT_TRUE(LoadCueSheetLines(utf8, lines));
    EXPECT_EQ(ParseCueSheet(lines).at(0).Title, QString::fromUtf8("Café"));
    ASSERT_TRUE(LoadCueSheetLines(ansi, lines));
    EXPECT_EQ(ParseCueSheet(lines).at(0).Title, QString::fromUtf8("Café €"));
    // UTF-8 without a byte-order mark, as most editors now write it.
    const QString plain = dir.filePath("c.cue");
    ASSERT_TRUE(vctest::writeFile(plain, "TRACK 01 AUDIO\nTITLE \"Caf\xC3\xA9 \xE2\x82\xAC\"\n"));
    ASSERT_TRUE(LoadCueSheetLines(plain, lines));
    EXPECT_EQ(ParseCueSheet(lines).at(0).Title, QString::fromUtf8("Café €"));
    EXPECT_FALSE(LoadCueSheetLines(dir.filePath("missing.cue"), lines));
}
