/*
 * Holds the ordered events in memory, turns each into an INI section and back through one key
 * table, and loads and saves the event file. A load checks the raw bytes, parses them, builds the
 * events apart and appends them in one step, then refreshes the lists, the DTMF detector and the
 * duration thread. A save builds the whole text before it touches the disk. Two file names are
 * shared state: the current file, and the one whose load failed, which blocks automatic saves. The
 * list owns its events, so rows that point to them must be emptied before events are freed.
 */
#include "player/scheduler/vc_schedulelist.h"

#include "core/boundedread.h"
#include "core/exception.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/unattended.h"
#include "core/utils.h"
#include "playback/reporting.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_schedulefields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <array>
#include <stdexcept>
#include <variant>

namespace vc {

// ---- the list ----------------------------------------------------------------------------

TSchedule *TScheduleList::At(int AIndex) const
{
    // An index outside 0..Count()-1 gives null, and operator[] comes through here too, so callers
    // can test the result instead of the index.
    return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

int TScheduleList::IndexOf(const TSchedule *AEvent) const
{
    // Compares addresses, not ids: a copy of a listed event is not found.
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == AEvent)
            return i;
    return -1;
}

bool TScheduleList::CheckUniqueId(const QString &AId) const
{
    // A linear scan with an exact, case-sensitive comparison. MakeIdUnique calls it for each
    // candidate id, while AddAll keeps a set of its own instead.
    for (const auto &e : FItems)
        if (e->Id == AId)
            return false;
    return true;
}

// Runs after AEvent is in the list, so it has to skip AEvent itself. The newcomer gives way: the
// event already listed keeps its id, and anything that refers to that id still finds the same
// event. Two empty ids count as equal as well.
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

// AEvent must not be null, since its id is read once it is in the list. The returned pointer is
// borrowed and lasts until the event is deleted.
TSchedule *TScheduleList::Insert(int AIndex, std::unique_ptr<TSchedule> AEvent)
{
    // Taken before the move empties AEvent. The event itself stays at its address when the vector
    // grows or shifts, because only the owning pointers move.
    TSchedule *e = AEvent.get();
    // Clamps instead of failing: with 3 events, index 10 appends at 3 and index -1 inserts at 0.
    AIndex = qBound(0, AIndex, Count());
    FItems.insert(FItems.begin() + AIndex, std::move(AEvent));
    MakeIdUnique(e);
    return e;
}

void TScheduleList::AddAll(std::vector<std::unique_ptr<TSchedule>> AEvents)
{
    // One set of all ids replaces the scan of the whole list that Insert makes for every event,
    // which would grow with the square of the count.
    QSet<QString> ids;
    ids.reserve(qsizetype(FItems.size() + AEvents.size()));
    for (const auto &e : FItems)
        ids.insert(e->Id);
    FItems.reserve(FItems.size() + AEvents.size());
    for (auto &e : AEvents) {
        // The set holds the listed ids and those of earlier events in this batch. If two new
        // events both have "a", the first keeps it and the second gets a random id.
        if (ids.contains(e->Id)) {
            QString id;
            do
                id = RandomIdString(20);
            while (ids.contains(id));
            e->Id = id;
        }
        // Done after a possible replacement, so the set records the id that the event really ends
        // up with.
        ids.insert(e->Id);
        FItems.push_back(std::move(e));
    }
}

// Frees the event, so pointers to it become invalid. An index out of range does nothing.
void TScheduleList::Delete(int AIndex)
{
    if (AIndex >= 0 && AIndex < Count())
        FItems.erase(FItems.begin() + AIndex);
}

void TScheduleList::Clear() { FItems.clear(); }

// ATo is the event's final index, not a gap in the old order. Move(0, 2) on A B C D first leaves B
// C D and then inserts at 2, giving B C A D.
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

// One shared set of hooks, made at first use. SelectedRows and MessageBox are plain std::function
// members, and calling an empty one throws, so they are tested before use.
TSchedulerFrameHooks &SchedulerFrameHooks()
{
    static TSchedulerFrameHooks h;
    return h;
}

namespace {
// Set by a replacing load, even one that fails, and by a save unless its options forbid it. An
// appending load leaves it alone.
QString GCurrentScheduleFile;
QString GLoadFailedFile; // a file that could not be read: the automatic saves leave it alone
}

QString CurrentScheduleFile() { return GCurrentScheduleFile; }
void SetCurrentScheduleFile(const QString &AFileName) { GCurrentScheduleFile = AFileName; }

// ---- one section ---------------------------------------------------------------------------

namespace {

QString B(bool A) { return A ? QStringLiteral("1") : QStringLiteral("0"); }

// Any non-zero number counts as true, although B writes only 1 or 0.
bool ReadBool(const TIniFile &AIni, const QString &S, const QString &AKey, bool ADefault)
{
    return AIni.ReadInteger(S, AKey, ADefault ? 1 : 0) != 0;
}

// Gives 0 for a missing, blank or unreadable value, so 0 stands for "no date" here. The ISO form
// is tried first, which keeps the reading of such values independent of the user's locale.
TDateTime ReadDateTime(const TIniFile &AIni, const QString &S, const QString &AKey)
{
    const QString v = AIni.ReadString(S, AKey, QString()).trimmed();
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
    // Last attempt: a value with a date and no time.
    const QDate d = loc.toDate(v, QLocale::ShortFormat);
    if (d.isValid())
        return ToTDateTime(d);
    return 0;
}

// Throws instead of dropping a value. SaveScheduleFile catches this while it is still building the
// text, so the file on disk is not touched.
void Put(TIniFile &AIni, const QString &S, const char *AKey, const QString &AValue)
{
    if (!AIni.WriteString(S, QLatin1String(AKey), AValue))
        throw std::runtime_error(QStringLiteral("The value of %1 cannot be stored").arg(QLatin1String(AKey)).toStdString());
}

// Each line break (CRLF, LF or a lone CR) as one AWith.
QString BreaksAs(QString AText, QLatin1Char AWith)
{
    // The pair has to go first. Otherwise "a\r\nb" would become two separators, one for each
    // character, and read back with an empty line in between.
    AText.replace(QLatin1String("\r\n"), QString(AWith));
    AText.replace(QLatin1Char('\n'), AWith);
    AText.replace(QLatin1Char('\r'), AWith);
    return AText;
}

// One line in the file: line breaks as TAB characters.
QString OneLine(const QString &AText)
{
    return BreaksAs(AText.trimmed(), QLatin1Char('\t'));
}

// A value of one line: the file cannot hold a line break in it (a lone CR read from a
// file would otherwise make every later save fail), so each becomes a blank.
QString NoLineBreaks(const QString &AText)
{
    return BreaksAs(AText, QLatin1Char(' '));
}

} // namespace

namespace {

// The type of the member pointer picks the conversion. Of these kinds only Lines and Id are
// tested, because they set apart QString fields that need different treatment.
enum class TKeyKind { Bool, Int, Color, Text, Lines, Days, Weeks, Date, Id };
using TKeyField = std::variant<bool TScheduleFields::*, int32_t TScheduleFields::*, TColor TScheduleFields::*,
                               QString TScheduleFields::*, double TScheduleFields::*, TScheduleDays TScheduleFields::*,
                               TScheduleWeeks TScheduleFields::*>;
// IntDefault serves the Boolean, integer and colour fields, TextDefault the texts and flag lists.
// Dates use neither: a missing one reads as 0.
struct TEventKey
{
    const char *Key;
    TKeyKind Kind;
    TKeyField Field;
    int IntDefault = 0;
    const char *TextDefault = "";
};

// The event file's keys in the order written, with the defaults of a missing key.
#define VC_K(key, kind, field, ...) TEventKey{key, TKeyKind::kind, &TScheduleFields::field, __VA_ARGS__}
// Reading and writing both walk this table, so one row is enough to store a new field. Renaming a
// key makes existing files fall back to its default, and changing a default alters events from
// files that lack the key.
const TEventKey EventKeys[] = {
    VC_K("EnabledEvent", Bool, EnabledEvent, 1),
    VC_K("DateTime", Date, Time),
    VC_K("AdditionalTime", Text, AdditionalTime),
    VC_K("FileName", Lines, FileName),
    VC_K("TaskName", Lines, TaskName),
    VC_K("UseDate", Bool, UseDate),
    VC_K("EveryYear", Bool, EveryYear),
    VC_K("Immediately", Bool, Imm),
    VC_K("Above", Bool, Above),
    VC_K("MuteLev", Int, MuteLev, 50),
    VC_K("Days", Days, Days, 0, "1111111"),
    VC_K("Weeks", Weeks, Weeks, 0, "00000"),
    VC_K("UseWeeks", Bool, UseWeeks),
    VC_K("DelPrev", Bool, DelPrev, 1),
    VC_K("DoNotRunIfStopped", Bool, DoNotRunIfStopped),
    VC_K("PausePlaylist", Bool, PausePlaylist),
    VC_K("Shuffle", Bool, Shuffle),
    VC_K("Repeat", Bool, bRepeat),
    VC_K("RepeatPeriod", Int, nRepeatPer, 10),
    VC_K("RepeatCount", Int, nRepeat, 1),
    VC_K("RepeatLimit", Bool, RepeatLimit),
    VC_K("Enqueue", Bool, Enqueue),
    VC_K("ClearPlaylist", Bool, ClearMainPlaylist),
    VC_K("AddToPlaylistEnd", Bool, AddToPlaylistEnd),
    VC_K("UseDaysOfWeek", Bool, UseDaysOfWeek, 1),
    VC_K("Hours", Text, Hours, 0, "000000000000000000000000"),
    VC_K("Minutes", Text, Minutes, 0, "0"),
    VC_K("Seconds", Text, Seconds, 0, "0"),
    VC_K("TimeType", Int, TimeType),
    VC_K("MaxTimeWaitOn", Bool, MaxTimeWaitOn),
    VC_K("DoNotMarkAsScheduled", Bool, DoNotMarkAsScheduled),
    VC_K("MaxTimeWaitSec", Int, MaxTimeWaitSec),
    VC_K("WaitAction", Int, MaxTimeWaitAction),
    VC_K("TaskNameAsTitle", Bool, TaskNameAsTitle),
    VC_K("DTMFOn", Bool, DTMFOn),
    VC_K("DTMFString", Text, DTMFString),
    VC_K("DTMFExitOn", Bool, DTMFExitOn),
    VC_K("DTMFExitString", Text, DTMFExitString),
    VC_K("DTMFOnly", Bool, DTMFOnly),
    VC_K("FontColor", Color, FontColor, -16777208),
    VC_K("BackColor", Color, BackColor, -16777211),
    VC_K("GroupName", Text, GroupName),
    VC_K("OverrideRelay", Bool, OverrideRelay),
    VC_K("UseFillers", Bool, UseFillers),
    VC_K("FillersRecurse", Bool, FillersRecurse, 1),
    VC_K("FillersSource", Text, FillersSource),
    VC_K("FillerMaxAmount", Int, FillerMaxAmount, 120),
    VC_K("FillerMinAmount", Int, FillerMinAmount),
    VC_K("FillerAllowMax", Bool, FillerAllowMax),
    VC_K("FillerMultiple", Bool, FillerMultiple),
    VC_K("DurationLimit", Int, DurationLimit),
    VC_K("IsDurationLimit", Bool, IsDurationLimit),
    VC_K("StartEarlier", Bool, StartEarlier),
    VC_K("DoNotRunIfHasScheduled", Bool, DoNotRunIfHasScheduled),
    VC_K("DelTask", Int, DelTaskAction),
    VC_K("DelTaskTime", Date, DelTaskTime),
    VC_K("DelTaskUseDate", Bool, DelTaskUseDate),
    VC_K("DelTaskEveryYear", Bool, DelTaskEveryYear),
    VC_K("SetArtwork", Bool, SetArtwork),
    VC_K("SetArtworkFN", Text, SetArtworkFN),
    VC_K("ID", Id, Id),
};
#undef VC_K

} // namespace

// Writes every key, also those that hold their default, so a saved event does not depend on later
// changes of the defaults.
void WriteEventToIni(TIniFile &AIni, const QString &S, const TSchedule &E)
{
    for (const TEventKey &k : EventKeys) {
        QString v;
        // The visitor is compiled once for each member pointer type. T is the field's own type,
        // and if constexpr keeps only the branch that fits it.
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(E.*m)>;
                // Lines fields are trimmed and their breaks become TABs: "a.mp3\r\nb.mp3" is
                // stored as "a.mp3", a TAB and "b.mp3". Other texts get a blank for each break,
                // which cannot be undone on reading.
                if constexpr (std::is_same_v<T, bool>)
                    v = B(E.*m);
                else if constexpr (std::is_same_v<T, int32_t>)
                    v = QString::number(E.*m);
                else if constexpr (std::is_same_v<T, TColor>)
                    v = QString::number(int32_t(E.*m));
                else if constexpr (std::is_same_v<T, double>)
                    v = DateTimeToISOStr(E.*m);
                else if constexpr (std::is_same_v<T, QString>)
                    v = k.Kind == TKeyKind::Lines ? OneLine(E.*m) : NoLineBreaks(E.*m);
                else
                    v = FlagText(E.*m);
            },
            k.Field);
        Put(AIni, S, k.Key, v);
    }
}

namespace {

// The keys in lower case and their default texts, made once: the file's reader then reads
// each of an event's keys without making a string (a list may hold thousands of events).
struct TKeyText
{
    QString Name, Default;
};
// Entry i belongs to EventKeys[i]; ReadEventFromIni walks both arrays with one index.
const std::array<TKeyText, std::size(EventKeys)> &EventKeyTexts()
{
    static const auto texts = [] {
        std::array<TKeyText, std::size(EventKeys)> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {QString::fromLatin1(EventKeys[i].Key).toLower(), QString::fromLatin1(EventKeys[i].TextDefault)};
        return out;
    }();
    return texts;
}

} // namespace

// Sets every field of the table, using the default where the key is missing, so old values in E do
// not survive. The one exception is an empty ID.
void ReadEventFromIni(const TIniFile &AIni, TSchedule &E, const QString &S)
{
    const auto &texts = EventKeyTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
        const TEventKey &k = EventKeys[i];
        const QString &key = texts[i].Name;
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(E.*m)>;
                if constexpr (std::is_same_v<T, bool>) {
                    E.*m = ReadBool(AIni, S, key, k.IntDefault != 0);
                } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, TColor>) {
                    E.*m = T(AIni.ReadInteger(S, key, k.IntDefault));
                } else if constexpr (std::is_same_v<T, double>) {
                    E.*m = ReadDateTime(AIni, S, key);
                } else if constexpr (std::is_same_v<T, QString>) {
                    // A TAB always comes back as CRLF, so a text that had bare LF breaks returns
                    // with CRLF after a save and a load.
                    QString v = AIni.ReadString(S, key, texts[i].Default);
                    // What was written with TABs for its line breaks reads back with them.
                    if (k.Kind == TKeyKind::Lines)
                        v.replace(QLatin1Char('\t'), QLatin1String("\r\n"));
                    else
                        v = NoLineBreaks(v);
                    // An empty or missing ID leaves the id that E already has. Clashes between ids
                    // are settled later, when the events enter the list.
                    if (k.Kind != TKeyKind::Id || !v.isEmpty())
                        E.*m = v;
                } else {
                    CopyFlagText(E.*m, AIni.ReadString(S, key, texts[i].Default));
                }
            },
            k.Field);
    }
    // These fields describe the running program and are not in the file. They are reset so that a
    // loaded event does not count as just started or as having its filler inserted.
    E.IntTimeToStart = NeverTimeToStart;
    E.FillerData.FillerInserted = false;
    E.ItemImageIndex = -1;
    E.WasStartedLast = false;
}

// Throws when the temporary file cannot be written. The random part of the name keeps two saves,
// or two running programs, from using the same file.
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
    // The mark makes ReadEventFile check the text as strict UTF-8. For an empty list these three
    // bytes are the whole file.
    return QByteArray("\xEF\xBB\xBF") + data;
}

// ---- load and save -------------------------------------------------------------------------

namespace {

// Without a MessageBox hook the caption is dropped and the text goes to the log as an error.
void TellUser(const QString &AText, const QString &ACaption)
{
    auto &h = SchedulerFrameHooks();
    if (h.MessageBox)
        h.MessageBox(AText, ACaption);
    else
        WriteMainLog(AText, rtError);
}

// An event list of 10 000 events with every key written takes about 9 MB: the list may be
// far larger than other INI files.
constexpr qint64 MaxEventFileBytes = 64 * 1024 * 1024;

// Reads the file whole; false (with the reason) when it cannot be read or is damaged.
bool ReadEventFile(const QString &AFileName, TIniFile &AIni, QString &AError)
{
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxEventFileBytes, data, &AError)) {
        if (AError.isEmpty())
            AError = QStringLiteral("Cannot read the file");
        return false;
    }
    // Only files with the byte-order mark are checked; others go to the parser as they are, which
    // leaves room for files in another encoding.
    if (data.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder d(QStringConverter::Utf8);
        // Converting to QString is what runs the decoder, so hasError() tells something only after
        // this line. The text is not used further: the parser gets the raw bytes.
        const QString text = d(data.mid(3));
        if (d.hasError()) {
            AError = QStringLiteral("The file is not valid UTF-8");
            return false;
        }
    }
    AIni.LoadData(data);
    // Bytes that hold no event section are not an event list (an empty list is saved as
    // nothing but the byte-order mark): never taken for one, which a save would make so.
    if (data.contains('\0') || (AIni.Sections().isEmpty() && !data.mid(data.startsWith("\xEF\xBB\xBF") ? 3 : 0).trimmed().isEmpty())) {
        // A file of only the mark passes as an empty list. Plain text without a section is
        // refused, and so is anything with a zero byte, even if sections were found.
        AError = QStringLiteral("The file is not an events file");
        return false;
    }
    return true;
}

// Runs at the end of every load that got past the file-exists test, failed ones included, since
// the list may have been cleared or filled from the backup.
void AfterLoad()
{
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
    UpdateDTMFChecker();
    UpdateDurationThread();
}

// False when a stop came first: the list then holds only the events read so far.
bool AppendEvents(const TIniFile &AIni)
{
    const QStringList sections = AIni.Sections();
    // Events gather here first and enter the list together at the end. A stop in between discards
    // them and leaves the list as it was before the call.
    std::vector<std::unique_ptr<TSchedule>> events;
    events.reserve(size_t(sections.size()));
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // Asks at the first event and then at every 256th: for 600 sections at 0, 256 and 512.
        if (i % 256 == 0 && IsStopping())
            return false;
        auto e = std::make_unique<TSchedule>();
        ReadEventFromIni(AIni, *e, sections.at(i));
        events.push_back(std::move(e));
    }
    ScheduleList().AddAll(std::move(events));
    return true;
}

} // namespace

// Parses into a temporary object, so neither the list nor the current file name changes.
bool CanReadScheduleFile(const QString &AFileName, QString &AError)
{
    if (!QFileInfo(AFileName).isFile()) {
        AError = QStringLiteral("File not found");
        return false;
    }
    TIniFile ini;
    return ReadEventFile(AFileName, ini, AError);
}

bool LoadScheduleFile(const QString &AFileName, bool AAppend)
{
    // A missing file counts as success and changes nothing: the list and the current file name
    // stay, even for a replacing load.
    if (!QFileInfo::exists(AFileName))
        return true;
    TIniFile ini;
    QString err;
    const bool ok = ReadEventFile(AFileName, ini, err);
    // A replacing load empties the list even when the read failed. The file becomes current all
    // the same, and GLoadFailedFile then protects it from automatic saves. An appending load
    // touches neither.
    if (!AAppend) {
        GCurrentScheduleFile = AFileName;
        ClearAllEvents(false);
    }
    if (ok) {
        // A good replacing load lifts the block that an earlier failure put on this file.
        if (!AAppend && GLoadFailedFile == AFileName)
            GLoadFailedFile.clear();
        if (!AppendEvents(ini)) {
            // Ending before the list was read: the exit's save must not write a part of it.
            if (!AAppend)
                GLoadFailedFile = AFileName;
            WriteMainLog(QStringLiteral("Loading the scheduled events from \"%1\" stopped: the program is ending. "
                                        "The file is kept as it is.")
                             .arg(AFileName),
                         rtError);
            AfterLoad();
            return false;
        }
        AfterLoad();
        return true;
    }
    // The damaged file stays for the user; no automatic save goes over it. Marked before
    // the user is told: a box runs events (a stop, a timer) that save.
    if (!AAppend)
        GLoadFailedFile = AFileName;
    TellUser(QStringLiteral("Unable to load scheduled events! (%1: %2)").arg(AFileName, err), QStringLiteral("Error!"));
    if (!AAppend) {
        const QString bak = AFileName + QStringLiteral(".bak");
        TIniFile bakIni;
        QString bakErr;
        QString kept = QStringLiteral("The file \"%1\" is kept as it is: it is not saved over until the events are "
                                      "saved by hand.").arg(AFileName);
        // The mark is tested again because a save by hand may have gone through while the message
        // was open. That save clears the mark, and the backup must then not be appended to the
        // events.
        if (GLoadFailedFile == AFileName && QFileInfo::exists(bak) && ReadEventFile(bak, bakIni, bakErr)) {
            AppendEvents(bakIni);
            kept = QStringLiteral("The events were restored from the backup copy \"%1\". ").arg(bak) + kept;
        }
        TellUser(kept, QStringLiteral("Error!"));
    }
    AfterLoad();
    return false;
}

// Returns false instead of throwing. The text is complete before the folder, the backup or the
// file is touched, so an event that cannot be stored leaves the disk unchanged.
bool SaveScheduleFile(const QString &AFileName, TScheduleSaveOptions AOptions)
{
    try {
        TIniFile ini;
        if (AOptions.testFlag(TScheduleSaveOption::soSelectedOnly)) {
            const auto &h = SchedulerFrameHooks();
            const QList<TSchedule *> rows = h.SelectedRows ? h.SelectedRows() : QList<TSchedule *>();
            // Group rows are null and are skipped, which leaves gaps: event, group, event is saved
            // as event0 and event2. That does no harm, as loading goes by the sections present and
            // not by their numbers.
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
            // The old content is copied to ".bak" before the file is replaced. If it cannot be
            // read or is over the size limit, the earlier backup stays and the save goes on.
            if (ReadRegularFileOk(AFileName, MaxEventFileBytes, old))
                WriteFileAtomically(AFileName + QStringLiteral(".bak"), old);
        }
        WriteFileAtomically(AFileName, bytes);
        // Comes after the write, so a save that throws keeps the block on automatic saves.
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

// The guard sits only here: calling SaveScheduleFile directly is the way to write over a file that
// failed to load.
bool AutoSaveScheduleFile(const QString &AFileName)
{
    // QFileInfo compares the files the paths refer to, so another spelling of the same path is
    // refused too.
    if (!GLoadFailedFile.isEmpty() && QFileInfo(AFileName) == QFileInfo(GLoadFailedFile)) {
        WriteMainLog(QStringLiteral("Scheduled events not saved: \"%1\" could not be loaded").arg(AFileName), rtError);
        return false;
    }
    return SaveScheduleFile(AFileName, {});
}

QString ProfileScheduleFileName()
{
    const QString prf = QFileInfo(ProfileFileName()).fileName();
    // Cuts the last four characters, so the profile's name must end in a dot and three letters:
    // "Main.ini" gives "Main.sdl".
    return UsrDir() + QStringLiteral("Presets/Schedule/") + prf.left(prf.size() - 4) + QStringLiteral(".sdl");
}

// Does not rebuild the rows. With AClearTrees false the caller must make sure that no row still
// points to the event. A bad index returns before the rows are emptied.
void DeleteEvent(int AIndex, bool AClearTrees)
{
    if (AIndex < 0 || AIndex >= ScheduleList().Count())
        return;
    if (AClearTrees)
        SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Delete(AIndex);
}

// LoadScheduleFile passes false because AfterLoad rebuilds the lists once the new events are in.
void ClearAllEvents(bool AUpdate)
{
    SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Clear();
    if (AUpdate)
        SchedulerFrameHooks().UpdateSchedulerFrames(false);
}

bool CheckEventTime(int AIndex, TDateTime ATime)
{
    TSchedule *e = ScheduleList().At(AIndex);
    // An index without an event answers false; otherwise the overload for a single event decides.
    return e && CheckEventTime(*e, ATime);
}

// The task name wins, and the file name is used only when it is empty. For the lines "/a/x.mp3"
// and "/b/y.mp3" the short form is "y.mp3", as only the part after the last slash is kept; the
// long form is "/a/x.mp3 / /b/y.mp3".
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
// Held by pointer so that null can mean the program is ending; the functions below test for it.
std::unique_ptr<QList<TSchedulerRunningEvent>> GRunning = std::make_unique<QList<TSchedulerRunningEvent>>();
int GRunningCounter = 0;
} // namespace

// Ids count up from 1 and are not given out again when a job ends, so a late removal cannot hit a
// newer job. The caller keeps the id for RemoveRunningEvent.
int AddRunningEvent(const QString &AAction)
{
    if (!GRunning)
        return -1;
    GRunning->append({++GRunningCounter, AAction});
    return GRunningCounter;
}

// An unknown id does nothing, so the -1 that AddRunningEvent gives at program end can be passed in
// as well.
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

// Refers to the live list, so it changes as jobs come and go. Do not keep the reference past
// FinishScheduleList, which frees that list.
const QList<TSchedulerRunningEvent> &GetRunningEvents()
{
    static const QList<TSchedulerRunningEvent> none;
    return GRunning ? *GRunning : none;
}

// Rows go before the events they point to. The last save has to come before this call, because
// afterwards the list is empty and would be written that way.
void FinishScheduleList()
{
    SchedulerFrameHooks().ClearSchedulerFrameTrees();
    ScheduleList().Clear();
    GRunning.reset();
    StopDurationThread();
    GCurrentScheduleFile.clear();
}

} // namespace vc
