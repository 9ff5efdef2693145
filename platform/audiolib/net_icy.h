#pragma once
// ICY (Shoutcast/Icecast) metadata: splitting it out of the audio data and reading
// the fields of a metadata block.
//
// With "Icy-MetaData: 1" in the request, a server that answers with an
// "icy-metaint: N" header sends N bytes of audio, then one length byte L, then
// L x 16 bytes of metadata (padded with NULs), then N bytes of audio again, and so on.
// A block reads like: StreamTitle='Artist - Title';StreamUrl='http://...';
#include <QByteArray>

#include <cstddef>

namespace vc::net {

struct IcyMetadata {
    QByteArray streamTitle; // raw bytes (UTF-8 or an 8-bit code page: the caller decodes)
    QByteArray streamUrl;
    bool hasStreamTitle = false;
    bool hasStreamUrl = false;
};

// Reads the fields of a metadata block. A value runs from the quote after "=" to the
// next "';" (or to the end of the block), so titles may contain ";" and "'":
// StreamTitle='AC;DC - Don't Stop';  gives  AC;DC - Don't Stop
IcyMetadata parseIcyMetadata(const QByteArray &block);

// Splits a received byte stream into audio payload and metadata blocks. Feed it the
// body bytes in order, in pieces of any size.
class IcyDemuxer {
public:
    // metaInterval 0: no metadata in the stream, every byte is payload.
    explicit IcyDemuxer(int metaInterval = 0) { reset(metaInterval); }

    void reset(int metaInterval)
    {
        interval_ = metaInterval > 0 ? metaInterval : 0;
        state_ = State::Payload;
        remaining_ = interval_;
        metaLeft_ = 0;
        block_.clear();
    }
    int metaInterval() const { return interval_; }

    // payload(const char *, size_t) receives audio bytes; meta(const QByteArray &)
    // receives each non-empty metadata block with its NUL padding removed.
    template <typename Payload, typename Meta>
    void feed(const char *data, size_t size, Payload &&payload, Meta &&meta)
    {
        while (size > 0) {
            if (interval_ == 0) {
                payload(data, size);
                return;
            }
            switch (state_) {
            case State::Payload: {
                const size_t take = size < remaining_ ? size : remaining_;
                payload(data, take);
                data += take;
                size -= take;
                remaining_ -= take;
                if (remaining_ == 0)
                    state_ = State::Length;
                break;
            }
            case State::Length: {
                metaLeft_ = static_cast<size_t>(static_cast<unsigned char>(*data)) * 16;
                ++data;
                --size;
                if (metaLeft_ == 0) {
                    state_ = State::Payload;
                    remaining_ = interval_;
                } else {
                    block_.clear();
                    state_ = State::Meta;
                }
                break;
            }
            case State::Meta: {
                const size_t take = size < metaLeft_ ? size : metaLeft_;
                block_.append(data, static_cast<qsizetype>(take));
                data += take;
                size -= take;
                metaLeft_ -= take;
                if (metaLeft_ == 0) {
                    int end = static_cast<int>(block_.size());
                    while (end > 0 && block_[end - 1] == '\0')
                        --end;
                    block_.truncate(end);
                    if (!block_.isEmpty())
                        meta(static_cast<const QByteArray &>(block_));
                    state_ = State::Payload;
                    remaining_ = interval_;
                }
                break;
            }
            }
        }
    }

private:
    enum class State { Payload, Length, Meta };
    size_t interval_ = 0;
    State state_ = State::Payload;
    size_t remaining_ = 0;
    size_t metaLeft_ = 0;
    QByteArray block_;
};

} // namespace vc::net
