// The scheduler panel on the main window's left panel: made at start-up on the "Schedule"
// page, its options and columns through a real profile save and load, View > Schedule (F3),
// the new-event hand-over of another program and the user's scheduler right.
#include "controls/suvirtualtree.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/vc_browsepanels.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vc;

class MainScheduler : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        ClearAllEvents(false);
        Prf = Dir + QStringLiteral("/Work.prf");
    }
    void TearDown() override
    {
        SchedulerFrameHost().ExecDialog = nullptr;
        ClearAllEvents(false);
        UserWindowTest::TearDown();
    }
    // The window's start-up (its first showing) makes the panel.
    TSchedulerFr *Start()
    {
        Form->show();
        return Form->MainSchedulerFr.data();
    }
    void AddEvent(const QString &AName, const QString &AGroup, bool AEnabled)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = QStringLiteral("stop");
        e->TaskName = AName;
        e->GroupName = AGroup;
        e->EnabledEvent = AEnabled;
        ScheduleList().Add(std::move(e));
        UpdateSchedulerFrames(false);
    }
    // The panel's top-level rows: event names, or "[group]".
    static QStringList TopRows(const TSchedulerFr &AFrame)
    {
        QStringList l;
        TSchedulerModel *m = AFrame.Model();
        for (int i = 0; i < m->rowCount(); ++i) {
            const TSchedulerNode *n = m->Node(m->index(i, 0));
            l << (n->Event ? n->Event->TaskName : QStringLiteral("[%1]").arg(AFrame.GroupRowName(i)));
        }
        return l;
    }
    // Loads the profile file and runs the load's second phase.
    void LoadBoth(const QString &AFile)
    {
        Form->LoadProfile(AFile);
        Form->WndProc(WM_APP + 0xD1, 0, 0);
    }
    QString Prf;
};

TEST_F(MainScheduler, ThePanelIsOnTheSchedulePageFromStartUp)
{
    EXPECT_FALSE(Form->MainSchedulerFr) << "made by the start-up";
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    QWidget *page = Form->Layout()->TabSheet4;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->accessibleName(), QStringLiteral("Schedule"));
    EXPECT_EQ(fr->parentWidget(), page);
    EXPECT_EQ(qobject_cast<QStackedWidget *>(Form->Layout()->PageControl1)->indexOf(page), 2);
    EXPECT_TRUE(GetSchedulerFrames().contains(fr));
    // It shows the real event list.
    AddEvent(QStringLiteral("Top of hour"), {}, true);
    EXPECT_EQ(TopRows(*fr), QStringList{"Top of hour"});
    // The scheduler's status reaches the window's status bar.
    EXPECT_TRUE(SchedulerState().CbUpdateStatus);
}

TEST_F(MainScheduler, OptionsAndColumnsGoThroughTheProfile)
{
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    AddEvent(QStringLiteral("Jingle"), {}, true);
    AddEvent(QStringLiteral("Old news"), QStringLiteral("News"), false);
    ASSERT_EQ(TopRows(*fr), (QStringList{"Jingle", "[News]"}));

    // The panel as the user set it.
    fr->mShowGroups->trigger(); // off
    fr->SetFilterVisible(true);
    fr->chFilterEnabled->setChecked(true);
    fr->SetFilterDays({true, false, true, false, true, false, true});
    fr->SetMinimizedGroups({QStringLiteral("News")});
    fr->SetSortState(3, 1);
    fr->EventList->header()->hideSection(4);
    fr->EventList->header()->resizeSection(1, 171);
    ASSERT_TRUE(Form->SaveProfile(Prf));

    // Read back independently of the window.
    TProfileStd back;
    back.Read(Prf);
    EXPECT_FALSE(back.ShowSchedulerGroups);
    EXPECT_TRUE(back.ScheduleShowFilters);
    EXPECT_TRUE(back.ScheduleFilterEnabledEvents);
    EXPECT_EQ(back.ScheduleFilterDays, QStringLiteral("1010101"));
    EXPECT_EQ(back.GetScheduleMinGroups(), QStringList{"News"});
    EXPECT_EQ(back.ScheduleSortColumn, 3);
    EXPECT_EQ(back.ScheduleSortDirection, 1);
    ASSERT_EQ(back.Col_Schedule->Count(), SchedulerColumnCount);
    EXPECT_FALSE(back.Col_Schedule->GetItem(4)->Visible);
    EXPECT_EQ(back.Col_Schedule->GetItem(1)->Width, 171);

    // Changed after the save, then the profile loaded again: the stored options return and
    // the list is filtered and ungrouped by them.
    fr->mShowGroups->trigger();
    fr->SetFilterVisible(false);
    fr->chFilterEnabled->setChecked(false);
    fr->SetFilterDays({false, false, false, false, false, false, false});
    fr->SetSortState(-1, 0);
    fr->EventList->header()->showSection(4);
    fr->EventList->header()->resizeSection(1, 60);
    LoadBoth(Prf);
    EXPECT_FALSE(fr->ShowGroups());
    EXPECT_FALSE(fr->mShowGroups->isChecked());
    EXPECT_TRUE(fr->FilterVisible());
    EXPECT_TRUE(fr->FilterEnabledOnly());
    EXPECT_EQ(ScheduleFilterDaysText(fr->FilterDays()), QStringLiteral("1010101"));
    EXPECT_EQ(fr->MinimizedGroups(), QStringList{"News"});
    EXPECT_EQ(fr->SortColumn(), 3);
    EXPECT_EQ(fr->SortDirection(), 1);
    EXPECT_TRUE(fr->EventList->header()->isSectionHidden(4));
    EXPECT_EQ(fr->EventList->header()->sectionSize(1), 171);
    EXPECT_EQ(TopRows(*fr), QStringList{"Jingle"}) << "only enabled events, no groups";
}

TEST_F(MainScheduler, StoredSortAndWeekdaysAreKeptInRange)
{
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    struct Case
    {
        int Column, Direction;
        const char *Days;
        int WantColumn, WantDirection;
        const char *WantDays; // the boxes before stay when the text is not seven long
    };
    const Case cases[] = {
        {2, 5, "0111110", 2, 1, "0111110"},
        {99, -3, "101", -1, 0, "1100000"},
        {-7, 1, "", -1, 1, "1100000"},
        {SchedulerColumnCount - 1, 0, "10101010", SchedulerColumnCount - 1, 0, "1100000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Days);
        fr->SetFilterDays({true, true, false, false, false, false, false});
        TProfileStd p;
        p.ScheduleSortColumn = c.Column;
        p.ScheduleSortDirection = c.Direction;
        p.ScheduleFilterDays = QLatin1String(c.Days);
        ASSERT_TRUE(p.Save(Prf, true));
        LoadBoth(Prf);
        EXPECT_EQ(fr->SortColumn(), c.WantColumn);
        EXPECT_EQ(fr->SortDirection(), c.WantDirection);
        EXPECT_EQ(ScheduleFilterDaysText(fr->FilterDays()), QLatin1String(c.WantDays));
    }
}

// The appearance update reaches every list, also one that sits inside a page (its font
// used to be refused there), and the rows follow SchedulerItemSpacing.
TEST_F(MainScheduler, EveryListTakesTheProfilesLookAgain)
{
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    QWidget page;
    auto *inPage = new TSchedulerFr(&page);
    AddEvent(QStringLiteral("Jingle"), {}, true);
    Profile()->WindowFont->Name = QStringLiteral("DejaVu Serif");
    const auto rowHeight = [](TSchedulerFr *AFrame) {
        return AFrame->EventList->sizeHintForRow(0);
    };
    Profile()->SchedulerItemSpacing = 2;
    ASSERT_NO_THROW(Form->UpdateInterfaceFromProfile(false));
    EXPECT_EQ(inPage->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(fr->font().family(), QStringLiteral("DejaVu Serif"));
    const int low = rowHeight(fr);
    Profile()->SchedulerItemSpacing = 22;
    Form->UpdateInterfaceFromProfile(false);
    EXPECT_EQ(rowHeight(fr) - low, 20);
    EXPECT_EQ(rowHeight(inPage), rowHeight(fr));
}

TEST_F(MainScheduler, F3ShowsTheHiddenLeftPanelAndFocusesTheEventList)
{
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    QApplication::setActiveWindow(Form);
    Form->ShowLeftPanel->trigger(); // hidden
    ASSERT_FALSE(Form->Layout()->pnLeft->isVisible());
    QAction *f3 = Form->findChild<QAction *>(QStringLiteral("Schedule1"));
    ASSERT_TRUE(f3);
    EXPECT_EQ(f3->shortcut(), QKeySequence(Qt::Key_F3));
    f3->trigger();
    EXPECT_TRUE(Form->ShowLeftPanel->isChecked());
    EXPECT_TRUE(Form->Layout()->pnLeft->isVisible());
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->ActiveTab(), 2);
    EXPECT_TRUE(fr->isVisible());
    EXPECT_TRUE(fr->EventList->hasFocus());
    // The explorer and search panels are not there yet: their commands only select the tab.
    Form->FileExplorer1Click(1);
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->ActiveTab(), 1);
    // One that is there but cannot take the focus is passed over.
    vc::ComposeBrowsePanels(*Form);
    QWidget *list = vc::MainExplorerFocusWidget();
    ASSERT_TRUE(list);
    list->setEnabled(false);
    Form->FileExplorer1Click(0);
    EXPECT_EQ(Form->Layout()->rkSmartTabs2->ActiveTab(), 0);
    EXPECT_FALSE(list->hasFocus());
}

TEST_F(MainScheduler, AnotherProgramsNewEventOpensTheMainPanelsEditor)
{
    ComposeSchedulerLists();
    // A scheduler list made before the window's panel comes first among the lists.
    TSchedulerFr first;
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    ASSERT_EQ(GetSchedulerFrames().first(), &first);
    QWidget *editorParent = nullptr;
    QString action;
    SchedulerFrameHost().ExecDialog = [&](QDialog &D) {
        auto &f = static_cast<TEventFrm &>(D);
        f.show();
        editorParent = f.parentWidget();
        action = f._file->currentText();
        f.reject();
        return f.result();
    };
    QByteArray b(2052, '\0');
    const QString cmd = QStringLiteral("generate Morning");
    std::memcpy(b.data(), cmd.utf16(), size_t(cmd.size()) * 2);
    COPYDATASTRUCT cds{0x80DF, DWORD(b.size()), b.constData()};
    Form->WndProc(WM_COPYDATA, 0, LPARAM(&cds));
    EXPECT_FALSE(editorParent) << "queued: the hand-over returns first";
    QCoreApplication::processEvents();
    EXPECT_EQ(editorParent, fr);
    EXPECT_EQ(action, cmd);
    EXPECT_EQ(ScheduleList().Count(), 0) << "cancelled";
    PendingEventCommand().clear();
    LeaveSchedulerLists();
}

TEST_F(MainScheduler, TheSchedulerRightReachesThePanel)
{
    TSchedulerFr *fr = Start();
    ASSERT_TRUE(fr);
    int editors = 0;
    SchedulerFrameHost().ExecDialog = [&](QDialog &) {
        ++editors;
        return int(QDialog::Rejected);
    };
    LoginWith(0);
    EXPECT_FALSE(fr->chManual->isEnabled());
    EXPECT_FALSE(fr->cbSchedule->isEnabled());
    Boxes.clear();
    fr->AddClick();
    EXPECT_EQ(editors, 0);
    EXPECT_FALSE(Boxes.isEmpty()) << "the user is told";

    LoginWith(UACPermBit(ucScheduler));
    EXPECT_TRUE(fr->chManual->isEnabled());
    EXPECT_EQ(fr->cbSchedule->isEnabled(), SchedulerState().AllowOnSwitch());
    fr->AddClick();
    EXPECT_EQ(editors, 1);
}

} // namespace
