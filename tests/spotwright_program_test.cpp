// The advertisement scheduler as the player runs it: headless exports of every profile
// handed to a window, the single-instance lock, and the real player taking the events.
#include "core/eventshandover.h"
#include "core/secrets.h"
#include "platform/winapi/ipc_window.h"
#include "spotwright/sw_settings.h"
#include "tests/player_program_env.h"

#include <QDir>
#include <QDirIterator>
#include <QXmlStreamReader>
#include <algorithm>
#include <QProcess>
#include <csignal>
#include <memory>

namespace {

const QString GSpotwright = QStringLiteral(VC_SPOTWRIGHT_PATH);

struct TRun
{
    // Stays -100 when the program never started, and becomes -1 after a crash. Both differ from 0,
    // so a test that expects a failing run also needs the text in Err to tell a refusal from a
    // program that did not run.
    int Exit = -100;
    QString Err;
};

// The Id of the scheduler event whose FileName is "adsupdate" in a remote list answer.
QString AdsUpdateId(const QByteArray &AXml)
{
    QXmlStreamReader r(AXml.startsWith("\xEF\xBB\xBF") ? AXml.mid(3) : AXml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("item") &&
            r.attributes().value(QLatin1String("FileName")) == QLatin1String("adsupdate"))
            return r.attributes().value(QLatin1String("Id")).toString();
    return {};
}

} // namespace

class SpotwrightProgram : public programtest::PlayerProgram
{
protected:
    QList<vc::TEventsHandOverData> Received;
    HWND Stand = 0;

    void SetUp() override
    {
        PlayerProgram::SetUp();
        vc::sw::SetSettingsFolder(D);
        // One byte, not real audio: these tests look at exports and events, so the advertisement
        // file only has to exist.
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("ad.wav"), "x"));
    }
    void TearDown() override
    {
        // The window's callback captures this fixture, so the window must go before the fixture
        // does.
        if (Stand)
            DeallocateHWnd(Stand);
        // Catches processes that no QProcess of a test holds, such as the export the player itself
        // launches, and ones left over when an assertion ended a test early.
        for (qint64 pid : OwnProcesses(GSpotwright, {QStringLiteral("Spotwright")}))
            kill(pid_t(pid), SIGKILL);
        PlayerProgram::TearDown();
    }
    // A window standing in for the player: it keeps every hand-over record.
    HWND StandIn()
    {
        Stand = AllocateHWnd(
            [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                // The structure and its data belong to the sender and are valid only during this
                // call, so the record is decoded here and kept as a copy. Data of another kind, or
                // data that does not decode, is dropped without a trace in Received, so a missing
                // record shows up as a wrong count. The answer is 0 in all these cases, and the
                // tests expect the scheduler to exit with 0 on it.
                if (AMsg == WM_COPYDATA) {
                    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam);
                    if (cds->dwData == vc::kEventsHandOverKind)
                        if (const auto r = vc::DecodeEventsHandOver(cds->lpData, cds->cbData))
                            Received << *r;
                    return 0;
                }
                return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
            },
            QStringLiteral("TForm1"));
        return Stand;
    }
    // A profile with one advertisement in the Monday 08:00 block.
    void WriteProfile(const QString &AFile, const QString &AWork, bool AUpdateEvent)
    {
        TSpotwrightIni s;
        s.SetHours(8, true);
        s.SetMinutes(0, true);
        s.WorkFolder = AWork;
        s.CreateUpdateEvent = AUpdateEvent;
        s.UpdateEventPeriod = 60;
        TAdTrackPar *ad = s.GetAdTracks()->AddNew();
        ad->AltTracks = {D + QStringLiteral("ad.wav")};
        ad->GetMarks()->Add(8, 0, 2);
        ASSERT_TRUE(s.Save(AFile));
    }
    void TwoProfiles()
    {
        // Both profiles ask for the update event, so its absence from Weekend's export comes from
        // the program's own rule and not from the settings. The separate work folders keep one
        // profile's Events.sdl from overwriting the other's.
        WriteProfile(vc::sw::GetDefaultSettingsFileName(), D + QStringLiteral("AdPlaylists/"), true);
        ASSERT_TRUE(QDir().mkpath(vc::sw::GetProfileFolder()));
        WriteProfile(vc::sw::GetProfileFileName(QStringLiteral("Weekend")), D + QStringLiteral("AdPlaylists/Weekend/"), true);
    }
    // Runs Spotwright to its end while this thread's windows keep answering.
    TRun Run(const QStringList &AArgs, bool ANoDisplay = false)
    {
        QProcess p;
        if (ANoDisplay) { // no display of any kind, while a desktop platform is named
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
            // With xcb named but no display to connect to, a run that tried to open the desktop
            // platform would fail, so exit code 0 shows that the export works without one.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            p.setProcessEnvironment(env);
        }
        p.start(GSpotwright, AArgs);
        TRun r;
        if (!p.waitForStarted(20000))
            return r;
        EXPECT_TRUE(vctest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 90000));
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Matches process id and window class together, so a window of another running instance is not
    // mistaken for this one's; 0 when the process has no such window yet.
    static HWND AdsWindowOf(qint64 APid)
    {
        for (HWND w : EnumWindows())
            if (GetWindowProcessId(w) == APid && GetClassName(w) == QLatin1String("TAdsMainFrm"))
                return w;
        return 0;
    }
    int AdsWindows() const
    {
        int n = 0;
        for (HWND w : EnumWindows())
            if (GetClassName(w) == QLatin1String("TAdsMainFrm"))
                ++n;
        return n;
    }
};

TEST_F(SpotwrightProgram, HeadlessRunHandsEveryProfileOverTheFirstClearing)
{
    TwoProfiles();
    const HWND w = StandIn();
    ASSERT_NE(w, HWND(0));
    const TRun r = Run({QStringLiteral("-player=%1").arg(quint64(w)), QStringLiteral("-hidden")}, true);
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    ASSERT_EQ(Received.size(), 2) << r.Err.toStdString();
    EXPECT_EQ(Received[0].Path, D + QStringLiteral("AdPlaylists/Events.sdl"));
    // Only the first record may clear. If Weekend's did too, it would wipe the default profile's
    // events that had just been handed over.
    EXPECT_TRUE(Received[0].Clear);
    EXPECT_EQ(Received[1].Path, D + QStringLiteral("AdPlaylists/Weekend/Events.sdl"));
    EXPECT_FALSE(Received[1].Clear);
    // Only the default profile gets the update event.
    EXPECT_TRUE(vctest::readFile(D + QStringLiteral("AdPlaylists/Events.sdl")).contains("[event_ads_update]"));
    EXPECT_FALSE(vctest::readFile(D + QStringLiteral("AdPlaylists/Weekend/Events.sdl")).contains("[event_ads_update]"));
    // The second half accepts any text where "Mon" stands, so a day name written in another
    // language passes too.
    EXPECT_TRUE(QFile::exists(D + QStringLiteral("AdPlaylists/Weekend/1 Mon_08-00.m3u8")) ||
                !QDir(D + QStringLiteral("AdPlaylists/Weekend")).entryList({"1 *_08-00.m3u8"}).isEmpty());
}

TEST_F(SpotwrightProgram, CommandLinePositions)
{
    TwoProfiles();
    const HWND w = StandIn();
    const QString player = QStringLiteral("-player=%1").arg(quint64(w));
    // "-hidden" must count in capitals as well: the run has to export and end by itself.
    TRun r = Run({player, QStringLiteral("-HIDDEN"), QStringLiteral("-SkipEvents")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(Received.isEmpty()); // exported, nothing sent
    EXPECT_TRUE(QFile::exists(D + QStringLiteral("AdPlaylists/Weekend/Events.sdl")));
    r = Run({player, QStringLiteral("-hidden"), QStringLiteral("-Remote")}); // not "-remote": a local run
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    // Received is not emptied between the runs; the first added nothing, so both records come from
    // the second.
    EXPECT_EQ(Received.size(), 2);
}

TEST_F(SpotwrightProgram, AHandOverNobodyTakesIsAnErrorWithoutABox)
{
    TwoProfiles();
    // 4242 stands for a handle with no window behind it. A message box would keep the process
    // alive until Run's 90 second limit and fail the test there.
    const TRun r = Run({QStringLiteral("-player=4242"), QStringLiteral("-hidden")});
    EXPECT_NE(r.Exit, 0);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("were not handed over"))) << r.Err.toStdString();
    EXPECT_TRUE(vctest::readFile(D + QStringLiteral("Log/ads_export.log")).contains("not handed over"));
}

TEST_F(SpotwrightProgram, AnUnreadableProfileIsSkippedAndTheOthersStillGo)
{
    TwoProfiles();
    const QByteArray damaged = "object TSpotwrightIni\n  <<<\n";
    ASSERT_TRUE(vctest::writeFile(vc::sw::GetDefaultSettingsFileName(), damaged));
    // The backup is damaged as well, so the profile cannot be read from there instead.
    ASSERT_TRUE(vctest::writeFile(vc::sw::GetDefaultSettingsFileName() + QStringLiteral(".bak"), damaged));
    const HWND w = StandIn();
    const TRun r = Run({QStringLiteral("-player=%1").arg(quint64(w)), QStringLiteral("-hidden")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("it was not exported"))) << r.Err.toStdString();
    ASSERT_EQ(Received.size(), 1);
    EXPECT_EQ(Received[0].Path, D + QStringLiteral("AdPlaylists/Weekend/Events.sdl"));
    EXPECT_FALSE(Received[0].Clear); // the player keeps the unreadable profile's last events
    // The damaged file must keep its bytes: a run may not replace it with default settings.
    EXPECT_EQ(vctest::readFile(vc::sw::GetDefaultSettingsFileName()), damaged);
}

TEST_F(SpotwrightProgram, ASecondStartActivatesTheFirstAndAKilledHoldersLockIsTakenOver)
{
    QProcess first;
    first.start(GSpotwright, {QStringLiteral("-hidden")}); // "-hidden" first: the window program
    ASSERT_TRUE(first.waitForStarted(20000));
    // The second start has to meet a first one that is fully up, with a window to activate.
    ASSERT_TRUE(vctest::waitUntil([&] { return AdsWindowOf(first.processId()) != 0; }, 60000));
    const TRun second = Run({});
    EXPECT_EQ(second.Exit, 0) << second.Err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(AdsWindows(), 1);

    // kill sends SIGKILL, which leaves the program no chance to remove its lock.
    first.kill(); // the lock file stays behind
    ASSERT_TRUE(first.waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(D + QStringLiteral("~tmp_ad")));
    QProcess third;
    third.start(GSpotwright, {});
    ASSERT_TRUE(third.waitForStarted(20000));
    EXPECT_TRUE(vctest::waitUntil([&] { return AdsWindowOf(third.processId()) != 0; }, 60000));
    third.kill();
    third.waitForFinished(20000);
}

// The real player with its remote API on the loopback port.
class SpotwrightWithPlayer : public SpotwrightProgram
{
protected:
    int Port = 0;
    HWND W = 0;

    void StartPlayer()
    {
        if (!vctest::haveProgram(QStringLiteral("curl")))
            GTEST_SKIP() << "curl is missing";
        // Fills Port and W, which Ask and Player use afterwards. The password must be the same
        // here, in Ask and in the profiles of the remote test.
        StartRemotePlayer("adspw", Port, W);
    }
    QByteArray Ask(const QString &AQuery) { return AskRemote(Port, QStringLiteral("adspw"), AQuery); }
    // The scheduler's advertisement events as the remote API lists them.
    int AdsEvents() { return int(Ask(QStringLiteral("action=schedule&type=list")).count("[Spotwright]")); }
    QString Player() const { return QStringLiteral("-player=%1").arg(quint64(W)); }
};

TEST_F(SpotwrightWithPlayer, ThePlayerTakesTheEventsAndItsUpdateEventRenewsThem)
{
    TwoProfiles();
    StartPlayer();
    for (int round = 0; round < 2; ++round) { // the second run replaces, not adds
        const TRun r = Run({Player(), QStringLiteral("-hidden")});
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
        // Two block events (one a profile) and the default profile's update event.
        EXPECT_TRUE(vctest::waitUntil([&] { return AdsEvents() == 3; }, 30000)) << AdsEvents();
    }
    // The update event's "adsupdate", run by the player, starts a headless export.
    const QString id = AdsUpdateId(Ask(QStringLiteral("action=schedule&type=list")));
    ASSERT_FALSE(id.isEmpty());
    const QString events = D + QStringLiteral("AdPlaylists/Weekend/Events.sdl");
    // With the old export deleted, the file can only reappear through a new one.
    ASSERT_TRUE(QFile::remove(events));
    Ask(QStringLiteral("action=schedule&type=run&id=") + id);
    EXPECT_TRUE(vctest::waitUntil([&] { return QFile::exists(events); }, 60000));
    EXPECT_TRUE(vctest::waitUntil([&] { return AdsEvents() == 3; }, 30000)) << AdsEvents();
}

TEST_F(SpotwrightWithPlayer, RemoteRunsUploadToThePlayerAndAWrongPasswordFails)
{
    vc::SetSecretKeyFile(D + QStringLiteral("secret.key"));
    TwoProfiles();
    StartPlayer();
    // Reads each profile back and changes only the remote fields, so the advertisement and its
    // block stay as TwoProfiles wrote them.
    for (const QString &file : {vc::sw::GetDefaultSettingsFileName(), vc::sw::GetProfileFileName(QStringLiteral("Weekend"))}) {
        TSpotwrightIni s;
        ASSERT_TRUE(s.Read(file));
        s.RemoteAddress = QStringLiteral("127.0.0.1");
        s.RemotePort = Port;
        s.RemotePassword = QStringLiteral("adspw");
        ASSERT_TRUE(s.Save(file));
    }
    // No window is named here, so the events have to travel by the address and port in the
    // profiles.
    TRun r = Run({QStringLiteral("-player=0"), QStringLiteral("-hidden"), QStringLiteral("-remote")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return AdsEvents() == 2; }, 30000)) << AdsEvents(); // no update event remotely
    QStringList imported;
    // The search also finds the source file in D itself, so the check below asks for a path with
    // "AdsRemote/" in it, not just for a hit.
    QDirIterator it(D, {QStringLiteral("ad.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        imported << it.next();
    EXPECT_TRUE(std::any_of(imported.cbegin(), imported.cend(), [](const QString &f) { return f.contains(QStringLiteral("AdsRemote/")); }))
        << imported.join(u' ').toStdString();

    TSpotwrightIni s;
    ASSERT_TRUE(s.Read(vc::sw::GetDefaultSettingsFileName()));
    // Only the default profile gets the wrong password; Weekend's still fits, so one refused
    // profile must be enough to make the whole run fail.
    s.RemotePassword = QStringLiteral("wrong");
    ASSERT_TRUE(s.Save(vc::sw::GetDefaultSettingsFileName()));
    r = Run({QStringLiteral("-player=0"), QStringLiteral("-hidden"), QStringLiteral("-remote")});
    EXPECT_NE(r.Exit, 0);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Incorrect password"))) << r.Err.toStdString();
}
