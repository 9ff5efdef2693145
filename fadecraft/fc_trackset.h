#pragma once
// The parts of loading a set that concern one track: the lane's caption and the cue points
// a track without them gets from the silence at its ends.
#include "core/playlistentry.h"

#include <QString>

namespace vc::fadecraft {

// " title (artist) " when either has text, else the file name without folder and
// extension; "&" doubled so the caption shows it.
QString TrackCaption(const TPlaylistEntry &AEntry);
// A negative CueIn becomes the end of the leading silence, a negative CueOut the start of
// the trailing one (ms, cut toward zero). Thresholds are linear amplitudes.
void FindSilenceCues(TPlaylistEntry &AEntry, double AThresholdStart, double AThresholdEnd);

} // namespace vc::fadecraft
