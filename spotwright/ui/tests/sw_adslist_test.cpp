// The advertisement list and the window around it, offscreen over a real profile folder:
// colours on the station clock, groups and sorting, drops, edits that the closing question
// must see, the title and the profiles.
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"
#include "spotwright/ui/frm_adsmain.h"
#include "spotwright/ui/frm_adsexport.h"
#include "spotwright/ui/frm_adssettings.h"
#include "spotwright/ui/sw_adslist.h"
#include "spotwright/ui/sw_grid.h"
#include "spotwright/ui/sw_styles.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include "controls/suvirtualtree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QPushButton>
#include <QTabWidget>

using swtest::SpotwrightTest;
using namespace vc::sw;

namespace {

// Covers the advertisement list from its data model up to the main window. The advertisements live
// in S(); the model builds its nodes from them on Rebuild, and the window shows the model, so a
// direct change to the collection has to be followed by a rebuild before the rows are read. The
// first tests need no window and look at colours, order, cell texts and drops. The later ones
// build the window after filling S() and then check titles, profiles, the question on closing,
// block totals, styles and the search. Boxes records message boxes, so a test can prove that one
// appeared or that none did.
class AdsList : public SpotwrightTest
{
protected:
    TAdTrackPar *Ad(const QString &AName, const QString &AGroup = QString())
    {
        // The collection keeps the new advertisement and tests do not delete it. The pointer
        // allows further changes afterwards.
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->DisplayName = AName;
        ad->DisplayGroup = AGroup;
        return ad;
    }
    // The list's rows from the top, group children indented by "  ".
    static QStringList Rows(const TAdsListModel &AModel)
    {
        QStringList rows;
        for (const auto &r : AModel.Roots()) {
            rows << AModel.CellText(*r, 0);
            for (const auto &c : r->Children)
                rows << QStringLiteral("  ") + AModel.CellText(*c, 0);
        }
        return rows;
    }
};

TEST_F(AdsList, TextColoursFollowTheStationClockLaterRulesWinning)
{
    // A real file, so that the red for a missing track appears only in the cases that ask for it.
    const QString file = swuitest::Tone(Tmp.path(), QStringLiteral("a.wav"), 0.2);
    // The time is fixed and passed in, so the results do not depend on when the test runs.
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    const qint64 today = DayNumber(now.date());
    const QColor def(10, 20, 30);
    // Hours are inclusive: at 12:00 an end hour of 11 is over, while 12 still runs. Where two
    // rules apply, the later one wins: a start tomorrow beats an end yesterday, and an inactive
    // advertisement stays grey although it has no track.
    struct Case
    {
        const char *Name;
        std::function<void(TAdTrackPar &)> Set;
        bool Dark;
        QColor Expect;
    } cases[] = {
        {"plain", [](TAdTrackPar &) {}, false, def},
        {"ended", [&](TAdTrackPar &a) { a.IsEnd = true; a.End2 = today; a.EndH = 11; }, false, QColor(128, 128, 128)},
        {"ends this hour", [&](TAdTrackPar &a) { a.IsEnd = true; a.End2 = today; a.EndH = 12; }, false, def},
        {"future start, passed end", [&](TAdTrackPar &a) {
             a.IsStart = true; a.Start = today + 1; a.IsEnd = true; a.End2 = today - 1; }, false, QColor(0, 0, 255)},
        {"future start dark", [&](TAdTrackPar &a) { a.IsStart = true; a.Start = today; a.StartH = 13; }, true,
         QColor(0, 162, 232)},
        {"missing track", [&](TAdTrackPar &a) { a.AltTracks = QStringList{file, Tmp.filePath("gone.wav")}; }, false,
         QColor(255, 0, 0)},
        {"no track", [](TAdTrackPar &a) { a.AltTracks.clear(); }, false, QColor(255, 0, 0)},
        {"inactive and missing", [](TAdTrackPar &a) { a.AltTracks.clear(); a.Active = false; }, false,
         QColor(200, 200, 200)},
    };
    for (const auto &c : cases) {
        // Each case starts from a running advertisement with an existing track and lets its own
        // function change just what matters.
        TAdTrackPar ad;
        ad.AltTracks << file;
        c.Set(ad);
        EXPECT_EQ(AdTextColor(ad, now, c.Dark, def), c.Expect) << c.Name;
    }
}

TEST_F(AdsList, GroupsFollowTopLevelAdsInAscendingNameOrderWhateverTheDirection)
{
    Ad(QStringLiteral("b"), QStringLiteral("News"));
    Ad(QStringLiteral("x"));
    Ad(QStringLiteral("a"), QStringLiteral("ads"));
    Ad(QStringLiteral("y"));
    Ad(QStringLiteral("c"), QStringLiteral("news")); // the same group in another case
    TAdsListModel m;
    // Every column is tried in both directions, because sorting may reorder the advertisements but
    // not move the groups.
    for (int col = 0; col < TAdsListModel::kColumns; ++col)
        for (int dir : {0, 1}) {
            S()->SortColumn = col;
            S()->SortDirection = dir;
            // Rebuild takes column and direction from the settings, so both are set first.
            m.Rebuild(S());
            const QStringList rows = Rows(m);
            // Two single advertisements, two group rows and their three children make seven. "c"
            // belongs to "News" although its group is spelt "news"; the first spelling names the
            // row.
            ASSERT_EQ(rows.size(), 7);
            // Rows 0 and 1 are the single advertisements, row 2 is "ads" with one child in row 3,
            // so "News" has to be row 4.
            EXPECT_EQ(rows.at(2), QStringLiteral("ads")) << col << dir;
            EXPECT_EQ(rows.at(4), QStringLiteral("News")) << col << dir;
            EXPECT_FALSE(rows.at(0).startsWith(u' '));
        }
    S()->SortColumn = 0;
    S()->SortDirection = 1;
    m.Rebuild(S());
    // Descending order does turn the single advertisements round, while the groups above kept
    // theirs.
    EXPECT_EQ(Rows(m).mid(0, 2), (QStringList{"y", "x"}));
    EXPECT_EQ(GetGroupNames(*S()), (QStringList{"ads", "News"}));
}

TEST_F(AdsList, EqualNamesKeepCollectionOrderAndTheThirdClickReversesIt)
{
    TAdTrackPar *first = Ad(QStringLiteral("same"));
    // The comments number the advertisements in collection order, since two of them share a name
    // and could not be told apart otherwise.
    first->Comment = QStringLiteral("1");
    Ad(QStringLiteral("other"))->Comment = QStringLiteral("2");
    Ad(QStringLiteral("same"))->Comment = QStringLiteral("3");
    TAdsListModel m;
    const auto comments = [&] {
        QStringList c;
        for (const auto &r : m.Roots())
            c << r->Ad->Comment;
        return c;
    };
    // Column -1 means unsorted. NextSort changes both variables in place, as a click on the column
    // header would ask for.
    int col = -1, dir = 0;
    TAdsListModel::NextSort(0, col, dir);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(dir, 0);
    m.Rebuild(S());
    m.Sort(col, dir != 0);
    // "other" comes before "same"; the two equal names keep the order 1, 3 in which they were
    // added.
    EXPECT_EQ(comments(), (QStringList{"2", "1", "3"}));
    TAdsListModel::NextSort(0, col, dir);
    EXPECT_EQ(dir, 1);
    m.Sort(col, dir != 0);
    // Descending is the exact mirror of the ascending list, so the equal names swap as well: 3 now
    // stands before 1.
    EXPECT_EQ(comments(), (QStringList{"3", "1", "2"}));
    TAdsListModel::NextSort(0, col, dir);
    EXPECT_EQ(col, -1);
    // The third click drops the column but keeps the direction at 1, and that is why the next
    // result is the collection reversed and not its plain order.
    EXPECT_EQ(dir, 1);
    m.Sort(col, dir != 0);
    EXPECT_EQ(comments(), (QStringList{"3", "2", "1"})); // reverse collection order
}

TEST_F(AdsList, CellTextsAndMinimizedGroupsFollowTheCollection)
{
    TAdTrackPar *a = Ad(QString(), QStringLiteral("Old"));
    a->Priority = 29;
    a->AltTracks = QStringList{"x", "y"};
    // No advertisement belongs to "Gone". Rebuild drops such names from the settings too, so the
    // stored list does not collect groups that have vanished.
    S()->SetMinimizedGroups({QStringLiteral("Old"), QStringLiteral("Gone")});
    TAdsListModel m;
    m.Rebuild(S());
    EXPECT_EQ(S()->GetMinimizedGroups(), QStringList{"Old"});
    // The node belongs to the model. It is not used after the next Rebuild, which makes new nodes.
    const TAdNode &n = *m.Roots().front()->Children.front();
    EXPECT_EQ(m.CellText(n, 0), QStringLiteral("(no name)"));
    EXPECT_EQ(m.CellText(n, 1), QStringLiteral(" "));
    // A stored 29 is shown as 29 / 10 + 1 = 3 in the normal range, and as 29 + 1 = 30 once the
    // extended range is switched on.
    EXPECT_EQ(m.CellText(n, 3), QStringLiteral("3"));
    EXPECT_EQ(m.CellText(n, 4), QStringLiteral("2"));
    EXPECT_EQ(m.CellText(n, 7), QStringLiteral("1"));
    S()->ExtendedPriorityRange = true;
    // No Rebuild is needed in between, because CellText works the text out at the time of the
    // call.
    EXPECT_EQ(m.CellText(n, 3), QStringLiteral("30"));
    // The last member leaves "Old", so that group ends and its entry among the minimized ones goes
    // with it. The new group starts out open.
    a->DisplayGroup = QStringLiteral("New");
    m.Rebuild(S());
    EXPECT_TRUE(S()->GetMinimizedGroups().isEmpty());
}

TEST_F(AdsList, DropOnAGroupKeepsThePositionAndOnAnAdTakesItsPlace)
{
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    TAdTrackPar *b = Ad(QStringLiteral("b"), QStringLiteral("G"));
    TAdTrackPar *c = Ad(QStringLiteral("c"));
    TAdsListModel m;
    m.Rebuild(S());
    const TAdNode *group = nullptr;
    for (const auto &r : m.Roots())
        if (r->IsGroup())
            group = r.get();
    ASSERT_TRUE(group);
    // Dropping on the group row changes only the group: c keeps index 2.
    ASSERT_TRUE(DropAdsOnNode(*S(), {c}, *group));
    EXPECT_EQ(c->DisplayGroup, QStringLiteral("G"));
    EXPECT_EQ(S()->GetAdTracks()->IndexOf(c), 2);
    // The nodes still show c outside the group. After the rebuild the old group pointer is no
    // longer used; the target is looked up afresh.
    m.Rebuild(S());
    const TAdNode *onB = m.Roots().back()->Children.front().get();
    ASSERT_EQ(onB->Ad, b);
    // Dropping on an advertisement changes group and place: a moves from index 0 to index 1, where
    // b was, and the order becomes b, a, c.
    ASSERT_TRUE(DropAdsOnNode(*S(), {a}, *onB));
    EXPECT_EQ(a->DisplayGroup, QStringLiteral("G"));
    EXPECT_EQ(S()->GetAdTracks()->IndexOf(a), 1);
    TAdTrackPar stray;
    QString error;
    // An advertisement outside the collection has no position to move from, so the drop is refused
    // and the reason goes into the optional last argument.
    EXPECT_FALSE(DropAdsOnNode(*S(), {&stray}, *onB, &error));
    EXPECT_EQ(error, QStringLiteral("Event does not exist in the list."));
}

// ---- the window --------------------------------------------------------------------------------

class AdsWindow : public AdsList
{
protected:
    void Select(TAdsMainFrm &AForm, int AIndex) { AForm.SelectAdByIndex(AIndex); }
};

// The block setup and export buttons open their dialogs, the block setup on its page.
TEST_F(AdsWindow, ButtonsOpenTheirDialogs)
{
    TAdsMainFrm f;
    int page = -1;
    // The page is copied out while the dialog is open and checked after it has closed. Cancel
    // keeps the settings as they are.
    auto settings = swuitest::WhenShown<TSettingsFrm>([&](TSettingsFrm *d) {
        page = d->PageControl1->currentIndex();
        d->reject();
    });
    // The button is found by its object name. Renaming it would give a null pointer here and end
    // the test with a crash.
    f.findChild<QPushButton *>(QStringLiteral("btBlockSetup"))->click();
    EXPECT_TRUE(*settings);
    // Pages count from 0, so this is the third one.
    EXPECT_EQ(page, 2);
    auto exporting = swuitest::WhenShown<TExportFrm>([](TExportFrm *d) { d->reject(); });
    f.findChild<QPushButton *>(QStringLiteral("btExport"))->click();
    EXPECT_TRUE(*exporting);
}

TEST_F(AdsWindow, TitleNamesInstanceAndProfile)
{
    TAdsMainFrm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Spotwright"));
    // The ampersand is dropped from the name, so the file, the title and the folder all say
    // "Weekend".
    ASSERT_TRUE(f.NewProfile(QStringLiteral("Week&end")));
    S()->InstanceName = QStringLiteral("Studio B");
    // Setting the field does not change the title by itself; UpdateTitle puts it together from
    // instance, program and profile.
    f.UpdateTitle();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Studio B - Spotwright - Weekend"));
    EXPECT_TRUE(QFile::exists(GetProfileFileName(QStringLiteral("Weekend"))));
    // A new profile gets a work folder of its own, named after it and ending in a slash, so two
    // profiles do not start out sharing one.
    EXPECT_EQ(S()->WorkFolder, WithSlash(GetDataFolder() + QStringLiteral("AdPlaylists/Weekend")));
    // Another new profile of that name leaves the existing one as it is.
    S()->GetAdTracks()->AddNew()->DisplayName = QStringLiteral("kept");
    // Writes the new advertisement to the profile's file. Without this the reload at the end would
    // find an empty list.
    f.SaveProfileSettings(true);
    EXPECT_FALSE(f.NewProfile(QStringLiteral("Weekend")));
    EXPECT_TRUE(Boxes.last().startsWith(QStringLiteral("Error: A profile named \"Weekend\" exists already.")));
    EXPECT_EQ(S()->GetAdTracks()->Count(), 1);
    // An empty path selects the default profile. Its settings have no instance name, so the title
    // falls back to the program name alone.
    f.LoadProfile(QString());
    EXPECT_TRUE(IsDefaultProfile());
    EXPECT_EQ(GetCurrentSettingsFileName(), GetDefaultSettingsFileName());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Spotwright"));
    // The advertisement must now come from the file, since the default profile was loaded in
    // between.
    f.LoadProfile(GetProfileFileName(QStringLiteral("Weekend")));
    ASSERT_EQ(S()->GetAdTracks()->Count(), 1);
    EXPECT_EQ(S()->GetAdTracks()->GetItem(0)->GetValue()->DisplayName, QStringLiteral("kept"));
}

TEST_F(AdsWindow, DeletingTheCurrentProfileFallsBackToTheDefaultAndStaysDeleted)
{
    S()->InstanceName = QStringLiteral("Default one");
    // The default profile is given a recognizable name on disk, so that falling back to it can be
    // told from starting with blank settings.
    S()->Save(GetDefaultSettingsFileName());
    TAdsMainFrm f;
    ASSERT_TRUE(f.NewProfile(QStringLiteral("Weekend")));
    const QString file = GetProfileFileName(QStringLiteral("Weekend"));
    // The test removes the file itself; ProfileDeleted only tells the window, which then has to
    // leave the profile.
    ASSERT_TRUE(QFile::remove(file));
    f.ProfileDeleted(file);
    EXPECT_TRUE(IsDefaultProfile());
    EXPECT_EQ(S()->InstanceName, QStringLiteral("Default one"));
    QCloseEvent e;
    // Closing must not write the deleted profile back to disk under its old name.
    QCoreApplication::sendEvent(&f, &e);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(AdsWindow, ClosingAsksOnceAfterAnEditAndNeverWithout)
{
    // One hour and one minute give the grid a block at 8:00, the cell that is toggled below.
    S()->SetHours(8, true);
    S()->SetMinutes(0, true);
    Ad(QStringLiteral("a"));
    {
        TAdsMainFrm f;
        // The first window is closed without an edit and must not ask. It has its own scope, so
        // the second one starts afresh.
        f.close();
        EXPECT_TRUE(Boxes.isEmpty());
    }
    TAdsMainFrm f;
    f.show();
    Select(f, 0);
    // The toggle changes the marks of the selected advertisement, so the selection is confirmed
    // first.
    ASSERT_EQ(f.CurrentAd(), S()->GetAdTracks()->GetItem(0)->GetValue());
    f.SG->ToggleCellAt(1, 1); // a double click is an edit too
    EXPECT_TRUE(f.IsChanged());
    f.close();
    ASSERT_EQ(Boxes.size(), 1); // answered No
    EXPECT_TRUE(Boxes.at(0).startsWith(QStringLiteral("Export: Ads were changed")));
    // The question was answered with No, and closing again must not bring it up a second time.
    f.close();
    EXPECT_EQ(Boxes.size(), 1);
}

TEST_F(AdsWindow, EnableAllAndShellDropsCountAsEdits)
{
    const QString folder = Tmp.filePath(QStringLiteral("spots"));
    QDir().mkpath(folder);
    const QString file = swuitest::Tone(folder, QStringLiteral("Car Dealer.wav"), 0.2);
    Ad(QStringLiteral("a"), QStringLiteral("G"))->Active = false;
    {
        TAdsMainFrm f;
        // "g" finds the group "G": the case of the name does not matter. Enabling counts as an
        // edit even though no cell was touched.
        f.EnableGroup(QStringLiteral("g"), true);
        EXPECT_TRUE(S()->GetAdTracks()->GetItem(0)->GetValue()->Active);
        EXPECT_TRUE(f.IsChanged());
    }
    TAdsMainFrm f;
    f.AddDroppedPaths({file, folder, Tmp.filePath(QStringLiteral("notes.txt")), Tmp.filePath(QStringLiteral("x.m3u8"))});
    EXPECT_TRUE(f.IsChanged());
    // One advertisement was there and three of the four paths add one each, so the list holds
    // four. They are appended in the order of the drop, with the file named without its extension
    // and the folder by its own name.
    ASSERT_EQ(S()->GetAdTracks()->Count(), 4);
    EXPECT_EQ(S()->GetAdTracks()->GetItem(1)->GetValue()->DisplayName, QStringLiteral("Car Dealer"));
    EXPECT_EQ(S()->GetAdTracks()->GetItem(1)->GetValue()->AltTracks, QStringList{file});
    EXPECT_EQ(S()->GetAdTracks()->GetItem(2)->GetValue()->DisplayName, QStringLiteral("spots"));
}

TEST_F(AdsWindow, BlockPanelListsTheBlockWithTotalAndWarning)
{
    S()->SetHours(8, true);
    S()->SetMinutes(0, true);
    S()->WarnBlockSec = 1;
    // The tone really lasts two seconds, because the panel takes the duration from the file.
    const QString two = swuitest::Tone(Tmp.path(), QStringLiteral("two.wav"), 2.0);
    TAdTrackPar *a = Ad(QStringLiteral("first"));
    TAdTrackPar *b = Ad(QStringLiteral("second"));
    a->AltTracks << two;
    b->AltTracks << two;
    TAdsMainFrm f;
    // The day is asked of the grid, so the marks are sure to fall on the cell that is selected
    // below, whichever day that column shows.
    const int day = f.SG->Model()->Cell(1, 1)->D;
    a->GetMarks()->Add(8, 0, day);
    b->GetMarks()->Add(8, 0, day);
    // The marks were added behind the window's back, so block data loaded earlier must be
    // discarded before the panel is filled.
    ClearLoadedAdsCache();
    f.SG->SelectCells(1, 1, 1, 1);
    f.UpdateBlockDisplay();
    ASSERT_EQ(f.BLV->topLevelItemCount(), 2);
    EXPECT_EQ(f.BLV->topLevelItem(0)->text(1), QStringLiteral("00:02"));
    // Two tracks of 2 seconds add up to 4, which is above the limit of 1 and brings up the
    // warning.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("Total: 00:04"));
    EXPECT_FALSE(f.lbWarning->isHidden());
    S()->WarnBlockSec = 4; // exactly at the limit
    f.UpdateBlockDisplay();
    // The warning needs more than the limit: 4 seconds against a limit of 4 is still in order.
    EXPECT_TRUE(f.lbWarning->isHidden());
    f.TestAllBlocks(false);
    EXPECT_TRUE(Boxes.last().startsWith(QStringLiteral("Test: 0 blocks have warnings.")));
}

} // namespace

namespace {

TEST_F(AdsWindow, StartIsRefusedWhenTheUserMayNotRunTheProgram)
{
    // A static member, so it holds for all windows created below and has to be set before the
    // first of them.
    TAdsMainFrm::CreateAudio = false;
    QDir().mkpath(GetDataFolder() + QStringLiteral("Temp"));
    // While this file is there and no player window is known, the start is refused. Removing it
    // further down is what lets Init succeed.
    ASSERT_TRUE(vctest::writeFile(GetDataFolder() + QStringLiteral("Temp/ptemp.dat"), "pd1\npd2\n"));
    SetPlayerWindow(0);
    {
        TAdsMainFrm f;
        // The spy is attached before show, since the signal could otherwise be missed.
        QSignalSpy ends(&f, &TAdsMainFrm::ProgramEnd);
        f.show(); // the first show runs the start
        ASSERT_TRUE(ends.wait(30000));
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("User: Application launch blocked due to insufficient user rights.")});
        // Asking again directly gives the same refusal; the first attempt has not unlocked
        // anything.
        EXPECT_FALSE(f.Init());
    }
    // A handle that names no live player does not vouch for the start.
    SetPlayerWindow(0x7fff1234);
    {
        TAdsMainFrm f;
        EXPECT_FALSE(f.Init());
    }
    // Both conditions are cleared, the false handle and the file, so the last window starts
    // normally.
    SetPlayerWindow(0);
    QFile::remove(GetDataFolder() + QStringLiteral("Temp/ptemp.dat"));
    TAdsMainFrm f;
    EXPECT_TRUE(f.Init());
    EXPECT_TRUE(f.InitDone());
}

TEST_F(AdsWindow, LegacyAdvertisementsMoveIntoTheCollectionOnce)
{
    // Version 0 marks settings whose advertisements are still a plain list of files. The migration
    // turns each into a record named after the file, empties the list and sets the version to 1.
    S()->Version = 0;
    S()->Ads = QStringList{Tmp.filePath(QStringLiteral("Jingle One.mp3"))};
    MigrateLegacyAds(*S());
    ASSERT_EQ(S()->GetAdTracks()->Count(), 1);
    const TAdTrackPar *ad = S()->GetAdTracks()->GetItem(0)->GetValue();
    EXPECT_EQ(ad->DisplayName, QStringLiteral("Jingle One"));
    EXPECT_EQ(ad->AltTracks.value(0), Tmp.filePath(QStringLiteral("Jingle One.mp3")));
    EXPECT_EQ(S()->Version, 1);
    EXPECT_TRUE(S()->Ads.isEmpty());
    // The second call finds nothing left to move, so running it at every start does not double the
    // advertisements.
    MigrateLegacyAds(*S());
    EXPECT_EQ(S()->GetAdTracks()->Count(), 1);
}

TEST_F(AdsWindow, StyleMenuMarksTheStoredStyle)
{
    TAdsMainFrm f;
    // The stored name is compared without regard to case, and an empty one counts as "Windows". A
    // name that matches no caption leaves the whole menu unticked instead of marking a wrong
    // entry.
    const struct
    {
        const char *Name;
        const char *Checked;
    } cases[] = {{"", "Windows"},
                 {"windows", "Windows"},
                 {"carbon", "Carbon"},
                 {"Charcoal Dark Slate", "Charcoal Dark Slate"},
                 {"Windows10 Blue", ""}, // the stored name is not the entry's caption
                 {"nothing", ""}};
    for (const auto &c : cases) {
        S()->Style = QString::fromUtf8(c.Name);
        // The ticks are brought up to date when the File menu is about to open. Setting the style
        // alone would not move them.
        emit f.mnFile->aboutToShow();
        QString checked;
        for (QAction *a : f.mnStyle->actions())
            if (a->isChecked())
                checked = a->text();
        EXPECT_EQ(checked, QString::fromUtf8(c.Checked)) << c.Name;
    }
    EXPECT_EQ(f.mnStyle->actions().size(), 10);
}

} // namespace

namespace {

TEST_F(AdsWindow, EveryStyleOfTheMenuApplies)
{
    TAdsMainFrm f;
    for (const QString &name : SpotwrightStyleNames()) {
        // The name goes in as capitals and must come out in the spelling of the list, so S() does
        // not keep what was passed in.
        S()->Style = name.toUpper();
        f.SetStyle(S()->Style);
        QApplication::processEvents(); // the posted message applies it
        EXPECT_EQ(S()->Style, name);
    }
    // An unknown name falls back to "Windows" without a message box, as the empty list at the end
    // confirms.
    f.SetStyle(QStringLiteral("No such look"));
    QApplication::processEvents();
    EXPECT_EQ(S()->Style, QStringLiteral("Windows"));
    f.SetStyle(QStringLiteral("Windows"));
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.isEmpty());
}

} // namespace

namespace {

TEST_F(AdsWindow, GridPresetReplacesTheMarksAndShiftTestWritesItsLog)
{
    S()->SetHours(8, true);
    S()->SetMinutes(0, true);
    // An advertisement that is not part of the list serves as carrier for the marks of the preset.
    TAdTrackPar preset;
    preset.GetMarks()->Add(8, 0, 3);
    preset.GetMarks()->Add(8, 0, 4);
    ASSERT_TRUE(SaveGridPreset(QStringLiteral("Weekdays"), preset));
    TAdTrackPar *a = Ad(QStringLiteral("a"));
    // This mark is missing from the preset and has to disappear. If the preset were merged
    // instead, three marks would remain and not two.
    a->GetMarks()->Add(8, 0, 1);
    TAdsMainFrm f;
    // The preset goes to the selected advertisement, so one must be selected first.
    f.SelectAdByIndex(0);
    ASSERT_EQ(f.CurrentAd(), a);
    f.LoadGridPreset(GetGridPresetFileName(QStringLiteral("Weekdays")));
    EXPECT_EQ(a->GetMarks()->Count(), 2);
    EXPECT_TRUE(a->HasMark(8, 0, 3) && a->HasMark(8, 0, 4) && !a->HasMark(8, 0, 1));
    EXPECT_TRUE(f.IsChanged());

    // With true the test also writes a log file, which is read back below; the block panel test
    // passes false.
    f.TestAllBlocks(true);
    EXPECT_EQ(f.CurrentAd(), nullptr); // the test clears the selection
    EXPECT_TRUE(f.SG->ShowWarnings);
    const QByteArray log = vctest::readFile(GetDataFolder() + QStringLiteral("Log/ads_test.log"));
    // The three bytes are the UTF-8 byte order mark at the start of the file. The file is read as
    // raw bytes so that they are not swallowed by decoding.
    EXPECT_TRUE(log.startsWith("\xEF\xBB\xBF")) << log.left(20).toHex().constData();
    for (const char *line : {"=============== Test blocks start ===============", "AdParams", "Start(1, 1)", "GetAds",
                             "End", "=============== Test blocks end ==============="})
        EXPECT_TRUE(log.contains(line)) << line;
}

} // namespace

namespace {

TEST_F(AdsWindow, SearchDuplicateGroupsAndDelete)
{
    Ad(QStringLiteral("Car Dealer"));
    Ad(QStringLiteral("Bakery"), QStringLiteral("Food"));
    Ad(QStringLiteral("Pizza"), QStringLiteral("Food"));
    TAdsMainFrm f;
    // Looks a name up in the model and asks the view about its row. The search hides rows without
    // removing them from the model, so each row is addressed by its number and its parent: none
    // for the top level, the group for a child. A name that is not found counts as hidden.
    const auto hidden = [&](const QString &AName) {
        for (const auto &r : f.FModel->Roots()) {
            const QModelIndex ri = f.FModel->IndexOf(r.get());
            if (f.FModel->CellText(*r, 0) == AName)
                return f.FLV->isRowHidden(ri.row(), QModelIndex());
            for (const auto &c : r->Children)
                if (f.FModel->CellText(*c, 0) == AName)
                    return f.FLV->isRowHidden(f.FModel->IndexOf(c.get()).row(), ri);
        }
        return true;
    };
    // The search ignores case and matches part of a name: "PIZ" finds "Pizza". Setting the text
    // filters at once.
    f.edSearch->setText(QStringLiteral("PIZ"));
    EXPECT_TRUE(hidden(QStringLiteral("Car Dealer")));
    EXPECT_TRUE(hidden(QStringLiteral("Bakery")));
    EXPECT_FALSE(hidden(QStringLiteral("Pizza")));
    EXPECT_FALSE(hidden(QStringLiteral("Food"))); // a visible child keeps its group
    f.edSearch->setText(QStringLiteral("car"));
    // No child of "Food" matches "car", so the group row goes too.
    EXPECT_TRUE(hidden(QStringLiteral("Food")));
    f.edSearch->clear();
    EXPECT_FALSE(hidden(QStringLiteral("Bakery")));

    f.SelectAdByIndex(0);
    // The copy is appended at the end, index 3, and becomes the selection, so the group set below
    // applies to it.
    f.DuplicateCurrent();
    ASSERT_EQ(S()->GetAdTracks()->Count(), 4);
    EXPECT_EQ(S()->GetAdTracks()->GetItem(3)->GetValue()->DisplayName, QStringLiteral("Car Dealer"));
    EXPECT_EQ(f.CurrentAd(), S()->GetAdTracks()->GetItem(3)->GetValue());
    f.SetGroupOfSelected(QStringLiteral("Cars"));
    EXPECT_EQ(S()->GetAdTracks()->GetItem(3)->GetValue()->DisplayGroup, QStringLiteral("Cars"));
    EXPECT_EQ(GetGroupNames(*S()), (QStringList{"Cars", "Food"}));

    // Index 1 is "Bakery", the one to be deleted.
    f.SelectAdByIndex(1);
    // Deleting asks first, so from here on the boxes are answered with Yes. They are still
    // recorded for the check of the text.
    vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
        Boxes << C + QStringLiteral(": ") + T;
        return IDYES;
    });
    QTest::keyClick(f.FLV, Qt::Key_Delete);
    EXPECT_EQ(Boxes.last(), QStringLiteral("Delete: Are you sure?"));
    ASSERT_EQ(S()->GetAdTracks()->Count(), 3);
    // "Pizza" moves up from index 2 to 1, which shows that "Bakery" went and not its neighbour.
    EXPECT_EQ(S()->GetAdTracks()->GetItem(1)->GetValue()->DisplayName, QStringLiteral("Pizza"));
    EXPECT_EQ(f.CurrentAd(), nullptr); // the first group is selected
    EXPECT_TRUE(f.IsChanged());
}

} // namespace
