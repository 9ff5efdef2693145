#pragma once
// The generator's run-time records: a candidate or result track (TPlaylistEntryEx) and a
// category while a playlist is built (TCategory2), the engine's random draws, the abort
// flag every loop polls, and the category look-up by id.
#include "core/gensettings.h"
#include "core/playlistentry.h"

#include <QSharedData>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One text to report or log.
using TGenerateReportEvent = std::function<void(const QString &S)>;

// The fields few tracks fill, kept apart: a track without any costs one pointer.
struct TGenTrackRare
{
    QString Comment;
    QString Language;
    QString BPM;
    QString TagsList;
    QString StartDate;
    QString EndDate;
};

// What the generator keeps of a track: the fields its filters, priorities, separation,
// constraints and saved playlist read. A library of a million tracks is held whole (one
// record a track for every category that draws from it), so the rest of the record is
// left behind.
struct TGenTrack : QSharedData
{
    int32_t Duration = 0;
    int32_t CueIn = -1;
    int32_t CueOut = -1;
    int32_t MixPoint = -1;
    int32_t MixStart = -1;
    int32_t Rating = 0;
    int32_t Gender = 0;
    int32_t PlayCount = 0;
    bool DisableSong = false;
    int64_t TrackId = -1;
    QString Filename;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Genre;
    QString DateAdded;
    QString DateLastPlayed;

    TGenTrack() = default;
    explicit TGenTrack(const TPlaylistEntry &E);
    // As TPlaylistEntry::RealDuration.
    int32_t RealDuration() const;
    // Empty texts for a track that has none.
    const TGenTrackRare &Rare() const;
    bool HasRare() const { return bool(FRare); }
    // For writing them: made on first use.
    TGenTrackRare &SetRare();

private:
    std::unique_ptr<TGenTrackRare> FRare;
};

// Shared by the copies of one library's track that several categories hold; written only
// while the track is loaded.
using TGenTrackPtr = QExplicitlySharedDataPointer<TGenTrack>;

class TPlaylistEntryEx
{
public:
    TGenTrackPtr T{new TGenTrack};
    int Priority = 0;
    int Overlap = 0;
    int Cnt = 0;
    bool Constraints = false;

    TPlaylistEntryEx() = default;
    explicit TPlaylistEntryEx(TGenTrackPtr AT) : T(std::move(AT)) {}
    // Everything but Constraints, which belongs to the result list a track enters; the
    // track itself is shared.
    std::unique_ptr<TPlaylistEntryEx> Clone() const;
};

using TPlaylistEntryExList = std::vector<std::unique_ptr<TPlaylistEntryEx>>;

class TCategory2
{
public:
    TPlaylistEntryExList Tracks;
    std::vector<int> Tracks2; // play order: indexes into Tracks
    TCategory *Cat = nullptr; // not owned
    int TPos = 0;
    bool Taken = false;
    int64_t PlaycountAvg = 0, PlaycountMax = 0, PlaycountMin = 0;
    bool OverrideLength = false;
};

// Set by a window's "Stop", cleared before each run; read without a lock by every loop.
void SetGenAbort(bool AValue);
bool GenAborted();

// The engine's own MT19937: seeded from the clock at program start, or with a fixed seed
// so that one preset, library and seed give the same playlist.
void SeedGeneratorRandom();
void SeedGeneratorRandom(uint32_t ASeed);
// Trunc(AN * next 53-bit real): 0 .. AN-1, and 0 for AN <= 0.
int64_t MTRandomRange(int64_t AN);

// Every "(...)" with at least one character removed, then trimmed.
QString StripBracketSuffix(const QString &ATitle);

// The last category of APreset with the id, else the last of AGlobal; null for none.
TCategory *FindCategoryById(const QString &AId, const TGenSettings *APreset, const TGenSettings *AGlobal);
// The same over the program's current preset and global categories.
TCategory *FindCategoryById(const QString &AId);

// Length a track adds to the playlist: its playing length less its overlap, never below 0.
inline int64_t TrackShare(const TPlaylistEntryEx &E)
{
    return std::max<int64_t>(0, int64_t(E.T->RealDuration()) - E.Overlap);
}
