/*
 * Turns the two transition records into byte blocks and back. Encoder and decoder walk the same
 * member tables and offsets, so a change to a table changes both directions together. Text passes
 * through PutText and GetText in both records, and CrossfadeTextFits uses the same pair to tell
 * beforehand whether a text survives.
 */
#include "core/crossfaderecords.h"

#include "core/formatting.h"

#include <QtEndian>
#include <cstring>

namespace vc {

namespace {

// 301 units of two bytes make 602 bytes, so three names from offset 76 end at 1882; the last two
// bytes of the 1884 stay zero.
constexpr int kFieldBytes = kCrossfadeTextUnits * 2;
// The result record: Count, five arrays of three int32 from offset 4, three float32
// levels at 64, three names at 76.
constexpr int kOffIntArrays = 4;
constexpr int kOffLevel = 64;
constexpr int kOffNames = 76;
// The order of this table is the order in the record: CueIn at 4, FadeIn at 16, up to Mix at 52,
// ending at 64 where the levels begin.
constexpr int32_t (TCrossfadeResultData::*const kIntArrays[])[3] = {
    &TCrossfadeResultData::CueIn, &TCrossfadeResultData::FadeIn, &TCrossfadeResultData::FadeOut,
    &TCrossfadeResultData::CueOut, &TCrossfadeResultData::Mix};
// The files record: four text fields in a row.
constexpr QString TCrossfadeFilesData::*const kFileFields[] = {&TCrossfadeFilesData::File0, &TCrossfadeFilesData::File1,
                                                              &TCrossfadeFilesData::File2, &TCrossfadeFilesData::Params};

void PutText(char *AField, const QString &AText)
{
    // At most 300 units, so the field always ends with a zero.
    char16_t buf[kCrossfadeTextUnits] = {};
    StrToWideBuf(AText, buf, kCrossfadeTextUnits - 2);
    qToLittleEndian<char16_t>(buf, kCrossfadeTextUnits, AField);
}

QString GetText(const uchar *AField)
{
    // The units go through a local array because a field in a received block need not be aligned
    // for char16_t.
    char16_t buf[kCrossfadeTextUnits];
    qFromLittleEndian<char16_t>(AField, kCrossfadeTextUnits, buf);
    return WideBufToStr(buf, kCrossfadeTextUnits);
}

} // namespace

QByteArray EncodeCrossfadeResult(const TCrossfadeResultData &AData)
{
    QByteArray b(kCrossfadeResultSize, '\0');
    char *p = b.data();
    qToLittleEndian<int32_t>(AData.Count, p);
    int off = kOffIntArrays;
    for (const auto field : kIntArrays)
        for (int32_t v : AData.*field) {
            qToLittleEndian<int32_t>(v, p + off);
            off += 4;
        }
    for (int i = 0; i < 3; ++i) {
        // The float's bits are copied into an integer so that the byte order can be set without
        // changing the value.
        uint32_t bits;
        std::memcpy(&bits, &AData.Level[i], 4);
        qToLittleEndian<uint32_t>(bits, p + kOffLevel + 4 * i);
        PutText(p + kOffNames + kFieldBytes * i, AData.FileName[i]);
    }
    return b;
}

std::optional<TCrossfadeResultData> DecodeCrossfadeResult(const void *AData, qsizetype ASize)
{
    // The exact size is what keeps the fixed offsets below inside the block.
    if (!AData || ASize != kCrossfadeResultSize)
        return std::nullopt;
    const auto *p = static_cast<const uchar *>(AData);
    TCrossfadeResultData d;
    d.Count = qFromLittleEndian<int32_t>(p);
    if (d.Count < 1 || d.Count > 3)
        return std::nullopt;
    int off = kOffIntArrays;
    for (const auto field : kIntArrays)
        for (int32_t &v : d.*field) {
            v = qFromLittleEndian<int32_t>(p + off);
            off += 4;
        }
    for (int i = 0; i < 3; ++i) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(p + kOffLevel + 4 * i);
        std::memcpy(&d.Level[i], &bits, 4);
        d.FileName[i] = GetText(p + kOffNames + kFieldBytes * i);
    }
    return d;
}

bool CrossfadeTextFits(const QString &AText)
{
    // Comparing after a round trip catches whatever the two helpers would change, not just excess
    // length.
    char field[kFieldBytes];
    PutText(field, AText);
    return GetText(reinterpret_cast<const uchar *>(field)) == AText;
}

QByteArray EncodeCrossfadeFiles(const TCrossfadeFilesData &AData)
{
    // Four fields take 2408 bytes; the last four of the 2412 stay zero.
    QByteArray b(kCrossfadeFilesSize, '\0');
    int off = 0;
    for (const auto field : kFileFields) {
        PutText(b.data() + off, AData.*field);
        off += kFieldBytes;
    }
    return b;
}

std::optional<TCrossfadeFilesData> DecodeCrossfadeFiles(const void *AData, qsizetype ASize)
{
    if (!AData || ASize != kCrossfadeFilesSize)
        return std::nullopt;
    const auto *p = static_cast<const uchar *>(AData);
    TCrossfadeFilesData d;
    int off = 0;
    for (const auto field : kFileFields) {
        d.*field = GetText(p + off);
        off += kFieldBytes;
    }
    return d;
}

} // namespace vc
