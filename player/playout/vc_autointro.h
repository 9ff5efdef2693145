#pragma once
// Automatic intros: for a music track about to start, the first applying rule of the
// profile draws a jingle that fits and fills the engine's intro parameters.
//
//   TAJParams p;                                   // fresh: Enabled false, FN empty
//   vc::GetAutoIntro(p, entryWithEffectiveMarks, *mainPlayback);
//   engine->SetAutoIntro(p);
//
// Main thread only. The rules, their order switch and the file types come from the
// profile; random numbers from the process-wide generator.
#include "core/playlistentry.h"

#include <QString>
#include <functional>

class TPlayback;

namespace vc {

// What the rules need to know of the playback that starts the track.
struct TAutoIntroPlayback
{
    int LastStartedFileType = 1; // file type of the track being started
    int PrevTrackFileType = 1;   // file type of the track before it
    bool MixDown = false;        // the playback renders instead of playing
    // Where the two log lines go (kind 3, plain); empty: the main log.
    std::function<void(const QString &AMsg, int AType)> Report;
};

// AEntry: the track with FadeIn and CueIn replaced by the engine's effective marks (ms).
// With a playback: the first call lets it ask for the intros of the items it sets up ahead
// of their start (ConnectAutoIntroAhead); for such an item the intro drawn then is the
// answer, and its log line goes out now.
void GetAutoIntro(TAJParams &AParams, const TPlaylistEntry &AEntry, TPlayback &APlayback);
void GetAutoIntro(TAJParams &AParams, const TPlaylistEntry &AEntry, const TAutoIntroPlayback &APlayback);

// The playback asks the rules for the intro of an item it sets up ahead of its start, so
// the intro is laid (and its envelope armed) with the item: the item's own entry and file
// type, the playing item as the one before it, the same conditions as at a start.
void ConnectAutoIntroAhead(TPlayback &APlayback);

// "lo-hi" with whole numbers: true when lo <= AValue <= hi. Not two parts: false; a bound
// that is not a number counts as 0 (lo) or -1 (hi), a value that is not one as -1.
bool IsValueInRange(const QString &AValue, const QString &ARange);

} // namespace vc
