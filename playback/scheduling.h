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
bool ItemIsSkipped(TPlaylist *APlaylist, TPlayback *APlayback, int AIndex);
bool CheckHasUnplayedScheduledTracks(TPlaylist *APlaylist);
TScheduleDelRes ClearScheduledTracks(TPlaylist *APlaylist, TPlayback *APlayback, TPlaylistScheduledTrackType T);
void ResetSchedulerExpires(TPlaylist *APlaylist, int AStart);
bool RemovePlayedTrack(TPlaylist *APlaylist, TPlayback *APlayback);

} // namespace vc
