/*
 * Gives the playback interfaces their out-of-line destructors and a null default for the player
 * settings.
 */
#include "playback/playbackintf.h"

IPlaylistPlayback::~IPlaylistPlayback() = default;

const TPlayerSettings *IPlaylistPlayback::PlayerSettings() const
{
    return nullptr;
}

IPlaybackController::~IPlaybackController() = default;
