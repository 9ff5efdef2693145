#pragma once
// The schedule grid: one cell per weekday and block time, marked where the current
// advertisement is to be aired, each cell counting what its block would play. Row 0 and
// column 0 are the header cells (shown by the view's headers); rows 1.. are the block
// times, columns 1..7 the weekdays in the locale's order.
#include "core/uihelpers.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

class TAdTrackPar;
class TLog;
class TSpotwrightIni;

namespace vc::sw {

enum TAdWarningItem : uint8_t { awDuration = 1, awCount = 2, awSameType = 4 };
using TAdWarning = uint8_t;

struct TCellData
{
    int H = -1;
    int M = -1;
    int D = -1; // 1 Sunday .. 7 Saturday
    bool C = false;
    int32_t TrackCount = 0;
    TAdWarning Warning = 0;
};

// The weekday (1 Sunday .. 7 Saturday) a grid column shows.
int DayOfColumn(int AColumn, bool AWeekStartsMonday);
// "mm:ss" under an hour, "h:mm:ss" from an hour on, "––:––" for 0 or less.
QString FormatAdDuration(int64_t AMs);
// Whole seconds of the total beyond the limit; a limit of 0 or less never warns.
bool BlockTooLong(int64_t ATotalMs, int AWarnBlockSec);
TAdWarning BlockWarnings(int64_t ATotalMs, int AAdsWithTracks, bool ASameType, int AWarnBlockSec, int AWarnAdsCnt);
// The duration of an advertisement as the block panel and the reports take it: its first
// track's, read from the file; 0 without tracks or when it cannot be read.
int64_t AdDuration(const TAdTrackPar &AAd);

class TScheduleGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TScheduleGridModel(QObject *AParent = nullptr);

    // Rows: every hour with every minute, hour-major; the header texts from ALocale.
    void Build(const QStringList &AHours, const QStringList &AMinutes, bool AWeekStartsMonday, const QLocale &ALocale);
    int RowCount() const { return int(FCells.size()); }
    int ColCount() const { return 8; }
    TCellData *Cell(int ACol, int ARow);
    const TCellData *Cell(int ACol, int ARow) const;
    bool IsDataCell(int ACol, int ARow) const { return ACol > 0 && ARow > 0 && Cell(ACol, ARow); }
    QString CellText(int ACol, int ARow) const; // header texts; empty for data cells
    // "<long day name> <block time>" of a data cell; empty for a header cell.
    QString CellTitle(int ACol, int ARow) const;
    void CellsChanged();
    void CellChanged(int ACol, int ARow);

    void SetHover(const QPoint &APos);
    QPoint Hover() const { return FHover; }
    bool ShowCounts = true;

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

private:
    std::vector<std::vector<TCellData>> FCells; // [row][column]
    std::vector<QString> FRowTexts;
    QString FColTexts[8];
    QLocale FLocale;
    QPoint FHover{-1, -1};
};

class TScheduleGrid;

class TScheduleGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TScheduleGridDelegate(TScheduleGrid *AGrid);
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

private:
    TScheduleGrid *FGrid;
};

// The grid view ("SG") and what its gestures do to the current advertisement's marks.
class TScheduleGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TScheduleGrid(QWidget *AParent = nullptr);
    TScheduleGridModel *Model() const { return FModel; }

    // The advertisement whose marks the grid shows; null for none.
    void SetCurrentAd(TAdTrackPar *AAd) { FCurrentAd = AAd; }
    TAdTrackPar *CurrentAd() const { return FCurrentAd; }
    bool ShowWarnings = false;
    bool WeekStartsMonday = false;

    void BuildGrid();
    // AMode 1 sets, 0 clears, -1 toggles the mark of the cell.
    void SetCellMark(int ACol, int ARow, int AMode);
    void RefreshMarks(int ACol = -1, int ARow = -1);
    void ResetCellCounts();
    // One turn of the counting: at most three cells; false once every cell is counted.
    bool CountStep();
    bool CountingDone() const { return FDone; }
    void CountCell(int ACol, int ARow);

    // The gestures.
    void ToggleCellAt(int ACol, int ARow); // double click and right press
    void SpaceMarks();
    void CheckAll(int AMode); // "Check all" 1, "Uncheck all" 0
    void CopyGrid();
    void PasteGrid();
    void SelectRowCells(int ARow);
    void SelectColumnCells(int ACol);
    // The selection's top-left cell; (-1, -1) without a selection.
    QPoint TopLeftCell() const;
    void SelectCells(int ALeft, int ATop, int ARight, int ABottom);
    // Every data cell's warnings from its block; the number of cells with one. ALog, when
    // given, hears every step.
    int TestAllBlocks(TLog *ALog);
    // The three hint texts of a cell's warnings (the language file may replace them).
    static QStringList &WarningTexts();
    static int SpaceMode();
    static void ResetSpaceMode(); // for tests: the mode of a fresh start

    // Signals to the window: an edit that marks the profile changed, an edit to be saved
    // soon, the block display to follow the selection, the text under the grid.
    std::function<void()> OnChanged;
    std::function<void()> OnSaveSoon;
    std::function<void()> OnBlockDisplay;
    std::function<void(const QString &)> OnHoverText;
    std::function<void(bool ABusy)> OnCounting;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

private:
    void Emit(const std::function<void()> &AFn) const
    {
        if (AFn)
            AFn();
    }
    void StartCounting();
    void SetHover(const QPoint &APos);
    QPoint CellAt(const QPoint &AViewportPos) const;

    TScheduleGridModel *FModel;
    TAdTrackPar *FCurrentAd = nullptr;
    QTimer FIdle; // zero interval: runs when the event queue is empty
    bool FDone = true;
    int FColPos = 1, FRowPos = 1;
};

} // namespace vc::sw
