#pragma once
// The rules a playlist applies on top of its list while a playback plays from it: the
// search for the next playable item with the file-type skip rules, the clean-up of
// scheduled items, the reset of expiry times and the removal of played items when the
// playlist works as a queue. Main thread.
#include "playback/playlist.h"

class TPlayback;

namespace vc {

// Index of the next playable item after AIdx in direction ADelta, -1 when none;
// ALastIdx gets the last index examined. Skip rules act only on a forward search that
// starts at the playing item.
int FindNextPlayable(TPlaylist *APlaylist, TPlayback *APlayback, int AIdx, int ADelta, int &ALastIdx);
int GetNextPlayableIndex(TPlaylist *APlaylist, TPlayback *APlayback, int AIdx, int ADelta);
// True when a file-type rule passes over the item after the item the playback plays
// (which may be in another list); writes the rule to the playback's debug log.
bool ItemIsSkipped(TPlaylist *APlaylist, TPlayback *APlayback, int AIndex);
// True when the list holds a scheduled item not yet played; also fills the list's
// ScheduleCheckData. Answers from that cache until the list changes (an item marked
// played without a change notice is seen with the next change).
bool CheckHasUnplayedScheduledTracks(TPlaylist *APlaylist);
// Removes every scheduled item (stAll) or the items of events that are done (stPlayed:
// every item played, unplayable or skipped, none playing). One change notice.
TScheduleDelRes ClearScheduledTracks(TPlaylist *APlaylist, TPlayback *APlayback, TPlaylistScheduledTrackType T);
// Clears the expiry of the item at AStart (-1: the current one) and of the items after
// it that share that expiry. No change notice.
void ResetSchedulerExpires(TPlaylist *APlaylist, int AStart);
// In queue mode: removes the item that played last (and passed-over comments and skipped
// items up to the current one) unless it is queued. True when anything was removed.
bool RemovePlayedTrack(TPlaylist *APlaylist, TPlayback *APlayback);

} // namespace vc
