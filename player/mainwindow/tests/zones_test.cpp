// The tab zones with real strips and page controls over a profile's collections: the zone
// invariants after command sequences, with and without fixed tabs, the proposals, the
// binding, the cart-wall file names, and the tab states kept through save and restore.
#include "controls/supagecontrol.h"
#include "core/carts.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_zones.h"
#include "player/mainwindow/tests/zonetesthost.h"
#include "player/playout/tests/playout_testutil.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

using namespace vc;

// A cart wall as the zone sees it: it remembers the files and the entry it was given.
class TCartStandIn : public QWidget, public ICartWallFrame
{
public:
    bool LoadCartWall(const QString &AFileName) override
    {
        Loaded << AFileName;
        return true;
    }
    bool SaveCartWall(const QString &AFileName) override
    {
        Saved << AFileName;
        return true;
    }
    void ResizeGrid() override {}
    int HotKeyBase() const override { return Base; }
    void SetHotKeyBase(int ABase) override { Base = ABase; }
    bool OneAtATime() const override { return One; }
    void SetOneAtATime(bool AValue) override { One = AValue; }
    // The caption is left alone here, so the empty captions expected after a save have to come
    // from the saving code, not from the wall.
    void SaveToEntry(TCartPanelSetItem &AEntry) const override
    {
        AEntry.Cols = Cols;
        AEntry.Rows = Rows;
        AEntry.HotKeyBase = Base;
        AEntry.OneAtATime = One;
    }
    void SetCartFont(const TFont &AFont) override { FontName = AFont.Name; }
    void RestoreFromEntry(const TCartPanelSetItem &AEntry) override
    {
        // An entry with either factor 0 carries no grid, so the present size stays, while the
        // hot-key base and the one-at-a-time flag below are taken over regardless. An entry of 0
        // columns with base 1 thus leaves a new wall at 4 x 3 with base 1.
        if (AEntry.Cols * AEntry.Rows != 0) {
            Cols = AEntry.Cols;
            Rows = AEntry.Rows;
        }
        Base = AEntry.HotKeyBase;
        One = AEntry.OneAtATime;
    }
    QStringList Loaded, Saved;
    QString FontName;
    // Tests read 4 x 3 as "no grid was restored", so entries that should be noticed must use other
    // sizes.
    int Cols = 4, Rows = 3, Base = 0;
    bool One = false;
};

// Builds four work zones on one hidden window, each a strip with its page control. Zones 0 to 2
// have only their own tabs; zone 3 has four fixed captions first, so its own tabs start at caption
// 4. Commands go through the global zone handler and act on the zone bound last, hence a test
// calls UpdateTabVars before its first command.
class ZoneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        // The profile, the message box presenter and the frame factory are global state pointing
        // into this fixture; TearDown has to undo each of them before the members die.
        SetProfile(&Prof);
        // Message boxes are recorded as "caption: text" and answered with Yes at once, so no modal
        // box can block a test and a confirmation lets the command go on.
        OldPresenter = SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            Boxes << ACaption + QStringLiteral(": ") + AText;
            return IDYES;
        });
        RegisterZoneFrame(ttCartWall, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) {
            return new TCartStandIn; // the zone gives it its page
            (void)APage;
        });
        // The window owns the strips, the page controls and the fixed pages as Qt children; the
        // raw pointers in the fixture must not be deleted on their own.
        Window = std::make_unique<QWidget>();
        for (int z = 0; z < 4; ++z) {
            Strips[z] = new TrkSmartTabs(Window.get());
            Pages[z] = new TSuPageControl2(Window.get());
            if (z == 3)
                Strips[z]->FixedTabs = 4;
        }
        FixedPages = new QWidget(Window.get());
        // There must be as many captions here as FixedTabs says, four, or the offset between
        // captions and collection items is wrong. They are added before the events objects exist,
        // so adding them calls no zone handler and leaves FixedShown empty.
        for (const char *c : {"File Explorer", "Search", "Schedule", "FX"})
            Strips[3]->addTab(QLatin1String(c));
        for (int z = 0; z < 4; ++z) {
            SetWorkZone(z, {Strips[z], nullptr, Pages[z]}, Host);
            // Zone 3 alone gets the widget with the fixed pages. The callback notes each fixed
            // caption index that the events object asks to show.
            Events[z] = std::make_unique<TWorkZoneEvents>(Host, z, *Strips[z], *Pages[z], z == 3 ? FixedPages : nullptr,
                                                          [this](int AIndex) { FixedShown.push_back(AIndex); });
        }
    }
    void TearDown() override
    {
        // The order matters: the zones are cleared while their widgets still live, then the events
        // objects go, which were handed references to strips and pages, and last the window
        // deletes those widgets.
        for (int z = 0; z < 4; ++z)
            ClearWorkZone(z);
        for (auto &e : Events)
            e.reset();
        Window.reset();
        RegisterZoneFrame(ttCartWall, {});
        SetMessageBoxPresenter(OldPresenter);
        SetProfile(nullptr);
    }
    TPlaylistTabs &TabsOf(int AZone) { return *WorkZone(AZone).Tabs; }

    // Caption F + i, page i and tab i agree; the page shown is the active caption's; the
    // placeholder shows exactly when a zone without fixed tabs is empty.
    void ExpectInvariants(int AZone, const std::string &AStep)
    {
        SCOPED_TRACE(AStep);
        TrkSmartTabs &s = *Strips[AZone];
        TSuPageControl2 &p = *Pages[AZone];
        TPlaylistTabs &t = TabsOf(AZone);
        const int f = s.FixedTabs;
        // An ASSERT is needed because the loop below indexes pages by the collection's count. It
        // leaves only this helper; the calling test runs on to its next step.
        ASSERT_EQ(p.PageCount(), t.Count());
        // The placeholder is one caption with empty text, so the strip counts one tab while the
        // collection has none. The sum checked below would fail here, hence the early return.
        if (f == 0 && t.Count() == 0) {
            EXPECT_EQ(s.Tabs(), QStringList{QString()}) << "placeholder";
            EXPECT_EQ(p.ActivePageIndex(), -1);
            return;
        }
        ASSERT_EQ(s.TabCount(), f + t.Count());
        // Captions are offset by the fixed tabs, pages are not: with f = 4, item 1 is caption 5
        // but page 1.
        for (int i = 0; i < t.Count(); ++i) {
            EXPECT_EQ(s.tabText(f + i), t.GetItem(i)->Caption) << i;
            EXPECT_EQ(ZonePageTab(p, i), t.GetItem(i)) << i;
            const bool cart = t.GetItem(i)->TabType == ttCartWall;
            EXPECT_EQ(dynamic_cast<TCartStandIn *>(ZonePageFrame(p, i)) != nullptr, cart) << i;
        }
        // While a fixed caption is active, the user pages are hidden and their active index is not
        // tied to the strip, so it is checked only for own tabs.
        if (s.ActiveTab() >= f) {
            EXPECT_EQ(p.ActivePageIndex(), s.ActiveTab() - f);
        }
    }

    TProfileStd Prof;
    TMessageBoxPresenter OldPresenter;
    QStringList Boxes;
    zonetest::TTestZoneHost Host;
    // Answers for the name prompt, taken in order; a prompt that finds none left counts as
    // cancelled. These three references alias members of Host, so Host has to be declared before
    // them.
    std::deque<QString> &Names = Host.Names;
    QStringList &Presets = Host.Questions;
    QString &ChosenFile = Host.ChosenFile;
    std::unique_ptr<QWidget> Window;
    TrkSmartTabs *Strips[4] = {};
    TSuPageControl2 *Pages[4] = {};
    QWidget *FixedPages = nullptr;
    // Declared after Window, so the events objects are destroyed first even if TearDown did not
    // run.
    std::unique_ptr<TWorkZoneEvents> Events[4];
    std::vector<int> FixedShown;
};

TEST_F(ZoneTest, InvariantsHoldAfterEveryCommandWithAndWithoutFixedTabs)
{
    struct Step
    {
        const char *Op;  // add, rename, delete, move
        int A = 0, B = 0; // tab type or collection index; move target
        const char *Name = "";
    };
    // The order runs Wall, Find, Notes; then Wall, Lookup, Notes; the move gives Lookup, Notes,
    // Wall; deleting 1 leaves Lookup, Wall; Log is added and moved to the front: Log, Lookup,
    // Wall. Three deletes at 0 empty the zone. Adds and deletes must balance, as the count is
    // expected to be 0 at the end.
    const Step steps[] = {
        {"add", ttCartWall, 0, "Wall"}, {"add", ttSearch, 0, "Find"}, {"add", ttNotepad, 0, "Notes"},
        {"rename", 1, 0, "Lookup"},     {"move", 0, 2},              {"delete", 1},
        {"add", ttLog, 0, "Log"},       {"move", 2, 0},              {"delete", 0},
        {"delete", 0},                  {"delete", 0},
    };
    // The same steps run once without fixed tabs and once with four; positions in the steps count
    // own tabs, and f turns them into caption indexes.
    for (int zone : {0, 3}) {
        SCOPED_TRACE(zone);
        ZoneHandler().UpdateTabVars(zone);
        TrkSmartTabs &s = *Strips[zone];
        const int f = s.FixedTabs;
        // Rebuilding from the empty collection brings the strip into its placeholder state, which
        // the first check expects.
        RebuildZoneTabs(TabsOf(zone), s, *Pages[zone], false);
        ExpectInvariants(zone, "empty");
        for (const Step &st : steps) {
            const std::string op = st.Op;
            if (op == "add") {
                Names.push_back(QLatin1String(st.Name));
                ZoneHandler().CmdAddTab(st.A);
            } else if (op == "rename") {
                Names.push_back(QLatin1String(st.Name));
                // Tab commands find their target through the strip's right-click index, which is a
                // caption index: item 1 is caption 5 in zone 3.
                s.RightClickTabIdx = f + st.A;
                ZoneHandler().CmdRename();
            } else if (op == "delete") {
                s.RightClickTabIdx = f + st.A;
                ZoneHandler().CmdDelete();
            } else {
                // The user drags the caption; the strip reports the move.
                s.moveTab(f + st.A, f + st.B);
            }
            ExpectInvariants(zone, op + " " + std::to_string(st.A));
        }
        EXPECT_EQ(TabsOf(zone).Count(), 0);
        if (f > 0) {
            EXPECT_EQ(s.ActiveTab(), 3) << "deleting the last own tab shows FX";
        }
    }
    // After "move 0 -> 2" the order was Lookup, Notes, Wall.
}

TEST_F(ZoneTest, MoveFromZeroToTwoKeepsEveryPageWithItsTab)
{
    ZoneHandler().UpdateTabVars(1);
    for (const char *n : {"A", "B", "C", "D"}) {
        Names.push_back(QLatin1String(n));
        ZoneHandler().CmdAddTab(ttCartWall);
    }
    // The target is the index after the move: A is taken out and put back at 2, giving B, C, A, D.
    Strips[1]->moveTab(0, 2);
    QStringList order;
    for (int i = 0; i < TabsOf(1).Count(); ++i)
        order << TabsOf(1).GetItem(i)->Caption;
    EXPECT_EQ(order, (QStringList{"B", "C", "A", "D"}));
    ExpectInvariants(1, "moved");
    // Page 2 is A, the tab that was dragged, so it is the one shown after the move.
    EXPECT_EQ(Pages[1]->ActivePageIndex(), 2);
}

TEST_F(ZoneTest, APageWhoseTabIsGoneNamesNoTab)
{
    // A profile load can free the tabs before the pages are rebuilt; restoring the tab
    // states then must not read the freed tabs.
    TPlaylistTabs &tabs = TabsOf(1);
    // The items are added straight to the collection, past the commands, so the strip and pages
    // know nothing of them until the rebuild below.
    tabs.Add()->TabType = ttCartWall;
    tabs.Add()->TabType = ttCartWall;
    RebuildZoneTabs(tabs, *Strips[1], *Pages[1], false);
    ASSERT_EQ(ZonePageTab(*Pages[1], 1), tabs.GetItem(1));
    tabs.Clear();
    // The new item may be given the address of a freed one, so comparing a page's remembered
    // address with those in the collection would not be enough to tell that its tab is gone.
    tabs.Add()->TabType = ttCartWall;
    EXPECT_EQ(ZonePageTab(*Pages[1], 0), nullptr);
    EXPECT_EQ(ZonePageTab(*Pages[1], 1), nullptr);
    // Nothing is asserted afterwards; the test is that this call gets through with pages whose
    // tabs no longer exist.
    RestoreTabStates({});
}

TEST_F(ZoneTest, LeftPanelCaptionsAddressCollectionItems)
{
    ZoneHandler().UpdateTabVars(3);
    for (const char *n : {"Own0", "Own1"}) {
        Names.push_back(QLatin1String(n));
        ZoneHandler().CmdAddTab(ttNotepad);
    }
    // A right click on caption 5 is collection item and page 1.
    Strips[3]->RightClickTabIdx = 5;
    EXPECT_EQ(ZoneHandler().ClickedPageIndex(), 1);
    // Dragging a user tab onto a fixed one is refused; 5 -> 4 moves item 1 to 0.
    Strips[3]->moveTab(4, 2);
    ExpectInvariants(3, "onto fixed");
    EXPECT_EQ(TabsOf(3).GetItem(0)->Caption, "Own0");
    Strips[3]->moveTab(5, 4);
    ExpectInvariants(3, "5 to 4");
    EXPECT_EQ(TabsOf(3).GetItem(0)->Caption, "Own1");
    // A fixed caption shows its page of the left page control and hides the user pages.
    Strips[3]->SetActiveTab(1);
    EXPECT_EQ(FixedShown.back(), 1);
    EXPECT_EQ(Prof.LeftTabIdx, 1);
    // The window is never shown, so isVisible would be false for everything; isVisibleTo tells
    // whether the widget would show if the window did.
    EXPECT_FALSE(Pages[3]->isVisibleTo(Window.get()));
    EXPECT_TRUE(FixedPages->isVisibleTo(Window.get()));
    Strips[3]->SetActiveTab(5);
    EXPECT_EQ(Pages[3]->ActivePageIndex(), 1);
    EXPECT_TRUE(Pages[3]->isVisibleTo(Window.get()));
    EXPECT_FALSE(FixedPages->isVisibleTo(Window.get()));
}

TEST_F(ZoneTest, ProposedCaptionsCountTheZonesTabs)
{
    ZoneHandler().UpdateTabVars(0);
    // Two answers for four commands: the third prompt is cancelled, and so is the one for type 99.
    Names = {"AUX0", "CART1"};
    ZoneHandler().CmdAddTab(ttAuxPlayer);
    ZoneHandler().CmdAddTab(ttCartWall);
    ZoneHandler().CmdAddTab(ttSearch); // cancelled: nothing added
    ZoneHandler().CmdAddTab(99);
    // The number is the count of all tabs in the zone, whatever their type, and a cancelled add
    // does not raise it: 0, 1, 2 and 2 again. Type 99 has no prefix, which leaves the bare number.
    EXPECT_EQ(Presets, (QStringList{"New tab: AUX0", "New tab: CART1", "New tab: SEARCH2", "New tab: 2"}));
    EXPECT_EQ(TabsOf(0).Count(), 2);
    // Only the added tabs' frames ask for the profile's look; the button skins follow every add.
    EXPECT_EQ(Host.FramesAdded, 2);
    EXPECT_EQ(Host.ButtonStyleLoads, 4);
    Names = {"S"};
    ZoneHandler().CmdAddTab(ttSearch);
    Presets.clear();
    ZoneHandler().CmdAddTab(ttCartWall);
    // Three tabs are in the zone by now, so the proposal is CART3 although just one of them is a
    // cart wall.
    EXPECT_EQ(Presets, QStringList{"New tab: CART3"});
}

TEST_F(ZoneTest, ZoneFourRaisesAndKeepsTheBinding)
{
    ZoneHandler().UpdateTabVars(1);
    // The values just outside the valid range 0 to 3, one on each side.
    for (int bad : {4, -1}) {
        try {
            ZoneHandler().UpdateTabVars(bad);
            ADD_FAILURE() << bad;
        } catch (const EZoneIndex &E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Invalid zone index (%1).").arg(bad));
        }
        // The index must be checked before anything is bound: after a refused bind the handler
        // still points at zone 1 as a whole, strip included, and the add below lands there.
        EXPECT_EQ(ZoneHandler().BoundZone(), 1);
        EXPECT_EQ(ZoneHandler().Zone().TabCtrl, Strips[1]);
    }
    Names = {"X"};
    ZoneHandler().CmdAddTab(ttLog);
    EXPECT_EQ(TabsOf(1).Count(), 1);
    EXPECT_EQ(TabsOf(0).Count(), 0);
}

TEST_F(ZoneTest, CommandsOnThePlaceholderOrBesideTheTabsDoNothing)
{
    ZoneHandler().UpdateTabVars(0);
    RebuildZoneTabs(TabsOf(0), *Strips[0], *Pages[0], false);
    // 0 is the placeholder caption, which has no item behind it; -1 is a click beside the tabs and
    // 7 lies past the last caption.
    for (int clicked : {0, -1, 7}) {
        Strips[0]->RightClickTabIdx = clicked;
        ZoneHandler().CmdDelete();
        ZoneHandler().CmdRename();
        ZoneHandler().CmdResetBgColor();
        ZoneHandler().CmdNoUAC(true);
        ZoneHandler().CmdLoad();
    }
    // A command that took one of these clicks for a tab and asked for a confirmation or a name
    // would leave its text in one of these lists.
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_TRUE(Presets.isEmpty());
    ExpectInvariants(0, "placeholder");
}

TEST_F(ZoneTest, CartWallFilesAreCartFilesAndTheFolderIsRemembered)
{
    QTemporaryDir dir;
    ZoneHandler().UpdateTabVars(0);
    Names = {"W"};
    ZoneHandler().CmdAddTab(ttCartWall);
    auto *cart = dynamic_cast<TCartStandIn *>(ZonePageFrame(*Pages[0], 0));
    ASSERT_NE(cart, nullptr);
    Strips[0]->RightClickTabIdx = 0;
    ChosenFile = dir.filePath(QStringLiteral("wall.txt"));
    ZoneHandler().CmdLoad();
    ChosenFile = dir.filePath(QStringLiteral("my.walls.cart"));
    ZoneHandler().CmdSave();
    EXPECT_EQ(cart->Loaded, QStringList{dir.filePath(QStringLiteral("wall.cart"))});
    EXPECT_EQ(cart->Saved, QStringList{dir.filePath(QStringLiteral("my.walls.cart"))});
    // Compared as directories, not as text, so a different spelling of the same path does not
    // matter.
    EXPECT_EQ(QDir(Prof.CartWallSaveDir), QDir(dir.path()));
    ZoneHandler().CmdHotKeyModifier(3);
    ZoneHandler().CmdOneCartAtTime(true);
    EXPECT_EQ(cart->Base, 3);
    EXPECT_TRUE(cart->One);
    EXPECT_EQ(CartWallFileName(QStringLiteral("wall.txt")), QStringLiteral("wall.cart"));
    Prof.CartWallFont->Name = QStringLiteral("DejaVu Sans");
    ApplyCartWallFont(*Pages[0]);
    EXPECT_EQ(cart->FontName, QStringLiteral("DejaVu Sans"));
}

TEST_F(ZoneTest, ColoursAndOptionsOfTheClickedTab)
{
    ZoneHandler().UpdateTabVars(0);
    Names = {"A"};
    ZoneHandler().CmdAddTab(ttAuxPlayer);
    Prof.CustomColors = {QStringLiteral("#aabbcc")};
    // Two answers for the colour dialog, used up by the background and the font colour; the third
    // call further down finds none and is cancelled.
    for (int i = 0; i < 2; ++i)
        Host.Colours.push_back({QColor(10, 20, 30), {QStringLiteral("#010203")}});
    Strips[0]->RightClickTabIdx = 0;
    ZoneHandler().CmdSetBgColor();
    ZoneHandler().CmdSetFontColor();
    // The dialog starts without a colour for a tab that has none, with the profile's custom
    // colours; a cancelled one changes nothing.
    ASSERT_EQ(Host.ColoursStarted.size(), 2);
    EXPECT_FALSE(Host.ColoursStarted[0].isValid());
    EXPECT_EQ(Host.CustomOffered[0], QStringList{"#aabbcc"});
    ZoneHandler().CmdSetBgColor();
    TPlaylistTab *t = TabsOf(0).GetItem(0);
    // Still the first answer, which shows that the cancelled dialog did not reset the colour.
    EXPECT_EQ(t->Color, vc::RGBToColor(10, 20, 30));
    EXPECT_EQ(Strips[0]->OnGetTabBgColor(0), QColor(10, 20, 30));
    // The custom colours that come back from the dialog replace the profile's list; they are not
    // appended to it.
    EXPECT_EQ(Prof.CustomColors, QStringList{"#010203"});
    ZoneHandler().CmdResetFontColor();
    EXPECT_EQ(t->FontColor, clNone);
    const int changes = Host.Changes;
    ZoneHandler().CmdQueueMode(true);
    ZoneHandler().CmdNoUAC(true);
    EXPECT_TRUE(t->QueueMode);
    EXPECT_TRUE(t->NoUAC);
    // Both flags are set, yet the host hears of one change for the two commands together.
    EXPECT_EQ(Host.Changes - changes, 1);
}

// ---- tab states ----

TEST_F(ZoneTest, CartEntriesStayAtTheirTabPositionsThroughSaveAndRestore)
{
    // Zone 1: search, cart (no wall yet: its type has no frame), notepad, cart (a wall).
    TPlaylistTabs &tabs = TabsOf(1);
    // Positions 1 and 3 are cart walls, 0 and 2 are not. The stored sets have one entry per tab of
    // whatever type, so the entry index is the tab position.
    const int types[] = {ttSearch, ttCartWall, ttScheduler, ttCartWall};
    for (int t : types) {
        TPlaylistTab *tab = tabs.Add();
        tab->TabType = t;
        tab->Caption = TabTypePrefix(t);
    }
    tabs.GetItem(2)->ScheduleFilterDays = QStringLiteral("1010101");
    tabs.GetItem(2)->ScheduleSortDirection = 5;
    // The sizes carry the entry's index, 10 + i by 20 + i, so a value read later shows which entry
    // it came from. This set belongs to zone 1, CartPanelSetZ2 to zone 0.
    for (int i = 0; i < 4; ++i) {
        TCartPanelSetItem *e = Prof.CartPanelSetZ3->Add();
        e->Cols = 10 + i;
        e->Rows = 20 + i;
        e->HotKeyBase = i == 3 ? 4 : 0;
        e->Caption = QStringLiteral("stale");
    }
    // The wall on page 1 comes later: pages made without it keep the stored entry.
    RegisterZoneFrame(ttCartWall, {});
    RebuildZoneTabs(tabs, *Strips[1], *Pages[1], false);
    auto *wall = new TCartStandIn;
    // Becoming a child of page 3 is what makes the wall that page's frame; the page also owns it
    // from here on.
    wall->setParent(Pages[1]->GetPage(3));
    // Restore, then move the wall-less cart tab to the end and save.
    RestoreTabStates({});
    // Taken from entry 3: 10 + 3 columns and base 4.
    EXPECT_EQ(wall->Cols, 13);
    EXPECT_EQ(wall->Base, 4);
    // Changed after the restore, so a saved 7 can only come from the wall itself, while its 23
    // rows still come from entry 3.
    wall->Cols = 7;
    // Search, cart, scheduler, cart becomes search, scheduler, cart with the wall, cart without
    // one.
    Strips[1]->moveTab(1, 3);
    SaveTabStates({});
    const TCartPanelSet &set = *Prof.CartPanelSetZ3;
    ASSERT_EQ(set.Count(), 4);
    // Now: search, scheduler, cart (wall), cart (kept entry 1).
    EXPECT_EQ(set.GetItem(0)->Cols, 0);
    EXPECT_EQ(set.GetItem(1)->Cols, 0);
    EXPECT_EQ(set.GetItem(2)->Cols, 7);
    EXPECT_EQ(set.GetItem(2)->Rows, 23);
    // There was no wall to ask, so stored entry 1, 11 x 21, is kept and has moved with its tab
    // from position 1 to 3.
    EXPECT_EQ(set.GetItem(3)->Cols, 11);
    EXPECT_EQ(set.GetItem(3)->Rows, 21);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(set.GetItem(i)->Caption.isEmpty());
    // The scheduler tab without a frame keeps what the profile stored.
    EXPECT_EQ(tabs.GetItem(1)->ScheduleFilterDays, QStringLiteral("1010101"));
    EXPECT_EQ(tabs.GetItem(1)->ScheduleSortDirection, 5);
    // The other work zones were saved too: empty zones, empty sets.
    EXPECT_EQ(Prof.CartPanelSetZ2->Count(), 0);
}

TEST_F(ZoneTest, AShortCartSetIsNotReadPastItsEnd)
{
    TPlaylistTabs &tabs = TabsOf(0);
    // Three cart walls but a single stored entry: the first wall is restored from it, the other
    // two have none.
    for (int i = 0; i < 3; ++i)
        tabs.Add()->TabType = ttCartWall;
    Prof.CartPanelSetZ2->Add()->Cols = 0; // 0 x 0: grid kept, base applied
    Prof.CartPanelSetZ2->GetItem(0)->HotKeyBase = 1;
    RebuildZoneTabs(tabs, *Strips[0], *Pages[0], false);
    RestoreTabStates({});
    auto *w0 = dynamic_cast<TCartStandIn *>(ZonePageFrame(*Pages[0], 0));
    auto *w2 = dynamic_cast<TCartStandIn *>(ZonePageFrame(*Pages[0], 2));
    ASSERT_TRUE(w0 && w2);
    EXPECT_EQ(w0->Cols, 4);
    EXPECT_EQ(w0->Base, 1);
    // A wall beyond the end of the set keeps its own defaults.
    EXPECT_EQ(w2->Cols, 4);
    EXPECT_EQ(w2->Rows, 3);
    SaveTabStates({});
    // Saving brings the set back to one entry per tab.
    EXPECT_EQ(Prof.CartPanelSetZ2->Count(), 3);
}

TEST(SchedulerTabState, StoredFilterAndSortDirection)
{
    struct Case { const char *Days; std::optional<std::array<bool, 7>> Ticks; };
    // A stored filter is valid only with exactly seven characters, a "1" being a ticked day. Seven
    // zeros are a real filter with no day ticked and must stay distinct from no filter at all,
    // which is what six, eight or zero characters give.
    const Case cases[] = {
        {"1010101", std::array<bool, 7>{true, false, true, false, true, false, true}},
        {"0000000", std::array<bool, 7>{}},
        {"101010", std::nullopt},
        {"10101010", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScheduleFilterDayTicks(QLatin1String(c.Days)), c.Ticks) << c.Days;
        // The way back to text is checked only for valid filters, as the others have no ticks to
        // write.
        if (c.Ticks) {
            EXPECT_EQ(ScheduleFilterDaysText(*c.Ticks), QLatin1String(c.Days));
        }
    }
    // Everything above 0 becomes 1 and everything else 0: 5 gives 1, -3 gives 0.
    const std::pair<int, int> dirs[] = {{5, 1}, {1, 1}, {0, 0}, {-1, 0}, {-3, 0}};
    for (auto [in, out] : dirs)
        EXPECT_EQ(ClampScheduleSortDirection(in), out) << in;
}

} // namespace

namespace {

TEST_F(ZoneTest, TheTabMenuBindsItsZoneAndShowsTheItemsOfTheClickedType)
{
    TWorkZoneMenus menus(Host, Window.get());
    Events[1]->TabMenu = menus.pmZone2Control;
    ZoneHandler().UpdateTabVars(1);
    Names = {"AUX0", "CART1"};
    ZoneHandler().CmdAddTab(ttAuxPlayer);
    ZoneHandler().CmdAddTab(ttCartWall);
    // The queue flag and the wall's base are set directly, so that the popup has states to show as
    // check marks: the queue item for tab 0, "Shift" for base 3.
    TabsOf(1).GetItem(0)->QueueMode = true;
    dynamic_cast<TCartStandIn *>(ZonePageFrame(*Pages[1], 1))->Base = 3;
    ZoneHandler().UpdateTabVars(0); // another zone was bound meanwhile
    struct Case { int Clicked; bool CartItems; bool QueueItem; };
    for (const Case &c : {Case{1, true, false}, Case{0, false, true}, Case{-1, false, false}}) {
        SCOPED_TRACE(c.Clicked);
        // The order follows a real right click: the clicked index first, then the strip's notice,
        // which makes the menu's zone known, then the popup handler, which binds that zone and
        // sets the items. The handler is called directly, so no menu opens.
        Strips[1]->RightClickTabIdx = c.Clicked;
        Strips[1]->OnTabMenuPopup(); // the strip's menu is about to open: its zone is the tag
        menus.pmZone2ControlPopup();
        EXPECT_EQ(ZoneHandler().BoundZone(), 1);
        EXPECT_EQ(menus.Action("Load3")->isVisible(), c.CartItems);
        EXPECT_EQ(menus.Action("Hotkeymodifier1")->isVisible(), c.CartItems);
        EXPECT_EQ(menus.Action("Deleteplayedtracksfromtheplaylist1")->isVisible(), c.QueueItem);
        if (c.CartItems) {
            EXPECT_TRUE(menus.Action("Shift")->isChecked());
            EXPECT_FALSE(menus.Action("Turn off")->isChecked());
        }
        if (c.QueueItem) {
            EXPECT_TRUE(menus.Action("Deleteplayedtracksfromtheplaylist1")->isChecked());
        }
    }
    // "Ctrl" on the cart tab sets its wall's base.
    Strips[1]->RightClickTabIdx = 1;
    // The loop ended with a click beside the tabs, so the cart tab has to be clicked again first;
    // the action works on the clicked tab.
    menus.Action("Ctrl")->trigger();
    EXPECT_EQ(dynamic_cast<TCartStandIn *>(ZonePageFrame(*Pages[1], 1))->Base, 1);
    // "Delete" closes the pre-listen before the tab goes, and the host hears of the change.
    const int changes = Host.Changes;
    Strips[1]->RightClickTabIdx = 0;
    menus.Action("MenuItem2")->trigger();
    EXPECT_EQ(Host.TabsClosing, 1);
    EXPECT_EQ(Host.Changes - changes, 1);
    ASSERT_EQ(TabsOf(1).Count(), 1);
    EXPECT_EQ(TabsOf(1).GetItem(0)->TabType, ttCartWall);
    // The add menu lists the types in order, the playlist hidden.
    QList<int> types;
    // Each action carries its tab type as data. Hidden entries are skipped, which is why the
    // playlist type is not in the expected list.
    for (QAction *a : menus.pmAddPlaylist2->actions())
        if (!a->isSeparator() && a->isVisible())
            types << a->data().toInt();
    EXPECT_EQ(types, (QList<int>{6, 2, 3, 4, 5, 7, 8, 9, 10, 11, 1}));
}

} // namespace

namespace {

// An overlay player as the log strip sees it.
class TOverlayStandIn : public QWidget, public IOverlayFrame
{
public:
    void StopOverlay() override { ++Stops; }
    int Stops = 0;
};

TEST(LogStrip, ClosingTheLogDoesNothingAndClosingAnOverlayStopsIt)
{
    QWidget w;
    auto *strip = new TrkSmartTabs(&w);
    auto *overlay = new TSuPageControl2(&w);
    auto *mainLog = new QWidget(&w);
    // Declared after w, so it is destroyed before the widgets it was given references to.
    TLogStripEvents events(*strip, *overlay, *mainLog);
    overlay->AddTab(); // page 0 stands behind the main log
    auto *player = new TOverlayStandIn;
    // Overlay pages share their index with the strip's captions, so the player on page 1 belongs
    // to caption 1.
    player->setParent(overlay->AddTab());
    strip->AddTab(QStringLiteral("Log"));
    strip->AddTab(QStringLiteral("Overlay"));
    EXPECT_TRUE(overlay->isVisibleTo(&w));
    EXPECT_FALSE(mainLog->isVisibleTo(&w));
    EXPECT_EQ(overlay->ActivePageIndex(), 1);
    // The handler refuses to close for the log, the overlay and an index past the end alike. Only
    // caption 1 has a player behind it, so the three calls add up to a single stop.
    for (int i : {0, 1, 5}) {
        bool close = true;
        strip->OnCloseTab(i, close);
        EXPECT_FALSE(close) << i;
    }
    EXPECT_EQ(player->Stops, 1);
    // The real close signal must leave both captions in place as well, not just the direct
    // callback.
    emit strip->tabCloseRequested(0);
    EXPECT_EQ(strip->TabCount(), 2);
    strip->SetActiveTab(0);
    EXPECT_FALSE(overlay->isVisibleTo(&w));
    EXPECT_TRUE(mainLog->isVisibleTo(&w));
}

TEST_F(ZoneTest, FixedTabsAreNamedAndOpenNoTabMenu)
{
    Events[3]->TabMenu = new QMenu(Window.get());
    Events[3]->FixedTabHints[3] = QStringLiteral("&FX");
    // The hint is passed in and changed in place; the odd start value shows that a fixed tab
    // replaces it. The "&" of the stored text is dropped.
    QString hint = QStringLiteral("whatever");
    Strips[3]->OnHint(3, hint);
    EXPECT_EQ(hint, QStringLiteral("FX"));
    // A right press on a fixed caption takes the menu away from the strip, and one beside the tabs
    // puts it back, so the strip's menu depends on the last press.
    Strips[3]->OnMouseDown(2, Qt::RightButton);
    EXPECT_EQ(Strips[3]->TabPopupMenu, nullptr);
    Strips[3]->OnMouseDown(-1, Qt::RightButton);
    EXPECT_EQ(Strips[3]->TabPopupMenu, Events[3]->TabMenu);
    // A fixed caption's image index is its own position; own tabs have no image and give -1.
    EXPECT_EQ(Strips[3]->OnGetImageIndex(2), 2);
    Names = {"Mine"};
    ZoneHandler().UpdateTabVars(3);
    ZoneHandler().CmdAddTab(ttLog);
    EXPECT_EQ(Strips[3]->OnGetImageIndex(4), -1);
    // A short caption fits its tab: no hint.
    hint = QStringLiteral("Mine");
    Strips[3]->OnHint(4, hint);
    EXPECT_TRUE(hint.isEmpty());
    // One cut short keeps it.
    const QString longCaption = QStringLiteral("The whole afternoon request show log");
    // This changes the strip's caption alone, which is enough because the hint depends on whether
    // the text fits its tab.
    Strips[3]->SetTabCaption(4, longCaption);
    hint = longCaption;
    Strips[3]->OnHint(4, hint);
    EXPECT_EQ(hint, longCaption);
}

} // namespace
