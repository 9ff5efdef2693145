// The "Structure" page of the generator's window: the categories, the rotation and the
// estimate of one pass through it; and the window's own looks.
#include "controls/suaccessible.h"
#include "core/suthread.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "generator/gen.h"
#include "generator/gen_model.h"
#include "generator/gen_store.h"
#include "listsmith/frm_part.h"
#include "listsmith/listsmith_main.h"
#include "listsmith/ls_structure.h"
#include "ui/vc_styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>
#include <atomic>
#include <iterator>

namespace vc::ls {

// ---- the lists -----------------------------------------------------------------------------

TLsListView::TLsListView(QWidget *AParent) : QTreeWidget(AParent)
{
    // Column 0 takes the caption and column 1 the length text filled in by AddCategoryItem.
    // Stretching of the last section is switched off so that the spare width goes to the caption
    // and the length stays as wide as its text.
    setColumnCount(2);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->hide();
}

// Both sides of the test matter: a drag from another program has no source widget, so the cast
// gives null and the drag is refused before window() is asked.
void TLsListView::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // Only drags from the window's own lists are taken.
    if (qobject_cast<TLsListView *>(AEvent->source()) && window() == static_cast<QWidget *>(AEvent->source())->window())
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TLsListView::dragMoveEvent(QDragMoveEvent *AEvent)
{
    // The window was compared when the drag entered, and a widget gets move events after it has
    // accepted the enter event, so the type alone is tested here.
    if (qobject_cast<TLsListView *>(AEvent->source()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TLsListView::dropEvent(QDropEvent *AEvent)
{
    auto *source = qobject_cast<TLsListView *>(AEvent->source());
    if (!source) {
        AEvent->ignore();
        return;
    }
    // A drop on the empty area below the rows has no valid index and is reported as row -1. The
    // handlers decide what that means: DropOnRotation appends a category there, DropOnCategories
    // refuses it.
    const QModelIndex at = indexAt(AEvent->position().toPoint());
    // The lists are redrawn from the settings; Qt must not move rows itself.
    AEvent->setDropAction(Qt::IgnoreAction);
    // The event counts as handled, but with the ignore action the source list does not see a
    // finished move and so does not delete the dragged row on its side.
    AEvent->accept();
    if (OnDropAt)
        OnDropAt(source, at.isValid() ? at.row() : -1);
}

void TLsListView::keyPressEvent(QKeyEvent *AEvent)
{
    // The handler set by the page sees the key first. True from it means the key is used up;
    // otherwise the tree does its usual navigation.
    if (OnKey && OnKey(AEvent))
        return;
    QTreeWidget::keyPressEvent(AEvent);
}

void TLsListView::drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    // The row is painted first, since its background would otherwise cover the separator line.
    QTreeWidget::drawRow(APainter, AOption, AIndex);
    // SeparatorRow is the row that the line goes above: with 3, the line runs along the top edge
    // of the fourth row. The value -1 matches no row, so nothing is drawn.
    if (AIndex.row() == SeparatorRow && !AIndex.parent().isValid()) {
        APainter->save();
        APainter->setPen(vc::TColorToQColor(9868950));
        APainter->drawLine(AOption.rect.topLeft(), AOption.rect.topRight());
        APainter->restore();
    }
}

// ---- the looks -------------------------------------------------------------------------------

namespace {
// One table feeds both the list of names and the registration, so a look added here turns up in
// both. The names are read as Latin-1 and must keep to those characters.
const vc::TColourLook kLooks[] = {
    {"Aqua Light Slate", QColor(222, 230, 236), QColor(244, 248, 250), QColor(28, 40, 52), QColor(206, 218, 228),
     QColor(56, 128, 170)},
    {"Carbon", QColor(48, 48, 48), QColor(32, 32, 32), QColor(225, 225, 225), QColor(62, 62, 62), QColor(0, 120, 190)},
    {"Charcoal Dark Slate", QColor(44, 50, 56), QColor(30, 35, 40), QColor(220, 226, 230), QColor(58, 66, 74),
     QColor(74, 110, 140)},
    {"Windows10 SlateGray", QColor(60, 68, 76), QColor(42, 48, 54), QColor(226, 230, 234), QColor(74, 84, 94),
     QColor(96, 125, 139)},
};
} // namespace

const QStringList &ListsmithStyleNames()
{
    // Built once, on the first call; the returned reference stays good until the program ends.
    static const QStringList names = [] {
        QStringList r;
        for (const vc::TColourLook &l : kLooks)
            r << QString::fromLatin1(l.Name);
        return r;
    }();
    return names;
}

void RegisterListsmithStyles()
{
    // Later calls return at once, so each window may call this without registering the looks
    // twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Our own sheets: a frame in a shade of the look's buttons around pages and lists.
    vc::RegisterColourLooks(kLooks, int(std::size(kLooks)), [](const vc::TColourLook &l) {
        // A single arg() fills both "%1" places. darker(130) divides the brightness by 1.3, so a
        // button colour of brightness 130 gives a frame of 100.
        return QStringLiteral("QTabWidget::pane { border: 1px solid %1; } QTreeView { border: 1px solid %1; }")
            .arg(l.Button.darker(130).name());
    });
}

// ---- the estimate ------------------------------------------------------------------------------

namespace {
// Raised on the thread that creates an estimate and lowered on the estimate's own thread, hence
// atomic.
std::atomic<int> GEstimates{0};
} // namespace

// One pass through the rotation on its own copies of the settings; it frees itself.
class TEstimateThread : public TSuThread
{
public:
    // Runs on the caller's thread, so the settings are copied before the pass begins and edits
    // made meanwhile do not reach it. The estimate is counted from here on, not from Start().
    explicit TEstimateThread(TListsmithFrm *AForm) : TSuThread(true), F(AForm)
    {
        FCopies = MakeGenCopies();
        // The generator gets plain pointers into FCopies, so the copies must outlive it.
        G = new TGen(FCopies.Preset.get(), FCopies.Com.get(), FCopies.Global.get());
        // The object deletes itself when Execute ends; its creator must not touch the pointer once
        // Start() has been called.
        SetFreeOnTerminate(true);
        ++GEstimates;
    }
    int64_t TL = 0;
    TGen *G;

protected:
    void Execute() override
    {
        try {
            G->SetPreview(true);
            TL = G->GeneratePlaylist(QString(), true, true);
        } catch (...) {
            // A failed pass still reports, with 0 seconds. Were the exception to leave Execute,
            // EstimateDone would not be called, the indicator would stay visible and StartEstimate
            // would refuse every later request.
            TL = 0;
        }
        // The generator goes before FCopies is emptied below, because it still points into those
        // copies.
        delete G;
        G = nullptr;
        // The queued call may run after this object has freed itself, so the lambda takes the
        // result and the form pointer by value and does not capture this.
        const int64_t tl = TL;
        QPointer<TListsmithFrm> f = F;
        FCopies = {};
        // Lowered once the copies are gone but before the result is posted, so the count can
        // already be 0 while EstimateDone is still waiting in the event queue.
        --GEstimates;
        // Queued to the application object, so the call runs on the GUI thread, where labels may
        // be changed. The QPointer is tested there, because the form can be destroyed between
        // posting and running.
        QMetaObject::invokeMethod(qApp, [f, tl] {
            if (f)
                f->EstimateDone(tl);
        }, Qt::QueuedConnection);
    }

private:
    QPointer<TListsmithFrm> F;
    TGenCopies FCopies;
};

// Counts estimates from construction until their settings copies are released.
int RunningEstimates() { return GEstimates.load(); }

} // namespace vc::ls

using namespace vc::ls;

namespace {
// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T> T *Named(T *AWidget, const QString &AName)
{
    AWidget->setObjectName(AName);
    return AWidget;
}
TSuButtonAcc *IconButton(QWidget *AParent, const QString &AName, const QString &AText, const QString &AHint)
{
    auto *b = Named(new TSuButtonAcc(AText, AParent), AName);
    b->setToolTip(AHint);
    b->setAutoDefault(false);
    b->setMaximumWidth(36);
    return b;
}
// The keypad flag is masked out because arrow keys on the numeric pad carry it. Keypad Right
// therefore counts as plain, while Shift+Right does not.
bool PlainKey(const QKeyEvent *E) { return (E->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }
bool CtrlKey(const QKeyEvent *E) { return (E->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier; }
} // namespace

// Builds the controls, keeps those used later in members and wires them to the methods below. The
// page is returned without a parent, so the caller has to give it one; it owns the widgets on it.
QWidget *TListsmithFrm::BuildStructurePage()
{
    auto *page = new QWidget;
    auto *root = new QVBoxLayout(page);
    // Widgets created with the splitter as parent become its panes in order of creation:
    // categories 0, arrow buttons 1, rotation 2. The stretch factors set further down rely on
    // these indexes.
    auto *split = Named(new QSplitter(Qt::Horizontal, page), QStringLiteral("Splitter1"));

    auto *left = Named(new QWidget(split), QStringLiteral("pnCategories"));
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(Named(new QLabel(QStringLiteral("Categories"), left), QStringLiteral("Label1")));
    ListView1 = Named(new TLsListView(left), QStringLiteral("ListView1"));
    ll->addWidget(ListView1, 1);
    auto *lb = new QHBoxLayout;
    btAddCat = IconButton(left, QStringLiteral("btAddCat"), QStringLiteral("+"), QStringLiteral("Add"));
    btDelCat = IconButton(left, QStringLiteral("btDelCat"), QStringLiteral("–"), QStringLiteral("Delete"));
    btEditCat = IconButton(left, QStringLiteral("btEditCat"), QStringLiteral("✎"), QStringLiteral("Edit"));
    btCatImport = IconButton(left, QStringLiteral("btCatImport"), QStringLiteral("⇩"), QStringLiteral("Import"));
    BitBtn11 = IconButton(left, QStringLiteral("BitBtn11"), QStringLiteral("▲"), QStringLiteral("Up"));
    BitBtn12 = IconButton(left, QStringLiteral("BitBtn12"), QStringLiteral("▼"), QStringLiteral("Down"));
    for (auto *b : {btAddCat, btDelCat, btEditCat, btCatImport})
        lb->addWidget(b);
    lb->addStretch();
    lb->addWidget(BitBtn11);
    lb->addWidget(BitBtn12);
    ll->addLayout(lb);

    auto *mid = new QWidget(split);
    auto *ml = new QVBoxLayout(mid);
    ml->addStretch();
    btRight = IconButton(mid, QStringLiteral("btRight"), QStringLiteral(">"), QStringLiteral("Right"));
    btLeft = IconButton(mid, QStringLiteral("btLeft"), QStringLiteral("<"), QStringLiteral("Left"));
    ml->addWidget(btRight);
    ml->addWidget(btLeft);
    ml->addStretch();

    auto *right = Named(new QWidget(split), QStringLiteral("pnStructure"));
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *rh = new QHBoxLayout;
    rh->addWidget(Named(new QLabel(QStringLiteral("Playlist structure"), right), QStringLiteral("Label2")));
    rh->addStretch();
    Image1 = Named(new QLabel(right), QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("Update"));
    // A QLabel has no click signal, so the form watches the icon's mouse events in eventFilter.
    Image1->installEventFilter(this);
    ActivityIndicator1 = Named(new QLabel(QStringLiteral("…"), right), QStringLiteral("ActivityIndicator1"));
    // Its hidden state is also the flag that EstimateRunning reads, so it must start hidden or no
    // estimate could be started.
    ActivityIndicator1->hide();
    rh->addWidget(ActivityIndicator1);
    rh->addWidget(Image1);
    rl->addLayout(rh);
    ListView2 = Named(new TLsListView(right), QStringLiteral("ListView2"));
    ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *pm = new QMenu(this);
    Showindexnumber1 = Named(pm->addAction(QStringLiteral("Show index number")), QStringLiteral("Showindexnumber1"));
    Showindexnumber1->setCheckable(true);
    // Toggled fires as well when code sets the check mark. The rows must be rebuilt because the
    // number is part of the caption text, which also resets the estimate label.
    connect(Showindexnumber1, &QAction::toggled, this, [this](bool AOn) {
        ComGenSettings()->ShowNumberInRotation = AOn;
        UpdatePartList(false);
    });
    connect(ListView2, &QWidget::customContextMenuRequested, this,
            [this, pm](const QPoint &p) { pm->popup(ListView2->viewport()->mapToGlobal(p)); });
    rl->addWidget(ListView2, 1);
    auto *rb = new QHBoxLayout;
    Label16 = Named(new QLabel(EstimateResetText(), right), QStringLiteral("Label16"));
    rb->addWidget(Label16);
    rb->addStretch();
    BitBtn3 = IconButton(right, QStringLiteral("BitBtn3"), QStringLiteral("▲"), QStringLiteral("Up"));
    BitBtn2 = IconButton(right, QStringLiteral("BitBtn2"), QStringLiteral("▼"), QStringLiteral("Down"));
    rb->addWidget(BitBtn3);
    rb->addWidget(BitBtn2);
    rl->addLayout(rb);
    auto *len = new QHBoxLayout;
    Label32 = Named(new QCheckBox(QStringLiteral("Total playlist length:"), right), QStringLiteral("Label32"));
    uLenD = Named(new TLsUpDown(right), QStringLiteral("uLenD"));
    // The ranges include their ends, so one length can be written in several ways: 1 d or 24 h, 1
    // h or 60 min.
    uLenD->setRange(0, 1000);
    uLenH = Named(new TLsUpDown(right), QStringLiteral("uLenH"));
    uLenH->setRange(0, 24);
    uLenM = Named(new TLsUpDown(right), QStringLiteral("uLenM"));
    uLenM->setRange(0, 60);
    for (TLsUpDown *u : {uLenD, uLenH, uLenM})
        u->OnStep = [this] { SetModified(); };
    len->addWidget(Label32);
    len->addWidget(uLenD);
    len->addWidget(Named(new QLabel(QStringLiteral("d"), right), QStringLiteral("Label33")));
    len->addWidget(uLenH);
    len->addWidget(Named(new QLabel(QStringLiteral("h"), right), QStringLiteral("Label34")));
    len->addWidget(uLenM);
    len->addWidget(Named(new QLabel(QStringLiteral("min"), right), QStringLiteral("Label35")));
    len->addStretch();
    // The signal also comes while the settings are being loaded into the controls. Enabling has to
    // follow then too, but loading must not count as a change by the user.
    connect(Label32, &QCheckBox::toggled, this, [this] {
        ApplyEnabling();
        if (!FLoadingInterface)
            SetModified();
    });

    // The outer panes share extra width equally; the pane with the arrow buttons has no stretch
    // factor of its own.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(2, 1);
    root->addWidget(split, 1);
    root->addLayout(len);

    connect(btAddCat, &QPushButton::clicked, this, [this] { AddCategoryClick(); });
    connect(btEditCat, &QPushButton::clicked, this, [this] { EditCategoryClick(); });
    connect(btDelCat, &QPushButton::clicked, this, [this] { DeleteCategoryClick(); });
    connect(btCatImport, &QPushButton::clicked, this, [this] { ImportCategories(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { MoveCategory(-1); });
    connect(BitBtn12, &QPushButton::clicked, this, [this] { MoveCategory(1); });
    connect(btRight, &QPushButton::clicked, this, [this] { AddToRotation(); });
    connect(btLeft, &QPushButton::clicked, this, [this] { RemoveFromRotation(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { MovePart(-1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { MovePart(1); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { EditCategoryClick(); });
    connect(ListView2, &QTreeWidget::itemDoubleClicked, this, [this] {
        const int r = SelectedRow(ListView2);
        if (r < 0)
            return;
        // A part holds just the id of its category, so the category is looked up first; when none
        // is found, the double click does nothing.
        if (TCategory *c = FindCategoryById(GenSettings()->GetParts()->Items(r)->CatID))
            EditCategory(c, false);
    });
    // A row dragged here from the rotation has no effect; parts are taken out with the Left button
    // or the keys handled below.
    ListView1->OnDropAt = [this](TLsListView *ASource, int ARow) {
        if (ASource == ListView1)
            DropOnCategories(ARow);
    };
    ListView2->OnDropAt = [this](TLsListView *ASource, int ARow) { DropOnRotation(ASource, ARow); };
    ListView1->OnKey = [this](QKeyEvent *E) {
        if (E->key() == Qt::Key_Right && PlainKey(E)) {
            AddToRotation();
            return true;
        }
        // True is returned even when the row cannot move further, so Ctrl+Up on the first row does
        // not fall through to the tree's own navigation.
        if ((E->key() == Qt::Key_Up || E->key() == Qt::Key_Down) && CtrlKey(E)) {
            MoveCategory(E->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    };
    ListView2->OnKey = [this](QKeyEvent *E) {
        // Left mirrors the Right key of the category list, and Delete does the same as Left.
        if ((E->key() == Qt::Key_Left || E->key() == Qt::Key_Delete) && PlainKey(E)) {
            RemoveFromRotation();
            return true;
        }
        if ((E->key() == Qt::Key_Up || E->key() == Qt::Key_Down) && CtrlKey(E)) {
            MovePart(E->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    };
    return page;
}

bool TListsmithFrm::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // The release counts as the click, and returning true ends its handling here. Events of other
    // watched objects go on to the base class.
    if (AObject == Image1 && AEvent->type() == QEvent::MouseButtonRelease) {
        StartEstimate();
        return true;
    }
    return QMainWindow::eventFilter(AObject, AEvent);
}

int TListsmithFrm::SelectedRow(const QTreeWidget *AList) const
{
    const QTreeWidgetItem *i = AList->currentItem();
    // The current item alone is not enough: after clearSelection() a tree still has a current
    // item. Such a list yields -1, as does an empty one. The const_cast serves the Qt signature;
    // the item is not changed.
    return i && i->isSelected() ? AList->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(i)) : -1;
}

void TListsmithFrm::SelectRow(QTreeWidget *AList, int ARow)
{
    QTreeWidgetItem *i = AList->topLevelItem(ARow);
    // A row out of range, -1 included, gives no item and is ignored, so callers may pass a clamped
    // index of an empty list.
    if (!i)
        return;
    AList->setCurrentItem(i);
    i->setSelected(true);
    AList->scrollToItem(i);
}

void TListsmithFrm::AddCategoryItem(QTreeWidgetItem *AItem, const TCategory *ACat, int ARotationRow)
{
    QString caption = ACat ? ACat->Name : QString();
    // The category list passes -1 and stays unnumbered; rotation row 0 is shown as "1. ". The name
    // is appended and not formatted, so a percent sign in it does no harm.
    if (ARotationRow >= 0 && ComGenSettings()->ShowNumberInRotation)
        caption = QString::asprintf("%d. ", ARotationRow + 1) + caption;
    AItem->setText(0, caption);
    AItem->setText(1, ACat ? CategoryLengthText(*ACat) : QString());
    // A missing category leaves an empty row and does not skip it, which keeps the row numbers
    // equal to the part indexes.
    if (!ACat)
        return;
    for (int c = 0; c < 2; ++c) {
        AItem->setForeground(c, vc::TColorToQColor(ACat->ColorFont));
        AItem->setBackground(c, vc::TColorToQColor(ACat->ColorBack));
    }
}

void TListsmithFrm::UpdateCategoryList()
{
    // Selection and scroll position are noted as row numbers before clear(), which deletes the
    // items; pointers to them would not survive the rebuild.
    const int sel = SelectedRow(ListView1);
    const QTreeWidgetItem *topItem = ListView1->itemAt(0, 0);
    const int top = topItem ? ListView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(topItem)) : 0;
    ListView1->clear();
    // The preset's own categories come first, the global ones after them. Row numbers of this list
    // are handed to CategoryAtRow and MoveCategoryInGroup, so the order may not change here alone.
    TCategories *own = GenSettings()->GetCategories();
    TCategories *global = GlobalCategories() ? GlobalCategories()->GetCategories() : nullptr;
    for (int i = 0; i < own->Count(); ++i)
        AddCategoryItem(new QTreeWidgetItem(ListView1), own->Items(i), -1);
    for (int i = 0; global && i < global->Count(); ++i)
        AddCategoryItem(new QTreeWidgetItem(ListView1), global->Items(i), -1);
    // A line is wanted when both groups have entries: with 3 own and 2 global categories it is row
    // 3, the first global one. If either group is empty there is no line.
    ListView1->SeparatorRow = own->Count() > 0 && global && global->Count() > 0 ? own->Count() : -1;
    if (ListView1->topLevelItemCount() > 0)
        SelectRow(ListView1, sel >= 0 ? std::min(sel, ListView1->topLevelItemCount() - 1) : 0);
    // Comes after SelectRow, which scrolls on its own; the other way round the old scroll position
    // would be lost. A top row that no longer exists is skipped.
    if (QTreeWidgetItem *t = ListView1->topLevelItem(top))
        ListView1->scrollToItem(t, QAbstractItemView::PositionAtTop);
}

// Rebuilds the rotation rows from the settings. AMoveSelection moves the selection one row down,
// for a part just inserted behind the selected one.
void TListsmithFrm::UpdatePartList(bool AMoveSelection)
{
    int sel = SelectedRow(ListView2);
    const QTreeWidgetItem *topItem = ListView2->itemAt(0, 0);
    const int top = topItem ? ListView2->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(topItem)) : 0;
    // Must run before the rows are made, as it may shorten the parts; other methods use a row
    // number directly as an index into GetParts().
    DropOrphanParts(GenSettings(), GlobalCategories());
    ListView2->clear();
    TIntList *parts = GenSettings()->GetParts();
    for (int i = 0; i < parts->Count(); ++i)
        AddCategoryItem(new QTreeWidgetItem(ListView2), FindCategoryById(parts->Items(i)->CatID), i);
    const int n = ListView2->topLevelItemCount();
    // With no selection before, the first row is taken, or none if the list is empty.
    if (sel < 0)
        sel = n > 0 ? 0 : -1;
    else if (AMoveSelection && sel < n - 1)
        ++sel;
    // If the last part was removed, n - 1 is -1, which SelectRow ignores.
    if (sel >= 0)
        SelectRow(ListView2, std::min(sel, n - 1));
    // A figure worked out for the former rotation no longer fits, so each redraw puts the label
    // back.
    ResetRotationDuration();
    if (QTreeWidgetItem *t = ListView2->topLevelItem(top))
        ListView2->scrollToItem(t, QAbstractItemView::PositionAtTop);
}

void TListsmithFrm::ResetRotationDuration() { Label16->setText(EstimateResetText()); }

// Runs the editor on ACat and returns true if it was accepted. Callers must not use ACat
// afterwards: a cancelled new category is deleted, and an accepted one may have been moved to the
// other collection.
bool TListsmithFrm::EditCategory(TCategory *ACat, bool IsNew)
{
    bool result = false;
    {
        // The inner block destroys the dialog and its context before the lists are rebuilt below.
        TPartEditorContext ctx;
        ctx.Preset = GenSettings();
        ctx.Global = GlobalCategories();
        ctx.Com = ComGenSettings();
        ctx.IntervalMenu = IntervalMenu;
        TfrmPart f(ctx, this);
        f.Part = ACat;
        if (f.exec() == QDialog::Accepted) {
            // The check box says where the category should be and this flag where it is now; it is
            // moved when the two differ and otherwise stays where it is.
            const bool inGlobal = ACat->Collection() == GlobalCategories()->GetCategories();
            if (f.chGlobal->isChecked() && !inGlobal) {
                // A new id: parts that named it leave the rotation.
                MoveCategoryTo(ACat, GlobalCategories())->SetCategoryID();
            } else if (!f.chGlobal->isChecked() && inGlobal) {
                // Unlike the branch above, this one asks for no new id after the move.
                MoveCategoryTo(ACat, GenSettings());
            }
            SetModified();
            result = true;
        } else if (IsNew) {
            // Cancelling a new category removes it again. AddCategoryClick has placed it at the
            // end of the preset's own categories, so the last entry is the one to delete.
            TCategories *own = GenSettings()->GetCategories();
            if (own->Count() > 0)
                own->Delete(own->Count() - 1);
        }
    }
    // Done after a cancel as well, since the row of a dropped new category has to vanish. The
    // rotation shows the same names, colours and lengths, so it is redrawn too.
    UpdateCategoryList();
    UpdatePartList(false);
    SaveComGenSettings();
    return result;
}

void TListsmithFrm::AddCategoryClick()
{
    // The category joins the settings before it is edited, so it is already visible behind the
    // dialog; EditCategory takes it out again on cancel.
    TCategory *c = AddNewCategory(GenSettings());
    UpdateCategoryList();
    // Own categories stand before the global ones: with 4 own, the new one included, and 2 global,
    // the new row is 3 and not 5.
    SelectRow(ListView1, GenSettings()->GetCategories()->Count() - 1);
    EditCategory(c, true);
}

void TListsmithFrm::EditCategoryClick()
{
    if (TCategory *c = CategoryAtRow(GenSettings(), GlobalCategories(), SelectedRow(ListView1)))
        EditCategory(c, false);
}

void TListsmithFrm::DeleteCategoryClick()
{
    TCategory *c = CategoryAtRow(GenSettings(), GlobalCategories(), SelectedRow(ListView1));
    // The category is tested first, so no question is asked when there is nothing to delete.
    if (!c || MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Question"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Deleted before the two redraws, because both read the settings afresh and the second also
    // drops parts through DropOrphanParts.
    delete c;
    UpdateCategoryList();
    UpdatePartList(false);
    SetModified();
}

void TListsmithFrm::MoveCategory(int AOffset)
{
    const int i = SelectedRow(ListView1);
    if (i < 0)
        return;
    const int t = i + AOffset;
    const bool moved = MoveCategoryInGroup(GenSettings(), GlobalCategories(), i, t);
    UpdateCategoryList();
    // The selection follows the category if it moved, for example from row 2 to 1 with offset -1,
    // and otherwise stays on the old row.
    SelectRow(ListView1, moved ? t : i);
    // A click on an arrow button takes the focus; giving it back lets Ctrl+Up and Ctrl+Down go on
    // working.
    ListView1->setFocus();
    SetModified();
}

void TListsmithFrm::DropOnCategories(int ARow)
{
    // Pressing a row to drag it also selects it, so the selection names the dragged category. ARow
    // is the row it was dropped on; a drop below the rows is refused.
    const int i = SelectedRow(ListView1);
    if (i < 0 || ARow < 0 || !MoveCategoryInGroup(GenSettings(), GlobalCategories(), i, ARow))
        return;
    UpdateCategoryList();
    SelectRow(ListView1, ARow);
    SetModified();
}

void TListsmithFrm::AddToRotation()
{
    const TCategory *c = CategoryAtRow(GenSettings(), GlobalCategories(), SelectedRow(ListView1));
    if (!c)
        return;
    const int sel = SelectedRow(ListView2);
    // The new part goes behind the selected one, or to the end when -1 is passed. With A B C and B
    // selected, row 1, it gets index 2: A B X C; UpdatePartList(true) then moves the selection
    // from 1 to 2.
    InsertPart(GenSettings()->GetParts(), sel < 0 ? -1 : sel + 1, c->CategoryID);
    if (sel < 0)
        ListView2->clearSelection();
    UpdatePartList(true);
    // Without an earlier selection UpdatePartList has chosen the first row, so the appended part
    // is selected explicitly.
    if (sel < 0)
        SelectRow(ListView2, GenSettings()->GetParts()->Count() - 1);
    SetModified();
}

void TListsmithFrm::RemoveFromRotation()
{
    const int sel = SelectedRow(ListView2);
    if (sel < 0)
        return;
    GenSettings()->GetParts()->Delete(sel);
    // The row number stays selected, so the part that followed the removed one is next; pressing
    // Delete again and again clears the rotation from there on.
    UpdatePartList(false);
    SetModified();
}

void TListsmithFrm::MovePart(int AOffset)
{
    const int i = SelectedRow(ListView2);
    TIntList *parts = GenSettings()->GetParts();
    const int t = i + AOffset;
    // The test of i is needed besides the range of t: with nothing selected, i is -1 and an offset
    // of 1 would give the valid-looking target 0.
    if (i < 0 || t < 0 || t >= parts->Count())
        return;
    parts->Move(i, t);
    UpdatePartList(false);
    SelectRow(ListView2, t);
    ListView2->setFocus();
}

void TListsmithFrm::DropOnRotation(TLsListView *ASource, int ARow)
{
    TIntList *parts = GenSettings()->GetParts();
    if (ASource == ListView2) {
        const int from = SelectedRow(ListView2);
        // Within the rotation a part has to be dropped on a row; the empty area below is no
        // target, unlike for a category dragged in.
        if (ARow < 0 || !MovePartByDrag(parts, from, ARow))
            return;
        UpdatePartList(false);
        SelectRow(ListView2, std::min(ARow, parts->Count() - 1));
    } else if (ASource == ListView1) {
        const TCategory *c = CategoryAtRow(GenSettings(), GlobalCategories(), SelectedRow(ListView1));
        if (!c)
            return;
        // Here ARow may be -1, which appends as in AddToRotation. InsertPart returns the index the
        // part was given, and that row is then selected.
        const int at = InsertPart(parts, ARow, c->CategoryID);
        UpdatePartList(false);
        SelectRow(ListView2, at);
    } else {
        // Leaves before SetModified, so a drop from any other list does not mark the preset as
        // changed.
        return;
    }
    SetModified();
}

// isHidden() tells whether the label itself was hidden, not whether it can be seen now.
// isVisible() would be false on a page that is not showing, and a second estimate could start.
bool TListsmithFrm::EstimateRunning() const { return !ActivityIndicator1->isHidden(); }

void TListsmithFrm::StartEstimate()
{
    if (EstimateRunning())
        return;
    // Must come before the thread object is made, because its constructor copies the settings at
    // once.
    UpdateParams();
    auto *t = new TEstimateThread(this);
    // Shown before Start(), so a further click on the icon finds the estimate already running.
    ActivityIndicator1->show();
    t->Start();
}

void TListsmithFrm::EstimateDone(int64_t ASeconds)
{
    // Called on the GUI thread through the event queue. Hiding the indicator afterwards is what
    // lets StartEstimate run again.
    Label16->setText(EstimateText(ASeconds));
    ActivityIndicator1->hide();
}
