/*
 * Forwards the relay's calls to the services registered in playerservices, looking the overlay
 * service up anew each time, so a change of registration counts from the next call.
 */
#include "player/playout/playerrelayhost.h"

#include "core/settingsstartup.h"
#include "player/playout/playerservices.h"

const TPlayerIni *TPlayerRelayHost::Settings() const { return PlayerIni(); }

void *TPlayerRelayHost::AddOverlay(int APlaylistVol)
{
    vc::IOverlayService *s = vc::OverlayService();
    return s ? s->AddOverlay(APlaylistVol) : nullptr;
}

void TPlayerRelayHost::DelOverlay(void *AItem)
{
    // One read into s serves both the test and the call.
    if (vc::IOverlayService *s = vc::OverlayService())
        s->DelOverlay(AItem);
}

int TPlayerRelayHost::PlaylistVolume() const
{
    const vc::IOverlayService *s = vc::OverlayService();
    return s ? s->PlaylistVolume() : 100;
}

void TPlayerRelayHost::SlideStreamVolume(int ATarget, int AMs)
{
    if (vc::IOverlayService *s = vc::OverlayService())
        s->SlideStreamVolume(ATarget, AMs);
}

void TPlayerRelayHost::WriteReport(const QString &AText) { vc::WriteMainLog(AText, vc::rtPlayback); }
