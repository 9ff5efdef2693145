#pragma once
// A horizontal volume slider drawn from two pictures: a background strip and a knob.
// Its position runs from 0 to 999.
#include "controls/suaccessible.h"
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class TSuTrack : public QWidget, public vc::IAccessibleReadable
{
    Q_OBJECT
public:
    explicit TSuTrack(QWidget *AParent = nullptr);

    // A reader reads and moves it as a slider of 0 .. 999.
    QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }
    QString AccessibleText() const override { return {}; }
    bool AccessibleRange(int &AMin, int &AMax, int &AValue) const override
    {
        AMin = 0;
        AMax = 999;
        AValue = FPos;
        return true;
    }
    void SetAccessiblePosition(int AValue) override { SetPosition(AValue); }

    int Position() const { return FPos; }
    // Clamped to 0 .. 999; OnPosChange fires when the position changes.
    void SetPosition(int AValue);
    const QPixmap &Img_Back() const { return FImgBack; }
    void SetImg_Back(const QPixmap &AValue);
    const QPixmap &Img_Slider() const { return FImgSlider; }
    void SetImg_Slider(const QPixmap &AValue);
    int BgSideMargin() const { return FBgSideMargin; }
    void SetBgSideMargin(int AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // Mouse presses and drags leave the knob where it is (the wheel still moves it).
    bool LockPos = false;

    // Loads the two standard pictures, "volume_back" and "volume_slider", from the
    // program's resources (":/volume_back.png", ":/volume_slider.png").
    void LoadImages();

    // The position for a pointer at AX; a control no wider than the knob maps the left
    // half to 0 and the right half to 999 instead of dividing by zero.
    int PositionAt(int AX) const;
    // Where the background strip and the knob are drawn.
    QRect BackRect() const;
    QRect KnobRect() const;

    vc::SignalOf<void(QObject *Sender)> OnPosChange;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
    vc::SignalOf<void(QObject *Sender, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;

private:
    int FPos = 0;
    bool FDown = false;
    QPixmap FImgBack;
    QPixmap FImgSlider;
    int FBgSideMargin = 5;
    TColor FColor = clBtnFace;
};
