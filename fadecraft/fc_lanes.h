#pragma once
// The lanes' arithmetic: where each track of the set lies on the one time line (pixels at
// Zoom pixels per second), its points as byte positions of its decoded float stream, and
// what the lanes give back to the edited copies. No widgets: the window copies a lane's
// values in and out of its waveform control.
#include "fadecraft/fc_params.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vc::fadecraft {

struct TLane
{
    int64_t FileLen = 0;
    int BytesInSecond = 0; // 0: no data (the file could not be decoded)
    double LeftF = 0, WidthF = 0;
    int64_t PosStart = -1, PosFadeIn = -1, PosFadeOut = -1, PosEnd = -1;
    int64_t IntroMs = -1, OutroMs = -1; // the INTRO and OUTRO labels, ms from the start

    bool HasData() const { return BytesInSecond != 0; }
    int64_t MsToBytes(int64_t AMs) const;
    int64_t BytesToMs(int64_t ABytes) const;
    // FileLen / BytesInSecond x AZoom; the lane's own width when it has no data.
    double WidthAt(int AZoom) const;
};

using TLanes = std::array<TLane, kMaxTracks>;
using TTracks = std::array<TTrack, kMaxTracks>;

// The points of the track entry AEntry (a track's T) on its lane.
void ApplyTrackPoints(TLane &ALane, const TPlaylistEntry &AEntry);
// The lanes into the edited copies: the four points of each track, then the mix points of
// all but the last from the overlaps.
void StorePoints(const TLanes &ALanes, TTracks &ATracks, int ACount, int AZoom);
// The four points of one lane into AEntry.
void StoreLanePoints(const TLane &ALane, TPlaylistEntry &AEntry);
// Lane i starts where lane i-1 ends, less the overlap T(i-1).MixPoint + T(i).CueIn.
void LayoutTracks(TLanes &ALanes, const TTracks &ATracks, int ACount, int AZoom);
// The rightmost lane end.
double LanesWidth(const TLanes &ALanes, int ACount);
// A zoom that keeps every lane with data within 32000 px.
int LimitZoom(const TLanes &ALanes, int ACount, int AZoom);
// The cursor's position (pixels of the lanes panel) in lane ALane's file, ms; negative
// left of the lane.
int64_t CursorToMs(const TLane &ALane, double ACursorPos);
// The overlap of lane i and i+1 as that track's mix point (ms) at AZoom.
int32_t OverlapMixPoint(const TLanes &ALanes, int AIndex, int ANextCueIn, int AZoom);
// Moves lane AIndex (1 or 2) to ANewLeft as a drag does: not past the end of the lane
// before it nor before its start; the lane after it is pulled back to start no later than
// this lane's end and pushed to start no earlier than this lane's start. False when the
// lane did not move.
bool DragLane(TLanes &ALanes, int ACount, int AIndex, double ANewLeft);
// A new zoom for the lanes: the overlaps become the tracks' mix points at the old zoom, the
// lanes get their new widths and are laid out again.
void Rezoom(TLanes &ALanes, TTracks &ATracks, int ACount, int AOldZoom, int ANewZoom);
// Where the edit cursor starts: 3 s before the earlier of track 0's fade-out and its mix
// point.
double StartCursor(const TLanes &ALanes, const TTracks &ATracks, int AZoom);
// The scroll position that shows the transition in a view AViewWidth wide.
int ScrollToTransition(const TLanes &ALanes, const TTracks &ATracks, int AViewWidth, int AZoom);
// A ruler time: "mm:ss", "h:mm:ss" from one hour on, "--:--" when it does not fit.
QString RulerTimeText(int64_t AMs);

} // namespace vc::fadecraft
