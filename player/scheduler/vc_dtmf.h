#pragma once
// DTMF key detection on spectra of a 16 kHz mono signal: the audio library's 512-point FFT
// (256 magnitudes of a Hann-windowed transform, bin k centred on k × 31.25 Hz), the keys
// heard in the last 1500 ms, and the delay line that postpones detection.
#include <QString>

#include <algorithm>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vc {

constexpr int DTMFSampleRate = 16000;
constexpr int DTMFSpectrumSize = 256;
// Bins of the row (697, 770, 852, 941 Hz) and column (1209, 1336, 1477, 1633 Hz) tones.
constexpr int DTMFRowBins[4] = {22, 25, 27, 30};
constexpr int DTMFColBins[4] = {39, 43, 47, 52};

// The keys detected, with their millisecond tick; shared by the worker and the main thread.
class TDTMFKeyList
{
public:
    void Add(uint32_t ATick, QChar AKey);
    // Keys no older than 1500 ms at ANow (the tick may wrap); AClear empties the list after.
    QString Get(uint32_t ANow, bool AClear);

private:
    struct TDet
    {
        uint32_t TS;
        QChar c;
    };
    std::mutex FLock;
    std::deque<TDet> FList;
};

// One key per press: a key is recorded when it first holds, again only after a block
// without a valid key.
class TDTMFDetector
{
public:
    explicit TDTMFDetector(double AThreshold) : FThreshold(AThreshold) {}
    // Analyses one spectrum; returns the key recorded now, or a null QChar.
    QChar Analyse(const float *AMagnitudes, uint32_t ATick, TDTMFKeyList &AKeys);

private:
    double FThreshold;
    int FRow = -1;
    int FCol = -1;
};

// The delay line on the analysis signal: each sample is exchanged with the one stored
// ALength samples earlier.
class TDTMFDelay
{
public:
    // 0 samples: no delay.
    void SetLength(int ASamples);
    void Process(float *ASamples, int ACount);
    int Length();

private:
    std::mutex FLock;
    std::vector<float> FBuf;
    size_t FPos = 0;
};

} // namespace vc
