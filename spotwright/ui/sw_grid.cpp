/*
 * Shows a week of advertisement blocks as a table, one column a day and one row a time, and edits
 * the current advertisement's marks in it. The marks of FCurrentAd are the source: SetCellMark
 * changes them and RefreshMarks copies them into the cells that the delegate paints. Mouse, Space
 * and bulk edits go through SetCellMark and then tell the owner through callbacks such as
 * OnChanged. Counts are filled in by a timer a few cells at a time, while TestAllBlocks works out
 * the warnings in one run. Row 0 and column 0 hold header texts and are hidden, so loops over data
 * start at 1.
 */
#include "spotwright/ui/sw_grid.h"

#include "audio/funcs_bass.h"
#include "core/log.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace vc::sw {

namespace {

// The Space key's mode: 1 sets, -1 toggles; flips with every press for the process.
int gSpaceMode = 1;

// The last "Copy": the C flags, [column][row]; not saved.
std::vector<std::vector<bool>> &CopiedGrid()
{
    // One copy for the process, so a pattern copied from one advertisement can be pasted into
    // another. It is empty until the first CopyGrid, which PasteGrid notices by the size.
    static std::vector<std::vector<bool>> grid;
    return grid;
}

} // namespace

int DayOfColumn(int AColumn, bool AWeekStartsMonday)
{
    // Days run from 1 for Sunday to 7 for Saturday. With Monday first, column 1 gives 8 % 7 + 1 =
    // 2 and column 7 gives 14 % 7 + 1 = 1; otherwise the column number is already the day.
    if (AWeekStartsMonday)
        return ((AColumn + 7) % 7) + 1;
    return AColumn;
}

QString FormatAdDuration(int64_t AMs)
{
    if (AMs <= 0)
        return QStringLiteral("––:––");
    // Fractions of a second are dropped: 125900 gives 02:05 and 3725000 gives 1:02:05.
    const int64_t s = AMs / 1000;
    if (s < 3600)
        return QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60));
    return QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

bool BlockTooLong(int64_t ATotalMs, int AWarnBlockSec)
{
    // A limit of 0 or less switches the check off. The total is cut to whole seconds first, so
    // with a limit of 60 a block of 60999 ms passes and one of 61000 ms is too long.
    return AWarnBlockSec > 0 && AWarnBlockSec < ATotalMs / 1000;
}

TAdWarning BlockWarnings(int64_t ATotalMs, int AAdsWithTracks, bool ASameType, int AWarnBlockSec, int AWarnAdsCnt)
{
    // The flags are combined, so one block can carry all three. As with the duration, the count
    // must exceed its limit, and a limit of 0 or less turns that check off.
    TAdWarning w = 0;
    if (BlockTooLong(ATotalMs, AWarnBlockSec))
        w |= awDuration;
    if (AWarnAdsCnt > 0 && AWarnAdsCnt < AAdsWithTracks)
        w |= awCount;
    if (ASameType)
        w |= awSameType;
    return w;
}

int64_t AdDuration(const TAdTrackPar &AAd)
{
    if (AAd.AltTracks.isEmpty())
        return 0;
    // Of the alternative files just the first is measured. A negative result becomes 0, so it
    // cannot shorten a sum.
    return std::max<int64_t>(0, GetMediaDuration(AAd.AltTracks.first(), -1));
}

// ---- model ---------------------------------------------------------------------------------

TScheduleGridModel::TScheduleGridModel(QObject *AParent) : QAbstractTableModel(AParent)
{
    // One header row, so that row 0 exists before the first Build.
    FCells.resize(1, std::vector<TCellData>(8));
    FRowTexts.resize(1);
}

void TScheduleGridModel::Build(const QStringList &AHours, const QStringList &AMinutes, bool AWeekStartsMonday,
                               const QLocale &ALocale)
{
    beginResetModel();
    FLocale = ALocale;
    // 24 hours with the minutes 0 and 30 give 48 data rows and the header row, 49 in all. Hour
    // entry h and minute entry m, both counted from 0, then land in row 1 + 2h + m.
    const int rows = int(AHours.size() * AMinutes.size()) + 1;
    // Marks, counts and warnings are gone until RefreshMarks, ResetCellCounts and TestAllBlocks
    // fill them again, and pointers obtained from Cell before this are no longer valid.
    FCells.assign(rows, std::vector<TCellData>(8));
    FRowTexts.assign(rows, QString());
    for (int c = 0; c < 8; ++c) {
        // Row 0 gets its day as well, because the column titles below are derived from it.
        for (int r = 0; r < rows; ++r)
            FCells[r][c].D = DayOfColumn(c, AWeekStartsMonday);
        // Qt counts Monday 1 .. Sunday 7; the cells Sunday 1 .. Saturday 7.
        FColTexts[c] = c == 0 ? QString() : ALocale.dayName(((FCells[0][c].D + 5) % 7) + 1, QLocale::ShortFormat).left(2);
    }
    int r = 1;
    for (const QString &h : AHours)
        for (const QString &m : AMinutes) {
            for (int c = 0; c < 8; ++c) {
                FCells[r][c].H = h.toInt();
                FCells[r][c].M = m.toInt();
            }
            FRowTexts[r] = QString::asprintf("%.2d:%.2d", h.toInt(), m.toInt());
            ++r;
        }
    // The old position may lie outside the new grid.
    FHover = QPoint(-1, -1);
    endResetModel();
}

TCellData *TScheduleGridModel::Cell(int ACol, int ARow)
{
    // Header cells are returned too, so callers that want data cells also ask IsDataCell. A
    // position outside the grid, such as the (-1, -1) used for no cell, gives null.
    if (ARow < 0 || ARow >= RowCount() || ACol < 0 || ACol >= 8)
        return nullptr;
    return &FCells[ARow][ACol];
}

const TCellData *TScheduleGridModel::Cell(int ACol, int ARow) const
{
    return const_cast<TScheduleGridModel *>(this)->Cell(ACol, ARow);
}

QString TScheduleGridModel::CellText(int ACol, int ARow) const
{
    if (ARow == 0 && ACol >= 0 && ACol < 8)
        return FColTexts[ACol];
    if (ACol == 0 && ARow > 0 && ARow < RowCount())
        return FRowTexts[ARow];
    return QString();
}

QString TScheduleGridModel::CellTitle(int ACol, int ARow) const
{
    if (!IsDataCell(ACol, ARow))
        return QString();
    // Day 1, Sunday, becomes 7 and day 2, Monday, becomes 1, as QLocale counts.
    const int qtDay = ((Cell(ACol, ARow)->D + 5) % 7) + 1;
    return QStringLiteral("%1 %2").arg(FLocale.dayName(qtDay, QLocale::LongFormat), FRowTexts[ARow]);
}

void TScheduleGridModel::CellsChanged()
{
    // With the header row alone the range would end above its start.
    if (RowCount() > 1)
        emit dataChanged(index(1, 1), index(RowCount() - 1, 7));
}

void TScheduleGridModel::CellChanged(int ACol, int ARow)
{
    if (IsDataCell(ACol, ARow))
        emit dataChanged(index(ARow, ACol), index(ARow, ACol));
}

void TScheduleGridModel::SetHover(const QPoint &APos)
{
    if (APos == FHover)
        return;
    const QPoint old = FHover;
    // Set before the signals, since views answer them by asking headerData, which compares with
    // FHover. Old and new sections are both announced, so that the old one loses its bold; -1 and
    // the header index 0 are passed over.
    FHover = APos;
    for (const QPoint &p : {old, APos}) {
        if (p.x() > 0)
            emit headerDataChanged(Qt::Horizontal, p.x(), p.x());
        if (p.y() > 0)
            emit headerDataChanged(Qt::Vertical, p.y(), p.y());
    }
}

int TScheduleGridModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : RowCount(); }

int TScheduleGridModel::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : 8; }

QVariant TScheduleGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TCellData *cell = Cell(AIndex.column(), AIndex.row());
    if (!cell)
        return {};
    if (ARole == Qt::DisplayRole) {
        if (!IsDataCell(AIndex.column(), AIndex.row()))
            return CellText(AIndex.column(), AIndex.row());
        // A count takes the place of the tick, so a marked cell with advertisements shows the
        // number. The delegate's paint follows the same rule on its own and has to be changed
        // along with this.
        if (cell->TrackCount > 0 && ShowCounts)
            return QString::number(cell->TrackCount);
        return cell->C ? QStringLiteral("✔") : QString();
    }
    if (ARole == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant TScheduleGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    const bool horz = AOrientation == Qt::Horizontal;
    const bool hovered = horz ? (ASection > 0 && ASection == FHover.x()) : (ASection > 0 && ASection == FHover.y());
    switch (ARole) {
    case Qt::DisplayRole:
        return horz ? CellText(ASection, 0) : CellText(0, ASection);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole: {
        QFont f(QStringLiteral("Segoe UI"));
        f.setBold(hovered);
        return f;
    }
    case Qt::BackgroundRole: {
        if (!hovered)
            return {};
        const TColor base = QColorToTColor(QApplication::palette().color(QPalette::Base));
        return TColorToQColor(ScaleColor(base, ColorLuminance(base) > 100 ? -0.09 : 1));
    }
    default:
        return {};
    }
}

// ---- drawing ---------------------------------------------------------------------------------

TScheduleGridDelegate::TScheduleGridDelegate(TScheduleGrid *AGrid) : QStyledItemDelegate(AGrid), FGrid(AGrid) {}

void TScheduleGridDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const TScheduleGridModel *model = FGrid->Model();
    const TCellData *cell = model->Cell(AIndex.column(), AIndex.row());
    if (!cell)
        return;
    const TSpotwrightIni *s = Settings();
    const bool selected = AOption.state & QStyle::State_Selected;
    TColor base = QColorToTColor(AOption.palette.color(QPalette::Base));
    // Every second row is shaded, by a step that depends on whether the base colour is light or
    // dark; a selected cell keeps the plain base.
    if (AIndex.row() % 2 == 0 && !selected)
        base = ScaleColor(base, ColorLuminance(base) > 100 ? -0.023 : 0.25);
    // clWindow and clWindowText in the settings stand for the view's own colours, so such cells
    // follow the palette and show the row shading. Other values are used as they are and hide the
    // shading.
    const auto brushOf = [&](TColor AColor) { return AColor == clWindow ? TColorToQColor(base) : TColorToQColor(AColor); };
    const auto fontOf = [&](TColor AColor) {
        return AColor == clWindowText ? AOption.palette.color(QPalette::Text) : TColorToQColor(AColor);
    };
    QFont font(QStringLiteral("Segoe UI"));
    QColor back, text;
    if (cell->C) {
        font.setBold(true);
        font.setPointSize(10);
        text = fontOf(s->ColorFontChecked);
        back = brushOf(s->ColorChecked);
    } else {
        font.setPointSize(8);
        text = fontOf(s->ColorFontUnchecked);
        back = brushOf(s->ColorUnchecked);
    }
    APainter->save();
    APainter->fillRect(AOption.rect, back);
    QString t;
    // The size 10 chosen above for a marked cell serves its count; the tick goes back to 8.
    if (cell->TrackCount > 0 && model->ShowCounts)
        t = QString::number(cell->TrackCount);
    else if (cell->C) {
        t = QStringLiteral("✔");
        font.setPointSize(8);
    }
    APainter->setFont(font);
    APainter->setPen(text);
    APainter->drawText(AOption.rect, Qt::AlignCenter | Qt::TextSingleLine, t);
    // Painted over the finished cell, so the red mark appears together with the count or tick.
    if (FGrid->ShowWarnings && cell->Warning) {
        QFont wf(QStringLiteral("Times New Roman"));
        wf.setPointSize(14);
        wf.setBold(true);
        APainter->setFont(wf);
        APainter->setPen(Qt::red);
        const int raise = ScaleByDPI(2);
        APainter->drawText(AOption.rect.adjusted(1, 1 - raise, -1, -1 - raise), Qt::AlignLeft | Qt::AlignTop,
                           QStringLiteral("!"));
    }
    if (selected) {
        APainter->setPen(QPen(AOption.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so it is made smaller to stay inside the cell.
        APainter->drawRect(AOption.rect.adjusted(0, 0, -1, -1));
    }
    APainter->restore();
}

// ---- the view ----------------------------------------------------------------------------------

TScheduleGrid::TScheduleGrid(QWidget *AParent) : QTableView(AParent), FModel(new TScheduleGridModel(this))
{
    setObjectName(QStringLiteral("SG"));
    setModel(FModel);
    setItemDelegate(new TScheduleGridDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events come just while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    // Bold is left to headerData, which uses it for the hovered section.
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 10);
    // The selection changes before OnBlockDisplay, so the owner reads the new one. The row header
    // below does the same.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int ACol) {
        SelectColumnCells(ACol);
        Emit(OnBlockDisplay);
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int ARow) {
        SelectRowCells(ARow);
        Emit(OnBlockDisplay);
    });
    // An interval of 0 fires once the waiting events are handled, so counting goes on between
    // input and painting on the same thread. A false from CountStep ends it.
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, [this] {
        if (!CountStep())
            FIdle.stop();
    });
    BuildGrid();
}

int TScheduleGrid::SpaceMode() { return gSpaceMode; }

void TScheduleGrid::ResetSpaceMode() { gSpaceMode = 1; }

void TScheduleGrid::BuildGrid()
{
    // A count in progress refers to positions in the old grid, so it stops before Build replaces
    // the cells. It does not start again here; ResetCellCounts does that.
    FIdle.stop();
    FDone = true;
    QStringList hours, minutes;
    Settings()->GetHoursAndMinutesList(hours, minutes);
    FModel->Build(hours, minutes, WeekStartsMonday, QLocale());
    // Row 0 and column 0 are the headers' cells.
    setRowHidden(0, true);
    setColumnHidden(0, true);
}

// Changes the mark and the cell's C but calls none of the callbacks; callers do that once after a
// whole batch. They also recount, as TrackCount is not touched here.
void TScheduleGrid::SetCellMark(int ACol, int ARow, int AMode)
{
    TCellData *cell = FModel->Cell(ACol, ARow);
    if (!FCurrentAd || !cell || !FModel->IsDataCell(ACol, ARow))
        return;
    TMarks *marks = FCurrentAd->GetMarks();
    const int idx = marks->GetMarkIdx(cell->H, cell->M, cell->D);
    // AMode is 1 to set, 0 to clear and -1 to toggle, and a toggle is settled here into one of the
    // other two. Setting a mark that exists or clearing one that does not leaves the list alone,
    // so this adds no duplicates.
    if (AMode == -1)
        AMode = idx == -1 ? 1 : 0;
    if (AMode == 0 && idx != -1)
        marks->Delete(idx);
    else if (AMode == 1 && idx == -1) {
        marks->Add(cell->H, cell->M, cell->D);
        if (marks->Count() == 1)
            ClearLoadedAdsCache();
    }
    // Comes last because it runs CleanMarks on the same list, after which idx may no longer fit.
    RefreshMarks(ACol, ARow);
}

void TScheduleGrid::RefreshMarks(int ACol, int ARow)
{
    if (FCurrentAd)
        FCurrentAd->GetMarks()->CleanMarks();
    const auto refresh = [this](int c, int r) {
        TCellData *cell = FModel->Cell(c, r);
        // C is a copy of the advertisement's marks, for painting and CopyGrid. Without a current
        // advertisement it becomes false.
        cell->C = FCurrentAd && FCurrentAd->HasMark(cell->H, cell->M, cell->D);
    };
    // (-1, -1) means the whole grid, which is announced with one signal instead of one for each
    // cell.
    if (ACol == -1 && ARow == -1) {
        for (int r = 1; r < FModel->RowCount(); ++r)
            for (int c = 1; c < 8; ++c)
                refresh(c, r);
        FModel->CellsChanged();
    } else if (FModel->IsDataCell(ACol, ARow)) {
        refresh(ACol, ARow);
        FModel->CellChanged(ACol, ARow);
    }
}

void TScheduleGrid::ResetCellCounts()
{
    for (int r = 1; r < FModel->RowCount(); ++r)
        for (int c = 1; c < 8; ++c)
            FModel->Cell(c, r)->TrackCount = 0;
    // Back to the first data cell, so a restart in the middle of a count begins from scratch.
    FColPos = 1;
    FRowPos = 1;
    FDone = false;
    FModel->CellsChanged();
    StartCounting();
}

void TScheduleGrid::StartCounting()
{
    FModel->ShowCounts = Settings()->ShowAdCountInCells;
    // With counting off or no data rows the work is done at once, and OnCounting is not called.
    if (!Settings()->ShowAdCountInCells || FModel->RowCount() <= 1) {
        FDone = true;
        return;
    }
    // CountStep calls OnCounting(false) at the end. A restart during a count calls this again, so
    // several true calls can come before one false.
    if (OnCounting)
        OnCounting(true);
    FIdle.start();
}

void TScheduleGrid::CountCell(int ACol, int ARow)
{
    TCellData *cell = FModel->Cell(ACol, ARow);
    if (!FModel->IsDataCell(ACol, ARow))
        return;
    cell->TrackCount = CreateBlockTester(cell->H, cell->M, cell->D)->GetTrackCount();
    FModel->CellChanged(ACol, ARow);
}

bool TScheduleGrid::CountStep()
{
    if (FDone || !Settings()->ShowAdCountInCells)
        return false;
    const int rows = FModel->RowCount();
    int counted = 0;
    // Counts at most three cells a call, down one column and then on to the next. With 49 rows the
    // 336 data cells take 112 calls, the last of which returns false and stops the timer.
    while (counted < 3 && FColPos < 8) {
        if (FRowPos >= 1 && FRowPos < rows) {
            CountCell(FColPos, FRowPos);
            ++counted;
        }
        ++FRowPos;
        if (FRowPos >= rows) {
            viewport()->update();
            ++FColPos;
            // FRowPos equals rows here, so this gives 0; the next pass skips row 0 without
            // counting it and goes on to 1.
            FRowPos = FRowPos % rows;
        }
    }
    if (FColPos >= 8) {
        FDone = true;
        viewport()->update();
        if (OnCounting)
            OnCounting(false);
        return false;
    }
    return true;
}

void TScheduleGrid::ToggleCellAt(int ACol, int ARow)
{
    if (!FModel->IsDataCell(ACol, ARow))
        return;
    // The recount follows the mark so that it sees the new state, and the callbacks come last,
    // when mark and count are both up to date.
    SetCellMark(ACol, ARow, -1);
    if (Settings()->ShowAdCountInCells)
        CountCell(ACol, ARow);
    // A mark made here is an edit of the profile as much as one made with Space: the
    // closing question must see it.
    Emit(OnChanged);
    Emit(OnBlockDisplay);
    Emit(OnSaveSoon);
}

QPoint TScheduleGrid::TopLeftCell() const
{
    // Takes the smallest column and row of the selection, whichever way it was made: a drag from
    // (5, 9) up to (3, 4) gives (3, 4). Without a selection the current cell stands in, and (-1,
    // -1) means there is neither.
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (sel.isEmpty()) {
        const QModelIndex cur = currentIndex();
        return cur.isValid() ? QPoint(cur.column(), cur.row()) : QPoint(-1, -1);
    }
    int left = 8, top = FModel->RowCount();
    for (const QModelIndex &i : sel) {
        left = std::min(left, i.column());
        top = std::min(top, i.row());
    }
    return QPoint(left, top);
}

void TScheduleGrid::SelectCells(int ALeft, int ATop, int ARight, int ABottom)
{
    if (!FModel->IsDataCell(ALeft, ATop) || !FModel->IsDataCell(ARight, ABottom))
        return;
    selectionModel()->select(QItemSelection(FModel->index(ATop, ALeft), FModel->index(ABottom, ARight)),
                             QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without changing the selection just made.
    selectionModel()->setCurrentIndex(FModel->index(ATop, ALeft), QItemSelectionModel::NoUpdate);
}

void TScheduleGrid::SelectRowCells(int ARow) { SelectCells(1, ARow, 7, ARow); }

void TScheduleGrid::SelectColumnCells(int ACol) { SelectCells(ACol, 1, ACol, FModel->RowCount() - 1); }

void TScheduleGrid::SpaceMarks()
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return;
    int left = 8, top = FModel->RowCount(), right = 0, bottom = 0;
    for (const QModelIndex &i : sel) {
        left = std::min(left, i.column());
        top = std::min(top, i.row());
        right = std::max(right, i.column());
        bottom = std::max(bottom, i.row());
    }
    // All marks are changed before the counting below, so each count sees the finished pattern.
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            SetCellMark(c, r, gSpaceMode);
    Emit(OnChanged);
    if (Settings()->ShowAdCountInCells)
        for (int c = left; c <= right; ++c)
            for (int r = top; r <= bottom; ++r)
                CountCell(c, r);
    // Starting from mode 1, the first press marks the rectangle, the second toggles and so clears
    // the same cells, and the third marks again. An empty selection has returned earlier and does
    // not use up a turn.
    gSpaceMode = -gSpaceMode;
    Emit(OnBlockDisplay);
    Emit(OnSaveSoon);
}

void TScheduleGrid::CheckAll(int AMode)
{
    // AMode works as in SetCellMark: 1 marks the whole week, 0 clears it and -1 inverts it.
    for (int c = 1; c < 8; ++c)
        for (int r = 1; r < FModel->RowCount(); ++r)
            SetCellMark(c, r, AMode);
    viewport()->update();
    Emit(OnChanged);
    Emit(OnSaveSoon);
    // The counts start over in the timer, so they are not complete when this returns. SpaceMarks
    // and ToggleCellAt recount their own cells directly instead.
    ResetCellCounts();
}

void TScheduleGrid::CopyGrid()
{
    auto &copy = CopiedGrid();
    // Sized with column 0 and row 0, which stay false, so that the indexes are those of the cells.
    copy.assign(8, std::vector<bool>(FModel->RowCount(), false));
    for (int c = 1; c < 8; ++c)
        for (int r = 1; r < FModel->RowCount(); ++r)
            copy[c][r] = FModel->Cell(c, r)->C;
}

void TScheduleGrid::PasteGrid()
{
    const auto &copy = CopiedGrid();
    // The row count must be the same as at the copy, or no mark is touched. Cells without a tick
    // in the copy are cleared, so the pattern replaces the old one instead of adding to it.
    if (copy.size() == 8 && int(copy[0].size()) == FModel->RowCount())
        for (int c = 1; c < 8; ++c)
            for (int r = 1; r < FModel->RowCount(); ++r)
                SetCellMark(c, r, copy[c][r] ? 1 : 0);
    Emit(OnChanged);
    ResetCellCounts();
}

int TScheduleGrid::TestAllBlocks(TLog *ALog)
{
    const auto log = [ALog](const QString &AText) {
        if (ALog)
            ALog->Log(AText, true);
    };
    const TSpotwrightIni *s = Settings();
    int warned = 0;
    for (int c = 1; c < 8; ++c)
        for (int r = 1; r < FModel->RowCount(); ++r) {
            TCellData *cell = FModel->Cell(c, r);
            log(QStringLiteral("Start(%1, %2)").arg(c).arg(r));
            const auto tester = CreateBlockTester(cell->H, cell->M, cell->D);
            if (ALog)
                tester->SetCustomLogger(ALog);
            const QList<TAdTrackPar *> ads = tester->GetAds();
            log(QStringLiteral("GetAds"));
            int64_t total = 0;
            int count = 0;
            bool sameType = false;
            for (int i = 0; i < ads.size(); ++i) {
                const TAdTrackPar *ad = ads.at(i);
                if (!ad->AltTracks.isEmpty()) {
                    // Durations are fetched just when a limit is set; without one total stays 0,
                    // which BlockTooLong ignores.
                    if (s->WarnBlockSec > 0)
                        total += std::max<int64_t>(0, GetCachedDuration(ad->AltTracks.first()));
                    ++count;
                }
                // Compares direct neighbours: the types A, B, A pass, while A, A set the warning.
                // Empty types do not match each other, and advertisements without files take part
                // here although count leaves them out.
                if (i > 0 && !ad->AType.isEmpty() && ad->AType == ads.at(i - 1)->AType)
                    sameType = true;
            }
            log(QStringLiteral("End"));
            // Assigned afresh, so a block that now keeps the limits loses its earlier warning.
            cell->Warning = BlockWarnings(total, count, sameType, s->WarnBlockSec, s->WarnAdsCnt);
            if (cell->Warning)
                ++warned;
        }
    FModel->CellsChanged();
    return warned;
}

// ---- events ------------------------------------------------------------------------------------

QPoint TScheduleGrid::CellAt(const QPoint &AViewportPos) const
{
    const QModelIndex i = indexAt(AViewportPos);
    return i.isValid() ? QPoint(i.column(), i.row()) : QPoint(-1, -1);
}

void TScheduleGrid::SetHover(const QPoint &APos)
{
    // Many move events arrive within one cell, so the callback and the repaint are kept for a
    // change of cell.
    if (APos == FModel->Hover())
        return;
    FModel->SetHover(APos);
    if (OnHoverText)
        OnHoverText(FModel->CellTitle(APos.x(), APos.y()));
    viewport()->update();
}

void TScheduleGrid::keyPressEvent(QKeyEvent *AEvent)
{
    // Taken before the base class, which has its own use for Space in selecting. With a modifier
    // held the key goes there.
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier) {
        SpaceMarks();
        return;
    }
    // The base class moves the current cell first, so the owner then reads the new position.
    QTableView::keyPressEvent(AEvent);
    Emit(OnBlockDisplay);
}

void TScheduleGrid::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    const QPoint cell = CellAt(AEvent->position().toPoint());
    if (AEvent->button() == Qt::LeftButton && FModel->IsDataCell(cell.x(), cell.y())) {
        ToggleCellAt(cell.x(), cell.y());
        return;
    }
    QTableView::mouseDoubleClickEvent(AEvent);
}

void TScheduleGrid::mousePressEvent(QMouseEvent *AEvent)
{
    // The press is not passed on, so a right click toggles a cell and leaves the selection as it
    // was.
    if (AEvent->button() == Qt::RightButton) {
        const QPoint cell = CellAt(AEvent->position().toPoint());
        if (FModel->IsDataCell(cell.x(), cell.y()))
            ToggleCellAt(cell.x(), cell.y());
        return;
    }
    QTableView::mousePressEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        Emit(OnBlockDisplay);
}

void TScheduleGrid::mouseMoveEvent(QMouseEvent *AEvent)
{
    SetHover(CellAt(AEvent->position().toPoint()));
    QTableView::mouseMoveEvent(AEvent);
}

void TScheduleGrid::leaveEvent(QEvent *AEvent)
{
    // Takes the bold off the headers and, as CellTitle is empty for no cell, clears the hover
    // text.
    SetHover(QPoint(-1, -1));
    QTableView::leaveEvent(AEvent);
}

bool TScheduleGrid::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        // help->pos() is in viewport coordinates, as indexAt expects, while showText below needs
        // the global position.
        const QPoint pos = CellAt(help->pos());
        const TCellData *cell = FModel->Cell(pos.x(), pos.y());
        QStringList lines;
        if (cell && FModel->IsDataCell(pos.x(), pos.y()) && ShowWarnings) {
            // Entries 0, 1 and 2 belong to duration, count and same type; value gives an empty
            // text where the list is shorter.
            const QStringList &texts = WarningTexts();
            if (cell->Warning & awDuration)
                lines << texts.value(0).trimmed();
            if (cell->Warning & awCount)
                lines << texts.value(1).trimmed();
            if (cell->Warning & awSameType)
                lines << texts.value(2).trimmed();
        }
        // Hidden explicitly, so that the tip of one cell does not linger over a cell without
        // warnings.
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), lines.join(u'\n'), viewport(),
                               visualRect(FModel->index(pos.y(), pos.x())));
        // Keeps the event from the base class, which would look for a tip of its own.
        return true;
    }
    return QTableView::viewportEvent(AEvent);
}

QStringList &TScheduleGrid::WarningTexts()
{
    // One list for all grids, returned by reference, so a caller can replace the texts; their
    // order must stay the one that viewportEvent reads.
    static QStringList texts{QStringLiteral("Duration limit exceeded"), QStringLiteral("Too many ads"),
                             QStringLiteral("Two or more consecutive ads of the same type")};
    return texts;
}

} // namespace vc::sw
