// FLAC and Ogg FLAC through libFLAC, to a file or to the encoder's outputs.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/enc_encoder.h"

#include <FLAC/stream_encoder.h>

#include <cstdlib>
#include <random>
#include <sstream>

namespace vc::al::enc {

namespace {

// Until FlacOpen succeeds a local pointer owns this, so each failed return there deletes the
// encoder through the destructor; afterwards e.flac keeps it. samples is scratch space for one
// batch of interleaved input.
struct FlacState
{
    FLAC__StreamEncoder *enc = nullptr;
    std::vector<FLAC__int32> samples;
    ~FlacState()
    {
        if (enc)
            FLAC__stream_encoder_delete(enc);
    }
};

// client is the Encoder given at init, so it must still be alive when FLAC__stream_encoder_finish
// delivers the last bytes here.
FLAC__StreamEncoderWriteStatus WriteCb(const FLAC__StreamEncoder *, const FLAC__byte buffer[], size_t bytes,
                                       uint32_t, uint32_t, void *client)
{
    static_cast<Encoder *>(client)->Deliver(reinterpret_cast<const char *>(buffer), bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// flac's option words that mean something for a live or file encode.
bool ApplyOptions(FLAC__StreamEncoder *enc, const std::string &options, bool *ogg)
{
    std::istringstream in(options);
    std::string w;
    // Level 5 stands unless a later word replaces it. Words apply in order, so "-3 --best" ends at
    // level 8.
    FLAC__stream_encoder_set_compression_level(enc, 5);
    while (in >> w) {
        if (w == "--ogg") {
            *ogg = true;
        } else if (w.size() == 2 && w[0] == '-' && w[1] >= '0' && w[1] <= '8') {
            FLAC__stream_encoder_set_compression_level(enc, unsigned(w[1] - '0'));
        } else if (w == "--limit-min-bitrate") {
            FLAC__stream_encoder_set_limit_min_bitrate(enc, true);
        } else if (w.rfind("--blocksize=", 0) == 0) {
            // The prefix is 12 characters long, so "--blocksize=4096" gives 4096.
            FLAC__stream_encoder_set_blocksize(enc, unsigned(std::atoi(w.c_str() + 12)));
        } else if (w == "--no-padding" || w == "--no-seektable" || w == "--fast" || w == "--best"
                   || w == "-V" || w == "--verify") {
            // No padding and no seek table are what we write anyway.
            if (w == "--fast")
                FLAC__stream_encoder_set_compression_level(enc, 0);
            if (w == "--best")
                FLAC__stream_encoder_set_compression_level(enc, 8);
            if (w == "-V" || w == "--verify")
                FLAC__stream_encoder_set_verify(enc, true);
        } else {
            // One unknown word fails the whole open instead of being skipped.
            return false;
        }
    }
    return true;
}

} // namespace

bool FlacOpen(Encoder &e)
{
    auto st = std::make_shared<FlacState>();
    st->enc = FLAC__stream_encoder_new();
    if (!st->enc)
        return (e.startError = BASS_ERROR_MEM), false;
    bool ogg = false;
    if (!ApplyOptions(st->enc, e.flacOptions, &ogg))
        return (e.startError = BASS_ERROR_ILLPARAM), false;
    FLAC__stream_encoder_set_channels(st->enc, unsigned(e.chans));
    FLAC__stream_encoder_set_bits_per_sample(st->enc, unsigned(e.bits));
    FLAC__stream_encoder_set_sample_rate(st->enc, unsigned(e.freq));
    // Ogg tells logical streams apart by serial number; the mask keeps the random one non-negative
    // in 31 bits.
    if (ogg)
        FLAC__stream_encoder_set_ogg_serial_number(st->enc, long(std::random_device{}() & 0x7FFFFFFF));
    FLAC__StreamEncoderInitStatus status;
    if (!e.fileName.empty()) {
        status = ogg ? FLAC__stream_encoder_init_ogg_file(st->enc, e.fileName.c_str(), nullptr, nullptr)
                     : FLAC__stream_encoder_init_file(st->enc, e.fileName.c_str(), nullptr, nullptr);
    } else {
        // Without a seek callback libFLAC cannot go back to fill in the totals in its first header
        // once the audio is known.
        status = ogg ? FLAC__stream_encoder_init_ogg_stream(st->enc, nullptr, WriteCb, nullptr, nullptr, nullptr, &e)
                     : FLAC__stream_encoder_init_stream(st->enc, WriteCb, nullptr, nullptr, nullptr, &e);
    }
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        e.startError = status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR ? BASS_ERROR_CREATE : BASS_ERROR_FORMAT;
        // A file that cannot be created.
        if (FLAC__stream_encoder_get_state(st->enc) == FLAC__STREAM_ENCODER_IO_ERROR)
            e.startError = BASS_ERROR_CREATE;
        return false;
    }
    // Room for 8192 frames, which is 16384 samples in stereo.
    st->samples.resize(size_t(e.chans) * 8192);
    e.flac = st;
    return true;
}

// Takes interleaved little-endian samples, two bytes each for 16 bits and three otherwise, in
// batches of at most 8192 frames. Calls should bring whole frames, as a remainder is not kept for
// the next one.
bool FlacWrite(Encoder &e, const unsigned char *data, size_t len)
{
    auto *st = static_cast<FlacState *>(e.flac.get());
    if (!st)
        return false;
    const size_t bps = size_t(e.bits / 8);
    size_t samples = len / bps;
    while (samples > 0) {
        // Rounded down to whole frames. With fewer samples left than channels n is 0, and the test
        // at the end of the loop stops it.
        const size_t n = std::min(samples, st->samples.size()) / size_t(e.chans) * size_t(e.chans);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char *p = data + i * bps;
            // The top byte carries the sign: 00 80 gives -32768 in 16 bits, FF FF FF gives -1 in
            // 24.
            int32_t v = bps == 2 ? int16_t(p[0] | (p[1] << 8)) : ((int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(int8_t(p[2])) << 16)));
            st->samples[i] = v;
        }
        if (!FLAC__stream_encoder_process_interleaved(st->enc, st->samples.data(), unsigned(n / size_t(e.chans))))
            return false;
        data += n * bps;
        samples -= n;
        if (n == 0)
            break;
    }
    return true;
}

// Finishing flushes the last, partly filled block, to the file or through WriteCb. The encoder
// object stays until FlacState is destroyed.
void FlacClose(Encoder &e)
{
    auto *st = static_cast<FlacState *>(e.flac.get());
    if (st && st->enc)
        FLAC__stream_encoder_finish(st->enc);
}

} // namespace vc::al::enc
