#pragma once
// Repeat protection: may a track play now, given what was played and rules of the form
// "not the same artist (file, album, title) within N minutes"?
//
//   TRepeatChecker c(&Player.SongRequestRepeat, &PlayedTracks());
//   if (c.Check(entry, vc::ToTDateTime(NowInTimeZone()))) ...
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/playlistentry.h"

#include <QStringList>

class TRepeatChecker
{
public:
    // Neither is owned; both must outlive the checker.
    TRepeatChecker(const TRepeatProtection *ARepeat, TPlayedTracks *APlayed);
    virtual ~TRepeatChecker() = default;

    // True when AT may play at ACurTime (station clock). Holds the history's read lock
    // for the whole check.
    bool Check(const TPlaylistEntry &AT, TDateTime ACurTime);

private:
    // Walks the entries played within AWindow minutes; true when none matches.
    template <class Match> bool PassesWindow(int AWindow, Match AMatch) const;
    bool CheckArtist() const;
    // APlayed's compared forms, made again where its fields or the separators changed.
    const TPlayedTrack::TRepeatKeys &Keys(const TPlayedTrack &APlayed) const;
    // The separator patterns, expanded on first need.
    const QStringList &Separators() const;
    // The compared forms of the single artists of AArtist.
    std::vector<TAccentKey> ArtistKeys(const QString &AArtist) const;

    const TRepeatProtection *FRepeat;
    TPlayedTracks *FPlayed;
    TDateTime FLastPlayed = 0;
    TPlaylistEntry FT;
    TDateTime FCurTime = 0;
    mutable QStringList FSeparators; // built on first need, never rebuilt
    mutable uint64_t FPatternsGeneration = 0;
    uint64_t FCheckNumber = 0;
};

// The search patterns of the separator words, longest first.
void ExpandArtistSeparators(const QStringList &ASeparators, QStringList &APatterns);
// The single artists of a multi-artist text; empty pieces are dropped.
QStringList SplitArtistNames(const QString &AArtist, const QStringList &APatterns);
// Without surrounding blanks and parentheses.
QString TrimArtistName(const QString &AName);
