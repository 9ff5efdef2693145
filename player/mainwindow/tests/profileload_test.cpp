// Loading a profile into the real main window: the playlist tab every profile gets, the
// left panel's least sizes, a maximised window's bounds, the profile's playlist files
// (only playlist tabs read theirs; generated tracks and their states survive a save, a new
// window and a load) and a reload on air that keeps the track playing.
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/playout/vc_uac.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_appearance.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_profileload.h"
#include "player/mainwindow/vc_tabstrip.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include "controls/supagecontrol.h"
#include <QCoreApplication>
#include "core/datafolder.h"
#include "core/schedule.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"
#include <QToolButton>
#include "controls/sutrack.h"
#include "playback/playbackqueue.h"
#include <QTextStream>
#include <QTimerEvent>
#include "testsupport/testutil.h"
#include <algorithm>
#include "core/interfacestyle.h"
#include "core/settingsstore.h"

#include <gtest/gtest.h>

namespace {

using namespace vc;

// Common ground for the profile tests. SetUp prepares a fresh profile folder and the path Prf. A
// test then writes a profile with StoreProfile, adds sound files and playlists where it needs
// them, lets the real window load the file and compares widgets, playback and global state with
// what was stored. StoreProfile only writes the file, so nothing changes in the window until
// LoadProfile is called.
class ProfileLoad : public mainwindowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Dir = LoadFreshProfile();
        Prf = Dir + QStringLiteral("/Station.prf");
    }
    // A stored profile with tabs of the types in ATypes (P playlist, C cart wall).
    void StoreProfile(const char *ATypes, const std::function<void(TProfileStd &)> &AMore = {})
    {
        // Starts from the defaults of a new profile, so keys that AMore leaves alone are stored
        // with their default values. Only the tabs are emptied first.
        TProfileStd p;
        p.PlaylistTabs->Clear();
        // One letter makes one tab, up to the terminating zero. "PCP" gives Tab 0 as a playlist,
        // Tab 1 as a cart wall and Tab 2 as a playlist. A letter other than P makes a cart wall.
        for (int i = 0; ATypes[i]; ++i) {
            TPlaylistTab *t = p.PlaylistTabs->Add();
            t->TabType = ATypes[i] == 'P' ? ttPlaylist : ttCartWall;
            t->Caption = QStringLiteral("Tab %1").arg(i);
        }
        // Called after the tabs are made, so a test can change those too. An empty function is
        // skipped.
        if (AMore)
            AMore(p);
        ASSERT_TRUE(p.Save(Prf, true));
    }
    // Writes a real tone file, since playback has to open it, with ASeconds times the sample rate
    // as its length. The check is an EXPECT because ASSERT macros cannot be used in a function
    // that returns a value.
    QString Track(const QString &AName, int ASeconds = 3)
    {
        const QString fn = Dir + QLatin1Char('/') + AName;
        EXPECT_TRUE(vctest::WriteWav(fn, ASeconds * vctest::Rate, 440));
        return fn;
    }
    void WriteM3U(const QString &AFile, const QStringList &ATracks)
    {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Declared after the file, so it is destroyed first and flushes its buffer while the file
        // is still open.
        QTextStream out(&f);
        out << "#EXTM3U\n";
        for (const QString &t : ATracks)
            out << t << "\n";
    }
    QString Dir, Prf;
};

TEST_F(ProfileLoad, AProfileWithoutAPlaylistTabGetsPlaylist0)
{
    StoreProfile("C");
    Form->LoadProfile(Prf);
    // The added playlist goes behind the stored cart wall, so it is page 1 and page 0 still has no
    // playlist.
    EXPECT_EQ(Form->rkSmartTabs1->Tabs(), (QStringList{"Tab 0", "Playlist 0"}));
    ASSERT_TRUE(Form->PlaylistZone()->TabPlaylist(1));
    EXPECT_FALSE(Form->PlaylistZone()->TabPlaylist(0));
}

TEST_F(ProfileLoad, TheLeftPanelIsNeverNarrowerThan246)
{
    // Both values lie below the least sizes. The load has to raise them in the profile itself, 100
    // to 246 and 10 to 305, and not just in the widget.
    StoreProfile("P", [](TProfileStd &p) {
        p.Sz_Width = 100;
        p.Sz_Height = 10;
    });
    Form->show();
    Form->LoadProfile(Prf);
    EXPECT_EQ(Profile()->Sz_Width, 246);
    EXPECT_EQ(Profile()->Sz_Height, 305);
    EXPECT_EQ(Form->Layout()->pnLeft->width(), 246);
}

TEST_F(ProfileLoad, AMaximisedProfileMaximisesAndRestoresToItsSize)
{
    // A negative width marks the window as maximised, and its absolute value is the width to
    // restore. Here -799 by 573 means maximised now and 799 by 573 after showNormal.
    StoreProfile("P", [](TProfileStd &p) {
        p.FormLeft = 10;
        p.FormTop = 20;
        p.FormWidth = -799;
        p.FormHeight = 573;
    });
    Form->show();
    Form->LoadProfile(Prf);
    EXPECT_TRUE(Form->isMaximized());
    Form->showNormal();
    EXPECT_EQ(Form->size(), QSize(799, 573));
}

TEST_F(ProfileLoad, OnlyPlaylistTabsReadTheirFiles)
{
    // Tab 1 was a playlist once: its file is still there.
    StoreProfile("PC");
    const QString a = Track(QStringLiteral("a.wav"));
    const QString b = Track(QStringLiteral("b.wav"));
    WriteM3U(ProfilePlaylistFileName(Prf, 0), {a});
    // Two tracks for the cart wall tab, against one for tab 0. If this file were read into the
    // playlist, the count below would no longer be 1.
    WriteM3U(ProfilePlaylistFileName(Prf, 1), {a, b});
    Form->LoadProfile(Prf);
    TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
    ASSERT_TRUE(pl);
    ASSERT_EQ(pl->Count(), 1);
    EXPECT_EQ(pl->GetPlaylistItem(0)->FN, a);
    EXPECT_FALSE(Form->PlaylistZone()->TabPlaylist(1));
    // The left-over file must not lead to an additional page either.
    EXPECT_EQ(Form->PlaylistZone()->PageCount(), 2);
}

TEST_F(ProfileLoad, PlaylistsSurviveSaveRestartAndLoad)
{
    StoreProfile("PCP");
    Form->LoadProfile(Prf);
    const QStringList first = {Track(QStringLiteral("one.wav")), Track(QStringLiteral("two.wav"))};
    const QStringList third = {Track(QStringLiteral("three.wav"))};
    TPlaylist *p0 = Form->PlaylistZone()->TabPlaylist(0);
    TPlaylist *p2 = Form->PlaylistZone()->TabPlaylist(2);
    ASSERT_TRUE(p0 && p2);
    TPlaylistAddParams ap;
    for (const QString &t : first)
        p0->AddTrack(t, ap);
    for (const QString &t : third)
        p2->AddTrack(t, ap);
    // Only the first of two items is marked. After the reload one has to be true and the other
    // false, so neither a lost state nor one given to all items would pass.
    p0->GetPlaylistItem(0)->Played = true;
    ASSERT_TRUE(Form->SaveProfile(Prf));

    // A new window, as after a restart.
    Dm->Deinit();
    // The global pointer is cleared before the window is deleted, and the new window is registered
    // before Dm->Init, so code that asks for the player form in between does not get a deleted
    // one.
    SetPlayerForm(nullptr);
    delete Form;
    Form = new TForm1(*Station);
    SetPlayerForm(Form);
    Dm->Init();
    Form->LoadProfile(Prf);

    // The playlists have to be looked up again, because p0 and p2 came from the window that was
    // deleted.
    TPlaylist *b0 = Form->PlaylistZone()->TabPlaylist(0);
    TPlaylist *b2 = Form->PlaylistZone()->TabPlaylist(2);
    ASSERT_TRUE(b0 && b2);
    ASSERT_EQ(b0->Count(), 2);
    ASSERT_EQ(b2->Count(), 1);
    EXPECT_EQ(b0->GetPlaylistItem(0)->FN, first[0]);
    EXPECT_EQ(b0->GetPlaylistItem(1)->FN, first[1]);
    EXPECT_EQ(b2->GetPlaylistItem(0)->FN, third[0]);
    EXPECT_TRUE(b0->GetPlaylistItem(0)->Played);
    EXPECT_FALSE(b0->GetPlaylistItem(1)->Played);
}

TEST_F(ProfileLoad, AReloadOnAirKeepsTheTrackPlaying)
{
    StoreProfile("P");
    // Both with the plain playlist holder and with the real playlist view in the tabs.
    for (const bool realFrames : {false, true}) {
        SCOPED_TRACE(realFrames ? "playlist view" : "playlist holder");
        if (realFrames)
            RegisterPlaylistTabFrames();
        // A scope guard. The pointer is only there to be non-null so that the deleter runs, and
        // nothing is freed. It takes the registered frame away at the end of a pass, also when an
        // assertion leaves the test early, so later tests get the plain holder again.
        const std::unique_ptr<void, void (*)(void *)> unregister(this, [](void *) { RegisterZoneFrame(ttPlaylist, {}); });
        Form->LoadProfile(Prf);
        TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
        ASSERT_TRUE(pl);
        TPlaylistAddParams ap;
        // Thirty seconds, so that the track does not reach its end while the profile is loaded
        // again.
        const QString song = Track(QStringLiteral("long.wav"), 30);
        pl->AddTrack(song, ap);
        Form->PlaylistZone()->SetActivePlaylistByName(QStringLiteral("Tab 0"));
        ASSERT_EQ(MainPlayback->CurrentPlaylist(), pl);
        pl->SetCurrentTrack(pl->GetPlaylistItem(0));
        MainPlayback->Play(0, true);
        ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
        // Kept to compare addresses after the reload. The same engine shows that the stream went
        // on and was not opened a second time.
        TPlaybackEngine *stream = MainPlayback->MainStream();

        // The second load replaces the page whose playlist is on air. That playlist must outlive
        // its page, so it moves to the retired ones, which then count 1, and the playback goes on
        // using the same object.
        Form->LoadProfile(Prf);
        EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
        EXPECT_EQ(MainPlayback->MainStream(), stream);
        EXPECT_EQ(MainPlayback->CurrentPlaylist(), pl);
        ASSERT_TRUE(MainPlayback->CurrentTrack());
        EXPECT_EQ(MainPlayback->CurrentTrack()->FN, song);
        EXPECT_EQ(Form->RetiredPlaylists().Count(), 1);
        // The tab shows the profile's playlist again; the playing one is kept off its page.
        EXPECT_NE(Form->PlaylistZone()->TabPlaylist(0), pl);

        // Once the playback has moved on and stopped, the kept playlist goes.
        MainPlayback->Stop(0);
        // Makes the playlist now shown in the tab the active one, so the playback lets go of the
        // retired one. The next load can then drop it and the count returns to 0.
        Form->PlaylistZone()->SetActivePlaylistByName(QStringLiteral("Tab 0"));
        Form->LoadProfile(Prf);
        EXPECT_EQ(Form->RetiredPlaylists().Count(), 0);
    }
}

TEST_F(ProfileLoad, VolumeAndPlaybackOptionsComeFromTheProfile)
{
    struct Case
    {
        bool VolumeControl;
        int Volume, Expected;
        bool Shuffle, Break;
    };
    // With volume control on, the stored 700 is used. With it off, the stored 300 is ignored and
    // the slider goes to its top. Shuffle and Break swap between the two cases, so a value left
    // from the first load would show in the second.
    for (const Case &c : {Case{true, 700, 700, true, false}, Case{false, 300, 999, false, true}}) {
        SCOPED_TRACE(c.Volume);
        StoreProfile("P", [&](TProfileStd &p) {
            p.ctrVolume = c.VolumeControl;
            p.Volume = c.Volume;
            p.btShuffle = c.Shuffle;
            p.btBreak = c.Break;
        });
        Form->LoadProfile(Prf);
        EXPECT_EQ(Form->tbVol->Position(), c.Expected); // 1000 is the slider's top, 999
        EXPECT_EQ(Form->btShuffle->isChecked(), c.Shuffle);
        EXPECT_EQ(Form->btBreak->isChecked(), c.Break);
        // The options are checked beside the buttons, because a button could show the new state
        // while the playback still works with the old one.
        EXPECT_EQ(MainPlayback->Options().Shuffle(), c.Shuffle);
        EXPECT_EQ(MainPlayback->Options().Break(), c.Break);
        EXPECT_FALSE(MainPlayback->Options().RepeatTrack());
    }
}

TEST_F(ProfileLoad, TheTopPanelTakesTheProfilesStyleAndColours)
{
    // Clock and Hour hold 0 for "no colour of its own": the clock then takes the text colour of
    // the style, the hour clTeal. BarHeight is the height before scaling to the screen's
    // resolution.
    struct Case
    {
        int Style;
        TColor Clock, Hour;
        bool CutSilence;
        int BarHeight;
        bool BarsShown, LabelsShown;
    };
    // Taken before the first load, so that the expected fallback does not depend on what a profile
    // has changed.
    const QColor styleText = QApplication::palette().color(QPalette::WindowText);
    const Case cases[] = {
        {1, clRed, 0, true, 82, true, true},
        {-1, 0, clYellow, false, 30, true, false},
        {-2, clNavy, clMaroon, true, 47, false, false},
        {0, 0, 0, false, 47, true, true}, // the form's default, applied all the same
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Style);
        StoreProfile("P", [&](TProfileStd &p) {
            p.NowPlayingViewStyle = c.Style;
            p.ClockFontColor = c.Clock;
            p.HourFontColor = c.Hour;
            p.CutSilence = c.CutSilence;
            // CutSilence drives several settings to keep the table short. Where it is true the
            // toolbar is off and the zone buttons are on, and where it is false the reverse holds,
            // so both states of all three are met.
            p.ShowToolBar = !c.CutSilence;
            p.ToolbarZoneButtons = c.CutSilence;
            p.CurTrackColor = RGBToColor(10, 200, 30);
            p.PrevTrackColor = RGBToColor(200, 10, 30);
            p.CountersFont->Height = -23;
            // The blue part changes with the style: 6 for style 1, 4 for -1, 3 for -2 and 5 for 0.
            // A colour that stayed from the pass before would therefore be noticed.
            p.TabsColor = RGBToColor(1, 2, 3 + c.Style + 2);
            p.WindowFont->Height = c.CutSilence ? -11 : -12; // 8 and 9 points
            p.CurTrackFont->Height = -19;
            p.CurTrackFont->Color = RGBToColor(0, 0, 200);
            p.TabsActivePlaylistColor = c.CutSilence ? RGBToColor(250, 0, 0) : clNone;
        });
        Form->LoadProfile(Prf);
        Form->OnUpdateUI();
        // The bar and the label are looked up by object name, which gives null when the name does
        // not match, hence the assertion before they are used.
        auto *np = Form->findChild<QWidget *>(QStringLiteral("NPBar"));
        auto *last = Form->findChild<QWidget *>(QStringLiteral("lbLastPlayed"));
        ASSERT_TRUE(np && last);
        const int dpi = Form->logicalDpiX();
        EXPECT_EQ(np->height(), ScaleByDPI(c.BarHeight, dpi));
        EXPECT_EQ(np->isHidden(), !c.BarsShown);
        EXPECT_EQ(Form->EdToEnd->isHidden(), !c.LabelsShown);
        EXPECT_EQ(Form->lbThisHour->isHidden(), !c.LabelsShown);
        EXPECT_EQ(Form->Label10->isHidden(), !c.CutSilence);
        EXPECT_EQ(Form->Panel3->isHidden(), c.CutSilence);
        EXPECT_EQ(Form->mToolbar1->isChecked(), !c.CutSilence);
        EXPECT_EQ(Form->tbWz[0]->isHidden(), !c.CutSilence);
        EXPECT_EQ(Form->lbTimeDisplay->palette().color(QPalette::WindowText),
                  c.Clock ? TColorToQColor(c.Clock) : styleText);
        EXPECT_EQ(Form->lbThisHour->palette().color(QPalette::WindowText), TColorToQColor(c.Hour ? c.Hour : clTeal));
        EXPECT_EQ(np->palette().color(QPalette::Window), QColor(10, 200, 30));
        EXPECT_EQ(last->palette().color(QPalette::Window), QColor(200, 10, 30));
        // A negative font height is the size of the characters in pixels, so -23 has to arrive as
        // 23. The same goes for -19 in the track font.
        EXPECT_EQ(Form->EdToEnd->font().pixelSize(), 23);
        for (TrkSmartTabs *t : Form->TabStrips())
            EXPECT_EQ(t->palette().color(QPalette::Button), QColor(1, 2, 3 + c.Style + 2)) << t->objectName().toStdString();
        EXPECT_EQ(Form->TabStrips().size(), 6u);
        // The strips come out at 9 points in all cases, even where the window font has only 8,
        // while lbTracks follows the window font exactly. The pixel size is negated because
        // FontPoints expects a height in the negative form.
        for (TrkSmartTabs *t : Form->TabStrips())
            EXPECT_EQ(FontPoints(-t->font().pixelSize()), 9) << t->objectName().toStdString();
        EXPECT_EQ(np->font().pixelSize(), 19);
        EXPECT_EQ(np->palette().color(QPalette::WindowText), QColor(0, 0, 200));
        EXPECT_EQ(Form->lbTracks->font().pixelSize(), c.CutSilence ? 11 : 12);
        // The colour belongs to the active playlist tab, so tab 0 is made active first. With
        // clNone the handler returns an invalid QColor, meaning no special background.
        Form->rkSmartTabs1->SetActiveTab2(0);
        EXPECT_EQ(Form->rkSmartTabs1->OnGetTabBgColor(0), c.CutSilence ? QColor(250, 0, 0) : QColor());
    }
}

TEST_F(ProfileLoad, TheSchedulerTakesTheProfilesStateAndEvents)
{
    // Two profiles, each with its events file.
    const QString other = Dir + QStringLiteral("/Night.prf");
    // There is only one event list in the program, so the two files are made in turn: empty the
    // list, add one event, save it under the name that goes with the profile.
    for (const auto &[prf, task] : {std::pair{Prf, "morning news"}, std::pair{other, "night jingle"}}) {
        ClearAllEvents(false);
        auto e = std::make_unique<TSchedule>();
        e->TaskName = QLatin1String(task);
        ScheduleList().Add(std::move(e));
        TProfileStd p;
        ASSERT_TRUE(p.Save(prf, true));
        // ProfileScheduleFileName takes no argument and works from the current profile name.
        // Without this line both lists would be saved under one name.
        SetProfileFileName(prf);
        ASSERT_TRUE(SaveScheduleFile(ProfileScheduleFileName(), {}));
    }
    // Emptied before the loads, so an event found afterwards can only have come from a file.
    ClearAllEvents(false);
    struct Case
    {
        bool On, Suspended, Manual;
        TSchedulerOnState Expected;
    };
    // On gives checked, off gives unchecked, and on together with suspended gives the third,
    // grayed state.
    const Case cases[] = {{true, false, false, TSchedulerOnState::cbChecked},
                          {false, false, true, TSchedulerOnState::cbUnchecked},
                          {true, true, false, TSchedulerOnState::cbGrayed}};
    for (const Case &c : cases) {
        StoreProfile("P", [&](TProfileStd &p) {
            p.ScheduleState = c.On;
            p.SchedulerSuspended = c.Suspended;
            p.SchedulerManual = c.Manual;
        });
        Form->LoadProfile(Prf);
        EXPECT_EQ(SchedulerState().SchedulerOn(), c.Expected);
        EXPECT_EQ(SchedulerState().Manual(), c.Manual);
        // The count stays 1 through repeated loads, which shows that the events are replaced and
        // not added to those already there.
        ASSERT_EQ(ScheduleList().Count(), 1);
        EXPECT_EQ(ScheduleList().At(0)->TaskName, QStringLiteral("morning news"));
    }
    Form->LoadProfile(other);
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList().At(0)->TaskName, QStringLiteral("night jingle"));
    // The scheduler's state and the event list outlive the window, so both are reset for the tests
    // that follow.
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
    ClearAllEvents(false);
}

TEST_F(ProfileLoad, PanelSizesGoBothWays)
{
    // The window is made large enough for the three stored sizes, and 300 lies above the least
    // width of 246, so none of them should be adjusted by the load.
    StoreProfile("P", [](TProfileStd &p) {
        p.WorkZones = 3;
        p.Sz_Width = 300;
        p.WorkZone2Size = 260;
        p.WorkZone3Size = 180;
        p.FormLeft = 0;
        p.FormTop = 0;
        p.FormWidth = 1400;
        p.FormHeight = 900;
    });
    Form->show();
    Form->LoadProfile(Prf);
    // Lets pending resize and layout events arrive, since the widgets may not have their final
    // sizes before that.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Layout()->pnLeft->width(), 300);
    EXPECT_EQ(Form->Layout()->pnlZ2->width(), 260);
    EXPECT_EQ(Form->Layout()->pnlZ3->height(), 180);
    ASSERT_TRUE(Form->SaveProfile(Prf));
    // Read into a separate profile, so the check covers the file and not the values still in
    // memory.
    TProfileStd back;
    back.Read(Prf);
    EXPECT_EQ(back.Sz_Width, 300);
    EXPECT_EQ(back.WorkZone2Size, 260);
    EXPECT_EQ(back.WorkZone3Size, 180);
}

// A playlist view with a column layout (its widths only).
class TColumnsView : public TPlaylistHolderFr, public IPlaylistColumnsFrame
{
public:
    using TPlaylistHolderFr::TPlaylistHolderFr;
    // Replaces the target's columns and takes over nothing but the widths. The target is emptied
    // first, so source and target must be two different objects.
    static void Copy(const TMyColumns &AFrom, TMyColumns &ATo)
    {
        ATo.Clear();
        for (int i = 0; i < AFrom.Count(); ++i)
            ATo.Add()->Width = AFrom.GetItem(i)->Width;
    }
    // Saving copies from the view to the caller's columns, restoring copies from the caller into
    // the view.
    void SaveColumns(TMyColumns &AColumns) const override { Copy(Cols, AColumns); }
    void RestoreColumns(const TMyColumns &AColumns) override { Copy(AColumns, Cols); }
    TMyColumns Cols;
};

TEST_F(ProfileLoad, PlaylistViewsTakeAndGiveTheMasterColumns)
{
    // Registered before the load, because the load creates the frames for the pages and would
    // otherwise take the plain holder.
    RegisterZoneFrame(ttPlaylist, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) { return new TColumnsView(APage); });
    const std::unique_ptr<void, void (*)(void *)> unregister(this, [](void *) { RegisterZoneFrame(ttPlaylist, {}); });
    StoreProfile("PCP", [](TProfileStd &p) {
        p.Col_Master->Clear();
        p.Col_Master->Add()->Width = 123;
        p.Col_Master->Add()->Width = 45;
    });
    Form->LoadProfile(Prf);
    // Handed straight to the window procedure, so the message has been dealt with before the views
    // are looked at.
    Form->WndProc(WM_APP + 0xD1, 0, 0);
    // Gives null for a page whose frame is of another type, such as the cart wall in the middle,
    // so callers test the result first.
    auto view = [this](int i) { return dynamic_cast<TColumnsView *>(Form->PlaylistZone()->PageFrame(i)); };
    for (int i : {0, 2}) {
        ASSERT_TRUE(view(i)) << i;
        ASSERT_EQ(view(i)->Cols.Count(), 2);
        EXPECT_EQ(view(i)->Cols.GetItem(0)->Width, 123);
    }
    // Only the first view is changed, while the other still has 123. The saved master columns must
    // show 80 for the first column and keep 45 for the second.
    view(0)->Cols.GetItem(0)->Width = 80;
    ASSERT_TRUE(Form->SaveProfile(Prf));
    TProfileStd back;
    back.Read(Prf);
    ASSERT_EQ(back.Col_Master->Count(), 2);
    EXPECT_EQ(back.Col_Master->GetItem(0)->Width, 80);
    EXPECT_EQ(back.Col_Master->GetItem(1)->Width, 45);
}

} // namespace

namespace {

using namespace vc;

// The profile text without the keys AKeys (each with its lines, for fonts, lists and
// collections), as an older version that lacked them wrote it.
QByteArray WithoutKeys(const QByteArray &AText, const QStringList &AKeys)
{
    QByteArray out;
    // Zero while lines are copied. While a dropped key's value is being skipped, it is the number
    // of brackets still open.
    int skipDepth = 0;
    for (const QByteArray &line : AText.split('\n')) {
        const QByteArray t = line.trimmed();
        const bool opens = t.endsWith('<') || t.endsWith('(') || t.endsWith('{');
        // An empty value such as "<>" opens and closes on one line. It must not count as a closing
        // bracket, or the depth would fall too early when it appears inside a skipped block.
        const bool closes = (t.endsWith('>') && !t.endsWith("<>")) || (t.endsWith(')') && !t.endsWith("()")) ||
                            (t.endsWith('}') && !t.endsWith("{}"));
        if (skipDepth > 0) {
            // For a collection the line ending in "<" sets the depth to 1, an inner list raises it
            // to 2 and its end lowers it to 1, and "end>" brings it to 0. That last line is still
            // skipped, and copying resumes with the next one.
            skipDepth += (opens ? 1 : 0) - (closes ? 1 : 0);
            continue;
        }
        const QString key = QString::fromUtf8(t.left(t.indexOf(' ')));
        // Exactly two spaces of indent mark a key of the profile itself. Deeper lines belong to
        // items, which may use the same names and must stay.
        const bool drop = line.startsWith("  ") && !line.startsWith("   ") &&
                          std::any_of(AKeys.begin(), AKeys.end(), [&](const QString &k) {
                              // A font is written as several lines with a dot after the key, such
                              // as PlayedFont.Name. The dot is part of the comparison, so a longer
                              // key that merely begins with the same letters is kept.
                              return key == k || key.startsWith(k + QLatin1Char('.'));
                          });
        if (drop) {
            if (opens)
                skipDepth = 1;
            continue;
        }
        out += line + '\n';
    }
    // Splitting gives one piece more than there are line breaks, and the loop adds a break after
    // each kept piece. "a\nb" would end as "a\nb\n", so the last break is removed.
    out.chop(1);
    return out;
}

// Keys of every kind a profile holds, each with a value of profile A, one of profile B and a
// reader; none of them is rewritten by the load itself.
struct TKeyCase
{
    // The first word has to be the exact key, because the test of missing keys cuts it out at the
    // first space and removes that key from the file.
    const char *Name; // the key in the file, then its kind
    std::function<void(TProfileStd &)> SetA, SetB;
    // Turns the value into text, so that keys of all types can be compared in one loop.
    std::function<QString(const TProfileStd &)> Get;
};

// Puts the tabs into one string as caption and type, in their order, so a comparison notices a
// missing, added, moved or changed tab.
QString Tabs(const TPlaylistTabs &ATabs)
{
    QStringList l;
    for (int i = 0; i < ATabs.Count(); ++i)
        l << QStringLiteral("%1:%2").arg(ATabs.GetItem(i)->Caption).arg(ATabs.GetItem(i)->TabType);
    return l.join(QLatin1Char(','));
}

QString Types(const TFileTypesArray &ATypes)
{
    QStringList l;
    for (int i = 0; i < ATypes.Count(); ++i)
        l << ATypes.GetItem(i)->Name + QLatin1Char('/') + ATypes.GetItem(i)->Id;
    return l.join(QLatin1Char(','));
}

// The list is built on the first call and shared after that. Its order matters: the test of
// missing keys leaves out the rows with an odd index, so a row inserted in the middle changes the
// role of all rows after it.
const QList<TKeyCase> &KeyCases()
{
    static const QList<TKeyCase> cases = {
        {"CenterList (bool)", [](TProfileStd &p) { p.CenterList = false; }, [](TProfileStd &p) { p.CenterList = false; },
         [](const TProfileStd &p) { return QString::number(p.CenterList); }},
        {"NPTitleOnTop (bool)", [](TProfileStd &p) { p.NPTitleOnTop = true; },
         [](TProfileStd &p) { p.NPTitleOnTop = true; }, [](const TProfileStd &p) { return QString::number(p.NPTitleOnTop); }},
        {"CutSilence (bool of the base)", [](TProfileStd &p) { p.CutSilence = false; },
         [](TProfileStd &p) { p.CutSilence = false; }, [](const TProfileStd &p) { return QString::number(p.CutSilence); }},
        {"MuteLevel (int)", [](TProfileStd &p) { p.MuteLevel = -12; }, [](TProfileStd &p) { p.MuteLevel = -20; },
         [](const TProfileStd &p) { return QString::number(p.MuteLevel); }},
        {"JVol (int of the jingles)", [](TProfileStd &p) { p.JVol = 60; }, [](TProfileStd &p) { p.JVol = 70; },
         [](const TProfileStd &p) { return QString::number(p.JVol); }},
        {"PlayingBg (colour)", [](TProfileStd &p) { p.PlayingBg = RGBToColor(1, 2, 3); },
         [](TProfileStd &p) { p.PlayingBg = RGBToColor(4, 5, 6); }, [](const TProfileStd &p) { return QString::number(p.PlayingBg); }},
        {"SplitterColor (colour)", [](TProfileStd &p) { p.SplitterColor = clRed; },
         [](TProfileStd &p) { p.SplitterColor = clBlue; }, [](const TProfileStd &p) { return QString::number(p.SplitterColor); }},
        {"TitleFormat (text)", [](TProfileStd &p) { p.TitleFormat = QStringLiteral("%title"); },
         [](TProfileStd &p) { p.TitleFormat = QStringLiteral("%artist"); }, [](const TProfileStd &p) { return p.TitleFormat; }},
        {"QuickAccessFolders (list)", [](TProfileStd &p) { p.QuickAccessFolders = {QStringLiteral("/a"), QStringLiteral("/b")}; },
         [](TProfileStd &p) { p.QuickAccessFolders = {QStringLiteral("/c")}; },
         [](const TProfileStd &p) { return p.QuickAccessFolders.join(QLatin1Char('|')); }},
        {"NPPanelProp0 (float)", [](TProfileStd &p) { p.NPPanelProp0 = 0.25; }, [](TProfileStd &p) { p.NPPanelProp0 = 0.75; },
         [](const TProfileStd &p) { return QString::number(p.NPPanelProp0); }},
        {"PlayedFont (font)",
         [](TProfileStd &p) {
             // Profile A sets the name and the style, B only the name. The reader returns both, so
             // an italic style left over from A would be seen after loading B.
             p.PlayedFont->Name = QStringLiteral("DejaVu Serif");
             p.PlayedFont->Style = TFont::fsItalic;
         },
         [](TProfileStd &p) { p.PlayedFont->Name = QStringLiteral("DejaVu Sans Mono"); },
         [](const TProfileStd &p) { return p.PlayedFont->Name + QString::number(int(p.PlayedFont->Style)); }},
        {"PlaylistTabs (collection)",
         [](TProfileStd &p) {
             // A replaces the default tabs by three of its own, whereas B only renames the first
             // default tab. That needs at least one tab in a new profile.
             p.PlaylistTabs->Clear();
             for (const char *c : {"Morning", "Noon", "Night"}) {
                 TPlaylistTab *t = p.PlaylistTabs->Add();
                 t->Caption = QLatin1String(c);
                 t->TabType = ttPlaylist;
             }
         },
         [](TProfileStd &p) { p.PlaylistTabs->GetItem(0)->Caption = QStringLiteral("Live"); },
         [](const TProfileStd &p) { return Tabs(*p.PlaylistTabs); }},
        {"Zone2Tabs (collection)",
         [](TProfileStd &p) {
             TPlaylistTab *t = p.Zone2Tabs->Add();
             t->Caption = QStringLiteral("Carts");
             t->TabType = ttCartWall;
         },
         [](TProfileStd &p) { p.Zone2Tabs->Add()->Caption = QStringLiteral("Notes B"); },
         [](const TProfileStd &p) { return Tabs(*p.Zone2Tabs); }},
        {"FileTypes (collection)",
         [](TProfileStd &p) {
             // A removes the last type and renames the third, B changes the id of the fourth. This
             // relies on a new profile having at least four file types. Since the two touch
             // different entries, what remains of A is visible beside B's change.
             p.FileTypes->Delete(p.FileTypes->Count() - 1);
             p.FileTypes->GetItem(2)->Name = QStringLiteral("Adverts");
         },
         [](TProfileStd &p) { p.FileTypes->GetItem(3)->Id = QStringLiteral("ident"); },
         [](const TProfileStd &p) { return Types(*p.FileTypes); }},
        {"HotKeys (collection)", [](TProfileStd &p) { p.HotKeys->GetItem(0)->Value = 0x70; },
         [](TProfileStd &p) { p.HotKeys->GetItem(1)->Value = 0x71; },
         [](const TProfileStd &p) { return QString::number(p.HotKeys->GetItem(0)->Value) + QLatin1Char('/') +
                                           QString::number(p.HotKeys->GetItem(1)->Value); }},
    };
    return cases;
}

// Tests of the step from one loaded profile to another. StoreA first fills the window's profile
// with A's values. A test then loads something that gives only some keys or none, and compares
// every case with a newly made profile, so a value surviving from A is found. It also checks that
// the objects held by others are still the same ones and that the window can run and save
// afterwards.
class ProfileSwitch : public ProfileLoad
{
protected:
    // Profile A at Prf with every case's A value.
    void StoreA()
    {
        TProfileStd a;
        for (const TKeyCase &c : KeyCases())
            c.SetA(a);
        ASSERT_TRUE(a.Save(Prf, false));
        Form->LoadProfile(Prf);
        // The expected text comes from a new profile in which only this case's setter has run, so
        // it does not depend on the other cases. The check makes sure that A really is in place
        // before a test tries to replace it.
        for (const TKeyCase &c : KeyCases())
            ASSERT_EQ(c.Get(*Profile()), [&] { TProfileStd x; c.SetA(x); return c.Get(x); }()) << c.Name;
    }
    // Whoever holds the profile or one of its parts keeps a valid pointer across loads.
    struct THeld
    {
        // Plain addresses that own nothing. They are only compared, to show that a load fills the
        // existing objects and does not put new ones in their place.
        TProfileStd *Profile;
        TPlaylistTabs *Tabs, *Zone2;
        TFileTypesArray *Types;
        TFont *Font;
    };
    static THeld Held()
    {
        TProfileStd *p = ::Profile();
        // The second zone's tabs are taken from the work zone and not from the profile, because
        // the zone keeps a pointer of its own that has to stay right.
        return {p, p->PlaylistTabs, WorkZone(0).Tabs, p->FileTypes, p->MainFont};
    }
    void ExpectSameHolders(const THeld &ABefore)
    {
        const THeld now = Held();
        EXPECT_EQ(now.Profile, ABefore.Profile);
        EXPECT_EQ(now.Tabs, ABefore.Tabs);
        EXPECT_EQ(now.Zone2, ABefore.Zone2);
        // Beyond being unchanged, the zone's pointer must still lead to the tabs of the current
        // profile.
        EXPECT_EQ(now.Zone2, now.Profile->Zone2Tabs);
        EXPECT_EQ(now.Types, ABefore.Types);
        EXPECT_EQ(now.Font, ABefore.Font);
    }
    // The window, its frames and the automatic save run on the new profile.
    void RunWindowAfterSwitch(const QString &ASaveAs)
    {
        Form->OnUpdateUI();
        MarkProfileChanged();
        ASSERT_TRUE(Form->ProfileSaver().IsActive());
        // A timer event with the timer's own id, sent directly, makes the automatic save run at
        // once instead of after its waiting time.
        QTimerEvent tick(Form->ProfileSaver().Timer().timerId());
        QCoreApplication::sendEvent(&Form->ProfileSaver().Timer(), &tick);
        EXPECT_FALSE(Form->ProfileSaver().IsActive());
        // A save on request follows the automatic one. Reading the file back shows that the tabs
        // and file types were written as they stand in memory.
        ASSERT_TRUE(Form->SaveProfile(ASaveAs));
        TProfileStd back;
        back.Read(ASaveAs);
        EXPECT_EQ(Tabs(*back.PlaylistTabs), Tabs(*Profile()->PlaylistTabs));
        EXPECT_EQ(Types(*back.FileTypes), Types(*Profile()->FileTypes));
    }
};

TEST_F(ProfileSwitch, AMissingProfileStartsFromEveryDefault)
{
    // A goes in first, since defaults found after the load would prove little if the profile had
    // held them all along.
    StoreA();
    const THeld held = Held();
    const QString missing = Dir + QStringLiteral("/Missing.prf");
    Form->LoadProfile(missing);
    TProfileStd fresh;
    for (const TKeyCase &c : KeyCases())
        EXPECT_EQ(c.Get(*Profile()), c.Get(fresh)) << c.Name;
    // Every key, not only those of the table: the profile writes as a new one does.
    TProfileStd asLoaded;
    // The keys are copied into a plain profile object, so that the two texts are written from the
    // same kind of component and differ only where a value does.
    asLoaded.AssignKeys(*Profile());
    EXPECT_EQ(ComponentToText(&asLoaded), ComponentToText(&fresh));
    ExpectSameHolders(held);
    RunWindowAfterSwitch(missing);
}

TEST_F(ProfileSwitch, KeysAFileLacksTakeTheirDefaults)
{
    StoreA();
    const THeld held = Held();
    // Profile B as written by a version that knew only every other key of the table.
    const QString b = Dir + QStringLiteral("/B.prf");
    {
        TProfileStd p;
        QStringList lacking;
        // B's value is set for all rows, then the keys with an odd index are cut from the text.
        // MuteLevel has index 3, so neither A's -12 nor B's -20 may appear but the default. JVol
        // has index 4 and has to become 70.
        for (int i = 0; i < KeyCases().size(); ++i) {
            KeyCases()[i].SetB(p);
            if (i % 2)
                lacking << QString::fromLatin1(KeyCases()[i].Name).section(QLatin1Char(' '), 0, 0);
        }
        const QByteArray text = WithoutKeys(ComponentToText(&p), lacking);
        // Makes sure that the keys are really gone, both as a single line and in the dotted form
        // of fonts. Otherwise the test would not be about missing keys.
        for (const QString &k : lacking)
            ASSERT_FALSE(text.contains("  " + k.toUtf8() + " ") || text.contains("  " + k.toUtf8() + ".")) << k.toStdString();
        ASSERT_TRUE(vctest::writeFile(b, text));
    }
    Form->LoadProfile(b);
    for (int i = 0; i < KeyCases().size(); ++i) {
        const TKeyCase &c = KeyCases()[i];
        // Begins with the defaults and gets B's value only for the rows the file still has.
        TProfileStd expected;
        if (i % 2 == 0)
            c.SetB(expected);
        EXPECT_EQ(c.Get(*Profile()), c.Get(expected)) << c.Name;
    }
    EXPECT_EQ(ProfileFileName(), b);
    ExpectSameHolders(held);
    RunWindowAfterSwitch(b);
}

TEST_F(ProfileSwitch, WithoutAFileNameTheNameStaysAndTheFlatStyleApplies)
{
    // A "Flat" style with a window colour of its own.
    {
        TVcStyle flat(UsrDir());
        // An unusual colour, so finding it in the profile later shows that the style file was
        // read.
        flat.WindowColor = RGBToColor(9, 8, 7);
        ASSERT_TRUE(flat.Save(QStringLiteral("Flat")));
    }
    StoreA();
    const THeld held = Held();
    Form->LoadProfile(QString());
    // Only the name stays that of A. The values are the defaults with the style on top, and the
    // save below writes them over A's file.
    EXPECT_EQ(ProfileFileName(), Prf);
    EXPECT_EQ(Profile()->CurrentStyleName, QStringLiteral("Flat"));
    EXPECT_EQ(Profile()->WindowColor, RGBToColor(9, 8, 7));
    const TProfileStd fresh;
    for (const TKeyCase &c : KeyCases())
        EXPECT_EQ(c.Get(*Profile()), c.Get(fresh)) << c.Name;
    ExpectSameHolders(held);
    RunWindowAfterSwitch(Prf);
    // The style was stored in the user folder, where other tests would find it too.
    QFile::remove(TVcStyle::GetFN(UsrDir(), QStringLiteral("Flat")));
}

} // namespace
