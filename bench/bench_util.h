#pragma once
// Helpers shared by the benchmarks.
#include "platform/winapi/process.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Callgrind's start/stop requests; nothing without valgrind's header.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(pos_str)
#endif

namespace vcbench {

// Runs a program (args[0], searched on PATH) with its output discarded and waits for it;
// its exit code, -1 when it could not run or did not end normally.
inline int Run(const std::vector<std::string> &args)
{
    if (args.empty())
        return -1;
    QStringList rest;
    for (size_t i = 1; i < args.size(); ++i)
        rest << QFile::decodeName(args[i].c_str());
    vc::ProcessOptions options;
    options.DiscardOutput = true;
    vc::ProcessHandle h;
    if (vc::StartProcessArgv(QFile::decodeName(args[0].c_str()), rest, &h, options) != 0)
        return -1;
    if (h.Wait(-1) != vc::ProcessHandle::WaitResult::Ended)
        return -1;
    const std::optional<int> code = h.ExitCode();
    return code && *code < 128 ? *code : -1;
}

// A kilobyte figure of /proc/<pid>/status ("VmRSS:", "VmHWM:"); APid 0: this process. -1
// when it cannot be read.
inline long ProcStatusKb(const char *AKey, qint64 APid = 0)
{
    QFile f(APid ? QStringLiteral("/proc/%1/status").arg(APid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(AKey))
            return l.mid(int(qstrlen(AKey))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The best wall time of ARuns calls of AFn, in seconds.
inline double BestSeconds(int ARuns, const std::function<void()> &AFn)
{
    double best = 1e9;
    for (int i = 0; i < ARuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        AFn();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Runs AWork over every file on AThreads threads (each takes the next file); seconds taken.
inline double Over(const std::vector<std::string> &AFiles, unsigned AThreads,
                   const std::function<void(const std::string &)> &AWork)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < AThreads; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < AFiles.size();)
                AWork(AFiles[i]);
        });
    for (auto &t : pool)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The benchmarks' main for those that need Qt's application object (event loop, timers).
inline int QtBenchmarkMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vcbench
