/*
 * Runs the scheduler's text commands through TSchedulerCommandServices and checks their effect
 * along with the exact text given to the ReportError hook. The services object reaches its
 * surroundings through std::function hooks, so a fixture fills in those its commands need and
 * records what arrives there. Run, send and generate commands may finish on background jobs: their
 * tests wait for the jobs, or for a visible result, before they compare. The other commands are
 * checked as soon as the call returns. The port map, the profile and the log service are global,
 * so a test that sets one to its own object or device takes it out again before that goes away.
 */
#include "player/scheduler/tests/eventstart_fixture.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/carts.h"
#include "core/datafolder.h"
#include "core/dspitems.h"
#include "platform/audiolib/audiolib.h"
#include "player/playout/vc_tracklist.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace vc;
using namespace vc::schedtest;

namespace {

// Reports from the workers, kept until the test reads them.
struct TReports
{
    // Guards Lines, because a job may report from its own thread while the test thread polls or
    // takes.
    QMutex Lock;
    QStringList Lines;
    void Add(const QString &AText)
    {
        QMutexLocker l(&Lock);
        Lines << AText;
    }
    // Copying out and emptying happen under one lock, so a report that comes in meanwhile is
    // neither lost nor seen twice. In the table tests this also keeps the reports of one case out
    // of the next.
    QStringList Take()
    {
        QMutexLocker l(&Lock);
        return std::exchange(Lines, {});
    }
    // Looks without removing, so a wait can poll it and the Take that follows still gets the text.
    bool Any()
    {
        QMutexLocker l(&Lock);
        return !Lines.isEmpty();
    }
};

QString WriteScript(const QString &AFileName, const QString &ABody)
{
    QFile f(AFileName);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + ABody).toUtf8());
    // Closing writes out the buffered text and gives up the write handle; Linux refuses to execute
    // a file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return AFileName;
}

// The count is static, so it belongs to no single services object: a job left behind by one test
// would hold up the wait of the next.
bool WaitForJobs() { return vctest::waitUntil([] { return TSchedulerCommandServices::RunningJobs() == 0; }, 60000); }

// The "<missing>" text tells an absent file from an empty one in a failed comparison. It holds no
// newline, so a wait that counts lines reads 0 until the file exists.
QString ReadAll(const QString &AFileName)
{
    QFile f(AFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

} // namespace

// Code 1 is the one warning; the other codes above 0 are errors. Numbers outside 0 to 4, such as
// 259 and -1, share "unknown error".
TEST(ListsmithExitCodes, Table)
{
    struct
    {
        int Code;
        TListsmithRes Res;
        const char *Msg;
    } cases[] = {
        {0, TListsmithRes::rOK, ""},
        {1, TListsmithRes::rWarning, "error while creating a playlist; please see the log for details"},
        {2, TListsmithRes::rError, "timeout"},
        {3, TListsmithRes::rError, "preset not found"},
        {4, TListsmithRes::rError, "preset and file name count mismatch"},
        {259, TListsmithRes::rError, "unknown error"},
        {-1, TListsmithRes::rError, "unknown error"},
    };
    for (const auto &c : cases) {
        // Starts non-empty so that code 0 has to clear the text, not just leave it alone.
        QString m = "x";
        EXPECT_EQ(CheckListsmithExitCode(c.Code, m), c.Res) << c.Code;
        EXPECT_EQ(m, c.Msg);
    }
}

TEST(CodePage, Windows1252)
{
    // The euro sign becomes the single byte 80 and the dash 96, while the Cyrillic letter has no
    // place in the code page and turns into "?". The literal is split after \x80 because a hex
    // escape takes in all hex digits that follow, and the "5" would become part of it.
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("Caf\u00e9 \u20ac5 \u2013 \u0416")), QByteArray("Caf\xe9 \x80" "5 \x96 ?"));
}

// Reports is declared before Svc and is therefore destroyed after it, as the hook inside Svc
// writes into Reports.
struct RunTest : ::testing::Test
{
    QTemporaryDir Tmp;
    TReports Reports;
    TSchedulerCommandServices Svc;
    void SetUp() override
    {
        Svc.ReportError = [this](const QString &t) { Reports.Add(t); };
        // In seconds. The run command waits ten times this, so the scripts that exit at once end
        // well within the limit.
        Svc.GenerationTimeout = [] { return 1; };
    }
};

TEST_F(RunTest, ArgumentsArePassedAsWritten)
{
    const QString out = Tmp.filePath("args.txt");
    // Writes one line per argument it receives, so the line count shows whether an argument was
    // split or joined on the way.
    const QString rec = WriteScript(Tmp.filePath("rec.sh"), "for a; do printf '%s\\n' \"$a\" >> \"" + out + "\"; done\n");
    // A shell would act on all three arguments: it would end a command at ";", run the "$(...)"
    // part and split at the space.
    Svc.ProcessRunCommand({rec, {"a;b", "$(touch " + Tmp.filePath("pwned") + ")", "two words"}}, false, "n/a");
    // The script appends line by line, so the file may be read half-written; the third newline
    // shows that the last argument has arrived.
    ASSERT_TRUE(vctest::waitUntil([&] { return ReadAll(out).count('\n') == 3; }, 10000));
    EXPECT_EQ(ReadAll(out), "a;b\n$(touch " + Tmp.filePath("pwned") + ")\ntwo words\n");
    EXPECT_FALSE(QFileInfo::exists(Tmp.filePath("pwned")));
    EXPECT_TRUE(Reports.Take().isEmpty());
}

TEST_F(RunTest, MissingProgramIsReported)
{
    const QString prog = Tmp.filePath("nothere");
    Svc.ProcessRunCommand({prog, {"-x"}}, false, "n/a");
    // Taken without a wait: a program that can't be started is reported before ProcessRunCommand
    // returns, with the system's error text and the command line.
    EXPECT_EQ(Reports.Take(), QStringList({"run command error: No such file or directory (" + prog + " -x)"}));
}

TEST_F(RunTest, GeneratorExitCodesAreReported)
{
    // Exits with its first argument, so a case picks the exit code by passing it on the command
    // line.
    const QString gen = WriteScript(Tmp.filePath("gen.sh"), "exit $1\n");
    struct
    {
        const char *Code;
        QString Preset;
        QString Report; // empty: none
    } cases[] = {
        {"0", "Morning", ""},
        {"1", "Morning", "Listsmith Warning: 1 (error while creating a playlist; please see the log for details) preset: \"Morning\""},
        {"3", "Morning", "Listsmith Error: 3 (preset not found) preset: \"Morning\""},
        {"4", "n/a", "Listsmith Error: 4 (preset and file name count mismatch) preset: \"n/a\""},
    };
    for (const auto &c : cases) {
        // The true flag has the exit code read as a generator's, with the meanings of
        // CheckListsmithExitCode.
        Svc.ProcessRunCommand({gen, {c.Code}}, true, c.Preset);
        // Without this wait the report of one case could turn up in the next one's Take.
        ASSERT_TRUE(WaitForJobs());
        const QStringList r = Reports.Take();
        EXPECT_EQ(r, c.Report.isEmpty() ? QStringList() : QStringList({c.Report})) << c.Code;
    }
}

TEST_F(RunTest, GeneratorStillRunningIsSaidSo)
{
    Svc.GenerationTimeout = [] { return 0; }; // the run command waits ten times as long: no time
    const QString flag = Tmp.filePath("done");
    // The flag file is made after the sleep, so it can exist at the end only if the program was
    // allowed to run on past the report.
    const QString gen = WriteScript(Tmp.filePath("gen.sh"), "sleep 1; touch \"" + flag + "\"\n");
    Svc.ProcessRunCommand({gen, {}}, true, "Night");
    ASSERT_TRUE(vctest::waitUntil([&] { return Reports.Any(); }, 10000));
    EXPECT_EQ(Reports.Take(), QStringList({"Listsmith still running after 0 s, preset: \"Night\""}));
    // Left running, not ended: it finishes its work.
    ASSERT_TRUE(WaitForJobs());
    EXPECT_TRUE(QFileInfo::exists(flag));
}

// A pseudo-terminal pair plays the serial port: the command opens the slave side by its device
// name, and the test reads at the master what was sent.
struct SendTest : ::testing::Test
{
    // The fixture keeps its own slave handle open for the whole test. On Linux a read at the
    // master fails once no slave handle is left, which would happen when the command closes its
    // own.
    int Master = -1, Slave = -1;
    QString SlaveName;
    TReports Reports;
    TSchedulerCommandServices Svc;
    void SetUp() override
    {
        char name[256];
        ASSERT_EQ(openpty(&Master, &Slave, name, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(Slave, &t);
        // Raw mode turns off the terminal's output processing, which would otherwise expand "\n"
        // to "\r\n" and make "Hello\r\n" arrive as "Hello\r\r\n".
        cfmakeraw(&t);
        tcsetattr(Slave, TCSANOW, &t);
        SlaveName = QString::fromLocal8Bit(name);
        ComPortMap().insert("com1", SlaveName);
        Svc.ReportError = [this](const QString &t) { Reports.Add(t); };
    }
    void TearDown() override
    {
        // The map outlives the fixture, and its entry names a device that is gone once both ends
        // are closed.
        ComPortMap().remove("com1");
        ::close(Slave);
        ::close(Master);
    }
    // Collects until at least ABytes have come or the wait runs out, then returns what there is,
    // so output that is too short shows up in the caller's comparison.
    QByteArray Read(int ABytes)
    {
        QByteArray r;
        vctest::waitUntil(
            [&] {
                char buf[256];
                const int fl = fcntl(Master, F_GETFL);
                // A blocking read would hang when nothing was sent, and the wait could never reach
                // its time limit.
                fcntl(Master, F_SETFL, fl | O_NONBLOCK);
                const ssize_t n = ::read(Master, buf, sizeof buf);
                // An empty non-blocking read gives -1, which must not reach append: QByteArray
                // takes a negative length to mean a null-terminated string.
                if (n > 0)
                    r.append(buf, n);
                return r.size() >= ABytes;
            },
            5000);
        return r;
    }
};

TEST_F(SendTest, TextGoesOutAsGiven)
{
    Svc.ProcessSendCommand("send com1 Hello");
    EXPECT_EQ(Read(7), QByteArray("Hello\r\n"));
    // The port name is found whatever its case. With the space but no text after it, a bare line
    // end is sent; without the space the command is a syntax error, as the next test shows.
    Svc.ProcessSendCommand("send COM1 ");
    EXPECT_EQ(Read(2), QByteArray("\r\n"));
    ASSERT_TRUE(WaitForJobs());
    EXPECT_TRUE(Reports.Take().isEmpty());
}

TEST_F(SendTest, BadCommandsAreRefused)
{
    Svc.ProcessSendCommand("send com1");
    // The port has to be a name in ComPortMap; a path typed in its place is refused as an unknown
    // port, not opened.
    Svc.ProcessSendCommand("send /etc/passwd x");
    Svc.ProcessSendCommand("send ../../tmp/x x");
    EXPECT_EQ(Reports.Take(), QStringList({"send: Invalid command syntax",
                                          "send command error: unknown port \"/etc/passwd\"",
                                          "send command error: unknown port \"../../tmp/x\""}));
    ComPortMap().insert("com9", "/nonexistent/tty");
    Svc.ProcessSendCommand("send com9 x");
    ASSERT_TRUE(WaitForJobs());
    ComPortMap().remove("com9");
    // A missing device is refused at once, not by the worker.
    EXPECT_EQ(Reports.Take(), QStringList({"send command error: no device /nonexistent/tty for port \"com9\""}));
}

// Generate jobs over a real playback: the playlist the generator writes is inserted.
class GenerateTest : public EventStartTest
{
protected:
    void SetUp() override
    {
        EventStartTest::SetUp();
        Svc.ReportError = [this](const QString &t) { Reports.Add(t); };
        // Reads the member at the time of the call, so a test can change Timeout after SetUp.
        Svc.GenerationTimeout = [this] { return Timeout; };
        Song = Track("gen.wav", 2, 440);
        // Exits with the code the preset names ("code3"); "sleep" outlives the time-out.
        Gen = WriteScript(Dir.filePath("gen.sh"), "for a; do case \"$a\" in -preset=*) p=\"${a#-preset=}\";; "
                                                  "-out=*) o=\"${a#-out=}\";; esac; done\n"
                                                  "case \"$p\" in sleep*) sleep 30;; slow*) sleep 1;; esac\n"
                                                  "printf '#EXTM3U\\n%s\\n' \"" + Song + "\" > \"$o\"\n"
                                                  "case \"$p\" in *code*) exit \"${p##*code}\";; esac\nexit 0\n");
    }
    // A finishing job inserts into the playlist of the base fixture, so the jobs must end before
    // that fixture is torn down.
    void TearDown() override
    {
        EXPECT_TRUE(WaitForJobs());
        EventStartTest::TearDown();
    }
    // Raising N gives the job its own number and output file, even when two run with the same
    // preset. An AEventIdx of -1 starts a job that belongs to no event.
    QString Start(const QString &APreset, int AEventIdx)
    {
        const QString out = Dir.filePath(QStringLiteral("LSTemp_%1.m3u8").arg(++N));
        QFile(out).open(QIODevice::WriteOnly | QIODevice::NewOnly);
        Svc.StartPlaylistGenerator({Gen, {"-preset=" + APreset, "-out=" + out, "-player=1"}}, APreset, N, out,
                                   AEventIdx);
        return out;
    }
    // Counts the items that came from a generated playlist; the tracks made by Fill are other
    // files.
    int Inserted() const
    {
        int n = 0;
        for (int i = 0; i < Pl.Count(); ++i)
            n += Pl.GetPlaylistItem(i)->FN == Song;
        return n;
    }

    TReports Reports;
    TSchedulerCommandServices Svc;
    QString Song, Gen;
    int Timeout = 30;
    int N = 0;
};

TEST_F(GenerateTest, ExitCodesDecideTheInsertion)
{
    Fill("TT");
    AddEvent("generate x");
    struct
    {
        const char *Preset;
        int Inserted;
        // The texts end with a full stop here, unlike those of the run command for the same codes.
        QString Report;
    } cases[] = {
        {"code0", 1, ""},
        {"code1", 1, "Listsmith Warning: 1 (error while creating a playlist; please see the log for details) preset: \"code1\"."},
        {"code3", 0, "Listsmith Error: 3 (preset not found) preset: \"code3\"."},
        {"code4", 0, "Listsmith Error: 4 (preset and file name count mismatch) preset: \"code4\"."},
    };
    for (const auto &c : cases) {
        // The playlist is kept from case to case, so the increase is compared: "code0" takes the
        // count from 0 to 1, "code1" from 1 to 2, and the two errors leave it at 2.
        const int before = Inserted();
        const QString out = Start(c.Preset, 0);
        EXPECT_EQ(GetRunningEvents().size(), 1);
        // The entry is there as soon as the start call returns. Its text is built from the preset
        // of the job, not from the event's own "generate x".
        EXPECT_EQ(GetRunningEvents()[0].Action, QString("generate ") + c.Preset);
        ASSERT_TRUE(WaitForJobs());
        EXPECT_TRUE(GetRunningEvents().isEmpty());
        EXPECT_EQ(Inserted() - before, c.Inserted) << c.Preset;
        EXPECT_EQ(Reports.Take(), c.Report.isEmpty() ? QStringList() : QStringList({c.Report})) << c.Preset;
        // The temporary playlist is removed after a failure as well as after a success.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(GenerateTest, TimeOutEndsTheGeneratorAndInsertsNothing)
{
    Fill("T");
    // One second against a script that sleeps for 30. The script never exits with 2, so the code 2
    // in the report comes from the service itself.
    Timeout = 1;
    Start("sleep", -1);
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(Inserted(), 0);
    EXPECT_EQ(Reports.Take(), QStringList({"Listsmith Error: 2 (timeout) preset: \"sleep\". Please try increasing the "
                                           "timeout in Settings->Scheduler."}));
}

TEST_F(GenerateTest, TwoJobsAtOnceWithoutAnEvent)
{
    Fill("T");
    const QString a = Start("slow", -1), b = Start("slow", -1);
    EXPECT_NE(a, b);
    // Both scripts are still in their one-second sleep here, so both jobs are listed together.
    EXPECT_EQ(GetRunningEvents().size(), 2);
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(Inserted(), 2);
    EXPECT_TRUE(Reports.Take().isEmpty());
}

TEST_F(GenerateTest, EventDeletedWhileRunningDropsThePlaylist)
{
    Fill("T");
    AddEvent("generate slow");
    Start("slow", 0);
    // Happens during the script's sleep, so the generator ends with success after its event has
    // gone; the playlist is dropped for the missing event, not for an exit code.
    ClearAllEvents(false);
    AddEvent("another"); // a new event at the same index is not the job's event
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(Inserted(), 0);
    EXPECT_TRUE(Log.Lines.contains("0 Unable to load generated playlist: Event does not exist"))
        << Log.Lines.join("\n").toStdString();
}

// dsp and eqpreset on a real chain over a processing stream.
class ChainCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        InitPlugins(nullptr, Tmp.path(), QString(), nullptr, {}, QString(), 0);
        // Device 0 is the "no sound" device of BASS, so no sound card is needed. The result isn't
        // checked because the call fails when an earlier test has already initialised the device;
        // BASS_SetDevice then selects it for this thread.
        BASS_Init(0, 48000, 0);
        BASS_SetDevice(0);
        // A dummy stream has no data of its own and exists to carry the effects.
        Chan = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
        ASSERT_NE(Chan, 0u);
        Manager.SetDSPList(&List);
        Manager.SetWorkChannel(Chan);
        // The list indexes 0 to 2 are the numbers 1 to 3 in a "dsp" command. The second equalizer
        // is there to show that "eqpreset" changes just the first.
        for (TIntDSPKind k : {TIntDSPKind::dspGain, TIntDSPKind::dspEqualizer, TIntDSPKind::dspEqualizer}) {
            TDSPItemC *it = List.Add();
            it->T = TDSPType::dspIntegrated;
            it->IntDSPKind = k;
            it->State = TPluginState::psActive;
            it->Params = k == TIntDSPKind::dspGain ? QStringList{"0"} : QStringList(10, "0");
        }
        Manager.StartAllDSPs();
        Svc.ReportError = [this](const QString &t) { Reports.Add(t); };
        Svc.DSPManager = [this] { return &Manager; };
        Svc.UpdateEqualizer = [this] { ++EqWindowUpdates; };
    }
    void TearDown() override
    {
        // The effects are stopped while the channel they work on still exists.
        for (int i = 0; i < List.Count(); ++i)
            Manager.StopDSP(i);
        BASS_StreamFree(Chan);
        InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
    }
    // Gives one digit per item, "1" when it is marked active and also has its effect object: "101"
    // means that the second is off. The mark alone doesn't count.
    QString States() const
    {
        QString s;
        for (int i = 0; i < List.Count(); ++i)
            s += List.Items(i)->State == TPluginState::psActive && List.Items(i)->IntDsp ? '1' : '0';
        return s;
    }
    QTemporaryDir Tmp;
    TDSPItemsC List;
    TDSPManager Manager{QStringLiteral("Main")};
    DWORD Chan = 0;
    TReports Reports;
    TSchedulerCommandServices Svc;
    int EqWindowUpdates = 0;
};

TEST_F(ChainCommandsTest, DspSwitchesItems)
{
    struct
    {
        const char *Cmd;
        const char *States;
        QString Report;
    } cases[] = {
        {"dsp disable 2", "101", ""},
        {"dsp disable", "000", ""},
        {"dsp enable 1", "100", ""},
        {"dsp enable 9", "100", ""},
        {"dsp enable", "111", ""},
        {"dsp disable 0", "111", "\"dsp\" command: invalid index\""},
        {"dsp disable x", "111", "\"dsp\" command: invalid index\""},
        {"dsp on", "111", "\"dsp\" command invalid parameter"},
        {"dsp", "111", "\"dsp\" command not enough parameters"},
    };
    // The cases share one chain and build on each other: "111" becomes "101", then "000", then
    // "100". Number 9 is past the end and is ignored silently, while 0 and "x" are reported as
    // invalid.
    for (const auto &c : cases) {
        Svc.RunDSPCommand(c.Cmd);
        EXPECT_EQ(States(), c.States) << c.Cmd;
        EXPECT_EQ(Reports.Take(), c.Report.isEmpty() ? QStringList() : QStringList({c.Report})) << c.Cmd;
    }
}

TEST_F(ChainCommandsTest, EqPresetLoadsIntoTheFirstEqualizer)
{
    ASSERT_TRUE(SaveEqualizerPreset("Rock", {1, -2, 3, -4, 5, -6, 7, -8, 9, -10}));
    ASSERT_TRUE(SaveEqualizerPreset("jazz", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    struct
    {
        const char *Cmd;
        QString Params; // of the first equalizer
        // The name is kept as typed: "eqpreset JAZZ" finds the preset saved as "jazz" and leaves
        // "JAZZ" here. A preset that isn't found changes neither the name nor the values.
        QString Preset;
        QString Report;
    } cases[] = {
        {"eqpreset Rock", "1,-2,3,-4,5,-6,7,-8,9,-10", "Rock", ""},
        {"eqpreset JAZZ", "2,2,2,2,2,2,2,2,2,2", "JAZZ", ""},
        {"eqpreset rock", "1,-2,3,-4,5,-6,7,-8,9,-10", "rock", ""},
        {"eqpreset Missing", "1,-2,3,-4,5,-6,7,-8,9,-10", "rock", "Equalizer preset \"Missing\" not found."},
        {"eqpreset ../../Rock", "1,-2,3,-4,5,-6,7,-8,9,-10", "rock", "Equalizer preset \"../../Rock\" not found."},
    };
    for (const auto &c : cases) {
        Svc.RunEqPresetCommand(c.Cmd);
        EXPECT_EQ(List.Items(1)->Params.join(','), c.Params) << c.Cmd;
        EXPECT_EQ(List.Items(1)->PresetName, c.Preset) << c.Cmd;
        EXPECT_EQ(List.Items(2)->Params.join(','), "0,0,0,0,0,0,0,0,0,0");
        EXPECT_EQ(Reports.Take(), c.Report.isEmpty() ? QStringList() : QStringList({c.Report})) << c.Cmd;
    }
    // Three of the five commands found their preset, and the two that failed didn't refresh the
    // window.
    EXPECT_EQ(EqWindowUpdates, 3);
    // A chain without an equalizer reports nothing.
    List.Items(1)->IntDSPKind = List.Items(2)->IntDSPKind = TIntDSPKind::dspGain;
    Svc.RunEqPresetCommand("eqpreset Missing");
    EXPECT_TRUE(Reports.Take().isEmpty());
}

TEST(AutoIntroCommand, SwitchesRulesByName)
{
    TProfileStd prof;
    SetProfile(&prof);
    // Names are compared without regard to case or outer spaces, on both sides: "news " finds
    // "News" and " traffic" finds " Traffic ". A name with no rule, such as "unknown", is passed
    // over without a report.
    for (const char *n : {"News", " Traffic ", "Sports"}) {
        TAutoJingle *j = prof.GetAutoJingles()->Add();
        j->Name = n;
        j->Enabled = false;
    }
    TReports reports;
    TSchedulerCommandServices svc;
    svc.ReportError = [&](const QString &t) { reports.Add(t); };
    auto enabled = [&] {
        QString s;
        for (int i = 0; i < prof.GetAutoJingles()->Count(); ++i)
            s += prof.GetAutoJingles()->Items(i)->Enabled ? '1' : '0';
        return s;
    };
    svc.RunAutoIntroCommand("autointro enable news , traffic,unknown");
    EXPECT_EQ(enabled(), "110");
    svc.RunAutoIntroCommand("autointro disable traffic");
    EXPECT_EQ(enabled(), "100");
    EXPECT_TRUE(reports.Take().isEmpty());
    svc.RunAutoIntroCommand("autointro toggle news");
    EXPECT_EQ(reports.Take(), QStringList({"autintro: invalid command cyntax"}));
    // The global profile pointer must not outlive prof, which ends with this test.
    SetProfile(nullptr);
}

TEST(WeatherCommand, RateLimitWithoutOwnKey)
{
    playouttest::EnsureSettingsModule();
    TKeptLog log;
    SetMainLogService(&log);
    TReports reports;
    TSchedulerCommandServices svc;
    svc.ReportError = [&](const QString &t) { reports.Add(t); };
    int64_t tick = 1000; // the first command runs however short the uptime
    svc.TickMs = [&] { return tick; };
    QStringList started;
    std::function<void()> fail;
    // Keeps the failure callback instead of fetching anything, so the test can make the last
    // update fail later on.
    svc.Weather = [&](const QString &c, std::function<void()> f) {
        started << c;
        fail = std::move(f);
    };
    PlayerIni()->WeatherDataSource = 1;
    PlayerIni()->AccuWeatherApiKey.clear();
    struct
    {
        int64_t Advance;
        bool OwnKey;
        bool Runs;
    } steps[] = {{0, false, true}, {600000, false, false}, {1200000, false, true}, {60000, true, true}};
    // Without an own key the command runs at tick 1000, is skipped at 601000 and runs at 1801000.
    // That is 30 minutes after the first run but 20 after the skipped one, so the test fixes the
    // limit between 10 and 30 minutes. With an own key it runs again just one minute later.
    for (const auto &s : steps) {
        tick += s.Advance;
        PlayerIni()->AccuWeatherApiKey = s.OwnKey ? "key" : "";
        const qsizetype before = started.size();
        svc.RunWeatherCommand("weather city");
        EXPECT_EQ(started.size() - before, s.Runs ? 1 : 0) << s.Advance;
    }
    EXPECT_EQ(log.Lines.count("2 Weather command skipped: rate limitation."), 1);
    // A failed update holds nothing back.
    PlayerIni()->AccuWeatherApiKey.clear();
    // Calls the callback of the latest run. The key has been cleared, so the command one second
    // later would be held back if the failure hadn't lifted the limit.
    fail();
    EXPECT_EQ(reports.Take(), QStringList({"Weather update failed."}));
    tick += 1000;
    svc.RunWeatherCommand("weather city");
    // Three runs from the table and the one after the failure.
    EXPECT_EQ(started.size(), 4);
    SetMainLogService(nullptr);
}

// ---- load text ----

class LoadTextCommand : public playouttest::DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        SetProfile(&Prof);
        // Type 7 makes a notepad tab and 0 a playlist tab. Tab indexes start at 0 in each zone, so
        // "News" is 2/1 in zone 2 and 3/0 in zone 3.
        auto add = [](TPlaylistTabs *ATabs, const char *ACaption, int AType) {
            TPlaylistTab *t = ATabs->Add();
            t->Caption = QString::fromUtf8(ACaption);
            t->TabType = AType;
        };
        add(Prof.GetZone2Tabs(), "Music", 0);
        add(Prof.GetZone2Tabs(), "News", 7);
        add(Prof.GetZone3Tabs(), "News", 7);
        add(Prof.GetZone3Tabs(), "Weather", 7);
        Svc.ShowNotepadText = [this](int AZone, int ATab, const QString &AText) {
            Shown << QStringLiteral("%1/%2 %3").arg(AZone).arg(ATab).arg(AText);
        };
    }
    void TearDown() override { SetProfile(nullptr); }
    TProfileStd Prof;
    TSchedulerCommandServices Svc;
    QStringList Shown;
};

TEST_F(LoadTextCommand, FillsTheNotepadTabOfItsZone)
{
    // A text that names an existing file is replaced by the file's contents if it lies in the user
    // data folder, and refused if it lies elsewhere. A path where nothing exists is shown as plain
    // text.
    const QString inside = UsrDir() + QStringLiteral("notes.txt");
    ASSERT_TRUE(vctest::writeFile(inside, QStringLiteral("Grüße\nfrom a file").toUtf8()));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(vctest::writeFile(outside, "not to be shown"));
    const QString syntax = QStringLiteral("Invalid command syntax");
    const QString noTab = QStringLiteral("Specified notepad tab does not exist.");
    const struct
    {
        // An empty Answer means success. Shown is "zone/tab text", or empty when nothing may reach
        // the notepad. The text is trimmed, although the caption is not.
        QString Cmd, Answer, Shown;
    } cases[] = {
        {"load text News;Hello", "", "2/1 Hello"},
        {"load text news;  Hello there  ", "", "2/1 Hello there"},
        {"load text Z3 News;Hi", "", "3/0 Hi"},
        {"load text z3 weather;x", "", "3/1 x"},
        {"load text Weather;x", "", "3/1 x"}, // zone 2 first, then zone 3
        {"load text News ;x", noTab, ""},     // the caption is not trimmed
        {"load text Music;x", noTab, ""},     // a playlist tab, not a notepad
        {"load text Z1 News;x", noTab, ""},
        {"load text Z4 News;x", noTab, ""},
        {"load text Z2 Weather;x", noTab, ""},
        {"load text Zed;x", noTab, ""}, // a leading Z is a zone prefix
        {"load text ", syntax, ""},
        {"load text News Hello", syntax, ""},
        {"load text News;" + inside, "", "2/1 Grüße\nfrom a file"},
        {"load text News;/no/such/file", "", "2/1 /no/such/file"},
        {"load text News;" + outside, "File access denied: " + outside, ""},
        {"load text News;" + elsewhere.path(), "", "2/1 " + elsewhere.path()}, // a folder is text
    };
    for (const auto &c : cases) {
        Shown.clear();
        EXPECT_EQ(Svc.LoadNotepadText(c.Cmd), c.Answer) << c.Cmd.toStdString();
        EXPECT_EQ(Shown, c.Shown.isEmpty() ? QStringList() : QStringList{c.Shown}) << c.Cmd.toStdString();
    }
    // Without a window that shows notes the command answers so and shows nothing.
    Svc.ShowNotepadText = nullptr;
    EXPECT_EQ(Svc.LoadNotepadText("load text News;Hello"), QStringLiteral("Notepad tabs are not available."));
    // The tab is looked up before the hook is checked, so a wrong caption gets its own answer even
    // with no window.
    EXPECT_EQ(Svc.LoadNotepadText("load text Nothing;Hello"), noTab);
}

// ---- series ----

class SeriesCommand : public playouttest::DataFolderTest
{
};

TEST_F(SeriesCommand, AdvancesTheSeriesOfTheNamedTrackList)
{
    // Empty files: a listing needs only the names. A quote in the folder name tests the
    // quoted form of the command.
    const QString dir = Tmp.path() + QStringLiteral("/it's on");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char *n : {"a.mp3", "b.mp3", "c.mp3"})
        ASSERT_TRUE(vctest::writeFile(dir + u'/' + QLatin1String(n), QByteArray()));
    const QString series = dir + QStringLiteral("*10");
    // The services object has no hook for the list; the command works on this same shared one, so
    // its effect can be seen here.
    TTrackList &tl = CommonTrackList();
    // Asking for the next track doesn't move the series on: the second call, after a command for
    // an unknown list, still gives "a.mp3".
    auto take = [&] { return QFileInfo(tl.GetNextTrack(series, true, true)).fileName(); };
    TSchedulerCommandServices svc;
    const struct
    {
        QString Cmd, Next;
    } cases[] = {
        {"series advance /no/such/list*10", "a.mp3"}, // an unknown list: nothing happens
        {"series advance " + series, "b.mp3"},
        {"series advance '" + QString(series).replace("'", "''") + "'", "c.mp3"},
        {"series ADVANCE " + series, "a.mp3"}, // from the last back to the first
        {"series next " + series, "a.mp3"},    // not an advance: nothing
    };
    EXPECT_EQ(take(), QStringLiteral("a.mp3"));
    // The order matters, as the series keeps its place between cases: a, b, c and back to a. The
    // quoted form doubles the quote in the folder name, so "it's on" is written "it''s on" and
    // must reach the same list.
    for (const auto &c : cases) {
        svc.RunSeriesCommand(c.Cmd);
        EXPECT_EQ(take(), c.Next) << c.Cmd.toStdString();
    }
}
