/*
 * Keeps the one preview engine and the gain and volume settings, and works out where a test starts
 * and how long its fade lasts. The setters store into atomics that the two DSP callbacks read once
 * per buffer, so a change applies from the next buffer on. The channel fades use the volume
 * attribute instead and leave the samples alone.
 */
#include "cuebench/cb_preview.h"

#include "audio/audio_main.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/reporting.h"
#include "cuebench/cb_points.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vc::cuebench {

namespace {

TAudio *GAudio = nullptr;
std::atomic<double> GGainDb{0};
std::atomic<int> GVolume{100};

void Scale(void *ABuffer, DWORD ALength, float AFactor)
{
    auto *s = static_cast<float *>(ABuffer);
    for (DWORD i = 0; i < ALength / sizeof(float); ++i)
        s[i] *= AFactor;
}

} // namespace

TAudio *PreviewAudio()
{
    if (!GAudio)
        GAudio = new TAudio(SystemIni(), [](const QString &AText) { ReportPlaybackError(AText); }, PlayerIni());
    return GAudio;
}

void FreePreviewAudio()
{
    delete GAudio;
    // Cleared so that a later PreviewAudio call builds a new engine instead of returning a
    // dangling pointer.
    GAudio = nullptr;
}

bool PreviewDeviceSet(const TOutputDevice &ADevice)
{
    // The no-sound device counts: it keeps time without a sound card, so a Test runs there
    // in silence.
    return ADevice.Method >= 0;
}

int64_t PreviewStartMs(int APoint, int64_t AGivenMs, int64_t ALabelPos)
{
    // An End label at 3000 would give -2000, so the start is held at 0.
    if (APoint == cpEnd)
        return std::max<int64_t>(0, ALabelPos - kPreviewEndLead);
    if (APoint == cpFadeIn || APoint == kPreviewPlayButton)
        return AGivenMs;
    return std::max<int64_t>(0, ALabelPos);
}

int64_t PreviewFadeOutMs(int64_t AEndPos, int64_t AFadeOutPos, int64_t AFileLenMs)
{
    // An End of 0 or less counts as absent: with Fade Out at 170000 in a 180000 ms file the fade
    // lasts 10000.
    return (AEndPos > 0 ? AEndPos : AFileLenMs) - AFadeOutPos;
}

void SetPreviewGain(double ADb) { GGainDb = ADb; }
double PreviewGain() { return GGainDb; }
void SetPreviewVolume(int APercent) { GVolume = APercent; }
int PreviewVolume() { return GVolume; }

void PreviewGainDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *)
{
    const double db = GGainDb.load(std::memory_order_relaxed);
    // At 0 dB the factor is 1, so the buffer is left alone; -20 dB gives 0.1.
    if (db != 0)
        Scale(ABuffer, ALength, float(std::pow(10.0, db / 20.0)));
}

void PreviewVolumeDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *)
{
    const int v = GVolume.load(std::memory_order_relaxed);
    if (v != 100)
        Scale(ABuffer, ALength, float(v) / 100.0f);
}

void TBassHelper::FadeIn(DWORD AChannel, int64_t AMs)
{
    // The slide starts from the current value, so the volume is set first. A negative time is
    // raised to 0, as it would wrap to a huge DWORD.
    BASS_ChannelSetAttribute(AChannel, BASS_ATTRIB_VOL, 0);
    BASS_ChannelSlideAttribute(AChannel, BASS_ATTRIB_VOL, 1, DWORD(std::max<int64_t>(0, AMs)));
}

void TBassHelper::FadeOut(DWORD AChannel, int64_t AMs)
{
    BASS_ChannelSetAttribute(AChannel, BASS_ATTRIB_VOL, 1);
    BASS_ChannelSlideAttribute(AChannel, BASS_ATTRIB_VOL, 0, DWORD(std::max<int64_t>(0, AMs)));
}

} // namespace vc::cuebench
