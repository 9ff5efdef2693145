// The tag actions on MP3 and FLAC files made at test time, read back by mutagen.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace remotetest;

// Runs the tag and library-export actions against real files and a real track database, then
// checks the result with programs outside the player. The fixture gives each test a fresh folder
// with its own database and one allowed music folder, and starts the server last, once storage and
// the tag loader are ready. Tag tests make a file with ffmpeg, change it over HTTP and read it
// back through MutagenTags, which keeps the first value of each tag. Export tests fill a library
// and judge the document, the memory it took, or how the database behaved while a client was
// reading.
QJsonObject MutagenTags(const QString &AFile)
{
    static const char *script = R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1], easy=True)
print(json.dumps({k: v[0] for k, v in (f.tags or {}).items()}))
)PY";
    const QByteArray out = RunTool(Python(), {QStringLiteral("-c"), QString::fromLatin1(script), AFile});
    // Output that is not JSON, as after a failed script, parses to an empty object; its values
    // then read as empty strings and the callers' comparisons fail.
    return QJsonDocument::fromJson(out).object();
}

class RemoteTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDatabaseParams p;
        p.DBPath = Data.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Data.path() + QLatin1Char('/');
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        CreateTagLibLoader();
        Music = Data.filePath(QStringLiteral("music"));
        ASSERT_TRUE(QDir().mkpath(Music));
        // The function gets its own copy of the path, so it does not reach back into the fixture.
        const QString music = Music;
        vc::SetFileAccessFoldersFunction([music] { return QStringList{music}; });
        // No host is given: the tag and library actions asked for here are answered without one.
        Client.Start(nullptr);
    }
    void TearDown() override
    {
        // The server goes first, so no request can still be using the storage or the tag loader
        // when they are released.
        Client.Remote.Stop();
        vc::SetFileAccessFoldersFunction({});
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    // Makes one second of a sine tone with four known tags; the name's extension picks the format.
    // The tests rely on these values to see which fields a request left alone.
    QString Make(const QString &AName)
    {
        const QString f = Music + QLatin1Char('/') + AName;
        int exitCode = -1;
        RunTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-metadata"), QStringLiteral("artist=Ann"),
                 QStringLiteral("-metadata"), QStringLiteral("title=Old"), QStringLiteral("-metadata"), QStringLiteral("album=First"),
                 QStringLiteral("-metadata"), QStringLiteral("genre=Jazz"), f},
                &exitCode);
        EXPECT_EQ(exitCode, 0);
        return f;
    }
    TReply Ask(const QString &AQuery) const { return Client.Ask(AQuery); }
    // Encodes a value for the query, so that "&", "<" or quotes inside a path or an XML document
    // cannot end the parameter early.
    static QString Enc(const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); }

    QTemporaryDir Data;
    QString Music;
    TRemoteClient Client;
};

TEST_F(RemoteTags, WriteTagChangesOnlyGivenFields)
{
    for (const QString &name : {QStringLiteral("a.mp3"), QStringLiteral("b.flac")}) {
        SCOPED_TRACE(name.toStdString());
        const QString f = Make(name);
        // Both values go into one arg call on purpose. Encoded text is full of sequences such as
        // "%2F", and a second chained arg would take the "%2" in it for a place marker. Of the two
        // File elements the first one counts: the title read back is "New & better", not "Second".
        const TReply w = Ask(QStringLiteral("action=writetag&fn=%1&data=%2")
                                 .arg(Enc(f), Enc(QStringLiteral("<Tag><File Title=\"New &amp; better\" Level=\"1.5\" Intro=\"1200\" />"
                                                                 "<File Title=\"Second\" /></Tag>"))));
        EXPECT_EQ(w.Body, QByteArray("OK"));
        const QJsonObject tags = MutagenTags(f);
        EXPECT_EQ(tags.value(QStringLiteral("title")).toString(), QStringLiteral("New & better"));
        // Artist, album and genre were not in the document, so they must still be what Make wrote.
        EXPECT_EQ(tags.value(QStringLiteral("artist")).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(tags.value(QStringLiteral("album")).toString(), QStringLiteral("First"));
        EXPECT_EQ(tags.value(QStringLiteral("genre")).toString(), QStringLiteral("Jazz"));
        const TReply r = Ask(QStringLiteral("action=readtag&fn=%1").arg(Enc(f)));
        // The reply is XML again, so the "&" stored in the file comes back escaped.
        EXPECT_TRUE(r.Body.contains("Artist=\"Ann\" Title=\"New &amp; better\"")) << r.Body.constData();
        EXPECT_TRUE(r.Body.contains("Intro=\"1200\""));
        EXPECT_TRUE(r.Body.contains("Level=\"1.5\""));
        EXPECT_TRUE(r.Body.contains("Artwork_Base64=\"\""));
    }
}

TEST_F(RemoteTags, RefusedFilesAndBadDocumentsChangeNothing)
{
    const QString f = Make(QStringLiteral("c.mp3"));
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("s.mp3"));
    // A copy outside the allowed folder, and a symbolic link to it from inside. The link's own
    // path looks allowed; only its target is not.
    ASSERT_TRUE(QFile::copy(f, secret));
    ASSERT_TRUE(QFile::link(secret, Music + QStringLiteral("/link.mp3")));
    QFile in(secret);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Kept to prove afterwards, byte for byte, that no request touched the outside file.
    const QByteArray before = in.readAll();
    in.close();
    // Three ways out of the music folder: through the link, through "..", and by a plain outside
    // path. Reading and removing are refused just as writing is.
    for (const QString &fn : {Music + QStringLiteral("/link.mp3"), Music + QStringLiteral("/../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/s.mp3"), secret}) {
        for (const char *action : {"writetag", "readtag", "removeaddinfo"}) {
            const TReply r = Ask(QStringLiteral("action=%1&fn=%2&data=%3").arg(QLatin1String(action), Enc(fn), Enc(QStringLiteral("<File Title=\"X\" />"))));
            EXPECT_EQ(r.Status, 403) << action << " " << fn.toStdString();
        }
    }
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    // The XML is well-formed but has no File element: the answer is 400 and the title stays "Old".
    const TReply noFile = Ask(QStringLiteral("action=writetag&fn=%1&data=%2").arg(Enc(f), Enc(QStringLiteral("<Other />"))));
    EXPECT_EQ(noFile.Status, 400);
    EXPECT_EQ(MutagenTags(f).value(QStringLiteral("title")).toString(), QStringLiteral("Old"));
    // Here the type is matched by exact case: DELETE is no action at all, while delete gets as far
    // as looking for library x.
    EXPECT_EQ(Ask(QStringLiteral("action=library_edit&type=DELETE&library=x&fn=%1").arg(Enc(f))).Body, QByteArray("Invalid action"));
    EXPECT_EQ(Ask(QStringLiteral("action=library_edit&type=delete&library=x&fn=%1").arg(Enc(f))).Body,
              QByteArray("Library or track does not exist"));
    EXPECT_EQ(Ask(QStringLiteral("action=cleartagcache")).Body, QByteArray("OK"));
}

TEST_F(RemoteTags, LibraryExport)
{
    ASSERT_TRUE(dmSQLite);
    int32_t rock = -1, empty = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Rock"), rock));
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Empty"), empty));
    for (const QString &name : {QStringLiteral("r1.mp3"), QStringLiteral("r2.mp3")}) {
        const QString f = Make(name);
        TPlaylistEntry t;
        // The entry is read before it is saved, so that saving tags and info together carries the
        // title, artist and album from the file along with the new language.
        GetTrackInfo(f, t, rfAddInfo, nullptr);
        // The "&" shows that attribute values are escaped in the export.
        t.Language = QStringLiteral("R&B");
        SaveTrackInfo(f, t, sfTagsAndInfo);
        ASSERT_TRUE(dmSQLite->LibraryAddTrack(rock, dmSQLite->GetTrackId(f, true), f));
    }
    // The library was created as "Rock": its name is found in any case.
    TReply r = Ask(QStringLiteral("action=library&filename=rock"));
    EXPECT_EQ(r.Status, 200);
    // The document opens with the UTF-8 byte order mark, EF BB BF, and its lines end in CR LF.
    EXPECT_TRUE(r.Body.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TracksList>\r\n<Version version=\"1\"/>\r\n"))
        << r.Body.left(200).constData();
    EXPECT_EQ(r.Body.count("<Track title=\"Old\" artist=\"Ann\" album=\"First\" "), 2) << r.Body.constData();
    EXPECT_EQ(r.Body.count("Language=\"R&amp;B\""), 2);
    EXPECT_TRUE(r.Body.endsWith("/>\r\n</TracksList>\r\n"));
    r = Ask(QStringLiteral("action=library&filename=Empty"));
    // A library without tracks still gives a complete document, with no Track lines between the
    // version and the closing tag.
    EXPECT_EQ(r.Body, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TracksList>\r\n<Version version=\"1\"/>\r\n</TracksList>\r\n"));
    r = Ask(QStringLiteral("action=library&filename=None"));
    // An unknown library is answered with status 200 and a status text instead of a document.
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Body.contains("200 OK"));
}

// Python's arguments for a client that asks for library AName's export and reads it 64 KiB
// at a time, APause seconds after each piece; it prints "reading" once it has some, and
// writes the whole answer, headers first, to AOut when given.
QStringList SlowExportReader(int APort, const QString &AName, double APause, const QString &AOut = {})
{
    // After "-c" the script's arguments count from 1: port, library name, pause, output file. The
    // small receive buffer keeps the system from taking in much of the answer ahead of the reads.
    // "reading" is flushed at once because output to a pipe is otherwise held back. The loop ends
    // when the server closes the connection. The name goes into the request line as it is, so it
    // must need no encoding.
    static const char *reader = R"PY(
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
s.sendall(("GET /?pass=pw&action=library&filename=%s HTTP/1.1\r\nHost: x\r\n\r\n" % sys.argv[2]).encode())
data = b""
while True:
    d = s.recv(65536)
    if not d:
        break
    data += d
    if len(data) >= 65536:
        print("reading", flush=True)
    time.sleep(float(sys.argv[3]))
if len(sys.argv) > 4:
    open(sys.argv[4], "wb").write(data)
)PY";
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(reader), QString::number(APort), AName, QString::number(APause)};
    // Left out when empty: the script writes a file only if it finds a fourth argument.
    if (!AOut.isEmpty())
        args << AOut;
    return args;
}

// A library of ACount tracks, written by the sqlite3 program.
void FillLibrary(const QString &ADb, int32_t ALibrary, int ACount)
{
    int exitCode = -1;
    // One statement adds all rows, in place of ACount calls to LibraryAddTrack. The query counts x
    // from 1 to ACount, so 6000 tracks get the ids 1000001 to 1006000, each with a path of its
    // own.
    RunTool(QStringLiteral("sqlite3"),
            {ADb, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %2) "
                                 "INSERT INTO library_%1 (track_id, fn) SELECT 1000000 + x, '/music/some artist/track ' || x || "
                                 "' with a longer name to make the line longer than it would be.mp3' FROM c;")
                      .arg(ALibrary)
                      .arg(ACount)},
            &exitCode);
    // ASSERT needs a function that returns void, and it leaves only this helper, not the test that
    // called it.
    ASSERT_EQ(exitCode, 0);
}

TEST_F(RemoteTags, LargeLibraryExportsInBoundedMemory)
{
    int32_t big = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Big"), big));
    FillLibrary(Data.filePath(QStringLiteral("tracks.db")), big, 100000);
    // Taken after the library is filled, so that only growth during the export counts.
    const TPeakGrowth peak;
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("lib.xml"));
    // curl writes straight to a file. Through RunTool's output the whole document would land in
    // this process, which is the one being measured.
    RunTool(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), file,
                                     QStringLiteral("http://127.0.0.1:%1/?pass=pw&action=library&filename=Big").arg(Client.Ini.RemotePort)});
    // Read before the file is opened below, so that the test's own reading is not counted.
    const long grown = peak.KiB();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    qint64 lines = 0;
    // One line at a time; the count relies on each Track element starting its own line.
    while (!f.atEnd())
        lines += f.readLine().startsWith("<Track ") ? 1 : 0;
    EXPECT_EQ(lines, 100000);
    // More than 40 MiB for 100000 tracks is over 419 bytes a line. With growth held under 24 MiB,
    // the server cannot have had the whole document in memory.
    EXPECT_GT(f.size(), 40LL * 1024 * 1024); // the document is far larger than what the server may hold
    EXPECT_LT(grown, 24L * 1024) << "peak grew by " << grown << " KiB";
}

// A client that reads a large export slowly never holds the track database: the player's
// own work on it goes on meanwhile, about as fast as without the reader.
TEST_F(RemoteTags, SlowExportReaderDoesNotHoldTheDatabase)
{
    int32_t big = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Big"), big));
    FillLibrary(Data.filePath(QStringLiteral("tracks.db")), big, 100000);
    // 64 KiB every half second: the whole document would take minutes.
    // The same change without a reader, for reference.
    QElapsedTimer ref;
    // Times the same two calls as the thread makes later, creating a library and adding one track,
    // so that the limit fits the machine.
    ref.start();
    int32_t base = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Base"), base));
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(base, 76, QStringLiteral("/music/y.mp3")));
    const qint64 refMs = ref.elapsed();
    QProcess slow;
    slow.start(Python(), SlowExportReader(Client.Ini.RemotePort, QStringLiteral("Big"), 0.5));
    ASSERT_TRUE(slow.waitForStarted());
    QElapsedTimer t;
    t.start();
    // Waits until the client has at least 64 KiB, which shows that the export is under way. It
    // also ends if the client exits or a minute passes; the check that follows tells a running
    // client from one that has gone.
    while (!slow.readAllStandardOutput().contains("reading") && slow.state() == QProcess::Running && t.elapsed() < 60000)
        slow.waitForReadyRead(100);
    ASSERT_EQ(slow.state(), QProcess::Running);
    // The database's own changes run now, on another thread, bounded.
    std::atomic<bool> done{false};
    int32_t other = -1;
    // The thread uses done and other by reference, so it must be joined before they go out of
    // scope. done is set last, after both changes.
    std::thread change([&] {
        dmSQLite->LibraryCreate(QStringLiteral("Other"), other);
        dmSQLite->LibraryAddTrack(other, 77, QStringLiteral("/music/x.mp3"));
        done = true;
    });
    t.restart();
    // Bounded at 30 seconds, so that a database that stays locked fails the test instead of
    // hanging it.
    while (!done && t.elapsed() < 30000)
        QThread::msleep(20);
    const qint64 changeMs = t.elapsed();
    // A reference of 20 ms, for example, allows 2500 + 200 = 2700 ms.
    EXPECT_TRUE(done) << "the database stayed locked while a client read slowly";
    // Generous: a held lock keeps it back until the client's write gives up, seconds later.
    EXPECT_LT(changeMs, 2500 + 10 * refMs) << changeMs << " ms against " << refMs << " ms without a reader";
    // If the client had already finished, the change would have run without a reader and its time
    // would prove nothing.
    EXPECT_EQ(slow.state(), QProcess::Running) << "the reader was through before the change";
    // Killed before the join: if the export did hold the database, ending its client is what lets
    // the waiting thread finish.
    slow.kill();
    slow.waitForFinished(5000);
    change.join();
    // Read only after the join, since the thread writes it.
    EXPECT_NE(other, -1);
}

// The export goes out with its length, so a client can tell a cut answer from a whole one;
// one that reads at a limited rate gets all of it.
TEST_F(RemoteTags, ExportCarriesItsLengthAndReachesASlowReaderWhole)
{
    int32_t mid = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Mid"), mid));
    FillLibrary(Data.filePath(QStringLiteral("tracks.db")), mid, 6000);
    // 64 KiB a read with a pause after each: seconds for the whole.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("answer"));
    // A read takes at most 64 KiB, so a document of over 2 MiB needs more than 32 reads, which at
    // 0.05 seconds each is above 1.6 seconds.
    RunTool(Python(), SlowExportReader(Client.Ini.RemotePort, QStringLiteral("Mid"), 0.05, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray answer = f.readAll();
    const qsizetype split = answer.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    // The cut keeps the line end of the last header, so the search below for "content-length: N"
    // plus CR LF works even if that header comes last. Lower case because header names may come in
    // any case.
    const QByteArray headers = answer.left(split + 2).toLower();
    const QByteArray doc = answer.mid(split + 4);
    EXPECT_TRUE(headers.startsWith("http/1.1 200"));
    EXPECT_FALSE(headers.contains("transfer-encoding: chunked")) << headers.constData();
    // The announced length must equal the bytes that really arrived after the blank line.
    EXPECT_TRUE(headers.contains("content-length: " + QByteArray::number(doc.size()) + "\r\n")) << headers.constData();
    EXPECT_GT(doc.size(), 2LL * 1024 * 1024);
    EXPECT_EQ(doc.count("<Track "), 6000);
    EXPECT_TRUE(doc.endsWith("</TracksList>\r\n"));
    // The three bytes of the byte order mark are dropped before xmllint sees the document.
    EXPECT_TRUE(WellFormed(doc.mid(3)));
}

} // namespace
