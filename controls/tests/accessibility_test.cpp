// What a screen reader hears from the suite's controls: name, role, value and state as
// Qt's accessibility layer (and so AT-SPI) reports them.
#include "controls/accessibility.h"
#include "controls/suaccessible.h"
#include "controls/suurllabel.h"
#include "controls/subutton.h"
#include "controls/valuebars.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

// Another descendant of the static text: spoken as text.
class TSuOtherText : public TSuStaticText
{
    Q_OBJECT
public:
    using TSuStaticText::TSuStaticText;
};

namespace {

// One row of the table: Make builds the control and the other fields say what its accessible
// interface must answer. The rows are filled by position, so a field inserted before the last one
// would shift the values of the rows that go that far; add new ones at the end with a default.
struct TAccCase
{
    // Goes into the trace of the loop, so a failed check names its row.
    const char *What;
    // The widget it returns must be a child of AForm, which frees it; nothing else in the loop
    // deletes it.
    std::function<QWidget *(QWidget *AForm)> Make;
    QAccessible::Role Role;
    // Compared in every row. An empty string therefore demands a control without a name, it does
    // not skip the check.
    QString Name;
    // "" is empty but not null, so it demands an empty value, while QString() leaves the value out
    // of the check.
    QString Value; // checked only when not null
    // Compared in every row, so the default also proves that a control does not call itself
    // checked.
    bool Checked = false;
    bool Disabled = false;
    bool Focusable = false; // checked only for the static text and dialog buttons
    // Without it Focusable is ignored. A row ending in false, false, true, true reads: not
    // checked, not disabled, focusable, and do check that.
    bool CheckFocusable = false;
};

// The label is a child of the form, so it is still alive when the loop reads the name of the
// control it was associated with.
QLabel *Label(QWidget *AForm, const QString &AText) { return new QLabel(AText, AForm); }

// Building the table creates no widget: each lambda runs only when the loop calls Make with the
// fixture's form.
std::vector<TAccCase> Cases()
{
    return {
        {"edit named by its accessible name",
         [](QWidget *f) {
             // No label is associated here, so the accessible name counts; the text of the edit is
             // its value.
             auto *e = new TSuEdit(f);
             e->setAccessibleName("Gain");
             e->setText("3 dB");
             return e;
         },
         QAccessible::EditableText, "Gain", "3 dB"},
        {"edit named by its label, not its accessible name",
         [](QWidget *f) {
             auto *e = new TSuEdit(f);
             // Both sources of a name are set so that the row shows which one wins: the label's
             // "Volume", not "Gain".
             e->setAccessibleName("Gain");
             e->SetAssociateLabel(Label(f, "Volume"));
             return e;
         },
         QAccessible::EditableText, "Volume", ""},
        {"edit with an empty label is unnamed",
         [](QWidget *f) {
             auto *e = new TSuEdit(f);
             e->setAccessibleName("Gain");
             // An associated label wins even when it has no text. The name must stay empty and not
             // fall back to "Gain".
             e->SetAssociateLabel(Label(f, ""));
             return e;
         },
         QAccessible::EditableText, "", ""},
        {"disabled edit is unavailable",
         [](QWidget *f) {
             auto *e = new TSuEdit(f);
             e->setAccessibleName("Title");
             // In the expected values below, false, true stand for Checked and Disabled.
             e->setEnabled(false);
             return e;
         },
         QAccessible::EditableText, "Title", "", false, true},
        {"combo box speaks its text",
         [](QWidget *f) {
             auto *c = new TSuComboBox(f);
             c->addItems({"MP3", "Ogg"});
             // The second entry is chosen, so a value taken from the first entry ("MP3") would
             // fail.
             c->setCurrentIndex(1);
             c->SetAssociateLabel(Label(f, "Format"));
             return c;
         },
         QAccessible::ComboBox, "Format", "Ogg"},
        {"number box",
         [](QWidget *f) {
             auto *n = new TSuNumberBox(f);
             n->setAccessibleName("Seconds");
             // The maximum comes before the value, so that 42 already lies within the range when
             // it is set.
             n->SetMaxValue(60);
             n->SetValue(42);
             return n;
         },
         QAccessible::EditableText, "Seconds", "42"},
        {"memo",
         [](QWidget *f) {
             auto *m = new TSuMemo(f);
             // The line break must arrive in the value as it is, neither dropped nor turned into a
             // space.
             m->setPlainText("line 1\nline 2");
             m->SetAssociateLabel(Label(f, "Notes"));
             return m;
         },
         QAccessible::EditableText, "Notes", "line 1\nline 2"},
        {"track bar speaks its position",
         [](QWidget *f) {
             auto *t = new TSuTrackBar(f);
             // The range spans zero and is set before the position, so -12 is valid when it is set
             // and its sign must be spoken.
             t->setRange(-20, 20);
             t->SetPosition(-12);
             t->setAccessibleName("Band 1");
             return t;
         },
         QAccessible::Slider, "Band 1", "-12"},
        {"track bar speaks what its handler makes of the position",
         [](QWidget *f) {
             auto *t = new TSuTrackBar(f);
             t->setRange(-20, 20);
             t->SetPosition(-12);
             // The handler may also empty the text. The expected value is "" and not QString(), so
             // the row fails if the position -12 is spoken after all. The name is empty because
             // none is set.
             t->OnGetAccessibleValue = [](QObject *, QString &v) { v.clear(); };
             return t;
         },
         QAccessible::Slider, "", ""},
        {"value bar is named by its caption",
         [](QWidget *f) {
             auto *b = new TLBar(f);
             b->SetCaption("Threshold");
             // The handler receives the text the bar has made and may wrap it: the value 6 without
             // decimals comes in as "6" and leaves as "-6 dB". The "-" exists only in the spoken
             // text, the bar's value stays 6.
             b->OnGetAccessibleValue = [](QObject *, QString &v) { v = "-" + v + " dB"; };
             b->SetPrec(0);
             b->SetMaxValue(10);
             b->SetValue(6);
             return b;
         },
         QAccessible::Slider, "Threshold", "-6 dB"},
        {"hot-key field",
         [](QWidget *f) {
             auto *h = new TSuStdHotKey(f);
             // The expected value below is made with the same key and NativeText, so the row holds
             // on platforms that spell Ctrl+F5 differently.
             h->SetHotKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F5));
             h->setAccessibleName("Start");
             return h;
         },
         QAccessible::HotkeyField, "Start", QKeySequence(Qt::CTRL | Qt::Key_F5).toString(QKeySequence::NativeText)},
        {"check button down is checked",
         [](QWidget *f) {
             auto *b = new TSuButton(f);
             // It is this switch that makes the down state count as checked; the next row presses
             // a button down without it. There is no caption, so the hint gives the name.
             b->SetCheckButton(true);
             b->SetDown(true);
             b->setToolTip("Loop");
             return b;
         },
         QAccessible::CheckBox, "Loop", QString(), true},
        {"push button down is not checked",
         [](QWidget *f) {
             auto *b = new TSuButton(f);
             // Down without being a check button: the role stays PushButton and Checked stays
             // false. With both a caption and a hint set, the caption gives the name.
             b->SetDown(true);
             b->SetCaption("Stop");
             b->setToolTip("Stop playback");
             return b;
         },
         QAccessible::PushButton, "Stop", QString(), false},
        {"transport button is named by its hint",
         [](QWidget *f) {
             auto *b = new TSuButton(f);
             b->setToolTip("Play");
             return b;
         },
         QAccessible::PushButton, "Play", QString()},
        {"colour button is a check button",
         [](QWidget *f) {
             auto *b = new TSuButton2(f);
             b->SetCaption("Mic");
             // No SetCheckButton here: this class must report itself as a check box without it,
             // and down as checked.
             b->SetDown(true);
             return b;
         },
         QAccessible::CheckBox, "Mic", QString(), true},
        {"static text with description",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             t->SetCaption("1.2");
             // The description is spoken before the caption with one space between them: "Version"
             // and "1.2" give "Version 1.2".
             t->SetAccessibleDescription("Version");
             return t;
         },
         QAccessible::StaticText, "Version 1.2", QString()},
        {"static text without description",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             t->SetCaption("1.2");
             return t;
         },
         QAccessible::StaticText, "1.2", QString()},
        {"empty static text takes its object name",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             // With neither caption nor description the object name is the last resort, so the
             // text is not left nameless.
             t->setObjectName("lbVersion");
             return t;
         },
         QAccessible::StaticText, "lbVersion", QString()},
        {"static text keeps its ampersand",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             // The ampersand is plain text here and no mnemonic mark, so the name must keep it.
             t->SetCaption("Rock & Roll");
             return t;
         },
         QAccessible::StaticText, "Rock & Roll", QString()},
        {"static text that is no tab stop is not focusable",
         [](QWidget *f) {
             // The last two expected values are Focusable = false and CheckFocusable = true;
             // without the final true the state would not be looked at.
             auto *t = new TSuStaticText(f);
             t->SetCaption("x");
             return t;
         },
         QAccessible::StaticText, "x", QString(), false, false, false, true},
        {"static text that is a tab stop is focusable",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             t->SetCaption("x");
             t->SetTabStop(true);
             return t;
         },
         QAccessible::StaticText, "x", QString(), false, false, true, true},
        {"disabled tab stop is not focusable",
         [](QWidget *f) {
             auto *t = new TSuStaticText(f);
             t->SetCaption("x");
             t->SetTabStop(true);
             // Being disabled outweighs the tab stop: the row expects disabled = true and
             // focusable = false although SetTabStop(true) came first.
             t->setEnabled(false);
             return t;
         },
         QAccessible::StaticText, "x", QString(), false, true, false, true},
        {"link label is a link",
         [](QWidget *f) {
             // Named by its caption like a static text, but the role must be Link so that a reader
             // announces it as one.
             auto *t = new TSuURLLabel(f);
             t->SetCaption("example.org");
             return t;
         },
         QAccessible::Link, "example.org", QString()},
        {"other descendant is text",
         [](QWidget *f) {
             // Q_OBJECT gives this subclass a class name of its own. Qt looks for an interface
             // along the chain of base classes, and the one found must still answer as static
             // text.
             auto *t = new TSuOtherText(f);
             t->SetCaption("plain");
             return t;
         },
         QAccessible::StaticText, "plain", QString()},
        {"browse button is Select", [](QWidget *f) { return new TSuButtonAcc("...", f); }, QAccessible::PushButton,
         "Select", QString(), false, false, true, true},
        {"Change... keeps its caption", [](QWidget *f) { return new TSuButtonAcc("Change...", f); },
         QAccessible::PushButton, "Change...", QString()},
        {"image button is named by its hint",
         [](QWidget *f) {
             auto *b = new TSuButtonAcc(f);
             b->setToolTip("Delete");
             return b;
         },
         QAccessible::PushButton, "Delete", QString()},
        {"button without caption or hint takes its object name",
         [](QWidget *f) {
             // Neither caption nor hint is set, so the object name is all that is left to name the
             // button.
             auto *b = new TSuButtonAcc(f);
             b->setObjectName("BitBtn6");
             return b;
         },
         QAccessible::PushButton, "BitBtn6", QString()},
    };
}

// Each test gets a fresh form. Controls made as its children need no delete; they go with the form
// after the test body has ended.
class AccessibleControls : public ::testing::Test
{
protected:
    QWidget Form;
};

// Runs the whole table on one form. The controls of earlier rows stay on it, so a row must not
// depend on being alone there.
TEST_F(AccessibleControls, NameRoleValueAndStateOfEachControl)
{
    // The temporary vector lives until the loop ends, which keeps the reference c valid.
    for (const TAccCase &c : Cases()) {
        SCOPED_TRACE(c.What);
        QWidget *w = c.Make(&Form);
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w);
        // Everything below dereferences acc, so a missing interface ends the test here and the
        // remaining rows do not run.
        ASSERT_NE(acc, nullptr);
        EXPECT_EQ(acc->role(), c.Role);
        EXPECT_EQ(acc->text(QAccessible::Name), c.Name);
        if (!c.Value.isNull()) {
            EXPECT_EQ(acc->text(QAccessible::Value), c.Value);
        }
        const QAccessible::State s = acc->state();
        // The state flags are one-bit fields; the cast makes both sides of the comparison a bool.
        EXPECT_EQ(bool(s.checked), c.Checked);
        EXPECT_EQ(bool(s.disabled), c.Disabled);
        EXPECT_FALSE(s.focused); // nothing has the focus here
        if (c.CheckFocusable) {
            EXPECT_EQ(bool(s.focusable), c.Focusable);
        }
        // Each control must appear as a single object. That includes the combo box, whose plain Qt
        // counterpart offers its list as a child.
        EXPECT_EQ(acc->childCount(), 0);
    }
}

// Two edits, so that the focus can move: the flag must appear on the one that gets it and vanish
// from the one that loses it.
TEST_F(AccessibleControls, FocusedOnlyWhileFocused)
{
    auto *layout = new QVBoxLayout(&Form);
    auto *a = new TSuEdit(&Form);
    auto *b = new TSuEdit(&Form);
    layout->addWidget(a);
    layout->addWidget(b);
    Form.show();
    // Qt gives a widget the focus only in an active window, and activation arrives through the
    // event loop, hence the wait that follows. Without it hasFocus() could stay false.
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    a->setFocus();
    // The state is read only once the focus has really arrived; if it never does, the test stops
    // here and does not blame the interface.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->hasFocus(); }));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(a)->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(b)->state().focused);
    b->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->hasFocus(); }));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(a)->state().focused);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(b)->state().focused);
}

TEST_F(AccessibleControls, NameFollowsTheLabelAndCannotBeSetFromOutside)
{
    auto *label = new QLabel("Volume", &Form);
    auto *e = new TSuEdit(&Form);
    e->SetAssociateLabel(label);
    // Fetched once and used to the end, so every later read shows whether the name is worked out
    // anew or was remembered.
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(e);
    label->setText("Lautstärke");
    EXPECT_EQ(acc->text(QAccessible::Name), "Lautstärke");
    // Writing the name through the interface must have no effect: the label's text is still the
    // name afterwards.
    acc->setText(QAccessible::Name, "Other");
    EXPECT_EQ(acc->text(QAccessible::Name), "Lautstärke");
    delete label; // a freed label stops naming the control
    // While the label lived, this name would have lost to it. That it is heard now shows that the
    // edit no longer refers to the deleted label.
    e->setAccessibleName("Gain");
    EXPECT_EQ(acc->text(QAccessible::Name), "Gain");
}

// The description is separate from the name, and the text interface must give the content, its
// length and the selection in character offsets.
TEST_F(AccessibleControls, DescriptionAndTextOfAnEdit)
{
    auto *e = new TSuEdit(&Form);
    e->setAccessibleDescription("Gain in decibels");
    e->setText("Hello world");
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(e);
    EXPECT_EQ(acc->text(QAccessible::Description), "Gain in decibels");
    QAccessibleTextInterface *text = acc->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 11);
    // The end offset is exclusive: "world" takes the characters 6 to 10 of the 11.
    EXPECT_EQ(text->text(6, 11), "world");
    // setSelection takes a start and a length, while the interface answers with a start and an
    // end. From 0 with length 5 that is 0 and 5.
    e->setSelection(0, 5);
    // Starting at -1 makes the checks fail if selection() leaves the variables untouched.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
}

// No handler is set here, so the numbers are the bar's own position and range.
TEST_F(AccessibleControls, TrackBarOffersItsNumbers)
{
    auto *t = new TSuTrackBar(&Form);
    t->setRange(0, 200);
    t->SetPosition(100);
    QAccessibleValueInterface *v = QAccessible::queryAccessibleInterface(t)->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentValue().toInt(), 100);
    EXPECT_EQ(v->maximumValue().toInt(), 200);
    // 5 lies within 0..200, so a position that stays at 100 shows that the write was refused and
    // not merely clamped.
    v->setCurrentValue(5); // the value is not set from outside
    EXPECT_EQ(t->Position(), 100);
}

// An upside-down equaliser band: the window shows +3 at position -3, and so does the reader,
// as text and as number (a reader that reads the number heard -3).
TEST_F(AccessibleControls, TrackBarNumbersAreTheSpokenOnes)
{
    auto *t = new TSuTrackBar(&Form);
    t->setRange(-15, 15);
    t->SetPosition(-3);
    // Reads the position at the time of the call, so one handler serves any position: at -3 the
    // gain is 3 and the text "+3". Zero and negative gains get no plus sign.
    t->OnGetAccessibleValue = [t](QObject *, QString &AValue) {
        const int gain = -t->Position();
        AValue = gain > 0 ? QStringLiteral("+%1").arg(gain) : QString::number(gain);
    };
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(t);
    QAccessibleValueInterface *v = acc->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(acc->text(QAccessible::Value), "+3");
    // The number comes from the spoken text: "+3" reads as 3, where the bare position would give
    // -3.
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 3);
    // Mirroring -15..15 gives the same two ends, and the lower one must still be reported as the
    // minimum.
    EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), -15);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 15);
    EXPECT_DOUBLE_EQ(v->minimumStepSize().toDouble(), 1);
    // A ratio with one decimal; a text that is no number leaves the position.
    t->setRange(10, 200);
    // Set after the range, as 25 must lie within 10..200. The interface v from above is kept and
    // must follow the new range and handler.
    t->SetPosition(25);
    // 25 / 10.0 is spoken as "2.5". The maximum has to be on the same scale, so 200 is expected as
    // 20 although the handler only ever formats the current position.
    t->OnGetAccessibleValue = [t](QObject *, QString &AValue) { AValue = QString::asprintf("%.1f", t->Position() / 10.0); };
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 20);
    // "off" cannot be read as a number, so the plain position 25 is reported, not 0 and not the
    // earlier 2.5.
    t->OnGetAccessibleValue = [](QObject *, QString &AValue) { AValue = "off"; };
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 25);
}

// "OK", "Cancel" and "..." are pressed through the reader as with the keyboard.
TEST_F(AccessibleControls, DialogButtonsArePressedThroughTheirAction)
{
    auto *b = new TSuButtonAcc("...", &Form);
    int clicks = 0;
    // The counter is captured by reference while the button lives on in the form, so no click may
    // be raised after the test body has ended.
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(b);
    QAccessibleActionInterface *a = acc->actionInterface();
    ASSERT_NE(a, nullptr);
    // Compares the whole list: press must be the only action offered, not just one among others.
    EXPECT_EQ(a->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    a->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    b->setEnabled(false);
    // A disabled button must ignore the action as it ignores the keyboard, so the count stays at
    // 1.
    a->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    // A static text is read, not pressed.
    auto *st = new TSuStaticText(&Form);
    st->SetCaption("1.2");
    QAccessibleInterface *sacc = QAccessible::queryAccessibleInterface(st);
    // No action interface at all, so a reader does not offer to press the text; its content is
    // reached through the text interface instead.
    EXPECT_EQ(sacc->actionInterface(), nullptr);
    ASSERT_NE(sacc->textInterface(), nullptr);
    EXPECT_EQ(sacc->textInterface()->text(0, 3), "1.2");
}

// Toggling and pressing must both end in OnClick, since that is where a window connects its work.
TEST_F(AccessibleControls, PictureButtonsArePressedAndToggledThroughTheirActions)
{
    auto *b = new TSuButton(&Form);
    b->SetCheckButton(true);
    int clicks = 0;
    b->OnClick.connect([&](QObject *) { ++clicks; });
    QAccessibleActionInterface *a = QAccessible::queryAccessibleInterface(b)->actionInterface();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    a->doAction(QAccessibleActionInterface::toggleAction());
    a->doAction(QAccessibleActionInterface::pressAction());
    // One click from the toggle and one from the press; an action that only changed the state
    // would leave the count short.
    EXPECT_EQ(clicks, 2);
}

// Role and name are read through an interface fetched before the changes, so neither may be fixed
// when it is created.
TEST_F(AccessibleControls, CaptionChangesAreReportedAtOnce)
{
    auto *b = new TSuButton(&Form);
    b->SetCheckButton(true);
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(b);
    EXPECT_EQ(acc->role(), QAccessible::CheckBox);
    b->SetCheckButton(false);
    EXPECT_EQ(acc->role(), QAccessible::PushButton);
    b->SetCaption("Next");
    EXPECT_EQ(acc->text(QAccessible::Name), "Next");
}

// ---- the accessibility helpers ----------------------------------------------------------------

// A frame: a widget of the program's own class holding its own controls.
class TFrameLike : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The search goes down through a plain QWidget (box) but stops at a widget of the program's own
// class (frame), whose texts are left alone. The link label counts as a static text here.
TEST(AccessibilityHelpers, EnableMakesTheWindowsStaticTextsTabStops)
{
    QWidget form;
    auto *a = new TSuStaticText(&form);
    auto *box = new QWidget(&form);
    auto *b = new TSuStaticText(box);
    auto *c = new TSuURLLabel(&form);
    auto *frame = new TFrameLike(&form);
    auto *inFrame = new TSuStaticText(frame);
    TAcc::Enable(&form);
    EXPECT_TRUE(a->TabStop());
    EXPECT_TRUE(b->TabStop());
    EXPECT_TRUE(c->TabStop());
    EXPECT_FALSE(inFrame->TabStop());
}

// Uses five columns with one hidden in the middle, so that an entry's place in the menu and its
// column number differ from the gap onwards.
TEST(AccessibilityHelpers, SortMenuHasOneEntryPerVisibleColumn)
{
    QStandardItemModel model(0, 5);
    model.setHorizontalHeaderLabels({"Title", "Artist", "Hidden", "Album", "Year"});
    QTreeView tree;
    tree.setModel(&model);
    tree.header()->setSectionHidden(2, true);
    QMenu menu("Sort");
    // Hidden at first, so that the later isVisible() check proves that filling the menu shows it.
    menu.menuAction()->setVisible(false);
    // Parent of the entries. It is declared after the menu and so destroyed first, and an action
    // that is destroyed leaves the menus it was in.
    QObject owner;
    QList<int> clicked;
    // An entry carries its column number as data; the handler relies on that and not on the
    // entry's position.
    auto handler = [&](QAction *a) { clicked << a->data().toInt(); };
    FillSortMenu(&tree, &menu, handler, &owner);
    FillSortMenu(&tree, &menu, handler, &owner); // twice: still one set
    EXPECT_TRUE(menu.menuAction()->isVisible());
    const QList<QAction *> entries = menu.actions();
    // Stops the test when the count is wrong, because the loop below indexes entries 0 to 3.
    ASSERT_EQ(entries.size(), 4);
    // The numbers are those of the model's columns: with column 2 hidden, "Album" is the third
    // entry but keeps 3.
    const QList<int> tags = {0, 1, 3, 4};
    const QStringList texts = {"Title", "Artist", "Album", "Year"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i]->data().toInt(), tags[i]);
        EXPECT_EQ(entries[i]->text(), texts[i]);
        EXPECT_EQ(entries[i]->parent(), &owner);
    }
    // The third entry is "Album", so the handler must receive 3; its index in the menu would be 2.
    entries[2]->trigger();
    EXPECT_EQ(clicked, QList<int>{3});

    // With no visible column the old entries must go and none come in, yet the menu itself stays
    // visible.
    for (int i = 0; i < 5; ++i)
        tree.header()->setSectionHidden(i, true);
    FillSortMenu(&tree, &menu, handler, &owner);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(menu.menuAction()->isVisible());
}

} // namespace

#include "accessibility_test.moc"
