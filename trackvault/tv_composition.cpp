/*
 * Connects the tag chips and the media length cache to their data sources, and disconnects them by
 * putting empty functions in their place.
 */
#include "trackvault/tv_composition.h"

#include "audio/funcs_bass.h"
#include "controls/tagslist.h"
#include "data/db_sqlite.h"
#include "data/tags_vctags.h"

namespace vc::tv {

void ComposeTrackvault()
{
    // Only name and colour are handed on, in the order the tags were loaded.
    TTagsList::SetTagListLoader([](const QString &AFileName) {
        QList<TTagDef> defs;
        for (const TVcTrackTag &t : TVcTags::LoadVcTrackTags(AFileName))
            defs.append({t.Name, t.Color});
        return defs;
    });
    // Measured lengths are kept in the track database's length cache.
    SetDurationCacheCallbacks(DurationCacheLookupCallback, DurationCacheStoreCallback);
}

void LeaveTrackvault()
{
    TTagsList::SetTagListLoader({});
    SetDurationCacheCallbacks({}, {});
}

} // namespace vc::tv
