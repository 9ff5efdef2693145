/*
 * Registers this program's callbacks with shared components and swaps them for empty ones on
 * leaving, so the two functions have to stay in step.
 */
#include "cuebench/cb_composition.h"

#include "audio/funcs_bass.h"
#include "controls/tagslist.h"
#include "data/db_sqlite.h"
#include "data/tags_vctags.h"
#include "player/panels/frm_taglist.h"

namespace vc::cuebench {

void ComposeCuebench()
{
    TTagsList::SetTagListLoader([](const QString &AFileName) {
        // Only the name and colour of a tag are passed on.
        QList<TTagDef> defs;
        for (const TVcTrackTag &t : TVcTags::LoadVcTrackTags(AFileName))
            defs.append({t.Name, t.Color});
        return defs;
    });
    RegisterTagDialogs();
    SetDurationCacheCallbacks(DurationCacheLookupCallback, DurationCacheStoreCallback);
}

void LeaveCuebench()
{
    TTagsList::SetTagListLoader({});
    TTagsList::SetTagDialogs({}, {});
    SetDurationCacheCallbacks({}, {});
}

} // namespace vc::cuebench
