// The cart wall over a main playback of a sine on the manual clock: the carts play into the
// same decoding mixer, so the main playlist's level and each cart's sound are read off the
// rendered output at their own frequencies.
#include "controls/supagecontrol.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "playback/tests/playout_fixture.h"
#include "player/panels/fr_cartmachine.h"
#include "player/panels/fr_playlistedit.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/overlay_manager.h"
#include "player/panels/sucartpanel.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_nowplaying.h"
#include "player/reports/vc_mainlog.h"
#include "core/playerini.h"
#include "player/scheduler/vc_scheduler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using vc::TCartButton;
using vc::TCartButtonState;
using vc::TCartMachineFr;
using vc::TCartPanel;

// Three separate frequencies let Level pick out the main playlist and two different carts from one
// mixed output.
constexpr double MainFreq = 500.0;
constexpr double CartFreq = 1500.0;
constexpr double CartFreq2 = 2500.0;
// Level divides by this amplitude, so a tone measured at 0.3 reads as 100 and one at 0.09 as 30.
constexpr double Amp = 0.3;

// Keeps just the report text, in call order, and drops the type and the other arguments, so tests
// can compare whole lists of lines.
struct TReports : vc::IPlayReportService
{
    QStringList Lines;
    void WriteReport(const QString &AText, vc::TReportType, const QString &, const TPlaylistEntry *, int32_t) override
    {
        Lines << AText;
    }
};

// SetUp hands pointers to this fixture's members, and lambdas capturing it, to process-wide
// services. TearDown must withdraw each of them, or the next test would reach into a destroyed
// fixture.
class CartWall : public vctest::PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        vc::SetMainLogService(&Log);
        vc::SetPlayReportService(&Reports);
        SetProfile(&Prof);
        // The tests' waiting times are built on these fades, in milliseconds. Reading a cart 200
        // ms after its second click lands inside the 400 ms fade, and 600 ms lands after it.
        // Changing a value here means checking the Play calls too.
        Prof.CPFadeIn = 0;
        Prof.CPFadeOut = 400;
        Prof.CPPlaylistFadeOut = 100;
        Prof.CPPlaylistFadeIn = 300;
        // Differs from the 50 and 30 that the ducking test sets on its items, so a cart that
        // ignored its own level would show up there.
        Prof.CPPlaylistVol = 25;
        // Carts start at once by default; the start delay test sets its own value.
        Prof.CPDelayStart = 0;
        // The lambda reads Pb at each call instead of capturing the pointer, so it gives whatever
        // playback the fixture holds at that moment.
        vc::CartServices().MainPlayback = [this] { return Pb.get(); };
        vc::CartServices().OutputMixer = [] { return 0u; };
        vc::OverlayServices().MainPlayback = [this] { return Pb.get(); };
        Manager = std::make_unique<vc::TOverlayManager>(Settings, &Pages, nullptr);
        // Sixty seconds outlast the longest test, so the main tone does not end by itself while a
        // level is being compared.
        Add(Track(QStringLiteral("main.wav"), 60, MainFreq));
        Start();
        // Renders half a second before the test body starts, so the tenth of a second that Level
        // looks at is already filled with the main tone.
        Run(vctest::Rate / 2);
    }
    void TearDown() override
    {
        // The order mirrors SetUp: frames and panels go first, while the manager, the services and
        // the profile they were created under still exist. The base fixture, which owns the
        // playback, comes last.
        Frames_.clear();
        Panels.clear();
        Manager.reset();
        vc::OverlayServices() = {};
        vc::CartServices() = {};
        // Set by the tests that run command carts, not by SetUp; clearing it here keeps one test's
        // hook out of the next.
        vc::SchedulerHost().ExecCmd = nullptr;
        SetProfile(nullptr);
        vc::SetPlayReportService(nullptr);
        vc::SetMainLogService(nullptr);
        PlayoutFixture::TearDown();
    }
    // The returned pointer is owned by Panels and stays valid until TearDown. Adding more panels
    // may move the owning pointers inside the vector, but not the panels themselves.
    TCartPanel *Panel(int ACols, int ARows)
    {
        Panels.push_back(std::make_unique<TCartPanel>());
        TCartPanel *p = Panels.back().get();
        p->resize(400, 300);
        p->SetSize(ACols, ARows);
        // Events of every panel made here land in the one States list with the cell index alone,
        // so a test with two panels cannot tell from it which panel an event came from.
        p->OnCellStateChange = [this](TCartPanel *, int AIdx, TCartButtonState S) { States << qMakePair(AIdx, S); };
        return p;
    }
    // Gives a whole cart machine frame instead of a bare panel; its grid is reached through CP.
    // Init runs before the grid is sized. State changes are not recorded in States for these
    // panels.
    TCartMachineFr *Frame(int ACols, int ARows)
    {
        Frames_.push_back(std::make_unique<TCartMachineFr>(Settings));
        TCartMachineFr *f = Frames_.back().get();
        f->resize(400, 300);
        f->Init();
        f->CP->SetSize(ACols, ARows);
        return f;
    }
    void SetCart(TCartPanel *APanel, int AIdx, const QString &AFile, const QString &ATitle)
    {
        vc::TCartItem2 *it = APanel->Items()->GetItem(AIdx);
        it->SetFN(AFile);
        it->SetTitle(ATitle);
        // A nominal length, whatever the file really holds. It does not cut the sound: the ducking
        // test plays a ten-second cart beyond 1000 ms and still finds the playlist lowered.
        it->SetLen(1000);
    }
    // Pulls AMs of audio; every button ticks after each 10 ms.
    void Play(int AMs)
    {
        // Whole steps of 10 ms; a remainder would be dropped, so 155 would play 150. Callers pass
        // multiples of ten.
        for (int i = 0; i < AMs / 10; ++i) {
            // The audio is rendered first, then the volume slider and the buttons are stepped, so
            // each tick sees the engines as they are after that chunk. Time here is rendered
            // audio, not wall time, which keeps the results repeatable.
            Run(vctest::Chunk);
            Pb->VolSliderStream()->DoAdvanceSlider();
            // This list is process-wide, so panels from Panel and panels inside frames are both
            // ticked without the test naming them.
            for (TCartPanel *p : vc::CartPanels())
                for (int b = 0; b < p->ButtonCount(); ++b)
                    p->Button(b)->TimerTick();
        }
    }
    // Percentage of Amp, measured from a tenth of a second before the end of the output. A reading
    // thus reflects the last 100 ms and not an instant: after a change, play at least the fade
    // time plus 100 ms before expecting the final level.
    double Level(double AFreq) const { return ToneAmplitude(AFreq, int64_t(Out.size()) - vctest::Rate / 10) / Amp * 100; }
    double MainLevel() const { return Level(MainFreq); }

    playouttest::TKeptMainLog Log;
    TReports Reports;
    TProfileStd Prof;
    TSuPageControl2 Pages;
    // Settings and Pages are declared ahead of the manager and the frames that are built with
    // them, so they are also destroyed after them.
    const vc::TModuleSettings Settings;
    std::unique_ptr<vc::TOverlayManager> Manager;
    std::vector<std::unique_ptr<TCartPanel>> Panels;
    std::vector<std::unique_ptr<TCartMachineFr>> Frames_;
    // Pairs of cell index and new state, oldest first, from panels made by Panel.
    QList<QPair<int, TCartButtonState>> States;
};

TEST_F(CartWall, AClickPlaysTheCartAndItsEndReturnsTheButton)
{
    TCartPanel *p = Panel(3, 3);
    SetCart(p, 0, Track(QStringLiteral("c.wav"), 1, CartFreq), QStringLiteral("C"));
    TCartButton *b = p->Button(0);
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsNormal);
    b->Click();
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsActive);
    ASSERT_FALSE(States.isEmpty());
    EXPECT_EQ(States.last(), qMakePair(0, TCartButtonState::cbsActive));
    Play(500);
    EXPECT_NEAR(Level(CartFreq), 100, 5);
    // Brings the total to 1300 ms, 300 past the end of the one-second file, so the measured window
    // lies wholly after the cart. The button's state, its player and the global player list must
    // all have been released by then.
    Play(800);
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(b->Player(), nullptr);
    EXPECT_TRUE(vc::CartPlayers().empty());
    EXPECT_NEAR(Level(CartFreq), 0, 2);
}

TEST_F(CartWall, ASecondClickFadesOutAndAClickDuringTheFadeStartsAnew)
{
    TCartPanel *p = Panel(3, 3);
    SetCart(p, 0, Track(QStringLiteral("c.wav"), 5, CartFreq), QStringLiteral("C"));
    TCartButton *b = p->Button(0);
    b->Click();
    Play(300);
    EXPECT_NEAR(Level(CartFreq), 100, 5);
    b->Click();
    // The button returns to normal at the click itself, although its engine goes on sounding for
    // the length of the fade.
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsNormal);
    Play(200);
    // The window covers 100 to 200 ms of a 400 ms fade. The limits are wide because the test wants
    // proof of a gradual fade, not a particular curve.
    const double half = Level(CartFreq);
    EXPECT_GT(half, 5);
    EXPECT_LT(half, 90) << "fading over CPFadeOut";
    b->Click(); // during the fade
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsActive);
    Play(300);
    EXPECT_NEAR(Level(CartFreq), 100, 5);
    b->Click();
    // With a 400 ms fade, the last 100 ms of these 600 start 100 ms after the fade is over.
    Play(600);
    EXPECT_NEAR(Level(CartFreq), 0, 2) << "silent after the fade";
}

TEST_F(CartWall, ShiftClickRestartsFromCueInWithoutAStateEvent)
{
    TCartPanel *p = Panel(3, 3);
    SetCart(p, 0, Track(QStringLiteral("c.wav"), 5, CartFreq), QStringLiteral("C"));
    TCartButton *b = p->Button(0);
    b->Click();
    Play(1000);
    // Stops the test here if there is no engine, since the following lines dereference the
    // pointer.
    ASSERT_NE(b->Player(), nullptr);
    EXPECT_GT(b->Player()->GetPlaybackPos(), 800);
    // Counted just before the restart, so the comparison below shows that a restart adds no state
    // event, not even a repeated active one.
    const qsizetype events = States.size();
    b->Click(true);
    // Read without rendering anything in between, so a small position can come only from the
    // restart and not from a new second of play.
    EXPECT_LT(b->Player()->GetPlaybackPos(), 100);
    EXPECT_EQ(States.size(), events);
    EXPECT_EQ(b->GetState(), TCartButtonState::cbsActive);
}

TEST_F(CartWall, FadeMarksFollowTheFormulaAndLoopsGetNone)
{
    // The first two rows fit Len - CueOut + Fade: 5000 - 5000 + 400 gives 400, and 5000 - 4000 +
    // 400 gives 1400. The third has a cue-out shorter than the fade and expects that cue-out, 300,
    // for both results. A fade of 0 expects no mark and no duration.
    struct Case
    {
        int Fade, Len, CueOut, At, Dur;
    } cases[] = {{400, 5000, 5000, 400, 400}, {400, 5000, 4000, 1400, 400}, {400, 5000, 300, 300, 300},
                 {0, 5000, 5000, 0, 0}};
    for (const Case &c : cases) {
        const auto [at, dur] = vc::CartFadeOutMarks(c.Fade, c.Len, c.CueOut);
        EXPECT_EQ(at, c.At) << c.Fade << " " << c.Len << " " << c.CueOut;
        EXPECT_EQ(dur, c.Dur) << c.Fade << " " << c.Len << " " << c.CueOut;
    }
    TCartPanel *p = Panel(3, 3);
    SetCart(p, 0, Track(QStringLiteral("c.wav"), 2, CartFreq), QStringLiteral("C"));
    SetCart(p, 1, Track(QStringLiteral("l.wav"), 2, CartFreq2), QStringLiteral("L"));
    // Set before the click, because the marks are read right after the start.
    p->Items()->GetItem(1)->SetLoop(true);
    p->Button(0)->Click();
    p->Button(1)->Click();
    // Equals CPFadeOut, as in the first row of the table, whereas the looping cart next to it must
    // have no mark, or it would fade at the end of a pass.
    EXPECT_EQ(p->Button(0)->Player()->GetTimeMark(TTimeMarkType::tmFadeOut), 400);
    EXPECT_EQ(p->Button(1)->Player()->GetTimeMark(TTimeMarkType::tmFadeOut), 0);
    Play(4500); // past two ends
    EXPECT_EQ(p->Button(1)->GetState(), TCartButtonState::cbsActive) << "a loop plays on";
    EXPECT_NEAR(Level(CartFreq2), 100, 5);
    EXPECT_EQ(p->Button(0)->GetState(), TCartButtonState::cbsNormal);
    // Having no fade mark must not stop a click from fading the loop: 600 ms later the 400 ms fade
    // is over.
    p->Button(1)->Click();
    Play(600);
    EXPECT_NEAR(Level(CartFreq2), 0, 2) << "a loop clicked again fades out and ends";
}

TEST_F(CartWall, TheStartDelayOnlyWhileTheMainPlaybackPlays)
{
    Prof.CPDelayStart = 250;
    TCartPanel *p = Panel(3, 3);
    SetCart(p, 0, Track(QStringLiteral("c.wav"), 2, CartFreq), QStringLiteral("C"));
    p->Button(0)->Click();
    EXPECT_EQ(p->Button(0)->Player()->StartDelay(), 250);
    // Switches the cart off again, so that the next click on this button is a fresh start and not
    // a stop.
    p->Button(0)->Click();
    Pb->Stop(0);
    Play(100);
    p->Button(0)->Click();
    // The profile still says 250 here; the main playback being stopped is what brings the delay
    // down to 0.
    EXPECT_EQ(p->Button(0)->Player()->StartDelay(), 0);
}

TEST_F(CartWall, StopAllOneAtATimeAndTheGainReachFadingEngines)
{
    TCartPanel *a = Panel(3, 3);
    TCartPanel *other = Panel(3, 3);
    const QString f = Track(QStringLiteral("c.wav"), 5, CartFreq);
    for (int i = 0; i < 3; ++i)
        SetCart(a, i, f, QStringLiteral("C"));
    // The file name holds a command instead of a path. The mixed case is deliberate data: the file
    // test further down uses the same word in lower case.
    SetCart(a, 3, QStringLiteral("StopAll"), QStringLiteral("Stop"));
    SetCart(other, 0, f, QStringLiteral("O"));
    a->Button(0)->Click();
    a->Button(1)->Click();
    other->Button(0)->Click();
    a->Button(3)->Click();
    EXPECT_EQ(a->Button(0)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(a->Button(1)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(other->Button(0)->GetState(), TCartButtonState::cbsActive) << "other panels play on";
    // At most ten ticks, enough for the stop button to fall back, yet short of the 400 ms fade of
    // the two carts it stopped.
    Play(100);
    EXPECT_EQ(a->Button(3)->GetState(), TCartButtonState::cbsNormal) << "stopall itself lasts one tick";

    a->SetOneAtATime(true);
    a->Button(0)->Click();
    // With one at a time set, starting the second cart turns the first one off, but it fades out
    // instead of being cut.
    a->Button(1)->Click();
    EXPECT_EQ(a->Button(0)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(a->Button(1)->GetState(), TCartButtonState::cbsActive);
    ASSERT_NE(a->Button(0)->Player(), nullptr) << "the fading engine stays with its button";
    // Reaches three kinds of engine at once: one fading, one active, and one in another panel. A
    // gain applied to active buttons alone would miss the first.
    vc::SetCartPlayersGain(-6);
    EXPECT_EQ(a->Button(0)->Player()->Preamp()->Gain(), -6);
    EXPECT_EQ(a->Button(1)->Player()->Preamp()->Gain(), -6);
    EXPECT_EQ(other->Button(0)->Player()->Preamp()->Gain(), -6);
}

TEST_F(CartWall, GridKeysResizesAndLayout)
{
    TCartPanel *p = Panel(20, 20);
    ASSERT_EQ(p->ButtonCount(), 400);
    // Keys run 1 to 9, then 0, then A to Z, which makes 36. Index 9 is "0", index 10 is "A" and
    // index 35 is "Z"; from 36 on, a cell has no key.
    EXPECT_EQ(p->Button(0)->KeyText(), QStringLiteral("1"));
    EXPECT_EQ(p->Button(9)->KeyText(), QStringLiteral("0"));
    EXPECT_EQ(p->Button(10)->KeyText(), QStringLiteral("A"));
    EXPECT_EQ(p->Button(35)->KeyText(), QStringLiteral("Z"));
    EXPECT_EQ(p->Button(36)->KeyText(), QString());
    EXPECT_EQ(p->Button(399)->KeyText(), QString());

    TCartPanel *g = Panel(3, 3);
    for (int i = 0; i < 9; ++i)
        g->Items()->GetItem(i)->SetTitle(QString::number(i));
    // Items keep their column and row, not their index. With four columns, item 3 at row 1, column
    // 0 moves to 1 * 4 + 0 = 4, and the new fourth column is left empty at 3, 7 and 11.
    g->ResizeGrid(4, 3);
    const QStringList grown = {"0", "1", "2", "", "3", "4", "5", "", "6", "7", "8", ""};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(g->Items()->GetItem(i)->GetTitle(), grown[i]) << i;
    g->SetSize(4, 4);
    for (int i = 0; i < 16; ++i)
        g->Items()->GetItem(i)->SetTitle(QString::number(i));
    // Shrinking keeps the upper left corner. Items 4 and 5, the first two of the second row,
    // become 2 and 3; everything outside the corner is dropped.
    g->ResizeGrid(2, 2);
    ASSERT_EQ(g->Items()->Count(), 4);
    const QStringList shrunk = {"0", "1", "4", "5"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g->Items()->GetItem(i)->GetTitle(), shrunk[i]) << i;
    EXPECT_EQ(g->Button(2)->NameText(), QStringLiteral("4")) << "the buttons show their items";

    // 1-pixel gaps; the last column and row take the remainder.
    EXPECT_EQ(vc::CartCellRect(0, 100, 50, 3, 2), QRect(0, 0, 32, 24));
    // Across 100 pixels, three columns have two gaps: 98 / 3 gives 32, so columns start at 0, 33
    // and 66 and the last is 34 wide. Down 50 pixels, one gap leaves 49 / 2 = 24, so the second
    // row starts at 25 and is 25 high.
    EXPECT_EQ(vc::CartCellRect(1, 100, 50, 3, 2), QRect(33, 0, 32, 24));
    EXPECT_EQ(vc::CartCellRect(2, 100, 50, 3, 2), QRect(66, 0, 34, 24));
    EXPECT_EQ(vc::CartCellRect(5, 100, 50, 3, 2), QRect(66, 25, 34, 25));
    // The reverse mapping, from a point to a cell: (99, 49) is the last pixel inside. An x of 100
    // is already outside a width of 100 and gives -1.
    EXPECT_EQ(vc::CartCellAt(99, 49, 100, 50, 3, 2), 5);
    EXPECT_EQ(vc::CartCellAt(34, 10, 100, 50, 3, 2), 1);
    EXPECT_EQ(vc::CartCellAt(100, 10, 100, 50, 3, 2), -1);
}

TEST_F(CartWall, ASwapAcrossPanelsStopsBothAndExchangesTheItems)
{
    TCartPanel *a = Panel(3, 3);
    TCartPanel *b = Panel(3, 3);
    SetCart(a, 0, Track(QStringLiteral("a.wav"), 5, CartFreq), QStringLiteral("A"));
    SetCart(b, 4, Track(QStringLiteral("b.wav"), 5, CartFreq2), QStringLiteral("B"));
    // A value besides file and title, set on one side, to show that the swap carries the item's
    // other settings along.
    a->Items()->GetItem(0)->SetVolume(70);
    a->Button(0)->Click();
    b->Button(4)->Click();
    // Both carts are playing at this moment. Their states are checked before any tick, so the swap
    // itself has to stop them.
    b->Button(4)->SwapWith(a->Button(0));
    EXPECT_EQ(a->Button(0)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(b->Button(4)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(a->Items()->GetItem(0)->GetTitle(), QStringLiteral("B"));
    EXPECT_EQ(b->Items()->GetItem(4)->GetTitle(), QStringLiteral("A"));
    EXPECT_EQ(b->Items()->GetItem(4)->GetVolume(), 70);
    EXPECT_EQ(a->Button(0)->NameText(), QStringLiteral("B"));
}

TEST_F(CartWall, CartsDuckTheMainPlaylistToTheLowestLevelAndGiveItBack)
{
    TCartMachineFr *f = Frame(3, 3);
    SetCart(f->CP, 0, Track(QStringLiteral("a.wav"), 10, CartFreq), QStringLiteral("A"));
    SetCart(f->CP, 1, Track(QStringLiteral("b.wav"), 10, CartFreq2), QStringLiteral("B"));
    for (int i : {0, 1}) {
        f->CP->Items()->GetItem(i)->OverridePlaylistVol = true;
        // Cart 0 asks for 50 and cart 1 for 30, so the lowest level changes when the second one
        // starts and again when it stops.
        f->CP->Items()->GetItem(i)->PlaylistVol = i == 0 ? 50 : 30;
    }
    EXPECT_NEAR(MainLevel(), 100, 3);
    f->CP->Button(0)->Click();
    // Covers the 100 ms playlist fade-out and leaves the measured window well behind it.
    Play(300);
    EXPECT_NEAR(MainLevel(), 50, 3);
    f->CP->Button(1)->Click();
    Play(300);
    EXPECT_NEAR(MainLevel(), 30, 3);
    // Cart 0 still plays, so the playlist must climb back to its 50 and not to full level.
    f->CP->Button(1)->Click();
    Play(150);
    // Halfway through the 300 ms rise from 30 to 50. On an even ramp the window from 50 to 150 ms
    // spans roughly 33 to 40, inside the limits of 32 and 48.
    const double mid = MainLevel();
    EXPECT_GT(mid, 32) << "rising over CPPlaylistFadeIn";
    EXPECT_LT(mid, 48);
    Play(300);
    EXPECT_NEAR(MainLevel(), 50, 3);
    // A playing cart emptied through its item gives the level back too.
    f->CP->Items()->GetItem(0)->SetFN(QString());
    EXPECT_EQ(f->CP->Button(0)->GetState(), TCartButtonState::cbsDisabled);
    Play(500);
    EXPECT_NEAR(MainLevel(), 100, 3);
    EXPECT_EQ(Manager->Items().size(), 0u);
    // One line for each start, in order; stopping or emptying a cart adds none. The first path is
    // built from the folder because that item's file name has just been cleared.
    EXPECT_EQ(Reports.Lines, QStringList({QStringLiteral("[Cart] A (%1)").arg(Dir.filePath(QStringLiteral("a.wav"))),
                                          QStringLiteral("[Cart] B (%1)").arg(f->CP->Items()->GetItem(1)->GetFN())}));
}

TEST_F(CartWall, ACommandCartRunsTheCommandAndAFailingCartLogsWithoutDucking)
{
    QStringList commands;
    // Records the command together with its index argument, so the expected text "next -1" checks
    // both values.
    vc::SchedulerHost().ExecCmd = [&](const QString &c, int32_t idx) {
        commands << QStringLiteral("%1 %2").arg(c).arg(idx);
        return TScheduleCmdRes();
    };
    TCartMachineFr *f = Frame(3, 3);
    SetCart(f->CP, 0, QStringLiteral("next"), QStringLiteral("Next"));
    f->CP->Button(0)->Click();
    EXPECT_EQ(commands, QStringList{QStringLiteral("next -1")});
    // A command cart creates no engine; its button goes back to normal through the ticks that
    // follow.
    EXPECT_EQ(f->CP->Button(0)->Player(), nullptr);
    Play(100);
    EXPECT_EQ(f->CP->Button(0)->GetState(), TCartButtonState::cbsNormal);
    EXPECT_EQ(Reports.Lines, QStringList{QStringLiteral("[Cart] Next (next)")});

    // Installed just before the failing click, so its count concerns that click alone.
    paneltest::BoxRecorder boxes;
    SetCart(f->CP, 1, Dir.filePath(QStringLiteral("missing.wav")), QStringLiteral("Gone"));
    f->CP->Button(1)->Click();
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.value(0).startsWith(QStringLiteral("Error: Unable to play! Error code =  ")))
        << boxes.Texts.value(0).toStdString();
    EXPECT_TRUE(f->CP->Button(1)->ErrorShown());
    // The failed cart must leave no overlay behind, otherwise the main playlist would stay lowered
    // with nothing to raise it again.
    EXPECT_EQ(Manager->Items().size(), 0u);
    Play(300);
    EXPECT_NEAR(MainLevel(), 100, 3);
    // The cart that could not play is reported too: one line from the command and one from the
    // missing file.
    EXPECT_EQ(Reports.Lines.size(), 2);
    EXPECT_EQ(f->CP->Button(1)->GetState(), TCartButtonState::cbsNormal);
}

// The cart's line goes through the program's main log into the day's play report.
TEST_F(CartWall, TheCartLineReachesTheDaysPlayReport)
{
    playouttest::EnsureSettingsModule();
    TPlayerIni *ini = PlayerIni();
    // The player settings are shared by the whole process. The old values are captured before they
    // are changed and are put back even if an ASSERT leaves the test early.
    const auto restore = qScopeGuard([ini, make = ini->MakeReport, folder = ini->sReportFolder] {
        ini->MakeReport = make;
        ini->sReportFolder = folder;
    });
    ini->MakeReport = true;
    ini->sReportFolder = Dir.filePath(QStringLiteral("Report"));
    Prof.ForceClock24h = true;
    auto log = std::make_unique<TMainLog>();
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 15, 0));
    // A fixed clock makes both the day's file name, 2026-03-07.csv, and the 09:15:00 in each line
    // predictable.
    log->SetClock([at] { return at; });
    vc::SetPlayReportService(log.get());
    TCartMachineFr *f = Frame(3, 3);
    const QString fn = Track(QStringLiteral("jingle one.wav"), 1, CartFreq);
    SetCart(f->CP, 0, fn, QStringLiteral("Jingle \"One\""));
    f->CP->Button(0)->Click();
    SetCart(f->CP, 1, QStringLiteral("next"), QStringLiteral("Next"));
    vc::SchedulerHost().ExecCmd = [](const QString &, int32_t) { return TScheduleCmdRes(); };
    f->CP->Button(1)->Click();
    // The service must stop pointing at the log before the log is destroyed on the next line.
    vc::SetPlayReportService(&Reports);
    log.reset(); // the writer finishes its lines

    QProcess py;
    // An independent CSV reader checks the encoding, the semicolons and the quoting, since the
    // title itself contains quotes. For each row it prints the first four fields, the number of
    // fields, and whether the fifth contains FILENAME.
    py.start(paneltest::Python(),
             {QStringLiteral("-c"),
              QStringLiteral("import csv,sys\n"
                             "for r in csv.reader(open(sys.argv[1],encoding='utf-16',newline=''),delimiter=';'):\n"
                             "  print('|'.join(r[:4])+'|'+str(len(r))+'|'+str('FILENAME' in (r[4] if len(r)>4 else '')))"),
              Dir.filePath(QStringLiteral("Report/2026-03-07.csv"))});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')),
              QStringList({QStringLiteral("09:15:00||[Cart] Jingle \"One\" (%1)|%1|5|True").arg(fn),
                           QStringLiteral("09:15:00||[Cart] Next (next)|next|5|True")}));
}

TEST_F(CartWall, DroppedFilesAskOnceAndFillFromTheCell)
{
    TCartMachineFr *f = Frame(3, 3);
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("drop")));
    for (const char *n : {"a.wav", "b.wav", "c.wav"})
        Track(QStringLiteral("drop/") + QLatin1String(n), 1, CartFreq);
    vc::TCartItem2 *seven = f->CP->Items()->GetItem(7);
    // Colour and volume are given to the still empty cell first, to show that a dropped file
    // replaces the file, title and length but leaves these alone.
    seven->SetColor(0x123456);
    seven->SetVolume(40);
    {
        // The inner scope ends this recorder, which answers no, before the one that answers yes is
        // created.
        paneltest::BoxRecorder no(IDNO);
        f->CartPanelDropFiles(f->CP, 7, {Dir.filePath(QStringLiteral("drop"))});
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Cart wall: Add multiple files?")});
        EXPECT_TRUE(seven->GetFN().isEmpty());
    }
    paneltest::BoxRecorder yes(IDYES);
    // The dropped folder stands for the files in it. Filling starts at the target cell: a.wav goes
    // to cell 7 and b.wav to cell 8, the last of the nine.
    f->CartPanelDropFiles(f->CP, 7, {Dir.filePath(QStringLiteral("drop"))});
    EXPECT_EQ(yes.Texts.size(), 1);
    EXPECT_EQ(seven->GetFN(), Dir.filePath(QStringLiteral("drop/a.wav")));
    EXPECT_EQ(seven->GetTitle(), QStringLiteral("a"));
    // Comes from the one-second file itself, hence the tolerance.
    EXPECT_NEAR(seven->GetLen(), 1000, 20);
    EXPECT_EQ(seven->GetColor(), TColor(0x123456));
    EXPECT_EQ(seven->GetVolume(), 40);
    EXPECT_EQ(f->CP->Items()->GetItem(8)->GetFN(), Dir.filePath(QStringLiteral("drop/b.wav")));
    // One file: no question.
    f->CartPanelDropFiles(f->CP, 0, {Dir.filePath(QStringLiteral("drop/c.wav"))});
    EXPECT_EQ(yes.Texts.size(), 1);
    EXPECT_EQ(f->CP->Items()->GetItem(0)->GetTitle(), QStringLiteral("c"));
    // The playlist's rows come the same way.
    QMimeData rows;
    rows.setData(QLatin1String(vc::MimePlaylistRows), vc::EncodeDropNames({Dir.filePath(QStringLiteral("drop/b.wav"))}));
    // Asks whether the data is acceptable, as a real drag would, before the drop is made on cell
    // 4.
    ASSERT_TRUE(f->CartPanelDragOver(&rows));
    f->CartPanelDragDrop(&rows, 4);
    EXPECT_EQ(f->CP->Items()->GetItem(4)->GetTitle(), QStringLiteral("b"));
}

TEST_F(CartWall, CartWallFilesRoundTripAndAFileWithoutACartSetIsRefused)
{
    TCartPanel *p = Panel(4, 2);
    SetCart(p, 0, QStringLiteral("/x/one.wav"), QStringLiteral("One & Two"));
    p->Items()->GetItem(0)->SetColor(0x00AABBCC);
    p->Items()->GetItem(0)->SetLoop(true);
    p->Items()->GetItem(0)->OverridePlaylistVol = true;
    p->Items()->GetItem(0)->PlaylistVol = 40;
    // The last cell of the 4 by 2 grid, so a save or load that stops early would be noticed.
    SetCart(p, 7, QStringLiteral("stopall"), QStringLiteral("Stop"));
    const QString file = Dir.filePath(QStringLiteral("wall.cart"));
    ASSERT_TRUE(vc::SaveCartWall(file, *p));

    TCartPanel *q = Panel(3, 3);
    // Size and base differ from the saved panel on purpose: loading must take over the 4 by 2 grid
    // but leave the hot key base at 3.
    q->SetHotKeyBase(3);
    QString err;
    ASSERT_TRUE(vc::LoadCartWall(file, *q, &err)) << err.toStdString();
    EXPECT_EQ(q->ColCount(), 4);
    EXPECT_EQ(q->RowCount(), 2);
    EXPECT_EQ(q->HotKeyBase(), 3);
    const vc::TCartItem2 *one = q->Items()->GetItem(0);
    EXPECT_EQ(one->GetFN(), QStringLiteral("/x/one.wav"));
    EXPECT_EQ(one->GetTitle(), QStringLiteral("One & Two"));
    EXPECT_EQ(one->GetColor(), TColor(0x00AABBCC));
    EXPECT_TRUE(one->GetLoop());
    EXPECT_TRUE(one->OverridePlaylistVol);
    EXPECT_EQ(one->PlaylistVol, 40);
    EXPECT_EQ(q->Items()->GetItem(7)->GetFN(), QStringLiteral("stopall"));
    EXPECT_EQ(q->Button(0)->GetState(), TCartButtonState::cbsNormal);
    // A cell without a file is disabled after loading, while its filled neighbour is ready to
    // play.
    EXPECT_EQ(q->Button(1)->GetState(), TCartButtonState::cbsDisabled);

    // A profile without a cart set.
    TProfile plain;
    // Makes a readable profile that merely has no cart set, which separates this refusal from the
    // missing file tried below.
    plain.CartPanelSet->Clear();
    const QString none = Dir.filePath(QStringLiteral("none.cart"));
    ASSERT_TRUE(plain.Save(none, false));
    EXPECT_FALSE(vc::LoadCartWall(none, *q, &err));
    EXPECT_FALSE(err.isEmpty());
    // The failed load must not have resized or emptied the panel, so the values of the earlier
    // successful load are still expected.
    EXPECT_EQ(q->ColCount(), 4) << "the panel is unchanged";
    EXPECT_EQ(q->Items()->GetItem(0)->GetFN(), QStringLiteral("/x/one.wav"));
    EXPECT_FALSE(vc::LoadCartWall(Dir.filePath(QStringLiteral("missing.cart")), *q, &err));
    EXPECT_EQ(q->Items()->GetItem(7)->GetFN(), QStringLiteral("stopall"));
}

// ---- hot keys, without sound -------------------------------------------------------------

class CartHotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hot key state is process-wide, so it is reset on both sides of each test; a modifier
        // stamp left over could otherwise route the first key of the next one.
        vc::ResetCartHotKeys();
        vc::SetCartCapsLockHeld(false);
        // The clock reads Now when it is called, so a test moves time by adding to Now and never
        // has to wait.
        vc::SetCartHotKeyClock([this] { return Now; });
    }
    void TearDown() override
    {
        Panels.clear();
        vc::SetCartHotKeyClock({});
        vc::SetCartCapsLockHeld(false);
        vc::ResetCartHotKeys();
    }
    // A panel with base ABase whose buttons report their clicks as "<base>:<index>".
    TCartPanel *Panel(int ABase)
    {
        Panels.push_back(std::make_unique<TCartPanel>());
        TCartPanel *p = Panels.back().get();
        p->SetSize(4, 4);
        // Twelve of the sixteen cells get a file, which covers keys 1 to 0 as well as A and B.
        for (int i = 0; i < 12; ++i)
            p->Items()->GetItem(i)->SetFN(QStringLiteral("/x/%1.wav").arg(i));
        p->SetHotKeyBase(ABase);
        // Skips the actual start, so clicks can be counted without audio or existing files.
        p->OnPlay = [](TCartButton *, QString &, bool &ASkip) { ASkip = true; };
        p->OnCellClick = [this, ABase](TCartPanel *, int AIdx, Qt::MouseButton) {
            Clicks << QStringLiteral("%1:%2").arg(ABase).arg(AIdx);
        };
        return p;
    }
    // One key: its virtual-key code and the modifiers held; returns the key as it comes back.
    int Key(int AKey, Qt::KeyboardModifiers AShift = Qt::NoModifier)
    {
        int k = AKey;
        // The key is passed by reference: it comes back as 0 when the cart wall has swallowed it
        // and unchanged when the window should handle it.
        vc::ProcessCartHotKeys(k, AShift);
        return k;
    }
    int64_t Now = 100000;
    QStringList Clicks;
    std::vector<std::unique_ptr<TCartPanel>> Panels;
};

TEST_F(CartHotKeys, ATappedModifierRoutesTheNextKeyFor700Ms)
{
    Panel(1); // Ctrl
    Panel(3); // Shift
    // The rows are one continuous run: modifier stamps carry over from row to row, so reordering
    // or removing a row changes the ones after it. A wait of 699 ms after Ctrl still routes '5' to
    // index 4 of base 1, while 700 ms does not.
    struct Step
    {
        int Key;
        Qt::KeyboardModifiers Shift;
        int64_t Wait;
        int Back;         // the key as it comes back
        const char *Click; // the click it made, "" none
    } steps[] = {
        {17, Qt::ControlModifier, 0, 17, ""}, // Ctrl tapped
        {'5', Qt::NoModifier, 699, 0, "1:4"}, // within 700 ms
        {17, Qt::ControlModifier, 0, 17, ""},
        {'5', Qt::NoModifier, 700, '5', ""},  // too late: the window's own
        {17, Qt::ControlModifier, 0, 17, ""},
        {'X', Qt::NoModifier, 10, 0, ""},     // swallowed though no button has it
        {'5', Qt::ControlModifier, 10, '5', ""}, // Ctrl still held: no route
        {17, Qt::ControlModifier, 0, 17, ""},
        {16, Qt::ShiftModifier, 100, 16, ""}, // Shift tapped after Ctrl
        {'A', Qt::NoModifier, 100, 0, "3:10"}, // Shift wins
        {16, Qt::ShiftModifier, 700, 16, ""},
        {'B', Qt::ShiftModifier, 0, 'B', ""},  // a capital letter clears the Shift stamp
        {'B', Qt::NoModifier, 10, 'B', ""},
        {'/', Qt::NoModifier, 0, '/', ""},
    };
    for (const Step &s : steps) {
        // The wait passes before the key is sent, so each row's Wait is the gap since the previous
        // key.
        Now += s.Wait;
        Clicks.clear();
        EXPECT_EQ(Key(s.Key, s.Shift), s.Back) << s.Key << " after " << s.Wait;
        EXPECT_EQ(Clicks.join(QLatin1Char(',')), QLatin1String(s.Click)) << s.Key << " after " << s.Wait;
    }
}

TEST_F(CartHotKeys, CapsLockHeldRoutesEveryKeyAlsoWithShift)
{
    Panel(4);
    EXPECT_EQ(Key('A'), 'A');
    vc::SetCartCapsLockHeld(true);
    // Unlike a tapped modifier, the held Caps Lock routes although Shift is down: 'A' is index 10,
    // giving "4:10".
    EXPECT_EQ(Key('A', Qt::ShiftModifier), 0);
    EXPECT_EQ(Clicks, QStringList{QStringLiteral("4:10")});
    EXPECT_EQ(Key(0x70 /* F1 */), 0) << "every key is swallowed";
    EXPECT_EQ(Clicks.size(), 1);
    vc::SetCartCapsLockHeld(false);
    EXPECT_EQ(Key('A'), 'A');
}

TEST_F(CartHotKeys, ABaseTakenByAnotherPanelIsTakenAway)
{
    TCartPanel *a = Panel(1);
    TCartPanel *b = Panel(0);
    // Two panels never share a base here: the latest claim wins, and the former owner drops to 0.
    b->SetHotKeyBase(1);
    EXPECT_EQ(a->HotKeyBase(), 0);
    EXPECT_EQ(vc::FindCartPanelByHotKeyBase(1), b);
    // Destroys the second panel, the current owner of base 1. The first one does not get the base
    // back.
    Panels.erase(Panels.begin() + 1);
    EXPECT_EQ(vc::FindCartPanelByHotKeyBase(1), nullptr) << "a destroyed panel frees its base";
}

} // namespace

// ---- the log view's column chooser ----------------------------------------------------------

namespace {

// Ticks AChecks in the chooser that opens next (a modal dialog) and presses OK.
void AnswerChooser(const QList<bool> &AChecks, QStringList &ARows)
{
    // Must be called before the chooser is opened: the zero timer fires inside the dialog's own
    // event loop, while the caller is blocked. ARows is held by reference and has to live until
    // then; the ticks are copied.
    QTimer::singleShot(0, [AChecks, &ARows] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("TReportColumnsFrm"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select scheduler columns"));
        auto *list = d->findChild<QListWidget *>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            ARows << list->item(i)->text();
            // Rows beyond the end of AChecks count as unticked, because value() returns false for
            // them.
            list->item(i)->setCheckState(AChecks.value(i) ? Qt::Checked : Qt::Unchecked);
        }
        d->accept();
    });
}

TEST(ReportColumns, RowsInIndexOrderAndAllUntickedHidesAll)
{
    QStandardItemModel m(0, 3);
    m.setHorizontalHeaderLabels({QStringLiteral("Time"), QString(), QStringLiteral("Title")});
    QTreeView tree;
    tree.setModel(&m);
    // Moves by visual position, so the columns then show as Title, Time and the unnamed one, while
    // their logical indexes stay 2, 0 and 1.
    tree.header()->moveSection(2, 0); // the user moved "Title" first
    tree.header()->setSectionHidden(1, true);
    QStringList rows;
    AnswerChooser({true, true, false}, rows);
    ASSERT_TRUE(vc::ShowReportColumnsForm(&tree));
    // The chooser lists columns by logical index, so moving Title to the front does not alter the
    // rows, and the ticks are matched in the same order.
    EXPECT_EQ(rows, QStringList({QStringLiteral("Time"), QString(), QStringLiteral("Title")}));
    EXPECT_FALSE(tree.header()->isSectionHidden(1)) << "an empty caption is a tickable row";
    EXPECT_TRUE(tree.header()->isSectionHidden(2));
    EXPECT_EQ(tree.header()->visualIndex(2), 0) << "the order stays";
    // The helper appends to the list, so the rows of the first run are removed before it is used
    // again.
    rows.clear();
    AnswerChooser({false, false, false}, rows);
    ASSERT_TRUE(vc::ShowReportColumnsForm(&tree));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tree.header()->isSectionHidden(i)) << i;
}

} // namespace
