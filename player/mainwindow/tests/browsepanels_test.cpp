// The browse panels in the work zones: explorer, notepad, search and web tabs get their frames,
// keep their state in their tabs through the profile's save and restore, and "load text"
// reaches a notepad tab.
#include "player/mainwindow/vc_browsepanels.h"
#include "player/mainwindow/vc_searchpanels.h"

#include "controls/supagecontrol.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_zones.h"
#include "player/mainwindow/tests/zonetesthost.h"
#include "player/panels/fr_fileexplorer.h"
#include "player/panels/fr_notepad.h"
#include "player/panels/fr_search.h"
#include "player/panels/fr_webbrowser.h"
#include "player/panels/sushelltreeview.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_commandservices.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vc;

// Two work zones without the main window. A case adds a tab, fills in its stored fields, builds
// its page, and then moves state between tab and frame with RestoreTabStates and SaveTabStates.
// The tab object stands for what the profile keeps, the frame for what the user sees.
class BrowseTabs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetProfile(&Prof);
        // Comes before any page is built, because building a page looks up the frame registered
        // for the tab's type.
        RegisterBrowseTabFrames(Settings);
        Window = std::make_unique<QWidget>();
        for (int z = 0; z < 2; ++z) {
            Strips[z] = new TrkSmartTabs(Window.get());
            Pages[z] = new TSuPageControl2(Window.get());
            SetWorkZone(z, {Strips[z], nullptr, Pages[z]}, Host);
        }
    }
    void TearDown() override
    {
        // The zones point at strips and page controls owned by Window, so they are cleared before
        // it is destroyed. The frame registration and the profile go last, since the frames use
        // them while they live.
        for (int z = 0; z < 2; ++z)
            ClearWorkZone(z);
        Window.reset();
        LeaveBrowseTabFrames();
        SetProfile(nullptr);
    }
    // Adds only the tab's data and no page, so a case can set stored fields before Build, or leave
    // the tab unbuilt.
    TPlaylistTab *AddTab(int AZone, const QString &ACaption, int AType)
    {
        TPlaylistTabs &tabs = *WorkZone(AZone).Tabs;
        TPlaylistTab *t = tabs.Add();
        t->Caption = ACaption;
        t->TabType = AType;
        return t;
    }
    // Builds the page of one tab and returns the frame on it. Callers cast the result to the class
    // they expect, and a null cast means the wrong kind of frame or none.
    QWidget *Build(int AZone, int AIndex, bool ARestoring)
    {
        const TZone z = WorkZone(AZone);
        CreateZoneTabPage(*z.Tabs, *z.TabCtrl, *z.PageCtrl, AIndex, true, ARestoring);
        // The page is looked up through the tab, so the code does not assume that tab and page
        // indexes are equal.
        return ZonePageFrame(*z.PageCtrl, PageOfTab(*z.Tabs, *z.PageCtrl, AIndex));
    }

    QTemporaryDir Dir;
    TProfileStd Prof;
    zonetest::TTestZoneHost Host;
    // The frames' own settings, so no case leaves a changed value to the next.
    TPlayerIni Player;
    TSystemIni System;
    // Must stay below Prof, Player and System, which it is built from: members are initialised in
    // the order of declaration. A case that changes Player after SetUp still affects the frames
    // built later.
    TSettingsRefs Settings{&Prof, Player, System};
    std::unique_ptr<QWidget> Window;
    TrkSmartTabs *Strips[2] = {};
    TSuPageControl2 *Pages[2] = {};
};

TEST_F(BrowseTabs, EveryBrowseTypeHasItsFrame)
{
    EXPECT_TRUE(HasZoneFrame(ttWeb));
    EXPECT_TRUE(HasZoneFrame(ttFileExplorer));
    EXPECT_TRUE(HasZoneFrame(ttNotepad));
    // The extensions are listed without a leading dot.
    for (const char *e : {"mp3", "flac", "m3u", "m3u8"})
        EXPECT_TRUE(ShellTreeExtensions().contains(QLatin1String(e))) << e;
}

TEST_F(BrowseTabs, NotesSurviveTheProfileAndLoadTextReachesThem)
{
    TPlaylistTab *tab = AddTab(1, QStringLiteral("News"), ttNotepad);
    // Rich text in, plain text out: the bold group and the closing paragraph mark leave just
    // "Breaking story", with no extra line.
    tab->NotepadContents = QStringLiteral("{\\rtf1\\ansi {\\b Breaking} story\\par}");
    auto *fr = dynamic_cast<TNotepadFr *>(Build(1, 0, true));
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->Editor()->toPlainText(), QStringLiteral("Breaking story"));
    fr->Editor()->setPlainText(QStringLiteral("Edited on air"));
    // Copies the editor's content back into the tab. It is stored as rich text again although the
    // editor was given plain text.
    SaveTabStates({});
    EXPECT_TRUE(tab->NotepadContents.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(tab->NotepadContents.contains(QStringLiteral("Edited on air")));

    // The scheduler's command, as the player runs it: zone 3 is work zone 1.
    TSchedulerCommandServices svc;
    svc.ShowNotepadText = ShowNotepadText;
    // The command holds the zone, the tab's caption and, after the semicolon, the text. Z3 with
    // "News" finds the tab in work zone 1, and Z2 below means work zone 0.
    EXPECT_EQ(svc.LoadNotepadText(QStringLiteral("load text Z3 News;Traffic at nine")), QString());
    EXPECT_EQ(fr->Editor()->toPlainText(), QStringLiteral("Traffic at nine"));
    // A tab whose page is not built yet keeps the text for its frame.
    TPlaylistTab *later = AddTab(0, QStringLiteral("Later"), ttNotepad);
    EXPECT_EQ(svc.LoadNotepadText(QStringLiteral("load text Z2 Later;Kept")), QString());
    EXPECT_EQ(later->NotepadContents, QStringLiteral("Kept"));
    // The waiting text is plain, while the first tab held rich text, so the frame has to accept
    // both forms.
    auto *built = dynamic_cast<TNotepadFr *>(Build(0, 0, true));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->Editor()->toPlainText(), QStringLiteral("Kept"));
}

TEST_F(BrowseTabs, ExplorerTabsKeepTheirFolder)
{
    // Cleaned so that it compares equal to the path the frames report.
    const QString music = QDir::cleanPath(Dir.path());
    // The list, with its quick-access folders.
    Player.UseExplorerTree = false;
    TPlaylistTab *list = AddTab(0, QStringLiteral("Files"), ttFileExplorer);
    list->FileName = music;
    list->ShowQuickAccessFolders = true;
    list->QuickAccessFolders = {QStringLiteral("/"), music};
    auto *lf = dynamic_cast<TFileExplorerFr *>(Build(0, 0, true));
    ASSERT_NE(lf, nullptr);
    RestoreTabStates({});
    // The folder is loaded in the background, so its state is checked only after the load has
    // finished.
    ASSERT_TRUE(vctest::waitUntil([&] { return lf->FolderLoaded(); }, 10000));
    EXPECT_EQ(lf->Folder(), music);
    EXPECT_EQ(lf->QuickButtons().size(), 2);
    // Emptied so that the values checked after the save can only have come from the frame.
    list->FileName.clear();
    list->QuickAccessFolders.clear();
    SaveTabStates({});
    EXPECT_EQ(list->FileName, music);
    EXPECT_EQ(list->QuickAccessFolders, (QStringList{QStringLiteral("/"), music}));
    EXPECT_TRUE(list->ShowQuickAccessFolders);

    // The tree: only the folder.
    Player.UseExplorerTree = true;
    TPlaylistTab *tree = AddTab(1, QStringLiteral("Tree"), ttFileExplorer);
    tree->FileName = music;
    auto *tf = dynamic_cast<TFileExplorerTreeFr *>(Build(1, 0, true));
    ASSERT_NE(tf, nullptr);
    RestoreTabStates({});
    // Selecting the folder in the tree also takes time after the restore, hence the wait.
    ASSERT_TRUE(vctest::waitUntil([&] { return tf->Tree()->SelectedPath() == music; }, 10000));
    tree->FileName.clear();
    SaveTabStates({});
    EXPECT_EQ(tree->FileName, music);
}

TEST_F(BrowseTabs, ASearchTabKeepsItsFieldOrderAndColumns)
{
    // Search frames have their own registration, apart from the one in SetUp, and it is taken back
    // at the end of the case.
    RegisterSearchTabFrames(Settings);
    TPlaylistTab *tab = AddTab(0, QStringLiteral("Find"), ttSearch);
    tab->SearchIdx = sfAlbum;
    tab->SearchSortDir = -1;
    auto *fr = dynamic_cast<TSearchFr *>(Build(0, 0, true));
    ASSERT_NE(fr, nullptr);
    // Building the frame is not the last step: field and sort direction are checked after the
    // restore, which works on the tabs of the zones.
    RestoreTabStates({});
    EXPECT_EQ(fr->FieldIdx(), sfAlbum);
    EXPECT_EQ(fr->SearchSortDir(), -1);

    // Each value differs from the restored one, so the save must really read the frame: album
    // becomes genre and -1 becomes 1.
    fr->ChooseField(sfGenre);
    fr->SetSearchSortDir(1);
    fr->List()->setColumnWidth(1, 177);
    SaveTabStates({});
    EXPECT_EQ(tab->SearchIdx, sfGenre);
    EXPECT_EQ(tab->SearchSortDir, 1);
    ASSERT_TRUE(tab->GetCols());
    ASSERT_GT(tab->GetCols()->Count(), 1);

    // A tab read back with those values, as after a restart, gets a frame as it was left.
    TPlaylistTab *copy = AddTab(1, QStringLiteral("Find"), ttSearch);
    copy->SearchIdx = tab->SearchIdx;
    // Deliberately not the first tab's 1, so the -1 found later must come from this tab and not
    // from the other frame.
    copy->SearchSortDir = -1;
    for (int i = 0; i < tab->GetCols()->Count(); ++i) {
        const TMyColumn *from = tab->GetCols()->Items(i);
        // The new tab gets column entries of its own, filled value by value, so the two tabs share
        // none.
        TMyColumn *to = copy->GetCols()->Add();
        to->Width = from->Width;
        to->Pos = from->Pos;
        to->Visible = from->Visible;
    }
    auto *again = dynamic_cast<TSearchFr *>(Build(1, 0, true));
    ASSERT_NE(again, nullptr);
    // Two search tabs must not share a frame, or the checks below would look at the one already
    // changed.
    ASSERT_NE(again, fr);
    RestoreTabStates({});
    EXPECT_EQ(again->FieldIdx(), sfGenre);
    EXPECT_EQ(again->SearchSortDir(), -1);
    EXPECT_EQ(again->List()->columnWidth(1), 177);
    LeaveSearchTabFrames();
}

TEST_F(BrowseTabs, AWebTabKeepsItsAddress)
{
    TPlaylistTab *tab = AddTab(0, QStringLiteral("Web"), ttWeb);
    tab->FileName = QStringLiteral("http://127.0.0.1:9/none.html");
    auto *fr = dynamic_cast<TWebBrowserFr *>(Build(0, 0, true));
    ASSERT_NE(fr, nullptr);
    RestoreTabStates({}); // the window is not shown: the address waits in the box
    EXPECT_EQ(fr->AddressText(), tab->FileName);
    EXPECT_EQ(fr->View(), nullptr);
    // No page was ever opened, so the save has to take the address from the box.
    tab->FileName.clear();
    SaveTabStates({});
    EXPECT_EQ(tab->FileName, QStringLiteral("http://127.0.0.1:9/none.html"));
}

} // namespace
