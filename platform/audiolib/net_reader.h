#pragma once
// Reader of an http/https audio stream (Icecast, Shoutcast, plain web servers) into
// a download buffer that a decoder reads from.
//
// One reader per stream, with its own options (nothing process-wide). It connects
// on its own thread (libcurl), asks for ICY metadata ("Icy-MetaData: 1"), takes the
// metadata out of the audio bytes, keeps the response headers, and fills a buffer of
// about `bufferMs` of audio; while the buffer is full it stops reading the socket.
//
// Safety: only http and https are opened, redirects are followed only to http and
// https (a redirect to file:// or anything else fails), TLS 1.2 or newer with the
// server's certificate and host name verified against the system's CA store, and
// credentials are never passed on to another host. With `processPlaylists`, a .pls
// or .m3u answer is read and its first http/https entry opened instead (entries of
// other protocols are never opened).
//
// Life cycle and threads:
//   NetReader r(url, options);   // any thread
//   r.onMetadata = ...;          // callbacks: set before start()
//   if (!r.open()) { r.error(); r.errorString(); }   // or start() + waits, below
//   while ((n = r.read(buf, size)) > 0) ...          // the decoder's thread
//   r.close();                   // or the destructor; joins the thread
// read() blocks until data arrives, the stream ends, fails or is aborted; abort()
// (any thread, also from a callback) wakes every waiter at once. The state getters
// may be called from any thread at any time.
//
// Time-outs: until the final response headers have arrived the connection must
// succeed within `connectTimeoutMs`; after that, when `readTimeoutMs` is above 0,
// a server that sends nothing for that long ends the stream with NetError::Timeout
// (time spent waiting for the decoder to make room does not count).
#include "platform/audiolib/net_icy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vc::net {

struct NetOptions {
    int bufferMs = 5000;          // download buffer length, in ms of audio
    int prebufferPercent = 75;    // waitForPrebuffer(): share of the buffer to fill first (0 .. 100)
    int connectTimeoutMs = 5000;  // connection and response headers (0: none)
    int readTimeoutMs = 0;        // longest silence of the server once connected (0: none)
    int defaultKbps = 128;        // bitrate for sizing the buffer until it is known
    QByteArray userAgent;         // empty: "Vellacast"
    QByteArray proxy;             // "[user:password@]host:port" or with a scheme; empty: none
    bool processPlaylists = false; // open the first entry of a .pls/.m3u answer
};

enum class NetError {
    None,
    BadUrl,      // the address cannot be parsed
    Protocol,    // not http/https, or a redirect elsewhere
    Resolve,     // host name unknown
    Connect,     // connection refused or unreachable
    Proxy,       // the proxy failed
    Tls,         // TLS handshake or certificate/host-name check failed
    Http,        // the server answered with an error status (see httpStatus())
    Timeout,     // connect or read time-out
    Playlist,    // a playlist without a usable entry, too big, nested too deep, HLS
    Aborted,     // abort() or close()
    Network,     // the connection broke or another transfer error
};

class NetReader {
public:
    NetReader(QByteArray url, NetOptions options = {});
    ~NetReader(); // close()
    NetReader(const NetReader &) = delete;
    NetReader &operator=(const NetReader &) = delete;

    // --- callbacks: set before start(); called on the reader's thread, without any
    // lock held. They must be quick, must not call close(), may call abort().
    // The final response's header lines (status line first), once, when they arrive.
    std::function<void(const QList<QByteArray> &headers)> onHeaders;
    // A metadata block that differs from the previous one; `position` is the download
    // position (payload bytes) at which it arrived. Use parseIcyMetadata() for fields.
    std::function<void(const QByteArray &metadata, int64_t position)> onMetadata;

    // Starts the connection thread. False (and error() set; no thread) when the
    // address is not an http/https URL.
    bool start();
    // Blocks until the final response headers arrived (true) or the connection failed
    // or was aborted (false).
    bool waitForHeaders();
    // Blocks until prebufferPercent of the buffer is filled, or the stream ended
    // normally (true), or it failed or was aborted (false).
    bool waitForPrebuffer();
    // start() + waitForHeaders() + waitForPrebuffer().
    bool open();

    // Takes up to maxSize buffered bytes (audio only, metadata removed). Blocks until
    // at least one byte is there. Returns the bytes taken; 0 at the end of a stream
    // that ended normally; -1 after a failure (once the buffer is drained) or abort.
    int64_t read(char *data, int64_t maxSize);

    // Ends the transfer and wakes every waiter; read() returns -1 from now on.
    void abort();
    // abort() and join the thread. Not from a callback.
    void close();

    // Re-sizes the buffer to bufferMs at a known bitrate (the decoder knows it once
    // it has probed the stream). 0 or less is ignored.
    void setBitrate(int kbps);

    // --- state, any thread
    NetError error() const;
    QString errorString() const;       // empty without an error; never shows credentials
    int httpStatus() const;            // of the final response; 0 before it
    QList<QByteArray> headers() const; // final response's header lines, status line first
    bool isIcyResponse() const;        // the status line was "ICY 200 OK" (Shoutcast v1)
    QByteArray headerValue(const QByteArray &name) const; // first header of that name, trimmed
    int metaInterval() const;          // icy-metaint, 0 when the stream has no metadata
    QByteArray metadata() const;       // last metadata block, empty before the first
    QByteArray effectiveUrl() const;   // address finally read (redirects, playlists), no credentials

    // File positions, in payload bytes.
    int64_t downloadPosition() const;  // received so far
    int64_t readPosition() const;      // taken by read() so far
    int64_t bufferedBytes() const;     // download - read: waiting in the buffer
    int64_t bufferCapacity() const;    // the buffer's nominal size (bufferMs at the bitrate)
    bool isConnected() const;          // headers in and the server still sending
    bool isFinished() const;           // the transfer is over (ended, failed or aborted)

private:
    struct Transfer;
    enum class Outcome { Done, Playlist, Failed };

    void run();
    Outcome transfer(const QByteArray &url, QByteArray *next);
    void fail(NetError error, const QString &text);
    void failLocked(NetError error, const QString &text);
    void resizeLocked(int64_t capacity);
    void pushLocked(const char *data, size_t size);
    size_t popLocked(char *data, size_t size);
    void wakeTransferLocked();
    bool roomLocked() const { return size_ < capacity_; }

    static size_t writeCallback(char *ptr, size_t size, size_t nmemb, void *user);
    static size_t headerCallback(char *ptr, size_t size, size_t nmemb, void *user);
    size_t onWrite(const char *data, size_t size);
    size_t onHeaderLine(const char *data, size_t size);

    const QByteArray url_;
    const NetOptions options_;

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::atomic<bool> abort_{false};
    std::thread thread_;
    bool started_ = false;
    void *multi_ = nullptr;   // CURLM*, alive while the thread runs (guarded by m_)

    // guarded by m_
    std::vector<char> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t capacity_ = 0;
    int64_t download_ = 0;
    int64_t read_ = 0;
    bool headersDone_ = false;
    bool connected_ = false;
    bool finished_ = false;
    bool paused_ = false;
    NetError error_ = NetError::None;
    QString errorText_;
    int httpStatus_ = 0;
    QList<QByteArray> headers_;
    bool icy_ = false;
    int metaInterval_ = 0;
    QByteArray metadata_;
    QByteArray effectiveUrl_;
    int kbps_ = 0;

    // reader thread only
    Transfer *t_ = nullptr;
};

} // namespace vc::net
