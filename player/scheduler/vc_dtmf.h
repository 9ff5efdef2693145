#pragma once
// DTMF key detection on spectra of a 16 kHz mono signal: the audio library's 512-point FFT
// (256 magnitudes of a Hann-windowed transform, bin k centred on k × 31.25 Hz), the keys
// heard in the last 1500 ms, and the delay line that postpones detection.
#include "core/suthread.h"
#include "platform/audiolib/audiolib.h"

#include <QString>

class TNetStreamReader;
class TPlayerIni;

#include <algorithm>
#include <atomic>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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


// ---- the detector on a source channel ----

// Which part of a stereo source is analysed.
enum class TDTMFChannelMode { Left = 0, Right = 1, LeftPlusRight = 2, LeftMinusRight = 3 };

// Attaches ASource to the 16 kHz mono analysis mixer by AMode; a source that is not stereo
// is attached plainly (AOnWarning gets the warning when AMode asked for more). False when
// the mixer refused it.
bool AttachDTMFSource(HSTREAM AMixer, DWORD ASource, TDTMFChannelMode AMode,
                      const std::function<void(const QString &)> &AOnWarning);

using TDTMFReport = std::function<void(const QString &)>;

// What a detector keeps across its worker's run: the settings it was made with, the key
// state, the delay line and the number of spectra analysed (tests wait on it).
struct TDTMFCheckerState
{
    TDTMFCheckerState(TDTMFChannelMode AMode, double AThreshold, int ADelayMs, TDTMFKeyList &AKeys,
                      std::function<uint32_t()> ATick)
        : Mode(AMode), Detector(AThreshold), DelayMs(ADelayMs), Keys(AKeys), Tick(std::move(ATick))
    {
    }
    TDTMFChannelMode Mode;
    TDTMFDetector Detector;
    int DelayMs;
    TDTMFKeyList &Keys;
    std::function<uint32_t()> Tick;
    TDTMFDelay Delay;
    std::atomic<int> Blocks{0};
};

// The analysis a worker runs on a decoding push stream: the 16 kHz mono mixer with the
// delay line, the source attached by channel mode, one spectrum whenever 4096 frames wait.
// Worker thread only.
class TDTMFAnalyser
{
public:
    TDTMFAnalyser(TDTMFCheckerState &AState, const TDTMFReport &AReport);
    ~TDTMFAnalyser();
    // False (reported) when the mixer cannot be made.
    bool Open();
    // Detaches the source attached before (a new connection brings a new one).
    void Attach(DWORD ASource);
    enum TStep { stGone, stWaiting, stAnalysed };
    // One pass: waits 50 ms when fewer than 4096 frames are queued; stGone when the
    // source's queue cannot be read.
    TStep Step();

private:
    static void DelayProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser);
    static void NegateRightProc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser);

    TDTMFCheckerState &FState;
    const TDTMFReport &FReport;
    HSTREAM FMixer = 0;
    DWORD FSource = 0;
    DWORD FFrameBytes = 0;
};

// The detector (at most one runs). A line source is a decoding push stream of the input
// (ASourceChan; AURL unused), read by a worker thread of its own. A network source
// (ASourceChan 0, AURL) is read by the stream reader's thread, which connects, feeds the stream's samples
// into a push stream of its own and analyses them; a stream that is lost or cannot be read is
// connected again after up to a second, until the detector is stopped.
class TDTMFChecker
{
public:
    // ASettings: the connection's settings (null: the defaults); kept, not copied.
    TDTMFChecker(DWORD ASourceChan, const QString &AURL, const TPlayerIni *ASettings, TDTMFChannelMode AMode,
                 double AThreshold, int ADelayMs, TDTMFKeyList &AKeys, std::function<uint32_t()> ATick);
    // Stops the worker when it still runs.
    ~TDTMFChecker();
    TDTMFReport OnReport;
    void Start();
    // Tells the worker to stop and waits for its thread (a connection gives up within 20 s,
    // the main thread's calls are not waited for). Main thread.
    void Stop();
    // The worker ended by itself (a line source that can no longer be read).
    bool Finished() const;
    // "[OK]" and the reader's caption while a network stream plays, else "undefined". Main
    // thread.
    QString Status() const;
    // Spectra analysed so far (tests wait on it).
    int Blocks() const { return FState.Blocks.load(); }
    // Connections made so far, the first included (network source).
    int Connects() const { return FConnects.load(); }
    TDTMFDelay &Delay() { return FState.Delay; }

private:
    bool Terminated() const;
    void ExecuteLine();
    void ExecuteNet();
    void Connect(TDTMFAnalyser &AAnalyser);
    bool Feed();
    bool InMain(const std::function<void()> &AProc);

    TDTMFCheckerState FState;
    DWORD FSource = 0; // the line's channel, or the network feed's push stream
    std::unique_ptr<TSuThread> FLine;          // line source
    std::unique_ptr<TNetStreamReader> FReader; // network source
    std::vector<float> FReadBuf;
    std::atomic<int> FConnects{0};
};

} // namespace vc
