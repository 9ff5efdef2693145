/*
 * Writes playlists and raw bytes into a temporary folder, loads them through the M3U reader and
 * compares the entries, result codes and saved bytes. Saving goes the other way, from a playlist
 * or a list of write entries to text and then to a file, and several tests read the result back to
 * prove that nothing was lost. Two pieces of state reach beyond a single call: a path whose load
 * failed is refused for saving until it loads again, and the UTF-8 default stays on until it is
 * switched off. Tests that change shared settings put them back. The last tests cover folder
 * listing, entry kinds and file extensions.
 */
#include "playback/m3u.h"

#include "core/entrykinds.h"
#include "core/sysutils.h"
#include "playback/containers.h"
#include "playback/playlist.h"
#include "playback/playlistfile.h"
#include "playback/reporting.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class M3UFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Message boxes are collected in boxes and answered with OK, so a test can check their
        // text and none waits for a user.
        previousPresenter = vc::SetMessageBoxPresenter([this](const QString &text, const QString &, int) {
            boxes << text;
            return IDOK;
        });
    }
    // The presenter holds a pointer to this fixture, so the previous one must be back in place
    // before the fixture is destroyed.
    void TearDown() override { vc::SetMessageBoxPresenter(previousPresenter); }

    QString Path(const QString &rel) const { return dir.path() + u'/' + rel; }
    void Write(const QString &rel, const QByteArray &bytes) { ASSERT_TRUE(vctest::writeFile(Path(rel), bytes)); }
    // Reduces entries to their file names, so that count, order and names are compared in one
    // expectation.
    QStringList Names(const TPlaylistEntryArr &entries) const
    {
        QStringList r;
        for (const TPlaylistEntry &e : entries)
            r << e.Filename;
        return r;
    }

    QTemporaryDir dir;
    QStringList boxes;
    vc::TMessageBoxPresenter previousPresenter;
};

// ---- round trips ----------------------------------------------------------------------------

TEST_F(M3UFiles, SpecialEntriesSurviveARoundTrip)
{
    // One name of each kind that a list can hold. Several contain characters with a meaning of
    // their own in a list or an entry, such as "#", "|", "*", a comma or a blank, and must come
    // back letter for letter.
    const QStringList names = {
        QStringLiteral("/music/Artist - Song.mp3"),
        QStringLiteral("/music/Ünïcødé – 曲.flac"),
        QStringLiteral("pause #30"),
        QStringLiteral("tts=Hello, world"),
        QStringLiteral("teaser=/j/s.mp3|/j/t.mp3|/j/e.mp3|F|10|/music*|4|R|5000|S|1tag%201"),
        MakeContainerText({QStringLiteral("/music/a b.mp3"), QStringLiteral("/music/y|z.mp3")}),
        QStringLiteral("fadeout 3000.command"),
        QStringLiteral("/music/rock*05"),
        QStringLiteral("library:Rock*02|Preset"),
        QStringLiteral("http://radio.example:8000/live My Radio"),
        QStringLiteral("saytime=1"),
        QStringLiteral("dtmf=123"),
        QStringLiteral("beep.1000#5"),
        QStringLiteral("Morning news.comment"),
        QStringLiteral("Hour 9.hourmarker"),
    };
    // The loop covers both extensions because the encoding is chosen by extension and content.
    for (const QString &file : {QStringLiteral("list.m3u8"), QStringLiteral("list.m3u")}) {
        TPlaylist pl;
        TPlaylistAddParams p;
        for (const QString &n : names)
            pl.AddTrack(n, p);
        // Not a whole number of seconds on purpose: "#EXTINF:" gets 215, so the half second is
        // lost and 215000 is read back.
        pl.GetPlaylistItem(0)->T.Duration = 215500;
        pl.GetPlaylistItem(0)->TrackTitle = QStringLiteral("Artist - Song");
        ASSERT_TRUE(SavePlaylistFile(pl, Path(file), {})) << file.toStdString();

        TPlaylistEntryArr read;
        ASSERT_EQ(LoadM3UFile(Path(file), read), M3U_OK) << file.toStdString();
        EXPECT_EQ(Names(read), names) << file.toStdString();
        EXPECT_EQ(read[0].Duration, 215000);
        EXPECT_EQ(read[0].Title, QStringLiteral("Artist - Song"));
        EXPECT_EQ(read[2].Title, QStringLiteral("pause #30")); // a pause's title is its text
        EXPECT_EQ(read[9].Title, QString());                  // a stream's title is empty
    }
    // "曲" has no byte in the ANSI code page: the ".m3u" file is UTF-8 with a BOM.
    EXPECT_TRUE(vctest::readFile(Path(QStringLiteral("list.m3u"))).startsWith("\xEF\xBB\xBF#EXTM3U\r\n"));
}

TEST_F(M3UFiles, AnsiWhenEveryCharacterFits)
{
    // The entry holds the path, the length in seconds and the title.
    QList<TM3UWriteEntry> e{{QStringLiteral("/music/Café – €.mp3"), 61, QStringLiteral("Café")}};
    ASSERT_TRUE(vc::SaveM3UFile(Path(QStringLiteral("a.m3u")), MakeM3UText(e, Path(QStringLiteral("a.m3u")), false), false));
    const QByteArray bytes = vctest::readFile(Path(QStringLiteral("a.m3u")));
    // The bytes are Windows-1252: é is E9, the en dash 96 and the euro sign 80. There is no mark
    // in front, so the reader has to recognise the encoding from the content.
    EXPECT_EQ(bytes, QByteArray("#EXTM3U\r\n#EXTINF:61,Caf\xE9\r\n/music/Caf\xE9 \x96 \x80.mp3\r\n"));
    TPlaylistEntryArr read;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("a.m3u")), read), M3U_OK);
    EXPECT_EQ(read[0].Filename, QStringLiteral("/music/Café – €.mp3"));
    EXPECT_EQ(read[0].Duration, 61000);
    // Forced UTF-8, or any other extension: UTF-8 with a BOM.
    EXPECT_TRUE(vc::EncodeM3UText(QStringLiteral("a.m3u"), QStringLiteral("x"), true).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(vc::EncodeM3UText(QStringLiteral("a.txt"), QStringLiteral("x"), false).startsWith("\xEF\xBB\xBF"));
}

TEST_F(M3UFiles, TimedPausesAndInputsAreResolvedLikeFiles)
{
    Write(QStringLiteral("a.m3u8"), "#EXTM3U\npause 5\nline.in\n");
    TPlaylistEntryArr read;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("a.m3u8")), read), M3U_OK);
    // Without the "#", "pause 5" is treated as a relative file name and gets the folder of the
    // list in front, as does "line.in".
    EXPECT_EQ(Names(read), QStringList({Path(QStringLiteral("pause 5")), Path(QStringLiteral("line.in"))}));
    // The kind is still recognised behind the folder: 5 minutes are 5 * 60 * 1000 = 300000 ms.
    EXPECT_EQ(GetPauseDuration(read[0].Filename), 300000);
    EXPECT_TRUE(IsLineInEntry(read[1].Filename));
}

// ---- damaged files -----------------------------------------------------------------------------

TEST_F(M3UFiles, UndecodableFileIsAnErrorAndNeverSavedOver)
{
    // C3 announces a two-byte UTF-8 character, but 28 is "(" and cannot continue it. The valid
    // entry before the bad line must not be delivered either: a partial list, once saved, would
    // lose the rest.
    const QByteArray damaged = "#EXTM3U\r\n#EXTINF:10,Ok\r\n/music/ok.mp3\r\n/music/bad\xC3\x28name.mp3\r\n";
    Write(QStringLiteral("damaged.m3u8"), damaged);
    // Filled beforehand to show that a failed load leaves the caller's list as it was.
    TPlaylistEntryArr entries{TPlaylistEntry::Empty()};
    entries[0].Filename = QStringLiteral("untouched");
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("damaged.m3u8")), entries), M3U_DECODE_ERROR);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Filename, QStringLiteral("untouched"));
    EXPECT_EQ(vc::M3UErrorText(M3U_DECODE_ERROR, QStringLiteral("x.m3u8")),
              QStringLiteral("The playlist \"x.m3u8\" is not valid text in its encoding."));

    // The playlist that asked for it stays empty and reports -1 ...
    TPlaylist pl;
    TPlaylistAddParams p;
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("damaged.m3u8")), p), -1);
    EXPECT_EQ(pl.Count(), 0);
    // ... and saving it back does not replace the file.
    boxes.clear();
    // The playlist is empty now, so writing it would wipe out the user's list. The save is refused
    // because the last load of this path failed, not because of anything in the playlist itself.
    EXPECT_FALSE(SavePlaylistFile(pl, Path(QStringLiteral("damaged.m3u8")), psSaveState));
    EXPECT_EQ(vctest::readFile(Path(QStringLiteral("damaged.m3u8"))), damaged);
    // The refusal comes before the state file is written as well, so no half of the pair is left
    // behind.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("damaged.m3u8.state"))));
    // The box list was emptied just before the save, so this one message belongs to the save.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error saving playlist [EStreamError] The playlist")));

    // Once the file is mended and read, it may be saved again.
    Write(QStringLiteral("damaged.m3u8"), "#EXTM3U\r\n/music/ok.mp3\r\n");
    // A successful read lifts the refusal for this path; mending the file on disk is followed by a
    // load before the save is tried.
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("damaged.m3u8")), p), 1);
    EXPECT_TRUE(SavePlaylistFile(pl, Path(QStringLiteral("damaged.m3u8")), {}));
}

// Bytes of another kind of file named like a playlist are no list of junk entries: refused,
// and never saved back over. A DOS end-of-file mark is still text.
TEST_F(M3UFiles, BinaryDataIsNotAPlaylist)
{
    const QByteArray random = vctest::pseudoRandomBytes(2048, 99);
    // Each case names the file, its content and the expected result. The wave header is given with
    // its length of 24, because it contains zero bytes and would otherwise end at the first of
    // them.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        int Result;
    } cases[] = {
        {"random.m3u", random, M3U_NOT_TEXT},
        {"random.m3u8", random, M3U_NOT_TEXT}, // not UTF-8 either
        {"wave.m3u", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24) + QByteArray(64, '\0'),
         M3U_NOT_TEXT},
        {"dos.m3u", "#EXTM3U\r\n/music/a.mp3\r\n\x1a", M3U_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString fn = Path(QLatin1String(c.Name));
        Write(QLatin1String(c.Name), c.Bytes);
        TPlaylistEntryArr e;
        EXPECT_EQ(LoadM3UFile(fn, e), c.Result);
        // What follows holds for refused files only: the message, the -1 from the playlist, and a
        // save that leaves the bytes alone.
        if (c.Result == M3U_OK)
            continue;
        EXPECT_EQ(vc::M3UErrorText(c.Result, fn),
                  QStringLiteral("The file \"%1\" is not a playlist: it holds no text, perhaps another kind of file.").arg(fn));
        TPlaylist pl;
        TPlaylistAddParams p;
        EXPECT_EQ(pl.InsertTracks(fn, p), -1);
        EXPECT_FALSE(SavePlaylistFile(pl, fn, psSaveState));
        EXPECT_EQ(vctest::readFile(fn), c.Bytes);
    }
}

TEST_F(M3UFiles, TruncatedUtf16IsAnError)
{
    // After the little-endian mark come five whole units, "/a.mp", and then the single byte "3",
    // which is half a unit.
    Write(QStringLiteral("u16.m3u"), QByteArray("\xFF\xFE", 2) + QByteArray("/\0a\0.\0m\0p\0", 10) + "3");
    TPlaylistEntryArr entries;
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("u16.m3u")), entries), M3U_DECODE_ERROR);
}

TEST_F(M3UFiles, SizeLimit)
{
    QByteArray big = "#EXTM3U\r\n/a.mp3\r\n";
    // Padded with line ends to exactly the limit, which is still accepted. The blank lines add no
    // entries, so the count stays 1; one more byte makes the file too large.
    big += QByteArray(MaxPlaylistFileSize - big.size(), '\n');
    Write(QStringLiteral("big.m3u"), big);
    TPlaylistEntryArr entries;
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("big.m3u")), entries), M3U_OK);
    EXPECT_EQ(entries.size(), 1);
    Write(QStringLiteral("big.m3u"), big + '\n');
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("big.m3u")), entries), M3U_TOO_LARGE);
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("missing.m3u")), entries), M3U_NOT_FOUND);
    // A file that does not exist is not a failed load, while the oversized one is. The difference
    // matters for saving, since a failed path is refused.
    EXPECT_FALSE(vc::IsPlaylistLoadFailed(Path(QStringLiteral("missing.m3u"))));
    EXPECT_TRUE(vc::IsPlaylistLoadFailed(Path(QStringLiteral("big.m3u"))));
}

// ---- encodings ---------------------------------------------------------------------------------

TEST_F(M3UFiles, EncodingOnReading)
{
    // Four encodings of the same path: UTF-8 without a mark, UTF-8 with one, ANSI, and big-endian
    // UTF-16 after its mark.
    Write(QStringLiteral("nobom.m3u8"), "/music/Caf\xC3\xA9.mp3\n");
    Write(QStringLiteral("bom.m3u"), "\xEF\xBB\xBF/music/Caf\xC3\xA9.mp3\n");
    Write(QStringLiteral("ansi.m3u"), "/music/Caf\xE9.mp3\n");
    QByteArray u16 = "\xFE\xFF";
    // Big-endian order puts the high byte first: é (U+00E9) becomes 00 E9.
    for (QChar c : QStringLiteral("/music/Café.mp3")) {
        u16 += char(c.unicode() >> 8);
        u16 += char(c.unicode() & 0xFF);
    }
    Write(QStringLiteral("u16be.m3u"), u16);
    for (const char *f : {"nobom.m3u8", "bom.m3u", "ansi.m3u", "u16be.m3u"}) {
        TPlaylistEntryArr e;
        ASSERT_EQ(LoadM3UFile(Path(QLatin1String(f)), e), M3U_OK) << f;
        ASSERT_EQ(e.size(), 1) << f;
        EXPECT_EQ(e[0].Filename, QStringLiteral("/music/Café.mp3")) << f;
    }
    // The UTF-8 default still reads an older ANSI ".m3u".
    EnableM3UUtf8Default();
    TPlaylistEntryArr e;
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("ansi.m3u")), e), M3U_OK);
    EXPECT_EQ(e[0].Filename, QStringLiteral("/music/Café.mp3"));
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("bom.m3u")), e), M3U_OK);
    EXPECT_EQ(e[0].Filename, QStringLiteral("/music/Café.mp3"));
    // The default is not tied to this fixture or to a reader object, so it would otherwise carry
    // over into later tests in the same process.
    DisableM3UUtf8Default();
}

// ---- parsing -------------------------------------------------------------------------------------

TEST_F(M3UFiles, ExtInfLines)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists"))));
    // Mixes good and damaged lines: a relative path with backslashes, a length that is no number,
    // an "#EXTINF:" without a comma, a second header in the middle, and paths with no "#EXTINF:"
    // at all.
    Write(QStringLiteral("lists/a.m3u"),
          "#EXTM3U\r\n#EXTINF:215,Artist - Song\r\nmusic\\song.mp3\r\n#EXTINF:abc,Title\r\n/b.mp3\r\n"
          "#EXTINF:215\r\n/c.mp3\r\n#EXTM3U\r\n\\music\\d.mp3\r\n/x.mp3\r\nx\r\n");
    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("lists/a.m3u")), e), M3U_OK);
    ASSERT_EQ(e.size(), 6);
    EXPECT_EQ(e[0].Title, QStringLiteral("Artist - Song"));
    EXPECT_EQ(e[0].Artist, QString());
    EXPECT_EQ(e[0].Duration, 215000);
    // Backslashes become slashes and the path is joined to the folder of the list, not to the
    // working folder.
    EXPECT_EQ(e[0].Filename, Path(QStringLiteral("lists/music/song.mp3")));
    EXPECT_EQ(e[0].TrackId, -1);
    // An unreadable length counts as 0 and does not cost the entry its title.
    EXPECT_EQ(e[1].Duration, 0);
    EXPECT_EQ(e[1].Title, QStringLiteral("Title"));
    // With no comma there is nothing to split, so the whole text "215" is taken as the title and
    // the length stays 0.
    EXPECT_EQ(e[2].Title, QStringLiteral("215"));
    EXPECT_EQ(e[2].Duration, 0);
    EXPECT_EQ(e[3].Filename, QStringLiteral("/music/d.mp3"));
    EXPECT_EQ(e[3].Title, QString());
    // Without "#EXTINF:" the title stays empty and the file name without its extension goes into
    // Artist.
    EXPECT_EQ(e[3].Artist, QStringLiteral("d"));
    EXPECT_EQ(e[4].Filename, QStringLiteral("/x.mp3"));
    EXPECT_EQ(e[5].Filename, QStringLiteral("x")); // one character stays as it is
}

TEST_F(M3UFiles, PlaylistTextIsNotResolved)
{
    TPlaylistEntryArr e;
    // Bare text has no folder of its own, so the relative path stays as written.
    ASSERT_EQ(LoadM3U(QStringLiteral("#EXTM3U\nmusic/a.mp3\nstop.command\n"), e, true), M3U_OK);
    EXPECT_EQ(Names(e), QStringList({QStringLiteral("music/a.mp3"), QStringLiteral("stop.command")}));
}

TEST_F(M3UFiles, Duration)
{
    Write(QStringLiteral("d.m3u"), "#EXTM3U\n#EXTINF:100,a\n/a.mp3\n#EXTINF:20,b\n#EXTINF:5,not counted\n");
    // The result is in seconds: 100 + 20 = 120, and the last "#EXTINF:" adds nothing.
    EXPECT_EQ(GetM3UDuration(Path(QStringLiteral("d.m3u"))), 120);
    Write(QStringLiteral("n.m3u"), "#EXTINF:100,a\n/a.mp3\n");
    // Unlike loading, which accepts a list without "#EXTM3U", the duration needs that header and
    // gives 0 otherwise. A missing file also gives 0.
    EXPECT_EQ(GetM3UDuration(Path(QStringLiteral("n.m3u"))), 0);
    EXPECT_EQ(GetM3UDuration(Path(QStringLiteral("none.m3u"))), 0);
}

// ---- other programs' playlists -----------------------------------------------------------------

TEST_F(M3UFiles, HandWrittenFormsOfOtherPlayers)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists"))));
    // The first entry has attributes before its title, one of them with a comma inside quotes, and
    // an option line between "#EXTINF:" and the address. Neither may cut the title or separate it
    // from its path.
    Write(QStringLiteral("lists/vlc.m3u"),
          "#EXTM3U\n#PLAYLIST:Evening\n#EXTINF:-1 tvg-id=\"one\" group-title=\"News, Talk\",Radio One\n"
          "#EXTVLCOPT:network-caching=1000\nhttp://radio.example/one\n"
          "#EXTINF:183,Band - Tune\nfile:///music/Band%20-%20Tune.mp3\n\n"
          "# a comment line\nrelative/plain.ogg\n#EXTINF:12.5,Short\n/music/short.wav\n");
    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("lists/vlc.m3u")), e), M3U_OK);
    ASSERT_EQ(e.size(), 4) << Names(e).join(u'|').toStdString();
    EXPECT_EQ(e[0].Title, QStringLiteral("Radio One"));
    // A length of -1 is the usual mark for a stream of unknown length and is stored as 0.
    EXPECT_EQ(e[0].Duration, 0);
    EXPECT_EQ(e[0].Filename, QStringLiteral("http://radio.example/one"));
    EXPECT_EQ(e[1].Filename, QStringLiteral("/music/Band - Tune.mp3"));
    EXPECT_EQ(e[1].Duration, 183000);
    EXPECT_EQ(e[2].Filename, Path(QStringLiteral("lists/relative/plain.ogg")));
    EXPECT_EQ(e[2].Artist, QStringLiteral("plain"));
    // Fractions of a second are kept on reading: 12.5 becomes 12500 ms.
    EXPECT_EQ(e[3].Duration, 12500);
}

// Lists as players, editors and stream directories write them.
TEST_F(M3UFiles, ListsOfOtherProgramsKeepEachTitleWithItsPath)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists"))));
    Write(QStringLiteral("lists/b.m3u"), "/music/blank end.mp3 ");
    // A title waits for the next path line, across blank lines and comments. A following
    // "#EXTINF:" replaces it, so "No Path" is dropped and "Next" goes with next.mp3; "Dangling"
    // has no path after it and yields no entry.
    Write(QStringLiteral("lists/streams.m3u"),
          "#EXTM3U\r\n#EXTINF:-1,Video Feed\r\n\r\n# from the directory\r\nrtmp://live.example/app/key\r\n"
          "#EXTINF:-1,Camera\r\nrtsp://cam.example:554/stream\r\n#EXTINF:-1,Multicast\r\nudp://@239.0.0.1:1234\r\n"
          "#EXTINF:-1,Old Server\r\nMMS://old.example/radio\r\n#EXTINF:-1,Secure\r\nsrt://srt.example:9000\r\n"
          "#EXTINF:200,Local Host\r\nfile://localhost/music/Some%20Song.mp3\r\n"
          "#EXTINF:100,Blanks\r\nsub/track.mp3  \t\r\n"
          "#EXTINF:5,Kept Blank\r\nb.m3u \r\n"
          "#EXTINF:7,No Path\r\n#EXTINF:8,Next\r\n/music/next.mp3\r\n#EXTINF:9,Dangling\r\n\r\n");
    // This name really ends in a blank. Since the file exists, the path line "b.m3u " keeps its
    // blank, even though a "b.m3u" exists too; "sub/track.mp3" has no such file and loses its
    // trailing blanks. Both files must be on disk before the load, because the reader looks there.
    Write(QStringLiteral("lists/b.m3u "), "x");
    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("lists/streams.m3u")), e), M3U_OK);
    ASSERT_EQ(e.size(), 9) << Names(e).join(u'|').toStdString();
    const QStringList want = {QStringLiteral("rtmp://live.example/app/key"),
                              QStringLiteral("rtsp://cam.example:554/stream"),
                              QStringLiteral("udp://@239.0.0.1:1234"),
                              QStringLiteral("MMS://old.example/radio"),
                              QStringLiteral("srt://srt.example:9000"),
                              QStringLiteral("/music/Some Song.mp3"),
                              Path(QStringLiteral("lists/sub/track.mp3")),
                              Path(QStringLiteral("lists/b.m3u ")),
                              QStringLiteral("/music/next.mp3")};
    EXPECT_EQ(Names(e), want);
    EXPECT_EQ(e[0].Title, QStringLiteral("Video Feed"));
    // Artist is filled from the file name only when no title was given, so it stays empty here.
    EXPECT_EQ(e[0].Artist, QString());
    EXPECT_EQ(e[5].Duration, 200000);
    EXPECT_EQ(e[6].Title, QStringLiteral("Blanks"));
    EXPECT_EQ(e[8].Title, QStringLiteral("Next"));

    // Anything with a scheme counts as absolute. Joining a folder to it would turn the address
    // into a file name that does not exist.
    for (const char *a : {"rtmp://h/a", "udp://@239.0.0.1:1234", "srt://h:9000", "file:///music/x.mp3"})
        EXPECT_FALSE(IsRelativePlaylistPath(QLatin1String(a))) << a;
    EXPECT_TRUE(IsRelativePlaylistPath(QStringLiteral("music/x.mp3")));
    // Without "#EXTINF:" an address gets no title made from its "file name".
    ASSERT_EQ(LoadM3U(QStringLiteral("rtsp://cam.example/live.sdp\n"), e, true), M3U_OK);
    // The entry list still held nine entries from the load above, so a size of 1 also shows that
    // loading replaces the content and does not append.
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].Title, QString());
    EXPECT_EQ(e[0].Artist, QString());
}

// Indented path lines (tabs or blanks, as hand-edited lists have them) name the file without
// the indent, unless a file of that exact name exists.
TEST_F(M3UFiles, IndentedPathLinesLoseTheirIndent)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists"))));
    // The one file whose name really begins with a tab. It makes its path line keep the tab, while
    // the other indented lines lose theirs.
    Write(QStringLiteral("lists/\tkept.mp3"), "x");
    // " #E.mp3" is a path and not a comment, because its line does not begin with "#". Testing for
    // comments after removing the indent would drop the entry. The "./" in the last line serves
    // the same end and does not appear in the resolved path.
    Write(QStringLiteral("lists/indent.m3u"),
          "#EXTM3U\r\n#EXTINF:10,Tab\r\n\t/music/tab.mp3\r\n"
          "\t sub/mixed.mp3\t\r\n"
          "#EXTINF:-1,Stream\r\n\thttp://radio.example/live\r\n"
          "\tfile:///music/a%20b.mp3\r\n"
          "\tkept.mp3\r\n"
          " #E.mp3\r\n"
          "./#1 Hit.mp3\r\n");
    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("lists/indent.m3u")), e), M3U_OK);
    const QStringList want = {QStringLiteral("/music/tab.mp3"), Path(QStringLiteral("lists/sub/mixed.mp3")),
                              QStringLiteral("http://radio.example/live"), QStringLiteral("/music/a b.mp3"),
                              Path(QStringLiteral("lists/\tkept.mp3")), Path(QStringLiteral("lists/#E.mp3")),
                              Path(QStringLiteral("lists/#1 Hit.mp3"))};
    EXPECT_EQ(Names(e), want);
    ASSERT_EQ(e.size(), 7);
    EXPECT_EQ(e[0].Title, QStringLiteral("Tab"));
}

TEST_F(M3UFiles, Utf8WithoutMarkInAnM3uIsReadAsUtf8WhateverTheDefault)
{
    Write(QStringLiteral("u.m3u"), "#EXTM3U\n#EXTINF:1,Caf\xC3\xA9\n/music/Caf\xC3\xA9 \xE2\x82\xAC.mp3\n");
    // E9 followed by a line end or a blank is not valid UTF-8, which is what tells this file apart
    // from the one above. Both must read the same with the default on and off.
    Write(QStringLiteral("a.m3u"), "#EXTM3U\n#EXTINF:1,Caf\xE9\n/music/Caf\xE9 \x80.mp3\n");
    for (bool utf8Default : {false, true}) {
        SCOPED_TRACE(utf8Default);
        if (utf8Default)
            EnableM3UUtf8Default();
        for (const char *f : {"u.m3u", "a.m3u"}) {
            TPlaylistEntryArr e;
            ASSERT_EQ(LoadM3UFile(Path(QLatin1String(f)), e), M3U_OK) << f;
            ASSERT_EQ(e.size(), 1);
            EXPECT_EQ(e[0].Filename, QString::fromUtf8("/music/Café €.mp3")) << f;
            EXPECT_EQ(e[0].Title, QString::fromUtf8("Café")) << f;
        }
        // Runs in both rounds, so the default is off again when the test ends.
        DisableM3UUtf8Default();
    }
}

TEST_F(M3UFiles, AHlsMediaPlaylistIsOneStream)
{
    // The "#EXT-X-" tags mark this as a list of segments of one broadcast. Loading them as entries
    // would put every few seconds of audio into the playlist as a track of its own, so the single
    // entry names the list itself.
    const QByteArray hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:1\n"
                           "#EXTINF:6.0,\nhttps://cdn.example/seg1.aac\n#EXTINF:6.0,\nhttps://cdn.example/seg2.aac\n";
    Write(QStringLiteral("radio.m3u8"), hls);
    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(Path(QStringLiteral("radio.m3u8")), e), M3U_OK);
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].Filename, Path(QStringLiteral("radio.m3u8")));
    // As bare text there is no address to name it by: nothing to add.
    ASSERT_EQ(LoadM3U(QString::fromLatin1(hls), e, true), M3U_OK);
    // The list held one entry from the load above and is emptied here, although the result is
    // M3U_OK and not an error.
    EXPECT_TRUE(e.isEmpty());
}

TEST_F(M3UFiles, AFifoOrFolderNamedLikeAPlaylistIsNotRead)
{
    // Opening a FIFO for reading normally blocks until somebody opens it for writing. No one does
    // here, so a reader that did not check the kind of file first would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe.m3u"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder.m3u"))));
    TPlaylistEntryArr e;
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("pipe.m3u")), e), M3U_READ_ERROR);
    EXPECT_EQ(LoadM3UFile(Path(QStringLiteral("folder.m3u")), e), M3U_READ_ERROR);
}

TEST(M3UWriter, NamesAreWrittenWhole)
{
    TTestSettings settings;
    // Three awkward names: blanks at both ends, a line break inside, and a pause whose text
    // contains "#".
    const QList<TM3UWriteEntry> entries{{QStringLiteral(" /music/lead blank.mp3 "), 1, QStringLiteral("A")},
                                        {QStringLiteral("/music/two\nlines.mp3"), 2, QStringLiteral("B\nC")},
                                        {QStringLiteral("pause #30"), 30, QStringLiteral("pause #30")}};
    const QString text = MakeM3UText(entries, QStringLiteral("/lists/x.m3u8"), false);
    EXPECT_EQ(text, QStringLiteral("#EXTM3U\r\n#EXTINF:1,A\r\n /music/lead blank.mp3 \r\n#EXTINF:2,B C\r\n"
                                   "file:///music/two%0Alines.mp3\r\n#EXTINF:30,pause #30\r\npause #30\r\n"));
    TPlaylistEntryArr back;
    ASSERT_EQ(LoadM3U(text, back, true), M3U_OK);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].Filename, QStringLiteral("/music/two\nlines.mp3"));
    EXPECT_EQ(back[2].Filename, QStringLiteral("pause #30"));
}

TEST_F(M3UFiles, ReadsTheListsFfmpegWrites)
{
    // The lists come from the real program, so without it the test is skipped and does not fail.
    if (!vctest::haveProgram(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString out = Path(QStringLiteral("seg"));
    ASSERT_TRUE(QDir().mkpath(out));
    // A segment list and an HLS playlist of three one-second parts.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-f"),
                                  QStringLiteral("segment"), QStringLiteral("-segment_time"), QStringLiteral("1"),
                                  QStringLiteral("-segment_list"), out + QStringLiteral("/list.m3u8"),
                                  out + QStringLiteral("/part%03d.wav")}),
              0);
    // The list size of 0 keeps every segment in the list, so the lengths in it add up to the whole
    // tone.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:a"),
                                  QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
                                  QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_list_size"),
                                  QStringLiteral("0"), out + QStringLiteral("/live.m3u8")}),
              0);
    // Both are HLS media playlists: one stream each, played from the list's address,
    // not one item per segment.
    for (const QString &list : {QStringLiteral("list.m3u8"), QStringLiteral("live.m3u8")}) {
        TPlaylistEntryArr e;
        ASSERT_EQ(LoadM3UFile(out + u'/' + list, e), M3U_OK) << list.toStdString();
        ASSERT_EQ(e.size(), 1) << list.toStdString() << ": " << Names(e).join(u'|').toStdString();
        EXPECT_EQ(e[0].Filename, out + u'/' + list);
        EXPECT_EQ(e[0].TrackId, -1);
        // The duration is still the sum of the segments, although the list loads as one entry. The
        // tolerance of one second allows for segments that do not end exactly on a full second.
        EXPECT_NEAR(GetM3UDuration(out + u'/' + list), 3, 1) << list.toStdString();
    }
}

// ---- relative paths on writing -------------------------------------------------------------------

TEST(M3UWriter, RelativePathsOnlyWhenEveryItemLiesBelow)
{
    // "/a" is a text prefix of both paths but a parent folder of only the first. One item outside
    // the folder keeps all of them absolute, so "/a/1.mp3" is not shortened either.
    const QList<TM3UWriteEntry> apart{{QStringLiteral("/a/1.mp3"), 1, QString()}, {QStringLiteral("/ab/2.mp3"), 2, QString()}};
    EXPECT_EQ(MakeM3UText(apart, QStringLiteral("/a/list.m3u8"), true),
              QStringLiteral("#EXTM3U\r\n#EXTINF:1,\r\n/a/1.mp3\r\n#EXTINF:2,\r\n/ab/2.mp3\r\n"));
    const QList<TM3UWriteEntry> below{{QStringLiteral("/a/x/1.mp3"), 1, QStringLiteral("One")},
                                      {QStringLiteral("/a/2.mp3"), 2, QStringLiteral("Two\r\nlines")}};
    // Both items lie below "/a/", so that part is removed: "/a/x/1.mp3" becomes "x/1.mp3". The CR
    // and LF in the second title together become a single blank.
    EXPECT_EQ(MakeM3UText(below, QStringLiteral("/a/list.m3u8"), true),
              QStringLiteral("#EXTM3U\r\n#EXTINF:1,One\r\nx/1.mp3\r\n#EXTINF:2,Two lines\r\n2.mp3\r\n"));
    EXPECT_EQ(MakeM3UText(below, QStringLiteral("/a/list.m3u8"), false),
              QStringLiteral("#EXTM3U\r\n#EXTINF:1,One\r\n/a/x/1.mp3\r\n#EXTINF:2,Two lines\r\n/a/2.mp3\r\n"));
    // Case matters here: "/A/" is another folder.
    EXPECT_EQ(MakeM3UText({{QStringLiteral("/a/1.mp3"), 0, QString()}}, QStringLiteral("/A/list.m3u8"), true),
              QStringLiteral("#EXTM3U\r\n#EXTINF:0,\r\n/a/1.mp3\r\n"));
}

TEST_F(M3UFiles, RelativeRoundTripWithState)
{
    TTestSettings settings;
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists/sub"))));
    TPlaylist pl;
    TPlaylistAddParams p;
    pl.AddTrack(Path(QStringLiteral("lists/sub/1.mp3")), p);
    pl.AddTrack(Path(QStringLiteral("lists/2.mp3")), p);
    // These two values have no place in the M3U text. They come back only because the save below
    // is asked to store the state as well.
    pl.GetPlaylistItem(1)->Played = true;
    pl.GetPlaylistItem(1)->CueIn = 1500;
    QString text;
    ASSERT_TRUE(SavePlaylistFile(pl, Path(QStringLiteral("lists/a.m3u8")), psSaveState | psUseCommonPath, &text));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nsub/1.mp3\r\n")));

    TPlaylist back;
    // The played mark is requested explicitly through this flag when loading.
    p.LoadFlags = lfLoadPlayed;
    ASSERT_EQ(back.InsertTracks(Path(QStringLiteral("lists/a.m3u8")), p), 2);
    EXPECT_EQ(back.GetPlaylistItem(0)->FN, Path(QStringLiteral("lists/sub/1.mp3")));
    EXPECT_TRUE(back.GetPlaylistItem(1)->Played);
    EXPECT_EQ(back.GetPlaylistItem(1)->CueIn, 1500);
    // -1 means that no cue is set; only the second track had one, so the state must not slip to
    // its neighbour.
    EXPECT_EQ(back.GetPlaylistItem(0)->CueIn, -1);
}

// Names that, written relative, would begin a line with "#" or a blank: every reader must
// still read a path, ours and one that reads M3U as other players do (skip "#" lines,
// join the rest to the list's folder).
TEST_F(M3UFiles, NamesBeginningWithHashOrBlankSurviveARelativeRoundTrip)
{
    TTestSettings settings;
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("lists/sub"))));
    // The first three names sit directly beside the list, so their relative form begins with "#",
    // a blank or a tab. "sub/#2.mp3" begins with its folder and needs no special care.
    const QStringList names = {Path(QStringLiteral("lists/#1 Hit.mp3")), Path(QStringLiteral("lists/ #E.mp3")),
                               Path(QStringLiteral("lists/\t#Tab.mp3")), Path(QStringLiteral("lists/sub/#2.mp3")),
                               Path(QStringLiteral("lists/plain.mp3"))};
    TPlaylist pl;
    TPlaylistAddParams p;
    for (const QString &n : names)
        pl.AddTrack(n, p);
    const QString list = Path(QStringLiteral("lists/hash.m3u8"));
    QString text;
    ASSERT_TRUE(SavePlaylistFile(pl, list, psUseCommonPath, &text));
    // The "./" moves the "#" away from the start of the line, where readers would skip it as a
    // comment. It is written only where needed: the two lines checked below have none.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n./#1 Hit.mp3\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nsub/#2.mp3\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nplain.mp3\r\n"))) << text.toStdString();

    TPlaylistEntryArr e;
    ASSERT_EQ(LoadM3UFile(list, e), M3U_OK);
    EXPECT_EQ(Names(e), names);

    // Our own reader has been checked by now; only the comparison with a second reader depends on
    // python3.
    if (!vctest::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is not installed";
    // An independent reader with the plainest rules. "utf-8-sig" drops the mark, newline='' leaves
    // CR LF as it is so that the split sees it, and normpath removes the "./". It does not trim
    // blanks, so a name changed on writing would show up in its output.
    static const char *PyReader = R"(
import os, sys
fn = sys.argv[1]
folder = os.path.dirname(fn)
with open(fn, encoding='utf-8-sig', newline='') as f:
    for line in f.read().split('\r\n'):
        if not line or line.startswith('#'):
            continue
        print(os.path.normpath(os.path.join(folder, line)))
)";
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(PyReader), list}, &out), 0)
        << out.constData();
    // The output ends with a line break, whose empty last part is skipped before comparing.
    EXPECT_EQ(QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts), names);
}

// ---- folders, kinds and extensions ---------------------------------------------------------------

TEST_F(M3UFiles, FolderEntriesSortedSupportedOnly)
{
    for (const char *f : {"b.mp3", "a.FLAC", "c.txt", "d.cmd"})
        Write(QLatin1String(f), "x");
    // A folder whose name ends like an audio file. It must be neither listed nor entered, so e.mp3
    // does not appear.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sub.mp3"))));
    Write(QStringLiteral("sub.mp3/e.mp3"), "x");
    TPlaylistEntryArr e;
    // Three of the four files count: ".txt" is not supported, ".cmd" is, and ".FLAC" matches
    // whatever its case.
    EXPECT_EQ(LoadFolderEntries(dir.path() + u'/', e), 3);
    EXPECT_EQ(Names(e), QStringList({Path(QStringLiteral("a.FLAC")), Path(QStringLiteral("b.mp3")),
                                     Path(QStringLiteral("d.cmd"))}));
}

// One row of the table below: an entry text and the expected answer of each of the four
// predicates.
struct KindCase
{
    const char *entry;
    bool special, nonFile, isVirtual, generated;
};

class EntryKindsOfPlaylists : public ::testing::TestWithParam<KindCase>
{
};

// Runs once for each row. The entry text is added to every message, since the row is otherwise
// known only by its number.
TEST_P(EntryKindsOfPlaylists, Predicates)
{
    const KindCase &c = GetParam();
    const QString s = QString::fromUtf8(c.entry);
    EXPECT_EQ(IsSpecialM3UEntry(s), c.special) << c.entry;
    EXPECT_EQ(IsNonFileM3UEntry(s), c.nonFile) << c.entry;
    EXPECT_EQ(IsVirtualEntry(s), c.isVirtual) << c.entry;
    EXPECT_EQ(IsGeneratedEntry(s), c.generated) << c.entry;
}

// Near pairs show where the lines run. "pause #30" is special but "pause 5" is not, so only the
// latter is resolved like a file. "stop" is generated just as "stop.command" is, yet may still be
// a file name. "line2.in" is an input while "mic.in" is an ordinary file. In this table whatever
// is special is also non-file, and whatever is non-file is also virtual.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryKindsOfPlaylists,
    ::testing::Values(KindCase{"/music/a.mp3", false, false, false, false},
                      KindCase{"TTS=hi", true, true, true, true},
                      KindCase{"saytime=1", true, true, true, true},
                      KindCase{"dtmf=12", true, true, true, true},
                      KindCase{"teaser=a|b", true, true, true, true},
                      KindCase{"pause #30", true, true, true, false},
                      KindCase{"pause 5", false, false, true, false},
                      KindCase{"container=a", true, true, true, false},
                      KindCase{"beep.1000", true, true, true, false},
                      KindCase{"stop.command", false, true, true, true},
                      KindCase{"stop", false, false, true, true},
                      KindCase{"News.Comment", false, true, true, false},
                      KindCase{"9.hourmarker", false, true, true, false},
                      KindCase{"library:Rock*02", false, true, true, false},
                      KindCase{"/music/rock*05", false, false, true, false},
                      KindCase{"http://x/y", false, false, true, false},
                      KindCase{"line2.in", false, false, true, false},
                      KindCase{"mic.in", false, false, false, false},
                      KindCase{"/cd/track01.cda", false, false, false, false}));

TEST(SupportedExtensions, AudioVideoAndCmd)
{
    EXPECT_TRUE(IsSupportedExtension(QStringLiteral(".MP3")));
    EXPECT_TRUE(IsSupportedExtension(QStringLiteral(".webm")));
    EXPECT_TRUE(IsSupportedExtension(QStringLiteral(".cmd")));
    EXPECT_FALSE(IsSupportedExtension(QStringLiteral(".txt")));
    // An empty extension must not match by accident.
    EXPECT_FALSE(IsSupportedExtension(QString()));
    // The given list has no dots while the extension has one, and case is ignored.
    EXPECT_TRUE(HasExtensionIn(QStringLiteral(".Ogg"), {QStringLiteral("ogg")}));
    // The filter has a readable part with the extensions joined by "/", then "|", then the
    // patterns joined by ";".
    EXPECT_TRUE(GetAudioFileFilter().startsWith(QStringLiteral("wav/mp3/ogg/")));
    EXPECT_TRUE(GetAudioFileFilter().contains(QStringLiteral("|*.wav;*.mp3;*.ogg;")));
    EXPECT_TRUE(GetAudioFileFilter().endsWith(QStringLiteral(";*.cmd")));
    // The extension comes from the file name; the dot in the folder "b.c" does not confuse it.
    EXPECT_TRUE(IsSupportedEntryFile(QStringLiteral("/a/b.c/d.aiff")));
}

} // namespace
