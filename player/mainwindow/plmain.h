#pragma once
// The player's main window: it finishes the start-up the first time it shows, decides what
// a close request does, shuts the whole player down in order, answers the companion
// programs' messages on its "TForm1" endpoint and keeps the watchdog link.
#include "platform/winapi/ipc_window.h"
#include "core/eventshandover.h"
#include "core/libraryupdate.h"
#include "core/schedule.h"
#include "core/settingsstore.h"
#include "player/mainwindow/vc_profiles.h"
#include "player/mainwindow/vc_zones.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_scheduler.h"

#include <QMainWindow>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TdmPlayer;
class TdmPlayerTray;
class TDSPManagerFr;
class TPlaylist;
class TPlaybackEngine;
class TProfileStd;
class TSuPageControl2;
class TSuTrack;
class TrkSmartTabs;
class TSuProgressBar;
class TSuLevelGraph2;
class TSuPanel;
class TPlaybackControl;
class QAbstractButton;
class QLineEdit;
class TTBar;
class QMouseEvent;
enum class TPlaybackNotifyType;
class TZoneFrm;
class TLogFr;
class QAction;
class QKeyEvent;
namespace vc {
class TStation;
class TOnAirBar;
class TNowPlayingRow;
class TPlaylistZone;
class TStatusPanel;
class TUpdateChecker;
class TMainLayout;
class TRetiredPlaylists;
class TSchedulerFr;
struct TTransportButtons;
struct TTopPanelStyle;
}

namespace vc {

// What a close request does.
enum class TCloseAction { Minimise, Refuse, Close };
// The decision before the shutdown: AHasProfile false closes at once; CloseBtn 0 with
// reason 0 minimises; reasons 0 and 2 ask when AskOnExit is set (MyMessageBox "Are you
// sure?", "Close Vellacast"), anything but Yes refuses.
TCloseAction DecideClose(bool AHasProfile, int ACloseBtn, int ACloseReason, bool AAskOnExit);

// The window-message records companions send in WM_COPYDATA.
constexpr ULONG_PTR CopyDataEventsHandOver = kEventsHandOverKind; // core/eventshandover.h, 2052 bytes
constexpr ULONG_PTR CopyDataLibraryUpdate = kLibraryUpdateKind; // core/libraryupdate.h, 4120 bytes
constexpr ULONG_PTR CopyDataNewEventCommand = kNewEventCommandKind; // core/eventshandover.h
// A zero-terminated UTF-16 text of at most AMaxChars characters at AOffset of the record;
// the text ends at the record's end when no zero comes first.
QString RecordText(const COPYDATASTRUCT &ARecord, size_t AOffset, size_t AMaxChars);
// The library-update record (core/libraryupdate.h): false when the size is not the
// record's or the command is not a "makelibrary " command.
bool ReadLibraryUpdateEvent(const COPYDATASTRUCT &ARecord, TLibraryUpdateEvent &AEvent);

// The profile a "profile " or "load " command names: a bare name goes to the data folder's
// "Profile" folder (".prf" added when missing); a path must be one remote files may name.
// Empty when refused (a bare name with "/" or "..", a path outside the allowed folders).
QString ResolveProfileCommandPath(const QString &AName, bool AIsPath);
// The event file a "load " command names: a bare name in the data folder's
// "Presets/Schedule" folder, a path only inside the allowed folders; empty when refused.
QString ResolveScheduleCommandPath(const QString &AName);

// The command waiting for the next new scheduler event (WM_COPYDATA 0x80DF).
QString &PendingEventCommand();

} // namespace vc

class TForm1 : public QMainWindow, public vc::IPlayerWindow, public vc::IZoneHost
{
public:
    // FormCreate runs here; the endpoint exists from here on. The window shows the station
    // AStation runs and calls its start and stop steps from FormShow and Shutdown.
    explicit TForm1(vc::TStation &AStation, QWidget *AParent = nullptr);
    ~TForm1() override;

    // vc::IPlayerWindow
    void CloseMainWindow() override;
    bool IsMainWindowMinimized() const override;
    void MinimizeApplication() override;
    void RestoreApplication() override;
    void AfterExecCmd(const QString &Cmd, int32_t Idx, QString &AErrMsg) override;
    // The ".sdl" of a "load " command becomes the current event list.
    void LoadScheduleCommandFile(const QString &AArg, const std::function<void(const QString &)> &ARefuse);

    HWND Handle() const { return FWnd; }
    LRESULT WndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam);

    void FormShow();
    void FinishInit();
    // The main output failed to open: the operator chooses the default device, or not.
    void CheckMainSoundDevice();
    void StartWatchdog();
    // The guard's report of a player that kept ending at its start, shown once.
    void ShowWatchdogReport();
    void WatchdogTimerTimer();
    void ResumeAfterRestart();
    void RunCommandLineVerb(const QString &AVerb, const QString &AArg);
    // Loads a profile (the window's settings) and posts WM_APP+0xD1 when done.
    void LoadProfile(const QString &AFileName);
    // Writes the window's state into the current profile and the profile to AFileName
    // (".prf" added) with the events beside it; the profile menu is rebuilt unless
    // ASkipMenuUpdate.
    bool SaveProfile(const QString &AFileName, TScheduleSaveOptions AScheduleOptions = {}, bool ASkipMenuUpdate = true);
    bool DoSaveProfile(const QString &AFileName, TScheduleSaveOptions AScheduleOptions,
                       bool ASkipMenuUpdate) override
    {
        return SaveProfile(AFileName, AScheduleOptions, ASkipMenuUpdate);
    }
    // The load and delete submenus from the data folder's profiles (start-up, WM_APP+0x162).
    void RebuildProfileMenu();
    // "Save profile" under a name the user gives (ANameForTest skips the question).
    void N33Click(const QString *ANameForTest = nullptr);
    void OnLoadProfileClick(const QString &APath);
    // Deletes the profile file and its backup after a "Yes" (AConfirmed skips the question).
    void OnDeleteProfileClick(const QString &APath, bool AConfirmed = false);
    // A layout change: the profile is saved 2 s after the first change when auto-save is on.
    void MarkProfileChanged();
    // At start, unless a login is required: the first local user marked as default logs in.
    void LoginDefaultUser();
    vc::TProfileAutoSaver &ProfileSaver() { return *FProfileSaver; }
    QMenu *mLoadProfile = nullptr;
    QMenu *Deleteprofile1 = nullptr;
    // At creation: the stored window rectangle and the profile's style ("Unable to load
    // style." when the style cannot be set; the program goes on with the active one).
    void LoadWindowStyle();
    // The window's colour: background, status bar and its border.
    void SetFormBackColor(TColor C);
    // Colours, fonts and button availability from the current profile, on the controls the
    // window has.
    void UpdateInterfaceFromProfile(bool AUpdateZoneFont);
    void ChangeMainWindowFont(bool AUpdateZones);
    void ChangeZonesFont();
    // Captions and hints from the chosen language (start-up and WM_APP+0xE5).
    void TranslateWindow();
    // The language menu from the program folder's "Lang" sub-folders (once at start-up).
    void BuildLanguageMenu();
    // A language item chosen: stored in the system settings, the window translated again.
    void Language1Click(const QString &AFolder);
    QRect WindowPos;
    QMenu *mLangList = nullptr;
    // WM_APP+0x69: the companion's temporary playlist into the active playlist tab, for a
    // user with the right to edit playlists.
    void InsertTemporaryPlaylist(WPARAM ASource, LPARAM APosition);
    // WM_APP+0xD4: the next or previous plain file of the active list to the track editor.
    void HandTrackToEditor(int ADirection, HWND ARequester);
    // WM_APP+0xDE: the playing playlist, from its playing item, to the generator's file.
    void SavePlaylistForGenerator(int ANumber);
    void TogglePrelistenMute();
    bool GetPrelistenMute() const { return FPrelistenMute; }
    // The last closing of the program, once: the background work that reads through the
    // audio engine (relay, measurements, preloads, DTMF detector) ends before the data
    // module frees it; afterwards pending hand-overs are served while a track list is still
    // locked (at most 2 s).
    void Shutdown();

    bool Initialized = false;
    bool FinishInitDone = false;
    bool FDeinitDone = false;
    bool FDefaultLoginTried = false; // the default user's login at start ran
    int MaximizedCPHeight = -1;
    int NormalCPHeight = -1;
    TSuTrack *tbVol = nullptr;
    // The playback option buttons and the broadcast button (their handlers come with the
    // on-air room; here they only show state).
    QToolButton *btRepeat = nullptr;
    QToolButton *btBreak = nullptr;
    QToolButton *btShuffle = nullptr;
    QToolButton *btRepeatList = nullptr;
    QToolButton *tbBroadcastOn = nullptr;
    // Slides tbVol to APosition over AMs milliseconds.
    void SlideMainVol(int APosition, int AMs);
    QTimer WatchdogTimer;
    QTimer tmrSliders;
    vc::TUpdateChecker *UpdateChecker = nullptr;

    static QString OnOffText(bool AOn);

    // The main playlist zone: its strip and pages, and the zone the playback control plays
    // from.
    TrkSmartTabs *rkSmartTabs1 = nullptr;
    TSuPageControl2 *pcPlaylist = nullptr;
    vc::TPlaylistZone *PlaylistZone() const { return FPlaylistZone.get(); }
    // ---- on-air display: clock, counters, playback events, status bar, upcoming event
    // (bodies in player/onair/) ----
    struct TFormCaptionData
    {
        QString Base, Playlist, Event, Nowplaying;
    };
    // A stream-archive recorder as the recording panel reads it.
    struct TArchiveRecording
    {
        bool Recording = false;
        int64_t Started = 0; // tick (ms) the recording began
    };
    void CreateOnAirControls(QWidget *AParent, QBoxLayout *ALayout);
    void StartOnAir();
    void StopOnAir();
    void maintimerTimer();
    void UpdateTimeLabels();
    void UpdateWeatherLabel();
    void UpdateIntroCountdown(int64_t AValue);
    void SetIntroCaptured() { FIntroCaptured = true; }
    void ClearIntroCaptured() { FIntroCaptured = false; }
    bool IntroCaptured() const { return FIntroCaptured; }
    void pbIntroPosChange();
    void TrackEndFlashTmrTimer();
    void tmrPlaybackAlignTimer();
    void tmrUpdateTagInfoTimer();
    void lbThisHourClick();
    void SuLevelGraph21Click(QObject *AMeter);
    // The level meters: SuLevelGraph21 beside the gain, SuLevelGraph22 beside MicBtn2,
    // SuLevelGraph23 in the VU column near the playlist.
    TSuLevelGraph2 *SuLevelGraph21 = nullptr, *SuLevelGraph22 = nullptr, *SuLevelGraph23 = nullptr;
    // Gone before the meters are: no hand-over reaches a half-destroyed window.
    vc::ScopedConnection FLevelsLink;
    QList<TSuLevelGraph2 *> LevelMeters() const;
    // The level hand-over: every meter takes the meter thread's levels.
    void UpdateLevelMeters();
    // No stale level stays on screen: the meters and the bar's values to zero (when the
    // meter thread does not run).
    void ResetLevelMeters();
    // The VU column near the playlist (VUMeterNearPlaylist).
    void ShowPlaylistVUMeter(bool AShow);
    // The meters' colours, intensity and smoothing from the profile and player settings.
    void ApplyLevelMeterLook();
    void ApplyTaskbarButton();
    void PlaybackEvent(TPlaybackControl *ASender, TPlaybackNotifyType AEventType);
    void UpdateNowPlayingTitle(bool ABarOnly);
    void SetNowPlaying(const QString &ATitle);
    void ShowStoppedState();
    void UpdateNowPlayingMarks();
    void UpdateFormCaption();
    void NPBarClick();
    // The relayed stream's title, shown as the relay status line's hint.
    void UpdateRelayTitle(const QString &ANewTitle) override;
    QLabel *lbRelayStatus = nullptr;
    // ---- the broadcast switch, the relay strip and the cast title (onair_broadcast.cpp) ----
    void CreateBroadcastControls();
    // Under ucBroadcast, after the question: all outputs stopped, or the stopped ones started.
    void tbBroadcastOnClick();
    // The button shows bEnableBroadcast again.
    void SyncBroadcastButton();
    // Every 200 ms while the window is shown: the relay's status, hidden when empty.
    void tmrRelayStatusTimer();
    void Stoprelaying1Click();
    // "Set cast title..." (ucBroadcast): the last title sent as the preset; OK sends the text.
    void Setcasttitle1Click();
    QTimer tmrRelayStatus;
    QMenu *pmRelay = nullptr;
    QAction *Stoprelaying1 = nullptr, *Setcasttitle1 = nullptr;
    void NPBarEnter();
    void NPBarMouseUp(Qt::MouseButton AButton, int AX);
    void lbLastPlayedClick();
    void lNextTrackClick();
    void UpdateStatusPanels();
    void StatusBar1Panels2DblClick();
    void StatusBar1Panels4DblClick();
    void StatusBar1Panels5DblClick();
    void ScheduleEventFlashTimer();
    void SchedulerStateChanged() override;
    void SchedulerManualChanged() override;
    // The warning beep before a track ends: 1 s of 400 Hz at BeepVolume on the pre-listen
    // output (the main mixer when that is no device of its own); skipped, with its log line,
    // when the device or the engine fails. FreeBeepPlayer ends it (also at the window's close).
    void PlayBeep();
    void FreeBeepPlayer();
    std::unique_ptr<TPlaybackEngine> FBeepPlayer;
    uint32_t FBeepPlayerMixer = 0;
    // The broadcasting statistics window; "Stream archive" of the Tools menu and the status
    // bar: the record panel under ucSettings (body in player/onair/frm_streamarchive.cpp).
    void ShowBroadStatsWindow();
    void Streamarchive1Click();
    // The clocks the display reads (GetTickCountMS, the station clock, the weather file's
    // age) and the stream-archive recorders (index 0 and 1); tests set their own.
    std::function<int64_t()> TickCount;
    std::function<QDateTime()> StationClock;
    std::function<TArchiveRecording(int AIndex)> ArchiveState;
    // The DTMF detector's network source status (the detector's own when unset).
    std::function<QString()> DTMFSourceStatus;
    // The tray icon's hint (the tray's owner sets it).
    std::function<void(const QString &)> TrayHint;
    // The tray icon and its menu, made when the window is first shown; null before.
    TdmPlayerTray *Tray() const { return FTray.get(); }

    TFormCaptionData FFormCaptionData;
    bool FInMainTimer = false;
    bool FIntroCaptured = false;
    bool FForceUpdateWeather = true;
    int MainTimerTickCount = 0;
    int TimeLabelsUpdateCount = 0;
    int64_t LastTimeLabelsUpdate = -1000000;
    TColor SchedulerFlashColor = 0;
    QTimer maintimer, TrackEndFlashTmr, tmrPlaybackAlign, tmrUpdateTagInfo, ScheduleEventFlash;
    int TrackEndFlashTag = 0;
    int ScheduleEventFlashTag = 0;
    const void *lScheduleEventToStartTag = nullptr; // the event shown, or none
    QLabel *lbTimeDisplay = nullptr, *lbTodayDate = nullptr, *lbThisHour = nullptr, *edToEnd2 = nullptr,
           *EdToEnd = nullptr, *lbAutoIntro = nullptr, *lbIntro = nullptr, *Label14 = nullptr,
           *Label29 = nullptr, *lbTracks = nullptr, *lbNoDatabase = nullptr, *imgAccuWeather = nullptr,
           *Label10 = nullptr, *Label17 = nullptr, *lScheduleEventToStart = nullptr;
    TSuProgressBar *pbIntro = nullptr;
    vc::TOnAirBar *NPBar = nullptr, *lbLastPlayed = nullptr, *lNextTrack = nullptr, *lScheduleEvent = nullptr;
    QWidget *pnNextTrack = nullptr;
    // The top panel: the now-playing row Panel1 (the clock panel Panel28 with the clock bar
    // NowPlayingBar1, the row Panel15 with its panes, the logo) over the bar pnTopSplitter.
    QWidget *pnTop = nullptr, *Panel1 = nullptr, *pnTopSplitter = nullptr, *Panel28 = nullptr,
            *pnLastTrack = nullptr, *pnNowPlaying = nullptr;
    TSuPanel *NowPlayingBar1 = nullptr;
    vc::TNowPlayingRow *Panel15 = nullptr;
    QLabel *RowCaptions[3] = {}; // "Last track", "Now playing", "Coming up next"
    // The playlist information panel (track count, playing time left).
    QWidget *SuPanel1 = nullptr;
    // The sizes the top panel's style and the counters' font gave.
    struct TTopGeometry
    {
        int BarHeight = 0, BarTop = 0, CaptionTop = -1, ClockTop = 0, HourTop = 0, RemainingOffset = 0;
        int PanelHeight = 0, CounterHeight = 0;
        // The bars' and labels' places of a top-panel style (the heights stay).
        void TakeStyle(const vc::TTopPanelStyle &AStyle);
    };
    TTopGeometry FTopGeometry;
    // The window width the row was last sized for (-1: the next sizing runs whatever the
    // width).
    int FLastAutoPanelSizeWidth = -1;
    bool FNowPlayingNarrow = false; // the now-playing pane is too narrow for edToEnd2
    // The panes' widths from the profile's proportions, once per window width.
    void AutoSizeNowPlayingPanels();
    // A moved splitter of the row: the bars' shares into the profile.
    void StoreNowPlayingProportions();
    void UpdateNowPlayingNarrow();
    // The row's and the counters' heights from the counters font (full and large styles).
    void UpdateCountersHeight();
    // Places the row, its bar, the clock panel, the panes and the logo.
    void LayoutTopPanel();
    void LayoutNowPlayingPanes();
    // The profile's frame colour on the framed panels and the tab strips' bottom line.
    void ApplyFrameColors();
    // The clock bar's colours, and the now-playing bars' text shadow by their font colours.
    void ApplyClockBarColors();
    void ApplyNowPlayingShadows();
    vc::TStatusPanel *StatusPanels[7] = {};
    QAction *miDisableRptOnNext = nullptr, *Selectionfollowsplayback1 = nullptr, *CurrentTrackInTI = nullptr;
    QString WeatherText;
    vc::ScopedConnection FPlaybackEventLink;
    QMetaObject::Connection FMinimiseLink;
    // ---- end of on-air display ----
    // ---- transport, playback options, volume, gain and mutes (bodies in player/onair/) ----
    void CreateTransportControls(QWidget *AParent, QBoxLayout *ALayout);
    void CreateVolumeControls(QWidget *AParent, QBoxLayout *ARow);
    // Skins and lays out the transport buttons (AlignOnly: layout only, pictures kept).
    void LoadButtonStyles(bool AlignOnly);
    // Links the playback control's totals and the pre-listen mutes (start-up).
    void StartTransport();
    void SpeedButton2Click();    // Play
    void SpeedButton3Click();    // Pause
    // Pause stays down while the main playback is paused.
    void UpdatePauseButton();
    void SpeedButton4Click();    // Stop: fade, selection to the next row
    void SpeedButton4DblClick(); // Stop at once, selection kept
    void SpeedButton8Click();    // Next track
    void btPrevTrackClick();
    // A global hot key of the profile's slot ASlot: 1 Play, 2 Stop, 3 Next track, 8 Pause,
    // 14 the microphone (not with push-to-talk: a global key has no release); others none.
    void GlobalHotKeyAction(int ASlot);
    // ---- hot keys (bodies in player/onair/onair_hotkeys.cpp) ----
    // The window previews every key of its own window and of the Additional Zone window
    // before the focused control: AKey is a Windows virtual-key code (0 afterwards: the key
    // was consumed), AShift the modifiers (Shift, Ctrl, Alt, Meta).
    void FormKeyDown(int &AKey, Qt::KeyboardModifiers AShift);
    // A typed character after FormKeyDown; a null character afterwards: it is discarded.
    void FormKeyPress(QChar &AKey);
    // A key released (never an auto-repeat).
    void FormKeyUp(int AKey, Qt::KeyboardModifiers AShift);
    // The focused control keeps AKey to itself (typing into a box, Space on a button).
    bool HotKeyIsBlocked(int AKey) const;
    // Push-to-talk started by the slot-14 key and not yet released.
    bool PushToTalkHeld() const { return FPttKeyHeld; }
    bool SkipNextKeyPress = false;
    bool FPttKeyHeld = false;
    void InstallKeyPreview();
    // Push-to-talk's end when its key's release cannot come (the program lost the keyboard).
    void EndPushToTalk();
    void btRepeatClick(QToolButton *ASender);
    void btShuffleClick(QToolButton *ASender);
    void btBreakDownChange(QToolButton *ASender);
    void btBreakMouseUp(QToolButton *ASender, Qt::MouseButton AButton);
    // Sets a toggle's down state; the options are applied again even when it did not change.
    void SetDown(QToolButton *AButton, bool ADown);
    void brOneTrackClick();
    void miSyncManualBreakClick();
    void miDisableRptOnNextClick();
    void ApplyPlaybackOptions();
    void CustomSliderChanged(double APosition);
    void PlaylistStatsUpdated(const QString &AStats);
    // The volume slider to every open output.
    void tbVolPosChange();
    void tbVolMouseDown();
    void tbVolMouseMove(int AX);
    void tbVolMouseUp();
    bool IsMainMuted() const { return FMuting || FPrelistenMute; }
    bool IsMonitorMuted() const;
    void ToggleMute();
    void TogglePrelistenMuteMonitor();
    bool GetPrelistenMuteMonitor() const { return FPrelistenMuteMonitor; }
    void btMuteClick();
    void ApplyMonitorVolume();
    void UpdateDeviceControls();
    void GainChange();
    void GainMouseRight();
    double GetGain() const override;
    void SetGain(double AValue) override;
    void tmrSlidersTimer();
    void N0dB1Click(QAction *AItem);
    void Peak1Click(QAction *AItem);
    void AudioMix1Click(QAction *AItem);
    void Sidechaincompressor1Click();
    TSuLevelGraph2 *CreateLevelMeter(QWidget *AParent, const char *AName);
    // The scale and mode items take the profile's values (at profile load).
    void ApplyLevelMeterMenu(int AMax_dB, bool ARMS);

    QToolButton *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton8 = nullptr, *btPrevTrack = nullptr, *btMute = nullptr;
    QMenu *mRepeat = nullptr, *mBreak = nullptr, *LevelPopup = nullptr;
    QAction *brOneTrack = nullptr, *miSyncManualBreak = nullptr, *N0dB1 = nullptr, *N3dB1 = nullptr,
            *Peak1 = nullptr, *RMS1 = nullptr, *AudioMix1 = nullptr, *Input11 = nullptr, *Input12 = nullptr,
            *Input13 = nullptr, *Sidechaincompressor1 = nullptr;
    QLabel *pnVolHint = nullptr, *lbcmgain = nullptr, *imgVolume = nullptr;
    QLineEdit *edPlaylistStats = nullptr;
    TTBar *Gain = nullptr;
    bool FMuting = false;
    bool FPrelistenMuteMonitor = false;
    bool UserVolumeMove = true;
    bool FVolRampStopped = false; // a move ended the ramp; its late steps are dropped
    vc::ScopedConnection FStatsLink, FCustomSliderLink;
    // The microphone: two buttons sharing one state, push-to-talk overlays, its menu.
    void CreateMicrophoneControls(QWidget *AParent, QBoxLayout *ARow);
    void MicBtnClick();
    // The click's work; ANextAfterOff false keeps the playing track when switching off.
    void ToggleMic(bool ANextAfterOff);
    void SetMicDown(bool ADown);
    void lbPTTMouseDown();
    void lbPTTMouseUp();
    void MICPopupPopup();
    void UseBed1Click();
    void NextAfterMicOffClick();
    void Prelisten1Click();
    void UpdateMicButtonDisplay();
    void UpdatePTTLabels();
    bool GetMicButtonState() const override;
    void SetMicButtonState(bool AState) override;
    void DSP1Click();
    void btnAutoAmpClick();
    QToolButton *MicBtn = nullptr, *MicBtn2 = nullptr;
    QLabel *lbPTT1 = nullptr, *lbPTT2 = nullptr;
    QWidget *pnlCenterLevel = nullptr;
    QMenu *MICPopup = nullptr;
    QAction *DSP1 = nullptr, *Settings1 = nullptr, *Prelisten1 = nullptr, *UseBed1 = nullptr,
            *NextAfterMicOff = nullptr;
    QToolButton *btnAutoAmp = nullptr;
    // The band the transport buttons sit in: a skin places them, else they stand in a row.
    QWidget *pnTransport = nullptr;
    void ArrangeTransportButtons();
    // The nine buttons the skin places.
    vc::TTransportButtons TransportButtons() const;
    // The separator beside the monitor button, shown exactly while that button is.
    QFrame *tbSettingsSep = nullptr;
    // "Add line input..." of the Playlist menu, offered while a line input is configured
    // (its click belongs to the playlist commands).
    QAction *N65 = nullptr;
    void UpdateLineInputItem();
    // "Gap killer:" opens the settings window at its Playback, Misc page.
    QToolButton *btnGapKiller = nullptr;
    void btnGapKillerClick();
    // ---- end of transport ----

    // ---- layout, the Additional Zone window, profile loading and the rights view ----
    vc::TMainLayout *Layout() const { return FLayout.get(); }
    // The data module the window was made with.
    TdmPlayer &DataModule() const { return FDm; }
    vc::TStation &Station() const { return FStation; }
    // The main DSP chain's frame on the "FX" page; nil before the window was shown.
    QPointer<TDSPManagerFr> DSPManagerFr;
    TZoneFrm *ZoneWindow() const { return FZoneFrm.get(); }
    QAction *DZone = nullptr;         // View > Work zones > Additional
    QAction *miWz[3] = {};            // View > Work zones > 1, 2, 3
    QAction *ShowLeftPanel = nullptr; // View > Left panel
    QAction *Statusbar2 = nullptr;    // View > Status bar
    QAction *VUmeterneartheplaylist1 = nullptr;
    // Shows or hides the Additional Zone window by "Additional" and stores it in WorkZoneD.
    void UpdateAdditionalWZState();
    // The left panel by its item's tick; the window's minimum size follows.
    void ShowLeftPanelClick();
    // View > File Explorer, Search, Schedule, FX (F1..F4): that fixed tab of the left panel,
    // the panel shown first when it is hidden; then the explorer's list, the search box or
    // the scheduler panel's event list takes the focus (FX: none).
    void FileExplorer1Click(int ATag);
    // The scheduler panel on the left panel's "Schedule" page (from start-up on).
    QPointer<vc::TSchedulerFr> MainSchedulerFr;
    void CreateMainSchedulerPanel();
    // The left panel's log view, made with the layout on its log page: SaveProfile writes its
    // options (Col_Report, MainLogFilter, MainLogFileType) and a profile load's second phase
    // applies them.
    QPointer<TLogFr> MainLogView;
    void ApplyWorkZoneLayout(bool ASkipAdditional);
    // The stored place on the available geometry of the window's screen.
    void RestoreWindowPosition();
    void FitLeftPanel();
    // View > Full Screen: the whole of the nearest screen, and back to the stored bounds.
    void Fullscreen1Click(bool ATick);
    QAction *Fullscreen1 = nullptr;
    // View > Accessibility (Screen Reader): asks before switching on; a restart applies it.
    void ScreenReaderMode1Click();
    // The logo from the profile's CustomLogoPath (or the built-in one); ChangeLogo copies a
    // chosen picture into the data folder first.
    void LoadLogo();
    void ChangeLogo(const QString &AChosen);
    QLabel *imgLogo = nullptr;
    // Every tab strip takes the profile's TabSize.
    void ApplyTabSize();
    // The window's six tab strips (the Additional Zone window's last, when it exists).
    std::vector<TrkSmartTabs *> TabStrips() const;
    // View > Top panel: the profile's NowPlayingViewStyle on the clock, bars, counters and
    // logo; a style already in force changes nothing unless AForce (the profile load).
    void ApplyTopPanelStyle(bool AForce = false);
    // "Playing time left" hides when the track count reaches it.
    void SuPanel1Resize();
    // ---- the other View commands ----
    // Made once the on-air controls exist (the clock's menu, the centre panel).
    void CreateViewItems();
    // "MIC and VU meter in the center": the centre panel by ATick, the effects meter
    // (SuLevelGraph21) the other way, the MIC buttons refreshed; stored in ShowCenterPanel.
    QAction *Centerpanel1 = nullptr;
    void Centerpanel1Click(bool ATick);
    // "Track Information": toggles pnFileInfo; the tick and ShowInformation follow it.
    QAction *TrackInformation1 = nullptr;
    void TrackInformation1Click();
    // The tag timer stopped and the track-information frame (when made) showing the focused
    // item; AReadAgain reads its tags again.
    void ShowFocusedTrackInfo(bool AReadAgain);
    // View > Top panel: Large, Full, Minimal, Hide (Tag 1, 0, -1, -2 as "vcTag").
    QAction *NPLarge1 = nullptr, *NPFull1 = nullptr, *NPMin1 = nullptr, *NPHide1 = nullptr;
    // The item's style into NowPlayingViewStyle and onto the panel (ucMoveUI asked); a
    // refusal puts the tick back on the style in force.
    void NPFull1Click(QAction *AItem);
    // The profile load's run of the stored style's item (the style applied even when in
    // force).
    void RunTopPanelStyleItem(int AStyle);
    // "Colors and Fonts...": the settings window at category 8, sub-index -1.
    QAction *ColorsandFonts1 = nullptr;
    void ColorsandFonts1Click();
    // "Playlist centering" into CenterList.
    QAction *cbCenterList = nullptr;
    void cbCenterListClick();
    // Accessibility > "Use text VST UI" (ucSettings asked): the system settings saved.
    QAction *UsetextVSTUI1 = nullptr;
    void UsetextVSTUI1Click();
    // The clock's and the hour's menu: its "vcTag" says which label opened it (0 clock,
    // 1 hour). "Font color..." recolours that label and stores both colours and the
    // dialog's custom colours.
    QMenu *ClockPopup = nullptr;
    QAction *Fontcolor3 = nullptr;
    void Fontcolor3Click();
    // The logo's double click and right press: a picture chosen (ucLogo asked) becomes the
    // logo. LogoFileDialog answers the file choice (the picture dialog when unset).
    void imgLogoDblClick();
    std::function<QString()> LogoFileDialog;
    // ---- the tool bar (bodies in vc_toolbar.cpp) ----
    // Panel3/pnToolbar (View > Tool bar > Tool bar, ShowToolBar) with its groups, each with
    // its View item and profile key: modules, work zones, clipboard, track insert, and the
    // quick-jingle buttons.
    QWidget *Panel3 = nullptr;
    QWidget *pnToolbar = nullptr;
    QAction *mToolbar1 = nullptr;
    QAction *Clipboardbuttons1 = nullptr, *Jinglebuttons1 = nullptr, *Modulebuttons1 = nullptr,
            *Zonebuttons1 = nullptr, *Trackinsertbuttons1 = nullptr;
    QToolButton *tbWz[3] = {};
    QToolButton *tbWzAdd = nullptr;
    // Sizes from IconScalePercent on every button and separator of every group.
    void ApplyToolbarIconSize();
    // Shows or hides the modules, work-zone, clipboard and track-insert groups.
    void UpdateToolbarButtons();
    // Modules: the companion programs' actions (their captions are the buttons' hints).
    QAction *aModuleListsmith = nullptr, *aModuleTrackvault = nullptr, *aModuleAds = nullptr,
            *aModuleReportGen = nullptr;
    QToolButton *tbListsmith = nullptr, *tbLibrary = nullptr, *tbAds = nullptr, *tbReportGen = nullptr;
    QWidget *tbModulesSep = nullptr;
    // The module actions (bodies in player/onair/vc_companions.cpp): the right, then the
    // companion program's start.
    void aModuleListsmithExecute();
    void aModuleTrackvaultExecute();
    void aModuleAdsExecute();
    void aModuleReportGenExecute();
    // Playlist > "Record voice-track..." (body in player/onair/onair_companions.cpp): the
    // recorder starts with the window's handle; an exclusively held microphone input is
    // let go first.
    QAction *Recordvoicetrack1 = nullptr;
    void Recordvoicetrack1Click();
    // Clipboard: the edit actions act on the focused playlist frame, else on the focused
    // text box; their enabled state is refreshed every 200 ms (tmrEditActions).
    QAction *aEditCut = nullptr, *aEditCopy = nullptr, *aEditPaste = nullptr, *aEditUndo = nullptr;
    QToolButton *tbCut = nullptr, *tbCopy = nullptr, *tbPaste = nullptr, *tbUndo = nullptr;
    QWidget *tbClipboardSep = nullptr;
    void aEditCutExecute();
    void aEditCopyExecute();
    void aEditPasteExecute();
    void aEditUndoExecute();
    void UpdateEditActions();
    QTimer tmrEditActions;
    // Track insert: "Add file", "Add playlist", "Add tracks from playlist", "Add folder".
    QToolButton *ToolButton6 = nullptr, *ToolButton15 = nullptr, *addplaylisttracks = nullptr,
                *ToolButton16 = nullptr;
    QWidget *tbTrackInsSep = nullptr;
    // The track-insert commands (dialogs and insertion, vc_trackinsert.h).
    void N25Click();          // Add file
    void N47Click();          // Insert playlist
    void N58Click();          // Insert tracks from playlist
    void ToolButton16Click(); // Add folder
    // Quick jingles: tbj1..tbj10 (index 0..9) from the profile's Jingles, tbJinSep after them.
    QToolButton *tbj[10] = {};
    QWidget *tbJinSep = nullptr;
    // The "Jingles" menu N4 with jin1..jin10 (index 0..9).
    QMenu *N4 = nullptr;
    QAction *jin[10] = {};
    void CreateJingleMenu();
    // Buttons, hints and menu items from the profile's jingle slots and ToolbarJingleButtons
    // (bodies in player/onair/onair_jingles.cpp).
    void CheckJingles();
    // Refreshes the buttons; an empty slot stops there, else the overlay players play it.
    void PlayQuickJingle(int AIndex);
    // The menu bar's "User [name]" item.
    QAction *User2 = nullptr;
    // Its menu (bodies in player/onair/onair_users.cpp): "Lock" refuses every right until
    // a login, "Switch user..." may be left without one, "Manage users..." under ucAdmin.
    QMenu *mUser = nullptr;
    QAction *Lock1 = nullptr, *Changeuser1 = nullptr, *Manageusers1 = nullptr;
    void CreateUserCommands();
    void Lock1Click();
    void Changeuser1Click();
    void Manageusers1Click();
    // The Help menu's start topic and web pages (bodies in player/onair/onair_help.cpp):
    // each page's item is shown only while its address setting is not empty.
    void CreateHelpCommands();
    QAction *N70 = nullptr, *N68 = nullptr, *CommunityForums1 = nullptr, *Customerarea1 = nullptr,
            *Supportform1 = nullptr;
    QMenu *N66_1 = nullptr;
    void N70Click();
    void N68Click();
    void CommunityForums1Click();
    void Customerarea1Click();
    void N66_1Click();
    // Settings > "Settings backup and restore" and Playlist > Extra's reload and reset
    // (bodies in player/onair/onair_backup.cpp). The backup items ask ucAdmin when chosen;
    // the database copies run on a worker while the window stays usable.
    void CreateBackupCommands();
    QMenu *Settingsbackupandrestore1 = nullptr;
    QAction *Backupsettings1 = nullptr, *Restoresettingsfrombackup1 = nullptr, *Backupdatabase1 = nullptr,
            *Restoredatabase1 = nullptr, *ResettoDefault1 = nullptr, *Reloadtracksinformation1 = nullptr,
            *Resetplayedstate1 = nullptr;
    void Backupsettings1Click();
    void Restoresettingsfrombackup1Click();
    void Backupdatabase1Click();
    void Restoredatabase1Click();
    void ResettoDefault1Click();
    void Reloadtracksinformation1Click();
    void Resetplayedstate1Click();
    // The file choice of a backup dialog: AKind 0 settings backup, 1 settings restore, 2
    // database backup, 3 database restore; empty on Cancel. File dialogs while unset.
    std::function<QString(int AKind, const QString &AFolder, const QString &AName)> BackupFileDialog;
    // True while a database backup or restore runs; WaitForDatabaseCopy joins it.
    static bool DatabaseCopyRunning();
    static void WaitForDatabaseCopy();
    // The second phase of a profile load (WM_APP+0xD1).
    void OnUpdateUI();
    // The logged-in user's rights on the controls (on every login).
    void UpdateVisibleControlsUAC();
    // WM_APP+0x85: the track editor ended; the playlists take the changed tracks.
    void UpdateTrackFromCuebench();
    int FProfileLoadCount = 0;
    bool UIInitialized = false;
    // The playlists that left their tab while playing (a profile reload on air).
    vc::TRetiredPlaylists &RetiredPlaylists() { return *FRetired; }

    // ---- playlist file, edit and add-item commands (bodies in player/onair/onair_playlistfile.cpp,
    // onair_playlistedit.cpp and onair_additem.cpp) ----
    // The File, Edit and Playlist menus, made once the tool bar's edit actions exist.
    void CreatePlaylistCommands();
    // "User" and the update notice stand at the right end of the menu bar (its corner).
    void RightAlignMenuItems();
    // The Playlist menu with its add-item commands and its "Extra" submenu.
    void CreatePlaylistMenu(QMenu *AMenu);
    QMenu *mFile = nullptr, *mEdit = nullptr, *mPlaylist = nullptr, *Extra1 = nullptr;
    QAction *aNew = nullptr, *aOpen = nullptr, *aSave = nullptr, *aSaveAs = nullptr, *Print1 = nullptr,
            *N20 = nullptr, *Playlistcolumns1 = nullptr, *aHelpContent = nullptr;
    // The recent playlists "h1".."h9" (index 0..8), hidden until the list gives them an entry.
    QAction *hRecent[9] = {};
    void aNewExecute();
    void aOpenExecute();
    void aSaveExecute();
    void aSaveAsExecute();
    // True only when the playlist reached its file; a failed write is shown.
    bool SaveActivePlaylist();
    bool SaveActivePlaylistAs();
    void AddPlaylistHistory(const QString &AFileName);
    void UpdateRecentMenu();
    void h9Click(QAction *AItem);
    void Print1Click();
    void N20Click();
    void Playlistcolumns1Click();
    void aHelpContentExecute();
    // The file choices of Open and Save as: the chosen file, empty on Cancel.
    QString AskOpenPlaylist(const QString &AFolder);
    QString AskSavePlaylist(const QString &AFolder, const QString &AName);
    // Edit menu beyond the clipboard actions.
    QAction *aEditDel = nullptr, *aEditDelAll = nullptr, *aEditCrop = nullptr, *N37 = nullptr;
    void aEditDelExecute();
    void aEditDelAllExecute();
    void aEditCropExecute();
    void N37Click();
    // Playlist > Extra.
    QAction *Randomize1 = nullptr, *ShowDuplicates1 = nullptr, *ShowNonexistent = nullptr, *N64 = nullptr,
            *N63 = nullptr, *ShowVideoWindow1 = nullptr;
    void Randomize1Click();
    void ShowDuplicates1Click();
    void ShowNonexistentClick();
    void N64Click();
    void N63Click();
    void ShowVideoWindow1Click();
    // The "Move to" and "Copy to" submenus of every playlist frame, one item per other
    // playlist tab (its index in "vcTag"); rebuilt on every page change.
    void RebuildMoveToMenus();
    void CopySelectionToPlaylist(int ATargetIdx, bool ACopy);
    void OnMoveUnderPlayingClick();
    // The folder "Copy to folder..." offered last in this run.
    QString FCopyToFolder;
    // Add-item commands of the Playlist menu.
    QAction *N25 = nullptr, *Addfolder1 = nullptr, *AddURL1 = nullptr, *Addcommandbeta1 = nullptr,
            *Insertsilence1 = nullptr, *Addteaser1 = nullptr, *AddTimeannouncement1 = nullptr,
            *Addcomment1 = nullptr, *Addcontainer1 = nullptr, *Insertvoicetrack1 = nullptr,
            *AddTexttoSpeech1 = nullptr, *AddDTMFGenerator1 = nullptr;
    void AddURL1Click();
    void Addcommandbeta1Click();
    void Insertsilence1Click();
    void Addteaser1Click();
    void AddTimeannouncement1Click();
    void Addcomment1Click();
    void Addcontainer1Click();
    void Insertvoicetrack1Click();
    void AddTexttoSpeech1Click();
    void AddDTMFGenerator1Click();
    // The Settings and Tools items of the options and tool windows (bodies in
    // player/onair/onair_tools.cpp).
    void CreateToolCommands();
    QAction *aSettings = nullptr, *OpenSettingsfolder1 = nullptr, *OpenReportsfolder1 = nullptr,
            *Songrequests1 = nullptr, *Playbackqueue1 = nullptr, *Broadcaststatistics1 = nullptr,
            *Songrequestrepeatprotection1 = nullptr;
    // The options dialog at a category (its tree position) and sub-index, under ucSettings
    // (vc::OpenSettingsWindow).
    void OpenSettingsWindow(int ACatIdx, int ACatSubIdx);
    void aSettingsExecute();
    void OpenSettingsfolder1Click();
    void OpenReportsfolder1Click();
    void Songrequests1Click();
    void Playbackqueue1Click();
    void btn1Click();
    void Songrequestrepeatprotection1Click();
    // Tools > "Time stretch..." (no right asked).
    QAction *Timestretch1 = nullptr;
    void Timestretch1Click();
    // Tools > "Render playlist to a file..." (no right asked).
    QAction *Mixdownplaylist1 = nullptr;
    void Mixdownplaylist1Click();
    // More option and insert commands of the Settings and Playlist menus.
    QAction *N48 = nullptr, *rackListRepeatProtection1 = nullptr, *Sweeperrepeatprotection1 = nullptr,
            *N49 = nullptr, *N77 = nullptr, *Crossfades2 = nullptr, *Autointro1 = nullptr;
    void N48Click();
    // The crossfade and automatic-intro dialogs, under ucSettings.
    void Crossfades2Click();
    void Autointro1Click();
    void rackListRepeatProtection1Click();
    void Sweeperrepeatprotection1Click();
    void N49Click();
    // Search (Ctrl+F): the find of the widget the user works in, else the playlist's search.
    // The key gives way to a focused widget that has a Ctrl+F of its own.
    QAction *N27 = nullptr;
    void N27Click();
    void AddContextSearch(QMenu *AMenu);
    void N65Click();
    void N77Click();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormCreate();
    void OnCopyData(const COPYDATASTRUCT &ARecord, LRESULT &AResult);

    vc::TStation &FStation;
    TdmPlayer &FDm;
    HWND FWnd = 0;
    QLabel *pnLoading = nullptr;
    bool FShown = false;
    bool FFinishInitQueued = false;
    bool FResumeDone = false;
    bool FPrelistenMute = false;
    bool FSkipUpdateOptions = false;
    int FTopPanelStyle = -100; // the style in force; none before the first
    // The playlist the main playback plays when no playlist tab gives one.
    std::unique_ptr<TPlaylist> FOwnPlaylist;
    std::unique_ptr<vc::TProfileAutoSaver> FProfileSaver;
    std::unique_ptr<TProfileStd> FProfile; // the profile the window made, when it made one
    std::unique_ptr<vc::TPlaylistZone> FPlaylistZone;
    void CreatePlaylistZone(QWidget *AParent, QBoxLayout *ALayout);
    // What the window's zones ask of it; their dialogs are the widget ones.
    bool ZoneStartupDone() const override;
    void ZoneFrameAdded() override;
    void ZoneReloadButtonStyles() override;
    void ZoneTabClosing() override;
    void ZoneChanged() override;
    void CreateLayout(QWidget *ACentral, QBoxLayout *ALayout);
    void CreateToolbar(QWidget *ACentral, QBoxLayout *ALayout, QMenu *AViewMenu);
    std::unique_ptr<vc::TRetiredPlaylists> FRetired;
    std::unique_ptr<vc::TMainLayout> FLayout;
    std::unique_ptr<TZoneFrm> FZoneFrm;
    // The stream outputs, made when the window is shown; gone before the audio engine.
    std::unique_ptr<TdmPlayerTray> FTray;
    TPlaylist *PlayingPlaylist();
};

// The one main window, null before it exists and after it is gone.
extern TForm1 *Form1;

namespace vc {
// The object name of the main window's scheduler panel, by which a handed-over event finds it.
inline constexpr char MainSchedulerFrameName[] = "MainSchedulerFr";
} // namespace vc
// The auxiliary player the user works in: the focus widget of the active window (the
// additional zone window when that is active, else the main window) sits in the playlist
// frame (a "TPlaylistFr" with the property FIsAux set) of a "TAuxPlayerFr"; null otherwise.
QWidget *GetActiveAuxPlayer();
// A change of the window's layout: the main window's automatic profile save (none without
// the window).
void MarkProfileChanged();
