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

// The text with its first N characters deleted, whatever they are.
QString RestAfter(const QString &AText, qsizetype AN)
{
    return AN >= AText.size() ? QString() : AText.mid(AN);
}

// A service the command needs is not there (its room is not part of this player).
template <typename T>
bool Need(T *AService, TScheduleCmdRes &ARes, const QString &AWord)
{
    if (AService)
        return true;
    ARes.ErrMsg = QStringLiteral("%1: not available").arg(AWord);
    return false;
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

// The output numbers of a "connect"/"disconnect" list that name output AIndex.
bool ListNamesOutput(const QStringList &AList, int AIndex)
{
    const QString n = QString::number(AIndex + 1);
    for (const QString &e : AList)
        if (e.trimmed() == n)
            return true;
    return false;
}

void BroadcastConnect(ICommandHost &AHost, ICmdBroadcast &ABroadcast, TScheduleCmdRes &ARes, const QString &L)
{
    const QString r = RestAfter(L, 8);
    const QStringList list = r.split(u',');
    TPlayerIni &ini = AHost.PlayerIni();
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
        ABroadcast.StartBroadcastOutput(i);
    }
    if (named == 0)
        ARes.ErrMsg = QStringLiteral("connect: no such stream output");
}

void BroadcastDisconnect(ICommandHost &AHost, ICmdBroadcast &ABroadcast, const QString &L)
{
    const QString r = RestAfter(L, 11);
    TPlayerIni &ini = AHost.PlayerIni();
    if (!r.isEmpty()) {
        const QStringList list = r.split(u',');
        TBroadcastLock lock;
        for (int i = 0; i < ini.BOutputs->Count(); ++i)
            if (ListNamesOutput(list, i)) {
                ABroadcast.StopBroadcastOutput(i);
                ini.BOutputs->Items(i)->bEnabled = false;
            }
        return;
    }
    ini.bEnableBroadcast = false;
    AHost.WriteLog(QStringLiteral("Broadcasting turned off"), TCmdLogKind::rtSystem);
    {
        TBroadcastLock lock;
        for (int i = 0; i < ini.BOutputs->Count(); ++i)
            ABroadcast.StopBroadcastOutput(i);
    }
    AHost.SetPlaybackStartOnConnectArmed(true);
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

void DoNext(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &L)
{
    AHost.WriteLog(QStringLiteral("Next track"), TCmdLogKind::rtPlayback);
    TPlayback *pb = AHost.MainPlayback();
    if (!Need(pb, ARes, QStringLiteral("next")))
        return;
    const QString r = RestAfter(L, 5).trimmed();
    const qsizetype p = r.indexOf(u' ');
    if (p >= 0 && r.mid(p + 1) == QLatin1String("cuenextonend")) {
        if (TPlaybackEngine *e = pb->MainStream()) {
            CueNextOnEnd(*e, StrToIntDefault(r.left(p), 0));
            return;
        }
    }
    pb->Next(StrToIntDefault(r, AHost.Profile().NextTrackFadeOut));
}

void DoSetClr(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    QString s = O.toLower();
    bool on = s.startsWith(QLatin1String("set"));
    const QStringList parts = s.split(u' ');
    if (parts.size() >= 3) {
        if (parts.last() == QLatin1String("on")) {
            on = true;
            s.chop(3);
        } else if (parts.last() == QLatin1String("off")) {
            on = false;
            s.chop(4);
        }
    }
    s = RestAfter(s, 4);
    if (s.startsWith(QLatin1String("com"))) {
        if (ICmdCommandServices *c = AHost.CommandServices(); Need(c, ARes, QStringLiteral("set com")))
            c->SetComPortLine(s, on);
        return;
    }
    const auto is = [&s](const char *APrefix) { return s.startsWith(QLatin1String(APrefix)); };
    if (is("shuffle") || is("repeat_list") || is("repeat_track") || is("break")) {
        TPlayback *pb = AHost.MainPlayback();
        if (!Need(pb, ARes, QStringLiteral("set")))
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
        AHost.SetAutoAmpOn(on);
    } else if (is("http_request")) {
        AHost.PlayerIni().bHTTPOn = on;
    } else if (is("%showname=")) {
        SetShowName(RestAfter(O, 14));
    } else if (is("manual")) {
        if (ICmdScheduler *sch = AHost.Scheduler(); Need(sch, ARes, QStringLiteral("set manual")))
            sch->SetManual(on);
    } else if (is("autointro")) {
        AHost.Profile().AutoJinglesEnabled = on;
    } else if (is("api")) {
        AHost.PlayerIni().RemoteEnable = on;
        if (ICmdPlayerServices *ps = AHost.PlayerServices(); Need(ps, ARes, QStringLiteral("set api")))
            if (!ps->SetRemoteControlEnabled(on))
                Refuse(ARes, QStringLiteral("set api: not available"));
    } else if (is("timestretch")) {
        AHost.Profile().TimeStretch = on;
    } else {
        ARes.ErrMsg = QStringLiteral("Invalid command syntax.");
    }
}

void DoLoad(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    QString f = RestAfter(O, 5);
    if (!IsM3UFile(f))
        return; // other files are the main window's
    // A bare name is a playlist of the data folder; the check applies to the file opened.
    if (!f.contains(u'/') && !f.contains(u'\\'))
        f = UsrDir() + QStringLiteral("Playlist/") + f;
    if (!IsFileAccessAllowed(f, true)) {
        Refuse(ARes, QStringLiteral("load: access denied: ") + f);
        return;
    }
    ICmdPlaybackControl *pc = AHost.PlaybackControl();
    if (!Need(pc, ARes, QStringLiteral("load")))
        return;
    if (!pc->LoadCurrentPlaylist(f))
        Refuse(ARes, QStringLiteral("Unable to load playlist ") + f);
}

// A preset name goes to the generator as one argument and names a file in its folder.
bool ValidPresetName(const QString &AName)
{
    return !AName.isEmpty() && !AName.contains(u'"') && !AName.contains(u'\'') && !AName.contains(u'/') &&
           !AName.contains(u'\\') && !AName.contains(QLatin1String(".."));
}

void DoGenerate(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O, int32_t AIdx)
{
    QString g = RestAfter(O, 9);
    if (g.toLower().startsWith(QLatin1String("[pro] ")))
        g.remove(0, 6);
    if (!ValidPresetName(g.trimmed())) {
        ARes.ErrMsg = QStringLiteral("generate: invalid preset name: ") + g;
        return;
    }
    ICmdCommandServices *c = AHost.CommandServices();
    if (!Need(c, ARes, QStringLiteral("generate")))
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
        ARes.ErrMsg = QStringLiteral("generate: no free hand-over file in ") + folder;
        return;
    }
    const TCmdProgram prog{AHost.ProgramFolder() + QStringLiteral("Listsmith"),
                           {QStringLiteral("-preset=") + g.trimmed(), QStringLiteral("-out=") + out,
                            PlayerOption(AHost)}};
    c->StartPlaylistGenerator(prog, g, n, out, AIdx);
}

void DoScheduler(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &L)
{
    const QString r = RestAfter(L, 10).trimmed();
    if (r == QLatin1String("on")) {
        if (Need(AHost.Scheduler(), ARes, QStringLiteral("scheduler")))
            SwitchSchedulerOn(AHost);
    } else if (r.startsWith(QLatin1String("off"))) {
        ICmdScheduler *s = AHost.Scheduler();
        if (!Need(s, ARes, QStringLiteral("scheduler")))
            return;
        s->SetSchedulerOn(TSchedulerOnState::cbGrayed);
        const int64_t m = StrToIntDefault(RestAfter(r, 4), -1);
        QTimer &t = AHost.SchedulerOnTimer();
        if (m < 1) {
            t.stop();
        } else {
            // Beyond what a timer holds (about 24 days) it waits as long as it can.
            t.setInterval(int(std::min<int64_t>(m * 60000, INT_MAX)));
            t.start();
        }
    }
}

void DoRun(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    QStringList parts = SplitCommandLine(RestAfter(O, 4));
    if (parts.isEmpty())
        return; // an empty line starts nothing
    ICmdCommandServices *c = AHost.CommandServices();
    if (!Need(c, ARes, QStringLiteral("run")))
        return;
    const QString program = parts.takeFirst();
    const QString first = program.toLower();
    const bool listsmith = first == QLatin1String("listsmith.exe") || first == QLatin1String("listsmith");
    TCmdProgram prog;
    QString preset = QStringLiteral("n/a");
    if (listsmith) {
        prog.Program = AHost.ProgramFolder() + QStringLiteral("Listsmith");
        for (const QString &a : parts)
            if (a.startsWith(QLatin1String("-preset=")) && a.size() > 8) {
                preset = a.mid(8);
                break;
            }
        parts << PlayerOption(AHost);
    } else {
        prog.Program = program;
    }
    prog.Args = parts;
    c->ProcessRunCommand(prog, listsmith, preset);
}

void StartSpotwright(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &AWord, QStringList AArgs)
{
    AArgs.prepend(QStringLiteral("-hidden"));
    AArgs.prepend(PlayerOption(AHost));
    const QString err = StartProcessArgs(AHost.ProgramFolder() + QStringLiteral("Spotwright"), AArgs);
    if (!err.isEmpty())
        ARes.ErrMsg = AWord + QStringLiteral(": ") + err;
}

void DoStreamArchive(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    QString s = RestAfter(O, 14);
    ICmdArchive *j = AHost.Archive();
    if (s.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        AHost.PlayerIni().StreamArchiveOn = true;
        if (Need(j, ARes, QStringLiteral("streamarchive")))
            j->SetArchiveMode(TArchiveRecorder::StreamArchive, true, true, false);
    } else if (s.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        AHost.PlayerIni().StreamArchiveOn = false;
        if (Need(j, ARes, QStringLiteral("streamarchive"))) {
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
        if (!Need(j, ARes, QStringLiteral("streamarchive")) ||
            !WriteTargetAllowed(ARes, QStringLiteral("streamarchive"), s))
            return;
        j->SetStreamArchiveParams(s, d);
        j->SetArchiveMode(TArchiveRecorder::PushStreamArchive, true, true, false);
    }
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

void DoCreateBackup(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    QString p = ExpandDateMacros(RestAfter(O, 13), false, false, 0);
    if (p.mid(ExtStart(p)).toLower() != QLatin1String(".zip"))
        p = ChangeFileExt(p, QStringLiteral(".zip"));
    ICmdJobs *j = AHost.Jobs();
    if (!Need(j, ARes, QStringLiteral("createbackup")) ||
        !WriteTargetAllowed(ARes, QStringLiteral("createbackup"), p))
        return;
    j->SettingsBackupCreate(p);
    switch (AHost.TrackStorage()) {
    case TAddInfoStorageType::aiAPE:
    case TAddInfoStorageType::aiSQLite:
    case TAddInfoStorageType::aiFile:
    case TAddInfoStorageType::aiFileSubdir:
        p = ChangeFileExt(p, QStringLiteral(".db"));
        if (WriteTargetAllowed(ARes, QStringLiteral("createbackup"), p))
            j->DatabaseBackup(p);
        break;
    default:
        break;
    }
}

void DoSetEncoderSource(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    const int32_t n = StrToIntDefault(RestAfter(O, 17), -1);
    if (n < 0 || n > 3) {
        Refuse(ARes, QStringLiteral("setencodersource: invalid parameter"));
        return;
    }
    ICmdBroadcast *b = AHost.Broadcast();
    if (!Need(b, ARes, QStringLiteral("setencodersource")))
        return;
    TPlayerIni &ini = AHost.PlayerIni();
    ini.BroadcastSource = n;
    b->UpdateEncoderSource();
    TBroadcastLock lock;
    for (int i = 0; i < ini.BOutputs->Count(); ++i)
        b->ResetOutputSplitChannel(i);
}

void DoSilenceDetector(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &L)
{
    const QString s = RestAfter(L, 16);
    TProfileStd &pr = AHost.Profile();
    if (s == QLatin1String("on") || s == QLatin1String("off")) {
        pr.QOn = s == QLatin1String("on");
        if (ICmdPlayerServices *ps = AHost.PlayerServices(); Need(ps, ARes, QStringLiteral("silencedetector")))
            ps->UpdateSilenceDetector();
    } else if (s.startsWith(QLatin1String("timeout"))) {
        pr.QInterval = StrToIntDefault(RestAfter(s, 8), 1);
    } else if (s.startsWith(QLatin1String("playlist"))) {
        pr.SetQList(RestAfter(s, 9));
    }
}

void DoSetDTMFSource(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    const QString s = RestAfter(O, 14);
    ICmdCommandServices *c = AHost.CommandServices();
    if (!Need(c, ARes, QStringLiteral("setdtmfsource")))
        return;
    TPlayerIni &ini = AHost.PlayerIni();
    if (s == QLatin1String("1")) {
        ini.DTMFSource = 0;
    } else if (s == QLatin1String("2")) {
        ini.DTMFSource = 2;
    } else if (s == QLatin1String("3")) {
        ini.DTMFSource = 3;
    } else {
        QString why;
        if (!IsNetworkStreamAddress(s, &why)) {
            Refuse(ARes, QStringLiteral("setdtmfsource: ") + why);
            return;
        }
        ini.DTMFSource = 1;
        ini.DTMFUrl = s;
    }
    c->RestartDTMFChecker();
}

void DoRelayStart(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    const QString s = RestAfter(O, 11);
    if (s == QLatin1String("1") || s == QLatin1String("2") || s == QLatin1String("3")) {
        TAudio *a = AHost.Audio();
        TSuInput *in = a ? a->GetLine(s.toInt() - 1) : nullptr;
        if (!Need(in, ARes, QStringLiteral("relaystart")))
            return;
        const DWORD chan = in->CreateChan(BASS_STREAM_DECODE);
        if (chan == 0) {
            Refuse(ARes, QStringLiteral("relaystart: line input %1 cannot be opened").arg(s));
            return;
        }
        StartRelay(chan, QString());
        return;
    }
    QString why;
    if (!IsNetworkStreamAddress(s, &why)) {
        Refuse(ARes, QStringLiteral("relaystart: ") + why);
        return;
    }
    StartRelay(0, s);
}

void DoRenderPlaylist(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O)
{
    // The fields come from the case-kept text so the file keeps its case.
    const QStringList f = RestAfter(O, 15).split(u'|');
    if (f.size() < 5) {
        Refuse(ARes, QStringLiteral("renderplaylist: invalid parameter list"));
        return;
    }
    static const QStringList formats{QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("aac"),
                                     QStringLiteral("flac"), QStringLiteral("opus")};
    const int32_t format = std::max<int32_t>(0, int32_t(formats.indexOf(f[0].toLower())));
    const int32_t rate = StrToIntDefault(f[1], 44100);
    const int32_t chans = StrToIntDefault(f[2], 2);
    const int32_t bitrate = StrToIntDefault(f[3], 256);
    const QString file = f[4];
    ICmdArchive *j = AHost.Archive();
    if (!Need(j, ARes, QStringLiteral("renderplaylist")) ||
        !WriteTargetAllowed(ARes, QStringLiteral("renderplaylist"), file))
        return;
    try {
        j->RenderPlaylist(rate, chans, bitrate, format, file);
    } catch (const Exception &e) {
        Refuse(ARes, QStringLiteral("renderplaylist: ") + e.Message());
    } catch (const std::exception &e) {
        Refuse(ARes, QStringLiteral("renderplaylist: ") + QString::fromUtf8(e.what()));
    }
}

// The command's table row; codes 0, 4, 5 and 44 belong to the main window.
void Execute(ICommandHost &AHost, TScheduleCmdRes &ARes, const QString &O, const QString &L, int32_t AIdx)
{
    TPlayback *pb = AHost.MainPlayback();
    TPlaylist *cur = pb ? pb->CurrentPlaylist() : nullptr;
    ICmdPlaybackControl *pc = AHost.PlaybackControl();
    ICmdScheduler *sch = AHost.Scheduler();
    ICmdCommandServices *cs = AHost.CommandServices();
    ICmdJobs *jobs = AHost.Jobs();
    ICmdPlayerServices *ps = AHost.PlayerServices();
    const int fade = AHost.Profile().NextTrackFadeOut;

    switch (ARes.Code) {
    case ckStop:
        if (Need(pc, ARes, QStringLiteral("stop")))
            pc->DoStop(TStopSelection::msAlways, -1);
        break;
    case ckNext:
        DoNext(AHost, ARes, L);
        break;
    case ckPlay: {
        const int32_t n = StrToIntDefault(RestAfter(O, 5).trimmed(), 1);
        if (cur && n >= 1 && n <= cur->Count() && Need(pc, ARes, QStringLiteral("play"))) {
            AHost.WriteLog(QStringLiteral("Play track #%1").arg(n), TCmdLogKind::rtPlayback);
            pc->DoStartPlayback(n - 1, fade);
        }
        break;
    }
    case ckSetClr:
        DoSetClr(AHost, ARes, O);
        break;
    case ckLoad:
        DoLoad(AHost, ARes, O);
        break;
    case ckPowerOff:
        if (!PowerOffComputer())
            ARes.ErrMsg = QStringLiteral("poweroff: the system refused to power off");
        break;
    case ckReboot:
        if (!RebootComputer())
            ARes.ErrMsg = QStringLiteral("reboot: the system refused to restart");
        break;
    case ckClearPlaylist: {
        if (!Need(cur, ARes, QStringLiteral("clearplaylist")))
            break;
        const QString r = RestAfter(O, 14);
        cur->ClearPlaylist(r.compare(QLatin1String("up"), Qt::CaseInsensitive) == 0 ? TPlaylistClearFlag::cfAbove
                           : r.compare(QLatin1String("down"), Qt::CaseInsensitive) == 0
                               ? TPlaylistClearFlag::cfBelow
                               : TPlaylistClearFlag::cfAll);
        break;
    }
    case ckGetRandomPlaylist:
        if (Need(cs, ARes, QStringLiteral("getrandomplaylist")))
            ARes.StrRes = cs->PickRandomPlaylist(O, AIdx);
        break;
    case ckFadeOut:
        if (Need(pc, ARes, QStringLiteral("fadeout")))
            pc->DoStop(TStopSelection::msNone, StrToIntDefault(RestAfter(L, 8).trimmed(), 0));
        break;
    case ckGenerate:
        DoGenerate(AHost, ARes, O, AIdx);
        break;
    case ckPause:
        if (Need(pc, ARes, QStringLiteral("pause")))
            pc->DoPause(-1);
        break;
    case ckConnect:
        if (ICmdBroadcast *b = AHost.Broadcast(); Need(b, ARes, QStringLiteral("connect")))
            BroadcastConnect(AHost, *b, ARes, L);
        break;
    case ckDisconnect:
        if (ICmdBroadcast *b = AHost.Broadcast(); Need(b, ARes, QStringLiteral("disconnect")))
            BroadcastDisconnect(AHost, *b, L);
        break;
    case ckScheduler:
        DoScheduler(AHost, ARes, L);
        break;
    case ckRun:
        DoRun(AHost, ARes, O);
        break;
    case ckStreamArchive:
        DoStreamArchive(AHost, ARes, O);
        break;
    case ckMakeLibrary:
        if (Need(jobs, ARes, QStringLiteral("makelibrary")))
            jobs->RunMakeLibraryCommand(RestAfter(O, 12));
        break;
    case ckAdsUpdate:
        StartSpotwright(AHost, ARes, QStringLiteral("adsupdate"), SplitCommandLine(RestAfter(O, 10)));
        break;
    case ckCreateBackup:
        DoCreateBackup(AHost, ARes, O);
        break;
    case ckDownload:
        if (Need(jobs, ARes, QStringLiteral("download")))
            jobs->StartDownload(O);
        break;
    case ckSetEncoderSource:
        DoSetEncoderSource(AHost, ARes, O);
        break;
    case ckSilenceDetector:
        DoSilenceDetector(AHost, ARes, L);
        break;
    case ckPlayRequestedSong:
        ARes.StrRes = TakeNextRequestedSong(RequestedSongDelayMS(L));
        break;
    case ckGetFile:
        if (Need(cs, ARes, QStringLiteral("getfile"))) {
            ARes.StrRes = cs->ProcessGetfileCommand(O);
            if (ARes.StrRes.isEmpty())
                ARes.ErrMsg = QStringLiteral("getfile failed: Folder is empty");
        }
        break;
    case ckWeather:
        if (Need(cs, ARes, QStringLiteral("weather")))
            cs->RunWeatherCommand(L);
        break;
    case ckSeries:
        if (Need(cs, ARes, QStringLiteral("series")))
            cs->RunSeriesCommand(O);
        break;
    case ckSend:
        if (Need(cs, ARes, QStringLiteral("send")))
            cs->ProcessSendCommand(O); // the text goes out as written
        break;
    case ckSetDTMFSource:
        DoSetDTMFSource(AHost, ARes, O);
        break;
    case ckStopOverlays:
        if (Need(ps, ARes, QStringLiteral("stopoverlays")) && !ps->CloseAllOverlays())
            Refuse(ARes, QStringLiteral("stopoverlays: not available"));
        break;
    case ckEnableGroup:
    case ckDisableGroup: {
        const bool enable = ARes.Code == ckEnableGroup;
        QString r = RestAfter(L, enable ? 12 : 13);
        // A colour tag ("news[#red]") is not part of the name.
        if (const qsizetype tag = r.indexOf(QLatin1String("[#")); tag >= 0)
            r.truncate(tag);
        if (Need(sch, ARes, enable ? QStringLiteral("enablegroup") : QStringLiteral("disablegroup")))
            sch->SetEventGroupsEnabled(r, enable);
        break;
    }
    case ckEnableVO:
        VoiceOverEnabled = true;
        break;
    case ckDisableVO:
        VoiceOverEnabled = false;
        break;
    case ckAutoIntro:
        if (Need(cs, ARes, QStringLiteral("autointro")))
            cs->RunAutoIntroCommand(L);
        break;
    case ckRelayStart:
        DoRelayStart(AHost, ARes, O);
        break;
    case ckRelayStop:
        FadeOutAndStopRelay();
        break;
    case ckEqPreset:
        if (Need(cs, ARes, QStringLiteral("eqpreset")))
            cs->RunEqPresetCommand(O); // preset files are named in the case given
        break;
    case ckResetPlayedState:
        if (Need(cur, ARes, QStringLiteral("resetplayedstate")))
            for (int i = 0; i < cur->Count(); ++i)
                cur->GetPlaylistItem(i)->Played = false;
        break;
    case ckAdsRemote:
        StartSpotwright(AHost, ARes, QStringLiteral("adsremote"), {QStringLiteral("-remote")});
        break;
    case ckEnableEvent:
    case ckDisableEvent: {
        const bool enable = ARes.Code == ckEnableEvent;
        if (Need(sch, ARes, enable ? QStringLiteral("enableevent") : QStringLiteral("disableevent")))
            sch->SetEventsEnabledByName(RestAfter(L, enable ? 12 : 13), enable);
        break;
    }
    case ckPrev:
        AHost.WriteLog(QStringLiteral("Prev track"), TCmdLogKind::rtPlayback);
        if (Need(pb, ARes, QStringLiteral("prev")))
            pb->Prev(StrToIntDefault(RestAfter(O, 5), fade));
        break;
    case ckRunEvent:
        if (Need(sch, ARes, QStringLiteral("runevent")))
            sch->RunEventByName(RestAfter(L, 9));
        break;
    case ckSetCastTitle:
        if (Need(ps, ARes, QStringLiteral("setcasttitle")))
            ps->DoSetCastTitle(RestAfter(O, 13));
        break;
    case ckDSP:
        if (Need(cs, ARes, QStringLiteral("dsp")))
            cs->RunDSPCommand(L);
        break;
    case ckSongRequestClear:
        SongRequests().Clear(SongRequestClearHours(L));
        break;
    case ckRenderPlaylist:
        DoRenderPlaylist(AHost, ARes, O);
        break;
    default:
        break;
    }
}

} // namespace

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
