/*
 * Keeps what decides and records which item plays next. The queue holds bare playlist and item
 * pointers and reports its changes through OnChange, while the options tell the playback to work
 * out its next item again. Because the queue owns nothing, Cleanup has to run after playlists
 * change; TPlaylist asks the playback for that. The records of started and preloaded items own
 * clones, engines and scan streams, so most of their code is about who frees what.
 */
#include "playback/playbackqueue.h"

#include "audio/engine_base.h"

// ---- TPlaybackQueue -----------------------------------------------------------------------

void TPlaybackQueue::Changed()
{
    OnChange();
}

// The same item may be queued more than once, and entries are accepted while the queue is paused.
void TPlaybackQueue::Add(TPlaylist *LV, TPlaylistItem *Item)
{
    FList.append({LV, Item, false});
    Changed();
}

void TPlaybackQueue::AddFirst(TPlaylist *LV, TPlaylistItem *Item)
{
    FList.prepend({LV, Item, false});
    Changed();
}

void TPlaybackQueue::AddScheduled(TPlaylist *LV, int Idx, bool AfterScheduled, bool OnlyFirst)
{
    // Unlike Add, a paused queue takes no scheduled entries.
    if (!LV || Idx < 0 || Idx >= LV->Count() || FPauseQueue)
        return;
    int p = 0;
    // Puts the block behind the scheduled entries at the head, before the first one that is not
    // scheduled. With two scheduled entries and then a manual one, p is 2; if all are scheduled, p
    // stays at the end. Without AfterScheduled the block goes to the very front.
    if (AfterScheduled) {
        p = int(FList.size());
        for (int i = 0; i < FList.size(); ++i)
            if (!FList[i].Scheduled) {
                p = i;
                break;
            }
    }
    int last = Idx;
    if (!OnlyFirst) {
        // Takes the neighbours of the same event along: event ids 7, 7, 7, 9 from row 0 give last
        // = 2.
        const int32_t ev = LV->GetPlaylistItem(Idx)->EventId;
        while (last + 1 < LV->Count() && LV->GetPlaylistItem(last + 1)->EventId == ev)
            ++last;
    }
    // The position advances with each insert; a fixed one would queue the block in reverse.
    for (int i = Idx; i <= last; ++i)
        FList.insert(p++, {LV, LV->GetPlaylistItem(i), true});
    Changed();
}

void TPlaybackQueue::Insert(int AIndex, const TPlaybackQueueItem &AValue)
{
    // An index equal to the size is allowed here and appends, while Delete and GetItem refuse it.
    if (AIndex < 0 || AIndex > FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FList.insert(AIndex, AValue);
    Changed();
}

void TPlaybackQueue::Delete(TPlaylist *LV, TPlaylistItem *Item)
{
    for (int i = 0; i < FList.size(); ++i)
        if (FList[i].Playlist == LV && (Item == nullptr || FList[i].Item == Item)) {
            // Returns right after one removal, so a second entry for the same item stays, and the
            // loop does not go on over a list that OnChange handlers may have altered.
            FList.removeAt(i);
            Changed();
            return;
        }
}

void TPlaybackQueue::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FList.removeAt(AIndex);
    Changed();
}

void TPlaybackQueue::Clear()
{
    FList.clear();
    Changed();
}

TPlaybackQueueItem TPlaybackQueue::Get(bool ADelete, int AIndex)
{
    if (FPauseQueue || AIndex < 0 || AIndex >= FList.size())
        return {};
    // A copy, because removing the entry would leave a reference into the list invalid.
    TPlaybackQueueItem r = FList[AIndex];
    if (ADelete) {
        FList.removeAt(AIndex);
        Changed();
    }
    return r;
}

TPlaybackQueueItem TPlaybackQueue::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FList[AIndex];
}

bool TPlaybackQueue::Queued(TPlaylist *LV, TPlaylistItem *Item) const
{
    for (const TPlaybackQueueItem &q : FList)
        if (q.Playlist == LV && q.Item == Item)
            return true;
    return false;
}

bool TPlaybackQueue::QueuedScheduledOnly() const
{
    // An empty queue is not "scheduled only": true means there is at least one entry.
    if (FList.isEmpty())
        return false;
    for (const TPlaybackQueueItem &q : FList)
        if (!q.Scheduled)
            return false;
    return true;
}

// Pausing keeps the entries; they are just not handed out by Get until the pause ends.
void TPlaybackQueue::SetPause(bool Value)
{
    FPauseQueue = Value;
    Changed();
}

void TPlaybackQueue::Cleanup()
{
    // Without a handler nothing is known about the live playlists, so every entry stays.
    if (FList.isEmpty() || !OnGetPlaylistList)
        return;
    TPlaylistList lists;
    OnGetPlaylistList(lists);
    const int before = int(FList.size());
    // Runs from the back so that a removal does not shift entries still to be checked.
    for (int i = int(FList.size()) - 1; i >= 0; --i) {
        const TPlaybackQueueItem &q = FList[i];
        // The order matters: the playlist pointer may be stale, so it is first compared by address
        // and used for IndexOf only when it still exists. IndexOf compares addresses too and never
        // reads the item.
        const bool keep = lists.contains(q.Playlist) && TPlaylist::Exists(q.Playlist) && q.Playlist->IndexOf(q.Item) >= 0;
        if (!keep)
            FList.removeAt(i);
    }
    // Silent when nothing was dropped, as playlists ask for a cleanup after ordinary changes as
    // well.
    if (FList.size() != before)
        Changed();
}

// ---- TPlaybackOptions ---------------------------------------------------------------------

void TPlaybackOptions::Changed(const char *ALine)
{
    // The options can be set before a playback is attached; then only the flags change.
    if (FPlayback) {
        FPlayback->DebugLog(QString::fromLatin1(ALine));
        FPlayback->InvalidateNextTrack();
    }
}

void TPlaybackOptions::SetRepeatTrack(bool Value)
{
    FRepeatTrack = Value;
    Changed("Opt:Rpt");
}
void TPlaybackOptions::SetShuffle(bool Value)
{
    FShuffle = Value;
    Changed("Opt:Shf");
}
void TPlaybackOptions::SetRepeatList(bool Value)
{
    FRepeatList = Value;
    Changed("Opt:Rpl");
}
void TPlaybackOptions::SetBreak(bool Value)
{
    FBreak = Value;
    Changed("Opt:Brk");
}
void TPlaybackOptions::SetOptions(bool ARepeatTrack, bool AShuffle, bool ARepeatList, bool ABreak)
{
    FRepeatTrack = ARepeatTrack;
    FShuffle = AShuffle;
    FRepeatList = ARepeatList;
    FBreak = ABreak;
    // One call after all four flags, so the next item is not worked out from a half-set
    // combination.
    Changed("Opt:All");
}

// ---- records ------------------------------------------------------------------------------

void TPlaybackStartedTrack::Init()
{
    Item.reset();
    Index = -1;
    Aired = false;
    Playlist = nullptr;
}

// Forgets the item and the playlist but leaves Index, OriginalIndex, Aired and FileType, so the
// position in the list outlives the item.
void TPlaybackStartedTrack::Reset()
{
    Item.reset();
    OriginalItem = nullptr;
    Playlist = nullptr;
}

void TPlaybackStartedTrack::Update(TPlaylist *APlaylist, TPlaylistItem *AItem, int32_t AIndex)
{
    Reset();
    Aired = false;
    OriginalItem = AItem;
    OriginalIndex = AIndex;
    // A clone, so the record stays readable after the playlist has deleted the original. Index is
    // not touched here; SetIndex sets it.
    Item = AItem ? AItem->Clone() : nullptr;
    Playlist = APlaylist;
}

void TPlaybackStartedTrack::Assign(const TPlaybackStartedTrack &ASource)
{
    if (&ASource == this)
        return;
    OriginalItem = ASource.OriginalItem;
    OriginalIndex = ASource.OriginalIndex;
    // Cloned again because each record owns its item.
    Item = ASource.Item ? ASource.Item->Clone() : nullptr;
    Index = ASource.Index;
    Aired = ASource.Aired;
    Playlist = ASource.Playlist;
    FileType = ASource.FileType;
}

TTrackData::TTrackData()
{
    ScanData = TTrackScanData();
    // -1 keeps "no value" apart from a real 0.
    ScanData.PrescannedLength = -1;
    ScanData.DetectedMixPoint = -1;
}

// The stream handle stays 0 in the copy: both destructors would otherwise free the same stream.
TTrackData::TTrackData(const TTrackData &AOther)
    : ScanData(AOther.ScanData), Scanned(AOther.Scanned), ReplayGain(AOther.ReplayGain)
{
}

TTrackData::~TTrackData()
{
    KeepScanStream(QString(), 0);
}

// Takes ownership of AStream and frees the one held before. A call with 0 just frees, which is how
// the destructor uses it. AStream must not be the handle already held.
void TTrackData::KeepScanStream(const QString &AFN, uint32_t AStream)
{
    if (FScanStream)
        BASS_StreamFree(FScanStream);
    FScanFile = AFN;
    FScanStream = AStream;
}

void TTrackData::GiveScanStream(TPlaybackEngine *AEngine)
{
    // When the engine accepts the stream it owns it, so the handle is cleared before the call
    // below, which would free it.
    if (FScanStream && AEngine && AEngine->FN() == FScanFile && AEngine->TakeScanStream(FScanStream))
        FScanStream = 0;
    KeepScanStream(QString(), 0);
}

TPreloadedTrack::TPreloadedTrack() = default;
TPreloadedTrack::~TPreloadedTrack() = default;

bool TPreloadedTrack::Check(const QString &AFN) const
{
    // Exact: names that differ only in case are different files here.
    return !FN.isEmpty() && FN == AFN && E != nullptr;
}

// With AFree false the three pointers are released without deleting; whatever the caller has not
// taken by then leaks.
void TPreloadedTrack::Reset(bool AFree)
{
    T = TPlaylistEntry::Empty();
    TagReadRes = {};
    FN.clear();
    StreamTitle.clear();
    NeedSendTitle = false;
    if (AFree) {
        E.reset();
        TrackData.reset();
        Artwork.reset();
    } else {
        (void)E.release();
        (void)TrackData.release();
        (void)Artwork.release();
    }
}

void TSelectedRandomTrack::InitSelector(TPlaylist *APlaylist)
{
    if (!Selector)
        Selector = std::make_unique<TTrackSelector>(TTrackSelectorAlgo::stWeighted);
    const int n = APlaylist ? APlaylist->Count() : 0;
    // The selector is set up again only for another playlist or another item count, so its state
    // carries over between picks. Playlist must still hold the previous list here.
    if (n != Selector->TrackCount() || APlaylist != Playlist)
        Selector->SetTrackCount(n);
    Playlist = APlaylist;
}
