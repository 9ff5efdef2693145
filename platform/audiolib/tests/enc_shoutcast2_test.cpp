// Casting to a Shoutcast 2 server. There is none in Debian, so the test runs its own
// receiver, written from the published protocol: it checks every frame's framing,
// answers the source's set-up messages, deciphers the login on its own, keeps the
// stream's data frames and reassembles metadata packages.
#include "platform/audiolib/audiolib_encode.h"

#include "audiolib_fixture.h"
#include "enc_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace altest;

namespace {

struct Frame
{
    uint16_t type = 0;
    std::string payload;
};

struct MetaPackage
{
    uint16_t type = 0;
    uint16_t span = 0;
    std::map<uint16_t, std::string> parts; // by index
    std::string Whole() const
    {
        std::string s;
        for (const auto &[i, p] : parts)
            s += p;
        return s;
    }
};

uint32_t Word(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// XTEA the other way round: the hex text of the login back to its bytes (zero padding dropped).
std::string Decipher(const std::string &hex, const std::string &key)
{
    std::vector<unsigned char> k(key.begin(), key.end());
    k.resize(std::max<size_t>(16, k.size()), 0);
    const uint32_t kw[4] = {Word(&k[0]), Word(&k[4]), Word(&k[8]), Word(&k[12])};
    std::string out;
    for (size_t x = 0; x + 16 <= hex.size(); x += 16) {
        uint32_t v0 = uint32_t(std::stoul(hex.substr(x, 8), nullptr, 16));
        uint32_t v1 = uint32_t(std::stoul(hex.substr(x + 8, 8), nullptr, 16));
        const uint32_t delta = 0x9E3779B9u;
        uint32_t sum = delta * 32;
        for (int i = 0; i < 32; ++i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + kw[(sum >> 11) & 3]);
            sum -= delta;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + kw[sum & 3]);
        }
        for (uint32_t v : {v0, v1})
            for (int b = 3; b >= 0; --b)
                out.push_back(char(v >> (8 * b)));
    }
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

class Receiver
{
public:
    std::string user = "dj";
    std::string password = "s3cret:with colon";
    std::string key = "Zq81kLmN04";
    size_t hangUpAfter = 0; // data bytes after which the receiver drops the source (0: never)

    bool Start()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
            return false;
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listen_ >= 0)
            ::close(listen_);
        listen_ = -1;
    }
    ~Receiver() { Stop(); }

    int port = 0;
    std::mutex lock;
    std::vector<Frame> setup;        // every message before the first data frame
    std::string data;                // the data frames' bytes
    std::vector<uint16_t> dataTypes; // each data frame's type, in order
    std::vector<MetaPackage> meta;   // complete metadata packages, in order
    std::string loginUser, loginPassword, loginSid;
    std::string framingError;
    bool terminated = false;
    bool loggedIn = false;

private:
    bool ReadAll(int fd, char *p, size_t n)
    {
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 100) <= 0) {
                if (stop_)
                    return false;
                continue;
            }
            const ssize_t r = ::recv(fd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    void Reply(int fd, uint16_t type, const std::string &text)
    {
        std::string f = {char(0x5A), 0, char(type >> 8), char(type & 0xFF), char(text.size() >> 8), char(text.size() & 0xFF)};
        f += text;
        f.push_back(0);
        ::send(fd, f.data(), f.size(), MSG_NOSIGNAL);
    }
    void Serve(int fd)
    {
        std::map<uint16_t, MetaPackage> open; // by package id
        for (;;) {
            unsigned char h[6];
            if (!ReadAll(fd, reinterpret_cast<char *>(h), 6))
                return;
            std::lock_guard g(lock);
            if (h[0] != 0x5A || h[1] != 0) {
                framingError = "bad sync or reserved byte";
                return;
            }
            Frame f;
            f.type = uint16_t(h[2] << 8 | h[3]);
            const size_t len = size_t(h[4] << 8 | h[5]);
            if (len > 16377) {
                framingError = "payload over 16377 bytes";
                return;
            }
            f.payload.resize(len + 1);
            if (!ReadAll(fd, f.payload.data(), len + 1))
                return;
            if (f.payload.back() != 0) {
                framingError = "frame not ended by 0x00";
                return;
            }
            f.payload.pop_back();
            const uint16_t cls = f.type >> 12;
            if (cls >= 7) {
                data += f.payload;
                dataTypes.push_back(f.type);
                if (hangUpAfter && data.size() >= hangUpAfter)
                    return;
                continue;
            }
            if (cls >= 3 && cls <= 5) {
                if (f.payload.size() < 6) {
                    framingError = "metadata frame without its header";
                    return;
                }
                const auto *p = reinterpret_cast<const unsigned char *>(f.payload.data());
                const uint16_t id = uint16_t(p[0] << 8 | p[1]), span = uint16_t(p[2] << 8 | p[3]),
                               index = uint16_t(p[4] << 8 | p[5]);
                MetaPackage &m = open[id];
                m.type = f.type;
                m.span = span;
                m.parts[index] = f.payload.substr(6);
                if (m.parts.size() == span) {
                    meta.push_back(m);
                    open.erase(id);
                }
                continue;
            }
            if (data.empty())
                setup.push_back(f);
            switch (f.type) {
            case 0x1009:
                Reply(fd, f.type, f.payload == "2.1" ? "ACK:" + key : "NAK:2.1:Version Error");
                break;
            case 0x1001: {
                // "2.1:<sid>:<user>:<password>", both enciphered as hex.
                const std::string s = f.payload;
                const size_t a = s.find(':'), b = s.find(':', a + 1), c = s.find(':', b + 1);
                if (s.substr(0, a) != "2.1" || c == std::string::npos) {
                    Reply(fd, f.type, "NAK:2.1:Parse Error");
                    break;
                }
                loginSid = s.substr(a + 1, b - a - 1);
                loginUser = Decipher(s.substr(b + 1, c - b - 1), key);
                loginPassword = Decipher(s.substr(c + 1), key);
                loggedIn = loginUser == user && loginPassword == password;
                Reply(fd, f.type, loggedIn ? "ACK:2.1:Allow" : "NAK:2.1:Deny");
                if (!loggedIn)
                    return;
                break;
            }
            case 0x1005:
                terminated = true;
                return;
            default:
                Reply(fd, f.type, loggedIn ? "ACK" : "NAK:2.1:Deny");
                break;
            }
        }
    }
    void Run()
    {
        while (!stop_) {
            pollfd pf{listen_, POLLIN, 0};
            if (::poll(&pf, 1, 100) <= 0)
                continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            Serve(fd);
            ::close(fd);
        }
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Notes
{
    std::mutex lock;
    std::vector<DWORD> codes;
};

void OnNotify(HENCODE, DWORD status, void *user)
{
    auto *n = static_cast<Notes *>(user);
    std::lock_guard g(n->lock);
    n->codes.push_back(status);
}

class Shoutcast2 : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        if (!vctest::haveProgram("lame"))
            GTEST_SKIP() << "lame not installed";
        ASSERT_TRUE(rx_.Start());
    }
    void TearDown() override
    {
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
        rx_.Stop();
        AudioTest::TearDown();
    }
    std::string Server(const char *sid = "7") const { return "127.0.0.1:" + std::to_string(rx_.port) + "," + sid; }
    HENCODE Mp3Encoder(HSTREAM *tone, DWORD flags = 0x41025)
    {
        tone_ = {1000, 44100, 2, 0};
        *tone = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
        return BASS_Encode_Start(*tone, "lame -r -s 44.1 --cbr -b 128 - -", flags, nullptr, nullptr);
    }
    // Reads the channel as a player's feeder does, in 20 ms blocks.
    void Feed(HSTREAM h, bool paced)
    {
        feeding_ = true;
        feeder_ = std::thread([this, h, paced] {
            std::vector<float> buf(882 * 2);
            while (feeding_.load()) {
                BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
                if (paced)
                    std::this_thread::sleep_for(std::chrono::milliseconds(19));
            }
        });
    }
    static DWORD SineProc(HSTREAM, void *buf, DWORD len, void *user)
    {
        return enctest::FillSine(buf, len, static_cast<enctest::ToneState *>(user));
    }
    std::string SetupPayload(uint16_t type)
    {
        std::lock_guard g(rx_.lock);
        for (const Frame &f : rx_.setup)
            if (f.type == type)
                return f.payload;
        return "<none>";
    }

    Receiver rx_;
    enctest::ToneState tone_;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

TEST_F(Shoutcast2, StreamTitlesAndPicturesReachTheServer)
{
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h);
    ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
    const std::string pass = rx_.user + ":" + rx_.password;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "Station <One>", "http://example.org/",
                                     "Jazz", "unused", nullptr, 128, BASS_ENCODE_CAST_PUBLIC))
        << BASS_ErrorGetCode();
    // The set-up, in the protocol's order, with the station's texts.
    EXPECT_EQ(rx_.loginSid, "7");
    EXPECT_EQ(rx_.loginUser, "dj");
    EXPECT_EQ(rx_.loginPassword, "s3cret:with colon");
    EXPECT_EQ(SetupPayload(0x1040), "audio/mpeg");
    EXPECT_EQ(SetupPayload(0x1002), "128000:128000");
    EXPECT_EQ(SetupPayload(0x1008), "16377:0");
    EXPECT_EQ(SetupPayload(0x1100), "Station <One>");
    EXPECT_EQ(SetupPayload(0x1101), "Jazz");
    EXPECT_EQ(SetupPayload(0x1102), "http://example.org/");
    EXPECT_EQ(SetupPayload(0x1103), "1");
    {
        std::lock_guard g(rx_.lock);
        std::vector<uint16_t> order;
        for (const Frame &f : rx_.setup)
            order.push_back(f.type);
        const std::vector<uint16_t> expected = {0x1009, 0x1001, 0x1040, 0x1002, 0x1003, 0x1008,
                                                0x1100, 0x1101, 0x1102, 0x1103, 0x1006, 0x1004};
        EXPECT_EQ(order, expected);
    }

    BASS_Encode_SetPaused(e, FALSE);
    Feed(h, true);
    // A title in UTF-8 and the same in Windows-1252 both arrive as UTF-8 XML, escaped.
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "A & B \xC3\xA9 \xC3\xBC \xE2\x82\xAC", nullptr));
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "<C> \xE9 \xFC \x80", nullptr));
    // A picture over several frames: album art PNG (0x4101).
    std::string picture(40000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + 3);
    ASSERT_TRUE(BASS_Encode_CastSendMeta(e, 0x4101, picture.data(), DWORD(picture.size())));
    EXPECT_FALSE(BASS_Encode_CastSendMeta(e, 0x7000, "x", 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(rx_.lock);
        return rx_.data.size() > 16000 * 3; // three seconds at 128 kbit/s
    }, 20000));
    feeding_ = false;
    feeder_.join();
    ASSERT_TRUE(BASS_Encode_Stop(e));
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(rx_.lock);
        return rx_.terminated;
    }, 10000));

    std::lock_guard g(rx_.lock);
    EXPECT_EQ(rx_.framingError, "");
    ASSERT_EQ(rx_.meta.size(), 3u);
    EXPECT_EQ(rx_.meta[0].type, 0x3902);
    EXPECT_EQ(rx_.meta[0].Whole(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><metadata><TIT2>A &amp; B \xC3\xA9 \xC3\xBC \xE2\x82\xAC</TIT2></metadata>");
    EXPECT_NE(rx_.meta[1].Whole().find("<TIT2>&lt;C&gt; \xC3\xA9 \xC3\xBC \xE2\x82\xAC</TIT2>"), std::string::npos);
    EXPECT_EQ(rx_.meta[2].type, 0x4101);
    EXPECT_EQ(rx_.meta[2].span, 3);
    EXPECT_EQ(rx_.meta[2].Whole(), picture);
    for (uint16_t t : rx_.dataTypes)
        ASSERT_EQ(t, 0x7000);
    // The data frames' bytes are the MP3 stream itself.
    const QString file = Path("received.mp3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rx_.data.data(), qint64(rx_.data.size()));
    f.close();
    const enctest::Probe p = enctest::ProbeFile(file);
    EXPECT_EQ(p.codec, "mp3");
    EXPECT_EQ(p.rate, 44100);
    EXPECT_EQ(p.channels, 2);
    enctest::ExpectTone(FfmpegDecode(file, {"-ac", "1", "-ar", "44100"}), 44100, 1000);
}

TEST_F(Shoutcast2, CastIsFedAtRealTimeWithoutTheNoLimitFlag)
{
    // The feeder reads as fast as it can; the cast holds it to the audio's own pace.
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h, 0x40025);
    ASSERT_NE(e, 0u);
    const std::string pass = rx_.user + ":" + rx_.password;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0));
    BASS_Encode_SetPaused(e, FALSE);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<float> buf(882 * 2);
    for (int i = 0; i < 100; ++i) // two seconds
        ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.9);
    EXPECT_TRUE(BASS_Encode_Stop(e));
}

TEST_F(Shoutcast2, RefusalsAndALostServer)
{
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h);
    ASSERT_NE(e, 0u);
    // A wrong password is refused as such, and nothing is streamed.
    EXPECT_FALSE(BASS_Encode_CastInit(e, Server().c_str(), "dj:wrong", "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                      128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CAST_DENIED);
    // A content type the protocol has no data frame for.
    const std::string pass = rx_.user + ":" + rx_.password;
    EXPECT_FALSE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/x-unknown", "S", nullptr, nullptr, nullptr,
                                      nullptr, 128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);

    // The server drops the source: reported once as a lost cast.
    rx_.hangUpAfter = 20000;
    Notes notes;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0))
        << BASS_ErrorGetCode();
    BASS_Encode_SetNotify(e, &OnNotify, &notes);
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h, true);
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(notes.lock);
        return !notes.codes.empty();
    }, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::lock_guard g(notes.lock);
        EXPECT_EQ(notes.codes, std::vector<DWORD>{BASS_ENCODE_NOTIFY_CAST});
    }
    EXPECT_FALSE(BASS_Encode_CastSetTitle(e, "t", nullptr));
}

} // namespace
