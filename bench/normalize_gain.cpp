// Loudness measurement against ffmpeg's own loudness filter on the same files, as ratios
// measured in the same run:
//   ratio = time of `ffmpeg -af ebur128 -f null -` over all files
//           / time of CalcNormalizeGain (EBU R128, clipping guard on) over all files
// once for one file on one thread, once with N files on N threads against N ffmpeg
// processes (one per core). Target: 1.0 or more. The player's queue keeps one worker; the
// library jobs measure on their own threads, which the second figure shows scaling.
#include "bench/bench_util.h"
#include "player/reports/vc_loudness.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <thread>
#include <vector>

namespace {

using vcbench::Over;
using vcbench::Run;

// Four-minute stereo MP3 tracks of different tones and levels.
const std::vector<std::string> &Tracks(size_t ACount)
{
    static QTemporaryDir dir;
    static std::vector<std::string> files;
    while (files.size() < ACount) {
        const size_t i = files.size();
        const std::string f = dir.filePath(QString("track%1.mp3").arg(i)).toStdString();
        const std::string filter = "sine=f=" + std::to_string(220 + 35 * i) + ":d=240,volume=-" +
                                   std::to_string(6 + i % 10) + "dB,aformat=channel_layouts=stereo";
        if (Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", filter, "-ar",
                 "44100", "-b:a", "192k", f}) != 0)
            break;
        files.push_back(f);
    }
    return files;
}

void MeasureOne(const std::string &AFile)
{
    double gain = 0;
    vc::SetPreventClipping(true);
    benchmark::DoNotOptimize(vc::CalcNormalizeGain(QString::fromStdString(AFile), -16, 0, gain, {}));
}

void FfmpegOne(const std::string &AFile)
{
    Run({"ffmpeg", "-hide_banner", "-nostdin", "-i", AFile, "-af", "ebur128", "-f", "null", "-"});
}

void Compare(benchmark::State &state, unsigned AThreads)
{
    const std::vector<std::string> all = Tracks(AThreads);
    if (all.size() < AThreads) {
        state.SkipWithError("ffmpeg could not make the test tracks");
        return;
    }
    const std::vector<std::string> files(all.begin(), all.begin() + AThreads);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += Over(files, AThreads, &MeasureOne);
        theirs += Over(files, AThreads, &FfmpegOne);
    }
    state.counters["measure_s_per_track"] = ours / double(state.iterations() * files.size());
    state.counters["ffmpeg_s_per_track"] = theirs / double(state.iterations() * files.size());
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}

void BM_LoudnessVsFfmpeg_OneFile(benchmark::State &state) { Compare(state, 1); }
void BM_LoudnessVsFfmpeg_FilePerCore(benchmark::State &state)
{
    Compare(state, std::max(1u, std::thread::hardware_concurrency()));
}

BENCHMARK(BM_LoudnessVsFfmpeg_OneFile)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoudnessVsFfmpeg_FilePerCore)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
