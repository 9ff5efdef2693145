/*
 * Holds the items of a playlist and carries out what has to follow a change. An edit such as
 * AddItem stops the running information load, alters FItems and ends in Changed, which renews the
 * change stamp, informs the playback and starts the countdown to a new load. BeginUpdate and
 * EndUpdate hold these notices back for a batch. The loader reports through InfoLoadTrackUpdated.
 * Hour markers are normal items, placed by the start times the playback works out. A global
 * registry tells whether a playlist pointer is still alive.
 */
#include "playback/playlist.h"

#include <QHash>

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "playback/m3u.h"
#include "playback/playliststate.h"
#include "playback/titlemacros.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Playlists live on the main thread; the registry is read there too, but the lock keeps
// a check from another thread safe.
QMutex gRegistryLock;
TPlaylistList gRegistry;
std::atomic<int> gPlaylistIdCounter{0};
std::atomic<bool> gShutdown{false};
QMutex gFactoryLock;
TTrackInfoLoaderFactory gLoaderFactory;

} // namespace

ITrackInfoLoader::~ITrackInfoLoader() = default;

namespace vc {

bool HasTrackInfoLoaderFactory()
{
    QMutexLocker l(&gFactoryLock);
    return bool(gLoaderFactory);
}

void SetTrackInfoLoaderFactory(TTrackInfoLoaderFactory AFactory)
{
    QMutexLocker l(&gFactoryLock);
    gLoaderFactory = std::move(AFactory);
}

// Once set, changes no longer notify anyone and no information load starts.
void SetPlaybackShutdown(bool AValue)
{
    gShutdown = AValue;
}

bool IsPlaybackShutdown()
{
    return gShutdown;
}

} // namespace vc

// ---- life cycle -------------------------------------------------------------------------

TPlaylist::TPlaylist() : FInfoLoadTimer(new QTimer), FPlaylistId(gPlaylistIdCounter++)
{
    FInfoLoadTimer->setInterval(100);
    // The timer repeats, but its handler stops it at the first tick, so it works as a 100 ms
    // countdown.
    FInfoLoadTimer->setSingleShot(false);
    // The lambda uses this without a context object; deleting the timer in the destructor is what
    // ends the connection.
    QObject::connect(FInfoLoadTimer, &QTimer::timeout, [this] { InfoLoadTimerTimer(); });
    QMutexLocker l(&gRegistryLock);
    gRegistry.append(this);
}

TPlaylist::~TPlaylist()
{
    FInfoLoadTimer->stop();
    // Set before the load is stopped, so that the stopping writes no log through the playback and
    // late loader reports are ignored.
    FDestroying = true;
    // The loader works on this playlist, so it has to end before the items are freed.
    StopInfoLoad();
    delete FInfoLoadTimer;
    FCurrentTrack = nullptr;
    FItems.clear();
    FUndoList.clear();
    QMutexLocker l(&gRegistryLock);
    gRegistry.removeOne(this);
}

// Compares addresses and never reads through the pointer, so a pointer to a deleted playlist may
// be passed. A new playlist at the same address counts as existing.
bool TPlaylist::Exists(const TPlaylist *APlaylist)
{
    QMutexLocker l(&gRegistryLock);
    return gRegistry.contains(const_cast<TPlaylist *>(APlaylist));
}

TPlaylistList TPlaylist::AllPlaylists()
{
    // The caller gets a copy and can walk it without holding the lock.
    QMutexLocker l(&gRegistryLock);
    return gRegistry;
}

void TPlaylist::StopAllInfoLoads()
{
    VC_ASSERT_MAIN_THREAD();
    for (TPlaylist *p : AllPlaylists())
        p->StopInfoLoad();
}

// ---- reading ------------------------------------------------------------------------------

int TPlaylist::IndexOf(const TPlaylistItem *AItem) const
{
    // A linear search by address: null or an item of another list gives -1, and the item itself is
    // not read.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AItem)
            return int(i);
    return -1;
}

TPlaylistItem *TPlaylist::GetItemById(int32_t AId) const
{
    for (const auto &item : FItems)
        if (item->ItemId == AId)
            return item.get();
    return nullptr;
}

TPlaylistItem *TPlaylist::GetPlaylistItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRangeException(
            QStringLiteral("Argument out of range (%1/%2).").arg(AIndex).arg(Count()));
    return FItems[size_t(AIndex)].get();
}

int TPlaylist::GetCurrentTrackIndex()
{
    // The cached row counts only while the current item is really there; otherwise it is searched
    // again and stored.
    if (FCurrentTrackIdx != -1 && FCurrentTrackIdx < Count() && FCurrentTrack &&
        FItems[size_t(FCurrentTrackIdx)].get() == FCurrentTrack)
        return FCurrentTrackIdx;
    FCurrentTrackIdx = FCurrentTrack ? IndexOf(FCurrentTrack) : -1;
    return FCurrentTrackIdx;
}

void TPlaylist::CheckIndex(int AIndex, int ACount) const
{
    // ACount is the first index not allowed. InsertItem passes Count() + 1 so that inserting at
    // the end is accepted.
    if (AIndex < 0 || AIndex >= ACount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

// ---- notification ---------------------------------------------------------------------------

void TPlaylist::DebugLog(const QString &AText)
{
    if (FPlayback && !FDestroying)
        FPlayback->DebugLog(AText);
}

void TPlaylist::Changed(int AChangeId)
{
    // Strictly increasing: two changes within one millisecond must differ, or a check cached
    // against the first would miss the second.
    FLastChanged = std::max(GetTickCountMS(), FLastChanged + 1);
    // Rows may have moved, so the cached row is dropped before GetCurrentTrackIndex is asked for
    // it below.
    FCurrentTrackIdx = -1;
    // Keeps the playback's last started row on the current item: when it moves from row 5 to row
    // 3, the index becomes 3. This happens inside a batch update as well.
    if (FPlayback && FPlayback->CurrentPlaylist() == this && FCurrentTrack)
        FPlayback->SetLastStartedIndex(GetCurrentTrackIndex());
    // Within a batch only the stamp and the indexes above are kept up to date; the listeners hear
    // of it when the outermost EndUpdate calls here again.
    if (FUpdateCount < 1 && !vc::IsPlaybackShutdown()) {
        OnPlaylistChange();
        if (FPlayback) {
            DebugLog(QStringLiteral("PlaylistChanged; Id=%1").arg(AChangeId));
            FPlayback->PlaylistChanged(this);
            FPlayback->QueueCleanup();
        }
        StartInfoLoadTimer();
    }
}

void TPlaylist::BeforeChange()
{
    // The loader refers to rows by index, so it must not run while rows are added, moved or
    // deleted.
    StopInfoLoad();
}

void TPlaylist::BeginUpdate()
{
    VC_ASSERT_MAIN_THREAD();
    // Calls nest, and each one needs its EndUpdate: a count left above zero would silence the
    // later changes.
    ++FUpdateCount;
}

// Only the outermost call with AChanged set reports: going from 2 to 1 stays silent, from 1 to 0
// calls Changed. An outer caller therefore has to pass true when a nested update changed
// something.
void TPlaylist::EndUpdate(int AChangeId, bool AChanged)
{
    VC_ASSERT_MAIN_THREAD();
    const int before = FUpdateCount;
    // Lowered before Changed is called, which would otherwise still see an update in progress.
    --FUpdateCount;
    if (AChanged && before == 1) {
        DebugLog(QStringLiteral("PlaylistEndUpdate; Id=%1").arg(AChangeId));
        Changed(8);
    }
}

void TPlaylist::DoPlaylistUpdated()
{
    OnPlaylistUpdated();
}

// AValue must be an item of this list or null; this is not checked. The list does not own it
// separately, so it has to be cleared before that item is deleted.
void TPlaylist::SetCurrentTrack(TPlaylistItem *AValue)
{
    VC_ASSERT_MAIN_THREAD();
    FCurrentTrackIdx = -1;
    FCurrentTrack = AValue;
    OnCurrentTrackChanged(this);
}

// ---- changing -------------------------------------------------------------------------------

namespace {
// An item carries its path twice, and both are cleaned in the same way.
void CleanItemPaths(TPlaylistItem &AItem)
{
    AItem.FN = CleanPlaylistPath(AItem.FN);
    AItem.T.Filename = CleanPlaylistPath(AItem.T.Filename);
}
} // namespace

// Takes over the item, which must not be null.
void TPlaylist::AddItem(std::unique_ptr<TPlaylistItem> AItem)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    CleanItemPaths(*AItem);
    FItems.push_back(std::move(AItem));
    Changed(1);
}

void TPlaylist::InsertItem(std::unique_ptr<TPlaylistItem> AItem, int APos)
{
    VC_ASSERT_MAIN_THREAD();
    // Checked before anything is touched, so a wrong position leaves the list and its running load
    // as they were.
    CheckIndex(APos, Count() + 1);
    BeforeChange();
    CleanItemPaths(*AItem);
    FItems.insert(FItems.begin() + APos, std::move(AItem));
    Changed(10);
}

std::unique_ptr<TPlaylistItem> TPlaylist::NewTrackItem(const QString &AFN, const TPlaylistAddParams &AParams,
                                                      const vc::TTrackTitleFormatter &ATitles)
{
    auto item = std::make_unique<TPlaylistItem>();
    item->FN = CleanPlaylistPath(AFN);
    item->T.Filename = item->FN;
    // A provisional title: the entry has just its file name so far. InfoLoadTrackUpdated formats
    // it again once the information has been read.
    item->TrackTitle = ATitles.Title(item->T);
    item->Scheduled = AParams.Scheduled;
    item->BroadcastTitle = AParams.BroadcastTitle;
    item->EventId = AParams.EventId;
    item->EventName = AParams.EventName;
    item->EventArtworkOverride = AParams.EventArtworkOverride;
    item->EventArtworkOverrideFN = AParams.EventArtworkOverrideFN;
    item->DTMFExit = AParams.DTMFExit;
    item->Expires = AParams.Expires;
    item->ExpireAction = AParams.ExpireAction;
    item->DurationLimit = AParams.DurationLimit;
    if (IsCommentEntry(AFN))
        item->Kind = TPlaylistItemKind::ikComment;
    else if (IsHourMarkerEntry(AFN))
        item->Kind = TPlaylistItemKind::ikHourMarker;
    return item;
}

TPlaylistItem *TPlaylist::AddTrack(const QString &AFN, const TPlaylistAddParams &AParams)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    auto item = NewTrackItem(AFN, AParams, vc::TTrackTitleFormatter(NowInTimeZone()));
    // Taken before the move, which leaves the unique_ptr empty. The returned item belongs to the
    // list.
    TPlaylistItem *r = item.get();
    // A position outside the existing rows appends instead of raising, unlike InsertItem.
    if (AParams.Position == -1 || AParams.Position >= Count() || AParams.Position < 0)
        FItems.push_back(std::move(item));
    else
        FItems.insert(FItems.begin() + AParams.Position, std::move(item));
    Changed(2);
    return r;
}

// NewIndex is the row the item has afterwards: with A B C D, moving 0 to 2 gives B C A D. The item
// object stays where it is in memory, so pointers to it, such as the current track, remain valid.
void TPlaylist::Move(int CurIndex, int NewIndex)
{
    VC_ASSERT_MAIN_THREAD();
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    BeforeChange();
    if (CurIndex != NewIndex) {
        auto item = std::move(FItems[size_t(CurIndex)]);
        FItems.erase(FItems.begin() + CurIndex);
        FItems.insert(FItems.begin() + NewIndex, std::move(item));
    }
    Changed(3);
}

void TPlaylist::Exchange(int AIndex1, int AIndex2)
{
    VC_ASSERT_MAIN_THREAD();
    CheckIndex(AIndex1, Count());
    CheckIndex(AIndex2, Count());
    BeforeChange();
    std::swap(FItems[size_t(AIndex1)], FItems[size_t(AIndex2)]);
    Changed(9);
}

// Shifts the given rows by ADelta, all of them or none. The indexes must be in ascending order.
void TPlaylist::Relocate(const QList<int> &AIndexes, int ADelta)
{
    VC_ASSERT_MAIN_THREAD();
    if (AIndexes.isEmpty())
        return;
    // Everything is checked before the first row is touched; one target outside the list cancels
    // the whole move.
    for (qsizetype i = 0; i < AIndexes.size(); ++i) {
        const int idx = AIndexes[i];
        if (idx < 0 || idx >= Count() || idx + ADelta < 0 || idx + ADelta >= Count())
            return;
        if (i > 0 && idx < AIndexes[i - 1])
            return;
    }
    BeforeChange();
    std::vector<std::unique_ptr<TPlaylistItem>> taken(size_t(AIndexes.size()));
    // Taken out from the back, so the smaller indexes still fit, and put back from the front. With
    // A B C D E, rows 1 and 2 and a delta of 1, A D E is left; B goes to 2 and C to 3, which gives
    // A D B C E.
    for (qsizetype i = AIndexes.size() - 1; i >= 0; --i) {
        taken[size_t(i)] = std::move(FItems[size_t(AIndexes[i])]);
        FItems.erase(FItems.begin() + AIndexes[i]);
    }
    for (qsizetype i = 0; i < AIndexes.size(); ++i) {
        const int at = qBound(0, AIndexes[i] + ADelta, Count());
        FItems.insert(FItems.begin() + at, std::move(taken[size_t(i)]));
    }
    Changed(4);
}

// Returns the row the item had, or -1 when it is not in the list; Changed is called in both cases.
int TPlaylist::Remove(TPlaylistItem *AItem)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    const int idx = IndexOf(AItem);
    if (idx >= 0) {
        // Cleared before the erase, so the current track never points to a freed item and handlers
        // of the event still find it alive.
        if (AItem == FCurrentTrack)
            SetCurrentTrack(nullptr);
        FItems.erase(FItems.begin() + idx);
    }
    Changed(5);
    return idx;
}

void TPlaylist::DelTrack(int AIndex)
{
    VC_ASSERT_MAIN_THREAD();
    CheckIndex(AIndex, Count());
    BeforeChange();
    if (FItems[size_t(AIndex)].get() == FCurrentTrack)
        SetCurrentTrack(nullptr);
    FItems.erase(FItems.begin() + AIndex);
    Changed(7);
}

void TPlaylist::ClearPlaylist(TPlaylistClearFlag AClearFlag)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    if (AClearFlag == TPlaylistClearFlag::cfAll) {
        FCurrentTrack = nullptr; // the items go first; the event then sees an empty list
        FItems.clear();
        SetCurrentTrack(nullptr);
    } else if (FCurrentTrack) {
        // The partial clears are measured from the current item and remove nothing without one.
        // With row 3 current in a list of 10, cfAbove leaves 7 rows and the other flag leaves 4.
        const int cur = GetCurrentTrackIndex();
        if (cur >= 0) {
            if (AClearFlag == TPlaylistClearFlag::cfAbove)
                FItems.erase(FItems.begin(), FItems.begin() + cur);
            else
                FItems.erase(FItems.begin() + cur + 1, FItems.end());
        }
        FCurrentTrackIdx = -1;
    }
    // The last started row may be gone, so it becomes "no longer known"; -1 for "none" is left
    // alone. If the current item survived, Changed below replaces the -2 with its new row.
    if (FPlayback && FPlayback->CurrentPlaylist() == this && FPlayback->LastStartedIndex() != -1)
        FPlayback->SetLastStartedIndex(-2);
    // Asked for directly because Changed skips the cleanup while an update is open.
    if (FPlayback)
        FPlayback->QueueCleanup();
    Changed(6);
}

int TPlaylist::InsertTracks(const QString &AFN, TPlaylistAddParams AParams)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    // The whole batch is one change for the listeners.
    BeginUpdate();
    int result;
    try {
        result = InsertTracksInUpdate(AFN, AParams);
    } catch (...) {
        // The update has to be closed on an exception too, or the list would never report a change
        // again.
        EndUpdate(3, true);
        throw;
    }
    EndUpdate(3, true);
    return result;
}

int TPlaylist::InsertTracksInUpdate(const QString &AFN, TPlaylistAddParams &AParams)
{
    QString fn = AFN;
    // A relative path is taken from UserDir. One leading backslash is dropped, and the two parts
    // are simply joined, so UserDir has to end with its separator.
    if (!AParams.PlaylistDirectInput && IsRelativePlaylistPath(fn) && !AParams.UserDir.isEmpty()) {
        if (fn.size() > 1 && fn.startsWith(u'\\'))
            fn.remove(0, 1);
        fn = AParams.UserDir + fn;
    }

    TPlaylistEntryArr entries;
    if (AParams.IsFolder) {
        LoadFolderEntries(fn, entries);
        // A folder given with a trailing "/" plays in random order.
        if (fn.size() > 1 && fn.endsWith(u'/'))
            AParams.Shuffle = true;
    } else if (LoadM3U(fn, entries, AParams.PlaylistDirectInput) < 0) {
        // -1 tells a list that could not be read from an empty one, which gives 0.
        return -1;
    }
    return InsertEntriesInUpdate(fn, entries, AParams);
}

int TPlaylist::InsertEntries(const QString &AFN, TPlaylistEntryArr AEntries, TPlaylistAddParams AParams)
{
    VC_ASSERT_MAIN_THREAD();
    BeforeChange();
    BeginUpdate();
    int result;
    try {
        result = InsertEntriesInUpdate(AFN, AEntries, AParams);
    } catch (...) {
        EndUpdate(3, true);
        throw;
    }
    EndUpdate(3, true);
    return result;
}

// Expects an open update and a stopped load, as its callers arrange. AEntries and AParams are
// altered on the way, which is why the public methods take them by value. Returns the number of
// entries.
int TPlaylist::InsertEntriesInUpdate(const QString &AFN, TPlaylistEntryArr &AEntries, TPlaylistAddParams &AParams)
{
    // A Fisher-Yates shuffle: each place from the last down swaps with a random one at or before
    // it. The bound i + 1 includes the place itself, so an entry can also stay.
    if (AParams.Shuffle)
        for (qsizetype i = AEntries.size() - 1; i >= 1; --i)
            AEntries.swapItemsAt(i, qsizetype(QRandomGenerator::global()->bounded(quint64(i + 1))));

    const int result = int(AEntries.size());
    // Worked out before the insertion, because Count() grows with it and the state file needs the
    // row of the first new item.
    const int insertAt = AParams.Position == -1 ? Count() : AParams.Position;
    // One station time for the whole batch: a clock read per item costs more than the
    // formatting, and titles of one load must not straddle a minute. The title format is
    // taken apart once for the batch.
    const vc::TTrackTitleFormatter titles(NowInTimeZone());
    std::vector<std::unique_ptr<TPlaylistItem>> items;
    items.reserve(size_t(result));
    const QString callerTitle = AParams.BroadcastTitle;
    for (const TPlaylistEntry &e : AEntries) {
        // Set back for each entry, so that a title taken from one does not pass to the next.
        AParams.BroadcastTitle = callerTitle;
        // Only without a title from the caller: pauses, URLs, line-ins and teasers of a playlist
        // file then use the title written there as their broadcast title.
        if (!AParams.IsFolder && callerTitle.isEmpty() &&
            (IsPauseEntry(e.Filename) || IsURL(e.Filename) || IsLineInEntry(e.Filename) ||
             IsTeaserEntry(e.Filename)))
            AParams.BroadcastTitle = e.Title;
        items.push_back(NewTrackItem(e.Filename, AParams, titles));
    }
    // Placed as one item at a time from Position on would be: a position inside the list
    // takes the block there, any other appends it.
    if (!items.empty()) {
        const bool inside = AParams.Position >= 0 && AParams.Position < Count();
        // The items are moved, as a unique_ptr cannot be copied, and one insertion of the whole
        // range shifts the following rows once.
        FItems.insert(inside ? FItems.begin() + AParams.Position : FItems.end(),
                      std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        Changed(2);
    }
    // The state lies beside the playlist file: news.m3u has news.m3u.state. Folders and directly
    // given text have none.
    if (!AParams.IsFolder && !AParams.PlaylistDirectInput)
        ApplyPlaylistState(AFN + QStringLiteral(".state"), insertAt, result, AParams.LoadFlags);
    return result;
}

void TPlaylist::ApplyPlaylistState(const QString &AFile, int AStart, int ACount, TPlaylistStateLoadFlags AFlags)
{
    if (!QFileInfo::exists(AFile))
        return;
    TPlaylistState state;
    try {
        ReadComponentFile(&state, AFile);
    } catch (const Exception &) {
        return; // a damaged state file: the items keep their values
    }
    const int n = state.C()->Count();
    // States belong to items by position alone, so a different count means the playlist was
    // changed since and nothing is applied.
    if (n != ACount || AStart < 0 || AStart + n > Count())
        return;
    for (int i = 0; i < n; ++i) {
        const TPlaylistStateItem *s = state.C()->GetItem(i);
        TPlaylistItem *t = FItems[size_t(AStart + i)].get();
        // The played and scheduled marks depend on the flags; fades, cues, mix and level are taken
        // over regardless.
        if (AFlags.testFlag(lfLoadPlayed))
            t->Played = s->Played;
        if (AFlags.testFlag(lfLoadScheduled))
            t->Scheduled = s->Scheduled;
        t->FadeIn = s->FadeIn;
        t->FadeOut = s->FadeOut;
        t->CueIn = s->CueIn;
        t->CueOut = s->CueOut;
        t->Mix = s->Mix;
        t->Level = s->Level;
    }
}

// ---- undo and sorting -----------------------------------------------------------------------

namespace {

// A clone carries nothing of its playout; an undo snapshot keeps the played marks, or an
// undo would offer every aired row for airing again, and the start times the rows showed.
std::unique_ptr<TPlaylistItem> UndoCopy(const TPlaylistItem &AItem)
{
    auto r = AItem.Clone();
    r->Played = AItem.Played;
    r->StartTime = AItem.StartTime;
    return r;
}

} // namespace

void TPlaylist::AddUndo()
{
    TUndoSnapshot snapshot;
    snapshot.Items.reserve(FItems.size());
    snapshot.SourceIds.reserve(FItems.size());
    for (const auto &item : FItems) {
        snapshot.Items.push_back(UndoCopy(*item));
        // The id of the item the copy was made from, by which Undo finds the item on air again.
        snapshot.SourceIds.push_back(item->ItemId);
    }
    // The newest snapshot comes first; beyond five levels the oldest is dropped.
    FUndoList.insert(FUndoList.begin(), std::move(snapshot));
    while (FUndoList.size() > 5)
        FUndoList.pop_back();
}

void TPlaylist::Undo()
{
    VC_ASSERT_MAIN_THREAD();
    if (!CanUndo())
        return;
    // The loader must not run on while the items it works on are freed.
    StopInfoLoad();
    // The item on air stays current when the snapshot holds it: without a current item the
    // next evaluation would go back to the last started row and air it again.
    const int32_t currentId = FCurrentTrack ? FCurrentTrack->ItemId : -1;
    // Cleared first, so the pointer does not outlive the item it points to. The id above is all
    // that is needed to find it again.
    FCurrentTrack = nullptr;
    FItems.clear();
    const TUndoSnapshot &snapshot = FUndoList.front();
    TPlaylistItem *current = nullptr;
    for (size_t i = 0; i < snapshot.Items.size(); ++i) {
        FItems.push_back(UndoCopy(*snapshot.Items[i]));
        if (currentId >= 0 && snapshot.SourceIds[i] == currentId)
            current = FItems.back().get();
    }
    // The older levels know the restored items by the ids they had when taken.
    QHash<int32_t, int32_t> renamed;
    // Maps each old id to that of the restored item. If ids 4 and 5 came back as 21 and 22, an
    // older level that lists 5, 4 is rewritten to 22, 21; ids not in the map stay as they are.
    for (size_t i = 0; i < snapshot.Items.size(); ++i)
        renamed.insert(snapshot.SourceIds[i], FItems[FItems.size() - snapshot.Items.size() + i]->ItemId);
    // Only now, since snapshot refers to this entry and the map above was built from it.
    FUndoList.erase(FUndoList.begin());
    for (TUndoSnapshot &older : FUndoList)
        for (int32_t &id : older.SourceIds)
            id = renamed.value(id, id);
    // Before Changed, which passes the row of the current item on to the playback.
    SetCurrentTrack(current);
    Changed(12);
}

void TPlaylist::SortList(int ASortColumn, int ASortDirection, const TPlaylistSortComparer &AComparer)
{
    VC_ASSERT_MAIN_THREAD();
    AddUndo();
    // The comparer returns a negative number when its first item belongs in front, and a direction
    // of -1 turns that round. Rows that compare equal keep their order. Without a comparer the
    // order stays, but the undo level and the change notice still happen.
    if (AComparer)
        std::stable_sort(FItems.begin(), FItems.end(), [&](const auto &a, const auto &b) {
            return AComparer(ASortColumn, a.get(), b.get()) * ASortDirection < 0;
        });
    Changed(11);
}

// ---- information loading ----------------------------------------------------------------------

void TPlaylist::LoadTrackInfo()
{
    StartInfoLoadTimer();
}

void TPlaylist::StartInfoLoadTimer()
{
    // A running countdown is kept: a burst of changes starts one load.
    if (!FInfoLoadTimer->isActive())
        FInfoLoadTimer->start();
}

void TPlaylist::InfoLoadTimerTimer()
{
    // Ignores a tick that arrives after the timer was stopped, and a nested one while a load is
    // being started.
    if (!FInfoLoadTimer->isActive() || FInInfoLoadTimer)
        return;
    FInInfoLoadTimer = true;
    FInfoLoadTimer->stop();
    DoStartInfoLoad();
    FInInfoLoadTimer = false;
}

void TPlaylist::DoStartInfoLoad()
{
    DebugLog(QStringLiteral("DoStartInfoLoad[PLid=%1]").arg(FPlaylistId));
    if (vc::IsPlaybackShutdown())
        return;
    // At most one loader belongs to a playlist, so the previous one is released first.
    StopInfoLoad();
    TTrackInfoLoaderFactory factory;
    {
        // The factory is copied under the lock and called outside it, so it may use the factory
        // functions above without a deadlock.
        QMutexLocker l(&gFactoryLock);
        factory = gLoaderFactory;
    }
    if (!factory)
        return;
    // Set before Start, or a loader that reports at once would have its finished state
    // overwritten.
    FInfoLoadState = TPlaylistInfoLoadState::lsLoading;
    FInfoLoadThrd = factory(this, FPlayback ? FPlayback->TrackList() : nullptr);
    if (FInfoLoadThrd)
        FInfoLoadThrd->Start();
}

void TPlaylist::StopInfoLoad()
{
    // A pending countdown is cancelled as well, even when no loader is running.
    FInfoLoadTimer->stop();
    if (!FInfoLoadThrd)
        return;
    DebugLog(QStringLiteral("StopInfoLoad[PLid=%1]").arg(FPlaylistId));
    ITrackInfoLoader *loader = FInfoLoadThrd;
    // Forgotten before it is terminated, so a nested call finds nothing to stop and the loader is
    // not used after its release.
    FInfoLoadThrd = nullptr;
    loader->TerminateAndRelease();
}

// AIndex is the row whose information arrived, or -1 when the load is complete. Other values, such
// as a row past the end, are ignored.
void TPlaylist::InfoLoadTrackUpdated(int AIndex)
{
    if (QCoreApplication::closingDown() || FDestroying || vc::IsPlaybackShutdown())
        return;
    if (AIndex >= 0 && AIndex < Count()) {
        FLastUpdatedTrackIdx = AIndex;
        TPlaylistItem *item = FItems[size_t(AIndex)].get();
        item->TrackTitle = FormatTrackTitle(item->T, QString(), false);
        OnTrackInfoUpdated(uint32_t(AIndex));
        // The marks of the item to be started next depend on its information, so the playback has
        // to work them out again.
        if (FPlayback && FPlayback->NextTrack() == item) {
            DebugLog(QStringLiteral("NextTrack Info Update[%1,%2]").arg(FPlaylistId).arg(AIndex));
            FPlayback->NextTrackInfoUpdated();
        }
    } else if (AIndex == -1) {
        FInfoLoadState = TPlaylistInfoLoadState::lsLoaded;
        FLastUpdatedTrackIdx = -1;
        OnTracksInfoLoaded(this);
    }
}

void TPlaylist::SetInfoLoadStateDone(bool AAlways)
{
    // A load still running is not marked as done unless AAlways is set.
    if (AAlways || FInfoLoadState == TPlaylistInfoLoadState::lsLoaded)
        FInfoLoadState = TPlaylistInfoLoadState::lsDone;
}

void TPlaylist::SetInfoLoadStateNeedUpdate(bool AForce)
{
    // Normally only a finished state asks for an update; a load in progress keeps its state unless
    // AForce is set.
    if (AForce || FInfoLoadState == TPlaylistInfoLoadState::lsDone)
        FInfoLoadState = TPlaylistInfoLoadState::lsNeedUpdate;
}

// ---- hour markers ----------------------------------------------------------------------------

void TPlaylist::SetHourMarkers(bool AValue)
{
    FHourMarkers = AValue;
    UpdateHourMarkers();
}

void TPlaylist::SetSkipUpdateHourMarkers(bool AValue)
{
    FSkipUpdateHourMarkers = AValue;
    // Catches up at once on the marker updates that were skipped meanwhile.
    if (!AValue)
        UpdateHourMarkers();
}

namespace {

// The hour (0..23) an item's start time shows on the clock (rounded to the millisecond
// like the time-of-day display), -1 when the item has none. Counted from the day
// fraction itself, so a daylight-saving change cannot shift it.
int StartHour(const TPlaylistItem *AItem)
{
    const double v = AItem->StartTime;
    if (v == -1.0 || !std::isfinite(v))
        return -1;
    constexpr int64_t msPerDay = 24 * 3600 * 1000;
    // Only the day fraction counts, so 2.25 gives 6 like 0.25, and times past midnight work. A
    // fraction just below 1 can round up to a full day, which the next lines turn into hour 0.
    int64_t ms = std::llround(std::fabs(v - std::trunc(v)) * double(msPerDay));
    if (ms >= msPerDay)
        ms -= msPerDay;
    return int(ms / (3600 * 1000));
}

// True when hour AHour opens a new hour after ALastHour: a later hour, or any hour once
// the day turned after 23.
bool IsNewHour(int AHour, int ALastHour)
{
    // 13 to 14 and 23 to 0 open a new hour; 14 to 14 and 14 to 13 do not.
    return AHour > ALastHour || (ALastHour == 23 && AHour < 23);
}

// The first word of a marker's text: the player settings of the playback that plays the
// list when it has them, else the program's player settings, else the default.
QString HourMarkerWord(IPlaylistPlayback *APlayback)
{
    if (const TPlayerSettings *ps = APlayback ? APlayback->PlayerSettings() : nullptr)
        return ps->StrHourMarker;
    if (const TPlayerIni *ini = PlayerIni())
        return ini->StrHourMarker;
    static const TPlayerSettings defaults;
    return defaults.StrHourMarker;
}

} // namespace

void TPlaylist::UpdateHourMarkers()
{
    if (FSkipUpdateHourMarkers)
        return;
    // Removing and inserting markers calls Changed for each row; the update turns that into one
    // notice.
    BeginUpdate();
    bool changed = false;
    try {
        changed = FHourMarkers ? InsertHourMarkers() : RemoveHourMarkers();
    } catch (...) {
        // Some markers may already have been removed or inserted, so the change is reported before
        // the exception goes on.
        EndUpdate(4, true);
        throw;
    }
    // Without a change nothing is reported, which also ends the chain of start time and marker
    // updates.
    EndUpdate(4, changed);
}

bool TPlaylist::RemoveHourMarkers()
{
    bool removed = false;
    // From the back, so that a deletion does not shift rows still to be looked at.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)]->Kind == TPlaylistItemKind::ikHourMarker) {
            DelTrack(i);
            removed = true;
        }
    return removed;
}

bool TPlaylist::InsertHourMarkers()
{
    // Each rebuild changes the list, and a change can ask for start times and so for
    // markers again: the limit breaks such a cycle.
    const int64_t now = HourMarkerTickCount ? HourMarkerTickCount() : GetTickCountMS();
    // A call at least 250 ms after the window began opens a new one with the count at 0. Within it
    // the next three calls still pass and the fourth is refused, so one window allows four.
    if (now - FLastHourMarkerInsert >= 250) {
        FMarkerInsertCallCount = 0;
        FLastHourMarkerInsert = now;
    } else {
        ++FMarkerInsertCallCount;
    }
    if (FMarkerInsertCallCount > 3) {
        DebugLog(QStringLiteral("Hour marker update called too many times"));
        return false;
    }
    // A list whose markers already fit is left untouched, which avoids a needless change.
    if (HourMarkersValid())
        return false;

    DebugLog(QStringLiteral("Hour marker update"));
    // The old markers go first, so the loop below sees just the real items.
    bool changed = RemoveHourMarkers();
    const QString word = HourMarkerWord(FPlayback);
    const QLocale locale;
    int lastHour = -1;
    for (int i = 0; i < Count(); ++i) {
        const int h = StartHour(FItems[size_t(i)].get());
        if (h < 0)
            continue;
        // The first item with a start time sets the hour without getting a marker. Start times of
        // 13:50, 13:58 and 14:02 give one marker, before the third item.
        if (lastHour == -1)
            lastHour = h;
        if (!IsNewHour(h, lastHour))
            continue;
        auto marker = std::make_unique<TPlaylistItem>();
        marker->Kind = TPlaylistItemKind::ikHourMarker;
        marker->FN = QStringLiteral("%1 %2.hourmarker").arg(word, locale.toString(QTime(h, 0), QLocale::ShortFormat));
        marker->T.Filename = marker->FN;
        marker->TrackTitle = FormatTrackTitle(marker->T, QString(), false);
        // The marker's hour is kept as a number here, because HourMarkersValid compares it and the
        // text depends on the locale.
        marker->User = h;
        InsertItem(std::move(marker), i);
        ++i; // past the marker; the loop steps past the item
        lastHour = h;
        changed = true;
    }
    return changed;
}

// Walks the list with the same hour rule as InsertHourMarkers, but changes nothing: false means
// the markers have to be rebuilt.
bool TPlaylist::HourMarkersValid() const
{
    const int n = Count();
    int lastHour = -1;
    bool sawTimed = false;
    bool sawMarker = false;
    for (int i = 0; i < n; ++i) {
        const TPlaylistItem *item = FItems[size_t(i)].get();
        const int h = StartHour(item);
        if (h >= 0) {
            sawTimed = true;
            if (lastHour == -1)
                lastHour = h;
            if (IsNewHour(h, lastHour)) {
                // A new hour needs a marker right here (a marker may carry a start
                // time of its own).
                lastHour = h;
                if (item->Kind != TPlaylistItemKind::ikHourMarker)
                    return false;
                ++i;
            }
        }
        // The index is tested again because the step past a marker above can reach the end of the
        // list.
        if (i < n && FItems[size_t(i)]->Kind == TPlaylistItemKind::ikHourMarker) {
            const int markerHour = FItems[size_t(i)]->User;
            lastHour = markerHour;
            // Neighbours without a start time say nothing about the marker. The item
            // before it belongs to an earlier hour, where 23 comes before every hour
            // of the next day.
            const int before = i > 0 ? StartHour(FItems[size_t(i - 1)].get()) : -1;
            // A marker for 14 after an item at 13 fits; after an item that already starts at 14 it
            // stands too late.
            if (before >= 0 && !IsNewHour(markerHour, before))
                return false;
            const int after = i + 1 < n ? StartHour(FItems[size_t(i + 1)].get()) : -1;
            // The item right behind has to start in the marker's hour: 15 behind a marker for 14
            // means the times have moved on.
            if (after >= 0 && after != markerHour)
                return false;
            sawMarker = true;
        }
    }
    // Markers in a list without any start time are left over from earlier times. A list with
    // neither markers nor times is valid.
    return !(sawMarker && !sawTimed);
}
