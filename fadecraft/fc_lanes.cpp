/*
 * Converts between three measures of one time line: milliseconds in a track entry, bytes of a
 * decoded stream and pixels at a zoom. ApplyTrackPoints turns an entry into byte positions and
 * LayoutTracks places the lanes; StorePoints goes the other way. A lane's place on the time line
 * exists only in pixels, so overlaps have to be read out at the zoom they were laid out with
 * before any width changes, as Rezoom does. Widths must be set before LayoutTracks runs, because a
 * lane is placed from the end of the one before it.
 */
#include "fadecraft/fc_lanes.h"

#include "core/formatting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vc::fadecraft {

int64_t TLane::MsToBytes(int64_t AMs) const
{
    // An unset point of -1 ms has to stay -1; at 352800 bytes per second it would otherwise scale
    // to -352.
    if (AMs < 0)
        return -1;
    return int64_t(std::trunc(double(AMs) / 1000.0 * BytesInSecond));
}

int64_t TLane::BytesToMs(int64_t ABytes) const
{
    if (ABytes < 0 || BytesInSecond == 0)
        return -1;
    return int64_t(std::trunc(double(ABytes) / BytesInSecond * 1000.0));
}

double TLane::WidthAt(int AZoom) const
{
    return HasData() ? double(FileLen) / BytesInSecond * AZoom : WidthF;
}

// Whatever the entry holds, the fade-in ends up no later than the fade-out and the fade-out no
// later than the end. FadeOut counts back from the track's end: 5000 in a track of 200000 ms lies
// at 195000.
void ApplyTrackPoints(TLane &ALane, const TPlaylistEntry &AEntry)
{
    const int64_t len = ALane.FileLen;
    int64_t start = ALane.MsToBytes(AEntry.CueIn);
    if (start < 0)
        start = 0;
    int64_t fadeIn = std::max(ALane.MsToBytes(AEntry.FadeIn), start);
    const int64_t end = std::clamp<int64_t>(ALane.MsToBytes(AEntry.CueOut), 0, len);
    fadeIn = std::min(fadeIn, end);
    // A track the library does not know yet has no length: the decoded one stands in, or
    // its fade-out would start at the beginning.
    const int64_t duration = AEntry.Duration > 0 ? int64_t(AEntry.Duration) : ALane.BytesToMs(len);
    int64_t c = std::min(ALane.MsToBytes(duration - AEntry.FadeOut), end);
    // A fade-out before the fade-in moves to 250 ms after it; the last min below cuts that off at
    // the track's end.
    if (c < fadeIn)
        c = fadeIn + ALane.MsToBytes(250);
    ALane.PosStart = start;
    ALane.PosFadeIn = fadeIn;
    ALane.PosEnd = end;
    ALane.PosFadeOut = std::min(c, end);
    ALane.IntroMs = AEntry.Intro;
    ALane.OutroMs = AEntry.Outro == -1 ? -1 : ALane.BytesToMs(len) - AEntry.Outro;
}

void StoreLanePoints(const TLane &ALane, TPlaylistEntry &AEntry)
{
    AEntry.CueIn = int32_t(ALane.BytesToMs(ALane.PosStart));
    AEntry.FadeIn = int32_t(ALane.BytesToMs(ALane.PosFadeIn));
    // Measured back from the decoded length, not from the entry's Duration.
    AEntry.FadeOut = int32_t(ALane.BytesToMs(ALane.FileLen) - ALane.BytesToMs(ALane.PosFadeOut));
    AEntry.CueOut = int32_t(ALane.BytesToMs(ALane.PosEnd));
}

// Inverse of LayoutTracks. At zoom 10, a lane from 0 to 2000 px and the next at 1950 overlap by 50
// px, or 5000 ms; a next cue-in of 1000 leaves a mix point of 4000.
int32_t OverlapMixPoint(const TLanes &ALanes, int AIndex, int ANextCueIn, int AZoom)
{
    const TLane &a = ALanes[size_t(AIndex)], &b = ALanes[size_t(AIndex + 1)];
    const double overlapPx = a.LeftF + a.WidthF - b.LeftF;
    return int32_t(vc::RoundHalfEven(overlapPx / AZoom * 1000.0) - ANextCueIn);
}

void StorePoints(const TLanes &ALanes, TTracks &ATracks, int ACount, int AZoom)
{
    // The points go first: the mix points below subtract the next track's ST.CueIn, which this
    // loop has just rewritten.
    for (int i = 0; i < ACount; ++i)
        StoreLanePoints(ALanes[size_t(i)], ATracks[size_t(i)].ST);
    // The last track's mix point is its own value from the load: no lane follows it.
    for (int i = 0; i + 1 < ACount; ++i)
        ATracks[size_t(i)].ST.MixPoint = OverlapMixPoint(ALanes, i, ATracks[size_t(i + 1)].ST.CueIn, AZoom);
}

void LayoutTracks(TLanes &ALanes, const TTracks &ATracks, int ACount, int AZoom)
{
    ALanes[0].LeftF = 0;
    for (int i = 1; i < ACount; ++i) {
        const TLane &prev = ALanes[size_t(i - 1)];
        // A negative sum would open a gap between the lanes; with 0 the lane starts right at the
        // previous end.
        const double overlapMs =
            std::max<double>(0, double(ATracks[size_t(i - 1)].T.MixPoint) + ATracks[size_t(i)].T.CueIn);
        ALanes[size_t(i)].LeftF = prev.LeftF + prev.WidthF - overlapMs / 1000.0 * AZoom;
    }
}

double LanesWidth(const TLanes &ALanes, int ACount)
{
    // A long earlier lane can reach past the last one, so every end is compared.
    double w = 0;
    for (int i = 0; i < ACount; ++i)
        w = std::max(w, ALanes[size_t(i)].LeftF + ALanes[size_t(i)].WidthF);
    return w;
}

int LimitZoom(const TLanes &ALanes, int ACount, int AZoom)
{
    int z = AZoom;
    for (int i = 0; i < ACount; ++i) {
        const TLane &l = ALanes[size_t(i)];
        if (!l.HasData() || l.FileLen <= 0)
            continue;
        // A lane of 4000 s at zoom 10 would take 40000 px, so the zoom drops to 32000 / 4000 = 8.
        // Later lanes are tested with the lowered value.
        if (std::trunc(double(l.FileLen) / l.BytesInSecond * z) > 32000)
            z = std::min(z, int(std::trunc(32000.0 / double(l.FileLen) * l.BytesInSecond)));
    }
    return z;
}

int64_t CursorToMs(const TLane &ALane, double ACursorPos)
{
    if (!ALane.HasData() || ALane.WidthF <= 0)
        return -1;
    // Scaled by the lane's current width, so no zoom is needed. The result is not clamped: right
    // of the lane it exceeds the file's length.
    const double x = std::trunc(ACursorPos) - ALane.LeftF;
    const double bytes = double(vc::RoundHalfEven(x / ALane.WidthF * double(ALane.FileLen)));
    return int64_t(std::trunc(bytes / ALane.BytesInSecond * 1000.0));
}

bool DragLane(TLanes &ALanes, int ACount, int AIndex, double ANewLeft)
{
    if (AIndex < 1 || AIndex >= ACount)
        return false;
    TLane &lane = ALanes[size_t(AIndex)];
    const TLane &prev = ALanes[size_t(AIndex - 1)];
    double left = ANewLeft;
    if (left > prev.LeftF + prev.WidthF)
        left = double(vc::RoundHalfEven(prev.LeftF + prev.WidthF));
    // A track starting before the one it follows would make a negative transition.
    left = std::max(left, prev.LeftF);
    // Compared after the limits are applied, so pushing on against a limit reports no move.
    if (left == lane.LeftF)
        return false;
    lane.LeftF = left;
    if (AIndex + 1 < ACount) {
        TLane &next = ALanes[size_t(AIndex + 1)];
        if (next.LeftF > lane.LeftF + lane.WidthF)
            next.LeftF = lane.LeftF + lane.WidthF;
        if (next.LeftF < lane.LeftF)
            next.LeftF = lane.LeftF;
    }
    return true;
}

void Rezoom(TLanes &ALanes, TTracks &ATracks, int ACount, int AOldZoom, int ANewZoom)
{
    StorePoints(ALanes, ATracks, ACount, AOldZoom);
    // LayoutTracks adds T.CueIn, so T needs a mix point with that same cue-in subtracted; the one
    // StorePoints wrote belongs to ST.CueIn, which may have been edited.
    for (int i = 0; i + 1 < ACount; ++i)
        ATracks[size_t(i)].T.MixPoint = OverlapMixPoint(ALanes, i, ATracks[size_t(i + 1)].T.CueIn, AOldZoom);
    for (int i = 0; i < ACount; ++i)
        ALanes[size_t(i)].WidthF = ALanes[size_t(i)].WidthAt(ANewZoom);
    LayoutTracks(ALanes, ATracks, ACount, ANewZoom);
}

double StartCursor(const TLanes &ALanes, const TTracks &ATracks, int AZoom)
{
    const TPlaylistEntry &t0 = ATracks[0].T;
    // Both values count back from the track's end, so the larger is the earlier point. Fade-out
    // 5000 and mix point 8000 give 11 s back: 110 px at zoom 10.
    const double back = std::max({0, t0.FadeOut, t0.MixPoint}) / 1000.0 + 3.0;
    return std::max(0.0, std::trunc(ALanes[0].WidthF - back * AZoom));
}

int ScrollToTransition(const TLanes &ALanes, const TTracks &ATracks, int AViewWidth, int AZoom)
{
    // Half the mix length in pixels, which puts the middle of the transition at the middle of the
    // view. Lane 1 is read without a count, so the set needs two tracks.
    const double mix = std::max(0, ATracks[0].T.MixPoint) / 1000.0 * AZoom / 2;
    return int(std::max(0.0, std::trunc(ALanes[1].LeftF - (AViewWidth / 2) + mix)));
}

QString RulerTimeText(int64_t AMs)
{
    if (AMs < 0 || AMs > std::numeric_limits<int32_t>::max())
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    const int64_t s = AMs / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vc::fadecraft
