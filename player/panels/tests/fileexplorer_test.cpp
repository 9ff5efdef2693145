// The folder tree and the two explorer frames on a tree of folders made at test time:
// what is shown and in which order, opening at a path (and giving up after 21 steps), a
// reading held back by the test while the window goes on, and the explorers adding real
// MP3 files to a real playlist frame through the active playlist tab.
#include "player/panels/fr_fileexplorer.h"
#include "player/panels/sushelltreeview.h"
#include "player/panels/tests/playlistframe_fixture.h"
#include "player/playout/tests/playlistframe_testutil.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/systemini.h"
#include "playback/m3u.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "testsupport/testutil.h"
#include "controls/suaccessible.h"
#include "core/uihelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Creates an empty file along with its missing parent folders, and empties one that exists. A
// failed ASSERT leaves only this helper, so the calling test runs on.
void Touch(const QString &APath)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << APath.toStdString();
}

// Column 0 of the direct children in display order, a placeholder included. The node must not be
// null.
QStringList ChildCaptions(const QTreeWidgetItem *ANode)
{
    QStringList l;
    for (int i = 0; i < ANode->childCount(); ++i)
        l << ANode->child(i)->text(0);
    return l;
}

// Searches the nodes loaded so far, so null means either that the path does not exist or that its
// folder has not been read. Nodes without a shell item, such as placeholders, are passed over. The
// result is valid only until its parent is read again, collapsed or the tree is rebuilt.
QTreeWidgetItem *NodeOfPath(QTreeWidget &ATree, const QString &APath)
{
    for (QTreeWidgetItemIterator it(&ATree); *it; ++it)
        if (const TShellItem *i = TSuShellTreeView::ItemOf(*it); i && i->Path() == APath)
            return *it;
    return nullptr;
}

// The second condition keeps a tree that has no nodes yet from counting as finished.
bool Settled(const TSuShellTreeView &ATree)
{
    return ATree.RunningEnumerations() == 0 && ATree.topLevelItemCount() > 0;
}

// The events carry no text, so they trigger key handlers but type nothing; tests of the search box
// set its text first.
void Key(QWidget *ATarget, int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, AKey, AMods);
    QApplication::sendEvent(ATarget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, AMods);
    QApplication::sendEvent(ATarget, &release);
}

// Holds back readings of one folder until released; bounded, so a broken tree fails
// instead of hanging.
class ReadingGate
{
public:
    // The hook belongs to the class, not to one tree, so only one gate can be in force at a time.
    // It captures this, which is why the destructor has to take it out again.
    explicit ReadingGate(const QString &APath) : FPath(APath)
    {
        TSuShellTreeView::SetEnumerationGate([this](const QString &AFolder) {
            if (AFolder != FPath)
                return;
            std::unique_lock g(FLock);
            FHeld = true;
            // Waits in the thread that reads the folder. The predicate lets a reading that arrives
            // after Release pass at once, and it guards against spurious wake-ups.
            FCond.wait_for(g, std::chrono::seconds(20), [this] { return FReleased; });
        });
    }
    ~ReadingGate()
    {
        // Wakes a waiting reading even when a failed ASSERT left the test before its own Release;
        // otherwise it would sit out the 20 seconds.
        Release();
        TSuShellTreeView::SetEnumerationGate({});
    }
    // Turns true when the reading reaches the gate and stays true after the release, so it tells
    // that the reading has begun, not that it is still waiting.
    bool Held()
    {
        std::lock_guard g(FLock);
        return FHeld;
    }
    void Release()
    {
        {
            // The flag changes under the lock so that the waiting thread cannot miss the
            // notification between testing the flag and going to sleep.
            std::lock_guard g(FLock);
            FReleased = true;
        }
        FCond.notify_all();
    }

private:
    QString FPath;
    std::mutex FLock;
    std::condition_variable FCond;
    bool FHeld = false;
    bool FReleased = false;
};

// A tree over a temporary music folder. Each test opens the tree itself through OpenAt or
// InitTree, since SetUp only creates the files and shows the empty widget.
class ShellTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The tests compare paths as plain strings, so the root is brought to its cleaned form
        // first.
        Root = QDir::cleanPath(Dir.path());
        Music = Root + QStringLiteral("/music");
        // The names cover the cases: numbers that sort differently as text and as numbers, an
        // upper-case extension, an extension that is not accepted, none at all, and folders with a
        // file inside.
        for (const char *f : {"track10.mp3", "track2.mp3", "Zed.MP3", "notes.txt", "list.m3u", "sub/inner.mp3",
                              "Album 1/a.mp3", "noext"})
            Touch(Music + QLatin1Char('/') + QLatin1String(f));
        // The extension list is shared by reference beyond this fixture, so it is saved here and
        // put back in TearDown.
        OldExt = ShellTreeExtensions();
        ShellTreeExtensions() = {QStringLiteral("mp3"), QStringLiteral("m3u")};
        Tree.resize(400, 600);
        Tree.show();
    }
    void TearDown() override { ShellTreeExtensions() = OldExt; }
    void OpenAt(const QString &APath)
    {
        // Ends when no reading runs and no path is pending any more. Both are needed, because
        // between two steps of the walk there may be no reading although the path is not reached
        // yet. A path that cannot be found also ends the wait, so callers check the selection
        // themselves.
        Tree.InitTree(APath);
        ASSERT_TRUE(vctest::waitUntil([this] { return Settled(Tree) && Tree.PendingPath().isEmpty(); }, 10000))
            << "pending " << Tree.PendingPath().toStdString();
    }

    QTemporaryDir Dir;
    QString Root, Music;
    QStringList OldExt;
    TSuShellTreeView Tree;
};

TEST_F(ShellTree, ShowsFoldersThenAcceptedFilesInNaturalOrder)
{
    OpenAt(Music);
    EXPECT_EQ(Tree.SelectedPath(), Music);
    QTreeWidgetItem *music = NodeOfPath(Tree, Music);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isExpanded());
    // Folders first; "track2" before "track10"; the extension in any case; the text
    // file and the file without extension are not shown.
    EXPECT_EQ(ChildCaptions(music), (QStringList{QStringLiteral("Album 1"), QStringLiteral("sub"),
                                                  QStringLiteral("list.m3u"), QStringLiteral("track2.mp3"),
                                                  QStringLiteral("track10.mp3"), QStringLiteral("Zed.MP3")}));
    // Folders carry a placeholder until they are opened; files have no children.
    QTreeWidgetItem *sub = NodeOfPath(Tree, Music + QStringLiteral("/sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ChildCaptions(sub), QStringList{QStringLiteral("...")});
    EXPECT_EQ(NodeOfPath(Tree, Music + QStringLiteral("/track2.mp3"))->childCount(), 0);

    // The Desktop level: the file system's root and home among the top node's items.
    QTreeWidgetItem *desktop = Tree.topLevelItem(0);
    EXPECT_EQ(desktop->text(0), QStringLiteral("Desktop"));
    EXPECT_EQ(Tree.topLevelItemCount(), 1);
    EXPECT_TRUE(ChildCaptions(desktop).contains(QStringLiteral("/")));

    // A selected file: its folder with a trailing slash.
    Tree.clearSelection();
    // Looked up by path; the node exists because OpenAt has already expanded its parent.
    QTreeWidgetItem *t2 = NodeOfPath(Tree, Music + QStringLiteral("/track2.mp3"));
    Tree.setCurrentItem(t2);
    EXPECT_EQ(Tree.SelectedPath(), Music + QStringLiteral("/track2.mp3"));
    EXPECT_EQ(Tree.SelectedFolder(), Music + QLatin1Char('/'));
}

TEST_F(ShellTree, EveryExpansionReadsTheFolderAnew)
{
    OpenAt(Music);
    QTreeWidgetItem *sub = NodeOfPath(Tree, Music + QStringLiteral("/sub"));
    Tree.expandItem(sub);
    // The caption is compared as well, because the placeholder "..." is also a single child and
    // the count alone would be true before the reading.
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(Tree) && ChildCaptions(sub).size() == 1 &&
                                               ChildCaptions(sub)[0] == QLatin1String("inner.mp3"); }));
    Tree.collapseItem(sub);
    // Collapsing throws the children away and puts the placeholder back, which is what makes the
    // next expansion read again. Pointers to the old children are dead from here on.
    EXPECT_EQ(ChildCaptions(sub), QStringList{QStringLiteral("...")});
    Touch(Music + QStringLiteral("/sub/another.mp3"));
    Tree.expandItem(sub);
    // Two children can come only from a fresh reading: the placeholder is one, and the first
    // reading also gave one.
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(Tree) && ChildCaptions(sub).size() == 2; }));
    EXPECT_EQ(ChildCaptions(sub), (QStringList{QStringLiteral("another.mp3"), QStringLiteral("inner.mp3")}));
}

TEST_F(ShellTree, APathThatIsNotThereAndAnEmptyPathSelectNothing)
{
    // An empty path opens no folder but still fills the Desktop level.
    OpenAt(QString());
    EXPECT_EQ(Tree.SelectedPath(), QString());
    EXPECT_GT(Tree.topLevelItem(0)->childCount(), 0);
    // A missing leaf: the walk opens what exists and stops without a candidate.
    OpenAt(Music + QStringLiteral("/gone/deeper"));
    EXPECT_EQ(Tree.SelectedPath(), QString());
    EXPECT_TRUE(NodeOfPath(Tree, Music)->isExpanded());
}

TEST_F(ShellTree, TheWalkGivesUpAfterTwentyOneSteps)
{
    QString deep = Root + QStringLiteral("/deep");
    // Makes "deep" and 25 levels below it, more than 21 steps wherever the temporary folder lies.
    for (int i = 0; i < 25; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    Tree.InitTree(deep);
    // OpenAt cannot be used here: it waits for the pending path to become empty, and after giving
    // up the path stays pending.
    ASSERT_TRUE(vctest::waitUntil([this] { return Settled(Tree) && Tree.PathInitCnt() == 21; }, 20000));
    // No reading runs, so no further step can come: the path stays unopened.
    EXPECT_EQ(Tree.PathInitCnt(), 21);
    EXPECT_EQ(Tree.PendingPath(), deep);
    EXPECT_EQ(Tree.SelectedPath(), QString());
    EXPECT_EQ(NodeOfPath(Tree, deep), nullptr);
}

TEST_F(ShellTree, AHeldReadingLeavesTheWindowRunningAndRefusesASecondExpansion)
{
    OpenAt(Music);
    QTreeWidgetItem *sub = NodeOfPath(Tree, Music + QStringLiteral("/sub"));
    ASSERT_NE(sub, nullptr);
    // Installed after OpenAt and before the expansion, so that precisely the reading started below
    // is caught.
    ReadingGate gate(Music + QStringLiteral("/sub"));
    Tree.expandItem(sub);
    ASSERT_TRUE(vctest::waitUntil([&] { return gate.Held(); }));
    // The main thread goes on: timers fire while the folder is being read.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // Five timeouts can be counted only if the event loop keeps turning while the reading is held.
    ASSERT_TRUE(vctest::waitUntil([&] { return ticks >= 5; }));
    EXPECT_TRUE(TSuShellTreeView::ItemOf(sub)->IsEnumThreadRunning());
    EXPECT_EQ(ChildCaptions(sub), QStringList{QStringLiteral("...")});
    // The placeholder shown meanwhile is no path.
    Tree.setCurrentItem(sub->child(0));
    EXPECT_EQ(Tree.SelectedPath(), QString());
    // A second expansion while the first reading runs is refused.
    Tree.collapseItem(sub);
    // Collapsing does not cancel the reading, so the node stays locked until the result has
    // arrived.
    EXPECT_FALSE(Tree.CanExpand(sub));
    Tree.expandItem(sub);
    EXPECT_FALSE(sub->isExpanded());
    gate.Release();
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(Tree); }));
    // The result fills the node although it was collapsed in the meantime and the second expansion
    // was refused.
    EXPECT_EQ(ChildCaptions(sub), QStringList{QStringLiteral("inner.mp3")});
    EXPECT_FALSE(TSuShellTreeView::ItemOf(sub)->IsEnumThreadRunning());
    EXPECT_TRUE(Tree.CanExpand(sub));
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(Tree); }));
}

TEST_F(ShellTree, ANodeDeletedDuringItsReadingDropsTheResult)
{
    OpenAt(Music);
    ReadingGate gate(Music + QStringLiteral("/sub"));
    QTreeWidgetItem *sub = NodeOfPath(Tree, Music + QStringLiteral("/sub"));
    Tree.expandItem(sub);
    ASSERT_TRUE(vctest::waitUntil([&] { return gate.Held(); }));
    // The variable sub dangles after this call, so the check below searches by path instead of
    // using it.
    Tree.InitTree(QString()); // every node goes, the held reading with its item
    gate.Release();
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(Tree); }));
    // The late result must not turn up anywhere in the new tree, whose nodes are all different
    // ones.
    EXPECT_EQ(NodeOfPath(Tree, Music + QStringLiteral("/sub/inner.mp3")), nullptr);
}

TEST_F(ShellTree, IconsArriveForTheRowsOnScreen)
{
    OpenAt(Music);
    // Icons come in after the rows themselves, hence the polling. Both looked-up nodes exist,
    // since OpenAt has loaded the music folder.
    ASSERT_TRUE(vctest::waitUntil([&] {
        return !NodeOfPath(Tree, Music + QStringLiteral("/track2.mp3"))->icon(0).isNull() &&
               TSuShellTreeView::ItemOf(NodeOfPath(Tree, Music + QStringLiteral("/sub")))->IconKnown();
    }));
}

// ---- the frames over a real playlist ---------------------------------------------------------

class Explorers : public paneltest::PlaylistFrameFixture
{
protected:
    // Needs an ffmpeg with the libmp3lame encoder; without it the exit code is not 0 and the
    // assertion fails. The track is a real one-second MP3, its copy provides the second name,
    // "Album 1" stays empty, and readme.txt is there to be filtered out.
    void ConfigureFrame() override
    {
        ASSERT_TRUE(Files.isValid());
        Music = QDir::cleanPath(Files.path()) + QStringLiteral("/music");
        ASSERT_TRUE(QDir().mkpath(Music + QStringLiteral("/Album 1")));
        const QString first = Music + QStringLiteral("/track2.mp3");
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                                      QStringLiteral("libmp3lame"), first}),
                  0);
        ASSERT_TRUE(QFile::copy(first, Music + QStringLiteral("/track10.mp3")));
        Touch(Music + QStringLiteral("/readme.txt"));
        // Has to run before the supported extensions are copied into the tree's list below.
        InitSupportedExtensions();
        OldExt = ShellTreeExtensions();
        ShellTreeExtensions() = SupportedExtensions();
    }
    void ReleaseFrame() override { ShellTreeExtensions() = OldExt; }
    void SetUp() override
    {
        // The base comes first because the lines below use its playlist frame and profile.
        paneltest::PlaylistFrameFixture::SetUp();
        TPlaylistTab *tab = Prof.PlaylistTabs->Count() > 0 ? Prof.PlaylistTabs->GetItem(0) : Prof.PlaylistTabs->Add();
        tab->TabType = 0;
        Tabs = std::make_unique<playouttest::TOneTab>(Fr.get());
        Control.SetPageControl(Tabs.get());
        // The explorers find the active playlist through this global, so it points to the test's
        // own control, whose single tab holds the fixture's frame.
        OldControl = ::PlaybackControl;
        ::PlaybackControl = &Control;
    }
    void TearDown() override
    {
        ::PlaybackControl = OldControl;
        // The global is restored before the base takes the frame down, so it no longer leads to a
        // frame that is going away.
        paneltest::PlaylistFrameFixture::TearDown();
    }
    // The full file names in playlist order, which can be compared directly with paths built from
    // Music.
    QStringList PlaylistFiles()
    {
        QStringList l;
        for (int i = 0; i < L().Count(); ++i)
            l << L().GetPlaylistItem(i)->FN;
        return l;
    }

    QTemporaryDir Files;
    QString Music;
    QStringList OldExt;
    TPlaybackControl Control;
    std::unique_ptr<playouttest::TOneTab> Tabs;
    TPlaybackControl *OldControl = nullptr;
    TPlayerIni Player;
    TSystemIni System;
    // Declared after Player and System because members are initialised in order of declaration and
    // this one refers to both.
    vc::TSettingsRefs Settings{&Prof, Player, System};
};

TEST_F(Explorers, TheListShowsTracksAndAddsThemByDoubleClickAndInsert)
{
    TFileExplorerFr fr(Settings);
    fr.Init();
    fr.resize(300, 500);
    fr.show();
    fr.SetFolder(Music);
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.FolderLoaded(); }, 10000));
    QAbstractItemModel *m = fr.List()->model();
    QStringList shown;
    // The rows are collected anew on each poll, since the model may still be filling or sorting
    // after the folder counts as loaded. Waiting for one file and the folder avoids comparing a
    // partial list.
    ASSERT_TRUE(vctest::waitUntil([&] {
        shown.clear();
        for (int r = 0; r < m->rowCount(fr.List()->rootIndex()); ++r)
            shown << m->index(r, 0, fr.List()->rootIndex()).data().toString();
        return shown.contains(QStringLiteral("track10.mp3")) && shown.contains(QStringLiteral("Album 1"));
    }));
    // The entry for the parent folder is dropped, so the comparison covers only the folder's own
    // content: folders first, then 2 before 10, without readme.txt.
    shown.removeAll(QStringLiteral(".."));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Album 1"), QStringLiteral("track2.mp3"), QStringLiteral("track10.mp3")}));

    // With 1 a double click adds the file to the playlist; the value 2 further down shows the
    // contrast.
    Prof.OtherListsDoubleClickFunction = 1;
    ASSERT_TRUE(fr.SelectName(QStringLiteral("track10.mp3")));
    fr.DoubleClickSelected();
    EXPECT_EQ(PlaylistFiles(), QStringList{Music + QStringLiteral("/track10.mp3")});
    ASSERT_TRUE(fr.SelectName(QStringLiteral("track2.mp3")));
    // Insert with Shift must leave the count at 1, while the plain key right after it raises it to
    // 2.
    Key(fr.List(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(L().Count(), 1);
    Key(fr.List(), Qt::Key_Insert);
    EXPECT_EQ(L().Count(), 2);
    // Another double-click function does nothing with a file.
    Prof.OtherListsDoubleClickFunction = 2;
    fr.DoubleClickSelected();
    EXPECT_EQ(L().Count(), 2);

    // A folder opens in the list; a folder that is not there falls back to "/".
    ASSERT_TRUE(fr.SelectName(QStringLiteral("Album 1")));
    // The function is still 2 here, so opening a folder does not depend on that setting; it
    // governs files only.
    fr.DoubleClickSelected();
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.FolderLoaded(); }, 10000));
    EXPECT_EQ(fr.Folder(), Music + QStringLiteral("/Album 1"));
    fr.SetFolder(Music + QStringLiteral("/missing"));
    // The folder name itself is polled, because the fallback need not have happened when SetFolder
    // returns.
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.Folder() == QLatin1String("/"); }, 10000));
    EXPECT_EQ(L().Count(), 2);
}

TEST_F(Explorers, QuickAccessButtons)
{
    TFileExplorerFr fr(Settings);
    fr.Init();
    fr.SetShowQuickAccessFolders(true);
    EXPECT_TRUE(fr.QuickButtons().isEmpty());
    // The frame is never shown in this test, so isVisible would be false for every child; isHidden
    // tells the hint's own state.
    EXPECT_FALSE(fr.QuickHint()->isHidden());
    // The third folder does not exist and has a name of 80 letters: a button is made all the same,
    // and its caption is too long for it.
    fr.SetQuickAccessFolders({QStringLiteral("/"), Music, Music + QStringLiteral("/") + QString(80, QLatin1Char('x'))});
    fr.RebuildQuickAccess();
    QList<TSuButtonAcc *> b = fr.QuickButtons();
    ASSERT_EQ(b.size(), 3);
    EXPECT_TRUE(fr.QuickHint()->isHidden());
    QStringList captions;
    for (TSuButtonAcc *x : b)
        captions << x->text();
    // A button bears the last part of its path, except that the root keeps "/". The third caption
    // is left out here and judged by its width.
    EXPECT_EQ(captions.mid(0, 2), (QStringList{QStringLiteral("/"), QStringLiteral("music")}));
    EXPECT_EQ(b[2]->width(), ScaleByDPI(150)); // a long name is cut to the widest button
    // The short caption "/" gets the lower limit, so widths run from 75 to 150 before scaling by
    // DPI.
    EXPECT_EQ(b[0]->width(), ScaleByDPI(75));
    fr.DeleteQuickAccessFolder(0);
    EXPECT_EQ(fr.QuickAccessFolders().size(), 2);
    // The folder list shrinks at once but the buttons may follow later, so the test waits before
    // it clicks. Index 0 is the music folder by then.
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.QuickButtons().size() == 2; }));
    fr.QuickButtons()[0]->click();
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.FolderLoaded(); }, 10000));
    EXPECT_EQ(fr.Folder(), Music);
}

TEST_F(Explorers, TheTreeFindsAddsAndIgnoresShiftInsert)
{
    TFileExplorerTreeFr fr(Settings);
    fr.Init();
    fr.resize(300, 500);
    fr.show();
    fr.SetFolder(Music);
    // The selection is part of the condition because a tree may be settled between two steps on
    // the way to the folder.
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(*fr.Tree()) && fr.Tree()->SelectedPath() == Music; }, 10000));
    EXPECT_EQ(fr.Folder(), Music);

    // The search ignores case, and "TRACK1" fits track10.mp3 but not track2.mp3.
    fr.SearchBar()->setText(QStringLiteral("TRACK1"));
    Key(fr.SearchBar(), Qt::Key_1);
    EXPECT_EQ(fr.Tree()->SelectedPath(), Music + QStringLiteral("/track10.mp3"));
    // Although track10 is selected, typing the shorter text leads to track2, the first match in
    // display order; Return then goes on to the next match.
    fr.SearchBar()->setText(QStringLiteral("track"));
    Key(fr.SearchBar(), Qt::Key_K);
    EXPECT_EQ(fr.Tree()->SelectedPath(), Music + QStringLiteral("/track2.mp3"));
    Key(fr.SearchBar(), Qt::Key_Return);
    EXPECT_EQ(fr.Tree()->SelectedPath(), Music + QStringLiteral("/track10.mp3"));
    // An empty text matches nothing instead of every node.
    EXPECT_FALSE(fr.FindNodeByText(QString(), false));

    Key(fr.Tree(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(L().Count(), 0);
    Key(fr.Tree(), Qt::Key_Insert);
    // The file added is the one the search selected last; the ignored Shift+Insert did not move
    // the selection.
    EXPECT_EQ(PlaylistFiles(), QStringList{Music + QStringLiteral("/track10.mp3")});
    // A folder is not added.
    fr.FindNodeByText(QStringLiteral("Album"), false);
    Key(fr.Tree(), Qt::Key_Insert);
    EXPECT_EQ(L().Count(), 1);

    // A folder that is not there opens the Desktop level.
    fr.SetFolder(Music + QStringLiteral("/missing"));
    // The old tree could already pass as settled, so the wait also requires the music node to be
    // gone, which proves that the tree was rebuilt.
    ASSERT_TRUE(vctest::waitUntil([&] { return Settled(*fr.Tree()) && !NodeOfPath(*fr.Tree(), Music); }, 10000));
    EXPECT_EQ(fr.Tree()->SelectedPath(), QString());
}

} // namespace
