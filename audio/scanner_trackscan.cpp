#include "audio/scanner_trackscan.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
// Files up to this size are always opened with an exact length: cheap, and short
// files are the ones whose estimated length is most often wrong.
constexpr int64_t SmallFileSize = 2097152;
// The start scan reads a block in pieces of this size and stops at the first
// sound: what lies behind it in the block would only be decoded to be ignored.
constexpr DWORD PieceBytes = 16384;
// The walk back from the end reads this much before its first block: most tracks
// sound up to their last moments, and then the piece answers alone.
constexpr DWORD EndPieceBytes = 65536;
} // namespace

TTrackScanner::TTrackScanner(double ASilenceThresholdStart, double ASilenceThresholdEnd,
                             double AReplayGain, double AMixThreshold, bool APrescan,
                             double APlaybackLevel, double AMixStartThreshold)
    : FMixThreshold(AMixThreshold),
      FMixStartThreshold(AMixStartThreshold),
      FSilenceThresholdStart(ASilenceThresholdStart),
      FSilenceThresholdEnd(ASilenceThresholdEnd),
      FPrescan(APrescan)
{
    const double g = std::clamp(AReplayGain + APlaybackLevel, -50.0, 50.0);
    FAmp = std::pow(10.0, g / 20.0);
}

TTrackScanner::~TTrackScanner()
{
    if (FChan && !FSkipDeinit)
        BASS_StreamFree(FChan);
}

void TTrackScanner::SetChannel(DWORD AChannel)
{
    FChan = AChannel;
    FSkipDeinit = true;
}

DWORD TTrackScanner::TakeChannel()
{
    if (FSkipDeinit || !FKeep)
        return 0;
    const DWORD h = FChan;
    FChan = 0;
    return h;
}

void TTrackScanner::ApplyLevelDb(double ADb)
{
    FAmp *= std::pow(10.0, ADb / 20.0);
}

bool TTrackScanner::Open()
{
    if (!FSkipDeinit) {
        if (FChan) { // kept by an earlier scan and not taken
            BASS_StreamFree(FChan);
            FChan = 0;
        }
        QFileInfo fi(FFN);
        if (!fi.exists() || !fi.isFile())
            return false;
        const bool prescan = FPrescan || fi.size() <= SmallFileSize;
        // Marks are never computed from an estimated length (a VBR file
        // without a header, a file cut short): the exact length always, which
        // costs a packet count for the common formats. PrescannedLength still
        // tells whether the caller's own setting asked for it.
        const DWORD flags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE | BASS_STREAM_PRESCAN;
        FChan = BASS_StreamCreateFile(FALSE, FFN.utf16(), 0, 0, flags);
        if (!FChan)
            return false;
        FLen = int64_t(BASS_ChannelGetLength(FChan, BASS_POS_BYTE));
        if (prescan)
            FScanData.PrescannedLength = FLen;
    } else {
        if (!FChan)
            return false;
        FLen = int64_t(BASS_ChannelGetLength(FChan, BASS_POS_BYTE));
    }
    if (FLen < 0) // the library's -1 for "unknown"
        FLen = 0;
    FScanData.length_bytes = FLen;
    FScanData.length_sec = BASS_ChannelBytes2Seconds(FChan, QWORD(FLen));
    return true;
}

TTrackScanData TTrackScanner::Scan(const QString &FN, TTrackScanType ScanType)
{
    FFN = FN;
    FUnread = 0;
    FScanData = TTrackScanData();
    FScanData.PrescannedLength = -1;
    FScanData.DetectedMixPoint = -1;
    FScanData.start_sec = FStartSec;
    if (FStartSec >= 0)
        FScanData.start_bytes = -1;
    FScanData.end_sec = FEndSec;
    if (FEndSec >= 0)
        FScanData.end_bytes = -1;

    const bool opened = Open();
    if (opened) {
        if (ScanType & stSilence)
            ScanSilence();
    }
    // A given cue-out becomes the end silence (negative when the file did not open).
    if (FScanData.end_bytes == -1 && FScanData.end_sec >= 0)
        FScanData.end_sec = FScanData.length_sec - FScanData.end_sec;
    if (opened) {
        if (ScanType & stMix)
            ScanMix();
        if (ScanType & stMixStart)
            ScanMixStart();
        if (!FSkipDeinit && !FKeep) {
            BASS_StreamFree(FChan);
            FChan = 0;
        }
    }
    if (FScanData.start_sec == -1)
        FScanData.start_sec = 0;
    if (FScanData.end_sec == -1)
        FScanData.end_sec = 0;
    return FScanData;
}

int64_t TTrackScanner::ReadBlock() { return ReadInto(0, BlockBytes); }

int64_t TTrackScanner::ReadInto(int64_t AOffset, DWORD ABytes)
{
    FBuf.resize(BlockBytes / 4);
    float *dst = FBuf.data() + AOffset / 4;
    const DWORD got = BASS_ChannelGetData(FChan, dst, ABytes | BASS_DATA_FLOAT);
    if (got == DWORD(-1))
        return -1;
    const size_t n = got / 4;
    const float amp = float(FAmp);
    if (amp != 1.0f)
        for (size_t i = 0; i < n; ++i)
            dst[i] *= amp;
    return int64_t(got);
}

void TTrackScanner::SkipUnread()
{
    while (FUnread > 0) {
        const int64_t got = ReadInto(0, DWORD(std::min<int64_t>(FUnread, BlockBytes)));
        if (got <= 0)
            break;
        FUnread -= got;
    }
    FUnread = 0;
}

int64_t TTrackScanner::LastSoundBefore(int64_t AFrom, int64_t ALow, bool AClampToLow,
                                       double AThreshold, int64_t AFallback)
{
    const float t = float(AThreshold);
    FUnread = 0; // every step positions first
    int64_t q = AFrom;
    const int64_t first = std::max<int64_t>(AFrom - int64_t(BlockBytes), AClampToLow ? ALow : 0);
    if (!FSkipDeinit && AFrom - first > int64_t(EndPieceBytes)) {
        // The first block's last piece first, then the rest of that block: the same
        // samples searched in the same order. Anything less than asked for (a length
        // that is not the data's) and the walk starts over as always.
        const int64_t at = AFrom - int64_t(EndPieceBytes);
        auto lastLoud = [this, t](int64_t AEnd) {
            int64_t k = AEnd / 4 - 1;
            while (k >= 0 && std::fabs(FBuf[size_t(k)]) <= t)
                --k;
            return k;
        };
        if (BASS_ChannelSetPosition(FChan, QWORD(at), BASS_POS_BYTE) &&
            ReadInto(0, EndPieceBytes) == int64_t(EndPieceBytes)) {
            if (const int64_t k = lastLoud(EndPieceBytes); k >= 0)
                return at + (k + 1) * 4;
            const DWORD rest = DWORD(at - first);
            if (BASS_ChannelSetPosition(FChan, QWORD(first), BASS_POS_BYTE) && ReadInto(0, rest) == int64_t(rest)) {
                if (const int64_t k = lastLoud(rest); k >= 0)
                    return first + (k + 1) * 4;
                q = first;
            }
        }
    }
    while (ALow < q) {
        const int64_t prev = q;
        q = std::max<int64_t>(q - int64_t(BlockBytes), AClampToLow ? ALow : 0);
        if (!BASS_ChannelSetPosition(FChan, QWORD(q), BASS_POS_BYTE))
            return FLen;
        const int64_t got = ReadBlock();
        if (got < 0) {
            // the end of the data counts as nothing read; anything else is a read error
            if (BASS_ErrorGetCode() == BASS_ERROR_ENDED)
                return q + int64_t(BlockBytes);
            return FLen;
        }
        if (got == 0)
            return q + int64_t(BlockBytes);
        // A block clamped at the lower bound reaches past where the last one began (past
        // AFrom on the first step): what lies there is not searched.
        int64_t k = std::min<int64_t>(got, prev - q) / 4 - 1;
        while (k >= 0 && std::fabs(FBuf[size_t(k)]) <= t)
            --k;
        if (k >= 0)
            return q + (k + 1) * 4;
    }
    return AFallback;
}

void TTrackScanner::ScanSilence()
{
    int64_t p = 0;
    if (FScanData.start_sec < 0) {
        const float t = float(FSilenceThresholdStart);
        const float quarter = t / 4;
        // a file stream of our own is read in pieces; a caller's channel (which
        // may give less than asked before its end) a block at a time
        const DWORD piece = FSkipDeinit ? BlockBytes : PieceBytes;
        while (BASS_ChannelIsActive(FChan) != BASS_ACTIVE_STOPPED) {
            // one block, read only as far as its first sound
            int64_t got = 0;
            int64_t i = 0;
            while (got < int64_t(BlockBytes)) {
                const DWORD want = DWORD(std::min<int64_t>(piece, int64_t(BlockBytes) - got));
                const int64_t r = ReadInto(got, want);
                if (r <= 0)
                    break;
                got += r;
                const int64_t n = got / 4;
                while (i < n && std::fabs(FBuf[size_t(i)]) <= t)
                    ++i;
                if (i < n) {
                    if (r == int64_t(want))
                        FUnread = int64_t(BlockBytes) - got;
                    break;
                }
                if (r < int64_t(want))
                    break; // the end of the data
            }
            if (got <= 0)
                break;
            const int64_t n = got / 4;
            p += i * 4;
            if (i < n) {
                // back to where the rise began, so a soft attack is not clipped
                for (int64_t k = i - 1; k >= 0 && std::fabs(FBuf[size_t(k)]) > quarter; --k)
                    p -= 4;
                break;
            }
        }
        const int64_t b = int64_t(BASS_ChannelSeconds2Bytes(FChan, 0.025));
        p = p < b ? p - p / 2 : p - b;
        FScanData.start_bytes = p;
        FScanData.start_sec = BASS_ChannelBytes2Seconds(FChan, QWORD(p));
    } else {
        p = 0;
    }

    if (FScanData.end_sec < 0) {
        const int64_t result =
            LastSoundBefore(FLen, p, false, FSilenceThresholdEnd, p);
        if (result > FLen) {
            FLen = result;
        }
        FScanData.end_bytes = FLen - result;
        FScanData.end_sec = BASS_ChannelBytes2Seconds(FChan, QWORD(FScanData.end_bytes));
    }
}

void TTrackScanner::ScanMix()
{
    FScanData.DetectedMixPoint = -1;
    int64_t l = FLen;
    if (FScanData.end_sec > 0) {
        const int64_t endSil = FScanData.end_bytes >= 0
                                   ? FScanData.end_bytes
                                   : int64_t(BASS_ChannelSeconds2Bytes(FChan, FScanData.end_sec));
        l = std::max<int64_t>(FLen - endSil, 0);
    }
    const int64_t window = int64_t(BASS_ChannelSeconds2Bytes(FChan, 60.0));
    const int64_t low = std::max<int64_t>(l - window, 0);
    // the walk stays inside the window, so older sound never moves the point back
    int64_t m = LastSoundBefore(l, low, true, FMixThreshold, -1);
    if (m < 0) {
        // Nothing above the threshold: a track that is quiet from its very start has no
        // point to mix out of (taking the window's start would skip it whole); a longer
        // one mixes out of its quiet last minute.
        if (low == 0)
            return;
        m = low;
    }
    const int64_t rest = std::max<int64_t>(FLen - m, 0);
    FScanData.DetectedMixPoint =
        int64_t(std::trunc(BASS_ChannelBytes2Seconds(FChan, QWORD(rest)) * 1000.0));
}

void TTrackScanner::ScanMixStart()
{
    const float t = float(FMixStartThreshold);
    SkipUnread();
    // the result is capped at 60 s, so there is no need to read past that
    const int64_t cap = int64_t(BASS_ChannelSeconds2Bytes(FChan, 60.0));
    int64_t counted = 0;
    while (counted <= cap && BASS_ChannelIsActive(FChan) != BASS_ACTIVE_STOPPED) {
        const int64_t got = ReadBlock();
        if (got <= 0)
            break;
        const int64_t n = got / 4;
        int64_t i = 0;
        while (i < n && std::fabs(FBuf[size_t(i)]) <= t)
            ++i;
        counted += i * 4;
        if (i < n)
            break;
    }
    const double ms = std::trunc(BASS_ChannelBytes2Seconds(FChan, QWORD(counted)) * 1000.0);
    FScanData.DetectedMixStartPoint = int64_t(std::clamp(ms, 0.0, 60000.0));
}
