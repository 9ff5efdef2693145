#include "player/mainwindow/player_hooks.h"

#include "audio/engine_linein.h"
#include "audio/funcs_bass.h"
#include "audio/engine_select.h"
#include "audio/engine_teaser.h"
#include "audio/teaser_builder.h"
#include "audio/video_engine.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/helppresenter.h"
#include "core/uihelpers.h"
#include "platform/audiolib/audiolib_messages.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "playback/titlemacros.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_dspeq.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/vc_artworkupdate.h"
#include "player/remote/vc_remotehost.h"
#include "player/playout/vc_fatalrestart.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/playout/vc_wndproc.h"
#include "player/reports/ui/fr_log.h"
#include "player/reports/vc_commandjobs.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_eventoverview.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/settings/settings_apply.h"

namespace vc {

namespace {

// Left out on purpose: hooks only tests set (SetMigrationHook, SetSearchPartHook,
// TMicrophone::SetOpenHook), the helper program's (SetTagLibLoader, SetTagLibUseHelper), and
// calls that register data rather than fill a hook (RegisterFreshSettings, RegisterEncoder,
// RegisterDurationEvent, RegisterFrame, RegisterGlobalHotKeys, RegisterTitleVariables,
// SetTimerHandler).

bool Any(std::initializer_list<bool> AParts)
{
    for (bool b : AParts)
        if (b)
            return true;
    return false;
}

bool PanelHooksSet(const TForm1::TMainPanelHooks &AHooks)
{
    return Any({bool(AHooks.FocusWidget), bool(AHooks.SaveOptions), bool(AHooks.RestoreOptions)});
}

TBroadcaster *Broadcaster() { return dynamic_cast<TBroadcaster *>(CommandBroadcast()); }

#define VC_FORM_SIGNAL(NAME, ROOM)                                                                                   \
    HookSlot { "TForm1::" #NAME, ROOM, [] { return Form1 && Form1->NAME.connectionCount() > 0; } }

const HookSlot GHooks[] = {
    // the engines and the playback
    {"TPlayback::SetOnGetStreamType", "vc::ComposePlayback",
     [] { return ::PlaybackControl && ::PlaybackControl->MainPlayback() && ::PlaybackControl->MainPlayback()->HasOnGetStreamType(); }},
    {"RegisterContainerEngine", "vc::ComposePlayerLayers", [] { return HasContainerEngineClass(); }},
    {"vc::audiolib::SetMessageSink", "vc::ComposePlayerLayers", [] { return audiolib::HasMessageSink(); }},
    {"TPlaybackEngineTeaser::SetUpcomingProvider", "vc::ComposePlayerLayers",
     [] { return TPlaybackEngineTeaser::HasUpcomingProvider(); }},
    {"TPlaybackEngineLineIn::SetInputManager", "vc::ComposePlayerLayers",
     [] { return TPlaybackEngineLineIn::InputManager() != nullptr; }},
    {"TPlaybackEngineVideoVLC::SetVideoOutputProvider", "player/panels (the video window)",
     [] { return TPlaybackEngineVideoVLC::HasVideoOutputProvider(); }},
    {"SetTeaserServices", "vc::ComposePlayerLayers", [] { return HasTeaserServices(); }},
    {"SetTitleVariablesHandler", "player/playout (the playback control)", [] { return HasTitleVariablesHandler(); }},
    {"SetTrackInfoLoaderFactory", "the track-information loader", [] { return HasTrackInfoLoaderFactory(); }},
    {"SetPlaybackSettings", "the player's settings (IPlaybackSettings)", [] { return GetPlaybackSettings() != nullptr; }},
    {"SetDurationCacheCallbacks", "vc::ComposePlayerLayers (the track database's length cache)",
     [] { return HasDurationCacheCallbacks(); }},
    // core's presenters and the settings module
    {"vc::SetMessageBoxPresenter", "vc::InstallWidgetPresenters", [] { return HasMessageBoxPresenter(); }},
    {"vc::SetMainScreenProvider", "vc::InstallWidgetPresenters", [] { return HasMainScreenProvider(); }},
    {"vc::SetHelpPagePresenter", "vc::InstallWidgetPresenters", [] { return HasHelpPagePresenter(); }},
    {"vc::SetSettingsStartupHooks", "player/main.cpp", [] { return HasSettingsStartupHooks(); }},
    {"vc::SetFileAccessFoldersFunction", "vc::ComposePlayerLayers", [] { return HasFileAccessFoldersFunction(); }},
    {"UAC::SetUnreadableUsersPresenter", "vc::ComposePlayerLayers", [] { return UAC::HasUnreadableUsersPresenter(); }},
    // the tag chips
    {"TTagsList::SetTagListLoader", "vc::ComposePlayerLayers", [] { return TTagsList::HasTagListLoader(); }},
    {"TTagsList::SetTagDialogs", "vc::ComposePlayerLayers", [] { return TTagsList::HasTagDialogs(); }},
    // the data module and the commands
    {"TdmPlayer::SetPlaybackControlFactory", "vc::InstallPlayoutWiring", [] { return TdmPlayer::HasPlaybackControlFactory(); }},
    {"TdmPlayer::SetExecCmdHook", "vc::InstallPlayoutWiring", [] { return TdmPlayer::HasExecCmdHook(); }},
    {"vc::SetCommandBroadcast", "player/broadcast (TBroadcaster)", [] { return CommandBroadcast() != nullptr; }},
    {"TBroadcaster::OnConnectNotice", "player/broadcast (TBroadcaster)",
     [] { return Broadcaster() && Broadcaster()->OnConnectNotice.connectionCount() > 0; }},
    {"vc::SetRemoteControlSwitch", "vc::InstallRemoteWiring", [] { return HasRemoteControlSwitch(); }},
    {"vc::SetRemoteOverlaySource", "vc::ComposeOverlayPlayers", [] { return HasRemoteOverlaySource(); }},
    {"vc::SetCommandScheduler", "vc::InstallSchedulerWiring", [] { return CommandScheduler() != nullptr; }},
    {"vc::SetCommandServices", "vc::InstallSchedulerWiring", [] { return CommandServices() != nullptr; }},
    {"vc::SetCommandJobs", "vc::InstallCommandJobs", [] { return CommandJobs() != nullptr; }},
    {"vc::SetCommandArchive", "vc::InstallStreamArchive", [] { return CommandArchive() != nullptr; }},
    {"TSchedulerCommandServices::Weather", "vc::JoinBroadcastToPlayout",
     [] { return SchedulerCommandServices() && SchedulerCommandServices()->Weather; }},
    {"TSchedulerHost::OpenOverlay", "vc::ComposeOverlayPlayers", [] { return bool(SchedulerHost().OpenOverlay); }},
    {"TSchedulerCommandServices::ShowNotepadText", "the notepad frames",
     [] { return SchedulerCommandServices() && SchedulerCommandServices()->ShowNotepadText; }},
    // the data module's services
    {"vc::SetMainLogService", "the reports (main log)", [] { return MainLogService() != nullptr; }},
    {"SetStatsService", "the listener statistics", [] { return StatsService() != nullptr; }},
    {"SetSchedulerService", "vc::InstallSchedulerWiring", [] { return SchedulerService() != nullptr; }},
    {"SetOverlayService", "vc::ComposeOverlayPlayers", [] { return OverlayService() != nullptr; }},
    {"SetNotificationService", "vc::JoinBroadcastToPlayout", [] { return NotificationService() != nullptr; }},
    {"SetPlayerForm", "TForm1", [] { return GetPlayerForm() != nullptr; }},
    {"vc::SetPlayReportService", "the reports (daily play report)", [] { return PlayReportService() != nullptr; }},
    {"vc::SetNowPlayingService", "vc::JoinBroadcastToPlayout", [] { return NowPlayingService() != nullptr; }},
    {"SetNextArtworkExport", "vc::JoinBroadcastToPlayout", [] { return NextArtworkExport() != nullptr; }},
    {"vc::SetNextTrackCastTitleFunction", "vc::JoinBroadcastToPlayout", [] { return HasNextTrackCastTitleFunction(); }},
    {"SetPlayingEntryFunction", "vc::JoinBroadcastToPlayout", [] { return HasPlayingEntryFunction(); }},
    {"SetLastSongRequestFunction", "vc::JoinBroadcastToPlayout", [] { return HasLastSongRequestFunction(); }},
    {"vc::InstallFatalRestart", "vc::InstallCrashLayer", [] { return FatalRestartInstalled(); }},
    // the playback control
    {"TPlaybackControl::SetPageControl", "vc::TPlaylistZone",
     [] { return ::PlaybackControl && ::PlaybackControl->PageControl() != nullptr; }},
    {"TPlaybackControl::HasPlaybackPerm", "the composition (UAC::HasPerm)",
     [] { return ::PlaybackControl && bool(::PlaybackControl->HasPlaybackPerm); }},
    {"vc::SetTrackListServices", "vc::ComposePlayerLayers",
     [] { return TrackListServices().GetPositionInList && TrackListServices().SetPositionInList; }},
    {"CreateSchedulerEvent", "the scheduler (TTrackListServices)", [] { return bool(TrackListServices().CreateSchedulerEvent); }},
    // panels and scheduler windows
    {"SetPrelistenPlayback", "vc::ComposePlayerLayers", [] { return PrelistenPlayback() != nullptr; }},
    {"EqFormPrepareHook", "vc::ComposePlayerLayers", [] { return bool(EqFormPrepareHook); }},
    {"CompressorFormPrepareHook", "vc::ComposePlayerLayers", [] { return bool(CompressorFormPrepareHook); }},
    {"SetPrelistenMuteHandlers", "TForm1", [] { return HasPrelistenMuteHandlers(); }},
    {"SetPrelistenOpenSettingsHandler", "TForm1 (the settings window)", [] { return HasPrelistenOpenSettingsHandler(); }},
    {"vc::SettingsApplyHooks", "vc::ConnectSettingsWindow",
     [] {
         return SettingsApplyHooks().SetOutputVolumes && SettingsApplyHooks().ApplyTaskbarButton
                && SettingsApplyHooks().ToggleMicPreview;
     }},
    {"vc::GPrelistenEntry", "vc::ComposePlayerLayers", [] { return bool(GPrelistenEntry); }},
    {"vc::ItemEditors", "vc::RegisterPanelItemEditors",
     [] {
         const TItemEditors &e = ItemEditors();
         return Any({bool(e.AddTTS), bool(e.AddTrackList), bool(e.AddURL), bool(e.InputQuery), bool(e.SelectPreset)});
     }},
    {"TItemEditors::Container", "vc::RegisterPanelItemEditors", [] { return bool(ItemEditors().Container); }},
    // Filled by the list frame that opens the overview, as it opens it.
    {"vc::EventOverviewHooks", "the scheduler list frame (SchedulerFrameHost().ShowEventOverview)",
     [] {
         return EventOverviewHooks().SelectEventInFrame || EventOverviewHooks().EditEventById ||
                SchedulerFrameHost().ShowEventOverview;
     }},
    {"vc::SchedulerFrameHost", "vc::ComposeSchedulerLists",
     [] {
         const TSchedulerFrameHost &h = SchedulerFrameHost();
         return Any({bool(h.FlashColor), bool(h.ShowPrintDialog), bool(h.ShowEventOverview), bool(h.AutoSaveProfile)});
     }},
    {"vc::RegisterZoneFrame", "vc::ComposePlayerLayers",
     [] {
         return HasZoneFrame(0) && HasZoneFrame(1) && HasZoneFrame(2) && HasZoneFrame(3) && HasZoneFrame(4) && HasZoneFrame(5) && HasZoneFrame(7) &&
                HasZoneFrame(10) && HasZoneFrame(11);
     }},
    {"vc::TLogViewHooks", "vc::ConnectLogViews",
     [] { return LogViewHooks().Prelisten && LogViewHooks().LaunchCuebench && LogViewHooks().ShowPlaylistItem; }},
    {"vc::TLogViewHooks::ShowColumns", "vc::ConnectLogViews", [] { return bool(LogViewHooks().ShowColumns); }},
    {"vc::ZoneHooks", "TForm1",
     [] {
         const TZoneHooks &z = ZoneHooks();
         return Any({bool(z.FinishInitDone), bool(z.UpdateInterfaceFromProfile), bool(z.MarkProfileChanged), bool(z.InputQuery)});
     }},
    // the main window's hooks and entry points
    {"TForm1::SetLibraryUpdateEventSink", "the scheduler (library updates)", [] { return TForm1::HasLibraryUpdateEventSink(); }},
    {"TForm1::SetSchedulerHandOver", "the scheduler (advertisement events, event editor)",
     [] { return TForm1::HasSchedulerHandOver(); }},
    {"TForm1::MainExplorerHooks", "the file explorer panel", [] { return Form1 && PanelHooksSet(Form1->MainExplorerHooks); }},
    {"TForm1::MainSearchHooks", "the search panel", [] { return Form1 && PanelHooksSet(Form1->MainSearchHooks); }},
    {"TForm1::MainLogHooks", "the log view", [] { return Form1 && PanelHooksSet(Form1->MainLogHooks); }},
    {"TForm1::TrackInfoHooks", "the track-information frame",
     [] { return Form1 && (Form1->TrackInfoHooks.UpdateHeight || Form1->TrackInfoHooks.ShowFocusedTrack); }},
    VC_FORM_SIGNAL(OnOpenSettingsWindow, "the settings window"),
    VC_FORM_SIGNAL(OnOpenGapKillerSettings, "the gap killer's settings"),
    VC_FORM_SIGNAL(OnCrossfades, "the crossfade dialog"),
    VC_FORM_SIGNAL(OnAutoIntro, "the automatic-intro dialog"),
    VC_FORM_SIGNAL(OnModuleListsmith, "the companion launchers"),
    VC_FORM_SIGNAL(OnModuleTrackvault, "the companion launchers"),
    VC_FORM_SIGNAL(OnModuleAds, "the companion launchers"),
    VC_FORM_SIGNAL(OnModuleReportGen, "the companion launchers"),
    VC_FORM_SIGNAL(OnAddFile, "the add-item dialogs"),
    VC_FORM_SIGNAL(OnInsertPlaylist, "the add-item dialogs"),
    VC_FORM_SIGNAL(OnInsertPlaylistTracks, "the add-item dialogs"),
    VC_FORM_SIGNAL(OnAddFolder, "the add-item dialogs"),
    VC_FORM_SIGNAL(OnPlayQuickJingle, "vc::ComposeOverlayPlayers"),
    VC_FORM_SIGNAL(OnStopQuickJingles, "vc::ComposeOverlayPlayers"),
    VC_FORM_SIGNAL(OnGainToPlayers, "vc::ComposeOverlayPlayers"),
    VC_FORM_SIGNAL(OnMicDSP, "vc::ComposeDSPWindows"),
    VC_FORM_SIGNAL(OnMicSettings, "the microphone dialog"),
    VC_FORM_SIGNAL(OnAutoAmp, "vc::ComposeDSPWindows"),
    VC_FORM_SIGNAL(OnShowBroadStats, "the listener statistics"),
    VC_FORM_SIGNAL(OnStreamArchive, "the stream archive window"),
    VC_FORM_SIGNAL(OnArchiveMicMode, "vc::ComposeStreamArchive"),
    VC_FORM_SIGNAL(OnAlignButtons, "the on-air transport buttons"),
    VC_FORM_SIGNAL(OnUpdateTagInfo, "the track-information frame"),
    {"TVisValues::OnLevels", "TForm1 (UpdateLevelMeters)", [] { return VisValues().OnLevels.connectionCount() > 0; }},
    {"UAC::OnUserChanged", "TForm1 (UpdateVisibleControlsUAC)", [] { return UAC::OnUserChanged.connectionCount() > 0; }},
    {"TVcWndProc::GlobalHotKeyCallback", "TForm1 (GlobalHotKeyAction)",
     [] { return VcWndProc && VcWndProc->GlobalHotKeyCallback.connectionCount() > 0; }},
    {"TForm1::TrayHint", "the main window's tray", [] { return Form1 && bool(Form1->TrayHint); }},
};

#undef VC_FORM_SIGNAL

} // namespace

std::span<const HookSlot> PlayerHooks() { return GHooks; }

} // namespace vc
