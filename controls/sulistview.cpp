/*
 * Implements an item-based list on top of QTreeView, where the rows live in a list owned by the
 * view and a thin table model reports them to Qt. Edits change the item list first and then notify
 * the model, which compares its cached row count with the list and resets itself when the two
 * don't fit. Painting goes to the full custom painter, to the OnDrawItem listeners or to Qt,
 * depending on flags and handlers. Mouse drags and Ctrl+arrows reorder the items directly, with
 * selection events suspended meanwhile. Dragged files are handled apart from that, with a timer
 * that scrolls the list near its edges.
 */
#include "controls/sulistview.h"

#include "core/colortag.h"
#include "controls/controlerrors.h"
#include "core/formatting.h"
#include "core/utils.h"

#include <QCollator>
#include <QGuiApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

// ---- TPVItemList ------------------------------------------------------------------------------

int TPVItemList::Add(std::unique_ptr<TVirtualItem> AItem)
{
    FList.push_back(std::move(AItem));
    return Count() - 1;
}

void TPVItemList::FullClear() { FList.clear(); }

// Ownership passes to the caller: a dropped result destroys the item, a kept one can be inserted
// again, as MoveSelectedTo does.
std::unique_ptr<TVirtualItem> TPVItemList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRangeException();
    std::unique_ptr<TVirtualItem> p = std::move(FList[size_t(AIndex)]);
    FList.erase(FList.begin() + AIndex);
    return p;
}

void TPVItemList::Exchange(int AIndex1, int AIndex2)
{
    if (AIndex1 < 0 || AIndex1 >= Count() || AIndex2 < 0 || AIndex2 >= Count())
        throw EArgumentOutOfRangeException();
    std::swap(FList[size_t(AIndex1)], FList[size_t(AIndex2)]);
}

// Compares addresses, not contents, so an equal copy of an item is not found. Returns -1 when the
// pointer is not in the list.
int TPVItemList::IndexOf(const TVirtualItem *AItem) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == AItem)
            return int(i);
    return -1;
}

// AIndex may equal Count(), which appends; a larger or negative index throws and leaves the list
// as it was.
void TPVItemList::Insert(int AIndex, std::unique_ptr<TVirtualItem> AItem)
{
    if (AIndex < 0 || AIndex > Count())
        throw EArgumentOutOfRangeException();
    FList.insert(FList.begin() + AIndex, std::move(AItem));
}

// The pointer is borrowed. Because the list holds the items through unique_ptr, it stays valid
// while rows are inserted, swapped or sorted, and ends when the item itself is destroyed.
PVItem TPVItemList::Get(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRangeException();
    return FList[size_t(AIndex)].get();
}

// ACompare returns a negative number when its first item belongs before the second. Items that
// compare equal keep their present order, so callers can sort by one key after another. The
// function must give a consistent order, which std::stable_sort requires.
void TPVItemList::SortList(const std::function<int(PVItem, PVItem)> &ACompare)
{
    std::stable_sort(FList.begin(), FList.end(),
                     [&](const std::unique_ptr<TVirtualItem> &a, const std::unique_ptr<TVirtualItem> &b) {
                         return ACompare(a.get(), b.get()) < 0;
                     });
}

// ---- model ---------------------------------------------------------------------------------------

TSuListViewModel::TSuListViewModel(TSuListView *AView) : QAbstractTableModel(AView), FView(AView) {}

// Reports the cached FCount and not the list's own count. The list is changed before the model is
// notified, so Qt must go on seeing the old number until the begin/end calls announce the change.
int TSuListViewModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : FCount; }

int TSuListViewModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FView->ColumnCount();
}

QVariant TSuListViewModel::data(const QModelIndex &AIndex, int ARole) const
{
    const int row = AIndex.row();
    // The list can be shorter than FCount between an edit and its notification, for instance after
    // ClearItems, so such rows are answered with an empty value instead of reaching Get, which
    // would throw.
    if (!AIndex.isValid() || row >= FView->_items.Count())
        return {};
    const TVirtualItem *it = FView->_items.Get(row);
    if (ARole == Qt::DisplayRole) {
        // Column 0 is the caption and column n is sub-item n - 1, so column 3 reads SubItems[2].
        const int col = AIndex.column();
        if (col == 0)
            return it->Caption;
        // Only the 26 sub-items a row has reach the view; further columns stay empty.
        return col - 1 < int(it->SubItems.size()) ? it->SubItems[size_t(col - 1)] : QString();
    }
    if (ARole == Qt::UserRole)
        return it->ImageIndex;
    return {};
}

QVariant TSuListViewModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
        return FView->ColumnCaption(ASection);
    return {};
}

// Items carry no drag or drop flags, so moving rows inside the list rests on the mouse handlers
// and MoveSelectedTo.
Qt::ItemFlags TSuListViewModel::flags(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Takes over the current list count between the begin and end calls. A model reset also makes the
// view drop its selection and current index.
void TSuListViewModel::Reset()
{
    beginResetModel();
    FCount = FView->_items.Count();
    endResetModel();
}

// Reports changed contents while the number of rows is the same. With a differing count it falls
// back to Reset, so callers may use it after any bulk change of the list.
void TSuListViewModel::RowsChanged(int AFirst, int ALast)
{
    if (FCount != FView->_items.Count()) {
        Reset();
        return;
    }
    // Must come before the clamps: with no rows the upper bound would be -1, below the lower bound
    // 0, which std::clamp does not allow. UpdateItemCount on an empty list passes ALast = -1 and
    // ends here.
    if (FCount == 0 || columnCount() == 0)
        return;
    AFirst = std::clamp(AFirst, 0, FCount - 1);
    ALast = std::clamp(ALast, 0, FCount - 1);
    emit dataChanged(index(AFirst, 0), index(ALast, columnCount() - 1));
}

void TSuListViewModel::ColumnsChanged() { Reset(); }

// Call it after the item is in the list. With FCount = 5 the list must now hold 6 items; any other
// number means that the model had fallen behind, and only a full reset brings it back in line.
void TSuListViewModel::RowInserted(int AIndex)
{
    if (FCount + 1 != FView->_items.Count()) {
        Reset();
        return;
    }
    beginInsertRows({}, AIndex, AIndex);
    ++FCount;
    endInsertRows();
}

// Counterpart of RowInserted: the item has already left the list, so the list must hold one item
// less than FCount.
void TSuListViewModel::RowRemoved(int AIndex)
{
    if (FCount - 1 != FView->_items.Count()) {
        Reset();
        return;
    }
    beginRemoveRows({}, AIndex, AIndex);
    --FCount;
    endRemoveRows();
}

// ---- delegate: row height -----------------------------------------------------------------------

namespace {

// Overrides only the height of a row. The view uses uniform row heights, so Qt applies one row's
// hint to all rows, and CustomItemHeight can't vary by row. Zero or less keeps the height Qt
// computes.
class TSuListViewDelegate : public QStyledItemDelegate
{
public:
    explicit TSuListViewDelegate(TSuListView *AView) : QStyledItemDelegate(AView), FView(AView) {}
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
        if (FView->CustomItemHeight > 0)
            s.setHeight(ScaleByDPI(FView->CustomItemHeight));
        return s;
    }

private:
    TSuListView *FView;
};

} // namespace

// ---- the view --------------------------------------------------------------------------------------

TSuListView::TSuListView(QWidget *AParent) : QTreeView(AParent)
{
    FModel = new TSuListViewModel(this);
    setModel(FModel);
    setItemDelegate(new TSuListViewDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    // Per-item scrolling makes the vertical scroll bar's value a row index. TopIndex, ScrollTopTo,
    // ScrollLines and the drag code rely on this; with per-pixel scrolling their arithmetic would
    // be wrong.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(true);
    viewport()->setMouseTracking(true); // the hover row follows the pointer
    setAutoScroll(false); // the list scrolls by itself while dragging (below)
    header()->setStretchLastSection(false);
    // Lets eventFilter see the press and release on the header, which together with the resize
    // signal below mark the end of a column resize.
    header()->viewport()->installEventFilter(this);
    // Sections are also resized from code, as in AddColumn and Assign. The held left button tells
    // a resize by the user from those.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            FHeaderResizing = true;
    });
}

TSuListView::~TSuListView()
{
    ClearItems();
}

// Empties the list without telling the model, which goes on reporting the old row count until
// UpdateItemCount or a reset. _ClearList does both steps and repaints.
void TSuListView::ClearItems()
{
    F_drag = false;
    _items.FullClear();
}

// Stores a copy of V and clamps the index, so -1 inserts at the top and a too large index appends.
// A running row drag is stopped first, because its remembered row numbers would no longer fit.
void TSuListView::_insert(int AIndex, const TVirtualItem &V)
{
    StopDrag();
    if (AIndex < 0)
        AIndex = 0;
    if (AIndex > _items.Count())
        AIndex = _items.Count();
    _items.Insert(AIndex, std::make_unique<TVirtualItem>(V));
    FModel->RowInserted(AIndex);
}

// Unlike _insert it does not clamp: an index outside the list throws from Delete before the model
// is told anything. The item is destroyed here.
void TSuListView::_delete(int AIndex)
{
    _items.Delete(AIndex);
    FModel->RowRemoved(AIndex);
}

void TSuListView::_ClearList()
{
    StopDrag();
    _items.FullClear();
    FModel->Reset();
    viewport()->update();
}

void TSuListView::UpdateItemCount() { FModel->RowsChanged(0, _items.Count() - 1); }

// Returns the new column's index. A width of zero or less makes the last column fill the remaining
// space; adding another column with a positive width turns the filling off again.
int TSuListView::AddColumn(const QString &ACaption, int AWidth)
{
    FColumns << ACaption;
    FModel->ColumnsChanged();
    // The fill flag belongs to the header as a whole, so it outlives the model's resets.
    header()->setStretchLastSection(AWidth <= 0);
    if (AWidth > 0)
        header()->resizeSection(int(FColumns.size()) - 1, AWidth);
    return int(FColumns.size()) - 1;
}

void TSuListView::ClearColumns()
{
    FColumns.clear();
    FModel->ColumnsChanged();
    header()->setStretchLastSection(false);
}

void TSuListView::SetDisableHeader(bool AValue) { header()->setHidden(AValue); }

// ---- groups and sorting -----------------------------------------------------------------------

void TSuListView::SetShowGroups(bool AValue)
{
    FShowGroups = AValue;
    viewport()->update();
}

// Sorts with ACompare, or keeps the present order where ACompare is empty. Selection is not
// carried along: if the row count is unchanged, the model only reports new contents and the same
// row numbers stay selected.
void TSuListView::CustomSort(const std::function<int(PVItem, PVItem)> &ACompare)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool groups = FShowGroups;
    _items.SortList([&](PVItem a, PVItem b) {
        // With groups on, the group name ranks first, ignoring case, then the header before its
        // members, and only then ACompare. Items without a group have an empty name and sort ahead
        // of the named groups.
        if (groups) {
            const int g = collator.compare(a->GroupName, b->GroupName);
            if (g != 0)
                return g;
            if (a->IsGroupHeader != b->IsGroupHeader)
                return a->IsGroupHeader ? -1 : 1;
        }
        return ACompare ? ACompare(a, b) : 0;
    });
    FModel->RowsChanged(0, _items.Count() - 1);
}

// Collects the distinct group names, adds one header item for each and sorts, so that each header
// lands above its members, ordered by ItemID. This placement comes from CustomSort and needs
// FShowGroups on. Since rows are added, the model is reset at the end unless no group was found.
void TSuListView::ReinitGroups()
{
    FGroupList.clear();
    for (int i = 0; i < _items.Count(); ++i) {
        const QString &g = _items.Get(i)->GroupName;
        // Names differing only in case count as one group, and the spelling met first is the one
        // the header shows: "Work" followed by "work" gives one header "Work".
        if (!g.isEmpty() && !FGroupList.contains(g, Qt::CaseInsensitive))
            FGroupList << g;
    }
    for (const QString &g : std::as_const(FGroupList)) {
        auto header = std::make_unique<TVirtualItem>();
        header->IsGroupHeader = true;
        header->GroupName = g;
        _items.Add(std::move(header));
    }
    CustomSort([](PVItem a, PVItem b) { return a->ItemID < b->ItemID ? -1 : (a->ItemID > b->ItemID ? 1 : 0); });
}

// Makes group membership follow position: an item takes the name of the nearest header above it,
// and items above the first header get an empty name. The release after a drag calls it, because a
// moved row may have landed under another header.
void TSuListView::UpdateGroupNames()
{
    QString current;
    for (int i = 0; i < _items.Count(); ++i) {
        PVItem it = _items.Get(i);
        if (it->IsGroupHeader)
            current = it->GroupName;
        else
            it->GroupName = current;
    }
}

// ---- view -------------------------------------------------------------------------------------

int TSuListView::TopIndex() const { return verticalScrollBar()->value(); }

void TSuListView::ScrollTopTo(int ARow) { verticalScrollBar()->setValue(std::max(0, ARow)); }

void TSuListView::ScrollLines(int ALines) { verticalScrollBar()->setValue(verticalScrollBar()->value() + ALines); }

// Brings the item near the middle of the view. With top row 10, 20 visible rows and AIndex 50, the
// scroll is 50 - 10 - 10 + 1 = 31, so row 41 becomes the top. It does nothing during a row drag,
// whose scroll position must stay equal to first, or before a line height has been measured.
void TSuListView::ScrollToItem(int AIndex)
{
    if (F_drag || I_H <= 0)
        return;
    const int top = TopIndex();
    const int rows = viewport()->height() / I_H;
    setUpdatesEnabled(false);
    ScrollLines(AIndex - top - rows / 2 + 1);
    setUpdatesEnabled(true);
}

// Yields a range with some margin rather than the exact visible rows. If the row at (10, 50) is
// 32, S is 27; with height 400 and I_H 20, E is 20 + 27 + 2 = 49, capped at the last item. An
// empty list gives S = 0 and E = -1, so a loop from S to E does not run.
void TSuListView::GetVisibleItemIndexes(int &S, int &E) const
{
    const int at = ItemIndexAt(QPoint(10, 50));
    S = at >= 0 ? at - 5 : 0;
    if (S < 0 || S >= _items.Count())
        S = 0;
    E = (I_H > 0 ? height() / I_H : 0) + S + 2;
    E = std::min(E, _items.Count() - 1);
    if (E < 0)
        E = -1;
}

void TSuListView::SaveScrollPos() { FTopIndex = TopIndex(); }

// A negative FTopIndex means there is no position to restore. The saved value is kept, so the same
// position can be restored repeatedly.
void TSuListView::RestoreScrollPos()
{
    if (FTopIndex < 0)
        return;
    ScrollTopTo(0);
    ScrollLines(FTopIndex);
}

// Calls may nest: only the outermost Lock stops repainting and only its matching Unlock resumes
// it. A surplus Unlock is ignored, so the counter can't go below zero.
void TSuListView::Lock()
{
    if (FIntLockCnt++ == 0)
        setUpdatesEnabled(false);
}

void TSuListView::Unlock()
{
    if (FIntLockCnt > 0 && --FIntLockCnt == 0)
        setUpdatesEnabled(true);
}

void TSuListView::SetDragging(bool AValue) { F_drag = AValue; }

void TSuListView::StopDrag() { SetDragging(false); }

// Measures I_H from row 0, which is enough because the rows share one height. With no rows, no
// columns or an empty rectangle the previous value stays.
void TSuListView::UpdateLineHeight()
{
    if (_items.Count() == 0 || ColumnCount() == 0)
        return;
    const QRect r = visualRect(FModel->index(0, 0));
    if (r.isValid() && r.height() > 0)
        I_H = r.height();
}

// Sorted upwards because Qt returns the rows in no promised order, while DeleteSelectedItems,
// MoveSelectedTo and SelectedIndex depend on ascending row numbers.
QList<int> TSuListView::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &ix : selectionModel()->selectedRows())
        rows << ix.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TSuListView::SelectedIndex() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Changes this row and leaves the rest of the selection alone. Rows outside the list are ignored.
void TSuListView::SelectRow(int AIndex, bool ASelected)
{
    if (AIndex < 0 || AIndex >= _items.Count() || ColumnCount() == 0)
        return;
    selectionModel()->select(FModel->index(AIndex, 0), (ASelected ? QItemSelectionModel::Select
                                                                   : QItemSelectionModel::Deselect) |
                                                           QItemSelectionModel::Rows);
}

void TSuListView::SelectAll()
{
    if (!hasFocus())
        return;
    // Keeps selectionChanged quiet, so listeners get one OnSelectItem with index -1 for the whole
    // selection instead of one call per row.
    ++FChangeSuspended;
    selectAll();
    --FChangeSuspended;
    OnChange(this);
    OnSelectItem(this, -1, true);
}

void TSuListView::selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected)
{
    QTreeView::selectionChanged(ASelected, ADeselected);
    // FChangeSuspended is a counter, not a flag, so suspending sections may nest. The base call
    // above runs in either case, since the view must still repaint the affected rows.
    if (FChangeSuspended)
        return;
    OnChange(this);
    // Qt reports one index per cell; taking column 0 alone gives one event per row. Deselected
    // rows are reported before the newly selected ones.
    for (const QModelIndex &ix : ADeselected.indexes())
        if (ix.column() == 0)
            OnSelectItem(this, ix.row(), false);
    for (const QModelIndex &ix : ASelected.indexes())
        if (ix.column() == 0)
            OnSelectItem(this, ix.row(), true);
}

// Copies look, columns, settings and handlers from another list, but neither its items nor its
// selection. The horizontal position of this view is kept; only top, width and height are taken
// over.
void TSuListView::Assign(const TSuListView &ASource)
{
    setAutoFillBackground(true);
    setGeometry(x(), ASource.y(), ASource.width(), ASource.height());
    // Asks whether the source would show if its parent did, so a parent that is hidden at the
    // moment does not hide this view for good.
    setVisible(ASource.isVisibleTo(ASource.parentWidget()));
    setFont(ASource.font());
    setPalette(ASource.palette());
    setSelectionMode(ASource.selectionMode());
    setToolTipDuration(ASource.toolTipDuration());
    setContextMenuPolicy(ASource.contextMenuPolicy());
    setFocusPolicy(ASource.focusPolicy());
    setDragEnabled(ASource.dragEnabled());
    setEditTriggers(ASource.editTriggers());
    FColumns = ASource.FColumns;
    // The header has sections only for columns the model has reported, so this must come before
    // the widths and hidden flags are set.
    FModel->ColumnsChanged();
    for (int i = 0; i < FColumns.size(); ++i) {
        header()->resizeSection(i, ASource.header()->sectionSize(i));
        header()->setSectionHidden(i, ASource.header()->isSectionHidden(i));
    }
    header()->setHidden(ASource.header()->isHidden());
    FCustomGridLines = ASource.FCustomGridLines;
    FCustomGridHorizontalOnly = ASource.FCustomGridHorizontalOnly;
    FDragInside = ASource.FDragInside;
    FFullCustomDraw = ASource.FFullCustomDraw;
    FLargeImages = ASource.FLargeImages;
    FLargeImageSize = ASource.FLargeImageSize;
    OnGetItemColors = ASource.OnGetItemColors;
    OnMyDrawSubItem = ASource.OnMyDrawSubItem;
    OnDrawItem.assignListeners(ASource.OnDrawItem);
    OnInfoTip = ASource.OnInfoTip;
    OnMyEndDrag.assignListeners(ASource.OnMyEndDrag);
    OnColumnEndResize.assignListeners(ASource.OnColumnEndResize);
    OnChange.assignListeners(ASource.OnChange);
    OnSelectItem.assignListeners(ASource.OnSelectItem);
    OnDblClick.assignListeners(ASource.OnDblClick);
    // Goes through the setter because that also switches acceptDrops to match the handler.
    SetOnDropFiles(ASource.FOnDropFiles);
    viewport()->update();
}

// ---- painting ----------------------------------------------------------------------------------

void TSuListView::SetFullCustomDraw(bool AValue)
{
    FFullCustomDraw = AValue;
    viewport()->update();
}

void TSuListView::SetCustomGridLines(bool AValue)
{
    FCustomGridLines = AValue;
    viewport()->update();
}

void TSuListView::SetCustomGridHorizontalOnly(bool AValue)
{
    FCustomGridHorizontalOnly = AValue;
    viewport()->update();
}

void TSuListView::SetColorGridCustom(TColor AValue)
{
    FColorGridCustom = AValue;
    viewport()->update();
}

void TSuListView::SetSelectionColor(TColor AValue)
{
    FSelectionColor = AValue;
    viewport()->update();
}

void TSuListView::SetSelectionSystem(bool AValue)
{
    FSelectionSystem = AValue;
    viewport()->update();
}

void TSuListView::SetLargeImages(const QList<QIcon> &AImages, const QSize &ASize)
{
    FLargeImages = AImages;
    FLargeImageSize = ASize;
    viewport()->update();
}

QString TSuListView::GroupHeaderText(const QString &AGroupName, TColor &AColor)
{
    QString text = AGroupName;
    AColor = ExtractColorTag(text);
    return text;
}

// Returns text rectangles indexed by logical column while walking the header in visual order, so
// moved columns get the right place. With widths 100 and 50, a row starting at 0 and an inset of
// 4, the rectangles start at 4 and 104 and are 96 and 46 wide. ALead receives the first visual
// column wider than 1 pixel, or -1 if there is none.
QList<QRect> TSuListView::CellTextRects(const QRect &ARow, int *ALead) const
{
    QList<QRect> rects(ColumnCount());
    int before = 0;
    int lead = -1;
    const QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        if (col < 0 || col >= rects.size())
            continue;
        // A hidden column keeps its entry in the list but takes no room, so the columns after it
        // move left.
        const int w = h->isSectionHidden(col) ? 0 : h->sectionSize(col);
        const int left = ARow.left() + ScaleByDPI(4) + before;
        const int right = ARow.left() + before + w;
        rects[col] = QRect(left, ARow.top(), right - left, ARow.height());
        if (lead < 0 && w > 1)
            lead = col;
        before += w;
    }
    if (ALead)
        *ALead = lead;
    return rects;
}

// FFullCustomDraw wins over OnDrawItem listeners, and Qt's own painting is used when neither is
// set. The const_cast is needed because drawRow is const while the handlers and MyDrawItem take a
// non-const view.
void TSuListView::drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const int row = AIndex.row();
    const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
    auto *self = const_cast<TSuListView *>(this);
    if (FFullCustomDraw)
        self->MyDrawItem(*APainter, row, selected, false);
    else if (!OnDrawItem.empty())
        OnDrawItem(self, *APainter, row, AOption.rect, selected);
    else
        QTreeView::drawRow(APainter, AOption, AIndex);
}

// Paints one row cell by cell in visual order. The order of steps matters: background, selection
// and image come with the lead column, so grid lines and text of the columns lie on top of them.
void TSuListView::MyDrawItem(QPainter &APainter, int AIndex, bool ASelected, bool AHover)
{
    if (AIndex < 0 || AIndex >= _items.Count() || ColumnCount() == 0)
        return;
    const TVirtualItem &it = *_items.Get(AIndex);

    // 1. Row colours.
    TSuItemColors colors;
    // The handler starts from the view's palette and font, so it needs to change only what differs
    // for this row.
    if (OnGetItemColors) {
        colors.BackColor = vc::QColorToTColor(palette().color(QPalette::Base));
        colors.TextColor = vc::QColorToTColor(palette().color(QPalette::Text));
        colors.Bold = font().bold();
        colors.Italic = font().italic();
        colors.Underline = font().underline();
        colors.StrikeOut = font().strikeOut();
        OnGetItemColors(this, AIndex, colors);
    }

    // 2. The row and its cells.
    const QRect first = visualRect(FModel->index(AIndex, 0));
    // Spans the full header length, starting left of the viewport when scrolled sideways, so that
    // cell positions match the header sections.
    const QRect rowRect(-horizontalOffset(), first.top(), header()->length(), first.height());
    int lead = -1;
    const QList<QRect> cells = CellTextRects(rowRect, &lead);
    const bool hovered = AHover || AIndex == FHoverItemIdx;
    const QRect band(rowRect.left() + 1, rowRect.top(), rowRect.width() - 2, rowRect.height() - 1);
    // The last visible column gets its right-hand line below even for group headers and in
    // horizontal-only mode, which closes the grid at the right.
    int lastVisual = -1;
    for (int v = header()->count() - 1; v >= 0; --v)
        if (!header()->isSectionHidden(header()->logicalIndex(v))) {
            lastVisual = v;
            break;
        }

    APainter.save();
    for (int v = 0; v < header()->count(); ++v) {
        const int col = header()->logicalIndex(v);
        if (col < 0 || col >= cells.size() || header()->isSectionHidden(col))
            continue;
        const QRect cell = cells[col];
        // The band covers the whole row, so it must be painted once, before the text of other
        // columns; painting it per cell would wipe out what earlier cells drew.
        if (col == lead) {
            // 3. Background.
            if (colors.BackColor != clNone)
                APainter.fillRect(band, vc::TColorToQColor(ASelected && !ThemeActive() ? FSelectionColor
                                                                                          : colors.BackColor));
            // 4. Selection and hover.
            if (ThemeActive()) {
                if (ASelected || (hovered && FDrawHoverRect)) {
                    QStyleOptionViewItem o;
                    o.initFrom(this);
                    o.rect = QRect(rowRect.left() + 1, rowRect.top(), rowRect.width() - 2, rowRect.height());
                    // initFrom describes the widget, not this row. Its focus and hover flags have
                    // to be removed before the row's own state is set, or rows would look selected
                    // or hovered because the view is.
                    o.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
                    if (ASelected)
                        o.state |= QStyle::State_Selected;
                    if (hovered && FDrawHoverRect)
                        o.state |= QStyle::State_MouseOver;
                    if (hasFocus())
                        o.state |= QStyle::State_Active | QStyle::State_HasFocus;
                    else
                        o.state &= ~QStyle::State_Active;
                    o.showDecorationSelected = true;
                    o.viewItemPosition = QStyleOptionViewItem::OnlyOne;
                    style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, &APainter, this);
                }
            } else {
                if (ASelected)
                    APainter.fillRect(band, vc::TColorToQColor(FSelectionColor));
                if (hovered && FDrawHoverRect) {
                    APainter.setPen(vc::TColorToQColor(0x808080));
                    APainter.setBrush(Qt::NoBrush);
                    // With a one pixel pen drawRect reaches one pixel beyond the rectangle's width
                    // and height, so it is shrunk by one to keep the frame inside the band.
                    APainter.drawRect(band.adjusted(0, 0, -1, -1));
                }
            }
            // 5. Image.
            if (!FLargeImages.isEmpty() && !it.IsGroupHeader && rowRect.width() > ScaleByDPI(10) &&
                it.ImageIndex >= 0 && it.ImageIndex < FLargeImages.size()) {
                const QSize sz = FLargeImageSize.isValid() ? FLargeImageSize : QSize(16, 16);
                // Centres the image vertically: a 16 pixel image in a 20 pixel cell starts at 10 -
                // 8 = 2 pixels below the cell's top.
                const int top = cell.top() + int(vc::RoundHalfEven(cell.height() / 2.0 - sz.height() / 2.0));
                FLargeImages[it.ImageIndex].paint(&APainter, QRect(QPoint(cell.left(), top), sz));
            }
        }
        // 6. Grid.
        if (FCustomGridLines) {
            APainter.setPen(vc::TColorToQColor(FColorGridCustom));
            // Drawn once across the entire row, and left out under selected rows.
            if (!ASelected && col == lead)
                APainter.drawLine(rowRect.left(), rowRect.bottom(), rowRect.right(), rowRect.bottom());
            const int colRight = cell.right() + 1;
            if ((!it.IsGroupHeader && cell.width() > 2 && !FCustomGridHorizontalOnly) || v == lastVisual)
                APainter.drawLine(colRight - 1, cell.top(), colRight - 1, cell.bottom());
        }
        // 7. Text colour and the text.
        QString text = col == 0 ? it.Caption
                                : (col - 1 < int(it.SubItems.size()) ? it.SubItems[size_t(col - 1)] : QString());
        QFont f = font();
        f.setBold(colors.Bold);
        f.setItalic(colors.Italic);
        f.setUnderline(colors.Underline);
        f.setStrikeOut(colors.StrikeOut);
        // The lowest rank of the text colours: the item's own colour, or the palette's where that
        // is clNone or clDefault. The later steps may replace it in turn by white on a dark
        // selection, by a group header's colour tag and by the highlighted-text colour.
        QColor textColor = colors.TextColor != clNone && colors.TextColor != clDefault
                               ? vc::TColorToQColor(colors.TextColor)
                               : palette().color(QPalette::Text);
        if (ASelected && !FSelectionSystem && ColorLuminance(FSelectionColor) < 150)
            textColor = Qt::white;
        // A copy, since the text area differs from the cell. In the lead column it is later moved
        // right whenever large images are set, also for rows without an image, so the captions
        // line up.
        QRect textRect = cell;
        if (FShowGroups && it.IsGroupHeader) {
            f.setBold(true);
            if (col == lead) {
                TColor tag = clNone;
                text = GroupHeaderText(it.GroupName, tag);
                if (tag != clNone && tag != clDefault)
                    textColor = vc::TColorToQColor(tag);
                // A group title may run across the following columns, whose own text is cleared in
                // the branch below.
                textRect.setRight(viewport()->width());
            } else {
                text.clear();
            }
        }
        if (!ThemeActive() && ASelected && colors.TextColor != clNone &&
            ColorToRGB(colors.TextColor) == ColorToRGB(clWindowText))
            textColor = palette().color(QPalette::HighlightedText);
        // 8. Room for the image.
        if (col == lead && !FLargeImages.isEmpty())
            textRect.setLeft(textRect.left() + ScaleByDPI(18));
        // 9. The text.
        if (textRect.width() > 2) {
            bool drawDefault = true;
            // The handler gets col - 1, so -1 stands for the caption and 0 for the first sub-item.
            // If it clears drawDefault, nothing more is drawn as text in this cell.
            if (OnMyDrawSubItem)
                OnMyDrawSubItem(this, drawDefault, col - 1, text, textRect, APainter);
            if (drawDefault) {
                APainter.setFont(f);
                APainter.setPen(textColor);
                const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, textRect.width());
                APainter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            }
        }
    }
    APainter.restore();
    // 10.
    if (lead >= 0)
        FFirstColWidth = header()->sectionSize(lead);
}

// ---- hints ------------------------------------------------------------------------------------

bool TSuListView::CellHint(const QPoint &APos, QString &AHint, QRect *ARect)
{
    const QModelIndex ix = indexAt(APos);
    if (!ix.isValid() || ix.row() >= _items.Count())
        return false;
    QRect r = visualRect(ix);
    if (ix.column() > 0)
        r.setLeft(r.left() + 6);
    QString text = FModel->data(ix, Qt::DisplayRole).toString();
    bool force = false;
    // Cells whose text starts with this mark show no text of their own in the hint. The width test
    // is skipped for them and the wording is left to OnInfoTip; if it stays empty, viewportEvent
    // shows nothing.
    if (text.startsWith(QLatin1String("[~icon]"))) {
        text.clear();
        force = true;
    }
    if (OnInfoTip)
        OnInfoTip(this, nullptr, text);
    if (!force && fontMetrics().horizontalAdvance(text) <= r.width())
        return false;
    AHint = text;
    if (ARect)
        *ARect = r;
    return true;
}

bool TSuListView::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(AEvent);
        if (!indexAt(he->pos()).isValid())
            return QTreeView::viewportEvent(AEvent);
        QString hint;
        QRect r;
        // Passing the cell's rectangle to showText makes Qt hide the hint as soon as the pointer
        // leaves that cell.
        if (CellHint(he->pos(), hint, &r) && !hint.isEmpty())
            QToolTip::showText(viewport()->mapToGlobal(r.topLeft()), hint, viewport(), r);
        else
            QToolTip::hideText();
        return true;
    }
    if (AEvent->type() == QEvent::Leave)
        SetHoverItem(-1);
    return QTreeView::viewportEvent(AEvent);
}

// ---- mouse and keyboard -----------------------------------------------------------------------

int TSuListView::ItemIndexAt(const QPoint &APos) const
{
    const QModelIndex ix = indexAt(APos);
    return ix.isValid() ? ix.row() : -1;
}

// Repaints just the row left and the row entered. The early return matters because this runs on
// each mouse move, mostly within the same row.
void TSuListView::SetHoverItem(int AIndex)
{
    if (AIndex == FHoverItemIdx)
        return;
    FPrevHoverItemIdx = FHoverItemIdx;
    FHoverItemIdx = AIndex;
    RepaintRow(FPrevHoverItemIdx);
    RepaintRow(FHoverItemIdx);
}

void TSuListView::RepaintRow(int AIndex)
{
    if (AIndex < 0 || AIndex >= _items.Count() || ColumnCount() == 0)
        return;
    const QRect r = visualRect(FModel->index(AIndex, 0));
    viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
}

void TSuListView::mousePressEvent(QMouseEvent *AEvent)
{
    if (FDragInside && AEvent->button() == Qt::LeftButton) {
        // Stays false until MoveSelectedTo has really moved rows, so a plain click raises no
        // OnMyEndDrag on release.
        WasDragged = false;
        // The drag setting is saved once. A later press could find it already switched off, and
        // saving that would lose the original value.
        if (!OldDragModeSet) {
            OldDragMode = dragEnabled();
            OldDragModeSet = true;
        }
        // Keeps Qt from starting its own drag operation while the rows are moved by
        // mouseMoveEvent.
        setDragEnabled(false);
        // Read before the base class handles the press at the end, so this is the selection as it
        // was before the click.
        const int sel = SelectedIndex();
        // Without a selected row, or with a group header selected, no drag starts; the
        // click itself still selects.
        if (sel >= 0 && !_items.Get(sel)->IsGroupHeader) {
            SetDragging(true);
            _index = sel;
            first = TopIndex();
            last = first + (I_H > 0 ? viewport()->height() / I_H : 0);
            canupdate = true;
            UpdateLineHeight();
        }
    }
    QTreeView::mousePressEvent(AEvent);
}

void TSuListView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The second press of a double click never starts or feeds an internal drag.
    if (!FDragInside)
        QTreeView::mouseDoubleClickEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        OnDblClick(this);
}

void TSuListView::mouseMoveEvent(QMouseEvent *AEvent)
{
    // The y position is held inside the viewport, so a pointer above or below the list still hits
    // an edge row and the drag can go on scrolling. The inner max keeps the bounds in order for a
    // very low viewport.
    QPoint pt = AEvent->position().toPoint();
    pt.setY(std::clamp(pt.y(), 1, std::max(1, viewport()->height() - 2)));
    SetHoverItem(ItemIndexAt(pt));
    // During an internal drag the base class must not see the move, since it would extend the
    // selection instead of leaving the rows to MoveSelectedTo.
    if (!F_drag)
        QTreeView::mouseMoveEvent(AEvent);
    // MoveSelectedTo keeps first equal to the scroll position, so a difference means that
    // something else has scrolled the list, and rows are no longer moved. Selections of 10000 rows
    // or more are not dragged either.
    if (F_drag && FDragInside && SelectedRows().size() < 10000 && TopIndex() == first) {
        const int target = ItemIndexAt(pt);
        // _index holds the row of the last move, so moving the pointer within that row does
        // nothing.
        if (target >= 0 && target != _index)
            MoveSelectedTo(target);
    }
}

void TSuListView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (OldDragModeSet)
        setDragEnabled(OldDragMode);
    if (F_drag) {
        SetDragging(false);
        // Group names are brought up to date first, so that OnMyEndDrag listeners see the final
        // groups.
        if (WasDragged) {
            UpdateGroupNames();
            OnMyEndDrag(this);
        }
    }
    QTreeView::mouseReleaseEvent(AEvent);
}

// Takes the selected items out of the list and returns them in row order. With AKeepRows the model
// is not told, so the caller must put the items back or notify it; otherwise the items are
// destroyed, the model is reset and the result is empty.
std::vector<std::unique_ptr<TVirtualItem>> TSuListView::DeleteSelectedItems(bool AKeepRows)
{
    const QList<int> rows = SelectedRows();
    std::vector<std::unique_ptr<TVirtualItem>> taken;
    // Runs from the last row to the first, because each removal shifts the rows behind it and
    // would spoil the remaining row numbers.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        if (rows[i] < _items.Count())
            taken.insert(taken.begin(), _items.Delete(rows[i]));
    // Happens when the selection names rows past the end of the list, that is, when selection and
    // items have run apart.
    if (int(taken.size()) != rows.size())
        throw Exception(QStringLiteral("Selection count mismatch."));
    if (!AKeepRows) {
        taken.clear();
        FModel->Reset();
    }
    return taken;
}

// Moves the selected rows so that the first lands on ATarget, keeping the gaps between them.
// Returns false, with nothing changed, when there is no selection or the block would pass the end
// of the list.
bool TSuListView::MoveSelectedTo(int ATarget)
{
    const QList<int> sel = SelectedRows();
    if (sel.isEmpty() || ATarget < 0)
        return false;
    const int span = sel.last() - sel.first() + 1;
    // With 10 items and rows 2, 3 and 6 selected the span is 5, so targets up to 5 fit. The same
    // test guarantees that the insert positions below stay within the shortened list.
    if (_items.Count() < ATarget + span)
        return false;
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    ++FChangeSuspended;
    // The model isn't told about this removal. The same number of rows goes back in, so its FCount
    // still fits and index() accepts the new positions meanwhile.
    std::vector<std::unique_ptr<TVirtualItem>> rows = DeleteSelectedItems(true);
    selectionModel()->clearSelection();
    QItemSelection newSel;
    int pos = ATarget;
    for (size_t i = 0; i < rows.size(); ++i) {
        _items.Insert(pos, std::move(rows[i]));
        newSel.select(FModel->index(pos, 0), FModel->index(pos, ColumnCount() - 1));
        // Advances by the old distance to the next selected row: rows 2, 3 and 6 moved to target 4
        // end up at 4, 5 and 8. Inserting upwards means that later inserts don't shift rows
        // already placed.
        if (i + 1 < rows.size())
            pos += 1 + (sel[int(i) + 1] - sel[int(i)] - 1);
    }
    FModel->RowsChanged(0, _items.Count() - 1);
    selectionModel()->select(newSel, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(FModel->index(ATarget, 0), QItemSelectionModel::NoUpdate);
    _index = ATarget;
    // Near the edges the view follows the rows, one line at a time and not faster than
    // one line per 30 ms.
    const qint64 now = GetTickCountMS();
    if (F_drag && now - FLastEdgeScroll >= 30) {
        // first and last move together as a window. With first = 10 and last = 30, a target of 29
        // or more shifts it to 11 and 31, and a target of 11 or less to 9 and 29.
        if (ATarget >= last - 1 && last < _items.Count()) {
            ++first;
            ++last;
            FLastEdgeScroll = now;
        } else if (ATarget <= first + 1 && first > 0) {
            --first;
            --last;
            FLastEdgeScroll = now;
        }
        ScrollTopTo(first);
    }
    --FChangeSuspended;
    // Restores the earlier state instead of switching updates on, so a surrounding Lock stays in
    // force.
    setUpdatesEnabled(wasEnabled);
    viewport()->update();
    WasDragged = true;
    return true;
}

void TSuListView::keyPressEvent(QKeyEvent *AEvent)
{
    // Masks out the keypad modifier, which Qt also sets for arrow keys on macOS; an exact
    // comparison below would otherwise fail there.
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down) &&
        (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        // Prefers the current row if it is selected, otherwise takes the lowest selected one. With
        // no selection idx is -1, and as at either end of the list, the key goes on to the base
        // class.
        int idx = currentIndex().isValid() && selectionModel()->isRowSelected(currentIndex().row(), QModelIndex())
                      ? currentIndex().row()
                      : SelectedIndex();
        const int to = idx + (AEvent->key() == Qt::Key_Down ? 1 : -1);
        if (idx >= 0 && to >= 0 && to < _items.Count()) {
            // Selection events stay suspended throughout, so moving a row by keyboard raises
            // neither OnChange nor OnSelectItem.
            ++FChangeSuspended;
            _items.Exchange(idx, to);
            FModel->RowsChanged(std::min(idx, to), std::max(idx, to));
            SelectRow(idx, false);
            SelectRow(to, true);
            // NoUpdate moves the keyboard position without touching the selection just set.
            selectionModel()->setCurrentIndex(FModel->index(to, 0), QItemSelectionModel::NoUpdate);
            scrollTo(FModel->index(to, 0));
            --FChangeSuspended;
            AEvent->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(AEvent);
}

void TSuListView::leaveEvent(QEvent *AEvent)
{
    QTreeView::leaveEvent(AEvent);
    SetHoverItem(-1);
}

bool TSuListView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == header()->viewport()) {
        if (AEvent->type() == QEvent::MouseButtonPress)
            FHeaderResizing = false;
        else if (AEvent->type() == QEvent::MouseButtonRelease && FHeaderResizing) {
            FHeaderResizing = false;
            // The filter runs before the header itself handles the release. Queuing the call lets
            // the header finish first, so listeners find the final column width.
            QMetaObject::invokeMethod(this, [this] { OnColumnEndResize(this); }, Qt::QueuedConnection);
        }
    }
    return QTreeView::eventFilter(AWatched, AEvent);
}

// ---- drag and drop ------------------------------------------------------------------------------

void TSuListView::SetOnDropFiles(TSuDropFileEvent AHandler)
{
    FOnDropFiles = std::move(AHandler);
    // Without a handler the view refuses drops altogether.
    setAcceptDrops(bool(FOnDropFiles));
}

// One local file is enough to accept the drag; dropEvent then leaves out URLs that are not local.
bool TSuListView::HasLocalFiles(const QMimeData *AData) const
{
    if (!AData || !AData->hasUrls())
        return false;
    for (const QUrl &u : AData->urls())
        if (u.isLocalFile())
            return true;
    return false;
}

void TSuListView::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // The flag is all that keeps the scroll timer going: leaving or dropping clears it, and the
    // timer ends itself at its next tick.
    FDragOver = true;
    if (!FAutoScrollTimer)
        FAutoScrollTimer = new TAutoScrollTimer(this);
    if (FOnDropFiles && HasLocalFiles(AEvent->mimeData())) {
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        return;
    }
    QTreeView::dragEnterEvent(AEvent);
}

void TSuListView::dragMoveEvent(QDragMoveEvent *AEvent)
{
    FDragOver = true;
    if (!FAutoScrollTimer)
        FAutoScrollTimer = new TAutoScrollTimer(this);
    if (FOnDropFiles && HasLocalFiles(AEvent->mimeData())) {
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        return;
    }
    QTreeView::dragMoveEvent(AEvent);
}

void TSuListView::dragLeaveEvent(QDragLeaveEvent *AEvent)
{
    FDragOver = false;
    QTreeView::dragLeaveEvent(AEvent);
}

void TSuListView::dropEvent(QDropEvent *AEvent)
{
    FDragOver = false;
    if (FOnDropFiles && HasLocalFiles(AEvent->mimeData())) {
        QStringList files;
        for (const QUrl &u : AEvent->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        // A copy, so the callable stays alive even if the handler sets another one through
        // SetOnDropFiles while it runs.
        const TSuDropFileEvent handler = FOnDropFiles;
        handler(this, files);
        return;
    }
    QTreeView::dropEvent(AEvent);
}

TSuListView::TAutoScrollTimer::TAutoScrollTimer(TSuListView *AControl) : QTimer(AControl), FControl(AControl)
{
    setInterval(200);
    connect(this, &QTimer::timeout, this, [this] {
        if (!FControl->FDragOver) {
            // The drag has ended: the list lets its timer go.
            stop();
            deleteLater();
            return;
        }
        // Reads the cursor itself instead of waiting for drag events, so scrolling goes on while
        // the pointer rests near an edge.
        Step(FControl->mapFromGlobal(QCursor::pos()));
    });
    start();
}

void TSuListView::TAutoScrollTimer::Reset()
{
    FScrollCount = 0;
    setInterval(200);
}

// Scrolls one line per tick while the pointer is in the top 80 or bottom 50 pixels of the view.
// Between these zones the speed is reset; left or right of the view nothing happens and the speed
// reached is kept.
void TSuListView::TAutoScrollTimer::Step(const QPoint &APos)
{
    if (APos.x() < 0 || APos.x() > FControl->width())
        return;
    if (APos.y() < 80)
        FControl->ScrollLines(-1);
    else if (APos.y() > FControl->height() - 50)
        FControl->ScrollLines(1);
    else {
        Reset();
        return;
    }
    // Every third tick cuts the interval to three quarters, first from 200 to 150 ms. Counting
    // stops at 50, so there are at most 16 cuts and the speed then stays constant.
    if (FScrollCount < 50) {
        ++FScrollCount;
        if (FScrollCount % 3 == 0)
            setInterval(vc::MulDiv(interval(), 3, 4));
    }
}
