#include "platform/audiolib/al_decoder.h"

#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vc::al {

Decoder::Decoder() = default;

Decoder::~Decoder() { Close(); }

void Decoder::Close()
{
    if (m_swr)
        swr_free(&m_swr);
    if (m_dec)
        avcodec_free_context(&m_dec);
    if (m_fmt) {
        if (m_customIO) {
            m_fmt->pb = nullptr;
            avformat_close_input(&m_fmt);
        } else {
            avformat_close_input(&m_fmt);
        }
    }
    if (m_pkt)
        av_packet_free(&m_pkt);
    if (m_frame)
        av_frame_free(&m_frame);
}

static unsigned CtypeOf(const AVFormatContext *fmt, AVCodecID id)
{
    const char *fname = fmt->iformat ? fmt->iformat->name : "";
    const bool ogg = std::strcmp(fname, "ogg") == 0;
    const bool mp4 = std::strstr(fname, "mp4") != nullptr;
    switch (id) {
    case AV_CODEC_ID_MP3:
        return BASS_CTYPE_STREAM_MP3;
    case AV_CODEC_ID_MP2:
        return BASS_CTYPE_STREAM_MP2;
    case AV_CODEC_ID_MP1:
        return BASS_CTYPE_STREAM_MP1;
    case AV_CODEC_ID_VORBIS:
        return BASS_CTYPE_STREAM_OGG;
    case AV_CODEC_ID_OPUS:
        return BASS_CTYPE_STREAM_OPUS;
    case AV_CODEC_ID_FLAC:
        return ogg ? BASS_CTYPE_STREAM_FLAC_OGG : BASS_CTYPE_STREAM_FLAC;
    case AV_CODEC_ID_AAC:
        return mp4 ? BASS_CTYPE_STREAM_MP4 : BASS_CTYPE_STREAM_AAC;
    case AV_CODEC_ID_ALAC:
        return BASS_CTYPE_STREAM_ALAC;
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE:
        return BASS_CTYPE_STREAM_WMA;
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F64LE:
        return std::strcmp(fname, "wav") == 0 ? BASS_CTYPE_STREAM_WAV_FLOAT : BASS_CTYPE_STREAM;
    default:
        break;
    }
    if (std::strcmp(fname, "aiff") == 0)
        return BASS_CTYPE_STREAM_AIFF;
    if (std::strcmp(fname, "wav") == 0 || std::strcmp(fname, "w64") == 0)
        return BASS_CTYPE_STREAM_WAV_PCM;
    return BASS_CTYPE_STREAM;
}

int Decoder::OpenFile(const std::string &path, bool mono)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); }); // errors come back as codes
    // the file must be readable as a file; a name is never taken as an address
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return BASS_ERROR_FILEOPEN;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (size < 0)
        return BASS_ERROR_FILEOPEN; // a folder
    if (size == 0)
        return BASS_ERROR_FILEFORM;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int r = avformat_open_input(&m_fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        m_fmt = nullptr;
        if (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR))
            return BASS_ERROR_FILEOPEN;
        return BASS_ERROR_FILEFORM;
    }
    return Finish(mono);
}

int Decoder::OpenIO(AVIOContext *pb, bool mono)
{
    m_fmt = avformat_alloc_context();
    if (!m_fmt)
        return BASS_ERROR_MEM;
    m_fmt->pb = pb;
    m_fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_customIO = true;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "none", 0);
    int r = avformat_open_input(&m_fmt, nullptr, nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        m_fmt = nullptr; // freed by avformat_open_input on failure
        return BASS_ERROR_FILEFORM;
    }
    return Finish(mono);
}

int Decoder::Finish(bool mono)
{
    m_mono = mono;
    m_fmt->flags |= AVFMT_FLAG_GENPTS;
    if (avformat_find_stream_info(m_fmt, nullptr) < 0)
        return BASS_ERROR_FILEFORM;
    m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        // a video without sound has "no audio"; a picture or text is no format of ours
        const std::string fname = m_fmt->iformat ? m_fmt->iformat->name : "";
        const bool still = fname == "tty" || fname == "image2" || fname == "gif" ||
                           (fname.size() > 5 && fname.compare(fname.size() - 5, 5, "_pipe") == 0);
        return (!still && m_fmt->nb_streams > 0) ? BASS_ERROR_NOTAUDIO : BASS_ERROR_FILEFORM;
    }
    AVStream *st = m_fmt->streams[m_stream];
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
        if (int(i) != m_stream)
            m_fmt->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return BASS_ERROR_CODEC;
    m_dec = avcodec_alloc_context3(codec);
    if (!m_dec || avcodec_parameters_to_context(m_dec, st->codecpar) < 0)
        return BASS_ERROR_MEM;
    m_dec->pkt_timebase = st->time_base;
    if (avcodec_open2(m_dec, codec, nullptr) < 0)
        return BASS_ERROR_CODEC;
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_pkt || !m_frame)
        return BASS_ERROR_MEM;
    m_tb = av_q2d(st->time_base);
    if (std::strcmp(m_fmt->iformat->name, "ogg") == 0)
        m_fmt->max_index_size = 1; // Ogg seeks by bisection; remembered pages mislabel the packets after a seek
    ctype = CtypeOf(m_fmt, st->codecpar->codec_id);
    origBits = st->codecpar->bits_per_raw_sample ? st->codecpar->bits_per_raw_sample
                                                 : st->codecpar->bits_per_coded_sample;
    seekable = m_fmt->pb && (m_fmt->pb->seekable & AVIO_SEEKABLE_NORMAL);
    switch (st->codecpar->codec_id) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_VORBIS:
        m_preroll = 0.15;
        break;
    case AV_CODEC_ID_OPUS:
        m_preroll = 0.2;
        break;
    default:
        m_preroll = st->codecpar->codec_id >= AV_CODEC_ID_PCM_S16LE && st->codecpar->codec_id < AV_CODEC_ID_ADPCM_IMA_QT
                        ? 0.0
                        : (st->codecpar->codec_id == AV_CODEC_ID_FLAC ? 0.0 : 0.15);
    }
    // the first frame gives the real output format (and sample 0's pts)
    if (!FillPending())
        return BASS_ERROR_FILEFORM;
    if (rate <= 0 || chans <= 0)
        return BASS_ERROR_FORMAT;
    // length from the container: exact for formats that store it
    int64_t dur = st->duration;
    if (dur != AV_NOPTS_VALUE && dur > 0) {
        int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        double secs = double(dur + start - m_firstPts) * m_tb;
        lengthFrames = std::max<int64_t>(0, llround(secs * rate));
    } else if (m_fmt->duration > 0) {
        lengthFrames = llround(double(m_fmt->duration) / AV_TIME_BASE * rate);
    }
    return 0;
}

bool Decoder::ConvertFrame(AVFrame *f)
{
    const int inChans = f->ch_layout.nb_channels;
    uint64_t mask = f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? f->ch_layout.u.mask : 0;
    if (!m_swr || m_swrInFmt != f->format || m_swrInChans != inChans || m_swrInMask != mask ||
        f->sample_rate != rate) {
        if (m_swr)
            swr_free(&m_swr);
        if (rate == 0) {
            rate = f->sample_rate;
            chans = m_mono ? 1 : inChans;
        }
        if (f->sample_rate != rate || (!m_mono && inChans != chans))
            return false; // a stream that changes format mid-way is cut there
        AVChannelLayout inLayout{}, outLayout{};
        if (av_channel_layout_copy(&inLayout, &f->ch_layout) < 0 || inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, inChans);
        if (m_mono)
            outLayout = AV_CHANNEL_LAYOUT_MONO;
        else
            av_channel_layout_copy(&outLayout, &inLayout);
        int r = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_FLT, rate, &inLayout,
                                    AVSampleFormat(f->format), rate, 0, nullptr);
        if (r >= 0 && m_mono && inChans > 1) {
            // mono is the plain average of the channels
            std::vector<double> matrix(size_t(inChans), 1.0 / inChans);
            swr_set_matrix(m_swr, matrix.data(), inChans);
        }
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(m_swr) < 0)
            return false;
        m_swrInFmt = f->format;
        m_swrInChans = inChans;
        m_swrInMask = mask;
    }
    const size_t need = size_t(f->nb_samples) * chans;
    if (m_pend.size() < need)
        m_pend.resize(need);
    uint8_t *outp = reinterpret_cast<uint8_t *>(m_pend.data());
    int n = swr_convert(m_swr, &outp, f->nb_samples, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
    if (n < 0)
        return false;
    m_pendFrames = n;
    m_pendOff = 0;
    return true;
}

bool Decoder::FillPending()
{
    while (true) {
        int r = avcodec_receive_frame(m_dec, m_frame);
        if (r == 0) {
            int64_t pts = m_frame->best_effort_timestamp;
            if (!m_haveFirstPts) {
                m_firstPts = pts != AV_NOPTS_VALUE ? pts : 0;
                m_haveFirstPts = true;
            }
            bool ok = ConvertFrame(m_frame);
            av_frame_unref(m_frame);
            if (!ok) {
                m_eof = true;
                m_pendFrames = 0;
                return false;
            }
            if (m_pendFrames == 0)
                continue;
            if (m_resync) {
                // after a seek: place the frame by its time stamp
                if (pts == AV_NOPTS_VALUE) {
                    m_pendFrames = 0;
                    continue;
                }
                const int64_t start = llround(double(pts - m_firstPts) * m_tb * rate);
                const int64_t drop = m_seekTarget - start;
                if (drop < 0) {
                    m_landedLate = true; // the seek went past the target
                    m_resync = false;
                    m_pendFrames = 0;
                    return false;
                }
                if (drop >= m_pendFrames) {
                    m_pendFrames = 0;
                    continue;
                }
                m_resync = false;
                m_pendOff = int(drop);
                m_next = m_seekTarget;
            }
            return true;
        }
        if (r == AVERROR_EOF) {
            m_eof = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            m_eof = true;
            return false;
        }
        if (m_flushSent) {
            m_eof = true;
            return false;
        }
        // feed the next packet
        while (true) {
            r = av_read_frame(m_fmt, m_pkt);
            if (r < 0) {
                avcodec_send_packet(m_dec, nullptr);
                m_flushSent = true;
                break;
            }
            if (m_pkt->stream_index != m_stream) {
                av_packet_unref(m_pkt);
                continue;
            }
            AVStream *st = m_fmt->streams[m_stream];
            if ((st->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) ||
                (m_fmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED)) {
                st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
                m_fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
                m_tagsChanged = true;
            }
            int s = avcodec_send_packet(m_dec, m_pkt);
            av_packet_unref(m_pkt);
            if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) {
                m_eof = true;
                return false;
            }
            break;
        }
    }
}

int Decoder::Decode(float *out, int maxFrames)
{
    int done = 0;
    while (done < maxFrames) {
        if (m_pendOff >= m_pendFrames) {
            m_pendFrames = m_pendOff = 0;
            if (m_eof || !FillPending())
                break;
        }
        int n = std::min(maxFrames - done, m_pendFrames - m_pendOff);
        std::memcpy(out + size_t(done) * chans, m_pend.data() + size_t(m_pendOff) * chans, size_t(n) * chans * 4);
        m_pendOff += n;
        done += n;
        m_next += n;
    }
    if (done == 0 && AtEnd() && !lengthExact) {
        lengthFrames = m_next;
        lengthExact = true;
    }
    return done;
}

bool Decoder::Seek(int64_t frame)
{
    if (frame < 0)
        frame = 0;
    if (lengthExact && frame > lengthFrames)
        frame = lengthFrames;
    // within what is already decoded ahead: just skip
    if (frame >= m_next && frame - m_next < m_pendFrames - m_pendOff) {
        m_pendOff += int(frame - m_next);
        m_next = frame;
        return true;
    }
    if (!seekable)
        return false;
    AVStream *st = m_fmt->streams[m_stream];
    // "the start" lies well before the first packet (priming packets have negative times)
    const int64_t start = (st->start_time != AV_NOPTS_VALUE ? std::min(st->start_time, m_firstPts) : m_firstPts) -
                          int64_t(10.0 / m_tb);
    // seek a little before the target and decode forward; when the container
    // lands late or refuses, go further back, at last from the very start
    const double extra[] = {0.0, 1.0, 5.0, -1.0};
    for (double more : extra) {
        int64_t ts = start;
        if (more >= 0) {
            const double secs = double(frame) / rate - m_preroll - more;
            if (secs > 0)
                ts = m_firstPts + int64_t(std::floor(secs / m_tb));
        }
        int r = av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0 && ts == start)
            r = av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (r < 0 && ts == start)
            r = avformat_seek_file(m_fmt, -1, INT64_MIN, 0, 0, 0);
        if (r < 0)
            continue;
        avcodec_flush_buffers(m_dec);
        m_pendFrames = m_pendOff = 0;
        m_eof = false;
        m_flushSent = false;
        m_resync = true;
        m_landedLate = false;
        m_seekTarget = frame;
        m_next = frame;
        if (FillPending())
            return true;
        if (!m_landedLate) {
            // the target lies at or past the end
            m_resync = false;
            if (!lengthExact) {
                lengthFrames = frame;
            }
            return true;
        }
    }
    return false;
}

std::vector<std::string> Decoder::Comments() const
{
    std::vector<std::string> out;
    if (!m_fmt || m_stream < 0)
        return out;
    for (AVDictionary *d : {m_fmt->streams[m_stream]->metadata, m_fmt->metadata}) {
        const AVDictionaryEntry *e = nullptr;
        while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
            out.push_back(std::string(e->key) + "=" + e->value);
        if (!out.empty())
            break;
    }
    return out;
}

bool Decoder::TakeTagsChanged()
{
    const bool c = m_tagsChanged;
    m_tagsChanged = false;
    return c;
}

bool Decoder::Prescan()
{
    if (lengthExact)
        return true;
    std::vector<float> buf(size_t(8192) * std::max(chans, 1));
    while (Decode(buf.data(), 8192) > 0) {
    }
    lengthFrames = m_next;
    lengthExact = true;
    return true;
}

} // namespace vc::al
