/*
 * Works out a track's playing length and intro from its optional cue marks, and puts track and
 * parameter records back to their defaults.
 */
#include "core/playlistentry.h"

int32_t TPlaylistEntry::RealDuration() const
{
    // Cue marks 5000 and 180000 give 175000; crossed marks give 0. Subtracting in 64 bits cannot
    // overflow.
    const int64_t end = CueOut >= 0 ? CueOut : Duration;
    const int64_t start = CueIn >= 0 ? CueIn : 0;
    const int64_t r = end - start;
    return r > 0 ? static_cast<int32_t>(r) : 0;
}

int32_t TPlaylistEntry::RealIntro() const
{
    if (Intro == -1)
        return -1;
    const int64_t r = int64_t(Intro) - (CueIn >= 0 ? CueIn : 0);
    return r >= 0 ? static_cast<int32_t>(r) : -1;
}

const TPlaylistEntry &TPlaylistEntry::Empty()
{
    static const TPlaylistEntry empty{};
    return empty;
}

void TPlaylistEntry::Reset()
{
    *this = Empty();
}

void TVIParams::Init()
{
    Path.clear();
    Position = 0;
    Probability = 100;
    Level = 0.0;
    Expiration = false;
    Expires = QDateTime::currentDateTime();
}

void TAJParams::Init()
{
    FN.clear();
    Pos = 0;
    StartAt = false;
}
