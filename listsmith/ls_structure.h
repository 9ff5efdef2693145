#pragma once
// The rules of the "Structure" page that need no window: the texts of a category row and
// of the estimate, moves of a category inside its own group, and the rotation's parts.
#include "core/gensettings.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace vc::ls {

// The second column of a category row: "%d T." (tracks), "%.2d:%.2d" (hours and minutes
// of Length1), "ALL", or empty for an unknown length type.
QString CategoryLengthText(const TCategory &ACat);
// "Est. duration" and " --:--" before an estimate; with one, "mm:ss" under an hour and
// "h:mm:ss" from an hour on.
QString EstimateText(int64_t ASeconds);
QString EstimateResetText();

// Row ARow of the categories list (the preset's categories, then the global ones) moves
// to ATarget when both lie in the same group. False (nothing moved) across the groups or
// past an end.
bool MoveCategoryInGroup(TGenSettings *APreset, TGenSettings *AGlobal, int ARow, int ATarget);
// The category shown in row ARow of the categories list; null outside it.
TCategory *CategoryAtRow(const TGenSettings *APreset, const TGenSettings *AGlobal, int ARow);

// Drops every part whose category is in neither list.
void DropOrphanParts(TGenSettings *APreset, const TGenSettings *AGlobal);
// The part at AFrom is taken out and one naming the same category goes in at ATo (counted
// after the removal; past the end: at the end). False when AFrom is no part.
bool MovePartByDrag(TIntList *AParts, int AFrom, int ATo);
// A new part naming ACatId at AIndex (outside the list: at the end); its index.
int InsertPart(TIntList *AParts, int AIndex, const QString &ACatId);

// A new category of APreset named "Category" and the new count, with a fresh id.
TCategory *AddNewCategory(TGenSettings *APreset);
// Moves ACat (of either list) to the end of ATo (a copy, the old item deleted); the moved
// one. Its id is kept.
TCategory *MoveCategoryTo(TCategory *ACat, TGenSettings *ATo);

// The copies one generation or estimate runs on, taken from the program's preset, global
// categories and generator settings.
struct TGenCopies
{
    std::unique_ptr<TGenSettings> Preset, Global;
    std::unique_ptr<TComGenSettings> Com;
};
TGenCopies MakeGenCopies();

} // namespace vc::ls
