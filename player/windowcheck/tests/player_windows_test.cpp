// The player's windows as a user meets them, at their default sizes on a 1920x1080 screen:
// the main window over a fresh profile with a dozen tracks (one played, one playing, one
// selected), every tab type of the zone menus, a jingle and an overlay player in the log
// strip, the preset picker over a real preset, and the dialogs the menus open. Each is
// checked as drawn (testsupport/windowcheck.h) and saved as a picture in the build folder.
#include "player/mainwindow/tests/mainwindow_testutil.h"

#include "controls/suaccessible.h"
#include "controls/sulistview.h"
#include "controls/supagecontrol.h"
#include "controls/suvirtualtree.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "playback/tests/playout_fixture.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstore.h"
#include "core/settingscollections.h"
#include "core/systemini.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_zones.h"
#include "player/mainwindow/frm_broadstats.h"
#include "player/mainwindow/frm_checkupdate.h"
#include "player/mainwindow/frm_notes.h"
#include "player/mainwindow/frm_debug.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/broadcast/ui/frm_converter.h"
#include "player/broadcast/ui/frm_encoderedit.h"
#include "player/broadcast/ui/frm_encoderwizard.h"
#include "player/onair/frm_streamarchive.h"
#include "player/panels/fr_auxplayer.h"
#include "player/panels/frm_coverview.h"
#include "player/panels/frm_dspeq.h"
#include "player/panels/frm_micdsp.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/frm_print.h"
#include "player/panels/tests/webengine_testpath.h"
#include "player/panels/frm_taglist.h"
#include "player/panels/video_window.h"
#include "player/playout/ui/frm_artists.h"
#include "player/reports/ui/frm_autoamp.h"
#include "player/reports/ui/frm_backupprogress.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/reports/ui/frm_sendbugreports.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_schedulercolumns.h"
#include "player/settings/frm_autointro.h"
#include "player/settings/frm_crossfades.h"
#include "player/settings/frm_customencoder_rtmp.h"
#include "player/settings/frm_ftselect.h"
#include "player/settings/frm_httprequest.h"
#include "player/settings/frm_httpwizard.h"
#include "player/settings/frm_remoteusers.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "player/panels/fr_dspmanager.h"
#include "core/carts.h"
#include "core/dspitems.h"
#include "core/playedtracks.h"
#include "player/onair/frm_mixdown.h"
#include "player/onair/frm_playbackqueuewnd.h"
#include "player/onair/frm_repeatsr.h"
#include "player/onair/frm_songrequestwnd.h"
#include "player/onair/frm_timestretch.h"
#include "player/onair/frm_uacmanage.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_container.h"
#include "player/panels/frm_defaultartwork.h"
#include "player/panels/frm_dsplist.h"
#include "player/panels/frm_editcart.h"
#include "player/panels/frm_jinlist.h"
#include "player/panels/frm_progress.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/overlay_manager.h"
#include "player/panels/teaser_dialogs.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "player/playout/ui/frm_repeat.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "player/playout/ui/frm_tracklistpreset.h"
#include "player/playout/ui/frm_uacrecovery.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_eventactions.h"
#include "player/scheduler/ui/frm_eventfilter.h"
#include "player/scheduler/ui/frm_eventoverview.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "player/scheduler/ui/frm_runningtasks.h"
#include "player/scheduler/ui/frm_schedulewiz.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "player/scheduler/ui/frm_tthours.h"
#include "player/settings/frm_advancedsettings.h"
#include "player/settings/frm_autoexec.h"
#include "player/settings/frm_customencoder.h"
#include "player/settings/frm_devices.h"
#include "player/settings/frm_emailsettings.h"
#include "player/settings/frm_ft_bed.h"
#include "player/settings/frm_ftpsettings.h"
#include "player/settings/frm_hotkey.h"
#include "player/settings/frm_micbed.h"
#include "player/settings/frm_mysql.h"
#include "player/settings/frm_np_colors.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_sidechain.h"
#include "player/settings/frm_sqlite.h"
#include "player/settings/frm_startupoptions.h"
#include "player/settings/frm_vac.h"
#include "testsupport/testutil.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QAbstractButton>
#include <QSplitter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace mainwindowtest;
using namespace vc;

namespace {

void Pump()
{
    vc::audiolib::DeliverSyncs();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The findings of one window, saved as a picture either way.
QStringList Check(QWidget *AWindow, const QString &AName, const vctest::TWindowCheckOptions &AOptions = {})
{
    Pump();
    const QStringList faults = vctest::checkWindow(AWindow, AName, AOptions);
    EXPECT_FALSE(vctest::saveWindowShot(AWindow, AName).isEmpty()) << AName.toStdString();
    return faults;
}

class PlayerWindows : public UserWindowTest
{
protected:
    void SetUp() override
    {
        // A track database with a library of the dozen tracks below, as a station has.
        TDatabaseParams db;
        db.UsrDir = Tmp.path() + QLatin1Char('/');
        db.DBPath = Tmp.filePath(QStringLiteral("tracks.db"));
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, db);
        ASSERT_TRUE(dmSQLite);
        ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Music"), Lib));
        UserWindowTest::SetUp();
        vc::SetPlaybackShutdown(false);
        vc::ComposePlayerLayers({Station->Settings(), Audio, MainPlayback});
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            return IDOK;
        });
        vc::ComposeMainWindow(*Form);
        Form->show();
        Pump();
        ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work.prf")));
        Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
        Pump();
        Fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
        ASSERT_TRUE(Fr);
        // A dozen tracks: the second one played, the third on air, the fifth selected.
        TPlaylistAddParams p;
        for (int i = 0; i < 12; ++i) {
            const QString fn = Tmp.filePath(QStringLiteral("Artist %1 - Song number %1.wav").arg(i + 1));
            ASSERT_TRUE(vctest::WriteWav(fn, vctest::Rate / 4, 440 + 20 * i));
            Fr->Playlist()->AddTrack(fn, p);
            ASSERT_TRUE(dmSQLite->LibraryAddTrack(Lib, dmSQLite->GetTrackId(fn, true), fn));
        }
        Fr->Playlist()->GetPlaylistItem(1)->Played = true;
        Fr->Playlist()->SetCurrentTrack(Fr->Playlist()->GetPlaylistItem(2));
        Pump();
    }
    void TearDown() override
    {
        vc::LeavePlayerLayers();
        UserWindowTest::TearDown();
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    // Opens AWindow at its default size, checks it and closes it.
    void CheckDialog(QWidget *AWindow, const QString &AName, const vctest::TWindowCheckOptions &AOptions = {})
    {
        ASSERT_TRUE(AWindow) << AName.toStdString();
        if (!AWindow->isWindow())
            AWindow->setWindowFlag(Qt::Window);
        AWindow->show();
        const QStringList faults = Check(AWindow, AName, AOptions);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        // Every other page of its tabs, as the user turns to it.
        for (QTabWidget *t : AWindow->findChildren<QTabWidget *>()) {
            if (!t->isVisible())
                continue;
            const int shown = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                if (i == shown || !t->isTabEnabled(i) || !t->isTabVisible(i))
                    continue;
                t->setCurrentIndex(i);
                const QStringList page = Check(AWindow, AName + QStringLiteral(" - ") + t->tabText(i).remove(u'&'), AOptions);
                EXPECT_TRUE(page.isEmpty()) << page.join(u'\n').toStdString();
            }
            t->setCurrentIndex(shown);
        }
        AWindow->close();
        delete AWindow;
        Pump();
    }

    // Adds a tab of ATabType to work zone AZone as its menu does. The new tab's name is
    // asked for: the proposed one is taken, as with Enter.
    void AddTab(int AZone, int ATabType)
    {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->accept();
        });
        answer.start(20);
        ZoneHandler().UpdateTabVars(AZone);
        ZoneHandler().CmdAddTab(ATabType);
        Pump();
    }

    QTemporaryDir Tmp;
    int32_t Lib = -1;
    vc::TPlaylistFr *Fr = nullptr;
};

TEST_F(PlayerWindows, TheMainWindowAtItsDefaultSize)
{
    const QStringList faults = Check(Form, QStringLiteral("MainWindow"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The playlist's rows as the user sees them: normal, played, playing and selected.
    QStringList rows;
    Fr->FLV->selectionModel()->select(Fr->FLV->model()->index(4, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vctest::checkRowContrast(Fr->FLV, QStringLiteral("MainWindow playlist"), rows);
    EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
    // The tool bar's playlist buttons are in the Playlist menu too, for the keyboard.
    QMenu *playlist = Form->findChild<QMenu *>(QStringLiteral("Playlist1"));
    ASSERT_TRUE(playlist);
    QStringList items;
    for (QAction *a : playlist->actions())
        items << a->objectName();
    EXPECT_TRUE(items.contains(QStringLiteral("N47")) && items.contains(QStringLiteral("N58"))) << items.join(u' ').toStdString();
}

// The on-air row keeps its text once the options dialog's OK has stored the style again
// (the playing font's colour "none" is the main font's).
TEST_F(PlayerWindows, ThePlayingRowKeepsItsTextAfterTheOptionsDialog)
{
    Profile()->PlayingFont->Color = clNone;
    Fr->RefreshRows(true);
    QStringList rows;
    vctest::checkRowContrast(Fr->FLV, QStringLiteral("MainWindow playlist"), rows);
    EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
}

// After a login the menu bar's corner shows the whole "User [name]", with no menu pushed
// behind the overflow button.
TEST_F(PlayerWindows, TheMenuBarCornerGrowsWithTheUserAfterALogin)
{
    LoginWith(TUACPerms(0xFFFFFFFF));
    QAction *user = Form->findChild<QAction *>(QStringLiteral("User2"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->text().contains(QStringLiteral("[op]"))) << user->text().toStdString();
    const QStringList faults = Check(Form, QStringLiteral("MainWindow after a login"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The playing time left that the window shows is the one remote clients read.
TEST_F(PlayerWindows, ThePlayingTimeLeftIsKeptForTheRemoteClients)
{
    PlayWithoutMixing();
    ASSERT_EQ(MainPlayback->CurrentPlaylist(), Fr->Playlist());
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            for (int i = 0; i < Fr->Playlist()->Count(); ++i)
                if (Fr->Playlist()->GetPlaylistItem(i)->T.Duration <= 0)
                    return false;
            return true;
        },
        30000));
    Form->UpdateTimeLabels();
    QLabel *shown = Form->findChild<QLabel *>(QStringLiteral("Label29"));
    ASSERT_TRUE(shown);
    const int64_t left = Fr->Playlist()->RemainingPlaybackTime();
    EXPECT_NEAR(double(left), 2500.0, 60.0); // ten items of a quarter second from the one on air on
    EXPECT_TRUE(shown->text().endsWith(FormatDurationMS(left, InterfaceString(51))))
        << shown->text().toStdString() << " / " << left;
}

// Every tab type the zone menus offer opens a page that holds something, and the window
// stays in order with it: each type in a window of its own, added to the left panel's
// zone as the user adds it.
class PlayerTabTypes : public PlayerWindows, public ::testing::WithParamInterface<int>
{
};

TEST_P(PlayerTabTypes, OpensAPageWithContent)
{
    const int type = GetParam();
    QString caption;
    for (const vc::TAddMenuItem &it : vc::WorkZoneAddMenu())
        if (it.TabType == type)
            caption = it.Caption;
    ASSERT_FALSE(caption.isEmpty()) << "the zone menus offer no tab type " << type;
    TSuPageControl2 *pages = Form->Layout()->pcZoneL;
    ASSERT_TRUE(pages);
    const int before = pages->PageCount();
    AddTab(3, type);
    ASSERT_EQ(pages->PageCount(), before + 1) << caption.toStdString();
    ASSERT_TRUE(pages->ActivePage());
    const QWidget *frame = vc::ZonePageFrame(*pages, pages->ActivePageIndex());
    EXPECT_TRUE(frame && frame->isVisible()) << caption.toStdString() << ": the page shows no frame";
    const QStringList faults = Check(Form, QStringLiteral("MainWindow with a %1 tab").arg(caption));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The song request tab (type 9) is the song request window's own (not in this check).
INSTANTIATE_TEST_SUITE_P(ZoneMenus, PlayerTabTypes, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 10, 11),
                         [](const ::testing::TestParamInfo<int> &AInfo) { return "Type" + std::to_string(AInfo.param); });

// A jingle and an overlay player each get a page in the log strip that shows their whole
// player, and the log strip is not squeezed by them.
TEST_F(PlayerWindows, JingleAndOverlayPagesOfTheLogStrip)
{
    TOverlayManager *m = OverlayManager();
    ASSERT_TRUE(m);
    const QString jingle = Tmp.filePath(QStringLiteral("Jingle.wav"));
    ASSERT_TRUE(vctest::WriteWav(jingle, vctest::Rate * 5, 660));
    using TStream = vc::TOverlayStreamType;
    const std::pair<QString, TStream> kinds[] = {{QStringLiteral("Jingle"), TStream::stJingle},
                                                 {QStringLiteral("Overlay"), TStream::stSchedule}};
    for (const auto &[caption, type] : kinds) {
        SCOPED_TRACE(caption.toStdString());
        TOverlayPlaybackFr *fr = m->NewPlaybackWnd(jingle, caption, 100, 0, type, -1);
        ASSERT_TRUE(fr);
        Pump();
        EXPECT_TRUE(fr->isVisible());
        EXPECT_GE(fr->height(), fr->minimumSizeHint().height()) << "the player's page is squeezed";
        const QStringList faults = Check(Form, QStringLiteral("MainWindow with a %1 page").arg(caption));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        m->CloseAll();
        Pump();
    }
}

// The preset picker (Listsmith's "Open preset", the player's Add Track List) shows its
// presets, grouped, in a column as wide as the list.
TEST_F(PlayerWindows, ThePresetPickerShowsItsPresets)
{
    for (const char *name : {"Morning drive", "Night mix"}) {
        TGenSettings s;
        s.Group = QStringLiteral("Weekdays");
        WriteComponentTextFile(&s, GetGenPresetFileName(QLatin1String(name)));
    }
    auto *f = new TPresetListFrm(Form);
    UpdatePresetList(f->L, true);
    ASSERT_EQ(f->L->ItemCount(), 4); // a group header, both presets and the global categories
    CheckDialog(f, QStringLiteral("PresetListFrm"));
}

struct TDialogCase
{
    const char *Name;
    std::function<QWidget *(QWidget *)> Make;
};

const TDialogCase kDialogs[] = {
    {"frmSettings", [](QWidget *o) { return new TfrmSettings(o, {PlayerIni(), SystemIni(), Profile()}); }},
    {"AdvancedSettingsFrm", [](QWidget *o) { return new TAdvancedSettingsFrm(o, *PlayerIni(), *SystemIni()); }},
    {"AutoexecFrm", [](QWidget *o) { return new TAutoexecFrm(PlayerIni(), o); }},
    {"CustomEncodersFrm", [](QWidget *o) { return new TCustomEncodersFrm(o); }},
    {"DevicesFrm", [](QWidget *o) { return new TDevicesFrm(o); }},
    {"InputDevicesFrm", [](QWidget *o) { return new TInputDevicesFrm(o); }},
    {"EmailSettingsFrm", [](QWidget *o) { return new TEmailSettingsFrm(PlayerIni(), o); }},
    {"FTPSettingsFrm", [](QWidget *o) { return new TFTPSettingsFrm(PlayerIni(), o); }},
    {"FileTypeBedFrm", [](QWidget *o) { return new TFileTypeBedFrm(o); }},
    {"frmHK", [](QWidget *o) { return new TfrmHK(*Profile(), o); }},
    {"MicBedFrm", [](QWidget *o) { return new TMicBedFrm(SystemIni(), o); }},
    {"MySqlFrm", [](QWidget *o) { return new TMySqlFrm(SystemIni(), o); }},
    {"SQLiteFrm", [](QWidget *o) { return new TSQLiteFrm(SystemIni(), o); }},
    {"NpColorsFrm", [](QWidget *o) { return new TNpColorsFrm(o); }},
    {"SidechainFrm", [](QWidget *o) { return new TSidechainFrm(SystemIni(), o); }},
    {"StartupOptionsFrm", [](QWidget *o) { return new TStartupOptionsFrm(PlayerIni(), o); }},
    {"VacFrm", [](QWidget *o) { return new TVacFrm(o); }},
    {"EventFrm", [](QWidget *o) { return new vc::TEventFrm(o); }},
    {"EventActionsFrm", [](QWidget *o) { return new TEventActionsFrm(o); }},
    {"EventFilterFrm", [](QWidget *o) { return new TEventFilterFrm(o); }},
    {"EventOverviewFrm", [](QWidget *o) { return new vc::TEventOverviewFrm(o); }},
    {"InsCommandFrm", [](QWidget *o) { return new TInsCommandFrm(o); }},
    {"RunningTasksFrm", [](QWidget *o) { return new TRunningTasksFrm(o); }},
    {"ScheduleWizFrm", [](QWidget *o) { return new TScheduleWizFrm(o); }},
    {"FillersFrm", [](QWidget *o) { return new TFillersFrm(o); }},
    {"SweeperRptFrm", [](QWidget *o) { return new TSweeperRptFrm(o); }},
    {"HoursFrm", [](QWidget *o) { return new THoursFrm(o); }},
    {"TimeFrm", [](QWidget *o) { return new TTimeFrm(o); }},
    {"frmAddTrackList", [](QWidget *o) { return new TfrmAddTrackList(o); }},
    {"frmRepeat", [](QWidget *o) { return new TfrmRepeat(o); }},
    {"FrmTrackListPreset", [](QWidget *o) { return new TFrmTrackListPreset(o); }},
    {"UACRecoveryFrm", [](QWidget *o) { return new TUACRecoveryFrm(o); }},
    {"AddSayTimeFrm", [](QWidget *o) { return new TAddSayTimeFrm(o); }},
    {"AddTTSFrm", [](QWidget *o) { return new TAddTTSFrm(o); }},
    {"DTMFGenFrm", [](QWidget *o) { return new TDTMFGenFrm(o); }},
    {"FrmAddLineIn", [](QWidget *o) { return new TFrmAddLineIn(o); }},
    {"FrmRun", [](QWidget *o) { return new TFrmRun(o); }},
    {"RenameFrm", [](QWidget *o) { return new TRenameFrm(o); }},
    {"StringQryFrm", [](QWidget *o) { return new TStringQryFrm(o); }},
    {"TimedPauseFrm", [](QWidget *o) { return new TTimedPauseFrm(o); }},
    {"ContainerFrm", [](QWidget *o) { return new TContainerFrm(o); }},
    {"DefaultArtworkFrm", [](QWidget *o) { return new TDefaultArtworkFrm(o); }},
    {"DSPListFrm", [](QWidget *o) { return new TDSPListFrm(o); }},
    {"PluginFoldersFrm", [](QWidget *o) { return new TPluginFoldersFrm(o); }},
    {"frmEditCart", [](QWidget *o) { return new TfrmEditCart(o); }},
    {"frmJinList", [](QWidget *o) { return new TfrmJinList(Profile(), o); }},
    {"ProgressFrm", [](QWidget *o) { return new TProgressFrm(o); }},
    {"TeaserFrm", [](QWidget *o) { return new TTeaserFrm(o); }},
    {"TeaserSettingsFrm", [](QWidget *o) { return new TTeaserSettingsFrm(PlayerIni(), o); }},
    {"MixdownFrm", [](QWidget *o) { return new TMixdownFrm(o); }},
    {"PlaybackQueueFrm", [](QWidget *o) { return new TPlaybackQueueFrm(o); }},
    {"RepeatSRFrm", [](QWidget *o) { return new TRepeatSRFrm(o); }},
    {"SongRequestFrm", [](QWidget *o) { return new TSongRequestFrm(o); }},
    {"TimeStretchFrm", [](QWidget *o) { return new TTimeStretchFrm(o); }},
    {"UACManageFrm", [](QWidget *o) { return new TUACManageFrm(o); }},
    {"BroadStatsFrm", [](QWidget *o) { return new TBroadStatsFrm(o); }},
    {"CheckUpdateFrm", [](QWidget *o) { return new TCheckUpdateFrm(o); }},
    {"NotesFrm", [](QWidget *o) { return new TNotesFrm(o); }},
    {"AuxSettingsFrm", [](QWidget *o) { return new TAuxSettingsFrm(o); }},
    {"BackupProgressFrm", [](QWidget *o) { return new TBackupProgressFrm(true, o); }},
    {"ConverterFrm", [](QWidget *o) { return new TConverterFrm(*Profile(), GetDataFolder(), o); }},
    {"ProgFrm", [](QWidget *o) { return new TProgFrm(*Profile(), o); }},
    {"CrossfadeFrm", [](QWidget *o) { return new TCrossfadeFrm(Profile(), {}, o); }},
    {"DSPEqBandsFrm", [](QWidget *o) { return new TDSPEqBandsFrm(GetPluginsSystemIni(), o); }},
    {"EncoderEditFrm", [](QWidget *o) { return new TEncoderEditFrm(o); }},
    {"EncoderRtmpFrm", [](QWidget *o) { return new TEncoderRtmpFrm(o); }},
    {"EncoderWizardFrm", [](QWidget *o) { return new TEncoderWizardFrm(o); }},
    {"FrmHttpRequest", [](QWidget *o) { return new TFrmHttpRequest(PlayerIni(), o); }},
    {"RequestWizardFrm", [](QWidget *o) { return new TRequestWizardFrm(PlayerIni(), o); }},
    {"MixdownSettingsFrm", [](QWidget *o) { return new TMixdownSettingsFrm(o); }},
    {"SendBugReportsFrm", [](QWidget *o) { return new TSendBugReportsFrm(UsrDir(), QString(), QString(), o); }},
    {"StreamArchiveFrm", [](QWidget *o) { return new TStreamArchiveFrm(o); }},
    {"VideoWindowFrm", [](QWidget *o) { return new TVideoWindowFrm(o); }},
    // FrmVSTParam is left out: it holds a running VST plug-in's editor or parameters.
};

TEST_F(PlayerWindows, EveryDialogAtItsDefaultSize)
{
    for (const TDialogCase &c : kDialogs) {
        SCOPED_TRACE(c.Name);
        CheckDialog(c.Make(Form), QLatin1String(c.Name));
    }
}

// The dialogs that open over something of their own: a rule, a user, a file type list,
// tags, a picture, an effect, the scheduler panel, the main window's playback. Those with
// an opener of their own are opened through it, as the menus do.
TEST_F(PlayerWindows, TheDialogsOverTheirOwnData)
{
    const QString tagsFN = Tmp.filePath(QStringLiteral("tagslist.lst"));
    ASSERT_TRUE(vctest::writeFile(tagsFN, "\xEF\xBB\xBF[Rock]\r\nColor=255\r\n[Pop]\r\nColor=65280\r\n"
                                          "[Jazz]\r\nColor=16711680\r\n[Late night]\r\n"));
    const TVcTrackTags tags = {{QStringLiteral("Rock"), 255}, {QStringLiteral("Pop"), 65280},
                               {QStringLiteral("Jazz"), 16711680}};
    const QStringList tagNames = {QStringLiteral("Rock"), QStringLiteral("Pop"), QStringLiteral("Jazz")};
    const QHash<QString, TColor> tagColors = {{QStringLiteral("rock"), 255}, {QStringLiteral("pop"), 65280}};
    TAutoJingle jingle;
    TRepeatProtection rules;
    rules.SeparateArtists = true;
    TRemoteUser user;
    user.Username = QStringLiteral("studio");
    QStringList skipTypes;
    QImage cover(600, 600, QImage::Format_RGB32);
    cover.fill(QColor(40, 70, 120));
    QPainter(&cover).fillRect(100, 100, 400, 400, QColor(220, 180, 60));
    TDSPItemC compressor, gain;
    compressor.T = gain.T = TDSPItemC::TDSPType::dspIntegrated;
    compressor.IntDSPKind = TDSPItemC::TIntDSPKind::dspCompressor;
    gain.IntDSPKind = TDSPItemC::TIntDSPKind::dspGain;
    Form->show();
    Pump();
    ASSERT_TRUE(Form->MainSchedulerFr);
    const TDialogCase cases[] = {
        {"AutoIntroFrm", [&](QWidget *o) { return new TAutoIntroFrm(Profile(), Dir + QStringLiteral("/Work.prf"), o); }},
        {"AutoIntroRuleFrm",
         [&](QWidget *o) {
             // The file type list is greyed until its box is checked: checked here, as it is used.
             auto *f = new TAutoIntroRuleFrm(Profile(), o);
             f->chSkipAfterFileTypes->setChecked(true);
             return f;
         }},
        {"AutoIntrofiltersFrm", [&](QWidget *o) { return new TAutoIntrofiltersFrm(&jingle, o); }},
        {"AutoAmpFrm",
         [&](QWidget *) {
             ShowAutoAmpWindow(Dm);
             return static_cast<QWidget *>(CurrentAutoAmpWindow());
         }},
        {"CompressorDSPFrm",
         [&](QWidget *) {
             ShowCompressor(&compressor);
             return static_cast<QWidget *>(CurrentCompressor());
         }},
        {"GainDSPFrm",
         [&](QWidget *) {
             ShowGain(&gain);
             return static_cast<QWidget *>(CurrentGain());
         }},
        {"CoverViewFrm",
         [&](QWidget *) {
             ShowCoverView(cover);
             return static_cast<QWidget *>(OpenCoverView());
         }},
        {"EditTagFrm",
         [&](QWidget *o) {
             // As the list's Edit opens it: the tag's name in the box.
             auto *f = new TEditTagFrm(tags, 1, o);
             f->edName->setText(tags[1].Name);
             f->SetColor(tags[1].Color);
             return f;
         }},
        {"TagDeleteFrm", [&](QWidget *o) { return new TTagDeleteFrm(tagNames, tagColors, o); }},
        {"TagListEditFrm",
         [&](QWidget *o) {
             auto *f = new TTagListEditFrm(o);
             f->SetTagsFN(tagsFN);
             f->SetSelectedTags(QStringLiteral("Pop"));
             return f;
         }},
        {"MultipleArtistsFrm", [&](QWidget *o) { return new TMultipleArtistsFrm(&rules, o); }},
        {"RemoteUserFrm", [&](QWidget *o) { return new TRemoteUserFrm(&user, o); }},
        {"SelectFTFrm", [&](QWidget *o) { return new TSelectFTFrm(Profile()->GetFileTypes(), &skipTypes, o); }},
        {"SchedulerColumnsFrm", [&](QWidget *o) { return new TSchedulerColumnsFrm(Form->MainSchedulerFr.data(), o); }},
        {"StreamarchiveUIFrm", [&](QWidget *) { return TStreamarchiveUIFrm::ShowStreamArchivePanel(*Form); }},
        {"frmDebug",
         [&](QWidget *o) {
             ToggleDebugWindow(MainPlayback, o);
             return static_cast<QWidget *>(DebugWindow());
         }},
        {"PrelistenFrm",
         [&](QWidget *) {
             ShowPrelisten(Fr->Playlist()->GetPlaylistItem(4)->GetFilename(), nullptr);
             return static_cast<QWidget *>(CurrentPrelisten());
         }},
    };
    for (const TDialogCase &c : cases) {
        SCOPED_TRACE(c.Name);
        CheckDialog(c.Make(Form), QLatin1String(c.Name));
    }
}

// The windows the main window keeps for its life, opened and closed as the user does.
TEST_F(PlayerWindows, TheWindowsTheMainWindowKeeps)
{
    const struct
    {
        const char *Name;
        QWidget *Window;
        std::function<void()> Open, Close;
    } kept[] = {
        {"MicDSPFrm", MicDSPFrm(),
         [] {
             // The chain holds the built-in effects, added as the Add button adds them.
             TDSPManager &m = *MicDSPFrm()->DSPManager;
             const std::unique_ptr<TDSPItemsC> available = GetAvailableDSPPlugins();
             for (int i = 0; i < available->Count(); ++i)
                 if (available->Items(i)->T == TDSPItemC::TDSPType::dspIntegrated) {
                     TDSPItemC *d = m.DSPList()->Add();
                     d->Assign(available->Items(i));
                     d->State = TDSPItemC::TPluginState::psOff;
                 }
             ASSERT_GE(m.DSPList()->Count(), 3);
             MicDSPFrm()->DSPManagerFr->UpdateDSPListView();
             MicDSPFrm()->show();
         },
         [] { MicDSPFrm()->hide(); }},
        {"ZoneFrm", Form->ZoneWindow(),
         [this] {
             Form->DZone->setChecked(false);
             Form->DZone->trigger();
             // A fresh profile's zone holds no tab: a search tab is added as the user adds it.
             AddTab(2, 3);
             EXPECT_EQ(Form->ZoneWindow()->pcZone2->PageCount(), 1);
         },
         [this] { Form->DZone->trigger(); }},
    };
    for (const auto &k : kept) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(k.Window);
        k.Open();
        ASSERT_TRUE(k.Window->isVisible());
        const QStringList faults = Check(k.Window, QLatin1String(k.Name));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        k.Close();
        Pump();
        EXPECT_FALSE(k.Window->isVisible());
    }
}

// The print window loads its report when it is shown, as the menus open it, and the page
// is drawn in its browser.
TEST_F(PlayerWindows, ThePrintWindowShowsItsReport)
{
    // The tests run as root in CI, where the web engine's sandbox cannot start.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString report = Tmp.filePath(QStringLiteral("Playlist.htm"));
    ASSERT_TRUE(vctest::writeFile(report, "<html><body><h1>Playlist report</h1><p>Artist 3 - Song number 3</p>"
                                          "</body></html>"));
    auto *f = new TPrintFrm(Form);
    f->FN = QStringLiteral("file://") + report;
    bool loaded = false;
    QObject::connect(f, &TPrintFrm::ReportLoaded, f, [&] { loaded = true; });
    f->setWindowFlag(Qt::Window);
    f->show();
    ASSERT_TRUE(vctest::waitUntil([&] { return loaded; }, 30000));
    QWidget *page = f->findChild<QWidget *>(QStringLiteral("WB"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(vctest::waitUntil(
        [&] { return vctest::paintedContrast(page->grab().toImage(), QRect(0, 0, page->width(), 80)) > 4.5; }, 10000))
        << "the report's text is not drawn";
    CheckDialog(f, QStringLiteral("PrintFrm"));
}

// The wizards page by page: a choice on the first page, then Next as long as it leads to
// another page (up to the finish, which is not taken).
TEST_F(PlayerWindows, EveryPageOfTheWizards)
{
    struct TWizardCase
    {
        const char *Name;
        std::function<QWidget *()> Make;
        std::function<QStackedWidget *(QWidget *)> Pages;
        std::function<QAbstractButton *(QWidget *)> Next;
        std::function<void(QWidget *)> Choose;
    };
    const TWizardCase wizards[] = {
        {"EncoderWizardFrm", [this] { return new TEncoderWizardFrm(Form); },
         [](QWidget *w) { return static_cast<TEncoderWizardFrm *>(w)->PageControl1; },
         [](QWidget *w) { return static_cast<TEncoderWizardFrm *>(w)->Button2; },
         [](QWidget *w) { static_cast<TEncoderWizardFrm *>(w)->RadioButton3->setChecked(true); }},
        {"RequestWizardFrm", [this] { return new TRequestWizardFrm(PlayerIni(), Form); },
         [](QWidget *w) { return static_cast<TRequestWizardFrm *>(w)->Pages; },
         [](QWidget *w) { return static_cast<TRequestWizardFrm *>(w)->btNext; },
         [](QWidget *w) { static_cast<TRequestWizardFrm *>(w)->rbTuneIn->setChecked(true); }},
    };
    for (const TWizardCase &c : wizards) {
        SCOPED_TRACE(c.Name);
        QWidget *w = c.Make();
        w->setWindowFlag(Qt::Window);
        w->show();
        c.Choose(w);
        QStackedWidget *pages = c.Pages(w);
        QAbstractButton *next = c.Next(w);
        for (int step = 1; step < 8; ++step) {
            const int before = pages->currentIndex();
            if (!next->isEnabled() || next->text().contains(QStringLiteral("Finish")))
                break;
            next->click();
            Pump();
            if (!w->isVisible() || pages->currentIndex() == before)
                break;
            const QStringList faults = Check(w, QStringLiteral("%1 page %2").arg(QLatin1String(c.Name)).arg(step + 1));
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
        delete w;
        Pump();
    }
}

} // namespace
