/*
 * Checks when an event is due and how long it has to wait, by setting up an event and asking
 * CheckEventTime at a chosen moment. The fixture makes both scheduler clocks return Now, so these
 * results do not depend on the real time. Most rules are rows of a table, run as one parameterized
 * test per row; separate tests cover what a check writes back into the event or passes to the
 * sweeper hooks. The remaining tests check the text forms of custom times and weekdays and need no
 * clock.
 */
#include "core/formatting.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace vc;

namespace {

QDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Converts the whole moment, time of day included; nothing is cut off to the day.
TDateTime Day(const QDateTime &A) { return ToTDateTime(A); }

class ScheduleTimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SchedulerClock().Station = [this] { return Now; };
        SchedulerClock().System = [this] { return Now; };
    }
    // The clock lambdas capture this, so they must not outlive the fixture.
    void TearDown() override
    {
        SchedulerClock().Station = nullptr;
        SchedulerClock().System = nullptr;
    }
    bool DueAt(TSchedule &E, const QDateTime &ANow)
    {
        Now = ANow;
        // The 0 stands for the live clock, and such a check also updates IntTimeToStart. Any other
        // value is a simulated moment and leaves that field alone.
        return CheckEventTime(E, 0);
    }
    QDateTime Now;
};

// 2027-03-01 is a Monday.
struct TDueCase
{
    // Also becomes the test's name, with everything but letters and digits turned into '_'. Two
    // names must therefore differ in more than punctuation, as test names have to be unique.
    const char *Name;
    // Changes a default event. Day flags begin with Sunday, so a '1' in third place means Tuesday,
    // such as 2 March 2027.
    std::function<void(TSchedule &)> Setup;
    // The rules use this clock less one second. At 00:00:00.500 on Tuesday they still see Monday
    // 23:59:59.500, so an event for Tuesday midnight is not due yet.
    QDateTime Now;
    // The start window runs from just under one second before the event's time to 4 seconds after
    // it, on the clock less one second. For 12:00:00 that makes 12:00:00.200 and 12:00:04.900 due,
    // but not 12:00:00.100 or 12:00:05.100.
    bool Due;
};

// Sets a time without a date, as day zero plus the time of day. The weekdays stay as the event has
// them, so rows for certain days set Days themselves.
void Daily(TSchedule &E, int h, int m, int s)
{
    E.Time = Day(QDateTime(QDate(1899, 12, 30), QTime(h, m, s)));
}

// The repeat limit counts the first start: 23:00 every 30 minutes with a limit of 4 gives 23:00,
// 23:30, 00:00 and 00:30. The Monday flag belongs to the first start, so the two after midnight
// run on Tuesday. The fifth week flag means the last such weekday of the month: 22 February 2027
// is the fourth and last Monday and is due, while 22 March is not, because the 29th follows. A
// DTMF event starts by time 5 minutes late, and StartEarlier moves 10:00 to 09:57 for an item of
// 180000 ms.
const TDueCase DueCases[] = {
    {"noon before window", [](TSchedule &e) { Daily(e, 12, 0, 0); }, At(2027, 3, 1, 12, 0, 0, 100), false},
    {"noon first tick in window", [](TSchedule &e) { Daily(e, 12, 0, 0); }, At(2027, 3, 1, 12, 0, 0, 200), true},
    {"noon late in window", [](TSchedule &e) { Daily(e, 12, 0, 0); }, At(2027, 3, 1, 12, 0, 4, 900), true},
    {"noon after window", [](TSchedule &e) { Daily(e, 12, 0, 0); }, At(2027, 3, 1, 12, 0, 5, 100), false},
    {"23:59:59 in window before midnight", [](TSchedule &e) { Daily(e, 23, 59, 59); },
     At(2027, 3, 1, 23, 59, 59, 500), true},
    {"23:59:59 still due across midnight", [](TSchedule &e) { Daily(e, 23, 59, 59); },
     At(2027, 3, 2, 0, 0, 0, 500), true},
    {"00:00:00 on its weekday", [](TSchedule &e) { Daily(e, 0, 0, 0); e.Days = {'0', '0', '1', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 0, 0, 1, 200), true},
    {"00:00:00 on another weekday", [](TSchedule &e) { Daily(e, 0, 0, 0); e.Days = {'0', '0', '1', '0', '0', '0', '0'}; },
     At(2027, 3, 1, 0, 0, 1, 200), false},
    {"00:00:00 a tick before midnight of its day", [](TSchedule &e) { Daily(e, 0, 0, 0); e.Days = {'0', '0', '1', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 0, 0, 0, 500), false},
    {"repeat Monday 23:00", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 1, 23, 0, 2), true},
    {"repeat Monday 23:30", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 1, 23, 30, 2), true},
    {"repeat Tuesday 00:00", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 0, 0, 0, 800), true},
    {"repeat Tuesday 00:30", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 0, 30, 0, 800), true},
    {"repeat not Tuesday 01:00", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 1, 0, 2), false},
    {"repeat not Tuesday 23:00", [](TSchedule &e) { Daily(e, 23, 0, 0); e.bRepeat = true; e.nRepeatPer = 30; e.RepeatLimit = true; e.nRepeat = 4; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 2, 23, 0, 2), false},
    {"repeat limit of 0 starts", [](TSchedule &e) { Daily(e, 10, 0, 0); e.bRepeat = true; e.RepeatLimit = true; e.nRepeat = 0; },
     At(2027, 3, 1, 10, 0, 2), false},
    {"hour grid 10:15:30", [](TSchedule &e) { e.TimeType = 1; e.Hours = QString(24, '0'); e.Hours[10] = '1'; e.Minutes = "0,15"; e.Seconds = "30"; },
     At(2027, 3, 1, 10, 15, 32), true},
    {"hour grid off-hour", [](TSchedule &e) { e.TimeType = 1; e.Hours = QString(24, '0'); e.Hours[10] = '1'; e.Minutes = "0,15"; e.Seconds = "30"; },
     At(2027, 3, 1, 11, 15, 32), false},
    {"hour grid with 23 hours", [](TSchedule &e) { e.TimeType = 1; e.Hours = QString(23, '1'); e.Minutes = "0"; },
     At(2027, 3, 1, 10, 0, 2), false},
    {"hour grid minute 60", [](TSchedule &e) { e.TimeType = 1; e.Hours = QString(24, '1'); e.Minutes = "60"; },
     At(2027, 3, 1, 10, 0, 2), false},
    {"custom times on a weekday", [](TSchedule &e) { e.TimeType = 2; e.AdditionalTime = "1899-12-30 08:30:00;1;0111110"; },
     At(2027, 3, 1, 8, 30, 2), true},
    {"custom times at the weekend", [](TSchedule &e) { e.TimeType = 2; e.AdditionalTime = "1899-12-30 08:30:00;1;0111110"; },
     At(2027, 3, 7, 8, 30, 2), false},
    {"fourth Monday of a four-Monday month with the last-week flag",
     [](TSchedule &e) { Daily(e, 9, 0, 0); e.UseWeeks = true; e.Weeks = {'0', '0', '0', '0', '1'}; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 2, 22, 9, 0, 2), true},
    {"fifth Monday with the last-week flag",
     [](TSchedule &e) { Daily(e, 9, 0, 0); e.UseWeeks = true; e.Weeks = {'0', '0', '0', '0', '1'}; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 29, 9, 0, 2), true},
    {"fourth Monday of a five-Monday month with the last-week flag",
     [](TSchedule &e) { Daily(e, 9, 0, 0); e.UseWeeks = true; e.Weeks = {'0', '0', '0', '0', '1'}; e.Days = {'0', '1', '0', '0', '0', '0', '0'}; },
     At(2027, 3, 22, 9, 0, 2), false},
    {"dated event on its date", [](TSchedule &e) { e.UseDate = true; e.UseDaysOfWeek = false; e.Time = Day(At(2027, 3, 3, 9, 0, 0)); },
     At(2027, 3, 3, 9, 0, 2), true},
    {"dated event another day", [](TSchedule &e) { e.UseDate = true; e.UseDaysOfWeek = false; e.Time = Day(At(2027, 3, 3, 9, 0, 0)); },
     At(2027, 3, 4, 9, 0, 2), false},
    {"yearly on 29 February in a leap year", [](TSchedule &e) { e.UseDate = true; e.EveryYear = true; e.UseDaysOfWeek = false; e.Time = Day(At(2024, 2, 29, 9, 0, 0)); },
     At(2028, 2, 29, 9, 0, 2), true},
    {"yearly 29 February not on 28 February", [](TSchedule &e) { e.UseDate = true; e.EveryYear = true; e.UseDaysOfWeek = false; e.Time = Day(At(2024, 2, 29, 9, 0, 0)); },
     At(2027, 2, 28, 9, 0, 2), false},
    {"yearly 29 February not on 1 March", [](TSchedule &e) { e.UseDate = true; e.EveryYear = true; e.UseDaysOfWeek = false; e.Time = Day(At(2024, 2, 29, 9, 0, 0)); },
     At(2027, 3, 1, 9, 0, 2), false},
    {"end time 18:00, start 17:00", [](TSchedule &e) { Daily(e, 17, 0, 0); e.DelTaskAction = 3; e.DelTaskTime = Day(QDateTime(QDate(1899, 12, 30), QTime(18, 0))); },
     At(2027, 3, 1, 17, 0, 2), true},
    {"end time 18:00, start 18:30", [](TSchedule &e) { Daily(e, 18, 30, 0); e.DelTaskAction = 3; e.DelTaskTime = Day(QDateTime(QDate(1899, 12, 30), QTime(18, 0))); },
     At(2027, 3, 1, 18, 30, 2), false},
    {"disabled", [](TSchedule &e) { Daily(e, 12, 0, 0); e.EnabledEvent = false; }, At(2027, 3, 1, 12, 0, 2), false},
    {"DTMF event by time 5 minutes late", [](TSchedule &e) { Daily(e, 10, 0, 0); e.DTMFOn = true; },
     At(2027, 3, 1, 10, 5, 2), true},
    {"DTMF event not at its own time", [](TSchedule &e) { Daily(e, 10, 0, 0); e.DTMFOn = true; },
     At(2027, 3, 1, 10, 0, 2), false},
    {"start earlier by 3 minutes", [](TSchedule &e) { Daily(e, 10, 0, 0); e.StartEarlier = true; e.ItemDuration = 180000; },
     At(2027, 3, 1, 9, 57, 2), true},
    {"start earlier, not at its time", [](TSchedule &e) { Daily(e, 10, 0, 0); e.StartEarlier = true; e.ItemDuration = 180000; },
     At(2027, 3, 1, 10, 0, 2), false},
};

// Joins the fixture's clock with the table row, so a row needs no setup code beyond its own
// lambda.
class DueCaseTest : public ScheduleTimingTest, public ::testing::WithParamInterface<TDueCase>
{
};

TEST_P(DueCaseTest, DueAsTheRulesSay)
{
    TSchedule e;
    GetParam().Setup(e);
    // The row's name is added to the failure text, as the generated test name has lost its
    // punctuation.
    EXPECT_EQ(DueAt(e, GetParam().Now), GetParam().Due) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DueCaseTest, ::testing::ValuesIn(DueCases), [](const auto &info) {
    std::string s = info.param.Name;
    // GoogleTest allows only letters, digits and '_' here, so "23:59:59 in window" becomes
    // 23_59_59_in_window. The cast matters because isalnum is undefined for negative char values.
    for (char &c : s)
        if (!isalnum(uchar(c)))
            c = '_';
    return s;
});

} // namespace

TEST_F(ScheduleTimingTest, TimeToStartCountsToTheNextStart)
{
    TSchedule e;
    Daily(e, 12, 0, 0);
    EXPECT_FALSE(DueAt(e, At(2027, 3, 1, 12, 0, 5, 100)));
    // To 12:00 tomorrow from the clock less one second.
    EXPECT_NEAR(e.IntTimeToStart * 86400.0, 86400.0 - 4.1, 0.01);
    // The result does not matter here, only the time it writes: 11:00:00 less one second is 3601
    // seconds before noon.
    DueAt(e, At(2027, 3, 1, 11, 0, 0));
    EXPECT_NEAR(e.IntTimeToStart * 86400.0, 3601.0, 0.01);
    e.EnabledEvent = false;
    DueAt(e, At(2027, 3, 1, 11, 0, 0));
    // A disabled event must not keep the 3601 seconds of the check before.
    EXPECT_EQ(e.IntTimeToStart, NeverTimeToStart);
}

TEST_F(ScheduleTimingTest, BrokenRulesNeverStartAndRepairThePeriod)
{
    TSchedule grid;
    grid.TimeType = 1;
    // One flag short of the 24 hours. The whole grid is then refused, although the flag for 10
    // o'clock is there.
    grid.Hours = QString(23, '1');
    grid.Minutes = "0";
    DueAt(grid, At(2027, 3, 1, 10, 0, 2));
    EXPECT_EQ(grid.IntTimeToStart, NeverTimeToStart);

    TSchedule rep;
    Daily(rep, 10, 0, 0);
    rep.bRepeat = true;
    rep.nRepeatPer = 0;
    // A period of 0 counts as 1 minute, so 10:01 is the first repeat after 10:00. The check also
    // writes the 1 back into the event.
    EXPECT_TRUE(DueAt(rep, At(2027, 3, 1, 10, 1, 2)));
    EXPECT_EQ(rep.nRepeatPer, 1);
}

TEST_F(ScheduleTimingTest, SimulatedMomentLeavesTheLiveValue)
{
    TSchedule e;
    Daily(e, 10, 0, 0);
    e.StartEarlier = true;
    e.ItemDuration = 180000;
    // A marker value, which shows whether a simulated check writes to the live field.
    e.IntTimeToStart = 42;
    Now = At(2027, 3, 1, 9, 0, 0);
    // A simulated moment is held against the event's own time. The live rule would start this
    // event at 09:57, yet here it is due at 10:00:01.
    EXPECT_TRUE(CheckEventTime(e, Day(At(2027, 3, 1, 10, 0, 1))));
    EXPECT_EQ(e.IntTimeToStart, 42);
    CheckEventTime(e, Day(At(2027, 3, 1, 9, 0, 0)));
    // Exactly one hour: neither the 3 minutes of StartEarlier nor the one second taken off the
    // live clock enters the simulated value.
    EXPECT_NEAR(e.TestTimeToStart * 86400.0, 3600.0, 0.01);
}

TEST(ScheduleTimingText, AdditionalTimesRoundTrip)
{
    // Entries are separated by '|' and hold a time, a flag for using the days, and seven day flags
    // from Sunday on.
    const QString text = "1899-12-30 08:30:00;1;0111110|1899-12-30 17:45:10;0;1111111";
    const TScheduleTimeArray a = ParseAdditionalTimes(text);
    ASSERT_EQ(a.size(), 2);
    EXPECT_TRUE(a[0].UseDays);
    EXPECT_EQ(FlagText(a[0].Days), "0111110");
    EXPECT_EQ(FormatAdditionalTimes(a), text);
    // Missing fields keep the defaults; a short mask keeps the later flags.
    const TScheduleTimeArray b = ParseAdditionalTimes("junk;1;01");
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].Time, 0);
    // The two given flags replace the first two of the default 1111111, which gives 0111111.
    EXPECT_EQ(FlagText(b[0].Days), "0111111");
    EXPECT_TRUE(ParseAdditionalTimes("").isEmpty());
}

TEST(ScheduleTimingText, DayMaskOfCustomTimes)
{
    TSchedule e;
    e.TimeType = 2;
    e.UseDaysOfWeek = false;
    // The masks of both times are merged: 0110000 and 0000010 give 0110010. The event's own
    // UseDaysOfWeek is off and does not stop this.
    e.AdditionalTime = "1899-12-30 08:30:00;1;0110000|1899-12-30 09:30:00;1;0000010";
    TScheduleDays mask;
    bool useDays = false;
    GetEventDayMask(e, mask, useDays);
    EXPECT_TRUE(useDays);
    EXPECT_EQ(FlagText(mask), "0110010");
    // A time that ignores the days can start on any of them, so merging no longer works and the
    // event's own Days are used instead.
    e.AdditionalTime += "|1899-12-30 10:00:00;0;0000000";
    // The parsed times are kept in the event, so they are dropped here to have the longer text
    // read again.
    e.AdditionalTimeArr.clear();
    e.UseDaysOfWeek = true;
    e.Days = {'1', '0', '1', '0', '1', '0', '1'};
    GetEventDayMask(e, mask, useDays);
    EXPECT_EQ(FlagText(mask), "1010101");
}

TEST(ScheduleTimingText, WeekdayLabels)
{
    const QString letters = "SMTWTFS";
    // Monday to Friday. A set flag shows its letter and a cleared one a dash.
    const TScheduleDays mask{'0', '1', '1', '1', '1', '1', '0'};
    const QString dash(QChar(0x2013));
    const TDateTime today = Day(At(2027, 3, 1, 0, 0, 0));
    EXPECT_EQ(FormatWeekdaysWith(mask, true, false, 0, today, letters, false), dash + "MTWTF" + dash);
    // The last argument puts Monday first, which moves Sunday's dash from the front to the end.
    EXPECT_EQ(FormatWeekdaysWith(mask, true, false, 0, today, letters, true), "MTWTF" + dash + dash);
    // With neither weekdays nor a date in use, all seven letters appear, whatever the mask says.
    EXPECT_EQ(FormatWeekdaysWith(mask, false, false, 0, today, letters, false), "SMTWTFS");
    // A date: its weekday letter in brackets (2027-03-03 is a Wednesday); past dates none.
    EXPECT_EQ(FormatWeekdaysWith(mask, false, true, Day(At(2027, 3, 3, 9, 0, 0)), today, letters, false),
              dash + dash + dash + "[W]" + dash + dash + dash);
    EXPECT_EQ(FormatWeekdaysWith(mask, false, true, Day(At(2027, 2, 3, 9, 0, 0)), today, letters, false), "");
}

TEST_F(ScheduleTimingTest, SweeperTriggerPreloadsThenInserts)
{
    int preloads = 0;
    QList<int64_t> inserts;
    // Fixed playback values, so the insert position further down can be worked out by hand.
    SweeperHooks().PlaybackInfo = [] {
        TFillerPlaybackInfo i;
        i.Playing = true;
        i.HasCurrent = true;
        i.BufferedMs = 1000;
        i.HasMainStream = true;
        i.MixOutMarkMs = 500;
        return i;
    };
    SweeperHooks().StartSweeperPreload = [&](TSchedule &) { ++preloads; };
    SweeperHooks().InsertSweepers = [&](TSchedule &, int64_t ms) { inserts << ms; };
    TSchedule e;
    Daily(e, 12, 0, 0);
    e.UseFillers = true;
    e.FillerMaxAmount = 60;
    // The clock less one second is 11:58:01, which is 119 seconds before the start.
    DueAt(e, At(2027, 3, 1, 11, 58, 2)); // under 2 minutes before: preload
    EXPECT_EQ(preloads, 1);
    EXPECT_TRUE(inserts.isEmpty());
    // The preload hook only counts, so the list is filled by hand. With an entry in it, the next
    // check inserts and does not preload again.
    e.FillerData.D.append(TPlaylistEntry());
    DueAt(e, At(2027, 3, 1, 11, 59, 31)); // 30 s before: insert
    ASSERT_EQ(inserts.size(), 1);
    // The clock less one second is 11:59:30, so 30000 ms remain. Taking off the 1000 buffered and
    // adding the mark at 500 and the fixed 1900 gives 31400.
    EXPECT_EQ(inserts[0], 30000 - 1000 + 500 + 1900);
    // The clock set back an hour does not block the spacing for that hour.
    TSchedule f;
    Daily(f, 11, 0, 0);
    f.UseFillers = true;
    f.FillerMaxAmount = 60;
    f.FillerData.D.append(TPlaylistEntry());
    // The last insert seems to lie an hour ahead of the clock, as after setting it back.
    f.FillerData.TS = Day(At(2027, 3, 1, 12, 0, 0));
    DueAt(f, At(2027, 3, 1, 10, 59, 31));
    // Three seconds after the insert the spacing holds again: f adds one insert and not two, which
    // makes 2 with the one from e.
    DueAt(f, At(2027, 3, 1, 10, 59, 34));
    EXPECT_EQ(inserts.size(), 2);
    // The hooks hold references to locals of this test, and TearDown resets only the clocks.
    SweeperHooks() = TSweeperHooks();
}
