#pragma once
// Stored column layouts of list views and trees: one width, display position and
// visibility per column, in column order. The rule for applying a stored layout lives
// here once; the trees of the controls and the settings collections both use it.
#include <QList>

class QTreeView;

namespace vc {

// One column of a stored column layout: width, display position and visibility.
struct TColumnLayout
{
    int Width = 0;
    int Pos = 0;
    bool Visible = true;

    bool operator==(const TColumnLayout &) const = default;
};

// Completes a stored layout against the view's current columns (ACurrent, in column
// order): columns the stored layout lacks are appended from ACurrent. False (AStored
// unusable) when it has more columns than the view, or when the positions are not each
// of 0 .. count - 1 exactly once.
bool ResolveColumnLayout(QList<TColumnLayout> &AStored, const QList<TColumnLayout> &ACurrent);

// The columns of a tree in column order.
QList<TColumnLayout> SaveColumnLayout(const QTreeView *ATree);
// Applies a stored layout (ResolveColumnLayout decides whether it can be). Then
// visibility, positions and widths are applied in three passes, and the first visible
// column becomes the tree column. False when nothing was changed.
bool RestoreColumnLayout(QTreeView *ATree, QList<TColumnLayout> AColumns);
// The first visible column holds the tree's lines and buttons (column 0 when none shows).
void UpdateMainColumn(QTreeView *ATree);

} // namespace vc
