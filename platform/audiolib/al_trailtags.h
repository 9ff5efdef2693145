#pragma once
// Tags other programs append after a stream's audio (APEv2, Lyrics3v2, ID3v1). A raw
// stream's demuxer takes them for audio: an appended tag would change what a file decodes
// to (a lost last frame, a different length, a lost encoder delay), so the decoder reads
// only up to where they begin.
#include <cstdint>
#include <string>

namespace vc::al {

// Where the trailing tags of the file begin: its size when it has none; -1 when it cannot
// be read.
int64_t TrailingTagsStart(const std::string &path);
// Whether the demuxer of that name reads a raw stream to the file's end, tags and all.
bool RawStreamFormat(const char *name);

} // namespace vc::al
