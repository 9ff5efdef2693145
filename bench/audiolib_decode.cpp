// Decode throughput of the audio library's file streams against the ffmpeg
// command on the same files, as a ratio measured in the same run:
//   ratio = ffmpeg's time to decode (-f null) / our time to decode everything
// (1.0 = as fast as ffmpeg; the target is 0.9 or more).
#include "bench/bench_util.h"
#include "platform/audiolib/audiolib.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vcbench::Run;

struct Files
{
    std::string dir;
    std::vector<std::pair<std::string, std::string>> list; // name, path
    Files()
    {
        char tmpl[] = "/tmp/vc_bench_decodeXXXXXX";
        dir = mkdtemp(tmpl);
        const std::string src = "aevalsrc=0.4*sin(2*PI*(300+200*t)*t)+0.05*random(0)|0.3*sin(2*PI*523*t):s=44100:d=300";
        const std::vector<std::pair<std::string, std::vector<std::string>>> fmts = {
            {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
            {"flac", {"-c:a", "flac"}},
            {"ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
            {"m4a", {"-c:a", "aac", "-b:a", "192k"}},
        };
        for (auto &f : fmts) {
            const std::string path = dir + "/five_minutes." + f.first;
            std::vector<std::string> a = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", src};
            a.insert(a.end(), f.second.begin(), f.second.end());
            a.push_back(path);
            if (Run(a) == 0)
                list.push_back({f.first, path});
        }
    }
    ~Files()
    {
        for (auto &f : list)
            unlink(f.second.c_str());
        rmdir(dir.c_str());
    }
};

Files &TheFiles()
{
    static Files f;
    return f;
}

double OurDecodeSeconds(const std::string &path)
{
    const auto t0 = std::chrono::steady_clock::now();
    HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!h)
        return -1;
    static std::vector<float> buf(65536);
    while (true) {
        DWORD r = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
        if (r == 0 || r == DWORD(-1))
            break;
    }
    BASS_StreamFree(h);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double FfmpegSeconds(const std::string &path)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (Run({"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-f", "null", "-"}) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DecodeVsFfmpeg(benchmark::State &state)
{
    const auto &files = TheFiles().list;
    if (size_t(state.range(0)) >= files.size()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    const auto &f = files[size_t(state.range(0))];
    state.SetLabel(f.first);
    BASS_SetDevice(0);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = OurDecodeSeconds(f.second);
        const double b = FfmpegSeconds(f.second);
        if (a < 0 || b < 0) {
            state.SkipWithError("decoding failed");
            return;
        }
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = theirs / ours;
    state.counters["x_realtime"] = 300.0 * double(state.iterations()) / ours;
}

} // namespace

BENCHMARK(BM_DecodeVsFfmpeg)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
