/*
 * Tests how sweepers are searched, trimmed and preloaded. The search tests put entries into an
 * event, run TSweeperInsert over a 10000 ms gap and compare both the index lists it found and the
 * log it wrote. The trim tests feed single entries with cue points, dates or silent ends to
 * TrimSweeperEntry. The preload tests write real WAV files, load them directly or through
 * background threads, and wait until no preload is running before they look at the event.
 */
#include "core/datafolder.h"
#include "core/playerini.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_playedhistory.h"
#include "player/scheduler/vc_scheduletiming.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"
#include "player/scheduler/vc_sweepers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace vc;

namespace {

// Event is built by hand and is in no schedule list, and there is no playlist behind it, so these
// tests see the search alone. Sweepers are named in the expectations by their position in
// FillerData.D, that is, by the order of the AddSweeper calls.
class SweeperSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Data.isValid());
        SetupDataFolder(Data.path() + QLatin1Char('/'), {});
    }
    void AddSweeper(const QString &AName, int ADurationMs, const QString &AArtist = QString())
    {
        TPlaylistEntry e;
        e.Filename = Data.path() + QLatin1Char('/') + AName;
        e.Duration = ADurationMs;
        e.Artist = AArtist;
        Event.FillerData.D.append(e);
    }
    // Returns the log without its changing parts: the byte order mark goes, and so does everything
    // up to the first "] " of a line. A log that cannot be opened gives an empty list, which then
    // fails the comparison in the test.
    QStringList LogLines()
    {
        QFile f(SweeperLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (QString l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (l.startsWith(QChar(0xFEFF)))
                l.remove(0, 1);
            const int at = l.indexOf(QStringLiteral("] "));
            out << (at >= 0 ? l.mid(at + 2) : l);
        }
        return out;
    }
    QTemporaryDir Data;
    TSchedule Event;
};

} // namespace

TEST_F(SweeperSearch, TenSecondGapWithAndWithoutPairs)
{
    AddSweeper(QStringLiteral("6.wav"), 6000);
    AddSweeper(QStringLiteral("12.wav"), 12000);
    AddSweeper(QStringLiteral("45.wav"), 45000);
    struct Case
    {
        bool Multiple;
        QList<QList<int>> Expected;
    };
    // 6 s alone is too short, and 12 s overshoots the 10 s gap by 2000 ms, which is the MT of the
    // log. With Multiple set, 6 + 12 = 18 s is a candidate too, so MFc rises from 1 to 2 while M
    // still names entry 1.
    for (const Case &c : {Case{false, {{1}}}, Case{true, {{0, 1}, {1}}}}) {
        Event.FillerMultiple = c.Multiple;
        {
            TSweeperInsert ins(Event, 10000);
            ins.RepeatCheck = [](const TPlaylistEntry &) { return true; };
            ins.FindSweeperCombinations();
            EXPECT_EQ(ins.Combinations(), c.Expected) << c.Multiple;
        }
        // Read after the block, when ins is gone. The second round again expects a single line, so
        // the log holds the latest run and not both.
        EXPECT_EQ(LogLines(), QStringList{QStringLiteral("M = 1, MFc = %1, MT = 2000, RptSkip = 0")
                                              .arg(c.Expected.size())})
            << c.Multiple;
    }
}

TEST_F(SweeperSearch, RepeatProtectionAndNothingLongEnough)
{
    AddSweeper(QStringLiteral("6.wav"), 6000);
    AddSweeper(QStringLiteral("12.wav"), 12000);
    {
        TSweeperInsert ins(Event, 10000);
        // The check returns false for 12.wav, which takes out the only entry that could fill the
        // gap and raises RptSkip to 1.
        ins.RepeatCheck = [](const TPlaylistEntry &e) { return !e.Filename.endsWith(QStringLiteral("12.wav")); };
        ins.FindSweeperCombinations();
        // Nothing is longer than the gap: the one candidate is "none".
        EXPECT_EQ(ins.Combinations(), (QList<QList<int>>{{-1}}));
    }
    // With nothing found M stays -1 and MT stays at the largest 32-bit int. MFc is 0 although
    // Combinations() holds the one list {-1}.
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("M = -1, MFc = 0, MT = 2147483647, RptSkip = 1")});
}

TEST_F(SweeperSearch, InsertWithoutPlaylistInsertsNothingAndLogsWholeRun)
{
    AddSweeper(QStringLiteral("12.wav"), 12000);
    {
        TSweeperInsert ins(Event, 10000);
        ins.RepeatCheck = [](const TPlaylistEntry &) { return true; };
        // Insert runs the search itself and frames it with the S and E lines; F is the gap in
        // seconds, 10000 ms giving 10.00. A candidate is found here, yet without a playlist
        // FillerInserted has to stay false.
        ins.Insert();
    }
    EXPECT_FALSE(Event.FillerData.FillerInserted);
    EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("S----------------------------"), QStringLiteral("F = 10.00"),
                                       QStringLiteral("M = 0, MFc = 1, MT = 2000, RptSkip = 0"),
                                       QStringLiteral("E----------------------------")}));
}

TEST_F(SweeperSearch, DebugLevelLogsEachSweeperAndTheRealRepeatCheck)
{
    playouttest::EnsureSettingsModule();
    TPlayerIni &ini = *PlayerIni();
    // PlayerIni() is shared by the whole test program, so the four switches changed below are set
    // at the end to the values of a newly constructed TPlayerIni.
    const TPlayerIni saved;
    ini.SweeperDebugLog = true;
    ini.SwDoNotRepeatArtist = false;
    ini.SwDoNotRepeatTrack = true;
    ini.SwDoNotRepeatTrackTime = 60;
    AddSweeper(QStringLiteral("6.wav"), 6000);
    AddSweeper(QStringLiteral("12.wav"), 12000);
    AddSweeper(QStringLiteral("45.wav"), 45000);
    // The 45 s one played a minute ago: the played-tracks history keeps it out.
    playouttest::ClearHistory(PlayedTracks());
    // Scheduler time counts in days, so 1.0 / 1440 is one minute. The entry carries the file name
    // of sweeper 2, the one that has to be refused.
    PlayedTracks().Add(playouttest::Played(QStringLiteral("Id"), QStringLiteral("45"), GetSchedulerTime() - 1.0 / 1440,
                                           Event.FillerData.D[2].Filename),
                       1);
    Event.FillerMultiple = true;
    {
        // RepeatCheck is left unset here, so the built-in check against the history runs.
        TSweeperInsert ins(Event, 10000);
        ins.FindSweeperCombinations();
        EXPECT_EQ(ins.Combinations(), (QList<QList<int>>{{0, 1}, {1}}));
    }
    const QString d = Data.path() + QLatin1Char('/');
    // Each accepted sweeper logs its index, length and path followed by +D and +M; the refused one
    // logs the reason instead and is counted in RptSkip.
    EXPECT_EQ(LogLines(), (QStringList{"SW 0. 6.00s  " + d + "6.wav", "+D", "+M", "SW 1. 12.00s  " + d + "12.wav", "+D",
                                       "+M", "SW 2. 45.00s  " + d + "45.wav", "Exclude: Repeat protection",
                                       "M = 1, MFc = 2, MT = 2000, RptSkip = 1"}));
    // Without the debug level only the summary is written.
    ini.SweeperDebugLog = false;
    {
        TSweeperInsert ins(Event, 10000);
        ins.FindSweeperCombinations();
    }
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("M = 1, MFc = 2, MT = 2000, RptSkip = 1")});
    playouttest::ClearHistory(PlayedTracks());
    ini.SweeperDebugLog = saved.SweeperDebugLog;
    ini.SwDoNotRepeatArtist = saved.SwDoNotRepeatArtist;
    ini.SwDoNotRepeatTrack = saved.SwDoNotRepeatTrack;
    ini.SwDoNotRepeatTrackTime = saved.SwDoNotRepeatTrackTime;
}

TEST_F(SweeperSearch, ASearchPastTwoSecondsStopsWithTimeout)
{
    for (const char *n : {"a.wav", "b.wav", "c.wav"})
        AddSweeper(QString::fromLatin1(n), 12000);
    {
        TSweeperInsert ins(Event, 10000);
        // The first check holds the search past its 2000 ms.
        bool first = true;
        // std::exchange returns true just once, so only the first call sleeps. 2100 ms is past the
        // limit, and the search ends with the sweeper it was looking at: entry 0 is kept, entries
        // 1 and 2 do not appear.
        ins.RepeatCheck = [&](const TPlaylistEntry &) {
            if (std::exchange(first, false))
                QThread::msleep(2100);
            return true;
        };
        ins.FindSweeperCombinations();
        EXPECT_EQ(ins.Combinations(), (QList<QList<int>>{{0}}));
    }
    EXPECT_EQ(LogLines(), (QStringList{"Timeout", "M = 0, MFc = 1, MT = 2000, RptSkip = 0"}));
}

// On input CueIn and CueOut are positions and -1 means not set; after trimming they hold the
// lengths cut from the start and the end. With cues at 1000 and 11000 in a 12000 ms file the
// result is 1000 and 1000 cut, 10000 left. A Duration of -1 marks an entry that must not be used.
TEST(SweeperTrim, CuesDateRangeAndDisabled)
{
    struct Case
    {
        int CueIn, CueOut;
        QString From, To;
        bool Disabled;
        int Duration, Lead, Tail;
    };
    const Case cases[] = {
        {-1, -1, {}, {}, false, 12000, 0, 0},
        {1500, -1, {}, {}, false, 10500, 1500, 0},
        {-1, 10000, {}, {}, false, 10000, 0, 2000},
        {1000, 11000, {}, {}, false, 10000, 1000, 1000},
        {-1, 13000, {}, {}, false, 12000, 0, 0}, // a cue past the end cuts nothing
        {-1, -1, {}, {}, true, -1, -1, -1},
        {-1, -1, QStringLiteral("2000-07-01"), QStringLiteral("2000-07-31"), false, -1, -1, -1},
        {-1, -1, QStringLiteral("2000-06-01"), QStringLiteral("2000-06-30"), false, 12000, 0, 0},
    };
    for (const Case &c : cases) {
        TPlaylistEntry e;
        e.Duration = 12000;
        e.CueIn = c.CueIn;
        e.CueOut = c.CueOut;
        e.StartDate = c.From;
        e.EndDate = c.To;
        e.DisableSong = c.Disabled;
        // The day passed is month 6, day 15: the July range leaves it out and gives -1, the June
        // range contains it.
        TrimSweeperEntry(e, 6, 15, false);
        EXPECT_EQ(e.Duration, c.Duration) << c.CueIn << " " << c.CueOut << " " << c.From.toStdString();
        // For a refused entry only Duration is compared; its cue fields are not checked.
        if (c.Duration > 0) {
            EXPECT_EQ(e.CueIn, c.Lead);
            EXPECT_EQ(e.CueOut, c.Tail);
        }
    }
}

namespace {

class SweeperPreload : public ::testing::Test
{
protected:
    // The tag storage is started once for the suite and shared by its tests, since the preloads
    // read their files through it.
    static void SetUpTestSuite() { Storage.Start(); }
    static void TearDownTestSuite() { Storage.Stop(); }
    void SetUp() override
    {
        ClearAllEvents(false);
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("sub")));
        for (int s : {6, 12, 45})
            ASSERT_TRUE(vctest::WriteWav(Dir.filePath(QStringLiteral("%1.wav").arg(s)), s * vctest::Rate, 440));
        ASSERT_TRUE(vctest::WriteWav(Dir.filePath(QStringLiteral("sub/3.wav")), 3 * vctest::Rate, 440));
        ASSERT_TRUE(vctest::writeFile(Dir.filePath(QStringLiteral("notes.txt")), "not audio"));
    }
    void TearDown() override
    {
        // The threads are stopped before the events go, so no preload from this test is still
        // running when the next one starts.
        StopSweeperPreloadThreads();
        ClearAllEvents(false);
    }
    // Rounds to the nearest second, 5990 ms giving (5990 + 500) / 1000 = 6, and sorts, so the
    // tests depend neither on exact decoded lengths nor on the order in which files are found.
    static QList<int> Seconds(const TPlaylistEntryArr &AList)
    {
        QList<int> out;
        for (const TPlaylistEntry &e : AList)
            out << (e.Duration + 500) / 1000;
        std::sort(out.begin(), out.end());
        return out;
    }
    QTemporaryDir Dir;
    static playouttest::TTagStorage Storage;
};
playouttest::TTagStorage SweeperPreload::Storage;

} // namespace

TEST_F(SweeperPreload, FolderPlaylistAndRecursion)
{
    // The callback is asked whether to stop. One that returns true from the start must give an
    // empty list, as the last line expects.
    const auto never = [] { return false; };
    EXPECT_EQ(Seconds(LoadSweeperEntries(Dir.path(), false, never)), (QList<int>{6, 12, 45}));
    EXPECT_EQ(Seconds(LoadSweeperEntries(Dir.path(), true, never)), (QList<int>{3, 6, 12, 45}));
    const QString m3u = Dir.filePath(QStringLiteral("sw.m3u8"));
    // The entries are relative to the playlist's own folder, and sub/3.wav is reached although
    // recursion is off. The missing file is left out without spoiling the rest.
    ASSERT_TRUE(vctest::writeFile(m3u, "#EXTM3U\n12.wav\nsub/3.wav\nmissing.wav\n"));
    EXPECT_EQ(Seconds(LoadSweeperEntries(m3u, false, never)), (QList<int>{3, 12}));
    EXPECT_TRUE(LoadSweeperEntries(Dir.filePath(QStringLiteral("gone")), true, never).isEmpty());
    EXPECT_TRUE(LoadSweeperEntries(Dir.path(), true, [] { return true; }).isEmpty());
}

TEST_F(SweeperPreload, ResultReachesTheListedEventOnly)
{
    auto ev = std::make_unique<TSchedule>();
    ev->FillersSource = Dir.path();
    ev->FillersRecurse = false;
    TSchedule *e = ScheduleList().Add(std::move(ev));
    StartSweeperPreload(*e);
    // The preload works in the background, so D may be read only once the count of running
    // preloads is back at 0.
    ASSERT_TRUE(vctest::waitUntil([] { return RunningSweeperPreloads() == 0; }, 20000));
    EXPECT_EQ(Seconds(e->FillerData.D), (QList<int>{6, 12, 45}));
    EXPECT_GT(e->FillerData.TS, 0);

    // An event that is not in the list keeps what it had.
    TSchedule loose;
    loose.FillersSource = Dir.path();
    StartSweeperPreload(loose);
    ASSERT_TRUE(vctest::waitUntil([] { return RunningSweeperPreloads() == 0; }, 20000));
    EXPECT_TRUE(loose.FillerData.D.isEmpty());
}

TEST(SweeperTrim, SilenceCutWithoutCuePoints)
{
    QTemporaryDir dir;
    const int rate = 44100;
    // The file is 8 s long with a tone from second 1 to second 6, so 1000 ms lead and 2000 ms tail
    // are silent and 5000 ms remain.
    std::vector<float> s(size_t(8 * rate), 0.0f);
    for (int i = rate; i < 6 * rate; ++i)
        s[size_t(i)] = 0.5f * float(std::sin(2 * M_PI * 440.0 * i / rate));
    const QString fn = dir.filePath(QStringLiteral("quiet-ends.wav"));
    ASSERT_TRUE(vctest::writeFloatWav(fn, s, 1, rate));
    struct Case
    {
        int CueIn, CueOut;
        bool Cut;
        int Duration, Lead, Tail; // ms, within 100 ms
    };
    const Case cases[] = {
        {-1, -1, true, 5000, 1000, 2000},
        {-1, -1, false, 8000, 0, 0},
        {500, -1, true, 5500, 500, 2000},  // the cue-in wins over the measured lead
        {500, 7000, true, 6500, 500, 1000}, // both cue points: nothing is scanned
    };
    for (const Case &c : cases) {
        TPlaylistEntry e;
        e.Filename = fn;
        e.Duration = 8000;
        e.CueIn = c.CueIn;
        e.CueOut = c.CueOut;
        TrimSweeperEntry(e, 1, 1, c.Cut);
        EXPECT_NEAR(e.Duration, c.Duration, 100) << c.CueIn << " " << c.CueOut << " " << c.Cut;
        EXPECT_NEAR(e.CueIn, c.Lead, 100);
        EXPECT_NEAR(e.CueOut, c.Tail, 100);
    }
}

TEST_F(SweeperPreload, EventDeletedDuringPreloadIsLeftAlone)
{
    auto ev = std::make_unique<TSchedule>();
    ev->FillersSource = Dir.path();
    TSchedule *e = ScheduleList().Add(std::move(ev));
    StartSweeperPreload(*e);
    // A second preload of the same event tells the first to stop.
    StartSweeperPreload(*e);
    // The event is destroyed while its preloads may still be running, so e must not be used from
    // here on. The result has to be dropped, leaving the list empty.
    ClearAllEvents(false);
    ASSERT_TRUE(vctest::waitUntil([] { return RunningSweeperPreloads() == 0; }, 20000));
    EXPECT_EQ(ScheduleList().Count(), 0);
}
