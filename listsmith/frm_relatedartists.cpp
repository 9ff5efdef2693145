/*
 * Lets the user maintain artists and the artists related to each, stored in the settings object
 * the caller passes in. A two-level tree mirrors that collection by position: top node i is entry
 * i, and its child j is line j of the entry's related names. Changes go straight into the
 * collection, so closing the window does not take them back. Adding, deleting, importing and
 * editing in the dialog rebuild the tree afterwards, whereas typing into a node writes just that
 * one text. Import and export pass the list through a temporary settings object and a component
 * text file.
 */
#include "listsmith/frm_relatedartists.h"

#include "controls/suaccessible.h"
#include "core/exception.h"
#include "core/sysutils.h"
#include "core/interfacestrings.h"
#include "core/translations.h"
#include "listsmith/ls_lang.h"
#include "player/playout/ui/dialogbuttons.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The text as lines, without blank lines at its start and end.
QStringList TrimmedLines(const QString &AText)
{
    // Trimming also takes the spaces before the first name and after the last, but blank lines in
    // between stay. Empty text needs its own case, because split would return one empty string,
    // which would become a nameless related artist.
    const QString t = AText.trimmed();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}
} // namespace

// Ignores case and the spaces around the new name: with "ABBA" in the list, " abba " is not new.
bool IsNewRelatedArtist(const TRelatedArtistsCol *AList, const QString &AName)
{
    const QString name = AName.trimmed();
    for (int i = 0; i < AList->Count(); ++i)
        if (AList->Items(i)->Artist.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// ---- one artist's list -------------------------------------------------------------------

TArtistListFrm::TArtistListFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("ArtistListFrm"));
    setWindowTitle(QStringLiteral("Related"));
    auto *root = new QVBoxLayout(this);
    lbOnePerLine = new QLabel(QStringLiteral("One artist per line"), this);
    lbOnePerLine->setObjectName(QStringLiteral("lbOnePerLine"));
    mArtists = new TSuMemo(this);
    mArtists->setObjectName(QStringLiteral("mArtists"));
    // Ties the caption to the memo, so that a screen reader can announce it as the memo's label.
    lbOnePerLine->setBuddy(mArtists);
    root->addWidget(lbOnePerLine);
    root->addWidget(mArtists);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Translation and font are applied once, at the first show; showing the dialog again leaves them
// alone.
void TArtistListFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        TranslateComponent(this, GenLangFileName(), QStringLiteral("RelatedArtistsEdit"), QStringLiteral("Caption"),
                           false);
        ApplyDefaultFormFont(this);
    }
    TFormEx::showEvent(AEvent);
}

// ---- the list ----------------------------------------------------------------------------

TRelatedArtistsFrm::TRelatedArtistsFrm(TComGenSettings *ASettings, QWidget *AParent)
    : TFormEx(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("RelatedArtistsFrm"));
    setWindowTitle(QStringLiteral("Related Artists"));
    auto *root = new QVBoxLayout(this);
    tvArtists = new QTreeWidget(this);
    tvArtists->setObjectName(QStringLiteral("tvArtists"));
    tvArtists->setHeaderHidden(true);
    tvArtists->setAccessibleName(QStringLiteral("Related Artists"));
    // Replaces the default triggers, which include the double click: here a double click opens the
    // dialog of EditSelected. Typing into a node starts with the edit key or a click on a node
    // already selected.
    tvArtists->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tvArtists->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(tvArtists);

    // The accessible name and the tooltip carry a word, since a caption such as "+" says little
    // when read aloud.
    auto make = [this](const char *AName, const QString &AText, const QString &AAccName) {
        auto *b = new TSuButtonAcc(AText, this);
        b->setObjectName(QString::fromLatin1(AName));
        b->setAccessibleName(AAccName);
        b->setToolTip(AAccName);
        return b;
    };
    btAdd = make("btAdd", QStringLiteral("+"), QStringLiteral("Add"));
    btDelete = make("btDelete", QStringLiteral("\u2212"), QStringLiteral("Delete"));
    btEdit = make("btEdit", QStringLiteral("Edit..."), QStringLiteral("Edit"));
    btImportExport = make("btImportExport", QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    btOK = make("btOK", QStringLiteral("OK"), QStringLiteral("OK"));
    btOK->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(btAdd);
    row->addWidget(btDelete);
    row->addWidget(btEdit);
    row->addWidget(btImportExport);
    row->addStretch();
    row->addWidget(btOK);
    root->addLayout(row);

    // Hidden texts the language file translates.
    sAddArtist = new QLabel(QStringLiteral("Add artist"), this);
    sAddArtist->setObjectName(QStringLiteral("sAddArtist"));
    sAddArtist->hide();
    sEnterArtistName = new QLabel(QStringLiteral("Enter artist name"), this);
    sEnterArtistName->setObjectName(QStringLiteral("sEnterArtistName"));
    sEnterArtistName->hide();

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    QAction *miEdit = pmTree->addAction(QStringLiteral("Edit..."));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    pmImportExport = new QMenu(this);
    pmImportExport->setObjectName(QStringLiteral("pmImportExport"));
    QAction *miImport = pmImportExport->addAction(QStringLiteral("Import..."));
    miImport->setObjectName(QStringLiteral("miImport"));
    QAction *miExport = pmImportExport->addAction(QStringLiteral("Export..."));
    miExport->setObjectName(QStringLiteral("miExport"));

    connect(btAdd, &QPushButton::clicked, this, &TRelatedArtistsFrm::AskAdd);
    connect(btEdit, &QPushButton::clicked, this, &TRelatedArtistsFrm::EditSelected);
    connect(miEdit, &QAction::triggered, this, &TRelatedArtistsFrm::EditSelected);
    connect(tvArtists, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // The question is asked here; DeleteSelected itself deletes without asking.
    connect(btDelete, &QPushButton::clicked, this, [this] {
        if (MyMessageBox(InterfaceString(31), QString(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            DeleteSelected();
    });
    connect(btImportExport, &QPushButton::clicked, this, [this] { PopupMenuBelow(btImportExport, pmImportExport); });
    connect(miImport, &QAction::triggered, this, &TRelatedArtistsFrm::AskImport);
    connect(miExport, &QAction::triggered, this, &TRelatedArtistsFrm::AskExport);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(tvArtists, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // The node under the mouse is selected before the menu opens.
        if (QTreeWidgetItem *it = tvArtists->itemAt(APos))
            tvArtists->setCurrentItem(it);
        // The position arrives in viewport coordinates, so it is the viewport, not the tree, that
        // must map it to the screen.
        pmTree->popup(tvArtists->viewport()->mapToGlobal(APos));
    });
    // This signal also fires when code changes a node, not just after typing; NodeEdited tells the
    // two apart by FUpdating.
    connect(tvArtists, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *AItem) { NodeEdited(AItem); });
}

void TRelatedArtistsFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        const QString lang = GenLangFileName();
        TranslateComponent(this, lang, QStringLiteral("RelatedArtists"), QStringLiteral("Caption"), false);
        TranslateComponent(this, lang, QStringLiteral("RelatedArtists"), QStringLiteral("Hint"), false);
        ApplyDefaultFormFont(this);
        // The tree stays empty until the first show; from then on the methods that change the list
        // refresh it.
        UpdateTree();
    }
    TFormEx::showEvent(AEvent);
}

// Rebuilds everything from the collection, in its order. SelectedEntry and NodeEdited turn node
// positions into indexes, so the tree must not be sorted or filtered on its own. The old nodes are
// destroyed, and with them the selection and any node pointer kept from before.
void TRelatedArtistsFrm::UpdateTree()
{
    // Setting the flags of a node already in the tree emits itemChanged; without this guard
    // NodeEdited would run for each node while the tree is half built.
    FUpdating = true;
    tvArtists->setUpdatesEnabled(false);
    tvArtists->clear();
    const TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    for (int i = 0; i < list->Count(); ++i) {
        const TRelatedArtistItem *e = list->Items(i);
        auto *node = new QTreeWidgetItem(tvArtists, {e->Artist});
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        for (const QString &r : e->Related) {
            auto *child = new QTreeWidgetItem(node, {r});
            child->setFlags(child->flags() | Qt::ItemIsEditable);
        }
    }
    tvArtists->expandAll();
    tvArtists->setUpdatesEnabled(true);
    FUpdating = false;
}

// Index of the artist entry the selection belongs to, or -1. A related name counts for its artist:
// with the third name under the second artist selected, the result is 1 and AIsArtistNode becomes
// false. With -1 the flag is left as it was, so callers set it beforehand.
int TRelatedArtistsFrm::SelectedEntry(bool *AIsArtistNode) const
{
    QTreeWidgetItem *it = tvArtists->currentItem();
    // A node can be current without being selected, for instance after the tree merely received
    // the focus; that does not count.
    if (!it || !it->isSelected())
        return -1;
    // Must be decided before the next step replaces a related name's node by its parent.
    if (AIsArtistNode)
        *AIsArtistNode = it->parent() == nullptr;
    if (it->parent())
        it = it->parent();
    return tvArtists->indexOfTopLevelItem(it);
}

// A name already in the list is refused with a message and changes nothing. A new one goes to the
// end, and its related names are filled in later through EditSelected.
void TRelatedArtistsFrm::AddArtist(const QString &AName)
{
    TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    if (!IsNewRelatedArtist(list, AName)) {
        MyMessageBox(QStringLiteral("Artist already presents in the list."), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return;
    }
    // Stored as entered: the engine trims names before use.
    list->Add()->Artist = AName;
    UpdateTree();
}

void TRelatedArtistsFrm::AskAdd()
{
    bool ok = false;
    // The hidden labels supply the title and prompt, so the dialog speaks the language loaded at
    // the first show. ok separates Cancel from an empty entry, as both return an empty text.
    const QString name = QInputDialog::getText(this, sAddArtist->text(), sEnterArtistName->text(),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok)
        AddArtist(name);
}

// Works from an artist or from one of its related names; either way the whole list of that artist
// is edited. Cancel leaves the entry untouched.
void TRelatedArtistsFrm::EditSelected()
{
    const int idx = SelectedEntry();
    TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    if (idx < 0 || idx >= list->Count())
        return;
    TArtistListFrm f(this);
    f.mArtists->setPlainText(list->Items(idx)->Related.join(u'\n').trimmed());
    if (f.exec() != QDialog::Accepted)
        return;
    // Replaces the whole list, so lines removed in the memo are gone and an emptied memo leaves
    // the artist with no related names.
    list->Items(idx)->Related = TrimmedLines(f.mArtists->toPlainText());
    UpdateTree();
}

// Removes the artist together with its related names. With a related name selected nothing
// happens; such a name is taken out through EditSelected.
void TRelatedArtistsFrm::DeleteSelected()
{
    bool artist = false;
    const int idx = SelectedEntry(&artist);
    TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    if (idx < 0 || !artist || idx >= list->Count())
        return;
    list->Delete(idx);
    UpdateTree();
}

// Writes a text typed into the tree back to the collection: child 0 of top node 2 goes to
// Related[0] of entry 2. The tree is not rebuilt, as it already shows the text and a rebuild would
// destroy the very node whose signal is being handled.
void TRelatedArtistsFrm::NodeEdited(QTreeWidgetItem *AItem)
{
    if (FUpdating)
        return;
    TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    if (!AItem->parent()) {
        const int idx = tvArtists->indexOfTopLevelItem(AItem);
        if (idx >= 0 && idx < list->Count())
            list->Items(idx)->Artist = AItem->text(0);
        return;
    }
    const int idx = tvArtists->indexOfTopLevelItem(AItem->parent());
    if (idx < 0 || idx >= list->Count())
        return;
    // A reference, so that the assignment below changes the entry itself and not a copy.
    QStringList &rel = list->Items(idx)->Related;
    const int line = AItem->parent()->indexOfChild(AItem);
    if (line >= 0 && line < rel.size())
        rel[line] = AItem->text(0);
}

// Catches nothing: an exception from writing passes to the caller, and AskExport shows it.
void TRelatedArtistsFrm::ExportTo(const QString &AFileName) const
{
    // A fresh settings object: the file carries the related artists and nothing else.
    TComGenSettings out;
    out.GetRelatedArtists()->Assign(FSettings->GetRelatedArtists());
    out.ArtistSeparator.clear();
    out.MultiGenFile.clear();
    WriteComponentTextFile(&out, AFileName);
}

// The file is read into a separate object first, so a read that throws leaves the list and the
// tree as they were. The entries are then appended after the existing ones, in file order.
void TRelatedArtistsFrm::ImportFrom(const QString &AFileName)
{
    TComGenSettings in;
    ReadComponentTextFile(&in, AFileName);
    TRelatedArtistsCol *list = FSettings->GetRelatedArtists();
    // Assign fills a newly added item, because the items read belong to the local object and go
    // away with it.
    for (int i = 0; i < in.GetRelatedArtists()->Count(); ++i)
        list->Add()->Assign(in.GetRelatedArtists()->Items(i));
    UpdateTree();
}

namespace {
const QString RelatedFilter = QStringLiteral("Related Artist List (*.ini)");

void ShowFailure(const std::exception &AError)
{
    MyMessageBox(QString::fromUtf8(AError.what()), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}
} // namespace

void TRelatedArtistsFrm::AskExport()
{
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter(RelatedFilter);
    // Typing "list" without an extension yields "list.ini".
    d.setDefaultSuffix(QStringLiteral("ini"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    // Qt does not support exceptions leaving a slot, so a failure has to end here as a message.
    try {
        ExportTo(d.selectedFiles().first());
    } catch (const std::exception &e) {
        ShowFailure(e);
    }
}

void TRelatedArtistsFrm::AskImport()
{
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(RelatedFilter);
    d.setDefaultSuffix(QStringLiteral("ini"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    try {
        // After a failed read the user sees the message and can go on with the unchanged list.
        ImportFrom(d.selectedFiles().first());
    } catch (const std::exception &e) {
        ShowFailure(e);
    }
}
