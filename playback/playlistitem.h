#pragma once
// One row of a playlist: a file or special entry, its track record, the item's own cue,
// fade, mix and level settings, the scheduler event that inserted it, and what playout
// writes into it. Every item belongs to exactly one TPlaylist; snapshots and the
// playback hold clones (Clone), never the same object.
#include "audio/engine_timemarks.h" // TTimeMarkType, TTimeMarkTypes
#include "core/formatting.h" // TDateTime
#include "core/playlistentry.h"

#include <QFlags>
#include <QString>
#include <cstdint>
#include <memory>

enum class TPlaylistItemKind : uint8_t {
    ikTrack = 0,      // a playable entry (files and every special entry that plays)
    ikComment = 1,    // ".comment"; not playable
    ikSkipTrack = 2,  // retired by its event's duration limit; kept, never played
    ikHourMarker = 3, // ".hourmarker"; not playable
};

enum TPlaylistItemFlag : uint8_t {
    ifDuplicate = 1 << 0,
    ifNonExistent = 1 << 1,
    ifSkippedOnNext = 1 << 2,
};
Q_DECLARE_FLAGS(TPlaylistItemFlags, TPlaylistItemFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlaylistItemFlags)

class TPlaylistItem
{
public:
    TPlaylistItem();
    ~TPlaylistItem();
    TPlaylistItem(const TPlaylistItem &) = delete;
    TPlaylistItem &operator=(const TPlaylistItem &) = delete;

    TPlaylistEntry T;                     // tags and stored parameters; Duration -1 until loaded
    std::unique_ptr<TPlaylistEntry> NextTrackT; // look-ahead entry of a track-list item, or none
    QString FN;                           // the entry text as the playlist holds it
    int32_t ItemId;                       // unique for the life of the process
    bool InfoLoaded = false;
    QString TrackTitle;                   // display title
    TDateTime StartTime = -1.0;           // expected start; -1 none
    bool KeepStartTime = false;
    TDateTime TempStartTime = -1.0;       // start time the user entered; -1 none
    TDateTime LastPlayed = 0;
    int32_t Listeners = -1;
    bool Played = false;
    bool Scheduled = false;
    int32_t EventId = 0;
    QString EventName;
    bool EventArtworkOverride = false;
    QString EventArtworkOverrideFN;
    int32_t DurationLimit = 0;            // seconds for the event's items together; 0 none
    QString DTMFExit;
    QString BroadcastTitle;
    TDateTime Expires = 0;                // latest start; 0 none
    int32_t ExpireAction = 0;             // 0 remove, else start playback at the item
    // The item's own marks in ms; -1 = not set (the entry's or file type's value applies).
    int32_t CueIn = -1;
    int32_t FadeIn = -1;
    int32_t FadeOut = -1;
    int32_t CueOut = -1;
    int32_t Mix = -1;
    int32_t FadeInFixed = -1;
    int32_t FadeOutFixed = -1;
    // Where the fade-in begins (ms of the file) when CueIn was moved into the fade for a
    // start from a position (a preview's cursor); -1: at the cue-in.
    int32_t FadeInFrom = -1;
    double Level = 0.0;                   // dB
    TPlaylistItemFlags ItemFlags;
    TPlaylistItemKind Kind = TPlaylistItemKind::ikTrack;
    int32_t User = -1;                    // an hour marker's hour (0..23)
    double TimeStretchPercent = 0.0;

    // A new item (new ItemId) with the track, name, title, marks, level, kind, duration
    // limit, broadcast title and scheduled mark of this one; nothing of its playout.
    std::unique_ptr<TPlaylistItem> Clone() const;
    void FreeNextTrackT();
    // The file to play: the look-ahead entry's file when there is one, else FN.
    QString GetFilename() const;
    int32_t GetTrackStartPos() const;
    int32_t GetTrackEndPos() const;
    // Playing length in ms; a stream or pause entry lasts what its text says.
    int32_t GetDuration() const;
    bool Playable() const { return Kind == TPlaylistItemKind::ikTrack; }
    bool HasCustomCrossfade() const;
    int GetFileType() const;
    // Seconds as the start-time calculation counts them.
    double GetDurationSec() const;
};
