#pragma once
// The player as the remote-control server sees it: the data module's playback, its text
// commands, the main DSP chain, the stream outputs, their listener count and the main
// window's microphone button, the normalisation queue, the stream archive, the first output's
// volume, the scheduler switch and the playing playlist's frame. The overlay players live in
// the main window: it lends them through SetRemoteOverlaySource (none without it).
//
//   vc::InstallRemoteWiring(module);   // after the data module and the broadcaster exist
//   ...                                // the server starts when RemoteEnable is set
//   vc::LeaveRemoteWiring();           // at shutdown, before the data module goes
#include "player/remote/vc_remote.h"

#include <functional>
#include <memory>

class TdmPlayer;

namespace vc {

class TPlayerRemoteHost : public IRemoteHost
{
public:
    explicit TPlayerRemoteHost(TdmPlayer &AModule);
    ~TPlayerRemoteHost() override;

    ICommandHost *CommandHost() override { return FCommands.get(); }
    TDSPManager *MainDSP() override;
    TBroadcastSettings *BroadcastSettings() override;
    void SavePlayerSettings() override;
    // Through the registered statistics module; nothing without one.
    void DeleteEncoderStatistics(const QString &AEncoderId) override;
    QString NextTrackTitle() override;
    QString NextTrackCastTitle() override;
    int TotalListeners() override;
    bool IsRelayRunning() override;
    bool IsRelayActive() override;
    void SaveProfile() override;
    // The main window's microphone button; no window: up, and setting does nothing.
    bool GetMicButtonState() override;
    void SetMicButtonState(bool AOn) override;
    // The player's normalisation queue (player/reports).
    INormalizeQueue *NormalizeQueue() override;
    // The continuous archive, through the recorders the commands reach; off without them.
    bool StreamArchiveRecording() override;
    // The Volume of the audio object's first output slot; 0 without one.
    int OutputVolume() override;
    bool SchedulerOn() override;
    QList<TRemoteOverlay> Overlays() override;
    // The file last loaded into the frame of the playlist the main playback plays.
    QString LastLoadedPlaylist() override;

private:
    std::unique_ptr<ICommandHost> FCommands;
};

// Gives the player's one server its host, lets the "remotecontrol" command switch it and
// starts it when the settings enable it. Main thread.
void InstallRemoteWiring(TdmPlayer &AModule);
// Stops the server and takes the host and the switch away again. Main thread.
void LeaveRemoteWiring();
// The overlay players as the status reports them, in the manager's order; empty: none.
// The main window sets it while its overlay manager lives. Main thread.
void SetRemoteOverlaySource(std::function<QList<TRemoteOverlay>()> ASource);
bool HasRemoteOverlaySource();

} // namespace vc
