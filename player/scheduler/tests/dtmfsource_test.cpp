#include "audio/engine_linein.h"
#include "audio/suinput.h"
#include "audio/tests/engine_testutil.h"
#include "core/playerini.h"
#include "core/services.h"
#include "core/settingsstartup.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"

#include <gtest/gtest.h>

using namespace vc;

namespace {

const bool GNullDevice = vctest::defineNullSoundDevice();

struct TLines : TInputManager
{
    TSuInput Line[3];
    TLines()
    {
        for (TSuInput &l : Line)
            l.SetInputIdx(0);
    }
    QObject *GetLineInput(int32_t AInputIdx) override
    {
        return AInputIdx >= 0 && AInputIdx < 3 ? &Line[AInputIdx] : nullptr;
    }
    QObject *GetMicInput(int32_t) override { return nullptr; }
};

struct TKeptLog : IMainLogService
{
    QStringList Lines;
    void WriteMainLog(const QString &AText, int AKind) override { Lines << QString::number(AKind) + " " + AText; }
};

class DTMFSources : public vc::audiotest::RecordingInputsTest
{
protected:
    void SetUp() override
    {
        RecordingInputsTest::SetUp();
        playouttest::EnsureSettingsModule();
        Lines = std::make_unique<TLines>();
        TPlaybackEngineLineIn::SetInputManager(Lines.get());
        SetMainLogService(&Log);
        ClearAllEvents(false);
        InstallDTMFSources();
    }
    void TearDown() override
    {
        RemoveDTMFSources();
        ClearAllEvents(false);
        PlayerIni()->DTMFSource = 0;
        SetMainLogService(nullptr);
        TPlaybackEngineLineIn::SetInputManager(nullptr);
        Lines.reset();
        RecordingInputsTest::TearDown();
    }
    std::unique_ptr<TLines> Lines;
    TKeptLog Log;
};

} // namespace

TEST_F(DTMFSources, AnEventWithDTMFStartsTheDetectorOnItsLine)
{
    ASSERT_TRUE(SchedulerHost().DetectedDTMFKeys);
    UpdateDTMFChecker();
    EXPECT_FALSE(DTMFCheckerRunning()); // no event asks for it
    auto e = std::make_unique<TSchedule>();
    e->DTMFOn = true;
    TSchedule *ev = ScheduleList().Add(std::move(e));
    for (int source : {0, 2, 3}) {
        PlayerIni()->DTMFSource = source;
        RestartDTMFChecker();
        EXPECT_TRUE(DTMFCheckerRunning()) << source;
        EXPECT_EQ(SchedulerHost().DetectedDTMFKeys(), QString());
        EXPECT_EQ(GetDTMFSourceStatus(), QStringLiteral("undefined"));
    }
    ev->DTMFOn = false;
    UpdateDTMFChecker();
    EXPECT_FALSE(DTMFCheckerRunning());
}

TEST_F(DTMFSources, TheNetworkSourceIsReportedNotStarted)
{
    auto e = std::make_unique<TSchedule>();
    e->DTMFOn = true;
    ScheduleList().Add(std::move(e));
    PlayerIni()->DTMFSource = 1;
    UpdateDTMFChecker();
    EXPECT_FALSE(DTMFCheckerRunning());
    EXPECT_EQ(Log.Lines, QStringList{QStringLiteral("0 DTMF: the network source is not available")});
}
