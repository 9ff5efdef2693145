#pragma once
// The value record of one track, and the small records that travel with tracks.
// Every program copies these by value: playlist items, history, database, tags, engines.
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

struct TPlaylistEntry
{
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Comment;
    QString Genre;
    QString TrackNumber;
    QString Publisher;
    QString AlbumArtist;
    QString Lyrics;
    QString Composer;
    QString Copyright;
    // Full path, a stream address, or the text of a special entry (see entrykinds.h).
    QString Filename;
    int32_t Duration = 0; // ms
    int32_t Bitrate = 0;
    QString BPM;     // the library's value
    QString BPM_Tag; // as found in the file's own tag
    int32_t Rating = 0;
    int32_t Gender = 0;
    QString DateAdded;
    QString DateLastPlayed; // "yyyy-mm-dd hh:nn:ss"
    QString LastPlayedHistory;
    int32_t PlayCount = 0;

    // Time marks in ms from the file start; -1 means not set.
    int32_t Intro = -1;
    int32_t Outro = -1;
    int32_t CueIn = -1;  // -1 = file start
    int32_t CueOut = -1; // -1 = file end
    int32_t FadeIn = -1;
    int32_t FadeOut = -1;
    int32_t MixPoint = -1;
    int32_t HookIn = -1;
    int32_t HookOut = -1;
    int32_t VoiceIns = -1;
    QString VoiceInsParams; // text form of TVIParams
    int32_t MixStart = -1;

    double Level = 0.0; // dB, added to the playback's other gains
    bool DisableSong = false;
    QString Language;
    QString StartDate;
    QString EndDate;
    QString Identifier;
    QString ReplayGain_T;
    QString ReplayGain_A;
    // Custom fields 1 to 5 are VcField[0] to VcField[4] (tag keys "VcField1".."VcField5").
    std::array<QString, 5> VcField;
    QString TagsList;
    bool SkipReport = false;
    int64_t TrackId = -1; // -1 = not in the track database
    int64_t FileSize = 0;
    QString CastTitle;
    // One integer known by two names; GCC documents reading through either member.
    union {
        int32_t Listeners = 0;
        int32_t IsNext;
    };

    // Playing length between the effective cue points, never negative.
    int32_t RealDuration() const;
    // Intro length from the effective start; -1 when there is none.
    int32_t RealIntro() const;
    // Back to the empty entry.
    void Reset();

    // The empty entry every reset copies.
    static const TPlaylistEntry &Empty();
};

using PPlaylistEntry = TPlaylistEntry *;
using TPlaylistEntryArr = QList<TPlaylistEntry>;

// Voice-insert parameters; their text form lives with the playlist items.
struct TVIParams
{
    QString Path;
    int32_t Position = 0;
    int32_t Probability = 100; // percent
    double Level = 0.0;
    bool Expiration = false;
    QDateTime Expires;

    void Init();
};

// Automatic intro of an engine.
struct TAJParams
{
    bool Enabled = false;
    QString FN;
    int64_t Pos = 0;
    bool StartAt = false;
    TPlaylistEntry T;

    // Clears the file and position; Enabled and T keep their values.
    void Init();
    void SetPos(int AValue) { Pos = AValue; }
};

// Parameters of a teaser item.
struct TTeaser
{
    QString S;
    QString T;
    QString E;
    QString TrackSrcType;
    int32_t TrackAhead = 0;
    QString TrackSrc;
    int32_t Cnt = 0;
    bool Shuffle = false;
    bool ShuffleTransition = false;
    int32_t AutoHook = 0;
    bool TagsFilter = false;
    QString TagsList;
    QString Upcoming;
};

// One library of the track database.
struct TLibraryListItem
{
    int32_t Id = 0;
    QString Name;
};

// One track of a library.
struct TLibraryTrack
{
    int64_t TrackId = 0;
    QString FN;
};

Q_DECLARE_METATYPE(TPlaylistEntry)
