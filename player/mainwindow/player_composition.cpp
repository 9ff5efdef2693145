#include "player/mainwindow/player_composition.h"
#include "core/helppresenter.h"
#include "core/unattended.h"

#include "audio/audio_main.h"
#include "playback/reporting.h"
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "audio/funcs_bass.h"
#include "audio/engine_teaser.h"
#include "audio/teaser_builder.h"
#include "audio/video_engine.h"
#include "controls/supagecontrol.h"
#include "controls/suvirtualtree.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_messages.h"
#include "platform/lv2host/ui/lv2_editor.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_vctags.h"
#include "playback/container_engine.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist_infoloader.h"
#include "playback/playlistitem.h"
#include "playback/teaser_upcoming.h"
#include "playback/trackselector.h"
#include "player/broadcast/broadcast_services.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/broadcast/vc_weather.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "player/mainwindow/frm_broadstats.h"
#include "player/mainwindow/vc_browsepanels.h"
#include "player/mainwindow/vc_cartwall.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_overlays.h"
#include "player/mainwindow/vc_searchpanels.h"
#include "player/mainwindow/vc_settingswindow.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_profileload.h"
#include "player/mainwindow/vc_trackinsert.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_dspeq.h"
#include "player/panels/frm_micdsp.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/frm_taglist.h"
#include "player/panels/frm_print.h"
#include "player/panels/video_window.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/ui/frm_uacrecovery.h"
#include "player/playout/vc_autointro.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_songrequest.h"
#include "player/playout/vc_tracklist.h"
#include "player/reports/ui/fr_stats.h"
#include "player/playout/ui/fr_songrequest.h"
#include "player/reports/ui/fr_log.h"
#include "player/reports/ui/frm_autoamp.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/reports/ui/frm_sendbugreports.h"
#include "player/reports/vc_streamarchive.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_eventoverview.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <mutex>
#include <optional>

namespace vc {

namespace {

// AField of the settings object AGet answers, ADefault while there is none.
template <class TObject, class TOwner, class TValue>
TValue SettingOr(TObject *(*AGet)(), TValue TOwner::*AField, TValue ADefault)
{
    const TObject *o = AGet();
    return o ? o->*AField : ADefault;
}

// What the playlist code reads of the settings: the program's profile, player and system
// settings as they stand at each read (a profile load keeps the profile object and copies
// the new values into it); the defaults while one is missing.
class TPlayerPlaybackSettings : public IPlaybackSettings
{
public:
    using D = IPlaybackSettings;
    QString TitleFormat() const override { return SettingOr(&Profile, &TProfileStd::TitleFormat, D::TitleFormat()); }
    int WeatherUnit() const override { return SettingOr(&Profile, &TProfileStd::WeatherUnit, D::WeatherUnit()); }
    bool ForceClock24h() const override
    {
        return SettingOr(&Profile, &TProfileStd::ForceClock24h, D::ForceClock24h());
    }
    bool HideStreamURL() const override
    {
        return SettingOr(&Profile, &TProfileStd::HideStreamURL, D::HideStreamURL());
    }
    int32_t PlaylistBg() const override
    {
        return int32_t(SettingOr(&Profile, &TProfileStd::PlaylistBg, TColor(D::PlaylistBg())));
    }
    const TFileTypesArray *FileTypes() const override
    {
        const TProfileStd *p = Profile();
        return p ? p->GetFileTypes() : nullptr;
    }
    QString StrTimeAnnouncement() const override
    {
        return SettingOr(&PlayerIni, &TPlayerIni::StrTimeAnnouncement, D::StrTimeAnnouncement());
    }
    QString StrTeaser() const override { return SettingOr(&PlayerIni, &TPlayerIni::StrTeaser, D::StrTeaser()); }
    QString StrStreamHideURL() const override
    {
        return SettingOr(&PlayerIni, &TPlayerIni::StrStreamHideURL, D::StrStreamHideURL());
    }
    bool Preload() const override { return SettingOr(&PlayerIni, &TPlayerIni::Preload, D::Preload()); }
    int PreloadTime() const override { return SettingOr(&PlayerIni, &TPlayerIni::PreloadTime, D::PreloadTime()); }
    bool OutputDevice(int ASlot, int &AMethod, int &ADeviceIdx) const override
    {
        const TSystemIni *s = SystemIni();
        if (!s || ASlot < 0 || ASlot >= s->GetOutputDevice()->Count())
            return false;
        const TOutputDevice *d = s->GetOutputDevice()->GetItem(ASlot);
        AMethod = d->Method;
        ADeviceIdx = d->DeviceIdx();
        return true;
    }
    bool MainFormCreated() const override { return GetPlayerForm() != nullptr; }
    int TotalListeners() const override { return GetTotalListeners(); }
};

// The teaser's timing and levels: the player settings and the profile's silence cutting
// as they stand at each creation; the defaults while one is missing.
TTeaserSettings CurrentTeaserSettings()
{
    TTeaserSettings s;
    if (const TPlayerIni *p = PlayerIni()) {
        s.VOFadeIn = p->VOFadeIn;
        s.VOFadeOut = p->VOFadeOut;
        s.VOMix = p->VOMix;
        s.VOExcludeShort = p->VOExcludeShort;
        s.VOExcludeLong = p->VOExcludeLong;
        s.MaxHookDuration = p->MaxHookDuration;
        s.TeaserMaxFindTrackAttempts = p->TeaserMaxFindTrackAttempts;
        s.Threshold = p->Threshold;
        s.ThresholdEnd = p->ThresholdEnd;
        s.PrescanMP3 = p->PrescanMP3;
        s.ReplayGainType = p->ReplayGainType;
        s.ReplayGainPreampRG = p->ReplayGainPreampRG;
        s.ReplayGainPreampNoRG = p->ReplayGainPreampNoRG;
        if (p->TeaserLog)
            s.LogFile = GetDataFolder() + QStringLiteral("Log/teaser.log");
    }
    if (const TProfileStd *pr = Profile())
        s.CutSilence = pr->CutSilence;
    return s;
}

// The folders remote clients and commands may name files in besides the data folder: the
// setting's and those of the track libraries. The libraries' folders are read again after a
// minute, so checks on busy connections do not each scan the track database.
std::function<QStringList()> FileAccessFolders()
{
    struct TCache
    {
        std::mutex Lock;
        QStringList Libraries;
        std::optional<qint64> ReadAt;
    };
    auto cache = std::make_shared<TCache>();
    return [cache] {
        QStringList folders;
        if (const TPlayerIni *p = PlayerIni())
            folders = p->RemoteAccessFolders;
        std::lock_guard<std::mutex> l(cache->Lock);
        const qint64 now = GetTickCountMS();
        if (dmSQLite && (!cache->ReadAt || now - *cache->ReadAt >= 60000)) {
            cache->Libraries = dmSQLite->LibraryFolders();
            cache->ReadAt = now;
        }
        return folders + cache->Libraries;
    };
}

} // namespace

void ConnectTeaserServices()
{
    TTeaserServices s;
    s.Settings = CurrentTeaserSettings;
    // The loader thread draws its pieces from the player's common track lists; a list that
    // fails counts as dry there.
    s.GetNextTrack = [](const QString &AListName) {
        try {
            return CommonTrackList().GetNextTrack(AListName, true, true);
        } catch (const std::exception &E) {
            WriteTeaserLog(QStringLiteral("Track list error: %1 (%2)").arg(QString::fromUtf8(E.what()), AListName));
            return QString();
        }
    };
    s.PurgeTrackList = [](const QString &AListName) { CommonTrackList().PurgeTrackList(AListName); };
    // Runs on the loader thread: a record that cannot be read leaves the piece without
    // tags and information instead of ending the process.
    s.GetTrackInfo = [](const QString &AFileName, int AReadFlags, TPlaylistEntry &AEntry) {
        try {
            GetTrackInfo(AFileName, AEntry, AReadFlags, nullptr);
        } catch (const std::exception &E) {
            AEntry = TPlaylistEntry::Empty();
            AEntry.Filename = AFileName;
            WriteTeaserLog(QStringLiteral("Track info error: %1 (%2)").arg(QString::fromUtf8(E.what()), AFileName));
        }
    };
    // A track without ReplayGain gets the gain for tracks without it.
    s.GetReplayGainValue = [](const TPlaylistEntry &AEntry, int ARGType, int AGainRG, int AGainNoRG) {
        double v = 0;
        GetReplayGainValue(AEntry, ARGType, AGainRG, AGainNoRG, v);
        return v;
    };
    s.MediaDuration = [](const QString &AFileName) { return GetMediaDuration(AFileName, -1); };
    s.Random = [](int64_t AMax) { return RandomInt(AMax); };
    SetTeaserServices(s);
}

void ComposePlayerLayers(const TPlayerLayers &ALayers)
{
    // The playlists read the program's settings from here on, to the process's very end
    // (never freed: a worker may still format a title while the statics go).
    static auto *const GPlaybackSettings = new TPlayerPlaybackSettings;
    SetPlaybackSettings(GPlaybackSettings);
    // Message boxes, folder pickers and the screen the windows are on.
    InstallWidgetPresenters();
    // ALSA's and JACK's warnings go to the debug log, never to standard error.
    audiolib::SetMessageSink([](const std::string &ALine) {
        TPlayback::WriteDebugLine(QStringLiteral("Sound system"), QString::fromLocal8Bit(ALine.c_str()));
    });
    // A chain plug-in's parameter window embeds the generic editor of its controls.
    lv2::SetEditorHook(lv2::EmbedGenericEditorHook);
    // Unreadable local users are explained with the ways out, once the window can show.
    UAC::SetUnreadableUsersPresenter([] { TUACRecoveryFrm::ShowLater(); });
    RegisterContainerEngine();
    RegisterTeaserUpcomingProvider();
    ConnectTeaserServices();
    // The tag dialogs take the program's form settings.
    TVcTags::SetInitFormCallback([](QWidget *AForm) { ApplyFormSettings(AForm); });
    TTagsList::SetTagListLoader([](const QString &AFileName) {
        QList<TTagDef> defs;
        for (const TVcTrackTag &t : TVcTags::LoadVcTrackTags(AFileName))
            defs.append({t.Name, t.Color});
        return defs;
    });
    TPlaybackEngineLineIn::SetInputManager(ALayers.Audio);
    SetFileAccessFoldersFunction(FileAccessFolders());
    // The outputs' open results, for the "Device init error" reports at start and after
    // the options re-opened outputs.
    SetOutputInitResultsFunction([] {
        QList<TOutputInitResult> results;
        if (::Audio) {
            const TSplitterArray outs = ::Audio->Outputs();
            for (size_t i = 0; i < outs.size(); ++i)
                results.append({GetOutputDeviceName(int(i)), int32_t(outs[i].InitResult)});
        }
        return results;
    });
    // Added and loaded items get their tags, length and start times in the background;
    // measured lengths are kept in the track database's length cache.
    SetTrackInfoLoaderFactory(MakePlaylistInfoLoader);
    SetDurationCacheCallbacks(DurationCacheLookupCallback, DurationCacheStoreCallback);
    // The video window is made when the first video asks for it.
    TVideoWindowFrm::RegisterAsVideoOutput();
    // The scheduler's windows reach the item editors and pickers through this table.
    RegisterPanelItemEditors();
    // Playback-queue tabs show the main playback's queue.
    RegisterPlaybackQueueFrame();
    // Statistics tabs show the listener statistics.
    RegisterZoneFrame(ttStats, [](TMyTabSheet2 *APage, TPlaylistTab &, bool ARestoring) -> QWidget * {
        auto *fr = new TStatsFr(APage);
        fr->setContentsMargins(8, 8, 8, 8);
        fr->Init(GetLangFileName(), PlayerIni(), [](QWidget *AForm) { ApplyFormSettings(AForm); });
        if (!ARestoring)
            fr->SetStatPeriodIdx(0);
        return fr;
    });
    // Song-request tabs list the requests; "To playlist" adds to the main playback's.
    RegisterZoneFrame(ttSongRequests, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TSongRequestFr(APage);
        fr->Playback = ::MainPlayback;
        fr->Init();
        fr->UpdateList();
        return fr;
    });
    // The track-list dialogs reach the common track lists; the scheduler fills its own hook.
    TTrackListServices services = TrackListServices();
    services.GetPositionInList = [](const QString &S) { return CommonTrackList().GetPositionInList(S); };
    services.SetPositionInList = [](const QString &S, int32_t APos) {
        return CommonTrackList().SetPositionInList(S, APos);
    };
    SetTrackListServices(services);
    if (ALayers.MainPlayback) {
        ComposePlayback(*ALayers.MainPlayback);
        // The main playback's next item draws its automatic intro when it is set up ahead.
        ConnectAutoIntroAhead(*ALayers.MainPlayback);
    }
    // The pre-listen window's engines come from the main playback; the equalizer window
    // takes the profile's form settings.
    SetPrelistenPlayback(ALayers.MainPlayback);
    EqFormPrepareHook = [](QWidget *AForm) { ApplyFormSettings(AForm); };
    CompressorFormPrepareHook = [](QWidget *AForm) { ApplyFormSettings(AForm); };
    // The item dialogs' "Test" plays the entry being edited through the pre-listen window.
    GPrelistenEntry = [](const QString &AEntry) {
        try {
            ShowPrelisten(AEntry, nullptr);
        } catch (const Exception &E) {
            ShowErrorMessage(E.Message());
        }
    };
    // The tags list colours the playlists' tag chips.
    LoadTagsList();
    // The chips' select and delete dialogs.
    RegisterTagDialogs();
    RegisterPlaylistTabFrames();
    RegisterBrowseTabFrames(ALayers.Settings);
    RegisterAuxPlayerTabFrames(ALayers.Settings);
    RegisterCartWallTabFrames(ALayers.Settings);
    RegisterSearchTabFrames(ALayers.Settings);
    JoinBroadcastToPlayout();
    ComposeSchedulerLists();
    ConnectLogViews();
}

void LeavePlayerLayers()
{
    TPlaybackEngineTeaser::SetUpcomingProvider({});
    SetTeaserServices({});
    TPlaybackEngineLineIn::SetInputManager(nullptr);
    SetFileAccessFoldersFunction({});
    TPlaybackEngineVideoVLC::SetVideoOutputProvider({});
    TTagsList::SetTagListLoader({});
    TVcTags::SetInitFormCallback(nullptr);
    SetOutputInitResultsFunction({});
    TTagsList::SetTagDialogs({}, {});
    SetTrackInfoLoaderFactory({});
    SetDurationCacheCallbacks({}, {});
    SetTrackListServices({});
    LeaveBroadcast();
    LeaveSchedulerLists();
    RegisterZoneFrame(ttPlaylist, {});
    RegisterZoneFrame(ttPlaybackQueue, {});
    RegisterZoneFrame(ttStats, {});
    RegisterZoneFrame(ttSongRequests, {});
    RegisterZoneFrame(ttLog, {});
    LogViewHooks() = TLogViewHooks();
    LeaveBrowseTabFrames();
    RegisterZoneFrame(ttAuxPlayer, {});
    LeaveCartWallTabFrames();
    LeaveSearchTabFrames();
    SetMessageBoxPresenter(nullptr);
    SetHelpPagePresenter(nullptr);
    SetNoticePresenter({});
    SetOpenBoxCloser({});
    SetBoxLogWriter({});
    SetMainScreenProvider(nullptr);
    SetPlaybackSettings(nullptr);
    audiolib::SetMessageSink({});
}

void ComposeMainWindow(TForm1 &AForm)
{
    ComposeBrowsePanels(AForm);
    ComposeSearchAndInfoPanels(AForm);
    ComposeOverlayPlayers(AForm);
    ConnectSettingsWindow(AForm);
    ComposeCartWall(AForm);
    ComposeDSPWindows(AForm);
}

void ComposeDSPWindows(TForm1 &AForm)
{
    // "Send bug reports" of the Help menu.
    if (QMenu *help = AForm.N66_1 ? AForm.N66_1 : AForm.findChild<QMenu *>(QStringLiteral("mHelp"))) {
        QAction *send = help->addAction(QStringLiteral("Send bug reports"));
        send->setObjectName(QStringLiteral("Sendbugreports1"));
        QObject::connect(send, &QAction::triggered, &AForm, [&AForm] { ShowSendBugReportsDialog(&AForm); });
    }
}

// ---- log views ------------------------------------------------------------------------------

namespace {

// A log tab keeps its filters in its tab.
class TLogTabFrame : public TLogFr, public IZoneTabFrame
{
public:
    using TLogFr::TLogFr;
    void SaveTabState(TPlaylistTab &ATab) override
    {
        ATab.LogFilter = int(Filter());
        ATab.LogFileType = FileType();
    }
    void RestoreTabState(TPlaylistTab &ATab) override
    {
        SetFilter(ReportFilterOf(ATab.LogFilter));
        SetFileType(ATab.LogFileType);
    }
};

// The first playlist that holds the item, shown in its tab with the item's row selected.
void ShowPlaylistItem(int32_t AItemId)
{
    TPlaylist *found = nullptr;
    TPlaylistFr::ProcessAllFrames([&](TPlaylistFr *AFrame) {
        if (!found && AFrame->Playlist() && AFrame->Playlist()->GetItemById(AItemId))
            found = AFrame->Playlist();
    });
    if (!found || !::PlaybackControl)
        return;
    int idx = -1;
    IPlaylistFrame *fr = ::PlaybackControl->GetPlaylistFrByPlaylist(found, idx);
    if (!fr)
        return;
    const int row = fr->FindNodeByPlaylistItem(found->GetItemById(AItemId));
    if (row < 0)
        return;
    ::PlaybackControl->SetPlaylistIdx(idx);
    fr->ClearSelection();
    fr->SelectRow(row);
    fr->ScrollIntoView(row, true, false);
}

} // namespace

void ConnectLogViews()
{
    RegisterZoneFrame(ttLog, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TLogTabFrame(APage);
        fr->setContentsMargins(4, 4, 4, 4);
        fr->Init(false);
        return fr;
    });
    TLogViewHooks &h = LogViewHooks();
    h.Prelisten = [](const QString &AFileName) {
        try {
            ShowPrelisten(AFileName, nullptr);
        } catch (const Exception &E) {
            ShowErrorMessage(E.Message());
        }
    };
    h.LaunchCuebench = [](const QString &AFileName) { LaunchCuebench(AFileName, FindOwnWindow(QStringLiteral("TForm1"))); };
    h.ShowPlaylistItem = ShowPlaylistItem;
    h.ShowColumns = [](QTreeView *ATree) { ShowReportColumnsForm(ATree); };
}

TLogFr *MakeMainLogView(QWidget &APage)
{
    auto *lay = new QVBoxLayout(&APage);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *fr = new TLogFr(&APage);
    lay->addWidget(fr);
    fr->Init(false);
    return fr;
}

// ---- scheduler lists --------------------------------------------------------------------------

namespace {
// The scheduler tab's frame keeps its filter, grouping and sort in its tab.
class TSchedulerTabFrame : public TSchedulerFr, public IZoneTabFrame
{
public:
    using TSchedulerFr::TSchedulerFr;
    void SaveTabState(TPlaylistTab &ATab) override { SaveSchedulerFrameState(*this, ATab); }
    void RestoreTabState(TPlaylistTab &ATab) override { RestoreSchedulerFrameState(*this, ATab); }
};
} // namespace

void ComposeSchedulerLists()
{
    RegisterZoneFrame(ttScheduler, [](TMyTabSheet2 *, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TSchedulerTabFrame;
        fr->Init();
        UpdateSchedulerFrames(false);
        return fr;
    });
    SchedulerFrameHost().ShowPrintDialog = [](const QString &AUrl, const QString &ATemplate) {
        ShowPrintDialog(AUrl, ATemplate);
    };
    SchedulerFrameHost().AutoSaveProfile = [] {
        if (IPlayerForm *form = GetPlayerForm())
            form->DoSaveProfile(ProfileFileName(), TScheduleSaveOption::soDoNotChangeCurrentFile, true);
    };
    // The events overview selects and edits in the frame it was opened from.
    SchedulerFrameHost().ShowEventOverview = [](TSchedulerFr *AFrame) {
        QPointer<TSchedulerFr> frame(AFrame);
        EventOverviewHooks().SelectEventInFrame = [frame](const QString &AId) {
            return frame && frame->DoSelectEvent(AId);
        };
        EventOverviewHooks().EditEventById = [frame](const QString &AId) {
            if (frame)
                frame->EditEventById(AId);
        };
        ShowEventOverview(AFrame ? AFrame->window() : nullptr);
    };
    // "Create event..." of the track-list dialog opens a new event on its series command,
    // as another program's new-event command does.
    TTrackListServices services = TrackListServices();
    services.CreateSchedulerEvent = [](const QString &ACommand) {
        PendingEventCommand() = ACommand;
        OpenHandedOverEvent();
    };
    SetTrackListServices(services);
}

void OpenHandedOverEvent()
{
    PendingEventAction() = PendingEventCommand();
    // The main window's scheduler panel takes it; without the window, the first list.
    const auto frames = GetSchedulerFrames();
    const auto main = std::find_if(frames.begin(), frames.end(), [](const TSchedulerFr *AFrame) {
        return AFrame->objectName() == QLatin1String(MainSchedulerFrameName);
    });
    if (main != frames.end())
        (*main)->PostAdd();
    else if (!frames.isEmpty())
        frames.first()->PostAdd();
}

void LeaveSchedulerLists()
{
    RegisterZoneFrame(ttScheduler, {});
    SchedulerFrameHost() = TSchedulerFrameHost();
    EventOverviewHooks() = TEventOverviewHooks();
    TTrackListServices services = TrackListServices();
    services.CreateSchedulerEvent = {};
    SetTrackListServices(services);
}

namespace {

// A playlist tab's frame shares its column layout with the other playlist tabs.
class TPlaylistTabFr : public TPlaylistFr, public IPlaylistColumnsFrame, public IPlaylistReleaseFrame
{
public:
    using TPlaylistFr::TPlaylistFr;
    std::unique_ptr<TPlaylist> ReleasePlaylist() override { return TPlaylistFr::ReleasePlaylist(); }
    void SaveColumns(TMyColumns &AColumns) const override
    {
        if (FLV)
            SaveTreeColumns(FLV, &AColumns);
        else
            AColumns.Clear();
    }
    void RestoreColumns(const TMyColumns &AColumns) override
    {
        if (FLV)
            RestoreTreeColumns(FLV, &AColumns);
    }
};

} // namespace

void RegisterPlaylistTabFrames()
{
    RegisterZoneFrame(ttPlaylist, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TPlaylistTabFr(APage);
        fr->OnDestroying.connect([](TPlaylistFr *AFrame) { ReleaseTabPlaylist(*AFrame->Playlist()); });
        fr->Init(MainPlayback);
        return fr;
    });
}

// ---- broadcasting and playout ---------------------------------------------------------------

void JoinBroadcastToPlayout()
{
    SetNowPlayingService(&BroadcastNowPlaying());
    SetNextArtworkExport(&BroadcastNextArtwork());
    SetNotificationService(&BroadcastNotifications());
    // The "weather " command's updates (its rate limit is the command services' own).
    if (TSchedulerCommandServices *s = SchedulerCommandServices())
        s->Weather = [](const QString &ACmd, std::function<void()> AOnFail) {
            if (!StartWeatherUpdate(ACmd, AOnFail))
                AOnFail();
        };
    // The export asks these on the main thread; the playout's globals are read there too.
    SetNextTrackCastTitleFunction([] { return ::PlaybackControl ? ::PlaybackControl->NextTrackCastTitle() : QString(); });
    SetPlayingEntryFunction([]() -> std::optional<TPlaylistEntry> {
        const TPlaylistItem *cur = ::MainPlayback ? ::MainPlayback->CurrentTrack() : nullptr;
        if (!cur)
            return std::nullopt;
        return cur->T;
    });
    SetLastSongRequestFunction([] {
        const TSongRequest::TLastPlayed &r = SongRequests().LastPlayed();
        return TPlayedSongRequest{r.FN, r.Msg, r.TS};
    });
}

void LeaveBroadcast()
{
    SetNowPlayingService(nullptr);
    SetNextArtworkExport(nullptr);
    SetNotificationService(nullptr);
    if (TSchedulerCommandServices *s = SchedulerCommandServices())
        s->Weather = {};
    SetNextTrackCastTitleFunction({});
    SetPlayingEntryFunction({});
    SetLastSongRequestFunction({});
}

void ComposePlayback(TPlayback &APlayback)
{
    APlayback.SetOnGetStreamType([](const QString &AFN, TPlaybackEngineClass &AClass) {
        SelectPlaybackEngine(AFN, AClass);
    });
}

} // namespace vc
