/*
 * Paints a line chart and its hover hint from values the owner's callbacks supply. Render builds
 * the picture back to front: background and frame, value axis, label axis, grid, series, then the
 * hint. On the way it leaves the x of each point in FTicksX, which MouseMove searches to turn a
 * mouse position into a point index. MouseMove in turn only fills FHint and asks for a repaint, so
 * the hint appears with the next Render. Hover therefore works on the positions of the latest
 * Render.
 */
#include "controls/suchart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A horizontal or vertical line from (AX1, AY1) up to, not including, (AX2, AY2).
void Line(QPainter &APainter, int AX1, int AY1, int AX2, int AY2, const QColor &AColor)
{
    // The start pixel is drawn and the end pixel is not, in either direction: from x 5 to x 2 this
    // fills columns 3, 4 and 5. Equal ends or a slanted line draw nothing.
    if (AY1 == AY2 && AX2 != AX1)
        APainter.fillRect(std::min(AX1, AX2 + 1), AY1, std::abs(AX2 - AX1), 1, AColor);
    else if (AX1 == AX2 && AY2 != AY1)
        APainter.fillRect(AX1, std::min(AY1, AY2 + 1), 1, std::abs(AY2 - AY1), AColor);
}

// The pixels of a rectangle's edge, AW x AH from (AX, AY).
void Outline(QPainter &APainter, int AX, int AY, int AW, int AH, const QColor &AColor)
{
    if (AW <= 0 || AH <= 0)
        return;
    APainter.fillRect(AX, AY, AW, 1, AColor);
    APainter.fillRect(AX, AY + AH - 1, AW, 1, AColor);
    APainter.fillRect(AX, AY, 1, AH, AColor);
    APainter.fillRect(AX + AW - 1, AY, 1, AH, AColor);
}

} // namespace

TSuChart::TSuChart(QWidget *AParent) : QWidget(AParent)
{
    // Without tracking, Qt sends move events only while a button is held, and the hint would not
    // follow a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Like the setters below, it goes through Store, which asks for a repaint only when the value
// differs.
void TSuChart::SetLineCount(int32_t AValue) { Store(FLineCount, AValue); }
void TSuChart::SetBackColor(TColor AValue) { Store(FBackColor, AValue); }
void TSuChart::SetFrameColor(TColor AValue) { Store(FFrameColor, AValue); }
void TSuChart::SetLineColor(TColor AValue) { Store(FLineColor, AValue); }
void TSuChart::SetColor(TColor AValue) { Store(FColor, AValue); }
void TSuChart::SetFontColor(TColor AValue) { Store(FFontColor, AValue); }
void TSuChart::SetMaxY(int32_t AValue) { Store(FMaxY, AValue); }
void TSuChart::SetLineWidth(int32_t AValue) { Store(FLineWidth, AValue); }
void TSuChart::SetFirstLineWidth(int32_t AValue) { Store(FFirstLineWidth, AValue); }
void TSuChart::SetLastLineWidth(int32_t AValue) { Store(FLastLineWidth, AValue); }

int32_t TSuChart::ValueAt(int32_t ALine, int32_t AIdx) const
{
    // Starting at -1 makes a missing handler, or one that leaves the value alone, read as "no
    // value".
    int32_t v = -1;
    if (OnGetData)
        OnGetData(ALine, AIdx, v);
    return v;
}

QImage TSuChart::Render()
{
    const int W = width(), H = height();
    const int L = ScaleByDPI(35), B = ScaleByDPI(20);
    // Cleared before the size check, so a chart too small to draw leaves no old ticks for
    // MouseMove to match.
    FTicksX.clear();
    if (B >= H || L >= W)
        return QImage();
    const int N = std::max(FValueCount, 0);
    // Without a scale there is nothing to divide by: a top below 1 is drawn as 1.
    const double maxY = std::max(FMaxY, 1);
    const int plotH = H - B;

    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(vc::TColorToQColor(ColorToRGB(FColor)));
    QPainter p(&img);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QColor frame = vc::TColorToQColor(ColorToRGB(FFrameColor));
    const QColor grid = vc::TColorToQColor(ColorToRGB(FLineColor));
    const QColor text = vc::TColorToQColor(ColorToRGB(FFontColor));

    p.fillRect(L, 0, W - 1 - L, H - 1 - B, vc::TColorToQColor(ColorToRGB(FBackColor)));
    Outline(p, L, 0, W - 1 - L, H - 1 - B, frame);

    // Value axis: five steps, the top value itself unlabelled.
    p.setPen(text);
    for (int i = 0; i <= 4; ++i) {
        // Rounded before y is computed, so each grid line sits at the number its label shows: with
        // a top of 12 the first step is 2, not 2.4.
        const double v = std::round(maxY / 5.0 * i);
        const int y = int(plotH - v / maxY * plotH);
        Line(p, L - ScaleByDPI(4), y, L, y, frame);
        const QString label = QString::number(v, 'f', 0);
        p.drawText(QRect(0, y - fm.height() / 2, ScaleByDPI(31), ScaleByDPI(12)), Qt::AlignRight | Qt::AlignVCenter,
                   label);
        Line(p, L + 1, y, W - 2, y, grid);
    }

    // Label axis.
    const auto label = [this](int AIdx) {
        QString s;
        if (OnGetLabel)
            OnGetLabel(AIdx, s);
        return s;
    };
    // Keeps room at the right for the last point's label, which is drawn in any case.
    const int rightLimit = OnGetLabel && N > 0 ? W - fm.horizontalAdvance(label(N - 1)) : W;
    int lastRight = std::numeric_limits<int>::min();
    for (int i = 0; i < N; ++i) {
        const QString s = label(i);
        const int tw = fm.horizontalAdvance(s);
        // One point stands at the left margin, as the first of several does.
        const int x = N > 1 ? int(qint64(W - L - 1) * i / (N - 1)) + L : L;
        // Labels are centred on their tick, except the first, which starts just left of it, and
        // the last, which ends just right of it.
        int left = i == 0 ? x - ScaleByDPI(4) : x - tw / 2;
        if (i == N - 1 && i > 0)
            left = x + ScaleByDPI(2) - tw;
        const int right = left + tw;
        // Stored even when the label is skipped, because the grid loop and MouseMove index this
        // list by point. With W 335, L 35 and four points it holds 35, 134, 234 and 334.
        FTicksX.append(x);
        if ((left > lastRight && right < rightLimit) || i == N - 1) {
            Line(p, x, plotH, x, plotH + ScaleByDPI(4), frame);
            p.drawText(QRect(left, plotH + ScaleByDPI(4) + ScaleByDPI(2), tw, ScaleByDPI(10)),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, s);
            lastRight = right;
        }
    }
    for (int i = 1; i < N - 1; ++i)
        Line(p, FTicksX[i], 1, FTicksX[i], plotH - 2, grid);

    p.setRenderHint(QPainter::Antialiasing, true);
    // Runs backwards so that series 0 is painted last and lies on top.
    for (int line = FLineCount - 1; line >= 0; --line) {
        TColor c = vc::RGBToColor(255, 0, 0);
        if (OnGetSeriesColor)
            OnGetSeriesColor(line, c);
        QColor qc = vc::TColorToQColor(ColorToRGB(c));
        qc.setAlpha(255);
        // A single series is both first and last; the last width is the one used.
        const int width = line == FLineCount - 1 ? FLastLineWidth : line == 0 ? FFirstLineWidth : FLineWidth;
        QPen pen(qc, std::max(ScaleByDPI(width), 1));
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Values above the top give a y above the plot; the clip cuts them off inside the frame.
        p.setClipRect(QRect(L + 1, 1, W - L - 2, plotH - 2));
        QPolygonF run;
        const auto flush = [&] {
            // A lone point between gaps has no line to draw and shows only as its marker.
            if (run.size() > 1)
                p.drawPolyline(run);
            run.clear();
        };
        for (int j = 0; j < N; ++j) {
            const int32_t v = ValueAt(line, j);
            // A missing value ends the run, so the line breaks there instead of bridging the gap.
            if (v < 0) {
                flush();
                continue;
            }
            double x = N > 1 ? double(j) * (W - L) / (N - 1) + L : L;
            if (x >= W - 1)
                x = W - 2;
            double y = plotH - v / maxY * plotH;
            // A zero would land on plotH, outside the clip; plotH - 2 is the last row still
            // visible.
            if (y >= plotH)
                y = plotH - 2;
            p.drawRect(QRectF(x - 1, y - 1, 2, 2));
            run.append(QPointF(x, y));
        }
        // Draws the run that reaches the last point, which no gap has ended.
        flush();
        p.setClipping(false);
    }

    if (FHint.Shown) {
        p.setRenderHint(QPainter::Antialiasing, false);
        const int bw = ScaleByDPI(30), bh = ScaleByDPI(15);
        int x = FHint.X;
        if (x + bw > W)
            x = W - bw;
        const QRect box(x, FHint.Y - bh, bw, bh);
        p.fillRect(box, Qt::white);
        Outline(p, box.x(), box.y(), box.width(), box.height(), QColor(0x80, 0x80, 0x80));
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, FHint.Text);
    }
    p.end();
    return img;
}

void TSuChart::paintEvent(QPaintEvent *)
{
    const QImage img = Render();
    if (img.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void TSuChart::MouseMove(int X, int Y)
{
    const bool wasShown = FHint.Shown;
    FHint.Shown = false;
    int found = -1;
    for (int i = 0; i < FTicksX.size(); ++i)
        if (std::abs(FTicksX[i] - X) < 5) {
            // Ticks are tried from the left, and the first one within 4 pixels is taken.
            found = i;
            break;
        }
    if (found >= 0) {
        const int32_t v = ValueAt(0, found);
        if (v >= 0) {
            FHint.Text = QString::number(v);
            FHint.X = X;
            FHint.Y = Y;
            FHint.Shown = true;
            update();
            return;
        }
    }
    // Erases a hint that was showing; moves that neither show nor hide one cost no repaint.
    if (wasShown)
        update();
}

void TSuChart::mouseMoveEvent(QMouseEvent *AEvent)
{
    QWidget::mouseMoveEvent(AEvent);
    const QPoint pos = AEvent->position().toPoint();
    MouseMove(pos.x(), pos.y());
}
