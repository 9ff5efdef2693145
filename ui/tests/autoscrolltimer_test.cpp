/*
 * Simulates a drag over a long list and checks that the timer from CreateAutoScrollTimer scrolls
 * it while the cursor is near the bottom or top edge, then goes away once the drag leaves. Drag
 * events are sent straight to the viewport, but the scrolling follows the real cursor position, so
 * the list must be on screen before the cursor is moved.
 */
#include "ui/autoscrolltimer.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A list that takes any drop, as the playlists do.
class TDropList : public QListWidget
{
protected:
    void dragEnterEvent(QDragEnterEvent *E) override { E->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *E) override { E->acceptProposedAction(); }
};

TEST(AutoScrollTimer, ScrollsNearTheEdgesWhileDraggingAndEndsWithTheDrag)
{
    TDropList list;
    for (int i = 0; i < 200; ++i)
        list.addItem(QStringLiteral("Track %1").arg(i));
    list.setAcceptDrops(true);
    list.resize(200, 100);
    list.show();
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(50);

    // QPointer turns null when the timer is destroyed, which is how the last check sees the
    // deletion.
    QPointer<TAutoScrollTimer> timer = CreateAutoScrollTimer(&list);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 150);
    EXPECT_TRUE(timer->isActive());
    QMimeData mime;
    mime.setText("x");
    QDragEnterEvent enter(QPoint(10, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);

    QCursor::setPos(list.mapToGlobal(QPoint(100, 80))); // within 25 px of the bottom
    ASSERT_TRUE(vctest::waitUntil([&] { return bar->value() > 50; }, 10000));
    // Read before the cursor moves up, so only upward scrolling can bring the bar below it.
    const int low = bar->value();
    QCursor::setPos(list.mapToGlobal(QPoint(100, 20))); // within 25 px of the top
    ASSERT_TRUE(vctest::waitUntil([&] { return bar->value() < low; }, 10000));

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(list.viewport(), &leave);
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            // deleteLater is carried out by a running event loop; the test has none
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return timer.isNull();
        },
        10000));
}

} // namespace
