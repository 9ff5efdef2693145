// Names, roles, texts, values and actions of the controls a window places that are not the
// suite's accessible controls: painted controls, plain drop-downs, picture-only buttons and
// the toggles whose accessible toggle must act as a click; and the window check itself.
#include "controls/suaccessible.h"
#include "testsupport/accessibilitycheck.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A painted control that shows a text.
class TShownText : public QWidget, public vc::IAccessibleReadable
{
public:
    // The class has no Q_OBJECT, so its class name is that of QWidget and Qt cannot tell it apart
    // by name. It therefore has to be adopted explicitly, object by object.
    explicit TShownText(QWidget *AParent) : QWidget(AParent)
    {
        setFocusPolicy(Qt::StrongFocus);
        vc::AdoptAccessibleInterface(this);
    }
    QAccessible::Role AccessibleRole() const override { return QAccessible::StaticText; }
    QString AccessibleText() const override { return Text; }
    // The old text is kept before it is overwritten because the notice needs both. The notice goes
    // out last, so that a listener that reads the control back finds the new text.
    void SetText(const QString &AText)
    {
        const QString old = Text;
        Text = AText;
        vc::NotifyAccessibleTextChanged(this, old, Text);
    }
    // Written directly it changes what is read but announces nothing; SetText does both.
    QString Text;
};

// A painted slider of 0..999.
class TPaintedSlider : public QWidget, public vc::IAccessibleReadable
{
public:
    explicit TPaintedSlider(QWidget *AParent) : QWidget(AParent)
    {
        setFocusPolicy(Qt::StrongFocus);
        vc::AdoptAccessibleInterface(this);
    }
    QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }
    // A slider shows no text. Its spoken value, such as "640", comes from AccessibleRange instead.
    QString AccessibleText() const override { return {}; }
    // Returning true says that the three numbers are filled in. TShownText does not override this,
    // and its test expects no value interface.
    bool AccessibleRange(int &AMin, int &AMax, int &AValue) const override
    {
        AMin = 0;
        AMax = 999;
        AValue = Pos;
        return true;
    }
    // Clamps what comes from outside, so that Pos stays within the range AccessibleRange reports:
    // 2000 becomes 999 and -5 becomes 0.
    void SetAccessiblePosition(int AValue) override { Pos = std::clamp(AValue, 0, 999); }
    int Pos = 0;
};

class AccessibleNames : public ::testing::Test
{
protected:
    // Has to run before a test first asks for an interface, because Qt keeps the one it has made
    // for an object. It runs again for every test, so it is called repeatedly in one process.
    void SetUp() override { vc::InstallAccessibleControls(); }
    QWidget Form;
};

// The name says what the control is and the value what it shows; the text interface gives the same
// text as the value.
TEST_F(AccessibleNames, APaintedTextIsReadAndItsChangesAnnounced)
{
    auto *t = new TShownText(&Form);
    t->setAccessibleName("Now playing Artist - Title. ");
    t->Text = "Artist - Title";
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(t);
    EXPECT_EQ(acc->role(), QAccessible::StaticText);
    EXPECT_EQ(acc->text(QAccessible::Name), "Now playing Artist - Title. ");
    EXPECT_EQ(acc->text(QAccessible::Value), "Artist - Title");
    ASSERT_NE(acc->textInterface(), nullptr);
    // "Artist - Title" has 6 + 3 + 5 = 14 characters.
    EXPECT_EQ(acc->textInterface()->characterCount(), 14);
    EXPECT_EQ(acc->textInterface()->text(0, 6), "Artist");
    EXPECT_EQ(acc->valueInterface(), nullptr);
    t->SetText("Other");
    EXPECT_EQ(acc->textInterface()->text(0, 5), "Other");
    // No name of its own: its hint names it.
    auto *h = new TShownText(&Form);
    h->setToolTip("Last track");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h)->text(QAccessible::Name), "Last track");
}

// Unlike the suite's track bar, this slider accepts a position from the reader, limited to its own
// range.
TEST_F(AccessibleNames, APaintedSliderHasItsRangeAndPosition)
{
    auto *s = new TPaintedSlider(&Form);
    s->setAccessibleName("Volume");
    s->Pos = 640;
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(s);
    EXPECT_EQ(acc->role(), QAccessible::Slider);
    QAccessibleValueInterface *v = acc->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->minimumValue().toInt(), 0);
    EXPECT_EQ(v->maximumValue().toInt(), 999);
    EXPECT_EQ(v->currentValue().toInt(), 640);
    EXPECT_EQ(acc->text(QAccessible::Value), "640");
    // Far above the maximum, so the position must end at 999 and not at 2000.
    v->setCurrentValue(2000);
    EXPECT_EQ(s->Pos, 999);
}

// Qt's own toggle only flips the check: the handlers connected to the click never ran
// (Pause was ticked and the track played on).
TEST_F(AccessibleNames, AMarkedToggleActsOnItsToggleAsOnAClick)
{
    // Each pass makes its own button, as the one before it is left checked and disabled.
    for (const QString &action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        auto *b = new QToolButton(&Form);
        b->setCheckable(true);
        b->setToolTip("Pause");
        // Marks the button so that its accessible toggle runs the handlers of clicked as well; has
        // to come before the interface is used.
        vc::ClickOnAccessibleToggle(b);
        int clicks = 0;
        QObject::connect(b, &QToolButton::clicked, [&] { ++clicks; });
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(b);
        EXPECT_EQ(acc->text(QAccessible::Name), "Pause");
        EXPECT_TRUE(acc->state().checkable);
        acc->actionInterface()->doAction(action);
        // Exactly one click, and the checks below show that the state flipped once. A toggle
        // followed by a separate click would flip it back.
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(b->isChecked());
        EXPECT_TRUE(acc->state().checked);
        b->setEnabled(false);
        acc->actionInterface()->doAction(action);
        EXPECT_EQ(clicks, 1);
    }
}

// An ordinary button that cannot be checked needs no marking: its hint names it and its press
// action clicks it.
TEST_F(AccessibleNames, PictureOnlyButtonsAreNamedAfterTheirHint)
{
    auto *b = new QToolButton(&Form);
    b->setToolTip("Add file");
    int clicks = 0;
    QObject::connect(b, &QToolButton::clicked, [&] { ++clicks; });
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(b);
    EXPECT_EQ(acc->text(QAccessible::Name), "Add file");
    EXPECT_EQ(acc->role(), QAccessible::Button);
    acc->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

// The platform's own drop-down was named after its entry ("UTF8 BOM" for "Encoding").
TEST_F(AccessibleNames, DropDownsAreNamedAfterTheirLabelOrAccessibleName)
{
    auto *form = new QFormLayout(&Form);
    auto *labelled = new QComboBox(&Form);
    labelled->addItems({"UTF8 BOM", "UTF8", "ANSI"});
    auto *label = new QLabel("&Encoding", &Form);
    // The buddy link ties the label to the drop-down. The name is expected as "Encoding", without
    // the mnemonic mark of "&Encoding".
    label->setBuddy(labelled);
    form->addRow(label, labelled);
    auto *named = new QComboBox(&Form);
    named->addItem("Monitor 1 (1920x1080)");
    named->setAccessibleName("Monitor");
    // A row without a label, so the accessible name has to serve; the entry's text must appear
    // only as the value.
    form->addRow(named);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(labelled);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Encoding");
    EXPECT_EQ(a->text(QAccessible::Value), "UTF8 BOM");
    labelled->setCurrentIndex(2);
    EXPECT_EQ(a->text(QAccessible::Value), "ANSI");
    EXPECT_EQ(a->childCount(), 1); // the entries' list
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), "Monitor");
    // Making the box editable adds its edit field as a second child. It comes after the list, at
    // index 1, and the interface fetched earlier must show it.
    labelled->setEditable(true);
    EXPECT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->indexOfChild(QAccessible::queryAccessibleInterface(labelled->lineEdit())), 1);
}

// The window check finds what a reader would stumble on, and only that.
TEST_F(AccessibleNames, TheWindowCheckFindsUnnamedAndUnreadableControls)
{
    auto *layout = new QVBoxLayout(&Form);
    auto *unnamed = new QSlider(&Form);
    unnamed->setObjectName("unnamed");
    auto *named = new QSlider(&Form);
    named->setAccessibleName("Gain");
    auto *filler = new QWidget(&Form);
    filler->setObjectName("filler");
    // Focusable and named, but a bare QWidget: only its generic role is left to report.
    filler->setFocusPolicy(Qt::StrongFocus);
    filler->setAccessibleName("Bar");
    auto *text = new TShownText(&Form);
    text->setAccessibleName("Coming up next");
    auto *combo = new QComboBox(&Form); // its own edit field is no control of its own
    combo->setEditable(true);
    combo->setAccessibleName("Source");
    for (QWidget *w : std::initializer_list<QWidget *>{unnamed, named, filler, text, combo})
        layout->addWidget(w);
    const QStringList lines = vctest::FindingLines(vctest::AccessibilityFindings(&Form));
    // Compares the complete list in order, so one extra line, for the named slider, the painted
    // text or the drop-down's edit field, fails as surely as a missing one.
    EXPECT_EQ(lines, QStringList({"unnamed (QSlider): no name", "filler (QWidget): generic role 10"})) << lines.join('\n').toStdString();
}

} // namespace
