#pragma once
// Sweepers: short files that fill the gap before an event that must start on time.
// The trigger (CheckFillers) asks for the insertion; the choice is written to
// "Log/sweeper.log" in the data folder (the last insertion only).
//
//   vc::InstallSweepers();               // SweeperHooks().InsertSweepers = InsertSweepers
//   vc::InsertSweepers(event, gapMs);    // main thread
#include "core/schedule.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QList>
#include <functional>
#include <memory>

class TLog;
class TRepeatChecker;
class TRepeatProtection;

namespace vc {

// The sweeper log's file.
QString SweeperLogFileName();

// One insertion, made and freed at once on the main thread.
class TSweeperInsert
{
public:
    TSweeperInsert(TSchedule &AQ, int64_t AAmt);
    ~TSweeperInsert();
    TSweeperInsert(const TSweeperInsert &) = delete;
    TSweeperInsert &operator=(const TSweeperInsert &) = delete;

    void Insert();

    // The candidate combinations after the search (indexes into D of FillerData).
    const QList<QList<int>> &Combinations() const { return FSwpList; }
    // Runs the search only (Insert runs it too).
    void FindSweeperCombinations();
    // Tests replace the repeat check (true: the sweeper may play).
    std::function<bool(const TPlaylistEntry &)> RepeatCheck;

private:
    bool CheckRepeat(const TPlaylistEntry &AE);
    void InsertSweeperEntry(int AIndex);
    void Write(const QString &S);

    int FLogLevel = 0;
    std::unique_ptr<TLog> FLogger;
    TSchedule &FQ;
    int64_t FAmt;
    bool FScheduled;
    QList<QList<int>> FSwpList;
    int FRptSkip = 0;
    std::unique_ptr<TRepeatProtection> FRepeat;
    std::unique_ptr<TRepeatChecker> FRepeatChecker;
};

void InsertSweepers(TSchedule &AQ, int64_t AAmt);

// Cuts an entry to its usable length: outside its yearly date range or disabled it gets
// Duration -1; cue points (else, with ACutSilence, the silence at both ends) are taken
// off; CueIn then holds the lead and CueOut the length cut at the end.
void TrimSweeperEntry(TPlaylistEntry &AE, int AMonth, int ADay, bool ACutSilence);
// The sweepers of a folder (its subfolders too with ARecurse) or an M3U/M3U8 playlist,
// measured, tagged and trimmed, in list order; AStop is asked between files.
TPlaylistEntryArr LoadSweeperEntries(const QString &ASource, bool ARecurse, const std::function<bool()> &AStop);
// Stops the event's older preload and starts a new one; its result replaces D of
// FillerData on the main thread when the event is still listed.
void StartSweeperPreload(TSchedule &AQ);
// Program end: tells every preload to stop and waits at most 2000 ms for them.
void StopSweeperPreloadThreads();
// Running preloads (tests).
int RunningSweeperPreloads();
// What the trigger needs of the main playback.
TFillerPlaybackInfo SweeperPlaybackInfo();
// Registers the playback view, the preload and the insertion with the sweeper trigger;
// RemoveSweepers undoes it and stops the preloads.
void InstallSweepers();
void RemoveSweepers();

} // namespace vc
