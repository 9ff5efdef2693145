/*
 * Starts scheduled events and turns their action text into commands run, an overlay opened or
 * tracks inserted. StartEvent marks the event as started, applies the manual and stopped-playlist
 * rules, and sorts the action's lines into commands and playlist items. Whatever is to be played
 * goes on to InsertEventItems, which picks the position in the current playlist, inserts, and then
 * queues or starts playback. Commands, playback and overlays are reached through the hooks of
 * SchedulerHost, some with a fallback when the hook is unset. Commands may change the event list,
 * so an event pointer has to be looked up again after one has run.
 */
#include "audio/engine_base.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/scheduling.h"
#include "playback/titlemacros.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_songrequest.h"
#include "player/playout/vc_tracklist.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <cmath>

namespace vc {

// One shared set of hooks, built on the first call. A hook may be unset, so the code here tests
// each one before calling it.
TSchedulerHost &SchedulerHost()
{
    static TSchedulerHost h;
    return h;
}

// The host's hook wins over the global player. The result can be null, and callers check for that.
TPlayback *SchedulerMainPlayback()
{
    return SchedulerHost().MainPlayback ? SchedulerHost().MainPlayback() : ::MainPlayback;
}

namespace {
// The next id to hand out; it grows by one with each insertion, not with each event.
int GEventRunId = 0;
// Written at the end of a successful insertion and cleared when an event with DelPrev removes the
// scheduled tracks.
QString GLastEventName;

void Log(const QString &AText, int AKind = rtScheduler) { WriteMainLog(AText, AKind); }

bool IsPlaying(TPlayback *APb) { return APb && APb->PlaybackState() == TPlaybackState::psPlay; }

// Without an executor nothing runs and the reason comes back in ErrMsg, which StartEvent reports
// where it looks at the result.
TScheduleCmdRes RunCommand(const QString &ACmd, int AIdx)
{
    if (SchedulerHost().ExecCmd)
        return SchedulerHost().ExecCmd(ACmd, AIdx);
    TScheduleCmdRes r;
    r.ErrMsg = QStringLiteral("No command executor for \"%1\"").arg(ACmd);
    return r;
}

// Asks the host first, then the player window; with neither, the button counts as up, so it holds
// no event back.
bool MicDown()
{
    if (SchedulerHost().MicButtonDown)
        return SchedulerHost().MicButtonDown();
    if (IPlayerForm *w = GetPlayerForm())
        return w->GetMicButtonState();
    return false;
}

// Does nothing when there is neither a host hook nor a playback control.
void StartPlaybackAt(int AIndex, int AFade)
{
    if (SchedulerHost().DoStartPlayback)
        SchedulerHost().DoStartPlayback(AIndex, AFade);
    else if (PlaybackControl)
        PlaybackControl->DoStartPlayback(AIndex, AFade);
}

// Splits an action into lines, whatever its line ends. One empty line at the end is dropped, so
// "a\r\nb\r\n" gives "a" and "b", and an empty text gives an empty list; blank lines in between
// stay.
QStringList ActionLines(const QString &AText)
{
    QString t = AText;
    // CR LF has to go before the lone CR, or each pair would turn into two breaks with a blank
    // line between them.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The field is passed as a member pointer, so the null test for a missing profile stands in one
// place.
int ProfileInt(int TProfile::*AField, int ADefault) { return Profile() ? Profile()->*AField : ADefault; }
bool ProfileBool(bool TProfile::*AField) { return Profile() && Profile()->*AField; }

} // namespace

// "C:/Music/a.mp3" becomes "a.mp3 (C:/Music/a.mp3)". URLs, texts of several lines and texts that
// begin with an asterisk come back unchanged, as a file name cut from them would mean nothing.
QString FormatEventItemPath(const QString &APath)
{
    const QFileInfo fi(APath);
    if (!fi.fileName().isEmpty() && !IsURL(APath) && !APath.contains(QLatin1Char('\n')) &&
        !APath.startsWith(QLatin1Char('*')))
        return fi.fileName() + QStringLiteral(" (") + APath + QLatin1Char(')');
    return APath;
}

int NewEventId() { return GEventRunId++; }

// The name is fixed, so each event of several lines overwrites the list of the one before.
// InsertEventItems also compares against it to leave this path out of the log.
QString GetTempEventPlaylistFileName() { return UsrDir() + QStringLiteral("Temp/tmpevent.m3u8"); }

QString LastEventName() { return GLastEventName; }

QString EventCaptionName(const QString &ATaskName, const QString &APath)
{
    if (!ATaskName.isEmpty())
        return ATaskName;
    // A speech item is no file: its words, as the playlist shows them, not the raw command.
    if (IsTTSEntry(APath))
        return QStringLiteral("(TTS) ") + APath.mid(GetTTSHeader(APath).size());
    // Cuts just the last suffix: "a.b.mp3" gives "a.b".
    return QFileInfo(APath).completeBaseName();
}

// The kinds that still run on schedule in manual mode. A kind missing from the list is refused, so
// a new command stays blocked until it is added here.
bool IsAllowedInManualMode(const TSchedule &AEvent)
{
    switch (GetCommandKind(AEvent.FileName)) {
    case ckRun:
    case ckStreamArchive:
    case ckMakeLibrary:
    case ckAdsUpdate:
    case ckCreateBackup:
    case ckDownload:
    case ckWeather:
        return true;
    default:
        return false;
    }
}

// True when the text has at least one line and each line is a command outside the list below. Here
// the default is acceptance: a new command kind that affects playback must be added to the cases,
// or it will count as harmless to playback.
bool IsNonPlaybackCommandList(const QString &AText)
{
    const QStringList lines = ActionLines(AText);
    if (lines.isEmpty())
        return false;
    for (const QString &l : lines) {
        switch (GetCommandKind(l)) {
        case ckNone:
        case ckStop:
        case ckNext:
        case ckPlay:
        case ckGetRandomPlaylist:
        case ckGenerate:
        case ckPlayRequestedSong:
        case ckGetFile:
        case ckRelayStart:
        case ckRelayStop:
        case ckPrev:
        case ckRunEvent:
            return false;
        default:
            break;
        }
    }
    return true;
}

// Returns 1 when items went into the playlist or a command answered ckLoad, otherwise 0; an
// overlay and a refused start give 0 too. AManual skips the manual mode check and the two "do not
// action" checks.
int StartEvent(int AIndex, bool AManual)
{
    TSchedule *ev = ScheduleList().At(AIndex);
    if (!ev)
        return 0;
    // Cleared on the whole list first, so that one event at most carries the mark.
    for (int i = 0; i < ScheduleList().Count(); ++i)
        ScheduleList()[i]->WasStartedLast = false;
    const TDateTime now = GetSchedulerTime();
    // Set before the checks below: an event that is then refused still counts as started at this
    // time.
    ev->StartFlag = true;
    ev->StartTime = now;
    ev->Flashing = false;
    ev->TimeToStart.clear();
    ev->IntTimeToStart = NeverTimeToStart;
    ev->WasStartedLast = true;
    ev->ItemDuration = -1;
    ev->ItemDurationTS = 0;
    const QString display = GetEventDisplayName(*ev, false);
    Log(QStringLiteral("Starting event \"%1\"").arg(display));

    if (IsSchedulerManualMode() && !IsAllowedInManualMode(*ev) && !AManual) {
        SchedulerState().InvalidateAll();
        Log(QStringLiteral("Event was not started because \"Manual\" option is enabled (%1)").arg(display));
        // Keeps the time of the start that manual mode held back; the next start that passes this
        // check resets it to 0.
        ev->ManualStart = now;
        return 0;
    }
    ev->ManualStart = 0;

    TPlayback *pb = SchedulerMainPlayback();
    if (!AManual) {
        // With the legacy setting a stopped player does not refuse the event here. It goes on to
        // InsertEventItems, which reads the same flag again and inserts the tracks without
        // starting them.
        const bool legacy = PlayerIni() && PlayerIni()->DoNotActionWhenStoppedLegacy;
        if (!legacy && ev->DoNotRunIfStopped && !IsPlaying(pb)) {
            SchedulerState().InvalidateAll();
            Log(QStringLiteral("Event was not started because the \"Do not action when the playlist is stopped\" "
                               "flag is enabled (%1)")
                    .arg(display));
            return 0;
        }
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        const bool hasScheduled = pl && CheckHasUnplayedScheduledTracks(pl);
        if (ev->DoNotRunIfHasScheduled && hasScheduled) {
            SchedulerState().InvalidateAll();
            Log(QStringLiteral("Event was not started because the \"Do not action when there are scheduled tracks in "
                               "the playlist\" flag is enabled (%1)")
                    .arg(display));
            return 0;
        }
    }

    // A command below may change the event list; what the start needs is copied first.
    const bool imm = ev->Imm;
    const QString action = ev->FileName;
    QStringList lines = ActionLines(action);
    QString p;
    bool noStart = false;
    bool commandsOnly = false;
    if (lines.size() <= 1) {
        p = action;
    } else {
        bool anyItem = false, anyTrackCmd = false;
        // The header has no increment because a removed line pulls the next one into index i. For
        // the same reason i == 0 means the first line still left, not the first line of the
        // action.
        for (int i = 0; i < lines.size();) {
            QString &line = lines[i];
            if (!IsURL(line))
                line = ExpandDateMacros(line, false, false, 0);
            if (!(GetCommandKind(line) != ckNone)) {
                anyItem = true;
                ++i;
                continue;
            }
            const QString lower = line.toLower();
            // Run at once and taken out, so it takes effect before the remaining lines are
            // inserted.
            if (line.startsWith(QLatin1String("playlist "))) {
                RunCommand(line, -1);
                lines.removeAt(i);
                continue;
            }
            // Runs ahead of the insertion only as the first line left; further down it becomes a
            // playlist item like other commands.
            if (i == 0 && lower.trimmed() == QLatin1String("clearplaylist down")) {
                RunCommand(line, -1);
                lines.removeAt(i);
                continue;
            }
            if (imm && i == 0) {
                const QString t = lower.trimmed();
                if (t.startsWith(QLatin1String("next "))) {
                    // Position 5 is just behind "next ". In "next 500 cuenextonend" the blank is
                    // found at 8 and the text from 9 on is compared.
                    const int sp = t.indexOf(QLatin1Char(' '), 5);
                    if (sp >= 0 && t.mid(sp + 1) == QLatin1String("cuenextonend")) {
                        if (pb && pb->MainStream() && IsPlaying(pb)) {
                            RunCommand(line, -1);
                            // The command has already dealt with the change of track, so
                            // InsertEventItems must not start playback as well, although Imm would
                            // ask for it.
                            noStart = true;
                            lines.removeAt(i);
                            continue;
                        }
                    }
                }
            }
            if (lower.startsWith(QLatin1String("generate "))) {
                ReportPlaybackError(
                    QStringLiteral("Warning: The \"generate\" command is not allowed in a multiple actions event."));
                // The reference still points at the old element, so the suffix below lands on this
                // line and not on the next.
                ++i;
                anyItem = true; // it stays as an item of the playlist
                line += QStringLiteral(".command");
                continue;
            }
            if (IsTrackCommandKind(GetCommandKind(line)))
                anyTrackCmd = true;
            line += QStringLiteral(".command");
            ++i;
        }
        // A single item or track command sends the whole list through the playlist, which keeps
        // the lines in order. If every line was run and removed above, this is true with an empty
        // list and the result is 0.
        commandsOnly = !anyItem && !anyTrackCmd;
        const QString tmp = GetTempEventPlaylistFileName();
        QDir().mkpath(QFileInfo(tmp).absolutePath());
        QSaveFile f(tmp);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(lines.join(QLatin1String("\r\n")).toUtf8() + "\r\n");
            f.commit();
        }
        p = tmp;
    }
    if (!IsURL(p))
        p = ExpandDateMacros(p, false, false, 0);

    if (commandsOnly) {
        int result = 0;
        // Each line is a copy, so taking off the 8 characters of ".command" leaves the list as it
        // was.
        for (QString line : std::as_const(lines)) {
            if (line.endsWith(QLatin1String(".command")))
                line.chop(8);
            if (!(GetCommandKind(line) != ckNone) || !RequestedSongAvailable(line))
                continue;
            Log(QStringLiteral("Command \"%1\"").arg(line));
            const TScheduleCmdRes r = RunCommand(line, AIndex);
            SchedulerState().InvalidateAll();
            if (!r.ErrMsg.isEmpty())
                ReportPlaybackError(r.ErrMsg);
            if (r.Code == ckLoad)
                result = 1;
        }
        return result;
    }

    TScheduleCmdRes res;
    const int kind = GetCommandKind(p);
    // A stop is not run here; further down it becomes the item "stop.command" and takes the path
    // of a track.
    if (kind != ckNone && kind != ckStop && RequestedSongAvailable(p)) {
        Log(QStringLiteral("Command \"%1\"").arg(action));
        res = RunCommand(p, AIndex);
    }
    // The way into the playlist: either the code is below 1, or a track command has returned a
    // file in StrRes, which then replaces the command text.
    if (res.Code < 1 || (IsTrackCommandKind(res.Code) && !res.StrRes.isEmpty())) {
        if (!res.ErrMsg.isEmpty())
            ReportPlaybackError(res.ErrMsg);
        if (IsTrackCommandKind(res.Code))
            p = res.StrRes;
        if (p.startsWith(QLatin1String("line.in"), Qt::CaseInsensitive) ||
            p.startsWith(QLatin1String("line2.in"), Qt::CaseInsensitive))
            p = UsrDir() + p;
        if (GetCommandKind(p) == ckStop)
            p = QStringLiteral("stop.command");
        return InsertEventItems(ev, p, AIndex, noStart);
    }
    SchedulerState().InvalidateAll();
    if (!res.ErrMsg.isEmpty())
        ReportPlaybackError(res.ErrMsg);
    return res.Code == ckLoad ? 1 : 0;
}

// Returns 1 once the playlist has been worked on, and 0 for an overlay, a skipped event or a
// missing playlist. ANoStart blocks the immediate start but not the insertion.
int InsertEventItems(TSchedule *AEvent, const QString &APath, int AIndex, bool ANoStart)
{
    QString path = APath;
    const QLatin1String apiMark("*api_temp*");
    // Compares the pointer without reading through it, since a command may have deleted the event.
    // A path with the mark is let through for an event outside the list; the caller must then keep
    // AEvent alive, as it is read right after.
    if (ScheduleList().IndexOf(AEvent) < 0 && !path.startsWith(apiMark)) {
        Log(QStringLiteral("Unable to load generated playlist: Event does not exist"), rtError);
        return 0;
    }
    if (path.startsWith(apiMark))
        path = path.mid(apiMark.size());
    TSchedule &e = *AEvent;
    TPlayback *pb = SchedulerMainPlayback();
    const TPlaybackState state = pb ? pb->PlaybackState() : TPlaybackState::psNone;
    const bool playing = state == TPlaybackState::psPlay;
    // Reasons not to start playback now. An overlay event is dropped for them, while a playlist
    // event is still inserted and merely not started.
    const bool heldBack = (ProfileBool(&TProfile::DoNotStartEventsWhenMicOn) && MicDown()) ||
                          (e.DoNotRunIfStopped && !playing) ||
                          (ProfileBool(&TProfile::DonotStartEventsWhenPaused) && state == TPlaybackState::psPause) ||
                          (ProfileBool(&TProfile::DoNotStartEventsWhenPlaylistStopped) &&
                           (state == TPlaybackState::psNone || state == TPlaybackState::psEnd));
    // Times count in days, so a wait of 90 seconds adds 90 / 86400, about 0.00104. It is 0 when
    // the option is off.
    const TDateTime expires = e.MaxTimeWaitOn ? GetSchedulerTime() + e.MaxTimeWaitSec / 86400.0 : 0;

    if (e.Above) {
        if (heldBack) {
            Log(QStringLiteral("Event skipped: ") + QFileInfo(path).fileName());
            return 0;
        }
        if (!SchedulerHost().OpenOverlay) {
            Log(QStringLiteral("Event skipped: ") + QFileInfo(path).fileName());
            return 0;
        }
        TOverlayRequest r;
        r.FileName = ResolveTrackListItem(path);
        // Spoken words say what they say at the event's time, about the track on air.
        if (IsTTSEntry(r.FileName)) {
            // The speech entry is resolved first, so title macros in the resulting text are
            // expanded as well. Without a current track they stay as they are.
            ResolveTTSEntry(r.FileName, FromTDateTime(GetSchedulerTime()),
                            [](const QString &AFile) { return IsFileAccessAllowed(AFile, true); });
            if (const TPlaylistItem *cur = pb ? pb->CurrentTrack() : nullptr)
                r.FileName = ExpandTitleMacros(r.FileName, cur->T, 0);
        }
        r.Caption = QStringLiteral("Schedule: ") + QFileInfo(path).fileName();
        r.MuteLev = e.MuteLev;
        r.FadeTime = ProfileInt(&TProfile::ScheduleFadeTime, 0);
        r.EventIndex = AIndex;
        r.DtmfOut = e.DTMFExitOn ? e.DTMFExitString : QString();
        r.Expires = expires;
        // The player counts in milliseconds and the limit in seconds: with 20000 ms left and a
        // limit of 30, 20000 < 30000 holds. The 1.0 is a date long past, and unlike 0 it is not
        // the value for "no limit".
        if (e.MaxTimeWaitOn && e.MaxTimeWaitAction == 1 && pb && pb->MainStream() &&
            pb->MainStream()->GetPlaybackLen() - pb->MainStream()->GetPlaybackPos() < e.MaxTimeWaitSec * 1000)
            r.Expires = 1.0;
        r.ExpireAction = e.MaxTimeWaitAction;
        r.WaitTimer = e.MaxTimeWaitOn;
        SchedulerHost().OpenOverlay(r);
        return 0;
    }

    TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
    // Covers a null player too, so pb may be used freely from here on.
    if (!pl) {
        Log(QStringLiteral("Unable to insert \"%1\": no playlist is playing").arg(path), rtError);
        return 0;
    }

    if (IsGeneratorTempFile(path))
        Log(QStringLiteral("Loading generated playlist ") + path);
    else if (path != GetTempEventPlaylistFileName())
        Log(QStringLiteral("Schedule: %1%2")
                .arg(e.TaskName.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(e.TaskName),
                     FormatEventItemPath(path)));

    // The insertion moves the view's focus: that must not read as the user's selection.
    IPlaylistFrame *view = PlaybackControl ? PlaybackControl->CurPlaylistFr() : nullptr;
    // The earlier state is put back instead of plain false, so a caller that had already paused
    // the view finds it still paused. The guard does this on every way out.
    const bool viewPaused = view && view->PauseSelChange();
    if (view)
        view->SetPauseSelChange(true);
    const auto resumeView = qScopeGuard([view, viewPaused] {
        if (view)
            view->SetPauseSelChange(viewPaused);
    });

    const bool hasCurrent = pl->CurrentTrack() != nullptr;
    int pos = pl->CurrentTrackIndex();
    // Without a current track the place behind the last started one is the anchor: index 4 gives
    // 5. Both values are taken before anything is deleted, for comparison afterwards.
    const int lastStarted = pb->LastStartedIndex();
    if (lastStarted != -1 && !hasCurrent)
        pos = lastStarted + 1;

    bool playingDeleted = false;
    if (e.DelPrev && !e.ClearMainPlaylist) {
        const TScheduleDelRes d = ClearScheduledTracks(pl, pb, TPlaylistScheduledTrackType::stAll);
        playingDeleted = d.PlayingDeleted;
        GLastEventName.clear();
        const int ls = pb->LastStartedIndex();
        // Deleting ahead of the playing track moves it up: with pos 7 and two such deletions the
        // anchor becomes 5.
        if (d.DeletedBeforePlaying != 0)
            pos -= d.DeletedBeforePlaying;
        else if (pl->CurrentTrack())
            pos = pl->CurrentTrackIndex();
        else if (ls != lastStarted && ls != -1)
            pos = ls + 1;
    }
    if (e.ClearMainPlaylist)
        pl->ClearPlaylist(TPlaylistClearFlag::cfAll);

    // Read again because the deletions may have removed the current track.
    const bool current = pl->CurrentTrack() != nullptr;
    // True while pos is the current track itself, so the insertion goes one behind it; steps that
    // move pos to a final place set it to false. With no track both sides can be -1, which the
    // test for pos < 0 corrects.
    bool at = pl->CurrentTrackIndex() == pos;
    pos = std::min(pos, pl->Count());
    if (pos < 0) {
        pos = 0;
        at = false;
    }
    // Lines up behind scheduled items already waiting. With the current track at 3, scheduled
    // items at 4 and 5 and an ordinary track at 6, pos ends at 6 and the new items go in there.
    if (e.Enqueue && !e.DelPrev && !e.Imm) {
        int i = pos + (current ? 1 : 0);
        bool skipped = false;
        while (i >= 0 && i < pl->Count()) {
            const TPlaylistItem *it = pl->GetPlaylistItem(i);
            if (it->Playable() && !it->Scheduled)
                break;
            at = false;
            skipped = true;
            ++i;
        }
        // Nothing was skipped, so pos returns to the current track. Otherwise the one added for
        // Position would count twice and leave a track in between.
        if (current && !skipped && i == pos + 1)
            i = pos;
        pos = qBound(0, i, pl->Count());
    }
    bool movedOverVoiceTrack = false;
    if (!e.Imm && pos >= 0 && pos < pl->Count()) {
        const TPlaylistItem *it = pl->GetPlaylistItem(pos);
        // Moves one place further when pos holds a voice track: if that is the current track at 3,
        // Position becomes 5 instead of 4. Events with Imm skip this.
        if (IsVoiceTrackItem(it->FN, it)) {
            ++pos;
            movedOverVoiceTrack = true;
        }
        pos = qBound(0, pos, pl->Count());
    }
    // Comes after the other rules because it overrides them all; Count is already the insertion
    // point, so nothing may be added to it.
    if (e.AddToPlaylistEnd) {
        pos = pl->Count();
        at = false;
    }
    // The last case is a main stream that has passed its mix point with no current track left: the
    // state still says playing, but the next start is due.
    bool startNow = (e.Imm || !playing ||
                     (!current && pb->MainStream() && pb->MainStream()->MixSyncCalled())) &&
                    !heldBack && !ANoStart;

    TPlaylistAddParams params;
    params.Init();
    params.Scheduled = !e.DoNotMarkAsScheduled;
    params.DTMFExit = e.DTMFExitOn ? e.DTMFExitString : QString();
    params.Expires = expires;
    params.ExpireAction = e.MaxTimeWaitAction;
    params.Shuffle = e.Shuffle;
    params.Position = std::min(pos + (at ? 1 : 0), pl->Count());
    // Taken once per insertion, so all tracks of a list or folder share the same id.
    params.EventId = NewEventId();
    params.EventName = GetEventDisplayName(e, true);
    params.EventArtworkOverride = e.SetArtwork;
    params.EventArtworkOverrideFN = e.SetArtworkFN;
    params.DurationLimit = e.IsDurationLimit ? e.DurationLimit : 0;
    if (e.TaskNameAsTitle)
        params.BroadcastTitle = e.TaskName;

    const bool isDir = QFileInfo(path).isDir();
    // A playlist given as a URL is added as one track rather than expanded.
    if ((IsM3UFile(path) || isDir) && !IsURL(path)) {
        params.IsFolder = isDir;
        pl->AddUndo();
        const int n = std::max(0, pl->InsertTracks(path, params));
        QString msg = QStringLiteral("Inserted %1 tracks from %2").arg(n).arg(QFileInfo(path).fileName());
        if (pb->PlaybackQueue().ActiveQueue())
            msg += QStringLiteral(" (queue size: %1)").arg(pb->PlaybackQueue().Count());
        Log(msg);
        if (SchedulerHost().MarkGetfileItemPlayed)
            SchedulerHost().MarkGetfileItemPlayed(path);
        // With nothing inserted, a start at pos would play a track that does not belong to the
        // event.
        if (n <= 0)
            startNow = false;
        // Removed once its tracks have been read, so this has to stay behind InsertTracks.
        if (IsGeneratorTempFile(path))
            QFile::remove(path);
    } else {
        pl->AddUndo();
        pl->AddTrack(path, params);
    }

    pos = params.Position;
    if (pos >= 0 && pos < pl->Count()) {
        const bool queueActive = pb->PlaybackQueue().ActiveQueue();
        const bool onlyFirst = !queueActive;
        // Queues in two cases: DelPrev has deleted the playing track and nothing starts now, or a
        // queue is active that is not limited to scheduled tracks and the event is not meant for
        // the end of the list.
        const bool queue = (!startNow && e.DelPrev && playingDeleted) ||
                           (queueActive && !pb->PlaybackQueue().QueuedScheduledOnly() && !e.AddToPlaylistEnd);
        if (queue) {
            // After a move over a voice track the search begins one item before the inserted ones.
            // Unplayable items are passed over, and if none is left nothing is queued.
            int q = pos;
            if (movedOverVoiceTrack && q > 0)
                --q;
            while (q < pl->Count() && !pl->GetPlaylistItem(q)->Playable())
                ++q;
            if (q < pl->Count()) {
                pb->PlaybackQueue().AddScheduled(pl, q, e.Enqueue, onlyFirst);
                // The next event without a current track takes its anchor from this index.
                pb->SetLastStartedIndex(q);
            }
        }
    }
    if (startNow && pl->Count() > 0) {
        const int at0 = qBound(0, pos, pl->Count() - 1);
        // A stop item fades with the profile's stop time, anything else with the fade-out for the
        // next track.
        const bool stop = path.compare(QLatin1String("stop.command"), Qt::CaseInsensitive) == 0;
        StartPlaybackAt(at0, stop ? ProfileInt(&TProfile::StopFadeDuration, 0)
                                  : ProfileInt(&TProfile::NextTrackFadeOut, 0));
    }
    GLastEventName = EventCaptionName(e.TaskName, path);
    SchedulerState().DoUpdateStatus();
    SchedulerState().InvalidateAll();
    return 1;
}

// The pointer is kept for the lookup after the start: commands may have deleted the event or
// shifted its index, so AIndex is no longer reliable by then.
void RunEventNow(int AIndex)
{
    if (!ScheduleList().At(AIndex))
        return;
    TSchedule *ev = ScheduleList()[AIndex];
    StartEvent(AIndex, true);
    if (SchedulerState().SkipNextRun() && ScheduleList().IndexOf(ev) >= 0)
        ev->SkipNextRun = true;
}

// Takes the first event in list order whose name or Id matches, ignoring case, and starts it as by
// hand. It returns at once because the start may change the list being walked.
void RunEventByName(const QString &AName)
{
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        const TSchedule &e = *ScheduleList()[i];
        if (e.TaskName.compare(AName, Qt::CaseInsensitive) == 0 || e.Id.compare(AName, Qt::CaseInsensitive) == 0) {
            StartEvent(i, true);
            return;
        }
    }
}

void UpdateSpotwrightEvents(const QString &AFileName, bool AClearPrevious)
{
    // The advertisement events stay as they are until a new file can take their place.
    QString error;
    if (!CanReadScheduleFile(AFileName, error)) {
        Log(QStringLiteral("Spotwright: unable to load events file \"%1\": %2").arg(AFileName, error), rtError);
        return;
    }
    if (AClearPrevious) {
        SchedulerFrameHooks().ClearSchedulerFrameTrees();
        // Runs backwards so that a deletion does not shift the indexes still to be visited.
        for (int i = ScheduleList().Count() - 1; i >= 0; --i)
            if (ScheduleList()[i]->TaskName == QLatin1String("[Spotwright]"))
                ScheduleList().Delete(i);
    }
    LoadScheduleFile(AFileName, true);
    const TDateTime now = GetSchedulerTime();
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        TSchedule &e = *ScheduleList()[i];
        // Sets the marks of a start at this moment without running anything, as StartEvent would
        // leave them on the event.
        if (e.FileName.trimmed().compare(QLatin1String("adsupdate"), Qt::CaseInsensitive) == 0) {
            e.StartFlag = true;
            e.StartTime = now;
            e.Flashing = false;
            e.TimeToStart.clear();
            e.IntTimeToStart = NeverTimeToStart;
        }
    }
    Log(QStringLiteral("Spotwright: events successfully updated"), rtSystem);
}

// ATime is a fraction of a day, so 0.25 is 06:00 and 1 is already out of range. Returns null when
// the time is refused; otherwise the list owns the event and the pointer is for use while it stays
// there.
TSchedule *AddLibraryUpdateEvent(const QString &ADays, TDateTime ATime, const QString &ACommand)
{
    // The record comes from another program: a time the run loop cannot compare is refused.
    if (!std::isfinite(ATime) || ATime < 0 || ATime >= 1) {
        Log(QStringLiteral("Library update event not added: %1 is no time of day").arg(ATime), rtError);
        return nullptr;
    }
    auto e = std::make_unique<TSchedule>();
    e->Time = ATime;
    e->UseDaysOfWeek = true;
    // One character per day: "101" sets the first and third day. Missing characters and anything
    // but '1' mean off, and surplus ones are ignored.
    for (int i = 0; i < int(e->Days.size()); ++i)
        e->Days[size_t(i)] = i < ADays.size() && ADays.at(i) == u'1' ? '1' : '0';
    e->FileName = ACommand.trimmed();
    // Uses the trimmed command, so it must follow the assignment above.
    e->TaskName = QStringLiteral("LibraryUpdate-%1").arg(GetMakeLibraryName(e->FileName));
    TSchedule *added = ScheduleList().Add(std::move(e));
    SchedulerFrameHooks().UpdateSchedulerFrames(false);
    return added;
}

} // namespace vc
