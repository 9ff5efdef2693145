// The program's playlist loader over real files and a real track database: the playlist
// never waits for it, and the playback's shutdown stops every loader so that nothing reads
// the database once the program closes it.
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "playback/playback.h"
#include "playback/playlist_infoloader.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the main thread's events for AMs.
void Spin(int AMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < AMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class PlaylistInfoLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Dir.path() + QLatin1Char('/');
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        vc::SetTrackInfoLoaderFactory(vc::MakePlaylistInfoLoader);
    }
    void TearDown() override
    {
        vc::SetTrackInfoLoaderFactory({});
        EXPECT_TRUE(vc::WaitForPlaylistInfoLoaders(20000));
        vc::SetPlaybackShutdown(false);
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    // ACount short tracks of different lengths.
    QStringList Tracks(int ACount)
    {
        QStringList r;
        for (int i = 0; i < ACount; ++i) {
            r << Dir.filePath(QStringLiteral("t%1.wav").arg(i));
            EXPECT_TRUE(vctest::WriteWav(r.last(), vctest::Rate / 10 * (i % 5 + 1), 440));
        }
        return r;
    }

    QTemporaryDir Dir;
};

TEST_F(PlaylistInfoLoader, FillsTheLengthsAndEndsOnItsOwn)
{
    TPlaylist pl;
    TPlaylistAddParams ap;
    for (const QString &f : Tracks(5))
        pl.AddTrack(f, ap);
    int finished = 0;
    pl.OnTracksInfoLoaded.connect([&](TPlaylist *) { ++finished; });
    ASSERT_TRUE(vctest::waitUntil([&] { return finished == 1; }, 20000));
    for (int i = 0; i < pl.Count(); ++i) {
        EXPECT_TRUE(pl.GetPlaylistItem(i)->InfoLoaded);
        EXPECT_NEAR(pl.GetPlaylistItem(i)->T.Duration, 100 * (i % 5 + 1), 5) << i;
    }
    EXPECT_TRUE(vc::WaitForPlaylistInfoLoaders(20000));
}

TEST_F(PlaylistInfoLoader, ThePlaybacksShutdownStopsEveryLoaderAndNoItemChangesAfterIt)
{
    const QStringList files = Tracks(300);
    TPlaylist a, b;
    TPlaylistAddParams ap;
    for (const QString &f : files) {
        a.AddTrack(f, ap);
        b.AddTrack(f, ap);
    }
    int updates = 0;
    for (TPlaylist *p : {&a, &b})
        p->OnTrackInfoUpdated.connect([&](uint32_t) { ++updates; });
    ASSERT_TRUE(vctest::waitUntil([&] { return updates > 2; }, 20000));
    TPlayback::Shutdown();
    const int atShutdown = updates;
    ASSERT_TRUE(vc::WaitForPlaylistInfoLoaders(20000));
    Spin(200);
    EXPECT_EQ(updates, atShutdown);
    // No new loader starts after the shutdown.
    a.AddTrack(files[0], ap);
    Spin(300);
    EXPECT_TRUE(vc::WaitForPlaylistInfoLoaders(0));
    EXPECT_EQ(updates, atShutdown);
}

TEST_F(PlaylistInfoLoader, APlaylistThatGoesWhileItsLoaderReadsNeverWaitsForIt)
{
    const QStringList files = Tracks(200);
    int updates = 0;
    {
        TPlaylist pl;
        TPlaylistAddParams ap;
        for (const QString &f : files)
            pl.AddTrack(f, ap);
        pl.OnTrackInfoUpdated.connect([&](uint32_t) { ++updates; });
        ASSERT_TRUE(vctest::waitUntil([&] { return updates > 0; }, 20000));
    }
    // The loader was released to the background; it ends without touching the list.
    const int atEnd = updates;
    EXPECT_TRUE(vc::WaitForPlaylistInfoLoaders(20000));
    Spin(200);
    EXPECT_EQ(updates, atEnd);
}

} // namespace
