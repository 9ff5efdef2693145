#pragma once
// The two records the player and the transition editor exchange in WM_COPYDATA: the
// edited transition (1884 bytes, dwData 0x8087) and the answer with the next set of files
// (2412 bytes, dwData 1). One codec for both programs. Little endian; texts are UTF-16
// fields of 301 code units.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

constexpr uint64_t kCrossfadeResultKind = 0x8087;
constexpr int kCrossfadeResultSize = 1884;
constexpr uint64_t kCrossfadeFilesKind = 1;
constexpr int kCrossfadeFilesSize = 2412;
// Code units of one text field; a text keeps at most one less and a terminating zero.
constexpr int kCrossfadeTextUnits = 301;

struct TCrossfadeResultData
{
    int32_t Count = 0; // tracks in the set, 1 to 3
    int32_t CueIn[3] = {0, 0, 0};
    int32_t FadeIn[3] = {0, 0, 0};
    int32_t FadeOut[3] = {0, 0, 0};
    int32_t CueOut[3] = {0, 0, 0};
    int32_t Mix[3] = {0, 0, 0}; // ms; negative = none
    float Level[3] = {0, 0, 0}; // dB
    QString FileName[3];
};

struct TCrossfadeFilesData
{
    QString File0;
    QString File1;
    QString File2;
    QString Params;
};

// A zero-filled record of exactly kCrossfadeResultSize bytes; texts longer than 300 code
// units are cut.
QByteArray EncodeCrossfadeResult(const TCrossfadeResultData &AData);
// Empty unless the block is exactly kCrossfadeResultSize bytes and Count is 1 to 3 (a
// larger Count would index past the three slots).
std::optional<TCrossfadeResultData> DecodeCrossfadeResult(const void *AData, qsizetype ASize);

// Whether a text goes into a field whole; a cut path would name another file.
bool CrossfadeTextFits(const QString &AText);
QByteArray EncodeCrossfadeFiles(const TCrossfadeFilesData &AData);
// Empty unless the block is exactly kCrossfadeFilesSize bytes.
std::optional<TCrossfadeFilesData> DecodeCrossfadeFiles(const void *AData, qsizetype ASize);

} // namespace vc
