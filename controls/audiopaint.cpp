/*
 * Paints a waveform in two layers and lets the mouse move what lies on top. Background, peaks and
 * centre line go into a cached image, which RedrawBuffer rebuilds only after NeedRepaint; cursor,
 * fades, level lines and labels are drawn over it at every paint, so moving them needs just
 * update(). A mouse move without a drag records the label or handle under the pointer, a press
 * then starts a drag or sets the cursor, and further moves shift the dragged item. Handles are
 * found where the last paint put them.
 */
#include "controls/audiopaint.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One render target per strip: a picture tens of thousands of pixels wide is drawn in
// pieces no wider than this.
constexpr int kStripWidth = 8192;

QColor Argb(TColor AColor, int AAlpha = 255)
{
    // ArgbFromColor returns an opaque value, so its alpha is masked off first; otherwise the OR
    // would leave it at 255 whatever AAlpha is.
    return QColor::fromRgba((TAudioPaint::ArgbFromColor(AColor) & 0x00FFFFFFu) | (uint32_t(AAlpha) << 24));
}

QFont TagFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(7);
    return f;
}

} // namespace

TAudioPaint::TAudioPaint(QWidget *AOwner) : QWidget(AOwner)
{
    // Qt doesn't erase the background before a paint; the cached picture supplies it. Mouse
    // tracking delivers moves with no button held, which hovering depends on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TAudioPaint::~TAudioPaint() = default;

uint32_t TAudioPaint::ArgbFromColor(TColor AColor)
{
    const TColor c = ColorToRGB(AColor);
    // Red and blue change places: the default ColorLine 0x800000 becomes 0xFF000080.
    return 0xFF000000u | (uint32_t(vc::ColorRed(c)) << 16) | (uint32_t(vc::ColorGreen(c)) << 8) |
           uint32_t(vc::ColorBlue(c));
}

void TAudioPaint::SetCursorPos(int64_t AValue)
{
    if (AValue == FCursorPos)
        return;
    FCursorPos = AValue;
    update();
}

void TAudioPaint::SetShowZeroLevel(bool AValue)
{
    FShowZeroLevel = AValue;
    NeedRepaint();
}

void TAudioPaint::SetLevelChange(double AValue)
{
    // The gain is drawn into the cached peaks, so a plain update() would show the old level.
    FLevelChange = AValue;
    NeedRepaint();
}

void TAudioPaint::SetLeftF(double AValue)
{
    FLeftF = AValue;
    move(int(std::lround(AValue)), y());
}

void TAudioPaint::SetWidthF(double AValue)
{
    // The fraction is kept beside the rounded size: 100.4 resizes to 100 and WidthF still returns
    // 100.4. After a plain resize to 250 the two no longer agree, and WidthF returns 250.
    FWidthF = AValue;
    resize(int(std::lround(AValue)), height());
}

void TAudioPaint::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    setGeometry(ALeft, ATop, AWidth, AHeight);
    // Overwrites any earlier fraction, since a stored 10.4 would still round to a new left of 10
    // and LeftF would go on returning it.
    FLeftF = ALeft;
    FWidthF = AWidth;
}

void TAudioPaint::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
}

void TAudioPaint::moveEvent(QMoveEvent *AEvent)
{
    QWidget::moveEvent(AEvent);
}

double TAudioPaint::LeftF() const
{
    return std::lround(FLeftF) == x() ? FLeftF : double(x());
}

double TAudioPaint::WidthF() const
{
    return std::lround(FWidthF) == width() ? FWidthF : double(width());
}

void TAudioPaint::NeedRepaint()
{
    FRedrawRequired = true;
    update();
}

int64_t TAudioPaint::GetCursorPosPx() const
{
    if (FileLen == 0)
        return 0;
    return int64_t(double(FCursorPos) / double(FileLen) * WidthF());
}

int64_t TAudioPaint::MsToPx(int64_t AMs) const
{
    if (FileLen == 0)
        return -1;
    // Milliseconds become bytes, then a share of the width. At 352800 bytes per second, 1000 ms in
    // a file of 3528000 bytes is a tenth of it, so pixel 50 of 500.
    return int64_t(double(AMs) * BytesInSecond / 1000.0 / double(FileLen) * WidthF());
}

int64_t TAudioPaint::PxToMs(double AX) const
{
    if (WidthF() == 0 || BytesInSecond == 0)
        return -1;
    // The inverse of MsToPx. Both truncate, so a round trip may not give back the same value, and
    // an AX left of the control gives a negative time.
    return int64_t(AX / BytesInSecond * 1000.0 * double(FileLen) / WidthF());
}

TColor TAudioPaint::ZeroLevelColor() const
{
    // FLevelChange is in decibels. A peak of 0.5 raised by 6 dB reaches about 0.998 and keeps the
    // normal colour; 0.6 reaches about 1.2 and takes the high one.
    if (double(MaxFileData) * std::pow(10.0, FLevelChange / 20.0) > 1.0)
        return ColorHighLevel;
    return vc::RGBToColor(145, 177, 255);
}

void TAudioPaint::RedrawBuffer()
{
    if (!FRedrawRequired)
        return;
    FRedrawRequired = false;
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    const int mid = h / 2;
    FBufferBmp = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const double gain = std::pow(10.0, FLevelChange / 20.0);
    const int64_t len = int64_t(FileData.size());
    const double samplesPerPx = DataReady ? double(len) / w : 1.0;
    QPainter p(&FBufferBmp);
    const QColor back = Argb(ColorBack), line = Argb(ColorLine), centre = Argb(ScaleColor(ColorToRGB(ColorLine), 0.2));
    int64_t prevEnd = 0;
    QPolygonF upper, lower; // one point array per strip, reused
    for (int x0 = 0; x0 < w; x0 += kStripWidth) {
        const int stripWidth = std::min(kStripWidth, w - x0);
        // Each strip goes on from the sample where the previous one ended, so no samples are
        // skipped or drawn twice at the seam.
        const int64_t stripStart = prevEnd;
        p.save();
        p.setClipRect(x0, 0, stripWidth, h);
        p.translate(x0, 0);
        p.fillRect(0, 0, stripWidth, h, back);
        if (DataReady && len > 0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            // One point per pixel column, plus one at each end on the centre line to close the
            // shape.
            upper.resize(stripWidth + 2);
            upper[0] = QPointF(0, mid);
            for (int i = 1; i <= stripWidth; ++i) {
                const int64_t first = std::clamp<int64_t>(prevEnd, 0, len - 1);
                // The end is worked out from the strip's start instead of adding a rounded step
                // per column, so rounding doesn't pile up. At 2.5 samples per pixel the ends are
                // 2, 5, 7 and 10.
                prevEnd = std::clamp<int64_t>(int64_t(i * samplesPerPx) + stripStart, 0, len);
                int peak = 0;
                for (int64_t k = first; k < prevEnd; ++k)
                    peak = std::max(peak, std::abs(int(FileData[size_t(k)])));
                // A peak of 16384 with no gain lands on the full-scale line: at height 230 that is
                // 100 rows from the middle. FVisualMaxFD leaves the headroom above it.
                const int y = int(peak * gain / 16384.0 / FVisualMaxFD * h / 2);
                upper[i] = QPointF(i - 1, std::clamp(mid - y, 0, h));
            }
            upper[stripWidth + 1] = QPointF(upper[stripWidth].x(), mid);
            p.setPen(line);
            p.setBrush(line);
            p.drawPolygon(upper);
            // The lower half is the upper one mirrored, not the negative samples: each column
            // already holds the largest absolute value.
            lower = upper;
            for (QPointF &pt : lower)
                pt.setY(h - pt.y());
            p.drawPolygon(lower);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        // Outside the data check, so a control without data still shows its background and centre
        // line.
        p.setPen(centre);
        p.drawLine(0, mid, stripWidth, mid);
        p.restore();
    }
}

QRect TAudioPaint::LabelTagRect(int AIndex) const
{
    const TAPLabel &l = *Labels[size_t(AIndex)];
    const QFontMetricsF fm(TagFont());
    int64_t x = MsToPx(l.Pos);
    const QRectF measured = fm.boundingRect(l.Caption);
    const int w = int(measured.width()) + 2;
    // A tag that would cross the right edge goes to the left of its mark: at width 800, a mark at
    // 790 with a 40-pixel tag puts it at 750. The 2 added to w matches the widening in paintEvent.
    if (x + w > width())
        x -= w;
    const int y = std::min(l.YPos, height() - 15);
    return QRect(int(x), y, int(std::ceil(measured.width())), int(std::ceil(measured.height())));
}

void TAudioPaint::paintEvent(QPaintEvent *)
{
    RedrawBuffer();
    QPainter p(this);
    if (!FBufferBmp.isNull())
        p.drawImage(0, 0, FBufferBmp);
    if (!DataReady)
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width(), h = height();
    if (FShowCursor && FileLen != 0) {
        p.setPen(QPen(Argb(ColorCursor), ScaleByDPI(2)));
        const int x = int(double(FCursorPos) / double(FileLen) * w);
        p.drawLine(x, 0, x, h);
    }
    if (FShowIntro)
        PaintFades(p);
    if (FShowZeroLevel) {
        p.setPen(QPen(Argb(ZeroLevelColor()), ScaleByDPI(1)));
        // Uses the same scale as the peaks in RedrawBuffer; change both together or the lines no
        // longer show full scale.
        const int d = int(1.0 / FVisualMaxFD * h / 2);
        p.drawLine(0, h / 2 - d, width(), h / 2 - d);
        p.drawLine(0, h / 2 + d, width(), h / 2 + d);
    }
    for (const auto &l : Labels) {
        if (l->Pos == -1)
            continue;
        const int x = int(MsToPx(l->Pos));
        p.setPen(QPen(Argb(l->BackColor), ScaleByDPI(2)));
        p.drawLine(x, 0, x, h);
    }
    p.setFont(TagFont());
    // Tags come in a second pass so that no label's mark is drawn across another label's tag.
    for (size_t i = 0; i < Labels.size(); ++i) {
        const TAPLabel &l = *Labels[i];
        if (l.Pos == -1)
            continue;
        QRect r = LabelTagRect(int(i));
        r.setWidth(r.width() + 2);
        p.fillRect(r, Argb(l.BackColor));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, l.Caption);
    }
}

void TAudioPaint::PaintFades(QPainter &APainter)
{
    if (FileLen == 0)
        return;
    const double s = ScaleByDPI(6);
    const double w = width(), h = height();
    const double mid = h / 2;
    const double len = double(FileLen);
    // Unset corners are -1 and are drawn at the left edge.
    const double xStart = std::max(0.0, FPosStart / len * w);
    const double xFadeIn = std::max(0.0, FPosFadeIn / len * w);
    // Scaled to w - 1 so that an end at FileLen falls on the last column, 799 of 800, and stays
    // visible.
    const double xEnd = std::max(0.0, FPosEnd / len * (w - 1));
    const double xFadeOut = std::max(0.0, FPosFadeOut / len * (w - 1));
    const QColor shade = Argb(ColorBack, 140);
    APainter.fillRect(QRectF(0, 0, xStart, h), shade);
    APainter.fillRect(QRectF(xEnd, 0, w - xEnd, h), shade);
    const QColor fade = Argb(FColorFade);
    APainter.setPen(QPen(fade, ScaleByDPI(1)));
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.drawLine(QPointF(0, mid), QPointF(xStart, mid));
    APainter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF slope[] = {{xStart, mid}, {xFadeIn, s / 2}, {xFadeOut, s / 2}, {xEnd, mid}};
    APainter.drawPolyline(slope, 4);
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.drawLine(QPointF(xEnd, mid), QPointF(w, mid));
    // Kept for the hit test in MouseMoveAt. The order start, fade-in, fade-out, end must match the
    // indices in its switch.
    FPoints = {TPointF2{xStart - s / 2, mid - s / 2}, TPointF2{xFadeIn - s / 2, 0}, TPointF2{xFadeOut - s / 2, 0},
               TPointF2{xEnd - s / 2, mid - s / 2}};
    for (const TPointF2 &pt : FPoints)
        APainter.fillRect(QRectF(pt.X, pt.Y, s, s), fade);
}

void TAudioPaint::mousePressEvent(QMouseEvent *AEvent)
{
    if (!DataReady)
        return;
    const QPointF pos = AEvent->position();
    FPressed = AEvent->button() == Qt::LeftButton;
    if (AEvent->button() == Qt::LeftButton) {
        // Relies on the hover state left by the last mouse move. With nothing hovered the press
        // moves the cursor, before OnMouseDown runs, so handlers see the new position.
        if (FHoverLabel == -1 && FHoverPoint == -1) {
            if (WidthF() != 0)
                SetCursorPos(int64_t(pos.x() * double(FileLen) / WidthF()));
        } else {
            FDragging = true;
        }
    }
    OnMouseDown(this, AEvent->button(), AEvent->modifiers(), int(pos.x()), int(pos.y()));
}

void TAudioPaint::MouseMoveAt(double AX, double AY)
{
    if (FDragging) {
        if (FHoverLabel >= 0 && FHoverLabel < int(Labels.size())) {
            // The file's length in milliseconds, the furthest a label can go; 0 while
            // BytesInSecond is unknown.
            const int64_t maxMs = BytesInSecond != 0 ? FileLen * 1000 / BytesInSecond : 0;
            // Left of the control the label goes to the start, not where the mouse last was.
            const int64_t ms = AX >= 0 ? PxToMs(AX) : 0;
            Labels[size_t(FHoverLabel)]->Pos = std::clamp<int64_t>(ms, 0, maxMs);
        }
        // Handles move only while label dragging is switched off.
        if (FHoverPoint >= 0 && !AllowLabelDrag && WidthF() != 0) {
            const int64_t p = int64_t(AX / WidthF() * double(FileLen));
            switch (FHoverPoint) {
            case 0: FPosStart = p; break;
            case 1: FPosFadeIn = p; break;
            case 2: FPosFadeOut = p; break;
            default: FPosEnd = p; break;
            }
            // Dragging the start past the fade-in takes the fade-in along: with the fade-in at
            // 500, a start at 600 moves both to 600. The end does the same to the fade-out.
            if (FPosFadeIn < FPosStart)
                FPosFadeIn = FPosStart;
            if (FPosFadeOut > FPosEnd)
                FPosFadeOut = FPosEnd;
            if (FPosStart < 0)
                FPosStart = 0;
            if (FPosEnd > FileLen)
                FPosEnd = FileLen;
        }
        update();
        return;
    }
    // A label or handle no longer under the mouse never stays hovered.
    FHoverLabel = -1;
    FHoverPoint = -1;
    if (AllowLabelDrag) {
        const int reach = ScaleByDPI(3);
        for (size_t i = 0; i < Labels.size(); ++i) {
            if (Labels[i]->Pos < 0)
                continue;
            // The first label within reach wins, so of two overlapping labels the one earlier in
            // Labels is picked.
            if (std::abs(double(MsToPx(Labels[i]->Pos)) - AX) <= reach) {
                FHoverLabel = int(i);
                break;
            }
        }
    }
    // Handles exist only where the envelope is drawn.
    if (FShowIntro && FileLen != 0) {
        for (int i = 0; i < 4; ++i) {
            if (std::abs(int64_t(AX - FPoints[size_t(i)].X)) < ScaleByDPI(6) &&
                std::abs(int64_t(AY - FPoints[size_t(i)].Y)) < ScaleByDPI(7)) {
                FHoverPoint = i;
                break;
            }
        }
    }
    if (FHoverLabel >= 0 || FHoverPoint >= 0)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void TAudioPaint::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPointF pos = AEvent->position();
    // Runs before OnMouseMove so that handlers read the positions already moved.
    MouseMoveAt(pos.x(), pos.y());
    OnMouseMove(this, AEvent->modifiers(), int(pos.x()), int(pos.y()));
}

void TAudioPaint::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPointF pos = AEvent->position();
    // FDragging is still set here, so a handler can tell the end of a drag from a plain release.
    OnMouseUp(this, AEvent->button(), AEvent->modifiers(), int(pos.x()), int(pos.y()));
    FDragging = false;
    // A click needs a left press that was accepted and a release inside the control; a drag that
    // ends inside counts too.
    if (FPressed && AEvent->button() == Qt::LeftButton && rect().contains(pos.toPoint()))
        OnClick(this);
    FPressed = false;
}

void TAudioPaint::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // Qt's default handler calls mousePressEvent, so the second press also sets the cursor or
    // starts a drag before OnDblClick.
    QWidget::mouseDoubleClickEvent(AEvent);
    OnDblClick(this);
}

void TAudioPaint::keyPressEvent(QKeyEvent *AEvent)
{
    OnKeyDown(this, AEvent->key(), AEvent->modifiers());
    // The base class ignores the key, which lets it travel on to the parent widget after
    // OnKeyDown.
    QWidget::keyPressEvent(AEvent);
}
