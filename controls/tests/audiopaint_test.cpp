// The waveform control drawn offscreen into images: where peaks land, the strips of a wide
// picture, the overlay (labels, full-scale lines) and the drags of labels and handles.
#include "controls/audiopaint.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr TColor kBack = 0xFFFFFF;
constexpr TColor kLine = 0x800000; // navy: blue in the high byte

// Alpha is forced to opaque here, and the tests do the same to each pixel they compare with this,
// so that a difference in alpha alone cannot fail them.
QRgb Rgb(TColor c) { return TAudioPaint::ArgbFromColor(c) | 0xFF000000u; }

// Ink of the navy line colour, antialiased edges included.
bool IsLine(QRgb p) { return qRed(p) < 200 && qBlue(p) > qRed(p) + 20; }

// The magenta fill shows through where the control paints nothing. Its red of 255 fails IsLine, so
// an unpainted pixel is never counted as ink.
QImage Render(TAudioPaint &w)
{
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    w.render(&img);
    return img;
}

// Loads samples by writing the control's fields directly, so NeedRepaint has to come last, once
// all of them are set. The defaults describe 3528000 bytes at 352800 per second, a file of 10 s.
// On a control 1000 pixels wide that makes 10 ms per pixel, the scale behind most positions in the
// tests below.
void Feed(TAudioPaint &w, TFileData AData, int64_t AFileLen = 10 * 352800, int ABytesInSecond = 352800)
{
    w.FileData = std::move(AData);
    w.FileLen = AFileLen;
    w.BytesInSecond = ABytesInSecond;
    w.MaxFileData = 1;
    w.DataReady = true;
    w.NeedRepaint();
}

// Sends the event straight to the control, which needs no window on screen. As in Qt's own events,
// a move names no button of its own and a release no longer lists the left one as held. A move
// reports the left button as held only while FDragging is set, so a press that started no drag is
// followed by plain hover moves.
void Mouse(TAudioPaint &w, QEvent::Type AType, double x, double y)
{
    const Qt::MouseButton b = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const bool held = AType == QEvent::MouseButtonPress || (AType == QEvent::MouseMove && w.FDragging);
    QMouseEvent e(AType, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), b,
                  held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton), Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(AudioPaint, ColoursAreConvertedFromBlueInTheHighByte)
{
    // The low byte is red: 0xE6 there becomes FFE60000, while 0x6D7104 splits into blue 6D, green
    // 71 and red 04 and comes out as FF04716D.
    EXPECT_EQ(TAudioPaint::ArgbFromColor(0x0000E6), 0xFFE60000u);
    EXPECT_EQ(TAudioPaint::ArgbFromColor(0x800000), 0xFF000080u);
    EXPECT_EQ(TAudioPaint::ArgbFromColor(0x6D7104), 0xFF04716Du);
    TAudioPaint w;
    EXPECT_EQ(w.ColorLine, kLine);
    EXPECT_EQ(w.ColorHighLevel, 230u);
    EXPECT_EQ(w.PosStart(), -1);
    EXPECT_EQ(w.HoverPoint(), -1);
    EXPECT_TRUE(w.AllowLabelDrag);
}

TEST(AudioPaint, APeakLandsInItsColumnAndMirrors)
{
    const int width = 400, height = 120, perPx = 10;
    // With ten samples to a pixel these fall into columns 0, 5, 123 and 399, so both outermost
    // columns are covered.
    for (const int k : {0, 57, 1234, 3999}) {
        TAudioPaint w;
        w.resize(width, height);
        TFileData d(size_t(width * perPx), 0);
        d[size_t(k)] = 16384;
        Feed(w, d);
        w.SetShowCursor(false); // the cursor sits on column 0
        const QImage img = Render(w);
        const int col = k / perPx;
        const int mid = height / 2;
        // A sample of 16384 is full scale and is drawn at 1/1.15 of the half height: 60 / 1.15 =
        // 52.17, cut to 52. The rows examined are therefore 60 - 26 = 34 and 60 + 26 = 86.
        const int reach = int(16384 / 16384.0 / 1.15 * height / 2);
        // half way up the peak on both halves: the peak's column, nothing two columns off
        for (const int y : {mid - reach / 2, mid + reach / 2}) {
            bool found = false;
            // One column of tolerance for rounding, clamped because the peaks in columns 0 and 399
            // have a neighbour on one side only.
            for (int x = std::max(0, col - 1); x <= std::min(width - 1, col + 1); ++x)
                found = found || IsLine(img.pixel(x, y));
            EXPECT_TRUE(found) << "k=" << k << " y=" << y;
            for (int x = 0; x < width; ++x) {
                // Ink up to two columns away is accepted as the slope of the peak; farther out the
                // row must be empty.
                if (std::abs(x - col) > 2) {
                    ASSERT_FALSE(IsLine(img.pixel(x, y))) << "k=" << k << " x=" << x << " y=" << y;
                }
            }
        }
    }
}

TEST(AudioPaint, AWidePictureHasNoSeamAtTheStripBorders)
{
    // 60000 samples ramp from 0 to just under 16384. The top edge climbs 100 / 1.15 = 87 rows over
    // 20000 columns, about one row every 230 columns, so a jump between neighbours stands out.
    const int width = 20000, height = 200, perPx = 3;
    TAudioPaint w;
    w.resize(width, height);
    TFileData d(size_t(width * perPx));
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = int16_t(i * 16384 / d.size());
    Feed(w, d);
    // Draws into the control's own buffer, which is then read directly and not through render().
    w.RedrawBuffer();
    const QImage &img = w.BufferImage();
    ASSERT_EQ(img.width(), width);
    // the top edge of the ramp at every column, from the picture
    std::vector<int> top(width, height / 2);
    // Scans from the top, so the first ink met is the upper edge. A column without ink keeps the
    // middle row, which is also where a silent one would lie.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height / 2; ++y)
            if (IsLine(img.pixel(x, y))) {
                top[size_t(x)] = y;
                break;
            }
    // Rows count downwards, so a rising ramp means falling values. One row back is allowed for
    // antialiasing, and at most two rows up in a single step.
    for (int x = 1; x < width; ++x) {
        // rising all the way: a restart or repeated stretch would step back down
        ASSERT_LE(top[size_t(x)], top[size_t(x - 1)] + 1) << x;
        ASSERT_LE(top[size_t(x - 1)] - top[size_t(x)], 2) << x;
    }
    // Both sides of each strip border must match the height computed from the samples. At 8192 the
    // ramp has reached 24576 / 60000 = 0.4096 of full scale, which is 35.6 rows above the middle,
    // so row 64.4; at 16384 it is row 28.8.
    for (const int border : {8192, 16384}) {
        const double expect = height / 2 - (border * perPx * 16384.0 / d.size()) / 16384 / 1.15 * height / 2;
        EXPECT_NEAR(top[size_t(border)], expect, 2.0) << border;
        EXPECT_NEAR(top[size_t(border - 1)], expect, 2.0) << border;
    }
}

TEST(AudioPaint, LabelTagsFlipAtTheRightEdgeAndStayAboveTheBottom)
{
    TAudioPaint w;
    w.resize(1000, 100);
    Feed(w, TFileData(4000, 0));
    auto add = [&](int64_t ms, int y) {
        auto l = std::make_unique<TAPLabel>();
        l->Caption = QStringLiteral("Cue In");
        l->Pos = ms;
        l->YPos = y;
        l->BackColor = 0x00A000;
        w.Labels.push_back(std::move(l));
    };
    add(1000, 5);   // x = 100
    // The YPos of 300 lies far below a control 100 high; the tag is held with its top 15 pixels
    // above the bottom edge, at 85.
    add(9990, 300); // x = 999, tag would overflow
    const QRect a = w.LabelTagRect(0), b = w.LabelTagRect(1);
    EXPECT_EQ(a.left(), 100);
    EXPECT_EQ(a.top(), 5);
    EXPECT_LT(b.right(), 999);
    EXPECT_GE(b.left() + b.width(), 999 - 3); // flipped by its own width
    EXPECT_GT(b.width(), 10);
    EXPECT_EQ(b.top(), 100 - 15);
    const QImage img = Render(w);
    EXPECT_EQ(img.pixel(100, 50) | 0xFF000000u, Rgb(0x00A000)); // the label's line
}

TEST(AudioPaint, LabelDragsAreClampedToTheFile)
{
    TAudioPaint w;
    w.resize(1000, 100);
    // The extra 1234 bytes add 3.497 ms, so the length is no whole number of milliseconds and the
    // upper clamp has to cut it to 10003.
    Feed(w, TFileData(4000, 0), 10 * 352800 + 1234, 352800); // 10.0035 s
    auto l = std::make_unique<TAPLabel>();
    l->Pos = 5000;
    w.Labels.push_back(std::move(l));
    const double x = double(w.MsToPx(5000));
    // The move comes before the press so that the label is already hovered when the button goes
    // down.
    Mouse(w, QEvent::MouseMove, x + 1, 50);
    ASSERT_EQ(w.HoverLabel(), 0);
    Mouse(w, QEvent::MouseButtonPress, x + 1, 50);
    EXPECT_TRUE(w.FDragging);
    EXPECT_EQ(w.CursorPos(), 0); // a press on a label leaves the cursor
    Mouse(w, QEvent::MouseMove, -40, 50);
    EXPECT_EQ(w.Labels[0]->Pos, 0);
    // The label goes to the pointer's own pixel; the one pixel between the press and the label's
    // line is not carried along.
    Mouse(w, QEvent::MouseMove, 250, 50);
    EXPECT_EQ(w.Labels[0]->Pos, w.PxToMs(250));
    Mouse(w, QEvent::MouseMove, 3000, 50);
    EXPECT_EQ(w.Labels[0]->Pos, (10 * 352800 + 1234) * 1000LL / 352800); // whole ms of the length
    Mouse(w, QEvent::MouseButtonRelease, 3000, 50);
    EXPECT_FALSE(w.FDragging);
    // a press away from labels moves the cursor
    Mouse(w, QEvent::MouseMove, 500, 50);
    Mouse(w, QEvent::MouseButtonPress, 500, 50);
    // The cursor counts bytes where labels count milliseconds: 500 * 3529234 / 1000 = 1764617.
    EXPECT_EQ(w.CursorPos(), int64_t(500 * double(w.FileLen) / 1000));
    Mouse(w, QEvent::MouseButtonRelease, 500, 50);
}

TEST(AudioPaint, FadeHandlesMoveOnlyWithoutLabelDragAndKeepTheirOrder)
{
    TAudioPaint w;
    w.resize(1000, 100);
    const int64_t len = 10 * 352800;
    Feed(w, TFileData(4000, 0), len);
    w.SetShowIntro(true);
    w.SetColorFade(0x0000FF);
    // The four positions are bytes, placed at x = 100, 200, 500 and 900. A handle's X is 3 less
    // than the position it marks, hence the 97 expected for the start.
    w.SetPosStart(len / 10);
    w.SetPosFadeIn(len / 5);
    w.SetPosFadeOut(len / 2);
    w.SetPosEnd(len * 9 / 10);
    Render(w); // places the handles
    const auto start = w.Points()[0];
    EXPECT_NEAR(start.X, 100 - 3, 0.01);

    // AllowLabelDrag: the handle is hovered but never moves
    Mouse(w, QEvent::MouseMove, start.X + 2, start.Y + 2);
    EXPECT_EQ(w.HoverPoint(), 0);
    Mouse(w, QEvent::MouseButtonPress, start.X + 2, start.Y + 2);
    Mouse(w, QEvent::MouseMove, 600, 50);
    Mouse(w, QEvent::MouseButtonRelease, 600, 50);
    EXPECT_EQ(w.PosStart(), len / 10);

    w.AllowLabelDrag = false;
    // The cases share one control and each starts from the state the one before it left, so their
    // order matters. The second begins with start and fade-in both at x = 250, the fourth with
    // fade-out and end both at 375; the right handle must still be picked.
    struct Case { int handle; double toX; int64_t start, fadeIn, fadeOut, end; };
    const Case cases[] = {
        {0, 250, len / 4, len / 4, len / 2, len * 9 / 10},       // start past fade-in pulls it along
        {0, -50, 0, len / 4, len / 2, len * 9 / 10},             // left of the control: 0
        {3, 375, 0, len / 4, len * 3 / 8, len * 3 / 8},          // end before fade-out pulls it back
        {3, 1500, 0, len / 4, len * 3 / 8, len},                 // right of the end: the length
    };
    for (const Case &c : cases) {
        // Handles are placed while painting, so each case needs a fresh render before Points() is
        // read.
        Render(w);
        const auto pt = w.Points()[size_t(c.handle)];
        Mouse(w, QEvent::MouseMove, pt.X + 2, pt.Y + 2);
        // Ends the whole test on a mismatch, as the later cases depend on this drag.
        ASSERT_EQ(w.HoverPoint(), c.handle) << c.toX;
        Mouse(w, QEvent::MouseButtonPress, pt.X + 2, pt.Y + 2);
        Mouse(w, QEvent::MouseMove, c.toX, 50);
        Mouse(w, QEvent::MouseButtonRelease, c.toX, 50);
        EXPECT_EQ(w.PosStart(), c.start) << c.toX;
        EXPECT_EQ(w.PosFadeIn(), c.fadeIn) << c.toX;
        EXPECT_EQ(w.PosFadeOut(), c.fadeOut) << c.toX;
        EXPECT_EQ(w.PosEnd(), c.end) << c.toX;
    }
}

TEST(AudioPaint, GainOverFullScaleColoursBothLines)
{
    TAudioPaint w;
    w.resize(400, 120);
    Feed(w, TFileData(4000, int16_t(0.6 * 16384)));
    w.MaxFileData = 0.6f;
    w.SetShowZeroLevel(true);
    // Full scale lies int(60 / 1.15) = 52 rows from the middle, which puts the two lines at rows 8
    // and 112.
    const int d = int(1 / 1.15 * 120 / 2);
    auto lines = [&] {
        const QImage img = Render(w);
        return std::pair{img.pixel(200, 60 - d) | 0xFF000000u, img.pixel(200, 60 + d) | 0xFF000000u};
    };
    auto [up0, down0] = lines();
    EXPECT_EQ(up0, Rgb(vc::RGBToColor(145, 177, 255)));
    EXPECT_EQ(down0, Rgb(vc::RGBToColor(145, 177, 255)));
    // The peak of 0.6 stays below full scale until this change lifts it beyond. Both lines must
    // then turn to 230, the red of ColorHighLevel, though the samples are the same.
    w.SetLevelChange(6);
    auto [up, down] = lines();
    EXPECT_EQ(up, Rgb(230));
    EXPECT_EQ(down, Rgb(230));
}

TEST(AudioPaint, EmptyControlShowsOnlyBackgroundAndIgnoresPresses)
{
    // Feed is never called, so the control has no data: the press must not reach OnMouseDown and
    // no waveform may appear.
    TAudioPaint w;
    w.resize(200, 50);
    int downs = 0;
    w.OnMouseDown.connect([&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; });
    Mouse(w, QEvent::MouseButtonPress, 100, 10);
    EXPECT_EQ(downs, 0);
    const QImage img = Render(w);
    EXPECT_EQ(img.pixel(100, 5) | 0xFF000000u, Rgb(kBack));
    EXPECT_FALSE(IsLine(img.pixel(100, 10)));
}

} // namespace
