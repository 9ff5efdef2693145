#pragma once
// The worker thread that owns a relay's network stream: it connects the stream into its
// own mixer and runs the relay's loop. The stream itself lives on the main thread; its
// notices arrive at the reader's hidden window.
#include "audio/netstream_stream.h"
#include "core/suthread.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TPlayerIni;

using TNetStreamTitleNotifyEvent = std::function<void(const QString &ATitle)>;
using TNetReaderExecuteProc = std::function<void()>;

class TNetStreamReader : public TSuThread
{
public:
    // ASettings: the player settings used for the connection (null: the defaults).
    TNetStreamReader(const QString &ASourceURL, TNetStreamTitleNotifyEvent ATitleNotifyEvent,
                     const TPlayerIni *ASettings, const QString &AThreadName);
    // Expects StopThread to have run (says "Thread was not properly stopped." and stops it otherwise).
    ~TNetStreamReader() override;

    // Reader thread only: replaces the network stream with a new connection and waits up
    // to 20 s for it to be ready or to fail (or for the thread to be stopped).
    void Connect();
    void StopThread();
    // Wakes Connect's wait early (the thread is stopping).
    TEvent &TerminateEvent() { return FTerminateEvent; }

    const QString &SourceURL() const { return FSourceURL; }
    // Status text; never holds the address's credentials. Main thread.
    QString Caption() const;
    // The network stream exists and plays. Main thread.
    bool IsStreamActive() const;
    HSTREAM Chan() const { return FMixer; }
    bool StreamReady() const { return FStreamReady; }
    bool StreamError() const { return FStreamError; }
    bool Stopped() const { return FStopped; }
    TNetReaderExecuteProc OnExecute;

protected:
    void Execute() override;

private:
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void SetCaption(const QString &S);

    HWND FWnd = 0;
    std::unique_ptr<TNetworkStream> FNetworkStream;
    mutable std::mutex FCaptionLock;
    QString FCaption;
    QString FSourceURL;
    const TPlayerIni *FSettings;
    TEvent FTerminateEvent;
    TNetStreamTitleNotifyEvent FTitleNotify;
    std::atomic<bool> FStopped{false};
    HSTREAM FMixer = 0;
    std::atomic<bool> FStreamReady{false};
    std::atomic<bool> FStreamError{false};
    QString FThreadName;
};
