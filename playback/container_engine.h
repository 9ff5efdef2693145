#pragma once
// A "container=" entry: several files played one after another as one playlist item. The
// engine runs a whole inner playback with its own playlist into a decoding mixer of its
// own, so the inner files get the cue, mix, fade and level handling of playlist items,
// while the outer playlist sees one item whose length is known once the inner tracks are
// and whose title follows the inner track playing.
//
//   RegisterContainerEngine();   // once at start-up, before containers are played
//   pb.SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
#include "audio/engine_bass.h"

#include <memory>

class IPlaybackController;
class TPlayback;
class TPlaylist;
struct TPreloadedTrack;

// Hands the container engine's class to SelectPlaybackEngine (which lies below the
// playback layer and cannot name it). Idempotent.
void RegisterContainerEngine();

class TPlaybackEngineContainer : public TPlaybackEngineBass
{
public:
    TPlaybackEngineContainer(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineContainer() override;
    static const TPlaybackEngineClassRec Class;

    void Play() override;
    // A container cannot be sought.
    void SetPlaybackPos(int32_t Value) override;
    int GetEngineErrorCode() override;

    // The inner playback and playlist (null until the stream is made, and for a
    // malformed entry).
    TPlayback *InnerPlayback() const { return FPlayback.get(); }
    TPlaylist *InnerPlaylist() const { return FPlaylist.get(); }
    bool InfoLoaded() const { return FInfoLoaded; }

    // Sums the playable inner items' durations from AStartIndex on (plus the position
    // played when AStartIndex > 0); the length stays unknown while any is below 1 ms.
    void UpdateLength(int AStartIndex, bool AQuiet);
    void TracksInfoLoaded();
    // Before the container starts: its first file, preloaded as APreloaded (its scan, tags
    // and artwork are taken), is set up to play in the container's mixer from its first
    // pull, so the container can be started on any sample. False where it cannot be.
    bool PrepareFirstFile(TPreloadedTrack &APreloaded);

protected:
    void CreateStream() override;

private:
    // The playback this engine plays for, when it is a playback controller.
    IPlaybackController *Outer() const;
    void InnerTrackEnd(TPlaybackEngine *AEngine);
    void InnerReport(const QString &AText, int AKind);
    void InnerBeforePlay();
    void CopyInnerTitle();
    void InnerPlayerCreated(TPlaybackEngine *AEngine);

    // Shadows the base's field of the same name, which keeps the outer playback.
    std::unique_ptr<TPlayback> FPlayback;
    std::unique_ptr<TPlaylist> FPlaylist;
    bool FInfoLoaded = false;
    // Why the entry could not be played (empty when it could).
    QString FEntryError;
};
