/*
 * Checks how special playlist items are recognised and edited, how the actions list of an event is
 * changed, and how the two start-time dialogs turn controls into data. Item editors are reached
 * through the program-wide ItemEditors table, so RegisteredEditors swaps in recording lambdas and
 * restores the old table when it goes; AnsweredBoxes does the same for message boxes. A modal
 * dialog blocks its caller, so a test first queues a zero timer, which then drives the dialog from
 * inside the dialog's own event loop. Results are read back from the lists, arrays and out values.
 */
#include "core/schedule.h"
#include "core/sysutils.h"
#include "player/scheduler/ui/tests/editor_testutil.h"
#include "player/scheduler/ui/frm_eventactions.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "player/scheduler/ui/frm_tthours.h"
#include "player/scheduler/vc_itemeditors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vc;
using editortest::AnsweredBoxes;

namespace {


// Every editor of the table registered: each records what it was given and answers with
// "<kind>:new" (and a title) while Ok is set.
struct RegisteredEditors
{
    // Cleared by a test to act out Cancel. The lambdas read it at call time through this, so it
    // can change after registration.
    bool Ok = true;
    // One entry per editor opened, as "kind|existing text"; the input query puts its caption
    // between the two, as in "input|Comment|/notes/hello".
    QStringList Calls;
    TItemEditors Saved;
    RegisteredEditors()
    {
        // The whole table is copied before any entry is replaced, because ItemEditors() returns a
        // reference to the one shared table and the destructor assigns this copy back.
        Saved = ItemEditors();
        TItemEditors &e = ItemEditors();
        auto simple = [this](const char *AKind) {
            // AKind is captured as a bare pointer, which holds because each caller passes a string
            // literal that lives as long as the program.
            return [this, AKind](QString &AItem, const QString &AExisting) {
                Calls << QString::fromLatin1(AKind) + QLatin1Char('|') + AExisting;
                // The out value is written even when Ok is false, so a cancelled edit that ends
                // with empty out values shows that EditSpecialItem cleared them itself.
                AItem = QString::fromLatin1(AKind) + QStringLiteral(":new");
                return Ok;
            };
        };
        e.AddTTS = simple("tts");
        e.AddTrackList = simple("tracklist");
        e.DTMFGen = simple("dtmf");
        e.Container = simple("container");
        e.AddURL = [this](QString &AItem, QString &ATitle, const QStringList &, bool, const QString &AExisting,
                          const QString &) {
            Calls << QStringLiteral("url|") + AExisting;
            AItem = QStringLiteral("url:new");
            ATitle = QStringLiteral("title:new");
            return Ok;
        };
        e.TimedPause = [this](QString &AItem, QString &ATitle, const QString &AExisting, const QString &) {
            Calls << QStringLiteral("pause|") + AExisting;
            AItem = QStringLiteral("pause:new");
            ATitle = QStringLiteral("title:new");
            return Ok;
        };
        e.Teaser = [this](QString &AItem, QString &ATitle, const QString &AExisting, const QString &, int) {
            Calls << QStringLiteral("teaser|") + AExisting;
            AItem = QStringLiteral("teaser:new");
            ATitle = QStringLiteral("title:new");
            return Ok;
        };
        e.AddLineIn = [this](QString &AItem, QString &ATitle, bool, const QString &AExisting, const QString &) {
            Calls << QStringLiteral("linein|") + AExisting;
            AItem = QStringLiteral("linein:new");
            ATitle = QStringLiteral("title:new");
            return Ok;
        };
        e.InputQuery = [this](const QString &ACaption, const QString &, QString &AValue) {
            Calls << QStringLiteral("input|") + ACaption + QLatin1Char('|') + AValue;
            // The answer has no ".comment" ending, so an ending seen in a result was put there by
            // the caller.
            AValue = QStringLiteral("/notes/changed");
            return Ok;
        };
    }
    // Restoring here also covers a test that leaves early through a failed ASSERT, so later tests
    // never call lambdas that point at a dead object.
    ~RegisteredEditors() { ItemEditors() = Saved; }
};

struct SpecialCase
{
    const char *Name;
    const char *Item;
    const char *Editor; // the kind whose editor opens; empty: none
    // Whether the editor supplies a title. The comment row sets it too, but its title is checked
    // in CommentRoundTripKeepsThePathAndTitle, not through this flag.
    bool HasTitle;
};

class SpecialItems : public ::testing::TestWithParam<SpecialCase>
{
};

} // namespace

// Runs one row through EditSpecialItem in turn: check only, edited, cancelled, and with an empty
// editor table. The answers are 0 for no special item, 1 for a special item left unchanged and 2
// for one that was edited.
TEST_P(SpecialItems, EachRecogniserAnswersZeroOneOrTwo)
{
    const SpecialCase &c = GetParam();
    const QString item = QString::fromLatin1(c.Item);
    const QString editor = QString::fromLatin1(c.Editor);
    QString n, t;
    // A plain file is no special item, registered editors or not.
    if (editor.isEmpty() && QString::fromLatin1(c.Name) == QStringLiteral("plain")) {
        // Editors are registered here although none may open: the 0 then comes from the item not
        // being recognised, not from an empty table.
        RegisteredEditors reg;
        EXPECT_EQ(EditSpecialItem(item, QStringLiteral("T"), n, t, false, false), 0);
        EXPECT_TRUE(reg.Calls.isEmpty());
        return;
    }
    {
        RegisteredEditors reg;
        // Check only: 1 and nothing opened.
        EXPECT_EQ(EditSpecialItem(item, QStringLiteral("T"), n, t, false, true), 1);
        EXPECT_TRUE(reg.Calls.isEmpty());
        // The same call with the last argument false may open an editor. A kind without one, such
        // as the hour marker, still answers 1, so callers can tell it from a plain file.
        const int changed = EditSpecialItem(item, QStringLiteral("T"), n, t, false, false);
        if (editor.isEmpty()) {
            EXPECT_EQ(changed, 1);
            EXPECT_TRUE(reg.Calls.isEmpty());
            return;
        }
        EXPECT_EQ(changed, 2);
        // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
        ASSERT_EQ(reg.Calls.size(), 1);
        EXPECT_TRUE(reg.Calls.first().startsWith(editor + QLatin1Char('|'))) << reg.Calls.first().toStdString();
        // The comment kind goes through the shared input query, whose answer is a path and not
        // "kind:new", so these two comparisons do not fit it.
        if (editor != QStringLiteral("input")) {
            EXPECT_EQ(n, editor + QStringLiteral(":new"));
            EXPECT_EQ(t, c.HasTitle ? QStringLiteral("title:new") : QString());
        }
        // Cancelled: 1 and both out values empty.
        reg.Ok = false;
        // n still holds the text of the successful edit above, and the editor writes to it again
        // before reporting Cancel, so it is empty afterwards only if it was cleared on the way
        // out.
        EXPECT_EQ(EditSpecialItem(item, QStringLiteral("T"), n, t, false, false), 1);
        EXPECT_TRUE(n.isEmpty());
        EXPECT_TRUE(t.isEmpty());
    }
    // No editor registered for the kind: 1.
    if (editor != QStringLiteral("input")) {
        // Empties the whole table by hand for one call. The check in between is an EXPECT, which
        // does not leave the test, so the line that restores the table is always reached.
        const TItemEditors saved = ItemEditors();
        ItemEditors() = TItemEditors();
        EXPECT_EQ(EditSpecialItem(item, QStringLiteral("T"), n, t, false, false), 1);
        ItemEditors() = saved;
    }
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. The name "plain" also selects the branch that expects 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialItems,
    ::testing::Values(SpecialCase{"tts", "tts=Good morning", "tts", false},
                      SpecialCase{"tracklist", "/music/rock*1F|Evening", "tracklist", false},
                      SpecialCase{"url", "https://radio.example/live", "url", true},
                      SpecialCase{"pause", "pause 30", "pause", true},
                      SpecialCase{"dtmf", "dtmf=123#", "dtmf", false},
                      SpecialCase{"teaser", "teaser=/music/a.mp3", "teaser", true},
                      SpecialCase{"comment", "/notes/hello.comment", "input", true},
                      SpecialCase{"hourmarker", "/x/top.hourmarker", "", false},
                      SpecialCase{"linein", "line2.in", "linein", true},
                      SpecialCase{"container", "container=news", "container", false},
                      SpecialCase{"plain", "/music/a.mp3", "", false}),
    [](const ::testing::TestParamInfo<SpecialCase> &I) { return std::string(I.param.Name); });

TEST(SpecialItemEditing, CommentRoundTripKeepsThePathAndTitle)
{
    RegisteredEditors reg;
    QString n, t;
    EXPECT_EQ(EditSpecialItem(QStringLiteral("/notes/hello.comment"), QStringLiteral("Title"), n, t, false, false), 2);
    ASSERT_EQ(reg.Calls.size(), 1);
    // The ending is cut off before the user sees the text: "/notes/hello.comment" is offered as
    // "/notes/hello", and the answer "/notes/changed" comes back as "/notes/changed.comment".
    EXPECT_EQ(reg.Calls.first(), QStringLiteral("input|Comment|/notes/hello"));
    EXPECT_EQ(n, QStringLiteral("/notes/changed.comment"));
    // The query has no title field, so the title handed in must be returned, or editing a comment
    // would lose it.
    EXPECT_EQ(t, QStringLiteral("Title"));
}

// ---- the actions list -------------------------------------------------------------------------

TEST(EventActions, MovesKeepTheFocusedItemAndStayInside)
{
    TEventActionsFrm f;
    f.SetActions({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    f.lActions2->setCurrentRow(0);
    // The step is -1 for up and 1 for down. Row 0 has nothing above it, so the order stays as it
    // was.
    f.MoveFocused(-1); // already first
    EXPECT_EQ(f.Actions(), (QStringList{"a", "b", "c"}));
    f.MoveFocused(1);
    EXPECT_EQ(f.Actions(), (QStringList{"b", "a", "c"}));
    // The current row follows the moved item. Because of that the next click on Button3 moves "a"
    // again, from row 1 to row 2, instead of moving the item that took its place.
    EXPECT_EQ(f.lActions2->currentRow(), 1);
    f.Button3->click();
    EXPECT_EQ(f.Actions(), (QStringList{"b", "c", "a"}));
    f.Button3->click(); // already last
    EXPECT_EQ(f.Actions(), (QStringList{"b", "c", "a"}));
    // Button4 moves up: "a" goes from row 2 back to row 1, which gives b, a, c.
    f.Button4->click();
    EXPECT_EQ(f.Actions(), (QStringList{"b", "a", "c"}));
}

TEST(EventActions, DragMovesTheFocusedItem)
{
    TEventActionsFrm f;
    f.resize(500, 400);
    // The drop points below are worked out from item rectangles and the viewport height, so the
    // list is shown at a set size first.
    f.show();
    f.SetActions({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    TActionListView *l = f.lActions2;
    l->setCurrentRow(0);
    // The dragged item ends on the row it was dropped on: "1" leaves row 0, "2" and "3" move up,
    // and "1" takes row 2, giving 2, 3, 1, 4.
    l->DropAt(l->visualItemRect(l->item(2)).center());
    EXPECT_EQ(f.Actions(), (QStringList{"2", "3", "1", "4"}));
    EXPECT_EQ(l->currentItem()->text(), QStringLiteral("1"));
    // Onto itself: nothing; below the items: to the end.
    l->DropAt(l->visualItemRect(l->item(2)).center());
    EXPECT_EQ(f.Actions(), (QStringList{"2", "3", "1", "4"}));
    l->setCurrentRow(0);
    // Two pixels above the lower edge there is no item as long as the four rows are shorter than
    // the viewport, so the focused "2" goes to the end.
    l->DropAt(QPoint(5, l->viewport()->height() - 2));
    EXPECT_EQ(f.Actions(), (QStringList{"3", "1", "4", "2"}));
    // A drop from another control is refused.
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    // Built by hand outside any drag, the event has no source widget, unlike a drag begun in the
    // list. It is sent to the viewport because that is where an item view receives its drops.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(l->viewport(), &drop);
    EXPECT_EQ(f.Actions(), (QStringList{"3", "1", "4", "2"}));
}

TEST(EventActions, GenerateIsRefusedOnlyAmongSeveralActions)
{
    AnsweredBoxes boxes;
    TEventActionsFrm f;
    f.SetActions({QStringLiteral("generate evening")});
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    // A second form, since the first already carries the Accepted result. Here "generate" stands
    // beside another action, so accept() shows one message and leaves both the dialog and its two
    // actions as they are.
    TEventActionsFrm g;
    g.SetActions({QStringLiteral("/music/a.mp3"), QStringLiteral("generate evening")});
    g.accept();
    EXPECT_NE(g.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("The \"generate\" command is not allowed in a multiple actions event."));
    EXPECT_EQ(g.Actions().size(), 2);
}

TEST(EventActions, DeleteAsksAndRemovesTheSelection)
{
    AnsweredBoxes boxes;
    TEventActionsFrm f;
    f.SetActions({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The boxes answer IDYES at this point, so three remaining items mean that the empty selection
    // stopped the deletion and not a refusal.
    f.DeleteSelected(); // nothing selected
    EXPECT_EQ(f.Actions().size(), 3);
    f.lActions2->item(1)->setSelected(true);
    boxes.Answer = IDNO;
    f.DeleteSelected();
    EXPECT_EQ(f.Actions().size(), 3);
    boxes.Answer = IDYES;
    f.BitBtn9->click();
    EXPECT_EQ(f.Actions(), (QStringList{"a", "c"}));
}

TEST(EventActions, EditUsesTheItemEditorOrTheOneLineEntry)
{
    RegisteredEditors reg;
    TEventActionsFrm f;
    f.SetActions({QStringLiteral("tts=Hi"), QStringLiteral("/music/a.mp3"), QStringLiteral("/x/top.hourmarker")});
    // setSelected leaves the current item alone, so the row to edit has to come from the
    // selection. Each step therefore clears the old selection before selecting the next row.
    f.lActions2->item(0)->setSelected(true);
    f.EditFocused();
    EXPECT_EQ(f.lActions2->item(0)->text(), QStringLiteral("tts:new"));
    f.lActions2->clearSelection();
    f.lActions2->item(1)->setSelected(true);
    // A plain file has no editor of its own and falls back to the one-line query with the caption
    // "Edit", offering the whole text.
    f.EditFocused();
    EXPECT_EQ(f.lActions2->item(1)->text(), QStringLiteral("/notes/changed"));
    EXPECT_TRUE(reg.Calls.last().startsWith(QStringLiteral("input|Edit|/music/a.mp3")));
    f.lActions2->clearSelection();
    f.lActions2->item(2)->setSelected(true);
    // The earlier edits are still in Calls, so the count is remembered and compared to show that
    // the hour marker opens nothing.
    const int calls = int(reg.Calls.size());
    f.EditFocused();
    EXPECT_EQ(reg.Calls.size(), calls);
    EXPECT_EQ(f.lActions2->item(2)->text(), QStringLiteral("/x/top.hourmarker"));
}

TEST(EventActions, CommentIsAddedWithItsEnding)
{
    RegisteredEditors reg;
    TEventActionsFrm f;
    f.AddComment();
    EXPECT_EQ(f.Actions(), (QStringList{"/notes/changed.comment"}));
}

TEST(EventActions, CommandComesWithoutItsEnding)
{
    TEventActionsFrm f;
    auto typeAndPress = [](const QString &AText, bool AOk) {
        // Queued before AddCommand, which does not return until its dialog closes. The text and
        // the flag are captured by value because typeAndPress has returned by the time the timer
        // fires.
        QTimer::singleShot(0, [AText, AOk] {
            auto *d = qobject_cast<TInsCommandFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->ComboBox1->setEditText(AText);
            (AOk ? d->btOK : d->btCancel)->click();
        });
    };
    typeAndPress(QStringLiteral("stop"), true);
    f.AddCommand();
    // The cancelled dialog holds "next", so a list with only "stop" shows that typed text is
    // dropped on Cancel.
    typeAndPress(QStringLiteral("next"), false);
    f.AddCommand();
    EXPECT_EQ(f.Actions(), (QStringList{"stop"}));
}

// ---- start-time dialogs ----------------------------------------------------------------------

TEST(HoursDialog, HourStringsBothWays)
{
    THoursFrm f;
    f.HourBoxes[0]->setChecked(true);
    f.HourBoxes[23]->setChecked(true);
    EXPECT_EQ(f.GetStringFromControls(), QStringLiteral("1") + QString(22, QLatin1Char('0')) + QStringLiteral("1"));
    THoursFrm g;
    // A short string sets only the hours it covers: "0101" ticks hours 1 and 3, and the other
    // twenty boxes stay clear and read back as "0".
    g.SetControlsFromString(QStringLiteral("0101"));
    EXPECT_EQ(g.GetStringFromControls(), QStringLiteral("0101") + QString(20, QLatin1Char('0')));
    // Longer than 24: the rest ignored; a "0" never unticks.
    g.SetControlsFromString(QString(24, QLatin1Char('0')) + QStringLiteral("1111"));
    EXPECT_EQ(g.GetStringFromControls(), QStringLiteral("0101") + QString(20, QLatin1Char('0')));
    // click() acts as a user does and sends the signals for it. From a mixed state it ticks all 24
    // hours, and the second click clears them all.
    g.CheckBox25->click();
    EXPECT_EQ(g.GetStringFromControls(), QString(24, QLatin1Char('1')));
    g.CheckBox25->click();
    EXPECT_EQ(g.GetStringFromControls(), QString(24, QLatin1Char('0')));
}

TEST(HoursDialog, MinutesAreCheckedOnlyForTheHourGrid)
{
    struct Row
    {
        const char *Minutes;
        bool Ok;
    };
    // Blanks around the commas are accepted and each minute must lie in 0 to 59. "5," fails for
    // the empty part after its comma, just as an empty text does.
    const Row rows[] = {{"5, 15 ,35", true}, {"0", true},  {"59", true},  {"60", false},
                        {"-1", false},       {"a", false}, {"", false},   {"5,", false}};
    for (const Row &r : rows) {
        AnsweredBoxes boxes;
        // A fresh dialog per row, because result() keeps the last outcome and would carry an
        // Accepted over to the next row.
        THoursFrm f;
        f.ShowPage(0);
        f.edMinutes->setText(QString::fromLatin1(r.Minutes));
        f.accept();
        EXPECT_EQ(f.result() == QDialog::Accepted, r.Ok) << r.Minutes;
        EXPECT_EQ(boxes.Texts.size(), r.Ok ? 0 : 1) << r.Minutes;
        if (!r.Ok) {
            EXPECT_EQ(boxes.Texts.first(), QStringLiteral("The minutes string is incorrect."));
        }
        // The same text with the custom times page showing: accept() passes without looking at the
        // minutes, and an empty list of times does not stop it either.
        THoursFrm g;
        g.ShowPage(1);
        g.edMinutes->setText(QString::fromLatin1(r.Minutes));
        g.accept();
        EXPECT_EQ(g.result(), QDialog::Accepted) << r.Minutes;
    }
}

TEST(HoursDialog, CustomTimesAreAddedEditedAndCleared)
{
    AnsweredBoxes boxes;
    THoursFrm f;
    f.ShowPage(1);
    QTimer::singleShot(0, [] {
        auto *t = qobject_cast<TTimeFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        t->_time->setTime(QTime(6, 30, 0));
        t->GroupBox1->setChecked(true);
        // Clears only day 0, so Days[0] must come back as '0' while UseDays is on.
        t->cb[0]->setChecked(false);
        t->Button1->click();
    });
    f.btAdd->click();
    ASSERT_EQ(f.FTimeArr.size(), 1);
    // Times are fractions of a day: 06:30 is 6.5 / 24, about 0.2708. The comparison has a
    // tolerance because that fraction is not exact in binary.
    EXPECT_NEAR(f.FTimeArr[0].Time, 6.5 / 24.0, 1e-9);
    EXPECT_TRUE(f.FTimeArr[0].UseDays);
    EXPECT_EQ(f.FTimeArr[0].Days[0], '0');
    EXPECT_EQ(f.lTime->count(), 1);
    EXPECT_TRUE(f.lTime->item(0)->text().contains(QLatin1Char('[')));
    // Cancelled edit: unchanged.
    f.lTime->setCurrentRow(0);
    QTimer::singleShot(0, [] {
        auto *t = qobject_cast<TTimeFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        // The time is changed before Cancel, so an edit that wrote straight into the array would
        // show up as 7 / 24.
        t->_time->setTime(QTime(7, 0, 0));
        t->Button2->click();
    });
    f.btEdit->click();
    EXPECT_NEAR(f.FTimeArr[0].Time, 6.5 / 24.0, 1e-9);
    boxes.Answer = IDNO;
    f.btClear->click();
    EXPECT_EQ(f.FTimeArr.size(), 1);
    boxes.Answer = IDYES;
    f.btClear->click();
    // The array and the visible list are separate, so both are checked: clearing one alone would
    // leave rows without data behind them.
    EXPECT_TRUE(f.FTimeArr.isEmpty());
    EXPECT_EQ(f.lTime->count(), 0);
}

TEST(TimeDialog, ItemInAndOut)
{
    TTimeFrm f;
    TTimeArrayItem it;
    it.Time = 0.75;
    it.UseDays = true;
    // Flag k belongs to box cb[k]; the alternating pattern would show a shifted or reversed
    // mapping.
    it.Days = {'1', '0', '1', '0', '1', '0', '1'};
    f.SetItem(it);
    EXPECT_EQ(f._time->time(), QTime(18, 0));
    EXPECT_TRUE(f.GroupBox1->isChecked());
    EXPECT_TRUE(f.cb[0]->isChecked());
    EXPECT_FALSE(f.cb[1]->isChecked());
    EXPECT_TRUE(f.cb_all->isEnabled());
    f.cb_all->click();
    for (QCheckBox *b : f.cb)
        EXPECT_TRUE(b->isChecked());
    f.GroupBox1->setChecked(false);
    EXPECT_FALSE(f.cb[3]->isEnabled());
    f._time->setTime(QTime(1, 2, 3));
    f.accept();
    // accept() writes the controls into the item: 01:02:03 is 3600 + 120 + 3 = 3723 seconds of the
    // 86400 in a day.
    EXPECT_NEAR(f.Item().Time, (3600 + 120 + 3) / 86400.0, 1e-9);
    EXPECT_FALSE(f.Item().UseDays);
    // The day flags are stored from the boxes even while the days are switched off, so the choice
    // is kept for when they are switched on again.
    EXPECT_EQ(f.Item().Days, AllScheduleDays());

    TTimeArrayItem e;
    QTimer::singleShot(0, [] {
        auto *t = qobject_cast<TTimeFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(t, nullptr);
        t->Button2->click();
    });
    EXPECT_FALSE(EditTimeItem(nullptr, e));
}
