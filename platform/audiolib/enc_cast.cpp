// Casting an encoder's output to Icecast (SOURCE), Shoutcast 1 and Shoutcast 2 servers, with
// titles, statistics and the socket helpers the stream server shares.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/enc_encoder.h"
#include "platform/audiolib/enc_oggchain.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <shout/shout.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vc::al::enc {

int ConnectTcp(const std::string &host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
        SetError(BASS_ERROR_FILEOPEN);
        return -1;
    }
    int result = -1;
    int err = BASS_ERROR_FILEOPEN;
    for (addrinfo *a = res; a && result < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            r = ::poll(&p, 1, timeoutMs);
            if (r == 0) {
                err = BASS_ERROR_TIMEOUT;
                ::close(fd);
                continue;
            }
            int soerr = 0;
            socklen_t len = sizeof soerr;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
            r = soerr == 0 ? 0 : -1;
        }
        if (r != 0) {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        result = fd;
    }
    freeaddrinfo(res);
    if (result < 0)
        SetError(err);
    return result;
}

bool WriteAll(int fd, const void *data, size_t len, bool socket)
{
    const char *p = static_cast<const char *>(data);
    while (len > 0) {
        const ssize_t n = socket ? ::send(fd, p, len, MSG_NOSIGNAL) : ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        len -= size_t(n);
    }
    return true;
}

bool SendAll(int fd, const char *data, size_t len)
{
    return WriteAll(fd, data, len, true);
}

std::string ReadHead(int fd, int timeoutMs, bool oneLine)
{
    std::string head;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (head.size() < 16384) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            break;
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0)
            break;
        head.push_back(c);
        if (oneLine && c == '\n')
            break;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
            break;
        if (head.size() >= 2 && head.compare(head.size() - 2, 2, "\n\n") == 0)
            break;
    }
    return head;
}

bool Conn::Write(const char *data, size_t len)
{
    if (!ssl)
        return SendAll(fd, data, len);
    while (len > 0) {
        const int n = SSL_write(ssl, data, int(std::min<size_t>(len, 1 << 20)));
        if (n <= 0)
            return false;
        data += n;
        len -= size_t(n);
    }
    return true;
}

std::string Conn::Head(int timeoutMs, bool oneLine)
{
    if (!ssl)
        return ReadHead(fd, timeoutMs, oneLine);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string head;
    char c;
    while (head.size() < 16384 && SSL_read(ssl, &c, 1) == 1) {
        head.push_back(c);
        if (oneLine && c == '\n')
            break;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
            break;
    }
    return head;
}

bool Conn::StartClientTls(const std::string &host)
{
    // A context per connection: the trusted authorities are read as they are now.
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX *)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx)
        return Fail(BASS_ERROR_SSL, false);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx.get());
    ssl = SSL_new(ctx.get()); // holds its own reference to the context
    if (!ssl)
        return Fail(BASS_ERROR_SSL, false);
    X509_VERIFY_PARAM *param = SSL_get0_param(ssl);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    SSL_set_fd(ssl, fd);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (SSL_connect(ssl) != 1) {
        const bool certificate = SSL_get_verify_result(ssl) != X509_V_OK;
        ERR_clear_error();
        return Fail(certificate ? BASS_ERROR_SERVER_CERT : BASS_ERROR_SSL, false);
    }
    return true;
}

void Conn::Close()
{
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ssl = nullptr;
    }
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }
}

std::string Base64(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size())).toBase64().toStdString();
}

std::string UrlEncode(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size())).toPercentEncoding().toStdString();
}

namespace {

// What a server said when it last refused this thread's cast call, in its own words.
thread_local std::string tCastAnswer;

// The server's words from a refusal: the text of its body (an Icecast error page, a
// plain-text reason, an admin answer's message) with the status code, else its status
// line. Tags and the page's head are left out; kept to one short line.
std::string RefusalText(const std::string &head, const std::string &body)
{
    QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));
    static const QRegularExpression message(QStringLiteral("<message>([^<]*)</message>"));
    if (const QRegularExpressionMatch m = message.match(text); m.hasMatch())
        text = m.captured(1);
    static const QRegularExpression headPart(QStringLiteral("<head>.*</head>"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text = text.remove(headPart).remove(tag).simplified().left(200);
    const QString line = QString::fromUtf8(head.substr(0, head.find_first_of("\r\n")).c_str()).simplified();
    const qsizetype sp = line.indexOf(QLatin1Char(' '));
    const QString status = sp < 0 ? QString() : line.mid(sp + 1); // "403 Forbidden"
    if (text.isEmpty())
        return status.toStdString();
    const QString code = status.section(QLatin1Char(' '), 0, 0);
    // An answer of status 200 that refuses says so in its words alone.
    const bool plain = code.isEmpty() || code == QLatin1String("200") || text.startsWith(code);
    return (plain ? text : code + QLatin1Char(' ') + text).toStdString();
}

// The rest of a refusal after its head: the server closes the connection after it.
std::string RefusalBody(Conn &c, int timeoutMs)
{
    std::string body;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[1024];
    while (body.size() < 4096 && !c.ssl) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{c.fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            break;
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        body.append(buf, size_t(n));
    }
    return body;
}

int TimeoutMs()
{
    const DWORD t = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
    return t == 0 || t == DWORD(-1) ? 5000 : int(t);
}

// A server that takes nothing for the cast time-out is given up: the output's
// data would otherwise pile up behind it for as long as the connection stays open.
void SetCastSendTimeout(int fd)
{
    const DWORD ms = BASS_GetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT);
    const timeval tv{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// Texts that go into header lines keep to one line.
std::string OneLine(const char *s)
{
    std::string out = s ? s : "";
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

struct Target
{
    int kind = 1; // 0 Shoutcast 1, 1 Icecast, 2 Shoutcast 2
    std::string host;
    int port = 8000;
    std::string mount;
    std::string sid;
    bool tls = false; // the admin requests go over TLS as the cast does
};

// "host:port" (Shoutcast 1), "host:port/mount" or "host/mount" (Icecast),
// "host:port,sid" (Shoutcast 2).
bool ParseServer(const std::string &server, Target *t)
{
    const size_t colon = server.find(':');
    const size_t slash = server.find('/');
    if (colon == std::string::npos || (slash != std::string::npos && slash > colon)) {
        t->kind = 1;
        const size_t hostEnd = colon != std::string::npos ? colon : slash;
        t->host = server.substr(0, hostEnd);
        t->mount = slash != std::string::npos ? server.substr(slash) : "/";
        t->port = 80;
        if (colon != std::string::npos)
            t->port = std::atoi(server.substr(colon + 1, slash - colon - 1).c_str());
    } else {
        t->host = server.substr(0, colon);
        std::string rest = server.substr(colon + 1);
        const size_t comma = rest.find(',');
        if (comma != std::string::npos) {
            t->kind = 2;
            t->sid = rest.substr(comma + 1);
            rest = rest.substr(0, comma);
        } else {
            t->kind = 0;
        }
        t->port = std::atoi(rest.c_str());
    }
    return !t->host.empty() && t->port > 0 && t->port < 65536;
}

// Connects to the server, through the cast proxy when one is set
// ("[user:pass@]host:port", an HTTP proxy that takes CONNECT). -1 with the error set.
int ConnectCast(const std::string &host, int port)
{
    const char *proxy = static_cast<const char *>(BASS_GetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY));
    if (!proxy || !*proxy)
        return ConnectTcp(host, port, TimeoutMs());
    std::string p = proxy;
    std::string auth;
    const size_t at = p.rfind('@');
    if (at != std::string::npos) {
        auth = p.substr(0, at);
        p = p.substr(at + 1);
    }
    const size_t colon = p.rfind(':');
    const int proxyPort = colon == std::string::npos ? 80 : std::atoi(p.c_str() + colon + 1);
    const int fd = ConnectTcp(p.substr(0, colon), proxyPort, TimeoutMs());
    if (fd < 0)
        return -1;
    const std::string target = host + ":" + std::to_string(port);
    std::string req = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
    if (!auth.empty())
        req += "Proxy-Authorization: Basic " + Base64(auth) + "\r\n";
    req += "\r\n";
    const std::string head = SendAll(fd, req.data(), req.size()) ? ReadHead(fd, TimeoutMs(), false) : std::string();
    const size_t sp = head.find(' ');
    const int status = sp == std::string::npos ? 0 : std::atoi(head.c_str() + sp + 1);
    if (status != 200) {
        ::close(fd);
        SetError(status == 407 ? BASS_ERROR_CAST_DENIED : head.empty() ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEOPEN);
        return -1;
    }
    return fd;
}

// How one GET ended.
struct GetResult
{
    int status = 0; // 0: no (complete) answer
    bool unanswered = false; // the server dropped or garbled the connection before a byte of its answer
};

GetResult HttpGetOnce(const Target &t, const std::string &path, const std::string &auth, std::string *body,
                      std::string *headOut = nullptr)
{
    GetResult r;
    Conn c;
    c.fd = ConnectCast(t.host, t.port);
    if (c.fd < 0)
        return r;
    if (t.tls && !c.StartClientTls(t.host)) {
        // A refused certificate stays refused; anything else in the handshake is a
        // connection the server spoilt before it answered.
        r.unanswered = BASS_ErrorGetCode() == BASS_ERROR_SSL;
        c.Close();
        return r;
    }
    timeval tv{TimeoutMs() / 1000 + 1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string req = "GET " + path + " HTTP/1.0\r\nHost: " + t.host + ":" + std::to_string(t.port)
                      + "\r\nUser-Agent: Mozilla/5.0 (Vellacast)\r\n";
    if (!auth.empty())
        req += "Authorization: Basic " + Base64(auth) + "\r\n";
    req += "\r\n";
    if (!c.Write(req.data(), req.size())) {
        r.unanswered = !WouldBlock();
        ERR_clear_error();
        c.Close();
        return r;
    }
    std::string reply;
    char buf[4096];
    bool closed = false; // the server ended the answer (with or without a TLS close notice)
    for (;;) {
        errno = 0;
        const ssize_t n = c.ssl ? SSL_read(c.ssl, buf, int(sizeof buf)) : ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            reply.append(buf, size_t(n));
            continue;
        }
        if (!c.ssl) {
            closed = n == 0;
        } else {
            const int e = SSL_get_error(c.ssl, int(n));
            // Servers commonly close an HTTP/1.0 answer without the TLS close notice;
            // that ends the answer like a plain close does.
            closed = e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0)
                     || (e == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
        }
        break;
    }
    const bool timedOut = !closed && WouldBlock();
    ERR_clear_error(); // nothing of this connection may show in a later TLS call on this thread
    c.Close();
    if (reply.empty()) {
        r.unanswered = !timedOut;
        return r;
    }
    const size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos)
        return r;
    // A body cut short by an error or a time-out is no answer.
    const std::string head = QByteArray(reply.data(), qsizetype(end)).toLower().toStdString();
    const size_t cl = head.find("\r\ncontent-length:");
    const bool complete = cl != std::string::npos ? reply.size() - end - 4 >= std::strtoull(head.c_str() + cl + 17, nullptr, 10)
                                                  : closed;
    if (!complete)
        return r;
    if (body)
        *body = reply.substr(end + 4);
    if (headOut)
        *headOut = reply.substr(0, end);
    const size_t sp = reply.find(' ');
    r.status = sp == std::string::npos ? 0 : std::atoi(reply.c_str() + sp + 1);
    return r;
}

// An HTTP/1.0 GET (over TLS for a TLS cast: the server's port takes nothing else, and
// the credentials stay private); the status (0 without an answer) and the body.
// Every request made here is idempotent (a statistics page, setting a title), so a
// connection the server dropped before answering is tried again. Icecast's TLS port
// needs that: it closes an answered connection's socket before it sends that
// connection's TLS close notice, so the notice can land on the next connection the
// server has just accepted under the same descriptor, ahead of its handshake.
int HttpGet(const Target &t, const std::string &path, const std::string &auth, std::string *body,
            std::string *head = nullptr)
{
    constexpr int Attempts = 3;
    GetResult r;
    for (int i = 0; i < Attempts; ++i) {
        r = HttpGetOnce(t, path, auth, body, head);
        if (r.status != 0 || !r.unanswered)
            break;
    }
    return r.status;
}

// What every source connection to a server has: where, as whom, the connection and
// whether its last send ran into the cast time-out.
class ServerCast : public Output
{
public:
    ServerCast(Target t, std::string user, std::string pass) : t_(std::move(t)), user_(std::move(user)), pass_(std::move(pass)) {}
    bool WantsRealTime() const override { return true; }
    bool TimedOut() const override { return timedOut_; }

protected:
    bool Refuse(int code)
    {
        conn_.Close();
        SetError(code);
        return false;
    }
    // The error for an admin request's HTTP status (0: no answer).
    static void SetHttpError(int status)
    {
        SetError(status == 0 ? BASS_ERROR_FILEOPEN : status == 401 || status == 403 ? BASS_ERROR_CAST_DENIED : BASS_ERROR_UNKNOWN);
    }
    // An admin page's body; empty with the error set unless the server answers 200.
    std::string AdminPage(const std::string &path, const std::string &auth)
    {
        std::string body;
        const int status = HttpGet(t_, path, auth, &body);
        if (status != 200) {
            SetHttpError(status);
            return {};
        }
        return body;
    }

    // An Ogg mount's titles go in its own comments: Icecast stops passing anything to
    // listeners after a URL title update that comes before the first audio pages.
    void Connected(const std::string &content)
    {
        std::string c = content;
        for (char &ch : c)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        ogg_ = c.find("ogg") != std::string::npos;
    }

    Target t_;
    std::string user_;
    std::string pass_;
    std::mutex lock_;
    Conn conn_;
    bool timedOut_ = false;
    bool ogg_ = false;
};

class CastOutput : public ServerCast
{
public:
    using ServerCast::ServerCast;
    ~CastOutput() override { Close(); }

    // Connects and sends the stream's headers; false with the error set.
    bool Open(const char *content, const char *name, const char *url, const char *genre, const char *desc,
              const char *headers, DWORD bitrate, DWORD flags)
    {
        // A Shoutcast 1 server takes the source one port above the listeners.
        const int port = t_.kind == 0 ? t_.port + 1 : t_.port;
        conn_.fd = ConnectCast(t_.host, port);
        if (conn_.fd < 0)
            return false;
        if ((flags & BASS_ENCODE_CAST_SSL) && !conn_.StartClientTls(t_.host)) {
            const int err = BASS_ErrorGetCode();
            return Refuse(err);
        }
        const std::string pub = (flags & BASS_ENCODE_CAST_PUBLIC) ? "1" : "0";
        std::string extra = headers ? headers : "";
        if (!extra.empty() && extra.back() != '\n')
            extra += "\r\n";
        std::string req;
        if (t_.kind == 1) {
            req = "SOURCE " + t_.mount + " HTTP/1.0\r\nAuthorization: Basic " + Base64(user_ + ":" + pass_)
                  + "\r\nHost: " + t_.host + ":" + std::to_string(t_.port)
                  + "\r\nUser-Agent: Vellacast\r\nContent-Type: " + OneLine(content) + "\r\nice-name: " + OneLine(name)
                  + "\r\nice-url: " + OneLine(url) + "\r\nice-genre: " + OneLine(genre)
                  + "\r\nice-description: " + OneLine(desc) + "\r\nice-public: " + pub
                  + (bitrate ? "\r\nice-bitrate: " + std::to_string(bitrate) : std::string()) + "\r\n" + extra + "\r\n";
            if (!conn_.Write(req.data(), req.size()))
                return Refuse(BASS_ERROR_FILEOPEN);
            const std::string head = conn_.Head(TimeoutMs(), false);
            if (head.empty())
                return Refuse(BASS_ERROR_TIMEOUT);
            const size_t sp = head.find(' ');
            const int status = sp == std::string::npos ? 0 : std::atoi(head.c_str() + sp + 1);
            if (status == 200) {
                SetCastSendTimeout(conn_.fd);
                Connected(content ? content : "");
                return true;
            }
            tCastAnswer = RefusalText(head, RefusalBody(conn_, TimeoutMs()));
            return Refuse(status >= 400 && status < 500 ? BASS_ERROR_CAST_DENIED : BASS_ERROR_UNKNOWN);
        }
        // Shoutcast 1: the password on its own line, then the icy headers.
        req = (user_.empty() ? pass_ : user_ + ":" + pass_) + "\r\n";
        if (!conn_.Write(req.data(), req.size()))
            return Refuse(BASS_ERROR_FILEOPEN);
        const std::string answer = conn_.Head(TimeoutMs(), true);
        if (answer.rfind("OK", 0) != 0) {
            // A server that hangs up on the password refuses it as much as one that says so.
            char c;
            const bool open = answer.empty() && ::recv(conn_.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
            return Refuse(open ? BASS_ERROR_TIMEOUT : BASS_ERROR_CAST_DENIED);
        }
        req = "content-type:" + OneLine(content) + "\r\nicy-name:" + OneLine(name) + "\r\nicy-genre:" + OneLine(genre)
              + "\r\nicy-url:" + OneLine(url) + "\r\nicy-pub:" + pub + "\r\nicy-br:" + std::to_string(bitrate) + "\r\n"
              + extra + "\r\n";
        if (!conn_.Write(req.data(), req.size()))
            return Refuse(BASS_ERROR_FILEOPEN);
        SetCastSendTimeout(conn_.fd);
        Connected(content ? content : "");
        return true;
    }

    bool Send(const char *data, size_t len) override
    {
        if (!ogg_)
            return Put(data, len);
        std::lock_guard g(chainLock_);
        chained_.clear();
        chain_.Push(data, len, &chained_);
        return chained_.empty() || Put(chained_.data(), chained_.size());
    }

    bool SetTitle(const std::string &title, const std::string &url) override
    {
        if (ogg_) {
            chain_.SetTitle(title);
            return true;
        }
        const std::string charset = ValidUtf8(title) ? "UTF-8" : "windows-1252";
        std::string path;
        std::string auth;
        if (t_.kind == 1) {
            path = "/admin/metadata?mode=updinfo&mount=" + UrlEncode(t_.mount) + "&song=" + UrlEncode(title)
                   + "&charset=" + charset;
            auth = user_ + ":" + pass_;
        } else {
            path = "/admin.cgi?pass=" + UrlEncode(pass_) + "&mode=updinfo&song=" + UrlEncode(title)
                   + (url.empty() ? std::string() : "&url=" + UrlEncode(url)) + "&charset=" + charset;
        }
        std::string head, body;
        const int status = HttpGet(t_, path, auth, &body, &head);
        // Icecast answers 200 for an Ogg mount too, with a message that it took nothing.
        if (status == 200 && !(t_.kind == 1 && body.find("will not accept") != std::string::npos))
            return true;
        if (status != 0)
            tCastAnswer = RefusalText(head, body);
        if (status == 200)
            return Fail(BASS_ERROR_NOTAVAIL, false);
        SetHttpError(status);
        return false;
    }

    std::string Stats(DWORD type, const char *pass) override
    {
        std::string path;
        std::string auth;
        const std::string given = pass ? pass : "";
        if (type == BASS_ENCODE_STATS_ICE) {
            path = "/admin/listclients?mount=" + UrlEncode(t_.mount);
            auth = given.empty() ? user_ + ":" + pass_ : (given.find(':') == std::string::npos ? "admin:" + given : given);
        } else if (type == BASS_ENCODE_STATS_ICESERV) {
            path = "/admin/stats";
            auth = given.empty() ? user_ + ":" + pass_ : (given.find(':') == std::string::npos ? "admin:" + given : given);
        } else {
            path = "/admin.cgi?pass=" + UrlEncode(given.empty() ? pass_ : given) + "&mode=viewxml";
        }
        return AdminPage(path, auth);
    }

    void Close() override
    {
        std::lock_guard g(lock_);
        conn_.Close();
    }

protected:
    // The bytes as they go to the server.
    virtual bool Put(const char *data, size_t len)
    {
        std::lock_guard g(lock_);
        const bool ok = conn_.fd >= 0 && conn_.Write(data, len);
        timedOut_ = !ok && WouldBlock();
        return ok;
    }

private:
    OggChain chain_;
    std::mutex chainLock_;
    std::string chained_;
};

// ---- Icecast and Shoutcast 1 through libshout ----
//
// libshout carries MP3 and Ogg (it passes Ogg streams it has no codec for, such as
// Ogg FLAC, through untimed) over plain connections. It cannot announce other
// content types (ADTS AAC goes out as "audio/mpeg" under its MP3 format), pass
// arbitrary header lines, go through a proxy, or hold TLS to 1.2 and the host name
// we check: those casts keep our own client above. Titles and statistics are the
// same admin requests either way, so the libshout output shares them.

// The libshout format for a content type it announces exactly as given; -1 when it cannot.
int ShoutFormat(const std::string &content, int kind, unsigned *usage)
{
    const QString c = QString::fromStdString(content).trimmed().toLower();
    *usage = SHOUT_USAGE_AUDIO;
    if (c == QLatin1String("audio/mpeg"))
        return SHOUT_FORMAT_MP3;
    // Ogg goes over HTTP only.
    if (kind != 1)
        return -1;
    if (c == QLatin1String("audio/ogg"))
        return SHOUT_FORMAT_OGG;
    if (c == QLatin1String("application/ogg")) {
        *usage = SHOUT_USAGE_UNKNOWN;
        return SHOUT_FORMAT_OGG;
    }
    return -1;
}

// The caller's header lines as libshout station texts ("ice-X"/"icy-X" → X); false
// when a line has no such form. Lines without a value are left out, as a server
// reads an empty header the same as none. Over Shoutcast 1 libshout sends only the
// IRC, AIM and ICQ lines of these.
bool ShoutHeaders(const char *headers, int kind, std::vector<std::pair<std::string, std::string>> *out)
{
    const QString all = QString::fromUtf8(headers ? headers : "");
    for (const QString &raw : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 5)
            return false;
        const QString name = line.left(colon).trimmed().toLower();
        if (!name.startsWith(QLatin1String("icy-")) && !name.startsWith(QLatin1String("ice-")))
            return false;
        const QString key = name.mid(4);
        if (kind == 0 && key != QLatin1String("irc") && key != QLatin1String("aim") && key != QLatin1String("icq"))
            return false;
        for (QChar ch : key)
            if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != QLatin1Char('-'))
                return false;
        const QString value = line.mid(colon + 1).trimmed();
        if (!value.isEmpty())
            out->emplace_back(key.toStdString(), value.toStdString());
    }
    return true;
}

class ShoutOutput : public CastOutput
{
public:
    using CastOutput::CastOutput;
    ~ShoutOutput() override { Close(); }

    // Connects and logs in; false with the error set. Within the network time-out.
    bool Open(int format, unsigned usage, const char *name, const char *url, const char *genre, const char *desc,
              const std::vector<std::pair<std::string, std::string>> &extra, DWORD bitrate, DWORD flags)
    {
        shout_ = shout_new();
        if (!shout_)
            return Fail(BASS_ERROR_MEM, false);
        const std::string agent = std::string("Vellacast libshout/") + shout_version(nullptr, nullptr, nullptr);
        const std::string rate = std::to_string(bitrate);
        // Shoutcast 1 takes the password line as given ("user:password" included).
        const std::string password = t_.kind == 0 && !user_.empty() ? user_ + ":" + pass_ : pass_;
        bool ok = shout_set_host(shout_, t_.host.c_str()) == SHOUTERR_SUCCESS
                  && shout_set_port(shout_, static_cast<unsigned short>(t_.port)) == SHOUTERR_SUCCESS
                  && shout_set_agent(shout_, agent.c_str()) == SHOUTERR_SUCCESS
                  && shout_set_tls(shout_, SHOUT_TLS_DISABLED) == SHOUTERR_SUCCESS
                  && shout_set_password(shout_, password.c_str()) == SHOUTERR_SUCCESS
                  && shout_set_protocol(shout_, t_.kind == 0 ? SHOUT_PROTOCOL_ICY : SHOUT_PROTOCOL_HTTP) == SHOUTERR_SUCCESS
                  && shout_set_content_format(shout_, unsigned(format), usage, nullptr) == SHOUTERR_SUCCESS
                  && shout_set_public(shout_, (flags & BASS_ENCODE_CAST_PUBLIC) ? 1 : 0) == SHOUTERR_SUCCESS
                  && shout_set_nonblocking(shout_, SHOUT_BLOCKING_NONE) == SHOUTERR_SUCCESS;
        if (ok && t_.kind == 1)
            ok = shout_set_user(shout_, user_.c_str()) == SHOUTERR_SUCCESS
                 && shout_set_mount(shout_, t_.mount.c_str()) == SHOUTERR_SUCCESS;
        const std::pair<const char *, std::string> texts[] = {{SHOUT_META_NAME, OneLine(name)},
                                                              {SHOUT_META_URL, OneLine(url)},
                                                              {SHOUT_META_GENRE, OneLine(genre)},
                                                              {SHOUT_META_DESCRIPTION, OneLine(desc)}};
        for (const auto &[key, value] : texts)
            ok = ok && shout_set_meta(shout_, key, value.c_str()) == SHOUTERR_SUCCESS;
        for (const auto &[key, value] : extra)
            ok = ok && shout_set_meta(shout_, key.c_str(), value.c_str()) == SHOUTERR_SUCCESS;
        if (ok && bitrate)
            ok = shout_set_audio_info(shout_, SHOUT_AI_BITRATE, rate.c_str()) == SHOUTERR_SUCCESS;
        if (!ok)
            return Shut(BASS_ERROR_ILLPARAM);
        // Non-blocking: the login is polled so that a silent server runs into the time-out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
        int r = shout_open(shout_);
        while (r == SHOUTERR_BUSY || r == SHOUTERR_UNCONNECTED || r == SHOUTERR_RETRY) {
            if (std::chrono::steady_clock::now() >= until)
                return Shut(BASS_ERROR_TIMEOUT);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r = shout_get_connected(shout_);
        }
        if (r == SHOUTERR_SUCCESS || r == SHOUTERR_CONNECTED) {
            Connected(format == SHOUT_FORMAT_OGG ? "audio/ogg" : "audio/mpeg");
            return true;
        }
        // A Shoutcast server hangs up on a wrong password rather than say so.
        if (r == SHOUTERR_NOLOGIN || (t_.kind == 0 && r == SHOUTERR_SOCKET)) {
            if (t_.kind == 1)
                tCastAnswer = AskWhyRefused(format == SHOUT_FORMAT_MP3 ? "audio/mpeg" : "audio/ogg");
            return Shut(BASS_ERROR_CAST_DENIED);
        }
        return Shut(r == SHOUTERR_NOCONNECT || r == SHOUTERR_SOCKET ? BASS_ERROR_FILEOPEN : BASS_ERROR_UNKNOWN);
    }

    // Hands the data to libshout and waits until the server has taken it: that keeps
    // the encoder's pacing the only one, and a server that takes nothing for the cast
    // time-out is given up.
    bool Put(const char *data, size_t len) override
    {
        std::lock_guard g(lock_);
        timedOut_ = false;
        if (!shout_)
            return false;
        int r = shout_send(shout_, reinterpret_cast<const unsigned char *>(data), len);
        const auto limit = std::chrono::milliseconds(BASS_GetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT));
        auto until = std::chrono::steady_clock::now() + limit;
        for (ssize_t left = shout_queuelen(shout_), was = left; r == SHOUTERR_SUCCESS || r == SHOUTERR_BUSY;) {
            if (left <= 0)
                return true;
            if (left < was) {
                until = std::chrono::steady_clock::now() + limit;
                was = left;
            }
            if (closing_.load())
                return false;
            // A time-out of 0 waits as long as the connection stays open.
            if (limit.count() > 0 && std::chrono::steady_clock::now() >= until) {
                timedOut_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            r = shout_send(shout_, nullptr, 0);
            left = shout_queuelen(shout_);
        }
        return false;
    }

    void Close() override
    {
        // A send waiting on a slow server lets go at once.
        closing_ = true;
        std::lock_guard g(lock_);
        if (shout_) {
            shout_close(shout_);
            shout_free(shout_);
            shout_ = nullptr;
        }
    }

private:
    bool Shut(int code)
    {
        Close();
        SetError(code);
        return false;
    }

    // libshout reports every refused login alike: the same login once more, closed at
    // once, gets the server's own words (a busy mount, a wrong password).
    std::string AskWhyRefused(const char *content)
    {
        Conn c;
        c.fd = ConnectCast(t_.host, t_.port);
        if (c.fd < 0)
            return {};
        const std::string req = "SOURCE " + t_.mount + " HTTP/1.0\r\nAuthorization: Basic " + Base64(user_ + ":" + pass_)
                                + "\r\nHost: " + t_.host + ":" + std::to_string(t_.port)
                                + "\r\nUser-Agent: Vellacast\r\nContent-Type: " + content + "\r\n\r\n";
        std::string answer;
        if (c.Write(req.data(), req.size())) {
            const std::string head = c.Head(TimeoutMs(), false);
            const size_t sp = head.find(' ');
            const int status = sp == std::string::npos ? 0 : std::atoi(head.c_str() + sp + 1);
            if (status >= 300)
                answer = RefusalText(head, RefusalBody(c, TimeoutMs()));
        }
        c.Close();
        return answer;
    }

    shout_t *shout_ = nullptr;
    std::atomic<bool> closing_{false};
};

// ---- Shoutcast 2 (Ultravox 2.1) ----
//
// Every message is a frame: 0x5A, 0x00, the type and the payload's length (16 bits
// each, big-endian), the payload, 0x00. The source asks for a cipher key (0x1009),
// logs in with user and password enciphered by XTEA under that key (0x1001), sets up
// the stream (content type, bitrates, buffer, largest payload, station texts), then
// sends data frames typed by codec. Metadata frames carry a package id, the number of
// frames in the package and this frame's index (1-based) before their bytes.

constexpr size_t kUvoxMaxPayload = 16377;              // 16 KiB less the frame's 7 bytes
constexpr size_t kUvoxMaxMeta = kUvoxMaxPayload - 6;   // less the metadata header

enum : uint16_t {
    kUvAuth = 0x1001,
    kUvSetup = 0x1002,
    kUvBuffer = 0x1003,
    kUvStandby = 0x1004,
    kUvTerminate = 0x1005,
    kUvFlushMeta = 0x1006,
    kUvMaxPayload = 0x1008,
    kUvCipher = 0x1009,
    kUvMime = 0x1040,
    kUvName = 0x1100,
    kUvGenre = 0x1101,
    kUvUrl = 0x1102,
    kUvPublic = 0x1103,
    kUvXmlMeta = 0x3902,
};

std::string UvoxFrame(uint16_t type, const char *data, size_t len)
{
    std::string f;
    f.reserve(len + 7);
    f.push_back(char(0x5A));
    f.push_back(0);
    f.push_back(char(type >> 8));
    f.push_back(char(type & 0xFF));
    f.push_back(char(len >> 8));
    f.push_back(char(len & 0xFF));
    f.append(data, len);
    f.push_back(0);
    return f;
}

uint32_t BigEndian32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The login's form of XTEA: the key padded with zeros to 16 bytes, the text padded
// with zeros to whole 8-byte blocks, each block enciphered (32 rounds, big-endian
// words) and written as 16 lower-case hex digits.
std::string UvoxEncipher(const std::string &text, const std::string &key)
{
    std::vector<unsigned char> k(key.begin(), key.end());
    k.resize(std::max<size_t>(16, k.size()), 0);
    const uint32_t kw[4] = {BigEndian32(&k[0]), BigEndian32(&k[4]), BigEndian32(&k[8]), BigEndian32(&k[12])};
    std::vector<unsigned char> d(text.begin(), text.end());
    d.resize((d.size() + 7) / 8 * 8, 0);
    std::string out;
    char hex[17];
    for (size_t x = 0; x < d.size(); x += 8) {
        uint32_t v0 = BigEndian32(&d[x]), v1 = BigEndian32(&d[x + 4]), sum = 0;
        for (int i = 0; i < 32; ++i) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + kw[sum & 3]);
            sum += 0x9E3779B9u;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + kw[(sum >> 11) & 3]);
        }
        std::snprintf(hex, sizeof hex, "%08x%08x", v0, v1);
        out += hex;
    }
    return out;
}

std::string XmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters have no place in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out.push_back(c);
        }
    }
    return out;
}

// The data frame type for a content type; 0 when Shoutcast 2 cannot carry it.
uint16_t UvoxDataType(const std::string &content)
{
    const QString c = QString::fromStdString(content).trimmed().toLower();
    if (c == "audio/mpeg" || c == "audio/mp3")
        return 0x7000;
    if (c == "audio/aacp")
        return 0x8003;
    if (c == "audio/aac")
        return 0x8001;
    if (c == "audio/ogg" || c == "application/ogg")
        return 0x8004;
    return 0;
}

class Uvox2Output : public ServerCast
{
public:
    using ServerCast::ServerCast;
    ~Uvox2Output() override { Close(); }

    bool Open(const char *content, const char *name, const char *url, const char *genre, DWORD bitrate, DWORD flags)
    {
        dataType_ = UvoxDataType(content ? content : "");
        if (!dataType_)
            return Fail(BASS_ERROR_FORMAT, false);
        conn_.fd = ConnectCast(t_.host, t_.port);
        if (conn_.fd < 0)
            return false;
        if ((flags & BASS_ENCODE_CAST_SSL) && !conn_.StartClientTls(t_.host))
            return Refuse(BASS_ErrorGetCode());
        std::string key;
        if (!Ask(kUvCipher, "2.1", &key))
            return false;
        const std::string sid = t_.sid.empty() ? "1" : t_.sid;
        if (!Ask(kUvAuth, "2.1:" + sid + ":" + UvoxEncipher(user_, key) + ":" + UvoxEncipher(pass_, key), nullptr))
            return false;
        const std::string rate = std::to_string(bitrate * 1000);
        // Twenty seconds of the stream, in kilobytes, as the server's buffer.
        const std::string buffer = std::to_string(bitrate * 20 / 8) + ":0";
        if (!Ask(kUvMime, OneLine(content), nullptr) || !Ask(kUvSetup, rate + ":" + rate, nullptr)
            || !Ask(kUvBuffer, buffer, nullptr) || !Ask(kUvMaxPayload, std::to_string(kUvoxMaxPayload) + ":0", nullptr)
            || !Ask(kUvName, OneLine(name), nullptr) || !Ask(kUvGenre, OneLine(genre), nullptr)
            || !Ask(kUvUrl, OneLine(url), nullptr) || !Ask(kUvPublic, (flags & BASS_ENCODE_CAST_PUBLIC) ? "1" : "0", nullptr)
            || !Ask(kUvFlushMeta, "0", nullptr) || !Ask(kUvStandby, "0", nullptr))
            return false;
        SetCastSendTimeout(conn_.fd);
        return true;
    }

    bool Send(const char *data, size_t len) override
    {
        std::lock_guard g(lock_);
        timedOut_ = false;
        while (len > 0 && conn_.fd >= 0) {
            const size_t n = std::min(len, kUvoxMaxPayload);
            const std::string f = UvoxFrame(dataType_, data, n);
            if (!conn_.Write(f.data(), f.size())) {
                timedOut_ = WouldBlock();
                return false;
            }
            data += n;
            len -= n;
        }
        return conn_.fd >= 0;
    }

    bool SetTitle(const std::string &title, const std::string &) override
    {
        const std::string utf8 = TitleUtf8(title);
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><metadata><TIT2>" + XmlEscape(utf8)
                                + "</TIT2></metadata>";
        return SendMeta(kUvXmlMeta, xml.data(), DWORD(xml.size()));
    }

    bool SendMeta(DWORD type, const void *data, DWORD len) override
    {
        if (type < 0x3000 || type > 0x5FFF || (!data && len))
            return Fail(BASS_ERROR_ILLPARAM, false);
        const char *p = static_cast<const char *>(data);
        const size_t span = std::max<size_t>(1, (size_t(len) + kUvoxMaxMeta - 1) / kUvoxMaxMeta);
        if (span > 0xFFFF)
            return Fail(BASS_ERROR_ILLPARAM, false);
        std::lock_guard g(lock_);
        const uint16_t id = ++metaId_;
        for (size_t i = 0; i < span; ++i) {
            const size_t off = i * kUvoxMaxMeta;
            const size_t n = std::min<size_t>(kUvoxMaxMeta, len - off);
            std::string payload;
            for (uint16_t v : {id, uint16_t(span), uint16_t(i + 1)}) {
                payload.push_back(char(v >> 8));
                payload.push_back(char(v & 0xFF));
            }
            payload.append(p ? p + off : "", n);
            const std::string f = UvoxFrame(uint16_t(type), payload.data(), payload.size());
            if (conn_.fd < 0 || !conn_.Write(f.data(), f.size()))
                return Fail(BASS_ERROR_FILEOPEN, false);
        }
        return true;
    }

    std::string Stats(DWORD type, const char *pass) override
    {
        if (type != BASS_ENCODE_STATS_SHOUT)
            return Fail(BASS_ERROR_NOTAVAIL, std::string());
        const std::string given = pass && *pass ? pass : pass_;
        return AdminPage("/admin.cgi?sid=" + UrlEncode(t_.sid.empty() ? "1" : t_.sid) + "&mode=viewxml&pass=" + UrlEncode(given),
                         std::string());
    }

    void Close() override
    {
        std::lock_guard g(lock_);
        if (conn_.fd >= 0) {
            // Said in passing: a server that stopped reading must not hold the stop up.
            const timeval tv{1, 0};
            ::setsockopt(conn_.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            const std::string f = UvoxFrame(kUvTerminate, "0", 1);
            conn_.Write(f.data(), f.size());
        }
        conn_.Close();
    }

private:
    // Reads one frame, bounded by the network time-out; false when none came whole.
    bool ReadFrame(uint16_t *type, std::string *payload)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
        auto readExactly = [&](char *buf, size_t n) {
            while (n > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    return false;
                ssize_t r;
                if (conn_.ssl) {
                    timeval tv{left.count() / 1000, (left.count() % 1000) * 1000};
                    ::setsockopt(conn_.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                    r = SSL_read(conn_.ssl, buf, int(n));
                } else {
                    pollfd pf{conn_.fd, POLLIN, 0};
                    if (::poll(&pf, 1, int(left.count())) <= 0)
                        return false;
                    r = ::recv(conn_.fd, buf, n, 0);
                }
                if (r <= 0)
                    return false;
                buf += r;
                n -= size_t(r);
            }
            return true;
        };
        unsigned char head[6];
        if (!readExactly(reinterpret_cast<char *>(head), 6) || head[0] != 0x5A)
            return false;
        *type = uint16_t(head[2] << 8 | head[3]);
        payload->assign(size_t(head[4] << 8 | head[5]) + 1, '\0');
        if (!readExactly(payload->data(), payload->size()) || payload->back() != 0)
            return false;
        payload->pop_back();
        return true;
    }

    // Sends a message and waits for the server's answer to it ("ACK[:text]" or
    // "NAK:..."); answer gets the text after "ACK:". False with the error set.
    bool Ask(uint16_t type, const std::string &payload, std::string *answer)
    {
        const std::string f = UvoxFrame(type, payload.data(), std::min(payload.size(), kUvoxMaxPayload));
        if (!conn_.Write(f.data(), f.size()))
            return Refuse(BASS_ERROR_FILEOPEN);
        for (;;) {
            uint16_t got = 0;
            std::string reply;
            if (!ReadFrame(&got, &reply))
                return Refuse(BASS_ERROR_TIMEOUT);
            if (got != type)
                continue; // an answer to something else
            if (reply.rfind("ACK", 0) == 0) {
                if (answer)
                    *answer = reply.size() > 4 ? reply.substr(4) : std::string();
                return true;
            }
            // "NAK:2.1:Deny", "NAK:2.1:Stream ID Error", "NAK:Stream In Use" ...
            const bool denied = reply.find("Deny") != std::string::npos || reply.find("Stream ID") != std::string::npos
                                || reply.find("In Use") != std::string::npos;
            return Refuse(denied ? BASS_ERROR_CAST_DENIED : BASS_ERROR_UNKNOWN);
        }
    }

    uint16_t dataType_ = 0;
    uint16_t metaId_ = 0;
};

} // namespace

} // namespace vc::al::enc

using namespace vc::al;
using namespace vc::al::enc;

BOOL BASS_Encode_CastInit(HENCODE handle, const char *server, const char *pass, const char *content,
                          const char *name, const char *url, const char *genre, const char *desc,
                          const char *headers, DWORD bitrate, DWORD flags)
{
    tCastAnswer.clear();
    EncoderPtr e = FindEncoder(handle);
    if (!e)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!server || !pass)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    Target t;
    if (!ParseServer(server, &t))
        return Fail(BASS_ERROR_FILEOPEN, FALSE);
    t.tls = (flags & BASS_ENCODE_CAST_SSL) != 0;
    std::string user = t.kind == 1 ? "source" : "";
    std::string pw = pass;
    const size_t colon = pw.find(':');
    if (colon != std::string::npos) {
        user = pw.substr(0, colon);
        pw = pw.substr(colon + 1);
    }
    if (t.kind == 2) {
        auto out = std::make_shared<Uvox2Output>(t, user, pw);
        if (!out->Open(content, name, url, genre, bitrate, flags))
            return FALSE;
        e->SetOutput(out);
        return Ok(TRUE);
    }
    // libshout where it can carry the cast as asked; our own client otherwise.
    unsigned usage = 0;
    const int format = ShoutFormat(content ? content : "", t.kind, &usage);
    std::vector<std::pair<std::string, std::string>> extra;
    const char *proxy = static_cast<const char *>(BASS_GetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY));
    if (format >= 0 && !(flags & BASS_ENCODE_CAST_SSL) && !(proxy && *proxy) && ShoutHeaders(headers, t.kind, &extra)) {
        auto out = std::make_shared<ShoutOutput>(t, user, pw);
        if (!out->Open(format, usage, name, url, genre, desc, extra, bitrate, flags))
            return FALSE;
        e->SetOutput(out);
        return Ok(TRUE);
    }
    auto out = std::make_shared<CastOutput>(t, user, pw);
    if (!out->Open(content, name, url, genre, desc, headers, bitrate, flags))
        return FALSE;
    e->SetOutput(out);
    return Ok(TRUE);
}

namespace {

// The output of an encoder, or null with the error set.
std::shared_ptr<Output> OutputOf(HENCODE handle)
{
    EncoderPtr e = FindEncoder(handle);
    if (!e)
        return Fail<std::shared_ptr<Output>>(BASS_ERROR_HANDLE, nullptr);
    std::shared_ptr<Output> out = e->GetOutput();
    if (!out)
        SetError(BASS_ERROR_NOTAVAIL);
    return out;
}

} // namespace

BOOL BASS_Encode_CastSetTitle(HENCODE handle, const char *title, const char *url)
{
    tCastAnswer.clear();
    std::shared_ptr<Output> out = OutputOf(handle);
    return out && out->SetTitle(title ? title : "", url ? url : "") ? Ok(TRUE) : FALSE;
}

BOOL BASS_Encode_CastSendMeta(HENCODE handle, DWORD type, const void *data, DWORD length)
{
    std::shared_ptr<Output> out = OutputOf(handle);
    return out && out->SendMeta(type, data, length) ? Ok(TRUE) : FALSE;
}

const char *BASS_Encode_CastGetStats(HENCODE handle, DWORD type, const char *pass)
{
    thread_local std::string text;
    std::shared_ptr<Output> out = OutputOf(handle);
    if (!out)
        return nullptr;
    text = out->Stats(type, pass);
    if (text.empty())
        return nullptr;
    return Ok(text.c_str());
}

const char *BASS_Encode_CastGetAnswer()
{
    return tCastAnswer.c_str();
}
