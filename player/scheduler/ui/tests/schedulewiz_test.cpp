/*
 * Drives the schedule wizard through its widgets, as a user would, and checks the action text it
 * leaves in Res. The fixture swaps the shared picker table and the message box presenter for
 * stubs, so a test sets EditorAnswer before a click and reads Messages after it. The usual path is
 * to show the form, tick a choice on page 0, press Button2 to go on or to finish, then compare
 * page, result and text. Modal dialogs block the caller, so the code that answers them is queued
 * on a timer before the click that opens them.
 */
#include "core/datafolder.h"
#include "core/schedule.h"
#include "core/sysutils.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/ui/frm_schedulewiz.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/filedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

using namespace vc;

namespace {

// Test editors for the pickers the wizard opens; each answers with a fixed item, or
// cancels when its answer is empty. Restores the table afterwards.
class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is one shared object, so the copy has to be taken before the first entry is
        // replaced; TearDown puts this copy back.
        FSaved = ItemEditors();
        TItemEditors &e = ItemEditors();
        e.AddSayTime = [this](QString &AItem) { return Answer(AItem); };
        e.AddTTS = [this](QString &AItem, const QString &) { return Answer(AItem); };
        e.DTMFGen = [this](QString &AItem, const QString &) { return Answer(AItem); };
        // The wizard is expected to ask for a teaser with no flags set. Another value fails the
        // test but lets it run on, as EXPECT does.
        e.Teaser = [this](QString &AItem, QString &, const QString &, const QString &, int AFlags) {
            EXPECT_EQ(AFlags, 0);
            return Answer(AItem);
        };
        // The wizard opens the track-list dialog in event mode only.
        e.AddTrackList = [](QString &, const QString &) {
            ADD_FAILURE();
            return false;
        };
        e.AddTrackListEvent = [this](QString &ARes) { return Answer(ARes); };
        // The address picker must be opened with its title hidden and without an existing item to
        // edit.
        e.AddURL = [this](QString &AItem, QString &, const QStringList &, bool AHideTitle, const QString &AExisting,
                          const QString &) {
            EXPECT_TRUE(AHideTitle);
            EXPECT_TRUE(AExisting.isEmpty());
            return Answer(AItem);
        };
        e.AddLineIn = [this](QString &AItem, QString &, bool, const QString &, const QString &) {
            return Answer(AItem);
        };
        e.SelectProgram = [this](QString &ACmd) { return Answer(ACmd); };
        e.SelectPreset = [this](QString &AName) { return Answer(AName); };
        // Boxes are recorded as "caption|text", for example "Error|Please select a preset.", and
        // answered with IDOK at once, because a real box would block the test. The call hands back
        // the former presenter, which TearDown needs.
        FOldPresenter = SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            Messages << ACaption + u'|' + AText;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both globals must be put back before the fixture goes away: the stubs capture this and
        // would otherwise be left with a pointer to a destroyed object.
        ItemEditors() = FSaved;
        SetMessageBoxPresenter(FOldPresenter);
    }
    // The common reply of the stub pickers. With an empty EditorAnswer it returns false and leaves
    // AOut as it was, which the wizard takes as a cancel.
    bool Answer(QString &AOut)
    {
        if (EditorAnswer.isEmpty())
            return false;
        AOut = EditorAnswer;
        return true;
    }

    // Read at the moment a picker is called, so a test may change it while a wizard is open. It
    // starts empty in each test, since the framework builds a new fixture every time.
    QString EditorAnswer;
    // Grows in the order the boxes were shown. A test that shows several wizards has to clear it
    // itself if it wants to compare one round exactly.
    QStringList Messages;

private:
    TItemEditors FSaved;
    TMessageBoxPresenter FOldPresenter;
};

int Page(const TScheduleWizFrm &F)
{
    return F.PageControl1->currentIndex();
}

// Picks APath in the file or folder dialog the next step opens.
void PickInFileDialog(const QString &APath)
{
    // A zero timer fires once an event loop runs, which here is the loop of the dialog opened by
    // the next click. So this must be called before that click, and the path is captured by value
    // because this function has returned by then.
    QTimer::singleShot(0, [APath] {
        // The cast gives null if the active modal widget is not a file dialog. The ASSERT then
        // leaves this lambda only, not the test that queued it.
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        vctest::ChooseInFileDialog(*d, APath);
    });
}

QString TestFolder()
{
    // Static, so that each call in the process gives the same path. The folder is deleted when the
    // object is destroyed at exit.
    static QTemporaryDir dir;
    return dir.path();
}

QString TestPlaylist()
{
    const QString fn = TestFolder() + QStringLiteral("/morning.m3u8");
    QFile f(fn);
    // Written on the first call only; later calls find the file and just return its path.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("#EXTM3U\n");
    return fn;
}

} // namespace

// Choose brings the wizard to its last step and the loop below presses the finishing Button2. Rows
// whose choice has no page of its own leave that press on page 0, where it opens the picker or
// file dialog directly.
TEST_F(WizardTest, ChoicesGiveTheirActionText)
{
    struct TRow
    {
        const char *Name;
        QString Answer; // what the picker returns
        // Runs after show() and must leave exactly one press of Button2 to do.
        std::function<void(TScheduleWizFrm &)> Choose;
        QString Res;
    } rows[] = {
        {"getfile newest delete", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton3->setChecked(true);
             f.Button2->click();
             f.rbGetFile->setChecked(true);
             f.edGetFileFolder->setText(QStringLiteral("/srv/Jingles"));
             f.cbGetFileMethod->setCurrentIndex(1);
             // Move is ticked first and delete after it, yet only /delete is expected: the two
             // exclude each other and the later tick wins. Method index 1 gives /newest.
             f.chGetfileMove->setChecked(true);
             f.chGetFileDelete->setChecked(true);
         },
         QStringLiteral("getfile \"/srv/Jingles\" /newest /delete")},
        {"getfile first move", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton3->setChecked(true);
             f.Button2->click();
             f.rbGetFile->setChecked(true);
             f.edGetFileFolder->setText(QStringLiteral("/srv/In box"));
             f.cbGetFileMethod->setCurrentIndex(3);
             f.chGetFileDelete->setChecked(true);
             // The reverse order of the first row, so delete gives way to move. The quotes enclose
             // the whole /move= switch, not just the folder. Method index 3 gives /first.
             f.chGetfileMove->setChecked(true);
             f.edGetfileMoveFolder->setText(QStringLiteral("/srv/Played"));
         },
         QStringLiteral("getfile \"/srv/In box\" /first \"/move=/srv/Played\"")},
        {"track list", QStringLiteral("tracklist=/lists/a.tl"),
         [](TScheduleWizFrm &f) {
             f.RadioButton3->setChecked(true);
             f.Button2->click();
         },
         QStringLiteral("tracklist=/lists/a.tl")},
        {"set volume (the spin box ticks its radio)", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton5->setChecked(true);
             f.Button2->click();
             f.Edit1->setValue(80);
             f.Edit2->setValue(0);
         },
         QStringLiteral("setvol 80 0")},
        {"encoder source", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton5->setChecked(true);
             f.Button2->click();
             f.cbEncSrc->setCurrentIndex(2);
         },
         QStringLiteral("setencodersource 2")},
        {"disable group", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton5->setChecked(true);
             f.Button2->click();
             f.rbEventGroup->setChecked(true);
             f.cbEvGroupAction->setCurrentIndex(1);
             // The name is typed into the box rather than picked from its list. Action index 1 is
             // what turns the command into disablegroup.
             f.cbEvGroup->setEditText(QStringLiteral("News"));
         },
         QStringLiteral("disablegroup News")},
        {"backup", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton5->setChecked(true);
             f.Button2->click();
             f.rbSettingsBackup->setChecked(true);
             f.edBackupFN->setText(QStringLiteral("/backup/settings.zip"));
         },
         QStringLiteral("createbackup /backup/settings.zip")},
        {"time announcement", QStringLiteral("saytime=1"),
         [](TScheduleWizFrm &f) {
             f.RadioButton13->setChecked(true);
             f.Button2->click();
             f.RadioButton14->setChecked(true);
         },
         QStringLiteral("saytime=1")},
        {"teaser", QStringLiteral("teaser=/t/next.mp3"),
         [](TScheduleWizFrm &f) {
             f.RadioButton13->setChecked(true);
             // Nothing is ticked on the page this opens, so the teaser must be its starting
             // choice.
             f.Button2->click();
         },
         QStringLiteral("teaser=/t/next.mp3")},
        {"generate without a preset", {},
         [](TScheduleWizFrm &f) {
             // With chGenOnly off, a missing preset is no error: the command is "generate " with
             // its trailing space and no name after it.
             f.RadioButton9->setChecked(true);
             f.Button2->click();
         },
         QStringLiteral("generate ")},
        {"generate to a file", QStringLiteral("Morning: Show"),
         [](TScheduleWizFrm &f) {
             f.RadioButton9->setChecked(true);
             f.Button2->click();
             // Opens the preset picker, which answers "Morning: Show"; the colon is gone from the
             // command. Each "[pro] " drops out of the file name as well, so "/lists/[pro] morning
             // [pro] .m3u8" becomes "/lists/morning .m3u8", where the space before the dot belongs
             // to the text that stays.
             f.Preset->click();
             f.chGenOnly->setChecked(true);
             f.edGenFilename->setText(QStringLiteral("/lists/[pro] morning [pro] .m3u8"));
         },
         QStringLiteral("run Listsmith.exe \"-preset=Morning Show\" \"-out=/lists/morning .m3u8\"")},
        {"download with an empty URL", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton16->setChecked(true);
             f.Button2->click();
         },
         QStringLiteral("download ")},
        {"download a podcast", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton16->setChecked(true);
             f.Button2->click();
             f.chDownloadPodcast->setChecked(true);
             f.edDownloadUrl->setText(QStringLiteral("https://example.org/feed.xml"));
             f.edDownloadSave->setText(QStringLiteral("/in/news.mp3"));
         },
         QStringLiteral("download podcast https://example.org/feed.xml /in/news.mp3")},
        {"relay start", {},
         [](TScheduleWizFrm &f) {
             f.rbWizRelay->setChecked(true);
             f.Button2->click();
             // Starting the relay is the first choice of its page, so the address alone is enough.
             f.edRelayURL->setText(QStringLiteral("http://relay.example.org:8000/live"));
         },
         QStringLiteral("relaystart http://relay.example.org:8000/live")},
        {"relay stop", {},
         [](TScheduleWizFrm &f) {
             f.rbWizRelay->setChecked(true);
             f.Button2->click();
             f.rbRelayStop->setChecked(true);
         },
         QStringLiteral("relaystop")},
        {"stream", QStringLiteral("http://radio.example.org/s #3600"),
         [](TScheduleWizFrm &f) { f.RadioButton2->setChecked(true); },
         QStringLiteral("http://radio.example.org/s #3600")},
        {"line input", QStringLiteral("line2.in #60"),
         [](TScheduleWizFrm &f) { f.RadioButton11->setChecked(true); },
         QStringLiteral("line2.in #60")},
        {"playlist file", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton1->setChecked(true);
             // Only queued here; the dialog opens with the Button2 press in the loop, after Choose
             // has returned.
             PickInFileDialog(TestPlaylist());
         },
         TestPlaylist()},
        {"random playlist from a folder", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton4->setChecked(true);
             PickInFileDialog(TestFolder());
         },
         QStringLiteral("getrandomplaylist ") + TestFolder()},
        {"all tracks of a folder", {},
         [](TScheduleWizFrm &f) {
             f.RadioButton10->setChecked(true);
             PickInFileDialog(TestFolder());
         },
         TestFolder()},
        {"program", QStringLiteral("/usr/bin/logger on air"),
         [](TScheduleWizFrm &f) { f.RadioButton12->setChecked(true); },
         QStringLiteral("run /usr/bin/logger on air")},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.Name);
        EditorAnswer = r.Answer;
        // A new wizard for each row, so no tick or text carries over from the row before.
        TScheduleWizFrm f;
        f.show();
        r.Choose(f);
        f.Button2->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Res, r.Res);
        // Finishing also takes the wizard back to its first page, whichever page the last press
        // came from.
        EXPECT_EQ(Page(f), 0);
        // Messages is not cleared between rows, because no row may show a box at all.
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    }
}

TEST_F(WizardTest, ShowScheduleWizardHandsBackTheText)
{
    // Queued first because ShowScheduleWizard does not return until the wizard closes. The lambda
    // then plays the user inside that modal loop: choice, next page, RadioButton7, finish.
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TScheduleWizFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->RadioButton5->setChecked(true);
        f->Button2->click();
        f->RadioButton7->setChecked(true);
        f->Button2->click();
    });
    QString res;
    ASSERT_TRUE(ShowScheduleWizard(res, nullptr));
    EXPECT_EQ(res, QStringLiteral("next"));

    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TScheduleWizFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->Button3->click();
    });
    // The text set here shows that a cancelled wizard leaves the caller's string untouched.
    res = QStringLiteral("kept");
    EXPECT_FALSE(ShowScheduleWizard(res, nullptr));
    EXPECT_EQ(res, QStringLiteral("kept"));
}

TEST_F(WizardTest, GroupListHasNoColourTagsAndEachNameOnce)
{
    // The schedule list is shared by the whole process. It is emptied here so that no leftover
    // events join in, and again at the end so that these do not reach other tests.
    ScheduleList().Clear();
    // Six events give three names: the bracketed colour tag is cut off, "news" counts as a repeat
    // of "News" despite its case, and "" and "[#Blue]" have no name left. The result is sorted:
    // Ads, News, Sport.
    for (const char *g : {"Sport", "News[#Red]", "news", "", "[#Blue]", "Ads[#FF0000]"}) {
        auto e = std::make_unique<TSchedule>();
        e->GroupName = QLatin1String(g);
        ScheduleList().Add(std::move(e));
    }
    EXPECT_EQ(GetEventGroupNames(),
              QStringList({QStringLiteral("Ads"), QStringLiteral("News"), QStringLiteral("Sport")}));
    // Created after the events are in place; its combo box must offer the same names in the same
    // order.
    TScheduleWizFrm f;
    f.show();
    QStringList shown;
    for (int i = 0; i < f.cbEvGroup->count(); ++i)
        shown << f.cbEvGroup->itemText(i);
    EXPECT_EQ(shown, GetEventGroupNames());
    ScheduleList().Clear();
}

// Each row breaks one rule of the generate page: a multiple actions event needs chGenOnly, and
// saving to a file needs a preset and a name without a double quote. The name "[pro] " counts as
// missing, as nothing is left once the tag is removed. A quote would end the quoted "-out="
// argument early and turn the rest into a further argument.
TEST_F(WizardTest, GeneratePageRefusesAndStays)
{
    struct TRow
    {
        const char *Name;
        bool Multiple;
        bool GenOnly;
        QString Preset, FileName, Message;
    } rows[] = {
        {"multiple actions need a file", true, false, QStringLiteral("P1"), {},
         QStringLiteral("Error|The \"Save generated playlist to a file\" option must be checked when using a "
                        "multiple actions event.")},
        {"no preset", false, true, {}, QStringLiteral("/l/a.m3u8"), QStringLiteral("Error|Please select a preset.")},
        {"no file name", true, true, QStringLiteral("P1"), QStringLiteral("[pro] "),
         QStringLiteral("Error|Please specify the playlist file name.")},
        {"quote in the file name", false, true, QStringLiteral("P1"), QStringLiteral("/l/a\" \"-x.m3u8"),
         QStringLiteral("Error|A name with a double quote (\") cannot be used here:\n/l/a\" \"-x.m3u8")},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.Name);
        // The rows share one fixture. Without this the exact comparison below would fail from the
        // second row on.
        Messages.clear();
        EditorAnswer = r.Preset;
        TScheduleWizFrm f;
        if (r.Multiple)
            f.SetMultipleActionsMode();
        f.show();
        f.RadioButton9->setChecked(true);
        f.Button2->click();
        ASSERT_EQ(Page(f), 4);
        // With an empty EditorAnswer this is a cancelled picker, so the "no preset" row reaches
        // the last step with none chosen.
        f.Preset->click();
        f.chGenOnly->setChecked(r.GenOnly);
        f.edGenFilename->setText(r.FileName);
        f.Button2->click();
        EXPECT_EQ(Messages, QStringList{r.Message});
        EXPECT_EQ(Page(f), 4);
        EXPECT_TRUE(f.Button1->isEnabled());
        EXPECT_EQ(f.chGenOnly->isChecked(), r.GenOnly);
        // A refusal must leave the input as typed. "[pro] " is still in the box, so the tag may be
        // removed from a copy only.
        EXPECT_EQ(f.edGenFilename->text(), r.FileName);
        // Rejected is also the result of a dialog that has not been closed yet; together with page
        // 4 it shows the wizard is still waiting.
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_TRUE(f.Res.isEmpty());
    }
}

TEST_F(WizardTest, QuoteInAGetfileFolderIsRefused)
{
    TScheduleWizFrm f;
    f.show();
    f.RadioButton3->setChecked(true);
    f.Button2->click();
    f.rbGetFile->setChecked(true);
    f.edGetFileFolder->setText(QStringLiteral("/srv/ok"));
    f.chGetfileMove->setChecked(true);
    // Placed between quotes unchecked, this folder would close the /move= switch and add a /delete
    // of its own to the command.
    f.edGetfileMoveFolder->setText(QStringLiteral("/srv/x\" /delete \""));
    f.Button2->click();
    ASSERT_EQ(Messages.size(), 1);
    // Only the beginning is compared, because the message goes on with the name that was refused.
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Error|A name with a double quote")));
    EXPECT_EQ(Page(f), 3);
    EXPECT_TRUE(f.Res.isEmpty());
}

TEST_F(WizardTest, CancelledOrMissingPickerKeepsThePage)
{
    EditorAnswer.clear(); // every picker cancels
    TScheduleWizFrm f;
    f.show();
    f.RadioButton12->setChecked(true);
    f.Button2->click();
    // The program choice has no page of its own, so a cancelled picker must leave the wizard on
    // page 0.
    EXPECT_EQ(Page(f), 0);
    f.RadioButton13->setChecked(true);
    f.Button2->click();
    ASSERT_EQ(Page(f), 2);
    f.Button2->click();
    EXPECT_EQ(Page(f), 2);
    // An empty table entry must act like a cancel. EditorAnswer is filled at the same time, so
    // that a cancelled answer can no longer be the reason the page stays.
    ItemEditors().Teaser = nullptr; // not registered
    EditorAnswer = QStringLiteral("teaser=x");
    f.Button2->click();
    EXPECT_EQ(Page(f), 2);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    // Another choice of the same page, whose picker is still registered. The same wizard then
    // finishes, and the picker's text reaches Res unchanged.
    f.RadioButton15->setChecked(true);
    f.Button2->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Res, QStringLiteral("teaser=x"));
}

TEST_F(WizardTest, PrevReturnsToTheChoiceFromEveryPage)
{
    TScheduleWizFrm f;
    f.show();
    EXPECT_FALSE(f.Button1->isEnabled());
    // Each radio button with the index of the page it opens. These indexes are the ones the other
    // tests compare with.
    const std::pair<QRadioButton *, int> opens[] = {{f.RadioButton5, 1}, {f.RadioButton13, 2}, {f.RadioButton3, 3},
                                                    {f.RadioButton9, 4}, {f.RadioButton16, 5}, {f.rbWizRelay, 6}};
    for (const auto &[radio, page] : opens) {
        SCOPED_TRACE(page);
        radio->setChecked(true);
        f.Button2->click();
        ASSERT_EQ(Page(f), page);
        EXPECT_TRUE(f.Button1->isEnabled());
        // Every round uses the same wizard, so the next choice can be made only if this press
        // really leads back to page 0.
        f.Button1->click();
        EXPECT_EQ(Page(f), 0);
        EXPECT_FALSE(f.Button1->isEnabled());
    }
}

TEST_F(WizardTest, PageTitlesFollowTheChoiceCaptions)
{
    TScheduleWizFrm f;
    f.show();
    EXPECT_EQ(f.Label6->text(), f.RadioButton9->text());
    EXPECT_EQ(f.Label7->text(), f.RadioButton3->text());
    EXPECT_EQ(f.Label8->text(), f.RadioButton13->text());
    EXPECT_EQ(f.Label103->text(), f.RadioButton5->text());
    EXPECT_TRUE(f.Label6->font().bold());
    EXPECT_EQ(f.rbTrackList->text(), QStringLiteral("Play one track from a playlist or folder (Track List)"));
    // The getfile rows above pick methods by index, so the number and order of these entries
    // matter to them.
    EXPECT_EQ(f.cbGetFileMethod->count(), 4);
    EXPECT_EQ(f.cbGetFileMethod->currentText(), QStringLiteral("Random"));
    EXPECT_EQ(f.cbEvGroupAction->currentText(), QStringLiteral("Enable"));
}

TEST_F(WizardTest, RunListsmithStartsTheGeneratorWithTheMainWindowEndpoint)
{
    playouttest::EnsureSettingsModule();
    // The file name is appended directly, so AppDir() has to end with a separator.
    const QString prog = AppDir() + QStringLiteral("Listsmith");
    const QString record = prog + QStringLiteral(".args");
    // A record left by an earlier run would end the wait below at once.
    QFile::remove(record);
    {
        QFile script(prog);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n")
                         .arg(record)
                         .toUtf8());
        // Must come before the script is run: closing flushes the text, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    // Plays the main window, so that the wizard has an endpoint to find and to pass on to the
    // generator.
    const HWND main = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; },
                                   QStringLiteral("TForm1"), QStringLiteral("Vellacast"));
    ASSERT_NE(main, 0u) << LastIPCError().toStdString();
    EXPECT_EQ(TScheduleWizFrm::MainWindowEndpointId(), main);

    TScheduleWizFrm f;
    f.show();
    // Emits the link's signal directly in place of a mouse click on the label.
    emit f.Label5->linkActivated(QStringLiteral("#"));
    // The generator is a separate process, so its record is polled every 20 ms and given up after
    // 20 seconds.
    QDeadlineTimer watchdog(20000);
    while (!QFile::exists(record) && !watchdog.hasExpired())
        QThread::msleep(20);
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "the generator did not run";
    // A single line also proves that exactly one argument was passed.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), QStringLiteral("-plwnd=%1\n").arg(main));
    EXPECT_TRUE(Messages.isEmpty());
    DeallocateHWnd(main);
    QFile::remove(record);
    QFile::remove(prog);
}

TEST_F(WizardTest, BackupFileTakesTheExtensionOfTheArchiveWritten)
{
    TScheduleWizFrm f;
    f.show();
    f.RadioButton5->setChecked(true);
    f.Button2->click();
    QString suffix;
    QStringList filters;
    // Capturing the locals by reference works because click() below returns only after the dialog
    // has closed. The dialog's properties are read before the choice, which ends it.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        suffix = d->defaultSuffix();
        filters = d->nameFilters();
        vctest::ChooseInFileDialog(*d, TestFolder() + QStringLiteral("/nightly"));
    });
    f.btBackupFN->click();
    EXPECT_EQ(suffix, QStringLiteral("zip"));
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.zip)")));
    // "nightly" was chosen without an extension and gets ".zip" from the dialog's default suffix.
    // Choosing a file also ticks the matching radio button.
    EXPECT_EQ(f.edBackupFN->text(), TestFolder() + QStringLiteral("/nightly.zip"));
    EXPECT_TRUE(f.rbSettingsBackup->isChecked());
}
