/*
 * Keeps the one registered settings object in an atomic pointer. Release on store and acquire on
 * load let a worker that sees the pointer also see the object set up before it.
 */
#include "playback/playbacksettings.h"

#include <atomic>

namespace {
std::atomic<IPlaybackSettings *> gSettings{nullptr};
} // namespace

IPlaybackSettings::~IPlaybackSettings() = default;

QString IPlaybackSettings::TitleFormat() const
{
    return QStringLiteral("%artist - %title");
}

IPlaybackSettings *GetPlaybackSettings()
{
    return gSettings.load(std::memory_order_acquire);
}

void SetPlaybackSettings(IPlaybackSettings *ASettings)
{
    gSettings.store(ASettings, std::memory_order_release);
}
