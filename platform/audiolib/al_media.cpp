#include "platform/audiolib/audiolib_media.h"

#include "platform/audiolib/al_decoder.h"
#include "platform/audiolib/audiolib.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vc::audiolib {

namespace {

// A picture stream's length: from the first packet's time to the end of the
// last one, read packet by packet (no decoding).
int VideoLengthMs(const std::string &path, int64_t &ms)
{
    AVFormatContext *fmt = nullptr;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    const int r = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0)
        return BASS_ERROR_FILEFORM;
    int err = BASS_ERROR_UNKNOWN;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (vs >= 0) {
            for (unsigned i = 0; i < fmt->nb_streams; ++i)
                fmt->streams[i]->discard = int(i) == vs ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
            int64_t first = std::numeric_limits<int64_t>::max(), end = std::numeric_limits<int64_t>::min();
            AVPacket *p = av_packet_alloc();
            while (p && av_read_frame(fmt, p) >= 0) {
                if (p->stream_index == vs) {
                    const int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
                    if (t != AV_NOPTS_VALUE) {
                        first = std::min(first, t);
                        end = std::max(end, t + std::max<int64_t>(p->duration, 0));
                    }
                }
                av_packet_unref(p);
            }
            av_packet_free(&p);
            if (end > first) {
                ms = int64_t(std::floor(double(end - first) * av_q2d(fmt->streams[vs]->time_base) * 1000.0));
                err = 0;
            }
        }
    }
    avformat_close_input(&fmt);
    return err;
}

} // namespace

int MediaLengthMs(const std::string &path, int64_t &ms)
{
    ms = 0;
    al::Decoder dec;
    const int err = dec.OpenFile(path, false);
    if (err == BASS_ERROR_NOTAUDIO)
        return VideoLengthMs(path, ms);
    if (err)
        return err;
    // counted from the packets where exact, else the whole file decoded
    if (dec.CountLength() != al::Decoder::CountResult::Counted) {
        al::Decoder scan;
        if (scan.OpenFile(path, false) != 0 || !scan.Prescan())
            return BASS_ERROR_UNKNOWN;
        dec.SetExactLength(scan.lengthFrames);
    }
    if (!dec.lengthExact || dec.lengthFrames < 0 || dec.rate <= 0)
        return BASS_ERROR_UNKNOWN;
    ms = dec.lengthFrames * 1000 / dec.rate;
    return 0;
}

namespace {

uint32_t Le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// 1: a RIFF WAVE file whose data chunk states its size (seconds set); 0: one that states
// none; -1: not a RIFF WAVE file. The demuxer cuts a WAV's length back to the file's size,
// so the header is read here.
int WavDeclaredLength(const std::string &path, double &seconds)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    unsigned char h[12];
    int result = -1;
    if (std::fread(h, 1, 12, f) == 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0) {
        result = 0;
        uint32_t rate = 0, align = 0;
        unsigned char c[8];
        // the chunks up to the data chunk; a broken size ends the walk
        for (int i = 0; i < 64 && std::fread(c, 1, 8, f) == 8; ++i) {
            const uint32_t size = Le32(c + 4);
            if (std::memcmp(c, "fmt ", 4) == 0 && size >= 16) {
                unsigned char fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16)
                    break;
                rate = Le32(fmt + 4);
                align = uint32_t(fmt[12]) | uint32_t(fmt[13]) << 8;
                if (std::fseek(f, long(size - 16 + (size & 1)), SEEK_CUR) != 0)
                    break;
            } else if (std::memcmp(c, "data", 4) == 0) {
                if (rate > 0 && align > 0 && size > 0 && size != 0xFFFFFFFFu) {
                    seconds = double(size / align) / rate;
                    result = 1;
                }
                break;
            } else if (std::fseek(f, long(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    std::fclose(f);
    return result;
}

} // namespace

bool MediaDeclaredLength(const std::string &path, double &seconds)
{
    const int wav = WavDeclaredLength(path, seconds);
    if (wav >= 0)
        return wav == 1;
    al::Decoder dec;
    if (dec.OpenFile(path, false) != 0 || !dec.lengthDeclared || dec.rate <= 0)
        return false;
    seconds = double(dec.lengthFrames) / dec.rate;
    return true;
}

} // namespace vc::audiolib
