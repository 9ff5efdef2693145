// Decode cost of the audio library's file streams, per format, against two
// references measured in the same run on the same files:
//   vs_ffmpeg   = ffmpeg's wall time to decode (-f null, one thread) / ours
//                 (1.0 = as fast as ffmpeg; the target is 1.0 or more);
//   cpu_vs_loop = our CPU time / the CPU time of a minimal libavcodec loop
//                 (read, decode, convert to interleaved float; the target is
//                 1.15 or less);
//   ctx_switches = context switches of our decode of one file (voluntary and
//                 not), against none for the loop.
// BM_Decode reads a plain stream (decoded on the reader's thread);
// BM_DecodeReadAhead one with BASS_ASYNCFILE, decoded by its read-ahead worker
// and handed over through the ring, as a playing stream is.
#include "bench/bench_util.h"
#include "platform/audiolib/audiolib.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <sys/resource.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using vcbench::Run;

// Makes one five-minute stereo test file per format with ffmpeg and removes them at exit. A format
// whose encoder fails is left out, which moves the later ones down an index.
struct Files
{
    std::string dir;
    std::vector<std::pair<std::string, std::string>> list; // name, path
    Files()
    {
        char tmpl[] = "/tmp/vc_bench_decodeXXXXXX";
        dir = mkdtemp(tmpl);
        // The bar separates the channels: a rising tone with noise on the left, a steady 523 Hz
        // tone on the right. The noise keeps the encoders from having a trivially simple signal.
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
    // Built on first use, so the encoding happens inside the first benchmark's setup and both
    // benchmarks share the files.
    static Files f;
    return f;
}

// Negative times mark a failed run; DecodeBench tests wall for that.
struct Cost
{
    double wall = -1;
    double cpu = -1;
    double switches = 0;
};

double ProcessCpu()
{
    // Covers all threads of the process, so the read-ahead worker's decoding is charged to our
    // side too.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildrenCpu()
{
    // Counts only children that have ended and been waited for, so it is read after Run has
    // returned.
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Context switches of every thread of this process.
double ProcessSwitches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_nvcsw + u.ru_nivcsw);
}

// Takes the differences of wall time, CPU time and context switches around fn. With children set,
// the CPU time is that of child processes, as ffmpeg's work does not show in our own clock; the
// switches are still this process's.
template <class Fn> Cost Measure(Fn fn, bool children = false)
{
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = children ? ChildrenCpu() : ProcessCpu();
    const double s0 = ProcessSwitches();
    if (!fn())
        return {};
    Cost c;
    c.cpu = (children ? ChildrenCpu() : ProcessCpu()) - c0;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.switches = ProcessSwitches() - s0;
    return c;
}

bool OurDecode(const std::string &path, DWORD flags)
{
    HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | flags);
    if (!h)
        return false;
    // 65536 floats, 262144 bytes per read. Being static, it is allocated in the warm-up call and
    // not inside a measured one.
    static std::vector<float> buf(65536);
    while (true) {
        DWORD r = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
        // Either no data or -1 ends the loop, so the result tells whether the stream opened, not
        // how much was decoded.
        if (r == 0 || r == DWORD(-1))
            break;
    }
    BASS_StreamFree(h);
    return true;
}

// The least a program can do with these libraries: packets to frames to
// interleaved float.
bool LoopDecode(const std::string &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext *dec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frm = av_frame_alloc();
    std::vector<float> out;
    const int si = avformat_find_stream_info(fmt, nullptr) >= 0
                       ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                       : -1;
    // Every pointer starts as null and the free calls below accept that, so a failed step just
    // falls through to the one cleanup with ok still false.
    if (si >= 0) {
        const AVCodecParameters *par = fmt->streams[si]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        AVChannelLayout lay{};
        av_channel_layout_copy(&lay, &par->ch_layout);
        // Layout and rate are the same on both sides, so the resampler only changes the sample
        // format, for example from planar to interleaved float.
        if (dec && avcodec_parameters_to_context(dec, par) >= 0 && avcodec_open2(dec, codec, nullptr) >= 0 &&
            swr_alloc_set_opts2(&swr, &lay, AV_SAMPLE_FMT_FLT, par->sample_rate, &lay,
                                AVSampleFormat(par->format), par->sample_rate, 0, nullptr) >= 0 &&
            swr_init(swr) >= 0) {
            auto drain = [&] {
                // Takes frames until the decoder wants more input. Emptying it after each packet
                // means the next send is not refused for a full output.
                while (avcodec_receive_frame(dec, frm) >= 0) {
                    out.resize(size_t(frm->nb_samples) * size_t(frm->ch_layout.nb_channels));
                    uint8_t *o = reinterpret_cast<uint8_t *>(out.data());
                    swr_convert(swr, &o, frm->nb_samples, const_cast<const uint8_t **>(frm->extended_data),
                                frm->nb_samples);
                    av_frame_unref(frm);
                }
            };
            while (av_read_frame(fmt, pkt) >= 0) {
                // Packets of other streams, such as a cover picture, are skipped.
                if (pkt->stream_index == si && avcodec_send_packet(dec, pkt) >= 0)
                    drain();
                av_packet_unref(pkt);
            }
            // A null packet starts the flush; the second drain collects the frames the decoder was
            // still holding back.
            avcodec_send_packet(dec, nullptr);
            drain();
            ok = true;
        }
    }
    swr_free(&swr);
    avcodec_free_context(&dec);
    av_frame_free(&frm);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return ok;
}

bool FfmpegDecode(const std::string &path)
{
    // The wall time taken around this includes starting the ffmpeg process.
    return Run({"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-f", "null", "-"}) == 0;
}

void DecodeBench(benchmark::State &state, DWORD flags)
{
    const auto &files = TheFiles().list;
    if (size_t(state.range(0)) >= files.size()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    const auto &f = files[size_t(state.range(0))];
    state.SetLabel(f.first);
    BASS_SetDevice(0);
    OurDecode(f.second, flags); // warm the file cache
    Cost ours, loop, ffmpeg;
    // Cost starts at -1 to mark failure, which would falsify the sums, so they are set to 0 here.
    ours.wall = ours.cpu = loop.wall = loop.cpu = ffmpeg.wall = ffmpeg.cpu = 0;
    for (auto _ : state) {
        // The three decoders run one after another in each iteration, so a change in machine load
        // tends to touch all of them.
        const Cost a = Measure([&] { return OurDecode(f.second, flags); });
        const Cost b = Measure([&] { return LoopDecode(f.second); });
        const Cost c = Measure([&] { return FfmpegDecode(f.second); }, true);
        if (a.wall < 0 || b.wall < 0 || c.wall < 0) {
            state.SkipWithError("decoding failed");
            return;
        }
        ours.wall += a.wall;
        ours.cpu += a.cpu;
        ours.switches += a.switches;
        loop.wall += b.wall;
        loop.cpu += b.cpu;
        ffmpeg.wall += c.wall;
        ffmpeg.cpu += c.cpu;
        // Only our own decode counts as the benchmark's time; the two references appear solely in
        // the counters.
        state.SetIterationTime(a.wall);
    }
    // Ratios of sums, not means of ratios: ffmpeg at 0.9 s in total against our 0.6 s gives 1.5.
    state.counters["vs_ffmpeg"] = ffmpeg.wall / ours.wall;
    state.counters["cpu_vs_loop"] = ours.cpu / loop.cpu;
    // Below 1 when the read-ahead worker and the reader burn CPU at the same time, above 1 when
    // the process spends time waiting.
    state.counters["wall_vs_cpu"] = ours.wall / ours.cpu;
    state.counters["ctx_switches"] = ours.switches / double(state.iterations());
    // 300 is the length in seconds of the generated files and has to follow d=300 in the source
    // string. Three runs in 1.8 s give 500.
    state.counters["x_realtime"] = 300.0 * double(state.iterations()) / ours.wall;
}

void BM_Decode(benchmark::State &state)
{
    DecodeBench(state, 0);
}

void BM_DecodeReadAhead(benchmark::State &state)
{
    DecodeBench(state, BASS_ASYNCFILE);
}

} // namespace

// The range is the index into the file list, one per format. UseManualTime makes the library take
// the time from SetIterationTime, and the fixed three iterations bound the total, since each one
// also runs both references.
BENCHMARK(BM_Decode)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReadAhead)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
