/*
 * Packs a picture-scaling request into one byte block and unpacks it again: a 16-byte head of four
 * 32-bit numbers, then the picture. The decoder checks the block's size against the head before it
 * builds a request.
 */
#include "core/picturescale.h"

namespace vc {

namespace {

void PutU32(QByteArray &AOut, uint32_t AValue)
{
    // Shifting fixes the byte order whatever the machine's own: 0x0102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        AOut.append(char((AValue >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const uchar *AData)
{
    return uint32_t(AData[0]) | uint32_t(AData[1]) << 8 | uint32_t(AData[2]) << 16 | uint32_t(AData[3]) << 24;
}

} // namespace

QByteArray EncodePictureScaleRequest(const TPictureScaleRequest &ARequest)
{
    QByteArray r;
    r.reserve(kPictureScaleHeadSize + ARequest.Picture.size());
    PutU32(r, ARequest.Id);
    PutU32(r, uint32_t(ARequest.Width));
    PutU32(r, uint32_t(ARequest.Height));
    PutU32(r, uint32_t(ARequest.Picture.size()));
    r.append(ARequest.Picture);
    return r;
}

std::optional<TPictureScaleRequest> DecodePictureScaleRequest(const void *AData, qsizetype ASize)
{
    if (!AData || ASize < kPictureScaleHeadSize)
        return std::nullopt;
    const auto *p = static_cast<const uchar *>(AData);
    // A record cut short (or with bytes after the picture) is no request.
    if (qsizetype(GetU32(p + 12)) != ASize - kPictureScaleHeadSize)
        return std::nullopt;
    TPictureScaleRequest r;
    r.Id = GetU32(p);
    r.Width = int32_t(GetU32(p + 4));
    r.Height = int32_t(GetU32(p + 8));
    // A deep copy, so the result does not depend on the caller's block staying alive.
    r.Picture = QByteArray(reinterpret_cast<const char *>(p + kPictureScaleHeadSize), ASize - kPictureScaleHeadSize);
    return r;
}

} // namespace vc
