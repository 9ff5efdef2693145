// Encoding through the audio library against the encoder alone, as a ratio measured
// in the same run:
//   ratio = lame's time on the raw PCM file / our time to feed the same audio
//           through BASS_Encode_Start into lame
// (1.0 = no cost beyond lame itself; the target is 0.9 or more). Ten minutes of
// generated 44.1 kHz stereo audio.
#include "bench/bench_util.h"
#include "platform/audiolib/audiolib_encode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vcbench::Run;

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

// The same samples for both sides: a sweep and a steady tone, computed once.
const std::vector<float> &Samples()
{
    // Built on the first call and kept until exit: 44100 * 600 * 2 = 52,920,000 interleaved
    // floats, about 212 MB.
    static std::vector<float> s = [] {
        std::vector<float> v(size_t(kRate) * kSeconds * 2);
        for (size_t i = 0; i < v.size() / 2; ++i) {
            const double t = double(i) / kRate;
            v[2 * i] = float(0.4 * std::sin(2 * M_PI * (300 + 20 * std::fmod(t, 10.0)) * t));
            v[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 523 * t));
        }
        return v;
    }();
    return s;
}

struct Dir
{
    std::string path;
    Dir()
    {
        char tmpl[] = "/tmp/vc_bench_encodeXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Dir()
    {
        // rmdir removes only an empty folder, so a new output file has to be added to this list as
        // well.
        for (const char *f : {"/in.s16", "/ours.mp3", "/lame.mp3"})
            unlink((path + f).c_str());
        rmdir(path.c_str());
    }
};

Dir &TheDir()
{
    static Dir d;
    return d;
}

// The raw 16-bit PCM lame alone reads.
const std::string &RawFile()
{
    static std::string file = [] {
        const std::string f = TheDir().path + "/in.s16";
        const std::vector<float> &s = Samples();
        std::vector<int16_t> pcm(s.size());
        // The peaks of 0.4 and 0.3 stay far inside the 16-bit range: 0.4 becomes 13107.
        for (size_t i = 0; i < s.size(); ++i)
            pcm[i] = int16_t(std::lrint(s[i] * 32767.0f));
        FILE *out = std::fopen(f.c_str(), "wb");
        if (out) {
            std::fwrite(pcm.data(), 2, pcm.size(), out);
            std::fclose(out);
        }
        return f;
    }();
    return file;
}

// Read position, counted in single floats rather than bytes or frames. The stream holds a pointer
// to it, so it must outlive the stream.
struct Feed
{
    size_t at = 0;
};

DWORD FeedProc(HSTREAM, void *buffer, DWORD length, void *user)
{
    auto *f = static_cast<Feed *>(user);
    const std::vector<float> &s = Samples();
    // The length is in bytes. With 8192 asked for and 1000 floats left, n is min(2048, 1000) =
    // 1000, and the call returns 4000 with the end flag set.
    size_t n = std::min(size_t(length / 4), s.size() - f->at);
    std::copy(s.begin() + long(f->at), s.begin() + long(f->at + n), static_cast<float *>(buffer));
    f->at += n;
    return DWORD(n * 4) | (f->at >= s.size() ? BASS_STREAMPROC_END : 0);
}

double OurSeconds()
{
    const std::string out = TheDir().path + "/ours.mp3";
    Feed feed;
    HSTREAM h = BASS_StreamCreate(kRate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &FeedProc, &feed);
    if (!h)
        return -1;
    // The clock starts before the encoder is launched, since LameSeconds also counts the start of
    // its process.
    const auto t0 = std::chrono::steady_clock::now();
    // Same rate and bitrate options as in LameSeconds, or the ratio would compare different work.
    // lame expects headerless 16-bit input here, hence the two encoder flags below.
    const std::string line = "lame --quiet -r -s 44.1 --cbr -b 128 - " + out;
    HENCODE e = BASS_Encode_Start(h, line.c_str(), BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT, nullptr, nullptr);
    if (!e) {
        BASS_StreamFree(h);
        return -1;
    }
    std::vector<float> buf(65536);
    // The pulled samples are dropped: reading the decoding channel is what drives the encoder
    // attached to it.
    while (true) {
        const DWORD r = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
        if (r == 0 || r == DWORD(-1))
            break;
    }
    const bool ok = BASS_Encode_StopEx(e, TRUE);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    BASS_StreamFree(h);
    return ok ? secs : -1;
}

double LameSeconds()
{
    const auto t0 = std::chrono::steady_clock::now();
    if (Run({"lame", "--quiet", "-r", "-s", "44.1", "--cbr", "-b", "128", RawFile(), TheDir().path + "/lame.mp3"}) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EncodeVsLame(benchmark::State &state)
{
    // Both are built before any timing. LameSeconds calls RawFile after its clock has started, so
    // a first use there would charge the generation to lame.
    Samples();
    RawFile();
    BASS_SetDevice(0);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double b = LameSeconds();
        const double a = OurSeconds();
        // A negative time marks a failed run, which must not reach the sums.
        if (a < 0 || b < 0) {
            state.SkipWithError("lame is missing or failed");
            return;
        }
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    // A ratio of totals, not a mean of ratios: 40 s for lame against 44 s for ours gives 0.91.
    state.counters["ratio"] = theirs / ours;
    state.counters["x_realtime"] = double(kSeconds) * double(state.iterations()) / ours;
}

} // namespace

BENCHMARK(BM_EncodeVsLame)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
