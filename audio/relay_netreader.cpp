/*
 * Connects a network stream into a decoding mixer and runs the owner's loop on a thread of its
 * own. The loop calls Connect, which builds the stream on the main thread and then waits on two
 * atomic flags. WndProc sets those flags from the stream's notices and keeps the caption up to
 * date. The mixer is made once and outlives each connection, so the channel handle given to the
 * owner stays the same across reconnects. OnExecute has to be set before the thread starts, and
 * StopThread has to run before the object is destroyed.
 */
#include "audio/relay_netreader.h"

#include "core/exception.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/winapi/thread.h"

#include <QCoreApplication>

namespace {
constexpr int64_t ConnectWaitMs = 20000;

const TPlayerIni &DefaultSettings()
{
    // Built on first use and never freed, so the reference stays valid until the process ends.
    static const TPlayerIni *d = new TPlayerIni;
    return *d;
}
} // namespace

TNetStreamReader::TNetStreamReader(const QString &ASourceURL, TNetStreamTitleNotifyEvent ATitleNotifyEvent,
                                   const TPlayerIni *ASettings, const QString &AThreadName)
    : TSuThread(true),
      FSourceURL(ASourceURL),
      FSettings(ASettings),
      FTitleNotify(std::move(ATitleNotifyEvent)),
      FThreadName(AThreadName)
{
    FWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); });
    BASS_SetDevice(0);
    // A decoding channel plays nothing by itself; its data is pulled by the mixer it is later
    // added to.
    FMixer = BASS_Mixer_StreamCreate(96000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}

TNetStreamReader::~TNetStreamReader()
{
    // A destructor cannot raise: a reader freed while running is a programming error,
    // said once, and the thread is stopped here so nothing runs on a freed object.
    if (!FStopped) {
        qWarning("Thread was not properly stopped.");
        StopThread();
    }
    if (Started() && !Finished())
        WaitFor();
    // The stream goes first, while the window it notifies and the mixer it feeds still exist.
    FNetworkStream.reset();
    if (FWnd)
        DeallocateHWnd(FWnd);
    if (FMixer)
        BASS_StreamFree(FMixer);
}

QString TNetStreamReader::Caption() const
{
    std::lock_guard lock(FCaptionLock);
    return FCaption;
}

void TNetStreamReader::SetCaption(const QString &S)
{
    std::lock_guard lock(FCaptionLock);
    // Every caption passes through here, song titles and error texts included, so the credentials
    // are stripped in one place.
    FCaption = StripUrlCredentials(S);
}

bool TNetStreamReader::IsStreamActive() const
{
    return FNetworkStream && FNetworkStream->CheckStream();
}

void TNetStreamReader::Execute()
{
    SetThreadName(FThreadName);
    if (!OnExecute)
        throw Exception(QStringLiteral("Execute method not defined."));
    OnExecute();
}

void TNetStreamReader::StopThread()
{
    // The stop flag is set before the event, so a wait that wakes up already sees it. This doesn't
    // wait for the thread; the caller does.
    Terminate();
    FStopped = true;
    FTerminateEvent.SetEvent();
}

void TNetStreamReader::Connect()
{
    // The notices that end the wait below are handled on the main thread, so waiting there would
    // hold them back until the time ran out.
    if (IsMainThread())
        throw Exception(QStringLiteral("NetStreamReader connect from main thread"));
    // Cleared before the new stream exists, so that its own notices can't be wiped out.
    FStreamReady = false;
    FStreamError = false;
    const TPlayerIni &s = FSettings ? *FSettings : DefaultSettings();
    // Given up when the thread is stopped meanwhile: the main thread may be waiting for it.
    const bool ran = RunInMainThreadUnless([&] {
        // The old stream is freed before the new one is built, so the two never feed the mixer
        // together.
        FNetworkStream.reset();
        // Only network addresses: a relay source must never make the decoder open a file.
        QString why;
        if (!IsNetworkStreamAddress(FSourceURL, &why)) {
            SetCaption(why);
            // Ends the wait below at once; the caption keeps the reason.
            FStreamError = true;
            return;
        }
        SetCaption(QStringLiteral("connecting"));
        FNetworkStream = std::make_unique<TNetworkStream>(FSourceURL, 0, FWnd, s.NetBuffer, s.NetReadTimeout);
        FNetworkStream->DisableTitleSync = s.DisableTitleSync;
        // A single attempt: the relay's loop calls Connect again on a later pass if this one
        // fails.
        FNetworkStream->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 1, 0, FMixer);
        FNetworkStream->StallTimeout = s.StreamStallTimeout;
        FNetworkStream->UseDisconnectTimeout = true;
    }, [this] { return Terminated(); });
    if (!ran)
        return;
    const int64_t start = GetTickCountMS();
    // The notices only set flags and don't signal the event, so the flags are looked at every 100
    // ms at the latest, while StopThread cuts the pause short. After a time-out neither flag is
    // set and the stream object stays, so callers have to check the result themselves.
    while (!FStreamReady && !FStreamError && !Terminated() && GetTickCountMS() - start < ConnectWaitMs)
        FTerminateEvent.WaitFor(100);
}

LRESULT TNetStreamReader::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    if (AMsg != WM_NETSTREAM_NOTICE)
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    // A notice can still arrive after Connect has dropped the stream; it is ignored.
    if (!FNetworkStream)
        return 0;
    // Keeps a standard exception, such as one from the title callback, out of the message
    // dispatch.
    try {
        switch (int(AWParam)) {
        case nsNoticeStatus:
            SetCaption(FNetworkStream->Status().isEmpty() ? QStringLiteral("buffering")
                                                         : QStringLiteral("[%1]").arg(FNetworkStream->Status()));
            break;
        case nsNoticeConnected:
            FStreamReady = true;
            SetCaption(QStringLiteral("stream ready"));
            FNetworkStream->BufferStateCheckEnabled = true;
            break;
        case nsNoticeTitle:
            SetCaption(FNetworkStream->SongTitle());
            if (FTitleNotify)
                FTitleNotify(FNetworkStream->SongTitle());
            break;
        case nsNoticeError:
            // Ends the wait in Connect, and stays set until the next Connect clears it.
            FStreamError = true;
            SetCaption(QStringLiteral("Error code = %1").arg(FNetworkStream->ErrCode()));
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qWarning("Relay reader: %s", e.what());
    }
    return 0;
}
