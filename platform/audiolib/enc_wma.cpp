// WMA pull streams: the caller's PCM encoded with FFmpeg's wmav2, muxed by its asf_stream
// muxer (which writes MMS-over-HTTP chunks) and handed to the stream server.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_decoder.h"
#include "platform/audiolib/audiolib_wma.h"
#include "platform/audiolib/enc_encoder.h"

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace vc::al;
using namespace vc::al::enc;

namespace {

// Handles are this base ORed with a 24-bit counter that is never 0, so they run from 0x7D000001 to
// 0x7DFFFFFF and can't be mistaken for the 0 that means failure.
constexpr DWORD kWmaHandleBase = 0x7D000000;

// Null gives an empty string. Any form other than the two named is read as Latin-1, and every form
// must end in a zero character because no length comes with it.
std::string TagText(const void *p, DWORD form)
{
    if (!p)
        return {};
    if (form == BASS_WMA_TAG_UNICODE)
        return QString::fromUtf16(static_cast<const char16_t *>(p)).toStdString();
    if (form == BASS_WMA_TAG_UTF8)
        return static_cast<const char *>(p);
    return QString::fromLatin1(static_cast<const char *>(p)).toStdString();
}

struct CodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// An opened wmav2 encoder for the format; null when FFmpeg refuses it.
CodecPtr OpenCodec(int freq, int chans, int64_t bitrate, bool globalHeader)
{
    QuietFfmpegLog();
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    // The rate arrives cast from a DWORD, so the sign test also catches values above INT_MAX.
    if (!codec || freq <= 0 || chans < 1 || chans > 2)
        return nullptr;
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c)
        return nullptr;
    c->sample_rate = freq;
    av_channel_layout_default(&c->ch_layout, chans);
    // The encoder takes planar float, one plane per channel, which is why EncodeFrame has to
    // deinterleave.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = bitrate;
    // One tick per sample lets pts_ be a plain sample count.
    c->time_base = AVRational{1, freq};
    // Has to be set before avcodec_open2, which then puts the codec's setup data in extradata for
    // the muxer's header.
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

// One stream from PCM to listeners. Write turns samples into floats in pending_, EncodeFrame
// encodes full blocks, and Muxed passes the muxer's bytes to server_. Open must succeed before any
// other method is called. lock_ then serialises the public calls, and the private methods expect
// it to be held already.
class WmaEncoder
{
public:
    // Also cleans up after an Open that stopped halfway, since the FFmpeg free calls accept null.
    // st_ goes with oc_, which owns it.
    ~WmaEncoder()
    {
        if (server_)
            server_->Close();
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
        if (oc_)
            avformat_free_context(oc_);
    }

    // Takes no lock because the object is not in the handle table yet. The server comes last, so a
    // format the encoder refuses never gets as far as starting one.
    bool Open(int freq, int chans, DWORD flags, int64_t bitrate, int port, int clients)
    {
        freq_ = freq;
        chans_ = chans;
        float_ = (flags & BASS_SAMPLE_FLOAT) != 0;
        if (avformat_alloc_output_context2(&oc_, nullptr, "asf_stream", nullptr) < 0 || !oc_)
            return Fail(BASS_ERROR_NOTAVAIL, false);
        // The muxer context has to exist first: its format flags decide whether the codec needs a
        // global header.
        cc_ = OpenCodec(freq, chans, bitrate, (oc_->oformat->flags & AVFMT_GLOBALHEADER) != 0);
        if (!cc_)
            return Fail(BASS_ERROR_FORMAT, false);
        st_ = avformat_new_stream(oc_, nullptr);
        frame_ = av_frame_alloc();
        pkt_ = av_packet_alloc();
        if (!st_ || !frame_ || !pkt_ || avcodec_parameters_from_context(st_->codecpar, cc_.get()) < 0)
            return Fail(BASS_ERROR_MEM, false);
        st_->time_base = cc_->time_base;
        frameSize_ = cc_->frame_size > 0 ? cc_->frame_size : 2048;
        // Ten seconds kept for listeners that fall behind, two sent at once to a new one.
        const size_t perSecond = size_t(bitrate / 8);
        // At 128000 bit/s that is 16000 bytes a second, so 160000 are kept and 32000 sent at once.
        // At 32000 bit/s ten seconds would be only 40000, so the floor of 65536 applies.
        server_ = ServeAsf(std::to_string(port), std::max<size_t>(perSecond * 10, 65536), perSecond * 2, clients);
        return server_ != nullptr;
    }

    bool SetTag(const std::string &tag, const std::string &text)
    {
        // A caption (a title mid-stream) stands in the header as the title.
        static const std::map<std::string, const char *> kKeys = {{"title", "title"},         {"caption", "title"},
                                                                  {"author", "author"},       {"copyright", "copyright"},
                                                                  {"description", "comment"}};
        std::string lower = tag;
        // The cast matters: std::tolower is undefined for negative values, which a plain char
        // above 127 may be.
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::lock_guard g(lock_);
        const auto k = kKeys.find(lower);
        if (k == kKeys.end())
            return Fail(BASS_ERROR_NOTAVAIL, false);
        // Stored even before the first Write, so WriteHeader picks it up. Title and caption share
        // one key, so the later of them replaces the earlier.
        av_dict_set(&oc_->metadata, k->second, text.c_str(), 0);
        // The muxer has no script stream for tags mid-stream: once the header is out, a new
        // one with the tag goes to the listeners that come from now on.
        if (headerOut_ && !Reheader())
            return Fail(BASS_ERROR_MEM, false);
        return Ok(true);
    }

    // length is in bytes, and a trailing partial sample is dropped. The first call sends the
    // header, even with a length of 0. Any failure sets failed_, after which every later call ends
    // with BASS_ERROR_ENDED.
    bool Write(const void *buffer, DWORD length)
    {
        std::lock_guard g(lock_);
        if (failed_)
            return Fail(BASS_ERROR_ENDED, false);
        if (!headerOut_ && !WriteHeader())
            return Failed();
        const size_t bytes = float_ ? 4 : 2;
        const size_t samples = length / bytes;
        // 16-bit input is scaled to -1.0 up to just under 1.0: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        for (size_t i = 0; i < samples; ++i)
            pending_.push_back(float_ ? static_cast<const float *>(buffer)[i]
                                      : static_cast<const int16_t *>(buffer)[i] / 32768.0f);
        // Counted in floats across all channels. With 2048-sample stereo frames a block is 4096,
        // so 10000 pending floats give two frames and leave 1808 for the next Write.
        const size_t block = size_t(frameSize_) * size_t(chans_);
        size_t at = 0;
        for (; pending_.size() - at >= block; at += block)
            if (!EncodeFrame(pending_.data() + at))
                return Failed();
        // Erasing once after the loop moves the remainder a single time instead of once per frame.
        pending_.erase(pending_.begin(), pending_.begin() + long(at));
        return Ok(true);
    }

    int Clients()
    {
        std::lock_guard g(lock_);
        return server_ ? server_->Listeners() : 0;
    }

    // Lets every listener go; writes fail from now on.
    void Close()
    {
        // Waits for a Write in progress, so the server is not closed between a packet's encoding
        // and its sending.
        std::lock_guard g(lock_);
        failed_ = true;
        if (server_)
            server_->Close();
    }

private:
    // Doesn't take lock_, which is not recursive and is already held by Write.
    bool Failed()
    {
        failed_ = true;
        return Fail(BASS_ERROR_ENDED, false);
    }

    // What muxer c wrote into a fresh memory buffer goes to the server.
    template <class F> bool Muxed(AVFormatContext *c, F &&mux)
    {
        if (avio_open_dyn_buf(&c->pb) < 0)
            return false;
        // The result is kept rather than returned at once, because the buffer must be closed and
        // freed on failure too.
        const bool ok = mux() >= 0;
        uint8_t *data = nullptr;
        const int n = avio_close_dyn_buf(c->pb, &data);
        c->pb = nullptr;
        // The muxer may hold packets back until it can fill a chunk, so a successful call can
        // produce no bytes.
        if (ok && n > 0)
            server_->Send(reinterpret_cast<const char *>(data), size_t(n));
        av_free(data);
        return ok;
    }

    // A header like the first (the same stream, packet size and file id) with the tags as
    // they are now; the server takes a header chunk as the one new listeners get.
    bool Reheader()
    {
        // A throwaway context writes the new header, leaving the packet state of oc_ untouched for
        // the audio that continues through it.
        AVFormatContext *h = nullptr;
        if (avformat_alloc_output_context2(&h, nullptr, "asf_stream", nullptr) < 0 || !h)
            return false;
        AVStream *s = avformat_new_stream(h, nullptr);
        bool ok = s && avcodec_parameters_copy(s->codecpar, st_->codecpar) >= 0
                  && av_dict_copy(&h->metadata, oc_->metadata, 0) >= 0;
        if (ok) {
            s->time_base = cc_->time_base;
            ok = Muxed(h, [&] { return avformat_write_header(h, nullptr); });
        }
        avformat_free_context(h);
        return ok;
    }

    bool WriteHeader()
    {
        // Set before the attempt, so a header that fails is not tried again; Write marks the
        // stream failed instead.
        headerOut_ = true;
        return Muxed(oc_, [&] { return avformat_write_header(oc_, nullptr); });
    }

    // Reads frameSize_ * chans_ floats, which the caller must have ready.
    bool EncodeFrame(const float *interleaved)
    {
        // These fields are filled in for every frame because av_frame_unref below resets them, and
        // av_frame_get_buffer needs them to size the planes.
        frame_->nb_samples = frameSize_;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = freq_;
        if (av_channel_layout_copy(&frame_->ch_layout, &cc_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
            return false;
        for (int c = 0; c < chans_; ++c) {
            auto *dst = reinterpret_cast<float *>(frame_->data[c]);
            // In stereo, sample 3 of channel 1 comes from index 3 * 2 + 1 = 7.
            for (int i = 0; i < frameSize_; ++i)
                dst[i] = interleaved[size_t(i) * size_t(chans_) + size_t(c)];
        }
        frame_->pts = pts_;
        pts_ += frameSize_;
        const int sent = avcodec_send_frame(cc_.get(), frame_);
        // The encoder keeps its own reference to the data if it needs one, so the frame can be
        // emptied whether or not the send worked.
        av_frame_unref(frame_);
        if (sent < 0)
            return false;
        // One frame may yield no packet or several. EAGAIN only means the encoder wants more
        // input, so it counts as success.
        for (;;) {
            const int r = avcodec_receive_packet(cc_.get(), pkt_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            pkt_->stream_index = st_->index;
            // avformat_write_header may replace the stream's time base with the muxer's own. In
            // milliseconds, for example, pts 2048 at 44100 Hz becomes 46.
            av_packet_rescale_ts(pkt_, cc_->time_base, st_->time_base);
            const bool ok = Muxed(oc_, [&] { return av_write_frame(oc_, pkt_); });
            // av_write_frame leaves ownership with the caller, so the packet is released before
            // the next receive.
            av_packet_unref(pkt_);
            if (!ok)
                return false;
        }
    }

    std::mutex lock_;
    int freq_ = 44100;
    int chans_ = 2;
    bool float_ = false;
    int frameSize_ = 2048;
    int64_t pts_ = 0;
    bool headerOut_ = false;
    bool failed_ = false;
    CodecPtr cc_;
    AVFormatContext *oc_ = nullptr;
    AVStream *st_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *pkt_ = nullptr;
    // Interleaved samples not yet encoded; less than one block after each successful Write.
    std::vector<float> pending_;
    std::shared_ptr<Output> server_;
};

using WmaPtr = std::shared_ptr<WmaEncoder>;

// Guards the table and the counter only; calls into an encoder are made after it is released.
std::mutex GWmaLock;
std::map<HWMENCODE, WmaPtr> GWmaTable;
DWORD GWmaNext = 0;

// Returns a shared reference, so an encoder stays alive through a call even if another thread
// closes its handle meanwhile.
WmaPtr FindWma(HWMENCODE h)
{
    std::lock_guard g(GWmaLock);
    const auto it = GWmaTable.find(h);
    return it == GWmaTable.end() ? nullptr : it->second;
}

} // namespace

// Finds the rates by opening an encoder at each candidate, then caches them per format. The list
// ends in 0, and the pointer stays valid because map nodes don't move and a filled list is not
// changed again.
const DWORD *BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD)
{
    static std::mutex lock;
    static std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> known;
    std::lock_guard g(lock);
    std::vector<DWORD> &rates = known[{freq, chans}];
    // Empty means not probed yet: the closing 0 is stored even when no rate worked, so a refused
    // format is not probed twice.
    if (rates.empty()) {
        for (DWORD kbps : {24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256, 320})
            if (OpenCodec(int(freq), int(chans), int64_t(kbps) * 1000, false))
                rates.push_back(kbps * 1000);
        rates.push_back(0);
    }
    if (rates.size() == 1)
        return Fail<const DWORD *>(avcodec_find_encoder(AV_CODEC_ID_WMAV2) ? BASS_ERROR_FORMAT : BASS_ERROR_NOTAVAIL,
                                   nullptr);
    return Ok<const DWORD *>(rates.data());
}

HWMENCODE BASS_WMA_EncodeOpenNetwork(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate, DWORD port, DWORD clients)
{
    if (port > 65535 || clients < 1 || clients > BASS_WMA_MAX_CLIENTS)
        return Fail<HWMENCODE>(BASS_ERROR_ILLPARAM, 0);
    auto e = std::make_shared<WmaEncoder>();
    if (!e->Open(int(freq), int(chans), flags, int64_t(bitrate), int(port), int(clients)))
        return 0;
    std::lock_guard g(GWmaLock);
    // Wraps after 0xFFFFFF and skips 0, keeping the counter within the bits below the base.
    GWmaNext = (GWmaNext + 1) & 0xFFFFFF;
    if (GWmaNext == 0)
        GWmaNext = 1;
    const HWMENCODE h = kWmaHandleBase | GWmaNext;
    GWmaTable[h] = e;
    return Ok(h);
}

HWMENCODE BASS_WMA_EncodeOpenPublish(DWORD, DWORD, DWORD, DWORD, const void *, const void *, const void *)
{
    return Fail<HWMENCODE>(BASS_ERROR_NOTAVAIL, 0);
}

BOOL BASS_WMA_EncodeSetTag(HWMENCODE handle, const void *tag, const void *text, DWORD form)
{
    const WmaPtr e = FindWma(handle);
    if (!e)
        return Fail<BOOL>(BASS_ERROR_HANDLE, FALSE);
    return e->SetTag(TagText(tag, form), TagText(text, form)) ? TRUE : FALSE;
}

BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void *buffer, DWORD length)
{
    const WmaPtr e = FindWma(handle);
    if (!e)
        return Fail<BOOL>(BASS_ERROR_HANDLE, FALSE);
    // A null buffer is accepted with length 0, as nothing is read from it.
    if (!buffer && length)
        return Fail<BOOL>(BASS_ERROR_ILLPARAM, FALSE);
    return e->Write(buffer, length) ? TRUE : FALSE;
}

DWORD BASS_WMA_EncodeGetClients(HWMENCODE handle)
{
    const WmaPtr e = FindWma(handle);
    // Failure is -1 because 0 is a valid number of listeners.
    if (!e)
        return Fail<DWORD>(BASS_ERROR_HANDLE, DWORD(-1));
    return Ok(DWORD(e->Clients()));
}

BOOL BASS_WMA_EncodeClose(HWMENCODE handle)
{
    WmaPtr e;
    {
        std::lock_guard g(GWmaLock);
        const auto it = GWmaTable.find(handle);
        if (it == GWmaTable.end())
            return Fail<BOOL>(BASS_ERROR_HANDLE, FALSE);
        // The entry leaves the table first, and Close runs outside the table lock, so waiting for
        // a long Write here doesn't hold up calls on other handles.
        e = std::move(it->second);
        GWmaTable.erase(it);
    }
    e->Close();
    return Ok<BOOL>(TRUE);
}
