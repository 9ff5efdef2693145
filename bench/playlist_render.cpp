// Rendering a playlist against the encoder alone, as a ratio measured in the same run:
//   ratio = lame's time on the same length of raw PCM / the renderer's time for the
//           playlist (its playback, crossfades and mixer feeding lame)
// (1.0 = rendering costs nothing beyond lame; the target is 0.7 or more). An hour of
// generated 44.1 kHz stereo tracks, crossfaded by the music type's mix of two seconds.
#include "bench/bench_util.h"
#include "core/settingscollections.h"
#include "platform/audiolib/audiolib.h"
#include "playback/playlist.h"
#include "player/reports/vc_renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using vcbench::Run;

constexpr int kTracks = 12;
constexpr int kTrackSeconds = 300;
constexpr int kPcmSeconds = 600; // lame's piece, encoded as often as the hour needs

QTemporaryDir &TheDir()
{
    static QTemporaryDir d;
    return d;
}

std::string Path(const QString &AName)
{
    return TheDir().filePath(AName).toStdString();
}

// The hour's tracks (FLAC) and lame's ten minutes of raw PCM, made once.
bool MakeFiles()
{
    static const bool ok = [] {
        for (int i = 0; i < kTracks; ++i) {
            const std::string src = "aevalsrc=0.4*sin(2*PI*(" + std::to_string(300 + 40 * i) +
                                    "+50*sin(t))*t)|0.3*sin(2*PI*" + std::to_string(450 + 30 * i) +
                                    "*t):s=44100:d=" + std::to_string(kTrackSeconds);
            if (Run({"ffmpeg", "-nostdin", "-y", "-v", "quiet", "-f", "lavfi", "-i", src, "-sample_fmt", "s16",
                     Path(QStringLiteral("t%1.flac").arg(i))}) != 0)
                return false;
        }
        const std::string src = "aevalsrc=0.4*sin(2*PI*(300+50*sin(t))*t)|0.3*sin(2*PI*450*t):s=44100:d=" +
                                std::to_string(kPcmSeconds);
        return Run({"ffmpeg", "-nostdin", "-y", "-v", "quiet", "-f", "lavfi", "-i", src, "-f", "s16le",
                    Path(QStringLiteral("in.s16"))}) == 0;
    }();
    return ok;
}

double LameSeconds()
{
    const auto t0 = std::chrono::steady_clock::now();
    const int pieces = kTracks * kTrackSeconds / kPcmSeconds;
    for (int i = 0; i < pieces; ++i)
        if (Run({"lame", "-r", "-s", "44.1", "-b", "128", "-a", "-m", "s", Path(QStringLiteral("in.s16")),
                 Path(QStringLiteral("lame.mp3"))}) != 0)
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double RenderSeconds()
{
    TFileTypesArray types;
    types.Add();
    TPlFileType *music = types.Add();
    music->Name = QStringLiteral("Music");
    music->IsMix = true;
    music->Mix = 2.0f;
    TPlaylist pl;
    for (int i = 0; i < kTracks; ++i) {
        TPlaylistAddParams p;
        pl.AddTrack(TheDir().filePath(QStringLiteral("t%1.flac").arg(i)), p);
    }
    vc::TRendererEnv env;
    env.SourcePlaylist = [&pl] { return &pl; };
    env.FileTypes = [&types] { return &types; };
    env.CueSheet = false;
    env.Now = [] { return QDateTime::currentDateTime(); };
    const QString out = TheDir().filePath(QStringLiteral("render.mp3"));
    QFile::remove(out);
    const auto t0 = std::chrono::steady_clock::now();
    TRenderer r(44100, 2, 128, 0, out, env);
    try {
        r.DoRender();
    } catch (const std::exception &) {
        return -1;
    }
    while (!r.Finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RenderVsLame(benchmark::State &state)
{
    if (!MakeFiles()) {
        state.SkipWithError("ffmpeg could not make the tracks");
        return;
    }
    BASS_SetDevice(0);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double b = LameSeconds();
        const double a = RenderSeconds();
        if (a < 0 || b < 0) {
            state.SkipWithError("lame is missing or the rendering failed");
            return;
        }
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = theirs / ours;
}

} // namespace

BENCHMARK(BM_RenderVsLame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return vcbench::QtBenchmarkMain(argc, argv);
}
