#pragma once
// When an event is due, and how long until its next start. All moments are day numbers
// (TDateTime) on the station clock, which tests replace through SchedulerClock().
//
//   if (vc::CheckEventTime(*ev, 0)) StartEvent(...);   // live: also fills IntTimeToStart
//   vc::CheckEventTime(*ev, simulatedMoment);         // fills TestTimeToStart only
//
// Main thread only (the events are the main thread's).
#include "core/schedule.h"
#include "core/services.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace vc {

constexpr double NeverTimeToStart = 2147483647.0;
constexpr double EventLeadWindow = 0.00001;                   // 0.864 s
constexpr double EventLateWindow = 0.000046296296296296294;   // 4 s
constexpr double EventClockShift = 0.000011574074074074073;   // 1 s
constexpr double EventRepeatBias = 0.000005;                  // half the lead window

// The clocks and settings the scheduler reads; tests set their own.
struct TSchedulerClock
{
    TGetCurrentTime Station;          // default NowInTimeZone
    TGetCurrentTime System;           // the system calendar (EveryYear); default local time
    std::function<int64_t()> Ticks;   // default GetTickCountMS
};
TSchedulerClock &SchedulerClock();
TDateTime GetSchedulerTime();
int64_t GetSchedulerTicks();

// Settings the timing reads (PlayerIni when it exists, else these defaults).
int DTMFPeriodSetting();
int DTMFPeriodAfterSetting();

// Days from AMoment to ANow; a clock set back more than 5 s before AMoment counts as a
// long time, so a stored moment never blocks for the hour the clock went back.
constexpr double ClockSetBackLimit = 5.0 / 86400.0;
double ElapsedSinceMoment(TDateTime ANow, TDateTime AMoment);

// The time of day of a day number, and its weekday index (0 Sunday .. 6 Saturday).
double EventFrac(TDateTime A);
int EventWeekday(TDateTime A);

TDateTime GetEventTime(const TSchedule &AEvent);
TDateTime GetDelTaskTime(const TSchedule &AEvent);

TScheduleTimeArray ParseAdditionalTimes(const QString &AText);
QString FormatAdditionalTimes(const TScheduleTimeArray &AArray);

// Copies AText into AFlags from the first flag on; flags beyond the text keep their value.
// A control character (a lone CR, a NUL for a character outside Latin-1) cannot be written
// back into a key: it becomes "1", the flag it has always counted as (not "0").
template <size_t N>
void CopyFlagText(std::array<char, N> &AFlags, const QString &AText)
{
    for (size_t i = 0; i < N && i < size_t(AText.size()); ++i) {
        const char c = AText.at(qsizetype(i)).toLatin1();
        AFlags[i] = (unsigned char)c < 0x20 || c == 0x7F ? '1' : c;
    }
}
template <size_t N>
QString FlagText(const std::array<char, N> &AFlags)
{
    QString s;
    for (char c : AFlags)
        s += QLatin1Char(c);
    return s;
}

// The due test of one event; ATime 0 is the live clock.
bool CheckEventTime(TSchedule &AEvent, TDateTime ATime);
// The same for event AIndex of the event list (false outside it).
bool CheckEventTime(int AIndex, TDateTime ATime);

void GetEventDayMask(TSchedule &AEvent, TScheduleDays &AMask, bool &AUseDays);
// AToday: the station clock's date; ADayLetters: first letters of the short day names,
// Sunday first; AWeekStartsMonday moves Sunday to the end.
QString FormatWeekdays(const TScheduleDays &AMask, bool AUseDays, bool AUseDate, TDateTime ADate);
QString FormatWeekdaysWith(const TScheduleDays &AMask, bool AUseDays, bool AUseDate, TDateTime ADate,
                           TDateTime AToday, const QString &ADayLetters, bool AWeekStartsMonday);

// What the sweeper trigger needs of the main playback; the sweeper room provides it.
struct TFillerPlaybackInfo
{
    bool Playing = false;
    bool HasCurrent = false;
    double BufferedMs = 0;   // (mix position - playback position) x stretch factor
    bool HasNext = false;
    int64_t NextTrackMs = 0; // next track's duration x stretch factor, truncated
    bool HasMainStream = false;
    int64_t MixOutMarkMs = 0; // the main stream's mix-out mark x stretch factor, rounded
};

// The sweeper room's entry points; idle while unset.
struct TSweeperHooks
{
    std::function<TFillerPlaybackInfo()> PlaybackInfo;
    std::function<void(TSchedule &AEvent)> StartSweeperPreload;
    std::function<void(TSchedule &AEvent, int64_t AAmountMs)> InsertSweepers;
    int SweeperMinTimeMs = 0; // overridden by PlayerIni when it exists
};
TSweeperHooks &SweeperHooks();

// The sweeper trigger after a live evaluation.
void CheckFillers(TSchedule &AEvent);

} // namespace vc
