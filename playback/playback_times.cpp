// Start times and durations of the items of a playlist as the playback will play them.
#include "playback/playback.h"

#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "playback/filetypes.h"
#include "playback/scheduling.h"

#include <QDateTime>
#include <cmath>

// ---- start times ----------------------------------------------------------------------------

void TPlayback::SubtractNextOverlap(TPlaylist *APlaylist, TPlaylistItem *AItem, int AIndex, double &ADuration)
{
    // An item that is not playable, and the last row of the list, keep their full duration.
    if (!AItem->Playable() || AIndex >= APlaylist->Count() - 1)
        return;
    TPlaylistItem *n1 = nullptr;
    // Rows that are not playable are skipped, so the overlap is worked out against the item that
    // really follows in the audio.
    for (int i = AIndex + 1; i < APlaylist->Count() && !n1; ++i)
        if (APlaylist->GetPlaylistItem(i)->Playable())
            n1 = APlaylist->GetPlaylistItem(i);
    const TPlaylistEntry &t = AItem->T;
    double overlap = 0;
    bool vtRule = false;
    // A voice track next means three items count: this one, the voice track n1 and the playable
    // item n2 after it.
    if (n1 && IsVoiceTrackItem(n1->FN, n1)) {
        TPlaylistItem *n2 = nullptr;
        for (int i = APlaylist->IndexOf(n1) + 1; i < APlaylist->Count() && !n2; ++i)
            if (APlaylist->GetPlaylistItem(i)->Playable())
                n2 = APlaylist->GetPlaylistItem(i);
        bool k;
        const int e = n2 ? GetIntroTime(n2, k) : 0;
        const int f = GetOutroTime(AItem, k);
        // How far before this item's end the voice track has to start, in milliseconds. With a
        // 10000 ms voice track, e = 4000 and a track end equal to t.Duration, vv is 6000, so the
        // remaining 4000 ms of speech lie over n2.
        double vv = double(n1->GetDuration()) + t.Duration - e - AItem->GetTrackEndPos();
        // Without VTIgnoreOutro the voice may not start earlier than the outro allows: vv = 6000
        // with f = 2500 becomes 2500. A negative t.Outro gives -1, which drops the voice track
        // rule and leaves the normal mix rules below to decide.
        if (!PlayerSettingsRef().VTIgnoreOutro && vv > f)
            vv = t.Outro < 0 ? -1 : f;
        if (vv > 0) {
            overlap = vv / 1000.0;
            vtRule = true;
        }
    }
    if (!vtRule) {
        const TPlFileType *ft = FileType(AItem->GetFileType());
        const TProfileSettings &prof = ProfileSettingsRef();
        // The item's own Mix wins, then the file type's mix when the entry has no mix point, then
        // the entry's mix point. The positions are milliseconds and ft->Mix is seconds. With
        // Duration 200000, track end 198000 and Mix 5000 the overlap is 3.0 s.
        if (AItem->Mix >= 0)
            overlap = (AItem->Mix + AItem->GetTrackEndPos() - t.Duration) / 1000.0;
        else if (t.MixPoint < 0 && ft && ft->IsMix &&
                 (!prof.DoNotCrossfadeShortTracks || prof.ShortTrackDuration * 1000 < t.Duration))
            overlap = ft->Mix;
        else if (t.MixPoint < 0)
            overlap = 0;
        else
            overlap = (t.MixPoint + AItem->GetTrackEndPos() - t.Duration) / 1000.0;
        // A mix point behind the cue-out is never reached: the item ends there and
        // nothing overlaps. A negative overlap would lengthen the item.
        overlap = std::max(0.0, overlap);
    }
    ADuration -= overlap;
    // The next item may also be mixed in from a point behind its own start; that lead is taken off
    // as well. MixStart 1500 with a start position of 500 shortens this item by 1.0 s. An item
    // with its own CueIn over an entry without one does not use MixStart.
    if (n1 && n1->T.MixStart >= 0 && (n1->T.CueIn >= 0 || n1->CueIn < 0)) {
        const int w = n1->T.MixStart - n1->GetTrackStartPos();
        if (w > 0)
            ADuration -= w / 1000.0;
    }
    ADuration = std::max(0.0, ADuration);
}

// Milliseconds until the next item takes over, rounded to the nearest one, or -1 for a container
// entry. An index outside the list raises the exception of GetPlaylistItem.
int TPlayback::GetItemDuration(TPlaylist *APlaylist, int AIndex)
{
    TPlaylistItem *it = APlaylist->GetPlaylistItem(AIndex);
    if (IsContainerEntry(it->FN))
        return -1;
    double d = it->GetDurationSec();
    SubtractNextOverlap(APlaylist, it, AIndex, d);
    return int(std::lround(d * 1000));
}

void TPlayback::ResetStartTime(TPlaylist *APlaylist, bool AResetAll)
{
    if (!APlaylist)
        APlaylist = FCurrentPlaylist;
    if (!APlaylist)
        return;
    for (int i = 0; i < APlaylist->Count(); ++i) {
        TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
        // -1.0 means "no start time"; the hour markers read it that way too. Unless AResetAll is
        // set, times flagged with KeepStartTime survive.
        if (AResetAll || !it->KeepStartTime)
            it->StartTime = -1.0;
    }
    APlaylist->DoPlaylistUpdated();
}

void TPlayback::UpdateStartTime(TPlaylist *APlaylist, int AStartTrack, bool AUpdateCurrent)
{
    if (!APlaylist)
        APlaylist = FCurrentPlaylist;
    if (!APlaylist)
        return;
    // Without a current item this stays -1 and the range check below ends the call.
    if (AStartTrack == -1)
        AStartTrack = APlaylist->GetCurrentTrackIndex();
    if (AStartTrack < 0 || AStartTrack >= APlaylist->Count() || APlaylist->Count() == 0)
        return;
    // In shuffle the list order does not tell what plays next, so no times are given while an item
    // is current.
    if (FOptions.Shuffle() && APlaylist == FCurrentPlaylist && APlaylist->CurrentTrack())
        return;
    const int last = std::min(AStartTrack + PlayerSettingsRef().CountStartTimeFor, APlaylist->Count() - 1);
    TPlaylistItem *first = APlaylist->GetPlaylistItem(AStartTrack);
    TDateTime base = StationTime();
    // A run that starts at an item other than the current one counts from that item's
    // TempStartTime when it has one, otherwise from now.
    if (first->TempStartTime >= 0 && first != APlaylist->CurrentTrack())
        base = first->TempStartTime;
    // Seconds since midnight: a day fraction of 0.75 gives 64800. The sum may run past 86400 for
    // items after midnight, and readers then use the fraction of StartTime.
    double s = (base - std::floor(base)) * 86400.0;
    ResetStartTime(APlaylist, false);
    if (AUpdateCurrent) {
        first->StartTime = s / 86400.0;
        first->KeepStartTime = true;
    }
    double d = first->GetDurationSec();
    SubtractNextOverlap(APlaylist, first, AStartTrack, d);
    const TPlaybackState st = PlaybackState();
    // The length of a playing container comes from its stream, because the row itself does not
    // carry it.
    if (first == APlaylist->CurrentTrack() && (st == TPlaybackState::psPlay || st == TPlaybackState::psPause) &&
        IsContainerEntry(first->FN) && MainStream())
        d = MainStream()->GetPlaybackLen() / 1000.0;
    // A stretch of 5 percent turns 200 s into 190 s.
    d *= 1 - first->TimeStretchPercent / 100.0;
    // Count from the moment the playing item started. Only when the run starts at it: a
    // time the user fixed further down, or "now" for a later item, is not moved by how
    // far the playing item has got.
    if (APlaylist == FCurrentPlaylist && APlaylist->CurrentTrack() && first == APlaylist->CurrentTrack())
        s -= (PlaybackPos() - APlaylist->CurrentTrack()->GetTrackStartPos()) / 1000.0;
    for (int k = AStartTrack + 1; k <= last; ++k) {
        // Each step adds 20 ms to the duration: 36000 s plus an item of 180 s puts the next one at
        // 36180.02 s.
        s += d + 0.02;
        TPlaylistItem *it = APlaylist->GetPlaylistItem(k);
        it->StartTime = s / 86400.0;
        // Computed times are not kept, so the next ResetStartTime clears them, also for rows that
        // later fall outside the counted range.
        it->KeepStartTime = false;
        d = it->GetDurationSec();
        SubtractNextOverlap(APlaylist, it, k, d);
        d *= 1 - it->TimeStretchPercent / 100.0;
    }
    // Must come after the loop: inserting or removing markers shifts the row numbers that the loop
    // counts with.
    APlaylist->UpdateHourMarkers(); // placed by the new start times
    APlaylist->DoPlaylistUpdated();
}
