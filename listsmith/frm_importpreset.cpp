/*
 * Shows a list of presets and, beside it, the categories of the one selected, and copies the
 * chosen categories into the preset given to the constructor. Selecting a preset loads it into a
 * temporary settings object, whose categories stand in the same order as the rows on the right. An
 * import takes categories out of that object as it goes, then loads it again from its file so that
 * rows and categories match once more. The source file is only read. The preset list itself is
 * filled at the first show, not in the constructor.
 */
#include "listsmith/frm_importpreset.h"

#include "controls/suaccessible.h"
#include "controls/sulistview.h"
#include "core/gensettings.h"
#include "core/translations.h"
#include "core/schedule.h"
#include "listsmith/ls_lang.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

TImportFrm::TImportFrm(TGenSettings *APreset, QWidget *AParent) : TFormEx(AParent), FPreset(APreset)
{
    setObjectName(QStringLiteral("ImportFrm"));
    setWindowTitle(QStringLiteral("Import presets"));
    resize(520, 380);
    auto *root = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    auto *left = new QWidget(Splitter);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *lp = new QLabel(QStringLiteral("Presets"), left);
    lp->setObjectName(QStringLiteral("Label1"));
    ll->addWidget(lp);
    L = new TSuListView(left);
    L->setObjectName(QStringLiteral("L"));
    L->AddColumn(QString(), 0);
    L->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ll->addWidget(L, 1);
    auto *right = new QWidget(Splitter);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *lc = new QLabel(QStringLiteral("Categories"), right);
    lc->setObjectName(QStringLiteral("Label2"));
    rl->addWidget(lc);
    CL = new QListWidget(right);
    CL->setObjectName(QStringLiteral("CL"));
    CL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rl->addWidget(CL, 1);
    root->addWidget(Splitter, 1);
    auto *buttons = new QHBoxLayout;
    btImport = new TSuButtonAcc(QStringLiteral("Import"), this);
    btImport->setObjectName(QStringLiteral("btImport"));
    btSelectAll = new TSuButtonAcc(QStringLiteral("Select all"), this);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    btClose = new TSuButtonAcc(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    buttons->addWidget(btImport);
    buttons->addWidget(btSelectAll);
    buttons->addStretch();
    buttons->addWidget(btClose);
    root->addLayout(buttons);
    connect(btImport, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(btSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // Also called when a row loses its selection, which is ignored. With several rows selected,
    // the one reported last is the one whose categories are shown.
    L->OnSelectItem.connect(this, [this](QObject *, int AIdx, bool ASelected) {
        if (ASelected)
            SelectPreset(AIdx);
    });
    FPos = new TSuPosSave(this);
    FPos->SetIniFileName(TSuPosSave::DefaultIniFileName());
    FPos->SetKey(QStringLiteral("LS.ImportPreset"));
}

TImportFrm::~TImportFrm() = default;

void TImportFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    // Set before the rest, so that translation, list and position are done once, while the base
    // class sees each show.
    FShown = true;
    TranslateComponent(this, GenLangFileName(), QStringLiteral("ImportPreset"), QStringLiteral("Caption"), false);
    ApplyDefaultFormFont(this);
    UpdatePresetList(L, true);
    FPos->RestorePos();
    EnsureFormOnScreen(this);
    // Needs the restored width, so it comes after RestorePos(). A stored 150 in a window of 520
    // gives 150 and 370; the right side is asked for at least 100.
    Splitter->setSizes({ComGenSettings()->ImportSplitter, std::max(100, width() - ComGenSettings()->ImportSplitter)});
}

void TImportFrm::closeEvent(QCloseEvent *AEvent)
{
    FPos->SavePos();
    // 150 is stored when the splitter reports no sizes.
    ComGenSettings()->ImportSplitter = Splitter->sizes().value(0, 150);
    TFormEx::closeEvent(AEvent);
}

// Starts from an empty settings object each time, so nothing of the previous preset and no removal
// made by ImportClick() is carried over.
void TImportFrm::LoadTemp()
{
    FTemp = std::make_unique<TGenSettings>();
    if (FTempGlobal)
        LoadGenPreset(GetGlobalCategoriesFileName(), FTemp.get());
    else
        LoadGenPreset(FTempName, FTemp.get());
}

void TImportFrm::SelectPreset(int ARow)
{
    const PVItem item = ARow >= 0 && ARow < L->_items.Count() ? L->_items.Get(ARow) : nullptr;
    // A row out of range or a group heading leaves the loaded preset and the right list as they
    // are.
    if (!item || item->IsGroupHeader)
        return;
    // The empty group is part of the test: a preset with the same caption inside a group is loaded
    // as a preset.
    FTempGlobal = item->Caption == QStringLiteral("(global categories)") && item->GroupName.isEmpty();
    FTempName = item->Caption;
    LoadTemp();
    CL->clear();
    TCategories *cats = FTemp->GetCategories();
    for (int i = 0; i < cats->Count(); ++i)
        CL->addItem(cats->Items(i)->Name);
}

void TImportFrm::SelectAllClick() { CL->selectAll(); }

void TImportFrm::ImportClick()
{
    // FTemp is null until a preset has been selected.
    if (!FTemp || CL->selectedItems().isEmpty())
        return;
    QList<int> imported;
    int moved = 0;
    for (int row = 0; row < CL->count(); ++row) {
        if (!CL->item(row)->isSelected())
            continue;
        TCategories *src = FTemp->GetCategories();
        // Earlier removals shift the remaining categories down. With rows 1 and 3 selected, row 1
        // is taken at index 1 and row 3 at 3 - 1 = 2.
        const int at = row - moved;
        if (at < 0 || at >= src->Count())
            continue;
        TCategory *copy = FPreset->GetCategories()->Add();
        // Comes before the name and id are changed, as it brings in the source's name, and before
        // Delete(), which removes the source.
        copy->Assign(src->Items(at));
        copy->Name += QStringLiteral(" - copy");
        // Parts refer to a category by its id, so the copy must not share one with its source.
        copy->CategoryID = RandomIdString(20);
        src->Delete(at);
        ++moved;
        imported << row;
    }
    // The source list complete again, the imported rows selected.
    const QStringList names = [&] {
        LoadTemp();
        QStringList n;
        for (int i = 0; i < FTemp->GetCategories()->Count(); ++i)
            n << FTemp->GetCategories()->Items(i)->Name;
        return n;
    }();
    // Drops the selection too, which is why the row numbers were collected. They still fit, as the
    // reloaded categories are in file order.
    CL->clear();
    CL->addItems(names);
    for (int r : imported)
        if (QListWidgetItem *i = CL->item(r))
            i->setSelected(true);
    if (OnImported)
        OnImported();
}
