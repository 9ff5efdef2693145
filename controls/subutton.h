#pragma once
// The suite's buttons: a picture button drawn from four pictures that can latch down
// (the transport and toggle buttons of the player), a flat colour button with a small
// picture and a caption (the microphone button), and a toolbar button that mirrors an
// action. The first two answer screen readers as check or push buttons.
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QAction;

namespace vc {
// Where TSuButton draws its caption: right-aligned 2 pixels from the right edge,
// vertically centred one pixel high; one pixel right and down while pressed with
// AShiftCaption.
QPoint SuButtonCaptionPos(const QSize &AClient, const QSize &AText, bool APressed, bool AShiftCaption);
// Where TSuButton draws its small image when it has no caption (shifted while pressed).
QPoint SuButtonImagePos(const QSize &AClient, const QSize &AImage, bool APressed);

// The picture rectangle and caption origin of TSuButton2; AScale turns 96-dpi pixels
// into screen pixels.
struct TSuButton2Layout
{
    QRect ImageRect;
    QPoint CaptionPos;
};
TSuButton2Layout SuButton2Layout(const QSize &AClient, const QSize &AImage, int ACaptionHeight,
                                 const std::function<int(int)> &AScale);
} // namespace vc

class TSuButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool CheckButton READ CheckButton WRITE SetCheckButton)

public:
    explicit TSuButton(QWidget *AParent = nullptr);

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &AValue);
    bool Down() const { return FDown; }
    virtual void SetDown(bool AValue);
    bool CheckButton() const { return FCheckButton; }
    void SetCheckButton(bool AValue) { FCheckButton = AValue; }
    bool ShiftCaption() const { return FShiftCaption; }
    void SetShiftCaption(bool AValue) { FShiftCaption = AValue; }
    bool AllowUserClick() const { return FAllowUserClick; }
    void SetAllowUserClick(bool AValue) { FAllowUserClick = AValue; }
    bool TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
    void SetTabStop(bool AValue) { setFocusPolicy(AValue ? Qt::TabFocus : Qt::NoFocus); }

    const QPixmap &Img_Normal() const { return FImgNormal; }
    void SetImg_Normal(const QPixmap &AValue) { FImgNormal = AValue; }
    const QPixmap &Img_Over() const { return FImgMouse; }
    void SetImg_Over(const QPixmap &AValue) { FImgMouse = AValue; }
    const QPixmap &Img_Down() const { return FImgDown; }
    void SetImg_Down(const QPixmap &AValue) { FImgDown = AValue; }
    const QPixmap &Img_DownAndOver() const { return FImgDownOver; }
    void SetImg_DownAndOver(const QPixmap &AValue) { FImgDownOver = AValue; }
    const QPixmap &Image() const { return FImage; }
    void SetImage(const QPixmap &AValue) { FImage = AValue; }
    // An action runs on a click when nothing is connected to OnClick.
    QAction *Action() const { return FAction; }
    void SetAction(QAction *AAction) { FAction = AAction; }

    bool Pressed() const { return FPressed; }
    bool MouseOver() const { return FMouseOver; }
    // The picture the button shows now (a null pixmap when none of the candidates holds one).
    QPixmap CurrentPicture() const;
    // Runs the click: the pressed look ends, then OnClick (or the action).
    virtual void Click();
    // Marks the button hovered exactly when the pointer lies over it.
    void UpdateState();
    // While a form is being built, changes of Down fire no OnDownChange.
    void SetLoading(bool AValue) { FLoading = AValue; }

    vc::SignalOf<void(QObject *Sender)> OnClick;
    vc::SignalOf<void(QObject *Sender)> OnDblClick;
    vc::SignalOf<void(QObject *Sender)> OnDownChange;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
    vc::SignalOf<void(QObject *Sender)> FOnMouseEnter;
    vc::SignalOf<void(QObject *Sender)> FOnMouseLeave;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    void DoPress(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos);
    void DoRelease(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint &APos);

    bool FPressed = false;
    QPixmap FImgDown, FImgMouse, FImgNormal, FImgDownOver;
    bool FMouseOver = false;
    bool FDown = false;
    bool FCheckButton = false;
    QString FCaption;
    QPixmap FImage;
    bool FShiftCaption = true;
    bool FAllowUserClick = true;
    bool FLoading = false;
    bool FClickArmed = false; // a left press began on the button
    QPointer<QAction> FAction;
};

class TSuButton2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)

public:
    explicit TSuButton2(QWidget *AParent = nullptr);

    bool Down() const { return FDown; }
    void SetDown(bool AValue);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &AValue) { FCaption = AValue; }
    TColor ColorNormal() const { return FColorNormal; }
    void SetColorNormal(TColor AValue) { FColorNormal = AValue; }
    TColor ColorDown() const { return FColorDown; }
    void SetColorDown(TColor AValue) { FColorDown = AValue; }
    TColor ColorHover() const { return FColorHover; }
    void SetColorHover(TColor AValue) { FColorHover = AValue; }
    TColor ColorHoverDown() const { return FColorHoverDown; }
    void SetColorHoverDown(TColor AValue) { FColorHoverDown = AValue; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue) { FFrameColor = AValue; }
    const QPixmap &Image() const { return FImage; }
    void SetImage(const QPixmap &AValue) { FImage = AValue; }
    bool TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
    void SetTabStop(bool AValue) { setFocusPolicy(AValue ? Qt::TabFocus : Qt::NoFocus); }
    bool MouseHover() const { return FMouseHover; }

    // The face colour for the present hover and down marks.
    TColor FaceColor() const;
    virtual void Click();

    vc::SignalOf<void(QObject *Sender)> OnClick;
    vc::SignalOf<void(QObject *Sender)> OnDblClick;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    TColor FColorHoverDown = 0;
    TColor FFrameColor = 0;
    bool FDown = false;
    TColor FColorHover = 0;
    TColor FColorDown = 0;
    TColor FColorNormal = 0;
    QPixmap FImage;
    bool FMouseHover = false;
    QString FCaption;
    bool FClickArmed = false;
};

// A toolbar button that takes its hint, click, picture and enabled state from an action.
class TSuSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSuSpeedButton(QWidget *AParent = nullptr);

    QAction *BaseAction() const { return FBaseAction; }
    void SetBaseAction(QAction *AAction) { FBaseAction = AAction; }
    // Copies the action's hint, click handler and picture to the button.
    void UpdateBaseActionValues();
    // Takes over the action's enabled state (redrawing at once when it changed).
    void UpdateState();

private:
    QPointer<QAction> FBaseAction;
    QMetaObject::Connection FClickLink;
};
