/*
 * Draws and drives three kinds of button. In the first, mouse and space bar both go through
 * DoPress and DoRelease, which keep the pressed look and toggle a check button, while Click runs
 * the handler or the action; painting picks the picture from the down, pressed and hover marks.
 * The second takes its face colour from the down and hover marks, and its down mark changes only
 * through SetDown. The third copies values from an action on request, so its update methods must
 * be called again after the action changes.
 */
#include "controls/subutton.h"

#include "controls/suaccessible.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>

namespace vc {

// A client of 100 x 30 with text of 40 x 16 gives x = 100 - 40 - 2 = 58 and y = 15 - 8 - 1 = 6, or
// (59, 7) when pressed and shifted. Halves are cut toward zero: text 17 high gives 6.5, then 6,
// then y = 5.
QPoint SuButtonCaptionPos(const QSize &AClient, const QSize &AText, bool APressed, bool AShiftCaption)
{
    int x = AClient.width() - AText.width() - 2;
    int y = int(std::trunc(AClient.height() / 2.0 - AText.height() / 2.0)) - 1;
    if (APressed && AShiftCaption) {
        ++x;
        ++y;
    }
    return {x, y};
}

QPoint SuButtonImagePos(const QSize &AClient, const QSize &AImage, bool APressed)
{
    int x = int(std::trunc(AClient.width() / 2.0 - AImage.width() / 2.0));
    int y = int(std::trunc(AClient.height() / 2.0 - AImage.height() / 2.0)) - 1;
    if (APressed) {
        ++x;
        ++y;
    }
    return {x, y};
}

TSuButton2Layout SuButton2Layout(const QSize &AClient, const QSize &AImage, int ACaptionHeight,
                                 const std::function<int(int)> &AScale)
{
    TSuButton2Layout r;
    const int left = AScale(4);
    const int h = AScale(AImage.height());
    const int top = (AClient.height() - h) / 2;
    const int right = left + AScale(AImage.width());
    r.ImageRect = QRect(left, top, right - left, h);
    // At a scale of 1.5, a 16 x 16 image in a client 48 high lies at (6, 12) and is 24 pixels
    // square; the caption starts at 6 + 30 = 36. With an empty image size the caption still keeps
    // both gaps, 4 + 4 before scaling.
    r.CaptionPos = QPoint(AScale(4) + AScale(AImage.width() + 4), (AClient.height() - ACaptionHeight) / 2);
    return r;
}

} // namespace vc

namespace {

void DrawFocusRect(QWidget *AWidget, QPainter &APainter, const QRect &ARect)
{
    QStyleOptionFocusRect opt;
    opt.initFrom(AWidget);
    // initFrom() also fills in the widget's whole rectangle, so the wanted one has to be set after
    // it.
    opt.rect = ARect;
    AWidget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &APainter, AWidget);
}

} // namespace

// ---- TSuButton ----------------------------------------------------------------------------

TSuButton::TSuButton(QWidget *AParent) : QWidget(AParent)
{
    vc::InstallAccessibleControls();
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void TSuButton::SetCaption(const QString &AValue)
{
    FCaption = AValue;
    update();
}

void TSuButton::SetDown(bool AValue)
{
    if (FDown != AValue) {
        FDown = AValue;
        update();
        vc::NotifyAccessibleStateChanged(this, true);
    }
    // Fires even when the value stays the same, unlike the notice to readers above. The mark is
    // already stored, so a handler reads the new Down().
    if (!FLoading)
        OnDownChange(this);
}

QPixmap TSuButton::CurrentPicture() const
{
    const bool pressed = FDown || FPressed;
    QList<const QPixmap *> row;
    if (pressed && FMouseOver)
        row = {&FImgDownOver, &FImgDown, &FImgMouse};
    else if (pressed)
        row = {&FImgDown};
    else if (FMouseOver)
        row = {&FImgMouse};
    else
        row = {&FImgNormal};
    // The first picture that is set wins: hovered and down with only Img_Down and Img_Over set
    // shows Img_Down. The other states have one candidate each, so a missing picture gives a null
    // pixmap and paintEvent draws none.
    for (const QPixmap *p : row)
        if (!p->isNull())
            return *p;
    return {};
}

void TSuButton::Click()
{
    FPressed = false;
    if (!OnClick.empty())
        OnClick(this);
    else if (FAction)
        FAction->trigger();
}

void TSuButton::UpdateState()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    const bool over = rect().contains(p);
    if (over != FMouseOver) {
        FMouseOver = over;
        update();
    }
}

void TSuButton::DoPress(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    if (!FAllowUserClick)
        return;
    OnMouseDown(this, AButton, AShift, APos.x(), APos.y());
    if (AButton == Qt::LeftButton)
        FPressed = true;
    update();
}

void TSuButton::DoRelease(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos)
{
    if (!FAllowUserClick)
        return;
    if (AButton == Qt::LeftButton) {
        // The toggle goes through the virtual SetDown, so an override sees user clicks too. It
        // precedes OnMouseUp, whose handler therefore reads the new state.
        if (FCheckButton)
            SetDown(!FDown);
        FPressed = false;
    }
    OnMouseUp(this, AButton, AShift, APos.x(), APos.y());
    update();
}

void TSuButton::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        FClickArmed = true;
    DoPress(AEvent->button(), AEvent->modifiers(), AEvent->position().toPoint());
}

void TSuButton::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    // With the mouse the click comes first, then the release (toggle, OnMouseUp).
    if (AEvent->button() == Qt::LeftButton) {
        // A click needs both the press and the release on the button. The mark is cleared before
        // Click(), so a release that arrives while the handler runs is not taken for a second
        // click.
        const bool click = FClickArmed && rect().contains(pos);
        FClickArmed = false;
        if (click)
            Click();
    }
    DoRelease(AEvent->button(), AEvent->modifiers(), pos);
}

void TSuButton::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint p = AEvent->position().toPoint();
    // While a mouse button is held, Qt keeps sending moves from outside the widget, hence the test
    // against its bounds.
    if (p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height() && !FMouseOver && !FDown) {
        FMouseOver = true;
        repaint();
    }
}

// Qt delivers the second press as this event alone, so without passing it on the second release
// would find the button unarmed. A double click thus runs Click() twice, with OnDblClick in
// between.
void TSuButton::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The second press of a double click is a press like any other, then OnDblClick.
    mousePressEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        OnDblClick(this);
}

void TSuButton::enterEvent(QEnterEvent *AEvent)
{
    QWidget::enterEvent(AEvent);
    FMouseOver = true;
    update();
    FOnMouseEnter(this);
}

void TSuButton::leaveEvent(QEvent *AEvent)
{
    QWidget::leaveEvent(AEvent);
    FMouseOver = false;
    update();
    FOnMouseLeave(this);
}

void TSuButton::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Space) {
        if (!AEvent->isAutoRepeat())
            DoPress(Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TSuButton::keyReleaseEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Space) {
        if (AEvent->isAutoRepeat())
            return;
        // With the keyboard the release comes first, then the click.
        DoRelease(Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        // A check button that was up already reads as down in an OnClick handler here; with the
        // mouse the handler still sees it up.
        Click();
        return;
    }
    QWidget::keyReleaseEvent(AEvent);
}

void TSuButton::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    repaint();
}

void TSuButton::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    repaint();
}

void TSuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform); // style pictures are drawn scaled
    const bool pressed = FDown || FPressed;
    const QPixmap pic = CurrentPicture();
    if (!pic.isNull())
        p.drawPixmap(rect(), pic);
    // The caption wins over the small image: with both set, only the caption is drawn. A latched
    // button counts as pressed for the shift.
    if (!FCaption.isEmpty()) {
        p.setFont(font());
        p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : vc::TColorToQColor(0x808080));
        const QFontMetrics fm(font());
        const QSize text(fm.horizontalAdvance(FCaption), fm.height());
        const QPoint at = vc::SuButtonCaptionPos(size(), text, pressed, FShiftCaption);
        p.drawText(QRect(at, text), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FCaption);
    } else if (!FImage.isNull()) {
        const QSize img = FImage.deviceIndependentSize().toSize();
        p.drawPixmap(vc::SuButtonImagePos(size(), img, pressed), FImage);
    }
    if (hasFocus())
        DrawFocusRect(this, p, rect());
}

// ---- TSuButton2 ---------------------------------------------------------------------------

TSuButton2::TSuButton2(QWidget *AParent) : QWidget(AParent)
{
    vc::InstallAccessibleControls();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // the painting covers the whole control
}

void TSuButton2::SetDown(bool AValue)
{
    const bool changed = FDown != AValue;
    FDown = AValue;
    update();
    if (changed)
        vc::NotifyAccessibleStateChanged(this, true);
}

TColor TSuButton2::FaceColor() const
{
    // The combined state must be tested first; after either single test it could not be reached.
    if (FMouseHover && FDown)
        return FColorHoverDown;
    if (FMouseHover)
        return FColorHover;
    if (FDown)
        return FColorDown;
    return FColorNormal;
}

void TSuButton2::Click()
{
    OnClick(this);
}

void TSuButton2::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    const QColor face = vc::TColorToQColor(FaceColor());
    // Has to come first: Qt does not clear the background of an opaque widget, so a pixel left
    // unpainted would keep old content.
    p.fillRect(rect(), face);
    p.setPen(vc::TColorToQColor(FFrameColor));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size: for
    // a 100 x 30 button, 99 x 29 puts the outline on columns 0 to 99 and rows 0 to 29.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm(font());
    const vc::TSuButton2Layout lay = vc::SuButton2Layout(
        size(), FImage.isNull() ? QSize(0, 0) : FImage.deviceIndependentSize().toSize(), fm.height(),
        [](int v) { return ScaleByDPI(v); });
    if (!FImage.isNull())
        p.drawPixmap(lay.ImageRect, FImage);
    const QSize text(fm.horizontalAdvance(FCaption), fm.height());
    p.fillRect(QRect(lay.CaptionPos, text), face);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(lay.CaptionPos, text), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FCaption);
    // Drawn one pixel further in, so the frame stays visible around it.
    if (hasFocus())
        DrawFocusRect(this, p, rect().adjusted(1, 1, -1, -1));
}

void TSuButton2::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        FClickArmed = true;
    OnMouseDown(this, AEvent->button(), AEvent->modifiers(), int(AEvent->position().x()),
                int(AEvent->position().y()));
}

void TSuButton2::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton) {
        const bool click = FClickArmed && rect().contains(pos);
        FClickArmed = false;
        if (click)
            Click();
    }
    OnMouseUp(this, AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
}

void TSuButton2::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    mousePressEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        OnDblClick(this);
}

void TSuButton2::enterEvent(QEnterEvent *AEvent)
{
    QWidget::enterEvent(AEvent);
    FMouseHover = true;
    update();
}

void TSuButton2::leaveEvent(QEvent *AEvent)
{
    QWidget::leaveEvent(AEvent);
    FMouseHover = false;
    update();
}

void TSuButton2::keyReleaseEvent(QKeyEvent *AEvent)
{
    // The space bar acts on its release alone; it sends neither OnMouseDown nor OnMouseUp.
    if (AEvent->key() == Qt::Key_Space && !AEvent->isAutoRepeat()) {
        Click();
        return;
    }
    QWidget::keyReleaseEvent(AEvent);
}

void TSuButton2::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    repaint();
}

void TSuButton2::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    repaint();
}

// ---- TSuSpeedButton -------------------------------------------------------------------------

TSuSpeedButton::TSuSpeedButton(QWidget *AParent) : QToolButton(AParent)
{
    setAutoRaise(true);
}

void TSuSpeedButton::UpdateBaseActionValues()
{
    if (!FBaseAction)
        return;
    setToolTip(FBaseAction->toolTip());
    // Drops the link made by an earlier call; otherwise each update would add another and one
    // click would trigger the action several times.
    disconnect(FClickLink);
    // The handler keeps its own guarded pointer: it triggers the action seen at this update, even
    // after SetBaseAction names another, and does nothing once that action is deleted.
    QPointer<QAction> action = FBaseAction;
    FClickLink = connect(this, &QToolButton::clicked, this, [action] {
        if (action)
            action->trigger();
    });
    setIcon(FBaseAction->icon());
}

void TSuSpeedButton::UpdateState()
{
    if (!FBaseAction)
        return;
    if (isEnabled() != FBaseAction->isEnabled()) {
        setEnabled(FBaseAction->isEnabled());
        repaint();
    }
}
