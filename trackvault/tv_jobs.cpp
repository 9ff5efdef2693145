/*
 * Runs one analysis job over a list of tracks and changes only that job's values in their records.
 * ProcessItem reads a record, then clears the value, leaves a track that already has one, or lets
 * Measure compute it, and saves the record. The options are copied into the thread when it is
 * built, so a later change of the settings they came from does not reach a running job.
 */
#include "trackvault/tv_jobs.h"

#include "audio/scanner_trackscan.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "playback/filetypes.h"
#include "player/reports/vc_loudness.h"
#include "trackvault/tv_utils.h"

#include <cmath>
#include <memory>

namespace vc::tv {

QString BatchJobThreadName(TBatchJob AJob)
{
    switch (AJob) {
    case TBatchJob::Normalize:
        return QStringLiteral("TScanThread-NR");
    case TBatchJob::Silence:
        return QStringLiteral("TScanThread-GK");
    case TBatchJob::MixPoint:
        return QStringLiteral("TScanThread-TM");
    case TBatchJob::Bpm:
        return QStringLiteral("TScanThread-BPM");
    case TBatchJob::MixStart:
        return QStringLiteral("TScanThread-SM");
    }
    return QStringLiteral("TScanThread");
}

// Positions use a negative number for "not set", because 0 is a valid place in a track. One cue
// point is enough for the silence job. A BPM of "-1", stored when no tempo was found, counts as a
// value, so such a track is skipped too.
bool BatchValueSet(TBatchJob AJob, const TPlaylistEntry &AEntry)
{
    switch (AJob) {
    case TBatchJob::Normalize:
        return AEntry.Level != 0;
    case TBatchJob::Silence:
        return AEntry.CueIn >= 0 || AEntry.CueOut >= 0;
    case TBatchJob::MixPoint:
        return AEntry.MixPoint >= 0;
    case TBatchJob::Bpm:
        return !AEntry.BPM.trimmed().isEmpty();
    case TBatchJob::MixStart:
        return AEntry.MixStart >= 0;
    }
    return false;
}

void ClearBatchValue(TBatchJob AJob, TPlaylistEntry &AEntry)
{
    switch (AJob) {
    case TBatchJob::Normalize:
        AEntry.Level = 0;
        break;
    case TBatchJob::Silence:
        AEntry.CueIn = -1;
        AEntry.CueOut = -1;
        break;
    case TBatchJob::MixPoint:
        AEntry.MixPoint = -1;
        break;
    case TBatchJob::Bpm:
        // BatchValueSet trims the text, so a single space reads as not set.
        AEntry.BPM = QStringLiteral(" ");
        break;
    case TBatchJob::MixStart:
        AEntry.MixStart = -1;
        break;
    }
}

TBatchJobOptions CurrentBatchJobOptions(TBatchJob AJob, bool ASkip, bool ARemove, double AValue)
{
    // Without a settings object the defaults of the structure stay, for example 0 for both silence
    // thresholds.
    TBatchJobOptions o;
    o.Job = AJob;
    o.SkipAlready = ASkip;
    o.Remove = ARemove;
    o.Value = AValue;
    if (const TSystemIni *sys = SystemIni()) {
        o.NormalizeType = sys->NormalizeType;
        o.PreventClipping = sys->NormalizePreventClipping;
    }
    if (const TPlayerIni *pl = PlayerIni()) {
        o.SilenceStart = pl->Threshold;
        o.SilenceEnd = pl->ThresholdEnd;
    }
    // The second file type is the music one.
    if (const TProfileStd *p = Profile(); p && p->FileTypes && p->FileTypes->Count() > 1) {
        const TPlFileType *music = p->FileTypes->Items(1);
        if (music->IsMix)
            o.MinMixPoint = SecToMs(music->Mix);
    }
    return o;
}

TBatchJobThread::TBatchJobThread(const TBatchJobOptions &AOptions)
    : TScanThreadBase(BatchJobThreadName(AOptions.Job)), FOptions(AOptions)
{
    // ProcessItem tests the base class flags, so they have to follow the options.
    FSkipAlready = AOptions.SkipAlready;
    FRemove = AOptions.Remove;
}

// The worker has to end while FOptions still exists, hence the wait in this destructor.
TBatchJobThread::~TBatchJobThread() { TerminateAndWait(); }

namespace {

// Whether the audio library can decode the file at all.
bool Decodable(const QString &AFN)
{
    const HSTREAM h = BASS_StreamCreateFile(FALSE, AFN.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!h)
        return false;
    BASS_StreamFree(h);
    return true;
}

// One scan of the file; false when it could not be decoded (no length).
bool ScanTrack(const QString &AFN, TTrackScanner &AScanner, TTrackScanType AType, TTrackScanData &AData)
{
    // AData is overwritten in either case; its values mean something only when this returns true.
    AData = AScanner.Scan(AFN, AType);
    return AData.length_bytes > 0 && AData.length_sec > 0;
}

} // namespace

// Changes AEntry only on success, so on false the record is still as it was read.
bool TBatchJobThread::Measure(const QString &AFN, TPlaylistEntry &AEntry)
{
    const TBatchJobOptions &o = FOptions;
    switch (o.Job) {
    case TBatchJob::Normalize: {
        SetPreventClipping(o.PreventClipping);
        double gain = AEntry.Level;
        if (!CalcNormalizeGain(AFN, o.Value, o.NormalizeType, gain, AbortTest()))
            return false;
        AEntry.Level = gain;
        return true;
    }
    case TBatchJob::Silence: {
        TTrackScanner s(o.SilenceStart, o.SilenceEnd, 0, 0, true, AEntry.Level, 0);
        TTrackScanData d;
        if (!ScanTrack(AFN, s, stSilence, d))
            return false;
        // start_sec counts from the beginning, end_sec back from the end. A track of 200 s with
        // start 0.5 and end 3 gets a cue-in of 500 ms and a cue-out of 197,000 ms.
        AEntry.CueIn = int32_t(std::trunc(d.start_sec * 1000));
        AEntry.CueOut = int32_t(std::trunc((d.length_sec - d.end_sec) * 1000));
        return true;
    }
    case TBatchJob::MixPoint: {
        // The threshold goes in as an amplitude: -20 dB is 10^(-20/20) = 0.1.
        TTrackScanner s(0, 0, 0, std::pow(10.0, o.Value / 20.0), true, AEntry.Level, 0);
        TTrackScanData d;
        if (!ScanTrack(AFN, s, stMix, d))
            return false;
        AEntry.MixPoint = ClampMixPoint(o.MinMixPoint, int32_t(d.DetectedMixPoint),
                                        int32_t(std::trunc(d.length_sec * 1000)), AEntry.CueOut);
        return true;
    }
    case TBatchJob::Bpm: {
        // A file that does not decode is no tempo of -1: it keeps what it had.
        if (!Decodable(AFN))
            return false;
        int tempo = 0;
        // A stop can also end the search without a tempo; the "-1" of that case is not stored, as
        // ProcessItem looks at the stop before it saves.
        const bool found = DetectBPM(AFN, tempo, AbortTest());
        AEntry.BPM = found ? QString::number(tempo) : QStringLiteral("-1");
        return true;
    }
    case TBatchJob::MixStart: {
        TTrackScanner s(0, 0, 0, 0, true, AEntry.Level, DBToAmplitude(o.Value));
        TTrackScanData d;
        if (!ScanTrack(AFN, s, stMixStart, d))
            return false;
        AEntry.MixStart = int32_t(d.DetectedMixStartPoint);
        return true;
    }
    }
    return false;
}

void TBatchJobThread::ProcessItem(int AIndex)
{
    const QString fn = L[AIndex];
    TPlaylistEntry e;
    const TTagEditResult r = GetTrackInfo(fn, e, rfAddInfoOnly, nullptr);
    // Ends here because saving would write a record whose values were not read.
    if (!r.testFlag(TTagEditResultItem::trAdd)) {
        ReportResult(false, fn, QStringLiteral("read error"));
        return;
    }
    auto store = [&] {
        e.Filename = fn;
        ReportResult((TagManager().SaveTrackInfo(fn, -1, e, sfInfoOnly) & 2) != 0, fn, QStringLiteral("write error"));
    };
    // Removal comes before the skip test and needs no decoding, so it works with skipping on as
    // well.
    if (FRemove) {
        ClearBatchValue(FOptions.Job, e);
        store();
        return;
    }
    // A skipped track gives no result at all, neither success nor failure.
    if (FSkipAlready && BatchValueSet(FOptions.Job, e))
        return;
    const bool measured = Measure(fn, e);
    // A measurement the stop cut short is no result: the track keeps what it had.
    if (Terminated())
        return;
    if (!measured) {
        ReportResult(false, fn, QStringLiteral("analysis error"));
        return;
    }
    store();
}

} // namespace vc::tv
