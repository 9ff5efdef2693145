/*
 * Works out how long it is until an event runs and whether it is due now. Times are in days: the
 * whole part is the date and the fraction the time of day. CheckEventTime takes the moment,
 * applies the end limit and day rules, searches the event's time pattern and stores the countdown
 * that the rest of the scheduler reads. A live check then calls CheckFillers, which uses this
 * countdown to preload and insert sweepers. Weekday masks hold characters, with '0' for off and
 * Sunday first.
 */
#include "player/scheduler/vc_scheduletiming.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace vc {

TSchedulerClock &SchedulerClock()
{
    static TSchedulerClock c;
    return c;
}

// The Station hook, when set, replaces the real clock for everything that asks for the scheduler's
// time.
TDateTime GetSchedulerTime()
{
    const TSchedulerClock &c = SchedulerClock();
    return ToTDateTime(c.Station ? c.Station() : NowInTimeZone());
}

int64_t GetSchedulerTicks()
{
    const TSchedulerClock &c = SchedulerClock();
    return c.Ticks ? c.Ticks() : GetTickCountMS();
}

static QDate SystemDate()
{
    const TSchedulerClock &c = SchedulerClock();
    return (c.System ? c.System() : QDateTime::currentDateTime()).date();
}

// Both periods are in minutes and fall back to 5 while there is no player ini.
int DTMFPeriodSetting() { return PlayerIni() ? PlayerIni()->DTMFPeriod : 5; }
int DTMFPeriodAfterSetting() { return PlayerIni() ? PlayerIni()->DTMFPeriodAfter : 5; }

// A moment further ahead than ClockSetBackLimit means the clock was set back. It is reported as
// long past, so that waits measured from it end instead of lasting until the clock catches up.
double ElapsedSinceMoment(TDateTime ANow, TDateTime AMoment)
{
    if (ANow < AMoment - ClockSetBackLimit)
        return NeverTimeToStart;
    return ANow - AMoment;
}

// Using floor keeps the result from 0 up to 1 for negative values too: -0.25 gives 0.75.
double EventFrac(TDateTime A) { return A - std::floor(A); }

static QDate DayDate(TDateTime A) { return QDate(1899, 12, 30).addDays(qint64(std::floor(A))); }

// Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0 and leaves Saturday 6, the
// order of the day masks.
int EventWeekday(TDateTime A) { return DayDate(A).dayOfWeek() % 7; }

// The date part replaced by this year's; an impossible date (29 February) leaves A.
static TDateTime WithCurrentYear(TDateTime A)
{
    const QDate d = DayDate(A);
    const QDate n(SystemDate().year(), d.month(), d.day());
    if (!n.isValid())
        return A;
    return double(QDate(1899, 12, 30).daysTo(n)) + EventFrac(A);
}

TDateTime GetEventTime(const TSchedule &AEvent)
{
    return AEvent.EveryYear ? WithCurrentYear(AEvent.Time) : AEvent.Time;
}

TDateTime GetDelTaskTime(const TSchedule &AEvent)
{
    return AEvent.DelTaskEveryYear ? WithCurrentYear(AEvent.DelTaskTime) : AEvent.DelTaskTime;
}

// Entries are separated by "|" and their fields by ";": time, "1" for use days, day flags. A
// missing field or unreadable time keeps the item's default, and the entry is still added.
TScheduleTimeArray ParseAdditionalTimes(const QString &AText)
{
    TScheduleTimeArray res;
    if (AText.isEmpty())
        return res;
    for (const QString &entry : AText.split(QLatin1Char('|'))) {
        TTimeArrayItem it;
        const QStringList f = entry.split(QLatin1Char(';'));
        TDateTime t = 0;
        if (f.size() > 0 && TryISOStrToDateTime(f[0], t))
            it.Time = t;
        if (f.size() > 1)
            it.UseDays = f[1] == QLatin1String("1");
        if (f.size() > 2)
            CopyFlagText(it.Days, f[2]);
        res.append(it);
    }
    return res;
}

QString FormatAdditionalTimes(const TScheduleTimeArray &AArray)
{
    QStringList parts;
    for (const TTimeArrayItem &it : AArray)
        parts << DateTimeToISOStr(it.Time) + QLatin1Char(';') + (it.UseDays ? QLatin1Char('1') : QLatin1Char('0')) +
                     QLatin1Char(';') + FlagText(it.Days);
    return parts.join(QLatin1Char('|'));
}

namespace {

bool FlagOn(char c) { return c != '0'; }

// Days 1 to 7 are week 1 and days 29 to 31 week 5; day 15 gives 14 / 7 + 1 = 3.
int WeekOfMonth(TDateTime A) { return (DayDate(A).day() - 1) / 7 + 1; }

bool DayRulePasses(const TSchedule &E, TDateTime AMoment)
{
    bool ok = true;
    const double day = std::floor(AMoment);
    // With both rules on, the date is the first allowed day and the weekdays choose from there; a
    // date alone must match exactly.
    if (E.UseDate && E.UseDaysOfWeek)
        ok = day >= std::floor(GetEventTime(E)) && FlagOn(E.Days[size_t(EventWeekday(AMoment))]);
    else if (E.UseDate)
        ok = std::fabs(day - std::floor(GetEventTime(E))) < 0.00001;
    else if (E.UseDaysOfWeek)
        ok = FlagOn(E.Days[size_t(EventWeekday(AMoment))]);
    if (ok && E.UseWeeks) {
        const int n = WeekOfMonth(AMoment);
        // The fifth flag also stands for the last such weekday of a month. In a 30-day month the
        // 24th is in week 4 and seven days later is week 1, so it passes; in a 31-day month the
        // 31st is week 5, so it does not.
        ok = FlagOn(E.Weeks[size_t(n - 1)]) || (FlagOn(E.Weeks[4]) && WeekOfMonth(AMoment + 7) < n);
    }
    return ok;
}

// A positive value is time still to go, a negative one is lateness; both ends of the window are
// excluded.
bool IsDueRemaining(double u) { return u < EventLeadWindow && -u < EventLateWindow; }

// Comma-separated minutes 0-59, not empty.
bool ParseGridMinutes(const QString &AText, QList<int> &AOut)
{
    if (AText.trimmed().isEmpty())
        return false;
    for (const QString &p : AText.split(QLatin1Char(','))) {
        bool ok = false;
        const int m = p.trimmed().toInt(&ok);
        if (!ok || m < 0 || m > 59)
            return false;
        AOut.append(m);
    }
    return true;
}

} // namespace

// Zero or a negative ATime means a live check: it uses the scheduler's clock, writes
// IntTimeToStart and runs CheckFillers. A positive one tests that moment and writes
// TestTimeToStart instead. The countdown is stored whether or not the event is due.
bool CheckEventTime(TSchedule &E, TDateTime ATime)
{
    const bool live = ATime <= 0;
    double x = live ? GetSchedulerTime() - EventClockShift : ATime;
    if (E.DTMFOn)
        x -= DTMFPeriodAfterSetting() / 1440.0;
    // Moving the clock ahead by the item's length starts it sooner: an item of 180000 ms set for
    // 12:00 is due at 11:57. A duration of -1 is left out of the sum.
    if (live && E.StartEarlier && E.ItemDuration != -1)
        x += E.ItemDuration / 86400000.0;
    const double e = EventFrac(x);

    auto store = [&](double v) {
        if (live)
            E.IntTimeToStart = v;
        else
            E.TestTimeToStart = v;
    };

    bool validToday = E.EnabledEvent;
    // This action leaves the event in the list and enabled; past its limit the event just has no
    // next start. Actions 1 and 2 are handled by ProcessEventExpiry.
    if (validToday && E.DelTaskAction == 3) {
        if (E.DelTaskUseDate)
            validToday = x < GetDelTaskTime(E);
        else
            validToday = e < EventFrac(E.DelTaskTime);
    }
    if (!validToday) {
        store(NeverTimeToStart);
        if (live)
            CheckFillers(E);
        return false;
    }
    // Yesterday matters too, because a repeating series may run on past midnight.
    validToday = DayRulePasses(E, x);
    const bool validTomorrow = DayRulePasses(E, x + 1);
    const bool validYesterday = DayRulePasses(E, x - 1);

    // The nearest start still ahead today, and in l the nearest one tomorrow, both counted from
    // now.
    double c = NeverTimeToStart;
    double l = NeverTimeToStart;
    bool found = false;
    bool tomorrowCandidate = true; // only custom times need one of their own

    if (E.TimeType == 1) {
        QList<int> minutes;
        if (ParseGridMinutes(E.Minutes, minutes) && E.Hours.size() == 24) {
            bool ok = false;
            const int secs = E.Seconds.trimmed().toInt(&ok);
            const double s = ok ? secs : 0;
            for (int t : minutes) {
                for (int k = 0; k < 24 && !found; ++k) {
                    if (E.Hours.at(k) != QLatin1Char('1'))
                        continue;
                    // Hour 14, minute 30 and 15 seconds give 870.25 / 1440; taking off the current
                    // time of day leaves the days to go.
                    const double u = EventFrac((k * 60 + t + s / 60.0) / 1440.0) - e;
                    if (0 < u && u < c)
                        c = u;
                    if (0 < u + 1 && u + 1 < l)
                        l = u + 1;
                    if (IsDueRemaining(u))
                        found = true;
                }
                if (found)
                    break;
            }
        }
    } else if (E.TimeType == 2) {
        tomorrowCandidate = false;
        if (!E.AdditionalTime.isEmpty()) {
            // The parsed times are kept in the event and reused while not empty, so a change of
            // the text takes effect only once the array is cleared.
            if (E.AdditionalTimeArr.isEmpty())
                E.AdditionalTimeArr = ParseAdditionalTimes(E.AdditionalTime);
            const int wdToday = EventWeekday(x);
            const int wdTomorrow = EventWeekday(x + 1);
            for (const TTimeArrayItem &it : std::as_const(E.AdditionalTimeArr)) {
                const bool todayOk = !it.UseDays || FlagOn(it.Days[size_t(wdToday)]);
                const bool tomorrowOk = !it.UseDays || FlagOn(it.Days[size_t(wdTomorrow)]);
                if (!todayOk && !tomorrowOk)
                    continue;
                const double u = EventFrac(it.Time) - e;
                if (todayOk && 0 < u && u < c)
                    c = u;
                if (tomorrowOk && 0 < u + 1 && u + 1 < l) {
                    l = u + 1;
                    tomorrowCandidate = true;
                }
                if (todayOk && IsDueRemaining(u)) {
                    found = true;
                    break;
                }
            }
        }
    } else if (E.bRepeat) {
        // Keeps the division below from dividing by zero.
        if (E.nRepeatPer < 1)
            E.nRepeatPer = 1;
        // Without a limit the runs fill one day: a period of 25 minutes gives 57 runs.
        const int n = E.RepeatLimit ? E.nRepeat : 1440 / E.nRepeatPer;
        for (int o = 0; o < n; ++o) {
            double u = EventFrac(E.Time) + o * double(E.nRepeatPer) / 1440.0 + EventRepeatBias - e;
            // This run belongs to the series begun yesterday. Starting at 23:00 every hour, the
            // third run is at 01:00; at 00:30 it lies a day and 30 minutes ahead, and taking off
            // the day leaves 30 minutes. Yesterday's day rule decides here, hence validToday is
            // set.
            if (1 < u && u < 2 && validYesterday) {
                u -= 1;
                validToday = true;
            }
            if (0 < u && u < c)
                c = u;
            if (0 < u + 1 && u + 1 < l)
                l = u + 1;
            if (IsDueRemaining(u)) {
                found = true;
                break;
            }
        }
    } else if (E.TimeType == 0) {
        const double u = EventFrac(E.Time) - e;
        c = u;
        l = u + 1;
        found = IsDueRemaining(u);
    }

    double tts = NeverTimeToStart;
    // A start already past today is negative and falls through to tomorrow: a 10:00 event checked
    // at 12:00 shows 22 hours if tomorrow is allowed, otherwise NeverTimeToStart.
    if (validToday && 0 <= c && c != NeverTimeToStart)
        tts = c;
    else if (validTomorrow && tomorrowCandidate)
        tts = l;
    // Has to come before CheckFillers, which reads the stored countdown.
    store(tts);
    if (live)
        CheckFillers(E);
    return validToday && found;
}

// For custom times the result is the event's own days cut down to those that some entry uses.
// Monday to Friday with one entry for Saturday and one for Monday leaves Monday.
void GetEventDayMask(TSchedule &AEvent, TScheduleDays &AMask, bool &AUseDays)
{
    AMask = AEvent.Days;
    AUseDays = AEvent.UseDaysOfWeek;
    if (AEvent.TimeType != 2)
        return;
    if (AEvent.AdditionalTimeArr.isEmpty() && !AEvent.AdditionalTime.isEmpty())
        AEvent.AdditionalTimeArr = ParseAdditionalTimes(AEvent.AdditionalTime);
    if (AEvent.AdditionalTimeArr.isEmpty())
        return;
    if (!AEvent.UseDate)
        AUseDays = true;
    // The stored day flags do not apply while the event's weekday rule is off, so they must not
    // narrow the result.
    if (!AEvent.UseDaysOfWeek)
        AMask = AllScheduleDays();
    TScheduleDays uni{'0', '0', '0', '0', '0', '0', '0'};
    for (const TTimeArrayItem &it : std::as_const(AEvent.AdditionalTimeArr)) {
        // One entry without a day rule runs on any day, which makes the union complete.
        if (!it.UseDays) {
            uni = AllScheduleDays();
            break;
        }
        for (size_t d = 0; d < 7; ++d)
            if (FlagOn(it.Days[d]))
                uni[d] = '1';
    }
    for (size_t d = 0; d < 7; ++d)
        AMask[d] = FlagOn(AMask[d]) && FlagOn(uni[d]) ? '1' : '0';
}

QString FormatWeekdaysWith(const TScheduleDays &AMask, bool AUseDays, bool AUseDate, TDateTime ADate,
                           TDateTime AToday, const QString &ADayLetters, bool AWeekStartsMonday)
{
    static const QChar Dash(0x2013);
    // A date alone shows its weekday in brackets among dashes, so a Wednesday gives three dashes,
    // [W] and three dashes; a past date gives an empty text.
    if (AUseDate && !AUseDays) {
        if (std::floor(ADate) < std::floor(AToday))
            return QString();
        const int wd = EventWeekday(ADate);
        QString s;
        for (int d = 0; d < 7; ++d)
            s += d == wd ? QLatin1Char('[') + ADayLetters.at(d) + QLatin1Char(']') : QString(Dash);
        return s;
    }
    QString s;
    for (int d = 0; d < 7; ++d)
        s += AUseDays && AMask[size_t(d)] == '0' ? Dash : ADayLetters.at(d);
    // Moves Sunday to the end: SMTWTFS becomes MTWTFSS.
    if (AWeekStartsMonday)
        s = s.mid(1) + s.left(1);
    return s;
}

QString FormatWeekdays(const TScheduleDays &AMask, bool AUseDays, bool AUseDate, TDateTime ADate)
{
    QString letters;
    const QLocale loc;
    for (int d = 0; d < 7; ++d) {
        const QString name = loc.dayName(d == 0 ? 7 : d, QLocale::ShortFormat);
        // The placeholder keeps the text at seven letters, which FormatWeekdaysWith indexes by
        // day.
        letters += name.isEmpty() ? QLatin1Char('?') : name.at(0);
    }
    return FormatWeekdaysWith(AMask, AUseDays, AUseDate, ADate, std::floor(GetSchedulerTime()), letters,
                              loc.firstDayOfWeek() == Qt::Monday);
}

TSweeperHooks &SweeperHooks()
{
    static TSweeperHooks h;
    return h;
}

// Works in two stages over repeated live checks: first a preload, then the insertion once the
// event is near enough. FillerData.TS holds the time of the last step and spaces them out.
void CheckFillers(TSchedule &E)
{
    TSweeperHooks &h = SweeperHooks();
    if (!E.UseFillers || !h.PlaybackInfo || E.FillerData.FillerInserted || E.Above)
        return;
    const TFillerPlaybackInfo info = h.PlaybackInfo();
    if (!info.Playing)
        return;
    const int minMs = PlayerIni() ? PlayerIni()->SweeperMinTime : h.SweeperMinTimeMs;
    const double ttsMs = E.IntTimeToStart * 86400000.0;
    if (ttsMs < minMs)
        return;
    const TDateTime now = GetSchedulerTime();
    // With a FillerMaxAmount of 60 the preload starts from 120 seconds before the event, and not
    // within 20 minutes of the last step.
    if (E.IntTimeToStart <= 2.0 * E.FillerMaxAmount / 86400.0 &&
        ElapsedSinceMoment(now, E.FillerData.TS) > 0.01388888888888889) {
        E.FillerData.TS = now;
        if (h.StartSweeperPreload)
            h.StartSweeperPreload(E);
    }
    // A preload has just stamped TS, so the same call stops here; insertion waits over 2 seconds
    // and needs loaded data.
    if (E.IntTimeToStart > E.FillerMaxAmount / 86400.0 || ElapsedSinceMoment(now, E.FillerData.TS) <= 2.0 / 86400.0 ||
        E.FillerData.D.isEmpty())
        return;
    E.FillerData.TS = now;
    if (!info.HasCurrent)
        return;
    // The gap left after the audio already buffered; below zero that audio runs past the event and
    // nothing fits.
    int64_t b = int64_t(std::trunc(ttsMs - info.BufferedMs));
    if (b < 0)
        return;
    if (!E.FillerAllowMax) {
        // No fillers if the next track ends before the event or overruns it by less than
        // FillerMinAmount seconds. With a gap of 60000 and a track of 70000 the overrun is 10000,
        // so a minimum of 15 stops here.
        const int64_t c = info.HasNext ? info.NextTrackMs : 0;
        if (c > 0 && c - b < int64_t(E.FillerMinAmount) * 1000)
            return;
    }
    if (info.HasMainStream)
        b += info.MixOutMarkMs;
    if (h.InsertSweepers)
        h.InsertSweepers(E, b + 1900);
}

} // namespace vc
