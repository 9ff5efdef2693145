#include "core/settingsstartup.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"

#include <gtest/gtest.h>

using namespace vc;

// The real data module: its start-up makes the scheduler timer, the text commands reach
// the scheduler, and an event's command runs through the module.
TEST(SchedulerWiring, DataModuleAndCommandsReachTheScheduler)
{
    playouttest::EnsureSettingsModule();
    playouttest::UseDecodingOutputs();
    playouttest::TKeptMainLog log;
    SetMainLogService(&log);
    InstallPlayoutWiring();
    auto *dm = new TdmPlayer;
    InstallSchedulerWiring(*dm);
    dm->Init();
    ClearAllEvents(false);
    auto e = std::make_unique<TSchedule>();
    e->GroupName = "News[#Red]";
    e->TaskName = "Top";
    e->EnabledEvent = false;
    e->FileName = "disablegroup News";
    ScheduleList().Add(std::move(e));

    dm->ExecCmd("enablegroup news", -1);
    EXPECT_TRUE(ScheduleList()[0]->EnabledEvent);
    dm->ExecCmd("scheduler on", -1);
    EXPECT_EQ(SchedulerState().SchedulerOn(), TSchedulerOnState::cbChecked);
    EXPECT_TRUE(SchedulerTimerEnabled()); // the module's start-up made the timer
    // The event's command goes through the module's command executor.
    EXPECT_EQ(StartEvent(0, true), 0);
    EXPECT_FALSE(ScheduleList()[0]->EnabledEvent);

    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
    RemoveSchedulerWiring();
    ClearAllEvents(false);
    dm->Deinit();
    dm->Destroy();
    SetMainLogService(nullptr);
    TPlayback::DisableDebugLog();
    vc::audiolib::SetManualClock(false);
}
