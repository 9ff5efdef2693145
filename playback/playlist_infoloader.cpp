#include "playback/playlist_infoloader.h"

#include "audio/funcs_bass.h"
#include "core/formatting.h"
#include "core/suthread.h"
#include "core/utils.h"
#include "data/trackinfo_loader.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "playback/playlistitem.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The loader's view of a playlist. Item calls come on the main thread; the file services
// on the loader's thread.
class TPlaylistInfoTarget : public ITrackInfoPlaylist
{
public:
    explicit TPlaylistInfoTarget(TPlaylist *APlaylist) : FPlaylist(APlaylist) {}

    int32_t Count() const override { return FPlaylist->Count(); }
    bool ItemInfoLoaded(int32_t AIndex) const override { return Item(AIndex)->InfoLoaded; }
    void SetItemInfoLoaded(int32_t AIndex) override { Item(AIndex)->InfoLoaded = true; }
    bool ItemPlayable(int32_t AIndex) const override { return Item(AIndex)->Playable(); }
    QString ItemFileName(int32_t AIndex) const override { return Item(AIndex)->FN; }
    int32_t ItemId(int32_t AIndex) const override { return Item(AIndex)->ItemId; }
    bool ItemIsPlaybackNext(int32_t AIndex) const override
    {
        const IPlaylistPlayback *pb = FPlaylist->Playback();
        return pb && pb->NextTrack() == Item(AIndex);
    }
    bool ItemIsCurrentAndNext(int32_t AIndex) const override
    {
        return FPlaylist->CurrentTrack() == Item(AIndex) && ItemIsPlaybackNext(AIndex);
    }
    void FreeItemNextTrackT(int32_t AIndex) override { Item(AIndex)->FreeNextTrackT(); }
    void SetItemNextTrackT(int32_t AIndex, const TPlaylistEntry &T) override
    {
        TPlaylistItem *it = Item(AIndex);
        if (it->NextTrackT)
            *it->NextTrackT = T;
        else
            it->NextTrackT = std::make_unique<TPlaylistEntry>(T);
    }
    void SetItemEntry(int32_t AIndex, const TPlaylistEntry &T, const QDateTime &ALastPlayed) override
    {
        TPlaylistItem *it = Item(AIndex);
        it->T = T;
        it->LastPlayed = ALastPlayed.isValid() ? vc::ToTDateTime(ALastPlayed) : 0;
    }
    void InfoLoadTrackUpdated(int32_t AIndex) override { FPlaylist->InfoLoadTrackUpdated(AIndex); }

    bool IsCommandFile(const QString &AFN) override { return ::IsCommandFile(AFN); }
    int32_t GetM3UDuration(const QString &AFN) override { return ::GetM3UDuration(AFN); }
    int32_t GetMediaDuration(const QString &AFN, int64_t ATrackId) override
    {
        return int32_t(::GetMediaDuration(AFN, ATrackId));
    }

private:
    TPlaylistItem *Item(int32_t AIndex) const { return FPlaylist->GetPlaylistItem(AIndex); }

    TPlaylist *FPlaylist;
};

std::mutex GLoadersLock;
std::vector<TThreadWaitHandle> GLoaders; // the threads of the started loaders

// The view comes first among the bases: the loader takes the item count from it while it
// is made, and its thread uses it until it has ended.
class TPlaylistInfoLoader final : private TPlaylistInfoTarget, public TTrackInfoLoader, public ITrackInfoLoader
{
public:
    TPlaylistInfoLoader(TPlaylist *APlaylist, TTrackListBase *ATrackList)
        : TPlaylistInfoTarget(APlaylist), TTrackInfoLoader(static_cast<TPlaylistInfoTarget *>(this), ATrackList)
    {
    }
    ~TPlaylistInfoLoader() override { TerminateAndWait(); }

    void Start() override
    {
        TTrackInfoLoader::Start();
        std::lock_guard lock(GLoadersLock);
        std::erase_if(GLoaders, [](const TThreadWaitHandle &H) { return H->IsSignaled(); });
        GLoaders.push_back(WaitHandle());
    }
    // The main thread never waits for a loader: a terminated one changes no item, and a
    // terminator thread waits for its end and frees it.
    void TerminateAndRelease() override { TerminateThreadBackground(this, 0); }
};

} // namespace

namespace vc {

ITrackInfoLoader *MakePlaylistInfoLoader(TPlaylist *APlaylist, TTrackListBase *ATrackList)
{
    return new TPlaylistInfoLoader(APlaylist, ATrackList);
}

bool WaitForPlaylistInfoLoaders(int AWaitMs)
{
    std::vector<TThreadWaitHandle> loaders;
    {
        std::lock_guard lock(GLoadersLock);
        loaders = GLoaders;
    }
    QElapsedTimer t;
    t.start();
    for (const TThreadWaitHandle &h : loaders)
        if (!h->WaitFor(int(std::max<qint64>(0, AWaitMs - t.elapsed()))))
            return false;
    std::lock_guard lock(GLoadersLock);
    std::erase_if(GLoaders, [](const TThreadWaitHandle &H) { return H->IsSignaled(); });
    return GLoaders.empty();
}

} // namespace vc
