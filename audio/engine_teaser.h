#pragma once
// "teaser=" entries: a montage of hooks of the coming tracks, built on the fly by the
// teaser builder. The montage's length is unknown when it starts, so the engine polls
// the builder for it and then drives its mix and fade-out points itself.
#include "audio/engine_bass.h"
#include "core/playlistentry.h"

#include <QTimer>
#include <functional>
#include <memory>

class TPlaybackEngineTeaser : public TPlaybackEngineBass
{
public:
    TPlaybackEngineTeaser(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineTeaser() override;
    static const TPlaybackEngineClassRec Class;

    // The upcoming tracks for a teaser (file names, one per line): the playlist's next
    // playable items after the filters of the teaser (type, rating, tags). Set by the
    // playback controller; without it a "P" teaser has no tracks.
    using TUpcomingProvider = std::function<QString(TPlaybackEngine *AEngine, const TTeaser &ATeaser)>;
    static void SetUpcomingProvider(TUpcomingProvider AProvider);
    static bool HasUpcomingProvider();

    int GetEngineErrorCode() override;
    void ProcessMixSync() override;
    // The 150 ms and 75 ms steps (public so the playback and tests can drive them).
    void ReadyTimerTick();
    void PlaybackTimerTick();
    bool Ready() const { return FPlaybackTimer != nullptr; }
    const TTeaser &Teaser() const { return FTeaser; }

protected:
    void CreateStream() override;

    QTimer FReadyTimer;
    std::unique_ptr<QTimer> FPlaybackTimer;
    TTeaser FTeaser;
    bool FErrorReported = false;
};
