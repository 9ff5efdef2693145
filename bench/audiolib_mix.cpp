// CPU cost of mixing N float stereo sources at 44.1 kHz through one decoding
// mixer, every source with a volume envelope: audio seconds mixed per CPU
// second of the mixing thread (the target is 2000 or more for 8 sources).
#include "platform/audiolib/audiolib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A source that copies a 441 Hz stereo sine from a table: cheap, so the figure
// is the mixer's.
DWORD SineProc(HSTREAM, void *buffer, DWORD length, void *user)
{
    constexpr unsigned kPeriod = 100; // frames
    static const std::vector<float> table = [] {
        std::vector<float> t(2 * kPeriod * 64);
        for (size_t i = 0; i < t.size() / 2; ++i)
            t[2 * i] = t[2 * i + 1] = 0.25f * float(std::sin(2 * M_PI * double(i % kPeriod) / kPeriod));
        return t;
    }();
    auto *phase = static_cast<unsigned *>(user);
    char *b = static_cast<char *>(buffer);
    DWORD done = 0;
    while (done < length) {
        const DWORD n = std::min<DWORD>(length - done, DWORD(table.size() * 4) - *phase * 8);
        std::memcpy(b + done, table.data() + size_t(*phase) * 2, n);
        done += n;
        *phase = (*phase + n / 8) % kPeriod;
    }
    return length;
}

double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_MixSources(benchmark::State &state)
{
    const int n = int(state.range(0));
    BASS_SetDevice(0);
    HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    std::vector<unsigned> phases(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        HSTREAM s = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SineProc, &phases[size_t(i)]);
        BASS_Mixer_StreamAddChannel(mixer, s, BASS_STREAM_AUTOFREE);
        // fade in over 5 s, hold, fade out over 5 s: evaluated per sample
        const BASS_MIXER_NODE env[] = {{0, 0.0f}, {44100ull * 8 * 5, 1.0f}, {44100ull * 8 * 55, 1.0f}, {44100ull * 8 * 60, 0.0f}};
        BASS_Mixer_ChannelSetEnvelope(s, BASS_MIXER_ENV_VOL | BASS_MIXER_ENV_LOOP, env, 4);
        BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.8f);
    }
    std::vector<float> buf(441 * 2 * 10); // 100 ms blocks
    double cpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        for (int k = 0; k < 10; ++k) // one second of audio
            BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4));
        cpu += ThreadCpuSeconds() - t0;
        frames += 44100;
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["audio_s_per_cpu_s"] = double(frames) / 44100.0 / cpu;
    BASS_StreamFree(mixer);
}

} // namespace

BENCHMARK(BM_MixSources)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
