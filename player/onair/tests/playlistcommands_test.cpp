// The main window's File, Edit and Playlist menu commands on the real window offscreen, as
// the program composes it: two real playlist tabs of generated tracks, the file dialogs and
// message boxes answered by the test, playlists read back from disk.
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "playback/playbacksettings.h"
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
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/onair/frm_mixdown.h"
#include "player/onair/tests/onair_testutil.h"
#include "player/panels/fr_notepad.h"
#include "player/panels/fr_playlist.h"
#include "player/reports/ui/fr_log.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_container.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "controls/suaccessible.h"
#include "player/playout/vc_playbackcontrol.h"
#include "controls/suvirtualtree.h"
#include "testsupport/filedialogs.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <tuple>
#include <QSpinBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <random>

using namespace mainwindowtest;

namespace {

using onairtest::Pump;

bool WaitFor(const std::function<bool()> &ACond)
{
    return vctest::waitUntil(ACond, 30000);
}

// Answers the next file dialog the command opens; ASeen tells whether one opened.
void AnswerFileDialog(std::function<void(QFileDialog &)> AAnswer, bool *ASeen = nullptr)
{
    QTimer::singleShot(0, [AAnswer, ASeen] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (ASeen)
            *ASeen = true;
        AAnswer(*d);
    });
}

std::function<void(QFileDialog &)> Choose(const QString &AFile)
{
    return [AFile](QFileDialog &D) {
        D.setDirectory(QFileInfo(AFile).absolutePath());
        vctest::ChooseInFileDialog(D, QFileInfo(AFile).fileName());
    };
}

void Cancel(QFileDialog &D)
{
    D.reject();
}

// The lines of a playlist file that name entries, as any M3U reader sees them.
QStringList EntryLines(const QString &AFile)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList r;
    for (QString l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        l = l.trimmed();
        if (l.startsWith(QChar(0xFEFF)))
            l.remove(0, 1);
        if (!l.isEmpty() && !l.startsWith(u'#'))
            r << QFileInfo(l).completeBaseName();
    }
    return r;
}

} // namespace

class PlaylistCommands : public UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << T;
            Captions << C;
            if (Answers.empty())
                return IDOK;
            const int a = Answers.front();
            Answers.pop_front();
            return a;
        });
        vc::SetPlaybackShutdown(false);
        vc::RegisterPlaylistTabFrames();
        vc::ComposeMainWindow(*Form);
        Form->show();
        QCoreApplication::processEvents();
        // Two playlist tabs and nothing else.
        Profile()->PlaylistTabs->Clear();
        for (const char *caption : {"Morning", "Evening"}) {
            TPlaylistTab *t = Profile()->PlaylistTabs->Add();
            t->Caption = QLatin1String(caption);
            t->TabType = 0;
        }
        ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work.prf")));
        Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
        Pump();
        ASSERT_EQ(Profile()->PlaylistTabs->Count(), 2);
        Fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
        Fr2 = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(1));
        ASSERT_TRUE(Fr && Fr2);
        Form->PlaylistZone()->SetActivePageIndex(0);
        Pump();
        ASSERT_EQ(PlaybackControl->GetPlaylistIdx(), 0);
        KeepTabFile = PlayerIni()->OpenPlaylistChangeTabFilename;
    }
    void TearDown() override
    {
        PlayerIni()->OpenPlaylistChangeTabFilename = KeepTabFile;
        vc::RegisterZoneFrame(vc::ttPlaylist, {});
        UserWindowTest::TearDown();
    }
    QString Wav(const QString &AName)
    {
        const QString fn = Tmp.filePath(AName + QStringLiteral(".wav"));
        if (!QFileInfo::exists(fn)) {
            EXPECT_TRUE(vctest::WriteWav(fn, vctest::Rate / 4, 440));
        }
        return fn;
    }
    static QStringList Rows(const vc::TPlaylistFr *AFrame)
    {
        QStringList r;
        for (int i = 0; i < AFrame->Playlist()->Count(); ++i)
            r << QFileInfo(AFrame->Playlist()->GetPlaylistItem(i)->FN).completeBaseName();
        return r;
    }
    QStringList Rows() const { return Rows(Fr); }
    void Reset(vc::TPlaylistFr *AFrame, const QStringList &ANames)
    {
        AFrame->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
        TPlaylistAddParams p;
        for (const QString &n : ANames)
            AFrame->Playlist()->AddTrack(Wav(n), p);
        AFrame->ClearSelection();
        Pump();
    }
    void Select(vc::TPlaylistFr *AFrame, std::initializer_list<int> ARows)
    {
        AFrame->ClearSelection();
        for (int r : ARows)
            AFrame->SelectRow(r);
    }
    // A playlist file of the named tracks.
    QString ListFile(const QString &AName, const QStringList &ATracks)
    {
        QString text;
        for (const QString &t : ATracks)
            text += Wav(t) + u'\n';
        const QString fn = Tmp.filePath(AName);
        EXPECT_TRUE(vctest::writeFile(fn, text.toUtf8()));
        return fn;
    }
    TPlaylistTab *Tab() const { return Profile()->PlaylistTabs->GetItem(0); }

    QTemporaryDir Tmp;
    vc::TPlaylistFr *Fr = nullptr, *Fr2 = nullptr;
    QStringList Captions;
    std::deque<int> Answers;
    bool KeepTabFile = true;
};

// New asks whether to save: Cancel keeps everything, No clears (and can be undone), Yes on an
// unsaved playlist asks for a file, and cancelling that keeps the playlist.
TEST_F(PlaylistCommands, NewAsksBeforeClearing)
{
    const struct
    {
        const char *Name;
        std::vector<int> Answers;
        bool SaveAsCancelled;
        QStringList After;
    } cases[] = {
        {"Cancel", {IDCANCEL}, false, {"a", "b"}},
        {"No", {IDNO}, false, {}},
        {"Yes, then Save as cancelled", {IDYES}, true, {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Reset(Fr, {QStringLiteral("a"), QStringLiteral("b")});
        Tab()->FileName.clear();
        Boxes.clear();
        Captions.clear();
        Answers.assign(c.Answers.begin(), c.Answers.end());
        bool asked = false;
        if (c.SaveAsCancelled)
            AnswerFileDialog(Cancel, &asked);
        Form->aNew->trigger();
        Pump();
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_EQ(Boxes.front(), InterfaceString(1));
        EXPECT_EQ(Captions.front(), QStringLiteral("Vellacast"));
        EXPECT_EQ(asked, c.SaveAsCancelled);
        EXPECT_EQ(Rows(), c.After);
    }
    // The cleared list comes back with Undo.
    Reset(Fr, {QStringLiteral("a")});
    Answers = {IDNO};
    Form->aNew->trigger();
    ASSERT_TRUE(Rows().isEmpty());
    Fr->Undo();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("a")});

    // With a file, the question names it and Yes saves there before clearing.
    const QString file = Tmp.filePath(QStringLiteral("kept.m3u8"));
    Reset(Fr, {QStringLiteral("c"), QStringLiteral("d")});
    Tab()->FileName = file;
    Boxes.clear();
    Answers = {IDYES};
    Form->aNew->trigger();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes.front(), InterfaceString(1) + QStringLiteral(" (%1)").arg(file));
    EXPECT_EQ(EntryLines(file), (QStringList{QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Tab()->FileName.isEmpty());
}

// Save as offers "m3u8", makes the file the tab's and remembers the folder; Save then writes
// there without asking; neither touches the recent list.
TEST_F(PlaylistCommands, SaveAsThenSaveWriteTheTabsFile)
{
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b")});
    Tab()->FileName.clear();
    Profile()->PlaylistHistory.clear();
    QString suffix;
    AnswerFileDialog([&](QFileDialog &D) {
        suffix = D.defaultSuffix();
        Choose(Tmp.filePath(QStringLiteral("morning")))(D);
    });
    EXPECT_TRUE(Form->SaveActivePlaylistAs());
    const QString file = Tmp.filePath(QStringLiteral("morning.m3u8"));
    EXPECT_EQ(suffix, QStringLiteral("m3u8"));
    EXPECT_EQ(Tab()->FileName, file);
    EXPECT_EQ(Profile()->PlaylistSavePath, QDir(Tmp.path()).absolutePath());
    EXPECT_EQ(EntryLines(file), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".state")));

    Fr->Playlist()->AddTrack(Wav(QStringLiteral("c")), TPlaylistAddParams());
    bool asked = false;
    AnswerFileDialog(Cancel, &asked);
    Form->aSave->trigger();
    Pump();
    EXPECT_FALSE(asked);
    EXPECT_EQ(EntryLines(file), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(Profile()->PlaylistHistory.isEmpty());

    // Cancelled Save as: False, nothing changes.
    AnswerFileDialog(Cancel);
    EXPECT_FALSE(Form->SaveActivePlaylistAs());
    EXPECT_EQ(Tab()->FileName, file);
}

// A save that cannot reach its file is told, counts as not done, and New keeps the list.
TEST_F(PlaylistCommands, AFailedSaveIsReportedAndNewKeepsTheList)
{
    // A folder that is a file cannot be written into, whoever runs the test.
    ASSERT_TRUE(vctest::writeFile(Tmp.filePath(QStringLiteral("notafolder")), "x"));
    const QString file = Tmp.filePath(QStringLiteral("notafolder/list.m3u8"));
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b")});
    Tab()->FileName = file;
    Boxes.clear();
    EXPECT_FALSE(Form->SaveActivePlaylist());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes.front().contains(file)) << Boxes.front().toStdString();

    Boxes.clear();
    Answers = {IDYES, IDOK};
    Form->aNew->trigger();
    EXPECT_EQ(Boxes.size(), 2); // the question, then the failure
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Tab()->FileName, file);
}

// Open loads through its dialog and lists the file first in the recent list (nine newest);
// a file that cannot be read leaves the playlist, the tab's file and the list as they were.
TEST_F(PlaylistCommands, OpenKeepsTheNineNewestAndAFailedOpenChangesNothing)
{
    Profile()->PlaylistHistory.clear();
    PlayerIni()->OpenPlaylistChangeTabFilename = true;
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << ListFile(QStringLiteral("list%1.m3u8").arg(i), {QStringLiteral("t%1").arg(i)});
    for (const QString &f : files) {
        AnswerFileDialog(Choose(f));
        Form->aOpen->trigger();
        Pump();
    }
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("t9")});
    EXPECT_EQ(Tab()->FileName, files.back());
    QStringList newest;
    for (int i = 9; i >= 1; --i)
        newest << files.at(i);
    EXPECT_EQ(Profile()->PlaylistHistory, newest);
    EXPECT_TRUE(Form->hRecent[0]->isVisible());
    EXPECT_EQ(Form->hRecent[0]->text(), QStringLiteral("1. ") + files.at(9));
    EXPECT_EQ(Form->hRecent[8]->text(), QStringLiteral("9. ") + files.at(1));

    // Opening a listed file again keeps the order.
    AnswerFileDialog(Choose(files.at(5)));
    Form->aOpen->trigger();
    EXPECT_EQ(Profile()->PlaylistHistory, newest);

    // An undecodable playlist: the box, and nothing else changes.
    const QString bad = Tmp.filePath(QStringLiteral("bad.m3u8"));
    ASSERT_TRUE(vctest::writeFile(bad, QByteArray("a\xC3\x28.wav\n")));
    Reset(Fr, {QStringLiteral("x"), QStringLiteral("y")});
    Tab()->FileName = files.at(2);
    Boxes.clear();
    AnswerFileDialog(Choose(bad));
    Form->aOpen->trigger();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Failed to load playlist.")});
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(Tab()->FileName, files.at(2));
    EXPECT_EQ(Profile()->PlaylistHistory, newest);

    // The same through a recent item: the tab's file stays.
    Profile()->PlaylistHistory.insert(2, bad);
    Form->UpdateRecentMenu();
    Boxes.clear();
    Form->hRecent[2]->trigger();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Failed to load playlist.")});
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(Tab()->FileName, files.at(2));

    // A good recent item loads its entry and becomes the tab's file whatever the option says.
    PlayerIni()->OpenPlaylistChangeTabFilename = false;
    Form->hRecent[3]->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("t7")});
    EXPECT_EQ(Tab()->FileName, Profile()->PlaylistHistory.at(3));

    // With the option off, Open then Save writes to the tab's earlier file.
    const QString earlier = Tab()->FileName;
    AnswerFileDialog(Choose(files.at(0)));
    Form->aOpen->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("t0")});
    EXPECT_EQ(Tab()->FileName, earlier);
    Form->aSave->trigger();
    EXPECT_EQ(EntryLines(earlier), QStringList{QStringLiteral("t0")});
    EXPECT_EQ(EntryLines(files.at(0)), QStringList{QStringLiteral("t0")});
}

// Ctrl+C copies a search field's text to the system clipboard, and a playlist's rows to
// the playlist clipboard only; rows 2 and 5 copied and moved to the other tab, Undo in both.
TEST_F(PlaylistCommands, EditKeysActOnTheFocusedControlAndRowsGoToTheOtherTab)
{
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    Reset(Fr2, {QStringLiteral("z")});

    Fr->ShowSearchPane();
    Fr->edSearch->setText(QStringLiteral("night"));
    Fr->edSearch->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Fr->edSearch; }));
    Fr->edSearch->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(Fr->edSearch, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("night"));
    Fr->HideSearchPane();

    Fr->FLV->setFocus();
    ASSERT_TRUE(WaitFor([&] { return vc::TPlaylistFr::ActiveFrame() == Fr; }));
    Select(Fr, {1, 4});
    ASSERT_TRUE(WaitFor([&] { return Form->aEditCopy->isEnabled(); }));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(Fr->FLV, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(vc::TPlaylistFr::PlaylistClipboardEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Nothing selected: Cut, Copy and Delete are off; Ctrl+A selects every row.
    Fr->ClearSelection();
    Form->UpdateEditActions();
    EXPECT_FALSE(Form->aEditCut->isEnabled());
    EXPECT_FALSE(Form->aEditCopy->isEnabled());
    EXPECT_FALSE(Form->aEditDel->isEnabled());
    EXPECT_TRUE(Form->aEditDelAll->isEnabled());
    QTest::keyClick(Fr->FLV, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Fr->SelectedCount(), 5);

    // The frame's "Copy to" and "Move to" list the other tab.
    QAction *copyTo = Fr->PlaylistMenuItem(QStringLiteral("Copyto1"));
    QAction *moveTo = Fr->PlaylistMenuItem(QStringLiteral("Moveto1"));
    ASSERT_TRUE(copyTo && copyTo->menu() && moveTo && moveTo->menu());
    ASSERT_EQ(copyTo->menu()->actions().size(), 1);
    EXPECT_EQ(copyTo->menu()->actions().front()->text(), QStringLiteral("Evening"));
    Select(Fr, {1, 4});
    copyTo->menu()->actions().front()->trigger();
    EXPECT_EQ(Rows(Fr2), (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("e")}));
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                   QStringLiteral("e")}));
    Select(Fr, {1, 4});
    moveTo->menu()->actions().front()->trigger();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(Rows(Fr2).size(), 5);
    // Ctrl+Z in the focused playlist brings the rows back; the target can be undone too.
    Form->UpdateEditActions();
    QTest::keyClick(Fr->FLV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rows().size(), 5);
    Fr2->Undo();
    EXPECT_EQ(Rows(Fr2), (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("e")}));
    Fr2->Undo();
    EXPECT_EQ(Rows(Fr2), QStringList{QStringLiteral("z")});
}

// Only the first selected row goes under the playing track, from the same or another list.
TEST_F(PlaylistCommands, MoveUnderPlayingMovesTheFirstSelectedRowOnly)
{
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    Reset(Fr2, {QStringLiteral("x"), QStringLiteral("y")});
    MainPlayback->SetCurrentPlaylist(Fr->Playlist());
    Fr->Playlist()->SetCurrentTrack(Fr->Playlist()->GetPlaylistItem(0));
    QAction *under = Fr->PlaylistMenuItem(QStringLiteral("Moveunderplayingtrack1"));
    ASSERT_TRUE(under);
    Select(Fr, {2, 3, 4});
    under->setEnabled(true);
    under->trigger();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"),
                                   QStringLiteral("e")}));
    Fr->Undo();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                   QStringLiteral("e")}));

    // From the other tab: inserted under the playing track there, removed here.
    Form->PlaylistZone()->SetActivePageIndex(1);
    Pump();
    ASSERT_EQ(PlaybackControl->GetPlaylistIdx(), 1);
    Select(Fr2, {1, 0});
    Form->OnMoveUnderPlayingClick();
    EXPECT_EQ(Rows(Fr2), QStringList{QStringLiteral("y")});
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("c"),
                                   QStringLiteral("d"), QStringLiteral("e")}));
}

// 24 000 runs of Randomize on four items: every order about equally often (chi-square over the
// 24 orders), where the swap with any position fails the same test.
TEST_F(PlaylistCommands, RandomizeGivesEveryOrderEquallyOften)
{
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    const int runs = 24000;
    const auto chiSquare = [runs](const std::map<QString, int> &ACounts) {
        const double expected = runs / 24.0;
        double chi = 0;
        for (const auto &kv : ACounts)
            chi += (kv.second - expected) * (kv.second - expected) / expected;
        chi += (24 - int(ACounts.size())) * expected; // orders never seen
        return chi;
    };
    std::map<QString, int> counts;
    for (int i = 0; i < runs; ++i) {
        Form->Randomize1->trigger();
        ++counts[Rows().join(QString())];
    }
    EXPECT_EQ(counts.size(), 24u);
    // 23 degrees of freedom: 60 is passed by a fair shuffle all but once in 30 000 runs.
    EXPECT_LT(chiSquare(counts), 60.0);

    std::mt19937 gen(12345);
    std::map<QString, int> biased;
    for (int i = 0; i < runs; ++i) {
        QString s = QStringLiteral("abcd");
        for (int k = 0; k < 4; ++k)
            std::swap(s[k], s[std::uniform_int_distribution<int>(0, 3)(gen)]);
        ++biased[s];
    }
    EXPECT_GT(chiSquare(biased), 60.0);

    // One item stays; Undo returns to the order before.
    const QStringList before = Rows();
    Form->Randomize1->trigger();
    Fr->Undo();
    EXPECT_EQ(Rows(), before);
    Reset(Fr, {QStringLiteral("a")});
    Form->Randomize1->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("a")});
}

// Copy to folder numbers the copies only when every row is selected.
TEST_F(PlaylistCommands, CopyToFolderNumbersOnlyAWholeList)
{
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const struct
    {
        const char *Folder;
        std::initializer_list<int> Rows;
        QStringList Files;
    } cases[] = {
        {"all", {0, 1, 2}, {"001. a.wav", "002. b.wav", "003. c.wav"}},
        {"some", {0, 2}, {"a.wav", "c.wav"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Folder);
        const QString dir = Tmp.filePath(QLatin1String(c.Folder));
        ASSERT_TRUE(QDir().mkpath(dir));
        Select(Fr, c.Rows);
        AnswerFileDialog([dir](QFileDialog &D) {
            D.setDirectory(dir);
            vctest::ChooseInFileDialog(D, dir);
        });
        Form->N64->trigger();
        ASSERT_TRUE(WaitFor([&] { return QDir(dir).entryList(QDir::Files).size() == c.Files.size(); }));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), c.Files);
    }
}

// Each add-item command inserts its dialog's entry after the first selected row (appends
// without a selection) and leaves only the new row selected; Cancel inserts nothing.
TEST_F(PlaylistCommands, AddItemCommandsInsertTheirEntryAfterTheSelection)
{
    const QString folder = Tmp.filePath(QStringLiteral("jingles"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString built; // an entry the dialog builds by rules of its own
    const struct
    {
        const char *Name;
        QAction *TForm1::*Item;
        std::function<void(QDialog &)> Answer;
        QString Entry; // empty: what the dialog built
    } cases[] = {
        {"URL, podcast of 1:02:03", &TForm1::AddURL1,
         [](QDialog &D) {
             auto &f = static_cast<TStringQryFrm &>(D);
             f.ComboBox1->setEditText(QStringLiteral("http://radio.example/live"));
             f.CheckBox1->setChecked(true);
             f.Dur.nbHour->setValue(1);
             f.Dur.nbMin->setValue(2);
             f.Dur.nbSec->setValue(3);
             f.accept();
         },
         QStringLiteral("http://radio.example/live podcast #3723")},
        {"command word", &TForm1::Addcommandbeta1,
         [](QDialog &D) {
             auto &f = static_cast<vc::TInsCommandFrm &>(D);
             f.ComboBox1->setEditText(QStringLiteral("stop"));
             f.btOK->click();
         },
         QStringLiteral("stop.command")},
        {"command, a folder", &TForm1::Addcommandbeta1,
         [folder](QDialog &D) {
             auto &f = static_cast<vc::TInsCommandFrm &>(D);
             f.ComboBox1->setEditText(folder);
             f.btOK->click();
         },
         folder},
        {"timed pause", &TForm1::Insertsilence1,
         [](QDialog &D) {
             auto &f = static_cast<TTimedPauseFrm &>(D);
             f.UpDown2->setValue(5);
             f.accept();
         },
         QStringLiteral("pause #5")},
        {"time announcement", &TForm1::AddTimeannouncement1,
         [folder](QDialog &D) {
             static_cast<TAddSayTimeFrm &>(D).Edit1->setText(folder);
             D.accept();
         },
         QStringLiteral("saytime=") + folder},
        {"comment", &TForm1::Addcomment1,
         [](QDialog &D) {
             static_cast<TRenameFrm &>(D).edString->setText(QStringLiteral("Top of the hour"));
             D.accept();
         },
         QStringLiteral("Top of the hour.comment")},
        {"empty comment", &TForm1::Addcomment1, [](QDialog &D) { D.accept(); }, QStringLiteral(".comment")},
        {"container of two files", &TForm1::Addcontainer1,
         [&built, folder](QDialog &D) {
             auto &f = static_cast<vc::TContainerFrm &>(D);
             f.edContainerName->setText(QStringLiteral("Morning"));
             f.AddFiles({folder + QStringLiteral("/a.mp3"), folder + QStringLiteral("/b.mp3")});
             built = f.ResultText();
             EXPECT_TRUE(built.startsWith(QStringLiteral("container=")) && built.contains(QStringLiteral("Morning")) &&
                         built.contains(QStringLiteral("a.mp3|")) && built.endsWith(QStringLiteral("b.mp3")))
                 << built.toStdString();
             D.accept();
         },
         QString()},
        {"DTMF", &TForm1::AddDTMFGenerator1,
         [](QDialog &D) {
             static_cast<TDTMFGenFrm &>(D).Edit1->setText(QStringLiteral("12#"));
             D.accept();
         },
         QStringLiteral("DTMF=12#")},
        {"line input", &TForm1::N65,
         [&built](QDialog &D) {
             auto &f = static_cast<TFrmAddLineIn &>(D);
             f.Dur.nbMin->setValue(2);
             built = f.BuildEntry();
             D.accept();
         },
         QString()},
        {"text to speech", &TForm1::AddTexttoSpeech1,
         [&built](QDialog &D) {
             auto &f = static_cast<TAddTTSFrm &>(D);
             f.Memo1->setPlainText(QStringLiteral("news\nat noon"));
             built = f.BuildEntry();
             D.accept();
         },
         QString()},
    };
    const struct
    {
        std::initializer_list<int> Selected;
        int Position;
    } selections[] = {{{}, 9}, {{3, 7}, 4}};
    for (const auto &c : cases) {
        for (const auto &s : selections) {
            SCOPED_TRACE(std::string(c.Name) + (s.Position == 9 ? ", nothing selected" : ", rows 3 and 7"));
            QStringList names;
            for (int i = 0; i < 9; ++i)
                names << QStringLiteral("r%1").arg(i);
            Reset(Fr, names);
            Select(Fr, s.Selected);
            bool asked = false;
            QTimer::singleShot(0, [&] {
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    asked = true;
                    c.Answer(*d);
                }
            });
            (Form->*c.Item)->trigger();
            Pump();
            ASSERT_TRUE(asked);
            ASSERT_EQ(Fr->Playlist()->Count(), 10);
            EXPECT_EQ(Fr->Playlist()->GetPlaylistItem(s.Position)->FN, c.Entry.isEmpty() ? built : c.Entry);
            EXPECT_EQ(Fr->SelectedRows(100), std::vector<int>{s.Position});
        }
    }
    EXPECT_TRUE(built.startsWith(QStringLiteral("TTS="))) << built.toStdString();
    EXPECT_TRUE(built.endsWith(QStringLiteral(";news at noon"))) << built.toStdString();

    // Cancel: nothing inserted, no undo point.
    Reset(Fr, {QStringLiteral("a")});
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    Form->Insertsilence1->trigger();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("a")});
    // The newest undo point is still the last insertion's.
    Fr->Undo();
    EXPECT_EQ(Rows().size(), 9);
}

// The URL history keeps the 20 newest addresses, newest first.
TEST_F(PlaylistCommands, TheTwentyFirstAddressPushesOutTheOldest)
{
    Profile()->UrlHistory.clear();
    for (int i = 1; i <= 21; ++i) {
        QTimer::singleShot(0, [i] {
            auto *f = qobject_cast<TStringQryFrm *>(QApplication::activeModalWidget());
            if (!f)
                return;
            f->ComboBox1->setEditText(QStringLiteral("http://radio.example/s%1").arg(i));
            f->accept();
        });
        Form->AddURL1->trigger();
    }
    const QStringList lines = QString(Profile()->UrlHistory).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.front(), QStringLiteral("http://radio.example/s21 #0"));
    EXPECT_EQ(lines.back(), QStringLiteral("http://radio.example/s2 #0"));
}

// "Insert voice track..." makes its folder before the dialog opens in it.
TEST_F(PlaylistCommands, AMissingVoiceTrackFolderIsMadeBeforeItsDialog)
{
    const QString folder = Tmp.filePath(QStringLiteral("voice/tracks"));
    PlayerIni()->VoiceTracksFolder = folder;
    const QString take = Wav(QStringLiteral("take1"));
    Reset(Fr, {QStringLiteral("a")});
    bool existed = false;
    AnswerFileDialog([&](QFileDialog &D) {
        existed = QFileInfo(folder).isDir() && QDir(D.directory()).absolutePath() == QDir(folder).absolutePath();
        Choose(take)(D);
    });
    Form->Insertvoicetrack1->trigger();
    PlayerIni()->VoiceTracksFolder.clear();
    EXPECT_TRUE(existed);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("take1")}));
}

// Ctrl+F searches where the user works: in the notepad its find-and-replace dialog, in a
// log its own find dialog (the window's key steps aside there), else the active playlist's
// search pane; the menu item does the same.
TEST_F(PlaylistCommands, SearchKeyFindsInTheFocusedWidget)
{
    const QKeySequence key(Qt::CTRL | Qt::Key_F);
    auto *notepad = new vc::TNotepadFr(Form->centralWidget());
    notepad->Init();
    auto *log = new TLogFr(Form->centralWidget());
    notepad->setGeometry(0, 0, 200, 100);
    log->setGeometry(0, 100, 200, 100);
    notepad->show();
    log->show();
    const auto focusOn = [&](QWidget *AWidget) {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
        AWidget->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == AWidget; }));
    };
    const auto dialogShown = [](QWidget *AOwner, const char *AName) {
        auto *d = AOwner->findChild<QDialog *>(QLatin1String(AName));
        const bool shown = d && d->isVisible();
        if (d)
            d->hide();
        return shown;
    };

    focusOn(Fr->FLV);
    EXPECT_EQ(Form->N27->shortcut(), key);
    QTest::keyClick(Fr->FLV, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Fr->pnSearch->isVisible());
    Fr->HideSearchPane();

    focusOn(notepad->Editor());
    QTest::keyClick(notepad->Editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown(notepad, "ReplaceDialog1"));
    EXPECT_FALSE(Fr->pnSearch->isVisible());

    focusOn(log->lvReport);
    EXPECT_TRUE(Form->N27->shortcut().isEmpty());
    QTest::keyClick(log->lvReport, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown(log, "FindDialog1"));
    focusOn(log->lvReport);
    Form->N27->trigger();
    EXPECT_TRUE(dialogShown(log, "FindDialog1"));
    EXPECT_FALSE(Fr->pnSearch->isVisible());

    focusOn(Fr->FLV);
    EXPECT_EQ(Form->N27->shortcut(), key);
    Form->N27->trigger();
    EXPECT_TRUE(Fr->pnSearch->isVisible());
    delete notepad;
    delete log;
}

// Playlist > Extra: the played marks cleared and the information read again, on the active
// playlist only; another page active: nothing.
TEST_F(PlaylistCommands, ReloadInformationAndResetPlayedState)
{
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b")});
    Reset(Fr2, {QStringLiteral("c")});
    for (vc::TPlaylistFr *f : {Fr, Fr2})
        for (int i = 0; i < f->Playlist()->Count(); ++i) {
            f->Playlist()->GetPlaylistItem(i)->Played = true;
            f->Playlist()->GetPlaylistItem(i)->InfoLoaded = true;
        }
    ASSERT_NE(Form->Resetplayedstate1, nullptr);
    Form->Resetplayedstate1->trigger();
    Form->Reloadtracksinformation1->trigger();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Fr->Playlist()->GetPlaylistItem(i)->Played);
        EXPECT_FALSE(Fr->Playlist()->GetPlaylistItem(i)->InfoLoaded);
    }
    EXPECT_TRUE(Fr2->Playlist()->GetPlaylistItem(0)->Played);
    EXPECT_TRUE(Fr2->Playlist()->GetPlaylistItem(0)->InfoLoaded);
}

// "Render playlist to a file...": a stream in the playlist is refused before any save
// dialog; generated tracks render to FLAC and MP3 files a decoder reads back, with their
// cue sheet; closing the window ends a rendering.
TEST_F(PlaylistCommands, MixdownRendersThePlaylist)
{
    TPlaylistAddParams add;
    Reset(Fr, {QStringLiteral("a")});
    Fr->Playlist()->AddTrack(QStringLiteral("http://127.0.0.1:9/stream"), add);
    int asked = 0;
    {
        TMixdownFrm f;
        f.SaveDialog1 = [&](const QString &) { ++asked; return QString(); };
        Boxes.clear();
        f.btRenderClick();
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Playlist contains items that are not supported")));
        EXPECT_EQ(asked, 0);
    }
    Reset(Fr, {QStringLiteral("a"), QStringLiteral("b")});
    Profile()->MixdownCuesheet = true;
    for (const auto &[format, ext, codec] : {std::tuple{3, "flac", "flac"}, std::tuple{0, "mp3", "mp3"}}) {
        SCOPED_TRACE(ext);
        TMixdownFrm f;
        f.show();
        const QString out = Tmp.filePath(QStringLiteral("show.") + QLatin1String(ext));
        QString askedExt;
        f.SaveDialog1 = [&](const QString &AExt) { askedExt = AExt; return out; };
        f.cbFormat->setCurrentIndex(format);
        f.cbBitrate->setEditText(QStringLiteral("not a number"));
        f.btRenderClick();
        EXPECT_EQ(askedExt, QLatin1String(ext));
        ASSERT_TRUE(WaitFor([&] { Pump(); return f.mLog->toPlainText().contains(QStringLiteral("* Done *")); }))
            << f.mLog->toPlainText().toStdString();
        EXPECT_TRUE(f.mLog->toPlainText().startsWith(QStringLiteral("* Starting *")));
        QByteArray probe;
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                      QStringLiteral("default=nw=1"), out},
                                     &probe),
                  0);
        EXPECT_TRUE(probe.contains(QByteArray("codec_name=") + codec)) << probe.toStdString();
        const QString cue = Tmp.filePath(QStringLiteral("show.cue"));
        ASSERT_TRUE(QFileInfo::exists(cue));
        QByteArray sheet;
        ASSERT_EQ(vctest::runProgram(QStringLiteral("cueprint"), {cue}, &sheet), 0);
        EXPECT_TRUE(sheet.contains("no. of tracks:\t2")) << sheet.toStdString();
        QFile::remove(cue);
        f.close();
        EXPECT_EQ(f.FRenderer, nullptr);
    }
}

// Closing the render window during a rendering ends it: the renderer is gone and reports
// nothing more.
TEST_F(PlaylistCommands, ClosingTheMixdownWindowEndsTheRendering)
{
    const QString longTrack = Tmp.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(vctest::WriteWav(longTrack, vctest::Rate * 60, 440));
    Fr->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
    TPlaylistAddParams add;
    Fr->Playlist()->AddTrack(longTrack, add);
    Pump();
    TMixdownFrm f;
    f.show();
    f.cbFormat->setCurrentIndex(3);
    f.SaveDialog1 = [&](const QString &) { return Tmp.filePath(QStringLiteral("long.flac")); };
    f.btRenderClick();
    ASSERT_NE(f.FRenderer, nullptr);
    f.close();
    EXPECT_EQ(f.FRenderer, nullptr);
    for (int i = 0; i < 50; ++i)
        Pump();
    EXPECT_FALSE(f.mLog->toPlainText().contains(QStringLiteral("* Done *")));
}

// The cue-sheet settings: the rows are the file types from the third on; OK stores the
// ticked rows' Ids one a line, Cancel nothing.
TEST_F(PlaylistCommands, MixdownCueSheetSettings)
{
    TProfileStd *p = Profile();
    const TFileTypesArray *types = p->GetFileTypes();
    ASSERT_GE(types->Count(), 5);
    // The list shows the file types the playlists play by, the profile's in the program.
    struct TProfileTypes : IPlaybackSettings
    {
        const TFileTypesArray *FileTypes() const override { return Profile()->GetFileTypes(); }
    } settings;
    IPlaybackSettings *kept = GetPlaybackSettings();
    SetPlaybackSettings(&settings);
    p->MixdownCuesheet = false;
    p->MixdownCuesheetExcludeFTList = QString();
    TMixdownSettingsFrm f(nullptr);
    f.show();
    EXPECT_EQ(f.ListView1->count(), types->Count() - 2);
    f.chSaveCuesheet->setChecked(true);
    f.ListView1->item(0)->setCheckState(Qt::Checked);
    f.ListView1->item(2)->setCheckState(Qt::Checked);
    f.Button1Click();
    EXPECT_TRUE(p->MixdownCuesheet);
    EXPECT_EQ(p->MixdownCuesheetExcludeFTList, types->Items(2)->Id + QLatin1Char('\n') + types->Items(4)->Id);
    SetPlaybackSettings(kept);
}
