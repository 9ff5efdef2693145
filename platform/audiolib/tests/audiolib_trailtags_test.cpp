// Tags appended after a raw stream's audio never change what the file decodes to.
#include "platform/audiolib/al_trailtags.h"
#include "platform/audiolib/tests/audiolib_fixture.h"

using namespace altest;

namespace {

// Writes tags as other programs and the suite's APE writer leave them (a FLAC file's own
// comment first): an APEv2 tag
// with a picture written by mutagen, then (with ALyrics) a Lyrics3v2 block, then an ID3v1 block.
// Gives the size of the file before the appended tags; -1 when that failed.
qint64 AppendTags(const QString &AFile, bool ALyrics)
{
    static const char *script = R"PY(
import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
fn, lyrics = sys.argv[1], sys.argv[2] == '1'
if fn.endswith('.flac'):
    # a comment bigger than the padding: the metadata grows and the frames move
    from mutagen.flac import FLAC
    f = FLAC(fn)
    f['TITLE'] = 'T' * 9000
    f.save()
import os
sys.stdout.write(str(os.path.getsize(fn)))
t = APEv2()
t['CueIn'] = '1200'
t['Artist'] = 'A' * 52
t['Cover Art (Front)'] = APEValue(b'cover.jpg\0' + bytes(range(256)) * 40, BINARY)
t.save(fn)
with open(fn, 'ab') as f:
    if lyrics:
        body = b'LYRICSBEGIN' + b'IND00002' + b'11' + b'LYR00005' + b'hello'
        f.write(body + b'%06d' % len(body) + b'LYRICS200')
    f.write(b'TAG' + b'title'.ljust(30, b'\0') + b'\0' * 94 + b'\xff')
)PY";
    const QString py = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QByteArray out;
    if (vctest::runProgram(py, {"-c", script, AFile, ALyrics ? "1" : "0"}, &out) != 0)
        return -1;
    return out.toLongLong();
}

std::vector<float> DecodeFile(const QString &AFile)
{
    const HSTREAM h = OpenFile(AFile, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
    if (!h)
        return {};
    std::vector<float> v = ReadAll(h);
    BASS_StreamFree(h);
    return v;
}

} // namespace

class TrailingTags : public AudioTest
{
};

TEST_F(TrailingTags, DecodedSamplesStayTheSameAfterATagIsAppended)
{
    const struct
    {
        const char *Name;
        QStringList Codec;
        bool Lyrics;
    } cases[] = {
        // ID3v2 in front and the encoder's delay header: the trimming must survive
        {"lame.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3", "-metadata", "title=t"}, false},
        {"plain.mp3", {"-c:a", "libmp3lame", "-write_xing", "0"}, true},
        {"raw.ac3", {"-c:a", "ac3"}, false},
        {"raw.eac3", {"-c:a", "eac3"}, true},
        {"lossless.flac", {"-c:a", "flac"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString f = Path(c.Name);
        ASSERT_TRUE(Ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=f=440:d=1.3", "-ac", "2"} + c.Codec + QStringList{f}));
        const qint64 audioSize = QFileInfo(f).size();
        EXPECT_EQ(vc::al::TrailingTagsStart(f.toStdString()), audioSize);
        const std::vector<float> before = DecodeFile(f);
        ASSERT_FALSE(before.empty());
        const qint64 untagged = AppendTags(f, c.Lyrics);
        ASSERT_GE(untagged, audioSize);
        EXPECT_EQ(vc::al::TrailingTagsStart(f.toStdString()), untagged);
        const std::vector<float> after = DecodeFile(f);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before) << "largest difference " << MaxDiff(before, after);
    }
}

TEST(TrailingTagsStart, OnlyWholeBlocksCount)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("x.bin");
    const QByteArray audio(4000, '\x55');
    // "TAG" and "APETAGEX" inside what is not a tag, a Lyrics3 end without its beginning
    const struct
    {
        QByteArray Tail;
        qint64 Start;
    } cases[] = {
        {QByteArray(), 4000},
        {QByteArray("LYRICS200").prepend("000020"), 4015},
        {QByteArray("APETAGEX") + QByteArray(24, '\0'), 4032}, // version 0: no tag
        {QByteArray("TAG") + QByteArray(125, ' '), 4000},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(vctest::writeFile(f, audio + c.Tail));
        EXPECT_EQ(vc::al::TrailingTagsStart(f.toStdString()), c.Start) << c.Tail.left(12).toStdString();
    }
    EXPECT_EQ(vc::al::TrailingTagsStart(dir.filePath("missing").toStdString()), -1);
}
