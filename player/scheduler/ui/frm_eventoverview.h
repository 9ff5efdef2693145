#pragma once
// The events overview window: the day chart of TEventOverview for today, tomorrow or a
// chosen date. One window at most; closing it only hides it and keeps its result.
//
//   EventOverviewHooks().SelectEventInFrame = [frame](const QString &id) { return frame->DoSelectEvent(id); };
//   EventOverviewHooks().EditEventById = [frame](const QString &id) { frame->EditEvent(id); };
//   ShowEventOverview(mainWindow);
//
// Main thread only.
#include "controls/formbase.h"
#include "player/scheduler/vc_eventoverview.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace vc {

// What a click and a double click on the chart do in the list that opened the window;
// the list frame (or the composition) sets them and clears them when it goes. Unset: a
// click selects nothing, a double click edits nothing.
struct TEventOverviewHooks
{
    // Finds and selects the event in the list; true when it did.
    std::function<bool(const QString &AId)> SelectEventInFrame;
    // Opens the event editor on the event.
    std::function<void(const QString &AId)> EditEventById;
};
TEventOverviewHooks &EventOverviewHooks();

class TEventOverviewFrm;

// The chart of the window.
class TEventChart : public QWidget
{
public:
    explicit TEventChart(TEventOverviewFrm *AForm, QWidget *AParent);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;

private:
    TEventOverviewFrm *FForm;
};

class TEventOverviewFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEventOverviewFrm(QWidget *AParent = nullptr);
    ~TEventOverviewFrm() override;

    // Analyses the day of dpDate unless an analysis runs.
    void StartAnalysis();
    TEventOverview &Events() { return *FEvents; }
    const TEventOverview::TEventLstItem &LastClickEvent() const { return FLastClickEvent; }

    QLabel *lbShowEvents;
    QComboBox *cbDay;
    QDateEdit *dpDate;
    QPushButton *btFilters;
    QPushButton *btAnalyze;
    QProgressBar *ProgressBar1;
    QPushButton *btStop;
    QPushButton *btExport;
    QPushButton *btHelp;
    QScrollArea *ScrollBox1;
    TEventChart *PaintBox1;
    QLabel *lbEvent;
    QPushButton *Button1;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;

private:
    friend class TEventChart;
    void cbDayChange();
    void ProgressBegin();
    void Progress();
    void ProgressEnd();
    void ChartMouseMove(const QPoint &APos);
    void ChartMouseLeave();
    void ChartMouseUp(const QPoint &APos);
    void ChartDoubleClick();
    void Export();
    void SetDate(const QDate &ADate);

    std::unique_ptr<TEventOverview> FEvents;
    TEventOverview::TEventLstItem FLastClickEvent;
};

// Creates the window on first use (owned by AOwner) and shows it non-modally.
TEventOverviewFrm *ShowEventOverview(QWidget *AOwner);

} // namespace vc
