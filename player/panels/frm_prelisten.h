#pragma once
// The pre-listen window ("Monitor"): plays one file, or the rows of a track source one
// after another, on output slot 2 through a mixer of its own, so the operator hears it
// without touching the on-air outputs. At most one window exists; it frees itself when
// closed. Main thread only.
#include "controls/formbase.h"
#include "core/services.h"
#include "core/sounddevices.h"

#include <QProgressBar>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QTimer;
class TAudio;
class TPlayback;
class TProfileStd;
class TPlaybackEngine;
class TSuButtonAcc;
class TSuNumberBox;
class TSuTrackBar;

// The seek bar: a mouse press asks for a jump to its x.
class TPrelistenSeekBar : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    std::function<void(int AX)> OnSeek;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
};

class TPrelistenFrm : public TFormEx
{
    Q_OBJECT
public:
    // AEnum may be nil (a single file); it must outlive the window.
    TPrelistenFrm(const QString &AFN, IPrelistenTrackEnum *AEnum);
    ~TPrelistenFrm() override;

    // Controls, as the window declares them.
    QLabel *Label1, *lbTrackTitle, *Label3, *Label4;
    TSuButtonAcc *Button1, *Button5, *Button6;
    TPrelistenSeekBar *pb;
    TSuTrackBar *tbVolume;
    QCheckBox *CheckBox1, *chMutePlaylist, *chMuteMonitor;
    TSuNumberBox *nbNext;
    QTimer *tmrPlayback, *tmrNextTrack, *tmrClose;

    uint32_t PlaybackMixer = 0; // feeds output slot 2
    std::unique_ptr<TPlaybackEngine> Player;
    int32_t FIdx = 0;
    bool FInitDone = false;
    bool FClosed = false;
    QString FFN;
    uint32_t FMixerErrCode = 0;
    IPrelistenTrackEnum *FEnum = nullptr;

    // Rewind (-1) and Fast Forward (+1).
    void Step(int ATag);
    // A press on the seek bar at AX.
    void SeekAt(int AX);
    void PlaybackTick();
    // The window closes 100 ms from now.
    void CloseSoon();
    // "00:00", "1:00:00", or "––:––" for nothing above 0.
    static QString FormatTime(int64_t AMs);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    friend void ShowPrelisten(const QString &AFN, IPrelistenTrackEnum *AEnum);
    bool CheckDevice();
    bool StartTrack();
    void UpdateCaption();
    void RestartNextTimer();
    void VolumeChanged(int AValue);
    void MutePlaylistClicked();
    void MuteMonitorClicked();
    void NetStreamNotice(int AKind);
    // Restores the mutes, frees the engine, the mixer and the slot; once.
    void Finish();

    uint64_t FWnd = 0; // receives the network stream's notices
    bool FFinished = false;
    bool FStarted = false;
};

// The main playback whose stream manager makes the window's engines; set by the main
// window when it shows.
void SetPrelistenPlayback(TPlayback *APlayback);
TPlayback *PrelistenPlayback();

// A companion program's pre-listen engine: an audio chain on the system settings and a
// playback on its music mixer with AProfile, made the window's playback (and the program's
// audio chain while it has none). An error is shown and leaves both null.
void CreatePrelistenEngine(TProfileStd *AProfile, TAudio *&AAudio, TPlayback *&APlayback);
// Frees both, letting go of the window's playback and the program's chain where they are these.
void FreePrelistenEngine(TAudio *&AAudio, TPlayback *&APlayback);

// Opens a window for AFN (AEnum nil for a single file), closing the current one first.
// Raises Exception "Playback is not configured." while no main playback is set.
void ShowPrelisten(const QString &AFN, IPrelistenTrackEnum *AEnum);
void ClosePrelisten();
// The current window; nil when none.
TPrelistenFrm *CurrentPrelisten();

using TPrelistenMuteGetter = std::function<bool()>;
using TPrelistenMuteToggle = std::function<void()>;
// Whether the main output, and the monitor output, are muted for pre-listening, and the
// toggles of those mutes. A box whose getter is missing is hidden.
void SetPrelistenMuteHandlers(TPrelistenMuteGetter AGetMainMuted, TPrelistenMuteGetter AGetMonitorMuted,
                              TPrelistenMuteToggle AToggleMainMute, TPrelistenMuteToggle AToggleMonitorMute);
// What a Yes to "Error playing file ..." asks for: the main window opens its settings.
void SetPrelistenOpenSettingsHandler(std::function<void()> AHandler);
bool HasPrelistenMuteHandlers();
bool HasPrelistenOpenSettingsHandler();

// Whether output slot 2 uses the device of another used slot: the same method and device
// number, or the default device through methods 0 and 1.
bool IsPrelistenDeviceShared();
bool IsPrelistenDeviceShared(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists);
// Whether the audio library can drive slot 2 and every slot it shares a device with
// (see this folder's README).
bool PrelistenDeviceSharingWorks(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists);
// In words, why output slot 2 cannot pre-listen: no device chosen, the "No sound" device,
// a device that did not open (AInitResult, the library's code) or one it cannot share.
QString PrelistenDeviceProblem(const TOutputDevicesList &ADevices, const vc::TSoundDeviceListsFunction &ALists,
                               uint32_t AInitResult);
