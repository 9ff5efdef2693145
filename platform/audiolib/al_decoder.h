#pragma once
// FFmpeg decoding of one audio stream into interleaved 32-bit float at the
// file's own rate, with exact positions: sample 0 is the first sample a
// straight decode from the start delivers, and seeks land on the asked sample
// (seek before it, decode forward, drop the excess).
// Not thread-safe: one thread uses a decoder at a time.
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
struct AVVorbisParseContext;

namespace vc::al {

// Errors come back as codes, not as FFmpeg's own lines on standard error.
void QuietFfmpegLog();

class Decoder
{
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Opens a local file (UTF-8 path). Returns a BASS error code (0 = opened).
    int OpenFile(const std::string &path, bool mono);
    // Opens data read through pb (not owned); seekable when pb can seek.
    int OpenIO(AVIOContext *pb, bool mono);
    // Opens a network address through FFmpeg's own protocols, only those named in
    // protocols (a comma list), giving up on a connection or read that stalls for timeoutMs.
    int OpenNetwork(const std::string &url, const char *protocols, int timeoutMs, bool mono);

    int rate = 0;
    int chans = 0;     // output channels (1 with mono)
    int origBits = 0;  // bits per sample of the source, 0 when unknown
    unsigned ctype = 0; // BASS_CTYPE_* of the format
    int64_t lengthFrames = -1; // exact when lengthExact, else the container's estimate
    bool lengthExact = false;
    // The file states its length (a header, the container, an encoder header), rather than
    // the demuxer guessing it from the bit rate.
    bool lengthDeclared = false;
    bool seekable = true;

    // Decodes up to maxFrames frames into out. Returns frames; 0 at the end.
    int Decode(float *out, int maxFrames);
    // Next frame index Decode will deliver.
    int64_t Position() const { return m_next; }
    // Moves to frame exactly. false when the source cannot seek.
    bool Seek(int64_t frame);
    // Decodes the whole stream once for the exact length (and stays at its end).
    bool Prescan();
    // The exact length without decoding, from the packets of a straight read:
    // their durations less what the decoder drops at the start and the end.
    // Reads the rest of the packets, then goes back to frame 0. Returns
    // Counted (length set, exact), NotCounted (a packet whose output is not
    // certain, or a seek came first: the length is left alone) or Lost (the
    // way back to frame 0 failed: the decoder is of no further use).
    enum class CountResult { Counted, NotCounted, Lost };
    CountResult CountLength();
    // Whether the exact length came from counting packets (tests).
    bool LengthCounted() const { return m_lengthCounted; }
    void SetExactLength(int64_t frames)
    {
        lengthFrames = frames;
        lengthExact = true;
    }
    // Back to frame 0 exactly as a fresh open of the file would decode it; false when that
    // cannot be made sure (the decoder is then of no further use).
    bool Restart() { return Rewind(); }
    bool AtEnd() const { return m_eof && m_pendFrames == 0; }
    // Vorbis-comment style tags ("name=value" lines) of the stream, and whether
    // they changed since the last call (a chained Ogg stream's next song).
    std::vector<std::string> Comments() const;
    bool TakeTagsChanged();
    int64_t ScratchBytes() const { return int64_t(m_pend.capacity() * sizeof(float)); }

private:
    int Finish(bool mono);
    bool FillPending(); // decodes the next frame into m_pend; false at the end
    bool ConvertFrame(AVFrame *f);
    void Close();
    bool SeekContainer(int64_t frame);
    bool Rewind(); // to frame 0 as a freshly opened decoder would decode it
    bool RewindTo0(); // the seek (which flushes the codec) and the check of Rewind
    // Adds one packet of the straight read to m_count; false when what the
    // decoder makes of it cannot be told without decoding it.
    bool CountPacket(const AVPacket *p);

    AVFormatContext *m_fmt = nullptr;
    AVCodecContext *m_dec = nullptr;
    SwrContext *m_swr = nullptr;
    AVPacket *m_pkt = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    bool m_mono = false;
    bool m_customIO = false;
    // swr set up for this input layout/format
    int m_swrInFmt = -1;
    int m_swrInChans = 0;
    uint64_t m_swrInMask = 0;

    std::vector<float> m_pend; // decoded frames not handed out yet
    int m_pendFrames = 0;
    int m_pendOff = 0;

    int64_t m_next = 0;       // index of the next frame handed out
    int64_t m_firstPts = 0;   // pts of the first frame of a straight decode
    bool m_haveFirstPts = false;
    bool m_resync = false;    // after a seek: place the next frame by its pts
    int64_t m_seekTarget = 0;
    bool m_landedLate = false;
    bool m_tagsChanged = false;
    bool m_eof = false;       // decoder drained
    bool m_flushSent = false;
    double m_tb = 0;          // stream time base in seconds
    double m_preroll = 0;     // seconds decoded before a seek target
    bool m_skipBeforePreroll = false; // after a seek, packets ending before it are not decoded

    // The packets of the straight read from the start, counted as the decoder
    // will deliver them (see CountLength).
    struct PacketCount
    {
        bool on = false;       // every packet so far has been counted
        int64_t frames = 0;    // frames the counted packets give
        int64_t skip = 0;      // start samples the decoder still drops
        uint32_t fixedFields = 0; // rate and channel fields of the first frame header
        AVVorbisParseContext *vorbis = nullptr; // block sizes of Vorbis packets
        bool vorbisStarted = false;
        int64_t firstPos = -1; // where the first counted packet lies in the file
        int64_t startSkip = 0; // the start samples the first packet says to drop
    } m_count;
    // A raw MP3 stream whose frames follow one another whole from the first to the end of
    // the data: counted from their headers, and the demuxer's seek index made from them
    // (it would otherwise read every packet on a seek). Counted or NotCounted (nothing
    // changed; the packets are counted then), or Lost.
    CountResult CountMp3Frames();
    bool m_lengthCounted = false;
    std::vector<float> m_firstFrame; // the first frame a straight decode gives
    // A raw FLAC stream of fixed blocks is sought through its frame headers (each frame
    // says its number), not by the demuxer's bisection, which parses frames at every step.
    int m_flacBlock = 0;     // its block size; 0: not such a stream
    int m_flacMaxFrame = 0;  // the largest frame, 0 when unknown
    int64_t m_flacData = -1; // where its first frame lies, once known
    // Where the header of frame k starts; -1 when that cannot be told.
    int64_t FlacFramePos(int64_t k);
};

} // namespace vc::al
