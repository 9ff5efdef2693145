/*
 * Downloads a stream on a thread of its own and hands the audio to a decoder through a ring buffer
 * guarded by m_. start() launches run(), which calls transfer() once per address, again for the
 * address a playlist names. Inside transfer() curl calls onHeaderLine() and then onWrite(), which
 * splits off metadata and fills the ring. A full ring pauses curl; read() or setBitrate() makes
 * room and wakes the loop, which resumes it. All waits share cv_, so a change that could end one
 * must be followed by a notify.
 */
#include "platform/audiolib/net_reader.h"

#include "platform/audiolib/net_playlist.h"

#include <QUrl>

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vc::net {

namespace {

using Clock = std::chrono::steady_clock;

// Lower limit of the nominal buffer size. With a capacity of 0, roomLocked() could never be true
// and the transfer would stay paused for good.
constexpr size_t kMinCapacity = 16 * 1024;
constexpr qsizetype kMaxPlaylistBytes = 64 * 1024;
// Counts transfers, not playlists: two playlists in a row may lead to a stream on the third
// transfer, but a third playlist is an error.
constexpr int kMaxPlaylistHops = 3;

// curl's global set-up belongs to the process, not to a reader. call_once makes readers built at
// the same time on several threads wait for the one initialisation.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray valueOf(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Reads the digits at the start of the text and ignores the rest: "128, 128" gives 128. No digits,
// a minus sign or more than six digits give 0, so the conversion cannot overflow and callers can
// treat 0 as "not announced".
int leadingInt(const QByteArray &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    return n == 0 || n > 6 ? 0 : text.left(n).toInt();
}

// Bitrate announced by the server: "icy-br: 128" or "ice-audio-info: ...;bitrate=128".
int announcedKbps(const QList<QByteArray> &lines)
{
    if (const int br = leadingInt(valueOf(lines, "icy-br")); br > 0)
        return br;
    // The first field with a bitrate decides: "ice-samplerate=44100;ice-bitrate=128" skips the
    // first part and gives 128 from the second.
    for (const QByteArray &part : valueOf(lines, "ice-audio-info").split(';')) {
        const QByteArray p = part.trimmed().toLower();
        if (p.startsWith("bitrate="))
            return leadingInt(p.mid(8));
        if (p.startsWith("ice-bitrate="))
            return leadingInt(p.mid(12));
    }
    return 0;
}

// Removes user name and password before the address is shown. An address that cannot be parsed
// gives an empty result, not the raw text, which might still contain them.
QByteArray withoutCredentials(const QByteArray &url)
{
    QUrl u(QString::fromUtf8(url));
    if (!u.isValid())
        return {};
    u.setUserInfo(QString());
    return u.toEncoded();
}

int64_t msSince(Clock::time_point t, Clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
}

} // namespace

// State of one transfer. It lives on the stack of transfer() and the curl callbacks reach it
// through t_. All of that happens on the reader thread, so these fields need no lock.
struct NetReader::Transfer {
    CURL *easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QList<QByteArray> lines; // header lines of the response being received
    bool icy = false;
    int redirects = 0;
    // Set once an answer is accepted as the stream. Redirects and playlist answers leave it false,
    // so the connect time-out also covers the download of a playlist body.
    bool headersFinal = false;
    bool httpError = false;
    bool playlistMode = false;
    bool playlistTooBig = false;
    QByteArray playlistBody;
    IcyDemuxer demux;
    QByteArray lastMeta;
    Clock::time_point start;
    Clock::time_point lastData;
    // Metadata found while m_ is held, kept here until onWrite() has released the lock and can
    // call onMetadata.
    std::vector<std::pair<QByteArray, int64_t>> pendingMeta;
};

NetReader::NetReader(QByteArray url, NetOptions options) : url_(std::move(url)), options_(std::move(options))
{
    initCurlOnce();
    // Kilobits per second equal bits per millisecond, so ms * kbps / 8 gives bytes: 5000 ms at 128
    // kbps is 80000 bytes.
    const int kbps = options_.defaultKbps > 0 ? options_.defaultKbps : 128;
    std::lock_guard lock(m_);
    resizeLocked(static_cast<int64_t>(std::max(options_.bufferMs, 0)) * kbps / 8);
}

NetReader::~NetReader()
{
    close();
}

// Works once per reader: a second call returns false without touching the running transfer. A
// refused address also sets finished_, and no thread is created for it.
bool NetReader::start()
{
    std::lock_guard lock(m_);
    if (started_ || finished_)
        return false;
    if (!isNetworkUrl(url_)) {
        const QUrl u(QString::fromUtf8(url_.trimmed()), QUrl::StrictMode);
        if (u.isValid() && !u.scheme().isEmpty())
            failLocked(NetError::Protocol,
                       QStringLiteral("Only http and https addresses can be opened (not \"%1:\").").arg(u.scheme()));
        else
            failLocked(NetError::BadUrl, QStringLiteral("Not a valid network address."));
        finished_ = true;
        cv_.notify_all();
        return false;
    }
    started_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

bool NetReader::waitForHeaders()
{
    std::unique_lock lock(m_);
    // Without a thread nothing would ever notify cv_, so the wait would not end.
    if (!started_)
        return false;
    cv_.wait(lock, [&] { return abort_.load() || headersDone_ || finished_; });
    // A stream that failed after its headers arrived still returns true here; waitForPrebuffer()
    // and read() report that failure.
    return headersDone_ && !abort_.load();
}

bool NetReader::waitForPrebuffer()
{
    std::unique_lock lock(m_);
    if (!started_)
        return false;
    const int percent = std::clamp(options_.prebufferPercent, 0, 100);
    cv_.wait(lock, [&] {
        // Both sides are scaled by 100 to stay in integers: with a capacity of 80000 and 75
        // percent, the wait ends at 60000 bytes. finished_ ends it too, as a short stream may
        // never reach that share. capacity_ is read at each wake-up, so a setBitrate() during the
        // wait counts.
        return abort_.load() || finished_
               || (headersDone_ && size_ * 100 >= capacity_ * static_cast<size_t>(percent));
    });
    if (abort_.load() || error_ != NetError::None)
        return false;
    return headersDone_;
}

bool NetReader::open()
{
    return start() && waitForHeaders() && waitForPrebuffer();
}

int64_t NetReader::read(char *data, int64_t maxSize)
{
    if (maxSize <= 0)
        return 0;
    std::unique_lock lock(m_);
    if (!started_)
        return -1;
    // Buffered bytes are handed out before the end or a failure is reported, so the decoder gets
    // what arrived before the connection broke. An abort comes first and leaves the rest in the
    // buffer.
    cv_.wait(lock, [&] { return abort_.load() || size_ > 0 || finished_; });
    if (abort_.load())
        return -1;
    if (size_ > 0) {
        const size_t n = popLocked(data, static_cast<size_t>(maxSize));
        read_ += static_cast<int64_t>(n);
        // paused_ is not cleared here. The curl handle belongs to the reader thread, so this wakes
        // its loop, which sees the room and resumes the transfer itself.
        if (paused_ && roomLocked())
            wakeTransferLocked();
        return static_cast<int64_t>(n);
    }
    return error_ == NetError::None ? 0 : -1;
}

void NetReader::abort()
{
    // The flag is set before locking, so the transfer loop and callbacks can see it at once.
    // Taking m_ before the notify matters: a waiter holds m_ from testing its condition until it
    // sleeps, so it cannot miss the wake-up in between.
    abort_.store(true);
    std::lock_guard lock(m_);
    wakeTransferLocked();
    cv_.notify_all();
}

void NetReader::close()
{
    abort();
    // A thread cannot join itself, hence the id test. After the first join the thread is no longer
    // joinable, so the destructor may call this again.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void NetReader::setBitrate(int kbps)
{
    if (kbps <= 0)
        return;
    std::lock_guard lock(m_);
    // Once this is non-zero, a bitrate announced in the headers no longer changes the size.
    kbps_ = kbps;
    resizeLocked(static_cast<int64_t>(std::max(options_.bufferMs, 0)) * kbps / 8);
    // A larger buffer may make room at once, while a decoder that is still waiting for more data
    // would not call read() to wake the transfer.
    if (paused_ && roomLocked())
        wakeTransferLocked();
    cv_.notify_all();
}

// --- state ----------------------------------------------------------------------

NetError NetReader::error() const
{
    std::lock_guard lock(m_);
    return error_;
}

QString NetReader::errorString() const
{
    std::lock_guard lock(m_);
    return errorText_;
}

int NetReader::httpStatus() const
{
    std::lock_guard lock(m_);
    return httpStatus_;
}

QList<QByteArray> NetReader::headers() const
{
    std::lock_guard lock(m_);
    return headers_;
}

bool NetReader::isIcyResponse() const
{
    std::lock_guard lock(m_);
    return icy_;
}

QByteArray NetReader::headerValue(const QByteArray &name) const
{
    std::lock_guard lock(m_);
    return valueOf(headers_, name);
}

int NetReader::metaInterval() const
{
    std::lock_guard lock(m_);
    return metaInterval_;
}

QByteArray NetReader::metadata() const
{
    std::lock_guard lock(m_);
    return metadata_;
}

QByteArray NetReader::effectiveUrl() const
{
    std::lock_guard lock(m_);
    return effectiveUrl_;
}

int64_t NetReader::downloadPosition() const
{
    std::lock_guard lock(m_);
    return download_;
}

int64_t NetReader::readPosition() const
{
    std::lock_guard lock(m_);
    return read_;
}

int64_t NetReader::bufferedBytes() const
{
    std::lock_guard lock(m_);
    return static_cast<int64_t>(size_);
}

int64_t NetReader::bufferCapacity() const
{
    std::lock_guard lock(m_);
    return static_cast<int64_t>(capacity_);
}

bool NetReader::isConnected() const
{
    std::lock_guard lock(m_);
    return connected_;
}

bool NetReader::isFinished() const
{
    std::lock_guard lock(m_);
    return finished_;
}

// --- buffer -----------------------------------------------------------------------

void NetReader::resizeLocked(int64_t capacity)
{
    // Changes the nominal limit, not the storage. Shrinking drops nothing: the download pauses
    // until the decoder has brought size_ below the new capacity. The storage grows in
    // pushLocked().
    capacity_ = std::max<size_t>(kMinCapacity, static_cast<size_t>(std::max<int64_t>(capacity, 0)));
}

void NetReader::pushLocked(const char *data, size_t size)
{
    // size_ may pass capacity_, because onWrite() checks for room once and then stores the whole
    // block. The storage therefore gets spare space beyond the nominal capacity.
    if (size_ + size > ring_.size()) {
        // Grow (on the network thread only) and straighten the ring out.
        std::vector<char> bigger(std::max({size_ + size, ring_.size() * 2, capacity_ + 2 * size_t(CURL_MAX_WRITE_SIZE)}));
        // popLocked() copies the bytes out in order, also across the wrap, and lowers size_ to 0.
        // The count must be restored after the swap.
        const size_t saved = popLocked(bigger.data(), size_);
        ring_.swap(bigger);
        head_ = 0;
        size_ = saved;
    }
    const size_t cap = ring_.size();
    // The copy may wrap: with cap 10, head_ 7 and size_ 2, the tail is 9, so of 4 new bytes one
    // goes to index 9 and three to indexes 0 to 2.
    size_t tail = (head_ + size_) % cap;
    const size_t first = std::min(size, cap - tail);
    std::memcpy(ring_.data() + tail, data, first);
    std::memcpy(ring_.data(), data + first, size - first);
    size_ += size;
}

size_t NetReader::popLocked(char *data, size_t size)
{
    const size_t n = std::min(size, size_);
    // Also keeps the modulo below from dividing by zero while the ring has no storage yet.
    if (n == 0)
        return 0;
    const size_t cap = ring_.size();
    const size_t first = std::min(n, cap - head_);
    std::memcpy(data, ring_.data() + head_, first);
    std::memcpy(data + first, ring_.data(), n - first);
    head_ = (head_ + n) % cap;
    size_ -= n;
    if (size_ == 0)
        head_ = 0;
    return n;
}

// The caller holds m_, which keeps run() from destroying the handle during the call.
// curl_multi_wakeup() is made to be called from other threads; multi_ is null before the thread
// has set it and after it ends.
void NetReader::wakeTransferLocked()
{
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM *>(multi_));
}

// For callers that do not hold m_. The mutex is not recursive, so code inside a lock must use
// failLocked().
void NetReader::fail(NetError error, const QString &text)
{
    std::lock_guard lock(m_);
    failLocked(error, text);
}

void NetReader::failLocked(NetError error, const QString &text)
{
    if (error_ != NetError::None)
        return; // the first cause is the one worth reporting
    error_ = error;
    errorText_ = text;
}

// --- the reader thread --------------------------------------------------------------

void NetReader::run()
{
    pthread_setname_np(pthread_self(), "vc-netreader");
    CURLM *multi = curl_multi_init();
    {
        std::lock_guard lock(m_);
        multi_ = multi;
    }
    if (!multi) {
        fail(NetError::Network, QStringLiteral("The network library could not start a transfer."));
    } else {
        QByteArray url = url_.trimmed();
        for (int hop = 0;; ++hop) {
            QByteArray next;
            // transfer() has filled `next` when it returns Playlist. Any other outcome ends the
            // loop, with a failure already recorded, or an abort recorded below.
            if (transfer(url, &next) != Outcome::Playlist)
                break;
            if (hop + 1 >= kMaxPlaylistHops) {
                fail(NetError::Playlist, QStringLiteral("Playlists nested too deeply."));
                break;
            }
            url = next;
        }
    }
    // One lock covers the whole shutdown: multi_ is cleared before the handle is destroyed, so
    // abort() or read() cannot wake a dead handle. finished_ must be set on every way out of this
    // thread, or a blocked read() would wait forever.
    std::lock_guard lock(m_);
    if (abort_.load())
        failLocked(NetError::Aborted, QStringLiteral("Aborted."));
    multi_ = nullptr;
    curl_multi_cleanup(multi);
    finished_ = true;
    connected_ = false;
    cv_.notify_all();
}

// Fetches one address from connection to clean-up. It drives curl in a loop of its own, so that
// pausing, aborting and both time-outs are handled between steps, and then turns curl's result
// into an Outcome. Returns Playlist with `*next` set when the answer named another address.
NetReader::Outcome NetReader::transfer(const QByteArray &url, QByteArray *next)
{
    Transfer t;
    CURL *easy = curl_easy_init();
    if (!easy) {
        fail(NetError::Network, QStringLiteral("The network library could not start a transfer."));
        return Outcome::Failed;
    }
    t.easy = easy;
    // The callbacks dereference t_, so it must be set before curl runs and stay set until the
    // handle is gone.
    t_ = &t;

    const QByteArray agent = options_.userAgent.isEmpty() ? QByteArray("Vellacast") : options_.userAgent;
    // curl keeps pointers to these two lists without copying them, so they are freed after the
    // easy handle. String options such as the URL and agent are copied.
    curl_slist *requestHeaders = curl_slist_append(nullptr, "Icy-MetaData: 1");
    // Shoutcast servers may start their answer with this line in place of "HTTP/1.x 200 OK"; the
    // alias makes curl accept it as a status line.
    curl_slist *aliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // Keeps curl from using signals for its time-outs, which does not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders);
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, aliases);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty proxy also keeps proxies from the environment out.
    curl_easy_setopt(easy, CURLOPT_PROXY, options_.proxy.constData());
    if (options_.connectTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(CURL_MAX_WRITE_SIZE));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &NetReader::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &NetReader::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

    CURLM *multi = nullptr;
    {
        std::lock_guard lock(m_);
        multi = static_cast<CURLM *>(multi_);
        paused_ = false;
    }
    curl_multi_add_handle(multi, easy);
    t.start = t.lastData = Clock::now();

    CURLcode result = CURLE_OK;
    bool done = false;
    NetError timeout = NetError::None;
    QString timeoutText;
    while (!abort_.load()) {
        bool unpause = false;
        {
            std::lock_guard lock(m_);
            if (paused_ && roomLocked()) {
                // Cleared before curl_easy_pause(), which may deliver the held block at once
                // through onWrite(). That call can set paused_ again, and clearing it afterwards
                // would lose the new pause. It also locks m_, so the resume has to wait until this
                // lock is released.
                paused_ = false;
                unpause = true;
            }
        }
        if (unpause) {
            // Restarts the silence clock, so the time spent paused is not charged to the server.
            t.lastData = Clock::now();
            curl_easy_pause(easy, CURLPAUSE_CONT);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        // Tested before the time-outs, so a transfer that has just completed is not reported as
        // late.
        if (done)
            break;

        const Clock::time_point now = Clock::now();
        bool paused;
        {
            std::lock_guard lock(m_);
            paused = paused_;
        }
        int64_t remaining = 200;
        // Until the stream is accepted, the time counts from the start of this transfer. With a
        // limit of 5000 ms and 4900 ms gone, 100 ms remain and the poll below sleeps no longer
        // than that.
        if (!t.headersFinal) {
            if (options_.connectTimeoutMs > 0) {
                remaining = options_.connectTimeoutMs - msSince(t.start, now);
                if (remaining <= 0) {
                    timeout = NetError::Timeout;
                    timeoutText = QStringLiteral("No answer from the server within %1 ms.").arg(options_.connectTimeoutMs);
                    break;
                }
            }
        } else if (options_.readTimeoutMs > 0 && !paused) {
            remaining = options_.readTimeoutMs - msSince(t.lastData, now);
            if (remaining <= 0) {
                timeout = NetError::Timeout;
                timeoutText = QStringLiteral("The server sent nothing for %1 ms.").arg(options_.readTimeoutMs);
                break;
            }
        }
        // Sleeps until there is socket activity, a wake-up from another thread or the next
        // deadline, and for 200 ms at most. The lower bound of 1 keeps a nearly expired limit from
        // becoming a busy loop.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<int64_t>(remaining, 1, 200)), nullptr);
    }

    // The easy handle must leave the multi handle before it is destroyed. The multi handle stays,
    // as run() uses it for the next playlist hop.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(requestHeaders);
    curl_slist_free_all(aliases);
    t_ = nullptr;

    {
        std::lock_guard lock(m_);
        connected_ = false;
        paused_ = false;
        cv_.notify_all();
    }
    // The order of these tests matters. An abort or an HTTP error makes a callback return 0, which
    // curl reports as CURLE_WRITE_ERROR; testing `result` first would present both as network
    // failures.
    if (abort_.load())
        return Outcome::Failed;
    if (timeout != NetError::None) {
        fail(timeout, timeoutText);
        return Outcome::Failed;
    }
    if (t.httpError)
        return Outcome::Failed; // reported by the header callback
    if (result != CURLE_OK) {
        // curl does not fill the error buffer for every failure, so the general text for the code
        // is the fallback.
        const QString detail = QString::fromUtf8(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result));
        NetError e = NetError::Network;
        QString text = detail;
        switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            e = NetError::Protocol;
            // curl gives the same code for a refused first address and a refused redirect target;
            // the redirect count tells them apart.
            text = t.redirects > 0 ? QStringLiteral("Redirect refused: only http and https addresses can be opened (%1).").arg(detail)
                                   : QStringLiteral("Only http and https addresses can be opened (%1).").arg(detail);
            break;
        case CURLE_URL_MALFORMAT:
            e = NetError::BadUrl;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            e = NetError::Resolve;
            break;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_PROXY:
            e = NetError::Proxy;
            break;
        case CURLE_COULDNT_CONNECT:
            e = NetError::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            e = NetError::Timeout;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            e = NetError::Tls;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            e = NetError::Http;
            break;
        case CURLE_WRITE_ERROR:
            // onWrite() refused the body because of its size. Other write errors keep the Network
            // code and curl's text.
            if (t.playlistTooBig) {
                e = NetError::Playlist;
                text = QStringLiteral("The playlist is larger than %1 KiB.").arg(kMaxPlaylistBytes / 1024);
            }
            break;
        default:
            break;
        }
        fail(e, text);
        return Outcome::Failed;
    }
    // The body is parsed after the transfer has ended without an error, so a playlist cut off by a
    // broken connection is not used.
    if (t.playlistMode) {
        const PlaylistEntries list = parseRemotePlaylist(t.playlistBody);
        if (list.kind == PlaylistKind::Hls) {
            fail(NetError::Playlist, QStringLiteral("HLS playlists are not supported."));
            return Outcome::Failed;
        }
        if (list.entries.isEmpty()) {
            fail(NetError::Playlist, list.refused > 0
                                         ? QStringLiteral("The playlist has no http or https address.")
                                         : QStringLiteral("The playlist is empty."));
            return Outcome::Failed;
        }
        *next = list.entries.first();
        return Outcome::Playlist;
    }
    if (!t.headersFinal) {
        fail(NetError::Network, QStringLiteral("The server sent no response."));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// curl takes plain function pointers, so the reader itself travels as the user pointer set with
// CURLOPT_WRITEDATA. headerCallback() works the same way with CURLOPT_HEADERDATA.
size_t NetReader::writeCallback(char *ptr, size_t size, size_t nmemb, void *user)
{
    return static_cast<NetReader *>(user)->onWrite(ptr, size * nmemb);
}

size_t NetReader::headerCallback(char *ptr, size_t size, size_t nmemb, void *user)
{
    return static_cast<NetReader *>(user)->onHeaderLine(ptr, size * nmemb);
}

// Takes one block of body bytes from curl. Returning `size` accepts it, 0 ends the transfer with a
// write error, and the pause code makes curl hold the block back.
size_t NetReader::onWrite(const char *data, size_t size)
{
    if (abort_.load())
        return 0;
    Transfer &t = *t_;
    t.lastData = Clock::now();
    if (t.playlistMode) {
        // Checked before appending, so the kept body never exceeds the limit.
        if (t.playlistBody.size() + static_cast<qsizetype>(size) > kMaxPlaylistBytes) {
            t.playlistTooBig = true;
            return 0;
        }
        t.playlistBody.append(data, static_cast<qsizetype>(size));
        return size;
    }
    t.pendingMeta.clear();
    {
        std::lock_guard lock(m_);
        // Must come before any byte is used: after a pause curl delivers the whole block again,
        // and a partly consumed one would put bytes into the ring twice and upset the demuxer's
        // count.
        if (!roomLocked()) {
            // Full: curl keeps this block and hands it over again after the unpause.
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        t.demux.feed(
            data, size,
            [&](const char *p, size_t n) {
                pushLocked(p, n);
                download_ += static_cast<int64_t>(n);
            },
            [&](const QByteArray &block) {
                // Servers may repeat the same block; a repeat changes nothing and is not
                // announced.
                if (block == t.lastMeta)
                    return;
                t.lastMeta = block;
                metadata_ = block;
                // The demuxer calls back in stream order, so download_ counts exactly the audio
                // before this block. With an interval of 16000, a first block right after the
                // first interval gets position 16000.
                t.pendingMeta.emplace_back(block, download_);
            });
        cv_.notify_all();
    }
    // Runs after the lock is released, since a callback may call abort() or a getter, and these
    // lock m_.
    if (onMetadata)
        for (const auto &[block, position] : t.pendingMeta)
            onMetadata(block, position);
    return size;
}

// Called by curl for each header line of each response, redirects included. The lines are gathered
// until the empty line, where the response is judged: interim, redirect, error, playlist or
// stream.
size_t NetReader::onHeaderLine(const char *data, size_t size)
{
    if (abort_.load())
        return 0;
    Transfer &t = *t_;
    QByteArray line(data, static_cast<qsizetype>(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A status line starts a new response, so the lines of an earlier redirect or interim answer
    // are dropped here.
    if (line.startsWith("HTTP/") || line.startsWith("ICY ")) {
        t.lines = {line};
        t.icy = line.startsWith("ICY ");
        return size;
    }
    if (!line.isEmpty()) {
        t.lines.append(line);
        return size;
    }

    // End of one response's headers.
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200)
        return size; // an interim answer; the real one follows
    // A 3xx answer without a Location gives curl nowhere to go, so it continues below as a final
    // answer.
    if (code >= 300 && code < 400 && !valueOf(t.lines, "Location").isEmpty()) {
        ++t.redirects; // curl follows it (to http/https only)
        return size;
    }
    char *effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    const QByteArray effectiveUrl = effective ? QByteArray(effective) : QByteArray();

    if (code >= 400) {
        std::lock_guard lock(m_);
        httpStatus_ = static_cast<int>(code);
        headers_ = t.lines;
        icy_ = t.icy;
        QByteArray reason = t.lines.value(0);
        const qsizetype sp = reason.indexOf(' ');
        // Drops the protocol part: "HTTP/1.1 404 Not Found" becomes "404 Not Found". A line
        // without a space leaves the bare code.
        reason = sp >= 0 ? reason.mid(sp + 1).trimmed() : QByteArray::number(code);
        failLocked(NetError::Http, QStringLiteral("The server answered %1.").arg(QString::fromLatin1(reason)));
        t.httpError = true;
        return 0; // ends the transfer
    }
    // The address after redirects is tested, not the one first asked for. headersDone_ stays
    // false, so waitForHeaders() goes on waiting for the stream the playlist names.
    if (options_.processPlaylists && looksLikePlaylist(valueOf(t.lines, "Content-Type"), effectiveUrl)) {
        t.playlistMode = true;
        return size;
    }

    // Without this header the interval is 0 and the demuxer passes every byte through as audio. It
    // must be set here, before the first body byte reaches onWrite().
    const int metaInterval = std::max(0, leadingInt(valueOf(t.lines, "icy-metaint")));
    t.demux.reset(metaInterval);
    t.headersFinal = true;
    const int kbps = announcedKbps(t.lines);
    {
        std::lock_guard lock(m_);
        headers_ = t.lines;
        icy_ = t.icy;
        httpStatus_ = static_cast<int>(code);
        metaInterval_ = metaInterval;
        effectiveUrl_ = withoutCredentials(effectiveUrl);
        // A bitrate already set, for instance by setBitrate(), wins over the announced one.
        if (kbps > 0 && kbps_ == 0) {
            kbps_ = kbps;
            resizeLocked(static_cast<int64_t>(std::max(options_.bufferMs, 0)) * kbps / 8);
        }
        // Set in the same lock as the fields above, so a thread woken from waitForHeaders() finds
        // all of them filled in.
        headersDone_ = true;
        connected_ = true;
        cv_.notify_all();
    }
    // Called without the lock and before the first audio byte is stored, because curl delivers the
    // body later on this same thread.
    if (onHeaders)
        onHeaders(t.lines);
    return size;
}

} // namespace vc::net
