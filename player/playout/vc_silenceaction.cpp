// What the controller does without a user's hand: on silence, on a DTMF exit code and when an
// event's duration limit is reached.
#include "player/playout/vc_playbackcontrol.h"

#include "playback/playback.h"
#include "playback/playlist.h"

void TPlaybackControl::OnSilence(void *Sender)
{
    Q_UNUSED(Sender);
}

void TPlaybackControl::ProcessDTMFExit(const QString &DE)
{
    Q_UNUSED(DE);
}

int TPlaybackControl::ProcessDTMFExitSkip(TPlaylist *PL, const QString &DE, bool &Found)
{
    Q_UNUSED(PL);
    Q_UNUSED(DE);
    Q_UNUSED(Found);
    return 0;
}

bool TPlaybackControl::ItemTypeInDTMFSkipList(const TPlaylistItem *AItem) const
{
    Q_UNUSED(AItem);
    return false;
}

void TPlaybackControl::OnDurationLimit(TPlayback *Sender)
{
    Q_UNUSED(Sender);
}
