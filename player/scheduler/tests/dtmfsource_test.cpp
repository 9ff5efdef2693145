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

#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QElapsedTimer>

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
        PlayerIni()->DTMFUrl.clear();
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

// ---- the network source against the private Icecast ----

class DTMFNetworkSource : public DTMFSources
{
protected:
    void SetUp() override
    {
        DTMFSources::SetUp();
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        // The key 5 (770 Hz + 1336 Hz) for 300 ms every 1.5 s, MP3 encoded by ffmpeg.
        const vctest::IcecastFeed feed{
            QStringLiteral("aevalsrc=exprs='if(lt(mod(t\\,1.5)\\,0.3)\\,0.25*sin(2*PI*770*t)+0.25*sin(2*PI*1336*t)\\,0)'"
                           ":s=44100:d=900"),
            QStringLiteral("96k"), QString()};
        std::string why;
        if (!Icecast.start(feed, &why, 16384))
            FAIL() << "icecast did not come up: " << why;
        auto e = std::make_unique<TSchedule>();
        e->DTMFOn = true;
        ScheduleList().Add(std::move(e));
    }
    void TearDown() override
    {
        DTMFSources::TearDown();
        Icecast.stop();
    }
    vctest::IcecastServer Icecast;
};

TEST_F(DTMFNetworkSource, KeysFromTheStreamAndAgainAfterTheServerIsBack)
{
    PlayerIni()->DTMFSource = 1;
    // the listener's credentials never reach the status text
    PlayerIni()->DTMFUrl = QStringLiteral("http://listener:s3cret@127.0.0.1:%1/test").arg(Icecast.port());
    UpdateDTMFChecker();
    ASSERT_TRUE(DTMFCheckerRunning());
    ASSERT_TRUE(vctest::waitUntil([] { return GetDTMFSourceStatus().startsWith(QStringLiteral("[OK]")); }, 25000))
        << GetDTMFSourceStatus().toStdString();
    EXPECT_FALSE(GetDTMFSourceStatus().contains(QStringLiteral("s3cret")));
    ASSERT_TRUE(vctest::waitUntil([] { return GetDetectedDTMFKeys(false).contains(QLatin1Char('5')); }, 15000));
    // one press, one key: never two within the 1500 ms a key is kept
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(SchedulerHost().DetectedDTMFKeys().contains(QStringLiteral("55")));
        vctest::waitUntil([] { return false; }, 100);
    }
    EXPECT_EQ(DTMFNetworkConnects(), 1);

    // the server goes away: the worker keeps trying, the status falls back to "undefined"
    Icecast.stop();
    ASSERT_TRUE(vctest::waitUntil([] { return GetDTMFSourceStatus() == QStringLiteral("undefined"); }, 25000));
    ASSERT_TRUE(vctest::waitUntil([] { return DTMFNetworkConnects() >= 2; }, 25000));
    EXPECT_TRUE(DTMFCheckerRunning());
    vctest::waitUntil([] { return false; }, 1600); // keys heard before the loss age out
    EXPECT_EQ(GetDetectedDTMFKeys(true), QString());

    std::string why;
    ASSERT_TRUE(Icecast.restart(&why)) << why;
    ASSERT_TRUE(vctest::waitUntil([] { return GetDTMFSourceStatus().startsWith(QStringLiteral("[OK]")); }, 30000))
        << GetDTMFSourceStatus().toStdString();
    EXPECT_TRUE(vctest::waitUntil([] { return GetDetectedDTMFKeys(false).contains(QLatin1Char('5')); }, 15000));
    EXPECT_FALSE(Log.Lines.contains(QStringLiteral("0 DTMF detector: the source cannot be read")));

    // stopped within the wait a connection may take
    const QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    RemoveDTMFSources();
    EXPECT_FALSE(DTMFCheckerRunning());
    EXPECT_EQ(GetDTMFSourceStatus(), QStringLiteral("undefined"));
    EXPECT_LT(t.elapsed(), 21000);
}

TEST_F(DTMFSources, AnAddressThatIsNoNetworkStreamIsTriedAgainNotOpened)
{
    auto e = std::make_unique<TSchedule>();
    e->DTMFOn = true;
    ScheduleList().Add(std::move(e));
    PlayerIni()->DTMFSource = 1;
    PlayerIni()->DTMFUrl = QStringLiteral("/etc/passwd");
    UpdateDTMFChecker();
    ASSERT_TRUE(DTMFCheckerRunning());
    // refused at once, then tried again after the wait, until the detector is stopped
    ASSERT_TRUE(vctest::waitUntil([] { return DTMFNetworkConnects() >= 2; }, 10000));
    EXPECT_EQ(GetDTMFSourceStatus(), QStringLiteral("undefined"));
    EXPECT_EQ(GetDetectedDTMFKeys(false), QString());
    RemoveDTMFSources();
    EXPECT_FALSE(DTMFCheckerRunning());
}
