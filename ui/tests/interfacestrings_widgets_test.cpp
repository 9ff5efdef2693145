/*
 * Checks that a tree header's column order, visibility and widths survive a trip through
 * TMyColumns, and that a stored order which does not fit the view is refused as a whole. Each case
 * builds its own TTree, so every restore starts from the natural order 0, 1, 2.
 */
#include "ui/interfacestrings_widgets.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A tree with three columns 10, 20, 30 pixels wide.
struct TTree
{
    // Declared before Tree, so the view is destroyed before its model.
    QStandardItemModel Model{0, 3};
    QTreeView Tree;
    TTree()
    {
        Tree.setModel(&Model);
        for (int i = 0; i < 3; ++i)
            Tree.header()->resizeSection(i, 10 * (i + 1));
    }
    // Gives the on-screen position of each model column, not the column at each position.
    QList<int> Visual() const
    {
        QList<int> r;
        for (int i = 0; i < 3; ++i)
            r << Tree.header()->visualIndex(i);
        return r;
    }
};

void Fill(TMyColumns &C, const QList<int> &APos)
{
    C.Clear();
    for (int p : APos) {
        TMyColumn *c = C.Add();
        c->Pos = p;
        c->Width = 50;
        c->Visible = true;
    }
}

TEST(TreeColumns, TreeColumnsRoundTrip)
{
    TTree t;
    // The last column goes to the front and pushes the others right: columns 0, 1, 2 now stand at
    // 1, 2, 0.
    t.Tree.header()->moveSection(2, 0);
    t.Tree.header()->setSectionHidden(1, true);
    TMyColumns saved;
    SaveTreeColumns(&t.Tree, &saved);
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.GetOrderArray(), QList<int>({1, 2, 0}));
    EXPECT_FALSE(saved.GetItem(1)->Visible);

    TTree u;
    ASSERT_TRUE(RestoreTreeColumns(&u.Tree, &saved));
    EXPECT_EQ(u.Visual(), QList<int>({1, 2, 0}));
    EXPECT_TRUE(u.Tree.header()->isSectionHidden(1));
    EXPECT_EQ(u.Tree.header()->sectionSize(2), 30);
}

TEST(TreeColumns, RestoreRejectsBadPositions)
{
    struct Case
    {
        QList<int> Pos;
        bool Applied;
        QList<int> Visual;
    } cases[] = {
        {{0, 2, 2}, false, {0, 1, 2}},
        {{1, 0, 2}, true, {1, 0, 2}},
        {{1, 0}, true, {1, 0, 2}},      // the third column is filled in from the view
        {{0, 1, 2, 3}, false, {0, 1, 2}}, // more columns than the view
        {{0, 1, 5}, false, {0, 1, 2}},
    };
    // A duplicate 2 or an out-of-range 5 is refused and the view keeps its order; a short list is
    // not an error.
    for (const Case &c : cases) {
        TTree t;
        TMyColumns cols;
        Fill(cols, c.Pos);
        EXPECT_EQ(RestoreTreeColumns(&t.Tree, &cols), c.Applied);
        EXPECT_EQ(t.Visual(), c.Visual);
    }
}

} // namespace
