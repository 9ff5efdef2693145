#pragma once
// The voice-track recorder's take: the recorded samples (32-bit float, interleaved), the
// copy an edit can be undone to, the edits, and what leaves the recorder: the 24-bit FLAC
// file and the one-entry playlist the receiving window reads. No widgets.
#include "core/peakdata.h"
#include "platform/winapi/ipc_window.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <vector>

namespace vc::voxtaker {

// A take ends by itself after this much time.
constexpr int kMaxTakeSeconds = 20 * 60;

using TRecData = std::vector<float>;

// The samples under one lock: appended on the audio library's thread, read by playback on
// the output's thread, edited on the main thread.
class TTake
{
public:
    void Start(int AFreq, int AChans);
    void Append(const float *ASamples, size_t ACount);
    // Samples appended since the start (time, not shrunk by edits).
    int64_t RecSampleCount() const;
    // True once the take has passed kMaxTakeSeconds.
    bool LimitReached() const;
    TRecData Samples() const;
    size_t Size() const;
    bool CanUndo() const;
    // Edits at a cursor in bytes of the float data; each keeps the take before it for Undo.
    void DeleteBeforeCursor(int64_t ACursorBytes);
    void DeleteAfterCursor(int64_t ACursorBytes);
    void Normalize();
    void Undo();
    // Copies up to ACount samples from APos on, advancing APos; the count copied.
    size_t ReadAt(size_t &APos, float *AOut, size_t ACount) const;
    int Freq() const { return FFreq; }
    int Chans() const { return FChans; }
    int BytesPerSecond() const { return FFreq * FChans * 4; }

private:
    void SaveUndo();
    mutable std::recursive_mutex FLock;
    TRecData FRecData, FUndoData;
    int64_t FRecSampleCount = 0;
    int FFreq = 44100, FChans = 2;
};

double GainFactor(int AGainDb);
// The meter's peaks of a block: the largest magnitude at even (left) and odd (right)
// positions, 0..32768 each, right in the high 16 bits.
uint32_t BlockPeaks(const float *ASamples, size_t ACount);
// "[rec] m:ss.t" for the samples recorded so far.
QString RecTimeText(int64_t ASampleCount, int ABytesPerSecond);
// "yyyy-mm-dd hhnnss.flac" of the time given.
QString ProposedFileName(const QDateTime &ANow);
// The waveform of the take with the gain: one peak per sample, within 16 bits; AMax the
// largest magnitude without the gain; AFileLen the byte length the control counts.
void BuildWaveform(const TRecData &ASamples, int AGainDb, TFileData &APeaks, float &AMax, int64_t &AFileLen);
// Writes the take times the gain as a 24-bit FLAC file. The file is encoded beside AFile
// and renamed over it only when whole, so a failed save keeps an earlier take.
bool SaveTakeFlac(const TRecData &ASamples, int AFreq, int AChans, int AGainDb, const QString &AFile,
                  QString &AError);
// "Temp/TVTemp.m3u8" of the data folder with "#EXTM3U" and the file, UTF-16 with BOM.
bool WriteInsertPlaylist(const QString &AFile, QString &AError);
// Asks the receiver whether it takes a playlist and, whatever the answer, tells it to insert
// the temporary playlist after its selected row (core/tracklisthandover.h). False when the
// receiver did not answer ready.
bool InsertIntoReceiver(HWND AReceiver);
// The receiver's window from the first argument; 0 when missing or not a positive number.
HWND ReceiverFromArgs(const QStringList &AArgs);

} // namespace vc::voxtaker
