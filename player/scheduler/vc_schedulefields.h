#pragma once
// Whole events as name=value lists (the remote API), enabling by group or name, the
// random playlist of "getrandomplaylist", the serial-port lines of "set"/"clr" and the
// switching of the DTMF detector. Main thread only.
#include "core/exception.h"
#include "core/schedule.h"
#include "player/playout/commandhost.h"
#include "player/playout/playerservices.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace vc {

// A field list that cannot be applied; the event is left as it was.
class EScheduleFieldError : public Exception
{
public:
    using Exception::Exception;
};

// The names never listed or set through a field list.
const QStringList &GetScheduleFieldExclusions();
QStringList ScheduleToStrings(const TSchedule &AEvent);
// Applies every named field, or none (EScheduleFieldError for a value that is not
// a Boolean "True"/"False", in any case).
void StringsToSchedule(TSchedule &AEvent, const QStringList &AList);

void SetEventGroupsEnabled(const QString &ANames, bool AEnabled);
void SetEventsEnabledByName(const QString &ANames, bool AEnabled);

QString PickRandomPlaylist(const QString &ACommand, int AIndex);

// "comN" names a device: /dev/ttyS(N-1) unless mapped here (a USB adapter, a test's
// pseudo-terminal). Keys in lower case.
QHash<QString, QString> &ComPortMap();
QString ComPortDevice(const QString &APortName);
// AText: "com1 dtr" / "com1 txd" (lower case).
void SetComPortLine(const QString &AText, bool AOn);
// Closes every port (program end, tests).
void CloseComPorts();
// Writes AData through the port's kept handle; false when no handle is open for it.
bool WriteKeptComPort(const QString &APortName, const QByteArray &AData, QString &AError);

// The DTMF detector's entry points (the DTMF room sets them; idle while unset).
struct TDTMFCheckerHooks
{
    std::function<bool()> Running;
    std::function<void(int ASource)> Start;
    std::function<void()> Stop;
};
TDTMFCheckerHooks &DTMFCheckerHooks();
bool DTMFInUse();
void UpdateDTMFChecker();
// After a change of the detector's source: stops it and starts it again when needed.
void RestartDTMFChecker();

// The scheduler as the command executor and the data module's start-up reach it.
class TSchedulerCommands : public ICmdScheduler, public ISchedulerService
{
public:
    void SetSchedulerOn(TSchedulerOnState AValue) override;
    void SetManual(bool AValue) override;
    void SetEventGroupsEnabled(const QString &AList, bool AEnabled) override;
    void SetEventsEnabledByName(const QString &AList, bool AEnabled) override;
    void RunEventByName(const QString &AName) override;
    void CreateSchedulerTimer() override;
    void MarkGetfileItemPlayed(const QString &AFileName) override;
    void ProcessPlayedGetfileItems() override;
    void SetDTMFPlayback(TPlayback *APlayback) override;

    // The getfile bookkeeping and the DTMF playback (their rooms set them).
    std::function<void()> OnProcessPlayedGetfileItems;
    std::function<void(TPlayback *)> OnSetDTMFPlayback;
};

} // namespace vc
