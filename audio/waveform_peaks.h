#pragma once
// The peak step of the track editors' waveform readers: one part of a file decoded to
// float and reduced to one peak per 8 floats (the largest absolute sample of the group,
// times 16384, kept within 16 bits), and the join of the parts into one array.
//
// A file is read as four parts side by side; each part starts at its fraction of the
// decoded length (down to a whole frame), after a pre-roll of 0.1 s decoded and dropped,
// and holds round(part bytes / 32) + 1 peaks.
#include "core/peakdata.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vc {

struct TPeakPart
{
    TFileData FileData;     // the part's peaks; empty when the file cannot be decoded
    float MaxFileData = 0;  // largest absolute sample of the part (0 for silence)
    int64_t Len = 0;        // decoded length of the whole file, stream bytes (0 on failure)
    int BytesInSecond = 0;  // stream bytes per second (0 on failure)
};

// Blocks of the reading loop are whole groups of 8 floats, at most this many bytes.
constexpr int64_t kPeakBlockBytesMax = 16000000;

// How far a part has come, for a progress display on another thread.
struct TPeakProgress
{
    std::atomic<int64_t> Done{0};  // stream bytes read
    std::atomic<int64_t> Total{0}; // stream bytes of the part, once the file is open
};

// Reads the part [ARS, ARE) of AFileName (fractions of the decoded length) on device 0.
// AStop is asked between blocks: the part then ends with what it has.
TPeakPart ReadPeakPart(const QString &AFileName, double ARS, double ARE, const std::function<bool()> &AStop,
                       TPeakProgress *AProgress = nullptr);

struct TJoinedPeaks
{
    TFileData FileData;
    float MaxFileData = 0;
    int64_t FileLen = 0;
    int BytesInSecond = 0;
    // False when the first part has no length or byte rate: nothing to draw.
    bool Ready = false;
};

// The parts side by side, each in as many slots as the first has peaks (a shorter part
// leaves zeros); the largest MaxFileData (1 when the whole file is silent); length and
// byte rate of the first part.
TJoinedPeaks JoinPeakParts(const std::vector<const TPeakPart *> &AParts);

} // namespace vc
