/*
 * Decides which list item comes next and which finished items leave a playlist. The search asks
 * ItemIsSkipped about each candidate and, on a forward search from the playing item, records the
 * rejection as ifSkippedOnNext on the item. ClearScheduledTracks and RemovePlayedTrack later read
 * that flag, so a passed-over item can count as done although it never played. Two notions of
 * current are used: the searched list's own current track, and the item the playback plays, which
 * may sit in another list.
 */
#include "playback/scheduling.h"

#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "playback/playback.h"

#include <QHash>

namespace vc {

namespace {
// Looks only at the current track of APlaylist itself, unlike PlayingItem. The null test keeps a
// null item from matching a list without a current track.
bool IsCurrent(TPlaylist *APlaylist, TPlaylistItem *AItem)
{
    return AItem && APlaylist->CurrentTrack() == AItem;
}

// The item the playback plays now, wherever the searched list is (a queue entry or the
// next playlist may be another list than the playing one).
TPlaylistItem *PlayingItem(TPlayback *APlayback)
{
    if (!APlayback || !APlayback->CurrentPlaylist())
        return nullptr;
    return APlayback->CurrentPlaylist()->CurrentTrack();
}

bool ListHasName(const QStringList &AList, const QString &AName)
{
    for (const QString &s : AList)
        if (s.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

// AIndex must be a valid index, as the item there is used unchecked. With nothing playing, or a
// candidate whose file type is unknown to the playback, no rule applies.
bool ItemIsSkipped(TPlaylist *APlaylist, TPlayback *APlayback, int AIndex)
{
    TPlaylistItem *cur = PlayingItem(APlayback);
    if (!cur)
        return false;
    TPlaylistItem *cand = APlaylist->GetPlaylistItem(AIndex);
    const int curFT = cur->GetFileType();
    const TPlFileType *ft = APlayback->FileType(cand->GetFileType());
    if (!ft)
        return false;
    // Tested before the file-type rules and not subject to RepeatTrack, which switches off only
    // the two rules below.
    if (cur->Scheduled && ft->SkipAfterScheduled && !cand->Scheduled) {
        APlayback->WriteDebugLog(QStringLiteral("ItemIsSkipped = 1 (scheduled)"));
        return true;
    }
    const bool repeat = APlayback->Options().RepeatTrack();
    // A playing item of file type 0 or 1 never triggers this rule; the same limit holds for the
    // following item in the rule below. Type names are compared without regard to case.
    if (ft->SkipAfterFileTypes && curFT > 1 && !repeat) {
        if (const TPlFileType *c = APlayback->FileType(curFT); c && ListHasName(ft->SkipFTList, c->Name)) {
            APlayback->WriteDebugLog(QStringLiteral("ItemIsSkipped = 1 (after FT)"));
            return true;
        }
    }
    // Looks at the direct neighbour in the list, playable or not. For candidate 4 in a list of 6
    // that is item 5; candidate 5 has no neighbour and passes.
    if (ft->SkipBeforeFileTypes && AIndex + 1 < APlaylist->Count() && !repeat) {
        const int nextFT = APlaylist->GetPlaylistItem(AIndex + 1)->GetFileType();
        if (const TPlFileType *n = APlayback->FileType(nextFT);
            nextFT > 1 && n && ListHasName(ft->SkipBeforeFTList, n->Name)) {
            APlayback->WriteDebugLog(QStringLiteral("ItemIsSkipped = 1 (before FT)"));
            return true;
        }
    }
    return false;
}

int FindNextPlayable(TPlaylist *APlaylist, TPlayback *APlayback, int AIdx, int ADelta, int &ALastIdx)
{
    // Worked out once, before AIdx moves: the whole search counts as starting from the playing
    // item, however many items it passes.
    const bool fromCurrent = ADelta == 1 && APlayback && AIdx >= 0 && AIdx < APlaylist->Count() &&
                             APlaylist->GetPlaylistItem(AIdx) == PlayingItem(APlayback);
    for (;;) {
        // Steps before looking, so the start item itself is never returned. From 3 with delta 1
        // the first candidate is 4; in a list of 5 a failed search ends with ALastIdx = 5 and the
        // result -1.
        AIdx += ADelta;
        ALastIdx = AIdx;
        if (AIdx < 0 || AIdx >= APlaylist->Count())
            return -1;
        const bool skipped = ItemIsSkipped(APlaylist, APlayback, AIdx);
        TPlaylistItem *it = APlaylist->GetPlaylistItem(AIdx);
        if (it->Playable() && !(fromCurrent && skipped)) {
            // An earlier search may have flagged this item; now that it is chosen, a leftover flag
            // would make the clean-ups treat it as passed over.
            it->ItemFlags &= ~TPlaylistItemFlags(ifSkippedOnNext);
            return AIdx;
        }
        if (fromCurrent && skipped)
            it->ItemFlags |= ifSkippedOnNext;
    }
}

int GetNextPlayableIndex(TPlaylist *APlaylist, TPlayback *APlayback, int AIdx, int ADelta)
{
    int last;
    return FindNextPlayable(APlaylist, APlayback, AIdx, ADelta, last);
}

bool CheckHasUnplayedScheduledTracks(TPlaylist *APlaylist)
{
    // The flags live in the playlist (ScheduleCheckData) so the scheduler can read them
    // after the call; they are the check's own cache, not part of the list.
    TPlaylistScheduleCheckData &check = APlaylist->ScheduleCheckData();
    // Read before the scan and stored only after it, so the flags and the stamp describe the same
    // state of the list.
    const int64_t changed = APlaylist->LastChanged();
    if (check.TS == changed)
        return check.HasScheduledTracks;
    check.HasScheduledTracks = check.HasAnyScheduledTracks = check.HasExpirationTracks = false;
    for (int i = 0; i < APlaylist->Count(); ++i) {
        if (check.HasScheduledTracks && check.HasExpirationTracks)
            break; // all three known (the first implies the second)
        const TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
        if (it->Scheduled) {
            check.HasAnyScheduledTracks = true;
            if (!it->Played)
                check.HasScheduledTracks = true;
        }
        if (it->Expires != 0)
            check.HasExpirationTracks = true;
    }
    check.TS = changed;
    return check.HasScheduledTracks;
}

TScheduleDelRes ClearScheduledTracks(TPlaylist *APlaylist, TPlayback *APlayback, TPlaylistScheduledTrackType T)
{
    TScheduleDelRes res;
    int deleted = 0;
    // Deletes one item and keeps the bookkeeping right. The current track is tested before
    // DelTrack, while the item still exists. If items 0, 1 and 3 are scheduled and 3 is current,
    // DeletedBeforePlaying becomes 2.
    auto del = [&](int AIndex) {
        TPlaylistItem *it = APlaylist->GetPlaylistItem(AIndex);
        if (IsCurrent(APlaylist, it)) {
            res.DeletedBeforePlaying = deleted;
            res.PlayingDeleted = true;
        }
        // Keeps the index on the same item after the list closes up: with 5 started last, deleting
        // 2 gives 4. Deleting 5 itself also gives 4, the item before the gap.
        if (APlayback && APlayback->LastStartedIndex() >= AIndex)
            APlayback->SetLastStartedIndex(APlayback->LastStartedIndex() - 1);
        APlaylist->DelTrack(AIndex);
        ++deleted;
    };
    APlaylist->BeginUpdate();
    if (T == TPlaylistScheduledTrackType::stAll) {
        // The index advances only when nothing was deleted, because the next item moves into the
        // freed place.
        for (int i = 0; i < APlaylist->Count();) {
            if (APlaylist->GetPlaylistItem(i)->Scheduled)
                del(i);
            else
                ++i;
        }
    } else {
        // Maps an event to whether all its items seen so far are finished. Once false it stays
        // false: with two played items and one waiting, the event ends as false and all three
        // stay.
        QHash<int32_t, bool> done;
        bool any = false;
        for (int i = 0; i < APlaylist->Count(); ++i) {
            TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
            if (!it->Scheduled || (done.contains(it->EventId) && !done.value(it->EventId)))
                continue;
            const bool finished =
                (it->Played || !it->Playable() || it->ItemFlags.testFlag(ifSkippedOnNext)) && !IsCurrent(APlaylist, it);
            done[it->EventId] = finished;
        }
        for (bool v : done)
            any = any || v;
        if (any)
            for (int i = 0; i < APlaylist->Count();) {
                TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
                if (it->Scheduled && done.value(it->EventId) && !IsCurrent(APlaylist, it))
                    del(i);
                else
                    ++i;
            }
    }
    APlaylist->EndUpdate(2, deleted > 0);
    return res;
}

// Stops at the first different expiry, so a later block with the same time keeps it. With expiries
// A, A, B, A and a start at 0, only the first two are cleared.
void ResetSchedulerExpires(TPlaylist *APlaylist, int AStart)
{
    if (AStart == -1)
        AStart = APlaylist->GetCurrentTrackIndex();
    if (AStart < 0 || AStart >= APlaylist->Count())
        return;
    const TDateTime x = APlaylist->GetPlaylistItem(AStart)->Expires;
    if (x <= 0)
        return;
    for (int i = AStart; i < APlaylist->Count(); ++i) {
        TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
        if (it->Expires != x)
            break;
        it->Expires = 0;
    }
}

bool RemovePlayedTrack(TPlaylist *APlaylist, TPlayback *APlayback)
{
    if (!APlaylist->QueueMode() || !APlayback || APlayback->Options().RepeatList())
        return false;
    // Picks the track to remove together with the item to be played next, which must survive.
    // LastStarted has precedence; PrevTrack2 serves when it holds no item, and then the next item
    // is only peeked at.
    const TPlaybackStartedTrack *started = nullptr;
    TPlaylistItem *next = nullptr;
    if (APlayback->LastStarted().Item) {
        started = &APlayback->LastStarted();
        next = APlayback->NextTrack();
    } else if (APlayback->PrevTrack2().Item) {
        started = &APlayback->PrevTrack2();
        TPlaylist *pl = nullptr;
        APlayback->PeekNextTrack(next, pl);
    } else {
        return false;
    }
    int idx = started->OriginalIndex;
    // The list may have changed since the track started, so the stored index counts only if the
    // same item is still there; otherwise the item is searched for.
    if (idx < 0 || idx >= APlaylist->Count() || APlaylist->GetPlaylistItem(idx) != started->OriginalItem)
        idx = APlaylist->IndexOf(started->OriginalItem);
    if (idx < 0)
        return false;
    TPlaylistItem *it = APlaylist->GetPlaylistItem(idx);
    if (!it->Played || IsCurrent(APlaylist, it) || it == next)
        return false;
    const bool shuffle = APlayback->Options().Shuffle();
    // Without shuffle the range reaches up to the item before the current one: with the played
    // item at 2 and the current at 5 it is 4 down to 2. With shuffle, neighbours were not passed
    // over in list order, so only idx is considered.
    int from = shuffle ? idx : std::clamp(APlaylist->GetCurrentTrackIndex() - 1, 0, APlaylist->Count() - 1);
    from = std::max(from, idx);
    bool removed = false;
    // Runs downwards so that a deletion does not move the items still to be examined.
    for (int i = from; i >= idx; --i) {
        TPlaylistItem *c = APlaylist->GetPlaylistItem(i);
        if (APlayback->PlaybackQueue().Queued(APlaylist, c))
            continue;
        if (i == idx || c->ItemFlags.testFlag(ifSkippedOnNext) ||
            (!shuffle && c->Kind == TPlaylistItemKind::ikComment)) {
            APlaylist->DelTrack(i);
            removed = true;
        }
    }
    return removed;
}

} // namespace vc
