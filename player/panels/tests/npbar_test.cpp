// The now-playing bar rendered offscreen, and its waveform reader over generated files.
#include "core/uihelpers.h"
#include "player/panels/npbar.h"
#include "testsupport/paintcounter.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vc::TNowPlayingBar;

constexpr int W = 200, H = 40;
const QColor Back(177, 255, 179);

// Ordinary alpha blending, channel by channel. White at alpha 150 over Back gives red 150 + 177 *
// 105 / 255 = 223, green 255 and blue 224, the tint expected for the played part.
QColor Over(QColor ADst, QColor ASrc, int AAlpha)
{
    const double a = AAlpha / 255.0;
    return QColor(int(std::lround(ASrc.red() * a + ADst.red() * (1 - a))),
                  int(std::lround(ASrc.green() * a + ADst.green() * (1 - a))),
                  int(std::lround(ASrc.blue() * a + ADst.blue() * (1 - a))));
}

::testing::AssertionResult Near(QColor AGot, QColor AWant)
{
    // Each channel may differ by 3, which absorbs rounding in the blending: 223 against 226
    // passes, 223 against 227 does not.
    if (std::abs(AGot.red() - AWant.red()) <= 3 && std::abs(AGot.green() - AWant.green()) <= 3 &&
        std::abs(AGot.blue() - AWant.blue()) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << AGot.name().toStdString() << " instead of " << AWant.name().toStdString();
}

class NowPlayingBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Bar.resize(W, H);
        Bar.show();
        Bar.SetLen(10000);
        // Without this the played tint would colour the columns left of the cursor, and checks for
        // the bare background would fail there.
        Bar.HidePlayedFill = true;
    }
    // Samples the middle row, well away from the frame drawn along the edge.
    QColor At(const QImage &AImg, int AX) const { return AImg.pixelColor(AX, H / 2); }
    TNowPlayingBar Bar;
};

// One mark to draw and where to look for it: the pixel in column Inside must have Colour, the one
// in column Outside must still be background. Set is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct TMarkCase
{
    const char *Name;
    void (*Set)(TNowPlayingBar &);
    int Inside, Outside;
    QColor Colour;
};

TEST_F(NowPlayingBar, EveryMarkSitsAtItsPixelColumns)
{
    // Len 10000 over 200 columns: 50 ms a column, measured back from the end where noted.
    const TMarkCase cases[] = {
        {"intro 1000 ends at W/10", [](TNowPlayingBar &b) { b.Intro = 1000; }, 20, 21, QColor(255, 170, 170)},
        {"outro 2000 from column 160", [](TNowPlayingBar &b) { b.Outro = 2000; }, 160, 159, QColor(255, 170, 170)},
        {"fade-out 1000 from column 180", [](TNowPlayingBar &b) { b.FadeOut = 1000; }, 180, 179,
         Over(Back, QColor(72, 72, 255), 150)},
        {"mix point 1000 at column 180", [](TNowPlayingBar &b) { b.MixPoint = 1000; }, 180, 182, QColor(255, 0, 0)},
        {"voice-over 5000 for 1000",
         [](TNowPlayingBar &b) {
             // 5000 / 50 puts the start at column 100, and 1000 ms are about 20 columns; column
             // 119 is expected to be clear again.
             b.VOPos = 5000;
             b.VOLen = 1000;
         },
         100, 119, Over(Back, QColor(198, 0, 198), 120)},
    };
    for (const TMarkCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new bar for each case, so that the marks of earlier rows do not add up in the picture.
        TNowPlayingBar bar;
        bar.resize(W, H);
        bar.SetLen(10000);
        bar.HidePlayedFill = true;
        bar.SetPos(9990); // the cursor out of the way, at column 199
        c.Set(bar);
        const QImage img = bar.RenderFrame();
        EXPECT_TRUE(Near(At(img, c.Inside), c.Colour));
        EXPECT_TRUE(Near(At(img, c.Outside), Back));
        EXPECT_TRUE(Near(img.pixelColor(0, 0), QColor(150, 150, 150))) << "the frame";
    }
}

TEST_F(NowPlayingBar, PlayedTintAndCursorFollowThePositionAndNothingIsDrawnWithoutALength)
{
    Bar.HidePlayedFill = false;
    Bar.SetPos(5000);
    QImage img = Bar.RenderFrame();
    // 5000 ms is column 100 of 200, so column 50 lies in the played part and takes the white tint.
    EXPECT_TRUE(Near(At(img, 50), Over(Back, QColor(255, 255, 255), 150)));
    EXPECT_TRUE(Near(At(img, 100), QColor(0x61, 0x61, 0x61)));
    EXPECT_TRUE(Near(At(img, 103), Back));

    for (int len : {0, 1}) {
        SCOPED_TRACE(len);
        Bar.SetLen(len);
        // The length never drops below 1, so 0 and 1 behave alike: both count as "no length", and
        // neither marks nor cursor are drawn, although the position and the marks are set.
        EXPECT_EQ(Bar.Len(), 1);
        Bar.Intro = 1000;
        Bar.Outro = 2000;
        Bar.MixPoint = 1000;
        Bar.VOLen = 500;
        img = Bar.RenderFrame();
        for (int x = 1; x < W - 1; x += 7)
            ASSERT_TRUE(Near(At(img, x), Back)) << x;
    }
}

TEST_F(NowPlayingBar, APositionInsideTheSameColumnIsNotStored)
{
    Bar.SetPos(5000);
    Bar.SetPos(5049); // column 100 still
    EXPECT_EQ(Bar.Pos(), 5000);
    // 5049 / 50 still falls into column 100, 5050 / 50 is column 101. Pos() can thus lag behind
    // the last value passed in by up to one column's worth of time.
    Bar.SetPos(5050);
    EXPECT_EQ(Bar.Pos(), 5050);
}

// A new position repaints the columns between the old cursor and the new one only, and
// the bar on the screen then shows what a whole frame draws.
TEST_F(NowPlayingBar, ANewPositionRepaintsOnlyTheColumnsTheCursorCrossed)
{
    Bar.HidePlayedFill = false;
    // The title runs under the cursor's path, so the partial repaint has to restore text as well
    // as background.
    Bar.SetTitle(QStringLiteral("A title across the bar"));
    Bar.SetPos(2000); // column 40
    // Paints still pending from the setup are done before the counter is attached; otherwise they
    // would widen the counted region to the whole bar.
    QApplication::processEvents();
    vctest::TPaintCounter paints(&Bar);
    Bar.SetPos(2500); // column 50
    QApplication::processEvents();
    ASSERT_GT(paints.Count, 0);
    const QRect r = paints.Region.boundingRect();
    EXPECT_LE(r.left(), 40);
    EXPECT_GE(r.right(), 51); // the cursor is two columns wide
    // Old cursor 40 to 41 and new cursor 50 to 51 span 12 columns; the limit of 20 leaves some
    // margin but rules out a full repaint.
    EXPECT_LT(r.width(), 20) << r.left() << ".." << r.right();
    const QImage shown = Bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = Bar.RenderFrame();
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            ASSERT_TRUE(Near(shown.pixelColor(x, y), whole.pixelColor(x, y))) << x << "," << y;
}

TEST_F(NowPlayingBar, SpectrumPeaksHoldThenFallWhileBarsFallFaster)
{
    Bar.SetVisMode(TNPVisMode::visSpectrum);
    // The product is 15.6 and is cut off, not rounded.
    vc::ShowSpectrum(Bar, {0.02f}); // 0.02 * 39 * 20 = 15 pixels
    Bar.RenderFrame();
    ASSERT_EQ(Bar.FFTPeaks.size(), 1u);
    EXPECT_EQ(Bar.FFTPeaks[0], 15);
    EXPECT_EQ(Bar.FFTFallOff[0], 15);
    const int hold = Bar.FFTPeakStay[0];
    // The hold is counted in frames and scaled with the screen's resolution: 8 at 96 dpi, 12 at
    // 144 dpi.
    EXPECT_EQ(hold, int(std::trunc(8 * Bar.logicalDpiX() / 96.0)));
    vc::ShowSpectrum(Bar, {0.0f});
    // Each RenderFrame moves the animation on by one step, so the test counts frames and needs no
    // timer.
    for (int i = 0; i < hold; ++i)
        Bar.RenderFrame();
    EXPECT_EQ(Bar.FFTPeaks[0], 15) << "held";
    // 15, 8, 1: the bar is down after two frames and stays there for the rest of the hold.
    EXPECT_EQ(Bar.FFTFallOff[0], 1) << "7 pixels a frame, down to the smallest bar";
    Bar.RenderFrame();
    Bar.RenderFrame();
    // The hold is used up, so two more frames take the peak from 15 over 13 to 11.
    EXPECT_EQ(Bar.FFTPeaks[0], 11) << "2 pixels a frame";

    Bar.Reset();
    EXPECT_EQ(Bar.FFTPeaks[0], 0);
    // Reset puts the heights to zero but keeps the number of bands.
    EXPECT_EQ(Bar.FFT.size(), 1u);
}

// The spectrum comes about 30 times a second: silence, once its bars and peaks are down,
// asks for no paint; a new spectrum does.
TEST_F(NowPlayingBar, AnUnchangedSpectrumPaintsNothingOnceItRests)
{
    Bar.SetVisMode(TNPVisMode::visSpectrum);
    QApplication::processEvents();
    vctest::TPaintCounter paints(&Bar);
    const auto feed = [&](std::vector<float> AFFT) {
        vc::ShowSpectrum(Bar, AFFT);
        QApplication::processEvents();
    };
    feed({0.02f, 0.01f});
    // Sixty rounds are ample: at 96 dpi the hold takes 8 frames, and the way from 15 down to 1 in
    // steps of 2 takes 7 more.
    for (int i = 0; i < 60; ++i) // the peaks hold a few frames, then fall 2 pixels a frame
        feed({0.f, 0.f});
    const int rested = paints.Count;
    EXPECT_GT(rested, 10);
    // A peak comes to rest at 1, the smallest bar, and not at 0.
    EXPECT_EQ(Bar.FFTPeaks[0], 1);
    for (int i = 0; i < 20; ++i)
        feed({0.f, 0.f});
    EXPECT_EQ(paints.Count, rested);
    feed({0.f, 0.02f});
    EXPECT_GT(paints.Count, rested);
    EXPECT_EQ(Bar.FFTPeaks[1], 15);
}

// The title is drawn once for what it depends on and kept between frames: a change of its
// text, font, shadow or size shows in the next frame, and frames in between are alike.
TEST_F(NowPlayingBar, TheKeptTitleFollowsItsTextFontShadowAndSize)
{
    Bar.SetTitle(QStringLiteral("Artist - Song"));
    const QImage first = Bar.RenderFrame();
    EXPECT_EQ(Bar.RenderFrame(), first);
    QImage last = first;
    // Compares with the frame just before, so each change must alter the picture by itself.
    const auto changes = [&](const char *AWhat) {
        const QImage now = Bar.RenderFrame();
        EXPECT_NE(now, last) << AWhat;
        last = now;
    };
    Bar.SetTitle(QStringLiteral("Another - Song"));
    changes("text");
    QFont f = Bar.font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    Bar.setFont(f);
    changes("font");
    // Goes to the opposite extreme of the current value, so this is a real change whatever the
    // default is.
    Bar.SetTextWhiteAlpha(Bar.TextWhiteAlpha() > 0 ? 0 : 255);
    changes("shadow");
    Bar.resize(W + 40, H);
    changes("size");
    Bar.SetTitle(QString());
    const QImage empty = Bar.RenderFrame();
    Bar.SetTitle(QStringLiteral("Another - Song"));
    // The text is the one used before the title was emptied; it must show again and not be taken
    // for unchanged.
    EXPECT_NE(Bar.RenderFrame(), empty);
}

TEST_F(NowPlayingBar, TheAccessibleTextIsLabelTitleAndAdditionalTitle)
{
    QLabel caption(QStringLiteral("Now playing"));
    Bar.SetTitleLabel(&caption);
    Bar.SetTitle(QStringLiteral("Artist - Song"));
    // The separator ". " follows the title even when there is no additional title, so the name
    // ends in a space; an empty bar still reads ". ".
    EXPECT_EQ(Bar.accessibleName(), QStringLiteral("Now playing Artist - Song. "));
    Bar.SetAdditionalTitle(QStringLiteral("2:10 left"));
    EXPECT_EQ(Bar.accessibleName(), QStringLiteral("Now playing Artist - Song. 2:10 left"));
    Bar.SetTitleLabel(nullptr);
    Bar.SetAdditionalTitle(QString());
    EXPECT_EQ(Bar.accessibleName(), QStringLiteral("Artist - Song. "));
    Bar.Clear();
    EXPECT_EQ(Bar.accessibleName(), QStringLiteral(". "));
}

TEST_F(NowPlayingBar, TheWaveformPictureIsBuiltOnlyWhenMarkedAndFewSamplesStillFillItsWidth)
{
    Bar.SetVisMode(TNPVisMode::visWave);
    // The frame takes one column on each side of the 200. Fifty samples are stretched over the
    // remaining 198, about four columns each, and column 190 shows that they reach the right end.
    Bar.WF.assign(50, 127); // fewer than the 198 columns
    const QImage img = Bar.RenderFrame();
    EXPECT_EQ(Bar.WaveformBuilds(), 1);
    const QColor wave(38, 190, 255);
    for (int x : {2, 60, 120, 190})
        EXPECT_TRUE(Near(img.pixelColor(x, H / 2 - 5), wave)) << x;
    Bar.RenderFrame();
    Bar.SetPos(5000);
    Bar.RenderFrame();
    EXPECT_EQ(Bar.WaveformBuilds(), 1);
    // The tests change WF directly, and a changed vector alone does not mark the picture; this
    // call does. A new size needs no call, as the third build shows.
    Bar.InvalidateWaveform();
    Bar.RenderFrame();
    EXPECT_EQ(Bar.WaveformBuilds(), 2);
    Bar.resize(W + 10, H);
    Bar.RenderFrame();
    EXPECT_EQ(Bar.WaveformBuilds(), 3);

    Bar.WF.clear();
    Bar.InvalidateWaveform();
    const QImage none = Bar.RenderFrame();
    EXPECT_TRUE(Near(none.pixelColor(60, H / 2), Back));
}

// ---- the reader ----

class WaveformReader : public ::testing::Test
{
protected:
    // The reader is stopped before the fixture's members go, so the folder is not removed while a
    // file in it is still being read.
    void TearDown() override { vc::StopWaveformThread(20000); }
    // ASec seconds of mono float at ARate, silent but for the samples AShape sets.
    QString File(const QString &AName, double ASec, int ARate, const std::function<void(std::vector<float> &)> &AShape)
    {
        std::vector<float> s(size_t(ASec * ARate), 0.0f);
        AShape(s);
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, ARate));
        return f;
    }
    bool ReadWhole(TNowPlayingBar &ABar, const QString &AFile)
    {
        vc::StartWaveformThread(AFile, &ABar);
        const bool done = vctest::waitUntil([] { return vc::WaveformThreadDone(); }, 60000);
        // The reader can be done while its results still wait in the event queue; handling the
        // events brings them into the bar before WF is looked at. The result says that the reader
        // ended, not that it produced a waveform.
        QCoreApplication::processEvents();
        return done;
    }
    QTemporaryDir Dir;
};

TEST_F(WaveformReader, ABurstPeaksInItsColumnAndAOneSampleClickSurvives)
{
    constexpr int Rate = 8000;
    const QString f = File(QStringLiteral("burst.wav"), 10, Rate, [](std::vector<float> &s) {
        for (int i = 6 * Rate; i < 6 * Rate + Rate / 10; ++i)
            s[size_t(i)] = float(0.8 * std::sin(2 * M_PI * 440 * i / Rate));
        // Sample 16001 belongs to entry 16001 / 4 = 4000. A reader that took just the first of
        // each four samples would miss it.
        s[size_t(2 * Rate + 1)] = -0.9f; // not on a multiple of four
    });
    TNowPlayingBar bar;
    bar.resize(W + 2, H);
    bar.SetLen(10000);
    ASSERT_TRUE(ReadWhole(bar, f));
    // One entry for each 16 bytes, which is four mono float samples, plus one: 80000 samples give
    // 20001 entries.
    ASSERT_EQ(bar.WF.size(), size_t(10 * Rate * 4 / 16 + 1));
    // -0.9 * 127 = -114.3, and the sign is kept.
    EXPECT_EQ(bar.WF[size_t(2 * Rate / 4)], -114) << "the click";
    int peakAt = -1, peak = 0;
    for (size_t i = 0; i < bar.WF.size(); ++i)
        if (i != size_t(2 * Rate / 4) && std::abs(int(bar.WF[i])) > peak) {
            peak = std::abs(int(bar.WF[i]));
            peakAt = int(i);
        }
    // 0.8 * 127 is about 101, so the loudest entry must reach 100; it has to lie in entries 12000
    // to 12199, the tenth of a second of the burst.
    EXPECT_GE(peak, 100);
    EXPECT_GE(peakAt, 6 * Rate / 4);
    EXPECT_LT(peakAt, (6 * Rate + Rate / 10) / 4);

    // Drawn: column 120 of 200 (second 6) reaches high, column 150 stays on the middle line.
    bar.SetVisMode(TNPVisMode::visWave);
    const QImage img = bar.RenderFrame();
    const QColor wave(38, 190, 255);
    // The bar is 202 wide, so 200 columns lie inside the frame and column n of the waveform is
    // pixel 1 + n.
    EXPECT_TRUE(Near(img.pixelColor(1 + 120, H / 2 - 5), wave));
    EXPECT_TRUE(Near(img.pixelColor(1 + 150, H / 2 - 5), Back));
    EXPECT_FALSE(Near(img.pixelColor(1 + 40, H / 2 - 5), Back)) << "the click's column (a spike, antialiased)";
}

TEST_F(WaveformReader, AFourHourFileGivesNoWaveform)
{
    // The rate of 100 samples a second keeps four hours down to 1.44 million samples.
    const QString f = File(QStringLiteral("long.wav"), 4 * 3600, 100, [](std::vector<float> &s) {
        for (size_t i = 0; i < s.size(); i += 10)
            s[i] = 0.5f;
    });
    TNowPlayingBar bar;
    bar.resize(W, H);
    bar.SetLen(4 * 3600 * 1000);
    // Stands for the waveform of an earlier file: the reader must clear it, not just add nothing.
    bar.WF.assign(10, 5);
    ASSERT_TRUE(ReadWhole(bar, f));
    EXPECT_TRUE(bar.WF.empty());
}

TEST_F(WaveformReader, ASupersededReaderNeverWritesAgain)
{
    // Ten minutes at 44.1 kHz: several 10 MiB reads.
    const QString longFile = Dir.filePath(QStringLiteral("long.flac"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=44100:duration=600"),
                                  QStringLiteral("-ac"), QStringLiteral("1"), longFile}),
              0);
    const QString shortFile = File(QStringLiteral("short.wav"), 2, 8000, [](std::vector<float> &s) {
        std::fill(s.begin(), s.end(), 0.25f);
    });
    TNowPlayingBar first, second;
    first.SetLen(600000);
    second.SetLen(2000);
    vc::StartWaveformThread(longFile, &first);
    // Its first chunk has come: it is reading.
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !first.WF.empty();
        },
        60000));
    vc::StartWaveformThread(shortFile, &second);
    // Copied right after the second start, with no events handled in between, so a chunk of the
    // first reader delivered later would show as a difference.
    const std::vector<int8_t> kept = first.WF;
    ASSERT_TRUE(vctest::waitUntil([] { return vc::WaveformThreadDone(); }, 60000));
    QElapsedTimer t;
    t.start();
    // Gives late deliveries 300 ms to arrive before the comparison.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_EQ(first.WF, kept);
    ASSERT_EQ(second.WF.size(), size_t(2 * 8000 * 4 / 16 + 1));
    // 0.25 * 127 = 31.75, rounded to 32.
    EXPECT_EQ(second.WF[100], 32);
}

} // namespace
