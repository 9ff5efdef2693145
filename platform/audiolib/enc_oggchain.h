#pragma once

// The title of an Ogg cast travels in the stream's own comments. The encoder's pages
// pass through with their headers' comment rewritten; at each new title the current
// logical stream ends at the next packet boundary and a new one begins (a chained
// stream) with the same codec set-up and a comment carrying the title. Vorbis, Opus
// and FLAC streams are known; any other goes through untouched.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vc::al::enc {

bool ValidUtf8(const std::string &s);
// A caller's title bytes as UTF-8: as they are when valid UTF-8, else read as Windows-1252.
std::string TitleUtf8(const std::string &s);

class OggChain
{
public:
    // The encoder's bytes in; what goes to the server out (appended).
    void Push(const char *data, size_t len, std::string *out);
    // The title (UTF-8 or Windows-1252) for the stream from the next packet boundary on.
    void SetTitle(const std::string &title);

private:
    enum class Codec { Unknown, Vorbis, Opus, Flac, Other };
    struct Page
    {
        uint8_t flags = 0;
        int64_t granule = 0;
        std::vector<uint8_t> lacing;
        std::string body;
    };

    void OnPage(const Page &p, std::string *out);
    void StartChain(std::string *out);
    void WriteHeld(std::string *out);
    void WritePage(uint8_t flags, int64_t granule, const std::vector<uint8_t> &lacing, const std::string &body,
                   std::string *out);
    std::string Comment() const;

    std::mutex lock_; // the wanted title
    std::string wanted_;
    bool changed_ = false;

    std::string in_;
    Codec codec_ = Codec::Unknown;
    size_t headerCount_ = 0; // packets before the audio (0 for FLAC: until a frame)
    std::vector<std::string> headers_;
    std::string partial_; // a header packet continued on the next page
    bool started_ = false;
    std::string title_;   // the current chain's
    uint32_t serial_ = 0; // 0: the first headers are still to go
    uint32_t seq_ = 0;
    int64_t base_ = 0;    // the encoder's granule where the current chain began
    int64_t last_ = 0;    // the encoder's last granule
    int64_t preskip_ = 0; // Opus
    bool chained_ = false; // past the encoder's own first stream
    std::optional<Page> held_; // written, with the stream's end or not, once the next page comes
};

} // namespace vc::al::enc
