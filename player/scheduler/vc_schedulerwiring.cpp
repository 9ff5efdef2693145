/*
 * Creates the scheduler's command and service objects, registers them and connects the scheduler's
 * hooks to the data module. The objects are owned here while the registrations get plain pointers,
 * so removal has to unregister them before they are destroyed.
 */
#include "player/scheduler/vc_schedulerwiring.h"

#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_getfile.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_sweepers.h"

#include <memory>

namespace vc {

namespace {
std::unique_ptr<TSchedulerCommands> GCommands;
std::unique_ptr<TSchedulerCommandServices> GServices;
}

void InstallSchedulerWiring(TdmPlayer &AModule)
{
    GCommands = std::make_unique<TSchedulerCommands>();
    SetSchedulerService(GCommands.get());
    SetCommandScheduler(GCommands.get());
    GServices = std::make_unique<TSchedulerCommandServices>();
    SetCommandServices(GServices.get());
    TSchedulerHost &h = SchedulerHost();
    // This hook and the next hold the module by reference, so they must be cleared while the
    // module still exists.
    h.ExecCmd = [&AModule](const QString &ACmd, int32_t AIdx) { return AModule.ExecCmd(ACmd, AIdx); };
    h.StopSchedulerOnTimer = [&AModule] { AModule.tmrSchedulerOn.stop(); };
    h.MarkGetfileItemPlayed = [](const QString &AFN) { GetfileList().MarkGetfileItemPlayed(AFN); };
    GCommands->OnProcessPlayedGetfileItems = [] { GetfileList().ProcessPlayedGetfileItems(); };
    InstallSweepers();
    InstallDTMFSources();
}

// The order matters: the timer and the duration thread stop first, then the registrations and
// hooks are cleared, and each object is freed after the pointers to it are withdrawn.
void RemoveSchedulerWiring()
{
    SetSchedulerTimerEnabled(false);
    FreeSchedulerTimer();
    StopDurationThread();
    RemoveSweepers();
    RemoveDTMFSources();
    SetCommandScheduler(nullptr);
    SetCommandServices(nullptr);
    GServices.reset();
    SetSchedulerService(nullptr);
    SchedulerHost().ExecCmd = nullptr;
    SchedulerHost().StopSchedulerOnTimer = nullptr;
    SchedulerHost().MarkGetfileItemPlayed = nullptr;
    // Freed last; this also drops its played-items callback.
    GCommands.reset();
}

TSchedulerCommands *SchedulerCommands() { return GCommands.get(); }
TSchedulerCommandServices *SchedulerCommandServices() { return GServices.get(); }

} // namespace vc
