// The batch window and the track check window over the library window's list, on the real
// track database, with boxes answered through the message-box presenter.
#include "trackvault/tests/tv_window_fixture.h"

#include "trackvault/frm_batch.h"
#include "trackvault/frm_validate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <thread>

namespace {

using dbtest::Backend;
using namespace vc::tv;

class BatchWindows : public tvtest::LibraryWindow
{
protected:
    // A library of AFiles, opened in the window.
    int32_t Library(const QStringList &AFiles)
    {
        const int32_t lib = NewLib(QStringLiteral("Batch"));
        for (const QString &f : AFiles)
            Add(lib, f, TPlaylistEntry());
        Open(lib);
        return lib;
    }
    std::unique_ptr<TBatchFrm> Batch()
    {
        // The track list comes through a callback into the library window, so the batch window
        // must not outlive the fixture that the lambda captures.
        auto b = std::make_unique<TBatchFrm>(Form->BaseIni(), [this](QStringList &T, bool S) { Form->EnumBatchTracks(T, S); },
                                             Form.get());
        b->show();
        return b;
    }
    // Reads into a fresh entry, so an expectation on the result shows what GetTrackInfo returns
    // now and nothing left over from an earlier read.
    TPlaylistEntry Stored(const QString &AFN)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFN, e, rfAddInfoOnly, nullptr);
        return e;
    }
    QString Text(const QString &AName, const QString &AContents)
    {
        const QString f = Media.filePath(AName);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(vctest::writeFile(f, AContents.toUtf8()));
        return f;
    }
};

TEST_P(BatchWindows, SequenceRunsTheCheckedJobsAndReportsErrors)
{
    const QString good = Wav("good.wav", 3);
    const QString bad = Text("bad.mp3", "no audio");
    Library({good, bad});
    Form->BaseIni()->BatchProcessChecked = QStringLiteral("101"); // shorter: the rest unchecked
    auto b = Batch();
    EXPECT_TRUE(b->JobChecked(0));
    EXPECT_FALSE(b->JobChecked(1));
    EXPECT_TRUE(b->JobChecked(2));
    EXPECT_FALSE(b->JobChecked(3));
    EXPECT_FALSE(b->JobChecked(4));
    ASSERT_EQ(b->Tracks().size(), 2);
    b->Button1Click();
    EXPECT_FALSE(b->Button1->isEnabled());
    EXPECT_TRUE(b->Button2->isEnabled());
    // Item() is -1 when no job of the sequence is running, so this wait covers all checked jobs
    // and not just the first.
    ASSERT_TRUE(vctest::waitUntil([&] { return b->Item() == -1; }, 60000));
    EXPECT_TRUE(b->Frame(0)->Done());
    EXPECT_FALSE(b->Frame(1)->Done()); // never started
    EXPECT_TRUE(b->Frame(2)->Done());
    EXPECT_TRUE(b->Button1->isEnabled());
    // Jobs 0 and 2 ran on the WAV, which now has a level and a mix point. CueIn still has its
    // unset value -1, so neither of them touched it.
    EXPECT_NE(Stored(good).Level, 0.0);
    EXPECT_GE(Stored(good).MixPoint, 0);
    EXPECT_EQ(Stored(good).CueIn, -1);
    // Silent frames tell their result in the label; the errors are in the log.
    EXPECT_EQ(b->Frame(0)->Label2->text(), QStringLiteral("Operation completed. 2 files processed. 1 errors."));
    // isVisibleTo asks whether the button would show if its frame did, so the check does not
    // depend on the frame itself being on screen.
    EXPECT_TRUE(b->Frame(0)->btViewErrors->isVisibleTo(b->Frame(0)));
    QString log;
    // The hook must be set before the click: it receives the log form and copies its text out,
    // which lets the test read the log without a user closing a window.
    b->Frame(0)->ShowErrorLog = [&](TErrorLogFrm &F) { log = F.Memo1->toPlainText(); };
    b->Frame(0)->btViewErrors->click();
    // An entry is the file's path on one line and the message on the next. The good file leaves no
    // entry.
    EXPECT_EQ(log, bad + QStringLiteral("\nanalysis error\n"));
    b->close();
    // Closing writes one digit for each of the five jobs, so the short "101" read at the start
    // comes back as "10100".
    EXPECT_EQ(Form->BaseIni()->BatchProcessChecked, QStringLiteral("10100"));
}

TEST_P(BatchWindows, NothingCheckedEndsAtOnceAndRemoveAnsweredNoWritesNothing)
{
    const QString f = Wav("a.wav", 2);
    Library({f});
    TPlaylistEntry e;
    // 1234 is the marker both answers are judged by: it must survive No and become -1 after Yes.
    e.MixPoint = 1234;
    e.Filename = f;
    ASSERT_TRUE(TagManager().SaveTrackInfo(f, -1, e, sfInfoOnly) & 2);
    Form->BaseIni()->BatchProcessChecked = QStringLiteral("00000");
    auto b = Batch();
    b->Button1Click();
    // The tick is called by hand, so the sequence can be seen to end without running the event
    // loop. With every job unchecked it passes over all of them and starts no worker.
    b->Timer1Timer();
    EXPECT_EQ(b->Item(), -1);
    for (int j = 0; j < BatchJobCount; ++j)
        EXPECT_EQ(b->Frame(j)->WorkerCount(), 0) << j;

    // Only the mix point, told to remove; the question answered No.
    b->SetJobChecked(2, true);
    b->Frame(2)->chRemove->setChecked(true);
    // The answer has to be in place before the click, since the presenter takes it from here when
    // the question comes up.
    Answers = {IDNO};
    b->Button1Click();
    ASSERT_TRUE(vctest::waitUntil([&] { return b->Item() == -1; }, 30000));
    // A refused question still counts as a finished job. Otherwise the sequence would wait for
    // this frame and Item() would not get back to -1.
    EXPECT_TRUE(b->Frame(2)->Done());
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("This operation will delete Mix markers from all selected files. Continue?"));
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Delete"));
    EXPECT_EQ(Stored(f).MixPoint, 1234);
    // Yes removes it.
    Answers = {IDYES};
    // The same window runs again: a frame that is already done starts anew on the next click.
    b->Button1Click();
    ASSERT_TRUE(vctest::waitUntil([&] { return b->Item() == -1; }, 30000));
    EXPECT_EQ(Stored(f).MixPoint, -1);
}

TEST_P(BatchWindows, ClosingWhileWorkersStillReportDoesNotCrash)
{
    QStringList files;
    for (int i = 0; i < 60; ++i)
        files << Text(QStringLiteral("t%1.mp3").arg(i), QStringLiteral("no audio %1").arg(i));
    Library(files);
    Form->BaseIni()->BatchProcessChecked = QStringLiteral("11111");
    for (int round = 0; round < 3; ++round) {
        auto b = Batch();
        b->Button1Click();
        // The workers exist as soon as the click returns, before any event is processed, so there
        // is something to stop below.
        EXPECT_GE(b->Frame(0)->WorkerCount(), 1);
        // One pass of the event loop delivers what has been reported so far; later reports may
        // still be queued when the window is closed and destroyed.
        QCoreApplication::processEvents();
        b->Button3Click(); // stops and joins every worker
        b.reset();
    }
    // A frame stopped in the middle keeps nothing of the stopped run.
    auto b = Batch();
    // The frame's own buttons are used here, so the window's sequence plays no part. The tick
    // after the stop is the one that could still pick up results, and it must find no errors and
    // not mark the frame done.
    b->Frame(1)->Button1Click();
    b->Frame(1)->Button2Click();
    b->Frame(1)->Timer1Timer();
    EXPECT_TRUE(b->Frame(1)->Errors().empty());
    EXPECT_FALSE(b->Frame(1)->Done());
}

TEST_P(BatchWindows, MenuCommandsOpenTheirWindows)
{
    Library({Wav("m.wav", 1)});
    for (const char *name : {"Processmusictracks1", "Checkmusictracks1"}) {
        SCOPED_TRACE(name);
        QString title;
        // Closes the window the command shows modally, once it is up.
        QTimer poll;
        // The timer must run before the command is triggered: trigger() does not return until the
        // modal dialog closes, and the timeouts arrive through that dialog's own event loop. If no
        // dialog appears, title stays empty and the comparison below fails.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog *>(w) && w->isVisible() && w->isModal()) {
                    title = w->windowTitle();
                    w->close();
                    poll.stop();
                }
        });
        poll.start();
        Form->findChild<QAction *>(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(title, QString::fromLatin1(name[0] == 'P' ? "Process Tracks" : "Check music tracks"));
    }
}

// Holds its track named "wait" until the test lets it go.
class THeldThread : public TScanThreadBase
{
public:
    explicit THeldThread(std::atomic<bool> &ARelease, std::atomic<int> &ADone)
        : TScanThreadBase(QStringLiteral("Held")), FRelease(ARelease), FDone(ADone)
    {
    }
    // The thread must end here and not in the base destructor: by then this class's ProcessItem
    // and its members would be gone while the worker could still be using them.
    ~THeldThread() override { TerminateAndWait(); }

protected:
    void ProcessItem(int AIndex) override
    {
        // The wait also watches Terminated(), so stopping the thread ends it even if the test
        // never sets the release flag. The track is counted after the wait, so a held track is not
        // yet in FDone.
        if (L[AIndex] == QLatin1String("wait"))
            while (!FRelease && !Terminated())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++FDone;
    }

private:
    // References, so that every worker the factory makes shares the test's one flag and one
    // counter.
    std::atomic<bool> &FRelease;
    std::atomic<int> &FDone;
};

TEST(ProcessFrame, ProgressTextAndBarThenCompletionBox)
{
    QStringList tracks = {"a", "wait", "c", "d", "e", "f", "g", "h"};
    TProcessFr fr;
    fr.SetTracks(&tracks);
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    fr.StartThreads([&] { return new THeldThread(release, done); });
    EXPECT_FALSE(fr.Button1->isEnabled());
    EXPECT_TRUE(fr.Button2->isEnabled());
    // Track "a" is finished and the worker is stuck on "wait". A second worker would go on to "c"
    // and push the count past 1.
    ASSERT_TRUE(vctest::waitUntil([&] { return done == 1; }, 20000));
    fr.Timer1Timer();
    // 12.5 % rounds to the even 12.
    EXPECT_EQ(fr.Label2->text(), QStringLiteral("Scanning file 1 of 8 (12%)"));
    EXPECT_EQ(fr.pbProgress->value(), 12);
    EXPECT_FALSE(fr.Done());
    std::vector<tvtest::Box> boxes;
    // This test has no window fixture to collect boxes, so it installs its own presenter and puts
    // the old one back after the run. A frame used alone reports its end in a box, where the batch
    // window's frames use the label.
    auto old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int F) {
        boxes.push_back({T, C, F});
        return IDOK;
    });
    release = true;
    ASSERT_TRUE(vctest::waitUntil([&] { return fr.Done(); }, 30000));
    vc::SetMessageBoxPresenter(old);
    ASSERT_EQ(boxes.size(), 1u);
    // The text ends in a space because the error part, such as "1 errors.", is added only when
    // there are errors.
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Operation completed. 8 files processed. "));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Finished"));
    EXPECT_FALSE(fr.btViewErrors->isVisibleTo(&fr));
    EXPECT_TRUE(fr.Button1->isEnabled());
}

// Derives from BatchWindows for its helpers. The tests of that suite are not run again, as
// googletest ties each one to the suite it names.
class ValidateWindow : public BatchWindows
{
protected:
    std::unique_ptr<TValidateFrm> Window(int32_t ALib)
    {
        // The tracks are read from the library window's model, so Library() must have opened the
        // list before this is called.
        QList<TValidateTrack> tracks;
        for (int i = 0; i < Form->Model()->Count(); ++i)
            tracks.append({Form->Model()->Node(i).FN, Form->Model()->Node(i).TrackId});
        auto w = std::make_unique<TValidateFrm>(tracks, ALib, Form.get());
        w->show();
        return w;
    }
    void RunToEnd(TValidateFrm &W)
    {
        W.Button1Click();
        // A failed ASSERT leaves just this helper; the calling test goes on with its next line.
        ASSERT_TRUE(vctest::waitUntil([&] { return !W.Running(); }, 60000));
    }
    void CheckAll(TValidateFrm &W)
    {
        for (int i = 0; i < W.ListView1->topLevelItemCount(); ++i)
            W.ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    int LibraryCount(int32_t ALib)
    {
        // Reloading first makes the count show what the check window changed in the database, not
        // the rows the list had before.
        Form->ReloadLibrary();
        (void)ALib;
        return Form->Model()->Count();
    }
};

TEST_P(ValidateWindow, ProblemFilesListedAndActionsAskFirst)
{
    QStringList files;
    for (int i = 0; i < 19; ++i)
        files << Media.filePath(QStringLiteral("gone%1.mp3").arg(i));
    files << Text("text.mp3", "not audio");
    const int32_t lib = Library(files);
    auto w = Window(lib);
    RunToEnd(*w);
    EXPECT_EQ(w->Label4->text(), QStringLiteral("20"));
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 20);
    // Sorting by name fixes the rows the checks rely on: gone0.mp3 comes first and text.mp3
    // follows all nineteen gone names.
    w->SortBy(0);
    QTreeWidgetItem *first = w->ListView1->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("gone0.mp3"));
    EXPECT_EQ(first->text(2), QStringLiteral("File does not exist"));
    EXPECT_EQ(first->text(3), files[0]);
    EXPECT_TRUE(first->text(1).endsWith(u'/'));
    QTreeWidgetItem *last = w->ListView1->topLevelItem(19);
    // One file can have several problems, joined in one cell: this one fails to open as audio and
    // has no tag either.
    EXPECT_EQ(last->text(2), QStringLiteral("Not playable (%1) Incomplete or missing tag. ").arg(BASS_ERROR_FILEFORM));

    // Nothing checked: nothing happens, and it says so.
    w->ActionClick(0);
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Completed. 0 items processed."));
    // Checked once for all that follows: the marks outlast the two refusals and the partly failed
    // move.
    CheckAll(*w);
    for (int tag : {0, 1}) {
        SCOPED_TRACE(tag);
        Answers = {IDNO};
        w->ActionClick(tag);
        EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Confirm"));
        EXPECT_TRUE(Boxes.back().Text.contains(QStringLiteral("20"))) << Boxes.back().Text.toStdString();
        EXPECT_EQ(w->ListView1->topLevelItemCount(), 20);
        EXPECT_EQ(LibraryCount(lib), 20);
    }
    // A move: the missing files cannot move and keep their tracks, the text file moves.
    QTemporaryDir target;
    // Stands in for the folder dialog: it fills in the path and returns true for a folder chosen.
    w->ChooseFolder = [&](QString &D) {
        D = target.path();
        return true;
    };
    Answers = {IDYES};
    w->ActionClick(2);
    EXPECT_TRUE(QFile::exists(target.filePath("text.mp3")));
    // 20 tracks less the one moved file: a moved track leaves both the library and the list.
    EXPECT_EQ(LibraryCount(lib), 19);
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 19);
    // The failure box is not the last one shown, so all the texts are searched; the closing count
    // comes after it.
    EXPECT_TRUE(BoxTexts().join(u'\n').contains(QStringLiteral("19 file(s) could not be handled")));
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Completed. 1 items processed."));
    // Removing from the library, asked and answered Yes.
    Answers = {IDYES};
    w->ActionClick(0);
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Completed. 19 items processed."));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(LibraryCount(lib), 0);
}

TEST_P(ValidateWindow, CopyKeepsTheTracksAndMoveTakesThemOut)
{
    const QString a = Text("a.mp3", "junk a");
    const QString b = Text("b.mp3", "junk b");
    const int32_t lib = Library({a, b, Wav("fine.wav", 1)});
    auto w = Window(lib);
    RunToEnd(*w);
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 3); // the WAV has no tags
    w->SortBy(0);
    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked); // a.mp3
    QTemporaryDir target;
    w->ChooseFolder = [&](QString &D) {
        D = target.path();
        return true;
    };
    const size_t boxes = Boxes.size();
    w->ActionClick(3);
    EXPECT_EQ(Boxes.size(), boxes + 1); // copying does not ask
    EXPECT_TRUE(QFile::exists(target.filePath("a.mp3")));
    EXPECT_TRUE(QFile::exists(a));
    // A copied file's row leaves the list although its track stays in the library, so b.mp3 is now
    // at row 0.
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(LibraryCount(lib), 3);
    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked); // b.mp3
    Answers = {IDYES};
    w->ActionClick(2);
    EXPECT_TRUE(QFile::exists(target.filePath("b.mp3")));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(LibraryCount(lib), 2);
}

// Runs each test of the suite once per backend. The plain TEST above needs no database and runs
// once.
INSTANTIATE_TEST_SUITE_P(Db, BatchWindows, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Db, ValidateWindow, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

} // namespace
