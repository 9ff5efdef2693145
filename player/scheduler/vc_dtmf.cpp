#include "player/scheduler/vc_dtmf.h"

#include <QThread>

namespace vc {

namespace {

const char16_t GKeys[] = u"147*2580369#ABCD";

// Peak of a group of four: strictly above three times each other value and the floor.
int GroupPeak(const float *m, const int (&ABins)[4], float AFloor, float &APeak)
{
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
    if (FThreshold > floor)
        floor = float(FThreshold);
    float colPeak = 0, rowPeak = 0;
    const int col = GroupPeak(m, DTMFColBins, floor, colPeak);
    const int row = col >= 0 ? GroupPeak(m, DTMFRowBins, floor, rowPeak) : -1;
    const bool key = col >= 0 && row >= 0 && colPeak != 0 && rowPeak != 0 && colPeak / rowPeak < 2.2f &&
                     rowPeak / colPeak < 2.2f;
    if (!key) {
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
        const float matrix[1][2] = {{0.0f, 1.0f}};
        return BASS_Mixer_ChannelSetMatrix(ASource, matrix);
    }
    return BASS_Mixer_StreamAddChannel(AMixer, ASource, BASS_MIXER_CHAN_DOWNMIX);
}

TDTMFLineChecker::TDTMFLineChecker(DWORD ASource, TDTMFChannelMode AMode, double AThreshold, int ADelayMs,
                                   TDTMFKeyList &AKeys, std::function<uint32_t()> ATick)
    : TSuThread(true), FSource(ASource), FMode(AMode), FDetector(AThreshold), FDelayMs(ADelayMs), FKeys(AKeys),
      FTick(std::move(ATick))
{
}

TDTMFLineChecker::~TDTMFLineChecker() = default;

void TDTMFLineChecker::DelayProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    static_cast<TDTMFLineChecker *>(AUser)->FDelay.Process(static_cast<float *>(ABuffer), int(ALength / 4));
}

void TDTMFLineChecker::NegateRightProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *)
{
    float *s = static_cast<float *>(ABuffer);
    for (DWORD i = 1; i < ALength / 4; i += 2)
        s[i] = -s[i];
}

void TDTMFLineChecker::Execute()
{
    const HSTREAM mixer = BASS_Mixer_StreamCreate(DTMFSampleRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!mixer) {
        if (OnReport)
            OnReport(QStringLiteral("DTMF detector: the analysis mixer could not be made"));
        return;
    }
    BASS_CHANNELINFO info{};
    const DWORD frameBytes = BASS_ChannelGetInfo(FSource, &info)
                                 ? ((info.flags & BASS_SAMPLE_FLOAT) ? 4 : (info.flags & BASS_SAMPLE_8BITS) ? 1 : 2) *
                                       info.chans
                                 : 0;
    if (FMode == TDTMFChannelMode::LeftMinusRight && info.chans == 2)
        BASS_ChannelSetDSP(FSource, &NegateRightProc, this, 0);
    if (!AttachDTMFSource(mixer, FSource, FMode, OnReport) && OnReport)
        OnReport(QStringLiteral("DTMF detector: the source could not be attached"));
    FDelay.SetLength(int(qint64(FDelayMs) * DTMFSampleRate / 1000));
    BASS_ChannelSetDSP(mixer, &DelayProc, this, 0);
    float m[DTMFSpectrumSize];
    while (!Terminated()) {
        const DWORD q = BASS_StreamPutData(FSource, nullptr, 0);
        if (q == DWORD(-1)) {
            // The source is gone: said, not a silent end while counted active.
            if (OnReport)
                OnReport(QStringLiteral("DTMF detector: the source cannot be read"));
            break;
        }
        if (q < frameBytes * 4096) {
            QThread::msleep(50);
            continue;
        }
        if (BASS_ChannelGetData(mixer, m, BASS_DATA_FFT512) == DWORD(-1))
            continue;
        FDetector.Analyse(m, FTick(), FKeys);
        ++FBlocks;
    }
    BASS_StreamFree(mixer);
}

} // namespace vc
