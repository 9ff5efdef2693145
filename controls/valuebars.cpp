/*
 * Turns slider input into signals and, for the labelled bar, converts between a real value and the
 * slider's integer position. Every position change passes through valueChanged to the virtual
 * PositionChanged and then to OnChange; the labelled bar uses that hook to recompute its value and
 * text. The scale factor _mult links both sides and is 0 until SetPrec runs, so precision has to
 * be set before values mean anything. The two labels are siblings of the bar, not children, and
 * therefore have to be reparented, placed and deleted by hand.
 */
#include "controls/valuebars.h"

#include "core/formatting.h"

#include <QEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

// ---- TTBar -------------------------------------------------------------------------------------

TTBar::TTBar(QWidget *AParent) : TSuTrackBar(AParent)
{
    // The virtual call is resolved when the signal fires, so a subclass has its state up to date
    // before OnChange listeners read it.
    connect(this, &QSlider::valueChanged, this, [this] {
        PositionChanged();
        OnChange(this);
    });
}

// The slider handles the press first, so listeners run after its own reaction. They get NoModifier
// whatever keys are held.
void TTBar::mousePressEvent(QMouseEvent *AEvent)
{
    TSuTrackBar::mousePressEvent(AEvent);
    const QPoint p = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton)
        OnMouseDown(this, Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
    else if (AEvent->button() == Qt::RightButton)
        OnMouseRight(this);
}

void TTBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    TSuTrackBar::mouseReleaseEvent(AEvent);
    const QPoint p = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton)
        OnMouseUp(this, Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
}

void TTBar::mouseMoveEvent(QMouseEvent *AEvent)
{
    TSuTrackBar::mouseMoveEvent(AEvent);
    const QPoint p = AEvent->position().toPoint();
    OnMouseMove(this, Qt::NoModifier, p.x(), p.y());
}

void TTBar::wheelEvent(QWheelEvent *AEvent)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, AEvent->angleDelta().y(), handled);
    // An accepted event stops here; otherwise the slider scrolls as usual, also when no handler is
    // set.
    if (handled)
        AEvent->accept();
    else
        TSuTrackBar::wheelEvent(AEvent);
}

// ---- TLBar -------------------------------------------------------------------------------------

TLBar::TLBar(QWidget *AParent) : TTBar(AParent)
{
    Label1 = new QLabel(QStringLiteral("Caption"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = new QLabel;
    setTickPosition(QSlider::NoTicks);
    AdoptLabels();
    // _mult is still 0 here, so the text shows the slider's maximum until SetPrec is called.
    UpdateFromPosition();
}

// The parent may have deleted the labels already; the QPointers are then null and the deletes do
// nothing.
TLBar::~TLBar()
{
    delete Label1.data();
    delete Label2.data();
}

QString TLBar::Caption() const { return Label1 ? Label1->text() : QString(); }

void TLBar::SetCaption(const QString &AValue)
{
    if (Label1)
        Label1->setText(AValue);
    setAccessibleName(AValue);
    LayoutLabels();
}

void TLBar::SetLabelSpacing(int AValue)
{
    FLabelSpacing = AValue;
    LayoutLabels();
}

// With Prec 1 the factor is 10, and a MaxValue of 12.5 becomes position 125. The current position
// is not rescaled: 31 reads as 3.1 at Prec 1 but as 0.31 at Prec 2, so set the precision before
// the value.
void TLBar::SetPrec(int AValue)
{
    FPrec = AValue;
    _mult = int(vc::RoundHalfEven(std::pow(10.0, AValue)));
    setMaximum(int(vc::RoundHalfEven(double(FMaxValue) * _mult)));
    setMinimum(int(vc::RoundHalfEven(double(FMinValue) * _mult)));
    UpdateFromPosition();
}

// If the new end lies below the current position, the slider moves back to it and OnValueChange
// fires through PositionChanged.
void TLBar::SetMaxValue(float AValue)
{
    FMaxValue = AValue;
    setMaximum(int(vc::RoundHalfEven(double(AValue) * _mult)));
}

void TLBar::SetMinValue(float AValue)
{
    FMinValue = AValue;
    setMinimum(int(vc::RoundHalfEven(double(AValue) * _mult)));
}

void TLBar::Set_unit(const QString &AValue)
{
    f_unit = AValue;
    UpdateFromPosition();
}

void TLBar::SetShowSign(bool AValue)
{
    FShowSign = AValue;
    UpdateFromPosition();
}

void TLBar::SetValue(float AValue)
{
    // Both ends are limits: a value above the range would otherwise be stored as it is
    // while the bar stops at its end.
    if (AValue < FMinValue)
        AValue = FMinValue;
    // With the limits reversed the upper one is skipped, so the lower one decides.
    if (AValue > FMaxValue && FMaxValue >= FMinValue)
        AValue = FMaxValue;
    FValue = AValue;
    // setValue emits valueChanged synchronously, and the flag keeps PositionChanged from reporting
    // as well. For an unchanged position nothing is emitted, yet the report below still follows.
    FSettingValue = true;
    setValue(int(vc::RoundHalfEven(double(AValue) * _mult)));
    FSettingValue = false;
    // The stored value is what the bar can show: rounded to Prec decimals.
    UpdateFromPosition();
    OnValueChange(this);
}

void TLBar::UpdateFromPosition()
{
    // Position 31 with factor 10 gives 3.1; the check avoids dividing by zero before a precision
    // is set.
    FValue = _mult != 0 ? float(value()) / float(_mult) : float(maximum());
    QString text = QLocale().toString(double(FValue), 'f', FPrec) + QLatin1Char(' ') + f_unit;
    if (FShowSign && FValue >= 0)
        text.prepend(QLatin1Char('+'));
    if (Label2)
        Label2->setText(text);
    LayoutLabels();
}

void TLBar::PositionChanged()
{
    UpdateFromPosition();
    // A change made by SetValue is reported once, by SetValue itself.
    if (!FSettingValue)
        OnValueChange(this);
}

// Runs at construction and after each change of parent. setParent hides a widget, hence the show
// calls; without a parent the labels stay hidden rather than open as windows.
void TLBar::AdoptLabels()
{
    if (!Label1 || !Label2)
        return;
    QWidget *p = parentWidget();
    Label1->setParent(p);
    Label2->setParent(p);
    if (p) {
        Label1->show();
        Label2->show();
    }
    LayoutLabels();
}

void TLBar::LayoutLabels()
{
    if (!Label1 || !Label2)
        return;
    Label1->adjustSize();
    Label2->adjustSize();
    // The geometry is in the parent's coordinates, the same as the labels use. A bar at x 100 with
    // a caption 40 wide and spacing 5 puts the caption at 55.
    const QRect b = geometry();
    Label1->move(b.left() - Label1->width() - FLabelSpacing, b.top() + (b.height() / 2 - Label1->height() / 2 - 2));
    Label2->move(b.left() + b.width() + FLabelSpacing, b.top() + (b.height() / 2 - Label2->height() / 2 - 2));
}

bool TLBar::event(QEvent *AEvent)
{
    const bool r = TTBar::event(AEvent);
    if (AEvent->type() == QEvent::ParentChange)
        AdoptLabels();
    return r;
}

void TLBar::changeEvent(QEvent *AEvent)
{
    TTBar::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        LayoutLabels();
}

// Being siblings, the labels do not follow the bar by themselves.
void TLBar::moveEvent(QMoveEvent *AEvent)
{
    TTBar::moveEvent(AEvent);
    LayoutLabels();
}

void TLBar::resizeEvent(QResizeEvent *AEvent)
{
    TTBar::resizeEvent(AEvent);
    LayoutLabels();
}
