/*
 * Picks the file names a teaser can announce by walking the playlist forward from a start index.
 * TPlayback::BuildUpcomingList supplies that index, the count and the player settings, and the
 * provider lambda at the end links the method to the teaser engine. A null playlist or playback
 * yields an empty string.
 */
#include "playback/teaser_upcoming.h"

#include "audio/engine_teaser.h"
#include "core/settingbases.h"
#include "data/tags_vctags.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"

namespace vc {

QString BuildTeaserUpcomingList(const TPlaylist *APlaylist, int AStartIndex, int ACount, const TTeaser &ATeaser,
                                const TPlayerSettings *ASettings)
{
    if (!APlaylist || APlaylist->Count() == 0)
        return QString();
    const TPlayerSettings defaults;
    const TPlayerSettings &settings = ASettings ? *ASettings : defaults;
    QStringList tags;
    // The item's tags are lower-cased too, so case does not matter. Empty parts are dropped:
    // "Rock\t\tLive" gives rock and live.
    if (ATeaser.TagsFilter)
        tags = ATeaser.TagsList.toLower().split(QLatin1Char('\t'), Qt::SkipEmptyParts);

    QStringList out;
    int counted = 0;
    // The empty-playlist check above keeps the upper bound from falling below 0, which qBound
    // requires.
    for (int i = qBound(0, AStartIndex, APlaylist->Count() - 1); i < APlaylist->Count(); ++i) {
        const TPlaylistItem *item = APlaylist->GetPlaylistItem(i);
        if (!item->Playable())
            continue;
        // Counted before the filters: with ACount 3 and one special entry among the next three
        // playable items, at most two names come out.
        if (++counted > ACount)
            break;
        if (settings.VOExFileTypes && IsNonMusicFileType(item->GetFileType()))
            continue;
        if (IsVirtualEntry(item->FN))
            continue;
        if (item->T.Rating < settings.VOMinTrackRating)
            continue;
        // A tag filter with no tags lets every item through.
        if (ATeaser.TagsFilter && !tags.isEmpty() && !TVcTags::ContainsAnyTags(tags, item->T.TagsList.toLower()))
            continue;
        out << item->FN;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace vc

QString TPlayback::BuildUpcomingList(const TTeaser &ATeaser) const
{
    if (!FCurrentPlaylist)
        return QString();
    const TPlaylistItem *current = FCurrentPlaylist->CurrentTrack();
    // Without a current track the last started index is used as it is; -1 is raised to 0 by the
    // walk's clamp.
    const int start = current ? FCurrentPlaylist->IndexOf(current) + 1 : FLastStarted.Index;
    return vc::BuildTeaserUpcomingList(FCurrentPlaylist, start, ATeaser.TrackAhead, ATeaser, FPlayerSettings);
}

namespace vc {

void RegisterTeaserUpcomingProvider()
{
    TPlaybackEngineTeaser::SetUpcomingProvider([](TPlaybackEngine *AEngine, const TTeaser &ATeaser) {
        // The cast also gives null for an owner that is not a TPlayback.
        auto *playback = AEngine ? dynamic_cast<TPlayback *>(AEngine->Playback()) : nullptr;
        return playback ? playback->BuildUpcomingList(ATeaser) : QString();
    });
}

} // namespace vc
