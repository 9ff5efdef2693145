// The level meter drawn off-screen at a fixed size and read back by pixels: lit heights,
// the fall-back, the clip marker, segments against smooth bars and the scale.
#include "controls/sulevelgraph.h"
#include "testsupport/paintcounter.h"

#include <QApplication>

#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr TColor LineColour = 0x804020; // segment lines and bar frames
constexpr TColor TextColour = 0xFF0000; // scale numbers: blue

class LevelMeter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Meter.resize(60, 160);
        Meter.SetBackColor(0xFFFFFF);
        Meter.SetFrameColor(0x000000);
        Meter.SetLevelFrameColor(LineColour);
        Meter.SetFontColor(TextColour);
        Meter.SetBackgroundLevelIntensity(90);
        G = Meter.Geometry();
    }
    // A bar pixel is lit when it comes from the bright gradient: red and green together
    // stay well above what the unlit gradient (intensity 90) reaches.
    static bool Lit(QRgb APixel) { return qRed(APixel) + qGreen(APixel) > 200; }
    // The first lit row of the left bar's middle column, or -1.
    int FirstLitRow(const QImage &AImg) const
    {
        const int x = G.LeftX + G.BarWidth / 2;
        for (int y = G.Margin; y < G.Margin + G.BarHeight; ++y)
            if (Lit(AImg.pixel(x, y)))
                return y;
        return -1;
    }
    // Lit rows of the left bar from ATop down, segment lines aside.
    bool LitFrom(const QImage &AImg, int ATop) const
    {
        const int x = G.LeftX + G.BarWidth / 2;
        for (int y = ATop; y < G.Margin + G.BarHeight; ++y)
            if (QColor(AImg.pixel(x, y)) != vc::TColorToQColor(LineColour) && !Lit(AImg.pixel(x, y)))
                return false;
        return true;
    }
    TSuLevelGraph2 Meter;
    TSuLevelGraph2::TGeometry G;
};

TEST_F(LevelMeter, GeometryAndDefaults)
{
    EXPECT_TRUE(Meter.inherits("TSuLevelGraph2"));
    EXPECT_EQ(Meter.Bottom_dB(), -30);
    EXPECT_EQ(Meter.Max_dB(), 0);
    EXPECT_FALSE(Meter.SmoothLevel());
    EXPECT_EQ(TSuLevelGraph2().BackgroundLevelIntensity(), 170);
    EXPECT_EQ((G.BarHeight + ScaleByDPI(1)) % G.Step, 0);
    EXPECT_EQ(G.FallBack, int(std::lround(G.BarHeight / 15.0)));
    EXPECT_EQ(G.RightX, Meter.width() - G.Margin - G.BarWidth);
    // The owner sets them by name.
    Meter.setProperty("Max_dB", 3);
    Meter.setProperty("LevelL", 0.5f);
    EXPECT_EQ(Meter.Max_dB(), 3);
    EXPECT_EQ(Meter.LeftLev(), 16384);
}

struct TLitCase
{
    float Level;
    int LitHeight; // of a bar G.BarHeight (149) high, -30 .. 0 dB
};

TEST_F(LevelMeter, SmoothBarsLightToTheLevel)
{
    ASSERT_EQ(G.BarHeight, 149);
    Meter.SetSmoothLevel(true);
    const TLitCase cases[] = {
        {1.0f, 149},                  // full scale: to the top
        {0.5f, 149 - 30},             // -6.02 dB
        {0.1f, 149 - 99},             // -20 dB
        {std::pow(10.f, -1.5f), 0},   // -30 dB: the bottom
    };
    for (const TLitCase &c : cases) {
        SCOPED_TRACE(c.Level);
        Meter.Reset();
        Meter.SetLevelL(c.Level);
        const QImage img = Meter.Render();
        EXPECT_EQ(Meter.FLL(), c.LitHeight);
        const int top = G.Margin + G.BarHeight - c.LitHeight;
        if (c.LitHeight > 0) {
            EXPECT_EQ(FirstLitRow(img), top);
            EXPECT_TRUE(LitFrom(img, top));
        } else {
            EXPECT_EQ(FirstLitRow(img), -1);
        }
        // The right channel stayed at 0: unlit.
        for (int y = G.Margin; y < G.Margin + G.BarHeight; ++y)
            ASSERT_FALSE(Lit(img.pixel(G.RightX + G.BarWidth / 2, y))) << y;
    }
}

TEST_F(LevelMeter, ZeroIsUnlitAndFullIsLitToTheTop)
{
    Meter.SetLevelL(0);
    Meter.SetLevelR(1.0f);
    const QImage img = Meter.Render();
    EXPECT_EQ(FirstLitRow(img), -1);
    const int x = G.RightX + G.BarWidth / 2;
    EXPECT_TRUE(Lit(img.pixel(x, G.Margin)));
    EXPECT_TRUE(Lit(img.pixel(x, G.Margin + G.BarHeight - 1)));
    EXPECT_FALSE(Meter.HitTopLevel()); // exactly full scale is no clip
}

TEST_F(LevelMeter, ClipLatchesTheRedMarkerUntilCleared)
{
    Meter.SetMax_dB(3);
    const int y = Meter.MarkerY();
    const int x = G.LeftX + G.BarWidth / 2;
    const int xr = G.RightX + G.BarWidth / 2;
    const QColor red(255, 0, 0), green(0, 255, 0);
    Meter.SetLevelL(1.0f);
    QImage img = Meter.Render();
    EXPECT_EQ(QColor(img.pixel(x, y)), green);
    EXPECT_FALSE(Meter.HitTopLevel());

    Meter.SetLevelR(1.5f);
    img = Meter.Render();
    EXPECT_TRUE(Meter.HitTopLevel());
    EXPECT_EQ(QColor(img.pixel(x, y)), red);
    EXPECT_EQ(QColor(img.pixel(xr, y)), red);
    EXPECT_TRUE(Lit(img.pixel(xr, G.Margin))); // lit to the top

    // Quiet again and reset: still red until the owner clears it.
    Meter.SetLevelR(0.1f);
    for (int i = 0; i < 20; ++i)
        img = Meter.Render();
    Meter.Reset();
    img = Meter.Render();
    EXPECT_TRUE(Meter.HitTopLevel());
    EXPECT_EQ(QColor(img.pixel(x, y)), red);
    Meter.setProperty("HitTopLevel", false);
    img = Meter.Render();
    EXPECT_EQ(QColor(img.pixel(x, y)), green);
}

TEST_F(LevelMeter, NoMarkerAtZeroDecibelTop)
{
    Meter.SetLevelL(1.5f);
    const QImage img = Meter.Render();
    EXPECT_TRUE(Meter.HitTopLevel());
    for (int y = 0; y < img.height(); ++y)
        ASSERT_NE(QColor(img.pixel(G.LeftX + 1, y)), QColor(255, 0, 0)) << y;
}

TEST_F(LevelMeter, FallsAFifteenthPerPaint)
{
    Meter.SetSmoothLevel(true);
    Meter.SetLevelL(1.0f);
    Meter.Render();
    Meter.SetLevelL(0);
    int paints = 0;
    int last = Meter.FLL();
    QImage img;
    do {
        img = Meter.Render();
        ++paints;
        EXPECT_EQ(Meter.FLL(), last - G.FallBack);
        last = Meter.FLL();
        ASSERT_LT(paints, 100);
    } while (FirstLitRow(img) != -1);
    EXPECT_EQ(paints, 15);
    // A rise shows at once.
    Meter.SetLevelL(1.0f);
    EXPECT_EQ(FirstLitRow(Meter.Render()), G.Margin);
}

// Fed about 30 times a second: once the bars have come to rest, the same levels again ask
// for no paint, and a new level does.
TEST_F(LevelMeter, AnUnchangedLevelPaintsNothingOnceTheBarsRest)
{
    Meter.show();
    vctest::TPaintCounter paints(&Meter);
    const auto feed = [&](float AL, float AR) {
        Meter.SetLevelL(AL);
        Meter.SetLevelR(AR);
        QApplication::processEvents();
    };
    feed(0.9f, 0.5f);
    for (int i = 0; i < 40; ++i) // the fall-back takes at most fifteen paints
        feed(0.f, 0.f);
    const int fallen = paints.Count;
    EXPECT_GT(fallen, 10) << "the bars fall paint by paint";
    EXPECT_LE(Meter.FLL(), 0) << "unlit";
    for (int i = 0; i < 20; ++i)
        feed(0.f, 0.f);
    EXPECT_EQ(paints.Count, fallen);
    feed(0.f, 0.25f);
    EXPECT_GT(paints.Count, fallen);
    EXPECT_GT(Meter.FRL(), 0);
}

// A new level repaints the rows of the bars between the old top and the new one, never the
// scale and frames; what reaches the window is the whole picture all the same.
TEST_F(LevelMeter, ANewLevelRepaintsOnlyTheRowsItChanges)
{
    Meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Meter));
    vctest::TPaintCounter paints(&Meter);
    const auto feed = [&](float AL, float AR) {
        Meter.SetLevelL(AL);
        Meter.SetLevelR(AR);
        QApplication::processEvents();
    };
    for (int i = 0; i < 20; ++i)
        feed(0.5f, 0.5f);
    const QRect left(G.LeftX, G.Margin, G.BarWidth, G.BarHeight), right(G.RightX, G.Margin, G.BarWidth, G.BarHeight);
    const int before = Meter.FLL();
    paints.Region = QRegion();
    feed(0.9f, 0.5f);
    ASSERT_GT(paints.Region.rectCount(), 0);
    EXPECT_TRUE(paints.Region.subtracted(QRegion(left) + right).isEmpty()) << "inside the bars";
    const QRect l = paints.Region.intersected(left).boundingRect();
    EXPECT_LE(l.height(), Meter.FLL() - before + G.Step) << "the rows the rise lit";
    EXPECT_LE(paints.Region.intersected(right).boundingRect().height(), 1) << "the right bar did not move";

    // Falls and rises in both bars, each painting its rows only: the window shows what
    // one whole paint of the end state shows.
    for (float level : {0.2f, 0.0f, 0.7f, 0.1f, 0.0f, 0.0f, 0.3f})
        for (int i = 0; i < 4; ++i)
            feed(level, 0.6f - level / 2);
    for (int i = 0; i < 20; ++i)
        feed(0.3f, 0.45f);
    ASSERT_TRUE(Meter.Settled());
    const QImage shown = Meter.screen()->grabWindow(Meter.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = Meter.Render().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), whole.size());
    EXPECT_TRUE(shown == whole);
}

TEST_F(LevelMeter, SegmentsAgainstSmooth)
{
    const int x = G.LeftX + G.BarWidth / 2;
    const QColor line = vc::TColorToQColor(LineColour);
    for (float level : {0.9f, 0.5f, 0.33f, 0.2f, 0.07f}) {
        SCOPED_TRACE(level);
        Meter.SetSmoothLevel(false);
        Meter.Reset();
        Meter.SetLevelL(level);
        QImage img = Meter.Render();
        const int first = FirstLitRow(img);
        ASSERT_GE(first, 0);
        // The lit part starts on a multiple of the step, whole segments only.
        EXPECT_EQ((first - G.Margin) % G.Step, 0);
        EXPECT_LE(first - G.Margin, G.BarHeight - Meter.FLL());
        EXPECT_GT(first - G.Margin, G.BarHeight - Meter.FLL() - G.Step);

        Meter.SetSmoothLevel(true);
        Meter.Reset();
        Meter.SetLevelL(level);
        img = Meter.Render();
        EXPECT_EQ(FirstLitRow(img), G.Margin + G.BarHeight - Meter.FLL());
    }
    // Lines cross the bars every 1 + gap rows without smoothing, none with it.
    Meter.SetLevelL(1.0f);
    int lines = 0;
    Meter.SetSmoothLevel(false);
    QImage img = Meter.Render();
    for (int y = G.Margin; y < G.Margin + G.BarHeight; ++y)
        if (QColor(img.pixel(x, y)) == line) {
            ++lines;
            EXPECT_EQ((y - ScaleByDPI(1)) % (1 + G.Gap), 0) << y;
        }
    EXPECT_GE(lines, G.BarHeight / (1 + G.Gap) - 1);
    Meter.SetSmoothLevel(true);
    img = Meter.Render();
    for (int y = G.Margin; y < G.Margin + G.BarHeight; ++y)
        ASSERT_NE(QColor(img.pixel(x, y)), line) << y;
    // The frames around both bars.
    EXPECT_EQ(QColor(img.pixel(G.LeftX - 1, G.Margin + 10)), line);
    EXPECT_EQ(QColor(img.pixel(G.LeftX + G.BarWidth, G.Margin + 10)), line);
    EXPECT_EQ(QColor(img.pixel(G.RightX - 1, G.Margin + 10)), line);
}

TEST_F(LevelMeter, UnlitBarsFollowTheIntensity)
{
    const int x = G.LeftX + G.BarWidth / 2;
    Meter.SetSmoothLevel(true);
    QImage img = Meter.Render();
    const QRgb top90 = img.pixel(x, G.Margin);
    const QRgb bottom90 = img.pixel(x, G.Margin + G.BarHeight - 1);
    EXPECT_LE(qGreen(top90), 3);
    EXPECT_NEAR(qRed(top90), 90, 3); // the blend has barely begun
    EXPECT_NEAR(qGreen(bottom90), 90, 1);
    Meter.SetBackgroundLevelIntensity(140);
    img = Meter.Render();
    EXPECT_NEAR(qRed(img.pixel(x, G.Margin)), 140, 4);
}

TEST_F(LevelMeter, ScaleNumbersFromTopToBottom)
{
    const QVector<TSuLevelGraph2::TScaleMark> marks = Meter.ScaleMarks();
    ASSERT_GE(marks.size(), 3);
    EXPECT_EQ(marks.front().Value, 0);
    EXPECT_EQ(marks.front().Top, 3);
    EXPECT_EQ(marks.back().Value, 30);
    const int t = QFontMetrics(Meter.font()).height() + 2;
    for (int i = 1; i < marks.size(); ++i) {
        EXPECT_GT(marks[i].Value, marks[i - 1].Value);
        EXPECT_GE(marks[i].Top - marks[i - 1].Top, int(1.5 * t));
    }
    // The numbers are drawn in the font colour between the bars, near their boxes.
    const QImage img = Meter.Render();
    const auto inkNear = [&](int ATop) {
        for (int y = std::max(ATop - 8, 0); y < std::min(ATop + 18, img.height()); ++y)
            for (int x = G.LeftX + G.BarWidth + 1; x < G.RightX - 1; ++x)
                if (qBlue(img.pixel(x, y)) > 128 && qRed(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkNear(marks.front().Top));
    EXPECT_TRUE(inkNear(marks.back().Top));

    // A scale above 0 dB: its top number, then 0 always.
    Meter.SetMax_dB(3);
    const QVector<TSuLevelGraph2::TScaleMark> up = Meter.ScaleMarks();
    ASSERT_GE(up.size(), 2);
    EXPECT_EQ(up[0].Value, 3);
    EXPECT_EQ(up[1].Value, 0);
}

TEST_F(LevelMeter, ResetKeepsTheClipFlag)
{
    Meter.SetLevelL(2.0f);
    Meter.SetLevelR(0.5f);
    Meter.Render();
    ASSERT_GT(Meter.FLL(), 0);
    Meter.Reset();
    EXPECT_EQ(Meter.LeftLev(), 0);
    EXPECT_EQ(Meter.RightLev(), 0);
    EXPECT_LE(Meter.FLL(), 0) << "unlit";
    EXPECT_EQ(Meter.FRL(), 0);
    EXPECT_TRUE(Meter.HitTopLevel());
    EXPECT_EQ(FirstLitRow(Meter.Render()), -1);
}

TEST_F(LevelMeter, LeftClickReportsTheMeter)
{
    QObject *sender = nullptr;
    int clicks = 0;
    Meter.OnClick.connect([&](QObject *AMeter) {
        sender = AMeter;
        ++clicks;
    });
    QTest::mouseClick(&Meter, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&Meter, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, &Meter);
}

TEST_F(LevelMeter, TinySizesPaintWithoutBars)
{
    for (QSize s : {QSize(0, 0), QSize(8, 8), QSize(12, 200), QSize(200, 11)}) {
        Meter.resize(s);
        Meter.SetLevelL(1.0f);
        const QImage img = Meter.Render();
        EXPECT_FALSE(img.isNull());
    }
}

} // namespace

// Paints after the first copy only the bars' changed rows into the kept picture: after a
// fall, a look change and a rise, it equals the picture of a fresh meter painted once at
// the same levels.
TEST_F(LevelMeter, KeptPictureEqualsAFreshOne)
{
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Meter.SetSmoothLevel(smooth);
        Meter.SetMax_dB(0);
        Meter.SetLevelL(1.0f);
        Meter.SetLevelR(0.5f);
        Meter.Render();
        Meter.SetLevelL(0);
        Meter.SetLevelR(0);
        for (int i = 0; i < 6; ++i)
            Meter.Render();
        Meter.SetMax_dB(3); // a new look mid-way
        Meter.Render();
        Meter.SetMax_dB(0);
        Meter.Render();
        Meter.SetLevelL(0.9f); // both rise above what is left of the fall
        Meter.SetLevelR(0.7f);
        const QImage kept = Meter.Render();

        TSuLevelGraph2 fresh;
        fresh.resize(Meter.size());
        for (const char *prop : {"BackColor", "FrameColor", "LevelFrameColor", "FontColor", "BackgroundLevelIntensity",
                                 "SmoothLevel", "Max_dB", "Bottom_dB", "LevelL", "LevelR"})
            fresh.setProperty(prop, Meter.property(prop));
        fresh.setFont(Meter.font());
        EXPECT_EQ(fresh.Render(), kept);
        EXPECT_EQ(fresh.FLL(), Meter.FLL());
        EXPECT_EQ(fresh.FRL(), Meter.FRL());
    }
}
