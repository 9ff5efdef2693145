#pragma once
// Tags other programs append after a stream's audio (APEv2, Lyrics3v2, ID3v1). A raw
// stream's demuxer takes them for audio: an appended tag would change what a file decodes
// to (a lost last frame, a different length, a lost encoder delay), so the decoder reads
// only up to where they begin. The tag library checks with the same test that a tag write
// left the audio before them alone, so the test lives in this header.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace vc::al {

namespace trailtags {

constexpr int64_t kApeFooter = 32;
constexpr int64_t kID3v1 = 128;
constexpr uint32_t kApeHasHeader = 0x80000000u;
constexpr uint32_t kApeIsHeader = 0x20000000u;

struct FileCloser
{
    void operator()(std::FILE *f) const { std::fclose(f); }
};

inline bool ReadAt(std::FILE *f, int64_t pos, void *buf, size_t len)
{
    return pos >= 0 && fseeko(f, off_t(pos), SEEK_SET) == 0 && std::fread(buf, 1, len, f) == len;
}

inline uint32_t U32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The start of an APEv2 tag whose footer ends at end; -1 when there is none.
inline int64_t ApeStart(std::FILE *f, int64_t end)
{
    unsigned char b[kApeFooter];
    if (!ReadAt(f, end - kApeFooter, b, sizeof b) || std::memcmp(b, "APETAGEX", 8) != 0)
        return -1;
    const uint32_t version = U32(b + 8), size = U32(b + 12), flags = U32(b + 20);
    if ((version != 1000 && version != 2000) || (flags & kApeIsHeader) || size < kApeFooter ||
        int64_t(size) > end)
        return -1;
    int64_t start = end - int64_t(size);
    unsigned char h[kApeFooter];
    if ((flags & kApeHasHeader) && ReadAt(f, start - kApeFooter, h, sizeof h) &&
        std::memcmp(h, "APETAGEX", 8) == 0 && (U32(h + 20) & kApeIsHeader))
        start -= kApeFooter;
    return start;
}

// The start of a Lyrics3v2 block ending at end; -1 when there is none.
inline int64_t Lyrics3Start(std::FILE *f, int64_t end)
{
    char b[16] = {};
    if (!ReadAt(f, end - 15, b, 15) || std::memcmp(b + 6, "LYRICS200", 9) != 0)
        return -1;
    int64_t len = 0;
    for (int i = 0; i < 6; ++i) {
        if (b[i] < '0' || b[i] > '9')
            return -1;
        len = len * 10 + (b[i] - '0');
    }
    const int64_t start = end - 15 - len;
    char begin[11];
    if (len < 11 || !ReadAt(f, start, begin, sizeof begin) || std::memcmp(begin, "LYRICSBEGIN", 11) != 0)
        return -1;
    return start;
}

} // namespace trailtags

// Where the trailing tags of the file begin: its size when it has none; -1 when it cannot
// be read.
inline int64_t TrailingTagsStart(const std::string &path)
{
    using namespace trailtags;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f || fseeko(f.get(), 0, SEEK_END) != 0)
        return -1;
    int64_t end = ftello(f.get());
    if (end < 0)
        return -1;
    // From the end inwards, one block at a time. An APE footer is looked for first: a
    // short APE tag holds "TAG" of its own 128 bytes before its end.
    for (;;) {
        int64_t start = ApeStart(f.get(), end);
        if (start < 0)
            start = Lyrics3Start(f.get(), end);
        char tag[3];
        if (start < 0 && end >= kID3v1 && ReadAt(f.get(), end - kID3v1, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
            start = end - kID3v1;
        if (start < 0)
            return end;
        end = start;
    }
}

// Whether the demuxer of that name reads a raw stream to the file's end, tags and all.
bool RawStreamFormat(const char *name);

} // namespace vc::al
