#pragma once
// What the playout controller's helpers ask of the playback they serve: the playlist
// (IPlaylistPlayback), and the play-queue options, the stream manager and the container
// engine (IPlaybackController). They reach the playback only through these, so none of
// them needs the controller's own header. TPlayback implements both.
#include <QString>
#include <cstdint>
#include <functional>

class TFileTypesArray;
class TPlaybackEngineHost;
class TPlayerSettings;
class TPlaylist;
class TPlaylistItem;
class TProfileSettings;
class TTrackListBase;
class TVolumeSlider;

// What a playlist asks of the playback that plays from it (set with SetPlayback).
class IPlaylistPlayback
{
public:
    virtual ~IPlaylistPlayback();
    // The playlist the playback plays from now.
    virtual TPlaylist *CurrentPlaylist() const = 0;
    // The index of the item the playback started last (-1 none, -2 no longer known).
    virtual int32_t LastStartedIndex() const = 0;
    virtual void SetLastStartedIndex(int32_t AIndex) = 0;
    virtual void DebugLog(const QString &AText) = 0;
    // A playlist the playback knows changed.
    virtual void PlaylistChanged(TPlaylist *APlaylist) = 0;
    // Its play queue drops entries that no longer exist (nothing without a queue).
    virtual void QueueCleanup() = 0;
    // The item the playback will start next, or null.
    virtual TPlaylistItem *NextTrack() const = 0;
    // The next item's information arrived: recompute the marks that depend on it.
    virtual void NextTrackInfoUpdated() = 0;
    // The track lists that resolve track-list items, or null.
    virtual TTrackListBase *TrackList() const = 0;
    // The playback's own player settings, or null (the program's are used then).
    virtual const TPlayerSettings *PlayerSettings() const;
};

// What the play-queue options, the stream manager and a container engine ask of the
// playback that owns them.
class IPlaybackController : public IPlaylistPlayback
{
public:
    ~IPlaybackController() override;
    // The next item is worked out again (an option that decides it changed).
    virtual void InvalidateNextTrack() = 0;
    // A notice (AType 1) or an error (AType 0) for the owner's report.
    virtual void DoReportEvent(const QString &AMsg, int AType) = 0;
    virtual const TProfileSettings &ProfileSettingsRef() const = 0;
    virtual const TFileTypesArray *FileTypes() const = 0;
    // The millisecond tick the playback counts with (null: the system's).
    virtual std::function<int64_t()> TickCounter() const = 0;
    // The playing item's title was changed from outside: the owner is told.
    virtual void PlayingTitleUpdated() = 0;

    // The playback as its engines see it.
    virtual TPlaybackEngineHost *EngineHost() = 0;
    // The levels every new engine starts with (dB; volume in percent).
    virtual double StreamGain() const = 0;
    virtual double StreamVolume() const = 0;
    virtual double StreamMicAtt() const = 0;
    virtual double StreamGainVT() const = 0;
    virtual bool StreamMute() const = 0;
    // Music is playing (AMusic) or not: the microphone bed follows.
    virtual void UpdateMicBedState(bool AMusic) = 0;
    // The playback's player settings, or the defaults.
    virtual const TPlayerSettings &PlayerSettingsRef() const = 0;
    // The slider of the music attenuation under voice tracks.
    virtual TVolumeSlider *VolSliderVT() const = 0;
};
