#pragma once
// An auxiliary player: a tab (type 6) that plays its own playlist on its own output beside
// the main playout, with transport, a now-playing bar, elapsed and remaining time, a volume
// slider and playlist files. While it plays it may lower the main playlist through an
// overlay entry. Everything it keeps lives in its tab's settings item. Main thread only.
#include "player/panels/overlay_manager.h"
#include "player/playout/vc_programsettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QCheckBox;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class TPlayback;
class TPlaylistTab;
struct TFXParams;

namespace vc {

class TNowPlayingBar;
class TPlaylistFr;

// What the auxiliary players reach of the program; unset members take its own.
struct TAuxServices
{
    // The mixer for an output setting (2 AUX 1, 3 AUX 2, else the music mixer); 0xFFFFFFFF
    // for a device that failed to start. Set, nothing is freed by the player.
    std::function<uint32_t(int AAuxOutput)> OutputMixer;
    // The open and save dialogs' answers (empty: cancelled).
    std::function<QString(const QString &AInitial)> OpenFileName;
    std::function<QString(const QString &AInitial)> SaveFileName;
};
TAuxServices &AuxServices();

class TAuxPlayerFr : public QWidget
{
    Q_OBJECT
public:
    explicit TAuxPlayerFr(const IProgramSettings &ASettings, QWidget *AOwner = nullptr);
    ~TAuxPlayerFr() override;

    TPlaylistTab *Tab = nullptr;

    void Init();
    // A new playback on the output set in the tab (the playlist stays).
    void InitOutput();
    void LoadSettings();
    void SaveSettings();
    void UpdateProfileSettings();
    void UpdateColors();
    void UpdateAutoAmp(const TFXParams &AParams);
    void SetQueueMode(bool AValue);

    // ---- transport ----
    void Play();
    void Pause();
    void StopClick();
    void Next();
    // Loop and "Stop after playing track" exclude each other.
    void SetRepeat(bool ADown);
    void SetBreak(bool ADown);
    // The slider's position 0..999 as the playback's volume.
    void VolumeChanged(int APosition);
    // The volume percent a slider position gives ((position + 1) div 10; logarithmic when
    // the system settings say so).
    static int VolumeOf(int APosition, bool ALogarithmic);

    // ---- playlist files ----
    void NewPlaylist();
    void OpenPlaylist();
    void OpenPlaylistFile(const QString &AFN, bool AAddToHistory);
    void SavePlaylistAs();
    void AddTrack();
    void AddFolder();
    void ShowSettings();
    // The tab's output, attenuation switch and level as the settings dialog stores them.
    void ApplySettings(int AOutput, bool AAttenuate, int ALevel);
    void ApplyTabSettings();
    void BuildHistoryMenu();

    void PlaybackTimer();
    bool OutputReady() const;
    // The times are shown only where they fit right of Loop and "Stop after playing track".
    void UpdateTimePanel();

    TPlayback *Playback() const { return FPlayback.get(); }
    TPlaylistFr *Frame() const { return FFrame; }
    TOverlayItem *RefOverlay() const { return FRefOverlay; }
    uint32_t PlaybackMixer() const { return FPlaybackMixer; }
    QString CurPlaylist() const { return FCurPlaylist; }

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton3 = nullptr, *ToolButton4 = nullptr, *ToolButton6 = nullptr, *ToolButton1 = nullptr,
                *ToolButton2 = nullptr, *ToolButton7 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    TNowPlayingBar *NowPlayingBar1 = nullptr;
    QWidget *pnTransport = nullptr, *pnTime = nullptr;
    QToolButton *btPlay = nullptr, *btNext = nullptr, *btPause = nullptr, *btStop = nullptr, *btRepeat = nullptr,
                *btBreak = nullptr, *btPrevTrack = nullptr;
    QLabel *edToEnd2 = nullptr, *EdToEnd = nullptr, *pnVolHint = nullptr;
    QSlider *tbVol = nullptr;
    QTimer *tmrPlayback = nullptr;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void InitPlayback();

    const IProgramSettings &FSettings;
    void ApplyPlaybackSettings();
    void ApplyPlaybackOptions();
    void OnAfterPlay();
    void OnBeforePlay(bool ASkipped);
    void OnStop();
    void OnPlaybackStateChange();
    void BarMouseUp(Qt::MouseButton AButton, int AX);
    void BarClick();
    void AddToHistory(const QString &AFN);
    void FreeMixer();

    QWidget *FClient = nullptr;
    TPlaylistFr *FFrame = nullptr;
    std::unique_ptr<TPlayback> FPlayback;
    uint32_t FPlaybackMixer = 0;
    bool FOwnMixer = false;
    TOverlayItem *FRefOverlay = nullptr;
    QString FCurPlaylist;
};

// The process-wide list of auxiliary player frames, in the order they were made.
QList<TAuxPlayerFr *> &GetAuxPlayerFrames();

// The "AUX" settings dialog: output, attenuation switch and level.
class TAuxSettingsFrm : public QDialog
{
public:
    explicit TAuxSettingsFrm(QWidget *AParent = nullptr);
    QComboBox *chOutIdx = nullptr;
    QCheckBox *chAttMainPlaylist = nullptr;
    QSlider *tbPlaylistVol = nullptr;
    QLabel *Label13 = nullptr;
};

} // namespace vc
