#include "player/scheduler/vc_schedulelist.h"

#include "core/boundedread.h"
#include "core/exception.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/utils.h"
#include "playback/reporting.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_schedulefields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <stdexcept>

namespace vc {

// ---- the list ----------------------------------------------------------------------------

TSchedule *TScheduleList::At(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

int TScheduleList::IndexOf(const TSchedule *AEvent) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == AEvent)
            return i;
    return -1;
}

bool TScheduleList::CheckUniqueId(const QString &AId) const
{
    for (const auto &e : FItems)
        if (e->Id == AId)
            return false;
    return true;
}

void TScheduleList::MakeIdUnique(TSchedule *AEvent)
{
    for (const auto &e : FItems) {
        if (e.get() != AEvent && e->Id == AEvent->Id) {
            QString id;
            do
                id = RandomIdString(20);
            while (!CheckUniqueId(id));
            AEvent->Id = id;
            return;
        }
    }
}

TSchedule *TScheduleList::Add(std::unique_ptr<TSchedule> AEvent) { return Insert(Count(), std::move(AEvent)); }

TSchedule *TScheduleList::Insert(int AIndex, std::unique_ptr<TSchedule> AEvent)
{
    TSchedule *e = AEvent.get();
    AIndex = qBound(0, AIndex, Count());
    FItems.insert(FItems.begin() + AIndex, std::move(AEvent));
    MakeIdUnique(e);
    return e;
}

void TScheduleList::Delete(int AIndex)
{
    if (AIndex >= 0 && AIndex < Count())
        FItems.erase(FItems.begin() + AIndex);
}

void TScheduleList::Clear() { FItems.clear(); }

void TScheduleList::Move(int AFrom, int ATo)
{
    if (AFrom < 0 || AFrom >= Count() || ATo < 0 || ATo >= Count() || AFrom == ATo)
        return;
    auto e = std::move(FItems[size_t(AFrom)]);
    FItems.erase(FItems.begin() + AFrom);
    FItems.insert(FItems.begin() + ATo, std::move(e));
}

TScheduleList &ScheduleList()
{
    static TScheduleList l;
    return l;
}

TSchedulerFrameHooks &SchedulerFrameHooks()
{
    static TSchedulerFrameHooks h;
    return h;
}

namespace {
QString GCurrentScheduleFile;
QString GLoadFailedFile; // a file that could not be read: the automatic saves leave it alone
}

QString CurrentScheduleFile() { return GCurrentScheduleFile; }
void SetCurrentScheduleFile(const QString &AFileName) { GCurrentScheduleFile = AFileName; }

// ---- one section ---------------------------------------------------------------------------

namespace {

QString B(bool A) { return A ? QStringLiteral("1") : QStringLiteral("0"); }

bool ReadBool(const TIniFile &AIni, const QString &S, const char *AKey, bool ADefault)
{
    return AIni.ReadInteger(S, QLatin1String(AKey), ADefault ? 1 : 0) != 0;
}

TDateTime ReadDateTime(const TIniFile &AIni, const QString &S, const char *AKey)
{
    const QString v = AIni.ReadString(S, QLatin1String(AKey), QString()).trimmed();
    if (v.isEmpty())
        return 0;
    TDateTime t = 0;
    if (TryISOStrToDateTime(v, t))
        return t;
    // Older files: the user's own date and time format.
    const QLocale loc = QLocale::system();
    for (auto fmt : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime dt = loc.toDateTime(v, fmt);
        if (dt.isValid())
            return ToTDateTime(dt);
    }
    const QDate d = loc.toDate(v, QLocale::ShortFormat);
    if (d.isValid())
        return ToTDateTime(d);
    return 0;
}

void Put(TIniFile &AIni, const QString &S, const char *AKey, const QString &AValue)
{
    if (!AIni.WriteString(S, QLatin1String(AKey), AValue))
        throw std::runtime_error(QStringLiteral("The value of %1 cannot be stored").arg(QLatin1String(AKey)).toStdString());
}

// One line in the file: line breaks as TAB characters.
QString OneLine(const QString &AText)
{
    QString s = AText.trimmed();
    s.replace(QLatin1String("\r\n"), QLatin1String("\t"));
    s.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    s.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    return s;
}

} // namespace

void WriteEventToIni(TIniFile &AIni, const QString &S, const TSchedule &E)
{
    const auto I = [](int v) { return QString::number(v); };
    Put(AIni, S, "EnabledEvent", B(E.EnabledEvent));
    Put(AIni, S, "DateTime", DateTimeToISOStr(E.Time));
    Put(AIni, S, "AdditionalTime", E.AdditionalTime);
    Put(AIni, S, "FileName", OneLine(E.FileName));
    Put(AIni, S, "TaskName", OneLine(E.TaskName));
    Put(AIni, S, "UseDate", B(E.UseDate));
    Put(AIni, S, "EveryYear", B(E.EveryYear));
    Put(AIni, S, "Immediately", B(E.Imm));
    Put(AIni, S, "Above", B(E.Above));
    Put(AIni, S, "MuteLev", I(E.MuteLev));
    Put(AIni, S, "Days", FlagText(E.Days));
    Put(AIni, S, "Weeks", FlagText(E.Weeks));
    Put(AIni, S, "UseWeeks", B(E.UseWeeks));
    Put(AIni, S, "DelPrev", B(E.DelPrev));
    Put(AIni, S, "DoNotRunIfStopped", B(E.DoNotRunIfStopped));
    Put(AIni, S, "PausePlaylist", B(E.PausePlaylist));
    Put(AIni, S, "Shuffle", B(E.Shuffle));
    Put(AIni, S, "Repeat", B(E.bRepeat));
    Put(AIni, S, "RepeatPeriod", I(E.nRepeatPer));
    Put(AIni, S, "RepeatCount", I(E.nRepeat));
    Put(AIni, S, "RepeatLimit", B(E.RepeatLimit));
    Put(AIni, S, "Enqueue", B(E.Enqueue));
    Put(AIni, S, "ClearPlaylist", B(E.ClearMainPlaylist));
    Put(AIni, S, "AddToPlaylistEnd", B(E.AddToPlaylistEnd));
    Put(AIni, S, "UseDaysOfWeek", B(E.UseDaysOfWeek));
    Put(AIni, S, "Hours", E.Hours);
    Put(AIni, S, "Minutes", E.Minutes);
    Put(AIni, S, "Seconds", E.Seconds);
    Put(AIni, S, "TimeType", I(E.TimeType));
    Put(AIni, S, "MaxTimeWaitOn", B(E.MaxTimeWaitOn));
    Put(AIni, S, "DoNotMarkAsScheduled", B(E.DoNotMarkAsScheduled));
    Put(AIni, S, "MaxTimeWaitSec", I(E.MaxTimeWaitSec));
    Put(AIni, S, "WaitAction", I(E.MaxTimeWaitAction));
    Put(AIni, S, "TaskNameAsTitle", B(E.TaskNameAsTitle));
    Put(AIni, S, "DTMFOn", B(E.DTMFOn));
    Put(AIni, S, "DTMFString", E.DTMFString);
    Put(AIni, S, "DTMFExitOn", B(E.DTMFExitOn));
    Put(AIni, S, "DTMFExitString", E.DTMFExitString);
    Put(AIni, S, "DTMFOnly", B(E.DTMFOnly));
    Put(AIni, S, "FontColor", I(int32_t(E.FontColor)));
    Put(AIni, S, "BackColor", I(int32_t(E.BackColor)));
    Put(AIni, S, "GroupName", E.GroupName);
    Put(AIni, S, "OverrideRelay", B(E.OverrideRelay));
    Put(AIni, S, "UseFillers", B(E.UseFillers));
    Put(AIni, S, "FillersRecurse", B(E.FillersRecurse));
    Put(AIni, S, "FillersSource", E.FillersSource);
    Put(AIni, S, "FillerMaxAmount", I(E.FillerMaxAmount));
    Put(AIni, S, "FillerMinAmount", I(E.FillerMinAmount));
    Put(AIni, S, "FillerAllowMax", B(E.FillerAllowMax));
    Put(AIni, S, "FillerMultiple", B(E.FillerMultiple));
    Put(AIni, S, "DurationLimit", I(E.DurationLimit));
    Put(AIni, S, "IsDurationLimit", B(E.IsDurationLimit));
    Put(AIni, S, "StartEarlier", B(E.StartEarlier));
    Put(AIni, S, "DoNotRunIfHasScheduled", B(E.DoNotRunIfHasScheduled));
    Put(AIni, S, "DelTask", I(E.DelTaskAction));
    Put(AIni, S, "DelTaskTime", DateTimeToISOStr(E.DelTaskTime));
    Put(AIni, S, "DelTaskUseDate", B(E.DelTaskUseDate));
    Put(AIni, S, "DelTaskEveryYear", B(E.DelTaskEveryYear));
    Put(AIni, S, "SetArtwork", B(E.SetArtwork));
    Put(AIni, S, "SetArtworkFN", E.SetArtworkFN);
    Put(AIni, S, "ID", E.Id);
}

void ReadEventFromIni(const TIniFile &AIni, TSchedule &E, const QString &S)
{
    const auto Str = [&](const char *k, const QString &d = QString()) {
        return AIni.ReadString(S, QLatin1String(k), d);
    };
    const auto Int = [&](const char *k, int d) { return AIni.ReadInteger(S, QLatin1String(k), d); };
    const auto Bool = [&](const char *k, bool d) { return ReadBool(AIni, S, k, d); };
    E.EnabledEvent = Bool("EnabledEvent", true);
    E.Time = ReadDateTime(AIni, S, "DateTime");
    E.AdditionalTime = Str("AdditionalTime");
    E.FileName = Str("FileName").replace(QLatin1Char('\t'), QLatin1String("\r\n"));
    E.TaskName = Str("TaskName");
    E.UseDate = Bool("UseDate", false);
    E.EveryYear = Bool("EveryYear", false);
    E.Imm = Bool("Immediately", false);
    E.Above = Bool("Above", false);
    E.MuteLev = Int("MuteLev", 50);
    CopyFlagText(E.Days, Str("Days", QStringLiteral("1111111")));
    CopyFlagText(E.Weeks, Str("Weeks", QStringLiteral("00000")));
    E.UseWeeks = Bool("UseWeeks", false);
    E.DelPrev = Bool("DelPrev", true);
    E.DoNotRunIfStopped = Bool("DoNotRunIfStopped", false);
    E.PausePlaylist = Bool("PausePlaylist", false);
    E.Shuffle = Bool("Shuffle", false);
    E.bRepeat = Bool("Repeat", false);
    E.nRepeatPer = Int("RepeatPeriod", 10);
    E.nRepeat = Int("RepeatCount", 1);
    E.RepeatLimit = Bool("RepeatLimit", false);
    E.Enqueue = Bool("Enqueue", false);
    E.ClearMainPlaylist = Bool("ClearPlaylist", false);
    E.AddToPlaylistEnd = Bool("AddToPlaylistEnd", false);
    E.UseDaysOfWeek = Bool("UseDaysOfWeek", true);
    E.Hours = Str("Hours", QStringLiteral("000000000000000000000000"));
    E.Minutes = Str("Minutes", QStringLiteral("0"));
    E.Seconds = Str("Seconds", QStringLiteral("0"));
    E.TimeType = Int("TimeType", 0);
    E.MaxTimeWaitOn = Bool("MaxTimeWaitOn", false);
    E.DoNotMarkAsScheduled = Bool("DoNotMarkAsScheduled", false);
    E.MaxTimeWaitSec = Int("MaxTimeWaitSec", 0);
    E.MaxTimeWaitAction = Int("WaitAction", 0);
    E.TaskNameAsTitle = Bool("TaskNameAsTitle", false);
    E.DTMFOn = Bool("DTMFOn", false);
    E.DTMFString = Str("DTMFString");
    E.DTMFExitOn = Bool("DTMFExitOn", false);
    E.DTMFExitString = Str("DTMFExitString");
    E.DTMFOnly = Bool("DTMFOnly", false);
    E.FontColor = TColor(Int("FontColor", -16777208));
    E.BackColor = TColor(Int("BackColor", -16777211));
    E.GroupName = Str("GroupName");
    E.OverrideRelay = Bool("OverrideRelay", false);
    E.UseFillers = Bool("UseFillers", false);
    E.FillersRecurse = Bool("FillersRecurse", true);
    E.FillersSource = Str("FillersSource");
    E.FillerMaxAmount = Int("FillerMaxAmount", 120);
    E.FillerMinAmount = Int("FillerMinAmount", 0);
    E.FillerAllowMax = Bool("FillerAllowMax", false);
    E.FillerMultiple = Bool("FillerMultiple", false);
    E.DurationLimit = Int("DurationLimit", 0);
    E.IsDurationLimit = Bool("IsDurationLimit", false);
    E.StartEarlier = Bool("StartEarlier", false);
    E.DoNotRunIfHasScheduled = Bool("DoNotRunIfHasScheduled", false);
    E.DelTaskAction = Int("DelTask", 0);
    E.DelTaskTime = ReadDateTime(AIni, S, "DelTaskTime");
    E.DelTaskUseDate = Bool("DelTaskUseDate", false);
    E.DelTaskEveryYear = Bool("DelTaskEveryYear", false);
    E.SetArtwork = Bool("SetArtwork", false);
    E.SetArtworkFN = Str("SetArtworkFN");
    const QString id = Str("ID");
    if (!id.isEmpty())
        E.Id = id;
    E.IntTimeToStart = NeverTimeToStart;
    E.FillerData.FillerInserted = false;
    E.ItemImageIndex = -1;
    E.WasStartedLast = false;
}

QByteArray ScheduleFileBytes(const TIniFile &AIni)
{
    // TIniFile writes through a file of its own; the event file is made in memory here.
    const QString tmp = QDir::tempPath() + QStringLiteral("/vc-sdl-") + RandomIdString(12) + QStringLiteral(".ini");
    if (!AIni.Save(tmp))
        throw std::runtime_error("Cannot write the temporary file");
    QFile f(tmp);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    f.close();
    QFile::remove(tmp);
    return QByteArray("\xEF\xBB\xBF") + data;
}

// ---- load and save -------------------------------------------------------------------------

namespace {

void TellUser(const QString &AText, const QString &ACaption)
{
    auto &h = SchedulerFrameHooks();
    if (h.MessageBox)
        h.MessageBox(AText, ACaption);
    else
        WriteMainLog(AText, rtError);
}

// Reads the file whole; false (with the reason) when it cannot be read or is damaged.
bool ReadEventFile(const QString &AFileName, TIniFile &AIni, QString &AError)
{
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, data, &AError)) {
        if (AError.isEmpty())
            AError = QStringLiteral("Cannot read the file");
        return false;
    }
    if (data.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder d(QStringConverter::Utf8);
        const QString text = d(data.mid(3));
        if (d.hasError()) {
            AError = QStringLiteral("The file is not valid UTF-8");
            return false;
        }
    }
    if (!AIni.Load(AFileName)) {
        AError = QStringLiteral("Cannot read the file");
        return false;
    }
    return true;
}

void AfterLoad()
{
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
    UpdateDTMFChecker();
    UpdateDurationThread();
}

void AppendEvents(const TIniFile &AIni)
{
    for (const QString &sec : AIni.Sections()) {
        auto e = std::make_unique<TSchedule>();
        ReadEventFromIni(AIni, *e, sec);
        ScheduleList().Add(std::move(e));
    }
}

} // namespace

bool LoadScheduleFile(const QString &AFileName, bool AAppend)
{
    if (!QFileInfo::exists(AFileName))
        return true;
    TIniFile ini;
    QString err;
    const bool ok = ReadEventFile(AFileName, ini, err);
    if (!AAppend) {
        GCurrentScheduleFile = AFileName;
        ClearAllEvents(false);
    }
    if (ok) {
        if (!AAppend && GLoadFailedFile == AFileName)
            GLoadFailedFile.clear();
        AppendEvents(ini);
        AfterLoad();
        return true;
    }
    TellUser(QStringLiteral("Unable to load scheduled events! (") + err + QLatin1Char(')'), QStringLiteral("Error!"));
    if (!AAppend) {
        // The damaged file stays for the user; no automatic save goes over it.
        GLoadFailedFile = AFileName;
        const QString bak = AFileName + QStringLiteral(".bak");
        TIniFile bakIni;
        QString bakErr;
        if (QFileInfo::exists(bak) && ReadEventFile(bak, bakIni, bakErr)) {
            AppendEvents(bakIni);
            TellUser(QStringLiteral("The events were restored from the backup copy \"%1\".").arg(bak),
                     QStringLiteral("Error!"));
        }
    }
    AfterLoad();
    return false;
}

bool SaveScheduleFile(const QString &AFileName, TScheduleSaveOptions AOptions)
{
    try {
        TIniFile ini;
        if (AOptions.testFlag(TScheduleSaveOption::soSelectedOnly)) {
            const auto &h = SchedulerFrameHooks();
            const QList<TSchedule *> rows = h.SelectedRows ? h.SelectedRows() : QList<TSchedule *>();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i])
                    WriteEventToIni(ini, QStringLiteral("event%1").arg(i), *rows[i]);
        } else {
            for (int i = 0; i < ScheduleList().Count(); ++i)
                WriteEventToIni(ini, QStringLiteral("event%1").arg(i), *ScheduleList()[i]);
        }
        const QByteArray bytes = ScheduleFileBytes(ini);
        const QFileInfo fi(AFileName);
        if (!QDir().mkpath(fi.absolutePath()))
            throw std::runtime_error("Cannot create the folder");
        if (!AOptions.testFlag(TScheduleSaveOption::soDoNotChangeCurrentFile))
            GCurrentScheduleFile = AFileName;
        // The last good file stays as ".bak"; a file that failed to load is not a good one.
        if (fi.exists() && AFileName != GLoadFailedFile) {
            QByteArray old;
            if (ReadRegularFileOk(AFileName, MaxIniFileBytes, old))
                WriteFileAtomically(AFileName + QStringLiteral(".bak"), old);
        }
        WriteFileAtomically(AFileName, bytes);
        if (AFileName == GLoadFailedFile)
            GLoadFailedFile.clear(); // the user saved over it on purpose
    } catch (const Exception &ex) {
        ReportPlaybackError(QStringLiteral("Unable to save scheduled events! %1: %2")
                                .arg(QStringLiteral("EFCreateError"), ex.Message()));
        return false;
    } catch (const std::exception &ex) {
        ReportPlaybackError(QStringLiteral("Unable to save scheduled events! %1: %2")
                                .arg(QStringLiteral("Exception"), QString::fromUtf8(ex.what())));
        return false;
    }
    return true;
}

bool AutoSaveScheduleFile(const QString &AFileName)
{
    if (!GLoadFailedFile.isEmpty() && QFileInfo(AFileName) == QFileInfo(GLoadFailedFile)) {
        WriteMainLog(QStringLiteral("Scheduled events not saved: \"%1\" could not be loaded").arg(AFileName), rtError);
        return false;
    }
    return SaveScheduleFile(AFileName, {});
}

QString ProfileScheduleFileName()
{
    const QString prf = QFileInfo(ProfileFileName()).fileName();
    return UsrDir() + QStringLiteral("Presets/Schedule/") + prf.left(prf.size() - 4) + QStringLiteral(".sdl");
}

void DeleteEvent(int AIndex, bool AClearTrees)
{
    if (AIndex < 0 || AIndex >= ScheduleList().Count())
        return;
    if (AClearTrees)
        SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Delete(AIndex);
}

void ClearAllEvents(bool AUpdate)
{
    SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Clear();
    if (AUpdate)
        SchedulerFrameHooks().UpdateSchedulerFrames(false);
}

QString GetEventDisplayName(const TSchedule &AEvent, bool AOnlyFileName)
{
    QString s = AEvent.TaskName;
    if (s.isEmpty())
        s = AOnlyFileName ? QFileInfo(AEvent.FileName).fileName() : AEvent.FileName;
    s.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    s.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return s;
}

// ---- running jobs ----------------------------------------------------------------------------

namespace {
std::unique_ptr<QList<TSchedulerRunningEvent>> GRunning = std::make_unique<QList<TSchedulerRunningEvent>>();
int GRunningCounter = 0;
} // namespace

int AddRunningEvent(const QString &AAction)
{
    if (!GRunning)
        return -1;
    GRunning->append({++GRunningCounter, AAction});
    return GRunningCounter;
}

void RemoveRunningEvent(int AId)
{
    if (!GRunning)
        return;
    for (int i = 0; i < GRunning->size(); ++i)
        if (GRunning->at(i).Id == AId) {
            GRunning->removeAt(i);
            return;
        }
}

const QList<TSchedulerRunningEvent> &GetRunningEvents()
{
    static const QList<TSchedulerRunningEvent> none;
    return GRunning ? *GRunning : none;
}

void FinishScheduleList()
{
    SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Clear();
    GRunning.reset();
    StopDurationThread();
    GCurrentScheduleFile.clear();
}

} // namespace vc
