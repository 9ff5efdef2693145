// The player's composition, run without windows: every hook a lower layer reaches up
// through is set, and each one answers as the layer above means it to.
#include "player/mainwindow/player_composition.h"

#include "audio/audio_main.h"
#include "audio/engine_beep.h"
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "audio/engine_teaser.h"
#include "audio/funcs_bass.h"
#include "audio/teaser_builder.h"
#include "audio/video_engine.h"
#include "controls/supagecontrol.h"
#include "controls/tagslist.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/systemini.h"
#include "playback/container_engine.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playbacksettings.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/playout/playerservices.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/vc_artworkupdate.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_tracklistcommon.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/vc_programsettings.h"
#include "player/mainwindow/vc_zones.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/playout/ui/fr_songrequest.h"
#include "player/reports/ui/fr_stats.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_eventoverview.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PlayerComposition : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Later tests in this process make their own frames and answer their own boxes.
        vc::LeavePlayerLayers();
    }
    // What the tab frames the composition registers read, kept until it is left.
    TPlayerIni Player;
    TSystemIni System;
    vc::TSettingsRefs Settings{nullptr, Player, System};
};

TEST_F(PlayerComposition, EveryHookIsSetWithoutAWindow)
{
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});

    // Engine selection knows every engine, the container one included.
    TPlaybackEngineClass cls = nullptr;
    ASSERT_TRUE(SelectPlaybackEngine(QStringLiteral("container=/a.mp3|/b.mp3"), cls));
    EXPECT_EQ(cls, &TPlaybackEngineContainer::Class);
    EXPECT_TRUE(TPlaybackEngineTeaser::HasUpcomingProvider());
    EXPECT_EQ(TPlaybackEngineLineIn::InputManager(), &audio);
    EXPECT_TRUE(TPlaybackEngineVideoVLC::HasVideoOutputProvider());

    // The tag chips read a tags list file through the loader.
    QTemporaryDir dir;
    const QString tags = dir.filePath(QStringLiteral("tags.ini"));
    ASSERT_TRUE(vctest::writeFile(tags, "[Rock]\r\nColor=255\r\n[Jazz]\r\nColor=65280\r\n"));
    TTagsList chips;
    chips.SetTagsFN(tags);
    EXPECT_EQ(chips.MasterList(), QStringList({QStringLiteral("Rock"), QStringLiteral("Jazz")}));

    // The track-list dialogs reach the common track lists.
    EXPECT_TRUE(bool(vc::TrackListServices().GetPositionInList));
    EXPECT_TRUE(bool(vc::TrackListServices().SetPositionInList));

    // The playout reaches the broadcasting side.
    EXPECT_NE(vc::NowPlayingService(), nullptr);
    EXPECT_NE(vc::NotificationService(), nullptr);
    EXPECT_NE(vc::NextArtworkExport(), nullptr);

    // Message boxes are windows in the player.
    const vc::TMessageBoxPresenter presenter = vc::SetMessageBoxPresenter({});
    using TBoxFunction = int (*)(const QString &, const QString &, int);
    ASSERT_NE(presenter.target<TBoxFunction>(), nullptr);
    EXPECT_EQ(*presenter.target<TBoxFunction>(), &vc::ShowWidgetMessageBox);

    // Composing made no window.
    // One list: begin and end of two calls' lists would walk from one list into another.
    const QWidgetList tops = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(tops.begin(), tops.end(), [](QWidget *w) { return w->isVisible(); }));
}

// Remote clients and commands may name files in the data folder, in the setting's folders
// and in the folders of the track libraries' tracks; nowhere else.
TEST_F(PlayerComposition, FileAccessTakesTheSettingAndTheLibraryFolders)
{
    playouttest::EnsureSettingsModule();
    QTemporaryDir dir;
    const QString top = dir.path();
    for (const char *f : {"lib/rock/a.mp3", "lib/rock/live/b.mp3", "extra/c.mp3", "other/d.mp3", "lib2/e.mp3"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(top + u'/' + QLatin1String(f)).path()));
        ASSERT_TRUE(vctest::writeFile(top + u'/' + QLatin1String(f), "x"));
    }
    TDatabaseParams p;
    p.DBPath = dir.filePath(QStringLiteral("tracks.db"));
    p.UsrDir = top + u'/';
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    ASSERT_NE(dmSQLite, nullptr);
    int32_t lib = 0;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Rock"), lib));
    const QString a = top + QStringLiteral("/lib/rock/a.mp3");
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(lib, dmSQLite->GetTrackId(a, true), a));
    const QStringList kept = PlayerIni()->RemoteAccessFolders;
    PlayerIni()->RemoteAccessFolders = {top + QStringLiteral("/extra")};
    EXPECT_FALSE(IsFileAccessAllowed(a, true)); // not composed yet: the data folder only

    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    const struct
    {
        const char *File;
        bool Allowed;
    } cases[] = {
        {"lib/rock/a.mp3", true},
        {"lib/rock/live/b.mp3", true}, // below a library folder
        {"extra/c.mp3", true},         // the setting's folder
        {"other/d.mp3", false},
        {"lib2/e.mp3", false},
        {"lib/rock/../../other/d.mp3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsFileAccessAllowed(top + u'/' + QLatin1String(c.File), true), c.Allowed) << c.File;

    vc::LeavePlayerLayers();
    EXPECT_FALSE(IsFileAccessAllowed(a, true));
    PlayerIni()->RemoteAccessFolders = kept;
    DoneAdditionalInfoStorage();
}

// The playlist code reads the program's profile and player settings as they stand.
TEST_F(PlayerComposition, PlaylistsReadTheProgramsSettings)
{
    playouttest::EnsureSettingsModule();
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    const IPlaybackSettings *s = GetPlaybackSettings();
    ASSERT_NE(s, nullptr);

    TProfileStd profile;
    profile.TitleFormat = QStringLiteral("%title (%artist)");
    profile.HideStreamURL = false;
    profile.ForceClock24h = true;
    profile.WeatherUnit = 1;
    SetProfile(&profile);
    EXPECT_EQ(s->TitleFormat(), QStringLiteral("%title (%artist)"));
    EXPECT_FALSE(s->HideStreamURL());
    EXPECT_TRUE(s->ForceClock24h());
    EXPECT_EQ(s->WeatherUnit(), 1);
    EXPECT_EQ(s->FileTypes(), profile.GetFileTypes());
    // A changed value is read at once.
    profile.TitleFormat = QStringLiteral("%artist");
    EXPECT_EQ(s->TitleFormat(), QStringLiteral("%artist"));
    SetProfile(nullptr);
    EXPECT_EQ(s->TitleFormat(), IPlaybackSettings().TitleFormat());

    // The player settings are the process's.
    TPlayerIni *process = PlayerIni();
    ASSERT_NE(process, nullptr);
    {
        const int old = process->PreloadTime;
        process->PreloadTime = 1234;
        EXPECT_EQ(s->PreloadTime(), 1234);
        process->PreloadTime = old;
        EXPECT_EQ(s->StrStreamHideURL(), process->StrStreamHideURL);
    }
    EXPECT_FALSE(s->MainFormCreated()) << "no main window here";
}

// A teaser over a folder draws its tracks from the common track lists, reads their tags
// through the track records and plays them at their ReplayGain under the player settings.
TEST_F(PlayerComposition, TeasersTakeTracksTagsAndGainFromThePlayer)
{
    playouttest::TTagStorage storage;
    storage.Start();
    // An earlier test's shut-down leaves the common track lists closed.
    SelectAbortState().store(0);
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    EXPECT_TRUE(vc::HasTeaserServices());

    TPlayerIni *process = PlayerIni();
    ASSERT_NE(process, nullptr);
    // The process's settings and storage go back however the test ends.
    struct TRestore
    {
        TPlayerIni *P;
        playouttest::TTagStorage *Storage;
        int Short, Type, RG, NoRG;
        ~TRestore()
        {
            P->VOExcludeShort = Short;
            P->ReplayGainType = Type;
            P->ReplayGainPreampRG = RG;
            P->ReplayGainPreampNoRG = NoRG;
            Storage->Stop();
        }
    } restore{process, &storage, process->VOExcludeShort, process->ReplayGainType, process->ReplayGainPreampRG,
              process->ReplayGainPreampNoRG};
    process->VOExcludeShort = 5000; // read at the creation: the 10 s tracks qualify
    process->ReplayGainType = 1;
    process->ReplayGainPreampRG = 0;
    process->ReplayGainPreampNoRG = 0;

    // Constant-level tracks; the tagged gain of -12 dB plays them at a quarter of their level.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"a.flac", "b.flac"})
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("aevalsrc=0.8|0.8:s=48000:d=10"), QStringLiteral("-metadata"),
                                      QStringLiteral("title=T ") + QLatin1String(name), QStringLiteral("-metadata"),
                                      QStringLiteral("REPLAYGAIN_TRACK_GAIN=-12.00 dB"),
                                      folder + u'/' + QLatin1String(name)}),
                  0);
    // In order, one track with a 3 s automatic hook; no start, transition or end file.
    const QString list = vc::TeaserSourceName(folder, false);
    const QString entry = QStringLiteral("TEASER=|||F|10|%1|1|S|3000|S|0").arg(folder);
    const HSTREAM mixer = CreateTeaserStream(entry, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, QString());
    ASSERT_NE(mixer, 0u) << GetLastTeaserError();
    // Prepared: the montage ends where the track's hook ends.
    ASSERT_TRUE(vctest::waitUntil([&] {
        int64_t p = 0, e = 0;
        GetTeaserEndState(mixer, p, e);
        return e > 0;
    })) << "error " << GetTeaserErrorCode(mixer);
    EXPECT_EQ(GetTeaserErrorCode(mixer), 0) << "the folder gave a track";
    // The list moved on by the track the teaser took.
    EXPECT_EQ(QFileInfo(CommonTrackList().GetNextTrack(list, true, true)).fileName(), QStringLiteral("b.flac"));

    float peak = 0;
    std::vector<float> buf(4800 * 2);
    for (int i = 0; i < 200; ++i) {
        const DWORD got = BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4));
        if (got == DWORD(-1) || got == 0)
            break;
        for (DWORD k = 0; k < got / 4; ++k)
            peak = std::max(peak, std::abs(buf[k]));
    }
    // The gain tag came through the track records: without it the hook would play at 0.8.
    EXPECT_NEAR(peak, 0.8f * 0.2512f, 0.02f);
    BASS_StreamFree(mixer);
    EXPECT_TRUE(vctest::waitUntil([&] { return !TeaserLoaderAlive(mixer); }));
    CommonTrackList().PurgeTrackList(list);
}

TEST_F(PlayerComposition, APlaybackChoosesTheEngineOfEachEntry)
{
    vc::audiolib::SetManualClock(true);
    const HSTREAM mixer = BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    // Directly, and as the data module's main playback through the layers.
    const std::function<void(TPlayback &)> composers[] = {
        [](TPlayback &pb) { vc::ComposePlayback(pb); },
        [this](TPlayback &pb) { vc::ComposePlayerLayers({Settings, nullptr, &pb}); },
    };
    for (const auto &compose : composers) {
        TPlayback pb(mixer, nullptr, [] { return QDateTime::currentDateTime(); });
        compose(pb);
        TPlaylist pl;
        TPlaylistAddParams p;
        pl.AddTrack(QStringLiteral("beep.440 #1"), p);
        pb.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        pb.Play(-1, true);
        ASSERT_FALSE(pb.StreamManager()->List().empty());
        EXPECT_NE(dynamic_cast<TPlaybackEngineBeep *>(pb.StreamManager()->List().front().get()), nullptr);
        pb.Stop(0);
    }
    BASS_StreamFree(mixer);
    vc::audiolib::SetManualClock(false);
}

} // namespace

// The scheduler tab gets the list frame, which keeps its state in the tab; another program's
// new-event command opens the editor of the first list on its action.
TEST_F(PlayerComposition, SchedulerTabShowsTheListAndTakesTheHandOver)
{
    // The process's event list starts empty, whatever ran before.
    vc::ClearAllEvents(false);
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    ASSERT_TRUE(vc::HasZoneFrame(vc::ttScheduler));
    EXPECT_TRUE(vc::SchedulerFrameHost().ShowPrintDialog);
    EXPECT_FALSE(vc::SchedulerFrameHost().FlashColor) << "no main window, no flash";

    // The frame as the zone makes it, through its tab-state interface.
    TPlaylistTab tab;
    tab.ScheduleFilterDays = QStringLiteral("0111110");
    tab.ScheduleShowFilters = true;
    tab.ScheduleSortColumn = 2;
    tab.ScheduleSortDirection = 7;
    tab.TabType = vc::ttScheduler;
    TPlaylistTab other;
    TMyTabSheet2 page;
    QWidget *w = vc::CreateZoneFrame(&page, tab, false, true);
    ASSERT_TRUE(w);
    auto *state = dynamic_cast<vc::IZoneTabFrame *>(w);
    ASSERT_TRUE(state);
    state->RestoreTabState(tab);
    auto *fr = dynamic_cast<vc::TSchedulerFr *>(w);
    ASSERT_TRUE(fr);
    EXPECT_FALSE(fr->FilterDay(0));
    EXPECT_TRUE(fr->FilterDay(1));
    EXPECT_EQ(fr->SortDirection(), 1);
    state->SaveTabState(other);
    EXPECT_EQ(other.ScheduleFilterDays, QStringLiteral("0111110"));
    EXPECT_EQ(other.ScheduleSortColumn, 2);
    EXPECT_EQ(other.ScheduleSortDirection, 1);

    QString seen;
    vc::SchedulerFrameHost().ExecDialog = mainwindowtest::CancelEventEditor(seen);
    vc::PendingEventCommand() = QStringLiteral("/handed/over.mp3");
    vc::OpenHandedOverEvent();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringLiteral("/handed/over.mp3"));
    EXPECT_EQ(vc::ScheduleList().Count(), 0) << "cancelled";
    vc::PendingEventCommand().clear();

    // The events overview opened from the frame selects in that frame, and in no freed one.
    auto e = std::make_unique<TSchedule>();
    e->FileName = QStringLiteral("stop");
    e->TaskName = QStringLiteral("Quiet");
    const QString id = vc::ScheduleList().Add(std::move(e))->Id;
    vc::UpdateSchedulerFrames(false);
    vc::SchedulerFrameHost().ShowEventOverview(fr);
    ASSERT_TRUE(vc::EventOverviewHooks().SelectEventInFrame);
    EXPECT_TRUE(vc::EventOverviewHooks().SelectEventInFrame(id));
    EXPECT_FALSE(vc::EventOverviewHooks().SelectEventInFrame(QStringLiteral("NOSUCHID")));
    delete w;
    EXPECT_FALSE(vc::EventOverviewHooks().SelectEventInFrame(id));
    vc::EventOverviewHooks().EditEventById(id); // the frame is gone: nothing opens
    vc::ClearAllEvents(false);
}

// A statistics tab gets the statistics frame over the player settings, on the last hour.
TEST_F(PlayerComposition, StatisticsTabShowsTheStatisticsFrame)
{
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    ASSERT_TRUE(vc::HasZoneFrame(vc::ttStats));
    TPlaylistTab tab;
    tab.TabType = vc::ttStats;
    TMyTabSheet2 page;
    auto *fr = dynamic_cast<TStatsFr *>(vc::CreateZoneFrame(&page, tab, false, true));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->StatPeriodIdx(), 0);
    EXPECT_FALSE(fr->btOK->isVisibleTo(fr));
    vc::LeavePlayerLayers();
    EXPECT_FALSE(vc::HasZoneFrame(vc::ttStats));
}

// Every tab type the work zones' "+" menu offers opens a page with its frame once the
// player is composed: "Song Requests" the song-request list among them.
TEST_F(PlayerComposition, EveryTypeOfTheAddMenuOpensItsFrame)
{
    playouttest::EnsureSettingsModule();
    TSystemIni ini;
    TPlayerIni player;
    TAudio audio(&ini, [](const QString &) {}, &player);
    vc::ComposePlayerLayers({Settings, &audio});
    TProfileStd profile;
    SetProfile(&profile);
    Settings.SetProfile(&profile);
    // The menu's order; the playlist (0) belongs to the main zone, which has its frame too.
    const int types[] = {vc::ttAuxPlayer, vc::ttCartWall, vc::ttSearch, vc::ttScheduler, vc::ttFileExplorer, vc::ttNotepad,
                         vc::ttStats,     vc::ttSongRequests, vc::ttPlaybackQueue, vc::ttLog, vc::ttWeb};
    EXPECT_TRUE(vc::HasZoneFrame(vc::ttPlaylist));
    {
        QWidget window;
        auto *strip = new TrkSmartTabs(&window);
        auto *pages = new TSuPageControl2(&window);
        TPlaylistTabs &tabs = *profile.Zone2Tabs;
        for (int t : types) {
            TPlaylistTab *tab = tabs.Add();
            tab->TabType = t;
            tab->Caption = QStringLiteral("Tab %1").arg(t);
        }
        vc::RebuildZoneTabs(tabs, *strip, *pages, true);
        ASSERT_EQ(pages->PageCount(), int(std::size(types)));
        for (int i = 0; i < pages->PageCount(); ++i) {
            SCOPED_TRACE(types[i]);
            EXPECT_TRUE(vc::HasZoneFrame(types[i]));
            QWidget *frame = vc::ZonePageFrame(*pages, i);
            ASSERT_NE(frame, nullptr) << "an empty page";
            if (types[i] == vc::ttSongRequests)
                EXPECT_NE(dynamic_cast<TSongRequestFr *>(frame), nullptr) << frame->metaObject()->className();
        }
    }
    SetProfile(nullptr);
}
