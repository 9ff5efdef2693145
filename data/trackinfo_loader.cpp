/*
 * Fills a playlist's items one after another on a worker thread. Step has three stages: a call on
 * the main thread picks the next item and empties FT, the worker reads tags and duration into FT,
 * and a second main-thread call writes FT back. FIndex and FItemId carry the choice from the first
 * stage to the last, where the id shows whether the item is still the same. Sync is the bridge
 * between the threads, and Terminated is checked between the stages.
 */
#include "data/trackinfo_loader.h"

#include "core/entrykinds.h"
#include "core/mainthread.h"
#include "core/services.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "platform/winapi/thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>

ITrackInfoPlaylist::~ITrackInfoPlaylist() = default;

const QString TTrackInfoLoader::SelectTrackMarker = QStringLiteral("?TL_Select_Track");

TTrackInfoLoader::TTrackInfoLoader(ITrackInfoPlaylist *APlaylist, TTrackListBase *ATrackList)
    : TSuThread(true), FPlaylist(APlaylist), FTrackList(ATrackList)
{
    // The count is fixed here, so items added later are not visited. Step still compares with the
    // live Count, because the list may shrink.
    FCount = APlaylist ? APlaylist->Count() : 0;
}

TTrackInfoLoader::~TTrackInfoLoader()
{
    // The wait belongs in this destructor: the worker uses the members and overrides of this class
    // until Execute returns.
    TerminateAndWait();
}

void TTrackInfoLoader::TerminatedSet()
{
    FWake.SetEvent();
}

void TTrackInfoLoader::Pause(int AMs)
{
    FWake.WaitFor(AMs);
}

bool TTrackInfoLoader::Sync(const std::function<void()> &AWork)
{
    struct TState
    {
        std::mutex M;
        std::condition_variable C;
        bool Done = false;
        bool Cancelled = false;
    };
    if (Terminated())
        return false;
    // Shared, because the queued call can outlive this function: after a cancel it still runs
    // later and needs the state to see that it must do nothing.
    auto s = std::make_shared<TState>();
    QueueInMainThread([s, AWork] {
        // The lock is held throughout AWork, so a cancel falls before it or after it, not in the
        // middle. AWork may therefore capture the caller's locals by reference.
        std::lock_guard l(s->M);
        if (s->Cancelled)
            return;
        AWork();
        s->Done = true;
        s->C.notify_all();
    });
    std::unique_lock l(s->M);
    while (!s->Done) {
        if (Terminated()) {
            s->Cancelled = true;
            return false;
        }
        // TerminatedSet signals FWake and not C, so the wait wakes every 10 ms to look at the
        // flag.
        s->C.wait_for(l, std::chrono::milliseconds(10));
    }
    return true;
}

void TTrackInfoLoader::Execute()
{
    SetThreadName(QStringLiteral("TrackInfoLoad"));
    // Lower priority: loading must never starve playback or the interface.
    setpriority(PRIO_PROCESS, id_t(GetCurrentThreadId()), getpriority(PRIO_PROCESS, 0) + 5);
    int steps = 0;
    while (!Terminated()) {
        Step();
        Pause(1);
        if (++steps % 100 == 0)
            Pause(50);
    }
}

void TTrackInfoLoader::Finish()
{
    Sync([this] {
        if (!Terminated())
            FPlaylist->InfoLoadTrackUpdated(-1);
    });
    Terminate();
}

QString TTrackInfoLoader::ResolveName(int32_t AIndex)
{
    const QString fn = FPlaylist->ItemFileName(AIndex);
    if (!IsTrackListEntry(fn) || !FTrackList)
        return fn;
    if (FTrackList->TrackSelected(fn))
        return FTrackList->GetNextTrack(fn, false, true);
    if (FPlaylist->ItemIsPlaybackNext(AIndex))
        return SelectTrackMarker;
    return FTrackList->GetAnyTrack(fn);
}

void TTrackInfoLoader::Step()
{
    if (FIndex >= FCount) {
        if (!Terminated())
            Finish();
        Terminate();
        return;
    }
    // Choose the next item.
    bool select = false;
    Sync([&] {
        FItemId = -1;
        for (int32_t i = FIndex; i < FCount && !Terminated() && i < FPlaylist->Count(); ++i) {
            const QString fn = FPlaylist->ItemFileName(i);
            if (!FPlaylist->ItemInfoLoaded(i) && !IsURL(fn) && FPlaylist->ItemPlayable(i)) {
                if (FPlaylist->ItemIsCurrentAndNext(i))
                    FPlaylist->FreeItemNextTrackT(i);
                FT = TPlaylistEntry::Empty();
                FT.Filename = ResolveName(i);
                if (FT.Filename == SelectTrackMarker) {
                    select = true;
                    FT.SkipReport = true;
                    FT.Filename = fn;
                }
                FItemId = FPlaylist->ItemId(i);
                FIndex = i;
                return;
            }
            FPlaylist->SetItemInfoLoaded(i);
        }
    });
    if (Terminated())
        return;
    if (FItemId == -1) {
        Finish();
        return;
    }
    // The track a list will deliver next is chosen here, off the main thread.
    if (select && FTrackList)
        FT.Filename = FTrackList->GetNextTrack(FT.Filename, false, true);
    if (Terminated())
        return;
    // Kept apart from FT, because the catch below empties FT and needs the name back.
    const QString fn = FT.Filename;
    // A file that cannot be read gives an empty record; the loader goes on with the next.
    TTagEditResult r;
    try {
        r = GetTrackInfo(fn, FT, rfAddInfo, nullptr);
    } catch (const std::exception &) {
        FT = TPlaylistEntry::Empty();
        FT.Filename = fn;
    }
    if (Terminated())
        return;
    if (IsM3UFile(fn))
        FT.Duration = FPlaylist->GetM3UDuration(fn) * 1000;
    else if (FPlaylist->IsCommandFile(fn))
        FT.Duration = 0;
    else if (!r.testFlag(TTagEditResultItem::trLength))
        FT.Duration = FPlaylist->GetMediaDuration(fn, FT.TrackId);
    if (Terminated())
        return;
    Sync([this] {
        if (Terminated())
            return;
        // Index and id must both match: if item 1002 at index 1 was erased and 1003 moved there,
        // writing FT would give that item another file's tags.
        if (FIndex < FPlaylist->Count() && FPlaylist->ItemId(FIndex) == FItemId) {
            FPlaylist->SetItemInfoLoaded(FIndex);
            // Asked again at write time, because the item's role may have changed while the file
            // was read.
            if (FPlaylist->ItemIsCurrentAndNext(FIndex)) {
                FPlaylist->SetItemNextTrackT(FIndex, FT);
            } else {
                QDateTime last;
                TryISOStrToDateTime(FT.DateLastPlayed, last);
                FPlaylist->SetItemEntry(FIndex, FT, last);
            }
            FPlaylist->InfoLoadTrackUpdated(FIndex);
        } else {
            // The item moved or went; the playlist starts a new loader.
            Terminate();
        }
    });
    ++FIndex;
}
