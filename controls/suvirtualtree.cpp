/*
 * Runs two separate kinds of dragging, each with its own scroll timer. In an internal drag, a left
 * press records the row, each move onto another row reports a source and a target to the owner,
 * and the release ends it. The model is not changed here: the owner's OnIntDragging handler has to
 * move the item, because the next step takes the last target as its source. For Qt's drag and
 * drop, dragMoveEvent records the pointer and DragScrollTick scrolls from it.
 */
#include "controls/suvirtualtree.h"

#include "core/uihelpers.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

TSuVirtualTree::TSuVirtualTree(QWidget *AParent) : QTreeView(AParent)
{
    // Qt's own drag scrolling also scrolls sideways; this tree scrolls up and down only.
    setAutoScroll(false);
    FAutoScrollTimer.setInterval(FAutoScrollInterval);
    // The pointer is polled because a mouse held still at an edge sends no move events, yet the
    // tree has to go on scrolling.
    connect(&FAutoScrollTimer, &QTimer::timeout, this,
            [this] { IntDragScrollStep(viewport()->mapFromGlobal(QCursor::pos())); });
    FDragScrollTimer.setInterval(FAutoScrollInterval);
    connect(&FDragScrollTimer, &QTimer::timeout, this, &TSuVirtualTree::DragScrollTick);
}

void TSuVirtualTree::SetIntDragAutoScrollInterval(int AValue)
{
    FAutoScrollInterval = AValue;
    FAutoScrollTimer.setInterval(AValue);
    FDragScrollTimer.setInterval(AValue);
}

QModelIndex TSuVirtualTree::IntDragItem() const
{
    if (!model() || FIntDragRow < 0)
        return {};
    return model()->index(FIntDragRow, 0, FIntDragParent);
}

int TSuVirtualTree::IntDragScrollZone() const
{
    // Before scaling, a viewport 120 high gives zones of 30, and one 400 high gives 50.
    return ScaleByDPI(std::min(viewport()->height() / 4, 50));
}

void TSuVirtualTree::IntDragScrollStep(const QPoint &APos)
{
    const int z = IntDragScrollZone();
    // Only the sides are checked: a pointer above or below the viewport still scrolls.
    if (APos.x() < 0 || APos.x() > viewport()->width())
        return;
    if (APos.y() < z)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (APos.y() > viewport()->height() - z)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TSuVirtualTree::IntDragError(const QString &AMessage)
{
    // An event handler cannot carry an exception out of Qt: the drag ends and the fault
    // is reported.
    FNowIntDragging = false;
    // FIntWasDragged is left alone, so if a step was already reported, the release still fires
    // OnIntDragEnd.
    FAutoScrollTimer.stop();
    if (!OnIntDragError.empty())
        OnIntDragError(this, AMessage);
    else
        qCritical("%s", qPrintable(AMessage));
}

void TSuVirtualTree::mousePressEvent(QMouseEvent *AEvent)
{
    QTreeView::mousePressEvent(AEvent);
    const QModelIndex hit = indexAt(AEvent->position().toPoint());
    const bool left = AEvent->button() == Qt::LeftButton;
    if (left && !(AEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !hit.isValid())
        clearSelection();
    if (left && FInternalDrag) {
        bool allow = true;
        // Asked on every left press while internal dragging is on, even over empty space; without
        // a handler the drag is allowed.
        if (OnIntDragAllow)
            OnIntDragAllow(this, allow);
        if (allow && state() != QAbstractItemView::DraggingState && hit.isValid()) {
            FNowIntDragging = true;
            FIntWasDragged = false;
            FAutoScrollTimer.start();
            FIntDragRow = hit.row();
            FIntDragParent = hit.parent();
        }
    }
}

void TSuVirtualTree::mouseMoveEvent(QMouseEvent *AEvent)
{
    // While rows are dragged here, the view neither extends the selection nor starts a
    // drag-and-drop of its own.
    if (!(FInternalDrag && FNowIntDragging))
        QTreeView::mouseMoveEvent(AEvent);
    if (!(FInternalDrag && FNowIntDragging && FIntDragRow >= 0))
        return;
    const QModelIndex under = indexAt(AEvent->position().toPoint());
    if (!under.isValid())
        return;
    const QModelIndex target = under.siblingAtColumn(0);
    // Nothing is reported while the pointer stays on the dragged row, whichever column it is over.
    if (target.row() == FIntDragRow && target.parent() == QModelIndex(FIntDragParent))
        return;
    if (OnIntDragging.empty()) {
        IntDragError(QStringLiteral("Internal drag error 1"));
        return;
    }
    // The source must be read before the fields below take the target. Pressing row 3 and moving
    // over row 5 reports 3 to 5; the next step then starts from 5. Inside the handler
    // IntDragItem() already gives the target's place.
    const QModelIndex source = IntDragItem();
    FIntDragRow = target.row();
    FIntDragParent = target.parent();
    FIntWasDragged = true;
    OnIntDragging(this, source, target);
    if (OnIntDragDone.empty()) {
        IntDragError(QStringLiteral("Internal drag error 2"));
        return;
    }
    OnIntDragDone(this);
}

void TSuVirtualTree::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QTreeView::mouseReleaseEvent(AEvent);
    FNowIntDragging = false;
    FAutoScrollTimer.stop();
    if (FIntWasDragged) {
        // Reported once per drag: a later click does not report it again.
        FIntWasDragged = false;
        OnIntDragEnd(this);
    }
}

void TSuVirtualTree::leaveEvent(QEvent *AEvent)
{
    QTreeView::leaveEvent(AEvent);
    // FIntWasDragged stays set, so a later release still reports the end of a drag that moved
    // something.
    FNowIntDragging = false;
}

void TSuVirtualTree::dragMoveEvent(QDragMoveEvent *AEvent)
{
    QTreeView::dragMoveEvent(AEvent);
    FDragPos = AEvent->position().toPoint();
    const int margin = autoScrollMargin();
    const bool nearEdge = FDragPos.y() < margin || FDragPos.y() > viewport()->height() - margin;
    // Starting an active timer would restart its interval, and a steady stream of moves could then
    // hold off every tick.
    if (nearEdge && !FDragScrollTimer.isActive())
        FDragScrollTimer.start();
    else if (!nearEdge)
        FDragScrollTimer.stop();
}

void TSuVirtualTree::dragLeaveEvent(QDragLeaveEvent *AEvent)
{
    // Without this the timer would go on scrolling from the last recorded position.
    FDragScrollTimer.stop();
    QTreeView::dragLeaveEvent(AEvent);
}

void TSuVirtualTree::dropEvent(QDropEvent *AEvent)
{
    FDragScrollTimer.stop();
    QTreeView::dropEvent(AEvent);
}

void TSuVirtualTree::DragScrollTick()
{
    const int margin = autoScrollMargin();
    if (FDragPos.y() < margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (FDragPos.y() > viewport()->height() - margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else
        FDragScrollTimer.stop();
}

void TSuVirtualTree::keyboardSearch(const QString &ASearch)
{
    if (ASearch.isEmpty())
        return;
    QTreeView::keyboardSearch(ASearch);
}
