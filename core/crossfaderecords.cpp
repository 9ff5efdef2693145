#include "core/crossfaderecords.h"

#include "core/formatting.h"

#include <QtEndian>
#include <cstring>

namespace vc {

namespace {

constexpr int kFieldBytes = kCrossfadeTextUnits * 2;
// Offsets in the result record.
constexpr int kOffCount = 0;
constexpr int kOffCueIn = 4;
constexpr int kOffFadeIn = 16;
constexpr int kOffFadeOut = 28;
constexpr int kOffCueOut = 40;
constexpr int kOffMix = 52;
constexpr int kOffLevel = 64;
constexpr int kOffNames = 76;

void PutText(char *AField, const QString &AText)
{
    // At most 300 units, so the field always ends with a zero.
    char16_t buf[kCrossfadeTextUnits] = {};
    StrToWideBuf(AText, buf, kCrossfadeTextUnits - 2);
    qToLittleEndian<char16_t>(buf, kCrossfadeTextUnits, AField);
}

QString GetText(const uchar *AField)
{
    char16_t buf[kCrossfadeTextUnits];
    qFromLittleEndian<char16_t>(AField, kCrossfadeTextUnits, buf);
    return WideBufToStr(buf, kCrossfadeTextUnits);
}

void PutInts(char *ABlock, int AOffset, const int32_t (&AValues)[3])
{
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<int32_t>(AValues[i], ABlock + AOffset + 4 * i);
}

void GetInts(const uchar *ABlock, int AOffset, int32_t (&AValues)[3])
{
    for (int i = 0; i < 3; ++i)
        AValues[i] = qFromLittleEndian<int32_t>(ABlock + AOffset + 4 * i);
}

} // namespace

QByteArray EncodeCrossfadeResult(const TCrossfadeResultData &AData)
{
    QByteArray b(kCrossfadeResultSize, '\0');
    char *p = b.data();
    qToLittleEndian<int32_t>(AData.Count, p + kOffCount);
    PutInts(p, kOffCueIn, AData.CueIn);
    PutInts(p, kOffFadeIn, AData.FadeIn);
    PutInts(p, kOffFadeOut, AData.FadeOut);
    PutInts(p, kOffCueOut, AData.CueOut);
    PutInts(p, kOffMix, AData.Mix);
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &AData.Level[i], 4);
        qToLittleEndian<uint32_t>(bits, p + kOffLevel + 4 * i);
        PutText(p + kOffNames + kFieldBytes * i, AData.FileName[i]);
    }
    return b;
}

std::optional<TCrossfadeResultData> DecodeCrossfadeResult(const void *AData, qsizetype ASize)
{
    if (!AData || ASize != kCrossfadeResultSize)
        return std::nullopt;
    const auto *p = static_cast<const uchar *>(AData);
    TCrossfadeResultData d;
    d.Count = qFromLittleEndian<int32_t>(p + kOffCount);
    if (d.Count < 1 || d.Count > 3)
        return std::nullopt;
    GetInts(p, kOffCueIn, d.CueIn);
    GetInts(p, kOffFadeIn, d.FadeIn);
    GetInts(p, kOffFadeOut, d.FadeOut);
    GetInts(p, kOffCueOut, d.CueOut);
    GetInts(p, kOffMix, d.Mix);
    for (int i = 0; i < 3; ++i) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(p + kOffLevel + 4 * i);
        std::memcpy(&d.Level[i], &bits, 4);
        d.FileName[i] = GetText(p + kOffNames + kFieldBytes * i);
    }
    return d;
}

QByteArray EncodeCrossfadeFiles(const TCrossfadeFilesData &AData)
{
    QByteArray b(kCrossfadeFilesSize, '\0');
    char *p = b.data();
    PutText(p, AData.File0);
    PutText(p + kFieldBytes, AData.File1);
    PutText(p + 2 * kFieldBytes, AData.File2);
    PutText(p + 3 * kFieldBytes, AData.Params);
    return b;
}

std::optional<TCrossfadeFilesData> DecodeCrossfadeFiles(const void *AData, qsizetype ASize)
{
    if (!AData || ASize != kCrossfadeFilesSize)
        return std::nullopt;
    const auto *p = static_cast<const uchar *>(AData);
    TCrossfadeFilesData d;
    d.File0 = GetText(p);
    d.File1 = GetText(p + kFieldBytes);
    d.File2 = GetText(p + 2 * kFieldBytes);
    d.Params = GetText(p + 3 * kFieldBytes);
    return d;
}

} // namespace vc
