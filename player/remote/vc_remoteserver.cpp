/*
 * Carries each accepted socket through a small state machine shared by the watcher and a worker
 * pool. The library's accept loop hands the socket to TConnections::Add, Loop collects the head,
 * and Serve runs the library's request code on a pool thread over a TStream that replays that head
 * first. Serve then gives the connection back, and Loop sends a held answer when its pause ends
 * and drains the socket before closing it. A TConn belongs to one thread at a time, so its fields
 * need no lock; FLock guards FIncoming and FStop.
 */
#include "player/remote/vc_remoteserver.h"

#include "platform/winapi/thread.h"

#include <QString>
#include <httplib.h>
#include <openssl/err.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace vc {

namespace {

using TClock = std::chrono::steady_clock;

// Between two pieces of a body, and for a client that takes no more of its answer.
constexpr int cReadTimeoutMs = 5000;
constexpr int cWriteTimeoutMs = 10000;
// After the answer: what is left of a body is read and dropped for a while, so the client
// reads the answer instead of a reset.
constexpr int cLingerMs = 2000;
// 1 MiB. Whichever of this and cLingerMs is reached first ends the drain, so an endless upload
// cannot hold the socket.
constexpr size_t cLingerBytes = size_t(1) << 20;

// A moment already past gives 0, not a negative number, which poll would take as "wait forever"; a
// distant one stops at INT_MAX.
int MsUntil(TClock::time_point AWhen)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(AWhen - TClock::now()).count();
    return int(std::clamp<long long>(ms, 0, INT_MAX));
}

// True also for an error or a hang-up on the socket: the read or write that follows finds out
// which.
bool WaitFd(int AFd, short AEvents, int ATimeoutMs)
{
    pollfd p{AFd, AEvents, 0};
    for (;;) {
        const int r = ::poll(&p, 1, std::max(ATimeoutMs, 0));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

// The same, given up soon once AStop is set (the server stops: no worker waits it out).
bool WaitFdUnless(int AFd, short AEvents, int ATimeoutMs, const std::atomic<bool> &AStop)
{
    // The wait is cut into slices of at most 200 ms, so AStop is noticed between them. 500 ms
    // become slices of 200, 200 and about 100, and the last one ends in false.
    const auto until = TClock::now() + std::chrono::milliseconds(std::max(ATimeoutMs, 0));
    for (;;) {
        const int left = MsUntil(until);
        if (WaitFd(AFd, AEvents, std::min(left, 200)))
            return true;
        if (AStop || left <= 200)
            return false;
    }
}

// One client connection, plain or TLS; its socket does not block.
struct TConn
{
    // Head: handshake and request head are still coming. Paused: Out waits for Deadline.
    // Lingering: the answer is out and input is dropped. While a worker has the connection, State
    // stays Head, but the watcher then has it in no list.
    enum class TState { Head, Paused, Lingering };

    int Fd = -1;
    SSL *Ssl = nullptr;
    bool Handshaken = false;
    // The poll event the last handshake or read step asked for. Under TLS it can be POLLOUT even
    // while reading.
    short Want = POLLIN;
    TState State = TState::Head;
    // Its meaning follows State: the end of the time for the head, of the pause or of the drain.
    TClock::time_point Deadline;
    // Read ahead by the watcher: the head, maybe the start of the body.
    std::string Head;
    // An answer held back by a pause.
    std::string Out;
    size_t Drained = 0;

    TConn() = default;
    // The object owns Fd and Ssl; a copy would free and close them twice.
    TConn(const TConn &) = delete;
    TConn &operator=(const TConn &) = delete;
    ~TConn()
    {
        if (Ssl)
            SSL_free(Ssl);
        if (Fd >= 0)
            ::close(Fd);
    }

    // > 0 bytes, 0 the peer closed, -1 an error or (AWant set) nothing to read now.
    ssize_t ReadSome(char *AData, size_t ASize, short &AWant)
    {
        AWant = 0;
        if (Ssl) {
            // OpenSSL's error queue belongs to the thread, which serves many connections, and
            // SSL_get_error looks at it. An entry left from an earlier call would spoil this
            // result.
            ERR_clear_error();
            const int r = SSL_read(Ssl, AData, int(std::min<size_t>(ASize, INT_MAX)));
            if (r > 0)
                return r;
            return SslWait(r, AWant) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        const ssize_t r = ::recv(Fd, AData, ASize, 0);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            AWant = POLLIN;
        return r;
    }
    // Every failure is -1, and AWant tells whether waiting helps. A TLS write that has to wait
    // must be repeated with the same data, so both callers retry from the same position.
    ssize_t WriteSome(const char *AData, size_t ASize, short &AWant)
    {
        AWant = 0;
        if (Ssl) {
            ERR_clear_error();
            const int r = SSL_write(Ssl, AData, int(std::min<size_t>(ASize, INT_MAX)));
            if (r > 0)
                return r;
            SslWait(r, AWant);
            return -1;
        }
        // MSG_NOSIGNAL: a client that has gone gives an error here instead of a SIGPIPE, which
        // would end the process.
        const ssize_t r = ::send(Fd, AData, ASize, MSG_NOSIGNAL);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            AWant = POLLOUT;
        return r;
    }
    // The TLS handshake goes on; true once done. False with AWant 0: it failed.
    bool Handshake(short &AWant)
    {
        AWant = 0;
        ERR_clear_error();
        const int r = SSL_do_handshake(Ssl);
        if (r == 1)
            return Handshaken = true;
        SslWait(r, AWant);
        return false;
    }
    // Best effort on a socket that may not take it all: a short refusal or a held answer.
    void WriteNow(const std::string &AData)
    {
        size_t at = 0;
        short want = 0;
        while (at < AData.size()) {
            const ssize_t r = WriteSome(AData.data() + at, AData.size() - at, want);
            // A stall gets at most 200 ms, then the rest is dropped: this runs on the watcher,
            // where all other connections wait meanwhile.
            if (r <= 0 && !(want && WaitFd(Fd, want, 200)))
                return;
            if (r > 0)
                at += size_t(r);
        }
    }
    // The TLS close notice has to go out before SHUT_WR, after which nothing can be sent. Only the
    // sending side is closed, so the drain can still read.
    void StartLinger()
    {
        if (Ssl && Handshaken) {
            ERR_clear_error();
            SSL_shutdown(Ssl);
        }
        ::shutdown(Fd, SHUT_WR);
        State = TState::Lingering;
        Deadline = TClock::now() + std::chrono::milliseconds(cLingerMs);
    }

private:
    int SslWait(int AResult, short &AWant)
    {
        // Has to follow the failed call directly, on the same thread and before the queue is
        // cleared.
        const int e = SSL_get_error(Ssl, AResult);
        AWant = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        ERR_clear_error();
        return e;
    }
};

// If the call fails or the address is neither IPv4 nor IPv6, AIp stays empty and APort 0.
void Address(int AFd, bool ARemote, std::string &AIp, int &APort)
{
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    AIp.clear();
    APort = 0;
    if ((ARemote ? ::getpeername(AFd, reinterpret_cast<sockaddr *>(&a), &len)
                 : ::getsockname(AFd, reinterpret_cast<sockaddr *>(&a), &len)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {0};
    if (a.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        APort = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        APort = ntohs(v6->sin6_port);
    }
    AIp = text;
}

// What the library reads a request from and writes its answer to, on a worker.
class TStream final : public httplib::Stream
{
public:
    TStream(TConn &AConn, const std::atomic<bool> &AStop)
        : FConn(AConn), FStop(AStop), FDeadline(TClock::now() + std::chrono::milliseconds(cUncheckedBodyTimeoutMs))
    {
    }

    bool Checked = false;
    int PauseMs = 0;
    std::string Held;

    bool is_readable() const override
    {
        // Bytes read ahead and bytes OpenSSL has already decrypted do not show in poll, so both
        // are looked at before waiting.
        return FPos < FConn.Head.size() || (FConn.Ssl && SSL_pending(FConn.Ssl) > 0) ||
               WaitFdUnless(FConn.Fd, POLLIN, cReadTimeoutMs, FStop);
    }
    bool is_writable() const override
    {
        return PauseMs > 0 || WaitFdUnless(FConn.Fd, POLLOUT, cWriteTimeoutMs, FStop);
    }
    ssize_t read(char *AData, size_t ASize) override
    {
        // The library parses the head from its first byte; body bytes that came with it follow
        // from the same buffer before the socket is read.
        if (FPos < FConn.Head.size()) {
            const size_t n = std::min(ASize, FConn.Head.size() - FPos);
            std::memcpy(AData, FConn.Head.data() + FPos, n);
            FPos += n;
            return ssize_t(n);
        }
        for (;;) {
            short want = 0;
            const ssize_t r = FConn.ReadSome(AData, ASize, want);
            if (r >= 0 || !want)
                return r;
            // Until its sender is known, a body has a bounded time, however it trickles in.
            const int wait = Checked ? cReadTimeoutMs : std::min(cReadTimeoutMs, MsUntil(FDeadline));
            // With 2 s of the unchecked time left the wait is 2 s instead of 5; once that time is
            // used up, the read fails.
            if (wait <= 0 || !WaitFdUnless(FConn.Fd, want, wait, FStop))
                return -1;
        }
    }
    ssize_t write(const char *AData, size_t ASize) override
    {
        // A held answer is reported as written, so the library finishes and the worker is free.
        if (PauseMs > 0) {
            Held.append(AData, ASize);
            return ssize_t(ASize);
        }
        for (;;) {
            short want = 0;
            const ssize_t r = FConn.WriteSome(AData, ASize, want);
            if (r > 0 || !want)
                return r;
            if (!WaitFdUnless(FConn.Fd, want, cWriteTimeoutMs, FStop))
                return -1;
        }
    }
    void get_remote_ip_and_port(std::string &AIp, int &APort) const override { Address(FConn.Fd, true, AIp, APort); }
    void get_local_ip_and_port(std::string &AIp, int &APort) const override { Address(FConn.Fd, false, AIp, APort); }
    socket_t socket() const override { return FConn.Fd; }

private:
    TConn &FConn;
    const std::atomic<bool> &FStop;
    // Runs from the moment a worker takes the request, not from connecting.
    TClock::time_point FDeadline;
    size_t FPos = 0;
};

// Points at the stream on Serve's stack while FProcess runs on this thread, and is null otherwise.
thread_local TStream *GCurrent = nullptr;

// The new connections' heads, the held answers and the closing connections, on one thread;
// whole heads go to the workers.
class TConnections
{
public:
    using TProcess = std::function<void(httplib::Stream &)>;

    TConnections(SSL_CTX *ACtx, int AWorkers, TProcess AProcess)
        : FCtx(ACtx), FProcess(std::move(AProcess)), FWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          FPool(std::make_unique<httplib::ThreadPool>(size_t(std::max(AWorkers, 1))))
    {
        // Started in the body, when the members declared after FPool are ready for Loop as well.
        FThread = std::thread([this] { Loop(); });
    }
    ~TConnections()
    {
        // The order matters. FStopping shortens the workers' waits, FStop ends Loop and makes Give
        // drop connections, and the wake gets Loop out of poll. Loop is joined before the pool
        // shuts down because it is what enqueues jobs, and FWake is closed last because a worker
        // in Give may still write to it.
        FStopping = true;
        {
            std::lock_guard l(FLock);
            FStop = true;
        }
        Wake();
        FThread.join();
        // Workers still answering finish with bounded waits; what they give back is closed.
        FPool->shutdown();
        ::close(FWake);
    }

    // Takes over AFd, which ~TConn closes from now on. The deadline covers handshake and head
    // together and is not moved by arriving bytes. The socket must not block, since ReadHead reads
    // until nothing is left.
    void Add(int AFd)
    {
        auto c = std::make_shared<TConn>();
        c->Fd = AFd;
        c->Deadline = TClock::now() + std::chrono::milliseconds(cRequestHeadTimeoutMs);
        ::fcntl(AFd, F_SETFL, ::fcntl(AFd, F_GETFL) | O_NONBLOCK);
        Give(std::move(c));
    }

private:
    void Wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FWake, &one, sizeof(one));
    }
    void Give(std::shared_ptr<TConn> AConn)
    {
        {
            std::lock_guard l(FLock);
            if (FStop)
                return; // closed
            FIncoming.push_back(std::move(AConn));
        }
        Wake();
    }
    void Serve(std::shared_ptr<TConn> AConn)
    {
        TStream stream(*AConn, FStopping);
        GCurrent = &stream;
        // An exception must not leave the pool's thread, and the connection still has to go back
        // to the watcher.
        try {
            FProcess(stream);
        } catch (...) {
        }
        GCurrent = nullptr;
        if (stream.PauseMs > 0) {
            AConn->Out = std::move(stream.Held);
            AConn->State = TConn::TState::Paused;
            AConn->Deadline = TClock::now() + std::chrono::milliseconds(stream.PauseMs);
        } else {
            AConn->StartLinger();
        }
        // State and Deadline are set before this, as the watcher may act on the connection at
        // once.
        Give(std::move(AConn));
    }
    static void Refuse(TConn &AConn, const char *AStatus)
    {
        // A TLS client that has not finished its handshake cannot read an answer.
        if (!AConn.Ssl || AConn.Handshaken)
            AConn.WriteNow(std::string("HTTP/1.1 ") + AStatus + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        AConn.StartLinger();
    }
    // Reads what the client sent; true once the head is whole and the connection went to a
    // worker, or it was refused or closed (AConn then tells which).
    enum class TStep { Wait, ToWorker, Refused, Closed };
    TStep ReadHead(TConn &AConn)
    {
        if (AConn.Ssl && !AConn.Handshaken && !AConn.Handshake(AConn.Want))
            return AConn.Want ? TStep::Wait : TStep::Closed;
        char buf[4096];
        // Reads until nothing is left: bytes already inside OpenSSL would not wake poll.
        for (;;) {
            const ssize_t r = AConn.ReadSome(buf, sizeof(buf), AConn.Want);
            if (r == 0 || (r < 0 && !AConn.Want))
                return TStep::Closed;
            if (r < 0)
                return TStep::Wait;
            // The blank line may be split over two reads. With 100 bytes that end in "\r\n\r" the
            // search starts at 97, so a "\n" arriving next completes the match.
            const size_t from = AConn.Head.size() > 3 ? AConn.Head.size() - 3 : 0;
            AConn.Head.append(buf, size_t(r));
            const size_t end = AConn.Head.find("\r\n\r\n", from);
            const size_t headSize = end == std::string::npos ? AConn.Head.size() : end + 4;
            // Body bytes read along with the head do not count. A request line, 98 headers and the
            // blank line make 100 lines and pass; one header more is refused.
            const auto lines = std::count(AConn.Head.begin(), AConn.Head.begin() + std::ptrdiff_t(headSize), '\n');
            // Checked after each read, even before the end is found, so Head outgrows the limit by
            // one 4096-byte read at most.
            if (headSize > cMaxRequestHead || lines > cMaxRequestHeadLines) {
                Refuse(AConn, AConn.Head.find("\r\n") == std::string::npos ? "414 URI Too Long"
                                                                            : "431 Request Header Fields Too Large");
                return TStep::Refused;
            }
            if (end != std::string::npos)
                return TStep::ToWorker;
        }
    }
    void Loop()
    {
        SetThreadName(QStringLiteral("RemoteConns"));
        std::vector<std::shared_ptr<TConn>> conns;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard l(FLock);
                if (FStop)
                    break;
                for (auto &c : FIncoming) {
                    // True for new connections only: what a worker gives back is Paused or
                    // Lingering.
                    if (c->State == TConn::TState::Head && c->Head.empty() && !c->Ssl) {
                        const auto waiting = std::count_if(conns.begin(), conns.end(), [](const auto &x) {
                            return x->State == TConn::TState::Head;
                        });
                        // With 512 heads outstanding the next connection is refused; it still
                        // joins conns below, to linger.
                        if (waiting >= cMaxWaitingConnections) {
                            Refuse(*c, "503 Service Unavailable");
                        } else if (FCtx) {
                            c->Ssl = SSL_new(FCtx);
                            if (!c->Ssl || SSL_set_fd(c->Ssl, c->Fd) != 1)
                                continue; // closed
                            SSL_set_accept_state(c->Ssl);
                        }
                    }
                    conns.push_back(std::move(c));
                }
                FIncoming.clear();
            }
            // Slot 0 is the wake descriptor, so conns[i] is polled at fds[i + 1]; conns must not
            // change until the results are used.
            fds.assign(1, pollfd{FWake, POLLIN, 0});
            int timeout = -1;
            for (const auto &c : conns) {
                const short ev = c->State == TConn::TState::Head ? c->Want
                                 : c->State == TConn::TState::Lingering ? POLLIN
                                                                        : 0;
                fds.push_back(pollfd{c->Fd, ev, 0});
                const int due = MsUntil(c->Deadline);
                // The nearest deadline wins: 800 and 150 give 150. Without connections it stays
                // -1, and only a wake ends the poll.
                timeout = timeout < 0 ? due : std::min(timeout, due);
            }
            if (::poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR)
                break;
            if (fds[0].revents) {
                // One read resets the counter however many wakes came; without it poll would
                // return at once each time.
                uint64_t n;
                [[maybe_unused]] const ssize_t r = ::read(FWake, &n, sizeof(n));
            }
            const auto now = TClock::now();
            // What is not moved here is released at the end of the pass, which closes it unless a
            // worker has taken it over.
            std::vector<std::shared_ptr<TConn>> kept;
            for (size_t i = 0; i < conns.size(); ++i) {
                std::shared_ptr<TConn> &c = conns[i];
                const bool ready = fds[i + 1].revents != 0;
                const bool due = now >= c->Deadline;
                switch (c->State) {
                case TConn::TState::Head:
                    // Reading comes before the clock, so a head completed in the very pass its
                    // deadline falls due is still served.
                    if (ready) {
                        const TStep step = ReadHead(*c);
                        if (step == TStep::Closed)
                            continue;
                        if (step == TStep::ToWorker) {
                            // The queue takes a std::function, which needs a copyable callable;
                            // that is why connections are held by shared_ptr and not unique_ptr.
                            FPool->enqueue([this, job = std::move(c)]() mutable { Serve(std::move(job)); });
                            continue;
                        }
                        if (step == TStep::Refused)
                            break;
                    }
                    if (due)
                        Refuse(*c, "408 Request Timeout");
                    break;
                case TConn::TState::Paused:
                    if (due) {
                        c->WriteNow(c->Out);
                        c->Out.clear();
                        c->StartLinger();
                    }
                    break;
                case TConn::TState::Lingering:
                    if (ready) {
                        char buf[16384];
                        ssize_t r;
                        // Read straight from the socket under TLS too: the bytes are dropped, so
                        // they need no decrypting.
                        while ((r = ::recv(c->Fd, buf, sizeof(buf), 0)) > 0 && c->Drained < cLingerBytes)
                            c->Drained += size_t(r);
                        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                            c->Drained >= cLingerBytes)
                            continue; // closed
                    }
                    if (due)
                        continue;
                    break;
                }
                kept.push_back(std::move(c));
            }
            conns.swap(kept);
        }
    }

    SSL_CTX *FCtx;
    TProcess FProcess;
    int FWake;
    std::unique_ptr<httplib::ThreadPool> FPool;
    std::mutex FLock;
    bool FStop = false;
    // Read by the workers' waits without the lock.
    std::atomic<bool> FStopping{false};
    std::vector<std::shared_ptr<TConn>> FIncoming;
    std::thread FThread;
};

// The library's accept loop hands each connection over at once.
class TInlineQueue final : public httplib::TaskQueue
{
public:
    // Runs on the accept thread, so AFn has to be short; here it ends in Add, which only queues
    // the socket.
    void enqueue(std::function<void()> AFn) override { AFn(); }
    void shutdown() override {}
};

class IListenBacklog
{
public:
    virtual ~IListenBacklog() = default;
    virtual void WidenBacklog() = 0;
};

template <class TBase>
class TBoundedServer final : public TBase, public IListenBacklog
{
public:
    // The library listens with a backlog of a few: a burst of connections would have the
    // system drop others' (a good client then waits seconds for its second try).
    void WidenBacklog() override { ::listen(this->svr_sock_.load(), SOMAXCONN); }

    template <class... TArgs>
    explicit TBoundedServer(int AWorkers, TArgs &&...AArgs) : TBase(std::forward<TArgs>(AArgs)...)
    {
        SSL_CTX *ctx = nullptr;
        if constexpr (std::is_same_v<TBase, httplib::SSLServer>)
            ctx = this->is_valid() ? this->ssl_context() : nullptr;
        this->new_task_queue = [] { return new TInlineQueue; };
        FConns = std::make_unique<TConnections>(ctx, AWorkers, [this](httplib::Stream &AStream) {
            bool closed = false;
            // The true asks the library to close after this answer, so a connection carries one
            // request.
            this->process_request(AStream, true, closed, nullptr);
        });
    }
    // Ends the watcher and the workers while the server is still whole, as they use its TLS
    // context and process_request.
    ~TBoundedServer() override { FConns.reset(); }

private:
    bool process_and_close_socket(socket_t ASock) override
    {
        FConns->Add(ASock);
        return true;
    }

    std::unique_ptr<TConnections> FConns;
};

} // namespace

std::unique_ptr<httplib::Server> MakeRemoteHttpServer(const std::function<bool(SSL_CTX &)> &ATlsSetup, int AWorkers)
{
    if (ATlsSetup)
        return std::make_unique<TBoundedServer<httplib::SSLServer>>(AWorkers, ATlsSetup);
    return std::make_unique<TBoundedServer<httplib::Server>>(AWorkers);
}

bool BindRemoteHttpServer(httplib::Server &AServer, const std::string &AHost, int APort)
{
    if (!AServer.bind_to_port(AHost, APort))
        return false;
    // Comes after the bind because listen on a socket that already listens just updates its
    // backlog.
    if (auto *b = dynamic_cast<IListenBacklog *>(&AServer))
        b->WidenBacklog();
    return true;
}

// Has to be called before the answer is written, as TStream::write looks at PauseMs on each call.
// It does nothing outside Serve, and 0 or less means no pause.
void PauseRemoteAnswer(int APauseMs)
{
    if (GCurrent)
        GCurrent->PauseMs = std::max(APauseMs, 0);
}

void RemoteSenderChecked()
{
    if (GCurrent)
        GCurrent->Checked = true;
}

} // namespace vc
