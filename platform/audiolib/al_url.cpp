// URL streams: the network reader downloads into its buffer on its own
// thread; the decoder reads from that buffer through a custom I/O context.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_file.h"
#include "platform/audiolib/net_reader.h"

#include <QString>
#include <QUrl>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

using namespace vc::al;

namespace vc::al {

namespace {

// Adapts NetReader::read to what FFmpeg expects of a read callback: a positive byte count, or a
// negative AVERROR. A count of 0 becomes AVERROR_EOF, because FFmpeg does not take a plain 0 as
// the end of the data.
int ReadPacket(void *opaque, uint8_t *buf, int size)
{
    auto *r = static_cast<vc::net::NetReader *>(opaque);
    const int64_t n = r->read(reinterpret_cast<char *>(buf), size);
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(EIO);
    return int(n);
}

// None still has to map to something: open() can fail without setting a network error, and that is
// reported as an unusable format.
int ErrorOf(vc::net::NetError e)
{
    using vc::net::NetError;
    switch (e) {
    case NetError::Protocol: return BASS_ERROR_PROTOCOL;
    case NetError::Tls: return BASS_ERROR_SSL;
    case NetError::Timeout: return BASS_ERROR_TIMEOUT;
    case NetError::Playlist: return BASS_ERROR_FILEFORM;
    case NetError::None: return BASS_ERROR_FILEFORM;
    default: return BASS_ERROR_FILEOPEN;
    }
}

// "line\0line\0\0"
std::string TagList(const QList<QByteArray> &lines)
{
    std::string s;
    for (const QByteArray &l : lines) {
        // An empty line would add a lone terminator, which a caller walking the list takes for its
        // end. {"a", "", "b"} gives "a\0b\0\0".
        if (l.isEmpty())
            continue;
        s.append(l.constData(), size_t(l.size()));
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

} // namespace

// Owns the whole chain the decoder reads through: decoder, then I/O context, then NetReader. The
// context holds only a raw pointer to the reader, so teardown must run in that order.
class UrlStream : public DecodedStream
{
public:
    UrlStream(std::unique_ptr<vc::net::NetReader> reader, AVIOContext *io, std::unique_ptr<Decoder> dec, DWORD fl,
              std::shared_ptr<std::atomic<int>> metaPending)
        : DecodedStream(Kind::Url, std::move(dec), fl, 2.0), m_reader(std::move(reader)), m_io(io),
          m_metaPending(std::move(metaPending))
    {
    }
    // Swapping the counter to 0 folds all arrivals since the last read into one sync: three
    // metadata blocks between two reads fire BASS_SYNC_META once, and Tags(BASS_TAG_META) then
    // gives the text held at that moment.
    int ReadSource(float *out, int frames, bool &ended) override
    {
        // new metadata arrived on the network thread (which never takes our lock)
        if (m_metaPending->exchange(0) > 0)
            FireSyncs(BASS_SYNC_META, 0);
        return DecodedStream::ReadSource(out, frames, ended);
    }
    ~UrlStream() override
    {
        Shutdown();
        m_dec.reset(); // the decoder goes before the I/O context it reads through
        if (m_io) {
            // The buffer is freed through the context, not through the pointer first allocated,
            // because FFmpeg may have replaced it meanwhile. avio_context_free does not free it.
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }
    // The abort has to come first, so that a decoder blocked in ReadPacket is released before the
    // base class shuts down. The reader is closed only after that, when decoding is over. The
    // destructor calls this as well, so it must bear being run twice.
    void Shutdown() override
    {
        m_reader->abort(); // a read waiting for the network returns at once
        DecodedStream::Shutdown();
        m_reader->close();
    }
    bool CanSeek() const override { return false; }
    bool SeekFrames(int64_t, DWORD) override
    {
        SetError(BASS_ERROR_NOTAVAIL);
        return false;
    }
    // The pointer returned points into m_tags. It holds until the same type is asked for again or
    // the stream is destroyed; asking for another type leaves it alone, as map nodes do not move.
    const char *Tags(DWORD type) override
    {
        std::lock_guard g(m_tagLock);
        switch (type) {
        case BASS_TAG_ICY:
        case BASS_TAG_HTTP: {
            // The response is of one kind only, so the headers answer to either BASS_TAG_ICY or
            // BASS_TAG_HTTP and the other type gives null.
            if ((type == BASS_TAG_ICY) != m_reader->isIcyResponse())
                return nullptr;
            m_tags[type] = TagList(m_reader->headers());
            return m_tags[type].c_str();
        }
        case BASS_TAG_META: {
            const QByteArray m = m_reader->metadata();
            if (m.isEmpty())
                return nullptr;
            m_tags[type] = std::string(m.constData(), size_t(m.size()));
            return m_tags[type].c_str();
        }
        default:
            return DecodedStream::Tags(type);
        }
    }
    QWORD FilePosition(DWORD mode) override
    {
        switch (mode) {
        case BASS_FILEPOS_CURRENT: return QWORD(m_reader->readPosition());
        case BASS_FILEPOS_DOWNLOAD: return QWORD(m_reader->downloadPosition());
        case BASS_FILEPOS_BUFFER: return QWORD(m_reader->bufferedBytes());
        case BASS_FILEPOS_CONNECTED: return m_reader->isConnected() ? 1 : 0;
        case BASS_FILEPOS_START: return 0;
        case BASS_FILEPOS_END:
        case BASS_FILEPOS_SIZE: {
            // With "content-length: 5000000" both END and SIZE give 5000000. Without a usable
            // positive number, END falls back to the buffer capacity and SIZE to QWORD(-1),
            // meaning unknown.
            const QByteArray len = m_reader->headerValue("content-length");
            bool ok = false;
            const qlonglong n = len.toLongLong(&ok);
            if (ok && n > 0)
                return QWORD(n);
            // an endless stream: the download buffer's size
            return mode == BASS_FILEPOS_END ? QWORD(m_reader->bufferCapacity()) : QWORD(-1);
        }
        case BASS_FILEPOS_BUFFERING: {
            // The lower bound of 1 prevents a division by zero. Multiplying before dividing keeps
            // the percentage: 48000 of 64000 bytes gives 75.
            const int64_t cap = std::max<int64_t>(1, m_reader->bufferCapacity());
            return QWORD(std::min<int64_t>(100, m_reader->bufferedBytes() * 100 / cap));
        }
        default: return QWORD(-1);
        }
    }
    int64_t BufferBytes() override { return DecodedStream::BufferBytes() + m_reader->bufferCapacity(); }

    std::unique_ptr<vc::net::NetReader> m_reader;
    AVIOContext *m_io;
    // Shared with the onMetadata callback, which holds its own reference and so never needs the
    // stream itself.
    std::shared_ptr<std::atomic<int>> m_metaPending;
    std::mutex m_tagLock;
    std::map<DWORD, std::string> m_tags;
};

// An MMS stream, read by FFmpeg's own MMS protocols (over HTTP or TCP): live, not seekable.
class MmsStream : public DecodedStream
{
public:
    MmsStream(std::unique_ptr<Decoder> dec, DWORD fl) : DecodedStream(Kind::Url, std::move(dec), fl, 2.0) {}
    ~MmsStream() override { Shutdown(); }
    bool CanSeek() const override { return false; }
    bool SeekFrames(int64_t, DWORD) override
    {
        SetError(BASS_ERROR_NOTAVAIL);
        return false;
    }
};

namespace {

// "mms://" names no transport: servers speak MMS over HTTP or over TCP, tried in that order.
// Empty for an address of another protocol.
std::vector<std::string> MmsAttempts(const QByteArray &AAddress)
{
    const QByteArray a = AAddress.trimmed();
    const qsizetype colon = a.indexOf("://");
    // Rejects both a missing "://" (-1) and an empty scheme (0).
    if (colon <= 0)
        return {};
    const QByteArray scheme = a.left(colon).toLower(), rest = a.mid(colon);
    if (scheme == "mmsh" || scheme == "mmst")
        return {(scheme + rest).toStdString()};
    if (scheme == "mms")
        return {("mmsh" + rest).toStdString(), ("mmst" + rest).toStdString()};
    return {};
}

} // namespace

} // namespace vc::al

// Takes one of two routes. MMS addresses go straight to FFmpeg's network code; any other address
// gets a NetReader, wrapped in an I/O context for the decoder. On failure each route releases what
// it built and returns 0 with the error set.
HSTREAM BASS_StreamCreateURL(const void *url, DWORD, DWORD flags, DOWNLOADPROC *proc, void *user)
{
    if (!url)
        return Fail(BASS_ERROR_FILEOPEN, HSTREAM(0));
    const QByteArray address = (flags & BASS_UNICODE) ? QString::fromUtf16(static_cast<const char16_t *>(url)).toUtf8()
                                                      : QByteArray(static_cast<const char *>(url));
    int device = CurrentDevice();
    // A decoding channel needs no output device, so only playing streams require an initialised
    // one.
    if (!(flags & BASS_STREAM_DECODE)) {
        Device *d = GetDevice(device, false);
        if (!d || !d->init)
            return Fail(BASS_ERROR_INIT, HSTREAM(0));
    }
    Config &c = Cfg();
    if (const std::vector<std::string> mms = MmsAttempts(address); !mms.empty()) {
        // Each failed attempt overwrites this, so the caller sees the error of the last transport
        // tried.
        int err = BASS_ERROR_FILEOPEN;
        for (const std::string &attempt : mms) {
            auto dec = std::make_unique<Decoder>();
            err = dec->OpenNetwork(attempt, "mmsh,mmst,http,tcp", int(c.netTimeout.load()), (flags & BASS_SAMPLE_MONO) != 0);
            if (err)
                continue;
            auto ch = std::make_shared<MmsStream>(std::move(dec), flags);
            QUrl shown(QString::fromUtf8(address.trimmed()));
            shown.setUserInfo(QString());
            ch->fileName = shown.toString().toStdString(); // never with credentials
            ch->device = device;
            const HSTREAM h = Register(ch);
            ch->Start();
            return Ok(h);
        }
        return Fail(err, HSTREAM(0));
    }
    // the options in force now belong to this stream alone
    vc::net::NetOptions o;
    o.bufferMs = int(c.netBuffer.load());
    o.prebufferPercent = int(c.netPrebuf.load());
    o.connectTimeoutMs = int(c.netTimeout.load());
    o.readTimeoutMs = int(c.netReadTimeout.load());
    o.processPlaylists = c.netPlaylist.load() != 0;
    {
        // The agent and proxy are strings that another thread may be replacing, so they are copied
        // under the lock; the numeric options above are loaded one by one.
        std::lock_guard g(c.textLock);
        if (!c.agent.empty())
            o.userAgent = QByteArray::fromStdString(c.agent);
        if (c.proxySet)
            o.proxy = QByteArray::fromStdString(c.proxy);
    }
    auto reader = std::make_unique<vc::net::NetReader>(address, o);
    HSTREAM handleSlot = 0;
    // Created before the stream exists, since metadata may arrive while the reader is still
    // opening. Both callbacks are set before open() for the same reason.
    auto metaPending = std::make_shared<std::atomic<int>>(0);
    if (proc && (flags & BASS_STREAM_STATUS)) {
        reader->onHeaders = [proc, user](const QList<QByteArray> &headers) {
            // The length passed on includes the terminators: "a" and "bc" make "a\0bc\0\0", 6
            // bytes.
            const std::string s = TagList(headers);
            proc(s.data(), DWORD(s.size()), user);
        };
    }
    reader->onMetadata = [metaPending](const QByteArray &, int64_t) { metaPending->fetch_add(1); };
    if (!reader->open()) {
        const int err = ErrorOf(reader->error());
        reader->close();
        return Fail(err, HSTREAM(0));
    }
    const int bufSize = 32768;
    // Must come from av_malloc, because FFmpeg may free or reallocate the buffer itself. The null
    // write and seek callbacks below make the context read-only and unseekable.
    auto *buf = static_cast<unsigned char *>(av_malloc(bufSize));
    AVIOContext *io = avio_alloc_context(buf, bufSize, 0, reader.get(), &ReadPacket, nullptr, nullptr);
    if (!io) {
        av_free(buf);
        reader->close();
        return Fail(BASS_ERROR_MEM, HSTREAM(0));
    }
    auto dec = std::make_unique<Decoder>();
    int err = dec->OpenIO(io, (flags & BASS_SAMPLE_MONO) != 0);
    if (err) {
        // A connection that breaks while the format is being probed also makes OpenIO fail; the
        // network error is the truer cause and takes precedence.
        const int netErr = reader->error() != vc::net::NetError::None ? ErrorOf(reader->error()) : err;
        dec.reset();
        av_freep(&io->buffer);
        avio_context_free(&io);
        reader->close();
        return Fail(netErr, HSTREAM(0));
    }
    dec->lengthFrames = -1; // a live stream has no length
    // Moving the unique_ptr does not move the NetReader, so the raw pointer held by the I/O
    // context stays valid.
    auto ch = std::make_shared<UrlStream>(std::move(reader), io, std::move(dec), flags, metaPending);
    ch->fileName = ch->m_reader->effectiveUrl().toStdString(); // never with credentials
    ch->device = device;
    handleSlot = Register(ch);
    ch->Start();
    return Ok(handleSlot);
}
