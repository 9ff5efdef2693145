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
    // The separator patterns, expanded on first need.
    const QStringList &Separators() const;

    const TRepeatProtection *FRepeat;
    TPlayedTracks *FPlayed;
    TDateTime FLastPlayed = 0;
    TPlaylistEntry FT;
    TDateTime FCurTime = 0;
    mutable QStringList FSeparators; // built on first need, never rebuilt
};
