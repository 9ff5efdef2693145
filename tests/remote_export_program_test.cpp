// The real player with a large library in its track database: a remote client that reads
// the library's export slowly, across a track's end, never keeps the next track from
// starting on its mix point.
#include "tests/player_program_env.h"

#include <QDateTime>
#include <QUrl>


namespace {

using namespace programtest;

constexpr int cSongSeconds = 10;

class RemoteExport : public PlayerProgram
{
protected:
    int RemotePort = 0;
    QString Music;
    QStringList Songs;

    QByteArray Get(const QString &AQuery) const
    {
        QByteArray out;
        vctest::runProgram(QStringLiteral("curl"),
                           {"-s", "-m", "20", QStringLiteral("http://127.0.0.1:%1/?pass=pw&%2").arg(RemotePort).arg(AQuery)},
                           &out, 30000);
        return out;
    }
    // The start of ASong in the history; invalid while it has not started.
    QDateTime Started(const QString &ASong) const
    {
        for (const TAttrs &t : Tracks(Get(QStringLiteral("action=getlastplayed"))))
            if (t.count(QStringLiteral("FILENAME")) && t.at(QStringLiteral("FILENAME")) == ASong)
                return QDateTime::fromString(t.at(QStringLiteral("STARTTIME")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return {};
    }
    QString Db() const
    {
        for (const QString &f : {Home.filePath(QStringLiteral("data/vellacast/tracks.db")), D + QStringLiteral("tracks.db")})
            if (QFile::exists(f))
                return f;
        return {};
    }
    bool Sql(const QString &AScript) const
    {
        QByteArray out;
        const int rc = vctest::runProgram(QStringLiteral("sqlite3"), {Db(), AScript}, &out, 120000);
        EXPECT_EQ(rc, 0) << out.constData();
        return rc == 0;
    }
};

TEST_F(RemoteExport, SlowReaderAcrossATrackChangeDoesNotDelayTheNextTrack)
{
    for (const char *p : {"ffmpeg", "curl", "python3", "sqlite3"})
        if (!vctest::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " missing";
    Music = D + QStringLiteral("Music");
    ASSERT_TRUE(QDir().mkpath(Music));
    for (int i = 1; i <= 3; ++i) {
        const QString f = Music + QStringLiteral("/song%1.mp3").arg(i);
        QByteArray out;
        // A tone that fades out over its last three seconds, as songs end.
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      QStringLiteral("aevalsrc=0.7*sin(2*PI*%1*t):s=44100:d=%2").arg(300 + 100 * i).arg(cSongSeconds),
                                      "-af", QStringLiteral("afade=t=out:st=%1:d=3").arg(cSongSeconds - 3), "-ac", "2",
                                      "-c:a", "libmp3lame", "-b:a", "64k", f},
                                     &out, 120000),
                  0)
            << out.constData();
        Songs << f;
    }
    RemotePort = vctest::freePort();
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"),
                                  "object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = " +
                                      QByteArray::number(RemotePort) +
                                      "\r\n  RemotePassword = 'pw'\r\n  RemoteLocalhostOnly = True\r\nend\r\n"));
    // A first start makes the track database; then 100 000 tracks go into one library.
    QProcess *p = Start();
    ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(StopWithTerm(p));
    ASSERT_FALSE(Db().isEmpty());
    QString script = QStringLiteral("INSERT INTO libraries (name) VALUES ('big');"
                                    "CREATE TABLE library_1 (id INTEGER PRIMARY KEY, track_id INT UNIQUE, fn TEXT);");
    for (const QString &s : Songs)
        script += QStringLiteral("INSERT INTO tracks2 (fn, valid, playcount) VALUES ('%1', 1, 0);").arg(s);
    script += QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
        "INSERT INTO tracks2 (fn, valid, playcount) SELECT '/music/some artist/album/track ' || x || "
        "' with a name as long as they come.mp3', 1, 0 FROM c;"
        "INSERT INTO taginfo (track_id, title, artist, album) SELECT track_id, 'Title ' || track_id, "
        "'Artist ' || track_id, 'Album ' || track_id FROM tracks2 WHERE fn LIKE '/music/%';"
        "INSERT INTO library_1 (track_id, fn) SELECT track_id, fn FROM tracks2 WHERE fn LIKE '/music/%';");
    ASSERT_TRUE(Sql(script));
    QByteArray m3u = "#EXTM3U\r\n";
    for (const QString &s : Songs)
        m3u += QFile::encodeName(s) + "\r\n";
    ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Playlist")));
    const QString list = D + QStringLiteral("Playlist/songs.m3u");
    ASSERT_TRUE(vctest::writeFile(list, m3u));

    p = Start();
    ASSERT_TRUE(WaitAllDone(2)) << StartupLog().join(u'\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return Get(QStringLiteral("action=status")).contains("<Status>"); }, 30000));
    Get(QStringLiteral("cmd=load%20") + QString::fromLatin1(QUrl::toPercentEncoding(list)));
    ASSERT_TRUE(vctest::waitUntil([&] { return Tracks(Get(QStringLiteral("action=getplaylist"))).size() == 3; }, 20000));
    Get(QStringLiteral("cmd=play"));
    ASSERT_TRUE(vctest::waitUntil([&] { return Started(Songs[0]).isValid(); }, 20000)) << "not playing";
    const QDateTime first = Started(Songs[0]);

    // 256 KiB every 0.6 s, as a slow station tool reads: the whole export takes minutes.
    static const char *reader = R"PY(
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 262144)
s.sendall(b"GET /?pass=pw&action=library&filename=big HTTP/1.1\r\nHost: x\r\n\r\n")
while True:
    d = s.recv(262144)
    if not d:
        break
    time.sleep(0.6)
)PY";
    QProcess slow;
    slow.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(reader), QString::number(RemotePort)});
    ASSERT_TRUE(slow.waitForStarted());

    QDateTime second;
    EXPECT_TRUE(vctest::waitUntil([&] { return (second = Started(Songs[1])).isValid(); }, 90000))
        << "the second song never started";
    // The reader was still at it when the second song started.
    EXPECT_EQ(slow.state(), QProcess::Running);
    // Mixed on its mix point, in the first song's last seconds; a held database would have
    // kept it back until the reader was through.
    EXPECT_LE(first.secsTo(second), cSongSeconds + 3) << first.toString().toStdString() << " / "
                                                      << second.toString().toStdString();
    slow.kill();
    slow.waitForFinished(5000);
    ASSERT_TRUE(StopWithTerm(p));
}

} // namespace
