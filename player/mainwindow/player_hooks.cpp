/*
 * Answers, for a start-up check, which of the player's upward hooks have been filled and which are
 * still empty. It fills nothing itself: one constant table pairs a hook's name and the place that
 * sets it with a small test, and the test looks at the live state each time it is run. Hooks that
 * belong together share one row, backed by a helper that lists the members still empty, and the
 * row counts as set when that list is empty. The answers depend on when they are asked for: rows
 * filled by ComposePlayerLayers can hold before the main window exists, while those credited to
 * TForm1 or ComposeMainWindow need the window as well. After LeavePlayerLayers many rows read as
 * unset again.
 */
#include "player/mainwindow/player_hooks.h"

#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "audio/engine_teaser.h"
#include "audio/funcs_bass.h"
#include "audio/relay_relay.h"
#include "audio/suinput.h"
#include "audio/teaser_builder.h"
#include "audio/video_engine.h"
#include "controls/tagslist.h"
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/sysutils.h"
#include "core/unattended.h"
#include "core/helppresenter.h"
#include "core/uihelpers.h"
#include "data/tags_dbaccess.h"
#include "data/tags_vctags.h"
#include "platform/audiolib/audiolib_messages.h"
#include "platform/lv2host/lv2host.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_services.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_dspeq.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/vc_artworkupdate.h"
#include "player/playout/vc_fatalrestart.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/playout/vc_wndproc.h"
#include "player/remote/vc_remotehost.h"
#include "player/reports/ui/fr_log.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/reports/vc_commandjobs.h"
#include "player/reports/vc_streamarchive.h"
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
// TMicrophone::SetOpenHook; the hooks table marks them), the helper program's
// (SetTagLibLoader, SetTagLibUseHelper), a unit's own internals (SetLangDirFunction, set by
// the settings module itself; TVcWndProc::SetHandler, the data module's own window), and
// calls that register data rather than fill a hook (RegisterFreshSettings, RegisterEncoder,
// RegisterDurationEvent, RegisterFrame, RegisterGlobalHotKeys, RegisterTitleVariables,
// SetTimerHandler).

// A group of hooks is set only when every member is; the start-up line names each member
// still unset.
#define VC_GROUP(NAME, ROOM, MEMBERS)                                                                                \
    HookSlot { NAME, ROOM, [] { return MEMBERS().isEmpty(); }, &MEMBERS }

// Every member the scheduler's windows call; none has a fallback of its own.
QStringList ItemEditorsUnset()
{
    // The table is looked up on each call and nothing is remembered, so the answer follows editors
    // that are registered or cleared later.
    const TItemEditors &e = ItemEditors();
    // bool() only asks whether a member holds something to call; no editor is opened by the check.
    // One gap is enough to fail the whole group: with AddURL and Teaser empty and the other
    // members filled, the list is AddURL, Teaser and the row reads as unset. A member added to
    // TItemEditors goes unnoticed until it gets a pair here.
    return UnsetHookMembers({{"AddTTS", bool(e.AddTTS)},
                             {"AddTrackList", bool(e.AddTrackList)},
                             {"AddTrackListEvent", bool(e.AddTrackListEvent)},
                             {"AddURL", bool(e.AddURL)},
                             {"TimedPause", bool(e.TimedPause)},
                             {"DTMFGen", bool(e.DTMFGen)},
                             {"Teaser", bool(e.Teaser)},
                             {"AddLineIn", bool(e.AddLineIn)},
                             {"Container", bool(e.Container)},
                             {"AddSayTime", bool(e.AddSayTime)},
                             {"InputQuery", bool(e.InputQuery)},
                             {"SelectPreset", bool(e.SelectPreset)},
                             {"SelectProgram", bool(e.SelectProgram)},
                             {"SelectDefaultArtwork", bool(e.SelectDefaultArtwork)}});
}

// ExecDialog, InputQuery and PickFile have the standard dialogs as their default.
QStringList SchedulerFrameHostUnset()
{
    // The host is filled from two sides: ComposeSchedulerLists sets the print dialog, the overview
    // and the profile saving, and the main window sets FlashColor. The group therefore stays
    // incomplete until both have run. LeaveSchedulerLists replaces the whole host, FlashColor
    // included, and ComposeSchedulerLists alone does not put that one back.
    const TSchedulerFrameHost &h = SchedulerFrameHost();
    // Only members without a fallback belong in this list. Adding one that has a standard dialog
    // behind it would report a host that works as incomplete.
    return UnsetHookMembers({{"FlashColor", bool(h.FlashColor)},
                             {"ShowPrintDialog", bool(h.ShowPrintDialog)},
                             {"ShowEventOverview", bool(h.ShowEventOverview)},
                             {"AutoSaveProfile", bool(h.AutoSaveProfile)}});
}

// Every tab type the zones' "+" menus offer, the main zone's playlist included.
QStringList ZoneFramesUnset()
{
    // Holds tab type numbers as text, not names, so a reader of the result has to look the number
    // up in the tt... enumeration.
    QStringList out;
    // Walks the enumeration as plain integers, which relies on ttPlaylist being the lowest and
    // ttLog the highest tab type, with no unused numbers between them. A type added after ttLog
    // would not be checked, and a gap in the numbering would be reported as a tab without a frame.
    // The frames come from several registration functions, so a single number in the result points
    // at the one that did not run.
    for (int t = ttPlaylist; t <= ttLog; ++t)
        if (!HasZoneFrame(t))
            out << QString::number(t);
    // Empty when each type in the range has its frame, which is what makes the RegisterZoneFrame
    // row count as set.
    return out;
}

// ShowColumns is left out here because it has a row of its own in GHooks. When it alone is empty,
// this group still counts as set and the gap shows under the separate name.
QStringList LogViewHooksUnset()
{
    const TLogViewHooks &h = LogViewHooks();
    // ConnectLogViews fills these three together, after registering the log tab's frame, and
    // LeavePlayerLayers resets the whole structure. After a normal composition the list is
    // therefore empty.
    return UnsetHookMembers({{"Prelisten", bool(h.Prelisten)},
                             {"LaunchCuebench", bool(h.LaunchCuebench)},
                             {"ShowPlaylistItem", bool(h.ShowPlaylistItem)}});
}

// The row for this group names ConnectSettingsWindow as the setter, which runs from
// ComposeMainWindow. Asked after ComposePlayerLayers but before the window is composed, the
// members can still be listed as unset.
QStringList SettingsApplyHooksUnset()
{
    const TSettingsApplyHooks &h = SettingsApplyHooks();
    return UnsetHookMembers({{"SetOutputVolumes", bool(h.SetOutputVolumes)},
                             {"ApplyTaskbarButton", bool(h.ApplyTaskbarButton)},
                             {"ToggleMicPreview", bool(h.ToggleMicPreview)}});
}

// Covers the two position functions that ComposePlayerLayers sets. CreateSchedulerEvent lives in
// the same structure but is set by ComposeSchedulerLists, so it has its own row. Both setters copy
// the current services, change their own members and store the copy; storing a fresh structure
// instead would drop the other's part and show up in one of the two rows.
QStringList TrackListServicesUnset()
{
    return UnsetHookMembers({{"GetPositionInList", bool(TrackListServices().GetPositionInList)},
                             {"SetPositionInList", bool(TrackListServices().SetPositionInList)}});
}

// What the commands' player services reach outside the playout room.
QStringList PlayerServicesUnset()
{
    // Neither pair tests a function member: the first asks whether an overlay service is
    // registered, the second whether the remote-control switch is set. The names are those of the
    // player services that depend on them. Both conditions also have rows of their own,
    // SetOverlayService and vc::SetRemoteControlSwitch, so one cause can appear twice in the
    // result.
    return UnsetHookMembers({{"CloseAllOverlays", OverlayService() != nullptr},
                             {"SetRemoteControlEnabled", HasRemoteControlSwitch()}});
}

// The overview's click hooks are filled by the list frame that opens it, as it opens it.
QStringList EventOverviewHooksUnset()
{
    // Both hooks empty is the normal state before an overview has been opened, so it is not a gap
    // by itself. What counts then is ShowEventOverview, which fills both hooks when it runs. If
    // that is empty too, its name is returned, here as well as by SchedulerFrameHostUnset.
    if (!EventOverviewHooks().SelectEventInFrame && !EventOverviewHooks().EditEventById)
        return SchedulerFrameHost().ShowEventOverview ? QStringList() : QStringList{QStringLiteral("ShowEventOverview")};
    // Reached once at least one hook is filled. With only SelectEventInFrame set, the list is
    // EditEventById; with both set it is empty, and ShowEventOverview is no longer asked about
    // here.
    return UnsetHookMembers({{"SelectEventInFrame", bool(EventOverviewHooks().SelectEventInFrame)},
                             {"EditEventById", bool(EventOverviewHooks().EditEventById)}});
}

// Every playlist page of the main zone hands its events to the playback control.
bool PlaylistPagesInited()
{
    // Both the playback control and its page control may still be null at this point, so each is
    // tested before use.
    const IPlaylistTabs *tabs = ::PlaybackControl ? ::PlaybackControl->PageControl() : nullptr;
    // Without tabs the loop would have nothing to object to and the answer would be true.
    // Returning false keeps a page control that was not set from passing as one whose pages are
    // all connected.
    if (!tabs)
        return false;
    // Pages whose PageFrame is null hold no playlist frame and are skipped. With three pages, the
    // second without a frame and the third not known to the playback control, the third makes the
    // result false.
    for (int i = 0; i < tabs->PageCount(); ++i)
        if (const IPlaylistFrame *f = tabs->PageFrame(i); f && !::PlaybackControl->HandlesFrame(f))
            return false;
    // Also reached with zero pages: a page control that exists but is empty counts as connected.
    return true;
}

// True only when both archives exist and each has its state callback; a single connected archive
// is not enough.
bool ArchivesTellTheirStop()
{
    // The braces form a list of the two pointers as they are now, so both globals must keep the
    // same pointer type. The null test comes first because an archive may not have been made yet,
    // and that counts as not connected.
    for (const TStreamArchive *a : {StreamArchive, PushArchive})
        if (!a || !a->HasArchiveStateCallback())
            return false;
    return true;
}

// The cast gives null both when no command broadcast is registered and when the registered object
// is not a TBroadcaster. In the second case the SetCommandBroadcast row reads as set while
// OnConnectNotice reads as unset, so callers have to test the result before using it.
TBroadcaster *Broadcaster() { return dynamic_cast<TBroadcaster *>(CommandBroadcast()); }

// Each row holds the hook's name, who sets it and the test; group rows add the function that lists
// the empty members. The tests capture nothing and look up the globals when called, so pointers
// such as PlaybackControl, Microphone and VcWndProc are checked before they are followed. Rows
// based on connectionCount() tell that something listens, not who. The OnFatalSignal row compares
// the function itself, so a different fatal hook reads as unset. A new hook needs its row here,
// since nothing else in this table would reveal it.
const HookSlot GHooks[] = {
    // the engines and the playback
    {"TPlayback::SetOnGetStreamType", "vc::ComposePlayback",
     [] { return ::PlaybackControl && ::PlaybackControl->MainPlayback() && ::PlaybackControl->MainPlayback()->HasOnGetStreamType(); }},
    {"RegisterContainerEngine", "vc::ComposePlayerLayers", [] { return HasContainerEngineClass(); }},
    {"vc::audiolib::SetMessageSink", "vc::ComposePlayerLayers", [] { return audiolib::HasMessageSink(); }},
    {"vc::lv2::SetEditorHook", "vc::ComposePlayerLayers", [] { return lv2::EditorHookSet(); }},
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
    {"vc::SetNoticePresenter", "vc::InstallWidgetPresenters", [] { return HasNoticePresenter(); }},
    {"vc::SetOpenBoxCloser", "vc::InstallWidgetPresenters", [] { return HasOpenBoxCloser(); }},
    {"vc::SetBoxLogWriter", "player/main.cpp", [] { return HasBoxLogWriter(); }},
    {"vc::tagdb::SetConnectionNotice", "TForm1::FinishInit", [] { return vc::tagdb::HasConnectionNotice(); }},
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
    {"TBroadcastNowPlaying::ArchiveTrackTitle", "vc::InstallStreamArchive",
     [] { return bool(BroadcastNowPlaying().ArchiveTrackTitle); }},
    {"TStreamArchive::SetArchiveStateCallback", "vc::ConnectStreamArchivePanel", [] { return ArchivesTellTheirStop(); }},
    {"ICmdPlaybackControl::LoadCurrentPlaylist", "vc::InstallPlayoutWiring",
     [] { return TdmPlayer::HasExecCmdHook() && ::PlaybackControl != nullptr; }},
    VC_GROUP("PlayerServices", "vc::InstallPlayoutWiring (with the overlay manager and the remote switch)",
             PlayerServicesUnset),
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
    {"IPlayerForm::UpdateRelayTitle", "TForm1 (registered with SetPlayerForm)", [] { return GetPlayerForm() != nullptr; }},
    {"vc::SetPlayReportService", "the reports (daily play report)", [] { return PlayReportService() != nullptr; }},
    {"vc::SetNowPlayingService", "vc::JoinBroadcastToPlayout", [] { return NowPlayingService() != nullptr; }},
    {"SetNextArtworkExport", "vc::JoinBroadcastToPlayout", [] { return NextArtworkExport() != nullptr; }},
    {"vc::SetNextTrackCastTitleFunction", "vc::JoinBroadcastToPlayout", [] { return HasNextTrackCastTitleFunction(); }},
    {"SetPlayingEntryFunction", "vc::JoinBroadcastToPlayout", [] { return HasPlayingEntryFunction(); }},
    {"SetLastSongRequestFunction", "vc::JoinBroadcastToPlayout", [] { return HasLastSongRequestFunction(); }},
    {"vc::InstallFatalRestart", "vc::InstallCrashLayer", [] { return FatalRestartInstalled(); }},
    {"vc::OnFatalSignal", "vc::InstallCrashLayer (the crash report's fatal hook)",
     [] { return CrashReportFatalHook() == &OnFatalSignal; }},
    // the data module's own hooks into the engine and the lists
    {"vc::SetOutputInitResultsFunction", "vc::ComposePlayerLayers", [] { return HasOutputInitResultsFunction(); }},
    {"TSuInput::SetErrorReportCallback", "TdmPlayer::Init", [] { return TSuInput::HasErrorReportCallback(); }},
    {"SetRelayTitleCallback", "TdmPlayer::Init", [] { return HasRelayTitleCallback(); }},
    {"SetRelayStateCallback", "TdmPlayer::Init", [] { return HasRelayStateCallback(); }},
    {"TTrackListCommon::SetSerialNumberCallback", "TdmPlayer::Init",
     [] { return CommonTrackList().HasSerialNumberCallback(); }},
    {"vc::SetSoundDeviceListsFunction", "the audio engine (TAudio)", [] { return HasSoundDeviceListsFunction(); }},
    {"TMicrophone::SetStateCallback", "TForm1 (ArchiveMicStateChanged)",
     [] { return Microphone && bool(Microphone->StateCallback()); }},
    {"TVcTags::SetInitFormCallback", "vc::ComposePlayerLayers", [] { return TVcTags::HasInitFormCallback(); }},
    // the playback control
    {"TPlaybackControl::SetPageControl", "vc::TPlaylistZone",
     [] { return ::PlaybackControl && ::PlaybackControl->PageControl() != nullptr; }},
    {"InitPage", "vc::TPlaylistZone (every playlist page)", [] { return PlaylistPagesInited(); }},
    {"TPlaybackControl::HasPlaybackPerm", "the composition (UAC::HasPerm)",
     [] { return ::PlaybackControl && bool(::PlaybackControl->HasPlaybackPerm); }},
    {"OnPlaybackReport", "vc::InstallPlayoutWiring (the control factory)",
     [] { return ::PlaybackControl && ::PlaybackControl->OnPlaybackReport.connectionCount() > 0; }},
    VC_GROUP("vc::SetTrackListServices", "vc::ComposePlayerLayers", TrackListServicesUnset),
    {"CreateSchedulerEvent", "the scheduler (TTrackListServices)", [] { return bool(TrackListServices().CreateSchedulerEvent); }},
    // panels and scheduler windows
    {"SetPrelistenPlayback", "vc::ComposePlayerLayers", [] { return PrelistenPlayback() != nullptr; }},
    {"EqFormPrepareHook", "vc::ComposePlayerLayers", [] { return bool(EqFormPrepareHook); }},
    {"CompressorFormPrepareHook", "vc::ComposePlayerLayers", [] { return bool(CompressorFormPrepareHook); }},
    {"SetPrelistenMuteHandlers", "TForm1", [] { return HasPrelistenMuteHandlers(); }},
    {"SetPrelistenOpenSettingsHandler", "TForm1 (the settings window)", [] { return HasPrelistenOpenSettingsHandler(); }},
    VC_GROUP("vc::SettingsApplyHooks", "vc::ConnectSettingsWindow", SettingsApplyHooksUnset),
    {"vc::GPrelistenEntry", "vc::ComposePlayerLayers", [] { return bool(GPrelistenEntry); }},
    VC_GROUP("vc::ItemEditors", "vc::RegisterPanelItemEditors", ItemEditorsUnset),
    VC_GROUP("vc::EventOverviewHooks", "the scheduler list frame (SchedulerFrameHost().ShowEventOverview)",
             EventOverviewHooksUnset),
    VC_GROUP("vc::SchedulerFrameHost", "vc::ComposeSchedulerLists (FlashColor: TForm1)", SchedulerFrameHostUnset),
    VC_GROUP("vc::RegisterZoneFrame", "vc::ComposePlayerLayers", ZoneFramesUnset),
    VC_GROUP("vc::TLogViewHooks", "vc::ConnectLogViews", LogViewHooksUnset),
    {"vc::TLogViewHooks::ShowColumns", "vc::ConnectLogViews", [] { return bool(LogViewHooks().ShowColumns); }},
    // the main window's hooks and entry points
    {"TVisValues::OnLevels", "TForm1 (UpdateLevelMeters)", [] { return VisValues().OnLevels.connectionCount() > 0; }},
    {"UAC::OnUserChanged", "TForm1 (UpdateVisibleControlsUAC)", [] { return UAC::OnUserChanged.connectionCount() > 0; }},
    {"TVcWndProc::GlobalHotKeyCallback", "TForm1 (GlobalHotKeyAction)",
     [] { return VcWndProc && VcWndProc->GlobalHotKeyCallback.connectionCount() > 0; }},
};

#undef VC_GROUP

} // namespace

// Hands out a view of the constant table without copying it. The view takes its length from the
// array, so a new row needs no count to be kept in step, and it stays valid as long as the
// program's static data. The rows do not change, but their tests can answer differently from one
// call to the next.
std::span<const HookSlot> PlayerHooks() { return GHooks; }

} // namespace vc
