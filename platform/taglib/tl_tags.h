#pragma once
// The suite's tag library, built on TagLib: ID3v1/ID3v2 (MP3, WAV, TTA), Vorbis comments
// (Ogg Vorbis, Opus, FLAC), MP4, ASF, APE (APE, Musepack, WavPack); pictures; audio
// properties. These are the bodies of the five C entry points of the shared module
// "libvellacast_taglib.so" (see taggerdata.h for the contract); the module only forwards.
// Not thread-safe: callers make their calls one at a time (the loader holds a lock).
#include "platform/taglib/taggerdata.h"

#include <QString>

namespace vc::taglib {

int32_t ReadTag(const char16_t *fn, TTaggerData *data);
// Changes only the fields that differ from the file's, frame by frame (item, atom,
// attribute), so everything else in the tags stays. TL_E_INCOMPLETE: the file's tags cannot
// be read in full and nothing was written. TL_E_VERIFY: the written copy did not read back
// with the new values or its audio changed, and the file was kept as it was.
int32_t WriteTag(const char16_t *fn, TTaggerData *data);
// Replaces the front cover (other picture kinds stay); an empty picture removes it.
int32_t WriteArtwork(const char16_t *fn, BSTR picture_data);
int32_t ReadAudioProperties(const char16_t *fn, int32_t *length, int32_t *bitrate,
                            int32_t *samplerate, int32_t *channels);
void SetTagCodePage(uint32_t new_cp);

// Writes go through a copy named ".vctag-XXXXXX.<suffix>" beside the file, locked (flock)
// while its writer lives. Removes the copies in AFolder that a writer killed half-way left
// behind: our own, unlocked, of exactly that name and unchanged for AGraceSeconds (a copy
// just made is not locked yet). The number removed.
int RemoveStaleTagCopies(const QString &AFolder, int AGraceSeconds);
// The wait before a sweep at a write takes an unlocked copy.
constexpr int StaleCopyGraceSeconds = 60;

// The MIME type of a picture from its first bytes ("image/jpeg" when unknown).
QString PictureMimeType(const QByteArray &APicture);

} // namespace vc::taglib
