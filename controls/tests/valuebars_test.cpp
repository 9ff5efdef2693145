// The labelled value bar: value mapping, texts, limits, change events and label layout;
// the track bar's mouse events.
#include "controls/valuebars.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class ValueBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The form owns the bar and deletes it, unless a test deletes the bar first.
        Bar = new TLBar(&Form);
        Bar->SetMinValue(-12);
        Bar->SetMaxValue(12);
        Bar->SetPrec(1);
        Bar->Set_unit("dB");
        Bar->SetShowSign(true);
        // Connected last, so that the changes made by the setup above are not counted.
        Bar->OnValueChange.connect([this](QObject *) { ++Changes; });
    }
    QWidget Form;
    TLBar *Bar = nullptr;
    int Changes = 0;
};

struct TValueCase
{
    float Set;
    const char *Text;
    float Value;
};

TEST_F(ValueBar, TextsAndStoredValues)
{
    // Values are held to -12 .. 12 and rounded to one decimal, and Value() returns the rounded
    // number, not the one set. -0.04 must read "+0.0", never "-0.0", and the exact tie -1.25 goes
    // to -1.2.
    const TValueCase cases[] = {
        {3.14f, "+3.1 dB", 3.1f},   {-20.f, "-12.0 dB", -12.f}, {20.f, "+12.0 dB", 12.f},
        {0.f, "+0.0 dB", 0.f},      {-0.04f, "+0.0 dB", 0.f},  {-3.05f, "-3.0 dB", -3.f},
        {12.f, "+12.0 dB", 12.f},   {-1.25f, "-1.2 dB", -1.2f},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(c.Set);
        Bar->SetValue(c.Set);
        EXPECT_EQ(Bar->ValueText(), QString::fromUtf8(c.Text));
        EXPECT_FLOAT_EQ(Bar->Value(), c.Value);
    }
}

TEST_F(ValueBar, OneChangeEventPerChange)
{
    Bar->SetValue(3.0f);
    EXPECT_EQ(Changes, 1);
    Bar->SetValue(3.0f); // the same position: still reported once
    EXPECT_EQ(Changes, 2);
    // Cut to the maximum of 12 and still only one event. With one decimal a position is a tenth,
    // so 12.0 is position 120.
    Bar->SetValue(50.f);
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Bar->Position(), 120);
    // One step is one position: 120 becomes 119, which reads 11.9.
    Bar->triggerAction(QAbstractSlider::SliderSingleStepSub); // the user moves it
    EXPECT_EQ(Changes, 4);
    EXPECT_EQ(Bar->ValueText(), "+11.9 dB");
}

TEST_F(ValueBar, WithoutPrecisionTheValueIsTheMaximumPosition)
{
    TLBar bar;
    // The blank before the unit stays even when there is no unit.
    EXPECT_EQ(bar.ValueText(), "10 ");
    EXPECT_FLOAT_EQ(bar.Value(), 10.f);
}

TEST_F(ValueBar, CaptionNamesTheBarAndLabelsSitBesideIt)
{
    Bar->SetCaption("Gain");
    EXPECT_EQ(Bar->accessibleName(), "Gain");
    Form.resize(600, 200);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // The bar covers x from 100 to 299. With a spacing of 6 the left label ends before 94 and the
    // right one starts at 306.
    Bar->setGeometry(100, 50, 200, 30);
    Bar->SetLabelSpacing(6);
    EXPECT_EQ(Bar->Label1->parentWidget(), &Form);
    EXPECT_EQ(Bar->Label1->geometry().right() + 1, 100 - 6);
    EXPECT_EQ(Bar->Label2->x(), 300 + 6);
    EXPECT_EQ(Bar->Label1->y(), 50 + (15 - Bar->Label1->height() / 2 - 2));
    // Moving the bar alone has to take the labels along, since they are children of the form and
    // not of the bar.
    Bar->move(120, 50);
    EXPECT_EQ(Bar->Label2->x(), 320 + 6);
}

TEST_F(ValueBar, LabelsGoWithTheBar)
{
    // A QPointer turns null when its object is deleted. The form outlives the bar here, so the
    // label can only have gone with the bar.
    QPointer<QLabel> caption = Bar->Label1.data();
    delete Bar;
    EXPECT_TRUE(caption.isNull());
}

TEST(TrackBar, MouseEvents)
{
    TTBar bar;
    bar.resize(200, 24);
    QStringList events;
    bar.OnMouseDown.connect([&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers s, int x, int y) {
        events << QStringLiteral("down %1,%2 %3").arg(x).arg(y).arg(int(s));
    });
    bar.OnMouseUp.connect([&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        events << QStringLiteral("up %1,%2").arg(x).arg(y);
    });
    bar.OnMouseRight.connect([&](QObject *) { events << "right"; });
    QTest::mousePress(&bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 5));
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(40, 6));
    QTest::mousePress(&bar, Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    // The press is made with Shift held, yet the state reported is 0. The right button gives only
    // its own event, without a "down" before it.
    EXPECT_EQ(events, QStringList({"down 30,5 0", "up 40,6", "right"}));
}

} // namespace
