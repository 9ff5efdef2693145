/*
 * Splits a track list into contiguous slices and works through each on its own thread. Starting a
 * batch first retires the previous workers, then creates a shared run, hands every new worker its
 * slice and that run, and starts them. Workers add to the run's atomic count and its locked error
 * list, which another thread can read while they work. Retired workers stay owned until they have
 * finished or are joined.
 */
#include "trackvault/thrd_process.h"

#include "platform/audiolib/audiolib.h"
#include "platform/winapi/thread.h"

#include <QThread>

#include <algorithm>
#include <exception>

namespace vc::tv {

namespace {
std::atomic<int> GProcessorCount{0};
}

int LogicalProcessorCount()
{
    const int set = GProcessorCount.load();
    return set > 0 ? set : std::max(1, QThread::idealThreadCount());
}

void SetLogicalProcessorCount(int ACount) { GProcessorCount = std::max(0, ACount); }

int BatchWorkerCount(int ATracks) { return ATracks >= 50 ? LogicalProcessorCount() : 1; }

int ValidateWorkerCount(int ATracks) { return ATracks >= 20 ? 4 : 1; }

std::vector<TWorkerSlice> SplitWorkerSlices(int ATracks, int AWorkers)
{
    std::vector<TWorkerSlice> out;
    const int n = std::max(1, AWorkers);
    const int count = std::max(0, ATracks);
    int first = 0;
    for (int j = 1; j <= n; ++j) {
        // With 10 tracks and 4 workers, count / n is 2, so the slices are 0-2, 3-5, 6-8 and 9-9.
        // With 5 tracks the fourth slice has First 5 and Last 4, which is empty.
        int last = j == n ? count - 1 : first + count / n;
        last = std::min(last, count - 1);
        out.push_back({first, last});
        first = std::max(first, last + 1);
    }
    return out;
}

void TScanRun::AddError(const QString &AFN, const QString &AErr)
{
    std::lock_guard l(FLock);
    FErrors.push_back({AFN, AErr});
}

std::vector<TErrorItem> TScanRun::TakeErrors()
{
    std::lock_guard l(FLock);
    std::vector<TErrorItem> out;
    out.swap(FErrors);
    return out;
}

TScanThreadBase::TScanThreadBase(const QString &ADebugName) : TSuThread(true), FDebugName(ADebugName) {}

TScanThreadBase::~TScanThreadBase() { TerminateAndWait(); }

// Runs on the calling thread, so FOnError is invoked on the worker when Execute reports. A set
// handler replaces the run's list, and with neither present the error is dropped.
void TScanThreadBase::ReportResult(bool AOk, const QString &AFN, const QString &AErr)
{
    if (AOk)
        return;
    if (FOnError)
        FOnError(this, AFN, AErr);
    else if (FRun)
        FRun->AddError(AFN, AErr);
}

void TScanThreadBase::Prepare()
{
    // Decoding only, on the no-sound device.
    BASS_SetDevice(0);
}

void TScanThreadBase::Execute()
{
    SetThreadName(FDebugName);
    Prepare();
    for (int i = 0; i < L.size(); ++i) {
        if (Terminated())
            return;
        try {
            ProcessItem(i);
        } catch (const std::exception &e) {
            // One bad track never ends the run: it is reported and counted like any other.
            ReportResult(false, L[i], QString::fromUtf8(e.what()));
        } catch (...) {
            ReportResult(false, L[i], QStringLiteral("unexpected error"));
        }
        // A track during which the stop arrived is not counted, so Processed can stay below Total
        // after a stop.
        if (Terminated())
            return;
        if (FRun)
            FRun->CountOne();
    }
}

std::shared_ptr<TScanRun> TScanWorkers::Start(const QStringList &ATracks, int AWorkers,
                                              const std::function<TScanThreadBase *()> &AFactory)
{
    StopAll();
    auto run = std::make_shared<TScanRun>(int(ATracks.size()));
    for (const TWorkerSlice &s : SplitWorkerSlices(int(ATracks.size()), AWorkers)) {
        std::unique_ptr<TScanThreadBase> w(AFactory());
        w->SetRun(run);
        w->L = ATracks.mid(s.First, s.Count());
        FCurrent.push_back(std::move(w));
    }
    // Starts only once every worker exists, so a factory that throws leaves none of this batch
    // running.
    for (auto &w : FCurrent)
        w->Start();
    return run;
}

void TScanWorkers::StopAll()
{
    for (auto &w : FCurrent) {
        w->Terminate();
        FRetired.push_back(std::move(w));
    }
    // The moved-from pointers left here are null and must go before the next batch.
    FCurrent.clear();
    FreeEnded();
}

void TScanWorkers::FreeEnded()
{
    FRetired.erase(std::remove_if(FRetired.begin(), FRetired.end(),
                                  [](const std::unique_ptr<TScanThreadBase> &W) { return W->Finished(); }),
                   FRetired.end());
}

void TScanWorkers::JoinAll()
{
    // All are told to stop before the first wait, so they wind down side by side.
    StopAll();
    for (auto &w : FRetired)
        if (w->Started())
            w->WaitFor();
    FRetired.clear();
}

} // namespace vc::tv
