#include "audio/engine_levels.h"

#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <cmath>
#include <mutex>

TPreampValues::TPreampValues() = default;

double TPreampValues::GetByIndex(int AIndex) const
{
    std::shared_lock l(FSync);
    switch (AIndex) {
    case piGain: return FGain;
    case piMic: return FMic;
    case piFileType: return FFileType;
    case piReplayGain: return FReplayGain;
    case piTagLevel: return FTagLevel;
    case piSegueLevel: return FSegueLevel;
    case piVolume: return FVolume;
    case piGain2: return FGain2;
    default: return 0.0;
    }
}

void TPreampValues::SetByIndex(int AIndex, double AValue)
{
    {
        std::unique_lock l(FSync);
        switch (AIndex) {
        case piGain: FGain = AValue; break;
        case piMic: FMic = AValue; break;
        case piFileType: FFileType = AValue; break;
        case piReplayGain: FReplayGain = AValue; break;
        case piTagLevel: FTagLevel = AValue; break;
        case piSegueLevel: FSegueLevel = AValue; break;
        case piVolume: FVolume = AValue; break;
        case piGain2: FGain2 = AValue; break;
        default: break;
        }
        Refresh();
    }
    OnChange();
}

bool TPreampValues::GetMute() const
{
    std::shared_lock l(FSync);
    return FMute;
}

void TPreampValues::SetMute(bool Value)
{
    std::unique_lock l(FSync);
    FMute = Value;
    Refresh();
}

double TPreampValues::GetLevel() const
{
    std::shared_lock l(FSync);
    return FGain + FMic + FFileType + FReplayGain + FTagLevel + FSegueLevel + FGain2;
}

double TPreampValues::GetLevelForMixed() const
{
    std::shared_lock l(FSync);
    return -(FReplayGain + FTagLevel + FSegueLevel);
}

QString TPreampValues::GetLevelStr() const
{
    std::shared_lock l(FSync);
    return QString::asprintf("G%.0f/M%.0f/F%.0f/R%.0f/T%.0f/S%.0f/g%.0f/V%.0f", FGain, FMic, FFileType, FReplayGain,
                             FTagLevel, FSegueLevel, FGain2, FVolume);
}

double TPreampValues::ComputeMultiplier() const
{
    const double level =
        std::clamp(FGain + FMic + FFileType + FReplayGain + FTagLevel + FSegueLevel + FGain2, -60.0, 50.0);
    const bool muted = FMute || FMic <= -50.0 || FGain <= -31.0;
    const double m = muted ? 0.0 : std::pow(10.0, level / 20.0);
    return m * FVolume / 100.0;
}

void TPreampValues::Refresh()
{
    FMultiplier.store(ComputeMultiplier(), std::memory_order_relaxed);
}

void TPlaybackBed::FadeIn(int AMs)
{
    if (Chan)
        BASS_ChannelSlideAttribute(Chan, BASS_ATTRIB_VOL, 1.0f, DWORD(std::max(AMs, 0)));
}

void TPlaybackBed::FadeOut(int AMs)
{
    if (Chan)
        BASS_ChannelSlideAttribute(Chan, BASS_ATTRIB_VOL, 0.0f, DWORD(std::max(AMs, 0)));
}
