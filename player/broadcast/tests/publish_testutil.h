#pragma once
// Real servers for the publishing tests (an FTP server with and without explicit TLS, an
// HTTP(S) server that records what it gets, an SMTP server with STARTTLS and login), a
// certificate authority of the test's own, and a data folder with the player settings,
// the main log and the report window captured.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "playback/reporting.h"
#include "player/broadcast/vc_publish.h"
#include "player/playout/playerservices.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace publishtest {

// A CA, and a server certificate it signed for 127.0.0.1, localhost and a few names under
// it (ca.pem, server.pem, server.key).
inline QString TestCertFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir.path();
    const QString d = dir.path() + QLatin1Char('/');
    vctest::writeFile(d + "ext.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:srv1.localhost,DNS:srv2.localhost,"
                                     "DNS:srv3.localhost,DNS:evil.attacker.localhost\nbasicConstraints=CA:FALSE\n"
                                     "extendedKeyUsage=serverAuth\n");
    const int a = vctest::runProgram(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key", "-out", d + "ca.pem",
                    "-days", "2", "-subj", "/CN=Vellacast Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    const int b = vctest::runProgram("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "server.key",
                                                 "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"});
    const int c = vctest::runProgram("openssl", {"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey",
                                                 d + "ca.key", "-CAcreateserial", "-out", d + "server.pem", "-days", "2",
                                                 "-extfile", d + "ext.cnf"});
    made = a == 0 && b == 0 && c == 0;
    return made ? dir.path() : QString();
}

// The first Python interpreter that can import these modules (the system's one holds the
// distribution's packages even when another python3 comes first on PATH); empty: none.
inline QString PythonWith(const QString &AImports)
{
    for (const QString &py : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")})
        if (vctest::haveProgram(py) || QFileInfo::exists(py))
            if (vctest::runProgram(py, {"-c", "import " + AImports}, nullptr, 30000) == 0)
                return py;
    return {};
}

// A Python server script that prints its port on its first line.
class TPyServer
{
public:
    ~TPyServer() { Stop(); }
    bool Start(const QByteArray &AScript, const QStringList &AArgs, const QString &APython = QStringLiteral("python3"))
    {
        QFile f(Dir.filePath("server.py"));
        if (!f.open(QIODevice::WriteOnly) || f.write(AScript) != AScript.size())
            return false;
        f.close();
        P.setProcessChannelMode(QProcess::SeparateChannels);
        P.start(APython, QStringList{Dir.filePath("server.py")} + AArgs);
        if (!P.waitForStarted(10000))
            return false;
        QByteArray line;
        for (int i = 0; i < 200 && !line.contains('\n'); ++i) {
            P.waitForReadyRead(100);
            line += P.readAllStandardOutput();
            if (P.state() != QProcess::Running)
                break;
        }
        Port = line.trimmed().toInt();
        if (Port <= 0)
            qWarning("server did not start: %s", P.readAllStandardError().constData());
        return Port > 0;
    }
    void Stop()
    {
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished(5000);
        }
    }
    QTemporaryDir Dir;
    QProcess P;
    int Port = 0;
};

inline const char *FTPServerScript = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
root, tls = sys.argv[1], sys.argv[2] == '1'
a = DummyAuthorizer()
a.add_user('vc', 'ftp-s3cret', root, perm='elradfmwMT')
class DTP(TLS_DTPHandler):
    # A client may start the data channel's TLS handshake before its transfer command;
    # the server must read it then instead of dropping the connection.
    def readable(self):
        if self._ssl_accepting:
            return True
        return super().readable()
if tls:
    h = TLS_FTPHandler
    h.dtp_handler = DTP
    h.certfile = sys.argv[3]
    h.keyfile = sys.argv[4]
    h.tls_control_required = True
    h.tls_data_required = True
else:
    h = FTPHandler
h.authorizer = a
s = FTPServer(('127.0.0.1', 0), h)
print(s.address[1], flush=True)
s.serve_forever()
)PY";

// Records each request as a JSON line in argv[1]; answers from the files in argv[2]: the
// path without query, "/" turned into "_" ("index" for the root), "<name>.status" for a
// status other than 200; "<first label of the host>_<name>" comes first when it exists.
// With argv[3] and argv[4] (certificate, key) it speaks HTTPS.
inline const char *HTTPServerScript = R"PY(
import sys, ssl, json, os
from http.server import HTTPServer, BaseHTTPRequestHandler
log = open(sys.argv[1], 'a')
files = sys.argv[2]
class H(BaseHTTPRequestHandler):
    def answer(self, method):
        n = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(n).decode('utf-8', 'replace') if n else ''
        log.write(json.dumps({'method': method, 'path': self.path, 'body': body,
                              'ua': self.headers.get('User-Agent') or '',
                              'host': self.headers.get('Host') or ''}) + '\n')
        log.flush()
        route = self.path.split('?')[0].strip('/').replace('/', '_') or 'index'
        p = os.path.join(files, route)
        label = (self.headers.get('Host') or '').split('.')[0].split(':')[0]
        if os.path.exists(os.path.join(files, label + '_' + route)) or \
           os.path.exists(os.path.join(files, label + '_' + route + '.status')):
            p = os.path.join(files, label + '_' + route)
        status, data = 200, b''
        if os.path.exists(p + '.status'):
            status = int(open(p + '.status').read())
        if os.path.exists(p):
            data = open(p, 'rb').read()
        self.send_response(status)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self): self.answer('GET')
    def do_POST(self): self.answer('POST')
    def log_message(self, *a): pass
s = HTTPServer(('127.0.0.1', 0), H)
if len(sys.argv) > 4:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[3], sys.argv[4])
    s.socket = ctx.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// Keeps each message as mailNNN.eml in argv[1] with the envelope in front (X-Rcpt, X-TLS).
// STARTTLS is required, and the login vc / mail-pw. With argv[4] "implicit" the server
// speaks TLS from the start instead; argv[5] is then its port (else a free one).
inline const char *SMTPServerScript = R"PY(
import sys, ssl, socket, time, os
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
outdir, cert, key = sys.argv[1:4]
mode = sys.argv[4] if len(sys.argv) > 4 else 'starttls'

class Handler:
    n = 0
    async def handle_DATA(self, server, session, envelope):
        Handler.n += 1
        head = 'X-Rcpt: %s\r\nX-TLS: %d\r\n' % (','.join(envelope.rcpt_tos), 1 if session.ssl else 0)
        with open(os.path.join(outdir, 'mail%03d.eml' % Handler.n), 'wb') as f:
            f.write(head.encode() + envelope.original_content)
        return '250 OK'
def auth(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == b'vc' and data.password == b'mail-pw'
    return AuthResult(success=ok, handled=False)
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
probe = socket.socket()
probe.bind(('127.0.0.1', 0))
port = int(sys.argv[5]) if len(sys.argv) > 5 else probe.getsockname()[1]
probe.close()
if mode == 'implicit':
    c = Controller(Handler(), hostname='127.0.0.1', port=port, ssl_context=ctx, authenticator=auth,
                   auth_require_tls=True)
else:
    c = Controller(Handler(), hostname='127.0.0.1', port=port, tls_context=ctx, require_starttls=True,
                   authenticator=auth, auth_require_tls=True)
c.start()
print(port, flush=True)
while True:
    time.sleep(3600)
)PY";

// The JSON lines an HTTP server recorded.
inline QList<QJsonObject> RecordedRequests(const QString &ALog)
{
    QList<QJsonObject> out;
    for (const QByteArray &l : vctest::readFile(ALog).split('\n'))
        if (!l.trimmed().isEmpty())
            out << QJsonDocument::fromJson(l).object();
    return out;
}

// The player settings of a fresh installation for the parts these tests touch, the main
// log and the reports captured.
class PublishFixture : public ::testing::Test, public vc::IMainLogService
{
protected:
    void SetUp() override
    {
        if (!PlayerIni()) {
            static QTemporaryDir prog;
            vc::StartSettingsModule(prog.filePath(QStringLiteral("player")), {});
        }
        ASSERT_NE(PlayerIni(), nullptr);
        P = PlayerIni();
        P->bEnableExport = true;
        P->ExportFormat = 0;
        P->ExportEncoding = 0;
        P->XMLExportFileName = QStringLiteral("\\nowplaying.txt");
        P->IncludeNextTrack = false;
        P->bFTPOn = false;
        P->bHTTPOn = false;
        P->HTTPReq->Clear();
        P->ArtworkExport = true;
        P->ArtworkSize = 350;
        P->ArtworkExportFileName = QStringLiteral("\\artwork.jpg");
        P->ArtworkExportFileNameNext = QStringLiteral("\\artwork_next.jpg");
        P->ArtworkExportFileNameRecent = QStringLiteral("\\Temp/artwork_recent_%N.jpg");
        P->StrNowPlayingEmpty.clear();
        vc::SetMainLogService(this);
        vc::SetReportRepeatWindowMS(60000);
        previousBox = vc::SetMessageBoxPresenter([](const QString &, const QString &, int) { return IDOK; });
        Wnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg != WM_REPORT_PLAYBACK)
                return DefWindowProc(w, msg, wp, lp);
            Reports << vc::ReportMessageText(lp);
            return 0;
        });
        SetReportWindow(Wnd);
        const QString certs = TestCertFolder();
        vc::SetPublishCAFile(certs.isEmpty() ? QString() : certs + QStringLiteral("/ca.pem"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(vc::WaitForPublishThreads(60000));
        vc::SetMainLogService(nullptr);
        SetReportWindow(0);
        DeallocateHWnd(Wnd);
        vc::SetMessageBoxPresenter(previousBox);
        vc::SetPublishCAFile({});
    }
    void WriteMainLog(const QString &AText, int AKind) override
    {
        Log << QStringLiteral("%1%2 %3").arg(AKind).arg(vc::TakeDoNotNotify() ? "n" : "").arg(AText);
    }
    bool Settle(int AMS = 60000)
    {
        const bool ok = vc::WaitForPublishThreads(AMS);
        QCoreApplication::processEvents();
        return ok;
    }
    static QString Certs() { return TestCertFolder(); }

    TPlayerIni *P = nullptr;
    QStringList Log;
    QStringList Reports;
    HWND Wnd = 0;
    vc::TMessageBoxPresenter previousBox;
};

} // namespace publishtest
