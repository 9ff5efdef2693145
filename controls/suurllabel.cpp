#include "controls/suurllabel.h"

#include "core/settingsstore.h"
#include "core/uihelpers.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

TSuURLLabel::TSuURLLabel(QWidget *AParent) : TSuStaticText(AParent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    FLinkColor = vc::TColorToQColor(clNavy);
    setCursor(Qt::PointingHandCursor);
    SetTabStop(true);
    UpdateLinkColor();
}

void TSuURLLabel::SetLinkColor(const QColor &AValue)
{
    FLinkColor = AValue;
    update();
}

void TSuURLLabel::UpdateLinkColor()
{
    // Only the style's own button colour tells a dark look; the caption never takes the
    // style's text colour, so a light style keeps the link navy.
    if (palette().color(QPalette::Active, QPalette::Button).lightness() < 128)
        SetLinkColor(QColor(142, 221, 255));
}

void TSuURLLabel::Click()
{
    if (!OnClick.empty())
        OnClick(this);
    else
        OpenURL();
}

bool TSuURLLabel::OpenURL() const
{
    // Only web addresses: a label's address must never start a program or open a file.
    const QUrl url(FURL.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

void TSuURLLabel::mousePressEvent(QMouseEvent *AEvent)
{
    FPressed = AEvent->button() == Qt::LeftButton;
    TSuStaticText::mousePressEvent(AEvent);
}

void TSuURLLabel::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool click =
        FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressed = false;
    // The base class calls the OnClick listeners; without any, the click opens the address.
    const bool handled = !OnClick.empty();
    TSuStaticText::mouseReleaseEvent(AEvent);
    if (click && !handled)
        OpenURL();
}

void TSuURLLabel::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Space && !AEvent->isAutoRepeat()) {
        Click();
        AEvent->accept();
        return;
    }
    TSuStaticText::keyPressEvent(AEvent);
}

void TSuURLLabel::changeEvent(QEvent *AEvent)
{
    TSuStaticText::changeEvent(AEvent);
    if (AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::PaletteChange)
        UpdateLinkColor();
}

void TSuURLLabel::PaintCaption(QPainter &APainter)
{
    APainter.setFont(font());
    APainter.setPen(isEnabled() ? FLinkColor : TextColor());
    APainter.drawText(rect(), TextFlags(), Caption());
}
