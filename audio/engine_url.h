#pragma once
// Network streams and podcasts as playlist items. The engine's own stream is a mixer the
// network channel joins once connected, so the item's clock and syncs run on while the
// connection is made or remade; a 300 ms check reconnects (item with a planned time) or
// ends the item (open-ended item) when the stream is lost.
#include "audio/engine_simple.h"
#include "audio/netstream_stream.h"
#include "core/signal.h"

#include <QTimer>
#include <functional>
#include <memory>

class TPlaybackEngineURL : public TPlaybackEngineBassCustomSeek
{
public:
    TPlaybackEngineURL(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineURL() override;
    static const TPlaybackEngineClassRec Class;

    // Called by the playback when the stream reports it is connected (notice 1).
    void StartChecker();
    bool CheckStream();
    // The check timer's step (public so the playback and tests can drive it).
    void CheckTimerTick();
    TPlayerKind GetKind() const override { return TPlayerKind::pkNetworkStream; }
    void ProcessEndSync() override;
    void ProcessMixSync() override;
    void SetPlaybackPos(int32_t Value) override;
    void DoStop() override;

    bool SilenceWhileLoading = false;
    // Notifications of the engine ("Stream connection lost/unstable: reconnecting", kind
    // 1); the playback connects its event report here.
    vc::SignalOf<void(const QString &AText, int AKind)> OnReportEvent;

    QString NSStatus() const { return FNetworkStream ? FNetworkStream->Status() : QString(); }
    QString NSSongTitle() const { return FNetworkStream ? FNetworkStream->SongTitle() : QString(); }
    QString NSStreamName() const { return FNetworkStream ? FNetworkStream->StreamName() : QString(); }
    int32_t NSErrCode() const { return FNetworkStream ? FNetworkStream->ErrCode() : 0; }
    const QByteArray *NSArtwork() const { return FNetworkStream ? &FNetworkStream->Artwork() : nullptr; }
    TNetworkStream *NetworkStream() const { return FNetworkStream.get(); }
    bool CheckTimerEnabled() const { return FCheckTimer.isActive(); }

protected:
    void CreateStream() override;
    void ConnectStream();

    std::unique_ptr<TNetworkStream> FNetworkStream;
    QTimer FCheckTimer;
};
