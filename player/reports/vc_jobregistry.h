#pragma once
// The running jobs of one kind, each on a thread of its own. A job's end (its ThreadDone:
// running event removed, log line written) runs once on the main thread: queued there when
// the work is done, or in StopAll, which stops and joins every job still listed (the
// program's end).
//
// A job has Start(int AId) (starts its thread, which calls Finished(AId) as its last
// step), Stop(), Join() and ThreadDone().
#include "core/mainthread.h"

#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace vc {

template <class TJob> class TJobRegistry
{
public:
    void Add(std::unique_ptr<TJob> AJob)
    {
        std::lock_guard l(FLock);
        const int id = FNextId++;
        TJob *job = AJob.get();
        FJobs.emplace_back(id, std::move(AJob));
        job->Start(id);
    }
    // The job's thread, at its very end.
    void Finished(int AId)
    {
        if (!ProgramClosing())
            QueueInMainThread([this, AId] { Finish(AId); });
    }
    int Count()
    {
        std::lock_guard l(FLock);
        return int(FJobs.size());
    }
    void StopAll()
    {
        std::list<std::pair<int, std::unique_ptr<TJob>>> all;
        {
            std::lock_guard l(FLock);
            all.swap(FJobs);
        }
        for (auto &[id, j] : all)
            j->Stop();
        for (auto &[id, j] : all) {
            j->Join();
            j->ThreadDone();
        }
    }

private:
    void Finish(int AId)
    {
        std::unique_ptr<TJob> job;
        {
            std::lock_guard l(FLock);
            for (auto it = FJobs.begin(); it != FJobs.end(); ++it)
                if (it->first == AId) {
                    job = std::move(it->second);
                    FJobs.erase(it);
                    break;
                }
        }
        if (!job)
            return; // StopAll finished it
        job->Join();
        job->ThreadDone();
    }

    std::mutex FLock;
    std::list<std::pair<int, std::unique_ptr<TJob>>> FJobs;
    int FNextId = 1;
};

} // namespace vc
