#include "platform/audiolib/al_decoder.h"

#include "platform/audiolib/al_midi.h"
#include "platform/audiolib/al_trailtags.h"

#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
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
    if (m_count.vorbis)
        av_vorbis_parse_free(&m_count.vorbis);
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

namespace {

// Codecs whose decoder turns every packet into exactly its duration (less the
// skip and padding the container reports), so their length can be counted.
bool CountableCodec(const AVCodec *codec)
{
    // frames held back inside the decoder; the Opus decoder holds back only
    // what its SILK resampler delays, and CountPacket counts CELT packets only
    if ((codec->capabilities & AV_CODEC_CAP_DELAY) && codec->id != AV_CODEC_ID_OPUS)
        return false;
    switch (codec->id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
        return true;
    default:
        return false;
    }
}

// A small MSB-first bit reader for header fields.
struct Bits
{
    const uint8_t *d;
    int size; // bytes
    int pos = 0;
    bool ok = true;
    unsigned Get(int n) // n <= 25
    {
        if (pos + n > size * 8) {
            ok = false;
            return 0;
        }
        uint32_t w = 0;
        const int first = pos >> 3, last = (pos + n - 1) >> 3;
        for (int i = first; i <= last; ++i)
            w = (w << 8) | d[i];
        const int tail = (last + 1) * 8 - (pos + n);
        pos += n;
        return (w >> tail) & ((1u << n) - 1);
    }
};

// What an MPEG audio packet decodes to: its samples per channel, or -1 when
// the decoder may reject it (not a whole frame, free format, or side info the
// decoder refuses). fixedFields gets the fields that must not change along the
// stream (version, layer, rate, mono or not).
// The bytes of the MPEG audio frame whose header is h and its samples per channel;
// 0 for no header the decoder takes.
int MpegFrameBytes(uint32_t h, int &samples)
{
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return 0;
    const int version = int(h >> 19) & 3;
    const int layer = 4 - (int(h >> 17) & 3);
    const int brIndex = int(h >> 12) & 15;
    const int srIndex = int(h >> 10) & 3;
    const int padding = int(h >> 9) & 1;
    if (version == 1 || layer == 4 || brIndex == 0 || brIndex == 15 || srIndex == 3)
        return 0;
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const bool lsf = version != 3;
    const int rate = kRates[srIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = kBitrates[lsf ? 1 : 0][layer - 1][brIndex] * 1000;
    if (layer == 1) {
        samples = 384;
        return (12 * bitrate / rate + padding) * 4;
    }
    if (layer == 2) {
        samples = 1152;
        return 144 * bitrate / rate + padding;
    }
    samples = lsf ? 576 : 1152;
    return (lsf ? 72 : 144) * bitrate / rate + padding;
}

int MpegPacketSamples(const uint8_t *d, int size, uint32_t &fixedFields)
{
    if (size < 4)
        return -1;
    const uint32_t h = AV_RB32(d);
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return -1;
    const int version = int(h >> 19) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - (int(h >> 17) & 3);
    const bool crc = ((h >> 16) & 1) == 0;
    const bool mono = ((h >> 6) & 3) == 3;
    int samples = 0;
    const int frameBytes = MpegFrameBytes(h, samples);
    const bool lsf = version != 3;
    // a cut frame or one with more behind it is decoded differently
    if (frameBytes == 0 || size != frameBytes)
        return -1;
    if (layer == 3) {
        // the side info fields the decoder refuses a frame for
        const int chans = mono ? 1 : 2;
        Bits b{d + 4 + (crc ? 2 : 0), size - 4 - (crc ? 2 : 0)};
        b.Get(lsf ? 8 : 9);
        b.Get(lsf ? chans : (chans == 2 ? 3 : 5));
        if (!lsf)
            b.Get(4 * chans);
        for (int gr = 0; gr < (lsf ? 1 : 2); ++gr)
            for (int ch = 0; ch < chans; ++ch) {
                b.Get(12);
                if (b.Get(9) > 288)
                    return -1; // big_values too big
                b.Get(8);
                b.Get(lsf ? 9 : 4);
                if (b.Get(1)) {
                    if (b.Get(2) == 0)
                        return -1; // invalid block type
                    b.Get(1 + 10 + 9);
                } else {
                    b.Get(15 + 7);
                }
                b.Get(lsf ? 2 : 3);
            }
        if (!b.ok)
            return -1;
    }
    fixedFields = (h & 0x001E0C00u) | (mono ? 1u : 0u);
    return samples;
}

// The fields of a FLAC frame header that must not change along the stream
// (rate and channel assignment), or 0 when the packet is not one whole frame
// whose checksum holds (the decoder may drop a damaged frame).
uint32_t FlacFixedFields(const uint8_t *d, int size)
{
    if (size < 6 || d[0] != 0xFF || (d[1] & 0xFE) != 0xF8)
        return 0;
    if (av_crc(av_crc_get_table(AV_CRC_16_ANSI), 0, d, size_t(size)) != 0)
        return 0; // the CRC-16 over a frame, its own included, is 0
    const int rateCode = d[2] & 15;
    const int chanCode = d[3] >> 4; // 0-7: 1-8 channels; 8-10: stereo coded as a side channel
    if (rateCode == 15 || chanCode > 10)
        return 0;
    const int chans = chanCode < 8 ? chanCode + 1 : 2;
    return 0x80000000u | uint32_t(rateCode << 8) | uint32_t(chans);
}

// A FLAC frame header at d (n bytes on), its own CRC-8 intact: its coded frame or sample
// number, its block size and whether the stream's blocks vary; false for anything else.
bool FlacFrameHeader(const uint8_t *d, int n, uint64_t &num, int &block, bool &variable)
{
    if (n < 6 || d[0] != 0xFF || (d[1] & 0xFE) != 0xF8 || (d[2] >> 4) == 0 || (d[2] & 15) == 15 || (d[3] >> 4) > 10)
        return false;
    int len = 1;
    num = d[4];
    if (d[4] & 0x80) {
        if (d[4] == 0xFF || (d[4] & 0xC0) == 0x80)
            return false;
        len = 2;
        while (len < 7 && (d[4] & (0x80 >> len)))
            ++len;
        num = d[4] & (0x3F >> (len - 1));
    }
    int pos = 4 + len;
    if (pos + 3 > n)
        return false;
    for (int i = 5; i < pos; ++i) {
        if ((d[i] & 0xC0) != 0x80)
            return false;
        num = num << 6 | (d[i] & 0x3F);
    }
    const int code = d[2] >> 4;
    block = code == 1 ? 192 : code <= 5 ? 576 << (code - 2) : code >= 8 ? 256 << (code - 8) : 0;
    if (code == 6)
        block = d[pos++] + 1;
    else if (code == 7) {
        block = (d[pos] << 8 | d[pos + 1]) + 1;
        pos += 2;
    }
    const int rateCode = d[2] & 15;
    pos += rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0;
    if (pos + 1 > n || av_crc(av_crc_get_table(AV_CRC_8_ATM), 0, d, size_t(pos)) != d[pos])
        return false;
    variable = d[1] & 1;
    return true;
}

// The samples a raw FLAC stream ends with, when its STREAMINFO total holds: the last frame
// (found back from the end, its header and its CRC-16 intact) must end exactly there. A cut
// or damaged end gives 0, so the packets are counted instead. One frame's CRC, never the
// whole stream's.
int64_t FlacStreamInfoLength(const uint8_t *info, int infoSize, const uint8_t *tail, int tailSize)
{
    if (!info || infoSize < 18)
        return 0;
    const int minBlock = info[0] << 8 | info[1], maxBlock = info[2] << 8 | info[3];
    const int64_t total = int64_t(info[13] & 15) << 32 | int64_t(AV_RB32(info + 14));
    if (total <= 0 || minBlock < 16)
        return 0;
    const AVCRC *crc16 = av_crc_get_table(AV_CRC_16_ANSI);
    for (int at = tailSize - 6; at >= 0; --at) {
        const uint8_t *d = tail + at;
        const int n = tailSize - at;
        uint64_t num = 0;
        int block = 0;
        bool variable = false;
        if (!FlacFrameHeader(d, n, num, block, variable))
            continue;
        if (av_crc(crc16, 0, d, size_t(n)) != 0)
            return 0; // the last frame is cut or damaged
        if (!variable && minBlock != maxBlock)
            return 0;
        const int64_t first = variable ? int64_t(num) : int64_t(num) * minBlock;
        return first + block == total ? total : 0;
    }
    return 0;
}

// The granule position an Ogg stream ends with, when the file holds that one stream whole:
// its pages one after another from the first (the only one marked as a start) to the
// only one marked as the end, which ends the file and whose CRC holds; the same serial
// number throughout, sequence numbers without a gap, granules that never go back. A cut,
// chained or multiplexed file gives -1, so its packets are counted instead. The pages'
// headers are read, never their packets; one CRC, the last page's.
int64_t OggWholeStreamGranule(AVIOContext *pb, int64_t size)
{
    uint8_t h[27 + 255];
    uint32_t serial = 0;
    int64_t granule = -1;
    int64_t at = 0;
    for (uint32_t n = 0; at < size; ++n) {
        if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, h, 27) != 27 || std::memcmp(h, "OggS", 4) != 0 ||
            h[4] != 0)
            return -1;
        const int flags = h[5], segs = h[26];
        if (avio_read(pb, h + 27, segs) != segs)
            return -1;
        int64_t body = 0;
        for (int i = 0; i < segs; ++i)
            body += h[27 + i];
        const uint32_t s = AV_RL32(h + 14);
        if (n == 0 ? !(flags & 2) : (s != serial || (flags & 2)))
            return -1;
        serial = s;
        if (AV_RL32(h + 18) != n)
            return -1;
        if (const int64_t g = int64_t(AV_RL64(h + 6)); g != -1) { // -1: no packet ends here
            if (g < granule)
                return -1;
            granule = g;
        }
        const int64_t next = at + 27 + segs + body;
        if (flags & 4) {
            if (next != size || granule < 0)
                return -1;
            std::vector<uint8_t> page(static_cast<size_t>(next - at));
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, page.data(), int(page.size())) != int(page.size()))
                return -1;
            // the table's CRC comes out byte-swapped: the field is little-endian
            const uint32_t crc = AV_RB32(page.data() + 22);
            std::memset(page.data() + 22, 0, 4);
            if (av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, page.data(), page.size()) != crc)
                return -1;
            return granule;
        }
        at = next;
    }
    return -1;
}

// The same for an ADTS AAC frame (rate index and channel configuration); 0
// also for a cut frame or one of more than one block, which the decoder may
// refuse.
uint32_t AdtsFixedFields(const uint8_t *d, int size)
{
    if (size < 7 || d[0] != 0xFF || (d[1] & 0xF6) != 0xF0 || (d[6] & 3) != 0)
        return 0;
    if (((d[3] & 3) << 11 | d[4] << 3 | d[5] >> 5) != size)
        return 0;
    const int rateIndex = (d[2] >> 2) & 15;
    const int chanConfig = ((d[2] & 1) << 2) | (d[3] >> 6);
    return 0x80000000u | uint32_t(rateIndex << 8) | uint32_t(chanConfig);
}

// Samples (at 48 kHz) an Opus packet decodes to, from its table of contents;
// -1 for a packet the decoder refuses.
int OpusPacketSamples(const uint8_t *d, int size)
{
    if (size < 1)
        return -1;
    static const int kSilk[4] = {480, 960, 1920, 2880};
    const int config = d[0] >> 3;
    int frame;
    if (config < 12)
        frame = kSilk[config & 3];
    else if (config < 16)
        frame = (config & 1) ? 960 : 480; // hybrid
    else
        frame = 120 << (config & 3); // CELT
    int frames;
    switch (d[0] & 3) {
    case 0:
        frames = 1;
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        if (size < 2)
            return -1;
        frames = d[1] & 0x3F;
    }
    const int samples = frame * frames;
    return frames > 0 && samples <= 5760 ? samples : -1;
}

} // namespace

namespace {

// The frame count, encoder delay and padding an MP3's first frame (a
// Xing/Info header with the LAME extension) gives; -1 without one. The
// decoder drops that delay and padding, so the decoded length is
// frames x samples per frame less both.
int64_t Mp3HeaderLength(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    unsigned char b[4096];
    size_t n = std::fread(b, 1, 10, f);
    long at = 0;
    if (n == 10 && std::memcmp(b, "ID3", 3) == 0) {
        at = 10 + ((long(b[6] & 0x7f) << 21) | (long(b[7] & 0x7f) << 14) | (long(b[8] & 0x7f) << 7) | long(b[9] & 0x7f));
        if (b[5] & 0x10)
            at += 10; // a footer
    }
    std::fseek(f, at, SEEK_SET);
    n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n < 4 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0)
        return -1;
    const int version = (b[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (b[1] >> 1) & 3;   // 1: layer III
    if (version == 1 || layer != 1)
        return -1;
    const bool mono = ((b[3] >> 6) & 3) == 3;
    const size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t p = 4 + side;
    if (p + 8 > n || (std::memcmp(b + p, "Xing", 4) != 0 && std::memcmp(b + p, "Info", 4) != 0))
        return -1;
    const uint32_t flags = AV_RB32(b + p + 4);
    p += 8;
    if (!(flags & 1))
        return -1; // no frame count
    const int64_t frames = AV_RB32(b + p);
    p += 4;
    if (flags & 2)
        p += 4;
    if (flags & 4)
        p += 100;
    if (flags & 8)
        p += 4;
    // the decoder only trusts delay and padding from these encoders
    if (p + 24 > n || (std::memcmp(b + p, "LAME", 4) != 0 && std::memcmp(b + p, "Lavf", 4) != 0 &&
                       std::memcmp(b + p, "Lavc", 4) != 0))
        return -1;
    const uint32_t v = AV_RB24(b + p + 21);
    const int64_t spf = version == 3 ? 1152 : 576;
    const int64_t len = frames * spf - int64_t(v >> 12) - int64_t(v & 0xfff);
    return len > 0 ? len : -1;
}

} // namespace

void QuietFfmpegLog()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

int Decoder::OpenFile(const std::string &song, bool mono)
{
    QuietFfmpegLog();
    // A MIDI song is read from its rendering with the soundfont in force.
    std::string path = song;
    if (IsMidiFile(song)) {
        int err = 0;
        path = RenderMidi(song, MidiFont(), 44100, &err);
        if (path.empty())
            return err;
    }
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
    if (r >= 0 && RawStreamFormat(m_fmt->iformat->name)) {
        // a raw stream ends where appended tags begin: a tag write must not change the sound
        const int64_t end = TrailingTagsStart(path);
        if (end > 0 && end < int64_t(size)) {
            avformat_close_input(&m_fmt);
            av_dict_set(&opts, "protocol_whitelist", "subfile,file", 0);
            url = "subfile,,start,0,end," + std::to_string(end) + ",,:" + url;
            r = avformat_open_input(&m_fmt, url.c_str(), nullptr, &opts);
            av_dict_free(&opts);
        }
    }
    if (r < 0) {
        m_fmt = nullptr;
        if (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR))
            return BASS_ERROR_FILEOPEN;
        return BASS_ERROR_FILEFORM;
    }
    const int err = Finish(mono);
    if (err == 0 && !lengthExact && m_dec->codec_id == AV_CODEC_ID_MP3 &&
        std::strcmp(m_fmt->iformat->name, "mp3") == 0)
        if (const int64_t len = Mp3HeaderLength(path); len > 0) {
            lengthFrames = len; // still an estimate: a file cut short claims its whole length
            lengthDeclared = true;
        }
    return err;
}

int Decoder::OpenNetwork(const std::string &url, const char *protocols, int timeoutMs, bool mono)
{
    QuietFfmpegLog();
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", protocols, 0);
    const std::string us = std::to_string(int64_t(std::max(timeoutMs, 1)) * 1000);
    av_dict_set(&opts, "timeout", us.c_str(), 0);
    av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
    const int r = avformat_open_input(&m_fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        m_fmt = nullptr;
        if (r == AVERROR(ETIMEDOUT))
            return BASS_ERROR_TIMEOUT;
        if (r == AVERROR_INVALIDDATA)
            return BASS_ERROR_FILEFORM;
        return BASS_ERROR_FILEOPEN;
    }
    const int err = Finish(mono);
    seekable = false;
    lengthFrames = -1; // a live stream has no length
    lengthExact = false;
    return err;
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
    // a WAV's 16-bit samples are probed for another codec packet by packet, each time with
    // every format's probe: a few packets find a compressed stream as well as thirty-two,
    // and the header already says the rest
    if (m_fmt->iformat && std::strcmp(m_fmt->iformat->name, "wav") == 0)
        m_fmt->probesize = std::min<int64_t>(m_fmt->probesize, 16384);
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
    // a Vorbis block overlaps only the one before it: what lies before the pre-roll never
    // reaches the output
    m_skipBeforePreroll = st->codecpar->codec_id == AV_CODEC_ID_VORBIS;
    ctype = CtypeOf(m_fmt, st->codecpar->codec_id);
    if (st->codecpar->codec_id == AV_CODEC_ID_FLAC && std::strcmp(m_fmt->iformat->name, "flac") == 0 &&
        st->codecpar->extradata_size >= 18) {
        const uint8_t *info = st->codecpar->extradata;
        const int minBlock = info[0] << 8 | info[1], maxBlock = info[2] << 8 | info[3];
        if (minBlock == maxBlock && minBlock >= 16) {
            m_flacBlock = minBlock;
            m_flacMaxFrame = int(AV_RB24(info + 7));
        }
    }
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
        // its state converges slowly: after 200 ms some seeks still differ
        // from the straight decode by 3e-6, after 400 ms none was found to
        m_preroll = 0.4;
        break;
    default:
        m_preroll = st->codecpar->codec_id >= AV_CODEC_ID_PCM_S16LE && st->codecpar->codec_id < AV_CODEC_ID_ADPCM_IMA_QT
                        ? 0.0
                        : (st->codecpar->codec_id == AV_CODEC_ID_FLAC ? 0.0 : 0.15);
    }
    // from here the packets of the straight read are counted, for CountLength
    m_count.on = CountableCodec(codec) && st->codecpar->sample_rate > 0 && st->time_base.num > 0 &&
                 st->time_base.den > 0;
    if (st->codecpar->codec_id == AV_CODEC_ID_VORBIS) {
        m_count.vorbis = av_vorbis_parse_init(st->codecpar->extradata, st->codecpar->extradata_size);
        m_count.on = m_count.on && m_count.vorbis;
    }
    if (st->codecpar->codec_id == AV_CODEC_ID_OPUS && st->codecpar->extradata_size > 18 &&
        st->codecpar->extradata[18] != 0)
        m_count.on = false; // several Opus streams in one packet: only the first one's modes are seen
    if (m_dec->delay > 0) {
        // a decoder that drops samples at its start on its own (Opus pre-skip)
        if (st->codecpar->codec_id == AV_CODEC_ID_OPUS)
            m_count.skip = m_dec->delay;
        else
            m_count.on = false;
    }
    // the first frame gives the real output format (and sample 0's pts)
    if (!FillPending())
        return BASS_ERROR_FILEFORM;
    if (rate <= 0 || chans <= 0)
        return BASS_ERROR_FORMAT;
    // kept to check that a rewind (see CountLength) lands where a fresh open starts
    m_firstFrame.assign(m_pend.begin(), m_pend.begin() + ptrdiff_t(m_pendFrames) * chans);
    // length from the container: exact for formats that store it
    int64_t dur = st->duration;
    if (dur != AV_NOPTS_VALUE && dur > 0) {
        int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        double secs = double(dur + start - m_firstPts) * m_tb;
        lengthFrames = std::max<int64_t>(0, llround(secs * rate));
    } else if (m_fmt->duration > 0) {
        lengthFrames = llround(double(m_fmt->duration) / AV_TIME_BASE * rate);
    }
    lengthDeclared = lengthFrames >= 0 && m_fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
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
            if (m_count.on && !CountPacket(m_pkt))
                m_count.on = false;
            if (m_resync && m_skipBeforePreroll && m_pkt->pts != AV_NOPTS_VALUE && m_pkt->duration > 0 &&
                double(m_pkt->pts + m_pkt->duration - m_firstPts) * m_tb * rate <=
                    double(m_seekTarget) - m_preroll * rate) {
                // landed more than the pre-roll early (an Ogg page holds a second or so):
                // a packet that ends before the pre-roll is not decoded at all
                av_packet_unref(m_pkt);
                continue;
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
    m_count.on = false; // decoding has begun: too late for CountLength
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
    if (done == 0 && AtEnd() && (!lengthExact || (m_lengthCounted && m_next != lengthFrames))) {
        // a counted length gives way to the real end should a packet have
        // failed to decode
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
    return SeekContainer(frame);
}

int64_t Decoder::FlacFramePos(int64_t k)
{
    AVIOContext *pb = m_fmt->pb;
    const int64_t size = pb ? avio_size(pb) : -1;
    if (size <= 0)
        return -1;
    uint8_t b[4];
    if (m_flacData < 0) {
        // past "fLaC" and the metadata blocks
        if (avio_seek(pb, 0, SEEK_SET) < 0 || avio_read(pb, b, 4) != 4 || std::memcmp(b, "fLaC", 4) != 0)
            return -1;
        int64_t at = 4;
        for (;;) {
            if (avio_seek(pb, at, SEEK_SET) < 0 || avio_read(pb, b, 4) != 4)
                return -1;
            at += 4 + AV_RB24(b + 1);
            if (b[0] & 0x80)
                break;
            if (at >= size)
                return -1;
        }
        m_flacData = at;
    }
    // a window holds two whole frames
    const int window = m_flacMaxFrame > 0 ? 2 * m_flacMaxFrame + 64 : 1 << 20;
    std::vector<uint8_t> buf(size_t(window) * 2);
    // The first header from p on whose frame the next frame's header follows (the last
    // frame: the end of the stream), in a read of ABytes: its position and number.
    auto headerFrom = [&](int64_t p, int ABytes, int64_t AWant, int64_t &at, int64_t &num) {
        if (avio_seek(pb, p, SEEK_SET) < 0)
            return false;
        const int n = avio_read(pb, buf.data(), ABytes);
        if (n <= 0)
            return false;
        const bool toEnd = p + n >= size;
        uint64_t f = 0, g = 0;
        int block = 0;
        bool variable = false;
        // the next header from i on, or n
        auto next = [&](int i, uint64_t &AFound) {
            for (; i + 6 <= n; ++i) {
                const void *ff = std::memchr(buf.data() + i, 0xFF, size_t(n - 6 - i + 1));
                if (!ff)
                    break;
                i = int(static_cast<const uint8_t *>(ff) - buf.data());
                if (FlacFrameHeader(buf.data() + i, n - i, AFound, block, variable) && !variable)
                    return i;
            }
            return n;
        };
        for (int i = next(0, f); i < n; i = next(i + 1, f)) {
            if (AWant >= 0 && int64_t(f) < AWant)
                continue; // walking on to the one asked for
            const int j = next(i + 6, g);
            if (j < n ? g != f + 1 : !toEnd)
                continue;
            at = p + i;
            num = int64_t(f);
            return true;
        }
        return false;
    };
    int64_t lo = m_flacData, hi = size, at = 0, num = 0;
    while (hi - lo > window) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (!headerFrom(mid, window, -1, at, num) || num > k) {
            hi = mid;
        } else {
            if (num == k)
                return at;
            lo = at;
        }
    }
    // the rest of the way in one read
    if (!headerFrom(lo, int(std::min<int64_t>(size - lo, int64_t(window) * 2)), k, at, num) || num != k)
        return -1;
    return at;
}

bool Decoder::SeekContainer(int64_t frame)
{
    if (!seekable)
        return false;
    m_count.on = false; // the packets no longer come in a straight line from the start
    AVStream *st = m_fmt->streams[m_stream];
    // "the start" lies well before the first packet (priming packets have negative times)
    const int64_t start = (st->start_time != AV_NOPTS_VALUE ? std::min(st->start_time, m_firstPts) : m_firstPts) -
                          int64_t(10.0 / m_tb);
    // seek a little before the target and decode forward; when the container
    // lands late or refuses, go further back, at last from the very start
    // (a raw FLAC stream of fixed blocks first goes straight to the frame that holds it)
    const double extra[] = {-2.0, 0.0, 1.0, 5.0, -1.0};
    for (double more : extra) {
        const bool toFrame = more == -2.0;
        int r = -1;
        if (toFrame) {
            const int64_t at = m_flacBlock > 0 && m_firstPts == 0 ? FlacFramePos(frame / m_flacBlock) : -1;
            if (at >= 0)
                r = av_seek_frame(m_fmt, m_stream, at, AVSEEK_FLAG_BYTE);
        } else {
            int64_t ts = start;
            if (more >= 0) {
                const double secs = double(frame) / rate - m_preroll - more;
                if (secs > 0)
                    ts = m_firstPts + int64_t(std::floor(secs / m_tb));
            }
            r = av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD);
            if (r < 0 && ts == start)
                r = av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            if (r < 0 && ts == start)
                r = avformat_seek_file(m_fmt, -1, INT64_MIN, 0, 0, 0);
        }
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
        if (toFrame)
            continue; // nothing there: the end is for the container's own seek to tell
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

bool Decoder::CountPacket(const AVPacket *p)
{
    const AVStream *st = m_fmt->streams[m_stream];
    const AVCodecParameters *par = st->codecpar;
    if ((p->flags & AV_PKT_FLAG_CORRUPT) || p->size <= 0)
        return false; // an empty packet would end the decode
    const bool first = m_count.firstPos < 0;
    if (first)
        m_count.firstPos = p->pos;
    size_t sideSize = 0;
    if (av_packet_get_side_data(p, AV_PKT_DATA_NEW_EXTRADATA, &sideSize) ||
        av_packet_get_side_data(p, AV_PKT_DATA_PARAM_CHANGE, &sideSize))
        return false; // a new stream format (a chained Ogg stream's next part)
    // what the decoder makes of the packet, from the packet itself: containers
    // may give the last packet's duration already shortened by its padding
    // (Ogg) or not at all (MP4)
    int64_t n = -1;
    uint32_t fixed = 0;
    switch (par->codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        n = MpegPacketSamples(p->data, p->size, fixed);
        break;
    case AV_CODEC_ID_AAC:
        if (std::strcmp(m_fmt->iformat->name, "aac") == 0 && (fixed = AdtsFixedFields(p->data, p->size)) == 0)
            return false;
        n = par->frame_size > 0 ? par->frame_size : -1;
        break;
    case AV_CODEC_ID_VORBIS: {
        int flags = 0;
        n = av_vorbis_parse_frame_flags(m_count.vorbis, p->data, p->size, &flags);
        if (flags)
            return false; // a header inside the stream
        if (n >= 0 && !m_count.vorbisStarted) {
            m_count.vorbisStarted = true;
            n = 0; // the first block only primes the overlap
        }
        break;
    }
    case AV_CODEC_ID_OPUS:
        // SILK and hybrid frames go through a resampler that delays part of
        // their output to a later packet or to the end
        if ((p->data[0] >> 3) < 16)
            return false;
        n = OpusPacketSamples(p->data, p->size);
        break;
    case AV_CODEC_ID_FLAC: {
        // the parser's duration is the frame's block size
        if ((fixed = FlacFixedFields(p->data, p->size)) == 0 || p->duration <= 0 || p->duration > INT32_MAX)
            return false;
        const int64_t num = p->duration * st->time_base.num * int64_t(par->sample_rate);
        if (num % st->time_base.den != 0)
            return false;
        n = num / st->time_base.den;
        break;
    }
    default: {
        // PCM: whole sample frames of the packet's bytes
        const int64_t block = int64_t(av_get_bits_per_sample(par->codec_id) / 8) * par->ch_layout.nb_channels;
        if (block <= 0 || p->size % block != 0)
            return false;
        n = p->size / block;
    }
    }
    if (n < 0)
        return false;
    if (fixed) {
        // a change of rate or channels ends the decode there
        if (m_count.fixedFields == 0)
            m_count.fixedFields = fixed;
        else if (m_count.fixedFields != fixed)
            return false;
    }
    // what the decoder drops: the skip and padding the container reports
    // (encoder delay and padding, pre-skip, edit lists) and packets marked to
    // be decoded but not shown
    int64_t discard = 0;
    if (const uint8_t *sd = av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &sideSize); sd && sideSize >= 10) {
        m_count.skip = std::max<int64_t>(0, int32_t(AV_RL32(sd)));
        discard = AV_RL32(sd + 4);
        if (first)
            m_count.startSkip = m_count.skip;
    }
    if (p->flags & AV_PKT_FLAG_DISCARD) {
        m_count.skip = std::max<int64_t>(0, m_count.skip - n);
        return true;
    }
    if (m_count.skip > 0) {
        if (n <= m_count.skip) {
            m_count.skip -= n;
            return true;
        }
        n -= m_count.skip;
        m_count.skip = 0;
    }
    if (discard > 0 && discard <= n)
        n -= discard;
    m_count.frames += n;
    return true;
}

bool Decoder::Rewind()
{
    // back to sample 0 with a fresh codec: a flush keeps state (AAC's noise
    // generator) that a straight decode starts without; the decoders whose flush
    // clears all they carry from frame to frame are only flushed (a Vorbis decoder's
    // set-up costs as much as a second of decoding)
    AVStream *st = m_fmt->streams[m_stream];
    switch (m_dec->codec_id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_VORBIS:
        return RewindTo0();
    default:
        break;
    }
    AVCodecContext *fresh = avcodec_alloc_context3(m_dec->codec);
    if (!fresh || avcodec_parameters_to_context(fresh, st->codecpar) < 0) {
        avcodec_free_context(&fresh);
        return false;
    }
    fresh->pkt_timebase = st->time_base;
    if (avcodec_open2(fresh, m_dec->codec, nullptr) < 0) {
        avcodec_free_context(&fresh);
        return false;
    }
    avcodec_free_context(&m_dec);
    m_dec = fresh;
    return RewindTo0();
}

bool Decoder::RewindTo0()
{
    if (!SeekContainer(0) || m_next != 0 || m_resync)
        return false;
    // the first frame again, sample for sample (an index may send a seek to the
    // start of a file's second part elsewhere)
    const size_t have = size_t(m_pendFrames - m_pendOff) * chans;
    const size_t n = std::min(have, m_firstFrame.size());
    return have > 0 &&
           std::memcmp(m_pend.data() + size_t(m_pendOff) * chans, m_firstFrame.data(), n * sizeof(float)) == 0;
}

Decoder::CountResult Decoder::CountMp3Frames()
{
    AVStream *st = m_fmt->streams[m_stream];
    const AVCodecParameters *par = st->codecpar;
    AVIOContext *pb = m_fmt->pb;
    if (par->codec_id != AV_CODEC_ID_MP3 || std::strcmp(m_fmt->iformat->name, "mp3") != 0 || !pb ||
        m_count.firstPos < 0 || m_count.fixedFields == 0 || rate != par->sample_rate || st->time_base.num <= 0)
        return CountResult::NotCounted;
    // the index entries the first packets made give the time stamps' origin
    if (avformat_index_get_entries_count(st) < 1)
        return CountResult::NotCounted;
    const AVIndexEntry *e0 = avformat_index_get_entry(st, 0);
    if (!e0 || e0->pos != m_count.firstPos)
        return CountResult::NotCounted;
    const int64_t ts0 = e0->timestamp;
    const int64_t size = avio_size(pb), pos = avio_tell(pb);
    if (size <= m_count.firstPos || pos < 0)
        return CountResult::NotCounted;

    // the frames from the first packet to the end of the data, each one whole and one the
    // decoder takes, with the same fixed fields: as the demuxer's packets would come
    std::vector<int64_t> at;
    int spf = 0;
    bool clean = true;
    {
        std::vector<uint8_t> buf;
        int64_t bufAt = m_count.firstPos; // file position of buf[0]
        auto have = [&](int64_t p, int n) {
            if (p >= bufAt && p + n <= bufAt + int64_t(buf.size()))
                return true;
            const int64_t want = std::min<int64_t>(size - p, std::max<int64_t>(n, 1 << 20));
            if (want < n || avio_seek(pb, p, SEEK_SET) < 0)
                return false;
            buf.resize(size_t(want));
            if (avio_read(pb, buf.data(), int(want)) != int(want))
                return false;
            bufAt = p;
            return true;
        };
        int64_t p = m_count.firstPos;
        while (p < size) {
            if (!have(p, 4)) {
                clean = false;
                break;
            }
            int samples = 0;
            const int n = MpegFrameBytes(AV_RB32(buf.data() + (p - bufAt)), samples);
            uint32_t fixed = 0;
            if (n <= 0 || p + n > size || !have(p, n) ||
                MpegPacketSamples(buf.data() + (p - bufAt), n, fixed) != samples || fixed != m_count.fixedFields ||
                (spf && samples != spf)) {
                clean = false;
                break;
            }
            spf = samples;
            at.push_back(p);
            p += n;
        }
    }
    // each frame's time stamp a whole number of ticks on from the last
    const int64_t den = int64_t(rate) * st->time_base.num;
    const int64_t tick = den > 0 && (int64_t(spf) * st->time_base.den) % den == 0 ? int64_t(spf) * st->time_base.den / den : 0;
    constexpr size_t kTail = 8; // frames read at the end for what the demuxer drops there
    if (!clean || tick <= 0 || at.size() < 2 * kTail) {
        if (avio_seek(pb, pos, SEEK_SET) < 0)
            return CountResult::Lost;
        return CountResult::NotCounted;
    }
    // the entries the first packets made must be the ones these frames give
    for (int i = 1, n = avformat_index_get_entries_count(st); i < n; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        const auto k = std::lower_bound(at.begin(), at.end(), e->pos);
        if (k == at.end() || *k != e->pos || e->timestamp != ts0 + int64_t(k - at.begin()) * tick) {
            if (avio_seek(pb, pos, SEEK_SET) < 0)
                return CountResult::Lost;
            return CountResult::NotCounted;
        }
    }
    const size_t perEntry = 1 + at.size() * sizeof(AVIndexEntry) / std::max<size_t>(m_fmt->max_index_size, 1);
    for (size_t k = 0; k < at.size(); k += perEntry)
        av_add_index_entry(st, at[k], ts0 + int64_t(k) * tick, 0, 0, AVINDEX_KEYFRAME);
    // the last frames through the demuxer: what it says to drop at the end (encoder
    // padding), and that its packets are these frames
    const size_t from = at.size() - kTail;
    bool ok = av_seek_frame(m_fmt, m_stream, ts0 + int64_t(from) * tick, AVSEEK_FLAG_BACKWARD) >= 0;
    int64_t discard = 0;
    size_t next = 0; // the frame the next packet must be
    bool started = false;
    while (ok) {
        if (av_read_frame(m_fmt, m_pkt) < 0)
            break;
        if (m_pkt->stream_index == m_stream) {
            if (!started) {
                const auto k = std::lower_bound(at.begin(), at.end(), m_pkt->pos);
                ok = k != at.end() && *k == m_pkt->pos && size_t(k - at.begin()) <= from;
                next = size_t(k - at.begin());
                started = true;
            }
            size_t sideSize = 0;
            const uint8_t *sd = av_packet_get_side_data(m_pkt, AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
            if (ok && (next >= at.size() || m_pkt->pos != at[next] || (m_pkt->flags & AV_PKT_FLAG_DISCARD) ||
                       (sd && sideSize >= 10 && AV_RL32(sd) != 0)))
                ok = false;
            if (ok && sd && sideSize >= 10) {
                const int64_t d = AV_RL32(sd + 4);
                if (d > spf)
                    ok = false;
                discard += d;
            }
            ++next;
        }
        av_packet_unref(m_pkt);
    }
    ok = ok && started && next == at.size();
    const int64_t total = int64_t(at.size()) * spf - m_count.startSkip - discard;
    if (!Rewind())
        return CountResult::Lost;
    if (!ok || total <= 0)
        return CountResult::NotCounted; // the entries stay: they are where the frames are
    SetExactLength(total);
    m_lengthCounted = true;
    return CountResult::Counted;
}

Decoder::CountResult Decoder::CountLength()
{
    if (lengthExact)
        return CountResult::Counted;
    if (!m_count.on || !seekable)
        return CountResult::NotCounted;
    if (const AVCodecParameters *par = m_fmt->streams[m_stream]->codecpar;
        par->codec_id == AV_CODEC_ID_FLAC && std::strcmp(m_fmt->iformat->name, "flac") == 0 && m_fmt->pb) {
        // a raw FLAC stream says its length: checked against its last frame, nothing counted
        const int64_t size = avio_size(m_fmt->pb), pos = avio_tell(m_fmt->pb);
        const int maxFrame = par->extradata_size >= 10 ? int(AV_RB24(par->extradata + 7)) : 0;
        const int64_t want = std::min<int64_t>(size, maxFrame > 0 ? maxFrame + 64 : 1 << 20);
        std::vector<uint8_t> tail(size_t(std::max<int64_t>(want, 0)));
        int64_t total = 0;
        if (size > 0 && pos >= 0 && avio_seek(m_fmt->pb, size - want, SEEK_SET) >= 0) {
            if (avio_read(m_fmt->pb, tail.data(), int(want)) == int(want))
                total = FlacStreamInfoLength(par->extradata, par->extradata_size, tail.data(), int(want));
            if (avio_seek(m_fmt->pb, pos, SEEK_SET) < 0)
                return CountResult::Lost;
        }
        if (total > 0 && rate == par->sample_rate) {
            SetExactLength(total);
            m_lengthCounted = true;
            return CountResult::Counted;
        }
    }
    if (const AVStream *st = m_fmt->streams[m_stream]; st->codecpar->codec_id == AV_CODEC_ID_VORBIS &&
                                                        std::strcmp(m_fmt->iformat->name, "ogg") == 0 && m_fmt->pb &&
                                                        lengthFrames > 0 && m_firstPts == 0 &&
                                                        (st->start_time == AV_NOPTS_VALUE || st->start_time == 0)) {
        // Ogg Vorbis from its first sample: the last page's granule says the length, which
        // the container's own length must be; the pages are checked, nothing counted
        const int64_t size = avio_size(m_fmt->pb), pos = avio_tell(m_fmt->pb);
        if (size > 0 && pos >= 0) {
            const int64_t granule = OggWholeStreamGranule(m_fmt->pb, size);
            if (avio_seek(m_fmt->pb, pos, SEEK_SET) < 0)
                return CountResult::Lost;
            if (granule == lengthFrames && rate == st->codecpar->sample_rate) {
                SetExactLength(granule);
                m_lengthCounted = true;
                return CountResult::Counted;
            }
        }
    }
    if (const AVStream *st = m_fmt->streams[m_stream]; std::strcmp(m_fmt->iformat->name, "wav") == 0 && m_fmt->pb &&
                                                        m_count.firstPos >= 0 && m_count.skip == 0) {
        // PCM in WAV: the data chunk's size says the length; it holds when the file has
        // every byte of it from the first packet on (a cut file is counted as before)
        const AVCodecParameters *par = st->codecpar;
        const int bits = av_get_exact_bits_per_sample(par->codec_id);
        const int64_t block = int64_t(bits / 8) * par->ch_layout.nb_channels;
        const int64_t size = avio_size(m_fmt->pb);
        if (bits > 0 && bits % 8 == 0 && block > 0 && st->duration > 0 && st->time_base.num == 1 &&
            st->time_base.den == par->sample_rate &&
            rate == par->sample_rate && size > 0 && size - m_count.firstPos >= st->duration * block &&
            m_count.frames <= st->duration) {
            SetExactLength(st->duration);
            m_lengthCounted = true;
            return CountResult::Counted;
        }
    }
    if (const CountResult r = CountMp3Frames(); r != CountResult::NotCounted)
        return r;
    // the packets the decoder has not been given yet, read and counted only;
    // no look-ahead for missing times meanwhile (the count needs none, and
    // the packets come out of the queue as they are)
    const int flags = m_fmt->flags;
    m_fmt->flags &= ~AVFMT_FLAG_GENPTS;
    while (m_count.on && !m_flushSent) {
        if (av_read_frame(m_fmt, m_pkt) < 0)
            break; // the end, as the decoder would see it
        if (m_pkt->stream_index == m_stream && !CountPacket(m_pkt))
            m_count.on = false;
        av_packet_unref(m_pkt);
    }
    m_fmt->flags = flags;
    // the decoder, having decoded the first frame, must agree with the stream's
    // parameters the count used (AAC with SBR doubles both)
    const AVCodecParameters *par = m_fmt->streams[m_stream]->codecpar;
    const bool counted = m_count.on && rate == par->sample_rate &&
                         (par->codec_id != AV_CODEC_ID_AAC || m_dec->frame_size == par->frame_size);
    const int64_t frames = m_count.frames;
    if (!Rewind())
        return CountResult::Lost;
    if (!counted)
        return CountResult::NotCounted;
    SetExactLength(frames);
    m_lengthCounted = true;
    return CountResult::Counted;
}

} // namespace vc::al
