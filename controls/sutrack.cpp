/*
 * Turns mouse and wheel input into one clamped position and paints the knob from it. Changes go
 * through SetPosition, which stores the value, calls the listeners, asks for a repaint and then
 * notifies screen readers. PositionAt maps a pointer to a position, while KnobRect maps the
 * position back to pixels. Press, move and release share FDown, so a move changes the position
 * only while a press is held.
 */
#include "controls/sutrack.h"

#include "core/formatting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TSuTrack::TSuTrack(QWidget *AParent) : QWidget(AParent)
{
    resize(100, 16);
    vc::AdoptAccessibleInterface(this);
}

void TSuTrack::SetPosition(int AValue)
{
    const int v = std::clamp(AValue, 0, 999);
    // A value beyond the ends that clamps to the current position is no change.
    if (v == FPos)
        return;
    FPos = v;
    // FPos is already stored, so a listener that reads Position() gets the new value.
    OnPosChange(this);
    update();
    vc::NotifyAccessibleValueChanged(this, FPos);
}

void TSuTrack::SetImg_Back(const QPixmap &AValue)
{
    FImgBack = AValue;
    update();
}

void TSuTrack::SetImg_Slider(const QPixmap &AValue)
{
    FImgSlider = AValue;
    update();
}

void TSuTrack::SetBgSideMargin(int AValue)
{
    FBgSideMargin = AValue;
    update();
}

void TSuTrack::SetColor(TColor AValue)
{
    FColor = AValue;
    update();
}

void TSuTrack::LoadImages()
{
    QPixmap back(QStringLiteral(":/volume_back.png"));
    QPixmap knob(QStringLiteral(":/volume_slider.png"));
    if (!back.isNull())
        SetImg_Back(back);
    if (!knob.isNull())
        SetImg_Slider(knob);
}

int TSuTrack::PositionAt(int AX) const
{
    const int w = FImgSlider.isNull() ? 0 : int(FImgSlider.deviceIndependentSize().width());
    const int room = width() - w;
    if (room <= 0)
        return AX < width() / 2 ? 0 : 999;
    // The pointer aims at the middle of the knob: with a width of 100 and a 16 pixel picture, x =
    // 50 gives (50 - 8) / 84 * 1000 = 500. The result can leave the range, as 1000 at x = 92 does;
    // SetPosition clamps it.
    return int(std::trunc(double(AX - w / 2) / room * 1000));
}

QRect TSuTrack::BackRect() const
{
    // At a height of 16 the strip runs from y = 4 to 12.
    const int top = int(vc::RoundHalfEven(height() * 25 / 100.0));
    const int bottom = int(vc::RoundHalfEven(height() * 74 / 100.0));
    return QRect(FBgSideMargin, top, width() - 2 * FBgSideMargin, bottom - top);
}

QRect TSuTrack::KnobRect() const
{
    const int s = height() - 2;
    const int left = int(vc::RoundHalfEven((width() - s) * FPos / 1000.0));
    return QRect(left, 1, s, s);
}

void TSuTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FImgBack.isNull() || FImgSlider.isNull()) {
        p.fillRect(rect(), Qt::blue);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), vc::TColorToQColor(FColor));
    p.drawPixmap(BackRect(), FImgBack);
    p.drawPixmap(KnobRect(), FImgSlider);
}

void TSuTrack::mousePressEvent(QMouseEvent *AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    // Listeners run before LockPos is read, so one can still lock this press.
    OnMouseDown(this, AEvent->button(), AEvent->modifiers(), pt.x(), pt.y());
    FDown = true;
    if (!LockPos)
        SetPosition(PositionAt(pt.x()));
}

void TSuTrack::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint pt = AEvent->position().toPoint();
    OnMouseMove(this, AEvent->modifiers(), pt.x(), pt.y());
    if (FDown && !LockPos)
        SetPosition(PositionAt(pt.x()));
}

void TSuTrack::mouseReleaseEvent(QMouseEvent *AEvent)
{
    FDown = false;
    const QPoint pt = AEvent->position().toPoint();
    OnMouseUp(this, AEvent->button(), AEvent->modifiers(), pt.x(), pt.y());
}

void TSuTrack::wheelEvent(QWheelEvent *AEvent)
{
    // A purely sideways turn counts too; only the sign matters, not the size.
    const int delta = AEvent->angleDelta().y() != 0 ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
    if (delta == 0) {
        AEvent->ignore();
        return;
    }
    SetPosition(FPos + (delta > 0 ? 50 : -50));
    AEvent->accept();
}
