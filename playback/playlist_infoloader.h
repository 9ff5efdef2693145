#pragma once
// The background information loader of the program's playlists: the track-information
// loader (data/trackinfo_loader.h) over a TPlaylist, its items and its playback. The
// program makes it every playlist's loader:
//
//   vc::SetTrackInfoLoaderFactory(vc::MakePlaylistInfoLoader);   // at start-up
//   ...
//   TPlayback::Shutdown();                 // stops every playlist's loader
//   vc::WaitForPlaylistInfoLoaders(5000);  // before the track database closes
#include "playback/playlist.h"

class TTrackListBase;

namespace vc {

// A loader for APlaylist and the track lists ATrackList (may be null), made suspended;
// the playlist starts it and, when it stops it, the loader ends and frees itself in the
// background.
ITrackInfoLoader *MakePlaylistInfoLoader(TPlaylist *APlaylist, TTrackListBase *ATrackList);
// Waits up to AWaitMs for the threads of every loader started so far to end; true when
// none is left. Loaders read tags and the track database on their own threads, so the
// program waits here (after stopping them) before it closes the database.
bool WaitForPlaylistInfoLoaders(int AWaitMs);

} // namespace vc
