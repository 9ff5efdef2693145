/*
 * Works on the categories list as one run of rows: the preset's categories first, the global ones
 * after them, so a global index is the row minus the preset's count. The rotation's parts name
 * their category by id alone, so dragging or dropping a part leaves the categories themselves
 * untouched. MakeGenCopies stands apart and gives a run settings objects of its own.
 */
#include "listsmith/ls_structure.h"

#include "core/settingsstore.h"
#include "generator/gen_model.h"

namespace vc::ls {

QString CategoryLengthText(const TCategory &ACat)
{
    switch (ACat.LengthType) {
    case 0:
        return QString::asprintf("%d T.", ACat.Length0);
    case 1:
        return QString::asprintf("%.2d:%.2d", ACat.Length1 / 60, ACat.Length1 % 60);
    case 2:
        return QStringLiteral("ALL");
    default:
        return {};
    }
}

QString EstimateResetText() { return QStringLiteral("Est. duration --:--"); }

QString EstimateText(int64_t ASeconds)
{
    // A negative estimate shows as 00:00.
    const int64_t s = std::max<int64_t>(0, ASeconds);
    // 3599 gives "59:59", 3600 gives "1:00:00".
    const QString t = s < 3600 ? QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60))
                               : QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return QStringLiteral("Est. duration ") + t;
}

TCategory *CategoryAtRow(const TGenSettings *APreset, const TGenSettings *AGlobal, int ARow)
{
    const int own = APreset->GetCategories()->Count();
    if (ARow < 0)
        return nullptr;
    if (ARow < own)
        return APreset->GetCategories()->Items(ARow);
    // With three own categories, row 4 is global item 1.
    if (AGlobal && ARow - own < AGlobal->GetCategories()->Count())
        return AGlobal->GetCategories()->Items(ARow - own);
    return nullptr;
}

bool MoveCategoryInGroup(TGenSettings *APreset, TGenSettings *AGlobal, int ARow, int ATarget)
{
    TCategories *own = APreset->GetCategories();
    const int n = own->Count();
    if (ARow < 0 || ATarget < 0 || ARow == ATarget)
        return false;
    if (ARow < n && ATarget < n) {
        own->Move(ARow, ATarget);
        return true;
    }
    // At least one row is outside the preset here, so a mixed pair ends as false.
    if (!AGlobal || ARow < n || ATarget < n)
        return false;
    TCategories *global = AGlobal->GetCategories();
    if (ARow - n >= global->Count() || ATarget - n >= global->Count())
        return false;
    global->Move(ARow - n, ATarget - n);
    return true;
}

void DropOrphanParts(TGenSettings *APreset, const TGenSettings *AGlobal)
{
    TIntList *parts = APreset->GetParts();
    // Runs backwards because Delete shifts the later parts down; the indexes still to visit stay
    // valid.
    for (int i = parts->Count() - 1; i >= 0; --i)
        if (!FindCategoryById(parts->Items(i)->CatID, APreset, AGlobal))
            parts->Delete(i);
}

int InsertPart(TIntList *AParts, int AIndex, const QString &ACatId)
{
    const int at = AIndex < 0 || AIndex > AParts->Count() ? AParts->Count() : AIndex;
    AParts->Insert(at)->CatID = ACatId;
    return at;
}

bool MovePartByDrag(TIntList *AParts, int AFrom, int ATo)
{
    if (AFrom < 0 || AFrom >= AParts->Count())
        return false;
    // The id is copied first, since Delete removes the part that holds it. Dragging 0 to 2 in A,
    // B, C leaves B, C and then appends A.
    const QString id = AParts->Items(AFrom)->CatID;
    AParts->Delete(AFrom);
    InsertPart(AParts, ATo, id);
    return true;
}

TCategory *AddNewCategory(TGenSettings *APreset)
{
    TCategory *c = APreset->GetCategories()->Add();
    // Counted after Add, so the first category is "Category1".
    c->Name = QStringLiteral("Category%1").arg(APreset->GetCategories()->Count());
    return c;
}

TCategory *MoveCategoryTo(TCategory *ACat, TGenSettings *ATo)
{
    TCategory *n = ATo->GetCategories()->Add();
    // Assign must come before the delete. The caller's ACat is dangling afterwards; only the
    // returned pointer may be used.
    n->Assign(ACat);
    delete ACat;
    return n;
}

TGenCopies MakeGenCopies()
{
    TGenCopies c;
    c.Preset = std::make_unique<TGenSettings>();
    c.Preset->Assign(*GenSettings());
    c.Global = std::make_unique<TGenSettings>();
    c.Global->Assign(*GlobalCategories());
    c.Com = std::make_unique<TComGenSettings>();
    TextToComponent(c.Com.get(), ComponentToText(ComGenSettings()));
    c.Com->PrepareRelatedArtists();
    return c;
}

} // namespace vc::ls
