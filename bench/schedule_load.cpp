// Loading a profile's scheduled events, as a figure to track against a reference measured
// in the same run:
//   load       LoadScheduleFile of a file of 10,000 events (every key of each written, as
//              SaveScheduleFile writes them), the event list filled;
//   reference  the same file read and split into its key lines, nothing else.
// The 5,000-event load is timed too: a load in linear time takes about half as long.
// Each is run three times; the best times, the ratio load / reference and the 10,000-event
// load in seconds (target under 1 s) are printed.
#include "core/utils.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vc;

namespace {

void WriteEvents(const QString &AFile, int ACount)
{
    ClearAllEvents(false);
    for (int i = 0; i < ACount; ++i) {
        auto e = std::make_unique<TSchedule>();
        e->FileName = QStringLiteral("/music/event %1.mp3\r\nsetvol %2").arg(i).arg(i % 100);
        e->TaskName = QStringLiteral("Event %1").arg(i);
        e->GroupName = QStringLiteral("Group %1").arg(i % 12);
        e->bRepeat = i % 3 == 0;
        e->nRepeatPer = 5 + i % 40;
        e->Days = {'0', '1', '1', '1', '1', '1', '0'};
        ScheduleList().Add(std::move(e));
    }
    SaveScheduleFile(AFile, {});
    ClearAllEvents(false);
}

double LoadMs(const QString &AFile, int AWant)
{
    ClearAllEvents(false);
    QElapsedTimer t;
    t.start();
    LoadScheduleFile(AFile, false);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (ScheduleList().Count() != AWant)
        std::printf("  wrong count: %d of %d\n", ScheduleList().Count(), AWant);
    ClearAllEvents(false);
    return ms;
}

double ReferenceMs(const QString &AFile)
{
    QElapsedTimer t;
    t.start();
    QFile f(AFile);
    qsizetype lines = 0;
    if (f.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')).size();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (lines < 10000)
        std::printf("  short file: %lld lines\n", static_cast<long long>(lines));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.sdl"));
    const QString half = dir.filePath(QStringLiteral("half.sdl"));
    WriteEvents(big, 10000);
    WriteEvents(half, 5000);
    double best = 1e300, bestHalf = 1e300, bestRef = 1e300;
    for (int round = 0; round < 3; ++round) {
        const double ref = ReferenceMs(big);
        const double load = LoadMs(big, 10000);
        const double h = LoadMs(half, 5000);
        std::printf("round %d: load %.1f ms, 5,000 events %.1f ms, reference %.1f ms\n", round + 1, load, h, ref);
        best = std::min(best, load);
        bestHalf = std::min(bestHalf, h);
        bestRef = std::min(bestRef, ref);
    }
    std::printf("best load of 10,000 events %.3f s (target under 1 s), of 5,000 %.3f s (ratio %.2f, linear about 2), "
                "reference %.1f ms, ratio load / reference %.1f\n",
                best / 1000.0, bestHalf / 1000.0, best / bestHalf, bestRef, best / bestRef);
    return 0;
}
