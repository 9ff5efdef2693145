#pragma once
// Stored column layouts (core/columnlayout.h) read from and applied to trees.
#include "core/columnlayout.h"

class QTreeView;

namespace vc {

// The columns of a tree in column order.
QList<TColumnLayout> SaveColumnLayout(const QTreeView *ATree);
// Applies a stored layout (ResolveColumnLayout decides whether it can be). Then
// visibility, positions and widths are applied in three passes, and the first visible
// column becomes the tree column. False when nothing was changed.
bool RestoreColumnLayout(QTreeView *ATree, QList<TColumnLayout> AColumns);
// The first visible column holds the tree's lines and buttons (column 0 when none shows).
void UpdateMainColumn(QTreeView *ATree);

} // namespace vc
