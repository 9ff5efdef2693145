/*
 * Reduces one part of an audio file to 16-bit peaks and joins such parts into a single array for
 * drawing. ReadPeakPart opens its own decode stream, seeks to a little before the part, drops that
 * lead and stores one peak per 8 floats. It shares nothing with other calls but the caller's
 * progress counters and stop function, so parts can be read side by side. JoinPeakParts then lays
 * them out in equal widths set by the first part.
 */
#include "audio/waveform_peaks.h"

#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vc {

namespace {

// Frees the stream on every return path of ReadPeakPart.
struct TStream
{
    HSTREAM H = 0;
    ~TStream()
    {
        if (H)
            BASS_StreamFree(H);
    }
};

} // namespace

TPeakPart ReadPeakPart(const QString &AFileName, double ARS, double ARE, const std::function<bool()> &AStop,
                       TPeakProgress *AProgress)
{
    TPeakPart part;
    BASS_SetDevice(0);
    TStream s;
    s.H = BASS_StreamCreateFile(FALSE, AFileName.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!s.H)
        return part;
    const QWORD rawLen = BASS_ChannelGetLength(s.H, BASS_POS_BYTE);
    if (rawLen == QWORD(-1))
        return part;
    const int64_t length = int64_t(rawLen);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(s.H, &info);
    // Bytes of one float frame, 8 for stereo. The floor of 1 keeps the division below valid if the
    // channel count is 0.
    const int64_t frame = std::max<int64_t>(1, int64_t(info.chans) * 4);

    const double partBytes = double(length) * (ARE - ARS);
    if (AProgress)
        AProgress->Total.store(int64_t(partBytes), std::memory_order_relaxed);
    // A quarter of 1280000 bytes is 320000 bytes or 80000 floats, giving 10000 + 1 peaks.
    const int64_t count = int64_t(std::nearbyint(double(length) / 4 * (ARE - ARS) / 8)) + 1;
    part.FileData.assign(size_t(count), 0);
    // Whole groups per block: a group cut at a block's end would lose its peak.
    const int64_t blockBytes = std::max<int64_t>(32, std::min(count, kPeakBlockBytesMax) / 32 * 32);
    std::vector<float> buf(size_t(blockBytes / 4));

    int64_t pre = int64_t(BASS_ChannelSeconds2Bytes(s.H, 0.1));
    const int64_t start = int64_t(std::nearbyint(double(length) * ARS)) / frame * frame;
    // The first part starts at 0 and so has no pre-roll.
    pre = std::min(pre, start);
    BASS_ChannelSetPosition(s.H, QWORD(start - pre), BASS_POS_BYTE | BASS_POS_SCAN);
    for (int64_t left = pre; left > 0;) {
        // Capped at what is left, so the drop ends at the part's start and not a block later.
        const DWORD got = BASS_ChannelGetData(s.H, buf.data(), DWORD(std::min<int64_t>(left, blockBytes)));
        if (got == 0 || got == DWORD(-1))
            break;
        left -= got;
    }

    int64_t stored = 0, total = 0;
    float maxv = 0;
    bool full = false;
    while (!full) {
        const DWORD got = BASS_ChannelGetData(s.H, buf.data(), DWORD(blockBytes));
        if (got == 0 || got == DWORD(-1))
            break;
        const size_t floats = got / 4;
        float groupMax = 0;
        for (size_t j = 0; j < floats; ++j) {
            const float v = std::fabs(buf[j]);
            maxv = std::max(maxv, v);
            groupMax = std::max(groupMax, v);
            if ((j + 1) % 8 == 0) {
                // The last block usually runs past the part; once the slots are used up the rest
                // is dropped.
                if (stored >= count) {
                    full = true;
                    break;
                }
                // Full scale 1.0 gives 16384, so decoded samples up to nearly 2.0 still fit before
                // the clamp.
                const double peak = std::trunc(double(groupMax) * 16384);
                part.FileData[size_t(stored++)] = int16_t(std::clamp(peak, -32768.0, 32767.0));
                groupMax = 0;
            }
        }
        total += got;
        // Done can end above Total, since the last block may cross the part's end.
        if (AProgress)
            AProgress->Done.store(total, std::memory_order_relaxed);
        if ((AStop && AStop()) || double(total) > partBytes)
            break;
    }
    part.MaxFileData = maxv;
    // A file that opens but has no samples gets 1, because JoinPeakParts takes 0 as a failed part.
    part.Len = length == 0 ? 1 : length;
    part.BytesInSecond = int(BASS_ChannelSeconds2Bytes(s.H, 1.0));
    return part;
}

TJoinedPeaks JoinPeakParts(const std::vector<const TPeakPart *> &AParts)
{
    TJoinedPeaks j;
    if (AParts.empty() || !AParts[0])
        return j;
    const TPeakPart &first = *AParts[0];
    const size_t n = first.FileData.size();
    // Part i starts at slot n × i, so with 10001 peaks the third begins at 20002. A null part
    // leaves its slots at zero, keeping the later ones in place.
    j.FileData.assign(n * AParts.size(), 0);
    for (size_t i = 0; i < AParts.size(); ++i) {
        if (!AParts[i])
            continue;
        const TFileData &d = AParts[i]->FileData;
        std::copy_n(d.begin(), std::min(n, d.size()), j.FileData.begin() + std::ptrdiff_t(n * i));
        j.MaxFileData = std::max(j.MaxFileData, AParts[i]->MaxFileData);
    }
    // A silent file draws flat under full scale; a silent part alone says nothing.
    if (j.MaxFileData == 0)
        j.MaxFileData = 1;
    j.FileLen = first.Len;
    j.BytesInSecond = first.BytesInSecond;
    j.Ready = first.Len > 0 && first.BytesInSecond > 0;
    return j;
}

} // namespace vc
