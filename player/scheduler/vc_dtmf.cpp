#include "player/scheduler/vc_dtmf.h"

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

} // namespace vc
