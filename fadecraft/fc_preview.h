#pragma once
// The transition editor's preview: the suite's own playback and playlist on the pre-listen
// mixer, so a transition sounds as live playout will play it. The playlist holds the set's
// files; Play gives its items the edited values and starts from the edit cursor.
// Main thread; the sound itself runs on the audio library's threads.
#include "fadecraft/fc_lanes.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"

#include <QStringList>

#include <array>
#include <memory>

class TProfileStd;

namespace vc::fadecraft {

class TPreview
{
public:
    // AMixer: the decoding float mixer of the pre-listen output; AClock the time source
    // (the station clock when empty).
    explicit TPreview(uint32_t AMixer, TGetCurrentTime AClock = {});
    ~TPreview();
    TPreview(const TPreview &) = delete;
    TPreview &operator=(const TPreview &) = delete;

    // The playlist holds AFiles (the set) with their track information.
    void Fill(const QStringList &AFiles);
    // From the cursor: ACursorMs[i] is the cursor's place in track i's file (CursorToMs).
    // Each item gets the track's edited values; the item the cursor lies in starts, and
    // with it at once every following one the cursor lies in past its cue-in.
    void Play(const std::array<int64_t, kMaxTracks> &ACursorMs, const TTracks &ATracks, int ACount);
    void Stop();
    bool Playing() const;
    // The preview's volume, 0..100.
    void SetVolume(int AVolume);
    // A lane's edited points: into its item, at once when that item plays.
    void ApplyPoints(int AIndex, const TPlaylistEntry &AST);
    // A level bar's value: at once when that track plays.
    void ApplyLevel(int AIndex, double ADb);

    TPlayback *Playback() const { return FPlayback.get(); }
    TPlaylist *Playlist() const { return FPlaylist.get(); }
    const TFileTypesArray *FileTypes() const;
    uint32_t Mixer() const { return FMixer; }

private:
    class TSettings;
    uint32_t FMixer;
    std::unique_ptr<TProfileStd> FProfile;
    std::unique_ptr<TSettings> FSettings;
    std::unique_ptr<TPlayback> FPlayback;
    std::unique_ptr<TPlaylist> FPlaylist;
};

} // namespace vc::fadecraft
