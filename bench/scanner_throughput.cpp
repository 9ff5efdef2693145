// Track scanner throughput against ffmpeg's silence pass on the same files, as ratios
// measured in the same run:
//   ratio = time of `ffmpeg -af silencedetect -f null -` over all files
//           / time of a full scan (start and end silence, mix point) of all files
// once one file at a time on one thread, once with every core busy (one scan or one
// ffmpeg process per core). Target: 1.0 or more (a full scan no slower than ffmpeg's
// silence pass alone).
#include "bench/bench_util.h"
#include "audio/scanner_trackscan.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>


#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int TrackCount = 8;

using vcbench::Run;

// Four-minute MP3 tracks: 1.5 s of silence, a tone that ends in a 6 s fade, 2 s of
// silence; each track a little different.
const std::vector<std::string> &Tracks()
{
    static QTemporaryDir dir;
    static std::vector<std::string> files;
    if (files.empty()) {
        for (int i = 0; i < TrackCount; ++i) {
            const std::string f = dir.filePath(QString("track%1.mp3").arg(i)).toStdString();
            const std::string filter = "sine=f=" + std::to_string(300 + 40 * i) +
                                       ":d=230.5,afade=t=out:st=224.5:d=6,adelay=1500|1500,apad=pad_dur=2,"
                                       "aformat=channel_layouts=stereo";
            if (Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     filter, "-ar", "44100", "-b:a", "192k", f}) == 0)
                files.push_back(f);
        }
    }
    return files;
}

void ScanOne(const std::string &AFile)
{
    TTrackScanner s(TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd, 0, 0.1, false,
                    0, 0.1);
    benchmark::DoNotOptimize(s.Scan(QString::fromStdString(AFile), stSilence | stMix));
}

void FfmpegOne(const std::string &AFile)
{
    Run({"ffmpeg", "-hide_banner", "-nostdin", "-i", AFile, "-af", "silencedetect=noise=-35dB:d=0.01", "-f",
         "null", "-"});
}

using vcbench::Over;

void Compare(benchmark::State &state, unsigned AThreads)
{
    const auto &files = Tracks();
    if (files.empty()) {
        state.SkipWithError("ffmpeg could not make the test tracks");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += Over(files, AThreads, &ScanOne);
        theirs += Over(files, AThreads, &FfmpegOne);
    }
    state.counters["scan_s_per_track"] = ours / double(state.iterations() * files.size());
    state.counters["ffmpeg_s_per_track"] = theirs / double(state.iterations() * files.size());
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}

void BM_ScanVsSilencedetect_SingleThread(benchmark::State &state) { Compare(state, 1); }
void BM_ScanVsSilencedetect_AllCores(benchmark::State &state)
{
    Compare(state, std::max(1u, std::thread::hardware_concurrency()));
}

BENCHMARK(BM_ScanVsSilencedetect_SingleThread)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanVsSilencedetect_AllCores)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
