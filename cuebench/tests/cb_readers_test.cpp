// The waveform readers on WAV and FLAC files made here: clicks of known level at known
// samples land as the peaks this test computes from the samples it wrote; silence, tiny
// files, and reads that are replaced or closed before they end.
#include "audio/waveform_peaks.h"
#include "cuebench/cb_readers.h"
#include "testsupport/msgsink.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

using vc::cuebench::TTrackReaders;

constexpr int kRate = 44100;
constexpr int kChans = 2;

// One non-silent sample for MakeSamples to place; Frame counts stereo frames, not single samples.
struct TClick
{
    int64_t Frame;
    int Chan;
    int16_t Value;
};

// Channels are interleaved, so {1000, 1, -16384} sets element 1000 * 2 + 1 = 2001. Nothing checks
// the range: each Frame must lie below AFrames. Of two clicks on the same sample, the later one
// wins.
std::vector<int16_t> MakeSamples(int64_t AFrames, const std::vector<TClick> &AClicks)
{
    std::vector<int16_t> s(size_t(AFrames * kChans), 0);
    for (const TClick &c : AClicks)
        s[size_t(c.Frame * kChans + c.Chan)] = c.Value;
    return s;
}

bool WriteWav(const QString &APath, const std::vector<int16_t> &ASamples)
{
    QByteArray data(int(ASamples.size() * 2), '\0');
    std::memcpy(data.data(), ASamples.data(), size_t(data.size()));
    return vctest::writeWavFile(APath, data, 1, kChans, kRate, 16);
}

// The peaks of one part as the readers must give them, from the samples themselves.
TFileData ExpectedPart(const std::vector<int16_t> &ASamples, double ARS, double ARE)
{
    const int64_t length = int64_t(ASamples.size()) * 4; // float stream bytes
    // One peak covers 8 samples, which is 4 stereo frames, and one more is added after rounding.
    // For 132423 frames there are 264846 samples; a quarter gives 264846 * 0.25 / 8 = 8276.4, so
    // 8276 + 1 = 8277 peaks. The count depends on the width of the share alone, so all quarters of
    // a file have the same size.
    const int64_t count = int64_t(std::nearbyint(double(length) / 4 * (ARE - ARS) / 8)) + 1;
    // A part begins on a whole frame of 8 bytes. With the same 264846 samples, part 1 starts at
    // byte 264846, which is cut to 264840, sample 66210. Part 0's last group is samples 66208 to
    // 66215, so neighbouring parts can overlap by a few samples.
    const int64_t start = int64_t(std::nearbyint(double(length) * ARS)) / (kChans * 4) * (kChans * 4);
    const int64_t f0 = start / 4;
    TFileData d(size_t(count), 0);
    for (int64_t p = 0; p < count; ++p) {
        if (f0 + 8 * p + 8 > int64_t(ASamples.size()))
            break; // an incomplete group at the end of the stream gives no peak
        float m = 0;
        for (int64_t k = 0; k < 8; ++k)
            m = std::max(m, std::fabs(float(ASamples[size_t(f0 + 8 * p + k)]) / 32768.0f));
        // Full scale becomes 16384: a sample of -32768 gives 1.0 and 16384, one of 8192 gives 0.25
        // and 4096. The sign is lost in fabs.
        d[size_t(p)] = int16_t(std::trunc(double(m) * 16384));
    }
    return d;
}

struct TDoneSink : vctest::TMessageSink
{
    TDoneSink() : TMessageSink(vc::cuebench::WM_READERS_DONE) {}
};

class WaveformReaders : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const char *AName) const { return FDir.filePath(QString::fromLatin1(AName)); }
    QString Flac(const QString &AWav) const
    {
        const QString out = QString(AWav).replace(QStringLiteral(".wav"), QStringLiteral(".flac"));
        // FLAC is lossless, so the peaks expected of the WAV hold for this copy without any
        // tolerance.
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", AWav, out}), 0);
        return out;
    }
};

TEST_F(WaveformReaders, ClicksLandWhereTheSamplesPutThemInEveryPartAndFormat)
{
    const int64_t frames = 3 * kRate + 123; // quarters not on whole groups
    const int64_t q = frames / 4;
    // The clicks sit around the seams between parts. Frame q - 1 is in part 0's last group, frame
    // q is where part 1 begins, and frame q + 3 is still in part 1's first group. The one in the
    // last frame falls in the incomplete group 264842 to 264845 and so must leave no peak.
    const std::vector<TClick> clicks = {
        {5, 0, 8192},           {1000, 1, -16384},      {q - 1, 0, 24576},      {q, 1, 12000},
        {q + 3, 0, -32768},     {2 * q + 17, 1, 4096},  {3 * q - 2, 0, 30000},  {frames - 1, 1, -20000},
    };
    const std::vector<int16_t> samples = MakeSamples(frames, clicks);
    const QString wav = Path("clicks.wav");
    ASSERT_TRUE(WriteWav(wav, samples));
    const QString flac = Flac(wav);
    for (const QString &file : {wav, flac}) {
        float maxAll = 0;
        std::vector<vc::TPeakPart> parts;
        for (int i = 0; i < 4; ++i) {
            const double rs = i / 4.0, re = (i + 1) / 4.0;
            vc::TPeakProgress progress;
            vc::TPeakPart part = vc::ReadPeakPart(file, rs, re, {}, &progress);
            const TFileData want = ExpectedPart(samples, rs, re);
            ASSERT_EQ(part.FileData.size(), want.size()) << file.toStdString() << " part " << i;
            EXPECT_EQ(part.FileData, want) << file.toStdString() << " part " << i;
            // Len is the length of the whole stream, not of the quarter that was read.
            EXPECT_EQ(part.Len, int64_t(samples.size()) * 4);
            EXPECT_EQ(part.BytesInSecond, kRate * kChans * 4);
            EXPECT_GT(progress.Done.load(), 0);
            maxAll = std::max(maxAll, part.MaxFileData);
            parts.push_back(std::move(part));
        }
        EXPECT_FLOAT_EQ(maxAll, 1.0f); // the -32768 click
        // The pointers are taken once parts is full; a push_back after that could move the
        // elements and leave them dangling.
        std::vector<const vc::TPeakPart *> ptrs;
        for (const auto &p : parts)
            ptrs.push_back(&p);
        const vc::TJoinedPeaks j = vc::JoinPeakParts(ptrs);
        ASSERT_TRUE(j.Ready);
        EXPECT_EQ(j.FileData.size(), parts[0].FileData.size() * 4);
    }
}

TEST_F(WaveformReaders, FourThreadsJoinTheSamePeaksAndSilenceGivesZeros)
{
    struct Case { const char *name; int64_t frames; std::vector<TClick> clicks; float max; };
    // The maximum is not derived from the peaks: silence is expected to report 1.0, and tiny.wav
    // 0.5 although its 6 samples fill no group and its peaks are all 0.
    const std::vector<Case> cases = {
        {"silence.wav", 2 * kRate, {}, 1.0f},
        {"one.wav", 2 * kRate + 7, {{kRate, 0, 16384}}, 0.5f},
        {"tiny.wav", 3, {{1, 1, 16384}}, 0.5f}, // under 32 bytes per part
    };
    TDoneSink sink;
    TTrackReaders readers(sink.Wnd);
    for (const Case &c : cases) {
        const std::vector<int16_t> samples = MakeSamples(c.frames, c.clicks);
        const QString wav = Path(c.name);
        ASSERT_TRUE(WriteWav(wav, samples));
        const uint64_t gen = readers.Start(wav);
        ASSERT_TRUE(sink.WaitFor(gen)) << c.name;
        vc::TJoinedPeaks j;
        ASSERT_TRUE(readers.Join(gen, j)) << c.name;
        // A result can be fetched once. The checks below still read j, so the refused second Join
        // must leave it as it was.
        EXPECT_FALSE(readers.Join(gen, j)) << "joined twice";
        ASSERT_TRUE(j.Ready) << c.name;
        EXPECT_FLOAT_EQ(j.MaxFileData, c.max) << c.name;
        EXPECT_EQ(j.FileLen, int64_t(samples.size()) * 4);
        const TFileData first = ExpectedPart(samples, 0, 0.25);
        ASSERT_EQ(j.FileData.size(), first.size() * 4) << c.name;
        TFileData want;
        for (int i = 0; i < 4; ++i) {
            TFileData p = ExpectedPart(samples, i / 4.0, (i + 1) / 4.0);
            p.resize(first.size(), 0);
            want.insert(want.end(), p.begin(), p.end());
        }
        EXPECT_EQ(j.FileData, want) << c.name;
        if (c.clicks.empty()) {
            EXPECT_TRUE(std::all_of(j.FileData.begin(), j.FileData.end(), [](int16_t v) { return v == 0; }));
        }
    }
}

TEST_F(WaveformReaders, AFileThatCannotBeDecodedCompletesWithoutData)
{
    const QString bad = Path("bad.wav");
    ASSERT_TRUE(vctest::writeFile(bad, QByteArray("not audio at all")));
    TDoneSink sink;
    TTrackReaders readers(sink.Wnd);
    const uint64_t gen = readers.Start(bad);
    ASSERT_TRUE(sink.WaitFor(gen));
    vc::TJoinedPeaks j;
    // A failed decode still posts its completion and can be joined; Ready alone tells that there
    // are no peaks.
    ASSERT_TRUE(readers.Join(gen, j));
    EXPECT_FALSE(j.Ready);
}

TEST_F(WaveformReaders, AReplacedOrClosedReadNeverReports)
{
    const QString longFile = Path("long.flac");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=600", "-af", "volume=4", "-ac", "2",
                                  longFile}),
              0);
    const QString shortFile = Path("short.wav");
    ASSERT_TRUE(WriteWav(shortFile, MakeSamples(kRate, {{100, 0, 8192}})));
    TDoneSink sink;
    {
        TTrackReaders readers(sink.Wnd);
        const uint64_t old = readers.Start(longFile);
        const uint64_t now = readers.Start(shortFile); // the next track before the first was read
        ASSERT_NE(old, now);
        ASSERT_TRUE(sink.WaitFor(now));
        vc::TJoinedPeaks j;
        EXPECT_FALSE(readers.Join(old, j));
        ASSERT_TRUE(readers.Join(now, j));
        EXPECT_FLOAT_EQ(j.MaxFileData, 0.25f);
        EXPECT_EQ(j.FileLen, int64_t(kRate) * kChans * 4);

        // Leaving the scope destroys readers in the middle of this read, while sink outlives it
        // and would record a late message.
        readers.Start(longFile); // closing while this one reads
    }
    // every reader has ended: whatever they posted is queued now
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Generations count up from 1 in a new TTrackReaders: the replaced read is 1, the short file 2
    // and the closed read 3, so 2 is the one number that may appear.
    for (const uint64_t g : sink.Gens)
        EXPECT_EQ(g, 2u) << "a stopped read reported";
}

} // namespace
