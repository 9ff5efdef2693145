/*
 * Runs the lookups that sort playlist entries into file types, and the small parsers beside them,
 * against fixed inputs. The fixture builds a type table and attaches it to the test settings; the
 * lookups get no table as an argument and answer with an index into it. Expected numbers therefore
 * depend on the order in which a test adds its types. The plain tests need no table: they feed
 * teaser, voice insert, replay gain, tempo, date and minute texts to their parsers and compare the
 * fields or values.
 */
#include "playback/filetypes.h"

#include "core/datafolder.h"
#include "playback/playlistitem.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The table is attached by address. Members are destroyed in reverse order of declaration,
        // so settings goes before types and does not outlive what it points to.
        settings.Types = &types;
        types.Add(); // 0: not a type
        types.Add()->Name = QStringLiteral("Music"); // 1: the default
    }
    // The first two slots are taken in SetUp, so the first type a test adds gets index 2, the next
    // 3, and so on. Inserting a call in the middle of a test shifts the later indexes.
    TPlFileType *Add(const char *id, const char *name = "")
    {
        TPlFileType *t = types.Add();
        t->Id = QString::fromUtf8(id);
        t->Name = QString::fromUtf8(name);
        return t;
    }
    QString Path(const QString &rel) const { return dir.path() + u'/' + rel; }

    QTemporaryDir dir;
    TFileTypesArray types;
    TTestSettings settings;
};

TEST_F(FileTypes, LongestIdentifierWins)
{
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("Station jingle_long 01"), QString(), 1), 1);
    Add("jingle");
    // The identifier matches as a part of a word: "jingle" is found inside "jingle_long". Once
    // "jingle_long" is a type too, both match and the longer one wins, although it was added
    // later.
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("Station jingle_long 01"), QString(), 1), 2);
    Add("jingle_long");
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("Station jingle_long 01"), QString(), 1), 3);
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("Station JINGLE 01"), QString(), 1), 2);
    // With no match the last argument comes back unchanged, so -1 can serve as "no type".
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("Song"), QString(), -1), -1);
    // The identifier tag, when there is one, is searched instead of the title.
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("jingle_long"), QStringLiteral("ad"), 1), 1);
    Add("ad")->IdentSearch = 1; // 4: only by identifier
    // Case, the blanks around the tag and what follows its NUL do not stop the match with "ad".
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("x"), QStringLiteral(" Ad \0z"), 1), 4);
    // "road" contains "ad", but type 4 looks only at the identifier tag, which is empty here, so
    // the default 1 is returned.
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("/m/a.mp3"), QStringLiteral("road"), QString(), 1), 1);
}

TEST_F(FileTypes, FolderClaimsWholePathComponentsOnly)
{
    // This gives 2 to the type matched by title and 3 to the one matched by folder.
    Add("jingle");
    TPlFileType *folderType = Add("", "Jingles folder");
    folderType->FileTypeFolders = Path(QStringLiteral("jingles"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("jingles"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("jingles2"))));
    // Both types fit, and the folder takes precedence over the title. In "jingles2" the folder
    // path is only a text prefix, so the title decides there.
    EXPECT_EQ(GetFileTypeIndex(Path(QStringLiteral("jingles/x.mp3")), QStringLiteral("a jingle"), QString(), 1), 3);
    EXPECT_EQ(GetFileTypeIndex(Path(QStringLiteral("jingles2/x.mp3")), QStringLiteral("a jingle"), QString(), 1), 2);
    EXPECT_EQ(GetFileTypeIndex(Path(QStringLiteral("jingles2/x.mp3")), QStringLiteral("song"), QString(), 1), 1);
    // A track list whose source is the folder.
    EXPECT_EQ(GetFileTypeIndex(Path(QStringLiteral("jingles*01")), QString(), QString(), 1), 3);
    // A link inside the folder that points elsewhere is elsewhere.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("jingles2")), Path(QStringLiteral("jingles/link"))));
    EXPECT_EQ(GetFileTypeIndex(Path(QStringLiteral("jingles/link/x.mp3")), QStringLiteral("song"), QString(), 1), 1);
}

TEST_F(FileTypes, SpecialEntriesByName)
{
    Add("://", "Stream");   // 2
    Add("tts=", "Speech");  // 3
    Add(".command", "Cmd"); // 4
    Add("news", "News");    // 5
    Add("container=", "Container"); // 6
    Add("teaser=", "Teaser"); // 7
    // The address form beats the title: "news at ten" alone would give type 5. The container below
    // outranks its title "news" in the same way.
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("http://radio.example/live"), QStringLiteral("news at ten"), QString(), 1), 2);
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("TTS=Hello"), QStringLiteral("(TTS) Hello"), QString(), 1), 3);
    // Here the identifier is found at the end of the name, not at its start.
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("stop.command"), QStringLiteral("whatever"), QString(), 1), 4);
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("container=%2Fnews.mp3"), QStringLiteral("news"), QString(), 1), 6);
    EXPECT_EQ(GetFileTypeIndex(QStringLiteral("TEASER=a|b|c"), QString(), QString(), 1), 7);
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.Filename = QStringLiteral("/m/Evening News.mp3");
    // Only the file name is set in this entry, so "News" is found there, whatever its case.
    EXPECT_EQ(GetEntryFileTypeIndex(e, 1), 5);
}

TEST_F(FileTypes, MusicAndVoiceTracks)
{
    Add("song")->MusicTrack = true; // 2
    Add("vt")->VoiceTrack = true;   // 3
    // Type 1 is the default and type 2 is flagged as music, so neither counts as non-music. Index
    // 4 is past the end of the table (0 to 3) and gives false.
    EXPECT_FALSE(IsNonMusicFileType(1));
    EXPECT_FALSE(IsNonMusicFileType(2));
    EXPECT_TRUE(IsNonMusicFileType(3));
    EXPECT_FALSE(IsNonMusicFileType(4));

    TPlaylistItem item;
    item.TrackTitle = QStringLiteral("VT link 3");
    EXPECT_TRUE(IsVoiceTrackItem(QStringLiteral("/m/x.mp3"), &item));
    item.TrackTitle = QStringLiteral("a song");
    EXPECT_FALSE(IsVoiceTrackItem(QStringLiteral("/m/x.mp3"), &item));
    // The same title that matched type 3 above no longer counts once this setting is off.
    settings.MainForm = false;
    item.TrackTitle = QStringLiteral("VT link 3");
    EXPECT_FALSE(IsVoiceTrackItem(QStringLiteral("/m/x.mp3"), &item));

    // A file directly in the voice-track folder is one, whatever its type.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("vt/sub"))));
    QObject player;
    player.setProperty("VoiceTracksFolder", Path(QStringLiteral("vt/")));
    vc::SetPlayerSettingsObject(&player);
    EXPECT_TRUE(IsVoiceTrackItem(Path(QStringLiteral("vt/a.mp3")), nullptr));
    // Only files directly in the folder count, not those in a subfolder. "vt2" merely shares the
    // first letters.
    EXPECT_FALSE(IsVoiceTrackItem(Path(QStringLiteral("vt/sub/a.mp3")), nullptr));
    EXPECT_FALSE(IsVoiceTrackItem(Path(QStringLiteral("vt2/a.mp3")), nullptr));
    // The folder however it is reached: through a link, or with a dot in its path.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("vt")), Path(QStringLiteral("vtlink"))));
    EXPECT_TRUE(IsVoiceTrackItem(Path(QStringLiteral("vtlink/a.mp3")), nullptr));
    // The path is reduced before the folders are compared: "vt/sub/../a.mp3" is "vt/a.mp3".
    EXPECT_TRUE(IsVoiceTrackItem(Path(QStringLiteral("vt/sub/../a.mp3")), nullptr));
    EXPECT_FALSE(IsVoiceTrackItem(Path(QStringLiteral("vtlink/sub/a.mp3")), nullptr));
    // A voice-track folder that is not there holds nothing.
    player.setProperty("VoiceTracksFolder", Path(QStringLiteral("gone/")));
    EXPECT_FALSE(IsVoiceTrackItem(Path(QStringLiteral("gone/a.mp3")), nullptr));
    // The settings object is a local of this test, so the pointer is withdrawn before it is
    // destroyed.
    vc::SetPlayerSettingsObject(nullptr);
}

TEST(Teaser, Parse)
{
    TTeaser t;
    const QString full = QStringLiteral("TEASER=s.mp3|t.mp3|e.mp3|F|10|/music*|4|R|5000|S|1tag%201");
    ASSERT_TRUE(ParseTeaser(full, t));
    EXPECT_EQ(t.S, QStringLiteral("s.mp3"));
    EXPECT_EQ(t.E, QStringLiteral("e.mp3"));
    EXPECT_EQ(t.TrackSrcType, QStringLiteral("F"));
    EXPECT_EQ(t.TrackAhead, 10);
    EXPECT_EQ(t.TrackSrc, QStringLiteral("/music*"));
    EXPECT_EQ(t.Cnt, 4);
    EXPECT_TRUE(t.Shuffle);
    EXPECT_EQ(t.AutoHook, 5000);
    EXPECT_FALSE(t.ShuffleTransition);
    EXPECT_TRUE(t.TagsFilter);
    // The leading "1" is not part of the list, and "%20" is decoded to a blank: "1tag%201" becomes
    // "tag 1".
    EXPECT_EQ(t.TagsList, QStringLiteral("tag 1"));

    // Nine fields are enough; the tag fields may be absent.
    ASSERT_TRUE(ParseTeaser(QStringLiteral("teaser=s|t|e|P|3|x|2|S|-4000"), t));
    EXPECT_TRUE(t.ShuffleTransition);
    EXPECT_FALSE(t.Shuffle);
    EXPECT_FALSE(t.TagsFilter);
    EXPECT_EQ(t.AutoHook, -4000);
    // Three refusals: a count that is no number, eight fields instead of nine, and a malformed
    // percent escape.
    EXPECT_FALSE(ParseTeaser(QStringLiteral("teaser=s|t|e|F|x|/m|4|R|5000"), t));
    EXPECT_FALSE(ParseTeaser(QStringLiteral("teaser=s|t|e|F|1|/m|4|R"), t));
    EXPECT_FALSE(ParseTeaser(QStringLiteral("teaser=s|t|e|F|1|/m|4|R|5|S|1%zz"), t));
}

TEST(VoiceInsert, Parse)
{
    TVIParams p;
    ASSERT_TRUE(ParseVIParams(QStringLiteral("/vi|2|50"), p));
    EXPECT_EQ(p.Path, QStringLiteral("/vi"));
    EXPECT_EQ(p.Position, 2);
    EXPECT_EQ(p.Probability, 50);
    EXPECT_EQ(p.Level, 0.0);
    EXPECT_FALSE(ParseVIParams(QStringLiteral("/vi|2"), p));
    // Unreadable numbers do not fail the parse; position falls back to 0 and probability to 100.
    ASSERT_TRUE(ParseVIParams(QStringLiteral("/vi|x|y"), p));
    EXPECT_EQ(p.Position, 0);
    EXPECT_EQ(p.Probability, 100);
    ASSERT_TRUE(ParseVIParams(QStringLiteral("/vi|1|80|-2.5|1|45000.5"), p));
    EXPECT_EQ(p.Level, -2.5);
    EXPECT_TRUE(p.Expiration);
    // The expiry is a day number counted from 1899-12-30 with the time as a fraction: 45000 is
    // 2023-03-15 and .5 is noon.
    EXPECT_EQ(p.Expires, QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    ASSERT_TRUE(ParseVIParams(QStringLiteral("/vi|1|80|-2.5|1"), p)); // five fields: no expiry read
    EXPECT_FALSE(p.Expiration);
}

TEST(ReplayGain, TextsAndValues)
{
    EXPECT_DOUBLE_EQ(ParseReplayGainText(QStringLiteral("+3.20 dB")), 3.2);
    // Values are limited at the low end: -250 becomes -100.
    EXPECT_DOUBLE_EQ(ParseReplayGainText(QStringLiteral("-250 DB")), -100.0);
    EXPECT_DOUBLE_EQ(ParseReplayGainText(QStringLiteral("abc")), 0.0);
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.ReplayGain_A = QStringLiteral("-4 dB");
    double v = 0;
    ASSERT_TRUE(GetReplayGainValue(e, 1, 2, 0, v));
    // Only the A text is set, so mode 1 uses it and adds the 2: -4 + 2 = -2.
    EXPECT_DOUBLE_EQ(v, -2.0);
    e.ReplayGain_T = QStringLiteral("-6.48 dB");
    ASSERT_TRUE(GetReplayGainValue(e, 2, 0, 0, v));
    // Mode 2 takes the A value although the T value is now set as well.
    EXPECT_DOUBLE_EQ(v, -4.0);
    EXPECT_FALSE(GetReplayGainValue(e, 3, 0, 7, v));
    // When the result is false, v still receives the fallback passed in.
    EXPECT_DOUBLE_EQ(v, 7.0);
    EXPECT_FALSE(GetReplayGainValue(TPlaylistEntry::Empty(), 1, 0, 5, v));
    EXPECT_DOUBLE_EQ(v, 5.0);
}

TEST(TrackTexts, BpmMixAndRanges)
{
    // A comma or a point is accepted, and halves go to the even number: 120.5 gives 120, 121.5
    // gives 122.
    EXPECT_EQ(RoundBPMText(QStringLiteral("120,5")), QStringLiteral("120"));
    EXPECT_EQ(RoundBPMText(QStringLiteral("121.5")), QStringLiteral("122"));
    EXPECT_EQ(RoundBPMText(QStringLiteral("0")), QString());
    EXPECT_EQ(RoundBPMText(QStringLiteral("abc")), QString());

    // With an end point set, the distance to the end is added: 200000 - 190000 + 2000 = 12000.
    // With -1 the larger of the first two arguments is the result.
    EXPECT_EQ(CalcMixPoint(2000, 1500, 200000, 190000), 12000);
    EXPECT_EQ(CalcMixPoint(2000, 1500, 200000, -1), 2000);
    EXPECT_EQ(CalcMixPoint(2000, 5000, 200000, -1), 5000);
    EXPECT_EQ(SecToMs(1.2345f), 1235);

    // The year is ignored, so a range from December to February runs across the new year.
    EXPECT_TRUE(IsDayInDateRange(QStringLiteral("2024-12-01"), QStringLiteral("2024-02-28"), 1, 15));
    EXPECT_FALSE(IsDayInDateRange(QStringLiteral("2024-12-01"), QStringLiteral("2024-02-28"), 6, 15));
    EXPECT_TRUE(IsDayInDateRange(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"), 3, 31));
    EXPECT_FALSE(IsDayInDateRange(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"), 4, 1));
    // An empty bound means no limit at all: August passes despite the end in March.
    EXPECT_TRUE(IsDayInDateRange(QString(), QStringLiteral("2024-03-31"), 8, 1));

    QList<int> m;
    EXPECT_TRUE(ParseMinuteList(QStringLiteral("0, 15,30,45"), m));
    EXPECT_EQ(m, QList<int>({0, 15, 30, 45}));
    EXPECT_FALSE(ParseMinuteList(QStringLiteral("10,60"), m));
    EXPECT_FALSE(ParseMinuteList(QStringLiteral("10,x"), m));
    EXPECT_FALSE(ParseMinuteList(QString(), m));
}

TEST_F(FileTypes, MixOverlap)
{
    TPlFileType *jingle = Add("jingle");
    jingle->IsMix = true;
    jingle->Mix = 1.5f;
    TPlaylistEntry e = TPlaylistEntry::Empty();
    e.Filename = QStringLiteral("/m/x.mp3");
    e.Title = QStringLiteral("jingle 1");
    int d = 10000;
    SubtractMixOverlap(e, d); // no mix point: the type's fixed mix
    // 1.5 seconds are 1500 ms: 10000 - 1500 = 8500.
    EXPECT_EQ(d, 8500);
    e.MixPoint = 3000;
    e.CueOut = 1000; // the length cut off at the end
    d = 10000;
    SubtractMixOverlap(e, d);
    // The mix point replaces the fixed mix, less the part already cut off: 3000 - 1000 = 2000,
    // leaving 8000.
    EXPECT_EQ(d, 8000);
    e.MixStart = 2500;
    e.CueIn = 500;
    d = 10000;
    SubtractMixOverlap(e, d);
    // The start overlap counts from the cue: 2500 - 500 = 2000 more comes off, leaving 6000.
    // Without a cue the full 2500 comes off, leaving 5500.
    EXPECT_EQ(d, 6000);
    e.CueIn = -1; // not set: the track starts at 0
    d = 10000;
    SubtractMixOverlap(e, d);
    EXPECT_EQ(d, 5500);
    d = 100;
    SubtractMixOverlap(e, d);
    // The overlap exceeds the length here, and the result stops at 0 instead of going negative.
    EXPECT_EQ(d, 0);
}

} // namespace
