// The main playlist zone as the playback control's tabs, on a real main playback over
// generated tracks (manual clock): the last playlist kept, the playing playlist handing
// over before its tab goes, the non-playable refusal, the remembered tab on a cart wall,
// the playlist named without regard to case.
#include "controls/supagecontrol.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/tests/zonetesthost.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistmodel.h"
#include "controls/suvirtualtree.h"

#include <QHeaderView>
#include "player/mainwindow/vc_tabstates.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <deque>

#include <gtest/gtest.h>

namespace {

using namespace vc;
using vctest::Rate;

class PlaylistZoneTest : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        SetProfile(&Prof);
        MainPlayback = Pb.get();
        OldPresenter = SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            Boxes << ACaption + QStringLiteral(": ") + AText;
            return IDYES;
        });
        Window = std::make_unique<QWidget>();
        Strip = new TrkSmartTabs(Window.get());
        Pages = new TSuPageControl2(Window.get());
        Zone = std::make_unique<TPlaylistZone>(Host, *Strip, *Pages);
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
        Zone->SetPlaybackControl(Pc.get());
        Pc->OnCurPlaylistChange.connect([this](int AIndex) { CurChanges.push_back(AIndex); });
    }
    void TearDown() override
    {
        Zone.reset();
        Pc.reset();
        Window.reset();
        MainPlayback = nullptr;
        SetMessageBoxPresenter(OldPresenter);
        SetProfile(nullptr);
        vctest::PlayoutFixture::TearDown();
    }
    // The profile's tabs: P playlist, C cart wall, W web page; playlist tabs get two
    // generated tracks each.
    void Tabs(const char *ATypes)
    {
        Prof.PlaylistTabs->Clear();
        for (int i = 0; ATypes[i]; ++i) {
            TPlaylistTab *t = Prof.PlaylistTabs->Add();
            t->TabType = ATypes[i] == 'P' ? ttPlaylist : ATypes[i] == 'C' ? ttCartWall : ttWeb;
            t->Caption = (ATypes[i] == 'P' ? QStringLiteral("Playlist %1") : QStringLiteral("Tab %1")).arg(i);
        }
        Zone->RebuildPlaylistTabs();
        for (int i = 0; ATypes[i]; ++i)
            if (TPlaylist *pl = Zone->TabPlaylist(i))
                for (int k = 0; k < 2; ++k) {
                    TPlaylistAddParams p;
                    pl->AddTrack(Track(QStringLiteral("t%1_%2.wav").arg(i).arg(k), 3, 300 + 100 * k), p);
                }
    }
    void Click(int AIndex) { Strip->RightClickTabIdx = AIndex; }
    // Tabs "CPP" with playlist 1 playing: deleting its tab hands playback and the queue
    // over to playlist 2, whose next item plays.
    void HandOverWhenThePlayingTabGoes()
    {
        if (!Zone->TabPlaylist(1))
            Tabs("CPP");
        TPlaylist *doomed = Zone->TabPlaylist(1);
        TPlaylist *fallback = Zone->TabPlaylist(2);
        Pc->SetCurPlaylistIdx(1);
        ASSERT_EQ(Pb->CurrentPlaylist(), doomed);
        EXPECT_EQ(Strip->ActiveTab2(), 1);
        Pc->DoStartPlayback(0, 0);
        Run(Rate / 5);
        ASSERT_EQ(Starts.size(), 1u);
        // A queued item of the doomed playlist and one of the fallback.
        Pb->PlaybackQueue().Add(doomed, doomed->GetPlaylistItem(1));
        Pb->PlaybackQueue().Add(fallback, fallback->GetPlaylistItem(1));
        Click(1);
        Zone->Delete2Click();
        EXPECT_EQ(Captions(), (QStringList{"Tab 0", "Playlist 2"}));
        EXPECT_EQ(Pb->CurrentPlaylist(), fallback);
        EXPECT_EQ(Pc->GetCurPlaylistIdx(), 1);
        EXPECT_EQ(Strip->ActiveTab2(), 1);
        EXPECT_EQ(Pages->ActivePageIndex(), 1) << "the fallback page is shown";
        ASSERT_EQ(Pb->PlaybackQueue().Count(), 1);
        EXPECT_EQ(Pb->PlaybackQueue().GetItem(0).Playlist, fallback);
        // The track that was playing ends; the next comes from the fallback playlist.
        Run(Rate * 3);
        ASSERT_GE(Starts.size(), 2u);
        bool fromFallback = false;
        for (int i = 0; i < fallback->Count(); ++i)
            fromFallback |= fallback->GetPlaylistItem(i)->FN == Starts[1].second;
        EXPECT_TRUE(fromFallback) << Starts[1].second.toStdString();
    }
    QStringList Captions() const { return Strip->Tabs(); }

    TProfileStd Prof;
    TMessageBoxPresenter OldPresenter;
    QStringList Boxes;
    std::unique_ptr<QWidget> Window;
    TrkSmartTabs *Strip = nullptr;
    TSuPageControl2 *Pages = nullptr;
    zonetest::TTestZoneHost Host;
    std::unique_ptr<TPlaylistZone> Zone;
    std::unique_ptr<TPlaybackControl> Pc;
    std::vector<int> CurChanges;
};

TEST_F(PlaylistZoneTest, TheLastPlaylistIsKeptAndACartWallGoesAfterTheQuestion)
{
    Tabs("PC");
    Click(0);
    Zone->Delete2Click();
    EXPECT_EQ(Boxes, QStringList{"Error: Can not delete last playlist page"});
    EXPECT_EQ(Captions(), (QStringList{"Playlist 0", "Tab 1"}));
    Boxes.clear();
    Strip->SetActiveTab(1);
    Click(1);
    Zone->Delete2Click();
    EXPECT_EQ(Boxes, QStringList{"Delete tab: Are you sure?"});
    EXPECT_EQ(Captions(), QStringList{"Playlist 0"});
    EXPECT_EQ(Prof.PlaylistTabs->Count(), 1);
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    EXPECT_EQ(Strip->ActiveTab(), 0);
    // Each delete closes the pre-listen first, which may play from the tab.
    EXPECT_EQ(Host.TabsClosing, 2);
}

TEST_F(PlaylistZoneTest, ThePlayingPlaylistHandsOverBeforeItsTabGoes)
{
    HandOverWhenThePlayingTabGoes();
}

TEST_F(PlaylistZoneTest, PlaylistTabsShownInPlaylistFramesPlayAndHandOverAlike)
{
    // A main window closed by an earlier test leaves playlists silent.
    vc::SetPlaybackShutdown(false);
    RegisterPlaylistTabFrames();
    struct Unregister
    {
        ~Unregister() { RegisterZoneFrame(ttPlaylist, {}); }
    } unregister;
    Tabs("CPP");
    auto *fr = dynamic_cast<TPlaylistFr *>(Zone->PageFrame(1));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->Playback(), Pb.get());
    EXPECT_EQ(fr->Model()->rowCount(), 2);
    // Their column layouts go from one to the others.
    auto *other = dynamic_cast<TPlaylistFr *>(Zone->PageFrame(2));
    ASSERT_TRUE(other);
    fr->FLV->header()->resizeSection(pcArtist, 111);
    fr->FLV->header()->setSectionHidden(pcArtist, false);
    Zone->SyncPlaylistColumns(fr);
    EXPECT_EQ(other->FLV->header()->sectionSize(pcArtist), 111);
    EXPECT_FALSE(other->FLV->header()->isSectionHidden(pcArtist));
    HandOverWhenThePlayingTabGoes();
}

TEST_F(PlaylistZoneTest, TheCurrentPlaylistCannotBecomeNonPlayable)
{
    Tabs("PPC");
    Pc->SetCurPlaylistIdx(0);
    Strip->SetActiveTab(1); // the current playlist's tab is not the visible one
    Click(0);
    Zone->Nonplayableplaylist1Click(true);
    EXPECT_EQ(Boxes, QStringList{"Error: Unable to set \"non-playable\" for an active playlist."});
    EXPECT_FALSE(Prof.PlaylistTabs->GetItem(0)->NonPlayable);
    Boxes.clear();
    Strip->SetActiveTab(0);
    Click(1);
    Zone->Nonplayableplaylist1Click(true);
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_TRUE(Prof.PlaylistTabs->GetItem(1)->NonPlayable);
    // Its caption is drawn in italics; a cart tab takes no such option.
    QFont f;
    QColor c;
    Zone->TabFont(1, f, c);
    EXPECT_TRUE(f.italic());
    Click(2);
    Zone->Nonplayableplaylist1Click(true);
    EXPECT_FALSE(Prof.PlaylistTabs->GetItem(2)->NonPlayable);
    // The playback control no longer takes it as current.
    Pc->SetCurPlaylistIdx(1);
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 0);
}

TEST_F(PlaylistZoneTest, TheRememberedTabOpensOnlyWhenItIsAPlaylist)
{
    struct Case { const char *Types; int Last; int Shown; };
    const Case cases[] = {
        {"CPCP", 2, 1}, // a cart wall: the first playlist tab
        {"CPCP", 3, 3},
        {"CPCP", 9, 1}, // beyond the strip
        {"CW", 1, 0},   // no playlist tab at all: page 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Types + std::to_string(c.Last));
        Prof.LastPlaylistTabIndex = c.Last;
        Tabs(c.Types);
        EXPECT_EQ(Strip->ActiveTab(), c.Shown);
        EXPECT_EQ(Pages->ActivePageIndex(), c.Shown);
        EXPECT_EQ(Pages->PageCount(), Prof.PlaylistTabs->Count());
        for (int i = 0; i < Pages->PageCount(); ++i)
            EXPECT_EQ(Zone->PageFrame(i) != nullptr, Prof.PlaylistTabs->GetItem(i)->TabType == ttPlaylist);
    }
}

TEST_F(PlaylistZoneTest, APlaylistIsNamedWithoutRegardToCase)
{
    Tabs("CPP");
    Prof.PlaylistTabs->GetItem(0)->Caption = QStringLiteral("Playlist 0"); // a cart wall of that name
    Prof.PlaylistTabs->GetItem(2)->Caption = QStringLiteral("Playlist 0");
    Prof.PlaylistTabs->GetItem(1)->Caption = QStringLiteral("Morning");
    Zone->SetActivePlaylistByName(QStringLiteral("playlist 0"));
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 2);
    Zone->SetActivePlaylistByName(QStringLiteral("nothing"));
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 2);
    Zone->SetActivePlaylistByName(QStringLiteral("MORNING"));
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 1);
}

TEST_F(PlaylistZoneTest, ShowingAPlaylistWithoutACurrentOneMakesItCurrent)
{
    Tabs("CPP");
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 1) << "the first playlist page shown became current";
    Strip->SetActiveTab(2);
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 1) << "a current playlist stays";
    EXPECT_EQ(Zone->MoveTargets(), (QList<std::pair<QString, int>>{{"Playlist 1", 1}}));
    // The strip follows a page chosen by the playback control, without its own event.
    Pc->SetPlaylistIdx(1);
    EXPECT_EQ(Strip->ActiveTab(), 1);
}

TEST_F(PlaylistZoneTest, AddedTabsAreProposedByTypeAndShown)
{
    Tabs("PC");
    Host.Names = {"Late", "Jingles"};
    const int changes = Host.Changes;
    Zone->Addplaylistplayable1Click(ttPlaylist);
    Zone->Addplaylistplayable1Click(ttCartWall);
    Zone->Addplaylistplayable1Click(ttWeb); // cancelled
    EXPECT_EQ(Host.Questions, (QStringList{"New tab: PL2", "New tab: CART3", "New tab: WEB4"}));
    EXPECT_EQ(Captions(), (QStringList{"Playlist 0", "Tab 1", "Late", "Jingles"}));
    EXPECT_EQ(Host.Changes - changes, 3);
    EXPECT_EQ(Host.FramesAdded, 2);
    EXPECT_EQ(Strip->ActiveTab(), 3);
    EXPECT_EQ(Pages->ActivePageIndex(), 3);
    // The new playlist is one the playback control can play.
    ASSERT_TRUE(Zone->TabPlaylist(2));
    Pc->SetCurPlaylistIdx(2);
    EXPECT_EQ(Pb->CurrentPlaylist(), Zone->TabPlaylist(2));
}

TEST_F(PlaylistZoneTest, MovingTabsKeepsPagesPlaylistsAndTheBoldTab)
{
    Tabs("PCP");
    TPlaylist *p2 = Zone->TabPlaylist(2);
    Pc->SetCurPlaylistIdx(2);
    Strip->moveTab(2, 0);
    EXPECT_EQ(Zone->TabPlaylist(0), p2);
    EXPECT_EQ(Prof.PlaylistTabs->GetItem(0)->Caption, QStringLiteral("Playlist 2"));
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 0);
    EXPECT_EQ(Strip->ActiveTab2(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ZonePageTab(*Pages, i), Prof.PlaylistTabs->GetItem(i));
}

} // namespace

namespace {

// A playlist view that keeps a column layout and, like a real tree, reports its own
// change when a layout is applied to it.
class TColumnsView : public TPlaylistHolderFr, public IPlaylistColumnsFrame
{
public:
    TColumnsView(QWidget *AParent, TPlaylistZone *&AZone) : TPlaylistHolderFr(AParent), Zone(AZone) {}
    static void Copy(const TMyColumns &AFrom, TMyColumns &ATo)
    {
        ATo.Clear();
        for (int i = 0; i < AFrom.Count(); ++i)
            ATo.Add()->Width = AFrom.GetItem(i)->Width;
    }
    void SaveColumns(TMyColumns &AColumns) const override { Copy(Cols, AColumns); }
    void RestoreColumns(const TMyColumns &AColumns) override
    {
        Copy(AColumns, Cols);
        ++Restores;
        Zone->SyncPlaylistColumns(this); // ignored while a sync runs
    }
    TMyColumns Cols;
    int Restores = 0;
    TPlaylistZone *&Zone;
};

TEST_F(PlaylistZoneTest, ColumnLayoutsGoFromOnePlaylistToTheOthers)
{
    static TPlaylistZone *GZone;
    GZone = Zone.get();
    RegisterZoneFrame(ttPlaylist, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) {
        return new TColumnsView(APage, GZone);
    });
    Tabs("PCPP");
    RegisterZoneFrame(ttPlaylist, {});
    auto view = [this](int i) { return dynamic_cast<TColumnsView *>(Zone->PageFrame(i)); };
    ASSERT_TRUE(view(0) && view(2) && view(3));
    view(2)->Cols.Add()->Width = 77;
    Zone->SyncPlaylistColumns(view(2));
    for (int i : {0, 3}) {
        ASSERT_EQ(view(i)->Cols.Count(), 1) << i;
        EXPECT_EQ(view(i)->Cols.GetItem(0)->Width, 77);
        EXPECT_EQ(view(i)->Restores, 1);
    }
    EXPECT_EQ(view(2)->Restores, 0);
    // A frame's column change starts the timer; its tick syncs from the visible playlist.
    Strip->SetActiveTab(3);
    view(3)->Cols.GetItem(0)->Width = 90;
    view(3)->OnColumnsChange(view(3));
    ASSERT_TRUE(Zone->tmrColSync->isActive());
    QTimerEvent tick(Zone->tmrColSync->timerId());
    QCoreApplication::sendEvent(Zone->tmrColSync, &tick);
    EXPECT_EQ(view(0)->Cols.GetItem(0)->Width, 90);
    EXPECT_EQ(view(2)->Cols.GetItem(0)->Width, 90);
    EXPECT_FALSE(Zone->tmrColSync->isActive());
}

} // namespace

// ---- the main window's playlist tabs ----

#include "core/carts.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"

namespace {

class WindowPlaylistTabs : public mainwindowtest::WindowTest
{
};

TEST_F(WindowPlaylistTabs, TheProfilesPlaylistsAreThePlaybackControlsTabs)
{
    QTemporaryDir dir;
    const QString prf = dir.filePath(QStringLiteral("Work.prf"));
    Form->LoadProfile(prf);
    TProfileStd *p = Profile();
    ASSERT_TRUE(p);
    p->PlaylistTabs->Clear();
    p->CartPanelSet->Clear();
    const std::pair<const char *, int> tabs[] = {{"Playlist 0", ttPlaylist}, {"Carts", ttCartWall}, {"Evening", ttPlaylist}};
    for (const auto &[caption, type] : tabs) {
        TPlaylistTab *t = p->PlaylistTabs->Add();
        t->Caption = QLatin1String(caption);
        t->TabType = type;
        p->CartPanelSet->Add();
    }
    p->CartPanelSet->GetItem(1)->Cols = 5;
    p->CartPanelSet->GetItem(1)->Rows = 6;
    // Every load starts from the file (a missing one gives the defaults): store it first.
    ASSERT_TRUE(p->Save(prf, false));
    Form->LoadProfile(prf);
    ASSERT_EQ(PlaybackControl->PageControl(), Form->PlaylistZone());
    EXPECT_EQ(Form->rkSmartTabs1->Tabs(), (QStringList{"Playlist 0", "Carts", "Evening"}));
    TPlaylist *evening = Form->PlaylistZone()->TabPlaylist(2);
    ASSERT_TRUE(evening);
    const QString track = dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(vctest::WriteWav(track, vctest::Rate, 440));
    TPlaylistAddParams ap;
    evening->AddTrack(track, ap);
    Form->PlaylistZone()->SetActivePlaylistByName(QStringLiteral("EVENING"));
    EXPECT_EQ(MainPlayback->CurrentPlaylist(), evening);
    EXPECT_EQ(PlaybackControl->GetCurPlaylistIdx(), 2);
    EXPECT_EQ(Form->rkSmartTabs1->ActiveTab2(), 2);

    // The cart wall has no frame yet: its stored entry goes back into the profile, saved
    // before the second phase of the load (by position) or after it (with its tab).
    for (bool restored : {false, true}) {
        SCOPED_TRACE(restored);
        if (restored) {
            vc::RestoreTabStates({Form->pcPlaylist});
            Form->rkSmartTabs1->moveTab(1, 0);
        }
        ASSERT_TRUE(Form->SaveProfile(prf));
        TProfileStd back;
        back.Read(prf);
        const int cart = restored ? 0 : 1;
        ASSERT_EQ(back.CartPanelSet->Count(), 3);
        EXPECT_EQ(back.CartPanelSet->GetItem(cart)->Cols, 5);
        EXPECT_EQ(back.CartPanelSet->GetItem(cart)->Rows, 6);
        EXPECT_EQ(back.CartPanelSet->GetItem(2)->Cols, 0);
        ASSERT_EQ(back.PlaylistTabs->Count(), 3);
        EXPECT_EQ(back.PlaylistTabs->GetItem(cart)->Caption, QStringLiteral("Carts"));
        EXPECT_EQ(back.LastPlaylistTabIndex, 2);
    }
}

} // namespace
