#include "cuebench/cb_readers.h"

#include "platform/winapi/thread.h"

#include <QDeadlineTimer>

namespace vc::cuebench {

TTrackReadThrd::TTrackReadThrd(const QString &InFN, HWND InWND, double InRS, double inRE,
                               std::shared_ptr<TReadShared> AShared)
    : TSuThread(true), RS(InRS), RE(inRE), Wnd(InWND), FN(InFN), FShared(std::move(AShared))
{
}

TTrackReadThrd::~TTrackReadThrd()
{
    TerminateAndWait();
}

void TTrackReadThrd::Execute()
{
    SetThreadName(QStringLiteral("TrackRead"));
    try {
        TPeakPart part = ReadPeakPart(FN, RS, RE, [this] { return Terminated(); }, &Progress);
        FileData = std::move(part.FileData);
        FMaxFileData = part.MaxFileData;
        FLen = part.Len;
        FBytesInSecond = part.BytesInSecond;
    } catch (...) {
        FileData.clear();
        FLen = 0;
        FBytesInSecond = 0;
    }
    // Exactly once on every path, so the window always hears of the read's end.
    if (FShared->Running.fetch_sub(1) == 1 && !Terminated())
        PostMessage(Wnd, WM_READERS_DONE, WPARAM(FShared->Generation), 0);
}

TTrackReaders::~TTrackReaders()
{
    TerminateAll();
    FCurrent.clear(); // each waits for its thread
    FRetired.clear();
}

void TTrackReaders::FreeEnded()
{
    std::erase_if(FRetired, [](const std::unique_ptr<TTrackReadThrd> &t) { return t->Finished(); });
}

uint64_t TTrackReaders::Start(const QString &AFileName)
{
    for (auto &t : FCurrent) {
        t->Terminate();
        FRetired.push_back(std::move(t));
    }
    FCurrent.clear();
    FreeEnded();
    FShared = std::make_shared<TReadShared>();
    FShared->Generation = ++FGeneration;
    FShared->Running = kReaderCount;
    FJoined = false;
    for (int i = 0; i < kReaderCount; ++i)
        FCurrent.push_back(std::make_unique<TTrackReadThrd>(AFileName, FWnd, double(i) / kReaderCount,
                                                            double(i + 1) / kReaderCount, FShared));
    for (int i = 0; i < kReaderCount; ++i) {
        try {
            FCurrent[size_t(i)]->Start();
        } catch (const EThread &) {
            // A reader that never ran still counts itself out.
            if (FShared->Running.fetch_sub(1) == 1)
                PostMessage(FWnd, WM_READERS_DONE, WPARAM(FShared->Generation), 0);
        }
    }
    return FGeneration;
}

bool TTrackReaders::Reading() const
{
    return FShared && FShared->Running.load() > 0;
}

double TTrackReaders::Progress() const
{
    int64_t done = 0, total = 0;
    for (const auto &t : FCurrent) {
        done += t->Progress.Done.load(std::memory_order_relaxed);
        total += t->Progress.Total.load(std::memory_order_relaxed);
    }
    return total > 0 ? std::min(1.0, double(done) / double(total)) : 0.0;
}

bool TTrackReaders::Join(uint64_t AGeneration, TJoinedPeaks &AOut)
{
    if (AGeneration != FGeneration || FJoined || FCurrent.empty() || Reading())
        return false;
    FJoined = true;
    std::vector<const TPeakPart *> parts;
    std::vector<TPeakPart> store(FCurrent.size());
    for (size_t i = 0; i < FCurrent.size(); ++i) {
        TTrackReadThrd &t = *FCurrent[i];
        t.WaitFor();
        store[i].FileData = std::move(t.FileData);
        t.FileData = TFileData();
        store[i].MaxFileData = t.MaxFileData();
        store[i].Len = t.Len();
        store[i].BytesInSecond = t.BytesInSecond();
        parts.push_back(&store[i]);
    }
    AOut = JoinPeakParts(parts);
    FreeEnded();
    return true;
}

void TTrackReaders::TerminateAll()
{
    for (auto &t : FCurrent)
        t->Terminate();
    for (auto &t : FRetired)
        t->Terminate();
}

void TTrackReaders::TerminateAndWait(int ATimeoutMs)
{
    TerminateAll();
    const QDeadlineTimer deadline(ATimeoutMs);
    auto wait = [&](std::vector<std::unique_ptr<TTrackReadThrd>> &AList) {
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

} // namespace vc::cuebench
