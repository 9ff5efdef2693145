// The playlist actions on a real main playback over generated files.
#include "core/playerini.h"
#include "playback/tests/playout_fixture.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <QUrl>

namespace {

using namespace remotetest;

// Exercises the playlist, queue and playback actions on a real playback with five generated
// tracks, t1 to t5. The fixture is the remote host and hands the server its playback through
// MainPlayback. Requests change the list or the queue, and the tests then read both back as file
// names through Names and QueueNames, so order and duplicates show at once. Positions in requests
// count from 1, while the playlist's own item indexes count from 0.
class RemotePlaylist : public vctest::PlayoutFixture, public vc::IRemoteHost
{
protected:
    void ConfigurePlayback() override
    {
        for (int i = 1; i <= 5; ++i)
            Add(Track(QStringLiteral("t%1.wav").arg(i), 1.0, 200.0 * i));
        // The list is filled and attached before the server starts, so the first request already
        // finds all five tracks.
        Pb->SetCurrentPlaylist(&Pl);
        Client.Start(this);
    }
    void TearDown() override
    {
        // The server holds a plain pointer to the playback from MainPlayback, so it must stop
        // before the base fixture tears down.
        Client.Remote.Stop();
        vctest::PlayoutFixture::TearDown();
    }
    TPlayback *MainPlayback() override { return Pb.get(); }
    TReply Ask(const QString &AQuery) const { return Client.Ask(AQuery); }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Pl.Count(); ++i)
            names << QFileInfo(Pl.GetPlaylistItem(i)->FN).completeBaseName();
        return names;
    }
    // The names come in queue order, the next one to play first.
    QStringList QueueNames() const
    {
        QStringList names;
        for (int i = 0; i < Pb->PlaybackQueue().Count(); ++i)
            names << QFileInfo(Pb->PlaybackQueue().GetItem(i).Item->FN).completeBaseName();
        return names;
    }

    TRemoteClient Client;
};

TEST_F(RemotePlaylist, DeleteAllOrNothing)
{
    // Two of the three positions are good, but the one that is no number refuses the whole request
    // and the list stays as it was.
    TReply r = Ask(QStringLiteral("action=delete&pos=3,1,x"));
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Body, QByteArray("E004: Invalid position"));
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "t3", "t4", "t5"}));
    // %20 is a space after the comma, which is accepted. The refusal comes from 6, one past the
    // end of the list.
    r = Ask(QStringLiteral("action=delete&pos=3,%201,6"));
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Names().size(), 5);
    r = Ask(QStringLiteral("action=delete&pos=3,%201"));
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, QByteArray("OK"));
    // Positions 3 and 1 both mean the list as it was before the request, so t3 and t1 are gone.
    EXPECT_EQ(Names(), QStringList({"t2", "t4", "t5"}));
}

TEST_F(RemotePlaylist, MoveInsideOnly)
{
    // Below the list, beyond its end, a missing target and one that is no number: a move is
    // refused rather than clamped to the nearest place.
    const struct
    {
        const char *Query;
        int Status;
    } cases[] = {{"pos1=0&pos2=2", 400}, {"pos1=1&pos2=6", 400}, {"pos1=1", 400}, {"pos1=x&pos2=2", 400}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Query);
        EXPECT_EQ(Ask(QStringLiteral("action=move&") + QLatin1String(c.Query)).Status, c.Status);
    }
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "t3", "t4", "t5"}));
    const TReply r = Ask(QStringLiteral("action=move&pos1=1&pos2=5"));
    EXPECT_EQ(r.Status, 200);
    // pos2 is the place the track has afterwards: t1 ends up fifth and the others move up by one.
    EXPECT_EQ(Names(), QStringList({"t2", "t3", "t4", "t5", "t1"}));
}

TEST_F(RemotePlaylist, SetNextTrackQueueModes)
{
    EXPECT_EQ(Ask(QStringLiteral("action=setnexttrack&pos=2")).Body, QByteArray()); // queue 1 by default
    // Queueing a track that is already queued succeeds but does not add it twice.
    EXPECT_EQ(Ask(QStringLiteral("action=setnexttrack&pos=2&queue=1")).Status, 200); // already queued
    EXPECT_EQ(QueueNames(), QStringList({"t2"}));
    // Mode 2 puts the track at the front of the queue, ahead of t2.
    EXPECT_EQ(Ask(QStringLiteral("action=setnexttrack&pos=4&queue=2")).Status, 200);
    EXPECT_EQ(QueueNames(), QStringList({"t4", "t2"}));
    // Mode 3 takes the track out of the queue again.
    EXPECT_EQ(Ask(QStringLiteral("action=setnexttrack&pos=2&queue=3")).Status, 200);
    EXPECT_EQ(QueueNames(), QStringList({"t4"}));
    for (const char *pos : {"0", "6", "", "x"}) {
        const TReply r = Ask(QStringLiteral("action=setnexttrack&pos=") + QLatin1String(pos));
        EXPECT_EQ(r.Status, 400) << pos;
        EXPECT_EQ(r.Body, QByteArray("E004: Invalid position"));
    }
    EXPECT_EQ(QueueNames(), QStringList({"t4"}));
}

TEST_F(RemotePlaylist, TogglesAnswerTheDefaultPage)
{
    // Repeat is switched on first to show that toggling shuffle leaves the other options alone.
    Pb->Options().SetRepeatList(true);
    TReply r = Ask(QStringLiteral("action=toggleshuffle"));
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Body.contains("200 OK"));
    EXPECT_TRUE(Pb->Options().Shuffle());
    Ask(QStringLiteral("action=toggleshuffle"));
    EXPECT_FALSE(Pb->Options().Shuffle());
    EXPECT_TRUE(Pb->Options().RepeatList());
    Ask(QStringLiteral("action=togglequeuemode"));
    EXPECT_TRUE(Pl.QueueMode());
    Ask(QStringLiteral("action=togglequeuemode"));
    EXPECT_FALSE(Pl.QueueMode());
}

TEST_F(RemotePlaylist, InsertTrackOnlyFromAllowedFolders)
{
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("allowed"))));
    const QString allowed = Dir.filePath(QStringLiteral("allowed"));
    vc::SetFileAccessFoldersFunction([allowed] { return QStringList{allowed}; });
    const QString inside = Track(QStringLiteral("allowed/new.wav"), 1.0, 500);
    const QString outside = Track(QStringLiteral("secret.wav"), 1.0, 600);
    // The link's own path is inside the allowed folder but its target is not, so the check must
    // follow links.
    ASSERT_TRUE(QFile::link(outside, Dir.filePath(QStringLiteral("allowed/link.wav"))));
    // A link leading out, a path climbing out, a plain outside path and an empty name. The first
    // two begin with the allowed folder, so comparing the text alone would let them in.
    const QStringList refused{Dir.filePath(QStringLiteral("allowed/link.wav")),
                              allowed + QStringLiteral("/../secret.wav"), outside, QString()};
    for (const QString &fn : refused) {
        const TReply r = Ask(QStringLiteral("action=inserttrack&filename=") + QString::fromLatin1(QUrl::toPercentEncoding(fn)));
        EXPECT_EQ(r.Status, 403) << fn.toStdString();
        EXPECT_EQ(r.Body, QByteArray("E007: Path not allowed"));
    }
    EXPECT_EQ(Names().size(), 5);
    const QString enc = QString::fromLatin1(QUrl::toPercentEncoding(inside));
    EXPECT_EQ(Ask(QStringLiteral("action=inserttrack&pos=2&filename=") + enc).Body, QByteArray("OK"));
    EXPECT_EQ(Ask(QStringLiteral("action=inserttrack&pos=-1&filename=") + enc).Status, 200);
    EXPECT_EQ(Ask(QStringLiteral("action=inserttrack&filename=") + enc).Status, 200); // after no current track: the top
    // Position 2 gave t1, new, t2 and so on, -1 added one at the end, and the request without a
    // position put one at the top.
    EXPECT_EQ(Names(), QStringList({"new", "t1", "new", "t2", "t3", "t4", "t5", "new"}));
    // Resets the global folder function, so this test's folder is not left allowed for later ones.
    vc::SetFileAccessFoldersFunction({});
}

TEST_F(RemotePlaylist, GetPlaylistWindows)
{
    // Both ends of the window are included: from 2 to 3 gives two tracks. An end past the list is
    // cut to it, a reversed window is empty but valid, and a negative start is an error.
    const struct
    {
        const char *Query;
        int Items;
        int Status;
    } cases[] = {{"", 5, 200}, {"from=2&to=3", 2, 200}, {"from=4", 2, 200}, {"to=9", 5, 200}, {"from=4&to=2", 0, 200},
                 {"from=-1", 0, 500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Query);
        const TReply r = Ask(QStringLiteral("action=getplaylist&") + QLatin1String(c.Query));
        EXPECT_EQ(r.Status, c.Status);
        if (c.Status == 200)
            EXPECT_EQ(r.Body.count("<TRACK "), c.Items);
        else
            EXPECT_EQ(r.Body, QByteArray("E006: Internal error")); // the cause goes to the log only
    }
}

TEST_F(RemotePlaylist, GetPlaylist2Windows)
{
    // Brings the list to 30 tracks, so that a window of five has room to move.
    for (int i = 6; i <= 30; ++i)
        Add(Track(QStringLiteral("t%1.wav").arg(i), 0.1, 100.0 + i));
    // Collects the INDEX values of the returned tracks in document order, so that a test can
    // compare a whole window at once.
    const auto indexes = [this](const QString &AQuery) {
        const TReply r = Ask(QStringLiteral("action=getplaylist2&") + AQuery);
        QList<int> found;
        for (const QByteArray &line : r.Body.split('\n'))
            if (line.startsWith("<TRACK ")) {
                // The leading space keeps the search from matching a longer attribute name that
                // ends in INDEX. Adding 8 skips the searched text itself and lands on the first
                // digit.
                const int at = line.indexOf(" INDEX=\"") + 8;
                found << line.mid(at, line.indexOf('"', at) - at).toInt();
            }
        return found;
    };
    const TReply head = Ask(QStringLiteral("action=getplaylist2&cnt=1"));
    EXPECT_TRUE(head.Body.contains("<Playlist COUNT=\"30\" TS=\"")) << head.Body.constData();
    EXPECT_EQ(indexes(QStringLiteral("cnt=5")), QList<int>({1, 2, 3, 4, 5})); // no current track
    // Without a count, the whole list is returned.
    EXPECT_EQ(indexes(QString()).size(), 30);
    // The window is centred on the current track and slides back inside at the ends. With 10
    // current and five wanted it is 8 to 12. With 29 current it would be 27 to 31, so it becomes
    // 26 to 30.
    const struct
    {
        int Current; // 1-based
        int Cnt;
        QList<int> Expected;
    } cases[] = {{10, 5, {8, 9, 10, 11, 12}}, {1, 5, {1, 2, 3, 4, 5}}, {29, 5, {26, 27, 28, 29, 30}},
                 {30, 5, {26, 27, 28, 29, 30}}, {10, 1, {10}}, {10, 40, {}}};
    for (const auto &c : cases) {
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(c.Current - 1));
        QList<int> expected = c.Expected;
        // An empty expectation stands for the whole list, as when 40 tracks are asked for and only
        // 30 exist.
        if (expected.isEmpty())
            for (int i = 1; i <= 30; ++i)
                expected << i;
        EXPECT_EQ(indexes(QStringLiteral("cnt=%1").arg(c.Cnt)), expected) << c.Current << " " << c.Cnt;
    }
    // A queued item shows its queue position; the document is well-formed.
    Ask(QStringLiteral("action=setnexttrack&pos=12"));
    // The last case left track 10 current, so the window is 8 to 12 and just includes the queued
    // item.
    const TReply r = Ask(QStringLiteral("action=getplaylist2&cnt=5"));
    EXPECT_TRUE(r.Body.contains("INDEX=\"12\" FT_IDX=\"")) << r.Body.constData();
    // Exactly one track may show a queue position.
    EXPECT_EQ(r.Body.count("PQUEUE=\"1\""), 1);
    EXPECT_TRUE(WellFormed(r.Body));
}

TEST_F(RemotePlaylist, PlaylistLoadAppendsAndInserts)
{
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("lists"))));
    const QString lists = Dir.filePath(QStringLiteral("lists"));
    vc::SetFileAccessFoldersFunction([lists] { return QStringList{lists}; });
    const QString a = Track(QStringLiteral("lists/a.wav"), 0.5, 300);
    const QString m3u = Dir.filePath(QStringLiteral("lists/morning.m3u8"));
    {
        QFile f(m3u);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The entry names a.wav without a folder, so it has to be found relative to the playlist
        // file and not to the working directory.
        f.write("#EXTM3U\r\n#EXTINF:1,A - Song\r\na.wav\r\n");
    }
    const QString outsideList = Dir.filePath(QStringLiteral("other.m3u8"));
    // The same content outside the allowed folder, so that only its location can be the reason for
    // a refusal.
    QFile::copy(m3u, outsideList);
    const auto load = [&](const QString &AFile, const QString &AType) {
        return Ask(QStringLiteral("action=playlistload&fn=%1&type=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(AFile)), AType));
    };
    TReply r = load(m3u, QStringLiteral("1"));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "t3", "t4", "t5", "a"}));
    // Index 1 is t2. Type 2 inserts after the current track, so the new item must land between t2
    // and t3, while type 1 above appended.
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
    EXPECT_EQ(load(m3u, QStringLiteral("2")).Status, 200);
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "a", "t3", "t4", "t5", "a"}));
    // A list outside the folder, an audio file instead of a list, two unknown types and a missing
    // file. The answer is the same for all of them, so a client cannot tell the cases apart.
    const struct
    {
        QString File;
        const char *Type;
    } refused[] = {{outsideList, "1"}, {a, "1"}, {m3u, "7"}, {m3u, "0"}, {lists + QStringLiteral("/none.m3u"), "1"}};
    for (const auto &c : refused) {
        r = load(c.File, QLatin1String(c.Type));
        EXPECT_EQ(r.Status, 400) << c.File.toStdString() << " " << c.Type;
        EXPECT_EQ(r.Body, QByteArray("Failed loading playlist"));
    }
    // Five tracks plus the two good loads: no refused load has added anything.
    EXPECT_EQ(Pl.Count(), 7);
    vc::SetFileAccessFoldersFunction({});
}

TEST_F(RemotePlaylist, PlaybackInfoStoppedThenPlaying)
{
    // Returns the first line with the given start, without its carriage return, or an empty array
    // when there is none.
    const auto lineOf = [](const QByteArray &ABody, const char *AStart) {
        for (const QByteArray &l : ABody.split('\n'))
            if (l.startsWith(AStart))
                return l.trimmed();
        return QByteArray();
    };
    TReply r = Ask(QStringLiteral("action=playbackinfo"));
    ASSERT_EQ(r.Status, 200);
    // Compared only up to the opening quote of playingtimeleft, so its value is left open.
    EXPECT_TRUE(lineOf(r.Body, "<Playback ").startsWith(
        "<Playback pos=\"0\" len=\"0\" state=\"stop\" playlistpos=\"0\" streams=\"0\" netstream=\"\" playingtimeleft=\""))
        << r.Body.constData();
    EXPECT_EQ(lineOf(r.Body, "<Options "), QByteArray("<Options repeat_list=\"0\" shuffle=\"0\" queuemode=\"0\" />"));
    EXPECT_EQ(lineOf(r.Body, "<Features "), QByteArray("<Features scheduler=\"0\" />"));
    EXPECT_EQ(lineOf(r.Body, "<Relay "), QByteArray("<Relay On=\"0\" Active=\"0\" />"));
    EXPECT_FALSE(r.Body.contains("<PrevTrack>"));
    const QList<QByteArray> lines = r.Body.split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[3].trimmed().endsWith("FT_IDX=\"1\" />")) << lines[3].constData();

    Start();
    Run(vctest::Rate / 2);
    r = Ask(QStringLiteral("action=playbackinfo"));
    const QByteArray playback = lineOf(r.Body, "<Playback ");
    EXPECT_TRUE(playback.contains("state=\"play\" playlistpos=\"")) << playback.constData();
    // Position 0 means that there is no current track, so it may not appear while playing.
    EXPECT_FALSE(playback.contains("playlistpos=\"0\""));
    EXPECT_TRUE(playback.contains("netstream=\"n/a\""));
    // The generated tracks last 1.0 second, and lengths are reported in milliseconds.
    EXPECT_TRUE(playback.contains("len=\"1000\"")) << playback.constData();
    EXPECT_TRUE(r.Body.contains("<NextTrack>\r\n<TRACK "));
    EXPECT_TRUE(WellFormed(r.Body));
}

TEST_F(RemotePlaylist, FileTypesListed)
{
    // Changes the fixture's own file type directly, so that every field checked below has a value
    // that can be recognised.
    TPlFileType *music = Types.Items(1);
    music->Mix = 2.5f;
    // Stored as a linear level and shown in decibels: 20 * log10(0.1) is -20.0.
    music->MixPointThreshold = 0.1;
    // The low byte of the stored number is red, so 255 has to come out as #FF0000 and not as blue.
    music->Color = 255;
    music->SkipAfterFileTypes = true;
    // The type lists its own name here. Together with the flag above, this is reported as
    // SkipTwoOrMore.
    music->SkipFTList = QStringList{QStringLiteral("music")};
    const TReply r = Ask(QStringLiteral("action=getfiletypes"));
    const QList<QByteArray> lines = r.Body.split('\n');
    // Five pieces leave room for a single FileType line between the root's two lines, and that
    // line is Id 1, so the entry at index 0 is not listed.
    ASSERT_EQ(lines.size(), 5) << r.Body.constData();
    EXPECT_TRUE(lines[2].startsWith("<FileType Id=\"1\" Name=\"Music\" FadeIn=\"0\" Mix=\"2500\" ")) << lines[2].constData();
    EXPECT_TRUE(lines[2].contains("MixThreshold=\"-20.0\""));
    EXPECT_TRUE(lines[2].contains("ColorFont=\"#FF0000\""));
    EXPECT_TRUE(lines[2].contains("SkipTwoOrMore=\"True\""));
}

TEST_F(RemotePlaylist, TrackInfoAndArtwork)
{
    // Position zero, no position and one past the end: the reply is an empty Info document, not
    // the 400 that setnexttrack gives for such positions.
    for (const char *pos : {"0", "", "6"}) {
        const TReply r = Ask(QStringLiteral("action=trackinfo&pos=") + QLatin1String(pos));
        EXPECT_EQ(r.Body, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Info>\r\n</Info>\r\n")) << pos;
    }
    const TReply r = Ask(QStringLiteral("action=trackinfo&pos=2"));
    EXPECT_TRUE(r.Body.contains("<Info>\r\n<Track>\r\n<TRACK ")) << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("t2.wav"));
    EXPECT_TRUE(r.Body.contains(" FT_IDX=\""));
    // Nothing playing: the default page.
    EXPECT_TRUE(Ask(QStringLiteral("action=trackartwork")).Body.contains("200 OK"));
}

} // namespace
