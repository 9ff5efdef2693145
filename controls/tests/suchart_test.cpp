// The line chart drawn off-screen and read back by pixels: markers and broken lines, the
// top and bottom of the scale, ticks of the value and label axes, one point, a scale
// without a top, and the hover hint.
#include "controls/suchart.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;
constexpr TColor Grid = 0xC0C0C0;
constexpr TColor TextBlue = 0xFF0000;
constexpr TColor Blue = 0xFF0000;

class Chart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        C.resize(400, 200);
        C.SetBackColor(White);
        C.SetFrameColor(Black);
        C.SetLineColor(Grid);
        C.SetColor(0x808080);
        C.SetFontColor(TextBlue);
        C.SetMaxY(10);
        C.OnGetData = [this](int32_t ALine, int32_t AIdx, int32_t &AValue) {
            if (ALine < int(Values.size()) && AIdx < int(Values[size_t(ALine)].size()))
                AValue = Values[size_t(ALine)][size_t(AIdx)];
        };
    }
    void Show(std::vector<std::vector<int32_t>> AValues)
    {
        Values = std::move(AValues);
        C.SetLineCount(int(Values.size()));
        C.FValueCount = Values.empty() ? 0 : int(Values[0].size());
        Img = C.Render();
    }
    // A pixel of the red series, plain or blended into the white plot area.
    bool Red(int X, int Y) const
    {
        const QRgb p = Img.pixel(X, Y);
        return qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60;
    }
    bool RedInColumn(int X, int AFromY = 1, int AToY = 178) const
    {
        for (int y = AFromY; y <= AToY; ++y)
            if (Red(X, y))
                return true;
        return false;
    }
    bool Is(int X, int Y, TColor AColor) const { return Img.pixel(X, Y) == vc::TColorToQColor(AColor).rgb(); }

    TSuChart C;
    std::vector<std::vector<int32_t>> Values;
    QImage Img;
};

// Plot area 400 x 200: left margin 35, bottom 20, so y(v) = 180 - v * 18 with MaxY 10.
TEST_F(Chart, PointsWithoutValueBreakTheLine)
{
    Show({{5, -1, 7, 8}});
    ASSERT_EQ(Img.size(), QSize(400, 200));
    // x of point j: j * 365 / 3 + 35; the last is moved in to 398.
    EXPECT_TRUE(Red(36, 90));                  // point 0 at the left margin
    EXPECT_FALSE(RedInColumn(157));            // point 1 has no marker
    EXPECT_FALSE(RedInColumn(96));             // no line from point 0 to point 1
    EXPECT_FALSE(RedInColumn(217));            // nor from point 1 to point 2
    EXPECT_TRUE(Red(278, 54) || Red(279, 54)); // point 2
    EXPECT_TRUE(Red(338, 45) || Red(338, 44) || Red(338, 46)); // the line from point 2 to point 3
    EXPECT_TRUE(RedInColumn(397, 34, 38));     // point 3
    EXPECT_FALSE(RedInColumn(397, 40, 178));
}

TEST_F(Chart, TopValueAtTheTopEdgeAndZeroTwoPixelsAboveTheAxis)
{
    Show({{10, 10, 10}});
    // At the top: the line lies on the frame, the middle point's marker shows in the first
    // row inside it.
    EXPECT_TRUE(RedInColumn(217, 1, 1) || RedInColumn(218, 1, 1));
    EXPECT_FALSE(RedInColumn(217, 3, 178) || RedInColumn(218, 3, 178));
    EXPECT_FALSE(RedInColumn(100, 2, 178));
    // Zero lies on row 178 (180 moved up by two).
    Show({{0, 0}});
    EXPECT_TRUE(Red(200, 177) || Red(200, 178));
    EXPECT_FALSE(RedInColumn(200, 1, 175));
    // Nothing of a series below the plot area.
    for (int x = 36; x < 398; ++x)
        for (int y = 179; y < 200; ++y)
            ASSERT_FALSE(Red(x, y)) << x << "," << y;
}

TEST_F(Chart, ValueAxisTicksAndGrid)
{
    C.SetMaxY(25);
    Show({{}});
    // Labels 0, 5, 10, 15, 20 at y = 180 - v / 25 * 180; the top value has none.
    for (int y : {180, 144, 108, 72, 36}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(Is(31, y, Black) && Is(34, y, Black));
        EXPECT_FALSE(Is(30, y, Black));
        if (y < 180) { // the zero line lies under the frame
            EXPECT_TRUE(Is(36, y, Grid) && Is(397, y, Grid));
        }
    }
    EXPECT_TRUE(Is(35, 0, Black) && Is(398, 10, Black) && Is(200, 178, Black)); // the frame
    EXPECT_TRUE(Is(200, 100, White));
    EXPECT_TRUE(Is(10, 190, 0x808080)); // outside the plot area
}

TEST_F(Chart, NarrowChartDrawsLabelsThatDoNotOverlap)
{
    C.OnGetLabel = [](int32_t AIdx, QString &AText) { AText = QString::number(AIdx); };
    C.resize(200, 120);
    Show({std::vector<int32_t>(24, 3)});
    const QVector<int32_t> ticks = C.TicksX();
    ASSERT_EQ(ticks.size(), 24);
    EXPECT_EQ(ticks.first(), 35);
    EXPECT_EQ(ticks.last(), 199);
    const int tickY = 100 + 2; // below the plot area
    std::vector<int> drawn;
    for (int i = 0; i < 24; ++i)
        if (Is(ticks[i], tickY, Black))
            drawn.push_back(i);
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_LT(drawn.size(), 24u);
    EXPECT_EQ(drawn.front(), 0);
    EXPECT_EQ(drawn.back(), 23); // always drawn
    const QFontMetrics fm(C.font());
    for (size_t k = 1; k + 1 < drawn.size(); ++k)
        EXPECT_GT(ticks[drawn[k]] - ticks[drawn[k - 1]], fm.horizontalAdvance(QStringLiteral("9"))) << k;
    // The last label is set right-aligned to its tick: its text lies left of it.
    bool text = false;
    for (int x = 199 - fm.horizontalAdvance(QStringLiteral("23")); x < 200; ++x)
        for (int y = 106; y < 120; ++y)
            text = text || qBlue(Img.pixel(x, y)) - qRed(Img.pixel(x, y)) > 60;
    EXPECT_TRUE(text);
    // A wide chart has room for every label.
    C.resize(1600, 120);
    Img = C.Render();
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(Is(C.TicksX()[i], tickY, Black)) << i;
}

TEST_F(Chart, OnePointStandsAtTheLeftMargin)
{
    C.OnGetLabel = [](int32_t, QString &AText) { AText = QStringLiteral("12:00"); };
    Show({{5}});
    ASSERT_FALSE(Img.isNull());
    EXPECT_EQ(C.TicksX(), QVector<int32_t>{35});
    EXPECT_TRUE(Red(36, 90));
    EXPECT_TRUE(Is(35, 182, Black)); // its tick
}

TEST_F(Chart, ScaleWithoutATopIsDrawnAsOne)
{
    for (int maxY : {0, -5}) {
        SCOPED_TRACE(maxY);
        C.SetMaxY(maxY);
        Show({{1, 0}});
        ASSERT_FALSE(Img.isNull());
        EXPECT_TRUE(RedInColumn(36, 1, 2));      // 1 at the top
        EXPECT_TRUE(RedInColumn(396, 176, 178)); // 0 at the bottom
    }
}

TEST_F(Chart, LaterSeriesAreDrawnUnderSeriesZero)
{
    C.OnGetSeriesColor = [](int32_t ALine, TColor &AColor) { AColor = ALine == 0 ? Blue : TColor(0x0000FF); };
    Show({{5, 5}, {5, 5}});
    const QRgb p = Img.pixel(200, 90);
    EXPECT_GT(qBlue(p) - qRed(p), 60);
}

TEST_F(Chart, HintShowsSeriesZeroNearATick)
{
    Show({{5, -1, 7, 8}});
    C.MouseMove(35 + 4, 150); // within four pixels of point 0
    EXPECT_TRUE(C.HintShown());
    EXPECT_EQ(C.HintText(), QStringLiteral("5"));
    Img = C.Render();
    EXPECT_TRUE(Is(39, 135, 0x808080) && Is(68, 149, 0x808080)); // the box's outline, 30 x 15
    EXPECT_TRUE(Is(40, 137, White));
    C.MouseMove(35 + 5, 150); // five away: too far
    EXPECT_FALSE(C.HintShown());
    C.MouseMove(C.TicksX()[1], 150); // no value there
    EXPECT_FALSE(C.HintShown());
    // Near the right edge the box is moved in.
    C.MouseMove(C.TicksX()[3] - 2, 100);
    ASSERT_TRUE(C.HintShown());
    EXPECT_EQ(C.HintText(), QStringLiteral("8"));
    Img = C.Render();
    EXPECT_TRUE(Is(370, 85, 0x808080) && Is(399, 99, 0x808080));
}

TEST_F(Chart, TooSmallToDraw)
{
    for (QSize s : {QSize(35, 100), QSize(100, 20), QSize(10, 10)}) {
        C.resize(s);
        Show({{1, 2}});
        EXPECT_TRUE(Img.isNull()) << s.width() << "x" << s.height();
    }
}

} // namespace
