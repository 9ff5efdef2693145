#pragma once
// Workers of the library's batch jobs and of the track check, without widgets.
//
//   auto run = std::make_shared<TScanRun>(tracks.size());
//   for (const TWorkerSlice &s : SplitWorkerSlices(tracks.size(), BatchWorkerCount(tracks.size())))
//       { auto *w = factory(); w->SetRun(run); w->L = tracks.mid(s.First, s.Count()); ... w->Start(); }
//   // the window polls run->Processed() and takes run->TakeErrors() on its timer
//
// A worker holds only its own list and a share of its run. It never waits for the main
// thread: its errors go into the run under the run's own short lock, so a worker told to
// stop (or whose window is gone) only ever reaches a run nobody looks at any more.
#include "core/suthread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vc::tv {

// The processors a run may use: QThread::idealThreadCount, unless a test set a count.
int LogicalProcessorCount();
// 0 goes back to the machine's count.
void SetLogicalProcessorCount(int ACount);

// One worker per logical processor from 50 tracks on, else one.
int BatchWorkerCount(int ATracks);
// Four workers from 20 tracks on, else one.
int ValidateWorkerCount(int ATracks);

// Entries First .. First + Count() - 1 of the list.
struct TWorkerSlice
{
    int First = 0;
    int Last = -1; // below First: an empty slice
    int Count() const { return Last >= First ? Last - First + 1 : 0; }
};
// Contiguous slices for AWorkers workers: each takes ATracks div AWorkers + 1 entries, the
// last what is left; slices past the end are empty.
std::vector<TWorkerSlice> SplitWorkerSlices(int ATracks, int AWorkers);

struct TErrorItem
{
    QString FN;
    QString Err;
};

// What the workers of one run share: the count of finished tracks and the errors.
class TScanRun
{
public:
    explicit TScanRun(int ATotal) : FTotal(ATotal) {}
    int Total() const { return FTotal; }
    int Processed() const { return FProcessed.load(); }
    void CountOne() { FProcessed.fetch_add(1); }
    void AddError(const QString &AFN, const QString &AErr);
    // The errors reported since the last take, in the order they came.
    std::vector<TErrorItem> TakeErrors();

private:
    const int FTotal;
    std::atomic<int> FProcessed{0};
    std::mutex FLock;
    std::vector<TErrorItem> FErrors;
};

class TScanThreadBase;
using TScanThreadErrorNotify = std::function<void(TScanThreadBase *ASender, const QString &AFN, const QString &AErr)>;

// A worker that walks L and hands each entry to ProcessItem. Made suspended.
class TScanThreadBase : public TSuThread
{
public:
    explicit TScanThreadBase(const QString &ADebugName);
    ~TScanThreadBase() override;

    void SetRun(std::shared_ptr<TScanRun> ARun) { FRun = std::move(ARun); }
    // Reports a failed step of a track (nothing when AOk): to FOnError when set, else to
    // the run.
    void ReportResult(bool AOk, const QString &AFN, const QString &AErr);
    // The abort test handed to the measurements.
    std::function<bool()> AbortTest() const
    {
        return [this] { return Terminated(); };
    }
    const QString &DebugName() const { return FDebugName; }

    bool FSkipAlready = false;
    bool FRemove = false;
    QStringList L;
    TScanThreadErrorNotify FOnError;

protected:
    void Execute() override;
    // Processes entry AIndex of L; may raise, which is reported for that track.
    virtual void ProcessItem(int AIndex) = 0;
    // Called on the worker before the first track (priority, device).
    virtual void Prepare();

private:
    QString FDebugName;
    std::shared_ptr<TScanRun> FRun;
};

// A run's workers, as the window keeps them: started together, told to stop together
// without waiting, and joined when the window or the program goes.
class TScanWorkers
{
public:
    TScanWorkers() = default;
    ~TScanWorkers() { JoinAll(); }
    TScanWorkers(const TScanWorkers &) = delete;
    TScanWorkers &operator=(const TScanWorkers &) = delete;

    // Splits ATracks into AWorkers slices, makes one worker per slice with AFactory, gives
    // each its slice and the run, and starts them in order. The run is returned.
    std::shared_ptr<TScanRun> Start(const QStringList &ATracks, int AWorkers,
                                    const std::function<TScanThreadBase *()> &AFactory);
    // Tells every worker to stop and returns at once; they are joined later.
    void StopAll();
    // Tells every worker to stop and waits for all of them.
    void JoinAll();
    int Count() const { return int(FCurrent.size()); }
    const std::vector<std::unique_ptr<TScanThreadBase>> &Current() const { return FCurrent; }

private:
    void FreeEnded();
    std::vector<std::unique_ptr<TScanThreadBase>> FCurrent;
    std::vector<std::unique_ptr<TScanThreadBase>> FRetired;
};

} // namespace vc::tv
