#pragma once
// Repeat protection: per kind (artist, file, album, title, separation field) the values
// used and when, on one time line in seconds (0 the start of the first playlist of a
// series; last-played times negative). Candidates are accepted or refused against them.
#include "generator/gen_model.h"

#include <QStringList>
#include <array>

struct TUsedString
{
    QString V;
    int64_t TS = 0;
};
using TUsedStrings = std::vector<TUsedString>;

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
    void AddFieldToUsed(const TPlaylistEntry &T, int64_t ATS);
    // Artist, file, album, title: what a track's play or last play puts into the lists.
    void AddTrackKeys(const TPlaylistEntry &T, int64_t ATS);

    bool AcceptArtist(const QString &AArtist, int64_t ATS) const;
    bool AcceptTrackRpt(const QString &AFN, int64_t ATS) const;
    bool AcceptAlbum(const QString &AAlbum, const QString &AArtist, int64_t ATS) const;
    bool AcceptTitle(const QString &ATitle, int64_t ATS) const;
    bool AcceptField(const TPlaylistEntry &T, int AField, int64_t ATS) const;

    bool ArtistsMatch(const QString &A, const QString &B) const;

    const TUsedStrings &ArtistList() const { return FArtistList; }
    const TUsedStrings &TrackList() const { return FTrackList; }
    const TUsedStrings &AlbumList() const { return FAlbumList; }
    const TUsedStrings &TitleList() const { return FTitleList; }

private:
    enum TKind { kArtist, kTrack, kAlbum, kTitle };
    // The window in minutes, 0 when the kind is not tested for the current category.
    int WindowMinutes(TKind AKind) const;
    bool CheckArtistWindow(const QString &AName, int64_t ATS, int AMin) const;
    QString AlbumKey(const QString &AAlbum, const QString &AArtist) const;
    static void AddUsedEntry(TUsedStrings &AList, const QString &AValue, int64_t ATS);
    static bool InWindow(const TUsedString &U, int64_t ATS, int AMin);
    static bool ExactInWindow(const TUsedStrings &AList, const QString &AValue, int64_t ATS, int AMin);
    QStringList SingleArtists(const QString &AArtist) const;

    const TGenSettings *FPreset;
    const TComGenSettings *FCom;
    TCategory2 *FCurP = nullptr;
    QStringList FArtistSep;
    TUsedStrings FTrackList, FArtistList, FAlbumList, FTitleList;
    std::array<TUsedStrings, 5> FUsedField;
};

// Sequences the current category's constraint rules forbid.
class TGenConstraints
{
public:
    TCategory2 *CurP() const { return FCurP; }
    void SetCurP(TCategory2 *AValue) { FCurP = AValue; }
    // Whether ATrack may follow AList, searched back from APrevIdx.
    bool CheckTrack(const TPlaylistEntryEx &ATrack, const TPlaylistEntryExList &AList, int APrevIdx) const;
    static bool SideMatches(const TPlaylistEntry &T, const TConstraintRuleSet &ASide);

private:
    TCategory2 *FCurP = nullptr;
};
