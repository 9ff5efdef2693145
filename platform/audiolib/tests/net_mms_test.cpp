// MMS addresses go to FFmpeg's own MMS protocols: over HTTP first, then over TCP, each a real
// connection to a local server that records what it was sent; refusals end with an error.
#include "audiolib_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace altest;

namespace {

// Accepts up to two connections on 127.0.0.1, keeps what each sent first, and closes it.
class RecordingServer
{
public:
    RecordingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 2);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (int i = 0; i < 2; ++i) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                timeval tv{2, 0};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                char buf[4096];
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                {
                    std::lock_guard g(m_lock);
                    m_requests << QByteArray(buf, n > 0 ? int(n) : 0);
                }
                ::close(c);
            }
        });
    }
    ~RecordingServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int Port() const { return m_port; }
    QList<QByteArray> Requests()
    {
        std::lock_guard g(m_lock);
        return m_requests;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    QList<QByteArray> m_requests;
};

class Mms : public AudioTest
{
};

TEST_F(Mms, AnMmsAddressIsTriedOverHttpThenTcp)
{
    RecordingServer server;
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 3000);
    const QByteArray url = "mms://127.0.0.1:" + QByteArray::number(server.Port()) + "/live";
    EXPECT_EQ(BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_NE(BASS_ErrorGetCode(), BASS_ERROR_PROTOCOL); // taken, not refused as an unknown protocol
    ASSERT_TRUE(vctest::waitUntil([&] { return server.Requests().size() == 2; }, 10000))
        << "connections: " << server.Requests().size();
    const QList<QByteArray> r = server.Requests();
    // MMS over HTTP: a GET with the media player's agent; then MMS over TCP: its binary
    // command header with the protocol's signature (0xB00BFACE, little-endian).
    EXPECT_TRUE(r[0].startsWith("GET /live")) << r[0].constData();
    EXPECT_TRUE(r[0].contains("NSPlayer")) << r[0].constData();
    EXPECT_TRUE(r[1].contains(QByteArray("\xce\xfa\x0b\xb0", 4))) << r[1].toHex().constData();
}

TEST_F(Mms, ExplicitTransportsAndRefusals)
{
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 3000);
    {
        RecordingServer server;
        const QByteArray url = "mmsh://127.0.0.1:" + QByteArray::number(server.Port()) + "/a";
        EXPECT_EQ(BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
        ASSERT_TRUE(vctest::waitUntil([&] { return !server.Requests().isEmpty(); }, 10000));
        EXPECT_TRUE(server.Requests().first().startsWith("GET /a"));
    }
    // Nobody listens: a clear failure at once, never a stream.
    for (const char *url : {"mms://127.0.0.1:1/x", "mmst://127.0.0.1:1/x"}) {
        EXPECT_EQ(BASS_StreamCreateURL(url, 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u) << url;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN) << url;
    }
}

} // namespace
