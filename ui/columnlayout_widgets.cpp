/*
 * Reads a tree header's column widths, positions and visibility into a list indexed by logical
 * column, and applies such a list again. Restoring ends by choosing the tree column anew, since
 * the visible columns may have changed.
 */
#include "ui/columnlayout_widgets.h"

#include <QHeaderView>
#include <QTreeView>

namespace vc {

QList<TColumnLayout> SaveColumnLayout(const QTreeView *ATree)
{
    QList<TColumnLayout> r;
    const QHeaderView *h = ATree->header();
    for (int i = 0; i < h->count(); ++i)
        r.append({h->sectionSize(i), h->visualIndex(i), !h->isSectionHidden(i)});
    return r;
}

bool RestoreColumnLayout(QTreeView *ATree, QList<TColumnLayout> AColumns)
{
    QHeaderView *h = ATree->header();
    const int count = h->count();
    QList<TColumnLayout> current;
    for (int i = 0; i < count; ++i)
        current.append({h->sectionSize(i), i, !h->isSectionHidden(i)});
    if (!ResolveColumnLayout(AColumns, current))
        return false;
    for (int i = 0; i < count; ++i)
        h->setSectionHidden(i, !AColumns[i].Visible);
    // Positions are filled from left to right: each section moved to pos comes from pos or further
    // right, so the ones already placed stay put. Going in column order instead, a later move
    // could shift an earlier one.
    for (int pos = 0; pos < count; ++pos)
        for (int i = 0; i < count; ++i)
            if (AColumns[i].Pos == pos) {
                h->moveSection(h->visualIndex(i), pos);
                break;
            }
    // A hidden section reports size 0; its stored width would be lost.
    for (int i = 0; i < count; ++i)
        if (AColumns[i].Visible)
            h->resizeSection(i, AColumns[i].Width);
    UpdateMainColumn(ATree);
    return true;
}

void UpdateMainColumn(QTreeView *ATree)
{
    const QHeaderView *h = ATree->header();
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i)) {
            ATree->setTreePosition(i);
            return;
        }
    ATree->setTreePosition(0);
}

} // namespace vc
