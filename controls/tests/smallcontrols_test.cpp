// The image slider, the progress bar, the page hosts, the static text, the position
// keeper, the framed panel, the dialog base and the INI file they use.
#include "controls/controlerrors.h"
#include "controls/formbase.h"
#include "core/inifile.h"
#include "controls/supagecontrol.h"
#include "controls/suprogressbar.h"
#include "controls/sustatictext.h"
#include "controls/sutrack.h"
#include "core/exception.h"
#include "testsupport/testutil.h"

#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// ---- image slider ------------------------------------------------------------------------------

QPixmap Picture(int w, int h)
{
    QPixmap p(w, h);
    // A QPixmap made from a size alone has undefined pixels until it is filled.
    p.fill(Qt::gray);
    return p;
}

TEST(ImageSlider, PositionIsClampedAndChangesAreReported)
{
    TSuTrack t;
    int changes = 0;
    t.OnPosChange.connect([&](QObject *) { ++changes; });
    // Positions run from 0 to 999, and the event is judged by the clamped result: 1500 arrives as
    // 999 and counts as one change.
    t.SetPosition(1500);
    EXPECT_EQ(t.Position(), 999);
    EXPECT_EQ(changes, 1);
    t.SetPosition(999);
    t.SetPosition(5000); // clamps to where it is: no change
    EXPECT_EQ(changes, 1);
    t.SetPosition(-3);
    EXPECT_EQ(t.Position(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(ImageSlider, LockedKnobMovesOnlyByTheWheel)
{
    TSuTrack t;
    // A 121 pixel control with a 21 pixel knob leaves 100 pixels of travel, so one pixel is worth
    // 10 positions. A click puts the knob's middle under the mouse: x = 33 gives (33 - 10) * 10 =
    // 230.
    t.resize(121, 16);
    t.SetImg_Slider(Picture(21, 22));
    t.SetImg_Back(Picture(155, 9));
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    EXPECT_EQ(t.Position(), 500); // (60 - 21 div 2) / (121 - 21) * 1000
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, QPoint(33, 8));
    EXPECT_EQ(t.Position(), 230);
    t.LockPos = true;
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, QPoint(110, 8));
    EXPECT_EQ(t.Position(), 230);
    // An angle delta of 120 is one wheel notch. It moves the position by 50 either way, 230 to 280
    // and back, and LockPos holds off only the mouse clicks.
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&t, &up);
    EXPECT_EQ(t.Position(), 280);
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&t, &down);
    EXPECT_EQ(t.Position(), 230);
}

TEST(ImageSlider, NoDivisionByZeroWhenOnlyTheKnobFits)
{
    TSuTrack t;
    t.SetImg_Slider(Picture(21, 22));
    // The knob fills the control, so the travel that the position is divided by is 21 - 21 = 0.
    // The side of the knob's middle decides instead: x = 3 gives the start, x = 15 the end.
    t.resize(21, 16);
    EXPECT_EQ(t.PositionAt(3), 0);
    EXPECT_EQ(t.PositionAt(15), 999);
    // Narrower than the knob, the travel is -6. The plain formula would turn x = 14 into (14 - 10)
    // / -6, a negative position, where the right side has to mean the end.
    t.resize(15, 16);
    EXPECT_EQ(t.PositionAt(14), 999);
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, QPoint(2, 8));
    EXPECT_EQ(t.Position(), 0);
}

TEST(ImageSlider, KnobAndStripGeometry)
{
    TSuTrack t;
    // Without pictures the knob is a 14 pixel square, which leaves 100 - 14 = 86 pixels of travel.
    t.resize(100, 16);
    t.SetPosition(999);
    EXPECT_EQ(t.KnobRect(), QRect(86, 1, 14, 14)); // Round(86 * 0.999) = 86: short of the edge
    EXPECT_EQ(t.BackRect(), QRect(5, 4, 90, 8));    // Round(4.0) .. Round(11.84)
}

// ---- progress bar ---------------------------------------------------------------------------------

TEST(ProgressBar, MaxAndPosLimits)
{
    TSuProgressBar pb;
    int changes = 0;
    pb.OnPosChange.connect([&](QObject *) { ++changes; });
    pb.SetMax(1000);
    // The position is limited by Max at the top only: 1010 becomes 1000, while -5 further down is
    // kept as it is.
    pb.SetPos(1010);
    EXPECT_EQ(pb.Pos(), 1000);
    pb.SetPos(1000);
    // Neither setting Max nor setting the position it already has raises the event.
    EXPECT_EQ(changes, 1);
    pb.SetPos(-5);
    EXPECT_EQ(pb.Pos(), -5);
    pb.resize(101, 11);
    EXPECT_LE(pb.BarRect().width(), 0); // a negative position shows no fill
    pb.GotoMax();
    EXPECT_TRUE(pb.TimedProgressRunning());
    // Max is the divisor for the length of the fill, so 0 is raised to 1. The call also ends the
    // timed run that GotoMax began.
    pb.SetMax(0);
    EXPECT_EQ(pb.Max(), 1);
    EXPECT_FALSE(pb.TimedProgressRunning());
}

TEST(ProgressBar, TimedProgressWithAPause)
{
    TSuProgressBar pb;
    uint32_t now = 4294960000u; // the tick count wraps during the run
    // With the clock replaced and TimerTick called by hand, the run does not depend on real time.
    // The position follows the clock and not the number of ticks: one millisecond is one step
    // here, and a single tick can cover thousands of them.
    pb.SetClock([&] { return now; });
    pb.SetMax(5000);
    pb.GotoMax();
    now += 1000;
    pb.TimerTick();
    EXPECT_EQ(pb.Pos(), 1000);
    pb.Pause();
    now += 2000;
    pb.TimerTick();
    EXPECT_EQ(pb.Pos(), 1000);
    // The 2000 ms spent paused are taken out of the run. It goes on from 1000, so 3999 ms more
    // give 4999.
    pb.Unpause();
    now += 3999;
    pb.TimerTick();
    EXPECT_EQ(pb.Pos(), 4999);
    EXPECT_TRUE(pb.TimedProgressRunning());
    now += 1; // 7 s after the start
    pb.TimerTick();
    EXPECT_EQ(pb.Pos(), 5000);
    EXPECT_FALSE(pb.TimedProgressRunning());
}

TEST(ProgressBar, Geometry)
{
    TSuProgressBar pb;
    pb.resize(101, 21);
    pb.SetFrameSize(2);
    pb.SetMax(100);
    pb.SetPos(50);
    EXPECT_EQ(pb.FrameRect(), QRect(0, 0, 98, 18));
    // The fill's end is measured over the frame's width of 98, but its start lies inside the frame
    // at 2, which leaves 47 pixels for a half-full bar.
    EXPECT_EQ(pb.BarRect(), QRect(2, 2, 49 - 2, 16)); // Trunc(0.5 * 98) = 49
}

// ---- page hosts --------------------------------------------------------------------------------------

TEST(PageControl2, OutOfRangeIndexLeavesNoPageShowing)
{
    TSuPageControl2 host;
    host.resize(200, 100);
    host.show();
    // A child widget counts as visible only while its host is shown, so the isVisible checks below
    // need the host on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    int changes = 0;
    host.OnChange.connect([&](QObject *) { ++changes; });
    // Adding pages neither shows one nor raises OnChange; the count of 2 below comes from the two
    // SetPageIndex calls alone.
    TMyTabSheet2 *p0 = host.AddTab();
    TMyTabSheet2 *p1 = host.AddTab();
    host.AddTab();
    EXPECT_FALSE(p0->isVisible());
    host.SetPageIndex(1);
    EXPECT_TRUE(p1->isVisible());
    EXPECT_EQ(p1->geometry(), host.rect());
    host.SetPageIndex(1);
    EXPECT_EQ(changes, 2); // also when the index did not change
    // With three pages 5 is out of range: it is stored as -1, the page showing is hidden and the
    // event is still raised.
    host.SetPageIndex(5);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(host.ActivePageIndex(), -1);
    EXPECT_EQ(host.ActivePage(), nullptr);
    EXPECT_FALSE(p1->isVisible());
    EXPECT_EQ(host.GetPage(-1), nullptr);
    EXPECT_EQ(host.GetPage(3), nullptr);
    EXPECT_EQ(host.GetPage(0), p0);
    host.SetActivePage(p0);
    EXPECT_EQ(host.ActivePageIndex(), 0);
    EXPECT_TRUE(p0->isVisible());
}

TEST(PageControl2, DeletingPages)
{
    TSuPageControl2 host;
    TMyTabSheet2 *p0 = host.AddTab();
    TMyTabSheet2 *p1 = host.AddTab();
    TMyTabSheet2 *p2 = host.AddTab();
    // A QPointer turns null when its object is destroyed, so this proves that DeleteTab destroys
    // the page before it returns.
    QPointer<TMyTabSheet2> gone = p1;
    host.SetPageIndex(2);
    host.DeleteTab(1);
    EXPECT_TRUE(gone.isNull());
    // The active page is kept by identity: p2 goes on showing while its index drops from 2 to 1.
    EXPECT_EQ(host.ActivePage(), p2);
    EXPECT_EQ(host.ActivePageIndex(), 1);
    host.DeleteTab(1); // the active page goes: the last one left shows
    EXPECT_EQ(host.ActivePage(), p0);
    EXPECT_EQ(host.ActivePageIndex(), 0);
    // One page is left, so 1 is out of range. Unlike SetPageIndex and GetPage, which accept such
    // an index, DeleteTab throws.
    EXPECT_THROW(host.DeleteTab(1), EArgumentOutOfRangeException);
    host.DeleteTab(0);
    EXPECT_EQ(host.ActivePage(), nullptr);
    EXPECT_EQ(host.PageCount(), 0);
}

TEST(PageControl, LoadedHidesTheTabsAndShowsPageZero)
{
    TSuPageControl pc;
    int changes = 0;
    pc.OnChange.connect([&](QObject *) { ++changes; });
    for (int i = 0; i < 4; ++i)
        pc.addTab(new QWidget, QStringLiteral("p%1").arg(i));
    pc.setCurrentIndex(2);
    pc.Loaded();
    EXPECT_TRUE(pc.tabBar()->isHidden());
    EXPECT_EQ(pc.currentIndex(), 0);
    // One event for the whole sequence, although QTabWidget makes the first added page current by
    // itself and setCurrentIndex then moved to page 2.
    EXPECT_EQ(changes, 1);
}

// ---- static text ----------------------------------------------------------------------------------

TEST(StaticText, SizesItselfToItsCaption)
{
    TSuCustomStaticText t;
    const QFontMetrics fm(t.font());
    EXPECT_EQ(t.width(), 4); // the empty caption of an unnamed control
    t.SetCaption("Station & Co");
    // The ampersand is measured as an ordinary character, not as a shortcut mark. Four pixels are
    // added to the text in each direction.
    EXPECT_EQ(t.size(), QSize(fm.horizontalAdvance("Station & Co") + 4, fm.height() + 4));
    t.SetAutoSize(false);
    t.SetCaption("A much longer caption than before");
    EXPECT_EQ(t.width(), fm.horizontalAdvance("Station & Co") + 4);
    // Turning auto size on again measures the current caption at once, without waiting for the
    // next change.
    t.SetAutoSize(true);
    EXPECT_EQ(t.width(), fm.horizontalAdvance("A much longer caption than before") + 4);
}

TEST(StaticText, WordWrapKeepsTheWidth)
{
    TSuCustomStaticText t;
    // Auto size stays off until wrapping and the width are set, so the control cannot fit itself
    // to the empty caption first. Once it is on again, the 60 pixels are taken as given and only
    // the height follows the text.
    t.SetAutoSize(false);
    t.SetWordWrap(true);
    t.resize(60, 17);
    t.SetAutoSize(true);
    t.SetCaption("one two three four five six seven");
    EXPECT_EQ(t.width(), 60);
    const QFontMetrics fm(t.font());
    EXPECT_EQ(t.height(),
              fm.boundingRect(QRect(0, 0, 60, 0), Qt::TextWordWrap, "one two three four five six seven").height() + 4);
    // Taller than a single line, which proves that the caption really wrapped.
    EXPECT_GT(t.height(), fm.height() + 4);
}

TEST(StaticText, TextFlagsFollowLayoutAndAlignment)
{
    TSuCustomStaticText t;
    EXPECT_EQ(t.TextFlags(), Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft);
    t.SetLayout(TTextLayout::tlBottom); // the bottom layout still draws at the top
    t.SetAlignment(TAlignment::taRightJustify);
    EXPECT_EQ(t.TextFlags(), Qt::TextSingleLine | Qt::AlignTop | Qt::AlignRight);
    t.SetWordWrap(true);
    t.SetLayout(TTextLayout::tlCenter);
    t.SetAlignment(TAlignment::taCenter);
    // Wrapping replaces the single-line flag, and even tlCenter then draws from the top; only the
    // horizontal alignment still follows its setting.
    EXPECT_EQ(t.TextFlags(), Qt::TextWordWrap | Qt::AlignTop | Qt::AlignHCenter);
}

TEST(StaticText, DisabledTextIsGrey)
{
    TSuCustomStaticText t;
    t.setEnabled(false);
    EXPECT_EQ(t.TextColor(), t.palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST(StaticText, TransparentTextShowsItsParent)
{
    QWidget panel;
    panel.resize(100, 40);
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    panel.setPalette(pal);
    auto *t = new TSuCustomStaticText(&panel);
    t->move(10, 10);
    const QImage shot = panel.grab().toImage();
    // One pixel inside the label, whose corner is at (10, 10). The caption is empty, so no text
    // can cover the background.
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(10, 200, 30));
    t->SetTransparent(false);
    // TColor keeps red in its lowest byte, so 0x0000FF is red and not blue.
    t->SetColor(0x0000FF);
    const QImage shot2 = panel.grab().toImage();
    EXPECT_EQ(shot2.pixelColor(11, 11), QColor(255, 0, 0));
}

// ---- position keeper ------------------------------------------------------------------------------

class PosSave : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, directory included, so no INI file exists until the
    // test or a keeper writes one.
    QString Ini() const { return Dir.filePath("windowpos.ini"); }
    QTemporaryDir Dir;
};

TEST_F(PosSave, NeedsAWindow)
{
    EXPECT_THROW(TSuPosSave(nullptr), Exception);
}

TEST_F(PosSave, SaveBeforeRestoreWritesNothing)
{
    QWidget form;
    TSuPosSave keeper(&form);
    keeper.SetIniFileName(Ini());
    keeper.SetKey("Vc.EventActions");
    // Saving takes effect only after RestorePos has been called. The next test shows that a
    // restore which finds no section is enough.
    keeper.SavePos();
    EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(PosSave, RoundTripKeepsOtherSections)
{
    // Another window's section, which has to come through the save unchanged, line ends included.
    ASSERT_TRUE(vctest::writeFile(Ini(), "[Tags.Add]\r\nW=300\r\nH=320\r\n"));
    QWidget form;
    form.setGeometry(50, 60, 400, 300);
    TSuPosSave keeper(&form);
    keeper.SetIniFileName(Ini());
    keeper.SetKey("Vc.EventActions");
    keeper.RestorePos(); // a missing section keeps the window as it is
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_FALSE(form.isMaximized());
    form.resize(420, 310);
    keeper.SavePos();
    const QString text = QString::fromUtf8(vctest::readFile(Ini()));
    EXPECT_TRUE(text.contains("[Tags.Add]\r\nW=300\r\nH=320\r\n"));
    EXPECT_TRUE(text.contains("[Vc.EventActions]\r\nX="));
    // S is 0 for a normal window and 1 for a maximised one, whose width and height are then
    // written as 0.
    EXPECT_TRUE(text.contains("W=420\r\nH=310\r\nS=0\r\n"));

    // A second window with its own keeper stands for the next start: all it shares with the first
    // is the file and the key.
    QWidget other;
    other.resize(100, 100);
    TSuPosSave k2(&other);
    k2.SetIniFileName(Ini());
    k2.SetKey("Vc.EventActions");
    k2.RestorePos();
    EXPECT_EQ(other.size(), QSize(420, 310));
}

TEST_F(PosSave, MaximisedWindowIsSavedWithoutSize)
{
    QWidget form;
    form.resize(300, 200);
    TSuPosSave keeper(&form);
    keeper.SetIniFileName(Ini());
    keeper.SetKey("Main");
    keeper.RestorePos();
    form.setWindowState(Qt::WindowMaximized);
    keeper.SavePos();
    vc::TIniFile ini(Ini());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(ini.ReadInteger("Main", "W", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Main", "H", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Main", "S", -1), 1);

    QWidget again;
    again.resize(333, 222); // the design size
    TSuPosSave k2(&again);
    k2.SetIniFileName(Ini());
    k2.SetKey("main"); // sections are found without regard to case
    k2.RestorePos();
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    // The zeros in the file are not applied as a size, so the window keeps its design size to
    // return to from the maximised state.
    EXPECT_EQ(again.size(), QSize(333, 222));
}

TEST(IniFile, ReadsTolerantly)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath("x.ini");
    // One trap per line: a byte order mark before a comment, blanks around a value, text where a
    // number is wanted (the default 7 comes back), $ for hexadecimal ($10 is 16), a key given
    // twice, where the first wins (12, not 99), and a line without an equals sign.
    ASSERT_TRUE(vctest::writeFile(fn, "\xEF\xBB\xBF; comment\r\n[A]\r\nX = 12 \r\nY=abc\r\nZ=$10\r\nX=99\r\nno line\r\n"));
    vc::TIniFile ini(fn);
    EXPECT_EQ(ini.ReadInteger("a", "x", 0), 12);
    EXPECT_EQ(ini.ReadInteger("A", "Y", 7), 7);
    EXPECT_EQ(ini.ReadInteger("A", "Z", 0), 16);
    EXPECT_EQ(ini.ReadInteger("B", "X", -1), -1);
    // A file that does not exist reads as one without sections and raises no error.
    vc::TIniFile missing(dir.filePath("none.ini"));
    EXPECT_TRUE(missing.Sections().isEmpty());
}

// ---- panel, separator and dialog base --------------------------------------------------------------

TEST(Panel, FrameOpenAtTheTop)
{
    TSuPanel panel;
    panel.resize(50, 30);
    EXPECT_EQ(panel.FrameLine(), QPolygon({QPoint(0, 0), QPoint(49, 0), QPoint(49, 29), QPoint(0, 29)}));
    // Without the top the points run down the left side, along the bottom and up the right,
    // starting and ending on row 1. The gap between the first and last point is the missing side,
    // so the pixel at (25, 0) stays clear.
    panel.SetFrameTop(false);
    panel.SetFrameColor(0x0000FF);
    EXPECT_EQ(panel.FrameLine(), QPolygon({QPoint(0, 1), QPoint(0, 29), QPoint(49, 29), QPoint(49, 1)}));
    const QImage shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 15), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(25, 29), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(25, 0), QColor(255, 0, 0));
}

TEST(Panel, OwnerPaintsEverything)
{
    TSuPanel panel;
    panel.resize(20, 20);
    panel.OnPaint.connect([](TSuPanel *p, QPainter &c) { c.fillRect(p->rect(), Qt::yellow); });
    // The corner lies on the frame line, so yellow here means that no frame is drawn over what the
    // handler painted.
    EXPECT_EQ(panel.grab().toImage().pixelColor(0, 0), QColor(Qt::yellow));
}

TEST(FormEx, DPISizeScalesForTheScreenAndTheWindow)
{
    TFormEx form;
    // Expected values come from the scaling functions and not from fixed numbers, since the
    // screen's DPI differs between machines. Once a window has its own factor, DPISize goes by
    // that.
    EXPECT_EQ(form.DPISize(8), ScaleByDPI(8));
    form.SetScaleFactor(1.25);
    EXPECT_EQ(form.DPISize(8), ScaleByDPIFactor(8, 1.25));
}

} // namespace
