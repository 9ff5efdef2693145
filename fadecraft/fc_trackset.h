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

#include "fadecraft/fc_params.h"
#include "fadecraft/fc_readers.h"

#include <array>

namespace vc::fadecraft {

// The set being edited: its tracks, the player window the result goes to, and the readers
// of its waveforms.
class TTrackSet
{
public:
    explicit TTrackSet(HWND AWnd) : Readers(AWnd) {}

    std::array<TTrack, kMaxTracks> Tracks;
    std::array<QString, kMaxTracks> Captions;
    int Count = 0;
    HWND PlayerWnd = 0; // kept from set to set; a parameter list without a handle keeps it
    TSetReaders Readers;
    uint64_t ReadNumber = 0; // the readers' number of the current set

    // Loads two or three files with the parameters (the command line's or a reply's) and
    // starts their readers. False, with nothing loaded and the reason in AError, when no
    // player window is known: "Unable to connect to player instance."
    bool ReadFiles(const QStringList &AFiles, const QStringList &AParams, QString &AError);
};

} // namespace vc::fadecraft
