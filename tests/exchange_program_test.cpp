// Exchanges between the suite's programs, each between real processes as a station's user
// makes them: the sender started as its starter starts it, driven by its keys on a private
// X display, and the receiver's outputs read back (its playlist through the remote API, its
// window's title, its error output). Recording reads a generated take through an ALSA file
// device, so no sound card is needed.
#include "core/eventshandover.h"
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/trackfilehandover.h"
#include "core/tracklisthandover.h"
#include "data/db_sqlite.h"
#include "spotwright/sw_settings.h"
#include "testsupport/xvfb.h"
#include "tests/player_program_env.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUrl>

#include <iostream>

namespace {

const QString GBin = QFileInfo(QStringLiteral(VC_PLAYER_PATH)).absolutePath() + u'/';
const QString GPress = QStringLiteral(VC_SOURCE_DIR "/tests/atspi_press.py");
const QString GWalk = QStringLiteral(VC_SOURCE_DIR "/tests/screenreader_walk.py");

class Exchange : public programtest::PlayerProgram
{
protected:
    vctest::TXvfb X;
    QList<QProcess *> OnX;
    QProcess Bus;

    void SetUp() override
    {
        PlayerProgram::SetUp();
        if (!X.Start())
            GTEST_SKIP() << X.Error.toStdString();
        // A private session bus with the accessibility bus it starts: the programs' buttons
        // and menu commands are pressed through it as a screen reader's user presses them.
        // Its launcher publishes the bus on the display (an empty DISPLAY left by the test
        // before ends the registry).
        SetEnv("DISPLAY", X.Display.toLocal8Bit());
        Bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(Bus.waitForStarted(10000)) << "dbus-daemon is missing (scripts/install-deps)";
        ASSERT_TRUE(vctest::waitUntil([&] { return Bus.canReadLine(); }, 10000));
        SetEnv("DBUS_SESSION_BUS_ADDRESS", Bus.readLine().trimmed());
        SetEnv("AT_SPI_BUS_ADDRESS", {});
        qunsetenv("AT_SPI_BUS_ADDRESS");
        SetEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // The accessibility bus and its registry up before any program asks for them: a
        // client that comes while the registry starts gets no application list.
        QByteArray out;
        ASSERT_TRUE(vctest::waitUntil(
            [&out] {
                out.clear();
                return vctest::runProgram(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral("-c"), QStringLiteral("import pyatspi; print(pyatspi.Registry.getDesktop(0).childCount)")},
                                          &out, 20000) == 0 &&
                       !out.contains("WARNING") && !out.contains("Warning");
            },
            30000))
            << "no accessibility bus (at-spi2-core and python3-pyatspi, scripts/install-deps): " << out.constData();
        // The socket comes before the server takes connections.
        ASSERT_TRUE(vctest::waitUntil([&] { return X.Xdotool({"getmouselocation"}) == 0; }, 20000));
        vc::AllowTrackFileMessages();
        vc::AllowTrackListMessages();
    }
    void TearDown() override
    {
        for (QProcess *p : OnX) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        // What the programs started themselves (the editor, the recorder).
        for (qint64 pid : OwnProcesses({}, {QStringLiteral("Cuebench"), QStringLiteral("Voxtaker"), QStringLiteral("Fadecraft"),
                                            QStringLiteral("Listsmith"), QStringLiteral("Spotwright")}))
            kill(pid_t(pid), SIGKILL);
        PlayerProgram::TearDown();
        Bus.terminate();
        Bus.waitForFinished(5000);
    }

    // The controls of the program APid pressed in turn ("role:name" as AT-SPI gives them);
    // what the presser said on failure.
    QString Press(qint64 APid, const QStringList &ASteps)
    {
        QByteArray out;
        const int rc = vctest::runProgram(QStringLiteral("/usr/bin/python3"), QStringList{GPress, QString::number(APid)} + ASteps,
                                          &out, 180000);
        return rc == 0 ? QString() : QStringLiteral("rc %1: ").arg(rc) + QString::fromUtf8(out);
    }
    // The player on the private display with its remote API (password APassword), its
    // playlist loaded with AFiles.
    void PlayerOnXWith(const QByteArray &APassword, const QStringList &AFiles, int &APort)
    {
        const QString list = D + QStringLiteral("list.m3u8");
        ASSERT_TRUE(vctest::writeFile(list, ("#EXTM3U\r\n" + AFiles.join(QStringLiteral("\r\n")) + "\r\n").toUtf8()));
        SetEnv("DISPLAY", X.Display.toLocal8Bit());
        SetEnv("QT_QPA_PLATFORM", "xcb");
        HWND player = 0;
        ASSERT_NO_FATAL_FAILURE(StartRemotePlayer(APassword, APort, player));
        AskRemote(APort, QString::fromLatin1(APassword),
                  QStringLiteral("cmd=load%20") + QString::fromLatin1(QUrl::toPercentEncoding(list)));
    }
    void ListsmithPreset();
    void PlayerAndListsmith(int &APort, qint64 &APlayer, qint64 &AListsmith);
    // The text of the first control of that role and name ("role:name@window") in the
    // program APid, as a screen reader reads it; empty when there is none.
    QString Read(qint64 APid, const QString &AStep)
    {
        QByteArray out;
        if (vctest::runProgram(QStringLiteral("/usr/bin/python3"), {GPress, QString::number(APid), QStringLiteral("=") + AStep}, &out, 120000) != 0)
            return {};
        for (const QByteArray &l : out.split('\n'))
            if (l.startsWith("text: "))
                return QString::fromUtf8(l.mid(6));
        return {};
    }
    // The track editor on a generated track with its "Voice insert..." dialog open.
    void OpenVoiceInsert(qint64 &APid, QProcess *&AEditor)
    {
        AEditor = StartOnX(QStringLiteral("Cuebench"), {Tone(QStringLiteral("m/a.wav"))});
        APid = Started(QStringLiteral("Cuebench"));
        ASSERT_NE(APid, 0);
        ASSERT_TRUE(EditorShows(QStringLiteral("[a.wav]"), 60000)) << EditorTitle().toStdString();
        const QString pressed = Press(APid, {QStringLiteral("push button:Voice insert..."), QStringLiteral("?push button:OK@Voice Insert")});
        ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    }
    // The scheduler with one advertisement of ATracks, its properties opened with Edit.
    void OpenAdDialog(const QStringList &ATracks, qint64 &APid)
    {
        vc::sw::SetSettingsFolder(D);
        TSpotwrightIni s;
        TAdTrackPar *ad = s.GetAdTracks()->AddNew();
        ad->AltTracks = ATracks;
        ad->GetMarks()->Add(8, 0, 2);
        ASSERT_TRUE(s.Save(vc::sw::GetDefaultSettingsFileName()));
        StartOnX(QStringLiteral("Spotwright"), {});
        APid = Started(QStringLiteral("Spotwright"));
        ASSERT_NE(APid, 0);
        // "No" to the first start's offer of the settings; the list's one advertisement.
        const QString pressed = Press(APid, {QStringLiteral("push button:No"), QStringLiteral("!table cell:(no name)"),
                                             QStringLiteral("push button:Edit"), QStringLiteral("?list item:%1@Ad Properties").arg(ATracks.value(0))});
        ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    }
    // The window ATitle of the program APid walked as a screen reader walks it: its figures
    // printed, and no focusable control without a name or with a generic role.
    void ExpectWindowNamed(qint64 APid, const QString &ATitle)
    {
        QByteArray out;
        ASSERT_EQ(vctest::runProgram(QStringLiteral("/usr/bin/python3"),
                                     {GWalk, QString::number(APid), QStringLiteral("--window"), ATitle}, &out, 120000),
                  0)
            << out.constData();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        const QJsonObject walk = QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
        ASSERT_FALSE(walk.isEmpty() || walk.contains(QStringLiteral("error"))) << out.constData();
        auto list = [&](const char *AKey) {
            QStringList l;
            for (const QJsonValue &v : walk.value(QLatin1String(AKey)).toArray())
                l << v.toString();
            return l;
        };
        std::cout << ATitle.toStdString() << " through AT-SPI: " << walk.value(QStringLiteral("focusable")).toInt() << " focusable, "
                  << list("unnamed").size() << " unnamed, " << list("generic").size() << " generic, " << list("unreadable").size()
                  << " without text or value" << std::endl;
        EXPECT_GT(walk.value(QStringLiteral("focusable")).toInt(), 5);
        EXPECT_TRUE(list("unnamed").isEmpty()) << list("unnamed").join(u'\n').toStdString();
        EXPECT_TRUE(list("generic").isEmpty()) << list("generic").join(u'\n').toStdString();
        EXPECT_TRUE(list("unreadable").isEmpty()) << list("unreadable").join(u'\n').toStdString();
    }
    // The one process of the program AName this test's programs started.
    qint64 Started(const QString &AName, int ATimeoutMs = 30000)
    {
        QList<qint64> pids;
        vctest::waitUntil([&] { return (pids = OwnProcesses({}, {AName})).size() == 1; }, ATimeoutMs);
        return pids.size() == 1 ? pids.first() : 0;
    }

    // A program of the suite on the private display, with this test's folders.
    QProcess *StartOnX(const QString &AName, const QStringList &AArgs)
    {
        auto *p = new QProcess;
        OnX << p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), X.Display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(GBin + AName, AArgs);
        EXPECT_TRUE(p->waitForStarted(10000)) << AName.toStdString();
        return p;
    }
    // Gives the keyboard to the first visible window the search finds; the keys then go
    // through the server as typed ones.
    bool Focus(const QStringList &ASearch)
    {
        return vctest::waitUntil(
            [&] { return X.Xdotool(QStringList{"search", "--onlyvisible"} + ASearch + QStringList{"windowfocus", "--sync"}) == 0; },
            30000);
    }
    // The keys typed into the first window whose title matches ATitle (a pattern).
    bool Keys(const QString &ATitle, const QStringList &AKeys)
    {
        return Focus({"--name", ATitle}) && X.Xdotool(QStringList{"key", "--delay", "150"} + AKeys) == 0;
    }
    // The keys typed into the first window of the X class name AClass.
    bool ClassKeys(const QString &AClass, const QStringList &AKeys)
    {
        return Focus({"--classname", AClass}) && X.Xdotool(QStringList{"key", "--delay", "150"} + AKeys) == 0;
    }
    // The track editor's title once it ends with ATail (its window for other programs
    // carries the window's title).
    bool EditorShows(const QString &ATail, int ATimeoutMs)
    {
        return vctest::waitUntil(
            [&] {
                const HWND e = FindWindow(QStringLiteral("TForm2"), {});
                return e && GetWindowText(e).endsWith(ATail);
            },
            ATimeoutMs);
    }
    QString EditorTitle()
    {
        const HWND e = FindWindow(QStringLiteral("TForm2"), {});
        return e ? GetWindowText(e) : QString();
    }
    // Next in the editor (Page Down) until its title ends with ATail; the editor takes Next
    // again only once the waveform of its track is read.
    bool EditorNext(const QString &ATail)
    {
        return vctest::waitUntil(
            [&] {
                Keys(QStringLiteral("^Vellacast Cuebench"), {"Next"});
                return EditorShows(ATail, 2000);
            },
            60000);
    }
    bool WaitForX(const QString &ATitle, int ATimeoutMs = 60000)
    {
        return vctest::waitUntil([&] { return X.Xdotool({"search", "--onlyvisible", "--name", ATitle}) == 0; }, ATimeoutMs);
    }
    // Audio files made for the test: ASeconds of tone, then the sox effects AEffects.
    QString Tone(const QString &AName, int AFreq = 440, int ASeconds = 4, const QStringList &AEffects = {})
    {
        const QString fn = D + AName;
        QDir().mkpath(QFileInfo(fn).absolutePath());
        EXPECT_EQ(vctest::runProgram("sox", QStringList{"-n", "-r", "44100", "-c", "2", fn, "synth", QString::number(ASeconds), "sine",
                                                        QString::number(AFreq)} +
                                                AEffects),
                  0);
        return fn;
    }
    // A name longer than the track editor's record takes, in nested folders.
    QString LongName()
    {
        QString path = D + QStringLiteral("long");
        while (path.size() < vc::kTrackFileMaxName)
            path += u'/' + QString(200, u'n');
        return Tone(path.mid(D.size()) + QStringLiteral("/last.wav"));
    }
    // A microphone that plays a generated take: the ALSA default device reads its capture
    // from a raw float file; the first input of the settings is that default.
    void MicrophoneFromFile()
    {
        const QString raw = Home.filePath(QStringLiteral("mic.raw"));
        ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", "-t", "raw", raw,
                                             "synth", "120", "sine", "330"}),
                  0);
        ASSERT_TRUE(vctest::writeFile(Home.filePath(QStringLiteral(".asoundrc")),
                                      "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile \"" +
                                          QFile::encodeName(raw) + "\"\n  format \"raw\"\n}\n"));
        WriteSystemIni(false, "  Inputs = <\r\n    item\r\n      Method = 0\r\n      DeviceID = ':default'\r\n    end>\r\n");
    }
    // The library "Rock" of the shared track database with AFiles, the one Trackvault opens.
    void Library(const QStringList &AFiles)
    {
        int32_t rock = -1;
        TdmSQLite db;
        db.Connect(Home.filePath(QStringLiteral("data/vellacast/tracks.db")));
        ASSERT_TRUE(db.PingResult());
        ASSERT_TRUE(db.LibraryCreate(QStringLiteral("Rock"), rock));
        for (const QString &fn : AFiles)
            ASSERT_TRUE(db.LibraryAddTrack(rock, db.GetTrackId(fn, true), fn));
        db.Disconnect();
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("base.ini"),
                                      QStringLiteral("object TBaseIni\r\n  LastBaseId = %1\r\nend\r\n").arg(rock).toUtf8()));
    }
    static QStringList Names(const std::vector<programtest::TAttrs> &ATracks)
    {
        QStringList out;
        for (const programtest::TAttrs &t : ATracks) {
            const auto f = t.find(QStringLiteral("FILENAME"));
            out << (f == t.end() ? QString() : f->second);
        }
        return out;
    }
};

// Voxtaker started with the player's window (as "Record voice-track..." starts it): Record,
// Stop, Insert, and the proposed file name taken in the save box. The player's playlist then
// holds the take.
TEST_F(Exchange, VoxtakersInsertReachesThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(MicrophoneFromFile());
    int port = 0;
    HWND player = 0;
    ASSERT_NO_FATAL_FAILURE(StartRemotePlayer("vx", port, player));
    QProcess *vt = StartOnX(QStringLiteral("Voxtaker"), {QString::number(player)});
    ASSERT_TRUE(WaitForX(QStringLiteral("^Voice tracking - Vellacast$"))) << vt->readAll().constData();
    ASSERT_TRUE(Keys(QStringLiteral("^Voice tracking - Vellacast$"), {"r"}));
    QThread::msleep(1500);
    ASSERT_TRUE(Keys(QStringLiteral("^Voice tracking - Vellacast$"), {"r", "i"}));
    ASSERT_TRUE(WaitForX(QStringLiteral("^Save$"), 30000)) << vt->readAll().constData();
    ASSERT_TRUE(Keys(QStringLiteral("^Save$"), {"Return"}));

    QStringList files;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            files = Names(programtest::Tracks(AskRemote(port, QStringLiteral("vx"), QStringLiteral("action=getplaylist"))));
            return !files.isEmpty();
        },
        30000))
        << vt->readAll().constData();
    ASSERT_EQ(files.size(), 1) << files.join(u'|').toStdString();
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(".flac"))) << files.first().toStdString();
    ASSERT_TRUE(QFileInfo(files.first()).isAbsolute()) << files.first().toStdString();
    EXPECT_TRUE(files.first().startsWith(D)) << "in the voice-track folder: " << files.first().toStdString();
    EXPECT_EQ(vctest::runProgram("flac", {"-t", "-s", files.first()}), 0);
    // No "Unable to insert" box came up: the recorder's window is the only one with a title.
    EXPECT_NE(X.Xdotool({"search", "--onlyvisible", "--name", "^Error$"}), 0);
}

// The track editor's "Voice insert...", then "Record..." (the last entry) under the dialog's
// "..." button:
// the recorder starts with the dialog's window; the take it inserts becomes the dialog's
// path, as a screen reader reads the field.
TEST_F(Exchange, VoxtakersInsertReachesCuebenchsVoiceInsertDialog)
{
    ASSERT_NO_FATAL_FAILURE(MicrophoneFromFile());
    qint64 cb = 0;
    QProcess *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenVoiceInsert(cb, editor));
    QString pressed = Press(cb, {QStringLiteral("push button:...@Voice Insert"), QStringLiteral("key:Up Return")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    ASSERT_TRUE(WaitForX(QStringLiteral("^Voice tracking - Vellacast$"))) << editor->readAll().constData();
    ASSERT_TRUE(Keys(QStringLiteral("^Voice tracking - Vellacast$"), {"r"}));
    QThread::msleep(1500);
    ASSERT_TRUE(Keys(QStringLiteral("^Voice tracking - Vellacast$"), {"r", "i"}));
    ASSERT_TRUE(WaitForX(QStringLiteral("^Save$"), 30000));
    ASSERT_TRUE(Keys(QStringLiteral("^Save$"), {"Return"}));
    QString path;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            path = Read(cb, QStringLiteral("text:@Voice Insert"));
            return path.endsWith(QStringLiteral(".flac"));
        },
        30000))
        << path.toStdString();
    EXPECT_TRUE(path.startsWith(D)) << "in the voice-track folder: " << path.toStdString();
    EXPECT_EQ(vctest::runProgram("flac", {"-t", "-s", path}), 0);
    EXPECT_NE(X.Xdotool({"search", "--onlyvisible", "--name", "^Error$"}), 0);
}

// The scheduler's advertisement, opened with its Edit; "Cuebench" in the menu of its
// first track starts the real editor with the dialog's endpoint; the editor's Next gets the
// dialog's next track, and the one after, too long for the record, is refused with a box.
TEST_F(Exchange, TheAdvertisementDialogAnswersCuebenchsNext)
{
    const QString a = Tone(QStringLiteral("ads/a.wav")), b = Tone(QStringLiteral("ads/b.wav"), 550), lng = LongName();
    qint64 sw = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAdDialog({a, b, lng}, sw));
    const QString pressed = Press(sw, {QStringLiteral("!list item:%1@Ad Properties").arg(a),
                                       QStringLiteral("^list item:%1@Ad Properties").arg(a), QStringLiteral("key:Down Down Down Return")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    ASSERT_TRUE(EditorShows(QStringLiteral("[a.wav]"), 60000)) << EditorTitle().toStdString();
    ASSERT_TRUE(EditorNext(QStringLiteral("[b.wav]"))) << EditorTitle().toStdString();
    QString box;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            Keys(QStringLiteral("^Vellacast Cuebench"), {"Next"});
            return WaitForX(QStringLiteral("^Error$"), 3000);
        },
        60000));
    box = Read(sw, QStringLiteral("label:@Error"));
    EXPECT_TRUE(box.startsWith(QStringLiteral("The file name is too long for the track editor (%1 characters").arg(lng.size())))
        << box.toStdString();
    EXPECT_TRUE(EditorTitle().endsWith("[b.wav]")) << EditorTitle().toStdString();
}

// The editor's "Voice insert..." dialog as a screen reader meets it: the path, the
// probability, the level and the date each named after the label beside it.
TEST_F(Exchange, TheVoiceInsertDialogIsNamedForAScreenReader)
{
    qint64 cb = 0;
    QProcess *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenVoiceInsert(cb, editor));
    ExpectWindowNamed(cb, QStringLiteral("Voice Insert"));
}

// The advertisement's properties, opened with Edit as a user opens them: the dates, the
// hours, the drop-downs and the colour button each named.
TEST_F(Exchange, TheAdvertisementDialogIsNamedForAScreenReader)
{
    qint64 sw = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAdDialog({Tone(QStringLiteral("ads/a.wav"))}, sw));
    ExpectWindowNamed(sw, QStringLiteral("Ad Properties"));
}

// Trackvault's "Cuebench..." (Alt+1) on its first row, then Cuebench's Next (Page Down): the
// library answers with its next row; the row after that has a name too long for the
// record, which the library refuses and reports instead of cutting.
TEST_F(Exchange, TrackvaultAnswersCuebenchsNextAndRefusesALongName)
{
    const QString a = Tone(QStringLiteral("m/a.wav")), b = Tone(QStringLiteral("m/b.wav"), 550), lng = LongName();
    ASSERT_NO_FATAL_FAILURE(Library({a, b, lng}));
    QProcess *tv = StartOnX(QStringLiteral("Trackvault"), {});
    HWND lib = 0;
    ASSERT_TRUE(vctest::waitUntil([&] { return (lib = FindWindow(QStringLiteral("TLibraryFrm"), QStringLiteral("Trackvault - Rock"))) != 0; },
                                  60000))
        << tv->readAll().constData();
    // End, then Home: the first row becomes the selected one, not only the current one.
    ASSERT_TRUE(Keys(QStringLiteral("^Trackvault - Rock$"), {"End", "Home", "alt+1"}));
    ASSERT_TRUE(EditorShows(QStringLiteral("[a.wav]"), 60000)) << EditorTitle().toStdString() << tv->readAll().constData();
    ASSERT_TRUE(EditorNext(QStringLiteral("[b.wav]"))) << EditorTitle().toStdString();
    QByteArray said;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            Keys(QStringLiteral("^Vellacast Cuebench"), {"Next"});
            said += tv->readAll();
            return said.contains("The file name is too long for the track editor");
        },
        60000))
        << said.constData();
    EXPECT_TRUE(said.contains(QStringLiteral("(%1 characters, at most 1024)").arg(lng.size()).toUtf8())) << said.constData();
    EXPECT_TRUE(EditorTitle().endsWith("[b.wav]")) << "the editor keeps its track: " << EditorTitle().toStdString();
}

// The player's "Cuebench..." (Alt+1) on its first row, then the editor's Next: the player
// hands it the next row; the row after has a name the record cannot hold, which the player
// refuses and logs, and the editor keeps its track.
TEST_F(Exchange, ThePlayerAnswersCuebenchsNextAndRefusesALongName)
{
    const QString a = Tone(QStringLiteral("m/a.wav")), b = Tone(QStringLiteral("m/b.wav"), 550), lng = LongName();
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(PlayerOnXWith("cb", {a, b, lng}, port));
    ASSERT_TRUE(vctest::waitUntil(
        [&] { return programtest::Tracks(AskRemote(port, QStringLiteral("cb"), QStringLiteral("action=getplaylist"))).size() == 3; },
        30000));
    // A click on the first row of the playlist (the window fills the display from its top
    // left corner), then "Cuebench...".
    ASSERT_TRUE(Focus({"--classname", "player"}));
    ASSERT_EQ(X.Xdotool({"mousemove", "450", "253", "click", "1"}), 0);
    ASSERT_TRUE(ClassKeys(QStringLiteral("player"), {"alt+1"}));
    ASSERT_TRUE(EditorShows(QStringLiteral("[a.wav]"), 60000)) << EditorTitle().toStdString();
    ASSERT_TRUE(EditorNext(QStringLiteral("[b.wav]"))) << EditorTitle().toStdString();
    const QString refused = QStringLiteral("The file name is too long for the track editor (%1 characters, at most 1024)").arg(lng.size());
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            Keys(QStringLiteral("^Vellacast Cuebench"), {"Next"});
            return PlayReport().contains(refused);
        },
        60000))
        << PlayReport().right(2000).toStdString();
    EXPECT_TRUE(EditorTitle().endsWith("[b.wav]")) << "the editor keeps its track: " << EditorTitle().toStdString();
}

// Trackvault started by the player's "Trackvault" command line (-playerwnd=, -profile=):
// all rows, "Send to player..." (Ctrl+E) and Send in its box; the player's playlist then
// holds them.
TEST_F(Exchange, TrackvaultSendsItsTracksToThePlayer)
{
    const QString a = Tone(QStringLiteral("m/a.wav")), b = Tone(QStringLiteral("m/b.wav"), 550);
    ASSERT_NO_FATAL_FAILURE(Library({a, b}));
    int port = 0;
    HWND player = 0;
    ASSERT_NO_FATAL_FAILURE(StartRemotePlayer("tv", port, player));
    QProcess *tv = StartOnX(QStringLiteral("Trackvault"), {QStringLiteral("-playerwnd=%1").arg(player), QStringLiteral("-profile=")});
    ASSERT_TRUE(vctest::waitUntil([&] { return FindWindow(QStringLiteral("TLibraryFrm"), QStringLiteral("Trackvault - Rock")) != 0; },
                                  60000))
        << tv->readAll().constData();
    ASSERT_TRUE(Keys(QStringLiteral("^Trackvault - Rock$"), {"End", "Home", "ctrl+a", "ctrl+e"}));
    ASSERT_TRUE(WaitForX(QStringLiteral("^Send to playlist$"), 30000));
    ASSERT_TRUE(Keys(QStringLiteral("^Send to playlist$"), {"Return"}));
    QStringList files;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            files = Names(programtest::Tracks(AskRemote(port, QStringLiteral("tv"), QStringLiteral("action=getplaylist"))));
            return files.size() >= 2;
        },
        30000))
        << files.join(u'|').toStdString() << tv->readAll().constData();
    EXPECT_EQ(files, (QStringList{a, b}));
}

// The player's "Fadecraft" (Alt+2) on the first of two tracks with silence around their
// tones, then the editor's OK: the editor's cue points (found at the silence) come back in
// its record and the player's rows then last the tone only.
TEST_F(Exchange, FadecraftsTransitionChangesThePlayersPlaylist)
{
    const QString a = Tone(QStringLiteral("m/a.wav"), 440, 3, {"pad", "2", "3"}),
                  b = Tone(QStringLiteral("m/b.wav"), 550, 3, {"pad", "2", "3"});
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(PlayerOnXWith("fc", {a, b}, port));
    // The rows' lengths in whole seconds as the remote API lists them ("mm:ss").
    QStringList seen;
    const auto lengths = [&] {
        QList<int> out;
        seen.clear();
        for (const programtest::TAttrs &t :
             programtest::Tracks(AskRemote(port, QStringLiteral("fc"), QStringLiteral("action=getplaylist2")))) {
            const QString d = t.count(QStringLiteral("DURATION")) ? t.at(QStringLiteral("DURATION")) : QString();
            seen << d;
            out << d.section(u':', 0, 0).toInt() * 60 + d.section(u':', 1, 1).toInt();
        }
        return out;
    };
    ASSERT_TRUE(vctest::waitUntil([&] { return lengths() == QList<int>{8, 8}; }, 30000)) << seen.join(u',').toStdString();
    ASSERT_TRUE(Focus({"--classname", "player"}));
    ASSERT_EQ(X.Xdotool({"mousemove", "450", "253", "click", "1"}), 0);
    ASSERT_TRUE(ClassKeys(QStringLiteral("player"), {"alt+2"}));
    const qint64 fc = Started(QStringLiteral("Fadecraft"));
    ASSERT_NE(fc, 0) << PlayReport().right(2000).toStdString();
    ASSERT_TRUE(WaitForX(QStringLiteral("^Crossfade Editor")));
    // OK once the lanes are drawn (Play is enabled with them).
    const QString pressed = Press(fc, {QStringLiteral("?push button:Play"), QStringLiteral("push button:OK")});
    EXPECT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    // Three seconds of tone, give or take the edge of the silence.
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const QList<int> l = lengths();
            return l.size() == 2 && l[0] >= 2 && l[0] <= 3 && l[1] >= 2 && l[1] <= 3;
        },
        30000))
        << seen.join(u',').toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses({}, {QStringLiteral("Fadecraft")}).isEmpty(); }, 20000))
        << "the editor closes after its OK";
}

// The generator's preset "Plain" (every track of the music folder once, in order) as the
// one it shows at its start, and two tracks in that folder.
void Exchange::ListsmithPreset()
{
    const QString music = D + QStringLiteral("music/");
    ASSERT_TRUE(QDir().mkpath(music));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3", "-c:a", "flac",
                                                QStringLiteral("%1t%2.flac").arg(music).arg(i)}),
                  0);
    TGenSettings preset;
    preset.OverlapAmount = 0;
    TCategory *c = preset.GetCategories()->Add();
    c->CategoryID = QStringLiteral("{music}");
    c->Name = QStringLiteral("Music");
    c->SrcPlaylists = music;
    c->SrcInsertType = 1;
    c->SrcPos = 1;
    c->LengthType = 2;
    preset.GetParts()->Add()->CatID = c->CategoryID;
    ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Presets/ListsmithPro")));
    WriteComponentTextFile(&preset, D + QStringLiteral("Presets/ListsmithPro/Plain.genprs"));
    TComGenSettings com;
    com.LastPreset = QStringLiteral("Plain");
    WriteComponentTextFile(&com, D + QStringLiteral("ListsmithPro.ini"));
}

// The player on the private display with its remote API, and the generator its
// "Listsmith" button starts.
void Exchange::PlayerAndListsmith(int &APort, qint64 &APlayer, qint64 &AListsmith)
{
    ASSERT_NO_FATAL_FAILURE(ListsmithPreset());
    SetEnv("DISPLAY", X.Display.toLocal8Bit());
    SetEnv("QT_QPA_PLATFORM", "xcb");
    HWND player = 0;
    ASSERT_NO_FATAL_FAILURE(StartRemotePlayer("ls", APort, player));
    APlayer = Processes.last()->processId();
    const QString pressed = Press(APlayer, {QStringLiteral("push button:Listsmith")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    AListsmith = Started(QStringLiteral("Listsmith"));
    ASSERT_NE(AListsmith, 0);
}

// The generator's "Create event" (under the arrow beside Generate) opens the player's event
// editor on "generate Plain"; the editor's OK puts that event into the scheduler.
TEST_F(Exchange, ListsmithsCreateEventReachesThePlayersScheduler)
{
    int port = 0;
    qint64 pl = 0, ls = 0;
    ASSERT_NO_FATAL_FAILURE(PlayerAndListsmith(port, pl, ls));
    QString pressed =
        Press(ls, {QStringLiteral("push button:Additional generate options"), QStringLiteral("key:Up Return")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    ASSERT_TRUE(WaitForX(QStringLiteral("^Event$"), 30000)) << PlayReport().right(2000).toStdString();
    pressed = Press(pl, {QStringLiteral("push button:OK")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    QByteArray events;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            events = AskRemote(port, QStringLiteral("ls"), QStringLiteral("action=schedule&type=list"));
            return events.contains("generate Plain");
        },
        30000))
        << events.constData();
}

// The generator's Generate, then "Export to player" with each insert position in its box:
// the player's playlist takes the generated tracks there.
TEST_F(Exchange, ListsmithExportsToThePlayerAtEachPosition)
{
    int port = 0;
    qint64 pl = 0, ls = 0;
    ASSERT_NO_FATAL_FAILURE(PlayerAndListsmith(port, pl, ls));
    QString pressed = Press(ls, {QStringLiteral("push button:Generate"), QStringLiteral("?push button:Export to player")});
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    const auto files = [&] {
        QStringList out;
        for (const QString &f : Names(programtest::Tracks(AskRemote(port, QStringLiteral("ls"), QStringLiteral("action=getplaylist")))))
            out << QFileInfo(f).fileName();
        return out;
    };
    struct TCase
    {
        const char *Position;
        QStringList After;
    };
    const TCase cases[] = {
        {"Replace playlist", {"t0.flac", "t1.flac"}},
        {"End of the playlist", {"t0.flac", "t1.flac", "t0.flac", "t1.flac"}},
        {"Replace playlist", {"t0.flac", "t1.flac"}},
    };
    for (const TCase &k : cases) {
        pressed = Press(ls, {QStringLiteral("push button:Export to player"), QStringLiteral("radio button:") + QLatin1String(k.Position),
                             QStringLiteral("push button:Send to player")});
        ASSERT_TRUE(pressed.isEmpty()) << k.Position << ": " << pressed.toStdString();
        EXPECT_TRUE(vctest::waitUntil([&] { return files() == k.After; }, 30000))
            << k.Position << ": " << files().join(u',').toStdString();
    }
}

// The player's readers of the companions' records: a record cut short is no record; it is
// ignored and logged.
class PlayerRecords : public programtest::PlayerProgram
{
};

TEST_F(PlayerRecords, ARecordThatIsNotWholeIsIgnoredAndLogged)
{
    int port = 0;
    HWND player = 0;
    ASSERT_NO_FATAL_FAILURE(StartRemotePlayer("rec", port, player));
    const QByteArray events = *vc::EncodeEventsHandOver({D + QStringLiteral("Events.sdl"), false});
    const QByteArray command = *vc::EncodeNewEventCommand(QStringLiteral("generate Morning"));
    SendRecord(player, vc::kEventsHandOverKind, events.left(events.size() - 1));
    SendRecord(player, vc::kNewEventCommandKind, command.left(command.size() - 2));
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const QString r = PlayReport();
            return r.contains(QStringLiteral("Ignored an advertisement events record of 2051 bytes.")) &&
                   r.contains(QStringLiteral("Ignored a new event record of 2050 bytes."));
        },
        20000))
        << PlayReport().right(2000).toStdString();
}

// The player's scheduled "run" of the report program's silent run, as a station sets it: a
// track plays, then the report of the day names it.
TEST_F(PlayerRecords, TheSilentReportOfTheDayNamesWhatThePlayerPlayed)
{
    const QString tone = D + QStringLiteral("m/played.wav");
    QDir().mkpath(D + QStringLiteral("m"));
    ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", tone, "synth", "1", "sine", "440"}), 0);
    const QString list = D + QStringLiteral("one.m3u8");
    ASSERT_TRUE(vctest::writeFile(list, ("#EXTM3U\r\n" + tone + "\r\n").toUtf8()));
    int port = 0;
    HWND player = 0;
    ASSERT_NO_FATAL_FAILURE(StartRemotePlayer("lv", port, player));
    const auto cmd = [&](const QString &ACmd) {
        return AskRemote(port, QStringLiteral("lv"), QStringLiteral("cmd=") + QString::fromLatin1(QUrl::toPercentEncoding(ACmd)));
    };
    cmd(QStringLiteral("load ") + list);
    cmd(QStringLiteral("play"));
    ASSERT_TRUE(vctest::waitUntil([&] { return PlayReport().contains(QStringLiteral("played.wav")); }, 30000))
        << PlayReport().right(2000).toStdString();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString out = D + QStringLiteral("dayreport");
    cmd(QStringLiteral("run ") + GBin + QStringLiteral("Logvista --silent=%1,csv,%2,%2,list").arg(out, day));
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(out + QStringLiteral(".csv")); }, 60000))
        << PlayReport().right(2000).toStdString();
    QByteArray csv;
    vctest::waitUntil([&] { return (csv = vctest::readFile(out + QStringLiteral(".csv"))).contains("played"); }, 20000);
    EXPECT_TRUE(csv.contains("played")) << csv.constData();
}

} // namespace
