// The library's batch jobs and track check on 64 generated four-minute MP3s, as ratios
// measured in the same run on the same files:
//   vs_ffmpeg = time of ffmpeg's own pass over all files, one process per core
//               / time of the job over all files on all cores
//     (loudness: -af ebur128; silence, mix point, mix start: -af silencedetect; BPM: plain
//     decoding; the check on 4 workers against 4 processes of -v error -f null)
//   speedup = time of the job on one worker / time on all cores
// Targets: vs_ffmpeg at least 1 for every job but BPM (reported); speedup at least 0.7
// times the core count (up to 8).
#include "bench/bench_util.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "trackvault/thrd_validate.h"
#include "trackvault/tv_jobs.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vc::tv;
using vcbench::Over;
using vcbench::Run;

constexpr size_t TrackCount = 64;

unsigned Cores() { return unsigned(LogicalProcessorCount()); }

// Four-minute stereo MP3s with a second of silence at each end, made once on all cores; the
// track database beside them.
const std::vector<std::string> &Tracks()
{
    static QTemporaryDir dir;
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    std::vector<std::string> want;
    for (size_t i = 0; i < TrackCount; ++i)
        want.push_back(dir.filePath(QStringLiteral("track%1.mp3").arg(i)).toStdString());
    std::atomic<int> failed{0};
    Over(want, Cores(), [&](const std::string &F) {
        const size_t i = size_t(std::stoi(F.substr(F.rfind("track") + 5)));
        const std::string filter = "sine=f=" + std::to_string(180 + 23 * i) + ":d=238,volume=-" +
                                   std::to_string(4 + i % 12) + "dB,adelay=1000|1000,apad=pad_dur=1," +
                                   "aformat=channel_layouts=stereo";
        if (Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", filter, "-ar",
                 "44100", "-b:a", "192k", F}) != 0)
            ++failed;
    });
    if (failed == 0)
        files = want;
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    TDatabaseParams p;
    p.UsrDir = dir.path() + QLatin1Char('/');
    p.DBPath = dir.filePath(QStringLiteral("tracks.db"));
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    return files;
}

QStringList Names(const std::vector<std::string> &AFiles)
{
    QStringList out;
    for (const std::string &f : AFiles)
        out << QString::fromStdString(f);
    return out;
}

// Seconds for one run of the workers AFactory makes over the files on AWorkers workers.
double RunWorkers(const std::vector<std::string> &AFiles, int AWorkers, const std::function<TScanThreadBase *()> &AFactory)
{
    const auto t0 = std::chrono::steady_clock::now();
    TScanWorkers w;
    auto run = w.Start(Names(AFiles), AWorkers, AFactory);
    while (run->Processed() < run->Total())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    w.JoinAll();
    return s;
}

std::vector<std::string> FfmpegArgs(TBatchJob AJob)
{
    switch (AJob) {
    case TBatchJob::Normalize:
        return {"-af", "ebur128"};
    case TBatchJob::Bpm:
        return {};
    default:
        return {"-af", "silencedetect=noise=-35dB:d=0.5"};
    }
}

double Ffmpeg(const std::vector<std::string> &AFiles, unsigned AProcesses, const std::vector<std::string> &AArgs,
              bool AQuiet)
{
    return Over(AFiles, AProcesses, [&](const std::string &F) {
        std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostdin"};
        if (AQuiet)
            a.insert(a.end(), {"-v", "error"});
        a.insert(a.end(), {"-i", F});
        a.insert(a.end(), AArgs.begin(), AArgs.end());
        a.insert(a.end(), {"-f", "null", "-"});
        Run(a);
    });
}

void Job(benchmark::State &state, TBatchJob AJob)
{
    const std::vector<std::string> &files = Tracks();
    if (files.size() < TrackCount) {
        state.SkipWithError("ffmpeg could not make the test tracks");
        return;
    }
    TBatchJobOptions o;
    o.Job = AJob;
    o.Value = AJob == TBatchJob::MixStart ? -4 : -14;
    o.SilenceStart = 0.0177827941;
    o.SilenceEnd = 0.0070794578438;
    o.PreventClipping = true;
    const auto factory = [&] { return new TBatchJobThread(o); };
    double all = 0, one = 0, ffmpeg = 0;
    for (auto _ : state) {
        all += RunWorkers(files, BatchWorkerCount(int(files.size())), factory);
        ffmpeg += Ffmpeg(files, Cores(), FfmpegArgs(AJob), false);
        one += RunWorkers(files, 1, factory);
    }
    state.counters["cores"] = Cores();
    state.counters["all_cores_s"] = all / double(state.iterations());
    state.counters["vs_ffmpeg"] = all > 0 ? ffmpeg / all : 0;
    state.counters["speedup"] = all > 0 ? one / all : 0;
    state.counters["speedup_target"] = 0.7 * std::min(8u, Cores());
}

void BM_Normalize(benchmark::State &state) { Job(state, TBatchJob::Normalize); }
void BM_TrimSilence(benchmark::State &state) { Job(state, TBatchJob::Silence); }
void BM_MixPoint(benchmark::State &state) { Job(state, TBatchJob::MixPoint); }
void BM_Bpm(benchmark::State &state) { Job(state, TBatchJob::Bpm); }
void BM_MixStart(benchmark::State &state) { Job(state, TBatchJob::MixStart); }

void BM_Validate(benchmark::State &state)
{
    const std::vector<std::string> &files = Tracks();
    if (files.size() < TrackCount) {
        state.SkipWithError("ffmpeg could not make the test tracks");
        return;
    }
    const auto factory = [] { return new TValidateThread(5, TValidateReasons()); };
    double four = 0, one = 0, ffmpeg = 0;
    for (auto _ : state) {
        four += RunWorkers(files, ValidateWorkerCount(int(files.size())), factory);
        ffmpeg += Ffmpeg(files, 4, {}, true);
        one += RunWorkers(files, 1, factory);
    }
    state.counters["vs_ffmpeg"] = four > 0 ? ffmpeg / four : 0;
    state.counters["speedup"] = four > 0 ? one / four : 0;
    state.counters["speedup_target"] = 0.7 * 4;
}

BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrimSilence)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MixPoint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Bpm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MixStart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return vcbench::QtBenchmarkMain(argc, argv); }
