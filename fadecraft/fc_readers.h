#pragma once
// The transition editor's waveform readers: one reader per file of the set decodes the
// whole file. The last to end posts 0x8190 (wParam: the set's number); the window takes the
// lanes' peaks once, and never those of a set that a newer one replaced.
#include "audio/peak_readers.h"

#include <QStringList>

#include <vector>

namespace vc::fadecraft {

constexpr UINT WM_SET_READ = WM_APP + 0x190;

class TSetReaders
{
public:
    explicit TSetReaders(HWND AWnd) : FReaders(AWnd, WM_SET_READ) {}

    // Stops the readers of an earlier set and starts one per file. Answers the set's number.
    uint64_t Start(const QStringList &AFiles);
    bool Reading() const { return FReaders.Reading(); }
    // How far the set is read, 0..1, for the indication over the lanes.
    double Progress() const { return FReaders.Progress(); }
    // The peaks of set AGeneration, lane k from file k; false for a replaced set or one
    // taken already. A decoded silent file has MaxFileData 1; a file
    // that cannot be decoded has no peaks, Len 0 and MaxFileData 0.
    bool Take(uint64_t AGeneration, std::vector<TPeakPart> &ALanes);
    // Tells the readers to stop and waits for them, at most ATimeoutMs.
    void Stop(int ATimeoutMs) { FReaders.TerminateAndWait(ATimeoutMs); }

private:
    TPeakReaders FReaders;
};

} // namespace vc::fadecraft
