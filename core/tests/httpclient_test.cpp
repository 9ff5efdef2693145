// The HTTP client against small servers on the loopback addresses: plain HTTP, TLS with a
// certificate made for this run, redirects (same host, other hosts, other protocols),
// authentication and the read time-out.
#include "core/httpclient.h"
#include "testsupport/testutil.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A one-request-per-connection HTTP server on a loopback address. With AAccept false it
// only listens: connections are taken by the kernel but never answered.
class TTestServer
{
public:
    using THandler = std::function<std::string(const std::string &ARequest)>;

    // When bind or listen fails the constructor returns early with FPort still 0, so a test checks
    // Ok() before it builds a URL. AHandler runs on the server's thread, so whatever it captures
    // by reference must outlive this object. ATls is borrowed: the caller keeps the context alive
    // until the server is gone.
    TTestServer(const char *AAddress, THandler AHandler, SSL_CTX *ATls = nullptr, bool AAccept = true)
        : FHandler(std::move(AHandler)), FTls(ATls)
    {
        // A client that gives up mid-handshake must not end the test process.
        signal(SIGPIPE, SIG_IGN);
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0, which lets bind pick a free port, so two servers on the same address
        // don't collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, AAddress, &a.sin_addr);
        if (bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(FSocket, 16) != 0)
            return;
        // Reads back the port that bind chose; ntohs turns it into host order for use in a URL.
        socklen_t len = sizeof a;
        getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FAddress = AAddress;
        // Started last, because the thread reads FSocket without a lock: everything it needs has
        // to be in place by now.
        if (AAccept)
            FThread = std::thread([this] { Run(); });
    }
    // Joins the thread before closing the socket. Closed first, the descriptor's number could be
    // reused elsewhere in the process while Run() still accepts on it.
    ~TTestServer()
    {
        shutdown(FSocket, SHUT_RDWR); // wakes accept()
        // Not joinable when bind failed or AAccept was false, since no thread was started then.
        if (FThread.joinable())
            FThread.join();
        close(FSocket);
    }

    bool Ok() const { return FPort != 0; }
    QString Url(const char *APath, const char *AScheme = "http") const
    {
        return QStringLiteral("%1://%2:%3%4").arg(AScheme, FAddress).arg(FPort).arg(APath);
    }
    int Port() const { return FPort; }
    // Returns a copy made under the lock, since the server's thread may be appending. Run()
    // records a request before it answers it, so once a client has its response, the request is in
    // the list.
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> l(FLock);
        return FRequests;
    }

private:
    // Serves connections one after another: a second client waits in the listen queue until the
    // first connection is closed. A failing accept is the way out, and the destructor brings it
    // about.
    void Run()
    {
        for (;;) {
            const int fd = accept(FSocket, nullptr, nullptr);
            if (fd < 0)
                return;
            SSL *ssl = nullptr;
            if (FTls) {
                ssl = SSL_new(FTls);
                SSL_set_fd(ssl, fd);
                // A failed handshake is an expected event here, as clients in the TLS tests break
                // off over the certificate or the protocol version. The loop must go on to the
                // next connection: SelfSignedCertificateRefusedUnlessTrusted connects to the same
                // server again.
                if (SSL_accept(ssl) <= 0) {
                    SSL_free(ssl);
                    close(fd);
                    continue;
                }
            }
            // SSL_read and read both give a positive count for data and 0 or less for the end or
            // an error, so the loop below needs one test for both kinds of connection.
            auto rd = [&](char *b, int n) { return ssl ? SSL_read(ssl, b, n) : int(read(fd, b, size_t(n))); };
            // A failed write is dropped without a report: a client may stop reading in the middle
            // of a body, for example when it passes MaxBodySize.
            auto wr = [&](const std::string &s) {
                if (ssl)
                    SSL_write(ssl, s.data(), int(s.size()));
                else if (write(fd, s.data(), s.size()) < 0)
                    return;
            };
            std::string req;
            char buf[4096];
            // Reads up to the blank line that ends the headers and waits for no request body,
            // which is enough for GET.
            while (req.find("\r\n\r\n") == std::string::npos) {
                const int n = rd(buf, sizeof buf);
                if (n <= 0)
                    break;
                req.append(buf, size_t(n));
            }
            // A connection that closes without sending a byte is neither recorded nor passed to
            // the handler.
            if (!req.empty()) {
                {
                    // The lock covers the append alone. The handler and the write run outside it,
                    // so Requests() never waits for a long response.
                    std::lock_guard<std::mutex> l(FLock);
                    FRequests.push_back(req);
                }
                wr(FHandler(req));
            }
            // SSL_shutdown sends the TLS closing message, by which the client can tell a finished
            // response from a cut connection. SSL_free leaves the descriptor open, because
            // SSL_set_fd doesn't hand over its ownership; hence the close below.
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            // Closing is also what ends the body of a response that has no Content-Length.
            close(fd);
        }
    }

    THandler FHandler;
    // Not owned; null means plain HTTP.
    SSL_CTX *FTls;
    int FSocket = -1;
    // In host byte order; 0 until bind and listen have both succeeded.
    int FPort = 0;
    QString FAddress;
    std::thread FThread;
    // Guards FRequests, which the server's thread fills while the test's thread reads it. Mutable
    // because Requests() is const.
    mutable std::mutex FLock;
    std::vector<std::string> FRequests;
};

// AExtra consists of whole header lines, each with its own \r\n at the end, because the blank line
// that closes the headers follows it directly. The length is counted in bytes, so ABody may be
// binary, as the gzip data is.
std::string Response(const std::string &AStatus, const std::string &ABody, const std::string &AExtra = {})
{
    return "HTTP/1.1 " + AStatus + "\r\nContent-Length: " + std::to_string(ABody.size()) +
           "\r\nConnection: close\r\n" + AExtra + "\r\n" + ABody;
}

// Header names are compared without regard to case, as HTTP has it. The \r\n before and the colon
// after tie the match to a whole name at the start of a line, so "Authorization" isn't found in
// "Proxy-Authorization: x".
bool HasHeader(const std::string &ARequest, const std::string &AName)
{
    std::string lower;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 0x7F.
    for (char ch : ARequest)
        lower += char(tolower(static_cast<unsigned char>(ch)));
    std::string name;
    for (char ch : AName)
        name += char(tolower(static_cast<unsigned char>(ch)));
    return lower.find("\r\n" + name + ":") != std::string::npos;
}

// "u:p" in basic authentication.
const std::string BasicUP = "Authorization: Basic dTpw";

// Asks for basic authentication until the right credentials come.
TTestServer::THandler NeedsAuth(const std::function<std::string()> &AAfterAuth)
{
    // The std::function is captured by value. The parameter refers to a temporary made from the
    // caller's lambda, which is gone by the time the server calls this handler.
    return [AAfterAuth](const std::string &r) {
        if (r.find(BasicUP) == std::string::npos)
            return Response("401 Unauthorized", "who?", "WWW-Authenticate: Basic realm=\"t\"\r\n");
        return AAfterAuth();
    };
}

} // namespace

TEST(HTTPClient, FactorySettings)
{
    THTTPClient *c = CreateHTTPClient();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ConnectTimeout, 25000);
    EXPECT_EQ(c->ReadTimeout, 25000);
    EXPECT_TRUE(c->HandleRedirects);
    EXPECT_EQ(c->UserAgent, QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)"));
    // Unlike a plain delete, this call also resets the caller's own pointer to null.
    FreeHTTPClient(c);
    EXPECT_EQ(c, nullptr);
}

TEST(HTTPClient, PlainGetDecodesCharsetAndSendsNoCredentialsWhenEmpty)
{
    TTestServer s("127.0.0.1", [](const std::string &) {
        // \xFC and \xDF are ü and ß in ISO-8859-1. The literal is split before the e because a hex
        // escape takes in every hex digit that follows it, and \xDFe would not fit into a char.
        return Response("200 OK", "Gr\xFC\xDF" "e", "Content-Type: text/plain; charset=ISO-8859-1\r\n");
    });
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(HTTPGet(s.Url("/x"), QString(), QString()), QStringLiteral("Grüße"));
    const auto reqs = s.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    // rfind with position 0 can match at the very start only, so 0 means that the request begins
    // with this line.
    EXPECT_EQ(reqs[0].rfind("GET /x HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(reqs[0].find("User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\r\n"),
              std::string::npos);
    EXPECT_FALSE(HasHeader(reqs[0], "Authorization"));
}

// Calls the static decoder directly, without a server. Byte 0x80 is a control character in strict
// ISO-8859-1 but the euro sign in Windows-1252, which is how the two are told apart. The three
// bytes of the BOM are removed from the result, leaving just "ok".
TEST(HTTPClient, DecodeBody)
{
    struct Case
    {
        QByteArray Body, ContentType;
        QString Expected;
    } cases[] = {
        {"caf\xC3\xA9", "text/html; charset=utf-8", QStringLiteral("café")},
        {"caf\xC3\xA9", "text/html", QStringLiteral("café")},             // valid UTF-8
        {"caf\xE9", "text/html", QStringLiteral("café")},                 // not UTF-8: Windows-1252
        {"\x80", "text/plain; charset=\"iso-8859-1\"", QStringLiteral("€")}, // Latin-1 read as 1252
        {"\xEF\xBB\xBFok", "text/plain; charset=iso-8859-1", QStringLiteral("ok")}, // BOM wins
    };
    for (const Case &c : cases)
        EXPECT_EQ(THTTPClient::DecodeBody(c.Body, c.ContentType), c.Expected) << c.Body.toStdString();
}

TEST(HTTPClient, AuthenticatesWhenAsked)
{
    TTestServer s("127.0.0.1", NeedsAuth([] { return Response("200 OK", "secret page"); }));
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(HTTPGet(s.Url("/p"), QStringLiteral("u"), QStringLiteral("p")), QStringLiteral("secret page"));
    // A try block rather than EXPECT_THROW, since the code and the message are checked as well.
    // FAIL() returns from the test when the call raises nothing.
    try {
        // The handler never accepts these credentials, so the client has to give up with the 401
        // instead of repeating the request without end.
        HTTPGet(s.Url("/p"), QStringLiteral("u"), QStringLiteral("wrong"));
        FAIL() << "no error";
    } catch (const EHTTPProtocolError &e) {
        EXPECT_EQ(e.ErrorCode(), 401);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 401 Unauthorized"));
    }
}

TEST(HTTPClient, ErrorStatusRaisesWithStatusLine)
{
    TTestServer s("127.0.0.1", [](const std::string &) { return Response("404 Not Found", "nothing here"); });
    ASSERT_TRUE(s.Ok());
    std::unique_ptr<THTTPClient> c(CreateHTTPClient());
    try {
        c->Get(s.Url("/missing"));
        FAIL() << "no error";
    } catch (const EHTTPProtocolError &e) {
        EXPECT_EQ(e.ErrorCode(), 404);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 404 Not Found"));
        // The server's page travels in the exception as raw bytes, apart from the message, which
        // holds the status line alone.
        EXPECT_EQ(e.ErrorBody(), QByteArray("nothing here"));
    }
}

TEST(HTTPClient, FollowsRedirectsOnTheSameHost)
{
    TTestServer s("127.0.0.1", [](const std::string &r) {
        // The space after the path ends the match there, so "/a" wouldn't also take "/ab". Both
        // Location values are relative, so the client must resolve them against the address it has
        // just asked.
        if (r.rfind("GET /a ", 0) == 0)
            return Response("301 Moved Permanently", "moved", "Location: /b\r\n");
        if (r.rfind("GET /b ", 0) == 0)
            return Response("302 Found", "", "Location: /c?x=1\r\n");
        return Response("200 OK", "final");
    });
    ASSERT_TRUE(s.Ok());
    std::unique_ptr<THTTPClient> c(CreateHTTPClient());
    EXPECT_EQ(c->Get(s.Url("/a")), QByteArray("final"));
    // EffectiveURL is the address that gave the final response, query included. The chain /a, /b,
    // /c?x=1 makes the three requests counted below.
    EXPECT_EQ(c->EffectiveURL(), s.Url("/c?x=1"));
    EXPECT_EQ(c->ResponseCode(), 200);
    EXPECT_EQ(s.Requests().size(), 3u);
}

TEST(HTTPClient, DownloadIntoDeviceKeepsOnlyTheFinalBody)
{
    // The redirect page is 13 bytes long: if it reached the device too, the output would have
    // 100013 bytes and begin with that text.
    TTestServer s("127.0.0.1", [](const std::string &r) {
        if (r.rfind("GET /a ", 0) == 0)
            return Response("302 Found", "redirect page", "Location: /b\r\n");
        return Response("200 OK", std::string(100000, 'z'));
    });
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    c.Get(s.Url("/a"), &out);
    EXPECT_EQ(out.data(), QByteArray(100000, 'z'));
}

// 256 MiB of zeros as gzip -9 writes them: about 254 KiB.
QByteArray GzipBomb()
{
    // Returns an empty array when the file can't be made or gzip doesn't finish; the size check in
    // the test then stops it.
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros"));
    QFile f(zeros);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(256) << 20)) // sparse: no disk used
        return {};
    f.close();
    QProcess gz;
    // With -c gzip writes to standard output, from where it is read below, instead of replacing
    // the file.
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-9"), QStringLiteral("-c"), zeros});
    if (!gz.waitForFinished(120000))
        return {};
    return gz.readAllStandardOutput();
}

TEST(HTTPClient, EveryBodyIsBoundedBeforeAndAfterDecompression)
{
    const QByteArray bomb = GzipBomb();
    // Also catches an empty result of GzipBomb(). The data unpacks to roughly a thousand times its
    // size, so a bound applied to the received bytes alone could let it through.
    ASSERT_GT(bomb.size(), 200 * 1024);
    ASSERT_LT(bomb.size(), 300 * 1024);
    const std::string gz(bomb.constData(), size_t(bomb.size()));
    const std::string big(3 << 20, 'x');
    // Captures gz and big by reference, which works because they are declared before the server
    // and so are destroyed after its thread has ended.
    TTestServer s("127.0.0.1", [&](const std::string &r) {
        if (r.rfind("GET /bomb ", 0) == 0)
            return Response("200 OK", gz, "Content-Encoding: gzip\r\nContent-Type: application/rss+xml\r\n");
        if (r.rfind("GET /declared ", 0) == 0)
            return Response("200 OK", big);
        if (r.rfind("GET /undeclared ", 0) == 0) // no length: the end of the connection ends it
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
        // 1 << 20 is 1048576 bytes, exactly the cap of the "/exact" case.
        return Response("200 OK", std::string(1 << 20, 'y'));
    });
    ASSERT_TRUE(s.Ok());

    // Cap becomes MaxBodySize. The body of "/declared" is 3 MiB and its cap is the playlist cap
    // less 2 MiB, so the case needs HTTPPlaylistBodyCap to stay below 5 MiB. Likewise
    // "/undeclared" needs HTTPUpdateTextBodyCap below 3 MiB.
    const struct
    {
        const char *Path;
        qint64 Cap;
        bool Fits;
    } cases[] = {
        {"/bomb", vc::HTTPFeedBodyCap, false},
        {"/bomb", vc::HTTPArtworkBodyCap, false},
        {"/declared", vc::HTTPPlaylistBodyCap - (2 << 20), false},
        {"/undeclared", vc::HTTPUpdateTextBodyCap, false},
        {"/exact", qint64(1) << 20, true},
    };
    for (const auto &c : cases) {
        // Adds the path to the failures reported from this round, since the same checks run for
        // each case.
        SCOPED_TRACE(c.Path);
        // Into memory: raises, with a message that says why.
        THTTPClient mem;
        mem.MaxBodySize = c.Cap;
        if (c.Fits) {
            // The bound is inclusive: a body of exactly Cap bytes is still accepted.
            EXPECT_EQ(mem.Get(s.Url(c.Path)).size(), c.Cap);
        } else {
            try {
                mem.Get(s.Url(c.Path));
                ADD_FAILURE() << "no error";
            } catch (const EHTTPError &e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("is larger than the %1 bytes allowed").arg(c.Cap)))
                    << e.Message().toStdString();
            }
        }
        // Into a device: it never gets more than the bound.
        THTTPClient dev;
        // A new client, so nothing is carried over from the request that may have raised above.
        dev.MaxBodySize = c.Cap;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (c.Fits)
            EXPECT_NO_THROW(dev.Get(s.Url(c.Path), &out));
        else
            EXPECT_THROW(dev.Get(s.Url(c.Path), &out), EHTTPError);
        // Checked after an error as well: the device may keep a part of the body that was written
        // before the bound was met, but no more than Cap bytes.
        EXPECT_LE(out.size(), c.Cap);
    }
}

// A redirect to another host, or to another port of the same host, must not carry the
// credentials along, even when that host asks for them.
TEST(HTTPClient, CredentialsNeverGoToAnotherHost)
{
    for (const char *address : {"127.0.0.2", "127.0.0.1"}) {
        TTestServer other(address, NeedsAuth([] { return Response("200 OK", "credentials leaked"); }));
        ASSERT_TRUE(other.Ok());
        const QString target = other.Url("/landing");
        // This server redirects only after it has accepted u:p, so the client is known to hold
        // working credentials when it reaches the other one. That one answers 401 to a request
        // without them, and this 401 is the expected end.
        TTestServer s("127.0.0.1", NeedsAuth([target] {
                          return Response("302 Found", "", "Location: " + target.toStdString() + "\r\n");
                      }));
        ASSERT_TRUE(s.Ok());
        try {
            HTTPGet(s.Url("/start"), QStringLiteral("u"), QStringLiteral("p"));
            FAIL() << address;
        } catch (const EHTTPProtocolError &e) {
            EXPECT_EQ(e.ErrorCode(), 401);
        }
        const auto reqs = other.Requests();
        // Without this check an empty list would let the loop below pass with nothing looked at.
        ASSERT_FALSE(reqs.empty()) << address;
        for (const std::string &r : reqs)
            EXPECT_FALSE(HasHeader(r, "Authorization")) << address << "\n" << r;
    }
}

TEST(HTTPClient, RedirectsOnlyToHttpAndHttps)
{
    const char *targets[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"};
    for (const char *t : targets) {
        // The address goes out as the Location value unchanged, and the error message must quote
        // it in the same form. Refusal means an exception, not the 302 response handed back to the
        // caller.
        TTestServer s("127.0.0.1", [t](const std::string &) {
            return Response("302 Found", "", std::string("Location: ") + t + "\r\n");
        });
        ASSERT_TRUE(s.Ok());
        try {
            HTTPGet(s.Url("/"), QString(), QString());
            FAIL() << t;
        } catch (const EHTTPError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Redirect to %1 refused: only http and https addresses are followed.")
                                       .arg(QString::fromLatin1(t)));
        }
    }
    // Nor does a request start on any other protocol.
    EXPECT_THROW(HTTPGet(QStringLiteral("file:///etc/passwd"), QString(), QString()), EHTTPError);
}

TEST(HTTPClient, RedirectLoopEnds)
{
    TTestServer s("127.0.0.1", [](const std::string &) { return Response("302 Found", "", "Location: /again\r\n"); });
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    // Counts the redirects followed, not the requests: the first request and three redirects make
    // four requests, and the fourth 302 raises the error.
    c.RedirectMaximum = 3;
    try {
        c.Get(s.Url("/"));
        FAIL();
    } catch (const EHTTPError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Maximum redirects (3) exceeded."));
    }
    EXPECT_EQ(s.Requests().size(), 4u);
}

TEST(HTTPClient, ReadTimeoutOnASilentServer)
{
    // The kernel completes the connection from the listen queue, so connecting works and the wait
    // for a response is what runs out. The empty handler is never called, as no thread is started.
    TTestServer s("127.0.0.1", {}, nullptr, /*AAccept*/ false);
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    // Far below the factory's 25000, so that the test ends quickly.
    c.ReadTimeout = 300;
    try {
        c.Get(s.Url("/"));
        FAIL() << "no time-out";
    } catch (const EHTTPError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Read timed out."));
    }
}

TEST(HTTPClient, SameOriginRule)
{
    struct Case
    {
        const char *A, *B;
        bool Same;
    } cases[] = {
        {"http://h/x", "http://H:80/y", true},
        {"https://h/x", "https://h:443/", true},
        {"http://h/x", "https://h/x", false},
        {"http://h/x", "http://h:8080/x", false},
        {"http://h/x", "http://h2/x", false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(vc::IsSameOrigin(QString::fromLatin1(k.A), QString::fromLatin1(k.B)), k.Same) << k.A << " " << k.B;
}

// ---- TLS -------------------------------------------------------------------------------

class HTTPClientTls : public ::testing::Test
{
protected:
    // Runs once for the suite, so the key pair is generated a single time and shared through the
    // static members. If openssl is missing or fails, Cert is empty, and SetUp() turns that into a
    // skip.
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        if (!vctest::haveProgram(QStringLiteral("openssl")))
            return;
        Cert = Dir->filePath(QStringLiteral("cert.pem"));
        Key = Dir->filePath(QStringLiteral("key.pem"));
        // -x509 makes the certificate self-signed, and -nodes leaves the key without a pass
        // phrase, so the server can load it unattended. The address stands in subjectAltName as an
        // IP entry because that is where a client looks for it when the URL has an address instead
        // of a name.
        const int rc = vctest::runProgram(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), Key, QStringLiteral("-out"), Cert,
             QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (rc != 0)
            Cert.clear();
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the folder with the certificate and the key.
        delete Dir;
        Dir = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so the tests use Cert without
        // checking it.
        if (Cert.isEmpty())
            GTEST_SKIP() << "openssl could not make a certificate";
    }
    // A server context; AMaxVersion limits the protocol (to show old versions refused).
    static std::unique_ptr<SSL_CTX, void (*)(SSL_CTX *)> Context(int AMaxVersion = 0)
    {
        // The pointer frees the context through SSL_CTX_free. The tests declare it before their
        // server, so the server's thread has ended by the time the context goes.
        std::unique_ptr<SSL_CTX, void (*)(SSL_CTX *)> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        SSL_CTX_use_certificate_file(ctx.get(), Cert.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx.get(), Key.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
        // At a higher security level OpenSSL may itself turn down TLS 1.0 and 1.1. The handshake
        // would then fail on the server's side, whatever the client allows, so the level is
        // lowered to 0 here.
        if (AMaxVersion) {
            SSL_CTX_set_security_level(ctx.get(), 0);
            SSL_CTX_set_cipher_list(ctx.get(), "ALL:@SECLEVEL=0");
            SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION);
            SSL_CTX_set_max_proto_version(ctx.get(), AMaxVersion);
        }
        return ctx;
    }
    static TTestServer::THandler Hello()
    {
        return [](const std::string &) { return Response("200 OK", "over tls"); };
    }

    // Static because SetUpTestSuite() fills them before a fixture object exists.
    static QTemporaryDir *Dir;
    static QString Cert, Key;
};
QTemporaryDir *HTTPClientTls::Dir = nullptr;
QString HTTPClientTls::Cert;
QString HTTPClientTls::Key;

TEST_F(HTTPClientTls, SelfSignedCertificateRefusedUnlessTrusted)
{
    auto ctx = Context();
    TTestServer s("127.0.0.1", Hello(), ctx.get());
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    try {
        c.Get(s.Url("/", "https"));
        FAIL() << "an untrusted certificate was accepted";
    } catch (const EHTTPError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"))) << e.Message().toStdString();
    }
    // The self-signed certificate is its own issuer, so naming it as the CA file is enough.
    // Success with the same client and server shows that missing trust caused the refusal above.
    c.CAFile = Cert;
    EXPECT_EQ(c.Get(s.Url("/", "https")), QByteArray("over tls"));
}

TEST_F(HTTPClientTls, HostNameMustMatchTheCertificate)
{
    auto ctx = Context();
    TTestServer s("127.0.0.2", Hello(), ctx.get()); // the certificate names 127.0.0.1
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    // With the certificate trusted, the address is left as the reason for a refusal, and the
    // message has to name it.
    c.CAFile = Cert;
    try {
        c.Get(s.Url("/", "https"));
        FAIL() << "a certificate for another host was accepted";
    } catch (const EHTTPError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.2"))) << e.Message().toStdString();
    }
}

TEST_F(HTTPClientTls, OldProtocolVersionsRefused)
{
    auto ctx = Context(TLS1_1_VERSION);
    TTestServer s("127.0.0.1", Hello(), ctx.get());
    ASSERT_TRUE(s.Ok());
    THTTPClient c;
    // Set so that an untrusted certificate can't be what raises the error; the server offers
    // nothing above TLS 1.1.
    c.CAFile = Cert;
    EXPECT_THROW(c.Get(s.Url("/", "https")), EHTTPError);
}
