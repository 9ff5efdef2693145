// The generator's main window offscreen: its preset operations, its structure lists, a real
// generation on its worker and what it sends to a stand-in for the player.
#include "controls/frm_toplayer.h"
#include "core/tracklisthandover.h"
#include "core/datafolder.h"
#include "core/eventshandover.h"
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "generator/gen.h"
#include "generator/gen_model.h"
#include "generator/gen_store.h"
#include "listsmith/frm_progress.h"
#include "listsmith/frm_saveprsquery.h"
#include "listsmith/listsmith_main.h"
#include "listsmith/ls_exchange.h"
#include "listsmith/ls_structure.h"
#include "ls_testutil.h"
#include "player/playout/ui/frm_selectpreset.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>

#include "controls/suaccessible.h"

using namespace vc::ls;

namespace {

// Stands in for the player's window. The messages it receives are recorded for the test to read
// afterwards, and Ready decides how it answers the ready query: the tests use 10000 for a player
// that takes the playlist and 1 for one that does not.
struct TFakePlayer
{
    // Message number and lParam in order of arrival. WM_COPYDATA does not appear here, because its
    // branch returns before the append.
    QList<std::pair<UINT, LPARAM>> Got;
    QStringList Commands;
    // Set in the initialiser list, before the window exists, so a message that arrives during
    // creation already finds the answer.
    LRESULT Ready;
    HWND Wnd = 0;
    explicit TFakePlayer(LRESULT AReady) : Ready(AReady)
    {
        // The handler captures this, so the object has to stay at its address until the destructor
        // takes the window away; do not copy it or put it in a container that moves its items.
        Wnd = AllocateHWnd(
            [this](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
                // The sender's buffer may be read only while the message is being handled, so the
                // command is decoded into a string of its own here.
                if (m == WM_COPYDATA) {
                    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(l);
                    // Data that does not decode is still answered with 1 but adds nothing to
                    // Commands, so a test sees a malformed command as a missing one.
                    if (const auto c = vc::DecodeNewEventCommand(cds->lpData, qsizetype(cds->cbData)))
                        Commands << *c;
                    return 1;
                }
                Got.append({m, l});
                return m == vc::kTrackListReady ? Ready : 0;
            },
            QStringLiteral("TForm1"));
    }
    // Members are destroyed after this body, so a message sent while the window goes down still
    // finds its lists.
    ~TFakePlayer() { DeallocateHWnd(Wnd); }
    // Picks the lParam of each insert message, oldest first. The last entry is therefore the
    // latest export, and the size tells how many were sent.
    QList<LPARAM> Inserts() const
    {
        QList<LPARAM> r;
        for (const auto &[m, l] : Got)
            if (m == vc::kTrackListInsert)
                r << l;
        return r;
    }
};

// The identifier is the name in braces, which lets the tests write "{A}" for category A. Two
// categories of one name would share an identifier, so names must differ within a test.
TCategory *AddCat(TGenSettings *ASettings, const QString &AName)
{
    TCategory *c = ASettings->GetCategories()->Add();
    c->Name = AName;
    c->CategoryID = QLatin1Char('{') + AName + QLatin1Char('}');
    return c;
}

// Reads column 0 of the top-level rows in the order shown.
QStringList RowTexts(const QTreeWidget *AList)
{
    QStringList r;
    for (int i = 0; i < AList->topLevelItemCount(); ++i)
        r << AList->topLevelItem(i)->text(0);
    return r;
}

// Reads the preset and not the list widget, so a check on it proves that an edit reached the data.
QStringList PartIds()
{
    QStringList r;
    for (int i = 0; i < GenSettings()->GetParts()->Count(); ++i)
        r << GenSettings()->GetParts()->Items(i)->CatID;
    return r;
}

} // namespace

// Fixture for the window. A test first fills the global preset, then calls Open, because the
// window shows what the settings hold at that moment; TearDown stops whatever the test left
// running.
class ListsmithMain : public ListsmithWindows
{
protected:
    // Held by pointer so that settings can be prepared before construction and one test can
    // destroy the window and open another.
    std::unique_ptr<TListsmithFrm> W;
    // Set once Music has opened the database. It keeps a second call from opening it again and
    // tells TearDown whether there is one to close.
    bool Db = false;

    void SetUp() override
    {
        ListsmithWindows::SetUp();
        vc::InitGenSettings();
        // Global categories are kept apart from the preset and shown in the same list, so rows
        // left by one test would upset the row numbers of the next.
        GlobalCategories()->GetCategories()->Clear();
        // The abort flag is shared by the whole process; left set, it would end the next
        // generation early.
        SetGenAbort(false);
    }
    void TearDown() override
    {
        // The pointer is null when a test never opened the window or stopped after destroying it.
        if (W) {
            // The flag goes up before the wait, since the day-long preset would otherwise outlast
            // the 60 seconds. Both the generation and the estimates must have ended before the
            // window is destroyed.
            SetGenAbort(true);
            EXPECT_TRUE(vctest::waitUntil([&] { return !W->Generating() && RunningEstimates() == 0; }, 60000));
            W->SetModified(false);
            W.reset();
        }
        CloseGenerationProgress();
        SetGenAbort(false);
        // The database is closed after the window and its workers are gone, because they read
        // tracks through it.
        if (Db)
            DoneAdditionalInfoStorage();
        vc::DoneGenSettings();
        ListsmithWindows::TearDown();
    }
    // AArgs takes the place of the command line; "-plwnd=" followed by a number hands the window
    // the player's handle.
    void Open(const QStringList &AArgs = {})
    {
        W = std::make_unique<TListsmithFrm>(AArgs);
        W->show();
    }
    // A track database and a folder of three short tracks the categories read.
    QString Music()
    {
        if (!Db) {
            OpenGeneratorDatabase(P + QStringLiteral("tracks.db"), P);
            Db = true;
            MakeTones(P + QStringLiteral("music"), 3);
        }
        return P + QStringLiteral("music/");
    }
    // One category of every track once; ALong: a day of them, so only Stop ends it.
    void PlayablePreset(bool ALong = false)
    {
        // Type 2 takes all tracks of the source in one turn, type 0 takes Length0 tracks, here
        // one. With ALong the single part has to be repeated until the requested length is filled.
        TCategory *c = AddCat(GenSettings(), QStringLiteral("K"));
        c->SrcPlaylists = Music();
        c->SrcInsertType = 1;
        c->SrcPos = 1;
        c->LengthType = ALong ? 0 : 2;
        c->Length0 = 1;
        // Without an overlap the lengths of the tracks simply add up, which the estimate test
        // relies on for its exact text.
        GenSettings()->OverlapAmount = 0;
        GenSettings()->GetParts()->Add()->CatID = c->CategoryID;
        GenSettings()->UseLen = ALong;
        // Len counts minutes: 24 * 60 = 1440 for the long run. Without UseLen it stays 0 and the
        // rotation alone sets the length.
        GenSettings()->Len = ALong ? 24 * 60 : 0;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    void GenerateAndWait()
    {
        W->Generate();
        // Waits for the worker and for the progress window, as the end of one does not imply that
        // the other has gone.
        ASSERT_TRUE(vctest::waitUntil([&] { return !W->Generating() && !GenerationProgress(); }, 60000));
        // The result of this second wait is ignored on purpose: a test that needs the button
        // checks it itself and then fails with its own message.
        vctest::waitUntil([&] { return W->btnSavePlaylist->isEnabled(); }, 20000);
    }
};

TEST_F(ListsmithMain, RowAndEstimateTexts)
{
    TCategory c;
    struct TCase
    {
        int Type, L0, L1;
        const char *Text;
    };
    // Type 1 reads Length1 as minutes: 125 is 2 hours 5 minutes, and 7230 is 120 hours 30 minutes,
    // so hours run on past a day. A type outside the known ones gives an empty text.
    for (const TCase t : {TCase{0, 7, 0, "7 T."}, TCase{1, 0, 125, "02:05"}, TCase{1, 0, 7230, "120:30"},
                          TCase{2, 0, 0, "ALL"}, TCase{5, 3, 3, ""}}) {
        c.LengthType = t.Type;
        c.Length0 = t.L0;
        c.Length1 = t.L1;
        EXPECT_EQ(CategoryLengthText(c), QString::fromLatin1(t.Text));
    }
    // The estimate is in seconds. 3599 still fits minutes and seconds; 3600 is the first value
    // with an hour field, and its minutes are then padded to two digits.
    EXPECT_EQ(EstimateText(59 * 60 + 59), QStringLiteral("Est. duration 59:59"));
    EXPECT_EQ(EstimateText(3600), QStringLiteral("Est. duration 1:00:00"));
    EXPECT_EQ(EstimateResetText(), QStringLiteral("Est. duration --:--"));
}

TEST_F(ListsmithMain, LogKeepsTheLast1500LinesWhenThe2001stArrives)
{
    Open();
    for (int i = 1; i <= 2000; ++i)
        W->ReportLine(QString::number(i));
    // An empty document already has one block, so 2000 blocks for 2000 lines means that the first
    // line filled that block instead of following it.
    EXPECT_EQ(W->mReport->document()->blockCount(), 2000);
    W->ReportLine(QStringLiteral("2001"));
    // The cut goes below the limit, to 1500, so that it does not happen again on every further
    // line. The first line left is 2001 - 1500 + 1 = 502.
    ASSERT_EQ(W->mReport->document()->blockCount(), 1500);
    EXPECT_EQ(W->mReport->document()->firstBlock().text(), QStringLiteral("502"));
    EXPECT_EQ(W->mReport->document()->lastBlock().text(), QStringLiteral("2001"));
}

TEST_F(ListsmithMain, CategoriesMoveOnlyInsideTheirGroup)
{
    AddCat(GenSettings(), QStringLiteral("P0"));
    AddCat(GenSettings(), QStringLiteral("P1"));
    AddCat(GlobalCategories(), QStringLiteral("G0"));
    AddCat(GlobalCategories(), QStringLiteral("G1"));
    Open();
    // One list shows two stores: the preset's own categories first, then the global ones.
    ASSERT_EQ(RowTexts(W->ListView1), (QStringList{"P0", "P1", "G0", "G1"}));
    // The separator's row is the index of the first global category, which equals the number of
    // own ones.
    EXPECT_EQ(W->ListView1->SeparatorRow, 2);
    struct TCase
    {
        int Row, Offset;
        const char *After;
    };
    // Row 1 moved down and row 2 moved up would both cross the border between the groups, so the
    // order stays. Row 3 down and row 0 up would leave the list and change nothing either.
    const TCase cases[] = {{0, 1, "P1|P0|G0|G1"}, {1, 1, "P0|P1|G0|G1"}, {2, -1, "P0|P1|G0|G1"},
                           {2, 1, "P0|P1|G1|G0"}, {3, 1, "P0|P1|G0|G1"}, {0, -1, "P0|P1|G0|G1"}};
    for (const TCase &c : cases) {
        // Earlier cases may have changed the order, so both stores are filled anew. The rows still
        // describe the old categories until UpdateCategoryList has run.
        GenSettings()->GetCategories()->Clear();
        GlobalCategories()->GetCategories()->Clear();
        AddCat(GenSettings(), QStringLiteral("P0"));
        AddCat(GenSettings(), QStringLiteral("P1"));
        AddCat(GlobalCategories(), QStringLiteral("G0"));
        AddCat(GlobalCategories(), QStringLiteral("G1"));
        W->UpdateCategoryList();
        W->ListView1->setCurrentItem(W->ListView1->topLevelItem(c.Row));
        // Cleared after the selection is set, so the flag checked below can come from MoveCategory
        // alone.
        W->SetModified(false);
        W->MoveCategory(c.Offset);
        EXPECT_EQ(RowTexts(W->ListView1).join(u'|'), QString::fromLatin1(c.After)) << c.Row << c.Offset;
        EXPECT_TRUE(W->Modified()); // the buttons mark the preset in every case
        // A drag across the groups changes nothing and leaves the flag alone.
        W->SetModified(false);
        // Row 1 is the last own category and row 2 the first global one: the shortest drag that
        // crosses the border.
        W->ListView1->setCurrentItem(W->ListView1->topLevelItem(1));
        W->DropOnCategories(2);
        EXPECT_FALSE(W->Modified());
    }
    W->ListView1->setCurrentItem(W->ListView1->topLevelItem(0));
    // Inside a group the drop takes effect: P0 dropped on row 1 lands behind P1, and this time the
    // preset is marked.
    W->DropOnCategories(1);
    EXPECT_TRUE(W->Modified());
    EXPECT_EQ(RowTexts(W->ListView1).mid(0, 2), (QStringList{"P1", "P0"}));
}

TEST_F(ListsmithMain, NoSeparatorWithoutOwnCategories)
{
    AddCat(GlobalCategories(), QStringLiteral("G0"));
    Open();
    // With no own category above the global ones there is nothing to separate, and -1 stands for
    // no row.
    EXPECT_EQ(W->ListView1->SeparatorRow, -1);
}

TEST_F(ListsmithMain, RotationEditsDragsAndKeys)
{
    for (const char *n : {"A", "B", "C"})
        GenSettings()->GetParts()->Add()->CatID = AddCat(GenSettings(), QString::fromLatin1(n))->CategoryID;
    GenSettings()->GetParts()->Add()->CatID = QStringLiteral("{gone}"); // dropped on redraw
    Open();
    // The part with the unknown identifier has left the preset itself, not just the display.
    EXPECT_EQ(PartIds(), (QStringList{"{A}", "{B}", "{C}"}));

    // The first part dragged onto the third row ends at index 2.
    W->ListView2->setCurrentItem(W->ListView2->topLevelItem(0));
    W->SetModified(false);
    // The first argument is the list the drag started from. From the rotation itself the part is
    // moved; from the category list a new part is added and the category stays where it is.
    W->DropOnRotation(W->ListView2, 2);
    EXPECT_EQ(PartIds(), (QStringList{"{B}", "{C}", "{A}"}));
    EXPECT_TRUE(W->Modified());
    // A category dropped below the rows goes to the end, onto a row before it.
    W->ListView1->setCurrentItem(W->ListView1->topLevelItem(1));
    // A target row of -1 means that the drop hit no row.
    W->DropOnRotation(W->ListView1, -1);
    W->DropOnRotation(W->ListView1, 0);
    // From B, C, A the first drop appends a B at the end, and the second puts another one before
    // row 0.
    EXPECT_EQ(PartIds(), (QStringList{"{B}", "{B}", "{C}", "{A}", "{B}"}));
    // A rotation part dropped beside the rows does nothing.
    W->DropOnRotation(W->ListView2, -1);
    EXPECT_EQ(PartIds().size(), 5);

    // Keys: Ctrl+Down moves the part without marking the preset; Delete removes it; Right
    // in the categories adds the selected category after the selected part.
    W->ListView2->setCurrentItem(W->ListView2->topLevelItem(0));
    W->SetModified(false);
    // sendEvent delivers at once, so the event may live on the stack and its effect can be checked
    // on the next line. No window focus is needed.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QApplication::sendEvent(W->ListView2, &down);
    // Rows 0 and 1 both hold {B}, so the identifiers look the same after the move; the selection
    // having gone to row 1 is what shows that the part moved.
    EXPECT_EQ(PartIds().mid(0, 3), (QStringList{"{B}", "{B}", "{C}"}));
    EXPECT_EQ(W->ListView2->indexOfTopLevelItem(W->ListView2->currentItem()), 1);
    EXPECT_FALSE(W->Modified());
    // Delete works on the selection, which followed the part to row 1.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(W->ListView2, &del);
    EXPECT_EQ(PartIds(), (QStringList{"{B}", "{C}", "{A}", "{B}"}));
    EXPECT_TRUE(W->Modified());
    W->ListView2->setCurrentItem(W->ListView2->topLevelItem(0));
    W->ListView1->setCurrentItem(W->ListView1->topLevelItem(0));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(W->ListView1, &right);
    // The new {A} goes in after the selected row 0 and becomes the current part, so repeated
    // presses add parts in sequence.
    EXPECT_EQ(PartIds(), (QStringList{"{B}", "{A}", "{C}", "{A}", "{B}"}));
    EXPECT_EQ(W->ListView2->indexOfTopLevelItem(W->ListView2->currentItem()), 1);

    // The index numbers.
    W->Showindexnumber1->setChecked(true);
    // The numbers shown count from 1 while rows count from 0, hence "2." on row 1.
    EXPECT_EQ(W->ListView2->topLevelItem(1)->text(0), QStringLiteral("2. A"));
    // The choice is kept in the program's common settings, not in the preset.
    EXPECT_TRUE(ComGenSettings()->ShowNumberInRotation);
}

TEST_F(ListsmithMain, ACancelledNewCategoryIsRemovedAgain)
{
    AddCat(GenSettings(), QStringLiteral("P0"));
    Open();
    // The answer must be in place before the click, because a modal dialog does not return control
    // until it is closed.
    OnNextModal([](QWidget *AEditor) { static_cast<QDialog *>(AEditor)->reject(); });
    W->AddCategoryClick();
    // Checks the preset as well as the list, since a category left behind in either would be
    // wrong.
    EXPECT_EQ(GenSettings()->GetCategories()->Count(), 1);
    EXPECT_EQ(RowTexts(W->ListView1), QStringList{"P0"});
    // Confirmed, the new one stays with its name.
    OnNextModal([](QWidget *AEditor) { static_cast<QDialog *>(AEditor)->accept(); });
    W->SetModified(false);
    W->AddCategoryClick();
    // The cancelled attempt used up no number: with one category present the new one is Category2.
    EXPECT_EQ(RowTexts(W->ListView1), (QStringList{"P0", "Category2"}));
    EXPECT_TRUE(W->Modified());
}

TEST_F(ListsmithMain, AskToSaveFollowsTheAnswer)
{
    Open();
    struct TCase
    {
        int Answer;
        bool GoesOn;
    };
    // The result tells the caller whether to go on. Cancel is the one answer that holds the action
    // back.
    for (const TCase c : {TCase{IDCANCEL, false}, TCase{IDNO, true}, TCase{IDYES, true}}) {
        W->SetModified(true);
        Answer = c.Answer;
        // Emptied for each case, so the comparison below also proves that the question was asked
        // exactly once.
        Told.clear();
        if (c.Answer == IDYES) // the save dialog cancelled: the action goes on unsaved
            OnNextModal([](QWidget *ADialog) { static_cast<QDialog *>(ADialog)->reject(); });
        EXPECT_EQ(W->AskToSave(), c.GoesOn) << c.Answer;
        EXPECT_EQ(Told, QStringList{QStringLiteral("Preset|Save current preset?")});
    }
    // An unchanged preset is not asked about, and the caller may go on directly.
    W->SetModified(false);
    Told.clear();
    EXPECT_TRUE(W->AskToSave());
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(ListsmithMain, LoadingAPresetDeletesTheTemporaryPlaylist)
{
    // Saved under a name from a local object, so the global preset the window starts with stays
    // empty and "FromB" can come from the file alone.
    TGenSettings b;
    AddCat(&b, QStringLiteral("FromB"));
    ASSERT_TRUE(SaveGenPreset(QStringLiteral("B"), &b));
    Open();
    // Put there after the window has opened, so its disappearance is the work of OpenPreset.
    PutDataFile(QStringLiteral("Temp/LSTemp_000000.m3u8"), "#EXTM3U\r\n");
    OnNextModal([](QWidget *AChooser) {
        auto *f = static_cast<TPresetListFrm *>(AChooser);
        // Sets the result directly and does not go through the chooser's list.
        f->PresetName = QStringLiteral("B");
        f->accept();
    });
    W->OpenPreset();
    EXPECT_FALSE(QFile::exists(GetGeneratorTempFileName(0)));
    EXPECT_EQ(W->ShownPresetName(), QStringLiteral("B"));
    EXPECT_EQ(ComGenSettings()->LastPreset, QStringLiteral("B"));
    EXPECT_EQ(RowTexts(W->ListView1), QStringList{"FromB"});
    EXPECT_FALSE(W->Modified());
    // The temporary playlist belonged to the previous preset; with it gone there is nothing to
    // export.
    EXPECT_FALSE(W->btnExport->isEnabled());
}

TEST_F(ListsmithMain, RenameDeletesTheOldFileOnlyForAnotherName)
{
    Open();
    // Prepares the answer to the next save dialog. The name is captured by value because the
    // handler runs after this lambda has returned.
    auto saveAs = [](const QString &AName) {
        OnNextModal([AName](QWidget *ADialog) {
            auto *f = static_cast<TSavePresetFrm *>(ADialog);
            f->edName->setText(AName);
            f->btOK->click();
        });
    };
    saveAs(QStringLiteral("Old"));
    ASSERT_TRUE(W->FrSavePreset());
    ASSERT_TRUE(QFile::exists(GetGenPresetFileName(QStringLiteral("Old"))));
    // "OLD" and "Old" count as the same name, so nothing is deleted. On a file system that tells
    // case apart both files then exist, which the two checks below expect.
    saveAs(QStringLiteral("OLD"));
    W->RenamePreset();
    EXPECT_EQ(W->ShownPresetName(), QStringLiteral("OLD"));
    EXPECT_TRUE(QFileInfo::exists(GetGenPresetFolder() + QStringLiteral("OLD.genprs")));
    EXPECT_TRUE(QFileInfo::exists(GetGenPresetFolder() + QStringLiteral("Old.genprs")));
    saveAs(QStringLiteral("New"));
    W->RenamePreset();
    EXPECT_TRUE(QFileInfo::exists(GetGenPresetFolder() + QStringLiteral("New.genprs")));
    // The rename to a different name removes the file of the name shown before it, here "OLD".
    EXPECT_FALSE(QFileInfo::exists(GetGenPresetFolder() + QStringLiteral("OLD.genprs")));
    EXPECT_EQ(ComGenSettings()->LastPreset, QStringLiteral("New"));
    // An empty name is refused.
    saveAs(QString());
    EXPECT_FALSE(W->FrSavePreset());
    EXPECT_TRUE(Told.contains(QStringLiteral("Error|Preset name cannot be empty")));
}

TEST_F(ListsmithMain, StartWithoutALivePlayerAsksForTheRight)
{
    PutDataFile(QStringLiteral("Temp/ptemp.dat"), "pd1\r\n");
    // Handle 0 stands for no player, so the program has to decide by the user's rights alone.
    Open({QStringLiteral("-plwnd=0")});
    EXPECT_FALSE(W->StartAllowed());
    EXPECT_EQ(Told, QStringList{QStringLiteral("User|Application launch blocked due to insufficient user rights.")});
    EXPECT_FALSE(W->Createevent1->isEnabled());
    // The first window is gone before the second one opens, so both starts work on the settings
    // one after the other.
    W.reset();
    Told.clear();
    TFakePlayer player(10000);
    Open({QStringLiteral("-plwnd=%1").arg(player.Wnd)});
    EXPECT_TRUE(W->StartAllowed());
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_EQ(W->PlayerHandle, player.Wnd);
    EXPECT_TRUE(W->Createevent1->isEnabled());
    // A live player enables the event command, but export also needs a generated playlist.
    EXPECT_FALSE(W->btnExport->isEnabled()); // no playlist yet
}

TEST_F(ListsmithMain, CreateEventSendsGenerateWithThePresetName)
{
    TFakePlayer player(10000);
    Open({QStringLiteral("-plwnd=%1").arg(player.Wnd)});
    W->CreateEvent();
    // The refusal comes before any contact with the player: no command has arrived.
    EXPECT_TRUE(player.Commands.isEmpty());
    EXPECT_EQ(Told, QStringList{QStringLiteral("Preset not saved|Please save preset before using this feature.")});
    ASSERT_TRUE(SaveGenPreset(QStringLiteral("Morning show"), GenSettings()));
    W->LoadPreset(QStringLiteral("Morning show"));
    W->PresetText->setText(QStringLiteral("Morning show"));
    W->CreateEvent();
    // The name follows the word "generate" and one space, unquoted, even when it contains a space
    // itself.
    EXPECT_EQ(player.Commands, QStringList{QStringLiteral("generate Morning show")});
}

TEST_F(ListsmithMain, AGenerationLandsInTheTemporaryPlaylistAndGoesToThePlayer)
{
    PlayablePreset();
    TFakePlayer player(10000);
    Open({QStringLiteral("-plwnd=%1").arg(player.Wnd)});
    ASSERT_NO_FATAL_FAILURE(GenerateAndWait());
    const QString report = W->mReport->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("Completed. Playlist duration: "))) << report.toStdString();
    ASSERT_TRUE(QFile::exists(GetGeneratorTempFileName(0)));
    EXPECT_TRUE(W->btnExport->isEnabled());
    EXPECT_TRUE(W->btnSavePlaylist->isEnabled());
    QByteArray out;
    // The file is read by a separate program, so a mistake shared by the generator's writer and
    // reader cannot hide. It must begin with the UTF-8 byte order mark, and its #EXTINF lines are
    // counted.
    ASSERT_EQ(vctest::runProgram("python3",
                                 {"-c",
                                  "import sys; d=open(sys.argv[1],'rb').read(); assert d.startswith(b'\\xef\\xbb\\xbf');"
                                  "print(sum(1 for l in d.decode('utf-8-sig').splitlines() if l.startswith('#EXTINF:')))",
                                  GetGeneratorTempFileName(0)},
                                 &out, 60000),
              0)
        << out.constData();
    // One entry for each of the three tracks that Music made.
    EXPECT_EQ(out.trimmed(), "3");

    // "Export to player" at each position, the chosen one kept.
    struct TCase
    {
        const char *Button;
        int Pos;
    };
    // The position sent to the player and the one stored in the settings are the same number, 1 to
    // 4.
    for (const TCase c : {TCase{"rbPlaylistEnd", 1}, TCase{"rbAfterPlaying", 2}, TCase{"rbAfterSelected", 3},
                          TCase{"rbOverwrite", 4}}) {
        // The case is copied into the handler, which runs later, inside ExportToPlayer.
        OnNextModal([c](QWidget *ADialog) {
            ADialog->findChild<QRadioButton *>(QString::fromLatin1(c.Button))->setChecked(true);
            static_cast<TToPlayerFrm *>(ADialog)->btSend->click();
        });
        W->ExportToPlayer();
        ASSERT_FALSE(player.Inserts().isEmpty());
        EXPECT_EQ(player.Inserts().last(), c.Pos);
        EXPECT_EQ(ComGenSettings()->ExportType, c.Pos);
    }
    // Four exports made four insert messages, so none was sent twice.
    EXPECT_EQ(player.Inserts().size(), 4);

    // "Save playlist..." writes the same result again.
    const QString copy = P + QStringLiteral("copy.m3u8");
    // Replaces the file dialog with a fixed answer, which lets the save run unattended.
    W->ChooseSaveFile = [copy] { return copy; };
    W->SavePlaylist();
    EXPECT_TRUE(QFile::exists(copy));
}

TEST_F(ListsmithMain, APlayerThatIsNotReadyGetsNothingAndTheUserIsTold)
{
    PlayablePreset();
    TFakePlayer player(1);
    Open({QStringLiteral("-plwnd=%1").arg(player.Wnd)});
    ASSERT_NO_FATAL_FAILURE(GenerateAndWait());
    OnNextModal([](QWidget *ADialog) {
        ADialog->findChild<QRadioButton *>(QStringLiteral("rbAfterPlaying"))->setChecked(true);
        static_cast<TToPlayerFrm *>(ADialog)->btSend->click();
    });
    // Drops messages told during the generation, so the comparison below covers the export alone.
    Told.clear();
    W->ExportToPlayer();
    // The player is asked whether it is ready before anything is inserted; the answer 1 ends the
    // export there.
    EXPECT_TRUE(player.Inserts().isEmpty());
    // The chosen position is remembered even though nothing was sent, so the user finds it again
    // on the next try.
    EXPECT_EQ(ComGenSettings()->ExportType, 2);
    EXPECT_EQ(Told, QStringList{QStringLiteral("Export to player|The player did not answer: the playlist was not sent.")});
}

TEST_F(ListsmithMain, ASecondGenerateIsRefusedWhileOneRuns)
{
    // The long preset makes sure the first run is still going when the second call comes.
    PlayablePreset(true);
    Open();
    W->Generate();
    EXPECT_TRUE(W->Generating());
    W->Generate();
    EXPECT_TRUE(Told.contains(
        QStringLiteral("Error|Please wait for the current operation to finish and try again later.")));
    // Nothing else would end this run soon; the wait then confirms that the worker noticed the
    // flag.
    SetGenAbort(true);
    EXPECT_TRUE(vctest::waitUntil([&] { return !W->Generating(); }, 60000));
    // The run was on its own copy: the window's preset was free to change meanwhile.
    EXPECT_EQ(GenSettings()->GetCategories()->Count(), 1);
}

TEST_F(ListsmithMain, TheEstimateRunsOnceAtATime)
{
    PlayablePreset();
    Open();
    W->StartEstimate();
    EXPECT_TRUE(W->EstimateRunning());
    W->StartEstimate(); // ignored while one runs
    EXPECT_TRUE(vctest::waitUntil([&] { return !W->EstimateRunning(); }, 60000));
    EXPECT_EQ(W->Label16->text(), QStringLiteral("Est. duration 00:06")) << W->Label16->text().toStdString();
    // The count is back at zero, so the ignored second start left no estimate counted as running.
    EXPECT_EQ(RunningEstimates(), 0);
}

TEST_F(ListsmithMain, ProgressAbove1000ShowsAFullBar)
{
    Open();
    ShowGenerationProgress(W.get());
    // Progress is given in thousandths. 1500 is held at the full 1000, which reads as 100.0%.
    W->GenProgress(0, 1500);
    ASSERT_TRUE(GenerationProgress());
    EXPECT_EQ(GenerationProgress()->pbProgress->value(), GenerationProgress()->pbProgress->maximum());
    EXPECT_EQ(GenerationProgress()->lbPercent->text(), QStringLiteral("100.0%"));
    // A first argument of 1 ends the progress: the window goes away and the accessor returns null.
    W->GenProgress(1, 0);
    EXPECT_FALSE(GenerationProgress());
}

TEST_F(ListsmithMain, SettingsEditsThatMarkThePresetAndThoseThatDoNot)
{
    GenSettings()->DontRepeatArtist = true;
    GenSettings()->DontRepeatArtistMin = 90;
    GenSettings()->OverlapAmount = 1250;
    GenSettings()->UseLen = true;
    // One day, two hours and three minutes make 1563 minutes, which the window splits over three
    // boxes.
    GenSettings()->Len = 1 * 1440 + 2 * 60 + 3;
    Open();
    // Filling the controls from the preset must not count as an edit.
    EXPECT_FALSE(W->Modified());
    EXPECT_TRUE(W->cbNoRptArtist->isChecked());
    EXPECT_EQ(W->uNoRptArt->value(), 90);
    EXPECT_TRUE(W->uNoRptArt->isEnabled());
    // The track option is off in this preset, so its minutes cannot be edited.
    EXPECT_FALSE(W->uNoRptTrack->isEnabled());
    EXPECT_EQ(W->uLenD->value(), 1);
    EXPECT_EQ(W->uLenH->value(), 2);
    EXPECT_EQ(W->uLenM->value(), 3);
    // Typing, the overlap box and the two error options leave the flag alone.
    W->uNoRptArt->setValue(120);
    // The box is in seconds and the setting in milliseconds: 0.7 is stored as 700.
    W->uOverlapAmount->SetValue(0.7);
    W->chEmptyOnError->setChecked(true);
    W->chFilterNonPlayable->setChecked(true);
    EXPECT_FALSE(W->Modified());
    // The preset takes over the values of the controls here, whether or not they set the flag.
    W->UpdateParams();
    EXPECT_EQ(GenSettings()->DontRepeatArtistMin, 120);
    EXPECT_EQ(GenSettings()->OverlapAmount, 700);
    EXPECT_TRUE(GenSettings()->EmptyOnError);
    // An arrow step and a check box do.
    W->uNoRptArt->stepBy(1);
    // stepBy acts like the arrow buttons, whereas setValue above only puts a value in. That
    // difference decides whether the preset is marked.
    EXPECT_TRUE(W->Modified());
    W->SetModified(false);
    W->chNoRptAlbum->setChecked(true);
    EXPECT_TRUE(W->Modified());
    EXPECT_TRUE(W->chNoRepeatAlbumSameArtist->isEnabled());
    W->SetModified(false);
    W->uLenM->stepBy(1);
    EXPECT_TRUE(W->Modified());
    W->UpdateParams();
    // The step raised the minutes from 3 to 4, so 1440 + 120 + 4 = 1564 is stored.
    EXPECT_EQ(GenSettings()->Len, 1440 + 120 + 4);
}

TEST_F(ListsmithMain, TheWindowIsTranslatedFromItsLanguageFile)
{
    // Written before the window opens, as the texts are taken from the file while it starts. Keys
    // missing from the file keep their built-in text, like "Down" below.
    PutLangFile(QStringLiteral("lang_listsmith.ini"),
                "[MainForm]\r\nbtnGen=Erzeugen\r\nbtnExit=Ende\r\n[Main.Hints]\r\nbtNew=Neu\r\nBitBtn11=Hoch\r\n");
    Open();
    EXPECT_EQ(W->btnGen->text(), QStringLiteral("Erzeugen"));
    EXPECT_EQ(W->btnExit->text(), QStringLiteral("Ende"));
    EXPECT_EQ(W->btNew->toolTip(), QStringLiteral("Neu"));
    // The rotation's buttons take the category buttons' hints, all four with their keys.
    EXPECT_EQ(W->BitBtn11->toolTip(), QStringLiteral("Hoch (Ctrl+Up)"));
    EXPECT_EQ(W->BitBtn3->toolTip(), QStringLiteral("Hoch (Ctrl+Up)"));
    EXPECT_EQ(W->BitBtn2->toolTip(), QStringLiteral("Down (Ctrl+Down)"));
}

TEST_F(ListsmithMain, StylesAreStoredByTheNameApplied)
{
    Open();
    struct TCase
    {
        const char *Asked, *Stored;
    };
    // A style is found whatever the case of its letters and stored in its own spelling. An unknown
    // or empty name falls back to "Windows", so the settings hold a style that can be applied.
    for (const TCase c : {TCase{"carbon", "Carbon"}, TCase{"Aqua Light Slate", "Aqua Light Slate"},
                          TCase{"No such look", "Windows"}, TCase{"", "Windows"}}) {
        W->SetStyle(QString::fromLatin1(c.Asked));
        EXPECT_EQ(ComGenSettings()->StyleName, QString::fromLatin1(c.Stored)) << c.Asked;
    }
    // A style applies to the whole application, so the plain one is put back for the tests that
    // follow.
    W->SetStyle(QStringLiteral("Windows"));
}

TEST_F(ListsmithMain, ANewPresetStartsFromTheDefaultsAndCountsAsModified)
{
    AddCat(GenSettings(), QStringLiteral("Old"));
    GenSettings()->GetParts()->Add()->CatID = QStringLiteral("{Old}");
    // These values differ from the defaults, so each check below can tell a reset value from one
    // that was left alone.
    GenSettings()->DontRepeatArtist = true;
    GenSettings()->OverlapAmount = 100;
    GenSettings()->UseLastPlayed = false;
    GenSettings()->EmptyOnError = true;
    ComGenSettings()->LastPreset = QStringLiteral("Old");
    Open();
    PutDataFile(QStringLiteral("Temp/LSTemp_000000.m3u8"), "#EXTM3U\r\n");
    W->NewPreset();
    EXPECT_TRUE(W->Modified());
    EXPECT_TRUE(W->ShownPresetName().isEmpty());
    EXPECT_TRUE(ComGenSettings()->LastPreset.isEmpty());
    EXPECT_EQ(GenSettings()->GetCategories()->Count(), 0);
    EXPECT_EQ(GenSettings()->GetParts()->Count(), 0);
    EXPECT_FALSE(GenSettings()->DontRepeatArtist);
    // The default overlap is 2500 milliseconds.
    EXPECT_EQ(GenSettings()->OverlapAmount, 2500);
    EXPECT_TRUE(GenSettings()->UseLastPlayed);
    EXPECT_TRUE(GenSettings()->EmptyOnError); // the others keep their values
    EXPECT_FALSE(QFile::exists(GetGeneratorTempFileName(0)));
    EXPECT_EQ(W->ListView1->topLevelItemCount(), 0);
}

TEST_F(ListsmithMain, ClosingDuringAGenerationStopsItAndClosesAfterwards)
{
    PlayablePreset(true);
    Open();
    // An unmodified preset keeps the save question out of the way of closing.
    W->SetModified(false);
    W->Generate();
    ASSERT_TRUE(W->Generating());
    // The close is put off: the call asks the run to stop and returns with the window still open,
    // and the window closes itself once the worker has ended.
    W->close();
    EXPECT_TRUE(W->isVisible()); // the worker's engine belongs to the window
    EXPECT_TRUE(vctest::waitUntil([&] { return !W->Generating() && !W->isVisible(); }, 60000));
    EXPECT_TRUE(QFile::exists(GetComGenSettingsFileName())); // closed as "Exit" closes
}
