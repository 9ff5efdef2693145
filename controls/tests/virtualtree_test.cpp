// Internal dragging in the trees, edge scrolling, and restoring column layouts.
#include "controls/suvirtualtree.h"
#include "core/uihelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture with an eight-row tree that has internal dragging on. The drag signals append short
// texts to Events, so a test can check what was reported and in what order with a single list
// comparison.
class VirtualTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
            Model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
        Tree.setModel(&Model);
        Tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        Tree.resize(300, 300);
        Tree.SetInternalDrag(true);
        // Leaves the flag as it comes, which lets a drag start; RefusedDragDoesNotStart swaps in a
        // handler that sets it to false.
        Tree.OnIntDragAllow = [](TSuVirtualTree *, bool &) {};
        Tree.OnIntDragging.connect([this](TSuVirtualTree *, const QModelIndex &s, const QModelIndex &t) {
            Events << QStringLiteral("drag %1>%2").arg(s.row()).arg(t.row());
        });
        Tree.OnIntDragDone.connect([this](TSuVirtualTree *) { Events << "done"; });
        Tree.OnIntDragEnd.connect([this](QObject *) { Events << "end"; });
        Tree.show();
        // The tests turn rows into pixel positions through visualRect, so the window must be shown
        // and laid out first. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
    }
    QPoint RowPos(int ARow) { return Tree.visualRect(Model.index(ARow, 0)).center(); }
    // Builds the move by hand: no button changed, but the left one is in the held-buttons
    // argument, as during a real drag. sendEvent delivers it synchronously, so Events can be
    // checked straight after the call.
    void Move(const QPoint &APos)
    {
        QWidget *vp = Tree.viewport();
        QMouseEvent ev(QEvent::MouseMove, APos, vp->mapToGlobal(APos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    }

    // Declared before Tree and so destroyed after it: the view never outlives its model.
    QStandardItemModel Model;
    TSuVirtualTree Tree;
    QStringList Events;
};

// Space whose character a hot key took reaches the list without text: the cursor stays
// (it moved down a row on every pause); a typed letter still searches.
TEST_F(VirtualTree, AKeyWithoutItsCharacterLeavesTheCursorWhereItIs)
{
    Tree.setCurrentIndex(Model.index(2, 0));
    for (int i = 0; i < 3; ++i) {
        // Built by hand because QTest::keyClick would fill in the space character, and the empty
        // text is the case under test.
        QKeyEvent bare(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString());
        QApplication::sendEvent(&Tree, &bare);
    }
    EXPECT_EQ(Tree.currentIndex().row(), 2);
    // The other rows start with "row", so typing X can match only row 6.
    Model.item(6)->setText(QStringLiteral("xylophone"));
    QTest::keyClick(&Tree, Qt::Key_X);
    EXPECT_EQ(Tree.currentIndex().row(), 6);
}

TEST_F(VirtualTree, DraggingReportsEachStepAndTheEndOnce)
{
    QTest::mousePress(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(2));
    EXPECT_TRUE(Tree.NowIntDragging());
    // A move within the pressed row is no step: the expected log starts with the move to row 3.
    Move(RowPos(2));
    Move(RowPos(3));
    Move(RowPos(4));
    QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(4));
    // Each step starts from the row reached by the one before, so the second reads 3>4 and not
    // 2>4. Every step is followed by its own "done", while "end" comes once, on release.
    EXPECT_EQ(Events, QStringList({"drag 2>3", "done", "drag 3>4", "done", "end"}));
    EXPECT_FALSE(Tree.NowIntDragging());
    EXPECT_FALSE(Tree.AutoScrollTimerActive());
    // A later plain click reports nothing.
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(1));
    // Still the five entries from the drag above, so the click added neither a step nor a second
    // "end".
    EXPECT_EQ(Events.size(), 5);
}

TEST_F(VirtualTree, PressAndReleaseWithoutMovingReportsNoEnd)
{
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(2));
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(VirtualTree, RefusedDragDoesNotStart)
{
    Tree.OnIntDragAllow = [](TSuVirtualTree *, bool &allow) { allow = false; };
    QTest::mousePress(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(2));
    EXPECT_FALSE(Tree.NowIntDragging());
    // With the button held this would be a step to row 3 in an allowed drag; after a refusal it
    // must leave Events empty.
    Move(RowPos(3));
    QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(3));
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(VirtualTree, MissingHandlerEndsTheDragWithAnError)
{
    QStringList errors;
    Tree.OnIntDragError.connect([&](TSuVirtualTree *, const QString &m) { errors << m; });
    // Drops the handler from SetUp, so the first step finds nobody to carry it out. That gives
    // error 1 and ends the drag while the button is still down.
    Tree.OnIntDragging.disconnectAll();
    QTest::mousePress(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(2));
    Move(RowPos(3));
    EXPECT_EQ(errors, QStringList({"Internal drag error 1"}));
    EXPECT_FALSE(Tree.NowIntDragging());
    QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(3));

    // Now the step has a handler but its completion has none, which gives error 2. The release
    // above closed the first attempt, so the next press starts afresh.
    Tree.OnIntDragging.connect([](TSuVirtualTree *, const QModelIndex &, const QModelIndex &) {});
    Tree.OnIntDragDone.disconnectAll();
    QTest::mousePress(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(2));
    Move(RowPos(3));
    // The list is not cleared between the two halves, so the first error must still be there
    // exactly once.
    EXPECT_EQ(errors, QStringList({"Internal drag error 1", "Internal drag error 2"}));
    QTest::mouseRelease(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, RowPos(3));
}

TEST_F(VirtualTree, ClickBelowTheRowsClearsTheSelectionUnlessCtrlIsHeld)
{
    Tree.SetInternalDrag(false);
    // Tall enough to leave empty space under the eight rows; the assertion on indexAt checks this
    // before the clicks rely on it.
    Tree.resize(300, 600);
    const QPoint empty(20, Tree.viewport()->height() - 5);
    ASSERT_FALSE(Tree.indexAt(empty).isValid());
    Tree.selectionModel()->select(Model.index(1, 0), QItemSelectionModel::Select);
    // The Ctrl click has to come first, since the plain click removes the selection it is meant to
    // keep.
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::ControlModifier, empty);
    EXPECT_TRUE(Tree.selectionModel()->isSelected(Model.index(1, 0)));
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_FALSE(Tree.selectionModel()->hasSelection());
}

TEST(VirtualTreeScrolling, EdgeZonesAreAQuarterOfTheHeightUpTo50)
{
    TSuVirtualTree tree;
    // Without frame and header the viewport is as high as the widget, so the expected zone follows
    // from the resize: 120 / 4 = 30.
    tree.setFrameShape(QFrame::NoFrame);
    tree.header()->hide();
    tree.resize(200, 120);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    ASSERT_EQ(tree.viewport()->height(), 120);
    EXPECT_EQ(tree.IntDragScrollZone(), ScaleByDPI(30));
    // A quarter would be 200 here, so the upper limit of 50 applies.
    tree.resize(200, 800);
    EXPECT_EQ(tree.IntDragScrollZone(), ScaleByDPI(50));
}

TEST(VirtualTreeScrolling, StepsScrollOneLineNearTheEdgesOnly)
{
    QStandardItemModel model;
    for (int i = 0; i < 100; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("r%1").arg(i)));
    TSuVirtualTree tree;
    tree.setModel(&model);
    // In this mode the scroll bar counts rows, not pixels, so one line is a change of exactly 1.
    tree.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree.resize(200, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QScrollBar *sb = tree.verticalScrollBar();
    const int h = tree.viewport()->height();
    tree.IntDragScrollStep(QPoint(10, h - 2));
    EXPECT_EQ(sb->value(), 1);
    // The middle of the viewport lies in neither edge zone, so the value stays at 1.
    tree.IntDragScrollStep(QPoint(10, h / 2));
    EXPECT_EQ(sb->value(), 1);
    tree.IntDragScrollStep(QPoint(-1, h - 2)); // outside the width
    EXPECT_EQ(sb->value(), 1);
    // Near the top edge the step goes the other way and takes the value from 1 back to 0.
    tree.IntDragScrollStep(QPoint(10, 2));
    EXPECT_EQ(sb->value(), 0);
}

TEST(TreeClasses, AreToldApartByClass)
{
    TVirtualTreePlaylist playlist;
    TVirtualTreeSearch search;
    // Going through QObject pointers makes the casts depend on the runtime meta-object. Each
    // object must pass as its own class or base and fail as a sibling class.
    QObject *a = &playlist, *b = &search;
    EXPECT_NE(qobject_cast<TSuVirtualTree *>(a), nullptr);
    EXPECT_EQ(qobject_cast<TVirtualTreeScheduler *>(a), nullptr);
    EXPECT_NE(qobject_cast<TVirtualTreeSearch *>(b), nullptr);
    EXPECT_EQ(qobject_cast<TVirtualTreeLog *>(b), nullptr);
}

// Fixture with a three-column tree whose widths are 50, 51 and 52, so that a changed width shows
// which column was touched.
class ColumnLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Model.setColumnCount(3);
        Tree.setModel(&Model);
        for (int i = 0; i < 3; ++i)
            Tree.header()->resizeSection(i, 50 + i);
    }
    // Lists the logical column found at each visual place, from left to right.
    QList<int> Order() const
    {
        QList<int> r;
        for (int v = 0; v < 3; ++v)
            r << Tree.header()->logicalIndex(v);
        return r;
    }
    QStandardItemModel Model;
    QTreeView Tree;
};

TEST_F(ColumnLayout, RefusesPositionsThatAreNoPermutation)
{
    // One case each for a duplicate place, a place past the last column and a negative one.
    const QList<QList<int>> bad = {{0, 2, 2}, {0, 1, 3}, {-1, 0, 1}};
    for (const QList<int> &pos : bad) {
        QList<vc::TColumnLayout> l;
        // Width 90 and hidden differ from the state set up, so a layout applied in part before the
        // refusal would show in the checks below.
        for (int p : pos)
            l.append({90, p, false});
        EXPECT_FALSE(vc::RestoreColumnLayout(&Tree, l));
        EXPECT_EQ(Order(), QList<int>({0, 1, 2}));
        EXPECT_FALSE(Tree.header()->isSectionHidden(0));
        EXPECT_EQ(Tree.header()->sectionSize(0), 50);
    }
    // More stored columns than the tree has.
    EXPECT_FALSE(vc::RestoreColumnLayout(&Tree, {{1, 0, true}, {1, 1, true}, {1, 2, true}, {1, 3, true}}));
}

TEST_F(ColumnLayout, AppliesAPermutation)
{
    // Entries go by logical column and hold width, place and visibility. Column 0 goes to place 1,
    // column 1 goes hidden to place 0 and column 2 stays, which gives the order 1, 0, 2.
    ASSERT_TRUE(vc::RestoreColumnLayout(&Tree, {{70, 1, true}, {80, 0, false}, {90, 2, true}}));
    EXPECT_EQ(Order(), QList<int>({1, 0, 2}));
    EXPECT_TRUE(Tree.header()->isSectionHidden(1));
    EXPECT_EQ(Tree.header()->sectionSize(0), 70);
    EXPECT_EQ(Tree.header()->sectionSize(2), 90);
    // Column 1 stands at place 0 but is hidden, so the tree moves on to column 0.
    EXPECT_EQ(Tree.treePosition(), 0); // the first visible column holds the tree
    const QList<vc::TColumnLayout> saved = vc::SaveColumnLayout(&Tree);
    ASSERT_EQ(saved.size(), 3);
    // Saving is indexed by logical column again and includes the hidden one, so the positions
    // match those restored above.
    EXPECT_EQ(saved[0].Pos, 1);
    EXPECT_EQ(saved[1].Pos, 0);
    EXPECT_FALSE(saved[1].Visible);
}

// A short list is completed with the current places before the permutation check. Storing place 0
// for column 0 fits; storing place 1 collides with column 1, which already stands there, and is
// refused.
TEST_F(ColumnLayout, MissingColumnsKeepTheirPlace)
{
    // One stored column: the others are filled in from the tree as they are.
    EXPECT_TRUE(vc::RestoreColumnLayout(&Tree, {{60, 0, false}}));
    EXPECT_EQ(Order(), QList<int>({0, 1, 2}));
    EXPECT_TRUE(Tree.header()->isSectionHidden(0));
    EXPECT_EQ(Tree.treePosition(), 1);
    // Filled in, a stored position can clash with a current one.
    EXPECT_FALSE(vc::RestoreColumnLayout(&Tree, {{60, 1, true}}));
}

} // namespace
