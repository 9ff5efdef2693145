#pragma once
// The events overview: which events start on one day, when, and for about how long; the
// day chart of those starts, its hit test and the CSV export.
//
//   TEventOverview ov;
//   ov.OnProgressEnd.connect([&] { chart->update(); });
//   ov.DoProcessDay(date);        // returns at once; the day is analysed in time slices
//
// The analysis replays the due test on copies of the events taken when it starts and
// refers to the events by `Id` afterwards: an event deleted meanwhile is never read, it
// only makes the result stale (the chart then paints white until the next analysis). It
// never runs the event loop itself; it yields to it between slices.
//
// Main thread only.
#include "core/schedule.h"
#include "core/signal.h"

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <vector>

class QPainter;
class QRect;

namespace vc {

class TEventOverview : public QObject
{
public:
    // One start found; `Copy` -1 is "none".
    struct TEventLstItem
    {
        QString Id;
        TDateTime Time = 0;
        int Duration = 0; // minutes
        int Copy = -1;    // the analysed copy of the event (CopyOf)
        bool IsNull() const { return Copy < 0; }
    };
    struct TPaintMapItem
    {
        QRectF R; // left, top, right, bottom in pixels
        TColor C = 0;
        TEventLstItem E;
    };
    // The filter of the profile (EOIsFilterName ...), read when an analysis starts.
    struct TFilter
    {
        bool IsFilterName = false;
        QString FilterName;
        bool IsFilterAction = false;
        QString FilterAction;
        int GroupsType = 0; // 0 all groups, 1 the groups of Groups
        QString Groups;     // names separated by TAB
        static TFilter FromProfile();
    };

    static constexpr int PaletteSize = 20;
    static TColor PaletteColor(int AIndex);

    TEventOverview();
    ~TEventOverview() override;

    Signal<> OnProgressBegin;
    Signal<> OnProgress;
    Signal<> OnProgressEnd;

    // Starts the analysis of ADate's day; false (nothing done) while one runs.
    bool DoProcessDay(TDateTime ADate);
    // A running analysis ends after the current second; its partial result is kept.
    void Stop() { FStop = true; }
    bool Done() const { return FDone; }
    bool NeedProcess() const { return FNeedProcess; }
    TDateTime LastDate() const { return FLastDate; }
    int64_t ProgressCur() const { return FProgressCur; }
    int64_t ProgressMax() const { return FProgressMax; }

    const std::vector<TEventLstItem> &Items() const { return FEventLst; }
    // The event as it was analysed (its Test fields hold the analysis' working state).
    const TSchedule &CopyOf(const TEventLstItem &AItem) const { return *FCopies[size_t(AItem.Copy)]; }

    void NeedRepaint() { FPaintMap.reset(); }
    void BuildPaintMap(int AWidth, int AHeight);
    const std::vector<TPaintMapItem> *PaintMap() const { return FPaintMap.get(); }
    void PaintTo(QPainter &APainter, const QRect &ARect);
    // The topmost bar at (X, Y), edges included; a null item and AIdx -1 when none. A bar
    // whose event has been deleted marks the result stale and gives none.
    TEventLstItem FindEventXY(int X, int Y, int &AIdx);
    int HoverItem() const { return FHoverItem; }
    void SetHoverItem(int AIdx) { FHoverItem = AIdx; }

    QString GetEventDisplayName(const TSchedule &E) const;
    // UTF-8 with a byte-order mark, CR LF lines. False (the user told) when it cannot be
    // written.
    bool ExportCSV(const QString &AFileName);

    static QString ActionToSingleLine(const QString &AText);
    // A start's time of day in the locale's long time format.
    static QString TimeText(TDateTime ATime);
    static void DrawTimeAxis(QPainter &APainter, int X0, int Y, int AWidth);
    // The action's length in minutes (at least 5) as the chart shows it.
    static int EstimateDuration(const QString &AAction, TDateTime ATime);
    static bool PassesFilter(const TSchedule &AEvent, const TFilter &AFilter);

private:
    bool EventPassesFilter(TSchedule &AEvent);
    int GetItemDuration(TSchedule &AEvent, TDateTime ATime);
    void AddEventItem(int ACopy, TDateTime ATime);
    void RunSlice();
    void Finish();
    void DoProgress();
    QSet<QString> LiveIds() const;

    std::vector<std::unique_ptr<TSchedule>> FCopies;
    std::vector<int> FStartSec; // per copy: the second of its last start found
    std::vector<TEventLstItem> FEventLst;
    std::unique_ptr<std::vector<TPaintMapItem>> FPaintMap;
    TFilter FFilter;
    TDateTime FLastDate = 0;
    TDateTime FDay = 0;
    int FSecond = 0;
    int FNextRow = 0;
    bool FNeedProcess = false;
    int64_t FProgressCur = 0;
    int64_t FProgressMax = 0;
    QElapsedTimer FLastProgressUpdate;
    bool FStop = false;
    bool FDone = true;
    int FHoverItem = -1;
    QTimer FSliceTimer;
};

} // namespace vc
