/*
 * Keeps a recorded take in memory as float samples, edits it with one step of undo, and turns it
 * into meter values, a waveform, a FLAC file and a playlist. Start sets the format and empties the
 * take, Append grows it, and ReadAt and Samples copy data out, all under one lock. The free
 * functions hold no state and work on such copies. For a hand-over, the FLAC file and then the
 * playlist must exist before InsertIntoReceiver runs, because that call passes no file name.
 */
#include "voxtaker/vt_take.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsstore.h"
#include "core/tracklisthandover.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vc::voxtaker {

void TTake::Start(int AFreq, int AChans)
{
    std::lock_guard lock(FLock);
    FRecData.clear();
    FRecSampleCount = 0;
    // The fallbacks keep both values positive, so BytesPerSecond cannot become zero or negative
    // here.
    FFreq = AFreq > 0 ? AFreq : 44100;
    FChans = AChans > 0 ? AChans : 2;
}

void TTake::Append(const float *ASamples, size_t ACount)
{
    std::lock_guard lock(FLock);
    FRecData.insert(FRecData.end(), ASamples, ASamples + ACount);
    FRecSampleCount += int64_t(ACount);
}

int64_t TTake::RecSampleCount() const
{
    std::lock_guard lock(FLock);
    return FRecSampleCount;
}

bool TTake::LimitReached() const
{
    std::lock_guard lock(FLock);
    // Four bytes per sample. At 44100 Hz stereo the limit is 352800 * 1200 = 423360000 bytes, so
    // sample 105840001 is the first to pass it. The cast comes before the multiplication so that
    // high rates with many channels do not overflow int.
    return FRecSampleCount * 4 > int64_t(BytesPerSecond()) * kMaxTakeSeconds;
}

TRecData TTake::Samples() const
{
    std::lock_guard lock(FLock);
    return FRecData;
}

size_t TTake::Size() const
{
    std::lock_guard lock(FLock);
    return FRecData.size();
}

bool TTake::CanUndo() const
{
    std::lock_guard lock(FLock);
    return !FUndoData.empty();
}

// Takes no lock itself: the caller must hold FLock, so that copy and edit form one step. Each call
// overwrites the previous copy, hence a single level of undo.
void TTake::SaveUndo()
{
    FUndoData = FRecData;
}

void TTake::DeleteBeforeCursor(int64_t ACursorBytes)
{
    std::lock_guard lock(FLock);
    SaveUndo();
    // Bytes become a sample index, rounded down: cursor 10 gives 2. A negative cursor deletes
    // nothing, and one past the end deletes everything.
    const size_t k = std::min(size_t(std::max<int64_t>(0, ACursorBytes / 4)), FRecData.size());
    FRecData.erase(FRecData.begin(), FRecData.begin() + ptrdiff_t(k));
}

void TTake::DeleteAfterCursor(int64_t ACursorBytes)
{
    std::lock_guard lock(FLock);
    SaveUndo();
    const size_t k = std::min(size_t(std::max<int64_t>(0, ACursorBytes / 4)), FRecData.size());
    FRecData.resize(k);
}

void TTake::Normalize()
{
    std::lock_guard lock(FLock);
    SaveUndo();
    float p = 0;
    for (float s : FRecData)
        p = std::max(p, std::fabs(s));
    // A silent or empty take has no peak to scale to, and dividing by zero would fill it with NaN.
    // Otherwise the peak lands on 1.0: with a peak of 0.5, a sample of 0.25 becomes 0.5.
    if (p == 0)
        return;
    for (float &s : FRecData)
        s /= p;
}

void TTake::Undo()
{
    // Needs CanUndo to be true, since with no copy held the assignment would empty the take.
    // Clearing the copy afterwards means there is no redo.
    std::lock_guard lock(FLock);
    FRecData = FUndoData;
    FUndoData.clear();
}

size_t TTake::ReadAt(size_t &APos, float *AOut, size_t ACount) const
{
    std::lock_guard lock(FLock);
    // An edit between two reads can leave APos beyond the end. Without this check the unsigned
    // subtraction below would wrap to a huge count.
    if (APos >= FRecData.size())
        return 0;
    const size_t n = std::min(ACount, FRecData.size() - APos);
    std::copy_n(FRecData.begin() + ptrdiff_t(APos), n, AOut);
    APos += n;
    return n;
}

double GainFactor(int AGainDb)
{
    // Decibels to an amplitude factor: 0 gives 1, 20 gives 10, -20 gives 0.1.
    return std::pow(10.0, AGainDb / 20.0);
}

uint32_t BlockPeaks(const float *ASamples, size_t ACount)
{
    float left = 0, right = 0;
    for (size_t i = 0; i < ACount; ++i) {
        // Magnitudes: a negative half-wave is as loud as a positive one.
        const float v = std::fabs(ASamples[i]);
        if (i % 2 == 0)
            left = std::max(left, v);
        else
            right = std::max(right, v);
    }
    // Samples above 1.0 are capped at 32768, which still fits in 16 bits, so left never carries
    // into right. Left 0.5 and right 1.0 give (32768 << 16) + 16384.
    const auto scale = [](float AV) { return uint32_t(std::min(32768.0f, AV * 32768.0f)); };
    return (scale(right) << 16) + scale(left);
}

QString RecTimeText(int64_t ASampleCount, int ABytesPerSecond)
{
    // For 5578650 samples at 352800 bytes per second this is 63250 ms, shown as "[rec] 1:03.2".
    // Tenths are cut, not rounded, and minutes run on past 59.
    const int64_t ms = ABytesPerSecond > 0 ? int64_t(std::trunc(double(ASampleCount) * 4 / ABytesPerSecond * 1000)) : 0;
    return QStringLiteral("[rec] %1:%2.%3")
        .arg(ms / 60000)
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 100) % 10);
}

QString ProposedFileName(const QDateTime &ANow)
{
    return ANow.toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QStringLiteral(".flac");
}

void BuildWaveform(const TRecData &ASamples, int AGainDb, TFileData &APeaks, float &AMax, int64_t &AFileLen)
{
    const double g = GainFactor(AGainDb);
    APeaks.assign(ASamples.size(), 0);
    AMax = 0;
    for (size_t i = 0; i < ASamples.size(); ++i) {
        // At 0 dB a sample of 1.0 becomes 16384, half the 16-bit range, so 6 dB of gain still fits
        // (about 32690) while 7 dB is clamped.
        const double v = std::nearbyint(ASamples[i] * g * 16384);
        APeaks[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
        AMax = std::max(AMax, std::fabs(ASamples[i]));
    }
    // The byte offset of the last sample, not the total size: 1000 samples give 3996. The empty
    // case is separate because size() - 1 would wrap.
    AFileLen = ASamples.empty() ? 0 : int64_t(ASamples.size() - 1) * 4;
}

bool SaveTakeFlac(const TRecData &ASamples, int AFreq, int AChans, int AGainDb, const QString &AFile,
                  QString &AError)
{
    const auto fail = [&](const QString &AContext) {
        AError = QStringLiteral("Unable to save voice track: %1 (audio error %2)").arg(AContext).arg(BASS_ErrorGetCode());
        return false;
    };
    const QString part = AFile + QStringLiteral(".part");
    QFile::remove(part);
    HSTREAM h = BASS_StreamCreate(DWORD(AFreq), DWORD(AChans), BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, STREAMPROC_PUSH,
                                  nullptr);
    if (!h)
        return fail(QStringLiteral("sc"));
    TRecData copy = ASamples;
    const float g = float(GainFactor(AGainDb));
    for (float &s : copy)
        s *= g;
    const size_t frameBytes = size_t(AChans) * 4;
    // Drops a trailing partial frame: 7 stereo samples are 28 bytes, of which 24 are pushed. The
    // length check after encoding compares against this same figure.
    const size_t bytes = copy.size() * 4 / frameBytes * frameBytes;
    // The end flag shares the DWORD with the length and marks the stream as complete, so it can
    // reach the stopped state once drained.
    if (BASS_StreamPutData(h, copy.data(), DWORD(bytes) | BASS_STREAMPROC_END) == DWORD(-1)) {
        BASS_StreamFree(h);
        return fail(QStringLiteral("pd(%1)").arg(copy.size()));
    }
    HENCODE e = BASS_Encode_FLAC_StartFile(h, nullptr, BASS_ENCODE_FP_24BIT | BASS_UNICODE, part.utf16());
    if (!e) {
        BASS_StreamFree(h);
        return fail(QStringLiteral("es"));
    }
    std::vector<char> buf(262144);
    while (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED) {
        // The buffer's content is not used. Pulling data through the decoding channel is what
        // feeds the encoder attached to it.
        const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size()));
        if (got == 0 || got == DWORD(-1))
            break;
    }
    // TRUE lets queued data be encoded before the encoder closes; the file must be finished before
    // it is reopened below.
    const bool encoded = BASS_Encode_StopEx(e, TRUE) != 0;
    BASS_StreamFree(h);
    // Only a file that decodes to the whole take replaces the old one.
    bool whole = false;
    if (encoded) {
        HSTREAM back = BASS_StreamCreateFile(FALSE, part.utf16(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
        if (back) {
            // Reopening as float makes the length count 4 bytes per sample, as bytes does,
            // although the file stores 24 bits.
            whole = int64_t(BASS_ChannelGetLength(back, BASS_POS_BYTE)) == int64_t(bytes);
            BASS_StreamFree(back);
        }
    }
    if (!whole) {
        QFile::remove(part);
        AError = QStringLiteral("Unable to save voice track: the file \"%1\" could not be written whole.").arg(AFile);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    if (QFile::exists(AFile) && !QFile::remove(AFile)) {
        QFile::remove(part);
        AError = QStringLiteral("Unable to save voice track: \"%1\" cannot be replaced.").arg(AFile);
        return false;
    }
    if (!QFile::rename(part, AFile)) {
        QFile::remove(part);
        AError = QStringLiteral("Unable to save voice track: \"%1\" cannot be written.").arg(AFile);
        return false;
    }
    return true;
}

bool WriteInsertPlaylist(const QString &AFile, QString &AError)
{
    const QString fn = GetLibraryTempPlaylistFileName();
    QDir().mkpath(QFileInfo(fn).absolutePath());
    const QString text = QStringLiteral("#EXTM3U\r\n") + AFile + QStringLiteral("\r\n");
    // The explicit length takes just the two mark bytes. They announce little-endian, which
    // matches utf16() on Windows, and each code unit appended below is 2 bytes.
    QByteArray data("\xFF\xFE", 2);
    data.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    try {
        WriteFileAtomically(fn, data);
        return true;
    } catch (const Exception &E) {
        AError = E.Message();
        return false;
    }
}

bool InsertIntoReceiver(HWND AReceiver)
{
    if (!AReceiver)
        return false;
    const bool ready = TrackListReceiverReady(AReceiver);
    SendTrackListInsert(AReceiver, TTrackListSource::tlLibrary, tpAfterSelected, false);
    return ready;
}

HWND ReceiverFromArgs(const QStringList &AArgs)
{
    if (AArgs.isEmpty())
        return 0;
    bool ok = false;
    // Parsed as decimal: " 1234 " is accepted, while "0x4D2" leaves ok false and yields 0.
    const qlonglong h = AArgs.first().trimmed().toLongLong(&ok);
    return ok && h > 0 ? HWND(h) : 0;
}

} // namespace vc::voxtaker
