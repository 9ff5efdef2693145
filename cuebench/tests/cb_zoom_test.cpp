// Zoom and time ruler: the ruler's labels and times, and the window's zoom on real files
// (its widest waveform, its steps, the fit, the scroll that keeps the cursor in place, the
// keys and the wheel).
#include "cb_testutil.h"
#include "cuebench/cb_ruler.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using namespace vc::cuebench;

TEST(TimeRuler, TimesPastAnHourAndTheDashesOutOfRange)
{
    // Times are cut down to whole seconds, not rounded: 59999 ms is still 00:59. Hours appear only
    // from 3600000 ms on and aren't padded, so 3723000 ms reads 1:02:03. A negative time and the
    // largest signed 32-bit value both give dashes.
    struct TCase { int64_t Ms; const char *Text; } cases[] = {
        {0, "00:00"}, {59999, "00:59"}, {61000, "01:01"}, {3599999, "59:59"}, {3600000, "1:00:00"},
        {3723000, "1:02:03"}, {36000000, "10:00:00"}, {-1, "\u2013\u2013:\u2013\u2013"},
        {2147483647, "\u2013\u2013:\u2013\u2013"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(RulerTimeText(c.Ms), QString::fromUtf8(c.Text)) << c.Ms;
}

TEST(TimeRuler, LabelsSitAtEveryTenthTickWhereThereIsRoom)
{
    const QFont f;
    const QFontMetrics fm(f);
    // At 10 px a second over 1000 px, labels fall every 10 s, so the first is at 10 * 10 = 100 px
    // and reads 00:10. Nothing is labelled at 0.
    const std::vector<TRulerLabel> ten = RulerLabels(10, 1000, fm, 5);
    ASSERT_FALSE(ten.empty());
    EXPECT_EQ(ten[0].X, 100);
    EXPECT_EQ(ten[0].Text, "00:10");
    ASSERT_GE(ten.size(), 2u);
    EXPECT_EQ(ten[1].X, 200);
    EXPECT_EQ(ten[1].Text, "00:20");
    // Zoomed far out the labels keep their distance: more than 5 px after each text.
    const std::vector<TRulerLabel> far = RulerLabels(0.5, 2000, fm, 5);
    // With fewer than two labels the loop below would compare nothing and pass.
    ASSERT_GE(far.size(), 2u);
    for (size_t i = 1; i < far.size(); ++i)
        EXPECT_GT(far[i].X, far[i - 1].X + fm.horizontalAdvance(far[i - 1].Text) + 5);
    // An hour's ruler at 1 px a second ends with hours.
    const std::vector<TRulerLabel> hour = RulerLabels(1, 3700, fm, 5);
    // 3700 px at 1 px a second reach past 3600 s, so the last label must have the two colons of
    // the hour form.
    EXPECT_EQ(hour.back().Text.count(u':'), 2) << hour.back().Text.toStdString();
    // A text that would run past the end is left out.
    for (const TRulerLabel &l : RulerLabels(10, 215, fm, 5))
        EXPECT_LE(l.X + fm.horizontalAdvance(l.Text), 215);
}

class ZoomWindow : public cbtest::EditorWindow
{
protected:
    QString Tone(const QString &AName, int ASeconds)
    {
        const QString f = Dir.filePath(AName);
        // An ASSERT can't be used here because it returns without a value. If ffmpeg fails, the
        // test is marked as failed but still goes on with the returned path.
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      QStringLiteral("sine=f=300:d=%1:sample_rate=8000").arg(ASeconds), f}),
                  0);
        return f;
    }
};

TEST_F(ZoomWindow, CtrlZoomInGivesTheWidestWaveformWhateverTheLength)
{
    for (int secs : {2, 13, 75}) {
        auto f = Open(Tone(QStringLiteral("len%1.flac").arg(secs), secs));
        // Taken before any zooming, as the width that both the first fit and the later Ctrl zoom
        // out must match.
        const int view = f->sbWave->viewport()->width();
        EXPECT_NEAR(f->pnWave->width(), view, 1) << secs << " s: fitted after the read";
        f->ZoomIn(true);
        EXPECT_LE(f->pnWave->width(), kMaxWaveformWidth) << secs;
        EXPECT_GE(f->pnWave->width(), kMaxWaveformWidth - 1) << secs;
        EXPECT_EQ(f->Waveform->width(), f->pnWave->width()) << secs;
        EXPECT_EQ(f->Ruler->width(), f->pnWave->width()) << secs;
        // At the limit a further step must leave the zoom untouched, hence the exact comparison
        // below.
        const double most = f->Zoom();
        f->ZoomIn();
        EXPECT_EQ(f->Zoom(), most) << secs << ": no further";
        f->ZoomOut(true);
        EXPECT_NEAR(f->pnWave->width(), view, 1) << secs << ": Ctrl with zoom out fits";
    }
}

TEST_F(ZoomWindow, StepsKeysAndTheWheel)
{
    auto f = Open(Tone("steps.flac", 20));
    // The baseline for the whole test: each group of steps must come back to it before the next
    // one starts.
    const double fit = f->Zoom();
    f->ZoomIn();
    EXPECT_DOUBLE_EQ(f->Zoom(), fit * 1.05);
    f->ZoomOut();
    // Stepping in and out again may leave a floating-point remainder, so this allows a tiny
    // difference.
    EXPECT_NEAR(f->Zoom(), fit, 1e-9);
    QTest::keyClick(f->Waveform, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(f->Zoom(), fit * 1.05, 1e-9);
    QTest::keyClick(f->Waveform, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(f->Zoom(), fit, 1e-9);
    // Two steps in, so that the asterisk has to jump to the fit and can't pass by going back a
    // single step.
    QTest::keyClick(f->Waveform, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(f->Waveform, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_NEAR(f->Zoom(), fit * 1.05 * 1.05, 1e-9);
    QTest::keyClick(f->Waveform, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_NEAR(f->Zoom(), fit, 1e-9);
    const QPointF at(10, 10);
    // An angle delta of 120 is one notch of a common mouse wheel, and should zoom by one 1.05 step
    // without any modifier key.
    QWheelEvent up(at, f->Waveform->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f->Waveform, &up);
    EXPECT_NEAR(f->Zoom(), fit * 1.05, 1e-9);
    QWheelEvent down(at, f->Waveform->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(f->Waveform, &down);
    EXPECT_NEAR(f->Zoom(), fit, 1e-9);
    // Never below 0.01 pixels a second.
    for (int i = 0; i < 400; ++i)
        f->ZoomOut();
    // 400 steps of 1.05 would divide the fit by about 300 million, so only the lower limit can
    // stop the zoom at this value.
    EXPECT_DOUBLE_EQ(f->Zoom(), 0.01);
}

TEST_F(ZoomWindow, AVisibleCursorKeepsItsPlaceAndAHiddenOneTheScrollProportion)
{
    auto f = Open(Tone("scroll.flac", 60));
    for (int i = 0; i < 40; ++i)
        f->ZoomIn();
    QScrollBar *h = f->sbWave->horizontalScrollBar();
    // Without a scroll range there'd be no place to keep, and the shares below would divide by
    // zero.
    ASSERT_GT(h->maximum(), 0);
    h->setValue(h->maximum() / 2);
    const int view = f->sbWave->viewport()->width();
    // The cursor a third into the visible part.
    const int64_t cursorX = h->value() + view / 3;
    // Turns a pixel into a file position. Multiplying first matters in whole numbers, as cursorX /
    // width alone would be 0.
    f->Waveform->SetCursorPos(cursorX * f->Waveform->FileLen / f->pnWave->width());
    // Read back from the widget instead of using view / 3, since the conversion to a file position
    // and back can shift it by rounding.
    const int64_t before = f->Waveform->GetCursorPosPx() - h->value();
    f->ZoomIn();
    EXPECT_NEAR(double(f->Waveform->GetCursorPosPx() - h->value()), double(before), 1.0);
    f->ZoomOut();
    EXPECT_NEAR(double(f->Waveform->GetCursorPosPx() - h->value()), double(before), 1.0);

    // Cursor at the start, out of view: the scroll keeps its share of the range.
    f->Waveform->SetCursorPos(0);
    // Taken after the cursor has moved, so that only the zoom step can change it. The maximum
    // grows with the zoom, so the ratio is compared and not the scroll value.
    const double share = double(h->value()) / h->maximum();
    f->ZoomIn();
    EXPECT_NEAR(double(h->value()) / h->maximum(), share, 0.01);
}

} // namespace
