// A network stream item played by the playback against a real Icecast 2 server: status
// and song titles reach the playlist item, credentials never show, the stream checker runs.
#include "audio/engine_select.h"
#include "audio/engine_url.h"
#include "core/entrykinds.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/icecast.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

class NetStreamPlayout : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!Icecast.start(vctest::IcecastFeed{}, &why))
            FAIL() << why;
        Profile.HideStreamURL = false;
        Profile.IncludeStreamNameInTitle = true;
        Pb->SetProfileSettings(&Profile);
        Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
        Pb->OnPlayingTitleUpdate.connect([this](TPlayback *) { ++TitleUpdates; });
        Pb->OnNetStreamReady.connect([this](TPlayback *) { ++Ready; });
        Pl.OnPlaylistUpdated.connect([this] {
            if (Pl.Count() > 0)
                Titles << Pl.GetPlaylistItem(0)->TrackTitle;
        });
    }
    void TearDown() override
    {
        vctest::PlayoutFixture::TearDown();
        Icecast.stop();
    }
    // Pulls audio in real time as an output would (the stream's metadata is decoded as it
    // plays; pulling faster would drain the stream's buffer) until ADone or the time-out.
    bool PullUntil(const std::function<bool()> &ADone)
    {
        QElapsedTimer clock;
        clock.start();
        int64_t pulled = 0;
        return vctest::waitUntil(
            [&] {
                const int64_t due = clock.elapsed() * vctest::Rate / 1000;
                if (due - pulled >= vctest::Chunk) {
                    const int64_t n = (due - pulled) / vctest::Chunk * vctest::Chunk;
                    Run(n, false);
                    pulled += n;
                }
                return ADone();
            },
            30000);
    }

    vctest::IcecastServer Icecast;
    TProfileSettings Profile;
    int Ready = 0;
    QStringList Titles;
};

} // namespace

TEST_F(NetStreamPlayout, StatusAndSongTitlesReachTheItemWithoutCredentials)
{
    ASSERT_TRUE(Icecast.setTitle(QStringLiteral("First Song")));
    QString address = QString::fromUtf8(Icecast.url("/test"));
    address.replace(QStringLiteral("http://"), QStringLiteral("http://dj:s3cret@"));
    Add(address);
    const int32_t id = Pl.GetPlaylistItem(0)->ItemId;
    Start();
    ASSERT_TRUE(PullUntil([&] { return Ready > 0; })) << Errors.join(QLatin1Char('|')).toStdString();
    auto *engine = dynamic_cast<TPlaybackEngineURL *>(Pb->MainStream());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->ItemId(), id);
    EXPECT_TRUE(engine->CheckTimerEnabled()) << "the stream checker starts once the stream is connected";

    // While connecting the item shows the status and the address, never the password.
    const QString shown = GetStreamURL(address, true);
    bool sawStatus = false;
    for (const QString &t : Titles) {
        EXPECT_FALSE(t.contains(QStringLiteral("s3cret"))) << t.toStdString();
        if (t.startsWith(u'[') && t.endsWith(QStringLiteral("] ") + shown))
            sawStatus = true;
    }
    EXPECT_TRUE(sawStatus) << Titles.join(QLatin1Char('|')).toStdString();

    // The song title comes with the station's name.
    ASSERT_TRUE(PullUntil([&] { return Pl.GetPlaylistItem(0)->TrackTitle == QStringLiteral("First Song (Vellacast Test)"); }))
        << Pl.GetPlaylistItem(0)->TrackTitle.toStdString();
    EXPECT_GT(TitleUpdates, 0);
    const int before = TitleUpdates;
    ASSERT_TRUE(Icecast.setTitle(QStringLiteral("Second Song")));
    ASSERT_TRUE(PullUntil([&] { return Pl.GetPlaylistItem(0)->TrackTitle == QStringLiteral("Second Song (Vellacast Test)"); }));
    EXPECT_GT(TitleUpdates, before);

    // A broadcast title set on the item wins over what the station sends.
    Pl.GetPlaylistItem(0)->BroadcastTitle = QStringLiteral("Live from the station");
    ASSERT_TRUE(Icecast.setTitle(QStringLiteral("Third Song")));
    ASSERT_TRUE(PullUntil([&] { return Pl.GetPlaylistItem(0)->TrackTitle == QStringLiteral("Live from the station"); }))
        << Titles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}
