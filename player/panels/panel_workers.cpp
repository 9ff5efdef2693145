/*
 * Runs each job on a detached thread and counts it in one shared registry, so that the program's
 * end can wait for threads nobody can join. Starting a job adds to the count and files its stop
 * flag; waiting raises the flags and sleeps until the count is back at zero.
 */
#include "player/panels/panel_workers.h"

#include "platform/winapi/thread.h"

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vc {

namespace {
struct TWorkerRegistry
{
    std::mutex Lock;
    std::condition_variable Done;
    int Running = 0;
    std::vector<std::weak_ptr<std::atomic<bool>>> StopFlags;
};
TWorkerRegistry &Workers()
{
    static TWorkerRegistry r;
    return r;
}
} // namespace

void StartPanelWorker(const QString &AName, std::shared_ptr<std::atomic<bool>> AStop, std::function<void()> AWork)
{
    TWorkerRegistry &r = Workers();
    {
        std::lock_guard l(r.Lock);
        // Counted before the thread exists, so a wait that begins right after this call already
        // includes the job.
        ++r.Running;
        // Flags are held weakly: one whose last owner is gone is dropped here, so the list does
        // not grow with each job.
        std::erase_if(r.StopFlags, [](const std::weak_ptr<std::atomic<bool>> &w) { return w.expired(); });
        r.StopFlags.push_back(AStop);
    }
    std::thread([AName, AWork = std::move(AWork)] {
        SetThreadName(AName);
        try {
            AWork();
        } catch (const std::exception &E) {
            qWarning("%s: %s", qPrintable(AName), E.what());
        }
        TWorkerRegistry &reg = Workers();
        std::lock_guard l(reg.Lock);
        --reg.Running;
        reg.Done.notify_all();
    }).detach();
}

bool WaitForPanelWorkers(int AWaitMs)
{
    TWorkerRegistry &r = Workers();
    std::unique_lock l(r.Lock);
    for (auto &w : r.StopFlags)
        if (auto f = w.lock())
            f->store(true);
    r.StopFlags.clear();
    return r.Done.wait_for(l, std::chrono::milliseconds(AWaitMs), [&r] { return r.Running == 0; });
}

int RunningPanelWorkers()
{
    TWorkerRegistry &r = Workers();
    std::lock_guard l(r.Lock);
    return r.Running;
}

} // namespace vc
