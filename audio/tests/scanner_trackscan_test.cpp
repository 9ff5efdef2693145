// The track scanner on generated tracks whose silences, fades and quiet parts are known
// to the sample, checked against the truth and against ffmpeg's silence detector.
#include "audio/scanner_trackscan.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// One stretch of a generated mono-or-stereo track: a sine whose peak moves linearly
// from AFrom to ATo over ASeconds (both 0 = silence).
struct TSection
{
    double Seconds;
    double From;
    double To;
    bool Noise = false; // white noise of that peak instead of the sine
};

std::vector<int16_t> Render(const std::vector<TSection> &ASections, int ARate, int AChans)
{
    std::vector<int16_t> out;
    int64_t pos = 0;
    uint32_t seed = 12345;
    for (const TSection &s : ASections) {
        const int64_t n = int64_t(std::llround(s.Seconds * ARate));
        for (int64_t i = 0; i < n; ++i, ++pos) {
            const double amp = s.From + (s.To - s.From) * double(i) / double(n);
            seed = seed * 1664525u + 1013904223u;
            const double x = s.Noise ? double(seed >> 8) / double(1 << 23) - 1.0 : std::sin(2 * M_PI * 440.0 * double(pos) / ARate);
            const double v = amp * x;
            for (int c = 0; c < AChans; ++c)
                out.push_back(int16_t(std::lround(std::clamp(v, -1.0, 32767.0 / 32768.0) * 32767.0)));
        }
    }
    return out;
}

bool WriteWav16(const QString &APath, const std::vector<int16_t> &AData, int ARate, int AChans)
{
    const QByteArray data(reinterpret_cast<const char *>(AData.data()), qsizetype(AData.size() * 2));
    return vctest::writeWavFile(APath, data, 1, AChans, ARate, 16);
}

// Sound ends / starts as ffmpeg's silence detector sees them at ADb.
struct TFfmpegSilence
{
    double LeadEnd = -1;   // end of the leading silence
    double TailStart = -1; // start of the trailing silence
};

TFfmpegSilence FfmpegSilence(const QString &AFile, double ADb)
{
    QByteArray out;
    vctest::runProgram("ffmpeg",
                       {"-hide_banner", "-nostdin", "-i", AFile, "-af",
                        QString("silencedetect=noise=%1dB:d=0.01").arg(ADb), "-f", "null", "-"},
                       &out);
    TFfmpegSilence r;
    const QString text = QString::fromUtf8(out);
    static const QRegularExpression start("silence_start: ([0-9.eE+-]+)");
    static const QRegularExpression end("silence_end: ([0-9.eE+-]+)");
    auto e = end.globalMatch(text);
    if (e.hasNext())
        r.LeadEnd = e.next().captured(1).toDouble();
    auto s = start.globalMatch(text);
    while (s.hasNext())
        r.TailStart = s.next().captured(1).toDouble();
    return r;
}

double Db(double AAmp) { return 20 * std::log10(AAmp); }

class TrackScanner : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Make(const QString &AName, const std::vector<TSection> &ASections, int ARate = 44100,
                 int AChans = 2)
    {
        const QString wav = Dir.filePath(AName + ".wav");
        EXPECT_TRUE(WriteWav16(wav, Render(ASections, ARate, AChans), ARate, AChans));
        return wav;
    }
    static TTrackScanner Default(double AMix = 0.1, double AMixStart = 0.1)
    {
        return TTrackScanner(TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd,
                             0, AMix, false, 0, AMixStart);
    }
};

// One analysis block in seconds at the file's rate and channels.
double BlockSec(int ARate, int AChans) { return double(TTrackScanner::BlockBytes) / 4 / AChans / ARate; }

struct TEdgeCase
{
    const char *Name;
    const char *Format; // "wav", "flac" or "mp3"
    int Rate;
    int Chans;
    double Lead, Body, Fade, Tail; // seconds
    double Peak;
};

class TrackScannerEdges : public TrackScanner, public ::testing::WithParamInterface<TEdgeCase>
{
};

TEST_P(TrackScannerEdges, FindsSilenceAndMixPointLikeFfmpeg)
{
    const TEdgeCase c = GetParam();
    const std::vector<TSection> secs{{c.Lead, 0, 0}, {c.Body, c.Peak, c.Peak}, {c.Fade, c.Peak, 0}, {c.Tail, 0, 0}};
    QString file = Make(c.Name, secs, c.Rate, c.Chans);
    if (QString(c.Format) != "wav") {
        const QString enc = Dir.filePath(QString(c.Name) + "." + c.Format);
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                                file, enc}),
                  0);
        file = enc;
    }
    const double total = c.Lead + c.Body + c.Fade + c.Tail;
    const double tStart = TTrackScanner::DefaultThresholdStart;
    const double tEnd = TTrackScanner::DefaultThresholdEnd;
    // Truth: sound starts after the lead (less the 25 ms back-off); the fade falls below
    // the end threshold at Fade × (1 - T/peak) into the fade.
    const double cueIn = c.Lead - 0.025;
    const double lastLoud = c.Lead + c.Body + c.Fade * (1 - tEnd / c.Peak);
    const double mixAt = c.Lead + c.Body + c.Fade * (1 - 0.1 / c.Peak);
    const double block = BlockSec(c.Rate, c.Chans);
    // Lossy coding shifts and smears edges; one period of the tone otherwise.
    const double tol = QString(c.Format) == "mp3" ? 0.08 : 0.005;

    TTrackScanner s = Default();
    const TTrackScanData d = s.Scan(file, stSilence | stMix);
    EXPECT_NEAR(d.length_sec, total, QString(c.Format) == "mp3" ? 0.1 : 1e-3);
    EXPECT_NEAR(d.start_sec, cueIn, tol);
    EXPECT_NEAR(d.length_sec - d.end_sec, lastLoud, tol);
    EXPECT_NEAR(double(d.DetectedMixPoint) / 1000, d.length_sec - mixAt, tol + 0.001);
    EXPECT_LE(std::fabs(d.start_sec - cueIn), block);
    EXPECT_GE(d.start_bytes, 0);
    EXPECT_GE(d.end_bytes, 0);
    EXPECT_EQ(d.length_bytes, int64_t(std::llround(d.length_sec * c.Rate)) * c.Chans * 4);

    // ffmpeg's detector at the same thresholds sees the same edges (it has no back-off).
    const TFfmpegSilence fs = FfmpegSilence(file, Db(tStart));
    ASSERT_GE(fs.LeadEnd, 0);
    EXPECT_NEAR(d.start_sec + 0.025, fs.LeadEnd, tol + 0.002);
    const TFfmpegSilence fe = FfmpegSilence(file, Db(tEnd));
    ASSERT_GE(fe.TailStart, 0);
    EXPECT_NEAR(d.length_sec - d.end_sec, fe.TailStart, tol + 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, TrackScannerEdges,
    ::testing::Values(TEdgeCase{"stereo44", "wav", 44100, 2, 1.7, 4.0, 3.0, 2.3, 0.8},
                      TEdgeCase{"mono48", "wav", 48000, 1, 0.35, 2.0, 1.5, 1.1, 0.5},
                      // edges far from block boundaries and more than a block of silence
                      TEdgeCase{"longedges", "wav", 44100, 2, 3.3, 1.0, 2.0, 4.1, 0.9},
                      TEdgeCase{"flac", "flac", 44100, 2, 1.2, 3.0, 2.0, 1.5, 0.7},
                      TEdgeCase{"mp3", "mp3", 44100, 2, 1.5, 3.0, 2.0, 1.5, 0.7}),
    [](const auto &i) { return std::string(i.param.Name); });

TEST_F(TrackScanner, LargeFilesAreScannedWithTheirExactLength)
{
    // over 2 MiB and no prescan asked for: the scanner still works from the
    // decoded length, whatever the file's headers claim
    const double lead = 1.0, body = 120.0, fade = 3.0, tail = 2.0, peak = 0.5;
    const QString wav = Make("noise", {{lead, 0, 0}, {body, peak, peak, true}, {fade, peak, 0, true}, {tail, 0, 0}});
    auto encode = [&](const QString &AName, const QStringList &ACodec) {
        const QString f = Dir.filePath(AName);
        QStringList a{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", wav};
        EXPECT_EQ(vctest::runProgram("ffmpeg", a + ACodec + QStringList{f}, nullptr, 120000), 0) << AName.toStdString();
        return f;
    };
    auto cut = [](const QString &F) { QFile(F).resize(QFile(F).size() * 6 / 10); };
    auto junk = [](const QString &F) {
        QFile f(F);
        f.open(QIODevice::Append);
        QByteArray b(65536, 0);
        uint32_t x = 99;
        for (char &c : b)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        f.write(b);
    };
    struct TCase
    {
        const char *Name;
        QStringList Codec;
        std::function<void(const QString &)> After;
        bool Cut;
    };
    const QList<TCase> cases{
        {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, {}, false},
        {"vbrnoheader.mp3", {"-c:a", "libmp3lame", "-q:a", "0", "-write_xing", "0"}, {}, false},
        {"vbrheader.mp3", {"-c:a", "libmp3lame", "-q:a", "0"}, {}, false},
        {"cbrcut.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"}, cut, true},
        {"vbrcut.mp3", {"-c:a", "libmp3lame", "-q:a", "0"}, cut, true},
        {"vbrjunk.mp3", {"-c:a", "libmp3lame", "-q:a", "0"}, junk, false},
        {"cbrjunknoheader.mp3", {"-c:a", "libmp3lame", "-b:a", "320k", "-write_xing", "0"}, junk, false},
        {"a.flac", {"-c:a", "flac"}, {}, false},
        {"a.opus", {"-c:a", "libopus", "-b:a", "256k"}, {}, false},
    };
    const double block = BlockSec(44100, 2);
    const double tEnd = TTrackScanner::DefaultThresholdEnd;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString f = encode(QString::fromLatin1(c.Name), c.Codec);
        ASSERT_GT(QFileInfo(f).size(), 2097152);
        // the truth: ffmpeg's whole decode for the length (of the file before
        // junk was appended: what follows the last frame is no sound), the
        // generated layout for the rest
        const int rate = QString(c.Name).endsWith(".opus") ? 48000 : 44100;
        auto decodedSec = [&] {
            QByteArray pcm;
            EXPECT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", f, "-f", "f32le", "-"}, &pcm, 120000), 0);
            return double(pcm.size() / 8) / rate;
        };
        double decoded = c.Cut ? 0 : decodedSec();
        if (c.After) {
            c.After(f);
        }
        if (c.Cut) {
            decoded = decodedSec();
        } else {
            EXPECT_NEAR(decoded, lead + body + fade + tail, 0.1);
        }
        TTrackScanner s = Default(0.1);
        const TTrackScanData d = s.Scan(f, stSilence | stMix);
        EXPECT_NEAR(d.length_sec, decoded, 1.0 / rate);
        EXPECT_NEAR(d.start_sec, lead, block);
        const double endSilence = c.Cut ? 0 : tail + fade * tEnd / peak;
        EXPECT_NEAR(d.end_sec, endSilence, block);
        const double mixFromEnd = c.Cut ? 0 : tail + fade * 0.1 / peak;
        EXPECT_NEAR(double(d.DetectedMixPoint) / 1000, mixFromEnd, block);
    }
}

// The end silence and the mix point are the last samples above their thresholds in a
// straight decode of the whole file, to the sample: whatever part of the end the scan
// decodes first, after whatever seek, it finds the same samples. Tracks sound to their
// last sample, stop within the last piece read, or stop more than a block before the end.
TEST_F(TrackScanner, EndPointsAreTheLastLoudSamplesOfAStraightDecode)
{
    const double block = BlockSec(44100, 2);
    const std::vector<std::pair<const char *, std::vector<TSection>>> layouts{
        {"toend", {{0.3, 0, 0}, {4.0, 0.5, 0.5}, {0.5, 0.5, 0.02}}},
        {"shorttail", {{0.3, 0, 0}, {4.0, 0.5, 0.5}, {0.4, 0.5, 0.05}, {0.08, 0, 0}}},
        {"blocktail", {{0.3, 0, 0}, {4.0, 0.5, 0.5}, {0.4, 0.5, 0.05}, {block * 0.6, 0, 0}}},
        {"longtail", {{0.3, 0, 0}, {4.0, 0.5, 0.5}, {0.4, 0.5, 0.05}, {block * 1.7, 0, 0}}},
    };
    const std::vector<std::pair<const char *, QStringList>> formats{
        {"wav", {}},
        {"flac", {"-c:a", "flac"}},
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    };
    const double mixThreshold = 0.1;
    for (const auto &[name, secs] : layouts)
        for (const auto &[ext, codec] : formats) {
            SCOPED_TRACE(std::string(name) + "." + ext);
            QString f = Make(QString::fromLatin1(name), secs);
            if (!codec.isEmpty()) {
                const QString enc = Dir.filePath(QString::fromLatin1(name) + "." + ext);
                ASSERT_EQ(vctest::runProgram("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin",
                                                                    "-y", "-i", f} + codec + QStringList{enc}),
                          0);
                f = enc;
            }
            const DWORD ch = BASS_StreamCreateFile(FALSE, f.utf16(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
            ASSERT_NE(ch, 0u);
            std::vector<float> all, buf(65536);
            for (DWORD got; (got = BASS_ChannelGetData(ch, buf.data(), DWORD(buf.size() * 4))) != DWORD(-1) && got > 0;)
                all.insert(all.end(), buf.begin(), buf.begin() + got / 4);
            BASS_StreamFree(ch);
            auto lastAbove = [&all](size_t AEnd, double AThreshold) {
                size_t k = AEnd;
                while (k > 0 && std::fabs(all[k - 1]) <= float(AThreshold))
                    --k;
                return int64_t(k) * 4;
            };
            const int64_t len = int64_t(all.size()) * 4;
            const int64_t lastLoud = lastAbove(all.size(), TTrackScanner::DefaultThresholdEnd);
            const int64_t lastMix = lastAbove(size_t(lastLoud / 4), mixThreshold);
            TTrackScanner s = Default(mixThreshold);
            const TTrackScanData d = s.Scan(f, stSilence | stMix);
            ASSERT_EQ(d.length_bytes, len);
            EXPECT_EQ(d.end_bytes, len - lastLoud);
            const double mixSec = double(len - lastMix) / 4 / 2 / 44100;
            EXPECT_EQ(d.DetectedMixPoint, int64_t(std::trunc(mixSec * 1000.0)));
        }
}

TEST_F(TrackScanner, SilentThroughoutPutsCueInAtTheEnd)
{
    const QString f = Make("silent", {{3.0, 0, 0}});
    TTrackScanner s = Default();
    const TTrackScanData d = s.Scan(f, stSilence);
    EXPECT_NEAR(d.start_sec, 3.0 - 0.025, 1.0 / 44100); // 25 ms is not a whole frame
    EXPECT_NEAR(d.end_sec, 0.025, 1.0 / 44100);
    EXPECT_EQ(d.start_bytes + d.end_bytes, d.length_bytes);
}

TEST_F(TrackScanner, SoundAtTheFirstSampleGivesCueInZero)
{
    // a square wave is loud at sample 0
    const QString f = Dir.filePath("square.wav");
    std::vector<int16_t> v(44100 * 2, 16000);
    ASSERT_TRUE(WriteWav16(f, v, 44100, 2));
    TTrackScanner s = Default();
    const TTrackScanData d = s.Scan(f, stSilence);
    EXPECT_EQ(d.start_bytes, 0);
    EXPECT_EQ(d.start_sec, 0);
    EXPECT_EQ(d.end_bytes, 0);
}

TEST_F(TrackScanner, GivenCuePointsAreKept)
{
    // 200 s at a low rate keeps the file small
    const QString f = Make("long", {{1, 0, 0}, {198, 0.5, 0.5}, {1, 0, 0}}, 8000, 1);
    TTrackScanner s = Default();
    s.FStartSec = 2.5;
    s.FEndSec = 180;
    const TTrackScanData d = s.Scan(f, stSilence);
    EXPECT_EQ(d.start_sec, 2.5);
    EXPECT_EQ(d.start_bytes, -1);
    EXPECT_NEAR(d.end_sec, 20, 1e-9);
    EXPECT_EQ(d.end_bytes, -1);
    EXPECT_EQ(d.PrescannedLength, -1); // over 2 MiB and not asked for

    TTrackScanData r;
    r.end_bytes = 77;
    r.SetEndSec(4.5f);
    EXPECT_EQ(r.end_sec, 4.5);
    EXPECT_EQ(r.end_bytes, -1);
}

TEST_F(TrackScanner, SmallFilesAreOpenedWithExactLength)
{
    const QString f = Make("short", {{0.5, 0, 0}, {1, 0.5, 0.5}});
    TTrackScanner s = Default();
    const TTrackScanData d = s.Scan(f, stSilence);
    EXPECT_EQ(d.PrescannedLength, d.length_bytes);
    EXPECT_EQ(d.length_bytes, 66150LL * 2 * 4);
}

TEST_F(TrackScanner, GainIsLimitedAtCreationButNotLater)
{
    TTrackScanner s(0.01, 0.01, 40, 0.1, false, 20, 0.1);
    EXPECT_NEAR(s.Amp(), 316.2278, 1e-3);
    s.ApplyLevelDb(6);
    EXPECT_NEAR(s.Amp(), 316.2278 * std::pow(10, 0.3), 1e-2);
    TTrackScanner q(0.01, 0.01, -70, 0.1, false, 0, 0.1);
    EXPECT_NEAR(q.Amp(), std::pow(10, -2.5), 1e-9);
}

TEST_F(TrackScanner, GainDecidesWhatIsSilent)
{
    // a -40 dB lead-in counts as sound at +10 dB but as silence without gain
    const QString f = Make("quietlead", {{1.0, 0.01, 0.01}, {1.0, 0.5, 0.5}});
    TTrackScanner plain = Default();
    EXPECT_NEAR(plain.Scan(f, stSilence).start_sec, 1.0 - 0.025, 0.005);
    TTrackScanner boosted(TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd, 4, 0.1,
                          false, 6, 0.1);
    EXPECT_LT(boosted.Scan(f, stSilence).start_sec, 0.01);
}

TEST_F(TrackScanner, MixPointIsLimitedToTheLastMinute)
{
    // loud, then 70 s just above the end threshold but below the mix threshold, 2 s silence
    const QString f = Make("latemix", {{1, 0.8, 0.8}, {70, 0.02, 0.02}, {2, 0, 0}}, 8000, 1);
    TTrackScanner s = Default(0.1);
    const TTrackScanData d = s.Scan(f, stSilence | stMix);
    EXPECT_NEAR(d.end_sec, 2.0, 0.002);
    EXPECT_EQ(d.DetectedMixPoint, 62000);
}

TEST_F(TrackScanner, ATrackQuietFromItsStartHasNoMixPoint)
{
    // A whole 20 s song below the mix threshold (-18 dBFS against -14 dB): mixing at the
    // window's start would start the next item at once and skip this one.
    const QString f = Make("quietsong", {{20, 0.125, 0.125}}, 8000, 1);
    TTrackScanner s = Default(0.2);
    EXPECT_EQ(s.Scan(f, stSilence | stMix).DetectedMixPoint, -1);
    // The same level after a loud part still mixes where the loud part ends.
    const QString g = Make("quietend", {{5, 0.8, 0.8}, {15, 0.125, 0.125}}, 8000, 1);
    TTrackScanner t = Default(0.2);
    EXPECT_NEAR(double(t.Scan(g, stSilence | stMix).DetectedMixPoint), 15000, 2);
}

TEST_F(TrackScanner, SoundAfterAGivenCueOutNeverCountsForTheMixPoint)
{
    // At 8 kHz mono one read block is about 8 s: the whole track. Loud to 2 s, quiet to
    // 4 s (the given cue-out), loud again after it.
    const QString f = Make("cueout", {{2, 0.8, 0.8}, {2, 0.02, 0.02}, {2, 0.8, 0.8}}, 8000, 1);
    TTrackScanner s = Default(0.1);
    s.FEndSec = 4;
    const TTrackScanData d = s.Scan(f, stMix);
    EXPECT_NEAR(double(d.DetectedMixPoint), 4000, 2) << "the last loud sound before the cue-out ends at 2 s";
}

TEST_F(TrackScanner, MixStartCountsTheQuietIntro)
{
    struct TCase
    {
        const char *Name;
        std::vector<TSection> Secs;
        int64_t Expected;
        int64_t Tol;
    };
    const std::vector<TCase> cases{
        {"loudstart", {{2, 0.5, 0.5}}, 0, 0},
        {"intro", {{12.25, 0.05, 0.05}, {2, 0.5, 0.5}}, 12250, 2},
        {"longintro", {{70, 0.05, 0.05}, {2, 0.5, 0.5}}, 60000, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString f = Make(c.Name, c.Secs, 8000, 1);
        TTrackScanner s = Default(0.1, 0.1);
        const TTrackScanData d = s.Scan(f, stMixStart);
        EXPECT_NEAR(double(d.DetectedMixStartPoint), double(c.Expected), double(c.Tol));
        EXPECT_EQ(d.DetectedMixPoint, -1); // not asked for
        EXPECT_EQ(d.start_sec, 0);
    }
}

TEST_F(TrackScanner, IntroAfterTheStartScanIsCountedFromTheEndOfItsBlock)
{
    // Sound from the first sample: the start scan needs only the start of its first
    // block, yet the intro count that reads on from there starts after the whole
    // block, as it always has.
    const QString f = Make("soundfirst", {{0.1, 0.5, 0.5}, {2.9, 0.05, 0.05}, {2, 0.5, 0.5}});
    TTrackScanner s = Default(0.1, 0.1);
    s.FEndSec = 4; // no end scan, so nothing moves the stream in between
    const TTrackScanData d = s.Scan(f, stSilence | stMixStart);
    EXPECT_LT(d.start_sec, 0.001);
    EXPECT_NEAR(double(d.DetectedMixStartPoint), (3.0 - BlockSec(44100, 2)) * 1000, 2);
}

TEST_F(TrackScanner, MissingOrBrokenFileGivesTheClearedResult)
{
    const QString broken = Dir.filePath("broken.mp3");
    ASSERT_TRUE(vctest::writeFile(broken, "this is not audio"));
    for (const QString &f : {Dir.filePath("nothere.wav"), broken, Dir.path()}) {
        SCOPED_TRACE(f.toStdString());
        TTrackScanner s = Default();
        s.FEndSec = 10;
        const TTrackScanData d = s.Scan(f, stSilence | stMix | stMixStart);
        EXPECT_EQ(d.length_bytes, 0);
        EXPECT_EQ(d.start_sec, 0);
        EXPECT_EQ(d.end_sec, -10); // the given cue-out against a length of 0
        EXPECT_EQ(d.PrescannedLength, -1);
        EXPECT_EQ(d.DetectedMixPoint, -1);
    }
}

TEST_F(TrackScanner, CallersChannelIsScannedAndKept)
{
    const QString f = Make("chan", {{0.8, 0, 0}, {2, 0.5, 0.5}, {0.6, 0, 0}});
    const DWORD ch = BASS_StreamCreateFile(FALSE, f.utf16(), 0, 0,
                                           BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    ASSERT_NE(ch, 0u);
    {
        TTrackScanner s = Default();
        s.SetChannel(ch);
        const TTrackScanData d = s.Scan(QString(), stSilence);
        EXPECT_NEAR(d.start_sec, 0.8 - 0.025, 0.003);
        EXPECT_NEAR(d.end_sec, 0.6, 0.003);
    }
    BASS_CHANNELINFO info{};
    EXPECT_TRUE(BASS_ChannelGetInfo(ch, &info)); // still alive after the scanner went
    EXPECT_TRUE(BASS_StreamFree(ch));
}

} // namespace
