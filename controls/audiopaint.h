#pragma once
// The waveform control of the track editors: the peak picture of a whole file (drawn once
// into a cached image, rebuilt only on NeedRepaint), a play cursor, named cue-point labels,
// an optional fade envelope with four draggable handles and two full-scale lines that
// turn to a warning colour when the gained peaks clip.
//
// Positions: FileLen, BytesInSecond, CursorPos and the envelope corners are bytes of the
// file decoded to 32-bit float (all channels interleaved); a label's Pos is milliseconds.
// The owner hands in the peaks (FileData, FileLen, BytesInSecond, MaxFileData), sets
// DataReady and calls NeedRepaint.
#include "core/peakdata.h"
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class TAPLabel
{
public:
    QString Caption;
    int64_t Pos = -1;   // ms from the start; -1 hides the label
    int32_t YPos = 0;   // top row of its tag
    TColor BackColor = 0;
};

class TAudioPaint : public QWidget
{
    Q_OBJECT
public:
    explicit TAudioPaint(QWidget *AOwner = nullptr);
    ~TAudioPaint() override;

    // ---- data the owner hands in
    TFileData FileData;
    bool DataReady = false;
    int64_t FileLen = 0;
    float MaxFileData = 0;
    int BytesInSecond = 0;
    std::vector<std::unique_ptr<TAPLabel>> Labels;
    bool FDragging = false;

    // ---- properties
    int64_t CursorPos() const { return FCursorPos; }
    void SetCursorPos(int64_t AValue);
    int64_t PosStart() const { return FPosStart; }
    void SetPosStart(int64_t AValue) { FPosStart = AValue; }
    int64_t PosFadeIn() const { return FPosFadeIn; }
    void SetPosFadeIn(int64_t AValue) { FPosFadeIn = AValue; }
    int64_t PosFadeOut() const { return FPosFadeOut; }
    void SetPosFadeOut(int64_t AValue) { FPosFadeOut = AValue; }
    int64_t PosEnd() const { return FPosEnd; }
    void SetPosEnd(int64_t AValue) { FPosEnd = AValue; }
    TColor ColorFade() const { return FColorFade; }
    void SetColorFade(TColor AValue) { FColorFade = AValue; }
    bool ShowCursor() const { return FShowCursor; }
    void SetShowCursor(bool AValue) { FShowCursor = AValue; }
    bool ShowIntro() const { return FShowIntro; }
    void SetShowIntro(bool AValue) { FShowIntro = AValue; }
    bool ShowZeroLevel() const { return FShowZeroLevel; }
    void SetShowZeroLevel(bool AValue);
    double LevelChange() const { return FLevelChange; }
    void SetLevelChange(double AValue);
    // The fractional left and width while they round to the control's geometry; after a
    // plain move or resize the geometry itself.
    double LeftF() const;
    void SetLeftF(double AValue);
    double WidthF() const;
    void SetWidthF(double AValue);
    int HoverPoint() const { return FHoverPoint; }
    int HoverLabel() const { return FHoverLabel; }

    TColor ColorBack = 0xFFFFFF;
    TColor ColorLine = 0x800000;
    TColor ColorCursor = 0x000000;
    TColor ColorHighLevel = 230;
    bool AllowLabelDrag = true;

    // SetBounds: geometry, then LeftF and WidthF follow.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The cached picture is rebuilt at the next paint.
    void NeedRepaint();
    int64_t GetCursorPosPx() const;
    int64_t MsToPx(int64_t AMs) const;
    int64_t PxToMs(double AX) const;
    // The top-left corners of the four handles (start, fade-in, fade-out, end) as the last
    // paint placed them.
    struct TPointF2 { double X = 0, Y = 0; };
    const std::array<TPointF2, 4> &Points() const { return FPoints; }
    // The cached picture (background, peaks, centre line); for tests.
    const QImage &BufferImage() const { return FBufferBmp; }
    // Rebuilds the cached picture when asked to (the start of every paint).
    void RedrawBuffer();
    // The colour the full-scale lines take now.
    TColor ZeroLevelColor() const;
    // Where a label's tag is drawn (its rectangle before widening), for the label at AIndex.
    QRect LabelTagRect(int AIndex) const;

    vc::SignalOf<void(QObject *Sender)> OnClick;
    vc::SignalOf<void(QObject *Sender)> OnDblClick;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
    vc::SignalOf<void(QObject *Sender, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;
    vc::SignalOf<void(QObject *Sender, int Key, Qt::KeyboardModifiers)> OnKeyDown;

    // TColor (blue in the high byte) as an opaque ARGB value.
    static uint32_t ArgbFromColor(TColor AColor);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;

private:
    void PaintFades(class QPainter &APainter);
    void MouseMoveAt(double AX, double AY);

    int64_t FCursorPos = 0;
    QImage FBufferBmp;
    bool FRedrawRequired = true;
    int FHoverLabel = -1;
    bool FShowCursor = true;
    bool FShowIntro = false;
    int64_t FPosStart = -1, FPosFadeIn = -1, FPosEnd = -1, FPosFadeOut = -1;
    TColor FColorFade = 0;
    std::array<TPointF2, 4> FPoints{};
    int FHoverPoint = -1;
    bool FShowZeroLevel = false;
    double FLevelChange = 0;
    float FVisualMaxFD = 1.15f;
    double FLeftF = 0, FWidthF = 0;
    bool FPressed = false;
};
