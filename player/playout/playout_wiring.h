#pragma once
// Joins the playout room's parts: the data module makes the playback control and runs
// text commands through vc::ExecCmd, with itself as the commands' host. The player's
// composition calls InstallPlayoutWiring once, before the data module is made.
#include <QString>
#include <functional>
#include <memory>

class TdmPlayer;

namespace vc {

class ICmdBroadcast;
class ICmdScheduler;
class ICmdCommandServices;
class ICmdJobs;
class ICmdArchive;
class ICommandHost;

void InstallPlayoutWiring();

// The data module as the commands' host, for rooms above the playout that run commands.
std::unique_ptr<ICommandHost> MakeModuleCommandHost(TdmPlayer &AModule);

// What the "remotecontrol" command switches; the remote room sets it (empty: the command
// logs that the server is not available).
void SetRemoteControlSwitch(std::function<void(bool)> ASwitch);
bool HasRemoteControlSwitch();

// The stream outputs the text commands reach; the outputs register themselves (null: none,
// and the broadcasting commands answer that they are not available).
void SetCommandBroadcast(ICmdBroadcast *ABroadcast);
ICmdBroadcast *CommandBroadcast();


// The scheduler the text commands reach; the scheduler registers itself (null: none, and
// the scheduler commands answer that they are not available).
void SetCommandScheduler(ICmdScheduler *AScheduler);
ICmdScheduler *CommandScheduler();

// The scheduler's built-in commands (getfile, run, send, generate, ...); the scheduler
// registers them (null: none, and those commands answer that they are not available).
void SetCommandServices(ICmdCommandServices *AServices);
ICmdCommandServices *CommandServices();

// The stream archive, rendering, backups and downloads the text commands reach; their owner
// registers them (null: none, and those commands answer that they are not available).
void SetCommandJobs(ICmdJobs *AJobs);
ICmdJobs *CommandJobs();
// The stream archive recorders of the "streamarchive" command.
void SetCommandArchive(ICmdArchive *AArchive);
ICmdArchive *CommandArchive();

// The "playback starts when the stream connects" flag the connect command arms; the
// broadcasting part reads and clears it.
bool PlaybackStartOnConnectArmed();
void SetPlaybackStartOnConnectArmed(bool AArmed);

} // namespace vc
