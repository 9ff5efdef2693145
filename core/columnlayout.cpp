/*
 * Fills a short stored layout up from the current columns, then checks the display positions; on
 * false the list may already have been extended.
 */
#include "core/columnlayout.h"

namespace vc {

bool ResolveColumnLayout(QList<TColumnLayout> &AStored, const QList<TColumnLayout> &ACurrent)
{
    const int count = int(ACurrent.size());
    if (AStored.size() > count)
        return false;
    for (int i = int(AStored.size()); i < count; ++i)
        AStored.append(ACurrent[i]);
    // With exactly count entries, positions in range and without a repeat cover every place.
    QList<bool> seen(count, false);
    for (const TColumnLayout &c : AStored) {
        if (c.Pos < 0 || c.Pos >= count || seen[c.Pos])
            return false;
        seen[c.Pos] = true;
    }
    return true;
}

} // namespace vc
