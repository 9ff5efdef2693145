// The main window over a station made for the test: its first showing runs the station's
// start steps (the broadcaster the commands reach, the main DSP chain) and its shutdown the
// stop steps, ending with the data module.
#include "audio/vc_dspmanager.h"
#include "player/broadcast/broadcast_main.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/playerservices.h"
#include "player/station/vc_station.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class StationWindow : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        vc::SetMainLogService(&Log);
        UserWindowTest::SetUp();
    }
    void TearDown() override
    {
        UserWindowTest::TearDown();
        vc::SetMainLogService(nullptr);
    }
    playouttest::TKeptMainLog Log;
};

TEST_F(StationWindow, TheWindowsShowAndShutdownRunTheStationsSteps)
{
    ASSERT_EQ(&Form->Station(), Station.get());
    ASSERT_EQ(&Form->DataModule(), Dm);
    EXPECT_EQ(Station->Broadcaster(), nullptr) << "nothing broadcasts before the window is shown";

    Form->show();
    QCoreApplication::processEvents();
    ASSERT_NE(Station->Broadcaster(), nullptr);
    EXPECT_EQ(vc::TBroadcaster::Instance(), Station->Broadcaster());
    EXPECT_EQ(vc::CommandBroadcast(), Station->Broadcaster()) << "the commands reach the station's outputs";
    ASSERT_NE(MainDSPManager, nullptr);
    EXPECT_TRUE(Log.Lines.contains(QStringLiteral("%1 Started").arg(int(vc::rtSystem))))
        << Log.Lines.join(QStringLiteral(" | ")).toStdString();

    mainwindowtest::InChildProcess([&] {
        Form->Shutdown();
        if (Station->Broadcaster() || vc::TBroadcaster::Instance() || vc::CommandBroadcast())
            return QStringLiteral("the broadcaster outlived the shutdown");
        if (!Dm->Deinitialized())
            return QStringLiteral("the data module is still running");
        if (!Log.Lines.contains(QStringLiteral("%1 Exit").arg(int(vc::rtSystem))))
            return QStringLiteral("main log: ") + Log.Lines.join(QStringLiteral(" | "));
        return QString();
    });
}

} // namespace
