/*
 * Checks the event editor by loading a TSchedule into TEventFrm, working its controls and
 * comparing what StoreEvent or accept() writes back. The form edits through the EditItem pointer
 * and holds changes in its controls until it stores, so cancelling must leave the event alone, and
 * saving as new must turn to a clone. Sub-dialogs are answered by timers queued before the call
 * that opens them, and message boxes by AnsweredBoxes. The fixture EventEditorFiles gives tests
 * that write presets a data folder of their own. The last tests cover layout, date formats and
 * typed digits in the time pickers.
 */
#include "core/colortag.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/schedule.h"
#include "core/sysutils.h"
#include "player/scheduler/ui/tests/editor_testutil.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "player/scheduler/ui/frm_tthours.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduletiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace vc;
using editortest::AnsweredBoxes;

namespace {


// The stored fields of an event as the event file writes them (id left out).
QMap<QString, QString> FileFields(const TSchedule &AEvent)
{
    // The ini object has no file name and serves only as a buffer in memory. Going through
    // WriteEventToIni compares exactly what would be saved, without a list of fields to maintain
    // here.
    TIniFile ini;
    WriteEventToIni(ini, QStringLiteral("E"), AEvent);
    QMap<QString, QString> m;
    // The id is skipped because two events differ in it even when all else is equal.
    for (const QString &k : ini.Keys(QStringLiteral("E")))
        if (k.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
            m.insert(k, ini.ReadString(QStringLiteral("E"), k, QString()));
    return m;
}

// The editor opened on the event.
void Load(TEventFrm &AForm, TSchedule &AEvent)
{
    // The form keeps this pointer and StoreEvent() without an argument writes through it, so the
    // event has to outlive its use by the form.
    AForm.EditItem = &AEvent;
    AForm.LoadEvent();
}

// The whole part of a TDateTime counts days and the fraction is the time of day, so Day + 0.5 is
// noon on that day.
const TDateTime Day = 46000; // 2025-12-09

struct RoundTripCase
{
    const char *Name;
    // Changes only the fields its case is about; the test supplies the common file name and times
    // beforehand.
    std::function<void(TSchedule &)> Set;
};

class EditorRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

} // namespace

TEST_P(EditorRoundTrip, LoadThenStoreGivesTheSameFields)
{
    TSchedule src;
    src.FileName = QStringLiteral("/music/news.mp3");
    src.Time = Day + 0.5;
    src.DelTaskTime = Day + 0.25;
    GetParam().Set(src);
    TEventFrm f;
    Load(f, src);
    TSchedule out;
    // Stored into a second event, so src stays as the reference. Only the controls and the form's
    // own state can carry the values across.
    f.StoreEvent(&out);
    const auto a = FileFields(src), b = FileFields(out);
    // Walks the fields of the source. A field missing from the result reads as an empty string and
    // fails unless the source was empty too; the key is printed to name the field.
    for (auto it = a.begin(); it != a.end(); ++it)
        EXPECT_EQ(b.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    // These three are checked on their own, with the same expected values for each case whatever
    // was loaded.
    EXPECT_EQ(out.IntTimeToStart, 2147483647.0);
    EXPECT_EQ(out.ItemDuration, -1);
    EXPECT_FALSE(out.StartFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Events, EditorRoundTrip,
    ::testing::Values(
        RoundTripCase{"defaults", [](TSchedule &) {}},
        RoundTripCase{"switches_on",
                      [](TSchedule &e) {
                          e.EnabledEvent = false;
                          e.UseDate = true;
                          e.EveryYear = true;
                          e.Imm = true;
                          e.DoNotRunIfStopped = true;
                          e.SetArtwork = true;
                          e.Shuffle = true;
                          e.bRepeat = true;
                          // A period of 45 with a count of 7 differs from both neighbouring
                          // values, so swapped controls would show.
                          e.nRepeatPer = 45;
                          e.RepeatLimit = true;
                          e.nRepeat = 7;
                          e.TaskNameAsTitle = true;
                          e.DoNotRunIfHasScheduled = true;
                          e.StartEarlier = true;
                          e.UseFillers = true;
                          e.IsDurationLimit = true;
                          // 3600 * 30 is 108000 seconds, or 30 hours, so a limit longer than one
                          // day must pass through the editor uncut.
                          e.DurationLimit = 3600 * 30;
                          e.TaskName = QStringLiteral("Morning news");
                          e.DoNotMarkAsScheduled = true;
                      }},
        RoundTripCase{"overlay",
                      [](TSchedule &e) {
                          e.Above = true;
                          e.MuteLev = 17;
                          e.PausePlaylist = true;
                          e.OverrideRelay = true;
                      }},
        RoundTripCase{"pos_queue_playing", [](TSchedule &e) { e.Enqueue = false; }},
        RoundTripCase{"pos_replace",
                      [](TSchedule &e) {
                          // The insert position is spread over several flags of the event but is
                          // one combo box in the editor. These cases clear Enqueue and set at most
                          // one other flag, and each combination has to find its own entry.
                          e.Enqueue = false;
                          e.ClearMainPlaylist = true;
                      }},
        RoundTripCase{"pos_replace_scheduled",
                      [](TSchedule &e) {
                          e.Enqueue = false;
                          e.DelPrev = true;
                      }},
        RoundTripCase{"pos_end",
                      [](TSchedule &e) {
                          e.Enqueue = false;
                          e.AddToPlaylistEnd = true;
                      }},
        RoundTripCase{"expiry",
                      [](TSchedule &e) {
                          e.DelTaskAction = 3;
                          e.DelTaskUseDate = true;
                          e.DelTaskEveryYear = true;
                          // Twelve days after Day at 18:00. Date and time are both unlike the base
                          // value, so losing either part is noticed.
                          e.DelTaskTime = Day + 12 + 0.75;
                      }},
        RoundTripCase{"days_weeks",
                      [](TSchedule &e) {
                          e.UseDaysOfWeek = true;
                          // An uneven pattern, so that days in the wrong order would not read the
                          // same.
                          e.Days = {'0', '1', '0', '1', '0', '1', '1'};
                          e.UseWeeks = true;
                          e.Weeks = {'1', '0', '0', '1', '1'};
                      }},
        RoundTripCase{"hour_grid",
                      [](TSchedule &e) {
                          e.TimeType = 1;
                          // The start-time dialog is never opened in this test, so the 24 hour
                          // flags must be carried from load to store by the form itself.
                          e.Hours = QStringLiteral("101010101010101010101011");
                          // The blank after the comma belongs to the expected text: the minutes
                          // are kept as written, not rebuilt from numbers.
                          e.Minutes = QStringLiteral("0, 30");
                          e.Seconds = QStringLiteral("15");
                      }},
        RoundTripCase{"custom_times",
                      [](TSchedule &e) {
                          e.TimeType = 2;
                          e.AdditionalTime = QStringLiteral("06:00:00;18:30:00");
                      }},
        RoundTripCase{"waiting_dtmf",
                      [](TSchedule &e) {
                          e.MaxTimeWaitOn = true;
                          // 86460 seconds is 1440 minutes and 60 seconds, the same pair that
                          // WaitingTimeInMinutesAndSeconds enters by hand.
                          e.MaxTimeWaitSec = 86460;
                          e.MaxTimeWaitAction = 1;
                          e.DTMFOn = true;
                          e.DTMFString = QStringLiteral("12#");
                          e.DTMFExitOn = true;
                          e.DTMFExitString = QStringLiteral("*9");
                          e.DTMFOnly = true;
                      }},
        RoundTripCase{"colours_group",
                      [](TSchedule &e) {
                          e.FontColor = 0x00FFFFFF;
                          // The three colour bytes differ, so a swap of red and blue between load
                          // and store would change the value.
                          e.BackColor = 0x00102030;
                          // The colour tag is part of the stored group name and must survive with
                          // it.
                          e.GroupName = QStringLiteral("News[#Red]");
                      }},
        RoundTripCase{"multiple_actions",
                      [](TSchedule &e) { e.FileName = QStringLiteral("/music/a.mp3\r\nstop\r\n/music/b.mp3"); }}),
    [](const ::testing::TestParamInfo<RoundTripCase> &I) { return std::string(I.param.Name); });

TEST(EventEditor, InsertPositionBothWays)
{
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.ClearMainPlaylist = true;
    // Both flags are set on purpose: ClearMainPlaylist decides over Enqueue, so entry 1 is shown.
    e.Enqueue = true;
    TEventFrm f;
    Load(f, e);
    EXPECT_EQ(f.cbInsertPosition->currentIndex(), 1);
    // Entry 2 stands for DelPrev alone. Storing has to clear the other flags as well as set this
    // one, or the event would keep two positions at once.
    f.cbInsertPosition->setCurrentIndex(2);
    f.StoreEvent();
    EXPECT_TRUE(e.DelPrev);
    EXPECT_FALSE(e.ClearMainPlaylist);
    EXPECT_FALSE(e.Enqueue);
    EXPECT_FALSE(e.AddToPlaylistEnd);
}

TEST(EventEditor, WaitingTimeInMinutesAndSeconds)
{
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    // 125 seconds is split into 2 minutes and 5 seconds.
    e.MaxTimeWaitSec = 125;
    TEventFrm f;
    Load(f, e);
    EXPECT_EQ(f.uMaxTimeWaitMin->value(), 2);
    EXPECT_EQ(f.uMaxTimeWaitSec->value(), 5);
    f.uMaxTimeWaitMin->setValue(1440);
    // The seconds box takes 60 and not only 59, so the sum can reach 1440 * 60 + 60 = 86460.
    f.uMaxTimeWaitSec->setValue(60);
    f.StoreEvent();
    EXPECT_EQ(e.MaxTimeWaitSec, 86460);
}

TEST(EventEditor, HourGridWithoutTheDialogStoresNoHours)
{
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.TimeType = 1;
    // An hour grid with no hours at all. The editor still writes a string of full length, 24
    // zeros, rather than an empty one.
    e.Hours.clear();
    TEventFrm f;
    Load(f, e);
    EXPECT_TRUE(f.rbHours->isChecked());
    EXPECT_TRUE(f.Button5->isEnabled());
    // The single start time has no use with an hour grid, so its picker is off while the button
    // for the start times is on.
    EXPECT_FALSE(f._time->isEnabled());
    f.StoreEvent();
    EXPECT_EQ(e.TimeType, 1);
    EXPECT_EQ(e.Hours, QString(24, QLatin1Char('0')));
    // A confirmed start-time dialog that chose "Custom" gives TimeType 2 and its times.
    f.LoadEvent();
    QTimer::singleShot(0, [] {
        auto *h = qobject_cast<THoursFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(h, nullptr);
        // A click and not setChecked, so the dialog reacts as it does for a user choosing the
        // custom times.
        h->rbMultiple->click();
        // 0.25 of a day is 06:00. The item goes straight into the array, which avoids opening a
        // second modal dialog.
        h->FTimeArr.append(TTimeArrayItem{0.25, false, AllScheduleDays()});
        h->Button1->click();
    });
    f.OpenHoursDialog();
    EXPECT_TRUE(TStartTimeEditData().Valid);
    // The confirmed choice waits in the form until the event is stored; only then does TimeType
    // change from 1 to 2 and the list of times become text.
    f.StoreEvent();
    EXPECT_EQ(e.TimeType, 2);
    EXPECT_FALSE(e.AdditionalTime.isEmpty());
}

TEST(EventEditor, RepeatImagesWarnAndErr)
{
    struct Row
    {
        int Per, Count;
        bool Warning, Error;
    };
    // The product decides between the first two rows: 1440 * 2 = 2880 only warns, 1440 * 3 = 4320
    // is an error. A period of 1441 is an error even with a count of 1, and 60 * 5 = 300 shows
    // nothing.
    const Row rows[] = {{1440, 2, true, false}, {1440, 3, false, true}, {1441, 1, false, true}, {60, 5, false, false}};
    for (const Row &r : rows) {
        TSchedule e;
        e.FileName = QStringLiteral("/a.mp3");
        e.bRepeat = true;
        e.RepeatLimit = true;
        e.nRepeatPer = r.Per;
        e.nRepeat = r.Count;
        TEventFrm f;
        Load(f, e);
        // isHidden() reads the widget's own flag. isVisible() would be false for both images here,
        // because the form itself is never shown.
        EXPECT_EQ(!f.imgRptWarning->isHidden(), r.Warning) << r.Per << "x" << r.Count;
        EXPECT_EQ(!f.imgRptError->isHidden(), r.Error) << r.Per << "x" << r.Count;
        // Without the count limit neither shows.
        f.Label7->setChecked(false);
        EXPECT_TRUE(f.imgRptWarning->isHidden());
        EXPECT_TRUE(f.imgRptError->isHidden());
    }
}

TEST(EventEditor, OverlaySwitchesItsDependentControls)
{
    TSchedule e;
    e.FileName = QStringLiteral("/music/a.mp3");
    TEventFrm f;
    Load(f, e);
    EXPECT_TRUE(f.cbAbove->isEnabled());
    f.cbAbove->click();
    // These four belong to an overlay and those in the next list to normal insertion, so one click
    // enables the first group and disables the second.
    for (QWidget *w : std::initializer_list<QWidget *>{f.tbgain, f.chPausePlaylist, f.chOverrideRelay, f.Label3})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : std::initializer_list<QWidget *>{f.cbInsertPosition, f.cbInsertType, f.rightnow,
                                                       f.chTaskNameIsTitle, f.chStartEarlier, f.chSetArtwork})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The second click must bring the insertion controls back, not only switch the overlay ones
    // off.
    f.cbAbove->click();
    EXPECT_FALSE(f.tbgain->isEnabled());
    EXPECT_TRUE(f.cbInsertPosition->isEnabled());
    EXPECT_TRUE(f.chSetArtwork->isEnabled());
    // "next" cannot overlay: unticked and disabled; "getfile " can.
    f.cbAbove->click();
    f._file->setEditText(QStringLiteral("next"));
    // The tick has to go as well: a disabled check box that stayed ticked would still read as
    // checked when the event is stored.
    EXPECT_FALSE(f.cbAbove->isChecked());
    EXPECT_FALSE(f.cbAbove->isEnabled());
    f._file->setEditText(QStringLiteral("getfile "));
    EXPECT_TRUE(f.cbAbove->isEnabled());
    EXPECT_EQ(f._file->currentText(), QStringLiteral("getfile ")); // typed text keeps its blank
}

TEST(EventEditor, SeveralLinesMakeAMultipleActionsEvent)
{
    TSchedule e;
    // Actions are separated by line breaks in FileName; more than one line switches the form to
    // its multiple actions display.
    e.FileName = QStringLiteral("/a.mp3\r\n/b.mp3");
    TEventFrm f;
    Load(f, e);
    EXPECT_FALSE(f.edMultipleActns->isHidden());
    EXPECT_FALSE(f.BitBtn1->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
    // Going back to one action must also empty TmpFilename, after which StoreEvent writes the new
    // single action and not the old pair.
    f.UpdateActionControls(QStringLiteral("/c.mp3"));
    EXPECT_TRUE(f.edMultipleActns->isHidden());
    EXPECT_TRUE(f.TmpFilename.isEmpty());
    f.StoreEvent();
    EXPECT_EQ(e.FileName, QStringLiteral("/c.mp3"));
}

TEST(EventEditor, SaveAsNewWithAnEmptyActionKeepsTheClone)
{
    AnsweredBoxes boxes;
    TSchedule e;
    // The empty action makes the first attempt to save fail after the clone has been made, which
    // is the state this test is about.
    e.FileName = QString();
    e.TaskName = QStringLiteral("orig");
    TEventFrm f;
    Load(f, e);
    f.SaveAsNewClicked();
    EXPECT_TRUE(f.SaveAsNew);
    // EditItem now points at the clone. Were it still &e, the next accept() would overwrite the
    // original event.
    ASSERT_NE(f.EditItem, &e);
    EXPECT_NE(f.EditItem->Id, e.Id);
    EXPECT_NE(f.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.first(), InterfaceString(12));
    f._file->setEditText(QStringLiteral("/music/new.mp3"));
    f.edTaskName->setText(QStringLiteral("copy"));
    // The second attempt works on the clone that is already there, with the action and name
    // entered since.
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Ownership of the clone passes to the caller through the unique_ptr, so it is no longer the
    // form's to delete.
    std::unique_ptr<TSchedule> n = f.TakeNewEvent();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->FileName, QStringLiteral("/music/new.mp3"));
    EXPECT_EQ(n->TaskName, QStringLiteral("copy"));
    EXPECT_TRUE(e.FileName.isEmpty());
    EXPECT_EQ(e.TaskName, QStringLiteral("orig"));
}

TEST(EventEditor, CancelLeavesTheEventSweepersAndArtworkIncluded)
{
    const TItemEditors saved = ItemEditors();
    ItemEditors().SelectDefaultArtwork = [](const QString &ACaption, QString &AFile) {
        EXPECT_EQ(ACaption, QStringLiteral("Event artwork"));
        AFile = QStringLiteral("/art/new.jpg");
        return true;
    };
    // Queues the answers for one sweepers dialog. It has to be called again before each
    // OpenFillersDialog, as a single-shot timer fires once.
    auto chooseSweepers = [] {
        QTimer::singleShot(0, [] {
            auto *s = qobject_cast<TFillersFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(s, nullptr);
            s->edFillers->setText(QStringLiteral("/sweepers/new"));
            s->uFillerAmt->setValue(33);
            s->btOK->click();
        });
    };
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.FillersSource = QStringLiteral("/sweepers/old");
    e.SetArtworkFN = QStringLiteral("/art/old.jpg");
    e.TaskName = QStringLiteral("orig");
    // Taken before any form is opened, so the comparison after reject() covers each saved field
    // and not only those the test touches.
    const auto before = FileFields(e);
    {
        TEventFrm f;
        Load(f, e);
        f.chFillers->setChecked(true);
        chooseSweepers();
        f.OpenFillersDialog();
        f.OpenArtworkPicker();
        f.edTaskName->setText(QStringLiteral("changed"));
        // Both sub-dialogs were confirmed, yet the outer form is cancelled: their results may live
        // only in the form until it stores.
        f.reject();
    }
    EXPECT_EQ(FileFields(e), before);
    {
        TEventFrm f;
        Load(f, e);
        chooseSweepers();
        f.OpenFillersDialog();
        f.OpenArtworkPicker();
        // The same choices with OK instead, which shows that the first half left the event alone
        // because of the cancel and not because the choices were lost.
        f.accept();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(e.FillersSource, QStringLiteral("/sweepers/new"));
    EXPECT_EQ(e.FillerMaxAmount, 33);
    EXPECT_EQ(e.SetArtworkFN, QStringLiteral("/art/new.jpg"));
    // Restored by hand. The only ASSERT between here and the copy sits inside a lambda and leaves
    // just that lambda, so this line is still reached.
    ItemEditors() = saved;
}

// A data folder of its own per test, kept until the program ends: later tests of this
// program still find the program folder it set.
class EventEditorFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so one base folder serves all tests of the fixture and is removed when the
        // program ends, not after the first test.
        static QTemporaryDir base(QDir::tempPath() + QStringLiteral("/vc-editor-XXXXXX"));
        static int n = 0;
        ASSERT_TRUE(base.isValid());
        // The counter gives each test its own subfolder, t1, t2 and so on, so a preset or a
        // blocking file from one cannot reach another.
        const QString dir = base.filePath(QStringLiteral("t%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        vc::SetupDataFolder(dir + QLatin1Char('/'), {});
        // A failed ASSERT in SetUp keeps the test body from running, so nothing is written when
        // the user folder lies elsewhere.
        ASSERT_TRUE(UsrDir().startsWith(dir));
    }
};

TEST_F(EventEditorFiles, SetDefaultWritesAnEventTheReaderLoads)
{
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.TaskName = QStringLiteral("Default task");
    e.MuteLev = 23;
    e.Days = {'1', '0', '1', '0', '1', '0', '1'};
    TEventFrm f;
    Load(f, e);
    ASSERT_TRUE(f.SetDefaultClicked());
    const QString fn = UsrDir() + QStringLiteral("Presets/DefaultEvent.sdl");
    EXPECT_EQ(TEventFrm::DefaultEventFileName(), fn);
    QFile raw(fn);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The three bytes are the UTF-8 byte order mark. The file is read raw for this check, since a
    // parsed ini would not show them.
    EXPECT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF"));
    TIniFile ini(fn);
    ASSERT_TRUE(ini.SectionExists(QStringLiteral("DefaultEvent")));
    TSchedule back;
    // Read back with the ordinary event reader into a fresh event, so the section name and the
    // field format both have to match what loading expects.
    ReadEventFromIni(ini, back, QStringLiteral("DefaultEvent"));
    EXPECT_EQ(back.TaskName, QStringLiteral("Default task"));
    EXPECT_EQ(back.MuteLev, 23);
    EXPECT_EQ(back.Days, e.Days);
    EXPECT_EQ(back.FileName, QStringLiteral("/a.mp3"));
}

TEST_F(EventEditorFiles, SetDefaultReportsAFolderItCannotMake)
{
    AnsweredBoxes boxes;
    // A plain file with the name of the folder stands in its way, so the folder cannot be created
    // on any platform.
    QFile block(UsrDir() + QStringLiteral("Presets"));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    TEventFrm f;
    Load(f, e);
    EXPECT_FALSE(f.SetDefaultClicked());
    ASSERT_EQ(boxes.Texts.size(), 1);
    // Only the start is compared; what follows the colon is left open.
    EXPECT_TRUE(boxes.Texts.first().startsWith(QStringLiteral("Error saving default option set for event: ")));
}

TEST(EventEditor, PendingActionIsUsedOnce)
{
    PendingEventAction() = QStringLiteral("/lists/evening.m3u8");
    TSchedule a;
    TEventFrm f;
    Load(f, a);
    EXPECT_EQ(f._file->currentText(), QStringLiteral("/lists/evening.m3u8"));
    // Loading takes the pending action and empties it at once. Otherwise the next event opened in
    // an editor would get this playlist in place of its own action, which is what the second form
    // checks.
    EXPECT_TRUE(PendingEventAction().isEmpty());
    f.accept();
    EXPECT_EQ(a.FileName, QStringLiteral("/lists/evening.m3u8"));
    TSchedule b;
    b.FileName = QStringLiteral("/b.mp3");
    TEventFrm g;
    Load(g, b);
    EXPECT_EQ(g._file->currentText(), QStringLiteral("/b.mp3"));
}

TEST(EventEditor, GroupColourTagsReadBack)
{
    struct Row
    {
        QColor Picked;
        const char *Tag;
        TColor Color;
    };
    // A TColor holds blue in the high byte and red in the low one: QColor(1, 2, 3) becomes
    // 0x030201. Pure red has a name and is written as such; a colour without one is written in
    // hex.
    const Row rows[] = {{QColor(255, 0, 0), "[#Red]", 0x0000FF}, {QColor(1, 2, 3), "[##00030201]", 0x030201}};
    for (const Row &r : rows) {
        TSchedule e;
        e.FileName = QStringLiteral("/a.mp3");
        e.GroupName = QStringLiteral("News[#Blue]");
        TEventFrm f;
        Load(f, e);
        QTimer::singleShot(0, [&r] {
            auto *d = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->currentColor(), QColor(0, 0, 255)); // the tag's colour
            d->setCurrentColor(r.Picked);
            d->accept();
        });
        f.ChangeGroupColor();
        // The new tag replaces "[#Blue]" and is not added after it, so the name carries one tag.
        EXPECT_EQ(f.edGroupName->currentText(), QStringLiteral("News") + QString::fromLatin1(r.Tag));
        QString name = f.edGroupName->currentText();
        // ExtractColorTag cuts the tag out of its argument, which is why the text is copied into
        // name first and name is "News" afterwards.
        EXPECT_EQ(ExtractColorTag(name), r.Color);
        EXPECT_EQ(name, QStringLiteral("News"));
    }
    AnsweredBoxes boxes;
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    TEventFrm f;
    Load(f, e);
    // No timer is queued here: with an empty group name the message has to come instead of the
    // colour dialog, which would wait for an answer.
    f.ChangeGroupColor();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Group name is empty!")});
}

TEST(EventEditor, PassedUndatedExpiryAsksFirst)
{
    for (const int action : {1, 2}) {
        AnsweredBoxes boxes;
        TSchedule e;
        e.FileName = QStringLiteral("/a.mp3");
        e.DelTaskAction = action;
        e.DelTaskUseDate = false;
        e.DelTaskTime = 0; // 00:00:00: passed today
        TEventFrm f;
        Load(f, e);
        f.edTaskName->setText(QStringLiteral("x"));
        boxes.Answer = IDNO;
        // Answering No leaves the dialog open and the event unwritten, so the changed name must
        // not be in it yet.
        f.accept();
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_TRUE(e.TaskName.isEmpty());
        ASSERT_EQ(boxes.Texts.size(), 1);
        boxes.Answer = IDYES;
        // The same form is accepted again, which shows that a refusal does not block a later save.
        f.accept();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(e.TaskName, QStringLiteral("x"));
    }
    // With a date, or a plain end time, nothing is asked.
    AnsweredBoxes boxes;
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.DelTaskAction = 1;
    e.DelTaskUseDate = true;
    e.DelTaskTime = Day;
    TEventFrm f;
    Load(f, e);
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST(EventEditor, DeleteEventAsksThenMarks)
{
    AnsweredBoxes boxes;
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    TEventFrm f;
    Load(f, e);
    boxes.Answer = IDNO;
    f.Button6->click();
    EXPECT_FALSE(f.DeleteItem);
    boxes.Answer = IDYES;
    // Confirming only sets DeleteItem. The form does not remove the event itself and does not
    // report Accepted, so the caller has to look at the flag.
    f.Button6->click();
    EXPECT_TRUE(f.DeleteItem);
    EXPECT_NE(f.result(), QDialog::Accepted);
}

TEST(EventEditor, NewEventHidesDeleteAndSaveAsNew)
{
    TSchedule e;
    TEventFrm f;
    // Set directly instead of through Load, with IsNew given before show(), so the form is
    // prepared as it appears on screen.
    f.EditItem = &e;
    f.IsNew = true;
    f.show();
    // isVisible() says something here because the form is shown; on a hidden form it would be
    // false for each button.
    EXPECT_FALSE(f.Button6->isVisible());
    EXPECT_FALSE(f.Button7->isVisible());
    EXPECT_TRUE(f.noupd);
    f.close();
}

TEST(EventEditor, AllDaysAndSingleDaysKeepInStep)
{
    TSchedule e;
    e.FileName = QStringLiteral("/a.mp3");
    e.Days = {'0', '0', '0', '0', '0', '0', '0'};
    e.UseDaysOfWeek = false;
    TEventFrm f;
    Load(f, e);
    EXPECT_FALSE(f.cb[3]->isEnabled());
    f.GroupBox1->click();
    EXPECT_TRUE(f.cb[3]->isEnabled());
    f.cb_all->setChecked(true);
    for (QCheckBox *b : f.cb)
        EXPECT_TRUE(b->isChecked());
    // Clearing one day has to clear "all" too, but that change must not run back and untick the
    // remaining days, as the next checks show.
    f.cb[2]->click();
    EXPECT_FALSE(f.cb_all->isChecked());
    EXPECT_TRUE(f.cb[1]->isChecked());
    f.StoreEvent();
    // Only the flag at index 2 is 0, the box just clicked; the rest come from "all".
    EXPECT_EQ(FlagText(e.Days), QStringLiteral("1101111"));
    EXPECT_TRUE(e.UseDaysOfWeek);
}

TEST(EventEditorLayout, DayBoxesMondayFirstAndFormats)
{
    TEventFrm f;
    // Box 0 is Sunday. With Monday first it moves behind the other six, while the index of each
    // box, and so the stored flags, stays the same.
    ArrangeDayCheckBoxes(f.cb, f.GroupBox1, 1.0, true);
    EXPECT_LT(f.cb[1]->x(), f.cb[2]->x());
    EXPECT_LT(f.cb[1]->x(), f.cb[0]->x());
    for (int i = 1; i < 7; ++i)
        EXPECT_GT(f.cb[0]->x(), f.cb[size_t(i)]->x());
    ArrangeDayCheckBoxes(f.cb, f.GroupBox1, 1.0, false);
    for (int i = 1; i < 7; ++i)
        EXPECT_LT(f.cb[size_t(i - 1)]->x(), f.cb[size_t(i)]->x());
    // Each letter of the year becomes one asterisk, so the length is kept: "yyyy" gives four and
    // "yy" gives two.
    EXPECT_EQ(EveryYearDateFormat(QStringLiteral("dd.MM.yyyy")), QStringLiteral("dd.MM.****"));
    EXPECT_EQ(EveryYearDateFormat(QStringLiteral("M/d/yy")), QStringLiteral("M/d/**"));
    EXPECT_TRUE(MediaOpenFilter().startsWith(QStringLiteral("Media Files, Playlists (line.in *.m3u *.m3u8")));
}

// Add..., a click on the hour, "13" typed: the hour is 13, and a click on the minutes
// then "45" sets those. The hour grid's time picker takes typed digits the same way.
TEST(EventEditor, StartTimeTakesTypedDigits)
{
    TSchedule e;
    TEventFrm f;
    f.EditItem = &e;
    f.IsNew = true;
    TTimeFrm hours;
    for (QWidget *w : {static_cast<QWidget *>(&f), static_cast<QWidget *>(&hours)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Shown before clicking, because the click position is taken from the height and font of
        // the text field as laid out.
        w->show();
        QTimeEdit *t = w == &f ? f._time : hours._time;
        // A set format makes the text "00:00:00" whatever the locale, so the leading texts used
        // below match what is displayed.
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setTime(QTime(0, 0, 0));
        // With no leading text the click lands two pixels into the field, on the hour. Both digits
        // must count: 1 and then 3 give 13.
        editortest::ClickPartAndType(t, QString(), QStringLiteral("13"));
        EXPECT_EQ(t->time(), QTime(13, 0, 0)) << t->text().toStdString();
        // The text is "13:00:00" by now, so a click just after "13:0" falls within the minutes;
        // typing there must leave the hour at 13.
        editortest::ClickPartAndType(t, QStringLiteral("13:0"), QStringLiteral("45"));
        EXPECT_EQ(t->time(), QTime(13, 45, 0)) << t->text().toStdString();
        w->close();
    }
}
