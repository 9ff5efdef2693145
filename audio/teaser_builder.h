#pragma once
// The teaser builder: turns a "TEASER=" entry into a decoding mixer that plays a start
// piece, short hooks of coming tracks with transitions between them, and an end piece.
// The start piece goes into the mixer at once; a loader thread prepares the other pieces
// one by one. Nothing here ever waits on the mixing thread: a piece that reaches its
// next-piece point takes an already prepared piece, and when none is ready yet the
// loader adds it the moment it is prepared. The loader is released on a worker when the
// mixer is freed.
#include "audio/teaser_entry.h"
#include "core/playlistentry.h"
#include "platform/audiolib/audiolib.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vc {

// Timing and level values, read at every creation.
struct TTeaserSettings
{
    int32_t VOFadeIn = 400;
    int32_t VOFadeOut = 300;
    int32_t VOMix = 500;
    int32_t VOExcludeShort = 50000;
    int32_t VOExcludeLong = 1200000;
    int32_t MaxHookDuration = 21000;
    int32_t TeaserMaxFindTrackAttempts = 120;
    double Threshold = 0.0177827941;
    double ThresholdEnd = 0.0070794578438;
    bool PrescanMP3 = false;
    int32_t ReplayGainType = 0;
    int32_t ReplayGainPreampRG = 0;
    int32_t ReplayGainPreampNoRG = 0;
    // The profile's cut-silence switch: start and end pieces without cue points are trimmed.
    bool CutSilence = false;
    // Empty: no teaser log. Otherwise the log file ("Log/teaser.log" in the data folder).
    QString LogFile;
};

// What the builder needs from the layers above the audio engine (the player's common
// track lists, the track-record manager, the playlist's ReplayGain rules). Every member
// may be left empty; the defaults are noted.
struct TTeaserServices
{
    // Default: the built-in defaults of TTeaserSettings.
    std::function<TTeaserSettings()> Settings;
    // The next file of a track list, removed from the list; empty when the list is dry.
    // Default: none (a folder or playlist source gives no file).
    std::function<QString(const QString &AListName)> GetNextTrack;
    // Resets a track list. Default: nothing.
    std::function<void(const QString &AListName)> PurgeTrackList;
    // Reads a track's tags (flag 1) or only its additional information (flag 2) into
    // AEntry (Filename is set already). Default: the entry stays as it is.
    std::function<void(const QString &AFileName, int AReadFlags, TPlaylistEntry &AEntry)> GetTrackInfo;
    // The ReplayGain value (dB) of a track for the given mode and preamps. Default: 0.
    std::function<double(const TPlaylistEntry &AEntry, int ARGType, int AGainRG, int AGainNoRG)> GetReplayGainValue;
    // Duration in ms. Default: GetMediaDuration.
    std::function<int64_t(const QString &AFileName)> MediaDuration;
    // A random integer in 0 .. AMax-1. Default: a generator per loader.
    std::function<int64_t(int64_t AMax)> Random;
};

void SetTeaserServices(const TTeaserServices &AServices);
// Some service is set (the track-list service sets them together).
bool HasTeaserServices();

// The track-list name of a start, transition, end or track source text: an existing
// folder or an M3U playlist becomes the text without a trailing "*" plus "*D", "*9",
// "*C" or "*8" (random/in order, with/without subfolders); any other text is a file
// and comes back unchanged. AIsList tells which.
QString TeaserSourceName(const QString &AText, bool ARandom, bool *AIsList = nullptr);

// The window of the automatic hook inside a track: cue-in s, playable length L (bytes,
// from the cue-in to the end silence); start w = s + L/10, range r = L - 2*(L/10), not
// below 0.
void TeaserHookWindow(int64_t ACueIn, int64_t ALen, int64_t &AStart, int64_t &ARange);

void WriteTeaserLog(const QString &S);

} // namespace vc

// Builds the teaser; the mixer channel or 0 (then GetLastTeaserError says why: 901
// syntax, 902 too few upcoming tracks, or the library's error code).
HSTREAM CreateTeaserStream(const QString &AEntry, DWORD AFlags, const QString &AUpcoming);
// The calling thread's last creation error (900 while a creation runs, 0 on success).
int GetLastTeaserError();
// The loader's error (0, 902 source dry, 903 no usable hook); -1 when no loader has AMixer.
int GetTeaserErrorCode(HSTREAM AMixer);
// The montage's timing: false while the pieces are being prepared (or no loader has
// AMixer). No piece at all: true with APos 1, AEnd 0. Otherwise AEnd is the end of the
// montage in the last piece's file and APos that piece's position (ms); true when the
// position lies after the piece's start.
bool GetTeaserEndState(HSTREAM AMixer, int64_t &APos, int64_t &AEnd);
// True while a loader for AMixer exists (it is released on a worker after the mixer is freed).
bool TeaserLoaderAlive(HSTREAM AMixer);
