/*
 * Checks the upload of a finished export, from the bytes of the request to the error text the user
 * gets. RunAdsExport first writes playlists and Events.sdl into the work folder, then
 * RunRemoteExport packs them, with audio if wanted, and posts them behind a header that carries
 * the password. A small Python server in a child process takes that one request and saves its
 * body, and a second Python script lists the archive, so the format is checked by code independent
 * of the program's own.
 */
#include "spotwright/sw_export.h"
#include "spotwright/sw_remote.h"
#include "spotwright/tests/sw_testutil.h"

#include <QDir>
#include <QLocale>
#include <QProcess>

using swtest::SpotwrightTest;
using vc::sw::TRemoteExport;

namespace {

// Takes one POST, keeps its body in a file and answers with the status the test asks for.
const char *kCaptureServer = R"(
import http.server, sys
port, out, status, text = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        n = int(self.headers.get('Content-Length', '0'))
        open(out, 'wb').write(self.rfile.read(n))
        body = text.encode()
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', port), H)
print('ready', flush=True)
s.handle_request()
)";

// The archive after the body's header: each member's name and method, by Python's zipfile.
const char *kReadArchive = R"(
import io, sys, zipfile
data = open(sys.argv[1], 'rb').read()
z = zipfile.ZipFile(io.BytesIO(data[int(sys.argv[2]):]))
for i in z.infolist():
    print(i.filename, 'stored' if i.compress_type == zipfile.ZIP_STORED else 'deflated', len(z.read(i)))
)";

} // namespace

class Remote : public SpotwrightTest
{
protected:
    void SetUp() override
    {
        SpotwrightTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        S()->WorkFolder = Path(QStringLiteral("out"));
        S()->SetHours(8, true);
        S()->SetMinutes(0, true);
        ASSERT_TRUE(QDir().mkpath(Path("a")));
        ASSERT_TRUE(QDir().mkpath(Path("b")));
        ASSERT_TRUE(vctest::writeFile(Path("a/spot.wav"), QByteArray(3000, 'x')));
        // The two jingle files share a name but differ in folder and content, which is the clash
        // the duplicate test needs.
        ASSERT_TRUE(vctest::writeFile(Path("a/jingle.wav"), QByteArray(100, 'j')));
        ASSERT_TRUE(vctest::writeFile(Path("b/jingle.wav"), QByteArray(100, 'k')));
    }
    void AdOn(const QString &AFile, std::initializer_list<int> ADays)
    {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->AltTracks = {AFile};
        for (int d : ADays)
            ad->GetMarks()->Add(8, 0, d);
    }
    // Starts the capture server; the port it listens on.
    int Serve(int AStatus = 200, const QString &AText = QStringLiteral("OK"))
    {
        // The port is picked here and passed to the script, so the caller can put the same number
        // into RemotePort.
        const int port = vctest::freePort();
        Server.start(swtest::Py(), {"-c", QString::fromLatin1(kCaptureServer), QString::number(port), Path("body.bin"),
                                   QString::number(AStatus), AText});
        // The script prints "ready" only after its socket is bound, so an upload started after
        // this line cannot arrive too early.
        EXPECT_TRUE(Server.waitForReadyRead(30000));
        EXPECT_TRUE(Server.readAll().startsWith("ready"));
        return port;
    }
    void TearDown() override
    {
        // The server ends by itself after one request. A test that stops before sending leaves it
        // waiting, and it has to be killed here.
        if (Server.state() != QProcess::NotRunning) {
            Server.kill();
            Server.waitForFinished(20000);
        }
        SpotwrightTest::TearDown();
    }
    QProcess Server;
};

TEST_F(Remote, BodyHeaderPrefixes)
{
    struct Case
    {
        QString Password;
        QByteArray Start;
    };
    // The password goes out as UTF-16LE after its length in bytes: "abc" is 6 bytes, so 06 61 00
    // 62 00 63 00. The length uses seven bits per byte, low part first: 70 characters are 140
    // bytes = 12 + 128, written 8c 01. An empty password leaves a single 00.
    const Case cases[] = {
        {QStringLiteral("abc"), QByteArray::fromHex("06610062006300") + QByteArray::fromHex("01000000")},
        {QString(), QByteArray::fromHex("0001000000")},
        {QString(70, QLatin1Char('p')), QByteArray::fromHex("8c01")},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(TRemoteExport::BodyHeader(c.Password).startsWith(c.Start)) << c.Password.size();
    // Two length bytes, 140 bytes of password and the four fixed bytes after it.
    EXPECT_EQ(TRemoteExport::BodyHeader(QString(70, QLatin1Char('p'))).size(), 2 + 140 + 4);
    EXPECT_EQ(TRemoteExport::UploadURL(QStringLiteral("studio2"), 9000), QStringLiteral("http://studio2:9000"));
    EXPECT_EQ(TRemoteExport::UploadURL(QStringLiteral("https://studio2/"), 9443), QStringLiteral("https://studio2:9443"));
}

TEST_F(Remote, UploadReachesTheServerWithItsMembers)
{
    AdOn(Path("a/spot.wav"), {1, 2}); // the same file twice: archived once
    // Two marked days give two playlists. The export has to run before the upload, which sends the
    // files it left in the work folder.
    ASSERT_EQ(vc::sw::RunAdsExport(true, true, true), 2);
    S()->RemoteAddress = QStringLiteral("127.0.0.1");
    S()->RemotePort = Serve();
    S()->RemotePassword = QStringLiteral("abc");
    QString err;
    EXPECT_TRUE(vc::sw::RunRemoteExport(err, true)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    // The server exits once it has handled the request, so from here on body.bin is complete.
    ASSERT_TRUE(Server.waitForFinished(30000));
    const QByteArray body = vctest::readFile(Path("body.bin"));
    const QByteArray header = TRemoteExport::BodyHeader(QStringLiteral("abc"));
    // PK opens a zip archive, so the archive must follow the header with no gap.
    ASSERT_TRUE(body.startsWith(header + "PK"));
    const QString members = swtest::RunPython(QString::fromLatin1(kReadArchive), {Path("body.bin"), QString::number(header.size())});
    const QString events = QString::number(QFileInfo(Path("out/Events.sdl")).size());
    // Sunday's and Monday's playlists list the same single track and are equally long, so one size
    // serves for both lines.
    const QString pl = QString::number(QFileInfo(Path("out/1 Mon_08-00.m3u8")).size());
    // Order matters here: the empty clear marker comes first, then the events, the playlists by
    // day, and the audio last. Audio is stored uncompressed and under its bare file name.
    EXPECT_EQ(members, QStringLiteral("tmp_clear_events deflated 0\nEvents.sdl deflated %1\n7 Sun_08-00.m3u8 deflated %2\n"
                                      "1 Mon_08-00.m3u8 deflated %2\nspot.wav stored 3000")
                           .arg(events, pl));
    EXPECT_TRUE(QDir(Path("Temp")).entryList(QDir::Files).isEmpty()); // work files gone
}

TEST_F(Remote, WithoutAudioAndWithoutClearingOnlyEventsAndPlaylistsGo)
{
    AdOn(Path("a/spot.wav"), {2});
    ASSERT_EQ(vc::sw::RunAdsExport(true, true, true), 1);
    S()->RemoteAddress = QStringLiteral("127.0.0.1");
    S()->RemotePort = Serve();
    S()->RemoteExportAudio = false;
    QString err;
    // The false argument leaves out the tmp_clear_events member that the full upload starts with.
    EXPECT_TRUE(vc::sw::RunRemoteExport(err, false)) << err.toStdString();
    ASSERT_TRUE(Server.waitForFinished(30000));
    // With no password the header is 5 bytes: one for the length and four after it.
    const QString members = swtest::RunPython(QString::fromLatin1(kReadArchive), {Path("body.bin"), "5"});
    EXPECT_TRUE(members.startsWith(QStringLiteral("Events.sdl deflated"))) << members.toStdString();
    // The script's output has no line end after its last line, so one line break means two
    // members.
    EXPECT_EQ(members.count(QLatin1Char('\n')), 1);
}

TEST_F(Remote, DuplicateNamesStopTheUpload)
{
    AdOn(Path("a/jingle.wav"), {2});
    AdOn(Path("b/jingle.wav"), {3});
    ASSERT_EQ(vc::sw::RunAdsExport(true, true, true), 2);
    S()->RemoteAddress = QStringLiteral("127.0.0.1");
    S()->RemotePort = vctest::freePort(); // nobody listens: nothing must be sent anyway
    QString err;
    EXPECT_FALSE(vc::sw::RunRemoteExport(err, true));
    // An attempt to connect would have failed with a different message, so this opening shows that
    // the check came before any sending.
    EXPECT_TRUE(err.startsWith(QStringLiteral("There are audio tracks with same file name but located in different folders.")));
    EXPECT_TRUE(err.contains(Path("a/jingle.wav")));
    EXPECT_TRUE(err.contains(Path("b/jingle.wav")));
}

TEST_F(Remote, ARefusedPasswordIsTheServersTextAndStatus)
{
    AdOn(Path("a/spot.wav"), {2});
    ASSERT_EQ(vc::sw::RunAdsExport(true, true, true), 1);
    S()->RemoteAddress = QStringLiteral("127.0.0.1");
    S()->RemotePort = Serve(403, QStringLiteral("E: Incorrect password"));
    QString err;
    EXPECT_FALSE(vc::sw::RunRemoteExport(err, true));
    // The server's answer is passed on word for word with the status in brackets; the wording
    // inside the brackets is left open.
    EXPECT_TRUE(err.startsWith(QStringLiteral("E: Incorrect password ("))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QLatin1Char(')')));
}
