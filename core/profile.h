/*
 * Declares each stored setting twice, as a member that the program uses directly and as a Qt
 * property through which the settings store and AssignKeys reach it by name. Simple values are
 * properties bound to their member; fonts, lists and collections are read-only pointers whose
 * contents are changed in place. An object is usable as soon as it is built, Read may then be
 * called on it, and Save writes it back. Two setter-based keys, ScheduleMinGroups and QList, do
 * not map to a public member of the same name. The free functions at the end serve the window size
 * and the hot keys.
 */
#pragma once
// A profile: everything that belongs to a way of working the player rather than to the
// station: window layout, fonts, colours and style, playlist tabs and columns, cart walls
// and automatic intros, playlist item types, hot keys, transport buttons, fades of the
// manual controls, scheduler view options and the encoder dialog's last values. Profiles
// are ".prf" files in "Profile/" of the data folder, in the settings text format; the
// keys of TProfileSettings come first, then TProfile's, then TProfileStd's.
#include "core/carts.h"
#include "core/settingbases.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"

#include <QList>
#include <QSize>
#include <QStringList>

// A new setting needs a member with its default and a Q_PROPERTY of the name wanted in the file;
// without the property, as with MessageSink, AssignKeys does not copy it. A colour also gets a
// "type:" class info like its neighbours. A new sub-object needs a getter and has to be created in
// the constructor, since these pointers have no initial value here. A new font must be added to
// AllFonts too. Renaming a property renames its key, so files written before would no longer match
// it.
class TProfile : public TProfileSettings
{
    Q_OBJECT
    Q_CLASSINFO("type:PlayingBg", "TColor")
    Q_CLASSINFO("type:PlayedBg", "TColor")
    Q_CLASSINFO("type:PlaylistBg", "TColor")
    Q_CLASSINFO("type:ClockFontColor", "TColor")
    Q_CLASSINFO("type:HourFontColor", "TColor")
    Q_CLASSINFO("type:WindowColor", "TColor")
    Q_CLASSINFO("type:SplitterColor", "TColor")
    Q_CLASSINFO("type:FrameColor", "TColor")
    Q_CLASSINFO("type:PrevTrackColor", "TColor")
    Q_CLASSINFO("type:CurTrackColor", "TColor")
    Q_CLASSINFO("type:NextTrackColor", "TColor")
    Q_CLASSINFO("type:TabsColor", "TColor")
    Q_CLASSINFO("type:TabsActivePlaylistColor", "TColor")
    Q_CLASSINFO("type:ListsColor", "TColor")
    Q_CLASSINFO("type:NPWFColor", "TColor")
    Q_CLASSINFO("type:NPSpectrumColor", "TColor")
    Q_CLASSINFO("type:NPPlayedFillColor", "TColor")
    Q_CLASSINFO("type:NPPlayedPosColor", "TColor")
    Q_CLASSINFO("type:SelectionColor", "TColor")
    Q_CLASSINFO("type:SelectionColorLists", "TColor")
    Q_CLASSINFO("default:ScheduleShowFilters", "False")
    Q_CLASSINFO("default:ScheduleFilterEnabledEvents", "False")
    Q_PROPERTY(TCartPanelSet *CartPanelSet READ GetCartPanelSet CONSTANT)
    Q_PROPERTY(TCartPanelSet *CartPanelSetZ2 READ GetCartPanelSetZ2 CONSTANT)
    Q_PROPERTY(TCartPanelSet *CartPanelSetZ3 READ GetCartPanelSetZ3 CONSTANT)
    Q_PROPERTY(TCartPanelSet *CartPanelSetZD READ GetCartPanelSetZD CONSTANT)
    Q_PROPERTY(TCartPanelSet *CartPanelSetZL READ GetCartPanelSetZL CONSTANT)
    Q_PROPERTY(QString CartWallSaveDir MEMBER CartWallSaveDir)
    Q_PROPERTY(TFont *CartWallFont READ GetCartWallFont CONSTANT)
    Q_PROPERTY(TAutoJingles *AutoJingles READ GetAutoJingles CONSTANT)
    Q_PROPERTY(bool AutoJinglesEnabled MEMBER AutoJinglesEnabled)
    Q_PROPERTY(int AutoJingleCheckOrder MEMBER AutoJingleCheckOrder)
    Q_PROPERTY(QString CartCustomColors MEMBER CartCustomColors)
    Q_PROPERTY(TFont *MainFont READ GetMainFont CONSTANT)
    Q_PROPERTY(TFont *PlayingFont READ GetPlayingFont CONSTANT)
    Q_PROPERTY(TColor PlayingBg MEMBER PlayingBg)
    Q_PROPERTY(TFont *PlayedFont READ GetPlayedFont CONSTANT)
    Q_PROPERTY(TColor PlayedBg MEMBER PlayedBg)
    Q_PROPERTY(TFont *NotesFont READ GetNotesFont CONSTANT)
    Q_PROPERTY(TFont *WindowFont READ GetWindowFont CONSTANT)
    Q_PROPERTY(TFont *CountersFont READ GetCountersFont CONSTANT)
    Q_PROPERTY(TFont *AuxFont READ GetAuxFont CONSTANT)
    Q_PROPERTY(TColor PlaylistBg MEMBER PlaylistBg)
    Q_PROPERTY(TColor ClockFontColor MEMBER ClockFontColor)
    Q_PROPERTY(TColor HourFontColor MEMBER HourFontColor)
    Q_PROPERTY(TColor WindowColor MEMBER WindowColor)
    Q_PROPERTY(TColor SplitterColor MEMBER SplitterColor)
    Q_PROPERTY(bool ForceClock24h MEMBER ForceClock24h)
    Q_PROPERTY(int PlaylistItemSpacing MEMBER PlaylistItemSpacing)
    Q_PROPERTY(int SchedulerItemSpacing MEMBER SchedulerItemSpacing)
    Q_PROPERTY(int SearchItemSpacing MEMBER SearchItemSpacing)
    Q_PROPERTY(QString PlaybackButtonStyle MEMBER PlaybackButtonStyle)
    Q_PROPERTY(QString WindowStyle MEMBER WindowStyle)
    Q_PROPERTY(TColor FrameColor MEMBER FrameColor)
    Q_PROPERTY(TColor PrevTrackColor MEMBER PrevTrackColor)
    Q_PROPERTY(TColor CurTrackColor MEMBER CurTrackColor)
    Q_PROPERTY(TColor NextTrackColor MEMBER NextTrackColor)
    Q_PROPERTY(TFont *PrevTrackFont READ GetPrevTrackFont CONSTANT)
    Q_PROPERTY(TFont *CurTrackFont READ GetCurTrackFont CONSTANT)
    Q_PROPERTY(TFont *NextTrackFont READ GetNextTrackFont CONSTANT)
    Q_PROPERTY(bool PlaylistGrid MEMBER PlaylistGrid)
    Q_PROPERTY(bool PlaylistGridHorz MEMBER PlaylistGridHorz)
    Q_PROPERTY(int IconScalePercent MEMBER IconScalePercent)
    Q_PROPERTY(int PlaylistIconScalePercent MEMBER PlaylistIconScalePercent)
    Q_PROPERTY(int SecondaryFormScalePercent MEMBER SecondaryFormScalePercent)
    Q_PROPERTY(QString CustomLogoPath MEMBER CustomLogoPath)
    Q_PROPERTY(TColor TabsColor MEMBER TabsColor)
    Q_PROPERTY(TColor TabsActivePlaylistColor MEMBER TabsActivePlaylistColor)
    Q_PROPERTY(int TabSize MEMBER TabSize)
    Q_PROPERTY(TColor ListsColor MEMBER ListsColor)
    Q_PROPERTY(TColor NPWFColor MEMBER NPWFColor)
    Q_PROPERTY(TColor NPSpectrumColor MEMBER NPSpectrumColor)
    Q_PROPERTY(TColor NPPlayedFillColor MEMBER NPPlayedFillColor)
    Q_PROPERTY(TColor NPPlayedPosColor MEMBER NPPlayedPosColor)
    Q_PROPERTY(bool NPHidePlayedFill MEMBER NPHidePlayedFill)
    Q_PROPERTY(bool NPTitleOnTop MEMBER NPTitleOnTop)
    Q_PROPERTY(QString CurrentStyleName MEMBER CurrentStyleName)
    Q_PROPERTY(int IconSetIdx MEMBER IconSetIdx)
    Q_PROPERTY(int PlaylistIconSet MEMBER PlaylistIconSet)
    Q_PROPERTY(int NowPlayingViewStyle MEMBER NowPlayingViewStyle)
    Q_PROPERTY(TColor SelectionColor MEMBER SelectionColor)
    Q_PROPERTY(bool SelectionSystem MEMBER SelectionSystem)
    Q_PROPERTY(TColor SelectionColorLists MEMBER SelectionColorLists)
    Q_PROPERTY(bool SelectionSystemLists MEMBER SelectionSystemLists)
    Q_PROPERTY(int SavedDPI MEMBER SavedDPI)
    Q_PROPERTY(QStringList CustomColors MEMBER CustomColors)
    Q_PROPERTY(bool Taskbar_btn MEMBER Taskbar_btn)
    Q_PROPERTY(bool VisOn MEMBER VisOn)
    Q_PROPERTY(int CloseBtn MEMBER CloseBtn)
    Q_PROPERTY(int FormWidth MEMBER FormWidth)
    Q_PROPERTY(int FormHeight MEMBER FormHeight)
    Q_PROPERTY(int FormTop MEMBER FormTop)
    Q_PROPERTY(int FormLeft MEMBER FormLeft)
    Q_PROPERTY(bool FormFullScreen MEMBER FormFullScreen)
    Q_PROPERTY(double NPPanelProp0 MEMBER NPPanelProp0)
    Q_PROPERTY(double NPPanelProp1 MEMBER NPPanelProp1)
    Q_PROPERTY(int MainWindowInfo MEMBER MainWindowInfo)
    Q_PROPERTY(int WeatherUnit MEMBER WeatherUnit)
    Q_PROPERTY(int PanningPos MEMBER PanningPos)
    Q_PROPERTY(bool ShowLeftTab MEMBER ShowLeftTab)
    Q_PROPERTY(bool ShowCenterPanel MEMBER ShowCenterPanel)
    Q_PROPERTY(bool ShowInformation MEMBER ShowInformation)
    Q_PROPERTY(int LeftTabIdx MEMBER LeftTabIdx)
    Q_PROPERTY(int LevelMeterMax MEMBER LevelMeterMax)
    Q_PROPERTY(bool LevelMeterRMS MEMBER LevelMeterRMS)
    Q_PROPERTY(int NowPlayingBarTrackTitle MEMBER NowPlayingBarTrackTitle)
    Q_PROPERTY(bool EncoderStatsIndividualEncodersChart MEMBER EncoderStatsIndividualEncodersChart)
    Q_PROPERTY(bool VUMeterNearPlaylist MEMBER VUMeterNearPlaylist)
    Q_PROPERTY(int MainLogFilter MEMBER MainLogFilter)
    Q_PROPERTY(int MainLogFileType MEMBER MainLogFileType)
    Q_PROPERTY(int Sz_Width MEMBER Sz_Width)
    Q_PROPERTY(int Sz_Height MEMBER Sz_Height)
    Q_PROPERTY(int Sz_HeightM MEMBER Sz_HeightM)
    Q_PROPERTY(bool ShowStatusBar MEMBER ShowStatusBar)
    Q_PROPERTY(bool ShowToolBar MEMBER ShowToolBar)
    Q_PROPERTY(bool ToolbarJingleButtons MEMBER ToolbarJingleButtons)
    Q_PROPERTY(bool ToolbarModuleButtons MEMBER ToolbarModuleButtons)
    Q_PROPERTY(bool ToolbarZoneButtons MEMBER ToolbarZoneButtons)
    Q_PROPERTY(bool ToolbarClipboardButtons MEMBER ToolbarClipboardButtons)
    Q_PROPERTY(bool ToolbarTrackInsButtons MEMBER ToolbarTrackInsButtons)
    Q_PROPERTY(int WorkZones MEMBER WorkZones)
    Q_PROPERTY(bool WorkZoneD MEMBER WorkZoneD)
    Q_PROPERTY(int WorkZone2Size MEMBER WorkZone2Size)
    Q_PROPERTY(int WorkZone3Size MEMBER WorkZone3Size)
    Q_PROPERTY(bool ExplorerSearchBar MEMBER ExplorerSearchBar)
    Q_PROPERTY(QString ExplorerPath MEMBER ExplorerPath)
    Q_PROPERTY(bool ShowQuickAccessFolders MEMBER ShowQuickAccessFolders)
    Q_PROPERTY(QStringList QuickAccessFolders MEMBER QuickAccessFolders)
    Q_PROPERTY(TMyColumns *Col_Master READ GetCol_Master CONSTANT)
    Q_PROPERTY(TMyColumns *Col_Schedule READ GetCol_Schedule CONSTANT)
    Q_PROPERTY(TMyColumns *Col_FindResult READ GetCol_FindResult CONSTANT)
    Q_PROPERTY(TMyColumns *Col_Explorer READ GetCol_Explorer CONSTANT)
    Q_PROPERTY(TMyColumns *Col_Report READ GetCol_Report CONSTANT)
    Q_PROPERTY(TPlaylistTabs *PlaylistTabs READ GetPlaylistTabs CONSTANT)
    Q_PROPERTY(int LastPlaylistTabIndex MEMBER LastPlaylistTabIndex)
    Q_PROPERTY(QString BrowserHistory MEMBER BrowserHistory)
    Q_PROPERTY(TPlaylistTabs *Zone2Tabs READ GetZone2Tabs CONSTANT)
    Q_PROPERTY(int Zone2TabIndex MEMBER Zone2TabIndex)
    Q_PROPERTY(TPlaylistTabs *Zone3Tabs READ GetZone3Tabs CONSTANT)
    Q_PROPERTY(int Zone3TabIndex MEMBER Zone3TabIndex)
    Q_PROPERTY(TPlaylistTabs *ZoneDTabs READ GetZoneDTabs CONSTANT)
    Q_PROPERTY(int ZoneDTabIndex MEMBER ZoneDTabIndex)
    Q_PROPERTY(TPlaylistTabs *ZoneLTabs READ GetZoneLTabs CONSTANT)
    Q_PROPERTY(TIntegerArr *HotKeys READ GetHotKeys CONSTANT)
    Q_PROPERTY(TIntegerArr *HotKeysGlobal READ GetHotKeysGlobal CONSTANT)
    Q_PROPERTY(bool CenterList MEMBER CenterList)
    Q_PROPERTY(bool ShowCurrentTrackInTI MEMBER ShowCurrentTrackInTI)
    Q_PROPERTY(bool SelectionFollowsPlayback MEMBER SelectionFollowsPlayback)
    Q_PROPERTY(bool NotesReadTag MEMBER NotesReadTag)
    Q_PROPERTY(bool AllowSort MEMBER AllowSort)
    Q_PROPERTY(int LastSearchIndex MEMBER LastSearchIndex)
    Q_PROPERTY(int LastSearchDirection MEMBER LastSearchDirection)
    Q_PROPERTY(int LastSearchBaseId MEMBER LastSearchBaseId)
    Q_PROPERTY(bool SearchReadAddInfo MEMBER SearchReadAddInfo)
    Q_PROPERTY(QString SearchFolder MEMBER SearchFolder)
    Q_PROPERTY(QString LastTimeFolder MEMBER LastTimeFolder)
    Q_PROPERTY(bool RememberPlaylistFilenames MEMBER RememberPlaylistFilenames)
    Q_PROPERTY(bool ContinuousStartTime MEMBER ContinuousStartTime)
    Q_PROPERTY(TFileTypesArray *FileTypes READ GetFileTypes CONSTANT)
    Q_PROPERTY(QString UrlHistory MEMBER UrlHistory)
    Q_PROPERTY(QString TitleHistory MEMBER TitleHistory)
    Q_PROPERTY(int FnPlaylistColType MEMBER FnPlaylistColType)
    Q_PROPERTY(QString PlaylistSavePath MEMBER PlaylistSavePath)
    Q_PROPERTY(QString SettingsBackupPath MEMBER SettingsBackupPath)
    Q_PROPERTY(QString TitleFormat MEMBER TitleFormat)
    Q_PROPERTY(int PlayButtonFunction MEMBER PlayButtonFunction)
    Q_PROPERTY(int PlaylistDoubleClickFunction MEMBER PlaylistDoubleClickFunction)
    Q_PROPERTY(int OtherListsDoubleClickFunction MEMBER OtherListsDoubleClickFunction)
    Q_PROPERTY(QStringList AuxPlaylistHistory MEMBER AuxPlaylistHistory)
    Q_PROPERTY(QStringList PlaylistHistory MEMBER PlaylistHistory)
    Q_PROPERTY(bool ShowDuplicates MEMBER ShowDuplicates)
    Q_PROPERTY(bool ShowNonexistent MEMBER ShowNonexistent)
    Q_PROPERTY(QString TeaserLast MEMBER TeaserLast)
    Q_PROPERTY(int StatPeriodIndex MEMBER StatPeriodIndex)
    Q_PROPERTY(TMyColumns *StatCols READ GetStatCols CONSTANT)
    Q_PROPERTY(bool PlayedPriorityFT MEMBER PlayedPriorityFT)
    Q_PROPERTY(int Gain MEMBER Gain)
    Q_PROPERTY(QString CrossfadeLastPreset MEMBER CrossfadeLastPreset)
    Q_PROPERTY(QString AdditionalFX MEMBER AdditionalFX)
    Q_PROPERTY(bool AutoAmpUsePrescan MEMBER AutoAmpUsePrescan)
    Q_PROPERTY(bool DisableRptOnNext MEMBER DisableRptOnNext)
    Q_PROPERTY(int MuteLevel MEMBER MuteLevel)
    Q_PROPERTY(int RearVolume MEMBER RearVolume)
    Q_PROPERTY(int RearNextSec MEMBER RearNextSec)
    Q_PROPERTY(bool CanChangeTrackPos MEMBER CanChangeTrackPos)
    Q_PROPERTY(bool btnShuffle MEMBER btnShuffle)
    Q_PROPERTY(bool btnRepeat MEMBER btnRepeat)
    Q_PROPERTY(bool btnBreak MEMBER btnBreak)
    Q_PROPERTY(bool btnRepeatList MEMBER btnRepeatList)
    Q_PROPERTY(bool btnManual MEMBER btnManual)
    Q_PROPERTY(bool btnSchedulerOn MEMBER btnSchedulerOn)
    Q_PROPERTY(bool AllowPrelistenMutePlaylist MEMBER AllowPrelistenMutePlaylist)
    Q_PROPERTY(bool ctrVolume MEMBER ctrVolume)
    Q_PROPERTY(bool AutoSavePrf MEMBER AutoSavePrf)
    Q_PROPERTY(int Volume MEMBER Volume)
    Q_PROPERTY(bool MutePressed MEMBER MutePressed)
    Q_PROPERTY(bool btRepeat MEMBER btRepeat)
    Q_PROPERTY(bool btBreak MEMBER btBreak)
    Q_PROPERTY(bool btShuffle MEMBER btShuffle)
    Q_PROPERTY(bool btRepeatList MEMBER btRepeatList)
    Q_PROPERTY(int MuteFadeTime MEMBER MuteFadeTime)
    Q_PROPERTY(bool MicPushToTalk MEMBER MicPushToTalk)
    Q_PROPERTY(bool NextTrackAfterMicOff MEMBER NextTrackAfterMicOff)
    Q_PROPERTY(bool DoNotCrossfadeInManual MEMBER DoNotCrossfadeInManual)
    Q_PROPERTY(int StopFadeDuration MEMBER StopFadeDuration)
    Q_PROPERTY(int NextTrackFadeOut MEMBER NextTrackFadeOut)
    Q_PROPERTY(int CPPlaylistFadeOut MEMBER CPPlaylistFadeOut)
    Q_PROPERTY(int CPPlaylistFadeIn MEMBER CPPlaylistFadeIn)
    Q_PROPERTY(int CPFadeOut MEMBER CPFadeOut)
    Q_PROPERTY(int CPFadeIn MEMBER CPFadeIn)
    Q_PROPERTY(int CPPlaylistVol MEMBER CPPlaylistVol)
    Q_PROPERTY(bool CPGapKiller MEMBER CPGapKiller)
    Q_PROPERTY(int CPDelayStart MEMBER CPDelayStart)
    Q_PROPERTY(bool MuteMonitorWhenMicOn MEMBER MuteMonitorWhenMicOn)
    Q_PROPERTY(int FlashFinishingTrackMs MEMBER FlashFinishingTrackMs)
    Q_PROPERTY(int FlashFinishingExcludeMs MEMBER FlashFinishingExcludeMs)
    Q_PROPERTY(bool BeepBeforeTrackEnd MEMBER BeepBeforeTrackEnd)
    Q_PROPERTY(int BeepVolume MEMBER BeepVolume)
    Q_PROPERTY(bool AutoCheckUpdates MEMBER AutoCheckUpdates)
    Q_PROPERTY(bool SyncManualWithBreak MEMBER SyncManualWithBreak)
    Q_PROPERTY(bool AllowScheduleSort MEMBER AllowScheduleSort)
    Q_PROPERTY(int ScheduleSortColumn MEMBER ScheduleSortColumn)
    Q_PROPERTY(int ScheduleSortDirection MEMBER ScheduleSortDirection)
    Q_PROPERTY(int ScheduleFadeTime MEMBER ScheduleFadeTime)
    Q_PROPERTY(int OverlayFadeIn MEMBER OverlayFadeIn)
    Q_PROPERTY(int OverlayFadeOut MEMBER OverlayFadeOut)
    Q_PROPERTY(int ScheduleAnnounceTime MEMBER ScheduleAnnounceTime)
    Q_PROPERTY(int ScheduleFlashInterval MEMBER ScheduleFlashInterval)
    Q_PROPERTY(bool EOIsFilterName MEMBER EOIsFilterName)
    Q_PROPERTY(QString EOFilterName MEMBER EOFilterName)
    Q_PROPERTY(bool EOIsFilterAction MEMBER EOIsFilterAction)
    Q_PROPERTY(QString EOFilterAction MEMBER EOFilterAction)
    Q_PROPERTY(int EOFilterGroupsType MEMBER EOFilterGroupsType)
    Q_PROPERTY(QString EOFilterGroups MEMBER EOFilterGroups)
    Q_PROPERTY(bool ScheduleState MEMBER ScheduleState)
    Q_PROPERTY(bool SchedulerSuspended MEMBER SchedulerSuspended)
    Q_PROPERTY(bool SchedulerManual MEMBER SchedulerManual)
    Q_PROPERTY(bool DoNotStartEventsWhenMicOn MEMBER DoNotStartEventsWhenMicOn)
    Q_PROPERTY(bool SendOverlayEventsTitlesWhenPaused MEMBER SendOverlayEventsTitlesWhenPaused)
    Q_PROPERTY(bool SkipNextRunChecked MEMBER SkipNextRunChecked)
    Q_PROPERTY(bool DonotStartEventsWhenPaused MEMBER DonotStartEventsWhenPaused)
    Q_PROPERTY(bool DoNotStartEventsWhenPlaylistStopped MEMBER DoNotStartEventsWhenPlaylistStopped)
    Q_PROPERTY(bool ShowSchedulerGroups MEMBER ShowSchedulerGroups)
    Q_PROPERTY(bool ScheduleShowFilters MEMBER ScheduleShowFilters)
    Q_PROPERTY(bool ScheduleFilterEnabledEvents MEMBER ScheduleFilterEnabledEvents)
    Q_PROPERTY(QString ScheduleFilterDays MEMBER ScheduleFilterDays)
    Q_PROPERTY(QStringList ScheduleMinGroups READ GetScheduleMinGroups WRITE SetScheduleMinGroups)
    Q_PROPERTY(bool QOn MEMBER QOn)
    Q_PROPERTY(int QInterval MEMBER QInterval)
    Q_PROPERTY(int QAction MEMBER QAction)
    Q_PROPERTY(QString QList READ GetQList WRITE SetQList)
    Q_PROPERTY(bool QLoadAuxWhenEmpty MEMBER QLoadAuxWhenEmpty)
    Q_PROPERTY(double QThreshold MEMBER QThreshold)
    Q_PROPERTY(bool QShuffleAux MEMBER QShuffleAux)
    Q_PROPERTY(bool MixdownCuesheet MEMBER MixdownCuesheet)
    Q_PROPERTY(bool MixdownCuesheetExcludeFT MEMBER MixdownCuesheetExcludeFT)
    Q_PROPERTY(QString MixdownCuesheetExcludeFTList MEMBER MixdownCuesheetExcludeFTList)
    Q_PROPERTY(QString enc_command MEMBER enc_command)
    Q_PROPERTY(QString enc_outdir MEMBER enc_outdir)
    Q_PROPERTY(QString enc_ext MEMBER enc_ext)
    Q_PROPERTY(QString enc_prsname MEMBER enc_prsname)
    Q_PROPERTY(int enc_prsindex MEMBER enc_prsindex)
    Q_PROPERTY(bool enc_showparamwnd MEMBER enc_showparamwnd)

public:
    // The number of hot-key slots and their default values (Windows virtual-key codes as
    // the files store them; the player's hot-key settings give each slot its meaning).
    static constexpr int HotKeyCount = 18;
    // The position is the slot number, so a new slot belongs at the end: CompleteHotKeys fills a
    // short list from the first missing index, and an insertion in the middle would shift the
    // meaning of stored entries. HotKeyCount has to grow with the table. In the key table 80 is P,
    // 32 is Space, 188 is the comma and 119 is F8 (0x77 = 0x70 + 7). The values 0, 1 and -68 have
    // no row there, so VirtualKeyToQtKey returns 0 for them.
    static constexpr int DefaultHotKeys[HotKeyCount] = {0,   80,  83, 78, 66, 82,  77,  84, 32,
                                                        13,  188, 190, 1, 1,  119, 117, 88, -68};

    // AOwner becomes the Qt parent; with null the caller has to delete the object. The constructor
    // also serves to make the fresh objects that a save compares with, so it must be able to run
    // at any time and more than once. A value equal to the one set here or in the constructor is
    // left out of the file, which means that a changed default also reaches profiles saved earlier
    // without that key.
    explicit TProfile(QObject *AOwner = nullptr);
    // Deletes nothing by itself: the sub-objects are created with this profile as their parent and
    // go with it.
    ~TProfile() override;

    // The constructor creates one set for each of the five CartPanelSet members, and no method
    // here replaces the pointer afterwards. AssignKeys copies into the existing object, so a
    // window may hold this pointer for as long as the profile lives.
    TCartPanelSet *CartPanelSet; // owned
    TCartPanelSet *CartPanelSetZ2; // owned
    TCartPanelSet *CartPanelSetZ3; // owned
    TCartPanelSet *CartPanelSetZD; // owned
    TCartPanelSet *CartPanelSetZL; // owned
    // Empty means the default folder. Code that needs a usable path should call
    // GetCartWallSaveDir, which fills in that default and creates it.
    QString CartWallSaveDir;
    // Copied from WindowFont once, during construction; a later change of WindowFont does not
    // reach it.
    TFont *CartWallFont; // owned
    TAutoJingles *AutoJingles; // owned
    bool AutoJinglesEnabled = true;
    int AutoJingleCheckOrder = 0;
    QString CartCustomColors;
    // The template for the defaults: Segoe UI, height -12, black, no style. Six other fonts are
    // copied from it directly, and CartWallFont and the three track fonts by way of WindowFont.
    // The copying is done once, so changing this font later leaves the others alone.
    TFont *MainFont; // owned
    // Differs from MainFont at first only by being bold. A style brings its own.
    TFont *PlayingFont; // owned
    // Taken from PlayingBackground when a style is applied; the style uses a longer name than the
    // key here. PlayedBg comes from PlayedBackground in the same way.
    TColor PlayingBg = clNone;
    TFont *PlayedFont; // owned
    TColor PlayedBg = clNone;
    TFont *NotesFont; // owned
    TFont *WindowFont; // owned
    // Starts as a copy of MainFont, made bold and one unit taller: -13 instead of -12.
    TFont *CountersFont; // owned
    TFont *AuxFont; // owned
    TColor PlaylistBg = clWhite;
    TColor ClockFontColor = clBlack;
    TColor HourFontColor = clTeal;
    TColor WindowColor = 0xE1E1E1;
    TColor SplitterColor = 0xC7C7C7;
    bool ForceClock24h = false;
    int PlaylistItemSpacing = 8;
    int SchedulerItemSpacing = 6;
    int SearchItemSpacing = 4;
    QString PlaybackButtonStyle;
    // Not a value of the style file: ApplyStyle sets it to "Windows" whichever style it applies,
    // and it is empty before that.
    QString WindowStyle;
    TColor FrameColor = clGray;
    TColor PrevTrackColor = 0x97CBFF;
    TColor CurTrackColor = 0xB3FFB1;
    TColor NextTrackColor = 0xC0F5EF;
    // The fonts for the previous, current and next track start alike: a copy of WindowFont, bold,
    // with height -13. They are separate objects, so each can be changed alone.
    TFont *PrevTrackFont; // owned
    TFont *CurTrackFont; // owned
    TFont *NextTrackFont; // owned
    bool PlaylistGrid = false;
    bool PlaylistGridHorz = false;
    int IconScalePercent = 110;
    int PlaylistIconScalePercent = 110;
    int SecondaryFormScalePercent = 100;
    QString CustomLogoPath;
    TColor TabsColor = clWhite;
    TColor TabsActivePlaylistColor = clNone;
    // The constructor assigns 27 as well, after a style may have been applied, so a new default
    // has to be entered in both places.
    int TabSize = 27;
    TColor ListsColor = clWindow;
    TColor NPWFColor = 0xFFBE26;
    TColor NPSpectrumColor = 0xB43232;
    TColor NPPlayedFillColor = clWhite;
    TColor NPPlayedPosColor = 0x616161;
    bool NPHidePlayedFill = false;
    bool NPTitleOnTop = false;
    // ApplyStyle does not touch this; whoever applies a style stores its name. The constructor
    // does so for "Flat", on a first run and only if that style could be read. Otherwise it starts
    // empty.
    QString CurrentStyleName;
    int IconSetIdx = 0;
    int PlaylistIconSet = 1;
    int NowPlayingViewStyle = 0;
    TColor SelectionColor = 0xFFDAAC;
    bool SelectionSystem = true;
    TColor SelectionColorLists = 0xFFDAAC;
    bool SelectionSystemLists = true;
    // The resolution for which the font heights are valid. It must change only together with them:
    // if a file saved at 96 is read on a 144 DPI screen, RescaleFonts converts the heights from 96
    // to 144 and then stores 144 here. A second call with 144 returns at once. Setting this value
    // alone would make the next call scale from a wrong base.
    int SavedDPI = 96;
    QStringList CustomColors;
    bool Taskbar_btn = true;
    bool VisOn = true;
    int CloseBtn = 1;
    // The 0 is never seen from outside, because the constructor puts in the size from
    // DefaultProfileFormSize: on a screen of 1920 by 1080 that is 1536 wide and 864 high. Without
    // a screen the result is 819 by 700. A size read from a file replaces it, and nothing here
    // fits that size to the present screen.
    int FormWidth = 0;
    int FormHeight = 0;
    int FormTop = -1;
    int FormLeft = -1;
    bool FormFullScreen = false;
    double NPPanelProp0 = 0.3;
    double NPPanelProp1 = 0.3;
    int MainWindowInfo = 0;
    int WeatherUnit = 0;
    int PanningPos = 0;
    bool ShowLeftTab = true;
    bool ShowCenterPanel = false;
    bool ShowInformation = true;
    int LeftTabIdx = 0;
    int LevelMeterMax = 0;
    bool LevelMeterRMS = false;
    int NowPlayingBarTrackTitle = 0;
    bool EncoderStatsIndividualEncodersChart = false;
    bool VUMeterNearPlaylist = false;
    int MainLogFilter = 0;
    int MainLogFileType = -1;
    // Filled by the constructor with 440 passed through ScaleByDPI, so the default depends on the
    // machine. RescaleFonts handles fonts only; a stored width keeps its number when the
    // resolution changes.
    int Sz_Width = 0;
    // Filled by the constructor with 0.6 of FormHeight, cut to a whole number: 864 gives 518.4 and
    // so 518. It is worked out once and does not follow later changes of FormHeight.
    int Sz_Height = 0;
    int Sz_HeightM = -1;
    bool ShowStatusBar = true;
    bool ShowToolBar = true;
    bool ToolbarJingleButtons = true;
    bool ToolbarModuleButtons = true;
    bool ToolbarZoneButtons = true;
    bool ToolbarClipboardButtons = true;
    bool ToolbarTrackInsButtons = true;
    int WorkZones = 1;
    bool WorkZoneD = false;
    // Like WorkZone3Size it gets its default from the constructor, here 300 and there 200, each
    // passed through ScaleByDPI.
    int WorkZone2Size = 0;
    int WorkZone3Size = 0;
    bool ExplorerSearchBar = false;
    QString ExplorerPath;
    bool ShowQuickAccessFolders = false;
    QStringList QuickAccessFolders;
    // TProfile only creates this and the other column sets and adds no columns itself. As with the
    // other sub-objects, change the contents and leave the pointer alone.
    TMyColumns *Col_Master; // owned
    TMyColumns *Col_Schedule; // owned
    TMyColumns *Col_FindResult; // owned
    TMyColumns *Col_Explorer; // owned
    TMyColumns *Col_Report; // owned
    // The only tab list the constructor fills: it gets "Playlist 1" and "Playlist 2", both with
    // TabType 0.
    TPlaylistTabs *PlaylistTabs; // owned
    int LastPlaylistTabIndex = 0;
    QString BrowserHistory;
    // Gets no tabs from TProfile, and neither do the lists of the other zones, so check the count
    // before using an index.
    TPlaylistTabs *Zone2Tabs; // owned
    int Zone2TabIndex = 0;
    TPlaylistTabs *Zone3Tabs; // owned
    int Zone3TabIndex = 0;
    TPlaylistTabs *ZoneDTabs; // owned
    int ZoneDTabIndex = 0;
    TPlaylistTabs *ZoneLTabs; // owned
    // The index is the slot number and the value a key code from the same set as DefaultHotKeys.
    // After construction and after Read there are at least HotKeyCount entries, because
    // CompleteHotKeys fills the end of the list. There may be more, since longer lists are not
    // cut. Convert with VirtualKeyToQtKey before comparing with a Qt key.
    TIntegerArr *HotKeys; // owned
    // Starts with HotKeyCount zeros, and 0 converts to no key. CompleteHotKeys works on HotKeys
    // alone, so check the count of this list before indexing it after a read.
    TIntegerArr *HotKeysGlobal; // owned
    bool CenterList = true;
    bool ShowCurrentTrackInTI = true;
    bool SelectionFollowsPlayback = false;
    bool NotesReadTag = true;
    bool AllowSort = false;
    int LastSearchIndex = 0;
    int LastSearchDirection = 1;
    int LastSearchBaseId = 0;
    bool SearchReadAddInfo = false;
    QString SearchFolder;
    QString LastTimeFolder;
    bool RememberPlaylistFilenames = false;
    bool ContinuousStartTime = false;
    // The order is part of the meaning. A new profile holds Reserve at 0, General at 1, Commercial
    // at 2, Station ID at 3 and the seven default types at 4 to 10, eleven in all. After Read only
    // the first two positions are sure to exist. HasFileType searches from index 2, so an
    // identifier given to one of the first two is not found.
    TFileTypesArray *FileTypes; // owned
    QString UrlHistory;
    QString TitleHistory;
    int FnPlaylistColType = 0;
    QString PlaylistSavePath;
    QString SettingsBackupPath;
    QString TitleFormat = QStringLiteral("%artist - %title");
    int PlayButtonFunction = 0;
    int PlaylistDoubleClickFunction = 1;
    int OtherListsDoubleClickFunction = 1;
    QStringList AuxPlaylistHistory;
    QStringList PlaylistHistory;
    bool ShowDuplicates = false;
    bool ShowNonexistent = false;
    QString TeaserLast;
    int StatPeriodIndex = 0;
    TMyColumns *StatCols; // owned
    bool PlayedPriorityFT = false;
    int Gain = 0;
    QString CrossfadeLastPreset = QStringLiteral("Default");
    QString AdditionalFX;
    bool AutoAmpUsePrescan = true;
    bool DisableRptOnNext = false;
    int MuteLevel = -30;
    int RearVolume = 100;
    int RearNextSec = 10;
    bool CanChangeTrackPos = true;
    // The keys that begin with "btn" start true and those that begin with "bt" alone, such as
    // btShuffle, start false. They are separate settings with separate keys, so take care not to
    // mix up btnShuffle and btShuffle, which differ by one letter.
    bool btnShuffle = true;
    bool btnRepeat = true;
    bool btnBreak = true;
    bool btnRepeatList = true;
    bool btnManual = true;
    bool btnSchedulerOn = true;
    bool AllowPrelistenMutePlaylist = true;
    bool ctrVolume = true;
    bool AutoSavePrf = true;
    // Starts at 1000, whereas RearVolume starts at 100 and BeepVolume at 75; do not assume one
    // scale for all volume keys.
    int Volume = 1000;
    bool MutePressed = false;
    bool btRepeat = false;
    bool btBreak = false;
    bool btShuffle = false;
    bool btRepeatList = false;
    int MuteFadeTime = 1000;
    bool MicPushToTalk = false;
    bool NextTrackAfterMicOff = false;
    bool DoNotCrossfadeInManual = false;
    int StopFadeDuration = 1000;
    int NextTrackFadeOut = 1500;
    int CPPlaylistFadeOut = 100;
    int CPPlaylistFadeIn = 1000;
    int CPFadeOut = 400;
    int CPFadeIn = 300;
    int CPPlaylistVol = 25;
    bool CPGapKiller = false;
    int CPDelayStart = 0;
    bool MuteMonitorWhenMicOn = false;
    int FlashFinishingTrackMs = 0;
    int FlashFinishingExcludeMs = 0;
    bool BeepBeforeTrackEnd = false;
    int BeepVolume = 75;
    bool AutoCheckUpdates = true;
    bool SyncManualWithBreak = false;
    bool AllowScheduleSort = true;
    int ScheduleSortColumn = -1;
    int ScheduleSortDirection = 0;
    int ScheduleFadeTime = 600;
    int OverlayFadeIn = 300;
    int OverlayFadeOut = 400;
    int ScheduleAnnounceTime = 10;
    int ScheduleFlashInterval = 1000;
    bool EOIsFilterName = false;
    QString EOFilterName;
    bool EOIsFilterAction = false;
    QString EOFilterAction;
    int EOFilterGroupsType = 0;
    QString EOFilterGroups;
    bool ScheduleState = true;
    bool SchedulerSuspended = false;
    bool SchedulerManual = false;
    bool DoNotStartEventsWhenMicOn = false;
    bool SendOverlayEventsTitlesWhenPaused = false;
    bool SkipNextRunChecked = false;
    // The small "n" in "Donot" is part of the key in the file, so it must stay although the
    // neighbouring names are written with "DoNot". Unlike those neighbours it starts true.
    bool DonotStartEventsWhenPaused = true;
    bool DoNotStartEventsWhenPlaylistStopped = false;
    bool ShowSchedulerGroups = true;
    // The default stands in two places, here and in the "default:" class info at the top of the
    // class; the same goes for ScheduleFilterEnabledEvents. Change both together.
    bool ScheduleShowFilters = false;
    bool ScheduleFilterEnabledEvents = false;
    QString ScheduleFilterDays;
    bool QOn = false;
    int QInterval = 120;
    int QAction = 1;
    // The key "QList" (the auxiliary playlist upon silence); a member of that name would
    // hide Qt's list type inside the class.
    QString QListFile;
    // This pair links the property QList with the member QListFile, so the key in the file keeps
    // its name. AssignKeys also goes through it; neither function checks the text or looks for the
    // file.
    QString GetQList() const { return QListFile; }
    void SetQList(const QString &AValue) { QListFile = AValue; }
    bool QLoadAuxWhenEmpty = true;
    double QThreshold = 0.000316227766016838;
    bool QShuffleAux = false;
    bool MixdownCuesheet = true;
    bool MixdownCuesheetExcludeFT = false;
    QString MixdownCuesheetExcludeFTList;
    QString enc_command;
    // The constructor sets it to "Temp/Encoder" below the data folder. Only the path is put
    // together there; the folder itself is not created.
    QString enc_outdir;
    QString enc_ext;
    QString enc_prsname;
    int enc_prsindex = 0;
    bool enc_showparamwnd = true;

    // This getter and the similar ones below exist for the READ part of the pointer properties.
    // They are const but hand out an object that can be changed, which is how a reader or
    // AssignKeys fills it. The properties have no WRITE part, so CopyKeys descends into the object
    // and never swaps the pointer.
    TCartPanelSet *GetCartPanelSet() const { return CartPanelSet; }
    TCartPanelSet *GetCartPanelSetZ2() const { return CartPanelSetZ2; }
    TCartPanelSet *GetCartPanelSetZ3() const { return CartPanelSetZ3; }
    TCartPanelSet *GetCartPanelSetZD() const { return CartPanelSetZD; }
    TCartPanelSet *GetCartPanelSetZL() const { return CartPanelSetZL; }
    TFont *GetCartWallFont() const { return CartWallFont; }
    TAutoJingles *GetAutoJingles() const { return AutoJingles; }
    TFont *GetMainFont() const { return MainFont; }
    TFont *GetPlayingFont() const { return PlayingFont; }
    TFont *GetPlayedFont() const { return PlayedFont; }
    TFont *GetNotesFont() const { return NotesFont; }
    TFont *GetWindowFont() const { return WindowFont; }
    TFont *GetCountersFont() const { return CountersFont; }
    TFont *GetAuxFont() const { return AuxFont; }
    TFont *GetPrevTrackFont() const { return PrevTrackFont; }
    TFont *GetCurTrackFont() const { return CurTrackFont; }
    TFont *GetNextTrackFont() const { return NextTrackFont; }
    TMyColumns *GetCol_Master() const { return Col_Master; }
    TMyColumns *GetCol_Schedule() const { return Col_Schedule; }
    TMyColumns *GetCol_FindResult() const { return Col_FindResult; }
    TMyColumns *GetCol_Explorer() const { return Col_Explorer; }
    TMyColumns *GetCol_Report() const { return Col_Report; }
    TPlaylistTabs *GetPlaylistTabs() const { return PlaylistTabs; }
    TPlaylistTabs *GetZone2Tabs() const { return Zone2Tabs; }
    TPlaylistTabs *GetZone3Tabs() const { return Zone3Tabs; }
    TPlaylistTabs *GetZoneDTabs() const { return ZoneDTabs; }
    TPlaylistTabs *GetZoneLTabs() const { return ZoneLTabs; }
    TIntegerArr *GetHotKeys() const { return HotKeys; }
    TIntegerArr *GetHotKeysGlobal() const { return HotKeysGlobal; }
    TFileTypesArray *GetFileTypes() const { return FileTypes; }
    TMyColumns *GetStatCols() const { return StatCols; }
    // Returns a copy, so changing the result does not change the profile; pass the changed list to
    // SetScheduleMinGroups.
    QStringList GetScheduleMinGroups() const { return FScheduleMinGroups; }
    // Sorted without regard to case, duplicates (in any case) dropped.
    void SetScheduleMinGroups(const QStringList &AValue);

    // Who is told about a damaged file or a failed save (empty: a message box).
    vc::TSettingsMessageSink MessageSink;

    // Reads a profile: a missing or empty file is restored from its ".bak" copy, a file
    // that does not parse is replaced by its backup (and the user told); what cannot be
    // read leaves the defaults. Then the fonts follow the screen resolution, missing hot
    // keys get their defaults and the file types are completed to two.
    vc::TSettingsLoadResult Read(const QString &APath);
    // Writes the profile whole and at once (and its ".bak" copy when asked). A failure is
    // shown ("Error saving profile: %s."), not raised; false then.
    bool Save(const QString &APath, bool AMakeBackup);
    // Appends the default types 4 to 10 (Time Announcement .. Hour Marker); with ACheck
    // only those whose identifier HasFileType does not find.
    void AddDefaultFileTypes(bool ACheck);
    // True when a file type from the third on has this identifier (without regard to case).
    bool HasFileType(const QString &AId) const;
    // Copies the fonts, colours and icon settings of the style "Style/<name>.vcstyle";
    // nothing changes when the style cannot be read. True when applied.
    bool ApplyStyle(const QString &AName);
    // CartWallSaveDir, or "Presets/Cart" of the data folder (created when missing).
    QString GetCartWallSaveDir() const;

    // Takes every key of ASource, an object of the same class: values, fonts and other
    // sub-objects key by key, collections item by item (their items made anew, as a reader
    // makes them). This object and its sub-objects stay the objects they are, so whoever
    // holds one of them keeps a valid pointer. The settings store's notes (files it could
    // not read) become those of ASource.
    void AssignKeys(const TProfile &ASource);

    // Heights of the eleven fonts follow a change of screen resolution from SavedDPI;
    // SavedDPI becomes the current resolution.
    void RescaleFonts(int ACurrentDPI);
    // Appends hot keys with their defaults until there are HotKeyCount.
    void CompleteHotKeys();

    // The list is made anew for each call, but the pointers in it are the profile's own fonts: a
    // change made through them is a change of the profile, and they must not be deleted.
    QList<TFont *> AllFonts() const;

protected:
    // Class-specific completion after a read.
    virtual void AfterRead();

private:
    // Sorted and free of duplicates, both without regard to case, because SetScheduleMinGroups is
    // the only place that writes it. The property uses that setter instead of the member, which
    // keeps the rule for AssignKeys as well.
    QStringList FScheduleMinGroups;
};

// Adds the jingle and time-stretch keys to those of TProfile and inherits Read, Save and the
// completion after a read unchanged. It has its own entry among the fresh settings, so that a save
// compares it with an object of its own class. AssignKeys needs a TProfileStd on both sides to
// copy keys: CopyKeys compares the exact class and copies nothing between a TProfile and a
// TProfileStd.
class TProfileStd : public TProfile
{
    Q_OBJECT

    Q_PROPERTY(TStringArr *Jingles READ GetJingles CONSTANT)
    Q_PROPERTY(int JinglVolume MEMBER JinglVolume)
    Q_PROPERTY(int JVol MEMBER JVol)
    Q_PROPERTY(int JingleFadeIn MEMBER JingleFadeIn)
    Q_PROPERTY(int JingleFadeOut MEMBER JingleFadeOut)
    Q_PROPERTY(bool JingleOnlyOne MEMBER JingleOnlyOne)
    Q_PROPERTY(bool TimeStretch MEMBER TimeStretch)
    Q_PROPERTY(int TimeStretchMin MEMBER TimeStretchMin)
    Q_PROPERTY(int TimeStretchMax MEMBER TimeStretchMax)

public:
    explicit TProfileStd(QObject *AOwner = nullptr);

    // The constructor adds ten entries and sets no text in them. AfterRead does not complete this
    // list, so check its count after a read.
    TStringArr *Jingles; // owned
    // The spelling without "e" is the key in the file and has to stay. JVol is a second, separate
    // setting that starts at 25.
    int JinglVolume = 100;
    int JVol = 25;
    int JingleFadeIn = 0;
    int JingleFadeOut = 0;
    bool JingleOnlyOne = false;
    bool TimeStretch = false;
    int TimeStretchMin = -4;
    int TimeStretchMax = 4;

    TStringArr *GetJingles() const { return Jingles; }
};

namespace vc {

// The main window's default size on a screen: four fifths of it, at least 800 by 700.
QSize DefaultProfileFormSize(const QSize &AScreen);

// Windows virtual-key codes (as profiles store hot keys) and Qt keys, from one table.
// Number-pad keys map to Qt keys with Qt::KeypadModifier. 0 for codes without a key.
int VirtualKeyToQtKey(int AVirtualKey);
// A Qt key (optionally with Qt::KeypadModifier) to its virtual-key code; 0 when none.
int QtKeyToVirtualKey(int AQtKey);

} // namespace vc
