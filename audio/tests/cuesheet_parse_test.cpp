#include "audio/cuesheet_parse.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

TEST(CueSheet, ParsesTracksAndIndexPositions)
{
    const QStringList lines = {
        "PERFORMER \"Whole Album\"", "TITLE \"Ignored\"", "FILE \"mix.mp3\" MP3",
        "  TRACK 01 AUDIO", "    TITLE \"Intro\"", "    PERFORMER \"DJ One\"", "    INDEX 01 00:00:00",
        "  TRACK 02 AUDIO", "    TITLE Second", "    PERFORMER \"Band \"Two\"\"", "    INDEX 00 03:28:00",
        "    INDEX 01 03:30:37",
        "  TRACK 03 AUDIO", "    title \"lower case is not a title\"", "    INDEX 01 1:2",
        "  TRACK 04 AUDIO", "    INDEX 01 xx:10:00"};
    const auto list = ParseCueSheet(lines);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Title, "Intro");
    EXPECT_EQ(list[0].Artist, "DJ One");
    EXPECT_EQ(list[0].Pos, 0);
    EXPECT_EQ(list[1].Title, "Second");
    EXPECT_EQ(list[1].Artist, "Band \"Two\"");
    EXPECT_EQ(list[1].Pos, 210493); // (30 + 3*60 + 37/75) s
    EXPECT_EQ(list[2].Title, "");
    EXPECT_EQ(list[2].Pos, 0); // two fields: not a position
    EXPECT_EQ(list[3].Pos, 10000); // a field that is not a number counts 0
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
    EXPECT_FALSE(LoadCueSheetLines(dir.filePath("missing.cue"), lines));
}
