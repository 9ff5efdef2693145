#pragma once
// The track editor's waveform readers: four TTrackReadThrd decode the four quarters of a
// file side by side; the last to end posts 0x80CD (wParam: the read's number) to the
// window, whose join takes the peaks only when that read is still the current one. A new
// read or a closing window tells older readers to stop; a stopped read never posts.
#include "audio/waveform_peaks.h"
#include "core/suthread.h"
#include "platform/winapi/ipc_window.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace vc::cuebench {

constexpr UINT WM_READERS_DONE = WM_APP + 0xCD;
constexpr int kReaderCount = 4;

// What the readers of one read share.
struct TReadShared
{
    std::atomic<int> Running{0};
    uint64_t Generation = 0;
};

class TTrackReadThrd : public TSuThread
{
public:
    TTrackReadThrd(const QString &InFN, HWND InWND, double InRS, double inRE, std::shared_ptr<TReadShared> AShared);
    ~TTrackReadThrd() override;

    double RS = 0, RE = 0;
    HWND Wnd = 0;
    QString FN;
    TFileData FileData;

    float MaxFileData() const { return FMaxFileData; }
    int64_t Len() const { return FLen; }
    int BytesInSecond() const { return FBytesInSecond; }
    TPeakProgress Progress;

protected:
    void Execute() override;

private:
    std::shared_ptr<TReadShared> FShared;
    float FMaxFileData = 0;
    int64_t FLen = 0;
    int FBytesInSecond = 0;
};

// The readers of the window: the current read and older ones still ending.
class TTrackReaders
{
public:
    explicit TTrackReaders(HWND AWnd) : FWnd(AWnd) {}
    ~TTrackReaders();
    TTrackReaders(const TTrackReaders &) = delete;
    TTrackReaders &operator=(const TTrackReaders &) = delete;

    // Starts the read of AFileName; the readers of an earlier read are told to stop and
    // their end is never joined. Answers the read's number.
    uint64_t Start(const QString &AFileName);
    // True while readers of the current read run.
    bool Reading() const;
    // Fraction of the current read decoded so far, 0..1.
    double Progress() const;
    // The joined peaks of read AGeneration; false (AOut untouched) for a read that is no
    // longer the current one or was joined already. Frees the readers' peaks.
    bool Join(uint64_t AGeneration, TJoinedPeaks &AOut);
    // Tells every reader to stop and waits for them together, at most ATimeoutMs.
    void TerminateAndWait(int ATimeoutMs);
    // Tells every reader to stop without waiting; none of them posts any more.
    void TerminateAll();
    uint64_t Generation() const { return FGeneration; }

private:
    void FreeEnded();

    HWND FWnd;
    uint64_t FGeneration = 0;
    bool FJoined = true;
    std::shared_ptr<TReadShared> FShared;
    std::vector<std::unique_ptr<TTrackReadThrd>> FCurrent;
    std::vector<std::unique_ptr<TTrackReadThrd>> FRetired;
};

} // namespace vc::cuebench
