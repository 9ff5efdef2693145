// The now-playing bar's whole waveform of a generated 60-minute file against decoding the
// same file alone with the audio library (mono float, 10 MiB reads), in the same run.
// Prints both times (best of the runs) and the ratio; the target is a ratio under 1.2.
#include "bench_decode.h"
#include "bench_util.h"
#include "platform/audiolib/audiolib.h"
#include "player/panels/npbar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

double DecodeAlone(const QString &AFile)
{
    return vcbench::DecodeWithAudioLib(AFile, BASS_SAMPLE_MONO, 10485760);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hour.flac"));
    if (vcbench::Run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3600",
                      "-ac", "2", file.toStdString()}) != 0)
        return 1;
    const int runs = 3;
    DecodeAlone(file); // the page cache
    const double decode = vcbench::BestSeconds(runs, [&] { DecodeAlone(file); });
    vc::TNowPlayingBar bar;
    bar.resize(800, 40);
    bar.SetLen(3600 * 1000);
    const double waveform = vcbench::BestSeconds(runs, [&] {
        vc::StartWaveformThread(file, &bar);
        const QDeadlineTimer deadline(600000);
        while (!vc::WaveformThreadDone() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    });
    vc::StopWaveformThread(10000);
    std::printf("waveform values: %zu\n", bar.WF.size());
    std::printf("whole waveform: %.2f s, decoding alone: %.2f s (best of %d)\n", waveform, decode, runs);
    std::printf("ratio: %.2f (target under 1.2)\n", waveform / decode);
    return 0;
}
