// The background track-information loader against a playlist of real files.
#include "core/services.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/tags_testsupport.h"
#include "data/trackinfo_loader.h"

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// One playlist row and what the loader did to it. T is the row's own entry and NextT the separate
// entry for a row that is current and next at once, so a test can tell which of the two was
// filled.
struct TItem
{
    QString FN;
    int32_t Id = 0;
    bool Loaded = false;
    bool Playable = true;
    TPlaylistEntry T;
    std::unique_ptr<TPlaylistEntry> NextT;
    QDateTime LastPlayed;
    // Counts writes to T and to NextT alike, but not SetItemInfoLoaded, so a row that was passed
    // over can be Loaded with 0 writes.
    int Writes = 0;
};

// A playlist as the loader sees it; item calls must come on the main thread.
class TTestPlaylist : public ITrackInfoPlaylist
{
public:
    std::vector<std::unique_ptr<TItem>> Items;
    int32_t Current = -1;
    int32_t PlaybackNext = -1;
    QList<int32_t> Updates;
    std::function<void(int32_t)> OnUpdate;
    std::function<void(const QString &)> OnMediaDuration; // on the loader's thread
    std::atomic<bool> OffMainThread{false};

    TItem &Add(const QString &AFN)
    {
        Items.push_back(std::make_unique<TItem>());
        Items.back()->FN = AFN;
        // The size is read after the push, so the first item gets 1001 and the third 1003. The id
        // stays with its item when an erase shifts the rows behind it. Add items before any erase,
        // since an id made from the size could then repeat.
        Items.back()->Id = int32_t(Items.size()) + 1000;
        return *Items.back();
    }
    // Records a wrong thread instead of failing on the spot, and the flag is not reset, so a test
    // can look at it once the loader has finished. The const_cast lets the const item calls record
    // too.
    void Check() const
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            const_cast<TTestPlaylist *>(this)->OffMainThread = true;
    }
    int32_t Count() const override { Check(); return int32_t(Items.size()); }
    bool ItemInfoLoaded(int32_t i) const override { Check(); return Items[size_t(i)]->Loaded; }
    void SetItemInfoLoaded(int32_t i) override { Check(); Items[size_t(i)]->Loaded = true; }
    bool ItemPlayable(int32_t i) const override { Check(); return Items[size_t(i)]->Playable; }
    QString ItemFileName(int32_t i) const override { Check(); return Items[size_t(i)]->FN; }
    int32_t ItemId(int32_t i) const override { Check(); return Items[size_t(i)]->Id; }
    bool ItemIsPlaybackNext(int32_t i) const override { Check(); return i == PlaybackNext; }
    bool ItemIsCurrentAndNext(int32_t i) const override { Check(); return i == PlaybackNext && i == Current; }
    void FreeItemNextTrackT(int32_t i) override { Check(); Items[size_t(i)]->NextT.reset(); }
    void SetItemNextTrackT(int32_t i, const TPlaylistEntry &T) override
    {
        Check();
        Items[size_t(i)]->NextT = std::make_unique<TPlaylistEntry>(T);
        ++Items[size_t(i)]->Writes;
    }
    void SetItemEntry(int32_t i, const TPlaylistEntry &T, const QDateTime &ALast) override
    {
        Check();
        Items[size_t(i)]->T = T;
        Items[size_t(i)]->LastPlayed = ALast;
        ++Items[size_t(i)]->Writes;
    }
    void InfoLoadTrackUpdated(int32_t i) override
    {
        Check();
        Updates << i;
        if (OnUpdate)
            OnUpdate(i);
    }
    bool IsCommandFile(const QString &AFN) override { return AFN.endsWith(".command"); }
    int32_t GetM3UDuration(const QString &) override { return 42; }
    // The file services skip Check because the loader calls them on its own thread. Whatever
    // OnMediaDuration shares with the main thread must therefore be locked.
    int32_t GetMediaDuration(const QString &AFN, int64_t) override
    {
        if (OnMediaDuration)
            OnMediaDuration(AFN);
        return 1234;
    }
};

// A track list with fixed answers. When a test gives Next and Any different files, the title that
// ends up in an item shows which call supplied the track.
class TTestTrackList : public TTrackListBase
{
public:
    QString Next, Any;
    bool Selected = false;
    std::atomic<bool> NextOnWorker{false};
    QString GetNextTrack(const QString &, bool, bool) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            NextOnWorker = true;
        return Next;
    }
    QString PeekNextTrack(const QString &) override { return Next; }
    bool TrackSelected(const QString &) override { return Selected; }
    void InvalidateTL(const QString &) override {}
    QString GetAnyTrack(const QString &) override { return Any; }
    void GetNextTrackThrd(uint64_t, const QString &, bool, bool) override {}
    int32_t GetSerialNumber() override { return 0; }
    int32_t GetTLSerialNumber(const QString &) override { return 0; }
};

class InfoLoader : public ::testing::Test
{
protected:
    QTemporaryDir data, music;
    QStringList files;

    void SetUp() override
    {
        SetTagLibUseHelper(false);
        // SaveTrackInfo below writes tags and additional information, so the tag loader and the
        // storage are set up before the first file is made.
        CreateTagLibLoader();
        TDatabaseParams p;
        p.DBPath = data.filePath("tracks.db");
        p.UsrDir = data.path();
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        for (int i = 0; i < 3; ++i) {
            const QString f = music.filePath(QStringLiteral("t%1.mp3").arg(i));
            ASSERT_TRUE(tagtest::MakeAudio(f, tagtest::CodecFor("mp3"), 0.5));
            TPlaylistEntry t;
            // The files t0 to t2 get "Title 0" to "Title 2", so a title found in an item tells
            // which file was read.
            t.Title = QStringLiteral("Title %1").arg(i);
            t.DateLastPlayed = "2024-02-03 04:05:06";
            ASSERT_TRUE(SaveTrackInfo(f, t, sfTagsAndInfo));
            files << f;
        }
    }
    void TearDown() override
    {
        // The test of failing reads has already closed the storage itself, so this call also has
        // to work on a closed one.
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    // The loader reaches its items through calls queued to the main thread, so the wait must keep
    // that thread handling them; a plain sleep would hold the loader up until the timeout. A
    // failed ASSERT leaves Run alone, and the test body goes on.
    static void Run(TTrackInfoLoader &ALoader)
    {
        ALoader.Start();
        ASSERT_TRUE(vctest::waitUntil([&] { return ALoader.Finished(); }, 120000));
    }
};

TEST_F(InfoLoader, FillsAPlaylistFrontToBack)
{
    TTestPlaylist pl;
    // Item i reads file i % 3, so item 7 must show "Title 1". With 500 items the run also passes
    // through the loader's longer pause, taken after every 100 steps.
    for (int i = 0; i < 500; ++i)
        pl.Add(files[size_t(i % 3)]);
    pl.Items[10]->FN = "http://stream.example/live";
    pl.Items[20]->Playable = false;
    pl.Add(music.filePath("list.m3u"));
    pl.Add(music.filePath("do.command"));
    TTrackInfoLoader loader(&pl, nullptr);
    Run(loader);

    EXPECT_FALSE(pl.OffMainThread);
    ASSERT_FALSE(pl.Updates.isEmpty());
    EXPECT_EQ(pl.Updates.last(), -1);
    QList<int32_t> expected;
    for (int i = 0; i < 502; ++i)
        if (i != 10 && i != 20)
            expected << i;
    expected << -1;
    EXPECT_EQ(pl.Updates, expected);
    for (int i = 0; i < 500; ++i) {
        const TItem &it = *pl.Items[size_t(i)];
        EXPECT_TRUE(it.Loaded) << i; // passed-over items count as loaded too
        if (i == 10 || i == 20) {
            EXPECT_EQ(it.Writes, 0);
            continue;
        }
        EXPECT_EQ(it.T.Title, QStringLiteral("Title %1").arg(i % 3)) << i;
        // 1234 comes from GetMediaDuration, which the loader asks only when the read did not
        // report a length.
        EXPECT_EQ(it.T.Duration, 1234);
        EXPECT_EQ(it.LastPlayed, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    }
    EXPECT_EQ(pl.Items[500]->T.Duration, 42000); // M3U: the list's seconds
    EXPECT_EQ(pl.Items[501]->T.Duration, 0);     // command file
}

TEST_F(InfoLoader, TrackListItems)
{
    TTestPlaylist pl;
    TTestTrackList tl;
    tl.Next = files[1];
    tl.Any = files[2];
    pl.Add("/lists/rock*F");  // the playback's next track: the worker selects its track
    pl.Add("/lists/rock*F");  // further down: some track of the list, for display
    pl.Add("/lists/pop*F");   // current and next: the information goes to its next-track entry
    // Current stays -1, so no item here is current and next at once, and all three are written to
    // T. Item 0 alone is the playback's next and gets files[1] from GetNextTrack; the other two
    // get files[2] from GetAnyTrack.
    pl.PlaybackNext = 0;
    TTrackInfoLoader loader(&pl, &tl);
    Run(loader);
    EXPECT_EQ(pl.Items[0]->T.Title, "Title 1");
    EXPECT_EQ(pl.Items[0]->T.Filename, files[1]);
    EXPECT_TRUE(tl.NextOnWorker);
    EXPECT_EQ(pl.Items[1]->T.Title, "Title 2");

    TTestPlaylist pl2;
    pl2.Add("/lists/pop*F");
    // The loader frees this entry when it chooses the item and makes a new one when it writes, so
    // "stale" must be gone afterwards.
    pl2.Items[0]->NextT = std::make_unique<TPlaylistEntry>();
    pl2.Items[0]->NextT->Title = "stale";
    pl2.Current = pl2.PlaybackNext = 0;
    // With a selection made, ResolveName takes the track from GetNextTrack at once, within the
    // main-thread call, and the marker is not used.
    tl.Selected = true; // the list has chosen already
    TTrackInfoLoader loader2(&pl2, &tl);
    Run(loader2);
    ASSERT_TRUE(pl2.Items[0]->NextT);
    EXPECT_EQ(pl2.Items[0]->NextT->Title, "Title 1");
    EXPECT_EQ(pl2.Items[0]->T.Title, ""); // the item's own entry is not touched
}

TEST_F(InfoLoader, DeletingTheItemBeingFilledStopsTheLoader)
{
    TTestPlaylist pl;
    pl.Add(files[0]);
    const QString slow = music.filePath("slow.mp3");
    ASSERT_TRUE(tagtest::MakeAudio(slow, tagtest::CodecFor("mp3"), 0.5));
    pl.Add(slow);
    pl.Add(files[1]);
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    // Holds the worker after it has read the tags and before it queues the write, which is the
    // time in which the item can vanish. Both flags are guarded by m.
    pl.OnMediaDuration = [&](const QString &AFN) {
        if (AFN != slow)
            return;
        std::unique_lock l(m);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    };
    TTrackInfoLoader loader(&pl, nullptr);
    loader.Start();
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard l(m);
        return entered;
    }));
    // The item with id 1003 moves from index 2 to index 1, where the loader expects 1002. The
    // worker is parked outside the item calls, so the vector can be changed here.
    pl.Items.erase(pl.Items.begin() + 1); // the item being filled goes
    {
        std::lock_guard l(m);
        release = true;
        cv.notify_all();
    }
    ASSERT_TRUE(vctest::waitUntil([&] { return loader.Finished(); }));
    EXPECT_EQ(pl.Updates, QList<int32_t>{0}); // no "finished": the playlist starts a new loader
    EXPECT_EQ(pl.Items[1]->Writes, 0);        // the item now at that index was not touched
    EXPECT_FALSE(pl.Items[1]->Loaded);
}

TEST_F(InfoLoader, ItemsAddedLaterAndAPlaylistThatStopsItsLoader)
{
    TTestPlaylist pl;
    pl.Add(files[0]);
    pl.Add(files[1]);
    // Runs inside the loader's write of item 0. The loader took its count of 2 in its constructor,
    // so the third item is not visited.
    pl.OnUpdate = [&](int32_t i) {
        if (i == 0)
            pl.Add(files[2]);
    };
    TTrackInfoLoader loader(&pl, nullptr);
    Run(loader);
    EXPECT_EQ(pl.Updates, QList<int32_t>({0, 1, -1}));
    EXPECT_FALSE(pl.Items[2]->Loaded);

    // Stopping from the main thread never waits on a loader that waits for the main thread.
    TTestPlaylist big;
    for (int i = 0; i < 300; ++i)
        big.Add(files[size_t(i % 3)]);
    auto *l = new TTrackInfoLoader(&big, nullptr);
    l->Start();
    // At least two updates show that the loader is already working through its list when the
    // delete comes.
    ASSERT_TRUE(vctest::waitUntil([&] { return big.Updates.size() >= 2; }));
    delete l; // terminates and waits, from the main thread
    const qsizetype n = big.Updates.size();
    // Gives a call still queued by the deleted loader its chance to run; it must see that it was
    // cancelled and leave the playlist alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(big.Updates.size(), n); // nothing more after it was stopped
    EXPECT_NE(big.Updates.last(), -1);
}

} // namespace

namespace {

// Without a storage every read fails: the items get empty records with their names, and the
// loader still reaches the end of the list.
TEST_F(InfoLoader, AReadThatFailsGivesAnEmptyRecordAndLoadingGoesOn)
{
    // SetUp saved the titles while the storage was open, so an empty title below shows that the
    // record of the failed read was replaced.
    DoneAdditionalInfoStorage();
    TTestPlaylist pl;
    for (const QString &f : files)
        pl.Add(f);
    TTrackInfoLoader loader(&pl, nullptr);
    Run(loader);
    EXPECT_EQ(pl.Updates, QList<int32_t>({0, 1, 2, -1}));
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(pl.Items[size_t(i)]->Loaded);
        EXPECT_TRUE(pl.Items[size_t(i)]->T.Title.isEmpty());
        EXPECT_EQ(pl.Items[size_t(i)]->T.Filename, files[i]);
    }
}

} // namespace
