#pragma once
// The suite's report-style list of rows held in the program's own memory. The control
// owns the rows and paints every row itself: group header rows with coloured captions,
// per-row colours from an event, a hover highlight, custom grid lines, hints with the
// full text of clipped cells, reordering of the selected rows by dragging them or with
// Ctrl+Up/Down, scrolling while something is dragged over it, and files dropped on it.
// Only the rows in view are fetched and painted, so any number of rows is cheap.
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// One row, copied by value into the list.
struct TVirtualItem
{
    QString Caption;                 // first column
    std::array<QString, 26> SubItems; // sub-item i belongs to column i + 1
    int32_t ImageIndex = 0;
    int32_t ItemID = 0;   // caller's identifier; the order key of ReinitGroups
    int32_t Data = 0;     // caller's value
    QString GroupName;    // may end in a colour tag ("Jazz[#Navy]")
    bool IsGroupHeader = false;
    bool IsGroupMinimized = false; // carried for the caller
};
using PVItem = TVirtualItem *;

// The rows of a list; it owns them.
class TPVItemList
{
public:
    int Add(std::unique_ptr<TVirtualItem> AItem);
    // Frees every row.
    void FullClear();
    // Takes the row out of the list and hands it back (the caller frees or reinserts it).
    std::unique_ptr<TVirtualItem> Delete(int AIndex);
    void Exchange(int AIndex1, int AIndex2);
    int IndexOf(const TVirtualItem *AItem) const;
    void Insert(int AIndex, std::unique_ptr<TVirtualItem> AItem);
    // Raises EArgumentOutOfRangeException for an index outside the list.
    PVItem Get(int AIndex) const;
    int Count() const { return int(FList.size()); }
    // ACompare answers negative, zero or positive.
    void SortList(const std::function<int(PVItem, PVItem)> &ACompare);

private:
    std::vector<std::unique_ptr<TVirtualItem>> FList;
};

class TSuListView;

// The model the view reads its rows through.
class TSuListViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TSuListViewModel(TSuListView *AView);
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

    // Tells the view that rows were added, removed or reordered (the row count follows
    // the list at once).
    void Reset();
    void RowsChanged(int AFirst, int ALast);
    void ColumnsChanged();
    void RowInserted(int AIndex);
    void RowRemoved(int AIndex);

private:
    TSuListView *FView;
    int FCount = 0;
};

// Row colours an OnGetItemColors handler sets. It starts with the control's own colours.
struct TSuItemColors
{
    TColor BackColor = clNone;  // clNone: the row has no background of its own
    TColor TextColor = clNone;  // clNone: the control's font colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

class TSuListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TSuListView(QWidget *AParent = nullptr);
    ~TSuListView() override;

    // ---- rows --------------------------------------------------------------------------
    TPVItemList _items;   // the rows; after changing it directly call UpdateItemCount
    int I_H = 17;         // row height in pixels
    int CustomItemHeight = 0; // 96-dpi row height when above 0
    qint64 LastColumnButtonClick = 0; // carried for the caller

    // Inserts a copy of V at AIndex (appends at or past the end); ends an internal drag.
    void _insert(int AIndex, const TVirtualItem &V);
    void _delete(int AIndex);
    void _ClearList();
    void UpdateItemCount();
    int ItemCount() const { return _items.Count(); }

    // ---- columns -----------------------------------------------------------------------
    // A width of 0 or less makes the column the last one that fills the rest of the list
    // (a list of one column without a header is then as wide as the list).
    int AddColumn(const QString &ACaption, int AWidth);
    void ClearColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    QString ColumnCaption(int AIndex) const { return FColumns.value(AIndex); }
    void SetDisableHeader(bool AValue);

    // ---- groups and sorting --------------------------------------------------------------
    bool ShowGroups() const { return FShowGroups; }
    void SetShowGroups(bool AValue);
    const QStringList &GroupList() const { return FGroupList; }
    void SetGroupList(const QStringList &AValue) { FGroupList = AValue; }
    void CustomSort(const std::function<int(PVItem, PVItem)> &ACompare);
    // Rebuilds GroupList and appends one header row per group (the list must hold no
    // header rows), then sorts by ItemID.
    void ReinitGroups();
    // After an internal drag: each row takes the group of the nearest header above it.
    void UpdateGroupNames();

    // ---- view ----------------------------------------------------------------------------
    int TopIndex() const;
    void ScrollToItem(int AIndex);
    void GetVisibleItemIndexes(int &S, int &E) const;
    void SaveScrollPos();
    void RestoreScrollPos();
    void Lock();
    void Unlock();
    void StopDrag();
    void UpdateLineHeight();
    // Only while the control has the focus: selects every row, then OnChange and
    // OnSelectItem once each.
    void SelectAll();
    QList<int> SelectedRows() const;
    int SelectedIndex() const; // the first selected row, -1 for none
    void SelectRow(int AIndex, bool ASelected);
    void Assign(const TSuListView &ASource);

    // ---- painting ----------------------------------------------------------------------
    bool FullCustomDraw() const { return FFullCustomDraw; }
    void SetFullCustomDraw(bool AValue);
    bool CustomGridLines() const { return FCustomGridLines; }
    void SetCustomGridLines(bool AValue);
    bool CustomGridHorizontalOnly() const { return FCustomGridHorizontalOnly; }
    void SetCustomGridHorizontalOnly(bool AValue);
    TColor ColorGridCustom() const { return FColorGridCustom; }
    void SetColorGridCustom(TColor AValue);
    bool DrawHoverRect() const { return FDrawHoverRect; }
    void SetDrawHoverRect(bool AValue) { FDrawHoverRect = AValue; }
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor AValue);
    bool SelectionSystem() const { return FSelectionSystem; }
    void SetSelectionSystem(bool AValue);
    const QList<QIcon> &LargeImages() const { return FLargeImages; }
    void SetLargeImages(const QList<QIcon> &AImages, const QSize &ASize);
    int HoverItemIndex() const { return FHoverItemIdx; }
    int FirstColWidth() const { return FFirstColWidth; }
    // Paints one row (the painting of FullCustomDraw; an OnDrawItem handler may call it).
    void MyDrawItem(QPainter &APainter, int AIndex, bool ASelected, bool AHover);
    // Where the text of each column of a row goes, in column (not display) order; the
    // lead column (the first shown that is wider than one pixel) in ALead.
    QList<QRect> CellTextRects(const QRect &ARow, int *ALead = nullptr) const;
    // The text a group header row shows and its colour (clNone: the normal colour).
    static QString GroupHeaderText(const QString &AGroupName, TColor &AColor);

    // ---- hints -----------------------------------------------------------------------------
    // The hint for a point of the viewport: the full text of a clipped cell, or what
    // OnInfoTip makes of a cell starting with "[~icon]". False when no hint shows; ARect
    // receives the cell's rectangle.
    bool CellHint(const QPoint &APos, QString &AHint, QRect *ARect = nullptr);

    // ---- dragging --------------------------------------------------------------------------
    bool DragInsideList() const { return FDragInside; }
    void SetDragInsideList(bool AValue) { FDragInside = AValue; }
    bool Dragging() const { return F_drag; }
    bool WasDragged = false;
    // One step of the internal drag: moves the selected rows so that they start at
    // ATarget, the gaps between them kept. False when nothing moved.
    bool MoveSelectedTo(int ATarget);
    // Takes the selected rows out of the list (KeepRows: handed back, else freed).
    std::vector<std::unique_ptr<TVirtualItem>> DeleteSelectedItems(bool AKeepRows);

    // ---- events --------------------------------------------------------------------------
    std::function<void(TSuListView *Sender, int Idx, TSuItemColors &AColors)> OnGetItemColors;
    std::function<void(TSuListView *Sender, bool &DrawDefault, int SubItemIdx, const QString &SubItemText,
                       const QRect &ARect, QPainter &APainter)>
        OnMyDrawSubItem;
    // Owner drawing when FullCustomDraw is off.
    vc::SignalOf<void(TSuListView *Sender, QPainter &APainter, int Idx, const QRect &ARect, bool ASelected)>
        OnDrawItem;
    std::function<void(QObject *Sender, const QString *Item, QString &ATip)> OnInfoTip;
    vc::SignalOf<void(QObject *Sender)> OnMyEndDrag;
    vc::SignalOf<void(QObject *Sender)> OnColumnEndResize;
    vc::SignalOf<void(QObject *Sender)> OnChange;
    vc::SignalOf<void(QObject *Sender, int Idx, bool ASelected)> OnSelectItem;
    vc::SignalOf<void(QObject *Sender)> OnDblClick;
    // Shell file drops are accepted exactly while a handler is assigned.
    using TSuDropFileEvent = std::function<void(QObject *Sender, const QStringList &FL)>;
    const TSuDropFileEvent &OnDropFiles() const { return FOnDropFiles; }
    void SetOnDropFiles(TSuDropFileEvent AHandler);

    TSuListViewModel *Model() const { return FModel; }

    // The list's own scroll timer while something is dragged over it.
    class TAutoScrollTimer : public QTimer
    {
    public:
        explicit TAutoScrollTimer(TSuListView *AControl);
        void Reset();
        // One tick with the pointer at APos (control co-ordinates).
        void Step(const QPoint &APos);
        int FScrollCount = 0;

    private:
        TSuListView *FControl;
    };
    TAutoScrollTimer *AutoScrollTimer() const { return FAutoScrollTimer; }
    // One line up (-1) or down (+1).
    void ScrollLines(int ALines);

protected:
    void drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected) override;

private:
    friend class TSuListViewModel;
    friend class TAutoScrollTimer;
    int ItemIndexAt(const QPoint &APos) const;
    void SetDragging(bool AValue);
    void SetHoverItem(int AIndex);
    void RepaintRow(int AIndex);
    void ClearItems();
    void ScrollTopTo(int ARow);
    bool ThemeActive() const { return FSelectionSystem; }
    bool HasLocalFiles(const class QMimeData *AData) const;

    TSuListViewModel *FModel;
    QStringList FColumns;
    int FFirstColWidth = 0;
    bool OldDragMode = false; // Qt's own dragging before the first internal drag
    bool OldDragModeSet = false;
    int _index = -1;
    int first = 0, last = 0;
    bool canupdate = false;
    bool FDragInside = false;
    int FTopIndex = 0;
    int FIntLockCnt = 0;
    TSuDropFileEvent FOnDropFiles;
    bool FFullCustomDraw = false;
    int FHoverItemIdx = -1, FPrevHoverItemIdx = -1;
    bool FShowGroups = false;
    bool FCustomGridLines = false;
    TColor FColorGridCustom = clBtnFace;
    bool FDrawHoverRect = true;
    bool F_drag = false;
    TColor FSelectionColor = 0xFFDAAC;
    QPointer<TAutoScrollTimer> FAutoScrollTimer;
    QStringList FGroupList;
    bool FCustomGridHorizontalOnly = false;
    bool FSelectionSystem = true;
    QList<QIcon> FLargeImages;
    QSize FLargeImageSize;
    int FChangeSuspended = 0;
    bool FDragOver = false;       // a drag-and-drop operation is over the control
    bool FHeaderResizing = false; // the user drags a column edge
    qint64 FLastEdgeScroll = 0;
};
