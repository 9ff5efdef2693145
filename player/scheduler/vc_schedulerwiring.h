#pragma once
// Joins the scheduler to the data module: the module's start-up creates the scheduler
// timer, the text commands reach the scheduler, and events run their commands through the
// module. The player's composition calls InstallSchedulerWiring after making the module and
// RemoveSchedulerWiring before freeing it.
class TdmPlayer;

namespace vc {

class TSchedulerCommands;

void InstallSchedulerWiring(TdmPlayer &AModule);
void RemoveSchedulerWiring();
// The registered scheduler services (null outside the two calls above).
TSchedulerCommands *SchedulerCommands();
class TSchedulerCommandServices;
// The text commands' built-in services (null outside the two calls above).
TSchedulerCommandServices *SchedulerCommandServices();

} // namespace vc
