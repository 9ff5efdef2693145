#pragma once
// What the player played, newest first, and the settings that say what must not repeat
// and for how long.
#include "core/formatting.h"
#include "core/playlistentry.h"
#include "core/utils.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class TPlaylistItem;

// A folded text's print (TPlayedTrack::TRepeatKeys).
struct TRepeatPrint
{
    uint32_t Hash = 0;
    bool Ascii = false;

    explicit TRepeatPrint(const TAccentKey &AKey);
    TRepeatPrint() = default;
    // False only where the texts surely differ.
    bool MaySame(const TRepeatPrint &A) const { return !(Ascii && A.Ascii) || Hash == A.Hash; }
};

class TPlayedTrack
{
public:
    TPlaylistEntry T;
    QString Title;
    QString PlaylistTitle;
    bool TitleSent = false;
    TDateTime TS = 0;                      // when it played
    TPlaylistItem *PlaylistItem = nullptr; // not owned
    int32_t ArtworkID = 0;                 // serial number given by TPlayedTracks::Add

    // The compared forms of T's fields, kept by the repeat check (under its own lock) so a
    // check over the whole history does not fold and split every entry again. Made again
    // whenever T's fields or the separators differ from those they were made of.
    struct TRepeatKeys
    {
        QString Artist, Album, Title; // T's fields they were made of
        uint64_t Patterns = 0;        // the separator patterns Artists were split by; 0: none
        bool Valid = false;           // beside what a walk reads first
        // Prints of the folded texts, read first by a walk over the history: two printable
        // ASCII texts with different prints differ.
        TRepeatPrint ArtistPrint, AlbumPrint, TitlePrint;
        std::array<TRepeatPrint, 4> PiecePrints; // of the first Artists
        TAccentKey ArtistKey, AlbumKey, TitleKey;
        std::vector<TAccentKey> Artists;
    };
    mutable TRepeatKeys RepeatKeys;

    // A copy of T, Title, PlaylistTitle, TitleSent and TS; no playlist item, ArtworkID 0.
    std::unique_ptr<TPlayedTrack> Clone() const;
};

// The history: at most 10000 tracks after an Add, newest at index 0. Readers take
// FTracksCS shared (std::shared_lock) and walk FTracks; Add takes it alone. A standard
// lock, so the thread sanitizer sees it.
class TPlayedTracks
{
public:
    static constexpr int MaxTracks = 10000;
    static constexpr int TrimBlock = 50;

    TPlayedTracks() = default;
    ~TPlayedTracks();
    TPlayedTracks(const TPlayedTracks &) = delete;
    TPlayedTracks &operator=(const TPlayedTracks &) = delete;

    std::shared_mutex FTracksCS;
    std::deque<std::unique_ptr<TPlayedTrack>> FTracks;

    // Takes the track, gives it the next serial number (also its ArtworkID) and puts it
    // first; beyond 10000 tracks the 50 oldest go.
    int32_t Add(std::unique_ptr<TPlayedTrack> PT, int64_t TS);
    int64_t GetLastAddTS() const;
    // Additions since the start, read with a full barrier (no lock needed).
    int32_t AddCount() const { return FAddCount.load(std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> FAddCount{0};
    std::atomic<int64_t> FLastAddTS{0};
};

// What must not repeat and for how long (minutes).
class TRepeatProtection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DoNotRepeatArtist MEMBER DoNotRepeatArtist)
    Q_PROPERTY(int DoNotRepeatArtistTime MEMBER DoNotRepeatArtistTime)
    Q_PROPERTY(bool DoNotRepeatTrack MEMBER DoNotRepeatTrack)
    Q_PROPERTY(int DoNotRepeatTrackTime MEMBER DoNotRepeatTrackTime)
    Q_PROPERTY(bool DoNotRepeatAlbum MEMBER DoNotRepeatAlbum)
    Q_PROPERTY(int DoNotRepeatAlbumTime MEMBER DoNotRepeatAlbumTime)
    Q_PROPERTY(bool DoNotRepeatTrackTitle MEMBER DoNotRepeatTrackTitle)
    Q_PROPERTY(int DoNotRepeatTrackTitleTime MEMBER DoNotRepeatTrackTitleTime)
    Q_PROPERTY(bool SeparateArtists MEMBER SeparateArtists)
    Q_PROPERTY(QStringList ArtistSeparator MEMBER ArtistSeparator)
    Q_PROPERTY(bool CheckLastPlayed MEMBER CheckLastPlayed)

public:
    explicit TRepeatProtection(QObject *AOwner = nullptr);

    bool DoNotRepeatArtist = false;
    int DoNotRepeatArtistTime = 0;
    bool DoNotRepeatTrack = false;
    int DoNotRepeatTrackTime = 0;
    bool DoNotRepeatAlbum = false;
    int DoNotRepeatAlbumTime = 0;
    bool DoNotRepeatTrackTitle = false;
    int DoNotRepeatTrackTitleTime = 0;
    bool SeparateArtists = false;
    QStringList ArtistSeparator;
    bool CheckLastPlayed = false;

    // Sets every property; the separators are replaced only when AArtistSeparator is
    // given.
    void Init(bool ADoNotRepeatArtist, int ADoNotRepeatArtistTime, bool ADoNotRepeatTrack,
              int ADoNotRepeatTrackTime, bool ADoNotRepeatAlbum, int ADoNotRepeatAlbumTime,
              bool ADoNotRepeatTrackTitle, int ADoNotRepeatTrackTitleTime, bool ASeparateArtists,
              const QStringList *AArtistSeparator, bool ACheckLastPlayed);
};

// Appends "ft", "ft.", "feat", "feat.", "vs", "vs.", "&", "and", "with", "," to AList.
void AddDefaultArtistSeparator(QStringList &AList);

// The search patterns of the separator words, longest first.
void ExpandArtistSeparators(const QStringList &ASeparators, QStringList &APatterns);
// The single artists of a multi-artist text; empty pieces are dropped.
QStringList SplitArtistNames(const QString &AArtist, const QStringList &APatterns);
// Without surrounding blanks and parentheses.
QString TrimArtistName(const QString &AName);

// The history entries' compared forms (TPlayedTrack::RepeatKeys) are made as an entry
// enters the history, split by the separator patterns of the last check that split
// artists (at first the default separators'), and made again by a check only where they
// no longer fit. Checks run on several threads at once, each holding only the history's
// read lock: the forms are guarded by this lock.
std::mutex &RepeatKeysLock();
// The number of the patterns a check splits by (never 0); they become the ones entries are
// split by as they enter. With RepeatKeysLock held.
uint64_t RepeatPatternsNumber(const QStringList &APatterns);
// Whether APlayed's forms were made of its fields as they are now, split by the patterns
// numbered APatterns (0: not split, any split serves). With RepeatKeysLock held.
inline bool RepeatKeysCurrent(const TPlayedTrack &APlayed, uint64_t APatterns)
{
    const TPlayedTrack::TRepeatKeys &k = APlayed.RepeatKeys;
    const TPlaylistEntry &t = APlayed.T;
    // A field that changed no longer shares its text with the copy kept here.
    const auto same = [](const QString &A, const QString &B) { return A.isSharedWith(B) || A == B; };
    return k.Valid && (APatterns == 0 || k.Patterns == APatterns) && same(k.Artist, t.Artist) &&
           same(k.Album, t.Album) && same(k.Title, t.Title);
}
// Makes APlayed's forms, split by APatterns (numbered ANumber) or not split when null.
void MakeRepeatKeys(const TPlayedTrack &APlayed, const QStringList *APatterns, uint64_t ANumber);
// Makes the forms of an entry about to enter the history (not yet seen by any check).
void FoldForRepeatCheck(const TPlayedTrack &APlayed);
