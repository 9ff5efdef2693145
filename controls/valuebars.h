#pragma once
// Value bars of the settings and player windows: TTBar, the accessible track bar with
// plain mouse events, and TLBar, a labelled bar that shows its caption on the left and
// its value with a unit on the right, and maps a real value with a chosen number of
// decimals onto the bar's integer positions.
#include "controls/suaccessible.h"
#include "core/signal.h"

#include <QPointer>

class TTBar : public TSuTrackBar
{
    Q_OBJECT
public:
    explicit TTBar(QWidget *AParent = nullptr);

    using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                           int X, int Y)>;
    vc::SignalOf<TMouseEvent> OnMouseDown; // left button pressed
    vc::SignalOf<TMouseEvent> OnMouseUp;   // left button released
    vc::SignalOf<void(QObject *Sender)> OnMouseRight;
    vc::SignalOf<void(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    // The wheel: the handler may take it (Handled) instead of the bar moving.
    std::function<void(QObject *Sender, int WheelDelta, bool &Handled)> OnMouseWheel;
    // The position changed (by the user or by code).
    vc::SignalOf<void(QObject *Sender)> OnChange;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    // Runs on every position change, before OnChange.
    virtual void PositionChanged() {}
};

class TLBar : public TTBar
{
    Q_OBJECT
public:
    explicit TLBar(QWidget *AParent = nullptr);
    ~TLBar() override;

    QString Caption() const;
    void SetCaption(const QString &AValue);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int AValue);
    float Value() const { return FValue; }
    // Brought within MinValue .. MaxValue; fires OnValueChange once.
    void SetValue(float AValue);
    int Prec() const { return FPrec; }
    void SetPrec(int AValue);
    const QString &_unit() const { return f_unit; }
    void Set_unit(const QString &AValue);
    float MinValue() const { return FMinValue; }
    void SetMinValue(float AValue);
    float MaxValue() const { return FMaxValue; }
    void SetMaxValue(float AValue);
    bool ShowSign() const { return FShowSign; }
    void SetShowSign(bool AValue);

    // Owned by the bar although they live on its parent.
    QPointer<QLabel> Label1; // caption, right-aligned, left of the bar
    QPointer<QLabel> Label2; // value and unit, right of the bar
    // The value text as the value label shows it ("+3.1 dB").
    QString ValueText() const { return Label2 ? Label2->text() : QString(); }
    // Places the labels beside the bar.
    void LayoutLabels();

    vc::SignalOf<void(QObject *Sender)> OnValueChange;

protected:
    void PositionChanged() override;
    void changeEvent(QEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    void UpdateFromPosition();
    void AdoptLabels();

    int FLabelSpacing = 0;
    float FValue = 0;
    int _mult = 0;
    QString f_unit;
    int FPrec = 0;
    float FMaxValue = 0;
    float FMinValue = 0;
    bool FShowSign = false;
    bool FSettingValue = false;
};
