// The track editor's joined peaks of a generated 60-minute stereo FLAC (four readers and the
// join) against decoding the same file whole with the audio library on one thread, in the
// same run. Prints both times (best of the runs) and the ratio; the target is under 0.5.
#include "bench_decode.h"
#include "bench_util.h"
#include "cuebench/cb_readers.h"
#include "platform/audiolib/audiolib.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double DecodeAlone(const QString &AFile)
{
    return vcbench::DecodeWithAudioLib(AFile, 0, 16000000);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hour.flac"));
    if (vcbench::Run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=3600:r=44100:a=0.3", "-ac", "2",
                      file.toStdString()}) != 0)
        return 1;
    const int runs = 3;
    DecodeAlone(file); // the page cache
    const double decode = vcbench::BestSeconds(runs, [&] { DecodeAlone(file); });

    uint64_t done = 0;
    const HWND wnd = AllocateLocalHWnd([&](HWND, UINT AMsg, WPARAM AW, LPARAM) -> LRESULT {
        if (AMsg == vc::cuebench::WM_READERS_DONE)
            done = uint64_t(AW);
        return 0;
    });
    vc::cuebench::TTrackReaders readers(wnd);
    size_t peaks = 0;
    const double joined = vcbench::BestSeconds(runs, [&] {
        const uint64_t gen = readers.Start(file);
        const QDeadlineTimer deadline(600000);
        while (done != gen && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        vc::TJoinedPeaks j;
        if (readers.Join(gen, j))
            peaks = j.FileData.size();
    });
    DeallocateHWnd(wnd);
    std::printf("joined peaks: %zu\n", peaks);
    std::printf("four readers and the join: %.2f s, decoding alone: %.2f s (best of %d)\n", joined, decode, runs);
    std::printf("ratio: %.2f (target under 0.5)\n", joined / decode);
    return 0;
}
