#pragma once
// One internet radio stream or podcast episode: connects on a worker thread with
// retries, waits for its buffer, reads the station name, titles and Shoutcast v2 cover
// art, and judges whether the connection is still healthy. Lives on the main thread;
// the worker only hands results to it through a guarded link, so a stream destroyed
// while connecting receives nothing afterwards.
//
// Notices go to the notify window as message 0x8082, WParam = kind, LParam = stream id:
// 0 status, 1 connected, 3 title changed (posted), 4 error (sent).
#include "core/signal.h"
#include "platform/audiolib/audiolib.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

constexpr uint32_t WM_NETSTREAM_NOTICE = 0x8082;
constexpr int nsNoticeStatus = 0, nsNoticeConnected = 1, nsNoticeTitle = 3, nsNoticeError = 4;

namespace vc {
struct TNetConnectLink;
}

class TNetworkStream : public QObject
{
public:
    // ABuffer: network buffer in ms, ATimeout: read time-out in ms (-1: the library's
    // current value). The options belong to this stream alone.
    TNetworkStream(const QString &AUrl, int32_t AStreamID, uint64_t AHWnd, int32_t ABuffer, int32_t ATimeout);
    ~TNetworkStream() override;

    // Makes the mixer when AMixer is 0; starts connecting; returns the mixer.
    HSTREAM StreamCreate(DWORD AFlags, int32_t AAttempts, int32_t AAttemptTimeout, HSTREAM AMixer);
    bool CheckStream();

    const QString &Status() const { return FStatus; }
    int32_t ErrCode() const { return FErrCode; }
    const QString &StreamName() const { return FStreamName; }
    const QString &SongTitle() const { return FSongTitle; }
    const QByteArray &Artwork() const { return FArtwork; }
    HSTREAM Chan() const { return FChan; }
    bool IsPodcast() const { return FIsPodcast; }

    bool DisableTitleSync = false;
    bool BufferStateCheckEnabled = false;
    int32_t StallTimeout = 10000;
    bool UseDisconnectTimeout = false;
    vc::SignalOf<void(TNetworkStream *)> OnError;

    // The main-thread handlers of the worker's messages (codes of the stream's window).
    void HandleMessage(int ACode, const QString &AText, int64_t AValue);

private:
    void SetStatus(const QString &S);
    void SetErrCode(int32_t ACode);
    void SetSongTitle(const QString &S);
    void UpdateMeta();
    void Notify(int AKind, bool ASend = false);

    HSTREAM FChan = 0;
    QString FUrl;
    int32_t FStreamID = 0;
    uint64_t FNotifyWnd = 0;
    int32_t FAttempts = 1, FAttemptTimeout = 0;
    DWORD FFlags = 0;
    QString FStatus;
    int32_t FErrCode = 0;
    HSTREAM FMixer = 0;
    QString FStreamName, FSongTitle;
    QByteArray FArtwork;
    int64_t FBufferEmptyStartTS = 0, FStrmStallTime = 0, FDisconnectedBufferTS = 0;
    bool FIsPodcast = false;
    QString FPodcastStreamTitle;
    std::unique_ptr<QTimer> FTitleTimer;
    int32_t FNetBuffer = -1, FReadTimeout = -1;
    std::shared_ptr<vc::TNetConnectLink> FLink;
};
