/*
 * Works out the ruler's labels and zoom limits and paints the ruler. Painting draws the second
 * ticks, then the labels that RulerLabels finds room for, and last the cursor's line and time box,
 * which therefore cover whatever lies under them. The cursor is asked for through callbacks at
 * each paint, so the owner has to trigger a repaint when it moves.
 */
#include "cuebench/cb_ruler.h"

#include "core/formatting.h"
#include "core/uihelpers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vc::cuebench {

QString RulerTimeText(int64_t AMs)
{
    if (AMs < 0 || AMs >= 2147483647)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    const int64_t s = AMs / 1000;
    if (s >= 3600)
        return QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60));
}

std::vector<TRulerLabel> RulerLabels(double AZoom, int AWidth, const QFontMetrics &AFont, int AGap)
{
    std::vector<TRulerLabel> r;
    if (AZoom <= 0)
        return r;
    int lastEnd = -100;
    for (int64_t k = 10;; k += 10) {
        const double x = double(k) * AZoom;
        if (x >= AWidth)
            break;
        const int px = int(x);
        if (px <= lastEnd + AGap)
            continue;
        // The division can land a hair under the whole second; the added millisecond makes 9999
        // show as 00:10 and not 00:09.
        const double ms = std::trunc(x * 1000.0 / AZoom);
        const QString text = RulerTimeText(ms < 0 || ms >= 2147483647 ? -1 : int64_t(ms) + 1);
        const int w = AFont.horizontalAdvance(text);
        if (px + w > AWidth)
            continue;
        r.push_back({px, text});
        lastEnd = px + w;
    }
    return r;
}

double MaxZoom(double ALenSec)
{
    // A track of 300 s gives 109.2 pixels a second.
    return ALenSec > 0 ? kMaxWaveformWidth / ALenSec : 0.01;
}

double ClampZoom(double AZoom, double ALenSec)
{
    // std::clamp needs an upper bound no less than the lower one; past 3276000 s MaxZoom drops
    // below 0.01.
    return std::clamp(AZoom, 0.01, std::max(0.01, MaxZoom(ALenSec)));
}

} // namespace vc::cuebench

using namespace vc::cuebench;

TTimeRuler::TTimeRuler(QWidget *AParent) : QWidget(AParent)
{
    setFixedHeight(ScaleByDPI(22));
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
}

void TTimeRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(TextColor);
    if (Zoom > 0) {
        int k = 1;
        // Each x is multiplied out from k, so rounding errors do not add up along the ruler.
        for (double x = Zoom; x < width(); x = Zoom * ++k) {
            const int len = ScaleByDPI(k % 10 == 0 ? 10 : k % 5 == 0 ? 6 : 3);
            p.drawLine(int(x), 0, int(x), len);
        }
        const int bottom = ScaleByDPI(20);
        for (const TRulerLabel &l : RulerLabels(Zoom, width(), p.fontMetrics(), ScaleByDPI(5)))
            p.drawText(l.X, bottom - p.fontMetrics().descent(), l.Text);
    }
    const int64_t cx = CursorX ? CursorX() : -1;
    if (cx < 0)
        return;
    p.setPen(QPen(QColor(0, 0, 128), ScaleByDPI(2)));
    p.drawLine(int(cx), 0, int(cx), ScaleByDPI(20));
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    p.setFont(bold);
    const QString text = u' ' + FormatTimeTenths(CursorMs ? CursorMs() : 0) + u' ';
    const QFontMetrics fm(bold);
    QRect box(int(cx) + ScaleByDPI(2), 0, fm.horizontalAdvance(text), fm.height());
    // Near the right edge the time box moves to the left of the cursor.
    if (box.right() > width())
        box.moveRight(int(cx) - ScaleByDPI(2));
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}
