/*
 * Keeps a mixer running as the item's stream while network connections come and go beneath it.
 * ConnectStream makes a connection, StartChecker begins watching it, and a failed check either
 * ends the item or connects again. The check timer runs only between a reported connection and the
 * next loss, mix, end or stop.
 */
#include "audio/engine_url.h"

#include "core/entrykinds.h"
#include "core/settingbases.h"

#include <cstring>

namespace {
TPlaybackEngine *MakeURL(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineURL(AFN, AMixer);
}

DWORD ZeroProc(HSTREAM, void *buffer, DWORD length, void *)
{
    std::memset(buffer, 0, length);
    return length;
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineURL::Class{"TPlaybackEngineURL", &MakeURL};

TPlaybackEngineURL::TPlaybackEngineURL(const QString &AFN, uint32_t AMixer)
    : TPlaybackEngineBassCustomSeek(AFN, AMixer)
{
    FCheckTimer.setInterval(300);
    QObject::connect(&FCheckTimer, &QTimer::timeout, [this] { CheckTimerTick(); });
}

TPlaybackEngineURL::~TPlaybackEngineURL()
{
    FCheckTimer.stop();
    FNetworkStream.reset();
}

void TPlaybackEngineURL::CreateStream()
{
    // Silence while there is no network channel keeps the item's clock running through a
    // reconnect.
    FStream = BASS_Mixer_StreamCreate(96000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    if (!FStream)
        return;
    // Must be set before CreateStream runs; StartChecker removes the silence again.
    if (SilenceWhileLoading) {
        FSilenceChan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, &ZeroProc, nullptr);
        if (FSilenceChan)
            BASS_Mixer_StreamAddChannel(FStream, FSilenceChan, BASS_STREAM_AUTOFREE);
    }
    ConnectStream();
    FLength = GetPauseDuration(FFN);
}

void TPlaybackEngineURL::ConnectStream()
{
    // The old connection is closed before a new one opens, so the two never feed the mixer
    // together.
    FNetworkStream.reset();
    const TPlayerSettings &s = Settings();
    FNetworkStream = std::make_unique<TNetworkStream>(FFN, FItemId, GetMsgWindow(), s.NetBuffer, s.NetReadTimeout);
    // Connected before StreamCreate, so an error during connecting is heard too, and ends the
    // item.
    FNetworkStream->OnError.connect([this](TNetworkStream *) { ProcessEndSync(); });
    FNetworkStream->DisableTitleSync = s.DisableTitleSync;
    FNetworkStream->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, s.StreamRestartAttempts,
                                 s.StreamRestartTimeoutMS, FStream);
    FNetworkStream->StallTimeout = s.StreamStallTimeout;
}

void TPlaybackEngineURL::StartChecker()
{
    FCheckTimer.start();
    if (FNetworkStream)
        FNetworkStream->BufferStateCheckEnabled = true;
    // The network audio takes over from here; clearing the handle keeps a later call after a
    // reconnect from freeing it twice.
    if (FSilenceChan) {
        BASS_StreamFree(FSilenceChan);
        FSilenceChan = 0;
    }
}

bool TPlaybackEngineURL::CheckStream()
{
    return FNetworkStream && FNetworkStream->CheckStream();
}

void TPlaybackEngineURL::CheckTimerTick()
{
    if (CheckStream())
        return;
    // With no planned length there is no time left to fill, so the item ends.
    if (GetPlaybackLen() <= 0) {
        ProcessEndSync();
        return;
    }
    const QString msg = QStringLiteral("Stream connection lost/unstable: reconnecting");
    EngineDebugLog(msg);
    OnReportEvent(msg, 1);
    // No checks while connecting, or each tick would start another attempt; StartChecker turns
    // them on again.
    FCheckTimer.stop();
    ConnectStream();
}

void TPlaybackEngineURL::ProcessEndSync()
{
    FCheckTimer.stop();
    TPlaybackEngineBassCustomSeek::ProcessEndSync();
}

void TPlaybackEngineURL::ProcessMixSync()
{
    FCheckTimer.stop();
    TPlaybackEngineBassCustomSeek::ProcessMixSync();
}

void TPlaybackEngineURL::SetPlaybackPos(int32_t Value)
{
    // Seeks are ignored until the stream is connected and being checked.
    if (FCheckTimer.isActive())
        TPlaybackEngineBassCustomSeek::SetPlaybackPos(Value);
}

void TPlaybackEngineURL::DoStop()
{
    FCheckTimer.stop();
    // Goes before the base stop, because it was given FStream to play into.
    FNetworkStream.reset();
    TPlaybackEngineBassCustomSeek::DoStop();
}
