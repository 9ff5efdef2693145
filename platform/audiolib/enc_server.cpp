// The stream server: an encoder's output served over HTTP to every listener that
// connects, with a burst on connect and ICY titles for listeners that ask.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/enc_encoder.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace vc::al::enc {

namespace {

std::mutex GFilesLock;
std::string GCertFile;
std::string GKeyFile;

} // namespace

void SetServerFile(DWORD option, const std::string &path)
{
    std::lock_guard g(GFilesLock);
    ((option & ~BASS_UNICODE) == BASS_CONFIG_ENCODE_SERVER_CERT ? GCertFile : GKeyFile) = path;
}

std::string ServerFile(DWORD option)
{
    std::lock_guard g(GFilesLock);
    return (option & ~BASS_UNICODE) == BASS_CONFIG_ENCODE_SERVER_CERT ? GCertFile : GKeyFile;
}

namespace {

using SslCtxPtr = std::shared_ptr<SSL_CTX>;

// The server's TLS context: TLS 1.2 or newer, the certificate and key from the
// configuration. Null with the error set.
SslCtxPtr MakeServerContext()
{
    const std::string cert = ServerFile(BASS_CONFIG_ENCODE_SERVER_CERT);
    const std::string key = ServerFile(BASS_CONFIG_ENCODE_SERVER_KEY);
    if (cert.empty() || key.empty())
        return Fail<SslCtxPtr>(BASS_ERROR_SERVER_CERT, nullptr);
    SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx)
        return Fail<SslCtxPtr>(BASS_ERROR_SSL, nullptr);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), cert.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(ctx.get()) != 1) {
        ERR_clear_error();
        return Fail<SslCtxPtr>(BASS_ERROR_SERVER_CERT, nullptr);
    }
    return ctx;
}

constexpr size_t kMetaInt = 8192;
// An MMS-over-HTTP chunk head: type, length, sequence number, flags, length again.
constexpr size_t kChunkHead = 12;
constexpr const char *kAsfReplyLines =
    "\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nPragma: features=\"broadcast\"\r\nServer: Vellacast\r\n\r\n";
// The start of the stream kept for listeners that join later (Ogg headers).
constexpr size_t kPrefix = 65536;

// Bytes of the leading Ogg pages that carry no audio (granule position 0): the
// stream headers a decoder needs first. 0 when they are not all there yet.
size_t OggHeaderBytes(const std::vector<char> &b)
{
    size_t at = 0;
    while (at + 27 <= b.size() && std::memcmp(b.data() + at, "OggS", 4) == 0) {
        const auto *p = reinterpret_cast<const uint8_t *>(b.data() + at);
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | p[6 + i];
        const size_t segs = p[26];
        if (at + 27 + segs > b.size())
            return 0;
        size_t body = 0;
        for (size_t i = 0; i < segs; ++i)
            body += p[27 + i];
        if (granule != 0)
            return at;
        at += 27 + segs + body;
    }
    return 0;
}

// "8000", "0", "127.0.0.1:8000" or "[::1]:8000".
bool ParseListen(const std::string &text, std::string *addr, int *port)
{
    std::string p = text;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        *addr = text.substr(0, colon);
        if (addr->size() >= 2 && addr->front() == '[' && addr->back() == ']')
            *addr = addr->substr(1, addr->size() - 2);
        p = text.substr(colon + 1);
    }
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::atoi(p.c_str());
    return *port >= 0 && *port < 65536;
}

std::string ContentTypeOf(const std::vector<char> &head)
{
    if (head.size() >= 4 && std::memcmp(head.data(), "OggS", 4) == 0)
        return "audio/ogg";
    if (head.size() >= 4 && std::memcmp(head.data(), "fLaC", 4) == 0)
        return "audio/flac";
    if (head.size() >= 3 && std::memcmp(head.data(), "ID3", 3) == 0)
        return "audio/mpeg";
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFF && (uint8_t(head[1]) & 0xF0) == 0xF0)
        return (uint8_t(head[1]) & 0x06) == 0 ? "audio/aac" : "audio/mpeg";
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFF && (uint8_t(head[1]) & 0xE0) == 0xE0)
        return "audio/mpeg";
    return "application/octet-stream";
}

class ServerOutput : public Output, public std::enable_shared_from_this<ServerOutput>
{
public:
    ServerOutput(HENCODE enc, int fd, size_t buffer, size_t burst, DWORD flags, ENCODECLIENTPROC *proc, void *user,
                 SslCtxPtr tls, bool asf = false, int maxListeners = 0)
        : tls_(std::move(tls)), enc_(enc), listen_(fd), cap_(std::max<size_t>(buffer, 4096)), burst_(std::min(burst, cap_)), flags_(flags),
          proc_(proc), user_(user), asf_(asf), maxListeners_(maxListeners), ring_(cap_)
    {
    }
    ~ServerOutput() override { Close(); }

    void Start()
    {
        auto self = shared_from_this();
        std::thread([self] { self->AcceptLoop(); }).detach();
    }

    bool Send(const char *data, size_t len) override
    {
        {
            std::lock_guard g(lock_);
            if (asf_) {
                TakeAsfChunks(data, len);
            } else {
                if (head_.size() < kPrefix)
                    head_.insert(head_.end(), data, data + std::min(len, kPrefix - head_.size()));
                Put(data, len);
            }
        }
        cv_.notify_all();
        return true;
    }

    int Listeners() override
    {
        std::lock_guard g(lock_);
        return listeners_;
    }

    bool SetTitle(const std::string &title, const std::string &url) override
    {
        std::lock_guard g(lock_);
        title_ = title;
        url_ = url;
        ++titleSerial_;
        return true;
    }

    void Close() override
    {
        {
            std::lock_guard g(lock_);
            if (closed_)
                return;
            closed_ = true;
            ::shutdown(listen_, SHUT_RDWR);
            for (int fd : clients_)
                ::shutdown(fd, SHUT_RDWR);
        }
        cv_.notify_all();
        // The caller may free what the client procedure uses once this returns: wait for
        // the listeners' threads (their sockets are shut down, so they end at once) — but
        // not for the thread this is called from, when a client procedure stops the encoder.
        std::unique_lock lk(lock_);
        const int own = GServing == this ? 1 : 0;
        idle_.wait_for(lk, std::chrono::seconds(10), [&] { return serving_ <= own; });
    }

private:
    void Put(const char *data, size_t len)
    {
        for (size_t i = 0; i < len; ++i)
            ring_[(end_ + i) % cap_] = data[i];
        end_ += len;
    }

    // Whole chunks out of what the muxer wrote (lock held): the header chunk is kept for
    // every listener that comes, data chunks go into the ring, each start remembered so
    // that a listener starts on one. Other chunks (the end chunk) are not passed on.
    void TakeAsfChunks(const char *data, size_t len)
    {
        pending_.insert(pending_.end(), data, data + len);
        size_t at = 0;
        while (pending_.size() - at >= kChunkHead) {
            const char *c = pending_.data() + at;
            const size_t total = 4 + (uint8_t(c[2]) | size_t(uint8_t(c[3])) << 8);
            if (c[0] != '$' || total < kChunkHead) {
                pending_.clear(); // not chunked: nothing to serve from it
                return;
            }
            if (pending_.size() - at < total)
                break;
            if (c[1] == 'H') {
                asfHead_.assign(c, c + total);
            } else if (c[1] == 'D') {
                starts_.push_back(end_);
                Put(c, total);
                while (!starts_.empty() && starts_.front() + cap_ < end_)
                    starts_.pop_front();
            }
            at += total;
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(at));
    }

    // Where a new listener starts (lock held): the burst back from the end, within the ring.
    uint64_t BurstStart() const
    {
        const uint64_t oldest = end_ > cap_ ? end_ - cap_ : 0;
        return std::max(end_ > burst_ ? end_ - burst_ : 0, oldest);
    }

    // Waits (lock held) until the stream has passed pos; false once the server closes.
    bool WaitPast(std::unique_lock<std::mutex> &lk, uint64_t pos)
    {
        cv_.wait(lk, [&] { return closed_ || end_ > pos; });
        return !closed_;
    }

    // Waits (lock held) for the ASF header, at most ten seconds; false without it.
    bool WaitAsfHead(std::unique_lock<std::mutex> &lk)
    {
        cv_.wait_for(lk, std::chrono::seconds(10), [this] { return closed_ || !asfHead_.empty(); });
        return !closed_ && !asfHead_.empty();
    }

    // The first data chunk at or after from (lock held); end_ when none is there yet.
    uint64_t ChunkFrom(uint64_t from) const
    {
        for (uint64_t s : starts_)
            if (s >= from)
                return s;
        return end_;
    }

    void AcceptLoop()
    {
        for (;;) {
            pollfd p{listen_, POLLIN, 0};
            const int r = ::poll(&p, 1, 200);
            {
                std::lock_guard g(lock_);
                if (closed_)
                    break;
            }
            if (r <= 0)
                continue;
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept4(listen_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            char host[INET6_ADDRSTRLEN] = "?";
            int port = 0;
            if (peer.ss_family == AF_INET) {
                auto *a = reinterpret_cast<sockaddr_in *>(&peer);
                inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
                port = ntohs(a->sin_port);
            } else if (peer.ss_family == AF_INET6) {
                auto *a = reinterpret_cast<sockaddr_in6 *>(&peer);
                inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
                port = ntohs(a->sin6_port);
            }
            auto self = shared_from_this();
            const std::string client = std::string(host) + ":" + std::to_string(port);
            {
                std::lock_guard g(lock_);
                if (closed_) {
                    ::close(fd);
                    break;
                }
                ++serving_;
            }
            // One thread per listener: every accepted listener is served.
            std::thread([self, fd, client] {
                GServing = self.get();
                self->Serve(fd, client);
                GServing = nullptr;
                std::lock_guard g(self->lock_);
                --self->serving_;
                self->idle_.notify_all();
            }).detach();
        }
        ::close(listen_);
    }

    void Serve(int fd, const std::string &client)
    {
        {
            std::lock_guard g(lock_);
            if (closed_) {
                ::close(fd);
                return;
            }
            clients_.insert(fd);
        }
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        timeval rtv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rtv, sizeof rtv);
        Conn conn{fd, nullptr};
        if (tls_) {
            conn.ssl = SSL_new(tls_.get());
            if (!conn.ssl || SSL_set_fd(conn.ssl, fd) != 1 || SSL_accept(conn.ssl) != 1) {
                // A handshake that fails (an old protocol, not TLS at all) ends here.
                ERR_clear_error();
                if (conn.ssl)
                    SSL_free(conn.ssl);
                Drop(fd);
                return;
            }
        }
        const std::string request = conn.Head(10000, false);
        bool connected = false;
        if (request.rfind("GET ", 0) == 0) {
            // The header lines after the request line, each ended by a NUL, then one more.
            std::string headers;
            bool wantsMeta = false;
            bool mmsh = false;
            bool play = false;
            size_t pos = request.find('\n');
            while (pos != std::string::npos && pos + 1 < request.size()) {
                const size_t next = request.find('\n', pos + 1);
                std::string line = request.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty()) {
                    headers += line;
                    headers.push_back('\0');
                    std::string lower = line;
                    for (char &c : lower)
                        c = char(std::tolower(static_cast<unsigned char>(c)));
                    if (lower.rfind("icy-metadata:", 0) == 0 && lower.find('1') != std::string::npos)
                        wantsMeta = true;
                    // Players of MMS over HTTP name themselves and send a client id; the
                    // request that starts the stream says xPlayStrm=1.
                    if ((lower.rfind("user-agent:", 0) == 0 && lower.find("nsplayer") != std::string::npos)
                        || (lower.rfind("pragma:", 0) == 0 && lower.find("xclientguid") != std::string::npos))
                        mmsh = true;
                    if (lower.rfind("pragma:", 0) == 0 && lower.find("xplaystrm=1") != std::string::npos)
                        play = true;
                }
                pos = next;
            }
            headers.push_back('\0');
            if (asf_ && mmsh && !play) {
                // A player's first request asks for the header only; it is no listener yet.
                Describe(conn);
                Finish(conn, fd);
                return;
            }
            bool full = false;
            if (asf_) {
                std::lock_guard g(lock_);
                full = maxListeners_ > 0 && listeners_ >= maxListeners_;
                if (!full)
                    ++listeners_;
            }
            const bool allowed = !full && (!proc_ || proc_(enc_, TRUE, client.c_str(), headers.data(), user_));
            if (full) {
                const char busy[] = "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/plain\r\n\r\nServer full\r\n";
                conn.Write(busy, sizeof busy - 1);
            } else if (!allowed) {
                const char refuse[] = "HTTP/1.0 403 Forbidden\r\nContent-Type: text/plain\r\n\r\nRefused\r\n";
                conn.Write(refuse, sizeof refuse - 1);
            } else {
                connected = true;
                if (asf_)
                    StreamAsf(conn, mmsh);
                else
                    Stream(conn, wantsMeta && (flags_ & BASS_ENCODE_SERVER_META));
            }
            if (asf_ && !full) {
                std::lock_guard g(lock_);
                --listeners_;
            }
        } else {
            const char bad[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
            conn.Write(bad, sizeof bad - 1);
        }
        Finish(conn, fd);
        if (connected && proc_)
            proc_(enc_, FALSE, client.c_str(), nullptr, user_);
    }

    void Finish(Conn &conn, int fd)
    {
        if (conn.ssl) {
            SSL_shutdown(conn.ssl);
            SSL_free(conn.ssl);
        }
        Drop(fd);
    }

    // The header chunk alone, for a player that asks what the stream holds.
    void Describe(Conn &conn)
    {
        std::unique_lock lk(lock_);
        if (!WaitAsfHead(lk))
            return;
        const std::string head(asfHead_.begin(), asfHead_.end());
        lk.unlock();
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/vnd.ms.wms-hdr.asfv1\r\nContent-Length: "
                                  + std::to_string(head.size()) + kAsfReplyLines + head;
        conn.Write(reply.data(), reply.size());
    }

    // An ASF listener: the header, then whole data chunks from the burst on; framed (a
    // player speaking MMS over HTTP) with the chunk heads, plain without them.
    void StreamAsf(Conn &conn, bool framed)
    {
        std::unique_lock lk(lock_);
        if (!WaitAsfHead(lk))
            return;
        const size_t skip = framed ? 0 : kChunkHead;
        std::string reply = std::string("HTTP/1.0 200 OK\r\nContent-Type: ")
                            + (framed ? "application/x-mms-framed" : "audio/x-ms-wma") + kAsfReplyLines;
        reply.append(asfHead_.begin() + long(skip), asfHead_.end());
        uint64_t pos = ChunkFrom(BurstStart());
        std::vector<char> chunk;
        lk.unlock();
        if (!conn.Write(reply.data(), reply.size()))
            return;
        for (;;) {
            lk.lock();
            if (!WaitPast(lk, pos))
                return;
            // A listener that fell behind the buffer goes on at the oldest whole chunk.
            if (end_ - pos > cap_) {
                pos = ChunkFrom(end_ - cap_);
                lk.unlock();
                continue;
            }
            const size_t total = 4 + (uint8_t(ring_[(pos + 2) % cap_]) | size_t(uint8_t(ring_[(pos + 3) % cap_])) << 8);
            chunk.resize(total);
            for (size_t i = 0; i < total; ++i)
                chunk[i] = ring_[(pos + i) % cap_];
            lk.unlock();
            pos += total;
            if (!conn.Write(chunk.data() + skip, total - skip))
                return;
        }
    }

    void Drop(int fd)
    {
        {
            std::lock_guard g(lock_);
            clients_.erase(fd);
        }
        ::close(fd);
    }

    void Stream(Conn &conn, bool meta)
    {
        std::unique_lock lk(lock_);
        // The content type from the first bytes of the stream.
        cv_.wait_for(lk, std::chrono::seconds(10), [this] { return closed_ || head_.size() >= 4; });
        const bool ogg = head_.size() >= 4 && std::memcmp(head_.data(), "OggS", 4) == 0;
        meta = meta && !ogg; // titles inside Ogg travel as comments, not ICY blocks
        std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: " + ContentTypeOf(head_)
                            + "\r\nCache-Control: no-cache\r\nServer: Vellacast\r\n";
        if (meta)
            reply += "icy-metaint: " + std::to_string(kMetaInt) + "\r\n";
        reply += "\r\n";
        uint64_t pos = BurstStart();
        // An Ogg listener gets the stream headers first, then whole pages.
        std::string oggHead;
        if (ogg) {
            const size_t h = OggHeaderBytes(head_);
            oggHead.assign(head_.data(), h);
            pos = std::max<uint64_t>(pos, h);
            while (pos + 4 <= end_) {
                bool page = true;
                for (size_t i = 0; i < 4 && page; ++i)
                    page = ring_[(pos + i) % cap_] == "OggS"[i];
                if (page)
                    break;
                ++pos;
            }
        }
        uint64_t sentTitle = 0;
        size_t untilMeta = kMetaInt;
        std::vector<char> chunk(16384);
        lk.unlock();
        if (!conn.Write(reply.data(), reply.size()) || !conn.Write(oggHead.data(), oggHead.size()))
            return;
        for (;;) {
            lk.lock();
            if (!WaitPast(lk, pos))
                return;
            // A listener that fell behind the buffer skips to what is still there.
            if (end_ - pos > cap_)
                pos = end_ - cap_;
            size_t n = size_t(std::min<uint64_t>(end_ - pos, chunk.size()));
            if (meta)
                n = std::min(n, untilMeta);
            for (size_t i = 0; i < n; ++i)
                chunk[i] = ring_[(pos + i) % cap_];
            std::string block;
            if (meta && n == untilMeta) {
                if (titleSerial_ != sentTitle) {
                    sentTitle = titleSerial_;
                    block = "StreamTitle='" + title_ + "';";
                    if (!url_.empty())
                        block += "StreamUrl='" + url_ + "';";
                    block.resize(std::min<size_t>((block.size() + 15) / 16 * 16, 255 * 16), '\0');
                }
            }
            lk.unlock();
            pos += n;
            if (!conn.Write(chunk.data(), n))
                return;
            if (meta) {
                untilMeta -= n;
                if (untilMeta == 0) {
                    const char len = char(block.size() / 16);
                    if (!conn.Write(&len, 1) || !conn.Write(block.data(), block.size()))
                        return;
                    untilMeta = kMetaInt;
                }
            }
        }
    }

    SslCtxPtr tls_;
    HENCODE enc_;
    int listen_;
    size_t cap_;
    size_t burst_;
    DWORD flags_;
    ENCODECLIENTPROC *proc_;
    void *user_;
    const bool asf_;
    const int maxListeners_;
    int listeners_ = 0;              // ASF listeners being served
    std::vector<char> pending_;      // muxer output short of a whole chunk
    std::vector<char> asfHead_;      // the header chunk
    std::deque<uint64_t> starts_;    // stream offsets of the data chunks in the ring
    std::mutex lock_;
    std::condition_variable cv_;
    std::condition_variable idle_; // serving_ went down
    int serving_ = 0;             // listeners' threads still running
    static thread_local ServerOutput *GServing; // the output a listener's thread serves
    std::vector<char> ring_;
    std::vector<char> head_;
    uint64_t end_ = 0;
    std::string title_;
    std::string url_;
    uint64_t titleSerial_ = 0;
    bool closed_ = false;
    std::set<int> clients_;
};

thread_local ServerOutput *ServerOutput::GServing = nullptr;

// A listening socket on "port" or "address:port"; -1 with the error set. *actual gets
// the port bound (the one picked for port 0).
int OpenListener(const char *port, int *actual)
{
    std::string addr;
    int p = 0;
    if (!port || !ParseListen(port, &addr, &p))
        return Fail<int>(BASS_ERROR_ILLPARAM, -1);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (addr.empty() || addr.find(':') == std::string::npos) {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(uint16_t(p));
        if (addr.empty())
            a->sin_addr.s_addr = htonl(INADDR_ANY);
        else if (inet_pton(AF_INET, addr.c_str(), &a->sin_addr) != 1)
            return Fail<int>(BASS_ERROR_ILLPARAM, -1);
        len = sizeof(sockaddr_in);
    } else {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(uint16_t(p));
        if (inet_pton(AF_INET6, addr.c_str(), &a->sin6_addr) != 1)
            return Fail<int>(BASS_ERROR_ILLPARAM, -1);
        len = sizeof(sockaddr_in6);
    }
    const int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail<int>(BASS_ERROR_CREATE, -1);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(fd, 64) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail<int>(err == EADDRINUSE || err == EACCES ? BASS_ERROR_BUSY : BASS_ERROR_CREATE, -1);
    }
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &blen);
    *actual = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return fd;
}

} // namespace

std::shared_ptr<Output> ServeAsf(const std::string &port, size_t buffer, size_t burst, int maxListeners)
{
    int actual = 0;
    const int fd = OpenListener(port.c_str(), &actual);
    if (fd < 0)
        return nullptr;
    auto out = std::make_shared<ServerOutput>(0, fd, buffer, burst, 0, nullptr, nullptr, nullptr, true, maxListeners);
    out->Start();
    return Ok(std::shared_ptr<Output>(out));
}

} // namespace vc::al::enc

using namespace vc::al;
using namespace vc::al::enc;

DWORD BASS_Encode_ServerInit(HENCODE handle, const char *port, DWORD buffer, DWORD burst, DWORD flags,
                             ENCODECLIENTPROC *proc, void *user)
{
    EncoderPtr e = FindEncoder(handle);
    if (!e)
        return Fail<DWORD>(BASS_ERROR_HANDLE, 0);
    SslCtxPtr tls;
    if (flags & BASS_ENCODE_SERVER_SSL) {
        tls = MakeServerContext();
        if (!tls)
            return 0;
    }
    int actual = 0;
    const int fd = OpenListener(port, &actual);
    if (fd < 0)
        return 0;
    auto out = std::make_shared<ServerOutput>(handle, fd, buffer, burst, flags, proc, user, tls);
    out->Start();
    e->SetOutput(out);
    return Ok(DWORD(actual));
}
