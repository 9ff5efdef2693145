// Every text command of the player as a station sends it: through the remote API and as a
// scheduled event of the profile, on the real program (offscreen, no-sound device). Each row
// names the command, the answer the API gives and what the program shows afterwards: its
// remote status and playlist, the files it writes, its main log, the settings it saves.
#include "tests/player_program_env.h"

#include "playback/commands.h"
#include "player/playout/vc_execcmd.h"

#include <QDateTime>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

using namespace programtest;

const char Password[] = "cmdpw";

class PlayerCommands : public PlayerProgram
{
protected:
    int Port = 0;
    QString Music;
    QStringList Songs; // three tracks of 30 s
    QString LongSong;  // two minutes, for the overlay
    QProcess *Player = nullptr;

    static QString Enc(const QString &A) { return QString::fromLatin1(QUrl::toPercentEncoding(A)); }

    TReply Ask(const QString &AQuery) const
    {
        return HttpGet(QStringLiteral("http://127.0.0.1:%1/?pass=%2&%3").arg(Port).arg(QLatin1String(Password), AQuery));
    }
    TReply Cmd(const QString &ACommand) const { return Ask(QStringLiteral("cmd=") + Enc(ACommand)); }

    // An attribute of the playback information's element AElement ("Playback", "Options").
    QString Info(const char *AElement, const char *AAttr) const
    {
        const QByteArray xml = Ask(QStringLiteral("action=playbackinfo")).Body;
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String(AElement))
                return r.attributes().value(QLatin1String(AAttr)).toString();
        return {};
    }
    QString State() const { return Info("Playback", "state"); }
    // The playback information's tracks: the current one (the only one with a cast title)
    // first, the next one last.
    QString CastTitle() const { return Attr(Tracks(Ask(QStringLiteral("action=playbackinfo")).Body), true, "CASTTITLE"); }
    QString NextFile() const { return Attr(Tracks(Ask(QStringLiteral("action=playbackinfo")).Body), false, "FILENAME"); }
    static QString Attr(const std::vector<TAttrs> &ATracks, bool AFirst, const char *AName)
    {
        if (ATracks.empty())
            return {};
        const TAttrs &t = AFirst ? ATracks.front() : ATracks.back();
        const auto it = t.find(QLatin1String(AName));
        return it == t.end() ? QString() : it->second;
    }
    int Position() const { return Info("Playback", "playlistpos").toInt(); }

    QStringList PlaylistFiles() const
    {
        QStringList out;
        for (const TAttrs &t : Tracks(Ask(QStringLiteral("action=getplaylist")).Body))
            out << (t.count(QStringLiteral("FILENAME")) ? t.at(QStringLiteral("FILENAME")) : QString());
        return out;
    }

    // The scheduler's events as the remote list gives them, by id.
    std::map<QString, TAttrs> Events() const
    {
        std::map<QString, TAttrs> out;
        QXmlStreamReader r(Ask(QStringLiteral("action=schedule&type=list")).Body);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("item")) {
                TAttrs a;
                for (const QXmlStreamAttribute &x : r.attributes())
                    a[x.name().toString()] = x.value().toString();
                out[a[QStringLiteral("Id")]] = a;
            }
        return out;
    }
    bool EventEnabled(const QString &AId) const
    {
        const auto e = Events();
        const auto it = e.find(AId);
        return it != e.end() && it->second.count(QStringLiteral("EnabledEvent")) &&
               it->second.at(QStringLiteral("EnabledEvent")) == QLatin1String("True");
    }

    // The main log's lines as written (the report doubles the quotes in a field).
    QString MainLog() const { return PlayReport().replace(QLatin1String("\"\""), QLatin1String("\"")); }
    int LogCount(const QString &AText) const { return int(MainLog().count(AText)); }

    bool MakeTone(const QString &AFile, int ASeconds, int AFreq)
    {
        QByteArray out;
        const int rc = vctest::runProgram(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=22050:duration=%2").arg(AFreq).arg(ASeconds),
             "-ac", "2", AFile},
            &out, 120000);
        EXPECT_EQ(rc, 0) << out.constData();
        return rc == 0;
    }

    void WriteM3U(const QString &AName, const QStringList &AFiles)
    {
        QByteArray b = "#EXTM3U\r\n";
        for (const QString &f : AFiles)
            b += QFile::encodeName(f) + "\r\n";
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("Playlist/") + AName, b));
    }

    struct TEvent
    {
        QString Id, Name, File, Group;
        bool Above = false;
    };
    // An event file as the scheduler writes one: UTF-8 with its mark, booleans "1"/"0",
    // every event due three hours ago, so none starts by itself.
    static QByteArray EventFile(const QList<TEvent> &AEvents)
    {
        const QString past = QDateTime::currentDateTime().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QByteArray b = "\xEF\xBB\xBF";
        int n = 0;
        for (const TEvent &e : AEvents) {
            b += "[event" + QByteArray::number(n++) + "]\r\nEnabledEvent=1\r\nDateTime=" + past.toUtf8() + "\r\nFileName=" +
                 e.File.toUtf8() + "\r\nTaskName=" + e.Name.toUtf8() + "\r\nImmediately=0\r\nAbove=" + (e.Above ? "1" : "0") +
                 "\r\nMuteLev=100\r\nDelPrev=0\r\nEnqueue=0\r\nTimeType=0\r\nUseDaysOfWeek=1\r\nDays=1111111\r\nGroupName=" +
                 e.Group.toUtf8() + "\r\nID=" + e.Id.toUtf8() + "\r\n";
        }
        return b;
    }

    // Moves an event to ASeconds from now through the remote API.
    bool ScheduleIn(const QString &AId, int ASeconds) const
    {
        const QString at = QDateTime::currentDateTime().addSecs(ASeconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const TReply r = Ask(QStringLiteral("action=schedule&type=update&id=%1&event=%2")
                                 .arg(AId, Enc(QStringLiteral("<item Time=\"%1\" />").arg(at))));
        EXPECT_EQ(r.Body, QByteArray("OK")) << AId.toStdString() << ": " << r.Body.constData();
        return r.Body == "OK";
    }

    std::string Context() const
    {
        return ("\n-- state " + State() + " at " + QString::number(Position()) + ", cast title \"" + CastTitle() +
                "\", playlist: " +
                PlaylistFiles().join(QLatin1String(" | ")) + "\n-- main log:\n" + PlayReport().right(3000))
            .toStdString();
    }

    // A playing playlist of the three songs, from the first.
    bool Playing()
    {
        Cmd(QStringLiteral("load a.m3u"));
        Cmd(QStringLiteral("play 1"));
        return vctest::waitUntil([&] { return State() == QLatin1String("play") && Position() == 1; }, 15000);
    }
};

// One command: the text, the answer over the remote API ("OK" or the start of the error),
// what must hold afterwards (waited for), and what must be prepared before each run. A row
// that refuses is also refused as an event: its reason reaches the main log.
struct TRow
{
    QString Cmd;
    QString Answer;
    std::function<bool()> Effect;
    std::function<void()> Before = {};
    bool AsEvent = true;
    // A main-log text the effect counts: its count is taken before each run.
    QString Counted = {};
};

TEST_F(PlayerCommands, EveryCommandHasItsEffectOrItsRefusal)
{
    for (const char *p : {"ffmpeg", "curl", "python3"})
        if (!vctest::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " missing";
    Music = D + QStringLiteral("Music");
    ASSERT_TRUE(QDir().mkpath(Music) && QDir().mkpath(D + QStringLiteral("Playlist")) &&
                QDir().mkpath(D + QStringLiteral("Presets/Schedule")) && QDir().mkpath(D + QStringLiteral("Profile")));
    for (int i = 1; i <= 3; ++i) {
        Songs << Music + QStringLiteral("/song%1.wav").arg(i);
        ASSERT_TRUE(MakeTone(Songs.last(), 30, 300 + 100 * i));
    }
    LongSong = Music + QStringLiteral("/long.wav");
    ASSERT_TRUE(MakeTone(LongSong, 120, 900));
    // A stream to relay: an MP3 served over HTTP by a server of its own.
    const QString streamFile = Music + QStringLiteral("/stream.mp3");
    ASSERT_TRUE(MakeTone(streamFile, 120, 700));
    const int streamPort = vctest::freePort();
    auto *server = new QProcess;
    Processes << server;
    server->start(QStringLiteral("python3"), {"-m", "http.server", QString::number(streamPort), "--bind", "127.0.0.1",
                                              "--directory", Music});
    ASSERT_TRUE(server->waitForStarted(10000));
    const QString stream = QStringLiteral("http://127.0.0.1:%1/stream.mp3").arg(streamPort);
    WriteM3U(QStringLiteral("a.m3u"), Songs);
    WriteM3U(QStringLiteral("b.m3u"), {Songs[2]});
    // A second event file for "load": one event of its own.
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("Presets/Schedule/Other.sdl"),
                                  EventFile({{QStringLiteral("OTHERLISTEVENTAAAAAA"), QStringLiteral("Other"),
                                              QStringLiteral("load b.m3u"), {}}})));
    Port = vctest::freePort();
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"),
                                  "object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = " + QByteArray::number(Port) +
                                      "\r\n  RemotePassword = '" + QByteArray(Password) +
                                      "'\r\n  RemoteLocalhostOnly = True\r\nend\r\n"));

    const QString outside = Home.filePath(QStringLiteral("outside"));
    const auto played = [&](const QString &AFile) { return PlaylistFiles() == QStringList{AFile}; };
    const auto fileReads = [](const QString &AFile) {
        QByteArray out;
        return QFileInfo(AFile).size() > 0 &&
               vctest::runProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", AFile}, &out,
                                  30000) == 0;
    };
    int logMark = 0;
    const auto logged = [&](const QString &AText) { return [&, AText] { return LogCount(AText) > logMark; }; };
    const QString libraryDone = QStringLiteral("makelibrary \"Cmdlib\" complete.");
    const QString adsLogFile = D + QStringLiteral("Log/ads_export.log");
    const auto adsLog = [&] { return QFileInfo(adsLogFile).exists() ? vctest::readFile(adsLogFile) : QByteArray(); };
    const std::vector<TRow> rows = {
        // playback
        {"play 2", "OK", [&] { return State() == QLatin1String("play") && Position() == 2; },
         [&] { Cmd(QStringLiteral("load a.m3u")); }},
        {"pause", "OK", [&] { return State() == QLatin1String("pause"); }, [&] { Playing(); }},
        {"next 0", "OK", [&] { return Position() == 2 && LogCount(QStringLiteral("Next track")) > logMark; }, [&] { Playing(); },
         true, "Next track"},
        {"prev 0", "OK", [&] { return Position() == 1 && LogCount(QStringLiteral("Prev track")) > logMark; },
         [&] {
             Playing();
             Cmd(QStringLiteral("next 0"));
             vctest::waitUntil([&] { return Position() == 2; }, 10000);
         },
         true, "Prev track"},
        // As an event "stop" is a stop item put into the playlist, not a command (it waits
        // for the item before it).
        {"stop", "OK", [&] { return State() != QLatin1String("play"); }, [&] { Playing(); }, false},
        {"fadeout 0", "OK", [&] { return State() != QLatin1String("play"); }, [&] { Playing(); }},
        {"set shuffle", "OK", [&] { return Info("Options", "shuffle") == QLatin1String("1"); },
         [&] { Cmd(QStringLiteral("clr shuffle")); }},
        {"set repeat_list", "OK", [&] { return Info("Options", "repeat_list") == QLatin1String("1") && Info("Options", "shuffle") == QLatin1String("0"); },
         [&] { Cmd(QStringLiteral("set shuffle")); }},
        {"set foo", "E011: Invalid command syntax.", logged(QStringLiteral("Invalid command syntax."))},
        {"setvol 50", "OK", [&] { return Info("Playback", "volume") == QLatin1String("50"); }, [&] { Cmd(QStringLiteral("setvol 100")); }},
        // the playlist
        {"clearplaylist", "OK", [&] { return PlaylistFiles().isEmpty(); }, [&] { Cmd(QStringLiteral("load a.m3u")); }},
        {"load b.m3u", "OK", [&] { return played(Songs[2]); }, [&] { Cmd(QStringLiteral("load a.m3u")); }},
        {"load nosuch.m3u", "E011: Unable to load playlist", logged(QStringLiteral("Unable to load playlist"))},
        {"load " + outside + "/x.m3u", "E011: load: access denied", logged(QStringLiteral("load: access denied"))},
        {"load notes.txt", "E011: load: not a playlist", logged(QStringLiteral("load: not a playlist"))},
        {"resetplayedstate", "OK", [] { return true; }},
        {"playlist Nosuch", "E011: playlist: no playlist tab named Nosuch", logged(QStringLiteral("no playlist tab named Nosuch"))},
        // the scheduler and its events
        {"scheduler off", "OK", [&] { return Info("Features", "scheduler") == QLatin1String("0"); }, {}, false},
        {"scheduler on", "OK", [&] { return Info("Features", "scheduler") == QLatin1String("1"); }, {}, false},
        // the stream archive and the written files
        {"streamarchive " + D + "Rec/show.mp3", "OK", [&] { return QFileInfo(D + QStringLiteral("Rec/show.mp3")).size() > 0; },
         [&] { QDir().mkpath(D + QStringLiteral("Rec")); }, false},
        {"streamarchive " + outside + "/x.mp3", "E011: streamarchive: access denied", logged(QStringLiteral("streamarchive: access denied"))},
        {"createbackup " + D + "Backup/station.zip", "OK", [&] { return QFileInfo(D + QStringLiteral("Backup/station.zip")).size() > 0; },
         [&] {
             QDir().mkpath(D + QStringLiteral("Backup"));
             QFile::remove(D + QStringLiteral("Backup/station.zip"));
         }},
        {"createbackup " + outside + "/x.zip", "E011: createbackup: access denied", logged(QStringLiteral("createbackup: access denied"))},
        {"renderplaylist wav|||", "E011: renderplaylist: invalid parameter list", logged(QStringLiteral("renderplaylist: invalid parameter list"))},
        {"run /usr/bin/touch " + D + "ran.txt", "OK", [&] { return QFile::exists(D + QStringLiteral("ran.txt")); },
         [&] { QFile::remove(D + QStringLiteral("ran.txt")); }},
        {"makelibrary Cmdlib|" + Music, "OK", logged(libraryDone), {}, true, libraryDone},
        {"makelibrary Empty", "E011: [W1] makelibrary command: no source specified",
         logged(QStringLiteral("[W1] makelibrary command: no source specified"))},
        // overlays
        {"stopoverlays", "OK", [&] { return !Ask(QStringLiteral("action=playbackinfo")).Body.contains("<Overlay "); },
         [&] {
             ScheduleIn(QStringLiteral("OVERLAYEVENTAAAAAAAA"), 1);
             vctest::waitUntil([&] { return Ask(QStringLiteral("action=playbackinfo")).Body.contains("<Overlay "); }, 15000);
         }},
        // the stream outputs' source and the tone detector's input
        {"setencodersource 4", "E011: setencodersource: invalid parameter", logged(QStringLiteral("setencodersource: invalid parameter"))},
        {"setdtmfsource /etc/passwd", "E011: setdtmfsource:", logged(QStringLiteral("setdtmfsource:"))},
        {"relaystart file:///etc/passwd", "E011: relaystart:", logged(QStringLiteral("relaystart:"))},
        // services that refuse what they cannot do
        {"generate ../x", "E011: generate: invalid preset name", logged(QStringLiteral("generate: invalid preset name"))},
        {"eqpreset Nosuch", "E011: Equalizer preset \"Nosuch\" not found.", logged(QStringLiteral("Equalizer preset \"Nosuch\" not found."))},
        {"dsp x", "E011: \"dsp\" command", logged(QStringLiteral("\"dsp\" command"))},
        {"send com9 Hello", "E011: send command error", logged(QStringLiteral("send command error"))},
        {"profile ../x", "E011: Profile refused", logged(QStringLiteral("Profile refused"))},
        {"series next x", "E011: series: invalid command syntax", logged(QStringLiteral("series: invalid command syntax"))},
        {"autointro x", "E011: autintro: invalid command cyntax", logged(QStringLiteral("autintro: invalid command cyntax"))},
        // the cast title, the song requests and the stream outputs
        // Set while the start's own title may still be on its way out (it goes when the next
        // item is known): the title set by hand is the newer one and stays.
        {"setcasttitle Live From Studio B", "OK",
         [&] { return NextFile() == Songs[1] && CastTitle() == QLatin1String("Live From Studio B"); },
         [&] {
             Playing();
             Cmd(QStringLiteral("setcasttitle Other"));
         }},
        {"songrequestclear", "OK", [&] { return Tracks(Ask(QStringLiteral("action=songrequestlist")).Body).empty(); },
         [&] {
             Ask(QStringLiteral("action=songrequest&filename=") + Enc(Songs[0]) + QStringLiteral("&message=hello"));
             vctest::waitUntil([&] { return !Tracks(Ask(QStringLiteral("action=songrequestlist")).Body).empty(); }, 5000);
         }},
        {"disconnect", "OK", logged(QStringLiteral("Broadcasting turned off")), {}, true, "Broadcasting turned off"},
        // a station without stream outputs has none to connect
        {"connect", "E011: connect: no such stream output", logged(QStringLiteral("connect: no such stream output"))},
        // relaying a stream; the relay's state is the status's
        {"relaystart " + stream, "OK", [&] { return Info("Relay", "On") == QLatin1String("1"); },
         [&] {
             Cmd(QStringLiteral("relaystop"));
             vctest::waitUntil([&] { return Info("Relay", "On") == QLatin1String("0"); }, 15000);
         }},
        {"relaystop", "OK", [&] { return Info("Relay", "On") == QLatin1String("0"); },
         [&] {
             Cmd(QStringLiteral("relaystart ") + stream);
             vctest::waitUntil([&] { return Info("Relay", "On") == QLatin1String("1"); }, 15000);
         }},
        // the recorder the settings switch
        {"streamarchive on", "OK", [&] { return Ask(QStringLiteral("action=streamarchivestatus")).Body == "1"; },
         [&] { Cmd(QStringLiteral("streamarchive off")); }},
        {"streamarchive off", "OK", [&] { return Ask(QStringLiteral("action=streamarchivestatus")).Body == "0"; },
         [&] { Cmd(QStringLiteral("streamarchive on")); }},
        // rendering the playing list into a file a decoder reads
        {"renderplaylist flac|22050|2|0|" + D + "Render/out.flac", "OK", [&] { return fileReads(D + QStringLiteral("Render/out.flac")); },
         [&] {
             QDir().mkpath(D + QStringLiteral("Render"));
             Cmd(QStringLiteral("load a.m3u"));
         },
         false},
        // a file fetched over HTTP into the data folder, whole
        {"download " + QStringLiteral("http://127.0.0.1:%1/song1.wav ").arg(streamPort) + D + "Down/s1.wav", "OK",
         [&] { return QFileInfo(D + QStringLiteral("Down/s1.wav")).size() == QFileInfo(Songs[0]).size(); },
         [&] {
             QDir().mkpath(D + QStringLiteral("Down"));
             QFile::remove(D + QStringLiteral("Down/s1.wav"));
         }},
        {"download gopher://127.0.0.1/x " + D + "Down/x.wav", "E011: Download file error: unsupported address",
         logged(QStringLiteral("Download file error: unsupported address"))},
        // the advertisement scheduler beside the player, read from its export log: with no
        // remote address set its remote export fails; a local one hands its events over
        {"adsremote", "OK", [&] { return adsLog().contains("Remote export error"); }, [&] { QFile::remove(adsLogFile); }},
        {"adsupdate Spring", "OK",
         [&] {
             const QByteArray l = adsLog();
             return l.contains("Export end") && !l.contains("not handed over");
         },
         [&] { QFile::remove(adsLogFile); }},
        {"setvol 30 500", "OK", [&] { return Info("Playback", "volume") == QLatin1String("30"); },
         [&] { Cmd(QStringLiteral("setvol 100")); }},
        {"load text Notes;On air at six", "E011: Specified notepad tab does not exist.",
         logged(QStringLiteral("Specified notepad tab does not exist."))},
        // events by name and group
        {"disableevent Loader", "OK", [&] { return !EventEnabled(QStringLiteral("LOADEREVENTAAAAAAAAA")); },
         [&] { Cmd(QStringLiteral("enableevent Loader")); }},
        {"enableevent Loader", "OK", [&] { return EventEnabled(QStringLiteral("LOADEREVENTAAAAAAAAA")); },
         [&] { Cmd(QStringLiteral("disableevent Loader")); }},
        {"disablegroup News", "OK", [&] { return !EventEnabled(QStringLiteral("NEWSEVENTAAAAAAAAAAA")); },
         [&] { Cmd(QStringLiteral("enablegroup News")); }},
        {"enablegroup News", "OK", [&] { return EventEnabled(QStringLiteral("NEWSEVENTAAAAAAAAAAA")); },
         [&] { Cmd(QStringLiteral("disablegroup News")); }},
        {"runevent Loader", "OK", [&] { return played(Songs[2]); }, [&] { Cmd(QStringLiteral("load a.m3u")); }},
        // commands that yield a track have no one to hand it to over the API
        {"getfile " + Music, "E002: Invalid command", {}, {}, false},
        {"getrandomplaylist " + D + "Playlist", "E002: Invalid command", {}, {}, false},
        {"playrequestedsong", "E002: Invalid command", {}, {}, false},
        {"no such command", "E002: Invalid command", {}, {}, false},
        // last: it replaces the profile's events
        {"load Other.sdl", "OK", [&] { return Events().count(QStringLiteral("OTHERLISTEVENTAAAAAA")) == 1; }, {}, false},
    };

    // Settings the commands change, checked in what the player saves at its end.
    const QStringList saved = {"setencodersource 2", "setdtmfsource 3", "set http_request", "silencedetector timeout 25",
                               "silencedetector on", "set timestretch", "clr autointro"};
    // Commands of the executor no row runs here, and why.
    const std::map<QString, QString> notRun = {
        {"poweroff", "it would power the test machine off"},
        {"reboot", "it would restart the test machine"},
        {"weather", "it asks an outside weather service"},
        {"enablevo", "voice inserts need a library track that has one; the executor's unit test checks the switch"},
        {"disablevo", "voice inserts need a library track that has one; the executor's unit test checks the switch"},
    };
    // Every command of the executor's table is run by a row, or said why not.
    for (const vc::TExecCommand &c : vc::ExecCommands()) {
        const QString word = c.Name.toString();
        const auto runs = [&](const QString &ACmd) {
            return GetCommandKind(ACmd) == c.Code && ACmd.toLower().startsWith(word);
        };
        const bool inRows = std::any_of(rows.begin(), rows.end(), [&](const TRow &r) { return runs(r.Cmd); }) ||
                            std::any_of(saved.begin(), saved.end(), runs);
        if (notRun.count(word)) {
            EXPECT_FALSE(inRows) << word.toStdString() << " is run but listed as not run";
        } else {
            EXPECT_TRUE(inRows) << "no row runs \"" << word.toStdString() << "\"";
        }
    }
    for (const auto &[word, why] : notRun)
        EXPECT_TRUE(std::any_of(vc::ExecCommands().begin(), vc::ExecCommands().end(),
                                [&](const vc::TExecCommand &c) { return c.Name == word; }))
            << word.toStdString() << " is no command of the executor";

    QList<TEvent> events{{QStringLiteral("OVERLAYEVENTAAAAAAAA"), QStringLiteral("Overlay"), LongSong, {}, true},
                         {QStringLiteral("LOADEREVENTAAAAAAAAA"), QStringLiteral("Loader"), QStringLiteral("load b.m3u"), {}},
                         {QStringLiteral("NEWSEVENTAAAAAAAAAAA"), QStringLiteral("News"), QStringLiteral("stop"), QStringLiteral("News")}};
    for (size_t i = 0; i < rows.size(); ++i)
        events.append({QStringLiteral("CMDROW%1AAAAAAAAAAAA").arg(i, 2, 10, QLatin1Char('0')).left(20),
                       QStringLiteral("Row %1").arg(i), rows[i].Cmd, {}});
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("Presets/Schedule/Default.sdl"), EventFile(events)));

    Player = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    TReply r;
    ASSERT_TRUE(vctest::waitUntil([&] { return (r = Ask(QStringLiteral("action=status"))).Status == 200; }, 30000)) << r.Status;
    ASSERT_EQ(Ask(QStringLiteral("action=schedule&type=state&set=on")).Body, QByteArray("on"));
    ASSERT_EQ(Events().size(), size_t(events.size())) << "the event file was not read";

    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow &row = rows[i];
        SCOPED_TRACE(row.Cmd.toStdString());
        const bool refused = !row.Answer.startsWith(QLatin1String("OK"));
        const QString counted = refused ? row.Answer.mid(6) : row.Counted;
        // Through the remote API.
        if (row.Before)
            row.Before();
        logMark = counted.isEmpty() ? 0 : LogCount(counted);
        r = Cmd(row.Cmd);
        EXPECT_TRUE(r.Body.startsWith(row.Answer.toUtf8())) << "answer: " << r.Status << " " << r.Body.constData();
        EXPECT_EQ(r.Status, refused ? (row.Answer.startsWith(QLatin1String("E002")) ? 400 : 500) : 200);
        if (row.Effect) {
            EXPECT_TRUE(vctest::waitUntil(row.Effect, 20000)) << "no effect through the remote API" << Context();
        }
        if (!row.AsEvent)
            continue;
        // As a scheduled event, at a fixed time a moment from now.
        if (row.Before)
            row.Before();
        logMark = counted.isEmpty() ? 0 : LogCount(counted);
        ASSERT_TRUE(ScheduleIn(events[int(i) + 3].Id, 2));
        if (row.Effect) {
            EXPECT_TRUE(vctest::waitUntil(row.Effect, 25000)) << "no effect as a scheduled event" << Context();
        }
    }

    // Settings the commands changed are what the player saves at its end.
    for (const QString &c : saved)
        EXPECT_EQ(Cmd(c).Body, QByteArray("OK")) << c.toStdString();
    ASSERT_TRUE(StopWithTerm(Player));
    const QString ini = QString::fromUtf8(vctest::readFile(D + QStringLiteral("player.ini")));
    EXPECT_TRUE(ini.contains(QLatin1String("BroadcastSource = 2"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QLatin1String("DTMFSource = 3"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QLatin1String("bHTTPOn = True"))) << ini.toStdString();
    const QString profile = QString::fromUtf8(vctest::readFile(D + QStringLiteral("Profile/Default.prf")));
    for (const char *line : {"QInterval = 25", "QOn = True", "TimeStretch = True", "AutoJinglesEnabled = False"})
        EXPECT_TRUE(profile.contains(QLatin1String(line))) << line << "\n" << profile.left(3000).toStdString();
    // The backup is a zip archive of the data folder, as an archive reader sees it.
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(QStringLiteral("python3"),
                                 {"-c", "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert 'player.ini' in [n.split('/')[-1] for n in z.namelist()]",
                                  D + QStringLiteral("Backup/station.zip")},
                                 &out, 30000),
              0)
        << out.constData();
    EXPECT_TRUE(fileReads(D + QStringLiteral("Rec/show.mp3")));
}

// A library job running when the player is told to end is stopped and joined before the
// audio engine goes: its end is logged before "Exit", the main log's last line, which the
// shutdown writes after the engine's Deinit.
TEST_F(PlayerCommands, ALibraryJobAtExitEndsBeforeTheAudioEngine)
{
    for (const char *p : {"ffmpeg", "curl"})
        if (!vctest::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " missing";
    Music = D + QStringLiteral("Music");
    ASSERT_TRUE(QDir().mkpath(Music));
    // Enough to measure for a long while: each file is decoded whole for its loudness.
    ASSERT_TRUE(MakeTone(Music + QStringLiteral("/t00.wav"), 240, 440));
    for (int i = 1; i < 40; ++i)
        ASSERT_TRUE(QFile::copy(Music + QStringLiteral("/t00.wav"), Music + QStringLiteral("/t%1.wav").arg(i, 2, 10, QLatin1Char('0'))));
    Port = vctest::freePort();
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"),
                                  "object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = " + QByteArray::number(Port) +
                                      "\r\n  RemotePassword = '" + QByteArray(Password) +
                                      "'\r\n  RemoteLocalhostOnly = True\r\nend\r\n"));
    Player = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return Ask(QStringLiteral("action=status")).Status == 200; }, 30000));
    ASSERT_EQ(Cmd(QStringLiteral("makelibrary <normalize:-16>Big|") + Music).Body, QByteArray("OK"));
    const QString done = QStringLiteral("makelibrary \"Big\" complete.");
    QThread::msleep(1500);
    ASSERT_FALSE(MainLog().contains(done)) << "the job ended before the player was told to end";
    ASSERT_TRUE(StopWithTerm(Player));
    const QString report = MainLog();
    const qsizetype end = report.indexOf(done);
    const qsizetype exit = report.lastIndexOf(QStringLiteral("Exit"));
    ASSERT_GE(end, 0) << "the job's end is not logged:\n" << report.right(2000).toStdString();
    ASSERT_GE(exit, 0) << report.right(2000).toStdString();
    EXPECT_LT(end, exit) << report.right(2000).toStdString();
}

} // namespace
