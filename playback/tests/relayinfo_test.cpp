// The playback's relay item and the re-reading of one file's track information.
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

namespace {

class RelayInfo : public vctest::PlayoutFixture
{
};

// A loader that starts and never reports: the playlist shows that a load began.
struct TIdleLoader : ITrackInfoLoader
{
    static inline std::vector<TPlaylist *> Started;
    explicit TIdleLoader(TPlaylist *APlaylist) : Pl(APlaylist) {}
    void Start() override { Started.push_back(Pl); }
    void TerminateAndRelease() override { delete this; }
    TPlaylist *Pl;
};

TEST_F(RelayInfo, ResetGivesANewEmptyItem)
{
    TPlaylistItem *first = Pb->RelayInfo();
    ASSERT_NE(first, nullptr);
    first->TrackTitle = QStringLiteral("Live");
    const int32_t id = first->ItemId;
    Pb->ResetRelayInfo();
    ASSERT_NE(Pb->RelayInfo(), nullptr);
    EXPECT_TRUE(Pb->RelayInfo()->TrackTitle.isEmpty());
    EXPECT_NE(Pb->RelayInfo()->ItemId, id);
}

// Names are compared exactly (a name that differs in case is another file); only this
// playback's playlists are touched, and each touched one loads again.
TEST_F(RelayInfo, OneFilesInformationIsReadAgainInThisPlaybacksPlaylists)
{
    vc::SetTrackInfoLoaderFactory([](TPlaylist *pl, TTrackListBase *) { return new TIdleLoader(pl); });
    struct TFactoryReset
    {
        ~TFactoryReset() { vc::SetTrackInfoLoaderFactory({}); }
    } reset;
    const QString a = Dir.filePath(QStringLiteral("a.wav")), upper = Dir.filePath(QStringLiteral("A.wav"));
    TPlaylist other;
    for (const QString &f : {a, upper, a})
        Add(f);
    TPlaylistAddParams p;
    other.AddTrack(a, p);
    Pb->SetCurrentPlaylist(&Pl);
    // the loads the additions started
    ASSERT_TRUE(vctest::waitUntil([] { return TIdleLoader::Started.size() >= 2; }, 5000));
    for (TPlaylist *pl : {&Pl, &other}) {
        pl->SetInfoLoadStateDone(true);
        for (int i = 0; i < pl->Count(); ++i)
            pl->GetPlaylistItem(i)->InfoLoaded = true;
    }
    TIdleLoader::Started.clear();
    Pb->UpdateTrackInfoByFilename(a);
    EXPECT_FALSE(Pl.GetPlaylistItem(0)->InfoLoaded);
    EXPECT_TRUE(Pl.GetPlaylistItem(1)->InfoLoaded);
    EXPECT_FALSE(Pl.GetPlaylistItem(2)->InfoLoaded);
    EXPECT_TRUE(other.GetPlaylistItem(0)->InfoLoaded);
    ASSERT_TRUE(vctest::waitUntil([] { return !TIdleLoader::Started.empty(); }, 5000));
    vctest::waitUntil([] { return false; }, 300); // a load of the other list would start by now
    EXPECT_EQ(TIdleLoader::Started, std::vector<TPlaylist *>{&Pl});
    EXPECT_EQ(Pl.InfoLoadState(), TPlaylistInfoLoadState::lsLoading);
    Pl.SetInfoLoadStateDone(true);
}

} // namespace
