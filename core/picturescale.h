#pragma once
// The request by which the player asks the helper to scale a track's picture (WM_COPYDATA,
// dwData 0): the request's number, the width and height wanted and the picture's length,
// each 32 bits little endian, then the picture's bytes. One codec for the player and the
// helper.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace vc {

constexpr uint64_t kPictureScaleKind = 0;
constexpr int kPictureScaleHeadSize = 16;

struct TPictureScaleRequest
{
    uint32_t Id = 0; // the helper's answer carries it as its dwData
    int32_t Width = 0;
    int32_t Height = 0;
    QByteArray Picture;
};

QByteArray EncodePictureScaleRequest(const TPictureScaleRequest &ARequest);
// Empty unless the block holds the head and exactly the picture bytes its length names.
std::optional<TPictureScaleRequest> DecodePictureScaleRequest(const void *AData, qsizetype ASize);

} // namespace vc
