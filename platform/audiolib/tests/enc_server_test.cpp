// The stream server with real listeners: ffprobe and curl, ICY titles, a refusal,
// a listen address that limits who can connect, and a port already taken.
#include "platform/audiolib/audiolib_encode.h"

#include "audiolib_fixture.h"
#include "enc_support.h"

#include <QProcess>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace altest;

namespace {

// Puts a real encoder behind the stream server and checks what clients on the loopback address get
// from it. StartServing runs lame on a generated tone, opens the server on a port the system
// picks, and starts a thread that reads the channel, which is what moves audio through the encoder
// to the listeners. OnClient is called as clients come and go and keeps its counts in Listeners
// under the mutex; the tests poll or compare those counts. The feeder thread has to be joined
// before the encoder is stopped, which TearDown does.
struct Listeners
{
    std::mutex m;
    int connected = 0;
    int left = 0;
    int refused = 0;
};

// Returning FALSE turns the client away. A refused client is counted in refused and not in
// connected, so the two counts never overlap.
BOOL OnClient(HENCODE, BOOL connect, const char *, char *headers, void *user)
{
    auto *l = static_cast<Listeners *>(user);
    std::lock_guard g(l->m);
    if (!connect) {
        ++l->left;
        return TRUE;
    }
    // The headers come as strings laid end to end, closed by an empty one. Stepping by strlen + 1
    // passes the terminator, so "A: 1\0B: 2\0\0" yields two strings and then stops. A null pointer
    // ends the loop at once.
    for (const char *h = headers; h && *h; h += std::strlen(h) + 1) {
        if (std::strcmp(h, "User-Agent: refuse-me") == 0) {
            ++l->refused;
            return FALSE;
        }
    }
    ++l->connected;
    return TRUE;
}

class Server : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        if (!vctest::haveProgram("lame") || !vctest::haveProgram("curl"))
            GTEST_SKIP() << "lame or curl not installed";
    }
    void TearDown() override
    {
        // The thread is told to stop and joined before the encoder goes away, since it reads the
        // encoder's channel and advances tone_. It is not joinable when StartServing failed or was
        // never reached.
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
        if (enc_)
            BASS_Encode_Stop(enc_);
        AudioTest::TearDown();
    }
    // An MP3 encoder on a tone read at about real time, served on addr:0.
    int StartServing(const char *listen, DWORD flags = BASS_ENCODE_SERVER_META)
    {
        tone_ = {1000, 44100, 2, 0};
        HSTREAM h = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
        enc_ = BASS_Encode_Start(h, "lame -r -s 44.1 --cbr -b 128 - -", 0x41025, nullptr, nullptr);
        if (!enc_)
            return 0;
        // The return value is the port actually in use, which the tests need because they ask for
        // port 0. On failure enc_ stays set, so TearDown still stops the encoder.
        const DWORD port = BASS_Encode_ServerInit(enc_, listen, 65536, 65536, flags, &OnClient, &listeners_);
        if (!port)
            return 0;
        // Audio is let through only once the server exists, and the thread that reads the channel
        // starts after that, so nothing is encoded before there is somewhere to serve it.
        BASS_Encode_SetPaused(enc_, FALSE);
        feeding_ = true;
        feeder_ = std::thread([this, h] {
            // 882 frames at 44100 Hz are 20 ms of stereo floats, 7056 bytes. Sleeping 19 ms leaves
            // about a millisecond for the read itself, which keeps the stream from falling behind
            // the clock.
            std::vector<float> buf(882 * 2);
            while (feeding_.load()) {
                BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
                std::this_thread::sleep_for(std::chrono::milliseconds(19));
            }
        });
        return int(port);
    }
    static DWORD SineProc(HSTREAM, void *buf, DWORD len, void *user)
    {
        return enctest::FillSine(buf, len, static_cast<enctest::ToneState *>(user));
    }

    enctest::ToneState tone_;
    HENCODE enc_ = 0;
    Listeners listeners_;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

// Gives back a connected socket that the caller must close, or -1 with nothing left open.
int ConnectTo(const char *ip, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    // A receive that gets nothing for five seconds fails, so a silent server makes ReadExactly
    // return false and cannot hang the test.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A stream socket may hand over fewer bytes than asked, so this loops until n are in. End of
// stream, an error and the time-out all give false. With n at 0 it succeeds without touching the
// socket.
bool ReadExactly(int fd, char *buf, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, buf, n, 0);
        if (r <= 0)
            return false;
        buf += r;
        n -= size_t(r);
    }
    return true;
}

TEST_F(Server, TwentyListenersHearTheStream)
{
    const int port = StartServing("127.0.0.1:0");
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    const QString url = QString("http://127.0.0.1:%1/").arg(port);
    std::vector<std::unique_ptr<QProcess>> curls;
    for (int i = 0; i < 19; ++i) {
        curls.push_back(std::make_unique<QProcess>());
        // The stream has no end, so curl's eight-second limit is what finishes the download. Its
        // exit code is therefore not checked, only the file it leaves.
        curls.back()->start("curl", {"-s", "-m", "8", "-o", Path(QString("l%1.mp3").arg(i)), url});
    }
    // Waiting for all nineteen to be connected makes the ffmpeg listener below join while the
    // others are being served.
    ASSERT_TRUE(vctest::waitUntil([&] { std::lock_guard g(listeners_.m); return listeners_.connected >= 19; }, 15000));
    // The twentieth listener is ffmpeg, which must hear the tone without a gap.
    const std::vector<float> pcm = enctest::DecodeUrl(url, 3, 44100, Path("heard.f32"));
    enctest::ExpectTone(pcm, 44100, 1000);
    for (auto &c : curls)
        c->waitForFinished(20000);
    for (int i = 0; i < 19; ++i) {
        const enctest::Probe p = enctest::ProbeFile(Path(QString("l%1.mp3").arg(i)));
        EXPECT_EQ(p.codec, "mp3") << i;
        EXPECT_EQ(p.rate, 44100);
    }
    // Nineteen curls and one ffmpeg make twenty. The test is for at least that many because
    // DecodeUrl may connect again when it got too little audio.
    EXPECT_TRUE(vctest::waitUntil([&] { std::lock_guard g(listeners_.m); return listeners_.left >= 20; }, 10000));
}

TEST_F(Server, IcyTitlesForListenersThatAskAndARefusal)
{
    const int port = StartServing("127.0.0.1:0");
    ASSERT_GT(port, 0);
    // The title is set before the client connects, so the first metadata block it receives already
    // carries it.
    ASSERT_TRUE(BASS_Encode_CastSetTitle(enc_, "Artist - Song's \xC3\xA9", nullptr));
    const int fd = ConnectTo("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    const char req[] = "GET / HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n";
    ASSERT_EQ(::send(fd, req, sizeof req - 1, MSG_NOSIGNAL), ssize_t(sizeof req - 1));
    std::string head;
    char c;
    // Reading one byte at a time stops exactly after the blank line. A larger read could swallow
    // the first audio bytes and shift the count of 8192 that follows.
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
        head.push_back(c);
    EXPECT_NE(head.find("HTTP/1.0 200"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Type: audio/mpeg"), std::string::npos) << head;
    ASSERT_NE(head.find("icy-metaint: 8192"), std::string::npos) << head;
    std::vector<char> audio(8192);
    ASSERT_TRUE(ReadExactly(fd, audio.data(), audio.size()));
    // One byte after the 8192 audio bytes gives the metadata length in units of 16. The expected
    // text is 33 bytes, so it takes 3 units, 48 bytes with zero padding. The cast to uint8_t keeps
    // values above 127 from turning negative where char is signed.
    char len = 0;
    ASSERT_TRUE(ReadExactly(fd, &len, 1));
    std::string meta(size_t(uint8_t(len)) * 16, '\0');
    ASSERT_TRUE(ReadExactly(fd, meta.data(), meta.size()));
    // Going through c_str() cuts the block at its first zero, which drops the padding before the
    // comparison.
    EXPECT_EQ(std::string(meta.c_str()), "StreamTitle='Artist - Song's \xC3\xA9';");
    ::close(fd);

    // A listener the client procedure refuses gets a 403 and nothing else.
    QByteArray out;
    // The -A option sets the User-Agent header that OnClient compares in full.
    vctest::runProgram("curl", {"-s", "-m", "5", "-A", "refuse-me", "-o", "/dev/null", "-w", "%{http_code}",
                                QString("http://127.0.0.1:%1/").arg(port)},
                       &out, 10000);
    EXPECT_EQ(out, "403");
    std::lock_guard g(listeners_.m);
    EXPECT_EQ(listeners_.refused, 1);
}

TEST_F(Server, ListenAddressLimitsWhoCanConnectAndTakenPortFails)
{
    const int port = StartServing("127.0.0.1:0");
    ASSERT_GT(port, 0);
    const int ok = ConnectTo("127.0.0.1", port);
    EXPECT_GE(ok, 0);
    if (ok >= 0)
        ::close(ok);
    EXPECT_EQ(ConnectTo("127.0.0.2", port), -1);

    HSTREAM h2 = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
    HENCODE e2 = BASS_Encode_Start(h2, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e2, 0u);
    // The first server runs until TearDown, so its port is still held when the second encoder asks
    // for it.
    const std::string taken = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(BASS_Encode_ServerInit(e2, taken.c_str(), 65536, 65536, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_BUSY);
    EXPECT_EQ(BASS_Encode_ServerInit(e2, "not-a-port", 65536, 65536, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // TearDown knows only enc_, so this second encoder has to be stopped here.
    BASS_Encode_Stop(e2);
}

} // namespace

namespace {

TEST_F(Server, TlsListenersWithTheCertificateAndNoOldProtocols)
{
    if (!vctest::haveProgram("openssl"))
        GTEST_SKIP() << "openssl not installed";
    const QString cert = Path("server_cert.pem");
    const QString key = Path("server_key.pem");
    // The certificate is self-signed and names the IP address in subjectAltName. Clients can thus
    // use the same file as their authority and still match the address they connect to.
    ASSERT_EQ(vctest::runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                                             "-out", cert},
                                 nullptr, 60000),
              0);
    // Without a certificate the server cannot offer TLS.
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_CERT | BASS_UNICODE, nullptr);
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_KEY | BASS_UNICODE, nullptr);
    EXPECT_EQ(StartServing("127.0.0.1:0", BASS_ENCODE_SERVER_META | BASS_ENCODE_SERVER_SSL), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_SERVER_CERT);
    // The encoder did start and only its server was refused. It is stopped here because the next
    // StartServing overwrites enc_.
    TearDown();

    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_CERT | BASS_UNICODE, cert.utf16()));
    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_KEY | BASS_UNICODE, key.utf16()));
    const int port = StartServing("127.0.0.1:0", BASS_ENCODE_SERVER_META | BASS_ENCODE_SERVER_SSL);
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    const QString url = QString("https://127.0.0.1:%1/").arg(port);
    const QString out = Path("tls.mp3");
    QByteArray code;
    vctest::runProgram("curl", {"-s", "-m", "4", "--cacert", cert, "-o", out, "-w", "%{http_code}", url}, &code, 20000);
    EXPECT_EQ(code, "200");
    EXPECT_EQ(enctest::ProbeFile(out).codec, "mp3");
    // A client that does not trust the certificate gets nothing.
    EXPECT_NE(vctest::runProgram("curl", {"-s", "-m", "4", "-o", "/dev/null", url}, nullptr, 20000), 0);
    // TLS 1.1 is refused, even by a client willing to use it.
    QProcess s;
    // The lowered security level lets the client offer TLS 1.1 at all. Otherwise the client's own
    // library could be what refuses, and the result would say nothing about the server.
    s.start("openssl", {"s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-tls1_1", "-cipher",
                        "DEFAULT@SECLEVEL=0"});
    // With its input closed s_client ends after the handshake instead of waiting for something to
    // send, so its exit code tells how the handshake went.
    s.closeWriteChannel();
    ASSERT_TRUE(s.waitForFinished(20000));
    EXPECT_NE(s.exitCode(), 0);
    QProcess s12;
    // With -verify_return_error a certificate that does not verify breaks the handshake, so exit
    // code 0 covers both the protocol version and the certificate.
    s12.start("openssl", {"s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-tls1_2", "-CAfile", cert,
                          "-verify_return_error"});
    s12.closeWriteChannel();
    ASSERT_TRUE(s12.waitForFinished(20000));
    EXPECT_EQ(s12.exitCode(), 0) << s12.readAllStandardError().toStdString();
    // Both settings name files made for this test, so they are cleared for whatever runs next.
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_CERT | BASS_UNICODE, nullptr);
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_KEY | BASS_UNICODE, nullptr);
}

} // namespace
