// The main window's layout rules: the work-zone splitter keeps the playlist area, the
// minimum size follows the left panel, the stored window place on given screens, the left
// panel fitted to the window, the now-playing row's proportions and the View items a user
// without ucMoveUI ticks without effect.
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/playout/vc_uac.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_layout.h"

#include <QAction>
#include <QToolButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include "core/datafolder.h"
#include "core/systemini.h"
#include "core/settingsstartup.h"
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using namespace vc;

// Checks the main window's layout in two ways. The LayoutRules tests call free functions with
// fixed inputs, so their results depend on no open window, while the LayoutWindow tests drive a
// real window: they trigger its menu actions and compare the widgets with what Profile() or
// SystemIni() then holds. Those settings and the message list Boxes are shared between a test's
// steps, so the order of steps matters. Permission checks need LoginWith before the trigger, and
// tests that ask isVisible show the form first.
TEST(LayoutRules, TheWorkZoneColumnLeavesThePlaylistAreaItsMinimum)
{
    // A 1000-pixel right area whose playlist area is 310 wide, splitter 3 wide.
    const int splitter = 3;
    // The column starts at 687, which leaves the playlist area exactly 310. A move of +5 gives 692
    // and leaves 305, still allowed; +10 gives 697 and leaves 300, refused. The limit therefore
    // lies between those two widths, and moves to the left only widen the playlist area.
    const int column = 1000 - 310 - splitter;
    struct Case
    {
        int Delta;
        bool Allowed;
    };
    const Case cases[] = {{+20, false}, {+10, false}, {+5, true}, {0, true}, {-50, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Delta);
        EXPECT_EQ(CanMoveWorkZoneSplitter(1000, column, column + c.Delta, splitter), c.Allowed);
    }
}

TEST(LayoutRules, MinimumSizeFollowsTheLeftPanel)
{
    EXPECT_EQ(MainWindowMinimumSize(true), QSize(795, 570));
    EXPECT_EQ(MainWindowMinimumSize(false), QSize(453, 370));
    // The sizes are stated for 96 dpi, the scale the two calls above get without a second
    // argument. At 192 dpi both sides double: 795 to 1590 and 570 to 1140.
    EXPECT_EQ(MainWindowMinimumSize(true, 192), QSize(1590, 1140));
}

// Two negative coordinates together mean "centre", whatever their values; a single negative one is
// a real place, as on a screen to the left. A left edge too close to the desktop's right end, or
// beyond it, is replaced by the work area's left, and the top is kept.
TEST(LayoutRules, RestoredWindowPositionOnGivenScreens)
{
    struct Case
    {
        const char *Name;
        QSize Window;
        int Left, Top;
        QRect WorkArea;
        int DesktopWidth;
        QPoint Expected;
    };
    // Centring is half the spare room plus the work area's origin: (1920 - 800) / 2 = 560 and
    // (1040 - 600) / 2 = 220, or 40 + (1000 - 600) / 2 = 240 below the panel. For the 2000-pixel
    // window the spare room is negative, so the corner is used and the title bar stays reachable.
    // With a desktop 1920 wide, 1900 stays and 1905 does not, so the cut-off lies 15 to 20 pixels
    // before the edge.
    const Case cases[] = {
        {"stored place", {800, 600}, 100, 50, {0, 0, 1920, 1040}, 1920, {100, 50}},
        {"-1/-1 centres on the work area", {800, 600}, -1, -1, {0, 0, 1920, 1040}, 1920, {560, 220}},
        {"centred on a work area below a top panel", {800, 600}, -1, -1, {0, 40, 1920, 1000}, 1920, {560, 240}},
        {"a window larger than the work area goes to its corner", {2000, 1200}, -5, -5, {0, 0, 1280, 1000}, 1280, {0, 0}},
        {"only one negative keeps the place", {800, 600}, -30, 10, {0, 0, 1920, 1040}, 1920, {-30, 10}},
        {"left edge past the desktop goes to the work area's left", {800, 600}, 1905, 10, {0, 0, 1920, 1040}, 1920, {0, 10}},
        {"just inside the limit stays", {800, 600}, 1900, 10, {0, 0, 1920, 1040}, 1920, {1900, 10}},
        {"second screen's work area", {800, 600}, 5000, 20, {1920, 0, 1280, 1024}, 3200, {1920, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RestoredWindowPosition(c.Window, c.Left, c.Top, c.WorkArea, c.DesktopWidth), c.Expected);
    }
}

// The arguments are the width needed, the width available and the panel's present width. An excess
// of 100 takes 342 to 242; an excess of 300 would leave 42, so the floor of 200 applies. Without
// an excess the panel is not widened, and a panel already at 200 stays there.
TEST(LayoutRules, LeftPanelNarrowsByTheExcessButNotBelow200)
{
    EXPECT_EQ(FitLeftPanelWidth(1100, 1000, 342), 242);
    EXPECT_EQ(FitLeftPanelWidth(1300, 1000, 342), 200);
    EXPECT_EQ(FitLeftPanelWidth(900, 1000, 342), 342);
    EXPECT_EQ(FitLeftPanelWidth(1100, 1000, 200), 200);
}

TEST(LayoutRules, NowPlayingBarsKeepTheirFractionOfTheRow)
{
    // The middle part gets what the two fractions leave: 1000 - 300 - 250 = 450.
    const TNowPlayingWidths w = NowPlayingWidths(1000, 0.3, 0.25);
    EXPECT_EQ(w.LastTrack, 300);
    EXPECT_EQ(w.NextTrack, 250);
    EXPECT_EQ(w.NowPlaying, 450);
    // A moved splitter stores fractions; a wider row keeps them.
    const auto [p0, p1] = NowPlayingProportions(1000, 200, 300);
    // The stored fractions are 200/1000 = 0.2 and 300/1000 = 0.3, so a row of 2000 gives 400 and
    // 600.
    const TNowPlayingWidths wide = NowPlayingWidths(2000, p0, p1);
    EXPECT_EQ(wide.LastTrack, 400);
    EXPECT_EQ(wide.NextTrack, 600);
    // A row of width 0, as before the first layout, must not divide by zero; the result equals 5
    // divided by 1.
    EXPECT_EQ(NowPlayingProportions(0, 5, 5).first, 5.0);
}

// Each row lists the complete result for one style and dpi. The 22 passed in comes back as the
// intro font height except for style 1, which gives 28, or 56 at 192 dpi.
TEST(LayoutRules, TopPanelStylesAsATable)
{
    struct Case
    {
        int Style, Dpi;
        bool Shown, HideIntro, Labels;
        int BarHeight, BarTop, CaptionTop, Logo, ClockTop, Remaining, IntroFont, PanelHeight;
        bool FromCounters;
    };
    // The two style 1 rows show the scaling: lengths double from 96 to 192 dpi, for example 82 to
    // 164 and 125 to 250, but the -1 in PanelHeight stays -1. It is a marker and not a length, so
    // it must not be scaled.
    const Case cases[] = {
        {-2, 96, false, true, true, 47, 17, -1, 73, 3, -1, 22, -1, false},
        {-1, 96, true, true, false, 30, 5, -1, 73, 4, -1, 22, 46, false},
        {0, 96, true, false, true, 47, 17, -1, 73, 3, -1, 22, -1, true},
        {1, 96, true, false, true, 82, 25, 4, 125, 3, 1, 28, -1, true},
        {1, 192, true, false, true, 164, 50, 8, 250, 6, 2, 56, -1, true},
        {7, 96, true, false, true, 47, 17, -1, 73, 3, -1, 22, -1, false}, // unknown: common steps only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Style << " at " << c.Dpi);
        const TTopPanelStyle s = TopPanelStyle(c.Style, 22, c.Dpi);
        EXPECT_EQ(s.PanelShown, c.Shown);
        EXPECT_EQ(s.HideIntro, c.HideIntro);
        EXPECT_EQ(s.LabelsShown, c.Labels);
        EXPECT_EQ(s.BarHeight, c.BarHeight);
        EXPECT_EQ(s.BarTop, c.BarTop);
        EXPECT_EQ(s.CaptionTop, c.CaptionTop);
        EXPECT_EQ(s.LogoWidth, c.Logo);
        EXPECT_EQ(s.ClockTop, c.ClockTop);
        EXPECT_EQ(s.RemainingOffset, c.Remaining);
        EXPECT_EQ(s.IntroFontHeight, c.IntroFont);
        EXPECT_EQ(s.PanelHeight, c.PanelHeight);
        EXPECT_EQ(s.SizeFromCounters, c.FromCounters);
    }
    // Large: the clock in the upper, the hour in the lower half of an 82-pixel bar.
    EXPECT_EQ(LargeClockTops(82, 20, 96), std::make_pair(82 / 4 + 3 - 10, 3 * 82 / 4 - 10 - 3));
}

// Adds nothing to the base fixture, which supplies Form, Boxes, Dir and LoginWith. The separate
// name gives these tests their own suite.
class LayoutWindow : public mainwindowtest::UserWindowTest
{
};

// Two triggers bring the item back to where it began, so the test relies on the left panel being
// on at the start. The expected size uses the form's own dpi, because the test may run on a scaled
// display.
TEST_F(LayoutWindow, TheLeftPanelSetsTheMinimumSize)
{
    ASSERT_TRUE(Form->ShowLeftPanel);
    Form->ShowLeftPanel->trigger(); // off
    EXPECT_EQ(Form->minimumSize(), MainWindowMinimumSize(false, Form->logicalDpiX()));
    EXPECT_FALSE(Profile()->ShowLeftTab);
    Form->ShowLeftPanel->trigger(); // on
    EXPECT_EQ(Form->minimumSize(), MainWindowMinimumSize(true, Form->logicalDpiX()));
    EXPECT_TRUE(Profile()->ShowLeftTab);
}

// A checkable action changes its tick before its handler runs, so a refusal comes too late to stop
// the tick. Tick and setting then differ until the next permitted trigger.
TEST_F(LayoutWindow, ARefusedViewItemKeepsItsTickButNotTheSetting)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    const bool shown = Profile()->ShowStatusBar;
    // setChecked does not emit triggered, so this only lines the tick up with the profile and runs
    // no handler.
    Form->Statusbar2->setChecked(shown);
    Form->Statusbar2->trigger();
    EXPECT_EQ(Form->Statusbar2->isChecked(), !shown);
    EXPECT_EQ(Profile()->ShowStatusBar, shown);
    EXPECT_EQ(Boxes.size(), 1);

    LoginWith(UACNewUserPerms);
    // The refused trigger left the tick at !shown; this one turns it back to shown, and the
    // permitted handler leaves the setting equal to it.
    Form->Statusbar2->trigger();
    EXPECT_EQ(Profile()->ShowStatusBar, Form->Statusbar2->isChecked());
}

TEST_F(LayoutWindow, TheToolBarFollowsItsItemOnlyWithMoveUI)
{
    ASSERT_TRUE(Form->mToolbar1 && Form->Panel3);
    Form->mToolbar1->setChecked(true);
    Profile()->ShowToolBar = true;
    Form->Panel3->setVisible(true);

    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    Form->mToolbar1->trigger();
    EXPECT_FALSE(Form->mToolbar1->isChecked()); // the tick moves, nothing else
    EXPECT_TRUE(Profile()->ShowToolBar);
    // isHidden reads the widget's own flag. isVisible would be false here in any case, since this
    // test never shows the window.
    EXPECT_FALSE(Form->Panel3->isHidden());
    EXPECT_EQ(Boxes.size(), 1);

    LoginWith(UACNewUserPerms);
    // The refused trigger above left the tick off. Without setting it again the next trigger would
    // switch the tool bar on instead of off.
    Form->mToolbar1->setChecked(true);
    Form->mToolbar1->trigger();
    EXPECT_FALSE(Profile()->ShowToolBar);
    EXPECT_TRUE(Form->Panel3->isHidden());
    Form->mToolbar1->trigger();
    EXPECT_TRUE(Profile()->ShowToolBar);
    EXPECT_FALSE(Form->Panel3->isHidden());

    // The zone buttons group and the icon size from the profile.
    Form->Zonebuttons1->setChecked(true);
    Form->Zonebuttons1->trigger();
    EXPECT_FALSE(Profile()->ToolbarZoneButtons);
    EXPECT_TRUE(Form->tbWz[0]->isHidden());
    EXPECT_TRUE(Form->tbWzAdd->isHidden());
    Profile()->IconScalePercent = 200;
    Form->ApplyToolbarIconSize();
    // Both expected sizes belong to a scale of 200 percent and are given for 96 dpi, so they are
    // scaled to the form's dpi before comparing.
    EXPECT_EQ(Form->Panel3->height(), ScaleByDPI(52, Form->logicalDpiX()));
    EXPECT_EQ(Form->tbWz[1]->iconSize().width(), ScaleByDPI(32, Form->logicalDpiX()));
}

TEST_F(LayoutWindow, TheUserItemNamesTheLoggedInUser)
{
    ASSERT_TRUE(Form->User2);
    LoginWith(UACNewUserPerms);
    EXPECT_EQ(Form->User2->text(), QStringLiteral("User [op]"));
    // The user list is emptied so that the second login can only match the new entry. There is no
    // logout in between: the login itself must renew the menu text.
    UAC::Users()->Clear();
    TUACUser *u = UAC::Users()->Add();
    u->Username = QStringLiteral("night shift");
    u->Password = QStringLiteral("x");
    ASSERT_TRUE(UAC::Login(QStringLiteral("night shift"), QStringLiteral("x")));
    EXPECT_EQ(Form->User2->text(), QStringLiteral("User [night shift]"));
}

TEST_F(LayoutWindow, WorkZonesShowTheirColumns)
{
    TMainLayout *lay = Form->Layout();
    ASSERT_TRUE(lay);
    // isVisible is true only when all parents are shown too, so the column checks below need the
    // window on screen.
    Form->show();
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        // The menu items count from 0 and the setting from 1, so n = 1 triggers miWz[0] and stores
        // 1.
        Form->miWz[n - 1]->trigger();
        EXPECT_EQ(Profile()->WorkZones, n);
        EXPECT_EQ(lay->pnlZ2->isVisible(), n >= 2);
        EXPECT_EQ(lay->pnlZ3->isVisible(), n == 3);
    }
    // The zones the zone commands act on are the window's strips.
    EXPECT_EQ(WorkZone(0).TabCtrl, lay->rkSmartTabs3);
    EXPECT_EQ(WorkZone(1).TabCtrl, lay->rkSmartTabs4);
    // Index 3 is the left panel's strip, not another column of the work zone; its four tabs have
    // the indexes 0 to 3 that later tests use.
    EXPECT_EQ(WorkZone(3).TabCtrl, lay->rkSmartTabs2);
    EXPECT_EQ(lay->rkSmartTabs2->TabCount(), 4);
}

// The path is passed in and may be changed. It is emptied when the file cannot be opened, but kept
// when the file opens and does not decode, and then the optional second argument receives the
// reason.
TEST(LayoutRules, TheLogoFallsBackToTheBuiltInPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("station.png"));
    mainwindowtest::WritePicture(png, QSize(40, 20), Qt::red);
    QString path = png;
    EXPECT_EQ(LoadLogoPicture(path).size(), QSize(40, 20));
    EXPECT_EQ(path, png);
    // A file that cannot be opened: the built-in logo and the path forgotten.
    path = dir.filePath(QStringLiteral("gone.png"));
    EXPECT_EQ(LoadLogoPicture(path).size(), BuiltInLogo().size());
    EXPECT_TRUE(path.isEmpty());
    // A file that is no picture keeps its path and says why.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing writes out the buffered text, so the loader reads the full content and not an empty
    // file.
    f.close();
    path = text;
    QString err;
    EXPECT_EQ(LoadLogoPicture(path, &err).size(), BuiltInLogo().size());
    EXPECT_FALSE(err.isEmpty());
}

TEST(LayoutRules, TheChosenLogoIsCopiedIntoTheDataFolder)
{
    QTemporaryDir src, data;
    const QString png = src.filePath(QStringLiteral("station.png"));
    mainwindowtest::WritePicture(png, QSize(10, 10), Qt::blue);
    QString copy, err;
    ASSERT_TRUE(CopyLogoToDataFolder(png, data.path(), copy, err)) << err.toStdString();
    // The copy has a fixed name, whatever the source was called, so station.png becomes logo.png.
    EXPECT_EQ(copy, data.filePath(QStringLiteral("logo.png")));
    EXPECT_EQ(QImage(copy).size(), QSize(10, 10));
    // The copy chosen again stays.
    ASSERT_TRUE(CopyLogoToDataFolder(copy, data.path(), copy, err));
    // Source and target were the same file in that call. Removing the target before copying would
    // have destroyed the only picture, so its size is read again.
    EXPECT_EQ(QImage(copy).size(), QSize(10, 10));
    EXPECT_FALSE(CopyLogoToDataFolder(src.filePath(QStringLiteral("none.png")), data.path(), copy, err));
}

// The same fallback through the window: LoadLogo must write the emptied path back to the profile
// as well as put the built-in picture on the label.
TEST_F(LayoutWindow, AnUnreadableLogoClearsTheCustomPath)
{
    Profile()->CustomLogoPath = UsrDir() + QStringLiteral("missing-logo.png");
    Form->LoadLogo();
    EXPECT_TRUE(Profile()->CustomLogoPath.isEmpty());
    ASSERT_TRUE(Form->imgLogo);
    EXPECT_EQ(Form->imgLogo->pixmap().size(), BuiltInLogo().size());
}

TEST_F(LayoutWindow, ScreenReaderModeAsksOnlyWhenSwitchingOn)
{
    TSystemIni *sys = SystemIni();
    sys->ScreenReaderMode = false;
    int answer = IDNO;
    // The presenter captures answer by reference, so setting the variable later changes the reply
    // without installing a new one. It also records the text of each box for the comparisons
    // below.
    vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        Boxes << T;
        return answer;
    });
    // Answering no gives one box, the question, and changes nothing. Yes gives the question and
    // then the restart notice. Switching off gives the notice alone.
    Form->ScreenReaderMode1Click();
    EXPECT_FALSE(sys->ScreenReaderMode);
    EXPECT_EQ(Boxes, QStringList{ScreenReaderQuestion()});
    Boxes.clear();
    answer = IDYES;
    Form->ScreenReaderMode1Click();
    EXPECT_TRUE(sys->ScreenReaderMode);
    EXPECT_EQ(Boxes, (QStringList{ScreenReaderQuestion(),
                                  QStringLiteral("Screen reader mode enabled. Please restart Vellacast.")}));
    Boxes.clear();
    Form->ScreenReaderMode1Click();
    EXPECT_FALSE(sys->ScreenReaderMode);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Screen reader mode disabled. Please restart Vellacast.")});
}

TEST_F(LayoutWindow, FullScreenFromAMaximisedWindowComesBackMaximised)
{
    Form->showMaximized();
    ASSERT_TRUE(Form->isMaximized());
    Form->Fullscreen1->trigger();
    EXPECT_TRUE(Form->isFullScreen());
    EXPECT_TRUE(Profile()->FormFullScreen);
    // A negative stored width marks a window that was maximised, so leaving full screen can tell
    // which state to return to.
    EXPECT_LT(Profile()->FormWidth, 0);
    Form->Fullscreen1->trigger();
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_TRUE(Form->isMaximized());
    EXPECT_FALSE(Profile()->FormFullScreen);

    Form->showNormal();
    // The size is above the 795 by 570 minimum for 96 dpi, so at that scale the minimum does not
    // enlarge it and the geometry can be compared exactly after going in and out of full screen.
    Form->setGeometry(40, 50, 900, 640);
    Form->Fullscreen1->trigger();
    Form->Fullscreen1->trigger();
    EXPECT_EQ(Form->geometry(), QRect(40, 50, 900, 640));
}

TEST_F(LayoutWindow, EveryTabStripTakesTheTabSize)
{
    Profile()->TabSize = 33;
    Form->ApplyTabSize();
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->minimumHeight(), 33);
    EXPECT_EQ(Form->Layout()->rkSmartTabs5->minimumHeight(), 33);
    // This strip belongs to the form itself and the two above to its layout object, so
    // ApplyTabSize has to reach both owners.
    EXPECT_EQ(Form->rkSmartTabs1->minimumHeight(), 33);
}

// The first item is tried with the panel hidden, so it has to show the panel, tick ShowLeftPanel
// and select tab 2. The second finds the panel open and only has to change to tab 3.
TEST_F(LayoutWindow, TheLeftPanelsViewItemsShowTheirTab)
{
    Form->show();
    Form->ShowLeftPanel->trigger(); // hidden
    ASSERT_FALSE(Form->Layout()->pnLeft->isVisible());
    Form->findChild<QAction *>(QStringLiteral("Schedule1"))->trigger();
    EXPECT_TRUE(Form->Layout()->pnLeft->isVisible());
    EXPECT_TRUE(Form->ShowLeftPanel->isChecked());
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->ActiveTab(), 2);
    Form->findChild<QAction *>(QStringLiteral("FX1"))->trigger();
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->ActiveTab(), 3);
}

TEST_F(LayoutWindow, TheLeftPanelsTabComesBackWithItsProfile)
{
    Form->show();
    TrkSmartTabs *strip = Form->Layout()->rkSmartTabs2;
    const QString fn = Dir + QStringLiteral("/Left.prf");
    // Each fixed tab as the strip's user chose it, and an index the strip no longer has.
    for (const int tab : {1, 2, 3, 0}) {
        SCOPED_TRACE(tab);
        strip->SetActiveTab(tab);
        ASSERT_TRUE(Form->SaveProfile(fn));
        // Moves to a different tab before loading, so that a load which did nothing would fail:
        // tab 0 is left for 2, the others for 0.
        strip->SetActiveTab(tab == 0 ? 2 : 0);
        Form->LoadProfile(fn);
        EXPECT_EQ(strip->ActiveTab(), tab);
        EXPECT_EQ(Profile()->LeftTabIdx, tab);
        EXPECT_TRUE(Form->Layout()->PageControl1->isVisible());
    }
    strip->SetActiveTab(2);
    // The strip's tabs run from 0 to 3, so 9 names none of them. After the save and load the strip
    // must still be on tab 2, chosen just before.
    Profile()->LeftTabIdx = 9;
    ASSERT_TRUE(Form->SaveProfile(fn));
    Form->LoadProfile(fn);
    EXPECT_EQ(strip->ActiveTab(), 2);
}

TEST_F(LayoutWindow, SplittersAreFlatInTheProfilesColour)
{
    Profile()->SplitterColor = 0x0000FF; // red in the stored byte order
    Form->UpdateInterfaceFromProfile(false);
    for (QSplitter *s : Form->findChildren<QSplitter *>()) {
        SCOPED_TRACE(s->objectName().toStdString());
        EXPECT_EQ(s->handleWidth(), 3);
        // The colour is on the handles only, never a sheet over the panels inside.
        EXPECT_TRUE(s->styleSheet().isEmpty());
        // Starts at 1 because QSplitter keeps handle 0 hidden; handle i lies before widget i.
        for (int i = 1; i < s->count(); ++i) {
            EXPECT_EQ(s->handle(i)->palette().color(QPalette::Window), QColor(Qt::red));
            // Without the automatic fill the palette's colour would be set but a plain widget
            // would not paint it as its background.
            EXPECT_TRUE(s->handle(i)->autoFillBackground());
        }
    }
}

} // namespace
