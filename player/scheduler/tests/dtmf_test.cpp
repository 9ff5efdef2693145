// DTMF detection on tones made here, analysed by the audio library's FFT.
#include "platform/audiolib/audiolib.h"
#include "player/scheduler/vc_dtmf.h"

#include "testsupport/testutil.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <complex>
#include <vector>

using namespace vc;

namespace {

const double Row[4] = {697, 770, 852, 941};
const double Col[4] = {1209, 1336, 1477, 1633};

// A key (or silence for '-') of AMs milliseconds; ARowLevel and AColLevel are amplitudes.
void AddKey(std::vector<float> &ASamples, char AKey, int AMs, double ARowLevel = 0.2, double AColLevel = 0.2)
{
    const QString keys = "147*2580369#ABCD";
    const int idx = keys.indexOf(QChar(AKey));
    const int n = AMs * DTMFSampleRate / 1000;
    for (int i = 0; i < n; ++i) {
        const double t = double(ASamples.size()) / DTMFSampleRate;
        double v = 0;
        if (idx >= 0)
            v = ARowLevel * std::sin(2 * M_PI * Row[idx % 4] * t) + AColLevel * std::sin(2 * M_PI * Col[idx / 4] * t);
        ASamples.push_back(float(v));
    }
}

// The signal through a decoding push stream at 16 kHz; one spectrum per 512 samples, each
// analysed at its tick (32 ms per block).
struct TRun
{
    QString Keys;       // as they were recorded
    QString LastText;   // the key list read right after the signal
    std::vector<uint32_t> Ticks;
};

TRun Analyse(const std::vector<float> &ASignal, double AThreshold, TDTMFKeyList &AKeys, uint32_t AStart = 0)
{
    BASS_Init(0, 48000, 0);
    BASS_SetDevice(0);
    const HSTREAM s = BASS_StreamCreate(DTMFSampleRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
    EXPECT_NE(s, 0u);
    BASS_StreamPutData(s, ASignal.data(), DWORD(ASignal.size() * 4));
    TDTMFDetector d(AThreshold);
    TRun r;
    float m[DTMFSpectrumSize];
    uint32_t tick = AStart;
    for (size_t done = 0; done + 512 <= ASignal.size(); done += 512, tick += 32) {
        if (BASS_ChannelGetData(s, m, BASS_DATA_FFT512) == DWORD(-1))
            break;
        if (const QChar c = d.Analyse(m, tick, AKeys); !c.isNull()) {
            r.Keys += c;
            r.Ticks.push_back(tick);
        }
    }
    r.LastText = AKeys.Get(tick, false);
    BASS_StreamFree(s);
    return r;
}

} // namespace

TEST(DTMF, KeysFromTones)
{
    struct
    {
        const char *Name;
        std::function<void(std::vector<float> &)> Make;
        double Threshold;
        const char *Keys;
    } cases[] = {
        {"a 50 ms key", [](auto &v) { AddKey(v, '-', 100); AddKey(v, '5', 50); AddKey(v, '-', 100); }, 0.05, "5"},
        {"a key held 2 s", [](auto &v) { AddKey(v, '5', 2000); }, 0.05, "5"},
        {"1 2 3 with pauses", [](auto &v) {
             for (char k : {'1', '2', '3'}) {
                 AddKey(v, k, 50);
                 AddKey(v, '-', 50);
             }
         }, 0.05, "123"},
        {"all sixteen", [](auto &v) {
             for (char k : std::string("147*2580369#ABCD")) {
                 AddKey(v, k, 70);
                 AddKey(v, '-', 70);
             }
         }, 0.05, "147*2580369#ABCD"},
        {"twist 2.5: column strong", [](auto &v) { AddKey(v, '5', 300, 0.08, 0.2); }, 0.05, ""},
        {"twist 2.5: row strong", [](auto &v) { AddKey(v, '5', 300, 0.2, 0.08); }, 0.05, ""},
        {"twist 2.0 passes", [](auto &v) { AddKey(v, '5', 300, 0.1, 0.2); }, 0.05, "5"},
        {"below the threshold", [](auto &v) { AddKey(v, '5', 300, 0.03, 0.03); }, 0.05, ""},
        {"just above the threshold", [](auto &v) { AddKey(v, '5', 300, 0.07, 0.07); }, 0.05, "5"},
    };
    for (const auto &c : cases) {
        std::vector<float> sig;
        c.Make(sig);
        AddKey(sig, '-', 100);
        TDTMFKeyList keys;
        EXPECT_EQ(Analyse(sig, c.Threshold, keys).Keys, c.Keys) << c.Name;
    }
}

TEST(DTMF, KeysAgeOutAfter1500ms)
{
    TDTMFKeyList keys;
    keys.Add(1000, '1');
    keys.Add(1100, '2');
    keys.Add(1200, '3');
    EXPECT_EQ(keys.Get(1300, false), "123");
    EXPECT_EQ(keys.Get(2500, false), "123");
    EXPECT_EQ(keys.Get(2501, false), "23");
    EXPECT_EQ(keys.Get(2700, false), "3");
    EXPECT_EQ(keys.Get(2701, false), "");
    // Across the tick's wrap-around.
    keys.Add(0xFFFFFF00u, '9');
    EXPECT_EQ(keys.Get(0x00000100u, false), "9");
    EXPECT_EQ(keys.Get(0x00000100u + 1300, false), "");
    keys.Add(5, '#');
    EXPECT_EQ(keys.Get(6, true), "#");
    EXPECT_EQ(keys.Get(7, false), "");
}

TEST(DTMF, DelayInPushedSamples)
{
    TDTMFDelay d;
    EXPECT_EQ(d.Length(), 0);
    std::vector<float> sig;
    AddKey(sig, '-', 100);
    AddKey(sig, '8', 100);
    AddKey(sig, '-', 2200);
    TDTMFKeyList k0;
    const TRun plain = Analyse(sig, 0.05, k0);
    ASSERT_EQ(plain.Keys, "8");
    d.SetLength(2 * DTMFSampleRate); // 2 s
    std::vector<float> delayed = sig;
    d.Process(delayed.data(), int(delayed.size()));
    TDTMFKeyList k1;
    const TRun late = Analyse(delayed, 0.05, k1);
    ASSERT_EQ(late.Keys, "8");
    EXPECT_NEAR(double(late.Ticks[0]) - double(plain.Ticks[0]), 2000.0, 40.0);
    // 0 is no delay.
    d.SetLength(0);
    EXPECT_EQ(d.Length(), 0);
    std::vector<float> again = sig;
    d.Process(again.data(), int(again.size()));
    EXPECT_EQ(again, sig);
}

TEST(DTMF, SpectrumScaleMatchesAHannWindowedDFT)
{
    std::vector<float> sig;
    AddKey(sig, '0', 40, 0.3, 0.1);
    sig.resize(512);
    BASS_Init(0, 48000, 0);
    const HSTREAM s = BASS_StreamCreate(DTMFSampleRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
    BASS_StreamPutData(s, sig.data(), 512 * 4);
    float m[DTMFSpectrumSize];
    ASSERT_NE(BASS_ChannelGetData(s, m, BASS_DATA_FFT512), DWORD(-1));
    BASS_StreamFree(s);
    // Sine amplitude A centred on a bin reads A: |X[k]| × 2 / Σw.
    std::vector<double> w(512);
    double sw = 0;
    for (int n = 0; n < 512; ++n)
        sw += w[n] = 0.5 - 0.5 * std::cos(2 * M_PI * n / 512);
    for (int k : {DTMFRowBins[3], DTMFColBins[1], 10, 100}) {
        std::complex<double> x;
        for (int n = 0; n < 512; ++n)
            x += sig[n] * w[n] * std::polar(1.0, -2 * M_PI * k * n / 512);
        EXPECT_NEAR(m[k], std::abs(x) * 2 / sw, 1e-4) << k;
    }
}

// The line checker on a stereo push stream: which channel the key sounds on decides, by mode.
TEST(DTMFChecker, ChannelModes)
{
    BASS_Init(0, 48000, 0);
    BASS_SetDevice(0);
    struct
    {
        const char *Name;
        TDTMFChannelMode Mode;
        bool Left, Right;
        const char *Keys;
    } cases[] = {
        {"left, key on the left", TDTMFChannelMode::Left, true, false, "7"},
        {"right, key only on the left", TDTMFChannelMode::Right, true, false, ""},
        {"right, key only on the right", TDTMFChannelMode::Right, false, true, "7"},
        {"left+right, key on the right", TDTMFChannelMode::LeftPlusRight, false, true, "7"},
        {"left-right, key on both", TDTMFChannelMode::LeftMinusRight, true, true, ""},
        {"left-right, key only on the right", TDTMFChannelMode::LeftMinusRight, false, true, "7"},
    };
    for (const auto &c : cases) {
        std::vector<float> mono;
        AddKey(mono, '-', 100);
        AddKey(mono, '7', 200);
        AddKey(mono, '-', 600); // beyond the 4096 frames the worker waits for
        std::vector<float> stereo;
        for (float v : mono) {
            stereo.push_back(c.Left ? v : 0.0f);
            stereo.push_back(c.Right ? v : 0.0f);
        }
        const HSTREAM src =
            BASS_StreamCreate(DTMFSampleRate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
        ASSERT_NE(src, 0u);
        BASS_StreamPutData(src, stereo.data(), DWORD(stereo.size() * 4));
        TDTMFKeyList keys;
        std::atomic<uint32_t> tick{0};
        TDTMFChecker chk(src, QString(), nullptr, c.Mode, 0.05, 0, keys, [&] { return tick.load(); });
        QStringList reports;
        chk.OnReport = [&](const QString &t) { reports << t; };
        chk.Start();
        // The whole signal less the last 4096 frames is analysed, 512 at a time.
        const int blocks = int(mono.size() - 4096) / 512;
        ASSERT_TRUE(vctest::waitUntil([&] { return chk.Blocks() >= blocks; }, 10000)) << c.Name;
        chk.Stop();
        EXPECT_EQ(keys.Get(0, false), c.Keys) << c.Name;
        EXPECT_TRUE(reports.isEmpty()) << c.Name;
        BASS_StreamFree(src);
    }
}

TEST(DTMFChecker, MonoSourceWarnsAndGoneSourceIsReported)
{
    BASS_Init(0, 48000, 0);
    const HSTREAM src = BASS_StreamCreate(DTMFSampleRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
    TDTMFKeyList keys;
    TDTMFChecker chk(src, QString(), nullptr, TDTMFChannelMode::LeftPlusRight, 0.05, 0, keys, [] { return 0u; });
    QMutex lock;
    QStringList reports;
    chk.OnReport = [&](const QString &t) {
        QMutexLocker l(&lock);
        reports << t;
    };
    chk.Start();
    ASSERT_TRUE(vctest::waitUntil([&] { QMutexLocker l(&lock); return reports.size() == 1; }, 5000));
    BASS_StreamFree(src);
    ASSERT_TRUE(vctest::waitUntil([&] { return chk.Finished(); }, 5000));
    chk.Stop();
    EXPECT_EQ(reports, QStringList({"Warning: DTMF source is not stereo. Stereo processing settings are ignored. Using "
                                    "left channel only. ",
                                    "DTMF detector: the source cannot be read"}));
}
