#pragma once
// One overlay (a quick jingle, or a scheduled event that plays above the playlist) on its
// own playback while the main playlist goes on lowered or paused. The overlay manager
// makes one per overlay on its own tab; the player unregisters itself when it stops and
// the manager's delayed tab update frees it. Never freed inside one of its own handlers:
// the done timer, the wait deadline and the DTMF stop reach StopPlayback queued.
// Main thread only.
#include "core/playlistentry.h"
#include "core/services.h"
#include "player/panels/overlay_manager.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QTreeView;
class TLog;
class TPlayback;
class TPlaybackEngine;
class TPlaylist;
class TPlaylistItem;

namespace vc {

class TOverlayListModel;
class TOverlayProgressBar;

class TOverlayPlaybackFr : public QWidget, public IOverlayFrame
{
    Q_OBJECT
public:
    explicit TOverlayPlaybackFr(const IProgramSettings &ASettings, QWidget *AOwner = nullptr);
    ~TOverlayPlaybackFr() override;

    // Sets the playback up on its output and loads the items.
    void Init();
    void StartPlayback();
    // Presses the Stop button: the first press fades out, the second ends at once.
    void Stop();
    void StopOverlay() override { Stop(); }
    // The current item again from its start (a jingle pressed again).
    void Restart();
    bool Mute() const { return FMute; }
    void SetMute(bool AValue);
    void OnPlayerCreated(TPlayback *ASender, TPlaybackEngine *APlayer);
    // The stop message: StopPlayback on the next turn of the message loop.
    void PostStop();

    // Timer bodies (the timers call them; tests may too).
    void PlaybackTimer();
    void DoneTimer();
    void WaitTimer();

    TPlayback *Playback() const { return FPlayback.get(); }
    TPlaylist *Playlist() const { return FPlaylist.get(); }
    bool PauseFlag() const { return FPauseFlag; }
    void SetPauseFlag(bool AValue) { FPauseFlag = AValue; }
    QString FN() const { return FFN; }
    void SetFN(const QString &AValue) { FFN = AValue; }
    TOverlayStreamType StreamType() const { return FStreamType; }
    void SetStreamType(TOverlayStreamType AValue) { FStreamType = AValue; }
    int SlideTime() const { return FSlideTime; }
    void SetSlideTime(int AValue) { FSlideTime = AValue; }
    QString DtmfOut() const { return FDtmfOut; }
    void SetDtmfOut(const QString &AValue) { FDtmfOut = AValue; }
    TDateTime Expires() const { return FExpires; }
    void SetExpires(TDateTime AValue) { FExpires = AValue; }
    int ExpireAction() const { return FExpireAction; }
    void SetExpireAction(int AValue) { FExpireAction = AValue; }
    TOverlayItem *RefOverlay() const { return FRefOverlay; }
    void SetRefOverlay(TOverlayItem *AValue) { FRefOverlay = AValue; }
    QString TabName() const { return FTabName; }
    void SetTabName(const QString &AValue) { FTabName = AValue; }
    const TPlaylistItem *MainPlCurrentTrack() const { return FCurrentTrack; }
    void SetMainPlCurrentTrack(const TPlaylistItem *AValue) { FCurrentTrack = AValue; }
    void SetDurationLimit(int32_t AValue) { FDurationLimit = AValue; }
    uint32_t PlaybackMixer() const { return FPlaybackMixer; }
    bool StopCalled() const { return FStopCalled; }
    // Stop was pressed once: the player fades out and ends.
    bool StopPressed() const { return FStopClick; }

    QTimer *tmrPlayback = nullptr;
    QTimer *tmrDone = nullptr;
    QTimer *tmrWait = nullptr;
    QTreeView *ListView2 = nullptr;
    QLabel *lbPosition = nullptr;
    QSlider *tbVolume = nullptr;
    QPushButton *Button1 = nullptr;
    TOverlayProgressBar *pb = nullptr;

private:
    void LoadPlaybackItem();

    const IProgramSettings &FSettings;
    void StopOwnPlayback();
    void StopPlayback();
    void Unregister();
    void AttenuateMain(bool AStarting);
    void RestoreMain();
    void ApplyMute();
    void WaitStartPlayback();
    void BeforePlay();
    void ReportEvent(const QString &AMsg, int AType);
    void TakeOverCastTitle();
    void VolumeChanged(int AValue);
    void Seek(int AX);
    void Debug(const QString &AText) const;
    bool OutputFailed() const;

    std::unique_ptr<TPlaylist> FPlaylist;
    std::unique_ptr<TPlayback> FPlayback;
    TOverlayListModel *FModel = nullptr;
    uint32_t FPlaybackMixer = 0;
    bool FOwnMixer = false; // made through the output slot: freed with the player
    bool FPlaybackEndFlag = false;
    bool FPauseFlag = false;
    QString FFN;
    TOverlayStreamType FStreamType = TOverlayStreamType::stJingle;
    int FSlideTime = 0;
    QString FDtmfOut;
    TDateTime FExpires = 0;
    int FExpireAction = 0;
    bool FMute = false;
    TOverlayItem *FRefOverlay = nullptr;
    QString FTabName;
    const TPlaylistItem *FCurrentTrack = nullptr;
    int32_t FDurationLimit = 0;
    bool FStopCalled = false;
    bool FStopClick = false;
    bool FCastTitleSent = false;
    QString FCastLastTitle;
    TPlaylistEntry FCastLastT;
    bool FCastLastHasEntry = false;
    bool FDestroying = false;
};

// The overlay players' debug log ("Log/overlay.log" while "overlaylog" exists in the data
// folder); null when it is not open.
TLog *OverlayDebugLog();

} // namespace vc
