#pragma once
// Small pieces many windows use: the window-position keeper, a panel with a coloured
// frame (or painted by its owner), a one-pixel separator line, and the dialog base that
// scales design pixels for the screen.
#include "core/signal.h"
#include "core/uihelpers.h"
#include "ui/uihelpers_widgets.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QPolygon>
#include <functional>

// Restores and saves a window's position, size and maximised state under a section of
// an INI file ("windowpos.ini" in the data folder). Keys: "X", "Y", "W", "H" (0 when
// saved maximised) and "S" (1 maximised, else 0).
class TSuPosSave : public QObject
{
    Q_OBJECT
public:
    // AForm: the window whose position is kept (also the owner). Raises Exception
    // "Invalid class typecast" without a window.
    explicit TSuPosSave(QWidget *AForm);

    const QString &IniFileName() const { return FIniFile; }
    void SetIniFileName(const QString &AValue) { FIniFile = AValue; }
    const QString &Key() const { return FKey; }
    void SetKey(const QString &AValue) { FKey = AValue; }
    // Missing keys keep the window's current values. The stored place is applied as it
    // is (EnsureFormOnScreen brings back a window that lies off every screen).
    void RestorePos();
    // Writes only after RestorePos and with a file name; write errors are ignored.
    void SavePos();
    bool CanWrite = false;

    // The file "windowpos.ini" of the data folder.
    static QString DefaultIniFileName();

private:
    QPointer<QWidget> F;
    QString FIniFile;
    QString FKey;
};

// A panel with a one-pixel frame (open at the top unless FrameTop), or painted entirely
// by the listeners of its OnPaint (then the frame is not drawn).
class TSuPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TSuPanel(QWidget *AParent = nullptr);

    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    bool FrameTop() const { return FFrameTop; }
    void SetFrameTop(bool AValue);
    // The frame's corner points, drawn as one line (closed when FrameTop).
    QPolygon FrameLine() const;

    vc::SignalOf<void(TSuPanel *Sender, QPainter &Canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TColor FFrameColor = 0;
    bool FFrameTop = true;
};

// A one-pixel vertical line in Color at the left edge.
class TSuSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit TSuSeparator(QWidget *AParent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TColor FColor = clSystemColor | 16; // button shadow
};

// The base of a panel that lives inside a window and takes the window font like a window
// does (SetFormFont accepts it wherever it sits).
class TFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
};

// The base of the suite's dialogs.
class TFormEx : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEx(QWidget *AParent = nullptr);
    // V pixels at 96 dpi, scaled for the screen and the window's own scale factor.
    int DPISize(int V) const;
    double ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(double AValue) { FScaleFactor = AValue; }

private:
    double FScaleFactor = 1.0;
};

class QDateTimeEdit;
// A click in a date or time picker selects the part under the mouse, so typed digits
// replace it (left alone, the picker puts the caret there and a full part takes no digit).
void SelectSectionOnClick(QDateTimeEdit *AEdit);
