// The remote server under clients that send too much, too slowly or with a wrong password,
// on loopback: what this process keeps meanwhile, and how soon a good client is answered.
#include "core/playerini.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"
#include "player/remote/vc_remoteserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace remotetest;

// The resident size of this process in KiB.
long RssKiB()
{
    return ProcessStatusKiB("VmRSS:");
}

// A raw loopback connection.
class TRaw
{
public:
    // AFrom: the loopback address to connect from (127.0.0.1 when null).
    explicit TRaw(int APort, const char *AFrom = nullptr)
    {
        FFd = socket(AF_INET, SOCK_STREAM, 0);
        if (AFrom) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, AFrom, &from.sin_addr);
            if (bind(FFd, reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0) {
                close(FFd);
                FFd = -1;
                return;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(APort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(FFd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
            close(FFd);
            FFd = -1;
        }
    }
    ~TRaw()
    {
        if (FFd >= 0)
            close(FFd);
    }
    bool Ok() const { return FFd >= 0; }
    // False once the server no longer takes data.
    bool Send(const QByteArray &AData)
    {
        qsizetype at = 0;
        while (at < AData.size()) {
            pollfd p{FFd, POLLOUT, 0};
            if (poll(&p, 1, 10000) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                return false;
            const ssize_t n = send(FFd, AData.constData() + at, size_t(AData.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }
    // What the server sent until it closed, or ATimeoutMs passed.
    QByteArray ReadAll(int ATimeoutMs)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ATimeoutMs) {
            pollfd p{FFd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[65536];
            const ssize_t n = recv(FFd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

private:
    int FFd = -1;
};

class RemoteLimits : public ::testing::Test
{
protected:
    void SetUp() override { Client.Start(nullptr); }
    void TearDown() override { Client.Remote.Stop(); }
    int Port() const { return Client.Ini.RemotePort; }
    // A good request's answer time in ms, by curl (the main thread turning meanwhile).
    qint64 GoodAnswerMs(int *AStatus = nullptr) const
    {
        QElapsedTimer t;
        t.start();
        const TReply r = Client.Ask(QStringLiteral("action=status"));
        if (AStatus)
            *AStatus = r.Status;
        return t.elapsed();
    }
    // Sends AData in pieces on a thread; how much the server took before it stopped taking.
    static qint64 SendUntilRefused(TRaw &AConn, const QByteArray &AHead, qint64 ATotal, const QByteArray &APiece)
    {
        if (!AConn.Send(AHead))
            return 0;
        qint64 sent = 0;
        while (sent < ATotal && AConn.Send(APiece))
            sent += APiece.size();
        return sent;
    }
    TRemoteClient Client;
};

TEST_F(RemoteLimits, RequestHeadsAreBoundedBeforeTheyAreKept)
{
    struct TCase
    {
        const char *What;
        QByteArray Head;
        qint64 Total;
        QByteArray Piece;
        QByteArray Status;
    };
    const QByteArray header = "X-Filler: " + QByteArray(988, 'h') + "\r\n";
    const TCase cases[] = {
        // 40 000 headers of 1000 bytes: 40 MB.
        {"many headers", "GET /?pass=pw&action=status HTTP/1.1\r\nHost: x\r\n", 40000LL * header.size(), header,
         "431"},
        // One header line with no end.
        {"one endless header", "GET /?pass=pw&action=status HTTP/1.1\r\nX-Long: ", 40LL << 20, QByteArray(65536, 'l'),
         "431"},
        // A request line with no end.
        {"endless request line", "GET /?pass=", 40LL << 20, QByteArray(65536, 'q'), "414"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const long before = RssKiB();
        TRaw conn(Port());
        ASSERT_TRUE(conn.Ok());
        qint64 sent = 0;
        std::thread sender([&] { sent = SendUntilRefused(conn, c.Head, c.Total, c.Piece); });
        const QByteArray answer = conn.ReadAll(20000);
        sender.join();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + c.Status)) << answer.left(200).constData();
        // Refused long before the whole was sent; what it sent was not kept.
        EXPECT_LT(sent, c.Total / 2);
        EXPECT_LT(RssKiB() - before, 8 * 1024);
    }
    int status = 0;
    GoodAnswerMs(&status);
    EXPECT_EQ(status, 200);
}

TEST_F(RemoteLimits, BodiesNobodyReadsAreNeverBuffered)
{
    const long before = RssKiB();
    // A method the server does not answer, with a body of 1 GiB announced; 64 MiB sent.
    TRaw put(Port());
    ASSERT_TRUE(put.Ok());
    qint64 sent = 0;
    const QByteArray head = "PUT /?pass=pw HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n";
    std::thread sender([&] { sent = SendUntilRefused(put, head, 64LL << 20, QByteArray(1 << 20, 'p')); });
    const QByteArray answer = put.ReadAll(20000);
    sender.join();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.left(200).constData();
    EXPECT_LT(sent, 32LL << 20);
    EXPECT_LT(RssKiB() - before, 8 * 1024);

    // A body beyond the largest upload is refused before a byte of it is read.
    TRaw huge(Port());
    ASSERT_TRUE(huge.Ok());
    ASSERT_TRUE(huge.Send("POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: 4294967296\r\n\r\n"));
    const QByteArray refused = huge.ReadAll(20000);
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 413")) << refused.left(200).constData();
}

// Form uploads show their sender first: nothing goes to the temporary folder, and little is
// read, before the password is checked; a take before its credentials is refused too.
TEST_F(RemoteLimits, FormUploadsAreNotSpooledBeforeThePassword)
{
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QList<QByteArray> fronts = {"user=&pass=wrong&action=remotevt&fn=a.mp3&pos=1&vt=",
                                      "action=remotevt&fn=a.mp3&pos=1&vt="};
    for (const QByteArray &front : fronts) {
        SCOPED_TRACE(front.constData());
        TRaw conn(Port());
        ASSERT_TRUE(conn.Ok());
        const qint64 total = 160LL << 20;
        const QByteArray head = "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " + QByteArray::number(total + front.size()) + "\r\n\r\n" + front;
        qint64 sent = 0;
        std::atomic<bool> spooled{false};
        std::thread sender([&] { sent = SendUntilRefused(conn, head, total, QByteArray(1 << 20, 'A')); });
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (!QDir(tmp.path()).entryList(QDir::Files).isEmpty())
                spooled = true;
            answer += conn.ReadAll(50);
            if (answer.contains("\r\n\r\n") && answer.contains("E: Incorrect password"))
                break;
        }
        sender.join();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << answer.left(300).constData();
        EXPECT_TRUE(answer.endsWith("E: Incorrect password"));
        EXPECT_FALSE(spooled);
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
        EXPECT_LT(sent, 32LL << 20);
    }
    qputenv("TMPDIR", oldTmp);
}

// Clients that trickle their heads or connect and send nothing hold no worker: a good
// client is answered meanwhile, and a trickling one is cut off at the head's time limit.
TEST_F(RemoteLimits, SlowAndIdleClientsDoNotStallOthers)
{
    std::vector<std::unique_ptr<TRaw>> idle, slow;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<TRaw>(Port()));
        slow.push_back(std::make_unique<TRaw>(Port()));
        ASSERT_TRUE(idle.back()->Ok() && slow.back()->Ok());
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const QByteArray text = "GET /?pass=pw&action=status HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        for (int i = 0; i < 200 && !stop; ++i) {
            for (auto &s : slow)
                s->Send(text.mid(i % text.size(), 1));
            for (int w = 0; w < 5 && !stop; ++w)
                QThread::msleep(100);
        }
    });
    QThread::msleep(1500);
    int status = 0;
    const qint64 ms = GoodAnswerMs(&status);
    EXPECT_EQ(status, 200);
    // Far below the head's time limit, which the stalled clients would otherwise impose.
    EXPECT_LT(ms, vc::cRequestHeadTimeoutMs / 3) << ms << " ms";
    // The trickling clients end with the head's time limit.
    QElapsedTimer t;
    t.start();
    const QByteArray cut = slow.front()->ReadAll(vc::cRequestHeadTimeoutMs * 3);
    EXPECT_TRUE(cut.startsWith("HTTP/1.1 408")) << cut.left(200).constData();
    EXPECT_LT(t.elapsed(), vc::cRequestHeadTimeoutMs * 3 - 1000);
    stop = true;
    trickle.join();
}

// The pause after a wrong password holds no worker: many such clients at once do not delay
// a good one, and each still gets its answer after the pause.
TEST_F(RemoteLimits, WrongPasswordPauseHoldsNoWorker)
{
    constexpr int cBad = 300;
    std::vector<std::unique_ptr<TRaw>> bad;
    QElapsedTimer t;
    t.start();
    // All connected first, then all asking at once; from an address of their own, as the
    // good client's is never bounded by another's guesses.
    for (int i = 0; i < cBad; ++i) {
        bad.push_back(std::make_unique<TRaw>(Port(), "127.0.0.3"));
        ASSERT_TRUE(bad.back()->Ok());
    }
    for (auto &b : bad)
        ASSERT_TRUE(b->Send("GET /?pass=wrong&action=status HTTP/1.1\r\nHost: x\r\n\r\n"));
    t.restart();
    int status = 0;
    const qint64 ms = GoodAnswerMs(&status);
    EXPECT_EQ(status, 200);
    // With a worker held for each pause, 300 pauses over 25 workers take 2.4 s.
    EXPECT_LT(ms, 1200) << ms << " ms";
    // Each gets its answer after the pause: a refusal, or (past the bound) 429.
    int refused = 0, bounded = 0;
    for (auto &b : bad) {
        const QByteArray answer = b->ReadAll(10000);
        refused += answer.startsWith("HTTP/1.1 401") && answer.endsWith("E001: Wrong password") ? 1 : 0;
        bounded += answer.startsWith("HTTP/1.1 429") ? 1 : 0;
    }
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_EQ(refused + bounded, cBad);
    EXPECT_LE(refused, vc::RemoteGuessBound + 25); // those already past the check when the bound was reached
    EXPECT_GE(bounded, cBad - vc::RemoteGuessBound - 25);
}

// Wrong passwords are bounded per address across connections: past the bound, that
// address is answered 429 after a pause, its password not even looked at, while the right
// password from another address is answered at once.
TEST_F(RemoteLimits, WrongPasswordsAreBoundedPerAddress)
{
    const auto ask = [&](const char *AFrom, const char *APass, qint64 *AMs = nullptr) {
        TRaw c(Port(), AFrom);
        EXPECT_TRUE(c.Ok());
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(c.Send(QByteArray("GET /?pass=") + APass + "&action=status HTTP/1.1\r\nHost: x\r\n\r\n"));
        const QByteArray answer = c.ReadAll(10000);
        if (AMs)
            *AMs = t.elapsed();
        return answer.left(12);
    };
    for (int i = 0; i < vc::RemoteGuessBound; ++i)
        EXPECT_EQ(ask("127.0.0.5", "wrong"), QByteArray("HTTP/1.1 401")) << i;
    qint64 ms = 0;
    EXPECT_EQ(ask("127.0.0.5", "wrong", &ms), QByteArray("HTTP/1.1 429"));
    EXPECT_GE(ms, 900);
    EXPECT_EQ(ask("127.0.0.5", "pw"), QByteArray("HTTP/1.1 429")); // no more guesses, right or not
    for (const char *other : {"127.0.0.1", "127.0.0.6"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(ask(other, "pw", &ms), QByteArray("HTTP/1.1 200"));
        EXPECT_LT(ms, 900);
        EXPECT_EQ(ask(other, "wrong"), QByteArray("HTTP/1.1 401"));
    }
}

} // namespace
