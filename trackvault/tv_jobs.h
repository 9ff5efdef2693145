#pragma once
// The five analysis jobs of the batch window, without widgets: each computes or removes one
// stored parameter of every track of its list (playback level, cue-in and cue-out, mix
// point, BPM, mix start) through the track record manager, information only.
//
// A track whose stored parameters cannot be read is reported "read error"; one whose audio
// could not be measured "analysis error", and nothing is stored for it; a store that fails
// "write error". A track the worker was stopped in keeps what it had.
#include "core/playlistentry.h"
#include "trackvault/thrd_process.h"

namespace vc::tv {

enum class TBatchJob { Normalize = 0, Silence = 1, MixPoint = 2, Bpm = 3, MixStart = 4 };
constexpr int BatchJobCount = 5;

struct TBatchJobOptions
{
    TBatchJob Job = TBatchJob::Normalize;
    bool SkipAlready = false;
    bool Remove = false;
    // The target level in LUFS (Normalize) or the threshold in dB (mix point, mix start).
    double Value = 0;
    // Normalize: 0 EBU R128 loudness, 1 sample peak; the clipping guard.
    int NormalizeType = 0;
    bool PreventClipping = false;
    // Trim silence: the player's start and end thresholds, linear amplitudes.
    double SilenceStart = 0;
    double SilenceEnd = 0;
    // Mix point: the smallest mix point in ms (the music file type's mix time when set).
    int32_t MinMixPoint = 0;
};

// "TScanThread-NR", "-GK", "-TM", "-BPM", "-SM".
QString BatchJobThreadName(TBatchJob AJob);
// Whether the track already has the job's value.
bool BatchValueSet(TBatchJob AJob, const TPlaylistEntry &AEntry);
// Gives the track the job's "not set" value (a single space for BPM).
void ClearBatchValue(TBatchJob AJob, TPlaylistEntry &AEntry);

// The options of a job as the settings stand now: the system's normalisation type and
// clipping guard, the player's silence thresholds, the profile's music file type.
TBatchJobOptions CurrentBatchJobOptions(TBatchJob AJob, bool ASkip, bool ARemove, double AValue);

class TBatchJobThread : public TScanThreadBase
{
public:
    explicit TBatchJobThread(const TBatchJobOptions &AOptions);
    ~TBatchJobThread() override;
    const TBatchJobOptions &Options() const { return FOptions; }

protected:
    void ProcessItem(int AIndex) override;

private:
    // Measures the job's value into AEntry; false when the audio could not be measured.
    bool Measure(const QString &AFN, TPlaylistEntry &AEntry);
    const TBatchJobOptions FOptions;
};

} // namespace vc::tv
