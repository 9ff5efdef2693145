#pragma once
// Stored column layouts of list views and trees: one width, display position and
// visibility per column, in column order. The rule for applying a stored layout lives
// here once; ui/columnlayout_widgets.h applies it to trees.
#include <QList>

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

} // namespace vc
