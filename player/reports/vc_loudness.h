#pragma once
// Loudness, peak and tempo measurements of audio files, and the normalisation queue.
//
//   double gain = 0;
//   SetPreventClipping(SystemIni()->NormalizePreventClipping);
//   if (CalcNormalizeGain(fn, -16, 0, gain, [&] { return stop; }))
//       entry.Level = gain;                 // only a whole measurement counts
//
// Every measurement reads the file as a decoding stream of float samples, block by block,
// and calls the abort test after each block. A measurement that was stopped answers False
// and leaves the gain as it was: a partial result is never stored.
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vc {

// True = stop.
using TAbortTest = std::function<bool()>;

// The loudness measurement's clipping guard; callers set it from the system setting just
// before they measure.
void SetPreventClipping(bool AValue);
bool PreventClipping();

// Mode 0: EBU R128 integrated loudness (target in LUFS); 1: sample peak (target in dBFS);
// any other mode measures nothing and answers False.
bool CalcNormalizeGain(const QString &AFileName, double ATarget, int AMode, double &AGain, const TAbortTest &AAbort);
bool MeasureLoudnessGain(const QString &AFileName, double ATarget, double &AGain, const TAbortTest &AAbort);
bool MeasurePeakGain(const QString &AFileName, double ATarget, double &AGain, const TAbortTest &AAbort);
// Beats per minute, rounded; False for a file under one minute or when none was found.
// A file of four minutes or more is read from 0:30 to 4:00.
bool DetectBPM(const QString &AFileName, int &ATempo, const TAbortTest &AAbort);

struct TNormalizeQueueItem
{
    QString FN;
    double Target = 0;
    bool Skip = false;   // only files whose stored level is exactly 0
    bool Remove = false; // reset the stored level to 0 instead of measuring
};

// One worker at the lowest priority normalises the queued files one after the other, in
// the order queued. Any thread may add, count or clear; the worker starts with the first
// file and is stopped and joined when the queue goes.
class TNormalizeQueue
{
public:
    TNormalizeQueue() = default;
    ~TNormalizeQueue();
    TNormalizeQueue(const TNormalizeQueue &) = delete;
    TNormalizeQueue &operator=(const TNormalizeQueue &) = delete;

    void AddFile(const QString &AFN, double ANormalizeTarget, bool ASkip, bool ARemove);
    // Every file directly in the folder (any name, no sub-folders); False, queueing
    // nothing, when the folder cannot be listed.
    bool AddFolder(const QString &AFolder, double ANormalizeTarget, bool ASkip, bool ARemove);
    // Drops the waiting files; a measurement under way finishes. Always True.
    bool ClearQueue();
    int GetQueueSize();
    // Stops the worker (the measurement under way stops at its next block) and joins it.
    void Stop();

    // Called on the worker after each file with its name and whether a level was stored
    // (tests watch the worker through it).
    std::function<void(const QString &AFileName, bool AStored)> OnProcessed;
    // The file the worker measures now; empty between files.
    QString Current();

private:
    void AddToQueue(const QStringList &AList, double ATarget, bool ASkip, bool ARemove);
    void EnsureThread();
    void Execute();
    bool ProcessItem(const TNormalizeQueueItem &AItem);
    bool ThrottledIsTerminated();

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TNormalizeQueueItem> FList;
    QString FCurrent;
    bool FTerminated = false;
    std::thread FThrd;
    int64_t FLastSleep = 0; // the worker's alone
};

// The player's one queue (the remote "normalize" action feeds it); stopped by
// StopNormalizeQueue at the program's end.
TNormalizeQueue &NormalizeQueue();
void StopNormalizeQueue();

} // namespace vc
