// The tag library over real files made by ffmpeg, checked with independent readers
// (ffprobe and, where installed, mutagen).
#include "platform/taglib/tl_check.h"
#include "platform/taglib/tl_codepage.h"
#include "platform/taglib/tl_module.h"
#include "platform/taglib/tl_tags.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <deque>
#include <sys/stat.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using namespace vc::taglib;

// The pointer belongs to S and ends with it; for a temporary string that is the end of the full
// expression.
const char16_t *W(const QString &S)
{
    return reinterpret_cast<const char16_t *>(S.utf16());
}

// Takes the length from the BSTR and not from a terminator, so embedded zeros survive. A null BSTR
// has length 0 and gives an empty string.
QString FromB(BSTR S)
{
    return QString::fromUtf16(S, SysStringLen(S));
}

// Owns the BSTRs a read returns.
struct TReadSlots
{
    // All start as null, so the destructor can free slots that a read never filled; SysFreeString
    // accepts null.
    BSTR picture = nullptr, artist = nullptr, album = nullptr, title = nullptr, genre = nullptr,
         comment = nullptr, rgt = nullptr, rga = nullptr, publisher = nullptr,
         albumartist = nullptr, lyrics = nullptr, composer = nullptr, copyright = nullptr,
         bpm = nullptr;
    uintptr_t year = 0, track = 0;
    TTaggerData D{};

    // Points every field of the record at this object's own members, so each tag is asked for. The
    // object must stay where it is while D is in use, since a copy's record would still point at
    // the original's slots.
    explicit TReadSlots(bool ANeedPicture = false)
    {
        D.need_picture = ANeedPicture ? -1 : 0;
        D.picture_data = &picture;
        D.artist = &artist;
        D.album = &album;
        D.title = &title;
        D.genre = &genre;
        D.comment = &comment;
        D.year = &year;
        D.tracknumber = &track;
        D.replaygain_t = &rgt;
        D.replaygain_a = &rga;
        D.publisher = &publisher;
        D.albumartist = &albumartist;
        D.lyrics = &lyrics;
        D.composer = &composer;
        D.copyright = &copyright;
        D.bpm = &bpm;
    }
    ~TReadSlots()
    {
        for (BSTR b : {picture, artist, album, title, genre, comment, rgt, rga, publisher,
                       albumartist, lyrics, composer, copyright, bpm})
            SysFreeString(b);
    }
    QByteArray Picture() const
    {
        // Uses the byte length because a picture may have an odd number of bytes, which the length
        // in characters would cut short.
        return QByteArray(reinterpret_cast<const char *>(picture), SysStringByteLen(picture));
    }
};

// Texts for a write; each BSTR lives as long as the object.
struct TWriteSlots
{
    std::deque<BSTR> owned; // slots must not move while the record points at them
    uintptr_t year = 0, track = 0;
    // Zeroed, so each field that a test does not set stays null and means "leave as it is in the
    // file".
    TTaggerData D{};

    // Returns the address of the stored BSTR, ready for a field of D. push_back on a deque keeps
    // references to its elements valid, where a vector could reallocate and leave earlier fields
    // dangling.
    BSTR *Slot(const QString &S)
    {
        owned.push_back(SysAllocStringLen(W(S), uint32_t(S.size())));
        return &owned.back();
    }
    ~TWriteSlots()
    {
        for (BSTR b : owned)
            SysFreeString(b);
    }
};

bool MakeAudio(const QString &APath, const QStringList &ACodec, int AChannels = 2)
{
    // Two seconds of a 440 Hz tone; other tests rely on this length and sample rate. Dropping the
    // source's metadata keeps stray tags out of the comparisons.
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("sine=f=440:d=2:sample_rate=44100")};
    args << "-ac" << QString::number(AChannels) << ACodec << "-map_metadata" << "-1" << APath;
    return vctest::runProgram("ffmpeg", args) == 0;
}

// One 16x16 frame; ffmpeg picks JPEG or PNG from the extension of APath.
bool MakePicture(const QString &APath, const QString &AColor)
{
    return vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=" + AColor + ":s=16x16", "-frames:v", "1",
                                         APath}) == 0;
}

// Every tag ffprobe sees on the file and its streams, keys in lower case.
QVariantMap ProbeTags(const QString &AFile)
{
    // The exit code is not looked at: a failed run leaves no JSON and so gives an empty map.
    QByteArray out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags",
                                   "-of", "json", AFile},
                       &out);
    QVariantMap tags;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    auto add = [&](const QJsonObject &o) {
        for (auto it = o.begin(); it != o.end(); ++it)
            tags.insert(it.key().toLower(), it.value().toString());
    };
    // Both levels are needed, as ffprobe reports Ogg tags on the stream and those of most other
    // containers on the format. A stream tag replaces a format tag with the same key.
    add(root.value("format").toObject().value("tags").toObject());
    for (const auto &s : root.value("streams").toArray())
        add(s.toObject().value("tags").toObject());
    return tags;
}

// Debian's Python, where mutagen is installed.
QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                             : QStringLiteral("python3");
}

// The front cover mutagen finds, as hex; empty when mutagen is missing or finds none.
QByteArray MutagenPicture(const QString &AFile)
{
    // Each branch handles one way of storing a cover: FLAC picture blocks, ID3 APIC frames, the
    // MP4 covr atom, a base64 FLAC picture in Vorbis comments, and the ASF attribute. For ASF, a
    // MIME text of "image/png" takes 18 bytes and a 2-byte terminator, so i goes from 5 to 25; an
    // empty description moves it to 27, where the data starts. The result is printed as hex
    // because it is binary.
    static const char *script = R"PY(
import sys, mutagen, base64
from mutagen.flac import Picture
f = mutagen.File(sys.argv[1])
data = b''
t = f.tags
if t is not None:
    if hasattr(f, 'pictures') and f.pictures:
        data = f.pictures[0].data
    elif hasattr(t, 'getall') and t.getall('APIC'):
        data = t.getall('APIC')[0].data
    elif 'covr' in t:
        data = bytes(t['covr'][0])
    elif 'metadata_block_picture' in t:
        data = Picture(base64.b64decode(t['metadata_block_picture'][0])).data
    elif 'WM/Picture' in t:
        v = t['WM/Picture'][0].value
        # type byte, size, MIME and description (UTF-16, zero-terminated), data
        i = 5
        for _ in range(2):
            while v[i:i+2] != b'\0\0': i += 2
            i += 2
        data = v[i:]
sys.stdout.write(data.hex())
)PY";
    QByteArray out;
    if (vctest::runProgram(Python(), {"-c", script, AFile}, &out) != 0)
        return {};
    return QByteArray::fromHex(out);
}

// Lets a test tell a missing mutagen from a missing picture, since MutagenPicture returns empty
// for both.
bool HaveMutagen()
{
    return vctest::runProgram(Python(), {"-c", "import mutagen"}) == 0;
}

// The basic tags as mutagen reads them; empty when mutagen is missing.
QVariantMap MutagenTags(const QString &AFile)
{
    // Easy mode gives the formats common key names. The track number is renamed to "track", the
    // key ffprobe uses, so one set of checks serves both readers. Several values are joined with
    // "; ".
    static const char *script = R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1], easy=True)
out = {}
for k in ('title', 'artist', 'album', 'genre', 'date', 'tracknumber'):
    if f.tags is not None and k in f.tags:
        out['track' if k == 'tracknumber' else k] = '; '.join(f.tags[k])
sys.stdout.write(json.dumps(out))
)PY";
    QByteArray out;
    if (vctest::runProgram(Python(), {"-c", script, AFile}, &out) != 0)
        return {};
    return QJsonDocument::fromJson(out).object().toVariantMap();
}

// ext is the file's extension, the name of the test case and the key by which the tests pick their
// exceptions; codec holds the ffmpeg arguments that make the file.
struct TFormat
{
    const char *ext;
    QStringList codec;
};

// Gives each test and format its own folder and a newly made file, so tests cannot see each
// other's tags. The folder goes away with the fixture.
class TagLibFormats : public ::testing::TestWithParam<TFormat>
{
protected:
    QTemporaryDir dir;
    QString file;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a file
        // that was not made.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("track.") + GetParam().ext);
        ASSERT_TRUE(MakeAudio(file, GetParam().codec)) << "ffmpeg could not make " << GetParam().ext;
    }
};

TEST_P(TagLibFormats, WrittenTagsReadBackAndOtherReadersAgree)
{
    // Two artists joined by U+0007, in Latin and Cyrillic, so that no single 8-bit code page could
    // hold the whole text.
    const QString artist = QStringLiteral("Ärger Band") + QChar(0x7) + QStringLiteral("Снег");
    {
        // The block frees the written texts before the read, so what is compared below has to come
        // from the file.
        TWriteSlots w;
        w.D.artist = w.Slot(artist);
        w.D.album = w.Slot("Album Ω");
        w.D.title = w.Slot("Title Ω");
        w.D.genre = w.Slot("Jazz");
        w.D.comment = w.Slot("A comment");
        w.year = 1999;
        w.D.year = &w.year;
        w.track = 7;
        w.D.tracknumber = &w.track;
        w.D.publisher = w.Slot("Label Co");
        w.D.albumartist = w.Slot("Various");
        w.D.composer = w.Slot("Composer X");
        w.D.copyright = w.Slot("(c) 1999");
        ASSERT_EQ(WriteTag(W(file), &w.D), TL_OK);
    }
    TReadSlots r;
    ASSERT_EQ(ReadTag(W(file), &r.D), TL_OK);
    const QString ext = GetParam().ext;
    // ASF keeps a single artist text.
    EXPECT_EQ(FromB(r.artist), ext == "wma" ? QString(artist).replace(QChar(7), "; ") : artist);
    EXPECT_EQ(FromB(r.album), "Album Ω");
    EXPECT_EQ(FromB(r.title), "Title Ω");
    EXPECT_EQ(FromB(r.genre), "Jazz");
    EXPECT_EQ(FromB(r.comment), "A comment");
    EXPECT_EQ(r.year, 1999u);
    EXPECT_EQ(r.track, 7u);
    const bool riff = ext == "wav";
    if (!riff) { // RIFF INFO has no fields for these
        EXPECT_EQ(FromB(r.publisher), "Label Co");
        EXPECT_EQ(FromB(r.albumartist), "Various");
        EXPECT_EQ(FromB(r.composer), "Composer X");
    }
    EXPECT_EQ(FromB(r.copyright), "(c) 1999");

    // An independent reader sees the same: ffprobe, or mutagen where ffmpeg does not read
    // the tag (TTA). RIFF INFO is 8-bit text in the Windows-1252 code page, so "Ω" is "?".
    const QVariantMap tags = ext == "tta" ? MutagenTags(file) : ProbeTags(file);
    const QString dump = QJsonDocument(QJsonObject::fromVariantMap(tags)).toJson();
    // Comes after the library's own read has been checked, so without mutagen just the independent
    // comparison is skipped.
    if (ext == "tta" && tags.isEmpty())
        GTEST_SKIP() << "mutagen is not installed";
    EXPECT_EQ(tags.value("title").toString(), riff ? "Title ?" : "Title Ω") << dump.toStdString();
    EXPECT_EQ(tags.value("album").toString(), riff ? "Album ?" : "Album Ω");
    EXPECT_EQ(tags.value("genre").toString(), "Jazz");
    if (!riff) {
        // Only the start is compared, since readers differ in how they join several artists.
        EXPECT_TRUE(tags.value("artist").toString().startsWith("Ärger Band")) << dump.toStdString();
    }
    // ffprobe lists the year of an ASF file under its attribute name. Comparing the start also
    // accepts a full date.
    EXPECT_TRUE(tags.value(ext == "wma" ? "wm/year" : "date").toString().startsWith("1999"))
        << dump.toStdString();
    // Comparing the start also accepts a number with a total, such as "7/12".
    EXPECT_TRUE(tags.value("track").toString().startsWith("7")) << dump.toStdString();
}

TEST_P(TagLibFormats, ArtworkIsReplacedAndReadBack)
{
    const QString ext = GetParam().ext;
    const QString jpg = dir.filePath("a.jpg"), png = dir.filePath("b.png");
    ASSERT_TRUE(MakePicture(jpg, "red"));
    ASSERT_TRUE(MakePicture(png, "blue"));
    // The second round writes a PNG over the JPEG of the first. Reading back exactly the PNG's
    // bytes shows that the old picture was replaced and did not stay in front of the new one.
    for (const QString &p : {jpg, png}) {
        const QByteArray bytes = vctest::readFile(p);
        // Made by byte length, so that a picture with an odd number of bytes is passed on whole.
        BSTR pic = SysAllocStringByteLen(bytes.constData(), uint32_t(bytes.size()));
        ASSERT_EQ(WriteArtwork(W(file), pic), TL_OK) << ext.toStdString();
        SysFreeString(pic);
        TReadSlots withPicture(true);
        ASSERT_EQ(ReadTag(W(file), &withPicture.D), TL_OK);
        EXPECT_EQ(withPicture.Picture(), bytes) << ext.toStdString();
        // The slot is offered here too, but need_picture is 0, so it has to stay null.
        TReadSlots without(false);
        ASSERT_EQ(ReadTag(W(file), &without.D), TL_OK);
        EXPECT_EQ(without.picture, nullptr);
        if (HaveMutagen() && ext != "wav" && ext != "tta") {
            EXPECT_EQ(MutagenPicture(file), bytes) << ext.toStdString();
        }
    }
}

TEST_P(TagLibFormats, NullFieldsAreLeftAlone)
{
    {
        TWriteSlots w;
        w.D.title = w.Slot("First");
        w.D.album = w.Slot("Kept album");
        w.year = 2001;
        w.D.year = &w.year;
        ASSERT_EQ(WriteTag(W(file), &w.D), TL_OK);
    }
    {
        // Just the title is set. Album and year are null pointers here, so the first write's
        // values must survive; a year slot holding 0 would instead ask for the date's removal.
        TWriteSlots w;
        w.D.title = w.Slot("Second");
        ASSERT_EQ(WriteTag(W(file), &w.D), TL_OK);
    }
    TReadSlots r;
    ASSERT_EQ(ReadTag(W(file), &r.D), TL_OK);
    EXPECT_EQ(FromB(r.title), "Second");
    EXPECT_EQ(FromB(r.album), "Kept album");
    EXPECT_EQ(r.year, 2001u);
}

// The check a write must pass: a tag change leaves the audio digest as it was, a changed
// byte of audio does not.
TEST_P(TagLibFormats, AudioDigestSeesTheAudioAndNotTheTags)
{
    const QByteArray before = AudioPayloadDigest(file);
    // Two empty digests would compare as equal and make the check below pass without proving
    // anything.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(IncompleteTagReason(file).isEmpty()) << IncompleteTagReason(file).toStdString();
    {
        TWriteSlots w;
        w.D.title = w.Slot(QString(3000, 'T')); // enough to move the audio in most formats
        w.D.comment = w.Slot("grown");
        ASSERT_EQ(WriteTag(W(file), &w.D), TL_OK);
    }
    EXPECT_EQ(AudioPayloadDigest(file), before);
    QByteArray bytes = vctest::readFile(file);
    // A spot past the middle, meant to lie in the audio and away from tags at either end. The
    // index is within the file as long as the file is longer than 2000 bytes.
    const qsizetype at = bytes.size() / 2 + 1000;
    // XOR with a value that is not zero changes the byte whatever it held.
    bytes[at] = char(bytes[at] ^ 0x5A);
    ASSERT_TRUE(vctest::writeFile(file, bytes));
    EXPECT_NE(AudioPayloadDigest(file), before);
}

// The lambda names each case by its extension. GoogleTest wants these names unique and made of
// letters, digits and underscores, so a new entry needs such an extension. It also needs a look at
// the tests' exceptions for wav, wma and tta.
INSTANTIATE_TEST_SUITE_P(
    Files, TagLibFormats,
    ::testing::Values(TFormat{"mp3", {"-c:a", "libmp3lame"}}, TFormat{"ogg", {"-c:a", "libvorbis"}},
                      TFormat{"opus", {"-c:a", "libopus"}}, TFormat{"flac", {"-c:a", "flac"}},
                      TFormat{"m4a", {"-c:a", "aac"}}, TFormat{"wav", {"-c:a", "pcm_s16le"}},
                      TFormat{"wma", {"-c:a", "wmav2"}}, TFormat{"tta", {"-c:a", "tta"}}),
    [](const auto &info) { return std::string(info.param.ext); });

// Starts with an empty folder and leaves the files to each test. Some tests compare the whole
// folder listing, so nothing else may be put there.
class TagLibFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(TagLibFile, YearZeroRemovesTheDateAndAnUnchangedYearKeepsAFullDate)
{
    const QString f = dir.filePath("d.flac");
    ASSERT_TRUE(MakeAudio(f, {"-c:a", "flac"}));
    // Copies the audio unchanged and adds a full date. The output is a second file because ffmpeg
    // cannot write onto its own input.
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-i", f, "-c", "copy",
                                            "-metadata", "DATE=1999-05-12", dir.filePath("e.flac")}),
              0);
    const QString e = dir.filePath("e.flac");
    {
        TWriteSlots w;
        w.D.title = w.Slot("T");
        // Equal to the year of the stored 1999-05-12, so the month and day must survive, although
        // the title makes this a real write.
        w.year = 1999;
        w.D.year = &w.year;
        ASSERT_EQ(WriteTag(W(e), &w.D), TL_OK);
    }
    // Checked with ffprobe because the record carries the year as a number and could not show
    // whether the month and day are still there.
    EXPECT_EQ(ProbeTags(e).value("date").toString(), "1999-05-12");
    {
        TWriteSlots w;
        // Zero behind a valid pointer removes the date; a null pointer would leave it alone.
        w.year = 0;
        w.D.year = &w.year;
        ASSERT_EQ(WriteTag(W(e), &w.D), TL_OK);
    }
    TReadSlots r;
    ASSERT_EQ(ReadTag(W(e), &r.D), TL_OK);
    EXPECT_EQ(r.year, 0u);
    EXPECT_FALSE(ProbeTags(e).contains("date"));
}

TEST_F(TagLibFile, AudioProperties)
{
    const QString mono = dir.filePath("m.wav"), stereo = dir.filePath("s.mp3");
    ASSERT_TRUE(MakeAudio(mono, {"-c:a", "pcm_s16le"}, 1));
    ASSERT_TRUE(MakeAudio(stereo, {"-c:a", "libmp3lame", "-b:a", "128k"}, 2));
    int32_t len, br, sr, ch;
    ASSERT_EQ(ReadAudioProperties(W(mono), &len, &br, &sr, &ch), TL_OK);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(sr, 44100);
    EXPECT_NEAR(br, 705, 1); // 44100 * 16 bits
    // PCM has an exact length, so 5 ms is enough here. An MP3 is made of whole frames of 1152
    // samples, about 26 ms at 44100 Hz, plus encoder padding, hence the wider 60 ms below.
    EXPECT_NEAR(len, 2000, 5);
    ASSERT_EQ(ReadAudioProperties(W(stereo), &len, &br, &sr, &ch), TL_OK);
    EXPECT_EQ(ch, 2);
    EXPECT_NEAR(br, 128, 4);
    EXPECT_NEAR(len, 2000, 60);
}

TEST_F(TagLibFile, Failures)
{
    const QString missing = dir.filePath("none.mp3");
    const QString text = dir.filePath("notes.txt");
    // The extension is a supported one but the content is not FLAC, so this must fail as a file
    // that cannot be opened, where notes.txt fails by its type.
    const QString broken = dir.filePath("broken.flac");
    ASSERT_TRUE(vctest::writeFile(text, "hello"));
    ASSERT_TRUE(vctest::writeFile(broken, QByteArray(4000, 'x')));
    struct
    {
        QString file;
        int32_t code;
    } cases[] = {{missing, TL_E_OPEN}, {text, TL_E_UNSUPPORTED}, {broken, TL_E_OPEN}};
    for (const auto &c : cases) {
        TReadSlots r;
        EXPECT_EQ(ReadTag(W(c.file), &r.D), c.code) << c.file.toStdString();
        TWriteSlots w;
        w.D.title = w.Slot("x");
        EXPECT_EQ(WriteTag(W(c.file), &w.D), c.code);
        // Deliberately left without values: the OR below is 0 just when all four are 0, so it
        // shows that a failed call still clears every output.
        int32_t a, b, s, ch;
        EXPECT_EQ(ReadAudioProperties(W(c.file), &a, &b, &s, &ch), c.code);
        EXPECT_EQ(a | b | s | ch, 0);
    }
    EXPECT_EQ(ReadTag(nullptr, nullptr), TL_E_ARG);
    EXPECT_EQ(vctest::readFile(broken), QByteArray(4000, 'x')); // nothing written into it
    // No temporary copies are left behind by failed writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"broken.flac", "notes.txt"}));
}

// A WMA cut short (a download or copy that stopped) holds objects that run past its end:
// its tags are not taken as read in full and nothing is written into it.
TEST_F(TagLibFile, ACutShortWmaIsNotWritten)
{
    const QString whole = dir.filePath("whole.wma");
    ASSERT_TRUE(MakeAudio(whole, {"-c:a", "wmav2"}));
    const qint64 size = QFileInfo(whole).size();
    // Makes the first cut longer than 5333 bytes, well clear of the fixed cuts at 1200 and 200.
    ASSERT_GT(size, 8000);
    // inside the audio packets, just after the header, inside the header
    for (const qint64 cut : {size * 2 / 3, qint64(1200), qint64(200)}) {
        // Adds the cut's length to any failure message from this round.
        SCOPED_TRACE(cut);
        const QString f = dir.filePath(QStringLiteral("cut%1.wma").arg(cut));
        // The two paths follow the script as $0 and $1, so they need no quoting of their own;
        // arg() fills in just the %1.
        ASSERT_EQ(vctest::runProgram("sh", {"-c", QStringLiteral("head -c %1 \"$0\" > \"$1\"").arg(cut), whole, f}), 0);
        ASSERT_EQ(QFileInfo(f).size(), cut);
        // The bytes are compared after the refused write, which would reveal even a change that
        // kept the size.
        const QByteArray before = vctest::readFile(f);
        EXPECT_FALSE(IncompleteTagReason(f).isEmpty());
        TWriteSlots w;
        w.D.title = w.Slot("after");
        EXPECT_EQ(WriteTag(W(f), &w.D), TL_E_INCOMPLETE);
        EXPECT_EQ(vctest::readFile(f), before);
    }
    // the whole file is written as ever
    EXPECT_TRUE(IncompleteTagReason(whole).isEmpty()) << IncompleteTagReason(whole).toStdString();
    // The counterpart to the cuts: it shows that the refusals come from the truncation and not
    // from the format.
    TWriteSlots w;
    w.D.title = w.Slot("after");
    EXPECT_EQ(WriteTag(W(whole), &w.D), TL_OK);
    EXPECT_EQ(ProbeTags(whole).value("title").toString(), "after");
}

// A tag write replaces the file by a complete copy; the file is never changed in place.
TEST_F(TagLibFile, WritesGoThroughACopy)
{
    const QString f = dir.filePath("c.mp3");
    ASSERT_TRUE(MakeAudio(f, {"-c:a", "libmp3lame"}));
    // These flags make mode 0640, which differs from the 0644 a new file gets under the common
    // umask of 022. A copy that did not take over the permissions would therefore be noticed.
    QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    struct stat before, after;
    ASSERT_EQ(stat(QFile::encodeName(f).constData(), &before), 0);
    TWriteSlots w;
    w.D.title = w.Slot("copied");
    ASSERT_EQ(WriteTag(W(f), &w.D), TL_OK);
    ASSERT_EQ(stat(QFile::encodeName(f).constData(), &after), 0);
    // A new inode shows that another file took over the name; writing in place would have kept the
    // old one.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0640u); // permissions kept
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"c.mp3"});
    TReadSlots r;
    ASSERT_EQ(ReadTag(W(f), &r.D), TL_OK);
    EXPECT_EQ(FromB(r.title), "copied");
}

// A genre the tag reads in its own way (an ID3v2 genre number reads as the genre's name)
// still counts as written when the written copy is checked.
TEST_F(TagLibFile, AGenreNumberIsWritten)
{
    const QString f = dir.filePath("g.mp3");
    ASSERT_TRUE(MakeAudio(f, {"-c:a", "libmp3lame"}));
    TWriteSlots w;
    w.D.genre = w.Slot("17");
    ASSERT_EQ(WriteTag(W(f), &w.D), TL_OK);
    TReadSlots r;
    ASSERT_EQ(ReadTag(W(f), &r.D), TL_OK);
    // 17 is Rock in the ID3v1 genre list, so the text read back differs from the text written. A
    // check that compared the two literally would have refused this write.
    EXPECT_EQ(FromB(r.genre), "Rock");
}

// An ID3v1-only MP3 whose title bytes are in the 8-bit code page.
TEST_F(TagLibFile, CodePageOfEightBitTags)
{
    const QString f = dir.filePath("v1.mp3");
    // Without an ID3v2 tag, the block appended below is the one source of title and artist.
    ASSERT_TRUE(MakeAudio(f, {"-c:a", "libmp3lame", "-write_id3v2", "0"}));
    // An ID3v1 tag is the last 128 bytes of the file: "TAG", then the title from 3 and the artist
    // from 33, 30 bytes each, and the genre in the last byte, where 255 means none. Zero bytes pad
    // the unused fields.
    QByteArray block(128, '\0');
    block.replace(0, 3, "TAG");
    const QByteArray cyr("\xD1\xED\xE5\xE3"); // "Снег" in Windows-1251
    block.replace(3, cyr.size(), cyr);
    block.replace(33, 2, "\x80x"); // euro sign in Windows-1252
    block[127] = char(255);
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write(block);
    // Flushes the block to disk, so that it is there when the library opens the file.
    out.close();

    SetTagCodePage(0);
    {
        TReadSlots r;
        ASSERT_EQ(ReadTag(W(f), &r.D), TL_OK);
        EXPECT_EQ(FromB(r.artist), QString::fromUtf8("€x"));
    }
    // The file stays as it is; the new page alone changes how its bytes are read, so it has to be
    // set before ReadTag.
    SetTagCodePage(1251);
    {
        TReadSlots r;
        ASSERT_EQ(ReadTag(W(f), &r.D), TL_OK);
        EXPECT_EQ(FromB(r.title), QString::fromUtf8("Снег"));
    }
    SetTagCodePage(99999); // unknown: Windows-1252
    EXPECT_EQ(CurrentCodePage(), 1252u);
    // The setting outlives the test, so it is put back to the default for the tests that follow.
    SetTagCodePage(0);
}

TEST(TagLibBSTR, LengthsAndBytes)
{
    // Three characters of two bytes each give a byte length of 6; the terminator at index 3 is not
    // counted.
    BSTR s = SysAllocString(u"abc");
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[3], u'\0');
    SysFreeString(s);
    // An odd byte count: 3 bytes hold one whole character, so the length in characters is 1 and
    // the last byte is visible by byte length alone. Pictures depend on this.
    BSTR b = SysAllocStringByteLen("\x01\x02\x03", 3);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(reinterpret_cast<const char *>(b)[2], '\x03');
    SysFreeString(b);
    // A null BSTR counts as an empty text, and freeing it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(TagLibModule, ExportsTheFiveEntryPointsOnly)
{
    const QString path = BuildTreeModulePath();
    ASSERT_FALSE(path.isEmpty());
    // Kept mapped, as the loader does: TagLib keeps pointers into the module.
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char *name : {"ReadTag", "WriteTag", "WriteArtwork", "ReadAudioProperties",
                             "TagLib_SetTagCodePage"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    // The module's helpers must stay hidden. dlsym on this handle searches the module and its
    // dependencies, so a SysAllocString linked into the test program does not count.
    EXPECT_EQ(dlsym(h, "SysAllocString"), nullptr);
    // dlsym returns an untyped address, so nothing checks the signature here; TReadTag has to
    // match the exported function.
    auto read = reinterpret_cast<TReadTag>(dlsym(h, "ReadTag"));
    TReadSlots r;
    // Calls through the looked-up pointer, so the module itself answers and not the library code
    // linked into this test.
    EXPECT_EQ(read(u"/nonexistent/file.mp3", &r.D), TL_E_OPEN);
    dlclose(h);
}

} // namespace
