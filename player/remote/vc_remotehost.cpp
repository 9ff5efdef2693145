/*
 * Connects the remote-control server to the running player. The host object passes requests on to
 * the player's globals and services, looked up at each call, and many of its methods fall back to
 * null, 0, false or an empty value when the part they need does not exist. InstallRemoteWiring
 * creates the one host, lends it to the server and then starts the server if the settings ask for
 * it; LeaveRemoteWiring undoes this in an order that keeps the server from using a destroyed host.
 * The overlay list comes from a function that is registered separately.
 */
#include "player/remote/vc_remotehost.h"

#include "audio/audio_main.h"
#include "audio/relay_relay.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/reports/vc_loudness.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"

namespace vc {

namespace {
// Owns the host. The server is given only the raw pointer, so it has to be stopped and its pointer
// cleared before this is reset.
std::unique_ptr<TPlayerRemoteHost> GRemoteHost;
// Empty until a source is set; Overlays() then returns an empty list. Setting an empty function
// withdraws the source again.
std::function<QList<TRemoteOverlay>()> GOverlaySource;

// The remote actions' view of the player's queue; called on the server's connection threads.
class TQueueAccess final : public INormalizeQueue
{
public:
    int GetQueueSize() override { return vc::NormalizeQueue().GetQueueSize(); }
    bool AddFolder(const QString &AFolder, double ATarget, bool ASkip, bool ARemove) override
    {
        return vc::NormalizeQueue().AddFolder(AFolder, ATarget, ASkip, ARemove);
    }
    void AddFile(const QString &AFileName, double ATarget, bool ASkip, bool ARemove) override
    {
        vc::NormalizeQueue().AddFile(AFileName, ATarget, ASkip, ARemove);
    }
    void ClearQueue() override { vc::NormalizeQueue().ClearQueue(); }
};
} // namespace

// Hands out the same adapter at every call. It holds no data of its own and lives until the
// program ends, so callers must not delete it.
INormalizeQueue *TPlayerRemoteHost::NormalizeQueue()
{
    static TQueueAccess access;
    return &access;
}

TPlayerRemoteHost::TPlayerRemoteHost(TdmPlayer &AModule) : FCommands(MakeModuleCommandHost(AModule)) {}

TPlayerRemoteHost::~TPlayerRemoteHost() = default;

TDSPManager *TPlayerRemoteHost::MainDSP()
{
    return ::MainDSPManager;
}

TBroadcastSettings *TPlayerRemoteHost::BroadcastSettings()
{
    TBroadcaster *b = TBroadcaster::Instance();
    return b ? b->Settings() : nullptr;
}

void TPlayerRemoteHost::SavePlayerSettings()
{
    if (TPlayerIni *ini = PlayerIni())
        ini->Save(true);
}

bool TPlayerRemoteHost::GetMicButtonState()
{
    const IPlayerForm *form = GetPlayerForm();
    return form && form->GetMicButtonState();
}

void TPlayerRemoteHost::SetMicButtonState(bool AOn)
{
    if (IPlayerForm *form = GetPlayerForm())
        form->SetMicButtonState(AOn);
}

bool TPlayerRemoteHost::StreamArchiveRecording()
{
    ICmdArchive *a = CommandArchive();
    return a && a->GetArchiveState(TArchiveRecorder::StreamArchive);
}

QString TPlayerRemoteHost::NextTrackTitle()
{
    return ::PlaybackControl ? ::PlaybackControl->NextTrackTitle() : QString();
}

QString TPlayerRemoteHost::NextTrackCastTitle()
{
    return ::PlaybackControl ? ::PlaybackControl->NextTrackCastTitle() : QString();
}

void TPlayerRemoteHost::DeleteEncoderStatistics(const QString &AEncoderId)
{
    if (IStatsService *s = StatsService())
        s->DeleteDataForEncoder(AEncoderId);
}

int TPlayerRemoteHost::TotalListeners()
{
    return GetTotalListeners();
}

bool TPlayerRemoteHost::IsRelayRunning()
{
    return RelayExists();
}

bool TPlayerRemoteHost::IsRelayActive()
{
    // The leading :: is needed: without it the name would find this method itself and the call
    // would recurse without end.
    return ::IsRelayActive();
}

int TPlayerRemoteHost::OutputVolume()
{
    if (!::Audio)
        return 0;
    // The outputs are fetched into a local array and tested for emptiness first, since front() on
    // an empty container is undefined.
    const TSplitterArray outs = ::Audio->Outputs();
    return outs.empty() ? 0 : outs.front().Volume;
}

bool TPlayerRemoteHost::SchedulerOn()
{
    // Only cbChecked counts as on; any other state of the switch is reported as off.
    return SchedulerState().SchedulerOn() == TSchedulerOnState::cbChecked;
}

QList<TRemoteOverlay> TPlayerRemoteHost::Overlays()
{
    return GOverlaySource ? GOverlaySource() : QList<TRemoteOverlay>();
}

QString TPlayerRemoteHost::LastLoadedPlaylist()
{
    const IPlaylistFrame *fr = ::PlaybackControl ? ::PlaybackControl->CurPlaylistFr() : nullptr;
    return fr ? fr->LastLoadedPlaylist() : QString();
}

void SetRemoteOverlaySource(std::function<QList<TRemoteOverlay>()> ASource)
{
    VC_ASSERT_MAIN_THREAD();
    GOverlaySource = std::move(ASource);
}

bool HasRemoteOverlaySource()
{
    return bool(GOverlaySource);
}

// The events are what a remote change touches of the profile; saved whether or not a window
// is open. A file that failed to load is never written over; without a profile there is no
// file to save to.
void TPlayerRemoteHost::SaveProfile()
{
    if (!ProfileFileName().isEmpty())
        AutoSaveScheduleFile(ProfileScheduleFileName());
}

void InstallRemoteWiring(TdmPlayer &AModule)
{
    VC_ASSERT_MAIN_THREAD();
    // The server is stopped first because the assignment below destroys any host left from an
    // earlier call, which the server could still be using.
    RemoteControl().Stop();
    GRemoteHost = std::make_unique<TPlayerRemoteHost>(AModule);
    // The host is set before the server can be switched on, either by the switch or by the
    // RemoteEnable setting, so a started server already has a host to ask.
    RemoteControl().SetHost(GRemoteHost.get());
    SetRemoteControlSwitch([](bool AOn) { SetRemoteControlEnabled(AOn); });
    if (const TPlayerIni *ini = PlayerIni(); ini && ini->RemoteEnable)
        SetRemoteControlEnabled(true);
}

void LeaveRemoteWiring()
{
    VC_ASSERT_MAIN_THREAD();
    // The reverse of the installation: the switch goes first so that it can no longer start the
    // server, then the server stops, then it loses its pointer, and only then is the host
    // destroyed.
    SetRemoteControlSwitch({});
    RemoteControl().Stop();
    RemoteControl().SetHost(nullptr);
    GRemoteHost.reset();
}

} // namespace vc
