// Downloads from real servers started here: Python's HTTP server (plain and over TLS with
// a certificate made for the test) and pyftpdlib (anonymous and with a password, its own
// log telling the transfer mode).
#include "core/datafolder.h"
#include "core/mainthread.h"
#include "player/reports/tests/reports_testutil.h"
#include "player/reports/vc_download.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *ServerScript = R"PY(
import sys, http.server, ssl, logging
mode, port, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if mode == 'stall':
    import socket
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('127.0.0.1', port))
    s.listen(8)
    print('ready', flush=True)
    kept = []
    while True:
        kept.append(s.accept()[0])
elif mode in ('http', 'https'):
    class H(http.server.SimpleHTTPRequestHandler):
        def __init__(s, *a, **k):
            super().__init__(*a, directory=root, **k)
        def do_GET(s):
            if s.path.startswith('/to-file'):
                s.send_response(302)
                s.send_header('Location', 'file:///etc/hostname')
                s.end_headers()
                return
            return super().do_GET()
        def log_message(s, *a):
            pass
    srv = http.server.ThreadingHTTPServer(('127.0.0.1', port), H)
    if mode == 'https':
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[4], sys.argv[5])
        srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    print('ready', flush=True)
    srv.serve_forever()
else:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    logging.basicConfig(filename=sys.argv[4], level=logging.DEBUG)
    a = DummyAuthorizer()
    a.add_anonymous(root)
    a.add_user('user', 'secret', root, perm='elr')
    FTPHandler.authorizer = a
    FTPHandler.permit_foreign_addresses = False
    srv = FTPServer(('127.0.0.1', port), FTPHandler)
    print('ready', flush=True)
    srv.serve_forever()
)PY";

class TServer
{
public:
    bool Start(const QString &AScript, const QStringList &AArgs)
    {
        Port = vctest::freePort();
        QStringList args{AScript, AArgs[0], QString::number(Port)};
        args += AArgs.mid(1);
        // Debian's Python, which has the packages the scripts install.
        P.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"), args);
        if (!P.waitForStarted(20000))
            return false;
        while (!P.canReadLine())
            if (!P.waitForReadyRead(60000))
                return false;
        return P.readLine().trimmed() == "ready";
    }
    ~TServer()
    {
        P.kill();
        P.waitForFinished(20000);
    }
    int Port = 0;
    QProcess P;
};

class Download : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    reportstest::TLogSink Log;
    QString Root, Out;

    void SetUp() override
    {
        reportstest::EnsurePlayerSettings();
        Root = Dir.filePath(QStringLiteral("www"));
        Out = Dir.filePath(QStringLiteral("out"));
        QDir().mkpath(Root);
        QDir().mkpath(Out);
        vctest::writeFile(Dir.filePath(QStringLiteral("server.py")), ServerScript);
        vc::SetFileAccessFoldersFunction([this] { return QStringList{Out}; });
        vc::SetMainLogService(&Log);
        vc::SetDownloadOptions({});
    }
    void TearDown() override
    {
        vc::StopDownloads();
        vc::SetMainLogService(nullptr);
        vc::SetFileAccessFoldersFunction({});
        vc::SetDownloadOptions({});
    }
    bool Serve(TServer &AServer, const QStringList &AArgs)
    {
        return AServer.Start(Dir.filePath(QStringLiteral("server.py")), AArgs);
    }
    // Runs one download and gives its log line.
    QString Run(const QString &ACmd)
    {
        Log.Take();
        vc::StartDownload(ACmd);
        QString line;
        EXPECT_TRUE(vctest::waitUntil([&] { return vc::RunningDownloads() == 0; }, 60000)) << ACmd.toStdString();
        const QStringList l = Log.Take();
        EXPECT_EQ(l.size(), 1) << l.join(u'\n').toStdString();
        EXPECT_TRUE(vc::GetRunningEvents().isEmpty());
        return l.value(0);
    }
    static QByteArray Bytes(int AKb)
    {
        QByteArray b(AKb * 1024, '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char(i * 7 + i / 1024);
        return b;
    }
    QString Kb(int AKb) const { return QLocale().toString(double(AKb), 'f', 0); }
};

TEST_F(Download, HttpIntoAFileAndIntoNothing)
{
    TServer s;
    ASSERT_TRUE(Serve(s, {"http", Root}));
    const QByteArray data = Bytes(300);
    vctest::writeFile(Root + QStringLiteral("/news.mp3"), data);
    const QString url = QStringLiteral("http://127.0.0.1:%1/news.mp3").arg(s.Port);
    const QString target = Out + QStringLiteral("/news today.mp3");
    EXPECT_EQ(Run(QStringLiteral("download %1 %2").arg(url, target)),
              QStringLiteral("3 Download complete [%1] (%2 Kbytes saved to %3)").arg(url, Kb(300), target));
    EXPECT_EQ(vctest::readFile(target), data);
    EXPECT_EQ(Run(QStringLiteral("download ") + url),
              QStringLiteral("3 Download complete [%1] (%2 Kbytes saved to NUL)").arg(url, Kb(300)));
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(Out).entryList(QDir::Files | QDir::Hidden), QStringList{"news today.mp3"});
}

TEST_F(Download, FailuresKeepTheOldFile)
{
    TServer s;
    ASSERT_TRUE(Serve(s, {"http", Root}));
    vctest::writeFile(Root + QStringLiteral("/big.bin"), Bytes(64));
    const QString target = Out + QStringLiteral("/keep.mp3");
    const QByteArray old("the file that plays now");
    struct TCase
    {
        QString Cmd;
        QString Error; // the start of the error line
    };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(s.Port);
    const std::vector<TCase> cases = {
        {QStringLiteral("download %1/missing.mp3 %2").arg(base, target), QStringLiteral("0 Download file error: ")},
        {QStringLiteral("download gopher://127.0.0.1/x %1").arg(target), QStringLiteral("0 Download file error: unsupported address: gopher://127.0.0.1/x")},
        {QStringLiteral("download %1/to-file %2").arg(base, target), QStringLiteral("0 Download file error: Redirect to file:///etc/hostname refused")},
        {QStringLiteral("download %1/big.bin %2").arg(base, target), QStringLiteral("0 Download file error: ")},
        {QStringLiteral("download %1/big.bin %2").arg(base, Dir.filePath(QStringLiteral("elsewhere.mp3"))),
         QStringLiteral("0 Download file error: access denied: ")},
        {QStringLiteral("download PODCAST %1/big.bin %2").arg(base, target), QStringLiteral("0 Download file error: ")},
    };
    vc::TDownloadOptions small;
    small.SizeCap = 32 * 1024;
    vc::SetDownloadOptions(small);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Cmd.toStdString());
        vctest::writeFile(target, old);
        const QString line = Run(c.Cmd);
        EXPECT_TRUE(line.startsWith(c.Error)) << line.toStdString();
        EXPECT_EQ(vctest::readFile(target), old);
        EXPECT_EQ(QDir(Out).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.mp3"});
    }
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("elsewhere.mp3"))));
}

TEST_F(Download, TheProgramsEndStopsADownloadThatHangs)
{
    for (const char *scheme : {"http", "ftp"}) {
        SCOPED_TRACE(scheme);
        TServer s;
        ASSERT_TRUE(Serve(s, {"stall", Root}));
        const QString target = Out + QStringLiteral("/hang.mp3");
        vctest::writeFile(target, "old");
        Log.Take();
        vc::StartDownload(QStringLiteral("download %1://127.0.0.1:%2/x.mp3 %3").arg(QLatin1String(scheme)).arg(s.Port).arg(target));
        EXPECT_EQ(vc::RunningDownloads(), 1);
        vc::StopDownloads(); // returns once the transfer gave up
        EXPECT_EQ(vc::RunningDownloads(), 0);
        const QStringList l = Log.Take();
        ASSERT_EQ(l.size(), 1);
        EXPECT_TRUE(l[0].startsWith(QStringLiteral("0 Download file error: "))) << l[0].toStdString();
        EXPECT_EQ(vctest::readFile(target), QByteArray("old"));
        EXPECT_TRUE(vc::GetRunningEvents().isEmpty());
    }
}

TEST_F(Download, HttpsWithTheStationsAuthority)
{
    const QString cert = Dir.filePath(QStringLiteral("cert.pem")), key = Dir.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("openssl"),
                                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert}),
              0);
    TServer s;
    ASSERT_TRUE(Serve(s, {"https", Root, cert, key}));
    vctest::writeFile(Root + QStringLiteral("/show.mp3"), Bytes(10));
    const QString url = QStringLiteral("https://127.0.0.1:%1/show.mp3").arg(s.Port);
    const QString target = Out + QStringLiteral("/show.mp3");
    // Not trusted: refused.
    EXPECT_TRUE(Run(QStringLiteral("download %1 %2").arg(url, target)).startsWith(QStringLiteral("0 Download file error: ")));
    EXPECT_FALSE(QFile::exists(target));
    vc::TDownloadOptions o;
    o.CAFile = cert;
    vc::SetDownloadOptions(o);
    EXPECT_EQ(Run(QStringLiteral("download %1 %2").arg(url, target)),
              QStringLiteral("3 Download complete [%1] (%2 Kbytes saved to %3)").arg(url, Kb(10), target));
    EXPECT_EQ(vctest::readFile(target), Bytes(10));
}

TEST_F(Download, PodcastEpisodes)
{
    TServer s;
    ASSERT_TRUE(Serve(s, {"http", Root}));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(s.Port);
    vctest::writeFile(Root + QStringLiteral("/old.mp3"), Bytes(2));
    vctest::writeFile(Root + QStringLiteral("/new.mp3"), Bytes(3));
    const QLocale c = QLocale::c();
    auto rss = [&](const QList<QPair<QDateTime, QString>> &AItems) {
        QString x = QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Show</title>");
        for (const auto &[when, file] : AItems)
            x += QStringLiteral("<item><title>%1</title><pubDate>%2</pubDate><enclosure url=\"%3\" type=\"audio/mpeg\"/></item>")
                     .arg(file, c.toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QStringLiteral(" +0000"), file);
        return (x + QStringLiteral("</channel></rss>")).toUtf8();
    };
    const QDateTime now = QDateTime::currentDateTime();
    vctest::writeFile(Root + QStringLiteral("/feed.xml"),
                      rss({{now.addDays(-3), base + QStringLiteral("/old.mp3")}, {now.addDays(-2), base + QStringLiteral("/new.mp3")}}));
    vctest::writeFile(Root + QStringLiteral("/bad.xml"), rss({{now.addDays(-1), QStringLiteral("file:///etc/hostname")}}));
    const QString target = Out + QStringLiteral("/pod.mp3");
    EXPECT_EQ(Run(QStringLiteral("download podcast %1/feed.xml %2").arg(base, target)),
              QStringLiteral("3 Download complete [%1/new.mp3] (%2 Kbytes saved to %3)").arg(base, Kb(3), target));
    EXPECT_EQ(vctest::readFile(target), Bytes(3));
    // Nothing today: the file that was there stays and nothing else is written.
    EXPECT_EQ(Run(QStringLiteral("download podcast_today %1/feed.xml %2").arg(base, target)),
              QStringLiteral("3 Download skipped: no podcast for today"));
    EXPECT_EQ(vctest::readFile(target), Bytes(3));
    // An enclosure that is no web address is not followed.
    const QString bad = Run(QStringLiteral("download podcast %1/bad.xml %2").arg(base, target));
    EXPECT_TRUE(bad.startsWith(QStringLiteral("0 Download file error: "))) << bad.toStdString();
    EXPECT_EQ(vctest::readFile(target), Bytes(3));
}

TEST_F(Download, FtpActiveWhenAnonymousPassiveWithAPassword)
{
    const QString log = Dir.filePath(QStringLiteral("ftp.log"));
    TServer s;
    ASSERT_TRUE(Serve(s, {"ftp", Root, log}));
    vctest::writeFile(Root + QStringLiteral("/bulletin one.mp3"), Bytes(20));
    const QString target = Out + QStringLiteral("/bulletin.mp3");
    const QString anon = QStringLiteral("ftp://127.0.0.1:%1/bulletin%20one.mp3").arg(s.Port);
    EXPECT_EQ(Run(QStringLiteral("download %1 %2").arg(anon, target)),
              QStringLiteral("3 Download complete [%1] (%2 Kbytes saved to %3)").arg(anon, Kb(20), target));
    EXPECT_EQ(vctest::readFile(target), Bytes(20));
    QByteArray l = vctest::readFile(log);
    EXPECT_TRUE(l.contains("PORT ") || l.contains("EPRT ")) << l.toStdString();
    EXPECT_FALSE(l.contains("PASV") || l.contains("EPSV"));

    QFile::remove(target);
    QFile(log).resize(0);
    const QString withPass = QStringLiteral("ftp://user:secret@127.0.0.1:%1/bulletin%20one.mp3").arg(s.Port);
    const QString line = Run(QStringLiteral("download %1 %2").arg(withPass, target));
    EXPECT_EQ(line.toStdString(), QStringLiteral("3 Download complete [ftp://127.0.0.1:%1/bulletin%20one.mp3] (%2 Kbytes saved to %3)")
                                      .arg(s.Port)
                                      .arg(Kb(20), target)
                                      .toStdString());
    EXPECT_FALSE(line.contains(QStringLiteral("secret")));
    EXPECT_EQ(vctest::readFile(target), Bytes(20));
    l = vctest::readFile(log);
    EXPECT_TRUE(l.contains("PASV") || l.contains("EPSV")) << l.toStdString();
    EXPECT_TRUE(l.contains("USER user"));
}

} // namespace
