// A station's first hour on the real program: the player under its guard, offscreen, on the
// no-sound device, with a generated library in the track database, a private Icecast server,
// the remote-control API, the now-playing file and the profile's scheduled events. Every
// step is checked on what the program itself puts out: files, HTTP answers, the stream's
// title on the server, the logs.
#include "tests/player_program_env.h"
#include "testsupport/icecast.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <unistd.h>

#include <map>

namespace {

using namespace programtest;

const char RemotePassword[] = "hourpw";

QString Field(const std::vector<TAttrs> &ATracks, const char *AName, const char *ASep = " | ")
{
    QStringList l;
    for (const TAttrs &t : ATracks) {
        const auto it = t.find(QLatin1String(AName));
        l << (it == t.end() ? QString() : it->second);
    }
    return l.join(QLatin1String(ASep));
}

double DurationSeconds(const QString &AText)
{
    // "m:ss" or "h:mm:ss", optionally with a fraction.
    double s = 0;
    for (const QString &p : AText.split(u':'))
        s = s * 60 + p.toDouble();
    return s;
}

class FirstHour : public PlayerProgram
{
protected:
    QString Music;      // the library folder
    QStringList Songs;  // the dozen library files, in order
    QString Jingle;
    int RemotePort = 0;
    vctest::IcecastServer Ice;

    void SetUp() override
    {
        PlayerProgram::SetUp();
        // The station keeps its music in the data folder: the player's file-access check
        // lets remote requests name files there.
        Music = D + QStringLiteral("Music");
        ASSERT_TRUE(QDir().mkpath(Music));
    }

    static QString Title(int I) { return QStringLiteral("Hour Song %1").arg(I); }
    static QString Artist(int I) { return QStringLiteral("Artist %1").arg(QChar(u'A' + I - 1)); }

    bool MakeTrack(const QString &AFile, const QString &ATitle, const QString &AArtist, int ASeconds, int AFreq)
    {
        QByteArray out;
        const int rc = vctest::runProgram(
            QStringLiteral("ffmpeg"),
            // A loud tone that fades out over its last three seconds, as songs end: the mix
            // point detection finds the fade.
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("aevalsrc=0.7*sin(2*PI*%1*t):s=44100:d=%2").arg(AFreq).arg(ASeconds), "-af",
             QStringLiteral("afade=t=out:st=%1:d=3").arg(ASeconds - 3), "-ac", "2", "-ar", "44100", "-metadata", "title=" + ATitle, "-metadata", "artist=" + AArtist, "-c:a", "libmp3lame",
             "-b:a", "64k", AFile},
            &out, 120000);
        EXPECT_EQ(rc, 0) << out.constData();
        return rc == 0;
    }

    void MakeLibrary()
    {
        for (int i = 1; i <= 12; ++i) {
            const QString f = Music + QStringLiteral("/song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(MakeTrack(f, Title(i), Artist(i), 5 + i, 200 + 40 * i));
            Songs << f;
        }
        Jingle = Music + QStringLiteral("/jingle.mp3");
        ASSERT_TRUE(MakeTrack(Jingle, QStringLiteral("Station Jingle"), QStringLiteral("Vellacast FM"), 4, 1200));
    }

    QString WriteM3U(const QString &AName, const QList<int> &AItems)
    {
        QByteArray b = "#EXTM3U\r\n";
        for (int i : AItems)
            b += QFile::encodeName(Songs[i - 1]) + "\r\n";
        // The station's playlists lie in the data folder, where loads by command may read.
        EXPECT_TRUE(QDir().mkpath(D + QStringLiteral("Playlist")));
        const QString f = D + QStringLiteral("Playlist/") + AName;
        EXPECT_TRUE(vctest::writeFile(f, b));
        return f;
    }

    QString NowPlayingFile() const { return Home.filePath(QStringLiteral("nowplaying.xml")); }

    void WritePlayerIni()
    {
        RemotePort = vctest::freePort();
        const QByteArray b =
            "object TPlayerIni\r\n"
            "  RemoteEnable = True\r\n"
            "  RemotePort = " + QByteArray::number(RemotePort) + "\r\n"
            "  RemotePassword = '" + QByteArray(RemotePassword) + "'\r\n"
            "  RemoteLocalhostOnly = True\r\n"
            "  bEnableExport = True\r\n"
            "  ExportFormat = 0\r\n"
            "  XMLExportFileName = '" + QFile::encodeName(NowPlayingFile()) + "'\r\n"
            "  bEnableBroadcast = True\r\n"
            "  KeepBroadcastStateOnRestart = True\r\n"
            "  PlaybackDebugLog = True\r\n"
            "  BOutputs = <\r\n"
            "    item\r\n"
            "      bEnabled = True\r\n"
            "      sServer = '127.0.0.1:" + QByteArray::number(Ice.port()) + "/vc'\r\n"
            "      sPassword = 'srcpw'\r\n"
            "      iFormat = 0\r\n"
            "      iBitrate = 64\r\n"
            "    end>\r\n"
            "end\r\n";
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"), b));
    }

    // The profile's events: a load, a jingle and a speech entry, due far from now; the test
    // sets their times through the remote API once the player runs.
    void WriteSchedule(const QString &ALoadList)
    {
        const QString never = QDateTime::currentDateTime().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const struct
        {
            const char *Id;
            QString Name;
            QString File;
        } events[] = {
            {"HOURLOADEVENTAAAAAAA", QStringLiteral("Hour playlist"), QStringLiteral("load ") + ALoadList},
            {"HOURJINGLEEVENTAAAAA", QStringLiteral("Station jingle"), Jingle},
            {"HOURSPEECHEVENTAAAAA", QStringLiteral("Time check"), QStringLiteral("tts=This is Vellacast FM.")},
        };
        QByteArray b = "\xEF\xBB\xBF";
        int n = 0;
        for (const auto &e : events) {
            b += "[event" + QByteArray::number(n++) + "]\r\n";
            b += "EnabledEvent=True\r\nDateTime=" + never.toUtf8() + "\r\nFileName=" + e.File.toUtf8() +
                 "\r\nTaskName=" + e.Name.toUtf8() + "\r\nImmediately=False\r\nEnqueue=True\r\nDelPrev=False\r\nTimeType=0\r\n"
                 "UseDaysOfWeek=True\r\nDays=1111111\r\nID=" + QByteArray(e.Id) + "\r\n";
        }
        ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Presets/Schedule")));
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("Presets/Schedule/Default.sdl"), b));
    }

    TReply Ask(const QString &AQuery) const
    {
        return HttpGet(QStringLiteral("http://127.0.0.1:%1/?pass=%2&%3").arg(RemotePort).arg(QLatin1String(RemotePassword), AQuery));
    }

    static QString Enc(const QString &A) { return QString::fromLatin1(QUrl::toPercentEncoding(A)); }

    std::vector<TAttrs> Playlist() const { return Tracks(Ask(QStringLiteral("action=getplaylist")).Body); }
    std::vector<TAttrs> History() const { return Tracks(Ask(QStringLiteral("action=getlastplayed")).Body); }
    QString PlayingFile() const
    {
        const std::vector<TAttrs> t = Tracks(Ask(QStringLiteral("action=playbackinfo")).Body);
        return t.empty() ? QString() : t.front().count(QStringLiteral("FILENAME")) ? t.front().at(QStringLiteral("FILENAME")) : QString();
    }

    // Moves a profile event to a fixed time of day, ASeconds from now, through the remote API.
    bool ScheduleIn(const char *AId, int ASeconds)
    {
        const QString at = QDateTime::currentDateTime().addSecs(ASeconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const TReply r = Ask(QStringLiteral("action=schedule&type=update&id=%1&event=%2")
                                 .arg(QLatin1String(AId), Enc(QStringLiteral("<item Time=\"%1\" />").arg(at))));
        EXPECT_EQ(r.Body, QByteArray("OK")) << AId << ": " << r.Status << " " << r.Body.constData();
        return r.Body == "OK";
    }

    // The stream title the server shows for the player's mount.
    QString IceTitle() const
    {
        const TReply r = HttpGet(QString::fromLatin1(Ice.url("/status-json.xsl")));
        const QJsonValue src = QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("icestats")).toObject().value(QStringLiteral("source"));
        const QJsonArray all = src.isArray() ? src.toArray() : QJsonArray{src};
        for (const QJsonValue &s : all)
            if (s.toObject().value(QStringLiteral("listenurl")).toString().endsWith(QLatin1String("/vc")))
                return s.toObject().value(QStringLiteral("title")).toString(QStringLiteral("<mount without title>"));
        return {};
    }

    // Rows of the track database, read by Python's sqlite3: one line per row, fields by "|".
    QStringList Sql(const QString &AQuery) const
    {
        QByteArray out;
        const QString script = QStringLiteral(
            "import sqlite3,sys\n"
            "c=sqlite3.connect(sys.argv[1],timeout=30)\n"
            "for r in c.execute(sys.argv[2]).fetchall(): print('|'.join('' if v is None else str(v) for v in r))\n"
            "c.commit()\n");
        const int rc = vctest::runProgram(QStringLiteral("python3"), {"-c", script, TracksDb(), AQuery}, &out, 60000);
        EXPECT_EQ(rc, 0) << out.constData();
        return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    }

    QString TracksDb() const
    {
        for (const QString &f : {Home.filePath(QStringLiteral("data/vellacast/tracks.db")), D + QStringLiteral("tracks.db")})
            if (QFile::exists(f))
                return f;
        return {};
    }

    // Every log the player keeps (startup.log apart), for the checks and the failure texts.
    QString Logs() const
    {
        QString all;
        QDirIterator it(D + QStringLiteral("Log"), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(QLatin1String("startup.log")))
                continue;
            QString text = QString::fromUtf8(vctest::readFile(f));
            text.remove(QChar(0xFEFF));
            all += QStringLiteral("== ") + f.mid(D.size()) + u'\n' + text + u'\n';
        }
        // The main log's lines, then the program's own output.
        return all + QStringLiteral("== play report\n") + PlayReport() + QStringLiteral("== output\n") +
               QString::fromUtf8(vctest::readFile(Home.filePath(QStringLiteral("output.txt"))));
    }

    std::string Context() const
    {
        return ("\n-- playlist: " + Field(Playlist(), "FILENAME") + "\n-- history: " + Field(History(), "FILENAME") +
                "\n-- logs:\n" + Logs().right(5000)).toStdString();
    }

    QDateTime Modified(const QString &AFile) const { return QFileInfo(AFile).lastModified(); }
};

TEST_F(FirstHour, AStationsFirstHour)
{
    for (const char *p : {"ffmpeg", "lame", "curl", "python3", "espeak-ng"})
        if (!vctest::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " missing";
    if (!vctest::IcecastServer::available())
        GTEST_SKIP() << "icecast2 missing";
    MakeLibrary();
    std::string why;
    ASSERT_TRUE(Ice.start({}, &why)) << why;
    WriteSystemIni(true); // under the guard
    WritePlayerIni();

    // A first start makes the data folder and the track database; the library then holds the
    // dozen files as the library program stores them (one valid row each, never played).
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(StopWithTerm(p));
    ASSERT_FALSE(TracksDb().isEmpty()) << "no tracks.db";
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (const QString &s : Songs)
        Sql(QStringLiteral("INSERT INTO tracks2 (fn, valid, playcount, dateadded) VALUES ('%1', 1, 0, '%2')").arg(s, now));
    ASSERT_EQ(Sql(QStringLiteral("SELECT count(*) FROM tracks2 WHERE valid=1")), QStringList{"12"});
    const QString hourList = WriteM3U(QStringLiteral("hour.m3u"), {1, 2, 3, 4, 5, 6});
    const QString firstList = WriteM3U(QStringLiteral("first.m3u"), {7, 8});
    WriteSchedule(hourList);
    const QDateTime settingsWritten = QDateTime::currentDateTime();

    // ---- the hour starts ----
    p = Start();
    ASSERT_TRUE(WaitAllDone(2)) << StartupLog().join(u'\n').toStdString();
    const QList<qint64> guards = OwnProcesses(GuardPath());
    EXPECT_EQ(guards.size(), 1);

    // The remote status answers on the loopback port, and only with the password.
    TReply r;
    ASSERT_TRUE(vctest::waitUntil([&] { return (r = Ask(QStringLiteral("action=status"))).Status == 200; }, 30000))
        << r.Status << Context();
    EXPECT_TRUE(r.Body.contains("<Status>") && r.Body.contains("<Player version=")) << r.Body.constData();
    EXPECT_EQ(HttpGet(QStringLiteral("http://127.0.0.1:%1/?pass=wrong&action=status").arg(RemotePort)).Status, 401);

    // The stream output started at start-up: the server lists the mount, the API the encoder.
    EXPECT_TRUE(vctest::waitUntil([&] { return !IceTitle().isEmpty(); }, 30000)) << "mount /vc never listed" << Context();
    r = Ask(QStringLiteral("action=encoderstatus"));
    EXPECT_TRUE(r.Body.contains("<Encoder index=\"0\" status=\"active\"")) << r.Body.constData();

    // Tracks added as the library program hands them over: its temporary playlist, then
    // WM_APP+0x69 (source 1, the library) to the player's window. Titles and lengths come
    // from the track-information loader, before anything plays.
    const HWND w = WindowOf(p->processId());
    ASSERT_NE(w, 0u);
    {
        QByteArray m3u = "#EXTM3U\r\n";
        for (int i : {9, 10, 11, 12})
            m3u += QFile::encodeName(Songs[i - 1]) + "\r\n";
        ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Temp")));
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("Temp/TVTemp.m3u8"), m3u));
        AllowMessageBetweenPrograms(WM_APP + 0x69);
        LRESULT res = 0;
        EXPECT_NE(SendMessageTimeout(w, WM_APP + 0x69, 1, 0, SMTO_ABORTIFHUNG, 5000, &res), 0);
    }
    std::vector<TAttrs> pl;
    EXPECT_TRUE(vctest::waitUntil([&] { return Field(pl = Playlist(), "FILENAME").contains(QStringLiteral("song11.mp3")); }, 20000))
        << "hand-over not added" << Context();
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            pl = Playlist();
            int ok = 0;
            for (const TAttrs &t : pl)
                for (int i : {9, 10, 11})
                    if (t.count(QStringLiteral("TITLE")) && t.at(QStringLiteral("TITLE")) == Title(i) &&
                        std::abs(DurationSeconds(t.at(QStringLiteral("DURATION"))) - (5 + i)) < 1.5)
                        ++ok;
            return ok == 3;
        },
        20000))
        << "titles: " << Field(pl, "TITLE").toStdString() << "; lengths: " << Field(pl, "DURATION").toStdString() << Context();

    // `load` through the remote API replaces the playlist; titles and lengths follow.
    r = Ask(QStringLiteral("cmd=") + Enc(QStringLiteral("load ") + firstList));
    EXPECT_EQ(r.Status, 200) << r.Body.constData();
    EXPECT_TRUE(vctest::waitUntil([&] { return Field(pl = Playlist(), "FILENAME") == Songs[6] + " | " + Songs[7]; }, 15000))
        << "remote load: " << Field(pl, "FILENAME").toStdString() << " / " << r.Body.constData() << Context();
    EXPECT_TRUE(vctest::waitUntil([&] { return Field(pl = Playlist(), "TITLE") == Title(7) + " | " + Title(8); }, 15000))
        << Field(pl, "TITLE").toStdString();

    // `load` as the profile's scheduled event, at a fixed time a few seconds from now.
    r = Ask(QStringLiteral("action=schedule&type=state&set=on"));
    EXPECT_EQ(r.Status, 200) << r.Body.constData();
    ScheduleIn("HOURLOADEVENTAAAAAAA", 4);
    EXPECT_TRUE(vctest::waitUntil(
        [&] { return Field(pl = Playlist(), "FILENAME") == QStringList(Songs.mid(0, 6)).join(QLatin1String(" | ")); }, 20000))
        << "scheduled load: " << Field(pl, "FILENAME").toStdString() << Context();

    // Three items with crossfades, the jingle at a fixed time, then the speech event. The
    // items are the playlist's first three (the hour's list once `load` has run).
    QList<int> played;
    for (const TAttrs &t : Playlist())
        if (t.count(QStringLiteral("FILENAME")) && played.size() < 3)
            played << int(Songs.indexOf(t.at(QStringLiteral("FILENAME")))) + 1;
    ASSERT_EQ(played.size(), 3) << Context();
    ASSERT_FALSE(played.contains(0)) << Context();
    const auto song = [&](int AIdx) { return Songs[played[AIdx] - 1]; };
    QStringList iceTitles;
    QStringList nowPlaying;
    const auto watch = [&] {
        const QString t = IceTitle();
        if (!t.isEmpty() && !iceTitles.contains(t))
            iceTitles << t;
        const QString np = QString::fromUtf8(vctest::readFile(NowPlayingFile()));
        if (!np.isEmpty() && !nowPlaying.contains(np))
            nowPlaying << np;
    };
    r = Ask(QStringLiteral("cmd=play"));
    EXPECT_EQ(r.Status, 200) << r.Body.constData();
    EXPECT_TRUE(vctest::waitUntil([&] { watch();
            return PlayingFile() == song(0); }, 20000)) << "not playing" << Context();
    ScheduleIn("HOURJINGLEEVENTAAAAA", 3);
    ScheduleIn("HOURSPEECHEVENTAAAAA", 9);
    std::vector<TAttrs> hist;
    const bool heard = vctest::waitUntil(
        [&] {
            watch();
            hist = History();
            const QString files = Field(hist, "FILENAME");
            return files.contains(song(2)) && files.contains(Jingle) && files.contains(QStringLiteral("tts="));
        },
        90000);
    EXPECT_TRUE(heard) << "history: " << Field(hist, "FILENAME").toStdString() << Context();

    // The day's play report names every item as it started, read as the report program
    // reads it (UTF-16 with its mark, ";" and quotes); a run across midnight has two files.
    const QString reportScript = QStringLiteral(
        "import csv,glob,os,sys\n"
        "for fn in sorted(glob.glob(os.path.join(sys.argv[1],'*.csv'))):\n"
        "  with open(fn,'rb') as f: raw=f.read()\n"
        "  assert raw[:2]==b'\\xff\\xfe', fn\n"
        "  for r in csv.reader(raw[2:].decode('utf-16-le').splitlines(),delimiter=';',quotechar='\"'):\n"
        "    print('|'.join(r[:4]))\n");
    QStringList report;
    const auto reportHas = [&](const QString &AFile) {
        for (const QString &l : report)
            if (l.section(u'|', 3, 3) == AFile)
                return true;
        return false;
    };
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            QByteArray out;
            if (vctest::runProgram(QStringLiteral("python3"), {"-c", reportScript, D + QStringLiteral("Report")}, &out,
                                   60000) != 0)
                return false;
            report = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
            return reportHas(song(0)) && reportHas(song(1)) && reportHas(song(2)) && reportHas(Jingle) &&
                   !report.filter(QStringLiteral("TextToSpeech: ")).isEmpty();
        },
        20000))
        << "play report:\n" << report.join(u'\n').toStdString();
    EXPECT_FALSE(report.filter(QStringLiteral("|system|Started|")).isEmpty()) << report.join(u'\n').toStdString();

    // The history is newest first; the played items' starts lie closer than their lengths: each
    // was mixed into the one before.
    std::vector<TAttrs> chrono(hist.rbegin(), hist.rend());
    QStringList order;
    for (const TAttrs &t : chrono)
        order << QFileInfo(t.at(QStringLiteral("FILENAME"))).fileName();
    const qsizetype first = order.indexOf(QFileInfo(song(0)).fileName());
    EXPECT_EQ(order.mid(first, 1) + order.mid(first + 1).filter(QStringLiteral("song")).mid(0, 2),
              QStringList({QFileInfo(song(0)).fileName(), QFileInfo(song(1)).fileName(), QFileInfo(song(2)).fileName()}))
        << order.join(u' ').toStdString();
    EXPECT_GT(order.indexOf(QStringLiteral("jingle.mp3")), first) << order.join(u' ').toStdString();
    int mixed = 0;
    for (size_t i = 1; i < chrono.size(); ++i) {
        const QDateTime a = QDateTime::fromString(chrono[i - 1].at(QStringLiteral("STARTTIME")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QDateTime b = QDateTime::fromString(chrono[i].at(QStringLiteral("STARTTIME")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const double len = DurationSeconds(chrono[i - 1].at(QStringLiteral("DURATION")));
        if (a.isValid() && b.isValid() && len > 0 && a.secsTo(b) <= len - 2)
            ++mixed;
    }
    EXPECT_GE(mixed, 2) << "starts: " << Field(chrono, "STARTTIME").toStdString() << "; lengths: "
                        << Field(chrono, "DURATION").toStdString() << "\nmix lines of the playback's debug log:\n"
                        << Logs().split(u'\n').filter(QStringLiteral("Mix")).join(u'\n').right(3000).toStdString();

    // The stream's title followed the items, and the now-playing file named each as it played
    // (the last one's may follow its history line by a moment).
    vctest::waitUntil(
        [&] {
            watch();
            const QString last = Title(played[2]);
            return iceTitles.join(u'|').contains(last) && nowPlaying.join(u'|').contains(last);
        },
        20000);
    const QString seen = iceTitles.join(QLatin1String(" | "));
    for (int i : played)
        EXPECT_TRUE(seen.contains(Title(i))) << "stream titles: " << seen.toStdString();
    const QString np = nowPlaying.join(QLatin1String("\n"));
    for (int i : played)
        EXPECT_TRUE(np.contains(QStringLiteral("TITLE=\"%1\"").arg(Title(i)))) << "now playing: " << np.toStdString();
    EXPECT_TRUE(np.contains(QStringLiteral("TITLE=\"Station Jingle\""))) << np.toStdString();

    // The track database counts the plays of library tracks and keeps the last time.
    QStringList rows;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            rows = Sql(QStringLiteral("SELECT fn, playcount, lastplayed FROM tracks2 WHERE playcount > 0 ORDER BY fn"));
            return rows.size() >= 3;
        },
        30000))
        << rows.join(u'\n').toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList f = rows[i].split(u'|');
        EXPECT_EQ(f.value(1), QStringLiteral("1")) << rows[i].toStdString();
        EXPECT_FALSE(f.value(2).isEmpty()) << rows[i].toStdString();
    }
    EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM tracks2 WHERE playcount > 0 AND fn IN ('%1','%2','%3')")
                      .arg(song(0), song(1), song(2))),
              QStringList{"3"});

    // ---- a SIGKILL: the guard brings the player back and it resumes where it was ----
    // The station plays on: a playlist that has ended is started again.
    if (PlayingFile().isEmpty())
        Ask(QStringLiteral("cmd=play"));
    const QString resumeIni = D + QStringLiteral("Profile/resumeplayback.ini");
    QString beforeKill;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const QByteArray raw = vctest::readFile(resumeIni);
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
            const qsizetype at = text.indexOf(QLatin1String("LastFileName="));
            beforeKill = at < 0 ? QString() : text.mid(at + 13).section(u'\r', 0, 0).remove(QChar(0xFEFF));
            return beforeKill.startsWith(Music);
        },
        45000))
        << "resume point: " << beforeKill.toStdString();
    // With "Start playlist" on, the restart still resumes: item 1 from its start would be
    // the wrong item, and would overwrite the resume point.
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("autoexec.ini"), "startplaylist\r\n"));
    kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(15000));
    QList<qint64> players;
    ASSERT_TRUE(vctest::waitUntil([&] { return !(players = OwnProcesses(GPlayer)).isEmpty(); }, 60000)) << "no restart";
    EXPECT_EQ(ArgsOf(players.first()).mid(1), QStringList({QStringLiteral("+?wdog_resume"), QString::number(guards.value(0))}));
    ASSERT_TRUE(WaitAllDone(3, 90000)) << StartupLog().join(u'\n').toStdString();
    QString resumed;
    EXPECT_TRUE(vctest::waitUntil([&] { return !(resumed = PlayingFile()).isEmpty(); }, 30000)) << "not resumed" << Context();
    EXPECT_EQ(resumed, beforeKill);
    EXPECT_EQ(OwnProcesses(GuardPath()), guards); // the same guard keeps watching
    // The restart and the resume are in the log, and the start-up playlist gave way.
    const QStringList restartLog = StartupLog();
    EXPECT_TRUE(restartLog.contains(QStringLiteral("Restarted by the watchdog (process %1)").arg(guards.value(0))))
        << restartLog.join(u'\n').toStdString();
    EXPECT_TRUE(restartLog.contains(QStringLiteral("Start playlist skipped: the watchdog restarted the player, which resumes")));
    EXPECT_EQ(restartLog.filter(QRegularExpression(QStringLiteral("^Resume playback: item \\d+, ") +
                                                   QRegularExpression::escape(beforeKill) + QStringLiteral(" at \\d+:\\d\\d$")))
                  .size(),
              1)
        << restartLog.join(u'\n').toStdString();

    // ---- SIGTERM: everything saved, the guard gone with the player ----
    const qint64 last = players.first();
    const QStringList beforeTerm = Field(Playlist(), "FILENAME").split(QStringLiteral(" | "));
    kill(pid_t(last), SIGTERM);
    EXPECT_TRUE(vctest::waitUntil([&] { return OwnProcesses().isEmpty(); }, 40000)) << "still running" << Context();
    const QString ini = QString::fromUtf8(vctest::readFile(D + QStringLiteral("player.ini")));
    EXPECT_GT(Modified(D + QStringLiteral("player.ini")), settingsWritten);
    EXPECT_TRUE(ini.startsWith(QLatin1String("object TPlayerIni"))) << ini.left(200).toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("RemotePort = %1").arg(RemotePort)));
    EXPECT_FALSE(ini.contains(QLatin1String(RemotePassword))) << "password saved in the clear";
    EXPECT_TRUE(ini.contains(QLatin1String("bEnableBroadcast = True")));
    EXPECT_GT(Modified(D + QStringLiteral("Profile/Default.prf")), settingsWritten);
    EXPECT_GT(Modified(D + QStringLiteral("system.ini")), settingsWritten);
    const QString events = QString::fromUtf8(vctest::readFile(D + QStringLiteral("Presets/Schedule/Default.sdl")));
    for (const char *id : {"HOURLOADEVENTAAAAAAA", "HOURJINGLEEVENTAAAAA", "HOURSPEECHEVENTAAAAA"})
        EXPECT_TRUE(events.contains(QLatin1String(id))) << events.toStdString();
    // The playlist of the hour, saved beside the profile.
    const QString saved = QString::fromUtf8(vctest::readFile(D + QStringLiteral("Profile/Default_0.m3u")));
    EXPECT_GE(beforeTerm.size(), 3);
    for (const QString &f : beforeTerm)
        EXPECT_TRUE(saved.contains(f)) << "saved playlist: " << saved.toStdString();
    const QString logs = Logs();
    EXPECT_FALSE(logs.contains(QLatin1String("srcpw"))) << "a stream password in a log";
}

} // namespace
