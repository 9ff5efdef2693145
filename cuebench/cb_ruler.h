#pragma once
// The time ruler under the editor's waveform, as wide as it: a tick a second, longer ones
// every 5 and 10 seconds, the time at every 10th tick where there is room, and the play
// cursor's mark with its time.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QFontMetrics;

namespace vc::cuebench {

// "%.2d:%.2d" of a time in ms (minutes, seconds), "%d:%.2d:%.2d" from an hour on;
// "––:––" for a negative time or one of 2147483647 ms or more.
QString RulerTimeText(int64_t AMs);

struct TRulerLabel
{
    int X;
    QString Text;
};
// The labels at AZoom pixels a second on a ruler AWidth wide: at every 10th tick, more than
// AGap pixels right of the previous label's end, only where the text fits.
std::vector<TRulerLabel> RulerLabels(double AZoom, int AWidth, const QFontMetrics &AFont, int AGap);

// The cursor range of a zoom (pixels a second): from 0.01 to the one that makes ALenSec
// seconds 32760 pixels wide.
constexpr int kMaxWaveformWidth = 32760;
double MaxZoom(double ALenSec);
double ClampZoom(double AZoom, double ALenSec);

} // namespace vc::cuebench

class TTimeRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TTimeRuler(QWidget *AParent = nullptr);

    double Zoom = 5.0;
    // The cursor's x and its time in ms; a negative x draws no mark.
    std::function<int64_t()> CursorX;
    std::function<int64_t()> CursorMs;
    QColor TextColor = Qt::black;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
