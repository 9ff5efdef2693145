// The scheduler's events over the remote API: an event travels as one <item .../> element
// whose attributes are its field list, so a client can list an event, change attributes and
// send it back.
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "playback/playliststate.h"
#include "player/playout/playerservices.h"
#include "player/remote/vc_remote.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_scheduler.h"

#include <functional>
#include <memory>

namespace vc {

namespace {

int FindEventById(const QString &AId)
{
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->Id.compare(AId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Every line of the event's action: commands (a full-rights user may run any of them
// directly), streams and text-to-speech entries name no file.
bool IsEventFileAllowed(const QString &AFileName)
{
    QString text = AFileName;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || IsURL(line) || GetCommandKind(line) != ckNone)
            continue;
        const QString path = IsTrackListEntry(line) ? GetTrackListSource(line) : line;
        if (!IsTTSEntry(path) && !IsFileAccessAllowed(path, true))
            return false;
    }
    return true;
}

// Rebuilds the lists and saves the profile's events, so the change survives a restart.
void AfterChange(TRemoteControl &ARemote)
{
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
    if (IRemoteHost *host = ARemote.Host())
        host->SaveProfile();
}

void GetScheduleList(TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Events>"));
    ARemote.RunMain([&] {
        for (int i = 0; i < ScheduleList().Count(); ++i)
            xml.Line(StringsToXMLItem(ScheduleToStrings(*ScheduleList()[i])));
    });
    xml.Line(QStringLiteral("</Events>"));
    xml.Into(AAnswer);
}

void ScheduleState(TRemoteControl &ARemote, const QString &ASet, TRemoteAnswer &AAnswer)
{
    bool on = false;
    ARemote.RunMain([&] {
        if (ASet == QLatin1String("on"))
            SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
        else if (ASet == QLatin1String("off"))
            SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
        on = SchedulerState().SchedulerOn() == TSchedulerOnState::cbChecked;
    });
    AAnswer.Text(on ? QStringLiteral("on") : QStringLiteral("off"));
}

// Runs AProc on the main thread with the index of the event AId names; "E101: event does not
// exist" when there is none (an id of blanks is not looked up).
void WithEvent(TRemoteControl &ARemote, const QString &AId, TRemoteAnswer &AAnswer, const std::function<void(int)> &AProc)
{
    bool found = false;
    if (!AId.trimmed().isEmpty())
        ARemote.RunMain([&] {
            const int ix = FindEventById(AId);
            if (ix < 0)
                return;
            found = true;
            AProc(ix);
        });
    if (found)
        AAnswer.Text(QStringLiteral("OK"));
    else
        AAnswer.Text(QStringLiteral("E101: event does not exist"), 404);
}

void DeleteSchedule(TRemoteControl &ARemote, const QString &AId, TRemoteAnswer &AAnswer)
{
    WithEvent(ARemote, AId, AAnswer, [&](int AIndex) {
        DeleteEvent(AIndex, true);
        AfterChange(ARemote);
    });
}

// The request's skipnext replaces what the start set from the scheduler's own option.
void RunSchedule(TRemoteControl &ARemote, const QString &AId, bool ASkipNext, TRemoteAnswer &AAnswer)
{
    WithEvent(ARemote, AId, AAnswer, [&](int AIndex) {
        TSchedule *ev = ScheduleList()[AIndex];
        RunEventNow(AIndex);
        // The start may have removed the event.
        if (ScheduleList().IndexOf(ev) >= 0)
            ev->SkipNextRun = ASkipNext;
    });
}

// AId "0" adds. An update changes only the fields it is given; the stored event keeps its
// id and what a running scheduler keeps of it (as an edit of the event in the window does).
void AddUpdateEvent(TRemoteControl &ARemote, const QString &AId, const QString &AEvent, TRemoteAnswer &AAnswer)
{
    QString parseError;
    const QStringList fields = XMLItemToStrings(AEvent, &parseError);
    if (!parseError.isEmpty()) {
        WriteMainLog(QStringLiteral("Scheduled event add/edit error: ") + parseError, rtError);
        AAnswer.Text(QStringLiteral("E103: corrupted event object"), 400);
        return;
    }
    ARemote.RunMain([&] {
        const bool add = AId == QLatin1String("0");
        const int ix = FindEventById(AId);
        if (!add && ix < 0) {
            AAnswer.Text(QStringLiteral("E102: incorrect parameter"), 400);
            return;
        }
        auto ev = std::make_unique<TSchedule>();
        if (!add)
            ScheduleList()[ix]->CloneTo(ev.get());
        try {
            StringsToSchedule(*ev, fields);
        } catch (const Exception &e) {
            WriteMainLog(QStringLiteral("Scheduled event add/edit error: ") + e.Message(), rtError);
            AAnswer.Text(QStringLiteral("E103: corrupted event object"), 400);
            return;
        }
        if (!IsEventFileAllowed(ev->FileName)) {
            AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
            return;
        }
        if (add) {
            ev->Id = RandomLetters(20);
            ScheduleList().Add(std::move(ev));
        } else {
            TSchedule *stored = ScheduleList()[ix];
            const QString id = stored->Id;
            const bool manualStart = stored->ManualStart;
            const auto durationTS = stored->ItemDurationTS;
            // Checked above on the copy: applies whole.
            StringsToSchedule(*stored, fields);
            stored->Id = id;
            stored->ManualStart = manualStart;
            stored->ItemDurationTS = durationTS;
        }
        AfterChange(ARemote);
        AAnswer.Text(QStringLiteral("OK"));
    });
}

} // namespace

bool DispatchScheduleAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                            TRemoteAnswer &AAnswer)
{
    if (AAction != QLatin1String("schedule"))
        return false;
    const QString type = AQuery.Value(QStringLiteral("type")).toLower();
    if (type == QLatin1String("list"))
        GetScheduleList(ARemote, AAnswer);
    else if (type == QLatin1String("state"))
        ScheduleState(ARemote, AQuery.Value(QStringLiteral("set")), AAnswer);
    else if (type == QLatin1String("delete"))
        DeleteSchedule(ARemote, AQuery.Value(QStringLiteral("id")), AAnswer);
    else if (type == QLatin1String("run"))
        RunSchedule(ARemote, AQuery.Value(QStringLiteral("id")), AQuery.Value(QStringLiteral("skipnext")) == QLatin1String("1"),
                    AAnswer);
    else if (type == QLatin1String("add"))
        AddUpdateEvent(ARemote, QStringLiteral("0"), AQuery.Value(QStringLiteral("event")), AAnswer);
    else if (type == QLatin1String("update"))
        AddUpdateEvent(ARemote, AQuery.Value(QStringLiteral("id")), AQuery.Value(QStringLiteral("event")), AAnswer);
    else
        AAnswer.Text(QStringLiteral("E100: incorrect request type"), 400);
    return true;
}

} // namespace vc
