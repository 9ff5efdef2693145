// The text commands on a real main playback (manual clock): each command's effect on the
// playback, the settings and the services it reaches, its log lines and answers; programs
// it starts checked by the argv a stand-in program records; refused targets write nothing.
#include "player/playout/vc_execcmd.h"

#include "../../../playback/tests/playout_fixture.h"
#include "audio/engine_base.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "playback/titlemacros.h"
#include "player/playout/playout_wiring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <future>
#include <set>
#include <mutex>

namespace {

using vc::TArchiveRecorder;
using vc::TCmdLogKind;
using vc::TCmdProgram;
using vc::TSchedulerOnState;
using vc::TStopSelection;

// Whether the broadcast lock is held by someone else than the asking thread.
bool BroadcastLockHeld()
{
    return std::async(std::launch::async, [] {
               std::recursive_mutex &m = TBroadcastSettings::CS();
               if (!m.try_lock())
                   return true;
               m.unlock();
               return false;
           }).get();
}

// The services of the rooms around the player: each call is noted as one line, and the
// program-starting ones start the program for real.
class Services : public vc::ICmdPlaybackControl,
                 public vc::ICmdScheduler,
                 public vc::ICmdCommandServices,
                 public vc::ICmdBroadcast,
                 public vc::ICmdJobs,
                 public vc::ICmdArchive,
                 public vc::ICmdPlayerServices
{
public:
    QStringList Calls;
    bool LoadResult = true;
    QString GetfileAnswer;
    QString RenderError;
    // What the DSP command's service refuses with, as the scheduler's services do.
    QString RefuseWith;
    TPlayerIni *Ini = nullptr;
    QString StartError;

    void Note(const QString &S) { Calls << S; }
    static QString B(bool V) { return V ? QStringLiteral("1") : QStringLiteral("0"); }

    void DoStop(TStopSelection M, int32_t F) override
    {
        Note(QStringLiteral("DoStop(%1,%2)").arg(M == TStopSelection::msAlways ? "always" : "none").arg(F));
    }
    void DoPause(int32_t F) override { Note(QStringLiteral("DoPause(%1)").arg(F)); }
    void DoStartPlayback(int32_t I, int32_t F) override { Note(QStringLiteral("DoStartPlayback(%1,%2)").arg(I).arg(F)); }
    bool LoadCurrentPlaylist(const QString &F) override
    {
        Note(QStringLiteral("Load(%1)").arg(F));
        return LoadResult;
    }

    QString SchedulerError;
    void SetSchedulerOn(TSchedulerOnState V) override
    {
        if (!SchedulerError.isEmpty() && V == TSchedulerOnState::cbChecked)
            throw Exception(SchedulerError);
        Note(QStringLiteral("SchedulerOn(%1)").arg(V == TSchedulerOnState::cbChecked ? "checked" : "grayed"));
    }
    void SetManual(bool V) override { Note(QStringLiteral("Manual(%1)").arg(B(V))); }
    void SetEventGroupsEnabled(const QString &L, bool E) override { Note(QStringLiteral("Groups(%1,%2)").arg(L, B(E))); }
    void SetEventsEnabledByName(const QString &L, bool E) override { Note(QStringLiteral("Events(%1,%2)").arg(L, B(E))); }
    void RunEventByName(const QString &N) override { Note(QStringLiteral("RunEvent(%1)").arg(N)); }

    QString PickRandomPlaylist(const QString &C, int32_t I) override
    {
        Note(QStringLiteral("Pick(%1,%2)").arg(C).arg(I));
        return QStringLiteral("/pl/a.m3u");
    }
    QString ProcessGetfileCommand(const QString &C) override
    {
        Note(QStringLiteral("Getfile(%1)").arg(C));
        return GetfileAnswer;
    }
    void ProcessRunCommand(const TCmdProgram &P, bool L, const QString &Preset) override
    {
        Note(QStringLiteral("Run(%1,%2)").arg(B(L), Preset));
        StartError = vc::StartProcessArgs(P.Program, P.Args);
    }
    void ProcessSendCommand(const QString &C) override { Note(QStringLiteral("Send(%1)").arg(C)); }
    void RunSeriesCommand(const QString &C) override { Note(QStringLiteral("Series(%1)").arg(C)); }
    void RunWeatherCommand(const QString &C) override { Note(QStringLiteral("Weather(%1)").arg(C)); }
    void RunAutoIntroCommand(const QString &C) override { Note(QStringLiteral("AutoIntro(%1)").arg(C)); }
    void RunEqPresetCommand(const QString &C) override { Note(QStringLiteral("Eq(%1)").arg(C)); }
    void RunDSPCommand(const QString &C) override
    {
        Note(QStringLiteral("DSP(%1)").arg(C));
        if (!RefuseWith.isEmpty())
            vc::AnswerCommandError(RefuseWith);
    }
    void SetComPortLine(const QString &T, bool On) override { Note(QStringLiteral("Com(%1,%2)").arg(T, B(On))); }
    void RestartDTMFChecker() override { Note(QStringLiteral("DTMF")); }
    void StartPlaylistGenerator(const TCmdProgram &P, const QString &Preset, uint32_t N, const QString &Out,
                                int32_t I) override
    {
        Note(QStringLiteral("Generate(%1,%2)").arg(Preset).arg(I));
        GenNumber = N;
        GenOut = Out;
        StartError = vc::StartProcessArgs(P.Program, P.Args);
    }
    uint32_t GenNumber = 0;
    QString GenOut;

    void StartBroadcastOutput(int32_t I) override
    {
        Note(QStringLiteral("Start(%1,%2)").arg(I).arg(BroadcastLockHeld() ? "locked" : "unlocked"));
        Ini->BOutputs->Items(I)->hEncoder = 100 + quint64(I);
    }
    void StopBroadcastOutput(int32_t I) override
    {
        Note(QStringLiteral("Stop(%1,%2)").arg(I).arg(BroadcastLockHeld() ? "locked" : "unlocked"));
        Ini->BOutputs->Items(I)->hEncoder = 0;
    }
    void UpdateEncoderSource() override { Note(QStringLiteral("UpdateEncoderSource")); }
    void ResetOutputSplitChannel(int32_t I) override
    {
        Note(QStringLiteral("Reset(%1,%2)").arg(I).arg(BroadcastLockHeld() ? "locked" : "unlocked"));
    }

    void SetArchiveMode(TArchiveRecorder R, bool Rec, bool Reset, bool Split) override
    {
        Note(QStringLiteral("Archive(%1,%2,%3,%4)")
                 .arg(R == TArchiveRecorder::StreamArchive ? "main" : "push", B(Rec), B(Reset), B(Split)));
    }
    void SetStreamArchiveParams(const QString &F, int64_t D) override
    {
        Note(QStringLiteral("ArchiveParams(%1,%2)").arg(F).arg(D));
    }
    bool GetArchiveState(TArchiveRecorder) override { return false; }
    void RunMakeLibraryCommand(const QString &A) override { Note(QStringLiteral("MakeLibrary(%1)").arg(A)); }
    void StartDownload(const QString &C) override { Note(QStringLiteral("Download(%1)").arg(C)); }
    void SettingsBackupCreate(const QString &F) override { Note(QStringLiteral("Backup(%1)").arg(F)); }
    void DatabaseBackup(const QString &F) override { Note(QStringLiteral("DBBackup(%1)").arg(F)); }
    void RenderPlaylist(int32_t R, int32_t C, int32_t Br, int32_t Fmt, const QString &F) override
    {
        Note(QStringLiteral("Render(%1,%2,%3,%4,%5)").arg(R).arg(C).arg(Br).arg(Fmt).arg(F));
        if (!RenderError.isEmpty())
            throw Exception(RenderError);
    }

    void DoSetCastTitle(const QString &T) override { Note(QStringLiteral("CastTitle(%1)").arg(T)); }
    void UpdateSilenceDetector() override { Note(QStringLiteral("UpdateSilenceDetector")); }
    bool CloseAllOverlays() override
    {
        Note(QStringLiteral("CloseOverlays"));
        return true;
    }
    bool SetRemoteControlEnabled(bool On) override
    {
        Note(QStringLiteral("Remote(%1)").arg(B(On)));
        return true;
    }
};

class Host : public vc::ICommandHost
{
public:
    TPlayback *Pb = nullptr;
    TProfileStd Prof;
    TPlayerIni Ini;
    QString ProgDir;
    QTimer SchedTimer;
    Services Svc;
    bool WithServices = true;
    bool Armed = false;
    bool AutoAmp = false;
    QStringList Log;
    QStringList Reported;
    QList<int32_t> AfterCodes;

    TPlayback *MainPlayback() override { return Pb; }
    TAudio *Audio() override { return nullptr; }
    TProfileStd &Profile() override { return Prof; }
    TPlayerIni &PlayerIni() override { return Ini; }
    TAddInfoStorageType TrackStorage() override { return TAddInfoStorageType::aiSQLite; }
    QString ProgramFolder() override { return ProgDir; }
    uint64_t PlayerEndpointId() override { return 4242; }
    void SetAutoAmpOn(bool On) override { AutoAmp = On; }
    void SetPlaybackStartOnConnectArmed(bool A) override { Armed = A; }
    QTimer &SchedulerOnTimer() override { return SchedTimer; }
    void WriteLog(const QString &T, TCmdLogKind K) override
    {
        Log << (K == TCmdLogKind::rtPlayback ? QStringLiteral("playback: ") : QStringLiteral("system: ")) + T;
    }
    void ReportError(const QString &T) override { Reported << T; }
    void AfterExecCmd(const QString &, int32_t Code, QString &) override { AfterCodes << Code; }

    template <typename T>
    T *Svc_() { return WithServices ? static_cast<T *>(&Svc) : nullptr; }
    vc::ICmdPlaybackControl *PlaybackControl() override { return Svc_<vc::ICmdPlaybackControl>(); }
    vc::ICmdScheduler *Scheduler() override { return Svc_<vc::ICmdScheduler>(); }
    vc::ICmdCommandServices *CommandServices() override { return Svc_<vc::ICmdCommandServices>(); }
    vc::ICmdBroadcast *Broadcast() override { return Svc_<vc::ICmdBroadcast>(); }
    vc::ICmdJobs *Jobs() override { return Svc_<vc::ICmdJobs>(); }
    vc::ICmdArchive *Archive() override { return Svc_<vc::ICmdArchive>(); }
    vc::ICmdPlayerServices *PlayerServices() override { return Svc_<vc::ICmdPlayerServices>(); }
};

class ExecCmdTest : public vctest::PlayoutFixture
{
protected:
    QTemporaryDir Data;
    QTemporaryDir Bin;
    std::unique_ptr<Host> H;

    void SetUp() override
    {
        vctest::PlayoutFixture::SetUp();
        ASSERT_TRUE(Data.isValid() && Bin.isValid());
        vc::SetupDataFolder(Data.path() + QLatin1Char('/'), {});
        H = std::make_unique<Host>();
        H->Pb = Pb.get();
        H->ProgDir = Bin.path() + QLatin1Char('/');
        H->Svc.Ini = &H->Ini;
        for (int i = 0; i < 3; ++i)
            H->Ini.BOutputs->Add();
    }
    void TearDown() override
    {
        H.reset();
        vctest::PlayoutFixture::TearDown();
    }
    QString Usr() const { return UsrDir(); }
    TScheduleCmdRes Exec(const QString &C, int32_t Idx = -1) { return vc::ExecCmd(*H, C, Idx); }
    // A stand-in program in the program folder that writes its arguments, one a line.
    void WriteStandIn(const QString &AName)
    {
        const QString path = Bin.filePath(AName);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nout=\"$0.argv\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.$$\"\n"
                "mv \"$out.$$\" \"$out\"\n");
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList ArgvOf(const QString &AName)
    {
        const QString path = Bin.filePath(AName + QStringLiteral(".argv"));
        if (!vctest::waitUntil([&] { return QFileInfo::exists(path); }, 10000))
            return {QStringLiteral("<not started>")};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = QString::fromUtf8(f.readAll()).split(u'\n');
        l.removeLast();
        return l;
    }
};

// One row: the command, what the services heard, the answer, log lines and reports, and a
// check of the state afterwards.
struct Row
{
    QString Cmd;
    QStringList Calls;
    QString ErrMsg = {};
    QStringList Log = {};
    QStringList Reported = {};
    std::function<void(Host &)> Check = {};
};

TEST_F(ExecCmdTest, CommandTable)
{
    for (int i = 0; i < 3; ++i)
        Add(Track(QStringLiteral("t%1.wav").arg(i), 1, 440));
    Pb->SetCurrentPlaylist(&Pl);
    const QString usr = Usr();
    const QString outside = Data.path() + QStringLiteral("/../elsewhere");
    auto options = [](bool Sh, bool RL, bool RT, bool Br) {
        return [=](Host &h) {
            TPlaybackOptions &o = h.Pb->Options();
            EXPECT_EQ(o.Shuffle(), Sh);
            EXPECT_EQ(o.RepeatList(), RL);
            EXPECT_EQ(o.RepeatTrack(), RT);
            EXPECT_EQ(o.Break(), Br);
        };
    };
    const auto notStream = [](const char *AAddress) {
        QString why;
        EXPECT_FALSE(IsNetworkStreamAddress(QString::fromUtf8(AAddress), &why));
        return why;
    };
    const std::vector<Row> rows = {
        {"stop", {"DoStop(always,-1)"}},
        {"fadeout 3000", {"DoStop(none,3000)"}},
        {"fadeout x", {"DoStop(none,0)"}},
        {"pause", {"DoPause(-1)"}},
        // play: the first item alone; numbers outside the playlist do nothing, log nothing
        {"play", {"DoStartPlayback(0,1500)"}, {}, {"playback: Play track #1"}},
        {"'play 3'", {"DoStartPlayback(2,1500)"}, {}, {"playback: Play track #3"}},
        {"play 0", {}},
        {"play 999", {}},
        {"play 2x", {"DoStartPlayback(0,1500)"}, {}, {"playback: Play track #1"}},
        // set and clr
        {"set repeat_list", {}, {}, {}, {}, options(false, true, false, false)},
        {"set shuffle", {}, {}, {}, {}, options(true, false, false, false)},
        {"clr shuffle", {}, {}, {}, {}, options(false, false, false, false)},
        {"clr shuffle on", {}, {}, {}, {}, options(true, false, false, false)},
        {"set shuffle off", {}, {}, {}, {}, options(false, false, false, false)},
        {"set repeat_track", {}, {}, {}, {}, options(false, false, true, false)},
        {"SET BREAK", {}, {}, {}, {}, options(false, false, false, true)},
        {"set foo", {}, "Invalid command syntax."},
        {"set %showname=Morning Show", {}, {}, {}, {}, [](Host &) { EXPECT_EQ(GetShowName(), "Morning Show"); }},
        {"set manual", {"Manual(1)"}},
        {"set com3 dtr off", {"Com(com3 dtr,0)"}},
        {"set api", {"Remote(1)"}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.Ini.RemoteEnable); }},
        {"set autoamp", {}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.AutoAmp); }},
        {"set timestretch", {}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.Prof.TimeStretch); }},
        {"clr autointro", {}, {}, {}, {}, [](Host &h) { EXPECT_FALSE(h.Prof.AutoJinglesEnabled); }},
        {"set http_request", {}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.Ini.bHTTPOn); }},
        // load: a bare M3U name is a playlist of the data folder; other files are the window's
        {"load morning.m3u", {"Load(" + usr + "Playlist/morning.m3u)"}},
        {"load /x/y.txt", {}},
        {"load /etc/x.m3u", {}, "load: access denied: /etc/x.m3u"},
        // scheduler
        {"scheduler off 30", {"SchedulerOn(grayed)"}, {}, {}, {}, [](Host &h) {
             EXPECT_TRUE(h.SchedTimer.isActive());
             EXPECT_EQ(h.SchedTimer.interval(), 1800000);
         }},
        {"scheduler off", {"SchedulerOn(grayed)"}, {}, {}, {}, [](Host &h) { EXPECT_FALSE(h.SchedTimer.isActive()); }},
        {"scheduler On", {"SchedulerOn(checked)", "Manual(0)"}},
        {"scheduler sideways", {}},
        // stream archive: a leading number is the duration; any other first word is kept
        {"streamarchive off", {"Archive(main,0,1,0)", "Archive(push,0,1,0)"}, {}, {}, {},
         [](Host &h) { EXPECT_FALSE(h.Ini.StreamArchiveOn); }},
        {"streamarchive ON", {"Archive(main,1,1,0)"}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.Ini.StreamArchiveOn); }},
        {"streamarchive 3600 " + usr + "rec/Show.mp3",
         {"ArchiveParams(" + usr + "rec/Show.mp3,3600000)", "Archive(push,1,1,0)"}},
        {"streamarchive " + usr + "rec/My Show.mp3",
         {"ArchiveParams(" + usr + "rec/My Show.mp3,-1)", "Archive(push,1,1,0)"}},
        {"streamarchive 60 " + outside + "/x.mp3", {}, "streamarchive: access denied: " + outside + "/x.mp3"},
        // stream outputs, under the broadcast lock
        {"connect 2,3", {"Start(1,locked)", "Start(2,locked)"}, {}, {}, {}, [](Host &h) {
             EXPECT_TRUE(h.Ini.bEnableBroadcast);
             EXPECT_FALSE(h.Ini.BOutputs->Items(0)->bEnabled);
             EXPECT_TRUE(h.Ini.BOutputs->Items(1)->bEnabled && h.Ini.BOutputs->Items(2)->bEnabled);
         }},
        {"connect", {"Start(0,locked)"}},
        {"connect 7", {}, "connect: no such stream output"},
        {"disconnect 2", {"Stop(1,locked)"}, {}, {}, {}, [](Host &h) {
             EXPECT_TRUE(h.Ini.bEnableBroadcast);
             EXPECT_FALSE(h.Ini.BOutputs->Items(1)->bEnabled);
             EXPECT_FALSE(h.Armed);
         }},
        {"disconnect", {"Stop(0,locked)", "Stop(1,locked)", "Stop(2,locked)"}, {}, {"system: Broadcasting turned off"}, {},
         [](Host &h) {
             EXPECT_FALSE(h.Ini.bEnableBroadcast);
             EXPECT_TRUE(h.Armed);
         }},
        {"setencodersource 2", {"UpdateEncoderSource", "Reset(0,locked)", "Reset(1,locked)", "Reset(2,locked)"}, {}, {}, {},
         [](Host &h) { EXPECT_EQ(h.Ini.BroadcastSource, 2); }},
        {"setencodersource 4", {}, "setencodersource: invalid parameter"},
        {"setencodersource -2", {}, "setencodersource: invalid parameter"},
        {"setencodersource x", {}, "setencodersource: invalid parameter", {}, {},
         [](Host &h) { EXPECT_EQ(h.Ini.BroadcastSource, 2); }},
        // rendering keeps the file's case; written targets stay inside the allowed folders
        {"renderplaylist ogg|48000|2|192|" + usr + "Out.ogg", {"Render(48000,2,192,1," + usr + "Out.ogg)"}},
        {"renderplaylist wav|x||y|" + usr + "a.mp3", {"Render(44100,2,256,0," + usr + "a.mp3)"}},
        {"renderplaylist wav|||", {}, "renderplaylist: invalid parameter list"},
        {"renderplaylist mp3|44100|2|128|" + outside + ".mp3", {}, "renderplaylist: access denied: " + outside + ".mp3"},
        {"createbackup " + usr + "bk/Station.tar", {"Backup(" + usr + "bk/Station.zip)", "DBBackup(" + usr + "bk/Station.db)"}},
        {"createbackup " + usr + "bk/Station.ZIP", {"Backup(" + usr + "bk/Station.ZIP)", "DBBackup(" + usr + "bk/Station.db)"}},
        {"createbackup " + outside + ".zip", {}, "createbackup: access denied: " + outside + ".zip"},
        // getfile and friends
        {"getfile /music/ads", {"Getfile(getfile /music/ads)"}, "getfile failed: Folder is empty"},
        {"getrandomplaylist /pl", {"Pick(getrandomplaylist /pl,-1)"}, {}, {}, {},
         [](Host &) {}},
        {"Weather Update", {"Weather(weather update)"}},
        {"series advance News", {"Series(series advance News)"}},
        {"send com1 Hello", {"Send(send com1 Hello)"}},
        {"eqpreset Rock", {"Eq(eqpreset Rock)"}},
        {"dsp 1 on", {"DSP(dsp 1 on)"}},
        {"autointro on", {"AutoIntro(autointro on)"}},
        // DTMF and relay sources: line inputs or network addresses only
        {"setdtmfsource 2", {"DTMF"}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Ini.DTMFSource, 2); }},
        {"setdtmfsource 1", {"DTMF"}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Ini.DTMFSource, 0); }},
        {"setdtmfsource http://radio.example/Live", {"DTMF"}, {}, {}, {}, [](Host &h) {
             EXPECT_EQ(h.Ini.DTMFSource, 1);
             EXPECT_EQ(h.Ini.DTMFUrl, "http://radio.example/Live");
         }},
        // refused with the address check's reason, as the command's answer
        {"setdtmfsource /etc/passwd", {}, "setdtmfsource: " + notStream("/etc/passwd"), {}, {}, [](Host &h) {
             EXPECT_TRUE(h.Reported.isEmpty());
             EXPECT_EQ(h.Ini.DTMFUrl, "http://radio.example/Live");
         }},
        {"relaystart file:///etc/passwd", {}, "relaystart: " + notStream("file:///etc/passwd")},
        // scheduler events; a colour tag is not part of a group's name
        {"enablegroup News[#Red]", {"Groups(news,1)"}},
        {"disablegroup ads,jingles", {"Groups(ads,jingles,0)"}},
        {"enableevent Top", {"Events(top,1)"}},
        {"disableevent Top", {"Events(top,0)"}},
        {"runevent Top Of Hour", {"RunEvent(top of hour)"}},
        {"setcasttitle Live From Studio B", {"CastTitle(Live From Studio B)"}},
        {"makelibrary /Music x.m3u", {"MakeLibrary(/Music x.m3u)"}},
        {"download http://x/A.mp3", {"Download(download http://x/A.mp3)"}},
        {"stopoverlays", {"CloseOverlays"}},
        {"silencedetector on", {"UpdateSilenceDetector"}, {}, {}, {}, [](Host &h) { EXPECT_TRUE(h.Prof.QOn); }},
        {"silencedetector timeout 25", {}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Prof.QInterval, 25); }},
        {"silencedetector timeout x", {}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Prof.QInterval, 1); }},
        {"silencedetector playlist /Pl/Q.m3u", {}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Prof.GetQList(), "/pl/q.m3u"); }},
        {"disablevo", {}, {}, {}, {}, [](Host &) { EXPECT_FALSE(VoiceOverEnabled); }},
        {"enablevo", {}, {}, {}, {}, [](Host &) { EXPECT_TRUE(VoiceOverEnabled); }},
        {"generate ../../etc/x", {}, "generate: invalid preset name: ../../etc/x"},
        {"generate Morning\" -out=/etc/x", {}, "generate: invalid preset name: Morning\" -out=/etc/x"},
        {"generate a/b", {}, "generate: invalid preset name: a/b"},
        {"no command here", {}},
        // The argument follows each command's own word and one blank: neither the word's
        // case, further blanks nor a longer word that begins with it shift it.
        {"PLAY 2", {"DoStartPlayback(1,1500)"}, {}, {"playback: Play track #2"}},
        {"play  3", {"DoStartPlayback(2,1500)"}, {}, {"playback: Play track #3"}},
        {"play3", {"DoStartPlayback(2,1500)"}, {}, {"playback: Play track #3"}},
        // words that begin with "play", "set", "run", "enable" and "disable"
        {"playrequestedsong 1", {}},
        {"playlist 2", {}},
        {"setcasttitle Live", {"CastTitle(Live)"}},
        {"SETCASTTITLE  Two  Blanks ", {"CastTitle( Two  Blanks )"}},
        {"setcasttitle", {"CastTitle()"}},
        {"Runevent Top Of Hour", {"RunEvent(top of hour)"}},
        {"ENABLEEVENT Top", {"Events(top,1)"}},
        {"disableevent  Top", {"Events( top,0)"}},
        {"EnableGroup News", {"Groups(news,1)"}},
        {"disablegroup News[#Red]", {"Groups(news,0)"}},
        {"Connect 3", {"Start(2,locked)"}},
        {"Disconnect 3", {"Stop(2,locked)"}},
        {"FADEOUT  250 ", {"DoStop(none,250)"}},
        {"Scheduler OFF 30", {"SchedulerOn(grayed)"}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.SchedTimer.interval(), 1800000); }},
        {"scheduler  on", {"SchedulerOn(checked)", "Manual(0)"}},
        {"SetEncoderSource 1", {"UpdateEncoderSource", "Reset(0,locked)", "Reset(1,locked)", "Reset(2,locked)"}},
        // the number must follow the one blank
        {"setencodersource  1", {}, "setencodersource: invalid parameter"},
        {"SilenceDetector TIMEOUT 25", {}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Prof.QInterval, 25); }},
        {"silencedetector Playlist /Pl/Q.m3u", {}, {}, {}, {}, [](Host &h) { EXPECT_EQ(h.Prof.GetQList(), "/pl/q.m3u"); }},
        {"CLR %showname=Late Show on", {}, {}, {}, {}, [](Host &) { EXPECT_EQ(GetShowName(), "Late Show on"); }},
        {"Set Com2 TXD", {"Com(com2 txd,1)"}},
        {"MakeLibrary Rock|/Music", {"MakeLibrary(Rock|/Music)"}},
        {"StreamArchive 60 " + usr + "rec/A.mp3", {"ArchiveParams(" + usr + "rec/A.mp3,60000)", "Archive(push,1,1,0)"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Cmd.toStdString());
        H->Svc.Calls.clear();
        H->Log.clear();
        H->Reported.clear();
        const int after = int(H->AfterCodes.size());
        const TScheduleCmdRes res = Exec(r.Cmd);
        EXPECT_EQ(H->Svc.Calls, r.Calls);
        EXPECT_EQ(res.ErrMsg, r.ErrMsg);
        EXPECT_EQ(H->Log, r.Log);
        if (!r.Check)
            EXPECT_EQ(H->Reported, r.Reported);
        else
            r.Check(*H);
        ASSERT_EQ(H->AfterCodes.size(), after + 1);
        EXPECT_EQ(H->AfterCodes.last(), res.Code);
    }
}

// Every kind the classifier gives has its row, and every row's word is classified as the
// row's kind, alone or with an argument.
TEST(ExecCommandTable, RowsAgreeWithTheClassifier)
{
    std::set<int32_t> codes;
    std::set<QString> names;
    for (const vc::TExecCommand &row : vc::ExecCommands()) {
        const QString name = row.Name.toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(GetCommandKind(name) == row.Code || GetCommandKind(name + QStringLiteral(" x")) == row.Code);
        EXPECT_EQ(name, name.toLower());
        EXPECT_TRUE(names.insert(name).second) << "two rows";
        codes.insert(row.Code);
    }
    for (int32_t k = ckStop; k <= ckRenderPlaylist; ++k)
        if (k != 3 && k != 11 && k != 15)
            EXPECT_TRUE(codes.count(k)) << "no row for kind " << k;
}

TEST_F(ExecCmdTest, AnswersAndPlaylistEdits)
{
    for (int i = 0; i < 5; ++i)
        Add(Track(QStringLiteral("t%1.wav").arg(i), 1, 440));
    Pb->SetCurrentPlaylist(&Pl);
    for (int i = 0; i < Pl.Count(); ++i)
        Pl.GetPlaylistItem(i)->Played = true;

    EXPECT_EQ(Exec(QStringLiteral("getrandomplaylist /pl"), 3).StrRes, "/pl/a.m3u");
    EXPECT_EQ(H->Svc.Calls.last(), "Pick(getrandomplaylist /pl,3)");
    H->Svc.GetfileAnswer = QStringLiteral("/ads/b.mp3");
    const TScheduleCmdRes g = Exec(QStringLiteral("getfile /ads"));
    EXPECT_EQ(g.StrRes, "/ads/b.mp3");
    EXPECT_TRUE(g.ErrMsg.isEmpty());
    EXPECT_EQ(g.Code, ckGetFile);

    Exec(QStringLiteral("resetplayedstate"));
    for (int i = 0; i < Pl.Count(); ++i)
        EXPECT_FALSE(Pl.GetPlaylistItem(i)->Played);

    Pl.SetCurrentTrack(Pl.GetPlaylistItem(2));
    Exec(QStringLiteral("clearplaylist UP"));
    ASSERT_EQ(Pl.Count(), 3);
    EXPECT_EQ(Pl.GetPlaylistItem(0)->FN, Dir.filePath("t2.wav"));
    Exec(QStringLiteral("clearplaylist down"));
    ASSERT_EQ(Pl.Count(), 1);
    Exec(QStringLiteral("clearplaylist"));
    EXPECT_EQ(Pl.Count(), 0);

    // A playlist that does not load answers with its path; the caller reports it once, so
    // nothing is reported here.
    H->Svc.LoadResult = false;
    // Outside the allowed folders: not even tried, but said.
    EXPECT_EQ(Exec(QStringLiteral("load /x/a.m3u8")).ErrMsg, QStringLiteral("load: access denied: /x/a.m3u8"));
    EXPECT_EQ(Exec(QStringLiteral("load Broken.m3u8")).ErrMsg, "Unable to load playlist " + Usr() + "Playlist/Broken.m3u8");

    // Rendering that raises answers the failure; the command ends normally.
    H->Svc.RenderError = QStringLiteral("no items");
    const TScheduleCmdRes rr = Exec("renderplaylist mp3|44100|2|128|" + Usr() + "a.mp3");
    EXPECT_EQ(rr.ErrMsg, "renderplaylist: no items");
    EXPECT_TRUE(H->Reported.isEmpty());

    // A service's own refusal while the command runs is the command's answer.
    H->Svc.RefuseWith = QStringLiteral("\"dsp\" command invalid parameter");
    EXPECT_EQ(Exec(QStringLiteral("dsp x on")).ErrMsg, H->Svc.RefuseWith);
    H->Svc.RefuseWith.clear();
    EXPECT_FALSE(vc::AnswerCommandError(QStringLiteral("between commands")));
}

// Without the rooms behind them, commands answer an error instead of doing nothing quietly.
TEST_F(ExecCmdTest, AbsentServicesAnswerAnError)
{
    H->WithServices = false;
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"stop", "stop: not available"},
        {"pause", "pause: not available"},
        {"scheduler on", "scheduler: not available"},
        {"connect", "connect: not available"},
        {"disconnect 1", "disconnect: not available"},
        {"getfile /x", "getfile: not available"},
        {"stopoverlays", "stopoverlays: not available"},
        {"generate Morning", "generate: not available"},
        {"run /bin/true", "run: not available"},
        {"relaystart 1", "relaystart: not available"},
        {"enablegroup News", "enablegroup: not available"},
        {"set manual", "set manual: not available"},
    };
    for (const auto &[cmd, err] : cases) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(Exec(QString::fromUtf8(cmd)).ErrMsg, err);
    }
    EXPECT_FALSE(H->Ini.bEnableBroadcast);
}


TEST_F(ExecCmdTest, CompanionProgramsGetTheirArguments)
{
    WriteStandIn(QStringLiteral("Spotwright"));
    WriteStandIn(QStringLiteral("Listsmith"));

    EXPECT_TRUE(Exec(QStringLiteral("adsupdate \"Spring Ads\" -x")).ErrMsg.isEmpty());
    EXPECT_EQ(ArgvOf(QStringLiteral("Spotwright")), (QStringList{"-player=4242", "-hidden", "Spring Ads", "-x"}));
    QFile::remove(Bin.filePath(QStringLiteral("Spotwright.argv")));
    Exec(QStringLiteral("adsremote"));
    EXPECT_EQ(ArgvOf(QStringLiteral("Spotwright")), (QStringList{"-player=4242", "-hidden", "-remote"}));

    // generate: one preset argument, a hand-over file not yet there
    Exec(QStringLiteral("generate [PRO] Morning Drive "), 7);
    EXPECT_EQ(H->Svc.Calls.last(), "Generate(Morning Drive ,7)");
    EXPECT_GE(H->Svc.GenNumber, 1u);
    EXPECT_LE(H->Svc.GenNumber, 99998u);
    EXPECT_EQ(H->Svc.GenOut, Usr() + QStringLiteral("Temp/LSTemp_%1.m3u8").arg(H->Svc.GenNumber, 6, 10, QLatin1Char('0')));
    EXPECT_TRUE(IsGeneratorTempFile(H->Svc.GenOut));
    EXPECT_EQ(ArgvOf(QStringLiteral("Listsmith")),
              (QStringList{"-preset=Morning Drive", "-out=" + H->Svc.GenOut, "-player=4242"}));

    // run: the generator beside the executable, with the player's id; a quoted
    // argument stays one argument, and nothing is read by a shell.
    QFile::remove(Bin.filePath(QStringLiteral("Listsmith.argv")));
    Exec(QStringLiteral("run Listsmith.exe \"-preset=Late Night\" $(touch x)"));
    EXPECT_EQ(H->Svc.Calls.last(), "Run(1,Late Night)");
    EXPECT_EQ(ArgvOf(QStringLiteral("Listsmith")), (QStringList{"-preset=Late Night", "$(touch", "x)", "-player=4242"}));

    QFile::remove(Bin.filePath(QStringLiteral("Spotwright.argv")));
    Exec("run " + Bin.filePath(QStringLiteral("Spotwright")) + " a;b 'c'");
    EXPECT_EQ(H->Svc.Calls.last(), "Run(0,n/a)");
    EXPECT_TRUE(H->Svc.StartError.isEmpty());
    EXPECT_EQ(ArgvOf(QStringLiteral("Spotwright")), (QStringList{"a;b", "'c'"}));
}

// The hand-over file of a generator run is never one that is already there.
TEST_F(ExecCmdTest, GeneratorHandOverFilesDoNotCollide)
{
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        Exec(QStringLiteral("generate Morning"));
        const QString out = H->Svc.GenOut;
        // Reserved for this job alone: made empty, never one that was there.
        EXPECT_TRUE(QFileInfo::exists(out));
        EXPECT_EQ(QFileInfo(out).size(), 0);
        EXPECT_FALSE(seen.contains(out));
        seen.insert(out);
        QFile f(out); // the generator's playlist stays until it is handed over
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
}

// "scheduler off 1" switches the scheduler back on when its timer fires; a scheduler that
// raises there is reported instead of reaching the event loop.
TEST_F(ExecCmdTest, SchedulerOnTimerSwitchesBack)
{
    QObject::connect(&H->SchedTimer, &QTimer::timeout, [this] { vc::OnSchedulerOnTimer(*H); });
    Exec(QStringLiteral("scheduler off 1"));
    ASSERT_TRUE(H->SchedTimer.isActive());
    H->Svc.Calls.clear();
    H->SchedTimer.setInterval(0);
    ASSERT_TRUE(vctest::waitUntil([this] { return !H->Svc.Calls.isEmpty(); }, 5000));
    EXPECT_EQ(H->Svc.Calls, (QStringList{"SchedulerOn(checked)", "Manual(0)"}));
    EXPECT_FALSE(H->SchedTimer.isActive());

    H->Svc.SchedulerError = QStringLiteral("scheduler views gone");
    Exec(QStringLiteral("scheduler off 1"));
    vc::OnSchedulerOnTimer(*H);
    EXPECT_EQ(H->Reported, QStringList{"scheduler views gone"});
}

class ExecCmdPlayoutTest : public ExecCmdTest
{
protected:
    int64_t Ms(int64_t AFrames) const { return AFrames * 1000 / vctest::Rate; }
};

// "next" skips with the profile's fade, "next 0" at once, and the rest is read from the
// lower-cased text.
TEST_F(ExecCmdPlayoutTest, NextSkipsToTheFollowingItem)
{
    const std::vector<std::pair<const char *, int>> cases = {{"next 0", 0}, {"NEXT 300", 300}, {"next", 1500}};
    for (const auto &[cmd, fade] : cases) {
        SCOPED_TRACE(cmd);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Starts.clear();
        Out.clear();
        Frames = 0;
        Add(Track(QStringLiteral("a.wav"), 6, 440));
        Add(Track(QStringLiteral("b.wav"), 6, 1000));
        Start();
        Run(vctest::Rate); // 1 s
        const int64_t at = Frames;
        H->Log.clear();
        Exec(QString::fromUtf8(cmd));
        EXPECT_EQ(H->Log, QStringList{"playback: Next track"});
        Run(vctest::Rate * 2);
        ASSERT_EQ(Starts.size(), 2u);
        EXPECT_EQ(Starts[1].second, Dir.filePath("b.wav"));
        EXPECT_LE(Ms(Starts[1].first - at), 50);
        // The first track is gone once its fade is over.
        EXPECT_LT(ToneAmplitude(440, at + (fade + 100) * vctest::Rate / 1000), 0.02);
        Pb->Stop(0);
        Run(vctest::Rate / 5);
    }
}

// "next 2000 cuenextonend": the track fades from 50 ms after the position over 2 s and
// the next item starts at the mix point, 2050 ms after it.
TEST_F(ExecCmdPlayoutTest, CueNextOnEndFadesIntoTheNextItem)
{
    Add(Track(QStringLiteral("a.wav"), 10, 440));
    Add(Track(QStringLiteral("b.wav"), 5, 1000));
    Start();
    Run(vctest::Rate * 2);
    TPlaybackEngine *e = Pb->MainStream();
    ASSERT_NE(e, nullptr);
    const int64_t at = Frames;
    const int32_t pos = e->GetPlaybackPos();
    Exec(QStringLiteral("next 2000 cuenextonend"));
    EXPECT_EQ(H->Log, QStringList{"playback: Next track"});
    EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmFadeOutDuration), 2000);
    EXPECT_NEAR(e->GetTimeMark(TTimeMarkType::tmCueOut), pos + 2000, 20);
    EXPECT_TRUE(e->TimeMarkFixed.Contains(TTimeMarkType::tmMix));
    Run(vctest::Rate * 4);

    auto frameAt = [&](int64_t AMs) { return at + AMs * vctest::Rate / 1000; };
    // Not stopped at once: full level just after the command, fading, then gone.
    EXPECT_GT(ToneAmplitude(440, frameAt(0)), 0.25);
    const double mid = ToneAmplitude(440, frameAt(1000));
    EXPECT_LT(mid, 0.25);
    EXPECT_GT(mid, 0.03);
    EXPECT_LT(ToneAmplitude(440, frameAt(2200)), 0.02);
    // The next item starts at the mix point.
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, Dir.filePath("b.wav"));
    EXPECT_NEAR(double(Ms(Starts[1].first - at)), 2050.0, 40.0);
    EXPECT_GT(ToneAmplitude(1000, frameAt(2300)), 0.25);
}

// Without a main stream the cue-on-end form falls back to a skip with the default fade.
TEST_F(ExecCmdPlayoutTest, CueNextOnEndWithoutStreamSkips)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Pb->SetCurrentPlaylist(&Pl);
    ASSERT_EQ(Pb->MainStream(), nullptr);
    const TScheduleCmdRes r = Exec(QStringLiteral("next 500 cuenextonend"));
    EXPECT_EQ(r.Code, ckNext);
    EXPECT_TRUE(r.ErrMsg.isEmpty());
    EXPECT_EQ(H->Log, QStringList{"playback: Next track"});
}

TEST(ExecCmdNumbers, StrictWholeNumbers)
{
    const std::vector<std::tuple<const char *, int32_t>> cases = {
        {"12", 12}, {"-3", -3}, {"+7", 7}, {" 5", -99}, {"5 ", -99}, {"", -99}, {"-", -99},
        {"1e3", -99}, {"$10", -99}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", -99},
    };
    for (const auto &[text, want] : cases)
        EXPECT_EQ(vc::StrToIntDefault(QString::fromUtf8(text), -99), want) << text;
}

} // namespace
