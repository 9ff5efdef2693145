/*
 * Works out what a playlist row plays and for how long, from its own marks and its track record.
 * The item's mark wins over the record's, a negative one meaning not set, and the length is the
 * distance between the two resulting positions. Stream and pause entries bypass the marks.
 */
#include "playback/playlistitem.h"

#include "core/entrykinds.h"
#include "playback/filetypes.h"

#include <atomic>

namespace {
// Atomic, so items made on different threads still get different ids; the first is 1.
std::atomic<int32_t> gItemIdCounter{0};
} // namespace

TPlaylistItem::TPlaylistItem() : ItemId(++gItemIdCounter)
{
    T.Duration = -1;
}

TPlaylistItem::~TPlaylistItem() = default;

std::unique_ptr<TPlaylistItem> TPlaylistItem::Clone() const
{
    // NextTrackT is not carried over, so GetFilename on the clone gives FN even where this item
    // gives its look-ahead file.
    auto r = std::make_unique<TPlaylistItem>();
    r->T = T;
    r->FN = FN;
    r->InfoLoaded = InfoLoaded;
    r->TrackTitle = TrackTitle;
    r->LastPlayed = LastPlayed;
    r->Scheduled = Scheduled;
    r->BroadcastTitle = BroadcastTitle;
    r->CueIn = CueIn;
    r->CueOut = CueOut;
    r->FadeIn = FadeIn;
    r->FadeOut = FadeOut;
    r->Mix = Mix;
    r->Level = Level;
    r->Kind = Kind;
    r->DurationLimit = DurationLimit;
    return r;
}

void TPlaylistItem::FreeNextTrackT()
{
    NextTrackT.reset();
}

QString TPlaylistItem::GetFilename() const
{
    return NextTrackT ? NextTrackT->Filename : FN;
}

int32_t TPlaylistItem::GetTrackStartPos() const
{
    // Zero is a real mark: CueIn 0 starts at 0 even if T.CueIn is 1500.
    if (CueIn >= 0)
        return CueIn;
    if (T.CueIn >= 0)
        return T.CueIn;
    return 0;
}

int32_t TPlaylistItem::GetTrackEndPos() const
{
    if (CueOut >= 0)
        return CueOut;
    if (T.CueOut >= 0)
        return T.CueOut;
    return T.Duration;
}

int32_t TPlaylistItem::GetDuration() const
{
    if (IsURL(FN) || IsPauseEntry(FN))
        return GetPauseDuration(FN);
    return GetTrackEndPos() - GetTrackStartPos();
}

bool TPlaylistItem::HasCustomCrossfade() const
{
    // A mark of 0 counts as custom, a level of 0 dB does not.
    return FadeIn >= 0 || FadeOut >= 0 || CueIn >= 0 || CueOut >= 0 || Mix >= 0 || Level != 0.0;
}

int TPlaylistItem::GetFileType() const
{
    if (IsContainerEntry(FN))
        return GetFileTypeIndex(FN, QString(), QString(), 1);
    return GetFileTypeIndex(T.Filename, TrackTitle, T.Identifier, 1);
}

double TPlaylistItem::GetDurationSec() const
{
    // Timed entries count before their information is loaded, as their length is in FN.
    const bool timedEntry = IsURL(FN) || IsPauseEntry(FN);
    if (Playable() && (InfoLoaded || timedEntry))
        return GetDuration() / 1000.0;
    return 0;
}
