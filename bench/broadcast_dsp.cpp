// Cost on the mixing thread of feeding stream outputs: a main mix of 8 sine sources
// pulled for 20 s of audio, alone ("main") or with the broadcast source DSP feeding 16
// running outputs ("dsp16"). Run under callgrind by bench/broadcast_dsp_ratio.sh, which
// compares the pulling thread's instructions of both modes (target: under 5 % extra).
#include "bench/bench_util.h"
#include "player/broadcast/broadcast_main.h"
#include "platform/audiolib/audiolib.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>


namespace {

DWORD SineProc(HSTREAM, void *Buffer, DWORD Length, void *User)
{
    auto *Phase = static_cast<double *>(User);
    float *F = static_cast<float *>(Buffer);
    for (DWORD i = 0; i < Length / 8; i++) {
        F[2 * i] = F[2 * i + 1] = float(0.1 * std::sin(*Phase));
        *Phase += 0.05;
    }
    return Length;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    const bool Dsp = argc > 1 && std::strcmp(argv[1], "dsp16") == 0;
    BASS_Init(0, 44100, 0);
    const HSTREAM Mix = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    std::vector<double> Phases(8, 0.0);
    for (double &P : Phases)
        BASS_Mixer_StreamAddChannel(
            Mix, BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SineProc, &P), BASS_STREAM_AUTOFREE);

    QTemporaryDir Dir;
    TBroadcastSettings S;
    S.bEnableBroadcast = true;
    vc::TBroadcaster B;
    int Connected = 0;
    if (Dsp) {
        B.InitBroadcast(&S, [](const QString &L) { std::fprintf(stderr, "%s\n", qPrintable(L)); }, Dir.path(),
                        Dir.path(), [] { return false; });
        B.OnConnectNotice.connect([&](int, int R) { Connected += R == 0; });
        B.SetBroadcastSource(Mix, 0);
        for (int i = 0; i < 16; i++) {
            auto *O = S.BOutputs->Add();
            O->bEnabled = true;
            O->iFormat = 0;
            O->sServer = QStringLiteral("[IL]:0");
            B.StartBroadcastOutput(i);
        }
        const QDeadlineTimer Deadline(120000);
        while (Connected < 16 && !Deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        if (Connected < 16) {
            std::fprintf(stderr, "only %d of 16 outputs connected\n", Connected);
            return 1;
        }
    }
    std::vector<float> Buf(4410 * 2); // 100 ms blocks
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < 200; i++) {
        BASS_ChannelGetData(Mix, Buf.data(), DWORD(Buf.size() * 4));
        QThread::msleep(5); // lets the feeders keep up; both modes alike
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("mode=%s audio_seconds=20\n", Dsp ? "dsp16" : "main");
    B.Shutdown();
    return 0;
}
