// What the player's composition connects, driven through the real main window offscreen
// over the real data module (decoding outputs, manual clock) and a real playlist tab: the
// track-insert buttons with their dialogs, the "load" command, a double-click play under
// the playback right, the playback lines of the main log, "Create event..." of the
// track-list dialog and the window's interface.
#include "audio/audio_main.h"
#include "audio/engine_bass.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/dspitems.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "core/profile.h"
#include "data/tags_tagger.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_searchpanels.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_auxplayer.h"
#include "player/panels/fr_dspmanager.h"
#include "player/panels/frm_micdsp.h"
#include "player/reports/ui/frm_autoamp.h"
#include "player/panels/fr_fileinfo.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/fr_search.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/mainwindow/vc_layout.h"
#include "player/reports/ui/fr_log.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/settings/frm_settings.h"
#include "controls/suaccessible.h"
#include "controls/suvirtualtree.h"
#include "testsupport/filedialogs.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QSplitterHandle>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace mainwindowtest;

namespace {

void Pump()
{
    vc::audiolib::DeliverSyncs();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class PlayerConnections : public UserWindowTest
{
protected:
    void SetUp() override
    {
        vc::SetMainLogService(&Log);
        UserWindowTest::SetUp();
        // A real playlist frame on the profile's playlist tab; the window's entry points as
        // the program connects them.
        vc::SetPlaybackShutdown(false);
        vc::RegisterPlaylistTabFrames();
        vc::ComposeMainWindow(*Form);
        Form->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work.prf")));
        Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
        Pump();
        Fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
        ASSERT_TRUE(Fr);
        ASSERT_EQ(PlaybackControl->GetPlaylistIdx(), 0);
    }
    void TearDown() override
    {
        vc::RegisterZoneFrame(vc::ttPlaylist, {});
        UserWindowTest::TearDown();
        vc::SetMainLogService(nullptr);
    }
    QString Wav(const QString &AName, double ASeconds = 0.5)
    {
        const QString fn = Tmp.filePath(AName + QStringLiteral(".wav"));
        if (!QFileInfo::exists(fn)) {
            EXPECT_TRUE(vctest::WriteWav(fn, int(ASeconds * vctest::Rate), 440));
        }
        return fn;
    }
    // The playlist as the names of its entries' files.
    QStringList Rows() const
    {
        QStringList r;
        for (int i = 0; i < Fr->Playlist()->Count(); ++i)
            r << QFileInfo(Fr->Playlist()->GetPlaylistItem(i)->FN).completeBaseName();
        return r;
    }
    void Reset(const QStringList &ANames)
    {
        Fr->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
        TPlaylistAddParams p;
        for (const QString &n : ANames)
            Fr->Playlist()->AddTrack(Wav(n), p);
        Fr->ClearSelection();
    }
    QStringList PlaybackLines() const
    {
        QStringList r;
        for (const QString &l : Log.Lines)
            if (l == QLatin1String("1 Stop") || l == QLatin1String("1 Pause") || l == QLatin1String("1 Unpause"))
                r << l;
        return r;
    }

    playouttest::TKeptMainLog Log;
    QTemporaryDir Tmp;
    vc::TPlaylistFr *Fr = nullptr;
};

// Each tool button asks with its dialog and inserts after the selected row; Cancel inserts
// nothing.
TEST_F(PlayerConnections, TrackInsertButtonsInsertWhatTheirDialogGives)
{
    const QString a = Wav(QStringLiteral("a")), b = Wav(QStringLiteral("b"));
    const QString m3u = Tmp.filePath(QStringLiteral("list.m3u"));
    ASSERT_TRUE(vctest::writeFile(m3u, (Wav(QStringLiteral("c")) + u'\n' + Wav(QStringLiteral("d")) + u'\n').toUtf8()));
    QDir(Tmp.path()).mkdir(QStringLiteral("folder"));
    const QString folder = Tmp.filePath(QStringLiteral("folder"));
    for (const char *n : {"f", "e"})
        ASSERT_TRUE(vctest::WriteWav(folder + u'/' + QLatin1String(n) + QStringLiteral(".wav"), vctest::Rate / 2, 440));
    ASSERT_TRUE(vctest::writeFile(folder + QStringLiteral("/readme.txt"), "not audio"));

    const auto pick = [](const QString &AText) {
        return [AText](QFileDialog &D) {
            vctest::ChooseInFileDialog(D, AText);
        };
    };
    const struct
    {
        const char *Name;
        QToolButton *TForm1::*Button;
        std::function<void(QFileDialog &)> Answer;
        QStringList Expected;
    } cases[] = {
        {"Add file", &TForm1::ToolButton6,
         pick(QStringLiteral("\"%1\" \"%2\"").arg(QFileInfo(a).fileName(), QFileInfo(b).fileName())),
         {"x", "a", "b", "y"}},
        {"Add file, cancelled", &TForm1::ToolButton6, [](QFileDialog &D) { D.reject(); }, {"x", "y"}},
        {"Add file, the line input", &TForm1::ToolButton6, pick(QStringLiteral("line.in")), {"x", "line", "y"}},
        {"Add playlist", &TForm1::ToolButton15, pick(m3u), {"x", "list", "y"}},
        {"Add tracks from playlist", &TForm1::addplaylisttracks, pick(m3u), {"x", "c", "d", "y"}},
        {"Add folder", &TForm1::ToolButton16, pick(folder), {"x", "e", "f", "y"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Reset({QStringLiteral("x"), QStringLiteral("y")});
        Fr->SelectRow(0, true);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            asked = true;
            d->setDirectory(Tmp.path());
            c.Answer(*d);
        });
        (Form->*c.Button)->click();
        Pump();
        EXPECT_TRUE(asked);
        EXPECT_EQ(Rows(), c.Expected);
    }

    // Without the playlist edit right no dialog opens: the refusal is shown, nothing added.
    LoginWith(UACNewUserPerms & ~UACPermBit(ucEditPlaylist));
    Reset({QStringLiteral("x")});
    for (QToolButton *button : {Form->ToolButton6, Form->ToolButton15, Form->addplaylisttracks, Form->ToolButton16}) {
        Boxes.clear();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        button->click();
        Pump();
        EXPECT_FALSE(opened) << button->objectName().toStdString();
        EXPECT_EQ(Boxes.size(), 1) << button->objectName().toStdString();
    }
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("x")});
}

// An event's items move the playing view's focus as they go in: that is not the user's
// selection, so the view's selection tracking is held while they insert and given back
// after, as it was.
TEST_F(PlayerConnections, EventInsertionHoldsTheViewsSelectionTracking)
{
    Reset({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(PlaybackControl->CurPlaylistFr(), Fr);
    std::vector<bool> seen;
    vc::ScopedConnection c = Fr->Playlist()->OnPlaylistChange.connect([&] { seen.push_back(Fr->PauseSelChange()); });
    TSchedule ev;
    ev.FileName = Wav(QStringLiteral("news"));
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        seen.clear();
        Fr->SetPauseSelChange(before);
        EXPECT_EQ(vc::InsertEventItems(&ev, QStringLiteral("*api_temp*") + ev.FileName, -1, true), 1);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
        EXPECT_EQ(Fr->PauseSelChange(), before);
    }
    EXPECT_EQ(Rows().count(QStringLiteral("news")), 2);
}

// "load <name>.m3u" as the scheduler, a command item or the remote API runs it: the tab
// that plays gets the file's entries; a file that cannot be read changes nothing and the
// command answers why.
TEST_F(PlayerConnections, LoadCommandFillsThePlayingTab)
{
    QDir().mkpath(UsrDir() + QStringLiteral("Playlist"));
    const QString morning = UsrDir() + QStringLiteral("Playlist/Morning.m3u");
    ASSERT_TRUE(vctest::writeFile(morning, (Wav(QStringLiteral("m1")) + u'\n' + Wav(QStringLiteral("m2")) + u'\n').toUtf8()));
    Reset({QStringLiteral("old")});
    // Before anything played, the shown tab is the playing one.
    ASSERT_EQ(PlaybackControl->CurPlaylistFr(), Fr);
    const struct
    {
        const char *Cmd;
        QStringList Expected;
        QString Error;
    } cases[] = {
        {"load Morning.m3u", {"m1", "m2"}, {}},
        {"load Missing.m3u", {"m1", "m2"}, QStringLiteral("Unable to load playlist ") + UsrDir() + QStringLiteral("Playlist/Missing.m3u")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Cmd);
        const TScheduleCmdRes res = Dm->ExecCmd(QString::fromLatin1(c.Cmd), -1);
        Pump();
        EXPECT_EQ(Rows(), c.Expected);
        // The failure is the command's answer, which its caller reports.
        EXPECT_EQ(res.ErrMsg, c.Error);
    }
}

// A double click with "Play track" plays the row for a user with the playback right and
// only shows the refusal for one without it; the playing, pausing and stopping that follow
// are written to the main log.
TEST_F(PlayerConnections, DoubleClickPlaysUnderThePlaybackRightAndTheLogFollows)
{
    vc::audiolib::SetManualClock(true);
    Profile()->PlaylistDoubleClickFunction = 1;
    const struct
    {
        const char *Name;
        TUACPerms Perms;
        bool Plays;
    } cases[] = {
        {"without the playback right", UACNewUserPerms & ~UACPermBit(ucPlayback) & ~UACPermBit(ucAdmin), false},
        {"with it", UACNewUserPerms, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LoginWith(c.Perms);
        Reset({QStringLiteral("long1"), QStringLiteral("long2")});
        Wav(QStringLiteral("long1"), 5);
        Boxes.clear();
        Fr->SelectRow(0, true);
        emit Fr->FLV->doubleClicked(Fr->FLV->model()->index(0, 0));
        Pump();
        EXPECT_EQ(MainPlayback->PlaybackState() == TPlaybackState::psPlay, c.Plays);
        EXPECT_EQ(Boxes.size(), c.Plays ? 0 : 1);
    }

    // The start's queued engine events are delivered before the pause is pressed.
    ASSERT_TRUE(vctest::waitUntil([] {
        Pump();
        return !TPlaybackEngineBass::CheckQueuedEvents();
    }, 20000));
    Log.Lines.clear();
    PlaybackControl->DoPause(0);
    Pump();
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPause);
    PlaybackControl->DoPause(0);
    Pump();
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Pump();
    EXPECT_EQ(PlaybackLines(), (QStringList{"1 Pause", "1 Unpause", "1 Stop"}));
}

// The left panel's log page holds the window's own log view: its columns and filters go into
// the profile file and come back with it, and a click in its list gives the list the focus.
TEST_F(PlayerConnections, TheLogPageKeepsItsFiltersInTheProfile)
{
    TLogFr *fr = Form->MainLogView;
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->parentWidget(), Form->Layout()->MainLogFr);
    EXPECT_EQ(Form->Layout()->MainLogFr->findChildren<TLogFr *>().size(), 1);
    QHeaderView *header = fr->lvReport->header();
    ASSERT_TRUE(header->isSectionHidden(3)) << "the file name column starts hidden";

    // The user shows the file name column and picks errors of file type 2.
    header->setSectionHidden(3, false);
    fr->SetFilter(vc::TReportFilter::rfErrors);
    fr->SetFileType(2);
    const QString prf = Dir + QStringLiteral("/Log.prf");
    ASSERT_TRUE(Form->SaveProfile(prf));
    EXPECT_EQ(Profile()->MainLogFilter, int(vc::TReportFilter::rfErrors));
    EXPECT_EQ(Profile()->MainLogFileType, 2);
    header->setSectionHidden(3, true);
    fr->SetFilter(vc::TReportFilter::rfAll);
    fr->SetFileType(-1);
    Form->LoadProfile(prf);
    Pump();
    EXPECT_EQ(fr->Filter(), vc::TReportFilter::rfErrors);
    EXPECT_TRUE(fr->Errors1->isChecked());
    EXPECT_EQ(fr->FileType(), 2);
    EXPECT_FALSE(header->isSectionHidden(3));

    // A file whose stored filter the view does not know shows everything.
    QFile file(prf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    file.close();
    static const QRegularExpression key(QStringLiteral("(MainLogFilter\\W+)\\d+"));
    ASSERT_TRUE(saved.contains(key)) << saved.toStdString();
    struct Case
    {
        const char *Stored;
        vc::TReportFilter Shown;
    };
    for (const Case &c : {Case{"9", vc::TReportFilter::rfAll}, Case{"-1", vc::TReportFilter::rfAll},
                          Case{"3", vc::TReportFilter::rfTracks}}) {
        QString edited = saved;
        edited.replace(key, QStringLiteral("\\1") + QLatin1String(c.Stored));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited.toUtf8());
        file.close();
        Form->LoadProfile(prf);
        Pump();
        EXPECT_EQ(fr->Filter(), c.Shown) << c.Stored;
    }

    // The log strip shows the main log; a click in its list puts the focus there.
    Form->Layout()->rkSmartTabs5->SetActiveTab(0);
    QApplication::setActiveWindow(Form);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fr->lvReport->isVisible());
    ASSERT_FALSE(fr->lvReport->hasFocus());
    QTest::mouseClick(fr->lvReport->viewport(), Qt::LeftButton, {}, fr->lvReport->viewport()->rect().center());
    EXPECT_TRUE(vctest::waitUntil([&] { return fr->lvReport->hasFocus(); }, 5000));
}

// "Show in playlist" of a log row selects the item's row in its playlist tab; an item that
// is gone changes nothing.
TEST_F(PlayerConnections, ShowInPlaylistSelectsTheItemsRow)
{
    vc::ConnectLogViews();
    ASSERT_TRUE(vc::LogViewHooks().ShowPlaylistItem);
    Reset({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const int32_t id = Fr->Playlist()->GetPlaylistItem(2)->ItemId;
    vc::LogViewHooks().ShowPlaylistItem(id);
    EXPECT_EQ(Fr->SelectedCount(), 1);
    EXPECT_EQ(Fr->SelectedRows(10), std::vector<int>{2});
    Fr->ClearSelection();
    Fr->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
    vc::LogViewHooks().ShowPlaylistItem(id);
    EXPECT_EQ(Fr->SelectedCount(), 0);
    vc::LogViewHooks() = vc::TLogViewHooks();
    vc::RegisterZoneFrame(vc::ttLog, {});
}

// "Create event..." of the track-list dialog hands its series command to the scheduler,
// whose new-event editor opens on it; the dialog stays open.
TEST_F(PlayerConnections, CreateEventOpensTheEventEditorOnTheSeriesCommand)
{
    vc::ComposeSchedulerLists();
    QString seen;
    vc::SchedulerFrameHost().ExecDialog = mainwindowtest::CancelEventEditor(seen);
    const QString source = Tmp.path();
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmAddTrackList *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Edit1->setText(source);
        d->rbInOrder->setChecked(true);
        d->UpdateControls();
        ASSERT_TRUE(d->btCreateEvent->isEnabled());
        d->btCreateEvent->click();
        stayedOpen = d->isVisible();
        d->reject();
    });
    QString res;
    EXPECT_FALSE(ShowAddTrackListDialog(res, nullptr, Form));
    Pump();
    const QString cmd = QStringLiteral("series advance ") + source + QStringLiteral("*8");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(vc::PendingEventCommand(), cmd);
    EXPECT_EQ(seen, cmd);
    vc::PendingEventCommand().clear();
    vc::LeaveSchedulerLists();
}

// The data module's callers reach the window's gain and profile saving through the
// registered interface.
// The main playback mixes by the loaded profile's file types and options (without them every
// item played to its end, with no crossfade), and a later load reaches it too.
// The main output's DSP chain is made when the window is shown, on the settings' list and the
// main mixer's DSP channel; a profile load starts its active items, the program's end stops
// them and keeps their states.
TEST_F(PlayerConnections, MainDSPChainRunsTheSettingsItemsOnTheMainMixer)
{
    ASSERT_NE(MainDSPManager, nullptr);
    TDSPItemsC *list = PlayerIni()->GetDSPList();
    ASSERT_TRUE(list && list->Count() >= 2);
    EXPECT_EQ(MainDSPManager->DSPList(), list);
    ASSERT_NE(Audio, nullptr);
    EXPECT_EQ(MainDSPManager->WorkChannel(), Audio->MainMixerDSPChan());
    EXPECT_NE(MainDSPManager->WorkChannel(), 0u);
    TDSPItemC *comp = list->Items(1);
    ASSERT_EQ(comp->IntDSPKind, TIntDSPKind::dspCompressor);
    EXPECT_FALSE(comp->IntDsp); // a fresh installation's items are off
    comp->State = TPluginState::psActive;
    Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
    EXPECT_TRUE(comp->IntDsp) << "the active compressor runs after the profile load";
    EXPECT_FALSE(list->Items(0)->IntDsp);
    Dm->Deinit();
    EXPECT_FALSE(comp->IntDsp);
    EXPECT_EQ(comp->State, TPluginState::psActive);
    comp->State = TPluginState::psOff;
}

// The main chain's frame on the FX page edits the main chain; the microphone's chain window
// and the automatic-gain window open from their commands; both lists follow the DSP right.
TEST_F(PlayerConnections, DSPWindowsAreConnected)
{
    auto *fr = Form->findChild<TDSPManagerFr *>(QStringLiteral("MainDSPManagerFrame"));
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->parentWidget(), Form->Layout()->pnDSP);
    EXPECT_EQ(fr->DSPManager(), MainDSPManager);
    TDSPItemsC *list = PlayerIni()->GetDSPList();
    ASSERT_EQ(fr->lDSP->count(), list->Count());
    ASSERT_EQ(list->Items(1)->IntDSPKind, TIntDSPKind::dspCompressor);
    fr->lDSP->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(list->Items(1)->IntDsp);
    fr->lDSP->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(list->Items(1)->IntDsp);

    Form->DSP1Click();
    TMicDSPFrm *mic = MicDSPFrm();
    ASSERT_NE(mic, nullptr);
    EXPECT_TRUE(mic->isVisible());
    EXPECT_EQ(mic->DSPManager->Name(), QStringLiteral("Mic"));
    EXPECT_EQ(mic->DSPManager->DSPList(), PlayerIni()->GetMicDSPList());
    EXPECT_EQ(mic->DSPManager->WorkChannel(), Audio->MicMixer());
    EXPECT_EQ(mic->DSPManagerFr->objectName(), QStringLiteral("MicDSPManagerFrame"));
    mic->close();

    Form->btnAutoAmpClick();
    ASSERT_NE(CurrentAutoAmpWindow(), nullptr);
    EXPECT_TRUE(CurrentAutoAmpWindow()->isVisible());
    delete CurrentAutoAmpWindow();

    LoginWith(UACNewUserPerms & ~UACPermBit(ucDSP));
    Form->UpdateVisibleControlsUAC();
    EXPECT_FALSE(fr->lDSP->isEnabled());
    EXPECT_FALSE(mic->DSPManagerFr->lDSP->isEnabled());
    LoginWith(UACNewUserPerms | UACPermBit(ucDSP));
    Form->UpdateVisibleControlsUAC();
    EXPECT_TRUE(fr->lDSP->isEnabled());
}

namespace {

// The mean square of every sample a channel's blocks carry at the probe's place.
struct TLevelProbe
{
    double Sum = 0;
    long N = 0;
    static void Proc(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
    {
        auto *p = static_cast<TLevelProbe *>(AUser);
        const float *s = static_cast<const float *>(ABuffer);
        for (DWORD i = 0; i < ALength / 4; ++i)
            p->Sum += double(s[i]) * s[i];
        p->N += long(ALength / 4);
    }
    double Db() const { return N ? 10 * std::log10(Sum / double(N)) : -999; }
};

// Stands in for a microphone's channel: a 1 kHz stereo sine of 0.1.
DWORD MicSineProc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *frame = static_cast<int64_t *>(AUser);
    float *s = static_cast<float *>(ABuffer);
    for (DWORD i = 0; i < ALength / 8; ++i, ++*frame)
        s[2 * i] = s[2 * i + 1] = float(0.1 * std::sin(2 * M_PI * 1000.0 * double(*frame) / vctest::Rate));
    return ALength / 8 * 8;
}

TDSPItemC *AddLV2Amp(TDSPItemsC *AList, double AGainDb)
{
    TDSPItemC *it = AList->Add();
    it->T = TDSPType::dspPlugin;
    it->PluginType = TPluginType::ptVST;
    it->DispName = QStringLiteral("(LV2) Simple Amplifier [eg-amp.lv2]");
    it->PluginPath = QStringLiteral("http://lv2plug.in/plugins/eg-amp");
    it->Params = {QString::number((AGainDb + 90.0) / 114.0, 'g', 9)}; // the port spans -90..24 dB
    it->State = TPluginState::psOff;
    return it;
}

} // namespace

// An LV2 plug-in ticked in the FX page's chain and one in the "Mic" chain process the audio
// while the player plays a track: the main chain's render drops by the amplifier's -20 dB
// (and the output with it) and comes back when it is switched off; the microphone mixer,
// fed a generated voice channel, drops by its -12 dB.
TEST_F(PlayerConnections, LV2PluginsProcessTheMainAndMicChainsWhilePlaying)
{
    vc::audiolib::SetManualClock(true);
    SystemIni()->AllowVstPlugins = true;
    const auto restore = qScopeGuard([] { SystemIni()->AllowVstPlugins = false; });
    Profile()->PlaylistDoubleClickFunction = 1;
    LoginWith(UACNewUserPerms);
    auto advance = [](int AMs) {
        for (int t = 0; t < AMs; t += 10) {
            vc::audiolib::AdvanceClock(uint32_t(vctest::Rate / 100));
            Pump();
        }
    };

    // the chains load the plug-in host as a profile starts them with plug-ins allowed
    Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
    Pump();
    ASSERT_TRUE(IsBassVSTLoaded());
    Fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
    ASSERT_TRUE(Fr);
    TDSPItemsC *list = PlayerIni()->GetDSPList();
    TDSPItemC *amp = AddLV2Amp(list, -20);
    const int row = list->Count() - 1;
    auto *fr = Form->findChild<TDSPManagerFr *>(QStringLiteral("MainDSPManagerFrame"));
    ASSERT_NE(fr, nullptr);
    fr->UpdateDSPListView();
    // The main output, and the chain's channel on both sides of the chain's effects.
    TLevelProbe out, before, after;
    const uint32_t work = MainDSPManager->WorkChannel();
    const HDSP probes[] = {BASS_ChannelSetDSP(Audio->MainMixer(), TLevelProbe::Proc, &out, -1000),
                           BASS_ChannelSetDSP(work, TLevelProbe::Proc, &before, 1000),
                           BASS_ChannelSetDSP(work, TLevelProbe::Proc, &after, -1000)};
    const auto unprobe = qScopeGuard([&] {
        BASS_ChannelRemoveDSP(Audio->MainMixer(), probes[0]);
        BASS_ChannelRemoveDSP(work, probes[1]);
        BASS_ChannelRemoveDSP(work, probes[2]);
    });
    auto measure = [&](int AMs) {
        out = before = after = {};
        advance(AMs);
    };

    Wav(QStringLiteral("tone"), 8);
    Reset({QStringLiteral("tone")});
    Fr->SelectRow(0, true);
    emit Fr->FLV->doubleClicked(Fr->FLV->model()->index(0, 0));
    Pump();
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    advance(1000); // past the start's fade
    measure(500);
    const double dry = out.Db();
    EXPECT_GT(dry, -40.0) << "the tone plays";
    EXPECT_NEAR(after.Db() - before.Db(), 0.0, 1e-3);
    fr->lDSP->item(row)->setCheckState(Qt::Checked);
    ASSERT_NE(amp->H, 0u);
    measure(500);
    EXPECT_NEAR(after.Db() - before.Db(), -20.0, 0.01) << "the chain's render";
    EXPECT_LT(out.Db(), dry - 10.0) << "the output";
    fr->lDSP->item(row)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(amp->H, 0u);
    measure(500);
    EXPECT_NEAR(after.Db() - before.Db(), 0.0, 1e-3);
    EXPECT_GT(before.Db(), -40.0);
    list->Delete(row);
    fr->UpdateDSPListView();

    Form->DSP1Click();
    TMicDSPFrm *mic = MicDSPFrm();
    ASSERT_NE(mic, nullptr);
    TDSPItemsC *micList = PlayerIni()->GetMicDSPList();
    TDSPItemC *micAmp = AddLV2Amp(micList, -12);
    const int micRow = micList->Count() - 1;
    mic->DSPManagerFr->UpdateDSPListView();
    int64_t frame = 0;
    TLevelProbe micOut;
    const HSTREAM voice = BASS_StreamCreate(DWORD(vctest::Rate), 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
                                            MicSineProc, &frame);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(Audio->MicMixer(), voice, 0));
    const HDSP micProbe = BASS_ChannelSetDSP(Audio->MicMixer(), TLevelProbe::Proc, &micOut, -1000);
    const auto unprobeMic = qScopeGuard([&] {
        BASS_ChannelRemoveDSP(Audio->MicMixer(), micProbe);
        BASS_StreamFree(voice);
    });
    advance(300);
    micOut = {};
    advance(300);
    const double micDry = micOut.Db();
    EXPECT_GT(micDry, -60.0) << "the microphone mixer runs";
    mic->DSPManagerFr->lDSP->item(micRow)->setCheckState(Qt::Checked);
    ASSERT_NE(micAmp->H, 0u);
    micOut = {};
    advance(300);
    EXPECT_NEAR(micOut.Db() - micDry, -12.0, 0.2);
    mic->DSPManagerFr->lDSP->item(micRow)->setCheckState(Qt::Unchecked);
    micList->Delete(micRow);
    mic->close();
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Pump();
}

TEST_F(PlayerConnections, MainPlaybackMixesByTheLoadedProfile)
{
    TProfileStd *p = Profile();
    ASSERT_TRUE(p && p->GetFileTypes() && p->GetFileTypes()->Count() > 1);
    EXPECT_EQ(MainPlayback->FileTypes(), p->GetFileTypes());
    EXPECT_EQ(&MainPlayback->ProfileSettingsRef(), static_cast<const TProfileSettings *>(p));

    p->GetFileTypes()->Items(1)->IsMix = true;
    p->GetFileTypes()->Items(1)->Mix = 3.5f;
    p->ShortTrackDuration = 7;
    const QString prf = Dir + QStringLiteral("/Mix.prf");
    ASSERT_TRUE(Form->SaveProfile(prf));
    p->GetFileTypes()->Items(1)->Mix = 0;
    p->ShortTrackDuration = 45;
    Form->LoadProfile(prf);
    Pump();
    ASSERT_TRUE(MainPlayback->FileTypes() && MainPlayback->FileTypes()->Count() > 1);
    EXPECT_TRUE(MainPlayback->FileTypes()->Items(1)->IsMix);
    EXPECT_FLOAT_EQ(MainPlayback->FileTypes()->Items(1)->Mix, 3.5f);
    EXPECT_EQ(MainPlayback->ProfileSettingsRef().ShortTrackDuration, 7);
}

TEST_F(PlayerConnections, RegisteredWindowAnswersGainAndProfileSaving)
{
    auto *w = dynamic_cast<vc::IPlayerWindow *>(GetPlayerForm());
    ASSERT_EQ(w, static_cast<vc::IPlayerWindow *>(Form));
    w->SetGain(-6);
    EXPECT_EQ(Form->GetGain(), -6.0);
    EXPECT_EQ(w->GetGain(), -6.0);
    const QString prf = Dir + QStringLiteral("/Other.prf");
    ASSERT_TRUE(w->DoSaveProfile(prf, {}, true));
    EXPECT_TRUE(QFileInfo::exists(prf));
}

// The Search page holds the search panel, whose field, direction and source go into the
// profile and come back with it; the track-information region shows the focused item when
// the window's tag timer fires; the zones make search tabs.
// Quick jingles play as overlay players: a second press stops the one playing (or restarts
// it with the setting), "only one" stops the others first, "-" stops them all.
TEST_F(PlayerConnections, QuickJinglesPlayStopAndRestartAsOverlayPlayers)
{
    vc::audiolib::SetManualClock(true);
    vc::TOverlayManager *m = vc::OverlayManager();
    ASSERT_TRUE(m);
    const QString j1 = Wav(QStringLiteral("jingle1"), 5), j2 = Wav(QStringLiteral("jingle2"), 5);
    TProfileStd &p = *Profile();
    p.Jingles->GetItem(0)->Value = j1;
    p.Jingles->GetItem(1)->Value = j2;
    p.JingleOnlyOne = false;
    PlayerIni()->RestartJingleOnButtonPress = false;
    const auto playing = [&](const QString &AFN) {
        const vc::TOverlayItem *e = m->CheckIsPlaying(AFN);
        return e && e->Frame && !e->Frame->StopPressed() && !e->Frame->StopCalled();
    };

    Form->PlayQuickJingle(0);
    Pump();
    ASSERT_TRUE(playing(j1));
    EXPECT_EQ(m->Items().size(), 1u);
    EXPECT_EQ(m->GetPlaylistVolume(nullptr), p.JVol);
    // Two at once without "only one".
    Form->PlayQuickJingle(1);
    Pump();
    EXPECT_TRUE(playing(j1));
    EXPECT_TRUE(playing(j2));
    // A second press stops it; no second copy opens.
    Form->PlayQuickJingle(1);
    Pump();
    EXPECT_FALSE(playing(j2));
    EXPECT_LE(m->Items().size(), 2u);
    // With the setting a press restarts the one playing instead.
    PlayerIni()->RestartJingleOnButtonPress = true;
    Form->PlayQuickJingle(0);
    Pump();
    EXPECT_TRUE(playing(j1));
    PlayerIni()->RestartJingleOnButtonPress = false;
    // "-" stops every playing jingle (its key: the hot-key tests).
    vc::StopQuickJingleOverlays();
    Pump();
    EXPECT_FALSE(playing(j1));
    m->CloseAll();
    Pump();

    // Only one at a time: jingle 2 stops jingle 1 and starts.
    p.JingleOnlyOne = true;
    Form->PlayQuickJingle(0);
    Pump();
    ASSERT_TRUE(playing(j1));
    Form->PlayQuickJingle(1);
    Pump();
    EXPECT_FALSE(playing(j1));
    EXPECT_TRUE(playing(j2));
    m->CloseAll();
    Pump();
    p.JingleOnlyOne = false;
}

// With an auxiliary player's list focused, the window's keys reach that player (its own
// volume, no push-to-talk): the real frames are found, not only look-alikes.
TEST_F(PlayerConnections, AFocusedAuxiliaryPlayersListMakesItTheActiveOne)
{
    auto *aux = new vc::TAuxPlayerFr(Station->Settings(), Form->centralWidget());
    aux->Init();
    aux->show();
    QApplication::setActiveWindow(Form);
    auto *frame = aux->findChild<vc::TPlaylistFr *>();
    ASSERT_TRUE(frame && frame->FLV);
    frame->FLV->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(Form->focusWidget(), frame->FLV);
    EXPECT_EQ(GetActiveAuxPlayer(), aux);
    Fr->FLV->setFocus(); // a playlist tab's list
    QCoreApplication::processEvents();
    EXPECT_EQ(GetActiveAuxPlayer(), nullptr);
    delete aux;
}

TEST_F(PlayerConnections, SearchAndTrackInformationPanelsAreConnected)
{
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
    const auto freeLoader = qScopeGuard([] { FreeTagLibLoader(); });
    vc::TSearchFr *search = vc::MainSearchPanel();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->parentWidget(), Form->Layout()->TabSheet2);
    // View > Search (F2) puts the focus in its box.
    Form->FileExplorer1Click(1);
    EXPECT_TRUE(vctest::waitUntil([&] { return search->SearchBox()->hasFocus(); }, 5000));
    search->ChooseField(vc::sfComment);
    search->SetSearchSortDir(-1);
    search->SetLibraryId(-2);
    const QString prf = Dir + QStringLiteral("/Search.prf");
    ASSERT_TRUE(Form->SaveProfile(prf));
    EXPECT_EQ(Profile()->LastSearchIndex, int(vc::sfComment));
    EXPECT_EQ(Profile()->LastSearchDirection, -1);
    EXPECT_EQ(Profile()->LastSearchBaseId, -2);
    search->ChooseField(vc::sfTitle);
    search->SetSearchSortDir(1);
    search->SetLibraryId(-1);
    Form->LoadProfile(prf);
    Pump();
    search = vc::MainSearchPanel();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->FieldIdx(), int(vc::sfComment));
    EXPECT_EQ(search->SearchSortDir(), -1);
    EXPECT_EQ(search->LibraryId(), -2);
    // A settings change reaches the panel's colours, and the splitters' colour stays on
    // their handles instead of overriding the panels'.
    Profile()->ListsColor = 0x336699;
    Profile()->SplitterColor = 0x0000FF;
    Form->UpdateInterfaceFromProfile(false);
    QSplitterHandle *handle = Form->Layout()->Splitter2->handle(1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(QColor(handle->grab().toImage().pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(search->List()->palette().color(QPalette::Base), vc::TColorToQColor(0x336699));
    EXPECT_EQ(search->SearchBox()->palette().color(QPalette::Base), vc::TColorToQColor(0x336699));

    vc::TFileInfoFr *info = vc::TrackInfoFrame();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parentWidget(), Form->Layout()->pnFileInfo);
    // The load made the playlist tabs anew.
    Fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
    ASSERT_TRUE(Fr);
    Reset({QStringLiteral("one"), QStringLiteral("two")});
    Pump();
    Fr->SetFocusedRow(1);
    ASSERT_EQ(Fr->FocusedRow(), 1);
    ASSERT_TRUE(info->isVisible());
    int shown = 0;
    QObject::connect(info, &vc::TFileInfoFr::TagsShown, [&shown] { ++shown; });
    // The tag timer a selection arms shows the focused item, read again.
    Form->tmrUpdateTagInfo.start(60000);
    Form->tmrUpdateTagInfoTimer();
    EXPECT_FALSE(Form->tmrUpdateTagInfo.isActive());
    ASSERT_TRUE(vctest::waitUntil([&] { return shown == 1; }, 20000));
    EXPECT_EQ(info->FileNameBox()->toolTip(), Wav(QStringLiteral("two")));

    vc::RegisterSearchTabFrames(Station->Settings());
    EXPECT_TRUE(vc::HasZoneFrame(vc::ttSearch));
    vc::LeaveSearchTabFrames();
    EXPECT_FALSE(vc::HasZoneFrame(vc::ttSearch));
}

// The menu, the microphone menu, the gap killer button and the pre-listen window open the
// options dialog at their pages; OK there reaches the settings files and the profile.
TEST_F(PlayerConnections, TheSettingsRequestsOpenTheOptionsDialogAtTheirPages)
{
    QStringList titles;
    bool edit = false;
    std::function<void()> answer = [&] {
        auto *d = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, answer);
            return;
        }
        titles << d->GroupBox8->text();
        if (edit) {
            d->Control<QSpinBox>("uTabSize")->setValue(41);
            d->Button1->click();
        } else {
            d->Button3->click();
        }
    };
    auto open = [&](const std::function<void()> &ATrigger) {
        QTimer::singleShot(0, answer);
        ATrigger();
    };
    open([&] { Form->ColorsandFonts1->trigger(); });
    open([&] { Form->Settings1->trigger(); });
    open([&] { Form->btnGapKillerClick(); });
    EXPECT_EQ(titles, (QStringList{QStringLiteral("View - Style"), QStringLiteral("Recording"),
                                   QStringLiteral("Playback - Miscellaneous")}));
    edit = true;
    open([&] { Form->ColorsandFonts1->trigger(); });
    EXPECT_EQ(Profile()->TabSize, 41);
    TProfileStd saved;
    saved.Read(ProfileFileName());
    EXPECT_EQ(saved.TabSize, 41);
    EXPECT_TRUE(QFileInfo::exists(SystemIni()->FileName()));
}
