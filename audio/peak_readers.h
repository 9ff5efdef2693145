#pragma once
// Waveform readers of the editors: one thread per part of a file (ReadPeakPart). The last
// reader of a read to end posts AMsg (wParam: the read's number) to the window, which then
// takes the parts only when that read is still the current one. A new read or a closing
// window tells older readers to stop; a stopped read never posts.
#include "audio/waveform_peaks.h"
#include "platform/winapi/ipc_window.h"

#include <QString>

#include <memory>
#include <vector>

namespace vc {

struct TPeakJob
{
    QString FileName;
    double RS = 0, RE = 1; // the part, as fractions of the decoded length
};

class TPeakReadThrd;
struct TPeakReadShared;

class TPeakReaders
{
public:
    TPeakReaders(HWND AWnd, UINT AMsg);
    ~TPeakReaders();
    TPeakReaders(const TPeakReaders &) = delete;
    TPeakReaders &operator=(const TPeakReaders &) = delete;

    // Starts one reader per job; the readers of an earlier read are told to stop and their
    // end is never taken. Answers the read's number.
    uint64_t Start(const std::vector<TPeakJob> &AJobs);
    // True while readers of the current read run.
    bool Reading() const;
    // Fraction of the current read decoded so far, 0..1.
    double Progress() const;
    // The parts of read AGeneration in job order; false (AOut untouched) for a read that is
    // no longer the current one, still running or taken already.
    bool Take(uint64_t AGeneration, std::vector<TPeakPart> &AOut);
    // Tells every reader to stop and waits for them together, at most ATimeoutMs.
    void TerminateAndWait(int ATimeoutMs);
    // Tells every reader to stop without waiting; none of them posts any more.
    void TerminateAll();
    uint64_t Generation() const { return FGeneration; }

private:
    void FreeEnded();

    HWND FWnd;
    UINT FMsg;
    uint64_t FGeneration = 0;
    bool FTaken = true;
    std::shared_ptr<TPeakReadShared> FShared;
    std::vector<std::unique_ptr<TPeakReadThrd>> FCurrent;
    std::vector<std::unique_ptr<TPeakReadThrd>> FRetired;
};

} // namespace vc
