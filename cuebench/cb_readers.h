#pragma once
// The track editor's waveform readers: four readers decode the four quarters of a file
// side by side; the last to end posts 0x80CD (wParam: the read's number) to the window,
// whose join takes the peaks only when that read is still the current one. A new read or
// a closing window tells older readers to stop; a stopped read never posts.
#include "audio/peak_readers.h"
#include "audio/waveform_peaks.h"
#include "platform/winapi/ipc_window.h"

#include <QString>

namespace vc::cuebench {

constexpr UINT WM_READERS_DONE = WM_APP + 0xCD;
constexpr int kReaderCount = 4;

// The readers of the window: the current read and older ones still ending.
class TTrackReaders
{
public:
    explicit TTrackReaders(HWND AWnd) : FReaders(AWnd, WM_READERS_DONE) {}

    // Starts the read of AFileName; the readers of an earlier read are told to stop and
    // their end is never joined. Answers the read's number.
    uint64_t Start(const QString &AFileName);
    bool Reading() const { return FReaders.Reading(); }
    // Fraction of the current read decoded so far, 0..1.
    double Progress() const { return FReaders.Progress(); }
    // The joined peaks of read AGeneration; false (AOut untouched) for a read that is no
    // longer the current one or was joined already. Frees the readers' peaks.
    bool Join(uint64_t AGeneration, TJoinedPeaks &AOut);
    // Tells every reader to stop and waits for them together, at most ATimeoutMs.
    void TerminateAndWait(int ATimeoutMs) { FReaders.TerminateAndWait(ATimeoutMs); }
    // Tells every reader to stop without waiting; none of them posts any more.
    void TerminateAll() { FReaders.TerminateAll(); }
    uint64_t Generation() const { return FReaders.Generation(); }

private:
    TPeakReaders FReaders;
};

} // namespace vc::cuebench
