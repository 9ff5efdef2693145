/*
 * Decodes the waveform parts of a file in parallel and hands them over together once all readers
 * have ended. Start gives each read its own shared block with a countdown and a number, and each
 * thread fills only its own part before it counts out. Take joins the threads and moves the parts
 * out. Threads of a replaced read move to a retired list, where they wind down without holding up
 * the caller.
 */
#include "audio/peak_readers.h"

#include "core/suthread.h"
#include "platform/winapi/thread.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>

namespace vc {

struct TPeakReadShared
{
    std::atomic<int> Running{0};
    // Fixed for the life of the block, so a late reader posts its own read's number and not that
    // of a newer one.
    uint64_t Generation = 0;
    HWND Wnd = 0;
    UINT Msg = 0;

    // Exactly once per reader on every path, so the window always hears of the read's end.
    void CountOut(bool ATerminated)
    {
        // fetch_sub returns the count before the subtraction: with three readers the calls see 3,
        // 2 and 1, and only the one that sees 1 may post.
        if (Running.fetch_sub(1) == 1 && !ATerminated)
            PostMessage(Wnd, Msg, WPARAM(Generation), 0);
    }
};

class TPeakReadThrd : public TSuThread
{
public:
    TPeakReadThrd(TPeakJob AJob, std::shared_ptr<TPeakReadShared> AShared)
        : TSuThread(true), Job(std::move(AJob)), FShared(std::move(AShared))
    {
    }
    // Waits here, before the members are destroyed, because Execute writes Part and Progress until
    // it ends.
    ~TPeakReadThrd() override { TerminateAndWait(); }

    TPeakJob Job;
    TPeakPart Part;
    TPeakProgress Progress;

protected:
    void Execute() override
    {
        SetThreadName(QStringLiteral("TrackRead"));
        // A failed read leaves an empty part. An exception that escaped here would skip the
        // countdown, and Reading would stay true.
        try {
            Part = ReadPeakPart(Job.FileName, Job.RS, Job.RE, [this] { return Terminated(); }, &Progress);
        } catch (...) {
            Part = TPeakPart();
        }
        // Must come after Part is written: Take goes by the countdown to know that the parts are
        // complete.
        FShared->CountOut(Terminated());
    }

private:
    std::shared_ptr<TPeakReadShared> FShared;
};

TPeakReaders::TPeakReaders(HWND AWnd, UINT AMsg) : FWnd(AWnd), FMsg(AMsg) {}

TPeakReaders::~TPeakReaders()
{
    // All are told to stop before the first wait, so they wind down side by side and not one after
    // another.
    TerminateAll();
    FCurrent.clear(); // each waits for its thread
    FRetired.clear();
}

void TPeakReaders::FreeEnded()
{
    // Erases only finished threads, since destroying a running one would block in its destructor.
    std::erase_if(FRetired, [](const std::unique_ptr<TPeakReadThrd> &t) { return t->Finished(); });
}

uint64_t TPeakReaders::Start(const std::vector<TPeakJob> &AJobs)
{
    for (auto &t : FCurrent) {
        t->Terminate();
        FRetired.push_back(std::move(t));
    }
    // The moved-from entries are null by now, and Progress and Take would dereference them.
    FCurrent.clear();
    FreeEnded();
    FShared = std::make_shared<TPeakReadShared>();
    FShared->Generation = ++FGeneration;
    FShared->Wnd = FWnd;
    FShared->Msg = FMsg;
    // Set before the first thread starts; otherwise a quick reader would count down from zero and
    // the end would be missed.
    FShared->Running = int(AJobs.size());
    FTaken = false;
    for (const TPeakJob &job : AJobs)
        FCurrent.push_back(std::make_unique<TPeakReadThrd>(job, FShared));
    // Without readers nobody counts out, so the end is posted here and Take then yields an empty
    // list.
    if (AJobs.empty())
        PostMessage(FWnd, FMsg, WPARAM(FGeneration), 0);
    for (auto &t : FCurrent) {
        try {
            t->Start();
        } catch (const EThread &) {
            // A reader that never ran still counts itself out.
            FShared->CountOut(false);
        }
    }
    return FGeneration;
}

bool TPeakReaders::Reading() const
{
    return FShared && FShared->Running.load() > 0;
}

double TPeakReaders::Progress() const
{
    int64_t done = 0, total = 0;
    for (const auto &t : FCurrent) {
        done += t->Progress.Done.load(std::memory_order_relaxed);
        total += t->Progress.Total.load(std::memory_order_relaxed);
    }
    // Sums over all readers: 30 of 100 and 10 of 100 give 0.2. As long as no total is known the
    // answer is 0.
    return total > 0 ? std::min(1.0, double(done) / double(total)) : 0.0;
}

bool TPeakReaders::Take(uint64_t AGeneration, std::vector<TPeakPart> &AOut)
{
    if (AGeneration != FGeneration || FTaken || Reading())
        return false;
    FTaken = true;
    std::vector<TPeakPart> parts(FCurrent.size());
    for (size_t i = 0; i < FCurrent.size(); ++i) {
        TPeakReadThrd &t = *FCurrent[i];
        // The countdown ends shortly before the thread itself does, so it is joined first. A
        // reader whose start failed has no thread to wait for and gives its empty part.
        if (t.Started())
            t.WaitFor();
        parts[i] = std::move(t.Part);
        t.Part = TPeakPart();
    }
    AOut = std::move(parts);
    FreeEnded();
    return true;
}

void TPeakReaders::TerminateAll()
{
    for (auto &t : FCurrent)
        t->Terminate();
    for (auto &t : FRetired)
        t->Terminate();
}

void TPeakReaders::TerminateAndWait(int ATimeoutMs)
{
    TerminateAll();
    // One deadline for all: with 2000 ms, if the first thread takes 1500, the rest share 500.
    // Threads still running afterwards stay in their lists, and the destructor waits for them
    // without a limit.
    const QDeadlineTimer deadline(ATimeoutMs);
    auto wait = [&](std::vector<std::unique_ptr<TPeakReadThrd>> &AList) {
        for (auto &t : AList) {
            if (!t->Started())
                continue;
            const TThreadWaitHandle h = t->WaitHandle();
            if (h)
                h->WaitFor(int(std::max<qint64>(0, deadline.remainingTime())));
        }
    };
    wait(FCurrent);
    wait(FRetired);
}

} // namespace vc
