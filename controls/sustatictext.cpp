#include "controls/sustatictext.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

TSuCustomStaticText::TSuCustomStaticText(QWidget *AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(65, 17);
    FCaption = objectName();
    SetAutoSize(true);
}

void TSuCustomStaticText::SetAlignment(TAlignment AValue)
{
    if (FAlignment == AValue)
        return;
    FAlignment = AValue;
    update();
}

void TSuCustomStaticText::SetAutoSize(bool AValue)
{
    FAutoSize = AValue;
    if (AValue)
        AdjustBounds();
}

void TSuCustomStaticText::SetCaption(const QString &AValue)
{
    if (FCaption == AValue)
        return;
    FCaption = AValue;
    AdjustBounds();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

void TSuCustomStaticText::SetLayout(TTextLayout AValue)
{
    if (FLayout == AValue)
        return;
    FLayout = AValue;
    AdjustBounds();
    update();
}

void TSuCustomStaticText::SetTransparent(bool AValue)
{
    if (FTransparent == AValue)
        return;
    FTransparent = AValue;
    setAttribute(Qt::WA_OpaquePaintEvent, !AValue);
    update();
}

void TSuCustomStaticText::SetWordWrap(bool AValue)
{
    if (FWordWrap == AValue)
        return;
    FWordWrap = AValue;
    AdjustBounds();
    update();
}

void TSuCustomStaticText::SetColor(TColor AValue)
{
    FColor = AValue;
    FParentColor = false;
    update();
}

void TSuCustomStaticText::SetParentColor(bool AValue)
{
    FParentColor = AValue;
    update();
}

bool TSuCustomStaticText::TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }

void TSuCustomStaticText::SetTabStop(bool AValue)
{
    setFocusPolicy(AValue ? Qt::TabFocus : Qt::NoFocus);
}

void TSuCustomStaticText::AdjustBounds()
{
    if (!FAutoSize)
        return;
    const QFontMetrics fm(font());
    if (FWordWrap) {
        const QRect r = fm.boundingRect(QRect(0, 0, width(), 0), Qt::TextWordWrap, FCaption);
        resize(width(), r.height() + 4);
    } else {
        resize(fm.horizontalAdvance(FCaption) + 4, fm.height() + 4);
    }
}

int TSuCustomStaticText::TextFlags() const
{
    int flags = 0;
    if (FWordWrap) {
        flags |= Qt::TextWordWrap | Qt::AlignTop;
    } else {
        flags |= Qt::TextSingleLine;
        flags |= FLayout == TTextLayout::tlCenter ? Qt::AlignVCenter : Qt::AlignTop;
    }
    switch (FAlignment) {
    case TAlignment::taRightJustify: flags |= Qt::AlignRight; break;
    case TAlignment::taCenter: flags |= Qt::AlignHCenter; break;
    case TAlignment::taLeftJustify: flags |= Qt::AlignLeft; break;
    }
    return flags;
}

QColor TSuCustomStaticText::TextColor() const
{
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

QColor TSuCustomStaticText::FillColor() const
{
    if (FParentColor)
        return parentWidget() ? parentWidget()->palette().color(parentWidget()->backgroundRole())
                              : palette().color(QPalette::Window);
    return vc::TColorToQColor(FColor);
}

void TSuCustomStaticText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A transparent text leaves the parent's painting under it untouched.
    if (!FTransparent || !parentWidget())
        p.fillRect(rect(), FillColor());
    PaintCaption(p);
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void TSuCustomStaticText::PaintCaption(QPainter &APainter)
{
    APainter.setFont(font());
    APainter.setPen(TextColor());
    // No mnemonic processing: an ampersand is drawn as it stands.
    APainter.drawText(rect(), TextFlags(), FCaption);
}

void TSuCustomStaticText::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange) {
        AdjustBounds();
        update();
    } else if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::PaletteChange) {
        update();
    }
}

void TSuCustomStaticText::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    update();
}

void TSuCustomStaticText::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

void TSuCustomStaticText::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    update();
}

void TSuCustomStaticText::mousePressEvent(QMouseEvent *AEvent)
{
    FPressedInside = AEvent->button() == Qt::LeftButton;
    OnMouseDown(this, AEvent->button(), AEvent->modifiers(), int(AEvent->position().x()),
                int(AEvent->position().y()));
}

void TSuCustomStaticText::mouseMoveEvent(QMouseEvent *AEvent)
{
    OnMouseMove(this, AEvent->modifiers(), int(AEvent->position().x()), int(AEvent->position().y()));
}

void TSuCustomStaticText::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool click = FPressedInside && AEvent->button() == Qt::LeftButton &&
                       rect().contains(AEvent->position().toPoint());
    FPressedInside = false;
    if (click)
        OnClick(this);
    OnMouseUp(this, AEvent->button(), AEvent->modifiers(), int(AEvent->position().x()),
              int(AEvent->position().y()));
}

void TSuCustomStaticText::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        OnDblClick(this);
}
