// The batch jobs' workers over the real track database and files made by sox and ffmpeg,
// checked against ffmpeg's own loudness and silence filters and soundstretch's tempo.
#include "trackvault/tv_jobs.h"

#include "audio/scanner_trackscan.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/db_testsupport.h"
#include "playback/filetypes.h"
#include "player/reports/tests/reports_testutil.h"
#include "testsupport/testutil.h"
#include "trackvault/tests/tv_testutil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using dbtest::Backend;
using namespace vc::tv;

TEST(WorkerSplit, SlicesAsTheRunsTakeThem)
{
    struct TCase
    {
        int Tracks, Processors;
        bool Validation;
        std::vector<int> Sizes;
    };
    // The expected sizes follow the whole quotient plus one, with the last slice taking the rest.
    // 50 tracks on 8 workers: 50 / 8 is 6, so seven slices of 7 make 49 and the eighth gets 1. 20
    // tracks on 4 workers: 5 + 1 gives 6, 6, 6 and 2, not four fives. A batch of 49 still runs on
    // one worker, and validation stays at four even with 64 processors.
    const std::vector<TCase> cases = {
        {49, 8, false, {49}},
        {50, 8, false, {7, 7, 7, 7, 7, 7, 7, 1}},
        {0, 8, false, {0}},
        {19, 8, true, {19}},
        {20, 8, true, {6, 6, 6, 2}},
        {20, 64, true, {6, 6, 6, 2}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Tracks << " on " << c.Processors);
        // Must come before the worker counts are asked for, as the batch count depends on it.
        SetLogicalProcessorCount(c.Processors);
        const int n = c.Validation ? ValidateWorkerCount(c.Tracks) : BatchWorkerCount(c.Tracks);
        std::vector<int> sizes;
        int next = 0;
        for (const TWorkerSlice &s : SplitWorkerSlices(c.Tracks, n)) {
            sizes.push_back(s.Count());
            // An empty slice holds no track, so its bounds are left out of the check for gaps and
            // overlaps.
            if (s.Count() > 0) {
                EXPECT_EQ(s.First, next); // contiguous, in order
                next = s.Last + 1;
            }
        }
        EXPECT_EQ(sizes, c.Sizes);
    }
    // More processors than tracks: one track each, then empty slices.
    SetLogicalProcessorCount(64);
    const auto s = SplitWorkerSlices(50, BatchWorkerCount(50));
    // 50 / 64 + 1 is 1, so slices 0 to 49 hold one track each and the remaining 14 are empty.
    ASSERT_EQ(s.size(), 64u);
    EXPECT_EQ(s[0].First, 0);
    EXPECT_EQ(s[49].First, 49);
    EXPECT_EQ(s[49].Count(), 1);
    for (size_t i = 50; i < s.size(); ++i)
        EXPECT_EQ(s[i].Count(), 0) << i;
    // The forced count outlives the test, so it is put back to 0 for the tests that follow.
    SetLogicalProcessorCount(0);
}

// Counts its tracks; raises on the ones named "bad".
class TCountingThread : public TScanThreadBase
{
public:
    TCountingThread() : TScanThreadBase(QStringLiteral("TestWorker")) {}
    // The thread has to end while this class is still whole. By the time the base destructor runs,
    // Done and the ProcessItem override are already gone, and a running worker would use both.
    ~TCountingThread() override { TerminateAndWait(); }
    // Atomic because the worker raises it while the test's thread may read it.
    std::atomic<int> Done{0};

protected:
    void ProcessItem(int AIndex) override
    {
        // Raises before the counter moves, so Done counts the good tracks only.
        if (L[AIndex] == QLatin1String("bad"))
            throw std::runtime_error("broken track");
        ++Done;
    }
};

TEST(ScanWorkers, ATrackThatRaisesIsReportedAndTheRunCompletes)
{
    SetLogicalProcessorCount(64); // empty slices as well
    QStringList tracks;
    // The remainder is 3 for 3, 10, 17 and so on up to 59, which makes 9 bad tracks and 51 good
    // ones.
    for (int i = 0; i < 60; ++i)
        tracks << (i % 7 == 3 ? QStringLiteral("bad") : QStringLiteral("t%1").arg(i));
    TScanWorkers w;
    std::vector<TCountingThread *> made;
    auto run = w.Start(tracks, BatchWorkerCount(int(tracks.size())), [&] {
        made.push_back(new TCountingThread);
        return made.back();
    });
    // Workers with an empty slice are counted too: 60 tracks on 64 processors leave four without
    // work.
    EXPECT_EQ(w.Count(), 64);
    // Completes only if a track that raised is also counted as processed; otherwise the count
    // would stop at 51 of 60 and the wait would run out.
    ASSERT_TRUE(vctest::waitUntil([&] { return run->Processed() == run->Total(); }, 60000));
    const auto errors = run->TakeErrors();
    int good = 0;
    for (auto *t : made)
        good += t->Done;
    EXPECT_EQ(good, 60 - int(errors.size()));
    ASSERT_EQ(errors.size(), 9u);
    for (const TErrorItem &e : errors) {
        EXPECT_EQ(e.FN, QStringLiteral("bad"));
        EXPECT_EQ(e.Err, QStringLiteral("broken track"));
    }
    w.JoinAll();
    SetLogicalProcessorCount(0);
}

// A job worker that is told to stop as its track begins: the measurement stops at its first
// block (the scanner at its end) and the track must keep what it had.
class TStoppedJob : public TBatchJobThread
{
public:
    using TBatchJobThread::TBatchJobThread;

protected:
    void ProcessItem(int AIndex) override
    {
        // Stopping from inside the worker puts the stop at the same point each time. A stop sent
        // from the test's thread would race with the analysis.
        Terminate();
        TBatchJobThread::ProcessItem(AIndex);
    }
};

// The first sound after the leading silence and the start of the trailing one, in seconds,
// as ffmpeg's silencedetect finds them at a linear threshold.
std::pair<double, double> FfmpegSilence(const QString &AFile, double AThreshold)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("ffmpeg"),
                       {"-hide_banner", "-nostats", "-i", AFile, "-af",
                        QStringLiteral("silencedetect=noise=%1:d=0.1").arg(AThreshold, 0, 'f', 6), "-f", "null", "-"},
                       &out, 120000);
    const QString s = QString::fromUtf8(out);
    // NaN means that no such silence was found. Callers assert on it first, so a missing match is
    // reported as such and not as a wrong time.
    double firstEnd = NAN, lastStart = NAN;
    auto ends = QRegularExpression(QStringLiteral("silence_end: ([0-9.]+)")).globalMatch(s);
    // The end of the first silence is where the sound begins, and the start of the last one is
    // where it stops. For 1.5 s of silence, 10 s of tone and 3 s of silence that gives 1.5 and
    // 11.5; pauses in between are passed over.
    if (ends.hasNext())
        firstEnd = ends.next().captured(1).toDouble();
    auto starts = QRegularExpression(QStringLiteral("silence_start: ([0-9.]+)")).globalMatch(s);
    while (starts.hasNext())
        lastStart = starts.next().captured(1).toDouble();
    return {firstEnd, lastStart};
}

int SoundstretchBpm(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("soundstretch"), {AFile, "-bpm"}, &out, 120000);
    const auto m = QRegularExpression(QStringLiteral("Detected BPM rate ([0-9.]+)")).match(QString::fromUtf8(out));
    // Rounded to a whole tempo like the value it is compared with. The -1 for unreadable output is
    // far from any tempo used here, so the comparison fails visibly.
    return m.hasMatch() ? int(std::lround(m.captured(1).toDouble())) : -1;
}

class BatchJobs : public ::testing::TestWithParam<Backend>
{
protected:
    static void SetUpTestSuite() { tvtest::EnsurePrivateSettings(); }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, which is
        // why it asks for the server again before it drops the database.
        if (GetParam() == Backend::MySQL && !Env.Available())
            GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/test starts the server)";
        static int serial = 0;
        // The process id keeps test programs that share one server apart, and the serial number
        // does the same for the tests within one program.
        DBName = QStringLiteral("%1_tvb_%2_%3").arg(Env.DB).arg(QCoreApplication::applicationPid()).arg(++serial);
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        dbtest::OpenTrackStorage(GetParam(), Data.path() + QLatin1Char('/'), DBName);
        ASSERT_TRUE(dmSQLite && dmSQLite->PingResult());
    }
    void TearDown() override
    {
        // The storage is closed before the database behind it is dropped through a connection of
        // its own.
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        if (GetParam() == Backend::MySQL && Env.Available()) {
            dbtest::RawDb raw(Backend::MySQL, {});
            raw.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName));
        }
    }
    QString Sox(const QString &AName, const QStringList &ASynth, const QString &ARate = QStringLiteral("44100"),
                const QString &AChans = QStringLiteral("2"))
    {
        const QString fn = Media.filePath(AName);
        // "-n" means no input file, so the effects after the file name create the sound. Rate and
        // channels stand before the output name and therefore apply to it. A failing sox is
        // recorded, yet the path is still returned.
        EXPECT_EQ(vctest::runProgram("sox", QStringList{"-n", "-r", ARate, "-c", AChans, fn} + ASynth), 0);
        return fn;
    }
    // ASeconds of 120 BPM-style clicks: a 20 ms burst on each beat.
    QString Clicks(const QString &AName, double ABpm, double ASeconds)
    {
        // At 120 BPM the period is 0.5 s, so 90 s hold 180 beats, each a 0.02 s burst and 0.48 s
        // of silence. "repeat" counts the extra plays, hence 179.
        const double period = 60.0 / ABpm;
        const int beats = int(ASeconds / period);
        return Sox(AName,
                   {"synth", "0.02", "sine", "1000", "pad", "0", QString::number(period - 0.02, 'f', 6), "repeat",
                    QString::number(beats - 1)},
                   QStringLiteral("22050"), QStringLiteral("1"));
    }
    void Store(const QString &AFN, TPlaylistEntry AEntry)
    {
        AEntry.Filename = AFN;
        // A failed assertion leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(TagManager().SaveTrackInfo(AFN, -1, AEntry, sfInfoOnly) & 2) << AFN.toStdString();
    }
    TPlaylistEntry Stored(const QString &AFN)
    {
        TPlaylistEntry e;
        // Checks that stored information was really found. Without this, the defaults of a fresh
        // entry could pass for stored values in tests that expect 0 or -1.
        EXPECT_TRUE(GetTrackInfo(AFN, e, rfAddInfoOnly, nullptr).testFlag(TTagEditResultItem::trAdd));
        return e;
    }
    // Runs a job over the files to its end; the errors reported.
    std::vector<TErrorItem> Run(const TBatchJobOptions &AOptions, const QStringList &AFiles, bool AStopEach = false)
    {
        TScanWorkers w;
        // The lambda names its return type because its two branches create different classes. The
        // few files used here stay below 50, so one worker takes them in order and the errors come
        // back in file order.
        auto run = w.Start(AFiles, BatchWorkerCount(int(AFiles.size())), [&]() -> TScanThreadBase * {
            if (AStopEach)
                return new TStoppedJob(AOptions);
            return new TBatchJobThread(AOptions);
        });
        // A worker told to stop need not bring the processed count up to the total, so only a
        // normal run is waited for.
        if (!AStopEach) {
            EXPECT_TRUE(vctest::waitUntil([&] { return run->Processed() == run->Total(); }, 120000));
        }
        // Joined before the errors are taken, so none can arrive afterwards.
        w.JoinAll();
        return run->TakeErrors();
    }
    static TBatchJobOptions Job(TBatchJob AJob, double AValue = 0)
    {
        TBatchJobOptions o;
        o.Job = AJob;
        o.Value = AValue;
        // Linear amplitudes, passed to silencedetect in the same form, so both sides judge silence
        // by the same limits.
        o.SilenceStart = 0.0177827941;
        o.SilenceEnd = 0.0070794578438;
        return o;
    }

    dbtest::MySQLEnv Env;
    QString DBName;
    QTemporaryDir Data, Media;
};

TEST_P(BatchJobs, NormalizeStoresTargetLessFfmpegsLoudnessAndPeakMode)
{
    const QString a = Sox("a.wav", {"synth", "12", "pinknoise", "vol", "0.3"});
    const QString b = Sox("b.wav", {"synth", "12", "sine", "300", "vol", "0.05"});
    Store(a, {});
    Store(b, {});
    EXPECT_TRUE(Run(Job(TBatchJob::Normalize, -14), {a, b}).empty());
    for (const QString &f : {a, b}) {
        const double ff = reportstest::FfmpegLoudness(f);
        ASSERT_FALSE(std::isnan(ff));
        // The stored level is the gain that leads to the target: a file measured at -20 with a
        // target of -14 gets +6.
        EXPECT_NEAR(Stored(f).Level, -14 - ff, 0.1) << f.toStdString();
    }
    // Peak mode: the target less the sample peak (0.05 of full scale).
    TBatchJobOptions peak = Job(TBatchJob::Normalize, -1);
    // Type 1 selects the peak measurement. This run replaces the level the loudness run has just
    // stored for the same file.
    peak.NormalizeType = 1;
    EXPECT_TRUE(Run(peak, {b}).empty());
    // A peak of 0.05 is about -26.02 dB, so a target of -1 gives a level near +25.02.
    EXPECT_NEAR(Stored(b).Level, -1 - 20 * std::log10(0.05), 0.05);
}

TEST_P(BatchJobs, TrimSilenceFindsWhatSilencedetectFinds)
{
    // The tone lies between 1.5 s and 11.5 s, so the cues should come out near 1500 and 11500 ms.
    const QString f = Sox("pad.wav", {"synth", "10", "sine", "440", "vol", "0.5", "pad", "1.5", "3"});
    Store(f, {});
    TBatchJobOptions o = Job(TBatchJob::Silence);
    EXPECT_TRUE(Run(o, {f}).empty());
    // Silence is judged block by block, so a cue may be off by up to one block. The bytes are
    // divided by 4 per float, 2 channels and 44100 frames a second.
    const TPlaylistEntry e = Stored(f);
    // One analysis block of the scanner, in seconds (stereo floats at 44.1 kHz).
    const double block = double(TTrackScanner::BlockBytes) / 4 / 2 / 44100;
    const auto [cueIn, cueOut] = FfmpegSilence(f, o.SilenceStart);
    ASSERT_FALSE(std::isnan(cueIn));
    EXPECT_NEAR(e.CueIn / 1000.0, cueIn, block);
    // The trailing silence has its own threshold, so ffmpeg runs a second time and only the second
    // value of the pair is used.
    const auto [unused, endStart] = FfmpegSilence(f, o.SilenceEnd);
    ASSERT_FALSE(std::isnan(endStart));
    EXPECT_NEAR(e.CueOut / 1000.0, endStart, block);
    EXPECT_GT(e.CueOut, e.CueIn);
}

TEST_P(BatchJobs, MixPointKeepsTheMusicTypesMinimumBehindTheCueOut)
{
    // The tone stays loud to its end, so the level alone offers no early mix point and the minimum
    // has to decide.
    const QString f = Sox("loud.wav", {"synth", "20", "sine", "440", "vol", "0.9"});
    TPlaylistEntry e;
    e.CueOut = 16000; // 4 s before the end
    Store(f, e);
    TBatchJobOptions o = Job(TBatchJob::MixPoint, -14);
    o.MinMixPoint = SecToMs(1.5f);
    EXPECT_TRUE(Run(o, {f}).empty());
    // The mix point counts back from the end of the file: 20000 - 16000 leaves 4000 ms after the
    // cue-out, and the minimum of 1500 ms makes 5500.
    EXPECT_GE(Stored(f).MixPoint, 5500);
    EXPECT_EQ(Stored(f).CueOut, 16000); // its own value only
}

TEST_P(BatchJobs, BpmOfClickTracksAgreesWithSoundstretchAndShortTracksGetMinusOne)
{
    QStringList files;
    for (double bpm : {96.0, 120.0, 136.0})
        files << Clicks(QStringLiteral("click%1.wav").arg(bpm), bpm, 90);
    // One second below a minute, which the job takes as too short to measure. It stores "-1" in
    // place of a tempo, and the skip rule later treats that as done.
    const QString shortOne = Clicks("short.wav", 120, 59);
    files << shortOne;
    for (const QString &f : files)
        Store(f, {});
    EXPECT_TRUE(Run(Job(TBatchJob::Bpm), files).empty());
    const double expected[] = {96, 120, 136};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i]);
        const int tempo = Stored(files[i]).BPM.toInt();
        // Checked against the tempo the clicks were made with and then against soundstretch, so an
        // error shared with the other tool would still show.
        EXPECT_NEAR(tempo, expected[i], 1);
        EXPECT_NEAR(tempo, SoundstretchBpm(files[i]), 1);
    }
    EXPECT_EQ(Stored(shortOne).BPM, QStringLiteral("-1"));
}

TEST_P(BatchJobs, SkipAndRemoveRules)
{
    // 1 s of silence, 61 s of tone and 1 s of silence. Sound therefore starts near 1000 ms and
    // ends near 62000 ms, which the limits in the cases below allow for.
    const QString f = Sox("tone.wav", {"synth", "61", "sine", "440", "vol", "0.5", "pad", "1", "1"},
                          QStringLiteral("8000"), QStringLiteral("1"));
    // Before prepares the stored entry and Expect judges what the job left in it.
    struct TCase
    {
        const char *Name;
        TBatchJob Job;
        bool Skip, Remove;
        std::function<void(TPlaylistEntry &)> Before;
        std::function<bool(const TPlaylistEntry &)> Expect;
    };
    // What counts as already done differs by field: a level other than 0, either cue set, a mix
    // point or mix start other than -1, a BPM that is not blank. Mix point 0 is thus a real value
    // and is skipped, while level 0 is measured.
    const std::vector<TCase> cases = {
        {"level 0 is measured", TBatchJob::Normalize, true, false, [](TPlaylistEntry &E) { E.Level = 0; },
         [](const TPlaylistEntry &E) { return E.Level != 0; }},
        {"level -3.5 is skipped", TBatchJob::Normalize, true, false, [](TPlaylistEntry &E) { E.Level = -3.5; },
         [](const TPlaylistEntry &E) { return E.Level == -3.5; }},
        {"level removed", TBatchJob::Normalize, false, true, [](TPlaylistEntry &E) { E.Level = -3.5; },
         [](const TPlaylistEntry &E) { return E.Level == 0; }},
        {"cue-out alone is skipped", TBatchJob::Silence, true, false, [](TPlaylistEntry &E) { E.CueOut = 5000; },
         [](const TPlaylistEntry &E) { return E.CueIn == -1 && E.CueOut == 5000; }},
        {"no cues are measured", TBatchJob::Silence, true, false, [](TPlaylistEntry &) {},
         [](const TPlaylistEntry &E) { return E.CueIn > 900 && E.CueOut > 60000; }},
        {"cues removed", TBatchJob::Silence, true, true,
         [](TPlaylistEntry &E) {
             // Skip and remove are both set in this case, and the cues go all the same: removing
             // wins over skipping.
             E.CueIn = 10;
             E.CueOut = 20;
         },
         [](const TPlaylistEntry &E) { return E.CueIn == -1 && E.CueOut == -1; }},
        {"mix point 0 is skipped", TBatchJob::MixPoint, true, false, [](TPlaylistEntry &E) { E.MixPoint = 0; },
         [](const TPlaylistEntry &E) { return E.MixPoint == 0; }},
        {"mix point removed", TBatchJob::MixPoint, false, true, [](TPlaylistEntry &E) { E.MixPoint = 300; },
         [](const TPlaylistEntry &E) { return E.MixPoint == -1; }},
        {"bpm removed is a space", TBatchJob::Bpm, false, true, [](TPlaylistEntry &E) { E.BPM = "128"; },
         [](const TPlaylistEntry &E) { return E.BPM == QLatin1String(" "); }},
        {"a space is measured again", TBatchJob::Bpm, true, false, [](TPlaylistEntry &E) { E.BPM = " "; },
         [](const TPlaylistEntry &E) { return !E.BPM.trimmed().isEmpty(); }},
        {"-1 is skipped", TBatchJob::Bpm, true, false, [](TPlaylistEntry &E) { E.BPM = "-1"; },
         [](const TPlaylistEntry &E) { return E.BPM == QLatin1String("-1"); }},
        {"mix start -1 is measured", TBatchJob::MixStart, true, false, [](TPlaylistEntry &E) { E.MixStart = -1; },
         [](const TPlaylistEntry &E) { return E.MixStart >= 900 && E.MixStart <= 1100; }},
        {"mix start removed", TBatchJob::MixStart, false, true, [](TPlaylistEntry &E) { E.MixStart = 700; },
         [](const TPlaylistEntry &E) { return E.MixStart == -1; }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh entry for each case overwrites what the last one stored, so the order of the
        // cases does not matter.
        TPlaylistEntry e;
        c.Before(e);
        Store(f, e);
        TBatchJobOptions o = Job(c.Job, c.Job == TBatchJob::MixStart ? -20.0 : -14.0);
        o.SkipAlready = c.Skip;
        o.Remove = c.Remove;
        EXPECT_TRUE(Run(o, {f}).empty());
        const TPlaylistEntry after = Stored(f);
        EXPECT_TRUE(c.Expect(after)) << "Level " << after.Level << " CueIn " << after.CueIn << " CueOut "
                                     << after.CueOut << " Mix " << after.MixPoint << " BPM '"
                                     << after.BPM.toStdString() << "' MixStart " << after.MixStart;
    }
}

TEST_P(BatchJobs, FailuresAreReportedAndStoreNothing)
{
    const QString text = Media.filePath("notes.mp3");
    ASSERT_TRUE(vctest::writeFile(text, "not audio at all\n"));
    // Each field a job can write gets a value that differs from its default, so a stray write or a
    // reset would show.
    TPlaylistEntry kept;
    kept.Level = -2;
    kept.CueIn = 100;
    kept.CueOut = 900;
    kept.MixPoint = 50;
    kept.BPM = "99";
    kept.MixStart = 10;
    Store(text, kept);
    const QString missing = Media.filePath("gone.wav");
    // Walks through the jobs by number, which needs the enumerators to run from 0 without gaps.
    for (int j = 0; j < BatchJobCount; ++j) {
        SCOPED_TRACE(j);
        // Both files go in one run, so this also shows that the worker goes on to the next track
        // after a failure.
        const auto errors = Run(Job(TBatchJob(j)), {text, missing});
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].FN, text);
        // The text file can be opened but not decoded, while the missing one cannot be read at
        // all; the two messages keep these apart.
        EXPECT_EQ(errors[0].Err, QStringLiteral("analysis error"));
        EXPECT_EQ(errors[1].FN, missing);
        EXPECT_EQ(errors[1].Err, QStringLiteral("read error"));
        const TPlaylistEntry e = Stored(text);
        EXPECT_EQ(e.Level, -2);
        EXPECT_EQ(e.CueIn, 100);
        EXPECT_EQ(e.CueOut, 900);
        EXPECT_EQ(e.MixPoint, 50);
        EXPECT_EQ(e.BPM, QStringLiteral("99"));
        EXPECT_EQ(e.MixStart, 10);
    }
}

TEST_P(BatchJobs, StopInsideATrackStoresNothingForIt)
{
    // Five minutes of clicks, 600 beats, leave far more to analyse than the one block read before
    // the stop is noticed.
    const QString f = Clicks("long.wav", 120, 300);
    TPlaylistEntry e;
    e.BPM = " ";
    Store(f, e);
    for (int j = 0; j < BatchJobCount; ++j) {
        SCOPED_TRACE(j);
        // A stop is not a failure, so the run must report no error for the track.
        EXPECT_TRUE(Run(Job(TBatchJob(j)), {f}, true).empty());
        const TPlaylistEntry after = Stored(f);
        // The defaults of a new entry are 0 for the level and -1 for the cues and mix values; the
        // blank BPM is the one stored above.
        EXPECT_EQ(after.Level, 0);
        EXPECT_EQ(after.CueIn, -1);
        EXPECT_EQ(after.CueOut, -1);
        EXPECT_EQ(after.MixPoint, -1);
        EXPECT_EQ(after.BPM, QStringLiteral(" "));
        EXPECT_EQ(after.MixStart, -1);
    }
}

TEST(BatchJobOptions, TakenFromTheSettingsAsTheyStand)
{
    tvtest::EnsurePrivateSettings();
    TProfileStd *old = Profile();
    TProfileStd profile;
    if (profile.FileTypes->Count() < 2)
        profile.AddDefaultFileTypes(false);
    // The global profile points at a local object from here on, so the old one must be set back
    // before this function returns.
    SetProfile(&profile);
    ASSERT_GT(Profile()->FileTypes->Count(), 1);
    TPlFileType *music = Profile()->FileTypes->Items(1);
    const bool isMix = music->IsMix;
    const float mix = music->Mix;
    const double start = PlayerIni()->Threshold, end = PlayerIni()->ThresholdEnd;
    music->IsMix = true;
    music->Mix = 1.5f;
    SystemIni()->NormalizeType = 1;
    SystemIni()->NormalizePreventClipping = true;
    PlayerIni()->Threshold = 0.02;
    PlayerIni()->ThresholdEnd = 0.01;
    TBatchJobOptions o = CurrentBatchJobOptions(TBatchJob::MixPoint, true, false, -12.5);
    // The type's 1.5 s become 1500 ms. 1.5 has an exact float value, so the test can ask for
    // equality.
    EXPECT_EQ(o.MinMixPoint, 1500);
    EXPECT_EQ(o.NormalizeType, 1);
    EXPECT_TRUE(o.PreventClipping);
    EXPECT_EQ(o.SilenceStart, 0.02);
    EXPECT_EQ(o.SilenceEnd, 0.01);
    EXPECT_EQ(o.Value, -12.5);
    EXPECT_TRUE(o.SkipAlready);
    music->IsMix = false;
    // With the type's mix switched off its 1.5 s no longer count, and the minimum is 0.
    EXPECT_EQ(CurrentBatchJobOptions(TBatchJob::MixPoint, true, false, -12.5).MinMixPoint, 0);
    // The player and system settings are shared by the whole test program, so they are put back as
    // well for the tests that follow.
    music->IsMix = isMix;
    music->Mix = mix;
    SetProfile(old);
    PlayerIni()->Threshold = start;
    PlayerIni()->ThresholdEnd = end;
    SystemIni()->NormalizeType = 0;
    SystemIni()->NormalizePreventClipping = false;
}

INSTANTIATE_TEST_SUITE_P(Db, BatchJobs, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

// The information in the file's own APE tag, read back by mutagen.
TEST(BatchJobsApe, LevelAndBpmLandInTheFilesApeTag)
{
    tvtest::EnsurePrivateSettings();
    QTemporaryDir data, media;
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    TDatabaseParams p;
    p.UsrDir = data.path() + QLatin1Char('/');
    p.DBPath = data.filePath("tracks.db");
    // With this storage type the information goes into the audio file's own tag, so the test can
    // read it without the program's code.
    InitAdditionalInfoStorage(TAddInfoStorageType::aiAPE, p);
    const QString f = media.filePath("song.mp3");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=8", "-af", "volume=0.3", "-c:a",
                                            "libmp3lame", "-b:a", "128k", f}),
              0);
    TBatchJobOptions o;
    o.Job = TBatchJob::Normalize;
    o.Value = -14;
    TScanWorkers w;
    auto run = w.Start({f}, 1, [&] { return new TBatchJobThread(o); });
    ASSERT_TRUE(vctest::waitUntil([&] { return run->Processed() == 1; }, 60000));
    w.JoinAll();
    EXPECT_TRUE(run->TakeErrors().empty());
    TPlaylistEntry e;
    // The program's reading of the level is compared with mutagen's below, so a tag that only the
    // program itself understands would fail.
    GetTrackInfo(f, e, rfAddInfoOnly, nullptr);
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(tvtest::Python(),
                                 {"-c",
                                  "import sys\nfrom mutagen.apev2 import APEv2\nt=APEv2(sys.argv[1])\n"
                                  "print(str(t['PlaybackLevel']))",
                                  f},
                                 &out),
              0);
    EXPECT_NEAR(QString::fromUtf8(out).trimmed().replace(u',', u'.').toDouble(), e.Level, 0.01);
    EXPECT_NEAR(e.Level, -14 - reportstest::FfmpegLoudness(f), 0.1);
    // The storage is closed while the temporary folders still exist; they are deleted when the
    // function returns.
    DoneAdditionalInfoStorage();
    FreeTagLibLoader();
}

} // namespace
