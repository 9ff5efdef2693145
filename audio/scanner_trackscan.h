#pragma once
// Track scanner: finds the silence at both ends of a track (automatic cue-in and
// cue-out), a mix point near its end and how long its intro stays quiet, by decoding
// only the edges of the file.
#include "platform/audiolib/audiolib.h"

#include <QString>
#include <cstdint>
#include <vector>

// The result of one scan. Byte positions are positions in the decoded float stream.
struct TTrackScanData
{
    double start_sec = 0;          // silence at the start (the cue-in); 0 when not measured
    double end_sec = 0;            // silence at the end (cue-out to end of file); 0 when not measured
    int64_t start_bytes = 0;       // cue-in in bytes; -1 when the cue-in was given
    int64_t end_bytes = 0;         // end silence in bytes; -1 when the cue-out was given
    int64_t length_bytes = 0;      // decoded length
    double length_sec = 0;
    int64_t PrescannedLength = -1; // length when opened with an exact length scan, else -1
    int64_t DetectedMixPoint = -1; // ms from the mix point to the end of the file; -1 when not measured
    int64_t DetectedMixStartPoint = 0; // ms from the scan start to the first sound

    void SetEndSec(float Value)
    {
        end_sec = Value;
        end_bytes = -1;
    }
};

// What a scan measures (a set: or the values together).
enum TTrackScanTypeItem : uint32_t { stMix = 1, stSilence = 2, stMixStart = 4 };
using TTrackScanType = uint32_t;

class TTrackScanner
{
public:
    // Bytes read per step: 65536 float sample values.
    static constexpr DWORD BlockBytes = 262144;
    // The player's default thresholds (-35 dB at the start, -43 dB at the end).
    static constexpr double DefaultThresholdStart = 0.0177827941;
    static constexpr double DefaultThresholdEnd = 0.0070794578438;

    // Thresholds are linear amplitudes (full scale 1.0); every sample is multiplied by
    // 10^((AReplayGain + APlaybackLevel)/20), the sum limited to -50 ... +50 dB.
    TTrackScanner(double ASilenceThresholdStart, double ASilenceThresholdEnd, double AReplayGain,
                  double AMixThreshold, bool APrescan, double APlaybackLevel,
                  double AMixStartThreshold);
    ~TTrackScanner();
    TTrackScanner(const TTrackScanner &) = delete;
    TTrackScanner &operator=(const TTrackScanner &) = delete;

    // Scans the caller's open decoding channel instead of opening the file. The channel
    // stays the caller's and its position is moved by the scan.
    void SetChannel(DWORD AChannel);
    // The next Scan keeps the stream it opens, for TakeChannel.
    void KeepChannel() { FKeep = true; }
    // The stream the last Scan opened and kept (the caller's to free), or 0.
    DWORD TakeChannel();
    // Multiplies the gain by 10^(dB/20), without limit.
    void ApplyLevelDb(double ADb);
    // Never raises: a file that cannot be opened gives the cleared result.
    TTrackScanData Scan(const QString &FN, TTrackScanType ScanType);

    double Amp() const { return FAmp; }

    // Given cue-in and cue-out (seconds from the start of the file); -1 = measure.
    double FStartSec = -1;
    double FEndSec = -1;

private:
    bool Open();
    void ScanSilence();
    void ScanMix();
    void ScanMixStart();
    // Reads one block at the current position, gain applied; bytes read or -1.
    int64_t ReadBlock();
    // Reads up to ABytes into FBuf from byte AOffset on, gain applied; bytes read or -1.
    int64_t ReadInto(int64_t AOffset, DWORD ABytes);
    // Reads what a whole-block read would have read past the piece the start scan
    // stopped at, so whatever reads on from here starts where it always did.
    void SkipUnread();
    // Walks back from AFrom in blocks down to (not below) ALow, looking for the last
    // sample louder than AThreshold. Gives its end position, AFallback when none,
    // FLen on a failed positioning or read.
    int64_t LastSoundBefore(int64_t AFrom, int64_t ALow, bool AClampToLow, double AThreshold,
                            int64_t AFallback);

    DWORD FChan = 0;
    QString FFN;
    int64_t FLen = 0;
    TTrackScanData FScanData;
    double FMixThreshold;
    double FMixStartThreshold;
    double FSilenceThresholdStart;
    double FSilenceThresholdEnd;
    double FAmp;
    bool FSkipDeinit = false;
    bool FKeep = false;
    bool FPrescan;
    std::vector<float> FBuf;
    int64_t FUnread = 0; // bytes of the current block the start scan did not need
};
