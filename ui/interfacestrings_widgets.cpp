/*
 * Applies the profile's font and scale to forms, and copies column layouts between tree views and
 * the settings collections.
 */
#include "ui/interfacestrings_widgets.h"

#include "core/profile.h"
#include "core/settingsstartup.h"
#include "ui/columnlayout_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QTreeView>
#include <QWidget>

void ApplyDefaultFormFont(QWidget *AForm)
{
    SetDefaultFormFont(AForm);
}

void ApplyFormSettings(QWidget *AForm)
{
    TProfileStd *p = Profile();
    if (!p || !AForm)
        return;
    SetFormFont(AForm, p->AuxFont->ToQFont(), false);
    // Multiplying before dividing keeps the integer arithmetic exact enough: a width of 401 at 150
    // gives 60150 / 100 = 601. The current size is the base, so a second call enlarges the form
    // again.
    if (p->SecondaryFormScalePercent > 100)
        AForm->resize(AForm->width() * p->SecondaryFormScalePercent / 100,
                      AForm->height() * p->SecondaryFormScalePercent / 100);
}

void SaveTreeColumns(const QTreeView *ATree, TMyColumns *AColumns)
{
    // Cleared first, so that saving again replaces the old layout instead of adding to it.
    AColumns->Clear();
    for (const vc::TColumnLayout &c : vc::SaveColumnLayout(ATree)) {
        TMyColumn *m = AColumns->Add();
        m->Width = c.Width;
        m->Pos = c.Pos;
        m->Visible = c.Visible;
    }
}

bool RestoreTreeColumns(QTreeView *ATree, const TMyColumns *AColumns)
{
    QList<vc::TColumnLayout> l;
    for (int i = 0; i < AColumns->Count(); ++i) {
        const TMyColumn *m = AColumns->GetItem(i);
        l.append({m->Width, m->Pos, m->Visible});
    }
    return vc::RestoreColumnLayout(ATree, l);
}

