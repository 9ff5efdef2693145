#pragma once
// The editor's pre-listen: the rules of a Test from a point, the gain and volume the
// mixing thread reads, and the fades on a channel.
#include "core/sounddevices.h"
#include "platform/audiolib/audiolib.h"

#include <cstdint>


class TAudio;

namespace vc::cuebench {

// The process's audio engine, made for the system settings on first use (every window
// of the process shares it: freeing one frees the library's devices); freed by
// FreePreviewAudio at the program's end.
TAudio *PreviewAudio();
void FreePreviewAudio();

constexpr int kPreviewSlot = 2;       // the pre-listen output
constexpr int kPreviewPlayButton = 20; // Test index of the waveform's play button
constexpr int kPreviewFromCursor = -2; // a start position: the cursor
constexpr int kPreviewEndLead = 5000;  // a Test of End starts this long before it

// Whether output 2 has a pre-listen device: any method but none, the no-sound device too.
bool PreviewDeviceSet(const TOutputDevice &ADevice);

// Where a Test of APoint starts (ms): End 5 s before End (not before 0); Fade In and the
// play button at AGivenMs; every other point at its label (0 when unset).
int64_t PreviewStartMs(int APoint, int64_t AGivenMs, int64_t ALabelPos);
// The fade-out's length: from the Fade Out point to End, or to the end of the file
// without End.
int64_t PreviewFadeOutMs(int64_t AEndPos, int64_t AFadeOutPos, int64_t AFileLenMs);

// Gain in dB and volume in percent, written by the main thread, read by the DSPs.
void SetPreviewGain(double ADb);
double PreviewGain();
void SetPreviewVolume(int APercent);
int PreviewVolume();
// Every float sample × 10^(gain/20), and × volume/100.
void PreviewGainDSP(HDSP AHandle, DWORD AChannel, void *ABuffer, DWORD ALength, void *AUser);
void PreviewVolumeDSP(HDSP AHandle, DWORD AChannel, void *ABuffer, DWORD ALength, void *AUser);

// Fades on an audio channel's volume attribute, times in ms.
struct TBassHelper
{
    // The volume attribute from 0 up to 1, or from 1 down to 0, over AMs.
    static void FadeIn(DWORD AChannel, int64_t AMs);
    static void FadeOut(DWORD AChannel, int64_t AMs);
};

} // namespace vc::cuebench
