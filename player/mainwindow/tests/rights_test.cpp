// The rights view of the real main window: a table of users' rights against the states of
// the controls that follow them, and the playing track's new intro, level and marks taken
// from the track editor's changes (WM_APP+0x85) without a restart.
#include "audio/engine_base.h"
#include "controls/sutrack.h"
#include "controls/valuebars.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/playout/vc_uac.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_rights.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/scheduler/vc_scheduler.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace vc;

// Fixture with a window for a logged-in user, plus one tag storage shared by the tests of the
// suite. The storage starts after the base class has set itself up; the second test stores and
// reads track information through it.
class Rights : public mainwindowtest::UserWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        UserWindowTest::SetUpTestSuite();
        Storage.Start();
    }
    static void TearDownTestSuite() { Storage.Stop(); }
    static inline playouttest::TTagStorage Storage;
};

// Logs in with one set of rights after another on the same window. Controls must therefore be
// switched both ways, as between the last two rows, where everything goes from locked to free.
TEST_F(Rights, ControlsFollowTheUsersRights)
{
    struct Case
    {
        const char *Name;
        TUACPerms Perms;
        // The expected state of each group of controls, true meaning that the user may use it.
        bool Settings, Playback, Scheduler, Move, Dsp;
    };
    const TUACPerms all = UACNewUserPerms;
    // Five rows take a single right from the full set, so a control tied to the wrong right shows
    // up in two columns. The administrator row holds just the ucAdmin bit and must still open
    // everything.
    const Case cases[] = {
        {"everything a new user gets", all, true, true, true, true, true},
        {"no settings", all & ~UACPermBit(ucSettings), false, true, true, true, true},
        {"no playback", all & ~UACPermBit(ucPlayback), true, false, true, true, true},
        {"no scheduler", all & ~UACPermBit(ucScheduler), true, true, false, true, true},
        {"no moving", all & ~UACPermBit(ucMoveUI), true, true, true, false, true},
        {"no DSP", all & ~UACPermBit(ucDSP), true, true, true, true, false},
        {"nothing", 0, false, false, false, false, false},
        {"an administrator", UACPermBit(ucAdmin), true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LoginWith(c.Perms);
        EXPECT_EQ(Form->findChild<QAction *>(QStringLiteral("N33"))->isEnabled(), c.Settings);
        EXPECT_EQ(Form->Deleteprofile1->menuAction()->isEnabled(), c.Settings);
        // The volume bar is locked in place and not disabled, so the expectation is inverted here,
        // as it is for the zone window below.
        EXPECT_EQ(Form->tbVol->LockPos, !c.Playback);
        // These buttons are asked whether they take the user's clicks, not whether they are
        // enabled, because a locked one has to go on showing its state.
        for (QToolButton *b : {Form->btRepeat, Form->btBreak, Form->btShuffle, Form->btRepeatList})
            EXPECT_EQ(AcceptsUserClicks(*b), c.Playback) << b->objectName().toStdString();
        EXPECT_EQ(SchedulerState().UACAllowed(), c.Scheduler);
        EXPECT_EQ(Form->ZoneWindow()->PositionLocked(), !c.Move);
        EXPECT_EQ(Form->Gain->isEnabled(), c.Dsp);
    }
    // A button the user may not click still shows its state.
    LoginWith(0);
    // setChecked comes from the program, as when a profile is loaded, and must work without any
    // rights.
    Form->btShuffle->setChecked(true);
    EXPECT_TRUE(Form->btShuffle->isChecked());
}

// Follows a change from the tag storage through the refresh list to the playlist item and on to
// the running engine, while the track plays.
TEST_F(Rights, ThePlayingTracksNewIntroShowsAfterTheEditor)
{
    TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
    ASSERT_TRUE(pl);
    const QString song = Dir + QStringLiteral("/Song.wav");
    const QString other = Dir + QStringLiteral("/Other.wav");
    // Thirty seconds of sound each, so that the first track is still playing when the last check
    // is made.
    ASSERT_TRUE(vctest::WriteWav(song, 30 * vctest::Rate, 440));
    ASSERT_TRUE(vctest::WriteWav(other, 30 * vctest::Rate, 330));
    TPlaylistAddParams ap;
    pl->AddTrack(song, ap);
    pl->AddTrack(other, ap);
    // The active playlist has to be the one filled above, or Play would start from another page.
    Form->PlaylistZone()->SetActivePlaylistByName(Form->rkSmartTabs1->Tabs().value(0));
    ASSERT_EQ(MainPlayback->CurrentPlaylist(), pl);
    pl->SetCurrentTrack(pl->GetPlaylistItem(0));
    MainPlayback->Play(0, true);
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    // Kept for comparison: the new values must reach this very stream, since a new one would mean
    // that playing was restarted.
    TPlaybackEngine *eng = MainPlayback->MainStream();
    ASSERT_TRUE(eng);
    // Both items start as loaded. Afterwards a cleared flag marks the item that was refreshed, and
    // a set one the item left alone.
    for (int i = 0; i < pl->Count(); ++i)
        pl->GetPlaylistItem(i)->InfoLoaded = true;

    // The editor stores a new intro and level for the playing track.
    TPlaylistEntry changed;
    // Reads the present entry first, so that saving it back changes the three values below and
    // keeps the rest.
    GetTrackInfo(song, changed, rfAddInfo, nullptr);
    changed.Intro = 7000;
    changed.Outro = 25000;
    changed.Level = -4.5;
    SaveTrackInfo(song, changed, sfInfoOnly); // stored beside the tags: no tag is written
    // Reads the entry back before the message is sent, so a failure in the storage is not mistaken
    // for one in the window.
    TPlaylistEntry stored;
    ASSERT_TRUE(GetTrackInfo(song, stored, rfAddInfo, nullptr).testFlag(TTagEditResultItem::trAdd));
    ASSERT_EQ(stored.Intro, 7000);
    AddCuebenchRefreshFile(song);
    // A name that differs only in letter case is another file.
    AddCuebenchRefreshFile(Dir + QStringLiteral("/OTHER.wav"));

    // Calls the handler directly, without the event loop. The message carries no file name; the
    // names come from the refresh list filled above.
    Form->WndProc(WM_APP + 0x85, 0, 0);
    TPlaylistItem *cur = MainPlayback->CurrentTrack();
    // The item must be updated in place, still the same object in the playlist.
    ASSERT_EQ(cur, pl->GetPlaylistItem(0));
    EXPECT_EQ(cur->T.Intro, 7000);
    EXPECT_EQ(cur->T.Outro, 25000);
    EXPECT_DOUBLE_EQ(cur->T.Level, -4.5);
    // The engine has its own marks and level apart from the item's, so updating the item alone
    // would not change what is heard.
    EXPECT_EQ(eng->GetTimeMark(TTimeMarkType::tmIntro), 7000);
    EXPECT_EQ(eng->GetTimeMark(TTimeMarkType::tmOutro), 25000);
    EXPECT_DOUBLE_EQ(eng->Preamp()->TagLevel(), -4.5);
    EXPECT_EQ(MainPlayback->MainStream(), eng);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    EXPECT_FALSE(cur->InfoLoaded);
    // Still loaded, because "OTHER.wav" in the list did not match this item's "Other.wav".
    EXPECT_TRUE(pl->GetPlaylistItem(1)->InfoLoaded);
    // The list was taken: a second message finds it empty.
    EXPECT_TRUE(TakeCuebenchRefreshList().isEmpty());
}

} // namespace
