#pragma once
// One event of the event scheduler: when it runs, what it does, its limits, its look in
// the event list and its run-time state. The scheduler gives each switch its effect and
// owns the event file format.
#include "core/formatting.h"
#include "core/playlistentry.h"
#include "core/settingsstore.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

// N capital letters A to Z, each drawn on its own from the process's shared generator.
QString RandomIdString(int N);

// Weekday flags, index 0 = Sunday .. 6 = Saturday; "0" is off, any other character on.
using TScheduleDays = std::array<char, 7>;
// Week-of-month flags: 1st, 2nd, 3rd, 4th and last week; "0" is off.
using TScheduleWeeks = std::array<char, 5>;

constexpr TScheduleDays AllScheduleDays() { return {'1', '1', '1', '1', '1', '1', '1'}; }
constexpr TScheduleWeeks NoScheduleWeeks() { return {'0', '0', '0', '0', '0'}; }

// One further start time of an event.
struct TTimeArrayItem
{
    TDateTime Time = 0; // time of day
    bool UseDays = false;
    TScheduleDays Days = AllScheduleDays();

    void Reset()
    {
        Time = 0;
        UseDays = false;
        Days = AllScheduleDays();
    }
};
using TScheduleTimeArray = QList<TTimeArrayItem>;

// Fillers chosen for the next run.
struct TFillerData
{
    TPlaylistEntryArr D;
    TDateTime TS = 0;
    bool FillerInserted = false;
};

enum class TScheduleSaveOption { soSelectedOnly = 1, soDoNotChangeCurrentFile = 2 };
Q_DECLARE_FLAGS(TScheduleSaveOptions, TScheduleSaveOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TScheduleSaveOptions)

// The fields of an event, copyable; TSchedule adds the list it owns.
struct TScheduleFields
{
    bool EnabledEvent = true;
    TDateTime Time = 0;
    bool UseDate = false;
    QString AdditionalTime;
    TScheduleTimeArray AdditionalTimeArr; // run-time: the parsed AdditionalTime
    bool EveryYear = false;
    bool Imm = false;
    bool Above = false;
    QString FileName;
    int32_t MuteLev = 50;
    bool DelPrev = false;
    bool DoNotRunIfStopped = false;
    bool bRepeat = false;
    int32_t nRepeatPer = 10; // minutes
    bool DoNotMarkAsScheduled = false;
    int32_t nRepeat = 1;
    bool RepeatLimit = false;
    bool Shuffle = false;
    bool PausePlaylist = false;
    TScheduleDays Days = AllScheduleDays();
    TScheduleWeeks Weeks = NoScheduleWeeks();
    bool UseWeeks = false;
    bool Enqueue = true;
    int32_t DelTaskAction = 0; // 0 never, 1 delete, 2 disable, 3 end date and time
    TDateTime DelTaskTime = 0;
    bool DelTaskUseDate = false;
    bool DelTaskEveryYear = false;
    QString TaskName;
    bool ClearMainPlaylist = false;
    bool AddToPlaylistEnd = false;
    bool UseDaysOfWeek = true;
    QString Hours;
    QString Minutes;
    QString Seconds;
    bool IsDurationLimit = false;
    int32_t DurationLimit = 0; // seconds
    int32_t TimeType = 0;
    bool TaskNameAsTitle = false;
    int32_t ItemImageIndex = 0;
    TColor FontColor = clWindowText;
    TColor BackColor = clWindow;
    QString GroupName;
    bool OverrideRelay = false;
    bool StartEarlier = false;
    bool DoNotRunIfHasScheduled = false;
    bool DTMFOn = false;
    QString DTMFString;
    bool DTMFOnly = false;
    bool DTMFExitOn = false;
    QString DTMFExitString;
    bool MaxTimeWaitOn = false;
    int32_t MaxTimeWaitSec = 0;
    int32_t MaxTimeWaitAction = 0; // 0 delete, 1 play
    QString TimeToStart;
    QString NextRunStr;
    bool Flashing = false;
    bool StartFlag = false;
    TDateTime StartTime = 0;
    bool StartedByDtmf = false;
    double IntTimeToStart = 0;
    bool SetArtwork = false;
    QString SetArtworkFN;
    double TestTimeToStart = 0;
    TDateTime TestStart = 0;
    TColor TestColor = 0;
    int32_t TestDuration = 0;
    int32_t TestIdx = 0;
    int32_t TestFilterPass = 0;
    bool WasStartedLast = false;
    double ManualStart = 0;
    double Cooldown = 0;
    bool SkipNextRun = false;
    int32_t ItemDuration = -1; // -1: not measured
    int64_t ItemDurationTS = 0;
    QString LastRndPlaylist;
    bool UseFillers = false;
    QString FillersSource;
    bool FillersRecurse = true;
    int32_t FillerMaxAmount = 120;
    int32_t FillerMinAmount = 0;
    TFillerData FillerData;
    bool FillerAllowMax = false;
    bool FillerMultiple = false;
    QString Id; // 20 random capital letters; file key "ID"
};

class TSchedule : public TScheduleFields
{
public:
    TSchedule();
    TSchedule(const TSchedule &) = delete;
    TSchedule &operator=(const TSchedule &) = delete;

    // Random-playlist working list, owned by this event; null until someone fills it.
    std::unique_ptr<QStringList> RndPlaylist;

    // Copies this event into Dest, which keeps its Id, StartedByDtmf, the Test fields,
    // ManualStart, Cooldown, ItemDurationTS and FillerData; Dest's AdditionalTimeArr is
    // emptied and it gets its own copy of the random-playlist lines.
    void CloneTo(TSchedule *Dest) const;
};
