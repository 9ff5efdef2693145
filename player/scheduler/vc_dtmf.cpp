/*
 * Finds telephone keys in audio by reading a source through a 16 kHz mono mixer, taking 512-point
 * spectra and looking for one clear tone in the row group and one in the column group. A worker
 * thread drives this: for a line source it steps the analyser directly, for a network source it
 * first copies the decoded stream into a push stream. The key list and the delay line are locked
 * because other threads use them while the worker runs. The analyser must be opened before a
 * source is attached.
 */
#include "player/scheduler/vc_dtmf.h"

#include "audio/relay_netreader.h"
#include "core/mainthread.h"

#include <QThread>

namespace vc {

namespace {

// Laid out column by column with four rows each, so the index is col * 4 + row: column 1 and row 2
// give index 6, the key 8.
const char16_t GKeys[] = u"147*2580369#ABCD";

// Peak of a group of four: strictly above three times each other value and the floor.
int GroupPeak(const float *m, const int (&ABins)[4], float AFloor, float &APeak)
{
    // The result is the position within the group, 0 to 3, or -1. With a floor of 0.05 the values
    // 0.9, 0.2, 0.1, 0.1 pass, since 0.9 is above 0.6; a second value of 0.4 makes it -1, as does
    // a tie.
    int p = 0;
    for (int i = 1; i < 4; ++i)
        if (m[ABins[i]] > m[ABins[p]])
            p = i;
    APeak = m[ABins[p]];
    if (!(APeak > AFloor))
        return -1;
    for (int i = 0; i < 4; ++i)
        if (i != p && !(APeak > 3.0f * m[ABins[i]]))
            return -1;
    return p;
}

} // namespace

void TDTMFKeyList::Add(uint32_t ATick, QChar AKey)
{
    std::lock_guard<std::mutex> l(FLock);
    FList.push_back({ATick, AKey});
}

QString TDTMFKeyList::Get(uint32_t ANow, bool AClear)
{
    std::lock_guard<std::mutex> l(FLock);
    // The unsigned difference survives a wrap of the tick: a key stored at 4294967040 and read at
    // 100 is 356 ms old. Keys are appended as they are heard, so the loop can stop at the first
    // young one.
    while (!FList.empty() && uint32_t(ANow - FList.front().TS) > 1500)
        FList.pop_front();
    QString r;
    for (const TDet &d : FList)
        r += d.c;
    if (AClear)
        FList.clear();
    return r;
}

QChar TDTMFDetector::Analyse(const float *m, uint32_t ATick, TDTMFKeyList &AKeys)
{
    float sum = 0;
    for (int k = 8; k <= 245; ++k)
        sum += m[k];
    float floor = sum / 255;
    // The configured threshold is the lowest the floor can get, so tiny values in near silence
    // give no key.
    if (FThreshold > floor)
        floor = float(FThreshold);
    float colPeak = 0, rowPeak = 0;
    const int col = GroupPeak(m, DTMFColBins, floor, colPeak);
    const int row = col >= 0 ? GroupPeak(m, DTMFRowBins, floor, rowPeak) : -1;
    // Both tones must be about equally strong: 0.30 against 0.14 is a ratio of 2.14 and passes,
    // 0.30 against 0.13 is 2.31 and does not.
    const bool key = col >= 0 && row >= 0 && colPeak != 0 && rowPeak != 0 && colPeak / rowPeak < 2.2f &&
                     rowPeak / colPeak < 2.2f;
    if (!key) {
        // Forgetting the pair lets the same key count again after this gap; a different key needs
        // no gap.
        FRow = FCol = -1;
        return {};
    }
    if (row == FRow && col == FCol)
        return {};
    FRow = row;
    FCol = col;
    const QChar c(GKeys[col * 4 + row]);
    AKeys.Add(ATick, c);
    return c;
}

void TDTMFDelay::SetLength(int ASamples)
{
    std::lock_guard<std::mutex> l(FLock);
    // 0 means no delay (not "keep the earlier length").
    FBuf.assign(size_t(std::max(0, ASamples)), 0.0f);
    // The old position could lie beyond the end of a shorter new buffer.
    FPos = 0;
}

int TDTMFDelay::Length()
{
    std::lock_guard<std::mutex> l(FLock);
    return int(FBuf.size());
}

void TDTMFDelay::Process(float *ASamples, int ACount)
{
    std::lock_guard<std::mutex> l(FLock);
    if (FBuf.empty())
        return;
    for (int i = 0; i < ACount; ++i) {
        // The slot holds the sample from one buffer length ago. With length 3 the input 1, 2, 3, 4
        // comes out as 0, 0, 0, 1.
        std::swap(ASamples[i], FBuf[FPos]);
        FPos = (FPos + 1) % FBuf.size();
    }
}


bool AttachDTMFSource(HSTREAM AMixer, DWORD ASource, TDTMFChannelMode AMode,
                      const std::function<void(const QString &)> &AOnWarning)
{
    BASS_CHANNELINFO info{};
    const bool stereo = BASS_ChannelGetInfo(ASource, &info) && info.chans == 2;
    if (!stereo || AMode == TDTMFChannelMode::Left) {
        if (!stereo && AMode != TDTMFChannelMode::Left && AOnWarning)
            AOnWarning(QStringLiteral("Warning: DTMF source is not stereo. Stereo processing settings are ignored. "
                                      "Using left channel only. "));
        return BASS_Mixer_StreamAddChannel(AMixer, ASource, 0);
    }
    if (AMode == TDTMFChannelMode::Right) {
        if (!BASS_Mixer_StreamAddChannel(AMixer, ASource, BASS_MIXER_CHAN_MATRIX))
            return false;
        // One row per mixer channel, one column per source channel: the mono output takes only the
        // right. The source must already be in the mixer with the matrix flag.
        const float matrix[1][2] = {{0.0f, 1.0f}};
        return BASS_Mixer_ChannelSetMatrix(ASource, matrix);
    }
    // Serves both remaining modes: for the difference, TDTMFAnalyser::Attach has already put a DSP
    // on the source that negates its right channel.
    return BASS_Mixer_StreamAddChannel(AMixer, ASource, BASS_MIXER_CHAN_DOWNMIX);
}

TDTMFAnalyser::TDTMFAnalyser(TDTMFCheckerState &AState, const TDTMFReport &AReport) : FState(AState), FReport(AReport)
{
}

TDTMFAnalyser::~TDTMFAnalyser()
{
    if (FMixer)
        BASS_StreamFree(FMixer);
}

bool TDTMFAnalyser::Open()
{
    FMixer = BASS_Mixer_StreamCreate(DTMFSampleRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FMixer) {
        if (FReport)
            FReport(QStringLiteral("DTMF detector: the analysis mixer could not be made"));
        return false;
    }
    // 250 ms are 4000 samples, whatever the source's rate, because the delay works on the mixer's
    // output. The 64-bit product keeps long delays from overflowing.
    FState.Delay.SetLength(int(qint64(FState.DelayMs) * DTMFSampleRate / 1000));
    BASS_ChannelSetDSP(FMixer, &DelayProc, &FState.Delay, 0);
    return true;
}

void TDTMFAnalyser::DelayProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    static_cast<TDTMFDelay *>(AUser)->Process(static_cast<float *>(ABuffer), int(ALength / 4));
}

void TDTMFAnalyser::NegateRightProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *)
{
    float *s = static_cast<float *>(ABuffer);
    for (DWORD i = 1; i < ALength / 4; i += 2)
        s[i] = -s[i];
}

void TDTMFAnalyser::Attach(DWORD ASource)
{
    if (FSource && FSource != ASource)
        BASS_Mixer_ChannelRemove(FSource);
    FSource = ASource;
    BASS_CHANNELINFO info{};
    // Step needs the frame size to turn 4096 frames into bytes: stereo float has 8 bytes per
    // frame, so it waits for 32768.
    FFrameBytes = BASS_ChannelGetInfo(ASource, &info)
                      ? ((info.flags & BASS_SAMPLE_FLOAT) ? 4 : (info.flags & BASS_SAMPLE_8BITS) ? 1 : 2) * info.chans
                      : 0;
    if (!ASource)
        return;
    if (FState.Mode == TDTMFChannelMode::LeftMinusRight && info.chans == 2)
        BASS_ChannelSetDSP(ASource, &NegateRightProc, nullptr, 0);
    if (!AttachDTMFSource(FMixer, ASource, FState.Mode, FReport) && FReport)
        FReport(QStringLiteral("DTMF detector: the source could not be attached"));
}

TDTMFAnalyser::TStep TDTMFAnalyser::Step()
{
    const DWORD q = BASS_StreamPutData(FSource, nullptr, 0);
    if (q == DWORD(-1))
        return stGone;
    if (q < FFrameBytes * 4096) {
        QThread::msleep(50);
        return stWaiting;
    }
    float m[DTMFSpectrumSize];
    // Takes 512 mixer samples, which is 32 ms of signal. At 48 kHz that uses about 1536 source
    // frames, well within the 4096 queued.
    if (BASS_ChannelGetData(FMixer, m, BASS_DATA_FFT512) == DWORD(-1))
        return stWaiting;
    FState.Detector.Analyse(m, FState.Tick(), FState.Keys);
    ++FState.Blocks;
    return stAnalysed;
}

namespace {

// A worker thread that runs one body.
class TDTMFWorker : public TSuThread
{
public:
    explicit TDTMFWorker(std::function<void()> ABody) : TSuThread(true), FBody(std::move(ABody)) {}
    // The thread must end here, while FBody still exists; the base destructor runs after it is
    // gone.
    ~TDTMFWorker() override { TerminateAndWait(); }

protected:
    void Execute() override { FBody(); }

private:
    std::function<void()> FBody;
};

// The feed stops once this much waits unread, so a stream that never runs dry cannot
// hold the worker in its read loop.
constexpr double MaxQueuedSeconds = 2.0;
constexpr int ReconnectWaitSteps = 10; // of 100 ms

} // namespace

TDTMFChecker::TDTMFChecker(DWORD ASourceChan, const QString &AURL, const TPlayerIni *ASettings,
                           TDTMFChannelMode AMode, double AThreshold, int ADelayMs, TDTMFKeyList &AKeys,
                           std::function<uint32_t()> ATick)
    : FState(AMode, AThreshold, ADelayMs, AKeys, std::move(ATick))
{
    if (ASourceChan) {
        FSource = ASourceChan;
        FLine = std::make_unique<TDTMFWorker>([this] { ExecuteLine(); });
        return;
    }
    FReader = std::make_unique<TNetStreamReader>(AURL, nullptr, ASettings, QStringLiteral("DtmfReader"));
    FReader->OnExecute = [this] { ExecuteNet(); };
}

TDTMFChecker::~TDTMFChecker()
{
    Stop();
}

// OnReport has to be set before this call, because the worker's analyser refers to it and reads it
// without a lock.
void TDTMFChecker::Start()
{
    if (FLine)
        FLine->Start();
    else
        FReader->Start();
}

void TDTMFChecker::Stop()
{
    if (FLine) {
        FLine->TerminateAndWait();
        return;
    }
    if (FReader->Stopped())
        return;
    FReader->StopThread();
    if (FReader->Started())
        FReader->WaitHandle()->WaitFor(-1);
}

bool TDTMFChecker::Finished() const
{
    return FLine ? FLine->Finished() : FReader->Finished();
}

bool TDTMFChecker::Terminated() const
{
    return FLine ? FLine->Terminated() : FReader->Terminated();
}

QString TDTMFChecker::Status() const
{
    if (!FReader || !FReader->IsStreamActive())
        return QStringLiteral("undefined");
    return QStringLiteral("[OK]") + FReader->Caption();
}

void TDTMFChecker::ExecuteLine()
{
    TDTMFAnalyser a(FState, OnReport);
    if (!a.Open())
        return;
    a.Attach(FSource);
    while (!Terminated()) {
        if (a.Step() == TDTMFAnalyser::stGone) {
            // The source is gone: said, not a silent end while counted active.
            if (OnReport)
                OnReport(QStringLiteral("DTMF detector: the source cannot be read"));
            break;
        }
    }
}

// ---- network source ----

bool TDTMFChecker::InMain(const std::function<void()> &AProc)
{
    // Stop waits on the main thread for this worker, so a call meant for that thread must give up
    // on termination, or each would wait for the other.
    return RunInMainThreadUnless(AProc, [this] { return FReader->Terminated(); });
}

void TDTMFChecker::Connect(TDTMFAnalyser &AAnalyser)
{
    if (FSource) {
        AAnalyser.Attach(0);
        BASS_StreamFree(FSource);
        FSource = 0;
    }
    FReader->Connect();
    ++FConnects;
    BASS_CHANNELINFO info{};
    // Without a reader channel FSource stays 0; Feed then returns false, and ExecuteNet connects
    // again after its wait.
    if (FReader->Chan() && BASS_ChannelGetInfo(FReader->Chan(), &info))
        FSource = BASS_StreamCreate(info.freq, info.chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH,
                                    nullptr);
    AAnalyser.Attach(FSource);
}

// Moves what the stream has decoded into the push stream; false when nothing could be read.
bool TDTMFChecker::Feed()
{
    const HSTREAM mixer = FReader->Chan();
    bool active = false;
    if (!InMain([&] { active = FReader->IsStreamActive(); }) || !mixer || !FSource || !active)
        return false;
    const QWORD chunk = BASS_ChannelSeconds2Bytes(mixer, 0.1);
    if (chunk == QWORD(-1) || chunk == 0)
        return false;
    // chunk is the byte count of 0.1 s but is used here as a number of floats, so one read can
    // fetch chunk * 4 bytes, 0.4 s.
    if (FReadBuf.size() != chunk)
        FReadBuf.resize(size_t(chunk));
    const QWORD limit = BASS_ChannelSeconds2Bytes(mixer, MaxQueuedSeconds);
    while (!FReader->Terminated()) {
        const DWORD got = BASS_ChannelGetData(mixer, FReadBuf.data(), DWORD(chunk * 4));
        if (got == 0 || got == DWORD(-1))
            break;
        if (BASS_StreamPutData(FSource, FReadBuf.data(), got) >= limit)
            break;
    }
    // Also true when the stream had no new data at this moment, so a short pause causes no
    // reconnect.
    return true;
}

void TDTMFChecker::ExecuteNet()
{
    TDTMFAnalyser a(FState, OnReport);
    if (!a.Open())
        return;
    Connect(a);
    while (!FReader->Terminated()) {
        const bool fed = Feed();
        // A lost stream (or a reader whose mixer is gone) is connected again after the wait.
        bool restart = !fed || BASS_ChannelGetDevice(FReader->Chan()) == DWORD(-1);
        if (!restart && !FReader->Terminated() && a.Step() == TDTMFAnalyser::stGone) {
            if (OnReport)
                OnReport(QStringLiteral("DTMF detector: the source cannot be read"));
            restart = true;
        }
        if (!restart)
            continue;
        // A closing program stops the detector soon: it waits for that, connecting no more.
        for (int i = 0; (i < ReconnectWaitSteps || ProgramClosing()) && !FReader->Terminated(); ++i)
            FReader->TerminateEvent().WaitFor(100);
        if (!FReader->Terminated())
            Connect(a);
    }
    // The mixer has to let go of the push stream before that is freed below.
    a.Attach(0);
    if (FSource)
        BASS_StreamFree(FSource);
    FSource = 0;
}

} // namespace vc
