#pragma once
// The editor's parameters: the command line from the player's playlist window and the
// parameter text of its reply go through this one parser. Keys are case-sensitive
// prefixes, the value is what follows "="; where a key comes twice the later one wins.
#include "core/playlistentry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace vc::fadecraft {

constexpr int kMaxTracks = 3;

struct TTrackParams
{
    // Set only by a value of 0 or more; a negative or unreadable one leaves the track's own.
    std::optional<int32_t> FadeIn, MixPoint, FadeOut, CueIn, CueOut;
    // Hundredths of a dB; always applied when readable.
    std::optional<int32_t> Level;
};

struct TFadecraftParams
{
    std::array<QString, kMaxTracks> Files; // "-fn0=".."-fn2="; empty when not given
    // Used for a track whose own value is negative; -1 when missing or unreadable.
    int32_t DefFadeIn = -1, DefMixPoint = -1, DefFadeOut = -1;
    // The player window; 0 when missing, not a number or not above 0.
    uint64_t Handle = 0;
    std::array<TTrackParams, kMaxTracks> Tracks;
};

// The reply's parameter text: the parameters between single spaces.
QStringList SplitParamText(const QString &AText);
TFadecraftParams ParseParams(const QStringList &AParams);

// One track of the set: T as loaded (defaults and overrides applied), ST the edited copy
// (the track's own data), TagLevel the own level a level key replaced.
struct TTrack
{
    TPlaylistEntry T;
    TPlaylistEntry ST;
    double TagLevel = 0;
};

// Fills ATrack from the track's own data AOwn as track AIndex of the set: ST := AOwn;
// T := AOwn with the defaults for negative fades and mix point, then the overrides.
void LoadTrack(TTrack &ATrack, const TPlaylistEntry &AOwn, int AIndex, const TFadecraftParams &AParams);

} // namespace vc::fadecraft
