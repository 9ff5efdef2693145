// The relay's stand-in item and the re-reading of a file's track information.
#include "playback/playback.h"

#include "playback/playlistitem.h"

void TPlayback::ResetRelayInfo() { FRelayInfo = std::make_unique<TPlaylistItem>(); }

// File names are compared exactly: two names that differ only in case are two files here.
void TPlayback::UpdateTrackInfoByFilename(const QString &AFN)
{
    if (AFN.isEmpty())
        return;
    for (TPlaylist *pl : TPlaylist::AllPlaylists()) {
        if (pl->Playback() != this)
            continue;
        bool any = false;
        for (int i = 0; i < pl->Count(); ++i) {
            TPlaylistItem *it = pl->GetPlaylistItem(i);
            if (it->FN == AFN) {
                it->InfoLoaded = false;
                any = true;
            }
        }
        if (any)
            pl->LoadTrackInfo();
    }
}
