#pragma once
// A stereo peak meter: two vertical bars with a dB scale between them and a clip marker.
// Levels are linear amplitudes (1.0 = full scale, more is allowed and latches HitTopLevel).
// The bars rise at once and fall by a fifteenth of their height per paint. Each paint copies
// the rows of the bars that changed into one off-screen image, and only those rows go to the
// screen; the rest of the picture is drawn again only when its look (size, colours, scale,
// clip flag) changes. The owner feeds it about 30 times a second; a level that did not change
// paints nothing once the bars have come to rest. Main thread only.
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <array>
#include <QVector>
#include <QWidget>

class TSuLevelGraph2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float LevelL READ LevelL WRITE SetLevelL)
    Q_PROPERTY(float LevelR READ LevelR WRITE SetLevelR)
    Q_PROPERTY(int Bottom_dB READ Bottom_dB WRITE SetBottom_dB)
    Q_PROPERTY(int Max_dB READ Max_dB WRITE SetMax_dB)
    Q_PROPERTY(bool SmoothLevel READ SmoothLevel WRITE SetSmoothLevel)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint FrameColor READ FrameColor WRITE SetFrameColor)
    Q_PROPERTY(uint LevelFrameColor READ LevelFrameColor WRITE SetLevelFrameColor)
    Q_PROPERTY(uint FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int BackgroundLevelIntensity READ BackgroundLevelIntensity WRITE SetBackgroundLevelIntensity)
    Q_PROPERTY(bool HitTopLevel READ HitTopLevel WRITE SetHitTopLevel)
public:
    explicit TSuLevelGraph2(QWidget *AParent = nullptr);

    float LevelL() const { return FLevelL; }
    float LevelR() const { return FLevelR; }
    void SetLevelL(float AValue);
    void SetLevelR(float AValue);
    int Bottom_dB() const { return FBottom_dB; }
    void SetBottom_dB(int AValue);
    int Max_dB() const { return FMax_dB; }
    void SetMax_dB(int AValue);
    bool SmoothLevel() const { return FSmoothLevel; }
    void SetSmoothLevel(bool AValue);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor AValue);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    TColor LevelFrameColor() const { return FLevelFrameColor; }
    void SetLevelFrameColor(TColor AValue);
    // Kept for the owner; the bars use their fixed colours.
    TColor GradLow() const { return FGradLow; }
    void SetGradLow(TColor AValue) { FGradLow = AValue; }
    TColor GradHigh() const { return FGradHigh; }
    void SetGradHigh(TColor AValue) { FGradHigh = AValue; }
    // The scale numbers' colour (the widget's font gives name and size).
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor AValue);
    // Brightness (0..255) of the unlit bars.
    int BackgroundLevelIntensity() const { return FBackgroundLevelIntensity; }
    void SetBackgroundLevelIntensity(int AValue);
    // The clip flag: set by a paint that sees a level above full scale; only the owner
    // clears it.
    bool HitTopLevel() const { return FHitTopLevel; }
    void SetHitTopLevel(bool AValue);

    // The levels times 32768, rounded.
    int LeftLev() const { return FLeftLev; }
    int RightLev() const { return FRightLev; }
    // The lit heights shown last, in pixels.
    int FLL() const { return FFLL; }
    int FRL() const { return FFRL; }

    // The last paint showed both bars where their levels put them (none still falling).
    bool Settled() const { return FSettled; }

    // Levels and the shown heights to zero; the clip flag stays.
    void Reset();

    // One paint: advances the fall-back and gives the picture the screen gets.
    QImage Render();

    // The bar geometry of the current size.
    struct TGeometry
    {
        int Margin = 0, Step = 0, Gap = 0;
        int BarHeight = 0, BarWidth = 0, FallBack = 0;
        int LeftX = 0, RightX = 0;
    };
    TGeometry Geometry() const;
    // The scale numbers drawn at the current size and font: value and box top.
    struct TScaleMark
    {
        int Value = 0;
        int Top = 0;
    };
    QVector<TScaleMark> ScaleMarks() const;
    // The row of the 0 dB marker (drawn while Max_dB is above 0).
    int MarkerY() const;

    vc::SignalOf<void(QObject *Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    float FLevelL = 0, FLevelR = 0;
    int FBottom_dB = -30;
    int FMax_dB = 0;
    bool FSmoothLevel = false;
    TColor FBackColor = 0xFFFFFF;
    TColor FFrameColor = 0x000000;
    TColor FLevelFrameColor = 0x000000;
    TColor FGradLow = 0x00FF00;  // lime
    TColor FGradHigh = 0x0000FF; // red
    TColor FFontColor = clWindowText;
    int FBackgroundLevelIntensity = 170;
    bool FHitTopLevel = false;
    int FLeftLev = 0, FRightLev = 0;
    int FFLL = 0, FFRL = 0;
    bool FPressed = false;

    // What the picture depends on besides the levels.
    struct TLook
    {
        QSize Size;
        int Dpi = 0;
        int Bottom = 0, Max = 0;
        bool Smooth = false;
        std::array<TColor, 4> Colors{};
        int Intensity = 0;
        bool HitTop = false;
        QFont Font;
        bool operator==(const TLook &) const = default;
    };
    TLook Look() const;
    // Where a bar's next paint puts it: its lit height, and its lit top as drawn.
    struct TStep
    {
        int Last = 0;
        int Top = 0;
        bool Falling = false;
    };
    TStep NextStep(const TGeometry &AG, int ALev, int ALast) const;
    // Asks for a paint of the rows the new levels change.
    void UpdateBars();
    QRegion FChanged; // what the last Render changed
    QRegion FPending; // changed by a paint, not on the screen yet
    // The whole picture with both bars unlit or both lit to the top.
    QImage Compose(bool ALit) const;
    TLook FLook;
    QImage FUnlit, FLit, FImage;
    int FShownTop[2] = {-1, -1}; // the lit tops FImage shows, -1 none
    // The last paint showed both bars where their levels put them (none still falling): an
    // unchanged level then needs no paint.
    bool FSettled = false;
};
