// The library building job on real track databases (an SQLite file and the private MariaDB
// server), on files and playlists made here; what it wrote is read back over a connection
// of the test's own.
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/db_testsupport.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "player/playout/playerservices.h"
#include "player/reports/tests/reports_testutil.h"
#include "player/reports/vc_makelibrary.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

using dbtest::Backend;

// ---- the job ----

std::vector<float> Sine(double ASecs, double ADbfs, double ALeadSilence = 0)
{
    // The lead silence comes on top of ASecs: 2 seconds with a lead of 0.5 makes 11025 zeros and
    // then 44100 samples of tone, 2.5 seconds in all.
    constexpr int rate = 22050;
    std::vector<float> s(size_t(ALeadSilence * rate), 0.0f);
    // ADbfs sets the peak of the sine, not its loudness: -20 gives 10^(-1) = 0.1. Tests that need
    // the loudness measure the written file instead.
    const double a = std::pow(10.0, ADbfs / 20.0);
    for (int64_t i = 0; i < int64_t(ASecs * rate); ++i)
        s.push_back(float(a * std::sin(2 * 3.14159265358979 * 440.0 * double(i) / rate)));
    return s;
}

// Clicks at 120 beats per minute.
std::vector<float> Clicks(double ASecs)
{
    constexpr int rate = 22050;
    std::vector<float> s(size_t(ASecs * rate), 0.0f);
    // A click starts every 11025 samples, half a second at this rate, which makes the 120 beats.
    // Each is a 1 kHz burst of 500 samples fading linearly to zero, and the inner bound cuts off a
    // click that would run past the end.
    for (size_t t = 0; t < s.size(); t += rate / 2)
        for (size_t i = 0; i < 500 && t + i < s.size(); ++i)
            s[t + i] = float(0.8 * std::sin(2 * 3.14159265358979 * 1000.0 * double(i) / rate) * (1.0 - double(i) / 500));
    return s;
}

// Each test gets its own folder, its own track database on the backend under test, and a log sink
// that the job reports to. Jobs run in the background, so tests go through Run, which waits for
// the completion line before anything is read back.
class MakeLibrary : public ::testing::TestWithParam<Backend>
{
protected:
    QTemporaryDir Dir;
    dbtest::MySQLEnv Env;
    QString DBName;
    reportstest::TLogSink Log;

    void SetUp() override
    {
        // The skip leaves SetUp before any storage is open, yet googletest still calls TearDown,
        // which therefore repeats this condition.
        if (GetParam() == Backend::MySQL && !Env.Available())
            GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/test starts the server)";
        reportstest::EnsurePlayerSettings();
        InitSupportedExtensions();
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        static int serial = 0;
        // The process id and the counter keep database names apart, both between test processes
        // sharing one server and between tests within one process.
        DBName = QStringLiteral("%1_makelib_%2_%3").arg(Env.DB).arg(QCoreApplication::applicationPid()).arg(++serial);
        dbtest::OpenTrackStorage(GetParam(), Dir.path() + QLatin1Char('/'), DBName);
        ASSERT_TRUE(dmSQLite && dmSQLite->PingResult());
        vc::SetMainLogService(&Log);
        // These settings belong to the whole process, so they are set again for each test; a value
        // left by an earlier one could shift the levels checked here.
        SystemIni()->NormalizeType = 0;
        SystemIni()->NormalizePreventClipping = false;
    }
    void TearDown() override
    {
        // The order matters: a running job writes to Log and uses the storage, so it has to end
        // before the sink is detached and the storage closed.
        vc::WaitForLibraryUpdates();
        vc::SetMainLogService(nullptr);
        if (GetParam() == Backend::MySQL && !Env.Available())
            return;
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        // The SQLite file goes with the temporary folder, but a server database would outlast the
        // test. It is dropped over a separate connection once the storage is closed.
        if (GetParam() == Backend::MySQL) {
            dbtest::RawDb raw(Backend::MySQL, {});
            raw.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName));
        }
    }
    QString Path(const QString &ARel) const { return Dir.filePath(ARel); }
    QString Track(const QString &ARel, double ASecs = 2, double ADbfs = -20, double ALead = 0)
    {
        const QString f = Path(ARel);
        QDir().mkpath(QFileInfo(f).path());
        EXPECT_TRUE(vctest::writeFloatWav(f, Sine(ASecs, ADbfs, ALead), 1, 22050));
        return f;
    }
    // Runs one command and waits for its one log line; the log then holds this run's lines.
    void Run(const QString &AArgs, const QString &AName)
    {
        // Emptying the log first keeps the completion line of an earlier run with the same library
        // name from ending the wait below at once.
        Log.Take();
        ASSERT_TRUE(vc::RunMakeLibraryCommand(AArgs));
        const QString done = QStringLiteral("2 makelibrary \"%1\" complete.").arg(AName);
        // A fatal assertion in a helper returns from the helper alone; the calling test carries on
        // with its next line.
        ASSERT_TRUE(vctest::waitUntil([&] { return Log.Has(done); }, 60000)) << Log.Take().join(u'\n').toStdString();
        // Once the completion line can be read, the job must already be out of the count and out
        // of the running events.
        EXPECT_EQ(vc::LibraryUpdateCount(), 0);
        EXPECT_TRUE(vc::GetRunningEvents().isEmpty());
    }
    // The library's files as the test's own connection reads them, sorted.
    QStringList LibraryFiles(const QString &AName)
    {
        // An unknown library gives an empty list, the same as a library without tracks.
        const int32_t id = dmSQLite->LibraryGetIdByName(AName);
        if (id < 0)
            return {};
        // The raw connection takes a database name on the server, but a file path for SQLite.
        dbtest::RawDb raw(GetParam(), GetParam() == Backend::MySQL ? DBName : Path(QStringLiteral("tracks.db")));
        QStringList out;
        // The id is part of the table name, so library 3 is read from library_3. Paths are
        // returned relative to the temporary folder, so that expectations can be written as
        // constants.
        for (const QStringList &r : raw.Rows(QStringLiteral("SELECT fn FROM library_%1 ORDER BY fn").arg(id)))
            out << QDir(Dir.path()).relativeFilePath(r[0]);
        return out;
    }
    std::string Files(const QString &AName) { return LibraryFiles(AName).join(u' ').toStdString(); }
    static TPlaylistEntry Info(const QString &AFN)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFN, e, rfAddInfo, nullptr);
        return e;
    }
};

TEST_P(MakeLibrary, BuildsAnalysesAndMirrorsItsSources)
{
    Track(QStringLiteral("rock/a.wav"), 2, -20, 0.5);
    Track(QStringLiteral("rock/sub/b.wav"), 2, -30);
    vctest::writeFile(Path(QStringLiteral("rock/notes.txt")), "x");
    const QString listed = Track(QStringLiteral("other/c.wav"), 2, -20);
    // This file lies beside the listed one but in no source, so it would show up if the playlist
    // pulled in its whole folder.
    Track(QStringLiteral("other/unlisted.wav"));
    QDir().mkpath(Path(QStringLiteral("lists")));
    vctest::writeFile(Path(QStringLiteral("lists/best.m3u8")), (listed + QStringLiteral("\n")).toUtf8());
    // A link back to a parent folder is listed once.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("rock")), Path(QStringLiteral("rock/sub/loop"))));

    // Options stand between the angle brackets, separated by bars, with their values after
    // semicolons. The library name follows, then the sources: here a folder and a playlist.
    const QString cmd = QStringLiteral("<normalize:-16;skip|silence|bpm:skip|tags:rock;live>Rock|%1|%2")
                            .arg(Path(QStringLiteral("rock")), Path(QStringLiteral("lists/best.m3u8")));
    Run(cmd, QStringLiteral("Rock"));
    EXPECT_EQ(Files(QStringLiteral("Rock")), "other/c.wav rock/a.wav rock/sub/b.wav");
    const TPlaylistEntry a = Info(Path(QStringLiteral("rock/a.wav")));
    // The stored level is the gain that leads to the target: a file measured at -23 would get -16
    // - (-23) = +7. The tolerance allows for two different loudness meters.
    EXPECT_NEAR(a.Level, -16 - reportstest::FfmpegLoudness(Path(QStringLiteral("rock/a.wav"))), 0.2);
    // Cue points are in milliseconds. The file has 0.5 seconds of silence and then 2 of tone, so
    // sound starts near 500 and ends near 2500.
    EXPECT_NEAR(a.CueIn, 500, 60);
    EXPECT_NEAR(a.CueOut, 2500, 60);
    EXPECT_EQ(a.BPM, QStringLiteral("-1")); // under a minute: no tempo
    EXPECT_EQ(a.TagsList, QStringLiteral("live\trock"));
    EXPECT_FALSE(a.DateAdded.isEmpty());
    EXPECT_NEAR(Info(Path(QStringLiteral("rock/sub/b.wav"))).Level,
                -16 - reportstest::FfmpegLoudness(Path(QStringLiteral("rock/sub/b.wav"))), 0.2);

    // Gone from the sources: gone from the library. Skip keeps the stored level.
    QFile::remove(Path(QStringLiteral("rock/sub/b.wav")));
    // The playlist is not named this time, so other/c.wav has to leave the library too, although
    // the file still exists.
    Run(QStringLiteral("<normalize:-10;skip>Rock|%1").arg(Path(QStringLiteral("rock"))), QStringLiteral("Rock"));
    EXPECT_EQ(Files(QStringLiteral("Rock")), "rock/a.wav");
    // A new measurement against -10 would have raised the level by 6; an unchanged value shows
    // that skip left the stored one alone.
    EXPECT_EQ(Info(Path(QStringLiteral("rock/a.wav"))).Level, a.Level);
    // An unreadable playlist is reported and the other sources still count.
    Run(QStringLiteral("Rock|%1|%2").arg(Path(QStringLiteral("gone.m3u")), Path(QStringLiteral("other"))),
        QStringLiteral("Rock"));
    EXPECT_TRUE(Log.Has(QStringLiteral("0 makelibrary: unable to read playlist (file not found) playlist: \"%1\"")
                            .arg(Path(QStringLiteral("gone.m3u")))));
    // Removal still works after the playlist error: rock/a.wav goes because its folder is no
    // longer a source. The whole folder is listed now, so unlisted.wav comes in.
    EXPECT_EQ(Files(QStringLiteral("Rock")), "other/c.wav other/unlisted.wav");
}

TEST_P(MakeLibrary, NeverEmptiesALibraryByMistake)
{
    Track(QStringLiteral("m/a.wav"));
    Track(QStringLiteral("m/b.wav"));
    const QString single = Track(QStringLiteral("single.wav"));
    Run(QStringLiteral("Main|%1").arg(Path(QStringLiteral("m"))), QStringLiteral("Main"));
    const QStringList both{"m/a.wav", "m/b.wav"};
    ASSERT_EQ(LibraryFiles(QStringLiteral("Main")), both);

    // No source: refused, the library stays.
    EXPECT_FALSE(vc::RunMakeLibraryCommand(QStringLiteral("Main")));
    EXPECT_TRUE(Log.Has(QStringLiteral("0 [W1] makelibrary command: no source specified")));
    EXPECT_EQ(LibraryFiles(QStringLiteral("Main")), both);
    // A single file adds itself and switches the removal off for the whole job.
    Run(QStringLiteral("<>Main|%1").arg(single), QStringLiteral("Main"));
    EXPECT_EQ(Files(QStringLiteral("Main")), "m/a.wav m/b.wav single.wav");
    // A folder that is not there has not lost its tracks.
    Run(QStringLiteral("Main|%1").arg(Path(QStringLiteral("offline"))), QStringLiteral("Main"));
    // The missing folder is the sole source, so plain mirroring would have left nothing. Compare a
    // file deleted from a folder that still exists, which does leave the library.
    EXPECT_EQ(Files(QStringLiteral("Main")), "m/a.wav m/b.wav single.wav");
}

TEST_P(MakeLibrary, ClosingStopsAndJoinsAJobUnderWay)
{
    QDir().mkpath(Path(QStringLiteral("long")));
    // Seventy seconds is above the one minute below which no tempo is found, and forty such files
    // give the job enough work to be caught while running.
    const std::vector<float> clicks = Clicks(70);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(vctest::writeFloatWav(Path(QStringLiteral("long/%1.wav").arg(i, 2, 10, QLatin1Char('0'))), clicks, 1, 22050));
    ASSERT_TRUE(vc::RunMakeLibraryCommand(QStringLiteral("<bpm|normalize:-16>Long|%1").arg(Path(QStringLiteral("long")))));
    ASSERT_TRUE(vctest::waitUntil([] { return vc::LibraryUpdateCount() == 1; }, 60000));
    vc::WaitForLibraryUpdates();
    EXPECT_EQ(vc::LibraryUpdateCount(), 0);
    // A job that is stopped early still writes the completion line and leaves the running events.
    EXPECT_TRUE(Log.Has(QStringLiteral("2 makelibrary \"Long\" complete.")));
    EXPECT_TRUE(vc::GetRunningEvents().isEmpty());
    // Whatever was measured was measured whole: a stored tempo is a tempo, never "-1" from a stop.
    for (int i = 0; i < 40; ++i) {
        // An empty tempo is fine: the job was stopped before it stored one for this file.
        const TPlaylistEntry e = Info(Path(QStringLiteral("long/%1.wav").arg(i, 2, 10, QLatin1Char('0'))));
        EXPECT_TRUE(e.BPM.isEmpty() || e.BPM == QStringLiteral("120")) << i << " " << e.BPM.toStdString();
    }
}

TEST(MakeLibraryJob, AJobThatCannotRunIsAFailureNotACompletion)
{
    reportstest::EnsurePlayerSettings();
    // The fixture would open a storage, so this is a plain test that closes any storage left open
    // and checks that the pointer is null.
    DoneAdditionalInfoStorage();
    ASSERT_EQ(dmSQLite, nullptr);
    reportstest::TLogSink log;
    vc::SetMainLogService(&log);
    EXPECT_FALSE(vc::RunMakeLibraryCommand(QStringLiteral("Lib|/music")));
    vc::SetMainLogService(nullptr);
    // Comparing the whole log also proves that no completion line was written beside the failure.
    EXPECT_EQ(log.Take(), QStringList{"0 makelibrary \"Lib\" failed: no track database"});
    EXPECT_EQ(vc::LibraryUpdateCount(), 0);
}

// Each fixture test runs once per backend; the server runs skip themselves when no server is
// available.
INSTANTIATE_TEST_SUITE_P(Backends, MakeLibrary, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

} // namespace
