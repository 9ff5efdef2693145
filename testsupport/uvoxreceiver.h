/*
 * One background thread accepts sources one after another and serves each until its connection
 * ends, so a second source waits in the listen backlog. The top four bits of a frame's type decide
 * whether it is stream data, a piece of metadata or a message that may get a reply. Tests set the
 * login and the limits before Start, then read the results under the lock, or without it once Stop
 * has joined the thread. The collected frames are not cleared between connections.
 */
#pragma once
// A Shoutcast 2 (Ultravox 2.1) server for tests, written from the published protocol
// (there is none in Debian): it checks every frame's framing, answers a source's set-up
// messages, deciphers the login on its own, keeps the stream's data frames and
// reassembles metadata packages.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vctest {

struct Frame
{
    uint16_t type = 0;
    std::string payload;
};

// One metadata text sent in pieces. The map sorts by index, so Whole joins the pieces rightly even
// when they came out of order.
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

// Reads four bytes with the highest first: 00 00 01 02 gives 258.
inline uint32_t Word(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// XTEA the other way round: the hex text of the login back to its bytes (zero padding dropped).
inline std::string Decipher(const std::string &hex, const std::string &key)
{
    std::vector<unsigned char> k(key.begin(), key.end());
    // The cipher takes exactly 16 key bytes: a ten-character key gets six zeros, and of a longer
    // one only the first 16 count.
    k.resize(std::max<size_t>(16, k.size()), 0);
    const uint32_t kw[4] = {Word(&k[0]), Word(&k[4]), Word(&k[8]), Word(&k[12])};
    std::string out;
    // Sixteen hex digits make one 8-byte block; a shorter rest at the end is ignored.
    for (size_t x = 0; x + 16 <= hex.size(); x += 16) {
        uint32_t v0 = uint32_t(std::stoul(hex.substr(x, 8), nullptr, 16));
        uint32_t v1 = uint32_t(std::stoul(hex.substr(x + 8, 8), nullptr, 16));
        const uint32_t delta = 0x9E3779B9u;
        // Enciphering adds delta 32 times, so undoing it starts from that sum, wrapped to 32 bits
        // (0xC6EF3720), and counts down to 0.
        uint32_t sum = delta * 32;
        for (int i = 0; i < 32; ++i) {
            // v1 is undone first because enciphering changes it last in each round.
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
    // Both limits count the bytes collected over all connections, so a source that comes back
    // after a hang-up is dropped again after its first data frame.
    size_t hangUpAfter = 0; // data bytes after which the receiver drops the source (0: never)
    size_t stallAfter = 0;  // data bytes after which it stops reading, connection open (0: never)

    // The socket already listens when Start returns, so a source can connect at once, even before
    // the thread has reached accept.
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
    // The thread's waits are short and look at stop_, so the join ends soon. The listening socket
    // is closed only after it, since the thread polls it. A second call, as from the destructor,
    // does nothing more.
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
    // Reads exactly n bytes. False when the peer closes, on an error, or when Stop is called
    // during the wait; the 100 ms poll is what lets it notice Stop.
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
        // Type and length go high byte first, and the length leaves out the closing zero: "ACK"
        // for type 0x1009 is 5A 00 10 09 00 03 41 43 4B 00.
        std::string f = {char(0x5A), 0, char(type >> 8), char(type & 0xFF), char(text.size() >> 8), char(text.size() & 0xFF)};
        f += text;
        f.push_back(0);
        ::send(fd, f.data(), f.size(), MSG_NOSIGNAL);
    }
    void Serve(int fd)
    {
        // Packages still lacking pieces; they vanish with the connection and never reach meta.
        std::map<uint16_t, MetaPackage> open; // by package id
        for (;;) {
            bool stall = false;
            {
                // The lock is released before the stall below, so a test can read the results
                // while the source is held up.
                std::lock_guard g(lock);
                stall = stallAfter && data.size() >= stallAfter;
            }
            if (stall) {
                while (!stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            unsigned char h[6];
            if (!ReadAll(fd, reinterpret_cast<char *>(h), 6))
                return;
            // The wait for a header runs without the lock; from here it is held until the frame is
            // dealt with, so a test never sees half a frame.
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
            // 0x7000 gives class 7, 0x1009 gives class 1.
            const uint16_t cls = f.type >> 12;
            if (cls >= 7) {
                data += f.payload;
                dataTypes.push_back(f.type);
                // Tested after a whole frame: with a limit of 1000 and frames of 600 bytes the
                // source is dropped at 1200.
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
                // parts counts distinct indexes, so a piece sent twice replaces itself and does
                // not complete the package early.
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
                // The ACK carries the key with which the source must encipher its login.
                Reply(fd, f.type, f.payload == "2.1" ? "ACK:" + key : "NAK:2.1:Version Error");
                break;
            case 0x1001: {
                // "2.1:<sid>:<user>:<password>", both enciphered as hex.
                const std::string s = f.payload;
                // The fields are split before deciphering. Hex holds no colon, so a password with
                // a colon in it does not disturb the split.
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
            // However Serve returns, the connection is closed here, in one place.
            Serve(fd);
            ::close(fd);
        }
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vctest
