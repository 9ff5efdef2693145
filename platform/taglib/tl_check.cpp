#include "platform/taglib/tl_check.h"

#include "platform/audiolib/al_trailtags.h"

#include <QCryptographicHash>
#include <QFile>

#include <functional>

namespace vc::taglib {

namespace {

uint32_t BE(const QByteArray &B, qsizetype APos, int ABytes)
{
    uint32_t v = 0;
    for (int i = 0; i < ABytes; ++i)
        v = v << 8 | uint8_t(B.at(APos + i));
    return v;
}

uint32_t LE32(const QByteArray &B, qsizetype APos)
{
    return uint32_t(uint8_t(B.at(APos))) | uint32_t(uint8_t(B.at(APos + 1))) << 8 |
           uint32_t(uint8_t(B.at(APos + 2))) << 16 | uint32_t(uint8_t(B.at(APos + 3))) << 24;
}

uint32_t SyncSafe(const QByteArray &B, qsizetype APos)
{
    return uint32_t(B.at(APos) & 0x7F) << 21 | uint32_t(B.at(APos + 1) & 0x7F) << 14 |
           uint32_t(B.at(APos + 2) & 0x7F) << 7 | uint32_t(B.at(APos + 3) & 0x7F);
}

QByteArray ReadAt(QFile &F, qint64 APos, qint64 ALen)
{
    if (APos < 0 || ALen <= 0 || !F.seek(APos))
        return {};
    return F.read(ALen);
}

// The size of a leading ID3v2 tag (header, frames, footer); 0 when there is none.
qint64 ID3v2Size(const QByteArray &AHead)
{
    if (AHead.size() < 10 || !AHead.startsWith("ID3"))
        return 0;
    return 10 + qint64(SyncSafe(AHead, 6)) + ((AHead.at(5) & 0x10) ? 10 : 0);
}

bool ValidFrameID(const QByteArray &AID)
{
    for (char c : AID)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Whether TagLib reads every frame of an ID3v2 tag (header included): it stops at a frame
// with a bad ID, an empty frame or one running past the tag, and drops what follows.
QString ID3v2Problem(const QByteArray &ATag)
{
    if (ATag.size() < 10)
        return QStringLiteral("its ID3v2 tag is cut short");
    const int major = ATag.at(3);
    if (major < 2 || major > 4)
        return QStringLiteral("its ID3v2 tag is of version 2.%1").arg(major);
    QByteArray body = ATag.mid(10, SyncSafe(ATag, 6));
    if (body.size() < qsizetype(SyncSafe(ATag, 6)))
        return QStringLiteral("its ID3v2 tag is cut short");
    if ((ATag.at(5) & 0x80) && major < 4)
        body.replace(QByteArray("\xFF\x00", 2), QByteArray("\xFF", 1));
    qsizetype pos = 0;
    if (ATag.at(5) & 0x40 && major >= 3 && body.size() >= 4)
        pos = major == 3 ? 4 + qsizetype(BE(body, 0, 4)) : qsizetype(SyncSafe(body, 0));
    const int header = major == 2 ? 6 : 10;
    const int idLen = major == 2 ? 3 : 4;
    while (pos + header <= body.size()) {
        if (body.at(pos) == 0)
            return {}; // padding
        const QByteArray id = body.mid(pos, idLen);
        qint64 size = major == 2 ? BE(body, pos + 3, 3) : major == 3 ? BE(body, pos + 4, 4) : SyncSafe(body, pos + 4);
        if (major == 4 && size > 127) {
            // sizes written without the 2.4 coding: taken as plain when only that fits
            const qint64 plain = BE(body, pos + 4, 4);
            const qsizetype next = pos + header + size;
            const bool fits = next == body.size() || (next + idLen <= body.size() &&
                                                      (body.at(next) == 0 || ValidFrameID(body.mid(next, idLen))));
            if (!fits)
                size = plain;
        }
        if (!ValidFrameID(id))
            return QStringLiteral("its ID3v2 tag holds a frame \"%1\" that cannot be read")
                .arg(QString::fromLatin1(id.toHex()));
        if (size <= 0 || pos + header + size > body.size())
            return QStringLiteral("its ID3v2 frame %1 cannot be read").arg(QString::fromLatin1(id));
        pos += header + size;
    }
    return {};
}

// Whether TagLib reads every field of a Vorbis comment (no framing bit).
QString XiphProblem(const QByteArray &AData)
{
    const QString bad = QStringLiteral("its Vorbis comment cannot be read in full");
    qsizetype pos = 0;
    if (AData.size() < 8)
        return bad;
    pos = 4 + qsizetype(LE32(AData, 0));
    if (pos + 4 > AData.size())
        return bad;
    const uint32_t count = LE32(AData, pos);
    pos += 4;
    if (count > uint32_t(AData.size() - 8) / 4)
        return bad;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos + 4 > AData.size())
            return bad;
        const qsizetype len = qsizetype(LE32(AData, pos));
        pos += 4;
        if (len > AData.size() - pos)
            return bad;
        if (AData.mid(pos, len).indexOf('=') < 1)
            return QStringLiteral("its Vorbis comment holds a field without a name");
        pos += len;
    }
    return {};
}

// Whether TagLib takes a FLAC picture block (it drops one it cannot parse).
bool FlacPictureReadable(const QByteArray &AData)
{
    if (AData.size() < 32)
        return false;
    qint64 pos = 4;
    const qint64 mime = BE(AData, pos, 4);
    pos += 4;
    if (pos + mime + 24 > AData.size())
        return false;
    pos += mime;
    const qint64 desc = BE(AData, pos, 4);
    pos += 4;
    if (pos + desc + 20 > AData.size())
        return false;
    pos += desc + 16;
    return pos + 4 + qint64(BE(AData, pos, 4)) <= AData.size();
}

// Walks a FLAC file's metadata blocks from APos (at "fLaC"); AAudio gets where the frames
// begin. AProblem, when given, gets what TagLib would not read.
bool WalkFlac(QFile &F, qint64 APos, qint64 &AAudio, QString *AProblem)
{
    qint64 pos = APos + 4;
    int comments = 0;
    for (;;) {
        const QByteArray h = ReadAt(F, pos, 4);
        if (h.size() != 4)
            return false;
        const int type = h.at(0) & 0x7F;
        const qint64 len = BE(h, 1, 3);
        if (AProblem && AProblem->isEmpty() && (type == 4 || type == 6)) {
            const QByteArray data = ReadAt(F, pos + 4, len);
            if (data.size() != len)
                *AProblem = QStringLiteral("a metadata block runs past the end");
            else if (type == 4 && ++comments > 1)
                *AProblem = QStringLiteral("it holds a second Vorbis comment block");
            else if (type == 4)
                *AProblem = XiphProblem(data);
            else if (!FlacPictureReadable(data))
                *AProblem = QStringLiteral("a picture block cannot be read");
        }
        pos += 4 + len;
        if (h.at(0) & 0x80)
            break;
    }
    AAudio = pos;
    return true;
}

class TDigest
{
public:
    explicit TDigest(QFile &F) : FFile(F), FHash(QCryptographicHash::Sha256) {}
    bool Range(qint64 APos, qint64 ALen)
    {
        if (ALen < 0 || (ALen > 0 && !FFile.seek(APos)))
            return false;
        while (ALen > 0) {
            const QByteArray b = FFile.read(std::min<qint64>(ALen, 1 << 20));
            if (b.isEmpty())
                return false;
            FHash.addData(b);
            ALen -= b.size();
        }
        return true;
    }
    void Add(const QByteArray &B) { FHash.addData(B); }
    QByteArray Result() { return FHash.result(); }

private:
    QFile &FFile;
    QCryptographicHash FHash;
};

// RIFF WAVE (little-endian sizes) or AIFF (big-endian): the format and sound chunks.
// AProblem gets a chunk TagLib stops at (a bad name or a size past the end), AID3 the
// contents of an ID3v2 chunk.
QByteArray WalkChunks(QFile &F, bool ABig, QString *AProblem, QByteArray *AID3)
{
    TDigest d(F);
    const qint64 size = F.size();
    qint64 pos = 12;
    bool audio = false;
    while (pos + 8 <= size) {
        const QByteArray h = ReadAt(F, pos, 8);
        if (h.size() != 8)
            return {};
        const QByteArray name = h.left(4);
        const qint64 len = ABig ? BE(h, 4, 4) : LE32(h, 4);
        bool validName = true;
        for (char c : name)
            validName = validName && c >= ' ' && c <= '~';
        if (!validName || pos + 8 + len > size) {
            if (AProblem && AProblem->isEmpty())
                *AProblem = QStringLiteral("a chunk at byte %1 cannot be read").arg(pos);
            if (!validName)
                break;
        }
        const qint64 take = std::min(len, size - pos - 8);
        if (name == "fmt " || name == "data" || name == "COMM" || name == "SSND") {
            d.Add(name);
            if (!d.Range(pos + 8, take))
                return {};
            audio = audio || name == "data" || name == "SSND";
        } else if (AID3 && (name == "id3 " || name == "ID3 ")) {
            *AID3 = ReadAt(F, pos + 8, take);
        }
        pos += 8 + len + (len & 1);
    }
    if (!audio)
        d.Add("no audio");
    return d.Result();
}

// Hands the packets of an Ogg file's first stream to AOnPacket (index, bytes) until it
// returns false; false when a page cannot be read.
bool WalkOgg(QFile &F, const std::function<bool(int, const QByteArray &)> &AOnPacket)
{
    qint64 pos = 0;
    int64_t serial = -1;
    int packet = 0;
    QByteArray current;
    const qint64 size = F.size();
    while (pos + 27 <= size) {
        const QByteArray h = ReadAt(F, pos, 27);
        if (h.size() != 27 || !h.startsWith("OggS"))
            return false;
        const int segments = uint8_t(h.at(26));
        const QByteArray lacing = F.read(segments);
        if (lacing.size() != segments)
            return false;
        qint64 body = 0;
        for (char l : lacing)
            body += uint8_t(l);
        const QByteArray data = F.read(body);
        if (data.size() != body)
            return false;
        const int64_t s = LE32(h, 14);
        if (serial < 0)
            serial = s;
        if (s == serial) {
            qsizetype at = 0;
            for (char l : lacing) {
                current += data.mid(at, uint8_t(l));
                at += uint8_t(l);
                if (uint8_t(l) == 255)
                    continue;
                if (!AOnPacket(packet++, current))
                    return true;
                current.clear();
            }
        }
        pos += 27 + segments + body;
    }
    if (!current.isEmpty())
        AOnPacket(packet, current);
    return true;
}

// How many header packets an Ogg stream's first packet announces; -1 for a codec not known here.
int OggHeaders(const QByteArray &AFirst)
{
    if (AFirst.startsWith("\x01vorbis"))
        return 3;
    if (AFirst.startsWith("OpusHead"))
        return 2;
    if (AFirst.startsWith("\x7F" "FLAC") && AFirst.size() >= 9)
        return 1 + int(BE(AFirst, 7, 2));
    return -1;
}

// The packets of an Ogg stream after its header packets.
QByteArray OggDigest(QFile &F)
{
    TDigest d(F);
    int headers = -1;
    const bool ok = WalkOgg(F, [&](int AIndex, const QByteArray &APacket) {
        if (AIndex == 0)
            headers = OggHeaders(APacket);
        if (headers < 0)
            return false;
        if (AIndex >= headers)
            d.Add(APacket);
        return true;
    });
    return ok && headers >= 0 ? d.Result() : QByteArray();
}

// The Vorbis comment of an Ogg Vorbis or Opus stream (its second packet, without the
// packet's own header and framing bit): what TagLib would not read of it.
QString OggCommentProblem(QFile &F)
{
    QString problem;
    WalkOgg(F, [&](int AIndex, const QByteArray &APacket) {
        if (AIndex == 0)
            return APacket.startsWith("\x01vorbis") || APacket.startsWith("OpusHead");
        if (APacket.startsWith("\x03vorbis"))
            problem = XiphProblem(APacket.mid(7));
        else if (APacket.startsWith("OpusTags"))
            problem = XiphProblem(APacket.mid(8));
        return false;
    });
    return problem;
}

// The child boxes of the box whose contents span [AFrom, ATo): name and contents' bounds.
struct TBox
{
    QByteArray Name;
    qint64 From = 0, To = 0;
};

QList<TBox> Boxes(QFile &F, qint64 AFrom, qint64 ATo)
{
    QList<TBox> out;
    qint64 pos = AFrom;
    while (pos + 8 <= ATo) {
        const QByteArray h = ReadAt(F, pos, 16);
        if (h.size() < 8)
            break;
        qint64 len = BE(h, 0, 4), header = 8;
        if (len == 1 && h.size() == 16) {
            len = qint64(BE(h, 8, 4)) << 32 | BE(h, 12, 4);
            header = 16;
        } else if (len == 0) {
            len = ATo - pos;
        }
        if (len < header || pos + len > ATo)
            break;
        out.append({h.mid(4, 4), pos + header, pos + len});
        pos += len;
    }
    return out;
}

// The contents of the top-level boxes of an MP4 file named ABox.
QByteArray MP4Digest(QFile &F, const QByteArray &ABox)
{
    TDigest d(F);
    for (const TBox &b : Boxes(F, 0, F.size()))
        if (b.Name == ABox && !d.Range(b.From, b.To - b.From))
            return {};
    return d.Result();
}

const QByteArray AsfHeader = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
const QByteArray AsfData = QByteArray::fromHex("3626B2758E66CF11A6D900AA0062CE6C");

// Where the ASF objects end: before the tags appended after them (the APE tag that holds
// the suite's track information, an ID3v1 block) and the one padding byte 0x1E the APE
// writer puts before a tag when the file ends in a zero byte.
qint64 AsfObjectsEnd(QFile &F)
{
    const qint64 size = F.size();
    const qint64 tags = vc::al::TrailingTagsStart(QFile::encodeName(F.fileName()).toStdString());
    if (tags < 0 || tags >= size)
        return size;
    if (tags > 1 && ReadAt(F, tags - 1, 1) == "\x1e" && ReadAt(F, tags - 2, 1) == QByteArray(1, '\0'))
        return tags - 1;
    return tags;
}

QByteArray AsfDigest(QFile &F)
{
    TDigest d(F);
    const qint64 size = AsfObjectsEnd(F);
    qint64 pos = 0;
    bool found = false;
    while (pos + 24 <= size) {
        const QByteArray h = ReadAt(F, pos, 24);
        if (h.size() != 24)
            return {};
        const qint64 len = qint64(LE32(h, 20)) << 32 | LE32(h, 16);
        if (len < 24)
            return {};
        if (h.left(16) == AsfData) {
            found = true;
            if (!d.Range(pos + 24, std::min(len, size - pos) - 24))
                return {};
        }
        pos += len;
    }
    return found ? d.Result() : QByteArray();
}

// TagLib reads the header object whole and copies what follows it as it stands: an object
// (the header, its data or index) that runs past the end of a file cut short would be
// rewritten with a length the file does not hold.
QString AsfProblem(QFile &F)
{
    const qint64 size = AsfObjectsEnd(F);
    qint64 pos = 0;
    while (pos < size) {
        const QByteArray h = ReadAt(F, pos, 24);
        if (h.size() != 24)
            return QStringLiteral("the file ends inside an object header at byte %1").arg(pos);
        const qint64 len = qint64(LE32(h, 20)) << 32 | LE32(h, 16);
        if (len < 24 || len > size - pos)
            return QStringLiteral("the object at byte %1 runs past the end of the file").arg(pos);
        pos += len;
    }
    return {};
}

} // namespace

QString IncompleteTagReason(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(16);
    if (head == AsfHeader)
        return AsfProblem(f);
    QString problem;
    const qint64 id3 = ID3v2Size(head);
    if (id3 > 0)
        problem = ID3v2Problem(ReadAt(f, 0, id3));
    if (!problem.isEmpty())
        return problem;
    if (ReadAt(f, id3, 4) == "fLaC") {
        qint64 audio = 0;
        WalkFlac(f, id3, audio, &problem);
    } else if (head.startsWith("OggS")) {
        problem = OggCommentProblem(f);
    } else if (head.startsWith("RIFF") || head.startsWith("FORM")) {
        QByteArray chunk;
        WalkChunks(f, head.startsWith("FORM"), &problem, &chunk);
        if (problem.isEmpty() && !chunk.isEmpty())
            problem = ID3v2Problem(chunk);
    }
    return problem;
}

QString AppendedTagProblem(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != AsfHeader)
        return {};
    return AsfProblem(f);
}

int MP4ItemAtoms(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // moov / udta / meta (a full box: 4 bytes of version and flags first) / ilst
    const QByteArray path[] = {"moov", "udta", "meta", "ilst"};
    qint64 from = 0, to = f.size();
    for (const QByteArray &name : path) {
        bool found = false;
        for (const TBox &b : Boxes(f, from, to)) {
            if (b.Name == name) {
                from = b.From + (name == "meta" ? 4 : 0);
                to = b.To;
                found = true;
                break;
            }
        }
        if (!found)
            return -1;
    }
    return int(Boxes(f, from, to).size());
}

QByteArray AudioPayloadDigest(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(16);
    if (head.startsWith("RIFF") || head.startsWith("FORM"))
        return WalkChunks(f, head.startsWith("FORM"), nullptr, nullptr);
    if (head.mid(4, 4) == "ftyp")
        return MP4Digest(f, "mdat");
    if (head.startsWith("OggS"))
        return OggDigest(f);
    if (head == AsfHeader)
        return AsfDigest(f);
    const qint64 start = ID3v2Size(head);
    qint64 end = vc::al::TrailingTagsStart(QFile::encodeName(AFileName).toStdString());
    if (end < start)
        return {};
    qint64 audio = start;
    if (ReadAt(f, start, 4) == "fLaC" && !WalkFlac(f, start, audio, nullptr))
        return {};
    TDigest d(f);
    if (!d.Range(audio, end - audio))
        return {};
    return d.Result();
}

} // namespace vc::taglib
