// The events overview's analysis of one day, as a figure to track against a reference
// measured in the same run:
//   analysis   TEventOverview::DoProcessDay for 200 events of mixed rules (single times,
//              hour grids, custom times, repeats, dated and weekday events), driven by the
//              event loop until it is done: copies, filter and duration caches, progress
//              and the slicing included;
//   reference  200 x 86,400 calls of the due test alone (CheckEventTime on the same
//              events in test mode, second by second, events inside), nothing else.
// Each is run three times; the best times and their ratio (target under 1.3) are printed.
#include "core/formatting.h"
#include "player/scheduler/vc_eventoverview.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vc;

namespace {

constexpr int EventCount = 200;
const QDate Day(2027, 5, 12);

TDateTime Tod(int AMinutes, int ASeconds = 0)
{
    return ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(AMinutes * 60 + ASeconds)));
}

void FillMixed(TSchedule &E, int i)
{
    E.FileName = QStringLiteral("setvol %1").arg(i % 100);
    E.TaskName = QStringLiteral("Event %1").arg(i);
    E.Time = Tod((i * 37) % 1440, i % 60);
    switch (i % 6) {
    case 0: // a single time
        break;
    case 1: // an hour grid
        E.TimeType = 1;
        E.Hours = QStringLiteral("101010101010101010101010");
        E.Minutes = QStringLiteral("0,15,30,45");
        E.Seconds = QString::number(i % 30);
        break;
    case 2: // custom times, some on weekdays only
        E.TimeType = 2;
        E.AdditionalTime = QStringLiteral("1899-12-30 06:%1:00;0;1111111|1899-12-30 12:%1:30;1;0111110|"
                                          "1899-12-30 20:%1:00;1;1000001")
                               .arg(i % 60, 2, 10, QLatin1Char('0'));
        break;
    case 3: // repeats filling the day
        E.bRepeat = true;
        E.nRepeatPer = 5 + i % 40;
        break;
    case 4: // a limited repeat on some weekdays and weeks of the month
        E.bRepeat = true;
        E.nRepeatPer = 20;
        E.RepeatLimit = true;
        E.nRepeat = 12;
        E.Days = {'0', '1', '1', '1', '1', '1', '0'};
        E.UseWeeks = true;
        E.Weeks = {'1', '1', '0', '1', '1'};
        break;
    default: // dated, with an end time
        E.UseDate = true;
        E.Time = ToTDateTime(QDateTime(Day, QTime(0, 0).addSecs(((i * 53) % 1440) * 60)));
        E.DelTaskAction = 3;
        E.DelTaskTime = Tod(22 * 60);
        break;
    }
}

double AnalysisMs()
{
    TEventOverview o;
    QElapsedTimer t;
    t.start();
    o.DoProcessDay(ToTDateTime(Day));
    while (!o.Done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("  analysis:  %8.1f ms, %zu starts\n", ms, o.Items().size());
    return ms;
}

double ReferenceMs()
{
    std::vector<std::unique_ptr<TSchedule>> events;
    for (int i = 0; i < EventCount; ++i) {
        events.push_back(std::make_unique<TSchedule>());
        FillMixed(*events.back(), i);
    }
    const TDateTime day = ToTDateTime(Day);
    QElapsedTimer t;
    t.start();
    int due = 0;
    for (int s = 0; s < 86400; ++s) {
        const TDateTime at = day + double(s) / 86400.0;
        for (auto &e : events)
            due += CheckEventTime(*e, at) ? 1 : 0;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("  reference: %8.1f ms, %d due seconds\n", ms, due);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 0; i < EventCount; ++i) {
        auto e = std::make_unique<TSchedule>();
        FillMixed(*e, i);
        ScheduleList().Add(std::move(e));
    }
    double best = 1e300, bestRef = 1e300;
    for (int round = 0; round < 3; ++round) {
        std::printf("round %d\n", round + 1);
        bestRef = std::min(bestRef, ReferenceMs());
        best = std::min(best, AnalysisMs());
    }
    std::printf("best analysis %.1f ms, best reference %.1f ms, ratio %.3f (target under 1.3)\n", best, bestRef,
                best / bestRef);
    ClearAllEvents(false);
    return 0;
}
