#pragma once
// The suite's trees (playlists, the scheduler's event list, search results, log views).
// TSuVirtualTree lets the user reorder rows by dragging them with the left mouse button
// without the drag-and-drop machinery: each step is reported to the owner, which moves
// its items, and the tree scrolls by itself near its top and bottom edges. It never
// scrolls sideways by itself. The four named classes let drop targets tell the trees apart.
#include "core/signal.h"
#include "ui/columnlayout_widgets.h" // SaveColumnLayout, RestoreColumnLayout, UpdateMainColumn

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <functional>

class QHeaderView;

class TSuVirtualTree : public QTreeView
{
    Q_OBJECT
public:
    explicit TSuVirtualTree(QWidget *AParent = nullptr);

    bool InternalDrag() const { return FInternalDrag; }
    void SetInternalDrag(bool AValue) { FInternalDrag = AValue; }
    int IntDragAutoScrollInterval() const { return FAutoScrollInterval; }
    void SetIntDragAutoScrollInterval(int AValue);
    bool NowIntDragging() const { return FNowIntDragging; }
    bool IntWasDragged() const { return FIntWasDragged; }
    // The row the dragged item stands at now (column 0).
    QModelIndex IntDragItem() const;
    bool AutoScrollTimerActive() const { return FAutoScrollTimer.isActive(); }

    // Height of the edge zones that scroll during an internal drag: a quarter of the
    // client height, at most 50, scaled to the screen.
    int IntDragScrollZone() const;
    // One tick of the edge scrolling with the pointer at APos (viewport co-ordinates).
    void IntDragScrollStep(const QPoint &APos);

    // AllowDrag starts true; a handler may refuse.
    std::function<void(TSuVirtualTree *Sender, bool &AllowDrag)> OnIntDragAllow;
    // The owner moves its item from Source so that it stands at Target.
    vc::SignalOf<void(TSuVirtualTree *Sender, const QModelIndex &Source, const QModelIndex &Target)> OnIntDragging;
    vc::SignalOf<void(TSuVirtualTree *Sender)> OnIntDragDone;
    vc::SignalOf<void(QObject *Sender)> OnIntDragEnd;
    // Reports a tree whose owner left out a drag handler ("Internal drag error 1"/"2").
    vc::SignalOf<void(TSuVirtualTree *Sender, const QString &AMessage)> OnIntDragError;

    // A key whose character a hot key took (Space pausing) comes without text: searching
    // for nothing matched the next row and moved the cursor there.
    void keyboardSearch(const QString &ASearch) override;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    void IntDragError(const QString &AMessage);
    void DragScrollTick();

    bool FNowIntDragging = false;
    int FIntDragRow = -1;
    QPersistentModelIndex FIntDragParent;
    bool FInternalDrag = false;
    QTimer FAutoScrollTimer;
    bool FIntWasDragged = false;
    int FAutoScrollInterval = 100;
    QTimer FDragScrollTimer; // drag and drop over the tree: up and down only
    QPoint FDragPos;
};

class TVirtualTreePlaylist : public TSuVirtualTree
{
    Q_OBJECT
public:
    using TSuVirtualTree::TSuVirtualTree;
};

class TVirtualTreeScheduler : public TSuVirtualTree
{
    Q_OBJECT
public:
    using TSuVirtualTree::TSuVirtualTree;
};

class TVirtualTreeSearch : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
};

class TVirtualTreeLog : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
};
