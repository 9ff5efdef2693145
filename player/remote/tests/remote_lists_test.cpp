// The history and song-request actions over real requests.
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/utils.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include "core/datafolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace remotetest;

// Checks the play history, song request and artwork actions by filling or watching the objects
// behind them and reading the replies. The server starts with a null host, so these actions have
// to work without one. The history and the requests are reached through global functions and
// outlive each test. TearDown therefore empties both, after the server has stopped, or left-over
// entries would change the counts in the next test.
class RemoteLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Client.Start(nullptr);
    }
    void TearDown() override
    {
        Client.Remote.Stop();
        std::unique_lock lock(PlayedTracks().FTracksCS);
        PlayedTracks().FTracks.clear();
        SongRequests().Clear(-1);
    }
    TReply Ask(const QString &AQuery) const { return Client.Ask(AQuery); }

    TRemoteClient Client;
};

TEST_F(RemoteLists, LastPlayedIsTheNewest101)
{
    // 150 tracks are more than the 101 that one reply holds, so the cut can be seen.
    for (int i = 0; i < 150; ++i) {
        auto pt = std::make_unique<TPlayedTrack>();
        pt->T.Artist = QStringLiteral("A & B");
        pt->T.Title = QStringLiteral("Song %1").arg(i);
        pt->Title = QStringLiteral("Cast %1").arg(i);
        pt->TitleSent = i % 2 == 0; // the newest (149) was not sent
        PlayedTracks().Add(std::move(pt), i);
    }
    TReply r = Ask(QStringLiteral("action=getlastplayed"));
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body.count("<TRACK "), 101);
    EXPECT_TRUE(r.Body.contains("Song 149")); // newest first
    // Counting back from 149, the 101st track is 49, which makes 48 the first one left out.
    EXPECT_TRUE(r.Body.contains("Song 49"));
    EXPECT_FALSE(r.Body.contains("Song 48\""));
    EXPECT_TRUE(r.Body.contains("CASTTITLE=\"Cast 148\" TRACKTITLE=\"\" ARTWORKID=\"")) << r.Body.left(600).constData();
    EXPECT_TRUE(r.Body.contains("TITLESENT=\"False\" FT_IDX=\"1\" />\r\n"));
    r = Ask(QStringLiteral("action=getlastplayed&filter=1"));
    // The window 49 to 149 holds the even numbers 50 to 148, which is 50 tracks. Filtering before
    // the cut would give all 75 sent ones instead.
    EXPECT_EQ(r.Body.count("<TRACK "), 50); // the unsent ones still count towards 101
    EXPECT_FALSE(r.Body.contains("TITLESENT=\"False\""));
}

TEST_F(RemoteLists, SongRequestsListedAndCleared)
{
    // The angle brackets here and the quotes in the message must come back as XML entities.
    for (const char *fn : {"/music/a.mp3", "/music/b <c>.mp3"}) {
        auto q = std::make_unique<TSongRequest::TRequest>();
        q->FN = QString::fromLatin1(fn);
        q->Msg = QStringLiteral("for \"Ann\"");
        // Dated five seconds back. The age keeps growing while the request runs, so the check
        // below stops just before its value.
        q->TS = GetTickCountMS() - 5000;
        ASSERT_TRUE(SongRequests().Add(q));
    }
    TReply r = Ask(QStringLiteral("action=songrequestlist"));
    EXPECT_TRUE(r.Body.contains("<Request filename=\"/music/a.mp3\" message=\"for &quot;Ann&quot;\" played=\"False\" age=\""))
        << r.Body.constData();
    EXPECT_TRUE(r.Body.contains("filename=\"/music/b &lt;c&gt;.mp3\""));
    EXPECT_EQ(Ask(QStringLiteral("action=songrequestclear")).Body, QByteArray("OK"));
    EXPECT_EQ(SongRequests().Count(), 0);
    r = Ask(QStringLiteral("action=songrequestlist"));
    // An empty list still gives a whole document with its root element, compared byte for byte
    // including the BOM.
    EXPECT_EQ(r.Body, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SongRequest>\r\n</SongRequest>\r\n"));
}

TEST_F(RemoteLists, SongRequestFromAllowedFoldersOnce)
{
    QTemporaryDir dir;
    // The allowed folder lies one level below the temporary one, so that a path can climb out of
    // it and still be inside the test's own folder.
    const QString allowed = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(allowed));
    vc::SetFileAccessFoldersFunction([allowed] { return QStringList{allowed}; });
    // No file is created under this name, yet the request is accepted: the answer depends on the
    // path and not on the file being there.
    const QString fn = allowed + QStringLiteral("/song one.mp3");
    const QString enc = QString::fromLatin1(QUrl::toPercentEncoding(fn));
    TReply r = Ask(QStringLiteral("action=songrequest&filename=%1&message=hi+there").arg(enc));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    ASSERT_EQ(SongRequests().Count(), 1);
    // The plus sign in the query was decoded to a space.
    EXPECT_EQ(SongRequests().Items(0).Msg, QStringLiteral("hi there"));
    // The same file again is refused with 409 even though the first request has not been played,
    // and the count stays at one.
    r = Ask(QStringLiteral("action=songrequest&filename=%1").arg(enc));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Body, QByteArray("E008: Song is already requested or was played recently."));
    // As plain text this path begins with the allowed folder. It is refused only if the ".." is
    // resolved before the comparison.
    r = Ask(QStringLiteral("action=songrequest&filename=%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(allowed + QStringLiteral("/../x.mp3")))));
    EXPECT_EQ(r.Status, 403);
    EXPECT_EQ(r.Body, QByteArray("E007: Path not allowed"));
    EXPECT_EQ(SongRequests().Count(), 1);
    // The folder function is global, so it is reset here and does not reach the tests that follow.
    vc::SetFileAccessFoldersFunction({});
}

// Stands in for the now-playing service. It keeps the last broadcast and current pictures and
// counts the exports, while the other calls do nothing or return empty values.
struct TArtworkWatch : vc::INowPlayingService
{
    QByteArray Broadcast, Current;
    int Exports = 0;
    void SetCastTitle(const QString &, const TPlaylistEntry *) override {}
    QString GetBroadcastTitle() override { return {}; }
    void SetBroadcastArtwork(const QByteArray &P) override { Broadcast = P; }
    void ExportNowPlaying(const TPlaylistEntry &, const TPlaylistEntry *, const TPlaylistEntry *) override {}
    std::optional<vc::TNowPlayingRecord> GetLastExportData() override { return std::nullopt; }
    void SetStoredCurrentArtwork(const QByteArray &) override {}
    void SetCurrentArtwork(const QByteArray &P) override { Current = P; }
    QByteArray CurrentTrackPicture() override { return Current; }
    void DoExportPlayed(const QByteArray &, int32_t) override {}
    void DoExportCurrent() override { ++Exports; }
    int64_t LastArtworkTS() override { return 0; }
    int32_t LastPlayedId() override { return 0; }
    void UpdateArchiveTrackTitle(const QString &, const QString &, const QString &) override {}
    int GetTotalListeners() override { return 0; }
};

TEST_F(RemoteLists, SetArtworkDecodesWithinTheLimit)
{
    TArtworkWatch watch;
    vc::SetNowPlayingService(&watch);
    // The length is given because these are raw bytes. The last two, FF FE, become "//4=" in
    // base64, so slashes and padding must survive the percent-encoding as well.
    const QByteArray picture("\x89PNG\r\n\x1a\n\xfb\xff\xfe", 11);
    const QString data = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(picture.toBase64())));
    EXPECT_EQ(Ask(QStringLiteral("action=setartwork&data=") + data).Body, QByteArray("OK"));
    EXPECT_EQ(watch.Broadcast, picture);
    EXPECT_EQ(watch.Current, picture);
    EXPECT_EQ(watch.Exports, 1);
    EXPECT_EQ(Ask(QStringLiteral("action=setartwork&data=%21%21notbase64")).Status, 400);
    // 9000 letters A are valid base64, being a multiple of four, so only the length can cause this
    // refusal.
    EXPECT_EQ(Ask(QStringLiteral("action=setartwork&data=") + QString(9000, QLatin1Char('A'))).Status, 414);
    // Neither refused request may trigger an export.
    EXPECT_EQ(watch.Exports, 1);
    // The watch is a local object, so the service pointer must be cleared before it goes out of
    // scope.
    vc::SetNowPlayingService(nullptr);
}

} // namespace
