/*
 * Offers file type names as a checkable list and, on acceptance, rebuilds the caller's string list
 * from the checked rows. Both pointers are borrowed and may be null: without types the list stays
 * empty, and without a string list nothing is checked or written back.
 */
#include "player/settings/frm_ftselect.h"

#include "player/settings/settings_dialog.h"

#include "core/settingscollections.h"

#include <QListWidget>
#include <QVBoxLayout>

TSelectFTFrm::TSelectFTFrm(TFileTypesArray *ATypes, QStringList *AFTList, QWidget *AParent)
    : TFormEx(AParent), FTList(AFTList), FTypes(ATypes)
{
    setObjectName(QStringLiteral("SelectFTFrm"));
    setWindowTitle(QStringLiteral("Select"));
    auto *root = new QVBoxLayout(this);
    clbTypes = new QListWidget(this);
    clbTypes->setObjectName(QStringLiteral("clbTypes"));
    clbTypes->setAccessibleName(QStringLiteral("File types"));
    // Two columns of names, filled top to bottom.
    clbTypes->setFlow(QListView::TopToBottom);
    clbTypes->setWrapping(true);
    clbTypes->setResizeMode(QListView::Adjust);
    root->addWidget(clbTypes, 1);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
    // The first two file types are not offered.
    for (int i = 2; FTypes && i < FTypes->Count(); ++i) {
        auto *item = new QListWidgetItem(FTypes->Items(i)->Name, clbTypes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The comparison ignores case, so a stored "jingle" checks a type called "Jingle". OK then
        // stores the type's own spelling.
        item->setCheckState(FTList && FTList->contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

void TSelectFTFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        ApplyDefaultFormFont(this);
    }
}

void TSelectFTFrm::accept()
{
    // The old content is dropped first, so a name without a row, such as one of the first two
    // types, does not survive OK.
    if (FTList) {
        FTList->clear();
        for (int i = 0; i < clbTypes->count(); ++i)
            if (clbTypes->item(i)->checkState() == Qt::Checked)
                *FTList << clbTypes->item(i)->text();
    }
    TFormEx::accept();
}
