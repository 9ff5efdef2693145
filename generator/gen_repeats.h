#pragma once
// Repeat protection: per kind (artist, file, album, title, separation field) the values
// used and when, on one time line in seconds (0 the start of the first playlist of a
// series; last-played times negative). Candidates are accepted or refused against them.
#include "generator/gen_model.h"

#include <QHash>
#include <QStringList>
#include <array>

struct TUsedString
{
    QString V;
    int64_t TS = 0;
};
using TUsedStrings = std::vector<TUsedString>;

// A list of used values with an index from each value's comparison key (case and accents
// folded) to its first entry, so that adding never walks the list: a series loads the
// last-played times of whole libraries.
struct TUsedList
{
    TUsedStrings Items;
    QHash<QString, size_t> First;
    // The first entry equal to AValue ignoring case and accents; none: appended. One with
    // a time stamp at or after ATS stays and a new entry is appended; an older one is
    // replaced.
    void Add(const QString &AValue, int64_t ATS);
};

// The key under which two texts equal ignoring case and accents meet.
QString UsedKey(const QString &AValue);

int LevenshteinDistance(const QString &S, const QString &T);
// 0..100; 1 for two empty texts.
int SimilarityPercent(const QString &A, const QString &B);

class TGenRepeats
{
public:
    static constexpr int GetUsedFieldCount() { return 5; }

    // ACom (null: the program's common settings) gives the related artists and separators.
    TGenRepeats(const TGenSettings *APreset, const TComGenSettings *ACom);

    TCategory2 *CurP() const { return FCurP; }
    void SetCurP(TCategory2 *AValue) { FCurP = AValue; }

    void PrepareArtistSeparators();

    void AddArtistToUsed(const QString &AArtist, int64_t ATS);
    void AddTrackToUsed(const QString &AFN, int64_t ATS);
    void AddAlbumToUsed(const QString &AAlbum, const QString &AArtist, int64_t ATS);
    void AddTitleToUsed(const QString &ATitle, int64_t ATS);
    void AddFieldToUsed(const TGenTrack &T, int64_t ATS);
    // Artist, file, album, title: what a track's play or last play puts into the lists.
    void AddTrackKeys(const TGenTrack &T, int64_t ATS);

    bool AcceptArtist(const QString &AArtist, int64_t ATS) const;
    bool AcceptTrackRpt(const QString &AFN, int64_t ATS) const;
    bool AcceptAlbum(const QString &AAlbum, const QString &AArtist, int64_t ATS) const;
    bool AcceptTitle(const QString &ATitle, int64_t ATS) const;
    bool AcceptField(const TGenTrack &T, int AField, int64_t ATS) const;

    bool ArtistsMatch(const QString &A, const QString &B) const;

    const TUsedStrings &ArtistList() const { return FArtistList.Items; }
    const TUsedStrings &TrackList() const { return FTrackList.Items; }
    const TUsedStrings &AlbumList() const { return FAlbumList.Items; }
    const TUsedStrings &TitleList() const { return FTitleList.Items; }

private:
    enum TKind { kArtist, kTrack, kAlbum, kTitle };
    // The window in minutes, 0 when the kind is not tested for the current category.
    int WindowMinutes(TKind AKind) const;
    bool CheckArtistWindow(const QString &AName, int64_t ATS, int AMin) const;
    QString AlbumKey(const QString &AAlbum, const QString &AArtist) const;
    static bool InWindow(const TUsedString &U, int64_t ATS, int AMin);
    static bool ExactInWindow(const TUsedStrings &AList, const QString &AValue, int64_t ATS, int AMin);
    QStringList SingleArtists(const QString &AArtist) const;

    const TGenSettings *FPreset;
    const TComGenSettings *FCom;
    TCategory2 *FCurP = nullptr;
    QStringList FArtistSep;
    TUsedList FTrackList, FArtistList, FAlbumList, FTitleList;
    std::array<TUsedList, 5> FUsedField;
};

// Sequences the current category's constraint rules forbid.
class TGenConstraints
{
public:
    TCategory2 *CurP() const { return FCurP; }
    void SetCurP(TCategory2 *AValue) { FCurP = AValue; }
    // Whether ATrack may follow AList, searched back from APrevIdx.
    bool CheckTrack(const TPlaylistEntryEx &ATrack, const TPlaylistEntryExList &AList, int APrevIdx) const;
    static bool SideMatches(const TGenTrack &T, const TConstraintRuleSet &ASide);

private:
    TCategory2 *FCurP = nullptr;
};
