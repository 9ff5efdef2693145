#pragma once
// Checks around a tag write, made without TagLib: whether TagLib reads a file's tags in full
// (it writes back only what it read, so a frame or field it stops at would be lost with
// every one after it), and a digest of the file's audio (a write must leave it as it was).
#include <QByteArray>
#include <QString>

namespace vc::taglib {

// Empty when every ID3v2 frame, Vorbis comment field (FLAC, Ogg Vorbis, Opus), FLAC picture
// and RIFF chunk of the file is one TagLib reads, and every top-level object of an ASF file
// (WMA) lies whole inside it; else what it would lose.
QString IncompleteTagReason(const QString &AFileName);
// Empty when a tag may be appended at the file's end; else why not (an ASF file whose
// objects run past its end was cut short: a tag after it would pass for its missing part).
QString AppendedTagProblem(const QString &AFileName);
// The item atoms in an MP4 file's tag (moov/udta/meta/ilst); -1 when it has none.
int MP4ItemAtoms(const QString &AFileName);
// A digest of the file's audio: the data chunk of a RIFF or AIFF file, the mdat atoms of an
// MP4 file, the data object of an ASF file, the audio packets of an Ogg stream, the frames
// after a FLAC file's metadata, else the bytes between a leading ID3v2 tag and the tags
// appended at the end. Empty when the file cannot be read or its type is not known here.
QByteArray AudioPayloadDigest(const QString &AFileName);

} // namespace vc::taglib
