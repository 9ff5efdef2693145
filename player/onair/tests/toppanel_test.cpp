// The main window's top panel offscreen: the now-playing row's widths and splitters, the
// heights the counters font gives, the clock bar's and the frames' colours, the text
// shadow, and the transport buttons a skin places.
#include "controls/formbase.h"
#include "controls/supagecontrol.h"
#include "controls/suprogressbar.h"
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/uihelpers.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_appearance.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/onair/vc_onairwidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vc::RGBToColor;
using vc::ScaleByDPI;
using vc::TColorToQColor;

class TopPanel : public mainwindowtest::UserWindowTest
{
protected:
    int Px(int N) const { return ScaleByDPI(N, Form->logicalDpiX()); }
    // The window at AWidth, laid out as a shown window would be.
    void Resize(int AWidth)
    {
        Form->resize(AWidth, 720);
        for (QLayout *l : {Form->layout(), Form->centralWidget()->layout()}) {
            l->invalidate();
            l->activate();
        }
    }
    // A drag of ASplitter by ADx pixels with the left button, as the mouse does it.
    static void Drag(QWidget *ASplitter, int ADx)
    {
        const QPointF local(1, 5);
        const QPointF global = ASplitter->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ASplitter, &press);
        for (int step : {ADx / 2, ADx}) {
            QMouseEvent move(QEvent::MouseMove, local + QPointF(step, 0), global + QPointF(step, 0), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(ASplitter, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(ADx, 0), global + QPointF(ADx, 0),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ASplitter, &release);
    }
    QWidget *Splitter(int AIndex) const
    {
        return Form->findChild<QWidget *>(AIndex == 0 ? QStringLiteral("Splitter3") : QStringLiteral("Splitter4"));
    }
    // The row sized afresh for the proportions at a window width of AWidth.
    void SizeRow(double AProp0, double AProp1, int AWidth = 1200)
    {
        Profile()->NPPanelProp0 = AProp0;
        Profile()->NPPanelProp1 = AProp1;
        Resize(AWidth);
        Form->FLastAutoPanelSizeWidth = -1;
        Form->AutoSizeNowPlayingPanels();
    }
    int FreeWidth() const { return Form->Panel15->width() - Splitter(0)->width() - Splitter(1)->width(); }
};

TEST_F(TopPanel, TheRowSplitsItsFreeWidthByTheProfilesProportions)
{
    struct Props
    {
        double P0, P1;
    };
    const Props props[] = {{0.3, 0.25}, {0.1, 0.6}, {0.45, 0.45}};
    for (int style : {0, 1, -1})
        for (int width : {900, 1280, 1920})
            for (const Props &pr : props) {
                SCOPED_TRACE(testing::Message() << "style " << style << " width " << width << " props " << pr.P0
                                                << "/" << pr.P1);
                Profile()->NowPlayingViewStyle = style;
                Form->ApplyTopPanelStyle(true);
                SizeRow(pr.P0, pr.P1, width);
                // The row lies between the 150-pixel clock panel and the logo with its gap.
                const int logo = Form->imgLogo->isHidden() ? 0 : Px(style == 1 ? 125 : 73) + Px(6);
                EXPECT_EQ(Form->Panel15->width(), Form->pnTop->width() - Px(150) - logo);
                const int W = FreeWidth();
                const int last = int(std::trunc(W * pr.P0)), next = int(std::trunc(W * pr.P1));
                EXPECT_EQ(Form->pnLastTrack->width(), last);
                EXPECT_EQ(Form->pnNextTrack->width(), next);
                EXPECT_EQ(Form->pnNowPlaying->width(), W - last - next);
                // The bars span their panes; the splitters sit between them.
                EXPECT_EQ(Form->lbLastPlayed->width(), last);
                EXPECT_EQ(Form->lNextTrack->width(), next);
                EXPECT_EQ(Splitter(0)->x(), last);
                EXPECT_EQ(Form->pnNextTrack->geometry().right(), Form->Panel15->width() - 1);
                // The intro countdown: its bar on the right half, the seconds ending 4
                // pixels left of the middle.
                const int half = Form->pnNowPlaying->width() / 2;
                EXPECT_EQ(Form->pbIntro->x(), half);
                EXPECT_EQ(Form->pbIntro->width(), half);
                EXPECT_EQ(Form->lbIntro->geometry().right() + 1, half - 4);
                // The elapsed counter needs 120 pixels and a style that shows counters.
                EXPECT_EQ(Form->edToEnd2->isHidden(), W - last - next < 120 || style == -1);
            }
}

TEST_F(TopPanel, TheRowIsSizedOncePerWindowWidthUnlessForced)
{
    SizeRow(0.2, 0.2);
    const int last = Form->pnLastTrack->width();
    Profile()->NPPanelProp0 = 0.4;
    Form->AutoSizeNowPlayingPanels(); // same width: nothing
    EXPECT_EQ(Form->pnLastTrack->width(), last);
    Form->FLastAutoPanelSizeWidth = -1; // forced
    Form->AutoSizeNowPlayingPanels();
    EXPECT_EQ(Form->pnLastTrack->width(), int(std::trunc(FreeWidth() * 0.4)));
    // The second phase of a profile load forces it too.
    Profile()->NPPanelProp0 = 0.25;
    Form->OnUpdateUI();
    EXPECT_EQ(Form->pnLastTrack->width(), int(std::trunc(FreeWidth() * 0.25)));
    // Shares outside 0..1 in a hand-edited profile keep the panes inside the row.
    SizeRow(7.0, -0.5);
    EXPECT_EQ(Form->pnLastTrack->width(), FreeWidth());
    EXPECT_EQ(Form->pnNextTrack->width(), 0);
    EXPECT_EQ(Form->pnNextTrack->geometry().right(), Form->Panel15->width() - 1);
    SizeRow(std::nan(""), 0.3);
    EXPECT_EQ(Form->pnLastTrack->width(), 0);
    SizeRow(0.25, 0.3);
    // A narrower window resizes the outer panes with it.
    Resize(1000);
    Form->AutoSizeNowPlayingPanels();
    EXPECT_EQ(Form->pnLastTrack->width(), int(std::trunc(FreeWidth() * 0.25)));
}

TEST_F(TopPanel, AMovedSplitterIsStoredAndKeptThroughAResize)
{
    LoginWith(UACNewUserPerms);
    SizeRow(0.25, 0.25);
    const int last = Form->pnLastTrack->width(), next = Form->pnNextTrack->width();
    Drag(Splitter(0), 40);
    EXPECT_EQ(Form->pnLastTrack->width(), last + 40);
    Drag(Splitter(1), 30); // right: the next-track pane narrows
    EXPECT_EQ(Form->pnNextTrack->width(), next - 30);
    EXPECT_DOUBLE_EQ(Profile()->NPPanelProp0, double(last + 40) / FreeWidth());
    EXPECT_DOUBLE_EQ(Profile()->NPPanelProp1, double(next - 30) / FreeWidth());
    EXPECT_TRUE(Form->ProfileSaver().IsActive());
    Resize(1600);
    Form->AutoSizeNowPlayingPanels();
    EXPECT_NEAR(double(Form->lbLastPlayed->width()) / FreeWidth(), Profile()->NPPanelProp0, 1.0 / FreeWidth());
    EXPECT_NEAR(double(Form->lNextTrack->width()) / FreeWidth(), Profile()->NPPanelProp1, 1.0 / FreeWidth());

    // No pane goes below 150 pixels, nor the now-playing pane between them.
    Drag(Splitter(0), -2000);
    EXPECT_EQ(Form->pnLastTrack->width(), 150);
    Drag(Splitter(0), 4000);
    EXPECT_EQ(Form->pnNowPlaying->width(), 150);
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(TopPanel, WithoutTheLayoutRightTheSplittersStaySilently)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    SizeRow(0.25, 0.3);
    const int last = Form->pnLastTrack->width(), next = Form->pnNextTrack->width();
    Drag(Splitter(0), 50);
    Drag(Splitter(1), -50);
    EXPECT_EQ(Form->pnLastTrack->width(), last);
    EXPECT_EQ(Form->pnNextTrack->width(), next);
    EXPECT_EQ(Profile()->NPPanelProp0, 0.25);
    EXPECT_EQ(Profile()->NPPanelProp1, 0.3);
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(TopPanel, TheRowsHeightFollowsTheCountersFontAndTheStyle)
{
    Resize(1200);
    struct Case
    {
        int Style, FontHeight;
        bool Bold;
    };
    const Case cases[] = {{0, -13, false}, {0, -30, true}, {1, -13, true}, {1, -40, false}, {-1, -30, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.Style << " font " << c.FontHeight);
        Profile()->NowPlayingViewStyle = c.Style;
        Profile()->CountersFont->Height = c.FontHeight;
        Profile()->CountersFont->Style = c.Bold ? TFont::TFontStyles(TFont::fsBold) : TFont::TFontStyles();
        Form->ApplyTopPanelStyle(true);
        Form->UpdateInterfaceFromProfile(false);
        const int H = QFontMetrics(Profile()->CountersFont->ToQFont()).height();
        const int row = c.Style == -1 ? Px(46) : H + Px(c.Style == 1 ? 114 : 66);
        EXPECT_EQ(Form->Panel1->height(), row);
        if (c.Style >= 0) {
            EXPECT_EQ(Form->EdToEnd->height(), H + Px(3));
            EXPECT_EQ(Form->edToEnd2->height(), H + Px(3));
            // Under the now-playing bar, by the style's offset.
            EXPECT_EQ(Form->EdToEnd->y(), Form->NPBar->geometry().bottom() + 1 + Px(c.Style == 1 ? 1 : -1));
        }
        // The clock bar takes the bars' top and height; the large style centres the clock
        // in its upper and the hour in its lower half.
        EXPECT_EQ(Form->NowPlayingBar1->geometry(), QRect(Px(2), Form->NPBar->y(), Px(146), Form->NPBar->height()));
        if (c.Style == 1) {
            const auto [clock, hour] = vc::LargeClockTops(Form->NowPlayingBar1->height(), Form->lbTimeDisplay->height(),
                                                          Form->logicalDpiX());
            EXPECT_EQ(Form->lbTimeDisplay->y(), clock);
            EXPECT_EQ(Form->lbThisHour->y(), hour);
        } else {
            EXPECT_EQ(Form->lbTimeDisplay->y(), Px(c.Style == -1 ? 4 : 3));
            EXPECT_EQ(Form->lbThisHour->y(), Px(22));
        }
        // The bar right below the row; the top panel ends with it.
        EXPECT_EQ(Form->pnTopSplitter->y(), Form->Panel1->geometry().bottom() + 1 + Px(1));
        EXPECT_EQ(Form->pnTopSplitter->height(), Px(3));
        EXPECT_EQ(Form->pnTop->height(), Form->pnTopSplitter->geometry().bottom() + 1);
    }
    // Hidden: nothing of the top panel takes room.
    Profile()->NowPlayingViewStyle = -2;
    Form->ApplyTopPanelStyle(true);
    EXPECT_TRUE(Form->Panel1->isHidden());
    EXPECT_EQ(Form->pnTop->height(), 0);
}

TEST(CountersHeights, ByTextHeightStyleAndResolution)
{
    // Text heights of real fonts at their sizes.
    for (int px : {11, 16, 23, 40}) {
        QFont f;
        f.setPixelSize(px);
        const int H = QFontMetrics(f).height();
        SCOPED_TRACE(px);
        const vc::TCountersHeights full96 = vc::CountersHeights(H, 0, 96), large96 = vc::CountersHeights(H, 1, 96);
        const vc::TCountersHeights full192 = vc::CountersHeights(H, 0, 192), large192 = vc::CountersHeights(H, 1, 192);
        EXPECT_EQ(full96.Panel, H + 66);
        EXPECT_EQ(large96.Panel, H + 114);
        EXPECT_EQ(full192.Panel, H + 132);
        EXPECT_EQ(large192.Panel, H + 228);
        EXPECT_EQ(full96.Counter, H + 3);
        EXPECT_EQ(large96.Counter, H + 3);
        EXPECT_EQ(full192.Counter, H + 6);
    }
}

TEST_F(TopPanel, TheClockBarTakesItsColoursByTheWindowsLuminance)
{
    const TColor frame = RGBToColor(10, 20, 200);
    for (int grey : {99, 100, 101}) {
        SCOPED_TRACE(grey);
        const TColor window = RGBToColor(grey, grey, grey);
        Profile()->WindowColor = window;
        Profile()->FrameColor = frame;
        Form->UpdateInterfaceFromProfile(false);
        // Exactly 100 counts as dark: a lighter bar framed in its own colour.
        const TColor bg = grey > 100 ? ScaleColor(window, 0.075) : ScaleColor(window, 0.5);
        EXPECT_EQ(Form->NowPlayingBar1->palette().color(QPalette::Window), TColorToQColor(bg));
        EXPECT_EQ(Form->NowPlayingBar1->FrameColor(), grey > 100 ? frame : bg);
    }
    // The clock and the hour sit on the bar.
    EXPECT_EQ(Form->lbTimeDisplay->parentWidget(), Form->NowPlayingBar1);
    EXPECT_EQ(Form->lbThisHour->parentWidget(), Form->NowPlayingBar1);
}

TEST_F(TopPanel, TheFrameColourReachesTheFramedPanelsAndTheStripsBottomLine)
{
    Resize(1200);
    const TColor frame = RGBToColor(200, 0, 150);
    Profile()->FrameColor = frame;
    Form->UpdateInterfaceFromProfile(false);
    vc::TMainLayout *l = Form->Layout();
    const std::pair<const char *, QWidget *> panels[] = {
        {"Panel9 fixed pages", l->PageControl1}, {"Panel9 user pages", l->pcZoneL},
        {"Panel21", Form->pcPlaylist},           {"Panel25", l->pcZone2},
        {"Panel17", l->pcZone3},                 {"zone window Panel25", Form->ZoneWindow()->pcZone2},
        {"SuPanel1", Form->SuPanel1},            {"pnlCenterLevel", Form->pnlCenterLevel}};
    for (const auto &[name, w] : panels) {
        SCOPED_TRACE(name);
        vc::TFrameOutline *o = vc::TFrameOutline::Of(w);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Color(), frame);
        EXPECT_EQ(o->geometry(), w->rect());
    }
    // Drawn over the panels' own contents, as the window shows them. Showing loads the
    // start-up profile, which starts from the defaults: the colour is set again.
    Form->show();
    Profile()->FrameColor = frame;
    Form->UpdateInterfaceFromProfile(false);
    QCoreApplication::processEvents();
    const QImage shot = Form->grab().toImage();
    const auto pixel = [this, &shot](QWidget *AWidget, QPoint APoint) {
        return shot.pixelColor(AWidget->mapTo(Form, APoint));
    };
    EXPECT_EQ(pixel(Form->SuPanel1, QPoint(0, Form->SuPanel1->height() / 2)), TColorToQColor(frame));
    EXPECT_EQ(pixel(Form->pcPlaylist, QPoint(Form->pcPlaylist->width() / 2, 0)), TColorToQColor(frame));
    ASSERT_EQ(Form->TabStrips().size(), 6u);
    for (TrkSmartTabs *t : Form->TabStrips()) {
        SCOPED_TRACE(t->objectName().toStdString());
        ASSERT_NE(vc::TFrameOutline::Of(t), nullptr);
        EXPECT_EQ(vc::TFrameOutline::Of(t)->Color(), frame);
    }
    // The bottom line where no button of the strip covers it.
    const int bottom = Form->rkSmartTabs1->height() - 1;
    int x = Form->rkSmartTabs1->width() / 2;
    while (x > 0 && Form->rkSmartTabs1->childAt(x, bottom))
        --x;
    EXPECT_EQ(pixel(Form->rkSmartTabs1, QPoint(x, bottom)), TColorToQColor(frame));
    // A new colour replaces the old one.
    Profile()->FrameColor = clGray;
    Form->UpdateInterfaceFromProfile(false);
    EXPECT_EQ(vc::TFrameOutline::Of(Form->pcPlaylist)->Color(), clGray);
}

TEST_F(TopPanel, ALightNowPlayingTextGetsADarkShadow)
{
    struct Case
    {
        TColor Cur, Prev, Next;
    };
    const Case cases[] = {
        {clWhite, RGBToColor(20, 20, 20), RGBToColor(200, 200, 200)},
        {RGBToColor(128, 128, 128), clYellow, clBlack}, // 128 is not above 128
    };
    for (const Case &c : cases) {
        Profile()->CurTrackFont->Color = c.Cur;
        Profile()->PrevTrackFont->Color = c.Prev;
        Profile()->NextTrackFont->Color = c.Next;
        Form->UpdateInterfaceFromProfile(false);
        const std::pair<vc::TOnAirBar *, TColor> bars[] = {
            {Form->NPBar, c.Cur}, {Form->lbLastPlayed, c.Prev}, {Form->lNextTrack, c.Next}};
        for (const auto &[bar, colour] : bars) {
            SCOPED_TRACE(bar->objectName().toStdString());
            const bool light = ColorLuminance(colour) > 128;
            const TColor shadow = light ? TColor(6579300) : vc::TOnAirBar::DefaultTextShadowColor;
            EXPECT_EQ(bar->TextShadowColor(), shadow);
            EXPECT_EQ(bar->TextWhiteAlpha(), 128); // the bar draws the shadow at this opacity
        }
    }
    EXPECT_EQ(TColorToQColor(6579300), QColor(100, 100, 100));
}

// ---- transport buttons -----------------------------------------------------------------------

class TransportWindow : public TopPanel
{
protected:
    void SetUp() override
    {
        TopPanel::SetUp();
        Styles = GetDataFolder() + QStringLiteral("Style/");
        QDir(Styles).removeRecursively();
    }
    void TearDown() override
    {
        QDir(Styles).removeRecursively();
        TopPanel::TearDown();
    }
    // A centre-aligned style whose picture i is 10 + 2i pixels wide and 24 high.
    void CentreStyle()
    {
        const QString d = Styles + QStringLiteral("Round/");
        ASSERT_TRUE(QDir().mkpath(d));
        QFile f(d + QStringLiteral("style.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Style]\nCenterAlign=1\nModeBtnSpacing=0\nScaleModeBtn=100\n");
        f.close();
        for (int i = 0; i < Names.size(); ++i) {
            QImage img(10 + 2 * i, 24, QImage::Format_ARGB32);
            img.fill(qRgb(0, 0, 200));
            ASSERT_TRUE(img.save(d + Names[i] + QStringLiteral(".png"), "PNG"));
        }
    }
    std::vector<QToolButton *> Buttons() const
    {
        return {Form->btBreak,      Form->btShuffle,    Form->btPrevTrack, Form->SpeedButton3, Form->SpeedButton2,
                Form->SpeedButton4, Form->SpeedButton8, Form->btRepeat,    Form->btRepeatList};
    }
    void ExpectCentred()
    {
        const std::vector<QToolButton *> b = Buttons();
        const int band = Form->pnTransport->width(), mid = Form->pnTransport->height() / 2;
        for (size_t i = 0; i < b.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(b[i]->parentWidget(), Form->pnTransport);
            EXPECT_EQ(b[i]->size(), QSize(10 + 2 * int(i), 24));
            EXPECT_EQ(b[i]->y(), mid - 12);
            if (i > 0) {
                EXPECT_EQ(b[i]->x(), b[i - 1]->geometry().right() + 1);
            }
        }
        const int left = b.front()->x() - Px(9), right = band - Px(9) - 1 - b.back()->geometry().right();
        EXPECT_LE(std::abs(left - right), 1);
    }

    QString Styles;
    const QStringList Names{"break", "shuffle", "prev", "pause", "play", "stop", "next", "repeat", "repeatlist"};
};

TEST_F(TransportWindow, ASkinPlacesTheRealButtonsAndNoLayoutMovesThem)
{
    CentreStyle();
    Profile()->PlaybackButtonStyle = QStringLiteral("Round");
    Resize(1200);
    Form->OnUpdateUI();
    ExpectCentred();
    // A later layout pass leaves them where the skin put them.
    Form->centralWidget()->layout()->invalidate();
    Form->centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
    ExpectCentred();
    // A wider window: the align timer centres them in the wider band.
    Resize(1500);
    Form->tmrPlaybackAlignTimer();
    ExpectCentred();
}

TEST_F(TransportWindow, WithoutASkinTheButtonsStandInARow)
{
    Profile()->PlaybackButtonStyle = QStringLiteral("Gone");
    Resize(1200);
    Form->OnUpdateUI();
    int x = 0;
    for (QToolButton *b : {Form->SpeedButton2, Form->SpeedButton3, Form->SpeedButton4, Form->SpeedButton8, Form->btRepeat,
                           Form->btBreak, Form->btShuffle, Form->btRepeatList}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->parentWidget(), Form->pnTransport);
        EXPECT_EQ(b->x(), x);
        EXPECT_FALSE(b->size().isEmpty());
        EXPECT_FALSE(b->icon().isNull()); // the program's own picture, no skin's
        x = b->geometry().right() + 3;
    }
    // A left-aligned skin has no previous-track button.
    EXPECT_TRUE(Form->btPrevTrack->isHidden());
}

} // namespace
