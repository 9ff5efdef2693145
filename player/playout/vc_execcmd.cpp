#include "player/playout/vc_execcmd.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/relay_relay.h"
#include "audio/suinput.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/commands.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/titlemacros.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_songrequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <climits>
#include <exception>

namespace vc {

ICmdPlaybackControl::~ICmdPlaybackControl() = default;
ICmdScheduler::~ICmdScheduler() = default;
ICmdCommandServices::~ICmdCommandServices() = default;
ICmdBroadcast::~ICmdBroadcast() = default;
ICmdJobs::~ICmdJobs() = default;
ICmdArchive::~ICmdArchive() = default;
ICmdPlayerServices::~ICmdPlayerServices() = default;
ICommandHost::~ICommandHost() = default;

int32_t StrToIntDefault(const QString &AText, int32_t ADefault)
{
    qsizetype i = 0;
    bool neg = false;
    if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-'))
        neg = AText[i++] == u'-';
    if (i == AText.size())
        return ADefault;
    int64_t v = 0;
    for (; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c < u'0' || c > u'9')
            return ADefault;
        v = v * 10 + (c.unicode() - u'0');
        if (v > int64_t(INT32_MAX) + 1)
            return ADefault;
    }
    v = neg ? -v : v;
    return v > INT32_MAX ? ADefault : int32_t(v);
}

void SwitchSchedulerOn(ICommandHost &AHost)
{
    VC_ASSERT_MAIN_THREAD();
    AHost.SchedulerOnTimer().stop();
    if (ICmdScheduler *s = AHost.Scheduler()) {
        s->SetSchedulerOn(TSchedulerOnState::cbChecked);
        s->SetManual(false);
    }
}

void OnSchedulerOnTimer(ICommandHost &AHost)
{
    try {
        SwitchSchedulerOn(AHost);
    } catch (const Exception &e) {
        AHost.ReportError(e.Message());
    } catch (const std::exception &e) {
        AHost.ReportError(QString::fromUtf8(e.what()));
    }
}

namespace {

// The answer of the command running on the main thread; null between commands.
QString *GRunningAnswer = nullptr;

} // namespace

// One command being carried out: the text with its quotes removed (case kept and lower
// case), the argument after the command's word in both, and where the answer goes.
struct TCommandCall
{
    ICommandHost &Host;
    TScheduleCmdRes &Res;
    const TExecCommand &Row;
    const QString &Text;
    const QString &Lower;
    QString Arg;
    QString LowerArg;
    int32_t Idx;
};

namespace {

// A service the command needs is not there (its room is not part of this player).
template <typename T>
bool Need(T *AService, TScheduleCmdRes &ARes, const QString &AWord)
{
    if (AService)
        return true;
    ARes.ErrMsg = QStringLiteral("%1: not available").arg(AWord);
    return false;
}

// The same, named by the command's own word.
template <typename T>
bool Need(T *AService, TCommandCall &C)
{
    return Need(AService, C.Res, C.Row.Name.toString());
}

// A command that cannot do what it was asked answers why; its caller reports the text once
// (the scheduler and the command items to the event log, the remote API to its client).
void Refuse(TScheduleCmdRes &ARes, const QString &AReason)
{
    if (ARes.ErrMsg.isEmpty())
        ARes.ErrMsg = AReason;
}

QString PlayerOption(ICommandHost &AHost)
{
    return QStringLiteral("-player=") + QString::number(AHost.PlayerEndpointId());
}

// Outside input names a file the player writes: only the data folder and the allowed
// folders may be written.
bool WriteTargetAllowed(TScheduleCmdRes &ARes, const QString &AWord, const QString &APath)
{
    if (!APath.trimmed().isEmpty() && IsFileAccessAllowed(APath, false))
        return true;
    Refuse(ARes, QStringLiteral("%1: access denied: %2").arg(AWord, APath));
    return false;
}

TPlaylist *CurrentPlaylist(ICommandHost &AHost)
{
    TPlayback *pb = AHost.MainPlayback();
    return pb ? pb->CurrentPlaylist() : nullptr;
}

// The output numbers of a "connect"/"disconnect" list that name output AIndex.
bool ListNamesOutput(const QStringList &AList, int AIndex)
{
    const QString n = QString::number(AIndex + 1);
    for (const QString &e : AList)
        if (e.trimmed() == n)
            return true;
    return false;
}

void DoConnect(TCommandCall &C)
{
    ICmdBroadcast *b = C.Host.Broadcast();
    if (!Need(b, C))
        return;
    const QString &r = C.LowerArg;
    const QStringList list = r.split(u',');
    TPlayerIni &ini = C.Host.PlayerIni();
    TBroadcastLock lock;
    ini.bEnableBroadcast = true;
    TBroadcastOutputs *outputs = ini.BOutputs;
    int named = 0;
    for (int i = 0; i < outputs->Count(); ++i) {
        TBroadcastOutput *o = outputs->Items(i);
        const bool wanted = r.isEmpty() || ListNamesOutput(list, i);
        named += wanted ? 1 : 0;
        if (o->hEncoder != 0 || !wanted)
            continue;
        if (!r.isEmpty())
            o->bEnabled = true;
        b->StartBroadcastOutput(i);
    }
    if (named == 0)
        C.Res.ErrMsg = QStringLiteral("connect: no such stream output");
}

void DoDisconnect(TCommandCall &C)
{
    ICmdBroadcast *b = C.Host.Broadcast();
    if (!Need(b, C))
        return;
    const QString &r = C.LowerArg;
    TPlayerIni &ini = C.Host.PlayerIni();
    if (!r.isEmpty()) {
        const QStringList list = r.split(u',');
        TBroadcastLock lock;
        for (int i = 0; i < ini.BOutputs->Count(); ++i)
            if (ListNamesOutput(list, i)) {
                b->StopBroadcastOutput(i);
                ini.BOutputs->Items(i)->bEnabled = false;
            }
        return;
    }
    ini.bEnableBroadcast = false;
    C.Host.WriteLog(QStringLiteral("Broadcasting turned off"), TCmdLogKind::rtSystem);
    {
        TBroadcastLock lock;
        for (int i = 0; i < ini.BOutputs->Count(); ++i)
            b->StopBroadcastOutput(i);
    }
    C.Host.SetPlaybackStartOnConnectArmed(true);
}

// The track is not skipped: it fades out from 50 ms after now over AFade ms and the next
// item starts through the normal mix at the new mix point.
void CueNextOnEnd(TPlaybackEngine &E, int32_t AFade)
{
    using enum TTimeMarkType;
    E.Pause(0);
    E.TimeMarkFixed = TTimeMarkTypes{tmFadeOut, tmFadeOutDuration, tmMix, tmCueOut};
    E.SetTimeMark(tmFadeOutDuration, AFade);
    E.SetTimeMark(tmFadeOut, E.GetPlaybackLen() - E.GetPlaybackPos() - 50);
    E.SetTimeMark(tmMix, std::max(0, E.GetTimeMark(tmFadeOut) - E.GetTimeMark(tmFadeOutDuration)));
    E.SetTimeMark(tmCueOut, E.GetPlaybackPos() + E.GetTimeMark(tmFadeOutDuration));
    E.ProcessTimeMarks();
    E.Unpause(0);
}

void DoStop(TCommandCall &C)
{
    if (ICmdPlaybackControl *pc = C.Host.PlaybackControl(); Need(pc, C))
        pc->DoStop(TStopSelection::msAlways, -1);
}

void DoNext(TCommandCall &C)
{
    C.Host.WriteLog(QStringLiteral("Next track"), TCmdLogKind::rtPlayback);
    TPlayback *pb = C.Host.MainPlayback();
    if (!Need(pb, C))
        return;
    const QString r = C.LowerArg.trimmed();
    const qsizetype p = r.indexOf(u' ');
    if (p >= 0 && r.mid(p + 1) == QLatin1String("cuenextonend")) {
        if (TPlaybackEngine *e = pb->MainStream()) {
            CueNextOnEnd(*e, StrToIntDefault(r.left(p), 0));
            return;
        }
    }
    pb->Next(StrToIntDefault(r, C.Host.Profile().NextTrackFadeOut));
}

void DoPrev(TCommandCall &C)
{
    C.Host.WriteLog(QStringLiteral("Prev track"), TCmdLogKind::rtPlayback);
    if (TPlayback *pb = C.Host.MainPlayback(); Need(pb, C))
        pb->Prev(StrToIntDefault(C.Arg, C.Host.Profile().NextTrackFadeOut));
}

void DoPlay(TCommandCall &C)
{
    TPlaylist *cur = CurrentPlaylist(C.Host);
    const int32_t n = StrToIntDefault(C.Arg.trimmed(), 1);
    ICmdPlaybackControl *pc = C.Host.PlaybackControl();
    if (cur && n >= 1 && n <= cur->Count() && Need(pc, C)) {
        C.Host.WriteLog(QStringLiteral("Play track #%1").arg(n), TCmdLogKind::rtPlayback);
        pc->DoStartPlayback(n - 1, C.Host.Profile().NextTrackFadeOut);
    }
}

void DoPause(TCommandCall &C)
{
    if (ICmdPlaybackControl *pc = C.Host.PlaybackControl(); Need(pc, C))
        pc->DoPause(-1);
}

void DoFadeOut(TCommandCall &C)
{
    if (ICmdPlaybackControl *pc = C.Host.PlaybackControl(); Need(pc, C))
        pc->DoStop(TStopSelection::msNone, StrToIntDefault(C.LowerArg.trimmed(), 0));
}

// "set" switches on, "clr" off; a trailing "on" or "off" word decides instead.
void DoSetClr(TCommandCall &C)
{
    ICommandHost &host = C.Host;
    TScheduleCmdRes &res = C.Res;
    QString s = C.Lower;
    bool on = C.Row.Name == u"set";
    const QStringList parts = s.split(u' ');
    if (const QString &last = parts.last();
        parts.size() >= 3 && (last == QLatin1String("on") || last == QLatin1String("off"))) {
        on = last == QLatin1String("on");
        s.chop(last.size() + 1); // the word and its blank
    }
    s = CommandArgument(s, C.Row.Name);
    if (s.startsWith(QLatin1String("com"))) {
        if (ICmdCommandServices *c = host.CommandServices(); Need(c, res, QStringLiteral("set com")))
            c->SetComPortLine(s, on);
        return;
    }
    const auto is = [&s](const char *APrefix) { return s.startsWith(QLatin1String(APrefix)); };
    if (is("shuffle") || is("repeat_list") || is("repeat_track") || is("break")) {
        TPlayback *pb = host.MainPlayback();
        if (!Need(pb, res, QStringLiteral("set")))
            return;
        TPlaybackOptions &o = pb->Options();
        if (is("shuffle")) {
            o.SetShuffle(on);
            if (on)
                o.SetRepeatList(false);
        } else if (is("repeat_list")) {
            o.SetRepeatList(on);
            if (on)
                o.SetShuffle(false);
        } else if (is("repeat_track")) {
            o.SetRepeatTrack(on);
            if (on)
                o.SetBreak(false);
        } else {
            o.SetBreak(on);
            if (on)
                o.SetRepeatTrack(false);
        }
    } else if (is("autoamp")) {
        host.SetAutoAmpOn(on);
    } else if (is("http_request")) {
        host.PlayerIni().bHTTPOn = on;
    } else if (const QLatin1String show("%showname="); s.startsWith(show)) {
        // The name keeps its case and a trailing "on" or "off".
        SetShowName(C.Arg.mid(show.size()));
    } else if (is("manual")) {
        if (ICmdScheduler *sch = host.Scheduler(); Need(sch, res, QStringLiteral("set manual")))
            sch->SetManual(on);
    } else if (is("autointro")) {
        host.Profile().AutoJinglesEnabled = on;
    } else if (is("api")) {
        host.PlayerIni().RemoteEnable = on;
        if (ICmdPlayerServices *ps = host.PlayerServices(); Need(ps, res, QStringLiteral("set api")))
            if (!ps->SetRemoteControlEnabled(on))
                Refuse(res, QStringLiteral("set api: not available"));
    } else if (is("timestretch")) {
        host.Profile().TimeStretch = on;
    } else {
        res.ErrMsg = QStringLiteral("Invalid command syntax.");
    }
}

void DoLoad(TCommandCall &C)
{
    QString f = C.Arg;
    if (!IsM3UFile(f))
        return; // other files are the main window's
    // A bare name is a playlist of the data folder; the check applies to the file opened.
    if (!f.contains(u'/') && !f.contains(u'\\'))
        f = UsrDir() + QStringLiteral("Playlist/") + f;
    if (!IsFileAccessAllowed(f, true)) {
        Refuse(C.Res, QStringLiteral("load: access denied: ") + f);
        return;
    }
    ICmdPlaybackControl *pc = C.Host.PlaybackControl();
    if (!Need(pc, C))
        return;
    if (!pc->LoadCurrentPlaylist(f))
        Refuse(C.Res, QStringLiteral("Unable to load playlist ") + f);
}

void DoPowerOff(TCommandCall &C)
{
    if (!PowerOffComputer())
        C.Res.ErrMsg = QStringLiteral("poweroff: the system refused to power off");
}

void DoReboot(TCommandCall &C)
{
    if (!RebootComputer())
        C.Res.ErrMsg = QStringLiteral("reboot: the system refused to restart");
}

void DoClearPlaylist(TCommandCall &C)
{
    TPlaylist *cur = CurrentPlaylist(C.Host);
    if (!Need(cur, C))
        return;
    const QString &r = C.Arg;
    cur->ClearPlaylist(r.compare(QLatin1String("up"), Qt::CaseInsensitive) == 0     ? TPlaylistClearFlag::cfAbove
                       : r.compare(QLatin1String("down"), Qt::CaseInsensitive) == 0 ? TPlaylistClearFlag::cfBelow
                                                                                    : TPlaylistClearFlag::cfAll);
}

void DoResetPlayedState(TCommandCall &C)
{
    if (TPlaylist *cur = CurrentPlaylist(C.Host); Need(cur, C))
        for (int i = 0; i < cur->Count(); ++i)
            cur->GetPlaylistItem(i)->Played = false;
}

// A preset name goes to the generator as one argument and names a file in its folder.
bool ValidPresetName(const QString &AName)
{
    return !AName.isEmpty() && !AName.contains(u'"') && !AName.contains(u'\'') && !AName.contains(u'/') &&
           !AName.contains(u'\\') && !AName.contains(QLatin1String(".."));
}

void DoGenerate(TCommandCall &C)
{
    QString g = C.Arg;
    if (const QLatin1String pro("[pro] "); g.startsWith(pro, Qt::CaseInsensitive))
        g.remove(0, pro.size());
    if (!ValidPresetName(g.trimmed())) {
        C.Res.ErrMsg = QStringLiteral("generate: invalid preset name: ") + g;
        return;
    }
    ICmdCommandServices *c = C.Host.CommandServices();
    if (!Need(c, C))
        return;
    // The whole number names the hand-over file; one not yet there, so two runs never
    // share a file.
    const QString folder = QFileInfo(GetGeneratorTempFileName(0)).absolutePath() + u'/';
    QDir().mkpath(folder);
    uint32_t n = 0;
    QString out;
    for (int tries = 0; tries < 1000 && out.isEmpty(); ++tries) {
        n = QRandomGenerator::global()->bounded(1u, 99999u);
        const QString f = folder + QStringLiteral("LSTemp_%1.m3u8").arg(n, 6, 10, QLatin1Char('0'));
        // Made here, exclusively: a file that exists is another job's output.
        QFile reserve(f);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            out = f;
    }
    if (out.isEmpty()) {
        C.Res.ErrMsg = QStringLiteral("generate: no free hand-over file in ") + folder;
        return;
    }
    const TCmdProgram prog{C.Host.ProgramFolder() + QStringLiteral("Listsmith"),
                           {QStringLiteral("-preset=") + g.trimmed(), QStringLiteral("-out=") + out,
                            PlayerOption(C.Host)}};
    c->StartPlaylistGenerator(prog, g, n, out, C.Idx);
}

void DoScheduler(TCommandCall &C)
{
    const QString r = C.LowerArg.trimmed();
    if (r == QLatin1String("on")) {
        if (Need(C.Host.Scheduler(), C))
            SwitchSchedulerOn(C.Host);
    } else if (r.startsWith(QLatin1String("off"))) {
        ICmdScheduler *s = C.Host.Scheduler();
        if (!Need(s, C))
            return;
        s->SetSchedulerOn(TSchedulerOnState::cbGrayed);
        const int64_t m = StrToIntDefault(CommandArgument(r, u"off"), -1);
        QTimer &t = C.Host.SchedulerOnTimer();
        if (m < 1) {
            t.stop();
        } else {
            // Beyond what a timer holds (about 24 days) it waits as long as it can.
            t.setInterval(int(std::min<int64_t>(m * 60000, INT_MAX)));
            t.start();
        }
    }
}

void DoRun(TCommandCall &C)
{
    QStringList parts = SplitCommandLine(C.Arg);
    if (parts.isEmpty())
        return; // an empty line starts nothing
    ICmdCommandServices *c = C.Host.CommandServices();
    if (!Need(c, C))
        return;
    const QString program = parts.takeFirst();
    const QString first = program.toLower();
    const bool listsmith = first == QLatin1String("listsmith.exe") || first == QLatin1String("listsmith");
    TCmdProgram prog;
    QString preset = QStringLiteral("n/a");
    if (listsmith) {
        prog.Program = C.Host.ProgramFolder() + QStringLiteral("Listsmith");
        const QLatin1String option("-preset=");
        for (const QString &a : parts)
            if (a.startsWith(option) && a.size() > option.size()) {
                preset = a.mid(option.size());
                break;
            }
        parts << PlayerOption(C.Host);
    } else {
        prog.Program = program;
    }
    prog.Args = parts;
    c->ProcessRunCommand(prog, listsmith, preset);
}

void StartSpotwright(TCommandCall &C, QStringList AArgs)
{
    AArgs.prepend(QStringLiteral("-hidden"));
    AArgs.prepend(PlayerOption(C.Host));
    const QString err = StartProcessArgs(C.Host.ProgramFolder() + QStringLiteral("Spotwright"), AArgs);
    if (!err.isEmpty())
        C.Res.ErrMsg = C.Row.Name.toString() + QStringLiteral(": ") + err;
}

void DoAdsUpdate(TCommandCall &C) { StartSpotwright(C, SplitCommandLine(C.Arg)); }
void DoAdsRemote(TCommandCall &C) { StartSpotwright(C, {QStringLiteral("-remote")}); }

void DoStreamArchive(TCommandCall &C)
{
    QString s = C.Arg;
    ICmdArchive *j = C.Host.Archive();
    if (s.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        C.Host.PlayerIni().StreamArchiveOn = true;
        if (Need(j, C))
            j->SetArchiveMode(TArchiveRecorder::StreamArchive, true, true, false);
    } else if (s.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        C.Host.PlayerIni().StreamArchiveOn = false;
        if (Need(j, C)) {
            j->SetArchiveMode(TArchiveRecorder::StreamArchive, false, true, false);
            j->SetArchiveMode(TArchiveRecorder::PushStreamArchive, false, true, false);
        }
    } else if (!s.isEmpty()) {
        int64_t d = -1;
        // Only a leading number is a duration; otherwise the blank belongs to the file name.
        if (const qsizetype p = s.indexOf(u' '); p >= 0) {
            const int32_t secs = StrToIntDefault(s.left(p).trimmed(), INT32_MIN);
            if (secs != INT32_MIN) {
                d = int64_t(secs) * 1000;
                s.remove(0, p + 1);
            }
        }
        s = s.trimmed();
        if (!Need(j, C) || !WriteTargetAllowed(C.Res, QStringLiteral("streamarchive"), s))
            return;
        j->SetStreamArchiveParams(s, d);
        j->SetArchiveMode(TArchiveRecorder::PushStreamArchive, true, true, false);
    }
}

void DoMakeLibrary(TCommandCall &C)
{
    if (ICmdJobs *j = C.Host.Jobs(); Need(j, C))
        j->RunMakeLibraryCommand(C.Arg);
}

void DoDownload(TCommandCall &C)
{
    if (ICmdJobs *j = C.Host.Jobs(); Need(j, C))
        j->StartDownload(C.Text);
}

// Where the extension (from the last "." of the file name) starts; the size when none.
qsizetype ExtStart(const QString &AName)
{
    const qsizetype slash = std::max(AName.lastIndexOf(u'/'), AName.lastIndexOf(u'\\'));
    const qsizetype dot = AName.lastIndexOf(u'.');
    return dot > slash ? dot : AName.size();
}

QString ChangeFileExt(const QString &AName, const QString &AExt)
{
    return AName.left(ExtStart(AName)) + AExt;
}

void DoCreateBackup(TCommandCall &C)
{
    QString p = ExpandDateMacros(C.Arg, false, false, 0);
    if (p.mid(ExtStart(p)).toLower() != QLatin1String(".zip"))
        p = ChangeFileExt(p, QStringLiteral(".zip"));
    ICmdJobs *j = C.Host.Jobs();
    if (!Need(j, C) || !WriteTargetAllowed(C.Res, QStringLiteral("createbackup"), p))
        return;
    j->SettingsBackupCreate(p);
    switch (C.Host.TrackStorage()) {
    case TAddInfoStorageType::aiAPE:
    case TAddInfoStorageType::aiSQLite:
    case TAddInfoStorageType::aiFile:
    case TAddInfoStorageType::aiFileSubdir:
        p = ChangeFileExt(p, QStringLiteral(".db"));
        if (WriteTargetAllowed(C.Res, QStringLiteral("createbackup"), p))
            j->DatabaseBackup(p);
        break;
    default:
        break;
    }
}

void DoSetEncoderSource(TCommandCall &C)
{
    const int32_t n = StrToIntDefault(C.Arg, -1);
    if (n < 0 || n > 3) {
        Refuse(C.Res, QStringLiteral("setencodersource: invalid parameter"));
        return;
    }
    ICmdBroadcast *b = C.Host.Broadcast();
    if (!Need(b, C))
        return;
    TPlayerIni &ini = C.Host.PlayerIni();
    ini.BroadcastSource = n;
    b->UpdateEncoderSource();
    TBroadcastLock lock;
    for (int i = 0; i < ini.BOutputs->Count(); ++i)
        b->ResetOutputSplitChannel(i);
}

void DoSilenceDetector(TCommandCall &C)
{
    const QString &s = C.LowerArg;
    TProfileStd &pr = C.Host.Profile();
    if (s == QLatin1String("on") || s == QLatin1String("off")) {
        pr.QOn = s == QLatin1String("on");
        if (ICmdPlayerServices *ps = C.Host.PlayerServices(); Need(ps, C))
            ps->UpdateSilenceDetector();
    } else if (s.startsWith(QLatin1String("timeout"))) {
        pr.QInterval = StrToIntDefault(CommandArgument(s, u"timeout"), 1);
    } else if (s.startsWith(QLatin1String("playlist"))) {
        pr.SetQList(CommandArgument(s, u"playlist"));
    }
}

void DoPlayRequestedSong(TCommandCall &C)
{
    C.Res.StrRes = TakeNextRequestedSong(RequestedSongDelayMS(C.Lower));
}

void DoSongRequestClear(TCommandCall &C)
{
    SongRequests().Clear(SongRequestClearHours(C.Lower));
}

void DoGetRandomPlaylist(TCommandCall &C)
{
    if (ICmdCommandServices *cs = C.Host.CommandServices(); Need(cs, C))
        C.Res.StrRes = cs->PickRandomPlaylist(C.Text, C.Idx);
}

void DoGetFile(TCommandCall &C)
{
    ICmdCommandServices *cs = C.Host.CommandServices();
    if (!Need(cs, C))
        return;
    C.Res.StrRes = cs->ProcessGetfileCommand(C.Text);
    if (C.Res.StrRes.isEmpty())
        C.Res.ErrMsg = QStringLiteral("getfile failed: Folder is empty");
}

// The command services that take the whole text: lower case, or as written.
template <void (ICmdCommandServices::*Run)(const QString &), bool AsWritten>
void ToCommandServices(TCommandCall &C)
{
    if (ICmdCommandServices *cs = C.Host.CommandServices(); Need(cs, C))
        (cs->*Run)(AsWritten ? C.Text : C.Lower);
}

void DoSetDTMFSource(TCommandCall &C)
{
    const QString &s = C.Arg;
    ICmdCommandServices *c = C.Host.CommandServices();
    if (!Need(c, C))
        return;
    TPlayerIni &ini = C.Host.PlayerIni();
    if (s == QLatin1String("1")) {
        ini.DTMFSource = 0;
    } else if (s == QLatin1String("2")) {
        ini.DTMFSource = 2;
    } else if (s == QLatin1String("3")) {
        ini.DTMFSource = 3;
    } else {
        QString why;
        if (!IsNetworkStreamAddress(s, &why)) {
            Refuse(C.Res, QStringLiteral("setdtmfsource: ") + why);
            return;
        }
        ini.DTMFSource = 1;
        ini.DTMFUrl = s;
    }
    c->RestartDTMFChecker();
}

void DoStopOverlays(TCommandCall &C)
{
    if (ICmdPlayerServices *ps = C.Host.PlayerServices(); Need(ps, C) && !ps->CloseAllOverlays())
        Refuse(C.Res, QStringLiteral("stopoverlays: not available"));
}

template <bool Enable>
void DoEventGroups(TCommandCall &C)
{
    QString r = C.LowerArg;
    // A colour tag ("news[#red]") is not part of the name.
    if (const qsizetype tag = r.indexOf(QLatin1String("[#")); tag >= 0)
        r.truncate(tag);
    if (ICmdScheduler *sch = C.Host.Scheduler(); Need(sch, C))
        sch->SetEventGroupsEnabled(r, Enable);
}

template <bool Enable>
void DoEvents(TCommandCall &C)
{
    if (ICmdScheduler *sch = C.Host.Scheduler(); Need(sch, C))
        sch->SetEventsEnabledByName(C.LowerArg, Enable);
}

void DoRunEvent(TCommandCall &C)
{
    if (ICmdScheduler *sch = C.Host.Scheduler(); Need(sch, C))
        sch->RunEventByName(C.LowerArg);
}

template <bool Enable>
void DoVoiceOver(TCommandCall &)
{
    VoiceOverEnabled = Enable;
}

void DoRelayStart(TCommandCall &C)
{
    const QString &s = C.Arg;
    if (s == QLatin1String("1") || s == QLatin1String("2") || s == QLatin1String("3")) {
        TAudio *a = C.Host.Audio();
        TSuInput *in = a ? a->GetLine(s.toInt() - 1) : nullptr;
        if (!Need(in, C))
            return;
        const DWORD chan = in->CreateChan(BASS_STREAM_DECODE);
        if (chan == 0) {
            Refuse(C.Res, QStringLiteral("relaystart: line input %1 cannot be opened").arg(s));
            return;
        }
        StartRelay(chan, QString());
        return;
    }
    QString why;
    if (!IsNetworkStreamAddress(s, &why)) {
        Refuse(C.Res, QStringLiteral("relaystart: ") + why);
        return;
    }
    StartRelay(0, s);
}

void DoRelayStop(TCommandCall &) { FadeOutAndStopRelay(); }

void DoSetCastTitle(TCommandCall &C)
{
    if (ICmdPlayerServices *ps = C.Host.PlayerServices(); Need(ps, C))
        ps->DoSetCastTitle(C.Arg);
}

void DoRenderPlaylist(TCommandCall &C)
{
    // The fields come from the case-kept text so the file keeps its case.
    const QStringList f = C.Arg.split(u'|');
    if (f.size() < 5) {
        Refuse(C.Res, QStringLiteral("renderplaylist: invalid parameter list"));
        return;
    }
    static const QStringList formats{QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("aac"),
                                     QStringLiteral("flac"), QStringLiteral("opus")};
    const int32_t format = std::max<int32_t>(0, int32_t(formats.indexOf(f[0].toLower())));
    const int32_t rate = StrToIntDefault(f[1], 44100);
    const int32_t chans = StrToIntDefault(f[2], 2);
    const int32_t bitrate = StrToIntDefault(f[3], 256);
    const QString file = f[4];
    ICmdArchive *j = C.Host.Archive();
    if (!Need(j, C) || !WriteTargetAllowed(C.Res, QStringLiteral("renderplaylist"), file))
        return;
    try {
        j->RenderPlaylist(rate, chans, bitrate, format, file);
    } catch (const Exception &e) {
        Refuse(C.Res, QStringLiteral("renderplaylist: ") + e.Message());
    } catch (const std::exception &e) {
        Refuse(C.Res, QStringLiteral("renderplaylist: ") + QString::fromUtf8(e.what()));
    }
}

using S = ICmdCommandServices;

// In the classifier's order. The profile, volume and playlist-tab commands are the main
// window's.
constexpr TExecCommand kCommands[] = {
    {ckStop, u"stop", DoStop},
    {ckNext, u"next", DoNext},
    {ckProfile, u"profile", nullptr},
    {ckSetVol, u"setvol", nullptr},
    {ckPlayRequestedSong, u"playrequestedsong", DoPlayRequestedSong},
    {ckPlaylist, u"playlist", nullptr},
    {ckPlay, u"play", DoPlay},
    {ckSetClr, u"set", DoSetClr},
    {ckSetClr, u"clr", DoSetClr},
    {ckLoad, u"load", DoLoad},
    {ckPowerOff, u"poweroff", DoPowerOff},
    {ckReboot, u"reboot", DoReboot},
    {ckClearPlaylist, u"clearplaylist", DoClearPlaylist},
    {ckGetRandomPlaylist, u"getrandomplaylist", DoGetRandomPlaylist},
    {ckFadeOut, u"fadeout", DoFadeOut},
    {ckGenerate, u"generate", DoGenerate},
    {ckPause, u"pause", DoPause},
    {ckConnect, u"connect", DoConnect},
    {ckDisconnect, u"disconnect", DoDisconnect},
    {ckScheduler, u"scheduler", DoScheduler},
    {ckRun, u"run", DoRun},
    {ckStreamArchive, u"streamarchive", DoStreamArchive},
    {ckMakeLibrary, u"makelibrary", DoMakeLibrary},
    {ckAdsUpdate, u"adsupdate", DoAdsUpdate},
    {ckCreateBackup, u"createbackup", DoCreateBackup},
    {ckDownload, u"download", DoDownload},
    {ckSetEncoderSource, u"setencodersource", DoSetEncoderSource},
    {ckSilenceDetector, u"silencedetector", DoSilenceDetector},
    {ckGetFile, u"getfile", DoGetFile},
    {ckWeather, u"weather", ToCommandServices<&S::RunWeatherCommand, false>},
    {ckSeries, u"series", ToCommandServices<&S::RunSeriesCommand, true>},
    {ckSend, u"send", ToCommandServices<&S::ProcessSendCommand, true>}, // the text goes out as written
    {ckSetDTMFSource, u"setdtmfsource", DoSetDTMFSource},
    {ckStopOverlays, u"stopoverlays", DoStopOverlays},
    {ckEnableGroup, u"enablegroup", DoEventGroups<true>},
    {ckDisableGroup, u"disablegroup", DoEventGroups<false>},
    {ckEnableVO, u"enablevo", DoVoiceOver<true>},
    {ckDisableVO, u"disablevo", DoVoiceOver<false>},
    {ckAutoIntro, u"autointro", ToCommandServices<&S::RunAutoIntroCommand, false>},
    {ckRelayStart, u"relaystart", DoRelayStart},
    {ckRelayStop, u"relaystop", DoRelayStop},
    {ckEqPreset, u"eqpreset", ToCommandServices<&S::RunEqPresetCommand, true>}, // preset files are named in the case given
    {ckResetPlayedState, u"resetplayedstate", DoResetPlayedState},
    {ckAdsRemote, u"adsremote", DoAdsRemote},
    {ckEnableEvent, u"enableevent", DoEvents<true>},
    {ckDisableEvent, u"disableevent", DoEvents<false>},
    {ckPrev, u"prev", DoPrev},
    {ckRunEvent, u"runevent", DoRunEvent},
    {ckSetCastTitle, u"setcasttitle", DoSetCastTitle},
    {ckDSP, u"dsp", ToCommandServices<&S::RunDSPCommand, false>},
    {ckSongRequestClear, u"songrequestclear", DoSongRequestClear},
    {ckRenderPlaylist, u"renderplaylist", DoRenderPlaylist},
};

// The row of the command's kind whose word the text begins with.
const TExecCommand *RowOf(TCommandKind ACode, const QString &ALower)
{
    for (const TExecCommand &r : kCommands)
        if (r.Code == ACode && ALower.startsWith(r.Name))
            return &r;
    return nullptr;
}

void Execute(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O, const QString &L, int32_t AIdx)
{
    const TExecCommand *row = RowOf(TCommandKind(ARes.Code), L);
    if (!row || !row->Run)
        return;
    TCommandCall call{AHost, ARes, *row, O, L, CommandArgument(O, row->Name), CommandArgument(L, row->Name), AIdx};
    row->Run(call);
}

} // namespace

std::span<const TExecCommand> ExecCommands()
{
    return kCommands;
}

bool AnswerCommandError(const QString &AText)
{
    if (!GRunningAnswer || !OnMainThread())
        return false;
    if (GRunningAnswer->isEmpty())
        *GRunningAnswer = AText;
    return true;
}

TScheduleCmdRes ExecCmd(ICommandHost &AHost, const QString &ACmd, int32_t AIdx)
{
    VC_ASSERT_MAIN_THREAD();
    QString o = ACmd;
    StripQuotes(o);
    const QString l = o.toLower();
    TScheduleCmdRes res;
    res.Code = GetCommandKind(o);
    {
        // A command run by another's service (an event a "runevent" starts) keeps its own.
        QString *outer = GRunningAnswer;
        GRunningAnswer = &res.ErrMsg;
        struct TRestore
        {
            QString *Outer;
            ~TRestore() { GRunningAnswer = Outer; }
        } restore{outer};
        Execute(AHost, res, o, l, AIdx);
        AHost.AfterExecCmd(o, res.Code, res.ErrMsg);
    }
    return res;
}

} // namespace vc
