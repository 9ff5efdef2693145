// The network reader against real servers on 127.0.0.1: a small scripted HTTP/ICY
// server in this file, and openssl's test server for TLS.
#include "platform/audiolib/net_reader.h"

#include "testsupport/testutil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace vc::net;
using namespace std::chrono_literals;

// Everything here is private to this file: the test executable is shared.
namespace {

namespace {

// A connection as the scripted server sees it.
class Connection {
public:
    Connection(int fd, std::atomic<bool> &stopping, std::mutex &m, std::condition_variable &cv)
        : fd_(fd), stopping_(stopping), m_(m), cv_(cv) {}

    QByteArray request; // request line and headers

    bool send(const QByteArray &data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd_, data.constData() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Sends nothing more until the server shuts down: a stalled station.
    void stall()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stopping_.load(); });
    }

private:
    int fd_;
    std::atomic<bool> &stopping_;
    std::mutex &m_;
    std::condition_variable &cv_;
};

// Accepts connections on 127.0.0.1 and runs the handler for each on its own thread.
class ScriptServer {
public:
    using Handler = std::function<void(Connection &)>;

    explicit ScriptServer(Handler handler) : handler_(std::move(handler))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("test server: cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~ScriptServer()
    {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            for (int fd : clients_)
                ::shutdown(fd, SHUT_RDWR);
        }
        cv_.notify_all();
        acceptor_.join();
        for (std::thread &t : workers_)
            t.join();
        ::close(listen_);
    }

    int port() const { return port_; }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + path;
    }
    QList<QByteArray> requests() const
    {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    void acceptLoop()
    {
        while (!stopping_.load()) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_);
            clients_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        Connection c(fd, stopping_, m_, cv_);
        char buf[4096];
        while (!c.request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            c.request.append(buf, n);
        }
        {
            std::lock_guard lock(m_);
            requests_.append(c.request);
        }
        if (c.request.contains("\r\n\r\n"))
            handler_(c);
        ::shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(m_);
        std::erase(clients_, fd);
        ::close(fd);
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::atomic<bool> stopping_{false};
    std::vector<int> clients_;
    QList<QByteArray> requests_;
};

QByteArray pathOf(const QByteArray &request)
{
    const QList<QByteArray> parts = request.left(request.indexOf("\r\n")).split(' ');
    return parts.value(1);
}

QByteArray pattern(int n, int seed = 0)
{
    QByteArray p(n, '\0');
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<char>((i * 7 + i / 251 + seed) % 256);
    return p;
}

// Payload with ICY metadata every `interval` bytes; metas[i] follows interval i.
QByteArray icyBody(const QByteArray &payload, int interval, const std::vector<QByteArray> &metas)
{
    QByteArray out;
    size_t m = 0;
    for (qsizetype pos = 0; pos < payload.size(); pos += interval) {
        out += payload.mid(pos, interval);
        if (pos + interval > payload.size())
            break;
        const QByteArray meta = m < metas.size() ? metas[m++] : QByteArray();
        const int blocks = static_cast<int>((meta.size() + 15) / 16);
        out += static_cast<char>(blocks);
        out += meta;
        out += QByteArray(blocks * 16 - meta.size(), '\0');
    }
    return out;
}

// Reads until the end; returns the data and the last read() result (0 or -1).
QByteArray readAll(NetReader &r, int64_t *last = nullptr, int chunk = 1500)
{
    QByteArray all;
    std::vector<char> buf(chunk);
    for (;;) {
        const int64_t n = r.read(buf.data(), chunk);
        if (n <= 0) {
            if (last)
                *last = n;
            return all;
        }
        all.append(buf.data(), n);
    }
}

const QByteArray kTitle1 = "StreamTitle='AC;DC - Don't Stop';StreamUrl='http://station.example/now';";
const QByteArray kTitle2 = "StreamTitle='Guns N' Roses - It's So Easy';";

} // namespace

// --- A station with metadata -----------------------------------------------------

struct StatusCase {
    const char *name;
    QByteArray statusLine;
    bool icy;
};

class NetIcyStation : public ::testing::TestWithParam<StatusCase> {};

TEST_P(NetIcyStation, DeliversAudioWithoutMetadataAndReportsTitleChanges)
{
    const StatusCase sc = GetParam();
    const QByteArray payload = pattern(12000);
    // Title 1, the same again (no change), an empty interval, title 2.
    const QByteArray body = icyBody(payload, 1000, {kTitle1, kTitle1, "", kTitle2});
    ScriptServer server([&](Connection &c) {
        c.send(sc.statusLine + "\r\nContent-Type: audio/mpeg\r\nicy-name: Test FM\r\n"
               "icy-description: Tests;all day\r\nicy-metaint: 1000\r\nicy-br: 128\r\n\r\n");
        c.send(body);
    });

    NetOptions o;
    o.userAgent = "VellacastTest/1";
    NetReader r(server.url("/live"), o);
    QList<QByteArray> headerLines;
    std::vector<std::pair<QByteArray, int64_t>> metas;
    r.onHeaders = [&](const QList<QByteArray> &h) { headerLines = h; };
    r.onMetadata = [&](const QByteArray &m, int64_t pos) { metas.emplace_back(m, pos); };
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();

    int64_t last = 1;
    EXPECT_EQ(readAll(r, &last), payload);
    EXPECT_EQ(last, 0) << "a clean end reads as 0";
    EXPECT_EQ(r.error(), NetError::None);
    EXPECT_TRUE(r.errorString().isEmpty());
    EXPECT_TRUE(r.isFinished());
    EXPECT_FALSE(r.isConnected());
    EXPECT_EQ(r.downloadPosition(), 12000);
    EXPECT_EQ(r.readPosition(), 12000);
    EXPECT_EQ(r.bufferedBytes(), 0);

    ASSERT_EQ(metas.size(), 2u) << "a repeated block is no change";
    EXPECT_EQ(metas[0].first, kTitle1);
    EXPECT_EQ(metas[0].second, 1000);
    EXPECT_EQ(metas[1].first, kTitle2);
    EXPECT_EQ(metas[1].second, 4000);
    EXPECT_EQ(r.metadata(), kTitle2);
    EXPECT_EQ(parseIcyMetadata(metas[0].first).streamTitle, "AC;DC - Don't Stop");
    EXPECT_EQ(parseIcyMetadata(metas[0].first).streamUrl, "http://station.example/now");
    EXPECT_EQ(parseIcyMetadata(r.metadata()).streamTitle, "Guns N' Roses - It's So Easy");

    EXPECT_EQ(r.isIcyResponse(), sc.icy);
    EXPECT_EQ(r.httpStatus(), 200);
    EXPECT_EQ(r.metaInterval(), 1000);
    const QList<QByteArray> headers = r.headers();
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers.first(), sc.statusLine);
    EXPECT_EQ(headerLines, headers);
    EXPECT_TRUE(headers.contains("icy-name: Test FM"));
    EXPECT_EQ(r.headerValue("ICY-DESCRIPTION"), "Tests;all day");
    EXPECT_EQ(r.bufferCapacity(), 5000 * 128 / 8) << "5 s at the announced 128 kbps";
    EXPECT_EQ(r.effectiveUrl(), server.url("/live"));

    const QByteArray request = server.requests().value(0);
    EXPECT_TRUE(request.startsWith("GET /live HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("\r\nIcy-MetaData: 1\r\n"));
    EXPECT_TRUE(request.contains("\r\nUser-Agent: VellacastTest/1\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Servers, NetIcyStation,
                         ::testing::Values(StatusCase{"icecast", "HTTP/1.0 200 OK", false},
                                           StatusCase{"shoutcastV1", "ICY 200 OK", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NetReader, StreamWithoutMetaintIsAllPayload)
{
    const QByteArray payload = pattern(30000, 3);
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Type: audio/ogg\r\nContent-Length: 30000\r\n\r\n");
        c.send(payload);
    });
    NetReader r(server.url("/a.ogg"));
    ASSERT_TRUE(r.open());
    EXPECT_EQ(readAll(r), payload);
    EXPECT_EQ(r.metaInterval(), 0);
    EXPECT_TRUE(r.metadata().isEmpty());
    EXPECT_EQ(r.error(), NetError::None);
}

// --- Buffer and back-pressure ------------------------------------------------------

TEST(NetReader, BufferStaysBoundedAndASlowDecoderIsNoTimeout)
{
    // 1 s at 160 kbps = 20000 bytes of buffer; the station has 1 MB to send.
    const QByteArray payload = pattern(1000000, 5);
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-br: 160\r\n\r\n");
        c.send(payload);
    });
    NetOptions o;
    o.bufferMs = 1000;
    o.prebufferPercent = 100;
    // Long enough that a loaded machine's pauses in the server's sending stay under it,
    // short against the decoder's pause below.
    o.readTimeoutMs = 1000;
    NetReader r(server.url("/big"), o);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.bufferCapacity(), 20000);
    EXPECT_GE(r.bufferedBytes(), 20000);
    // The decoder takes its time; the reader is waiting for room, not for the
    // server, so its read time-out must not fire.
    std::this_thread::sleep_for(3000ms);
    const int64_t overshoot = r.bufferedBytes() - r.bufferCapacity();
    EXPECT_LT(overshoot, 16 * 1024 + 1) << "at most one network block beyond the buffer";
    EXPECT_LT(r.downloadPosition(), 200000) << "the reader must stop taking data while full";

    QByteArray all;
    std::vector<char> buf(4096);
    int64_t n;
    while ((n = r.read(buf.data(), 4096)) > 0) {
        all.append(buf.data(), n);
        ASSERT_LE(r.bufferedBytes(), r.bufferCapacity() + 16 * 1024);
        // The download goes on between the calls: only this thread takes data out, so what
        // waits can only grow meanwhile, and the unread download lies between two looks.
        const int64_t before = r.bufferedBytes();
        const int64_t unread = r.downloadPosition() - r.readPosition();
        const int64_t after = r.bufferedBytes();
        ASSERT_LE(before, unread);
        ASSERT_LE(unread, after);
    }
    EXPECT_EQ(n, 0) << r.errorString().toStdString();
    EXPECT_EQ(all, payload);
}

TEST(NetReader, BitrateFromTheDecoderResizesTheBuffer)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/flac\r\n\r\n");
        c.stall();
    });
    NetOptions o;
    o.bufferMs = 2000;
    o.prebufferPercent = 0;
    NetReader r(server.url("/flac"), o);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.bufferCapacity(), 2000 * 128 / 8) << "the default bitrate until one is known";
    r.setBitrate(1000);
    EXPECT_EQ(r.bufferCapacity(), 2000 * 1000 / 8);
    r.setBitrate(1);
    EXPECT_EQ(r.bufferCapacity(), 16 * 1024) << "never below one network block";
}

// --- Time-outs and failures ----------------------------------------------------------

TEST(NetReader, StalledServerEndsTheReadWithATimeout)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
        c.send(pattern(500));
        c.stall();
    });
    NetOptions o;
    o.readTimeoutMs = 300;
    o.prebufferPercent = 0;
    NetReader r(server.url("/stall"), o);
    ASSERT_TRUE(r.open());
    const auto start = std::chrono::steady_clock::now();
    int64_t last = 1;
    const QByteArray got = readAll(r, &last);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got, pattern(500)) << "what arrived is still delivered";
    EXPECT_EQ(last, -1);
    EXPECT_EQ(r.error(), NetError::Timeout);
    EXPECT_EQ(r.errorString(), "The server sent nothing for 300 ms.");
    EXPECT_GE(waited, 250ms);
    EXPECT_FALSE(r.isConnected());
}

TEST(NetReader, SilentServerFailsTheConnectWithATimeout)
{
    ScriptServer server([&](Connection &c) { c.stall(); });
    NetOptions o;
    o.connectTimeoutMs = 300;
    NetReader r(server.url("/mute"), o);
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), NetError::Timeout);
    EXPECT_EQ(r.errorString(), "No answer from the server within 300 ms.");
    char b[16];
    EXPECT_EQ(r.read(b, sizeof b), -1);
}

TEST(NetReader, AbortWakesABlockedRead)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\n\r\n");
        c.stall();
    });
    NetOptions o;
    o.prebufferPercent = 0;
    NetReader r(server.url("/wait"), o); // no read time-out: only abort ends it
    ASSERT_TRUE(r.open());
    std::atomic<int64_t> result{1};
    std::thread decoder([&] {
        char b[64];
        result = r.read(b, sizeof b);
    });
    r.abort();
    decoder.join();
    EXPECT_EQ(result.load(), -1);
    r.close();
    EXPECT_EQ(r.error(), NetError::Aborted);
    EXPECT_TRUE(r.isFinished());
}

TEST(NetReader, HttpErrorStatusFailsWithItsReason)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot here!");
    });
    NetReader r(server.url("/gone"));
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), NetError::Http);
    EXPECT_EQ(r.httpStatus(), 404);
    EXPECT_EQ(r.errorString(), "The server answered 404 Not Found.");
    EXPECT_EQ(r.headers().value(0), "HTTP/1.1 404 Not Found");
}

TEST(NetReader, ConnectionRefusedIsAConnectError)
{
    int port;
    {
        ScriptServer server([](Connection &) {});
        port = server.port();
    }
    NetReader r("http://127.0.0.1:" + QByteArray::number(port) + "/x");
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), NetError::Connect);
    EXPECT_FALSE(r.errorString().isEmpty());
}

// --- Protocols and redirects -------------------------------------------------------------

struct RefusedCase {
    const char *name;
    QByteArray url;
    NetError error;
    QString message;
};

class NetRefusedAddress : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NetRefusedAddress, IsNeverOpened)
{
    const RefusedCase c = GetParam();
    NetReader r(c.url);
    EXPECT_FALSE(r.start());
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(r.errorString(), c.message);
    EXPECT_TRUE(r.isFinished());
    char b[4];
    EXPECT_EQ(r.read(b, 4), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NetRefusedAddress,
    ::testing::Values(
        RefusedCase{"file", "file:///etc/passwd", NetError::Protocol,
                    "Only http and https addresses can be opened (not \"file:\")."},
        RefusedCase{"ftp", "ftp://127.0.0.1/x.mp3", NetError::Protocol,
                    "Only http and https addresses can be opened (not \"ftp:\")."},
        RefusedCase{"localPath", "/etc/passwd", NetError::BadUrl, "Not a valid network address."},
        RefusedCase{"empty", "", NetError::BadUrl, "Not a valid network address."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NetReader, RedirectToAFileIsRefused)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    });
    NetReader r(server.url("/moved"));
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), NetError::Protocol);
    EXPECT_TRUE(r.errorString().startsWith("Redirect refused: only http and https addresses can be opened"))
        << r.errorString().toStdString();
    EXPECT_EQ(r.downloadPosition(), 0);
}

TEST(NetReader, RedirectWithinHttpIsFollowed)
{
    const QByteArray payload = pattern(4000, 9);
    ScriptServer server([&](Connection &c) {
        if (pathOf(c.request) == "/old") {
            c.send("HTTP/1.1 301 Moved Permanently\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Moved FM\r\n\r\n");
        c.send(payload);
    });
    NetReader r(server.url("/old"));
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();
    EXPECT_EQ(readAll(r), payload);
    EXPECT_EQ(r.effectiveUrl(), server.url("/new"));
    EXPECT_EQ(r.headers().value(0), "HTTP/1.0 200 OK") << "the final response's headers only";
    EXPECT_EQ(r.headerValue("icy-name"), "Moved FM");
}

TEST(NetReader, CredentialsAreNotShownInTheAddress)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\n\r\n");
        c.send(pattern(100));
    });
    NetReader r("http://dj:secret@127.0.0.1:" + QByteArray::number(server.port()) + "/live");
    ASSERT_TRUE(r.open());
    readAll(r);
    EXPECT_EQ(r.effectiveUrl(), server.url("/live"));
    EXPECT_TRUE(server.requests().value(0).contains("Authorization: Basic ZGo6c2VjcmV0"))
        << "the station itself gets the login";
}

TEST(NetReader, CredentialsAreNotPassedToAnotherHost)
{
    ScriptServer other([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\n\r\n");
        c.send(pattern(100));
    });
    ScriptServer station([&](Connection &c) {
        c.send("HTTP/1.1 302 Found\r\nLocation: " + other.url("/elsewhere") + "\r\nContent-Length: 0\r\n\r\n");
    });
    NetReader r("http://dj:secret@127.0.0.1:" + QByteArray::number(station.port()) + "/live");
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();
    EXPECT_EQ(readAll(r), pattern(100));
    EXPECT_TRUE(station.requests().value(0).contains("Authorization: Basic"));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().value(0).contains("Authorization")) << "another port is another server";
}

// --- Playlists -------------------------------------------------------------------------

TEST(NetReader, PlaylistOpensItsFirstNetworkEntryOnly)
{
    const QByteArray payload = pattern(3000, 2);
    int port = 0;
    ScriptServer server([&](Connection &c) {
        const QByteArray path = pathOf(c.request);
        if (path == "/listen.pls") {
            c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n[playlist]\r\n"
                   "File1=file:///etc/passwd\r\nFile2=http://127.0.0.1:"
                   + QByteArray::number(port) + "/stream\r\nNumberOfEntries=2\r\n");
        } else if (path == "/local.m3u") {
            c.send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n#EXTM3U\r\n/etc/passwd\r\nfile:///etc/shadow\r\n");
        } else {
            c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
            c.send(payload);
        }
    });
    port = server.port();
    NetOptions o;
    o.processPlaylists = true;
    {
        NetReader r(server.url("/listen.pls"), o);
        ASSERT_TRUE(r.open()) << r.errorString().toStdString();
        EXPECT_EQ(readAll(r), payload);
        EXPECT_EQ(r.effectiveUrl(), server.url("/stream"));
    }
    {
        NetReader r(server.url("/local.m3u"), o);
        EXPECT_FALSE(r.open());
        EXPECT_EQ(r.error(), NetError::Playlist);
        EXPECT_EQ(r.errorString(), "The playlist has no http or https address.");
    }
    for (const QByteArray &req : server.requests())
        EXPECT_FALSE(req.contains("passwd") || req.contains("shadow"));
    {
        // Without playlist processing the playlist is just data.
        NetReader r(server.url("/listen.pls"));
        ASSERT_TRUE(r.open());
        EXPECT_TRUE(readAll(r).startsWith("[playlist]"));
    }
}

// --- Per-stream options ----------------------------------------------------------------------

TEST(NetReader, OptionsBelongToEachStream)
{
    ScriptServer server([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\n\r\n");
        c.stall();
    });
    NetOptions a;
    a.userAgent = "RelayAgent";
    a.prebufferPercent = 0;
    NetOptions b;
    b.userAgent = "PlaylistAgent";
    b.prebufferPercent = 0;
    b.bufferMs = 9000;
    NetReader ra(server.url("/a"), a);
    NetReader rb(server.url("/b"), b);
    ASSERT_TRUE(ra.open());
    ASSERT_TRUE(rb.open());
    EXPECT_EQ(ra.bufferCapacity(), 5000 * 128 / 8);
    EXPECT_EQ(rb.bufferCapacity(), 9000 * 128 / 8);
    ra.close();
    rb.close();
    const QList<QByteArray> reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2);
    for (const QByteArray &req : reqs) {
        if (pathOf(req) == "/a")
            EXPECT_TRUE(req.contains("User-Agent: RelayAgent\r\n"));
        else
            EXPECT_TRUE(req.contains("User-Agent: PlaylistAgent\r\n"));
    }
}

TEST(NetReader, ProxyOptionSendsTheRequestThroughTheProxy)
{
    const QByteArray payload = pattern(2000, 4);
    ScriptServer proxy([&](Connection &c) {
        c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
        c.send(payload);
    });
    NetOptions o;
    o.proxy = "user:pw@127.0.0.1:" + QByteArray::number(proxy.port());
    NetReader r("http://radio.invalid:8000/live", o);
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();
    EXPECT_EQ(readAll(r), payload);
    const QByteArray req = proxy.requests().value(0);
    EXPECT_TRUE(req.startsWith("GET http://radio.invalid:8000/live HTTP/1.1\r\n")) << req.toStdString();
    EXPECT_TRUE(req.contains("Proxy-Authorization: Basic dXNlcjpwdw=="));
}

// --- TLS ------------------------------------------------------------------------------------

TEST(NetReader, HttpsWithAnUntrustedCertificateIsRefused)
{
    if (!vctest::haveProgram("openssl"))
        GTEST_SKIP() << "openssl not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = dir.filePath("key.pem");
    const QString cert = dir.filePath("cert.pem");
    ASSERT_EQ(vctest::runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                             cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                             "subjectAltName=IP:127.0.0.1"}),
              0);
    int port;
    {
        ScriptServer probe([](Connection &) {});
        port = probe.port();
    }
    QProcess server;
    server.start("openssl", {"s_server", "-accept", QString::number(port), "-cert", cert, "-key", key, "-www",
                             "-quiet"});
    ASSERT_TRUE(server.waitForStarted());
    // Ready once it accepts a TCP connection.
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(port));
            bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
            // Probing a port of the ephemeral range can connect the socket to itself.
            sockaddr_in local{};
            socklen_t len = sizeof local;
            if (ok && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0
                && local.sin_port == addr.sin_port)
                ok = false;
            ::close(fd);
            return ok;
        },
        10000));
    NetReader r("https://127.0.0.1:" + QByteArray::number(port) + "/");
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.error(), NetError::Tls) << r.errorString().toStdString();
    EXPECT_EQ(r.downloadPosition(), 0);
    server.kill();
    server.waitForFinished();
}

} // namespace
