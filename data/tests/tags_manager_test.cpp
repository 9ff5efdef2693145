// The track record manager over real files, a real SQLite track database and the tag
// library; APE tags checked byte by byte and with mutagen.
#include "data/tags_ape.h"
#include "data/tags_id3v1.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/tags_testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The system interpreter is taken by its full path when it exists, so another python3 that comes
// earlier in PATH is used only when there is none.
QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// The APEv2 items mutagen finds, "key=value" per line; empty when mutagen is missing.
QStringList MutagenApe(const QString &AFile)
{
    // Each item becomes one line and the caller splits at line ends, so this suits only values
    // without a line break.
    static const char *script = R"PY(
import sys
from mutagen.apev2 import APEv2
t = APEv2(sys.argv[1])
for k, v in t.items():
    sys.stdout.write('%s=%s\n' % (k, str(v)))
)PY";
    QByteArray out;
    // The exit code is also non-zero when the file has no APE tag, because APEv2() raises an
    // exception then. An empty list therefore does not say which of the two happened.
    if (vctest::runProgram(Python(), {"-c", script, AFile}, &out) != 0)
        return {};
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// Reads four bytes, lowest first, as the APE header and footer store their numbers: D0 07 00 00
// gives 2000. The step through uint8_t matters where char is signed: a byte 0x80 would otherwise
// widen to 0xFFFFFF80 and set all the higher bits. APos + 3 must lie inside B.
uint32_t U32At(const QByteArray &B, qsizetype APos)
{
    return uint32_t(uint8_t(B[APos])) | uint32_t(uint8_t(B[APos + 1])) << 8 |
           uint32_t(uint8_t(B[APos + 2])) << 16 | uint32_t(uint8_t(B[APos + 3])) << 24;
}

// Common ground for the tests below. The database lives in a folder of its own, so a test can
// empty the music folder without touching it. Reported errors collect in reports and message boxes
// in boxes, and tests compare both with what they expect, often with nothing at all.
class TrackRecords : public ::testing::Test
{
protected:
    QTemporaryDir data, music;
    QStringList reports;
    tagtest::TCaughtBoxes boxes;

    // The loader, the reporter and the editor parameters are global, so they are set afresh for
    // each test. Without the last line, ApeForFlac or KeepModifiedTime set by one test would still
    // hold in the next.
    void SetUp() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        SetTrackInfoErrorReporter([this](const QString &S) { reports << S; });
        SetTagEditorParams(TTagEditorParams());
    }
    // Closes the storage before the loader, the reverse of the order in which they were set up.
    // The reporter is emptied because its lambda holds this, which dangles once the fixture is
    // destroyed.
    void TearDown() override
    {
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        SetTrackInfoErrorReporter({});
    }
    // A test calls this before it reads or saves anything; without a storage GetTrackInfo throws.
    // The database path is given for every storage type, as a copy of the information goes to the
    // database even when the tag is the main place.
    void Open(TAddInfoStorageType AStorage)
    {
        TDatabaseParams p;
        p.DBPath = data.filePath("tracks.db");
        p.UsrDir = data.path();
        InitAdditionalInfoStorage(AStorage, p);
    }
    // Makes a real audio file in the music folder, with the codec chosen by the suffix of the name
    // and AExtra added to the encoder's arguments. A failure is only recorded: the path is
    // returned all the same and the test goes on.
    QString Make(const QString &AName, const QStringList &AExtra = {})
    {
        const QString f = music.filePath(AName);
        const QString ext = QFileInfo(f).suffix();
        EXPECT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor(ext) + AExtra)) << AName.toStdString();
        return f;
    }
    // Values that are easy to lose on the way: a negative level with a fraction, a tab inside
    // TagsList, the second custom field, and a CueIn of -1, which is also what an absent position
    // reads as. Title and the other basic tags stay empty.
    static TPlaylistEntry Info()
    {
        TPlaylistEntry t;
        t.Rating = 3;
        t.CueIn = -1;
        t.CueOut = 61000;
        t.Intro = 5000;
        t.Level = -3.5;
        t.TagsList = "rock\tslow";
        t.VcField[1] = "second";
        t.DisableSong = true;
        t.PlayCount = 12;
        return t;
    }
};

TEST_F(TrackRecords, ApeLayoutBeforeID3v1AndForeignKeysKept)
{
    Open(TAddInfoStorageType::aiAPE);
    // ffmpeg closes the file with an ID3v1 block here, so the APE tag has to go between the audio
    // and that block.
    const QString f = Make("a.mp3", {"-write_id3v1", "1", "-metadata", "title=v1title"});
    const QByteArray before = vctest::readFile(f);
    ASSERT_EQ(before.right(128).left(3), "TAG");
    // Another program's tag, with its own key and a rating written in lower case.
    TApeTag foreign;
    foreign.SetText("Title", "Foreign");
    foreign.SetText("rating", "1");
    ASSERT_TRUE(WriteApeTag(f, foreign));
    // The inode is taken after the foreign tag is written, so that the comparison further down
    // covers SaveTrackInfo alone.
    struct stat st0;
    stat(QFile::encodeName(f).constData(), &st0);

    // If numbers were formatted with the default locale, the level would be stored as "-3,5"; the
    // check of PlaybackLevel below would catch it.
    QLocale::setDefault(QLocale(QLocale::German)); // a comma locale
    TPlaylistEntry t = Info();
    // The result is a set of bits: 1 for the tags, 2 for the additional information. Here only the
    // second is asked for.
    EXPECT_TRUE(TagManager().SaveTrackInfo(f, -1, t, sfInfoOnly) & 2);
    // The default locale belongs to the whole process, so it has to be put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());

    const QByteArray after = vctest::readFile(f);
    const qsizetype audio = before.size() - 128;
    EXPECT_EQ(after.left(audio), before.left(audio)); // audio untouched
    EXPECT_EQ(after.right(128), before.right(128));   // ID3v1 block still last
    // The footer is 32 bytes long and ends where the 128-byte ID3v1 block begins.
    const qsizetype footer = after.size() - 128 - 32;
    ASSERT_EQ(after.mid(footer, 8), "APETAGEX");
    // Offset 8 holds the tag version; 2000 stands for APEv2.
    EXPECT_EQ(U32At(after, footer + 8), 2000u);
    // Bit 31 says that the tag has a header. The header's own flags add bit 29, which marks it as
    // the header, and that makes 0xA0000000.
    EXPECT_EQ(U32At(after, footer + 20), 0x80000000u);
    // The size field counts the items and the footer but not the header, hence the second 32. With
    // 100 bytes of items and the footer at 1132 the field is 132, and 1132 + 32 - 132 - 32 = 1000
    // is where the header starts.
    const qsizetype header = footer + 32 - qsizetype(U32At(after, footer + 12)) - 32;
    ASSERT_EQ(header, audio);
    EXPECT_EQ(after.mid(header, 8), "APETAGEX");
    EXPECT_EQ(U32At(after, header + 20), 0xA0000000u);
    // The last 8 bytes of the header are reserved and have to be zero.
    EXPECT_EQ(after.mid(header + 24, 8), QByteArray(8, '\0'));
    // The file was replaced by a complete copy, not changed in place.
    struct stat st1;
    stat(QFile::encodeName(f).constData(), &st1);
    EXPECT_NE(st0.st_ino, st1.st_ino);

    TApeTag tag;
    ASSERT_TRUE(ReadApeTag(f, tag));
    QStringList keys;
    for (const TApeItem &i : tag.Items) {
        keys << i.Key;
        // Flags of 0 mean a UTF-8 text item that may be changed.
        EXPECT_EQ(i.Flags, 0u);
    }
    // The filter drops BPM from the expected list, so 19 keys remain. The foreign "rating" must
    // not stay beside the new "Rating": the key appears once, in the manager's spelling, while the
    // foreign Title keeps its place in front.
    EXPECT_EQ(keys, QStringList({"Title", "Rating", "BPM", "Gender", "PlayCount", "Intro", "Outro", "CueIn", "CueOut",
                                 "FadeIn", "FadeOut", "MixPoint", "HookIn", "HookOut", "VoiceIns", "MixStart",
                                 "PlaybackLevel", "DisableSong", "TagsList", "VcField2"})
                        .filter(QRegularExpression("^(?!BPM$).*")));
    EXPECT_EQ(tag.Text("Title"), "Foreign");
    EXPECT_EQ(tag.Text("Rating"), "3");
    // A position of -1 is written out as it is and not left away like an empty text.
    EXPECT_EQ(tag.Text("CueIn"), "-1");
    EXPECT_EQ(tag.Text("PlaybackLevel"), "-3.5");
    EXPECT_FALSE(tag.Has("Language")); // empty: not written

    const QStringList m = MutagenApe(f);
    // Without mutagen these checks are skipped; the byte checks above hold on their own.
    if (!m.isEmpty()) {
        EXPECT_TRUE(m.contains("Title=Foreign"));
        EXPECT_TRUE(m.contains("CueIn=-1"));
        EXPECT_TRUE(m.contains("TagsList=rock\tslow"));
    }
    EXPECT_EQ(tagtest::ProbeTags(f).value("title"), "v1title"); // still a good MP3

    TPlaylistEntry r;
    // A fresh entry, so whatever it holds below was read back from the file.
    const TTagEditResult res = GetTrackInfo(f, r, rfAddInfo, nullptr);
    EXPECT_TRUE(res.testFlag(TTagEditResultItem::trAdd));
    EXPECT_EQ(r.Rating, 3);
    EXPECT_EQ(r.CueIn, -1);
    EXPECT_EQ(r.CueOut, 61000);
    EXPECT_DOUBLE_EQ(r.Level, -3.5);
    EXPECT_EQ(r.TagsList, "rock\tslow");
    EXPECT_EQ(r.VcField[1], "second");
    EXPECT_TRUE(r.DisableSong);
    EXPECT_EQ(r.PlayCount, 12);
    EXPECT_EQ(r.MixPoint, -1);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

TEST_F(TrackRecords, ItemsReadWithTheirDefaults)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("d.mp3");
    TApeTag tag;
    // Each item is put in by hand to show how odd values are taken: any text but "1" is false, a
    // rating that is no number becomes 0, and a position that is absent, like Intro, reads as -1.
    tag.SetText("DisableSong", "true");
    tag.SetText("Rating", "x");
    // Another program's key: its text goes into ReplayGain_T unchanged, unit included, and does
    // not alter Level.
    tag.SetText("REPLAYGAIN_TRACK_GAIN", "-6.1 dB");
    ASSERT_TRUE(WriteApeTag(f, tag));
    TPlaylistEntry r;
    GetTrackInfo(f, r, rfAddInfo, nullptr);
    EXPECT_FALSE(r.DisableSong); // only "1" is true
    EXPECT_EQ(r.Rating, 0);
    EXPECT_EQ(r.Intro, -1);
    EXPECT_EQ(r.ReplayGain_T, "-6.1 dB");
    EXPECT_DOUBLE_EQ(r.Level, 0);
}

TEST_F(TrackRecords, WavInformationGoesToTheHiddenSideFile)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("Song.wav");
    const QByteArray before = vctest::readFile(f);
    ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
    EXPECT_EQ(vctest::readFile(f), before); // audio and RIFF chunks untouched
    // The side file's name is a dot, the full file name and the suffix. Since the track's
    // extension stays in it, Song.wav and Song.flac in one folder do not share a side file.
    const QString side = music.filePath(".Song.wav.vellacastinfo");
    EXPECT_EQ(GetInfoStreamName(f), side);
    const QByteArray s = vctest::readFile(side);
    // The side file is a bare APE tag: the header is its first bytes and the footer its last 32.
    ASSERT_TRUE(s.startsWith("APETAGEX"));
    EXPECT_EQ(s.right(32).left(8), "APETAGEX");
    TPlaylistEntry r;
    GetTrackInfo(f, r, rfAddInfo, nullptr);
    EXPECT_EQ(r.CueOut, 61000);
}

TEST_F(TrackRecords, FlacTagMovesIntoTheSideFile)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("m.flac");
    TApeTag inFile;
    inFile.SetText("CueOut", "7000");
    inFile.SetText("OtherProgram", "kept");
    // Puts the tag straight into the FLAC file, past the manager, which would have chosen the side
    // file.
    ASSERT_TRUE(WriteApeTag(f, inFile));
    TPlaylistEntry r;
    // Reading alone moves the tag: no save is called in this test. A caller of GetTrackInfo must
    // therefore expect the track file to be rewritten and a new file to appear beside it.
    EXPECT_TRUE(GetTrackInfo(f, r, rfAddInfo, nullptr).testFlag(TTagEditResultItem::trAdd));
    EXPECT_EQ(r.CueOut, 7000);
    TApeTag side, flac;
    ASSERT_TRUE(ReadApeTag(music.filePath(".m.flac.vellacastinfo"), side));
    EXPECT_EQ(side.Text("CueOut"), "7000");
    // The whole tag moves, including items the manager does not know.
    EXPECT_EQ(side.Text("OtherProgram"), "kept");
    TApeLayout layout;
    // ReadApeTag also returns true for a file without a tag, so its result cannot tell the two
    // apart; layout.Present does.
    ASSERT_TRUE(ReadApeTag(f, flac, nullptr, false, &layout));
    EXPECT_FALSE(layout.Present);
    EXPECT_FALSE(vctest::readFile(f).contains("APETAGEX"));

    // With ApeForFlac the information stays inside the FLAC file.
    TTagEditorParams p;
    p.ApeForFlac = true;
    SetTagEditorParams(p);
    // The choice depends on the parameters at the time of the call: the same FLAC file now answers
    // with its own name.
    EXPECT_EQ(GetInfoStreamName(f), f);
}

TEST_F(TrackRecords, AFooterWithManyItemsIsStillATag)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("many.mp3");
    TApeTag big;
    // 600 items is far more than the manager writes itself. If the reader took such a count for
    // damage, it would miss the tag and the next save would append a second one.
    for (int i = 0; i < 600; ++i)
        big.SetText(QStringLiteral("Other%1").arg(i), "v");
    ASSERT_TRUE(WriteApeTag(f, big));
    ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
    const QByteArray after = vctest::readFile(f);
    EXPECT_EQ(after.count("APETAGEX"), 2); // one header, one footer: no second tag
    TApeTag tag;
    ASSERT_TRUE(ReadApeTag(f, tag));
    // The last of the 600 items is checked, so a list cut short on the way would show.
    EXPECT_EQ(tag.Text("Other599"), "v");
    EXPECT_EQ(tag.Text("CueOut"), "61000");
}

TEST_F(TrackRecords, AnUnreadableTagIsNeverRewrittenAndEveryFailureIsReported)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("bad.mp3");
    TApeTag tag;
    tag.SetText("Keep", "me");
    // The writer accepts this key although the reader refuses it, which makes a tag that is well
    // formed at both ends but cannot be read in full.
    tag.SetText(QString(600, 'K'), "long key"); // reading stops at a key over 512 bytes
    ASSERT_TRUE(WriteApeTag(f, tag));
    const QByteArray before = vctest::readFile(f);
    // Saved twice, because one failure must not silence the report of the next.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2); // not stored in the tag
    EXPECT_EQ(vctest::readFile(f), before);
    ASSERT_EQ(reports.size(), 2); // every failure, not only the first
    EXPECT_TRUE(reports[0].startsWith("Unable to store additional track information. Error: "));
    EXPECT_TRUE(reports[0].endsWith(" File name: " + f));
    // The flag stays set after the failures; it marks the error beside the reports and does not
    // replace them.
    EXPECT_TRUE(TagManager().FAddInfoErrorFlag);
    // The database copy is still made.
    TPlaylistEntry r;
    // rfAddInfoFromDB asks for the database copy. Without it the answer would have to come from
    // the tag, which cannot be read here.
    GetTrackInfo(f, r, rfAddInfo | rfAddInfoFromDB, nullptr);
    EXPECT_EQ(r.CueOut, 61000);
}

TEST_F(TrackRecords, SideFilesBesideTheTrackAndInASubfolder)
{
    for (auto storage : {TAddInfoStorageType::aiFile, TAddInfoStorageType::aiFileSubdir}) {
        // Each round opens its own storage and closes it again at the end of the loop body, so the
        // two types are never open together.
        Open(storage);
        const QString f = Make("Song.mp3");
        ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
        const QString side = storage == TAddInfoStorageType::aiFile ? music.filePath("Song.mp3.vcdata")
                                                                    : music.filePath(".vcdata/Song.mp3.vcdata");
        EXPECT_EQ(GetSideFileName(f, storage), side);
        const QByteArray s = vctest::readFile(side);
        ASSERT_TRUE(s.startsWith("APETAGEX")) << side.toStdString();
        EXPECT_EQ(s.right(32).left(8), "APETAGEX");
        EXPECT_EQ(s.count("APETAGEX"), 2); // nothing but one tag
        TApeTag tag;
        ASSERT_TRUE(ReadApeTag(side, tag));
        // BASEFN holds the name of the track in lower case, so "Song.mp3" is stored as "song.mp3".
        EXPECT_EQ(tag.Text("BASEFN"), "song.mp3");
        // With these storage types the track itself gets no tag at all.
        EXPECT_FALSE(vctest::readFile(f).contains("APETAGEX"));
        TPlaylistEntry r;
        GetTrackInfo(f, r, rfAddInfo, nullptr);
        EXPECT_EQ(r.CueOut, 61000);
        // Deleting the information removes the side file.
        TagManager().SaveTrackInfo(f, -1, r, sfDeleteInfo);
        EXPECT_FALSE(QFile::exists(side));
        // TearDown calls this once more after the last round, so it has to bear a call with
        // nothing open.
        DoneAdditionalInfoStorage();
        // Clears the track and the .vcdata folder so that the second round starts empty. The
        // folder is then made again under the same path, because music still points to it.
        QDir(music.path()).removeRecursively();
        QDir().mkpath(music.path());
    }
}

TEST_F(TrackRecords, DeletingApeInformationKeepsOtherItems)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("del.mp3");
    TApeTag tag;
    tag.SetText("Title", "theirs");
    // TrackLen counts as one of the manager's own keys: Info() does not set it, yet it is gone
    // after the delete, and only the foreign Title is left.
    tag.SetText("TrackLen", "123");
    ASSERT_TRUE(WriteApeTag(f, tag));
    ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
    // Deleting is reported with the same bit as saving: 2, and nothing for the tags.
    EXPECT_EQ(TagManager().SaveTrackInfo(f, -1, Info(), sfDeleteInfo), 2);
    ASSERT_TRUE(ReadApeTag(f, tag));
    ASSERT_EQ(tag.Items.size(), 1);
    EXPECT_EQ(tag.Text("Title"), "theirs");
}

TEST_F(TrackRecords, TagsAndTheTagCache)
{
    Open(TAddInfoStorageType::aiSQLite);
    const QString f = Make("c.ogg");
    TPlaylistEntry t;
    t.Title = "First";
    // The blanks around the text are there for the check of trimming below.
    t.Comment = "  spaced  ";
    t.Artist = "Artist";
    t.Year = "1990";
    t.Rating = 4;
    ASSERT_TRUE(SaveTrackInfo(f, t, sfTagsAndInfo));
    TPlaylistEntry r;
    TTagEditResult res = GetTrackInfo(f, r, rfAddInfo, nullptr);
    EXPECT_TRUE(res.testFlag(TTagEditResultItem::trTag));
    EXPECT_TRUE(res.testFlag(TTagEditResultItem::trAdd));
    EXPECT_EQ(r.Title, "First");
    EXPECT_EQ(r.Rating, 4);
    // The entry now has its row in the database; -1 would mean that it has none.
    EXPECT_GE(r.TrackId, 0);
    QBuffer art0;
    // The stream has to be open for writing before the call, and passing it makes the read go to
    // the file and not to the cache.
    art0.open(QIODevice::ReadWrite);
    GetTrackInfo(f, r, 0, &art0);
    EXPECT_EQ(r.Comment, "spaced"); // texts read from the file are trimmed

    // Change the file behind the cache's back (same modification time): a read without an
    // artwork stream answers from the cache, one with a stream reads the file.
    const QDateTime mtime = QFileInfo(f).lastModified();
    // The tagger writes straight to the file, so the manager and its cache learn nothing of the
    // change.
    TTagLibTagger w;
    w.FTitle = "Second";
    ASSERT_TRUE(w.SaveToFile(f));
    {
        // setFileTime works only on an open file. The braces close it again before the next read.
        QFile ff(f);
        ASSERT_TRUE(ff.open(QIODevice::ReadWrite));
        ff.setFileTime(mtime, QFileDevice::FileModificationTime);
    }
    GetTrackInfo(f, r, 0, nullptr);
    EXPECT_EQ(r.Title, "First");
    QBuffer art;
    art.open(QIODevice::ReadWrite);
    GetTrackInfo(f, r, 0, &art);
    EXPECT_EQ(r.Title, "Second");
}

TEST_F(TrackRecords, AYearThatIsNotANumberIsReportedAndLeftAlone)
{
    Open(TAddInfoStorageType::aiSQLite);
    const QString f = Make("y.mp3");
    TPlaylistEntry t;
    t.Title = "T";
    t.Year = "2010";
    ASSERT_TRUE(SaveTrackInfo(f, t, sfTags));
    // The save still counts as done: a bad year costs only the year and not the other tags.
    t.Year = "twenty";
    ASSERT_TRUE(SaveTrackInfo(f, t, sfTags));
    // One report in all, so the first save with "2010" gave none.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], "The year \"twenty\" is not a number; the year in " + f + " was left unchanged.");
    TPlaylistEntry r;
    QBuffer art; // past the cache
    art.open(QIODevice::ReadWrite);
    GetTrackInfo(f, r, 0, &art);
    EXPECT_EQ(r.Year, "2010");
}

TEST_F(TrackRecords, SaveFailuresWithMessageBoxes)
{
    Open(TAddInfoStorageType::aiSQLite);
    // Two different failures: an extension for which no tags can be saved, and a folder named like
    // an MP3, which passes the check of the type but cannot be opened as a file.
    const QString other = music.filePath("notes.xyz");
    const QString broken = music.filePath("broken.mp3");
    vctest::writeFile(other, "x");
    QDir().mkpath(broken); // no file the tag library can open
    // sfReportErrors turns the failure into a message box. The result is 0 in both cases, as
    // neither bit was earned.
    EXPECT_EQ(TagManager().SaveTrackInfo(other, -1, TPlaylistEntry(), sfTags | sfReportErrors), 0);
    EXPECT_EQ(TagManager().SaveTrackInfo(broken, -1, TPlaylistEntry(), sfTags | sfReportErrors), 0);
    // The texts are compared letter for letter and in the order of the two calls, so a changed
    // message has to be changed here too.
    EXPECT_EQ(boxes.Boxes(), QStringList({"Error: Saving tags for this type of file is not supported.",
                                          "Error: An error occured while saving tag information."}));
}

TEST_F(TrackRecords, KeepModifiedTime)
{
    Open(TAddInfoStorageType::aiAPE);
    TTagEditorParams p;
    p.KeepModifiedTime = true;
    SetTagEditorParams(p);
    const QString f = Make("k.mp3");
    // Ten days back, so that the time of a fresh write can not be mistaken for the old one.
    const QDateTime old = QDateTime::currentDateTime().addDays(-10);
    {
        QFile ff(f);
        ASSERT_TRUE(ff.open(QIODevice::ReadWrite));
        ff.setFileTime(old, QFileDevice::FileModificationTime);
    }
    TPlaylistEntry t = Info();
    t.Title = "new";
    // 3 is 1 for the tags plus 2 for the information. Both are written into this one file, so the
    // old time has to be put back after the last of the writes.
    EXPECT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTagsAndInfo), 3);
    // Compared in whole seconds, since a file system may keep less of the fraction than QDateTime
    // holds.
    EXPECT_EQ(QFileInfo(f).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}

TEST_F(TrackRecords, LineInputsKeepAnID3v1Block)
{
    Open(TAddInfoStorageType::aiSQLite);
    const QString entry = music.filePath("line2.in");
    TPlaylistEntry r;
    EXPECT_FALSE(GetTrackInfo(entry, r, 0, nullptr).testFlag(TTagEditResultItem::trTag)); // no pseudo file
    // An empty file counts as present but has no block yet, so there is still no tag to read.
    vctest::writeFile(entry, "");
    EXPECT_FALSE(GetTrackInfo(entry, r, 0, nullptr).testFlag(TTagEditResultItem::trTag));
    TPlaylistEntry t;
    t.Title = "Studio 2";
    t.Genre = "Speech";
    // Both parts are asked for, but only the tag bit comes back.
    EXPECT_EQ(TagManager().SaveTrackInfo(entry, -1, t, sfTagsAndInfo), 1); // no information for inputs
    // The file was empty, so its size is that of the one ID3v1 block and nothing was added to it
    // for the information.
    EXPECT_EQ(QFileInfo(entry).size(), 128);
    QBuffer art;
    art.open(QIODevice::ReadWrite);
    EXPECT_TRUE(GetTrackInfo(entry, r, rfAddInfo, &art).testFlag(TTagEditResultItem::trTag));
    EXPECT_EQ(r.Title, "Studio 2");
    EXPECT_EQ(r.Genre, "Speech");
}

TEST_F(TrackRecords, SpecialEntriesMissingFilesAndNoStorage)
{
    Open(TAddInfoStorageType::aiSQLite);
    TPlaylistEntry r;
    // An old value in the entry, to show that the call clears what it was given even when it finds
    // nothing to read.
    r.Title = "old";
    // An address is no file: the result is empty, and Filename is the one thing filled in.
    EXPECT_EQ(GetTrackInfo("http://radio.example/stream", r, 0, nullptr), TTagEditResult());
    EXPECT_EQ(r.Filename, "http://radio.example/stream");
    EXPECT_EQ(r.Title, "");
    const QString missing = music.filePath("gone.mp3");
    EXPECT_EQ(GetTrackInfo(missing, r, rfAddInfo, nullptr), TTagEditResult());
    EXPECT_EQ(r.TrackId, -1); // no database row was made
    // From here on there is no storage. TearDown repeats the call, which must then do nothing.
    DoneAdditionalInfoStorage();
    // Written out and not as EXPECT_THROW because the message is checked too. FAIL() leaves the
    // test at once when nothing was thrown.
    try {
        GetTrackInfo(missing, r, 0, nullptr);
        FAIL();
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), "AdditionalInfoStorage is not set.");
    }
    // The other entry points refuse in the same way, even with no flags set.
    EXPECT_THROW(SaveTrackInfo(missing, r, 0), Exception);
    EXPECT_THROW(GetTrackAudioInfoText(missing), Exception);
}

TEST_F(TrackRecords, M4aKeepsItsApeTagThroughTagWrites)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("x.m4a");
    // The first save appends the APE tag to the file. The second then has to write the MP4 atoms
    // with that tag lying behind them, and must not lose it.
    ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
    TPlaylistEntry t = Info();
    t.Title = "MP4 title";
    ASSERT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTagsAndInfo), 3);
    TPlaylistEntry r;
    QBuffer art;
    art.open(QIODevice::ReadWrite);
    GetTrackInfo(f, r, rfAddInfo, &art);
    EXPECT_EQ(r.Title, "MP4 title");
    EXPECT_EQ(r.CueOut, 61000);
    // Looks at the file through a separate probe, so the title is known to be in the MP4 tags and
    // not only in what the manager reads back.
    EXPECT_EQ(tagtest::ProbeTags(f).value("title"), "MP4 title");
    EXPECT_EQ(vctest::readFile(f).count("APETAGEX"), 2);
}

// The information tag appended to a WMA (and an ID3v1 block after it) lies outside the ASF
// objects: the tags are written again and again; a WMA cut short gets neither.
TEST_F(TrackRecords, WmaTagsAreWrittenAgainAfterTheInformationIsStored)
{
    Open(TAddInfoStorageType::aiAPE);
    // Three states of the file: as encoded, with an ID3v1 block at the end, and cut to two thirds
    // of its length so that it stops in the middle.
    const struct
    {
        const char *Name;
        bool ID3v1, Cut;
    } cases[] = {{"plain.wma", false, false}, {"v1.wma", true, false}, {"cut.wma", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        reports.clear();
        const QString f = Make(QString::fromLatin1(c.Name));
        QByteArray made = vctest::readFile(f);
        // The block is put together by hand: 3 bytes "TAG", the title filled with zeros to 30, and
        // 95 more zeros make 128.
        if (c.ID3v1)
            made += QByteArray("TAG") + QByteArray("v1 title").leftJustified(30, '\0') + QByteArray(95, '\0');
        if (c.Cut)
            made.truncate(made.size() * 2 / 3);
        ASSERT_TRUE(vctest::writeFile(f, made));
        TPlaylistEntry t = Info();
        t.Title = "First";
        if (c.Cut) {
            // Neither bit is set when both parts are asked for, nor when the information alone is,
            // and the bytes stay as they were after both attempts.
            EXPECT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTagsAndInfo), 0);
            EXPECT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfInfoOnly), 0);
            EXPECT_EQ(vctest::readFile(f), made);
            EXPECT_TRUE(reports.join('\n').contains("cannot be read in full")) << reports.join('\n').toStdString();
            // The rest of the loop body is about files that can be written.
            continue;
        }
        // Starts the chain: this save adds the APE tag, the second has to find and replace it
        // while writing new tags, and the third writes tags alone and must leave the information
        // be.
        ASSERT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTagsAndInfo), 3) << reports.join('\n').toStdString();
        t.Title = "Second";
        t.Rating = 4;
        ASSERT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTagsAndInfo), 3) << reports.join('\n').toStdString();
        t.Title = "Third";
        ASSERT_EQ(TagManager().SaveTrackInfo(f, -1, t, sfTags), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
        EXPECT_EQ(tagtest::ProbeTags(f).value("title"), "Third");
        TApeTag tag;
        ASSERT_TRUE(ReadApeTag(f, tag));
        // The rating of the second save, which the tag-only third save has kept.
        EXPECT_EQ(tag.Text("Rating"), "4");
        const QByteArray bytes = vctest::readFile(f);
        EXPECT_EQ(bytes.count("APETAGEX"), 2); // one tag, header and footer
        // Checked in both directions: the block is still last where there was one, and none has
        // appeared where there was none.
        EXPECT_EQ(bytes.right(128).startsWith("TAGv1 title"), c.ID3v1);
    }
}

TEST(ApeTagFile, ReadOnlyFilesAndTheWmaPadding)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("ro.mp3");
    ASSERT_TRUE(vctest::writeFile(f, QByteArray(200, 'a')));
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    TApeTag tag;
    tag.SetText("Rating", "2");
    ASSERT_TRUE(WriteApeTag(f, tag)); // the read-only mark is taken off first
    EXPECT_TRUE(QFile::permissions(f) & QFileDevice::WriteOwner);
    TApeTag back;
    ASSERT_TRUE(ReadApeTag(f, back));
    EXPECT_EQ(back.Text("rating"), "2"); // keys match in any case

    // A WMA file that ends in a zero byte gets one byte 0x1E before the tag, once.
    const QString w = dir.filePath("x.wma");
    // The 8 letters and the zero make 9 bytes; 0x1E is the tenth, so the tag begins at offset 10.
    ASSERT_TRUE(vctest::writeFile(w, QByteArray("wma data") + QByteArray(1, '\0')));
    ASSERT_TRUE(WriteApeTag(w, tag));
    // At the second write the byte in front of the tag is 0x1E and no longer zero, so no other one
    // is added.
    ASSERT_TRUE(WriteApeTag(w, tag));
    const QByteArray b = vctest::readFile(w);
    EXPECT_EQ(b.left(10), QByteArray("wma data") + QByteArray(1, '\0') + "\x1e");
    EXPECT_EQ(b.mid(10, 8), "APETAGEX");
    // Removing every item removes the tag, and the file is as it was.
    ASSERT_TRUE(WriteApeTag(w, TApeTag()));
    // The byte 0x1E stays behind when the tag goes: 10 bytes are left, one more than before the
    // first write.
    EXPECT_EQ(vctest::readFile(w), QByteArray("wma data") + QByteArray(1, '\0') + "\x1e");
}

// What the reader makes of a key, the writer writes so that it reads back the same, or
// refuses to write at all.
TEST(ApeTagFile, KeysReadAsWrittenOrRefused)
{
    QTemporaryDir dir;
    // Blanks around a key are dropped on reading, but a key of nothing but blanks is kept as it
    // is, since dropping them would leave an empty key.
    const struct
    {
        const char *Written;
        const char *Read;
    } read[] = {{"   ", "   "}, {" ", " "}, {" Title ", "Title"}, {"Title", "Title"}};
    for (const auto &c : read) {
        SCOPED_TRACE(c.Written);
        const QString f = dir.filePath("k.mp3");
        TApeTag raw;
        // The item goes straight into the list, so that the key enters the tag exactly as spelled
        // here.
        raw.Items.append({QString::fromLatin1(c.Written), "value", 0});
        // Rendered and written by hand, past WriteApeTag, to get the raw key into the file just as
        // another program might have left it.
        ASSERT_TRUE(vctest::writeFile(f, QByteArray(100, 'a') + RenderApeTag(raw)));
        TApeTag tag;
        ASSERT_TRUE(ReadApeTag(f, tag));
        ASSERT_EQ(tag.Items.size(), 1);
        EXPECT_EQ(tag.Items[0].Key, QString::fromLatin1(c.Read));
        // One more item, so that the tag really changes while the odd key has to come through the
        // rewrite.
        tag.SetText("Rating", "3");
        QString error;
        ASSERT_TRUE(WriteApeTag(f, tag, &error)) << error.toStdString();
        TApeTag back;
        ASSERT_TRUE(ReadApeTag(f, back, &error)) << error.toStdString();
        ASSERT_EQ(back.Items.size(), 2);
        EXPECT_EQ(back.Items[0].Key, QString::fromLatin1(c.Read));
        EXPECT_EQ(back.Items[0].Value, "value");
        EXPECT_EQ(back.Text("Rating"), "3");
    }
    // In the file a zero byte ends the key. "a", zero, "b" would read back as the key "a" with a
    // value that begins with "b", so such a key is refused like the empty one.
    const QString keys[] = {QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString &k : keys) {
        const QString f = dir.filePath("r.mp3");
        ASSERT_TRUE(vctest::writeFile(f, QByteArray(100, 'a')));
        TApeTag tag;
        tag.Items.append({k, "value", 0});
        QString error;
        EXPECT_FALSE(WriteApeTag(f, tag, &error));
        EXPECT_EQ(error, "APE tag item without a valid key.");
        // The refusal comes before anything is written: the 100 bytes are still all there is.
        EXPECT_EQ(vctest::readFile(f), QByteArray(100, 'a'));
    }
}

// Adds to the fixture a way to ask which picture in the folder is chosen for a track. A test still
// has to call Open first.
class FolderArtwork : public TrackRecords
{
protected:
    // Empties the folder, makes one track and the named files, and returns the picture
    // GetTrackInfo puts into the stream. Each file holds its own name as its content, so the
    // returned bytes say which one won; an empty result means that none did.
    QByteArray Pick(const QStringList &AFiles, const QString &ANoCover = {})
    {
        QDir(music.path()).removeRecursively();
        QDir().mkpath(music.path());
        const QString track = Make("Track.mp3");
        for (const QString &n : AFiles)
            vctest::writeFile(music.filePath(n), n.toUtf8());
        TTagEditorParams p;
        p.ReadCoverFromFolder = true;
        // ANoCover names the picture used when the folder offers none; left out, there is no such
        // fallback.
        p.NoCoverFN = ANoCover;
        SetTagEditorParams(p);
        TPlaylistEntry r;
        QBuffer art;
        art.open(QIODevice::ReadWrite);
        GetTrackInfo(track, r, 0, &art);
        return art.data();
    }
};

TEST_F(FolderArtwork, Ranking)
{
    Open(TAddInfoStorageType::aiSQLite);
    // The temporary folder gets a new name on each run, so the case that needs a file named like
    // the folder has to ask for it.
    const QString folderName = QFileInfo(music.path()).fileName();
    struct
    {
        QStringList files;
        QByteArray chosen;
    } cases[] = {
        {{"cover.jpg", "folder.jpg"}, "folder.jpg"},
        {{"Cover.JPG"}, ""},                             // "cover" counts case
        {{"my cover.PNG"}, "my cover.PNG"},              // the extension does not
        {{"front.jpeg", "cover", "cover.jp", "cover.gifx"}, ""}, // exactly .jpg .png .gif
        {{"a front.gif", "b cover.jpg"}, "a front.gif"}, // the first in name order
        {{"folder.jpg", "AlbumArtSmall.jpg", "zz cover.png"}, "AlbumArtSmall.jpg"},
        {{"albumartsmall.jpg", "track.JPG"}, "track.JPG"}, // the track's own name beats all
        {{folderName, "folder.jpg"}, folderName.toUtf8()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Pick(c.files), c.chosen) << c.files.join(',').toStdString();

    // A folder of its own, because Pick empties the music folder before it reads and would delete
    // the fallback picture.
    QTemporaryDir other;
    const QString nocover = other.filePath("nocover.png");
    vctest::writeFile(nocover, "NOCOVER");
    // "Cover.JPG" alone is the case above that finds nothing, so the fallback has to step in.
    EXPECT_EQ(Pick({"Cover.JPG"}, nocover), "NOCOVER");
}

} // namespace

namespace {

// APE tags as other programs leave them, made by mutagen on an MP3: "artist52" a 131-byte
// tag (its header's "TAG" lies 128 bytes before the end), "lyrics" a tag before a
// Lyrics3v2 block and an ID3v1 block, "count" a footer that announces one item more than
// the tag holds.
bool MakeForeignApe(const QString &AFile, const QString &AMode)
{
    // In "lyrics" the block ends with its length in six digits and the mark LYRICS200, and the
    // ID3v1 block follows. In "count" the item count, at offset 16, goes up from 17 to 18 in
    // footer and header alike; four bytes replace four, so no offset moves.
    static const char *script = R"PY(
import sys, struct
from mutagen.apev2 import APEv2
fn, mode = sys.argv[1], sys.argv[2]
t = APEv2()
if mode == 'artist52':
    t['Artist'] = 'A' * 52
else:
    t['REPLAYGAIN_TRACK_GAIN'] = '-6.20 dB'
    t['REPLAYGAIN_ALBUM_GAIN'] = '-5.10 dB'
    for i in range(15):
        t['Other%d' % i] = 'value %d' % i
t.save(fn)
data = open(fn, 'rb').read()
if mode == 'lyrics':
    body = b'LYRICSBEGIN' + b'IND00002' + b'11' + b'LYR00005' + b'hello'
    data += body + b'%06d' % len(body) + b'LYRICS200'
    data += b'TAG' + b'v1 title'.ljust(30, b'\0') + b'\0' * 94 + b'\xff'
elif mode == 'count':
    for at in (data.rfind(b'APETAGEX'), data.find(b'APETAGEX')):
        n = struct.unpack_from('<I', data, at + 16)[0]
        data = data[:at + 16] + struct.pack('<I', n + 1) + data[at + 20:]
open(fn, 'wb').write(data)
)PY";
    return vctest::runProgram(Python(), {"-c", script, AFile, AMode}) == 0;
}

} // namespace

// Tags of other programs are found where they are and replaced there, with every item.
TEST_F(TrackRecords, ForeignApeLayoutsAreReadAndReplacedInPlace)
{
    Open(TAddInfoStorageType::aiAPE);
    const struct
    {
        const char *Mode;
        int Items;       // what mutagen sees before
        // For "lyrics" the Lyrics3v2 body takes 11 + 10 + 13 = 34 bytes, its length and end mark 6
        // + 9 = 15, and the ID3v1 block 128: 177 bytes in all that must stay behind the tag.
        int TailBytes;   // what stays after the tag
    } cases[] = {{"artist52", 1, 0}, {"lyrics", 17, 34 + 15 + 128}, {"count", 17, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode);
        const QString f = Make(QStringLiteral("%1.mp3").arg(c.Mode));
        // Read before the foreign tag is added, so its length is also the offset at which that tag
        // has to start.
        const QByteArray audio = vctest::readFile(f);
        ASSERT_TRUE(MakeForeignApe(f, c.Mode));
        const QByteArray before = vctest::readFile(f);
        const QStringList mBefore = MutagenApe(f);
        if (std::string(c.Mode) != "count") { // mutagen itself trusts the count
            ASSERT_EQ(mBefore.size(), c.Items);
        }

        TApeTag tag;
        TApeLayout layout;
        ASSERT_TRUE(ReadApeTag(f, tag, nullptr, false, &layout));
        // For "count" this is still 17, the number of items really there, although the tag
        // announces 18.
        EXPECT_EQ(tag.Items.size(), c.Items);
        EXPECT_EQ(layout.TagStart, audio.size());
        // The tail starts where the tag ends. Without anything behind the tag it is the end of the
        // file.
        EXPECT_EQ(layout.TailStart, before.size() - c.TailBytes);

        ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, Info(), sfInfoOnly) & 2);
        const QByteArray after = vctest::readFile(f);
        EXPECT_EQ(after.left(audio.size()), audio);                    // audio as it was
        EXPECT_EQ(after.right(c.TailBytes), before.right(c.TailBytes)); // Lyrics3v2, ID3v1 still last
        EXPECT_EQ(after.count("APETAGEX"), 2);                         // one tag, not a second
        const QStringList m = MutagenApe(f);
        // Each foreign item has to come through the save with its value unchanged, as seen by
        // mutagen and not by the code that wrote it.
        for (const TApeItem &i : tag.Items)
            EXPECT_TRUE(m.contains(i.Key + '=' + QString::fromUtf8(i.Value))) << i.Key.toStdString();
        EXPECT_TRUE(m.contains("CueOut=61000"));
        TApeTag again;
        ASSERT_TRUE(ReadApeTag(f, again));
        // Both readers find the same number of items, so the count in the new tag is right even
        // where the old one was not.
        EXPECT_EQ(again.Items.size(), m.size());
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    }
}

namespace {

// Tags as other programs leave them, made with mutagen (and a few bytes set by hand where
// a program wrote what TagLib cannot read): "id3keep" an MP3 whose ID3v2.3 tag holds a
// rating, a private frame and ReplayGain beside the basic frames; "id3bad" the same with an
// empty rating frame TagLib stops at; "wavbad" a WAV with an ID3 chunk and then a chunk
// with a bad name; "flacshort" a FLAC whose comment block holds a field without a name,
// "oggshort" an Ogg Vorbis file whose comment packet does; "m4adup" an M4A with a second
// album atom;
// "m4afree" an M4A with freeform atoms (text, binary, another program's).
bool MakeForeignTags(const QString &AFile, const QString &AMode)
{
    // Sizes and counts around a damaged spot are put right, so that the spot itself is the one
    // thing wrong: "wavbad" corrects the RIFF size, "flacshort" and "oggshort" raise the field
    // count by one for a field without "=", and "m4adup" makes each of the four parent atoms
    // longer by the length of the copy. For the two ID3 modes ffmpeg's own tag is cut off first;
    // the new one has its size in 7-bit bytes and its frame sizes in plain ones, as ID3v2.3 wants.
    static const char *script = R"PY(
import sys, struct
fn, mode = sys.argv[1], sys.argv[2]
def syncsafe(n): return bytes([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f])
if mode in ('id3bad', 'id3keep'):
    from mutagen.id3 import ID3, TIT2, TALB, TCON, TRCK, TCOM, POPM, TXXX, PRIV
    data = open(fn, 'rb').read()
    if data.startswith(b'ID3'):
        data = data[10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]):]
    def frame(fid, body): return fid + struct.pack('>I', len(body)) + b'\0\0' + body
    frames = frame(b'TIT2', b'\0Old title')
    if mode == 'id3bad':
        frames += frame(b'POPM', b'')  # an empty rating frame
    frames += frame(b'POPM', b'Windows Media Player 9 Series\0\xc4' + bytes(4))
    frames += frame(b'TALB', b'\0Old album') + frame(b'TCON', b'\0Jazz') + frame(b'TRCK', b'\x003/12')
    frames += frame(b'TCOM', b'\0Someone') + frame(b'PRIV', b'WM/MediaClassPrimaryID\0' + bytes(16))
    frames += frame(b'TXXX', b'\0REPLAYGAIN_TRACK_GAIN\0-6.20 dB')
    frames += bytes(64)
    open(fn, 'wb').write(b'ID3\x03\0\0' + syncsafe(len(frames)) + frames + data)
elif mode == 'wavbad':
    from mutagen.wave import WAVE
    w = WAVE(fn); w.add_tags()
    from mutagen.id3 import TIT2, TALB
    w.tags.add(TIT2(encoding=3, text='Old title')); w.tags.add(TALB(encoding=3, text='Old album')); w.save()
    data = open(fn, 'rb').read()
    data += b'\x01\x02ab' + struct.pack('<I', 2) + b'zz'
    data = data[:4] + struct.pack('<I', len(data) - 8) + data[8:]
    open(fn, 'wb').write(data)
elif mode == 'flacshort':
    from mutagen.flac import FLAC
    f = FLAC(fn)
    f['TITLE'] = 'Old title'; f['ALBUM'] = 'Old album'; f['GENRE'] = 'Jazz'; f['TRACKNUMBER'] = '3'
    f.save()
    data = bytearray(open(fn, 'rb').read())
    pos = 4
    while True:
        hdr = data[pos]; ln = int.from_bytes(data[pos+1:pos+4], 'big')
        if hdr & 0x7f == 4:
            body = bytes(data[pos+4:pos+4+ln])
            vlen = struct.unpack_from('<I', body, 0)[0]
            at = 4 + vlen
            count = struct.unpack_from('<I', body, at)[0]
            fields = body[at+4:]
            first_len = struct.unpack_from('<I', fields, 0)[0]
            bad = b'SHORTFIELD'
            fields = fields[:4+first_len] + struct.pack('<I', len(bad)) + bad + fields[4+first_len:]
            body = body[:at] + struct.pack('<I', count + 1) + fields
            data[pos+1:pos+4] = len(body).to_bytes(3, 'big')
            data[pos+4:pos+4+ln] = body
            break
        if hdr & 0x80: break
        pos += 4 + ln
    open(fn, 'wb').write(bytes(data))
elif mode == 'oggshort':
    from mutagen.oggvorbis import OggVorbis
    from mutagen.ogg import OggPage
    f = OggVorbis(fn)
    f['TITLE'] = 'Old title'; f['ALBUM'] = 'Old album'; f['GENRE'] = 'Jazz'
    f.save()
    with open(fn, 'rb+') as fo:
        page = OggPage(fo)
        while not page.packets[0].startswith(b'\x03vorbis'):
            page = OggPage(fo)
        old = [page]
        while not (old[-1].complete or len(old[-1].packets) > 1):
            page = OggPage(fo)
            if page.serial == old[0].serial:
                old.append(page)
        packets = OggPage.to_packets(old, strict=False)
        body = packets[0][7:]
        at = 4 + struct.unpack_from('<I', body, 0)[0]
        count = struct.unpack_from('<I', body, at)[0]
        bad = b'SHORTFIELD'
        body = body[:at] + struct.pack('<I', count + 1) + struct.pack('<I', len(bad)) + bad + body[at + 4:]
        packets[0] = b'\x03vorbis' + body
        OggPage.replace(fo, old, OggPage._from_packets_try_preserve(packets, old))
elif mode == 'm4adup':
    from mutagen.mp4 import MP4
    m = MP4(fn)
    m['\xa9nam'] = 'Old title'; m['\xa9alb'] = 'Old album'
    m.save()
    data = bytearray(open(fn, 'rb').read())
    def child(start, end, name):
        pos = start
        while pos + 8 <= end:
            size = struct.unpack_from('>I', data, pos)[0]
            if data[pos+4:pos+8] == name:
                return pos, size
            pos += size
    parents = []
    start, end = 0, len(data)
    for name in (b'moov', b'udta', b'meta', b'ilst'):
        pos, size = child(start, end, name)
        parents.append(pos)
        start, end = pos + 8 + (4 if name == b'meta' else 0), pos + size
    pos, size = child(start, end, b'\xa9alb')
    dup = bytes(data[pos:pos+size]).replace(b'Old album', b'2nd album')
    data[end:end] = dup
    for p in parents:
        struct.pack_into('>I', data, p, struct.unpack_from('>I', data, p)[0] + len(dup))
    open(fn, 'wb').write(bytes(data))
elif mode == 'm4afree':
    from mutagen.mp4 import MP4, MP4FreeForm, AtomDataType
    m = MP4(fn)
    m['\xa9nam'] = 'Old title'; m['\xa9alb'] = 'Old album'; m['trkn'] = [(3, 12)]
    m['----:com.apple.iTunes:MY_TEXT'] = [MP4FreeForm(b'custom text', AtomDataType.UTF8)]
    m['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(b'\x00\x01binary\xff', AtomDataType.IMPLICIT)]
    m['----:org.example:Other'] = [MP4FreeForm(b'other mean', AtomDataType.UTF8)]
    m['----:com.apple.iTunes:iTunNORM'] = [MP4FreeForm(b' 0000 0001', AtomDataType.UTF8)]
    m['----:com.apple.iTunes:TWO'] = [MP4FreeForm(b'one', AtomDataType.UTF8), MP4FreeForm(b'two', AtomDataType.UTF8)]
    m['----:com.apple.iTunes:JPEGISH'] = [MP4FreeForm(b'\xff\xd8', AtomDataType.JPEG)]
    m['----:com.apple.iTunes:INT'] = [MP4FreeForm(b'\x00\x05', AtomDataType.INTEGER)]
    m['\xa9grp'] = ['grouping']
    m['rtng'] = [1]
    m['tmpo'] = [120]
    m['cpil'] = True
    m.save()
)PY";
    return vctest::runProgram(Python(), {"-c", script, AFile, AMode}) == 0;
}

// Every tag item mutagen finds, one line each.
QStringList MutagenItems(const QString &AFile)
{
    // Sorted by key, so the lines do not depend on the order in the file. For binary MP4 values
    // the data type is printed with the bytes: an atom rewritten with another type gives another
    // line and shows up as lost.
    static const char *script = R"PY(
import sys, mutagen
f = mutagen.File(sys.argv[1])
t = f.tags
out = []
if t is not None:
    for k in sorted(t.keys()):
        v = t[k]
        if hasattr(v, 'pprint'):
            out.append(v.pprint())
        elif isinstance(v, list):
            out.append('%s=%r' % (k, [(bytes(x), getattr(x, 'dataformat', None)) if isinstance(x, bytes) else x for x in v]))
        else:
            out.append('%s=%r' % (k, v))
sys.stdout.write('\n'.join(out))

)PY";
    QByteArray out;
    // A line of its own and not an empty list, so that a failure can not pass for a file without
    // tags.
    if (vctest::runProgram(Python(), {"-c", script, AFile}, &out) != 0)
        return {"mutagen failed"};
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// The audio stream's packets as ffmpeg copies them out, as an MD5 text.
QByteArray AudioMD5(const QString &AFile)
{
    QByteArray out;
    // Packets are copied and not decoded, so the sum changes with any byte of the audio data but
    // not with the tags. The exit code is not looked at: a failed run leaves the text empty, which
    // the caller checks before it compares.
    vctest::runProgram("ffmpeg", {"-v", "error", "-i", AFile, "-map", "0:a", "-c", "copy", "-f", "md5", "-"}, &out);
    return out.trimmed();
}

} // namespace

// A tag write changes what it was asked to and nothing else: every other frame, field and
// atom stays; a file whose tags TagLib cannot read in full is not written at all.
TEST_F(TrackRecords, TagWritesKeepEverythingTheyDoNotChange)
{
    Open(TAddInfoStorageType::aiSQLite);
    // Written says whether TagLib can read the tags in full. Where it is false the title lines
    // stay empty, since the loop never gets to them.
    const struct
    {
        const char *Mode, *Ext;
        bool Written;
        const char *OldTitle, *NewTitle; // mutagen's lines
    } cases[] = {
        {"id3keep", "mp3", true, "TIT2=Old title", "TIT2=New title"},
        {"id3bad", "mp3", false, "", ""},
        {"wavbad", "wav", false, "", ""},
        {"flacshort", "flac", false, "", ""},
        {"oggshort", "ogg", false, "", ""},
        {"m4adup", "m4a", false, "", ""},
        {"m4afree", "m4a", true, "\u00a9nam=['Old title']", "\u00a9nam=['New title']"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode);
        reports.clear();
        const QString f = Make(QStringLiteral("%1.%2").arg(c.Mode, c.Ext));
        ASSERT_TRUE(MakeForeignTags(f, c.Mode));
        const QByteArray bytes = vctest::readFile(f);
        const QStringList before = MutagenItems(f);
        const QByteArray audio = AudioMD5(f);
        ASSERT_FALSE(audio.isEmpty());

        TPlaylistEntry t;
        // The entry is filled from the file first and then given a new title, so the save asks for
        // one change and carries the other tags as they were read.
        GetTrackInfo(f, t, 0, nullptr);
        // The title can be read even from the damaged files; only writing is refused.
        EXPECT_EQ(t.Title, "Old title");
        t.Title = "New title";
        // Tags only, without sfReportErrors: the failures below arrive through the reporter.
        const int saved = TagManager().SaveTrackInfo(f, -1, t, sfTags);
        const QStringList after = MutagenItems(f);
        EXPECT_EQ(AudioMD5(f), audio);
        if (!c.Written) {
            EXPECT_EQ(saved & 1, 0);
            // The whole file is compared and not just the audio sum, so even a rewrite with the
            // same tags would be noticed.
            EXPECT_EQ(vctest::readFile(f), bytes); // the file as it was
            EXPECT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports.join('\n').contains("cannot be read in full")) << reports.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(saved & 1, 1);
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
        // Each line from before must be there again unchanged, except the title that was replaced.
        // Items that come out in a different form count as lost too.
        for (const QString &line : before) {
            if (line != QString::fromUtf8(c.OldTitle)) {
                EXPECT_TRUE(after.contains(line)) << "lost: " << line.toStdString();
            }
        }
        EXPECT_TRUE(after.contains(QString::fromUtf8(c.NewTitle))) << after.join('\n').toStdString();
    }
}

namespace {

// An ID3v2 tag that says it runs past the file's end would take in an APE tag appended
// after it: the information is not stored there, and the file stays as it was.
TEST_F(TrackRecords, NoInformationAfterAnID3v2TagLongerThanTheFile)
{
    Open(TAddInfoStorageType::aiAPE);
    const QString f = Make("long.mp3");
    const QByteArray made = vctest::readFile(f);
    // The cases change the size and flags of the tag ffmpeg writes, so the file has to begin with
    // one.
    ASSERT_TRUE(made.startsWith("ID3"));
    // The limit is the end of the file: a tag that ends exactly there (0) is accepted, one byte
    // more is not. Flag 0x10 says that a 10-byte footer follows, which has to be counted as well.
    const struct
    {
        qint64 Beyond; // the stated end of the ID3v2 tag past the file's end
        uint8_t Flags;
        bool Stored;
    } cases[] = {{1, 0, false}, {300, 0, false}, {0x0FFFFFFF, 0, false}, {5, 0x10, false}, {-10, 0x10, true}, {0, 0, true}, {-500, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Beyond);
        // Each round starts from the file as first made, so nothing stored by an earlier one is
        // left.
        QByteArray b = made;
        // Works back from the wanted end to the size field, which leaves out the 10-byte header
        // and the footer. For a file of 5000 bytes, Beyond 5 and flag 0x10 it is 5000 + 5 - 10 -
        // 10 = 4985, and 10 + 4985 + 10 ends at 5005.
        const qint64 body = b.size() + c.Beyond - 10 - ((c.Flags & 0x10) ? 10 : 0);
        // The field has room for 28 bits, so 0x0FFFFFFF is the largest size it can state.
        const qint64 claim = std::min<qint64>(body, 0x0FFFFFFF);
        b[5] = char(c.Flags);
        // The size is stored high byte first with 7 bits in each byte: 4985 = 38 * 128 + 121
        // becomes 00 00 26 79.
        for (int i = 0; i < 4; ++i)
            b[6 + i] = char((claim >> (7 * (3 - i))) & 0x7F);
        ASSERT_TRUE(vctest::writeFile(f, b));
        reports.clear();
        TPlaylistEntry t = Info();
        TagManager().SaveTrackInfo(f, -1, t, sfInfoOnly);
        TApeTag tag;
        // This succeeds in the refused cases too, where the file has no APE tag.
        ASSERT_TRUE(ReadApeTag(f, tag));
        if (c.Stored) {
            EXPECT_EQ(tag.Text("Rating"), "3");
            EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
        } else {
            // Refused means untouched: the bytes are the ones written at the start of the round,
            // and the reason is reported once.
            EXPECT_EQ(vctest::readFile(f), b);
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].contains("The ID3v2 tag of " + f + " is longer than the file.")) << reports[0].toStdString();
        }
    }
}

} // namespace
