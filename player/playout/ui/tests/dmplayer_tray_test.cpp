// The tray menu of the data module, on a module started on the no-sound device.
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playlist.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/ui/dm_player_tray.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the calls it gets in order. The close entry takes CloseReason at the moment of the call,
// so "close 2" proves that the reason was set before the window was told to close.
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
    playouttest::UseDecodingOutputs();
    auto *dm = new TdmPlayer;
    {
        // The inner block ends the tray's life before dm is shut down and destroyed below, because
        // the tray is built on a reference to it.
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
        // Only the Trigger activation raises OnTrayClick. The Context one, which asks for the
        // menu, leaves the count at 1.
        emit tray.TrayIcon1.activated(QSystemTrayIcon::Trigger);
        emit tray.TrayIcon1.activated(QSystemTrayIcon::Context);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(w.Calls.last(), "restore"); // a click shows the main window

        // A user who may not close the player: asked (the check tells the user), not closed.
        int asked = 0;
        TdmPlayerTray::SetClosePermission([&asked] {
            ++asked;
            return false;
        });
        // The earlier exit left CloseReason at 2. Without this reset the check below could not
        // tell a refused exit from one that had set the reason.
        CloseReason = 0;
        w.Calls.clear();
        tray.ExitItem->trigger();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(CloseReason, 0);
        EXPECT_TRUE(w.Calls.isEmpty());
        TdmPlayerTray::SetClosePermission([] { return true; });
        tray.ExitItem->trigger();
        EXPECT_EQ(w.Calls, QStringList{"close 2"});
        // The permission and the player form are set outside the tray object and would outlast
        // this block, so both are cleared before w, to which the form points, is destroyed.
        TdmPlayerTray::SetClosePermission(nullptr);
        SetPlayerForm(nullptr);
        CloseReason = 0;

        // No tray host here (offscreen): the icon is set and shown without failing.
        tray.SetTrayIcon();
        EXPECT_FALSE(tray.TrayIcon1.icon().isNull());
        EXPECT_EQ(tray.TrayIcon1.toolTip(), "Vellacast");

        // The hint: title, profile, listeners while broadcasting, the user's own text.
        const QString oldProfile = ProfileFileName();
        // The hint shows the profile's file name without folder and extension, so this path must
        // come out as "Studio A".
        SetProfileFileName(QStringLiteral("/srv/data/Profile/Studio A.prf"));
        vc::SetTotalListeners(12);
        vc::SetPeakListeners(40);
        TBroadcastSettings bs;
        const struct
        {
            // A title of nothing but spaces gives way to the program name, while any other title
            // keeps its own spaces: " Song " leads to two spaces before the bracket.
            const char *Title;
            bool Broadcasting; // a broadcaster with broadcasting on / off / none at all
            bool Broadcaster;
            const char *UserText;
            const char *Hint;
        } cases[] = {
            {"Artist - Song", false, false, "", "Artist - Song (Studio A)"},
            {"   ", false, false, "", "Vellacast (Studio A)"},
            {"", false, false, "", "Vellacast (Studio A)"},
            {" Song ", false, false, "", " Song  (Studio A)"},
            {"Song", false, true, "", "Song (Studio A)"},
            {"Song", true, true, "", "Song (Studio A) (Current: 12 Peak: 40)"},
            {"Song", true, true, "WXYZ FM", "WXYZ FM Song (Studio A) (Current: 12 Peak: 40)"},
            {" ", false, false, "WXYZ FM", "WXYZ FM Vellacast (Studio A)"},
        };
        for (const auto &c : cases) {
            std::unique_ptr<vc::TBroadcaster> b;
            if (c.Broadcaster) {
                // The broadcaster lives for one row, so a row without one really has none. The
                // flag is set before InitBroadcast gets the settings, and bs is declared outside
                // the loop so that it outlives each broadcaster. The fifth and sixth rows differ
                // in this flag alone, and only the sixth shows the listener counts.
                b = std::make_unique<vc::TBroadcaster>();
                bs.bEnableBroadcast = c.Broadcasting;
                b->InitBroadcast(&bs, {}, UsrDir(), UsrDir(), {});
            }
            PlayerIni()->UserTrayText = QString::fromUtf8(c.UserText);
            tray.UpdateTrayHint(QString::fromUtf8(c.Title));
            EXPECT_EQ(tray.TrayIcon1.toolTip(), QString::fromUtf8(c.Hint)) << c.Title << "|" << c.UserText;
        }
        // The user text, both counts and the profile name are shared by the whole process, so they
        // are put back for the tests that follow.
        PlayerIni()->UserTrayText.clear();
        vc::SetTotalListeners(0);
        vc::SetPeakListeners(0);
        SetProfileFileName(oldProfile);
    }
    dm->Deinit();
    dm->Destroy();
    // The shutdown flag and the manual clock are global too and would otherwise carry over into
    // later tests.
    vc::SetPlaybackShutdown(false);
    vc::audiolib::SetManualClock(false);
}
