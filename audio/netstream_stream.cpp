/*
 * Connects to a network stream on a detached thread and keeps its status, titles, cover and health
 * for the owning TNetworkStream. StreamCreate returns the mixer at once; ConnectThread then opens
 * the address, waits for the buffer, adds the channel to the mixer and reports by numbered
 * messages. These pass through the shared TNetConnectLink, which queues them to the application
 * object's thread, where HandleMessage applies them. The link outlives the stream, and clearing
 * its Target cuts off whatever is still on its way. Code 4 hands over the channel, which the
 * stream frees from then on.
 */
#include "audio/netstream_stream.h"

#include "audio/netstream_parse.h"
#include "core/entrykinds.h"
#include "core/httpclient.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/winapi/ipc_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vc {

// The worker's only way to the stream: cleared by the stream's destructor, so nothing
// reaches a stream that is gone.
struct TNetConnectLink
{
    // Guards Target. It is not recursive, so code that runs under it must not call Post.
    std::mutex M;
    TNetworkStream *Target = nullptr;
    // Asks the connection thread to stop. The thread polls it between its steps, so a library call
    // already in progress is finished first.
    std::atomic<bool> Terminated{false};

    void Post(int ACode, const QString &AText, int64_t AValue, std::shared_ptr<TNetConnectLink> ASelf)
    {
        std::lock_guard<std::mutex> lock(M);
        // Code 4 goes through even without a target, because it carries a channel that somebody
        // has to free.
        if (!Target && ACode != 4)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ASelf, ACode, AText, AValue] {
                // Target is read again on delivery, since the stream may have gone while the
                // message was queued. The lock is released before HandleMessage runs, because code
                // 4 calls Post from there and would otherwise deadlock.
                TNetworkStream *t = nullptr;
                {
                    std::lock_guard<std::mutex> l(ASelf->M);
                    t = ASelf->Target;
                }
                if (t)
                    t->HandleMessage(ACode, AText, AValue);
                else if (ACode == 4)
                    BASS_StreamFree(HSTREAM(AValue)); // connected after the stream was given up
            },
            Qt::QueuedConnection);
    }
};

namespace {

// The library takes its network options from the process-wide configuration at the
// moment a stream is created; holding this lock from setting them until the stream is
// made keeps each stream's options its own.
std::mutex gNetOptionsLock;

using TLinkHold = std::shared_ptr<TNetConnectLink>;

// Runs on a library thread, so it only queues code 6; the tags are read later in UpdateMeta.
void CALLBACK_MetaSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *hold = static_cast<TLinkHold *>(user);
    (*hold)->Post(6, {}, 0, *hold);
}

// Deletes the holder when its channel is freed. Tying it to that moment keeps the pointer valid
// for the other callbacks of the channel.
void CALLBACK_FreeSync(HSYNC, DWORD, DWORD, void *user)
{
    delete static_cast<TLinkHold *>(user);
}

void CALLBACK_Download(const void *buffer, DWORD length, void *user)
{
    // With BASS_STREAM_STATUS the server's header lines arrive here with a length of 0. Blocks of
    // stream data, and the null buffer that marks the end of the download, are ignored.
    if (length != 0 || !buffer)
        return;
    auto *hold = static_cast<TLinkHold *>(user);
    const QList<QByteArray> lines = SplitTagBlock(static_cast<const char *>(buffer));
    if (!lines.isEmpty())
        (*hold)->Post(0, QString::fromUtf8(lines.first()), 0, *hold);
}

bool SleepUnlessTerminated(TNetConnectLink &L, int AMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (std::chrono::steady_clock::now() < until) {
        if (L.Terminated)
            return false;
        // Sleeps in slices of at most 20 ms, so a pause of several seconds between attempts still
        // ends soon after Terminated is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, AMs)));
    }
    return !L.Terminated;
}

struct TConnectParams
{
    QString FUrl;
    int32_t FAttempts = 1, FAttemptTimeout = 0;
    DWORD FFlags = 0;
    HSTREAM FMixer = 0;
    // -1 leaves the library's current setting untouched.
    int32_t NetBuffer = -1, ReadTimeout = -1;
};

// The connection thread ("NSConnect").
void ConnectThread(TConnectParams P, TLinkHold ALink)
{
    TNetConnectLink &L = *ALink;
    // The device choice belongs to the calling thread in BASS. Device 0 is the "no sound" device,
    // enough for a channel that is only decoded into a mixer.
    BASS_SetDevice(0);
    QString url = GetStreamURL(P.FUrl, false);
    QString podcastTitle;
    const bool podcast = IsPodcastEntry(P.FUrl) || url.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    if (podcast) {
        QString episodeTitle;
        const QString episode = GetPodcastEpisodeURL(url, podcastTitle, episodeTitle, false);
        if (!episode.isEmpty())
            url = episode;
        if (L.Terminated)
            return;
        // Queued before code 4, so the stream knows it is a podcast before it is told that it is
        // connected.
        L.Post(7, episodeTitle, 0, ALink);
    }
    // -2 means that no error code has been recorded yet.
    int err = -2;
    HSTREAM chan = 0;
    // Reads the library's error before freeing the channel, because the next library call may
    // overwrite it. A code of 0 is sent as 3999, so a failure never looks like success.
    auto fail = [&] {
        if (err == -2)
            err = BASS_ErrorGetCode();
        if (chan)
            BASS_StreamFree(chan);
        if (!L.Terminated)
            L.Post(1, {}, err == 0 ? 3999 : err, ALink);
    };
    QString why;
    // Checked after the podcast lookup, so an address that came out of a feed is tested as well.
    if (!IsNetworkStreamAddress(url, &why)) {
        err = BASS_ERROR_FILEOPEN;
        fail();
        return;
    }
    // a. connect, with retries
    auto *hold = new TLinkHold(ALink);
    // An attempt count of 0 or less still gives one try.
    for (int i = 0; i < std::max(1, P.FAttempts) && !L.Terminated; ++i) {
        {
            std::lock_guard<std::mutex> lock(gNetOptionsLock);
            BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
            BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
            if (P.NetBuffer != -1)
                BASS_SetConfig(BASS_CONFIG_NET_BUFFER, DWORD(P.NetBuffer));
            if (P.ReadTimeout != -1)
                BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, DWORD(P.ReadTimeout));
            // The mask clears bits 17 and 24 to 26 of the caller's flags before the network flags
            // are added. The channel has to be a decoding one, because a mixer accepts only such
            // sources.
            chan = BASS_StreamCreateURL(url.utf16(), 0,
                                        (P.FFlags & 0xF8FDFFFF) | BASS_UNICODE | BASS_STREAM_STATUS |
                                            BASS_STREAM_DECODE | BASS_STREAM_BLOCK,
                                        &CALLBACK_Download, hold);
        }
        if (chan)
            break;
        err = BASS_ErrorGetCode();
        SleepUnlessTerminated(L, P.FAttemptTimeout);
    }
    if (!chan) {
        // No channel exists, so no free sync will ever delete the holder.
        delete hold;
        if (L.Terminated)
            return;
        fail();
        return;
    }
    // From here on BASS_StreamFree also disposes of hold, so the exits below free only the
    // channel.
    BASS_ChannelSetSync(chan, BASS_SYNC_FREE | BASS_SYNC_ONETIME, 0, &CALLBACK_FreeSync, hold);
    if (L.Terminated) {
        BASS_StreamFree(chan);
        return;
    }
    // b. wait for the buffer
    {
        const int64_t readTimeout = P.ReadTimeout != -1 ? P.ReadTimeout : int64_t(BASS_GetConfig(BASS_CONFIG_NET_READTIMEOUT));
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (L.Terminated) {
                BASS_StreamFree(chan);
                return;
            }
            const QWORD total = BASS_StreamGetFilePosition(chan, BASS_FILEPOS_END);
            const QWORD dl = BASS_StreamGetFilePosition(chan, BASS_FILEPOS_DOWNLOAD);
            const QWORD cur = BASS_StreamGetFilePosition(chan, BASS_FILEPOS_CURRENT);
            // A position the library cannot give ends the wait without an error and the connection
            // goes on.
            if (total == QWORD(-1) || dl == QWORD(-1) || cur == QWORD(-1))
                break;
            // The part downloaded but not yet consumed, in percent of the total: with 1000 in
            // total, 950 downloaded and 30 consumed it is 92, which ends the wait. A total of 0
            // counts as 1 percent, avoiding a division by zero.
            const int progress = total == 0 ? 1 : int((double(dl) - double(cur)) / double(total) * 100.0);
            L.Post(2, QStringLiteral("Buffering: %1%").arg(progress), 0, ALink);
            if (progress > 90)
                break;
            // The limit is twice the read timeout: 5000 ms allows 10 seconds of buffering.
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2 * readTimeout)) {
                err = BASS_ERROR_TIMEOUT;
                fail();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // c. into the mixer
    if (!BASS_Mixer_StreamAddChannel(P.FMixer, chan, BASS_STREAM_AUTOFREE)) {
        fail();
        return;
    }
    if (L.Terminated) {
        BASS_StreamFree(chan);
        return;
    }
    // d. station name
    QList<QByteArray> headers = SplitTagBlock(BASS_ChannelGetTags(chan, BASS_TAG_ICY));
    if (headers.isEmpty())
        headers = SplitTagBlock(BASS_ChannelGetTags(chan, BASS_TAG_HTTP));
    // The podcast's channel title serves as the name when the headers give none.
    L.Post(5, StationNameFromHeaders(headers, podcast ? podcastTitle : QString()), 0, ALink);
    // e. metadata syncs
    auto *metaHold = new TLinkHold(ALink);
    BASS_ChannelSetSync(chan, BASS_SYNC_META, 0, &CALLBACK_MetaSync, metaHold);
    BASS_ChannelSetSync(chan, BASS_SYNC_OGG_CHANGE, 0, &CALLBACK_MetaSync, metaHold);
    BASS_ChannelSetSync(chan, BASS_SYNC_FREE | BASS_SYNC_ONETIME, 0, &CALLBACK_FreeSync, metaHold);
    // f. connected
    if (L.Terminated) {
        BASS_StreamFree(chan);
        return;
    }
    // Last of all, because the receiver takes over the channel. If the stream has gone meanwhile,
    // Post's handler frees it.
    L.Post(4, {}, int64_t(chan), ALink);
}

} // namespace
} // namespace vc

TNetworkStream::TNetworkStream(const QString &AUrl, int32_t AStreamID, uint64_t AHWnd, int32_t ABuffer,
                               int32_t ATimeout)
    : FUrl(AUrl), FStreamID(AStreamID), FNotifyWnd(AHWnd), FNetBuffer(ABuffer), FReadTimeout(ATimeout)
{
    // Replaced by the real setting, because the title delay and the disconnect limit are
    // calculated from it.
    if (FNetBuffer == -1)
        FNetBuffer = int32_t(BASS_GetConfig(BASS_CONFIG_NET_BUFFER));
    FLink = std::make_shared<vc::TNetConnectLink>();
    FLink->Target = this;
}

TNetworkStream::~TNetworkStream()
{
    // Listeners and the window are cut off first, so nothing below can notify anyone about a
    // stream that is being destroyed.
    OnError.disconnectAll();
    FNotifyWnd = 0;
    {
        std::lock_guard<std::mutex> lock(FLink->M);
        // Cleared under the lock, so Post and the cover thread see either a living stream or none.
        // Messages already queued then find no target.
        FLink->Target = nullptr;
    }
    FLink->Terminated = true;
    FTitleTimer.reset();
    if (FChan)
        BASS_StreamFree(FChan);
    FChan = 0;
}

HSTREAM TNetworkStream::StreamCreate(DWORD AFlags, int32_t AAttempts, int32_t AAttemptTimeout, HSTREAM AMixer)
{
    // Without a mixer from the caller a stereo one at 96000 Hz is made.
    if (AMixer == 0)
        AMixer = BASS_Mixer_StreamCreate(96000, 2, AFlags);
    FMixer = AMixer;
    FAttempts = AAttempts;
    FAttemptTimeout = AAttemptTimeout;
    FFlags = AFlags;
    vc::TConnectParams p;
    p.FUrl = FUrl;
    p.FAttempts = AAttempts;
    p.FAttemptTimeout = AAttemptTimeout;
    p.FFlags = AFlags;
    p.FMixer = AMixer;
    p.NetBuffer = FNetBuffer;
    p.ReadTimeout = FReadTimeout;
    // The thread gets copies of the parameters and a share of the link, never this, so the stream
    // may be destroyed while the connection is still being made.
    std::thread(
        [p, link = FLink] {
            pthread_setname_np(pthread_self(), "NSConnect");
            vc::ConnectThread(p, link);
        })
        .detach();
    FDisconnectedBufferTS = 0;
    return AMixer;
}

void TNetworkStream::HandleMessage(int ACode, const QString &AText, int64_t AValue)
{
    switch (ACode) {
    case 0:
    case 2: SetStatus(AText); break;
    case 1: SetErrCode(int32_t(AValue)); break;
    case 4:
        // The empty text removes the last buffering message.
        SetStatus(QString());
        FChan = HSTREAM(AValue);
        if (FNotifyWnd) {
            Notify(nsNoticeConnected);
            // Metadata that was reported before FChan was set could not be read, so it is read
            // once more now. For a podcast this is what passes on the episode title.
            FLink->Post(6, {}, 0, FLink);
        }
        break;
    case 5: FStreamName = AText; break;
    case 6: UpdateMeta(); break;
    case 7:
        FIsPodcast = true;
        FPodcastStreamTitle = AText;
        break;
    default: break;
    }
}

void TNetworkStream::Notify(int AKind, bool ASend)
{
    if (!FNotifyWnd)
        return;
    // wParam tells the kind of notice and lParam the stream, so one window can serve several
    // streams.
    if (ASend)
        SendMessage(FNotifyWnd, WM_NETSTREAM_NOTICE, WPARAM(AKind), LPARAM(FStreamID));
    else
        PostMessage(FNotifyWnd, WM_NETSTREAM_NOTICE, WPARAM(AKind), LPARAM(FStreamID));
}

void TNetworkStream::SetStatus(const QString &S)
{
    FStatus = S;
    Notify(nsNoticeStatus);
}

void TNetworkStream::SetErrCode(int32_t ACode)
{
    FErrCode = ACode;
    // Sent rather than posted, and issued before the OnError handlers are called.
    Notify(nsNoticeError, true);
    OnError(this);
}

void TNetworkStream::SetSongTitle(const QString &S)
{
    const bool wasEmpty = FSongTitle.isEmpty();
    // The title is stored at once; only the notice about it may wait.
    FSongTitle = S;
    if (!FNotifyWnd)
        return;
    const int64_t buf = int64_t(FNetBuffer > 0 ? FNetBuffer : 0);
    QWORD dl = FChan ? BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_DOWNLOAD) : 0;
    QWORD dec = FChan ? BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_DECODE) : 0;
    // An unknown or zero download position becomes 1 to keep the division valid; the minimum below
    // then holds the delay within the buffer length.
    if (dl == 0 || dl == QWORD(-1))
        dl = 1;
    if (dec == QWORD(-1))
        dec = 0;
    // Metadata arrives ahead of the sound it describes, so the notice waits by a share of the
    // buffer: 5000 ms with 60000 of 100000 bytes decoded gives 3000 ms.
    const int64_t delay = std::min<int64_t>(buf, int64_t(double(buf) * double(dec) / double(dl)));
    // Drops a pending notice for the previous title, which FSongTitle no longer holds.
    FTitleTimer.reset();
    // The first title is announced without delay, as there is no earlier one to keep on show.
    if (wasEmpty || DisableTitleSync || delay <= 0) {
        Notify(nsNoticeTitle);
        return;
    }
    FTitleTimer = std::make_unique<QTimer>();
    FTitleTimer->setSingleShot(true);
    QObject::connect(FTitleTimer.get(), &QTimer::timeout, this, [this] { Notify(nsNoticeTitle); });
    FTitleTimer->start(int(delay));
}

void TNetworkStream::UpdateMeta()
{
    QString title;
    if (FIsPodcast) {
        // The episode title stays the same for the whole stream, so the tags are not consulted.
        title = FPodcastStreamTitle;
    } else if (FChan) {
        const char *meta = BASS_ChannelGetTags(FChan, BASS_TAG_META);
        if (meta) {
            vc::ParseIcyStreamTitle(QByteArray(meta), title);
            // A block without a title is no song change: no cover is fetched for it.
            const QString art = vc::ShoutcastArtworkProbe(
                QByteArray(meta), vc::SplitTagBlock(BASS_ChannelGetTags(FChan, BASS_TAG_HTTP)),
                vc::SplitTagBlock(BASS_ChannelGetTags(FChan, BASS_TAG_ICY)), GetStreamURL(FUrl, false));
            if (!art.isEmpty()) {
                // Fetched on a worker; the bytes come back to the main thread.
                QPointer<TNetworkStream> self(this);
                // Takes the link instead of the stream, so a download that outlives the stream
                // does no harm.
                std::thread([art, link = FLink] {
                    QByteArray data;
                    THTTPClient *http = CreateHTTPClient();
                    http->MaxBodySize = vc::HTTPArtworkBodyCap;
                    try {
                        data = http->Get(art);
                    } catch (const EHTTPError &) {
                        data.clear();
                    }
                    FreeHTTPClient(http);
                    std::lock_guard<std::mutex> lock(link->M);
                    if (link->Target)
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(),
                            [link, data] {
                                // Checked again on delivery and stored under the lock. A failed
                                // download stores empty data, which removes the previous cover.
                                std::lock_guard<std::mutex> l(link->M);
                                if (link->Target)
                                    link->Target->FArtwork = data;
                            },
                            Qt::QueuedConnection);
                }).detach();
            }
        } else {
            title = vc::OggCommentsTitle(vc::SplitTagBlock(BASS_ChannelGetTags(FChan, BASS_TAG_OGG)));
        }
    }
    // Also called with an empty title, so a block without one clears the old title.
    SetSongTitle(title);
}

// False means that the stream counts as lost. The start times are kept between calls, with 0
// meaning that the condition is not present, so a stall is measured only if this is called
// repeatedly.
bool TNetworkStream::CheckStream()
{
    if (!FChan)
        return false;
    const int64_t now = GetTickCountMS();
    if (BufferStateCheckEnabled) {
        // An empty buffer is tolerated until StallTimeout has passed; any data in it restarts the
        // measurement.
        if (BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_BUFFER) == 0) {
            if (!FBufferEmptyStartTS)
                FBufferEmptyStartTS = now;
            if (now - FBufferEmptyStartTS > StallTimeout)
                return false;
        } else {
            FBufferEmptyStartTS = 0;
        }
    }
    const DWORD active = BASS_ChannelIsActive(FChan);
    // A channel that the library has already freed also reports as stopped.
    if (active == BASS_ACTIVE_STOPPED)
        return false;
    if (active == BASS_ACTIVE_STALLED) {
        if (!FStrmStallTime)
            FStrmStallTime = now;
        if (now - FStrmStallTime > StallTimeout)
            return false;
    } else {
        FStrmStallTime = 0;
    }
    if (BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_CONNECTED) == 1) {
        FDisconnectedBufferTS = 0;
        return true;
    }
    // The server has closed the connection, but what is buffered may still be played out.
    if (!FDisconnectedBufferTS)
        FDisconnectedBufferTS = now;
    if (BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_BUFFER) == 0)
        return false;
    // Bounds that remaining time to twice the buffer length: 5000 ms gives 10 seconds.
    if (UseDisconnectTimeout && now - FDisconnectedBufferTS > 2 * int64_t(FNetBuffer))
        return false;
    return true;
}
