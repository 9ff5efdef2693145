#pragma once
// The tracks a teaser plays hooks of: the playlist's next playable items, after the
// teaser's and the player's filters.
#include "core/playlistentry.h"

#include <QString>

class TPlaylist;
class TPlayerSettings;

namespace vc {

// From AStartIndex (clamped to the playlist) to the end: items that are not playable are
// skipped; every playable item counts, and the walk stops once more than ACount have
// counted. A counted item is still left out when
// - ASettings->VOExFileTypes is on and its file type is a user type not marked as music,
// - its name is a special entry rather than a file,
// - its rating is below ASettings->VOMinTrackRating,
// - the teaser filters by tags and the item has none of the teaser's tags.
// The rest give their file names, one per line. Null settings: the defaults.
QString BuildTeaserUpcomingList(const TPlaylist *APlaylist, int AStartIndex, int ACount, const TTeaser &ATeaser,
                                const TPlayerSettings *ASettings);

// Lets the teaser engine ask the playback that owns it for its upcoming tracks.
void RegisterTeaserUpcomingProvider();

} // namespace vc
