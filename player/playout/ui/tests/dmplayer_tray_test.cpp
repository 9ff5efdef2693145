// The tray menu of the data module, on a module started on the no-sound device.
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playlist.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/ui/dm_player_tray.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TPlainWindow : vc::IPlayerWindow
{
    QStringList Calls;
    void CloseMainWindow() override { Calls << QStringLiteral("close %1").arg(CloseReason); }
    bool IsMainWindowMinimized() const override { return false; }
    void MinimizeApplication() override { Calls << QStringLiteral("minimize"); }
    void RestoreApplication() override { Calls << QStringLiteral("restore"); }
};

} // namespace

TEST(DataModuleTray, MenuShowsTheWindowAndExitsAsATrayExit)
{
    playouttest::EnsureSettingsModule();
    ASSERT_NE(SystemIni(), nullptr);
    vc::audiolib::SetManualClock(true);
    TSystemIni &sys = *SystemIni();
    sys.PadDevices();
    for (int i = 0; i < sys.OutputDevice->Count(); ++i)
        sys.OutputDevice->Items(i)->DeviceID = TSoundDevice::DecodeDeviceID;
    auto *dm = new TdmPlayer;
    {
        TdmPlayerTray tray(*dm);
        const QList<QAction *> items = tray.TrayMenu.actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "Vellacast");
        EXPECT_EQ(tray.TrayMenu.defaultAction(), items[0]);
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2]->text(), "Exit");

        // No main window: nothing happens, and the close reason stays.
        CloseReason = 0;
        tray.ExitItem->trigger();
        EXPECT_EQ(CloseReason, 0);

        TPlainWindow w;
        SetPlayerForm(&w);
        tray.ShowItem->trigger();
        tray.ExitItem->trigger();
        EXPECT_EQ(w.Calls, (QStringList{"restore", "close 2"}));
        int clicks = 0;
        vc::ScopedConnection c = dm->OnTrayClick.connect([&clicks] { ++clicks; });
        emit tray.TrayIcon1.activated(QSystemTrayIcon::Trigger);
        emit tray.TrayIcon1.activated(QSystemTrayIcon::Context);
        EXPECT_EQ(clicks, 1);
        SetPlayerForm(nullptr);
        CloseReason = 0;
    }
    dm->Deinit();
    dm->Destroy();
    vc::SetPlaybackShutdown(false);
    vc::audiolib::SetManualClock(false);
}
