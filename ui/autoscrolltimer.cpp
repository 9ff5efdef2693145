/*
 * Scrolls a control one step per timer tick while a drag is near its upper or lower edge. The
 * event filter only notes whether the drag is over the control; Tick reads the cursor itself, so
 * scrolling goes on while the mouse rests and no events arrive.
 */
#include "ui/autoscrolltimer.h"

#include "core/uihelpers.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWidget>

TAutoScrollTimer::TAutoScrollTimer(QWidget *AControl) : QTimer(AControl), FControl(AControl)
{
    AControl->installEventFilter(this);
    // A scroll area receives its drag events on the viewport, so the filter has to sit there as
    // well.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(AControl))
        area->viewport()->installEventFilter(this);
    connect(this, &QTimer::timeout, this, &TAutoScrollTimer::Tick);
    setInterval(150);
    start();
}

bool TAutoScrollTimer::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        FDragOver = true;
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        FDragOver = false;
        break;
    default:
        break;
    }
    return QTimer::eventFilter(AWatched, AEvent);
}

bool TAutoScrollTimer::DragInProgress() const
{
    // Over the control the drag events tell; a drag of our own that has left it still
    // holds the mouse button.
    return FDragOver || (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void TAutoScrollTimer::Tick()
{
    if (!FControl || !DragInProgress()) {
        stop();
        // Deferred, because this runs inside the timer's own timeout signal.
        deleteLater();
        return;
    }
    const int height = FControl->height();
    // A height of 100 gives a margin of 25; at 203 the quarter is 50 as well, so the two rules
    // meet without a jump.
    const int margin = ScaleByDPI(height < 204 ? height / 4 : 50);
    const QPoint p = FControl->mapFromGlobal(QCursor::pos());
    if (p.x() < 0 || p.x() >= FControl->width())
        return;
    auto *area = qobject_cast<QAbstractScrollArea *>(FControl.data());
    if (!area)
        return;
    if (p.y() < margin)
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (p.y() > height - margin)
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

TAutoScrollTimer *CreateAutoScrollTimer(QWidget *AControl)
{
    return AControl ? new TAutoScrollTimer(AControl) : nullptr;
}
