// The remote-control server end to end: real HTTP(S) requests by curl and openssl against
// the real server, the main thread turning its event loop meanwhile.
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "player/remote/vc_remote.h"
#include "player/remote/tests/remote_testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include "core/exception.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace remotetest;

// Runs curl and openssl against a server on a loopback port and checks status codes, bodies and
// headers. The setup fills the settings with a main password and users of different rights but
// does not start the server; each test calls Start itself, because some first change the settings
// or create a certificate. Requests are built from the port in the same settings object, so a test
// that edits it and calls Start again keeps reaching the same server. A status of 0 stands for no
// HTTP answer at all.
class RemoteServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ini.RemotePassword = QStringLiteral("main-secret");
        Ini.RemotePort = FreePort();
        Ini.RemoteLocalhostOnly = true;
        AddUser(QStringLiteral("Admin"), QStringLiteral("a-pass"), TRemoteUser::upAdmin);
        // Added second, which is why StartRulesAndRestart reaches this user as Items(1).
        AddUser(QStringLiteral("lists"), QStringLiteral("l-pass"), TRemoteUser::upPlaylist);
        AddUser(QStringLiteral("info"), QStringLiteral("i-pass"), TRemoteUser::upPlaybackInfo);
        AddUser(QStringLiteral("ads"), QStringLiteral("d-pass"), TRemoteUser::upRemoteAds);
        // An administrator with an empty password: logging in with an empty password must still
        // fail.
        AddUser(QStringLiteral("nopass"), QString(), TRemoteUser::upAdmin);
        // The folder starts out empty and the server then speaks plain HTTP. The trailing slash
        // matches how the TLS test builds its file names.
        Remote.SetCertFolder(Certs.path() + QLatin1Char('/'));
    }
    void AddUser(const QString &AName, const QString &APass, TRemoteUser::TRemoteUserPermission ARight)
    {
        // Add returns the new entry of the user list, which is then filled in place.
        TRemoteUser *u = Ini.GetRemoteUsers()->Add();
        u->Username = AName;
        u->Password = APass;
        u->Permissions = ARight;
    }
    QString Url(const QString &AQuery, const QString &AScheme = QStringLiteral("http")) const
    {
        // The query must be inserted last. Its percent codes, such as the %20 in "getfile%20x",
        // would otherwise be taken for markers by a later arg() call.
        return QStringLiteral("%1://127.0.0.1:%2/?%3").arg(AScheme).arg(Ini.RemotePort).arg(AQuery);
    }

    // Members are destroyed in reverse order, so the server goes before the settings and the
    // certificate folder.
    QTemporaryDir Certs;
    TPlayerIni Ini;
    vc::TRemoteControl Remote;
};

TEST_F(RemoteServer, RightsOfEachUserForEachRequest)
{
    Remote.Start(Ini);
    struct TCase
    {
        const char *Login;
        const char *Request;
        int Status;
        const char *Text; // empty: an XML document
    };
    // The main password belongs to the empty user name; sent with an unknown name it is refused.
    const char *mainPass = "user=&pass=main-secret";
    // E001 means the login failed, E008 that the user lacks the right, and a 400 that the request
    // got past both. So "lists" may use move and fails only on the position. User names match in
    // any case, passwords do not. Action names are case sensitive: "info" gets 200 for
    // playbackinfo but 401 for PlaybackInfo. An empty request is 400 for the main password but 401
    // for "lists", so rights are checked first.
    const TCase cases[] = {
        {mainPass, "action=status", 200, ""},
        {mainPass, "action=getlog", 400, "E005: Unknown action"},
        {mainPass, "action=GetLog", 400, "E005: Unknown action"},
        {mainPass, "", 400, "E003: Nothing to do"},
        {mainPass, "cmd=no+such+command", 400, "E002: Invalid command"},
        {mainPass, "cmd=getfile%20x", 400, "E002: Invalid command"},
        {mainPass, "action=nonsense", 400, "E005: Unknown action"},
        {"user=admin&pass=a-pass", "action=status", 200, ""},
        {"user=ADMIN&pass=a-pass", "action=status", 200, ""},
        {"user=admin&pass=A-PASS", "action=status", 401, "E001: Wrong password"},
        {"user=lists&pass=l-pass", "action=status", 401, "E008: No permission"},
        {"user=lists&pass=l-pass", "action=getplaylist2", 200, ""},
        {"user=lists&pass=l-pass", "action=move&pos1=1&pos2=2", 400, "E004: Invalid position"}, // no playlist here
        {"user=lists&pass=l-pass", "action=playbackinfo", 401, "E008: No permission"},
        {"user=info&pass=i-pass", "action=playbackinfo", 200, ""},
        {"user=Admin&pass=a-pass", "cmd=getrandomplaylist", 400, "E002: Invalid command"},
        {"user=lists&pass=l-pass", "action=getlog", 401, "E008: No permission"},
        {"user=lists&pass=l-pass", "", 401, "E008: No permission"},
        {"user=info&pass=i-pass", "action=PlaybackInfo", 401, "E008: No permission"},
        {"user=info&pass=i-pass", "cmd=next+0", 401, "E008: No permission"},
        {"user=info&pass=i-pass", "action=move", 401, "E008: No permission"},
        {"user=ads&pass=d-pass", "action=status", 401, "E008: No permission"},
        {"user=ads&pass=d-pass", "action=playbackinfo", 401, "E008: No permission"},
        {"user=ads&pass=d-pass", "action=delete", 401, "E008: No permission"},
        {"user=nopass&pass=", "action=status", 401, "E001: Wrong password"},
        {"user=unknown&pass=main-secret", "action=status", 401, "E001: Wrong password"},
        {"user=&pass=wrong", "action=status", 401, "E001: Wrong password"},
        {"user=&pass=", "action=status", 401, "E001: Wrong password"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Login) + " " + c.Request);
        const TReply r = Curl(Url(QString::fromLatin1(c.Login) + QLatin1Char('&') + QString::fromLatin1(c.Request)));
        EXPECT_EQ(r.Status, c.Status);
        // An empty Text asks only for the UTF-8 byte order mark and the XML declaration, as the
        // contents of these documents vary.
        if (*c.Text)
            EXPECT_EQ(r.Body, QByteArray(c.Text));
        else
            EXPECT_TRUE(r.Body.startsWith("\xEF\xBB\xBF<?xml")) << r.Body.constData();
        // Both headers are expected on refusals as well as on successful answers.
        EXPECT_TRUE(r.Headers.contains("Access-Control-Allow-Origin: *")) << r.Headers.constData();
        EXPECT_TRUE(r.Headers.contains("Connection: close")) << r.Headers.constData();
    }
}

TEST_F(RemoteServer, StatusDocumentLines)
{
    Remote.Start(Ini);
    // Leaving out the user parameter logs in just like an empty user name.
    const TReply r = Curl(Url(QStringLiteral("pass=main-secret&action=status")));
    ASSERT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Headers.contains("Content-Type: text/xml")) << r.Headers.constData();
    const QList<QByteArray> lines = r.Body.split('\n');
    // Stops the test before the fixed indexes below. Splitting at LF leaves the CR on each line
    // and adds an empty fifth part after the last one.
    ASSERT_EQ(lines.size(), 5); // four lines, each ended by CR LF
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r");
    EXPECT_EQ(lines[1], "<Status>\r");
    // Only the two ends of this line are compared, so the test does not depend on the version
    // number.
    EXPECT_TRUE(lines[2].startsWith("<Player version=\"")) << lines[2].constData();
    EXPECT_TRUE(lines[2].endsWith("\" />\r"));
    EXPECT_EQ(lines[3], "</Status>\r");
    EXPECT_EQ(lines[4], "");
    // The document parses.
    EXPECT_TRUE(WellFormed(r.Body));
}

TEST(RemoteQuery, ParsesTheRawQuery)
{
    // Names are compared without case, plus signs become spaces, and percent codes are decoded
    // only after the split, so x%3Dy stays one value, "x=y". The two bytes %C3%A4 give one letter,
    // which shows that UTF-8 is used.
    const vc::TRemoteQuery q(QByteArray("USER=a+b&Pass=x%3Dy&pass=second&name=%C3%A4%C3%B6&pos=12&bad=1x&flag&a b=c"));
    EXPECT_EQ(q.Value(QStringLiteral("user")), QStringLiteral("a b"));
    EXPECT_EQ(q.Value(QStringLiteral("pass")), QStringLiteral("x=y")); // the first wins
    EXPECT_EQ(q.Value(QStringLiteral("NAME")), QString::fromUtf8("äö"));
    EXPECT_EQ(q.Value(QStringLiteral("missing")), QString());
    // A name without a value compares equal to a missing one, so Value cannot tell the two apart.
    EXPECT_EQ(q.Value(QStringLiteral("flag")), QString());
    EXPECT_EQ(q.Value(QStringLiteral("a b")), QStringLiteral("c"));
    EXPECT_EQ(q.Int(QStringLiteral("pos"), -1), 12);
    // A number followed by other characters is not read in part: "1x" gives the default, not 1.
    EXPECT_EQ(q.Int(QStringLiteral("bad"), -1), -1);
    // A different default than above shows that the caller's own value comes back.
    EXPECT_EQ(q.Int(QStringLiteral("missing"), -2), -2);
}

TEST_F(RemoteServer, LimitsAndBindings)
{
    Remote.Start(Ini);
    // A request line over 8 KB.
    const TReply longLine = Curl(Url(QStringLiteral("pass=main-secret&action=status&x=") + QString(9000, QLatin1Char('a'))));
    // The 9000 filler characters alone exceed the 8192 bytes of the limit.
    EXPECT_EQ(longLine.Status, 414);
    // Local only: another loopback address is not served.
    const TReply other = Curl(QStringLiteral("http://127.0.0.2:%1/?pass=main-secret&action=status").arg(Ini.RemotePort));
    EXPECT_EQ(other.Status, 0);
    // A posted form logs in with its own fields, never with the query's.
    const TReply post = Curl(Url(QStringLiteral("pass=main-secret")),
                             {QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
                              QString(20000, QLatin1Char('b'))});
    // The query holds the right password but the body has no password field, so the login fails.
    // The 20000 byte body is not refused as too long; the answer comes from the login check, with
    // a different text than for GET.
    EXPECT_EQ(post.Status, 401);
    EXPECT_EQ(post.Body, QByteArray("E: Incorrect password"));
}

TEST_F(RemoteServer, StartRulesAndRestart)
{
    TPlayerIni empty;
    // Uses the same port as the later successful start, so the port is not what makes this start
    // fail.
    empty.RemotePort = Ini.RemotePort;
    EXPECT_THROW(Remote.Start(empty), Exception);
    EXPECT_FALSE(Remote.IsRunning());

    Remote.Start(Ini);
    // The user has the playlist right only, which does not cover status.
    EXPECT_EQ(Curl(Url(QStringLiteral("user=lists&pass=l-pass&action=status"))).Status, 401);
    // Same port and password: the server goes on; changed users count from the next request.
    Ini.GetRemoteUsers()->Items(1)->Permissions = TRemoteUser::upAdmin;
    Remote.Start(Ini);
    EXPECT_EQ(Curl(Url(QStringLiteral("user=lists&pass=l-pass&action=status"))).Status, 200);
    // A new password restarts it.
    Ini.RemotePassword = QStringLiteral("other");
    Remote.Start(Ini);
    // The old password must stop working, not merely be joined by the new one.
    EXPECT_EQ(Curl(Url(QStringLiteral("pass=main-secret&action=status"))).Status, 401);
    EXPECT_EQ(Curl(Url(QStringLiteral("pass=other&action=status"))).Status, 200);
    // A changed binding restarts it: every address, then the local one only again.
    const QString elsewhere = QStringLiteral("http://127.0.0.2:%1/?pass=other&action=status").arg(Ini.RemotePort);
    // The checks below only mean something if the server starts out bound to the local address.
    ASSERT_TRUE(Ini.RemoteLocalhostOnly);
    EXPECT_EQ(Curl(elsewhere).Status, 0);
    Ini.RemoteLocalhostOnly = false;
    Remote.Start(Ini);
    EXPECT_EQ(Curl(elsewhere).Status, 200);
    Ini.RemoteLocalhostOnly = true;
    Remote.Start(Ini);
    EXPECT_EQ(Curl(elsewhere).Status, 0);
    // Shows that the 0 just before came from the binding and not from a server that failed to
    // restart.
    EXPECT_EQ(Curl(Url(QStringLiteral("pass=other&action=status"))).Status, 200);
    Remote.Stop();
    EXPECT_EQ(Curl(Url(QStringLiteral("pass=other&action=status"))).Status, 0);
}

TEST_F(RemoteServer, TlsOnlyFromVersion12)
{
    const QString dir = Certs.path() + QLatin1Char('/');
    int exitCode = -1;
    // The certificate must exist before Start, which then serves HTTPS. The -nodes option leaves
    // the key without a passphrase, so it can be loaded unattended.
    RunTool(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-keyout"), dir + QStringLiteral("cert.key"), QStringLiteral("-out"),
             dir + QStringLiteral("cert.pem")},
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    Remote.Start(Ini);
    // Clients that connect and never begin their handshake hold no worker.
    std::vector<int> idle;
    // These sockets complete the TCP connection but send nothing. They stay open until the timed
    // request is done, since closing them earlier would free whatever they hold.
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(Ini.RemotePort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
        idle.push_back(fd);
    }
    QElapsedTimer t;
    t.start();
    const TReply ok = Curl(Url(QStringLiteral("pass=main-secret&action=status"), QStringLiteral("https")));
    EXPECT_EQ(ok.Status, 200);
    // A status of 200 alone could also come after the idle connections had timed out, so the time
    // is checked too.
    EXPECT_LT(t.elapsed(), 3000); // far below the time the idle ones are given
    for (const int fd : idle)
        close(fd);
    EXPECT_EQ(Curl(Url(QStringLiteral("pass=main-secret&action=status"))).Status, 0); // no plain HTTP
    const QString connect = QStringLiteral("127.0.0.1:%1").arg(Ini.RemotePort);
    // Security level 0 lifts the client library's own limit on old protocols, so that the client
    // can offer TLS 1.1 and the refusal is the server's.
    RunTool(QStringLiteral("openssl"), {QStringLiteral("s_client"), QStringLiteral("-connect"), connect,
                                        QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")},
            &exitCode);
    EXPECT_NE(exitCode, 0);
    RunTool(QStringLiteral("openssl"), {QStringLiteral("s_client"), QStringLiteral("-connect"), connect, QStringLiteral("-tls1_2")},
            &exitCode);
    // The same command with TLS 1.2 succeeds, so the failure above was not caused by the address
    // or the tool.
    EXPECT_EQ(exitCode, 0);
}

TEST_F(RemoteServer, StopWithRequestsWaitingDoesNotHang)
{
    Remote.Start(Ini);
    // Twenty requests wait for the main thread, which does not turn its loop.
    QList<QProcess *> clients;
    for (int i = 0; i < 20; ++i) {
        auto *p = new QProcess;
        // The body is thrown away and only the status code is printed; curl prints 000 when it got
        // no HTTP answer.
        p->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                          QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                                          Url(QStringLiteral("pass=main-secret&action=getplaylist"))});
        clients.append(p);
    }
    for (QProcess *p : clients)
        p->waitForStarted();
    // Gives the requests time to reach the server. A plain sleep does not process Qt events, so
    // nothing on the main thread can answer them meanwhile.
    QThread::msleep(1500);
    // Called on the very thread the requests wait for, so Stop must release them itself; waiting
    // for them to finish normally would never end.
    Remote.Stop();
    int answered503 = 0;
    for (QProcess *p : clients) {
        // The 30 second limit turns a hanging client into a failed test.
        ASSERT_TRUE(p->waitForFinished(30000));
        const QByteArray code = p->readAllStandardOutput();
        answered503 += code == "503";
        // A waiting request is either refused with 503 or loses its connection; no other answer is
        // accepted.
        EXPECT_TRUE(code == "503" || code == "000") << code.constData();
        delete p;
    }
    // At least one 503 proves that requests really were waiting when Stop ran. If all clients
    // printed 000, the test would have shown nothing.
    EXPECT_GT(answered503, 0);
}

} // namespace
