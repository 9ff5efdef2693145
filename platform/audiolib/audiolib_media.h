#pragma once
// The playing time of a media file, for callers that want a length and no
// stream (the suite's media durations).
#include <cstdint>
#include <string>

namespace vc::audiolib {

// The exact length in milliseconds of a local file (UTF-8 path): of its sound,
// counted from its packets where that is exact and otherwise decoded whole;
// for a video without sound, of its picture stream's packets. Never a
// header's claim. Returns 0 with ms set, or a BASS_ERROR_* code (FILEOPEN,
// FILEFORM, CODEC, or UNKNOWN when no length can be found).
int MediaLengthMs(const std::string &path, int64_t &ms);

// The length in seconds the file itself states, exact or not: a WAV file's data chunk, else
// the container's or an MP3 encoder header's length as a decoding stream (no prescan) gives
// it. False for a length guessed from the bit rate (an MP3 without an encoder header), a
// WAV written as a stream (no size) and a file that does not open. A file that decodes short
// of its stated length was cut or is damaged.
bool MediaDeclaredLength(const std::string &path, double &seconds);

} // namespace vc::audiolib
