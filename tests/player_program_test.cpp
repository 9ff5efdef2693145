// The real player, offscreen, on the no-sound device, in a private data folder: start-up
// to "All done" (without the web engine mapped), the companions' messages, the shutdown on SIGTERM, the one-instance lock,
// the crash report and the watchdog link with the real guard.
#include "tests/player_program_env.h"
#include "testsupport/icecast.h"
#include "testsupport/xvfb.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <QSettings>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace programtest;

TEST_F(PlayerProgram, StartsAnswersCompanionsAndStopsOnSigterm)
{
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();

    // The lines in order: the program's, the data module's between, the window's.
    const QStringList log = StartupLog();
    EXPECT_EQ(log.first(), QStringLiteral("Starting up"));
    EXPECT_EQ(log.last(), QStringLiteral("All done"));
    const QStringList golden = {
        "Starting up", "Init 1", "Init 1 style", "Init 1 start", "Init 1 UAC", "Init 1 finish",
        "Init 2 helper wnd", "Init Player", "Init stats database", "Init 2 TI", "Init 2 Scheduler", "Init 2 start",
        "Init 2 playback", "Init 2 plugins", "Init 2 mic dsp", "Init 2 dsp manager", "Loading profile",
        "Done loading profile", "Translate", "Broadcast reader", "Init 2 finish", "Check sound devices",
        "Init fullscreen", "Watchdog", "Autorun", "Encoders", "All done"};
    qsizetype at = 0;
    for (const QString &g : golden) {
        const qsizetype i = log.indexOf(g, at);
        EXPECT_GE(i, at) << "missing or out of order: " << g.toStdString();
        if (i >= 0)
            at = i + 1;
    }
    // The window's own lines come with nothing between them.
    const qsizetype first = log.indexOf(QStringLiteral("Init 1"));
    EXPECT_EQ(log.mid(first, 5), golden.mid(1, 5));

    const HWND w = WindowOf(p->processId());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(Send(w, WM_APP + 0x6A), 10000);
    // No page is shown at start: the web engine is not in the process.
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p->processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_FALSE(maps.readAll().contains("libQt6WebEngine"));
    }
    EXPECT_EQ(Send(w, WM_APP + 0x259), 1);
    const QString make = QStringLiteral("makelibrary /music");
    // A whole record answers 1: the scheduler added the event.
    EXPECT_EQ(SendRecord(w, 0x80D0, LibraryUpdateRecord(make, 4120)), 1);
    EXPECT_EQ(SendRecord(w, 0x80D0, LibraryUpdateRecord(make, 4119)), 0);
    EXPECT_EQ(SendRecord(w, 0x80D0, LibraryUpdateRecord(make, 4121)), 0);
    EXPECT_EQ(SendRecord(w, 0x80D0, LibraryUpdateRecord(QStringLiteral("run /bin/true"), 4120)), 0);
    // A record whose text fills its field has no zero: read within the record.
    EXPECT_EQ(SendRecord(w, 0x8089, QByteArray(2052, 'A')), 0);
    bool handled = true;
    Send(w, WM_APP + 0xCC, &handled); // not a companion's message
    EXPECT_FALSE(handled);
    EXPECT_EQ(Send(w, WM_APP + 0x6A), 10000); // still answering

    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    for (const char *f : {"player.ini", "system.ini", "Profile/Default.prf", "Profile/run.ini", "~tmp"})
        EXPECT_TRUE(QFile::exists(D + QLatin1String(f))) << f;
    // The listener statistics were opened at start-up and closed at the end.
    QByteArray ver;
    EXPECT_EQ(vctest::runProgram(QStringLiteral("sqlite3"),
                                 {D + QStringLiteral("EncoderStats.db"), QStringLiteral("SELECT ver FROM version")}, &ver),
              0);
    EXPECT_EQ(ver.trimmed(), QByteArray("2"));
    EXPECT_FALSE(QFile::exists(D + QStringLiteral("EncoderStats.db-wal")));
    QSettings run(D + QStringLiteral("Profile/run.ini"), QSettings::IniFormat);
    EXPECT_EQ(run.value(QStringLiteral("Stats/TotalLaunches")).toInt(), 1);

    // A new start then succeeds.
    QProcess *again = Start();
    ASSERT_TRUE(WaitAllDone(2));
    ASSERT_TRUE(StopWithTerm(again));
    EXPECT_EQ(again->exitCode(), 0);
    QSettings run2(D + QStringLiteral("Profile/run.ini"), QSettings::IniFormat);
    EXPECT_EQ(run2.value(QStringLiteral("Stats/TotalLaunches")).toInt(), 2);
}

// With logins required the console is locked from the start: every right is refused (the
// companion programs are told so) while the player runs on and ends on SIGTERM as ever.
TEST_F(PlayerProgram, RequiredLoginLocksTheConsoleAtStart)
{
    WriteSystemIni(false, "  RequireLogin = True\r\n");
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    const QString denied = D + QStringLiteral("Temp/ptemp.dat");
    EXPECT_TRUE(vctest::waitUntil([&] { return vctest::readFile(denied) == "pd1\r\npd2\r\npd3\r\n"; }, 30000))
        << vctest::readFile(denied).toStdString();
    const HWND w = WindowOf(p->processId());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(Send(w, WM_APP + 0x6A), 10000); // the loop runs under the login dialog
    ASSERT_TRUE(StopWithTerm(p)) << vctest::readFile(Home.filePath(QStringLiteral("output.txt"))).toStdString();
    EXPECT_EQ(p->exitCode(), 0);
}

// The stream outputs of player.ini start with the program: one MP3 output reaches a private
// icecast2 after start-up, the remote API lists it as streaming, and the shutdown on SIGTERM
// takes it off the server and leaves no encoder running.
TEST_F(PlayerProgram, StreamsItsOutputsAndEndsThemOnSigterm)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram(QStringLiteral("lame")) ||
        !vctest::haveProgram(QStringLiteral("curl")))
        GTEST_SKIP() << "icecast2, ffmpeg, lame or curl missing";
    vctest::IcecastServer ice;
    std::string why;
    ASSERT_TRUE(ice.start({}, &why)) << why;
    const int remotePort = vctest::freePort();
    ASSERT_NE(remotePort, 0);
    const QByteArray mount = "/vcstream";
    ASSERT_TRUE(vctest::writeFile(
        D + QStringLiteral("player.ini"),
        "object TPlayerIni\r\n  bEnableBroadcast = True\r\n  KeepBroadcastStateOnRestart = True\r\n"
        "  BOutputs = <\r\n    item\r\n      bEnabled = True\r\n      sServer = '127.0.0.1:" +
            QByteArray::number(ice.port()) + mount +
            "'\r\n      sPassword = 'srcpw'\r\n      iFormat = 0\r\n      iBitrate = 128\r\n"
            "      iSampleRate = 44100\r\n      iChannels = 2\r\n      sDisplayName = 'Test stream'\r\n    end>\r\n"
            "  RemoteEnable = True\r\n  RemotePort = " +
            QByteArray::number(remotePort) + "\r\n  RemotePassword = 'pw'\r\n  RemoteLocalhostOnly = True\r\nend\r\n"));
    const auto get = [](const QString &AUrl) {
        QByteArray out;
        vctest::runProgram(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("5"), AUrl},
                           &out, 10000);
        return out;
    };
    const auto listed = [&] { return get(QString::fromLatin1(ice.url("/status-json.xsl"))).contains(mount); };
    const auto encoders = [&] {
        return get(QStringLiteral("http://127.0.0.1:%1/?pass=pw&action=encoderstatus").arg(remotePort));
    };
    const auto output = [&] { return vctest::readFile(Home.filePath(QStringLiteral("output.txt"))); };

    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    const QStringList log = StartupLog();
    EXPECT_LT(log.indexOf(QStringLiteral("Broadcast reader")), log.indexOf(QStringLiteral("Encoders")));
    ASSERT_TRUE(vctest::waitUntil(listed, 20000)) << output().constData();
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().contains("Connected to server! (output 1)"); }, 10000))
        << PlayReport().toStdString() << output().constData();
    EXPECT_EQ(OwnProcesses({}, {QStringLiteral("lame")}).size(), 1);
    QByteArray status;
    EXPECT_TRUE(vctest::waitUntil([&] { return (status = encoders()).contains("<Encoder index=\"0\" status=\"active\""); },
                                  10000))
        << status.constData();
    EXPECT_TRUE(status.contains("name=\"Test stream\"")) << status.constData();
    // The running program states the project's version, as CMakeLists.txt has it, in four numbers.
    const QByteArray state = get(QStringLiteral("http://127.0.0.1:%1/?pass=pw&action=status").arg(remotePort));
    const auto project = QRegularExpression(QStringLiteral("project\\(\\w+\\s+VERSION\\s+([0-9.]+)"))
                             .match(QString::fromUtf8(vctest::readFile(QStringLiteral(VC_SOURCE_DIR "/CMakeLists.txt"))));
    ASSERT_TRUE(project.hasMatch());
    QStringList want = project.captured(1).split(u'.');
    while (want.size() < 4)
        want << QStringLiteral("0");
    EXPECT_TRUE(state.contains("<Player version=\"" + want.join(u'.').toUtf8() + "\"")) << state.constData();

    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(vctest::waitUntil([&] { return !listed(); }, 10000));
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses({}, {QStringLiteral("lame")}).isEmpty(); }, 5000));
    // Still on when it starts again: the setting was kept.
    EXPECT_TRUE(vctest::readFile(D + QStringLiteral("player.ini")).contains("bEnableBroadcast = True"));
}

// A WMA pull output of player.ini serves the station's stream on its port from start-up:
// ffprobe reads WMA in the format the output asks, a listener past its limit of one is
// refused, one that comes later still decodes the stream, and the shutdown closes the port.
TEST_F(PlayerProgram, ServesAWmaPullStreamUpToItsListenerLimit)
{
    if (!vctest::haveProgram(QStringLiteral("curl")) || !vctest::haveProgram(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "curl or ffprobe missing";
    const int port = vctest::freePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(vctest::writeFile(
        D + QStringLiteral("player.ini"),
        "object TPlayerIni\r\n  bEnableBroadcast = True\r\n  KeepBroadcastStateOnRestart = True\r\n"
        "  BOutputs = <\r\n    item\r\n      bEnabled = True\r\n      sServer = 'WMA=" +
            QByteArray::number(port) +
            ";1'\r\n      iFormat = 0\r\n      iBitrate = 64\r\n      iSampleRate = 22050\r\n"
            "      iChannels = 1\r\n    end>\r\nend\r\n"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const auto status = [&] {
        QByteArray out;
        vctest::runProgram(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("3"),
                                                    QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                                    QStringLiteral("%{http_code}"), url},
                           &out, 10000);
        return out;
    };

    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return PlayReport().contains("Connected to server! (output 1)"); }, 20000))
        << PlayReport().toStdString();
    EXPECT_FALSE(PlayReport().contains("WMA library is not loaded")) << PlayReport().toStdString();
    QByteArray probed;
    vctest::runProgram(QStringLiteral("ffprobe"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                        QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                        QStringLiteral("csv=p=0"), url},
                       &probed, 30000);
    EXPECT_EQ(probed.trimmed(), "wmav2,22050,1");
    QProcess first;
    first.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("20"),
                                         QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
    EXPECT_TRUE(vctest::waitUntil([&] { return status() == "503"; }, 10000));
    first.kill();
    first.waitForFinished();
    // A listener that comes now starts in the middle of the stream and decodes it.
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            return vctest::runProgram(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                       QStringLiteral("-i"), url, QStringLiteral("-t"), QStringLiteral("2"),
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                      nullptr, 30000) == 0;
        },
        20000));
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(status(), "000");
}

// The hooks the running player leaves unset are exactly those tests/unset_hooks.txt lists,
// each with the open issue that fills it.
TEST_F(PlayerProgram, UnsetHooksAreThoseListed)
{
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    const QString prefix = QStringLiteral("Unset hooks: ");
    const QStringList lines = StartupLog().filter(QRegularExpression(QStringLiteral("^Unset hooks: ")));
    ASSERT_EQ(lines.size(), 1) << StartupLog().join(u'\n').toStdString();
    QStringList unset = lines.first().mid(prefix.size()).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    if (unset == QStringList{QStringLiteral("none")})
        unset.clear();
    ASSERT_TRUE(StopWithTerm(p));

    // "hook | title" lines; '#' starts a comment.
    const QString listFile = QStringLiteral(VC_SOURCE_DIR "/tests/unset_hooks.txt");
    const QByteArray text = vctest::readFile(listFile);
    ASSERT_FALSE(text.isEmpty()) << listFile.toStdString();
    QMap<QString, QString> listed;
    QStringList header;
    for (const QString &raw : QString::fromUtf8(text).split(u'\n')) {
        const QString l = raw.trimmed();
        if (l.startsWith(u'#')) {
            header << l;
            continue;
        }
        if (l.isEmpty())
            continue;
        const qsizetype bar = l.indexOf(QStringLiteral(" | "));
        ASSERT_GT(bar, 0) << "not \"hook | title\": " << l.toStdString();
        const QString title = l.mid(bar + 3).trimmed();
        EXPECT_FALSE(title.isEmpty() || title == u'?') << "no issue title for " << l.left(bar).toStdString();
        listed.insert(l.left(bar).trimmed(), title);
    }

    QString faults;
    for (const QString &h : unset)
        if (!listed.contains(h))
            faults += QStringLiteral("unset but not listed: ") + h + u'\n';
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        if (!unset.contains(it.key()))
            faults += QStringLiteral("set but still listed: ") + it.key() + u'\n';
    if (!faults.isEmpty()) {
        // The file as it should read now, titles kept ("?" for a hook new to it).
        QString actual = header.join(u'\n') + u'\n';
        for (const QString &h : unset)
            actual += h + QStringLiteral(" | ") + listed.value(h, QStringLiteral("?")) + u'\n';
        ADD_FAILURE() << faults.toStdString() << "tests/unset_hooks.txt should read:\n" << actual.toStdString();
    }
}

TEST_F(PlayerProgram, CommandLineVerbs)
{
    // Only the first argument is a verb, and only in lower case; the profile named is the
    // one saved at exit.
    struct
    {
        QStringList Args;
        const char *Profile;
    } cases[] = {
        {{"profile", "Evening"}, "Evening.prf"},
        {{"profile", "Night.PRF"}, "Night.PRF"},
        {{"PROFILE", "Late"}, "Night.PRF"},         // not a verb: the last profile stays
        {{"--delay=1", "profile", "Late"}, "Night.PRF"},
        {{"profile", "../Evil"}, "Night.PRF"},     // refused
    };
    int run = 0;
    for (const auto &c : cases) {
        QProcess *p = Start(c.Args);
        ASSERT_TRUE(WaitAllDone(++run)) << c.Args.join(u' ').toStdString();
        ASSERT_TRUE(StopWithTerm(p));
        const QString stored = QString::fromUtf8(vctest::readFile(D + QStringLiteral("Profile/lastprofile.ini")));
        EXPECT_TRUE(stored.contains(QLatin1String(c.Profile))) << c.Args.join(u' ').toStdString() << ": " << stored.toStdString();
        EXPECT_TRUE(QFile::exists(D + QStringLiteral("Profile/") + QLatin1String(c.Profile)));
    }
    EXPECT_FALSE(QFile::exists(Home.filePath(QStringLiteral("data/vellacast/Evil.prf"))));
    EXPECT_TRUE(StartupLog().contains(QStringLiteral("Startup Delay 1 sec")));
}

TEST_F(PlayerProgram, SecondStartActivatesTheFirstAndEnds)
{
    QProcess *first = Start();
    ASSERT_TRUE(WaitAllDone(1));
    QProcess *second = Start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(StartupLog().count(QStringLiteral("Init 1")), 1); // the second made no window
    EXPECT_EQ(OwnProcesses(GPlayer).size(), 1);
    ASSERT_TRUE(StopWithTerm(first));
}

TEST_F(PlayerProgram, ALockWithoutAWindowDuringARestartEndsQuietly)
{
    // Another holder of the data folder's lock that has no window (a player still starting,
    // or one from another copy): during a restart the new start ends at once, no box.
    const int fd = ::open(QFile::encodeName(D + QStringLiteral("~tmp")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("_tmp_restart"), ""));
    QProcess *p = Start();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(QFile::exists(D + QStringLiteral("_tmp_restart"))); // left for the restart
    EXPECT_FALSE(StartupLog().contains(QStringLiteral("Init 1")));
    ::close(fd);

    // Once the lock is free the start goes on, and the restart is over.
    QProcess *again = Start();
    ASSERT_TRUE(WaitAllDone(1));
    EXPECT_FALSE(QFile::exists(D + QStringLiteral("_tmp_restart")));
    ASSERT_TRUE(StopWithTerm(again));
}

TEST_F(PlayerProgram, AKilledPlayersLockDoesNotBlock)
{
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1));
    p->kill();
    ASSERT_TRUE(p->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(D + QStringLiteral("~tmp")));
    QProcess *again = Start();
    ASSERT_TRUE(WaitAllDone(2));
    ASSERT_TRUE(StopWithTerm(again));
    EXPECT_EQ(again->exitCode(), 0);
}

TEST_F(PlayerProgram, SegfaultLeavesABugReport)
{
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1));
    kill(pid_t(p->processId()), SIGSEGV);
    // the crash handler writes its report first: slow under a sanitizer on a busy machine
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_NE(p->exitCode(), 0);
    const QStringList reports = QDir(D).entryList({QStringLiteral("bugreport_*.txt")});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^bugreport_\\d{8}-\\d{6}\\.txt$")).match(reports.first()).hasMatch());
    const QStringList lines = QString::fromUtf8(vctest::readFile(D + reports.first())).split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("SIGSEGV")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("style name         : "))) << lines[2].toStdString();
}

// Qt ends the program with exit() when its display goes; the audio threads still run then,
// so the end must not free what they use (it aborted on a double free before).
TEST_F(PlayerProgram, ALostDisplayEndsItWithoutACrash)
{
    vctest::TXvfb x;
    if (!x.Start())
        GTEST_SKIP() << x.Error.toStdString();
    SetEnv("DISPLAY", x.Display.toLocal8Bit());
    SetEnv("QT_QPA_PLATFORM", "xcb");
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return WindowOf(p->processId()) != 0; }, 30000));
    x.Stop();
    ASSERT_TRUE(p->waitForFinished(60000));
    const QString out = QString::fromUtf8(vctest::readFile(Home.filePath(QStringLiteral("output.txt"))));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p->exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(QDir(D).entryList({QStringLiteral("bugreport_*.txt")}).isEmpty()) << out.toStdString();
}

TEST_F(PlayerProgram, ItsGuardEndsWithItsShutdown)
{
    WriteSystemIni(true);
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1));
    ASSERT_TRUE(vctest::waitUntil([&] { return OwnProcesses(GuardPath()).size() == 1; }, 10000));
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses().isEmpty(); }, 10000));
}

TEST_F(PlayerProgram, WatchdogEndsWithThePlayerAndBringsItBackAfterACrash)
{
    qint64 guard = 0;
    QProcess *p = StartWatched(&guard);
    ASSERT_NE(guard, 0);
    const QList<qint64> guards{guard};
    EXPECT_EQ(ArgsOf(guards.first()).mid(1), QStringList({QString::number(p->processId()), QFileInfo(GPlayer).canonicalFilePath()}));

    // A crash: the guard starts the player again with "+?wdog_resume" and its own id.
    kill(pid_t(p->processId()), SIGSEGV);
    ASSERT_TRUE(p->waitForFinished(60000));
    QList<qint64> players;
    ASSERT_TRUE(vctest::waitUntil([&] { return !(players = OwnProcesses(GPlayer)).isEmpty(); }, 30000));
    const qint64 restarted = players.first();
    EXPECT_EQ(ArgsOf(restarted).mid(1), QStringList({QStringLiteral("+?wdog_resume"), QString::number(guards.first())}));
    ASSERT_TRUE(WaitAllDone(2));
    ASSERT_TRUE(vctest::waitUntil([&] { return WindowOf(restarted) != 0; }, 10000));
    EXPECT_EQ(OwnProcesses(GuardPath()), guards); // no second guard

    // Its exit ends the guard that brought it back.
    kill(pid_t(restarted), SIGTERM);
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses().isEmpty(); }, 25000));
}

// A killed guard is not left dead: the player says so and starts another, which watches
// it as the first did (a killed player comes back under it).
TEST_F(PlayerProgram, AKilledWatchdogIsStartedAgainAndWatches)
{
    qint64 first = 0;
    QProcess *p = StartWatched(&first);
    ASSERT_NE(first, 0);
    QList<qint64> guards;
    const auto output = [&] { return QString::fromUtf8(vctest::readFile(Home.filePath(QStringLiteral("output.txt")))); };
    const QString exe = QFileInfo(GPlayer).canonicalFilePath();
    kill(pid_t(first), SIGKILL);

    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            guards = OwnProcesses(GuardPath());
            return guards.size() == 1 && guards.first() != first;
        },
        20000))
        << output().toStdString();
    const qint64 second = guards.first();
    EXPECT_EQ(ArgsOf(second).mid(1), QStringList({QString::number(p->processId()), exe}));
    // The main log says so (its lines are in the day's play report).
    EXPECT_TRUE(vctest::waitUntil(
        [&] { return PlayReport().contains(QStringLiteral("The watchdog (process %1) has ended; it is started again").arg(first)); },
        5000))
        << PlayReport().toStdString() << output().toStdString();
    // It is told where the data folder is, for its report.
    QByteArray folder;
    for (const QByteArray &e : EnvironOf(second).split('\0'))
        if (e.startsWith("VELLACAST_DATA_FOLDER="))
            folder = e.mid(22);
    EXPECT_EQ(QFileInfo(QFile::decodeName(folder)).canonicalFilePath(), QFileInfo(D).canonicalFilePath());

    kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(15000));
    QList<qint64> players;
    ASSERT_TRUE(vctest::waitUntil([&] { return !(players = OwnProcesses(GPlayer)).isEmpty(); }, 30000));
    EXPECT_EQ(ArgsOf(players.first()).mid(1), QStringList({QStringLiteral("+?wdog_resume"), QString::number(second)}));
    ASSERT_TRUE(WaitAllDone(2));
    EXPECT_TRUE(StartupLog().contains(QStringLiteral("Restarted by the watchdog (process %1)").arg(second)))
        << StartupLog().join(u'\n').toStdString();
    EXPECT_EQ(OwnProcesses(GuardPath()), QList<qint64>{second});
    kill(pid_t(players.first()), SIGTERM);
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses().isEmpty(); }, 25000));
}

// A player that ends at every start: after three tries the guard reports it (standard
// error and the system log, and a file in the data folder) and waits before the next; the
// next start that works shows the report once. Here the guard's players find no window
// system and end at once; the test starts the guard as the player would.
TEST_F(PlayerProgram, APlayerThatEndsAtEveryStartIsReportedAndTriedLessOften)
{
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1));
    auto *guard = new QProcess;
    Processes << guard;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vellacast-no-such-platform"));
    env.insert(QStringLiteral("VELLACAST_DATA_FOLDER"), D);
    guard->setProcessEnvironment(env);
    guard->setProcessChannelMode(QProcess::MergedChannels);
    const QString guardOut = Home.filePath(QStringLiteral("guard.txt"));
    guard->setStandardOutputFile(guardOut);
    guard->start(GuardPath(), {QString::number(p->processId()), QFileInfo(GPlayer).canonicalFilePath()});
    ASSERT_TRUE(guard->waitForStarted(10000));
    kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(15000));

    const QString report = D + QStringLiteral("watchdog_report.txt");
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(report); }, 90000)) << vctest::readFile(guardOut).constData();
    const QString said = QString::fromUtf8(vctest::readFile(guardOut));
    const QString text = QString::fromUtf8(vctest::readFile(report)).trimmed();
    const QString expected = QStringLiteral("Vellacast ended within 60 s of its start 3 times in a row (the last: signal ");
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("The watchdog starts it again in 30 s."))) << text.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Vellacast Watchdog: ") + expected)) << said.toStdString();
    // The killed player, then three that ended at their start; the fourth waits.
    EXPECT_EQ(said.count(QStringLiteral("vellacast_guard: Restarting Vellacast (process ")), 4) << said.toStdString();
    guard->kill();
    ASSERT_TRUE(guard->waitForFinished(10000));
    ASSERT_TRUE(vctest::waitUntil([&] { return OwnProcesses().isEmpty(); }, 10000));

    QProcess *again = Start();
    ASSERT_TRUE(WaitAllDone(2));
    const QStringList shown = StartupLog().filter(QStringLiteral("Watchdog: "));
    ASSERT_EQ(shown.size(), 1) << StartupLog().join(u'\n').toStdString();
    EXPECT_EQ(shown.first(), QStringLiteral("Watchdog: ") + text.simplified());
    EXPECT_FALSE(QFile::exists(report));
    ASSERT_TRUE(StopWithTerm(again));
    EXPECT_EQ(again->exitCode(), 0);
}

} // namespace

namespace {

using namespace programtest;

// A profile saved by a first start playing a list of one tone, then cut short: its backup
// copy is the good one. The cut file's bytes.
QByteArray MakeDamagedProfile(const QString &AData, const std::function<QProcess *(const QStringList &)> &AStart,
                              const std::function<bool(QProcess *)> &AStop)
{
    const QString tone = AData + QStringLiteral("Music/tone.wav");
    QDir().mkpath(AData + QStringLiteral("Music"));
    QDir().mkpath(AData + QStringLiteral("Playlist"));
    EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=300",
                                                            "-c:a", "pcm_s16le", tone}),
              0);
    const QString list = AData + QStringLiteral("Playlist/tone.m3u8");
    EXPECT_TRUE(vctest::writeFile(list, "#EXTM3U\n" + QFile::encodeName(tone) + "\n"));
    QProcess *p = AStart({QStringLiteral("list"), list});
    EXPECT_TRUE(AStop(p));
    const QString prf = AData + QStringLiteral("Profile/Default.prf");
    const QByteArray good = vctest::readFile(prf);
    EXPECT_TRUE(good.contains("object")) << good.left(200).constData();
    EXPECT_TRUE(vctest::writeFile(prf + QStringLiteral(".bak"), good));
    const QByteArray cut = good.left(good.size() / 2);
    EXPECT_TRUE(vctest::writeFile(prf, cut));
    return cut;
}

} // namespace

// Restarted by its watchdog with a damaged profile, the player waits on no box: the good
// backup is loaded, the message goes to the main log (and a notice), the start reaches
// "All done" and plays; the damaged file is kept beside the restored one.
TEST_F(PlayerProgram, AWatchdogStartWithADamagedProfileWaitsOnNoBoxAndPlays)
{
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"),
                                  "object TPlayerIni\r\n  AutostartCommandsEnabled = True\r\n  AutostartCommands.Strings = (\r\n"
                                  "    'play')\r\nend\r\n"));
    const QString prf = D + QStringLiteral("Profile/Default.prf");
    const QByteArray cut = MakeDamagedProfile(
        D, [this](const QStringList &A) { QProcess *p = Start(A); EXPECT_TRUE(WaitAllDone(1)); return p; },
        [this](QProcess *p) { return StopWithTerm(p) && p->exitCode() == 0; });
    // The tone's plays so far: the first start's.
    const qsizetype played = PlayReport().count(QStringLiteral("tone.wav"));

    QProcess *p = Start({QStringLiteral("+?wdog_resume"), QStringLiteral("0")});
    ASSERT_TRUE(WaitAllDone(2)) << StartupLog().join(u'\n').toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().contains(QStringLiteral("loaded from its backup copy")); }, 10000))
        << PlayReport().toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().count(QStringLiteral("tone.wav")) > played; }, 20000))
        << "not playing: " << PlayReport().toStdString();
    EXPECT_EQ(vctest::readFile(prf + QStringLiteral(".damaged")), cut);
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(vctest::readFile(prf).contains("object")) << "the profile as saved at the exit";
    EXPECT_EQ(vctest::readFile(prf + QStringLiteral(".damaged")), cut);
}

// A stop signal while a start-up box waits for its answer: the box closes, the start ends,
// the normal shutdown runs and saves, and the program exits with 0 within the bound.
TEST_F(PlayerProgram, SigtermWithABoxOpenClosesItAndSaves)
{
    const QString prf = D + QStringLiteral("Profile/Default.prf");
    const QByteArray cut = MakeDamagedProfile(
        D, [this](const QStringList &A) { QProcess *p = Start(A); EXPECT_TRUE(WaitAllDone(1)); return p; },
        [this](QProcess *p) { return StopWithTerm(p) && p->exitCode() == 0; });
    QFile::remove(D + QStringLiteral("player.ini"));
    const auto output = [&] { return QString::fromUtf8(vctest::readFile(Home.filePath(QStringLiteral("output.txt")))); };
    const qsizetype before = output().count(QStringLiteral("loaded from its backup copy"));

    QProcess *p = Start();
    // The box of the restored profile waits, offscreen, for a click that never comes.
    ASSERT_TRUE(vctest::waitUntil([&] { return output().count(QStringLiteral("loaded from its backup copy")) > before; }, 60000))
        << output().toStdString();
    EXPECT_EQ(StartupLog().count(QStringLiteral("All done")), 1); // the first start's only
    ASSERT_TRUE(StopWithTerm(p, 25000)) << output().toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // The shutdown saved: the player's settings are written again, the profile restored.
    EXPECT_TRUE(QFile::exists(D + QStringLiteral("player.ini")));
    EXPECT_TRUE(vctest::readFile(prf).contains("object"));
    EXPECT_EQ(vctest::readFile(prf + QStringLiteral(".damaged")), cut);
}

// A stop signal while the profile's events load: the load stops, the program ends within
// the shutdown bound, and the events file is left as it was (no part of it saved over it).
TEST_F(PlayerProgram, SigtermDuringALongEventsLoadStopsItAndKeepsTheFile)
{
    // Far more events than a station keeps (about 50 MB), so the load is still going
    // when the signal comes.
    QByteArray events = "\xEF\xBB\xBF";
    for (int i = 0; i < 60000; ++i) {
        events += "[event" + QByteArray::number(i) + "]\r\nEnabledEvent=1\r\nFileName=/music/event " +
                  QByteArray::number(i) + ".mp3\r\nTaskName=Event " + QByteArray::number(i) + "\r\n";
        for (int k = 0; k < 60; ++k)
            events += "Unknown" + QByteArray::number(k) + "=0\r\n";
    }
    const QString file = D + QStringLiteral("Presets/Schedule/Default.sdl");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(vctest::writeFile(file, events));
    QProcess *p = Start();
    ASSERT_TRUE(vctest::waitUntil([&] { return StartupLog().contains(QStringLiteral("Loading profile")); }, 60000))
        << StartupLog().join(u'\n').toStdString();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(StopWithTerm(p, 25000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_LT(t.elapsed(), 25000);
    // The report's fields are quoted, their quotes doubled.
    EXPECT_TRUE(PlayReport().contains(QStringLiteral("Loading the scheduled events from \"\"%1\"\" stopped").arg(file)))
        << PlayReport().toStdString();
    EXPECT_EQ(vctest::readFile(file), events);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}

// The track database's server lost while the player runs: the main log says so (not only
// the database log), and says again when the ping has connected it again.
TEST_F(PlayerProgram, ALostDatabaseServerIsToldInTheMainLog)
{
    const QString sock = QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_SOCKET"));
    if (sock.isEmpty())
        GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/services/mariadb.sh starts a server)";
    const QString db = QStringLiteral("%1_player_%2").arg(QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_DB"))).arg(getpid());
    const auto admin = [&](const QString &ASQL) {
        QByteArray out;
        vctest::runProgram(QStringLiteral("mariadb"),
                           {QStringLiteral("--no-defaults"), QStringLiteral("-S"), sock, QStringLiteral("-uroot"),
                            QStringLiteral("-N"), QStringLiteral("-e"), ASQL},
                           &out);
        return out;
    };
    const auto drop = qScopeGuard([&] { admin(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(db)); });
    WriteSystemIni(false, "  AdditionalInfoStorage = aiMySQL\r\n  MySqlHost = '" + sock.toUtf8() + "'\r\n  MySqlUser = '" +
                              qgetenv("VC_TEST_MYSQL_USER") + "'\r\n  MySqlPass = '" + qgetenv("VC_TEST_MYSQL_PASS") +
                              "'\r\n  MySqlDatabase = '" + db.toUtf8() + "'\r\n");
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    const QString dbLog = D + QStringLiteral("Log/database.log");
    ASSERT_TRUE(vctest::readFile(dbLog).contains("Connected [cid=1]")) << vctest::readFile(dbLog).toStdString();
    EXPECT_FALSE(PlayReport().contains(QStringLiteral("Database error"))) << PlayReport().toStdString();

    // The server ends the player's sessions, as a restart or a network cut would.
    const QByteArray ids = admin(QStringLiteral("SELECT id FROM information_schema.processlist WHERE db = '%1'").arg(db));
    ASSERT_FALSE(ids.trimmed().isEmpty());
    for (const QByteArray &id : ids.trimmed().split('\n'))
        admin(QStringLiteral("KILL %1").arg(QString::fromLatin1(id.trimmed())));
    const QString lost = QStringLiteral("Database error: the connection to the track database was lost; reconnecting. "
                                        "See log for details (double click to open log).");
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().contains(lost); }, 45000)) << PlayReport().toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().contains(QStringLiteral("The track database is connected again.")); },
                                  45000))
        << PlayReport().toStdString();
    EXPECT_EQ(PlayReport().count(lost), 1);
    EXPECT_TRUE(vctest::readFile(dbLog).contains("Ping failed; reconnecting [cid=1]"));
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
}

namespace {

using namespace programtest;

// Whether this process may make a mount namespace of its own (root, or the capability).
bool CanMountPrivately()
{
    return vctest::runProgram(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")}) == 0;
}

class PlayerOnDamagedDisk : public PlayerProgram
{
protected:
    // The player in a mount namespace of its own, after ASetup (shell lines, run as root
    // there): what they mount ends with the process, whatever becomes of the test.
    QProcess *StartMounted(const QString &ASetup)
    {
        auto *p = new QProcess;
        Processes << p;
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(Home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
        p->start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                             QStringLiteral("sh"), QStringLiteral("-ec"), ASetup + QStringLiteral("\nexec \"$0\""),
                                             GPlayer});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    QString Output() const { return QString::fromUtf8(vctest::readFile(Home.filePath(QStringLiteral("output.txt")))); }
    QString DataFolder() const { return QDir::cleanPath(D); }
};

// No text of a box or of the log ends in two full stops.
bool EndsInTwoFullStops(const QString &AText)
{
    static const QRegularExpression twice(QStringLiteral("[^.]\\.\\.$"), QRegularExpression::MultilineOption);
    return twice.match(AText).hasMatch();
}

} // namespace

// A read-only data folder: the lock file's box names the file and the reason; a stop signal
// closes it and the exit's refusals to save end in one full stop, the folder untouched.
TEST_F(PlayerOnDamagedDisk, AReadOnlyDataFolderIsNamedWithTheReason)
{
    if (!CanMountPrivately())
        GTEST_SKIP() << "no mount namespace of its own here (not root)";
    const QByteArray ini = vctest::readFile(D + QStringLiteral("system.ini"));
    QProcess *p = StartMounted(QStringLiteral("mount --bind '%1' '%1'\nmount -o remount,bind,ro '%1'").arg(DataFolder()));
    const QString want = QStringLiteral("Unable to create the temp file. (%1/~tmp: Read-only file system)").arg(DataFolder());
    ASSERT_TRUE(vctest::waitUntil([&] { return Output().contains(want); }, 60000)) << Output().toStdString();
    ASSERT_TRUE(StopWithTerm(p, 25000)) << Output().toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(EndsInTwoFullStops(Output())) << Output().toStdString();
    EXPECT_EQ(QDir(D).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"system.ini"});
    EXPECT_EQ(vctest::readFile(D + QStringLiteral("system.ini")), ini);
}

// A full disk under the track database: the main log's database error says to check the
// disk's free space and names the file, not only SQLite's own words.
TEST_F(PlayerOnDamagedDisk, AFullDiskUnderTheTrackDatabaseIsToldAsSuch)
{
    if (!CanMountPrivately())
        GTEST_SKIP() << "no mount namespace of its own here (not root)";
    // The shared database is in the data folder's parent: that becomes a small full disk,
    // the data folder itself stays on the test's own.
    const QString top = QFileInfo(DataFolder()).absolutePath();
    const QString keep = Home.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(keep));
    QProcess *p = StartMounted(QStringLiteral("mount --bind '%1' '%2'\nmount -t tmpfs -o size=256k tmpfs '%3'\n"
                                              "mkdir '%1'\nmount --bind '%2' '%1'\n"
                                              "dd if=/dev/zero of='%3/fill' bs=4k 2>/dev/null || true")
                                   .arg(DataFolder(), keep, top));
    ASSERT_TRUE(WaitAllDone(1)) << Output().toStdString();
    const QString want = QStringLiteral("(check that the disk holding %1/tracks.db has free space and can be written)").arg(top);
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const QString r = PlayReport();
            return r.contains(QStringLiteral("Database error: ")) && r.contains(want);
        },
        10000))
        << PlayReport().toStdString() << vctest::readFile(D + QStringLiteral("Log/database.log")).toStdString();
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
}

// A file named like an MP3 that holds random bytes: Cuebench says it holds no audio that
// can be read, and the file is as it was after the program ends.
TEST_F(PlayerProgram, CuebenchTellsAFileThatIsNotAudioAndLeavesItAsItWas)
{
    const QString cuebench = QFileInfo(GPlayer).absolutePath() + QStringLiteral("/Cuebench");
    if (!QFileInfo(cuebench).isExecutable())
        GTEST_SKIP() << "Cuebench was not built";
    ASSERT_TRUE(QDir().mkpath(Home.filePath(QStringLiteral("music"))));
    const QString fn = Home.filePath(QStringLiteral("music/noise.mp3"));
    const QByteArray bytes = vctest::pseudoRandomBytes(200000, 105);
    ASSERT_TRUE(vctest::writeFile(fn, bytes));
    auto *p = new QProcess;
    Processes << p;
    p->setProcessChannelMode(QProcess::MergedChannels);
    const QString out = Home.filePath(QStringLiteral("cuebench.txt"));
    p->setStandardOutputFile(out);
    p->start(cuebench, {fn});
    ASSERT_TRUE(p->waitForStarted(10000));
    const QString want = QStringLiteral("The file %1 holds no audio that can be read: it is not a MP3 file, or it is damaged. "
                                        "Nothing is saved into it.")
                             .arg(fn);
    EXPECT_TRUE(vctest::waitUntil([&] { return QString::fromUtf8(vctest::readFile(out)).contains(want); }, 60000))
        << vctest::readFile(out).toStdString();
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(vctest::readFile(fn), bytes);
    EXPECT_EQ(QDir(Home.filePath(QStringLiteral("music"))).entryList(QDir::Files), QStringList{"noise.mp3"});
}

// A playlist of random bytes opened on the command line: the main log says it is not a
// playlist, and the file is as it was after the exit.
TEST_F(PlayerProgram, APlaylistOfRandomBytesIsToldAndNeverSavedBack)
{
    const QString list = Home.filePath(QStringLiteral("noise.m3u8"));
    const QByteArray bytes = vctest::pseudoRandomBytes(4096, 1005);
    ASSERT_TRUE(vctest::writeFile(list, bytes));
    QProcess *p = Start({QStringLiteral("list"), list});
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    // The report's fields are quoted, their quotes doubled.
    const QString want = QStringLiteral("The file \"\"%1\"\" is not a playlist: it holds no text, perhaps another kind of file.")
                             .arg(list);
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayReport().contains(want); }, 10000)) << PlayReport().toStdString();
    ASSERT_TRUE(StopWithTerm(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(vctest::readFile(list), bytes);
    EXPECT_FALSE(QFile::exists(list + QStringLiteral(".state")));
}
