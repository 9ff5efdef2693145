#pragma once
// The relay's way into the player: the player's settings, the overlay registry (the relay's
// own overlay entry, the main playback's level) and the main log. The data module installs
// one at start-up; the relay plays into the programme mixer the audio chain has.
#include "audio/relay_relay.h"

class TPlayerRelayHost : public TRelayHost
{
public:
    const TPlayerIni *Settings() const override;
    void *AddOverlay(int APlaylistVol) override;
    void DelOverlay(void *AItem) override;
    int PlaylistVolume() const override;
    void SlideStreamVolume(int ATarget, int AMs) override;
    void WriteReport(const QString &AText) override;
};
