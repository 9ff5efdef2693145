// Loudness, peak and tempo measurements on files made here, checked against published
// figures and against ffmpeg's and soundstretch's own readings; the normalisation queue on
// a real track database.
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "player/reports/tests/reports_testutil.h"
#include "player/reports/vc_loudness.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct TSegment
{
    double Dbfs; // sine amplitude; below -200: silence
    double Secs;
};

// A stereo 1 kHz sine at 48 kHz through the given levels, as EBU's loudness test cases are.
std::vector<float> SineSequence(const std::vector<TSegment> &ASegs, int ARate = 48000)
{
    std::vector<float> s;
    int64_t n = 0;
    for (const TSegment &g : ASegs) {
        const double a = g.Dbfs < -200 ? 0.0 : std::pow(10.0, g.Dbfs / 20.0);
        const int64_t frames = int64_t(std::llround(g.Secs * ARate));
        for (int64_t i = 0; i < frames; ++i, ++n) {
            const float v = float(a * std::sin(2 * Pi * 1000.0 * double(n) / ARate));
            s.push_back(v);
            s.push_back(v);
        }
    }
    return s;
}

class Measure : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Write(const QString &AName, const std::vector<float> &ASamples, int AChans = 2, int ARate = 48000)
    {
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, ASamples, AChans, ARate));
        return f;
    }
    void TearDown() override { vc::SetPreventClipping(false); }
};

TEST_F(Measure, EbuCasesGiveTheirPublishedLoudnessAsFfmpegDoes)
{
    struct TCase
    {
        const char *Name;
        std::vector<TSegment> Segs;
        double Expected;
    };
    const std::vector<TCase> cases = {
        {"case1", {{-23, 20}}, -23.0},
        {"case2", {{-33, 20}}, -33.0},
        {"case3", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
        {"case4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},
        {"case5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString f = Write(QString::fromLatin1(c.Name) + QStringLiteral(".wav"), SineSequence(c.Segs));
        double gain = 99;
        ASSERT_TRUE(vc::CalcNormalizeGain(f, 0.0, 0, gain, {}));
        EXPECT_NEAR(-gain, c.Expected, 0.1);
        const double ff = reportstest::FfmpegLoudness(f);
        ASSERT_FALSE(std::isnan(ff));
        EXPECT_NEAR(-gain, ff, 0.1);
        QFile::remove(f);
    }
}

TEST_F(Measure, ClippingGuardLimitsTheGainToThePeak)
{
    // A quiet sine with one loud sample: the loudness gain would clip it.
    std::vector<float> s = SineSequence({{-40, 10}});
    s[1000] = s[1001] = 0.5f;
    const QString f = Write(QStringLiteral("spike.wav"), s);
    double free = 0, guarded = 0;
    vc::SetPreventClipping(false);
    ASSERT_TRUE(vc::MeasureLoudnessGain(f, -10, free, {}));
    EXPECT_GT(free, 20.0);
    vc::SetPreventClipping(true);
    ASSERT_TRUE(vc::MeasureLoudnessGain(f, -10, guarded, {}));
    EXPECT_NEAR(guarded, -20.0 * std::log10(0.5), 1e-9);
}

TEST_F(Measure, PeakMode)
{
    const QString silent = Write(QStringLiteral("silent.wav"), std::vector<float>(96000, 0.0f));
    double gain = 5;
    EXPECT_TRUE(vc::CalcNormalizeGain(silent, -1, 1, gain, {}));
    EXPECT_EQ(gain, 0.0);

    std::vector<float> s = SineSequence({{-12, 2}});
    s[4242] = 0.25f;
    const QString tone = Write(QStringLiteral("tone.wav"), s);
    ASSERT_TRUE(vc::CalcNormalizeGain(tone, -1, 1, gain, {}));
    const float peak = *std::max_element(s.begin(), s.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_NEAR(gain, -1 - 20 * std::log10(double(std::fabs(peak))), 1e-6);

    gain = 3;
    EXPECT_FALSE(vc::CalcNormalizeGain(Dir.filePath(QStringLiteral("missing.wav")), -1, 0, gain, {}));
    EXPECT_EQ(gain, 3.0);
    EXPECT_FALSE(vc::CalcNormalizeGain(tone, -1, 2, gain, {}));
    EXPECT_EQ(gain, 3.0);
}

TEST_F(Measure, AnAbortedMeasurementIsNoResult)
{
    const QString f = Write(QStringLiteral("long.wav"), SineSequence({{-20, 10}}));
    for (int mode : {0, 1}) {
        int calls = 0;
        double gain = 7;
        EXPECT_FALSE(vc::CalcNormalizeGain(f, -23, mode, gain, [&] { return ++calls >= 2; })) << mode;
        EXPECT_EQ(gain, 7.0);
        EXPECT_EQ(calls, 2);
    }
    int tempo = 11;
    std::vector<float> clicks(22050 * 70, 0.0f);
    const QString c = Write(QStringLiteral("c.wav"), clicks, 1, 22050);
    EXPECT_FALSE(vc::DetectBPM(c, tempo, [] { return true; }));
    EXPECT_EQ(tempo, 11);
}

// Mono clicks at 22.05 kHz: a short 1 kHz burst on each beat.
std::vector<float> Clicks(const std::vector<std::pair<double, double>> &ABpmSecs)
{
    constexpr int rate = 22050;
    std::vector<float> s;
    for (const auto &[bpm, secs] : ABpmSecs) {
        const int64_t frames = int64_t(secs * rate);
        const double beat = 60.0 / bpm * rate;
        const size_t base = s.size();
        s.resize(base + size_t(frames), 0.0f);
        for (double t = 0; t < double(frames); t += beat)
            for (int i = 0; i < 600 && int64_t(t) + i < frames; ++i)
                s[base + size_t(int64_t(t) + i)] = float(0.8 * std::sin(2 * Pi * 1000.0 * i / rate) * (1.0 - i / 600.0));
    }
    return s;
}

int SoundstretchBpm(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("soundstretch"), {AFile, "-bpm"}, &out, 120000);
    const QRegularExpression re(QStringLiteral("Detected BPM rate ([0-9.]+)"));
    const auto m = re.match(QString::fromUtf8(out));
    return m.hasMatch() ? int(std::lround(m.captured(1).toDouble())) : -1;
}

TEST_F(Measure, TempoOfClickTracks)
{
    for (double bpm : {96.0, 120.0, 136.0}) {
        SCOPED_TRACE(bpm);
        const QString f = Write(QStringLiteral("click%1.wav").arg(bpm), Clicks({{bpm, 90}}), 1, 22050);
        int tempo = 0;
        ASSERT_TRUE(vc::DetectBPM(f, tempo, {}));
        EXPECT_NEAR(tempo, bpm, 1);
        if (vctest::haveProgram(QStringLiteral("soundstretch"))) {
            EXPECT_NEAR(tempo, SoundstretchBpm(f), 1);
        }
    }
    int tempo = 5;
    const QString shortOne = Write(QStringLiteral("short.wav"), Clicks({{120, 59}}), 1, 22050);
    EXPECT_FALSE(vc::DetectBPM(shortOne, tempo, {}));
    EXPECT_EQ(tempo, 5);
    // A long track is read from 0:30: the tempo it changes to there is the one found.
    const QString change = Write(QStringLiteral("change.wav"), Clicks({{90, 30}, {128, 270}}), 1, 22050);
    ASSERT_TRUE(vc::DetectBPM(change, tempo, {}));
    EXPECT_NEAR(tempo, 128, 1);
}

// ---- the queue ----

class Queue : public ::testing::Test
{
protected:
    QTemporaryDir Data;
    std::mutex Lock;
    std::condition_variable Done;
    QStringList Processed;
    std::unique_ptr<vc::TNormalizeQueue> Q;

    void SetUp() override
    {
        reportstest::EnsurePlayerSettings();
        SystemIni()->NormalizeType = 0;
        SystemIni()->NormalizePreventClipping = false;
        DoneAdditionalInfoStorage();
        TDatabaseParams p;
        p.DBPath = Data.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Data.path() + QLatin1Char('/');
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        Q = std::make_unique<vc::TNormalizeQueue>();
        Q->OnProcessed = [this](const QString &AFN, bool) {
            std::lock_guard l(Lock);
            Processed.append(QFileInfo(AFN).fileName());
            Done.notify_all();
        };
    }
    void TearDown() override
    {
        Q.reset();
        DoneAdditionalInfoStorage();
    }
    bool WaitProcessed(int ACount)
    {
        std::unique_lock l(Lock);
        return Done.wait_for(l, std::chrono::seconds(60), [&] { return Processed.size() >= ACount; });
    }
    QString Track(const QString &AName, double ASecs = 5, double ADbfs = -20)
    {
        const QString f = Data.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, SineSequence({{ADbfs, ASecs}}), 2, 48000));
        return f;
    }
    static double StoredLevel(const QString &AFN)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFN, e, rfAddInfoOnly, nullptr);
        return e.Level;
    }
};

TEST_F(Queue, NormalisesInOrderAndWakesForEachAddition)
{
    const QString a = Track(QStringLiteral("a.wav"), 5, -20);
    const QString b = Track(QStringLiteral("b.wav"), 5, -30);
    EXPECT_EQ(Q->GetQueueSize(), 0);
    Q->AddFile(a, -23, false, false);
    ASSERT_TRUE(WaitProcessed(1));
    EXPECT_NEAR(StoredLevel(a), -3.0, 0.1);
    // The worker sleeps now; another file wakes it.
    Q->AddFile(b, -23, false, false);
    ASSERT_TRUE(WaitProcessed(2));
    EXPECT_NEAR(StoredLevel(b), 7.0, 0.1);

    // Skip leaves a measured track alone; remove resets it.
    Q->AddFile(a, -10, true, false);
    Q->AddFile(b, -10, false, true);
    ASSERT_TRUE(WaitProcessed(4));
    EXPECT_NEAR(StoredLevel(a), -3.0, 0.1);
    EXPECT_EQ(StoredLevel(b), 0.0);
    EXPECT_EQ(Processed, (QStringList{"a.wav", "b.wav", "a.wav", "b.wav"}));
}

TEST_F(Queue, FolderAndClear)
{
    EXPECT_FALSE(Q->AddFolder(Data.filePath(QStringLiteral("nothere")), -23, false, false));
    EXPECT_EQ(Q->GetQueueSize(), 0);
    QDir(Data.path()).mkdir(QStringLiteral("f"));
    const QString first = Track(QStringLiteral("f/0first.wav"), 2);
    for (int i = 1; i <= 5; ++i)
        Track(QStringLiteral("f/%1.wav").arg(i), 1);
    vctest::writeFile(Data.filePath(QStringLiteral("f/notes.txt")), "not audio");
    QDir(Data.path()).mkpath(QStringLiteral("f/sub"));
    Track(QStringLiteral("f/sub/deep.wav"), 1);
    // The worker is held after its first file until the queue was looked at and cleared.
    std::mutex gate;
    std::unique_lock held(gate);
    auto report = Q->OnProcessed;
    Q->OnProcessed = [&](const QString &AFN, bool AStored) {
        report(AFN, AStored);
        std::lock_guard wait(gate);
    };
    ASSERT_TRUE(Q->AddFolder(Data.filePath(QStringLiteral("f")), -23, false, false));
    ASSERT_TRUE(WaitProcessed(1));
    EXPECT_EQ(Q->GetQueueSize(), 6); // five tracks and the text file, not the sub-folder
    EXPECT_TRUE(Q->ClearQueue());
    EXPECT_EQ(Q->GetQueueSize(), 0);
    held.unlock();
    EXPECT_NEAR(StoredLevel(first), -3.0, 0.1);
    Q->Stop(); // joins: nothing more was taken
    EXPECT_EQ(Processed, QStringList{"0first.wav"});
    // A stopped queue takes nothing.
    Q->AddFile(first, -23, false, true);
    EXPECT_EQ(Q->GetQueueSize(), 0);
}

} // namespace
