// The log view over a real main log, offscreen: filters, following the newest row, the
// refill after a trim, the search and the row actions.
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "player/reports/tests/reports_testutil.h"
#include "core/sysutils.h"
#include "player/reports/ui/fr_log.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vc::TReportFilter;
using vc::TReportType;

class LogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(reportstest::EnsurePlayerSettings(), nullptr);
        PlayerIni()->MakeReport = false;
        SetProfile(&Prof);
        Previous = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            Boxes << ACaption + QStringLiteral(": ") + AText;
            return IDOK;
        });
        Fr = std::make_unique<TLogFr>(nullptr, &Log);
        Fr->resize(500, 200);
        Fr->show();
        Fr->Init(true);
    }
    void TearDown() override
    {
        Fr.reset();
        vc::SetMessageBoxPresenter(Previous);
        vc::LogViewHooks() = vc::TLogViewHooks();
        SetProfile(nullptr);
    }
    void Add(const QString &AText, TReportType AType = TReportType::rtSystem, const QString &AFile = {})
    {
        Log.Log(AText, AType, AFile, nullptr, -1);
    }
    QStringList Shown() const
    {
        QStringList s;
        for (int i = 0; i < Fr->Rows->rowCount(); ++i)
            s << Fr->Rows->Entry(i)->Event;
        return s;
    }
    QScrollBar *Bar() const { return Fr->lvReport->verticalScrollBar(); }
    bool AtBottom() const
    {
        QApplication::processEvents();
        return Bar()->value() == Bar()->maximum();
    }

    TProfileStd Prof;
    TMainLog Log;
    std::unique_ptr<TLogFr> Fr;
    QStringList Boxes;
    vc::TMessageBoxPresenter Previous;
};

TEST_F(LogViewTest, FiltersByKind)
{
    Add("Started");
    Add("Cannot open", TReportType::rtError);
    Add("Song", TReportType::rtNone, "/m/a.mp3");
    Fr->SetFilter(TReportFilter::rfErrors);
    EXPECT_TRUE(Fr->Errors1->isChecked());
    EXPECT_EQ(Shown(), QStringList{"Cannot open"});
    Add("Weather data updated.", TReportType::rtScheduler);
    EXPECT_EQ(Shown(), QStringList{"Cannot open"});
    Fr->All1->trigger();
    EXPECT_EQ(Fr->Filter(), TReportFilter::rfAll);
    EXPECT_EQ(Shown(), (QStringList{"Started", "Cannot open", "Song", "Weather data updated."}));
    Fr->SetFilter(TReportFilter::rfTracks);
    EXPECT_EQ(Shown(), QStringList{"Song"});
    Fr->SetFilter(TReportFilter::rfScheduler);
    EXPECT_EQ(Shown(), QStringList{"Weather data updated."});
    // A file-type filter hides every entry without a file name.
    Fr->SetFilter(TReportFilter::rfAll);
    Fr->SetFileType(0);
    for (int i = 0; i < Fr->Rows->rowCount(); ++i)
        EXPECT_FALSE(Fr->Rows->Entry(i)->Filename.isEmpty());
    EXPECT_FALSE(Shown().contains("Started"));
    Fr->SetFileType(-1);
    EXPECT_EQ(Shown().size(), 4);
}

TEST_F(LogViewTest, ErrorRowsAreRedAndCellsShowTheEntry)
{
    Add("Cannot open", TReportType::rtError, "/m/x.mp3");
    Add("Fine");
    EXPECT_EQ(Fr->Rows->data(Fr->Rows->index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(Fr->Rows->data(Fr->Rows->index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_EQ(Fr->Rows->data(Fr->Rows->index(0, 3), Qt::DisplayRole).toString(), "/m/x.mp3");
    EXPECT_EQ(Fr->Rows->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Title");
    EXPECT_TRUE(Fr->lvReport->isColumnHidden(1));
    EXPECT_TRUE(Fr->lvReport->isColumnHidden(3));
}

TEST_F(LogViewTest, FollowsTheBottomOnlyWhenShowingIt)
{
    for (int i = 0; i < 100; ++i)
        Add(QStringLiteral("line %1").arg(i));
    ASSERT_GT(Bar()->maximum(), 0);
    EXPECT_TRUE(AtBottom());
    Add("newest");
    EXPECT_TRUE(AtBottom());
    Bar()->setValue(0);
    Add("another");
    QApplication::processEvents();
    EXPECT_EQ(Bar()->value(), 0);
    // A second view of the same log follows on its own.
    TLogFr other(nullptr, &Log);
    other.resize(500, 200);
    other.show();
    other.Init(true);
    other.ScrollToLast();
    int seen = 0;
    TLogFr::ProcessAllFrames([&](TLogFr *F) { seen += (F == Fr.get() || F == &other) ? 1 : 0; });
    EXPECT_EQ(seen, 2);
    Add("last");
    QApplication::processEvents();
    EXPECT_EQ(other.lvReport->verticalScrollBar()->value(), other.lvReport->verticalScrollBar()->maximum());
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(LogViewTest, ARefillAfterATrimKeepsTheScrollOffset)
{
    for (int i = 0; i < 1300; ++i)
        Add(QStringLiteral("line %1").arg(i));
    Bar()->setValue(500);
    Add("line 1300");
    QApplication::processEvents();
    EXPECT_EQ(Fr->Rows->rowCount(), 1201);
    EXPECT_EQ(Fr->Rows->Entry(0)->Event, "line 100");
    EXPECT_EQ(Bar()->value(), 500);
}

TEST_F(LogViewTest, FindWrapsAfterTheLastMatch)
{
    Add("Error one");
    Add("fine");
    Add("second err");
    Add("the end");
    const auto selected = [&] {
        const TMainLogEntry *e = Fr->SelectedEntry();
        return e ? e->Event : QString();
    };
    Fr->FindText("ERR", true);
    EXPECT_EQ(selected(), "Error one");
    Fr->FindText("ERR", true);
    EXPECT_EQ(selected(), "second err");
    EXPECT_TRUE(Boxes.isEmpty());
    Fr->FindText("ERR", true);
    EXPECT_EQ(Boxes, QStringList{"Search: No more items found."});
    EXPECT_FALSE(Fr->FindPos().has_value());
    Fr->FindText("ERR", true);
    EXPECT_EQ(selected(), "Error one");
    // A new text starts again from the first row; upwards from the last.
    Fr->FindText("e", false);
    EXPECT_EQ(selected(), "the end");
    Fr->FindText("fine", true);
    EXPECT_EQ(selected(), "fine");
    // A refill forgets the match.
    Fr->SetFilter(TReportFilter::rfAll);
    EXPECT_FALSE(Fr->FindPos().has_value());
}

TEST_F(LogViewTest, TheFindDialogSearchesDownwardsFirst)
{
    Add("alpha");
    Add("beta one");
    Add("beta two");
    Fr->ShowFindDialog();
    ASSERT_TRUE(Fr->FindDialog1 && Fr->FindDialog1->isVisible());
    EXPECT_TRUE(Fr->FindDown1->isChecked());
    Fr->FindText1->setText("BETA");
    Fr->FindDialog1Find();
    EXPECT_EQ(Fr->SelectedEntry()->Event, "beta one");
    Fr->FindDialog1Find();
    EXPECT_EQ(Fr->SelectedEntry()->Event, "beta two");
    Fr->FindDialog1->reject();
    EXPECT_FALSE(Fr->FindDialog1->isVisible());
}

TEST_F(LogViewTest, AViewOutlivingItsLogShowsNoRows)
{
    auto log = std::make_unique<TMainLog>();
    TLogFr view(nullptr, log.get());
    log->Log("gone soon", TReportType::rtSystem, {}, nullptr, -1);
    EXPECT_EQ(view.Rows->rowCount(), 1);
    log.reset();
    EXPECT_EQ(view.Rows->rowCount(), 0);
    view.DoUpdateListView(false);
    EXPECT_EQ(view.Rows->rowCount(), 0);
}

TEST_F(LogViewTest, RowActionsActOnTheFirstSelectedRow)
{
    QStringList prelistened;
    vc::LogViewHooks().Prelisten = [&](const QString &F) { prelistened << F; };
    Add("No file");
    Add("Song", TReportType::rtNone, "/m/a.mp3");
    Fr->lvReport->selectionModel()->select(Fr->Rows->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Fr->lvReportDblClick();
    Fr->LogMenuPopup();
    EXPECT_FALSE(Fr->Showplaylistentry1->isVisible());
    EXPECT_FALSE(Fr->Cuebench2->isVisible());
    EXPECT_TRUE(prelistened.isEmpty());
    Fr->Copy1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "No file");
    Fr->lvReport->selectionModel()->select(Fr->Rows->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Fr->lvReportDblClick();
    EXPECT_EQ(prelistened, QStringList{"/m/a.mp3"});
    Fr->LogMenuPopup();
    EXPECT_TRUE(Fr->Openfilelocation1->isVisible());
    // The file-type submenu: "All", "Music", a separator, the profile's own types; ticked by
    // the filter.
    const QList<QAction *> types = Fr->ShowFiletypes1->actions();
    ASSERT_GE(types.size(), 2);
    EXPECT_EQ(types[0]->text(), "All");
    EXPECT_TRUE(types[0]->isChecked());
    EXPECT_EQ(types[1]->text(), "Music");
}

} // namespace
