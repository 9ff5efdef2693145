#pragma once
// A small line chart: series of integer values over a common run of points, with a value
// axis on the left, labels along the bottom, grid lines, point markers and a hint with the
// value of series 0 under the mouse. It keeps no data: the owner answers through the
// events. Each paint draws into one off-screen image that goes to the screen in one piece.
// Main thread only.
//
//   chart->OnGetData = [&](int ALine, int AIdx, int &AValue) { AValue = values[ALine][AIdx]; };
//   chart->FValueCount = 60; chart->SetLineCount(1); chart->SetMaxY(25);
#include "core/uihelpers.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

// AValue -1: the series has no value at this point.
using TOnGetDataEvent = std::function<void(int32_t ALineIdx, int32_t AValIdx, int32_t &AValue)>;
using TOnGetLabel = std::function<void(int32_t AValIdx, QString &AText)>;
using TOnGetSeriesColor = std::function<void(int32_t ALineIdx, TColor &AColor)>;

class TSuChart : public QWidget
{
public:
    explicit TSuChart(QWidget *AParent = nullptr);

    int32_t LineCount() const { return FLineCount; }
    void SetLineCount(int32_t AValue);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor AValue);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor AValue);
    // The colour around the plot area.
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // The labels' colour (the widget's font gives name and size).
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor AValue);
    // The value at the top of the plot area; below 1 it is drawn as 1.
    int32_t MaxY() const { return FMaxY; }
    void SetMaxY(int32_t AValue);
    int32_t LineWidth() const { return FLineWidth; }
    void SetLineWidth(int32_t AValue);
    int32_t FirstLineWidth() const { return FFirstLineWidth; }
    void SetFirstLineWidth(int32_t AValue);
    int32_t LastLineWidth() const { return FLastLineWidth; }
    void SetLastLineWidth(int32_t AValue);

    TOnGetDataEvent OnGetData;
    TOnGetLabel OnGetLabel;
    TOnGetSeriesColor OnGetSeriesColor;

    // Points per series, set by the owner (repaint after changing it).
    int32_t FValueCount = 0;

    // The picture one paint shows; a null image when the chart is too small to draw.
    QImage Render();
    // The hover hint's work for a mouse at (X, Y).
    void MouseMove(int X, int Y);
    // The x of each point's tick as the last paint placed it.
    const QVector<int32_t> &TicksX() const { return FTicksX; }
    bool HintShown() const { return FHint.Shown; }
    const QString &HintText() const { return FHint.Text; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;

private:
    template <class T> void Store(T &AField, T AValue)
    {
        if (AField == AValue)
            return;
        AField = AValue;
        update();
    }
    int32_t ValueAt(int32_t ALine, int32_t AIdx) const;

    int32_t FLineCount = 0;
    TColor FBackColor = vc::RGBToColor(0xFE, 0xFE, 0xFE);
    TColor FFrameColor = vc::RGBToColor(0x1E, 0x1E, 0x1E);
    TColor FLineColor = vc::RGBToColor(0xE6, 0xE6, 0xE6);
    TColor FColor = clBtnFace;
    TColor FFontColor = vc::RGBToColor(0, 0, 0);
    int32_t FMaxY = 15;
    int32_t FLineWidth = 1;
    int32_t FFirstLineWidth = 1;
    int32_t FLastLineWidth = 1;
    QVector<int32_t> FTicksX;
    struct
    {
        int X = 0, Y = 0;
        QString Text;
        bool Shown = false;
    } FHint;
};
