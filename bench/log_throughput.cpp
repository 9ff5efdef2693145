// Lines logged per second through TLog from 8 threads, as figures to track:
//   BM_LogQueue      what callers see: the cost of queuing a line with the time prefix;
//   BM_LogToDisk     end to end: 8 threads log a run of lines and the log is closed, so
//                    every line is on disk when the time stops;
//   BM_DirectAppend  the reference in the same run: 8 threads appending each line to the
//                    file themselves (one lock, write and flush per line).
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
const QString kLine = QStringLiteral("Track 00042 \"Artist - Title\" started on the main player, cue-in 1234 ms");

QTemporaryDir &BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<TLog> gLog;

void BM_LogQueue(benchmark::State &state)
{
    if (state.thread_index() == 0)
        gLog = std::make_unique<TLog>(BenchDir().filePath("queue.log"), 0, QStringConverter::Utf8);
    for (auto _ : state)
        gLog->Log(kLine, true);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        gLog.reset(); // drains outside the timed loop
        QFile::remove(BenchDir().filePath("queue.log"));
    }
}
// A fixed count keeps the queue (unbounded by design) within memory.
BENCHMARK(BM_LogQueue)->Threads(kThreads)->Iterations(50000)->UseRealTime();

void BM_LogToDisk(benchmark::State &state)
{
    const int perThread = static_cast<int>(state.range(0));
    const QString fn = BenchDir().filePath("disk.log");
    for (auto _ : state) {
        {
            TLog log(fn, 0, QStringConverter::Utf8);
            std::vector<std::thread> workers;
            for (int t = 0; t < kThreads; ++t)
                workers.emplace_back([&log, perThread] {
                    for (int i = 0; i < perThread; ++i)
                        log.Log(kLine, true);
                });
            for (auto &w : workers)
                w.join();
        } // closed: every line written
        state.PauseTiming();
        QFile::remove(fn);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kThreads * perThread);
}
BENCHMARK(BM_LogToDisk)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::mutex gFileLock;
std::unique_ptr<QFile> gFile;

void BM_DirectAppend(benchmark::State &state)
{
    if (state.thread_index() == 0) {
        gFile = std::make_unique<QFile>(BenchDir().filePath("direct.log"));
        gFile->open(QIODevice::WriteOnly | QIODevice::Append);
    }
    const QByteArray line = kLine.toUtf8() + "\r\n";
    for (auto _ : state) {
        std::lock_guard<std::mutex> g(gFileLock);
        gFile->write(line);
        gFile->flush();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        gFile.reset();
        QFile::remove(BenchDir().filePath("direct.log"));
    }
}
BENCHMARK(BM_DirectAppend)->Threads(kThreads)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
