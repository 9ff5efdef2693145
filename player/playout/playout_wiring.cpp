/*
 * Joins the data module, the playback control and the command interpreter through small adapters,
 * so that none has to know the others' classes. InstallPlayoutWiring hands the module a factory
 * for the control and a hook for commands; both must be in place before the module uses them. A
 * command reaches the hook, which wraps the module in a host; the host then finds its targets
 * through the globals and the registered interfaces. Those registrations are process-wide and not
 * owned here, so a host built later sees the same ones.
 */
#include "player/playout/playout_wiring.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/playback.h"
#include "playback/playlistfile.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_execcmd.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"

#include <QCoreApplication>
#include <atomic>

namespace vc {

namespace {

std::atomic<bool> GStartOnConnectArmed{false};
std::atomic<ICmdBroadcast *> GBroadcast{nullptr};
// Local to this file and of another type than the GScheduler in playerservices.cpp: this one
// serves commands, that one start-up.
std::atomic<ICmdScheduler *> GScheduler{nullptr};
std::atomic<ICmdCommandServices *> GCommandServices{nullptr};
std::atomic<ICmdJobs *> GJobs{nullptr};
std::atomic<ICmdArchive *> GArchive{nullptr};
// A std::function cannot be exchanged atomically like the pointers above, so setting and calling
// it must stay on one thread.
std::function<void(bool)> GRemoteControlSwitch; // main thread

// The data module's view of the playback control.
class TControlLink : public IPlaybackControlLink
{
public:
    // Keeps a reference only, so the control must outlive the link; TOwner below sees to that by
    // holding both.
    explicit TControlLink(TPlaybackControl &AControl) : FControl(AControl) {}
    void SetMainPlayback(TPlayback *APlayback) override { FControl.SetMainPlayback(APlayback); }
    int CurPlaylistIdx() const override { return FControl.GetCurPlaylistIdx(); }
    bool SaveCurPlaylist(const QString &AFileName) override
    {
        IPlaylistFrame *f = FControl.CurPlaylistFr();
        // False covers both no tab playing and a frame without a playlist; no file is touched
        // then.
        if (!f || !f->Playlist())
            return false;
        return SavePlaylistFile(*f->Playlist(), AFileName, psSaveState | psForceUTF8);
    }
    void DoPlay() override { FControl.DoPlay(); }

private:
    TPlaybackControl &FControl;
};

// The commands' view of the playback control.
class TCmdControl : public ICmdPlaybackControl
{
public:
    explicit TCmdControl(TPlaybackControl &AControl) : FControl(AControl) {}
    void DoStop(TStopSelection AMove, int32_t AFadeLen) override
    {
        // The commands and the control each have their own enumeration, so values are translated
        // by name, not cast. Whatever is neither msAlways nor msWhenPlaying becomes msNone.
        const TMoveSelectionKind kind = AMove == TStopSelection::msAlways       ? TMoveSelectionKind::msAlways
                                        : AMove == TStopSelection::msWhenPlaying ? TMoveSelectionKind::msWhenPlaying
                                                                                 : TMoveSelectionKind::msNone;
        FControl.DoStop(kind, AFadeLen);
    }
    void DoPause(int32_t AFadeLen) override { FControl.DoPause(AFadeLen); }
    void DoStartPlayback(int32_t AIndex, int32_t AFadeLen) override { FControl.DoStartPlayback(AIndex, AFadeLen); }
    // Into the frame that shows the playing playlist; none shows it: nothing loads.
    bool LoadCurrentPlaylist(const QString &AFileName) override
    {
        IPlaylistFrame *f = FControl.CurPlaylistFr();
        // Loads without saved item states, shuffle or direct input, but with the "Open playlist: "
        // log line.
        return f && f->LoadFromPlaylist(AFileName, {}, true, false, false);
    }

private:
    TPlaybackControl &FControl;
};

// The stream title, the silence detector, the overlays and the remote server for the
// commands; a room that is not there refuses its command.
class TCmdPlayerServices : public ICmdPlayerServices
{
public:
    void DoSetCastTitle(const QString &ATitle) override { TdmPlayer::DoSetCastTitle(ATitle); }
    void UpdateSilenceDetector() override { TdmPlayer::UpdateSilenceDetector(); }
    bool CloseAllOverlays() override
    {
        IOverlayService *s = OverlayService();
        if (s)
            s->CloseAll();
        // True means that an overlay service exists, not that an overlay was open.
        return s != nullptr;
    }
    bool SetRemoteControlEnabled(bool AOn) override
    {
        if (GRemoteControlSwitch)
            GRemoteControlSwitch(AOn);
        // Answers whether a switch is installed; it says nothing of whether the server really
        // started or stopped.
        return bool(GRemoteControlSwitch);
    }
};

// The data module as the commands' host. Services whose rooms are not built answer null,
// so their commands report "not available".
class TModuleHost : public ICommandHost
{
public:
    explicit TModuleHost(TdmPlayer &AModule) : FModule(AModule) {}
    // The leading :: is needed here and below: inside the class the plain name means the member
    // function, which hides the global.
    TPlayback *MainPlayback() override { return ::MainPlayback; }
    TAudio *Audio() override { return ::Audio; }
    // Before the main window has loaded a profile (or without settings) the commands see
    // the defaults.
    TProfileStd &Profile() override
    {
        // The loaded profile is looked up on each call, so it replaces the defaults as soon as it
        // exists. The defaults are created on first need and belong to this host: changes a
        // command makes to them are lost with it.
        if (TProfileStd *p = ::Profile())
            return *p;
        if (!FDefaultProfile)
            FDefaultProfile = std::make_unique<TProfileStd>();
        return *FDefaultProfile;
    }
    TPlayerIni &PlayerIni() override
    {
        if (TPlayerIni *p = ::PlayerIni())
            return *p;
        if (!FDefaultPlayer)
            FDefaultPlayer = std::make_unique<TPlayerIni>();
        return *FDefaultPlayer;
    }
    TAddInfoStorageType TrackStorage() override
    {
        const TSystemIni *s = ::SystemIni();
        // Without system settings the commands use SQLite storage.
        return s ? s->AdditionalInfoStorage : TAddInfoStorageType::aiSQLite;
    }
    QString ProgramFolder() override { return QCoreApplication::applicationDirPath() + u'/'; }
    // The main window's endpoint; 0 while there is no main window.
    uint64_t PlayerEndpointId() override { return FindOwnWindow(QStringLiteral("TForm1")); }
    void SetAutoAmpOn(bool AOn) override
    {
        // The shared flag is set first because the update takes no value of its own.
        AutoAmpParams().AutoAmpOn = AOn;
        FModule.DoUpdateAutoAmp();
    }
    // Without vc:: this would call itself without end.
    void SetPlaybackStartOnConnectArmed(bool AArmed) override { vc::SetPlaybackStartOnConnectArmed(AArmed); }
    QTimer &SchedulerOnTimer() override { return FModule.tmrSchedulerOn; }
    void WriteLog(const QString &AText, TCmdLogKind AKind) override
    {
        // Kinds other than error and playback are logged as system lines.
        const int kind = AKind == TCmdLogKind::rtError      ? rtError
                         : AKind == TCmdLogKind::rtPlayback ? rtPlayback
                                                            : rtSystem;
        WriteMainLog(AText, kind);
    }
    void ReportError(const QString &AText) override { WriteMainLog(AText, rtError); }
    void AfterExecCmd(const QString &ACmd, int32_t ACode, QString &AErrMsg) override
    {
        if (IPlayerForm *f = GetPlayerForm())
            f->AfterExecCmd(ACmd, ACode, AErrMsg);
    }
    ICmdPlaybackControl *PlaybackControl() override
    {
        if (!::PlaybackControl)
            return nullptr;
        // The adapter is kept between calls and rebuilt when the global control is another object,
        // because it holds a reference to the one it was made for. A rebuild frees the old
        // adapter, so callers should ask again rather than store the pointer.
        if (!FControl || FControlFor != ::PlaybackControl) {
            FControl = std::make_unique<TCmdControl>(*::PlaybackControl);
            FControlFor = ::PlaybackControl;
        }
        return FControl.get();
    }
    ICmdScheduler *Scheduler() override { return CommandScheduler(); }
    ICmdCommandServices *CommandServices() override { return vc::CommandServices(); }
    ICmdBroadcast *Broadcast() override { return CommandBroadcast(); }
    ICmdJobs *Jobs() override { return CommandJobs(); }
    ICmdArchive *Archive() override { return CommandArchive(); }
    ICmdPlayerServices *PlayerServices() override { return &FPlayerServices; }

private:
    TdmPlayer &FModule;
    std::unique_ptr<TProfileStd> FDefaultProfile;
    std::unique_ptr<TPlayerIni> FDefaultPlayer;
    std::unique_ptr<TCmdControl> FControl;
    // Only compared with the current control, never used to reach it.
    TPlaybackControl *FControlFor = nullptr;
    TCmdPlayerServices FPlayerServices;
};

} // namespace

} // namespace vc

// The scheduler's switch belongs to the commands' host, which knows the scheduler.
void TdmPlayer::SwitchSchedulerOn()
{
    // The host lives just for this call, along with any defaults it creates.
    vc::TModuleHost host(*this);
    vc::OnSchedulerOnTimer(host);
}

namespace vc {

void InstallPlayoutWiring()
{
    TdmPlayer::SetPlaybackControlFactory([](TdmPlayer &AModule) {
        // One owner for the control and its link: freeing the control frees the link.
        struct TOwner
        {
            // Control must stay declared before Link: members are initialised in this order, and
            // Link takes a reference to Control.
            TPlaybackControl Control;
            TControlLink Link{Control};
        };
        auto owner = std::make_shared<TOwner>();
        TPlaybackControlParts parts;
        // A plain pointer that does not keep the owner alive; it is valid only while a copy of
        // parts.Control exists.
        parts.Link = &owner->Link;
        // This shared_ptr points at Control but shares the count of the whole TOwner. When the
        // local owner goes at the return, parts.Control still holds both members, and its last
        // copy frees them together.
        parts.Control = std::shared_ptr<TPlaybackControl>(owner, &owner->Control);
        // Each start arms the module's track-information refresh; a stop stores the resume
        // point through the tabs.
        owner->Control.TrackInfoTimer = &AModule.tmrUpdateTrackInfo;
        // Also a plain pointer: a shared one stored inside the owner would keep the owner alive
        // for ever.
        owner->Control.ResumeLink = &owner->Link;
        // Playing from a row needs the local user's playback right; "Stop", "Pause" and
        // "Unpause" go to the main log.
        owner->Control.HasPlaybackPerm = [](bool AShowMessage) { return UAC::HasPerm(ucPlayback, AShowMessage); };
        owner->Control.OnPlaybackReport.connect([](const QString &AText) { WriteMainLog(AText, rtPlayback); });
        return parts;
    });
    TdmPlayer::SetExecCmdHook([](TdmPlayer &AModule, const QString &ACmd, int32_t AIdx) {
        // A fresh host for each command, so cached adapters and default settings do not carry over
        // to the next one.
        TModuleHost host(AModule);
        return ExecCmd(host, ACmd, AIdx);
    });
}

std::unique_ptr<ICommandHost> MakeModuleCommandHost(TdmPlayer &AModule)
{
    // Unlike the hosts made per command, this one keeps its defaults and its control adapter for
    // as long as the caller holds it. It refers to AModule, which must outlive it.
    return std::make_unique<TModuleHost>(AModule);
}

void SetRemoteControlSwitch(std::function<void(bool)> ASwitch)
{
    // An empty function removes the switch, after which SetRemoteControlEnabled answers false.
    GRemoteControlSwitch = std::move(ASwitch);
}

bool HasRemoteControlSwitch() { return bool(GRemoteControlSwitch); }

void SetCommandBroadcast(ICmdBroadcast *ABroadcast)
{
    // Stores the pointer without taking ownership, as the setters below do: the object must live
    // until null or another one is set. Hosts read it on each request, so existing ones see the
    // change too.
    GBroadcast = ABroadcast;
}

ICmdBroadcast *CommandBroadcast()
{
    return GBroadcast;
}

void SetCommandScheduler(ICmdScheduler *AScheduler)
{
    GScheduler = AScheduler;
}

ICmdScheduler *CommandScheduler()
{
    return GScheduler;
}

void SetCommandJobs(ICmdJobs *AJobs)
{
    GJobs = AJobs;
}

ICmdJobs *CommandJobs()
{
    return GJobs;
}

void SetCommandArchive(ICmdArchive *AArchive)
{
    GArchive = AArchive;
}

ICmdArchive *CommandArchive()
{
    return GArchive;
}

void SetCommandServices(ICmdCommandServices *AServices)
{
    GCommandServices = AServices;
}

ICmdCommandServices *CommandServices()
{
    return GCommandServices;
}

bool PlaybackStartOnConnectArmed()
{
    return GStartOnConnectArmed;
}

void SetPlaybackStartOnConnectArmed(bool AArmed)
{
    // One flag for the whole process, off at the start; every host's setter ends here.
    GStartOnConnectArmed = AArmed;
}

} // namespace vc
