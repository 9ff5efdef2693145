/*
 * Converts a schedule to Name=Value lines and back, and carries out commands on the schedule list
 * and the devices around it. One table of member pointers drives both directions, so text and
 * fields stay in step. The other functions enable events by name or group, draw random playlists,
 * switch serial-port lines and start or stop the DTMF detector according to the events in the
 * list. Open ports, the port map and the detector hooks are shared by the whole program and
 * created on first use. The command class at the end only forwards to these functions, the
 * scheduler or optional callbacks.
 */
#include "player/scheduler/vc_schedulefields.h"

#include "core/colortag.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSerialPort>
#include <map>
#include <memory>
#include <variant>

namespace vc {

namespace {

using TField = std::variant<bool TScheduleFields::*, int32_t TScheduleFields::*, int64_t TScheduleFields::*,
                            double TScheduleFields::*, QString TScheduleFields::*, TColor TScheduleFields::*>;
// Ties the name used in the text to a member pointer. The variant holds the pointer with its type,
// so std::visit can choose the right conversion for each field.
struct TFieldDef
{
    const char *Name;
    TField Field;
    bool DateTime = false; // a double read in the date-time form first
};

// The member's own name becomes the text key, so renaming a field also changes the format and
// older lines no longer match it.
#define VC_F(n) TFieldDef{#n, &TScheduleFields::n}
// The fields in declaration order; the run-time ones that never travel are left out.
const TFieldDef Fields[] = {
    VC_F(EnabledEvent), TFieldDef{"Time", &TScheduleFields::Time, true}, VC_F(UseDate), VC_F(AdditionalTime),
    VC_F(EveryYear), VC_F(Imm), VC_F(Above), VC_F(FileName), VC_F(MuteLev), VC_F(DelPrev), VC_F(DoNotRunIfStopped),
    VC_F(bRepeat), VC_F(nRepeatPer), VC_F(DoNotMarkAsScheduled), VC_F(nRepeat), VC_F(RepeatLimit), VC_F(Shuffle),
    VC_F(PausePlaylist), VC_F(UseWeeks), VC_F(Enqueue), VC_F(DelTaskAction),
    TFieldDef{"DelTaskTime", &TScheduleFields::DelTaskTime, true}, VC_F(DelTaskUseDate), VC_F(DelTaskEveryYear),
    VC_F(TaskName), VC_F(ClearMainPlaylist), VC_F(AddToPlaylistEnd), VC_F(UseDaysOfWeek), VC_F(Hours),
    VC_F(Minutes), VC_F(Seconds), VC_F(IsDurationLimit), VC_F(DurationLimit), VC_F(TimeType),
    VC_F(TaskNameAsTitle), VC_F(ItemImageIndex), VC_F(FontColor), VC_F(BackColor), VC_F(GroupName),
    VC_F(OverrideRelay), VC_F(StartEarlier), VC_F(DoNotRunIfHasScheduled), VC_F(DTMFOn), VC_F(DTMFString),
    VC_F(DTMFOnly), VC_F(DTMFExitOn), VC_F(DTMFExitString), VC_F(MaxTimeWaitOn), VC_F(MaxTimeWaitSec),
    VC_F(MaxTimeWaitAction), VC_F(TimeToStart), VC_F(NextRunStr), VC_F(IntTimeToStart), VC_F(SetArtwork),
    VC_F(SetArtworkFN), VC_F(WasStartedLast), VC_F(ManualStart), VC_F(ItemDuration), VC_F(ItemDurationTS),
    VC_F(UseFillers), VC_F(FillersSource), VC_F(FillersRecurse), VC_F(FillerMaxAmount), VC_F(FillerMinAmount),
    VC_F(FillerAllowMax), VC_F(FillerMultiple), VC_F(Id),
};
#undef VC_F

// Up to 15 significant digits with a point as the separator: 0.25 is written as 0.25, without
// trailing zeros.
QString FloatText(double A) { return QString::number(A, 'g', 15); }

bool ParseFloat(const QString &AText, double &AOut)
{
    bool ok = false;
    AOut = AText.trimmed().toDouble(&ok); // "." as the separator, whatever the locale
    return ok;
}

} // namespace

const QStringList &GetScheduleFieldExclusions()
{
    // Days and Weeks are named here because the table does not hold them, yet both are written and
    // read as lines of their own.
    static const QStringList names = {
        QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("Cooldown"), QStringLiteral("StartedByDtmf"),
        QStringLiteral("Minimized"), QStringLiteral("StartFlag"), QStringLiteral("StartTime"),
        QStringLiteral("RndPlaylist"), QStringLiteral("LastRndPlaylist"), QStringLiteral("Flashing"),
        QStringLiteral("SkipNextRun"), QStringLiteral("FillerData"), QStringLiteral("AdditionalTimeArr"),
        QStringLiteral("TestTimeToStart"), QStringLiteral("TestStart"), QStringLiteral("TestColor"),
        QStringLiteral("TestDuration"), QStringLiteral("TestIdx"), QStringLiteral("TestFilterPass")};
    return names;
}

QStringList ScheduleToStrings(const TSchedule &E)
{
    QStringList res;
    for (const TFieldDef &f : Fields) {
        if (f.DateTime)
            continue; // at the end, in the date-time form
        QString v;
        // The lambda is compiled once per field type, and if constexpr keeps just the branch that
        // fits it.
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(E.*m)>;
                if constexpr (std::is_same_v<T, bool>)
                    v = E.*m ? QStringLiteral("True") : QStringLiteral("False");
                else if constexpr (std::is_same_v<T, QString>)
                    v = E.*m;
                else if constexpr (std::is_same_v<T, double>)
                    v = FloatText(E.*m);
                else if constexpr (std::is_same_v<T, TColor>)
                    v = QString::number(int32_t(E.*m));
                else
                    v = QString::number(E.*m);
            },
            f.Field);
        res << QLatin1String(f.Name) + QLatin1Char('=') + v;
    }
    // The two date-time fields skipped in the loop follow here, after Days and Weeks. The reader
    // looks lines up by name, so their place does not matter to it.
    res << QStringLiteral("Days=") + FlagText(E.Days) << QStringLiteral("Weeks=") + FlagText(E.Weeks)
        << QStringLiteral("Time=") + DateTimeToISOStr(E.Time)
        << QStringLiteral("DelTaskTime=") + DateTimeToISOStr(E.DelTaskTime);
    return res;
}

void StringsToSchedule(TSchedule &AEvent, const QStringList &AList)
{
    std::map<QString, QString> values;
    for (const QString &line : AList) {
        // Only the first equals sign splits the line, so TaskName=a=b gives the value a=b. Lines
        // without one, or with nothing before it, are ignored.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        // Of two lines with the same name the first one counts.
        if (!values.count(name))
            values[name] = line.mid(eq + 1);
    }
    // Everything is checked on a copy first, so a refused value changes nothing.
    TScheduleFields f = AEvent;
    for (const TFieldDef &d : Fields) {
        const auto it = values.find(QLatin1String(d.Name));
        // A field with no line keeps the value the event already has.
        if (it == values.end())
            continue;
        const QString &v = it->second;
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(f.*m)>;
                if constexpr (std::is_same_v<T, bool>) {
                    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                        f.*m = true;
                    else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                        f.*m = false;
                    else
                        throw EScheduleFieldError(
                            QStringLiteral("Deserialize failed (%1 is not True or False)").arg(QLatin1String(d.Name)));
                } else if constexpr (std::is_same_v<T, QString>) {
                    f.*m = v;
                } else if constexpr (std::is_same_v<T, double>) {
                    double x = 0;
                    // The date-time form is tried first and a plain number second, so a value such
                    // as 45000.5 is accepted too. Text that is neither gives 0.
                    if (d.DateTime && TryISOStrToDateTime(v, x))
                        f.*m = x;
                    else
                        f.*m = ParseFloat(v, x) ? x : 0;
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    bool ok = false;
                    const qlonglong x = v.trimmed().toLongLong(&ok);
                    f.*m = ok ? x : 0;
                } else {
                    // Text that is no number, or one too large for an int such as 3000000000,
                    // becomes 0 instead of an error. The cast also serves the colour fields.
                    bool ok = false;
                    const int x = v.trimmed().toInt(&ok);
                    f.*m = T(ok ? x : 0);
                }
            },
            d.Field);
    }
    if (const auto it = values.find(QStringLiteral("Days")); it != values.end())
        CopyFlagText(f.Days, it->second);
    if (const auto it = values.find(QStringLiteral("Weeks")); it != values.end())
        CopyFlagText(f.Weeks, it->second);
    // These entries are not part of the text, so the old ones must not survive next to newly read
    // fields.
    f.AdditionalTimeArr.clear();
    // Assigns the field part alone; members that TSchedule adds itself keep their values.
    static_cast<TScheduleFields &>(AEvent) = f;
}

// ---- enabling ------------------------------------------------------------------------------

static void SetEnabledBy(const QString &ANames, bool AEnabled, bool AByGroup)
{
    QStringList names;
    // Spaces around the commas do not count, so "News, Jingles" names two groups.
    for (const QString &n : ANames.split(QLatin1Char(',')))
        names << n.trimmed();
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        QString key = AByGroup ? e.GroupName : e.TaskName;
        // A group name may carry a colour tag, which has to go before comparing. key is a copy, so
        // the event's own group name is left as it is.
        if (AByGroup)
            ExtractColorTag(key);
        for (const QString &n : std::as_const(names))
            if (key.compare(n, Qt::CaseInsensitive) == 0) {
                e.EnabledEvent = AEnabled;
                break;
            }
    }
    // Called once after the loop, whether or not an event matched.
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
}

void SetEventGroupsEnabled(const QString &ANames, bool AEnabled) { SetEnabledBy(ANames, AEnabled, true); }
void SetEventsEnabledByName(const QString &ANames, bool AEnabled) { SetEnabledBy(ANames, AEnabled, false); }

// ---- random playlist -------------------------------------------------------------------------

QString PickRandomPlaylist(const QString &ACommand, int AIndex)
{
    // The folder is all that follows the first 18 characters of the command, which are dropped
    // unchecked.
    QString folder = ACommand.mid(18);
    QStringList names;
    const QDir dir(folder);
    // Sorting by name gives the same order for the same files, which the signature below depends
    // on.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString ext = fi.suffix().toLower();
        if (ext == QLatin1String("m3u") || ext == QLatin1String("m3u8"))
            names << fi.fileName();
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    TSchedule *ev = ScheduleList().At(AIndex);
    if (names.isEmpty()) {
        if (ev)
            ev->LastRndPlaylist.clear();
        return QString();
    }
    QString pick;
    if (!ev) {
        // Without an event there is nowhere to keep a history, so each call is an independent
        // draw.
        pick = names.at(QRandomGenerator::global()->bounded(int(names.size())));
    } else {
        // The event keeps a shuffled list of the names still to be drawn, with this signature as
        // its last element. It joins the sorted names, so adding, removing or renaming a playlist
        // changes it.
        const QString signature = names.join(QLatin1Char('\n'));
        if (!ev->RndPlaylist)
            ev->RndPlaylist = std::make_unique<QStringList>();
        QStringList &r = *ev->RndPlaylist;
        // The list is refilled when only the signature is left or the folder has changed. With a,
        // b and c, the first three calls use up the names in shuffled order and the fourth
        // shuffles again.
        if (!(r.size() > 1 && r.last() == signature)) {
            r = names;
            ShuffleStrings(r);
            r << signature;
        }
        // Passes over the playlist picked last time, which can come first after a reshuffle: if b
        // was last and the new order is b, a, c, then a is picked and b is lost for this round.
        // The size test keeps the signature from being drawn. With a single playlist the repeat is
        // accepted.
        for (int draws = 0; draws < 3 && r.size() > 1; ++draws) {
            pick = r.takeFirst();
            if (pick != ev->LastRndPlaylist)
                break;
        }
        ev->LastRndPlaylist = pick;
    }
    return folder + pick;
}

// ---- serial-port lines -----------------------------------------------------------------------

QHash<QString, QString> &ComPortMap()
{
    static QHash<QString, QString> m;
    return m;
}

QString ComPortDevice(const QString &APortName)
{
    const QString name = APortName.toLower();
    // The map comes first and may hold names of any form. The lookup uses lower case, so its keys
    // must be lower case.
    if (const auto it = ComPortMap().constFind(name); it != ComPortMap().constEnd())
        return it.value();
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    // Without a map entry only com1 to com256 are accepted. Numbering starts at 0 on the device
    // side, so com1 becomes /dev/ttyS0 and com256 becomes /dev/ttyS255.
    if (!name.startsWith(QLatin1String("com")) || !ok || n < 1 || n > 256)
        return QString();
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

namespace {
// One handle per port, kept open for the program run once opened.
std::map<QString, std::unique_ptr<QSerialPort>> &Ports()
{
    static std::map<QString, std::unique_ptr<QSerialPort>> p;
    return p;
}
} // namespace

// Destroying the port objects closes them; the next line command opens its port afresh.
void CloseComPorts() { Ports().clear(); }

// The result tells whether the port is held open here, not whether the write worked. False means
// nothing was sent; true with text in AError means the write failed.
bool WriteKeptComPort(const QString &APortName, const QByteArray &AData, QString &AError)
{
    const auto it = Ports().find(APortName.toLower());
    if (it == Ports().end())
        return false;
    QSerialPort &p = *it->second;
    // Blocks the caller for up to five seconds until the data has gone out.
    if (p.write(AData) != AData.size() || !p.waitForBytesWritten(5000))
        AError = p.errorString();
    return true;
}

void SetComPortLine(const QString &AText, bool AOn)
{
    // For "com1 dtr" the port is com1 and the line is dtr; the character between them is skipped.
    const QString portName = AText.left(4);
    const QString line = AText.mid(5).trimmed();
    auto &ports = Ports();
    QSerialPort *port = nullptr;
    if (auto it = ports.find(portName); it != ports.end()) {
        port = it->second.get();
    } else {
        const QString dev = ComPortDevice(portName);
        auto p = std::make_unique<QSerialPort>();
        p->setPortName(dev);
        // An empty device name means the port is unknown, and open() is then not tried.
        if (dev.isEmpty() || !p->open(QIODevice::ReadWrite)) {
            WriteMainLog(QStringLiteral("Cannot open port \"%1\". Error: %2").arg(portName).arg(int(p->error())),
                         rtError);
            WriteMainLog(QStringLiteral("Cannot write to port \"%1\". Error: %2").arg(portName).arg(int(p->error())),
                         rtError);
            return; // tried again by the next command
        }
        // The plain pointer is taken before the move and stays valid, because only ownership
        // passes to the map.
        port = p.get();
        ports[portName] = std::move(p);
    }
    bool ok = false;
    if (line == QLatin1String("dtr"))
        ok = port->setDataTerminalReady(AOn);
    else if (line == QLatin1String("txd"))
        ok = port->setBreakEnabled(AOn);
    // Reached for a refused change and also for a line name other than dtr or txd, since ok then
    // stays false.
    if (!ok)
        WriteMainLog(QStringLiteral("Cannot write to port \"%1\". Error: %2").arg(portName).arg(int(port->error())),
                     rtError);
}

// ---- DTMF detector ----------------------------------------------------------------------------

TDTMFCheckerHooks &DTMFCheckerHooks()
{
    static TDTMFCheckerHooks h;
    return h;
}

namespace {
bool GDTMFInUse = false;
}

bool DTMFInUse() { return GDTMFInUse; }

void UpdateDTMFChecker()
{
    // Counted afresh from the whole list each time, so this has to run after a change to an
    // event's DTMFOn. One such event is enough, enabled or not.
    GDTMFInUse = false;
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->DTMFOn)
            GDTMFInUse = true;
    TDTMFCheckerHooks &h = DTMFCheckerHooks();
    if (!GDTMFInUse) {
        if (h.Stop)
            h.Stop();
        return;
    }
    // A running detector is left alone, so a changed source takes effect only through
    // RestartDTMFChecker().
    if (h.Running && h.Running())
        return;
    const int source = PlayerIni() ? PlayerIni()->DTMFSource : 0;
    // A source outside 0 to 3 starts nothing, though DTMFInUse() still reports true. Without
    // player settings source 0 is used.
    if (source >= 0 && source <= 3 && h.Start)
        h.Start(source);
}

void RestartDTMFChecker()
{
    // Must stop first, because the update returns early while the detector is running. It starts
    // again only if an event still needs it.
    if (DTMFCheckerHooks().Stop)
        DTMFCheckerHooks().Stop();
    UpdateDTMFChecker();
}

// ---- the interfaces -----------------------------------------------------------------------------

void TSchedulerCommands::SetSchedulerOn(TSchedulerOnState AValue) { SchedulerState().SetSchedulerOn(AValue); }
void TSchedulerCommands::SetManual(bool AValue) { SchedulerState().SetManual(AValue); }
void TSchedulerCommands::SetEventGroupsEnabled(const QString &AList, bool AEnabled)
{
    // The vc:: prefix is needed: without it the name would find this method itself and recurse
    // without end.
    vc::SetEventGroupsEnabled(AList, AEnabled);
}
void TSchedulerCommands::SetEventsEnabledByName(const QString &AList, bool AEnabled)
{
    vc::SetEventsEnabledByName(AList, AEnabled);
}
void TSchedulerCommands::RunEventByName(const QString &AName) { vc::RunEventByName(AName); }
void TSchedulerCommands::CreateSchedulerTimer() { vc::CreateSchedulerTimer(); }
void TSchedulerCommands::MarkGetfileItemPlayed(const QString &AFileName)
{
    // The callback is optional; when it is not set, the call does nothing.
    if (SchedulerHost().MarkGetfileItemPlayed)
        SchedulerHost().MarkGetfileItemPlayed(AFileName);
}
void TSchedulerCommands::ProcessPlayedGetfileItems()
{
    if (OnProcessPlayedGetfileItems)
        OnProcessPlayedGetfileItems();
}
void TSchedulerCommands::SetDTMFPlayback(TPlayback *APlayback)
{
    if (OnSetDTMFPlayback)
        OnSetDTMFPlayback(APlayback);
}

} // namespace vc
