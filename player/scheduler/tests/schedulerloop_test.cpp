/*
 * Runs the scheduler tick against a settable clock and checks which commands start, when and how
 * often. The fixture points the scheduler's clock, command executor and log at its own members;
 * tests add events, set the local time and step on in 240 ms ticks, then read the recorded runs
 * and log lines. The schedule list, state, host and clock are shared by the whole process, so the
 * fixture empties the list first and puts everything back afterwards. The last tests leave the
 * loop and check the timer, the countdown texts and the calls made to registered frames.
 */
#include "core/exception.h"
#include "core/formatting.h"
#include "playback/commands.h"
#include "player/scheduler/vc_scheduler.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

using namespace vc;

namespace {

// Keeps a log line as its kind, a space and the text, so one string comparison checks both: "0
// Scheduler error: boom" has kind 0.
struct TKeptLog : IMainLogService
{
    QStringList Lines;
    void WriteMainLog(const QString &AText, int AKind) override { Lines << QString::number(AKind) + " " + AText; }
};

// The run loop on a settable station clock in a zone with summer time; commands are
// recorded with the wall-clock time they ran at.
class SchedulerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearAllEvents(false);
        SchedulerClock().Station = [this] { return QDateTime::fromMSecsSinceEpoch(Ms, Zone); };
        SchedulerClock().System = SchedulerClock().Station;
        // Commands are recorded and not carried out, so a "scheduler on" event changes no state
        // here. The result still carries the kind read from the command text.
        SchedulerHost().ExecCmd = [this](const QString &c, int32_t idx) {
            Runs.push_back({c, QDateTime::fromMSecsSinceEpoch(Ms, Zone).toString("yyyy-MM-dd hh:mm:ss.zzz t"), idx});
            TScheduleCmdRes r;
            r.Code = GetCommandKind(c);
            return r;
        };
        SetMainLogService(&Log);
        SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
    }
    // The callbacks capture this while the scheduler's globals outlive the fixture, so they must
    // be gone before it is destroyed. This also runs after a failed ASSERT, which leaves the test
    // body early.
    void TearDown() override
    {
        SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
        SchedulerState().SetManual(false);
        SchedulerState().SetManualVisible(false);
        SetMainLogService(nullptr);
        SchedulerHost() = TSchedulerHost();
        SchedulerClock().Station = nullptr;
        SchedulerClock().System = nullptr;
        GSchedulerTickProbe = nullptr;
        ClearAllEvents(false);
    }
    TSchedule *Add(const QString &AAction, int h, int m, int s = 0)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        // 30 December 1899 is day zero of a TDateTime, so the value is a bare time of day: 12:00
        // gives 0.5.
        e->Time = ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(h, m, s)));
        // The list owns the event. The returned pointer is good until the event is deleted or the
        // list is cleared.
        return ScheduleList().Add(std::move(e));
    }
    // Takes the date and time as wall-clock time in Zone, whatever zone ALocal carries. An earlier
    // time turns the clock back.
    void SetLocal(const QDateTime &ALocal) { Ms = QDateTime(ALocal.date(), ALocal.time(), Zone).toMSecsSinceEpoch(); }
    // Ticks every 240 ms for ASeconds of real (UTC) time.
    void TickFor(int64_t ASeconds)
    {
        // TickFor(1) makes 5 ticks, at 0, 240, 480, 720 and 960 ms, and leaves Ms 1200 ms further
        // on. The next call goes on from there, so consecutive calls keep the even spacing.
        const int64_t end = Ms + ASeconds * 1000;
        for (; Ms < end; Ms += 240)
            SchedulerTick();
    }
    int Count(const QString &AAction) const
    {
        int n = 0;
        for (const auto &r : Runs)
            n += r.Cmd == AAction;
        return n;
    }
    struct TRun
    {
        QString Cmd;
        QString At;
        int Idx;
    };
    QTimeZone Zone{"Europe/Berlin"};
    // UTC milliseconds, read by both clocks. Ticking only ever adds to it; the summer time jumps
    // come from converting it to Zone.
    int64_t Ms = 0;
    std::vector<TRun> Runs;
    TKeptLog Log;
};

} // namespace

TEST_F(SchedulerLoopTest, ThroughMidnightEachStartsOnce)
{
    // This event is still due for some seconds after midnight, and many ticks fall into each start
    // window. A count of 1 shows that neither the date change nor a later tick starts it again.
    Add("setvol 1", 23, 59, 59);
    Add("setvol 2", 0, 0, 0);
    Add("setvol 3", 0, 0, 30);
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(23, 59, 0)));
    TickFor(120);
    EXPECT_EQ(Count("setvol 1"), 1);
    EXPECT_EQ(Count("setvol 2"), 1);
    EXPECT_EQ(Count("setvol 3"), 1);
    EXPECT_TRUE(Log.Lines.contains("5 Starting event \"setvol 2\""));
    EXPECT_TRUE(Log.Lines.contains("5 Command \"setvol 2\""));
}

// Starts follow the wall clock: none in the skipped spring hour, again in the repeated
// autumn hour.
TEST_F(SchedulerLoopTest, SummerTimeChanges)
{
    struct TCase
    {
        QDate Day;
        int Hours; // ticked from 01:00 local
        // Starts of the events at 01:30, 02:30, 03:00 and 02:59:58 (due within 4 s after
        // its time, it still starts when the clock jumps to 03:00).
        int Expected[4];
    };
    // Both days run from 01:00 to 04:00 local: 2 real hours in March, where 02:00 to 03:00 is
    // missing, and 4 in October, where that hour comes twice. So 02:30 starts 0 times and 2 times.
    const TCase cases[] = {{QDate(2027, 3, 28), 2, {1, 0, 1, 1}}, {QDate(2027, 10, 31), 4, {1, 2, 1, 2}}};
    for (const TCase &c : cases) {
        ClearAllEvents(false);
        Runs.clear();
        Add("setvol 1", 1, 30);
        Add("setvol 2", 2, 30);
        Add("setvol 3", 3, 0);
        Add("setvol 4", 2, 59, 58);
        SetLocal(QDateTime(c.Day, QTime(1, 0)));
        TickFor(c.Hours * 3600);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Count(QString("setvol %1").arg(i + 1)), c.Expected[i]) << c.Day.toString().toStdString() << " " << i;
    }
}

TEST_F(SchedulerLoopTest, ClockSetBackReleasesTheStartFlag)
{
    TSchedule *e = Add("setvol 1", 12, 0);
    e->bRepeat = true;
    e->nRepeatPer = 30;
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(12, 0, 0)));
    // Two seconds leave the clock inside the 12:00 start window, with the event still marked as
    // started.
    TickFor(2);
    ASSERT_EQ(Count("setvol 1"), 1);
    // The 30-minute repeats run round the clock from 12:00, so 11:30 is a start too, as the 47th
    // repeat of the day before. The mark left by the 12:00 start must not suppress it.
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(11, 29, 59)));
    TickFor(10);
    EXPECT_EQ(Count("setvol 1"), 2);
}

TEST_F(SchedulerLoopTest, EventsThatLoadStartOnePerTickInListOrder)
{
    Add("load /a.m3u", 12, 0);
    Add("load /b.m3u", 12, 0);
    // The ticks fall 100, 340, 580, 820 and 1060 ms after 12:00. Both events come due together,
    // yet the second has to wait for a later tick.
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(12, 0, 0, 100)));
    TickFor(1);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Cmd, "load /a.m3u");
    EXPECT_EQ(Runs[1].Cmd, "load /b.m3u");
    // At includes milliseconds, and the clock stands still during a tick, so different texts prove
    // different ticks.
    EXPECT_NE(Runs[0].At, Runs[1].At);
    EXPECT_EQ(Runs[0].Idx, 0);
    EXPECT_EQ(Runs[1].Idx, 1);
}

TEST_F(SchedulerLoopTest, SkipNextRunSkipsOneOccurrence)
{
    TSchedule *e = Add("setvol 1", 12, 0);
    e->bRepeat = true;
    e->nRepeatPer = 1;
    e->SkipNextRun = true;
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(11, 59, 59)));
    // 70 seconds cover the starts at 12:00 and 12:01. The first is skipped and clears the option,
    // the second runs.
    TickFor(70);
    EXPECT_EQ(Count("setvol 1"), 1);
    EXPECT_TRUE(Log.Lines.contains("5 Event was skipped because the \"skip next run\" option is enabled: setvol 1"));
    EXPECT_FALSE(e->SkipNextRun);
}

TEST_F(SchedulerLoopTest, ExpiryDeletesOrDisables)
{
    int rebuilds = 0;
    ScopedConnection c = SchedulerFrameHooks().UpdateSchedulerFrames.connect([&](bool) { ++rebuilds; });
    TSchedule *del = Add("setvol 1", 20, 0);
    // Action 1 deletes the event at DelTaskTime, action 2 disables it. The 20:00 starts lie
    // outside the ticked time.
    del->DelTaskAction = 1;
    del->DelTaskTime = ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(18, 0)));
    TSchedule *dis = Add("setvol 2", 20, 0);
    dis->DelTaskAction = 2;
    dis->DelTaskTime = del->DelTaskTime;
    dis->EnabledEvent = false;
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(17, 59, 59)));
    // The last of these ticks is at 17:59:59.960, just before the expiry; the next call begins at
    // 18:00:00.200.
    TickFor(1);
    EXPECT_EQ(ScheduleList().Count(), 2);
    TickFor(1);
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList()[0], dis);
    EXPECT_EQ(rebuilds, 1);
    TickFor(5); // an already disabled event changes nothing
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(SchedulerLoopTest, SuspendedRunsOnlySchedulerCommandsAndManualHoldsTracks)
{
    Add("scheduler on", 12, 0);
    Add("setvol 1", 12, 0);
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbGrayed);
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(12, 0)));
    // Six seconds outlast the start window, so setvol 1 is held back for all of it and not merely
    // delayed.
    TickFor(6);
    EXPECT_EQ(Count("scheduler on"), 1);
    EXPECT_EQ(Count("setvol 1"), 0);

    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
    SchedulerState().SetManualVisible(true);
    SchedulerState().SetManual(true);
    Add("run /bin/true", 13, 0);
    // A file and not a command: manual mode holds this one and lets the run command through.
    TSchedule *track = Add("/music/a.mp3", 13, 0);
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(13, 0)));
    TickFor(6);
    EXPECT_EQ(Count("run /bin/true"), 1);
    EXPECT_GT(track->ManualStart, 0);
    EXPECT_TRUE(Log.Lines.contains("5 Event was not started because \"Manual\" option is enabled (/music/a.mp3)"));
    SchedulerState().SetManual(true); // manual on again clears the held starts
    EXPECT_EQ(track->ManualStart, 0);
}

TEST_F(SchedulerLoopTest, DTMFStartsInItsWindowOnceAndExitCodesBlock)
{
    QString keys;
    // Captured by reference, so assigning to keys changes what the next tick detects.
    SchedulerHost().DetectedDTMFKeys = [&] { return keys; };
    QStringList exits;
    SchedulerHost().ProcessDTMFExit = [&](const QString &d) { exits << d; };
    TSchedule *e = Add("setvol 7", 10, 0);
    e->DTMFOn = true;
    // Commas separate the codes and blanks around them do not count. A code may stand anywhere in
    // the detected keys, as 12A does in xx12Ayy.
    e->DTMFString = " 12A , 99";
    e->DTMFExitOn = true;
    e->DTMFExitString = "#0";
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(9, 54)));
    keys = "12a";
    TickFor(2); // before the window (5 minutes before): nothing
    EXPECT_EQ(Count("setvol 7"), 0);
    keys.clear();
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(9, 56)));
    TickFor(1);
    keys = "xx12Ayy";
    TickFor(1);
    keys.clear();
    EXPECT_EQ(Count("setvol 7"), 1);
    EXPECT_TRUE(Log.Lines.contains("5 Starting event by DTMF [ 12A , 99]"));
    TickFor(10 * 60); // through its timed start at 10:05: not again
    EXPECT_EQ(Count("setvol 7"), 1);
    keys = "#0";
    TickFor(1);
    // The keys stay detected for a while: every tick ends the event's items again.
    ASSERT_FALSE(exits.isEmpty());
    EXPECT_EQ(exits.filter("#0").size(), exits.size());
    EXPECT_TRUE(e->StartFlag);
}

TEST_F(SchedulerLoopTest, AnErrorInATickIsReportedAndTheNextTickRuns)
{
    Add("setvol 1", 12, 0);
    int calls = 0;
    // Throws in the first tick only. The loop has to catch it, log it as kind 0 and start nothing
    // in that tick.
    GSchedulerTickProbe = [&] {
        if (++calls == 1)
            throw Exception("boom");
    };
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(12, 0, 1)));
    // Calling the tick directly leaves the clock at 12:00:01, so the second tick is still inside
    // the start window and makes up for the first.
    SchedulerTick();
    EXPECT_TRUE(Log.Lines.contains("0 Scheduler error: boom"));
    EXPECT_EQ(Count("setvol 1"), 0);
    SchedulerTick();
    EXPECT_EQ(Count("setvol 1"), 1);
}

TEST_F(SchedulerLoopTest, TimerFollowsTheSwitch)
{
    // SetUp has already switched the scheduler on. The timer must also run while suspended, or
    // scheduler commands could not start then.
    CreateSchedulerTimer();
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
    EXPECT_FALSE(SchedulerTimerEnabled());
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbGrayed);
    EXPECT_TRUE(SchedulerTimerEnabled());
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
    EXPECT_TRUE(SchedulerTimerEnabled());
    FreeSchedulerTimer();
    EXPECT_FALSE(SchedulerTimerEnabled());
}

TEST_F(SchedulerLoopTest, RunInTexts)
{
    TSchedule *e = Add("/music/a.mp3", 12, 0);
    // Times to start are in days, so 30 hours is 1.25, and the text counts hours beyond 24. No
    // tick runs in this test, so UpdateRunIn works on the values set here.
    e->IntTimeToStart = 30.0 / 24.0;
    TSchedule *never = Add("/music/b.mp3", 12, 0);
    never->IntTimeToStart = NeverTimeToStart;
    // Leftovers of an earlier start, which must be wiped once there is no next one.
    never->TimeToStart = "x";
    never->Flashing = true;
    TSchedule *soon = Add("/music/c.mp3", 12, 0);
    soon->IntTimeToStart = 0.5 / 86400.0; // within the announcement time (none without a profile) + 1 s
    TSchedule *cmds = Add("setvol 5", 12, 0);
    cmds->IntTimeToStart = 0.5 / 86400.0;
    SetLocal(QDateTime(QDate(2027, 3, 1), QTime(10, 0, 0)));
    SchedulerState().UpdateRunIn();
    EXPECT_EQ(e->TimeToStart, "30:00:00");
    // 10:00:00 plus 30 hours is 16:00:00 the next day, and the shown time is one second less.
    EXPECT_EQ(e->NextRunStr, "15:59:59");
    EXPECT_EQ(never->TimeToStart, "");
    EXPECT_EQ(never->NextRunStr, "");
    EXPECT_FALSE(never->Flashing);
    EXPECT_TRUE(soon->Flashing);
    EXPECT_FALSE(cmds->Flashing);
}

namespace {
// Writes calls down as text, so their order and arguments can be compared as one joined string.
struct TFrame : ISchedulerFrame
{
    QStringList Seen;
    void ShowSchedulerOn(TSchedulerOnState s) override { Seen << QString("on %1").arg(int(s)); }
    void ShowManual(bool v) override { Seen << QString("manual %1").arg(v); }
    void ShowManualVisible(bool v) override { Seen << QString("visible %1").arg(v); }
    void EnableSwitches(bool a, bool b) override { Seen << QString("enable %1 %2").arg(a).arg(b); }
    void ShowSkipNextRun(bool v) override { Seen << QString("skip %1").arg(v); }
    void Invalidate() override { Seen << "paint"; }
};
} // namespace

TEST_F(SchedulerLoopTest, StateReachesEveryFrame)
{
    TFrame a, b;
    SchedulerState().RegisterFrame(&a);
    SchedulerState().RegisterFrame(&b);
    int status = 0;
    SchedulerState().CbUpdateStatus = [&] { ++status; };
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbGrayed);
    SchedulerState().SetAllowOnSwitch(true);
    SchedulerState().SetUACAllowed(false);
    // Registering sends nothing; the first entry comes from the switch, with 2 for suspended.
    // Disallowing UAC then disables both switches although the on switch is still allowed.
    EXPECT_EQ(a.Seen.join("|"), "on 2|enable 1 1|enable 0 0");
    EXPECT_EQ(b.Seen.join("|"), a.Seen.join("|"));
    EXPECT_EQ(status, 2); // the frames report the switch themselves
    SchedulerState().SetUACAllowed(true);
    // The frames are locals, and TearDown changes the switch again, so they must be unregistered
    // before they go out of scope.
    SchedulerState().UnregisterFrame(&a);
    SchedulerState().UnregisterFrame(&b);
    SchedulerState().CbUpdateStatus = nullptr;
    SchedulerState().SetAllowOnSwitch(false);
}
